// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/runner/PendingOutput.h"

#include "platform/Text.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <set>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace mp3conv {

namespace {

using s::file::PathWin;

// Sixteen hex digits come from eight random bytes, two digits per byte.
constexpr std::size_t kRandomDigits = 16;
// A file whose owner may still live (its process id was taken again) but
// that nobody has written for this long is a leftover too.
constexpr std::time_t kAbandonedAfterSeconds = 10 * 60;

std::string systemReason(int error) {
    return std::strerror(error);
}

// Each byte gives two lowercase digits, high nibble first: a byte 0xa3 gives "a3". When getrandom
// cannot fill all eight bytes, the monotonic clock's seconds and nanoseconds are mixed in their
// place.
std::u16string randomDigits() {
    unsigned char bytes[kRandomDigits / 2] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Unique enough with the clock: the name is created exclusively.
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        std::uint64_t mix =
            static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30);
        std::memcpy(bytes, &mix, sizeof bytes);
    }
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    std::u16string digits;
    for (unsigned char b : bytes) {
        digits += kHex[b >> 4];
        digits += kHex[b & 15];
    }
    return digits;
}

// The folder part of a system path: "/music/a.mp3" gives "/music", "/a.mp3" gives "/", and a bare
// "a.mp3" gives ".".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename or a new name survive a power cut.
void syncFolder(const std::string& folder) {
    const platform::FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        ::fsync(fd.get());
}

// Answers 0 or the errno of the failure. fsync is retried while a signal interrupts it. EINVAL and
// EROFS, where the file cannot be synced at all, count as success, so such a file system still
// takes outputs.
int syncFile(const std::string& path) {
    // The transcoder may have replaced the file it was given (a header
    // rewritten beside it), so the data is synced through its name.
    const platform::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd)
        return errno;
    while (::fsync(fd.get()) != 0) {
        if (errno != EINTR)
            return errno == EINVAL || errno == EROFS ? 0 : errno;
    }
    return 0;
}

// The process id between the prefix and the dash. An id too large for pid_t gives no owner.
std::optional<pid_t> ownerOf(std::string_view name) {
    if (!isPendingOutputName(name))
        return std::nullopt;
    name.remove_prefix(kPendingOutputPrefix.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc{})
        return std::nullopt;
    return pid;
}

bool processLives(pid_t pid) {
    // kill with signal 0 only checks whether the process exists, and EPERM means it exists but
    // belongs to another user. Ids of 0 or below are refused, since kill would then address
    // process groups.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

} // namespace

