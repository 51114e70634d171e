/*
 * Edits the workspace's preferences: DNS look-ups, dialup and FTP, sounds, date format, country
 * and robot detection, and mail. LoadControls fills the controls from the settings and the mail
 * password from the secrets store. OK calls Apply, which checks the ruled text fields and copies
 * every control into the settings. Apply then saves them, restoring the old values if the save is
 * refused, and only after that stores a changed password. Checked wraps a line edit with a hidden
 * error label and records it in m_checked. That record is what lets CheckField judge the field
 * when the user leaves it, and CheckFields judge all of them at OK.
 */
#include "app/options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cctype>

#include "app/app_services.h"
#include "store/country_database.h"
#include "store/secrets.h"
#include "store/setting_rules.h"
#include "store/workspace.h"

namespace quill::app {

namespace {

// Stands for an empty dateFormat setting. LoadControls shows it for "", and Apply turns it back
// into "".
const QString kDesktopDateFormat = QStringLiteral("(the desktop's short date)");

QString ToQ(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

TFmOptions::TFmOptions(AppServices& services, const QStringList& dialupServices)
    : QDialog(&services.window(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                      Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_services(services) {
    setObjectName(QStringLiteral("FmOptions"));
    setWindowTitle(QStringLiteral("Quill Orbit Preferences"));
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;

    auto* dnsBox = new QGroupBox(QStringLiteral("  DNS Lookup  "), this);
    auto* dns = new QGridLayout(dnsBox);
    m_useDnsTimeout = new QCheckBox(QStringLiteral("Enable Timeout on DNS Lookup"), dnsBox);
    m_useDnsTimeout->setObjectName(QStringLiteral("cbDnsTimeout"));
    dns->addWidget(m_useDnsTimeout, 0, 0, 1, 2);
    m_dnsTimeoutLabel = new QLabel(QStringLiteral("Timeout (in Seconds):"), dnsBox);
    m_dnsTimeout = new QSpinBox(dnsBox);
    m_dnsTimeout->setObjectName(QStringLiteral("ebDnsTimeout"));
    // The spin boxes take their limits from the store's ranges, so a value outside them cannot be
    // entered.
    m_dnsTimeout->setRange(store::kDnsTimeoutRange.min, store::kDnsTimeoutRange.max);
    m_dnsTimeoutLabel->setBuddy(m_dnsTimeout);
    dns->addWidget(m_dnsTimeoutLabel, 1, 0);
    dns->addWidget(m_dnsTimeout, 1, 1);
    m_dontDoUnresolved =
        new QCheckBox(QStringLiteral("Skip Previously Unresolveable IP Addresses"), dnsBox);
    m_dontDoUnresolved->setObjectName(QStringLiteral("cbDontDoUnresolved"));
    dns->addWidget(m_dontDoUnresolved, 2, 0, 1, 2);
    auto* serversLabel = new QLabel(QStringLiteral("DNS Servers:"), dnsBox);
    m_dnsServers = new QLineEdit(dnsBox);
    m_dnsServers->setObjectName(QStringLiteral("ebDnsServers"));
    m_dnsServers->setPlaceholderText(QStringLiteral("the system's resolver"));
    m_dnsServers->setToolTip(
        QStringLiteral("Addresses with an optional port, separated by "
                       "blanks: 192.0.2.53 [2001:db8::53]:5353"));
    serversLabel->setBuddy(m_dnsServers);
    dns->addWidget(serversLabel, 3, 0, Qt::AlignTop);
    // The layout receives the wrapper that Checked returns, not the edit itself, because the edit
    // is reparented into it above its error label.
    dns->addWidget(Checked("DnsServers", m_dnsServers), 3, 1);
    auto* concurrencyLabel = new QLabel(QStringLiteral("Look-ups at Once:"), dnsBox);
    m_dnsConcurrency = new QSpinBox(dnsBox);
    m_dnsConcurrency->setObjectName(QStringLiteral("seDnsConcurrency"));
    m_dnsConcurrency->setRange(store::kDnsConcurrencyRange.min, store::kDnsConcurrencyRange.max);
    concurrencyLabel->setBuddy(m_dnsConcurrency);
    dns->addWidget(concurrencyLabel, 4, 0);
    dns->addWidget(m_dnsConcurrency, 4, 1);
    left->addWidget(dnsBox);

    auto* netBox = new QGroupBox(QStringLiteral("  Connection  "), this);
    auto* net = new QGridLayout(netBox);
    m_useDialup = new QCheckBox(QStringLiteral("Use Dialup Networking"), netBox);
    m_useDialup->setObjectName(QStringLiteral("cbUseDialup"));
    net->addWidget(m_useDialup, 0, 0, 1, 2);
    auto* serviceLabel = new QLabel(QStringLiteral("Dialup &Service"), netBox);
    m_dialupService = new QComboBox(netBox);
    m_dialupService->setObjectName(QStringLiteral("cbDialupService"));
    m_dialupService->addItems(dialupServices);
    // No service is selected until LoadControls finds the saved one or UpdateDialupControls picks
    // the first.
    m_dialupService->setCurrentIndex(-1);
    serviceLabel->setBuddy(m_dialupService);
    net->addWidget(serviceLabel, 1, 0);
    net->addWidget(m_dialupService, 1, 1);
    m_disconnect = new QCheckBox(QStringLiteral("Disconnect After Download"), netBox);
    m_disconnect->setObjectName(QStringLiteral("cbDisconnect"));
    net->addWidget(m_disconnect, 2, 0, 1, 2);
    auto* ftpLabel = new QLabel(QStringLiteral("Ftp &Timeout:"), netBox);
    m_ftpTimeout = new QSpinBox(netBox);
    m_ftpTimeout->setObjectName(QStringLiteral("seFtpTimeout"));
    m_ftpTimeout->setRange(store::kFtpTimeoutRange.min, store::kFtpTimeoutRange.max);
    ftpLabel->setBuddy(m_ftpTimeout);
    net->addWidget(ftpLabel, 3, 0);
    net->addWidget(m_ftpTimeout, 3, 1);
    left->addWidget(netBox);

    m_disableSounds = new QCheckBox(QStringLiteral("Disable Sound Effects"), this);
    m_disableSounds->setObjectName(QStringLiteral("cbDisableSounds"));
    left->addWidget(m_disableSounds);
    // Every date shown and reported: the desktop's short date format, or one chosen here.
    auto* dateRow = new QHBoxLayout;
    auto* dateLabel = new QLabel(QStringLiteral("Date &Format:"), this);
    m_dateFormat = new QComboBox(this);
    m_dateFormat->setObjectName(QStringLiteral("cbDateFormat"));
    // Editable, so any format typed here is kept (trimmed) as well as the listed ones.
    m_dateFormat->setEditable(true);
    m_dateFormat->addItem(kDesktopDateFormat);
    m_dateFormat->addItems({"dd.MM.yyyy", "dd/MM/yyyy", "MM/dd/yyyy", "yyyy-MM-dd"});
    dateLabel->setBuddy(m_dateFormat);
    dateRow->addWidget(dateLabel);
    dateRow->addWidget(m_dateFormat, 1);
    left->addLayout(dateRow);

    // Visitors beyond the host-name rules: countries by address, robots by their agent.
    auto* visitorsBox = new QGroupBox(QStringLiteral("  Visitors  "), this);
    auto* visitors = new QGridLayout(visitorsBox);
    m_countryByAddress =
        new QCheckBox(QStringLiteral("Country of Addresses from the &Database"), visitorsBox);
    m_countryByAddress->setObjectName(QStringLiteral("cbCountryByAddress"));
    visitors->addWidget(m_countryByAddress, 0, 0, 1, 3);
    auto* databaseLabel = new QLabel(QStringLiteral("Database File:"), visitorsBox);
    m_countryDatabase = new QLineEdit(visitorsBox);
    m_countryDatabase->setObjectName(QStringLiteral("ebCountryDatabase"));
    m_countryDatabase->setPlaceholderText(QStringLiteral("the installed database"));
    databaseLabel->setBuddy(m_countryDatabase);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), visitorsBox);
    browse->setObjectName(QStringLiteral("btnCountryDatabase"));
    visitors->addWidget(databaseLabel, 1, 0);
    visitors->addWidget(m_countryDatabase, 1, 1);
    visitors->addWidget(browse, 1, 2);
    m_databaseInfo = new QLabel(visitorsBox);
    m_databaseInfo->setObjectName(QStringLiteral("lbCountryDatabase"));
    m_databaseInfo->setWordWrap(true);
    visitors->addWidget(m_databaseInfo, 2, 0, 1, 3);
    m_modernSpiders =
        new QCheckBox(QStringLiteral("Count Robot Agents as Visiting &Spiders"), visitorsBox);
    m_modernSpiders->setObjectName(QStringLiteral("cbModernSpiders"));
    visitors->addWidget(m_modernSpiders, 3, 0, 1, 3);
    left->addWidget(visitorsBox);
    left->addStretch();
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, QStringLiteral("Country Database"), m_countryDatabase->text(),
            QStringLiteral("MaxMind DB files (*.mmdb);;All files (*)"));
        // A cancelled file dialog returns an empty name, which leaves the field as it was.
        if (!file.isEmpty()) m_countryDatabase->setText(file);
    });
    // Every change of the path, typed or browsed, opens the file again to refresh the info line.
    connect(m_countryDatabase, &QLineEdit::textChanged, this, [this] { ShowDatabaseInfo(); });
    columns->addLayout(left);

