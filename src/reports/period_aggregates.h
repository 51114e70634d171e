// The period's aggregates: one pass over the hits of the report period fills the TEMP tables
// the sections' statements read (rpt_date, rpt_hour, rpt_country, …). Grouping a million hits
// in SQL costs a sort per section; the pass groups them in memory at once. Null keys stay null
// in the tables, and counts of a column count its non-null values, so every table holds the
// rows the grouped statements over LOG would give.
//
// The aggregates are one table (kAggregates in period_aggregates.cpp), one row each: the
// columns of its TEMP table, what it takes from a hit and how it writes its rows. A new
// aggregate is a row there and its entry and name here; a section names the aggregate it reads
// in its row of the section table (report_sections.cpp), which holds its statement to it.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/date_time.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace quill::reports {

enum class Aggregate {
    Date,             // rpt_date (d, hits, bw): every hit by date
    Hour,             // rpt_hour (h, hits, bw): by the hour of its time
    Country,          // rpt_country (c, hits, bw)
    UserCountry,      // rpt_usercountry (u, c): the pairs of visitor and country
    Session,          // rpt_session (d, sessions): visitors by date; with the period's totals
    Page,             // rpt_page (f, hits, bw): pages answered 200 or 304
    PageCountry,      // rpt_pagecountry (f, c, hits, bw)
    Download,         // rpt_download (f, n, bw): exe and zip files answered 200
    DownloadCountry,  // rpt_downloadcountry (f, c, n, bw)
    FileType,         // rpt_filetype (t, hits, bw): hits answered 200 by file type
    Referrer,         // rpt_referrer (r, hits, bw)
    Entry,            // rpt_entry (Page): each visitor's first page
    Exit,             // rpt_exit (Page): each visitor's last page of its first day
    User,             // rpt_user (u, hits, bw, robotHits, f, t): by visitor
    Platform,         // rpt_platform (p, hits)
    Code,             // rpt_code (code, hits)
    NotFound,         // rpt_notfound (f, hits): files answered 404
    Browser,          // rpt_browser (b, hits, sessions, bw): "(not classified)" for none
};
inline constexpr size_t kAggregateCount = 18;
using AggregateSet = std::bitset<kAggregateCount>;

// The place of an aggregate in an AggregateSet.
constexpr size_t Bit(Aggregate aggregate) {
    return static_cast<size_t>(aggregate);
}

// The name of an aggregate ("date"): its TEMP table is rpt_<name>, which the sections'
// statements read as temp.rpt_<name>.
constexpr std::string_view AggregateName(Aggregate aggregate) {
    constexpr std::string_view kNames[kAggregateCount] = {
        "date",        "hour",     "country",         "usercountry", "session",  "page",
        "pagecountry", "download", "downloadcountry", "filetype",    "referrer", "entry",
        "exit",        "user",     "platform",        "code",        "notfound", "browser"};
    return kNames[Bit(aggregate)];
}

struct PeriodTotals {
    int64_t hits = 0;
    int64_t bandwidth = 0;
    int64_t sessions = 0;
    int64_t unknownSessions = 0;
    int64_t domesticSessions = 0;
    int64_t foreignSessions = 0;
};

// Reads the hits from `from` to `to` once and (re)creates the TEMP table of each aggregate in
// `wanted`; `totals` are set (their session figures with Aggregate::Session). `percent` is
// told the share of the hits read (may be empty).
// A visitor's robot hits (Aggregate::User) are its hits on robot files while it is known by
// name; with `agentRobots` (the setting ModernSpiders) also every hit whose agent is a robot's.
Status FillPeriodAggregates(store::Database& db, const Date& from, const Date& to,
                            bool scanWholeTable, const AggregateSet& wanted, PeriodTotals& totals,
                            const std::function<void(int)>& percent, bool agentRobots = false);

}  // namespace quill::reports
