/*
 * Builds the site maintenance dialog and runs it as a three-mode state machine: Browsing,
 * Inserting and Editing. Choosing a site from the combo box loads its fields. New or Edit unlocks
 * the fields, Save checks them and creates or edits the site through the store, and Cancel Edit or
 * Delete returns to browsing. The m_filling flag is set while code fills the fields, so those
 * changes do not re-evaluate Save. Whether Save is enabled also serves as the sign of unsaved
 * changes when the dialog closes.
 */
#include "app/web_sites_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/app_services.h"
#include "store/log_formats.h"
#include "store/sites.h"
#include "store/workspace.h"

namespace quill::app {
namespace {

// The length is passed explicitly because a string_view need not be null-terminated.
QString ToQ(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool HostFilterApplies(int code) {
    return store::HostFilterApplies(static_cast<store::LogFormat>(code));
}

// The position in these two arrays is the button id in m_transfer, so it is the transferType a
// site stores. Both arrays must keep the three entries the constructor's loop reads.
constexpr const char* kTransferTexts[] = {"&Ascii Mode Transfer", "&Binary Mode Transfer",
                                          "Prompt for &Transfer Mode"};
constexpr const char* kTransferNames[] = {"rbAscii", "rbBinary", "rbPromptTransfer"};

}  // namespace

// The main window is the parent. The fixed-size hint, together with the SetFixedSize constraint
// further down, keeps the dialog at its laid-out size.
TFmWebSites::TFmWebSites(AppServices& services)
    : QDialog(&services.window(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                      Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_services(services) {
    setObjectName(QStringLiteral("FmWebSites"));
    setWindowTitle(QStringLiteral("Web Site Maintenance"));
    auto* layout = new QVBoxLayout(this);

    auto* hint = new QLabel(QStringLiteral("To change a site choose it from the list"), this);
    layout->addWidget(hint);
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("cbSites"));
    m_list->setMinimumWidth(260);
    layout->addWidget(m_list);

    auto* fields = new QFormLayout;
    auto edit = [this, fields](const char* label, const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        fields->addRow(QString::fromLatin1(label), e);
        // textEdited fires only for user typing. textChanged also fires on setText and clear, so
        // it is ignored while m_filling is set.
        connect(e, &QLineEdit::textEdited, this, [this] { UpdateSaveEnabled(); });
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_filling) UpdateSaveEnabled();
        });
        return e;
    };
    m_name = edit("Web Site &Name:", "ebSiteName");
    m_name->setMaxLength(20);
    // Addresses and the user name take any length here: a field that cut a pasted value would
    // name another server or account; the store refuses one that is too long, with a message.
    m_ftpAddress = edit("Ftp &Address:", "ebFtpAddress");
    m_ftpUser = edit("Ftp &User Name:", "ebFtpUser");
    m_ftpPassword = edit("Ftp &Password:", "ebFtpPassword");
    m_ftpPassword->setEchoMode(QLineEdit::Password);
    m_httpAddress = edit("&Http Address:", "ebHttpAddress");
    // How the server is reached; plain FTP unless the host offers TLS or SSH.
    m_security = new QComboBox(this);
    m_security->setObjectName(QStringLiteral("cbFtpSecurity"));
    m_security->addItems({QStringLiteral("Plain FTP"), QStringLiteral("FTP with TLS (FTPS)"),
                          QStringLiteral("SFTP (SSH)")});
    fields->addRow(QStringLiteral("Ftp &Security:"), m_security);
    layout->addLayout(fields);

