// The list of whois servers that the Whois Query dialog offers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quill::resolve {

// The server preselected in the dialog: the registry of .com and .net, whose answers name the
// registrar's own whois server.
inline constexpr const char* kDefaultWhoisServer = "whois.verisign-grs.com";

// Items "host   description" of a server list file (# starts a comment line), sorted. A file
// that cannot be read gives a short built-in list.
std::vector<std::string> LoadWhoisServers(const std::filesystem::path& file);
// The list shipped in the share directory: <share>/whois/servers.txt.
std::filesystem::path WhoisServersFile(const std::filesystem::path& shareDir);

}  // namespace quill::resolve
