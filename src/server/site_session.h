// How a site's server is reached, from its stored settings: address, user, the password from
// the secret store, the security option, the FtpTimeout setting, ~/.ssh/known_hosts for SFTP
// and ftplog.log in the workspace for the transcript. The server page, the publishing and
// the command line all start their sessions from here.
#pragma once

#include "server/ftp_session.h"
#include "store/workspace.h"

namespace quill::server {

SessionOptions SiteSessionOptions(store::Workspace& ws, const store::Site& site);
// The same for the active site as loaded (store::ActiveSite).
SessionOptions ActiveSiteSessionOptions(store::Workspace& ws);

}  // namespace quill::server
