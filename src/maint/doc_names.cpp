/*
 * Keeps the docnames table and names its paths: BuildDocNameList fills it from LOG's file names,
 * ListDocNames reads it, and AutoNameDocuments walks the rows, fetching web pages through libcurl
 * and storing their titles as aliases. DocumentUrl builds each page's URL from the server address,
 * with the path percent-encoded by EncodePath. TargetOf reduces a URL to scheme, host and port;
 * FetchPage compares every redirect against the target of the address itself. Fetch is how the
 * curl write and progress callbacks reach the body buffer and the caller's Progress. One easy
 * handle serves every page of a run.
 */
#include "maint/doc_names.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>

#include "base/host_port.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "store/schema.h"
#include "store/sqlite_db.h"

namespace quill::maint {

namespace {

// Longest alias written: CutToChars cuts each name to this width before the UPDATE.
constexpr size_t kAliasWidth = 40;
// A title sits at the top of a page; a runaway body is not read further than this.
constexpr size_t kMaxBody = 1 << 20;
// FetchPage runs hops 0 to 5: the first request plus at most five redirects.
constexpr int kMaxRedirects = 5;

// curl_global_init runs once per process, on the first AutoNameDocuments call.
std::once_flag g_curlInit;

std::string DocNamesTable() {
    return std::string(store::Info(store::Table::DocNames).schema) + ".docnames";
}

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

std::string EncodePath(std::string_view path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        // Unreserved and sub-delimiter characters, ':', '@' and '/' pass; '?' and '#' do not, so
        // the path cannot start a query or fragment: "a b?.html" becomes "a%20b%3F.html".
        if (std::isalnum(c) || std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) !=
                                   std::string_view::npos) {
            out += static_cast<char>(c);
        } else if (c == '%' && i + 2 < path.size() && IsHex(path[i + 1]) && IsHex(path[i + 2])) {
            out += '%';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

struct Target {
    std::string scheme;
    std::string host;  // lower case
    long port = 0;
};

long DefaultPort(const std::string& scheme) {
    return scheme == "https" ? 443 : 80;
}

// Scheme, host and port of an absolute URL; nullopt when it cannot be read.
std::optional<Target> TargetOf(const std::string& url) {
    // The handle is freed by curl_url_cleanup on every return path.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
    Target t;
    char* part = nullptr;
    if (curl_url_get(u.get(), CURLUPART_SCHEME, &part, 0) != CURLUE_OK) return {};
    t.scheme = ToLower(part);
    curl_free(part);
    if (curl_url_get(u.get(), CURLUPART_HOST, &part, 0) != CURLUE_OK) return {};
    t.host = ToLower(part);
    curl_free(part);
    // CURLU_DEFAULT_PORT yields the scheme's default when the URL names no port; the else branch
    // covers a failed lookup.
    if (curl_url_get(u.get(), CURLUPART_PORT, &part, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        t.port = std::strtol(part, nullptr, 10);
        curl_free(part);
    } else {
        t.port = DefaultPort(t.scheme);
    }
    return t;
}

// One per request, reached by both callbacks through their user pointer, so no body carries over
// from an earlier hop.
struct Fetch {
    std::string body;
    bool truncated = false;
    Progress* progress = nullptr;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* f = static_cast<Fetch*>(user);
    const size_t n = size * count;
    // Returning less than offered makes curl stop with CURLE_WRITE_ERROR; truncated tells
    // FetchPage it was the size limit. The crossing chunk is dropped whole: 1,048,000 bytes held
    // plus a 1,000-byte chunk exceeds 1,048,576, so the body stays at 1,048,000.
    if (f->body.size() + n > kMaxBody) {
        f->truncated = true;
        return 0;
    }
    f->body.append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, reported as kCancelled.
    return static_cast<Fetch*>(user)->progress->Cancelled() ? 1 : 0;
}

enum class FetchResult { kOk, kNotAnswered, kCancelled };

// GETs `url`, following redirects that stay on `site`; the body of a 2xx answer in `body`.
FetchResult FetchPage(CURL* c, std::string url, const Target& site, int timeoutSeconds,
                      Progress& progress, std::string& body) {
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        Fetch f;
        f.progress = &progress;
        // Reset clears the previous hop's options, so each one is set again.
        curl_easy_reset(c);
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        // curl does not follow redirects itself, so every Location can be checked against the site
        // below.
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT,
                         static_cast<long>(timeoutSeconds > 0 ? timeoutSeconds : 20));
        // Timeouts must not rely on signals, since this may run on a worker thread.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &f);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &f);
        curl_easy_setopt(c, CURLOPT_USERAGENT, "Quillorbit");
        const CURLcode rc = curl_easy_perform(c);
        if (rc == CURLE_ABORTED_BY_CALLBACK) return FetchResult::kCancelled;
        // A write error from the size limit still leaves a response whose status decides.
        if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && f.truncated))
            return FetchResult::kNotAnswered;
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 && status < 300) {
            body = std::move(f.body);
            return FetchResult::kOk;
        }
        char* location = nullptr;
        if (status < 300 || status >= 400 ||
            curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
            return FetchResult::kNotAnswered;
        // A redirect may change the path, or http to https, but never the server.
        std::optional<Target> next = TargetOf(location);
        if (!next || next->host != site.host ||
            (next->port != site.port &&
             !(next->scheme != site.scheme && next->port == DefaultPort(next->scheme))))
            return FetchResult::kNotAnswered;
        // Copied, as the location string belongs to the curl handle, which the next hop resets.
        url = location;
    }
    // Reached when six hops in a row all redirected.
    return FetchResult::kNotAnswered;
}

