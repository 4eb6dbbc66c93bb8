// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for an FFmpeg library, generated from the binding's own name
// lists so that it always matches them. The build chooses the lists with
// STUB_<LIST> and removes single names by defining them as other names
// (-Dav_parse_video_rate=omitted_av_parse_video_rate): the binder then finds
// every name but those. The functions are never called.
#include "pelorin/ffmpeg/FFmpegFunctionList.h"

#define PELORIN_STUB_FUNCTION(name)                                                                          \
    extern "C" __attribute__((visibility("default"))) void name() {}

#ifdef STUB_AVCODEC
PELORIN_FFMPEG_AVCODEC_FUNCTIONS(PELORIN_STUB_FUNCTION)
#endif
#ifdef STUB_SAMPLE_FORMAT
PELORIN_FFMPEG_SAMPLE_FORMAT_FUNCTIONS(PELORIN_STUB_FUNCTION)
#endif
#ifdef STUB_AVFILTER
PELORIN_FFMPEG_AVFILTER_FUNCTIONS(PELORIN_STUB_FUNCTION)
#endif
#ifdef STUB_AVUTIL
PELORIN_FFMPEG_AVUTIL_FUNCTIONS(PELORIN_STUB_FUNCTION)
#endif
