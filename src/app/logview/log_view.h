// LogView: the content of the "L&og Data" page. The hit table LOG in a grid read page by
// page, the "Order By:" list, "Show &All Data" with the two date pickers and Apply, a group
// panel into which column headings are dragged, and the buttons "Save Layout...",
// "Load Layout..." and "Save Grid...". The page's status line belongs to the main window:
// the view reports its text through statusChanged().
#pragma once

#include <QDate>
#include <QHeaderView>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/logview/group_panel.h"
#include "app/logview/log_models.h"
#include "base/progress.h"
#include "logview/grid_layout.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class QTreeView;

namespace quill::app {

class GridScroller;

using logview::GridLayout;
using logview::OrderChoice;
using logview::OrderChoices;

class LogView : public QWidget {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    // Shows LOG of `db` (nullptr when no site is active), read through connections that
    // `connect` opens on the grid's reader threads; `db` itself only deletes hits. A new
    // database is a new site: the order and the date filter start afresh; the pickers keep
    // their dates.
    void SetDatabase(store::Database* db, logview::LogReader::Connector connect);
    // True while the grid waits for the database (counts, groups, rows being read).
    bool Busy() const;
    // Reads the table again with the same order and filter (after imports and purges).
    void Refresh();
    // Lets the grid go while work writes to LOG, and takes it back.
    void Detach();
    void Attach();

    // How the view asks before deleting rows and reports failures (the main window's
    // prompter when installed; message boxes otherwise).
    void SetConfirm(std::function<bool(const QString&)> confirm) { m_confirm = std::move(confirm); }
    void SetErrorSink(std::function<void(const QString&)> sink) { m_error = std::move(sink); }
    // Where Save Grid's dialog starts, and who learns the file chosen (the folder rule of the
    // workspace: store/save_folders.h).
    void SetSaveFolder(std::function<QString()> start, std::function<void(const QString&)> used) {
        m_saveFolder = std::move(start);
        m_saveFolderUsed = std::move(used);
    }
    // Runs Save Grid's writing (on a worker with a progress window when installed; on a
    // worker with a connection of its own, without a window, otherwise). The runner gets the
    // work and the query to write.
    using ExportRunner = std::function<Result<int64_t>(
        const std::function<Result<int64_t>(store::Database&, Progress&)>&)>;
    void SetExportRunner(ExportRunner runner) { m_exportRunner = std::move(runner); }

    // The row count of the grid's query (0 until it is counted), and the status line text
    // of the last count (kept while the next is read).
    int64_t RecordCount() const;
    QString StatusText() const;
    const LogQuery& Query() const { return m_query; }

    // Commands (the widgets' handlers; tests call them).
    void OrderByChanged();
    void ShowAllDataClicked();
    void DateChanged();
    void ApplyDateClicked();
    void SetOrder(const std::vector<SortKey>& order);
    void SetGroups(const std::vector<int>& groups);
    void HeaderClicked(int column, bool addKey);
    void SaveLayoutClicked();
    void LoadLayoutClicked();
    void SaveGridClicked();
    // The layout of the grid, and its restoration.
    GridLayout CurrentLayout() const;
    void ApplyLayout(const GridLayout& layout);
    Status SaveLayoutTo(const QString& fileName);  // writes LayoutFileName(fileName)
    Status LoadLayoutFrom(const QString& fileName);
    // Writes every row; the name as GridExportFileName makes it.
    Result<int64_t> SaveGridTo(const QString& fileName);
    // Deletes the selected hits after confirmation.
    void DeleteSelected();
    // The visible columns in the order shown.
    std::vector<int> VisibleColumns() const;
    // The flat grid's window: first row shown, and scrolling to another.
    int64_t FirstRowShown() const { return m_table->Offset(); }
    void ScrollTo(int64_t offset);

    // The widgets tests and commands drive ("Order By:", "Show &All Data", the two date
    // pickers, Apply, the flat grid and the grouped one).
    QComboBox* orderBy() const { return m_orderBy; }
    QCheckBox* showAllData() const { return m_showAllData; }
    QDateEdit* begDate() const { return m_begDate; }
    QDateEdit* endDate() const { return m_endDate; }
    QToolButton* applyDateButton() const { return m_applyDate; }
    QTableView* grid() const { return m_grid; }
    QTreeView* groupGrid() const { return m_groupGrid; }
    LogTableModel* tableModel() const { return m_table; }
    LogGroupModel* groupModel() const { return m_groupModel; }

signals:
    void statusChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the query again; `keepPlace` keeps the flat grid's first row (after deletes).
    void Reopen(bool keepPlace = false);
    void BeginWait();
    void EndWait();
    void ShowSortIndicator();
    QHeaderView* ActiveHeader() const;
    void Fail(const QString& text);

    QComboBox* m_orderBy;
    QCheckBox* m_showAllData;
    QDateEdit* m_begDate;
    QDateEdit* m_endDate;
    QToolButton* m_applyDate;
    QPushButton* m_saveLayout;
    QPushButton* m_loadLayout;
    QPushButton* m_saveGrid;
    GroupPanel* m_groupPanel;
    QTableView* m_grid;
    QTreeView* m_groupGrid;

    store::Database* m_db = nullptr;
    bool m_detached = false;
    bool m_waiting = false;  // the hourglass is shown until the grid has what it asked for
    QString m_status;        // the last count read: shown until the next one is known
    LogQuery m_query;
    std::vector<int> m_groups;
    LogTableModel* m_table;
    LogGroupModel* m_groupModel;
    QStackedWidget* m_stack;
    GridScroller* m_scroller;
    std::function<bool(const QString&)> m_confirm;
    std::function<void(const QString&)> m_error;
    std::function<QString()> m_saveFolder;
    std::function<void(const QString&)> m_saveFolderUsed;
    ExportRunner m_exportRunner;
    logview::LogReader::Connector m_connect;  // the grid's own connections (SetDatabase)
};

}  // namespace quill::app
