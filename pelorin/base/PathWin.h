// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/Object.h"
#include "pelorin/base/StrArray.h"
#include "pelorin/base/StrBuffer.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace s::file {

// A file-system path split into its parts. Paths are UTF-16 inside the
// library and UTF-8 at the system boundary.
class IPath : public base::IObject, public base::IPoolable {
public:
    virtual void setPath(std::u16string_view path) = 0;
    virtual const str::StrBuffer& fullPath() const = 0;
    virtual bool exists() const = 0;
    virtual bool isFile() const = 0;
    virtual bool isFolder() const = 0;
};

} // namespace s::file

namespace s::file::win {

// Kind of file system the path lives on, by the names the converter has
// always known. Linux's FAT driver serves FAT12/16/32 alike and reports
// itself as "VFAT".
enum class VolumeType : std::uint8_t { Other = 0, Fat = 1, Fat32 = 2, Vfat = 3, Ntfs = 4, Hpfs = 5 };

enum class ShellNotify : bool { No, Yes };
enum class Overwrite : bool { No, Yes };
// How a path is numbered: a file keeps its extension last, a folder's name
// is numbered as a whole.
enum class NameKind : bool { File, Folder };

// A path and its parts, as the user's files are named on disk.
//
// Splitting follows the classic drive/folder/title/extension rule: the
// folder runs up to and including the last "/", the extension is the name
// from its last "." on (so ".wav" is all extension and "a.b.aud" has the
// title "a.b"), and there is no drive on this platform. A path whose name is
// longer than the file system allows is marked unusable; every operation on
// an unusable path fails.
//
// No operation overwrites an existing file unless it is asked to, and none
// throws: failures come back as false or an empty result.
class PathWin final : public IPath {
public:
    PathWin() = default;
    explicit PathWin(std::u16string_view path) { setPath(path); }
    [[nodiscard]] static PathWin* take();

    void setPath(std::u16string_view path) override;
    const str::StrBuffer& fullPath() const override { return m_original; }
    bool usable() const { return m_usable; }
    // The title or extension holds ":" (a stream name on some file systems).
    bool hasColonInName() const { return m_colonInName; }
    // The path as handed to system calls (UTF-8).
    const std::string& systemPath() const { return m_system; }

    // Each appends its part to out and returns out.
    str::StrBuffer& appendDrive(str::StrBuffer& out) const;
    str::StrBuffer& appendFolder(str::StrBuffer& out) const;
    str::StrBuffer& appendTitle(str::StrBuffer& out) const;
    str::StrBuffer& appendExtension(str::StrBuffer& out) const;
    str::StrBuffer& appendFolderAndTitle(str::StrBuffer& out) const;
    str::StrBuffer& appendName(str::StrBuffer& out) const;
    str::StrBuffer& appendFullPath(str::StrBuffer& out) const;
    std::u16string_view folder() const { return m_folder.view(); }
    std::u16string_view title() const { return m_title.view(); }
    std::u16string_view extension() const { return m_extension.view(); }

    bool exists() const override;
    bool isFile() const override;
    bool isFolder() const override;
    // What an existing path that is neither a regular file nor a folder is,
    // in words ("a FIFO", "a socket", "a device"); empty for anything else.
    // Reading media from one may block for ever or never end.
    std::string_view specialKind() const;
    std::optional<std::int64_t> size() const;
    std::optional<std::timespec> modificationTime() const;
    bool setTimes(const std::timespec& access, const std::timespec& modification) const;
    VolumeType volumeType() const;
    std::optional<std::uint64_t> freeSpace() const;

    // Creates the file with no content. When its folder is missing, the
    // folder chain is created and the creation tried once more. An existing
    // file is never truncated: the call then fails. Paths shorter than four
    // characters are refused.
    bool createEmptyFile(ShellNotify notify = ShellNotify::No) const;
    // Deletes a file or an empty folder.
    bool remove() const;
    // Moves or renames to target; across file systems the file is copied and
    // the original removed only after the copy is complete.
    bool moveTo(std::u16string_view target, Overwrite overwrite = Overwrite::No) const;
    // Copies a file through a temporary file beside the target, so a target
    // is never left half-written.
    bool copyTo(std::u16string_view target, Overwrite overwrite = Overwrite::No) const;
    // Moves the file or folder to the user's trash (the desktop's trash folder).
    bool recycle() const;
    // The names of a folder's entries, without "." and "..", in the order the
    // system lists them.
    bool list(str::StrArray& names) const;

    bool isExecutable() const; // ".exe"
    bool isShortcut() const;   // ".lnk"
    bool isUrl() const;        // ".url"

    // folder + title + suffix, without the extension.
    PathWin withSuffix(std::u16string_view suffix) const;
    // The n-th name of the series that keeps names apart: folder + title +
    // " (n)" + extension for a file, the whole path + " (n)" for a folder.
    // Every place that numbers a name takes it from here, so they agree.
    PathWin numbered(std::int64_t n, NameKind kind = NameKind::File) const;
    // This path when nothing exists there; otherwise the first free
    // candidate numbered(n) (n = 1, 2, ...), of the folder form for an
    // existing folder.
    PathWin uniquePath() const;
    // Creates an empty file at the first free candidate of uniquePath()'s
    // series, choosing and creating in one step, so that two jobs running at
    // once never get the same name. On success this path is set to the
    // created file.
    bool createUniqueEmptyFile();

    // A diagnostic text of the path's parts.
    str::StrBuffer& dump(str::StrBuffer& out) const;

    const char16_t* className() const override { return u"s_file_win_PathWin"; }
    PathWin* newInstance() const override { return take(); }
    void release() override;
    void reset() override;

private:
    void split();

    str::StrBuffer m_original;
    str::StrBuffer m_folder;
    str::StrBuffer m_title;
    str::StrBuffer m_extension;
    std::string m_system;
    bool m_usable = false;
    bool m_colonInName = false;
};

// "532 bytes", "1.45 KB", "14.5 MB", "145 GB": three significant digits,
// truncated, as file managers show sizes.
str::StrBuffer& appendSizeText(str::StrBuffer& out, std::uint64_t bytes);

// Renames from to to (system paths) unless to exists: 0, or the errno
// (EEXIST when to is taken). File systems without an exclusive rename get a
// hard link, which cannot replace either; those without links either (FAT)
// get a check just before the rename, as good as they allow.
int renameNoReplace(const std::string& from, const std::string& to);

} // namespace s::file::win

namespace s::file {
using win::PathWin;
} // namespace s::file
