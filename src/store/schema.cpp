#include "store/schema.h"

#include <sqlite3.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "base/paths.h"
#include "store/log_indexes.h"

namespace quill::store {

namespace {

const TableInfo kTables[] = {
    {Table::Queries, "Queries", "Queries.DAT", "queries_db", "Queries.DAT", false, true, ""},
    {Table::Sites, "Sites", "sites.dat", "sites_db", "Sites.DAT", false, false, ""},
    {Table::Log, "LOG", "log.dat", "log_db", "log.DAT", true, false, "the hits"},
    {Table::DocNames, "docnames", "docnames.dat", "docnames_db", "docnames.DAT", true, false,
     "the document names"},
    {Table::Dns, "DNS", "dns.dat", "dns_db", "dns.DAT", false, false, ""},
    {Table::Countries, "countries", "countries.dat", "countries_db", "countries.DAT", false, true,
     ""},
    {Table::Distribution, "distribution", "distribution.dat", "distribution_db", "distribution.DAT",
     false, false, ""},
};

const Table kOrder[] = {Table::Queries, Table::Sites,     Table::Log,         Table::DocNames,
                        Table::Dns,     Table::Countries, Table::Distribution};

// The schema of each table at its current version. Statements are run in one transaction
// on a fresh file; IF NOT EXISTS keeps an existing table untouched.
const char* CreateSql(Table table) {
    switch (table) {
        case Table::Sites:
            return R"(
CREATE TABLE IF NOT EXISTS Sites (
  SITE_NAME TEXT NOT NULL PRIMARY KEY,
  SITE_HTTP_ADDRESS TEXT NOT NULL,
  SITE_FTP_ADDRESS TEXT NOT NULL,
  SITE_USER_NAME TEXT NOT NULL,
  SITE_PASSWORD TEXT NOT NULL DEFAULT '',
  SITE_LOGFILE_TYPE INTEGER,
  SITE_TRANSFER_TYPE INTEGER);)";
        case Table::Log:
            return R"(
CREATE TABLE IF NOT EXISTS LOG (
  RECORD_NO INTEGER PRIMARY KEY AUTOINCREMENT,
  USER_NAME TEXT,
  DOMAIN_COUNTRY TEXT,
  COUNTRY_NAME TEXT,
  FILE_NAME TEXT,
  FILE_TYPE TEXT,
  LOG_DATE TEXT,
  LOG_TIME TEXT,
  RESULT_CODE TEXT,
  BYTES_TRANSFERRED INTEGER,
  IS_IPADDRESS INTEGER,
  REFERRER TEXT,
  PLATFORM TEXT,
  IS_ROBOT INTEGER DEFAULT 0,
  BROWSER TEXT DEFAULT '');
CREATE INDEX IF NOT EXISTS ByCountry ON LOG (DOMAIN_COUNTRY);
CREATE INDEX IF NOT EXISTS ByDate ON LOG (LOG_DATE);
CREATE INDEX IF NOT EXISTS ByFileName ON LOG (FILE_NAME);
CREATE INDEX IF NOT EXISTS ByFileType ON LOG (FILE_TYPE);
CREATE INDEX IF NOT EXISTS ByDomain ON LOG (USER_NAME);
CREATE INDEX IF NOT EXISTS ByResultCode ON LOG (RESULT_CODE);
CREATE INDEX IF NOT EXISTS ByBytesTransferred ON LOG (BYTES_TRANSFERRED DESC);
CREATE INDEX IF NOT EXISTS ByCountryName ON LOG (COUNTRY_NAME);
CREATE INDEX IF NOT EXISTS ByReferrer ON LOG (REFERRER);
CREATE INDEX IF NOT EXISTS ByDomainDateTimeFileName ON LOG (USER_NAME, FILE_NAME, LOG_DATE, LOG_TIME);
CREATE INDEX IF NOT EXISTS ByPlatform ON LOG (PLATFORM);)";
        case Table::DocNames:
            return R"(
CREATE TABLE IF NOT EXISTS docnames (
  DOC_REALNAME TEXT PRIMARY KEY,
  DOC_ALIAS TEXT);)";
        case Table::Dns:
            return R"(
CREATE TABLE IF NOT EXISTS DNS (
  IP_ADDRESS TEXT PRIMARY KEY,
  HOST_NAME TEXT);
CREATE INDEX IF NOT EXISTS ByHostName ON DNS (HOST_NAME);)";
        case Table::Distribution:
            return R"(
CREATE TABLE IF NOT EXISTS distribution (
  SITE_NAME TEXT NOT NULL,
  USER_NAME TEXT NOT NULL,
  USER_EMAIL TEXT NOT NULL,
  PRIMARY KEY (SITE_NAME, USER_NAME, USER_EMAIL));)";
        case Table::Countries:
            return R"(
CREATE TABLE IF NOT EXISTS countries (
  COUNTRY_CODE TEXT PRIMARY KEY,
  COUNTRY_NAME TEXT,
  COUNTRY_FLAG BLOB);)";
        case Table::Queries:
            return R"(
