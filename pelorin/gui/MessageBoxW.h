// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MessageBox.h"

#include <string>
#include <string_view>

// The toolkit's message boxes: information, warning and error boxes and
// the two questions, all titled with the application's caption. They speak
// to an IMessageBox, so that tests answer them without a display.
namespace s::gui::win {

class MessageBoxW final {
public:
    MessageBoxW(platform::IMessageBox& backend, std::u16string_view caption)
        : m_backend(backend), m_caption(caption) {}
    void information(std::u16string_view text);
    void warning(std::u16string_view text);
    void error(std::u16string_view text);
    // True for Yes.
    bool question(std::u16string_view text);
    // False for Cancel; otherwise true, with yes telling Yes from No.
    bool questionWithCancel(std::u16string_view text, bool& yes);

private:
    platform::MessageAnswer ask(std::u16string_view text, platform::MessageIcon icon,
                                platform::MessageButtons buttons);

    platform::IMessageBox& m_backend;
    std::u16string m_caption;
};

} // namespace s::gui::win
