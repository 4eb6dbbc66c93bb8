// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace mp3conv {

// The output parameters of one conversion: requested on the way in, what the
// encoder accepts on the way out.
struct AudioParameters {
    std::int32_t sampleRate = 0; // Hz
    std::int32_t channels = 0;
    std::int64_t bitRate = 0; // bits per second
    // 1..9 a quality level, 100 similar to the input, 0 a plain bit rate.
    std::int32_t level = 0;

    friend bool operator==(const AudioParameters&, const AudioParameters&) = default;
};

// The first audio stream of the input; all 0 when there is none.
struct InputAudio {
    std::int32_t codecId = 0; // FFmpeg codec id
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;
    std::int64_t bitRate = 0;
};

// A range of nominal bit rates that libvorbis accepts for one output rate
// and channel count; Vorbis bit rates are kept inside it.
struct VorbisRange {
    std::int32_t rate;
    std::int32_t channels;
    std::int64_t lowest;
    std::int64_t highest;
};

// Every output rate and channel count a Vorbis output can have, with its range.
std::span<const VorbisRange> vorbisBitRateRanges();

// Bends the requested parameters to what the named FFmpeg encoder accepts:
// snaps the sample rate to the encoder's rates, limits the channel count,
// turns quality levels (and "similar to the input") into bit rates and keeps
// the bit rate inside the encoder's limits for the rate. Encoders it does not
// know only get the channel count limited to 2. Total: any input values give
// a result, never an overflow.
AudioParameters fitAudioParameters(std::string_view encoder, const InputAudio& input, AudioParameters wanted);

} // namespace mp3conv
