// RawLogPage: the content of the Raw Log page. "Open Log" and "Close Log", and a read-only
// view of the file's lines without wrapping, with both scroll bars. The file is mapped, not
// read: the first lines show at once and the line count follows while the file is indexed.
#pragma once

#include <QWidget>

namespace quill::app {

class AppServices;
class RawLogModel;
class RawLogView;

class RawLogPage : public QWidget {
    Q_OBJECT
public:
    explicit RawLogPage(AppServices& services);

    // Shows the file; false when it cannot be read (the lines shown stay).
    bool Load(const QString& fileName, QString* error);
    void Close();
    // "<n> Lines", or "" when no file is open.
    QString StatusText() const;
    RawLogView* view() const { return m_view; }
    RawLogModel* model() const { return m_model; }

signals:
    void statusChanged(const QString& text);

private:
    RawLogModel* m_model;
    RawLogView* m_view;
};

}  // namespace quill::app
