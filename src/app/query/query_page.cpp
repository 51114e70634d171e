/*
 * The Queries page: it shows a title, a row of command buttons and a result grid, and it runs the
 * query commands. New, Edit, Run and Open all pass through OpenQuery. OpenQuery asks the macro
 * prompts, opens the statement on a worker connection behind the progress window, and hands the
 * first rows to a fresh QueryResultModel. If the result has more rows, StartReading reads them on
 * m_reader and posts them to the model in batches. m_generation ties each batch to the result that
 * started it, so CloseResult and StopReading must run before any new model exists. Print,
 * PrintToPdf and ExportTo wait in WaitForAllRows until every row is read and any sort has ended,
 * and then read the rows in the grid's order.
 */
#include "app/query/query_page.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <chrono>
#include <deque>

#include "app/app_services.h"
#include "app/commands.h"
#include "app/progress_window.h"
#include "app/query/book_dialogs.h"
#include "app/query/list_report.h"
#include "app/query/parameter_dialogs.h"
#include "app/query/query_result_model.h"
#include "app/worker.h"
#include "base/number_format.h"
#include "query/exports.h"
#include "query/query_book.h"
#include "query/query_runner.h"
#include "store/workspace.h"

namespace quill::app {

namespace {

// The widest a column may stay, in pixels, after Present fits the columns to their contents.
constexpr int kMaxColumnWidth = 300;
// Cue name passed to ShowError, Warn, Ask and AskDestructive with each message on this page.
const QString kAlert = QStringLiteral("alert.wav");
const QString kGotIt = QStringLiteral("gotit.wav");
const QString kSyntaxError = QStringLiteral("The Query Expression contains a syntax error");

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Converts the editor's lines for the query:: functions in the same order; an empty list gives an
// empty vector.
std::vector<std::string> ToStd(const QStringList& lines) {
    std::vector<std::string> out;
    for (const QString& l : lines) out.push_back(l.toStdString());
    return out;
}

QStringList FromStd(const std::vector<std::string>& lines) {
    QStringList out;
    for (const auto& l : lines) out << Q(l);
    return out;
}

// Options for RunWithProgress that show Cancel; opening a statement and exporting both use them.
WorkOptions Cancellable() {
    WorkOptions options;
    options.cancellable = true;
    return options;
}

// Status-line text for a finished count, with the number written by FormatCount.
QString MatchingRecords(int64_t n) {
    return Q(FormatCount(n)) + " Matching Records";
}

// What the opening of a statement hands back from the worker: the connection and the cursor
// (for the reader that goes on), the first rows, and whether they were all.
struct Opened {
    // Shared so that the reader started later keeps the connection alive after this worker's
    // lambda has returned.
    std::shared_ptr<store::Database> db;
    std::shared_ptr<query::QueryResult> result;
    std::vector<query::Row> first;
    // True when ReadRows reached the end within kFirstRows; a 100-row result, for example, arrives
    // complete and no reader starts.
    bool done = false;
};

// Rows read while the progress window is up, so the grid has content before the reader starts.
constexpr size_t kFirstRows = 256;
// A closed result with more rows than this is freed on a worker.
constexpr int64_t kFreeElsewhereRows = 10000;
// Rows go to the grid in batches of this many, or sooner when reading is slow.
constexpr size_t kBatchRows = 4096;
constexpr auto kBatchInterval = std::chrono::milliseconds(100);

// Reads up to `limit` rows; true when the result has no more.
bool ReadRows(query::RowSource& rows, std::vector<query::Row>& out, size_t limit) {
    query::Row row;
    while (out.size() < limit) {
        if (!rows.Next(row)) return true;
        out.push_back(std::move(row));
    }
    return false;
}

// Hands the prompts to the dialogs until one of them is cancelled: Escape in a prompt cancels
// the whole query, so no further prompt appears.
class CancellingPrompter : public query::Prompter {
public:
    // Takes ownership of the prompter that m_prompter creates for this run.
    explicit CancellingPrompter(std::unique_ptr<query::Prompter> inner)
        : m_inner(std::move(inner)) {}
    // OpenQuery reads this after ExpandMacros to tell a cancelled prompt from a finished
    // expansion.
    bool Cancelled() const { return m_cancelled; }
    std::optional<query::DateRange> PromptDateRange() override {
        return Ask([this] { return m_inner->PromptDateRange(); });
    }
    std::optional<Date> PromptDate() override {
        return Ask([this] { return m_inner->PromptDate(); });
    }
    std::optional<std::string> PromptCountry() override {
        return Ask([this] { return m_inner->PromptCountry(); });
    }
    std::optional<query::FileChoice> PromptFileName() override {
        return Ask([this] { return m_inner->PromptFileName(); });
    }
    std::optional<std::string> PromptReferrer() override {
        return Ask([this] { return m_inner->PromptReferrer(); });
    }
    std::optional<std::string> PromptUser() override {
        return Ask([this] { return m_inner->PromptUser(); });
    }

private:
    // Once any prompt has returned nothing, every later prompt returns nothing without calling the
    // inner prompter.
    template <typename F>
    auto Ask(F prompt) -> decltype(prompt()) {
        if (m_cancelled) return std::nullopt;
        auto answer = prompt();
        if (!answer) m_cancelled = true;
        return answer;
    }
    std::unique_ptr<query::Prompter> m_inner;
    bool m_cancelled = false;
};

}  // namespace

// The widget's parent is the services' main window.
QueryPage::QueryPage(AppServices& services) : QWidget(&services.window()), m_services(services) {
    setObjectName("QueriesPage");
    auto* v = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setObjectName("Label4");
    QFont f = m_title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    m_title->setFont(f);
    v->addWidget(m_title);
    auto* buttons = new QHBoxLayout;
    // Eight buttons, left to right in this order; the stretch after them keeps them to the left.
    for (Command c :
         {Command::QueryOpen, Command::QuerySave, Command::QueryRun, Command::QueryEdit,
          Command::QueryNew, Command::QueryDelete, Command::QueryPrint, Command::QueryExport})
        buttons->addWidget(services.MakeCommandButton(c, this));
    buttons->addStretch();
    v->addLayout(buttons);
    m_grid = new QTableView(this);
    m_grid->setObjectName("DBGrid2");
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are the font height plus 6 pixels tall.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    // A click on a heading orders the rows by that column; the result's own order until then.
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 marks no column as sorted; Present sets this again for each new result.
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // With sorting enabled, a click on a heading calls the model's sort with that column and
    // order.
    m_grid->setSortingEnabled(true);
    v->addWidget(m_grid, 1);
    // A double click passes the model row to ActivateRow, which may open the row's referrer.
    connect(m_grid, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { ActivateRow(index.row()); });

    // The default editor gets the LOG field names and the workspace root; it returns nothing
    // unless accepted.
    m_editor = [this](const QStringList& lines) -> std::optional<QStringList> {
        TFmSpecialQuery editor(FieldNames(), Q(m_services.workspace().Root().string()), this);
        editor.SetLines(lines);
        if (editor.exec() != QDialog::Accepted) return std::nullopt;
        return editor.Lines();
    };
    // Builds a new dialog prompter for every run; its errors are shown with the alert cue.
    m_prompter = [this]() -> std::unique_ptr<query::Prompter> {
        return std::make_unique<DialogMacroPrompter>(this, m_services.workspace(),
                                                     [this](QWidget* parent, const QString& text) {
                                                         m_services.ShowError(kAlert, text, parent);
                                                     });
    };
    m_runSelect = [](TFmSelectQuery& d) { return d.exec() == QDialog::Accepted; };
    m_runSave = [](TFmSaveQuery& d) { return d.exec() == QDialog::Accepted; };
    // The result of the delete dialog is not used.
    m_runDelete = [](TFmDeleteQuery& d) { d.exec(); };
    // filterIndex is the position of the chosen filter in ExportFilters, or -1 if indexOf finds
    // none; Export raises -1 to 0.
    m_chooseExport = [this](int& filterIndex) {
        QStringList filters;
        for (const auto& f : query::ExportFilters()) filters << f.description;
        QFileDialog dialog(this, "Export Data");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(filters);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
        return dialog.selectedFiles().first();
    };
}

// The reader is stopped first because its batches and its end callback use m_model. The grid is
// detached before the model is deleted.
QueryPage::~QueryPage() {
    StopReading();
    m_grid->setModel(nullptr);
    delete m_model;
}

QStringList QueryPage::FieldNames() {
    QStringList fields;
    auto stmt = m_services.workspace().db().Prepare("SELECT name FROM pragma_table_info('LOG')");
    if (stmt.ok()) {
        try {
            while (stmt->Step()) fields << Q(stmt->Text(0));
        } catch (const Error&) {
            fields.clear();  // the fixed list below stands in
        }
    }
    if (fields.isEmpty())
        fields = {"RECORD_NO",   "USER_NAME",         "DOMAIN_COUNTRY", "COUNTRY_NAME",
                  "FILE_NAME",   "FILE_TYPE",         "LOG_DATE",       "LOG_TIME",
                  "RESULT_CODE", "BYTES_TRANSFERRED", "IS_IPADDRESS",   "REFERRER",
                  "PLATFORM"};
    return fields;
}

void QueryPage::SetTitle(const QString& title) {
    m_title->setText(title);
}

// With an empty title, such as after New, this reads " - " followed by the active site's name.
QString QueryPage::ReportTitle() const {
    return m_title->text() + " - " + Q(m_services.workspace().active().name);
}

void QueryPage::SyntaxError() {
    m_services.ShowError(kAlert, kSyntaxError, this);
}

// ---- opening and presenting -----------------------------------------------------------------

void QueryPage::CloseResult() {
    // Stopping the reader first means no batch lands on the model while it is torn down.
    StopReading();
    // No count stands over an empty grid (a run that is cancelled or fails shows none).
    m_services.SetQueryStatus(QString());
    m_grid->viewport()->unsetCursor();
    // The grid lets go of the model before its rows are taken.
    m_grid->setModel(nullptr);
    // Freeing a million rows takes longer than the window may stand still.
    std::deque<query::Row> rows;
    // TakeRows refuses while a sort runs; those rows are then freed with the model below, on this
    // thread.
    if (m_model && m_model->RowsRead() > kFreeElsewhereRows && m_model->TakeRows(rows)) {
        // Any earlier disposal must end before this one starts.
        m_disposer.Wait();
        m_disposer.Start([rows = std::move(rows)](JobProgress&) mutable {
            // Swapping with a temporary frees the rows on the worker when the temporary is
            // destroyed.
            std::deque<query::Row>().swap(rows);
        });
    }
    // The model's destructor cancels its sorter.
    delete m_model;
    m_model = nullptr;
    m_services.SetCommandEnabled(Command::QueryExport, false);
}

// Outcomes: Refused means the macro expansion failed and its message was shown. Cancelled means a
// prompt or the progress Cancel stopped the run. Failed covers any other error. Ok means a model
// is presented.
QueryPage::OpenOutcome QueryPage::OpenQuery() {
    CloseResult();
    // The macros are answered before the work starts; the text keeps the answers, so Run
    // of a query that was never saved repeats them.
    std::vector<std::string> lines = ToStd(m_text);
    {
        // The scope ends the prompter, and any of its dialogs, before the statement runs.
        CancellingPrompter prompter(m_prompter());
        Result<query::Expansion> expanded = query::ExpandMacros(lines, prompter);
        if (!expanded.ok()) {
            m_services.ShowError(kAlert, Q(expanded.status().message()), this);
            return OpenOutcome::Refused;
        }
        if (prompter.Cancelled()) return OpenOutcome::Cancelled;
    }
    m_text = FromStd(lines);
    std::string sql = query::JoinLines(lines);
    // The snapshot is taken on this thread; the worker connects from it instead of using the
    // page's database.
    store::WorkspaceSnapshot snapshot = m_services.workspace().Snapshot();
    // The statement runs on a connection of the worker's own; Cancel interrupts it inside a
    // step, however long one step of a join takes.
    Result<Opened> opened =
        RunWithProgress(m_services.progressWindow(), QStringLiteral("Performing Query..."),
                        Cancellable(), [&](JobProgress& p) -> Result<Opened> {
                            auto db = store::Workspace::Connect(snapshot);
                            if (!db.ok()) return db.status();
                            Opened o;
                            o.db = std::make_shared<store::Database>(std::move(db).value());
                            // Cancel interrupts the worker's own connection. The interrupter is
                            // cleared before the lambda returns, while the connection still
                            // exists.
                            p.SetInterrupter([db = o.db.get()] { db->Interrupt(); });
                            // A placeholder; every path below overwrites it.
                            Result<Opened> out = Status::Internal("not run");
                            auto result = query::RunQuery(*o.db, sql, &p);
                            if (!result.ok()) {
                                out = result.status();
                            } else {
                                o.result = std::move(result).value();
                                try {
                                    // A step may throw while the first rows are read; the error
                                    // becomes the outcome.
                                    o.done = ReadRows(*o.result, o.first, kFirstRows);
                                    out = std::move(o);
                                } catch (const Error& e) {
                                    out = e.status();
                                }
                            }
                            p.SetInterrupter({});
                            // A Cancel wins even over a success, so a result whose rows had
                            // already arrived is dropped.
                            if (p.Cancelled()) return Status::Cancelled();
                            return out;
                        });
    if (!opened.ok())
        return opened.status().code() == StatusCode::kCancelled ? OpenOutcome::Cancelled
                                                                : OpenOutcome::Failed;
    // Only a statement that opened is recorded.
    m_ranSql = sql;
    // A new model for each run; CloseResult deleted the previous one.
    m_model = new QueryResultModel(opened->result->ColumnNames());
    // A large result is put in order on a worker: the grid says it is busy meanwhile.
    connect(m_model, &QueryResultModel::sortingChanged, this, [this](bool sorting) {
        if (sorting)
            m_grid->viewport()->setCursor(Qt::BusyCursor);
        else
            m_grid->viewport()->unsetCursor();
    });
    // The first rows, and the all-read flag, are set before Present so that the widths fit them
    // and a complete result shows its count at once.
    m_model->Append(std::move(opened->first));
    if (opened->done) m_model->SetAllRead();
    Present();
    // The reader takes over the connection and the cursor.
    if (!opened->done) StartReading(std::move(opened->db), std::move(opened->result));
    return OpenOutcome::Ok;
}

void QueryPage::Present() {
    // Repaints are held while the columns are fitted, then turned back on once.
    m_grid->setUpdatesEnabled(false);
    // A new result is in its own order, so no heading is marked.
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_grid->setModel(m_model);
    m_grid->resizeColumnsToContents();
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_grid->columnWidth(c) > kMaxColumnWidth) m_grid->setColumnWidth(c, kMaxColumnWidth);
    m_grid->setUpdatesEnabled(true);
    if (m_model->rowCount() > 0) m_grid->selectRow(0);
    // After-open: Export follows whether there are rows.
    m_services.SetCommandEnabled(Command::QueryExport, m_model->rowCount() > 0);
    if (m_model->AllRead())
        ShowCount(m_model->RowsRead());
    else
        m_services.SetQueryStatus(QStringLiteral("Counting Matching Records..."));
}

