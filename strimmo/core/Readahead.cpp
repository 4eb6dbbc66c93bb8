#include "strimmo/core/Readahead.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace strimmo {

Readahead::Readahead(std::vector<std::string> paths, bool wholeTagged)
    : m_paths(std::move(paths))
    , m_wholeTagged(wholeTagged)
{
    if (m_paths.size() > 1)
        m_thread = std::thread([this] { run(); });
}

Readahead::~Readahead()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_moved.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void Readahead::reached(std::size_t index)
{
    {
        std::lock_guard lock(m_mutex);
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

void Readahead::run()
{
    // Two steps per file, some files apart: first the blocks that tell
    // whether it has tags are asked for, without waiting; files later, when
    // they have surely arrived, the header decides whether the whole file
    // is wanted. No step waits for the disk in turn for every file.
    struct Opened {
        std::size_t index;
        int fd;
        off_t size;
    };
    std::deque<Opened> opened;
    const auto decide = [&] {
        const Opened file = opened.front();
        opened.pop_front();
        const long long bytes = readWholeIfTagged(file.fd, file.size);
        ::close(file.fd);
        if (bytes > 0) {
            std::lock_guard lock(m_mutex);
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
            m_moved.wait(lock, [&] {
                return m_stop || (i <= m_walk + kFilesAhead && m_aheadBytes < kBytesAhead);
            });
            if (m_stop)
                break;
            if (i <= m_walk)
                continue; // the walk got there first
        }
        // Non-blocking and not through links, as the engine opens it: a
        // FIFO must not stall this thread either.
        const int fd = ::open(m_paths[i].c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 128) {
            ::close(fd);
            continue;
        }
        ::posix_fadvise(fd, 0, kHeaderBytes, POSIX_FADV_WILLNEED);
        ::posix_fadvise(fd, st.st_size - 128, 128, POSIX_FADV_WILLNEED);
        opened.push_back({i, fd, st.st_size});
        if (opened.size() > kDecideBehind)
            decide();
    }
    while (!opened.empty()) {
        bool stop = false;
        {
            std::lock_guard lock(m_mutex);
            stop = m_stop;
        }
        if (stop) {
            ::close(opened.front().fd);
            opened.pop_front();
        } else {
            decide();
        }
    }
}

long long Readahead::readWholeIfTagged(int fd, off_t size) const
{
    if (!m_wholeTagged || size > kBytesAhead)
        return 0;
    char magic[3] {};
    if (::pread(fd, magic, sizeof magic, 0) != sizeof magic || std::memcmp(magic, "ID3", 3) != 0)
        return 0;
    ::posix_fadvise(fd, 0, size, POSIX_FADV_WILLNEED);
    return size;
}

} // namespace strimmo
