// Runs the built quillorbit program (or another built tool) as a child process and collects
// what it printed: to its end, or in the background to be waited for or killed.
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

// A child process started at once: `argv[0]` is the path of the binary. Standard output and
// error go to files of its own. With `uid` >= 0 the child runs as that user (a test run by
// root that needs permissions to count). A child still running at destruction is killed.
class ChildProgram {
public:
    explicit ChildProgram(const std::vector<std::string>& argv, int uid = -1);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool Running();
    // The exit code; -1 when a signal ended it.
    int Wait();
    // SIGKILL, then waits; true when the signal ended it (it had not exited before).
    bool Kill();
    // Sends `signal` while it runs: SIGSTOP holds it where it is (it still counts as
    // running), SIGCONT lets it go on.
    void Signal(int signal);
    std::string Out() const;
    std::string Err() const;

private:
    std::filesystem::path m_dir;
    int m_pid = -1;
    bool m_done = false;
    int m_status = 0;
};

}  // namespace quill::test
