// The query view's printout: a list report (title, column headings, one line per row) on a
// printer or a PDF file, in landscape, long values cut at 100 characters.
#pragma once

#include <QString>
#include <vector>

#include "query/row_source.h"

class QPrinter;

namespace quill::app {

// Column widths that fit `available` pixels: a column whose content fits its equal share of
// what the narrower columns leave keeps its width; the wider ones share the rest.
std::vector<int> FitColumnWidths(std::vector<int> widths, int available);

// Paints every row of `rows` onto `printer`, starting new pages as needed. Returns the rows
// printed.
int64_t PaintListReport(QPrinter& printer, const QString& title, query::RowSource& rows);

}  // namespace quill::app
