// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iosfwd>
#include <span>
#include <string>

// `vocafy FILE...`: the files are converted as if dropped on the window (one
// file on its own, several as a parallel batch), without a display and
// without the window's pause. Each file gets one line, in the order given:
// "INPUT -> OUTPUT" on `out` when converted, "vocafy: INPUT: why" on `err`
// when refused or failed.
namespace vocafy {

enum ExitCode : int {
    ExitSuccess = 0,    // every file converted (or help and version shown)
    ExitSomeFailed = 1, // at least one file was refused or failed
    ExitUsage = 2,      // unknown option or no file given
};

// `arguments` excludes the program name. Options: -h/--help, --version, and
// "--" after which every argument is a file.
int runCommandLine(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

} // namespace vocafy
