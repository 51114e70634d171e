/*
 * Builds and runs the query behind a traffic map. ExpandMapStatement fills the type's statement
 * lines through the query macro expansion, with the prompter wrapped so the chosen date range is
 * recorded. RunMapStatement then turns the lines into SQL, removing the date condition when that
 * range already covers every hit. It reads each result row as a country with a count or total.
 * LoadTrafficMap chains the two steps, and the MapStatement carries lines, expansion, range and
 * file name between them.
 */
#include "map/traffic_query.h"

#include <cmath>

#include "query/query_runner.h"

namespace quill::map {

namespace {

// Remembers the date range the expansion was given.
class RangeRecorder : public query::Prompter {
public:
    explicit RangeRecorder(query::Prompter& inner) : m_inner(inner) {}
    std::optional<query::DateRange> PromptDateRange() override {
        // Keeps the answer, including nullopt, so ExpandMapStatement can copy it into s.range once
        // expansion ends; every other prompt passes straight through.
        range = m_inner.PromptDateRange();
        return range;
    }
    std::optional<Date> PromptDate() override { return m_inner.PromptDate(); }
    std::optional<std::string> PromptCountry() override { return m_inner.PromptCountry(); }
    std::optional<query::FileChoice> PromptFileName() override { return m_inner.PromptFileName(); }
    std::optional<std::string> PromptReferrer() override { return m_inner.PromptReferrer(); }
    std::optional<std::string> PromptUser() override { return m_inner.PromptUser(); }
    Date Today() override { return m_inner.Today(); }
    std::optional<query::DateRange> range;

private:
    query::Prompter& m_inner;
};

// True when every hit of LOG is dated within `range` (two index look-ups and one seek).
bool RangeHoldsEveryHit(store::Database& db, const query::DateRange& range) {
    Result<std::optional<std::string>> first = db.QueryString("SELECT min(LOG_DATE) FROM LOG");
    Result<std::optional<std::string>> last = db.QueryString("SELECT max(LOG_DATE) FROM LOG");
    Result<int64_t> undated =
        db.QueryInt("SELECT EXISTS (SELECT 1 FROM LOG WHERE LOG_DATE IS NULL)");
    // A failed look-up or any undated hit keeps the date condition, since dropping it would let
    // undated rows into the map.
    if (!first.ok() || !last.ok() || !undated.ok() || *undated != 0) return false;
    // An empty LOG gives null min and max, so no hit can fall outside.
    if (!*first || !*last) return true;  // no hits
    // Compares the range's text with the stored LOG_DATE text, so the ordering is that of the
    // strings.
    return range.from.ToString() <= **first && **last <= range.to.ToString();
}

// The statement's text; without its date condition when the range leaves no hit out.
std::string StatementSql(store::Database& db, const MapStatement& s) {
    std::vector<std::string> lines = s.lines;
    const int marker = s.expansion.markerLine;
    // Only a recorded range and a marker index inside the lines allow the three look-ups.
    if (s.range && marker >= 0 && marker < static_cast<int>(lines.size()) &&
        RangeHoldsEveryHit(db, *s.range)) {
        std::string& line = lines[static_cast<size_t>(marker)];
        const std::string condition = query::DateRangeCondition(*s.range);
        if (size_t at = line.find(condition); at != std::string::npos)
            line.replace(at, condition.size(), " (1) ");
    }
    return query::JoinLines(lines);
}

}  // namespace

Result<MapStatement> ExpandMapStatement(MapType type, query::Prompter& prompter,
                                        const std::optional<DateBounds>& logViewRange) {
    MapStatement s;
    s.type = type;
    s.lines = MapStatementLines(type, logViewRange);
    RangeRecorder recorder(prompter);
    Result<query::Expansion> expanded = query::ExpandMacros(s.lines, recorder);
    if (!expanded) return expanded.status();
    s.expansion = *expanded;
    // Any line still holding "{GET" after expansion counts as an unanswered prompt, and the whole
    // map is cancelled.
    for (const std::string& line : s.lines)
        if (line.find("{GET") != std::string::npos)
            return Status::Cancelled("The map parameters were not given");
    s.range = recorder.range;
    if (s.expansion.file) s.fileDisplayName = s.expansion.file->displayName;
    return s;
}

Result<std::vector<MapRow>> RunMapStatement(store::Database& db, const MapStatement& statement,
                                            Progress* progress) {
    Result<std::unique_ptr<query::QueryResult>> result =
        query::RunQuery(db, StatementSql(db, statement), progress);
    if (!result) return result.status();
    const bool topTen = IsTopTen(statement.type);
    std::vector<MapRow> rows;
    try {
        query::Row row;
        while ((*result)->Next(row)) {
            MapRow r;
            // A missing or null first cell leaves the country absent, which later matches no
            // polygon.
            if (!row.empty() && row[0].type != query::CellType::Null) r.country = row[0].text;
            if (row.size() > 1) {
                // Integers are taken as they are, floats are rounded to the nearest (2.5 gives 3),
                // and any other type leaves 0.
                if (row[1].type == query::CellType::Integer)
                    r.value = row[1].integer;
                else if (row[1].type == query::CellType::Float)
                    r.value = std::llround(row[1].real);
            }
            rows.push_back(std::move(r));
            // The Top Ten maps keep the ten largest; the rest is never read.
            if (topTen && rows.size() == 10) break;
        }
    } catch (const Error& e) {
        // An error thrown while stepping becomes the returned status, and the rows read so far are
        // dropped.
        return e.status();
    }
    return rows;
}

Result<TrafficMapData> LoadTrafficMap(store::Database& db, MapType type, query::Prompter& prompter,
                                      const std::optional<DateBounds>& logViewRange,
                                      Progress* progress) {
    // A cancelled or failed expansion returns before the database is queried.
    Result<MapStatement> statement = ExpandMapStatement(type, prompter, logViewRange);
    if (!statement) return statement.status();
    TrafficMapData data;
    data.type = type;
    data.fileDisplayName = statement->fileDisplayName;
    Result<std::vector<MapRow>> rows = RunMapStatement(db, *statement, progress);
    if (!rows) return rows.status();
    data.rows = std::move(rows).value();
    return data;
}

}  // namespace quill::map
