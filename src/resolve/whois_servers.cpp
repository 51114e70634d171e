/*
 * Builds the whois server list the dialog offers. Blank lines and lines starting with '#' are
 * dropped; a file that is missing, unreadable or left empty is replaced by three built-in entries;
 * the list is then sorted without regard to letter case.
 */
#include "resolve/whois_servers.h"

#include <algorithm>

#include "base/paths.h"
#include "base/strings.h"

namespace quill::resolve {

std::vector<std::string> LoadWhoisServers(const std::filesystem::path& file) {
    std::vector<std::string> items;
    std::string text;
    if (ReadFile(file, text)) {
        for (const std::string& raw : Split(text, '\n')) {
            std::string line = Trim(raw);
            if (line.empty() || line[0] == '#') continue;
            items.push_back(line);
        }
    }
    if (items.empty()) {
        items = {"whois.iana.org            IANA - root zone (International)",
                 "whois.verisign-grs.com    Verisign - .com and .net (United States)",
                 "whois.pir.org             Public Interest Registry - .org (United States)"};
    }
    // The key is the whole item, host first, so the order is by host name.
    std::sort(items.begin(), items.end(),
              [](const std::string& a, const std::string& b) { return ToLower(a) < ToLower(b); });
    return items;
}

std::filesystem::path WhoisServersFile(const std::filesystem::path& shareDir) {
    return shareDir / "whois" / "servers.txt";
}

}  // namespace quill::resolve
