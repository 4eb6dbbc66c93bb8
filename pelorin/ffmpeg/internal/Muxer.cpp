#include "pelorin/ffmpeg/internal/Muxer.h"

#include "pelorin/ffmpeg/internal/StageSupport.h"

#include <cerrno>
#include <sys/stat.h>

namespace pelorin::ffmpeg::internal {

TranscodeExpected<Muxer> Muxer::create(const FileArgument& output) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    Muxer muxer;
    muxer.m_path = output.path;
    muxer.m_options = output.options;
    AVFormatContext* raw = nullptr;
    const char* muxerName = output.options.format ? output.options.format->c_str() : nullptr;
    const int made = fn.avformat_alloc_output_context2(&raw, nullptr, muxerName, output.path.c_str());
    if (made < 0 || !raw) {
        if (muxerName)
            return fail(TranscodeStage::OpenOutput,
                        "the output format " + quoted(muxerName) + " is not known", made);
        return fail(TranscodeStage::OpenOutput, "no output format fits the name " + quoted(output.path),
                    made);
    }
    muxer.m_context.reset(raw);
    // Strictness binds the muxer as well as the encoder.
    if (output.options.strict)
        muxer.m_context->strict_std_compliance = *output.options.strict;
    return muxer;
}

TranscodeExpected<> Muxer::checkStreams(const std::vector<InputFile>& inputs) const {
    const AVOutputFormat& muxer = format();
    if (!m_options.noVideo && muxer.video_codec != AV_CODEC_ID_NONE)
        for (const InputFile& input : inputs)
            for (unsigned i = 0; i < input.context->nb_streams; ++i)
                if (!input.options.noVideo &&
                    input.context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                    return fail(TranscodeStage::OpenOutput,
                                "the output would need a video stream, and only audio "
                                "is converted");
    return {};
}

TranscodeExpected<> Muxer::checkAudio() const {
    if (m_options.noAudio || format().audio_codec == AV_CODEC_ID_NONE)
        return fail(TranscodeStage::OpenOutput, "the output gets no audio stream");
    return {};
}

TranscodeExpected<> Muxer::addStream(const Demuxer& demuxer, const std::string& encoderName) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    m_stream = fn.avformat_new_stream(m_context.get(), nullptr);
    if (!m_stream)
        return fail(TranscodeStage::OpenOutput, "adding the audio stream", AVERROR(ENOMEM));
    const AVStream& source = demuxer.stream();
    fn.av_dict_copy(&m_context->metadata, demuxer.inputs().front().context->metadata, AV_DICT_DONT_OVERWRITE);
    for (const char* key : {"creation_time", "company_name", "product_name", "product_version"})
        fn.av_dict_set(&m_context->metadata, key, nullptr, 0);
    fn.av_dict_copy(&m_stream->metadata, source.metadata, AV_DICT_DONT_OVERWRITE);
    fn.av_dict_set(&m_stream->metadata, "encoder", nullptr, 0);
    const std::string encoderTag = std::string(LIBAVCODEC_IDENT " ") + encoderName;
    fn.av_dict_set(&m_stream->metadata, "encoder", encoderTag.c_str(), AV_DICT_DONT_OVERWRITE);
    m_stream->disposition = source.disposition;
    return copyChapters(demuxer.inputs());
}

