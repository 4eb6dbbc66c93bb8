// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/internal/Muxer.h"

#include "pelorin/ffmpeg/internal/FinishedFile.h"
#include "pelorin/ffmpeg/internal/StageSupport.h"
#include "pelorin/ffmpeg/internal/Tags.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace pelorin::ffmpeg::internal {

// The context is made from the forced format name when one is given, otherwise from the output
// path, and the error message says which of the two failed.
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
        return fail(TranscodeStage::OpenOutput, "no output format fits the name " + quotedPath(output.path),
                    made);
    }
    muxer.m_context.reset(raw);
    // Strictness binds the muxer as well as the encoder.
    if (output.options.strict)
        muxer.m_context->strict_std_compliance = *output.options.strict;
    return muxer;
}

// The run is refused when the output format has a default video codec and an input not marked -vn
// has a stream of video type, unless the output itself is marked -vn; only audio is ever added.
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

TranscodeExpected<> Muxer::addStream(const Demuxer& demuxer, const std::string& encoderName,
                                     TagHandling tags) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    // The audio stream is created before any cover stream that addCover adds.
    m_stream = fn.avformat_new_stream(m_context.get(), nullptr);
    if (!m_stream)
        return fail(TranscodeStage::OpenOutput, "adding the audio stream", AVERROR(ENOMEM));
    const AVStream& source = demuxer.stream();
    m_stream->disposition = source.disposition;
    // Chapters are copied whatever the tag handling is.
    PELORIN_TRY(copyChapters(demuxer.inputs()));
    const std::string encoderTag = std::string(LIBAVCODEC_IDENT " ") + encoderName;
    // Without KeepTagsAndCover, only the first input's container tags and the chosen stream's tags
    // are copied, and existing keys are kept. Setting a key to null removes it, which drops the
    // four container keys and the old encoder value.
    if (tags != TagHandling::KeepTagsAndCover) {
        fn.av_dict_copy(&m_context->metadata, demuxer.inputs().front().context->metadata,
                        AV_DICT_DONT_OVERWRITE);
        for (const char* key : {"creation_time", "company_name", "product_name", "product_version"})
            fn.av_dict_set(&m_context->metadata, key, nullptr, 0);
        fn.av_dict_copy(&m_stream->metadata, source.metadata, AV_DICT_DONT_OVERWRITE);
        fn.av_dict_set(&m_stream->metadata, "encoder", nullptr, 0);
        fn.av_dict_set(&m_stream->metadata, "encoder", encoderTag.c_str(), 0);
        return {};
    }

    // The collected tags replace the container's dictionary outright. std::exchange leaves kept
    // empty, so only the context frees the dictionary.
    Dictionary kept = collectTags(demuxer);
    const std::string_view muxer = format().name;
    if (muxer == "asf") {
        // The ASF muxer writes "date" under its own name, not as a year.
        if (const AVDictionaryEntry* date = fn.av_dict_get(kept.get(), "date", nullptr, 0)) {
            const std::string year = date->value;
            fn.av_dict_set(kept.address(), "date", nullptr, 0);
            fn.av_dict_set(kept.address(), "WM/Year", year.c_str(), 0);
        }
    }
    fn.av_dict_free(&m_context->metadata);
    // The stream gets only the encoder tag here.
    m_context->metadata = std::exchange(*kept.address(), nullptr);
    // The stream keeps only what names it; muxers that write stream tags
    // (Ogg) take the container's as well, so a tag is written once.
    fn.av_dict_set(&m_stream->metadata, "encoder", encoderTag.c_str(), 0);
    // The ID3 writers get version 2.3 and a later step that moves comments and lyrics into their
    // proper frames; AIFF also needs write_id3v2 set before it writes an ID3 chunk.
    if (muxer == "mp3" || muxer == "aiff") {
        m_afterwards = Afterwards::Id3Comments;
        // Version 2.3 is the one every player reads; 2.4 is not.
        fn.av_dict_set(m_headerOptions.address(), "id3v2_version", "3", 0);
        if (muxer == "aiff")
            fn.av_dict_set(m_headerOptions.address(), "write_id3v2", "1", 0);
    }
    // The ASF muxer writes every tag twice and no picture; the header is
    // put right when the file is complete.
    if (muxer == "asf")
        m_afterwards = Afterwards::AsfTags;
    // A cover takes one of four routes by muxer name: a stream tag, a step after the file is
    // closed, a picture stream, or nothing.
    std::optional<Cover> cover = findCover(demuxer.inputs());
    if (!cover)
        return {};
    // Ogg-family muxers carry the picture as a METADATA_BLOCK_PICTURE comment on the audio stream.
    if (muxer == "ogg" || muxer == "oga" || muxer == "opus" || muxer == "spx") {
        const std::string comment = pictureComment(*cover);
        fn.av_dict_set(&m_stream->metadata, "METADATA_BLOCK_PICTURE", comment.c_str(), 0);
        return {};
    }
    // These write no picture themselves; it goes in when the file is complete.
    if (muxer == "asf" || muxer == "mov" || muxer == "3gp" || muxer == "3g2") {
        // ASF keeps its AsfTags step, which also takes the cover. MOV, 3GP and 3G2 get the
        // MovieCover step.
        if (muxer != "asf")
            m_afterwards = Afterwards::MovieCover;
        m_cover = std::move(cover);
        return {};
    }
    if (muxer == "mp3" || muxer == "mp4" || muxer == "ipod" || muxer == "flac" || muxer == "aiff")
        return addCover(std::move(*cover));
    // Any other muxer gets no cover.
    return {};
}

