// Numbers for the distinct texts of a column: Id gives each new text the next number from 0
// and a text seen before its number. Made for passes over a million hits that group by
// texts: open addressing whose slot holds the hash, the length and where the text lies in
// one buffer of all texts, so a look-up touches its slot and, when hash and length match, the
// text (a table of std::string costs another memory access per look-up, and tables of tens
// of thousands of names do not stay in the cache). The last text is remembered, since
// neighbouring hits often share it, and times of day "HH:MM:SS", the largest set of values
// of most passes (86,400), are found through a table by second without hashing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

class TextIds {
public:
    TextIds();
    int32_t Id(std::string_view text);
    // REQUIRES: 0 <= id < size().
    std::string_view Text(int32_t id) const;
    size_t size() const { return m_starts.size(); }
    // rank[id]: the place of text id among all texts in ascending byte order, from 0.
    std::vector<uint32_t> Ranks() const;

private:
    // Where the text lies is kept in the slot too: a look-up then reads the slot and the text.
    // The whole hash is kept so that growing the table never hashes a text again.
    struct Slot {
        uint64_t hash = 0;
        int32_t id = -1;  // -1: empty
        uint32_t length = 0;
        uint64_t start = 0;  // in m_texts
    };
    int32_t Find(std::string_view text);
    int32_t Append(std::string_view text);
    void Grow();

    std::vector<Slot> m_slots;
    size_t m_hashed = 0;             // texts in m_slots
    std::string m_texts;             // every text, one after the other
    std::vector<uint64_t> m_starts;  // where text id starts in m_texts
    int32_t m_last = -1;
    std::vector<int32_t> m_bySecond;  // id of each time of day, -1 until seen; empty until one is
};

}  // namespace quill
