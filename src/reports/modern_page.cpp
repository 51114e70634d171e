/*
 * Renders the modern report as one self-contained HTML string. RenderModernPage writes a head
 * whose Content-Security-Policy admits only the inline style, the inline script matching
 * kScriptHash and data: images. It then writes a header with site, period and headline figures, a
 * navigation list, and the sections grouped by report question as cards. Each card holds the
 * caller's figure markup as it stands and a table built by TableMarkup and RowMarkup. The closing
 * script adds sorting, filtering and the theme toggle, relying on the table.data class, caption,
 * thead, data-v keys and the #theme button these helpers emit.
 */
#include "reports/modern_page.h"

#include <algorithm>
#include <array>

#include "base/html.h"
#include "base/number_format.h"
#include "base/short_date.h"
#include "reports/svg_charts.h"

namespace quill::reports {

namespace {

// Colours of the light and dark schemes. Text colours keep a contrast of at least 4.5:1 on
// the page and card backgrounds of their scheme.
constexpr const char* kLight =
    "color-scheme:light;--bg:#fff;--fg:#1f2328;--muted:#57606a;--card:#f6f8fa;--line:#d0d7de;"
    "--head:#eaeef2;--link:#0550ae;--bar:#2f6db5;--land:#dde1e6;--m1:#c6dbef;--m2:#9ecae1;"
    "--m3:#4292c6;--m4:#2171b5;--m5:#08306b";
// Defines the same custom properties as kLight, so whichever block applies last sets every colour
// the style uses.
constexpr const char* kDark =
    "color-scheme:dark;--bg:#0d1117;--fg:#e6edf3;--muted:#9da7b3;--card:#161b22;--line:#30363d;"
    "--head:#21262d;--link:#79c0ff;--bar:#58a6ff;--land:#2d333b;--m1:#0c2d6b;--m2:#1158c7;"
    "--m3:#388bfd;--m4:#79c0ff;--m5:#cae8ff";

// Colours come only from the custom properties, so one style serves both schemes. .n right-aligns
// numbers, .vh hides captions from sight but not from screen readers, and .tw scrolls a long table
// under its sticky header. The print rules flatten the cards and repeat table heads on each
// printed page.
constexpr const char* kStyle = R"css(
*{box-sizing:border-box}
body{margin:0;background:var(--bg);color:var(--fg);font:15px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans",sans-serif}
.wrap{max-width:1280px;margin:0 auto;padding:0 16px}
.skip{position:absolute;left:-9999px}
.skip:focus{left:8px;top:8px;background:var(--bg);padding:4px 8px;z-index:3}
header.top{padding-top:20px;padding-bottom:8px}
.title{display:flex;flex-wrap:wrap;align-items:baseline;justify-content:space-between;gap:8px}
h1{font-size:1.6rem;line-height:1.25;margin:0;overflow-wrap:anywhere}
.period{color:var(--muted);margin:4px 0 16px}
#theme{font:inherit;font-size:.875rem;color:var(--fg);background:var(--card);border:1px solid var(--line);border-radius:6px;padding:4px 10px;cursor:pointer}
.figures{display:grid;grid-template-columns:repeat(auto-fit,minmax(150px,1fr));gap:12px;margin:0}
.figures div{background:var(--card);border:1px solid var(--line);border-radius:8px;padding:10px 14px}
.figures dt{color:var(--muted);font-size:.85rem}
.figures dd{margin:0;font-size:1.35rem;font-weight:600;font-variant-numeric:tabular-nums;overflow-wrap:anywhere}
nav{position:sticky;top:0;background:var(--bg);border-bottom:1px solid var(--line);z-index:2;margin-top:16px}
nav ul{display:flex;flex-wrap:wrap;gap:2px 18px;list-style:none;margin:0 auto;padding-top:8px;padding-bottom:8px}
a{color:var(--link)}
h2{font-size:1.3rem;margin:28px 0 12px;padding-bottom:4px;border-bottom:2px solid var(--line)}
.grid{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,540px),1fr));gap:16px}
.card{background:var(--card);border:1px solid var(--line);border-radius:8px;padding:12px 16px;min-width:0}
.card.wide{grid-column:1/-1}
h3{font-size:1.05rem;margin:0 0 4px}
.card p{color:var(--muted);margin:0 0 8px;font-size:.9rem}
figure{margin:0 0 8px}
svg{display:block;width:100%;height:auto}
.defs{position:absolute;width:0;height:0;overflow:hidden}
.chart .bar{fill:var(--bar)}
.chart .grid{stroke:var(--line)}
.chart .axis{stroke:var(--muted)}
.chart text{fill:var(--muted);font-size:12px}
.chart.columns text{font-size:15px}
.chart .lb{fill:var(--fg)}
.map use{stroke:var(--card);stroke-width:.4;stroke-linejoin:round}
.land{fill:var(--land);background:var(--land)}
.m1{fill:var(--m1);background:var(--m1)}.m2{fill:var(--m2);background:var(--m2)}.m3{fill:var(--m3);background:var(--m3)}.m4{fill:var(--m4);background:var(--m4)}.m5{fill:var(--m5);background:var(--m5)}
.legend{display:flex;flex-wrap:wrap;gap:4px 16px;list-style:none;padding:0;margin:6px 0 10px;font-size:.85rem}
.sw{display:inline-block;width:14px;height:14px;border-radius:3px;margin-right:6px;vertical-align:-2px;border:1px solid var(--line)}
.tw{overflow:auto;max-height:36rem;border:1px solid var(--line);border-radius:6px;background:var(--bg)}
.more{margin:.4rem 0 0;color:var(--muted);font-size:.875rem}
table{border-collapse:collapse;width:100%;font-size:.875rem;font-variant-numeric:tabular-nums}
caption{text-align:left}
th,td{padding:4px 8px;border-bottom:1px solid var(--line);text-align:left;vertical-align:top;overflow-wrap:anywhere;font-weight:400}
thead th{position:sticky;top:0;background:var(--head);font-weight:600;white-space:nowrap}
.n{text-align:right;white-space:nowrap}
tfoot th,tfoot td{font-weight:600;background:var(--card)}
th button{font:inherit;color:inherit;background:none;border:0;padding:0;cursor:pointer;text-align:inherit}
th[aria-sort=ascending] button::after{content:" \25B2"}
th[aria-sort=descending] button::after{content:" \25BC"}
.filter{display:block;margin:4px 0 6px;padding:4px 8px;width:min(100%,260px);font:inherit;font-size:.875rem;color:var(--fg);background:var(--bg);border:1px solid var(--muted);border-radius:6px}
.vh{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap}
footer{color:var(--muted);font-size:.85rem;padding:24px 0}
@media (max-width:600px){.chart.columns text{font-size:28px}.chart.columns .alt{display:none}.chart.bars text{font-size:17px}body{font-size:14px}.wrap{padding:0 10px}.card{padding:10px}h1{font-size:1.3rem}.figures{grid-template-columns:repeat(2,minmax(0,1fr))}.figures dd{font-size:1.1rem}}
@media print{
nav,#theme,.filter,.skip{display:none!important}
body{font-size:10pt}
.wrap{max-width:none;padding:0}
.grid{display:block}
.card{border:0;background:none;padding:0;margin:0 0 14pt}
h2{break-after:avoid}
h3{break-after:avoid}
figure,svg{break-inside:avoid}
.tw{overflow:visible;max-height:none;border:0}
thead{display:table-header-group}
thead th{position:static}
tr{break-inside:avoid}
a{color:inherit;text-decoration:none}
}
)css";

