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

#include "app/main_window.h"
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
class TFmDNS::Sink : public resolve::ResolveSink {
public:
    explicit Sink(TFmDNS* dialog) : m_dialog(dialog) {}
    void RowStarted(size_t index, const std::string&) override {
        Post([index](TFmDNS* d) {
            d->lblProgress->setText(QStringLiteral("Working On: ") + QString::number(index + 1));
            if (QTreeWidgetItem* item = d->ListView1->topLevelItem(static_cast<int>(index))) {
                d->ListView1->setCurrentItem(item);
                d->ListView1->scrollToItem(item);
            }
        });
    }
    void LookupStarted(size_t, const std::string& address) override {
        Post([text = QStringLiteral("Finding ") + Q(address) + QStringLiteral("...")](TFmDNS* d) {
            d->StatusPanel1->setText(text);
        });
    }
    void RowDone(const resolve::RowOutcome& outcome) override {
        Post([outcome](TFmDNS* d) { d->ShowRow(outcome); });
        if (m_dialog->m_rowHook) m_dialog->m_rowHook(*m_dialog, outcome);
    }
    void StatusText(const std::string& text) override {
        Post([t = Q(text)](TFmDNS* d) { d->StatusPanel1->setText(t); });
    }

private:
    template <typename F>
    void Post(F&& f) {
        QMetaObject::invokeMethod(
            m_dialog, [d = m_dialog, f = std::forward<F>(f)] { f(d); }, Qt::QueuedConnection);
    }
    TFmDNS* m_dialog;
};

void TFmDNS::Forwarder::SetPercent(int percent) {
    QMetaObject::invokeMethod(
        m_dialog, [d = m_dialog, percent] { d->ProgressBar1->setValue(percent); },
        Qt::QueuedConnection);
}

TFmDNS::TFmDNS(TFmQOMain& main, bool autoStart, const std::vector<std::string>& candidates,
               QWidget* parent)
    : QDialog(parent ? parent : &main), m_main(main), m_autoStart(autoStart) {
    setWindowTitle(tr("Resolve IP Addresses"));
    setObjectName(QStringLiteral("FmDNS"));
    ListView1 = new QTreeWidget(this);
    ListView1->setColumnCount(3);
    ListView1->setHeaderLabels({tr("IP Address"), tr("Host Name"), tr("Updated")});
    ListView1->setColumnWidth(0, 120);
    ListView1->setColumnWidth(1, 165);
    ListView1->setColumnWidth(2, 54);
    ListView1->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btnStartLookup = new QPushButton(tr("Start Lookup"), this);
    btnCancelLookup = new QPushButton(tr("Cancel Lookup"), this);
    lblProgress = new QLabel(this);
    lblProgress->setVisible(false);
    lblNote = new QLabel(tr("Note: Cancel may not be immediate, it will take effect after the "
                            "current lookup is completed."),
                         this);
    lblNote->setWordWrap(true);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    Animate1 = new QProgressBar(this);
    Animate1->setRange(0, 0);  // busy indicator while the pass runs
    Animate1->setTextVisible(false);
    Animate1->setMaximumWidth(80);
    Animate1->setVisible(false);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setFixedWidth(185);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnStartLookup);
    buttons->addWidget(btnCancelLookup);
    buttons->addStretch();
    buttons->addWidget(Animate1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListView1, 1);
    layout->addWidget(lblProgress);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
    layout->addWidget(lblNote);
    layout->addWidget(StatusBar1);
    resize(420, 460);

    if (m_autoStart) {
        for (const std::string& a : candidates) new QTreeWidgetItem(ListView1, {Q(a), {}, {}});
    }
    connect(btnStartLookup, &QPushButton::clicked, this, [this] { btnStartLookupClick(); });
    connect(btnCancelLookup, &QPushButton::clicked, this, [this] { btnCancelLookupClick(); });
}

void TFmDNS::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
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
    StatusPanel0->setText(Q(FormatFloat("###,###,##0", ListView1->topLevelItemCount())) +
                          QStringLiteral(" Unresolved addresses"));
    btnStartLookupClick();
}

