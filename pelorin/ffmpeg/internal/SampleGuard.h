// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/ffmpeg/FFmpegPtr.h"
#include "pelorin/ffmpeg/internal/StageSupport.h"

namespace pelorin::ffmpeg::internal {

// Damaged float audio (NaN, infinities, values such as 1e30) makes encoders
// abort the process or fail, and turns into garbage where the resampler
// converts it to integers. In a frame of float or double samples, NaN and
// infinities become 0 and finite samples beyond +-limit are held at it; a
// frame of any other sample format is left alone. The samples are written
// only when one of them is out of bounds, after the frame's buffers have
// been made its own (another reference to them sees no change). Fails with
// the given stage only when that copy cannot be allocated.
TranscodeExpected<> guardSamples(AVFrame& frame, double limit, TranscodeStage stage);

// The limit for decoded samples before a volume step of volume/256 (the
// "-vol" scale): a sample louder than what the volume brings to full scale
// could only be clipped later on, so it is clipped here, before resampling
// spreads it; quieter ones keep their headroom for the volume to use. Never
// below full scale itself.
double decodedSampleLimit(int volume);

} // namespace pelorin::ffmpeg::internal
