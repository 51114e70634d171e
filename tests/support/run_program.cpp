#include "support/run_program.h"

#include <sys/wait.h>

#include <cstdlib>

#include "base/paths.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quill::test {

namespace {
std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}
}  // namespace

std::filesystem::path ProgramPath() {
    return BinaryDir() / "bin" / "quillorbit";
}

ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& input) {
    TempDir io;
    WriteFile(io / "in", input);
    std::string cmd = ShellQuote(ProgramPath().string());
    for (const std::string& a : args) cmd += " " + ShellQuote(a);
    cmd += " <" + ShellQuote((io / "in").string()) + " >" + ShellQuote((io / "out").string()) +
           " 2>" + ShellQuote((io / "err").string());
    int status = std::system(cmd.c_str());
    ProgramResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ReadFile(io / "out", r.out);
    ReadFile(io / "err", r.err);
    return r;
}

}  // namespace quill::test
