/*
 * Builds the active site's HTML report over a chosen date range and set of sections on a
 * background job, keeping the dialog responsive. The stored section selection and theme are read
 * on open and saved on every close, and the date pickers are filled from the hit database on first
 * show. Build Now gathers a ReportRequest, validates it and runs BuildReport on a connection made
 * from a workspace snapshot. The nested Progress class posts each log line, percent, section
 * change and map back to the widgets, and the finish callback hands the result to Finish.
 */
#include "app/reports/report_generator_dialog.h"

#include <QChartView>
#include <QClipboard>
#include <QComboBox>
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

#include "app/app_services.h"
#include "app/date_format.h"
#include "charts/chart_render.h"
#include "reports/chart_images.h"
#include "reports/map_images.h"
#include "reports/report_generator.h"
#include "store/hit_dates.h"
#include "store/workspace.h"

namespace quill::app {

// Hands the build's reports to the dialog through the job, and its cancel flag to the build.
class TFmReportGenerator::Progress : public reports::ReportProgress {
public:
    // Calls arrive on the build's thread, so none of them touches a widget directly. Each is
    // wrapped and handed to the job's Post, which runs it against the dialog.
    Progress(TFmReportGenerator* dialog, JobProgress& job) : m_dialog(dialog), m_job(job) {}
    void Log(const std::string& line) override {
        Post([line](TFmReportGenerator& d) {
            d.m_buildLog->appendPlainText(QString::fromStdString(line));
        });
    }
    void SetPercent(int percent) override {
        Post([percent](TFmReportGenerator& d) { d.m_buildGauge->setValue(percent); });
    }
    void SetSectionPercent(int percent) override {
        Post([percent](TFmReportGenerator& d) { d.m_sectionGauge->setValue(percent); });
    }
    // The section number indexes m_sections directly, because the list holds one item per section
    // in section order. The two counts passed in are unused here.
    void SectionStarted(int section, int, int) override {
        Post([section](TFmReportGenerator& d) {
            d.m_sections->setCurrentRow(section);
            d.m_sections->scrollToItem(d.m_sections->item(section));
            // A country section draws its map on the page "Maps" while the gauge runs.
            if (reports::SectionImageKind(section) == reports::SectionImage::Map) {
                d.m_sectionGauge->setValue(0);
                d.m_imagePages->setCurrentWidget(d.m_mapsPage);
            }
        });
    }
    // Read straight from the job instead of being posted, so the build sees Cancel Build as soon
    // as it is set.
    bool Cancelled() const override { return m_job.Cancelled(); }
    // Not part of ReportProgress: the map callback in BuildNowClicked reaches it by casting the
    // progress it is given.
    void ShowMap(const QImage& image) {
        Post([image](TFmReportGenerator& d) { d.ShowMap(image); });
    }

private:
    template <typename F>
    void Post(F f) {
        // The pointer is copied out so that the queued lambda does not depend on this Progress
        // object, which lives only as long as the build.
        TFmReportGenerator* dialog = m_dialog;
        m_job.Post([dialog, f] { f(*dialog); });
    }
    TFmReportGenerator* m_dialog;
    JobProgress& m_job;
};

TFmReportGenerator::TFmReportGenerator(AppServices& services, QWidget* parent)
    : QDialog(parent ? parent : &services.window()),
      m_services(services),
      m_site(services.workspace().active().name) {
    setWindowTitle("Quillorbit Report Generator");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont("Arial", 8));

