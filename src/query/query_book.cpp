/*
 * Reads and writes the named queries of the Queries table through prepared statements, each public
 * function running inside CatchToStatus so that an exception thrown by the store comes back as a
 * failed Result. ReadEntry turns one row of kSelectAll into a BookEntry for ListQueries and
 * FindQuery. SaveQuery calls FindQuery to learn whether the name is taken, asks the caller's
 * question, and only then replaces the row with a delete and an insert committed together. The two
 * question texts are the strings the dialogs show around SaveQuery and DeleteQuery.
 */
#include "query/query_book.h"

#include "base/strings.h"

namespace quill::query {

namespace {

// Column indices 0 to 4 follow the column order of kSelectAll; a change to one must be made to the
// other.
BookEntry ReadEntry(store::Statement& stmt) {
    BookEntry e;
    e.name = stmt.Text(0);
    e.site = stmt.Text(1);
    e.author = stmt.Text(2);
    e.description = stmt.Text(3);
    e.sql = stmt.Text(4);
    return e;
}

constexpr const char* kSelectAll =
    "SELECT QUERY_NAME, QUERY_SITE, QUERY_AUTHOR, QUERY_DESC, QUERY_SQL FROM Queries";

}  // namespace

Result<std::vector<std::string>> ListQueryNames(store::Database& db,
                                                const std::optional<std::string>& site) {
    return CatchToStatus([&]() -> Result<std::vector<std::string>> {
        // With a site, only rows whose QUERY_SITE equals it exactly are listed.
        Result<store::Statement> stmt =
            site ? db.Prepare(
                       "SELECT QUERY_NAME FROM Queries WHERE QUERY_SITE = ?1 ORDER BY QUERY_NAME")
                 : db.Prepare("SELECT QUERY_NAME FROM Queries ORDER BY QUERY_NAME");
        if (!stmt) return stmt.status();
        if (site) stmt->Bind(1, *site);
        std::vector<std::string> names;
        while (stmt->Step()) {
            // A NULL name is skipped because FindQuery's equality test could never match it.
            if (!stmt->IsNull(0)) names.push_back(stmt->Text(0));
        }
        return names;
    });
}

Result<std::vector<BookEntry>> ListQueries(store::Database& db) {
    return CatchToStatus([&]() -> Result<std::vector<BookEntry>> {
        // Rowid order is roughly the order of saving; a replaced query is deleted and inserted
        // again, so it ends up last.
        Result<store::Statement> stmt = db.Prepare(std::string(kSelectAll) + " ORDER BY rowid");
        if (!stmt) return stmt.status();
        std::vector<BookEntry> out;
        while (stmt->Step()) out.push_back(ReadEntry(*stmt));
        return out;
    });
}

Result<std::optional<BookEntry>> FindQuery(store::Database& db, const std::string& name) {
    return CatchToStatus([&]() -> Result<std::optional<BookEntry>> {
        Result<store::Statement> stmt =
            db.Prepare(std::string(kSelectAll) + " WHERE QUERY_NAME = ?1");
        if (!stmt) return stmt.status();
        stmt->Bind(1, name);
        // No row is an empty optional, not an error; if several rows share the name, the first one
        // stepped is returned.
        if (!stmt->Step()) return std::optional<BookEntry>();
        return std::optional<BookEntry>(ReadEntry(*stmt));
    });
}

Result<SaveOutcome> SaveQuery(store::Database& db, const BookEntry& entry,
                              const OverwriteQuestion& overwrite) {
    // A query without a name could be neither found nor opened again.
    if (Trim(entry.name).empty()) return Status::Invalid(kEmptyQueryNameMessage);
    // Fields are cut before the look-up, so a 70-character name is compared by its first 60
    // characters, as it would be stored. Trim is only used for the check above; the stored name
    // keeps its blanks.
    BookEntry e = entry;
    e.name = Truncate(e.name, kQueryNameSize);
    e.site = Truncate(e.site, kQuerySiteSize);
    e.author = Truncate(e.author, kQueryAuthorSize);
    Result<std::optional<BookEntry>> existing = FindQuery(db, e.name);
    if (!existing) return existing.status();
    // An empty OverwriteQuestion counts as a refusal. The question is asked before the transaction
    // begins.
    if (existing->has_value() && !(overwrite && overwrite(e.name))) return SaveOutcome::NotSaved;
    return CatchToStatus([&]() -> Result<SaveOutcome> {
        store::Transaction tx(db);
        QUILL_RETURN_IF_ERROR(tx.status());
        Result<store::Statement> del = db.Prepare("DELETE FROM Queries WHERE QUERY_NAME = ?1");
        if (!del) return del.status();
        // For a new name this delete removes nothing; for an existing one it removes every row of
        // the name before the insert.
        del->Bind(1, e.name).Run();
        Result<store::Statement> ins = db.Prepare(
            "INSERT INTO Queries (QUERY_NAME, QUERY_SITE, QUERY_AUTHOR, QUERY_DESC, QUERY_SQL) "
            "VALUES (?1, ?2, ?3, ?4, ?5)");
        if (!ins) return ins.status();
        ins->Bind(1, e.name).Bind(2, e.site).Bind(3, e.author).Bind(4, e.description);
        ins->Bind(5, e.sql).Run();
        QUILL_RETURN_IF_ERROR(tx.Commit());
        return SaveOutcome::Saved;
    });
}

Result<bool> DeleteQuery(store::Database& db, const std::string& name) {
    return CatchToStatus([&]() -> Result<bool> {
        Result<store::Statement> del = db.Prepare("DELETE FROM Queries WHERE QUERY_NAME = ?1");
        if (!del) return del.status();
        del->Bind(1, name).Run();
        // Changes reports the rows removed by this delete, so a name not in the book gives false
        // rather than an error.
        return db.Changes() > 0;
    });
}

std::string OverwriteQuestionText(const std::string& name) {
    return "A Query named " + name + " already exists.  Overwrite the existing Query ?";
}

std::string DeleteQuestionText(const std::string& name) {
    return "Delete " + name + ", Are You Sure ?";
}

}  // namespace quill::query