// Sorting by a column (header buttons), a filter box over each table and the theme toggle.
// Its SHA-256 stands in the page's Content-Security-Policy (kScriptHash): change both
// together (the page test in headless Chromium fails when they differ).
constexpr const char* kScript =
    R"js((function(){var d=document,r=d.documentElement,b=d.getElementById('theme'),q=matchMedia('(prefers-color-scheme: dark)');
function dark(){return r.dataset.theme?r.dataset.theme==='dark':q.matches}
function label(){b.textContent=dark()?'Light theme':'Dark theme'}
b.hidden=false;label();
b.addEventListener('click',function(){r.dataset.theme=dark()?'light':'dark';label()});
q.addEventListener('change',label);
function key(c){var v=c.getAttribute('data-v'),t;if(v!==null){t=parseFloat(v);return isNaN(t)||!/^-?[0-9.e+-]+$/.test(v)?v:t}return c.textContent.trim().toLowerCase()}
function cmp(x,y){if(typeof x!==typeof y){x=String(x);y=String(y)}return x<y?-1:x>y?1:0}
[].forEach.call(d.querySelectorAll('table.data'),function(t){var body=t.tBodies[0],rows=[].slice.call(body.rows),w=t.parentNode,box=d.createElement('input'),heads=t.tHead.rows[0].cells;
box.type='search';box.className='filter';box.placeholder='Filter rows';box.setAttribute('aria-label','Filter the rows of '+t.caption.textContent);w.parentNode.insertBefore(box,w);
box.addEventListener('input',function(){var s=box.value.toLowerCase();rows.forEach(function(row){row.hidden=s!==''&&row.textContent.toLowerCase().indexOf(s)<0})});
[].forEach.call(heads,function(th,col){var n=d.createElement('button');n.type='button';n.textContent=th.textContent;th.textContent='';th.appendChild(n);
n.addEventListener('click',function(){var up=th.getAttribute('aria-sort')!=='ascending';[].forEach.call(heads,function(h){h.removeAttribute('aria-sort')});th.setAttribute('aria-sort',up?'ascending':'descending');
rows.slice().sort(function(a,z){return cmp(key(a.cells[col]),key(z.cells[col]))*(up?1:-1)}).forEach(function(row){body.appendChild(row)})})})})})();)js";
// The page's policy admits a script only when its hash matches this value. If kScript is edited
// and this hash is not updated, the script never runs: the theme button keeps its hidden
// attribute, and the tables get neither sort buttons nor filters.
constexpr const char* kScriptHash = "sha256-5bf3jMVJIypM0hPiGht/DvMMsIPHQ7jx04fhDzUiJgk=";

