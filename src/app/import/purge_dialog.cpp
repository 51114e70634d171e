#include "app/import/purge_dialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/date_format.h"
#include "app/logview/log_view.h"
#include "app/main_window.h"
#include "app/worker.h"
#include "maint/purge.h"
#include "store/workspace.h"

namespace quill::app {

void TFmPurge::Forwarder::SetPercent(int percent) {
    QMetaObject::invokeMethod(
        m_dialog, [d = m_dialog, percent] { d->Gauge->setValue(percent); }, Qt::QueuedConnection);
}

void TFmPurge::Forwarder::Log(const std::string& line) {
    QMetaObject::invokeMethod(
        m_dialog,
        [d = m_dialog, text = QString::fromStdString(line)] {
            d->lblProgress->setText(text);
            // The busy cursor while a batch is committed.
            if (text == QStringLiteral("Committing..."))
                d->setCursor(Qt::BusyCursor);
            else
                d->unsetCursor();
        },
        Qt::QueuedConnection);
}

void TFmPurge::Forwarder::SetCount(int64_t done, int64_t /*total*/) {
    if (m_dialog->m_hook) m_dialog->m_hook(*m_dialog, done);
}

TFmPurge::TFmPurge(TFmQOMain& main, TLogView* view, QWidget* parent)
    : QDialog(parent ? parent : &main), m_main(main), m_view(view) {
    setWindowTitle(tr("Purge Log Data"));
    setObjectName(QStringLiteral("FmPurge"));
    // The pickers start at the site's first and last hit, whose range is shown beside them.
    const auto range = SiteDateRange(main.workspace().db());
    dtBegin = new QDateEdit(this);
    dtEnd = new QDateEdit(this);
    SetUpDatePicker(dtBegin, range ? ToQDate(range->first) : QDate::currentDate());
    SetUpDatePicker(dtEnd, range ? ToQDate(range->second) : QDate::currentDate());
    lblRange = new QLabel(DateRangeText(range), this);
    lblRange->setObjectName(QStringLiteral("SiteDateRange"));
    CheckBox1 = new QCheckBox(tr("&Purge All Records from Log File"), this);
    lblProgress = new QLabel(tr("Purging:"), this);
    lblProgress->setVisible(false);
    Gauge = new QProgressBar(this);
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    Gauge->setVisible(false);
    btnPurgeNow = new QPushButton(tr("Purge Now"), this);
    btnPurgeNow->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setEnabled(false);

    auto* form = new QFormLayout;
    form->addRow(tr("&Beginning Date:"), dtBegin);
    form->addRow(tr("&Ending Date:"), dtEnd);
    form->addRow(QString(), lblRange);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPurgeNow);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(CheckBox1);
    layout->addWidget(lblProgress);
    layout->addWidget(Gauge);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(btnPurgeNow, &QPushButton::clicked, this, [this] { btnPurgeNowClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { m_progress.Cancel(); });
}

void TFmPurge::CheckBox1Click() {
    dtBegin->setEnabled(!CheckBox1->isChecked());
    dtEnd->setEnabled(!CheckBox1->isChecked());
}

void TFmPurge::reject() {
    // While a purge runs, closing the dialog is Cancel; it closes once the purge has ended.
    if (m_running) {
        m_progress.Cancel();
        return;
    }
    QDialog::reject();
}

void TFmPurge::SetRunning(bool running) {
    m_running = running;
    btnPurgeNow->setEnabled(!running);
    btnCancel->setEnabled(running);
}

void TFmPurge::btnPurgeNowClick() {
    m_progress.ResetCancel();
    const QString from = ShowDate(dtBegin->date());
    const QString to = ShowDate(dtEnd->date());
    // The dates are checked also when everything is purged.
    if (Status s = maint::ValidatePurgeRange(FromQDate(dtBegin->date()), FromQDate(dtEnd->date()));
        !s.ok()) {
        m_main.ShowError(QStringLiteral("alert.wav"), QString::fromStdString(s.message()), this);
        return;
    }
    const bool all = CheckBox1->isChecked();
    const QString question =
        all ? QStringLiteral("Purge all records from log file.  Are you sure ?")
            : QStringLiteral("Purge All Log Records from ") + from + QStringLiteral(" through ") +
                  to + QStringLiteral(", Are You Sure ?");
    if (all) SetRunning(true);
    if (!m_main.AskDestructive(QStringLiteral("alert.wav"), question, this)) {
        SetRunning(false);
        accept();
        return;
    }

    SetRunning(true);
    Gauge->setValue(0);
    Gauge->setVisible(true);
    lblProgress->setText(QStringLiteral("Purging:"));
    lblProgress->setVisible(true);
    if (m_view) m_view->Detach();
    const store::WorkspaceSnapshot snapshot = m_main.workspace().Snapshot();
    const Date begin = FromQDate(dtBegin->date());
    const Date end = FromQDate(dtEnd->date());
    Result<maint::PurgeResult> result = Status::Internal("not run");
    try {
        result = RunInBackground([&]() -> Result<maint::PurgeResult> {
            auto db = store::Workspace::Connect(snapshot);
            if (!db.ok()) return db.status();
            return all ? maint::PurgeAll(*db, m_progress)
                       : maint::PurgeRange(*db, begin, end, m_progress);
        });
    } catch (const Error& e) {
        result = e.status();
    }
    // In every case: the table is read again and the controls come back.
    unsetCursor();
    lblProgress->setVisible(true);
    if (m_view) m_view->Attach();
    m_main.RefreshLogStatus();
    SetRunning(false);
    m_ran = true;
    if (result.ok()) {
        m_deleted = result->deleted;
    } else {
        m_main.ShowError(QStringLiteral("error.wav"),
                         QString::fromStdString(result.status().message()), this);
    }
    accept();
}

void PurgeLogData(TFmQOMain& main, TLogView* view) {
    store::Workspace& ws = main.workspace();
    if (!ws.HasActiveSite()) {
        main.Warn(QStringLiteral("alert.wav"), QStringLiteral("There is no active web site"));
        return;
    }
    if (ws.LogRecordCount() == 0) {
        main.Warn(QStringLiteral("alert.wav"), QStringLiteral("The log table contains no data"));
        return;
    }
    TFmPurge dialog(main, view);
    dialog.exec();
    main.RefreshLogStatus();
    if (view) emit view->statusChanged(view->StatusText());
}

}  // namespace quill::app
