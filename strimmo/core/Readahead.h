// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stop_token>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// Reads ahead of the walk. While the engine works on one file, a thread of
// its own brings the next few into the page cache, so that the disk always
// has requests queued instead of waiting for each file's first block in
// turn. It only reads: no file and no result changes because of it, and a
// file it cannot open is simply left to the engine.
namespace strimmo {

class Readahead {
public:
    // paths in the order the walk takes them. With wholeTagged, a file that
    // starts with an ID3v2 tag is read whole (its removal copies all of it);
    // otherwise only the blocks that hold the tags are.
    Readahead(std::vector<std::string> paths, bool wholeTagged);
    // Stops the thread and joins it; files it has not come to are left.
    ~Readahead();
    Readahead(const Readahead&) = delete;
    Readahead& operator=(const Readahead&) = delete;

    // The walk has come to paths[index].
    void reached(std::size_t index);

    // So far ahead of the walk it reads, at most: in files, and in bytes of
    // whole files.
    static constexpr std::size_t kFilesAhead = 16;
    static constexpr long long kBytesAhead = 64LL * 1024 * 1024;

private:
    void run(std::stop_token stop);
    long long readWholeIfTagged(int fd, off_t size) const;

    // The first blocks asked for of every file; files this many behind the
    // newest one asked for are read whole when tagged.
    static constexpr off_t kHeaderBytes = 4096;
    static constexpr std::size_t kDecideBehind = 6;

    const std::vector<std::string> m_paths;
    const bool m_wholeTagged;
    std::mutex m_mutex;
    std::condition_variable_any m_moved;
    std::size_t m_walk = 0;
    // Whole-file bytes read for files the walk has not reached, by index.
    std::vector<std::pair<std::size_t, long long>> m_ahead;
    long long m_aheadBytes = 0;
    std::jthread m_thread; // declared last: joined before the state above goes away
};

} // namespace strimmo
