// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MessageBox.h"
#include "strimmo/core/RunLogic.h"

#include <cstdio>

// The tag remover without a window: a run from switches prints the messages
// the window would show (errors to stderr, the summary and help to stdout).
namespace strimmo {

// Exit status of a headless run.
enum ExitStatus : int {
    ExitSuccess = 0,
    ExitFailure = 1, // a file failed, or the run could not start or finish
    ExitUsage = 2,   // the usage text was shown for an unknown switch
};

// Line breaks of message texts as a terminal (or a Linux dialog) wants them.
std::string withUnixLineBreaks(std::string_view text);

class TerminalMessages final : public platform::IMessageBox {
public:
    TerminalMessages(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) {}
    platform::MessageAnswer show(const platform::MessageRequest& request) override;

private:
    std::FILE* m_out;
    std::FILE* m_err;
};

// Runs the switches of commandLine without a window and answers the exit
// status: for /q in any session, and for any run when there is no display.
// Without /r there is nothing to do, which is a usage error.
int runHeadless(const CommandLine& commandLine, ISettingsStore& settings, const Environment& environment,
                std::FILE* out = stdout, std::FILE* err = stderr);

} // namespace strimmo
