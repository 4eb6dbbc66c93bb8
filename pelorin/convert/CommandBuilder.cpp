// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/convert/CommandBuilder.h"

#include "pelorin/convert/AudioFit.h"
#include "pelorin/convert/CodecIds.h"
#include "pelorin/convert/FormatCatalogue.h"
#include "platform/Text.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace mp3conv {

namespace {

using s::video::SampleFormatCode;
using s::video::StreamType;

constexpr std::int32_t kFormatAiff = 7;
constexpr std::int32_t kFormatAu = 9;
constexpr std::int32_t kFormatMmf = 15;
constexpr std::int32_t kFormatWav = 28;

void appendAscii(std::u16string& out, std::string_view text) {
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

void appendNumber(std::u16string& out, std::int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    appendAscii(out, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

// The transcoder splits the string at blanks, reads a token that starts
// with "-" as an option and would strip quotes, so a path token must be
// absolute and hold no blank, quote or control character.
bool isUsableToken(std::string_view token) {
    if (token.empty() || token.front() != '/')
        return false;
    for (char c : token) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '"')
            return false;
    }
    return true;
}

// The path as an absolute UTF-8 path, or none when it cannot name a file
// (empty, or with a NUL that would cut it short at the system call).
std::optional<std::string> absolutePath(std::u16string_view path) {
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos)
        return std::nullopt;
    std::string utf8 = platform::toUtf8(path);
    if (utf8.front() == '/')
        return utf8;
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error || current.empty())
        return std::nullopt;
    std::string absolute = current.string();
    if (absolute.back() != '/')
        absolute.push_back('/');
    return absolute + utf8;
}

// The short form of path when the transcoder can take it as one token.
std::optional<std::string> tokenFor(const std::optional<std::string>& path,
                                    const ShortPathProvider& shortPathFor) {
    if (!path || !shortPathFor)
        return std::nullopt;
    std::string token = shortPathFor(*path);
    if (!isUsableToken(token))
        return std::nullopt;
    return token;
}

void createParentFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        // An existing folder answers EEXIST; any other failure shows when
        // the file itself cannot be created.
        ::mkdir(folder.c_str(), 0777);
    }
}

// Creates an empty file where none exists; an existing one is left as it
// is. Answers errno of the failed creation, 0 when the file is there.
int createEmptyFile(const std::string& path) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(path.c_str(), kFlags, 0666);
    if (fd < 0 && errno == ENOENT) {
        createParentFolders(path);
        fd = ::open(path.c_str(), kFlags, 0666);
    }
    if (fd < 0)
        return errno == EEXIST ? 0 : errno;
    ::close(fd);
    return 0;
}

// The input's own sample layout decides the encoder of WAV, AU and AIFF
// when the sample size is "same as the input".
std::string_view refineFromInput(std::int32_t formatId, std::string_view encoder,
                                 SampleFormatCode sampleFormat, std::int32_t inputCodec) {
    const bool wav = formatId == kFormatWav;
    const bool twentyFourBit = inputCodec == codec::kPcmS24le || inputCodec == codec::kPcmS24be ||
                               inputCodec == codec::kPcmU24le || inputCodec == codec::kPcmS24daud;
    switch (sampleFormat) {
    case SampleFormatCode::Unsigned8:
        return wav ? "pcm_u8" : "pcm_s8";
    case SampleFormatCode::Signed16:
        return wav ? "pcm_s16le" : "pcm_s16be";
    case SampleFormatCode::Signed32:
        if (twentyFourBit)
            return wav ? "pcm_s24le" : "pcm_s24be";
        return wav ? "pcm_s32le" : "pcm_s32be";
    case SampleFormatCode::Float32:
        return wav ? "pcm_f32le" : "pcm_f32be";
    case SampleFormatCode::Float64:
        return wav ? "pcm_f64le" : "pcm_f64be";
    case SampleFormatCode::Other:
        break;
    }
    return encoder;
}

} // namespace

std::int64_t transcoderVolume(std::int32_t percent) {
    return static_cast<std::int64_t>(percent) * 256 / 100;
}

