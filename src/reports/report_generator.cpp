/*
 * Builds a report of the chosen sections into a fresh work folder beside the target and swaps it
 * into the target's place only at the end, so a failed or killed build leaves the previous report
 * as it was. BuildReport validates the request, sets on one SectionContext the aggregates the
 * chosen sections read, then for each section asks ExtractSection for a plan and runs its final
 * statement. The rows go either to the classic writer (with the caller's image maker) or to
 * ModernSectionOf, and the modern page is rendered once after the loop. WorkDirGuard deletes the
 * work folder on any early return. The remaining functions read and write a site's theme and
 * section selection in reports.ini.
 */
#include "reports/report_generator.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "base/ini_file.h"
#include "base/paths.h"
#include "base/short_date.h"
#include "base/strings.h"
#include "reports/html_writer.h"
#include "reports/modern_page.h"
#include "reports/section_charts.h"
#include "reports/svg_map.h"

namespace quill::reports {

namespace {

namespace fs = std::filesystem;
using store::Database;

// Keys in the site's section of reports.ini; the selection is stored as one '1' or '0' per
// section, in section order.
constexpr const char* kSelectionKey = "ReportsSelected";
constexpr const char* kThemeKey = "ReportTheme";

// Lines end in CRLF whatever the platform; binary mode keeps the stream from translating them. An
// existing file is truncated.
Status WriteLines(const fs::path& file, const std::vector<std::string>& lines) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) return Status::Io("cannot create " + file.string());
    for (const std::string& line : lines) out << line << "\r\n";
    out.close();
    // Checking after close also catches a write error that only shows when the buffer is flushed
    // at close.
    if (out.fail()) return Status::Io("cannot write " + file.string());
    return Status::Ok();
}

Status WriteText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) return Status::Io("cannot create " + file.string());
    out << text;
    out.close();
    if (out.fail()) return Status::Io("cannot write " + file.string());
    return Status::Ok();
}

// A report is built in a folder of its own beside the target and swapped in when it is
// complete: a build that is killed or fails leaves the previous report whole (a frameset
// never points at a page that is not there yet). The folder names carry the builder's process
// id so that a later build can clear what a killed one left without touching a running one.
std::string WorkPrefix(const fs::path& target, const char* kind) {
    // For a target "Html/site" and kind "building" this gives ".site.building-"; MakeWorkDir
    // appends the process id and a unique suffix, so a name reads ".site.building-<pid>-<six
    // chars>".
    return "." + target.filename().string() + "." + kind + "-";
}

void RemoveLeftovers(const fs::path& target) {
    std::error_code ec;
    const fs::path parent = target.parent_path();
    for (const char* kind : {"building", "previous"}) {
        const std::string prefix = WorkPrefix(target, kind);
        // With an error code the iterator ends at once when the parent cannot be read, so nothing
        // is removed.
        for (const fs::directory_entry& entry : fs::directory_iterator(parent, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.compare(0, prefix.size(), prefix) != 0 || !entry.is_directory(ec)) continue;
            // strtol stops at the '-' after the id; a name with no digits there gives 0, and such
            // a folder is removed.
            long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
            // Signal 0 only probes whether the process exists. The folder is kept when the id is
            // this process, the process exists, or the probe fails for any reason other than ESRCH
            // (for instance EPERM, a live process of another user).
            if (pid > 0 &&
                (pid == getpid() || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH))
                continue;  // its builder still runs
            fs::remove_all(entry.path(), ec);
        }
    }
}

Result<fs::path> MakeWorkDir(const fs::path& target, const char* kind) {
    std::string pattern = (target.parent_path() / WorkPrefix(target, kind)).string() +
                          std::to_string(getpid()) + "-XXXXXX";
    // mkdtemp replaces the six X characters in place and creates the folder, so afterwards
    // `pattern` holds the path that was created.
    if (!mkdtemp(pattern.data()))
        return Status::Io("cannot create a folder beside " + target.string());
    return fs::path(pattern);
}

