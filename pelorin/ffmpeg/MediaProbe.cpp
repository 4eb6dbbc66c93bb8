// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/MediaProbe.h"

#include "pelorin/ffmpeg/FFmpegPtr.h"
#include "platform/Text.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <sys/stat.h>

namespace pelorin::ffmpeg {

using s::video::SampleFormatCode;
using s::video::StreamInfo;
using s::video::StreamType;
using s::video::VideoInfo;

namespace {

// Builds a VideoInfo record for a local media file and turns such a record into a text report.
// probe stats the path, opens only regular files through FFmpeg's file protocol and runs stream
// analysis. For each stream it then opens a short-lived codec context (openStreamCodec) and copies
// codec, picture, sound and timing fields from it (fillStream), before filling the container-wide
// values (fillContainer). On the report side, formatMediaReport writes fixed label lines through
// line and append, adds one section per stream through streamSection, and prints "N/A" through
// timeOrUnknown and groupedOrUnknown for values below what counts as known.
std::u16string text(const char* utf8) {
    return utf8 ? platform::toUtf16(utf8) : std::u16string();
}

// A null name becomes "Unknown" rather than empty; used for codec and pixel format names, which
// the report shows either way.
std::u16string nameOrUnknown(const char* utf8) {
    return utf8 ? platform::toUtf16(utf8) : std::u16string(u"Unknown");
}

// Copies numerator and denominator unchanged into the 64-bit rational; nothing is reduced, so 2/50
// stays 2/50.
s::video::Rational64 widen(AVRational value) {
    return {value.num, value.den};
}

// Appends to whatever the vectors already hold, one key and one value per entry, so index i of
// keys always pairs with index i of values.
void copyMetadata(const FFmpegFunctionTable& fn, const AVDictionary* tags, std::vector<std::u16string>& keys,
                  std::vector<std::u16string>& values) {
    // An empty key with suffix matching ignored matches every tag.
    const AVDictionaryEntry* tag = nullptr;
    // Each call continues after the previous entry; av_dict_get returns null past the last one (or
    // for a null dictionary), which ends the loop.
    while ((tag = fn.av_dict_get(tags, "", tag, AV_DICT_IGNORE_SUFFIX))) {
        keys.push_back(text(tag->key));
        values.push_back(text(tag->value));
    }
}

// av_get_packed_sample_fmt folds planar formats into their packed twin, so S16P reports Signed16
// just as S16 does; anything else, such as S64, reads Other.
SampleFormatCode sampleFormatCode(const FFmpegFunctionTable& fn, AVSampleFormat format) {
    switch (fn.av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        return SampleFormatCode::Unsigned8;
    case AV_SAMPLE_FMT_S16:
        return SampleFormatCode::Signed16;
    case AV_SAMPLE_FMT_S32:
        return SampleFormatCode::Signed32;
    case AV_SAMPLE_FMT_FLT:
        return SampleFormatCode::Float32;
    case AV_SAMPLE_FMT_DBL:
        return SampleFormatCode::Float64;
    default:
        return SampleFormatCode::Other;
    }
}

// The codec context of a stream with its decoder opened when there is one
// that accepts the stream's parameters; null only when memory ran out.
struct StreamCodec {
    CodecContextPtr context;
    const AVCodec* decoder = nullptr; // null: no decoder, or it would not open
};

// Gives an empty result (no context) when the context cannot be allocated or filled from the
// stream's parameters; otherwise the context is always set and decoder is set only when
// avcodec_open2 succeeded.
StreamCodec openStreamCodec(const FFmpegFunctionTable& fn, const AVStream& stream) {
    StreamCodec result;
    // May be null for a codec with no decoder; avcodec_alloc_context3 still accepts null, so the
    // parameters are copied either way.
    const AVCodec* decoder = fn.avcodec_find_decoder(stream.codecpar->codec_id);
    result.context.reset(fn.avcodec_alloc_context3(decoder));
    if (!result.context || fn.avcodec_parameters_to_context(result.context.get(), stream.codecpar) < 0)
        return {};
    // Set before opening so the decoder sees the packet clock of this stream.
    result.context->pkt_timebase = stream.time_base;
    // Opening only looks at the parameters; no decoding threads are needed.
    result.context->thread_count = 1;
    if (decoder && fn.avcodec_open2(result.context.get(), decoder, nullptr) >= 0)
        result.decoder = decoder;
    return result;
}

// Without a codec context only the stream-level fields from realFrameRate onward and the metadata
// are filled; type, codec names and sizes keep their reset values.
void fillStream(const FFmpegFunctionTable& fn, const AVStream& stream, const StreamCodec& codec,
                VideoInfo& info, StreamInfo& out) {
    if (const AVCodecContext* context = codec.context.get()) {
        if (codec.decoder) {
            // codecId is copied only here, so a stream whose decoder failed keeps its reset
            // codecId.
            out.codecName = nameOrUnknown(codec.decoder->name);
            out.codecLongName = nameOrUnknown(codec.decoder->long_name);
            out.codecId = context->codec_id;
        } else {
            out.codecName = u"Unknown";
            out.codecLongName = u"Unknown";
        }
        // The context's own time base first; the video branch below replaces it when that base is
        // unset.
        out.codecTimeBase = widen(context->time_base);
        // Video decoders no longer keep a time base of their own; give the
        // tick they used to report: one frame, or one field where a frame
        // takes two ticks.
        if (context->codec_type == AVMEDIA_TYPE_VIDEO && context->time_base.num == 0 &&
            stream.r_frame_rate.num > 0 && stream.r_frame_rate.den > 0) {
            // Example: r_frame_rate 30000/1001 with ticks_per_frame 2 reduces 1001/60000 to
            // 1001/60000; with ticks_per_frame 0 or 1 the result is 1001/30000.
            int num = 0;
            int den = 0;
            fn.av_reduce(&num, &den, stream.r_frame_rate.den,
                         static_cast<std::int64_t>(stream.r_frame_rate.num) *
                             std::max(context->ticks_per_frame, 1),
                         INT_MAX);
            out.codecTimeBase = {num, den};
        }
        // Zeroed so the text is terminated even if nothing is written into it.
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
        fn.av_fourcc_make_string(tag, context->codec_tag);
        out.codecTagText = text(tag);
        out.codecTag = context->codec_tag;
        out.bitRate = context->bit_rate;

        if (context->codec_type == AVMEDIA_TYPE_VIDEO) {
            out.type = StreamType::Video;
            // Only the first video stream sets the record's width and height; each stream still
            // keeps its own.
            if (!info.hasVideo) {
                info.hasVideo = true;
                info.width = context->width;
                info.height = context->height;
            }
            out.width = context->width;
            out.height = context->height;
            out.hasBFrames = context->has_b_frames != 0;
            const AVRational aspect = context->sample_aspect_ratio;
            // A numerator of 0 marks an unknown pixel aspect; both ratios then keep their reset
            // values. Example: 720x576 at 16:15 gives 11520/8640, which reduces to 4:3 within the
            // 1024*1024 bound.
            if (aspect.num != 0) {
                out.sampleAspectRatio = {aspect.num, aspect.den};
                int num = 0;
                int den = 0;
                fn.av_reduce(&num, &den, static_cast<std::int64_t>(context->width) * aspect.num,
                             static_cast<std::int64_t>(context->height) * aspect.den, 1024 * 1024);
                out.displayAspectRatio = {num, den};
            }
            out.pixelFormatName = nameOrUnknown(fn.av_get_pix_fmt_name(context->pix_fmt));
        } else if (context->codec_type == AVMEDIA_TYPE_AUDIO) {
            out.type = StreamType::Audio;
            // Set by any audio stream, unlike the picture size above.
            info.hasAudio = true;
            out.sampleRate = context->sample_rate;
            out.channels = context->ch_layout.nb_channels;
            out.bitsPerSample = fn.av_get_bits_per_sample(context->codec_id);
            // Uncompressed audio: the rate follows from its shape exactly.
            if (out.bitsPerSample != 0)
                out.bitRate = std::int64_t{out.channels} * out.sampleRate * out.bitsPerSample;
            out.sampleFormat = sampleFormatCode(fn, context->sample_fmt);
        }
    }

    out.realFrameRate = widen(stream.r_frame_rate);
    out.averageFrameRate = widen(stream.avg_frame_rate);
    out.timeBase = widen(stream.time_base);
    // Rescaled to microseconds: a duration of 441000 ticks at 1/44100 becomes 10,000,000.
    if (stream.duration >= 0 && stream.time_base.num > 0 && stream.time_base.den > 0)
        out.duration = fn.av_rescale_q(stream.duration, stream.time_base, AV_TIME_BASE_Q);
    else
        out.duration = AV_NOPTS_VALUE;
    // A count of 0 means FFmpeg does not know it; frameCount then keeps its reset value.
    if (stream.nb_frames != 0)
        out.frameCount = stream.nb_frames;
    copyMetadata(fn, stream.metadata, out.metadataKeys, out.metadataValues);
}

// format.duration is already in microseconds, the unit the bit rate formula below divides by one
// million.
void fillContainer(const FFmpegFunctionTable& fn, const AVFormatContext& format, VideoInfo& info) {
    info.formatName = text(format.iformat->name);
    info.formatLongName = text(format.iformat->long_name);
    info.duration = format.duration;
    // avio_size, when it gives a non-negative size, replaces the size taken from stat.
    if (const std::int64_t size = format.pb ? fn.avio_size(format.pb) : -1; size >= 0)
        info.fileSize = size;
    info.bitRate = format.bit_rate;
    // The average over the whole file, which FFmpeg's own figure (taken from
    // headers or the first packets) is not.
    if (info.duration > 0 && info.fileSize >= 0)
        info.bitRate = static_cast<std::int64_t>(static_cast<double>(info.fileSize) * 8.0 /
                                                 (static_cast<double>(info.duration) / 1000000.0));
    copyMetadata(fn, format.metadata, info.metadataKeys, info.metadataValues);
}

// Splits on '/' only: "music/a/b.mp3" gives "b.mp3", a name without a slash is returned whole and
// a trailing slash gives an empty name.
std::u16string fileNameOf(std::u16string_view path) {
    const std::size_t slash = path.rfind(u'/');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// Each early return hands back what is filled so far: exists false before the stat succeeds,
// analysed false until stream analysis succeeds, and streams only after both.
VideoInfo probe(const std::string& nativePath, std::u16string displayPath) {
    VideoInfo info;
    struct stat status = {};
    // An empty path is not passed to stat and reads as missing.
    if (nativePath.empty() || stat(nativePath.c_str(), &status) != 0)
        return info;
    info.exists = true;
    info.fileName = fileNameOf(displayPath);
    info.filePath = std::move(displayPath);
    // The size is the file's, known whether or not FFmpeg can read it: a
    // report on a file that failed says how large it is.
    if (S_ISREG(status.st_mode))
        info.fileSize = status.st_size;

    // Reading a pipe or a device would block or never end.
    if (!S_ISREG(status.st_mode) || !isFFmpegBound())
        return info;
    const FFmpegFunctionTable& fn = ffmpegFunctions();

    // The "file:" prefix makes FFmpeg take the name as a path even when it
    // looks like a protocol ("http:x.mp3") or an option ("-x.mp3"). The
    // white list pins what FFmpeg 5 allows files opened from a local file
    // anyway, so that a crafted playlist never reaches the network while it
    // is merely being looked at, whatever a later FFmpeg's default.
    const std::string url = "file:" + nativePath;
    Dictionary options;
    fn.av_dict_set(options.address(), "protocol_whitelist", "file,crypto,data", 0);
    AVFormatContext* opened = nullptr;
    // opened stays null unless the open succeeds; from the next line the wrapper holds it, so
    // every later return releases the format context.
    if (fn.avformat_open_input(&opened, url.c_str(), nullptr, options.address()) < 0)
        return info;
    InputFormatContextPtr format(opened);

    if (fn.avformat_find_stream_info(format.get(), nullptr) < 0)
        return info;
    info.analysed = true;

    // One StreamInfo per FFmpeg stream, in FFmpeg's order, so a stream's index in the report
    // matches its index in the file.
    info.streams.reserve(format->nb_streams);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream& stream = *format->streams[i];
        StreamInfo& out = info.streams.emplace_back();
        // The StreamCodec temporary lives only until the end of this statement, so fillStream
        // copies every name it takes into owned strings.
        fillStream(fn, stream, openStreamCodec(fn, stream), info, out);
    }
    fillContainer(fn, *format, info);
    return info;
}

} // namespace

// The display path is kept exactly as given; only the path handed to the system is converted to
// UTF-8.
VideoInfo probeMedia(std::u16string_view path) {
    return probe(platform::toUtf8(path), std::u16string(path));
}

// Here the conversion runs the other way: the system's bytes are used as they are and the display
// path is their UTF-16 reading.
VideoInfo probeMediaNative(const std::string& nativePath) {
    return probe(nativePath, platform::toUtf16(nativePath));
}

namespace {

// Widens byte by byte into char16_t, which is only correct for ASCII text such as the fixed
// labels.
void append(std::u16string& out, std::string_view ascii) {
    out.append(ascii.begin(), ascii.end());
}

void line(std::u16string& out, std::string_view label, std::u16string_view value) {
    append(out, label);
    out += value;
    out += u'\n';
}

void line(std::u16string& out, std::string_view label, std::string_view value) {
    line(out, label, std::u16string(value.begin(), value.end()));
}

void blankLine(std::u16string& out) {
    out += u" \n";
}

// Output longer than 127 characters is cut short by snprintf; the values formatted here are
// numbers and short fractions.
std::string formatted(const char* format, auto... values) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// Example: 3,723,450,000 microseconds gives 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds and
// 45 hundredths, "01:02:03.45"; hours are not wrapped.
std::string time(std::int64_t microseconds) {
    const std::int64_t hours = microseconds / 3600000000;
    const std::int64_t minutes = microseconds / 60000000 % 60;
    const std::int64_t seconds = microseconds / 1000000 % 60;
    const std::int64_t hundredths = microseconds % 1000000 * 100 / 1000000;
    return formatted("%02" PRId64 ":%02" PRId64 ":%02" PRId64 ".%02" PRId64, hours, minutes, seconds,
                     hundredths);
}

// Any negative value, AV_NOPTS_VALUE included, reads "N/A".
std::u16string timeOrUnknown(std::int64_t microseconds) {
    if (microseconds < 0)
        return u"N/A";
    const std::string value = time(microseconds);
    return std::u16string(value.begin(), value.end());
}

// smallestKnown is the lowest value shown as a number: 0 for sizes and durations, so a zero
// duration prints "0", but 1 for stream bit rates and frame counts, where 0 prints "N/A".
std::u16string groupedOrUnknown(std::int64_t value, std::int64_t smallestKnown) {
    return value < smallestKnown ? std::u16string(u"N/A") : groupDigits(value);
}

std::string fraction(const s::video::Rational64& value) {
    return formatted("%" PRId64 "/%" PRId64, value.numerator, value.denominator);
}

std::string ratio(const s::video::Ratio& value) {
    return formatted("%d:%d", value.numerator, value.denominator);
}

// Writes nothing, not even the separator, when there are no keys; a key without a matching value
// gets an empty value after the colon.
void metadataSection(std::u16string& out, const std::vector<std::u16string>& keys,
                     const std::vector<std::u16string>& values) {
    if (keys.empty())
        return;
    blankLine(out);
    append(out, "[Metadata]\n");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        out += keys[i];
        out += u": ";
        if (i < values.size())
            out += values[i];
        out += u'\n';
    }
}

const char* typeName(StreamType type) {
    switch (type) {
    case StreamType::Video:
        return "Video";
    case StreamType::Audio:
        return "Audio";
    default:
        return "Unknown";
    }
}

const char* sampleFormatText(SampleFormatCode format) {
    switch (format) {
    case SampleFormatCode::Unsigned8:
        return "8 bits (Integer)";
    case SampleFormatCode::Signed16:
        return "16 bits (Integer)";
    case SampleFormatCode::Signed32:
        return "32 bits (Integer)";
    case SampleFormatCode::Float32:
        return "32 bits (Float)";
    case SampleFormatCode::Float64:
        return "64 bits (Float)";
    default:
        return "";
    }
}

// Streams are numbered from 0; the type-specific block and the metadata follow the common lines.
void streamSection(std::u16string& out, unsigned index, const StreamInfo& stream) {
    blankLine(out);
    line(out, "[Stream #", formatted("%u]", index));
    line(out, "Type: ", typeName(stream.type));
    line(out, "Codec (Short Name): ", stream.codecName);
    line(out, "Long (Short Name): ", stream.codecLongName);
    line(out, "Codec Tag: ", formatted("0x%08x", stream.codecTag));
    line(out, "Codec Tag (String): ", stream.codecTagText);
    line(out, "Codec Time Base: ", fraction(stream.codecTimeBase));
    line(out, "Time Base: ", fraction(stream.timeBase));
    line(out, "Real Base Frame Rate: ", fraction(stream.realFrameRate));
    line(out, "Average Frame Rate: ", fraction(stream.averageFrameRate));
    line(out, "Duration: ", timeOrUnknown(stream.duration));
    line(out, "Duration (Microseconds): ", groupedOrUnknown(stream.duration, 0));
    line(out, "Bit Rate (bits/sec): ", groupedOrUnknown(stream.bitRate, 1));
    line(out, "Number of Frames: ", groupedOrUnknown(stream.frameCount, 1));

    if (stream.type == StreamType::Video) {
        blankLine(out);
        line(out, "Width: ", groupDigits(stream.width));
        line(out, "Height: ", groupDigits(stream.height));
        line(out, "Pixel Aspect Ratio: ", ratio(stream.sampleAspectRatio));
        line(out, "Display Aspect Ratio: ", ratio(stream.displayAspectRatio));
        line(out, "Pixel Formal: ", stream.pixelFormatName);
        line(out, "Has B Frames: ", stream.hasBFrames ? "Yes" : "No");
    } else if (stream.type == StreamType::Audio) {
        blankLine(out);
        line(out, "Channels: ", formatted("%d", stream.channels));
        line(out, "Sample Rate (Hz): ", groupDigits(stream.sampleRate));
        // A format of Other has empty text, so that line ends in the single trailing space alone.
        line(out, "Sample Data Format: ", std::string(sampleFormatText(stream.sampleFormat)) + " ");
    }
    metadataSection(out, stream.metadataKeys, stream.metadataValues);
}

} // namespace

