// Message boxes of the desktop program behind one small interface, so tests can read the
// texts and answer the questions. The sound cue is played by the caller (see
// AppServices::Warn/Ask) before the box is shown.
#pragma once

#include <QString>

class QWidget;

namespace quill::app {

class Prompter {
public:
    enum class Kind { Warning, Error, Information };
    virtual ~Prompter() = default;
    // A box with an OK button.
    virtual void Message(QWidget* parent, Kind kind, const QString& text) = 0;
    // A box whose detail (a server's reply line) is shown on request beneath the text; by
    // default the text alone.
    virtual void MessageWithDetail(QWidget* parent, Kind kind, const QString& text,
                                   const QString& detail) {
        (void)detail;
        Message(parent, kind, text);
    }
    // A confirmation with Yes and No; true for Yes.
    virtual bool Confirm(QWidget* parent, const QString& text) = 0;
    // The same for a question whose Yes destroys data: Enter answers No.
    virtual bool ConfirmDestructive(QWidget* parent, const QString& text) {
        return Confirm(parent, text);
    }
};

// Real message boxes (QMessageBox), captioned "Warning", "Error", "Information", "Confirm".
class MessageBoxPrompter : public Prompter {
public:
    void Message(QWidget* parent, Kind kind, const QString& text) override;
    void MessageWithDetail(QWidget* parent, Kind kind, const QString& text,
                           const QString& detail) override;
    bool Confirm(QWidget* parent, const QString& text) override;
    bool ConfirmDestructive(QWidget* parent, const QString& text) override;
};

}  // namespace quill::app
