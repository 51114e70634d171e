#include "base/text_ids.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>

namespace quill {

TextIds::TextIds() : m_slots(1024) {}

int32_t TextIds::Id(std::string_view text) {
    if (m_last >= 0 && text == Text(m_last)) return m_last;
    const uint64_t full = std::hash<std::string_view>{}(text);
    const uint32_t h = static_cast<uint32_t>(full >> 32) | 1;
    const uint32_t length = static_cast<uint32_t>(text.size());
    const size_t mask = m_slots.size() - 1;
    for (size_t i = full & mask;; i = (i + 1) & mask) {
        Slot& s = m_slots[i];
        if (s.hash == 0) {
            const int32_t id = static_cast<int32_t>(m_starts.size());
            m_starts.push_back(m_texts.size());
            m_texts.append(text);
            s = {h, id, length, m_starts.back()};
            if (m_starts.size() * 2 > m_slots.size()) Grow();
            return m_last = id;
        }
        if (s.hash == h && s.length == length &&
            std::memcmp(m_texts.data() + s.start, text.data(), length) == 0)
            return m_last = s.id;
    }
}

std::string_view TextIds::Text(int32_t id) const {
    const size_t i = static_cast<size_t>(id);
    const size_t end = i + 1 < m_starts.size() ? m_starts[i + 1] : m_texts.size();
    return std::string_view(m_texts).substr(m_starts[i], end - m_starts[i]);
}

std::vector<uint32_t> TextIds::Ranks() const {
    std::vector<uint32_t> order(size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return Text(static_cast<int32_t>(a)) < Text(static_cast<int32_t>(b));
    });
    std::vector<uint32_t> rank(size());
    for (size_t r = 0; r < order.size(); ++r) rank[order[r]] = static_cast<uint32_t>(r);
    return rank;
}

void TextIds::Grow() {
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const Slot& s : old) {
        if (s.hash == 0) continue;
        const uint64_t full =
            std::hash<std::string_view>{}(std::string_view(m_texts).substr(s.start, s.length));
        size_t i = full & mask;
        while (m_slots[i].hash != 0) i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

}  // namespace quill
