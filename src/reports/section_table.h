// The table of a report section as both report pages show it: the result's rows rendered to
// cell texts (numbers with thousands separators, day names, hour ranges, result-code texts,
// short dates), the "Percent" columns, the "All Others" row past the row limit and the totals
// row. The classic body page and the modern page render the same SectionTable, so their
// figures cannot differ. Texts are plain: the page writers escape them.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "reports/result_set.h"

namespace quill::reports {

// Columns that get a "Percent" column and a total (numbers 0 to 15).
using TotalColumnSet = std::bitset<16>;

struct TableOptions {
    TotalColumnSet totalColumns;
    int rowLimit = 0;  // rows shown before the rest fold into "All Others"; 0 shows all
    bool dayNames = false;
    bool hourLabels = false;
    bool linkReferrers = false;
    bool resultCodeLabels = false;
};

struct TableCell {
    std::string text;
    bool right = false;  // right-aligned
    bool link = false;   // the text is an http(s) address shown as a link to itself
    // A key that sorts the cell by what it means where its text does not (the number behind
    // a day name or an hour range, the ISO form of a date, a count); empty for plain text.
    std::string sortKey;
};

struct TableColumn {
    std::string name;
    bool numeric = false;
    bool percent = false;  // the "Percent" column of the column before it
};

struct SectionTable {
    std::vector<TableColumn> columns;
    std::vector<std::vector<TableCell>> rows;  // the rows within the row limit
    std::vector<TableCell> others;             // the "All Others" row; empty when none is due
    std::vector<TableCell> totals;             // the totals row
};

// The text of a web server result code ("404 - Not Found"); unknown codes give the code and
// " - Other (not known)".
std::string ResultCodeLabel(const std::string& code);
// The label of hour h (0..23) as the hour columns show it ("Midnight - 1:00 am"); empty
// outside 0..23.
std::string HourLabel(int hour);
// A date "YYYY-MM-DD" in the program's short date format (base/short_date.h); other text
// comes back unchanged.
std::string ShortDate(const std::string& isoDate);

// The totals of the columns in `columns` (others are 0): the sum of each row's value read as
// a whole number; a null, a text that is not a number or a sum that would overflow leaves
// the total as it was.
std::vector<int64_t> ColumnTotals(const ResultSet& data, const TotalColumnSet& columns);

SectionTable BuildSectionTable(const ResultSet& data, const TableOptions& options);

}  // namespace quill::reports