    m_dateStatus = new QLabel(this);
    m_dateStatus->setObjectName("Label4");
    auto* label2 = new QLabel("Beginning Date", this);
    auto* label3 = new QLabel("Ending Date", this);
    m_begDate = new QDateEdit(QDate::currentDate(), this);
    m_begDate->setObjectName("DateTimePicker1");
    m_endDate = new QDateEdit(QDate::currentDate(), this);
    m_endDate->setObjectName("DateTimePicker2");
    for (QDateEdit* picker : {m_begDate, m_endDate}) SetUpDatePicker(picker, QDate::currentDate());
    auto* label1 = new QLabel("Reports to Include", this);
    m_sections = new QListWidget(this);
    m_sections->setObjectName("CheckListBox1");
    auto* themeLabel = new QLabel("Report &theme", this);
    m_theme = new QComboBox(this);
    m_theme->setObjectName("ReportTheme");
    // Each entry's data holds its theme as an int. The stored theme is looked up by that data, and
    // BuildNowClicked and done cast it back.
    for (reports::ReportTheme theme : {reports::ReportTheme::Classic, reports::ReportTheme::Modern})
        m_theme->addItem(reports::ReportThemeName(theme), static_cast<int>(theme));
    m_theme->setCurrentIndex(m_theme->findData(
        static_cast<int>(reports::LoadReportTheme(services.workspace().ReportsIniPath(), m_site))));
    m_theme->setToolTip(
        "Classic: the frameset with images. Modern: one self-contained page "
        "with charts and map inline.");
    themeLabel->setBuddy(m_theme);
    m_buildNow = new QPushButton("Build Now", this);
    m_buildNow->setObjectName("Button1");
    m_preview = new QPushButton("Preview", this);
    m_preview->setObjectName("Button3");
    m_cancelBuild = new QPushButton("Cancel Build", this);
    m_cancelBuild->setObjectName("btnCancel");
    m_close = new QPushButton("Close", this);
    m_close->setObjectName("Button2");
    m_selectAll = new QPushButton("Select All", this);
    m_selectAll->setObjectName("Button4");
    m_deselectAll = new QPushButton("Deselect All", this);
    m_deselectAll->setObjectName("Button5");
    m_sectionGauge = new QProgressBar(this);
    m_sectionGauge->setObjectName("ThisGauge");
    m_buildGauge = new QProgressBar(this);
    m_buildGauge->setObjectName("AllGauge");
    m_sectionGauge->setFormat("This %p%");
    m_buildGauge->setFormat("All %p%");
    m_sectionGauge->setStyleSheet("QProgressBar::chunk { background: red; }");
    m_buildGauge->setStyleSheet("QProgressBar::chunk { background: blue; }");
    m_buildLog = new QPlainTextEdit(this);
    m_buildLog->setObjectName("Memo1");
    m_buildLog->setReadOnly(true);
    m_buildLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_buildLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // UpdateBuildNow below enables Build Now once a section is checked. Preview waits for a
    // finished build that has a preview, and Cancel Build waits for a running build.
    for (QPushButton* b : {m_buildNow, m_preview, m_cancelBuild}) b->setEnabled(false);
    m_imagePages = new QTabWidget(this);
    m_imagePages->setObjectName("PageControl1");
    m_mapsPage = new QWidget;
    m_mapsPage->setObjectName("Maps");
    auto* mapsLayout = new QVBoxLayout(m_mapsPage);
    mapsLayout->setContentsMargins(0, 0, 0, 0);
    m_mapView = new QLabel(m_mapsPage);
    m_mapView->setObjectName("WorldMap1");
    m_mapView->setAlignment(Qt::AlignCenter);
    m_mapView->setMinimumSize(1, 1);
    // The Ignored size policy keeps a large pixmap from growing the label and the dialog; ShowMap
    // scales the image to the label instead.
    m_mapView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Empty until a build draws into them: said, rather than left blank.
    m_mapView->setText("The report's maps show here while it is built.");
    mapsLayout->addWidget(m_mapView);
    m_imagePages->addTab(m_mapsPage, "Maps");
    // Created without a parent; addTab below gives it one.
    m_chartView = new QChartView;
    m_chartView->setObjectName("Chart1");
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->chart()->legend()->hide();
    m_chartView->chart()->setTitle("The report's charts show here while it is built.");
    m_imagePages->addTab(m_chartView, "Charts");
    m_imagePages->setMinimumHeight(260);
    m_buildNow->setAutoDefault(false);

    // The stored selection of the site, or every section when none is stored.
    const reports::SectionSelection stored =
        reports::DefaultReportSelection(services.workspace().ReportsIniPath(), m_site);
    // Item n stands for section n. Building the request, saving the selection and SectionStarted
    // all rely on this order.
    for (int n = 0; n < reports::kSectionCount; ++n) {
        auto* item = new QListWidgetItem(reports::SectionItemText(n), m_sections);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(stored[static_cast<size_t>(n)] ? Qt::Checked : Qt::Unchecked);
    }
    UpdateBuildNow();