std::string Escape(const std::string& text) {
    return HtmlEscape(text);
}

// rel=noreferrer keeps the browser from sending the report page's address to the linked site.
std::string CellMarkup(const TableCell& cell) {
    if (cell.link)
        return "<a href=\"" + Escape(cell.text) + "\" rel=\"noreferrer\">" + Escape(cell.text) +
               "</a>";
    return Escape(cell.text);
}

// One row: the first cell is the row's header.
std::string RowMarkup(const std::vector<TableCell>& cells, const std::vector<TableColumn>& columns,
                      bool sortKeys) {
    // The data-v key lets the script sort by something other than the shown text. A key that
    // parses as a number and holds only digits, dots, signs and e compares numerically; any other
    // key compares as a string.
    std::string row = "<tr>";
    for (size_t i = 0; i < cells.size(); ++i) {
        const TableCell& cell = cells[i];
        const char* tag = i == 0 ? "th" : "td";
        row += std::string("<") + tag + (i == 0 ? " scope=\"row\"" : "");
        // An empty cell in a numeric column still gets class n, so every cell of that column
        // carries the same class; the size check allows rows with more cells than columns.
        if (cell.right || (i < columns.size() && columns[i].numeric && cell.text.empty()))
            row += " class=\"n\"";
        // Footer rows are rendered without keys, and the script only reorders the rows of the
        // first tbody anyway.
        if (sortKeys && !cell.sortKey.empty()) row += " data-v=\"" + Escape(cell.sortKey) + "\"";
        row += ">" + CellMarkup(cell) + "</" + tag + ">";
    }
    return row + "</tr>";
}

// Rows of one table on the page: the crossed sections of a large site (pages by country)
// have tens of thousands, which would make the page many megabytes for nobody to read.
constexpr size_t kMaxTableRows = 250;

