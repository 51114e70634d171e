// Image files written and read back through Qt's own readers.
#include "image/image_file.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include "support/temp_dir.h"

namespace quill::image {
namespace {

TEST(ImageFile, GifKeepsTheColours) {
    quill::test::TempDir dir;
    // An 8x4 white image with one red pixel and one blue pixel. After the GIF round trip each
    // pixel must keep its exact colour. The 0xFFFFFF mask drops the alpha byte, which depends on
    // the format the reader returns.
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(1, 1, qRgb(255, 0, 0));
    image.setPixel(2, 2, qRgb(0, 0, 255));
    auto file = dir.path() / "x.gif";
    ASSERT_TRUE(WriteGif(image, file).ok());
    QImage back(QString::fromStdString(file.string()));
    ASSERT_EQ(back.size(), image.size());
    EXPECT_EQ(back.pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(back.pixel(2, 2) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(back.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
}  // namespace quill::image
