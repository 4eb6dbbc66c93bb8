// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/ffmpeg/FFmpegPtr.h"
#include "pelorin/ffmpeg/Transcoder.h"
#include "pelorin/ffmpeg/internal/Command.h"
#include "pelorin/ffmpeg/internal/Demuxer.h"
#include "pelorin/ffmpeg/internal/Tags.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelorin::ffmpeg::internal {

// The output file: its container, its one audio stream, its tags and
// chapters, the header and the trailer. Only audio is ever written.
class Muxer {
public:
    // The output context, with the muxer forced by "-f" or the one the file
    // name calls for. Nothing is written yet.
    static TranscodeExpected<Muxer> create(const FileArgument& output);

    // Refuses an output that would get video as well, rather than writing
    // it without.
    TranscodeExpected<> checkStreams(const std::vector<InputFile>& inputs) const;
    // Refuses an output that cannot get an audio stream ("-an", or a muxer
    // without audio).
    TranscodeExpected<> checkAudio() const;
    // The audio stream, with the tags the command-line tool carries by
    // default: the first input's container tags without its dates and
    // product names, the source stream's tags with encoderName in place of
    // its encoder, its disposition, and the chapters of the first input
    // that has any. Keeping tags and cover, the container gets every tag of
    // the source input instead, ID3 tags are written in version 2.3 (also
    // into AIFF files), and the inputs' cover goes along: as an attached
    // picture where the muxer writes one as cover art (MP3, MP4 and M4A,
    // FLAC, AIFF), as a METADATA_BLOCK_PICTURE comment in Ogg files, as a
    // WM/Picture attribute in ASF (WMA) files, as a "covr" item in MOV, 3GP
    // and 3G2 files.
    TranscodeExpected<> addStream(const Demuxer& demuxer, const std::string& encoderName, TagHandling tags);
    // The loudness values carried into the output's tags made true of its
    // level, which the volume option changed by gain (see correctLoudnessTags).
    void correctLoudness(double gain);
    // Opens the file unless the muxer writes none. An existing file is
    // refused without overwrite, and an input never written over, whatever
    // name it was given by.
    TranscodeExpected<> openFile(bool overwrite, const std::vector<InputFile>& inputs);

    const AVOutputFormat& format() const { return *m_context->oformat; }
    AVStream& stream() const { return *m_stream; }
    bool wantsGlobalHeader() const { return m_context->oformat->flags & AVFMT_GLOBALHEADER; }

    // The header, then the cover picture, if any.
    TranscodeExpected<> writeHeader();
    // Writes an encoded packet whose timestamps are in timeBase. The muxer
    // takes the packet's data and leaves it blank.
    TranscodeExpected<> write(AVPacket& packet, AVRational timeBase);
    // Where the written audio ends, in microseconds.
    std::int64_t positionUs() const { return m_positionUs; }
    // The trailer, then the file is flushed and closed: a full disk shows
    // here. An ASF file keeping its tags then gets its picture and each of
    // its descriptions once; an ID3 tag its comment in a comment frame.
    TranscodeExpected<> finish();

private:
    TranscodeExpected<> copyChapters(const std::vector<InputFile>& inputs);
    TranscodeExpected<> addCover(Cover cover);

    OutputFormatContextPtr m_context;
    std::string m_path;
    FileOptions m_options;
    AVStream* m_stream = nullptr;
    AVStream* m_pictureStream = nullptr;
    std::optional<Cover> m_cover; // written after the header, or into it (ASF)
    // What goes into the file once the muxer has closed it.
    enum class Afterwards { Nothing, AsfTags, Id3Comments, MovieCover };
    Afterwards m_afterwards = Afterwards::Nothing;
    Dictionary m_headerOptions;
    bool m_headerWritten = false;
    std::int64_t m_positionUs = 0;
};

} // namespace pelorin::ffmpeg::internal
