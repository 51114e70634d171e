/*
 * Parses and checks the server and mail addresses a user types. ParseHostPort splits off brackets
 * and a port. It then accepts the host only when inet_pton reads it as an IPv4 or IPv6 address, or
 * when IsHostName accepts it as a dotted name. ParseDnsServerList runs ParseHostPort on each item
 * separated by blanks, tabs or commas and also demands an address. CheckMailAddress reuses
 * IsHostName for the part after the last @. Every error is Status::Invalid, with the offending
 * text in quotes.
 */
#include "base/host_port.h"

#include <arpa/inet.h>

#include "base/strings.h"

namespace quill {

namespace {

bool ParsePort(std::string_view text, int& port) {
    long long value = 0;
    // Only plain digits reach ParseInt, so "+80", " 80" and "-1" are refused along with values
    // outside 1..65535.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos ||
        !ParseInt(text, value) || value < 1 || value > 65535)
        return false;
    port = static_cast<int>(value);
    return true;
}

bool IsIpAddress(const std::string& host) {
    // Sixteen bytes hold an IPv6 address, the larger of the two forms inet_pton may write.
    unsigned char buf[16];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// Labels of letters, digits, "-" and "_" (service names use it), joined by dots; bytes above
// ASCII are let through as the letters of an internationalised name.
bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    // One trailing dot, as in a fully qualified name, is allowed; "a..b" or ".a" still produce an
    // empty label and are refused.
    if (host.back() == '.') host.remove_suffix(1);
    size_t labelStart = 0;
    // Running to i == size closes the last label with the same length and hyphen checks as a dot.
    for (size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            const size_t length = i - labelStart;
            if (length == 0 || length > 63 || host[labelStart] == '-' || host[i - 1] == '-')
                return false;
            labelStart = i + 1;
            continue;
        }
        const auto c = static_cast<unsigned char>(host[i]);
        if (!(c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    }
    return true;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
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
    const std::string badPort = Quoted(text) + " has no port from 1 to 65535 after its colon";
    // "[::1]:8080" takes the host from between the brackets and the port from after "]:"; any
    // other text after the bracket is refused.
    if (!text.empty() && text.front() == '[') {
        size_t close = text.find(']');
        if (close == std::string::npos) return Status::Invalid(Quoted(text) + " has no closing ]");
        hp.host = text.substr(1, close - 1);
        std::string rest = text.substr(close + 1);
        if (!rest.empty() && (rest.front() != ':' || !ParsePort(rest.substr(1), hp.port)))
            return Status::Invalid(badPort);
        if (!IsIpAddress(hp.host))
            return Status::Invalid(Quoted(hp.host) + " in brackets is not an IPv6 address");
    } else if (size_t colon = text.find(':');
               colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
        hp.host = text.substr(0, colon);
        if (!ParsePort(text.substr(colon + 1), hp.port)) return Status::Invalid(badPort);
    } else {
        // No colon, or several: a host name or a bare IPv6 address.
        hp.host = text;
    }
    if (hp.host.empty()) return Status::Invalid(Quoted(text) + " names no server");
    if (!IsIpAddress(hp.host) && !IsHostName(hp.host))
        return Status::Invalid(Quoted(hp.host) + " is not a host name or an IP address");
    return hp;
}

Result<std::vector<HostPort>> ParseDnsServerList(std::string_view text) {
    std::vector<HostPort> out;
    std::string item;
    auto take = [&]() -> Status {
        if (item.empty()) return Status::Ok();
        Result<HostPort> hp = ParseHostPort(item);
        if (!hp) return hp.status();
        if (!IsIpAddress(hp->host))
            return Status::Invalid(Quoted(hp->host) +
                                   " is not an IP address: a DNS server is named by its address");
        out.push_back(*hp);
        item.clear();
        return Status::Ok();
    };
    for (char c : text) {
        // A run of separators leaves item empty, and take skips an empty item, so "a,, b" gives
        // two servers.
        if (c == ' ' || c == ',' || c == '\t') {
            QUILL_RETURN_IF_ERROR(take());
        } else {
            item += c;
        }
    }
    // The last item has no separator after it.
    QUILL_RETURN_IF_ERROR(take());
    return out;
}

Status CheckMailAddress(std::string_view address) {
    const std::string text(address);
    const Status refused =
        Status::Invalid(Quoted(text) + " is not a mail address (name@example.org)");
    const size_t at = text.rfind('@');
    // The last @ splits the local part from the domain; an address that starts or ends with @ is
    // refused.
    if (at == std::string::npos || at == 0 || at + 1 == text.size()) return refused;
    for (unsigned char c : text)
        if (c <= ' ' || c == 0x7f || std::string_view("<>,;:\"()[]\\").find(c) != std::string::npos)
            return refused;
    const std::string local = text.substr(0, at);
    // Another @ in the local part means more than one @ overall; dots may not start it, end it or
    // stand doubled in it.
    if (local.find('@') != std::string::npos || local.front() == '.' || local.back() == '.' ||
        local.find("..") != std::string::npos)
        return refused;
    if (!IsHostName(text.substr(at + 1))) return refused;
    return Status::Ok();
}

}  // namespace quill
