// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The header object of ASF (WMA) files, for what FFmpeg's ASF muxer and
// demuxer leave out: cover pictures (WM/Picture attributes), and the title
// and author that the muxer writes twice.
namespace pelorin::ffmpeg::internal::asf {

// The kinds of pictures are those of ID3's APIC frames.
inline constexpr std::uint8_t kFrontCover = 3;

// A WM/Picture attribute.
struct Picture {
    std::uint8_t type = kFrontCover;
    std::string mime;
    std::string description; // UTF-8
    std::string data;
};

// The bytes an ASF file begins with: the header object's GUID, its size,
// how many objects it holds and two reserved bytes.
inline constexpr std::size_t kHeaderStart = 30;

// The size of the header object whose first kHeaderStart bytes are given;
// 0 when they are not those of an ASF header object.
std::uint64_t headerSize(std::string_view start);

// The front cover among the WM/Picture attributes of a header object
// (extended content description or metadata library), otherwise the first
// picture; nothing without one or when the header is damaged.
std::optional<Picture> findPicture(std::string_view header);

// The header object with each of the title, author, copyright, description
// and rating once: where the content description holds it, an extended
// attribute of that name goes. With a picture, it replaces any WM/Picture
// attribute: among the extended attributes when it fits their 16-bit size,
// otherwise in the metadata library of the header extension. The file size
// in the file properties grows as the header does. Nothing when the header
// is not one this understands; the file is then best left as it is.
std::optional<std::string> rewriteHeader(std::string_view header, const Picture* picture);

} // namespace pelorin::ffmpeg::internal::asf
