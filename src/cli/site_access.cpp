/*
 * Holds the shared start-up steps of the commands that work on one site. These steps open the
 * workspace, take the named site's snapshot and, if asked, a database connection, and read the
 * --size and --from/--to/--range options. OpenDrawingTarget ties them together: it parses the size
 * and the range first, then opens the site with a connection, and when no range was given it takes
 * the span of the site's hit dates. ParseRangeOption builds on ParsePeriod, the only function here
 * that reads the date options. Each failure is printed to ctx.err and becomes an exit code or
 * false.
 */
#include "cli/site_access.h"

#include <ostream>
#include <string_view>

#include "base/strings.h"
#include "query/parameter_lists.h"
#include "reports/report_generator.h"
#include "store/hit_dates.h"
#include "store/sites.h"

namespace quill::cli {

int OpenSite(Context& ctx, const std::string& name, SiteAccess& site, SiteConnection connection,
             Progress* progress) {
    site.ws = ctx.OpenWorkspace();
    if (!site.ws) return kExitFailure;
    Result<store::WorkspaceSnapshot> snap = store::SiteSnapshot(*site.ws, name);
    if (!snap) {
        ctx.err << "quillorbit: " << snap.status().message() << "\n";
        // Only an unknown site name counts as a usage error; any other failure to take the
        // snapshot is kExitFailure.
        return snap.status().code() == StatusCode::kNotFound ? kExitUsage : kExitFailure;
    }
    site.snap = std::move(*snap);
    // With kNone, site.db stays default-constructed.
    if (connection == SiteConnection::kNone) return kExitOk;
    // A site whose indexes an import has put off is read once they are back: the wait is
    // told on the terminal.
    TerminalProgress opening(ctx);
    // A caller's progress is used when given; otherwise the local terminal bar is used. Finish
    // below ends that bar's line only if it drew.
    Result<store::Database> db =
        store::Workspace::Connect(site.snap, progress ? progress : &opening);
    opening.Finish();
    if (!db) {
        ctx.err << "quillorbit: " << db.status().message() << "\n";
        return kExitFailure;
    }
    site.db = std::move(*db);
    return kExitOk;
}

// Splits at the first x or X; for example "800x600" gives 800 and 600. Each side must lie in
// 50..10000 inclusive, so "40x600" is refused. width and height are written only on success.
bool ParseImageSize(const std::string& text, int& width, int& height) {
    size_t x = text.find_first_of("xX");
    long long w = 0, h = 0;
    if (x == std::string::npos || !ParseInt(text.substr(0, x), w) ||
        !ParseInt(text.substr(x + 1), h))
        return false;
    if (w < 50 || h < 50 || w > 10000 || h > 10000) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool ParsePeriod(Context& ctx, const Args& args, Period& period) {
    // Cleared first so that no earlier contents are returned along with the new ones.
    period = {};
    if (auto text = args.Value("range")) {
        // --range and --from/--to exclude each other.
        if (args.Has("from") || args.Has("to")) {
            ctx.err << "quillorbit: give the period as --from and --to or as --range, not both\n";
            return false;
        }
        std::optional<query::DateRange> range = query::ParseDateRange(Trim(*text));
        if (!range) {
            ctx.err << "quillorbit: --range takes FROM..TO, dates YYYY-MM-DD\n";
            return false;
        }
        period = {range->from, range->to};
        return true;
    }
    // Each end is read on its own; a missing one stays unset, and checking that both are present
    // is left to the caller.
    for (const char* name : {"from", "to"}) {
        auto text = args.Value(name);
        if (!text) continue;
        std::optional<Date> date = Date::Parse(Trim(*text));
        if (!date) {
            ctx.err << "quillorbit: --" << name << " takes a date YYYY-MM-DD\n";
            return false;
        }
        (std::string_view(name) == "from" ? period.from : period.to) = date;
    }
    return true;
}

bool ParseRangeOption(Context& ctx, const Args& args, std::optional<query::DateRange>& range) {
    range.reset();
    Period period;
    if (!ParsePeriod(ctx, args, period)) return false;
    // Neither end given is not an error: it returns true with range left unset.
    if (!period.from && !period.to) return true;
    if (!period.from || !period.to) {
        ctx.err << "quillorbit: --from and --to go together\n";
        return false;
    }
    // Equal dates pass and make a one-day range; only an end before the beginning is refused.
    if (*period.to < *period.from) {
        ctx.err << "quillorbit: The ending date must be after the beginning date\n";
        return false;
    }
    range = query::DateRange{*period.from, *period.to};
    return true;
}

int OpenDrawingTarget(Context& ctx, const Args& args, const char* drawing, int width, int height,
                      DrawingTarget& target) {
    target.width = width;
    target.height = height;
    // ParseImageSize writes into target only on success, so target keeps the defaults unless
    // --size parses.
    if (auto size = args.Value("size");
        size && !ParseImageSize(Trim(*size), target.width, target.height)) {
        ctx.err << "quillorbit: --size takes WIDTHxHEIGHT in pixels, such as " << width << "x"
                << height << "\n";
        return kExitUsage;
    }
    std::optional<query::DateRange> range;
    // Size and range are both checked before the site is opened.
    if (!ParseRangeOption(ctx, args, range)) return kExitUsage;
    SiteAccess& site = target.site;
    // --site is dereferenced unchecked, so the calling command must have made sure it was given.
    if (int rc = OpenSite(ctx, *args.Value("site"), site); rc != kExitOk) return rc;
    if (range) {
        target.range = *range;
        return kExitOk;
    }
    // The outer result carries a read error; an empty inner value means the site has no hits.
    auto dates = store::HitDateRange(site.db);
    if (!dates) {
        ctx.err << "quillorbit: " << dates.status().message() << "\n";
        return kExitFailure;
    }
    if (!*dates) {
        ctx.err << "quillorbit: the site \"" << site.snap.site.name << "\" has no hits; no "
                << drawing << " was drawn\n";
        return kExitFailure;
    }
    target.range = query::DateRange{(*dates)->first, (*dates)->second};
    return kExitOk;
}

}  // namespace quill::cli
