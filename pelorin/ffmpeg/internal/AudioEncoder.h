// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/ffmpeg/FFmpegPtr.h"
#include "pelorin/ffmpeg/internal/Command.h"
#include "pelorin/ffmpeg/internal/StageSupport.h"

#include <memory>
#include <string>

namespace pelorin::ffmpeg::internal {

// One kind of audio frames.
struct AudioFormat {
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    int sampleRate = 0;
    ChannelLayout layout;
};

// What the filter graph must deliver to an encoder: "|"-separated lists as
// the "aformat" filter reads them, an empty list taking anything.
struct EncoderInput {
    std::string sampleFormats;
    std::string sampleRates;
    std::string channelLayouts;
    // The bit depth that resampling dithers for (0: the sample format's own).
    int ditherBits = 0;
};

// The encoder of a run, following FFmpeg's send/receive contract: frames go
// in with send(), packets come out of receive() until it answers false;
// send(nullptr) flushes at the end.
class AudioEncoder {
public:
    virtual ~AudioEncoder() = default;

    // The encoder's name as the output's "encoder" tag carries it.
    virtual std::string name() const = 0;
    // Before open(): every kind of frames the encoder takes, narrowed by the
    // output's "-ar" and "-ac". After: exactly the kind it was opened with.
    virtual EncoderInput input() const = 0;
    // Opens for frames of the given kind and describes the encoded stream in
    // stream's parameters. sourceBits is the decoded stream's bit depth when
    // samples reach the encoder unchanged, otherwise 0.
    virtual TranscodeExpected<> open(const AudioFormat& format, int sourceBits, bool globalHeader,
                                     AVStream& stream) = 0;
    // The samples each frame must hold once open, 0 for any number.
    virtual int frameSize() const = 0;
    // The time base of the packets that come out.
    virtual AVRational timeBase() const = 0;
    virtual TranscodeExpected<> send(const AVFrame* frame) = 0;
    virtual TranscodeExpected<bool> receive(AVPacket& packet) = 0;
};

// The encoder the output's options name ("-acodec"), or the one its muxer
// picks for its file name. Fails with the stage OpenEncoder when there is
// none or it cannot take what the options ask for.
TranscodeExpected<std::unique_ptr<AudioEncoder>> makeAudioEncoder(const FileArgument& output,
                                                                  const AVOutputFormat& muxer);

} // namespace pelorin::ffmpeg::internal