    auto* groups = new QHBoxLayout;
    auto* formatBox = new QGroupBox(QStringLiteral("  Log File Format  "), this);
    auto* formatLayout = new QVBoxLayout(formatBox);
    m_formats = new QButtonGroup(this);
    for (const store::LogFormatRow& row : store::kLogFormats) {
        auto* rb = new QRadioButton(ToQ(row.siteLabel), formatBox);
        rb->setObjectName(ToQ(row.widgetName));
        // The button id is the LogFormat value itself. This lets m_formats->button(code) and
        // idClicked map straight to and from the format with no lookup table.
        m_formats->addButton(rb, static_cast<int>(row.format));
        formatLayout->addWidget(rb);
    }
    m_filter = new QCheckBox(QStringLiteral("Filter Records on Host Name"), formatBox);
    m_filter->setObjectName(QStringLiteral("cbFilterOnHostname"));
    formatLayout->addWidget(m_filter);
    // idClicked comes only from user clicks, not from setChecked in code, so loading a site does
    // not re-run SetLogFormat.
    connect(m_formats, &QButtonGroup::idClicked, this, [this](int id) {
        SetLogFormat(id);
        UpdateSaveEnabled();
    });
    groups->addWidget(formatBox);

    auto* right = new QVBoxLayout;
    auto* transferBox = new QGroupBox(QStringLiteral("  Ftp Transfer Type  "), this);
    auto* transferLayout = new QVBoxLayout(transferBox);
    m_transfer = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* rb = new QRadioButton(QString::fromLatin1(kTransferTexts[i]), transferBox);
        rb->setObjectName(QString::fromLatin1(kTransferNames[i]));
        m_transfer->addButton(rb, i);
        transferLayout->addWidget(rb);
    }
    connect(m_transfer, &QButtonGroup::idClicked, this, [this] { UpdateSaveEnabled(); });
    right->addWidget(transferBox);
    auto* otherBox = new QGroupBox(QStringLiteral("  Other Options  "), this);
    auto* otherLayout = new QGridLayout(otherBox);
    m_resolve = new QCheckBox(QStringLiteral("Resolve IP addresses after import"), otherBox);
    m_resolve->setObjectName(QStringLiteral("cbResolveIP"));
    otherLayout->addWidget(m_resolve, 0, 0, 1, 2);
    otherLayout->addWidget(new QLabel(QStringLiteral("Time Zone Adjustment (Hours)"), otherBox), 1,
                           0);
    m_timeAdjustment = new QSpinBox(otherBox);
    m_timeAdjustment->setObjectName(QStringLiteral("ebTimeAdjustment"));
    m_timeAdjustment->setRange(store::kMinTimeAdjustment, store::kMaxTimeAdjustment);
    m_timeAdjustment->setValue(0);
    otherLayout->addWidget(m_timeAdjustment, 1, 1);
    right->addWidget(otherBox);
    right->addStretch();
    groups->addLayout(right);
    layout->addLayout(groups);

    auto* note = new QLabel(
        QStringLiteral(
            "Click New to enter new site information.  Click Edit to change existing information."),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // With autoDefault off, pressing Enter in a field does not trigger one of these buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_new = button("New", "btnNew");
    m_edit = button("Edit", "btnEdit");
    m_delete = button("Delete", "btnDelete");
    m_save = button("Save", "btnSave");
    m_cancelEdit = button("Cancel Edit", "btnCancelEdit");
    m_close = button("Close", "btnClose");
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_new, &QPushButton::clicked, this, [this] { NewSite(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { EditSite(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteSite(); });
    connect(m_save, &QPushButton::clicked, this, [this] { SaveSite(); });
    connect(m_cancelEdit, &QPushButton::clicked, this, [this] { CancelEdit(); });
    connect(m_close, &QPushButton::clicked, this, [this] { CloseDialog(); });
    // activated fires only on a user choice, so the setCurrentIndex calls in FillList and
    // elsewhere do not reload the fields.
    connect(m_list, &QComboBox::activated, this,
            [this](int index) { ChooseSite(m_list->itemText(index)); });

    // The dialog starts browsing with no site chosen, so Edit and Delete stay off until ChooseSite
    // loads one.
    FillList();
    ClearFields();
    ShowBrowsing();
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
}

// Rebuilds the combo box from the store; a failed listing leaves it empty. An empty `select`, or a
// name findText cannot match (-1), leaves no item selected.
void TFmWebSites::FillList(const QString& select) {
    m_list->clear();
    auto sites = m_services.workspace().ListSites();
    if (sites.ok())
        for (const store::Site& s : sites.value()) m_list->addItem(ToQ(s.name));
    m_list->setCurrentIndex(select.isEmpty() ? -1 : m_list->findText(select));
}

// The site list is enabled exactly when the fields are not, so a site cannot be switched in the
// middle of an edit. The host filter box is unlocked only for a format that allows it.
void TFmWebSites::SetFieldsEnabled(bool enabled) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_name, m_ftpAddress, m_ftpUser, m_ftpPassword,
                                         m_httpAddress, m_resolve, m_timeAdjustment, m_security})
        w->setEnabled(enabled);
    for (QAbstractButton* b : m_formats->buttons()) b->setEnabled(enabled);
    for (QAbstractButton* b : m_transfer->buttons()) b->setEnabled(enabled);
    m_filter->setEnabled(enabled && HostFilterApplies(m_logFormat));
    m_list->setEnabled(!enabled);
}

