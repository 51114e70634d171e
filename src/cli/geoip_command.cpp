// quillorbit geoip --info | --site NAME
// The country-by-address database: which file is in use, and applying it to stored hits.
#include <iostream>
#include <memory>
#include <string>

#include "base/number_format.h"
#include "cli/command.h"
#include "cli/site_access.h"
#include "resolve/address_countries.h"
#include "store/country_database.h"
#include "store/workspace.h"

namespace quill::cli {

namespace {

// Serves the geoip command in two modes that exclude each other. With --info it prints which
// country database file the settings pick and what that file says about itself. With --site it
// opens a site and runs the database over the hits the site already stores. Both modes find the
// file through CountryDatabasePath from settings and a root, and both exit with failure when the
// file cannot be opened. The site run shows a progress bar that Ctrl+C can stop, then prints
// counts; a stopped run also exits with failure.
constexpr const char* kUsage =
    "Usage: quillorbit geoip --info\n"
    "       quillorbit geoip --site NAME\n"
    "--info shows the country-by-address database in use (the setting CountryDatabase, else\n"
    "the one installed with the program), its build date and licence, and whether imports\n"
    "use it (the setting CountryByAddress).\n"
    "--site gives the hits the site already holds the database's countries: hits of an\n"
    "address get its country, hits rewritten with a cached host name the country of its\n"
    "address. Hits the database does not know keep theirs. Ctrl+C stops and keeps what was\n"
    "done.\n";

int PrintInfo(Context& ctx, const store::Workspace& ws) {
    const std::filesystem::path file = store::CountryDatabasePath(ws.settings(), ws.Root());
    auto database = store::CountryDatabase::Open(file);
    // The import setting is printed before the open is checked, so its on/off state shows even
    // when the database file cannot be read.
    ctx.out << "Countries by address: " << (ws.settings().countryByAddress ? "on" : "off")
            << " (setting CountryByAddress)\n";
    if (!database.ok()) {
        ctx.err << "quillorbit: " << database.status().message() << "\n";
        return kExitFailure;
    }
    const store::CountryDatabaseInfo& info = (*database)->info();
    ctx.out << "Database: " << info.file.string() << "\n"
            << "Type: " << info.databaseType << "\n"
            << "Built: " << info.buildDate << "\n";
    if (!info.description.empty()) ctx.out << "Description: " << info.description << "\n";
    // An empty licence prints a hint instead of a blank field, so the line always appears.
    ctx.out << "Licence: "
            << (info.licence.empty() ? "not stated beside the file (ask its provider)"
                                     : info.licence)
            << "\n";
    return kExitOk;
}

}  // namespace

int GeoipCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    if (!ParseOrUsage(ctx, argv, {{"info", false}, {"site"}}, kUsage, args, code)) return code;
    // Exactly one mode is allowed: Has() being equal for both flags means neither or both were
    // given, e.g. "geoip --info --site x" gets the usage text, as does any positional word.
    if (args.Has("info") == args.Has("site") || !args.Positional().empty()) {
        ctx.err << kUsage;
        return kExitUsage;
    }
    if (args.Has("info")) {
        store::Workspace* ws = ctx.OpenWorkspace();
        return ws ? PrintInfo(ctx, *ws) : kExitFailure;
    }
    SiteAccess access;
    if (int rc = OpenSite(ctx, *args.Value("site"), access); rc != kExitOk) return rc;
    // The path comes from the site snapshot's settings and root, not from the workspace settings
    // that --info reads.
    auto database = store::CountryDatabase::Open(
        store::CountryDatabasePath(access.snap.settings, access.snap.root));
    if (!database.ok()) {
        ctx.err << "quillorbit: " << database.status().message() << "\n";
        return kExitFailure;
    }
    TerminalProgress progress(ctx);
    // The immediately invoked lambda limits InterruptCancels to the apply call alone, so Ctrl+C
    // handling ends before Finish and the summary lines.
    Result<resolve::AddressCountrySummary> result = [&] {
        InterruptCancels interrupt(progress);
        return resolve::ApplyCountryDatabase(access.db, **database, access.ws->CountryCodes(),
                                             access.ws->CountryNames(), progress);
    }();
    progress.Finish();
    if (!result.ok()) {
        ctx.err << "quillorbit: " << result.status().message() << "\n";
        return kExitFailure;
    }
    ctx.out << FormatCount(result->visitors) << " visitors, " << FormatCount(result->known)
            << " with a country from the database, " << FormatCount(result->hitsUpdated)
            << " hits updated\n";
    if (result->cancelled) ctx.out << "Cancelled: the updates made so far were committed\n";
    // A cancelled run exits with failure even though its updates were committed, so the exit code
    // tells a full pass from a stopped one.
    return result->cancelled ? kExitFailure : kExitOk;
}

}  // namespace quill::cli
