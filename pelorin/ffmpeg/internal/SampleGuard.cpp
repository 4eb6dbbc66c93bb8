// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/internal/SampleGuard.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace pelorin::ffmpeg::internal {

namespace {

// The largest decoded headroom: the quietest volume, 1/256, brings it back
// to full scale. Below this every later step (volume, resampling, the
// conversion to 32-bit integers) stays within its number range.
constexpr double kMostHeadroom = 256.0;

// Most frames hold nothing to mend, so the scan comes first and is kept
// free of branches: fixed-size blocks and an integer flag as wide as the
// sample let the compiler vectorise it (for float, with SSE2 alone).
template <typename Sample> bool allWithin(const Sample* samples, std::size_t count, Sample limit) {
    using Flag = std::conditional_t<sizeof(Sample) == 4, std::int32_t, std::int64_t>;
    constexpr std::size_t kBlock = 16;
    Flag outside = 0;
    std::size_t i = 0;
    for (; i + kBlock <= count && !outside; i += kBlock)
        for (std::size_t j = 0; j < kBlock; ++j)
            outside |= !(std::fabs(samples[i + j]) <= limit); // NaN compares false
    for (; i < count && !outside; ++i)
        outside |= !(std::fabs(samples[i]) <= limit);
    return !outside;
}

template <typename Sample> void mend(Sample* samples, std::size_t count, Sample limit) {
    for (std::size_t i = 0; i < count; ++i) {
        const Sample value = samples[i];
        samples[i] = std::isfinite(value) ? std::clamp(value, -limit, limit) : Sample(0);
    }
}

template <typename Sample>
TranscodeExpected<> guard(AVFrame& frame, bool planar, Sample limit, TranscodeStage stage) {
    const int channels = frame.ch_layout.nb_channels;
    const int planes = planar ? channels : 1;
    const auto count =
        static_cast<std::size_t>(frame.nb_samples) * static_cast<std::size_t>(planar ? 1 : channels);
    bool within = true;
    for (int plane = 0; plane < planes && within; ++plane)
        within = allWithin(reinterpret_cast<const Sample*>(frame.extended_data[plane]), count, limit);
    if (within)
        return {};
    // The buffers may be shared with the frame the graph or the encoder
    // still holds; writable ones are this frame's alone.
    if (const int made = ffmpegFunctions().av_frame_make_writable(&frame); made < 0)
        return fail(stage, "making room for mended samples", made);
    for (int plane = 0; plane < planes; ++plane)
        mend(reinterpret_cast<Sample*>(frame.extended_data[plane]), count, limit);
    return {};
}

} // namespace

TranscodeExpected<> guardSamples(AVFrame& frame, double limit, TranscodeStage stage) {
    switch (frame.format) {
    case AV_SAMPLE_FMT_FLT:
        return guard(frame, false, static_cast<float>(limit), stage);
    case AV_SAMPLE_FMT_FLTP:
        return guard(frame, true, static_cast<float>(limit), stage);
    case AV_SAMPLE_FMT_DBL:
        return guard(frame, false, limit, stage);
    case AV_SAMPLE_FMT_DBLP:
        return guard(frame, true, limit, stage);
    default:
        return {};
    }
}

double decodedSampleLimit(int volume) {
    const double scale = std::fabs(static_cast<double>(volume)) / 256.0;
    return scale > 0 ? std::clamp(1.0 / scale, 1.0, kMostHeadroom) : kMostHeadroom;
}

} // namespace pelorin::ffmpeg::internal
