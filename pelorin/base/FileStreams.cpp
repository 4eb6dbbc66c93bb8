// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/FileStreams.h"

#include "platform/Text.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace s::file::win {

namespace {

// Maps SeekOrigin to the lseek constant. The trailing return covers values outside the
// enumeration.
int whence(SeekOrigin origin) {
    switch (origin) {
    case SeekOrigin::Start:
        return SEEK_SET;
    case SeekOrigin::Current:
        return SEEK_CUR;
    case SeekOrigin::End:
        return SEEK_END;
    }
    return SEEK_SET;
}

// Both streams share this: one read(2) call, retried when a signal interrupts it. It answers false
// with count 0 for a closed stream, for n of 0, at end of file or on an error, so callers loop
// until false. A true answer may carry fewer than n bytes.
bool readSome(int fd, void* buffer, std::size_t n, std::size_t& count) {
    count = 0;
    if (fd < 0 || n == 0)
        return false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        count = static_cast<std::size_t>(got);
        return true;
    }
}

// A closed stream answers -1, the same value lseek returns on failure.
std::int64_t seekTo(int fd, std::int64_t offset, SeekOrigin origin) {
    if (fd < 0)
        return -1;
    return ::lseek(fd, offset, whence(origin));
}

} // namespace

bool FileInputStream::open(std::u16string_view path) {
    // Any open descriptor is closed first, so a failed open leaves the stream closed.
    close();
    const std::string system = platform::toUtf8(path);
    // An empty conversion is rejected, and so is an embedded NUL, because c_str() would cut the
    // path at the NUL and open a different file.
    if (system.empty() || system.find('\0') != std::string::npos)
        return false;
    // O_CLOEXEC keeps the descriptor from leaking into programs started with exec.
    m_fd = ::open(system.c_str(), O_RDONLY | O_CLOEXEC);
    return m_fd >= 0;
}

bool FileInputStream::read(void* buffer, std::size_t n, std::size_t& count) {
    return readSome(m_fd, buffer, n, count);
}

std::int64_t FileInputStream::seek(std::int64_t offset, SeekOrigin origin) {
    return seekTo(m_fd, offset, origin);
}

void FileInputStream::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool FileOutputStream::open(std::u16string_view path, OpenMode mode) {
    close();
    const std::string system = platform::toUtf8(path);
    if (system.empty() || system.find('\0') != std::string::npos)
        return false;
    // O_RDWR lets read() work on the same descriptor. OpenOrCreate adds neither O_EXCL nor
    // O_TRUNC, so existing content stays and the offset starts at 0.
    int flags = O_RDWR | O_CLOEXEC | O_CREAT;
    if (mode == OpenMode::CreateNew)
        flags |= O_EXCL;
    else if (mode == OpenMode::CreateAlways)
        flags |= O_TRUNC;
    // The process umask reduces the 0666 permissions of a newly created file.
    m_fd = ::open(system.c_str(), flags, 0666);
    return m_fd >= 0;
}

std::size_t FileOutputStream::write(const void* data, std::size_t n) {
    if (m_fd < 0)
        return 0;
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    // write(2) may accept fewer bytes than asked. The loop resumes where it stopped, retries on
    // EINTR, and at any other error returns the count written before it.
    while (done < n) {
        const ssize_t w = ::write(m_fd, bytes + done, n - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        done += static_cast<std::size_t>(w);
    }
    return done;
}

bool FileOutputStream::read(void* buffer, std::size_t n, std::size_t& count) {
    return readSome(m_fd, buffer, n, count);
}

bool FileOutputStream::flush() {
    // fsync returns only once the kernel has written the file's data and metadata to the device. A
    // closed stream answers false.
    return m_fd >= 0 && ::fsync(m_fd) == 0;
}

bool FileOutputStream::truncate() {
    if (m_fd < 0)
        return false;
    // lseek with offset 0 and SEEK_CUR reports the current offset without moving it. ftruncate
    // then cuts or extends the file to that size.
    const off_t here = ::lseek(m_fd, 0, SEEK_CUR);
    return here >= 0 && ::ftruncate(m_fd, here) == 0;
}

std::int64_t FileOutputStream::seek(std::int64_t offset, SeekOrigin origin) {
    return seekTo(m_fd, offset, origin);
}

bool FileOutputStream::close() {
    if (m_fd < 0)
        return true;
    const bool ok = ::close(m_fd) == 0;
    // The descriptor is forgotten whether or not close succeeded, so a second close() answers
    // true.
    m_fd = -1;
    return ok;
}

} // namespace s::file::win
