/*
 * Writes hits into LOG in one of two modes fixed at construction. With the duplicate test, each
 * hit is probed by its key through m_probe and then inserted alone through the one-row statement
 * m_one. Without it, Write copies hits into m_rows and sends each full set of 64 through the
 * multi-row statement m_many; Flush writes whatever is left and must run before a commit. The two
 * date statements are prepared on first use, and every statement is finalized in the destructor.
 */
#include "import/hit_writer.h"

#include "base/status.h"

namespace quill::import {

namespace {

constexpr const char* kInsert =
    "INSERT INTO LOG (USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME, FILE_TYPE, LOG_DATE, "
    "LOG_TIME, RESULT_CODE, BYTES_TRANSFERRED, IS_IPADDRESS, REFERRER, PLATFORM, IS_ROBOT, "
    "BROWSER) ";

constexpr int kColumns = 14;

void ThrowIfError(sqlite3* db, int rc, const char* what) {
    // SQLITE_DONE and SQLITE_ROW count as success, so results of sqlite3_step can be checked with
    // it too, as ForEachKeyOnDate does.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw Error(store::SqliteStatus(rc, std::string(what) + ": " + sqlite3_errmsg(db)));
}

void Text(sqlite3_stmt* stmt, int i, const std::string& s) {
    // SQLITE_STATIC makes SQLite read the bytes in place, so the string must stay alive and
    // unchanged until the statement is stepped; collected rows keep their strings in m_rows until
    // Flush.
    sqlite3_bind_text(stmt, i, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
}

}  // namespace

HitWriter::HitWriter(store::Database& db, bool testDuplicates)
    : m_db(db.handle()), m_testDuplicates(testDuplicates) {
    m_one = Prepare(1);
    if (m_testDuplicates) {
        // A look-up of its own: an INSERT … SELECT WHERE NOT EXISTS opens the table and all
        // its indexes for writing on every call, also for the duplicates it does not insert.
        const char* probe =
            "SELECT 1 FROM LOG INDEXED BY ByDomainDateTimeFileName WHERE USER_NAME = ?1 AND "
            "FILE_NAME = ?2 AND LOG_DATE = ?3 AND LOG_TIME = ?4";
        ThrowIfError(
            m_db, sqlite3_prepare_v3(m_db, probe, -1, SQLITE_PREPARE_PERSISTENT, &m_probe, nullptr),
            "prepare look-up");
    } else {
        // Only this mode collects rows: m_rows has one slot for each row of m_many.
        m_many = Prepare(kRowsPerStatement);
        m_rows.resize(kRowsPerStatement);
    }
}

HitWriter::~HitWriter() {
    sqlite3_finalize(m_dateCount);
    sqlite3_finalize(m_dateKeys);
    sqlite3_finalize(m_probe);
    sqlite3_finalize(m_one);
    sqlite3_finalize(m_many);
}

sqlite3_stmt* HitWriter::Prepare(int rows) {
    std::string sql = std::string(kInsert) + "VALUES ";
    for (int r = 0; r < rows; ++r) {
        sql += r ? ",(" : "(";
        for (int c = 1; c <= kColumns; ++c) {
            // Row r, column c takes parameter r*14+c: with two rows the text is
            // (?1,…,?14),(?15,…,?28).
            sql += "?" + std::to_string(r * kColumns + c);
            sql += c < kColumns ? "," : ")";
        }
    }
    sqlite3_stmt* stmt = nullptr;
    ThrowIfError(
        m_db, sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr),
        "prepare insert");
    return stmt;
}

void HitWriter::BindRow(sqlite3_stmt* stmt, int first, const Row& row) {
    // text[] holds columns 1-8, 11-12 and 14 in order; 9, 10 and 13 are numbers.
    for (int c = 0; c < 8; ++c) Text(stmt, first + c, row.text[c]);
    // first is the parameter of column 1, so first+8 is column 9, the byte count.
    sqlite3_bind_int64(stmt, first + 8, row.bytes);
    sqlite3_bind_int(stmt, first + 9, row.isIpAddress ? 1 : 0);
    Text(stmt, first + 10, row.text[8]);
    Text(stmt, first + 11, row.text[9]);
    sqlite3_bind_int(stmt, first + 12, row.isRobot ? 1 : 0);
    Text(stmt, first + 13, row.text[10]);
}

void HitWriter::Insert(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    // Resetting before the check leaves the statement reusable after a failed step as well.
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        throw Error(store::SqliteStatus(rc, std::string("insert failed: ") + sqlite3_errmsg(m_db)));
}

Result<Written> HitWriter::Write(const HostClass& host, const ParsedLine& line) {
    const RawHit& hit = line.hit;
    if (!m_testDuplicates) {
        Row& row = m_rows[m_pending++];
        row.text[0].assign(host.userName);
        row.text[1].assign(host.domainCountry);
        row.text[2].assign(host.countryName);
        row.text[3].assign(hit.fileName);
        row.text[4].assign(hit.fileType);
        row.text[5].assign(line.date);
        row.text[6].assign(line.time);
        row.text[7].assign(hit.resultCode);
        row.text[8].assign(hit.referrer);
        row.text[9].assign(hit.platform);
        row.text[10].assign(hit.browser);
        row.bytes = hit.bytes;
        row.isIpAddress = host.isIpAddress;
        row.isRobot = hit.isRobot;
        // The 64th row sends the whole set at once; a row reported kStored may still be waiting in
        // m_rows until then or until Flush.
        if (m_pending == kRowsPerStatement) Flush();
        return Written::kStored;
    }
    // A copy returns kDuplicate without the table being written.
    if (Stored(host, line)) return Written::kDuplicate;
    QUILL_RETURN_IF_ERROR(Insert(host, line));
    return Written::kStored;
}

bool HitWriter::Stored(const HostClass& host, const ParsedLine& line) {
    Text(m_probe, 1, host.userName);
    Text(m_probe, 2, line.hit.fileName);
    Text(m_probe, 3, line.date);
    Text(m_probe, 4, line.time);
    const int rc = sqlite3_step(m_probe);
    sqlite3_reset(m_probe);
    // An error here shows again on the insert, which reports it.
    return rc == SQLITE_ROW;
}

Status HitWriter::Insert(const HostClass& host, const ParsedLine& line) {
    const RawHit& hit = line.hit;
    Text(m_one, 1, host.userName);
    Text(m_one, 2, host.domainCountry);
    Text(m_one, 3, host.countryName);
    Text(m_one, 4, hit.fileName);
    Text(m_one, 5, hit.fileType);
    Text(m_one, 6, line.date);
    Text(m_one, 7, line.time);
    Text(m_one, 8, hit.resultCode);
    sqlite3_bind_int64(m_one, 9, hit.bytes);
    sqlite3_bind_int(m_one, 10, host.isIpAddress ? 1 : 0);
    Text(m_one, 11, hit.referrer);
    Text(m_one, 12, hit.platform);
    sqlite3_bind_int(m_one, 13, hit.isRobot ? 1 : 0);
    Text(m_one, 14, hit.browser);
    const int rc = sqlite3_step(m_one);
    sqlite3_reset(m_one);
    if (rc == SQLITE_DONE) return Status::Ok();
    return store::SqliteStatus(rc, sqlite3_errmsg(m_db));
}

int64_t HitWriter::StoredOnDate(const std::string& date) {
    // A failed prepare leaves m_dateCount null, so every later call tries again and also returns
    // -1.
    if (!m_dateCount &&
        sqlite3_prepare_v3(m_db, "SELECT COUNT(*) FROM LOG INDEXED BY ByDate WHERE LOG_DATE = ?1",
                           -1, SQLITE_PREPARE_PERSISTENT, &m_dateCount, nullptr) != SQLITE_OK)
        return -1;  // no date index: the keys are looked up one by one
    Text(m_dateCount, 1, date);
    // A step that yields no row, for example on an error, gives -1, the same answer as a missing
    // index.
    const int64_t count =
        sqlite3_step(m_dateCount) == SQLITE_ROW ? sqlite3_column_int64(m_dateCount, 0) : -1;
    sqlite3_reset(m_dateCount);
    return count;
}

void HitWriter::ForEachKeyOnDate(
    const std::string& date,
    const std::function<void(std::string_view, std::string_view, std::string_view)>& each) {
    if (!m_dateKeys)
        ThrowIfError(m_db,
                     sqlite3_prepare_v3(m_db,
                                        "SELECT USER_NAME, FILE_NAME, LOG_TIME FROM LOG INDEXED BY "
                                        "ByDate WHERE LOG_DATE = ?1",
                                        -1, SQLITE_PREPARE_PERSISTENT, &m_dateKeys, nullptr),
                     "prepare keys of a date");
    Text(m_dateKeys, 1, date);
    auto text = [&](int c) {
        // The views point into SQLite's row buffer and are valid only inside the callback, until
        // the next step; a null pointer becomes an empty view.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_dateKeys, c));
        return std::string_view(p ? p : "",
                                static_cast<size_t>(sqlite3_column_bytes(m_dateKeys, c)));
    };
    int rc;
    while ((rc = sqlite3_step(m_dateKeys)) == SQLITE_ROW) {
        if (sqlite3_column_type(m_dateKeys, 0) != SQLITE_TEXT ||
            sqlite3_column_type(m_dateKeys, 1) != SQLITE_TEXT ||
            sqlite3_column_type(m_dateKeys, 2) != SQLITE_TEXT)
            continue;
        each(text(0), text(1), text(2));
    }
    // Resetting first releases the read even when the loop ended on an error; rc then holds
    // SQLITE_DONE or that error.
    sqlite3_reset(m_dateKeys);
    ThrowIfError(m_db, rc, "read the keys of a date");
}

void HitWriter::Flush() {
    // A full set goes through m_many in one step; fewer rows, 1 to 63, are inserted one by one
    // through m_one, so 10 pending rows take 10 steps and none take none.
    if (m_pending == kRowsPerStatement) {
        for (int r = 0; r < kRowsPerStatement; ++r) BindRow(m_many, r * kColumns + 1, m_rows[r]);
        Insert(m_many);
    } else {
        for (int r = 0; r < m_pending; ++r) {
            BindRow(m_one, 1, m_rows[r]);
            Insert(m_one);
        }
    }
    // Reached only when every insert succeeded; a throw leaves m_pending as it was.
    m_pending = 0;
}

}  // namespace quill::import