CREATE TABLE IF NOT EXISTS Queries (
  QUERY_NAME TEXT PRIMARY KEY,
  QUERY_SITE TEXT,
  QUERY_AUTHOR TEXT,
  QUERY_DESC TEXT,
  QUERY_SQL TEXT);)";
    }
    return "";
}

// Only effective on an empty file. LOG gets 8 KiB pages, the other tables SQLite's default.
// Each new hit lands in a dozen indexes at places of their own, so a night's import rewrites
// pages all over a large site: with 16 KiB pages it wrote twice the bytes of 4 KiB pages and
// took a third longer. While the indexes of a first import are built, each page is a read
// or a write of its own: there 4 KiB pages took 10% longer than 16 KiB, 8 KiB pages 5%.
// On the night 8 KiB pages were within 3% of 4 KiB.
Status SetPageSize(Database& db, Table table) {
    if (table != Table::Log) return Status::Ok();
    return db.Exec("PRAGMA page_size=8192");
}

// Upgrades from version N to N+1, per table, on the file attached under its alias.
// LOG 1 -> 2: the robot flag and the browser, after the original columns; older hits read
// 0 and "" until they are classified again (no row is rewritten here).
const char* UpgradeSql(Table table, int fromVersion) {
    if (table == Table::Log && fromVersion == 1)
        return "ALTER TABLE log_db.LOG ADD COLUMN IS_ROBOT INTEGER DEFAULT 0;"
               "ALTER TABLE log_db.LOG ADD COLUMN BROWSER TEXT DEFAULT '';";
    return nullptr;
}

}  // namespace

const TableInfo& Info(Table table) {
    for (const TableInfo& t : kTables)
        if (t.table == table) return t;
    return kTables[0];
}

const Table* AllTables(size_t& count) {
    count = sizeof kOrder / sizeof kOrder[0];
    return kOrder;
}

int CurrentVersion(Table table) {
    return table == Table::Log ? 2 : 1;
}

Status CreateTable(Table table, const std::filesystem::path& dir) {
    const TableInfo& info = Info(table);
    std::filesystem::path file = dir / info.fileName;
    if (FileExists(file)) return Status::Ok();
    if (!ForceDirectories(dir)) return Status::Io("cannot create directory " + dir.string());
    Result<Database> db = Database::Open(file);
    if (!db) return db.status();
    QUILL_RETURN_IF_ERROR(SetPageSize(*db, table));
    // WAL lets readers (the grid, reports) go on while an import or a pass writes.
    QUILL_RETURN_IF_ERROR(db->Exec("PRAGMA journal_mode=WAL"));
    QUILL_RETURN_IF_ERROR(db->Exec("BEGIN"));
    Status s = db->Exec(CreateSql(table));
    if (s.ok()) s = db->Exec(fmt::format("PRAGMA user_version={}", CurrentVersion(table)));
    if (!s.ok()) {
        (void)db->Exec("ROLLBACK");
        return s;
    }
    return db->Exec("COMMIT");
}

Status CreateSitesTable(const std::filesystem::path& dir) {
    return CreateTable(Table::Sites, dir);
}
Status CreateLogTable(const std::filesystem::path& dir) {
    return CreateTable(Table::Log, dir);
}
Status CreateDocNamesTable(const std::filesystem::path& dir) {
    return CreateTable(Table::DocNames, dir);
}
Status CreateDnsTable(const std::filesystem::path& dir) {
    return CreateTable(Table::Dns, dir);
}
Status CreateDistributionTable(const std::filesystem::path& dir) {
    return CreateTable(Table::Distribution, dir);
}
Status CreateCountriesTable(const std::filesystem::path& dir) {
    return CreateTable(Table::Countries, dir);
}
Status CreateQueriesTable(const std::filesystem::path& dir) {
    return CreateTable(Table::Queries, dir);
}

Status OpenOrUpgradeTable(Database& db, Table table, const std::filesystem::path& dir,
                          Progress* progress, bool restoreIndexes) {
    const TableInfo& info = Info(table);
    std::filesystem::path file = dir / info.fileName;
    QUILL_RETURN_IF_ERROR(CloseTable(db, table));
    if (!FileExists(file)) return Status::NotFound("table file missing: " + file.string());
    // Before the table is attached: nothing on this connection may read the copies that a
    // killed import left while its key's index was missing.
    // A folder that cannot be written (a read-only workspace, a backup being looked at) is
    // still read; the writers say that it is read-only when they take the site's lock.
    const bool readOnly = ::access(dir.c_str(), W_OK) != 0;
    if (table == Table::Log && restoreIndexes && !readOnly)
        QUILL_RETURN_IF_ERROR(RestoreSiteIndexes(dir, progress));
    QUILL_RETURN_IF_ERROR(db.Attach(file, info.schema, readOnly));
    std::string schema = info.schema;
    Result<int64_t> version = db.QueryInt("PRAGMA " + schema + ".user_version");
    if (!version) return version.status();
    // The file must hold the table; an empty or foreign file is not silently used.
    Result<int64_t> has = db.QueryInt(fmt::format(
        "SELECT count(*) FROM {}.sqlite_master WHERE type='table' AND name='{}' COLLATE NOCASE",
        schema, info.name));
    if (!has) return has.status();
    if (*has == 0) {
        (void)db.Detach(schema);
        return Status::Database(fmt::format("{} holds no table {}", file.string(), info.name));
    }
    int target = CurrentVersion(table);
    if (*version < target && readOnly)
        return Status::Io("The workspace is read-only: " + file.string() + " needs an upgrade");
    if (readOnly) return Status::Ok();
    if (*version < target) {
        if (progress) progress->SetCaption("Upgrading Tables...");
        for (int v = static_cast<int>(*version); v < target; ++v) {
            if (const char* sql = UpgradeSql(table, v)) QUILL_RETURN_IF_ERROR(db.Exec(sql));
            if (progress) progress->SetPercent((v + 1) * 100 / target);
        }
        QUILL_RETURN_IF_ERROR(db.Exec(fmt::format("PRAGMA {}.user_version={}", schema, target)));
    }
    (void)db.Exec("PRAGMA " + schema + ".journal_mode=WAL");
    (void)db.Exec("PRAGMA " + schema + ".synchronous=NORMAL");
    return Status::Ok();
}

