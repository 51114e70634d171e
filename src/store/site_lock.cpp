/*
 * Takes an exclusive per-site flock on writer.lock, polling every 50 ms so that a waiter can be
 * cancelled and is told once who holds the lock. The holder writes a one-byte code of its
 * SiteWriter into the file for that message. A thread-local count per lock path lets a second
 * Acquire in the same thread succeed at once, with a nested lock that owns no descriptor. Release
 * lowers the count, and only a lock that has a descriptor closes it.
 */
#include "store/site_lock.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "store/sqlite_db.h"

namespace quill::store {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);

// The locks this thread holds, with how often each was taken: a write that runs another
// (an import restoring indexes, a repair reopening its table) must not wait for itself.
std::map<std::string, int>& HeldByThisThread() {
    // Keyed by the lock path as a string, with one map per thread, so another thread of the same
    // process still waits on the flock of its own descriptor.
    thread_local std::map<std::string, int> held;
    return held;
}

const char* Phrase(SiteWriter who) {
    switch (who) {
        case SiteWriter::Import:
            return "another import into";
        case SiteWriter::Purge:
            return "a purge of";
        case SiteWriter::ResolutionPass:
            return "a resolution pass of";
        case SiteWriter::Query:
            return "a query changing";
        case SiteWriter::Repair:
            return "a repair of";
        case SiteWriter::IndexBuild:
            return "the index build of";
        case SiteWriter::Classification:
            return "the visitor classification of";
    }
    return "another writer of";
}

// The holder writes who it is into the file, for the message of whoever waits.
void WriteHolder(int fd, SiteWriter who) {
    // Writes the enumerator's number as one digit, so Query becomes '3'. The file is truncated
    // first so that only that byte remains.
    const char code = static_cast<char>('0' + static_cast<int>(who));
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, &code, 1, 0);
}

// A byte that cannot be read, or that lies outside '0' to '6', falls back to Import and so to the
// phrase "another import into".
SiteWriter ReadHolder(int fd) {
    char code = 0;
    if (::pread(fd, &code, 1, 0) == 1 && code >= '0' &&
        code <= '0' + static_cast<int>(SiteWriter::Classification))
        return static_cast<SiteWriter>(code - '0');
    return SiteWriter::Import;
}

}  // namespace

std::filesystem::path SiteLockPath(const std::filesystem::path& siteDir) {
    return siteDir / "writer.lock";
}

std::string SiteWriteLock::WaitingText(SiteWriter holder, const std::string& site) {
    // For example, "Waiting for a purge of demo…", where the ellipsis is the single character
    // U+2026.
    return std::string("Waiting for ") + Phrase(holder) + " " + site + "\u2026";
}

SiteWriteLock::~SiteWriteLock() {
    Release();
}

// The moved-from lock is emptied, with no descriptor and no key, so its destructor releases
// nothing.
SiteWriteLock::SiteWriteLock(SiteWriteLock&& other) noexcept
    : m_fd(other.m_fd), m_nested(other.m_nested), m_key(std::move(other.m_key)) {
    other.m_fd = -1;
    other.m_nested = false;
    other.m_key.clear();
}

SiteWriteLock& SiteWriteLock::operator=(SiteWriteLock&& other) noexcept {
    if (this != &other) {
        Release();
        m_fd = other.m_fd;
        m_nested = other.m_nested;
        m_key = std::move(other.m_key);
        other.m_fd = -1;
        other.m_nested = false;
        other.m_key.clear();
    }
    return *this;
}

void SiteWriteLock::Release() {
    // An empty key means nothing is held: a default lock, a moved-from one or one already
    // released.
    if (m_key.empty()) return;
    auto& held = HeldByThisThread();
    if (auto it = held.find(m_key); it != held.end() && --it->second == 0) held.erase(it);
    if (m_fd >= 0) ::close(m_fd);  // closing the descriptor ends the flock
    m_fd = -1;
    m_nested = false;
    m_key.clear();
}

Result<SiteWriteLock> SiteWriteLock::Acquire(const std::filesystem::path& siteDir, SiteWriter who,
                                             Progress* progress) {
    const std::filesystem::path path = SiteLockPath(siteDir);
    SiteWriteLock lock;
    auto& held = HeldByThisThread();
    // Nested case: the thread already holds this path, so only the count grows, and the new lock
    // gets no descriptor.
    if (auto it = held.find(path.string()); it != held.end()) {
        ++it->second;
        lock.m_nested = true;
        lock.m_key = path.string();
        return lock;
    }
    // O_CLOEXEC keeps child processes from inheriting the descriptor and, with it, the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        if (err == EROFS || err == EACCES || err == EPERM)
            return Status::Io("The workspace is read-only: cannot write in " + siteDir.string());
        return Status::Io("cannot open " + path.string() + ": " + std::strerror(err));
    }
    bool told = false;
    // LOCK_NB makes flock return at once. EINTR is retried like EWOULDBLOCK, and any other error
    // fails the call.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const int err = errno;
            ::close(fd);
            return Status::Io("cannot lock " + path.string() + ": " + std::strerror(err));
        }
        if (progress && progress->Cancelled()) {
            ::close(fd);
            return Status::Cancelled();
        }
        if (!told && progress) {
            progress->Waiting(WaitingText(ReadHolder(fd), siteDir.filename().string()));
            told = true;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    WriteHolder(fd, who);
    lock.m_fd = fd;
    lock.m_key = path.string();
    // A count of 1 means this lock owns the descriptor; nested acquisitions raise the count.
    held[lock.m_key] = 1;
    return lock;
}

Result<SiteWriteLock> SiteWriteLock::AcquireFor(Database& db, SiteWriter who, Progress* progress) {
    return AcquireFor(db.handle(), who, progress);
}

Result<SiteWriteLock> SiteWriteLock::AcquireFor(sqlite3* db, SiteWriter who, Progress* progress) {
    // sqlite3_db_filename gives null for an unknown schema name and an empty string for a
    // temporary or in-memory database, and both mean no lock is taken. The LOG file sits in the
    // site's data directory, which is its parent.
    const char* file = db ? sqlite3_db_filename(db, "log_db") : nullptr;
    if (!file || !*file) return SiteWriteLock();
    return Acquire(std::filesystem::path(file).parent_path(), who, progress);
}

}  // namespace quill::store
