// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/convert/AudioFit.h"

#include "pelorin/convert/CodecIds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

namespace mp3conv {

namespace {

enum class Family {
    Aac,
    Ac3,
    Wma,
    Mp2,
    Mp3,
    Vorbis,
    Flac,
    Alac,
    Yamaha,
    PcmUpToSix, // PCM encoders that write up to six channels
    Other,      // everything else: at most two channels, nothing else touched
};

Family familyOf(std::string_view encoder) {
    if (encoder == "aac")
        return Family::Aac;
    if (encoder == "ac3")
        return Family::Ac3;
    if (encoder == "wmav2")
        return Family::Wma;
    if (encoder == "mp2")
        return Family::Mp2;
    if (encoder == "libmp3lame" || encoder == "mp3")
        return Family::Mp3;
    if (encoder == "libvorbis" || encoder == "vorbis")
        return Family::Vorbis;
    if (encoder == "flac")
        return Family::Flac;
    if (encoder == "alac")
        return Family::Alac;
    if (encoder == "adpcm_yamaha")
        return Family::Yamaha;
    if (encoder == "pcm_s16le" || encoder == "pcm_s16be" || encoder == "pcm_alaw" || encoder == "pcm_mulaw")
        return Family::PcmUpToSix;
    return Family::Other;
}

// A rate snaps to the first row whose threshold it exceeds; the last row,
// with the lowest possible threshold, takes every rate that is left. The
// class selects the bit-rate levels and limits of the lower rates.
struct RateRow {
    std::int32_t above;
    std::int32_t rate;
    std::int32_t rateClass;
};
constexpr std::int32_t kAnyRate = std::numeric_limits<std::int32_t>::min();

constexpr RateRow kAacRates[] = {
    {48000, 64000, 0}, {44100, 48000, 0}, {32000, 44100, 0}, {24000, 32000, 0}, {22050, 24000, 0},
    {16000, 22050, 0}, {12000, 16000, 0}, {11025, 12000, 0}, {8000, 11025, 0},  {kAnyRate, 8000, 0},
};
// FFmpeg's AC-3 encoder writes 32000, 44100 and 48000 Hz only; every lower
// rate is raised to 32000 rather than refused.
constexpr RateRow kAc3Rates[] = {
    {44100, 48000, 0},
    {32000, 44100, 0},
    {kAnyRate, 32000, 0},
};
constexpr RateRow kWmaRates[] = {
    {22050, 44100, 0}, {16000, 22050, 1}, {11025, 16000, 1}, {8000, 11025, 2}, {kAnyRate, 8000, 2},
};
constexpr RateRow kMp2Rates[] = {
    {44100, 48000, 0}, {32000, 44100, 0}, {24000, 32000, 0},
    {22050, 24000, 1}, {16000, 22050, 1}, {kAnyRate, 16000, 1},
};
// MP3 and Vorbis.
constexpr RateRow kMp3Rates[] = {
    {44100, 48000, 0}, {32000, 44100, 0}, {24000, 32000, 0}, {22050, 24000, 1},   {16000, 22050, 1},
    {12000, 16000, 1}, {11025, 12000, 2}, {8000, 11025, 2},  {kAnyRate, 8000, 2},
};
constexpr RateRow kFlacRates[] = {
    {48000, 96000, 0}, {44100, 48000, 0}, {32000, 44100, 0}, {24000, 32000, 0},
    {22050, 24000, 0}, {16000, 22050, 0}, {8000, 16000, 0},  {kAnyRate, 8000, 0},
};
constexpr RateRow kYamahaRates[] = {
    {22050, 44100, 0},
    {11025, 22050, 0},
    {8000, 11025, 0},
    {kAnyRate, 8000, 0},
};

const RateRow& snapRate(std::span<const RateRow> rows, std::int32_t rate) {
    for (const auto& row : rows) {
        if (rate > row.above)
            return row;
    }
    return rows.back(); // unreachable: the last row takes every rate
}

// The nominal bit rates that libvorbis 1.3.7 accepts in managed mode (what
// FFmpeg asks for with "-b:a N" and no minimum or maximum), by output rate
// and channel count; outside them the encoder refuses to start. Measured
// with tools/sweep/measure_vorbis.c, which tries every bit rate from 1 to
// 1,000,000 against vorbis_encode_setup_managed: each is one closed range.
// Tests re-check the edges against libvorbis itself and through the ffmpeg
// CLI.
constexpr VorbisRange kVorbisRanges[] = {
    {48000, 1, 32000, 240001}, {44100, 1, 32000, 240001}, {32000, 1, 30000, 190000},
    {24000, 1, 16000, 90000},  {22050, 1, 16000, 90000},  {16000, 1, 16000, 100000},
    {12000, 1, 12000, 50000},  {11025, 1, 12000, 50000},  {8000, 1, 8000, 42000},
    {48000, 2, 45000, 500002}, {44100, 2, 45000, 500002}, {32000, 2, 36000, 380000},
    {24000, 2, 30000, 180000}, {22050, 2, 30000, 180000}, {16000, 2, 24000, 200000},
    {12000, 2, 16000, 100000}, {11025, 2, 16000, 100000}, {8000, 2, 12000, 84000},
};

// Bit-rate ladders for bit rates derived from the input's: a value is raised
// to the next step; one above the last step becomes the top.
struct Ladder {
    std::span<const std::int64_t> steps;
    std::int64_t top;
};
constexpr std::int64_t kAacSteps[] = {64000,  96000,  128000, 160000, 192000,
                                      224000, 256000, 288000, 320000, 384000};
constexpr std::int64_t kAc3Steps[] = {8000,  10000, 12000, 14000,  16000,  20000,  24000,  28000,
                                      32000, 64000, 96000, 128000, 160000, 192000, 224000, 256000};
constexpr std::int64_t kCommonSteps[] = {32000, 64000, 96000, 128000, 160000, 192000, 224000, 256000};
constexpr Ladder kAacLadder{kAacSteps, 512000};
constexpr Ladder kAc3Ladder{kAc3Steps, 320000};
constexpr Ladder kCommonLadder{kCommonSteps, 320000};

std::int64_t raiseOntoLadder(const Ladder& ladder, std::int64_t bitRate) {
    for (std::int64_t step : ladder.steps) {
        if (!(bitRate > step))
            return step;
    }
    return ladder.top;
}

// Bit rates of quality levels 1..9.
constexpr std::int64_t kLevelBitRates[] = {32000,  64000,  96000,  128000, 160000,
                                           192000, 224000, 256000, 320000};
// AAC's bases at 44100 Hz, scaled by the rate.
constexpr std::int64_t kAacLevelBases[] = {64000,  96000,  160000, 224000, 256000,
                                           288000, 320000, 384000, 512000};

bool isLevel(std::int32_t level) {
    return level >= 1 && level <= 9;
}

// Float to integer toward zero, saturating where the value leaves the range.
std::int64_t truncateToInt64(float value) {
    constexpr float kTwoTo63 = 9223372036854775808.0f;
    if (std::isnan(value))
        return 0;
    if (value >= kTwoTo63)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -kTwoTo63)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::int64_t truncateToInt64(double value) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::isnan(value))
        return 0;
    if (value >= kTwoTo63)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -kTwoTo63)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// Uncompressed input wider than 8 bits, FLAC or ALAC.
