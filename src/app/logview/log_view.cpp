/*
 * A QWidget that shows the log with a toolbar: layout buttons, an order choice and a date filter.
 * Below it is a stacked pair of grids: the flat QTableView on LogTableModel, scrolled through a
 * window by GridScroller, and the GroupTree on LogGroupModel. Every user action edits m_query or
 * m_groups and calls Reopen(), which hands the query to the models and picks the grid. The models
 * read in the background and answer with signals that end the wait cursor, set the status text or
 * report failures. It also saves and loads grid layouts, exports the grid through a runner or a
 * background connection, and deletes the selected hits and then reopens in place.
 */
#include "app/logview/log_view.h"

#include "app/logview/grid_scroller.h"
#include "app/logview/group_tree.h"
#include "app/worker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <set>

#include "base/number_format.h"
#include "logview/delete_hits.h"
#include "logview/grid_export.h"

namespace quill::app {

namespace {

// The date range goes into the query as this text; the pickers display the same format.
QString Iso(const QDate& d) {
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

// ---- LogView -------------------------------------------------------------------------------

LogView::LogView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("logView"));
    auto* top = new QHBoxLayout;
    m_saveLayout = new QPushButton(tr("Save Layout..."), this);
    m_saveLayout->setObjectName(QStringLiteral("btnSaveLayout"));
    m_loadLayout = new QPushButton(tr("Load Layout..."), this);
    m_loadLayout->setObjectName(QStringLiteral("SpeedButton2"));
    m_saveGrid = new QPushButton(tr("Save Grid..."), this);
    m_saveGrid->setObjectName(QStringLiteral("SpeedButton1"));
    top->addWidget(m_saveLayout);
    top->addWidget(m_loadLayout);
    top->addWidget(m_saveGrid);
    top->addSpacing(16);

    auto* orderLabel = new QLabel(tr("Order By:"), this);
    m_orderBy = new QComboBox(this);
    m_orderBy->setObjectName(QStringLiteral("ComboBox1"));
    for (const OrderChoice& c : OrderChoices()) m_orderBy->addItem(QString::fromLatin1(c.item));
    // No choice is shown until the order matches one of them (see SetOrder).
    m_orderBy->setCurrentIndex(-1);
    m_orderBy->setMinimumContentsLength(18);
    orderLabel->setBuddy(m_orderBy);
    top->addWidget(orderLabel);
    top->addWidget(m_orderBy);
    top->addSpacing(16);

    m_showAllData = new QCheckBox(tr("Show &All Data"), this);
    m_showAllData->setObjectName(QStringLiteral("CheckBox1"));
    m_showAllData->setChecked(true);
    top->addWidget(m_showAllData);
    auto* begLabel = new QLabel(tr("&Beg. Date:"), this);
    m_begDate = new QDateEdit(QDate::currentDate(), this);
    m_begDate->setObjectName(QStringLiteral("DateTimePicker1"));
    // Alt+E belongs to the Settings menu; the label's letter is N.
    auto* endLabel = new QLabel(tr("E&nd Date:"), this);
    m_endDate = new QDateEdit(QDate::currentDate(), this);
    m_endDate->setObjectName(QStringLiteral("DateTimePicker2"));
    for (QDateEdit* picker : {m_begDate, m_endDate}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // Disabled while Show All Data is checked, as it starts.
        picker->setEnabled(false);
    }
    begLabel->setBuddy(m_begDate);
    endLabel->setBuddy(m_endDate);
    top->addWidget(begLabel);
    top->addWidget(m_begDate);
    top->addWidget(endLabel);
    top->addWidget(m_endDate);
    m_applyDate = new QToolButton(this);
    m_applyDate->setObjectName(QStringLiteral("btnApplyDate"));
    m_applyDate->setText(tr("Apply"));
    m_applyDate->setToolTip(tr("Apply Date Change"));
    // Shown only while a date filter is on or a date has been edited without being applied.
    m_applyDate->setVisible(false);
    top->addWidget(m_applyDate);
    top->addStretch();

    m_groupPanel = new GroupPanel(this);

    m_table = new LogTableModel(this);
    m_groupModel = new LogGroupModel(this);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("dxDBGrid1"));
    m_grid->setHorizontalHeader(new DragOutHeader(m_grid));
    m_grid->setModel(m_table);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->installEventFilter(this);
    auto* vscroll = new QScrollBar(Qt::Vertical, this);
    // The flat model holds only a window of rows, so this separate scroll bar, driven by
    // GridScroller, stands for the whole count.
    m_scroller = new GridScroller(m_grid, m_table, vscroll, this);

