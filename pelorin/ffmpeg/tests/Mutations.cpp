// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/tests/Mutations.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace pelorin::ffmpeg::testing {

namespace {

// Draws every random choice of one damage step from the caller's generator, holding references to
// it and to the bytes being damaged, so it must not outlive either; position() reads the current
// size on each call.
class Picker {
public:
    Picker(std::mt19937_64& random, const Bytes& bytes) : m_random(random), m_bytes(bytes) {}

    // 0 to limit, both included.
    std::size_t upTo(std::size_t limit) {
        // Both ends are included: upTo(7) picks a bit from 0 to 7, and upTo(0) always gives 0.
        return std::uniform_int_distribution<std::size_t>(0, limit)(m_random);
    }

    // A place in the file, most often among its first 4 KiB; 0 when empty.
    std::size_t position() {
        // One draw in four spans the whole file and three in four span the first min(size, 4096)
        // bytes. For 10000 bytes that gives 0..9999 or 0..4095.
        const std::size_t range = upTo(3) == 0 ? m_bytes.size() : std::min<std::size_t>(m_bytes.size(), 4096);
        // The result is always below the size for a non-empty file, so callers can index bytes[at]
        // without a check.
        return range == 0 ? 0 : upTo(range - 1);
    }

    char byte() { return static_cast<char>(upTo(255)); }

private:
    std::mt19937_64& m_random;
    const Bytes& m_bytes;
};

} // namespace

const char* damageName(Damage damage) {
    switch (damage) {
    case Damage::FlipBit:
        return "flip a bit";
    case Damage::BoundaryValue:
        return "boundary value";
    case Damage::Cut:
        return "cut short";
    case Damage::RepeatChunk:
        return "repeat a chunk";
    case Damage::RemoveChunk:
        return "remove a chunk";
    case Damage::Splice:
        return "splice another file";
    case Damage::RandomRun:
        return "random bytes";
    case Damage::OverwriteBlock:
        return "overwrite a block";
    case Damage::ZeroBlock:
        return "zero a block";
    case Damage::ZeroHeader:
        return "zero the header";
    case Damage::DuplicateBlock:
        return "duplicate a block";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "?";
}

void applyDamage(Bytes& bytes, Damage damage, const std::vector<Bytes>& others, std::mt19937_64& random) {
    // Every case below draws positions from a non-empty file; the size - 1 ranges in ZeroBlock and
    // DuplicateBlock rely on this.
    if (bytes.empty())
        return;
    Picker pick(random, bytes);
    switch (damage) {
    case Damage::FlipBit: {
        const std::size_t at = pick.position();
        bytes[at] = static_cast<char>(bytes[at] ^ (1u << pick.upTo(7)));
        break;
    }
    case Damage::BoundaryValue: {
        // The values that break size arithmetic.
        static const std::uint32_t values[] = {0,      1,      0x7f,       0x80,      0xff,
                                               0x7fff, 0xffff, 0x7fffffff, 0xffffffff};
        const std::uint32_t value = values[pick.upTo(std::size(values) - 1)];
        const std::size_t at = pick.position();
        // Width is 1, 2 or 4 bytes, written low byte first and stopped at the file's end. For
        // example, 0x7fff with width 4 writes ff 7f 00 00.
        const std::size_t width = std::size_t{1} << pick.upTo(2);
        for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * i));
        break;
    }
    case Damage::Cut:
        // The position is below the size, so the file always gets shorter; a draw of 0 empties it,
        // which ends mutate's loop.
        bytes.resize(pick.position());
        break;
    case Damage::RepeatChunk: {
        const std::size_t at = pick.position();
        bytes.insert(at, bytes.substr(at, pick.upTo(64)));
        break;
    }
    case Damage::RemoveChunk: {
        const std::size_t at = pick.position();
        bytes.erase(at, pick.upTo(64));
        break;
    }
    case Damage::Splice: {
        const std::size_t at = pick.position();
        if (others.empty()) {
            bytes.resize(at);
            break;
        }
        const Bytes& other = others[pick.upTo(others.size() - 1)];
        // An empty other yields an empty piece, so the file is only cut at the position.
        const std::size_t from = other.empty() ? 0 : pick.upTo(other.size() - 1);
        bytes = bytes.substr(0, at) + other.substr(from, 8192);
        break;
    }
    case Damage::RandomRun:
        for (std::size_t at = pick.position(), n = pick.upTo(16); n > 0 && at < bytes.size(); --n, ++at)
            bytes[at] = pick.byte();
        break;
    case Damage::OverwriteBlock:
        for (std::size_t at = pick.position(), n = 1 + pick.upTo(4095); n > 0 && at < bytes.size(); --n, ++at)
            bytes[at] = pick.byte();
        break;
    case Damage::ZeroBlock: {
        // Block starts are multiples of 512 below the size. For 1300 bytes the start is 0, 512 or
        // 1024; from 1024, at most 276 bytes are zeroed.
        const std::size_t at = 512 * pick.upTo((bytes.size() - 1) / 512);
        const std::size_t length = std::size_t{512} << pick.upTo(3);
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), std::min(length, bytes.size() - at),
                    '\0');
        break;
    }
    case Damage::ZeroHeader: {
        // A magic number, a RIFF header, a whole WAV header, a first page.
        static const std::size_t lengths[] = {4, 12, 44, 128, 512, 1024};
        const std::size_t length = std::min(bytes.size(), lengths[pick.upTo(std::size(lengths) - 1)]);
        std::fill_n(bytes.begin(), length, '\0');
        break;
    }
    case Damage::DuplicateBlock: {
        const std::size_t at = pick.upTo(bytes.size() - 1);
        // The length is 1 to 8192 and never runs past the end. For 10 bytes at 7, it is 1 to 3.
        const std::size_t length = 1 + pick.upTo(std::min<std::size_t>(8191, bytes.size() - at - 1));
        bytes.insert(at + length, bytes.substr(at, length));
        break;
    }
    }
}

Bytes mutate(const Bytes& input, const std::vector<Bytes>& others, std::mt19937_64& random) {
    Bytes bytes = input;
    auto pick = [&](std::size_t limit) {
        return std::uniform_int_distribution<std::size_t>(0, limit)(random);
    };
    // The loop makes one to five steps and stops early once a step leaves the file empty.
    const std::size_t steps = 1 + pick(4);
    for (std::size_t step = 0; step < steps && !bytes.empty(); ++step)
        applyDamage(bytes, static_cast<Damage>(pick(static_cast<std::size_t>(Damage::RandomRun))), others,
                    random);
    return bytes;
}

} // namespace pelorin::ffmpeg::testing
