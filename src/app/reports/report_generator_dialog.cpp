#include "app/reports/report_generator_dialog.h"

#include <QChartView>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "app/date_format.h"
#include "app/main_window.h"
#include "charts/chart_render.h"
#include "reports/chart_images.h"
#include "reports/map_images.h"
#include "reports/report_generator.h"
#include "store/workspace.h"

namespace quill::app {

// Hands the build's reports to the dialog through the job, and its cancel flag to the build.
class TFmReportGenerator::Progress : public reports::ReportProgress {
public:
    Progress(TFmReportGenerator* dialog, JobProgress& job) : m_dialog(dialog), m_job(job) {}
    void Log(const std::string& line) override {
        Post([line](TFmReportGenerator& d) {
            d.Memo1->appendPlainText(QString::fromStdString(line));
        });
    }
    void SetPercent(int percent) override {
        Post([percent](TFmReportGenerator& d) { d.AllGauge->setValue(percent); });
    }
    void SetSectionPercent(int percent) override {
        Post([percent](TFmReportGenerator& d) { d.ThisGauge->setValue(percent); });
    }
    void SectionStarted(int section, int, int) override {
        Post([section](TFmReportGenerator& d) {
            d.CheckListBox1->setCurrentRow(section);
            d.CheckListBox1->scrollToItem(d.CheckListBox1->item(section));
            // A country section draws its map on the page "Maps" while the gauge runs.
            if (reports::SectionImageKind(section) == reports::SectionImage::Map) {
                d.ThisGauge->setValue(0);
                d.PageControl1->setCurrentWidget(d.Maps);
            }
        });
    }
    bool Cancelled() const override { return m_job.Cancelled(); }
    void ShowMap(const QImage& image) {
        Post([image](TFmReportGenerator& d) { d.ShowMap(image); });
    }

private:
    template <typename F>
    void Post(F f) {
        TFmReportGenerator* dialog = m_dialog;
        m_job.Post([dialog, f] { f(*dialog); });
    }
    TFmReportGenerator* m_dialog;
    JobProgress& m_job;
};

TFmReportGenerator::TFmReportGenerator(TFmQOMain& main, QWidget* parent)
    : QDialog(parent ? parent : &main), m_main(main), m_site(main.workspace().active().name) {
    setWindowTitle("Quillorbit Report Generator");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont("Arial", 8));

    Label4 = new QLabel(this);
    auto* label2 = new QLabel("Beginning Date", this);
    auto* label3 = new QLabel("Ending Date", this);
    DateTimePicker1 = new QDateEdit(QDate::currentDate(), this);
    DateTimePicker2 = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit* picker : {DateTimePicker1, DateTimePicker2})
        SetUpDatePicker(picker, QDate::currentDate());
    auto* label1 = new QLabel("Reports to Include", this);
    CheckListBox1 = new QListWidget(this);
    Button1 = new QPushButton("Build Now", this);
    Button3 = new QPushButton("Preview", this);
    btnCancel = new QPushButton("Cancel Build", this);
    Button2 = new QPushButton("Close", this);
    Button4 = new QPushButton("Select All", this);
    Button5 = new QPushButton("Deselect All", this);
    ThisGauge = new QProgressBar(this);
    AllGauge = new QProgressBar(this);
    ThisGauge->setFormat("This %p%");
    AllGauge->setFormat("All %p%");
    ThisGauge->setStyleSheet("QProgressBar::chunk { background: red; }");
    AllGauge->setStyleSheet("QProgressBar::chunk { background: blue; }");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (QPushButton* b : {Button1, Button3, btnCancel}) b->setEnabled(false);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    Maps = new QWidget;
    Maps->setObjectName("Maps");
    auto* mapsLayout = new QVBoxLayout(Maps);
    mapsLayout->setContentsMargins(0, 0, 0, 0);
    WorldMap1 = new QLabel(Maps);
    WorldMap1->setObjectName("WorldMap1");
    WorldMap1->setAlignment(Qt::AlignCenter);
    WorldMap1->setMinimumSize(1, 1);
    WorldMap1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    mapsLayout->addWidget(WorldMap1);
    PageControl1->addTab(Maps, "Maps");
    Chart1 = new QChartView;
    Chart1->setObjectName("Chart1");
    Chart1->setRenderHint(QPainter::Antialiasing);
    Chart1->chart()->legend()->hide();
    PageControl1->addTab(Chart1, "Charts");
    PageControl1->setMinimumHeight(260);
    Button1->setAutoDefault(false);

    // The stored selection of the site.
    const reports::SectionSelection stored =
        reports::LoadReportSelection(main.workspace().ReportsIniPath(), m_site);
    for (int n = 0; n < reports::kSectionCount; ++n) {
        auto* item = new QListWidgetItem(reports::SectionItemText(n), CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(stored[static_cast<size_t>(n)] ? Qt::Checked : Qt::Unchecked);
    }
    UpdateBuildNow();

    auto* grid = new QGridLayout;
    grid->addWidget(Label4, 0, 0, 1, 2);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(DateTimePicker1, 1, 1);
    grid->addWidget(label3, 2, 0);
    grid->addWidget(DateTimePicker2, 2, 1);
    grid->addWidget(label1, 3, 0, 1, 2);
    grid->addWidget(CheckListBox1, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Button4, Button5, Button1, Button3, btnCancel, Button2})
        buttons->addWidget(b);
    auto* gauges = new QHBoxLayout;
    gauges->addWidget(ThisGauge);
    gauges->addWidget(AllGauge);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(gauges);
    layout->addWidget(PageControl1, 2);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);

    connect(CheckListBox1, &QListWidget::itemChanged, this, [this] { UpdateBuildNow(); });
    connect(Button4, &QPushButton::clicked, this, [this] { SetAll(true); });
    connect(Button5, &QPushButton::clicked, this, [this] { SetAll(false); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { m_job.Cancel(); });
    connect(Button3, &QPushButton::clicked, this, [this] {
        if (!m_main.LastReportPath().isEmpty())
            m_main.OpenUrl(QUrl::fromLocalFile(m_main.LastReportPath()));
    });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFmReportGenerator::~TFmReportGenerator() = default;

void TFmReportGenerator::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Label4->text().isEmpty()) ExtractDates();
}

