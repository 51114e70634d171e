/*
 * Runs the Web Server page: a tree of remote folders on the left and the files of the current
 * folder on the right, both filled from an FTP session. Login creates m_session; after that,
 * ListNode, MakeDirectory, RemoveDirectory and Download each run their exchange off the UI thread
 * through Exchange, RunInBackground or RunWithProgress. m_busy is set while an exchange runs. The
 * mutating commands and Download return at once while it is set, and the tree's selection-change
 * handler puts the selection back. m_listedPath names the folder whose files are shown and is the
 * folder downloads come from. The status panes show the last result (pane 0), the file count (pane
 * 1) and the byte total (pane 2).
 */
#include "app/server/server_page.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdlib>

#include "app/app_services.h"
#include "app/commands.h"
#include "app/date_format.h"
#include "app/import/import_only.h"
#include "app/logview/log_view.h"
#include "app/prompter.h"
#include "app/worker.h"
#include "base/number_format.h"
#include "reports/report_publish.h"
#include "server/download.h"
#include "server/ftp_messages.h"
#include "server/site_session.h"
#include "store/workspace.h"

namespace quill::app {

namespace {

QString ToQ(const std::string& s) {
    return QString::fromStdString(s);
}

enum Column { kNameColumn = 0, kDateColumn, kSizeColumn };
constexpr int kSortKeyRole = Qt::UserRole + 1;

// File-list rows sort by name without regard to case (ascending), by date (newest first) or
// by size (largest first), whichever column was clicked.
class FileItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // The list is always sorted ascending, so for date and size this comparison is reversed. For
    // example, rows of 500 and 10 bytes put 500 first. Names compare without regard to case.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == kNameColumn) return text(0).compare(other.text(0), Qt::CaseInsensitive) < 0;
        // Newest and largest first in the ascending order the list is kept in.
        return data(column, kSortKeyRole).toLongLong() >
               other.data(column, kSortKeyRole).toLongLong();
    }
};

QString FormatWhen(const std::optional<DateTime>& when) {
    if (!when) return {};
    // The date in the program's one short format, as everywhere else on screen.
    const QTime time(when->time.hour(), when->time.minute(), when->time.second());
    return ShowDate(when->date) + QStringLiteral(" ") +
           time.toString(QStringLiteral("hh:mm:ss ap"));
}

// Seconds counted from the DateTime day origin, for example day 2 at 01:00:00 gives 2*86400+3600 =
// 176400. A missing time gives 0, so those rows sort after every dated row.
qlonglong SortableWhen(const std::optional<DateTime>& when) {
    if (!when) return 0;
    return static_cast<qlonglong>(when->date.Days()) * 86400 + when->time.seconds;
}

// Reads a size back from its display ("1,234,567"): the group separators are ignored.
int64_t SizeOf(const QTreeWidgetItem* row) {
    // Any text without digits reads back as 0.
    QString digits;
    for (QChar c : row->text(kSizeColumn))
        if (c.isDigit()) digits += c;
    return digits.toLongLong();
}

}  // namespace

