/*
 * Implements the DNS cache window, the import progress window and the View, Export and Import DNS
 * Data commands. DnsTableModel keeps a copy of the cache rows and writes each host-name edit
 * straight to the database, changing its own row only after the write succeeds. TFmDnsData reloads
 * the rows on every show and after every append or delete, reading them on a worker with its own
 * connection. While a read runs, m_loading makes the commands return without acting. Export and
 * import each open their own connection from a workspace snapshot on a worker, and errors reach
 * the user through AppServices with a sound cue.
 */
#include "app/resolve/dns_data_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/app_services.h"
#include "app/progress_window.h"
#include "app/worker.h"
#include "base/number_format.h"
#include "store/workspace.h"

namespace quill::app {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Formats a count with a picture pattern such as "###,###,##0". The count is passed as a double
// because FormatFloat takes one.
QString Count(const char* pattern, int64_t n) {
    return Q(FormatFloat(pattern, static_cast<double>(n)));
}

}  // namespace

// --- the model ---

void DnsTableModel::SetRows(store::Database* db, std::vector<resolve::DnsEntry> rows) {
    // The reset brackets let attached views drop their indexes and read the counts again. A null
    // `db` makes setData refuse every edit.
    beginResetModel();
    m_db = db;
    m_rows = std::move(rows);
    endResetModel();
}

int DnsTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a request for child rows, and these rows have none, so only the root
    // reports the row count.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DnsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant DnsTableModel::data(const QModelIndex& index, int role) const {
    // Only the display and edit roles carry text. Column 0 gives the address and any other column
    // the host name. The row index is used unchecked, so it must lie below rowCount.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const resolve::DnsEntry& e = m_rows[static_cast<size_t>(index.row())];
    return Q(index.column() == 0 ? e.ipAddress : e.hostName);
}

QVariant DnsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    return section == 0 ? tr("IP Address") : tr("Host Name");
}

Qt::ItemFlags DnsTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the host-name column gets the editable flag; the address identifies the row in the
    // database.
    if (index.column() == 1) f |= Qt::ItemIsEditable;
    return f;
}

bool DnsTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Edits are refused when no database is bound: after a failed reload, or while
    // DeleteUnresolved has emptied the model. They are also refused for any role but EditRole and
    // any column but the host name.
    if (!m_db || role != Qt::EditRole || index.column() != 1) return false;
    resolve::DnsEntry& e = m_rows[static_cast<size_t>(index.row())];
    const std::string host = value.toString().toStdString();
    // An unchanged name returns success without a write, so committing an untouched editor costs
    // nothing.
    if (host == e.hostName) return true;
    // The database is written first and the row changes only after success. On failure the grid
    // keeps the old name, and onError passes the message to the dialog.
    Status s = resolve::SetDnsHostName(*m_db, e.ipAddress, host);
    if (!s.ok()) {
        if (onError) onError(Q(s.message()));
        return false;
    }
    e.hostName = host;
    emit dataChanged(index, index);
    return true;
}

