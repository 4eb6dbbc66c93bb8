// The converter's start-up and shut-down: the application object with its
// settings and language, the single-instance check, FFmpeg, the main window
// until it closes, then FFmpeg released and the settings saved.
//
// Steps of the original platform with no Linux counterpart are left out:
// registering the common controls, COM and its security, ActiveX hosting,
// and the system version check (every Linux system passes).

#include "pelorin/app/AppBase.h"
#include "pelorin/app/window/AboutWindow.h"
#include "pelorin/app/window/MainWindow.h"
#include "pelorin/app/window/SingleInstance.h"
#include "pelorin/ffmpeg/FFmpegBinding.h"
#include "pelorin/gui/MessageBoxW.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <vector>

namespace {

// The program ends with its main window, whatever other window is open.
class QuitOnClose final : public s::gui::events::IEventListener {
public:
    const char16_t* className() const override { return u"pelorin_QuitOnClose"; }
    s::base::IObject* newInstance() const override { return nullptr; }
    void onEvent(s::base::IObject*, int) override { QApplication::quit(); }
};

// Files named on the command line (a file manager's "Open with"), made
// absolute against the folder the program was started in.
std::vector<std::u16string> commandLineFiles(const QStringList& arguments) {
    std::vector<std::u16string> files;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.isEmpty())
            continue;
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        files.push_back(QFileInfo(path).absoluteFilePath().toStdU16String());
    }
    return files;
}

} // namespace

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pelorin"));
    QApplication::setDesktopFileName(QStringLiteral("pelorin"));

    s::app::AppBase app;
    app.start();

    const std::vector<std::u16string> files = commandLineFiles(QApplication::arguments());
    const std::string executable = s::app::window::ownExecutablePath();
    if (s::app::window::otherInstanceRunning(executable)) {
        // Whether or not the running copy answers, this one ends.
        s::app::window::handOverToRunningInstance(executable, files);
        return 0;
    }

    s::gui::win::QtMessageBox messages;
    const bool ffmpegBound = pelorin::ffmpeg::bindFFmpeg(messages);

    {
        const auto openUrl = [](std::u16string_view address) {
            QDesktopServices::openUrl(QUrl(QString::fromStdU16String(std::u16string(address))));
        };
        s::app::window::AboutWindow about(app, openUrl);
        s::app::window::MainWindow::Services services;
        services.messages = &messages;
        services.openUrl = openUrl;
        services.showAbout = [&about] { about.show(); };
        s::app::window::MainWindow window(app, std::move(services));
        s::app::window::InstanceServer server(
            executable,
            {[&window] { window.showAndRaise(); },
             [&window](const std::vector<std::u16string>& handed) { window.filesDropped(handed); }});
        QuitOnClose quitOnClose;
        window.window().addCloseListener(&quitOnClose);
        window.show();
        window.filesDropped(files);
        QApplication::exec();
        // A batch still running is cancelled and awaited here; its partial
        // output is deleted before the worker becomes idle.
        window.shutDown();
    }

    if (ffmpegBound)
        pelorin::ffmpeg::releaseFFmpeg();
    app.save();
    return 0;
}
