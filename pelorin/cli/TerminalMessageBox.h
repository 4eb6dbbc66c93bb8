// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MessageBox.h"

namespace pelorin::cli {

// A terminal has no boxes: each message is printed to stderr as one or more
// lines prefixed with the program name, and answered with its default.
class TerminalMessageBox final : public platform::IMessageBox {
public:
    platform::MessageAnswer show(const platform::MessageRequest& request) override;
};

} // namespace pelorin::cli
