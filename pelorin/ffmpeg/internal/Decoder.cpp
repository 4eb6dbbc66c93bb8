// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/internal/Decoder.h"

#include "pelorin/ffmpeg/internal/StageSupport.h"

namespace pelorin::ffmpeg::internal {

namespace {

// The fraction of failed decode calls that lostTooMuch() tolerates.
constexpr double kMaxDecodeErrorRate = 2.0 / 3.0;

} // namespace

// A forced decoder is looked up by name, otherwise by the stream's codec id; the error names the
// stream's codec either way. pkt_timebase tells the decoder how to read packet timestamps, and the
// strictness has to be set before avcodec_open2, which reads it.
TranscodeExpected<Decoder> Decoder::open(AVStream& stream, const FileOptions& options) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    const AVCodec* codec = options.audioCodec ? fn.avcodec_find_decoder_by_name(options.audioCodec->c_str())
                                              : fn.avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec)
        return fail(TranscodeStage::OpenDecoder, "there is no decoder for the audio format " +
                                                     quoted(fn.avcodec_get_name(stream.codecpar->codec_id)));
    const std::string what = "opening the decoder " + quoted(codec->name);
    Decoder decoder;
    decoder.m_context.reset(fn.avcodec_alloc_context3(codec));
    if (!decoder.m_context)
        return fail(TranscodeStage::OpenDecoder, what, AVERROR(ENOMEM));
    if (const int copied = fn.avcodec_parameters_to_context(decoder.m_context.get(), stream.codecpar);
        copied < 0)
        return fail(TranscodeStage::OpenDecoder, what, copied);
    decoder.m_context->pkt_timebase = stream.time_base;
    if (options.strict)
        decoder.m_context->strict_std_compliance = *options.strict;
    if (const int opened = fn.avcodec_open2(decoder.m_context.get(), codec, nullptr); opened < 0)
        return fail(TranscodeStage::OpenDecoder, what, opened);
    return decoder;
}

void Decoder::send(const AVPacket* packet) {
    const int sent = ffmpegFunctions().avcodec_send_packet(m_context.get(), packet);
    // AVERROR_EOF means the decoder is already flushed, which is not damage, so it is not counted.
    if (sent < 0 && sent != AVERROR_EOF) {
        ++m_failures; // damaged data: the packet is lost, the run goes on
        m_lastError = sent;
    }
}

bool Decoder::receive(AVFrame& frame) {
    const int received = ffmpegFunctions().avcodec_receive_frame(m_context.get(), &frame);
    // EAGAIN (more input needed) and EOF (drained) are normal ends of a receive loop and count as
    // nothing.
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
        return false;
    if (received < 0) {
        ++m_failures;
        m_lastError = received;
        return false;
    }
    ++m_decoded;
    return true;
}

bool Decoder::lostTooMuch() const {
    const std::int64_t calls = m_decoded + m_failures;
    // With 3 frames decoded and 7 failures, 10 × 2/3 ≈ 6.67 < 7 gives true; with 4 and 6, 6.67 < 6
    // gives false. With no calls at all the result is false.
    return static_cast<double>(calls) * kMaxDecodeErrorRate < static_cast<double>(m_failures);
}

} // namespace pelorin::ffmpeg::internal
