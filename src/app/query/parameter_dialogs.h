// The six parameter dialogs of the query macros and the prompter that shows them:
// TFmGetDateRange, TFmGetDate (calendars), TFmGetCountry, TFmGetFileName, TFmGetRefer and
// TFmGetUser (lists filled from the database in batches, so a list of 200,000 referrers
// shows its first rows at once and the dialog stays responsive).
#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/worker.h"
#include "base/status.h"
#include "query/macro_expansion.h"
#include "query/parameter_lists.h"
#include "store/sqlite_db.h"
#include "store/workspace.h"

class QCalendarWidget;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeView;

namespace quill::app {

class TFmGetDateRange : public QDialog {
    Q_OBJECT
public:
    // `onReversed` shows the error when the ending date is before the beginning date.
    explicit TFmGetDateRange(std::function<void(QWidget*, const QString&)> onReversed,
                             QWidget* parent = nullptr);
    QCalendarWidget* beginCalendar() const { return m_begin; }
    QCalendarWidget* endCalendar() const { return m_end; }
    QPushButton* okButton() const { return m_ok; }
    QLabel* rangeLabel() const { return m_range; }
    // Starts the calendars at the site's first and last hit date and shows the range.
    void SetSiteRange(const std::optional<std::pair<Date, Date>>& range);
    query::DateRange Range() const;
    void accept() override;

private:
    std::function<void(QWidget*, const QString&)> m_onReversed;
    QCalendarWidget* m_begin;
    QCalendarWidget* m_end;
    QPushButton* m_ok;
    QLabel* m_range;
};

class TFmGetDate : public QDialog {
    Q_OBJECT
public:
    explicit TFmGetDate(QWidget* parent = nullptr);
    QCalendarWidget* calendar() const { return m_calendar; }
    QPushButton* okButton() const { return m_ok; }
    QLabel* rangeLabel() const { return m_range; }
    // Starts the calendar at the site's last hit date and shows the range.
    void SetSiteRange(const std::optional<std::pair<Date, Date>>& range);
    Date Value() const;

private:
    QCalendarWidget* m_calendar;
    QPushButton* m_ok;
    QLabel* m_range;
};

// The rows of a list dialog: one or two text columns, appended in batches.
class ParameterListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ParameterListModel(QStringList headings, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    void Append(std::vector<query::ListRow>& rows);
    void Clear();
    const query::ListRow& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }

private:
    QStringList m_headings;
    std::vector<query::ListRow> m_rows;
};

// The list dialogs: a list, a "Select" button (default, disabled until a row is selected,
// closes with OK); the list is filled when the dialog is shown.
class ParameterListDialog : public QDialog {
    Q_OBJECT
public:
    // The list is read on a worker with its own connection to `ws`'s active site, shown
    // batch by batch while the dialog stays live. REQUIRES: `ws` outlives the dialog.
    ParameterListDialog(query::ParameterList kind, store::Workspace& ws, QWidget* parent = nullptr);
    ~ParameterListDialog() override;
    QTreeView* list() const { return m_list; }
    QPushButton* selectButton() const { return m_select; }
    ParameterListModel* model() const { return m_model; }
    QStatusBar* statusBar() const { return m_status; }
    QProgressBar* progressBar() const { return m_progress; }
    // Reads the whole list and returns once it is shown (tests; showEvent starts the same
    // reading without waiting).
    void FillAll();
    bool Filling() const { return m_job.Running(); }
    // The selected row; nullopt when none.
    std::optional<query::ListRow> Selected() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void StartFill();
    void FinishFill(const Status& failure);
    void UpdateSelect();

    query::ParameterList m_kind;
    store::WorkspaceSnapshot m_snapshot;
    bool m_filled = false;
    ParameterListModel* m_model;
    QTreeView* m_list;
    QPushButton* m_select;
    QStatusBar* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    // Last: destroyed (cancelled and waited for) before the members its posts use.
    BackgroundJob m_job;
};

// Answers the macros with the dialogs (the query view, the traffic map and the charts).
class DialogMacroPrompter : public query::Prompter {
public:
    // `ws`: the workspace whose active site the lists and date ranges read.
    DialogMacroPrompter(QWidget* parent, store::Workspace& ws,
                        std::function<void(QWidget*, const QString&)> onError)
        : m_parent(parent), m_ws(ws), m_onError(std::move(onError)) {}
    std::optional<query::DateRange> PromptDateRange() override;
    std::optional<Date> PromptDate() override;
    std::optional<std::string> PromptCountry() override;
    std::optional<query::FileChoice> PromptFileName() override;
    std::optional<std::string> PromptReferrer() override;
    std::optional<std::string> PromptUser() override;

private:
    std::optional<query::ListRow> RunList(query::ParameterList kind);
    QWidget* m_parent;
    store::Workspace& m_ws;
    std::function<void(QWidget*, const QString&)> m_onError;
};

Date ToDate(const QDate& d);

}  // namespace quill::app
