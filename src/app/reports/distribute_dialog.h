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
class TFmQOMain;

class TFmDistribute : public QDialog {
    Q_OBJECT
public:
    // REQUIRES: a site is active and main.LastReportPath() names the report's main page.
    explicit TFmDistribute(TFmQOMain& main, QWidget* parent = nullptr);
    ~TFmDistribute() override;

    QListWidget* CheckListBox1 = nullptr;  // "Distribution List"
    QCheckBox* CheckBox1 = nullptr;        // "Send as &Zip file attachment"
    QPushButton* btnDistribute = nullptr;  // "Distribute Now"
    QPushButton* btnCancel = nullptr;      // "Cancel"
    QPlainTextEdit* Memo1 = nullptr;       // "Distribution Progress"
    QProgressBar* ProgressBar1 = nullptr;

    // Distribute Now; returns when the message has been sent or has failed.
    void DistributeNow();
    bool Sending() const { return m_sending; }

protected:
    void reject() override;

private:
    void UpdateDistributeButton();

    TFmQOMain& m_main;
    BackgroundJob* m_job = nullptr;
    bool m_sending = false;
};

}  // namespace quill::app
