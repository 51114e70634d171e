/*
 * Downloads one log file over an FtpSession into the log directory. LocalPathFor checks the name
 * and creates the directory; DownloadFile wraps the caller's progress in TransferProgress, so the
 * session's byte counts become the count and percent against the expected size, while cancellation
 * still reaches the caller.
 */
#include "server/download.h"

#include "base/paths.h"
#include "base/strings.h"

namespace quill::server {

namespace fs = std::filesystem;

namespace {

// Passes the session's byte counts on as the download's bar and count.
class TransferProgress : public Progress {
public:
    TransferProgress(Progress& outer, int64_t expected) : m_outer(outer), m_expected(expected) {}
    // The session's own total is ignored in favour of the expected size. The percent is forwarded
    // only when it changes, and starting from -1 makes the first call always send it.
    void SetCount(int64_t done, int64_t) override {
        m_outer.SetCount(done, m_expected);
        int percent = TransferPercent(done, m_expected);
        if (percent != m_percent) {
            m_percent = percent;
            m_outer.SetPercent(percent);
        }
    }
    bool Cancelled() const override { return m_outer.Cancelled(); }

private:
    Progress& m_outer;
    int64_t m_expected;
    int m_percent = -1;
};

}  // namespace

// Mode 1 is binary, mode 2 asks (no callback means binary), and any other mode is ASCII. A ".zip"
// extension in any case, e.g. "LOGS.ZIP", always forces binary.
TransferType ChooseTransferType(int transferMode, const std::string& fileName,
                                const std::function<bool()>& askAscii) {
    TransferType type = TransferType::kAscii;
    if (transferMode == 1) {
        type = TransferType::kBinary;
    } else if (transferMode == 2) {
        type = askAscii && askAscii() ? TransferType::kAscii : TransferType::kBinary;
    }
    if (ToLower(fs::path(fileName).extension().string()) == ".zip") type = TransferType::kBinary;
    return type;
}

Result<fs::path> LocalPathFor(const fs::path& logDir, const std::string& remoteName) {
    const std::string name = SafeFileName(remoteName);
    if (name.empty()) return Status::Invalid("not a file name: " + remoteName);
    if (!ForceDirectories(logDir)) return Status::Io("cannot create " + logDir.string());
    return logDir / name;
}

// An unknown size or no bytes gives 0, a count at or past the size gives 100, and integer division
// truncates: 250 of 1000 gives 25, 999 of 1000 gives 99.
int TransferPercent(int64_t bytes, int64_t expectedSize) {
    if (expectedSize <= 0 || bytes <= 0) return 0;
    if (bytes >= expectedSize) return 100;
    return static_cast<int>(bytes * 100 / expectedSize);
}

Result<fs::path> DownloadFile(FtpSession& session, const DownloadRequest& request,
                              Progress& progress) {
    Result<fs::path> local = LocalPathFor(request.logDir, request.remoteName);
    if (!local) return local.status();
    progress.SetCaption("Downloading " + request.remoteName);
    progress.SetPercent(0);
    TransferProgress bytes(progress, request.expectedSize);
    QUILL_RETURN_IF_ERROR(
        session.Download(request.remoteDir, request.remoteName, *local, request.type, bytes));
    return *local;
}

// Hangs up only when the program dialled, the option is on, and the line is installed and up; it
// returns whether it hung up. With NoDialup it never does.
bool HangUpAfterDownload(DialupLine& line, bool dialled, bool disconnectAfterDownload) {
    if (!dialled || !disconnectAfterDownload || !line.Installed() || !line.Up()) return false;
    line.HangUp();
    return true;
}

}  // namespace quill::server
