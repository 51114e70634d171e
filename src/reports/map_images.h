// The report's map images: the world map of a country section (7 to 9) with each country of
// the section's result coloured by its rank, written as map{n}.gif in the output folder.
// Each image starts from the plain land colour; no colour is carried over from another
// section. The drawing needs no window (QImage), so `quillorbit report` writes them too.
// REQUIRES: a QGuiApplication exists.
#pragma once

#include <QImage>
#include <filesystem>
#include <functional>

#include "map/map_file.h"
#include "reports/report_generator.h"

namespace quill::reports {

inline constexpr int kMapImageWidth = 600;
inline constexpr int kMapImageHeight = 400;

// Rank 0 (the first row) .. 4 red, 5..9 purple, 10..14 yellow, 15..19 lime, from 20 aqua.
map::Colour ReportRankColour(int rank);

// Called on the build's thread with each map image as it is made, and the build's progress
// (the generator's dialog shows the image through it).
using MapShown = std::function<void(int section, const QImage&, ReportProgress&)>;

// Makes map{section}.gif from the section's result (country names in its first column);
// returns its path. A missing map file fails with the map's message.
Result<std::filesystem::path> MakeMapImage(int section, const ResultSet& result,
                                           const std::filesystem::path& mapFile,
                                           const std::filesystem::path& outputDir,
                                           ReportProgress* progress = nullptr,
                                           const MapShown& shown = {});

// The build's image maker for map sections; sections of other kinds go to `others` (the
// chart maker), or get no image when it is empty.
SectionImageMaker MapImageMaker(std::filesystem::path mapFile, SectionImageMaker others = {},
                                MapShown shown = {});

}  // namespace quill::reports
