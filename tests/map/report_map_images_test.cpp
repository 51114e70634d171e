// The report's map images: rank colours, one image per country section, each from plain land.
#include "reports/map_images.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

#include "map/map_test_files.h"
#include "map/traffic_map.h"
#include "support/temp_dir.h"

namespace quill::reports {
namespace {

// The colour changes at ranks 5, 10, 15 and 20, and every rank from 20 up stays aqua.
TEST(ReportMapImages, RankColours) {
    struct Case {
        int rank;
        map::Colour colour;
    } cases[] = {{0, map::kRedColour}, {4, map::kRedColour},   {5, map::kPurple},
                 {9, map::kPurple},    {10, map::kYellow},     {15, map::kLime},
                 {19, map::kLime},     {20, map::kAquaColour}, {1000, map::kAquaColour}};
    for (const Case& c : cases) EXPECT_EQ(ReportRankColour(c.rank), c.colour) << c.rank;
}

class ReportMapImagesTest : public ::testing::Test {
protected:
    // The whole world on 600 by 400 pixels is 36 minutes across and 27 down per pixel. Honshu
    // covers x 50 to 272 and France x 328 to 550, both between y 89 and 311.
    void SetUp() override {
        map::MapFileContent c;
        // Honshu west of the meridian, France east of it (whole-world view at 600 x 400).
        c.land = {map::test::Square("Honshu, Japan", -9000, -3000, -1000, 3000),
                  map::test::Square("France", 1000, -3000, 9000, 3000)};
        ASSERT_TRUE(map::WriteMapFile(m_dir / "map.dat", c).ok());
    }
    // Each name becomes a row with one hit, and its row index is its rank.
    ResultSet Countries(std::vector<std::string> names) {
        ResultSet r;
        r.fields = {{"COUNTRY_NAME", FieldKind::Text}, {"HITS", FieldKind::Integer}};
        for (const std::string& n : names) r.rows.push_back({n, int64_t(1)});
        return r;
    }
    // Reads the written GIF back and checks it has the report image size before taking the pixel.
    QColor Pixel(const std::filesystem::path& file, int x, int y) {
        QImage img(QString::fromStdString(file.string()), "GIF");
        EXPECT_EQ(img.size(), QSize(kMapImageWidth, kMapImageHeight));
        return img.pixelColor(x, y);
    }
    quill::test::TempDir m_dir;
};

// "JAPAN" reaches the polygon "Honshu, Japan" through the alias table. Ranks 0 and 1 are both red,
// water stays blue, and the file is named after the section number.
TEST_F(ReportMapImagesTest, CountriesColouredByRankThroughTheAliasTable) {
    Result<std::filesystem::path> gif =
        MakeMapImage(7, Countries({"France", "JAPAN"}), m_dir / "map.dat", m_dir.path());
    ASSERT_TRUE(gif.ok()) << gif.status().message();
    EXPECT_EQ(gif->filename(), "map7.gif");
    EXPECT_EQ(Pixel(*gif, 150, 200), QColor(255, 0, 0));  // Japan, rank 1: red
    EXPECT_EQ(Pixel(*gif, 450, 200), QColor(255, 0, 0));  // France, rank 0: red
    EXPECT_EQ(Pixel(*gif, 300, 20), QColor(0, 0, 255));   // water
}

// Section 8 lists only France, and Japan is white again. Each section's image starts from plain
// land, not from the colouring of the one before.
TEST_F(ReportMapImagesTest, EachSectionStartsFromTheLandColour) {
    ASSERT_TRUE(
        MakeMapImage(7, Countries({"France", "Japan"}), m_dir / "map.dat", m_dir.path()).ok());
    Result<std::filesystem::path> eight =
        MakeMapImage(8, Countries({"France"}), m_dir / "map.dat", m_dir.path());
    ASSERT_TRUE(eight.ok());
    EXPECT_EQ(Pixel(*eight, 150, 200), QColor(255, 255, 255));  // Japan not in section 8
    EXPECT_EQ(Pixel(*eight, 450, 200), QColor(255, 0, 0));
}

TEST_F(ReportMapImagesTest, APolygonWithTheCountrysOwnSpellingIsColoured) {
    // The alias table turns "Kazakhstan" into "kazachstan"; a result spelling the country as
    // the polygon does still colours it.
    map::MapFileContent c;
    c.land = {map::test::Square("Kazakhstan", -9000, -3000, -1000, 3000)};
    ASSERT_TRUE(map::WriteMapFile(m_dir / "kz.dat", c).ok());
    Result<std::filesystem::path> gif =
        MakeMapImage(9, Countries({"KAZAKHSTAN"}), m_dir / "kz.dat", m_dir.path());
    ASSERT_TRUE(gif.ok());
    EXPECT_EQ(Pixel(*gif, 150, 200), QColor(255, 0, 0));
}

// Progress reports run in whole percents from 0 to 100, never go down, and number at most 102.
TEST_F(ReportMapImagesTest, SectionGaugeRunsToTheEndInWholeSteps) {
    struct Gauge : ReportProgress {
        std::vector<int> values;
        void SetSectionPercent(int percent) override { values.push_back(percent); }
    } gauge;
    ASSERT_TRUE(
        MakeMapImage(7, Countries({"France"}), m_dir / "map.dat", m_dir.path(), &gauge).ok());
    ASSERT_FALSE(gauge.values.empty());
    EXPECT_EQ(gauge.values.front(), 0);
    EXPECT_EQ(gauge.values.back(), 100);
    EXPECT_TRUE(std::is_sorted(gauge.values.begin(), gauge.values.end()));
    EXPECT_LE(gauge.values.size(), 102u);
}

// The maker draws SectionImage::Map itself and hands every other kind to the fallback, which is
// called once here. A map file that does not exist makes MakeMapImage fail.
TEST_F(ReportMapImagesTest, MakerHandsOtherSectionsOn) {
    int others = 0;
    SectionImageMaker maker =
        MapImageMaker(m_dir / "map.dat",
                      [&](int, SectionImage, const ResultSet&, const std::filesystem::path&,
                          ReportProgress&) -> Result<std::filesystem::path> {
                          ++others;
                          return std::filesystem::path("chart3.gif");
                      });
    ReportProgress progress;
    Result<std::filesystem::path> chart =
        maker(3, SectionImage::Chart, Countries({}), m_dir.path(), progress);
    EXPECT_EQ(*chart, "chart3.gif");
    Result<std::filesystem::path> map =
        maker(9, SectionImage::Map, Countries({"France"}), m_dir.path(), progress);
    ASSERT_TRUE(map.ok());
    EXPECT_EQ(map->filename(), "map9.gif");
    EXPECT_EQ(others, 1);
    EXPECT_FALSE(MakeMapImage(7, Countries({}), m_dir / "none.dat", m_dir.path()).ok());
}

}  // namespace
}  // namespace quill::reports
