// Where the tests find their fixtures and the built programs.
#pragma once

#include <filesystem>

namespace quill::test {

std::filesystem::path DataDir();    // tests/data
std::filesystem::path SourceDir();  // the checkout
std::filesystem::path BinaryDir();  // the build folder

}  // namespace quill::test
