// Writes small MMDB country databases for tests: an IPv6 search tree of 24-bit records (IPv4
// networks in ::/96, as MaxMind's files keep them), a data section and the metadata, laid
// out as the MaxMind DB format describes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/status.h"

namespace quill::test {

struct MmdbNetwork {
    std::string network;  // "81.2.69.0/24", "2a02:8100::/32"
    std::string isoCode;  // "DE"
};

enum class MmdbLayout {
    kCountryCode,  // {"country_code": "DE"}, as the installed database
    kGeoIp2,       // {"country": {"iso_code": "DE"}}, as GeoIP2/GeoLite2 Country files
};

Status WriteMmdb(const std::filesystem::path& file, const std::vector<MmdbNetwork>& networks,
                 MmdbLayout layout = MmdbLayout::kCountryCode, uint64_t buildEpoch = 1781740800,
                 const std::string& databaseType = "test-country");

}  // namespace quill::test
