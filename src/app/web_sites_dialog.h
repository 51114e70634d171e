// TFmWebSites: Web Site Maintenance. Creates, edits and deletes sites through the store's
// site functions (store/sites.h) and keeps the main window's site state in step.
#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace quill::app {

class AppServices;

class TFmWebSites : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Browsing, Inserting, Editing };
    explicit TFmWebSites(AppServices& services);

    Mode mode() const { return m_mode; }
    // The buttons' handlers (also what the buttons run).
    void NewSite();
    void EditSite();
    bool SaveSite();  // false when the save was refused
    void CancelEdit();
    void DeleteSite();
    void CloseDialog();
    // Chooses a site of the list as the user does.
    void ChooseSite(const QString& name);

protected:
    void reject() override;

private:
    void FillList(const QString& select = {});
    void SetFieldsEnabled(bool enabled);
    void ClearFields();
    void UpdateSaveEnabled();
    void SetLogFormat(int code);  // a store::LogFormat code, its button's id
    int TransferIndex() const;
    void ShowBrowsing();

    AppServices& m_services;
    Mode m_mode = Mode::Browsing;
    int m_logFormat = -1;
    QString m_editingName;
    QString m_loadedPassword;

    QComboBox* m_list;
    QComboBox* m_security;
    QLineEdit* m_name;
    QLineEdit* m_ftpAddress;
    QLineEdit* m_ftpUser;
    QLineEdit* m_ftpPassword;
    QLineEdit* m_httpAddress;
    QButtonGroup* m_formats;
    QCheckBox* m_filter;
    QButtonGroup* m_transfer;
    QCheckBox* m_resolve;
    QSpinBox* m_timeAdjustment;
    QPushButton* m_new;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_save;
    QPushButton* m_cancelEdit;
    QPushButton* m_close;
    bool m_filling = false;
};

}  // namespace quill::app
