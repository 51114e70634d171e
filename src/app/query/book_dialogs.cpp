/*
 * Provides four dialogs over the stored query book: an SQL editor, and dialogs that save, pick and
 * delete named queries. The editor only gathers lines and checks them with query::CheckMarkerLine
 * before it may close. The other three read and write the book through store::Database and the
 * query functions ListQueries, FindQuery, SaveQuery and DeleteQuery. They ask yes/no questions
 * through a Question callback and report failures through an optional m_onError callback, and the
 * save and delete dialogs stay open after a failure. Text passes between Qt and the query layer as
 * std::string through the small converters below.
 */
#include "app/query/book_dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextStream>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/strings.h"
#include "query/macro_expansion.h"

namespace quill::app {

namespace {

// Qt's std::string conversions use UTF-8 in both directions, so text keeps its characters on the
// way between the widgets and the query layer.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string S(const QString& s) {
    return s.toStdString();
}

// Lines are cut by query::SplitLines, so editor text and loaded files are split by the same rule.
QStringList ToLines(const std::string& text) {
    QStringList out;
    for (const auto& l : query::SplitLines(text)) out << Q(l);
    return out;
}

QPlainTextEdit* ReadOnlyMemo(QWidget* parent) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setReadOnly(true);
    // NoFocus keeps Tab from stopping in boxes that only display text, and NoWrap shows each
    // statement line as written.
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    return memo;
}

}  // namespace

// ---- SQL editor -----------------------------------------------------------------------------

TFmSpecialQuery::TFmSpecialQuery(const QStringList& fields, const QString& startDir,
                                 QWidget* parent)
    : QDialog(parent), m_startDir(startDir) {
    setObjectName("TFmSpecialQuery");
    setWindowTitle("SQL Query");
    auto* h = new QHBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("TreeView1");
    m_tree->setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(m_tree, {"Log Table Fields"});
    // RECORD_NO is left out of the field list whatever its case, so a field named "record_no" is
    // not offered either.
    for (const QString& f : fields)
        if (f.compare("RECORD_NO", Qt::CaseInsensitive) != 0) new QTreeWidgetItem(root, {f});
    m_tree->setCurrentItem(root);
    root->setExpanded(true);
    m_tree->setMaximumWidth(220);
    h->addWidget(m_tree);

    auto* v = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    m_clear = new QPushButton("Clear", this);
    m_load = new QPushButton("Load...", this);
    m_save = new QPushButton("Save...", this);
    top->addWidget(m_clear);
    top->addWidget(m_load);
    top->addWidget(m_save);
    top->addStretch();
    v->addLayout(top);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName("Memo1");
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono("Monospace");
    mono.setStyleHint(QFont::TypeWriter);
    m_memo->setFont(mono);
    v->addWidget(m_memo, 1);
    // Why Execute refused the text; shown in the dialog so the text can be mended in place.
    m_refusal = new QLabel(this);
    m_refusal->setObjectName("lbRefusal");
    m_refusal->setWordWrap(true);
    m_refusal->setStyleSheet("color: #c00000");
    m_refusal->hide();
    v->addWidget(m_refusal);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    m_execute = new QPushButton("Execute", this);
    m_execute->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    bottom->addWidget(m_execute);
    bottom->addWidget(cancel);
    v->addLayout(bottom);
    h->addLayout(v, 1);
    resize(760, 460);

    // Any edit hides an earlier refusal, since it may no longer apply, and decides again which
    // buttons are enabled.
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        m_refusal->hide();
        UpdateButtons();
    });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_memo->clear();
        m_memo->setFocus();
    });
    connect(m_execute, &QPushButton::clicked, this, [this] {
        // The text is checked line by line, exactly as Lines returns it. On a refusal the message
        // stays under the editor and focus goes back to it, so the dialog is accepted only with a
        // text that passes.
        std::vector<std::string> lines;
        for (const QString& l : Lines()) lines.push_back(S(l));
        Status check = query::CheckMarkerLine(lines);
        if (!check.ok()) {
            m_refusal->setText(Q(check.message()));
            m_refusal->show();
            m_memo->setFocus();
            return;
        }
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-clicked field is written where the cursor is.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // Only child items carry field names; the "Log Table Fields" root has no parent, so
        // double-clicking it inserts nothing.
        if (item->parent()) m_memo->insertPlainText(item->text(0));
    });
    connect(m_load, &QPushButton::clicked, this, [this] {
        QString file = QFileDialog::getOpenFileName(
            this, "Load", m_startDir, "SQL Queries (*.sql);;Text Files (*.txt);;All Files (*)");
        // An empty name means the file dialog was cancelled, so nothing is loaded.
        if (!file.isEmpty()) LoadFrom(file);
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        QString file =
            QFileDialog::getSaveFileName(this, "Save", m_startDir, "SQL Queries (*.sql)");
        if (!file.isEmpty()) SaveTo(file);
    });
    UpdateButtons();
    m_memo->setFocus();
}

