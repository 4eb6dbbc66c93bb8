// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/internal/AudioEncoder.h"

#include "pelorin/ffmpeg/AmrNbEncoder.h"

#include <algorithm>
#include <cstring>

namespace pelorin::ffmpeg::internal {

namespace {

// Builds the "|"-separated lists of EncoderInput; for example, "s16" followed by "fltp" gives
// "s16|fltp".
void appendItem(std::string& list, const std::string& item) {
    list += (list.empty() ? "" : "|") + item;
}

// Describes an already chosen format as single items with no dither bits, so once opened, the
// encoder accepts only the format it was opened with.
EncoderInput exactly(const AudioFormat& format) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    return {fn.av_get_sample_fmt_name(format.sampleFormat), std::to_string(format.sampleRate),
            describeLayout(*format.layout), 0};
}

// Returns false only when the channel layout cannot be assigned, which open reports as out of
// memory.
bool copyFormat(AudioFormat& to, const AudioFormat& from) {
    to.sampleFormat = from.sampleFormat;
    to.sampleRate = from.sampleRate;
    return to.layout.assign(*from.layout);
}

// Wraps an FFmpeg encoder found by name or by output format. Until open succeeds, it offers what
// the codec and the file options allow; after that it offers the exact opened format, and
// m_context marks the change.
class FFmpegAudioEncoder final : public AudioEncoder {
public:
    FFmpegAudioEncoder(const AVCodec& codec, const FileOptions& options)
        : m_codec(codec), m_options(options) {}

    std::string name() const override { return m_codec.name; }

    EncoderInput input() const override {
        const FFmpegFunctionTable& fn = ffmpegFunctions();
        EncoderInput wanted = m_context ? exactly(m_format) : listed();
        // 24-bit PCM outputs get their dither computed for 24 bits.
        if (fn.av_get_exact_bits_per_sample(m_codec.id) == 24)
            wanted.ditherBits = 24;
        return wanted;
    }

    // Every setting is made on a fresh context before avcodec_open2. If any step fails, the
    // context is freed on return and m_context stays empty, so input() still offers the listed
    // choices.
    TranscodeExpected<> open(const AudioFormat& format, int sourceBits, bool globalHeader,
                             AVStream& stream) override {
        const FFmpegFunctionTable& fn = ffmpegFunctions();
        const std::string what = "opening the encoder " + quoted(m_codec.name);
        CodecContextPtr context(fn.avcodec_alloc_context3(&m_codec));
        if (!context || !copyFormat(m_format, format))
            return fail(TranscodeStage::OpenEncoder, what, AVERROR(ENOMEM));
        context->sample_fmt = format.sampleFormat;
        context->sample_rate = format.sampleRate;
        if (const int copied = fn.av_channel_layout_copy(&context->ch_layout, &*format.layout); copied < 0)
            return fail(TranscodeStage::OpenEncoder, what, copied);
        // With a time base of one over the sample rate, timestamps count samples; at 44100 Hz, a
        // pts of 44100 is one second.
        context->time_base = AVRational{1, format.sampleRate};
        // Capped at the sample format's width; for example, a 24-bit source going into 16-bit
        // samples gives 16. A source without a known depth leaves the field unset.
        if (sourceBits > 0)
            context->bits_per_raw_sample =
                std::min(sourceBits, fn.av_get_bytes_per_sample(format.sampleFormat) << 3);
        if (m_options.bitRate)
            context->bit_rate = *m_options.bitRate;
        if (m_options.strict)
            context->strict_std_compliance = *m_options.strict;
        // Asks the codec to put its global headers in extradata, which
        // avcodec_parameters_from_context then copies into the stream.
        if (globalHeader)
            context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (const int opened = fn.avcodec_open2(context.get(), &m_codec, nullptr); opened < 0)
            return fail(TranscodeStage::OpenEncoder, what, opened);
        if (const int described = fn.avcodec_parameters_from_context(stream.codecpar, context.get());
            described < 0)
            return fail(TranscodeStage::OpenEncoder, what, described);
        stream.time_base = context->time_base;
        // 0 stands for no fixed frame size: either the codec takes frames of any length, or it
        // reported no size, since a negative size is clamped to 0.
        m_frameSize =
            m_codec.capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE ? 0 : std::max(context->frame_size, 0);
        // Stored only after every step has succeeded; this is also what switches input() to the
        // opened format.
        m_context = std::move(context);
        return {};
    }

