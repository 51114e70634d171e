/*
 * Creates a uniquely named folder with mkdtemp on construction and removes it, with its contents,
 * on destruction.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <string>

namespace quill::test {

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "quilltest-XXXXXX").string();
    char* made = mkdtemp(templ.data());
    // When mkdtemp returns null, the template string becomes the path and no folder exists.
    m_path = made ? std::filesystem::path(made) : std::filesystem::path(templ);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

}  // namespace quill::test
