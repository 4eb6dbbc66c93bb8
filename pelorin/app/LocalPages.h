// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The pages that ship with the programs (packaging/doc) take the place of a
// web site: what the program is, how to report a problem, how to translate
// it, its licence. The language pack's address texts name them by file name
// ("report.html"); the links open them from the folder found here.
namespace s::app {

// The pages the converter names in its own code; the others come from the
// language pack.
inline constexpr std::u16string_view kIndexPage = u"index.html";
inline constexpr std::u16string_view kReportPage = u"report.html";

class LocalPages {
public:
    // No folder: every page is missing.
    LocalPages() = default;
    explicit LocalPages(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    // The folder of the pages for a program file: "doc" beside it (a build
    // copies the pages next to the programs), else "../share/doc/pelorin"
    // from its folder (an install under <prefix>/bin). A folder counts only
    // when it holds the index page. None found: no folder.
    static LocalPages besideProgram(const std::filesystem::path& program);
    // The same for the running program.
    static LocalPages ofRunningProgram();

    const std::filesystem::path& folder() const { return m_folder; }

    // The file of the page with that file name; empty when the folder has
    // no such regular file, or when the name is not a plain file name
    // (empty, "..", or holding a "/"), so that a text from the language pack
    // never leads out of the folder.
    std::filesystem::path page(std::u16string_view name) const;

    // What a link opens for the page: its file:// URL; empty when page()
    // finds none.
    std::u16string url(std::u16string_view name) const;

private:
    std::filesystem::path m_folder;
};

// The running program's file, resolved through /proc; empty when it
// cannot be read.
std::filesystem::path runningProgram();

// The file:// URL of an absolute path. Bytes other than letters, digits,
// "-._~" and "/" are percent-encoded, so blanks, "#", "%" and non-ASCII
// names survive any URL parser.
std::u16string fileUrl(const std::filesystem::path& absolutePath);

} // namespace s::app
