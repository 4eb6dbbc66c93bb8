// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// A window program's start where a window may not be able to open. Qt ends
// the process with an abort when none of the platform plug-ins it tries can
// connect to its display; a window program says instead, in one line on
// standard error, why no window opens, and ends with its own status:
//
//   pelorin: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); ...
//
// Nothing here connects to a display: a connection opened and closed only
// to look can make an X server drop the connections of programs starting
// beside it. What can be seen without one (no display named, a Wayland
// socket that does not exist) is refused before Qt is asked; anything else
// is Qt's own attempt, watched through its message handler.
namespace platform::qt {

class WindowSystemStart {
public:
    // The line reads "<program>: no display to open a window on (<why>)<advice>".
    WindowSystemStart(std::string program, std::string advice, int exitStatus);
    ~WindowSystemStart();
    WindowSystemStart(const WindowSystemStart&) = delete;
    WindowSystemStart& operator=(const WindowSystemStart&) = delete;

    // Why no window can open, seen before Qt is asked; empty when Qt may
    // try. Looks at QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY (its socket in
    // XDG_RUNTIME_DIR) and WAYLAND_SOCKET.
    const std::string& problem() const { return m_problem; }
    // Prints the line for problem() and answers the exit status.
    int refuse() const;

    // Call right before the application object is made. Hands Qt the
    // plug-ins to try when a Wayland display is named whose socket is
    // missing (Qt would try it first, and print its failure), and watches
    // Qt's messages: a fatal one (no plug-in could start) prints the line
    // and ends the process with the exit status instead of the abort; other
    // messages are held.
    void beforeApplication();
    // Call once the application object exists: the environment and the
    // message handler are the user's again, and held messages are passed on.
    void applicationStarted();

private:
    std::string m_program;
    std::string m_advice;
    int m_exitStatus;
    std::string m_problem;
    std::string m_platforms; // for QT_QPA_PLATFORM while the application is made; empty: Qt's choice
    std::string m_attempted; // the displays Qt is to try, for the line when it fails
    bool m_platformSet = false;
    bool m_watching = false;
};

} // namespace platform::qt