// The container bit rate uses 0 as its smallest known value, so a zero rate prints "0" here while
// a zero stream bit rate prints "N/A".
std::u16string formatMediaReport(const VideoInfo& info) {
    std::u16string out;
    line(out, "File Name: ", info.fileName);
    line(out, "File Size (Bytes): ", groupedOrUnknown(info.fileSize, 0));
    blankLine(out);
    append(out, "[Format]\n");
    line(out, "Format (Short Name): ", info.formatName);
    line(out, "Format (Long Name): ", info.formatLongName);
    line(out, "Duration: ", timeOrUnknown(info.duration));
    line(out, "Duration (Microseconds): ", groupedOrUnknown(info.duration, 0));
    line(out, "Bit Rate (bits/sec): ", groupedOrUnknown(info.bitRate, 0));
    line(out, "Number of Streams: ", formatted("%u", static_cast<unsigned>(info.streams.size())));
    metadataSection(out, info.metadataKeys, info.metadataValues);
    for (std::size_t i = 0; i < info.streams.size(); ++i)
        streamSection(out, static_cast<unsigned>(i), info.streams[i]);
    return out;
}

// Builds the digits backwards and reverses them at the end: -1234567 builds "765,432,1-" and
// returns "-1,234,567"; for the most negative value, 0 minus the unsigned cast gives
// 9,223,372,036,854,775,808 without signed overflow.
std::u16string groupDigits(std::int64_t value) {
    // The magnitude as unsigned, so that the most negative value works too.
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::u16string reversed;
    int digits = 0;
    do {
        if (digits != 0 && digits % 3 == 0)
            reversed += u',';
        reversed += static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude != 0);
    if (value < 0)
        reversed += u'-';
    return std::u16string(reversed.rbegin(), reversed.rend());
}

} // namespace pelorin::ffmpeg
