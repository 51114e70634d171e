#include "app/maint/doc_names_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/main_window.h"
#include "app/progress_window.h"
#include "app/worker.h"
#include "maint/doc_names.h"
#include "store/schema.h"
#include "store/workspace.h"

namespace quill::app {

namespace {

constexpr int kStoredRole = Qt::UserRole;  // DOC_REALNAME as stored, on column 0

QString ToQ(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

TFmDocNames::TFmDocNames(TFmQOMain& main, QWidget* parent)
    : QDialog(parent ? parent : &main), m_main(main) {
    setWindowTitle(QStringLiteral("Name Documents / Files"));
    auto* v = new QVBoxLayout(this);
    DBGrid1 = new QTableWidget(0, 2, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("Document or File"), QStringLiteral("Document Name")});
    DBGrid1->setColumnWidth(0, 200);
    DBGrid1->setColumnWidth(1, 200);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(DBGrid1, 1);
    cbSkipNamed = new QCheckBox(QStringLiteral("Skip Documents that already have a name"), this);
    cbSkipNamed->setChecked(true);
    v->addWidget(cbSkipNamed);
    auto* buttons = new QHBoxLayout;
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnEmpty = new QPushButton(QStringLiteral("Empty List"), this);
    btnBuild = new QPushButton(QStringLiteral("Build List"), this);
    btnAutoName = new QPushButton(QStringLiteral("Auto Name"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* b : {btnCancel, btnEmpty, btnBuild, btnAutoName, btnClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    btnCancel->setEnabled(false);
    v->addLayout(buttons);
    StatusLine = new QLabel(this);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    v->addWidget(StatusLine);
    resize(520, 460);

    connect(btnBuild, &QPushButton::clicked, this, [this] { btnBuildClick(); });
    connect(btnEmpty, &QPushButton::clicked, this, [this] { btnEmptyClick(); });
    connect(btnAutoName, &QPushButton::clicked, this, [this] { btnAutoNameClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(DBGrid1, &QTableWidget::cellChanged, this,
            [this](int row, int column) { OnItemChanged(row, column); });
    Reload();
}

void TFmDocNames::Reload() {
    m_loading = true;
    DBGrid1->setRowCount(0);
    Result<store::Statement> st = m_main.workspace().db().Prepare(
        "SELECT DOC_REALNAME, DOC_ALIAS FROM docnames ORDER BY DOC_REALNAME");
    if (st) {
        std::vector<std::pair<QString, QString>> rows;
        try {
            while (st->Step()) rows.emplace_back(ToQ(st->Text(0)), ToQ(st->Text(1)));
        } catch (const Error& e) {
            StatusLine->setText(ToQ(e.status().message()));
        }
        DBGrid1->setRowCount(static_cast<int>(rows.size()));
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
            auto* real = new QTableWidgetItem(rows[i].first);
            real->setData(kStoredRole, rows[i].first);
            DBGrid1->setItem(i, 0, real);
            DBGrid1->setItem(i, 1, new QTableWidgetItem(rows[i].second));
        }
    }
    m_loading = false;
}

void TFmDocNames::OnItemChanged(int row, int column) {
    if (m_loading) return;
    QTableWidgetItem* real = DBGrid1->item(row, 0);
    QTableWidgetItem* alias = DBGrid1->item(row, 1);
    if (!real || !alias) return;
    const std::string stored = real->data(kStoredRole).toString().toStdString();
    const std::string table = std::string(store::Info(store::Table::DocNames).schema) + ".docnames";
    try {
        if (column == 0)
            m_main.workspace()
                .db()
                .MustPrepare("UPDATE " + table + " SET DOC_REALNAME = ?2 WHERE DOC_REALNAME = ?1")
                .Bind(1, stored)
                .Bind(2, real->text().toStdString())
                .Run();
        else
            m_main.workspace()
                .db()
                .MustPrepare("UPDATE " + table + " SET DOC_ALIAS = ?2 WHERE DOC_REALNAME = ?1")
                .Bind(1, stored)
                .Bind(2, alias->text().toStdString())
                .Run();
        if (column == 0) {
            m_loading = true;
            real->setData(kStoredRole, real->text());
            m_loading = false;
        }
    } catch (const Error& e) {
        m_main.Warn(QString(), QStringLiteral("Database Error: ") + ToQ(e.status().message()),
                    this);
        Reload();
    }
}

void TFmDocNames::SetBusy(bool busy) {
    m_busy = busy;
    for (QPushButton* b : {btnEmpty, btnBuild, btnAutoName, btnClose}) b->setEnabled(!busy);
    DBGrid1->setEnabled(!busy);
}

void TFmDocNames::btnBuildClick() {
    const store::WorkspaceSnapshot snap = m_main.workspace().Snapshot();
    SetBusy(true);
    Result<int> added = Status::Internal("not run");
    try {
        added = RunWithProgress(m_main.progressWindow(), QStringLiteral("Fetching Filenames..."),
                                WorkOptions{}, [&snap](JobProgress& p) -> Result<int> {
                                    Result<store::Database> db = store::Workspace::Connect(snap);
                                    if (!db) return db.status();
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

void TFmDocNames::btnEmptyClick() {
    if (!m_main.AskDestructive(QStringLiteral("alert.wav"),
                               QStringLiteral("Empty the List of file names. Are You Sure ?"),
                               this))
        return;
    if (Status s = maint::EmptyDocNameList(m_main.workspace().db()); !s.ok())
        m_main.Warn(QString(), QStringLiteral("Database Error: ") + ToQ(s.message()), this);
    Reload();
}

void TFmDocNames::btnAutoNameClick() {
    store::Workspace& ws = m_main.workspace();
    if (ws.active().httpAddress.empty()) {
        m_main.Warn(QStringLiteral("alert.wav"), QString::fromUtf8(maint::kHttpAddressMissing),
                    this);
        return;
    }
    const store::WorkspaceSnapshot snap = ws.Snapshot();
    maint::AutoNameOptions options;
    options.httpAddress = snap.site.httpAddress;
    options.skipNamed = cbSkipNamed->isChecked();
    SetBusy(true);
    btnCancel->setEnabled(true);
    TFmQueryProgress& window = m_main.progressWindow();
    window.SetCaption(QStringLiteral("Building Names..."));
    window.SetPercent(0);
    window.SetCancellable(true);
    window.show();
    // Filled on the worker, read here once it has finished.
    Status failure;
    try {
        RunJobAndWait(
            [&snap, &options, &failure](JobProgress& p) {
                Result<store::Database> db = store::Workspace::Connect(snap);
                if (!db) {
                    failure = db.status();
                    return;
                }
                maint::AutoNameOptions o = options;
                o.workingOn = [&p](const std::string& name) { p.Log("Working On: " + name); };
                Result<maint::AutoNameOutcome> named = maint::AutoNameDocuments(*db, o, p);
                if (!named && named.status().code() != StatusCode::kCancelled)
                    failure = named.status();
            },
            [this, &window](BackgroundJob& job) {
                m_job = &job;
                connect(&window, &TFmQueryProgress::cancelRequested, &job,
                        [&job] { job.Cancel(); });
                ProgressSink sink;
                sink.log = [this](const QString& line) { StatusLine->setText(line); };
                sink.percent = [&window](int percent) { window.SetPercent(percent); };
                job.SetSink(std::move(sink));
            });
    } catch (const std::exception& e) {
        failure = Status::Internal(e.what());
    }
    m_job = nullptr;
    window.hide();
    btnCancel->setEnabled(false);
    SetBusy(false);
    StatusLine->clear();
    Reload();
    if (!failure.ok()) {
        m_main.Warn(QString(), QStringLiteral("Database Error: ") + ToQ(failure.message()), this);
        return;
    }
    m_main.PlayCue(QStringLiteral("alert.wav"));
}

void TFmDocNames::btnCancelClick() {
    if (m_job) m_job->Cancel();
}

void TFmDocNames::reject() {
    if (m_busy) {
        btnCancelClick();
        return;
    }
    QDialog::reject();
}

}  // namespace quill::app
