// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/ffmpeg/FFmpegPtr.h"
#include "pelorin/ffmpeg/internal/AudioEncoder.h"

#include <cstdint>

namespace pelorin::ffmpeg::internal {

// Cuts filtered audio into the frames an encoder takes. Most encoders need
// a fixed number of samples per frame, while the filter graph delivers
// frames of whatever size the decoder made; a FIFO in between collects
// samples until a whole encoder frame is there. Encoders that take any size
// get the frames as they come. Either way the frames that come out are
// numbered by sample count from 0.
class Chunker {
public:
    // For frames of the given kind; frameSize 0 for any size.
    static TranscodeExpected<Chunker> create(const AudioFormat& format, int frameSize);

    TranscodeExpected<> push(AVFrame& frame);
    // The next frame for the encoder, or null when no whole frame is there;
    // with final set, also the last, shorter one. The frame stays valid until
    // the next call, in a buffer of its own (the encoder may keep a
    // reference to it).
    TranscodeExpected<AVFrame*> next(bool final);

private:
    AudioFifoPtr m_fifo; // null: frames pass as they come
    FramePtr m_frame;
    bool m_pending = false;
    int m_frameSize = 0;
    AVSampleFormat m_format = AV_SAMPLE_FMT_NONE;
    int m_rate = 0;
    ChannelLayout m_layout;
    std::int64_t m_nextPts = 0;
};

} // namespace pelorin::ffmpeg::internal
