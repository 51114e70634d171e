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

// Starts the program with `args` without waiting for it; its standard output and error go to
// `output`. The process id (for kill and waitpid).
int SpawnProgram(const std::vector<std::string>& args, const std::filesystem::path& output);

}  // namespace quill::test
