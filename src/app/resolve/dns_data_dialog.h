// The DNS cache in the desktop program: TFmDnsData ("DNS Data") shows and edits the cache and
// deletes the unresolved entries; TFmDNSImport ("Import DNS Entries") shows an import of a
// dns.txt file; and the commands View DNS Data, Export DNS Data and Import DNS Data.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QTableView>
#include <functional>
#include <vector>

#include "base/progress.h"
#include "resolve/dns_data.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace quill::store {
class Database;
}

namespace quill::app {

class AppServices;

// The rows of DNS in address order; "Host Name" is edited in place and written at once.
class DnsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DnsTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    // Shows `rows`; edits are written through `db` (null: not at all).
    void SetRows(store::Database* db, std::vector<resolve::DnsEntry> rows);
    const resolve::DnsEntry& Entry(int row) const { return m_rows[static_cast<size_t>(row)]; }
    // Errors of writes, for the dialog to show.
    std::function<void(const QString&)> onError;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    store::Database* m_db = nullptr;
    std::vector<resolve::DnsEntry> m_rows;
};

// The grid: can post an edit in progress (the close question).
class DnsGrid : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
    void PostEdit();
    void CancelEdit();
};

class TFmDnsData : public QDialog {
    Q_OBJECT
public:
    explicit TFmDnsData(AppServices& services, QWidget* parent = nullptr);

    void DeleteUnresolved();
    // Append and confirmed delete, as the grid's navigator offers them.
    bool AppendEntry(const QString& ipAddress, const QString& hostName);
    void DeleteCurrent();

    DnsGrid* grid() const { return m_grid; }
    DnsTableModel* model() const { return m_model; }
    QLabel* statusLine() const { return m_statusLine; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Reload();
    bool AskSaveEdit();

    bool m_loading = false;  // the rows are being read: the commands wait
    DnsGrid* m_grid;
    DnsTableModel* m_model;
    QPushButton* m_append;
    QPushButton* m_delete;
    QPushButton* m_deleteUnresolved;
    QLabel* m_statusLine;
    AppServices& m_services;
};

class TFmDNSImport : public QDialog {
    Q_OBJECT
public:
    explicit TFmDNSImport(QWidget* parent = nullptr);

    QLabel* totalRecords() const { return m_totalRecords; }
    // The import's cancel flag.
    Progress& progress() { return m_progress; }

    // Shows one line's state (on this dialog's thread).
    void ShowLine(int64_t current, int64_t total, const QString& ipAddress, int64_t added);

private:
    QLabel* m_currentRecord;
    QLabel* m_totalRecords;
    QProgressBar* m_progressBar;
    QStatusBar* m_statusBar;
    QLabel* m_currentIp;   // "Current IP"
    QLabel* m_itemsAdded;  // "Items Added"
    QPushButton* m_cancel;
    NullProgress m_progress;
};

// The commands.
void ViewDnsData(AppServices& services);
void ExportDnsData(AppServices& services);
// `chooseFile` replaces the open-file dialog (tests); `onLine` is called on the worker after
// every line with the import's Progress (tests cancel from there).
void ImportDnsData(AppServices& services, const std::function<QString()>& chooseFile = {},
                   const std::function<void(Progress&, int64_t line)>& onLine = {});

}  // namespace quill::app