void QueryPage::ShowCount(int64_t count) {
    m_services.SetQueryStatus(MatchingRecords(count));
}

// The rest of the result is read on a worker, on the connection that opened it, and handed to
// the grid in batches; the count is the number of rows read, so the statement runs once.
void QueryPage::StartReading(std::shared_ptr<store::Database> db,
                             std::shared_ptr<query::QueryResult> result) {
    // StopReading raises m_generation, so batches from an older reader that reach this thread
    // after a new result has opened are dropped.
    const int generation = m_generation;
    m_reader.Start(
        [this, db, result, generation](JobProgress& p) mutable {
            // Cancel interrupts a Next that is blocked inside a long step.
            p.SetInterrupter([raw = db.get()] { raw->Interrupt(); });
            // Each batch is sent to this thread through Post and is checked against m_generation
            // when it runs there.
            auto post = [this, &p, generation](std::vector<query::Row> rows) {
                p.Post([this, generation, rows = std::move(rows)]() mutable {
                    if (generation == m_generation && m_model) m_model->Append(std::move(rows));
                });
            };
            std::vector<query::Row> batch;
            auto last = std::chrono::steady_clock::now();
            query::Row row;
            while (!p.Cancelled() && result->Next(row)) {
                batch.push_back(std::move(row));
                const auto now = std::chrono::steady_clock::now();
                // Fast reading sends 4096-row batches. Slow reading sends whatever arrived in 100
                // ms, for example 10 rows.
                if (batch.size() >= kBatchRows || now - last >= kBatchInterval) {
                    post(std::exchange(batch, {}));
                    last = now;
                }
            }
            // The last batch may be empty; Append ignores empty batches.
            post(std::move(batch));
            p.SetInterrupter({});
            result.reset();  // the cursor goes before its connection
            db.reset();
        },
        [this, generation](std::exception_ptr failure) {
            if (generation != m_generation || !m_model) return;
            // A failure or Cancel in the middle leaves the rows read so far.
            if (!failure && !m_reader.CancelRequested()) m_model->SetAllRead();
            // The count shown is the number of rows read, even when the reader stopped early.
            ShowCount(m_model->RowsRead());
        });
}