void DnsGrid::PostEdit() {
    // Works only while an editor is open. The editor is taken to be the focused widget inside the
    // grid: commitData hands its text to setData, then the editor closes with no move to another
    // cell.
    if (!Editing()) return;
    if (QWidget* editor = QApplication::focusWidget(); editor && isAncestorOf(editor)) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DnsGrid::CancelEdit() {
    if (!Editing()) return;
    // RevertModelCache closes the editor and drops its text, so nothing is written.
    if (QWidget* editor = QApplication::focusWidget(); editor && isAncestorOf(editor))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

// --- TFmDnsData ---

TFmDnsData::TFmDnsData(AppServices& services, QWidget* parent)
    : QDialog(parent ? parent : &services.window()), m_services(services) {
    setWindowTitle(tr("DNS Data"));
    setObjectName(QStringLiteral("FmDnsData"));
    m_model = new DnsTableModel(this);
    // Write errors from the model are shown with the error cue, parented to this dialog.
    m_model->onError = [this](const QString& text) {
        m_services.ShowError(QStringLiteral("error.wav"), text, this);
    };
    m_grid = new DnsGrid(this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 140);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_append = new QPushButton(tr("&Append"), this);
    m_append->setObjectName(QStringLiteral("btnAppend"));
    m_delete = new QPushButton(tr("De&lete"), this);
    m_delete->setObjectName(QStringLiteral("btnDelete"));
    m_deleteUnresolved = new QPushButton(tr("Delete Unresolved IP Addresses"), this);
    m_deleteUnresolved->setObjectName(QStringLiteral("btnDeleteUnresolved"));
    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("StatusLine"));
    m_statusLine->setFrameShape(QFrame::StyledPanel);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_append);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(m_deleteUnresolved);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_statusLine);
    resize(460, 520);

    connect(m_deleteUnresolved, &QPushButton::clicked, this, [this] { DeleteUnresolved(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteCurrent(); });
    // The new row is added only when the form is accepted, and AppendEntry then checks both
    // fields. The form lives on the stack, so its line edits are destroyed when the lambda
    // returns.
    connect(m_append, &QPushButton::clicked, this, [this] {
        // A small form for the new row's two fields.
        QDialog form(this);
        form.setWindowTitle(tr("Append DNS Entry"));
        auto* ip = new QLineEdit(&form);
        auto* host = new QLineEdit(&form);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &form);
        auto* fl = new QFormLayout(&form);
        fl->addRow(tr("IP Address"), ip);
        fl->addRow(tr("Host Name"), host);
        fl->addRow(box);
        connect(box, &QDialogButtonBox::accepted, &form, &QDialog::accept);
        connect(box, &QDialogButtonBox::rejected, &form, &QDialog::reject);
        if (form.exec() == QDialog::Accepted) AppendEntry(ip->text(), host->text());
    });
}

void TFmDnsData::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs on every show, not only the first, so the grid reflects changes made while the window
    // was hidden.
    Reload();
}

void TFmDnsData::Reload() {
    // The cache is shared by every site and grows with them: it is read on a worker with its
    // own connection while the window stays live; the commands wait for it.
    m_loading = true;
    // AppendEntry, DeleteCurrent and DeleteUnresolved check m_loading and return at once while the
    // rows are being read.
    setCursor(Qt::WaitCursor);
    Result<std::vector<resolve::DnsEntry>> rows =
        ReadOnOwnConnection(m_services.workspace().Snapshot(),
                            [](store::Database& db) { return resolve::ListDnsEntries(db); });
    unsetCursor();
    m_loading = false;
    // On a failed read the grid is emptied with no database bound, so edits are refused. The
    // status line shows the error instead of a count.
    if (!rows.ok()) {
        m_model->SetRows(nullptr, {});
        m_statusLine->setText(Q(rows.status().message()));
        return;
    }
    // The rows come from the worker's connection, but edits are written through the workspace's
    // main database.
    m_model->SetRows(&m_services.workspace().db(), std::move(*rows));
    // The status line shows the row count followed by " Records".
    m_statusLine->setText(Q(FormatCount(m_model->rowCount())) + QStringLiteral(" Records"));
}

bool TFmDnsData::AppendEntry(const QString& ipAddress, const QString& hostName) {
    // Only the address is trimmed. An empty address, an empty host name or a running load returns
    // false without a message.
    const std::string ip = ipAddress.trimmed().toStdString();
    if (m_loading || ip.empty() || hostName.isEmpty()) return false;
    // A failed add is shown and returns false. On success the list is reloaded so the new row
    // appears where the listing places it.
    Status s = resolve::AddDnsEntry(m_services.workspace().db(), ip, hostName.toStdString());
    if (!s.ok()) {
        m_services.ShowError(QStringLiteral("error.wav"), Q(s.message()), this);
        return false;
    }
    Reload();
    return true;
}

