// The import's duplicate test: a hit whose key (visitor, file, date, time) is stored already
// is a copy and is not stored again.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "import/classify.h"
#include "import/hit_writer.h"
#include "import/parse_thread.h"

namespace quill::import {

class DuplicateFilter {
public:
    // Looks up the keys of a batch through `writer` (which tests duplicates), in key order:
    // that keeps the look-ups on neighbouring pages of the index. A key that repeats within
    // the batch is looked up once and its later lines are copies. `hosts[i]` is the visitor
    // of line i, null for lines that are no hit.
    void FindStored(std::span<const ParsedLine> batch, std::span<const HostClass* const> hosts,
                    HitWriter& writer);
    // After FindStored: whether line i of the batch is a copy.
    bool Stored(size_t i) const { return m_stored[i] != 0; }

    // While the key's index is put off and the table was empty: the keys of the hits stored
    // are remembered as hashes (up to a bound), so that the end of the file can tell whether
    // any copy can be there at all.
    void StartHashing(int64_t expectedHits);
    void NoteStored(const HostClass& host, const ParsedLine& line);
    // False when the hashes prove every stored key different; true when a copy may be stored
    // (also when no hashes were kept). Ends the hashing.
    bool KeysMayRepeat();

private:
    std::vector<char> m_stored;
    std::vector<uint32_t> m_order;
    bool m_hashing = false;
    std::vector<uint64_t> m_keyHashes;
};

}  // namespace quill::import