void QueryPage::StopReading() {
    // The generation is raised before waiting, so batches already queued are ignored. No reader
    // runs after this returns.
    ++m_generation;
    m_reader.Cancel();
    m_reader.Wait();
}

void QueryPage::WaitForCount() {
    m_reader.Wait();
    // Delivers batches, and the end callback, that were posted before the reader finished.
    QCoreApplication::processEvents();
}

// A local event loop keeps posted batches and the sort's end arriving while the progress window is
// modal.
bool QueryPage::WaitForAllRows() {
    if (!m_model) return false;
    // The rest of the rows, and the order a click on a heading asked for.
    auto busy = [this] { return m_reader.Running() || (m_model && m_model->Sorting()); };
    bool cancelled = false;
    if (busy()) {
        TFmQueryProgress& window = m_services.progressWindow();
        window.SetCaption(QStringLiteral("Performing Query..."));
        window.SetPercent(0);
        window.SetCancellable(true);
        window.setProperty("busy", true);
        window.setWindowModality(Qt::ApplicationModal);
        window.show();
        QEventLoop loop;
        auto cancel =
            connect(&window, &TFmQueryProgress::cancelRequested, this, [this, &loop, &cancelled] {
                cancelled = true;
                m_reader.Cancel();
                loop.quit();
            });
        // The timer is a child of the loop and is deleted with it.
        auto poll = new QTimer(&loop);
        // A bar cannot know how many rows a statement will give: the rows read so far move.
        connect(poll, &QTimer::timeout, &loop, [this, &busy, &loop, &window] {
            if (!busy()) loop.quit();
            if (m_model)
                window.SetCaption(QStringLiteral("Performing Query... ") +
                                  Q(FormatCount(m_model->RowsRead())) +
                                  QStringLiteral(" rows read"));
        });
        poll->start(20);
        loop.exec();
        // The progress window is shared, so the connection is dropped before `loop` and
        // `cancelled` go out of scope.
        disconnect(cancel);
        window.setProperty("busy", false);
        window.hide();
        window.setWindowModality(Qt::NonModal);
        window.SetCancellable(false);
        window.SetCaption(QStringLiteral("Performing Query"));
    }
    // False when cancelled, when there is no model, when the reader ended on a failure or a Cancel
    // (AllRead is then unset), or when a sort still runs.
    return !cancelled && m_model && m_model->AllRead() && !m_model->Sorting();
}