void Muxer::correctLoudness(double gain) {
    // Both dictionaries are corrected, since tags can sit on the container or on the stream.
    correctLoudnessTags(&m_context->metadata, gain);
    correctLoudnessTags(&m_stream->metadata, gain);
}

// A stream of one packet, marked as an attached picture: the muxers above
// write it as the file's cover art, never as a video track.
TranscodeExpected<> Muxer::addCover(Cover cover) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    AVStream* stream = fn.avformat_new_stream(m_context.get(), nullptr);
    if (!stream)
        return fail(TranscodeStage::OpenOutput, "adding the cover picture", AVERROR(ENOMEM));
    // The input's codec parameters are copied when they are present; otherwise a minimal video
    // description is built from the cover's codec and size.
    if (cover.parameters) {
        if (const int copied = fn.avcodec_parameters_copy(stream->codecpar, cover.parameters); copied < 0)
            return fail(TranscodeStage::OpenOutput, "adding the cover picture", copied);
    } else {
        stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream->codecpar->codec_id = cover.codec;
        stream->codecpar->width = cover.width;
        stream->codecpar->height = cover.height;
    }
    // A zero tag lets the muxer pick its own tag for the codec.
    stream->codecpar->codec_tag = 0;
    stream->disposition = AV_DISPOSITION_ATTACHED_PIC;
    stream->time_base = AVRational{1, 90000};
    if (!cover.description.empty())
        fn.av_dict_set(&stream->metadata, "title", cover.description.c_str(), 0);
    if (cover.front)
        fn.av_dict_set(&stream->metadata, "comment", "Cover (front)", 0);
    // The stored copy keeps the picture bytes for writeHeader, with its parameters pointer
    // cleared.
    cover.parameters = nullptr;
    m_pictureStream = stream;
    m_cover = std::move(cover);
    return {};
}

// Chapters move by the input's start time as its samples do.
TranscodeExpected<> Muxer::copyChapters(const std::vector<InputFile>& inputs) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    for (const InputFile& input : inputs) {
        const AVFormatContext& source = *input.context;
        if (!source.nb_chapters)
            continue;
        // A missing start time counts as zero. A start of 1,000,000 µs in a chapter base of 1/1000
        // gives an offset of 1000, so a chapter from 500 to 3000 becomes 0 to 2000, and one ending
        // at 800 is skipped.
        const std::int64_t startTime = source.start_time == AV_NOPTS_VALUE ? 0 : source.start_time;
        for (unsigned i = 0; i < source.nb_chapters; ++i) {
            const AVChapter& from = *source.chapters[i];
            const std::int64_t offset =
                fn.av_rescale_q(startTime, AVRational{1, AV_TIME_BASE}, from.time_base);
            if (from.end < offset)
                continue;
            // MemoryPtr frees the chapter on any early return. release only runs once the output
            // context holds the chapter.
            MemoryPtr<AVChapter> to(static_cast<AVChapter*>(fn.av_mallocz(sizeof(AVChapter))));
            if (!to)
                return fail(TranscodeStage::OpenOutput, "copying the chapters", AVERROR(ENOMEM));
            to->id = from.id;
            to->time_base = from.time_base;
            to->start = std::max<std::int64_t>(0, from.start - offset);
            to->end = from.end - offset;
            // The output context owns its chapters and their tags from here on.
            const int copied = fn.av_dict_copy(&to->metadata, from.metadata, 0);
            // When the tag copy fails, the chapter is never added, and its partial tags are freed
            // below.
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
        // Only the first input that has chapters supplies them.
        break;
    }
    return {};
}

