/*
 * Runs the built program or another binary as a child process in three ways: RunProgram through
 * the shell, with input, output and error in files of a temporary folder, waiting for the end;
 * SpawnProgram with fork and execv, returning at once; and ChildProgram, which owns its child and
 * an output folder of its own. ChildProgram's Running, Wait and Kill share the cached m_done and
 * m_status, so the child is reaped once however they are called.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "base/paths.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quill::test {

namespace {
// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s' and the shell passes every argument unchanged.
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
    // std::system runs the command through /bin/sh; a child ended by a signal leaves exitCode at
    // -1.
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
        // Standard input comes from /dev/null, so a program that reads it sees end-of-file; when a
        // file cannot be opened the inherited descriptor stays in place.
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
    // In the parent, the child's pid, or -1 when fork failed.
    return pid;
}

ChildProgram::ChildProgram(const std::vector<std::string>& argv, int uid) {
    char pattern[] = "/tmp/quill-child-XXXXXX";
    // m_dir stays empty when mkdtemp fails, and the destructor then removes nothing.
    if (::mkdtemp(pattern)) m_dir = pattern;
    const std::string out = (m_dir / "out").string(), err = (m_dir / "err").string();
    m_pid = ::fork();
    if (m_pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::dup2(in, 0);
        // The group is set first because after setuid to an unprivileged user setgid would be
        // refused; the group id is taken equal to uid, and 126 tells a failed identity change
        // apart from a failed exec (127).
        if (uid >= 0 &&
            (::setgid(static_cast<gid_t>(uid)) != 0 || ::setuid(static_cast<uid_t>(uid)) != 0))
            ::_exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
}

ChildProgram::~ChildProgram() {
    if (Running()) Kill();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
}

bool ChildProgram::Running() {
    if (m_done || m_pid <= 0) return false;
    // WNOHANG returns at once; once the child is reaped m_done stays true and waitpid is never
    // called on that pid again. Without WUNTRACED a stopped child is not reported, so it still
    // counts as running.
    if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_done = true;
    return !m_done;
}

int ChildProgram::Wait() {
    if (!m_done && m_pid > 0 && ::waitpid(m_pid, &m_status, 0) == m_pid) m_done = true;
    return m_done && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

bool ChildProgram::Kill() {
    if (!Running()) return false;
    ::kill(m_pid, SIGKILL);
    Wait();
    // False as well when it had already exited, since Running returned false before any signal was
    // sent.
    return WIFSIGNALED(m_status);
}

void ChildProgram::Signal(int signal) {
    if (Running()) ::kill(m_pid, signal);
}

std::string ChildProgram::Out() const {
    std::string s;
    // Reads whatever the child has written so far, so the text is partial while it still runs.
    ReadFile(m_dir / "out", s);
    return s;
}

std::string ChildProgram::Err() const {
    std::string s;
    ReadFile(m_dir / "err", s);
    return s;
}

}  // namespace quill::test
