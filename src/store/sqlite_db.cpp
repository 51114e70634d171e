/*
 * Wraps the SQLite C API. Database owns a connection, Statement a prepared statement, and
 * Transaction a BEGIN/COMMIT pair on a Database. Each failing call becomes a Status through
 * SqliteStatus, so error kinds come from result codes, not messages. Prepare, Exec and the Query
 * helpers return that Status, while Bind and Step throw it as quill::Error. Attach can open a file
 * read-only through a URI that ReadOnlyUri builds.
 */
#include "store/sqlite_db.h"

#include <sqlite3.h>

#include <cctype>

namespace quill::store {

// These two extended codes are checked first because their primary code, SQLITE_CONSTRAINT, also
// covers NOT NULL, CHECK and other constraints, and those stay kDatabase.
Status SqliteStatus(int resultCode, std::string message) {
    switch (resultCode) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
            return Status::Exists(std::move(message));
        default:
            break;
    }
    switch (resultCode & 0xFF) {  // the primary code of an extended one
        case SQLITE_INTERRUPT:
            return Status::Cancelled(std::move(message));
        case SQLITE_FULL:
        case SQLITE_IOERR:
            return Status::Io(std::move(message));
        default:
            return Status::Database(std::move(message));
    }
}

namespace {
// Builds "<what>: <reason>". The reason is the connection's own message when there is a handle,
// and the generic text for rc when there is none.
Status DbError(sqlite3* db, int rc, std::string_view what) {
    std::string msg(what);
    msg += ": ";
    msg += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return SqliteStatus(rc, std::move(msg));
}
}  // namespace

// sqlite3_finalize accepts null, so destroying a default-constructed or moved-from Statement does
// nothing.
Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

// The self check stops a self-move from finalizing the statement it is meant to keep.
Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

void Statement::Check(int rc, const char* what) {
    if (rc == SQLITE_OK) return;
    throw Error(DbError(sqlite3_db_handle(m_stmt), rc, what));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the view need not outlive the call.
Statement& Statement::Bind(int index, std::string_view text) {
    Check(sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT),
          "bind");
    return *this;
}

Statement& Statement::Bind(int index, int64_t value) {
    Check(sqlite3_bind_int64(m_stmt, index, value), "bind");
    return *this;
}

Statement& Statement::Bind(int index, double value) {
    Check(sqlite3_bind_double(m_stmt, index, value), "bind");
    return *this;
}

// The 64-bit call takes size as it is, with no narrowing.
Statement& Statement::BindBlob(int index, const void* data, size_t size) {
    Check(sqlite3_bind_blob64(m_stmt, index, data, size, SQLITE_TRANSIENT), "bind");
    return *this;
}

Statement& Statement::BindNull(int index) {
    Check(sqlite3_bind_null(m_stmt, index), "bind");
    return *this;
}

// Returns 0 when no parameter has that name; the name includes its prefix, as in ":id".
int Statement::ParameterIndex(const char* name) const {
    return sqlite3_bind_parameter_index(m_stmt, name);
}

// The message is captured before the reset, and the reset lets the statement be stepped again from
// its start.
bool Statement::Step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3* db = sqlite3_db_handle(m_stmt);
    Status s = DbError(db, rc, "step");
    sqlite3_reset(m_stmt);
    throw Error(s);
}

// Any rows are stepped past and dropped.
void Statement::Run() {
    while (Step()) {
    }
}

// Clearing the bindings sets every parameter back to NULL, so a reused statement carries nothing
// over from its last run.
void Statement::Reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::ColumnCount() const {
    return sqlite3_column_count(m_stmt);
}
std::string Statement::ColumnName(int col) const {
    const char* n = sqlite3_column_name(m_stmt, col);
    return n ? n : "";
}
bool Statement::IsNull(int col) const {
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}
int Statement::ColumnType(int col) const {
    return sqlite3_column_type(m_stmt, col);
}

// The byte count is read after sqlite3_column_text, because that call may convert the value to
// text; a NULL column gives an empty view.
std::string_view Statement::TextView(int col) const {
    const unsigned char* t = sqlite3_column_text(m_stmt, col);
    if (!t) return {};
    return {reinterpret_cast<const char*>(t),
            static_cast<size_t>(sqlite3_column_bytes(m_stmt, col))};
}

std::string Statement::Text(int col) const {
    return std::string(TextView(col));
}
int64_t Statement::Int64(int col) const {
    return sqlite3_column_int64(m_stmt, col);
}
double Statement::Double(int col) const {
    return sqlite3_column_double(m_stmt, col);
}

// A zero-length blob comes back as a null pointer, so both it and NULL give an empty string.
std::string Statement::Blob(int col) const {
    const void* b = sqlite3_column_blob(m_stmt, col);
    int n = sqlite3_column_bytes(m_stmt, col);
    return b ? std::string(static_cast<const char*>(b), static_cast<size_t>(n)) : std::string();
}

// sqlite3_close_v2 accepts null and defers the close while statements are unfinalized, so a
// Database may die before its Statements do.
Database::~Database() {
    sqlite3_close_v2(m_db);
}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(m_db);
        m_db = other.m_db;
        other.m_db = nullptr;
    }
    return *this;
}

