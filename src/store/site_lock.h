// One writer per site at a time, across processes and threads: an exclusive lock (flock) on
// the file writer.lock in the site's data directory, held for the whole of a write that
// changes the site's hits (an import, a purge, a resolution pass, a data-changing query, a
// repair). Readers never take it; SQLite's write-ahead log lets them read meanwhile.
#pragma once

#include <filesystem>
#include <string>

#include "base/progress.h"
#include "base/status.h"

struct sqlite3;

namespace quill::store {

class Database;

// Who holds the lock; the waiting side names it in its message.
// New kinds go last: the holder's code in the lock file is the enumerator's number.
enum class SiteWriter { Import, Purge, ResolutionPass, Query, Repair, IndexBuild, Classification };

class SiteWriteLock {
public:
    SiteWriteLock() = default;
    ~SiteWriteLock();
    SiteWriteLock(SiteWriteLock&& other) noexcept;
    SiteWriteLock& operator=(SiteWriteLock&& other) noexcept;
    SiteWriteLock(const SiteWriteLock&) = delete;
    SiteWriteLock& operator=(const SiteWriteLock&) = delete;

    // Takes the lock of the site whose data directory is `siteDir`. While another holds it,
    // says so once through progress.Waiting() ("Waiting for another import into demo…") and
    // waits until it is free; kCancelled when progress is cancelled meanwhile. A thread that
    // holds the lock already gets it again at once (nested writes of one operation).
    // kIoError naming the folder when the lock file cannot be created (a read-only
    // workspace).
    static Result<SiteWriteLock> Acquire(const std::filesystem::path& siteDir, SiteWriter who,
                                         Progress* progress);
    // The same for the site whose LOG is attached to `db` as log_db; an empty (no-op) lock
    // when no file-backed LOG is attached.
    static Result<SiteWriteLock> AcquireFor(Database& db, SiteWriter who, Progress* progress);
    static Result<SiteWriteLock> AcquireFor(sqlite3* db, SiteWriter who, Progress* progress);

    bool held() const { return m_fd >= 0 || m_nested; }
    void Release();

    // The message shown while waiting for `holder` to finish with `site`.
    static std::string WaitingText(SiteWriter holder, const std::string& site);

private:
    int m_fd = -1;
    bool m_nested = false;
    std::string m_key;  // the lock file, as registered for the holding thread
};

// The file the lock of a site lives in.
std::filesystem::path SiteLockPath(const std::filesystem::path& siteDir);

}  // namespace quill::store
