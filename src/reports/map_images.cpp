#include "reports/map_images.h"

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

Result<std::filesystem::path> MakeMapImage(int section, const ResultSet& result,
                                           const std::filesystem::path& mapFile,
                                           const std::filesystem::path& outputDir,
                                           ReportProgress* progress, const MapShown& shown) {
    // The country keys in result order: a key's position is its rank.
    std::vector<std::string> keys;
    for (const auto& row : result.rows)
        if (!row.empty() && std::holds_alternative<std::string>(row[0]))
            keys.push_back(ToLower(std::get<std::string>(row[0])));

    map::WorldMapModel model;
    QUILL_RETURN_IF_ERROR(model.SetMapfile(mapFile));
    model.ActiveDraw = true;
    model.DetailOptions = 0;
    model.WaterColor = map::kBlue;
    model.LandBrush.color = map::kWhite;
    model.PolyDrawMask = 1;
    QUILL_RETURN_IF_ERROR(model.EnsureLoaded());
    const size_t count = model.data().polys().size();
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
    QUILL_RETURN_IF_ERROR(painter.Rebuild(QSize(kMapImageWidth, kMapImageHeight)));
    if (progress) progress->SetSectionPercent(100);
    std::filesystem::path gif = outputDir / ("map" + std::to_string(section) + ".gif");
    QUILL_RETURN_IF_ERROR(map::SaveImage(painter.picture(), gif));
    if (shown && progress) shown(section, painter.picture(), *progress);
    return gif;
}

SectionImageMaker MapImageMaker(std::filesystem::path mapFile, SectionImageMaker others,
                                MapShown shown) {
    return [mapFile, others, shown](int section, SectionImage kind, const ResultSet& result,
                                    const std::filesystem::path& outputDir,
                                    ReportProgress& progress) -> Result<std::filesystem::path> {
        if (kind == SectionImage::Map)
            return MakeMapImage(section, result, mapFile, outputDir, &progress, shown);
        if (others) return others(section, kind, result, outputDir, progress);
        return std::filesystem::path();
    };
}

}  // namespace quill::reports
