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

// Runs an expanded map statement; the rows of the result, ten at most for the Top Ten types.
Result<std::vector<MapRow>> RunMapStatement(store::Database& db, MapType type,
                                            const std::string& sql, Progress* progress = nullptr);

// Expands and runs the statement of `type`. Fails with kCancelled when a parameter was not
// confirmed, kDatabase for an engine error.
Result<TrafficMapData> LoadTrafficMap(store::Database& db, MapType type, query::Prompter& prompter,
                                      const std::optional<DateBounds>& logViewRange = {},
                                      Progress* progress = nullptr);

}  // namespace quill::map
