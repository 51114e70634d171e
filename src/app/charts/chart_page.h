// ChartPage: the content of the Charts page. The command buttons, and the chart `Chart1`
// in a scrolling area (a chart of many names grows taller than the page). Refresh answers
// the date range on the user-interface thread, then runs the chart's statement and
// aggregation on a worker thread under the progress window.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "charts/chart_data.h"
#include "query/macro_expansion.h"

class QChartView;
class QPrinter;
class QScrollArea;

namespace quill::app {

class AppServices;
class TFmSelectChart;

class ChartPage : public QWidget {
    Q_OBJECT
public:
    explicit ChartPage(AppServices& services, QWidget* parent = nullptr);

    // The commands of the page.
    void Refresh();
    void Select();
    void Print();
    void Save();

    int ChartType() const { return m_type; }
    bool MultiSeries() const { return m_multi; }
    void SetChart(int type, bool multiSeries) {
        m_type = type;
        m_multi = multiSeries;
    }
    // The chart shown; nullopt until a refresh found rows.
    const std::optional<charts::ChartData>& Shown() const { return m_data; }
    void Show(const charts::ChartData& data);
    QChartView* chartView() const { return m_view; }
    // The picture of the chart as the page shows it (Save and the clipboard).
    QImage Picture() const;
    // Writes the chart as Save does: GIF for a ".gif" name in any letter case, else a Windows
    // bitmap. The clipboard receives the picture too.
    Status SaveTo(const std::filesystem::path& file);

    // What tests replace: the macro answers, the dialogs.
    using PrompterFn = std::function<std::unique_ptr<query::Prompter>()>;
    void SetMacroPrompter(PrompterFn fn) { m_prompter = std::move(fn); }
    void SetSelectRunner(std::function<bool(TFmSelectChart&)> fn) { m_runSelect = std::move(fn); }
    void SetSaveChooser(std::function<QString()> fn) { m_chooseSave = std::move(fn); }
    void SetPrinterChooser(std::function<bool(QPrinter&)> fn) { m_choosePrinter = std::move(fn); }

protected:
    // The chart follows the scroll area's viewport, which gets its size only once the page is
    // shown and changes with the page.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FitView();

    AppServices& m_services;
    int m_type = 0;
    bool m_multi = false;
    std::optional<charts::ChartData> m_data;
    QScrollArea* m_scroll;
    QChartView* m_view;
    PrompterFn m_prompter;
    std::function<bool(TFmSelectChart&)> m_runSelect;
    std::function<QString()> m_chooseSave;
    std::function<bool(QPrinter&)> m_choosePrinter;
};

}  // namespace quill::app
