#pragma once

#include "pelorin/base/VideoInfo.h"
#include "pelorin/convert/Setting.h"
#include "platform/ShortPath.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mp3conv {

// Gives the form of an existing path that can stand as one token of the
// argument string (UTF-8 in, UTF-8 out), or empty when there is none.
using ShortPathProvider = std::function<std::string(std::string_view path)>;

struct BuiltCommand {
    // The transcoder's argument string: tokens separated by single blanks,
    // no quoting, the paths in short form.
    std::u16string arguments;
    // Share of the first of two passes in the progress; there is never a
    // second pass, the transcoder only wants the value.
    double firstPassShare = 0.5;
    std::int64_t expectedDurationMs = 0; // the input's duration, for progress
    // False when that path had no short form; the string then names a path
    // that cannot be opened, so the run fails instead of touching another file.
    bool inputNamed = false;
    bool outputNamed = false;
};

// Builds the FFmpeg argument string that converts the input's first audio
// stream into the format and options of the setting, bent to what the
// encoder accepts. Creates the output file (empty, with any missing parent
// folders) when it does not exist, since only an existing file has a short
// form; an existing file is never truncated. Relative paths are taken from
// the current folder. Never fails: every input gives a string, and a path
// that cannot be named gives a string whose run fails.
BuiltCommand buildCommand(std::u16string_view outputPath, const Setting& setting, const s::video::VideoInfo& media,
                          std::u16string_view inputPath,
                          const ShortPathProvider& shortPathFor = platform::shortPathFor);

// The volume on the transcoder's scale, where 256 leaves the level unchanged.
std::int64_t transcoderVolume(std::int32_t percent);

} // namespace mp3conv
