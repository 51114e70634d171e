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
    QString utf8 = QString::fromUtf8(bytes);
    if (!utf8.contains(QChar::ReplacementCharacter)) return utf8;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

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
    cbWhoisServer = new QComboBox(this);
    cbWhoisServer->setEditable(true);
    cbWhoisServer->setMaxVisibleItems(30);
    cbWhoisServer->setInsertPolicy(QComboBox::NoInsert);
    QStringList sorted = servers;
    sorted.sort(Qt::CaseInsensitive);
    cbWhoisServer->addItems(sorted);
    cbWhoisServer->setMinimumWidth(420);
    // The registry of .com and .net: its answers name the registrar's own server.
    for (int i = 0; i < cbWhoisServer->count(); ++i) {
        if (cbWhoisServer->itemText(i).startsWith(QLatin1String(resolve::kDefaultWhoisServer))) {
            cbWhoisServer->setCurrentIndex(i);
            break;
        }
    }
    ebDomain = new QLineEdit(this);
    btnQuery = new QPushButton(tr("&Query"), this);
    btnQuery->setEnabled(false);
    btnQuery->setDefault(true);
    memoRegistrar = new QPlainTextEdit(this);
    memoRegistrant = new QPlainTextEdit(this);
    for (QPlainTextEdit* m : {memoRegistrar, memoRegistrant}) {
        m->setReadOnly(true);
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        m->setFont(QFont(QStringLiteral("monospace")));
    }
    Animate1 = new QProgressBar(this);
    Animate1->setRange(0, 0);  // busy indicator while a server is asked
    Animate1->setTextVisible(false);
    Animate1->setMaximumWidth(80);
    Animate1->setVisible(false);
    StatusBar1 = new QLabel(this);
    StatusBar1->setFrameShape(QFrame::StyledPanel);

    auto* serverLabel = new QLabel(tr("&Whois Server:"), this);
    serverLabel->setBuddy(cbWhoisServer);
    auto* domainLabel = new QLabel(tr("&Domain:"), this);
    domainLabel->setBuddy(ebDomain);
    auto* top = new QGridLayout;
    top->addWidget(serverLabel, 0, 0);
    top->addWidget(cbWhoisServer, 0, 1);
    top->addWidget(domainLabel, 1, 0);
    top->addWidget(ebDomain, 1, 1);
    top->addWidget(btnQuery, 1, 2);
    top->addWidget(Animate1, 0, 2);
    auto* panes = new QGridLayout;
    panes->addWidget(new QLabel(tr("Registrar Information:"), this), 0, 0);
    panes->addWidget(new QLabel(tr("Registrant Information:"), this), 0, 1);
    panes->addWidget(memoRegistrar, 1, 0);
    panes->addWidget(memoRegistrant, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(panes, 1);
    layout->addWidget(StatusBar1);
    resize(900, 560);

    connect(ebDomain, &QLineEdit::textChanged, this,
            [this](const QString& text) { btnQuery->setEnabled(!text.isEmpty() && !m_running); });
    connect(ebDomain, &QLineEdit::returnPressed, this, [this] {
        if (btnQuery->isEnabled()) btnQueryClick();
    });
    connect(btnQuery, &QPushButton::clicked, this, [this] { btnQueryClick(); });
}

void TFmWhois::SetStatus(const QString& text) {
    StatusBar1->setText(text);
}

void TFmWhois::btnQueryClick() {
    if (ebDomain->text().isEmpty() || m_running) return;
    m_running = true;
    btnQuery->setEnabled(false);
    memoRegistrar->clear();
    memoRegistrant->clear();
    Animate1->setVisible(true);
    const std::string server = cbWhoisServer->currentText().toStdString();
    const std::string domain = ebDomain->text().toStdString();
    const auto limit = m_timeLimit;
    // The status texts come from the worker; they are shown on this thread.
    auto status = [this](const std::string& text) {
        QMetaObject::invokeMethod(
            this, [this, t = QString::fromStdString(text)] { SetStatus(t); }, Qt::QueuedConnection);
    };
    SetStatus(QStringLiteral("Getting Registrar Information..."));
    resolve::WhoisAnswer answer =
        RunInBackground([&] { return resolve::RunWhoisQuery(server, domain, limit, status); });
    memoRegistrar->setPlainText(AnswerText(answer.registrar));
    memoRegistrant->setPlainText(AnswerText(answer.registrant));
    Animate1->setVisible(false);
    SetStatus(QStringLiteral("Ready"));
    m_running = false;
    btnQuery->setEnabled(!ebDomain->text().isEmpty());
}

}  // namespace quill::app
