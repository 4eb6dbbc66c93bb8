// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/FFmpegBinding.h"
#include "pelorin/ffmpeg/MediaProbe.h"
#include "platform/Text.h"

#include <cstdio>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

namespace pelorin::ffmpeg {
namespace {

using s::video::SampleFormatCode;
using s::video::StreamInfo;
using s::video::StreamType;
using s::video::VideoInfo;
using ::testing::HasSubstr;
using ::testing::Not;

// These tests build VideoInfo records by hand and only format them, except the last one, which
// probes a file it writes itself.
std::string report(const VideoInfo& info) {
    return platform::toUtf8(formatMediaReport(info));
}

// One groupDigits input and its expected text; name becomes the test name suffix.
struct GroupCase {
    std::string name;
    std::int64_t value;
    std::string expected;
};

class GroupDigits : public ::testing::TestWithParam<GroupCase> {};

// For example, 1411200 splits from the right into 1, 411 and 200 and prints as 1,411,200. -1234567
// keeps its sign before the first group.
TEST_P(GroupDigits, PutsCommasBetweenGroupsOfThree) {
    EXPECT_EQ(platform::toUtf8(groupDigits(GetParam().value)), GetParam().expected);
}

// Largest and Smallest cover both ends of std::int64_t. Smallest is the one value whose magnitude
// has no std::int64_t counterpart.
INSTANTIATE_TEST_SUITE_P(
    Values, GroupDigits,
    ::testing::Values(
        GroupCase{"Zero", 0, "0"}, GroupCase{"ThreeDigits", 999, "999"},
        GroupCase{"FourDigits", 1000, "1,000"}, GroupCase{"SampleRate", 44100, "44,100"},
        GroupCase{"SixDigits", 100000, "100,000"}, GroupCase{"SevenDigits", 1411200, "1,411,200"},
        GroupCase{"Largest", std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        GroupCase{"MinusOne", -1, "-1"}, GroupCase{"NegativeThousands", -1234567, "-1,234,567"},
        GroupCase{"Smallest", std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return info.param.name; });

// Wraps one stream in a record that exists, is analysed and is named clip.bin, with the format
// fields left at their defaults.
VideoInfo oneStream(StreamInfo stream) {
    VideoInfo info;
    info.exists = true;
    info.analysed = true;
    info.fileName = u"clip.bin";
    info.streams.push_back(std::move(stream));
    return info;
}

// The same value goes into both the format duration and the stream duration.
struct TimeCase {
    std::string name;
    std::int64_t microseconds;
    std::string expected;
};

class ReportTime : public ::testing::TestWithParam<TimeCase> {};

// The value must print the same way in the format block and in the stream block.
TEST_P(ReportTime, IsHoursMinutesSecondsAndHundredths) {
    StreamInfo stream;
    stream.duration = GetParam().microseconds;
    VideoInfo info = oneStream(stream);
    info.duration = GetParam().microseconds;
    const std::string text = report(info);
    // The empty format names before it pin this match to the format's Duration line.
    EXPECT_THAT(text, HasSubstr("[Format]\nFormat (Short Name): \nFormat (Long Name): \nDuration: " +
                                GetParam().expected + "\n"));
    // Anchored on the preceding frame rate line, so this matches only the stream's Duration line.
    EXPECT_THAT(text, HasSubstr("Average Frame Rate: 0/0\nDuration: " + GetParam().expected + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Durations, ReportTime,
                         ::testing::Values(TimeCase{"Zero", 0, "00:00:00.00"},
                                           TimeCase{"NinetyAndAHalfSeconds", 90500000, "00:01:30.50"},
                                           TimeCase{"HundredthsAreCutNotRounded", 1999999, "00:00:01.99"},
                                           TimeCase{"HoursAreNotReducedToADay",
                                                    25LL * 3600 * 1000000 + 61 * 1000000, "25:01:01.00"},
                                           TimeCase{"ThreeDigitHours", 123LL * 3600 * 1000000,
                                                    "123:00:00.00"}),
                         [](const ::testing::TestParamInfo<TimeCase>& info) { return info.param.name; });

// Negative duration, size and bit rate all print N/A. Number of Streams prints 0, and no metadata
// or stream block follows.
TEST(MediaReport, ShowsUnknownContainerValuesAsNotAvailable) {
    VideoInfo info;
    info.exists = true;
    info.fileName = u"live.ts";
    info.duration = std::numeric_limits<std::int64_t>::min(); // FFmpeg's "no value"
    info.fileSize = -38;                                      // an error code from the size query
    info.bitRate = -1;
    EXPECT_EQ(report(info), "File Name: live.ts\n"
                            "File Size (Bytes): N/A\n"
                            " \n"
                            "[Format]\n"
                            "Format (Short Name): \n"
                            "Format (Long Name): \n"
                            "Duration: N/A\n"
                            "Duration (Microseconds): N/A\n"
                            "Bit Rate (bits/sec): N/A\n"
                            "Number of Streams: 0\n");
}

// Holds a video stream with metadata, an audio stream with unknown values and a stream of neither
// type, in that order. Each prints as the Stream # of its position.
TEST(MediaReport, HandMadeRecordWithEveryBlock) {
    StreamInfo video;
    video.type = StreamType::Video;
    video.codecName = u"h264";
    video.codecLongName = u"H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10";
    // The report prints the tag as eight hex digits next to codecTagText as given; neither is
    // derived from the other here.
    video.codecTag = 0x31637661;
    video.codecTagText = u"avc1";
    // Rationals print as num/den in time bases and frame rates, but as num:den on the aspect ratio
    // lines.
    video.codecTimeBase = {1, 50};
    video.timeBase = {1, 12800};
    video.realFrameRate = {25, 1};
    video.averageFrameRate = {25, 1};
    video.duration = 90500000;
    video.bitRate = 1234567;
    video.frameCount = 2262;
    video.width = 1920;
    video.height = 1080;
    video.sampleAspectRatio = {1, 1};
    video.displayAspectRatio = {16, 9};
    video.pixelFormatName = u"yuv420p";
    video.hasBFrames = true;
    // The n-th key pairs with the n-th value, which gives the line "language: und".
    video.metadataKeys = {u"language", u"handler_name"};
    video.metadataValues = {u"und", u"Видео"};

    StreamInfo audio;
    audio.type = StreamType::Audio;
    audio.codecName = u"Unknown";
    audio.codecLongName = u"Unknown";
    // A negative stream duration prints N/A on both duration lines.
    audio.duration = -1;
    audio.channels = 6;
    audio.sampleRate = 48000;
    // Other has no text of its own, so the line ends in the separator space alone: "Sample Data
    // Format:  ".
    audio.sampleFormat = SampleFormatCode::Other;

    // Left at its defaults, this stream shows Type Unknown, a zero duration as 00:00:00.00, and
    // N/A for bit rate and frame count. It adds no blank line after itself.
    StreamInfo data; // neither audio nor video: no picture or sound block

    VideoInfo info = oneStream(video);
    info.streams.push_back(audio);
    info.streams.push_back(data);
    info.fileSize = 1000;
    info.duration = 90500000;
    // A value below 1,000 prints without a comma.
    info.bitRate = 88;
    info.metadataKeys = {u"title"};
    info.metadataValues = {u"Ünïcode ♫"};

    EXPECT_EQ(report(info), "File Name: clip.bin\n"
                            "File Size (Bytes): 1,000\n"
                            " \n"
                            "[Format]\n"
                            "Format (Short Name): \n"
                            "Format (Long Name): \n"
                            "Duration: 00:01:30.50\n"
                            "Duration (Microseconds): 90,500,000\n"
                            "Bit Rate (bits/sec): 88\n"
                            "Number of Streams: 3\n"
                            " \n"
                            "[Metadata]\n"
                            "title: Ünïcode ♫\n"
                            " \n"
                            "[Stream #0]\n"
                            "Type: Video\n"
                            "Codec (Short Name): h264\n"
                            "Long (Short Name): H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10\n"
                            "Codec Tag: 0x31637661\n"
                            "Codec Tag (String): avc1\n"
                            "Codec Time Base: 1/50\n"
                            "Time Base: 1/12800\n"
                            "Real Base Frame Rate: 25/1\n"
                            "Average Frame Rate: 25/1\n"
                            "Duration: 00:01:30.50\n"
                            "Duration (Microseconds): 90,500,000\n"
                            "Bit Rate (bits/sec): 1,234,567\n"
                            "Number of Frames: 2,262\n"
                            " \n"
                            "Width: 1,920\n"
                            "Height: 1,080\n"
                            "Pixel Aspect Ratio: 1:1\n"
                            "Display Aspect Ratio: 16:9\n"
                            "Pixel Formal: yuv420p\n"
                            "Has B Frames: Yes\n"
                            " \n"
                            "[Metadata]\n"
                            "language: und\n"
                            "handler_name: Видео\n"
                            " \n"
                            "[Stream #1]\n"
                            "Type: Audio\n"
                            "Codec (Short Name): Unknown\n"
                            "Long (Short Name): Unknown\n"
                            "Codec Tag: 0x00000000\n"
                            "Codec Tag (String): \n"
                            "Codec Time Base: 0/0\n"
                            "Time Base: 0/0\n"
                            "Real Base Frame Rate: 0/0\n"
                            "Average Frame Rate: 0/0\n"
                            "Duration: N/A\n"
                            "Duration (Microseconds): N/A\n"
                            "Bit Rate (bits/sec): N/A\n"
                            "Number of Frames: N/A\n"
                            " \n"
                            "Channels: 6\n"
                            "Sample Rate (Hz): 48,000\n"
                            "Sample Data Format:  \n"
                            " \n"
                            "[Stream #2]\n"
                            "Type: Unknown\n"
                            "Codec (Short Name): \n"
                            "Long (Short Name): \n"
                            "Codec Tag: 0x00000000\n"
                            "Codec Tag (String): \n"
                            "Codec Time Base: 0/0\n"
                            "Time Base: 0/0\n"
                            "Real Base Frame Rate: 0/0\n"
                            "Average Frame Rate: 0/0\n"
                            "Duration: 00:00:00.00\n"
                            "Duration (Microseconds): 0\n"
                            "Bit Rate (bits/sec): N/A\n"
                            "Number of Frames: N/A\n");
}

// Each code prints its width and whether the samples are integer or float, followed by a trailing
// space.
TEST(MediaReport, NamesEverySampleFormat) {
    const std::pair<SampleFormatCode, const char*> formats[] = {
        {SampleFormatCode::Unsigned8, "8 bits (Integer)"},
        {SampleFormatCode::Signed16, "16 bits (Integer)"},
        {SampleFormatCode::Signed32, "32 bits (Integer)"},
        {SampleFormatCode::Float32, "32 bits (Float)"},
        {SampleFormatCode::Float64, "64 bits (Float)"}};
    for (const auto& [code, text] : formats) {
        StreamInfo audio;
        audio.type = StreamType::Audio;
        audio.sampleFormat = code;
        EXPECT_THAT(report(oneStream(audio)),
                    HasSubstr(std::string("\nSample Data Format: ") + text + " \n"));
    }
}

TEST(MediaReport, LinesEndWithALineFeedOnly) {
    StreamInfo audio;
    audio.type = StreamType::Audio;
    EXPECT_THAT(report(oneStream(audio)), Not(HasSubstr("\r")));
}

// A 16-bit mono PCM WAV of 100 silent samples at 8 kHz.
std::string tinyWav() {
    // Emits the low `bytes` bytes of value, lowest first; for example, le(8000, 4) gives 0x40,
    // 0x1F, 0x00, 0x00.
    auto le = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>(value >> (8 * i));
        return out;
    };
    // 100 samples of 2 bytes each.
    const std::uint32_t dataSize = 200;
    // The RIFF size counts everything after its own 8 bytes: 36 bytes of header fields plus 200 of
    // data. The byte rate is 8,000 × 2 = 16,000, with a block align of 2.
    return "RIFF" + le(36 + dataSize, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
           le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(dataSize, 4) + std::string(dataSize, '\0');
}

// Meaningful only in a process that never bound FFmpeg, so it skips when a binding is already
// there.
TEST(MediaProbeUnbound, RefusesWithoutCallingFFmpeg) {
    if (isFFmpegBound())
        GTEST_SKIP() << "needs a process in which FFmpeg was never bound (CTest runs each test alone)";
    // The file sits in GoogleTest's temporary folder rather than a MediaFixtures folder, so it is
    // removed by hand at the end.
    const std::string file = ::testing::TempDir() + "pelorin-unbound.wav";
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the probe.
    std::ofstream(file, std::ios::binary) << tinyWav();

    // Without a binding the probe still fills in existence and name from the file system, but
    // analyses nothing.
    const VideoInfo info = probeMediaNative(file);
    EXPECT_TRUE(info.exists);
    EXPECT_EQ(info.fileName, u"pelorin-unbound.wav");
    EXPECT_FALSE(info.analysed);
    EXPECT_TRUE(info.streams.empty());
    // Only EXPECT checks come before this, so a failing check does not skip the removal.
    std::remove(file.c_str());
}

} // namespace
} // namespace pelorin::ffmpeg
