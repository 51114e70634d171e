// The SQL editor TFmSpecialQuery and the query book's dialogs TFmSaveQuery, TFmSelectQuery
// and TFmDeleteQuery. Questions go through a callback so the caller plays the sound cue and
// tests can answer them.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

#include "query/query_book.h"
#include "store/sqlite_db.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace quill::app {

using Question = std::function<bool(QWidget* parent, const QString& text)>;

class TFmSpecialQuery : public QDialog {
    Q_OBJECT
public:
    // `fields`: the hit table's field names in table order (RECORD_NO is left out of the tree).
    TFmSpecialQuery(const QStringList& fields, const QString& startDir, QWidget* parent = nullptr);
    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    QTreeWidget* fieldTree() const { return m_tree; }
    QPlainTextEdit* statementMemo() const { return m_memo; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* executeButton() const { return m_execute; }
    // Shown when Execute refused the text (a parameter macro without its "^" line).
    QLabel* refusalLabel() const { return m_refusal; }
    QPushButton* saveButton() const { return m_save; }
    // Writes the memo to `file`, ".sql" appended when the name has no extension; the name
    // written, or an empty string on failure.
    QString SaveTo(const QString& file);
    bool LoadFrom(const QString& file);

private:
    void UpdateButtons();
    QTreeWidget* m_tree;
    QPlainTextEdit* m_memo;
    QPushButton* m_clear;
    QPushButton* m_load;
    QPushButton* m_save;
    QPushButton* m_execute;
    QLabel* m_refusal;
    QString m_startDir;
};

class TFmSaveQuery : public QDialog {
    Q_OBJECT
public:
    TFmSaveQuery(store::Database& db, const QStringList& sites, const QStringList& statement,
                 Question confirm, QWidget* parent = nullptr);
    // Filled on construction (the dialog's activation).
    QComboBox* siteCombo() const { return m_sites; }
    QTreeWidget* queryList() const { return m_list; }
    QLineEdit* authorEdit() const { return m_author; }
    QLineEdit* nameEdit() const { return m_name; }
    QPlainTextEdit* descriptionMemo() const { return m_desc; }
    QPlainTextEdit* statementMemo() const { return m_sql; }
    QPushButton* saveButton() const { return m_saveButton; }
    // The name saved; empty when nothing was saved.
    std::optional<QString> SavedName() const { return m_saved; }
    // The Save button: saves (asking before overwriting) and closes. A blank name is refused
    // through the error sink and the dialog stays open.
    void Save();
    void SetErrorSink(std::function<void(QWidget*, const QString&)> sink) {
        m_onError = std::move(sink);
    }

private:
    void Fill();
    void OnSelection();
    store::Database& m_db;
    Question m_confirm;
    std::function<void(QWidget*, const QString&)> m_onError;
    QComboBox* m_sites;
    QTreeWidget* m_list;
    QLineEdit* m_author;
    QLineEdit* m_name;
    QPlainTextEdit* m_desc;
    QPlainTextEdit* m_sql;
    QPushButton* m_saveButton;
    std::optional<QString> m_saved;
};

class TFmSelectQuery : public QDialog {
    Q_OBJECT
public:
    TFmSelectQuery(store::Database& db, const QString& activeSite, QWidget* parent = nullptr);
    QRadioButton* allQueriesButton() const { return m_all; }
    QRadioButton* thisSiteOnlyButton() const { return m_thisSite; }
    QListWidget* queryList() const { return m_list; }
    QPlainTextEdit* descriptionMemo() const { return m_desc; }
    QPlainTextEdit* statementMemo() const { return m_sql; }
    QPushButton* selectButton() const { return m_select; }
    // The book's current query: the last one selected (kept when a list comes up empty).
    const std::optional<query::BookEntry>& Current() const { return m_current; }
    void Fill();

private:
    void MakeCurrent(const QString& name);
    store::Database& m_db;
    QString m_site;
    QRadioButton* m_all;
    QRadioButton* m_thisSite;
    QListWidget* m_list;
    QPlainTextEdit* m_desc;
    QPlainTextEdit* m_sql;
    QPushButton* m_select;
    std::optional<query::BookEntry> m_current;
};

class TFmDeleteQuery : public QDialog {
    Q_OBJECT
public:
    TFmDeleteQuery(store::Database& db, Question confirm, QWidget* parent = nullptr);
    QListWidget* list() const { return m_list; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* cancelButton() const { return m_cancel; }
    void DeleteCurrent();
    // Shows why a query could not be deleted.
    void SetErrorSink(std::function<void(QWidget*, const QString&)> sink) {
        m_onError = std::move(sink);
    }

private:
    void Fill();
    store::Database& m_db;
    Question m_confirm;
    std::function<void(QWidget*, const QString&)> m_onError;
    QListWidget* m_list;
    QPushButton* m_delete;
    QPushButton* m_cancel;
};

}  // namespace quill::app
