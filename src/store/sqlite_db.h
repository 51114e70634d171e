// A thin RAII wrapper over the SQLite C API. Database and Statement are move-only.
// Open/Prepare/Exec return Status or Result; Statement::Step and the Bind calls throw
// quill::Error (its code from SqliteStatus) because they sit in tight loops where a Status
// would be noise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quill::store {

// The Status of a failed SQLite call from its result code (extended codes included): the one
// place where SQLite's codes become kinds, so that no caller reads an error's message to
// learn its kind. A UNIQUE or PRIMARY KEY constraint is kAlreadyExists, an interrupt
// (Database::Interrupt, a progress handler) kCancelled, a full disk and every I/O error
// kIoError, anything else kDatabase.
Status SqliteStatus(int resultCode, std::string message);

class Statement {
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    ~Statement();
    Statement(Statement&& other) noexcept : m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, as in SQLite.
    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
    Statement& Bind(int index, const std::string& text) {
        return Bind(index, std::string_view(text));
    }
    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, int value) { return Bind(index, static_cast<int64_t>(value)); }
    Statement& Bind(int index, double value);
    Statement& Bind(int index, bool value) {
        return Bind(index, static_cast<int64_t>(value ? 1 : 0));
    }
    Statement& BindBlob(int index, const void* data, size_t size);
    Statement& BindNull(int index);
    int ParameterIndex(const char* name) const;

    // True while a row is available; false when done. Throws quill::Error on failure.
    bool Step();
    // Step() until done, for statements that return no rows.
    void Run();
    void Reset();  // also clears bindings

    int ColumnCount() const;
    std::string ColumnName(int col) const;
    bool IsNull(int col) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int ColumnType(int col) const;
    std::string Text(int col) const;           // "" for NULL
    std::string_view TextView(int col) const;  // valid until the next Step/Reset
    int64_t Int64(int col) const;
    double Double(int col) const;
    std::string Blob(int col) const;

    sqlite3_stmt* handle() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

private:
    void Check(int rc, const char* what);
    sqlite3_stmt* m_stmt = nullptr;
};

class Database {
public:
    Database() = default;
    ~Database();
    Database(Database&& other) noexcept : m_db(other.m_db) { other.m_db = nullptr; }
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (and creates when missing) a database file; ":memory:" for a scratch database.
    static Result<Database> Open(const std::filesystem::path& path, bool readOnly = false);

    Status Exec(std::string_view sql);
    Result<Statement> Prepare(std::string_view sql);
    // Prepare that throws quill::Error; for statements written by the program itself.
    Statement MustPrepare(std::string_view sql);
    // The first column of the first row, or nullopt when there is no row.
    Result<std::optional<std::string>> QueryString(std::string_view sql);
    Result<int64_t> QueryInt(std::string_view sql, int64_t ifNoRow = 0);

    // readOnly attaches the file for reading only, also where its folder cannot be written.
    Status Attach(const std::filesystem::path& path, const std::string& schema,
                  bool readOnly = false);
    Status Detach(const std::string& schema);
    bool IsAttached(const std::string& schema);

    int64_t LastInsertRowId() const;
    int Changes() const;
    // Makes a running statement on this connection stop with SQLITE_INTERRUPT (any thread).
    void Interrupt();
    std::string LastError() const;

    sqlite3* handle() const { return m_db; }
    explicit operator bool() const { return m_db != nullptr; }

    // How long a statement waits for another connection's lock before it fails.
    static constexpr int kBusyTimeoutMs = 120000;

private:
    static std::string ReadOnlyUri(const std::filesystem::path& path);
    explicit Database(sqlite3* db) : m_db(db) {}
    sqlite3* m_db = nullptr;
};

// BEGIN on construction, ROLLBACK on destruction unless Commit() succeeded. A deferred
// transaction locks only the attached files it touches; immediate takes the write locks of
// every attached file at once, so use it only on connections that write one file.
class Transaction {
public:
    explicit Transaction(Database& db, bool immediate = false);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    Status status() const { return m_status; }
    Status Commit();
    // Commits and begins the next transaction (batch commits of long writes).
    Status CommitAndContinue();

private:
    Database& m_db;
    Status m_status;
    const char* m_begin;
    bool m_open = false;
};

}  // namespace quill::store