// Puts the built folder in the target's place. The previous report's subfolders (not a
// report's own, so the user's) move into the new one; its files go.
Status SwapIn(const fs::path& built, const fs::path& target) {
    std::error_code ec;
    // First build of this target: a plain rename is enough.
    if (!fs::exists(target, ec)) {
        fs::rename(built, target, ec);
        return ec ? Status::Io("cannot move the report to " + target.string() + ": " + ec.message())
                  : Status::Ok();
    }
    // One atomic exchange where the file system offers it, else two renames.
    fs::path previous;
    // RENAME_EXCHANGE swaps both names at once; afterwards the path `built` holds the previous
    // report. Where it fails, the two-rename fallback runs.
    if (renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        previous = built;
    } else {
        // The created folder only reserves a unique name; it is removed so that the target can be
        // renamed onto that name.
        Result<fs::path> parked = MakeWorkDir(target, "previous");
        if (!parked) return parked.status();
        fs::remove(*parked, ec);
        fs::rename(target, *parked, ec);
        if (ec) return Status::Io("cannot replace " + target.string() + ": " + ec.message());
        fs::rename(built, target, ec);
        // If the new report cannot be moved in, the previous one is moved back (an error doing so
        // is ignored) and the first error is returned; between the two renames the target is
        // briefly absent.
        if (ec) {
            std::error_code back;
            fs::rename(*parked, target, back);
            return Status::Io("cannot replace " + target.string() + ": " + ec.message());
        }
        previous = *parked;
    }
    // A subfolder whose rename fails, for instance because the new report already holds a
    // non-empty folder of that name, is deleted with the rest by remove_all.
    for (const fs::directory_entry& entry : fs::directory_iterator(previous, ec)) {
        if (!entry.is_directory(ec)) continue;
        std::error_code moved;
        fs::rename(entry.path(), target / entry.path().filename(), moved);
    }
    fs::remove_all(previous, ec);
    return Status::Ok();
}

// Removes the work folder of a build that did not finish.
class WorkDirGuard {
public:
    explicit WorkDirGuard(fs::path dir) : m_dir(std::move(dir)) {}
    ~WorkDirGuard() {
        std::error_code ec;
        if (!m_dir.empty()) fs::remove_all(m_dir, ec);
    }
    // Called once the swap has succeeded; until then any return from BuildReport, an error status
    // included, deletes the work folder.
    void Release() { m_dir.clear(); }

private:
    fs::path m_dir;
};

// Besides the fixed names, "map" or "chart" followed by at least one digit and ".gif" or ".bmp"
// count. Example "chart12.gif": s=5, e=4, the size 11 exceeds 9, and the first non-digit from 5 is
// at 7, which equals 11-4, so true; "chart.gif" fails the size test and "map3x.gif" fails the
// digit test.
bool IsReportFileName(const std::string& name) {
    static const char* const fixed[] = {"default.htm", "contents.htm", "default1.htm",
                                        "summary.txt", "index.html"};
    for (const char* f : fixed)
        if (name == f) return true;
    for (const char* stem : {"map", "chart"}) {
        for (const char* ext : {".gif", ".bmp"}) {
            size_t s = std::char_traits<char>::length(stem),
                   e = std::char_traits<char>::length(ext);
            if (name.size() > s + e && name.compare(0, s, stem) == 0 &&
                name.compare(name.size() - e, e, ext) == 0 &&
                name.find_first_not_of("0123456789", s) == name.size() - e)
                return true;
        }
    }
    return false;
}

// The classic report's frameset and table of contents; returns the writer of its body page.
Result<THTMLMan> StartClassicReport(const ReportRequest& request, const std::vector<int>& chosen,
                                    const fs::path& out) {
    // Frameset with the contents in a 20% frame named "toc" and the body in an 80% frame named
    // "main", which the contents links target.
    QUILL_RETURN_IF_ERROR(
        WriteLines(out / "default.htm",
                   {"<html>", "<head>", "<title>Contents</title>", "</head>",
                    "<frameset cols=\"20%,80%\">", "<frame name=\"toc\" src=\"contents.htm\">",
                    "<frame name=\"main\" src=\"default1.htm\">", "</frameset>", "</html>"}));

    std::vector<std::string> contents = {
        "<html>", "<body>", "<font face=\"verdana\" color=\"#3300ff\" size=\"1\">", "<ul>"};
    // `chosen` is already in page order (summary last), so the contents list matches the body.
    for (int n : chosen)
        contents.push_back("<li><a href=\"default1.htm#" + SectionAnchor(n) +
                           "\" target=\"main\">" + SectionItemText(n) + "</a><br>");
    for (const char* line : {"</font>", "</ul>", "</body>", "</html>"}) contents.push_back(line);
    QUILL_RETURN_IF_ERROR(WriteLines(out / "contents.htm", contents));

    THTMLMan::Page page;
    page.file = out / "default1.htm";
    std::error_code ec;
    fs::remove(page.file, ec);
    page.writeHead = true;
    // The site name is the user's text: it is escaped; the rest of the title is ours.
    page.title = "Web Site Statistics for " + HtmlEscape(request.siteName) +
                 "<br> For the Period: " + FormatShortDate(request.from) + " To " +
                 FormatShortDate(request.to);
    return THTMLMan(std::move(page));
}

