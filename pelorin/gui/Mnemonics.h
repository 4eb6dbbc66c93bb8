// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// Keyboard mnemonics ("&View") chosen per language, as a window manager's
// menus expect them: one per caption of a group (a menu bar's titles, one
// menu's items), never two alike. A letter that starts a word goes first,
// then any other letter of the caption. Scripts that a keyboard does not
// type letter by letter (Chinese, Japanese, Korean, ...) take the
// letter the English caption would get, in parentheses after the caption
// ("表示(&V)"), as their desktops do. A "&" already in a caption is shown as
// one ("&&").
namespace s::gui {

// english[i] is the English caption of captions[i] (may be missing or
// empty: such a caption without a letter of its own gets no mnemonic).
std::vector<std::u16string> withMnemonics(const std::vector<std::u16string>& captions,
                                          const std::vector<std::u16string>& english = {});

// The caption with "&&" shown as "&" and the mnemonic mark removed.
std::u16string withoutMnemonic(std::u16string_view caption);

} // namespace s::gui
