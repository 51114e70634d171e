/*
 * Resolves the active site's IP addresses to host names in the "Resolve IP Addresses" window. With
 * autoStart the list comes from the given candidates and a pass starts on first activation;
 * otherwise the unresolved addresses are read from the site on a worker and a pass waits for Start
 * Lookup. A pass runs ResolveSiteAddresses in the background against a workspace snapshot. Sink
 * and Forwarder post its reports to the dialog's thread to update rows, panels and bar. m_running
 * and m_closePending make Cancel and close wait until the worker returns, and the dialog closes
 * itself after every pass.
 */
#include "app/resolve/resolve_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/app_services.h"
#include "app/worker.h"
#include "base/number_format.h"
#include "store/workspace.h"

namespace quill::app {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

// Hands the pass's reports to the dialog's thread.
const QString kResolverCaption = QStringLiteral("DNS Servers: ");

// Its callbacks run on the pass's worker. Each report is copied into a lambda that PostToThreadOf
// runs on the dialog's thread, so widgets are only touched there.
class TFmDNS::Sink : public resolve::ResolveSink {
public:
    explicit Sink(TFmDNS* dialog) : m_dialog(dialog) {}
    void RowStarted(size_t index, const std::string&) override {
        // The shown number is one-based: index 0 shows "Working On: 1". The row is selected and
        // scrolled into view if it exists.
        Post([index](TFmDNS* d) {
            d->m_progressLine->setText(QStringLiteral("Working On: ") +
                                       Q(FormatCount(static_cast<int64_t>(index) + 1)));
            if (QTreeWidgetItem* item = d->m_addresses->topLevelItem(static_cast<int>(index))) {
                d->m_addresses->setCurrentItem(item);
                d->m_addresses->scrollToItem(item);
            }
        });
    }
    void LookupStarted(size_t, const std::string& address) override {
        Post([text = QStringLiteral("Finding ") + Q(address) + QStringLiteral("...")](TFmDNS* d) {
            d->m_lookupPanel->setText(text);
        });
    }
    void RowDone(const resolve::RowOutcome& outcome) override {
        Post([outcome](TFmDNS* d) { d->ShowRow(outcome); });
        // The row hook runs directly on the worker, not posted, with the pass's Progress, so a
        // hook can cancel before the next row.
        if (m_dialog->m_rowHook) m_dialog->m_rowHook(m_dialog->m_progress, outcome);
    }
    void StatusText(const std::string& text) override {
        Post([t = Q(text)](TFmDNS* d) { d->m_lookupPanel->setText(t); });
    }
    void ResolverInUse(const std::string& text) override {
        Post([t = Q(text)](TFmDNS* d) { d->m_resolverLine->setText(kResolverCaption + t); });
    }

private:
    template <typename F>
    void Post(F&& f) {
        // The dialog pointer is captured by value and passed to the report's lambda when it runs
        // on the dialog's thread.
        PostToThreadOf(m_dialog, [d = m_dialog, f = std::forward<F>(f)] { f(d); });
    }
    TFmDNS* m_dialog;
};

void TFmDNS::Forwarder::SetPercent(int percent) {
    // Percent updates from the pass reach the bar on the dialog's thread in the same way.
    PostToThreadOf(m_dialog, [d = m_dialog, percent] { d->m_progressBar->setValue(percent); });
}

TFmDNS::TFmDNS(AppServices& services, bool autoStart, const std::vector<std::string>& candidates,
               QWidget* parent)
    : QDialog(parent ? parent : &services.window()), m_services(services), m_autoStart(autoStart) {
    setWindowTitle(tr("Resolve IP Addresses"));
    setObjectName(QStringLiteral("FmDNS"));
    m_addresses = new QTreeWidget(this);
    m_addresses->setObjectName(QStringLiteral("ListView1"));
    m_addresses->setColumnCount(3);
    m_addresses->setHeaderLabels({tr("IP Address"), tr("Host Name"), tr("Updated")});
    m_addresses->setColumnWidth(0, 120);
    m_addresses->setColumnWidth(1, 165);
    m_addresses->setColumnWidth(2, 54);
    m_addresses->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    m_addresses->setRootIsDecorated(false);
    m_addresses->setUniformRowHeights(true);
    m_addresses->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The list is read-only; rows change only through ShowRow.
    m_addresses->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_startLookup = new QPushButton(tr("Start Lookup"), this);
    m_startLookup->setObjectName(QStringLiteral("btnStartLookup"));
    m_cancelLookup = new QPushButton(tr("Cancel Lookup"), this);
    m_cancelLookup->setObjectName(QStringLiteral("btnCancelLookup"));
    m_progressLine = new QLabel(this);
    m_progressLine->setObjectName(QStringLiteral("lblProgress"));
    // Hidden until a load or pass shows it.
    m_progressLine->setVisible(false);
    m_cancelNote = new QLabel(tr("Note: Cancel may not be immediate, it will take effect after the "
                                 "current lookup is completed."),
                              this);
    m_cancelNote->setObjectName(QStringLiteral("lblNote"));
    m_cancelNote->setWordWrap(true);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_busyIndicator = new QProgressBar(this);
    m_busyIndicator->setObjectName(QStringLiteral("Animate1"));
    m_busyIndicator->setRange(0, 0);  // busy indicator while the pass runs
    m_busyIndicator->setTextVisible(false);
    m_busyIndicator->setMaximumWidth(80);
    m_busyIndicator->setVisible(false);
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);
    m_countPanel = new QLabel(m_statusBar);
    m_countPanel->setObjectName(QStringLiteral("StatusPanel0"));
    m_countPanel->setFixedWidth(185);
    m_lookupPanel = new QLabel(m_statusBar);
    m_lookupPanel->setObjectName(QStringLiteral("StatusPanel1"));
    m_statusBar->addWidget(m_countPanel);
    m_statusBar->addWidget(m_lookupPanel, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_startLookup);
    buttons->addWidget(m_cancelLookup);
    buttons->addStretch();
    buttons->addWidget(m_busyIndicator);
    // Which servers the pass asks: the configured ones, or the system's resolver.
    m_resolverLine = new QLabel(
        kResolverCaption + Q(resolve::ResolverText(services.workspace().settings().dnsServers)),
        this);
    m_resolverLine->setObjectName(QStringLiteral("lbResolver"));
    m_resolverLine->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_addresses, 1);
    layout->addWidget(m_resolverLine);
    layout->addWidget(m_progressLine);
    layout->addWidget(m_progressBar);
    layout->addLayout(buttons);
    layout->addWidget(m_cancelNote);
    layout->addWidget(m_statusBar);
    resize(420, 460);

    // Candidates are used only with autoStart; without it they are ignored and the list is read
    // when the window is first activated.
    if (m_autoStart) {
        for (const std::string& a : candidates) new QTreeWidgetItem(m_addresses, {Q(a), {}, {}});
    }
    connect(m_startLookup, &QPushButton::clicked, this, [this] { StartLookup(); });
    connect(m_cancelLookup, &QPushButton::clicked, this, [this] { CancelLookup(); });
}

