#include "app/query/list_report.h"

#include "base/status.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

namespace quill::app {

namespace {
constexpr int kMaxChars = 100;
constexpr size_t kMeasureRows = 100;

QString CellText(const query::Cell& cell) {
    QString text = QString::fromStdString(query::DisplayText(cell));
    if (text.size() > kMaxChars) text.truncate(kMaxChars);
    return text.replace('\n', ' ').replace('\r', ' ');
}
}  // namespace

int64_t PaintListReport(QPrinter& printer, const QString& title, query::RowSource& rows) {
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
    bool more = true;
    try {
        while (first.size() < kMeasureRows && (more = rows.Next(row))) first.push_back(row);
    } catch (const Error&) {
        more = false;
    }
    std::vector<int> width(heads.size());
    std::vector<bool> numeric(heads.size(), false);
    for (size_t i = 0; i < heads.size(); ++i) width[i] = fmBold.horizontalAdvance(heads[i]);
    for (const auto& r : first)
        for (size_t i = 0; i < r.size() && i < width.size(); ++i) {
            width[i] = std::max(width[i], fm.horizontalAdvance(CellText(r[i])));
            if (r[i].IsNumber()) numeric[i] = true;
        }
    const int gap = fm.horizontalAdvance("  ");
    int total = 0;
    for (int w : width) total += w + gap;
    if (total > page.width() && total > 0) {
        for (int& w : width) w = std::max(20, w * page.width() / total);
    }

    const int lineHeight = fm.height();  // the height of the letter "X" line
    int y = 0;
    int pageNo = 1;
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
    for (const auto& r : first) print(r);
    try {
        while (more && rows.Next(row)) print(row);
    } catch (const Error&) {
    }
    painter.end();
    return count;
}

}  // namespace quill::app
