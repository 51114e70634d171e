// The Queries page and its commands.
//
// Contract (see command_files.h): InstallQueryCommands installs the handlers with
// main.SetHandler(Command::..., ...). CreateQueriesPage builds the page content. Commands of this
// file: QueryOpen, QuerySave, QueryRun, QueryEdit, QueryNew, QueryDelete, QueryPrint, QueryExport;
// the query status line through main.SetQueryStatus.
#include <QWidget>

#include "app/commands/command_files.h"
#include "app/main_window.h"
#include "app/query/query_page.h"

namespace quill::app {

QWidget* CreateQueriesPage(TFmQOMain& main) {
    return new QueryPage(main.services());
}

void InstallQueryCommands(TFmQOMain& main) {
    auto* page = qobject_cast<QueryPage*>(main.pageWidget(Page::Queries));
    if (!page) return;
    main.SetHandler(Command::QueryOpen, [page] { page->OpenFromBook(); });
    main.SetHandler(Command::QuerySave, [page] { page->SaveToBook(); });
    main.SetHandler(Command::QueryRun, [page] { page->RunQuery(); });
    main.SetHandler(Command::QueryEdit, [page] { page->EditQuery(); });
    main.SetHandler(Command::QueryNew, [page] { page->NewQuery(); });
    main.SetHandler(Command::QueryDelete, [page] { page->DeleteFromBook(); });
    main.SetHandler(Command::QueryPrint, [page] { page->Print(); });
    main.SetHandler(Command::QueryExport, [page] { page->Export(); });
    // Until a query was created or opened there is nothing to edit, save, run or export.
    for (Command c :
         {Command::QuerySave, Command::QueryRun, Command::QueryEdit, Command::QueryExport})
        main.services().SetCommandEnabled(c, false);

    // The result belongs to the site it was run on.
    QObject::connect(&main.services(), &AppServices::activeSiteChanged, page, [&main, page] {
        if (main.CurrentPage() == Page::Queries) page->CloseResult();
    });
    QObject::connect(&main.services(), &AppServices::queriesMustClose, page,
                     [page] { page->CloseResult(); });
}

}  // namespace quill::app
