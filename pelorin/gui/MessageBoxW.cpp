// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/MessageBoxW.h"

namespace s::gui::win {

// Every box is titled with the caption given at construction, and the answer is whatever the
// backend's show returns.
platform::MessageAnswer MessageBoxW::ask(std::u16string_view text, platform::MessageIcon icon,
                                         platform::MessageButtons buttons) {
    platform::MessageRequest request;
    request.title = m_caption;
    request.text = std::u16string(text);
    request.icon = icon;
    request.buttons = buttons;
    return m_backend.show(request);
}

void MessageBoxW::information(std::u16string_view text) {
    ask(text, platform::MessageIcon::Information, platform::MessageButtons::Ok);
}

void MessageBoxW::warning(std::u16string_view text) {
    ask(text, platform::MessageIcon::Warning, platform::MessageButtons::Ok);
}

void MessageBoxW::error(std::u16string_view text) {
    ask(text, platform::MessageIcon::Error, platform::MessageButtons::Ok);
}

// Any answer other than Yes counts as false.
bool MessageBoxW::question(std::u16string_view text) {
    return ask(text, platform::MessageIcon::Question, platform::MessageButtons::YesNo) ==
           platform::MessageAnswer::Yes;
}

bool MessageBoxW::questionWithCancel(std::u16string_view text, bool& yes) {
    const platform::MessageAnswer answer =
        ask(text, platform::MessageIcon::Question, platform::MessageButtons::YesNoCancel);
    // Ok is treated like Cancel: both answer false and leave yes untouched.
    if (answer == platform::MessageAnswer::Cancel || answer == platform::MessageAnswer::Ok)
        return false;
    // Every other answer answers true, with yes set to true only for Yes.
    yes = answer == platform::MessageAnswer::Yes;
    return true;
}

} // namespace s::gui::win
