// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

// QuickTime and 3GPP files (MOV, 3GP, 3G2), whose muxer modes in FFmpeg
// write their own text tags but no cover art.
namespace pelorin::ffmpeg::internal::mov {

enum class PictureType { Jpeg, Png, Bmp };

// The movie box (moov, whole) with the picture as cover art (an item list
// with a "covr" item, as in M4A files) in its user data: the user data and
// its boxes are kept, a user data box is made when there is none. Nothing
// when the box is not one this understands or already has an item list.
std::optional<std::string> withCover(std::string_view movie, std::string_view picture, PictureType type);

} // namespace pelorin::ffmpeg::internal::mov
