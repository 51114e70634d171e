// TFmPurge: "Purge Log Data". Deletes every hit of the active site, or the hits of a date
// range in committed batches on a worker thread while the dialog shows "Purging: N of M
// Records" and a bar; Cancel stops a range purge and keeps what was deleted. The dialog
// closes when its work ends.
#pragma once

#include <QDialog>
#include <functional>

#include "base/progress.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;

namespace quill::app {

class AppServices;
class LogView;

class TFmPurge : public QDialog {
    Q_OBJECT
public:
    // `view` (may be null) lets go of LOG while the purge runs and reads it again after.
    TFmPurge(AppServices& services, LogView* view, QWidget* parent = nullptr);

    void PurgeNowClicked();
    void PurgeAllClicked();
    // Called on the worker thread after every progress report of a range purge with the
    // purge's Progress (tests cancel from here); it sees no widget.
    void SetProgressHook(std::function<void(Progress&, int64_t deleted)> hook) {
        m_hook = std::move(hook);
    }
    Progress& progress() { return m_progress; }
    // What the last purge did.
    int64_t Deleted() const { return m_deleted; }
    bool Ran() const { return m_ran; }

    QDateEdit* begDate() const { return m_begDate; }
    QDateEdit* endDate() const { return m_endDate; }
    QCheckBox* purgeAll() const { return m_purgeAll; }
    QLabel* progressLine() const { return m_progressLine; }
    QLabel* siteRange() const { return m_siteRange; }  // the site's first and last hit date
    QProgressBar* gauge() const { return m_gauge; }
    QPushButton* purgeNowButton() const { return m_purgeNow; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void reject() override;

private:
    class Forwarder : public Progress {
    public:
        explicit Forwarder(TFmPurge* dialog) : m_dialog(dialog) {}
        void SetPercent(int percent) override;
        void Log(const std::string& line) override;
        void SetCount(int64_t done, int64_t total) override;

    private:
        TFmPurge* m_dialog;
    };

    void SetRunning(bool running);

    QDateEdit* m_begDate;
    QDateEdit* m_endDate;
    QCheckBox* m_purgeAll;
    QLabel* m_progressLine;
    QLabel* m_siteRange;
    QProgressBar* m_gauge;
    QPushButton* m_purgeNow;
    QPushButton* m_cancel;

    AppServices& m_services;
    LogView* m_view;
    Forwarder m_progress{this};
    std::function<void(Progress&, int64_t)> m_hook;
    bool m_running = false;
    bool m_ran = false;
    int64_t m_deleted = 0;
};

// The command: warns when LOG is empty, else shows the dialog; refreshes the status line.
void PurgeLogData(AppServices& services, LogView* view);

}  // namespace quill::app
