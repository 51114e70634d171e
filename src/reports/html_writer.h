// THTMLMan: writes the body page of the traffic report. Each call of WriteSection adds one
// section (anchor, heading, description, optional image, table of a result) to the file;
// the file is open only during a call. The writer knows nothing of SQL or sites: it renders
// the ResultSet it is given, as the section's SectionTable (section_table.h). Every value from the
// data is HTML-escaped; text columns of referrers become links only for http and https addresses.
#pragma once

#include <bitset>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/html.h"

#include "base/status.h"
#include "reports/result_set.h"
#include "reports/section_table.h"

namespace quill::reports {

// HtmlEscape comes from base.
using quill::HtmlEscape;

class THTMLMan {
public:
    // Columns that get a "Percent" column and a total (numbers 0 to 15).
    using ColumnSet = TotalColumnSet;

    // Per-report settings (the caller sets them once).
    std::filesystem::path FileName;
    bool AppendIfExists = false;
    bool WriteHead = false;
    // Written as it stands: the caller escapes what came from outside.
    std::string PageTitle;
    const ResultSet* DataSet = nullptr;  // not owned

    // Per-section settings. The strings and RowLimit are consumed by WriteSection; the flags
    // stay until the caller changes them.
    bool MapLegend = false;
    bool LinkReferrers = false;
    bool HourLabels = false;
    bool ResultCodeLabels = false;
    bool DayNames = false;
    bool AppendOnly = false;
    bool WriteTail = false;
    std::string SectionAnchor;
    std::string SectionTitle;
    std::string Description;
    std::filesystem::path ImageFile;
    int RowLimit = 0;
    ColumnSet TotalColumns;

    // Column totals of the current data set (only the columns of TotalColumns are summed).
    std::vector<int64_t> Totals;

    void SetFileName(const std::filesystem::path& path) { FileName = path; }

    static std::string FontTag(const std::string& face, int size, const std::string& color);
    static std::string FontEnd() { return "</font>"; }

    void ComputeTotals();
    // Renders one section; true when the whole table was written (or, for AppendOnly, the
    // tail). False when FileName is empty, there is nothing to render, or the file failed.
    bool WriteSection();
    // Appends every line of `path` to FileName.
    Status AppendFile(const std::filesystem::path& path);

private:
    class Output;
    void WritePageHead(Output& out);
    void WritePageTail(Output& out);
    bool WriteTable(Output& out);
};

}  // namespace quill::reports
