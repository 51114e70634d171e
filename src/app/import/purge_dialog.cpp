/*
 * Runs the Purge Log Data command. PurgeLogData checks that a site is active and that LOG has a
 * row, then shows TFmPurge modally. The dialog reads the site's first and last hit date on a
 * worker to set its date pickers. On Purge Now it validates and confirms the range, then runs
 * maint::PurgeAll or maint::PurgeRange on its own connection inside RunInBackground. The purge
 * reports through the nested Forwarder: percent and log lines are posted to the dialog's thread,
 * and counts go to the test hook on the worker. m_running makes reject() act as Cancel while work
 * is underway.
 */
#include "app/import/purge_dialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_services.h"
#include "app/date_format.h"
#include "app/logview/log_view.h"
#include "app/worker.h"
#include "maint/purge.h"
#include "store/hit_dates.h"
#include "store/workspace.h"

namespace quill::app {

// Called on the worker, so the widget update is posted to the dialog's thread. The dialog pointer
// is captured by value, so the posted lambda needs nothing from this Forwarder.
void TFmPurge::Forwarder::SetPercent(int percent) {
    PostToThreadOf(m_dialog, [d = m_dialog, percent] { d->m_gauge->setValue(percent); });
}

// The line is turned into a QString before posting, so the lambda owns its own copy of the text
// and never refers to the worker's string.
void TFmPurge::Forwarder::Log(const std::string& line) {
    PostToThreadOf(m_dialog, [d = m_dialog, text = QString::fromStdString(line)] {
        d->m_progressLine->setText(text);
        // The busy cursor while a batch is committed.
        if (text == QStringLiteral("Committing..."))
            d->setCursor(Qt::BusyCursor);
        else
            d->unsetCursor();
    });
}

// Stays on the worker thread and only calls the hook. It passes this Forwarder as the Progress so
// a hook can cancel. `total` is ignored and no widget is touched.
void TFmPurge::Forwarder::SetCount(int64_t done, int64_t /*total*/) {
    if (m_dialog->m_hook) m_dialog->m_hook(*this, done);
}

// Falls back to the main window as parent when none is given, so the dialog always has an owning
// window.
TFmPurge::TFmPurge(AppServices& services, LogView* view, QWidget* parent)
    : QDialog(parent ? parent : &services.window()), m_services(services), m_view(view) {
    setWindowTitle(tr("Purge Log Data"));
    setObjectName(QStringLiteral("FmPurge"));
    // The pickers start at the site's first and last hit, whose range is shown beside them;
    // read on a worker, as nothing that reads LOG runs on this thread.
    const auto read = ReadOnOwnConnection(services.workspace().Snapshot(), store::HitDateRange);
    // A failed read and a site with no hits both leave `range` empty, and both pickers then start
    // at today's date.
    const std::optional<std::pair<Date, Date>> range = read.ok() ? *read : std::nullopt;
    m_begDate = new QDateEdit(this);
    m_begDate->setObjectName(QStringLiteral("dtBegin"));
    m_endDate = new QDateEdit(this);
    m_endDate->setObjectName(QStringLiteral("dtEnd"));
    SetUpDatePicker(m_begDate, range ? ToQDate(range->first) : QDate::currentDate());
    SetUpDatePicker(m_endDate, range ? ToQDate(range->second) : QDate::currentDate());
    m_siteRange = new QLabel(DateRangeText(range), this);
    m_siteRange->setObjectName(QStringLiteral("SiteDateRange"));
    m_purgeAll = new QCheckBox(tr("&Purge All Records from Log File"), this);
    m_purgeAll->setObjectName(QStringLiteral("CheckBox1"));
    m_progressLine = new QLabel(tr("Purging:"), this);
    m_progressLine->setObjectName(QStringLiteral("lblProgress"));
    // The progress line and the gauge stay hidden until PurgeNowClicked starts a purge.
    m_progressLine->setVisible(false);
    m_gauge = new QProgressBar(this);
    m_gauge->setObjectName(QStringLiteral("Gauge"));
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);
    m_gauge->setVisible(false);
    m_purgeNow = new QPushButton(tr("Purge Now"), this);
    m_purgeNow->setObjectName(QStringLiteral("btnPurgeNow"));
    m_purgeNow->setDefault(true);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    // Cancel is enabled only while a purge runs. SetRunning switches it and Purge Now together.
    m_cancel->setEnabled(false);

    auto* form = new QFormLayout;
    form->addRow(tr("&Beginning Date:"), m_begDate);
    form->addRow(tr("&Ending Date:"), m_endDate);
    form->addRow(QString(), m_siteRange);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_purgeNow);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_purgeAll);
    layout->addWidget(m_progressLine);
    layout->addWidget(m_gauge);
    layout->addLayout(buttons);
    // SetFixedSize keeps the dialog at its contents' size hint, so it grows when the hidden
    // progress line and gauge are shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_purgeAll, &QCheckBox::clicked, this, [this] { PurgeAllClicked(); });
    connect(m_purgeNow, &QPushButton::clicked, this, [this] { PurgeNowClicked(); });
    // Cancel only sets the Forwarder's cancel flag. The purge on the worker reads that flag, and
    // PurgeNowClicked brings the controls back once it returns.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_progress.Cancel(); });
}

