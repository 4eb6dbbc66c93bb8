// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/VideoInfo.h"
#include "pelorin/convert/Setting.h"
#include "platform/ShortPath.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace mp3conv {

// Gives the form of an existing path that can stand as one token of the
// argument string (UTF-8 in, UTF-8 out), or empty when there is none.
using ShortPathProvider = std::function<std::string(std::string_view path)>;

struct BuiltCommand {
    // The transcoder's argument string: tokens separated by single blanks,
    // no quoting.
    std::u16string arguments;
    // Share of the first of two passes in the progress; there is never a
    // second pass, the transcoder only wants the value.
    double firstPassShare = 0.5;
    std::int64_t expectedDurationMs = 0; // the input's duration, for progress
};

// What stands for the two files in the argument string (UTF-8), each used
// as it is: short forms for a run, quoted paths for a text to read.
struct PathTokens {
    std::string_view input;
    std::string_view output;
};

// Formats the FFmpeg argument string that converts the input's first audio
// stream into the format and options of the setting, bent to what the
// encoder accepts. Touches no file and never fails.
BuiltCommand formatCommand(const PathTokens& paths, const Setting& setting, const s::video::VideoInfo& media);

// A path buildCommand cannot put in the argument string.
struct CommandError {
    enum class File : bool { Input, Output };
    File file = File::Input;
    std::string path; // UTF-8, absolute when it could be made so
    // errno of creating the output when that failed; 0 when the file is
    // there but has no short form (or, for the input, in every case).
    int systemError = 0;

    // One line for a person: "cannot create the output file '/a/b.mp3':
    // Permission denied", "the input file '/a/b.wav' has no name the
    // transcoder can open".
    std::string describe() const;
};

// formatCommand with the two paths in short form. Creates the output file
// (empty, with any missing parent folders) when it does not exist, since
// only an existing file has a short form; an existing file is never
// truncated. Relative paths are taken from the current folder. A path that
// has no short form the transcoder can take as one token is an error, the
// input's before the output's; the output is created all the same.
std::expected<BuiltCommand, CommandError>
buildCommand(std::u16string_view outputPath, const Setting& setting, const s::video::VideoInfo& media,
             std::u16string_view inputPath, const ShortPathProvider& shortPathFor = platform::shortPathFor);

// The volume on the transcoder's scale, where 256 leaves the level unchanged.
std::int64_t transcoderVolume(std::int32_t percent);

} // namespace mp3conv
