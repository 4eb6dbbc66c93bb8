// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/internal/Demuxer.h"

#include "pelorin/ffmpeg/internal/StageSupport.h"

#include <sys/stat.h>

namespace pelorin::ffmpeg::internal {

// Inputs are opened in order with their own options; the first failure ends the whole open and
// returns only the error.
TranscodeExpected<Demuxer> Demuxer::open(const std::vector<FileArgument>& arguments) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    Demuxer demuxer;
    for (const FileArgument& argument : arguments) {
        const AVInputFormat* format = nullptr;
        // A named format that FFmpeg does not know fails here, before any file is touched.
        if (argument.options.format && !(format = fn.av_find_input_format(argument.options.format->c_str())))
            return fail(TranscodeStage::OpenInput,
                        "the input format " + quoted(*argument.options.format) + " is not known");
        const AVCodec* forcedDecoder = nullptr;
        if (argument.options.audioCodec) {
            forcedDecoder = fn.avcodec_find_decoder_by_name(argument.options.audioCodec->c_str());
            // The forced decoder must exist and decode audio; a video decoder's name is refused.
            if (!forcedDecoder || forcedDecoder->type != AVMEDIA_TYPE_AUDIO)
                return fail(TranscodeStage::OpenInput,
                            "there is no audio decoder " + quoted(*argument.options.audioCodec));
        }
        Dictionary options;
        // Only local files: an input that is a playlist or a reference file
        // cannot make the run open network addresses.
        fn.av_dict_set(options.address(), "protocol_whitelist", "file", 0);
        // The rate is handed to the demuxer as an option, for formats that cannot tell it
        // themselves.
        if (argument.options.sampleRate)
            fn.av_dict_set_int(options.address(), "sample_rate", *argument.options.sampleRate, 0);
        if (argument.options.channels && format && format->priv_class) {
            const AVClass* privateClass = format->priv_class;
            // The option is set only when the format's private class declares ch_layout, which
            // AV_OPT_SEARCH_FAKE_OBJ checks without an instance; "-ac 2" becomes "2C".
            if (fn.av_opt_find(&privateClass, "ch_layout", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)) {
                const std::string layout = std::to_string(*argument.options.channels) + "C";
                fn.av_dict_set(options.address(), "ch_layout", layout.c_str(), 0);
            }
        }
        // A FIFO would block the open until a writer comes, a device never
        // ends: only regular files are read. A path that cannot be looked
        // at is left to the open, which says why.
        if (struct stat status{}; ::stat(argument.path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            return fail(TranscodeStage::OpenInput,
                        "the input " + quotedPath(argument.path) + " is " +
                            (S_ISDIR(status.st_mode) ? "a folder" : "not a regular file"));
        // Allocating the context here, rather than inside avformat_open_input, lets the forced
        // decoder be set before the streams are probed.
        AVFormatContext* raw = fn.avformat_alloc_context();
        if (!raw)
            return fail(TranscodeStage::OpenInput, "opening the input " + quotedPath(argument.path),
                        AVERROR(ENOMEM));
        if (forcedDecoder) {
            raw->audio_codec_id = forcedDecoder->id;
            raw->audio_codec = forcedDecoder;
        }
        // On failure avformat_open_input frees the context itself.
        if (const int opened = fn.avformat_open_input(&raw, argument.path.c_str(), format, options.address());
            opened < 0)
            return fail(TranscodeStage::OpenInput, "opening the input " + quotedPath(argument.path), opened);
        // From here the demuxer owns the context, so a failure further on still releases it with
        // the demuxer.
        InputFile& input = demuxer.m_inputs.emplace_back(
            InputFile{InputFormatContextPtr(raw), argument.options, argument.path});
        if (const int found = fn.avformat_find_stream_info(input.context.get(), nullptr); found < 0)
            return fail(TranscodeStage::Read, "reading the streams of " + quotedPath(argument.path), found);
        // Every audio stream is relabelled with the forced decoder's codec id after probing, so
        // later lookups by id find that decoder.
        if (forcedDecoder)
            for (unsigned i = 0; i < input.context->nb_streams; ++i)
                if (input.context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                    input.context->streams[i]->codecpar->codec_id = forcedDecoder->id;
    }
    return demuxer;
}

TranscodeExpected<> Demuxer::chooseStream() {
    std::int64_t bestScore = -1;
    for (const InputFile& input : m_inputs) {
        if (input.options.noAudio)
            continue;
        for (unsigned i = 0; i < input.context->nb_streams; ++i) {
            AVStream* stream = input.context->streams[i];
            if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
                continue;
            // Fresh packets outweigh the default flag, which outweighs channel count: a 2-channel
            // stream with new packets scores 100000002 and beats a default 6-channel stream at
            // 5000006. Streams of inputs with "-an" are skipped.
            const std::int64_t score =
                stream->codecpar->ch_layout.nb_channels +
                100000000LL * !!(stream->event_flags & AVSTREAM_EVENT_FLAG_NEW_PACKETS) +
                5000000LL * !!(stream->disposition & AV_DISPOSITION_DEFAULT);
            // The strict comparison keeps the first stream seen when scores tie.
            if (score > bestScore) {
                bestScore = score;
                m_source = &input;
                m_stream = stream;
            }
        }
    }
    // The stream stays null only when no input without "-an" has an audio stream.
    if (!m_stream)
        return fail(TranscodeStage::ChooseStream, "the input has no audio stream");
    // The other streams are not read at all, which spares demuxing work.
    for (unsigned i = 0; i < m_source->context->nb_streams; ++i)
        if (m_source->context->streams[i] != m_stream)
            m_source->context->streams[i]->discard = AVDISCARD_ALL;
    return {};
}

// Packets are read only from the chosen input, so chooseStream() must have succeeded first.
// Cancellation is checked before each read, EAGAIN is retried, and any other negative result, end
// of file included, ends the input with false.
TranscodeExpected<bool> Demuxer::read(AVPacket& packet, const std::atomic<std::uint8_t>* cancelFlag) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    for (;;) {
        if (isCancelled(cancelFlag))
            return fail(TranscodeStage::Cancelled, "the run was cancelled");
        const int read = fn.av_read_frame(m_source->context.get(), &packet);
        if (read == AVERROR(EAGAIN))
            continue;
        if (read < 0)
            return false;
        if (packet.stream_index == m_stream->index)
            return true;
        // Packets of other streams are released before the next read, since only the chosen
        // stream's are returned.
        fn.av_packet_unref(&packet);
    }
}

} // namespace pelorin::ffmpeg::internal
