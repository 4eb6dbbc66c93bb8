// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>

namespace pelorin::ffmpeg {

// AMR-NB speech frames from libopencore-amrnb, which is loaded by name
// ("libopencore-amrnb.so.0") at first use and stays loaded: the FFmpeg of
// the system need not have an AMR-NB encoder. The input is 8000 Hz mono
// signed 16-bit audio in frames of 160 samples (20 ms); each frame gives one
// storage-format frame (mode byte and speech bits), as .amr and 3GPP files
// hold them.
class AmrNbEncoder {
public:
    static constexpr int kSampleRate = 8000;
    static constexpr int kFrameSamples = 160;
    static constexpr int kMaxFrameBytes = 32;

    // Null when the library cannot be loaded or its encoder not started.
    // The mode is the one whose bit rate is nearest to bitRate (12200 for
    // anything above it).
    static std::unique_ptr<AmrNbEncoder> create(std::int64_t bitRate);
    ~AmrNbEncoder();
    AmrNbEncoder(const AmrNbEncoder&) = delete;
    AmrNbEncoder& operator=(const AmrNbEncoder&) = delete;

    int bitRate() const;
    // Encodes count samples (at most kFrameSamples; fewer are followed by
    // silence) into out, which holds kMaxFrameBytes; returns the frame's
    // size in bytes, or a negative value on failure.
    int encode(const std::int16_t* samples, int count, std::uint8_t* out);

private:
    AmrNbEncoder(void* state, int mode) : m_state(state), m_mode(mode) {}
    void* m_state;
    int m_mode;
};

// Whether libopencore-amrnb can be loaded (it is then kept loaded).
bool isAmrNbEncoderAvailable();

} // namespace pelorin::ffmpeg
