/*
 * Shows the Charts page, answers its macro prompts with the active site's whole-period values, and
 * saves one window picture per chart type, one of chart 4 with the second SetChart argument set,
 * and one of the Select Chart dialog. Nothing is written when the page or those values are
 * missing.
 */
#include "app/screenshots/screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>

#include "app/charts/chart_page.h"
#include "app/charts/select_chart_dialog.h"
#include "app/main_window.h"
#include "query/parameter_lists.h"
#include "reports/report_generator.h"
#include "store/workspace.h"

namespace quill::app {

void WriteChartScreenshots(TFmQOMain& main, const QDir& dir) {
    auto* page = qobject_cast<ChartPage*>(main.pageWidget(Page::Charts));
    if (!page) return;
    std::optional<query::MacroValues> whole = WholePeriodValues(main.workspace());
    if (!whole) return;
    const query::MacroValues values = *whole;
    // Each prompt gets a new prompter holding a copy of the values, so Refresh asks no user.
    page->SetMacroPrompter([values] { return std::make_unique<query::ValuePrompter>(values); });
    main.ShowPage(Page::Charts);
    auto settle = [] {
        // Three rounds let the layout and paint events that Refresh queued run before the grab.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    };
    auto shot = [&](const QString& name) {
        settle();
        main.grab().save(dir.filePath(name + QStringLiteral(".png")));
    };
    for (int type = 0; type < charts::kChartTypeCount; ++type) {
        page->SetChart(type, false);
        page->Refresh();
        // Width 2 with '0' padding: type 3 gives "chart-type-03.png".
        shot(QStringLiteral("chart-type-%1").arg(type, 2, 10, QLatin1Char('0')));
    }
    page->SetChart(4, true);
    page->Refresh();
    shot(QStringLiteral("chart-type-04-multi"));

    TFmSelectChart select(&main);
    select.chartList()->setCurrentIndex(1);
    select.show();
    settle();
    select.grab().save(dir.filePath(QStringLiteral("dialog-select-chart.png")));
    select.hide();
    // The Log Data page is shown again once the pictures are taken.
    main.ShowPage(Page::LogData);
}

}  // namespace quill::app
