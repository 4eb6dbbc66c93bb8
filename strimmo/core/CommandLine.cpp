// SPDX-License-Identifier: GPL-3.0-or-later
#include "strimmo/core/CommandLine.h"

#include <filesystem>
#include <system_error>

namespace strimmo {

namespace {

// Only ASCII letters change, so the bytes of any UTF-8 text pass through untouched.
std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool isFolder(const std::string& path) {
    // The error_code overload answers false for a missing or unreadable path instead of throwing.
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Example: "music/../songs" with currentFolder "/home/u" gives "/home/u/songs/". An absolute
// argument ignores currentFolder.
std::string absoluteFolder(const std::string& argument, const std::string& currentFolder) {
    std::filesystem::path path(argument);
    if (path.is_relative())
        path = std::filesystem::path(currentFolder) / path;
    std::string text = path.lexically_normal().string();
    // A trailing slash that lexically_normal keeps is not doubled, and the root "/" stays "/".
    if (text.empty() || text.back() != '/')
        text += '/';
    return text;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments, const std::string& currentFolder) {
    CommandLine line;
    for (const std::string& argument : arguments) {
        // Empty arguments are skipped, since front() below needs at least one character.
        if (argument.empty())
            continue;
        const bool looksLikeSwitch = (argument.front() == '/' || argument.front() == '-');
        // An existing folder such as "/media" is taken as the start folder, not a switch. A path
        // that does not exist falls through to switch matching and ends in unknown.
        if (!looksLikeSwitch || isFolder(argument)) {
            line.folder = absoluteFolder(argument, currentFolder);
            continue;
        }
        std::string name = lowerAscii(argument);
        // Matched before the first character is rewritten, so "-version" becomes "/version" and
        // lands in unknown.
        if (name == "--version") {
            line.versionRequested = true;
            continue;
        }
        if (name == "--help") {
            line.terminalHelp = true;
            // Rewritten to "-h" so that the shared branch below sets helpRequested as well.
            name = "-h";
        }
        // The dash and slash forms meet here: "-T1" has already become "-t1" and now becomes
        // "/t1".
        name.front() = '/';
        if (name == "/s")
            line.subdirectories = true;
        else if (name == "/i")
            line.ignoreAttributes = true;
        else if (name == "/t1")
            line.remove1 = true;
        else if (name == "/t2")
            line.remove2 = true;
        else if (name == "/r")
            line.run = true;
        else if (name == "/q")
            line.quit = true;
        else if (name == "/?" || name == "/h")
            line.helpRequested = true;
        else
            line.unknown.push_back(argument);
    }
    return line;
}

std::string usageText() {
    return "strimmo <directory> /s /t1 /t2 /i /r /q\r\n"
           "\r\n"
           "\r\n"
           "\r\n"
           "Explanation:\r\n"
           "\r\n"
           "<directory>           starting directory\r\n"
           "/s                    include subdirectories\r\n"
           "/t1                   remove ID3V1 Tags\r\n"
           "/t2                   remove ID3V2 Tags\r\n"
           "/i                    ignore file attributes\r\n"
           "/r                    start removal immediately\r\n"
           "/q                    close/end programm after job done\r\n"
           "/?                    this help\r\n";
}

} // namespace strimmo
