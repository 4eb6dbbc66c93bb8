// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Core code reports to the user through this interface and never through a
// window library: the window programs answer with a modal Qt box, the
// terminal front ends print to stderr, and tests record what was asked.
namespace platform {

enum class MessageIcon { None, Information, Warning, Error, Question };

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };

enum class MessageAnswer { Ok, Cancel, Yes, No };

struct MessageRequest {
    std::u16string title; // empty: the application's own title
    std::u16string text;
    MessageIcon icon = MessageIcon::Information;
    MessageButtons buttons = MessageButtons::Ok;
};

class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    // Shows the message modally on the calling thread and returns the button
    // the user chose (a box that cannot be shown answers Ok or Cancel).
    virtual MessageAnswer show(const MessageRequest& request) = 0;
};

} // namespace platform
