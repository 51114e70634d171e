/*
 * Finds the test data, checkout and build folders through environment variables, with compiled-in
 * defaults.
 */
#include "support/test_paths.h"

#include <cstdlib>

namespace quill::test {

namespace {
std::filesystem::path FromEnv(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    // Both an unset and an empty variable fall back to the default, so exporting an empty value
    // cannot point the tests at the working folder.
    return v && *v ? std::filesystem::path(v) : std::filesystem::path(fallback);
}
}  // namespace

std::filesystem::path DataDir() {
    return FromEnv("QUILL_TEST_DATA", QUILL_TEST_DATA_DIR);
}
std::filesystem::path SourceDir() {
    return FromEnv("QUILL_SOURCE_DIR", QUILL_SOURCE_DIR_DEFAULT);
}
std::filesystem::path BinaryDir() {
    return FromEnv("QUILL_BINARY_DIR", QUILL_BINARY_DIR_DEFAULT);
}

}  // namespace quill::test