    auto* mailBox = new QGroupBox(QStringLiteral("  Mail  "), this);
    auto* mail = new QFormLayout(mailBox);
    // `key`: the setting whose rule checks the field's text, or none.
    auto edit = [this, mailBox, mail](const char* label, const char* name,
                                      const char* key = nullptr) {
        auto* e = new QLineEdit(mailBox);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(220);
        if (key)
            mail->addRow(QString::fromLatin1(label), Checked(key, e));
        else
            mail->addRow(QString::fromLatin1(label), e);
        return e;
    };
    m_incoming = edit("&Incoming Mail Server:", "ebIncomingMailServer", "IncomingMailServer");
    m_outgoing = edit("&Outgoing Mail Server:", "ebOutgoingMailServer", "OutgoingMailServer");
    m_mailUser = edit("Mail &User Name:", "ebMailUserName");
    m_mailPassword = edit("Mail &Password:", "ebMailPassword");
    m_mailPassword->setEchoMode(QLineEdit::Password);
    m_realName = edit("Your Real &Name:", "ebRealName");
    m_replyTo = edit("&Reply To Address:", "ebReplyToAddress", "ReplyToAddress");
    m_mailRequireTls = new QCheckBox(QStringLiteral("Send mail only over &TLS"), mailBox);
    m_mailRequireTls->setObjectName(QStringLiteral("cbMailRequireTls"));
    mail->addRow(QString(), m_mailRequireTls);
    m_mailCaFile = edit("Mail server &CA file:", "ebMailCaFile");
    m_mailCaFile->setPlaceholderText(QStringLiteral("the system's certificates"));
    columns->addWidget(mailBox, 1);
    layout->addLayout(columns);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);
    // The dialog takes its layout's size hint, so it grows and shrinks as error labels appear and
    // hide.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        // A refused Apply keeps the dialog open, with the reason shown beside the field or in a
        // message.
        if (Apply()) accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // clicked, not toggled: setChecked in LoadControls does not fire these, so loading never
    // raises the dialup warning or picks a service.
    connect(m_useDialup, &QCheckBox::clicked, this, [this] { UpdateDialupControls(); });
    connect(m_disconnect, &QCheckBox::clicked, this, [this] { UpdateDialupControls(); });
    connect(m_useDnsTimeout, &QCheckBox::clicked, this, [this] { UpdateDnsTimeoutControls(); });
    // Runs last, after every control exists.
    LoadControls();
}

