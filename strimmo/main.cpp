// SPDX-License-Identifier: GPL-3.0-or-later
// strimmo: removes ID3 tags from MP3 files and descriptive entries from
// playlists. With a display it opens its window (and may run at once from
// switches); an unattended run (/q), or any run without a display, works in
// the terminal.

#include "ProjectVersion.h"
#include "platform/qt/WindowSystem.h"
#include "strimmo/core/CommandLine.h"
#include "strimmo/core/Headless.h"
#include "strimmo/core/RegistrySettings.h"
#include "strimmo/window/TForm1.h"
#include "strimmo/window/Vcl.h"

#include <QApplication>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

strimmo::Environment environment() {
    strimmo::Environment env;
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    env.programFolder = ec ? std::string("./") : withSlash(program.parent_path().string());
    // Installed as <prefix>/bin/strimmo, its help page lies with the package's other pages.
    if (!ec)
        env.dataFolder = withSlash(
            (program.parent_path().parent_path() / "share" / "doc" / "pelorin" / "strimmo").string());
    const char* home = std::getenv("HOME");
    env.homeFolder = withSlash(home && *home ? home : "/");
    return env;
}

} // namespace

int main(int argc, char* argv[]) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::error_code ec;
    const std::string current = std::filesystem::current_path(ec).string();
    const strimmo::CommandLine commandLine = strimmo::parseCommandLine(arguments, current);
    strimmo::RegistrySettingsStore settings;

    if (commandLine.unknown.empty() && commandLine.versionRequested) {
        std::printf("strimmo %s (pelorin %s)\n", strimmo::kVersion, PELORIN_VERSION);
        return strimmo::ExitSuccess;
    }
    if (commandLine.unknown.empty() && commandLine.terminalHelp)
        return strimmo::runHeadless(commandLine, settings, environment());
    // With /q the run's end is the program's end: no window ever opens, and
    // no box waits for a click that an unattended run never gets.
    if (commandLine.quit)
        return strimmo::runHeadless(commandLine, settings, environment());

    platform::qt::WindowSystemStart windowSystem(
        "strimmo", "; in the terminal: strimmo FOLDER /t1 /t2 /r /q (strimmo --help lists the switches)",
        strimmo::ExitUsage);
    if (!windowSystem.problem().empty()) {
        // Without a display a run from switches works in the terminal.
        if (commandLine.run || commandLine.showUsage())
            return strimmo::runHeadless(commandLine, settings, environment());
        return windowSystem.refuse();
    }

    windowSystem.beforeApplication();
    QApplication app(argc, argv);
    windowSystem.applicationStarted();
    // The window's class on X11 and its application id on Wayland, the
    // desktop entry's name: what a desktop matches to show the entry's icon
    // and name.
    QApplication::setApplicationName(QStringLiteral("strimmo"));
    QApplication::setDesktopFileName(QStringLiteral("org.pelorin.strimmo"));
    QApplication::setFont(strimmo::vcl::formFont());
    const auto qtTexts = strimmo::vcl::installChineseQtTexts();
    strimmo::vcl::QtDialogs dialogs;
    strimmo::vcl::QtShell shell;
    strimmo::TForm1 form(dialogs, shell, settings, environment());
    dialogs.setOwner(&form);

    form.FormCreate(commandLine);
    form.show();
    form.focusStart();
    const int status = app.exec();
    return status != 0 ? status : form.logic().exitStatus();
}