void QueryPage::ActivateRow(int row) {
    if (!m_model || row < 0 || row >= m_model->rowCount()) return;
    int col = m_model->ColumnOf("REFERRER");
    if (col < 0) return;
    // Row is the same lookup data() uses, so on a sorted grid it gives the line that was clicked.
    const query::Cell& cell = m_model->Row(row)[static_cast<size_t>(col)];
    QString value = Q(query::PlainText(cell)).trimmed();
    // A "-" is taken to mean that there is no referrer.
    if (value.isEmpty() || value == "-") return;
    // Only web addresses are handed to the desktop; anything else in a log stays text.
    QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A value with another scheme, such as ftp, or without a host, is ignored.
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) return;
    m_services.OpenUrl(url);
}

// ---- commands -------------------------------------------------------------------------------

void QueryPage::NewQuery() {
    // The editor opens before the site check, so with no active site the warning follows even
    // after Cancel, and nothing changes.
    std::optional<QStringList> lines = m_editor(QStringList());
    if (!m_services.workspace().HasActiveSite()) {
        m_services.Warn(kAlert, QStringLiteral("There is no active web site"), this);
        return;
    }
    if (!lines) return;
    m_currentName.clear();
    SetTitle(QString());  // the heading named the query shown before
    m_services.SetCommandEnabled(Command::QueryEdit, true);
    m_text = *lines;
    // m_saver keeps the unexpanded text; OpenQuery replaces m_text with the expanded text.
    m_saver = *lines;
    OpenOutcome outcome = OpenQuery();
    // A Refused outcome has already shown its message; Save and Run are enabled only on Ok.
    if (outcome == OpenOutcome::Failed) SyntaxError();
    if (outcome != OpenOutcome::Ok) return;
    m_services.SetCommandEnabled(Command::QuerySave, true);
    m_services.SetCommandEnabled(Command::QueryRun, true);
}

