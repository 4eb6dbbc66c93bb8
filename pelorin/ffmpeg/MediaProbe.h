// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/VideoInfo.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pelorin::ffmpeg {

// Describes the media file at path: whether it exists, its container and
// each stream, as far as FFmpeg can tell from the file's headers and the
// first few seconds of its data (it does not read the whole file). Never
// fails as a call: what cannot be learnt stays at its reset value.
//  - a missing path: only `exists` false;
//  - an existing path that is no regular file (folder, pipe, device), a file
//    FFmpeg cannot open or analyse, or FFmpeg not bound: `exists`,
//    `fileName` and `filePath` set, `analysed` false, no streams;
//  - a stream without a usable decoder: names "Unknown", `codecId` 0;
//  - a duration FFmpeg does not know: negative (AV_NOPTS_VALUE).
// Only local files are read: a playlist-like input cannot make FFmpeg open
// network addresses.
// Safe to call from several threads at once; it needs a bound FFmpeg.
s::video::VideoInfo probeMedia(std::u16string_view path);
// The same for a path as the system spells it (the bytes of argv), which
// need not be valid UTF-8; the record's texts are its UTF-8 reading.
s::video::VideoInfo probeMediaNative(const std::string& nativePath);

// The media information report of a record: "\n"-ended lines in a fixed
// layout; a line holding a single space separates sections. Container
// values that FFmpeg reported as unknown (negative) read "N/A".
std::u16string formatMediaReport(const s::video::VideoInfo& info);

// Decimal digits with a comma between groups of three from the right:
// 0 -> "0", 44100 -> "44,100"; a negative value keeps its sign in front.
std::u16string groupDigits(std::int64_t value);

} // namespace pelorin::ffmpeg
