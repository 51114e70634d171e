#include "reports/html_writer.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <optional>

#include "base/date_time.h"
#include "base/number_format.h"
#include "base/short_date.h"
#include "base/strings.h"

namespace quill::reports {

namespace {

constexpr const char* kCountPattern = "###,###,###,##0";
constexpr const char* kSumPattern = "###,###,###,###,##0";
constexpr const char* kPercentPattern = "###.00";
constexpr const char* kAlignLeft = " align=\"left\"";
constexpr const char* kAlignRight = " align=\"right\"";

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

const char* const kHourLabels[24] = {
    "Midnight - 1:00 am", "1:00 am - 2:00 am",  "2:00 am - 3:00 am",   "3:00 am - 4:00 am",
    "4:00 am - 5:00 am",  "5:00 am - 6:00 am",  "6:00 am - 7:00 am",   "7:00 am - 8:00 am",
    "8:00 am - 9:00 am",  "9:00 am - 10:00 am", "10:00 am - 11:00 am", "11:00 am - Noon",
    "Noon - 1:00 pm",     "1:00 pm - 2:00 pm",  "2:00 pm - 3:00 pm",   "3:00 pm - 4:00 pm",
    "4:00 pm - 5:00 pm",  "5:00 pm - 6:00 pm",  "6:00 pm - 7:00 pm",   "7:00 pm - 8:00 pm",
    "8:00 pm - 9:00 pm",  "9:00 pm - 10:00 pm", "10:00 pm - 11:00 pm", "11:00 pm - Midnight",
};

struct CodeText {
    int code;
    const char* text;
};
const CodeText kResultCodes[] = {
    {200, "200 - Ok"},
    {204, "204 - No Content"},
    {206, "206 - Partial Content"},
    {301, "301 - Moved Permanently"},
    {302, "302 - Moved Temporarily"},
    {304, "304 - Not Modified"},
    {400, "400 - Bad Request"},
    {401, "401 - Not Authorized"},
    {403, "403 - Forbidden"},
    {404, "404 - Not Found"},
    {405, "405 - Method not allowed"},
    {407, "407 - Proxy Authentication required"},
    {408, "408 - Request Timeout"},
    {410, "410 - Gone (Resource no longer available)"},
    {411, "411 - Authorization Refused"},
    {500, "500 - Internal Server Error"},
    {501, "501 - Not Implemented"},
    {502, "502 - Bad Gateway"},
    {503, "503 - Service Unavailable"},
    {504, "504 - Gateway Timeout"},
};

std::string CellText(const Cell& cell) {
    if (const auto* s = std::get_if<std::string>(&cell)) return *s;
    if (const auto* i = std::get_if<int64_t>(&cell)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&cell)) return FormatFloat("0.##########", *d);
    return {};
}

// The cell as a number, or nothing for a null or a text that is not a number.
std::optional<double> CellNumber(const Cell& cell) {
    if (const auto* i = std::get_if<int64_t>(&cell)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&cell)) return *d;
    if (const auto* s = std::get_if<std::string>(&cell)) {
        std::string t = Trim(*s);
        if (t.empty()) return std::nullopt;
        char* end = nullptr;
        double v = std::strtod(t.c_str(), &end);
        if (end && *end == '\0' && std::isfinite(v)) return v;
    }
    return std::nullopt;
}

// The cell as a whole number (rounded), as totals, sums and percentages read it. Sums are
// kept in 64 bits so that the bandwidth of a busy period (beyond 2 GB) still adds up.
std::optional<int64_t> CellWhole(const Cell& cell) {
    if (const auto* i = std::get_if<int64_t>(&cell)) return *i;
    std::optional<double> v = CellNumber(cell);
    if (!v || std::fabs(*v) > 9.0e18) return std::nullopt;
    return std::llround(*v);
}

bool IsWebAddress(std::string_view text) {
    return IStartsWith(text, "http://") || IStartsWith(text, "https://");
}

std::string Percent(int64_t value, int64_t total) {
    if (total == 0) return FormatFloat(kPercentPattern, 0);
    return FormatFloat(kPercentPattern,
                       static_cast<double>(value) / static_cast<double>(total) * 100.0);
}

}  // namespace

std::string ResultCodeLabel(const std::string& code) {
    long long n = 0;
    if (ParseInt(code, n)) {
        for (const CodeText& entry : kResultCodes)
            if (entry.code == n) return entry.text;
        return std::to_string(n) + " - Other (not known)";
    }
    // A code that is not a number (a damaged log line) is shown as it stands rather than
    // cutting the section short.
    return Trim(code) + " - Other (not known)";
}

std::string HourLabel(int hour) {
    if (hour < 0 || hour > 23) return {};
    return kHourLabels[hour];
}

