/*
 * Lists the active site's document names in a two-column grid (the name as stored, and its alias)
 * and writes each cell the user edits straight back to the table. Reload reads the rows on a
 * worker with its own connection from a workspace snapshot. BuildList and AutoName also open their
 * own connections from a snapshot, and both end with a Reload. m_loading keeps cell changes made
 * by the code from being written back. m_busy disables the buttons and the grid and makes closing
 * cancel the job instead.
 */
#include "app/maint/doc_names_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/app_services.h"
#include "app/progress_window.h"
#include "app/worker.h"
#include "base/number_format.h"
#include "maint/doc_names.h"
#include "store/schema.h"
#include "store/workspace.h"

namespace quill::app {

namespace {

// Column 0's item keeps the name as it was last read or written, so a rename can still find its
// row. If the user changes "a.html" to "b.html", the UPDATE matches on "a.html", and only then
// does the role become "b.html".
constexpr int kStoredRole = Qt::UserRole;  // DOC_REALNAME as stored, on column 0

QString ToQ(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

TFmDocNames::TFmDocNames(AppServices& services, QWidget* parent)
    : QDialog(parent ? parent : &services.window()), m_services(services) {
    setWindowTitle(QStringLiteral("Name Documents / Files"));
    auto* v = new QVBoxLayout(this);
    m_names = new QTableWidget(0, 2, this);
    m_names->setObjectName(QStringLiteral("DBGrid1"));
    m_names->setHorizontalHeaderLabels(
        {QStringLiteral("Document or File"), QStringLiteral("Document Name")});
    m_names->setColumnWidth(0, 200);
    m_names->setColumnWidth(1, 200);
    m_names->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(m_names, 1);
    m_skipNamed = new QCheckBox(QStringLiteral("Skip Documents that already have a name"), this);
    m_skipNamed->setObjectName(QStringLiteral("cbSkipNamed"));
    m_skipNamed->setChecked(true);
    v->addWidget(m_skipNamed);
    auto* buttons = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_empty = new QPushButton(QStringLiteral("Empty List"), this);
    m_empty->setObjectName(QStringLiteral("btnEmpty"));
    m_build = new QPushButton(QStringLiteral("Build List"), this);
    m_build->setObjectName(QStringLiteral("btnBuild"));
    m_autoName = new QPushButton(QStringLiteral("Auto Name"), this);
    m_autoName->setObjectName(QStringLiteral("btnAutoName"));
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {m_cancel, m_empty, m_build, m_autoName, m_close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    m_cancel->setEnabled(false);
    v->addLayout(buttons);
    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("StatusLine"));
    v->addWidget(m_statusLine);
    resize(520, 460);

    connect(m_build, &QPushButton::clicked, this, [this] { BuildList(); });
    connect(m_empty, &QPushButton::clicked, this, [this] { EmptyList(); });
    connect(m_autoName, &QPushButton::clicked, this, [this] { AutoName(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { CancelAutoName(); });
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_names, &QTableWidget::cellChanged, this,
            [this](int row, int column) { OnItemChanged(row, column); });
    Reload();
}

void TFmDocNames::Reload() {
    // One row per document of the site: read on a worker with its own connection while the
    // window stays live; the buttons and the grid wait for it.
    const bool wasBusy = m_busy;
    // The read blocks this method but serves the event loop, so the controls must not be used
    // until the rows arrive.
    SetBusy(true);
    Result<std::vector<maint::DocName>> rows =
        ReadOnOwnConnection(m_services.workspace().Snapshot(),
                            [](store::Database& db) { return maint::ListDocNames(db); });
    // Puts back the earlier state instead of clearing it, so a Reload run while a job is busy
    // leaves the buttons disabled.
    SetBusy(wasBusy);
    // setRowCount and setItem raise cellChanged; with this flag set, OnItemChanged ignores them
    // instead of issuing UPDATEs.
    m_loading = true;
    m_names->setRowCount(0);
    // On a read error the grid stays empty and the message goes to the status line.
    if (!rows.ok()) {
        m_statusLine->setText(ToQ(rows.status().message()));
    } else {
        m_names->setRowCount(static_cast<int>(rows->size()));
        for (int i = 0; i < static_cast<int>(rows->size()); ++i) {
            const QString realName = ToQ((*rows)[i].realName);
            auto* real = new QTableWidgetItem(realName);
            real->setData(kStoredRole, realName);
            m_names->setItem(i, 0, real);
            m_names->setItem(i, 1, new QTableWidgetItem(ToQ((*rows)[i].alias)));
        }
    }
    m_loading = false;
}

void TFmDocNames::OnItemChanged(int row, int column) {
    if (m_loading) return;
    QTableWidgetItem* real = m_names->item(row, 0);
    QTableWidgetItem* alias = m_names->item(row, 1);
    // A row whose two items are not both in place has nothing to compare or write yet.
    if (!real || !alias) return;
    const std::string stored = real->data(kStoredRole).toString().toStdString();
    // The table name is qualified with the schema that store::Info gives for DocNames.
    const std::string table = std::string(store::Info(store::Table::DocNames).schema) + ".docnames";
    try {
        // Either edit is keyed on the stored name (?1), never on the text now in the cell, which
        // may already hold the new name.
        if (column == 0)
            m_services.workspace()
                .db()
                .MustPrepare("UPDATE " + table + " SET DOC_REALNAME = ?2 WHERE DOC_REALNAME = ?1")
                .Bind(1, stored)
                .Bind(2, real->text().toStdString())
                .Run();
        else
            m_services.workspace()
                .db()
                .MustPrepare("UPDATE " + table + " SET DOC_ALIAS = ?2 WHERE DOC_REALNAME = ?1")
                .Bind(1, stored)
                .Bind(2, alias->text().toStdString())
                .Run();
        // After a rename the stored role follows the new text. Setting item data raises
        // cellChanged again, so the flag stops that from recursing into another UPDATE.
        if (column == 0) {
            m_loading = true;
            real->setData(kStoredRole, real->text());
            m_loading = false;
        }
    } catch (const Error& e) {
        m_services.Warn(QString(), QStringLiteral("Database Error: ") + ToQ(e.status().message()),
                        this);
        Reload();
    }
}

void TFmDocNames::SetBusy(bool busy) {
    m_busy = busy;
    // Cancel is left out: only AutoName turns it on and off.
    for (QPushButton* b : {m_empty, m_build, m_autoName, m_close}) b->setEnabled(!busy);
    m_names->setEnabled(!busy);
}

void TFmDocNames::BuildList() {
    const store::WorkspaceSnapshot snap = m_services.workspace().Snapshot();
    SetBusy(true);
    Result<int> added = Status::Internal("not run");
    try {
        added =
            RunWithProgress(m_services.progressWindow(), QStringLiteral("Fetching Filenames..."),
                            WorkOptions{}, [&snap](JobProgress& p) -> Result<int> {
                                // Runs on the worker with its own connection, so the window's
                                // connection is not shared across threads.
                                Result<store::Database> db = store::Workspace::Connect(snap);
                                if (!db) return db.status();
                                // Lets the progress window's cancel interrupt the running query.
                                // The interrupter captures `db` by reference, so it is cleared
                                // before `db` goes out of scope.
                                p.SetInterrupter([&db] { db->Interrupt(); });
                                Result<int> n = maint::BuildDocNameList(*db);
                                p.SetInterrupter({});
                                return n;
                            });
    } catch (const std::exception& e) {
        added = Status::Internal(e.what());
    }
    SetBusy(false);
    // An error leaves the list as it was, as an empty result would.
    Reload();
}

void TFmDocNames::EmptyList() {
    if (!m_services.AskDestructive(QStringLiteral("alert.wav"),
                                   QStringLiteral("Empty the List of file names. Are You Sure ?"),
                                   this))
        return;
    // Runs on the window's own connection, in this thread. The grid is reloaded whether the delete
    // failed or not.
    if (Status s = maint::EmptyDocNameList(m_services.workspace().db()); !s.ok())
        m_services.Warn(QString(), QStringLiteral("Database Error: ") + ToQ(s.message()), this);
    Reload();
}

void TFmDocNames::AutoName() {
    store::Workspace& ws = m_services.workspace();
    // Without the site's web address no page can be fetched, so nothing starts.
    if (ws.active().httpAddress.empty()) {
        m_services.Warn(QStringLiteral("alert.wav"), QString::fromUtf8(maint::kHttpAddressMissing),
                        this);
        return;
    }
    const store::WorkspaceSnapshot snap = ws.Snapshot();
    maint::AutoNameOptions options;
    options.httpAddress = snap.site.httpAddress;
    options.skipNamed = m_skipNamed->isChecked();
    SetBusy(true);
    // Cancel is live only for this job. The other buttons stay disabled through SetBusy.
    m_cancel->setEnabled(true);
    TFmQueryProgress& window = m_services.progressWindow();
    window.SetCaption(QStringLiteral("Building Names..."));
    window.SetPercent(0);
    window.SetCancellable(true);
    window.show();
    // Filled on the worker, read here once it has finished.
    Status failure;
    maint::AutoNameOutcome outcome;
    try {
        RunJobAndWait(
            [&snap, &options, &failure, &outcome](JobProgress& p) {
                Result<store::Database> db = store::Workspace::Connect(snap);
                if (!db) {
                    failure = db.status();
                    return;
                }
                // A copy, so each run adds its own `workingOn` callback. That callback sends every
                // name through the job's log, which the sink below puts on the status line.
                maint::AutoNameOptions o = options;
                o.workingOn = [&p](const std::string& name) { p.Log("Working On: " + name); };
                Result<maint::AutoNameOutcome> named = maint::AutoNameDocuments(*db, o, p);
                // A cancelled run is not reported as an error: the grid is reloaded and the
                // summary is built from `outcome`.
                if (named)
                    outcome = *named;
                else if (named.status().code() != StatusCode::kCancelled)
                    failure = named.status();
            },
            [this, &window](BackgroundJob& job) {
                // Lets Cancel and reject reach the running job. It is cleared as soon as the wait
                // returns, so no stale pointer stays behind.
                m_job = &job;
                // The connection's context is the job, so it is dropped together with the job.
                connect(&window, &TFmQueryProgress::cancelRequested, &job,
                        [&job] { job.Cancel(); });
                ProgressSink sink;
                sink.log = [this](const QString& line) { m_statusLine->setText(line); };
                sink.percent = [&window](int percent) { window.SetPercent(percent); };
                job.SetSink(std::move(sink));
            });
    } catch (const std::exception& e) {
        failure = Status::Internal(e.what());
    }
    m_job = nullptr;
    window.hide();
    m_cancel->setEnabled(false);
    SetBusy(false);
    m_statusLine->clear();
    Reload();
    if (!failure.ok()) {
        m_services.Warn(QString(), QStringLiteral("Database Error: ") + ToQ(failure.message()),
                        this);
        return;
    }
    // How the naming went; pages that did not answer are said, and when none did, in a box.
    const QString said =
        QStringLiteral("%1 named; %2 of %3 pages could not be fetched")
            .arg(ToQ(FormatCount(outcome.named)), ToQ(FormatCount(outcome.unanswered)),
                 ToQ(FormatCount(outcome.fetched)));
    if (outcome.unanswered > 0) m_statusLine->setText(said);
    // Only when every fetched page went unanswered (10 of 10) does a warning box ask about the
    // address. With 0 pages fetched there is no box, only the cue.
    if (outcome.fetched > 0 && outcome.unanswered == outcome.fetched) {
        m_services.Warn(QStringLiteral("alert.wav"),
                        said + QStringLiteral(". Is the site's web address right, and is it up?"),
                        this);
        return;
    }
    m_services.PlayCue(QStringLiteral("alert.wav"));
}

void TFmDocNames::CancelAutoName() {
    // Does something only while AutoName's job is running.
    if (m_job) m_job->Cancel();
}

void TFmDocNames::reject() {
    // While busy, closing or Escape cancels instead of closing. During Build List m_job is null,
    // so this does nothing then.
    if (m_busy) {
        CancelAutoName();
        return;
    }
    QDialog::reject();
}

}  // namespace quill::app
