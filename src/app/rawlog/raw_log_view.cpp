/*
 * Paints a RawLogModel's visible lines straight onto the viewport. The vertical scroll bar's value
 * is the first visible line. The horizontal range is in pixels, taken from the longest line times
 * the width of 'M'. indexChanged updates the ranges as the index grows. A model reset returns both
 * bars to zero.
 */
#include "app/rawlog/raw_log_view.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include "app/rawlog/raw_log_model.h"

namespace quill::app {
namespace {
constexpr int kMargin = 4;
// Lines past this many characters are not measured for the scroll range.
constexpr int64_t kWidestLine = 64 * 1024;
}  // namespace

RawLogView::RawLogView(RawLogModel* model, QWidget* parent)
    : QAbstractScrollArea(parent), m_model(model) {
    // A fixed-width font makes a line's width its length times one character's advance, which
    // UpdateScrollBars relies on.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    connect(m_model, &RawLogModel::indexChanged, this, [this] {
        UpdateScrollBars();
        viewport()->update();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        UpdateScrollBars();
        viewport()->update();
    });
    UpdateScrollBars();
}

int RawLogView::LineHeight() const {
    return fontMetrics().height();
}

int RawLogView::VisibleLines() const {
    // At least 1, so a viewport shorter than one line still scrolls by one line per page. For
    // example, a 10 px viewport with 16 px lines gives 1, not 0.
    return std::max(1, viewport()->height() / LineHeight());
}

int64_t RawLogView::FirstVisibleLine() const {
    return verticalScrollBar()->value();
}

void RawLogView::ScrollToLine(int64_t line) {
    verticalScrollBar()->setValue(static_cast<int>(line));
}

void RawLogView::UpdateScrollBars() {
    // The vertical bar counts lines (a pixel range would overflow on a large file).
    const int64_t lines = m_model->LineCount();
    // The largest first line leaves a full page at the bottom. For example, 1000 lines with 40
    // visible give a range of 0 to 960.
    verticalScrollBar()->setRange(0,
                                  static_cast<int>(std::max<int64_t>(0, lines - VisibleLines())));
    verticalScrollBar()->setPageStep(VisibleLines());
    verticalScrollBar()->setSingleStep(1);
    // Widths count bytes as characters. For example, a 120-byte longest line with an 8 px 'M'
    // gives 968 px; in a 600 px viewport the range is 0 to 368.
    const int64_t chars = std::min(m_model->LongestLine(), kWidestLine);
    const int width =
        static_cast<int>(chars) * fontMetrics().horizontalAdvance(QLatin1Char('M')) + 2 * kMargin;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 4);
}

void RawLogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void RawLogView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    const int height = LineHeight();
    const int ascent = fontMetrics().ascent();
    // Text is shifted left by the horizontal scroll value, so scrolling needs no per-line
    // clipping.
    const int x = kMargin - horizontalScrollBar()->value();
    const int64_t first = FirstVisibleLine();
    // One extra line draws the partly visible line at the bottom, and the end never passes the
    // line count.
    const int64_t last = std::min(m_model->LineCount(), first + VisibleLines() + 1);
    int y = 0;
    for (int64_t line = first; line < last; ++line, y += height)
        painter.drawText(x, y + ascent, m_model->Line(line));
}

void RawLogView::keyPressEvent(QKeyEvent* event) {
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    switch (event->key()) {
        case Qt::Key_Up:
            v->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case Qt::Key_Down:
            v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case Qt::Key_PageUp:
            v->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case Qt::Key_PageDown:
            v->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        case Qt::Key_Left:
            h->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case Qt::Key_Right:
            h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case Qt::Key_Home:
            // Home always returns to the line's start; with Ctrl it also goes to the first line.
            if (event->modifiers() & Qt::ControlModifier) v->setValue(0);
            h->setValue(0);
            break;
        case Qt::Key_End:
            // End moves only with Ctrl; a plain End is accepted but does nothing.
            if (event->modifiers() & Qt::ControlModifier) v->setValue(v->maximum());
            break;
        default:
            // Other keys go to the base class and are not accepted here.
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    event->accept();
}

}  // namespace quill::app
