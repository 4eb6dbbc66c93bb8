// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/ffmpeg/TranscodeError.h"
#include "pelorin/ffmpeg/internal/Tags.h"

#include <string>

// What FFmpeg 5.1's muxers leave out of a file that keeps its input's tags,
// put in once the muxer has closed it. A file laid out otherwise than the
// muxer lays it out is left as it is.
namespace pelorin::ffmpeg::internal {

// ASF (WMA): the cover as a WM/Picture attribute, and each description once.
TranscodeExpected<> finishAsfTags(const std::string& path, const Cover* cover);

// MP3 and AIFF: the comment and the lyrics in the ID3 frames players read
// them from.
TranscodeExpected<> finishId3Comments(const std::string& path, bool aiff);

// MOV, 3GP and 3G2: the cover as a "covr" item of the movie's user data.
TranscodeExpected<> finishMovieCover(const std::string& path, const Cover& cover);

} // namespace pelorin::ffmpeg::internal