bool isLosslessInput(std::int32_t codecId) {
    return (codecId >= codec::kPcmS16le && codecId <= codec::kPcmU16be) ||
           (codecId >= codec::kPcmMulaw && codecId <= codec::kPcmLxf) || codecId == codec::kFlac ||
           codecId == codec::kAlac;
}

bool isEightBitPcm(std::int32_t codecId) {
    return codecId == codec::kPcmS8 || codecId == codec::kPcmU8;
}

// The bit rate that gives about the input's quality: the input's bit rate,
// scaled for a change between stereo-or-less and multichannel and for the
// change of sample rate (in 32-bit float), raised onto the encoder's ladder.
std::int64_t similarBitRate(const InputAudio& input, std::int32_t rate, std::int32_t channels,
                            const Ladder& ladder) {
    std::int64_t bitRate = input.bitRate;
    if (input.channels > 2 && channels <= 2) {
        bitRate /= 3;
    } else if (input.channels <= 2 && channels > 2) {
        constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
        constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
        bitRate = bitRate > kMax / 3 ? kMax : bitRate < kMin / 3 ? kMin : bitRate * 3;
    }
    if (input.sampleRate != 0) {
        const float ratio = static_cast<float>(rate) / static_cast<float>(input.sampleRate);
        bitRate = truncateToInt64(static_cast<float>(bitRate) * ratio);
    }
    return raiseOntoLadder(ladder, bitRate);
}

struct Limits {
    std::int64_t lower;
    std::optional<std::int64_t> upper;
};

// Above the upper limit gives the upper limit, else below the lower one the
// lower one.
std::int64_t applyLimits(std::int64_t bitRate, const Limits& limits) {
    if (limits.upper && bitRate > *limits.upper)
        return *limits.upper;
    if (bitRate < limits.lower)
        return limits.lower;
    return bitRate;
}

void limitChannels(AudioParameters& p, std::int32_t most) {
    if (p.channels > 2)
        p.channels = most;
}

struct LossyRules {
    std::span<const RateRow> rates;
    const Ladder* ladder;
};