void QueryPage::EditQuery() {
    // Each pass reopens the editor with the last text typed, until a run succeeds or the editor or
    // a prompt is cancelled.
    for (;;) {
        std::optional<QStringList> lines = m_editor(m_saver);
        if (!lines) return;
        m_saver = *lines;
        m_text = *lines;
        OpenOutcome outcome = OpenQuery();
        if (outcome == OpenOutcome::Ok) {
            m_services.PlayCue(kGotIt);
            break;
        }
        if (outcome == OpenOutcome::Cancelled) return;
        if (outcome == OpenOutcome::Failed) SyntaxError();
        // and the editor again, until the text runs or the editor is cancelled
    }
    m_services.SetCommandEnabled(Command::QueryRun, true);
    // For a query that was never saved, m_currentName is empty and the title is cleared.
    SetTitle(m_currentName);
}

// Runs the query; a syntax error says so and opens the editor.
void QueryPage::OpenOrEdit() {
    OpenOutcome outcome = OpenQuery();
    if (outcome == OpenOutcome::Ok) {
        m_services.PlayCue(kGotIt);
    } else if (outcome == OpenOutcome::Failed) {
        SyntaxError();
        // Refused also reopens the editor, without the syntax message; Cancelled does nothing.
        EditQuery();
    } else if (outcome == OpenOutcome::Refused) {
        EditQuery();
    }
}

