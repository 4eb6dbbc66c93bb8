// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/WindowSystem.h"

#include <QByteArray>
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::qt {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Where libwayland looks for the display: a path as it is, any other name
// in XDG_RUNTIME_DIR. Empty when it cannot be known.
std::string waylandSocketPath(const std::string& display) {
    if (display.starts_with('/'))
        return display;
    const std::string runtime = variable("XDG_RUNTIME_DIR");
    return runtime.empty() ? std::string() : runtime + '/' + display;
}

bool isSocket(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

void addClause(std::string& text, const std::string& clause) {
    if (!text.empty())
        text += "; ";
    text += clause;
}

// A message Qt gave while the application was being made, passed on once
// it exists.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};

// Qt's message handler is a plain function: the start being watched and
// what it holds live here, for the few moments the application is made.
struct Watch {
    std::string line;
    int exitStatus = 1;
    QtMessageHandler previous = nullptr;
    std::vector<HeldMessage> held;
};
Watch g_watch;

void watchMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // Qt could start no plug-in: the one line replaces its complaint and
        // the abort. Nothing was made yet that an orderly exit would undo.
        const std::string& line = g_watch.line;
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
        std::fflush(stdout);
        ::_exit(g_watch.exitStatus);
    }
    g_watch.held.push_back({type, QByteArray(context.category), QByteArray(context.file),
                            QByteArray(context.function), context.line, text});
}

} // namespace

WindowSystemStart::WindowSystemStart(std::string program, std::string advice, int exitStatus)
    : m_program(std::move(program)), m_advice(std::move(advice)), m_exitStatus(exitStatus) {
    if (const std::string chosen = variable("QT_QPA_PLATFORM"); !chosen.empty()) {
        // The user's choice stays Qt's to make; only its failure is told.
        m_attempted = "no platform plug-in of QT_QPA_PLATFORM=" + chosen + " could start";
        return;
    }
    const std::string x11 = variable("DISPLAY");
    const std::string wayland = variable("WAYLAND_DISPLAY");
    if (x11.empty() && wayland.empty() && variable("WAYLAND_SOCKET").empty()) {
        m_problem = "DISPLAY and WAYLAND_DISPLAY are unset";
        return;
    }
    // Qt tries Wayland first whenever a Wayland display is named. A socket
    // that is not there is left out (an X display may lie in an abstract
    // socket that no file shows, so X is always Qt's to try).
    bool waylandUsable = !variable("WAYLAND_SOCKET").empty();
    if (!wayland.empty()) {
        const std::string path = waylandSocketPath(wayland);
        waylandUsable = waylandUsable || isSocket(path);
        addClause(m_attempted,
                  path.empty() ? "XDG_RUNTIME_DIR, where the Wayland display " + wayland + " lies, is unset"
                               : "cannot connect to the Wayland display " + wayland);
    }
    if (!x11.empty())
        addClause(m_attempted, "cannot connect to the X display " + x11);
    if (!waylandUsable && !wayland.empty()) {
        if (x11.empty())
            m_problem = m_attempted;
        else
            m_platforms = "xcb";
    }
}

WindowSystemStart::~WindowSystemStart() {
    applicationStarted();
}

int WindowSystemStart::refuse() const {
    std::fprintf(stderr, "%s: no display to open a window on (%s)%s\n", m_program.c_str(), m_problem.c_str(),
                 m_advice.c_str());
    return m_exitStatus;
}

void WindowSystemStart::beforeApplication() {
    if (!m_platforms.empty())
        m_platformSet = ::setenv("QT_QPA_PLATFORM", m_platforms.c_str(), 1) == 0;
    g_watch.line = m_program + ": no display to open a window on (" + m_attempted + ")" + m_advice + "\n";
    g_watch.exitStatus = m_exitStatus;
    g_watch.held.clear();
    g_watch.previous = qInstallMessageHandler(watchMessages);
    m_watching = true;
}

void WindowSystemStart::applicationStarted() {
    if (m_platformSet)
        ::unsetenv("QT_QPA_PLATFORM");
    m_platformSet = false;
    if (!m_watching)
        return;
    m_watching = false;
    qInstallMessageHandler(g_watch.previous);
    std::vector<HeldMessage> held;
    held.swap(g_watch.held);
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(message.file.isEmpty() ? nullptr : message.file.constData(),
                                         message.line,
                                         message.function.isEmpty() ? nullptr : message.function.constData(),
                                         message.category.isEmpty() ? nullptr : message.category.constData());
        if (g_watch.previous)
            g_watch.previous(message.type, context, message.text);
    }
}

} // namespace platform::qt