void TFmDNS::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // m_activated makes the start work run on the first show only. The zero timer runs Activated
    // after this event returns.
    if (m_activated) return;
    m_activated = true;
    // The work starts once the window is on screen.
    QTimer::singleShot(0, this, [this] { Activated(); });
}

void TFmDNS::Activated() {
    if (!m_autoStart) {
        LoadList();
        return;
    }
    // In autoStart mode the count shows how many candidates were listed before the pass starts on
    // them.
    m_countPanel->setText(Q(FormatFloat("###,###,##0", m_addresses->topLevelItemCount())) +
                          QStringLiteral(" Unresolved addresses"));
    StartLookup();
}

void TFmDNS::LoadList() {
    setCursor(Qt::WaitCursor);
    m_progressLine->setText(QStringLiteral("Retrieving Ip Addresses..."));
    m_progressLine->setVisible(true);
    // Paints the first text before the read blocks this method.
    QApplication::processEvents();
    m_progressLine->setText(QStringLiteral("Retrieving IP Addresses"));
    store::Workspace& ws = m_services.workspace();
    std::vector<std::string> addresses;
    // Without an active site the list stays empty.
    if (ws.HasActiveSite()) {
        // The list reads every address hit of LOG: on a worker with its own connection. A
        // close or Cancel meanwhile takes effect once it is read, as during a pass.
        m_running = true;
        m_startLookup->setEnabled(false);
        Result<std::vector<std::string>> loaded = ReadOnOwnConnection(
            ws.Snapshot(),
            [](store::Database& db) { return resolve::LoadUnresolvedAddresses(db); });
        m_running = false;
        m_startLookup->setEnabled(true);
        if (loaded.ok()) addresses = std::move(*loaded);
        if (m_closePending) {
            m_closePending = false;
            unsetCursor();
            done(QDialog::Rejected);
            return;
        }
    }
    // Repaints are paused while all rows are added in one call.
    m_addresses->setUpdatesEnabled(false);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(addresses.size()));
    for (const std::string& a : addresses) items << new QTreeWidgetItem({Q(a), {}, {}});
    m_addresses->addTopLevelItems(items);
    m_addresses->setUpdatesEnabled(true);
    unsetCursor();
    m_progressLine->setVisible(false);
    m_progressBar->setValue(0);
    m_countPanel->setText(Q(FormatFloat("###,###,##0", static_cast<double>(addresses.size()))) +
                          QStringLiteral(" Unresolved addresses"));
}

