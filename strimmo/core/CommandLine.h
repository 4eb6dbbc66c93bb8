// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

// The switches of the tag remover. Each is accepted in its slash form
// ("/s") and in dash form ("-s"); help also as "-h" and "--help", and
// "--version" in its long form only. An argument
// that names an existing folder is the start folder even when it begins with
// "/"; any other argument without a leading "/" or "-" is the start folder
// too (a later one wins).
namespace strimmo {

// The program's own version, the one its window's title shows.
inline constexpr const char* kVersion = "1.4";

struct CommandLine {
    std::optional<std::string> folder; // absolute, ending in "/"
    bool subdirectories = false;       // /s
    bool ignoreAttributes = false;     // /i
    bool remove1 = false;              // /t1
    bool remove2 = false;              // /t2
    bool run = false;                  // /r
    bool quit = false;                 // /q
    bool helpRequested = false;        // /?, -h, --help
    // --help and --version are a terminal's questions: answered there, also
    // when a window could open, and never in a box.
    bool terminalHelp = false;        // --help
    bool versionRequested = false;    // --version
    std::vector<std::string> unknown; // unrecognised switches, as given

    bool showUsage() const { return helpRequested || !unknown.empty(); }
};

// currentFolder resolves relative folder arguments.
CommandLine parseCommandLine(const std::vector<std::string>& arguments, const std::string& currentFolder);

// The usage text, lines separated by CR LF and ending with one.
std::string usageText();

} // namespace strimmo
