// QueryPage: the content of the "&Queries" page. The title line (the current query's name),
// the eight command buttons, and the result grid; and the commands New, Edit, Run, Open,
// Save, Delete, Print and Export. The page's status line belongs to the main window.
//
// The dialogs the commands open can be replaced (tests): the SQL editor, the macro prompter,
// the book dialogs and the file choosers.
#pragma once

#include <QStringList>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "app/worker.h"
#include "query/macro_expansion.h"
#include "query/query_runner.h"
#include "query/row_source.h"

class QLabel;
class QPrinter;
class QTableView;

namespace quill::app {

class AppServices;
class QueryResultModel;
class TFmSelectQuery;
class TFmSaveQuery;
class TFmDeleteQuery;

class QueryPage : public QWidget {
    Q_OBJECT
public:
    explicit QueryPage(AppServices& services);
    ~QueryPage() override;

    // The commands.
    void NewQuery();
    void EditQuery();
    void RunQuery();
    void OpenFromBook();
    void SaveToBook();
    void DeleteFromBook();
    void Print();
    void Export();
    // Writes the printout to a PDF file without a printer.
    bool PrintToPdf(const QString& file);
    // Exports the open result to `file` (the dispatch on its extension); false after the
    // error message.
    bool ExportTo(const QString& file);
    // Closes the result (after-close rules) as a site switch or Verify / Repair does.
    void CloseResult();

    // State.
    QString CurrentQueryName() const { return m_currentName; }
    QStringList SavedText() const { return m_saver; }  // QuerySaver: the unexpanded text
    QStringList QueryText() const { return m_text; }   // the text last run (expanded)
    QLabel* titleLabel() const { return m_title; }
    QTableView* grid() const { return m_grid; }
    QueryResultModel* resultModel() const { return m_model; }
    // Waits until the rest of the result has been read and counted (tests).
    void WaitForCount();
    // The rest of the open result is still being read.
    bool Reading() const { return m_reader.Running(); }
    void ActivateRow(int row);  // what a double click on the grid does

    // Replaceable dialogs.
    // The SQL editor: shown with `lines`; the lines when closed with Execute.
    using EditorFn = std::function<std::optional<QStringList>(const QStringList& lines)>;
    void SetEditor(EditorFn fn) { m_editor = std::move(fn); }
    using PrompterFn = std::function<std::unique_ptr<query::Prompter>()>;
    void SetMacroPrompter(PrompterFn fn) { m_prompter = std::move(fn); }
    // Each runs its dialog modally; true when it was closed with OK.
    void SetSelectRunner(std::function<bool(TFmSelectQuery&)> fn) { m_runSelect = std::move(fn); }
    void SetSaveRunner(std::function<bool(TFmSaveQuery&)> fn) { m_runSave = std::move(fn); }
    void SetDeleteRunner(std::function<void(TFmDeleteQuery&)> fn) { m_runDelete = std::move(fn); }
    // The export file chooser: a name and the index of the chosen filter; empty to cancel.
    using ExportChooserFn = std::function<QString(int& filterIndex)>;
    void SetExportChooser(ExportChooserFn fn) { m_chooseExport = std::move(fn); }

private:
    // Refused: the text was not run (its message has been shown).
    enum class OpenOutcome { Ok, Failed, Cancelled, Refused };
    OpenOutcome OpenQuery();
    void OpenOrEdit();
    void Present();
    void ShowCount(int64_t count);
    void StartReading(std::shared_ptr<store::Database> db,
                      std::shared_ptr<query::QueryResult> result);
    void StopReading();
    // Waits, with the progress window and Cancel, until every row of the result has been
    // read; false when there is no complete result (none open, cancelled, failed).
    bool WaitForAllRows();
    void SyntaxError();
    void SetTitle(const QString& title);
    QStringList FieldNames();
    QString ReportTitle() const;

    AppServices& m_services;
    QLabel* m_title;
    QTableView* m_grid;
    QueryResultModel* m_model = nullptr;
    QString m_currentName;
    QStringList m_saver;
    QStringList m_text;
    std::string m_ranSql;  // the statement of the open result, as run

    EditorFn m_editor;
    PrompterFn m_prompter;
    std::function<bool(TFmSelectQuery&)> m_runSelect;
    std::function<bool(TFmSaveQuery&)> m_runSave;
    std::function<void(TFmDeleteQuery&)> m_runDelete;
    ExportChooserFn m_chooseExport;

    BackgroundJob m_reader;    // reads the rest of the open result
    BackgroundJob m_disposer;  // frees the rows of a large result that was closed
    int m_generation = 0;      // which result the reader's batches belong to
};

}  // namespace quill::app
