// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>

// Raw blocks for the collections. Running out of memory while growing is not
// something a caller can repair, and writing through a null block would
// corrupt data silently, so it ends the program with a message instead.
namespace s::internal {

[[noreturn]] inline void outOfMemory(std::size_t bytes) noexcept {
    std::fprintf(stderr, "pelorin: out of memory (a block of %zu bytes)\n", bytes);
    std::abort();
}

// count elements of (1 << shift) bytes plus extra bytes, or outOfMemory when
// that cannot be represented.
inline std::size_t blockBytes(std::size_t count, unsigned shift, std::size_t extra = 0) noexcept {
    constexpr std::size_t max = std::numeric_limits<std::size_t>::max();
    if (count > (max - extra) >> shift)
        outOfMemory(max);
    return (count << shift) + extra;
}

inline void* allocateBlock(std::size_t bytes) noexcept {
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (!block)
        outOfMemory(bytes);
    return block;
}

} // namespace s::internal
