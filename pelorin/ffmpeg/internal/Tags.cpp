#include "pelorin/ffmpeg/internal/Tags.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <strings.h>

namespace pelorin::ffmpeg::internal {

namespace {

constexpr const char* kFrontCover = "Cover (front)";

// Keys that belong to the file they came from, not to the recording.
constexpr std::string_view kFileKeys[] = {
    "encoder",         "encoded_by_lavf",   "creation_time", "major_brand",
    "minor_version",   "compatible_brands", "handler_name",  "vendor_id",
    "language",        "duration",          "company_name",  "product_name",
    "product_version", "iTunSMPB",          "iTunNORM",      "METADATA_BLOCK_PICTURE",
    "coverart",        "coverartmime",      "WM/Picture",    "ENCODER",
};

bool sameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool isFileKey(std::string_view key) {
    for (std::string_view fileKey : kFileKeys)
        if (sameKey(key, fileKey))
            return true;
    return false;
}

struct Totals {
    const char* key;
    std::array<const char*, 2> totalKeys;
};

constexpr Totals kTotals[] = {
    {"track", {"TRACKTOTAL", "TOTALTRACKS"}},
    {"disc", {"DISCTOTAL", "TOTALDISCS"}},
};

void foldTotals(const FFmpegFunctionTable& fn, Dictionary& tags) {
    for (const Totals& totals : kTotals) {
        std::string total;
        for (const char* key : totals.totalKeys) {
            if (const AVDictionaryEntry* entry = fn.av_dict_get(tags.get(), key, nullptr, 0);
                entry && total.empty())
                total = entry->value;
            fn.av_dict_set(tags.address(), key, nullptr, 0);
        }
        const AVDictionaryEntry* number = fn.av_dict_get(tags.get(), totals.key, nullptr, 0);
        if (total.empty() || !number || std::strchr(number->value, '/'))
            continue;
        const std::string folded = std::string(number->value) + "/" + total;
        fn.av_dict_set(tags.address(), totals.key, folded.c_str(), 0);
    }
}

void copyTags(const FFmpegFunctionTable& fn, const AVDictionary* from, Dictionary& to) {
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = fn.av_dict_get(from, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        if (isFileKey(entry->key) || !*entry->value)
            continue;
        // Keys match whatever their case, so a key the container and the
        // stream both hold is written once, with the container's value.
        fn.av_dict_set(to.address(), entry->key, entry->value, AV_DICT_DONT_OVERWRITE);
    }
}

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

void appendWord(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

void appendSized(std::string& out, std::string_view bytes) {
    appendWord(out, static_cast<std::uint32_t>(bytes.size()));
    out += bytes;
}

std::string base64(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? kDigits[(group >> (18 - 6 * k)) & 0x3f] : '=';
    }
    return out;
}

} // namespace

Dictionary collectTags(const Demuxer& demuxer) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    Dictionary tags;
    copyTags(fn, demuxer.source().context->metadata, tags);
    copyTags(fn, demuxer.stream().metadata, tags);
    foldTotals(fn, tags);
    return tags;
}

const AVStream* findCover(const std::vector<InputFile>& inputs) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    const AVStream* first = nullptr;
    for (const InputFile& input : inputs) {
        for (unsigned i = 0; i < input.context->nb_streams; ++i) {
            const AVStream* stream = input.context->streams[i];
            if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) || stream->attached_pic.size <= 0)
                continue;
            const AVDictionaryEntry* kind = fn.av_dict_get(stream->metadata, "comment", nullptr, 0);
            if (kind && std::strcmp(kind->value, kFrontCover) == 0)
                return stream;
            if (!first)
                first = stream;
        }
    }
    return first;
}

std::string pictureComment(const AVStream& picture) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    const AVDictionaryEntry* kind = fn.av_dict_get(picture.metadata, "comment", nullptr, 0);
    const AVDictionaryEntry* title = fn.av_dict_get(picture.metadata, "title", nullptr, 0);
    constexpr std::uint32_t kOther = 0;
    constexpr std::uint32_t kFront = 3;
    std::string block;
    appendWord(block, kind && std::strcmp(kind->value, kFrontCover) == 0 ? kFront : kOther);
    appendSized(block, mimeTypeOf(picture.codecpar->codec_id));
    appendSized(block, title ? title->value : "");
    appendWord(block, static_cast<std::uint32_t>(std::max(picture.codecpar->width, 0)));
    appendWord(block, static_cast<std::uint32_t>(std::max(picture.codecpar->height, 0)));
    appendWord(block, 24); // colour depth in bits
    appendWord(block, 0);  // not an indexed picture
    appendSized(block, std::string_view(reinterpret_cast<const char*>(picture.attached_pic.data),
                                        static_cast<std::size_t>(picture.attached_pic.size)));
    return base64(block);
}

} // namespace pelorin::ffmpeg::internal
