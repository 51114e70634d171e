/*
 * Saves a QImage to disk in the format its lower-cased extension picks. SaveImageFile sends ".gif"
 * to WriteGif, which reduces the image to an 8-bit palette and streams it row by row through
 * giflib; every other extension goes through Qt's own writer. Both paths first delete any existing
 * file and ignore a failure to do so.
 */
#include "image/image_file.h"

#include <gif_lib.h>

#include <QString>
#include <algorithm>
#include <system_error>
#include <vector>

#include "base/strings.h"

namespace quill::image {

namespace fs = std::filesystem;

namespace {

QString QPath(const fs::path& p) {
    return QString::fromStdString(p.string());
}

std::string LowerExtension(const fs::path& p) {
    return ToLower(p.extension().string());
}

}  // namespace

Status WriteGif(const QImage& image, const fs::path& file) {
    if (image.isNull()) return Status::Invalid("there is no image to save");
    // Threshold conversion keeps a chart's flat colours exact instead of dithering them.
    QImage indexed =
        image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    const QList<QRgb> table = indexed.colorTable();
    // The table is taken as at least 2 entries, so a one-colour image still gets a valid palette.
    // Example: 5 colours need 3 bits, so the map holds 8 entries and entries 5 to 7 stay black.
    const int bits =
        std::max(1, GifBitSize(static_cast<int>(std::max<qsizetype>(table.size(), 2))));
    std::vector<GifColorType> colours(static_cast<size_t>(1) << bits, GifColorType{0, 0, 0});
    for (qsizetype i = 0; i < table.size() && i < 256; ++i)
        colours[static_cast<size_t>(i)] = {static_cast<GifByteType>(qRed(table[i])),
                                           static_cast<GifByteType>(qGreen(table[i])),
                                           static_cast<GifByteType>(qBlue(table[i]))};
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    if (!map) return Status::Internal("no memory for a GIF colour map");

    int error = 0;
    std::error_code ec;
    fs::remove(file, ec);
    GifFileType* gif = EGifOpenFileName(file.string().c_str(), false, &error);
    if (!gif) {
        GifFreeMapObject(map);
        return Status::Io("cannot create " + file.string() + ": " + GifErrorString(error));
    }
    // The screen descriptor carries the global colour map. The image descriptor passes no local
    // map and no interlacing, so rows are written top to bottom.
    bool ok =
        EGifPutScreenDesc(gif, indexed.width(), indexed.height(), bits, 0, map) == GIF_OK &&
        EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
    // Each row of the indexed image is one palette index per pixel. The loop stops at the first
    // failed row.
    for (int y = 0; ok && y < indexed.height(); ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(indexed.constScanLine(y)),
                         indexed.width()) == GIF_OK;
    // The error is read here because closing releases the handle.
    if (!ok) error = gif->Error;
    int closeError = 0;
    // The file is closed even after a failed row. The close error is reported only when writing
    // succeeded, so the first failure wins.
    if (EGifCloseFile(gif, &closeError) != GIF_OK && ok) {
        ok = false;
        error = closeError;
    }
    GifFreeMapObject(map);
    if (!ok) return Status::Io("cannot write " + file.string() + ": " + GifErrorString(error));
    return Status::Ok();
}

Status SaveImageFile(const QImage& image, const fs::path& file) {
    const std::string ext = LowerExtension(file);
    if (ext == ".gif") return WriteGif(image, file);
    std::error_code ec;
    fs::remove(file, ec);
    // A bitmap without alpha channel, as Windows programs expect it.
    const QImage out = ext == ".png" ? image : image.convertToFormat(QImage::Format_RGB32);
    // The format is named explicitly, so an extension such as ".jpg" still yields a bitmap.
    if (!out.save(QPath(file), ext == ".png" ? "PNG" : "BMP"))
        return Status::Io("cannot write " + file.string());
    return Status::Ok();
}

}  // namespace quill::image