void TFmDNS::ShowRow(const resolve::RowOutcome& outcome) {
    // outcome.index is the row's position in the list the pass was given, so it maps directly to a
    // top-level item. A missing item is ignored.
    QTreeWidgetItem* item = m_addresses->topLevelItem(static_cast<int>(outcome.index));
    if (!item) return;
    item->setText(1, Q(outcome.hostName));
    const bool resolved = outcome.mark == resolve::RowMark::kResolved;
    item->setIcon(0, style()->standardIcon(resolved ? QStyle::SP_DialogApplyButton
                                                    : QStyle::SP_DialogCancelButton));
    // The mark text is stored under kMarkRole next to the icon. The Updated count is shown only
    // for resolved rows.
    item->setData(0, kMarkRole,
                  resolved ? QStringLiteral("resolved") : QStringLiteral("not resolved"));
    if (resolved) {
        item->setText(2, Q(FormatCount(outcome.updated)));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void TFmDNS::StartLookup() {
    // A second start while a pass or load runs is ignored. The busy indicator shows for as long as
    // RunPass takes, since RunPass returns only after the pass ends.
    if (m_running) return;
    m_busyIndicator->setVisible(true);
    RunPass();
    m_busyIndicator->setVisible(false);
}

void TFmDNS::RunPass() {
    store::Workspace& ws = m_services.workspace();
    m_running = true;
    m_progressLine->setVisible(true);
    m_startLookup->setEnabled(false);
    // Clears a cancel left from before, so the new pass is not stopped at once.
    m_progress.ResetCancel();
    std::vector<std::string> addresses;
    addresses.reserve(static_cast<size_t>(m_addresses->topLevelItemCount()));
    // Addresses are taken from column 0 in list order, which keeps each outcome's index in step
    // with its row.
    for (int i = 0; i < m_addresses->topLevelItemCount(); ++i)
        addresses.push_back(m_addresses->topLevelItem(i)->text(0).toStdString());

    // The views let go of the hit table while the pass rewrites it, as they do for Verify.
    emit m_services.queriesMustClose();
    const store::WorkspaceSnapshot snapshot = ws.Snapshot();
    const std::vector<std::string> codes = ws.CountryCodes();
    const std::vector<std::string> names = ws.CountryNames();
    Sink sink(this);
    try {
        // An Error thrown by the background run becomes m_result's status and goes through the
        // same finishing steps.
        m_result = RunInBackground([&]() -> Result<resolve::ResolveSummary> {
            return resolve::ResolveSiteAddresses(snapshot, codes, names, &addresses, m_progress,
                                                 &sink);
        });
    } catch (const Error& e) {
        m_result = e.status();
    }
    QApplication::processEvents();  // the last reports of the pass
    emit m_services.queriesMayReopen();
    // Finishing steps, also after a failure. A pass that reached no DNS server says so: its
    // addresses were left for the next pass, and the user has servers to check.
    m_progressBar->setValue(0);
    m_lookupPanel->setText(QStringLiteral("Done"));
    // Only a network failure is shown as an error. Any other outcome, including other errors,
    // plays the alert cue.
    if (!m_result.ok() && m_result.status().code() == StatusCode::kNetwork) {
        m_lookupPanel->setText(QStringLiteral("Stopped: no DNS server answered"));
        m_services.ShowError(QStringLiteral("alert.wav"),
                             QString::fromStdString(m_result.status().message()), this);
    } else {
        m_services.PlayCue(QStringLiteral("alert.wav"));
    }
    // The site's tables are read again by every view.
    emit m_services.activeSiteChanged();
    m_services.RefreshLogStatus();
    m_startLookup->setEnabled(true);
    m_running = false;
    Finish();
}

void TFmDNS::Finish() {
    // The dialog closes after every pass (and a close asked for meanwhile takes effect now).
    m_closePending = false;
    m_countPanel->clear();
    m_lookupPanel->clear();
    QTimer::singleShot(0, this, [this] { done(QDialog::Accepted); });
}

void TFmDNS::CancelLookup() {
    // Sets the cancel flag the pass reads between rows. If a pass or load runs, the close waits
    // for it; otherwise the dialog closes Rejected at once.
    m_progress.Cancel();
    m_countPanel->setText(QStringLiteral("Cancelled. Please Wait..."));
    m_startLookup->setEnabled(true);
    if (m_running) {
        m_closePending = true;  // closes when the pass has stopped
        return;
    }
    done(QDialog::Rejected);
}

void TFmDNS::closeEvent(QCloseEvent* event) {
    // The close box does not cancel: a running pass goes on and the dialog closes after it.
    if (m_running) {
        m_closePending = true;
        event->ignore();
        return;
    }
    m_countPanel->clear();
    m_lookupPanel->clear();
    QDialog::closeEvent(event);
}

void TFmDNS::reject() {
    // Escape while running only marks the close as pending; Finish or LoadList closes the dialog
    // later.
    if (m_running) {
        m_closePending = true;
        return;
    }
    QDialog::reject();
}

void ResolveIPAddresses(AppServices& services) {
    // With no active site the command shows nothing.
    if (!services.workspace().HasActiveSite()) return;
    TFmDNS dialog(services, /*autoStart=*/false);
    dialog.exec();
}

void ResolveAfterImport(AppServices& services, const std::vector<std::string>& candidates) {
    // Nothing is shown when there are no candidates or no active site.
    if (candidates.empty() || !services.workspace().HasActiveSite()) return;
    TFmDNS dialog(services, /*autoStart=*/true, candidates);
    dialog.exec();
}

}  // namespace quill::app
