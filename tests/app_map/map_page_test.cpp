// The World Map page in the main window: drawing a map type, the legends, the type dialog,
// saving.
#include "app/worldmap/map_page.h"

#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "app/worldmap/world_map.h"
#include "app_query/query_app_fixture.h"

namespace quill::app::test {
namespace {

class MapPageTest : public QueryAppTest {
protected:
    void SetUp() override {
        QueryAppTest::SetUp();
        m_page = qobject_cast<TMapPage*>(m_main->pageWidget(Page::WorldMap));
        ASSERT_NE(m_page, nullptr);
        m_page->SetMacroPrompter([this] { return std::make_unique<FixedMacros>(&m_asked); });
        m_main->resize(1000, 700);
        m_main->show();
        m_main->ShowPage(Page::WorldMap);
    }
    TMapPage* m_page = nullptr;
};

TEST_F(MapPageTest, BeforeTheFirstRun) {
    EXPECT_EQ(m_page->Title(), "No map data plotted");
    EXPECT_FALSE(m_page->MapValid());
    EXPECT_FALSE(m_page->MapLegend()->isVisible());
    EXPECT_EQ(m_page->MapLegend()->RowCount(), 7);
    EXPECT_EQ(m_page->MapLegend()->Caption(6), "More than 1000 Hits");
}

TEST_F(MapPageTest, TopTenFillsTheHitLegend) {
    m_page->SetType(map::MapType::kTopHits);
    m_page->Draw();
    ASSERT_TRUE(m_page->MapValid());
    EXPECT_EQ(m_page->Title(), " Top Ten Countries (Hits) ");
    ASSERT_EQ(m_page->HitLegend()->RowCount(), 2);  // January: Cote d'Ivoire and Germany
    EXPECT_EQ(m_page->HitLegend()->Caption(0), "Cote d'Ivoire");
    EXPECT_EQ(m_page->HitLegend()->RowColour(1), map::kFuchsia);
    EXPECT_TRUE(m_page->HitLegend()->isVisible());
    EXPECT_FALSE(m_page->MapLegend()->isVisible());
    m_main->ShowPage(Page::LogData);
    EXPECT_FALSE(m_page->HitLegend()->isVisible());
}

TEST_F(MapPageTest, EscInTheTypeDialogKeepsTheTypeAndDrawsNothing) {
    m_page->SetSelectRunner([](TFmSelectMap& dialog) {
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        return dialog.result() == QDialog::Accepted;
    });
    m_page->Select();
    EXPECT_EQ(m_page->Type(), map::MapType::kAllHits);
    EXPECT_FALSE(m_page->MapValid());
    EXPECT_EQ(m_asked, 0);

    m_page->SetSelectRunner([](TFmSelectMap& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Select Map Type");
        EXPECT_EQ(dialog.ComboBox1()->itemText(3), "Top Ten (User Sessions)");
        dialog.ComboBox1()->setCurrentIndex(2);
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    });
    m_page->Select();
    EXPECT_EQ(m_page->Type(), map::MapType::kTopBandwidth);
    EXPECT_TRUE(m_page->MapValid());
}

TEST_F(MapPageTest, SavesGifByTheExtensionInAnyCase) {
    m_page->Draw();
    for (const char* name : {"map.GIF", "map.bmp"}) {
        std::filesystem::path file = m_dir.path() / name;
        ASSERT_TRUE(m_page->SaveTo(file).ok()) << name;
        QImageReader reader(QString::fromStdString(file.string()));
        EXPECT_EQ(reader.format(), std::string(name) == "map.GIF" ? "gif" : "bmp") << name;
    }
    m_page->SetSaveChooser(
        [this] { return QString::fromStdString((m_dir / "no/such/map.gif").string()); });
    m_page->Save();
    ASSERT_FALSE(m_prompter->messages.empty());
    EXPECT_EQ(m_prompter->messages.back().text, "The map could not be saved");
}

}  // namespace
}  // namespace quill::app::test