// An exclusive QButtonGroup will not let its checked button be unchecked, so exclusivity is
// dropped while the buttons are cleared. The resulting -1 in m_logFormat and in checkedId keeps
// Save disabled until both are chosen again.
void TFmWebSites::ClearFields() {
    m_filling = true;
    for (QLineEdit* e : {m_name, m_ftpAddress, m_ftpUser, m_ftpPassword, m_httpAddress}) e->clear();
    m_security->setCurrentIndex(0);
    m_formats->setExclusive(false);
    for (QAbstractButton* b : m_formats->buttons()) b->setChecked(false);
    m_formats->setExclusive(true);
    m_transfer->setExclusive(false);
    for (QAbstractButton* b : m_transfer->buttons()) b->setChecked(false);
    m_transfer->setExclusive(true);
    m_logFormat = -1;
    m_filter->setChecked(false);
    m_resolve->setChecked(false);
    m_timeAdjustment->setValue(0);
    m_loadedPassword.clear();
    m_filling = false;
}

void TFmWebSites::ShowBrowsing() {
    m_mode = Mode::Browsing;
    SetFieldsEnabled(false);
    m_save->setEnabled(false);
    m_cancelEdit->setEnabled(false);
    m_new->setEnabled(true);
}

// Switching to a format without host filtering also unchecks the filter, so a stale tick cannot
// reach SaveSite.
void TFmWebSites::SetLogFormat(int code) {
    m_logFormat = code;
    if (QAbstractButton* b = m_formats->button(code)) b->setChecked(true);
    const bool hostFilter = HostFilterApplies(code);
    if (!hostFilter) m_filter->setChecked(false);
    m_filter->setEnabled(hostFilter && m_mode != Mode::Browsing);
}

// Returns -1 when no transfer button is checked.
int TFmWebSites::TransferIndex() const {
    return m_transfer->checkedId();
}

// For example, in Inserting mode with all five text fields filled, format 0 and transfer 1, Save
// is enabled. Leave any one field blank, or switch to Browsing, and it is disabled.
void TFmWebSites::UpdateSaveEnabled() {
    bool filled = true;
    for (QLineEdit* e : {m_name, m_ftpAddress, m_ftpUser, m_ftpPassword, m_httpAddress})
        filled = filled && !e->text().isEmpty();
    m_save->setEnabled(filled && m_logFormat >= 0 && TransferIndex() >= 0 &&
                       m_mode != Mode::Browsing);
}

