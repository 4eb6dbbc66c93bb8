// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

// ID3v2.3 tags as FFmpeg's ID3 writer leaves them, which has a frame only
// for texts of "T" frames: everything else it writes as a user text frame
// (TXXX) named after its key.
namespace pelorin::ffmpeg::internal::id3 {

// The whole tag (its header, frames and padding) with the comment and the
// lyrics moved from user text frames named "comment" and "lyrics" into the
// frames players read them from (COMM and USLT, language "eng", no
// description), in the same encoding. Those frames are smaller, so the tag
// keeps its size: the padding grows. Nothing when the tag needs no change
// or is not an ID3v2.3 tag this understands.
std::optional<std::string> withCommentFrames(std::string_view tag);

// The size of the tag whose first 10 bytes are given, header included; 0
// when they are not the header of an ID3v2.3 tag.
std::size_t tagSize(std::string_view start);

} // namespace pelorin::ffmpeg::internal::id3
