// Image files of maps and charts: Windows bitmaps, GIF through giflib, PNG.
#pragma once

#include <QImage>
#include <filesystem>

#include "base/status.h"

namespace quill::image {

// Writes `image` as a GIF file (at most 256 colours; a chart has far fewer).
Status WriteGif(const QImage& image, const std::filesystem::path& file);

// Saves `image` in the format its extension names, in any letter case: ".gif" as GIF,
// ".png" as PNG, anything else as a Windows bitmap.
Status SaveImageFile(const QImage& image, const std::filesystem::path& file);

}  // namespace quill::image
