#include "base/host_port.h"

#include "base/strings.h"

namespace quill {

namespace {

bool ParsePort(std::string_view text, int& port) {
    long long value = 0;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos ||
        !ParseInt(text, value) || value < 1 || value > 65535)
        return false;
    port = static_cast<int>(value);
    return true;
}

}  // namespace

std::string HostPort::UrlHost() const {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

std::string HostPort::UrlAuthority() const {
    return port > 0 ? UrlHost() + ":" + std::to_string(port) : UrlHost();
}

Result<HostPort> ParseHostPort(std::string_view raw) {
    const std::string text = Trim(raw);
    HostPort hp;
    if (!text.empty() && text.front() == '[') {
        size_t close = text.find(']');
        if (close == std::string::npos) return Status::Invalid("no closing ] in " + text);
        hp.host = text.substr(1, close - 1);
        std::string rest = text.substr(close + 1);
        if (!rest.empty() && (rest.front() != ':' || !ParsePort(rest.substr(1), hp.port)))
            return Status::Invalid("bad port in " + text);
    } else if (size_t colon = text.find(':');
               colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
        hp.host = text.substr(0, colon);
        if (!ParsePort(text.substr(colon + 1), hp.port))
            return Status::Invalid("bad port in " + text);
    } else {
        // No colon, or several: a host name or a bare IPv6 address.
        hp.host = text;
    }
    if (hp.host.empty()) return Status::Invalid("no host in '" + text + "'");
    if (hp.host.find_first_of(" /\\@?#") != std::string::npos)
        return Status::Invalid("not a host name: " + hp.host);
    return hp;
}

}  // namespace quill
