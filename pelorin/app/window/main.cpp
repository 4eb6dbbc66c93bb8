// SPDX-License-Identifier: GPL-3.0-or-later
// The converter's start-up and shut-down: the application object with its
// settings and language, the single-instance check, FFmpeg, the main window
// until it closes, then FFmpeg released and the settings saved.
//
// Steps of the original platform with no Linux counterpart are left out:
// registering the common controls, COM and its security, ActiveX hosting,
// and the system version check (every Linux system passes).

#include "ProjectVersion.h"
#include "pelorin/app/AppBase.h"
#include "pelorin/app/window/AboutWindow.h"
#include "pelorin/app/window/MainWindow.h"
#include "pelorin/app/window/QtTranslations.h"
#include "pelorin/app/window/SingleInstance.h"
#include "pelorin/ffmpeg/FFmpegBinding.h"
#include "platform/Text.h"
#include "platform/qt/Desktop.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtText.h"
#include "platform/qt/WindowSystem.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// The program's icon, drawn here so that it shows wherever the program runs
// from (the installed SVG of the icon theme needs an image plug-in that a
// desktop may lack): a sound wave, an arrow, a note.
QIcon programIcon() {
    // One picture at the largest size; Qt scales it down for smaller uses.
    QPixmap pixmap(128, 128);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QLinearGradient background(0, 8, 0, 120);
    background.setColorAt(0, QColor(0x4a, 0x7f, 0xd6));
    background.setColorAt(1, QColor(0x2b, 0x4f, 0xa3));
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(8, 8, 112, 112), 24, 24);
    painter.setBrush(QColor(0xdf, 0xe9, 0xff));
    for (const QRectF& bar :
         {QRectF(20, 56, 6, 16), QRectF(30, 44, 6, 40), QRectF(40, 36, 6, 56), QRectF(50, 48, 6, 32)})
        painter.drawRoundedRect(bar, 3, 3);
    painter.setPen(QPen(QColor(0xff, 0xd1, 0x66), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(62, 64), QPointF(76, 64));
    painter.drawPolyline(QPolygonF({QPointF(72, 54), QPointF(82, 64), QPointF(72, 74)}));
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(104, 34), QPointF(104, 74));
    QPainterPath flag(QPointF(104, 34));
    flag.cubicTo(QPointF(110, 38), QPointF(114, 40), QPointF(114, 48));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(flag);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.translate(96, 78);
    painter.rotate(-20);
    painter.drawEllipse(QPointF(0, 0), 10, 8);
    painter.end();
    return QIcon(pixmap);
}

// The program ends with its main window, whatever other window is open.
class QuitOnClose final : public s::gui::events::IEventListener {
public:
    const char16_t* className() const override { return u"pelorin_QuitOnClose"; }
    s::base::IObject* newInstance() const override { return nullptr; }
    void onEvent(s::base::IObject*, int) override { QApplication::quit(); }
};

const char* const kUsage = "Usage: pelorin [FILE|FOLDER]...\n"
                           "Opens the audio converter's window. Each FILE, and every audio file in\n"
                           "each FOLDER and its subfolders, is converted as if dropped on the window, into\n"
                           "the format and with the options chosen there; files may also be given as\n"
                           "file:// URLs, as a file manager hands them over. When pelorin is already\n"
                           "running for this user, its window comes to the front and takes the files,\n"
                           "and this start ends at once.\n"
                           "\n"
                           "  -h, --help     show this help and exit\n"
                           "      --version  show the version and exit\n"
                           "      --         every argument after it is a file\n"
                           "\n"
                           "A file that cannot be converted leaves a report \"_error.txt\" beside it.\n"
                           "For terminals and scripts, without a window, use pelorin-cli\n"
                           "(pelorin-cli --help, man pelorin-cli).\n";

enum class Request { Window, Help, Version };

// Help and version are answered before any window system is touched, so
// that they work in a terminal without a display. Options count only before
// "--".
Request commandLineRequest(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
        if (argument == "-h" || argument == "--help")
            return Request::Help;
        if (argument == "--version")
            return Request::Version;
    }
    return Request::Window;
}

