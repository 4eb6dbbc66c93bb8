// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <random>
#include <string>
#include <vector>

// Damage done to media files, for the tests that feed damaged copies of
// good files to the probe and the transcoder. Everything is drawn from the
// caller's generator, so a seed replays the same damage.
namespace pelorin::ffmpeg::testing {

using Bytes = std::string;

enum class Damage {
    // Small changes that reach deep into demuxers. Headers are small, so
    // two changes in three land in the first 4 KiB.
    FlipBit,
    BoundaryValue, // 0, 1, 0x7f, 0xffff, ... in a 1, 2 or 4 byte field
    Cut,           // the file ends early
    RepeatChunk,   // up to 64 bytes once more right after themselves
    RemoveChunk,   // up to 64 bytes gone
    Splice,        // the rest replaced by a piece of another file
    RandomRun,     // up to 16 random bytes
    // What disks and transfers do to whole blocks.
    OverwriteBlock, // up to 4 KiB of random bytes
    ZeroBlock,      // a 512 byte aligned block of 512 bytes to 4 KiB lost to zeros
    ZeroHeader,     // the first 4 to 1024 bytes zeroed
    DuplicateBlock, // up to 8 KiB repeated right after themselves
};

inline constexpr Damage kAllDamages[] = {
    Damage::FlipBit,     Damage::BoundaryValue,  Damage::Cut,
    Damage::RepeatChunk, Damage::RemoveChunk,    Damage::Splice,
    Damage::RandomRun,   Damage::OverwriteBlock, Damage::ZeroBlock,
    Damage::ZeroHeader,  Damage::DuplicateBlock,
};

const char* damageName(Damage damage);

// Applies one damage in place; an empty file stays empty. Splice takes its
// piece from one of the others (none: the file is cut instead).
void applyDamage(Bytes& bytes, Damage damage, const std::vector<Bytes>& others, std::mt19937_64& random);

// One to five of the small changes (FlipBit to RandomRun) on a copy.
Bytes mutate(const Bytes& input, const std::vector<Bytes>& others, std::mt19937_64& random);

} // namespace pelorin::ffmpeg::testing