QWidget* TFmOptions::Checked(const char* key, QLineEdit* edit) {
    auto* box = new QWidget(edit->parentWidget());
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    edit->setParent(box);
    v->addWidget(edit);
    auto* message = new QLabel(box);
    message->setObjectName(edit->objectName() + QStringLiteral("Error"));
    message->setWordWrap(true);
    message->setStyleSheet(QStringLiteral("color: #b00020"));
    message->hide();
    v->addWidget(message);
    m_checked.push_back({key, edit, message});
    // A copy, not a reference: the lambda must not point into m_checked, which may reallocate as
    // more fields are added.
    const CheckedField field = m_checked.back();
    // Checked as the user leaves the field, and cleared as soon as the text changes.
    connect(edit, &QLineEdit::editingFinished, this, [this, field] { CheckField(field); });
    // textEdited fires only for the user's typing, so setText in LoadControls leaves a shown
    // message alone.
    connect(edit, &QLineEdit::textEdited, message, &QLabel::hide);
    return box;
}

bool TFmOptions::CheckField(const CheckedField& field) {
    // Checks the trimmed text, the same text Apply stores.
    const std::string text = field.edit->text().trimmed().toStdString();
    Status s = store::CheckSettingValue(field.key, text);
    if (s.ok()) {
        field.message->hide();
        return true;
    }
    // The rule names the key for the command line; beside the field the field says it.
    std::string message = s.message();
    const std::string prefix = std::string(field.key) + ": ";
    // For example, a message starting "ReplyToAddress: " loses that prefix, and the rest starts
    // with a capital letter.
    if (message.rfind(prefix, 0) == 0) message.erase(0, prefix.size());
    if (!message.empty()) message[0] = static_cast<char>(std::toupper(message[0]));
    field.message->setText(ToQ(message));
    field.message->show();
    return false;
}

