// The line-end rule of every text file the program reads: a line ends at LF, at CR, or at
// CR LF (one break), so files from any system split the same way; a final break adds no
// line. LineBreaks finds the breaks in a file read block by block, a CR LF split over two
// blocks included. Inline: the import reads every line of a log through it.
#pragma once

#include <cstring>

namespace quill {

class LineBreaks {
public:
    struct Break {
        const char* end;   // the first byte of the break; nullptr: none before the block's end
        const char* next;  // where the next line starts
    };

    // Call when [p, end) is a new block (or the same buffer filled again); returns the bytes
    // to skip at p: 1 for the LF of a CR LF whose CR ended the previous block, else 0.
    size_t BeginBlock(const char* p, const char* end) {
        m_lf = nullptr;
        const bool splitCrLf = m_afterCr && p < end && *p == '\n';
        if (p < end) m_afterCr = false;
        return splitCrLf ? 1 : 0;
    }

    // The first break in [p, end) of the current block.
    Break Next(const char* p, const char* end) {
        // LF through memchr, CR only in the stretch before it (the LF found is kept, so a
        // file of CR breaks is not searched to the block's end for every line).
        if (!m_lf || m_lf < p) {
            m_lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (!m_lf) m_lf = end;
        }
        const char* cr =
            static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(m_lf - p)));
        if (!cr) {
            if (m_lf == end) return {nullptr, end};
            return {m_lf, m_lf + 1};
        }
        if (cr + 1 < end) return {cr, cr + (cr[1] == '\n' ? 2 : 1)};
        m_afterCr = true;  // its LF, if any, opens the next block
        return {cr, end};
    }

private:
    const char* m_lf = nullptr;  // the next LF at or after the last search, or the block's end
    bool m_afterCr = false;      // the previous block ended with a CR
};

}  // namespace quill
