// Runs the built quillorbit program as a child process and collects what it printed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quill::test {

struct ProgramResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::filesystem::path ProgramPath();  // <build>/bin/quillorbit
// Runs the program with `args`; `input` is fed to its standard input.
ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& input = {});

}  // namespace quill::test
