// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/WindowSystem.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QString>
#include <cstdlib>
#include <dlfcn.h>
#include <string_view>
#include <vector>

namespace platform::qt {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    while (!text.empty()) {
        const auto end = text.find(separator);
        if (end != 0)
            parts.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return parts;
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The connection is made with the library the plug-in itself uses, loaded by
// name: a library that cannot be loaded means the plug-in could not work
// either, and the programs' link lines stay free of both.
class Library {
public:
    explicit Library(const char* soname) : m_handle(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (m_handle)
            ::dlclose(m_handle);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    template <typename Function> Function find(const char* name) const {
        return m_handle ? reinterpret_cast<Function>(::dlsym(m_handle, name)) : nullptr;
    }

private:
    void* m_handle;
};

// xcb_connect reads DISPLAY (any form: ":0", "host:0.1", "unix:0", a socket
// path) and the authority file exactly as the xcb plug-in's connection does.
bool xDisplayAnswers() {
    const Library xcb("libxcb.so.1");
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = xcb.find<Connect>("xcb_connect");
    const auto hasError = xcb.find<HasError>("xcb_connection_has_error");
    const auto disconnect = xcb.find<Disconnect>("xcb_disconnect");
    if (!connect || !hasError || !disconnect)
        return false;
    void* connection = connect(nullptr, nullptr);
    if (!connection)
        return false;
    const bool answered = hasError(connection) == 0;
    // Also frees the error object of a failed connection.
    disconnect(connection);
    return answered;
}

bool waylandDisplayAnswers() {
    // A compositor that started us hands one connected socket in
    // WAYLAND_SOCKET; connecting here would use it up before Qt gets it.
    if (!variable("WAYLAND_SOCKET").empty())
        return true;
    // A display name that is no path lies in XDG_RUNTIME_DIR; without it
    // libwayland would print a complaint of its own.
    if (!variable("WAYLAND_DISPLAY").starts_with('/') && variable("XDG_RUNTIME_DIR").empty())
        return false;
    const Library wayland("libwayland-client.so.0");
    using Connect = void* (*)(const char*);
    using Disconnect = void (*)(void*);
    const auto connect = wayland.find<Connect>("wl_display_connect");
    const auto disconnect = wayland.find<Disconnect>("wl_display_disconnect");
    if (!connect || !disconnect)
        return false;
    void* display = connect(nullptr);
    if (!display)
        return false;
    disconnect(display);
    return true;
}

// Qt looks for its platform plug-ins in the folders of QT_PLUGIN_PATH and
// QT_QPA_PLATFORM_PLUGIN_PATH besides its own.
bool pluginInstalled(const char* fileName) {
    std::vector<QString> folders;
    for (const std::string& folder : split(variable("QT_QPA_PLATFORM_PLUGIN_PATH"), ':'))
        folders.push_back(QString::fromStdString(folder));
    for (const std::string& folder : split(variable("QT_PLUGIN_PATH"), ':'))
        folders.push_back(QString::fromStdString(folder) + QStringLiteral("/platforms"));
    folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    for (const QString& folder : folders) {
        if (QFileInfo::exists(folder + u'/' + QLatin1String(fileName)))
            return true;
    }
    return false;
}

enum class Kind { X11, Wayland, Other };

Kind kindOf(const std::string& plugin) {
    const std::string name = lowerAscii(plugin.substr(0, plugin.find(':')));
    if (name == "xcb")
        return Kind::X11;
    if (name.starts_with("wayland"))
        return Kind::Wayland;
    return Kind::Other;
}

std::string xProblem() {
    const std::string display = variable("DISPLAY");
    if (display.empty())
        return "DISPLAY is unset";
    return "cannot connect to the X display " + display;
}

std::string waylandProblem() {
    std::string display = variable("WAYLAND_DISPLAY");
    if (display.empty())
        display = "wayland-0";
    if (!display.starts_with('/') && variable("XDG_RUNTIME_DIR").empty())
        return "XDG_RUNTIME_DIR, where the Wayland display " + display + " lies, is unset";
    return "cannot connect to the Wayland display " + display;
}

void addProblem(std::string& problems, const std::string& problem) {
    if (!problems.empty())
        problems += "; ";
    problems += problem;
}

// The user's own choice: usable when it names a plug-in that needs no X or
// Wayland display, or one whose display answers.
WindowSystem checkChosen(const std::string& chosen) {
    WindowSystem system;
    std::string problems;
    for (const std::string& plugin : split(chosen, ';')) {
        switch (kindOf(plugin)) {
        case Kind::Other:
            return system;
        case Kind::X11:
            if (xDisplayAnswers())
                return system;
            addProblem(problems, xProblem());
            break;
        case Kind::Wayland:
            if (waylandDisplayAnswers())
                return system;
            addProblem(problems, waylandProblem());
            break;
        }
    }
    system.problem = "QT_QPA_PLATFORM=" + chosen + ": " + (problems.empty() ? "no plug-in named" : problems);
    return system;
}

} // namespace

WindowSystem findWindowSystem() {
    if (const std::string chosen = variable("QT_QPA_PLATFORM"); !chosen.empty())
        return checkChosen(chosen);

    WindowSystem system;
    const bool x11 = !variable("DISPLAY").empty();
    const bool wayland = !variable("WAYLAND_DISPLAY").empty() || !variable("WAYLAND_SOCKET").empty();
    if (!x11 && !wayland) {
        system.problem = "DISPLAY and WAYLAND_DISPLAY are unset";
        return system;
    }
    std::vector<std::string> usable;
    std::string problems;
    const auto consider = [&](Kind kind) {
        if (kind == Kind::X11 && x11) {
            if (!pluginInstalled("libqxcb.so"))
                addProblem(problems, "Qt's xcb plug-in is not installed");
            else if (!xDisplayAnswers())
                addProblem(problems, xProblem());
            else
                usable.emplace_back("xcb");
        } else if (kind == Kind::Wayland && wayland) {
            if (!pluginInstalled("libqwayland-generic.so"))
                addProblem(problems, "Qt's Wayland plug-in is not installed");
            else if (!waylandDisplayAnswers())
                addProblem(problems, waylandProblem());
            else
                usable.emplace_back("wayland");
        }
    };
    // Qt's own order: Wayland first whenever a Wayland display is named.
    consider(Kind::Wayland);
    consider(Kind::X11);
    if (usable.empty()) {
        system.problem = problems;
        return system;
    }
    for (const std::string& plugin : usable) {
        if (!system.platforms.empty())
            system.platforms += ';';
        system.platforms += plugin;
    }
    return system;
}

PlatformChoice::PlatformChoice(const WindowSystem& system) {
    if (system.platforms.empty() || !variable("QT_QPA_PLATFORM").empty())
        return;
    m_set = ::setenv("QT_QPA_PLATFORM", system.platforms.c_str(), 1) == 0;
}

PlatformChoice::~PlatformChoice() { restore(); }

void PlatformChoice::restore() {
    if (m_set)
        ::unsetenv("QT_QPA_PLATFORM");
    m_set = false;
}

} // namespace platform::qt
