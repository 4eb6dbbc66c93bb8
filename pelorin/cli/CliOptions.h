// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelorin::cli {

enum class CliAction { Convert, Help, Version, Probe, ListFormats };

// The command line as the user wrote it, checked for form only: whether a
// format or a value exists is decided against the catalogue later
// (CliSetting.h).
struct CliOptions {
    CliAction action = CliAction::Convert;
    std::vector<std::string> files; // as the system spells them
    std::string format = "18";      // id, key or extension; ".MP3" unless given
    bool formatGiven = false;
    // Start from the window's stored format and options instead of the
    // lists' defaults; options given on the command line still win.
    bool useStoredSettings = false;
    // Option values, parsed into the numbers the option lists hold.
    std::optional<std::int32_t> quality;
    std::optional<std::int32_t> rate;
    std::optional<std::int32_t> channels;
    std::optional<std::int32_t> bits;
    std::optional<std::int32_t> volume;
    bool dryRun = false;
    // At most one of these: the last given wins.
    bool quiet = false;   // no progress and no result lines
    bool verbose = false; // the choices, each command run and its time, on stderr
    // With --probe: one JSON document instead of the text reports.
    bool json = false;
    unsigned jobs = 1; // 0: one per processor
    // Folders among the files are walked for the audio files they hold.
    bool recursive = false;
    // Where every output goes; empty: beside its input.
    std::string outputFolder;
    // Convert only inputs whose output is missing or older than they are.
    bool update = false;
    // Carry tags as the command-line tool does (the first input's container
    // tags, no picture) instead of every tag and the cover; wins over the
    // window's stored choice.
    bool noTags = false;
    // More files, read from this file ("-": standard input), one a line or,
    // with nullSeparated, each ended by a NUL byte as find -print0 writes
    // them; empty: none.
    std::string filesFrom;
    bool nullSeparated = false;
};

struct CliParseResult {
    bool ok = false;
    CliOptions options;
    std::string error; // for the user when !ok
};

// Reads the arguments after the program name, as getopt_long does: short
// options may be bundled ("-nR"), and a value option may end a bundle with
// its value attached or as the next argument ("-nj4", "-nj 4"); long ones
// take it as the next argument or after "=" ("--jobs=4"). "--" ends the
// options, so that files whose names begin with "-" can be given.
// Two habits of neighbouring tools are refused instead of being misread:
// "-v" is the volume here (as in sox), so a value that is no volume names
// -V/--verbose and -Q/--quiet; and "-V" followed by a level (LAME's VBR
// quality, sox's verbosity level) names -q.
CliParseResult parseCliArguments(const std::vector<std::string>& arguments);

// A number as the option lists hold it: digits, or a number of thousands
// with "k" ("192k" -> 192000, "12.2k" -> 12200), or a percentage ("150%");
// "same" is 0, the input's own value. Empty for anything else.
std::optional<std::int32_t> parseOptionValue(const std::string& text);

extern const char* const kUsage;
extern const char* const kVersionText;

} // namespace pelorin::cli
