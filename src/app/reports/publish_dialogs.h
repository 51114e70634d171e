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
class TFmQOMain;

class TFmPublishOptions : public QDialog {
    Q_OBJECT
public:
    explicit TFmPublishOptions(TFmQOMain& main, QWidget* parent = nullptr);
    QLabel* lblDirectory = nullptr;
};

class TFmPublish : public QDialog {
    Q_OBJECT
public:
    explicit TFmPublish(TFmQOMain& main, QWidget* parent = nullptr);

    QLineEdit* edSite = nullptr;       // "Web Site:"
    QLineEdit* edServer = nullptr;     // "Server:"
    QLineEdit* edDirectory = nullptr;  // "Publish to Directory:"
    QPlainTextEdit* Memo1 = nullptr;
    QProgressBar* FileGauge = nullptr;  // "Progress This File"
    QProgressBar* AllGauge = nullptr;   // "Progress All Files"
    QPushButton* btnPublish = nullptr;  // "Publish Now"
    QPushButton* btnCancel = nullptr;   // "Cancel"
    QPushButton* btnClose = nullptr;    // "Close"

    // Publish Now; returns when the upload has ended.
    void PublishNow();
    bool Publishing() const { return m_publishing; }
    // Sets the cancel flag: the upload stops before the next file.
    void CancelClick();

protected:
    void reject() override;

private:
    TFmQOMain& m_main;
    BackgroundJob* m_job = nullptr;
    bool m_publishing = false;
};

}  // namespace quill::app
