// quillorbit import --site NAME [--format NAME] FILE…
#include <ostream>
#include <string>

#include "base/number_format.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "cli/command.h"
#include "cli/site_access.h"
#include "import/import_driver.h"
#include "import/import_files.h"
#include "import/import_summary.h"
#include "resolve/resolution_pass.h"
#include "store/log_formats.h"
#include "store/schema.h"
#include "store/workspace.h"

namespace quill::cli {

namespace {

// Runs the import command. It checks the options and opens the site without a connection. It then
// builds ImportSettings from the site's snapshot, lets the command line override them, and
// connects with a CliImportProgress, so that the connection's own messages use the same terminal
// bar as the import. ImportFiles reads the files in the order given and calls back into that
// progress object for each file's counts, and into the fileDone hook for failures that
// FileFinished has not already reported. Afterwards the run summary is printed and, unless
// reclassifying, the resolution pass may run on the new visitor addresses. Any file left unread
// makes the exit a failure, whatever later steps do.
const std::string& Usage() {
    static const std::string usage =
        "Usage: quillorbit import --site NAME [--format " + store::LogFormatNames("|", false) +
        "] [--batch-rows N]\n"
        "                         [--resolve | --no-resolve | --reclassify] FILE...\n"
        "Imports access-log files into the site's hits: plain text, compressed (.gz, .bz2, .zst)\n"
        "or zip archives of such logs, read as streams (nothing is extracted). Without --format\n"
        "the site's log format is used; a site set to \"prompt\" needs --format. Lines already\n"
        "stored (same visitor, file, date and time) are counted as duplicates and not stored\n"
        "again. Lines longer than 64 KiB are dropped and counted.\n"
        "--batch-rows N commits after every N stored hits (besides every 2 seconds).\n"
        "When the site resolves addresses after import (or with --resolve), the new visitor\n"
        "addresses are then looked up by reverse DNS; --no-resolve leaves them for later.\n"
        "--reclassify stores nothing: it reads the files again and gives each of their hits\n"
        "that the site holds the robot flag (IS_ROBOT) and browser (BROWSER) of its agent, for\n"
        "hits stored before those columns were filled (the hits keep no agent of their own).\n";
    return usage;
}

// A progress bar on a terminal, and the speed and commit lines of the status window.
class CliImportProgress : public import::ImportProgress {
public:
    explicit CliImportProgress(Context& ctx) : m_ctx(ctx), m_bar(ctx) {}
    // Set before the first file so FileFinished reports reclassified hits instead of stored hits
    // and duplicates.
    bool reclassify = false;
    void FileStarted(const std::string& fileName, int64_t totalLines) override {
        m_bar.SetCaption("Importing: " + fileName);
        m_bar.SetCount(0, totalLines);
    }
    // The third argument is ignored; the bar needs only the position and total.
    void LineProgress(int64_t current, int64_t total, int) override {
        m_bar.SetCount(current, total);
    }
    // Status text is dropped; the terminal shows the bar and each file's result lines.
    void StatusLine(const std::string&) override {}
    // The index phase gets its own caption and bar: which index is built, how many are done.
    void IndexProgress(int built, int count) override {
        // Integer percent, e.g. 3 of 8 built gives 37; the caption changes only while indexes
        // remain, and a count of 0 shows 100 so the bar never divides by zero.
        if (built < count) m_bar.SetCaption(IndexPhaseText(built, count));
        m_bar.SetPercent(count > 0 ? built * 100 / count : 100);
    }
    // Restoring indexes when the site is opened, waiting for another writer.
    void SetCaption(const std::string& caption) override { m_bar.SetCaption(caption); }
    void SetPercent(int percent) override { m_bar.SetPercent(percent); }
    void Waiting(const std::string& text) override { m_bar.Waiting(text); }
    // What the import says once (the country database could not be read).
    void Log(const std::string& line) override { m_bar.Log("quillorbit: " + line); }
    void FileFinished(const import::FileResult& r) override {
        // The bar is finished before writing, so the file's counts follow it instead of mixing
        // with it.
        m_bar.Finish();
        std::ostream& out = m_ctx.out;
        out << r.path.filename().string() << ": " << FormatCount(r.linesRead) << " lines read, ";
        if (reclassify)
            out << FormatCount(r.hitsReclassified) << " hits reclassified, ";
        else
            out << FormatCount(r.hitsStored) << " hits stored, " << FormatCount(r.duplicates)
                << " duplicates, ";
        out << FormatCount(r.linesDropped) << " lines dropped, " << FormatFloat("0.0", r.seconds)
            << " s";
        if (r.cancelled) out << " (cancelled)";
        out << "\n";
        for (const std::string& reason : r.dropReasons)
            out << "  dropped " << ForTerminal(reason) << "\n";
        // dropReasons lists only some dropped lines; the rest are summed, e.g. 12 dropped with 5
        // reasons prints "… and 7 more".
        if (r.linesDropped > static_cast<int64_t>(r.dropReasons.size()))
            out << "  … and "
                << FormatCount(r.linesDropped - static_cast<int64_t>(r.dropReasons.size()))
                << " more\n";
        // The one place a file's reading error is told (a member's too, in an archive).
        if (!r.error.empty())
            m_ctx.err << "quillorbit: " << ForTerminal(r.path.string()) << ": "
                      << ForTerminal(r.error) << "\n";
    }

private:
    // Held by reference: the Context must outlive this object, as it does for ImportCommand's
    // local progress.
    Context& m_ctx;
    TerminalProgress m_bar;
};

}  // namespace

int ImportCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    if (!ParseOrUsage(ctx, argv,
                      {{"site"},
                       {"format"},
                       {"batch-rows"},
                       {"resolve", false},
                       {"no-resolve", false},
                       {"reclassify", false}},
                      Usage().c_str(), args, code))
        return code;
    // Counting the flags as ints enforces at most one of the three modes.
    if (int(args.Has("resolve")) + int(args.Has("no-resolve")) + int(args.Has("reclassify")) > 1) {
        ctx.err << "quillorbit: --resolve, --no-resolve and --reclassify exclude each other\n";
        return kExitUsage;
    }
    // Both a site and at least one file are required.
    if (!args.Has("site") || args.Positional().empty()) {
        ctx.err << Usage();
        return kExitUsage;
    }
    std::optional<store::LogFormat> format;
    if (auto name = args.Value("format")) {
        format = store::LogFormatFromName(*name);
        // A known name that is not a parsed format, such as the "prompt" setting, is refused like
        // an unknown name.
        if (!format || !store::IsParsedFormat(*format)) {
            ctx.err << "quillorbit: --format takes one of: " << store::LogFormatNames(" ", false)
                    << "\n";
            return kExitUsage;
        }
    }
    SiteAccess access;
    // kNone opens the site without a database connection; the connection is made further down,
    // once the settings are final and the progress object exists.
    if (int rc = OpenSite(ctx, *args.Value("site"), access, SiteConnection::kNone); rc != kExitOk)
        return rc;
    store::Workspace* ws = access.ws;
    store::WorkspaceSnapshot& snap = access.snap;

