// SPDX-License-Identifier: GPL-3.0-or-later
#include "strimmo/core/Engine.h"

#include "platform/FileDescriptor.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "strimmo/core/Playlists.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace strimmo {

namespace {

using platform::FileDescriptor;

std::string systemText(int code) {
    return std::strerror(code);
}

IoError ioError(int code) {
    return IoError{systemText(code)};
}

// Reads exactly size bytes at offset; a shorter read means the file shrank
// under us, which the caller treats like any other read error.
std::expected<void, IoError> readAt(int fd, void* buffer, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd, static_cast<char*>(buffer) + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(ioError(errno));
        }
        if (n == 0)
            return std::unexpected(IoError{"Read beyond end of file"});
        done += static_cast<std::size_t>(n);
    }
    return {};
}

bool writeAll(int fd, const char* data, std::size_t size, int& code) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            code = errno;
            return false;
        }
        if (n == 0) {
            code = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies length bytes from offset of the source to the end of the target,
// in the kernel where it can, else in blocks of the copy buffer. Every byte
// must arrive: a short copy (disk full, source shrank) is a failure.
bool copyRange(int source, off_t offset, off_t length, int target, int& code) {
    off_t inOffset = offset;
    off_t remaining = length;
    bool kernelCopy = true;
    while (remaining > 0 && kernelCopy) {
        const ssize_t n =
            ::copy_file_range(source, &inOffset, target, nullptr, static_cast<std::size_t>(remaining), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if ((errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                 errno == EBADF) &&
                inOffset == offset) {
                kernelCopy = false;
                break;
            }
            code = errno;
            return false;
        }
        if (n == 0) {
            code = ENODATA;
            return false;
        }
        remaining -= n;
    }
    if (remaining == 0)
        return true;

    const auto buffer = std::make_unique_for_overwrite<char[]>(kCopyBufferSize);
    while (remaining > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<off_t>(remaining, kCopyBufferSize));
        const ssize_t n = ::pread(source, buffer.get(), want, inOffset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            code = errno;
            return false;
        }
        if (n == 0) {
            code = ENODATA;
            return false;
        }
        if (!writeAll(target, buffer.get(), static_cast<std::size_t>(n), code))
            return false;
        inOffset += n;
        remaining -= n;
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The rewritten file takes the owner and permission bits of the original;
// changing the owner only works for root, and is harmless to skip otherwise.
void copyOwnership(int target, const struct stat& original) {
    if (::geteuid() == 0) [[maybe_unused]]
        const int ignored = ::fchown(target, original.st_uid, original.st_gid);
    ::fchmod(target, original.st_mode & 07777);
}

enum class Replace { Done, CreateFailed, WriteFailed, RenameFailed };

// Pending rewrites are committed together once this many are waiting, or
// this many bytes: one flush of the file system then covers them all.
constexpr std::size_t kBatchFiles = 64;
constexpr off_t kBatchBytes = 256 * 1024 * 1024;
constexpr int kClosingThreads = 2;

struct ReplaceResult {
    Replace outcome = Replace::Done;
    int code = 0;
};

// Names that are taken are passed over, never reused: this many tries, then
// the temporary file cannot be created.
constexpr int kNameTries = 16;

std::string nextTemporaryName(const TemporaryFiles& files) {
    return files.nextName ? files.nextName() : newTemporaryName();
}

// An unnamed file in the folder, locked before it can ever have a name.
// Empty where the file system has no unnamed files.
FileDescriptor openUnnamed(const std::string& folder) {
    FileDescriptor file(::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (file && ::flock(file.get(), LOCK_EX) != 0)
        file.reset();
    return file;
}

// Gives the unnamed file a fresh name in the folder. A name that exists is
// never taken over (linkat refuses it), whatever bears it: another name is
// tried. Answers the path, or the error of the last try.
std::expected<std::string, int> nameUnnamed(int file, const std::string& folder,
                                            const TemporaryFiles& files) {
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    int code = EEXIST;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const std::string temp = folder + nextTemporaryName(files);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return temp;
        code = errno;
        // Without /proc, linking the descriptor itself needs a privilege.
        if (code != EEXIST) {
            if (::linkat(file, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0)
                return temp;
            code = errno;
        }
        if (code != EEXIST)
            break;
    }
    return std::unexpected(code);
}

struct NamedTemporary {
    FileDescriptor file;
    std::string path;
};

// Creates a file of a fresh name in the folder (O_EXCL: never one that
// exists) and locks it.
std::expected<NamedTemporary, int> createNamed(const std::string& folder, const TemporaryFiles& files) {
    int code = EEXIST;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        std::string temp = folder + nextTemporaryName(files);
        FileDescriptor file(::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file) {
            code = errno;
            if (code != EEXIST)
                break;
            continue;
        }
        // Between the creation and the lock, another run's cleaner may take
        // the file for a leftover. It removes the name before it lets go of
        // the lock, so waiting for the lock tells: a file without a name is
        // dropped and another name is tried.
        struct stat st {};
        if (::flock(file.get(), LOCK_EX) != 0 || ::fstat(file.get(), &st) != 0) {
            code = errno;
            ::unlink(temp.c_str());
            break;
        }
        if (st.st_nlink > 0)
            return NamedTemporary{std::move(file), std::move(temp)};
    }
    return std::unexpected(code);
}

// Writes bytes [offset, offset + length) of the source, or the given text,
// to a temporary file of this run in the folder, flushes it and renames it
// over path. On any failure the temporary file is removed and path keeps the
// original.
ReplaceResult replaceThroughTemp(const std::string& path, const struct stat& original, int source,
                                 off_t offset, off_t length, std::string_view text,
                                 const TemporaryFiles& files) {
    const std::string folder = folderOf(path);
    // The lock stays until the name is gone: a second descriptor of the
    // file holds it once the first is closed.
    FileDescriptor out;
    std::string temp;
    if (files.unnamed)
        out = openUnnamed(folder);
    if (!out) {
        auto created = createNamed(folder, files);
        if (!created)
            return {Replace::CreateFailed, created.error()};
        out = std::move(created->file);
        temp = std::move(created->path);
    }

    int code = 0;
    bool ok = source >= 0 ? copyRange(source, offset, length, out.get(), code)
                          : writeAll(out.get(), text.data(), text.size(), code);
    if (ok) {
        copyOwnership(out.get(), original);
        if (::fdatasync(out.get()) != 0) {
            code = errno;
            ok = false;
        }
    }
    // Closing can report a write error that the flush did not (a network
    // file system's), so it is checked before the copy takes the path.
    FileDescriptor held;
    if (ok) {
        held.assign(::fcntl(out.get(), F_DUPFD_CLOEXEC, 0));
        if (!held || !out.close()) {
            code = errno;
            ok = false;
        }
    }
    if (!ok) {
        if (!temp.empty())
            ::unlink(temp.c_str());
        return {Replace::WriteFailed, code};
    }
    if (temp.empty()) {
        auto named = nameUnnamed(held.get(), folder, files);
        if (!named)
            return {Replace::CreateFailed, named.error()};
        temp = std::move(*named);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        code = errno;
        ::unlink(temp.c_str());
        return {Replace::RenameFailed, code};
    }
    return {};
}

// Cuts the ID3v1 tag off the file examined at the given size. Only that
// file is cut: another run that took the same tag away first has left it at
// the size wanted already, and a file that changed otherwise is left alone
// rather than cut where no tag may be (or grown with zeros).
std::expected<void, IoError> cutId3v1(int file, off_t size) {
    struct stat now {};
    if (::fstat(file, &now) != 0)
        return std::unexpected(ioError(errno));
    if (now.st_size == size && ::ftruncate(file, size - 128) != 0)
        return std::unexpected(ioError(errno));
    return {};
}

// What checkID3 learns of a file before it changes anything.
struct Layout {
    struct stat st {};
    bool hasV1 = false;
    bool hasV2 = false;
    off_t tagLength = 0; // of the ID3v2 tag with header and footer, when it is to go
};

// Reads where the tags are. A read that meets the end of the file early
// sets shrank: the file got shorter since its size was taken.
std::expected<Layout, IoError> examine(int file, const EngineOptions& options, bool& shrank) {
    Layout layout;
    shrank = false;
    if (::fstat(file, &layout.st) != 0)
        return std::unexpected(ioError(errno));
    if (!S_ISREG(layout.st.st_mode))
        return layout;
    const off_t size = layout.st.st_size;
    const auto read = [&](void* buffer, std::size_t length, off_t offset) {
        auto done = readAt(file, buffer, length, offset);
        if (!done) {
            struct stat now {};
            shrank = ::fstat(file, &now) == 0 && now.st_size < size;
        }
        return done;
    };
    char magic[3];
    // ID3v1: the last 128 bytes. A shorter file cannot hold one (truncating
    // it by 128 bytes would be meaningless).
    if (size >= 128) {
        if (auto done = read(magic, 3, size - 128); !done)
            return std::unexpected(done.error());
        layout.hasV1 = std::memcmp(magic, "TAG", 3) == 0;
    }
    // The ID3v1 removal comes first, so the ID3v2 tag is judged against what
    // is left of the file after it.
    const off_t end = layout.hasV1 && options.remove1 ? size - 128 : size;
    if (end >= 3) {
        if (auto done = read(magic, 3, 0); !done)
            return std::unexpected(done.error());
        layout.hasV2 = std::memcmp(magic, "ID3", 3) == 0;
    }
    if (layout.hasV2 && options.remove2) {
        layout.tagLength = end + 1; // a header cut short reaches past the end
        if (end >= 10) {
            // Major version, revision, flags and the syncsafe size.
            unsigned char header[7];
            if (auto done = read(header, 7, 3); !done)
                return std::unexpected(done.error());
            const off_t decoded = (off_t(header[3] & 0x7F) << 21) | (off_t(header[4] & 0x7F) << 14) |
                                  (off_t(header[5] & 0x7F) << 7) | off_t(header[6] & 0x7F);
            // Only version 4 has a footer; in 2 and 3 the same flag bit
            // means something else, or nothing, and adds no bytes.
            const bool footer = header[0] == 4 && (header[2] & 0x10) != 0;
            layout.tagLength = decoded + 10 + (footer ? 10 : 0);
        }
    }
    return layout;
}

std::expected<std::string, IoError> readWholeFile(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd)
        return std::unexpected(ioError(errno));
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(ioError(errno));
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

} // namespace

const char* tagStateText(TagState state) {
    switch (state) {
    case tsFound:
        return "X";
    case tsAbsent:
        return "-";
    case tsNotExamined:
        break;
    }
    return "?";
}

SavedAttributes readAttributes(const std::string& path) {
    SavedAttributes attributes;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
        attributes.mode = st.st_mode & 07777;
    attributes.readOnly = (attributes.mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0;
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    attributes.hidden = nameStart < path.size() && path[nameStart] == '.';
    return attributes;
}

std::string newTemporaryName() {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        // No entropy yet (early boot): the clock and a counter still differ
        // from call to call, and the process id sets processes apart.
        static std::atomic<std::uint64_t> counter{0};
        bits = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) *
                   0x9E3779B97F4A7C15u +
               counter.fetch_add(1);
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(bits));
    return std::string(kTempFileName) + "." + std::to_string(::getpid()) + "." + digits;
}

