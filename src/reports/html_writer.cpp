/*
 * Writes the classic report's page. Each WriteSection call opens the page file, may write the page
 * head, renders one section through WriteTable and closes the file again, so sections build up
 * across calls only in the file itself. Output wraps the stream so that every line ends in CR LF
 * and a failed write shows in Good or Close. AppendFile copies another file's lines into the same
 * page with that line ending.
 */
#include "reports/html_writer.h"

#include <fstream>

namespace quill::reports {

namespace {

constexpr const char* kAlignLeft = " align=\"left\"";
constexpr const char* kAlignRight = " align=\"right\"";

// One legend row per colour band of the map image; the labels follow the bands of
// ReportRankColour, five ranks per colour and the rest in aqua.
const char* const kMapLegend[] = {
    "<td><small><b>Top 5</b></small></td><td "
    "bgcolor=\"red\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</td>",
    "<td><small><b>6 - 10</b></small></td><td "
    "bgcolor=\"purple\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</td>",
    "<td><small><b>11 - 15</b></small></td><td "
    "bgcolor=\"yellow\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</td>",
    "<td><small><b>16 - 20</b></small></td><td "
    "bgcolor=\"lime\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</td>",
    "<td><small><b>Others</b></small></td><td "
    "bgcolor=\"aqua\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</td>",
};

const char* Align(bool right) {
    return right ? kAlignRight : kAlignLeft;
}

// A cell's text as markup: escaped, and a link to itself when the table says so.
std::string CellMarkup(const TableCell& cell) {
    // The escaped text is both the link target and its visible text, so a link cell shows exactly
    // where it points.
    if (cell.link)
        return "<a href=\"" + HtmlEscape(cell.text) + "\">" + HtmlEscape(cell.text) + "</a>";
    return HtmlEscape(cell.text);
}

}  // namespace

// The output file of one call: lines end with CR LF; a failed write is remembered.
class THTMLMan::Output {
public:
    bool Open(const std::filesystem::path& path, bool append) {
        // Binary mode keeps the stream from translating the CR LF that Line writes; append keeps
        // earlier sections, while truncate starts the page over.
        m_file.open(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
        return m_file.is_open();
    }
    void Line(std::string_view text) {
        m_file.write(text.data(), static_cast<std::streamsize>(text.size()));
        m_file.write("\r\n", 2);
    }
    bool Good() const { return m_file.good(); }
    // A stream that never opened counts as closed without error, so the result only reflects a
    // file that was open.
    bool Close() {
        if (!m_file.is_open()) return true;
        m_file.close();
        return !m_file.fail();
    }

private:
    std::ofstream m_file;
};

std::string THTMLMan::FontTag(const std::string& face, int size, const std::string& color) {
    return "<Font Face=\"" + face + "\" color=\"" + color + "\" size=\"" + std::to_string(size) +
           "\">";
}

void THTMLMan::WritePageHead(Output& out) {
    // Called only on the path that creates or truncates the file, never when appending, so a page
    // gets its head once.
    if (!m_page.writeHead) return;
    out.Line("<html>");
    if (!m_page.title.empty()) {
        out.Line("<h3>");
        out.Line(m_page.title);
        out.Line("</h3>");
    }
    out.Line("<br><br>");
    out.Line("<body>");
}

Status THTMLMan::AppendFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return Status::Io("cannot open " + path.string());
    Output out;
    if (!out.Open(m_page.file, true)) return Status::Io("cannot open " + m_page.file.string());
    std::string line;
    while (std::getline(in, line)) {
        // getline drops only the LF; dropping a trailing CR as well keeps CR LF source lines from
        // ending in CR CR LF once Line adds its own ending.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.Line(line);
    }
    if (!out.Close()) return Status::Io("cannot write " + m_page.file.string());
    return Status::Ok();
}

bool THTMLMan::WriteSection(const SectionPlan& plan, const ResultSet* rows) {
    // A table section needs rows; an append-only plan may pass null because it writes no table.
    if (m_page.file.empty() || (!rows && !plan.appendOnly)) return false;

    Output out;
    bool ok = false;
    if (plan.appendOnly) {
        ok = out.Open(m_page.file, true);
    } else {
        bool opened = false;
        // With appendIfExists off, or when the file is missing, the page is truncated and gets a
        // fresh head; an existing file opened for append gets no second head.
        if (m_page.appendIfExists && std::filesystem::exists(m_page.file))
            opened = out.Open(m_page.file, true);
        if (!opened && out.Open(m_page.file, false)) {
            opened = true;
            WritePageHead(out);
        }
        if (opened) ok = WriteTable(out, plan, *rows);
    }
    // The tail is written for append-only and table sections alike, after the table when there is
    // one.
    if (plan.writeTail) {
        out.Line("</body>");
        out.Line("</html>");
    }
    return out.Close() && ok;
}

bool THTMLMan::WriteTable(Output& out, const SectionPlan& plan, const ResultSet& data) {
    const std::string black = FontTag("Verdana", 2, "black");
    const std::string white = FontTag("Verdana", 2, "white");

    if (!plan.anchor.empty()) out.Line("<a name=\"" + HtmlEscape(plan.anchor) + "\">");
    if (!plan.title.empty()) {
        out.Line("<hr>");
        out.Line("<h4>");
        out.Line(plan.title);
        out.Line("</h4>");
        out.Line("<br>");
    }
    if (!plan.description.empty()) {
        out.Line("<p>");
        out.Line(black);
        out.Line(plan.description);
        out.Line("</font></p>");
    }
    if (!plan.imageFile.empty()) {
        out.Line("<center>");
        out.Line("<img src=\"" + HtmlEscape(plan.imageFile.filename().string()) + "\">");
        if (plan.image == SectionImage::Map) {
            out.Line("<table border=\"0\">");
            for (const char* cell : kMapLegend) out.Line(cell);
            out.Line("</table><br>");
        }
        out.Line("</center>");
    }

    const SectionTable table = BuildSectionTable(data, plan.Table());
    out.Line("<center>");
    out.Line("<table width=\"75%\" border=\"1\">");
    for (const TableColumn& column : table.columns)
        out.Line("<td align=\"center\" bgcolor=\"navy\">" + white + "<b><small>" +
                 HtmlEscape(column.name) + "</small></b></font></td>");

    bool odd = true;
    for (const auto& row : table.rows) {
        // The first row gets a white band with black text, the next a navy band with white text,
        // and so on alternately.
        const std::string background = odd ? "white" : "navy";
        const std::string& font = odd ? black : white;
        odd = !odd;
        out.Line("<tr>");
        for (const TableCell& cell : row)
            out.Line("<td bgcolor=\"" + background + "\" " + Align(cell.right) + ">" + font +
                     "<small>" + CellMarkup(cell) + "</small></font></td>");
        // Stops at the first row whose write failed, so a failing file does not go on through the
        // remaining rows.
        if (!out.Good()) return false;
    }

    // The "All Others" and totals rows: a percentage cell carries the alignment of its column
    // right after the background; the other cells have two blanks before a left alignment.
    auto summaryRow = [&](const std::vector<TableCell>& cells, const char* background,
                          const char* open, const char* close) {
        out.Line("<tr>");
        // Cells beyond the column count are dropped, since each cell's alignment rule comes from
        // its column's percent flag.
        for (size_t i = 0; i < cells.size() && i < table.columns.size(); ++i) {
            const TableCell& cell = cells[i];
            std::string td = std::string("<td bgcolor=\"") + background + "\"";
            if (table.columns[i].percent)
                td += Align(cell.right);
            else
                td += cell.right ? " align=\"right\"" : "  align=\"left\"";
            out.Line(td + ">" + black + "<small>" + open + HtmlEscape(cell.text) + close +
                     "</small></font></td>");
        }
    };
    if (!table.others.empty()) summaryRow(table.others, "white", "", "");
    // The totals row is written even when there is no others row, its text in bold on yellow.
    summaryRow(table.totals, "yellow", "<b>", "</b>");
    out.Line("</table>");
    out.Line("</center>");
    return out.Good();
}

}  // namespace quill::reports
