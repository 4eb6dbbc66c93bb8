// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

// Runs one conversion command inside this process, on the calling thread.
//
// The command is one text, tokens separated by blanks, the first token the
// program name; the rest follow the ffmpeg command-line syntax that the
// command builder produces ("-i" input, output options, output file last).
// The working folder is the process's current folder for the duration of the
// run (the facade restores the previous one before it returns), so only one
// facade run may go on at a time; the terminal front end, which runs several
// conversions at once, uses separate run objects that never change folder.
namespace pelorin::ffmpeg {

enum TranscodeResult : int {
    TranscodeOk = 0,
    TranscodeFailed = 1,
    TranscodeCancelled = 2,
    TranscodeInputError = 4, // an input cannot be opened, or a forced input format is unknown
};

// What a run carries besides the sound.
enum class TagHandling {
    // Every tag of the input, from its container or its audio stream, under
    // the output container's own keys, and its front cover where the output
    // can hold a picture.
    KeepTagsAndCover,
    // As the command-line tool carries them by default: the first input's
    // container tags, no picture.
    AsCommandLine,
};

// Progress of the running job, at most twice a second and once at the end:
// seconds done and seconds in all (at least 1). The return value is ignored.
using TranscodeProgressFn = int (*)(int positionSeconds, int totalSeconds, int jobIndex, void* receiver);

// Blocks until the run has ended and everything it opened is released.
// cancelFlag may be null; when another thread stores a non-zero byte there,
// the run stops before its next decode step and returns TranscodeCancelled
// without finishing the output (the caller deletes the partial file).
// Tags and the cover are carried as tags says; the overload without it
// keeps them.
TranscodeResult runTranscoder(std::u16string_view command, std::u16string_view workingFolder, int pass,
                              float firstPassShare, std::int64_t inputDurationMs, void* receiver,
                              int jobIndex, const std::atomic<std::uint8_t>* cancelFlag,
                              TranscodeProgressFn progress, TagHandling tags);
TranscodeResult runTranscoder(std::u16string_view command, std::u16string_view workingFolder, int pass,
                              float firstPassShare, std::int64_t inputDurationMs, void* receiver,
                              int jobIndex, const std::atomic<std::uint8_t>* cancelFlag,
                              TranscodeProgressFn progress);

} // namespace pelorin::ffmpeg
