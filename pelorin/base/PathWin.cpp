// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/PathWin.h"

#include "pelorin/base/EasyPooler.h"
#include "platform/Text.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace s::file::win {

namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kMaxPathBytes = 4095;

// File managers watch folders themselves (inotify), so the created, deleted
// and renamed notifications of other desktops have nothing to do here; the
// hook keeps the places where they belong visible.
void notifyShell(const std::string& /*path*/) {}

// True only for a non-empty path that stat can read; stat follows symbolic links, so a link is
// judged by what it points to.
bool statPath(const std::string& path, struct stat& st) {
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// Everything before the last "/": "a/b" gives "a", "/a" gives "/" (the root keeps its slash), and
// "a" gives an empty string.
std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Creates every missing folder of the chain, parents first.
bool makeFolderChain(const std::string& folder) {
    if (folder.empty())
        return false;
    struct stat st {};
    // An existing entry counts as success only if it is a folder; a file standing in the chain
    // fails the whole call.
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string parent = parentOf(folder);
    // The recursion stops at "/" (whose parent is "/" itself) and at a relative first component
    // (whose parent is empty).
    if (!parent.empty() && parent != folder && !makeFolderChain(parent))
        return false;
    // EEXIST is accepted because another process may create the same folder between the stat above
    // and this mkdir.
    return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

int createExclusive(const std::string& path) {
    // O_EXCL makes the open fail with EEXIST when anything already has the name, which is what
    // lets callers reserve a name by creating it; the mode is narrowed by the process umask.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

bool copyAll(int in, int out) {
    for (;;) {
        // Both offsets are nullptr, so the files' own offsets advance; if the kernel copy stops
        // with one of the errors below, the read/write loop continues from where it ended.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0)
            return true;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        // Only these errors mean the kernel cannot copy between these two files; any other error
        // fails the copy instead of falling back.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        break;
    }
    std::array<char, 1 << 16> buffer;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may accept fewer bytes than asked, so the chunk is written in pieces until all n
        // bytes are out, retrying on EINTR.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += w;
        }
    }
}

// A temporary name beside target that did not exist, opened for writing.
int createTemporaryBeside(const std::string& target, std::string& temporary) {
    // The temporary sits in the target's folder so the final rename stays on one file system; a
    // target with no folder gets a temporary in the current folder.
    const std::string folder = parentOf(target);
    const std::string stem = (folder.empty() ? std::string() : folder + "/") + ".pelorin-copy-";
    // Each attempt draws a new name from the process id and rand(); only a clash (EEXIST) tries
    // again, any other error returns at once, and 100 clashes give -1.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + std::to_string(::getpid()) + "-" + std::to_string(std::rand()) + ".tmp";
        const int fd = createExclusive(temporary);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool copyFile(const std::string& from, const std::string& to, Overwrite overwrite) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    // Only regular files are copied; a folder, FIFO or device is refused before any temporary is
    // made.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    std::string temporary;
    const int out = createTemporaryBeside(to, temporary);
    if (out < 0) {
        ::close(in);
        return false;
    }
    // The source's permission bits, setuid, setgid and sticky included, go to the copy, and fsync
    // makes the data durable before the rename exposes it under the target name.
    bool ok = copyAll(in, out) && ::fchmod(out, st.st_mode & 07777) == 0 && ::fsync(out) == 0;
    // The descriptor is closed in every case, and a failing close also fails the copy.
    ok = (::close(out) == 0) && ok;
    ::close(in);
    if (ok)
        ok = overwrite == Overwrite::Yes ? ::rename(temporary.c_str(), to.c_str()) == 0
                                         : renameNoReplace(temporary, to) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

// wanted must be lower case; only ASCII A to Z are folded, so ".EXE" and ".Exe" match ".exe" while
// other characters compare exactly.
bool isAsciiCaseExtension(std::u16string_view extension, std::u16string_view wanted) {
    if (extension.size() != wanted.size())
        return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        char16_t c = extension[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != wanted[i])
            return false;
    }
    return true;
}

std::string percentEncodePath(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        // Unreserved URI characters and "/" pass through; every other byte, each byte of a
        // multi-byte UTF-8 sequence included, becomes "%" and two upper-case hex digits: "a b"
        // gives "a%20b".
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string absolutePath(const std::string& path) {
    // Joins a relative path to the current folder without resolving "." or ".."; if getcwd fails,
    // for example when the folder is longer than the buffer, the path comes back unchanged.
    if (!path.empty() && path[0] == '/')
        return path;
    std::array<char, 4096> cwd{};
    if (::getcwd(cwd.data(), cwd.size()) == nullptr)
        return path;
    return std::string(cwd.data()) + "/" + path;
}

std::string trashFolder() {
    // XDG_DATA_HOME is used only when it is absolute; otherwise HOME decides, and with neither the
    // empty result makes recycle() fail.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::string(data) + "/Trash";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/Trash";
    return {};
}

} // namespace

PathWin* PathWin::take() {
    // A pooled object or a new one from the PathWin pool; the caller gives it back with release().
    return thread::ClassPool<PathWin>::take();
}

void PathWin::release() {
    thread::ClassPool<PathWin>::give(this);
}

void PathWin::reset() {
    // Every part is cleared but keeps its storage; the path stays unusable until the next
    // setPath().
    m_original.clear();
    m_folder.clear();
    m_title.clear();
    m_extension.clear();
    m_system.clear();
    m_usable = false;
    m_colonInName = false;
}

void PathWin::setPath(std::u16string_view path) {
    m_original.set(path);
    split();
}

// Example: "music/a.b.aud" gives folder "music/", title "a.b" and extension ".aud"; "x/.wav" gives
// an empty title and extension ".wav"; "x/" gives folder "x/" with empty title and extension.
void PathWin::split() {
    const std::u16string_view path = m_original.view();
    const auto slash = path.find_last_of(u'/');
    const std::size_t nameStart = slash == std::u16string_view::npos ? 0 : slash + 1;
    const std::u16string_view name = path.substr(nameStart);
    const auto dot = name.find_last_of(u'.');
    m_folder.set(path.substr(0, nameStart));
    m_title.set(dot == std::u16string_view::npos ? name : name.substr(0, dot));
    m_extension.set(dot == std::u16string_view::npos ? std::u16string_view() : name.substr(dot));
    // Only the name after the last slash is checked; a colon in the folder part does not count.
    m_colonInName = name.find(u':') != std::u16string_view::npos;
    m_system = platform::toUtf8(path);
    const auto systemSlash = m_system.find_last_of('/');
    // The limits are measured in UTF-8 bytes, as the kernel sees them, so a name of 100 UTF-16
    // characters outside ASCII can already exceed 255 bytes.
    const std::size_t nameBytes = m_system.size() - (systemSlash == std::string::npos ? 0 : systemSlash + 1);
    // An embedded NUL would cut the path short in every system call, so it makes the path
    // unusable.
    m_usable = !m_system.empty() && m_system.find('\0') == std::string::npos && nameBytes <= kMaxNameBytes &&
               m_system.size() <= kMaxPathBytes;
}

str::StrBuffer& PathWin::appendDrive(str::StrBuffer& out) const {
    // There is no drive on this platform, so nothing is appended.
    return out;
}
str::StrBuffer& PathWin::appendFolder(str::StrBuffer& out) const {
    return out.append(m_folder.view());
}
str::StrBuffer& PathWin::appendTitle(str::StrBuffer& out) const {
    return out.append(m_title.view());
}
str::StrBuffer& PathWin::appendExtension(str::StrBuffer& out) const {
    return out.append(m_extension.view());
}
str::StrBuffer& PathWin::appendFolderAndTitle(str::StrBuffer& out) const {
    return out.append(m_folder.view()).append(m_title.view());
}
str::StrBuffer& PathWin::appendName(str::StrBuffer& out) const {
    return out.append(m_title.view()).append(m_extension.view());
}
str::StrBuffer& PathWin::appendFullPath(str::StrBuffer& out) const {
    return out.append(m_original.view());
}

bool PathWin::exists() const {
    struct stat st {};
    return m_usable && statPath(m_system, st);
}

bool PathWin::isFile() const {
    struct stat st {};
    // True for anything that exists and is not a folder, FIFOs, sockets and devices included;
    // specialKind() tells those apart.
    return m_usable && statPath(m_system, st) && !S_ISDIR(st.st_mode);
}

bool PathWin::isFolder() const {
    struct stat st {};
    return m_usable && statPath(m_system, st) && S_ISDIR(st.st_mode);
}

std::string_view PathWin::specialKind() const {
    struct stat st {};
    // stat follows links, so a link to a FIFO also reports "a FIFO".
    if (!m_usable || !statPath(m_system, st))
        return {};
    if (S_ISFIFO(st.st_mode))
        return "a FIFO";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "a device";
    return {};
}

std::optional<std::int64_t> PathWin::size() const {
    struct stat st {};
    if (!m_usable || !statPath(m_system, st))
        return std::nullopt;
    return static_cast<std::int64_t>(st.st_size);
}

std::optional<std::timespec> PathWin::modificationTime() const {
    struct stat st {};
    if (!m_usable || !statPath(m_system, st))
        return std::nullopt;
    // The full nanosecond timestamp of the last modification, following links.
    return st.st_mtim;
}

bool PathWin::setTimes(const std::timespec& access, const std::timespec& modification) const {
    if (!m_usable)
        return false;
    // The times are set through a descriptor, so a path that cannot be opened for reading fails
    // even where its times could be changed.
    const int fd = ::open(m_system.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // futimens takes the access time first and the modification time second.
    const std::timespec times[2] = {access, modification};
    const bool ok = ::futimens(fd, times) == 0;
    ::close(fd);
    return ok;
}

VolumeType PathWin::volumeType() const {
    struct statfs fs {};
    if (!m_usable || ::statfs(m_system.c_str(), &fs) != 0)
        return VolumeType::Other;
    // Only Vfat, Ntfs, Hpfs and Other are ever returned here; Fat and Fat32 never come from this
    // lookup.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case MSDOS_SUPER_MAGIC:
        return VolumeType::Vfat;
    case 0x5346544eUL: // NTFS (ntfs3 and ntfs-3g through fuse report this too when known)
        return VolumeType::Ntfs;
    case 0xf995e849UL: // HPFS
        return VolumeType::Hpfs;
    default:
        return VolumeType::Other;
    }
}

std::optional<std::uint64_t> PathWin::freeSpace() const {
    struct statvfs fs {};
    if (!m_usable || ::statvfs(m_system.c_str(), &fs) != 0)
        return std::nullopt;
    // f_bavail counts blocks available to unprivileged users: 1000 blocks of a 4096-byte fragment
    // size give 4096000 bytes.
    return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

bool PathWin::createEmptyFile(ShellNotify notify) const {
    // The length is counted in UTF-16 code units of the original text.
    if (!m_usable || m_original.length() < 4)
        return false;
    int fd = createExclusive(m_system);
    // Only ENOENT leads to creating folders, and only when the parent really is missing; if
    // makeFolderChain cannot build it, fd stays negative and the call fails.
    if (fd < 0 && errno == ENOENT) {
        const std::string folder = parentOf(m_system);
        struct stat st {};
        if (!folder.empty() && ::stat(folder.c_str(), &st) != 0 && makeFolderChain(folder))
            fd = createExclusive(m_system);
    }
    if (fd < 0)
        return false;
    ::close(fd);
    if (notify == ShellNotify::Yes)
        notifyShell(m_system);
    return true;
}

bool PathWin::remove() const {
    struct stat st {};
    // lstat, so a symbolic link is removed itself and its target is left alone; rmdir fails on a
    // folder that is not empty.
    if (!m_usable || ::lstat(m_system.c_str(), &st) != 0)
        return false;
    const bool ok = S_ISDIR(st.st_mode) ? ::rmdir(m_system.c_str()) == 0 : ::unlink(m_system.c_str()) == 0;
    if (ok)
        notifyShell(m_system);
    return ok;
}

bool PathWin::moveTo(std::u16string_view target, Overwrite overwrite) const {
    // The target is parsed into a temporary PathWin to get its system path and its usability
    // check.
    const PathWin to(target);
    if (!m_usable || !to.m_usable)
        return false;
    bool ok = overwrite == Overwrite::Yes ? ::rename(m_system.c_str(), to.m_system.c_str()) == 0
                                          : renameNoReplace(m_system, to.m_system) == 0;
    // EXDEV means the two paths are on different file systems; copyFile then accepts only a
    // regular file, and if the final unlink fails the copy remains and the call returns false.
    if (!ok && errno == EXDEV && isFile()) {
        // Another file system: the original goes only once its copy is whole.
        ok = copyFile(m_system, to.m_system, overwrite) && ::unlink(m_system.c_str()) == 0;
    }
    if (ok)
        notifyShell(to.m_system);
    return ok;
}

bool PathWin::copyTo(std::u16string_view target, Overwrite overwrite) const {
    const PathWin to(target);
    if (!m_usable || !to.m_usable)
        return false;
    const bool ok = copyFile(m_system, to.m_system, overwrite);
    if (ok)
        notifyShell(to.m_system);
    return ok;
}

bool PathWin::recycle() const {
    struct stat st {};
    if (!m_usable || ::lstat(m_system.c_str(), &st) != 0)
        return false;
    const std::string trash = trashFolder();
    // Both subfolders must exist before a name is reserved; files/ receives the item and info/ its
    // description.
    if (trash.empty() || !makeFolderChain(trash + "/files") || !makeFolderChain(trash + "/info"))
        return false;
    const std::string original = absolutePath(m_system);
    // An absolute path always holds a "/", so the base name is the text after it.
    const std::string baseName = original.substr(original.find_last_of('/') + 1);

    // The info file is created first and exclusively: it reserves the name.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::array<char, 32> date{};
    // Local time, in the form year-month-day "T" hours:minutes:seconds, without a time zone.
    std::strftime(date.data(), date.size(), "%Y-%m-%dT%H:%M:%S", &local);
    const std::string info =
        "[Trash Info]\nPath=" + percentEncodePath(original) + "\nDeletionDate=" + date.data() + "\n";
    for (unsigned n = 1; n < 10000; ++n) {
        // Names tried: the base name, then the base name with ".2", ".3", and so on up to ".9999";
        // "song.wav" next becomes "song.wav.2".
        const std::string name = n == 1 ? baseName : baseName + "." + std::to_string(n);
        const std::string infoPath = trash + "/info/" + name + ".trashinfo";
        const int fd = createExclusive(infoPath);
        // Any error other than a clash ends the search at once without trying another name.
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
        ::close(fd);
        // renameNoReplace never replaces an existing entry in files/ and never copies, so a trash
        // on another file system fails here; the info file is then removed and no further name is
        // tried.
        if (written && renameNoReplace(m_system, trash + "/files/" + name) == 0) {
            notifyShell(m_system);
            return true;
        }
        ::unlink(infoPath.c_str());
        return false;
    }
    return false;
}

// Names are appended without clearing names first; when the folder cannot be opened, nothing is
// added.
bool PathWin::list(str::StrArray& names) const {
    if (!m_usable)
        return false;
    DIR* dir = ::opendir(m_system.c_str());
    if (dir == nullptr)
        return false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        names.add(platform::toUtf16(name));
    }
    ::closedir(dir);
    return true;
}

bool PathWin::isExecutable() const {
    return isAsciiCaseExtension(m_extension.view(), u".exe");
}
bool PathWin::isShortcut() const {
    return isAsciiCaseExtension(m_extension.view(), u".lnk");
}
bool PathWin::isUrl() const {
    return isAsciiCaseExtension(m_extension.view(), u".url");
}

// Example: "a/song.wav" with suffix "_x" gives "a/song_x".
PathWin PathWin::withSuffix(std::u16string_view suffix) const {
    str::StrBuffer text;
    appendFolderAndTitle(text).append(suffix);
    return PathWin(text.view());
}

// Example: "a/song.wav" with n = 2 gives "a/song (2).wav"; the folder form of "a/disc" gives
// "a/disc (2)".
PathWin PathWin::numbered(std::int64_t n, NameKind kind) const {
    str::StrBuffer text;
    if (kind == NameKind::Folder)
        text.append(m_original.view());
    else
        appendFolderAndTitle(text);
    text.append(u" (").appendDecimal(n).append(u')');
    if (kind == NameKind::File)
        appendExtension(text);
    return PathWin(text.view());
}

PathWin PathWin::uniquePath() const {
    if (!exists())
        return *this;
    const NameKind kind = isFolder() ? NameKind::Folder : NameKind::File;
    for (std::int64_t counter = 1;; ++counter) {
        PathWin candidate = numbered(counter, kind);
        // An unusable candidate ends the search and is returned as is, so the caller must check
        // usable() on the result.
        if (!candidate.usable() || !candidate.exists())
            return candidate;
    }
}

bool PathWin::createUniqueEmptyFile() {
    if (!m_usable || m_original.length() < 4)
        return false;
    // Counter 0 tries this path itself, then numbered(1), numbered(2), and so on;
    // createEmptyFile's exclusive create turns choosing and creating into one step.
    for (std::int64_t counter = 0; counter < 1000000; ++counter) {
        const PathWin candidate = counter == 0 ? *this : numbered(counter);
        if (!candidate.usable())
            return false;
        if (candidate.createEmptyFile(ShellNotify::No)) {
            *this = candidate;
            notifyShell(m_system);
            return true;
        }
        struct stat st {};
        // lstat tells a clash apart from other failures: when nothing exists at the candidate's
        // name, the creation failed for another reason and later numbers would fail the same way.
        if (::lstat(candidate.m_system.c_str(), &st) != 0)
            return false; // not a name clash: the folder is unwritable or missing
    }
    return false;
}

str::StrBuffer& PathWin::dump(str::StrBuffer& out) const {
    out.append(u"Original String:").append(m_original.view()).append(u'\n');
    out.append(u"Drive:").append(u'\n');
    out.append(u"Dir:").append(m_folder.view()).append(u'\n');
    out.append(u"FileTitle:").append(m_title.view()).append(u'\n');
    out.append(u"Ext:").append(m_extension.view()).append(u'\n');
    // FullPath shows the absolute form of the system path, converted back to UTF-16.
    out.append(u"FullPath:").append(platform::toUtf16(absolutePath(m_system))).append(u'\n');
    return out;
}

str::StrBuffer& appendSizeText(str::StrBuffer& out, std::uint64_t bytes) {
    if (bytes < 1024)
        return out.appendDecimal(static_cast<std::int64_t>(bytes)).append(u" bytes");
    static constexpr std::u16string_view kUnits[] = {u" KB", u" MB", u" GB", u" TB", u" PB", u" EB"};
    std::size_t unit = 0;
    // Hundredths of the unit, truncated: three significant digits are shown,
    // and from 1000 of a unit on the next unit is used ("0.97 MB").
    unsigned __int128 scaled = static_cast<unsigned __int128>(bytes) * 100 / 1024;
    // Example: 1024000 bytes give scaled 100000, which reaches 1000 KB, so 100000 / 1024 = 97 and
    // the text is "0.97 MB". Even 2^64 bytes stop at EB, the last unit.
    while (scaled >= 1000 * 100 && unit + 1 < std::size(kUnits)) {
        scaled /= 1024;
        ++unit;
    }
    const auto hundredths = static_cast<std::uint64_t>(scaled);
    const std::uint64_t whole = hundredths / 100;
    const std::uint64_t fraction = hundredths % 100;
    out.appendDecimal(static_cast<std::int64_t>(whole));
    // Below 10 two decimals are shown, below 100 one, from 100 on none, which keeps three
    // significant digits.
    if (whole < 10) {
        out.append(u'.')
            .append(static_cast<char16_t>(u'0' + fraction / 10))
            .append(static_cast<char16_t>(u'0' + fraction % 10));
    } else if (whole < 100) {
        out.append(u'.').append(static_cast<char16_t>(u'0' + fraction / 10));
    }
    return out.append(kUnits[unit]);
}

int renameNoReplace(const std::string& from, const std::string& to) {
    // The result is 0 or an errno value; errno itself may be changed on success too.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only "not supported" errors fall through to the fallbacks; EEXIST and every other error
    // return at once.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // link fails with EEXIST on a taken name, so it cannot replace; unlinking the old name then
    // leaves the file under to alone.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    struct stat st {};
    // The last resort checks the target just before a plain rename.
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace s::file::win