// Does nothing outside browsing, and when the lookup fails or finds no site. The password is read
// separately and kept in m_loadedPassword so SaveSite can tell whether the user changed it.
void TFmWebSites::ChooseSite(const QString& name) {
    if (m_mode != Mode::Browsing) return;
    auto found = m_services.workspace().FindSite(name.toStdString());
    if (!found.ok() || !found.value()) return;
    const store::Site& site = *found.value();
    m_list->setCurrentIndex(m_list->findText(name));
    m_filling = true;
    m_name->setText(ToQ(site.name));
    m_ftpAddress->setText(ToQ(site.ftpAddress));
    m_ftpUser->setText(ToQ(site.userName));
    m_loadedPassword = ToQ(m_services.workspace().SitePassword(site.name));
    m_ftpPassword->setText(m_loadedPassword);
    m_httpAddress->setText(ToQ(site.httpAddress));
    m_logFormat = static_cast<int>(site.logFormat);
    if (QAbstractButton* b = m_formats->button(m_logFormat)) b->setChecked(true);
    // A stored transfer type with no matching button gives a null pointer, and then no transfer
    // button is checked.
    if (QAbstractButton* b = m_transfer->button(site.transferType)) b->setChecked(true);
    // A filter stored beside a format without server hosts is shown off: the store refuses it.
    m_filter->setChecked(site.filterOnHostname && HostFilterApplies(m_logFormat));
    m_resolve->setChecked(site.autoResolveIP);
    m_timeAdjustment->setValue(site.timeAdjustment);
    m_security->setCurrentIndex(site.ftpSecurity);
    m_filling = false;
    // m_editingName is the store's key for the loaded site. EditSite, SaveSite and DeleteSite act
    // on it even if the name field is later changed.
    m_editingName = ToQ(site.name);
    m_edit->setEnabled(true);
    m_delete->setEnabled(true);
}

// A new site starts with the Common format and ASCII transfer. The text fields are empty, so
// UpdateSaveEnabled leaves Save off until all of them are filled.
void TFmWebSites::NewSite() {
    m_list->setCurrentIndex(-1);
    ClearFields();
    m_mode = Mode::Inserting;
    SetFieldsEnabled(true);
    SetLogFormat(static_cast<int>(store::LogFormat::Common));
    m_transfer->button(store::kTransferAscii)->setChecked(true);
    m_name->setFocus();
    m_cancelEdit->setEnabled(true);
    m_new->setEnabled(false);
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
    UpdateSaveEnabled();
}

// Needs a loaded site that is still selected. Its stored fields are already complete, so Save is
// enabled at once.
void TFmWebSites::EditSite() {
    if (m_editingName.isEmpty() || m_list->currentIndex() < 0) return;
    m_mode = Mode::Editing;
    SetFieldsEnabled(true);
    m_save->setEnabled(true);
    m_name->setFocus();
    m_cancelEdit->setEnabled(true);
    m_new->setEnabled(false);
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
}