// The modern page's figure of a section: its chart, or its map when the map data is there.
Result<std::string> ModernFigure(int section, const ResultSet& result, const fs::path& mapFile,
                                 SvgWorldMap& worldMap) {
    // The chart data is computed for every section, even a map or image-less one; its unit is also
    // used for the map.
    const charts::ChartData chart = SectionChartData(section, result);
    const ValueUnit unit = chart.unit;
    const std::string id = "figure" + std::to_string(section);
    switch (SectionImageKind(section)) {
        case SectionImage::Chart:
            // Sections whose question is When get columns; all others get bars.
            return SectionChartSvg(chart, unit,
                                   SectionQuestion(section) == ReportQuestion::When
                                       ? ChartLayout::Columns
                                       : ChartLayout::Bars,
                                   id);
        case SectionImage::Map:
            // Without map data a map section has no figure, only its table; this is not an error.
            // The map is loaded once, on the first map section, and reused by later ones and for
            // the page's definitions.
            if (mapFile.empty()) return std::string();
            if (!worldMap.loaded()) QUILL_RETURN_IF_ERROR(worldMap.Load(mapFile));
            // The value shown is named after the result's second column, or "Hits" when there is
            // only one.
            return worldMap.Render(result, unit,
                                   result.FieldCount() > 1 ? result.fields[1].name : "Hits", id);
        case SectionImage::None:
            break;
    }
    return std::string();
}

// A section of the modern page: the section's table (the summary's figures for the summary)
// and its chart or map.
Result<ModernSection> ModernSectionOf(int n, const SectionPlan& plan, const ResultSet& result,
                                      SectionContext& ctx, const fs::path& mapFile,
                                      SvgWorldMap& worldMap) {
    ModernSection section{n, plan.title, plan.description, {}, {}};
    // The summary ignores `result`: its table comes from ComputeSummary and its title is fixed.
    if (n == kSummarySection) {
        Result<SummaryFigures> figures = ComputeSummary(ctx);
        if (!figures) return figures.status();
        section.title = "Report Summary";
        section.table = SummaryTable(*figures);
        return section;
    }
    section.table = BuildSectionTable(result, plan.Table());
    Result<std::string> figure = ModernFigure(n, result, mapFile, worldMap);
    if (!figure) return figure.status();
    section.figure = std::move(*figure);
    return section;
}

}  // namespace

ReportTheme LoadReportTheme(const fs::path& reportsIni, const std::string& site) {
    IniFile ini(reportsIni);
    return ParseReportTheme(ini.ReadString(site, kThemeKey, "Classic"))
        .value_or(ReportTheme::Classic);
}

bool SaveReportTheme(const fs::path& reportsIni, const std::string& site, ReportTheme theme) {
    IniFile ini(reportsIni);
    return ini.WriteString(site, kThemeKey, ReportThemeName(theme));
}

const char* ReportThemeName(ReportTheme theme) {
    return theme == ReportTheme::Modern ? "Modern" : "Classic";
}

std::optional<ReportTheme> ParseReportTheme(const std::string& text) {
    const std::string t = Trim(text);
    if (IEquals(t, "classic")) return ReportTheme::Classic;
    if (IEquals(t, "modern")) return ReportTheme::Modern;
    return std::nullopt;
}

const char* ReportMainPage(ReportTheme theme) {
    return theme == ReportTheme::Modern ? "index.html" : "default.htm";
}

fs::path FindReportMainPage(const fs::path& dir) {
    const fs::path classic = dir / ReportMainPage(ReportTheme::Classic);
    const fs::path modern = dir / ReportMainPage(ReportTheme::Modern);
    return !FileExists(classic) && FileExists(modern) ? modern : classic;
}

SectionSelection LoadReportSelection(const fs::path& reportsIni, const std::string& site) {
    SectionSelection selection{};
    IniFile ini(reportsIni);
    // The default is all zeros, so a missing key selects nothing; a stored string shorter than the
    // section count leaves the remaining sections unselected.
    std::string stored = ini.ReadString(site, kSelectionKey, std::string(kSectionCount, '0'));
    for (size_t i = 0; i < selection.size() && i < stored.size(); ++i)
        selection[i] = stored[i] == '1';
    return selection;
}

SectionSelection DefaultReportSelection(const fs::path& reportsIni, const std::string& site) {
    SectionSelection selection = LoadReportSelection(reportsIni, site);
    // No stored section at all means every section.
    if (!AnySelected(selection)) selection.fill(true);
    return selection;
}

