/*
 * Builds the Whois Query dialog and runs one query at a time. Query copies the server, domain and
 * time limit, hands them to RunWhoisQuery through RunInBackground so the event loop keeps running,
 * and lets the worker's status texts reach the status line by posting them back to the dialog's
 * thread. When the answer returns, both panes are filled through AnswerText and the button is
 * enabled again if a domain is still typed. m_running is the flag shared by the button's enable
 * rule and Query's own guard.
 */
#include "app/resolve/whois_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/worker.h"
#include "resolve/whois.h"
#include "resolve/whois_servers.h"
#include "store/workspace.h"

namespace quill::app {

namespace {

// Whois servers answer in ASCII, UTF-8 or Latin-1; bytes that are no UTF-8 are read as Latin-1.
QString AnswerText(const std::string& bytes) {
    // fromUtf8 turns each invalid sequence into U+FFFD, so any such character means the bytes are
    // not UTF-8 and the whole answer is read again as Latin-1, where every byte is one character;
    // an answer that itself holds U+FFFD is read as Latin-1 too.
    QString utf8 = QString::fromUtf8(bytes);
    if (!utf8.contains(QChar::ReplacementCharacter)) return utf8;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

// The entries come back in the file's order; the constructor does the sorting.
QStringList WhoisServerItems() {
    QStringList items;
    for (const std::string& s :
         resolve::LoadWhoisServers(resolve::WhoisServersFile(store::Workspace::ShareDir())))
        items << QString::fromStdString(s);
    return items;
}

TFmWhois::TFmWhois(const QStringList& servers, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Whois Query"));
    setObjectName(QStringLiteral("FmWhois"));
    m_server = new QComboBox(this);
    m_server->setObjectName(QStringLiteral("cbWhoisServer"));
    m_server->setEditable(true);
    m_server->setMaxVisibleItems(30);
    // Text typed into the editable combo is used as it stands for the query but is never added to
    // the list.
    m_server->setInsertPolicy(QComboBox::NoInsert);
    QStringList sorted = servers;
    sorted.sort(Qt::CaseInsensitive);
    m_server->addItems(sorted);
    m_server->setMinimumWidth(420);
    // The registry of .com and .net: its answers name the registrar's own server.
    for (int i = 0; i < m_server->count(); ++i) {
        // A prefix test, because each item is "host   description"; the first match wins, and with
        // none the combo stays on the first sorted item.
        if (m_server->itemText(i).startsWith(QLatin1String(resolve::kDefaultWhoisServer))) {
            m_server->setCurrentIndex(i);
            break;
        }
    }
    m_domain = new QLineEdit(this);
    m_domain->setObjectName(QStringLiteral("ebDomain"));
    m_query = new QPushButton(tr("&Query"), this);
    m_query->setObjectName(QStringLiteral("btnQuery"));
    // Off at first because the domain is empty; the textChanged handler below turns it on.
    m_query->setEnabled(false);
    m_query->setDefault(true);
    m_registrar = new QPlainTextEdit(this);
    m_registrar->setObjectName(QStringLiteral("memoRegistrar"));
    m_registrant = new QPlainTextEdit(this);
    m_registrant->setObjectName(QStringLiteral("memoRegistrant"));
    for (QPlainTextEdit* m : {m_registrar, m_registrant}) {
        m->setReadOnly(true);
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        m->setFont(QFont(QStringLiteral("monospace")));
    }
    m_busyIndicator = new QProgressBar(this);
    m_busyIndicator->setObjectName(QStringLiteral("Animate1"));
    m_busyIndicator->setRange(0, 0);  // busy indicator while a server is asked
    m_busyIndicator->setTextVisible(false);
    m_busyIndicator->setMaximumWidth(80);
    m_busyIndicator->setVisible(false);
    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("StatusBar1"));
    m_statusLine->setFrameShape(QFrame::StyledPanel);

    auto* serverLabel = new QLabel(tr("&Whois Server:"), this);
    serverLabel->setBuddy(m_server);
    auto* domainLabel = new QLabel(tr("&Domain:"), this);
    domainLabel->setBuddy(m_domain);
    auto* top = new QGridLayout;
    top->addWidget(serverLabel, 0, 0);
    top->addWidget(m_server, 0, 1);
    top->addWidget(domainLabel, 1, 0);
    top->addWidget(m_domain, 1, 1);
    top->addWidget(m_query, 1, 2);
    top->addWidget(m_busyIndicator, 0, 2);
    auto* panes = new QGridLayout;
    panes->addWidget(new QLabel(tr("Registrar Information:"), this), 0, 0);
    panes->addWidget(new QLabel(tr("Registrant Information:"), this), 0, 1);
    panes->addWidget(m_registrar, 1, 0);
    panes->addWidget(m_registrant, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(panes, 1);
    layout->addWidget(m_statusLine);
    resize(900, 560);

    // Typing during a running query cannot turn the button on, since m_running is checked as well.
    connect(m_domain, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_query->setEnabled(!text.isEmpty() && !m_running); });
    connect(m_domain, &QLineEdit::returnPressed, this, [this] {
        // Enter goes through the button's enabled state, so it follows the same rule as a click.
        if (m_query->isEnabled()) Query();
    });
    connect(m_query, &QPushButton::clicked, this, [this] { Query(); });
}

void TFmWhois::SetStatus(const QString& text) {
    m_statusLine->setText(text);
}

void TFmWhois::Query() {
    // Query is public, so it keeps its own guard besides the button's state.
    if (m_domain->text().isEmpty() || m_running) return;
    m_running = true;
    m_query->setEnabled(false);
    m_registrar->clear();
    m_registrant->clear();
    m_busyIndicator->setVisible(true);
    // Read on the user-interface thread before the worker starts, because the work must touch no
    // widget.
    const std::string server = m_server->currentText().toStdString();
    const std::string domain = m_domain->text().toStdString();
    const auto limit = m_timeLimit;
    // The status texts come from the worker; they are shown on this thread.
    auto status = [this](const std::string& text) {
        // The text is copied into the queued call, so it does not depend on the worker's string
        // once posted.
        PostToThreadOf(this, [this, t = QString::fromStdString(text)] { SetStatus(t); });
    };
    SetStatus(QStringLiteral("Getting Registrar Information..."));
    // The call waits here while events are served; the lambda takes server, domain, limit and
    // status by reference, which holds because they outlive it. The quit is queued behind the
    // posted status texts, so they all appear before "Ready" below.
    resolve::WhoisAnswer answer =
        RunInBackground([&] { return resolve::RunWhoisQuery(server, domain, limit, status); });
    m_registrar->setPlainText(AnswerText(answer.registrar));
    m_registrant->setPlainText(AnswerText(answer.registrant));
    m_busyIndicator->setVisible(false);
    SetStatus(QStringLiteral("Ready"));
    m_running = false;
    // The button follows the current text, which may have changed while the query ran.
    m_query->setEnabled(!m_domain->text().isEmpty());
}

}  // namespace quill::app