LossyRules lossyRules(Family family) {
    switch (family) {
    case Family::Aac:
        return {kAacRates, &kAacLadder};
    case Family::Ac3:
        return {kAc3Rates, &kAc3Ladder};
    case Family::Wma:
        return {kWmaRates, &kCommonLadder};
    case Family::Mp2:
        return {kMp2Rates, &kCommonLadder};
    case Family::Mp3:
    case Family::Vorbis:
    default:
        return {kMp3Rates, &kCommonLadder};
    }
}

std::int64_t levelBitRate(Family family, std::int32_t level, std::int32_t rateClass, std::int32_t rate,
                          std::int32_t channels) {
    const auto index = static_cast<std::size_t>(level - 1);
    if (family == Family::Aac) {
        const float scale = static_cast<float>(rate) / 44100.0f;
        return truncateToInt64(scale * static_cast<float>(kAacLevelBases[index]));
    }
    std::int64_t bitRate = kLevelBitRates[index] >> rateClass;
    if (family == Family::Ac3 && channels == 6)
        bitRate = raiseOntoLadder(kAc3Ladder, bitRate * 3);
    return bitRate;
}

Limits limitsFor(Family family, std::int32_t rateClass, std::int32_t rate, std::int32_t channels) {
    switch (family) {
    case Family::Aac: {
        const auto perSecond = static_cast<double>(static_cast<std::int64_t>(channels) * rate * 6);
        return {truncateToInt64(0.1 * perSecond), truncateToInt64(0.8 * perSecond)};
    }
    case Family::Ac3:
        // Every AC-3 rate is of class 0.
        return {64000, std::nullopt};
    case Family::Wma:
        if (rateClass == 0)
            return {24000, std::nullopt};
        if (rateClass == 1)
            return {24000, 160000};
        return {24000, 64000};
    case Family::Mp2:
        if (rateClass == 0)
            return {32000, std::nullopt};
        return {32000, 160000};
    case Family::Vorbis:
        if (rateClass == 0)
            return {48000, static_cast<std::int64_t>(channels) * 160000};
        if (rateClass == 1)
            return {32000, static_cast<std::int64_t>(channels) * 96000};
        return {16000, 64000};
    case Family::Mp3:
    default:
        if (rateClass == 0)
            return {32000, std::nullopt};
        if (rateClass == 1)
            return {32000, 160000};
        return {32000, 64000};
    }
}

void fitLossy(Family family, const InputAudio& input, AudioParameters& p) {
    const LossyRules rules = lossyRules(family);
    limitChannels(p, family == Family::Ac3 ? 6 : 2);
    const RateRow& snapped = snapRate(rules.rates, p.sampleRate);
    p.sampleRate = snapped.rate;

    if (p.level == 100) {
        if (isLosslessInput(input.codecId)) {
            p.level = 6;
        } else if (isEightBitPcm(input.codecId)) {
            p.level = 2;
        } else if (input.bitRate == 0) {
            p.level = 6;
        } else {
            p.bitRate = similarBitRate(input, p.sampleRate, p.channels, *rules.ladder);
            p.level = 0;
        }
    }
    if (isLevel(p.level))
        p.bitRate = levelBitRate(family, p.level, snapped.rateClass, p.sampleRate, p.channels);

    p.bitRate = applyLimits(p.bitRate, limitsFor(family, snapped.rateClass, p.sampleRate, p.channels));
    if (family == Family::Vorbis) {
        for (const VorbisRange& range : kVorbisRanges) {
            if (range.rate == p.sampleRate && range.channels == p.channels)
                p.bitRate = std::clamp(p.bitRate, range.lowest, range.highest);
        }
    }
}

} // namespace

std::span<const VorbisRange> vorbisBitRateRanges() {
    return kVorbisRanges;
}

AudioParameters fitAudioParameters(std::string_view encoder, const InputAudio& input,
                                   AudioParameters wanted) {
    AudioParameters p = wanted;
    const Family family = familyOf(encoder);
    switch (family) {
    case Family::Aac:
    case Family::Ac3:
    case Family::Wma:
    case Family::Mp2:
    case Family::Mp3:
    case Family::Vorbis:
        fitLossy(family, input, p);
        break;
    case Family::Flac:
        limitChannels(p, 6);
        p.sampleRate = snapRate(kFlacRates, p.sampleRate).rate;
        break;
    case Family::Alac:
        limitChannels(p, 6);
        p.sampleRate = snapRate(kAacRates, p.sampleRate).rate;
        break;
    case Family::Yamaha:
        limitChannels(p, 2);
        p.sampleRate = snapRate(kYamahaRates, p.sampleRate).rate;
        break;
    case Family::PcmUpToSix:
        limitChannels(p, 6);
        break;
    case Family::Other:
        limitChannels(p, 2);
        break;
    }
    return p;
}

} // namespace mp3conv
