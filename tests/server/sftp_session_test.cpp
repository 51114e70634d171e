// FtpSession over SFTP against OpenSSH's sshd, started by the test on a loopback port with a
// host key and a user key made for the test. sshd serves only internal-sftp to that key; the
// account is the one running the test (key login: a test cannot give an account a password).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/paths.h"
#include "server/ftp_session.h"
#include "support/temp_dir.h"

namespace quill::server {
namespace {

namespace fs = std::filesystem;

// Runs a program by absolute path, since execv does no PATH search, with its stdout sent to
// /dev/null. It waits for the program and returns its exit code, or -1 if it ended by a signal.
// The child exits with 127 when the exec itself fails.
int RunTool(const std::vector<std::string>& args) {
    int pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int FreePort() {
    // Ports come from the kernel's choice for a socket bound to port 0.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    // The socket is closed before returning so that sshd can bind the same port number.
    close(fd);
    return ntohs(a.sin_port);
}

class SftpSession : public ::testing::Test {
protected:
    // Builds a throwaway sshd in several steps. It makes a folder tree with one log file, fresh
    // host and user keys, and a config that listens only on loopback, admits the user key and
    // forces internal-sftp. It then starts sshd in the foreground and waits until it accepts
    // connections.
    void SetUp() override {
        ASSERT_EQ(access("/usr/sbin/sshd", X_OK), 0)
            << "sshd is missing (package openssh-server, scripts/deps.sh installs it)";
        ASSERT_EQ(geteuid(), 0u) << "sshd started by a test needs root";
        jail = dir / "jail";
        fs::create_directories(jail / "data" / "logs");
        // SFTP paths are absolute: the test's folder seen from the server's root.
        remote = jail.relative_path().string() + "/data";
        // Mixed CRLF and LF line ends, so a binary download can be checked byte for byte.
        WriteFile(jail / "data" / "logs" / "access.log", "one\r\ntwo\n");
        // -N "" gives the key an empty passphrase; -q keeps ssh-keygen quiet.
        ASSERT_EQ(RunTool({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f",
                           (dir / "host").string()}),
                  0);
        ASSERT_EQ(RunTool({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f",
                           (dir / "user").string()}),
                  0);
        // The user's public key becomes the only entry in the authorized keys file that the config
        // names.
        fs::copy_file(dir / "user.pub", dir / "authorized_keys");
        port = FreePort();
        // StrictModes no stops sshd checking the modes and ownership of the key files in the temp
        // folder. ForceCommand limits every login to internal-sftp.
        WriteFile(dir / "sshd_config",
                  "Port " + std::to_string(port) + "\nListenAddress 127.0.0.1\nHostKey " +
                      (dir / "host").string() +
                      "\nPidFile none\nUsePAM no\nStrictModes no\n"
                      "PermitRootLogin prohibit-password\nPasswordAuthentication no\n"
                      "KbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                      "AuthorizedKeysFile " +
                      (dir / "authorized_keys").string() +
                      "\nSubsystem sftp internal-sftp\nForceCommand internal-sftp\n");
        // sshd expects its privilege separation directory to exist before it starts.
        fs::create_directories("/run/sshd");
        pid = fork();
        if (pid == 0) {
            // With -e sshd logs to stderr, which goes here into sshd.log, the file the failure
            // message below points to. -D keeps sshd in the foreground, so pid is sshd itself and
            // TearDown can stop it.
            freopen((dir / "sshd.log").c_str(), "w", stderr);
            execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-e", "-f",
                  (dir / "sshd_config").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string hostKey;
        ASSERT_TRUE(ReadFile(dir / "host.pub", hostKey));
        // Uses the bracketed host:port form of known_hosts that ssh uses for non-default ports,
        // pairing the loopback port with the new host key.
        WriteFile(dir / "known_hosts", "[127.0.0.1]:" + std::to_string(port) + " " + hostKey);
        // Wait until it listens.
        for (int i = 0; i < 50; ++i) {
            // Polls up to 50 times at 100 ms intervals, about five seconds in all, opening and
            // closing a new socket on each try.
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(port));
            bool up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(fd);
            if (up) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        FAIL() << "sshd did not start; see " << (dir / "sshd.log").string();
    }
    // Stops sshd only if fork produced a child; waitpid reaps it before the next test.
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    // Session settings for this server: user root, since SetUp requires running as root, SFTP
    // security, the test's known_hosts and private user key, and a 10 second timeout.
    SessionOptions Options() {
        SessionOptions o;
        o.address = "127.0.0.1:" + std::to_string(port);
        o.user = "root";
        o.security = Security::kSftp;
        o.knownHosts = dir / "known_hosts";
        o.sshKeyFile = dir / "user";
        o.timeoutSeconds = 10;
        return o;
    }
    test::TempDir dir;
    fs::path jail;
    std::string remote;
    int port = 0;
    // Stays -1 until SetUp forks sshd, so TearDown skips kill when SetUp failed before that point.
    int pid = -1;
};

// One login exercises listing, making and removing a directory, and a binary download, each
// checked against the real files under jail.
TEST_F(SftpSession, ListsMakesRemovesAndDownloads) {
    FtpSession session(Options());
    Status s = session.Login();
    ASSERT_TRUE(s.ok()) << s.message();
    std::vector<RemoteEntry> entries;
    s = session.List(remote, entries);
    ASSERT_TRUE(s.ok()) << s.message();
    std::vector<std::string> nodes;
    for (const auto& e : entries)
        if (IsSubdirectory(e)) nodes.push_back(e.name);
    EXPECT_EQ(nodes, std::vector<std::string>{"logs"});

    // MakeDirectory and RemoveDirectory take the parent path and the child name separately; the
    // name here contains a space.
    ASSERT_TRUE(session.MakeDirectory(remote + "/logs", "new dir").ok());
    EXPECT_TRUE(fs::is_directory(jail / "data" / "logs" / "new dir"));
    ASSERT_TRUE(session.RemoveDirectory(remote + "/logs", "new dir").ok());
    EXPECT_FALSE(fs::exists(jail / "data" / "logs" / "new dir"));
    // Removing a directory that does not exist must report failure.
    EXPECT_FALSE(session.RemoveDirectory(remote + "/logs", "missing").ok());

    NullProgress progress;
    // kBinary must keep the CRLF written in SetUp unchanged.
    s = session.Download(remote + "/logs", "access.log", dir / "got.log", TransferType::kBinary,
                         progress);
    ASSERT_TRUE(s.ok()) << s.message();
    std::string text;
    ASSERT_TRUE(ReadFile(dir / "got.log", text));
    EXPECT_EQ(text, "one\r\ntwo\n");
}

// An empty known_hosts holds no key for the server, so Login must fail with a message that
// mentions the host key.
TEST_F(SftpSession, AnUnknownHostKeyIsRefused) {
    SessionOptions o = Options();
    WriteFile(dir / "other_hosts", "");
    o.knownHosts = dir / "other_hosts";
    FtpSession session(o);
    Status s = session.Login();
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("host key"), std::string::npos) << s.message();
}

}  // namespace
}  // namespace quill::server
