// SPDX-License-Identifier: GPL-3.0-or-later
// strimmo: removes ID3 tags from MP3 files and descriptive entries from
// playlists. With a display it opens its window (and may run at once from
// switches); without one, a run from switches works in the terminal.

#include "strimmo/core/CommandLine.h"
#include "strimmo/core/Headless.h"
#include "strimmo/core/RegistrySettings.h"
#include "strimmo/window/TForm1.h"
#include "strimmo/window/Vcl.h"

#include <QApplication>
#include <QTranslator>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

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
    // Installed as <prefix>/bin/strimmo, its data lives in <prefix>/share/strimmo.
    if (!ec)
        env.dataFolder = withSlash((program.parent_path().parent_path() / "share" / "strimmo").string());
    const char* home = std::getenv("HOME");
    env.homeFolder = withSlash(home && *home ? home : "/");
    return env;
}

bool displayAvailable() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::error_code ec;
    const std::string current = std::filesystem::current_path(ec).string();
    const strimmo::CommandLine commandLine = strimmo::parseCommandLine(arguments, current);
    strimmo::RegistrySettingsStore settings;

    if (!displayAvailable())
        return strimmo::runHeadless(commandLine, settings, environment());

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("strimmo"));
    QApplication::setFont(strimmo::vcl::formFont());
    const auto qtTexts = strimmo::vcl::installChineseQtTexts();
    strimmo::vcl::QtDialogs dialogs;
    strimmo::vcl::QtShell shell;
    strimmo::TForm1 form(dialogs, shell, settings, environment());
    dialogs.setOwner(&form);

    form.FormCreate(commandLine);
    if (form.quitRequested()) {
        // /q: the run is over and the window was never used.
        form.logic().FormClose();
        return form.logic().exitStatus();
    }
    form.show();
    form.focusStart();
    const int status = app.exec();
    return status != 0 ? status : form.logic().exitStatus();
}