// The caption is hidden but required: the script names each filter box after it and reads the
// header row from thead, so every table.data needs both.
std::string TableMarkup(const SectionTable& table, const std::string& caption) {
    std::string html = "<div class=\"tw\"><table class=\"data\"><caption class=\"vh\">" +
                       Escape(caption) + "</caption><thead><tr>";
    // The first column names the rows (also where it holds day or hour numbers).
    for (size_t i = 0; i < table.columns.size(); ++i)
        html += std::string("<th scope=\"col\"") +
                (i > 0 && table.columns[i].numeric ? " class=\"n\"" : "") + ">" +
                Escape(table.columns[i].name) + "</th>";
    html += "</tr></thead><tbody>";
    // For example, a table of 12000 rows shows its first 250 in section order, and a note below
    // gives both counts; the others and totals rows are added in full, whatever the cut.
    const size_t shown = std::min(table.rows.size(), kMaxTableRows);
    for (size_t r = 0; r < shown; ++r) html += RowMarkup(table.rows[r], table.columns, true);
    html += "</tbody>";
    // Footer rows sit outside the tbody, so filtering and sorting leave the others and totals rows
    // in place at the end.
    if (!table.others.empty() || !table.totals.empty()) {
        html += "<tfoot>";
        if (!table.others.empty()) html += RowMarkup(table.others, table.columns, false);
        if (!table.totals.empty()) html += RowMarkup(table.totals, table.columns, false);
        html += "</tfoot>";
    }
    html += "</table></div>";
    if (shown < table.rows.size())
        html += "<p class=\"more\">The first " + FormatCount(static_cast<int64_t>(shown)) + " of " +
                FormatCount(static_cast<int64_t>(table.rows.size())) +
                " rows, in the section's order; the classic report lists every row.</p>";
    return html;
}

// AxisFigure gives the short display form; for bytes, the exact figure from ExactFigure also goes
// in a title attribute.
std::string Figure(const char* label, int64_t value, ValueUnit unit = ValueUnit::Count) {
    std::string shown = AxisFigure(static_cast<double>(value), unit);
    std::string html = std::string("<div><dt>") + label + "</dt><dd";
    if (unit == ValueUnit::Bytes)
        html += " title=\"" + Escape(ExactFigure(static_cast<double>(value), unit)) + "\"";
    return html + ">" + Escape(shown) + "</dd></div>";
}

// Indexed by the ReportQuestion value, so the ids keep the enum's order; each id anchors a nav
// link and, with -h appended, the group's heading.
const char* QuestionId(ReportQuestion question) {
    static const char* const ids[kQuestionCount] = {"when", "where", "what",   "how",
                                                    "who",  "codes", "summary"};
    return ids[static_cast<int>(question)];
}

}  // namespace

const char* ModernPageScript() {
    return kScript;
}

const char* ModernPageScriptHash() {
    return kScriptHash;
}

// One row per label and value pair of SummaryRows, in that order, under the Figure and Value
// columns.
SectionTable SummaryTable(const SummaryFigures& figures) {
    SectionTable table;
    table.columns = {{"Figure", false, false}, {"Value", true, false}};
    for (auto& [label, value] : SummaryRows(figures))
        table.rows.push_back({{label, false, false, {}}, {value, true, false, {}}});
    return table;
}