Status CloseTable(Database& db, Table table) {
    const TableInfo& info = Info(table);
    if (!db.IsAttached(info.schema)) return Status::Ok();
    return db.Detach(info.schema);
}

std::vector<IndexDefinition> TableIndexes(Table table, const std::string& schema) {
    std::vector<IndexDefinition> indexes;
    const std::string sql = CreateSql(table);
    for (size_t start = 0; start < sql.size();) {
        size_t end = sql.find(';', start);
        if (end == std::string::npos) end = sql.size();
        std::string statement = sql.substr(start, end - start);
        start = end + 1;
        statement.erase(0, statement.find_first_not_of(" \n"));
        for (const char* kind :
             {"CREATE INDEX IF NOT EXISTS ", "CREATE UNIQUE INDEX IF NOT EXISTS "}) {
            const std::string prefix = kind;
            if (statement.compare(0, prefix.size(), prefix) != 0) continue;
            const size_t nameEnd = statement.find(' ', prefix.size());
            if (nameEnd == std::string::npos) break;
            const std::string name = statement.substr(prefix.size(), nameEnd - prefix.size());
            indexes.push_back({name, fmt::format("{}{}.\"{}\"{}", prefix, schema, name,
                                                 statement.substr(nameEnd))});
            break;
        }
    }
    return indexes;
}

Status RepairTable(Table table, const std::filesystem::path& dir) {
    const TableInfo& info = Info(table);
    std::filesystem::path file = dir / info.fileName;
    if (!FileExists(file)) return Status::NotFound("table file missing: " + file.string());
    Result<Database> db = Database::Open(file);
    if (!db) return db.status();
    Result<std::optional<std::string>> check = db->QueryString("PRAGMA integrity_check");
    bool healthy = check.ok() && check->has_value() && **check == "ok";
    if (healthy) {
        // The schema statements only add what is missing: an index dropped by an import that
        // was killed before it rebuilt its indexes comes back here.
        if (table == Table::Log) {
            Result<int64_t> removed = RestoreLogIndexes(*db, "main");
            if (!removed) return removed.status();
        } else {
            QUILL_RETURN_IF_ERROR(db->Exec(CreateSql(table)));
        }
        return db->Exec("REINDEX");
    }

    // Rebuild by copy: a fresh file with the current schema, every readable row copied in.
    std::filesystem::path fresh = dir / (std::string(info.fileName) + ".rebuild");
    std::error_code ec;
    std::filesystem::remove(fresh, ec);
    {
        Result<Database> out = Database::Open(fresh);
        if (!out) return out.status();
        QUILL_RETURN_IF_ERROR(SetPageSize(*out, table));
        QUILL_RETURN_IF_ERROR(out->Exec(CreateSql(table)));
        QUILL_RETURN_IF_ERROR(
            out->Exec(fmt::format("PRAGMA user_version={}", CurrentVersion(table))));
    }
    QUILL_RETURN_IF_ERROR(db->Attach(fresh, "rebuilt"));
    Status copy = db->Exec(
        fmt::format("INSERT OR IGNORE INTO rebuilt.{0} SELECT * FROM main.{0}", info.name));
    // The key of the hits is no unique index: copies a killed import left come along and are
    // removed here, before the rebuilt file replaces the old one.
    if (copy.ok() && table == Table::Log) {
        Result<int64_t> removed = RemoveDuplicateHits(*db, "rebuilt");
        if (!removed) copy = removed.status();
    }
    (void)db->Detach("rebuilt");
    *db = Database();
    if (!copy.ok()) {
        std::filesystem::remove(fresh, ec);
        return Status::Database("rebuild of " + file.string() + " failed: " + copy.message());
    }
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(file.string() + suffix, ec);
    std::filesystem::rename(fresh, file, ec);
    if (ec) return Status::Io("cannot replace " + file.string() + ": " + ec.message());
    Result<Database> reopened = Database::Open(file);
    if (!reopened) return reopened.status();
    return reopened->Exec("PRAGMA journal_mode=WAL");
}

}  // namespace quill::store