    int frameSize() const override { return m_frameSize; }
    AVRational timeBase() const override { return m_context->time_base; }

    // A null frame starts the flush. AVERROR_EOF on a flush means the encoder was already flushed
    // and is no error, while EOF for a real frame still fails.
    TranscodeExpected<> send(const AVFrame* frame) override {
        const int sent = ffmpegFunctions().avcodec_send_frame(m_context.get(), frame);
        if (sent < 0 && !(sent == AVERROR_EOF && !frame))
            return fail(TranscodeStage::Encode, "encoding with " + quoted(m_codec.name), sent);
        return {};
    }

    // false means there is no packet now: EAGAIN asks for more input, and EOF means the flush has
    // finished.
    TranscodeExpected<bool> receive(AVPacket& packet) override {
        const int received = ffmpegFunctions().avcodec_receive_packet(m_context.get(), &packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return false;
        if (received < 0)
            return fail(TranscodeStage::Encode, "encoding with " + quoted(m_codec.name), received);
        return true;
    }

private:
    // Each list falls back to what the codec declares, and a codec that declares none leaves that
    // list empty. A positive rate or channel count from the options replaces the codec's list; for
    // example, "-ac 2" gives the default layout for two channels.
    EncoderInput listed() const {
        const FFmpegFunctionTable& fn = ffmpegFunctions();
        EncoderInput wanted;
        for (const AVSampleFormat* f = m_codec.sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
            appendItem(wanted.sampleFormats, fn.av_get_sample_fmt_name(*f));
        if (m_options.sampleRate && *m_options.sampleRate > 0)
            wanted.sampleRates = std::to_string(*m_options.sampleRate);
        else
            for (const int* r = m_codec.supported_samplerates; r && *r; ++r)
                appendItem(wanted.sampleRates, std::to_string(*r));
        if (m_options.channels && *m_options.channels > 0) {
            ChannelLayout layout;
            fn.av_channel_layout_default(layout.get(), *m_options.channels);
            wanted.channelLayouts = describeLayout(*layout);
        } else {
            for (const AVChannelLayout* l = m_codec.ch_layouts; l && l->nb_channels; ++l)
                appendItem(wanted.channelLayouts, describeLayout(*l));
        }
        return wanted;
    }

    const AVCodec& m_codec;
    const FileOptions m_options;
    CodecContextPtr m_context;
    AudioFormat m_format;
    // 0 until open, and still 0 after it when the codec takes any frame size.
    int m_frameSize = 0;
};

// AMR-NB is encoded by libopencore-amrnb directly: the system's FFmpeg need
// not have an encoder for it. Each frame of 160 samples gives one packet.
class AmrNbAudioEncoder final : public AudioEncoder {
public:
    // Also the encoder name the options must give to reach this class, and only when FFmpeg has no
    // encoder of that name.
    static constexpr const char* kName = "libopencore_amrnb";

    explicit AmrNbAudioEncoder(std::int64_t bitRate) : m_bitRate(bitRate) {}

    std::string name() const override { return kName; }

    // Fixed whatever the options say: 16-bit interleaved samples at kSampleRate in mono.
    // makeAudioEncoder has already refused other rates or channel counts.
    EncoderInput input() const override {
        return {ffmpegFunctions().av_get_sample_fmt_name(AV_SAMPLE_FMT_S16),
                std::to_string(AmrNbEncoder::kSampleRate), "mono", 0};
    }

    // The format and header arguments are unused because the input is fixed. The stream parameters
    // are filled in by hand, since there is no FFmpeg context to copy them from.
    TranscodeExpected<> open(const AudioFormat&, int, bool, AVStream& stream) override {
        m_encoder = AmrNbEncoder::create(m_bitRate);
        if (!m_encoder)
            return fail(TranscodeStage::OpenEncoder, "starting the speech encoder " + quoted(kName));
        AVCodecParameters* parameters = stream.codecpar;
        parameters->codec_type = AVMEDIA_TYPE_AUDIO;
        parameters->codec_id = AV_CODEC_ID_AMR_NB;
        parameters->format = AV_SAMPLE_FMT_S16;
        parameters->sample_rate = AmrNbEncoder::kSampleRate;
        ffmpegFunctions().av_channel_layout_default(&parameters->ch_layout, 1);
        parameters->frame_size = AmrNbEncoder::kFrameSamples;
        // The rate reported by the created encoder, not the one read from the options.
        parameters->bit_rate = m_encoder->bitRate();
        stream.time_base = timeBase();
        return {};
    }

    int frameSize() const override { return AmrNbEncoder::kFrameSamples; }
    AVRational timeBase() const override { return AVRational{1, AmrNbEncoder::kSampleRate}; }

    // A null frame, the flush, has nothing left to do, because each frame is encoded when it is
    // sent. The output of one frame is held in m_speech with its pts until receive takes it.
    TranscodeExpected<> send(const AVFrame* frame) override {
        if (!frame)
            return {};
        m_size = m_encoder->encode(reinterpret_cast<const std::int16_t*>(frame->data[0]), frame->nb_samples,
                                   m_speech);
        if (m_size < 0)
            return fail(TranscodeStage::Encode, "encoding with " + quoted(kName));
        m_pts = frame->pts;
        return {};
    }

    // Hands out the held frame once and then marks none as held, so each send yields exactly one
    // packet. Its duration is kFrameSamples in the time base of one over kSampleRate.
    TranscodeExpected<bool> receive(AVPacket& packet) override {
        if (m_size < 0)
            return false;
        if (const int made = ffmpegFunctions().av_new_packet(&packet, m_size); made < 0)
            return fail(TranscodeStage::Encode, "encoding with " + quoted(kName), made);
        std::memcpy(packet.data, m_speech, static_cast<std::size_t>(m_size));
        packet.pts = packet.dts = m_pts;
        packet.duration = AmrNbEncoder::kFrameSamples;
        m_size = -1;
        return true;
    }

private:
    std::int64_t m_bitRate;
    std::unique_ptr<AmrNbEncoder> m_encoder;
    std::uint8_t m_speech[AmrNbEncoder::kMaxFrameBytes] = {};
    int m_size = -1; // the size of the frame not yet received, -1 for none
    std::int64_t m_pts = 0;
};

} // namespace

// A named encoder is looked up in FFmpeg first. Only when FFmpeg has nothing under the name
// libopencore_amrnb does the built-in speech encoder take over. Without a name, the encoder is the
// one FFmpeg guesses from the muxer and the output path.
TranscodeExpected<std::unique_ptr<AudioEncoder>> makeAudioEncoder(const FileArgument& output,
                                                                  const AVOutputFormat& muxer) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    const FileOptions& options = output.options;
    const AVCodec* codec = nullptr;
    if (options.audioCodec) {
        codec = fn.avcodec_find_encoder_by_name(options.audioCodec->c_str());
        if (!codec && *options.audioCodec == AmrNbAudioEncoder::kName) {
            if (!isAmrNbEncoderAvailable())
                return fail(TranscodeStage::OpenEncoder,
                            "the speech encoder library libopencore-amrnb is missing");
            // Speech at 8000 Hz in one channel is all the encoder takes.
            if (options.sampleRate.value_or(AmrNbEncoder::kSampleRate) != AmrNbEncoder::kSampleRate ||
                options.channels.value_or(1) != 1)
                return fail(TranscodeStage::OpenEncoder, "the encoder " + quoted(AmrNbAudioEncoder::kName) +
                                                             " takes 8000 Hz in one channel only");
            // Without "-ab", the speech encoder is created with 128000 bit/s requested.
            return std::make_unique<AmrNbAudioEncoder>(options.bitRate.value_or(128000));
        }
        if (!codec)
            return fail(TranscodeStage::OpenEncoder, "there is no encoder " + quoted(*options.audioCodec));
    } else {
        const AVCodecID id =
            fn.av_guess_codec(&muxer, nullptr, output.path.c_str(), nullptr, AVMEDIA_TYPE_AUDIO);
        codec = fn.avcodec_find_encoder(id);
        if (!codec)
            return fail(TranscodeStage::OpenEncoder,
                        "there is no encoder for the audio format " + quoted(fn.avcodec_get_name(id)));
    }
    // A named encoder can be a video or subtitle encoder, so its type is checked before it is
    // wrapped.
    if (codec->type != AVMEDIA_TYPE_AUDIO)
        return fail(TranscodeStage::OpenEncoder,
                    "the encoder " + quoted(codec->name) + " does not encode audio");
    return std::make_unique<FFmpegAudioEncoder>(*codec, options);
}

} // namespace pelorin::ffmpeg::internal
