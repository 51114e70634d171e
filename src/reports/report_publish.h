// Publishing the last built report: its files uploaded by FTP (FTPS or SFTP when the site
// uses them) into the site's publish directory, remembered per site in the settings file.
#pragma once

#include <filesystem>
#include <string>

#include "base/progress.h"
#include "base/status.h"
#include "server/ftp_session.h"

namespace quill::reports {

// The site's publish directory (section PublishDirectories of the settings file); "" when
// not set.
std::string PublishDirectory(const std::filesystem::path& settingsIni, const std::string& site);
Status SetPublishDirectory(const std::filesystem::path& settingsIni, const std::string& site,
                           const std::string& directory);

// Texts the publishing dialogs show.
inline constexpr const char* kPublishNotSet = "Not Set (Cannot Publish)";
inline constexpr const char* kNoReports = "No Reports have been generated";
inline constexpr const char* kConnectionFailed = "The connection failed";

// Progress of a publish: SetPercent is the all-files bar, SetFilePercent the bar of the file
// being sent; Log gets the dialog's lines in plain words (the server's own lines go to the
// session's transcript file, ftplog.log).
class PublishProgress : public Progress {
public:
    virtual void SetFilePercent(int /*percent*/) {}
};

struct PublishRequest {
    std::filesystem::path reportDir;
    std::string publishDir;  // as stored: the server's absolute path
    server::SessionOptions session;
};

struct PublishOutcome {
    int filesSent = 0;
    bool cancelled = false;
};

// How a report file travels: .gif (any letter case) in binary, everything else in ASCII.
server::TransferType PublishTransferType(const std::filesystem::path& file);
// Zip archives (left by mailing the report) are not published.
bool IsPublished(const std::filesystem::path& file);

// Logs in, changes to the publish directory ("Connected to <host>: <directory>" is logged),
// and uploads every file of the report folder but .zip files, in name order; when all are sent
// both bars are at 100. Cancelled() is looked at between files: the file in progress
// completes, "User Cancel" is logged and the outcome says cancelled. Files sent before an
// error stay on the server. A failure is logged in plain words, then "Server reply: <line>"
// when the server gave one, and returned with the plain words as its message.
Result<PublishOutcome> PublishReport(const PublishRequest& request, PublishProgress& progress);

}  // namespace quill::reports