    // The tree asks the model which rows are group rows.
    m_groupGrid = new GroupTree(
        [this](const QModelIndex& index) { return m_groupModel->IsGroupRow(index); }, this);
    m_groupGrid->setObjectName(QStringLiteral("groupGrid"));
    m_groupGrid->setHeader(new DragOutHeader(m_groupGrid));
    m_groupGrid->setModel(m_groupModel);
    m_groupGrid->setUniformRowHeights(true);
    m_groupGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_groupGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_groupGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_groupGrid->installEventFilter(this);

    auto* flat = new QWidget(this);
    auto* flatLayout = new QHBoxLayout(flat);
    flatLayout->setContentsMargins(0, 0, 0, 0);
    flatLayout->setSpacing(0);
    flatLayout->addWidget(m_grid);
    flatLayout->addWidget(vscroll);
    m_stack = new QStackedWidget(this);
    // Page 0 is the flat grid and page 1 the group tree; Reopen() and its header copy depend on
    // this order.
    m_stack->addWidget(flat);
    m_stack->addWidget(m_groupGrid);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(top);
    layout->addWidget(m_groupPanel);
    layout->addWidget(m_stack, 1);

    // Default widths that fit the usual contents.
    static const int kWidths[] = {150, 60, 110, 80, 70, 220, 70, 90, 50, 220, 90};
    for (int i = 0; i < static_cast<int>(LogColumns().size()); ++i) {
        m_grid->horizontalHeader()->resizeSection(i, kWidths[i]);
        m_groupGrid->header()->resizeSection(i, kWidths[i]);
    }

    // activated fires only for a user choice, so SetOrder()'s setCurrentIndex does not call back
    // into OrderByChanged().
    connect(m_orderBy, &QComboBox::activated, this, [this] { OrderByChanged(); });
    connect(m_showAllData, &QCheckBox::clicked, this, [this] { ShowAllDataClicked(); });
    // Editing a date only shows Apply; the query changes when Apply is clicked.
    connect(m_begDate, &QDateEdit::dateChanged, this, [this] { DateChanged(); });
    connect(m_endDate, &QDateEdit::dateChanged, this, [this] { DateChanged(); });
    connect(m_applyDate, &QToolButton::clicked, this, [this] { ApplyDateClicked(); });
    connect(m_saveLayout, &QPushButton::clicked, this, [this] { SaveLayoutClicked(); });
    connect(m_loadLayout, &QPushButton::clicked, this, [this] { LoadLayoutClicked(); });
    connect(m_saveGrid, &QPushButton::clicked, this, [this] { SaveGridClicked(); });
    connect(m_groupPanel, &GroupPanel::groupsChanged, this,
            [this](const std::vector<int>& groups) { SetGroups(groups); });
    for (QHeaderView* header : {m_grid->horizontalHeader(), m_groupGrid->header()})
        connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
            HeaderClicked(column, QApplication::keyboardModifiers() & Qt::ShiftModifier);
        });
    // The table model is read in both modes, so the status always shows the record count. Only the
    // flat mode ends the wait here; the grouped mode waits for topLoaded.
    connect(m_table, &LogTableModel::countKnown, this, [this](int64_t count) {
        m_scroller->UpdateRange();
        if (m_groups.empty()) EndWait();
        m_status = QString::fromStdString(FormatCount(count)) + QStringLiteral(" Log Records");
        emit statusChanged(m_status);
    });
    connect(m_groupModel, &LogGroupModel::topLoaded, this, [this] { EndWait(); });
    auto failed = [this](const QString& message) {
        EndWait();
        Fail(message);
    };
    connect(m_table, &LogTableModel::failed, this, failed);
    connect(m_groupModel, &LogGroupModel::failed, this, failed);
}

// The override cursor is application-wide, so it is given back if the view goes while still
// waiting.
LogView::~LogView() {
    EndWait();
}

void LogView::Fail(const QString& text) {
    // A set error handler takes the place of the message box.
    if (m_error)
        m_error(text);
    else
        QMessageBox::critical(this, tr("Error"), text);
}

