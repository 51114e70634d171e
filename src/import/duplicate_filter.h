// The import's duplicate test: a hit whose key (visitor, file, date, time) is stored already
// is a copy and is not stored again.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "import/classify.h"
#include "import/hit_writer.h"
#include "import/parse_thread.h"

namespace quill::import {

class DuplicateFilter {
public:
    // Finds the lines of a batch whose key is stored already, or repeats an earlier line's.
    // `hosts[i]` is the visitor of line i, null for lines that are no hit. REQUIRES: every line
    // found not stored is stored before the next call, or Forget() is called.
    // A date whose stored keys are few against the lines of it read so far (always a date the
    // table does not hold yet: the nightly log) is read into memory once and its lines are
    // tested there; the keys of other dates are looked up through `writer` one by one, in key
    // order, which keeps the look-ups on neighbouring pages of the index.
    void FindStored(std::span<const ParsedLine> batch, std::span<const HostClass* const> hosts,
                    HitWriter& writer);
    // After FindStored: whether line i of the batch is a copy.
    bool Stored(size_t i) const { return m_stored[i] != 0; }
    // Drops the keys held in memory: at the start of each file (a file that ended early may
    // leave keys that were found new but never stored).
    void Forget();

    // While the key's index is put off and the table was empty: the keys of the hits stored
    // are remembered as hashes (up to a bound), so that the end of the file can tell whether
    // any copy can be there at all.
    void StartHashing(int64_t expectedHits);
    void NoteStored(const HostClass& host, const ParsedLine& line);
    // False when the hashes prove every stored key different; true when a copy may be stored
    // (also when no hashes were kept). Ends the hashing.
    bool KeysMayRepeat();

private:
    // The keys of one date: those read from the table, sorted, and those stored since.
    struct Day {
        int64_t storedWhenSeen = 0;  // hits of the date in the table when first met; -1: unknown
        int64_t linesSeen = 0;       // lines of the date met since
        uint64_t lastUse = 0;
        bool loaded = false;
        std::string keys;               // encoded keys, back to back
        std::vector<uint32_t> offsets;  // into `keys`, in key order
        std::unordered_set<std::string> added;
        bool Contains(const std::string& key) const;
        size_t size() const { return offsets.size() + added.size(); }
    };
    Day& Meet(const std::string& date, HitWriter& writer);
    void Load(Day& day, const std::string& date, HitWriter& writer);
    void MakeRoom();

    std::unordered_map<std::string, Day> m_days;
    size_t m_keysHeld = 0;
    uint64_t m_clock = 0;  // one tick per batch
    std::vector<Day*> m_lineDays;
    std::string m_key;
    std::vector<char> m_stored;
    std::vector<uint32_t> m_order;
    bool m_hashing = false;
    std::vector<uint64_t> m_keyHashes;
};

}  // namespace quill::import
