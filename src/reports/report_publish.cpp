#include "reports/report_publish.h"

#include <algorithm>
#include <vector>

#include "base/ini_file.h"
#include "base/strings.h"
#include "server/ftp_messages.h"
#include "store/setting_rules.h"
#include "store/settings.h"

namespace quill::reports {

namespace fs = std::filesystem;

namespace {

// Upload progress of one file; the cancel flag of the whole publish is not passed on, so a
// file once started completes.
class FileProgress : public Progress {
public:
    explicit FileProgress(PublishProgress& outer) : m_outer(outer) {}
    void SetCount(int64_t done, int64_t total) override {
        // An ASCII upload sends a CR before each LF: more bytes than the file holds.
        if (total > 0)
            m_outer.SetFilePercent(static_cast<int>(std::min<int64_t>(done * 100 / total, 100)));
    }
    bool Cancelled() const override { return false; }

private:
    PublishProgress& m_outer;
};

// The publish directory relative to the session's home, as FtpSession takes paths.
std::string RelativeToHome(const std::string& directory, const std::string& home) {
    std::string dir = directory;
    std::string base = home;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base != "/" && dir.rfind(base, 0) == 0 &&
        (dir.size() == base.size() || dir[base.size()] == '/'))
        dir.erase(0, base.size());
    while (!dir.empty() && dir.front() == '/') dir.erase(0, 1);
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    return dir;
}

}  // namespace

std::string PublishDirectory(const fs::path& settingsIni, const std::string& site) {
    return IniFile(settingsIni).ReadString(store::kSectionPublishDirectories, site, "");
}

Status SetPublishDirectory(const fs::path& settingsIni, const std::string& site,
                           const std::string& directory) {
    QUILL_RETURN_IF_ERROR(store::CheckSettingText("The publish directory", directory));
    if (!IniFile(settingsIni).WriteString(store::kSectionPublishDirectories, site, directory))
        return Status::Io("cannot write " + settingsIni.string());
    return Status::Ok();
}

server::TransferType PublishTransferType(const fs::path& file) {
    return ToLower(file.extension().string()) == ".gif" ? server::TransferType::kBinary
                                                        : server::TransferType::kAscii;
}

bool IsPublished(const fs::path& file) {
    return ToLower(file.extension().string()) != ".zip";
}

Result<PublishOutcome> PublishReport(const PublishRequest& request, PublishProgress& progress) {
    const std::string target = Trim(request.publishDir);
    if (target.empty()) return Status::Invalid(kPublishNotSet);
    std::error_code ec;
    std::vector<fs::path> files;
    int64_t total = 0;
    for (fs::directory_iterator it(request.reportDir, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_directory(ec)) continue;
        files.push_back(it->path());
        // Every file counts in the total, also those that are not sent.
        total += static_cast<int64_t>(it->file_size(ec));
    }
    if (ec) return Status::Io("cannot read the report folder " + request.reportDir.string());
    std::sort(files.begin(), files.end());

    // The server's own lines go to ftplog.log (the session's transcript file); the log box
    // gets plain words, and a failure's reply line as its detail.
    server::FtpSession session(request.session);
    auto failed = [&](const Status& s) -> Status {
        const server::PlainMessage m = server::ExplainFailure(session, s);
        progress.Log(m.text);
        if (!m.detail.empty()) progress.Log("Server reply: " + m.detail);
        return Status(s.code(), m.text);
    };
    progress.Log("Connecting to Ftp Server");
    if (Status s = session.Login(); !s.ok()) return failed(s);
    progress.Log("Connected.");
    if (!session.ClimbNote().empty()) progress.Log(session.ClimbNote());
    const std::string dir = RelativeToHome(target, session.HomeDirectory());
    std::vector<server::RemoteEntry> listing;
    if (Status s = session.List(dir, listing); !s.ok()) return failed(s);
    progress.Log(
        server::ConnectedText(session, server::DirectoryFromPwdReply(session.CurrentReply())));

    PublishOutcome outcome;
    int64_t sent = 0;
    for (const fs::path& file : files) {
        if (progress.Cancelled()) {
            progress.Log("User Cancel");
            outcome.cancelled = true;
            return outcome;
        }
        const int64_t size = static_cast<int64_t>(fs::file_size(file, ec));
        if (IsPublished(file)) {
            progress.Log("Uploading " + file.filename().string());
            progress.SetFilePercent(0);
            FileProgress fileProgress(progress);
            if (Status s = session.Upload(file, dir, file.filename().string(),
                                          PublishTransferType(file), fileProgress);
                !s.ok())
                return failed(s);
            ++outcome.filesSent;
            sent += size;
            if (total > 0) progress.SetPercent(static_cast<int>(sent * 100 / total));
        }
    }
    // Files that are not sent (archives) count in the total: the bars still end full.
    progress.SetFilePercent(100);
    progress.SetPercent(100);
    progress.Log("Publish Completed");
    return outcome;
}

}  // namespace quill::reports
