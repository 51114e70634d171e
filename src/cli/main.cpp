// The program: the desktop window without a command, the command-line front end with one.
#include <langinfo.h>
#include <unistd.h>

#include <QCoreApplication>
#include <clocale>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/short_date.h"
#include "cli/command.h"

#if defined(QUILL_HAVE_APP) || defined(QUILL_HAVE_DRAWING)
#include <QApplication>
#endif
#ifdef QUILL_HAVE_APP
#include "app/desktop.h"
#include "store/keyring_secret_store.h"
#endif

// Dates in reports and messages follow LC_TIME's short date format; the C locale, which
// nobody chose, keeps the program's default.
static void UseDateFormatOfLcTime() {
    const char* locale = std::setlocale(LC_TIME, "");
    if (!locale || std::strcmp(locale, "C") == 0 || std::strncmp(locale, "C.", 2) == 0 ||
        std::strcmp(locale, "POSIX") == 0)
        return;
    quill::SetShortDatePattern(quill::PatternFromStrftime(nl_langinfo(D_FMT)));
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const quill::cli::LeadingOptions leading = quill::cli::ParseLeadingOptions(args);
    const bool hasCommand = leading.next < args.size();
    const std::string command = hasCommand ? args[leading.next] : std::string();
#ifdef QUILL_HAVE_APP
    if (!hasCommand) return quill::app::RunDesktop(argc, argv, leading.workspace);
#else
    (void)hasCommand;  // no desktop program: a bare command line gets the usage
#endif
    std::unique_ptr<QCoreApplication> app;
#if defined(QUILL_HAVE_APP) || defined(QUILL_HAVE_DRAWING)
    // Commands that draw charts or maps need a GUI application (also in a build of the engine
    // modules without the desktop program); it draws offscreen unless the user chose a
    // platform, so they run without a display.
    if (command == "chart" || command == "report" || command == "map-image" || command == "map") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    }
#endif
#ifdef QUILL_HAVE_APP
    quill::store::UseKeyringWhenAvailable();
#endif
    if (!app) app = std::make_unique<QCoreApplication>(argc, argv);
    UseDateFormatOfLcTime();
    quill::cli::Context ctx{std::cout, std::cerr};
    ctx.stdoutIsTerminal = isatty(STDOUT_FILENO);
    ctx.stderrIsTerminal = isatty(STDERR_FILENO);
    return quill::cli::RunCommandLine(ctx, args);
}
