// Name resolution in the main window.
//
// Contract (see command_files.h): InstallResolveCommands installs the handlers with
// main.SetHandler(Command::..., ...). Commands of this file: ResolveIP, ViewDnsData, ExportDns,
// ImportDns, CountriesByAddress, Whois.
#include <QWidget>

#include "app/worker.h"
#include "base/number_format.h"
#include "resolve/address_countries.h"
#include "store/country_database.h"
#include "store/workspace.h"

#include "app/commands/command_files.h"
#include "app/main_window.h"
#include "app/resolve/dns_data_dialog.h"
#include "app/resolve/resolve_dialog.h"
#include "app/resolve/whois_dialog.h"

namespace quill::app {

namespace {

// Converts the core's std::string texts for the Qt message boxes.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Gives the active site's stored hits the countries of the country-by-address database, on
// a worker with its own connection, with progress and Cancel.
void ApplyCountriesByAddress(TFmQOMain& main) {
    // The snapshot is taken on the UI thread and handed to the worker, which must not touch the
    // workspace itself.
    store::Workspace& ws = main.workspace();
    const store::WorkspaceSnapshot snapshot = ws.Snapshot();
    // An empty site name means no active site; the command then does nothing, without a message.
    if (snapshot.site.name.empty()) return;
    auto database =
        store::CountryDatabase::Open(store::CountryDatabasePath(snapshot.settings, snapshot.root));
    // A database that cannot be opened ends the command with its status message, before the user
    // is asked anything.
    if (!database.ok()) {
        main.services().ShowError(QStringLiteral("error.wav"), Q(database.status().message()));
        return;
    }
    const store::CountryDatabaseInfo& info = (*database)->info();
    // Declining returns before any hit is changed.
    if (!main.services().Ask(
            QStringLiteral("alert.wav"),
            QStringLiteral("The hits of %1 will get the countries of %2 (built %3). "
                           "Continue ?")
                .arg(Q(snapshot.site.name), Q(info.file.filename().string()), Q(info.buildDate))))
        return;
    // Read here, before the worker starts, and captured by reference into the job, which runs
    // while this frame waits.
    const std::vector<std::string> codes = ws.CountryCodes(), names = ws.CountryNames();
    WorkOptions options;
    options.cancellable = true;
    // Starts as an empty summary only so that the catch below has something to assign to.
    Result<resolve::AddressCountrySummary> result = resolve::AddressCountrySummary{};
    // An Error thrown out of the job is turned into a status, so a thrown error and a returned one
    // take the same error path.
    try {
        result = RunWithProgress(
            main.services().progressWindow(), QStringLiteral("Countries by Address..."), options,
            [&](Progress& p) -> Result<resolve::AddressCountrySummary> {
                // The worker opens its own connection from the snapshot; if that fails, its status
                // is the job's result.
                QUILL_ASSIGN_OR_RETURN(store::Database db, store::Workspace::Connect(snapshot));
                return resolve::ApplyCountryDatabase(db, **database, codes, names, p);
            });
    } catch (const Error& e) {
        result = e.status();
    }
    if (!result.ok()) {
        main.services().ShowError(QStringLiteral("error.wav"), Q(result.status().message()));
        return;
    }
    // A cancelled run still reports how many hits it had already updated, with " (cancelled)"
    // after the count.
    main.services().Inform(QStringLiteral("gotit.wav"),
                           Q(FormatCount(result->hitsUpdated)) + QStringLiteral(" hits updated") +
                               (result->cancelled ? QStringLiteral(" (cancelled)") : QString()));
}

}  // namespace

// Every handler but Whois gets only the services. Whois is parented to the main window and takes
// the server list from WhoisServerItems.
void InstallResolveCommands(TFmQOMain& main) {
    main.SetHandler(Command::ResolveIP, [&main] { ResolveIPAddresses(main.services()); });
    main.SetHandler(Command::ViewDnsData, [&main] { ViewDnsData(main.services()); });
    main.SetHandler(Command::ExportDns, [&main] { ExportDnsData(main.services()); });
    main.SetHandler(Command::ImportDns, [&main] { ImportDnsData(main.services()); });
    main.SetHandler(Command::CountriesByAddress, [&main] { ApplyCountriesByAddress(main); });
    main.SetHandler(Command::Whois, [&main] {
        TFmWhois dialog(WhoisServerItems(), &main);
        dialog.exec();
    });
}

}  // namespace quill::app
