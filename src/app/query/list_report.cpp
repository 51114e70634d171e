/*
 * Prints a query's rows as a landscape list report. PaintListReport first reads up to 100 rows to
 * measure each column against its bold heading, then lets FitColumnWidths shrink the widest
 * columns to fit the page. It prints those buffered rows and then streams the rest, redrawing the
 * title, page number and headings on each new page. The buffer and the `more` flag hand reading
 * over from measuring to printing, so no row is read twice or skipped.
 */
#include "app/query/list_report.h"

#include "base/status.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

namespace quill::app {

namespace {
// Cell text is cut to this many characters before it is measured or printed, so one long value
// cannot claim the whole width.
constexpr int kMaxChars = 100;
// Only this many leading rows set the column widths; a wider value in a later row is elided to
// fit.
constexpr size_t kMeasureRows = 100;

// Newlines and carriage returns become spaces because each row is drawn on a single line of fixed
// height.
QString CellText(const query::Cell& cell) {
    QString text = QString::fromStdString(query::DisplayText(cell));
    if (text.size() > kMaxChars) text.truncate(kMaxChars);
    return text.replace('\n', ' ').replace('\r', ' ');
}
}  // namespace

// Example: widths {50, 300, 100} with 300 available sort to 50, 100, 300. 50 fits 300/3=100,
// leaving 250; 100 fits 250/2=125, leaving 150; 300 exceeds 150/1, so that column gets 150, giving
// {50, 150, 100}.
std::vector<int> FitColumnWidths(std::vector<int> widths, int available) {
    // Narrow columns (dates, times, codes) keep the width of their content; what is left is
    // shared equally by the columns wider than their share, which alone are cut.
    std::vector<size_t> order(widths.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A stable sort keeps equal widths in column order; only the index order is sorted, and the
    // result stays in column order.
    std::stable_sort(order.begin(), order.end(),
                     [&widths](size_t a, size_t b) { return widths[a] < widths[b]; });
    int remaining = std::max(0, available);
    for (size_t k = 0; k < order.size(); ++k) {
        const int share = remaining / static_cast<int>(order.size() - k);
        if (widths[order[k]] <= share) {
            remaining -= widths[order[k]];
            continue;
        }
        // Once the narrowest remaining column exceeds its share, every wider one does too, so all
        // of them get the share, never less than 20 pixels.
        for (size_t j = k; j < order.size(); ++j) widths[order[j]] = std::max(20, share);
        break;
    }
    return widths;
}

int64_t PaintListReport(QPrinter& printer, const QString& title, query::RowSource& rows) {
    // The orientation is set before begin() so the viewport read below already has the landscape
    // size.
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    if (!painter.begin(&printer)) return 0;
    const QRect page = painter.viewport();
    QFont body("Sans Serif", 8);
    QFont bold = body;
    bold.setBold(true);
    QFont heading("Sans Serif", 12);
    heading.setBold(true);

    std::vector<QString> heads;
    for (const auto& c : query::ColumnCaptions(rows.ColumnNames()))
        heads.push_back(QString::fromStdString(c));

    // Column widths from the headings and the first rows, shared out when too wide.
    painter.setFont(body);
    QFontMetrics fm(body, &printer);
    QFontMetrics fmBold(bold, &printer);
    std::vector<query::Row> first;
    query::Row row;
    // `more` ends true only when the buffer filled at 100 rows; a false Next or a read error
    // leaves it false, so the printing loop does not read past the end.
    bool more = true;
    try {
        while (first.size() < kMeasureRows && (more = rows.Next(row))) first.push_back(row);
    } catch (const Error&) {
        more = false;
    }
    std::vector<int> width(heads.size());
    // A heading is right-aligned when any measured cell in its column is a number; each data cell
    // picks its own alignment.
    std::vector<bool> numeric(heads.size(), false);
    for (size_t i = 0; i < heads.size(); ++i) width[i] = fmBold.horizontalAdvance(heads[i]);
    for (const auto& r : first)
        for (size_t i = 0; i < r.size() && i < width.size(); ++i) {
            width[i] = std::max(width[i], fm.horizontalAdvance(CellText(r[i])));
            if (r[i].IsNumber()) numeric[i] = true;
        }
    const int gap = fm.horizontalAdvance("  ");
    width = FitColumnWidths(std::move(width), page.width() - gap * static_cast<int>(width.size()));

    const int lineHeight = fm.height();  // the height of the letter "X" line
    int y = 0;
    int pageNo = 1;
    // Runs for the first page and after each newPage. It leaves y at the first data line and the
    // body font selected.
    auto header = [&] {
        painter.setFont(heading);
        QFontMetrics fh(heading, &printer);
        painter.drawText(QRect(0, 0, page.width(), fh.height()), Qt::AlignLeft, title);
        painter.drawText(QRect(0, 0, page.width(), fh.height()), Qt::AlignRight,
                         QString("Page %1").arg(pageNo));
        y = fh.height() + lineHeight / 2;
        painter.setFont(bold);
        int x = 0;
        for (size_t i = 0; i < heads.size(); ++i) {
            painter.drawText(QRect(x, y, width[i], lineHeight),
                             numeric[i] ? Qt::AlignRight : Qt::AlignLeft, heads[i]);
            x += width[i] + gap;
        }
        y += lineHeight;
        painter.drawLine(0, y, std::min(x, page.width()), y);
        y += lineHeight / 4;
        painter.setFont(body);
    };
    header();
    int64_t count = 0;
    auto print = [&](const query::Row& r) {
        // A line that would cross the bottom starts a new page first, so the headings come before
        // it.
        if (y + lineHeight > page.height()) {
            printer.newPage();
            ++pageNo;
            header();
        }
        int x = 0;
        for (size_t i = 0; i < r.size() && i < width.size(); ++i) {
            QString text = fm.elidedText(CellText(r[i]), Qt::ElideRight, width[i]);
            painter.drawText(QRect(x, y, width[i], lineHeight),
                             r[i].IsNumber() ? Qt::AlignRight : Qt::AlignLeft, text);
            x += width[i] + gap;
        }
        y += lineHeight;
        ++count;
    };
    // The measured rows go first because they were already taken from the source.
    for (const auto& r : first) print(r);
    try {
        while (more && rows.Next(row)) print(row);
    } catch (const Error&) {
        // A row that cannot be read ends the listing; the pages printed so far stay valid.
    }
    painter.end();
    return count;
}

}  // namespace quill::app
