// Document names: the site's table docnames maps each requested path (DOC_REALNAME) to a
// readable name (DOC_ALIAS). The list is built from the distinct file names of the hits;
// web pages can be named from their titles, fetched over HTTP from the site's own server.
// Runs on whatever thread calls it, on that thread's connection (LOG and docnames attached).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/progress.h"
#include "base/status.h"

namespace quill::store {
class Database;
}

namespace quill::maint {

inline constexpr const char* kHttpAddressMissing = "The Http Server address is missing.";

// Adds a row without alias for every distinct non-empty FILE_NAME of LOG that has none;
// existing rows stay as they are. The number of rows added.
Result<int> BuildDocNameList(store::Database& db);
Status EmptyDocNameList(store::Database& db);

struct DocName {
    std::string realName;
    std::string alias;  // empty when it has none
};
// Every row, by real name.
Result<std::vector<DocName>> ListDocNames(store::Database& db);

// The title of a page's source: the text after the first "<title>" of the line holding it,
// up to the first "</title>" (tags in any letter case); a title over several lines is the
// opening line's piece followed directly by the closing line's (lines between are not
// used). Not trimmed. nullopt when no line holds "</title>".
std::optional<std::string> PageTitle(std::string_view source);

// Paths named from their titles: extension ".htm", ".html" or ".shtml" in lower case.
bool IsWebPage(std::string_view path);

// The URL of a document on the site's server: `httpAddress` ("host[:port][/base]", with or
// without "http://"), then `path` with "/" put in front when missing. Only the path of the
// address and the document path make the URL's path; bytes a URL path may not hold are
// percent-encoded (a "%" that starts a valid escape is kept), so neither can change the host.
Result<std::string> DocumentUrl(std::string_view httpAddress, std::string_view path);

struct AutoNameOptions {
    std::string httpAddress;
    bool skipNamed = true;    // "Skip Documents that already have a name"
    int timeoutSeconds = 20;  // per page
    std::function<void(const std::string& realName)> workingOn;  // "Working On: " status
};

struct AutoNameOutcome {
    int rows = 0;
    int fetched = 0;     // pages asked for
    int named = 0;       // rows given a name
    int unanswered = 0;  // pages that did not answer 2xx (or at all): left as they were
    bool cancelled = false;
};

// Goes through docnames in DOC_REALNAME order: "" and "/" are left alone; a path that is not
// a web page gets itself as its name; a web page is fetched (unless skipNamed and it has a
// name other than its path) and named by its title, or by its path when it has none.
// Redirects are followed on the site's own host only. Percent and Cancelled() per row; a
// cancel also stops the fetch in progress, which leaves that row as it was.
Result<AutoNameOutcome> AutoNameDocuments(store::Database& db, const AutoNameOptions& options,
                                          Progress& progress);

}  // namespace quill::maint
