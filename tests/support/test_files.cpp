/*
 * Writes bytes to a file after creating its folders, and reads a whole file back unchanged.
 */
#include "support/test_files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quill::test {

void WriteTestFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // The stream's state after writing reflects both a failed open and a failed write.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadTestFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace quill::test
