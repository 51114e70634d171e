#include "import/duplicate_filter.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <tuple>

namespace quill::import {

namespace {

// Up to this many keys are hashed (8 bytes each); a larger file is checked by the scan.
constexpr size_t kMaxKeyHashes = 8'000'000;

// Keys of dates held in memory, all dates together (about 70 bytes each).
constexpr size_t kMaxKeysHeld = 500'000;
// A date is read into memory once the lines of it met are at least this share of its stored
// hits: reading a stored key costs a fraction of looking one up, so the reading pays for
// itself when the file brings a fair share of the date (a re-import, the nightly log), and a
// small log for a large day keeps the look-ups.
constexpr int64_t kLoadWhenLinesTimes = 8;

// (visitor, file, time) as one string that two keys share only when all three parts are
// equal: each of the first two parts is written after its length. False for parts too long
// to encode (such lines are looked up instead).
bool EncodeKey(std::string& out, std::string_view user, std::string_view file,
               std::string_view time) {
    if (user.size() > 0xFFFF || file.size() > 0xFFFF) return false;
    out.clear();
    for (std::string_view part : {user, file}) {
        out.push_back(static_cast<char>(part.size() & 0xFF));
        out.push_back(static_cast<char>(part.size() >> 8));
        out.append(part);
    }
    out.append(time);
    return true;
}

std::string_view KeyAt(const std::string& keys, uint32_t offset) {
    // Each key is stored after its own length (4 bytes).
    uint32_t size;
    std::memcpy(&size, keys.data() + offset, sizeof size);
    return std::string_view(keys).substr(offset + sizeof size, size);
}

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

bool DuplicateFilter::Day::Contains(const std::string& key) const {
    auto it = std::lower_bound(offsets.begin(), offsets.end(), key,
                               [&](uint32_t o, std::string_view k) { return KeyAt(keys, o) < k; });
    if (it != offsets.end() && KeyAt(keys, *it) == key) return true;
    return !added.empty() && added.count(key) > 0;
}

void DuplicateFilter::Forget() {
    m_days.clear();
    m_keysHeld = 0;
}

DuplicateFilter::Day& DuplicateFilter::Meet(const std::string& date, HitWriter& writer) {
    auto [it, first] = m_days.try_emplace(date);
    Day& day = it->second;
    if (first) day.storedWhenSeen = writer.StoredOnDate(date);
    day.lastUse = m_clock;
    return day;
}

// Reads the date's keys as the table holds them now (the hits this import stored of it
// included).
void DuplicateFilter::Load(Day& day, const std::string& date, HitWriter& writer) {
    day.keys.clear();
    day.offsets.clear();
    day.added.clear();
    writer.ForEachKeyOnDate(
        date, [&](std::string_view user, std::string_view file, std::string_view time) {
            if (!EncodeKey(m_key, user, file, time)) return;
            const uint32_t size = static_cast<uint32_t>(m_key.size());
            day.offsets.push_back(static_cast<uint32_t>(day.keys.size()));
            day.keys.append(reinterpret_cast<const char*>(&size), sizeof size);
            day.keys.append(m_key);
        });
    std::sort(day.offsets.begin(), day.offsets.end(),
              [&](uint32_t a, uint32_t b) { return KeyAt(day.keys, a) < KeyAt(day.keys, b); });
    day.loaded = true;
    m_keysHeld += day.size();
}

// Forgets the dates used longest ago, none of the batch at hand, until the keys held fit the
// bound again; a date met again is read again.
void DuplicateFilter::MakeRoom() {
    while (m_keysHeld > kMaxKeysHeld) {
        auto oldest = m_days.end();
        for (auto it = m_days.begin(); it != m_days.end(); ++it) {
            if (!it->second.loaded || it->second.lastUse == m_clock) continue;
            if (oldest == m_days.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
        }
        if (oldest == m_days.end()) return;
        m_keysHeld -= oldest->second.size();
        m_days.erase(oldest);
    }
}

void DuplicateFilter::FindStored(std::span<const ParsedLine> batch,
                                 std::span<const HostClass* const> hosts, HitWriter& writer) {
    m_order.clear();
    m_stored.assign(batch.size(), 0);
    // First the dates of the batch: each is held in memory for the whole batch or for none
    // of it, so that a line repeated within the batch is found either way.
    ++m_clock;
    m_lineDays.assign(batch.size(), nullptr);
    const std::string* date = nullptr;
    Day* day = nullptr;
    for (size_t i = 0; i < batch.size(); ++i) {
        if (!hosts[i]) continue;
        if (!date || *date != batch[i].date) {
            date = &batch[i].date;
            day = &Meet(*date, writer);
        }
        ++day->linesSeen;
        m_lineDays[i] = day;
    }
    for (auto& [dayDate, d] : m_days) {
        if (d.lastUse != m_clock || d.loaded || d.storedWhenSeen < 0) continue;
        if (d.storedWhenSeen <= kLoadWhenLinesTimes * d.linesSeen &&
            static_cast<size_t>(d.storedWhenSeen) < kMaxKeysHeld / 2)
            Load(d, dayDate, writer);
    }
    MakeRoom();

    for (uint32_t i = 0; i < batch.size(); ++i) {
        Day* d = m_lineDays[i];
        if (!d) continue;
        const ParsedLine& line = batch[i];
        if (!d->loaded || !EncodeKey(m_key, hosts[i]->userName, line.hit.fileName, line.time)) {
            m_order.push_back(i);
        } else if (d->Contains(m_key)) {
            m_stored[i] = 1;
        } else {
            d->added.insert(m_key);  // stored next (the contract): a later copy is found here
            ++m_keysHeld;
        }
    }
    if (m_order.empty()) return;
    auto key = [&](uint32_t i) {
        return std::tie(hosts[i]->userName, batch[i].hit.fileName, batch[i].date, batch[i].time);
    };
    std::sort(m_order.begin(), m_order.end(), [&](uint32_t a, uint32_t b) {
        const auto ka = key(a), kb = key(b);
        return ka < kb || (ka == kb && a < b);
    });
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
