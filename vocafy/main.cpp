// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/WindowSystem.h"
#include "vocafy/core/CommandLine.h"
#include "vocafy/core/Contact.h"
#include "vocafy/gui/Services.h"
#include "vocafy/gui/VocafyWindow.h"

#include <QApplication>
#include <QTranslator>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Files, help and version are answered on the terminal, with or without
    // a display.
    if (argc > 1) {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        return vocafy::runCommandLine(arguments, std::cout, std::cerr);
    }
    // Qt aborts when it cannot reach a display; telling how to work without
    // one is kinder.
    platform::qt::WindowSystemStart windowSystem("vocafy", "; to convert files without one: vocafy FILE...",
                                                 vocafy::ExitUsage);
    if (!windowSystem.problem().empty()) {
        return windowSystem.refuse();
    }

    windowSystem.beforeApplication();
    QApplication application(argc, argv);
    windowSystem.applicationStarted();
    // The window's class on X11 ("vocafy", whatever the program file is
    // called) and its application id on Wayland, the desktop entry's name:
    // what a desktop matches to show the entry's icon and name.
    QApplication::setApplicationName(QStringLiteral("vocafy"));
    QApplication::setDesktopFileName(QStringLiteral("org.pelorin.vocafy"));
    vocafy::applyLook(application);
    const auto qtTexts = vocafy::installChineseQtTexts();
    vocafy::QtFileChooser chooser;
    vocafy::DesktopUrlOpener urlOpener;
    vocafy::VocafyWindow window(chooser, urlOpener, vocafy::contactPageOfRunningProgram());
    window.show();
    return application.exec();
}
