// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/cli/ProbeJson.h"

#include "pelorin/cli/TerminalText.h"
#include "platform/Text.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>

namespace pelorin::cli {

namespace {

using s::video::SampleFormatCode;
using s::video::StreamInfo;
using s::video::StreamType;
using s::video::VideoInfo;

// Writes the members of one object, with the commas between them.
class ObjectWriter {
public:
    // The opening brace is written here and the closing one in the destructor, so an object ends
    // when its writer leaves scope. A nested writer must therefore go out of scope before the
    // outer writer adds its next member.
    explicit ObjectWriter(std::string& out) : m_out(out) { m_out += '{'; }
    ~ObjectWriter() { m_out += '}'; }
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    // Returns the output string just after "name": so that the caller can append any value,
    // including a nested object or array. Every member goes through here so that a comma comes
    // before each member but the first.
    std::string& key(std::string_view name) {
        if (!m_first)
            m_out += ',';
        m_first = false;
        appendJsonString(m_out, name);
        m_out += ':';
        return m_out;
    }
    void string(std::string_view name, std::string_view value) { appendJsonString(key(name), value); }
    void string(std::string_view name, const std::u16string& value) {
        string(name, platform::toDisplayUtf8(value));
    }
    void number(std::string_view name, std::int64_t value) { key(name) += std::to_string(value); }
    // Null below the smallest value FFmpeg means as known.
    void numberOrNull(std::string_view name, std::int64_t value, std::int64_t smallestKnown) {
        // For example, with smallestKnown 1 a bit rate of 0 becomes null and 128000 stays a
        // number. With 0, only negative values become null.
        key(name) += value < smallestKnown ? std::string("null") : std::to_string(value);
    }
    void boolean(std::string_view name, bool value) { key(name) += value ? "true" : "false"; }
    void null(std::string_view name) { key(name) += "null"; }

private:
    std::string& m_out;
    bool m_first = true;
};

// Microseconds as seconds, exactly (six decimals), or null when unknown.
void seconds(ObjectWriter& object, std::string_view name, std::int64_t microseconds) {
    // A negative count means unknown. For example, 3723500 splits into 3 and 723500, giving
    // "3.723500". A remainder of 5 is padded to "000005".
    if (microseconds < 0) {
        object.null(name);
        return;
    }
    // Forty bytes hold any int64 quotient, the point and six digits.
    char text[40];
    std::snprintf(text, sizeof text, "%" PRId64 ".%06" PRId64, microseconds / 1000000,
                  microseconds % 1000000);
    object.key(name) += text;
}

// Tags as an object; a key given twice keeps its first value, so that the
// object has no duplicate names.
void tags(ObjectWriter& object, const std::vector<std::u16string>& keys,
          const std::vector<std::u16string>& values) {
    // The tag object opens after "tags": and closes when tagObject is destroyed at the end of this
    // function. That happens before the caller writes its next member.
    std::string& out = object.key("tags");
    ObjectWriter tagObject(out);
    // Keys are compared after conversion to UTF-8, so two keys that convert alike count as a
    // duplicate.
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string key = platform::toDisplayUtf8(keys[i]);
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            continue;
        seen.push_back(key);
        // A key with no value at its index, because values is shorter than keys, is still written,
        // with an empty string.
        tagObject.string(key, i < values.size() ? values[i] : std::u16string());
    }
}

std::string rational(std::int64_t numerator, std::int64_t denominator) {
    // The numbers are written as given, without reducing the fraction.
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}

const char* typeName(StreamType type) {
    switch (type) {
    case StreamType::Video:
        return "video";
    case StreamType::Audio:
        return "audio";
    default:
        return "other";
    }
}

// FFmpeg's names of the packed sample formats, and their sizes.
std::optional<std::pair<const char*, int>> sampleFormat(SampleFormatCode format) {
    // Any code not listed has no name here, and stream then writes null for both sample_format and
    // sample_bits.
    switch (format) {
    case SampleFormatCode::Unsigned8:
        return std::pair{"u8", 8};
    case SampleFormatCode::Signed16:
        return std::pair{"s16", 16};
    case SampleFormatCode::Signed32:
        return std::pair{"s32", 32};
    case SampleFormatCode::Float32:
        return std::pair{"flt", 32};
    case SampleFormatCode::Float64:
        return std::pair{"dbl", 64};
    default:
        return std::nullopt;
    }
}

// The common keys come first. Width, height, aspect ratios, pixel format and B-frames are added
// only for video. Channels, rate and sample format are added only for audio. Tags come last.
void stream(std::string& out, std::size_t index, const StreamInfo& info) {
    ObjectWriter object(out);
    object.number("index", static_cast<std::int64_t>(index));
    object.string("type", typeName(info.type));
    object.string("codec", info.codecName);
    object.string("codec_long_name", info.codecLongName);
    object.number("codec_tag", info.codecTag);
    object.string("codec_tag_string", info.codecTagText);
    object.string("codec_time_base", rational(info.codecTimeBase.numerator, info.codecTimeBase.denominator));
    object.string("time_base", rational(info.timeBase.numerator, info.timeBase.denominator));
    object.string("real_frame_rate", rational(info.realFrameRate.numerator, info.realFrameRate.denominator));
    object.string("average_frame_rate",
                  rational(info.averageFrameRate.numerator, info.averageFrameRate.denominator));
    seconds(object, "duration", info.duration);
    // The threshold 0 treats a zero duration as known, while bit_rate and frames use 1, so zero
    // counts as unknown for them.
    object.numberOrNull("duration_us", info.duration, 0);
    object.numberOrNull("bit_rate", info.bitRate, 1);
    object.numberOrNull("frames", info.frameCount, 1);
    if (info.type == StreamType::Video) {
        object.number("width", info.width);
        object.number("height", info.height);
        object.string("sample_aspect_ratio", std::to_string(info.sampleAspectRatio.numerator) + ":" +
                                                 std::to_string(info.sampleAspectRatio.denominator));
        object.string("display_aspect_ratio", std::to_string(info.displayAspectRatio.numerator) + ":" +
                                                  std::to_string(info.displayAspectRatio.denominator));
        object.string("pixel_format", info.pixelFormatName);
        object.boolean("has_b_frames", info.hasBFrames);
    } else if (info.type == StreamType::Audio) {
        object.number("channels", info.channels);
        object.number("sample_rate", info.sampleRate);
        if (const auto format = sampleFormat(info.sampleFormat)) {
            object.string("sample_format", format->first);
            object.number("sample_bits", format->second);
        } else {
            object.null("sample_format");
            object.null("sample_bits");
        }
    }
    tags(object, info.metadataKeys, info.metadataValues);
}

void file(std::string& out, const ProbedFile& probed) {
    const VideoInfo& info = probed.info;
    ObjectWriter object(out);
    object.string("path", probed.path);
    // appendJsonString turns each byte that is not UTF-8 into U+FFFD, so the exact bytes are added
    // in base64 only when that loss happens.
    if (!platform::isUtf8(probed.path))
        object.string("path_base64", platform::base64(probed.path));
    object.string("file_name", info.fileName);
    object.boolean("exists", info.exists);
    object.boolean("readable", info.analysed);
    // A missing file gets -1, so its size is null whatever fileSize holds.
    object.numberOrNull("size", info.exists ? info.fileSize : -1, 0);
    {
        std::string& formatOut = object.key("format");
        ObjectWriter format(formatOut);
        format.string("name", info.formatName);
        format.string("long_name", info.formatLongName);
        // For an unanalysed file, -1 forces duration, duration_us and bit_rate to null whatever
        // info holds.
        seconds(format, "duration", info.analysed ? info.duration : -1);
        format.numberOrNull("duration_us", info.analysed ? info.duration : -1, 0);
        format.numberOrNull("bit_rate", info.analysed ? info.bitRate : -1, 0);
    }
    tags(object, info.metadataKeys, info.metadataValues);
    // ObjectWriter only makes objects, so the array brackets and commas are written by hand, and
    // stream wraps each element in its own braces.
    std::string& streamsOut = object.key("streams");
    streamsOut += '[';
    for (std::size_t i = 0; i < info.streams.size(); ++i) {
        if (i != 0)
            streamsOut += ',';
        stream(streamsOut, i, info.streams[i]);
    }
    streamsOut += ']';
}

} // namespace

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        // The text is walked one decoded character at a time. Well-formed multi-byte characters
        // are copied unchanged, and only single bytes are ever escaped.
        const Utf8Character character = utf8CharacterAt(text, at);
        const std::size_t length = character.size;
        // A sequence that does not decode is written as one escaped U+FFFD and skipped by one
        // byte. The next byte is then tried as a new start, so each bad byte gives its own
        // replacement.
        if (!character.wellFormed()) {
            out += "\\ufffd";
            ++at;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[at]);
        if (length > 1) {
            out.append(text.substr(at, length));
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
        at += length;
    }
    out += '"';
}

std::string probeJson(const std::vector<ProbedFile>& files) {
    std::string out = "[";
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Each file object starts on its own line.
        out += i == 0 ? "\n" : ",\n";
        file(out, files[i]);
    }
    // An empty list gives "[]\n". One file gives "[\n{...}\n]\n".
    out += files.empty() ? "]\n" : "\n]\n";
    return out;
}

} // namespace pelorin::cli
