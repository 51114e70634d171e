/*
 * Implements the dialogs that answer query macros and the prompter that runs them. The calendar
 * dialogs start at today and move to the site's hit-date range when one is given. The list dialogs
 * read a workspace snapshot on a BackgroundJob: the worker opens its own connection, streams the
 * list in batches and posts each batch to ParameterListModel. The first show starts this, and
 * FinishFill marks the list filled when the job ends. DialogMacroPrompter builds a dialog per
 * prompt, runs it modally and turns an accepted choice into the answer, or nullopt otherwise.
 */
#include "app/query/parameter_dialogs.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/date_format.h"
#include "base/number_format.h"
#include "store/hit_dates.h"

namespace quill::app {

namespace {

// Rows per batch handed to StreamParameterList; each batch becomes one model insertion.
constexpr int kBatchRows = 500;

// A dialog border without a close box.
void NoCloseBox(QDialog* d) {
    // CustomizeWindowHint with only the title hint leaves the title bar without a close button.
    d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The calendars' last line: the site's range of hit dates, and OK.
void AddRangeAndOk(QDialog* dialog, QVBoxLayout* layout, QLabel*& range, QPushButton*& ok) {
    ok = new QPushButton("OK", dialog);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    range = new QLabel(dialog);
    range->setObjectName("SiteDateRange");
    buttons->addWidget(range);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // The connection calls accept virtually, so TFmGetDateRange's reversed-range check also runs
    // when OK is pressed.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
}

}  // namespace

Date ToDate(const QDate& d) {
    return Date{d.year(), d.month(), d.day()};
}

// ---- calendars ------------------------------------------------------------------------------

TFmGetDateRange::TFmGetDateRange(std::function<void(QWidget*, const QString&)> onReversed,
                                 QWidget* parent)
    : QDialog(parent), m_onReversed(std::move(onReversed)) {
    setObjectName("TFmGetDateRange");
    setWindowTitle("Select Date Range");
    NoCloseBox(this);
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Beginning Date:", this));
    m_begin = new QCalendarWidget(this);
    m_begin->setObjectName("MonthCalendar1");
    left->addWidget(m_begin);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Ending Date:", this));
    m_end = new QCalendarWidget(this);
    m_end->setObjectName("MonthCalendar2");
    right->addWidget(m_end);
    h->addLayout(left);
    h->addLayout(right);
    v->addLayout(h);
    // Today is the fallback when SetSiteRange is never called or is given no range.
    m_begin->setSelectedDate(QDate::currentDate());
    m_end->setSelectedDate(QDate::currentDate());
    AddRangeAndOk(this, v, m_range, m_ok);
    // A calendar takes Enter for itself: Enter (or a double click) on a day presses OK.
    for (QCalendarWidget* calendar : {m_begin, m_end})
        connect(calendar, &QCalendarWidget::activated, this, [this] { accept(); });
}

void TFmGetDateRange::SetSiteRange(const std::optional<std::pair<Date, Date>>& range) {
    // The label is set even when no range is known; the calendars then keep today.
    m_range->setText(DateRangeText(range));
    if (!range) return;
    m_begin->setSelectedDate(ToQDate(range->first));
    m_end->setSelectedDate(ToQDate(range->second));
}

query::DateRange TFmGetDateRange::Range() const {
    return {ToDate(m_begin->selectedDate()), ToDate(m_end->selectedDate())};
}

void TFmGetDateRange::accept() {
    // Only a strictly earlier end is refused, so equal dates give a one-day range. The dialog
    // stays open, and without a callback the refusal is silent.
    if (m_end->selectedDate() < m_begin->selectedDate()) {
        if (m_onReversed) m_onReversed(this, "The ending date must be after the beginning date");
        return;
    }
    QDialog::accept();
}

TFmGetDate::TFmGetDate(QWidget* parent) : QDialog(parent) {
    setObjectName("TFmGetDate");
    setWindowTitle("Select Date");
    NoCloseBox(this);
    auto* v = new QVBoxLayout(this);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setSelectedDate(QDate::currentDate());
    v->addWidget(m_calendar);
    AddRangeAndOk(this, v, m_range, m_ok);
    // A calendar takes Enter for itself: Enter (or a double click) on a day presses OK.
    connect(m_calendar, &QCalendarWidget::activated, this, [this] { accept(); });
}

void TFmGetDate::SetSiteRange(const std::optional<std::pair<Date, Date>>& range) {
    m_range->setText(DateRangeText(range));
    // The single date starts at the end of the range, the last hit date.
    if (range) m_calendar->setSelectedDate(ToQDate(range->second));
}

Date TFmGetDate::Value() const {
    return ToDate(m_calendar->selectedDate());
}

// ---- list model -----------------------------------------------------------------------------

ParameterListModel::ParameterListModel(QStringList headings, QObject* parent)
    : QAbstractTableModel(parent), m_headings(std::move(headings)) {}

int ParameterListModel::rowCount(const QModelIndex& parent) const {
    // The model is flat: only the invalid root index has rows, and a row has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ParameterListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_headings.size());
}

QVariant ParameterListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const query::ListRow& r = m_rows[static_cast<size_t>(index.row())];
    // Column 0 shows the value and any other column the alias; FileName is the only kind with two
    // headings.
    return Q(index.column() == 0 ? r.value : r.alias);
}

QVariant ParameterListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < m_headings.size())
        return m_headings[section];
    return {};
}