void TFmDnsData::DeleteCurrent() {
    const QModelIndex current = m_grid->currentIndex();
    if (m_loading || !current.isValid()) return;
    // The address is read from the current row before the question is asked. With no current cell
    // the method does nothing.
    const std::string ip = m_model->Entry(current.row()).ipAddress;
    if (!m_services.AskDestructive(QStringLiteral("alert.wav"), QStringLiteral("Delete record?"),
                                   this))
        return;
    // The reload runs whether or not the delete succeeded, so the grid matches the database either
    // way.
    Status s = resolve::DeleteDnsEntry(m_services.workspace().db(), ip);
    if (!s.ok()) m_services.ShowError(QStringLiteral("error.wav"), Q(s.message()), this);
    Reload();
}

void TFmDnsData::DeleteUnresolved() {
    if (m_loading) return;
    if (!m_services.AskDestructive(
            QStringLiteral("alert.wav"),
            QStringLiteral("Delete all unresolved DNS entries, Are You Sure ?"), this))
        return;
    setCursor(Qt::WaitCursor);
    m_statusLine->setText(QStringLiteral("Deleting unresolved entries..."));
    // The grid is detached and the model emptied before the delete, so no editor or stale row
    // stays open on rows that may vanish.
    m_grid->setModel(nullptr);
    m_model->SetRows(nullptr, {});
    const store::WorkspaceSnapshot snapshot = m_services.workspace().Snapshot();
    // Preset so `deleted` holds a status even if neither the worker nor the catch assigns one.
    Result<int64_t> deleted = Status::Internal("not run");
    try {
        // The delete runs under the progress window on a worker, with its own connection opened
        // from the snapshot. A connection failure is returned as the result.
        deleted = RunWithProgress(m_services.progressWindow(),
                                  QStringLiteral("Deleting unresolved entries"), {},
                                  [&](Progress&) -> Result<int64_t> {
                                      auto db = store::Workspace::Connect(snapshot);
                                      if (!db.ok()) return db.status();
                                      return resolve::DeleteUnresolvedEntries(*db);
                                  });
    } catch (const Error& e) {
        // An Error thrown by the run becomes the result's status and is reported like a failed
        // delete.
        deleted = e.status();
    }
    // The grid comes back also when the delete failed, before its error is shown.
    m_grid->setModel(m_model);
    Reload();
    unsetCursor();
    if (!deleted.ok()) {
        m_services.ShowError(QStringLiteral("error.wav"), Q(deleted.status().message()), this);
        return;
    }
    // On success the number of deleted rows is reported with " records were deleted".
    m_services.Inform(QString(), Q(FormatCount(*deleted)) + QStringLiteral(" records were deleted"),
                      this);
}

bool TFmDnsData::AskSaveEdit() {
    // With no open editor nothing is asked. Otherwise Yes commits the edit through setData, which
    // may still fail and report it, and No reverts it. The result is always true, so a close is
    // never stopped.
    if (!m_grid->Editing()) return true;
    QApplication::beep();
    if (m_services.Ask(QString(), QStringLiteral("Save changes ?"), this))
        m_grid->PostEdit();
    else
        m_grid->CancelEdit();
    return true;
}

void TFmDnsData::closeEvent(QCloseEvent* event) {
    // Both the close box and reject first settle an open edit, then the base class proceeds with
    // the close.
    AskSaveEdit();
    QDialog::closeEvent(event);
}

void TFmDnsData::reject() {
    AskSaveEdit();
    QDialog::reject();
}

// --- TFmDNSImport ---

