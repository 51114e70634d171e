// A read-only view of a RawLogModel's lines: paints only the lines on screen, so its cost
// does not grow with the file (item views keep per-row layout data; ten million rows would
// cost hundreds of megabytes there). No wrapping; both scroll bars; the keys scroll.
#pragma once

#include <QAbstractScrollArea>

namespace quill::app {

class RawLogModel;

class RawLogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    RawLogView(RawLogModel* model, QWidget* parent = nullptr);

    int64_t FirstVisibleLine() const;
    int VisibleLines() const;
    void ScrollToLine(int64_t line);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateScrollBars();
    int LineHeight() const;

    RawLogModel* m_model;
};

}  // namespace quill::app