std::string ShortDate(const std::string& isoDate) {
    std::optional<Date> date = Date::Parse(isoDate);
    return date ? FormatShortDate(*date) : isoDate;
}

// The output file of one call: lines end with CR LF; a failed write is remembered.
class THTMLMan::Output {
public:
    bool Open(const std::filesystem::path& path, bool append) {
        m_file.open(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
        return m_file.is_open();
    }
    void Line(std::string_view text) {
        m_file.write(text.data(), static_cast<std::streamsize>(text.size()));
        m_file.write("\r\n", 2);
    }
    bool Good() const { return m_file.good(); }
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
    if (!WriteHead) return;
    out.Line("<html>");
    if (!PageTitle.empty()) {
        out.Line("<h3>");
        out.Line(PageTitle);
        out.Line("</h3>");
    }
    out.Line("<br><br>");
    out.Line("<body>");
}

void THTMLMan::WritePageTail(Output& out) {
    if (!WriteTail) return;
    out.Line("</body>");
    out.Line("</html>");
}

void THTMLMan::ComputeTotals() {
    Totals.assign(DataSet ? DataSet->FieldCount() : 0, 0);
    if (!DataSet) return;
    for (size_t col = 0; col < DataSet->FieldCount() && col < TotalColumns.size(); ++col) {
        if (!TotalColumns.test(col)) continue;
        int64_t total = 0;
        for (const auto& row : DataSet->rows) {
            std::optional<int64_t> v = CellWhole(row[col]);
            if (!v) continue;
            int64_t sum = 0;
            if (__builtin_add_overflow(total, *v, &sum)) continue;
            total = sum;
        }
        Totals[col] = total;
    }
}

Status THTMLMan::AppendFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return Status::Io("cannot open " + path.string());
    Output out;
    if (!out.Open(FileName, true)) return Status::Io("cannot open " + FileName.string());
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.Line(line);
    }
    if (!out.Close()) return Status::Io("cannot write " + FileName.string());
    return Status::Ok();
}

bool THTMLMan::WriteSection() {
    if (DataSet) ComputeTotals();
    if (FileName.empty() || (!DataSet && !AppendOnly)) return false;

    Output out;
    bool ok = false;
    if (AppendOnly) {
        ok = out.Open(FileName, true);
    } else {
        bool opened = false;
        if (AppendIfExists && std::filesystem::exists(FileName)) opened = out.Open(FileName, true);
        if (!opened && out.Open(FileName, false)) {
            opened = true;
            WritePageHead(out);
        }
        if (opened) ok = WriteTable(out);
    }
    WritePageTail(out);
    ok = out.Close() && ok;
    RowLimit = 0;
    return ok;
}

