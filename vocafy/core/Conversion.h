// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

// Turning a voice-message file (".aud": narrow-band AMR speech frames without
// a file header) into a playable ".amr" file beside it. The conversion puts the
// six-byte header of the single-channel narrow-band AMR storage format
// (RFC 4867, section 5) in front of the unchanged input bytes; the input is
// never inspected, so an input that already carries the header gets a second.
namespace vocafy {

inline constexpr std::array<unsigned char, 6> kAmrHeader{0x23, 0x21, 0x41, 0x4D, 0x52, 0x0A}; // "#!AMR\n"

// A path is accepted when its last three bytes are exactly "aud" (lower case;
// the dot is not part of the test, so "noteaud" is accepted too).
bool isAcceptedInput(std::string_view path);

// The input's folder (up to and including its last "/"), the file name without
// its extension (from the name's last "." on, if it has one), then ".amr".
std::string outputPathFor(std::string_view input);

struct ConvertError {
    enum class Kind {
        NotAccepted,    // the input's name is not that of a voice file; nothing was touched
        ReadFailed,     // the input could not be opened or read; no output was written
        NotRegularFile, // the input is a folder, device or pipe; no output was written
        WriteFailed,    // the output could not be written; an existing output is unchanged
    };
    Kind kind;
    int errorNumber = 0; // errno of the failed call, 0 where none applies
};

// Describes the failure to convert `input` in one short English phrase
// ("cannot read: No such file or directory", "cannot write /d/a.amr: ...").
// Safe to call from any thread.
std::string describe(const ConvertError& error, std::string_view input);

// Converts one file and returns the output path written. The output is
// created or overwritten, but only ever through a complete, flushed temporary
// file beside it that is then renamed over it: a failure or crash at any
// point leaves an existing output as it was and no partial file in its place.
// An existing output keeps its permission bits. Safe to call from several
// threads at once for different outputs.
std::expected<std::string, ConvertError> convertFile(const std::string& input);

} // namespace vocafy