void ParameterListModel::Append(std::vector<query::ListRow>& rows) {
    // An empty batch returns before beginInsertRows, which needs last >= first.
    if (rows.empty()) return;
    int first = static_cast<int>(m_rows.size());
    // Example: with 500 rows held and a batch of 500, rows 500 to 999 are announced.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    for (auto& r : rows) m_rows.push_back(std::move(r));
    endInsertRows();
    // The batch is moved from and then emptied, so the caller's vector comes back empty.
    rows.clear();
}

void ParameterListModel::Clear() {
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

// ---- list dialogs ---------------------------------------------------------------------------

ParameterListDialog::ParameterListDialog(query::ParameterList kind, store::Workspace& ws,
                                         QWidget* parent)
    : QDialog(parent), m_kind(kind), m_snapshot(ws.Snapshot()) {
    // The worker connects through the snapshot taken in the initializer, not through `ws`.
    NoCloseBox(this);
    QStringList headings;
    switch (kind) {
        case query::ParameterList::Country:
            setObjectName("TFmGetCountry");
            setWindowTitle("Select Country");
            headings = {"Country"};
            break;
        case query::ParameterList::FileName:
            setObjectName("TFmGetFileName");
            setWindowTitle("Select File Name");
            headings = {"Document or File", "Document / File Name"};
            break;
        case query::ParameterList::Referrer:
            setObjectName("TFmGetRefer");
            setWindowTitle("Select Referring Site");
            headings = {"Referring Site"};
            break;
        case query::ParameterList::User:
            setObjectName("TFmGetUser");
            setWindowTitle("Select User (Domain)");
            headings = {"User"};
            setWindowFlag(Qt::WindowStaysOnTopHint);
            break;
    }
    auto* v = new QVBoxLayout(this);
    m_model = new ParameterListModel(headings, this);
    m_list = new QTreeView(this);
    m_list->setObjectName("ListView1");
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setModel(m_model);
    m_list->header()->setStretchLastSection(true);
    // FileName widens its first column here and the dialog below to make room for both columns.
    if (headings.size() > 1) m_list->header()->resizeSection(0, 260);
    v->addWidget(m_list, 1);
    m_select = new QPushButton("Select", this);
    m_select->setDefault(true);
    m_select->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_select);
    v->addLayout(buttons);
    // Only FileName gets a status bar and a progress bar. For the other kinds both stay null, so
    // StartFill and FinishFill check the kind before using them.
    if (kind == query::ParameterList::FileName) {
        m_status = new QStatusBar(this);
        m_status->setSizeGripEnabled(false);
        m_progress = new QProgressBar(this);
        // A 0..0 range makes the bar an indeterminate busy indicator.
        m_progress->setRange(0, 0);
        m_progress->hide();
        v->addWidget(m_status);
        v->addWidget(m_progress);
    }
    resize(headings.size() > 1 ? 620 : 420, 420);
    connect(m_select, &QPushButton::clicked, this, [this] {
        // The dialog is accepted only when Selected finds a row.
        if (Selected()) accept();
    });
    connect(m_list, &QTreeView::doubleClicked, this, [this] {
        if (Selected()) accept();
    });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateSelect(); });
}

ParameterListDialog::~ParameterListDialog() {
    // A running job is cancelled. For FileName the wait cursor that StartFill set is restored
    // here, since the fill was still in progress.
    if (!m_job.Running()) return;
    m_job.Cancel();
    if (m_kind == query::ParameterList::FileName) QApplication::restoreOverrideCursor();
}

void ParameterListDialog::UpdateSelect() {
    m_select->setEnabled(Selected().has_value());
}

std::optional<query::ListRow> ParameterListDialog::Selected() const {
    QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    return m_model->Row(rows.first().row());
}

void ParameterListDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Later shows neither reread the list nor restart a running fill.
    if (!m_filled && !m_job.Running()) StartFill();
}