void TFmDNS::LoadList() {
    setCursor(Qt::WaitCursor);
    lblProgress->setText(QStringLiteral("Retrieving Ip Addresses..."));
    lblProgress->setVisible(true);
    QApplication::processEvents();
    lblProgress->setText(QStringLiteral("Retrieving IP Addresses"));
    store::Workspace& ws = m_main.workspace();
    std::vector<std::string> addresses;
    if (ws.HasActiveSite()) {
        auto loaded = resolve::LoadUnresolvedAddresses(ws.db());
        if (loaded.ok()) addresses = std::move(*loaded);
    }
    ListView1->setUpdatesEnabled(false);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(addresses.size()));
    for (const std::string& a : addresses) items << new QTreeWidgetItem({Q(a), {}, {}});
    ListView1->addTopLevelItems(items);
    ListView1->setUpdatesEnabled(true);
    unsetCursor();
    lblProgress->setVisible(false);
    ProgressBar1->setValue(0);
    StatusPanel0->setText(Q(FormatFloat("###,###,##0", static_cast<double>(addresses.size()))) +
                          QStringLiteral(" Unresolved addresses"));
}

void TFmDNS::ShowRow(const resolve::RowOutcome& outcome) {
    QTreeWidgetItem* item = ListView1->topLevelItem(static_cast<int>(outcome.index));
    if (!item) return;
    item->setText(1, Q(outcome.hostName));
    const bool resolved = outcome.mark == resolve::RowMark::kResolved;
    item->setIcon(0, style()->standardIcon(resolved ? QStyle::SP_DialogApplyButton
                                                    : QStyle::SP_DialogCancelButton));
    item->setData(0, kMarkRole,
                  resolved ? QStringLiteral("resolved") : QStringLiteral("not resolved"));
    if (resolved) {
        item->setText(2, QString::number(outcome.updated));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void TFmDNS::btnStartLookupClick() {
    if (m_running) return;
    Animate1->setVisible(true);
    RunPass();
    Animate1->setVisible(false);
}

void TFmDNS::RunPass() {
    store::Workspace& ws = m_main.workspace();
    m_running = true;
    lblProgress->setVisible(true);
    btnStartLookup->setEnabled(false);
    m_progress.ResetCancel();
    std::vector<std::string> addresses;
    addresses.reserve(static_cast<size_t>(ListView1->topLevelItemCount()));
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        addresses.push_back(ListView1->topLevelItem(i)->text(0).toStdString());

    // The views let go of the hit table while the pass rewrites it, as they do for Verify.
    emit m_main.queriesMustClose();
    const store::WorkspaceSnapshot snapshot = ws.Snapshot();
    const std::vector<std::string> codes = ws.CountryCodes();
    const std::vector<std::string> names = ws.CountryNames();
    Sink sink(this);
    try {
        m_result = RunInBackground([&]() -> Result<resolve::ResolveSummary> {
            return resolve::ResolveSiteAddresses(snapshot, codes, names, &addresses, m_progress,
                                                 &sink);
        });
    } catch (const Error& e) {
        m_result = e.status();
    }
    QApplication::processEvents();  // the last reports of the pass
    // Finishing steps, also after a failure. A pass that reached no DNS server says so: its
    // addresses were left for the next pass, and the user has servers to check.
    ProgressBar1->setValue(0);
    StatusPanel1->setText(QStringLiteral("Done"));
    if (!m_result.ok() && m_result.status().code() == StatusCode::kNetwork)
        m_main.ShowError(QStringLiteral("alert.wav"),
                         QString::fromStdString(m_result.status().message()), this);
    else
        m_main.PlayCue(QStringLiteral("alert.wav"));
    // The site's tables are read again by every view.
    emit m_main.activeSiteChanged();
    m_main.RefreshLogStatus();
    btnStartLookup->setEnabled(true);
    m_running = false;
    Finish();
}

void TFmDNS::Finish() {
    // The dialog closes after every pass (and a close asked for meanwhile takes effect now).
    m_closePending = false;
    StatusPanel0->clear();
    StatusPanel1->clear();
    QTimer::singleShot(0, this, [this] { done(QDialog::Accepted); });
}

void TFmDNS::btnCancelLookupClick() {
    m_progress.Cancel();
    StatusPanel0->setText(QStringLiteral("Cancelled. Please Wait..."));
    btnStartLookup->setEnabled(true);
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
    StatusPanel0->clear();
    StatusPanel1->clear();
    QDialog::closeEvent(event);
}

void TFmDNS::reject() {
    if (m_running) {
        m_closePending = true;
        return;
    }
    QDialog::reject();
}

void ResolveIPAddresses(TFmQOMain& main) {
    if (!main.workspace().HasActiveSite()) return;
    TFmDNS dialog(main, /*autoStart=*/false);
    dialog.exec();
}

void ResolveAfterImport(TFmQOMain& main, const std::vector<std::string>& candidates) {
    if (candidates.empty() || !main.workspace().HasActiveSite()) return;
    TFmDNS dialog(main, /*autoStart=*/true, candidates);
    dialog.exec();
}

}  // namespace quill::app
