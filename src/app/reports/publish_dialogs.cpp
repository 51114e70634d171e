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

#include "app/main_window.h"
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
    void SetFilePercent(int percent) override { m_job.SetCount(percent, 100); }
    bool Cancelled() const override { return m_job.Cancelled(); }

private:
    JobProgress& m_job;
};

}  // namespace

TFmPublishOptions::TFmPublishOptions(TFmQOMain& main, QWidget* parent)
    : QDialog(parent ? parent : &main) {
    setWindowTitle(QStringLiteral("Publishing Options"));
    store::Workspace& ws = main.workspace();
    const std::string dir = reports::PublishDirectory(ws.SettingsPath(), ws.active().name);
    auto* v = new QVBoxLayout(this);
    lblDirectory = new QLabel(
        dir.empty() ? QStringLiteral(" You have not set the publish to directory") : ToQ(dir),
        this);
    lblDirectory->setObjectName(QStringLiteral("lblDirectory"));
    v->addWidget(lblDirectory);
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

TFmPublish::TFmPublish(TFmQOMain& main, QWidget* parent)
    : QDialog(parent ? parent : &main), m_main(main) {
    setWindowTitle(QStringLiteral("Publish Reports to Web"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edSite = new QLineEdit(this);
    edServer = new QLineEdit(this);
    edDirectory = new QLineEdit(this);
    for (QLineEdit* e : {edSite, edServer, edDirectory}) e->setReadOnly(true);
    form->addRow(QStringLiteral("Web Site:"), edSite);
    form->addRow(QStringLiteral("Server:"), edServer);
    form->addRow(QStringLiteral("Publish to Directory:"), edDirectory);
    v->addLayout(form);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    v->addWidget(Memo1, 1);
    FileGauge = new QProgressBar(this);
    AllGauge = new QProgressBar(this);
    for (QProgressBar* b : {FileGauge, AllGauge}) {
        b->setRange(0, 100);
        b->setValue(0);
    }
    v->addWidget(new QLabel(QStringLiteral("Progress This File"), this));
    v->addWidget(FileGauge);
    v->addWidget(new QLabel(QStringLiteral("Progress All Files"), this));
    v->addWidget(AllGauge);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnPublish = new QPushButton(QStringLiteral("Publish Now"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* b : {btnPublish, btnCancel, btnClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    btnCancel->setEnabled(false);
    v->addLayout(buttons);
    resize(480, 440);
    connect(btnPublish, &QPushButton::clicked, this, [this] { PublishNow(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });

    store::Workspace& ws = main.workspace();
    const std::string site = ws.active().name;
    (void)ws.LoadSiteSettings(site);
    const std::string dir = reports::PublishDirectory(ws.SettingsPath(), site);
    edSite->setText(ToQ(site));
    edServer->setText(ToQ(ws.active().ftpAddress));
    edDirectory->setText(dir.empty() ? QString::fromUtf8(reports::kPublishNotSet) : ToQ(dir));
    btnPublish->setEnabled(!dir.empty());
    const QString report = main.LastReportPath();
    if (report.isEmpty() || !QFileInfo::exists(report)) {
        Memo1->appendPlainText(QString::fromUtf8(reports::kNoReports));
        btnPublish->setEnabled(false);
    }
}

void TFmPublish::CancelClick() {
    if (m_job) m_job->Cancel();
}

void TFmPublish::reject() {
    // Closing waits for the file in progress.
    if (m_publishing) {
        CancelClick();
        return;
    }
    QDialog::reject();
}

void TFmPublish::PublishNow() {
    if (m_publishing) return;
    store::Workspace& ws = m_main.workspace();
    if (!ws.HasActiveSite()) return;
    (void)ws.LoadSiteSettings(ws.active().name);
    reports::PublishRequest request;
    request.reportDir = QFileInfo(m_main.LastReportPath()).absolutePath().toStdString();
    request.publishDir = edDirectory->text().toStdString();
    request.session = server::ActiveSiteSessionOptions(ws);
    m_publishing = true;
    btnPublish->setEnabled(false);
    btnCancel->setEnabled(true);
    FileGauge->setValue(0);
    AllGauge->setValue(0);
    Memo1->clear();

    Result<reports::PublishOutcome> outcome = Status::Internal("not run");
    try {
        RunJobAndWait(
            [&request, &outcome](JobProgress& p) {
                JobPublishProgress progress(p);
                outcome = reports::PublishReport(request, progress);
            },
            [this](BackgroundJob& job) {
                m_job = &job;
                ProgressSink sink;
                sink.log = [this](const QString& line) { Memo1->appendPlainText(line); };
                sink.percent = [this](int percent) { AllGauge->setValue(percent); };
                sink.count = [this](int64_t done, int64_t) {
                    FileGauge->setValue(static_cast<int>(done));
                };
                job.SetSink(std::move(sink));
            });
    } catch (const std::exception& e) {
        outcome = Status::Internal(e.what());
    }
    m_job = nullptr;
    m_publishing = false;
    btnCancel->setEnabled(false);
    btnPublish->setEnabled(true);
    if (!outcome) {
        Memo1->appendPlainText(QString::fromStdString(outcome.status().message()));
        m_main.Warn(QStringLiteral("alert.wav"), QString::fromUtf8(reports::kConnectionFailed),
                    this);
    } else if (!outcome->cancelled) {
        m_main.PlayCue(QStringLiteral("alert.wav"));
    }
}

}  // namespace quill::app
