// Server addresses typed by the user: "host", "host:port", "[v6 address]:port", "[v6 address]"
// or a bare IPv6 address ("::1"), used for the FTP, mail and HTTP addresses of a site.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// kInvalidArgument for an empty host, a host that is neither an IP address nor a host name
// (letters, digits, "-", "_" and non-ASCII letters in dot-separated labels), a port that is
// not a number from 1 to 65535, or an unclosed bracket. Messages are plain words for the user.
Result<HostPort> ParseHostPort(std::string_view text);

// A list of DNS servers: IP addresses, each with an optional port, separated by blanks or
// commas ("192.0.2.53 [2001:db8::53]:5353"). Names are refused: a resolver has to be reached
// before any name can be. An empty text is an empty list.
Result<std::vector<HostPort>> ParseDnsServerList(std::string_view text);

// A mail address as the report's mail accepts it: "local@domain", the domain a host name, no
// blanks, brackets, commas or quotes. kInvalidArgument naming the text.
Status CheckMailAddress(std::string_view address);

}  // namespace quill
