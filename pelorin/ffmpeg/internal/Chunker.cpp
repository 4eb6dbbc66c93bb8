// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/internal/Chunker.h"

#include <algorithm>

namespace pelorin::ffmpeg::internal {

namespace {

// Every failure while cutting frames is reported in the stage Encode, carrying the FFmpeg code it
// was given.
std::unexpected<TranscodeError> chunkFailure(int code) {
    return fail(TranscodeStage::Encode, "cutting the audio into encoder frames", code);
}

} // namespace

// Allocates the one output frame that next() reuses and copies the layout in; a failed layout copy
// is reported as out of memory. The FIFO exists only when frameSize is above 0, and its starting
// capacity is one encoder frame.
TranscodeExpected<Chunker> Chunker::create(const AudioFormat& format, int frameSize) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    Chunker chunker;
    chunker.m_frame.reset(fn.av_frame_alloc());
    if (!chunker.m_frame || !chunker.m_layout.assign(*format.layout))
        return chunkFailure(AVERROR(ENOMEM));
    chunker.m_format = format.sampleFormat;
    chunker.m_rate = format.sampleRate;
    chunker.m_frameSize = frameSize;
    if (frameSize > 0) {
        chunker.m_fifo.reset(
            fn.av_audio_fifo_alloc(format.sampleFormat, format.layout->nb_channels, frameSize));
        if (!chunker.m_fifo)
            return chunkFailure(AVERROR(ENOMEM));
    }
    return chunker;
}

TranscodeExpected<> Chunker::push(AVFrame& frame) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    // In pass-through mode the incoming frame is referenced into m_frame, replacing the previous
    // one, so each push must be followed by next() before the next push.
    if (!m_fifo) {
        fn.av_frame_unref(m_frame.get());
        if (const int referenced = fn.av_frame_ref(m_frame.get(), &frame); referenced < 0)
            return chunkFailure(referenced);
        m_pending = true;
        return {};
    }
    // The samples are copied into the FIFO, which grows as needed, so the caller keeps its frame;
    // a short write counts as out of memory.
    if (fn.av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(frame.extended_data),
                               frame.nb_samples) < frame.nb_samples)
        return chunkFailure(AVERROR(ENOMEM));
    return {};
}

TranscodeExpected<AVFrame*> Chunker::next(bool final) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    AVFrame* frame = m_frame.get();
    if (!m_fifo) {
        if (!m_pending)
            return nullptr;
        m_pending = false;
    } else {
        const int available = fn.av_audio_fifo_size(m_fifo.get());
        const int samples = std::min(available, m_frameSize);
        // With frameSize 1024 and 1500 samples queued, 1024 come out and 476 stay; a later call
        // with 476 and final unset returns null, and with final set it returns a 476-sample frame.
        // An empty FIFO always gives null.
        if (samples <= 0 || (samples < m_frameSize && !final))
            return nullptr;
        // Unreferencing first lets av_frame_get_buffer allocate a fresh buffer instead of writing
        // into one the encoder may still hold.
        fn.av_frame_unref(frame);
        frame->nb_samples = samples;
        frame->format = m_format;
        frame->sample_rate = m_rate;
        if (const int copied = fn.av_channel_layout_copy(&frame->ch_layout, m_layout.get()); copied < 0)
            return chunkFailure(copied);
        if (const int allocated = fn.av_frame_get_buffer(frame, 0); allocated < 0)
            return chunkFailure(allocated);
        if (fn.av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame->data), samples) < samples)
            return chunkFailure(AVERROR(EIO));
    }
    // pts is overwritten in both modes with a running sample count, so frames of 1024 get 0, 1024,
    // 2048.
    frame->pts = m_nextPts;
    m_nextPts += frame->nb_samples;
    return frame;
}

} // namespace pelorin::ffmpeg::internal