Result<Database> Database::Open(const std::filesystem::path& path, bool readOnly) {
    // The engine's memory statistics take a global lock around every allocation; nothing
    // reads them. Only possible before the library is first used, so done once, here.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
    sqlite3* db = nullptr;
    // A read-only open never creates a missing file.
    int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // URIs only for files attached read-only (Workspace in a read-only folder).
    flags |= SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    // NOMUTEX leaves locking to the caller: one connection must not be used by two threads at
    // once, Interrupt excepted.
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // A failed open can still return a handle that holds the error text; it is read first and then
    // closed.
    if (rc != SQLITE_OK) {
        Status s = DbError(db, rc, "open " + path.string());
        sqlite3_close_v2(db);
        return s;
    }
    // SqliteStatus needs extended codes to tell the unique and primary-key cases apart.
    sqlite3_extended_result_codes(db, 1);
    // Writers of one site take turns through its writer lock (site_lock.h); what is left to
    // wait for here is short (the shared tables, a checkpoint, the recovery of a file after a
    // kill), but on a busy machine it can take long: wait generously rather than fail.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return Database(db);
}

// The copy supplies the terminating NUL that sqlite3_exec needs; its allocated error text is
// copied and then freed.
Status Database::Exec(std::string_view sql) {
    std::string text(sql);
    char* err = nullptr;
    int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        return SqliteStatus(rc, std::move(msg));
    }
    return Status::Ok();
}

// Passing the size lets the view be unterminated. Empty or comment-only SQL succeeds with a null
// statement.
Result<Statement> Database::Prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) return SqliteStatus(rc, sqlite3_errmsg(m_db));
    return Statement(stmt);
}

// Appends the SQL to the message, as in "no such table: T in: SELECT ...".
Statement Database::MustPrepare(std::string_view sql) {
    Result<Statement> r = Prepare(sql);
    if (!r)
        throw Error(Status(r.status().code(), r.status().message() + " in: " + std::string(sql)));
    return std::move(r).value();
}

// Only the first row is read; no row and a NULL value both give nullopt.
Result<std::optional<std::string>> Database::QueryString(std::string_view sql) {
    Result<Statement> st = Prepare(sql);
    if (!st) return st.status();
    try {
        if (!st->Step()) return std::optional<std::string>();
        if (st->IsNull(0)) return std::optional<std::string>();
        return std::optional<std::string>(st->Text(0));
    } catch (const Error& e) {
        return e.status();
    }
}

// A NULL first column gives 0, not ifNoRow, which applies only when there is no row.
Result<int64_t> Database::QueryInt(std::string_view sql, int64_t ifNoRow) {
    Result<Statement> st = Prepare(sql);
    if (!st) return st.status();
    try {
        if (!st->Step()) return ifNoRow;
        return st->Int64(0);
    } catch (const Error& e) {
        return e.status();
    }
}

Status Database::Attach(const std::filesystem::path& path, const std::string& schema,
                        bool readOnly) {
    // The file name is bound, but the schema name is placed in the SQL text because identifiers
    // cannot be bound.
    Result<Statement> st = Prepare("ATTACH DATABASE ?1 AS " + schema);
    if (!st) return st.status();
    try {
        st->Bind(1, readOnly ? ReadOnlyUri(path) : path.string()).Run();
    } catch (const Error& e) {
        return e.status();
    }
    return Status::Ok();
}

// Percent-encodes every byte outside letters, digits and "/.-_~" (a space becomes %20), then adds
// mode=ro.
std::string Database::ReadOnlyUri(const std::filesystem::path& path) {
    std::string uri = "file:";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            static const char* hex = "0123456789ABCDEF";
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    uri += "?mode=ro";
    // A file closed cleanly has no write-ahead log beside it; in a folder where none can be
    // created the file is read as it stands. With a log present, it is read through the log.
    std::error_code ec;
    // An error while checking counts as no log.
    if (!std::filesystem::exists(path.string() + "-wal", ec)) uri += "&immutable=1";
    return uri;
}

Status Database::Detach(const std::string& schema) {
    return Exec("DETACH DATABASE " + schema);
}

bool Database::IsAttached(const std::string& schema) {
    Result<Statement> st = Prepare("SELECT 1 FROM pragma_database_list WHERE name = ?1");
    if (!st) return false;
    st->Bind(1, schema);
    return st->Step();
}

int64_t Database::LastInsertRowId() const {
    return sqlite3_last_insert_rowid(m_db);
}
int Database::Changes() const {
    return sqlite3_changes(m_db);
}
void Database::Interrupt() {
    sqlite3_interrupt(m_db);
}
std::string Database::LastError() const {
    return m_db ? sqlite3_errmsg(m_db) : "no database";
}

// A failed BEGIN is kept in m_status and leaves the transaction closed, so no ROLLBACK follows and
// Commit returns that error.
Transaction::Transaction(Database& db, bool immediate)
    : m_db(db), m_begin(immediate ? "BEGIN IMMEDIATE" : "BEGIN") {
    m_status = m_db.Exec(m_begin);
    m_open = m_status.ok();
}

Transaction::~Transaction() {
    if (m_open) (void)m_db.Exec("ROLLBACK");
}

// Returns kInternal after an earlier successful commit. A failed COMMIT leaves the transaction
// open, so the destructor rolls back.
Status Transaction::Commit() {
    if (!m_open) return m_status.ok() ? Status::Internal("transaction not open") : m_status;
    Status s = m_db.Exec("COMMIT");
    if (s.ok()) m_open = false;
    return s;
}

// Begins again with the same BEGIN form; if that fails, the transaction stays closed.
Status Transaction::CommitAndContinue() {
    QUILL_RETURN_IF_ERROR(Commit());
    m_status = m_db.Exec(m_begin);
    m_open = m_status.ok();
    return m_status;
}

}  // namespace quill::store
