// quillorbit book list|show|save|delete: the query book from the command line.
#include <algorithm>
#include <iostream>

#include "base/paths.h"
#include "base/utf8.h"
#include "cli/command.h"
#include "query/query_book.h"
#include "store/workspace.h"

namespace quill::cli {

namespace {

// After each specific argument error below, this text is printed as well.
constexpr const char* kUsage =
    "Usage: quillorbit book list [--site NAME]\n"
    "       quillorbit book show NAME\n"
    "       quillorbit book save NAME (--sql SQL | --sql-file FILE) [--author A]\n"
    "                 [--for-site SITE] [--description TEXT] [--overwrite]\n"
    "       quillorbit book delete NAME\n"
    "list shows every query (name, site, author); with --site only the queries saved for that\n"
    "site. save stores the statement unexpanded, for \"( All Sites )\" unless --for-site names\n"
    "a site; a query of the same name is replaced only with --overwrite.\n";

// Store failures always end with kExitFailure, never kExitUsage.
int Fail(Context& ctx, const Status& s) {
    ctx.err << "quillorbit: " << s.message() << "\n";
    return kExitFailure;
}

}  // namespace

int BookCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    // "overwrite" is a flag and the other options take a value; when ParseOrUsage returns false it
    // has already chosen the exit code.
    if (!ParseOrUsage(ctx, argv,
                      {{"site"},
                       {"sql"},
                       {"sql-file"},
                       {"author"},
                       {"for-site"},
                       {"description"},
                       {"overwrite", false}},
                      kUsage, args, code)) {
        return code;
    }
    const auto& pos = args.Positional();
    std::string verb = pos.empty() ? "" : pos[0];
    bool needsName = verb == "show" || verb == "save" || verb == "delete";
    // Accepts only "list" alone, or show, save or delete with exactly one name. Example: "book
    // show a b" has three positional words and is rejected here.
    if (!(verb == "list" && pos.size() == 1) && !(needsName && pos.size() == 2)) {
        ctx.err << "quillorbit: book takes list, or show, save or delete with one query name\n"
                << kUsage;
        return kExitUsage;
    }
    std::string sql;
    if (verb == "save") {
        // Comparing the two Has results rejects both the case of both options and the case of
        // neither.
        if (args.Has("sql") == args.Has("sql-file")) {
            ctx.err << "quillorbit: book save takes --sql SQL or --sql-file FILE\n" << kUsage;
            return kExitUsage;
        }
        if (auto s = args.Value("sql")) sql = *s;
        // An unreadable file ends the command before the workspace is opened.
        if (auto f = args.Value("sql-file"); f && !ReadFile(*f, sql)) {
            ctx.err << "quillorbit: cannot read " << *f << "\n";
            return kExitFailure;
        }
    }

    // The workspace is opened only after every argument check has passed; if it cannot be opened,
    // this returns kExitFailure without a message of its own.
    store::Workspace* ws = ctx.OpenWorkspace();
    if (!ws) return kExitFailure;
    store::Database& db = ws->db();

    if (verb == "list") {
        // With --site, names are printed in the order ListQueryNames gives them; without it, every
        // entry is sorted by name here.
        if (auto site = args.Value("site")) {
            auto names = query::ListQueryNames(db, *site);
            if (!names) return Fail(ctx, names.status());
            for (const auto& n : *names) ctx.out << n << "\n";
            return kExitOk;
        }
        auto all = query::ListQueries(db);
        if (!all) return Fail(ctx, all.status());
        // std::sort is not stable, so entries with equal names can come out in either order.
        std::sort(all->begin(), all->end(),
                  [](const auto& a, const auto& b) { return a.name < b.name; });
        // Every field goes through ForTerminal, as in the show output, with one tab between
        // fields.
        for (const auto& e : *all)
            ctx.out << ForTerminal(e.name) << "\t" << ForTerminal(e.site) << "\t"
                    << ForTerminal(e.author) << "\n";
        return kExitOk;
    }

    // Two positional words are guaranteed here by the check above, because list has already
    // returned.
    const std::string& name = pos[1];
    if (verb == "show") {
        auto entry = query::FindQuery(db, name);
        if (!entry) return Fail(ctx, entry.status());
        // The outer result fails only on a store error; an empty optional inside it means no query
        // has that name.
        if (!entry->has_value()) {
            ctx.err << "quillorbit: the query book has no query named \"" << name << "\"\n";
            return kExitFailure;
        }
        const query::BookEntry& e = **entry;
        // The book is a shared file: what it holds is shown, never obeyed by the terminal.
        const std::string sql = ForTerminal(e.sql, true);
        ctx.out << "Name: " << ForTerminal(e.name) << "\nSite: " << ForTerminal(e.site)
                << "\nAuthor: " << ForTerminal(e.author)
                << "\nDescription: " << ForTerminal(e.description, true) << "\n\n"
                << sql << (sql.empty() || sql.back() == '\n' ? "" : "\n");
        return kExitOk;
    }
    if (verb == "delete") {
        auto deleted = query::DeleteQuery(db, name);
        if (!deleted) return Fail(ctx, deleted.status());
        // A false value means no query matched the name.
        if (!*deleted) {
            ctx.err << "quillorbit: the query book has no query named \"" << name << "\"\n";
            return kExitFailure;
        }
        ctx.out << "Deleted " << name << "\n";
        return kExitOk;
    }

    query::BookEntry e;
    e.name = name;
    // Without --for-site the entry is saved for query::kAllSites, and the site check below is
    // skipped.
    e.site = args.Value("for-site").value_or(query::kAllSites);
    e.author = args.Value("author").value_or("");
    e.description = args.Value("description").value_or("");
    e.sql = sql;
    // A missing site counts as bad usage (2), while a failed lookup counts as failure (1).
    if (e.site != query::kAllSites) {
        auto site = ws->FindSite(e.site);
        if (!site) return Fail(ctx, site.status());
        if (!site->has_value()) {
            ctx.err << "quillorbit: there is no site named \"" << e.site << "\"\n";
            return kExitUsage;
        }
    }
    bool overwrite = args.Has("overwrite");
    // The callback receives the conflicting name and answers whether to replace it; here it
    // returns the --overwrite flag on every call.
    auto saved = query::SaveQuery(db, e, [&](const std::string&) { return overwrite; });
    if (!saved) return Fail(ctx, saved.status());
    // NotSaved is reported as a name already in use, with the hint to give --overwrite.
    if (*saved == query::SaveOutcome::NotSaved) {
        ctx.err << "quillorbit: A Query named " << e.name
                << " already exists; give --overwrite to replace it\n";
        return kExitFailure;
    }
    ctx.out << "Saved " << e.name << "\n";
    return kExitOk;
}

}  // namespace quill::cli
