// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/cli/TerminalMessageBox.h"

#include "platform/Text.h"

#include <cstdio>
#include <string>

namespace pelorin::cli {

platform::MessageAnswer TerminalMessageBox::show(const platform::MessageRequest& request) {
    std::string text = platform::toDisplayUtf8(request.text);
    // Trailing line feeds are dropped, so that no bare prefix line is printed at the end.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::string out = "pelorin-cli: ";
    for (char c : text) {
        out += c;
        if (c == '\n')
            out += "pelorin-cli: ";
    }
    out += '\n';
    std::fputs(out.c_str(), stderr);
    // Nothing is read from the terminal. Ok answers Ok, Yes/No answers No, and any other set
    // answers Cancel.
    switch (request.buttons) {
    case platform::MessageButtons::Ok:
        return platform::MessageAnswer::Ok;
    case platform::MessageButtons::YesNo:
        return platform::MessageAnswer::No;
    default:
        return platform::MessageAnswer::Cancel;
    }
}

} // namespace pelorin::cli