std::string RenderModernPage(const ModernPage& page) {
    const std::string site = Escape(page.siteName);
    // Both ends count: a period from the 1st to the 7th of a month is 7 days, and equal dates give
    // 1 day, printed in the singular.
    const int64_t days = page.to.Days() - page.from.Days() + 1;
    std::string html;
    // Reserving a megabyte up front spares repeated regrowth while hundreds of appends build the
    // page.
    html.reserve(1 << 20);
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    // default-src 'none' blocks every resource the other directives do not name: no external
    // files, frames or fetches. Images load only as data: URLs, styles only inline, and only the
    // script whose hash matches runs.
    html += std::string(
                "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                "'none'; style-src 'unsafe-inline'; script-src '") +
            kScriptHash + "'; img-src data:; base-uri 'none'; form-action 'none'\">\n";
    html += "<meta name=\"color-scheme\" content=\"light dark\">\n";
    // Light is the default. Dark applies under a dark system preference unless data-theme=light,
    // and always when data-theme=dark. In the print rule, :not(#print) adds ID specificity, so it
    // outranks :root[data-theme=dark] and a dark-themed page still prints light.
    html += "<title>Web Site Statistics for " + site + "</title>\n<style>:root{" + kLight +
            "}@media (prefers-color-scheme:dark){:root:not([data-theme=light]){" + kDark +
            "}}:root[data-theme=dark]{" + kDark + "}@media print{:root:not(#print){" + kLight +
            "}}" + kStyle + "</style>\n</head>\n<body>\n";
    html += "<a class=\"skip\" href=\"#main\">Skip to the report</a>\n";
    // The definitions go in unescaped, as the caller built them, like each section's figure
    // markup.
    html += page.definitions;
    // The theme button starts hidden and only the script unhides it, so a page whose script does
    // not run shows no dead toggle.
    html += "<header class=\"top wrap\"><div class=\"title\"><h1>Web Site Statistics for " + site +
            "</h1><button type=\"button\" id=\"theme\" hidden>Dark theme</button></div>";
    html += "<p class=\"period\">" + Escape(FormatShortDate(page.from)) + " to " +
            Escape(FormatShortDate(page.to)) + " (" + FormatCount(days) +
            (days == 1 ? " day" : " days") + ")</p>";
    html += "<dl class=\"figures\">" + Figure("Hits", page.figures.hits) +
            Figure("User sessions", page.figures.sessions) +
            Figure("Bandwidth", page.figures.bandwidth, ValueUnit::Bytes) +
            Figure("Page hits", page.figures.pages) +
            Figure("Sessions of unknown origin", page.figures.unknownSessions) + "</dl>";
    html += "</header>\n";

    // The groups in question order, each with its sections in section order.
    std::array<std::vector<const ModernSection*>, kQuestionCount> groups;
    // SectionQuestion puts each section in its question's group, keeping the order of
    // page.sections within the group.
    for (const ModernSection& s : page.sections)
        groups[static_cast<size_t>(SectionQuestion(s.number))].push_back(&s);
    html += "<nav aria-label=\"Report sections\"><ul class=\"wrap\">";
    // Only groups that have sections get a nav entry, so every link has a target section with that
    // id.
    for (int q = 0; q < kQuestionCount; ++q)
        if (!groups[static_cast<size_t>(q)].empty())
            html += std::string("<li><a href=\"#") + QuestionId(ReportQuestion(q)) + "\">" +
                    QuestionHeading(ReportQuestion(q)) + "</a></li>";
    html += "</ul></nav>\n<main id=\"main\" class=\"wrap\">\n";
    for (int q = 0; q < kQuestionCount; ++q) {
        const auto& members = groups[static_cast<size_t>(q)];
        if (members.empty()) continue;
        const std::string id = QuestionId(ReportQuestion(q));
        html += "<section id=\"" + id + "\" aria-labelledby=\"" + id + "-h\"><h2 id=\"" + id +
                "-h\">" + QuestionHeading(ReportQuestion(q)) + "</h2><div class=\"grid\">\n";
        for (const ModernSection* s : members) {
            const std::string sid = "section" + std::to_string(s->number);
            // Maps and charts over time take the whole width; the rest share it.
            const bool wide = s->figure.find("class=\"map\"") != std::string::npos ||
                              s->figure.find("class=\"chart columns\"") != std::string::npos ||
                              s->table.columns.size() > 5;
            // A wide card spans the whole grid row (grid-column 1/-1); for example, a table of six
            // columns is wide and one of five is not.
            html += "<section class=\"card" + std::string(wide ? " wide" : "") + "\" id=\"" + sid +
                    "\" aria-labelledby=\"" + sid + "-h\"><h3 id=\"" + sid + "-h\">" +
                    Escape(s->title) + "</h3>";
            if (!s->description.empty()) html += "<p>" + Escape(s->description) + "</p>";
            // The figure markup is inserted as it stands; only the title and description are
            // escaped here.
            if (!s->figure.empty()) html += "<figure>" + s->figure + "</figure>";
            // The section title also serves as the table's caption, which names its filter box.
            html += TableMarkup(s->table, s->title) + "</section>\n";
        }
        html += "</div></section>\n";
    }
    // The script runs as soon as it is read, so it must come after the theme button and every
    // table it looks up.
    html += "</main>\n<footer class=\"wrap\">Built by Quillorbit.</footer>\n<script>";
    html += kScript;
    html += "</script>\n</body>\n</html>\n";
    return html;
}

}  // namespace quill::reports