bool TFmOptions::CheckFields() {
    bool ok = true;
    // Goes through every field so each one shows its own message. Focus goes only to the first
    // that fails.
    for (const CheckedField& field : m_checked) {
        if (CheckField(field)) continue;
        if (ok) field.edit->setFocus();
        ok = false;
    }
    return ok;
}

void TFmOptions::LoadControls() {
    const store::Settings& s = m_services.workspace().settings();
    m_useDnsTimeout->setChecked(s.useDnsTimeout);
    m_dnsTimeout->setValue(s.dnsTimeout);
    // setChecked does not emit clicked, so the enabling is done by hand here.
    UpdateDnsTimeoutControls();
    m_dnsServers->setText(ToQ(s.dnsServers));
    m_dnsConcurrency->setValue(s.dnsConcurrency);
    m_disableSounds->setChecked(s.disableSounds);
    m_useDialup->setChecked(s.useDialupNetworking);
    if (!s.dialupService.empty())
        m_dialupService->setCurrentIndex(m_dialupService->findText(ToQ(s.dialupService)));
    // Sets the enabling directly instead of calling UpdateDialupControls, which could warn or
    // choose a service while the dialog loads.
    m_dialupService->setEnabled(s.useDialupNetworking);
    m_disconnect->setChecked(s.disconnectAfterDownload);
    m_disconnect->setEnabled(s.useDialupNetworking);
    m_ftpTimeout->setValue(s.ftpTimeout);
    m_dateFormat->setCurrentText(s.dateFormat.empty() ? kDesktopDateFormat : ToQ(s.dateFormat));
    m_incoming->setText(ToQ(s.incomingMailServer));
    m_outgoing->setText(ToQ(s.outgoingMailServer));
    m_mailUser->setText(ToQ(s.mailUserName));
    auto password = m_services.workspace().secrets().Read(store::kMailSecretKey);
    // A failed read shows an empty field. The loaded value is kept so Apply writes the secret only
    // when the user changed it.
    m_loadedMailPassword = password.ok() ? ToQ(password.value()) : QString();
    m_mailPassword->setText(m_loadedMailPassword);
    m_realName->setText(ToQ(s.realName));
    m_replyTo->setText(ToQ(s.replyToAddress));
    m_mailRequireTls->setChecked(s.mailRequireTls);
    m_mailCaFile->setText(ToQ(s.mailCaFile));
    m_dontDoUnresolved->setChecked(s.dontDoUnresolved);
    m_countryByAddress->setChecked(s.countryByAddress);
    m_countryDatabase->setText(ToQ(s.countryDatabase));
    m_modernSpiders->setChecked(s.modernSpiders);
    ShowDatabaseInfo();
}

// The file the settings would use, its build date, or why it cannot be read. Opening reads
// only the file's metadata.
void TFmOptions::ShowDatabaseInfo() {
    // A copy of the live settings with the typed path put in. This lets CountryDatabasePath
    // resolve the file as the saved settings would, without touching the settings themselves.
    store::Settings chosen = m_services.workspace().settings();
    chosen.countryDatabase = m_countryDatabase->text().trimmed().toStdString();
    const std::filesystem::path file =
        store::CountryDatabasePath(chosen, m_services.workspace().Root());
    auto database = store::CountryDatabase::Open(file);
    if (!database.ok()) {
        m_databaseInfo->setText(ToQ(database.status().message()));
        return;
    }
    const store::CountryDatabaseInfo& info = (*database)->info();
    m_databaseInfo->setText(QStringLiteral("In use: %1, built %2")
                                .arg(ToQ(info.file.filename().string()), ToQ(info.buildDate)));
}

