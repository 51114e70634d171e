#include "support/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

int SpawnProgram(const std::vector<std::string>& args, const std::filesystem::path& output) {
    std::vector<std::string> argv = {ProgramPath().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        if (in >= 0) dup2(in, 0);
        std::vector<char*> ptrs;
        for (std::string& a : argv) ptrs.push_back(a.data());
        ptrs.push_back(nullptr);
        execv(ptrs[0], ptrs.data());
        _exit(127);
    }
    return pid;
}

}  // namespace quill::test