// m_dialup starts as NoDialup.
ServerPage::ServerPage(AppServices& services, LogView* logView, QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_logView(logView),
      m_dialup(std::make_unique<server::NoDialup>()) {
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    QPushButton* login = m_services.MakeCommandButton(Command::ConnectToServer, this);
    login->setObjectName(QStringLiteral("btnLogin"));
    top->addWidget(login);
    top->addStretch();
    v->addLayout(top);

    auto* split = new QSplitter(this);
    m_tree = new QTreeWidget(split);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_files = new QTreeWidget(split);
    m_files->setObjectName(QStringLiteral("ListView1"));
    m_files->setRootIsDecorated(false);
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_files->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_files->setHeaderLabels(
        {QStringLiteral("File Name"), QStringLiteral("Date / Time"), QStringLiteral("Size")});
    m_files->setColumnWidth(kNameColumn, 120);
    m_files->setColumnWidth(kDateColumn, 100);
    m_files->setColumnWidth(kSizeColumn, 100);
    m_files->headerItem()->setTextAlignment(kSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    m_files->header()->setSectionsClickable(true);
    split->setStretchFactor(1, 2);
    v->addWidget(split, 1);

    m_treeMenu = new QMenu(this);
    m_treeMenu->addAction(QStringLiteral("Make Directory"), this, [this] { MakeDirectory(); })
        ->setObjectName(QStringLiteral("MakeDirectory1"));
    m_treeMenu->addAction(QStringLiteral("Remove Directory"), this, [this] { RemoveDirectory(); })
        ->setObjectName(QStringLiteral("RemoveDirectory1"));
    m_treeMenu
        ->addAction(QStringLiteral("Set Selected Directory as \"Publish to\" Directory"), this,
                    [this] { SelectCurrentDirectory(); })
        ->setObjectName(QStringLiteral("SelectCurrentDirectory1"));

    connect(m_tree, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { OnTreeMenu(pos); });
    // Selecting a folder lists it and expands it, so the tree grows one level each time a folder
    // is visited.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                if (m_busy) {
                    // The tree keeps its selection while an exchange runs.
                    if (current != previous) {
                        const QSignalBlocker block(m_tree);
                        m_tree->setCurrentItem(previous);
                    }
                    return;
                }
                if (!current) return;
                ListNode(current);
                current->setExpanded(true);
            });
    connect(m_files->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_files->sortItems(column, Qt::AscendingOrder); });
    connect(m_files, &QTreeWidget::itemSelectionChanged, this,
            [this] { UpdateDownloadCommands(); });
    connect(m_files, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
        if (!m_files->selectedItems().isEmpty()) Download(true);
    });
}

ServerPage::~ServerPage() = default;

void ServerPage::Clear() {
    // Blocked so clearing the tree does not fire the selection handler, which would list again.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    m_files->clear();
    m_listedPath.clear();
    m_session.reset();
    UpdateDownloadCommands();
}

// Joins the captions from the root down to this node with "/". For example, logs under www gives
// "www/logs". A null node gives an empty path.
QString ServerPage::NodePath(const QTreeWidgetItem* node) {
    QString path;
    for (const QTreeWidgetItem* n = node; n; n = n->parent())
        path = path.isEmpty() ? n->text(0) : n->text(0) + QStringLiteral("/") + path;
    return path;
}

template <typename F>
auto ServerPage::Exchange(F&& work) {
    const bool wasBusy = m_busy;
    m_busy = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto result = RunInBackground(std::forward<F>(work));
    QApplication::restoreOverrideCursor();
    m_busy = wasBusy;
    return result;
}

void ServerPage::OnTranscript(const std::string& line, bool sent) {
    // Called on the worker thread; the transcript is kept on this one. The session already
    // writes a PASS line as "PASS (Hidden)", here and in ftplog.log. The status line says in
    // plain words what the exchange came to; the server's lines stay here.
    const QString text = ToQ(line);
    // The line is copied into a QString before posting, so the posted lambda does not depend on
    // the worker's string. Once the transcript grows past kTranscriptLines, the oldest line is
    // dropped.
    PostToThreadOf(this, [this, text] {
        m_transcript.push_back(text);
        if (m_transcript.size() > kTranscriptLines) m_transcript.pop_front();
    });
    (void)sent;
}

void ServerPage::ShowFailure(const QString& cue, const QString& prefix, const Status& status,
                             bool warning) {
    // Dereferences m_session, so callers must have a session.
    const server::PlainMessage m = server::ExplainFailure(*m_session, status);
    m_services.PlayCue(cue);
    m_services.prompter().MessageWithDetail(
        window(), warning ? Prompter::Kind::Warning : Prompter::Kind::Error, prefix + ToQ(m.text),
        ToQ(m.detail));
    m_services.SetServerStatus(0, ToQ(m.text));
}

bool ServerPage::NewSession() {
    store::Workspace& ws = m_services.workspace();
    server::SessionOptions o = server::ActiveSiteSessionOptions(ws);
    // All three fields are needed; without any of them no session is built and the user is warned.
    if (o.address.empty() || o.user.empty() || o.password.empty()) {
        m_services.Warn(QStringLiteral("alert.wav"),
                        QStringLiteral("Ftp Options have not been set."));
        return false;
    }
    // The hook can change the options before the session takes them.
    if (m_optionsHook) m_optionsHook(o);
    // Replaces any earlier session.
    m_session = std::make_unique<server::FtpSession>(std::move(o));
    m_session->SetTranscript(
        [this](const std::string& line, bool sent) { OnTranscript(line, sent); });
    return true;
}