TranscodeExpected<> Muxer::openFile(bool overwrite, const std::vector<InputFile>& inputs) {
    // Muxers that write no file need neither the existence checks nor an I/O context.
    if (format().flags & AVFMT_NOFILE)
        return {};
    struct stat target {};
    if (stat(m_path.c_str(), &target) == 0) {
        if (!overwrite)
            return fail(TranscodeStage::OpenOutput, "the output " + quotedPath(m_path) + " exists already",
                        AVERROR(EEXIST));
        // stat follows symbolic links, so an output that names an input through a link or a hard
        // link is caught by its device and inode.
        for (const InputFile& input : inputs) {
            struct stat source {};
            if (stat(input.path.c_str(), &source) == 0 && source.st_dev == target.st_dev &&
                source.st_ino == target.st_ino)
                return fail(TranscodeStage::OpenOutput,
                            "the output " + quotedPath(m_path) + " is an input file");
        }
    }
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    Dictionary options;
    // Only the file protocol is allowed, so the output path is never opened through another
    // protocol.
    fn.av_dict_set(options.address(), "protocol_whitelist", "file", 0);
    if (const int opened =
            fn.avio_open2(&m_context->pb, m_path.c_str(), AVIO_FLAG_WRITE, nullptr, options.address());
        opened < 0)
        return fail(TranscodeStage::OpenOutput, "opening the output " + quotedPath(m_path), opened);
    return {};
}

TranscodeExpected<> Muxer::writeHeader() {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    if (const int written = fn.avformat_write_header(m_context.get(), m_headerOptions.address()); written < 0)
        return fail(TranscodeStage::WriteHeader, "writing the header of " + quotedPath(m_path), written);
    // finish refuses to run unless this flag is set.
    m_headerWritten = true;
    if (!m_pictureStream)
        return {};
    PacketPtr packet(fn.av_packet_alloc());
    if (!packet)
        return fail(TranscodeStage::Write, "writing the cover picture", AVERROR(ENOMEM));
    // The single picture packet carries a copy of the cover's bytes, with pts and dts of 0 and the
    // key flag.
    if (const int made = fn.av_new_packet(packet.get(), static_cast<int>(m_cover->data.size())); made < 0)
        return fail(TranscodeStage::Write, "writing the cover picture", made);
    std::memcpy(packet->data, m_cover->data.data(), m_cover->data.size());
    packet->stream_index = m_pictureStream->index;
    packet->pts = packet->dts = 0;
    packet->flags |= AV_PKT_FLAG_KEY;
    if (const int written = fn.av_interleaved_write_frame(m_context.get(), packet.get()); written < 0)
        return fail(TranscodeStage::Write, "writing the cover picture", written);
    return {};
}

TranscodeExpected<> Muxer::write(AVPacket& packet, AVRational timeBase) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    packet.stream_index = m_stream->index;
    // The encoder's timestamps are rescaled into the stream's time base.
    fn.av_packet_rescale_ts(&packet, timeBase, m_stream->time_base);
    // m_positionUs is the end of the packet in microseconds. pts 44100 with a duration of 1152 in
    // a base of 1/44100 gives about 1,026,122.
    if (packet.pts != AV_NOPTS_VALUE)
        m_positionUs =
            fn.av_rescale_q(packet.pts + packet.duration, m_stream->time_base, AVRational{1, AV_TIME_BASE});
    if (const int written = fn.av_interleaved_write_frame(m_context.get(), &packet); written < 0)
        return fail(TranscodeStage::Write, "writing to " + quotedPath(m_path), written);
    return {};
}

TranscodeExpected<> Muxer::finish() {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    const std::string what = "finishing " + quotedPath(m_path);
    // Without a header, no trailer can be written, so this fails with no library code.
    if (!m_headerWritten)
        return fail(TranscodeStage::Finish, what);
    if (const int written = fn.av_write_trailer(m_context.get()); written < 0)
        return fail(TranscodeStage::Finish, what, written);
    // The I/O error flag is checked before closing, so write errors left pending are reported. The
    // file is closed before the later step opens it again by its path.
    if (m_context->pb) {
        if (m_context->pb->error < 0)
            return fail(TranscodeStage::Finish, what, m_context->pb->error);
        if (!(format().flags & AVFMT_NOFILE))
            if (const int closed = fn.avio_closep(&m_context->pb); closed < 0)
                return fail(TranscodeStage::Finish, what, closed);
    }
    // The step set in addStream runs only after the muxer has closed the file.
    switch (m_afterwards) {
    case Afterwards::Nothing:
        break;
    case Afterwards::AsfTags:
        return finishAsfTags(m_path, m_cover ? &*m_cover : nullptr);
    case Afterwards::Id3Comments:
        return finishId3Comments(m_path, format().name == std::string_view("aiff"));
    case Afterwards::MovieCover:
        // MovieCover is set only together with m_cover, so a cover is there.
        return finishMovieCover(m_path, *m_cover);
    }
    return {};
}

} // namespace pelorin::ffmpeg::internal
