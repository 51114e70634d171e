#include "server/ftp_peer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "support/test_paths.h"

namespace quill::test {

namespace {

int Spawn(const std::vector<std::string>& args, int* stdoutFd, bool quiet = false) {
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
        _exit(127);
    }
    close(pipeFds[1]);
    *stdoutFd = pipeFds[0];
    return pid;
}

void RunOrThrow(const std::vector<std::string>& args) {
    int out = -1;
    int pid = Spawn(args, &out, true);
    char buf[512];
    while (read(out, buf, sizeof buf) > 0) {
    }
    close(out);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed");
}

}  // namespace

FtpPeer::FtpPeer(const std::filesystem::path& root, FtpPeerOptions options)
    : m_options(std::move(options)) {
    if (access("/usr/bin/python3", X_OK) != 0)
        throw std::runtime_error("/usr/bin/python3 is missing (scripts/deps.sh installs it)");
    std::vector<std::string> args = {
        "/usr/bin/python3", (SourceDir() / "tests/server/ftp_server.py").string(),
        "--root",           root.string(),
        "--user",           m_options.user,
        "--password",       m_options.password,
        "--home",           m_options.home};
    if (m_options.tls) {
        const auto dir = root.parent_path() / (root.filename().string() + "-tls");
        std::filesystem::create_directories(dir);
        m_cert = dir / "cert.pem";
        const auto key = dir / "key.pem";
        RunOrThrow({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days",
                    "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key.string(), "-out", m_cert.string()});
        args.insert(args.end(), {"--cert", m_cert.string(), "--key", key.string()});
    }
    int out = -1;
    m_pid = Spawn(args, &out);
    std::FILE* f = fdopen(out, "r");
    char line[128] = {};
    // The script prints its port once it listens; an import error ends it at once.
    if (!f || !std::fgets(line, sizeof line, f) || std::sscanf(line, "PORT %d", &m_port) != 1) {
        if (f) std::fclose(f);
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        throw std::runtime_error(
            "the pyftpdlib test server did not start (package python3-pyftpdlib)");
    }
    std::fclose(f);
}

FtpPeer::~FtpPeer() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

}  // namespace quill::test