void QueryPage::RunQuery() {
    // A saved query's text is read from the book again, so its macros prompt again. Otherwise
    // m_text keeps the answers from the last run.
    if (!m_currentName.isEmpty()) {
        // The stored text of the query shown (its macros are asked again).
        auto entry = query::FindQuery(m_services.workspace().db(), m_currentName.toStdString());
        // If the lookup fails or finds nothing, the last text is run.
        if (entry.ok() && entry->has_value()) m_text = FromStd(query::SplitLines((*entry)->sql));
    }
    OpenOrEdit();
}

void QueryPage::OpenFromBook() {
    TFmSelectQuery dialog(m_services.workspace().db(), Q(m_services.workspace().active().name),
                          this);
    // Closing the dialog without a chosen entry disables Save, Run and Edit.
    if (!m_runSelect(dialog) || !dialog.Current()) {
        for (Command c : {Command::QuerySave, Command::QueryRun, Command::QueryEdit})
            m_services.SetCommandEnabled(c, false);
        return;
    }
    for (Command c : {Command::QuerySave, Command::QueryRun, Command::QueryEdit})
        m_services.SetCommandEnabled(c, true);
    const query::BookEntry entry = *dialog.Current();
    m_currentName = Q(entry.name);
    m_text = FromStd(query::SplitLines(entry.sql));
    m_saver = m_text;
    OpenOrEdit();
    // Set after OpenOrEdit, because EditQuery may already have set the title.
    SetTitle(m_currentName);
}

