// Small files for fixtures: written with their folders, read back whole.
#pragma once

#include <filesystem>
#include <string>

namespace quill::test {

// Creates the parent folders; throws std::runtime_error when the file cannot be written.
void WriteTestFile(const std::filesystem::path& path, const std::string& bytes);
// The whole file; "" when it cannot be read.
std::string ReadTestFile(const std::filesystem::path& path);

}  // namespace quill::test