    import::ImportSettings settings = import::ImportSettings::From(snap);
    if (format) settings.logFormat = *format;
    if (auto rows = args.Value("batch-rows")) {
        long long n = 0;
        // A non-number and a zero or negative count are both usage errors, e.g. "--batch-rows 0".
        if (!ParseInt(*rows, n) || n < 1) {
            ctx.err << "quillorbit: --batch-rows takes a positive number\n";
            return kExitUsage;
        }
        settings.batchRows = n;
    }
    // Checked after the --format override, so a site set to "prompt" passes only when --format
    // supplied a parsed format.
    if (!store::IsParsedFormat(settings.logFormat)) {
        ctx.err << "quillorbit: the site's log format is \"prompt\": give --format\n";
        return kExitUsage;
    }
    settings.reclassifyOnly = args.Has("reclassify");
    CliImportProgress progress(ctx);
    progress.reclassify = settings.reclassifyOnly;
    // The progress object goes to Connect, so captions, percentages and waiting messages from
    // opening the site show on the same bar.
    Result<store::Database> db = store::Workspace::Connect(snap, &progress);
    if (!db) {
        ctx.err << "quillorbit: " << db.status().message() << "\n";
        return kExitFailure;
    }
    // A copy indexed by position, so the hook can name file i in messages.
    const std::vector<std::filesystem::path> files(args.Positional().begin(),
                                                   args.Positional().end());
    import::ImportFilesHooks hooks;
    // Failures outside the cases skipped below were not reported by FileFinished, so each gets one
    // message here, chosen by ImportFailure.
    hooks.fileDone = [&](size_t i, const import::ImportResult& r) {
        // A reading that ended on an error was told with the file's counts (FileFinished).
        if (r.ok() || r.failure == import::ImportFailure::kParserFailure ||
            r.failure == import::ImportFailure::kDamagedFile)
            return;
        // A file's name may be a server's (ftp get --import): shown through ForTerminal.
        const std::string file = ForTerminal(files[i].string());
        if (r.failure == import::ImportFailure::kMissingFile)
            ctx.err << "quillorbit: " << file << ": no such file\n";
        else if (r.failure == import::ImportFailure::kNotALogFile)  // a directory, a pipe …
            ctx.err << "quillorbit: " << ForTerminal(r.status.message()) << "\n";
        else if (r.failure == import::ImportFailure::kBrokenArchive)
            ctx.err << "quillorbit: " << file
                    << ": The file was not imported.  The unzip operation failed.\n";
        else
            ctx.err << "quillorbit: " << file << ": " << ForTerminal(r.status.message()) << "\n";
    };
    // Each file's counts arrive through progress.FileFinished, and its failures through
    // hooks.fileDone.
    const import::ImportFilesResult run =
        import::ImportFiles(*db, settings, files, progress, hooks);
    // Success needs every file read: e.g. with 3 files and one missing, filesRead is 2 and the
    // exit is a failure, whatever the other two stored.
    const int rc = run.filesRead == static_cast<int>(files.size()) ? kExitOk : kExitFailure;
    // The run's summary, worded as the window words it.
    if (!settings.reclassifyOnly) {
        const std::string summary = import::ImportSummaryText(run);
        // An empty summary prints nothing, not a blank line.
        if (!summary.empty()) ctx.out << ForTerminal(summary, true) << "\n";
    }
    // The site's AutoResolveIP runs the pass after an import that stored hits; --resolve asks
    // for it anyway, --no-resolve leaves it for later.
    const bool resolve = !args.Has("no-resolve") && !settings.reclassifyOnly &&
                         (run.runResolution || args.Has("resolve"));
    const std::vector<std::string>& candidates = run.candidates;
    // With no candidate addresses nothing is resolved, even when --resolve is given.
    if (resolve && !candidates.empty()) {
        TerminalProgress passProgress(ctx);
        passProgress.SetCaption("Resolving IP addresses");
        Result<resolve::ResolveSummary> pass = resolve::ResolveSiteAddresses(
            snap, ws->CountryCodes(), ws->CountryNames(), &candidates, passProgress);
        passProgress.Finish();
        if (!pass) {
            ctx.err << "quillorbit: resolution pass: " << pass.status().message() << "\n";
            // A failed pass turns the exit into failure even when every file was read.
            return kExitFailure;
        }
        ctx.out << FormatCount(pass->rows) << " addresses: " << FormatCount(pass->resolved)
                << " resolved, " << FormatCount(pass->notResolved) << " not resolved, "
                << FormatCount(pass->hitsUpdated) << " hits updated"
                << (pass->cancelled ? " (cancelled)" : "") << "\n";
    } else if (!candidates.empty() && !settings.reclassifyOnly) {
        ctx.out << FormatCount(static_cast<int64_t>(candidates.size()))
                << " addresses wait for reverse look-up (quillorbit resolve --site "
                << snap.site.name << ")\n";
    }
    return rc;
}

}  // namespace quill::cli