bool SaveReportSelection(const fs::path& reportsIni, const std::string& site,
                         const SectionSelection& selection) {
    IniFile ini(reportsIni);
    return ini.WriteString(site, kSelectionKey, SelectionString(selection));
}

std::string SelectionString(const SectionSelection& selection) {
    std::string s;
    for (bool b : selection) s += b ? '1' : '0';
    return s;
}

bool AnySelected(const SectionSelection& selection) {
    for (bool b : selection)
        if (b) return true;
    return false;
}

std::string DateRangeLabel(const std::optional<std::pair<Date, Date>>& range) {
    if (!range) return "Log File contains no data";
    return "Valid dates are " + FormatShortDate(range->first) + " through " +
           FormatShortDate(range->second);
}

// Checks run in this order, so reversed dates are reported even when no section is chosen. The
// summary-alone message applies only when exactly one section is chosen and it is the summary.
Status ValidateReportRequest(const ReportRequest& request) {
    if (request.to < request.from) return Status::Invalid(kReversedDatesMessage);
    int checked = 0;
    for (bool b : request.sections) checked += b;
    if (checked == 0) return Status::Invalid("No report section is selected");
    if (checked == 1 && request.sections[kSummarySection])
        return Status::Invalid(kSummaryAloneMessage);
    return Status::Ok();
}

// Subfolders are skipped, so only loose files decide; an error while iterating makes the result
// false.
bool HoldsOnlyReportFiles(const fs::path& dir) {
    std::error_code ec;
    if (!fs::exists(dir, ec)) return true;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_directory(ec)) continue;
        if (!IsReportFileName(entry.path().filename().string())) return false;
    }
    return !ec;
}

