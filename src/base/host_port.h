// Server addresses typed by the user: "host", "host:port", "[v6 address]:port", "[v6 address]"
// or a bare IPv6 address ("::1"), used for the FTP, mail and HTTP addresses of a site.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"

namespace quill {

struct HostPort {
    std::string host;  // without brackets
    int port = 0;      // 0 when the text names none: the protocol's default applies

    // The host as it stands in a URL: IPv6 addresses in brackets.
    std::string UrlHost() const;
    // UrlHost() plus ":port" when a port is given.
    std::string UrlAuthority() const;
};

// kInvalidArgument for an empty host, a port that is not a number from 1 to 65535, or an
// unclosed bracket.
Result<HostPort> ParseHostPort(std::string_view text);

}  // namespace quill
