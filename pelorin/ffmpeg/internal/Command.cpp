// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/internal/Command.h"

#include "pelorin/ffmpeg/internal/StageSupport.h"

#include <climits>
#include <cmath>
#include <string_view>

namespace pelorin::ffmpeg::internal {

namespace {

// Several spellings map to one kind; AudioCodec has three.
enum class OptionKind {
    Input,
    Overwrite,
    NoVideo,
    NoAudio,
    AudioCodec,
    Strict,
    SampleRate,
    Channels,
    BitRate,
    Volume,
    Format,
    Pass,
};

// Whether the option consumes the following argument as its value.
enum class Value { None, Required };

struct OptionName {
    std::string_view name;
    OptionKind kind;
    Value value;
};

// Names are stored without the leading '-' and matched exactly, so a spelling not listed here is
// refused.
constexpr OptionName kOptions[] = {
    {"i", OptionKind::Input, Value::Required},
    {"y", OptionKind::Overwrite, Value::None},
    {"vn", OptionKind::NoVideo, Value::None},
    {"an", OptionKind::NoAudio, Value::None},
    {"acodec", OptionKind::AudioCodec, Value::Required},
    {"c:a", OptionKind::AudioCodec, Value::Required},
    {"codec:a", OptionKind::AudioCodec, Value::Required},
    {"strict", OptionKind::Strict, Value::Required},
    {"ar", OptionKind::SampleRate, Value::Required},
    {"ac", OptionKind::Channels, Value::Required},
    {"ab", OptionKind::BitRate, Value::Required},
    {"b:a", OptionKind::BitRate, Value::Required},
    {"vol", OptionKind::Volume, Value::Required},
    {"f", OptionKind::Format, Value::Required},
    {"pass", OptionKind::Pass, Value::Required},
};

// A number as the command line writes it ("44100", "128k", "1.5M"): it must
// be whole and within [low, high].
std::optional<std::int64_t> parseWholeNumber(const FFmpegFunctionTable& fn, const std::string& text,
                                             double low, double high) {
    // Empty text is refused before parsing. av_strtod reads SI suffixes, so "2.5k" gives 2500 and
    // passes, while "2.5" fails the whole-number test; any trailing character also fails. The
    // bounds are compared as doubles before the cast.
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = fn.av_strtod(text.c_str(), &end);
    if (!end || *end != '\0' || !std::isfinite(value) || value != std::trunc(value) || value < low ||
        value > high)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// The level names are tried first, then any number within int, so "-2" is taken as a level too.
std::optional<int> parseStrictness(const FFmpegFunctionTable& fn, const std::string& text) {
    static constexpr std::pair<std::string_view, int> kLevels[] = {
        {"very", FF_COMPLIANCE_VERY_STRICT},
        {"strict", FF_COMPLIANCE_STRICT},
        {"normal", FF_COMPLIANCE_NORMAL},
        {"unofficial", FF_COMPLIANCE_UNOFFICIAL},
        {"experimental", FF_COMPLIANCE_EXPERIMENTAL},
    };
    for (const auto& [name, level] : kLevels)
        if (text == name)
            return level;
    if (const auto number = parseWholeNumber(fn, text, INT_MIN, INT_MAX))
        return static_cast<int>(*number);
    return std::nullopt;
}

// Every bad value fails the run in the stage Arguments, naming the option as it was written.
std::unexpected<TranscodeError> badValue(const std::string& value, std::string_view option) {
    return fail(TranscodeStage::Arguments,
                quoted(value) + " is not a valid value for the option '-" + std::string(option) + "'");
}

} // namespace

// Options collect in pending until a file name claims them: "-i X" makes X an input with them, and
// a bare token becomes the output. For "-ar 44100 -i a.wav out.mp3" the input a.wav gets the
// sample rate and out.mp3 gets nothing.
TranscodeExpected<ParsedCommand> parseCommand(const FFmpegFunctionTable& fn,
                                              const std::vector<std::string>& arguments) {
    ParsedCommand command;
    std::optional<FileArgument> output;
    FileOptions pending;
    bool optionsEnded = false;
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::string& token = arguments[index];
        // Only the first "--" ends the options; from then on every token is a file name, even one
        // starting with '-'.
        if (!optionsEnded && token == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is shorter than two characters and so is taken as a file name.
        if (optionsEnded || token.size() < 2 || token[0] != '-') {
            if (output)
                return fail(TranscodeStage::Arguments, "a run writes one output file, and " +
                                                           quotedPath(token) + " would be a second one");
            output = FileArgument{token, std::move(pending)};
            pending = {};
            continue;
        }
        const std::string_view name = std::string_view(token).substr(1);
        const OptionName* option = nullptr;
        for (const OptionName& candidate : kOptions)
            option = candidate.name == name ? &candidate : option;
        if (!option)
            return fail(TranscodeStage::Arguments, "the option " + quoted(token) + " is not known");
        std::string value;
        if (option->value == Value::Required) {
            if (index + 1 >= arguments.size())
                return fail(TranscodeStage::Arguments, "the option " + quoted(token) + " needs a value");
            // The value is taken as it stands, even when it begins with '-'.
            value = arguments[++index];
        }
        switch (option->kind) {
        case OptionKind::Input:
            command.inputs.push_back({value, std::move(pending)});
            pending = {};
            break;
        case OptionKind::Overwrite:
            command.overwrite = true;
            break;
        case OptionKind::NoVideo:
            pending.noVideo = true;
            break;
        case OptionKind::NoAudio:
            pending.noAudio = true;
            break;
        case OptionKind::AudioCodec:
            pending.audioCodec = value;
            break;
        case OptionKind::Format:
            pending.format = value;
            break;
        case OptionKind::Strict:
            // The parsed optional is stored and tested in one step; an unreadable level fails the
            // run.
            if (!(pending.strict = parseStrictness(fn, value)))
                return badValue(value, name);
            break;
        case OptionKind::SampleRate:
        case OptionKind::Channels: {
            const auto number = parseWholeNumber(fn, value, 0, INT_MAX);
            if (!number)
                return badValue(value, name);
            (option->kind == OptionKind::SampleRate ? pending.sampleRate : pending.channels) =
                static_cast<int>(*number);
            break;
        }
        case OptionKind::BitRate:
            // The bound 9.2e18 stays below the int64 maximum (about 9.22e18), so the cast cannot
            // overflow.
            if (!(pending.bitRate = parseWholeNumber(fn, value, 0, 9.2e18)))
                return badValue(value, name);
            break;
        case OptionKind::Volume: {
            const auto number = parseWholeNumber(fn, value, INT_MIN, INT_MAX);
            if (!number)
                return badValue(value, name);
            // Volume and pass are written to the command rather than to pending, so they apply to
            // the whole run wherever they stand.
            command.volume = static_cast<int>(*number);
            break;
        }
        case OptionKind::Pass: {
            const auto number = parseWholeNumber(fn, value, 1, 2);
            if (!number)
                return badValue(value, name);
            command.pass = static_cast<int>(*number);
            break;
        }
        }
    }
    // Options after the output file belong to no file and have no effect.
    if (command.inputs.empty())
        return fail(TranscodeStage::Arguments, "the command names no input file");
    if (!output)
        return fail(TranscodeStage::Arguments, "the command names no output file");
    command.output = std::move(*output);
    return command;
}

} // namespace pelorin::ffmpeg::internal
