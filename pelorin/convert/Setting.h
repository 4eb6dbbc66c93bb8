// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace mp3conv {

// The choices of one conversion, as the option panel hands them to the
// command builder. A 0 in sampleRate, channels or bitsPerSample means "the
// input's own value"; the builder resolves it from the probed input.
struct Setting {
    std::int32_t formatId = 0;   // output format id, 1..34
    std::int32_t sampleRate = 0; // Hz
    std::int32_t channels = 0;   // 1, 2 or 6
    std::int32_t bitRate = 0;    // bits per second; 0: none chosen
    // Sample-size code: 8, 16, 24, 32 signed integer; 100 + bits unsigned
    // integer (108..132); 1032 32-bit float; 1064 64-bit float.
    std::int32_t bitsPerSample = 0;
    std::int32_t qualityLevel = 0; // 1..9 (9 best), 100 similar to the input, 0 none
    std::int32_t volume = 100;     // percent; 100 leaves the level unchanged

    // Every field 0, volume 100.
    void reset() { *this = Setting{}; }

    friend bool operator==(const Setting&, const Setting&) = default;
};

} // namespace mp3conv
