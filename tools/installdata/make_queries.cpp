// make_queries: builds the installed query book Queries.DAT from .sql text files.
//
//   make_queries --out DIR FILE.sql...
//
// Each file holds one query: a header of "--" comment lines, then the statement as the query
// book stores it (unexpanded, with its parameter macros and marker line).
//
//   -- Name: Hits by Country
//   -- Author: Quillorbit
//   -- Site: ( All Sites )          (optional; this is the default)
//   -- Description: First line of the description,
//   --   further lines continue it.
//
//   SELECT ...
//
// Queries are stored in the order of the files given. The book is written into
// DIR/Queries.DAT, replacing it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "store/schema.h"
#include "store/sqlite_db.h"
#include "table_build.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxName = 60;
constexpr size_t kMaxSite = 40;
constexpr size_t kMaxAuthor = 20;
// What the query book's save dialog stores for a query that serves every site.
constexpr const char* kAllSites = "( All Sites )";

struct Query {
    std::string name, site = kAllSites, author, description, sql;
};

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "make_queries: %s\n", message.c_str());
    std::exit(1);
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

Query ReadQuery(const fs::path& path) {
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path.string());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }

    Query q;
    size_t i = 0;
    std::string* continued = nullptr;  // the header field that bare "--" lines continue
    for (; i < lines.size() && StartsWith(lines[i], "--"); ++i) {
        std::string text = Trim(lines[i].substr(2));
        size_t colon = text.find(':');
        std::string key = colon == std::string::npos ? "" : text.substr(0, colon);
        std::string value = colon == std::string::npos ? "" : Trim(text.substr(colon + 1));
        if (key == "Name") {
            q.name = value, continued = nullptr;
        } else if (key == "Author") {
            q.author = value, continued = nullptr;
        } else if (key == "Site") {
            q.site = value, continued = nullptr;
        } else if (key == "Description") {
            q.description = value, continued = &q.description;
        } else if (continued && !text.empty()) {
            *continued += " " + text;
        } else if (!text.empty()) {
            Fail(path.string() + ":" + std::to_string(i + 1) + ": unknown header line");
        }
    }
    while (i < lines.size() && Trim(lines[i]).empty()) ++i;
    size_t end = lines.size();
    while (end > i && Trim(lines[end - 1]).empty()) --end;
    for (size_t k = i; k < end; ++k) q.sql += lines[k] + (k + 1 < end ? "\n" : "");

    if (q.name.empty() || q.name.size() > kMaxName)
        Fail(path.string() + ": needs a Name of 1 to 60 characters");
    if (q.author.size() > kMaxAuthor)
        Fail(path.string() + ": the Author has more than 20 characters");
    if (q.site.empty() || q.site.size() > kMaxSite)
        Fail(path.string() + ": the Site needs 1 to 40 characters");
    if (q.sql.empty()) Fail(path.string() + ": no statement");
    return q;
}

void WriteBook(const fs::path& out, const std::vector<Query>& queries) {
    using namespace quill;
    installdata::BuildTableBeside(
        out, store::Table::Queries, store::CreateQueriesTable,
        [&](store::Database& db) {
            auto insert = db.Prepare(
                "INSERT INTO Queries (QUERY_NAME, QUERY_SITE, QUERY_AUTHOR, QUERY_DESC, QUERY_SQL) "
                "VALUES (?, ?, ?, ?, ?)");
            if (!insert.ok()) Fail(insert.status().message());
            for (const Query& q : queries) {
                insert->Reset();
                insert->Bind(1, q.name).Bind(2, q.site).Bind(3, q.author);
                insert->Bind(4, q.description).Bind(5, q.sql);
                insert->Run();
            }
        },
        Fail);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || std::string(argv[1]) != "--out") {
        std::fprintf(stderr, "usage: make_queries --out DIR FILE.sql...\n");
        return 2;
    }
    fs::path out = argv[2];
    std::vector<Query> queries;
    std::set<std::string> names;
    for (int i = 3; i < argc; ++i) {
        Query q = ReadQuery(argv[i]);
        if (!names.insert(q.name).second) Fail("the name \"" + q.name + "\" is used twice");
        queries.push_back(std::move(q));
    }
    WriteBook(out, queries);
    std::printf("make_queries: %zu queries in %s\n", queries.size(), out.string().c_str());
    return 0;
}
