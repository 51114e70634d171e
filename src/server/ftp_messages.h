// The words a user reads about the site's server: plain sentences for the status line, the
// message boxes and the publish log, while the server's own lines stay in the transcript and
// ftplog.log. A failure's reply line (or libcurl's description) goes with it as the detail.
#pragma once

#include <string>

#include "base/status.h"
#include "server/ftp_session.h"

namespace quill::server {

struct PlainMessage {
    std::string text;    // a sentence in plain words
    std::string detail;  // the server's reply or libcurl's description; may be empty
};

// The failure `status` of the last exchange of `session`, in plain words. A status that did
// not come from the transfer (a name refused before sending) keeps its own message.
PlainMessage ExplainFailure(const FtpSession& session, const Status& status);
// The same from the failure alone (`host` names the server in the sentence).
PlainMessage ExplainFailure(const Failure& failure, const std::string& host);

// "Connected to ftp.example.com: /logs".
std::string ConnectedText(const FtpSession& session, const std::string& directory);
// The host part of a session address ("ftp.example.com:2121" -> "ftp.example.com").
std::string ServerHost(const std::string& address);

}  // namespace quill::server
