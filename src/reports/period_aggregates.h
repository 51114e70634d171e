// The period's aggregates: one pass over the hits of the report period fills the TEMP
// tables the sections' statements read (rpt_date, rpt_hour, rpt_country, …). Grouping a
// million hits in SQL costs a sort per section; the pass groups them in memory at once.
// Null keys stay null in the tables, and counts of a column count its non-null values, so
// every table holds the rows the grouped statements over LOG would give.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "base/date_time.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace quill::reports {

struct PeriodTotals {
    int64_t hits = 0;
    int64_t bandwidth = 0;
    int64_t sessions = 0;
    int64_t unknownSessions = 0;
    int64_t domesticSessions = 0;
    int64_t foreignSessions = 0;
};

// The aggregates a section needs ("date", "hour", "country", "usercountry", "session",
// "page", "pagecountry", "download", "downloadcountry", "filetype", "referrer", "entry",
// "exit", "user", "platform", "code", "notfound"; the totals come with "session").
const char* const* AggregateNames(size_t& count);

// Reads the hits from `from` to `to` once and (re)creates the TEMP table rpt_<name> of each
// name in `wanted`. `percent` is told the share of the hits read (may be empty).
// A visitor's robot hits ("user") are its hits on robot files while it is known by name;
// with `agentRobots` (the setting ModernSpiders) also every hit whose agent is a robot's.
Status FillPeriodAggregates(store::Database& db, const Date& from, const Date& to,
                            bool scanWholeTable, const std::set<std::string>& wanted,
                            PeriodTotals& totals, const std::function<void(int)>& percent,
                            bool agentRobots = false);

}  // namespace quill::reports
