// The domain and country of a resolved host name, as the resolution pass writes them into
// hits: the domain is the lower-case text after the last "." (empty without a "."), the
// country the first entry of the country arrays whose code equals it in any letter case.
#pragma once

#include <string>
#include <vector>

namespace quill::resolve {

inline constexpr const char* kNotResolved = "Not Resolved";
inline constexpr const char* kUnknownCountry = "[Unknown]";

std::string DomainOfHostName(const std::string& host);
// "[Unknown]" when no entry matches (an empty domain never matches).
std::string CountryOfDomain(const std::string& domain, const std::vector<std::string>& codes,
                            const std::vector<std::string>& names);

}  // namespace quill::resolve