// Chapters move by the input's start time as its samples do.
TranscodeExpected<> Muxer::copyChapters(const std::vector<InputFile>& inputs) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    for (const InputFile& input : inputs) {
        const AVFormatContext& source = *input.context;
        if (!source.nb_chapters)
            continue;
        const std::int64_t startTime = source.start_time == AV_NOPTS_VALUE ? 0 : source.start_time;
        for (unsigned i = 0; i < source.nb_chapters; ++i) {
            const AVChapter& from = *source.chapters[i];
            const std::int64_t offset =
                fn.av_rescale_q(startTime, AVRational{1, AV_TIME_BASE}, from.time_base);
            if (from.end < offset)
                continue;
            MemoryPtr<AVChapter> to(static_cast<AVChapter*>(fn.av_mallocz(sizeof(AVChapter))));
            if (!to)
                return fail(TranscodeStage::OpenOutput, "copying the chapters", AVERROR(ENOMEM));
            to->id = from.id;
            to->time_base = from.time_base;
            to->start = std::max<std::int64_t>(0, from.start - offset);
            to->end = from.end - offset;
            // The output context owns its chapters and their tags from here on.
            const int copied = fn.av_dict_copy(&to->metadata, from.metadata, 0);
            const int added =
                copied < 0
                    ? copied
                    : fn.av_dynarray_add_nofree(&m_context->chapters,
                                                reinterpret_cast<int*>(&m_context->nb_chapters), to.get());
            if (added < 0) {
                fn.av_dict_free(&to->metadata);
                return fail(TranscodeStage::OpenOutput, "copying the chapters", added);
            }
            to.release();
        }
        break;
    }
    return {};
}

TranscodeExpected<> Muxer::openFile(bool overwrite, const std::vector<InputFile>& inputs) {
    if (format().flags & AVFMT_NOFILE)
        return {};
    struct stat target {};
    if (stat(m_path.c_str(), &target) == 0) {
        if (!overwrite)
            return fail(TranscodeStage::OpenOutput, "the output " + quoted(m_path) + " exists already",
                        AVERROR(EEXIST));
        for (const InputFile& input : inputs) {
            struct stat source {};
            if (stat(input.path.c_str(), &source) == 0 && source.st_dev == target.st_dev &&
                source.st_ino == target.st_ino)
                return fail(TranscodeStage::OpenOutput, "the output " + quoted(m_path) + " is an input file");
        }
    }
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    Dictionary options;
    fn.av_dict_set(options.address(), "protocol_whitelist", "file", 0);
    if (const int opened =
            fn.avio_open2(&m_context->pb, m_path.c_str(), AVIO_FLAG_WRITE, nullptr, options.address());
        opened < 0)
        return fail(TranscodeStage::OpenOutput, "opening the output " + quoted(m_path), opened);
    return {};
}

TranscodeExpected<> Muxer::writeHeader() {
    if (const int written = ffmpegFunctions().avformat_write_header(m_context.get(), nullptr); written < 0)
        return fail(TranscodeStage::WriteHeader, "writing the header of " + quoted(m_path), written);
    m_headerWritten = true;
    return {};
}

TranscodeExpected<> Muxer::write(AVPacket& packet, AVRational timeBase) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    packet.stream_index = m_stream->index;
    fn.av_packet_rescale_ts(&packet, timeBase, m_stream->time_base);
    if (packet.pts != AV_NOPTS_VALUE)
        m_positionUs =
            fn.av_rescale_q(packet.pts + packet.duration, m_stream->time_base, AVRational{1, AV_TIME_BASE});
    if (const int written = fn.av_interleaved_write_frame(m_context.get(), &packet); written < 0)
        return fail(TranscodeStage::Write, "writing to " + quoted(m_path), written);
    return {};
}

TranscodeExpected<> Muxer::finish() {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    const std::string what = "finishing " + quoted(m_path);
    if (!m_headerWritten)
        return fail(TranscodeStage::Finish, what);
    if (const int written = fn.av_write_trailer(m_context.get()); written < 0)
        return fail(TranscodeStage::Finish, what, written);
    if (m_context->pb) {
        if (m_context->pb->error < 0)
            return fail(TranscodeStage::Finish, what, m_context->pb->error);
        if (!(format().flags & AVFMT_NOFILE))
            if (const int closed = fn.avio_closep(&m_context->pb); closed < 0)
                return fail(TranscodeStage::Finish, what, closed);
    }
    return {};
}

} // namespace pelorin::ffmpeg::internal
