// Times the traffic map and the report's map images on a large hit table.
//
//   traffic_bench make DIR ROWS       writes DIR/log.dat with ROWS hits from 200 countries
//   traffic_bench run DIR MAPFILE     prints: map type "all" from statement to painted picture
//                                     (1200 x 600), and the report's three map images
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <set>
#include <string>

#include "map/map_painter.h"
#include "map/traffic_query.h"
#include "reports/map_images.h"
#include "store/schema.h"
#include "store/sqlite_db.h"

using namespace quill;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Processor time of the process: on a busy machine the wall clock says more about the others.
double CpuMs() {
    // std::clock counts processor time of the whole process, across all its threads, in
    // CLOCKS_PER_SEC units.
    return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC;
}

// Answers the date-range prompt with a range wide enough for every generated hit; every other
// prompt is declined with nullopt.
class WholeRange : public query::Prompter {
public:
    std::optional<query::DateRange> PromptDateRange() override {
        return query::DateRange{*Date::Parse("2000-01-01"), *Date::Parse("2099-12-31")};
    }
    std::optional<Date> PromptDate() override { return std::nullopt; }
    std::optional<std::string> PromptCountry() override { return std::nullopt; }
    std::optional<query::FileChoice> PromptFileName() override { return std::nullopt; }
    std::optional<std::string> PromptReferrer() override { return std::nullopt; }
    std::optional<std::string> PromptUser() override { return std::nullopt; }
};

// Country names come from polygons whose FeatureMask is 0: the first 200 distinct names met in
// polygon order, which the set then keeps sorted.
int Make(const std::filesystem::path& dir, long rows, const std::filesystem::path& mapFile) {
    std::filesystem::create_directories(dir);
    if (!store::CreateLogTable(dir).ok()) return 1;
    map::MapData data;
    if (!data.Load(mapFile).ok()) return 1;
    std::set<std::string> names;
    for (const map::TPolyObject& p : data.polys())
        if (p.FeatureMask == 0 && names.size() < 200) names.insert(p.Name);
    std::vector<std::string> countries(names.begin(), names.end());
    // Opens log.dat directly rather than attaching it, so the INSERT names the plain LOG table.
    auto db = store::Database::Open(dir / "log.dat");
    if (!db) return 1;
    (void)db->Exec("BEGIN");
    store::Statement st = db->MustPrepare(
        "INSERT INTO LOG (USER_NAME, COUNTRY_NAME, FILE_NAME, LOG_DATE, LOG_TIME,"
        " BYTES_TRANSFERRED, REFERRER) VALUES ('u', ?1, '/i.html', '2024-01-02', '10:00:00', 100, "
        "'-')");
    std::mt19937 rng(7);
    // Index k comes up with probability 0.05 * 0.95^k: index 0 gets about 5% of the hits and the
    // mean is 19; the modulo below folds the rare draws of 200 or more back into the list.
    std::geometric_distribution<int> pick(0.05);  // a few countries get most hits
    for (long i = 0; i < rows; ++i) {
        // Reset comes before Bind so that every row runs the statement from its start.
        st.Reset();
        st.Bind(1, countries[size_t(pick(rng)) % countries.size()]).Run();
    }
    (void)db->Exec("COMMIT");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "make")
        return Make(argv[2], std::atol(argv[3]), argv[4]);
    // Any form other than make with five arguments or run with four prints the usage and returns
    // 2.
    if (argc != 4 || std::string(argv[1]) != "run") {
        std::fprintf(stderr, "usage: traffic_bench make DIR ROWS MAPFILE | run DIR MAPFILE\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const std::filesystem::path dir = argv[2], mapFile = argv[3];
    auto db = store::Database::Open(dir / "log.dat");
    if (!db) return 1;

    map::WorldMapModel model;
    if (!model.SetMapfile(mapFile).ok() || !model.EnsureLoaded().ok()) return 1;
    map::ApplyTrafficMapLook(model);
    map::MapPainter painter(model);
    WholeRange prompter;
    auto t = Clock::now();
    double cpu = CpuMs();
    // The first figure ends when the rows are loaded; the second, Ms(t) after Rebuild, adds the
    // colouring and the painting.
    Result<map::TrafficMapData> data = map::LoadTrafficMap(*db, map::MapType::kAllHits, prompter);
    if (!data) {
        std::fprintf(stderr, "traffic_bench: %s\n", data.status().message().c_str());
        return 1;
    }
    double statement = Ms(t);
    map::TrafficColouring colouring(map::MapType::kAllHits, data->rows, model.LandBrush.color);
    map::AttachColouring(model, colouring);
    (void)painter.Rebuild(QSize(1200, 600));
    std::printf(
        "map type all: statement %.1f ms, statement to painted picture %.1f ms, %.1f ms CPU "
        "(%zu rows)\n",
        statement, Ms(t), CpuMs() - cpu, data->rows.size());

    reports::ResultSet result;
    result.fields = {{"COUNTRY_NAME", reports::FieldKind::Text},
                     {"HITS", reports::FieldKind::Integer}};
    // Rows without a country are skipped; the result set has the two columns that the map image
    // maker is given.
    for (const map::MapRow& r : data->rows)
        if (r.country) result.rows.push_back({*r.country, r.value});
    t = Clock::now();
    cpu = CpuMs();
    // As a report build makes them: one maker for the build, so the map file is read once.
    reports::SectionImageMaker maker = reports::MapImageMaker(mapFile);
    reports::ReportProgress progress;
    // One image for each of sections 7, 8 and 9, all made by the same maker; the first failure
    // ends the run with 1.
    for (int section : {7, 8, 9})
        if (!maker(section, reports::SectionImage::Map, result, dir, progress).ok()) return 1;
    std::printf("the report's three map images (600 x 400 GIF): %.1f ms, %.1f ms CPU\n", Ms(t),
                CpuMs() - cpu);
    return 0;
}
