// quillorbit map-image, run as the real program: it draws without a display.
#include <gtest/gtest.h>

#include <QImage>

#include "store/sites.h"
#include "store/sqlite_db.h"
#include "store/workspace.h"
#include "support/installed_share.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quill {
namespace {

// Runs the built program with --workspace set to a fresh temporary directory. QUILLORBIT_SHARE
// points at the build tree's share/quillorbit and is removed after each test, so it cannot leak
// into other tests.
class MapImageCommand : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QUILLORBIT_SHARE", (test::BinaryDir() / "share/quillorbit").c_str(), 1);
    }
    void TearDown() override { unsetenv("QUILLORBIT_SHARE"); }
    test::ProgramResult Run(std::vector<std::string> args) {
        // The global options go before the subcommand name, so they are inserted at the front.
        args.insert(args.begin(), {"--workspace", ws.path().string(), "map-image"});
        return test::RunProgram(args);
    }
    test::TempDir ws;
    test::TempDir out;
};

TEST_F(MapImageCommand, DrawsTheShippedMap) {
    std::string file = (out / "world.png").string();
    auto r = Run({"--out", file, "--size", "600x300"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QImage img(QString::fromStdString(file));
    ASSERT_EQ(img.size(), QSize(600, 300));
    // A point maps to pixel x = (lon + 180) * width / 360 and y = (90 - lat) * height / 180. At 10
    // E, 23 N in a 600x300 image that gives x 316 and y 111 after truncation.
    EXPECT_EQ(img.pixelColor(int((10 + 180) * 600 / 360.0), int((90 - 23) * 300 / 180.0)),
              QColor(0, 128, 0));  // Sahara, in the land colour
    // At 140 W on the equator (x 66, y 150) the map shows cyan, not the land colour.
    EXPECT_EQ(img.pixelColor(int((-140 + 180) * 600 / 360.0), 150), QColor(0, 255, 255));
}

TEST_F(MapImageCommand, ViewAndGridIntoAGif) {
    std::string file = (out / "europe.gif").string();
    auto r = Run({"--out", file, "--grid", "--view", "-10,60,30,40"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QImage img(QString::fromStdString(file), "GIF");
    // Without --size the image comes out 1200x600.
    EXPECT_EQ(img.size(), QSize(1200, 600));
}

TEST_F(MapImageCommand, BadOptionsAreUsageErrors) {
    // A size missing its height, a view with three numbers, a view the program rejects, and a call
    // without --out. All must exit with 2, the usage-error code.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--out", "x.png", "--size", "3x"},
          {"--out", "x.png", "--view", "1,2,3"},
          {"--out", "x.png", "--view", "0,0,0,10"},
          {"--size", "10x10"}}) {
        auto r = Run(args);
        // args[1] is the value of the first option, printed to tell the failing case apart.
        EXPECT_EQ(r.exitCode, 2) << args[1];
    }
}

TEST_F(MapImageCommand, MissingMapFileFails) {
    test::TempDir share;
    ASSERT_TRUE(test::InstallShare(share.path()).ok());  // an installation without the map
    auto r = Run({"--out", (out / "x.png").string()});
    EXPECT_EQ(r.exitCode, 1);
    // A missing map file is a run failure (exit 1), not a usage error, and the message says so.
    EXPECT_NE(r.err.find("Designated Mapfile does not exist"), std::string::npos) << r.err;
}

// quillorbit map: a site's traffic map drawn into an image file.
class TrafficMapCommand : public MapImageCommand {
protected:
    // Creates site alpha through the workspace, then writes hits straight into its log.dat: 5 from
    // Australia for /a.html and 3 from Brazil for /b.html, all on the same day.
    void SetUp() override {
        MapImageCommand::SetUp();
        store::Workspace w(ws.path());
        ASSERT_TRUE(w.Startup().ok());
        store::Site site;
        site.name = "alpha";
        site.httpAddress = "www.example.com";
        site.ftpAddress = "ftp.example.com";
        site.userName = "u";
        ASSERT_TRUE(store::CreateSite(w, site, "").ok());
        ASSERT_TRUE(w.Shutdown().ok());
        auto db = store::Database::Open(ws / "Data" / "alpha" / "log.dat");
        ASSERT_TRUE(db.ok());
        std::string values;
        auto add = [&](const char* country, int count, const char* file) {
            for (int i = 0; i < count; ++i)
                values += std::string(values.empty() ? "" : ",") + "('u', '" + country + "', '" +
                          file + "', '2024-01-02', '10:00:00', 100, '-')";
        };
        add("Australia", 5, "/a.html");
        add("Brazil", 3, "/b.html");
        Status s = db->Exec(
            "INSERT INTO LOG (USER_NAME, COUNTRY_NAME, FILE_NAME, LOG_DATE, LOG_TIME,"
            " BYTES_TRANSFERRED, REFERRER) VALUES " +
            values);
        ASSERT_TRUE(s.ok()) << s.message();
    }
    test::ProgramResult Map(std::vector<std::string> args) {
        args.insert(args.begin(), {"--workspace", ws.path().string(), "map", "--site", "alpha"});
        return test::RunProgram(args);
    }
    QColor At(const std::string& file, double lat, double lon) {
        QImage img(QString::fromStdString(file));
        // The same longitude/latitude to pixel mapping as above, using the image's own size.
        return img.pixelColor(int((lon + 180) * img.width() / 360),
                              int((90 - lat) * img.height() / 180));
    }
};

TEST_F(TrafficMapCommand, TopTenByHits) {
    std::string file = (out / "hits.png").string();
    auto r = Map({"--type", "hits", "--out", file, "--size", "600x300"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The map title is written to stdout, padded with a space on each side.
    EXPECT_EQ(r.out, " Top Ten Countries (Hits) \n");
    EXPECT_EQ(At(file, -25, 135), QColor(255, 0, 0));    // Australia, rank 1
    EXPECT_EQ(At(file, -10, -55), QColor(255, 0, 255));  // Brazil, rank 2
    EXPECT_EQ(At(file, 23, 10), QColor(255, 255, 255));  // no hits from the Sahara
    // Away from any country, this map shows blue.
    EXPECT_EQ(At(file, 0, -140), QColor(0, 0, 255));
}

TEST_F(TrafficMapCommand, AllHitsFileAndRange) {
    std::string all = (out / "all.bmp").string();
    auto r = Map({"--type", "all", "--out", all, "--size", "600x300"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(At(all, -25, 135), QColor(0, 255, 0));  // 5 hits: lime
    std::string only = (out / "file.gif").string();
    r = Map({"--type", "file", "--file", "/b.html", "--out", only, "--size", "600x300"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, " Country Destinations for: /b.html \n");
    // With --type file, only countries that fetched that file are coloured: Brazil takes the first
    // colour and Australia stays white.
    EXPECT_EQ(At(only, -10, -55), QColor(255, 0, 0));
    EXPECT_EQ(At(only, -25, 135), QColor(255, 255, 255));
    std::string empty = (out / "empty.png").string();
    // A range that holds no hits leaves every country uncoloured.
    r = Map({"--type", "hits", "--range", "2025-01-01..2025-01-31", "--out", empty, "--size",
             "600x300"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(At(empty, -25, 135), QColor(255, 255, 255));
}

TEST_F(TrafficMapCommand, UsageErrors) {
    // An unknown type, the file type without --file, --file with another type, and a range that
    // ends before it begins are all usage errors.
    EXPECT_EQ(Map({"--type", "pies", "--out", "x.png"}).exitCode, 2);
    EXPECT_EQ(Map({"--type", "file", "--out", "x.png"}).exitCode, 2);
    EXPECT_EQ(Map({"--type", "hits", "--file", "/a", "--out", "x.png"}).exitCode, 2);
    EXPECT_EQ(
        Map({"--type", "hits", "--range", "2024-02-01..2024-01-01", "--out", "x.png"}).exitCode, 2);
}

}  // namespace
}  // namespace quill
