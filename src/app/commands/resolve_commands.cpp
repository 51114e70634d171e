// Name resolution in the main window.
//
// Contract (see command_files.h): InstallResolveCommands installs the handlers with
// main.SetHandler(Command::..., ...). Commands of this file: ResolveIP, ViewDnsData, ExportDns,
// ImportDns, Whois.
#include <QWidget>

#include "app/commands/command_files.h"
#include "app/main_window.h"
#include "app/resolve/dns_data_dialog.h"
#include "app/resolve/resolve_dialog.h"
#include "app/resolve/whois_dialog.h"

namespace quill::app {

void InstallResolveCommands(TFmQOMain& main) {
    main.SetHandler(Command::ResolveIP, [&main] { ResolveIPAddresses(main); });
    main.SetHandler(Command::ViewDnsData, [&main] { ViewDnsData(main); });
    main.SetHandler(Command::ExportDns, [&main] { ExportDnsData(main); });
    main.SetHandler(Command::ImportDns, [&main] { ImportDnsData(main); });
    main.SetHandler(Command::Whois, [&main] {
        TFmWhois dialog(WhoisServerItems(), &main);
        dialog.exec();
    });
}

}  // namespace quill::app
