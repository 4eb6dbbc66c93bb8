// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/LocalPages.h"

#include "platform/Text.h"

#include <array>
#include <system_error>

namespace s::app {

namespace fs = std::filesystem;

namespace {

// The error_code overload turns a missing or unreadable path into "no page" instead of an
// exception. Only a regular file counts, so a folder that happens to carry a page's name does not.
bool isPage(const fs::path& file) {
    std::error_code ignored;
    return fs::is_regular_file(file, ignored);
}

} // namespace

LocalPages LocalPages::besideProgram(const fs::path& program) {
    // For "/usr/bin/pelorin" the candidates are "/usr/bin/doc" and then "/usr/share/doc/pelorin";
    // lexically_normal removes the "..".
    const fs::path bin = program.parent_path();
    // The program's own path is a resolved one (/proc/self/exe), so ".." can
    // be taken away by the letter.
    const std::array candidates{bin / "doc", (bin / ".." / "share" / "doc" / "pelorin").lexically_normal()};
    // The first candidate holding the index page wins, so a "doc" folder beside the program is
    // taken before the installed one.
    for (const fs::path& folder : candidates) {
        if (isPage(folder / fs::path(kIndexPage)))
            return LocalPages(folder);
    }
    return {};
}

LocalPages LocalPages::ofRunningProgram() {
    const fs::path program = runningProgram();
    return program.empty() ? LocalPages() : besideProgram(program);
}

fs::path runningProgram() {
    std::error_code error;
    // On any error the path comes back empty, and ofRunningProgram turns that into a LocalPages
    // with no folder.
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : program;
}

fs::path LocalPages::page(std::u16string_view name) const {
    // These checks keep a name from pointing at the folder itself, at its parent, or at a file in
    // another folder.
    if (m_folder.empty() || name.empty() || name == u"." || name == u".." ||
        name.find(u'/') != std::u16string_view::npos)
        return {};
    fs::path file = m_folder / fs::path(platform::toUtf8(name));
    return isPage(file) ? file : fs::path();
}

std::u16string LocalPages::url(std::u16string_view name) const {
    const fs::path file = page(name);
    // fs::absolute resolves a relative folder against the current directory, because fileUrl
    // expects an absolute path.
    return file.empty() ? std::u16string() : fileUrl(fs::absolute(file));
}

std::u16string fileUrl(const fs::path& absolutePath) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::u16string url = u"file://";
    // Encoding works on the path's native bytes, so a UTF-8 name is escaped byte by byte: "é"
    // becomes "%C3%A9", a blank "%20" and "#" "%23".
    for (const char c : absolutePath.native()) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                           byte == '~' || byte == '/';
        if (plain) {
            url += static_cast<char16_t>(byte);
        } else {
            url += u'%';
            // The high nibble comes first, then the low one, both in upper-case hex.
            url += static_cast<char16_t>(kHex[byte >> 4]);
            url += static_cast<char16_t>(kHex[byte & 0x0F]);
        }
    }
    return url;
}

} // namespace s::app
