// Log download: the rules of fetching access-log files from the server into the site's log
// directory, shared by the server page and `quillorbit ftp get`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "base/progress.h"
#include "base/status.h"
#include "server/dialup.h"
#include "server/ftp_session.h"

namespace quill::server {

// The site's transfer mode (store::TransferModeCode: 0 ASCII, 1 binary, 2 ask) for one file:
// `askAscii` is asked in mode 2 (true: ASCII); a ".zip" file is binary whatever was chosen
// (the question is still asked, as the mode says, but its answer does not count).
TransferType ChooseTransferType(int transferMode, const std::string& fileName,
                                const std::function<bool()>& askAscii);

// Where a remote file lands: its name reduced to a plain file name ("../../evil" -> "evil")
// inside `logDir`, which is created when missing. kInvalidArgument when nothing of the name
// is left.
Result<std::filesystem::path> LocalPathFor(const std::filesystem::path& logDir,
                                           const std::string& remoteName);

// The bar of the progress window: bytes × 100 ÷ expected size, 0 when the size is unknown.
int TransferPercent(int64_t bytes, int64_t expectedSize);

// Reports of one download: SetCaption("Downloading <name>"), SetCount(bytes, expected) and
// SetPercent as bytes arrive. Cancelled() ends the transfer.
struct DownloadRequest {
    std::string remoteDir;  // relative to the session's home directory
    std::string remoteName;
    int64_t expectedSize = 0;
    TransferType type = TransferType::kAscii;
    std::filesystem::path logDir;
};

// Downloads one file (replacing a local file of that name); the local path on success.
Result<std::filesystem::path> DownloadFile(FtpSession& session, const DownloadRequest& request,
                                           Progress& progress);

// After each file: hangs up when this program dialled the line, it is up and
// DisconnectAfterdownload is on. True when it hung up.
bool HangUpAfterDownload(DialupLine& line, bool dialled, bool disconnectAfterDownload);

}  // namespace quill::server
