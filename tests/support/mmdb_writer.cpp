/*
 * Builds an MMDB country database in memory and writes it as one file. Each network first appends
 * its country entry to the data section, then walks its address bits through a binary tree, adding
 * nodes as needed and putting the entry's data offset in the slot of its last bit. The tree is
 * then written as 24-bit big-endian records, followed by a 16-byte zero separator, the data
 * section, the metadata marker and a metadata map giving node count, record size and format
 * version.
 */
#include "support/mmdb_writer.h"

#include <arpa/inet.h>

#include <array>
#include <fstream>

namespace quill::test {

namespace {

using Bytes = std::string;

// Writes a control byte: the type in the top three bits (0 for extended types, whose number minus
// 7 follows in the next byte) and the size in the low five. Sizes up to 28 fit inline; 29 adds one
// byte holding size-29; 30 adds two big-endian bytes holding size-285. Example: a 300-byte string
// gives 0x5E, 0x00, 0x0F.
void Control(Bytes& out, int type, size_t size) {
    const bool extended = type > 7;
    uint8_t first = static_cast<uint8_t>((extended ? 0 : type) << 5);
    Bytes extra;
    if (size < 29) {
        first |= static_cast<uint8_t>(size);
    } else if (size < 285) {
        first |= 29;
        extra.push_back(static_cast<char>(size - 29));
    } else {
        first |= 30;
        extra.push_back(static_cast<char>((size - 285) >> 8));
        extra.push_back(static_cast<char>((size - 285) & 0xff));
    }
    out.push_back(static_cast<char>(first));
    if (extended) out.push_back(static_cast<char>(type - 7));
    out += extra;
}

void String(Bytes& out, const std::string& s) {
    Control(out, 2, s.size());
    out += s;
}

void Unsigned(Bytes& out, int type, uint64_t v) {
    Bytes digits;
    // Big-endian bytes with leading zeros dropped: 24 becomes the one byte 0x18, and 0 becomes an
    // empty payload of size 0.
    for (; v; v >>= 8) digits.insert(digits.begin(), static_cast<char>(v & 0xff));
    Control(out, type, digits.size());
    out += digits;
}

constexpr int kMap = 7, kUint16 = 5, kUint32 = 6, kUint64 = 9, kArray = 11;

struct Record {
    enum Kind { kEmpty, kNode, kData } kind = kEmpty;
    uint32_t value = 0;
};

}  // namespace

Status WriteMmdb(const std::filesystem::path& file, const std::vector<MmdbNetwork>& networks,
                 MmdbLayout layout, uint64_t buildEpoch, const std::string& databaseType) {
    std::vector<std::array<Record, 2>> nodes(1);
    Bytes data;
    for (const MmdbNetwork& n : networks) {
        const auto slash = n.network.find('/');
        const std::string address = n.network.substr(0, slash);
        int prefix = std::stoi(n.network.substr(slash + 1));
        std::array<uint8_t, 16> bits{};
        if (address.find(':') == std::string::npos) {
            if (inet_pton(AF_INET, address.c_str(), bits.data() + 12) != 1)
                return Status::Invalid("not an address: " + address);
            prefix += 96;
        } else if (inet_pton(AF_INET6, address.c_str(), bits.data()) != 1) {
            return Status::Invalid("not an address: " + address);
        }
        // Each network gets its own data entry at this offset, even when its country code repeats
        // an earlier one.
        const uint32_t offset = static_cast<uint32_t>(data.size());
        if (layout == MmdbLayout::kGeoIp2) {
            Control(data, kMap, 1);
            String(data, "country");
            Control(data, kMap, 1);
            String(data, "iso_code");
        } else {
            Control(data, kMap, 1);
            String(data, "country_code");
        }
        String(data, n.isoCode);
        uint32_t node = 0;
        for (int i = 0; i < prefix; ++i) {
            const int bit = (bits[i / 8] >> (7 - i % 8)) & 1;
            // The final prefix bit holds the data pointer instead of a child; earlier bits follow
            // an existing child node or add one.
            if (i == prefix - 1) {
                nodes[node][bit] = {Record::kData, offset};
            } else if (nodes[node][bit].kind == Record::kNode) {
                node = nodes[node][bit].value;
            } else {
                // push_back may move the nodes: the record is named by index afterwards.
                const auto added = static_cast<uint32_t>(nodes.size());
                nodes.push_back({});
                nodes[node][bit] = {Record::kNode, added};
                node = added;
            }
        }
    }
    const uint32_t count = static_cast<uint32_t>(nodes.size());
    Bytes out;
    for (const auto& node : nodes) {
        for (const Record& r : node) {
            // A child node's index; for data, node count + 16 + offset, which readers map back
            // past the 16-byte separator into the data section; and the node count itself for an
            // empty slot, meaning no match. Example: 3 nodes and offset 5 give 24.
            const uint32_t v = r.kind == Record::kNode   ? r.value
                               : r.kind == Record::kData ? count + 16 + r.value
                                                         : count;
            out.push_back(static_cast<char>(v >> 16));
            out.push_back(static_cast<char>((v >> 8) & 0xff));
            out.push_back(static_cast<char>(v & 0xff));
        }
    }
    // These zero bytes separate the tree from the data section and account for the +16 in data
    // pointers.
    out += Bytes(16, '\0');
    out += data;
    // The marker that precedes the metadata map; readers search for it from the end of the file.
    out += "\xAB\xCD\xEFMaxMind.com";
    // Nine entries, matching the key and value pairs written below; record size 24 and IP version
    // 6 describe the tree written above.
    Control(out, kMap, 9);
    String(out, "node_count");
    Unsigned(out, kUint32, count);
    String(out, "record_size");
    Unsigned(out, kUint16, 24);
    String(out, "ip_version");
    Unsigned(out, kUint16, 6);
    String(out, "database_type");
    String(out, databaseType);
    String(out, "languages");
    Control(out, kArray, 1);
    String(out, "en");
    String(out, "binary_format_major_version");
    Unsigned(out, kUint16, 2);
    String(out, "binary_format_minor_version");
    Unsigned(out, kUint16, 0);
    String(out, "build_epoch");
    Unsigned(out, kUint64, buildEpoch);
    String(out, "description");
    Control(out, kMap, 1);
    String(out, "en");
    String(out, "A country database written by the tests");
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << out;
    f.close();
    // Checked after close, so open, write and flush failures all end as the same I/O error.
    if (!f) return Status::Io("cannot write " + file.string());
    return Status::Ok();
}

}  // namespace quill::test
