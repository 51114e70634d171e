#include "import/duplicate_filter.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <tuple>

namespace quill::import {

namespace {

// Up to this many keys are hashed (8 bytes each); a larger file is checked by the scan.
constexpr size_t kMaxKeyHashes = 8'000'000;

uint64_t Mix(uint64_t h, std::string_view part) {
    // boost-style combine over 64 bits; the length keeps "ab"+"c" apart from "a"+"bc"
    const uint64_t v = std::hash<std::string_view>{}(part) ^ (part.size() * 0x9E3779B97F4A7C15ull);
    return h ^ (v + 0x9E3779B97F4A7C15ull + (h << 12) + (h >> 4));
}

uint64_t KeyHash(const HostClass& host, const ParsedLine& line) {
    uint64_t h = 0;
    for (std::string_view part :
         {std::string_view(host.userName), std::string_view(line.hit.fileName),
          std::string_view(line.date), std::string_view(line.time)})
        h = Mix(h, part);
    return h;
}

}  // namespace

void DuplicateFilter::FindStored(std::span<const ParsedLine> batch,
                                 std::span<const HostClass* const> hosts, HitWriter& writer) {
    m_order.clear();
    for (uint32_t i = 0; i < batch.size(); ++i)
        if (hosts[i]) m_order.push_back(i);
    auto key = [&](uint32_t i) {
        return std::tie(hosts[i]->userName, batch[i].hit.fileName, batch[i].date, batch[i].time);
    };
    std::sort(m_order.begin(), m_order.end(), [&](uint32_t a, uint32_t b) {
        const auto ka = key(a), kb = key(b);
        return ka < kb || (ka == kb && a < b);
    });
    m_stored.assign(batch.size(), 0);
    for (size_t k = 0; k < m_order.size(); ++k) {
        const uint32_t i = m_order[k];
        if (k > 0 && key(m_order[k - 1]) == key(i))
            m_stored[i] = 1;
        else
            m_stored[i] = writer.Stored(*hosts[i], batch[i]) ? 1 : 0;
    }
}

void DuplicateFilter::StartHashing(int64_t expectedHits) {
    m_hashing = true;
    m_keyHashes.clear();
    // Sized once: growing by doubling would hold the old and the new buffer at one moment.
    m_keyHashes.reserve(static_cast<size_t>(
        std::clamp<int64_t>(expectedHits, 0, static_cast<int64_t>(kMaxKeyHashes))));
}

void DuplicateFilter::NoteStored(const HostClass& host, const ParsedLine& line) {
    if (!m_hashing) return;
    if (m_keyHashes.size() < kMaxKeyHashes)
        m_keyHashes.push_back(KeyHash(host, line));
    else
        m_hashing = false;  // too many to keep: the scan decides
}

bool DuplicateFilter::KeysMayRepeat() {
    if (!m_hashing) {
        m_keyHashes = {};
        return true;
    }
    std::sort(m_keyHashes.begin(), m_keyHashes.end());
    const bool repeat =
        std::adjacent_find(m_keyHashes.begin(), m_keyHashes.end()) != m_keyHashes.end();
    m_keyHashes = {};
    m_hashing = false;
    return repeat;
}

}  // namespace quill::import
