#include "base/text_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quill {
namespace {

using namespace std::string_literals;

// Texts that share leading bytes, hold a zero byte, are longer than eight bytes, or look
// like times of day without being one.
const std::vector<std::string> kTexts = {
    "",         "a",        "a\0"s,     "a\0b"s,    "abcdefgh", "abcdefghi", "abcdefgg",
    "abcdefgi", "\xff",     "\xc3\xa9", "09:00:00", "9:00:00",  "23:59:59",  "24:00:00",
    "00:00:00", "00:60:00", "12:3a:00", "12:30:00", "12:30:0",  "12:30:000", "2026-03-01"};

TEST(TextIds, NumbersTextsInOrderOfAppearance) {
    TextIds ids;
    for (size_t i = 0; i < kTexts.size(); ++i)
        EXPECT_EQ(ids.Id(kTexts[i]), static_cast<int32_t>(i)) << i;
    // Seen again, in another order and over a grown table: the same numbers.
    for (int n = 0; n < 5000; ++n) ids.Id("filler" + std::to_string(n));
    for (size_t i = kTexts.size(); i-- > 0;) {
        EXPECT_EQ(ids.Id(kTexts[i]), static_cast<int32_t>(i)) << i;
        EXPECT_EQ(ids.Text(static_cast<int32_t>(i)), kTexts[i]) << i;
    }
    EXPECT_EQ(ids.size(), kTexts.size() + 5000);
}

TEST(TextIds, RanksFollowByteOrder) {
    TextIds ids;
    for (const std::string& t : kTexts) ids.Id(t);
    std::vector<std::string> sorted = kTexts;
    std::sort(sorted.begin(), sorted.end());
    const std::vector<uint32_t> rank = ids.Ranks();
    ASSERT_EQ(rank.size(), kTexts.size());
    for (size_t id = 0; id < kTexts.size(); ++id) EXPECT_EQ(sorted[rank[id]], kTexts[id]) << id;
}

}  // namespace
}  // namespace quill
