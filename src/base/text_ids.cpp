/*
 * Gives dense ids to distinct texts in first-seen order and can rank them by byte order. Id tries
 * the per-second table for "HH:MM:SS" times, then the last hashed id, then the open-addressing
 * table in Find. Every new text goes through Append, which stores its bytes in one buffer and
 * records its start, so Text reads a slice of that buffer. A time text only ever reaches the
 * per-second table and any other text only the hash slots, so no text gets two ids.
 */
#include "base/text_ids.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>

namespace quill {

namespace {

constexpr int kSecondsADay = 24 * 60 * 60;

// The second of the day of a time "HH:MM:SS"; -1 for any other text.
int SecondOfDay(std::string_view t) {
    // Only exact two-digit fields pass; "7:05:00" or "24:00:00" gives -1 and is hashed like any
    // other text.
    if (t.size() != 8 || t[2] != ':' || t[5] != ':') return -1;
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        const char a = t[static_cast<size_t>(i) * 3], b = t[static_cast<size_t>(i) * 3 + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
        parts[i] = (a - '0') * 10 + (b - '0');
    }
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return -1;
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

}  // namespace

// The slot count starts as a power of two and Grow doubles it, so hash & mask always picks a slot.
TextIds::TextIds() : m_slots(1024) {}

int32_t TextIds::Id(std::string_view text) {
    if (const int second = SecondOfDay(text); second >= 0) {
        if (m_bySecond.empty()) m_bySecond.assign(kSecondsADay, -1);
        int32_t& id = m_bySecond[static_cast<size_t>(second)];
        if (id < 0) id = Append(text);  // only ever found through the table
        return id;
    }
    // m_last is set only on the hashed path, so a time never becomes the remembered text.
    if (m_last >= 0 && text == Text(m_last)) return m_last;
    return m_last = Find(text);
}

int32_t TextIds::Find(std::string_view text) {
    const uint64_t hash = std::hash<std::string_view>{}(text);
    const uint32_t length = static_cast<uint32_t>(text.size());
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& s = m_slots[i];
        if (s.id < 0) {
            const int32_t id = Append(text);
            s = {hash, id, length, m_starts.back()};
            // The table doubles once more than half of its slots are used, so probing always
            // reaches an empty slot; the 513th text in 1024 slots triggers Grow.
            if (++m_hashed * 2 > m_slots.size()) Grow();
            return id;
        }
        if (s.hash == hash && s.length == length &&
            std::memcmp(m_texts.data() + s.start, text.data(), length) == 0)
            return s.id;
    }
}

int32_t TextIds::Append(std::string_view text) {
    m_starts.push_back(m_texts.size());
    m_texts.append(text);
    return static_cast<int32_t>(m_starts.size() - 1);
}

std::string_view TextIds::Text(int32_t id) const {
    const size_t i = static_cast<size_t>(id);
    const size_t end = i + 1 < m_starts.size() ? m_starts[i + 1] : m_texts.size();
    return std::string_view(m_texts).substr(m_starts[i], end - m_starts[i]);
}

std::vector<uint32_t> TextIds::Ranks() const {
    // Sorted by the first eight bytes as one number first (short texts such as times and
    // dates then sort without reading their bytes again), by the whole text on a tie.
    struct Key {
        uint64_t prefix;
        uint32_t id;
    };
    std::vector<Key> keys(size());
    for (size_t id = 0; id < keys.size(); ++id) {
        const std::string_view text = Text(static_cast<int32_t>(id));
        uint64_t prefix = 0;
        for (size_t i = 0; i < 8; ++i)
            prefix = prefix << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
        keys[id] = {prefix, static_cast<uint32_t>(id)};
    }
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return Text(static_cast<int32_t>(a.id)) < Text(static_cast<int32_t>(b.id));
    });
    std::vector<uint32_t> rank(size());
    for (size_t r = 0; r < keys.size(); ++r) rank[keys[r].id] = static_cast<uint32_t>(r);
    return rank;
}

void TextIds::Grow() {
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    // Entries are reinserted by their stored hash, and ids and starts stay the same, so no text is
    // read again.
    for (const Slot& s : old) {
        if (s.id < 0) continue;
        size_t i = s.hash & mask;
        while (m_slots[i].id >= 0) i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

}  // namespace quill