void TFmOptions::UpdateDialupControls() {
    const bool on = m_useDialup->isChecked();
    m_dialupService->setEnabled(on);
    m_disconnect->setEnabled(on);
    // Turned on with nothing chosen: with no services this only warns (the box stays checked),
    // otherwise the first service is selected.
    if (on && m_dialupService->currentIndex() < 0) {
        if (m_dialupService->count() == 0)
            m_services.Warn(
                QStringLiteral("error.wav"),
                QStringLiteral(
                    "You cannot use dialup networking, there not services configured for your "
                    "system."),
                this);
        else
            m_dialupService->setCurrentIndex(0);
    }
}

void TFmOptions::UpdateDnsTimeoutControls() {
    const bool on = m_useDnsTimeout->isChecked();
    m_dnsTimeoutLabel->setEnabled(on);
    m_dnsTimeout->setEnabled(on);
}

bool TFmOptions::Apply() {
    // A refused value is said beside its field; nothing is kept until every field is taken.
    if (!CheckFields()) return false;
    store::Workspace& ws = m_services.workspace();
    store::Settings& s = ws.settings();
    // Kept so a refused save can restore every field at once.
    const store::Settings before = s;
    s.useDnsTimeout = m_useDnsTimeout->isChecked();
    s.dnsTimeout = m_dnsTimeout->value();
    s.dnsServers = m_dnsServers->text().trimmed().toStdString();
    s.dnsConcurrency = m_dnsConcurrency->value();
    s.useDialupNetworking = m_useDialup->isChecked();
    s.disconnectAfterDownload = m_disconnect->isChecked();
    s.ftpTimeout = m_ftpTimeout->value();
    s.disableSounds = m_disableSounds->isChecked();
    // With no selection (-1) the service is stored as empty.
    s.dialupService = m_dialupService->currentIndex() >= 0
                          ? m_dialupService->currentText().toStdString()
                          : std::string();
    // Applied once all the dialup fields have been copied in.
    store::ApplyDialupRules(s);
    s.dontDoUnresolved = m_dontDoUnresolved->isChecked();
    s.countryByAddress = m_countryByAddress->isChecked();
    s.countryDatabase = m_countryDatabase->text().trimmed().toStdString();
    s.modernSpiders = m_modernSpiders->isChecked();
    s.incomingMailServer = m_incoming->text().trimmed().toStdString();
    s.outgoingMailServer = m_outgoing->text().trimmed().toStdString();
    // The user and real names are stored untrimmed, unlike the server, address and path fields.
    s.mailUserName = m_mailUser->text().toStdString();
    s.realName = m_realName->text().toStdString();
    s.replyToAddress = m_replyTo->text().trimmed().toStdString();
    s.mailRequireTls = m_mailRequireTls->isChecked();
    s.mailCaFile = m_mailCaFile->text().trimmed().toStdString();
    const QString dateFormat = m_dateFormat->currentText().trimmed();
    s.dateFormat = dateFormat == kDesktopDateFormat ? std::string() : dateFormat.toStdString();
    // The settings' rules (a text with a control character is refused) decide before the
    // password is stored; a refused value leaves the settings as they were.
    Status saved = ws.SaveSettings();
    if (!saved.ok()) {
        // The restore also rolls back the in-memory settings that the rest of the program reads.
        s = before;
        m_services.ShowError(QStringLiteral("error.wav"), ToQ(saved.message()), this);
        return false;
    }
    // An unchanged password is left alone. An emptied one is removed from the secrets store, and
    // any other change is written there.
    if (m_mailPassword->text() != m_loadedMailPassword) {
        Status stored =
            m_mailPassword->text().isEmpty()
                ? ws.secrets().Remove(store::kMailSecretKey)
                : ws.secrets().Write(store::kMailSecretKey, m_mailPassword->text().toStdString());
        // kNotFound is accepted, so removing a password that was never stored is not an error. By
        // this point the settings are already saved, so a failure here keeps the dialog open with
        // them kept.
        if (!stored.ok() && stored.code() != StatusCode::kNotFound) {
            m_services.ShowError(QStringLiteral("error.wav"), ToQ(stored.message()), this);
            return false;
        }
    }
    return true;
}

}  // namespace quill::app
