/*
 * Starts child processes whose output the tests read through a pipe: a peer server whose port is
 * parsed from its first line, ended and reaped when the object goes, and a one-shot openssl run
 * that makes a self-signed certificate. Both go through Spawn, which returns the child's pid and
 * hands back the read end of its output pipe, which the caller must close.
 */
#include "support/peer_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace quill::test {

namespace {

// The child's stdout, and its stderr when quiet, become the pipe's write end; both original
// descriptors are closed in the child so only fds 1 and 2 hold the pipe.
int Spawn(const std::vector<std::string>& args, int* stdoutFd, bool quiet) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe() failed");
    int pid = fork();
    if (pid < 0) throw std::runtime_error("fork() failed");
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        if (quiet) dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails; 127 is the shell's code for a command that could not run,
        // and _exit skips the atexit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    // The parent drops its write end so that a read sees end-of-file once the child closes its
    // output or exits.
    close(pipeFds[1]);
    *stdoutFd = pipeFds[0];
    return pid;
}

}  // namespace

PeerProcess::PeerProcess(const std::vector<std::string>& args, const std::string& what,
                         const char* portPattern) {
    // Checked before forking, so a missing program gives a clear message instead of an exec
    // failure inside the child.
    if (args.empty() || access(args[0].c_str(), X_OK) != 0)
        throw std::runtime_error((args.empty() ? std::string("?") : args[0]) +
                                 " is missing (scripts/deps.sh installs it)");
    int out = -1;
    m_pid = Spawn(args, &out, false);
    std::FILE* f = fdopen(out, "r");
    char line[256] = {};
    // The script prints its port once it listens; an import error ends it at once.
    if (!f || !std::fgets(line, sizeof line, f) || std::sscanf(line, portPattern, &m_port) != 1) {
        if (f) std::fclose(f);
        // A constructor that throws never runs the destructor, so the child is killed and reaped
        // here to leave no orphan or zombie behind.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        throw std::runtime_error("the test peer did not start (" + what + ")");
    }
    std::fclose(f);
}

PeerProcess::~PeerProcess() {
    if (m_pid > 0) {
        // SIGTERM lets the peer shut down; waitpid blocks until it has ended and reaps it.
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

TestCertificate MakeTestCertificate(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    TestCertificate c{dir / "cert.pem", dir / "key.pem"};
    const std::vector<std::string> args = {"/usr/bin/openssl",
                                           "req",
                                           "-x509",
                                           "-newkey",
                                           "rsa:2048",
                                           "-nodes",
                                           "-days",
                                           "2",
                                           "-subj",
                                           "/CN=127.0.0.1",
                                           "-addext",
                                           "subjectAltName=IP:127.0.0.1",
                                           "-keyout",
                                           c.key.string(),
                                           "-out",
                                           c.cert.string()};
    int out = -1;
    int pid = Spawn(args, &out, true);
    char buf[512];
    // Drains openssl's combined output to end-of-file so it never blocks on a full pipe before its
    // exit status is collected.
    while (read(out, buf, sizeof buf) > 0) {
    }
    close(out);
    int status = 0;
    waitpid(pid, &status, 0);
    // Anything but a normal exit with code 0 counts as failure, death by a signal included.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("openssl could not make a test certificate");
    return c;
}

}  // namespace quill::test
