// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/ffmpeg/TranscodeError.h"
#include "pelorin/ffmpeg/Transcoder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin::ffmpeg {

// What a run reports to and listens to; everything else comes from the
// arguments. The defaults are those of a run nobody watches.
struct TranscodeJob {
    int pass = 0;                // 0 single pass, 1 or 2 the passes of a two-pass encode
    float firstPassShare = 0.5f; // share of the progress scale given to pass 1
    std::int64_t inputDurationMs = 0;
    void* receiver = nullptr; // handed back to the progress hook
    int jobIndex = 0;         // handed back to the progress hook
    const std::atomic<std::uint8_t>* cancelFlag = nullptr;
    TranscodeProgressFn progress = nullptr;
    TagHandling tags = TagHandling::KeepTagsAndCover;
};

// One conversion, with all of its state in this object, so that several runs
// can go on at once in different threads. It never changes the process's
// current folder: relative paths in the arguments are taken from whatever
// folder is current (the facade runTranscoder sets it).
//
// The arguments follow the ffmpeg command-line syntax as far as the command
// builder uses it: "-i" (input), "-y", "-vn", "-an", "-acodec" ("-c:a",
// "-codec:a"), "-strict", "-ar", "-ac", "-ab" ("-b:a"), "-vol" (256 keeps the
// level), "-f" (before an input: its forced format; before the output: the
// forced muxer), "-pass" (1 or 2; it only moves the progress scale of an
// audio encode) and "--"; every other option fails the run before anything is
// opened. The options before a file name belong to that file; the first
// argument is the program name and is skipped. One output file; the best
// audio stream of the inputs is decoded, resampled, remixed and reformatted
// as the encoder needs, scaled by "-vol", re-chunked to the encoder's frame
// size, encoded and muxed, with the input's container and stream tags.
// Video, subtitle and data streams are never written: a run whose output
// would need a video stream (no "-vn" and an input with video, for a
// container that holds video) fails.
//
// The run is a pipeline of stages (internal/): demuxer, decoder, filter
// graph, chunker, encoder, muxer. A failure says which stage failed, with
// FFmpeg's error code; resultCodeFor() reduces it to the result codes:
// TranscodeInputError when an input cannot be opened or its forced format
// or decoder is unknown; TranscodeCancelled when the cancel flag was seen
// (the output is left as far as it was written: no encoder flush, no
// trailer); TranscodeFailed for every other failure. A run frees everything
// it opened before it returns, on every path.
class TranscoderRun {
public:
    explicit TranscoderRun(const TranscodeJob& job);
    ~TranscoderRun();
    TranscoderRun(const TranscoderRun&) = delete;
    TranscoderRun& operator=(const TranscoderRun&) = delete;

    // Runs the arguments (arguments[0] is the program name). A run object
    // runs once; a second call fails. On failure the error says which stage
    // failed and why; a cancel is an error of the stage Cancelled.
    TranscodeExpected<> execute(const std::vector<std::string>& arguments);
    // execute, with the error reduced to its result code.
    TranscodeResult run(const std::vector<std::string>& arguments);

private:
    const TranscodeJob m_job;
    bool m_used = false;
};

// Splits a command text (tokens separated by blanks, the first the program
// name) and runs it in a run object of its own. A token the command line
// cannot hold fails with the stage Arguments.
TranscodeExpected<> runCommand(std::u16string_view command, const TranscodeJob& job);

} // namespace pelorin::ffmpeg
