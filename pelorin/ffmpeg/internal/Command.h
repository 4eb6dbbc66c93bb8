// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/ffmpeg/FFmpegBinding.h"
#include "pelorin/ffmpeg/TranscodeError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelorin::ffmpeg::internal {

// The options that come before a file name and belong to that file.
struct FileOptions {
    std::optional<std::string> format;     // -f
    std::optional<std::string> audioCodec; // -acodec, -c:a, -codec:a
    std::optional<int> strict;             // -strict
    std::optional<int> sampleRate;         // -ar
    std::optional<int> channels;           // -ac
    std::optional<std::int64_t> bitRate;   // -ab, -b:a
    bool noVideo = false;                  // -vn
    bool noAudio = false;                  // -an
};

struct FileArgument {
    std::string path;
    FileOptions options;
};

// A command with at least one input and exactly one output.
struct ParsedCommand {
    bool overwrite = false;
    int volume = 256;
    std::optional<int> pass;
    std::vector<FileArgument> inputs;
    FileArgument output;
};

// Reads the whole argument vector (arguments[0] is the program name) before
// anything is opened, so that a mistake anywhere in it fails the run without
// touching a file. Errors are of the stage Arguments.
TranscodeExpected<ParsedCommand> parseCommand(const FFmpegFunctionTable& fn,
                                              const std::vector<std::string>& arguments);

} // namespace pelorin::ffmpeg::internal
