/*
 * Two dialogs for putting the last built report on the active site's web server. The options
 * dialog only shows the publish directory stored in the site settings. The publish dialog fills
 * read-only fields from the active site and enables Publish Now only when a directory is set and
 * the report file exists. It then runs reports::PublishReport on a BackgroundJob through
 * RunJobAndWait, feeding the job's log, percent and count into the log box and the two bars. While
 * a run is open, m_publishing blocks a second start and turns Close into Cancel.
 */
#include "app/reports/publish_dialogs.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_services.h"
#include "app/worker.h"
#include "base/strings.h"
#include "reports/report_publish.h"
#include "server/site_session.h"
#include "store/workspace.h"

namespace quill::app {

namespace {

QString ToQ(const std::string& s) {
    return QString::fromStdString(s);
}

// Hands the publish's two bars to the job: the file bar travels as a count out of 100.
class JobPublishProgress : public reports::PublishProgress {
public:
    explicit JobPublishProgress(JobProgress& job) : m_job(job) {}
    void Log(const std::string& line) override { m_job.Log(line); }
    void SetPercent(int percent) override { m_job.SetPercent(percent); }
    // Example: SetFilePercent(40) becomes SetCount(40, 100). The sink's count callback then sets
    // the file bar, whose range is 0..100, to 40 and ignores the total.
    void SetFilePercent(int percent) override { m_job.SetCount(percent, 100); }
    // The publish reads this to stop between files; CancelPublish sets it through the job.
    bool Cancelled() const override { return m_job.Cancelled(); }

private:
    JobProgress& m_job;
};

}  // namespace

TFmPublishOptions::TFmPublishOptions(AppServices& services, QWidget* parent)
    : QDialog(parent ? parent : &services.window()) {
    setWindowTitle(QStringLiteral("Publishing Options"));
    store::Workspace& ws = services.workspace();
    // Read from the settings file for the active site; an empty result means no directory has been
    // chosen.
    const std::string dir = reports::PublishDirectory(ws.SettingsPath(), ws.active().name);
    auto* v = new QVBoxLayout(this);
    m_directoryLabel = new QLabel(
        dir.empty() ? QStringLiteral(" You have not set the publish to directory") : ToQ(dir),
        this);
    m_directoryLabel->setObjectName(QStringLiteral("lblDirectory"));
    v->addWidget(m_directoryLabel);
    auto* help = new QLabel(
        QStringLiteral("To change the publish to directory, go to the Web Server tab and connect "
                       "to your server.  Navigate to the desired directory and click the right "
                       "mouse button.  Select the directory from the pop up menu."),
        this);
    help->setWordWrap(true);
    v->addWidget(help);
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    v->addLayout(row);
    resize(420, 160);
}

TFmPublish::TFmPublish(AppServices& services, QWidget* parent)
    : QDialog(parent ? parent : &services.window()), m_services(services) {
    setWindowTitle(QStringLiteral("Publish Reports to Web"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_siteName = new QLineEdit(this);
    m_siteName->setObjectName(QStringLiteral("edSite"));
    m_server = new QLineEdit(this);
    m_server->setObjectName(QStringLiteral("edServer"));
    m_directory = new QLineEdit(this);
    m_directory->setObjectName(QStringLiteral("edDirectory"));
    // Display only: the values come from the site settings, and PublishNow reads the directory
    // back from m_directory.
    for (QLineEdit* e : {m_siteName, m_server, m_directory}) e->setReadOnly(true);
    form->addRow(QStringLiteral("Web Site:"), m_siteName);
    form->addRow(QStringLiteral("Server:"), m_server);
    form->addRow(QStringLiteral("Publish to Directory:"), m_directory);
    v->addLayout(form);
    m_progressLog = new QPlainTextEdit(this);
    m_progressLog->setObjectName(QStringLiteral("Memo1"));
    m_progressLog->setReadOnly(true);
    v->addWidget(m_progressLog, 1);
    m_fileGauge = new QProgressBar(this);
    m_fileGauge->setObjectName(QStringLiteral("FileGauge"));
    m_allGauge = new QProgressBar(this);
    m_allGauge->setObjectName(QStringLiteral("AllGauge"));
    for (QProgressBar* b : {m_fileGauge, m_allGauge}) {
        b->setRange(0, 100);
        b->setValue(0);
    }
    v->addWidget(new QLabel(QStringLiteral("Progress This File"), this));
    v->addWidget(m_fileGauge);
    v->addWidget(new QLabel(QStringLiteral("Progress All Files"), this));
    v->addWidget(m_allGauge);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_publish = new QPushButton(QStringLiteral("Publish Now"), this);
    m_publish->setObjectName(QStringLiteral("btnPublish"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {m_publish, m_cancel, m_close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // Cancel works only while an upload runs; PublishNow turns it on and off.
    m_cancel->setEnabled(false);
    v->addLayout(buttons);
    resize(480, 440);
    connect(m_publish, &QPushButton::clicked, this, [this] { PublishNow(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { CancelPublish(); });
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });

    store::Workspace& ws = services.workspace();
    const std::string site = ws.active().name;
    (void)ws.LoadSiteSettings(site);
    const std::string dir = reports::PublishDirectory(ws.SettingsPath(), site);
    m_siteName->setText(ToQ(site));
    m_server->setText(ToQ(ws.active().ftpAddress));
    // When no directory is set, the field shows the kPublishNotSet text and Publish Now stays
    // disabled, so the button never sends that text as a directory.
    m_directory->setText(dir.empty() ? QString::fromUtf8(reports::kPublishNotSet) : ToQ(dir));
    m_publish->setEnabled(!dir.empty());
    // Without the report's main page on disk there is nothing to upload. The log says so and the
    // button is disabled, even when a directory is set.
    const QString report = services.LastReportPath();
    if (report.isEmpty() || !QFileInfo::exists(report)) {
        m_progressLog->appendPlainText(QString::fromUtf8(reports::kNoReports));
        m_publish->setEnabled(false);
    }
}

void TFmPublish::CancelPublish() {
    // m_job is non-null only from the start of a run to its end, so outside a run this does
    // nothing.
    if (m_job) m_job->Cancel();
}

void TFmPublish::reject() {
    // Closing waits for the file in progress.
    if (m_publishing) {
        // During a run, Close only asks for cancellation and the dialog stays open. A later Close,
        // after the run has ended, closes it.
        CancelPublish();
        return;
    }
    QDialog::reject();
}

void TFmPublish::PublishNow() {
    // Guards against a second start while RunJobAndWait has not yet returned.
    if (m_publishing) return;
    store::Workspace& ws = m_services.workspace();
    if (!ws.HasActiveSite()) return;
    (void)ws.LoadSiteSettings(ws.active().name);
    reports::PublishRequest request;
    // The report's whole folder is sent: the directory part of the main page's path.
    request.reportDir = QFileInfo(m_services.LastReportPath()).absolutePath().toStdString();
    request.publishDir = m_directory->text().toStdString();
    request.session = server::ActiveSiteSessionOptions(ws);
    // The state changes before the run so that Close and Cancel act on it; all the lines after the
    // try block restore it.
    m_publishing = true;
    m_publish->setEnabled(false);
    m_cancel->setEnabled(true);
    m_fileGauge->setValue(0);
    m_allGauge->setValue(0);
    m_progressLog->clear();

    // Stays a "not run" failure if the job never assigns a result, and is then reported as a
    // failed publish.
    Result<reports::PublishOutcome> outcome = Status::Internal("not run");
    try {
        // The job lambda captures request and outcome by reference, which holds because this call
        // does not return before the job has ended.
        RunJobAndWait(
            [&request, &outcome](JobProgress& p) {
                JobPublishProgress progress(p);
                outcome = reports::PublishReport(request, progress);
            },
            [this](BackgroundJob& job) {
                // Lets CancelPublish reach the running job; it is cleared right after the run.
                m_job = &job;
                ProgressSink sink;
                sink.log = [this](const QString& line) { m_progressLog->appendPlainText(line); };
                sink.percent = [this](int percent) { m_allGauge->setValue(percent); };
                // The total from JobPublishProgress is always 100, so done is the file percent
                // itself.
                sink.count = [this](int64_t done, int64_t) {
                    m_fileGauge->setValue(static_cast<int>(done));
                };
                job.SetSink(std::move(sink));
            });
    } catch (const std::exception& e) {
        // An exception from the run becomes an internal failure status, so the cleanup and warning
        // below still run.
        outcome = Status::Internal(e.what());
    }
    m_job = nullptr;
    m_publishing = false;
    m_cancel->setEnabled(false);
    m_publish->setEnabled(true);
    if (!outcome) {
        // A failure of the exchange is already in the log in plain words; others are not.
        const QString message = QString::fromStdString(outcome.status().message());
        // The log is split into whole lines. A message equal to one of them is not added twice; a
        // message that appears only inside a longer line is still appended.
        if (!m_progressLog->toPlainText().split('\n').contains(message))
            m_progressLog->appendPlainText(message);
        // Every failure gets the same connection-failed warning with a sound, whatever the cause;
        // the specific reason is left in the log.
        m_services.Warn(QStringLiteral("alert.wav"), QString::fromUtf8(reports::kConnectionFailed),
                        this);
    } else if (!outcome->cancelled) {
        // A completed upload plays the cue; a cancelled one ends silently.
        m_services.PlayCue(QStringLiteral("alert.wav"));
    }
}

}  // namespace quill::app
