// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/convert/AudioFit.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace mp3conv;

bool ffmpegOnPath() {
    return std::system("ffmpeg -version >/dev/null 2>&1") == 0;
}

// A short silent input at 48 kHz stereo; every output states its own rate,
// channel count and bit rate.
const std::string kInput = "ffmpeg -nostdin -v error -f lavfi -t 0.05 -i anullsrc=r=48000:cl=stereo";

std::string output(std::int32_t rate, std::int32_t channels, std::int64_t bitRate) {
    return " -map 0:a -ar " + std::to_string(rate) + " -ac " + std::to_string(channels) +
           " -c:a libvorbis -b:a " + std::to_string(bitRate) + " -f null -";
}

bool encodes(const std::string& outputs) {
    const int status = std::system((kInput + outputs + " >/dev/null 2>&1").c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The table of what libvorbis accepts is measured once; a newer libvorbis
// behind the ffmpeg tool must not silently turn choices into failures.
TEST(VorbisRanges, AreWhatTheFfmpegToolAccepts) {
    if (!ffmpegOnPath())
        GTEST_SKIP() << "no ffmpeg tool on the PATH";

    // Both ends of every range in one run: it succeeds only when each does.
    std::string edges;
    for (const VorbisRange& range : vorbisBitRateRanges()) {
        edges += output(range.rate, range.channels, range.lowest);
        edges += output(range.rate, range.channels, range.highest);
    }
    EXPECT_TRUE(encodes(edges)) << "some end of the table is refused";

    // Just outside, one run each: a sample of the rows.
    const std::set<std::pair<std::int32_t, std::int32_t>> sampled = {{8000, 1},  {11025, 1}, {22050, 2},
                                                                     {32000, 1}, {44100, 2}, {48000, 1}};
    for (const VorbisRange& range : vorbisBitRateRanges()) {
        if (!sampled.contains({range.rate, range.channels}))
            continue;
        EXPECT_FALSE(encodes(output(range.rate, range.channels, range.lowest - 1)))
            << range.rate << " Hz, " << range.channels << " ch: " << range.lowest - 1 << " is accepted too";
        EXPECT_FALSE(encodes(output(range.rate, range.channels, range.highest + 1)))
            << range.rate << " Hz, " << range.channels << " ch: " << range.highest + 1 << " is accepted too";
    }
}

// Every rate and channel count a Vorbis output can get has a row.
TEST(VorbisRanges, CoverEveryOutputRateAndChannelCount) {
    for (std::int32_t rate : {48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000}) {
        for (std::int32_t channels : {1, 2}) {
            int rows = 0;
            for (const VorbisRange& range : vorbisBitRateRanges())
                rows += range.rate == rate && range.channels == channels ? 1 : 0;
            EXPECT_EQ(rows, 1) << rate << " Hz, " << channels << " ch";
            const AudioParameters fitted =
                fitAudioParameters("libvorbis", {}, {rate, channels, 1'000'000, 0});
            EXPECT_EQ(fitted.sampleRate, rate);
        }
    }
}

} // namespace
