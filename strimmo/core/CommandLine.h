// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

// The switches of the tag remover. Each is accepted in its slash form
// ("/s") and in dash form ("-s"); help also as "-h" and "--help". An argument
// that names an existing folder is the start folder even when it begins with
// "/"; any other argument without a leading "/" or "-" is the start folder
// too (a later one wins).
namespace strimmo {

struct CommandLine {
    std::optional<std::string> folder; // absolute, ending in "/"
    bool subdirectories = false;       // /s
    bool ignoreAttributes = false;     // /i
    bool remove1 = false;              // /t1
    bool remove2 = false;              // /t2
    bool run = false;                  // /r
    bool quit = false;                 // /q
    bool helpRequested = false;        // /?, -h, --help
    std::vector<std::string> unknown;  // unrecognised switches, as given

    bool showUsage() const { return helpRequested || !unknown.empty(); }
};

// currentFolder resolves relative folder arguments.
CommandLine parseCommandLine(const std::vector<std::string>& arguments, const std::string& currentFolder);

// The usage text, lines separated by CR LF and ending with one.
std::string usageText();

} // namespace strimmo
