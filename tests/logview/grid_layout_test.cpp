// Layout files: the text Save Layout writes and Load Layout reads back.
#include "logview/grid_layout.h"

#include <gtest/gtest.h>

namespace quill::logview {
namespace {

TEST(GridLayout, TextRoundTripAndBadFiles) {
    GridLayout layout;
    // The columns are added in reverse index order, each with width 40+i and hidden only at index
    // 4. The round trip therefore checks order, width and the visible flag.
    for (int i = static_cast<int>(LogColumns().size()) - 1; i >= 0; --i)
        layout.columns.push_back({i, 40 + i, i != 4});
    layout.groups = {LogColumnOf("COUNTRY_NAME"), LogColumnOf("RESULT_CODE")};
    // A sort key with column -1 stands for record order and must survive the round trip.
    layout.sort = {{LogColumnOf("BYTES_TRANSFERRED"), true}, {-1, false}};
    auto back = GridLayout::FromText(layout.ToText());
    ASSERT_TRUE(back.ok()) << back.status().ToString();
    EXPECT_EQ(*back, layout);

    // These texts must fail: an empty text, a text with no heading line, an unknown column name, a
    // width that is not a number, and an empty group.
    for (const char* bad :
         {"", "Column=USER_NAME,10\n", "[Quillorbit Grid Layout]\nColumn=NOPE,1\n",
          "[Quillorbit Grid Layout]\nColumn=USER_NAME,wide\n",
          "[Quillorbit Grid Layout]\nGroup=\n"})
        EXPECT_FALSE(GridLayout::FromText(bad).ok()) << bad;
    // Columns a file leaves out are kept at the end.
    auto partial = GridLayout::FromText("[Quillorbit Grid Layout]\nColumn=PLATFORM,70,1\n");
    // The one named column comes first, and every other column is appended after it, so the count
    // equals LogColumns().size().
    ASSERT_TRUE(partial.ok());
    EXPECT_EQ(partial->columns.size(), LogColumns().size());
    EXPECT_EQ(partial->columns[0].column, LogColumnOf("PLATFORM"));
}

TEST(GridLayout, OtherExtensionsAreSavedAsGlf) {
    // Any other extension is replaced, a missing one is added, and .glf is kept.
    EXPECT_EQ(LayoutFileName("dir/mylayout.txt"), "dir/mylayout.glf");
    EXPECT_EQ(LayoutFileName("mylayout"), "mylayout.glf");
    EXPECT_EQ(LayoutFileName("mylayout.glf"), "mylayout.glf");
}

}  // namespace
}  // namespace quill::logview