bool ServerPage::Login() {
    if (!NewSession()) return false;
    store::Settings& settings = m_services.workspace().settings();
    // Dial-up networking is off for the run where no dial-up service is installed (Linux).
    if (settings.useDialupNetworking && m_dialup->Installed() && !m_dialup->Up()) {
        if (settings.dialupService.empty()) {
            m_services.Warn(
                QStringLiteral("alert.wav"),
                QStringLiteral("No dialup service has been designated for dialup networking"));
            return false;
        }
        m_dialled = true;
    }
    m_services.SetServerStatus(0, QStringLiteral("Logging in..."));
    Status s = Exchange([this] { return m_session->Login(); });
    // Delivers the transcript lines the worker posted during login before the result is reported.
    QApplication::processEvents();  // the transcript lines posted by the worker
    if (!s.ok()) {
        ShowFailure(QStringLiteral("alert.wav"), QStringLiteral("Connection Failed with message: "),
                    s, false);
        return false;
    }
    // A climb that stopped short of "/" says where the session stays.
    const std::string& note = m_session->ClimbNote();
    m_services.SetServerStatus(0,
                               QStringLiteral("Login complete") +
                                   (note.empty() ? QString() : QStringLiteral(". ") + ToQ(note)));
    return true;
}

void ServerPage::ConnectToServer() {
    m_services.SetServerStatus(0, QStringLiteral("Connecting..."));
    store::Workspace& ws = m_services.workspace();
    if (!ws.HasActiveSite()) {
        m_services.Warn(QStringLiteral("alert.wav"),
                        QStringLiteral("There is no currently selected website."));
        return;
    }
    (void)ws.LoadSiteSettings(ws.active().name);
    // Set around the clear and the login so selection changes in between do not start a listing.
    m_busy = true;
    {
        const QSignalBlocker block(m_tree);
        m_tree->clear();
    }
    m_files->clear();
    UpdateDownloadCommands();
    const bool loggedIn = Login();
    m_busy = false;
    // A null node lists the empty path and puts its subfolders at the top level of the tree.
    if (loggedIn) ListNode(nullptr);
}

void ServerPage::ListNode(QTreeWidgetItem* node) {
    m_files->setUpdatesEnabled(false);
    m_files->clear();
    std::vector<server::RemoteEntry> entries;
    Status s;
    // A dropped or missing session logs in again first; when that fails, the list stays empty and
    // the counts show zero.
    if (!Connected() && !Login()) {
        m_files->setUpdatesEnabled(true);
        UpdateStatusCounts();
        return;
    }
    const std::string path = NodePath(node).toStdString();
    s = Exchange([this, &path, &entries] { return m_session->List(path, entries); });
    QApplication::processEvents();
    if (!s.ok()) {
        // A failure at the root is a warning with a sound and a prefix; a failure in a subfolder
        // gets only the explained text.
        if (node)
            ShowFailure(QString(), QString(), s, false);
        else
            ShowFailure(QStringLiteral("alert.wav"),
                        QStringLiteral("The connection failed with message: "), s, true);
    }
    // Runs even after a failure, so a folder that could not be listed loses its old children and
    // shows no files.
    ShowListing(node, entries);
    // Names and dates are shown whole; the size column takes what is left.
    m_files->resizeColumnToContents(kNameColumn);
    m_files->resizeColumnToContents(kDateColumn);
    // Never narrower than the widths set in the constructor, 120 for the name and 100 for the
    // date.
    m_files->setColumnWidth(kNameColumn, std::max(m_files->columnWidth(kNameColumn), 120));
    m_files->setColumnWidth(kDateColumn, std::max(m_files->columnWidth(kDateColumn), 100));
    m_listedPath = NodePath(node);
    if (s.ok())
        m_services.SetServerStatus(0, ToQ(server::ConnectedText(*m_session, CurrentDirectory())));
    m_files->setUpdatesEnabled(true);
    UpdateStatusCounts();
    UpdateDownloadCommands();
    emit listed(m_listedPath);
}