std::string LastSegment(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

Result<int> BuildDocNameList(store::Database& db) {
    try {
        // OR IGNORE skips rows the table's constraints refuse instead of failing the statement.
        db.MustPrepare("INSERT OR IGNORE INTO " + DocNamesTable() +
                       " (DOC_REALNAME, DOC_ALIAS) SELECT DISTINCT FILE_NAME, NULL FROM LOG "
                       "WHERE FILE_NAME IS NOT NULL AND FILE_NAME <> '' ORDER BY FILE_NAME")
            .Run();
        // Counts only the rows this INSERT added.
        return db.Changes();
    } catch (const Error& e) {
        return e.status();
    }
}

Status EmptyDocNameList(store::Database& db) {
    return db.Exec("DELETE FROM " + DocNamesTable());
}

std::optional<std::string> PageTitle(std::string_view source) {
    std::string opening;
    size_t start = 0;
    // After a final newline start equals the size, giving one last empty line before the break.
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos) end = source.size();
        std::string line(source.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Tags are found in a lower-cased copy and the positions used on the original line, so the
        // title keeps its case.
        const std::string lower = ToLower(line);
        const size_t open = lower.find("<title>");
        const size_t close = lower.find("</title>");
        if (close != std::string::npos) {
            if (open != std::string::npos && open < close)
                return line.substr(open + 7, close - open - 7);
            // The pieces join with nothing between: "<title>My" then "Page</title>" gives
            // "MyPage". With no opening seen, "foo</title>" gives "foo".
            return opening + line.substr(0, close);
        }
        // A later unclosed "<title>" replaces the earlier piece.
        if (open != std::string::npos) opening = line.substr(open + 7);
        if (end == source.size()) break;
        start = end + 1;
    }
    return std::nullopt;
}

bool IsWebPage(std::string_view path) {
    const std::string name = LastSegment(path);
    // Only the last segment's extension counts, compared with case: "INDEX.HTML" and
    // "dir.html/page" are not web pages.
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    const std::string ext = name.substr(dot);
    return ext == ".htm" || ext == ".html" || ext == ".shtml";
}