TFmDNSImport::TFmDNSImport(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Import DNS Entries"));
    setObjectName(QStringLiteral("FmDNSImport"));
    // Stays above the main window while the import runs behind it.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_currentRecord = new QLabel(this);
    m_currentRecord->setObjectName(QStringLiteral("lblCurrent"));
    m_totalRecords = new QLabel(this);
    m_totalRecords->setObjectName(QStringLiteral("lblTotal"));
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);
    m_currentIp = new QLabel(m_statusBar);
    m_currentIp->setObjectName(QStringLiteral("StatusPanel0"));
    m_currentIp->setFixedWidth(150);
    m_currentIp->setToolTip(tr("Current IP"));
    m_itemsAdded = new QLabel(m_statusBar);
    m_itemsAdded->setObjectName(QStringLiteral("StatusPanel1"));
    m_itemsAdded->setFixedWidth(100);
    m_itemsAdded->setToolTip(tr("Items Added"));
    m_statusBar->addWidget(m_currentIp);
    m_statusBar->addWidget(m_itemsAdded);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));

    auto* form = new QFormLayout;
    form->addRow(tr("Current Record:"), m_currentRecord);
    form->addRow(tr("Total Records:"), m_totalRecords);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(tr("Progress..."), this));
    layout->addWidget(m_progressBar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    layout->addWidget(m_statusBar);
    // Cancel only sets the flag in m_progress. The import, which receives this Progress, reads the
    // flag from the worker.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_progress.Cancel(); });
}

void TFmDNSImport::ShowLine(int64_t current, int64_t total, const QString& ipAddress,
                            int64_t added) {
    m_currentRecord->setText(Count("###,###,###,##0  ", current));
    // An empty address leaves the previous one on show.
    if (!ipAddress.isEmpty()) m_currentIp->setText(ipAddress);
    m_itemsAdded->setText(Count(" ###,###,##0", added));
    if (total > 0)
        m_progressBar->setValue(static_cast<int>(std::min<int64_t>(100, current * 100 / total)));
}

// --- the commands ---

void ViewDnsData(AppServices& services) {
    TFmDnsData dialog(services);
    dialog.exec();
}

void ExportDnsData(AppServices& services) {
    store::Workspace& ws = services.workspace();
    // The export file's location comes from the workspace data directory, not from a file dialog.
    const std::filesystem::path path = resolve::DnsExportPath(ws.DataDir());
    const QString file = Q(path.string());
    // Counting and writing read the whole cache: both run on a worker with its own connection.
    const store::WorkspaceSnapshot snapshot = ws.Snapshot();
    const QString caption = QStringLiteral("Exporting DNS Data...");
    // Runs one step under the progress window on a worker that opens its own connection from the
    // snapshot. An Error thrown by the run becomes the step's status.
    auto onWorker = [&](const WorkOptions& options,
                        const std::function<Result<int64_t>(store::Database&, Progress&)>& work) {
        try {
            return RunWithProgress(
                services.progressWindow(), caption, options, [&](Progress& p) -> Result<int64_t> {
                    QUILL_ASSIGN_OR_RETURN(store::Database db, store::Workspace::Connect(snapshot));
                    return work(db, p);
                });
        } catch (const Error& e) {
            return Result<int64_t>(e.status());
        }
    };
    // A failed count is treated as 0, both in the question and as the total passed to the export.
    const Result<int64_t> count =
        onWorker({}, [](store::Database& db, Progress&) { return resolve::CountDnsEntries(db); });
    if (!services.Ask(QStringLiteral("alert.wav"),
                      Count("###,###,##0", count.value_or(0)) +
                          QStringLiteral(" DNS entries will be exported to ") + file +
                          QStringLiteral(" Continue ?")))
        return;
    WorkOptions cancellable;
    cancellable.cancellable = true;
    const Result<int64_t> written = onWorker(cancellable, [&](store::Database& db, Progress& p) {
        return resolve::ExportDnsData(db, path, &p, count.value_or(0));
    });
    // A cancelled export ends silently. Any other failure still gets the closing message, followed
    // by the error.
    if (!written.ok() && written.status().code() == StatusCode::kCancelled) return;
    // The closing message comes also after a failure, then the error.
    services.Inform(QStringLiteral("gotit.wav"), QStringLiteral("The export file: ") + file +
                                                     QStringLiteral(" has been created"));
    if (!written.ok())
        services.ShowError(QStringLiteral("error.wav"), Q(written.status().message()));
}

