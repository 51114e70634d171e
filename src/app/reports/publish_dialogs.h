// The publishing dialogs: TFmPublishOptions ("Publishing Options") shows the active site's
// publish directory; TFmPublish ("Publish Reports to Web") uploads the last built report
// there on a BackgroundJob, with a bar for the file and one for the whole report, and Cancel
// between files.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace quill::app {

class BackgroundJob;
class AppServices;

class TFmPublishOptions : public QDialog {
    Q_OBJECT
public:
    explicit TFmPublishOptions(AppServices& services, QWidget* parent = nullptr);
    QLabel* directoryLabel() const { return m_directoryLabel; }

private:
    QLabel* m_directoryLabel;
};

class TFmPublish : public QDialog {
    Q_OBJECT
public:
    explicit TFmPublish(AppServices& services, QWidget* parent = nullptr);

    QLineEdit* siteName() const { return m_siteName; }    // "Web Site:"
    QLineEdit* server() const { return m_server; }        // "Server:"
    QLineEdit* directory() const { return m_directory; }  // "Publish to Directory:"
    QPlainTextEdit* progressLog() const { return m_progressLog; }
    QProgressBar* fileGauge() const { return m_fileGauge; }   // "Progress This File"
    QProgressBar* allGauge() const { return m_allGauge; }     // "Progress All Files"
    QPushButton* publishButton() const { return m_publish; }  // "Publish Now"
    QPushButton* cancelButton() const { return m_cancel; }    // "Cancel"
    QPushButton* closeButton() const { return m_close; }      // "Close"

    // Publish Now; returns when the upload has ended.
    void PublishNow();
    bool Publishing() const { return m_publishing; }
    // Sets the cancel flag: the upload stops before the next file.
    void CancelPublish();

protected:
    void reject() override;

private:
    QLineEdit* m_siteName;
    QLineEdit* m_server;
    QLineEdit* m_directory;
    QPlainTextEdit* m_progressLog;
    QProgressBar* m_fileGauge;
    QProgressBar* m_allGauge;
    QPushButton* m_publish;
    QPushButton* m_cancel;
    QPushButton* m_close;

    AppServices& m_services;
    BackgroundJob* m_job = nullptr;
    bool m_publishing = false;
};

}  // namespace quill::app
