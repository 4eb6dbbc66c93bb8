// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string_view>

// Whom the window's contact line points at. The program has no chat account
// to name, so the line names none and opens a page shipped with the
// programs instead: in Chinese like the window, it says what the program does
// and how to ask for a change or report a problem.
namespace vocafy {

inline constexpr std::string_view kContactPageName = "vocafy.html";

// The contact page for a program file: doc/vocafy.html beside it (a build
// copies the pages next to the programs), else
// ../share/doc/pelorin/vocafy.html from its folder (an install under
// <prefix>/bin). Empty when neither is a file.
std::filesystem::path contactPage(const std::filesystem::path& program);

// The same for the running program (/proc/self/exe).
std::filesystem::path contactPageOfRunningProgram();

} // namespace vocafy
