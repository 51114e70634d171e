// TFmReportGenerator: the Build Report dialog. It collects the date range and the sections,
// runs reports::BuildReport on a worker thread with a connection of its own, and shows the
// build log, the gauge of the current section ("This") and of the whole build ("All").
#pragma once

#include <QDialog>
#include <QImage>
#include <atomic>
#include <memory>
#include <thread>

#include "app/worker.h"

class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace quill::app {

class AppServices;

class TFmReportGenerator : public QDialog {
    Q_OBJECT
public:
    explicit TFmReportGenerator(AppServices& services, QWidget* parent = nullptr);
    ~TFmReportGenerator() override;

    // "Valid dates are ..." or why there are none.
    QLabel* dateStatus() const { return m_dateStatus; }
    QDateEdit* begDate() const { return m_begDate; }
    QDateEdit* endDate() const { return m_endDate; }
    // The sections, checkable.
    QListWidget* sections() const { return m_sections; }
    // The site's report theme: "Classic" or "Modern" (stored when the dialog closes).
    QComboBox* themeChoice() const { return m_theme; }
    QPushButton* buildNowButton() const { return m_buildNow; }
    QPushButton* previewButton() const { return m_preview; }
    QPushButton* cancelBuildButton() const { return m_cancelBuild; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* selectAllButton() const { return m_selectAll; }
    QPushButton* deselectAllButton() const { return m_deselectAll; }
    QProgressBar* sectionGauge() const { return m_sectionGauge; }  // "This"
    QProgressBar* buildGauge() const { return m_buildGauge; }      // "All"
    QPlainTextEdit* buildLog() const { return m_buildLog; }
    // Where the build shows its images as they are made: the page "Maps" holds the map of
    // the country section being built, the page "Charts" the last chart.
    QTabWidget* imagePages() const { return m_imagePages; }
    QWidget* mapsPage() const { return m_mapsPage; }
    QLabel* mapView() const { return m_mapView; }
    QChartView* chartView() const { return m_chartView; }

    // The first activation's work: the date range of the site's hits.
    void ExtractDates();
    // Build Now. Returns at once; the build goes on on a worker thread.
    void BuildNowClicked();
    bool Building() const { return m_building; }
    // Waits for a running build (tests, closing).
    void WaitForBuild();

signals:
    void buildFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    class Progress;
    void UpdateBuildNow();
    void SetAll(bool checked);
    void Finish(bool ok, const QString& error, const QString& defaultHtm, bool previewAvailable);
    void ShowMap(const QImage& image);

    QLabel* m_dateStatus;
    QDateEdit* m_begDate;
    QDateEdit* m_endDate;
    QListWidget* m_sections;
    QComboBox* m_theme;
    QPushButton* m_buildNow;
    QPushButton* m_preview;
    QPushButton* m_cancelBuild;
    QPushButton* m_close;
    QPushButton* m_selectAll;
    QPushButton* m_deselectAll;
    QProgressBar* m_sectionGauge;
    QProgressBar* m_buildGauge;
    QPlainTextEdit* m_buildLog;
    QTabWidget* m_imagePages;
    QWidget* m_mapsPage;
    QLabel* m_mapView;
    QChartView* m_chartView;

    AppServices& m_services;
    std::string m_site;
    BackgroundJob m_job;
    QImage m_map;  // the last map image, drawn to fit m_mapView
    bool m_building = false;
};

}  // namespace quill::app
