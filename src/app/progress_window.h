// TFmQueryProgress: the one progress window of the main window, shared by every long
// command. A small always-on-top window with a caption, a bar from 0 to 100 and, for work
// that can stop, a Cancel button. Commands normally use RunWithProgress (worker.h) rather
// than driving the window themselves.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quill::app {

class TFmQueryProgress : public QDialog {
    Q_OBJECT
public:
    explicit TFmQueryProgress(QWidget* parent = nullptr);

    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    QString Caption() const { return windowTitle(); }
    void SetPercent(int percent);
    int Percent() const;
    // Shows or hides the Cancel button (hidden by default).
    void SetCancellable(bool cancellable);
    bool Cancellable() const;
    // A line under the bar (why Cancel is not offered); empty hides it.
    void SetNote(const QString& note);
    QString Note() const;
    QPushButton* cancelButton() const { return m_cancel; }
    QProgressBar* gauge() const { return m_gauge; }

signals:
    // Cancel was pressed, or the window was closed while Cancel is offered.
    void cancelRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QProgressBar* m_gauge;
    QPushButton* m_cancel;
    QLabel* m_note;
};

}  // namespace quill::app
