/*
 * Shows the Prompter's boxes as modal QMessageBox dialogs that return only once the user has
 * answered.
 */
#include "app/prompter.h"

#include <QMessageBox>

namespace quill::app {

void MessageBoxPrompter::Message(QWidget* parent, Kind kind, const QString& text) {
    switch (kind) {
        case Kind::Warning:
            QMessageBox::warning(parent, QStringLiteral("Warning"), text);
            break;
        case Kind::Error:
            QMessageBox::critical(parent, QStringLiteral("Error"), text);
            break;
        case Kind::Information:
            QMessageBox::information(parent, QStringLiteral("Information"), text);
            break;
    }
}

void MessageBoxPrompter::MessageWithDetail(QWidget* parent, Kind kind, const QString& text,
                                           const QString& detail) {
    // Without a detail there is nothing to reveal, so the plain box is shown and no details button
    // appears.
    if (detail.isEmpty()) return Message(parent, kind, text);
    // Kind picks the icon and caption exactly as in Message: Warning, Error, and Information for
    // anything else.
    QMessageBox box(kind == Kind::Warning ? QMessageBox::Warning
                    : kind == Kind::Error ? QMessageBox::Critical
                                          : QMessageBox::Information,
                    kind == Kind::Warning ? QStringLiteral("Warning")
                    : kind == Kind::Error ? QStringLiteral("Error")
                                          : QStringLiteral("Information"),
                    text, QMessageBox::Ok, parent);
    box.setDetailedText(detail);
    // exec blocks until the box is closed; OK is the only button, so the result is not needed.
    box.exec();
}

bool MessageBoxPrompter::Confirm(QWidget* parent, const QString& text) {
    // Yes is the default button, so pressing Enter confirms.
    return QMessageBox::question(parent, QStringLiteral("Confirm"), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

bool MessageBoxPrompter::ConfirmDestructive(QWidget* parent, const QString& text) {
    // No is the default button here, so Enter declines and only an explicit Yes returns true.
    return QMessageBox::question(parent, QStringLiteral("Confirm"), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace quill::app
