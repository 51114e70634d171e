// Layout files: what Save Layout writes, Load Layout restores, through the file and the grid.
#include "app/logview/grid_layout.h"

#include <gtest/gtest.h>
#include <QHeaderView>
#include <QTableView>

#include "app/logview/log_view.h"
#include "app_logview/log_fixture.h"

namespace quill::app {
namespace {

TEST(GridLayout, TextRoundTripAndBadFiles) {
    GridLayout layout;
    for (int i = 10; i >= 0; --i) layout.columns.push_back({i, 40 + i, i != 4});
    layout.groups = {LogColumnOf("COUNTRY_NAME"), LogColumnOf("RESULT_CODE")};
    layout.sort = {{LogColumnOf("BYTES_TRANSFERRED"), true}, {-1, false}};
    auto back = GridLayout::FromText(layout.ToText());
    ASSERT_TRUE(back.ok()) << back.status().ToString();
    EXPECT_EQ(*back, layout);

    for (const char* bad :
         {"", "Column=USER_NAME,10\n", "[Quillorbit Grid Layout]\nColumn=NOPE,1\n",
          "[Quillorbit Grid Layout]\nColumn=USER_NAME,wide\n",
          "[Quillorbit Grid Layout]\nGroup=\n"})
        EXPECT_FALSE(GridLayout::FromText(bad).ok()) << bad;
    // Columns a file leaves out are kept at the end.
    auto partial = GridLayout::FromText("[Quillorbit Grid Layout]\nColumn=PLATFORM,70,1\n");
    ASSERT_TRUE(partial.ok());
    EXPECT_EQ(partial->columns.size(), LogColumns().size());
    EXPECT_EQ(partial->columns[0].column, LogColumnOf("PLATFORM"));
}

TEST(GridLayout, OtherExtensionsAreSavedAsGlf) {
    EXPECT_EQ(LayoutFileName("dir/mylayout.txt"), "dir/mylayout.glf");
    EXPECT_EQ(LayoutFileName("mylayout"), "mylayout.glf");
    EXPECT_EQ(LayoutFileName("mylayout.glf"), "mylayout.glf");
}

TEST(GridLayout, LoadLayoutRestoresWhatSaveLayoutWrote) {
    test::LogFixture f;
    f.Fill(400);
    TLogView saved;
    saved.SetDatabase(&f.db);
    QHeaderView* header = saved.dxDBGrid1->horizontalHeader();
    header->moveSection(header->visualIndex(LogColumnOf("PLATFORM")), 0);
    header->resizeSection(LogColumnOf("FILE_NAME"), 333);
    header->setSectionHidden(LogColumnOf("REFERRER"), true);
    saved.SetOrder({{LogColumnOf("FILE_NAME"), false}, {LogColumnOf("LOG_TIME"), true}});
    saved.SetGroups({LogColumnOf("DOMAIN_COUNTRY")});
    const GridLayout before = saved.CurrentLayout();
    ASSERT_TRUE(saved.SaveLayoutTo(QString::fromStdString((f.dir / "mylayout.txt").string())).ok());
    ASSERT_TRUE(std::filesystem::exists(f.dir / "mylayout.glf"));
    EXPECT_FALSE(std::filesystem::exists(f.dir / "mylayout.txt"));

    TLogView loaded;
    loaded.SetDatabase(&f.db);
    ASSERT_TRUE(
        loaded.LoadLayoutFrom(QString::fromStdString((f.dir / "mylayout.glf").string())).ok());
    EXPECT_EQ(loaded.CurrentLayout(), before);
    EXPECT_EQ(loaded.Query().order, before.sort);
    EXPECT_EQ(loaded.groupModel()->rowCount(), 5);  // the five domains
    EXPECT_EQ(loaded.VisibleColumns().front(), LogColumnOf("PLATFORM"));

    EXPECT_FALSE(loaded.LoadLayoutFrom(QString::fromStdString((f.dir / "none.glf").string())).ok());
}

}  // namespace
}  // namespace quill::app