// Checking Purge All disables both pickers. PurgeNowClicked still reads and validates their dates.
void TFmPurge::PurgeAllClicked() {
    m_begDate->setEnabled(!m_purgeAll->isChecked());
    m_endDate->setEnabled(!m_purgeAll->isChecked());
}

void TFmPurge::reject() {
    // While a purge runs, closing the dialog is Cancel; it closes once the purge has ended.
    if (m_running) {
        m_progress.Cancel();
        return;
    }
    QDialog::reject();
}

// Exactly one of Purge Now and Cancel is enabled, following m_running, which reject() also reads.
void TFmPurge::SetRunning(bool running) {
    m_running = running;
    m_purgeNow->setEnabled(!running);
    m_cancel->setEnabled(running);
}

void TFmPurge::PurgeNowClicked() {
    // The cancel flag is cleared first, so a Cancel left over from an earlier run does not stop
    // this one.
    m_progress.ResetCancel();
    const QString from = ShowDate(m_begDate->date());
    const QString to = ShowDate(m_endDate->date());
    // The dates are checked also when everything is purged.
    if (Status s =
            maint::ValidatePurgeRange(FromQDate(m_begDate->date()), FromQDate(m_endDate->date()));
        !s.ok()) {
        m_services.ShowError(QStringLiteral("alert.wav"), QString::fromStdString(s.message()),
                             this);
        return;
    }
    const bool all = m_purgeAll->isChecked();
    const QString question =
        all ? QStringLiteral("Purge all records from log file.  Are you sure ?")
            : QStringLiteral("Purge All Log Records from ") + from + QStringLiteral(" through ") +
                  to + QStringLiteral(", Are You Sure ?");
    // For Purge All the buttons switch before the question is asked. If the user declines, they
    // are switched back and the dialog closes through accept().
    if (all) SetRunning(true);
    if (!m_services.AskDestructive(QStringLiteral("alert.wav"), question, this)) {
        SetRunning(false);
        accept();
        return;
    }

    SetRunning(true);
    m_gauge->setValue(0);
    m_gauge->setVisible(true);
    m_progressLine->setText(QStringLiteral("Purging:"));
    m_progressLine->setVisible(true);
    // The view lets go of LOG before the worker connects. Attach below takes it back whatever the
    // outcome.
    if (m_view) m_view->Detach();
    // The snapshot and both dates are taken on this thread and captured by the worker's lambda, so
    // the worker reads no widget.
    const store::WorkspaceSnapshot snapshot = m_services.workspace().Snapshot();
    const Date begin = FromQDate(m_begDate->date());
    const Date end = FromQDate(m_endDate->date());
    Result<maint::PurgeResult> result = Status::Internal("not run");
    // An Error that reaches here becomes the same Result, so the cleanup below runs in every case.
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
    m_progressLine->setVisible(true);
    if (m_view) m_view->Attach();
    m_services.RefreshLogStatus();
    SetRunning(false);
    // m_ran is set even when the purge failed. In that case m_deleted keeps its earlier value, 0
    // on a first run.
    m_ran = true;
    if (result.ok()) {
        m_deleted = result->deleted;
    } else {
        m_services.ShowError(QStringLiteral("error.wav"),
                             QString::fromStdString(result.status().message()), this);
    }
    // The dialog closes after every run, whatever its result.
    accept();
}

void PurgeLogData(AppServices& services, LogView* view) {
    store::Workspace& ws = services.workspace();
    if (!ws.HasActiveSite()) {
        services.Warn(QStringLiteral("alert.wav"), QStringLiteral("There is no active web site"));
        return;
    }
    // Whether LOG has a row, asked on a worker.
    const Result<int64_t> hasHits = ReadOnOwnConnection(ws.Snapshot(), [](store::Database& db) {
        return db.QueryInt("SELECT EXISTS (SELECT 1 FROM LOG)");
    });
    // A failed query is treated like an empty table, so the dialog opens only when LOG is known to
    // have a row.
    if (!hasHits.ok() || *hasHits == 0) {
        services.Warn(QStringLiteral("alert.wav"),
                      QStringLiteral("The log table contains no data"));
        return;
    }
    // exec() returns once the dialog accepts itself, or is rejected while idle. The status line
    // and the view's status are refreshed afterwards even when nothing was purged.
    TFmPurge dialog(services, view);
    dialog.exec();
    services.RefreshLogStatus();
    if (view) emit view->statusChanged(view->StatusText());
}

}  // namespace quill::app
