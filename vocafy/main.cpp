// SPDX-License-Identifier: GPL-3.0-or-later
#include "vocafy/core/CommandLine.h"
#include "vocafy/core/Contact.h"
#include "vocafy/gui/Services.h"
#include "vocafy/gui/VocafyWindow.h"

#include <QApplication>
#include <QTranslator>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Qt aborts when it finds no display; telling how to work without one is
// kinder.
bool haveDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        return vocafy::runCommandLine(arguments, std::cout, std::cerr);
    }
    if (!haveDisplay()) {
        std::cerr
            << "vocafy: no display to show the window on; to convert files without one: vocafy FILE...\n";
        return vocafy::ExitUsage;
    }

    QApplication application(argc, argv);
    vocafy::applyLook(application);
    const auto qtTexts = vocafy::installChineseQtTexts();
    vocafy::QtFileChooser chooser;
    vocafy::DesktopUrlOpener urlOpener;
    vocafy::VocafyWindow window(chooser, urlOpener, vocafy::contactPageOfRunningProgram());
    window.show();
    return application.exec();
}