void QueryPage::SaveToBook() {
    QStringList sites;
    if (auto list = m_services.workspace().ListSites(); list.ok())
        for (const auto& s : *list) sites << Q(s.name);
    TFmSaveQuery dialog(
        m_services.workspace().db(), sites, m_saver,
        [this](QWidget* parent, const QString& text) {
            return m_services.Ask(kAlert, text, parent);
        },
        this);
    dialog.SetErrorSink(
        [this](QWidget* parent, const QString& text) { m_services.Warn(kAlert, text, parent); });
    m_runSave(dialog);
    // A saved query becomes current, so a later Run reloads it from the book.
    if (auto saved = dialog.SavedName()) {
        m_currentName = *saved;
        SetTitle(m_currentName);
    }
}

void QueryPage::DeleteFromBook() {
    // The result closes and Run is disabled whatever the dialog does; m_currentName stays.
    CloseResult();
    m_services.SetCommandEnabled(Command::QueryRun, false);
    TFmDeleteQuery dialog(
        m_services.workspace().db(),
        [this](QWidget* parent, const QString& text) {
            return m_services.AskDestructive(kAlert, text, parent);
        },
        this);
    dialog.SetErrorSink(
        [this](QWidget* parent, const QString& text) { m_services.Warn(kAlert, text, parent); });
    m_runDelete(dialog);
}

// ---- print and export -----------------------------------------------------------------------

void QueryPage::Print() {
    if (!WaitForAllRows()) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(ReportTitle());
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
        if (!m_model) return;
        // ReadRows yields the rows in the grid's current order.
        PaintListReport(*p, ReportTitle(), *m_model->ReadRows());
    });
    preview.exec();
}

bool QueryPage::PrintToPdf(const QString& file) {
    // True only means the page was painted; the printer reports nothing here.
    if (!WaitForAllRows()) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageOrientation(QPageLayout::Landscape);
    PaintListReport(printer, ReportTitle(), *m_model->ReadRows());
    return true;
}

void QueryPage::Export() {
    // Nothing is exported from an empty grid or when no model is open.
    if (!m_model || m_model->rowCount() == 0) return;
    int filter = 0;
    QString chosen = m_chooseExport(filter);
    if (chosen.isEmpty()) return;
    // Lets the closed file dialog's area repaint before the work starts.
    QCoreApplication::processEvents();
    std::filesystem::path file =
        query::WithFilterExtension(chosen.toStdString(), static_cast<size_t>(std::max(filter, 0)));
    ExportTo(Q(file.string()));
}

bool QueryPage::ExportTo(const QString& fileName) {
    if (!WaitForAllRows()) return false;
    std::filesystem::path file = fileName.toStdString();
    std::string title = ReportTitle().toStdString();
    // The source reads the model's rows in place, in the grid's order.
    std::unique_ptr<query::RowSource> rows = m_model->ReadRows();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Result<int64_t> written =
        RunWithProgress(m_services.progressWindow(), QStringLiteral("Exporting..."), Cancellable(),
                        [&](Progress& p) { return query::ExportRows(*rows, file, title, &p); });
    QApplication::restoreOverrideCursor();
    // A Cancel returns false without a message; any other failure shows its message first.
    if (!written.ok() && written.status().code() != StatusCode::kCancelled) {
        m_services.ShowError(QStringLiteral("error.wav"), Q(written.status().message()), this);
        return false;
    }
    return written.ok();
}

}  // namespace quill::app
