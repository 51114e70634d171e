// TFmOptions: "Quill Orbit Preferences", the user's settings of the "settings" section and
// the mail password (kept in the secret store).
#pragma once

#include <QDialog>
#include <QStringList>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace quill::app {

class AppServices;

class TFmOptions : public QDialog {
    Q_OBJECT
public:
    // `dialupServices`: the system's dial-up entries (none: dial-up networking is not
    // available on this system).
    explicit TFmOptions(AppServices& services, const QStringList& dialupServices = {});

    // OK: takes the controls into the settings and saves them; false when saving failed.
    bool Apply();
    void UpdateDialupControls();
    void UpdateDnsTimeoutControls();

private:
    // A text field whose value the settings' rule checks, with the refusal shown beneath it.
    struct CheckedField {
        const char* key;
        QLineEdit* edit;
        QLabel* message;
    };
    QWidget* Checked(const char* key, QLineEdit* edit);
    // Shows each refused field's message beside it; false when any value is refused.
    bool CheckFields();
    bool CheckField(const CheckedField& field);

    void LoadControls();
    void ShowDatabaseInfo();

    AppServices& m_services;
    QString m_loadedMailPassword;
    QCheckBox* m_useDnsTimeout;
    QLabel* m_dnsTimeoutLabel;
    QSpinBox* m_dnsTimeout;
    QLineEdit* m_dnsServers;
    QSpinBox* m_dnsConcurrency;
    QCheckBox* m_disableSounds;
    QCheckBox* m_useDialup;
    QComboBox* m_dialupService;
    QCheckBox* m_disconnect;
    QSpinBox* m_ftpTimeout;
    QComboBox* m_dateFormat;
    QLineEdit* m_incoming;
    QLineEdit* m_outgoing;
    QLineEdit* m_mailUser;
    QLineEdit* m_mailPassword;
    QCheckBox* m_mailRequireTls;
    QLineEdit* m_mailCaFile;
    QLineEdit* m_realName;
    QLineEdit* m_replyTo;
    QCheckBox* m_dontDoUnresolved;
    QCheckBox* m_countryByAddress;
    QLineEdit* m_countryDatabase;
    QLabel* m_databaseInfo;
    QCheckBox* m_modernSpiders;
    std::vector<CheckedField> m_checked;
};

}  // namespace quill::app
