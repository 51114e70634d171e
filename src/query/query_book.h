// The query book: named statements kept in the global table Queries (file Queries.DAT),
// each for one site or for "( All Sites )". Statements are stored unexpanded, one line per
// line of text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "store/sqlite_db.h"

namespace quill::query {

inline constexpr const char* kAllSites = "( All Sites )";
// Field sizes of Queries; longer values are cut before they are written.
inline constexpr size_t kQueryNameSize = 60;
inline constexpr size_t kQuerySiteSize = 40;
inline constexpr size_t kQueryAuthorSize = 20;

struct BookEntry {
    std::string name;
    std::string site = kAllSites;
    std::string author;
    std::string description;
    std::string sql;
};

// Names for the select dialog: every query in name order (site empty), or only the queries
// saved for `site` (queries for "( All Sites )" are not among them). NULL names are left out.
Result<std::vector<std::string>> ListQueryNames(store::Database& db,
                                                const std::optional<std::string>& site);
// Every query, for the save dialog's listing and `book list`.
Result<std::vector<BookEntry>> ListQueries(store::Database& db);
// Exact look-up by name.
Result<std::optional<BookEntry>> FindQuery(store::Database& db, const std::string& name);

enum class SaveOutcome { Saved, NotSaved };
// Asked when a query of the name exists: true replaces it.
using OverwriteQuestion = std::function<bool(const std::string& name)>;
// Appends the entry; when its name exists, asks `overwrite` first and, on true, replaces
// the existing query (the book never holds two queries of one name), on false saves nothing.
inline constexpr const char* kEmptyQueryNameMessage = "Please enter a name for the query";

Result<SaveOutcome> SaveQuery(store::Database& db, const BookEntry& entry,
                              const OverwriteQuestion& overwrite);
// Deletes the named query; false when there was none.
Result<bool> DeleteQuery(store::Database& db, const std::string& name);

// The overwrite question's text.
std::string OverwriteQuestionText(const std::string& name);
// The delete confirmation's text.
std::string DeleteQuestionText(const std::string& name);

}  // namespace quill::query