bool isTemporaryName(std::string_view name) {
    if (!name.starts_with(kTempFileName))
        return false;
    name.remove_prefix(kTempFileName.size());
    if (name.empty())
        return true;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto isHex = [&](char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); };
    const std::size_t dot = name.find('.', 1);
    if (name.front() != '.' || dot == std::string_view::npos || dot == 1 || dot > 11)
        return false;
    const std::string_view pid = name.substr(1, dot - 1);
    const std::string_view random = name.substr(dot + 1);
    return std::all_of(pid.begin(), pid.end(), isDigit) && random.size() == 16 &&
           std::all_of(random.begin(), random.end(), isHex);
}

bool removeLeftoverTemporary(int folder, const char* name) {
    if (!isTemporaryName(name))
        return false;
    // Only a regular file is opened at all: opening a device may act on it.
    struct stat named {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return false;
    FileDescriptor file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat held {};
    if (!file || ::fstat(file.get(), &held) != 0 || !S_ISREG(held.st_mode))
        return false;
    // A live run holds its temporary file locked until the name is gone.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    // The lock may have come free because its run renamed the file over
    // the original just now: only the file that still bears the name goes.
    // Holding the lock until after the removal tells a run that created a
    // file of this name and waits for its lock that the file is gone.
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != held.st_dev ||
        named.st_ino != held.st_ino)
        return false;
    return ::unlinkat(folder, name, 0) == 0;
}

