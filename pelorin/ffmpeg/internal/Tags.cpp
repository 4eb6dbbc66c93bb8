// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/internal/Tags.h"

#include "pelorin/ffmpeg/internal/AsfHeader.h"
#include "pelorin/ffmpeg/internal/ByteOrder.h"
#include "platform/Text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>
#include <strings.h>

namespace pelorin::ffmpeg::internal {

namespace {

// Gathers what the output inherits from its inputs besides audio: tags, a cover picture, and
// loudness tags corrected for a volume change. collectTags merges a demuxer's container tags and
// then its stream's tags into one dictionary, dropping keys tied to the source file, empty values
// and separate track or disc totals, which are folded into "n/total". findCover walks every
// input's attached pictures and takes a front cover over any other picture; for ASF inputs it can
// read the picture straight from the file's header. pictureComment packs a Cover into a base64
// picture block, and correctLoudnessTags rewrites ReplayGain and R128 values in place.
constexpr const char* kFrontCoverComment = "Cover (front)";

// Keys that belong to the file they came from, not to the recording.
constexpr std::string_view kFileKeys[] = {
    "encoder",         "encoded_by_lavf",   "creation_time", "major_brand",
    "minor_version",   "compatible_brands", "handler_name",  "vendor_id",
    "language",        "duration",          "company_name",  "product_name",
    "product_version", "iTunSMPB",          "iTunNORM",      "METADATA_BLOCK_PICTURE",
    "coverart",        "coverartmime",      "WM/Picture",    "ENCODER",
};

// ASCII comparison that ignores case; the sizes are compared first, so strncasecmp reads exactly
// that many bytes and neither view needs a terminating NUL.
bool sameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Linear scan of kFileKeys, ignoring case, so "Encoder" or "ENCODED_BY_LAVF" is dropped as well.
bool isFileKey(std::string_view key) {
    for (std::string_view fileKey : kFileKeys)
        if (sameKey(key, fileKey))
            return true;
    return false;
}

// A number key and the separate keys that may hold its total, tried in this order.
struct Totals {
    const char* key;
    std::array<const char*, 2> totalKeys;
};

constexpr Totals kTotals[] = {
    {"track", {"TRACKTOTAL", "TOTALTRACKS"}},
    {"disc", {"DISCTOTAL", "TOTALDISCS"}},
};

// For track and disc: takes the first total key found (TRACKTOTAL before TOTALTRACKS, matched
// whatever the case), deletes both total keys in every case, then appends the total to the number
// unless it already has one. Example: track "3" with TOTALTRACKS "12" becomes track "3/12"; track
// "3/10" stays as it is; without a track key the total is dropped.
void foldTotals(const FFmpegFunctionTable& fn, Dictionary& tags) {
    for (const Totals& totals : kTotals) {
        std::string total;
        for (const char* key : totals.totalKeys) {
            if (const AVDictionaryEntry* entry = fn.av_dict_get(tags.get(), key, nullptr, 0);
                entry && total.empty())
                total = entry->value;
            // The total was copied into a string above because deleting the key frees the entry it
            // came from.
            fn.av_dict_set(tags.address(), key, nullptr, 0);
        }
        // Looked up only after both total keys are deleted.
        const AVDictionaryEntry* number = fn.av_dict_get(tags.get(), totals.key, nullptr, 0);
        if (total.empty() || !number || std::strchr(number->value, '/'))
            continue;
        const std::string folded = std::string(number->value) + "/" + total;
        fn.av_dict_set(tags.address(), totals.key, folded.c_str(), 0);
    }
}

void copyTags(const FFmpegFunctionTable& fn, const AVDictionary* from, Dictionary& to) {
    const AVDictionaryEntry* entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, so this walks the whole
    // dictionary in order.
    while ((entry = fn.av_dict_get(from, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        if (isFileKey(entry->key) || !*entry->value)
            continue;
        // Keys match whatever their case, so a key the container and the
        // stream both hold is written once, with the container's value.
        // Legacy tags (ID3v1, old ID3v2 frames that claim Latin-1) reach
        // here as their own bytes; every container takes Unicode.
        const std::string value = platform::isUtf8(entry->value) ? std::string(entry->value)
                                                                 : platform::fromWindows1252(entry->value);
        fn.av_dict_set(to.address(), entry->key, value.c_str(), AV_DICT_DONT_OVERWRITE);
    }
}

void appendSized(std::string& out, std::string_view bytes) {
    appendBigEndian(out, bytes.size(), 4);
    out += bytes;
}

// Matches the MIME type ignoring case; image/jpeg, an empty type and any unknown type all fall
// back to MJPEG.
AVCodecID codecOf(std::string_view mime) {
    constexpr std::pair<std::string_view, AVCodecID> kTypes[] = {
        {"image/png", AV_CODEC_ID_PNG},   {"image/bmp", AV_CODEC_ID_BMP},   {"image/gif", AV_CODEC_ID_GIF},
        {"image/tiff", AV_CODEC_ID_TIFF}, {"image/webp", AV_CODEC_ID_WEBP},
    };
    for (const auto& [type, codec] : kTypes)
        if (sameKey(mime, type))
            return codec;
    return AV_CODEC_ID_MJPEG;
}

// Copies the attached picture's bytes into the Cover; the picture counts as front only when the
// stream's comment is exactly kFrontCoverComment (case matters here), and a negative width or
// height becomes 0.
Cover coverOf(const AVStream& stream) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    const AVDictionaryEntry* kind = fn.av_dict_get(stream.metadata, "comment", nullptr, 0);
    const AVDictionaryEntry* title = fn.av_dict_get(stream.metadata, "title", nullptr, 0);
    return Cover{std::string(reinterpret_cast<const char*>(stream.attached_pic.data),
                             static_cast<std::size_t>(stream.attached_pic.size)),
                 stream.codecpar->codec_id,
                 std::max(stream.codecpar->width, 0),
                 std::max(stream.codecpar->height, 0),
                 kind && std::strcmp(kind->value, kFrontCoverComment) == 0,
                 title ? title->value : "",
                 stream.codecpar};
}

// The width and height a picture's own header gives, for pictures FFmpeg
// did not read: muxers refuse a picture without them.
std::pair<int, int> pictureSize(std::string_view data, AVCodecID codec) {
    // A size of 0 or beyond 65535 on either side yields (0, 0), which every caller takes as
    // unknown.
    const auto fits = [](std::uint32_t width, std::uint32_t height) {
        return width > 0 && height > 0 && width <= 65535 && height <= 65535
                   ? std::pair<int, int>(static_cast<int>(width), static_cast<int>(height))
                   : std::pair<int, int>(0, 0);
    };
    switch (codec) {
    // PNG: IHDR's width and height, big-endian, at bytes 16 and 20, after the 8-byte signature and
    // the chunk's length and type.
    case AV_CODEC_ID_PNG:
        return data.size() >= 24 ? fits(readBigEndian(data, 16, 4), readBigEndian(data, 20, 4))
                                 : std::pair(0, 0);
    // GIF: the logical screen's width and height, little-endian, at bytes 6 and 8, after the
    // 6-byte signature.
    case AV_CODEC_ID_GIF:
        return data.size() >= 10 ? fits(readLittleEndian(data, 6, 2), readLittleEndian(data, 8, 2))
                                 : std::pair(0, 0);
    // BMP: the info header's width at byte 18 and height at byte 22, little-endian.
    case AV_CODEC_ID_BMP:
        return data.size() >= 26
                   ? fits(readLittleEndian(data, 18, 4), readLittleEndian(data, 22, 4) & 0x7FFFFFFF)
                   : std::pair(0, 0);
    default:
        break;
    }
    // JPEG: the frame header (SOF0 to SOF15, less DHT, JPG and DAC) holds them.
    for (std::size_t at = 2; at + 9 <= data.size();) {
        // Every segment must begin with 0xFF; anything else ends the search as unknown, which is
        // also how TIFF, WebP and other pictures fall out.
        if (static_cast<unsigned char>(data[at]) != 0xFF)
            return {0, 0};
        const unsigned marker = static_cast<unsigned char>(data[at + 1]);
        // Extra 0xFF fill bytes before a marker are skipped one at a time.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return fits(readBigEndian(data, at + 7, 2), readBigEndian(data, at + 5, 2));
        // The segment length counts its own two bytes but not the marker, hence 2 more; every step
        // moves at least two bytes on, so the loop ends.
        at += 2 + readBigEndian(data, at + 2, 2);
    }
    return {0, 0};
}

// ASF headers are a few kilobytes; a picture makes them larger. One that
// claims more than this is damaged.
constexpr std::uint64_t kLargestAsfHeader = 64 << 20;

// Reads the header's fixed start, then the total size it claims, then the rest of the header, and
// looks for a picture there. A short read, a size of 0 or above kLargestAsfHeader, no picture, or
// a picture whose size pictureSize cannot find gives nothing. The Cover has no codec parameters.
std::optional<Cover> asfCover(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string header(asf::kHeaderStart, '\0');
    if (!file.read(header.data(), static_cast<std::streamsize>(header.size())))
        return std::nullopt;
    const std::uint64_t size = asf::headerSize(header);
    if (size == 0 || size > kLargestAsfHeader)
        return std::nullopt;
    header.resize(size);
    if (!file.read(header.data() + asf::kHeaderStart, static_cast<std::streamsize>(size - asf::kHeaderStart)))
        return std::nullopt;
    std::optional<asf::Picture> picture = asf::findPicture(header);
    if (!picture)
        return std::nullopt;
    const AVCodecID codec = codecOf(picture->mime);
    const auto [width, height] = pictureSize(picture->data, codec);
    if (width == 0)
        return std::nullopt; // not a picture a muxer would take
    return Cover{std::move(picture->data),        codec,  width, height, picture->type == asf::kFrontCover,
                 std::move(picture->description), nullptr};
}

} // namespace

// Named from the codec alone; MJPEG and any codec not listed become image/jpeg.
const char* mimeTypeOf(AVCodecID codec) {
    switch (codec) {
    case AV_CODEC_ID_PNG:
        return "image/png";
    case AV_CODEC_ID_BMP:
        return "image/bmp";
    case AV_CODEC_ID_GIF:
        return "image/gif";
    case AV_CODEC_ID_TIFF:
        return "image/tiff";
    case AV_CODEC_ID_WEBP:
        return "image/webp";
    default:
        return "image/jpeg";
    }
}

namespace {

// The tag kinds correctLoudnessTags rewrites, and None for every other tag.
enum class Loudness { None, Gain, Peak, R128Gain };

// Track and album keys of each kind are handled the same, matched ignoring case.
Loudness loudnessKind(std::string_view key) {
    for (std::string_view gain : {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_ALBUM_GAIN"})
        if (sameKey(key, gain))
            return Loudness::Gain;
    for (std::string_view peak : {"REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_PEAK"})
        if (sameKey(key, peak))
            return Loudness::Peak;
    for (std::string_view gain : {"R128_TRACK_GAIN", "R128_ALBUM_GAIN"})
        if (sameKey(key, gain))
            return Loudness::R128Gain;
    return Loudness::None;
}

// A number at the start of text, blanks around it and a "dB" after it
// allowed; read the same way whatever the locale ("-7.21 dB").
std::optional<double> leadingNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // from_chars accepts no leading '+', so it is skipped here ("+1.50 dB" reads as 1.5).
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Infinity and NaN are refused, as is text with no number at its start.
    if (error != std::errc() || !std::isfinite(number))
        return std::nullopt;
    std::string_view rest(end, static_cast<std::size_t>(text.data() + text.size() - end));
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    // Only spaces, then nothing or "dB" in any case, may follow: "-7.21 dB" gives -7.21, "-7.21
    // LU" gives nothing.
    if (!rest.empty() && !sameKey(rest, "dB"))
        return std::nullopt;
    return number;
}

// Empty when the digits do not fit in the buffer.
std::string fixed(double number, int decimals) {
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, number, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text, end) : std::string();
}

// The corrected value, or nothing when it cannot be made true.
std::optional<std::string> corrected(Loudness kind, std::string_view value, double decibels, double gain) {
    const std::optional<double> number = leadingNumber(value);
    if (!number)
        return std::nullopt;
    switch (kind) {
    case Loudness::Gain: {
        // Louder output needs less gain, so the change is subtracted. With gain 2 (about +6.02
        // dB), "-3.00 dB" becomes "-9.02 dB".
        const double moved = *number - decibels;
        // "+0.00 dB", as the scanners write it, never "-0.00 dB".
        const std::string text = fixed(std::abs(moved) < 0.005 ? 0.0 : moved, 2);
        return (moved >= 0 || text == "0.00" ? "+" : "") + text + " dB";
    }
    case Loudness::Peak: {
        const double peak = *number * gain;
        // A scaled peak above full scale cannot be stated truthfully; peak 0.6 with gain 2 gives
        // 1.2, so the tag is removed.
        if (*number < 0 || peak > 1.0)
            return std::nullopt;
        return fixed(peak, 6);
    }
    case Loudness::R128Gain: {
        // Q7.8 fixed point: 256 steps a decibel, in a signed 16-bit field.
        const double steps = std::round(*number - decibels * 256.0);
        // Only whole-step values are rewritten. With gain 2 the shift is about 1541.3 steps, so
        // "-512" becomes "-2053"; a result beyond the 16-bit range removes the tag.
        if (*number != std::round(*number) || steps < -32768 || steps > 32767)
            return std::nullopt;
        return std::to_string(static_cast<int>(steps));
    }
    case Loudness::None:
        break;
    }
    return std::nullopt;
}

} // namespace

void correctLoudnessTags(AVDictionary** tags, double gain) {
    // Gain 1 changes nothing; zero, negative and NaN gains are left alone, since no decibel value
    // exists for them.
    if (gain == 1.0 || !(gain > 0))
        return;
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    const double decibels = 20.0 * std::log10(gain);
    std::vector<std::pair<std::string, std::optional<std::string>>> changes;
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = fn.av_dict_get(*tags, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        if (const Loudness kind = loudnessKind(entry->key); kind != Loudness::None)
            changes.emplace_back(entry->key, corrected(kind, entry->value, decibels, gain));
    }
    // Set after the walk: setting a key while walking may move the entries.
    for (const auto& [key, value] : changes)
        fn.av_dict_set(tags, key.c_str(), value ? value->c_str() : nullptr, AV_DICT_MATCH_CASE);
}

// The container is copied before the stream, so its values win, and totals are folded only after
// both are merged, so a total from either can join a number from either.
Dictionary collectTags(const Demuxer& demuxer) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    Dictionary tags;
    copyTags(fn, demuxer.source().context->metadata, tags);
    copyTags(fn, demuxer.stream().metadata, tags);
    foldTotals(fn, tags);
    return tags;
}

// Inputs are searched in order, then their streams in order; the first front cover anywhere ends
// the search, otherwise the first picture of any kind is kept. The ASF header is read only for an
// input whose demuxer gave no picture.
std::optional<Cover> findCover(const std::vector<InputFile>& inputs) {
    std::optional<Cover> first;
    for (const InputFile& input : inputs) {
        bool pictured = false;
        for (unsigned i = 0; i < input.context->nb_streams; ++i) {
            const AVStream& stream = *input.context->streams[i];
            if (!(stream.disposition & AV_DISPOSITION_ATTACHED_PIC) || stream.attached_pic.size <= 0)
                continue;
            Cover cover = coverOf(stream);
            if (cover.front)
                return cover;
            if (!first)
                first = std::move(cover);
            pictured = true;
        }
        // FFmpeg's ASF demuxer reads no picture larger than 64 KiB.
        if (!pictured && std::string_view(input.context->iformat->name) == "asf")
            if (std::optional<Cover> cover = asfCover(input.path)) {
                if (cover->front)
                    return cover;
                if (!first)
                    first = std::move(cover);
            }
    }
    return first;
}

// Fields in order: picture type (3 for front cover, 0 otherwise), MIME type and description each
// with a 4-byte length, width, height, a fixed 24-bit depth, 0 colours, then the length-prefixed
// picture; all big-endian, and the whole block is returned base64-encoded.
std::string pictureComment(const Cover& picture) {
    constexpr std::uint32_t kOther = 0;
    constexpr std::uint32_t kFront = 3;
    std::string block;
    appendBigEndian(block, picture.front ? kFront : kOther, 4);
    appendSized(block, mimeTypeOf(picture.codec));
    appendSized(block, picture.description);
    appendBigEndian(block, static_cast<std::uint32_t>(picture.width), 4);
    appendBigEndian(block, static_cast<std::uint32_t>(picture.height), 4);
    appendBigEndian(block, 24, 4); // colour depth in bits
    appendBigEndian(block, 0, 4);  // not an indexed picture
    appendSized(block, picture.data);
    return platform::base64(block);
}

} // namespace pelorin::ffmpeg::internal
