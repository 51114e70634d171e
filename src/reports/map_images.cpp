#include "reports/map_images.h"

#include <memory>
#include <string>
#include <vector>

#include "base/strings.h"
#include "map/map_painter.h"
#include "map/traffic_map.h"

namespace quill::reports {

map::Colour ReportRankColour(int rank) {
    if (rank < 5) return map::kRedColour;
    if (rank < 10) return map::kPurple;
    if (rank < 15) return map::kYellow;
    if (rank < 20) return map::kLime;
    return map::kAquaColour;
}

namespace {

// The report's map: white land on blue water, only land offered to the colouring.
Status LoadReportMap(map::WorldMapModel& model, const std::filesystem::path& mapFile) {
    QUILL_RETURN_IF_ERROR(model.SetMapfile(mapFile));
    model.ActiveDraw = true;
    model.DetailOptions = 0;
    model.WaterColor = map::kBlue;
    model.LandBrush.color = map::kWhite;
    model.PolyDrawMask = 1;
    return model.EnsureLoaded();
}

// Draws and writes one section's map on a loaded model. Colours set by an earlier section
// stay in the polygons but are used only where this drawing matches them again.
Result<std::filesystem::path> DrawMapImage(map::WorldMapModel& model, int section,
                                           const ResultSet& result,
                                           const std::filesystem::path& outputDir,
                                           ReportProgress* progress, const MapShown& shown) {
    // The country keys in result order: a key's position is its rank.
    std::vector<std::string> keys;
    for (const auto& row : result.rows)
        if (!row.empty() && std::holds_alternative<std::string>(row[0]))
            keys.push_back(ToLower(std::get<std::string>(row[0])));

    const size_t count = model.Data().polys().size();
    int percent = -1;
    if (progress) progress->SetSectionPercent(0);
    model.OnPolyDraw = [&](map::TPolyObject& poly, int index, bool& modified) {
        // The gauge hears of whole steps only: a map has thousands of polygons.
        if (progress && count && int((index + 1) * 100 / count) != percent) {
            percent = int((index + 1) * 100 / count);
            progress->SetSectionPercent(percent);
        }
        const int rank = map::MatchPolygonCountry(poly.Name, keys);
        if (rank < 0) return;
        poly.BrushColor = ReportRankColour(rank);
        poly.PenColor = map::kBlack;
        poly.BrushStyle = 0;
        modified = true;
    };
    map::MapPainter painter(model);
    Status drawn = painter.Rebuild(QSize(kMapImageWidth, kMapImageHeight));
    model.OnPolyDraw = nullptr;
    QUILL_RETURN_IF_ERROR(drawn);
    if (progress) progress->SetSectionPercent(100);
    std::filesystem::path gif = outputDir / ("map" + std::to_string(section) + ".gif");
    QUILL_RETURN_IF_ERROR(map::SaveImage(painter.picture(), gif));
    if (shown && progress) shown(section, painter.picture(), *progress);
    return gif;
}

}  // namespace

Result<std::filesystem::path> MakeMapImage(int section, const ResultSet& result,
                                           const std::filesystem::path& mapFile,
                                           const std::filesystem::path& outputDir,
                                           ReportProgress* progress, const MapShown& shown) {
    map::WorldMapModel model;
    QUILL_RETURN_IF_ERROR(LoadReportMap(model, mapFile));
    return DrawMapImage(model, section, result, outputDir, progress, shown);
}

SectionImageMaker MapImageMaker(std::filesystem::path mapFile, SectionImageMaker others,
                                MapShown shown) {
    // The map file is read once per build, at its first map section.
    auto model = std::make_shared<std::unique_ptr<map::WorldMapModel>>();
    return
        [mapFile, others, shown, model](int section, SectionImage kind, const ResultSet& result,
                                        const std::filesystem::path& outputDir,
                                        ReportProgress& progress) -> Result<std::filesystem::path> {
            if (kind == SectionImage::Map) {
                if (!*model) {
                    auto loaded = std::make_unique<map::WorldMapModel>();
                    QUILL_RETURN_IF_ERROR(LoadReportMap(*loaded, mapFile));
                    *model = std::move(loaded);
                }
                return DrawMapImage(**model, section, result, outputDir, &progress, shown);
            }
            if (others) return others(section, kind, result, outputDir, progress);
            return std::filesystem::path();
        };
}

}  // namespace quill::reports