void TFmReportGenerator::ShowMap(const QImage& image) {
    m_map = image;
    PageControl1->setCurrentWidget(Maps);
    WorldMap1->setPixmap(QPixmap::fromImage(
        m_map.scaled(WorldMap1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TFmReportGenerator::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!m_map.isNull()) ShowMap(m_map);
}

void TFmReportGenerator::ExtractDates() {
    Label4->setText("Extracting date parameters...");
    auto range = reports::ExtractDateRange(m_main.workspace().db());
    if (!range) {
        Label4->setText("Log File contains no data");
        return;
    }
    Label4->setText(QString::fromStdString(reports::DateRangeLabel(*range)));
    if (*range) {
        DateTimePicker1->setDate(ToQDate((*range)->first));
        DateTimePicker2->setDate(ToQDate((*range)->second));
    }
}

void TFmReportGenerator::UpdateBuildNow() {
    bool any = false;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        any |= CheckListBox1->item(i)->checkState() == Qt::Checked;
    Button1->setEnabled(any);
}

void TFmReportGenerator::SetAll(bool checked) {
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    Button1->setEnabled(checked);
}

void TFmReportGenerator::Button1Click() {
    if (m_building) return;  // one build at a time
    store::Workspace& ws = m_main.workspace();
    reports::ReportRequest request;
    request.siteName = m_site;
    request.from = FromQDate(DateTimePicker1->date());
    request.to = FromQDate(DateTimePicker2->date());
    for (int n = 0; n < reports::kSectionCount; ++n)
        request.sections[static_cast<size_t>(n)] =
            CheckListBox1->item(n)->checkState() == Qt::Checked;
    request.outputDir = ws.SiteHtmlDir(m_site);
    request.tempDir = ws.TempDir();
    request.enginesIni = ws.EnginesIniPath();
    // Each chart shows on the page "Charts" as it is made; the clipboard keeps the last one.
    // Each map shows on the page "Maps" (it is drawn on the build's thread).
    QPointer<TFmReportGenerator> self(this);
    request.images = reports::MapImageMaker(
        ws.MapDataDir() / "wrldcmpl.dat",
        reports::ChartImageMaker([self](const charts::ChartData& data, const QImage& image) {
            if (!self) return;
            self->PageControl1->setCurrentWidget(self->Chart1);
            charts::ShowInView(*self->Chart1, data, QSizeF(self->Chart1->size()));
            QGuiApplication::clipboard()->setImage(image);
        }),
        [](int, const QImage& image, reports::ReportProgress& progress) {
            if (auto* p = dynamic_cast<Progress*>(&progress)) p->ShowMap(image);
        });
    if (request.to < request.from) {
        m_main.ShowError("alert.wav", reports::kReversedDatesMessage, this);
        return;
    }
    btnCancel->setEnabled(true);
    if (Status valid = reports::ValidateReportRequest(request); !valid.ok()) {
        m_main.Warn("alert.wav", QString::fromStdString(valid.message()), this);
        btnCancel->setEnabled(false);
        return;
    }
    AllGauge->setValue(0);
    ThisGauge->setValue(0);
    Memo1->clear();
    m_building = true;
    store::WorkspaceSnapshot snapshot = ws.Snapshot();
    auto outcome = std::make_shared<Result<reports::ReportOutcome>>(Status::Internal("not run"));
    m_job.Start(
        [this, snapshot, request, outcome](JobProgress& job) {
            Progress progress(this, job);
            Result<store::Database> db = store::Workspace::Connect(snapshot);
            if (!db)
                *outcome = db.status();
            else
                *outcome = reports::BuildReport(*db, request, progress);
        },
        [this, outcome](std::exception_ptr failure) {
            QString error;
            if (failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& e) {
                    error = e.what();
                }
            } else if (!outcome->ok()) {
                error = QString::fromStdString(outcome->status().message());
            }
            if (!error.isEmpty())
                Finish(false, error, QString(), false);
            else
                Finish(true, QString(), QString::fromStdString((*outcome)->defaultHtm.string()),
                       (*outcome)->previewAvailable);
        });
}

void TFmReportGenerator::Finish(bool ok, const QString& error, const QString& defaultHtm,
                                bool previewAvailable) {
    m_building = false;
    btnCancel->setEnabled(false);
    if (ok) {
        m_main.SetLastReportPath(defaultHtm);
        m_main.SetCommandEnabled(Command::PreviewReport, true);
        Button3->setEnabled(previewAvailable);
        m_main.PlayCue("alert.wav");
    } else {
        m_main.ShowError("error.wav", error, this);
    }
    emit buildFinished();
}

void TFmReportGenerator::WaitForBuild() {
    m_job.Wait();
    QCoreApplication::sendPostedEvents(this);
}

void TFmReportGenerator::done(int result) {
    if (m_building) {
        // Closing during a build ends it after the running section.
        m_job.Cancel();
        WaitForBuild();
    }
    reports::SectionSelection selection{};
    for (int n = 0; n < reports::kSectionCount; ++n)
        selection[static_cast<size_t>(n)] = CheckListBox1->item(n)->checkState() == Qt::Checked;
    reports::SaveReportSelection(m_main.workspace().ReportsIniPath(), m_site, selection);
    QDialog::done(result);
}

}  // namespace quill::app
