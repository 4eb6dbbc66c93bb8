// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/ffmpeg/FFmpegPtr.h"
#include "pelorin/ffmpeg/internal/Command.h"

#include <cstdint>

namespace pelorin::ffmpeg::internal {

// The decoder of the chosen stream. Damaged data does not stop it: a packet
// or frame the decoder refuses is counted and skipped, and the run decides
// at the end whether too much was lost.
class Decoder {
public:
    // The stream's decoder, or the one forced by "-acodec" before the input.
    static TranscodeExpected<Decoder> open(AVStream& stream, const FileOptions& options);

    // Sends a packet; null flushes the decoder at the end of the input.
    void send(const AVPacket* packet);
    // The next decoded frame into frame, false when the decoder needs more
    // input or is drained.
    bool receive(AVFrame& frame);

    // Past two thirds of failed decode calls a run counts as failed,
    // although its output has been written (damaged inputs decode in part).
    bool lostTooMuch() const;
    // FFmpeg's code of the last refused packet or frame.
    int lastError() const { return m_lastError; }

    AVCodecContext& context() const { return *m_context; }

private:
    CodecContextPtr m_context;
    std::int64_t m_decoded = 0;
    std::int64_t m_failures = 0;
    int m_lastError = 0;
};

} // namespace pelorin::ffmpeg::internal
