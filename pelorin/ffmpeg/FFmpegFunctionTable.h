// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/ffmpeg/FFmpegFunctionList.h"
#include "pelorin/ffmpeg/FFmpegHeaders.h"

namespace pelorin::ffmpeg {

// One slot per bound FFmpeg function, named and typed after it, so a call
// reads like FFmpeg's own: `fn.avcodec_open2(context, codec, &options)`.
// A slot is null until the binding has found its function; code outside the
// binding only reads the table, and only after the binding succeeded (see
// isFFmpegBound), because then every slot is filled.
struct FFmpegFunctionTable {
#define PELORIN_FFMPEG_SLOT(name) decltype(&::name) name = nullptr;
    PELORIN_FFMPEG_ALL_FUNCTIONS(PELORIN_FFMPEG_SLOT)
#undef PELORIN_FFMPEG_SLOT
};

} // namespace pelorin::ffmpeg
