// SPDX-License-Identifier: GPL-3.0-or-later
#include "vocafy/core/Conversion.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vocafy {

namespace {

constexpr std::string_view kAcceptedSuffix = "aud";
constexpr std::string_view kOutputExtension = ".amr";
constexpr std::size_t kCopyChunk = 256 * 1024;
constexpr int kTemporaryNameAttempts = 64;

// Closes the descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd) {
        close();
        m_fd = fd;
    }

    // Closing a written file can report a late write error, so callers that
    // wrote check this instead of relying on the destructor.
    int close() {
        if (m_fd < 0) {
            return 0;
        }
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// The temporary file that becomes the output. Until it is committed the
// destructor removes it again, so no failure path leaves it behind.
class TemporaryFile {
public:
    ~TemporaryFile() {
        if (!m_committed && !m_path.empty()) {
            m_file.close();
            ::unlink(m_path.c_str());
        }
    }

    // Creates a new, empty file with a random hidden name in the folder. The
    // permission bits follow the umask, as for any newly created file.
    bool create(const std::string& folder) {
        for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
            std::string path = folder + ".vocafy-" + randomSuffix() + ".tmp";
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                m_path = std::move(path);
                m_file.reset(fd);
                return true;
            }
            if (errno != EEXIST) {
                return false;
            }
        }
        errno = EEXIST;
        return false;
    }

    int fd() const { return m_file.get(); }
    const std::string& path() const { return m_path; }
    int close() { return m_file.close(); }
    void commit() { m_committed = true; }

private:
    static std::string randomSuffix() {
        static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::array<unsigned char, 10> bytes{};
        if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
            // No entropy source: the name only has to differ from its
            // neighbours', and O_EXCL rejects any clash.
            static thread_local unsigned counter = 0;
            const auto seed = static_cast<unsigned>(::getpid()) * 2654435761u + counter++;
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                bytes[i] =
                    static_cast<unsigned char>(seed >> ((i % 4) * 8)) ^ static_cast<unsigned char>(i * 37);
            }
        }
        std::string suffix;
        for (const unsigned char b : bytes) {
            suffix.push_back(alphabet[b % alphabet.size()]);
        }
        return suffix;
    }

    std::string m_path;
    FileDescriptor m_file{-1};
    bool m_committed = false;
};

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::unexpected<ConvertError> failure(ConvertError::Kind kind, int errorNumber = errno) {
    return std::unexpected(ConvertError{kind, errorNumber});
}

} // namespace

bool isAcceptedInput(std::string_view path) {
    return path.ends_with(kAcceptedSuffix);
}

std::string outputPathFor(std::string_view input) {
    const auto slash = input.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const auto dot = input.rfind('.');
    const std::size_t stemEnd = dot == std::string_view::npos || dot < nameStart ? input.size() : dot;
    std::string output(input.substr(0, stemEnd));
    output += kOutputExtension;
    return output;
}

std::string describe(const ConvertError& error, std::string_view input) {
    const auto reason = [&error] {
        std::array<char, 256> buffer{};
        // The GNU strerror_r returns a pointer to the message (not always into
        // the buffer); it is the thread-safe variant.
        return std::string(::strerror_r(error.errorNumber, buffer.data(), buffer.size()));
    };
    switch (error.kind) {
    case ConvertError::Kind::NotAccepted:
        return "not an .aud voice file, skipped";
    case ConvertError::Kind::ReadFailed:
        return "cannot read: " + reason();
    case ConvertError::Kind::NotRegularFile:
        return "cannot read: not a regular file";
    case ConvertError::Kind::WriteFailed:
        return "cannot write " + outputPathFor(input) + ": " + reason();
    }
    return "failed";
}

std::expected<std::string, ConvertError> convertFile(const std::string& input) {
    using Kind = ConvertError::Kind;
    if (!isAcceptedInput(input)) {
        return failure(Kind::NotAccepted, 0);
    }

    // O_NONBLOCK keeps a pipe that happens to carry the name from hanging the
    // open; it has no effect on reading a regular file.
    FileDescriptor source(::open(input.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!source.valid()) {
        return failure(Kind::ReadFailed);
    }
    struct stat sourceInfo {};
    if (::fstat(source.get(), &sourceInfo) != 0) {
        return failure(Kind::ReadFailed);
    }
    if (!S_ISREG(sourceInfo.st_mode)) {
        return failure(Kind::NotRegularFile, S_ISDIR(sourceInfo.st_mode) ? EISDIR : 0);
    }

    std::string output = outputPathFor(input);
    const auto slash = output.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : output.substr(0, slash + 1);

    TemporaryFile temporary;
    if (!temporary.create(folder)) {
        return failure(Kind::WriteFailed);
    }
    if (!writeAll(temporary.fd(), kAmrHeader.data(), kAmrHeader.size())) {
        return failure(Kind::WriteFailed);
    }
    std::vector<unsigned char> buffer(kCopyChunk);
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failure(Kind::ReadFailed);
        }
        if (got == 0) {
            break;
        }
        if (!writeAll(temporary.fd(), buffer.data(), static_cast<std::size_t>(got))) {
            return failure(Kind::WriteFailed);
        }
    }

    // Overwriting must not change who may read the output.
    struct stat existing {};
    if (::stat(output.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(temporary.fd(), existing.st_mode & 07777);
    }
    if (::fsync(temporary.fd()) != 0 || temporary.close() != 0) {
        return failure(Kind::WriteFailed);
    }
    if (::rename(temporary.path().c_str(), output.c_str()) != 0) {
        return failure(Kind::WriteFailed);
    }
    temporary.commit();
    return output;
}

} // namespace vocafy