bool THTMLMan::WriteTable(Output& out) {
    const ResultSet& data = *DataSet;
    const size_t fieldCount = data.FieldCount();
    auto inTotals = [&](size_t col) { return col < TotalColumns.size() && TotalColumns.test(col); };
    const std::string black = FontTag("Verdana", 2, "black");
    const std::string white = FontTag("Verdana", 2, "white");

    if (!SectionAnchor.empty()) {
        out.Line("<a name=\"" + HtmlEscape(SectionAnchor) + "\">");
        SectionAnchor.clear();
    }
    if (!SectionTitle.empty()) {
        out.Line("<hr>");
        out.Line("<h4>");
        out.Line(SectionTitle);
        out.Line("</h4>");
        out.Line("<br>");
        SectionTitle.clear();
    }
    if (!Description.empty()) {
        out.Line("<p>");
        out.Line(black);
        out.Line(Description);
        out.Line("</font></p>");
        Description.clear();
    }
    if (!ImageFile.empty()) {
        out.Line("<center>");
        out.Line("<img src=\"" + HtmlEscape(ImageFile.filename().string()) + "\">");
        if (MapLegend) {
            out.Line("<table border=\"0\">");
            for (const char* cell : kMapLegend) out.Line(cell);
            out.Line("</table><br>");
        }
        out.Line("</center>");
        ImageFile.clear();
    }

    out.Line("<center>");
    out.Line("<table width=\"75%\" border=\"1\">");
    for (size_t col = 0; col < fieldCount; ++col) {
        const std::string head = "<td align=\"center\" bgcolor=\"navy\">" + white + "<b><small>";
        out.Line(head + HtmlEscape(data.fields[col].name) + "</small></b></font></td>");
        if (inTotals(col)) out.Line(head + "Percent</small></b></font></td>");
    }

    std::vector<int64_t> otherSums(fieldCount, 0);
    std::vector<double> otherPercents(fieldCount, 0.0);
    bool othersDue = false;
    int64_t rowNumber = 0;
    for (const auto& row : data.rows) {
        ++rowNumber;
        if (RowLimit > 0 && rowNumber > RowLimit) {
            for (size_t col = 0; col < fieldCount; ++col) {
                std::optional<int64_t> v = CellWhole(row[col]);
                if (IsNumeric(data.fields[col].kind) && v) otherSums[col] += *v;
                if (inTotals(col)) {
                    if (Totals[col] != 0)
                        otherPercents[col] += static_cast<double>(v.value_or(0)) /
                                              static_cast<double>(Totals[col]) * 100.0;
                }
            }
            othersDue = true;
            continue;
        }
        const bool odd = rowNumber % 2 == 1;
        const std::string background = odd ? "white" : "navy";
        const std::string& font = odd ? black : white;
        out.Line("<tr>");
        std::string alignment = kAlignLeft;
        for (size_t col = 0; col < fieldCount; ++col) {
            const Field& field = data.fields[col];
            const Cell& cell = row[col];
            std::string text;
            if (!IsNull(cell)) {
                if (field.kind == FieldKind::Text) {
                    std::string value = Trim(CellText(cell));
                    alignment = kAlignLeft;
                    if (ResultCodeLabels) {
                        text = HtmlEscape(ResultCodeLabel(value));
                    } else if (LinkReferrers &&
                               ToLower(field.name).find("refer") != std::string::npos &&
                               IsWebAddress(value)) {
                        text =
                            "<a href=\"" + HtmlEscape(value) + "\">" + HtmlEscape(value) + "</a>";
                    } else {
                        text = HtmlEscape(value);
                    }
                } else if (IsNumeric(field.kind)) {
                    std::optional<double> number = CellNumber(cell);
                    alignment = kAlignRight;
                    if (!number) {
                        text = HtmlEscape(CellText(cell));
                    } else if (col == 0 && DayNames && *number >= 1 && *number <= 7 &&
                               *number == std::floor(*number)) {
                        text = DayName(static_cast<int>(*number) - 1);
                        alignment = kAlignLeft;
                    } else if (col == 0 && HourLabels && *number >= 0 && *number <= 23 &&
                               *number == std::floor(*number)) {
                        int hour = static_cast<int>(*number);
                        text = std::to_string(hour + 1) + " - " + HourLabel(hour);
                        alignment = kAlignLeft;
                    } else {
                        text = FormatFloat(kCountPattern, *number);
                    }
                } else if (field.kind == FieldKind::Date) {
                    text = HtmlEscape(ShortDate(Trim(CellText(cell))));
                    alignment = kAlignLeft;
                } else {
                    text = HtmlEscape(Trim(CellText(cell)));
                    alignment = kAlignLeft;
                }
            }
            const std::string open =
                "<td bgcolor=\"" + background + "\" " + alignment + ">" + font + "<small>";
            out.Line(open + text + "</small></font></td>");
            if (inTotals(col))
                out.Line(open + Percent(CellWhole(cell).value_or(0), Totals[col]) +
                         "</small></font></td>");
        }
        if (!out.Good()) return false;
    }

    if (othersDue) {
        out.Line("<tr>");
        for (size_t col = 0; col < fieldCount; ++col) {
            const bool numeric = IsNumeric(data.fields[col].kind);
            if (numeric)
                out.Line("<td bgcolor=\"white\" align=\"right\">" + black + "<small>" +
                         FormatFloat(kSumPattern, static_cast<double>(otherSums[col])) +
                         "</small></font></td>");
            else
                out.Line("<td bgcolor=\"white\"  align=\"left\">" + black +
                         "<small>All Others...</small></font></td>");
            if (inTotals(col))
                out.Line(std::string("<td bgcolor=\"white\"") +
                         (numeric ? kAlignRight : kAlignLeft) + ">" + black + "<small>" +
                         FormatFloat(kPercentPattern, otherPercents[col]) + "</small></font></td>");
        }
    }

    out.Line("<tr>");
    for (size_t col = 0; col < fieldCount; ++col) {
        const bool numeric = col > 0 && IsNumeric(data.fields[col].kind);
        if (numeric)
            out.Line("<td bgcolor=\"yellow\" align=\"right\">" + black + "<small><b>" +
                     FormatFloat(kSumPattern, static_cast<double>(Totals[col])) +
                     "</b></small></font></td>");
        else
            out.Line("<td bgcolor=\"yellow\"  align=\"left\">" + black +
                     "<small><b>Totals...</b></small></font></td>");
        if (inTotals(col))
            out.Line(std::string("<td bgcolor=\"yellow\"") + (numeric ? kAlignRight : kAlignLeft) +
                     ">" + black + "<small><b>100.00</b></small></font></td>");
    }
    out.Line("</table>");
    out.Line("</center>");
    return out.Good();
}

}  // namespace quill::reports
