/*
 * Lists the active site's recipients as checkable items, all checked at first. Distribute Now
 * builds a DistributeRequest from the checked entries and runs reports::DistributeReport through
 * RunJobAndWait. The job's log lines go to the progress memo and its percentages to the bar. While
 * m_sending is set, the recipient list, the Zip box and the button are disabled, and Cancel
 * cancels the job instead of closing. Once the run ends, the controls are restored and a cue
 * plays.
 */
#include "app/reports/distribute_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_services.h"
#include "app/worker.h"
#include "reports/distribution.h"
#include "store/workspace.h"

namespace quill::app {

TFmDistribute::TFmDistribute(AppServices& services, QWidget* parent)
    : QDialog(parent ? parent : &services.window()), m_services(services) {
    setWindowTitle(QStringLiteral("Distribute Report"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Distribution List"), this));
    m_recipients = new QListWidget(this);
    m_recipients->setObjectName(QStringLiteral("CheckListBox1"));
    v->addWidget(m_recipients, 1);
    m_sendAsZip = new QCheckBox(QStringLiteral("Send as &Zip file attachment"), this);
    m_sendAsZip->setObjectName(QStringLiteral("CheckBox1"));
    v->addWidget(m_sendAsZip);
    v->addWidget(new QLabel(QStringLiteral("Distribution Progress"), this));
    m_progressLog = new QPlainTextEdit(this);
    m_progressLog->setObjectName(QStringLiteral("Memo1"));
    m_progressLog->setReadOnly(true);
    v->addWidget(m_progressLog, 1);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    v->addWidget(m_progressBar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_distribute = new QPushButton(QStringLiteral("Distribute Now"), this);
    m_distribute->setObjectName(QStringLiteral("btnDistribute"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(m_distribute);
    buttons->addWidget(m_cancel);
    v->addLayout(buttons);
    resize(460, 420);

    store::Workspace& ws = services.workspace();
    Result<std::vector<reports::Recipient>> recipients =
        reports::LoadRecipients(ws.db(), ws.active().name);
    // If loading fails, the message goes to the progress log. The list stays empty, so Distribute
    // Now stays disabled.
    if (recipients) {
        for (const auto& r : *recipients) {
            auto* item = new QListWidgetItem(QString::fromStdString(reports::RecipientEntry(r)),
                                             m_recipients);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    } else {
        m_progressLog->appendPlainText(QString::fromStdString(recipients.status().message()));
    }
    // itemChanged fires on each check toggle, so the button follows the checked count.
    connect(m_recipients, &QListWidget::itemChanged, this, [this] { UpdateDistributeButton(); });
    connect(m_distribute, &QPushButton::clicked, this, [this] { DistributeNow(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    UpdateDistributeButton();
}

TFmDistribute::~TFmDistribute() = default;

void TFmDistribute::UpdateDistributeButton() {
    bool any = false;
    for (int i = 0; i < m_recipients->count(); ++i)
        any = any || m_recipients->item(i)->checkState() == Qt::Checked;
    // The button is enabled only when at least one recipient is checked and no send is running.
    m_distribute->setEnabled(any && !m_sending);
}

void TFmDistribute::reject() {
    // During a send Cancel stops it; the dialog closes afterwards.
    if (m_sending) {
        // m_job is null until the setup callback has stored the job, so a Cancel before then
        // cancels nothing.
        if (m_job) m_job->Cancel();
        return;
    }
    QDialog::reject();
}

void TFmDistribute::DistributeNow() {
    if (m_sending) return;
    store::Workspace& ws = m_services.workspace();
    reports::DistributeRequest request;
    request.reportPage = m_services.LastReportPath().toStdString();
    request.siteName = ws.active().name;
    request.zip = m_sendAsZip->isChecked();
    for (int i = 0; i < m_recipients->count(); ++i)
        if (m_recipients->item(i)->checkState() == Qt::Checked)
            request.addresses.push_back(
                reports::AddressOfEntry(m_recipients->item(i)->text().toStdString()));
    request.account = reports::MailAccountOf(ws);
    // The progress log is cleared only for a Zip send; otherwise earlier lines stay above the new
    // ones.
    if (request.zip) m_progressLog->clear();
    m_progressBar->setValue(0);
    m_sending = true;
    UpdateDistributeButton();
    m_recipients->setEnabled(false);
    m_sendAsZip->setEnabled(false);

    Status status;
    try {
        // The job writes its result into `status` by reference. The second callback hands over the
        // job, which is kept in m_job so reject can cancel it, and installs the sink that routes
        // progress to the memo and the bar.
        RunJobAndWait(
            [&request, &status](JobProgress& p) { status = reports::DistributeReport(request, p); },
            [this](BackgroundJob& job) {
                m_job = &job;
                ProgressSink sink;
                sink.log = [this](const QString& line) { m_progressLog->appendPlainText(line); };
                sink.percent = [this](int percent) { m_progressBar->setValue(percent); };
                job.SetSink(std::move(sink));
            });
    } catch (const std::exception& e) {
        // An exception from the run becomes an Internal status, so the controls below are still
        // restored.
        status = Status::Internal(e.what());
    }
    // Cleared so that a later reject never touches the finished job.
    m_job = nullptr;
    if (!status.ok())
        m_progressLog->appendPlainText(QStringLiteral("Mail error: ") +
                                       QString::fromStdString(status.message()));
    m_sending = false;
    m_recipients->setEnabled(true);
    m_sendAsZip->setEnabled(true);
    UpdateDistributeButton();
    // The cue plays after every send, whether it succeeded or failed.
    m_services.PlayCue(QStringLiteral("alert.wav"));
}

}  // namespace quill::app
