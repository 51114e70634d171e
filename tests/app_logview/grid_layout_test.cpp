// Layout files through the grid: what Save Layout writes, Load Layout restores.
#include <gtest/gtest.h>
#include <QHeaderView>
#include <QTableView>

#include "app/logview/log_view.h"
#include "app_logview/settle.h"
#include "support/log_fixture.h"

namespace quill::app {
namespace {

// A view over 400 rows gets a moved, a resized and a hidden column, a two-column sort and a
// DOMAIN_COUNTRY grouping, and the layout is then saved to a file.
TEST(GridLayout, LoadLayoutRestoresWhatSaveLayoutWrote) {
    quill::test::LogFixture f;
    f.Fill(400);
    LogView saved;
    saved.SetDatabase(&f.db, f.Connector());
    QHeaderView* header = saved.grid()->horizontalHeader();
    header->moveSection(header->visualIndex(LogColumnOf("PLATFORM")), 0);
    header->resizeSection(LogColumnOf("FILE_NAME"), 333);
    header->setSectionHidden(LogColumnOf("REFERRER"), true);
    saved.SetOrder({{LogColumnOf("FILE_NAME"), false}, {LogColumnOf("LOG_TIME"), true}});
    saved.SetGroups({LogColumnOf("DOMAIN_COUNTRY")});
    const GridLayout before = saved.CurrentLayout();
    // Asked for mylayout.txt, SaveLayoutTo writes mylayout.glf and writes nothing under the name
    // it was given.
    ASSERT_TRUE(saved.SaveLayoutTo(QString::fromStdString((f.dir / "mylayout.txt").string())).ok());
    ASSERT_TRUE(std::filesystem::exists(f.dir / "mylayout.glf"));
    EXPECT_FALSE(std::filesystem::exists(f.dir / "mylayout.txt"));

    // A fresh view over the same database loads the file; once settled, its layout, its query
    // order, its groups and its first visible column match the saved view.
    LogView loaded;
    loaded.SetDatabase(&f.db, f.Connector());
    ASSERT_TRUE(
        loaded.LoadLayoutFrom(QString::fromStdString((f.dir / "mylayout.glf").string())).ok());
    quill::test::Settle(loaded);
    EXPECT_EQ(loaded.CurrentLayout(), before);
    EXPECT_EQ(loaded.Query().order, before.sort);
    EXPECT_EQ(loaded.groupModel()->rowCount(), 5);  // the five domains
    EXPECT_EQ(loaded.VisibleColumns().front(), LogColumnOf("PLATFORM"));

    // Loading a file that does not exist reports failure.
    EXPECT_FALSE(loaded.LoadLayoutFrom(QString::fromStdString((f.dir / "none.glf").string())).ok());
}

}  // namespace
}  // namespace quill::app
