// TFmDistribute ("Distribute Report"): mails the last built report to the checked recipients
// of the active site, every file attached or all of them in one zip archive. The sending runs
// on a BackgroundJob; its lines go to the log box and its upload to the bar.
#pragma once

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace quill::app {

class BackgroundJob;
class AppServices;

class TFmDistribute : public QDialog {
    Q_OBJECT
public:
    // REQUIRES: a site is active and services.LastReportPath() names the report's main page.
    explicit TFmDistribute(AppServices& services, QWidget* parent = nullptr);
    ~TFmDistribute() override;

    QListWidget* recipients() const { return m_recipients; }  // "Distribution List"
    QCheckBox* sendAsZip() const { return m_sendAsZip; }      // "Send as &Zip file attachment"
    QPushButton* distributeButton() const { return m_distribute; }  // "Distribute Now"
    QPushButton* cancelButton() const { return m_cancel; }          // "Cancel"
    QPlainTextEdit* progressLog() const { return m_progressLog; }   // "Distribution Progress"
    QProgressBar* progressBar() const { return m_progressBar; }

    // Distribute Now; returns when the message has been sent or has failed.
    void DistributeNow();
    bool Sending() const { return m_sending; }

protected:
    void reject() override;

private:
    void UpdateDistributeButton();

    QListWidget* m_recipients;
    QCheckBox* m_sendAsZip;
    QPushButton* m_distribute;
    QPushButton* m_cancel;
    QPlainTextEdit* m_progressLog;
    QProgressBar* m_progressBar;

    AppServices& m_services;
    BackgroundJob* m_job = nullptr;
    bool m_sending = false;
};

}  // namespace quill::app