void ParameterListDialog::StartFill() {
    m_model->Clear();
    if (m_kind == query::ParameterList::FileName) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_status->showMessage("Retrieving file names...");
        m_progress->show();
    }
    // The distinct values of a large LOG take seconds to read: each batch is shown as it
    // comes.
    auto failure = std::make_shared<Status>();
    // `failure` is shared by the worker and the completion callback, which reads what the worker
    // stored. It stays ok when the list was read in full or cancelled.
    m_job.Start(
        [this, snapshot = m_snapshot, kind = m_kind, failure](JobProgress& p) {
            Result<store::Database> db = store::Workspace::Connect(snapshot);
            if (!db) {
                *failure = db.status();
                return;
            }
            // The interrupter lets a cancel break into a running SQLite statement. It holds `db`
            // by reference, so it is cleared after the read, before `db` goes out of scope.
            p.SetInterrupter([&db] { db->Interrupt(); });
            const Status read = query::StreamParameterList(
                *db, kind, kBatchRows,
                [this, &p](std::vector<query::ListRow>& batch) {
                    // Each batch is moved into a posted callable that appends it to the model, so
                    // the worker never calls m_model itself. Returning false after a cancel stops
                    // the stream.
                    p.Post([this, rows = std::move(batch)]() mutable { m_model->Append(rows); });
                    return !p.Cancelled();
                },
                &p);
            p.SetInterrupter({});
            // A cancelled read is not treated as a failure, so a closed dialog leaves no error
            // message.
            if (!read.ok() && read.code() != StatusCode::kCancelled) *failure = read;
        },
        [this, failure](std::exception_ptr) { FinishFill(*failure); });
}

void ParameterListDialog::FinishFill(const Status& failure) {
    // This is set even on failure, so showing the dialog again does not retry.
    m_filled = true;
    if (m_kind != query::ParameterList::FileName) return;
    // A failure shows its message; otherwise a list with rows shows its count followed by " Files
    // ".
    if (!failure.ok())
        m_status->showMessage(Q(failure.message()));
    else if (m_model->rowCount() > 0)
        m_status->showMessage(Q(FormatCount(m_model->rowCount())) + " Files ");
    m_progress->hide();
    // Balances the setOverrideCursor in StartFill.
    QApplication::restoreOverrideCursor();
}

void ParameterListDialog::FillAll() {
    // Wait is repeated while the job reports it is running, so FillAll returns only once the
    // reading has stopped.
    if (!m_filled && !m_job.Running()) StartFill();
    while (m_job.Running()) m_job.Wait();
}

// ---- prompter -------------------------------------------------------------------------------

std::optional<query::DateRange> DialogMacroPrompter::PromptDateRange() {
    // The error callback also serves as the sink for the reversed-range message.
    TFmGetDateRange dialog(m_onError, m_parent);
    // A failed hit-date lookup counts as no range, so the calendars stay at today.
    dialog.SetSiteRange(store::HitDateRange(m_ws.db()).value_or(std::nullopt));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Range();
}

std::optional<Date> DialogMacroPrompter::PromptDate() {
    TFmGetDate dialog(m_parent);
    dialog.SetSiteRange(store::HitDateRange(m_ws.db()).value_or(std::nullopt));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Value();
}

std::optional<query::ListRow> DialogMacroPrompter::RunList(query::ParameterList kind) {
    ParameterListDialog dialog(kind, m_ws, m_parent);
    // The User dialog opens at a fixed position 40 pixels in from the top-left.
    if (kind == query::ParameterList::User) dialog.move(40, 40);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Selected is read after exec while the dialog still exists; its destructor then cancels any
    // fill that is still running.
    return dialog.Selected();
}

std::optional<std::string> DialogMacroPrompter::PromptCountry() {
    auto row = RunList(query::ParameterList::Country);
    if (!row) return std::nullopt;
    return row->value;
}

std::optional<query::FileChoice> DialogMacroPrompter::PromptFileName() {
    auto row = RunList(query::ParameterList::FileName);
    if (!row) return std::nullopt;
    // A file choice pairs the stored value with a display name built from the value and the alias;
    // the other lists answer with the value alone.
    return query::FileChoice{row->value, query::FileDisplayName(row->value, row->alias)};
}

std::optional<std::string> DialogMacroPrompter::PromptReferrer() {
    auto row = RunList(query::ParameterList::Referrer);
    if (!row) return std::nullopt;
    return row->value;
}

std::optional<std::string> DialogMacroPrompter::PromptUser() {
    auto row = RunList(query::ParameterList::User);
    if (!row) return std::nullopt;
    return row->value;
}

}  // namespace quill::app