void TFmSpecialQuery::UpdateButtons() {
    // QTextDocument::isEmpty is true only when there is no text at all, so a memo that holds just
    // a space still enables Clear, Execute and Save.
    bool any = !m_memo->document()->isEmpty();
    m_clear->setEnabled(any);
    m_execute->setEnabled(any);
    m_save->setEnabled(any);
}

QStringList TFmSpecialQuery::Lines() const {
    return ToLines(S(m_memo->toPlainText()));
}

void TFmSpecialQuery::SetLines(const QStringList& lines) {
    // Joining with '\n' puts each entry on its own line; a later Lines call splits them back
    // apart.
    m_memo->setPlainText(lines.join('\n'));
}

QString TFmSpecialQuery::SaveTo(const QString& chosen) {
    QString file = chosen;
    // An extension is added only when the chosen name has none: "report" becomes "report.sql",
    // while "report.txt" is kept as typed.
    if (QFileInfo(file).suffix().isEmpty()) file += ".sql";
    QFile out(file);
    // Returns an empty path when the file cannot be opened for writing; otherwise it returns the
    // path actually written, which can differ from the chosen one by the added extension.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return {};
    QTextStream ts(&out);
    // Every line, the last one included, ends with a newline; Text mode writes the platform's line
    // ending.
    for (const QString& l : Lines()) ts << l << "\n";
    return file;
}

bool TFmSpecialQuery::LoadFrom(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return false;
    // The whole file is read at once and replaces the editor text, which fires textChanged and so
    // hides any refusal and updates the buttons.
    SetLines(ToLines(in.readAll().toStdString()));
    return true;
}

// ---- save -----------------------------------------------------------------------------------