// The copy of a removal waiting for its commit, with the original it
// replaces.
struct TagEngine::Pending {
    FileDescriptor copy;    // complete, unnamed, locked
    FileDescriptor source;  // the original, open until it is replaced
    std::string path;       // the file it replaces
    off_t originalSize = 0; // the original's size when it was examined
    dev_t device = 0;       // its file system
    bool dropV1 = false;    // truncate the ID3v1 tag if the commit fails
};

// Runs tasks in the order they come, on threads of its own. The engine has
// two: one thread commits a batch of copies while the walk copies the next;
// a few close replaced originals (closing the last descriptor of a file a
// rename has unlinked frees its blocks, and on a file system that discards
// freed blocks each close waits for the disk, so several go at once).
//
// Its threads start with the first task and then either run a task or park
// until one is posted. Dropping the worker asks them to stop and joins them;
// tasks still queued then run all the same, since each one finishes work on
// the user's files that was begun.
class TagEngine::Worker {
public:
    using Task = std::move_only_function<void()>;

    explicit Worker(int threads) : m_threadCount(threads) {}
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    ~Worker() {
        // All are asked first, so that none waits for another's join to
        // learn it should stop once the queue is empty.
        for (std::jthread& thread : m_threads)
            thread.request_stop();
        m_threads.clear();
    }