void ImportDnsData(AppServices& services, const std::function<QString()>& chooseFile,
                   const std::function<void(Progress&, int64_t)>& onLine) {
    // Tests pass `chooseFile` to skip the dialog. An empty name, as from a cancelled dialog, ends
    // the command.
    const QString file = chooseFile ? chooseFile()
                                    : QFileDialog::getOpenFileName(
                                          &services.window(), QStringLiteral("Select Import File"),
                                          QString(), QStringLiteral("All Files (*.*)"));
    if (file.isEmpty()) return;
    const std::filesystem::path path = file.toStdString();
    // The file's lines are counted first; the count is the total shown, asked about and passed to
    // the import.
    auto total = resolve::CountFileLines(path);
    if (!total.ok()) {
        services.ShowError(QStringLiteral("error.wav"), Q(total.status().message()));
        return;
    }
    // The dialog is built before the question so its total label is filled. It is shown only after
    // Yes.
    TFmDNSImport dialog(&services.window());
    dialog.totalRecords()->setText(Count("###,###,###,##0  ", *total));
    if (!services.Ask(QString(), Count("###,###,##0", *total) +
                                     QStringLiteral(" records will be processed, Continue ?")))
        return;
    dialog.show();
    // Clears a cancel left from an earlier import, since the flag lives in the dialog's Progress.
    dialog.progress().ResetCancel();

    // Lines are reported from the worker and shown here.
    struct Sink : resolve::DnsImportSink {
        TFmDNSImport* dialog;
        JobProgress* job = nullptr;  // the running import's
        const std::function<void(Progress&, int64_t)>* onLine;
        void LineDone(int64_t current, int64_t total, const std::string& ip,
                      int64_t added) override {
            // LineDone runs on the worker. The values are captured by copy, with the address
            // converted there, and ShowLine runs through the job's Post so the dialog's widgets
            // are only touched on their own thread.
            job->Post([d = dialog, current, total, ipText = Q(ip), added] {
                d->ShowLine(current, total, ipText, added);
            });
            // The test hook runs on the worker right after each line, with the dialog's Progress,
            // so it can cancel mid-import.
            if (*onLine) (*onLine)(dialog->progress(), current);
        }
    } sink;
    sink.dialog = &dialog;
    sink.onLine = &onLine;
    const store::WorkspaceSnapshot snapshot = services.workspace().Snapshot();
    const int64_t lines = *total;
    Result<resolve::DnsImportSummary> result = Status::Internal("not run");
    try {
        RunJobAndWait([&](JobProgress& job) {
            // The job is stored before the import starts, so every LineDone has a target for Post.
            sink.job = &job;
            auto db = store::Workspace::Connect(snapshot);
            result = db.ok() ? resolve::ImportDnsData(*db, path, lines, dialog.progress(), &sink)
                             : Result<resolve::DnsImportSummary>(db.status());
        });
    } catch (const Error& e) {
        result = e.status();
    }
    // Lets the last posted ShowLine calls run before the dialog hides.
    QApplication::processEvents();
    dialog.hide();
    // The cancel flag is cleared again, so a cancel here does not carry over to a later import.
    dialog.progress().ResetCancel();
    if (!result.ok()) {
        services.ShowError(QStringLiteral("error.wav"), Q(result.status().message()));
    } else if (result->refused > 0) {
        services.Inform(QString(),
                        Count("###,###,##0", result->refused) +
                            QStringLiteral(" lines were not imported: they hold no address "
                                           "before the comma"));
    }
}

}  // namespace quill::app
