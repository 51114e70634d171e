// quillorbit-screenshots: opens the desktop program on a workspace, writes the review
// pictures and quits.
//
//   quillorbit-screenshots --workspace DIR --out DIR [--large-log FILE]
#include <QString>
#include <iostream>
#include <optional>
#include <string>

#include "app/desktop.h"
#include "app/screenshots/screenshots.h"

int main(int argc, char** argv) {
    std::optional<std::string> workspace;
    QString out;
    QString largeLog;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--workspace" && hasValue) {
            workspace = argv[++i];
        } else if (arg == "--out" && hasValue) {
            out = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--large-log" && hasValue) {
            largeLog = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::cerr << "usage: quillorbit-screenshots --workspace DIR --out DIR "
                         "[--large-log FILE]\n";
            return 2;
        }
    }
    if (!workspace || out.isEmpty()) {
        std::cerr << "quillorbit-screenshots: --workspace and --out are required\n";
        return 2;
    }
    // Qt reads its own options from the command line; these are not among them.
    int qtArgc = 1;
    return quill::app::RunDesktop(qtArgc, argv, workspace, [&](quill::app::TFmQOMain& main) {
        quill::app::WriteScreenshots(main, out, largeLog);
    });
}
