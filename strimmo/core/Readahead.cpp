// SPDX-License-Identifier: GPL-3.0-or-later
#include "strimmo/core/Readahead.h"

#include "platform/FileDescriptor.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace strimmo {

Readahead::Readahead(std::vector<std::string> paths, bool wholeTagged)
    : m_paths(std::move(paths)), m_wholeTagged(wholeTagged) {
    if (m_paths.size() > 1)
        m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
}

Readahead::~Readahead() {
    // The stop wakes the thread where it waits for the walk.
    m_thread.request_stop();
    if (m_thread.joinable())
        m_thread.join();
}

void Readahead::reached(std::size_t index) {
    {
        std::scoped_lock lock(m_mutex);
        m_walk = std::max(m_walk, index);
        std::erase_if(m_ahead, [&](const auto& file) {
            if (file.first > m_walk)
                return false;
            m_aheadBytes -= file.second;
            return true;
        });
    }
    m_moved.notify_all();
}

void Readahead::run(std::stop_token stop) {
    // Two steps per file, some files apart: first the blocks that tell
    // whether it has tags are asked for, without waiting; files later, when
    // they have surely arrived, the header decides whether the whole file
    // is wanted. No step waits for the disk in turn for every file.
    struct Opened {
        std::size_t index;
        platform::FileDescriptor fd;
        off_t size;
    };
    std::deque<Opened> opened;
    const auto decide = [&] {
        Opened file = std::move(opened.front());
        opened.pop_front();
        const long long bytes = readWholeIfTagged(file.fd.get(), file.size);
        file.fd.reset();
        if (bytes > 0) {
            std::scoped_lock lock(m_mutex);
            if (file.index > m_walk) {
                m_ahead.emplace_back(file.index, bytes);
                m_aheadBytes += bytes;
            }
        }
    };
    // The walk reads the first file itself at once; reading starts with the
    // one after it.
    for (std::size_t i = 1; i < m_paths.size(); ++i) {
        {
            std::unique_lock lock(m_mutex);
            m_moved.wait(lock, stop, [&] { return i <= m_walk + kFilesAhead && m_aheadBytes < kBytesAhead; });
            if (stop.stop_requested())
                break;
            if (i <= m_walk)
                continue; // the walk got there first
        }
        // Non-blocking and not through links, as the engine opens it: a
        // FIFO must not stall this thread either.
        platform::FileDescriptor fd(
            ::open(m_paths[i].c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (!fd)
            continue;
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 128)
            continue;
        ::posix_fadvise(fd.get(), 0, kHeaderBytes, POSIX_FADV_WILLNEED);
        ::posix_fadvise(fd.get(), st.st_size - 128, 128, POSIX_FADV_WILLNEED);
        opened.push_back({i, std::move(fd), st.st_size});
        if (opened.size() > kDecideBehind)
            decide();
    }
    // Files already asked for are decided unless the walk is over; what is
    // left open is closed as it goes.
    while (!opened.empty() && !stop.stop_requested())
        decide();
}

long long Readahead::readWholeIfTagged(int fd, off_t size) const {
    if (!m_wholeTagged || size > kBytesAhead)
        return 0;
    char magic[3]{};
    if (::pread(fd, magic, sizeof magic, 0) != sizeof magic || std::memcmp(magic, "ID3", 3) != 0)
        return 0;
    ::posix_fadvise(fd, 0, size, POSIX_FADV_WILLNEED);
    return size;
}

} // namespace strimmo
