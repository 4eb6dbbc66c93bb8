// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the media probe learned about one input file and each of its streams.
// Plain records: the probe fills them, the command builder and the failure
// report read them. Whatever the probe could not learn stays at its reset
// value (0, empty, false), so a half-filled record is always safe to read.
namespace s::video {

enum class StreamType : std::int32_t {
    Unknown = 0, // every media type other than video and audio
    Video = 1,
    Audio = 2,
};

// The decoder's sample layout, reduced to what the converter distinguishes;
// planar layouts count as their packed twins.
enum class SampleFormatCode : std::int32_t {
    Other = 0,
    Unsigned8 = 1,
    Signed16 = 2,
    Signed32 = 3,
    Float32 = 4,
    Float64 = 5,
};

struct Rational64 {
    std::int64_t numerator = 0;
    std::int64_t denominator = 0;

    friend bool operator==(const Rational64&, const Rational64&) = default;
};

struct Ratio {
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;

    friend bool operator==(const Ratio&, const Ratio&) = default;
};

struct StreamInfo {
    StreamType type = StreamType::Unknown;
    std::int32_t codecId = 0; // FFmpeg codec id of the opened decoder; 0 when none was opened
    std::u16string codecName;
    std::u16string codecLongName;
    std::u16string codecTagText;
    std::uint32_t codecTag = 0;
    Rational64 codecTimeBase;
    std::int64_t duration = 0; // microseconds; negative when unknown
    Rational64 realFrameRate;
    Rational64 averageFrameRate;
    Rational64 timeBase;
    std::int64_t bitRate = 0; // bits per second
    std::int64_t frameCount = 0;
    std::vector<std::u16string> metadataKeys;
    std::vector<std::u16string> metadataValues; // parallel to metadataKeys

    // Video streams only.
    std::int32_t width = 0;
    std::int32_t height = 0;
    Ratio sampleAspectRatio;
    Ratio displayAspectRatio;
    bool hasBFrames = false;
    std::u16string pixelFormatName;

    // Audio streams only.
    std::int32_t sampleRate = 0; // Hz
    std::int32_t channels = 0;
    std::int32_t bitsPerSample = 0; // non-zero for PCM-like codecs
    SampleFormatCode sampleFormat = SampleFormatCode::Other;

    void reset() { *this = StreamInfo{}; }
};

struct VideoInfo {
    bool exists = false;
    std::u16string fileName; // name with extension, without folder
    std::u16string filePath; // the path given to the probe
    bool analysed = false;   // FFmpeg found the stream information
    std::u16string formatName;
    std::u16string formatLongName;
    std::int32_t width = 0; // of the first video stream
    std::int32_t height = 0;
    bool hasVideo = false;
    bool hasAudio = false;
    std::int64_t duration = 0; // microseconds; negative when unknown
    std::int64_t fileSize = 0; // bytes
    std::int64_t bitRate = 0;  // bits per second
    std::vector<std::u16string> metadataKeys;
    std::vector<std::u16string> metadataValues; // parallel to metadataKeys
    std::vector<StreamInfo> streams;            // in file order

    // Clears every field and drops the streams.
    void reset() { *this = VideoInfo{}; }
};

} // namespace s::video
