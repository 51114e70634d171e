#include "map/traffic_query.h"

#include <cmath>

#include "query/query_runner.h"

namespace quill::map {

Result<std::vector<MapRow>> RunMapStatement(store::Database& db, MapType type,
                                            const std::string& sql, Progress* progress) {
    Result<std::unique_ptr<query::QueryResult>> result = query::RunQuery(db, sql, progress);
    if (!result) return result.status();
    std::vector<MapRow> rows;
    try {
        query::Row row;
        while ((*result)->Next(row)) {
            MapRow r;
            if (!row.empty() && row[0].type != query::CellType::Null) r.country = row[0].text;
            if (row.size() > 1) {
                if (row[1].type == query::CellType::Integer)
                    r.value = row[1].integer;
                else if (row[1].type == query::CellType::Float)
                    r.value = std::llround(row[1].real);
            }
            rows.push_back(std::move(r));
            // The Top Ten maps keep the ten largest; the rest is never read.
            if (IsTopTen(type) && rows.size() == 10) break;
        }
    } catch (const Error& e) {
        return e.status();
    }
    return rows;
}

Result<TrafficMapData> LoadTrafficMap(store::Database& db, MapType type, query::Prompter& prompter,
                                      const std::optional<DateBounds>& logViewRange,
                                      Progress* progress) {
    std::vector<std::string> lines = MapStatementLines(type, logViewRange);
    Result<query::Expansion> expanded = query::ExpandMacros(lines, prompter);
    if (!expanded) return expanded.status();
    const query::Expansion& expansion = *expanded;
    for (const std::string& line : lines)
        if (line.find("{GET") != std::string::npos)
            return Status::Cancelled("The map parameters were not given");
    TrafficMapData data;
    data.type = type;
    if (expansion.file) data.fileDisplayName = expansion.file->displayName;
    Result<std::vector<MapRow>> rows = RunMapStatement(db, type, query::JoinLines(lines), progress);
    if (!rows) return rows.status();
    data.rows = std::move(rows).value();
    return data;
}

}  // namespace quill::map