Result<std::string> DocumentUrl(std::string_view httpAddress, std::string_view path) {
    std::string address = Trim(httpAddress);
    std::string scheme = "http";
    if (IStartsWith(address, "http://")) {
        address.erase(0, 7);
    } else if (IStartsWith(address, "https://")) {
        address.erase(0, 8);
        scheme = "https";
    }
    const size_t slash = address.find('/');
    const std::string authority = address.substr(0, slash);
    std::string base = slash == std::string::npos ? std::string() : address.substr(slash);
    // Only letters, digits and ".-:[]" are allowed, so no user part, query or fragment can enter
    // the authority.
    for (unsigned char c : authority)
        if (!std::isalnum(c) &&
            std::string_view(".-:[]").find(static_cast<char>(c)) == std::string_view::npos)
            return Status::Invalid("The Http Server address \"" + std::string(httpAddress) +
                                   "\" is not a host name");
    Result<HostPort> hp = ParseHostPort(authority);
    if (!hp) return hp.status();
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::string document(path);
    if (document.empty() || document.front() != '/') document.insert(0, "/");
    return scheme + "://" + hp->UrlAuthority() + EncodePath(base + document);
}

Result<std::vector<DocName>> ListDocNames(store::Database& db) {
    std::vector<DocName> rows;
    try {
        store::Statement st = db.MustPrepare("SELECT DOC_REALNAME, DOC_ALIAS FROM " +
                                             DocNamesTable() + " ORDER BY DOC_REALNAME");
        while (st.Step()) rows.push_back({st.Text(0), st.Text(1)});
    } catch (const Error& e) {
        return e.status();
    }
    return rows;
}

Result<AutoNameOutcome> AutoNameDocuments(store::Database& db, const AutoNameOptions& options,
                                          Progress& progress) {
    if (Trim(options.httpAddress).empty()) return Status::Invalid(kHttpAddressMissing);
    // The URL of "/" gives the site's scheme, host and port, checked once before any row and held
    // against every redirect.
    Result<std::string> probe = DocumentUrl(options.httpAddress, "/");
    if (!probe) return probe.status();
    const std::optional<Target> site = TargetOf(*probe);
    if (!site) return Status::Invalid("The Http Server address cannot be read");

    // All rows are read before any UPDATE, so no write happens while the SELECT is stepping.
    QUILL_ASSIGN_OR_RETURN(const std::vector<DocName> rows, ListDocNames(db));

    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return Status::Internal("libcurl could not be initialised");

    AutoNameOutcome out;
    out.rows = static_cast<int>(rows.size());
    // Only a successful UPDATE counts as named; a failing one is passed over.
    auto post = [&](const std::string& realName, const std::string& alias) {
        try {
            db.MustPrepare("UPDATE " + DocNamesTable() +
                           " SET DOC_ALIAS = ?2 WHERE DOC_REALNAME = ?1")
                .Bind(1, realName)
                .Bind(2, CutToChars(ToValidUtf8(alias), kAliasWidth))
                .Run();
            ++out.named;
        } catch (const Error&) {
            // A row that cannot be written keeps its name; the run goes on.
        }
    };
    int done = 0;
    for (const auto& [realName, alias] : rows) {
        if (options.workingOn) options.workingOn(realName);
        // Empty and "/" rows are passed over but still count toward the percent.
        if (realName.empty() || realName == "/") {
        } else if (!IsWebPage(realName)) {
            post(realName, realName);
        } else if (!(options.skipNamed && !alias.empty() && alias != realName)) {
            Result<std::string> url = DocumentUrl(options.httpAddress, realName);
            std::string body;
            // Counted even when no URL could be built; that row then counts as unanswered.
            ++out.fetched;
            const FetchResult r =
                url ? FetchPage(curl.get(), *url, *site, options.timeoutSeconds, progress, body)
                    : FetchResult::kNotAnswered;
            if (r == FetchResult::kOk) {
                std::optional<std::string> title = PageTitle(ToValidUtf8(body));
                // front() is safe here, empty names having been passed over.
                std::string path = realName.front() == '/' ? realName : "/" + realName;
                post(realName, title ? *title : path);
            } else if (r == FetchResult::kNotAnswered) {
                ++out.unanswered;
            }
        }
        ++done;
        // The 64-bit product cannot overflow, and out.rows is never zero inside the loop: 3 of 7
        // rows gives 42.
        progress.SetPercent(static_cast<int>(static_cast<int64_t>(done) * 100 / out.rows));
        if (progress.Cancelled()) {
            out.cancelled = true;
            break;
        }
    }
    return out;
}

}  // namespace quill::maint