void LogView::BeginWait() {
    // m_waiting keeps override and restore paired, since override cursors stack.
    if (m_waiting) return;
    m_waiting = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void LogView::EndWait() {
    if (!m_waiting) return;
    m_waiting = false;
    QApplication::restoreOverrideCursor();
}

void LogView::SetDatabase(store::Database* db, logview::LogReader::Connector connect) {
    m_db = db;
    // The connector is kept only with a database; SaveGridTo() opens its own connection with it.
    m_connect = db ? connect : nullptr;
    m_status.clear();
    m_table->SetConnector(db ? connect : nullptr);
    // Moved last because `connect` is not used after this.
    m_groupModel->SetConnector(db ? std::move(connect) : nullptr);
    // The query and the controls go back to the state the constructor gives them.
    m_query = LogQuery{};
    m_orderBy->setCurrentIndex(-1);
    m_showAllData->setChecked(true);
    m_begDate->setEnabled(false);
    m_endDate->setEnabled(false);
    m_applyDate->setVisible(false);
    Reopen();
}

bool LogView::Busy() const {
    return m_table->Busy() || m_groupModel->Busy();
}

void LogView::Refresh() {
    Reopen();
}

void LogView::Detach() {
    // While detached, Reopen() only clears the models, until Attach().
    m_detached = true;
    m_table->Clear();
    m_groupModel->Clear();
    EndWait();
}

void LogView::Attach() {
    m_detached = false;
    Reopen();
}

void LogView::Reopen(bool keepPlace) {
    // The grid that comes up takes the columns as the user left them in the other.
    const int page = m_groups.empty() ? 0 : 1;
    if (m_stack->currentIndex() != page) {
        // Before the grid is switched, its header takes the order, sizes and hidden state of the
        // one being left.
        QHeaderView* from = page ? m_grid->horizontalHeader() : m_groupGrid->header();
        QHeaderView* to = page ? m_groupGrid->header() : m_grid->horizontalHeader();
        to->restoreState(from->saveState());
    }
    if (m_detached || !m_db) {
        m_table->Clear();
        m_groupModel->Clear();
        m_stack->setCurrentIndex(page);
        EndWait();
        m_scroller->UpdateRange();
        ShowSortIndicator();
        // Shows the last known status, which SetDatabase() clears.
        emit statusChanged(StatusText());
        return;
    }
    // The grid shows what it has; the counts, groups and rows follow as they are read.
    BeginWait();
    // keepPlace keeps the window where it was, so the rows near a deletion stay in view.
    m_table->SetQuery(m_query, keepPlace ? m_table->Offset() : 0);
    if (m_groups.empty()) {
        m_groupModel->Clear();
        m_stack->setCurrentIndex(0);
    } else {
        m_groupModel->SetQuery(m_query, m_groups);
        m_stack->setCurrentIndex(1);
    }
    m_scroller->UpdateRange();
    ShowSortIndicator();
}

int64_t LogView::RecordCount() const {
    // 0 until the count has arrived.
    return m_table->Count();
}

QString LogView::StatusText() const {
    return m_status;
}

void LogView::ScrollTo(int64_t offset) {
    m_scroller->ScrollTo(offset);
}

bool LogView::eventFilter(QObject* watched, QEvent* event) {
    // Delete in either grid deletes the selected hits; the flat grid's moving keys are the
    // scroller's (GridScroller).
    if ((watched == m_grid || watched == m_groupGrid) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteSelected();
        // Consumes Delete so the grid does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- order, date filter, groups -------------------------------------------------------------

void LogView::OrderByChanged() {
    const int i = m_orderBy->currentIndex();
    // -1 means no choice is shown.
    if (i < 0) return;
    const OrderChoice& choice = OrderChoices()[static_cast<size_t>(i)];
    const LogColumn& col = LogColumns()[choice.column];
    // Each column's direction comes from its descending flag; only Bandwidth has it set, so it
    // sorts largest first.
    m_query.order = {{choice.column, col.descending}};
    Reopen();
}

void LogView::SetOrder(const std::vector<SortKey>& order) {
    m_query.order = order;
    // The combo shows a choice only for a single key in that column's default direction; otherwise
    // it is blanked.
    int choice = -1;
    if (order.size() == 1)
        for (size_t i = 0; i < OrderChoices().size(); ++i)
            if (OrderChoices()[i].column == order[0].column &&
                LogColumns()[order[0].column].descending == order[0].descending)
                choice = static_cast<int>(i);
    m_orderBy->setCurrentIndex(choice);
    Reopen();
}

void LogView::HeaderClicked(int column, bool addKey) {
    // Without Shift the order becomes just this column. With Shift the other keys stay, and the
    // clicked column moves to the end as the last key.
    std::vector<SortKey> order = addKey ? m_query.order : std::vector<SortKey>{};
    auto found = std::find_if(m_query.order.begin(), m_query.order.end(),
                              [&](const SortKey& k) { return k.column == column; });
    // A second click on a sorted heading turns its direction.
    bool desc = found != m_query.order.end() ? !found->descending : false;
    std::erase_if(order, [&](const SortKey& k) { return k.column == column; });
    order.push_back({column, desc});
    SetOrder(order);
}

void LogView::ShowSortIndicator() {
    for (QHeaderView* header : {m_grid->horizontalHeader(), m_groupGrid->header()}) {
        // The views turn the indicator off when they take a header (their own sorting is off:
        // the order is the query's).
        header->setSortIndicatorShown(true);
        // The indicator shows only the first key. An empty order or a RECORD_NO key hides it
        // (section -1).
        if (m_query.order.empty() || m_query.order[0].column < 0)
            header->setSortIndicator(-1, Qt::AscendingOrder);
        else
            header->setSortIndicator(m_query.order[0].column, m_query.order[0].descending
                                                                  ? Qt::DescendingOrder
                                                                  : Qt::AscendingOrder);
    }
}

void LogView::ShowAllDataClicked() {
    const bool all = m_showAllData->isChecked();
    m_begDate->setEnabled(!all);
    m_endDate->setEnabled(!all);
    // Unchecking applies the dates in the pickers at once; Apply then stays visible for later
    // edits.
    if (all) {
        m_query.dateRange.reset();
        m_applyDate->setVisible(false);
    } else {
        m_query.dateRange = {Iso(m_begDate->date()).toStdString(),
                             Iso(m_endDate->date()).toStdString()};
        m_applyDate->setVisible(true);
    }
    Reopen();
}

void LogView::DateChanged() {
    m_applyDate->setVisible(true);
}

void LogView::ApplyDateClicked() {
    // Both dates are read as they are now.
    m_query.dateRange = {Iso(m_begDate->date()).toStdString(),
                         Iso(m_endDate->date()).toStdString()};
    Reopen();
}

void LogView::SetGroups(const std::vector<int>& groups) {
    // The hourglass stays until the groups are rebuilt.
    m_groups = groups;
    m_groupPanel->SetGroups(groups);
    Reopen();
}

// ---- layouts --------------------------------------------------------------------------------

QHeaderView* LogView::ActiveHeader() const {
    return m_groups.empty() ? m_grid->horizontalHeader() : m_groupGrid->header();
}

// In visual order, hidden columns left out; this is what the export writes.
std::vector<int> LogView::VisibleColumns() const {
    std::vector<int> columns;
    QHeaderView* header = ActiveHeader();
    for (int v = 0; v < header->count(); ++v) {
        int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical)) columns.push_back(logical);
    }
    return columns;
}

// Unlike VisibleColumns(), hidden columns are kept here with their visibility.
GridLayout LogView::CurrentLayout() const {
    GridLayout layout;
    QHeaderView* header = ActiveHeader();
    for (int v = 0; v < header->count(); ++v) {
        int logical = header->logicalIndex(v);
        layout.columns.push_back(
            {logical, header->sectionSize(logical), !header->isSectionHidden(logical)});
    }
    layout.groups = m_groups;
    layout.sort = m_query.order;
    return layout;
}

void LogView::ApplyLayout(const GridLayout& layout) {
    for (QHeaderView* header : {m_grid->horizontalHeader(), m_groupGrid->header()}) {
        // Columns are placed at visual position 0, 1, 2, and so on. Moving one to position v only
        // shifts the columns at v and after, so those already placed keep their positions.
        for (size_t v = 0; v < layout.columns.size(); ++v) {
            const GridLayout::Column& c = layout.columns[v];
            header->moveSection(header->visualIndex(c.column), static_cast<int>(v));
            // A width of 0 leaves the column's current width.
            if (c.width > 0) header->resizeSection(c.column, c.width);
            header->setSectionHidden(c.column, !c.visible);
        }
    }
    m_groups = layout.groups;
    m_groupPanel->SetGroups(m_groups);
    // SetOrder() sets the combo and ends with Reopen().
    SetOrder(layout.sort);
}

Status LogView::SaveLayoutTo(const QString& fileName) {
    return logview::SaveGridLayout(CurrentLayout(),
                                   logview::LayoutFileName(fileName.toStdString()));
}

Status LogView::LoadLayoutFrom(const QString& fileName) {
    auto layout = logview::LoadGridLayout(fileName.toStdString());
    if (!layout.ok()) return layout.status();
    // The grid lets the data go while the layout changes, and takes it back after.
    Detach();
    ApplyLayout(*layout);
    Attach();
    return Status::Ok();
}

void LogView::SaveLayoutClicked() {
    const QString filter = tr("Grid Layout Files (*.glf)");
    QString name = QFileDialog::getSaveFileName(this, tr("Save Layout"), QString(), filter);
    if (name.isEmpty()) return;
    Status s = SaveLayoutTo(name);
    if (!s.ok()) Fail(QString::fromStdString(s.message()));
}

void LogView::LoadLayoutClicked() {
    const QString filter = tr("Grid Layout Files (*.glf)");
    QString name = QFileDialog::getOpenFileName(this, tr("Load Layout"), QString(), filter);
    if (name.isEmpty()) return;
    // Lets the closed dialog repaint before the work starts.
    QApplication::processEvents();
    Status s = LoadLayoutFrom(name);
    if (!s.ok()) Fail(QString::fromStdString(s.message()));
}

// ---- Save Grid ------------------------------------------------------------------------------

Result<int64_t> LogView::SaveGridTo(const QString& fileName) {
    if (!m_db) return Status::NotFound("no site is active");
    LogQuery query = m_query;
    // The grid shows its groups first, then the order within them.
    if (!m_groups.empty()) query.order = logview::GroupedOrder(m_query.order, m_groups);
    const std::vector<int> columns = VisibleColumns();
    const std::filesystem::path file = fileName.toStdString();
    // The work captures copies of the query, the columns and the path, so it does not read the
    // view while it runs on another connection.
    auto work = [query, columns, file](store::Database& db, Progress& progress) {
        return logview::SaveGrid(db, query, columns, file, logview::WindowGridFormat(file),
                                 "Log Data", &progress);
    };
    // An export runner, when set, decides where and how the work runs.
    if (m_exportRunner) return m_exportRunner(work);
    // Without a runner: still on a worker with a connection of its own.
    if (!m_connect) return Status::NotFound("no site is active");
    // The lambda captures by reference and a Result is returned here, so the view waits for the
    // worker's answer.
    return RunInBackground([&]() -> Result<int64_t> {
        Result<store::Database> db = m_connect();
        if (!db.ok()) return db.status();
        // No progress is shown on this path.
        NullProgress progress;
        return work(*db, progress);
    });
}

void LogView::SaveGridClicked() {
    const QString filters = tr("Excel Files (*.xlsx);;Html Files (*.htm *.html)");
    QString name = QFileDialog::getSaveFileName(this, tr("Save Grid to Excel or Html File"),
                                                m_saveFolder ? m_saveFolder() : QString(), filters);
    // The folder callback only hears of a file that was chosen.
    if (m_saveFolderUsed && !name.isEmpty()) m_saveFolderUsed(name);
    if (name.isEmpty()) return;
    QApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto written = SaveGridTo(name);
    QApplication::restoreOverrideCursor();
    // A cancelled export is not reported as an error.
    if (!written.ok() && written.status().code() != StatusCode::kCancelled)
        Fail(QString::fromStdString(written.status().message()));
}

// ---- deleting -------------------------------------------------------------------------------

void LogView::DeleteSelected() {
    if (!m_db) return;
    // A set drops duplicate record numbers. Rows that give -1 (not yet arrived, or not a hit) are
    // left out.
    std::set<int64_t> records;
    if (m_groups.empty()) {
        for (const QModelIndex& i : m_grid->selectionModel()->selectedRows())
            if (int64_t r = m_table->RecordNo(i.row()); r >= 0) records.insert(r);
    } else {
        for (const QModelIndex& i : m_groupGrid->selectionModel()->selectedRows())
            if (int64_t r = m_groupModel->RecordNo(i); r >= 0) records.insert(r);
    }
    // Nothing is asked when no hits are selected.
    if (records.empty()) return;
    const QString question =
        records.size() == 1 ? tr("Delete record?") : tr("Delete all selected records?");
    bool yes = m_confirm
                   ? m_confirm(question)
                   : QMessageBox::question(this, tr("Confirm"), question,
                                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (!yes) return;
    Status s = logview::DeleteHits(*m_db, records);
    if (!s.ok()) Fail(QString::fromStdString(s.message()));
    // Reopens whether or not the delete succeeded, keeping the flat grid's window offset.
    Reopen(true);
}

}  // namespace quill::app
