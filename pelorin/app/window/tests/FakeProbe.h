// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/app/runner/Runner.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pelorin::app::test {

// A probe that finds every path to be a stereo 44.1 kHz audio file of the
// given length, so that window tests run batches without media.
inline mp3conv::ProbeFunction audioProbe(std::int64_t durationMicroseconds) {
    return [durationMicroseconds](std::u16string_view path) {
        s::video::VideoInfo info;
        info.exists = true;
        info.analysed = true;
        info.filePath = std::u16string(path);
        info.fileName = std::u16string(path.substr(path.find_last_of(u'/') + 1));
        info.hasAudio = true;
        info.duration = durationMicroseconds;
        s::video::StreamInfo stream;
        stream.type = s::video::StreamType::Audio;
        stream.sampleRate = 44100;
        stream.channels = 2;
        info.streams.push_back(stream);
        return info;
    };
}

} // namespace pelorin::app::test