TFmSaveQuery::TFmSaveQuery(store::Database& db, const QStringList& sites,
                           const QStringList& statement, Question confirm, QWidget* parent)
    : QDialog(parent), m_db(db), m_confirm(std::move(confirm)) {
    setObjectName("TFmSaveQuery");
    setWindowTitle("Save Special Query");
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_sites = new QComboBox(this);
    m_sites->setObjectName("SiteCombo");
    form->addRow("Site Using Query", m_sites);
    v->addLayout(form);
    v->addWidget(new QLabel("Current Report Listing", this));
    m_list = new QTreeWidget(this);
    m_list->setObjectName("ListView1");
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({"Query Name", "Author"});
    m_list->header()->resizeSection(0, 300);
    v->addWidget(m_list, 1);
    auto* form2 = new QFormLayout;
    m_author = new QLineEdit(this);
    m_author->setObjectName("Edit1");
    m_author->setMaxLength(20);
    m_name = new QLineEdit(this);
    m_name->setObjectName("Edit2");
    m_name->setMaxLength(60);
    form2->addRow("Author", m_author);
    form2->addRow("Query Name", m_name);
    v->addLayout(form2);
    v->addWidget(new QLabel("Description (Optional)", this));
    m_desc = new QPlainTextEdit(this);
    m_desc->setObjectName("Memo1");
    m_desc->setMaximumHeight(70);
    v->addWidget(m_desc);
    v->addWidget(new QLabel("SQL Statement", this));
    m_sql = ReadOnlyMemo(this);
    m_sql->setObjectName("Memo2");
    m_sql->setPlainText(statement.join('\n'));
    v->addWidget(m_sql, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_saveButton = new QPushButton("Save", this);
    auto* cancel = new QPushButton("Cancel", this);
    buttons->addWidget(m_saveButton);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    resize(560, 560);

    // query::kAllSites comes first and is preselected; the sites passed in follow in their given
    // order.
    m_sites->addItem(query::kAllSites);
    m_sites->addItems(sites);
    m_sites->setCurrentIndex(0);
    Fill();
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelection(); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { Save(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFmSaveQuery::Fill() {
    m_list->clear();
    auto all = query::ListQueries(m_db);
    // When the book cannot be read, the list is left empty and no error is shown.
    if (!all) return;
    for (const auto& e : *all) new QTreeWidgetItem(m_list, {Q(e.name), Q(e.author)});
}

void TFmSaveQuery::OnSelection() {
    QList<QTreeWidgetItem*> items = m_list->selectedItems();
    if (items.isEmpty()) {
        m_author->clear();
        m_name->clear();
        m_desc->clear();
        return;
    }
    // Selecting an entry copies its name (column 0) and author (column 1) into the edit fields.
    // The description is looked up separately because the list holds only those two columns.
    m_author->setText(items.first()->text(1));
    m_name->setText(items.first()->text(0));
    auto found = query::FindQuery(m_db, S(m_name->text()));
    if (found.ok() && found->has_value()) m_desc->setPlainText(Q((*found)->description));
}

void TFmSaveQuery::Save() {
    query::BookEntry e;
    e.name = S(m_name->text());
    e.author = S(m_author->text());
    e.site = S(m_sites->currentText());
    e.description = S(m_desc->toPlainText());
    e.sql = S(m_sql->toPlainText());
    // A name made only of spaces counts as empty, although the name itself is passed on untrimmed.
    if (Trim(e.name).empty()) {
        // Refused before anything is written; the dialog stays open with what was typed.
        if (m_onError) m_onError(this, Q(query::kEmptyQueryNameMessage));
        m_name->setFocus();
        return;
    }
    // The callback turns the name that SaveQuery passes into the overwrite question; with no
    // m_confirm set it answers false.
    auto outcome = query::SaveQuery(m_db, e, [this](const std::string& name) {
        return m_confirm && m_confirm(this, Q(query::OverwriteQuestionText(name)));
    });
    if (!outcome.ok()) {
        // The dialog stays open with what was typed.
        if (m_onError)
            m_onError(this, QStringLiteral("Database Error: ") + Q(outcome.status().message()));
        return;
    }
    // Only Saved accepts the dialog; any other successful outcome closes it as rejected and leaves
    // m_saved unchanged.
    if (*outcome == query::SaveOutcome::Saved) {
        // m_saved keeps the name cut to query::kQueryNameSize characters rather than the text as
        // typed.
        m_saved = Q(Truncate(e.name, query::kQueryNameSize));
        accept();
        return;
    }
    reject();
}

// ---- select ---------------------------------------------------------------------------------

TFmSelectQuery::TFmSelectQuery(store::Database& db, const QString& activeSite, QWidget* parent)
    : QDialog(parent), m_db(db), m_site(activeSite) {
    setObjectName("TFmSelectQuery");
    setWindowTitle("Select Query From Book");
    auto* v = new QVBoxLayout(this);
    m_all = new QRadioButton("Show &All Queries on File", this);
    m_all->setObjectName("rbAllQueries");
    m_thisSite = new QRadioButton("Show Queries for This &Site Only", this);
    m_thisSite->setObjectName("rbThisSiteOnly");
    // All queries are listed first; a click on either radio button refills the list from the book.
    m_all->setChecked(true);
    v->addWidget(m_all);
    v->addWidget(m_thisSite);
    m_list = new QListWidget(this);
    m_list->setObjectName("ListView1");
    v->addWidget(m_list, 1);
    v->addWidget(new QLabel("Description", this));
    m_desc = ReadOnlyMemo(this);
    m_desc->setMaximumHeight(70);
    // A description is prose: it wraps at the box's edge (the statement keeps its lines).
    m_desc->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    v->addWidget(m_desc);
    v->addWidget(new QLabel("SQL Statement", this));
    m_sql = ReadOnlyMemo(this);
    v->addWidget(m_sql, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_select = new QPushButton("Select", this);
    m_select->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    buttons->addWidget(m_select);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    resize(520, 560);

    connect(m_all, &QRadioButton::clicked, this, [this] { Fill(); });
    connect(m_thisSite, &QRadioButton::clicked, this, [this] { Fill(); });
    connect(m_list, &QListWidget::currentTextChanged, this, [this](const QString& name) {
        // The guard skips the lookup when the change leaves no current item.
        if (m_list->currentItem()) MakeCurrent(name);
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        // Double-clicking accepts only while a row is current.
        if (m_list->currentItem()) accept();
    });
    connect(m_select, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    Fill();
}

void TFmSelectQuery::Fill() {
    // Signals are blocked while the list is rebuilt, so clearing and refilling start no lookups;
    // the first row is then made current and shown explicitly.
    QSignalBlocker block(m_list);
    m_list->clear();
    std::optional<std::string> site;
    // With "this site only" checked, the site passed to the constructor filters the names;
    // std::nullopt asks for all of them.
    if (m_thisSite->isChecked()) site = S(m_site);
    auto names = query::ListQueryNames(m_db, site);
    if (names.ok())
        for (const auto& n : *names) m_list->addItem(Q(n));
    if (m_list->count() > 0) {
        m_list->setCurrentRow(0);
        MakeCurrent(m_list->item(0)->text());
    }
}

void TFmSelectQuery::MakeCurrent(const QString& name) {
    auto found = query::FindQuery(m_db, S(name));
    // A failed or empty lookup leaves the current entry and both memos as they were.
    if (!found.ok() || !found->has_value()) return;
    // Keeps its own copy of the entry, so it stays valid after the lookup result is gone.
    m_current = **found;
    m_desc->setPlainText(Q(m_current->description));
    m_sql->setPlainText(Q(m_current->sql));
}

// ---- delete ---------------------------------------------------------------------------------

TFmDeleteQuery::TFmDeleteQuery(store::Database& db, Question confirm, QWidget* parent)
    : QDialog(parent), m_db(db), m_confirm(std::move(confirm)) {
    setObjectName("TFmDeleteQuery");
    setWindowTitle("Delete Query From Book");
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel("Select the Query You want to delete", this));
    m_list = new QListWidget(this);
    v->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_delete = new QPushButton("Delete", this);
    // Delete stays disabled until a row is selected.
    m_delete->setEnabled(false);
    m_cancel = new QPushButton("Cancel", this);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_cancel);
    v->addLayout(buttons);
    resize(420, 420);
    connect(m_list, &QListWidget::itemSelectionChanged, this,
            [this] { m_delete->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteCurrent(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    Fill();
}

void TFmDeleteQuery::Fill() {
    m_list->clear();
    auto names = query::ListQueryNames(m_db, std::nullopt);
    if (names.ok())
        for (const auto& n : *names) m_list->addItem(Q(n));
    // Refilling clears the selection, so Delete is turned off again until another row is picked.
    m_delete->setEnabled(false);
}

void TFmDeleteQuery::DeleteCurrent() {
    QList<QListWidgetItem*> items = m_list->selectedItems();
    if (items.isEmpty()) return;
    QString name = items.first()->text();
    // Nothing is deleted without an explicit Yes; with no m_confirm set, the request is dropped.
    if (!m_confirm || !m_confirm(this, Q(query::DeleteQuestionText(S(name))))) return;
    Result<bool> deleted = query::DeleteQuery(m_db, S(name));
    // A failure is reported only when m_onError is set. Either way the list is refilled, so it
    // shows what the book now holds.
    if (!deleted && m_onError)
        m_onError(this, QStringLiteral("Database Error: ") + Q(deleted.status().message()));
    Fill();
}

}  // namespace quill::app
