/*
 * Builds SessionOptions from a stored site or from the active site through one helper. Both take
 * the password looked up by site name, the FtpTimeout setting, the transcript file in the
 * workspace root and the known_hosts path.
 */
#include "server/site_session.h"

#include <cstdlib>

namespace quill::server {

namespace {

std::filesystem::path KnownHostsFile() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to .ssh/known_hosts under the working directory.
    return std::filesystem::path(home && *home ? home : ".") / ".ssh" / "known_hosts";
}

SessionOptions Make(store::Workspace& ws, const std::string& name, const std::string& address,
                    const std::string& user, int security) {
    SessionOptions o;
    o.address = address;
    o.user = user;
    o.password = ws.SitePassword(name);
    o.security = static_cast<Security>(security);
    o.timeoutSeconds = ws.settings().ftpTimeout;
    o.knownHosts = KnownHostsFile();
    o.transcriptFile = ws.Root() / "ftplog.log";
    return o;
}

}  // namespace

SessionOptions SiteSessionOptions(store::Workspace& ws, const store::Site& site) {
    return Make(ws, site.name, site.ftpAddress, site.userName, site.ftpSecurity);
}

SessionOptions ActiveSiteSessionOptions(store::Workspace& ws) {
    const store::ActiveSite& a = ws.active();
    return Make(ws, a.name, a.ftpAddress, a.userName, a.ftpSecurity);
}

}  // namespace quill::server
