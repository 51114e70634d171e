// The data tables: one SQLite file per table, named and laid out as the program's file
// formats require. A workspace connection attaches each file under its schema alias
// (log_db, docnames_db, sites_db, …) so statements can name the tables (LOG, DNS, …)
// without a prefix and join them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/progress.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace quill::store {

enum class Table { Sites, Log, DocNames, Dns, Distribution, Countries, Queries };

struct TableInfo {
    Table table;
    const char* name;         // table name in SQL: "LOG", "Sites", …
    const char* fileName;     // "log.dat", "Queries.DAT", …
    const char* schema;       // attach alias: "log_db", …
    const char* displayName;  // as progress captions show it: "log.DAT", "Sites.DAT", …
    bool perSite;             // lives in the site data directory
    bool installed;           // shipped with the program, never created by it
    const char* contents;     // a site's table: what it holds in words ("the hits"); else ""
};

const TableInfo& Info(Table table);
// Every table, in the order the verify command walks them.
const Table* AllTables(size_t& count);

// The current schema version of a table's file (PRAGMA user_version).
int CurrentVersion(Table table);

// The table creators: each creates the table's file in `dir` with its fields and indexes
// only when the file is missing; an existing file is never altered.
Status CreateSitesTable(const std::filesystem::path& dir);
Status CreateLogTable(const std::filesystem::path& dir);
Status CreateDocNamesTable(const std::filesystem::path& dir);
Status CreateDnsTable(const std::filesystem::path& dir);
Status CreateDistributionTable(const std::filesystem::path& dir);
// Used only by the tools that build the installation data.
Status CreateCountriesTable(const std::filesystem::path& dir);
Status CreateQueriesTable(const std::filesystem::path& dir);
Status CreateTable(Table table, const std::filesystem::path& dir);

// Attaches the table's file from `dir` to `db` under its alias and upgrades its schema when
// the file is of an older version; progress shows "Upgrading Tables..." while it does. A LOG
// that lacks indexes gets them first (RestoreSiteIndexes) unless `restoreIndexes` is false.
// A missing file is an error (kNotFound): callers create the per-site and global tables first.
Status OpenOrUpgradeTable(Database& db, Table table, const std::filesystem::path& dir,
                          Progress* progress = nullptr, bool restoreIndexes = true);
// Detaches the table's file when attached.
Status CloseTable(Database& db, Table table);

// The indexes of a table as its creator makes them, in that order: each name with a statement
// that creates it in the file attached as `schema`, when it is missing.
struct IndexDefinition {
    std::string name;
    std::string createSql;
};
std::vector<IndexDefinition> TableIndexes(Table table, const std::string& schema);

// Checks one table's file (integrity check) and repairs it: REINDEX, and when the check
// fails, a rebuild by copying every readable row into a fresh file. The file must not be
// attached to any connection that writes meanwhile.
Status RepairTable(Table table, const std::filesystem::path& dir);

}  // namespace quill::store