void ServerPage::ShowListing(QTreeWidgetItem* node,
                             const std::vector<server::RemoteEntry>& entries) {
    // Blocked so adding and removing tree items does not trigger a listing.
    const QSignalBlocker block(m_tree);
    if (node) qDeleteAll(node->takeChildren());
    const QIcon folder = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    QIcon folderIcon;
    // The closed folder icon is used normally and the open one when the item is selected.
    folderIcon.addPixmap(folder.pixmap(16), QIcon::Normal, QIcon::Off);
    folderIcon.addPixmap(open.pixmap(16), QIcon::Selected, QIcon::Off);
    for (const server::RemoteEntry& e : entries) {
        if (server::IsSubdirectory(e)) {
            // Subfolders of the root go to the top level of the tree, and the others go under
            // their node.
            auto* item = node ? new QTreeWidgetItem(node) : new QTreeWidgetItem(m_tree);
            item->setText(0, ToQ(e.name));
            item->setIcon(0, folderIcon);
            continue;
        }
        if (e.kind == server::EntryKind::kDirectory) continue;  // "." and ".."
        auto* row = new FileItem(m_files);
        row->setText(kNameColumn, ToQ(e.name));
        row->setText(kDateColumn, FormatWhen(e.modified));
        row->setData(kDateColumn, kSortKeyRole, SortableWhen(e.modified));
        row->setText(kSizeColumn, ToQ(FormatFloat("###,###,###,###,##0", double(e.size))));
        // The raw size is stored for sorting; the display is grouped, for example 1234567 shows as
        // "1,234,567".
        row->setData(kSizeColumn, kSortKeyRole, static_cast<qlonglong>(e.size));
        row->setTextAlignment(kSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void ServerPage::UpdateStatusCounts() {
    int64_t total = 0;
    // Sums the shown sizes read back from the rows.
    for (int i = 0; i < m_files->topLevelItemCount(); ++i)
        total += SizeOf(m_files->topLevelItem(i));
    m_services.SetServerStatus(
        1, ToQ(FormatCount(m_files->topLevelItemCount())) + QStringLiteral(" Files"));
    m_services.SetServerStatus(2, ToQ(FormatCount(total)) + QStringLiteral(" Bytes"));
}

void ServerPage::UpdateDownloadCommands() {
    const bool any = !m_files->selectedItems().isEmpty();
    m_services.SetCommandEnabled(Command::DownloadAndImport, any);
    m_services.SetCommandEnabled(Command::DownloadOnly, any);
}

void ServerPage::OnTreeMenu(const QPoint& pos) {
    const bool selected = m_tree->currentItem() != nullptr;
    const auto actions = m_treeMenu->actions();
    for (QAction* a : actions) {
        // Make Directory is always offered, because a null current item makes the folder at the
        // root. The other items need a current folder.
        if (a->objectName() == QStringLiteral("MakeDirectory1"))
            a->setEnabled(true);
        else if (!a->isSeparator())
            a->setEnabled(selected);
    }
    if (selected)
        for (QAction* a : actions)
            if (a->objectName() == QStringLiteral("SelectCurrentDirectory1"))
                a->setText(QStringLiteral("Publish Reports to ") + ToQ(CurrentDirectory()));
    m_treeMenu->popup(m_tree->viewport()->mapToGlobal(pos));
}

std::string ServerPage::CurrentDirectory() const {
    // An empty string when there is no session.
    return m_session ? server::DirectoryFromPwdReply(m_session->CurrentReply()) : std::string();
}

void ServerPage::SelectCurrentDirectory() {
    const std::string dir = CurrentDirectory();
    store::Workspace& ws = m_services.workspace();
    // As the menu promises: a failure to remember it changes nothing and says nothing.
    if (dir.empty() || !ws.HasActiveSite()) return;
    // The item only chooses the folder: the status line says so, and what sends the report.
    if (reports::SetPublishDirectory(ws.SettingsPath(), ws.active().name, dir).ok())
        m_services.SetServerStatus(0, QStringLiteral("Reports will be published to ") + ToQ(dir) +
                                          QStringLiteral(" (Publish Reports sends them)"));
}

void ServerPage::MakeDirectory() {
    if (m_busy || !m_session) return;
    QTreeWidgetItem* node = m_tree->currentItem();
    // m_askName, when set, is used instead of the input dialog. An empty answer, including a
    // cancelled dialog, makes nothing.
    const QString name = m_askName ? m_askName()
                                   : QInputDialog::getText(this, QStringLiteral("Make Directory"),
                                                           QStringLiteral("Directory Name: "));
    if (name.isEmpty()) return;
    const std::string parent = NodePath(node).toStdString();
    const std::string wanted = name.toStdString();
    Status s = Exchange([&] { return m_session->MakeDirectory(parent, wanted); });
    QApplication::processEvents();
    if (!s.ok()) {
        ShowFailure(QStringLiteral("alert.wav"), QStringLiteral("Ftp Error: "), s, false);
        return;
    }
    // Lists the parent again so the new folder appears under it.
    ListNode(node);
    if (node) node->setExpanded(true);
}

void ServerPage::RemoveDirectory() {
    if (m_busy || !m_session) return;
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node) return;
    if (!m_services.Ask(QStringLiteral("alert.wav"), QStringLiteral("Remove directory ") +
                                                         node->text(0) +
                                                         QStringLiteral(" are you sure ?")))
        return;
    // The parent's path, which is empty for a top-level folder, together with the folder's own
    // name.
    const std::string parent = NodePath(node->parent()).toStdString();
    const std::string name = node->text(0).toStdString();
    Status s = Exchange([&] { return m_session->RemoveDirectory(parent, name); });
    QApplication::processEvents();
    if (!s.ok()) {
        ShowFailure(QStringLiteral("alert.wav"), QStringLiteral("Ftp Error: "), s, false);
        return;
    }
    // Blocked so that deleting the current item does not fire a listing of whatever becomes
    // current.
    const QSignalBlocker block(m_tree);
    delete node;
}

void ServerPage::Download(bool thenImport) {
    if (m_busy || !m_session) return;
    store::Workspace& ws = m_services.workspace();
    if (!ws.HasActiveSite()) return;
    QList<QTreeWidgetItem*> rows;
    // The selected rows are collected first, in list order, and downloaded one after another.
    for (int i = 0; i < m_files->topLevelItemCount(); ++i)
        if (m_files->topLevelItem(i)->isSelected()) rows.push_back(m_files->topLevelItem(i));
    LogView* view = m_logView;
    // Files always come from the folder last listed, not from the tree's current item.
    const std::string dir = m_listedPath.toStdString();
    for (QTreeWidgetItem* row : rows) {
        const QString name = row->text(kNameColumn);
        server::DownloadRequest request;
        request.remoteDir = dir;
        request.remoteName = name.toStdString();
        request.expectedSize = SizeOf(row);
        request.logDir = ws.active().logDir;
        request.type =
            server::ChooseTransferType(ws.active().transferMode, request.remoteName, [&] {
                if (m_askAscii) return m_askAscii(name);
                return m_services.Ask(QString(),
                                      QStringLiteral("Use Ascii transfer mode for this file ?\r"
                                                     "Note: Answering no will assume Binary \r"
                                                     "file transfer mode."));
            });
        WorkOptions options;
        options.cancellable = true;
        options.onCount = [this](int64_t done, int64_t) {
            m_services.SetServerStatus(
                0, ToQ(FormatCount(done)) + QStringLiteral(" Bytes Transferred"));
        };
        m_busy = true;
        Result<std::filesystem::path> local = RunWithProgress(
            m_services.progressWindow(), QStringLiteral("Downloading ") + name, options,
            [&](Progress& p) { return server::DownloadFile(*m_session, request, p); });
        m_busy = false;
        if (local.ok()) {
            m_services.PlayCue(QStringLiteral("alert.wav"));
            m_services.SetServerStatus(0, QStringLiteral("Transfer Complete"));
        } else if (local.status().code() != StatusCode::kCancelled) {
            ShowFailure(QStringLiteral("error.wav"), QStringLiteral("Error: "), local.status(),
                        false);
        }
        // Runs after every file, whether it succeeded or not, so the dial-up decision is made per
        // file.
        server::HangUpAfterDownload(*m_dialup, m_dialled, ws.settings().disconnectAfterDownload);
        if (!local.ok()) continue;
        if (thenImport)
            ImportFiles(m_services, {QString::fromStdString(local->string())}, view);
        else
            m_services.SetServerStatus(0, QStringLiteral("Download Complete"));
    }
    // The log status is refreshed once, after all files, not per import.
    if (thenImport) m_services.RefreshLogStatus();
}

}  // namespace quill::app
