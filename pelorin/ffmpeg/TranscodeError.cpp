// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/TranscodeError.h"

#include "pelorin/ffmpeg/FFmpegBinding.h"

namespace pelorin::ffmpeg {

// Turns a run failure into one readable line and maps its stage to the facade's result code.
// describe uses av_strerror only while FFmpeg is bound, and otherwise writes the code as a number.
std::string TranscodeError::describe() const {
    if (code == 0)
        return detail;
    std::string reason;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (isFFmpegBound() && ffmpegFunctions().av_strerror(code, text, sizeof text) == 0)
        reason = text;
    else
        reason = "error " + std::to_string(code);
    return detail.empty() ? reason : detail + ": " + reason;
}

// Every stage other than these two, including Arguments, reports TranscodeFailed.
TranscodeResult resultCodeFor(const TranscodeError& error) {
    switch (error.stage) {
    case TranscodeStage::Cancelled:
        return TranscodeCancelled;
    case TranscodeStage::OpenInput:
        return TranscodeInputError;
    default:
        return TranscodeFailed;
    }
}

} // namespace pelorin::ffmpeg
