#include "app/reports/distribute_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/main_window.h"
#include "app/worker.h"
#include "reports/distribution.h"
#include "store/workspace.h"

namespace quill::app {

TFmDistribute::TFmDistribute(TFmQOMain& main, QWidget* parent)
    : QDialog(parent ? parent : &main), m_main(main) {
    setWindowTitle(QStringLiteral("Distribute Report"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Distribution List"), this));
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    v->addWidget(CheckListBox1, 1);
    CheckBox1 = new QCheckBox(QStringLiteral("Send as &Zip file attachment"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    v->addWidget(CheckBox1);
    v->addWidget(new QLabel(QStringLiteral("Distribution Progress"), this));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    v->addWidget(Memo1, 1);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    v->addWidget(ProgressBar1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnDistribute = new QPushButton(QStringLiteral("Distribute Now"), this);
    btnDistribute->setObjectName(QStringLiteral("btnDistribute"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnDistribute);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);
    resize(460, 420);

    store::Workspace& ws = main.workspace();
    Result<std::vector<reports::Recipient>> recipients =
        reports::LoadRecipients(ws.db(), ws.active().name);
    if (recipients) {
        for (const auto& r : *recipients) {
            auto* item = new QListWidgetItem(QString::fromStdString(reports::RecipientEntry(r)),
                                             CheckListBox1);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    } else {
        Memo1->appendPlainText(QString::fromStdString(recipients.status().message()));
    }
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this] { UpdateDistributeButton(); });
    connect(btnDistribute, &QPushButton::clicked, this, [this] { DistributeNow(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    UpdateDistributeButton();
}

TFmDistribute::~TFmDistribute() = default;

void TFmDistribute::UpdateDistributeButton() {
    bool any = false;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        any = any || CheckListBox1->item(i)->checkState() == Qt::Checked;
    btnDistribute->setEnabled(any && !m_sending);
}

void TFmDistribute::reject() {
    // During a send Cancel stops it; the dialog closes afterwards.
    if (m_sending) {
        if (m_job) m_job->Cancel();
        return;
    }
    QDialog::reject();
}

void TFmDistribute::DistributeNow() {
    if (m_sending) return;
    store::Workspace& ws = m_main.workspace();
    reports::DistributeRequest request;
    request.reportPage = m_main.LastReportPath().toStdString();
    request.siteName = ws.active().name;
    request.zip = CheckBox1->isChecked();
    for (int i = 0; i < CheckListBox1->count(); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked)
            request.addresses.push_back(
                reports::AddressOfEntry(CheckListBox1->item(i)->text().toStdString()));
    request.account = reports::MailAccountOf(ws);
    if (request.zip) Memo1->clear();
    ProgressBar1->setValue(0);
    m_sending = true;
    UpdateDistributeButton();
    CheckListBox1->setEnabled(false);
    CheckBox1->setEnabled(false);

    Status status;
    try {
        RunJobAndWait(
            [&request, &status](JobProgress& p) { status = reports::DistributeReport(request, p); },
            [this](BackgroundJob& job) {
                m_job = &job;
                ProgressSink sink;
                sink.log = [this](const QString& line) { Memo1->appendPlainText(line); };
                sink.percent = [this](int percent) { ProgressBar1->setValue(percent); };
                job.SetSink(std::move(sink));
            });
    } catch (const std::exception& e) {
        status = Status::Internal(e.what());
    }
    m_job = nullptr;
    if (!status.ok())
        Memo1->appendPlainText(QStringLiteral("Mail error: ") +
                               QString::fromStdString(status.message()));
    m_sending = false;
    CheckListBox1->setEnabled(true);
    CheckBox1->setEnabled(true);
    UpdateDistributeButton();
    m_main.PlayCue(QStringLiteral("alert.wav"));
}

}  // namespace quill::app
