// The Web Server page: connect to the active site's server, browse its directories in a tree,
// see a directory's files, make and remove directories, and download the selected files (only,
// or each followed by its import). Every exchange with the server runs on a worker thread
// while the window stays live; the tree refuses another selection until it has ended. The user
// reads plain words (server/ftp_messages.h); the server's own lines go to the transcript.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "server/dialup.h"
#include "server/ftp_session.h"

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace quill::app {

class AppServices;
class LogView;

class ServerPage : public QWidget {
    Q_OBJECT
public:
    // `logView` (may be null) is the Log Data page that Download and Import refreshes.
    ServerPage(AppServices& services, LogView* logView, QWidget* parent = nullptr);
    ~ServerPage() override;

    QTreeWidget* tree() const { return m_tree; }
    QTreeWidget* fileList() const { return m_files; }
    QMenu* treeMenu() const { return m_treeMenu; }

    // "Connect to Server".
    void ConnectToServer();
    // Lists a tree node (nullptr: the root) again: its old children go, the new ones come.
    void ListNode(QTreeWidgetItem* node);
    // "Make Directory" / "Remove Directory" on the selected node; the name is asked for by
    // `askName` (an input box unless a test set it).
    void MakeDirectory();
    void RemoveDirectory();
    // "Publish Reports to <dir>": remembers the listed directory as the active site's
    // publish directory.
    void SelectCurrentDirectory();
    // The directory the server last reported as current ("" without a session).
    std::string CurrentDirectory() const;
    // "Download Only" and "Download and Import" over the selected rows of the file list.
    void Download(bool thenImport);

    bool Connected() const { return m_session && m_session->Connected(); }
    bool Busy() const { return m_busy; }
    // The path of a node relative to the root ("logs/2026"); "" for none.
    static QString NodePath(const QTreeWidgetItem* node);
    // The directory the file list shows, relative to the root.
    const QString& ListedPath() const { return m_listedPath; }

    // Tests answer the input box and the transfer-mode question, and trust their certificate.
    void SetNameAsker(std::function<QString()> ask) { m_askName = std::move(ask); }
    void SetTransferAsker(std::function<bool(const QString& file)> ask) {
        m_askAscii = std::move(ask);
    }
    void SetSessionOptionsHook(std::function<void(server::SessionOptions&)> hook) {
        m_optionsHook = std::move(hook);
    }
    // Forgets the session's tree and list (a site switch).
    void Clear();
    // The last control lines sent and received, as ftplog.log has them.
    const QStringList& transcript() const { return m_transcript; }

signals:
    // The current directory changed (the publishing feature names it in the tree menu).
    void listed(const QString& path);

private:
    bool Login();
    bool NewSession();
    void ShowListing(QTreeWidgetItem* node, const std::vector<server::RemoteEntry>& entries);
    void UpdateStatusCounts();
    void UpdateDownloadCommands();
    void OnTreeMenu(const QPoint& pos);
    void OnTranscript(const std::string& line, bool sent);
    // The failure in plain words after `prefix` (the window's own caption), the server's reply as
    // the box's detail; the status line says the plain words too.
    void ShowFailure(const QString& cue, const QString& prefix, const Status& status, bool warning);
    // Runs one exchange with the server on a worker thread.
    template <typename F>
    auto Exchange(F&& work);

    AppServices& m_services;
    LogView* m_logView;
    QTreeWidget* m_tree = nullptr;
    QTreeWidget* m_files = nullptr;
    QMenu* m_treeMenu = nullptr;
    std::unique_ptr<server::FtpSession> m_session;
    std::unique_ptr<server::DialupLine> m_dialup;
    bool m_busy = false;
    bool m_dialled = false;
    QString m_listedPath;
    QStringList m_transcript;
    static constexpr int kTranscriptLines = 500;
    std::function<QString()> m_askName;
    std::function<bool(const QString&)> m_askAscii;
    std::function<void(server::SessionOptions&)> m_optionsHook;
};

}  // namespace quill::app
