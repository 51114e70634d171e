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

#include "app/main_window.h"
#include "app/progress_window.h"
#include "app/worker.h"
#include "base/number_format.h"
#include "store/workspace.h"

namespace quill::app {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QString Count(const char* pattern, int64_t n) {
    return Q(FormatFloat(pattern, static_cast<double>(n)));
}

}  // namespace

// --- the model ---

void DnsTableModel::Load(store::Database* db) {
    beginResetModel();
    m_db = db;
    m_rows.clear();
    if (db) {
        auto rows = resolve::ListDnsEntries(*db);
        if (rows.ok()) m_rows = std::move(*rows);
    }
    endResetModel();
}

int DnsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DnsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant DnsTableModel::data(const QModelIndex& index, int role) const {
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
    if (index.column() == 1) f |= Qt::ItemIsEditable;
    return f;
}

bool DnsTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!m_db || role != Qt::EditRole || index.column() != 1) return false;
    resolve::DnsEntry& e = m_rows[static_cast<size_t>(index.row())];
    const std::string host = value.toString().toStdString();
    if (host == e.hostName) return true;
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
    if (!Editing()) return;
    if (QWidget* editor = QApplication::focusWidget(); editor && isAncestorOf(editor)) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DnsGrid::CancelEdit() {
    if (!Editing()) return;
    if (QWidget* editor = QApplication::focusWidget(); editor && isAncestorOf(editor))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

// --- TFmDnsData ---

TFmDnsData::TFmDnsData(TFmQOMain& main, QWidget* parent)
    : QDialog(parent ? parent : &main), m_main(main) {
    setWindowTitle(tr("DNS Data"));
    setObjectName(QStringLiteral("FmDnsData"));
    Model = new DnsTableModel(this);
    Model->onError = [this](const QString& text) {
        m_main.ShowError(QStringLiteral("error.wav"), text, this);
    };
    Grid = new DnsGrid(this);
    Grid->setModel(Model);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setColumnWidth(0, 140);
    Grid->verticalHeader()->setDefaultSectionSize(20);
    btnAppend = new QPushButton(tr("&Append"), this);
    btnDelete = new QPushButton(tr("De&lete"), this);
    btnDeleteUnresolved = new QPushButton(tr("Delete Unresolved IP Addresses"), this);
    StatusLine = new QLabel(this);
    StatusLine->setFrameShape(QFrame::StyledPanel);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAppend);
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    buttons->addWidget(btnDeleteUnresolved);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Grid, 1);
    layout->addWidget(StatusLine);
    resize(460, 520);

    connect(btnDeleteUnresolved, &QPushButton::clicked, this,
            [this] { btnDeleteUnresolvedClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteCurrent(); });
    connect(btnAppend, &QPushButton::clicked, this, [this] {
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
    Reload();
}

void TFmDnsData::Reload() {
    Model->Load(&m_main.workspace().db());
    StatusLine->setText(Q(FormatCount(Model->rowCount())) + QStringLiteral(" Records"));
}

bool TFmDnsData::AppendEntry(const QString& ipAddress, const QString& hostName) {
    const std::string ip = ipAddress.trimmed().toStdString();
    if (ip.empty() || hostName.isEmpty()) return false;
    Status s = resolve::AddDnsEntry(m_main.workspace().db(), ip, hostName.toStdString());
    if (!s.ok()) {
        m_main.ShowError(QStringLiteral("error.wav"), Q(s.message()), this);
        return false;
    }
    Reload();
    return true;
}

void TFmDnsData::DeleteCurrent() {
    const QModelIndex current = Grid->currentIndex();
    if (!current.isValid()) return;
    const std::string ip = Model->Entry(current.row()).ipAddress;
    if (!m_main.AskDestructive(QStringLiteral("alert.wav"), QStringLiteral("Delete record?"), this))
        return;
    Status s = resolve::DeleteDnsEntry(m_main.workspace().db(), ip);
    if (!s.ok()) m_main.ShowError(QStringLiteral("error.wav"), Q(s.message()), this);
    Reload();
}

void TFmDnsData::btnDeleteUnresolvedClick() {
    if (!m_main.AskDestructive(QStringLiteral("alert.wav"),
                               QStringLiteral("Delete all unresolved DNS entries, Are You Sure ?"),
                               this))
        return;
    setCursor(Qt::WaitCursor);
    StatusLine->setText(QStringLiteral("Deleting unresolved entries..."));
    Grid->setModel(nullptr);
    Model->Load(nullptr);
    const store::WorkspaceSnapshot snapshot = m_main.workspace().Snapshot();
    Result<int64_t> deleted = Status::Internal("not run");
    try {
        deleted =
            RunWithProgress(m_main.progressWindow(), QStringLiteral("Deleting unresolved entries"),
                            {}, [&](Progress&) -> Result<int64_t> {
                                auto db = store::Workspace::Connect(snapshot);
                                if (!db.ok()) return db.status();
                                return resolve::DeleteUnresolvedEntries(*db);
                            });
    } catch (const Error& e) {
        deleted = e.status();
    }
    // The grid comes back also when the delete failed, before its error is shown.
    Grid->setModel(Model);
    Reload();
    unsetCursor();
    if (!deleted.ok()) {
        m_main.ShowError(QStringLiteral("error.wav"), Q(deleted.status().message()), this);
        return;
    }
    m_main.Inform(QString(), QString::number(*deleted) + QStringLiteral(" records were deleted"),
                  this);
}

bool TFmDnsData::AskSaveEdit() {
    if (!Grid->Editing()) return true;
    QApplication::beep();
    if (m_main.Ask(QString(), QStringLiteral("Save changes ?"), this))
        Grid->PostEdit();
    else
        Grid->CancelEdit();
    return true;
}

void TFmDnsData::closeEvent(QCloseEvent* event) {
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
    setWindowFlag(Qt::WindowStaysOnTopHint);
    lblCurrent = new QLabel(this);
    lblTotal = new QLabel(this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setFixedWidth(150);
    StatusPanel0->setToolTip(tr("Current IP"));
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setFixedWidth(100);
    StatusPanel1->setToolTip(tr("Items Added"));
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1);
    btnCancel = new QPushButton(tr("Cancel"), this);

    auto* form = new QFormLayout;
    form->addRow(tr("Current Record:"), lblCurrent);
    form->addRow(tr("Total Records:"), lblTotal);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(tr("Progress..."), this));
    layout->addWidget(ProgressBar1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    connect(btnCancel, &QPushButton::clicked, this, [this] { m_progress.Cancel(); });
}

void TFmDNSImport::ShowLine(int64_t current, int64_t total, const QString& ipAddress,
                            int64_t added) {
    lblCurrent->setText(Count("###,###,###,##0  ", current));
    if (!ipAddress.isEmpty()) StatusPanel0->setText(ipAddress);
    StatusPanel1->setText(Count(" ###,###,##0", added));
    if (total > 0)
        ProgressBar1->setValue(static_cast<int>(std::min<int64_t>(100, current * 100 / total)));
}

// --- the commands ---

void ViewDnsData(TFmQOMain& main) {
    TFmDnsData dialog(main);
    dialog.exec();
}

void ExportDnsData(TFmQOMain& main) {
    store::Workspace& ws = main.workspace();
    const auto count = resolve::CountDnsEntries(ws.db());
    const std::filesystem::path path = resolve::DnsExportPath(ws.DataDir());
    const QString file = Q(path.string());
    if (!main.Ask(QStringLiteral("alert.wav"),
                  Count("###,###,##0", count.value_or(0)) +
                      QStringLiteral(" DNS entries will be exported to ") + file +
                      QStringLiteral(" Continue ?")))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto written = resolve::ExportDnsData(ws.db(), path);
    QApplication::restoreOverrideCursor();
    // The closing message comes also after a failure, then the error.
    main.Inform(QStringLiteral("gotit.wav"),
                QStringLiteral("The export file: ") + file + QStringLiteral(" has been created"));
    if (!written.ok()) main.ShowError(QStringLiteral("error.wav"), Q(written.status().message()));
}

void ImportDnsData(TFmQOMain& main, const std::function<QString()>& chooseFile,
                   const std::function<void(TFmDNSImport&, int64_t)>& onLine) {
    const QString file =
        chooseFile ? chooseFile()
                   : QFileDialog::getOpenFileName(&main, QStringLiteral("Select Import File"),
                                                  QString(), QStringLiteral("All Files (*.*)"));
    if (file.isEmpty()) return;
    const std::filesystem::path path = file.toStdString();
    auto total = resolve::CountFileLines(path);
    if (!total.ok()) {
        main.ShowError(QStringLiteral("error.wav"), Q(total.status().message()));
        return;
    }
    TFmDNSImport dialog(&main);
    dialog.lblTotal->setText(Count("###,###,###,##0  ", *total));
    if (!main.Ask(QString(), Count("###,###,##0", *total) +
                                 QStringLiteral(" records will be processed, Continue ?")))
        return;
    dialog.show();
    dialog.progress().ResetCancel();

    // Lines are reported from the worker and shown here.
    struct Sink : resolve::DnsImportSink {
        TFmDNSImport* dialog;
        const std::function<void(TFmDNSImport&, int64_t)>* onLine;
        void LineDone(int64_t current, int64_t total, const std::string& ip,
                      int64_t added) override {
            QMetaObject::invokeMethod(
                dialog,
                [d = dialog, current, total, ipText = Q(ip), added] {
                    d->ShowLine(current, total, ipText, added);
                },
                Qt::QueuedConnection);
            if (*onLine) (*onLine)(*dialog, current);
        }
    } sink;
    sink.dialog = &dialog;
    sink.onLine = &onLine;
    const store::WorkspaceSnapshot snapshot = main.workspace().Snapshot();
    const int64_t lines = *total;
    Result<resolve::DnsImportSummary> result = Status::Internal("not run");
    try {
        result = RunInBackground([&]() -> Result<resolve::DnsImportSummary> {
            auto db = store::Workspace::Connect(snapshot);
            if (!db.ok()) return db.status();
            return resolve::ImportDnsData(*db, path, lines, dialog.progress(), &sink);
        });
    } catch (const Error& e) {
        result = e.status();
    }
    QApplication::processEvents();
    dialog.hide();
    dialog.progress().ResetCancel();
    if (!result.ok()) {
        main.ShowError(QStringLiteral("error.wav"), Q(result.status().message()));
    } else if (result->refused > 0) {
        main.Inform(QString(), Count("###,###,##0", result->refused) +
                                   QStringLiteral(" lines were not imported: they hold no address "
                                                  "before the comma"));
    }
}

}  // namespace quill::app
