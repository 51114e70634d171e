// Runs the traffic map's statement of a map type over the active site's hits: the macro
// expansion asks for the date range (and the file), the rows come back one per country.
// REQUIRES: `db` is the calling thread's own connection (a worker's, from Workspace::Connect).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/progress.h"
#include "base/status.h"
#include "map/traffic_map.h"
#include "query/macro_expansion.h"
#include "store/sqlite_db.h"

namespace quill::map {

struct TrafficMapData {
    MapType type = MapType::kAllHits;
    std::vector<MapRow> rows;     // Top Ten types: at most ten
    std::string fileDisplayName;  // the file type's chosen file
    std::string Title() const { return MapTitle(type, fileDisplayName); }
};

// A map statement with its parameters answered: expanded on the thread that asks, run on a
// worker.
struct MapStatement {
    MapType type = MapType::kAllHits;
    std::vector<std::string> lines;  // expanded
    query::Expansion expansion;
    std::optional<query::DateRange> range;  // the date range given for {GETDATERANGE}
    std::string fileDisplayName;
};

// Expands the statement of `type`. Fails with kCancelled when a parameter was not confirmed,
// kInvalidArgument when the text is refused.
Result<MapStatement> ExpandMapStatement(MapType type, query::Prompter& prompter,
                                        const std::optional<DateBounds>& logViewRange = {});

// Runs an expanded statement; the rows of the result, ten at most for the Top Ten types.
// A date range that holds every hit of LOG leaves nothing out, so its condition is dropped:
// the hit maps then read the country index alone instead of every hit of the range.
Result<std::vector<MapRow>> RunMapStatement(store::Database& db, const MapStatement& statement,
                                            Progress* progress = nullptr);

// Expands and runs the statement of `type`. Fails with kCancelled when a parameter was not
// confirmed, kDatabase for an engine error.
Result<TrafficMapData> LoadTrafficMap(store::Database& db, MapType type, query::Prompter& prompter,
                                      const std::optional<DateBounds>& logViewRange = {},
                                      Progress* progress = nullptr);

}  // namespace quill::map