    void post(Task task) {
        bool queued = false;
        {
            std::scoped_lock lock(m_mutex);
            startThreads();
            if (!m_threads.empty()) {
                m_queue.push_back(std::move(task));
                queued = true;
            }
        }
        if (queued)
            m_wake.notify_one();
        else
            task(); // not one thread could be started: here rather than never
    }

    // Until every task posted has run.
    void wait() {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [&] { return m_queue.empty() && m_running == 0; });
    }

private:
    // Must be called with m_mutex held.
    void startThreads() {
        while (m_threads.size() < static_cast<std::size_t>(m_threadCount)) {
            try {
                m_threads.emplace_back([this](std::stop_token stop) { run(stop); });
            } catch (const std::system_error&) {
                return; // those already running get through the queue
            }
        }
    }

    void run(std::stop_token stop) {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, stop, [&] { return !m_queue.empty(); });
                if (m_queue.empty())
                    return; // stop requested and nothing left to run
                task = std::move(m_queue.front());
                m_queue.pop_front();
                ++m_running;
            }
            task();
            // Whatever the task holds (descriptors, copies) goes before the
            // walk may learn that the task is over.
            task = nullptr;
            std::scoped_lock lock(m_mutex);
            --m_running;
            if (m_queue.empty() && m_running == 0)
                m_idle.notify_all();
        }
    }

    const int m_threadCount;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable m_idle;
    std::deque<Task> m_queue;
    int m_running = 0;                   // tasks taken from the queue and not yet over
    std::vector<std::jthread> m_threads; // declared last: joined before the state above goes away
};

TagEngine::TagEngine(platform::IMessageBox& messages) : m_messages(messages) {}

void TagEngine::resetFile() {
    ID3v1State = tsNotExamined;
    ID3v2State = tsNotExamined;
    FileModified = false;
}

void TagEngine::error(const std::string& text) {
    ++failures;
    m_messages.show(
        {u"Error", platform::toUtf16(text), platform::MessageIcon::Error, platform::MessageButtons::Ok});
}