Result<ReportOutcome> BuildReport(Database& db, const ReportRequest& request,
                                  ReportProgress& progress) {
    // Validation comes first, before any folder is created.
    QUILL_RETURN_IF_ERROR(ValidateReportRequest(request));
    progress.ResetCancel();
    progress.SetPercent(0);
    if (!request.tempDir.empty()) ForceDirectories(request.tempDir);

    const fs::path& target = request.outputDir;
    if (!ForceDirectories(target.parent_path()))
        return Status::Io("cannot create " + target.parent_path().string());
    // Leftovers of killed builds of this target are cleared before this build makes its own
    // folder; folders of builds still running stay.
    RemoveLeftovers(target);
    Result<fs::path> work = MakeWorkDir(target, "building");
    if (!work) return work.status();
    WorkDirGuard guard(*work);
    const fs::path out = *work;

    const bool modern = request.theme == ReportTheme::Modern;
    std::vector<int> chosen;
    // Example with S the summary's number: {2, S, 9, 12} becomes {2, 9, 12, S} after the rotate.
    for (int n = 0; n < kSectionCount; ++n)
        if (request.sections[static_cast<size_t>(n)]) chosen.push_back(n);
    // The summary closes the page: the sections numbered after it come before it.
    if (auto summary = std::find(chosen.begin(), chosen.end(), kSummarySection);
        summary != chosen.end())
        std::rotate(summary, summary + 1, chosen.end());

    // Only the classic theme has a writer; it is dereferenced only in the classic branch of the
    // loop.
    std::optional<THTMLMan> writer;
    if (!modern) {
        Result<THTMLMan> started = StartClassicReport(request, chosen, out);
        if (!started) return started.status();
        writer.emplace(std::move(*started));
    }
    ModernPage page;
    page.siteName = request.siteName;
    page.from = request.from;
    page.to = request.to;
    SvgWorldMap worldMap;

    // Scratch results stay in memory; the largest (the distinct visitors of a busy period)
    // take a few tens of megabytes.
    QUILL_RETURN_IF_ERROR(db.Exec("PRAGMA temp_store = MEMORY"));
    Result<bool> scan = PeriodCoversMostHits(db, request.from, request.to);
    if (!scan) return scan.status();

    ReportOutcome outcome;
    SectionContext ctx{db, request.from, request.to, out, request.enginesIni, progress, *scan};
    // The aggregates are the union of those the chosen sections read; the modern page adds Session
    // and Page for its header.
    ctx.wanted = AggregatesOfSections(chosen);
    // The modern page's header shows the summary's figures and the page hits.
    if (modern) ctx.wanted.set(Bit(Aggregate::Session)).set(Bit(Aggregate::Page));
    ctx.modernSpiders = request.modernSpiders;
    const int count = static_cast<int>(chosen.size());
    // Cancel is checked only before each section; a section once started is built to its end.
    for (int position = 0; position < count; ++position) {
        const int n = chosen[static_cast<size_t>(position)];
        const std::string item = SectionItemText(n);
        if (progress.Cancelled()) {
            outcome.cancelled = true;
            break;
        }
        progress.SetSectionPercent(0);
        progress.SectionStarted(n, position, count);
        progress.Log("Extracting Data for: " + item);

        // A failed plan stops the whole build (the guard deletes the work folder and the previous
        // report stays), whereas a failed final statement only skips its section.
        Result<SectionPlan> plan = ExtractSection(n, ctx);
        if (!plan) {
            progress.Log("Report build stopped: " + item + ": " + plan.status().message());
            return plan.status();
        }
        if (!plan->skipReason.empty()) {
            progress.Log("Skipped " + item + ": " + plan->skipReason);
            outcome.skippedSections.push_back(n);
        } else {
            ResultSet result;
            bool haveTable = true;
            // With no final statement the result stays empty, and the classic writer is then given
            // no result at all.
            if (!plan->finalSql.empty()) {
                Result<ResultSet> rows = RunSectionStatement(db, *plan, request.from, request.to);
                if (rows) {
                    result = std::move(*rows);
                } else {
                    haveTable = false;
                    progress.Log("Skipped " + item + ": " + rows.status().message());
                    outcome.skippedSections.push_back(n);
                }
            }
            if (haveTable && modern) {
                progress.Log("Building Report for: " + item);
                Result<ModernSection> section =
                    ModernSectionOf(n, *plan, result, ctx, request.mapFile, worldMap);
                if (!section) {
                    progress.Log("Report build stopped: " + item + ": " +
                                 section.status().message());
                    return section.status();
                }
                page.sections.push_back(std::move(*section));
            } else if (haveTable) {
                // Only the classic theme uses the caller's image maker; a failure there stops the
                // build.
                if (plan->image != SectionImage::None && request.images) {
                    progress.Log(std::string(plan->image == SectionImage::Map
                                                 ? "Building Map Image for: "
                                                 : "Building Chart Image for: ") +
                                 item);
                    Result<fs::path> file = request.images(n, plan->image, result, out, progress);
                    if (!file) {
                        progress.Log("Report build stopped: " + item + ": " +
                                     file.status().message());
                        return file.status();
                    }
                    plan->imageFile = *file;
                }

                progress.Log("Building Report for: " + item);
                if (n == kSummarySection) {
                    // summary.txt is read from the work folder into the body before the summary
                    // section; it is deleted before the swap so it is not part of the report.
                    Status appended = writer->AppendFile(out / "summary.txt");
                    if (!appended.ok()) return appended;
                }
                // A page that could not be written completely only logs; the build goes on.
                if (!writer->WriteSection(*plan, plan->finalSql.empty() ? nullptr : &result))
                    progress.Log("The page could not be written completely for: " + item);
            }
        }
        // With 5 sections the positions 0 to 4 give 0, 25, 50, 75 and 100; a single section goes
        // straight to 100, which also avoids dividing by zero.
        progress.SetPercent(count == 1 ? 100 : position * 100 / (count - 1));
    }

    // The modern page is written even after a cancel, holding the sections done; its header
    // figures come from a fresh ComputeSummary over the whole period.
    if (modern) {
        Result<SummaryFigures> summary = ComputeSummary(ctx);
        if (!summary) return summary.status();
        Result<int64_t> pages = PageHits(ctx);
        if (!pages) return pages.status();
        page.figures = {summary->hits, summary->sessions, summary->bandwidth, *pages,
                        summary->unknownSessions};
        // Map definitions are included only when some map section loaded the map.
        if (worldMap.loaded()) page.definitions = worldMap.Definitions();
        QUILL_RETURN_IF_ERROR(WriteText(out / "index.html", RenderModernPage(page)));
    }
    std::error_code ec;
    fs::remove(out / "summary.txt", ec);
    // If the swap fails, the guard removes the work folder and the error is returned.
    QUILL_RETURN_IF_ERROR(SwapIn(out, target));
    guard.Release();
    outcome.defaultHtm = target / ReportMainPage(request.theme);
    // Checked in the target after the swap, so it reflects the report now in place.
    outcome.previewAvailable = FileExists(target / (modern ? "index.html" : "default1.htm"));
    // A cancelled build keeps what it wrote, but it is not complete and must not say so.
    progress.Log(outcome.cancelled ? "Report Build Cancelled" : "Report Build Complete");
    return outcome;
}

}  // namespace quill::reports
