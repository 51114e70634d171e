/*
 * Turns a host name into its domain and then into a country name, using parallel arrays of codes
 * and names.
 */
#include "resolve/host_rules.h"

#include "base/strings.h"

namespace quill::resolve {

std::string DomainOfHostName(const std::string& host) {
    size_t dot = host.rfind('.');
    if (dot == std::string::npos) return {};
    return ToLower(host.substr(dot + 1));
}

// Only as many pairs as the shorter array holds are scanned. A matching code whose name is empty
// still gives "[Unknown]".
std::string CountryOfDomain(const std::string& domain, const std::vector<std::string>& codes,
                            const std::vector<std::string>& names) {
    if (!domain.empty()) {
        std::string lower = ToLower(domain);
        for (size_t i = 0; i < codes.size() && i < names.size(); ++i)
            if (ToLower(codes[i]) == lower) return names[i].empty() ? kUnknownCountry : names[i];
    }
    return kUnknownCountry;
}

}  // namespace quill::resolve