// Returns false on every refusal, including a declined prompt, so CloseDialog can keep the dialog
// open. The host filter is checked before the store is touched.
bool TFmWebSites::SaveSite() {
    if (m_mode == Mode::Browsing) return false;
    const QString name = m_name->text();
    store::Site site;
    site.name = name.toStdString();
    site.ftpAddress = m_ftpAddress->text().toStdString();
    site.userName = m_ftpUser->text().toStdString();
    site.httpAddress = m_httpAddress->text().toStdString();
    site.logFormat = static_cast<store::LogFormat>(m_logFormat);
    site.transferType = TransferIndex();
    site.ftpSecurity = m_security->currentIndex();
    site.filterOnHostname = m_filter->isChecked();
    site.autoResolveIP = m_resolve->isChecked();
    site.timeAdjustment = m_timeAdjustment->value();
    if (Status s = store::CheckHostFilter(site); !s.ok()) {
        m_services.ShowError(QStringLiteral("alert.wav"), ToQ(s.message()), this);
        m_httpAddress->setFocus();
        return false;
    }
    store::Workspace& ws = m_services.workspace();

    if (m_mode == Mode::Editing) {
        // nullopt means the password field still holds the loaded value, so the stored password is
        // not rewritten.
        const std::optional<std::string> password =
            m_ftpPassword->text() == m_loadedPassword
                ? std::nullopt
                : std::optional<std::string>(m_ftpPassword->text().toStdString());
        // A rename moves the site's tables: the views let go of them first.
        const bool renamed = site.name != m_editingName.toStdString();
        if (renamed) emit m_services.queriesMustClose();
        Status s = store::EditSite(ws, m_editingName.toStdString(), site, password);
        if (!s.ok()) {
            // On a failed rename the views closed above are reopened before the error shows, so
            // they are not left closed.
            if (renamed) emit m_services.queriesMayReopen();
            m_services.ShowError(s.code() == StatusCode::kAlreadyExists
                                     ? QStringLiteral("alert.wav")
                                     : QStringLiteral("error.wav"),
                                 ToQ(s.message()), this);
            return false;
        }
        // The updates run when the edited site is the active one or when it was renamed.
        if (ws.active().name == site.name || renamed) m_services.updates().UpdateForActiveSite();
        if (renamed) emit m_services.queriesMayReopen();
    } else {
        // Shows the address in the form the store keeps it, before the site is created.
        m_httpAddress->setText(ToQ(store::StoredHttpAddress(site.httpAddress)));
        // Data of an earlier site of this name is taken over only when the user says so.
        auto existing = store::ExistingSiteData::Refuse;
        // LeftoverSiteData gives a folder when one already exists under this name. Declining the
        // question aborts the save without creating anything.
        if (auto left = store::LeftoverSiteData(ws, site.name)) {
            if (!m_services.Ask(QStringLiteral("alert.wav"),
                                QStringLiteral("The folder ") + ToQ(left->string()) +
                                    QStringLiteral(" holds the data of an earlier site named ") +
                                    name + QStringLiteral(".  Use it for the new site ?"),
                                this))
                return false;
            existing = store::ExistingSiteData::Keep;
        }
        Status s = store::CreateSite(ws, site, m_ftpPassword->text().toStdString(), existing);
        if (s.code() == StatusCode::kAlreadyExists) {
            m_services.ShowError(QStringLiteral("alert.wav"),
                                 QStringLiteral("You already have a site named ") + name, this);
            return false;
        }
        if (!s.ok()) {
            m_services.ShowError(QStringLiteral("error.wav"), ToQ(s.message()), this);
            return false;
        }
        // The new site is the active site now.
        m_services.updates().UpdateForActiveSite();
    }
    // After a successful save, the saved name and password become the new baseline for the next
    // Edit.
    m_editingName = name;
    m_loadedPassword = m_ftpPassword->text();
    FillList(name);
    ShowBrowsing();
    m_edit->setEnabled(true);
    m_delete->setEnabled(true);
    return true;
}

// Discards what was typed and returns to an empty selection; it does not reload the site that was
// being edited.
void TFmWebSites::CancelEdit() {
    ClearFields();
    m_list->setCurrentIndex(-1);
    m_editingName.clear();
    m_mode = Mode::Browsing;
    SetFieldsEnabled(false);
    m_filter->setEnabled(false);
    m_save->setEnabled(false);
    m_cancelEdit->setEnabled(false);
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
    m_new->setEnabled(true);
}

// Works only while browsing with a loaded site. The updates and the list refresh run even when the
// delete fails, so the window reflects whatever the store now holds.
void TFmWebSites::DeleteSite() {
    if (m_mode != Mode::Browsing || m_editingName.isEmpty()) return;
    const QString name = m_editingName;
    if (!m_services.AskDestructive(
            QStringLiteral("alert.wav"),
            QStringLiteral("Delete site: ") + name +
                QStringLiteral(" and all data and log files, Are You Sure ?"),
            this))
        return;
    Status s = store::DeleteSite(m_services.workspace(), name.toStdString());
    if (!s.ok()) m_services.ShowError(QStringLiteral("error.wav"), ToQ(s.message()), this);
    m_services.updates().UpdateForActiveSite();
    m_services.updates().ApplyEnablingRules();
    m_editingName.clear();
    FillList();
    ClearFields();
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
}

// An enabled Save is taken to mean unsaved changes. Answering no to the question closes the dialog
// without saving.
void TFmWebSites::CloseDialog() {
    if (m_save->isEnabled()) {
        if (m_services.Ask(QStringLiteral("alert.wav"),
                           QStringLiteral("Do you want to save your changes ?"), this)) {
            // A refused save keeps the dialog open so nothing typed is lost.
            if (!SaveSite()) return;
        }
    }
    QDialog::accept();
}

// Escape and the title-bar close go through the same save question, so the dialog always finishes
// through accept.
void TFmWebSites::reject() {
    CloseDialog();
}

}  // namespace quill::app