BuiltCommand formatCommand(const PathTokens& paths, const Setting& setting,
                           const s::video::VideoInfo& media) {
    BuiltCommand result;
    std::u16string& out = result.arguments;
    out = u"ffmpeg";
    result.expectedDurationMs = media.duration / 1000;

    AudioParameters wanted{setting.sampleRate, setting.channels, setting.bitRate, setting.qualityLevel};
    InputAudio input;
    SampleFormatCode inputSampleFormat = SampleFormatCode::Other;
    if (media.hasAudio) {
        for (const auto& stream : media.streams) {
            if (stream.type == StreamType::Audio) {
                input = InputAudio{stream.codecId, stream.sampleRate, stream.channels, stream.bitRate};
                inputSampleFormat = stream.sampleFormat;
                break;
            }
        }
        if (wanted.sampleRate <= 0)
            wanted.sampleRate = input.sampleRate;
        if (wanted.channels <= 0)
            wanted.channels = input.channels;
        if (wanted.bitRate <= 0)
            wanted.bitRate = input.bitRate;
    }

    out += u" -i ";
    out += platform::toUtf16(paths.input);
    out += u" -y";

    std::string_view encoder = audioCodecFor(setting.formatId, setting.bitsPerSample);
    if (setting.bitsPerSample == 0 &&
        (setting.formatId == kFormatWav || setting.formatId == kFormatAu || setting.formatId == kFormatAiff))
        encoder = refineFromInput(setting.formatId, encoder, inputSampleFormat, input.codecId);

    AudioParameters fitted = wanted;
    if (media.hasAudio && !encoder.empty())
        fitted = fitAudioParameters(encoder, input, wanted);

    out += u" -vn";
    if (!media.hasAudio || encoder.empty()) {
        out += u" -an";
    } else {
        out += u" -acodec ";
        appendAscii(out, encoder);
        // FFmpeg calls its AAC encoder and its SMAF muxer's stereo
        // experimental and refuses both without this.
        if (encoder == "aac" || setting.formatId == kFormatMmf)
            out += u" -strict experimental";
        if (fitted.sampleRate > 0) {
            out += u" -ar ";
            appendNumber(out, fitted.sampleRate);
        }
        if (fitted.channels > 0) {
            out += u" -ac ";
            appendNumber(out, fitted.channels);
        }
        if (fitted.bitRate > 0) {
            out += u" -ab ";
            appendNumber(out, fitted.bitRate);
        }
    }
    if (media.hasAudio && setting.volume != 100) {
        out += u" -vol ";
        appendNumber(out, transcoderVolume(setting.volume));
    }

    const std::string_view muxer = muxerFor(setting.formatId, encoder);
    if (!muxer.empty()) {
        out += u" -f ";
        appendAscii(out, muxer);
    }

    out += u" ";
    out += platform::toUtf16(paths.output);
    return result;
}

std::string CommandError::describe() const {
    if (file == File::Input)
        return "the input file '" + path + "' has no name the transcoder can open";
    if (systemError != 0)
        return "cannot create the output file '" + path +
               "': " + std::generic_category().message(systemError);
    return "the output file '" + path + "' has no name the transcoder can write to";
}

std::expected<BuiltCommand, CommandError> buildCommand(std::u16string_view outputPath, const Setting& setting,
                                                       const s::video::VideoInfo& media,
                                                       std::u16string_view inputPath,
                                                       const ShortPathProvider& shortPathFor) {
    const std::optional<std::string> input = absolutePath(inputPath);
    const std::optional<std::string> inputToken = tokenFor(input, shortPathFor);

    const std::optional<std::string> output = absolutePath(outputPath);
    // A path that cannot name a file (empty, or cut short by a NUL) is
    // refused as the system would refuse it.
    const int creationError = output ? createEmptyFile(*output) : EINVAL;
    // Telling file managers about the new file is not needed here: they
    // watch their folders themselves.
    const std::optional<std::string> outputToken = tokenFor(output, shortPathFor);

    if (!inputToken)
        return std::unexpected(
            CommandError{CommandError::File::Input, input.value_or(platform::toUtf8(inputPath)), 0});
    if (!outputToken)
        return std::unexpected(CommandError{CommandError::File::Output,
                                            output.value_or(platform::toUtf8(outputPath)), creationError});
    return formatCommand({*inputToken, *outputToken}, setting, media);
}

} // namespace mp3conv