    auto* grid = new QGridLayout;
    grid->addWidget(m_dateStatus, 0, 0, 1, 2);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(m_begDate, 1, 1);
    grid->addWidget(label3, 2, 0);
    grid->addWidget(m_endDate, 2, 1);
    grid->addWidget(label1, 3, 0, 1, 2);
    grid->addWidget(m_sections, 4, 0, 1, 2);
    grid->addWidget(themeLabel, 5, 0);
    grid->addWidget(m_theme, 5, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b :
         {m_selectAll, m_deselectAll, m_buildNow, m_preview, m_cancelBuild, m_close})
        buttons->addWidget(b);
    auto* gauges = new QHBoxLayout;
    gauges->addWidget(m_sectionGauge);
    gauges->addWidget(m_buildGauge);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(gauges);
    layout->addWidget(m_imagePages, 2);
    layout->addWidget(m_buildLog, 1);
    layout->addLayout(buttons);

    // Checking or unchecking any item re-evaluates whether Build Now is enabled.
    connect(m_sections, &QListWidget::itemChanged, this, [this] { UpdateBuildNow(); });
    connect(m_selectAll, &QPushButton::clicked, this, [this] { SetAll(true); });
    connect(m_deselectAll, &QPushButton::clicked, this, [this] { SetAll(false); });
    connect(m_buildNow, &QPushButton::clicked, this, [this] { BuildNowClicked(); });
    // Only sets the job's cancel flag. The build stops at its next check, and Finish resets the
    // buttons.
    connect(m_cancelBuild, &QPushButton::clicked, this, [this] { m_job.Cancel(); });
    connect(m_preview, &QPushButton::clicked, this, [this] {
        // Opens the last built report's main page as a local file URL; with no report yet, the
        // click does nothing.
        if (!m_services.LastReportPath().isEmpty())
            m_services.OpenUrl(QUrl::fromLocalFile(m_services.LastReportPath()));
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

TFmReportGenerator::~TFmReportGenerator() = default;

void TFmReportGenerator::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The label is empty only until the first ExtractDates, so the dates are read once, on the
    // first show, and not on later shows of the same dialog.
    if (m_dateStatus->text().isEmpty()) ExtractDates();
}

void TFmReportGenerator::ShowMap(const QImage& image) {
    // The full-size image is kept so that each resize scales from the original rather than from an
    // already scaled pixmap.
    m_map = image;
    m_imagePages->setCurrentWidget(m_mapsPage);
    m_mapView->setPixmap(QPixmap::fromImage(
        m_map.scaled(m_mapView->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TFmReportGenerator::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Fits the last map to the label's new size; before any map has been drawn there is nothing to
    // scale.
    if (!m_map.isNull()) ShowMap(m_map);
}

// range is a Result holding an optional date pair. A failed read sets the "no data" text and
// leaves the pickers at today. A read with no dates sets the label from DateRangeLabel and also
// leaves the pickers alone. Only a found pair moves the pickers, to its first and last day.
void TFmReportGenerator::ExtractDates() {
    m_dateStatus->setText("Extracting date parameters...");
    auto range = store::HitDateRange(m_services.workspace().db());
    if (!range) {
        m_dateStatus->setText("Log File contains no data");
        return;
    }
    m_dateStatus->setText(QString::fromStdString(reports::DateRangeLabel(*range)));
    if (*range) {
        m_begDate->setDate(ToQDate((*range)->first));
        m_endDate->setDate(ToQDate((*range)->second));
    }
}

// Build Now is enabled when at least one section is checked; with none checked, a build cannot
// start.
void TFmReportGenerator::UpdateBuildNow() {
    bool any = false;
    for (int i = 0; i < m_sections->count(); ++i)
        any |= m_sections->item(i)->checkState() == Qt::Checked;
    m_buildNow->setEnabled(any);
}

void TFmReportGenerator::SetAll(bool checked) {
    for (int i = 0; i < m_sections->count(); ++i)
        m_sections->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    // Sets Build Now directly to match the new state: all checked enables it, none checked
    // disables it.
    m_buildNow->setEnabled(checked);
}

void TFmReportGenerator::BuildNowClicked() {
    if (m_building) return;  // one build at a time
    store::Workspace& ws = m_services.workspace();
    reports::ReportRequest request;
    request.siteName = m_site;
    request.from = FromQDate(m_begDate->date());
    request.to = FromQDate(m_endDate->date());
    for (int n = 0; n < reports::kSectionCount; ++n)
        request.sections[static_cast<size_t>(n)] = m_sections->item(n)->checkState() == Qt::Checked;
    request.outputDir = ws.SiteHtmlDir(m_site);
    request.tempDir = ws.TempDir();
    request.enginesIni = ws.EnginesIniPath();
    request.theme = static_cast<reports::ReportTheme>(m_theme->currentData().toInt());
    request.mapFile = ws.MapDataDir() / "wrldcmpl.dat";
    request.modernSpiders = ws.settings().modernSpiders;
    // Each chart shows on the page "Charts" as it is made; the clipboard keeps the last one.
    // Each map shows on the page "Maps" (it is drawn on the build's thread).
    QPointer<TFmReportGenerator> self(this);
    // The chart and map makers are chained. Charts go to the Charts page through a QPointer, which
    // turns the callback into a no-op once the dialog is gone. Maps reach the dialog only when the
    // build's progress object is this file's Progress, through its posting ShowMap.
    request.images = reports::MapImageMaker(
        request.mapFile,
        reports::ChartImageMaker([self](const charts::ChartData& data, const QImage& image) {
            if (!self) return;
            self->m_imagePages->setCurrentWidget(self->m_chartView);
            charts::ShowInView(*self->m_chartView, data, QSizeF(self->m_chartView->size()));
            QGuiApplication::clipboard()->setImage(image);
        }),
        [](int, const QImage& image, reports::ReportProgress& progress) {
            if (auto* p = dynamic_cast<Progress*>(&progress)) p->ShowMap(image);
        });
    // Example: a range from 10 March to 1 March is refused here with kReversedDatesMessage before
    // any button or gauge changes; equal dates pass.
    if (request.to < request.from) {
        m_services.ShowError("alert.wav", reports::kReversedDatesMessage, this);
        return;
    }
    // Enabled before validation and turned off again if validation fails, so it stays on only for
    // a build that has started.
    m_cancelBuild->setEnabled(true);
    if (Status valid = reports::ValidateReportRequest(request); !valid.ok()) {
        m_services.Warn("alert.wav", QString::fromStdString(valid.message()), this);
        m_cancelBuild->setEnabled(false);
        return;
    }
    m_buildGauge->setValue(0);
    m_sectionGauge->setValue(0);
    m_buildLog->clear();
    m_building = true;
    // The snapshot is taken here on the dialog's thread. The job connects its own database from it
    // rather than sharing the workspace's connection.
    store::WorkspaceSnapshot snapshot = ws.Snapshot();
    // Shared by the job and the finish callback, which each hold their own copy of the pointer.
    // The "not run" status remains if the job never assigns a result.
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
            // An exception from the job takes priority over the outcome. Otherwise a failed status
            // supplies its message, and a success passes the main page and preview flag to Finish.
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
    // Runs for success and failure alike, so the build flag and Cancel Build are always reset
    // before buildFinished is emitted.
    m_building = false;
    m_cancelBuild->setEnabled(false);
    if (ok) {
        // The new main page becomes the report that Preview, publishing and distribution read
        // through LastReportPath, and the app's preview command is enabled.
        m_services.SetLastReportPath(defaultHtm);
        m_services.SetCommandEnabled(Command::PreviewReport, true);
        m_preview->setEnabled(previewAvailable);
        m_services.PlayCue("alert.wav");
    } else {
        m_services.ShowError("error.wav", error, this);
    }
    emit buildFinished();
}

void TFmReportGenerator::WaitForBuild() {
    // Blocks until the job ends, then delivers the events already posted to this dialog, so queued
    // updates for it run before the caller continues.
    m_job.Wait();
    QCoreApplication::sendPostedEvents(this);
}

// Every way of closing ends here: accept, reject, the Close button and the title bar's close
// button. A running build is cancelled and waited for first. Then the checked sections and the
// theme are saved for the site, whether or not anything was built.
void TFmReportGenerator::done(int result) {
    if (m_building) {
        // Closing during a build ends it after the running section.
        m_job.Cancel();
        WaitForBuild();
    }
    reports::SectionSelection selection{};
    for (int n = 0; n < reports::kSectionCount; ++n)
        selection[static_cast<size_t>(n)] = m_sections->item(n)->checkState() == Qt::Checked;
    reports::SaveReportSelection(m_services.workspace().ReportsIniPath(), m_site, selection);
    reports::SaveReportTheme(m_services.workspace().ReportsIniPath(), m_site,
                             static_cast<reports::ReportTheme>(m_theme->currentData().toInt()));
    QDialog::done(result);
}

}  // namespace quill::app
