// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/internal/Id3Frames.h"

#include "pelorin/ffmpeg/internal/ByteOrder.h"

#include <cstdint>
#include <strings.h>

namespace pelorin::ffmpeg::internal::id3 {

namespace {

// An ID3v2 tag header and a v2.3 frame header are both ten bytes. The frame header holds a
// four-byte id, a four-byte big-endian size and two flag bytes.
constexpr std::size_t kHeaderSize = 10;
constexpr std::size_t kFrameHeaderSize = 10;
// These are the values of the encoding byte that starts a text frame; only these two are handled.
constexpr char kLatin1 = 0;
constexpr char kUtf16 = 1;

// Where the text that starts a frame body ends, its terminator included;
// npos when it has none.
std::size_t textEnd(std::string_view body, std::size_t from, char encoding) {
    if (encoding == kLatin1) {
        const std::size_t zero = body.find('\0', from);
        return zero == std::string_view::npos ? zero : zero + 1;
    }
    // UTF-16 ends at a zero unit. The scan steps two bytes from the start of the text, so a zero
    // byte that spans two units does not count.
    for (std::size_t at = from; at + 1 < body.size(); at += 2)
        if (body[at] == 0 && body[at + 1] == 0)
            return at + 2;
    return std::string_view::npos;
}

// The description of a user text frame, as ASCII; empty when it is not.
std::string description(std::string_view encoded, char encoding) {
    std::string ascii;
    if (encoding == kLatin1) {
        ascii = encoded.substr(0, encoded.size() - 1);
    } else {
        // A byte-order mark, then UTF-16 in its order, then the zero unit.
        if (encoded.size() < 4 || encoded.size() % 2 != 0)
            return {};
        const bool little = encoded.substr(0, 2) == "\xFF\xFE";
        if (!little && encoded.substr(0, 2) != "\xFE\xFF")
            return {};
        // The loop stops before the terminating unit. Each unit must have a zero high byte and a
        // low byte below 0x80, as in 63 00 6F 00 for "co" in little-endian order.
        for (std::size_t at = 2; at + 2 < encoded.size(); at += 2) {
            const unsigned char low = static_cast<unsigned char>(encoded[little ? at : at + 1]);
            const unsigned char high = static_cast<unsigned char>(encoded[little ? at + 1 : at]);
            if (high != 0 || low >= 0x80)
                return {};
            ascii += static_cast<char>(low);
        }
    }
    return ascii;
}

// The frame that takes a user text frame of that description, if any.
const char* frameFor(const std::string& name) {
    // Matching ignores case, so COMMENT and Lyrics are moved as well.
    if (strcasecmp(name.c_str(), "comment") == 0)
        return "COMM";
    if (strcasecmp(name.c_str(), "lyrics") == 0 || strcasecmp(name.c_str(), "USLT") == 0)
        return "USLT";
    return nullptr;
}

} // namespace

std::size_t tagSize(std::string_view start) {
    // Only major version 3 is accepted. Bytes 6 to 9 hold the size in syncsafe form, seven bits to
    // a byte, and the size leaves out the header.
    if (start.size() < kHeaderSize || start.substr(0, 3) != "ID3" || start[3] != 3)
        return 0;
    std::size_t size = 0;
    // The bytes 00 00 02 01 give 2 << 7 | 1 = 257, so the whole tag is 267 bytes. A byte with its
    // top bit set is not syncsafe.
    for (std::size_t i = 6; i < kHeaderSize; ++i) {
        const auto byte = static_cast<unsigned char>(start[i]);
        if (byte & 0x80)
            return 0;
        size = size << 7 | byte;
    }
    return kHeaderSize + size;
}

std::optional<std::string> withCommentFrames(std::string_view tag) {
    // Unsynchronised or extended-header tags are not what FFmpeg writes.
    if (tagSize(tag) != tag.size() || tag[5] != 0)
        return std::nullopt;
    std::string frames;
    bool changed = false;
    std::size_t at = kHeaderSize;
    // A zero byte where a frame id would start marks the padding, and the frame list ends there.
    while (at + kFrameHeaderSize <= tag.size() && tag[at] != 0) {
        const std::string_view id = tag.substr(at, 4);
        const std::uint64_t size = readBigEndian(tag, at + 4, 4);
        if (size > tag.size() - at - kFrameHeaderSize)
            return std::nullopt;
        const std::string_view frame = tag.substr(at, kFrameHeaderSize + size);
        const std::string_view body = frame.substr(kFrameHeaderSize);
        at += frame.size();
        const char encoding = body.empty() ? kLatin1 : body[0];
        // Only TXXX frames without flags, in Latin-1 or UTF-16, are candidates; every other frame
        // is copied unchanged.
        const bool flagless = frame[8] == 0 && frame[9] == 0;
        const std::size_t end = id == "TXXX" && flagless && (encoding == kLatin1 || encoding == kUtf16)
                                    ? textEnd(body, 1, encoding)
                                    : std::string_view::npos;
        const char* target = end == std::string_view::npos
                                 ? nullptr
                                 : frameFor(description(body.substr(1, end - 1), encoding));
        if (!target) {
            frames += frame;
            continue;
        }
        // A Latin-1 TXXX frame with the description "comment" and the value "hi" has an 11-byte
        // body. Its COMM body is 00, "eng", 00 and "hi", which is 7 bytes.
        std::string moved(1, encoding);
        moved += "eng";
        moved += encoding == kLatin1 ? std::string(1, '\0') : std::string("\xFF\xFE\0\0", 4);
        moved += body.substr(end);
        frames += target;
        appendBigEndian(frames, moved.size(), 4);
        frames += std::string(2, '\0');
        frames += moved;
        changed = true;
    }
    // The new frames must fit in the old space. The resize fills the rest with zeros, which become
    // padding, so the size in the header still holds.
    if (!changed || frames.size() > tag.size() - kHeaderSize)
        return std::nullopt;
    std::string out(tag.substr(0, kHeaderSize));
    out += frames;
    out.resize(tag.size(), '\0');
    return out;
}

} // namespace pelorin::ffmpeg::internal::id3
