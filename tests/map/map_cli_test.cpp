// quillorbit map-image, run as the real program: it draws without a display.
#include <gtest/gtest.h>

#include <QImage>

#include "support/installed_share.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace quill {
namespace {

class MapImageCommand : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QUILLORBIT_SHARE", (test::BinaryDir() / "share/quillorbit").c_str(), 1);
    }
    void TearDown() override { unsetenv("QUILLORBIT_SHARE"); }
    test::ProgramResult Run(std::vector<std::string> args) {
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
    EXPECT_EQ(img.pixelColor(int((10 + 180) * 600 / 360.0), int((90 - 23) * 300 / 180.0)),
              QColor(0, 128, 0));  // Sahara, in the land colour
    EXPECT_EQ(img.pixelColor(int((-140 + 180) * 600 / 360.0), 150), QColor(0, 255, 255));
}

TEST_F(MapImageCommand, ViewAndGridIntoAGif) {
    std::string file = (out / "europe.gif").string();
    auto r = Run({"--out", file, "--grid", "--view", "-10,60,30,40"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QImage img(QString::fromStdString(file), "GIF");
    EXPECT_EQ(img.size(), QSize(1200, 600));
}

TEST_F(MapImageCommand, BadOptionsAreUsageErrors) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--out", "x.png", "--size", "3x"},
          {"--out", "x.png", "--view", "1,2,3"},
          {"--out", "x.png", "--view", "0,0,0,10"},
          {"--size", "10x10"}}) {
        auto r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << args[1];
    }
}

TEST_F(MapImageCommand, MissingMapFileFails) {
    test::TempDir share;
    ASSERT_TRUE(test::InstallShare(share.path()).ok());  // an installation without the map
    auto r = Run({"--out", (out / "x.png").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Designated Mapfile does not exist"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace quill
