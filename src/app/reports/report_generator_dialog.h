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
class QDateEdit;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace quill::app {

class TFmQOMain;

class TFmReportGenerator : public QDialog {
    Q_OBJECT
public:
    explicit TFmReportGenerator(TFmQOMain& main, QWidget* parent = nullptr);
    ~TFmReportGenerator() override;

    QLabel* Label4 = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    QListWidget* CheckListBox1 = nullptr;
    QPushButton* Button1 = nullptr;    // Build Now
    QPushButton* Button3 = nullptr;    // Preview
    QPushButton* btnCancel = nullptr;  // Cancel Build
    QPushButton* Button2 = nullptr;    // Close
    QPushButton* Button4 = nullptr;    // Select All
    QPushButton* Button5 = nullptr;    // Deselect All
    QProgressBar* ThisGauge = nullptr;
    QProgressBar* AllGauge = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    // Where the build shows its images as they are made: the page "Maps" holds the map of
    // the country section being built (WorldMap1), the page "Charts" holds Chart1.
    QTabWidget* PageControl1 = nullptr;
    QWidget* Maps = nullptr;
    QLabel* WorldMap1 = nullptr;
    QChartView* Chart1 = nullptr;

    // The first activation's work: the date range of the site's hits.
    void ExtractDates();
    // Build Now. Returns at once; the build goes on on a worker thread.
    void Button1Click();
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

    TFmQOMain& m_main;
    std::string m_site;
    BackgroundJob m_job;
    QImage m_map;  // the last map image, drawn to fit WorldMap1
    bool m_building = false;
};

}  // namespace quill::app