// Accepts the prefix, then one or more decimal digits, a dash, and exactly 16 lowercase hex
// digits, then nothing or a dot followed by anything. An example is ".pelorin-part-4211-" followed
// by 16 hex digits and ".mp3".
bool isPendingOutputName(std::string_view name) {
    if (!name.starts_with(kPendingOutputPrefix))
        return false;
    name.remove_prefix(kPendingOutputPrefix.size());
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9')
        ++digits;
    if (digits == 0 || digits >= name.size() || name[digits] != '-')
        return false;
    name.remove_prefix(digits + 1);
    if (name.size() < kRandomDigits)
        return false;
    for (std::size_t i = 0; i < kRandomDigits; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    name.remove_prefix(kRandomDigits);
    return name.empty() || name.front() == '.';
}

std::expected<PendingOutput, std::string> PendingOutput::create(const PathWin& wanted) {
    // A clash of names (EEXIST) only draws new digits, at most eight times in all. Any other error
    // ends the call at once.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::u16string name(wanted.folder());
        name += platform::toUtf16(kPendingOutputPrefix);
        name += platform::toUtf16(std::to_string(::getpid()));
        name += u'-';
        name += randomDigits();
        name += wanted.extension();
        PendingOutput pending;
        pending.m_path = PathWin(name);
        // O_EXCL makes the name this call's own: an existing file or link of that name is never
        // opened or overwritten.
        pending.m_lock.assign(::open(pending.m_path.systemPath().c_str(),
                                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!pending.m_lock) {
            if (errno == EEXIST)
                continue;
            return std::unexpected(systemReason(errno));
        }
        // Only from here on do discard and the destructor unlink the file.
        pending.m_live = true;
        // Held until the file is named or removed: a run that cleans up
        // leftovers never takes a live file for one.
        ::flock(pending.m_lock.get(), LOCK_EX | LOCK_NB);
        return pending;
    }
    return std::unexpected(systemReason(EEXIST));
}

// Discarding first removes this object's own unfinished file before it takes the other's. The
// moved-from object is left not live, so it never unlinks the file it gave away.
PendingOutput& PendingOutput::operator=(PendingOutput&& other) noexcept {
    if (this != &other) {
        discard();
        m_path = std::move(other.m_path);
        m_lock = std::move(other.m_lock);
        m_live = std::exchange(other.m_live, false);
    }
    return *this;
}

PendingOutput::~PendingOutput() {
    discard();
}

// Unlinks only a live file, then closes the descriptor, which releases the lock. A second call
// does nothing more.
void PendingOutput::discard() {
    if (m_live)
        ::unlink(m_path.systemPath().c_str());
    m_live = false;
    m_lock.reset();
}

// The data is synced before the rename, so the final name never points at unsynced data. The
// folder is synced after it, so the new name survives too.
std::expected<PathWin, std::string> PendingOutput::commit(const PathWin& wanted, bool replace) {
    // A file already committed or discarded cannot be committed again.
    if (!m_live)
        return std::unexpected(systemReason(ENOENT));
    const std::string& from = m_path.systemPath();
    if (const int error = syncFile(from); error != 0) {
        discard();
        return std::unexpected(systemReason(error));
    }
    PathWin target = wanted;
    int error = 0;
    if (replace) {
        error = ::rename(from.c_str(), target.systemPath().c_str()) == 0 ? 0 : errno;
    } else {
        // Without replace, wanted is tried first, then numbered(1), numbered(2) and so on, until a
        // rename fails for a reason other than an existing name.
        for (std::int64_t n = 1;; ++n) {
            error = s::file::win::renameNoReplace(from, target.systemPath());
            if (error != EEXIST)
                break;
            target = wanted.numbered(n);
        }
    }
    if (error != 0) {
        discard();
        return std::unexpected(systemReason(error));
    }
    // No longer live, so the destructor leaves the named file in place.
    m_live = false;
    m_lock.reset();
    syncFolder(folderOf(target.systemPath()));
    return target;
}

int removeLeftoverOutputs(const std::string& folder) {
    // A folder is looked at once: its leftovers are from runs before this
    // one, and a large library is not listed again for every file.
    static std::mutex lock;
    // Shared by every thread of the process. A folder's path, spelled as given, enters the set
    // before the folder is listed, so any later or concurrent call for the same path answers 0.
    static std::set<std::string> seen;
    {
        std::scoped_lock guard(lock);
        if (!seen.insert(folder).second)
            return 0;
    }
    const platform::FileDescriptor dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd)
        return 0;
    // The listing works on a duplicate descriptor, so closedir leaves dirFd open for openat and
    // unlinkat.
    DIR* dir = ::fdopendir(::dup(dirFd.get()));
    if (!dir)
        return 0;
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(dir)) {
        if (isPendingOutputName(entry->d_name))
            candidates.emplace_back(entry->d_name);
    }
    ::closedir(dir);

    const std::time_t now = std::time(nullptr);
    int removed = 0;
    for (const std::string& name : candidates) {
        const std::optional<pid_t> owner = ownerOf(name);
        // This process's own files are never removed, whatever their age.
        if (owner && *owner == ::getpid())
            continue;
        const platform::FileDescriptor fd(
            ::openat(dirFd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // Held: a run still writes it.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Measured from the last write: a file last written 11 minutes ago counts as abandoned
        // even while a process with its owner's id runs.
        const bool abandoned = now - st.st_mtime >= kAbandonedAfterSeconds;
        if (owner && processLives(*owner) && !abandoned)
            continue;
        // The name must still be the file that was examined.
        struct stat named {};
        if (::fstatat(dirFd.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_ino != st.st_ino || named.st_dev != st.st_dev)
            continue;
        if (::unlinkat(dirFd.get(), name.c_str(), 0) == 0)
            ++removed;
    }
    return removed;
}

} // namespace mp3conv
