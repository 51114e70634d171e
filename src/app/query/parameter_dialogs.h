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

#include "base/status.h"
#include "query/macro_expansion.h"
#include "query/parameter_lists.h"
#include "store/sqlite_db.h"

class QCalendarWidget;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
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
class TParameterListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TParameterListModel(QStringList headings, QObject* parent = nullptr);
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
class TFmParameterList : public QDialog {
    Q_OBJECT
public:
    // REQUIRES: `db` has the tables of the list attached and outlives the dialog.
    TFmParameterList(query::ParameterList kind, store::Database& db, QWidget* parent = nullptr);
    ~TFmParameterList() override;
    QTreeView* list() const { return m_list; }
    QPushButton* selectButton() const { return m_select; }
    TParameterListModel* model() const { return m_model; }
    QStatusBar* statusBar() const { return m_status; }
    QProgressBar* progressBar() const { return m_progress; }
    // Reads the whole list now (tests, and showEvent's batches run through the same code).
    void FillAll();
    bool Filling() const { return bool(m_stmt); }
    // The selected row; nullopt when none.
    std::optional<query::ListRow> Selected() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void StartFill();
    // Reads up to `count` rows; false when the list is complete (or failed).
    bool FillBatch(int count);
    void FinishFill();
    void UpdateSelect();

    query::ParameterList m_kind;
    store::Database& m_db;
    std::unique_ptr<store::Statement> m_stmt;
    bool m_filled = false;
    TParameterListModel* m_model;
    QTreeView* m_list;
    QPushButton* m_select;
    QStatusBar* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QTimer* m_timer;
};

// Answers the macros with the dialogs (the query view, the traffic map and the charts).
class DialogMacroPrompter : public query::Prompter {
public:
    // `db`: the connection the lists read (the main window's, with the active site attached).
    DialogMacroPrompter(QWidget* parent, store::Database& db,
                        std::function<void(QWidget*, const QString&)> onError)
        : m_parent(parent), m_db(db), m_onError(std::move(onError)) {}
    std::optional<query::DateRange> PromptDateRange() override;
    std::optional<Date> PromptDate() override;
    std::optional<std::string> PromptCountry() override;
    std::optional<query::FileChoice> PromptFileName() override;
    std::optional<std::string> PromptReferrer() override;
    std::optional<std::string> PromptUser() override;

private:
    std::optional<query::ListRow> RunList(query::ParameterList kind);
    QWidget* m_parent;
    store::Database& m_db;
    std::function<void(QWidget*, const QString&)> m_onError;
};

Date ToDate(const QDate& d);

}  // namespace quill::app
