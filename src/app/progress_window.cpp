/*
 * Builds the query progress window and keeps its bar, note line and Cancel button in step with the
 * setters. While the window's dynamic property "busy" is true, the close box and Escape both
 * become a cancel request, or do nothing when Cancel is not offered, instead of closing the
 * window.
 */
#include "app/progress_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill::app {

TFmQueryProgress::TFmQueryProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("FmQueryProgress"));
    setWindowTitle(QStringLiteral("Performing Query"));
    auto* layout = new QVBoxLayout(this);
    m_gauge = new QProgressBar(this);
    m_gauge->setObjectName(QStringLiteral("Gauge1"));
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);
    m_gauge->setTextVisible(false);
    m_gauge->setMinimumWidth(320);
    layout->addWidget(m_gauge);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("Note"));
    m_note->setWordWrap(true);
    m_note->setVisible(false);
    layout->addWidget(m_note);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setVisible(false);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // With a fixed-size constraint the window shrinks or grows to fit whenever the note line or
    // the Cancel button is shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_cancel, &QPushButton::clicked, this, &TFmQueryProgress::cancelRequested);
}

void TFmQueryProgress::SetPercent(int percent) {
    // Out-of-range values are pinned rather than passed on, so 130 shows as 100 and -5 as 0.
    m_gauge->setValue(std::clamp(percent, 0, 100));
}

int TFmQueryProgress::Percent() const {
    return m_gauge->value();
}

void TFmQueryProgress::SetCancellable(bool cancellable) {
    m_cancel->setVisible(cancellable);
    m_cancel->setEnabled(cancellable);
}

bool TFmQueryProgress::Cancellable() const {
    // isHidden reads the button's own flag, so the answer holds even while the window itself is
    // off screen, where isVisible would report false.
    return !m_cancel->isHidden();
}

void TFmQueryProgress::SetNote(const QString& note) {
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

QString TFmQueryProgress::Note() const {
    return m_note->text();
}

void TFmQueryProgress::closeEvent(QCloseEvent* event) {
    // While work runs the window only goes away when the work ends; the close box asks to
    // cancel where cancelling is offered.
    if (property("busy").toBool()) {
        if (Cancellable()) emit cancelRequested();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape reaches this override through QDialog; returning without calling the base keeps the
// window open while busy.
void TFmQueryProgress::reject() {
    if (property("busy").toBool()) {
        if (Cancellable()) emit cancelRequested();
        return;
    }
    QDialog::reject();
}

}  // namespace quill::app