EngineResult TagEngine::checkID3(const std::string& path) {
    // Non-blocking, so that a FIFO under an MP3 name cannot stall the run.
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    FileDescriptor file(::open(path.c_str(), flags));
    if (!file)
        file.assign(::open(path.c_str(), flags));
    if (!file) {
        error("Could not open " + path + " - Error #" + std::to_string(errno));
        return {};
    }
    // Another run over the same folder may take the ID3v1 tag away while
    // this one reads: the file is then looked at again as it is now.
    bool shrank = false;
    auto examined = examine(file.get(), options, shrank);
    for (int again = 0; !examined && shrank && again < 3; ++again)
        examined = examine(file.get(), options, shrank);
    if (!examined)
        return std::unexpected(examined.error());
    const Layout& layout = *examined;
    if (!S_ISREG(layout.st.st_mode)) {
        error("Could not open " + path + " - Error #" + std::to_string(EINVAL));
        return {};
    }
    const off_t size = layout.st.st_size;

    ID3v1State = layout.hasV1 ? tsFound : tsAbsent;
    if (layout.hasV1) {
        ++ID3v1Count;
        if (countsChanged)
            countsChanged();
    }
    const bool dropV1 = layout.hasV1 && options.remove1;
    const off_t end = dropV1 ? size - 128 : size;

    ID3v2State = layout.hasV2 ? tsFound : tsAbsent;
    if (layout.hasV2) {
        ++ID3v2Count;
        if (countsChanged)
            countsChanged();
    }
    bool v1DoneWithV2 = false;
    if (layout.hasV2 && options.remove2) {
        const off_t tagLength = layout.tagLength;
        const std::string folder = folderOf(path);
        if (tagLength >= end) {
            // Stripping would leave nothing of the audio: the tag is damaged
            // (or the file is nothing but a tag). The file stays as it is,
            // ID3v1 tag included, so that nothing is lost on a guess.
            error("ID3v2 Tag of " + path +
                  (tagLength > end ? " reaches past the end of the file" : " fills the whole file") +
                  " - ID3v2 Tag not removed!");
            return {};
        }
        FileModified = true;
        // One rewrite takes both tags away, so the file is never seen
        // with one tag gone and the other still there.
        if (batchCommits && queueReplace(path, layout.st, file.get(), tagLength, end - tagLength, dropV1)) {
            if (m_pending.size() >= kBatchFiles || m_pendingBytes >= kBatchBytes)
                commitBatch();
            return {};
        }
        // Failures of earlier commits are reported before this file's own.
        settleCommits();
        const ReplaceResult r =
            replaceThroughTemp(path, layout.st, file.get(), tagLength, end - tagLength, {}, temporaryFiles);
        switch (r.outcome) {
        case Replace::Done:
            v1DoneWithV2 = true;
            break;
        case Replace::CreateFailed:
            error("Could not create " + folder + std::string(kTempFileName) + " - ID3v2 Tag not removed!");
            break;
        case Replace::WriteFailed:
            // A copy that came out short (a full disk) leaves the file
            // exactly as it was, ID3v1 tag included.
            error("Could not write " + folder + std::string(kTempFileName) + " (" + systemText(r.code) +
                  ") - ID3v2 Tag not removed!");
            FileModified = false;
            return {};
        case Replace::RenameFailed:
            error("Could not delete " + path + " - ID3v2 Tag not removed!");
            break;
        }
    }

    // The ID3v1 tag goes by truncation when no rewrite took it away.
    if (dropV1 && !v1DoneWithV2) {
        FileModified = true;
        if (auto cut = cutId3v1(file.get(), size); !cut)
            return cut;
    }
    return {};
}

// The workers go first (they are declared last): a commit under way finishes,
// and it uses the closer and the failure list. Copies still pending are
// never there after a finished run; dropping them unnamed leaves every
// original as it was.
TagEngine::~TagEngine() = default;

