// The Charts page.
//
// Contract (see command_files.h): InstallChartCommands installs the handlers with
// main.SetHandler(Command::..., ...). CreateChartsPage builds the page content. Commands of this
// file: ChartPrint, ChartRefresh, ChartSelect, ChartSave.
#include <QWidget>

#include "app/charts/chart_page.h"
#include "app/commands/command_files.h"
#include "app/main_window.h"

namespace quill::app {

QWidget* CreateChartsPage(TFmQOMain& main) {
    return new ChartPage(main.services());
}

void InstallChartCommands(TFmQOMain& main) {
    auto* page = qobject_cast<ChartPage*>(main.pageWidget(Page::Charts));
    if (!page) return;
    main.SetHandler(Command::ChartPrint, [page] { page->Print(); });
    main.SetHandler(Command::ChartRefresh, [page] { page->Refresh(); });
    main.SetHandler(Command::ChartSelect, [page] { page->Select(); });
    main.SetHandler(Command::ChartSave, [page] { page->Save(); });
}

}  // namespace quill::app
