// Writes hits into LOG through one prepared statement.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "import/classify.h"
#include "import/parse_thread.h"
#include "store/sqlite_db.h"

namespace quill::import {

// What became of one hit.
enum class Written { kStored, kDuplicate };

class HitWriter {
public:
    // testDuplicates: a hit is inserted unless its key (USER_NAME, FILE_NAME, LOG_DATE,
    // LOG_TIME) is stored already, one look-up in ByDomainDateTimeFileName per hit (the
    // caller's transaction keeps look-up and insert together).
    // Without the test (the key's index is built at the end of the file, and copies are
    // removed then) hits are collected and inserted many rows per statement.
    HitWriter(store::Database& db, bool testDuplicates);
    ~HitWriter();
    HitWriter(const HitWriter&) = delete;
    HitWriter& operator=(const HitWriter&) = delete;

    // Stored (or collected) or a duplicate; a hit that is not stored fails with SQLite's
    // message (kDatabase). Throws quill::Error when collected rows cannot be written.
    Result<Written> Write(const HostClass& host, const ParsedLine& line);
    // With the test: whether the hit's key is stored, and the insert without the look-up.
    bool Stored(const HostClass& host, const ParsedLine& line);
    Status Insert(const HostClass& host, const ParsedLine& line);
    bool testsDuplicates() const { return m_testDuplicates; }
    // The hits of a date stored now, through the date's index; -1 when that cannot be told.
    int64_t StoredOnDate(const std::string& date);
    // The visitor, file and time of each hit of the date stored now whose three values are
    // text (the look-up of Stored() never matches any other).
    void ForEachKeyOnDate(
        const std::string& date,
        const std::function<void(std::string_view, std::string_view, std::string_view)>& each);
    // Writes the collected rows; call before every commit.
    void Flush();

private:
    static constexpr int kRowsPerStatement = 64;
    struct Row {
        std::array<std::string, 11> text;  // the text columns, in insert order
        int64_t bytes = 0;
        bool isIpAddress = false;
        bool isRobot = false;
    };
    sqlite3_stmt* Prepare(int rows);
    void BindRow(sqlite3_stmt* stmt, int first, const Row& row);
    void Insert(sqlite3_stmt* stmt);

    sqlite3* m_db;
    const bool m_testDuplicates;
    sqlite3_stmt* m_probe = nullptr;
    sqlite3_stmt* m_dateCount = nullptr;
    sqlite3_stmt* m_dateKeys = nullptr;
    sqlite3_stmt* m_one = nullptr;
    sqlite3_stmt* m_many = nullptr;
    std::vector<Row> m_rows;
    int m_pending = 0;
};

}  // namespace quill::import
