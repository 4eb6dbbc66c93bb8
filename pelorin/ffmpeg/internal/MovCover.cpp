// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/internal/MovCover.h"

#include "pelorin/ffmpeg/internal/ByteOrder.h"

#include <cstdint>
#include <vector>

namespace pelorin::ffmpeg::internal::mov {

namespace {

constexpr std::size_t kBoxStart = 8; // 32-bit size, type

struct Box {
    std::string_view type;
    std::string_view body;
    std::string_view raw;
};

std::optional<std::vector<Box>> readBoxes(std::string_view bytes) {
    std::vector<Box> boxes;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < kBoxStart)
            return std::nullopt;
        const std::uint64_t size = readBigEndian(bytes, at, 4);
        // Sizes of 0 (to the end) and 1 (64 bits) are not written inside a movie box.
        if (size < kBoxStart || size > bytes.size() - at)
            return std::nullopt;
        const std::string_view raw = bytes.substr(at, size);
        boxes.push_back({raw.substr(4, 4), raw.substr(kBoxStart), raw});
        at += size;
    }
    return boxes;
}

std::string box(std::string_view type, std::string_view body) {
    std::string out;
    appendBigEndian(out, kBoxStart + body.size(), 4);
    out += type;
    out += body;
    return out;
}

// The metadata box of an item list, as FFmpeg's MP4 muxer writes it: a full
// box with a handler of type "mdir".
std::string coverMetadata(std::string_view picture, PictureType type) {
    const std::uint32_t kinds[] = {13, 14, 27}; // the item list's JPEG, PNG and BMP data types
    std::string data;
    appendBigEndian(data, kinds[static_cast<int>(type)], 4);
    appendBigEndian(data, 0, 4); // no locale
    data += picture;
    std::string handler(4, '\0'); // version and flags
    handler += std::string(4, '\0') + "mdir" + "appl" + std::string(8, '\0') + std::string(1, '\0');
    std::string metadata(4, '\0');
    metadata += box("hdlr", handler);
    metadata += box("ilst", box("covr", box("data", data)));
    return box("meta", metadata);
}

} // namespace

std::optional<std::string> withCover(std::string_view movie, std::string_view picture, PictureType type) {
    if (movie.size() < kBoxStart || readBigEndian(movie, 0, 4) != movie.size() ||
        movie.substr(4, 4) != "moov")
        return std::nullopt;
    const auto children = readBoxes(movie.substr(kBoxStart));
    if (!children)
        return std::nullopt;
    const std::string metadata = coverMetadata(picture, type);
    std::string body;
    bool placed = false;
    for (const Box& child : *children) {
        if (child.type != "udta" || placed) {
            body += child.raw;
            continue;
        }
        const auto data = readBoxes(child.body);
        if (!data)
            return std::nullopt;
        for (const Box& item : *data)
            if (item.type == "meta")
                return std::nullopt;
        body += box("udta", std::string(child.body) + metadata);
        placed = true;
    }
    if (!placed)
        body += box("udta", metadata);
    if (kBoxStart + body.size() > UINT32_MAX)
        return std::nullopt;
    return box("moov", body);
}

} // namespace pelorin::ffmpeg::internal::mov
