// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/ffmpeg/FFmpegPtr.h"
#include "pelorin/ffmpeg/internal/AudioEncoder.h"

#include <cstdint>

namespace pelorin::ffmpeg::internal {

// abuffer -> [volume] -> aformat -> abuffersink: resampling, remixing and
// sample format conversion (inserted by the filter library itself during
// configuration, as the command-line tool has it) and the "-vol" scaling.
// A graph is made for one kind of decoded frames; when the stream changes
// its kind, the old graph is drained and a new one is built.
class FilterStage {
public:
    explicit FilterStage(int volume) : m_volume(volume) {}

    bool built() const { return m_graph != nullptr; }
    // Whether frames of this kind need a new graph (none yet, or another
    // kind than the graph was built for).
    bool needsGraphFor(const AVFrame& frame) const;
    // A graph for frames of the given kind that delivers what the encoder
    // takes. The previous graph, if any, must have been ended and drained.
    TranscodeExpected<> build(AVSampleFormat format, int rate, const AVChannelLayout& layout,
                              const EncoderInput& wanted);

    // Takes a decoded frame (its timestamps are renumbered by sample count).
    TranscodeExpected<> push(AVFrame& frame);
    // No more frames for this graph: what it holds can be pulled out.
    TranscodeExpected<> end();
    // The next filtered frame, false when the graph needs more input.
    TranscodeExpected<bool> pull(AVFrame& frame);

    // What the graph delivers; valid once built.
    TranscodeExpected<AudioFormat> output() const;
    // Whether the graph passes samples through unchanged.
    bool passesThrough() const { return m_passesThrough; }

private:
    int m_volume;
    FilterGraphPtr m_graph;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    bool m_passesThrough = false;
    AVSampleFormat m_format = AV_SAMPLE_FMT_NONE;
    int m_rate = 0;
    ChannelLayout m_layout;
    std::int64_t m_nextPts = 0;
};

} // namespace pelorin::ffmpeg::internal