// The files named on the command line (a file manager's "Open with"), as
// paths made absolute against the folder the program was started in, or as
// file URLs (what a desktop entry hands over), byte for byte: Qt's view of
// the arguments would turn bytes of old names that are no UTF-8 into U+FFFD.
std::vector<std::u16string> commandLineFiles(int argc, char** argv) {
    std::vector<std::u16string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.empty())
            continue;
        if (argument == "--" && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        if (argument.starts_with("file:")) {
            const std::u16string path =
                platform::qt::pathFromFileUrl(QUrl::fromEncoded(QByteArray::fromStdString(argument)));
            if (!path.empty())
                files.push_back(path);
            continue;
        }
        std::string absolute = std::filesystem::absolute(argument).lexically_normal().string();
        while (absolute.size() > 1 && absolute.back() == '/')
            absolute.pop_back();
        files.push_back(platform::toUtf16(absolute));
    }
    return files;
}

// A terminate or interrupt signal (the session ending, Ctrl+C in a
// terminal) closes the window as a close request would: a running batch is
// cancelled and its partial output deleted before the program ends. The
// handler only writes to a pipe; the window's thread does the rest.
int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

void closeOnSignals(s::gui::win::Window& window, std::unique_ptr<QSocketNotifier>& notifier) {
    if (::pipe(g_signalPipe) != 0)
        return;
    notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [&window] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(g_signalPipe[0], &byte, 1);
        window.close();
        QApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    switch (commandLineRequest(argc, argv)) {
    case Request::Help:
        std::fputs(kUsage, stdout);
        return 0;
    case Request::Version:
        std::fputs("pelorin " PELORIN_VERSION "\n", stdout);
        return 0;
    case Request::Window:
        break;
    }
    platform::qt::WindowSystemStart windowSystem("pelorin", "; for the terminal use pelorin-cli", 1);
    if (!windowSystem.problem().empty())
        return windowSystem.refuse();

    // Marked as starting before anything slow, so that a copy started at the
    // same moment and elected to run waits for this one's files.
    s::app::window::InstanceStart instanceStart(s::app::window::ownExecutablePath());

    windowSystem.beforeApplication();
    QApplication qtApp(argc, argv);
    windowSystem.applicationStarted();
    QApplication::setApplicationName(QStringLiteral("pelorin"));
    QApplication::setDesktopFileName(QStringLiteral("org.pelorin.pelorin"));
    QApplication::setWindowIcon(programIcon());

    s::app::AppBase app;
    app.start();

    const std::vector<std::u16string> files = commandLineFiles(argc, argv);
    // The running copy listens from here on, before its window shows; any
    // other start has handed its files over and ends, answered or not.
    std::unique_ptr<s::app::window::InstanceServer> server = instanceStart.elect(files).server;
    if (!server)
        return 0;

    platform::qt::QtMessageBox messages;
    bool ffmpegBound = false;
    // Qt's dialogs and standard buttons follow the Language menu.
    s::app::window::QtTranslations qtTexts(app.localizer());

    {
        const auto openUrl = [](std::u16string_view address) {
            platform::qt::openPathOrUrl(platform::qt::toQString(address));
        };
        s::app::window::AboutWindow about(app, openUrl);
        s::app::window::MainWindow::Services services;
        services.messages = &messages;
        services.openUrl = openUrl;
        services.showAbout = [&about] { about.show(); };
        services.languageChanged = [&about] { about.relabel(); };
        s::app::window::MainWindow window(app, std::move(services));
        server->setHandlers(
            {[&window] { window.showAndRaise(); },
             [&window](const std::vector<std::u16string>& handed) { window.filesDropped(handed); }});
        QuitOnClose quitOnClose;
        window.window().addCloseListener(&quitOnClose);
        std::unique_ptr<QSocketNotifier> signalNotifier;
        closeOnSignals(window.window(), signalNotifier);
        window.show();
        // Boxes and the About window belong to the main window: they open
        // over it, and the window manager keeps them with it.
        messages.setParent(window.window().peer());
        about.window().setOwner(&window.window());
        // Binding FFmpeg loads a dozen libraries; the window shows first and
        // the binding runs as the loop's first work, before any drop can be
        // taken. Its messages still come as message boxes.
        QTimer::singleShot(0, [&] {
            ffmpegBound = pelorin::ffmpeg::bindFFmpeg(messages);
            // This start's files and those of the copies started with it
            // make one batch; files handed over until then wait for FFmpeg.
            server->gather(files);
        });
        QApplication::exec();
        // Resigned at once: a start from now on is elected itself instead of
        // handing over to a window that is closing.
        server.reset();
        // A batch still running is cancelled and awaited here; its partial
        // output is deleted before the worker becomes idle.
        window.shutDown();
    }

    if (ffmpegBound)
        pelorin::ffmpeg::releaseFFmpeg();
    app.save();
    return 0;
}
