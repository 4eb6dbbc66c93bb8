// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/cli/CliOptions.h"

#include "ProjectVersion.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <string_view>

namespace pelorin::cli {

// The help text. The default format it names, 18, is also CliOptions::format's initial value. Only
// the jobs limit is checked in this file; whether a format offers a value is decided later against
// the catalogue.
const char* const kUsage = "Usage: pelorin-cli [OPTION]... FILE...\n"
                           "       pelorin-cli -R [OPTION]... FOLDER|FILE...\n"
                           "       pelorin-cli [OPTION]... --files-from LIST [-0] [FILE]...\n"
                           "       pelorin-cli --probe [--json] FILE...\n"
                           "       pelorin-cli --list-formats\n"
                           "\n"
                           "Converts the sound of each FILE into an audio file beside it (or under\n"
                           "DIR, with -o), as the pelorin window does: the output keeps the input's\n"
                           "name with the format's extension, \" (1)\", \" (2)\", ... added when that\n"
                           "name is taken. An output gets its name only once it is complete, so an\n"
                           "interrupted run leaves no short file. A file that cannot be converted\n"
                           "leaves a report \"_error.txt\" beside it.\n"
                           "\n"
                           "  -f, --format FORMAT    output format: its id, its key or its extension\n"
                           "                         (see --list-formats); default 18, \".MP3\"\n"
                           "  -q, --quality VALUE    quality level 1..9, where 9 is the best and 1 the\n"
                           "                         smallest file (the reverse of LAME's -q and -V),\n"
                           "                         100 (similar to the input) or a bit rate such as\n"
                           "                         192k; AMR: 12.2k, 10.2k, ...; default 100, AMR\n"
                           "                         12.2k\n"
                           "  -r, --rate HZ          sample rate, or \"same\" for the input's own;\n"
                           "                         default same\n"
                           "  -c, --channels N       1, 2 or 6 channels, or \"same\"; default same\n"
                           "                         (RAW: 2)\n"
                           "  -b, --bits CODE        sample size: 8, 16, 24, 32 signed; 108..132\n"
                           "                         unsigned; 1032 float; 1064 double; or \"same\";\n"
                           "                         default same (RAW: 16)\n"
                           "  -v, --volume PERCENT   10 to 200 in steps of 10, as sox's -v; default\n"
                           "                         100, which leaves it unchanged\n"
                           "  -j, --jobs N           convert N files at once; 0: one per processor;\n"
                           "                         default 1\n"
                           "  -R, --recursive        convert the audio files in each FOLDER and its\n"
                           "                         subfolders, by name; hidden files and folders\n"
                           "                         and links to folders are passed over, files with\n"
                           "                         no audio are skipped with a note and are no\n"
                           "                         failure\n"
                           "  -o, --output-dir DIR   write the outputs under DIR, created as needed: a\n"
                           "                         file found in FOLDER/a/ goes to DIR/a/, a FILE\n"
                           "                         to DIR; the error report stays beside the input\n"
                           "  -u, --update           convert only what is new or changed: a file whose\n"
                           "                         output exists under its own name and is at least\n"
                           "                         as new is up to date and left alone; an older\n"
                           "                         output is converted again and replaced\n"
                           "      --no-tags          carry only the input's container tags, and no\n"
                           "                         cover picture; by default every tag and the\n"
                           "                         front cover are kept (or as the window is set,\n"
                           "                         with --settings)\n"
                           "      --files-from LIST  convert the files named in LIST too, one path a\n"
                           "                         line (\"-\": standard input); empty lines are\n"
                           "                         passed over\n"
                           "  -0, --null             the paths of LIST each end with a NUL byte, as\n"
                           "                         find -print0 writes them\n"
                           "  -n, --dry-run          print each output path and conversion command;\n"
                           "                         change nothing\n"
                           "      --probe            print the media information of each FILE\n"
                           "      --json             with --probe: print it as one JSON document, an\n"
                           "                         array with one object per FILE\n"
                           "      --list-formats     print the formats: id, key, list text,\n"
                           "                         extension and encoder, separated by tabs\n"
                           "      --settings         start from the choices stored by the pelorin\n"
                           "                         window: its format (unless -f is given),\n"
                           "                         that format's options, whether tags are kept,\n"
                           "                         its output folder (unless -o is given) and\n"
                           "                         whether converted files are skipped (-u);\n"
                           "                         options given here win\n"
                           "  -Q, --quiet            print no progress and no result lines\n"
                           "  -V, --verbose          also print on stderr the choices in force, the\n"
                           "                         command run for each file and how long it took\n"
                           "  -h, --help             show this text\n"
                           "      --version          show the version\n"
                           "  --                     end of options: the following arguments are files\n"
                           "\n"
                           "Short options may be bundled: -nR is -n -R, -nj4 and -nj 4 are -n -j 4.\n"
                           "Values a format does not offer are refused; each format's defaults are\n"
                           "those of its option lists, or with --settings those stored by the window.\n"
                           "\n"
                           "Exit status: 0 when every file was converted (or read, for --probe), 1 when\n"
                           "some file failed or was missing, 2 for a usage error, 3 when the FFmpeg\n"
                           "libraries cannot be loaded, 130 when interrupted (partial outputs are\n"
                           "deleted).\n";

// PELORIN_VERSION must expand to a string literal, because it is joined to the literals beside it
// by compile-time concatenation.
const char* const kVersionText = "pelorin-cli " PELORIN_VERSION "\n";

namespace {

// Which CliOptions field a value-taking option fills; applyValue dispatches on it.
enum class ValueOption { None, Format, Quality, Rate, Channels, Bits, Volume, Jobs, OutputFolder, FilesFrom };

// The short name is a two-character string such as "-f", so shortValueOption matches a bundled
// letter against shortName[1].
struct OptionName {
    const char* shortName; // null when there is none
    const char* longName;
    ValueOption value;
};

// Looked up by long name in parseCliArguments and by letter in shortValueOption. --files-from has
// no short form, so it cannot appear inside a bundle.
constexpr OptionName kValueOptions[] = {
    {"-f", "--format", ValueOption::Format},
    {"-q", "--quality", ValueOption::Quality},
    {"-r", "--rate", ValueOption::Rate},
    {"-c", "--channels", ValueOption::Channels},
    {"-b", "--bits", ValueOption::Bits},
    {"-v", "--volume", ValueOption::Volume},
    {"-j", "--jobs", ValueOption::Jobs},
    {"-o", "--output-dir", ValueOption::OutputFolder},
    {nullptr, "--files-from", ValueOption::FilesFrom},
};

// Each byte goes through unsigned char before std::tolower, since passing a negative char value to
// it is undefined.
std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Applies one option with its value; an error text when the value is bad.
std::string applyValue(CliOptions& options, const OptionName& option, const std::string& value) {
    // Messages always use the long name, even when the short one was typed; takeValue adds the -v
    // hint from the spelling the user gave.
    const std::string name = option.longName;
    // The format text is stored as given. Whether it names a real format is decided by
    // resolveFormat; formatGiven tells --settings not to replace it with the stored format.
    if (option.value == ValueOption::Format) {
        if (value.empty())
            return "option '" + name + "' needs a format";
        options.format = value;
        options.formatGiven = true;
        return {};
    }
    if (option.value == ValueOption::OutputFolder) {
        if (value.empty())
            return "option '" + name + "' needs a folder";
        options.outputFolder = value;
        return {};
    }
    if (option.value == ValueOption::FilesFrom) {
        if (value.empty())
            return "option '" + name + "' needs a file, or '-' for standard input";
        options.filesFrom = value;
        return {};
    }
    // std::from_chars into unsigned refuses a sign, leading blanks, trailing text and overflow:
    // "4x" stops at 'x', so end differs from the string end and it is refused; "300" parses but
    // exceeds 256 and is refused as well.
    if (option.value == ValueOption::Jobs) {
        unsigned jobs = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
        if (value.empty() || error != std::errc() || end != value.data() + value.size() || jobs > 256)
            return "option '" + name + "' needs a number of jobs from 0 to 256, not '" + value + "'";
        options.jobs = jobs;
        return {};
    }
    // Every remaining option goes through parseOptionValue, so "same" becomes 0 for each of them,
    // volume and quality included; the ranges are checked later against the format's lists.
    const std::optional<std::int32_t> number = parseOptionValue(value);
    if (!number)
        return "option '" + name + "': '" + value + "' is not a value";
    // Only the five numeric options reach this switch; the others returned above.
    switch (option.value) {
    case ValueOption::Quality:
        options.quality = number;
        break;
    case ValueOption::Rate:
        options.rate = number;
        break;
    case ValueOption::Channels:
        options.channels = number;
        break;
    case ValueOption::Bits:
        options.bits = number;
        break;
    case ValueOption::Volume:
        options.volume = number;
        break;
    default:
        break;
    }
    return {};
}

} // namespace

// The parse strips at most one trailing 'k' (times 1000) or '%' (times 1), then splits at the
// first dot. Example "12.2K": lowered to "12.2k", digits "12.2", scale 1000, whole "12", fraction
// "2" padded to "200", giving 12000 + 200 = 12200. "150%" gives 150, and "192k" gives 192000.
// "1.5" is refused because only thousands may have a fraction, and "12.2345k" is refused because
// its fraction is finer than one unit. A sign or a bare "k" is refused too.
std::optional<std::int32_t> parseOptionValue(const std::string& text) {
    const std::string value = lower(text);
    if (value == "same")
        return 0;
    std::string digits = value;
    std::int64_t scale = 1;
    if (!digits.empty() && (digits.back() == 'k' || digits.back() == '%')) {
        scale = digits.back() == 'k' ? 1000 : 1;
        digits.pop_back();
    }
    std::string whole = digits;
    std::string fraction;
    if (const std::size_t dot = digits.find('.'); dot != std::string::npos) {
        whole = digits.substr(0, dot);
        fraction = digits.substr(dot + 1);
        // Only thousands may have a fraction, and no finer than one unit.
        if (scale != 1000 || fraction.empty() || fraction.size() > 3)
            return std::nullopt;
    }
    // Nine digits at most keeps std::stoll clear of overflow. Even 999999999 × 1000 fits in int64,
    // and the int32 check below then catches, for example, "3000000k" (3e9).
    if (whole.empty() || whole.size() > 9)
        return std::nullopt;
    for (char c : whole + fraction) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    // The string is all digits here and at most nine long, so std::stoll cannot throw.
    std::int64_t result = std::stoll(whole) * scale;
    if (!fraction.empty()) {
        // Pads on the right so the fraction counts thousandths of the scale: "2" becomes "200" and
        // "25" becomes "250".
        fraction.resize(3, '0');
        result += std::stoll(fraction);
    }
    // Results above the int32 range are refused rather than wrapped.
    if (result > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(result);
}

namespace {

// The options that take no value; applyFlag maps each one to a field or to a ParseState mark.
enum class Flag {
    Help,
    Version,
    Probe,
    ListFormats,
    Json,
    DryRun,
    Quiet,
    Verbose,
    Settings,
    Update,
    Recursive,
    NoTags,
    Null
};

// The short name is a single character; the value 0 marks an entry without one.
struct FlagName {
    char shortName; // 0 when there is none
    const char* longName;
    Flag flag;
};

// The --null entry uses the character '0', not the value 0, so shortFlag finds "-0" while the
// entries holding 0 are skipped.
constexpr FlagName kFlags[] = {
    {'h', "--help", Flag::Help},
    {0, "--version", Flag::Version},
    {0, "--probe", Flag::Probe},
    {0, "--list-formats", Flag::ListFormats},
    {0, "--json", Flag::Json},
    {'n', "--dry-run", Flag::DryRun},
    {'Q', "--quiet", Flag::Quiet},
    {'V', "--verbose", Flag::Verbose},
    {0, "--settings", Flag::Settings},
    {'u', "--update", Flag::Update},
    {'R', "--recursive", Flag::Recursive},
    {0, "--no-tags", Flag::NoTags},
    {'0', "--null", Flag::Null},
};

// What the parse has seen so far beyond the options themselves.
struct ParseState {
    // These four choose the action. They are only marked during the loop and sorted out after it,
    // so that conflicts such as --probe with --list-formats can be reported.
    bool probe = false;
    bool list = false;
    bool help = false;
    bool version = false;
};

// Quiet and Verbose each clear the other, so whichever of the two comes last on the command line
// wins.
void applyFlag(CliOptions& options, ParseState& state, Flag flag) {
    switch (flag) {
    case Flag::Help:
        state.help = true;
        break;
    case Flag::Version:
        state.version = true;
        break;
    case Flag::Probe:
        state.probe = true;
        break;
    case Flag::ListFormats:
        state.list = true;
        break;
    case Flag::Json:
        options.json = true;
        break;
    case Flag::DryRun:
        options.dryRun = true;
        break;
    case Flag::Quiet:
        options.quiet = true;
        options.verbose = false;
        break;
    case Flag::Verbose:
        options.verbose = true;
        options.quiet = false;
        break;
    case Flag::Settings:
        options.useStoredSettings = true;
        break;
    case Flag::Update:
        options.update = true;
        break;
    case Flag::Recursive:
        options.recursive = true;
        break;
    case Flag::NoTags:
        options.noTags = true;
        break;
    case Flag::Null:
        options.nullSeparated = true;
        break;
    }
}

// Entries holding 0 have no short form and are skipped.
const FlagName* shortFlag(char c) {
    for (const FlagName& flag : kFlags) {
        if (flag.shortName != 0 && flag.shortName == c)
            return &flag;
    }
    return nullptr;
}

// Compares the letter after the dash of each two-character short name.
const OptionName* shortValueOption(char c) {
    for (const OptionName& option : kValueOptions) {
        if (option.shortName != nullptr && option.shortName[1] == c)
            return &option;
    }
    return nullptr;
}

// ASCII digits only; unlike std::isdigit, the result does not depend on the locale.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A level as LAME's -V takes it (0 to 9.999) or sox's -V (digits).
bool looksLikeLevel(std::string_view text) {
    if (text.empty() || !isDigit(text[0]))
        return false;
    std::size_t i = 1;
    if (i < text.size() && text[i] == '.')
        ++i;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return false;
    }
    return true;
}

// Reported when -V is followed by something shaped like a level, instead of reading that text as a
// file.
const char* const kVerboseTakesNoLevel =
    "option '-V' is --verbose and takes no level; for a quality level use -q (1 to 9, 9 the best)";

// What a user of a tool whose -v means something else reads when -v was
// given no volume.
const char* const kVolumeHint =
    " ('-v' is --volume here, as in sox; more output: -V, --verbose; less: -Q, --quiet)";

} // namespace

// The parse stops at the first error, leaving ok false with error set. A seen -h or --version ends
// the loop, so later arguments are not examined.
CliParseResult parseCliArguments(const std::vector<std::string>& arguments) {
    CliParseResult result;
    CliOptions& options = result.options;
    ParseState state;
    bool optionsEnded = false;
    // Applies a value option; false (with result.error set) when it fails.
    const auto takeValue = [&](const OptionName& option, const std::string& spelled,
                               const std::string& value) {
        std::string error = applyValue(options, option, value);
        if (error.empty())
            return true;
        // The hint is added only for the exact spelling "-v"; "--volume" gets the plain message.
        if (spelled == "-v")
            error += kVolumeHint;
        result.error = error;
        return false;
    };
    const auto missingValue = [&](const std::string& spelled) {
        result.error = "option '" + spelled + "' needs a value";
        if (spelled == "-v")
            result.error += kVolumeHint;
    };
    // The loop condition also ends the scan as soon as help or version has been marked.
    for (std::size_t i = 0; i < arguments.size() && !state.help && !state.version; ++i) {
        const std::string& argument = arguments[i];
        // A lone "-", any argument not starting with '-', and everything after "--" are taken as
        // files, kept in the order given.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            options.files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // A flag matches only its exact long name without '=', so "--quiet=1" falls through to the
        // value options and is reported as unknown. Value options match on the text before '='.
        if (argument.starts_with("--")) {
            const std::size_t equals = argument.find('=');
            const std::string name = argument.substr(0, equals);
            bool known = false;
            for (const FlagName& flag : kFlags) {
                if (equals == std::string::npos && argument == flag.longName) {
                    applyFlag(options, state, flag.flag);
                    known = true;
                    break;
                }
            }
            if (known)
                continue;
            const OptionName* matched = nullptr;
            for (const OptionName& option : kValueOptions) {
                if (name == option.longName)
                    matched = &option;
            }
            if (!matched) {
                result.error = "unknown option '" + argument + "'";
                return result;
            }
            std::string value;
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                missingValue(name);
                return result;
            }
            if (!takeValue(*matched, name, value))
                return result;
            continue;
        }
        // A bundle of short options: flags, then at most one value option,
        // which takes the rest of the argument or the next one.
        for (std::size_t at = 1; at < argument.size(); ++at) {
            const char c = argument[at];
            const std::string spelled = std::string("-") + c;
            if (const FlagName* flag = shortFlag(c)) {
                // Refuses "-V2", and "-V" at the end of a bundle whose next argument looks like a
                // level. A file whose name looks like a level therefore cannot directly follow -V.
                if (flag->flag == Flag::Verbose && ((at + 1 < argument.size() && isDigit(argument[at + 1])) ||
                                                    (at + 1 == argument.size() && i + 1 < arguments.size() &&
                                                     looksLikeLevel(arguments[i + 1])))) {
                    result.error = kVerboseTakesNoLevel;
                    return result;
                }
                applyFlag(options, state, flag->flag);
                // -h stops the rest of the bundle; the outer loop stops on the same mark.
                if (state.help)
                    break;
                continue;
            }
            const OptionName* option = shortValueOption(c);
            if (!option) {
                // A lone unknown "-x" is quoted whole; inside a bundle, both the letter and the
                // bundle are named.
                result.error = argument.size() == 2
                                   ? "unknown option '" + argument + "'"
                                   : "unknown option '" + spelled + "' in '" + argument + "'";
                return result;
            }
            std::string value;
            // In "-nj4", at is 2 on 'j' and the value is "4". In "-nj", the next argument is
            // consumed instead.
            if (at + 1 < argument.size()) {
                value = argument.substr(at + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                missingValue(spelled);
                return result;
            }
            if (!takeValue(*option, spelled, value))
                return result;
            // The value option has used up the rest of the bundle, or the next argument, so
            // scanning this argument stops.
            break;
        }
    }

    // Help and version succeed without the checks below, whatever else was given.
    if (state.help || state.version) {
        options.action = state.help ? CliAction::Help : CliAction::Version;
        result.ok = true;
        return result;
    }
    // The -0 flag only shapes how the list file is read, so it is refused without one.
    if (options.nullSeparated && options.filesFrom.empty()) {
        result.error = "option '--null' goes with '--files-from'";
        return result;
    }
    // --files-from counts as naming files even if the list later turns out to be empty.
    const bool filesNamed = !options.files.empty() || !options.filesFrom.empty();
    const bool sawProbe = state.probe;
    const bool sawList = state.list;
    if (options.json && !sawProbe) {
        result.error = "option '--json' goes with '--probe'";
        return result;
    }
    if (sawProbe && sawList) {
        result.error = "--probe and --list-formats cannot be combined";
        return result;
    }
    // The action is set before the file check, but an error still leaves ok false.
    if (sawList) {
        options.action = CliAction::ListFormats;
        if (filesNamed) {
            result.error = "--list-formats takes no files";
            return result;
        }
    } else if (sawProbe) {
        options.action = CliAction::Probe;
        if (!filesNamed) {
            result.error = "--probe needs at least one file";
            return result;
        }
    } else if (!filesNamed) {
        result.error = "no files given";
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace pelorin::cli
