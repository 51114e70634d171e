// quillorbit report --site NAME [--from YYYY-MM-DD --to YYYY-MM-DD] [--sections LIST] [--out DIR]
//                   [--theme classic|modern]
#include <algorithm>
#include <chrono>
#include <ctime>
#include <ostream>
#include <string>
#include <string_view>

#include "base/number_format.h"
#include "base/strings.h"
#include "cli/command.h"
#include "cli/site_access.h"
#ifdef QUILL_HAVE_REPORT_IMAGES
#include "reports/chart_images.h"
#include "reports/map_images.h"
#endif
#include "reports/report_generator.h"
#include "store/hit_dates.h"
#include "store/workspace.h"

namespace quill::cli {

namespace {

// The sections in two columns, numbered as --sections takes them.
std::string SectionList() {
    // Left column rows, rounded up. With 5 sections there would be 3 rows: 0 to 2 on the left, and
    // 3 and 4 on the right.
    const int rows = (reports::kSectionCount + 1) / 2;
    size_t width = 0;  // of the left column: its longest item, number and two blanks
    for (int i = 0; i < rows; ++i)
        width = std::max(width, std::string_view(reports::SectionItemText(i)).size() + 7);
    std::string list;
    for (int i = 0; i < rows; ++i) {
        std::string line = std::to_string(i);
        // The number is right-aligned in 4 columns, as in "   7 ".
        line = std::string(4 - line.size(), ' ') + line + ' ' + reports::SectionItemText(i);
        // The last row gets a right item only when one exists; otherwise it is not padded out.
        if (const int right = i + rows; right < reports::kSectionCount) {
            line.resize(width, ' ');
            line += std::to_string(right) + ' ' + reports::SectionItemText(right);
        }
        (list += line) += '\n';
    }
    return list;
}

// Built once on first use, because the text includes the section count and the generated list.
const std::string& Usage() {
    static const std::string usage =
        "Usage: quillorbit report --site NAME [--from YYYY-MM-DD --to YYYY-MM-DD]\n"
        "                         [--sections all|0,3,7-9] [--out DIR] [--theme classic|modern]\n"
        "                         [--timings]\n"
        "Builds the HTML traffic report of a site and prints the path of its main page:\n"
        "default.htm of the classic frameset, or index.html of the modern theme (one\n"
        "self-contained page). Without --theme the site's ReportTheme setting decides\n"
        "(Classic unless set to Modern).\n"
        "Without dates the report covers every day of the site's hits (--range FROM..TO says\n"
        "the same as --from and --to). Without --sections the\n"
        "site's stored choice of sections is used, or all " +
        std::to_string(reports::kSectionCount) + " when none is stored. Sections:\n" +
        SectionList() +
        "The report goes to Html/<site>/ in the workspace (or DIR); every file in that\n"
        "folder is replaced. A DIR that holds other files than a report's is refused.\n"
        "--timings prints the seconds each section took.\n";
    return usage;
}

// "all" or numbers and ranges separated by commas ("0,3,7-9").
bool ParseSections(const std::string& text, reports::SectionSelection& selection) {
    // Cleared first, so only the listed sections end up selected.
    selection.fill(false);
    if (IEquals(Trim(text), "all")) {
        selection.fill(true);
        return true;
    }
    bool any = false;
    for (const std::string& part : Split(text, ',')) {
        std::string item = Trim(part);
        long long first = 0, last = 0;
        // The search starts at index 1, so a leading minus stays part of the number. "-3" parses
        // as -3 and is refused below, instead of being read as a range.
        size_t dash = item.find('-', 1);
        if (dash == std::string::npos) {
            if (!ParseInt(item, first)) return false;
            last = first;
        } else if (!ParseInt(item.substr(0, dash), first) ||
                   !ParseInt(item.substr(dash + 1), last)) {
            return false;
        }
        // Each item must satisfy 0 <= first <= last < kSectionCount. For example, "0,3,7-9"
        // selects 0, 3, 7, 8 and 9, while "9-7" is refused.
        if (first < 0 || last >= reports::kSectionCount || first > last) return false;
        for (long long n = first; n <= last; ++n) selection[static_cast<size_t>(n)] = true;
        any = true;
    }
    // Without at least one valid item the text is refused, so nothing is built with no sections.
    return any;
}

// One bar per section on a terminal; the build log's notable lines as plain lines.
class CliReportProgress : public reports::ReportProgress {
public:
    using Clock = std::chrono::steady_clock;
    explicit CliReportProgress(Context& ctx) : m_bar(ctx) {}
    // Closes the previous section, recording its timing, before starting this one. The caption
    // counts from one, as in "[2/10] " plus the section's name.
    void SectionStarted(int section, int position, int count) override {
        EndSection();
        m_section = section;
        m_started = Clock::now();
        m_cpuStarted = std::clock();
        m_bar.SetCaption("[" + std::to_string(position + 1) + "/" + std::to_string(count) + "] " +
                         reports::SectionItemText(section));
        m_bar.SetPercent(0);
        m_inSection = true;
    }
    void SetSectionPercent(int percent) override {
        // Ignored between sections, so a late update cannot move a closed bar.
        if (m_inSection) m_bar.SetPercent(percent);
    }
    // An overall percentage means the builder has left the current section, so that section's
    // timing is closed.
    void SetPercent(int) override { EndSection(); }
    void Log(const std::string& line) override {
        // These per-step lines are dropped; the captions already show the same progress.
        if (line.rfind("Extracting Data for: ", 0) == 0 || line.rfind("Building ", 0) == 0 ||
            line == "Report Build Complete")
            return;
        m_bar.Log(line);
    }
    void Finish() {
        EndSection();
        m_bar.Finish();
    }
    // Seconds per section, in build order.
    struct Timing {
        int section;
        double wall;  // seconds
        double cpu;   // seconds of this process
    };
    const std::vector<Timing>& timings() const { return m_timings; }

private:
    // Runs only once per section because of m_inSection. Wall time comes from the steady clock;
    // CPU time comes from std::clock for this process only.
    void EndSection() {
        if (!m_inSection) return;
        m_bar.SetPercent(100);
        m_inSection = false;
        m_timings.push_back({m_section,
                             std::chrono::duration<double>(Clock::now() - m_started).count(),
                             static_cast<double>(std::clock() - m_cpuStarted) / CLOCKS_PER_SEC});
    }
    TerminalProgress m_bar;
    bool m_inSection = false;
    int m_section = 0;
    Clock::time_point m_started;
    std::clock_t m_cpuStarted = 0;
    std::vector<Timing> m_timings;
};

}  // namespace

// Options are checked before the site is opened. The database is connected next, and open dates
// are filled from the hits. The request is then built, validated and handed to BuildReport. The
// only line on standard output is the main page's path.
int ReportCommand(Context& ctx, const std::vector<std::string>& argv) {
    Args args;
    int code = kExitOk;
    if (!ParseOrUsage(ctx, argv,
                      {{"site"},
                       {"from"},
                       {"to"},
                       {"range"},
                       {"sections"},
                       {"out"},
                       {"theme"},
                       {"timings", false}},
                      Usage().c_str(), args, code))
        return code;
    if (!args.Has("site") || !args.Positional().empty()) {
        ctx.err << Usage();
        return kExitUsage;
    }
    Period period;
    if (!ParsePeriod(ctx, args, period)) return kExitUsage;
    std::optional<Date> from = period.from, to = period.to;
    // Starts with nothing selected. Without --sections, the site's stored choice replaces it
    // below.
    reports::SectionSelection sections{};
    if (auto text = args.Value("sections")) {
        if (!ParseSections(*text, sections)) {
            ctx.err << "quillorbit: --sections takes \"all\" or section numbers 0 to "
                    << reports::kSectionCount - 1 << " such as 0,3,7-9\n";
            return kExitUsage;
        }
    }

    std::optional<reports::ReportTheme> theme;
    if (auto text = args.Value("theme")) {
        theme = reports::ParseReportTheme(*text);
        if (!theme) {
            ctx.err << "quillorbit: --theme takes classic or modern\n";
            return kExitUsage;
        }
    }

    SiteAccess access;
    // kNone opens the site without connecting its tables; Connect below does that with its own
    // bar.
    if (int rc = OpenSite(ctx, *args.Value("site"), access, SiteConnection::kNone); rc != kExitOk)
        return rc;
    store::Workspace* ws = access.ws;
    store::WorkspaceSnapshot& snap = access.snap;
    const std::string& site = snap.site.name;

    if (!args.Has("sections"))
        sections = reports::DefaultReportSelection(ws->ReportsIniPath(), site);

    TerminalProgress opening(ctx);
    Result<store::Database> db = store::Workspace::Connect(snap, &opening);
    if (!db) {
        ctx.err << "quillorbit: " << db.status().message() << "\n";
        return kExitFailure;
    }
    // Only a missing end is filled from the hits; a given date is kept. With no hits at all, both
    // ends become today and the build still goes ahead.
    if (!from || !to) {
        auto range = store::HitDateRange(*db);
        if (!range) {
            ctx.err << "quillorbit: " << range.status().message() << "\n";
            return kExitFailure;
        }
        std::optional<std::pair<Date, Date>> dates = *range;
        if (!dates) {
            ctx.err << "quillorbit: the site \"" << site
                    << "\" has no hits; the report's tables are empty\n";
            dates = std::make_pair(Date::Today(), Date::Today());
        }
        if (!from) from = dates->first;
        if (!to) to = dates->second;
    }

    reports::ReportRequest request;
    request.siteName = site;
    request.from = *from;
    request.to = *to;
    request.sections = sections;
    request.outputDir = ws->SiteHtmlDir(site);
    if (auto out = args.Value("out")) {
        // Made absolute so a relative DIR refers to the current directory. The folder is refused
        // if it already holds anything other than a report's files.
        request.outputDir = std::filesystem::absolute(*out);
        if (!reports::HoldsOnlyReportFiles(request.outputDir)) {
            ctx.err << "quillorbit: " << request.outputDir.string()
                    << " holds files that are not part of a report; choose an empty folder\n";
            return kExitUsage;
        }
    }
    request.tempDir = ws->TempDir();
    request.enginesIni = ws->EnginesIniPath();
    // --theme wins; otherwise the site's stored theme decides.
    request.theme = theme.value_or(reports::LoadReportTheme(ws->ReportsIniPath(), site));
    request.mapFile = ws->MapDataDir() / "wrldcmpl.dat";
    request.modernSpiders = ws->settings().modernSpiders;
#ifdef QUILL_HAVE_REPORT_IMAGES
    request.images = reports::MapImageMaker(request.mapFile, reports::ChartImageMaker());
#else
    if (request.theme == reports::ReportTheme::Classic)
        ctx.err
            << "quillorbit: note: this build has no Qt Widgets: the report has no charts or maps\n";
#endif
    // Checked only after every field is filled, so the whole request is validated at once.
    if (Status valid = reports::ValidateReportRequest(request); !valid.ok()) {
        ctx.err << "quillorbit: " << valid.message() << "\n";
        return kExitUsage;
    }

    CliReportProgress progress(ctx);
    Result<reports::ReportOutcome> outcome = reports::BuildReport(*db, request, progress);
    // Finish closes the last section, so its timing is recorded even when the build failed. The
    // timings below are printed in either case.
    progress.Finish();
    if (args.Has("timings")) {
        double wall = 0, cpu = 0;
        ctx.err << "section  wall s   cpu s\n";
        for (const auto& t : progress.timings()) {
            // One line per section in build order, on standard error so the page path stays alone
            // on standard output. Sums follow on the "all" line.
            ctx.err << FormatFloat("#0", t.section) << "  " << FormatFloat("##0.000", t.wall)
                    << "  " << FormatFloat("##0.000", t.cpu) << "  "
                    << reports::SectionItemText(t.section) << "\n";
            wall += t.wall;
            cpu += t.cpu;
        }
        ctx.err << "all  " << FormatFloat("##0.000", wall) << "  " << FormatFloat("##0.000", cpu)
                << "\n";
    }
    if (!outcome) {
        ctx.err << "quillorbit: the report was not completed: " << outcome.status().message()
                << "\n";
        return kExitFailure;
    }
    // Skipped sections do not fail the command; their reasons were logged earlier through
    // progress.
    if (!outcome->skippedSections.empty())
        ctx.err << "quillorbit: " << outcome->skippedSections.size()
                << " section(s) skipped, see above\n";
    ctx.out << outcome->defaultHtm.string() << "\n";
    return kExitOk;
}

}  // namespace quill::cli