bool TagEngine::queueReplace(const std::string& path, const struct stat& original, int source, off_t offset,
                             off_t length, bool dropV1) {
    const std::string folder = folderOf(path);
    // An unnamed file in the target's folder: it needs no name until it is
    // complete and on disk, and vanishes by itself if the process dies.
    if (!temporaryFiles.unnamed)
        return false;
    FileDescriptor copy = openUnnamed(folder);
    if (!copy)
        return false; // not supported here: the named temporary file does it
    int code = 0;
    if (!copyRange(source, offset, length, copy.get(), code)) {
        // A copy that came out short leaves the file exactly as it was.
        error("Could not write " + folder + std::string(kTempFileName) + " (" + systemText(code) +
              ") - ID3v2 Tag not removed!");
        FileModified = false;
        return true;
    }
    copyOwnership(copy.get(), original);
    // Start writing now; the flush at commit time then mostly waits for
    // nothing.
    ::sync_file_range(copy.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    // The original stays open until it is replaced, so that the rename does
    // not free its blocks: the closer does, off the walk's path.
    FileDescriptor kept(::fcntl(source, F_DUPFD_CLOEXEC, 0));
    if (!kept)
        return false;
    m_pending.push_back({std::move(copy), std::move(kept), path, original.st_size, original.st_dev, dropV1});
    m_pendingBytes += length;
    return true;
}

void TagEngine::commitPending() {
    commitBatch();
    if (m_committer) {
        m_committer->wait();
        m_closer->wait();
    }
    reportCommitFailures();
}

void TagEngine::settleCommits() {
    if (m_committer)
        m_committer->wait();
    reportCommitFailures();
}

void TagEngine::reportCommitFailures() {
    std::vector<std::string> failed;
    {
        std::scoped_lock lock(m_failedMutex);
        failed.swap(m_commitFailures);
    }
    for (const std::string& text : failed)
        error(text);
}

void TagEngine::commitBatch() {
    if (m_pending.empty())
        return;
    std::vector<Pending> batch;
    batch.swap(m_pending);
    m_pendingBytes = 0;
    if (!m_committer) {
        m_committer = std::make_unique<Worker>(1);
        m_closer = std::make_unique<Worker>(kClosingThreads);
    }
    // One batch commits while the walk copies the next; never more, so the
    // copies waiting for their commit stay few.
    settleCommits();
    m_committer->post([this, batch = std::move(batch)]() mutable { commitOnDisk(std::move(batch)); });
}

// On the committer's thread: nothing here may show a message; failures are
// kept for the walk's thread to report.
void TagEngine::commitOnDisk(std::vector<Pending> pending) {
    std::vector<std::string> failed;
    // One flush of each file system covers the whole batch (a flush per
    // file would wait for the disk once per file). Only when that reports a
    // write error does a flush per file tell which copies are bad.
    std::vector<std::pair<dev_t, bool>> flushed;
    for (const Pending& p : pending) {
        const auto known =
            std::find_if(flushed.begin(), flushed.end(), [&](const auto& f) { return f.first == p.device; });
        if (known == flushed.end())
            flushed.emplace_back(p.device, ::syncfs(p.copy.get()) == 0);
    }
    std::vector<int> flushError(pending.size(), 0);
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const auto device = std::find_if(flushed.begin(), flushed.end(),
                                         [&](const auto& f) { return f.first == pending[i].device; });
        if (!device->second && ::fdatasync(pending[i].copy.get()) != 0)
            flushError[i] = errno;
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        Pending& p = pending[i];
        const std::string folder = folderOf(p.path);
        const std::string shownTemp = folder + std::string(kTempFileName);
        bool done = false;
        if (flushError[i] != 0) {
            // The copy may not be on disk whole: the file stays as it was.
            failed.push_back("Could not write " + shownTemp + " (" + systemText(flushError[i]) +
                             ") - ID3v2 Tag not removed!");
        } else if (auto temp = nameUnnamed(p.copy.get(), folder, temporaryFiles); !temp) {
            // The copy gets a name only for the moment of the rename.
            failed.push_back("Could not create " + shownTemp + " - ID3v2 Tag not removed!");
        } else if (::rename(temp->c_str(), p.path.c_str()) != 0) {
            ::unlink(temp->c_str());
            failed.push_back("Could not delete " + p.path + " - ID3v2 Tag not removed!");
        } else {
            done = true;
        }
        // Its name is gone: the lock goes with the descriptor.
        p.copy.reset();
        // Unless the copy failed, the ID3v1 tag still goes, as it would have
        // without the rewrite: from the very file examined, never from
        // whatever bears its name now.
        if (!done && flushError[i] == 0 && p.dropV1) [[maybe_unused]]
            const auto ignored = cutId3v1(p.source.get(), p.originalSize);
        if (done)
            m_closer->post([source = std::move(p.source)]() mutable { source.reset(); });
        else
            p.source.reset();
    }
    std::scoped_lock lock(m_failedMutex);
    m_commitFailures.insert(m_commitFailures.end(), failed.begin(), failed.end());
}

EngineResult TagEngine::rewritePlaylist(const std::string& path, std::string_view text) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::unexpected(ioError(errno));
    settleCommits();
    const ReplaceResult r = replaceThroughTemp(path, st, -1, 0, 0, text, temporaryFiles);
    if (r.outcome != Replace::Done)
        return std::unexpected(ioError(r.code));
    FileModified = true;
    return {};
}

EngineResult TagEngine::CleanM3UFile(const std::string& path) {
    auto text = readWholeFile(path);
    if (!text)
        return std::unexpected(text.error());
    if (auto cleaned = cleanM3UText(*text))
        return rewritePlaylist(path, *cleaned);
    return {};
}

EngineResult TagEngine::CleanPLSFile(const std::string& path) {
    auto text = readWholeFile(path);
    if (!text)
        return std::unexpected(text.error());
    if (auto cleaned = cleanPLSText(*text))
        return rewritePlaylist(path, *cleaned);
    return {};
}

std::expected<bool, IoError> TagEngine::AttributeGate(const std::string& path,
                                                      const std::function<EngineResult()>& operation) {
    if (!options.ignoreAttributes) {
        if (savedAttributes.readOnly || savedAttributes.system)
            return false;
        if (auto result = operation(); !result)
            return std::unexpected(result.error());
        return true;
    }
    // "Normal" on Linux: the owner may write. A change that fails shows up
    // as a failure to open the file.
    ::chmod(path.c_str(), savedAttributes.mode | S_IWUSR);
    const EngineResult result = operation();
    // The attributes go back on the file that bears the path at the end.
    commitPending();
    ::chmod(path.c_str(), savedAttributes.mode);
    if (!result)
        return std::unexpected(result.error());
    return true;
}

} // namespace strimmo
