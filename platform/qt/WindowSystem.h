// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Whether a window can open in this session, found out before the
// application object exists. Qt ends the process with an abort when none of
// the platform plug-ins it tries can connect to its display, and no message
// handler can stop that; a window program asks here first and says in one
// line why it cannot start.
namespace platform::qt {

struct WindowSystem {
    // The platform plug-ins to hand Qt, in order, each one installed and its
    // display answering ("xcb", "wayland;xcb"). Empty when the user chose
    // with QT_QPA_PLATFORM: that choice stays Qt's to make.
    std::string platforms;
    // Why no window can open, as a clause for a one-line message
    // ("DISPLAY and WAYLAND_DISPLAY are unset"); empty when one can.
    std::string problem;

    bool usable() const { return problem.empty(); }
};

// Looks at QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY (and WAYLAND_SOCKET)
// and connects to each display named, the way Qt's xcb and Wayland plug-ins
// do, closing the connection at once. Without QT_QPA_PLATFORM, the order is
// Qt's own: Wayland first, then X11. A
// QT_QPA_PLATFORM that names any plug-in other than xcb and Wayland's
// (offscreen, vnc, eglfs...) is trusted as it is.
WindowSystem findWindowSystem();

// Hands the plug-ins found to Qt through QT_QPA_PLATFORM while the
// application object is made, and takes them back with restore() (or at the
// latest on destruction), so that programs started from the window get the
// environment the user gave.
class PlatformChoice {
public:
    explicit PlatformChoice(const WindowSystem& system);
    ~PlatformChoice();
    PlatformChoice(const PlatformChoice&) = delete;
    PlatformChoice& operator=(const PlatformChoice&) = delete;

    void restore();

private:
    bool m_set = false;
};

} // namespace platform::qt
