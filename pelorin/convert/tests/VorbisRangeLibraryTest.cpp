// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/convert/AudioFit.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

namespace {

using namespace mp3conv;

// The check FFmpeg's libvorbis wrapper meets with "-b:a N" and no minimum
// or maximum rate.
bool accepts(std::int32_t rate, std::int32_t channels, std::int64_t nominal) {
    vorbis_info info;
    vorbis_info_init(&info);
    const int result = vorbis_encode_setup_managed(&info, channels, rate, -1, static_cast<long>(nominal), -1);
    vorbis_info_clear(&info);
    return result == 0;
}

// Re-measures the table against the libvorbis on this machine: both ends of
// every row are accepted, the values just outside are refused, and so is
// none inside (sampled every 1,000 bit/s), so a newer libvorbis that moves
// a limit fails here before it fails a user's conversion.
TEST(VorbisRanges, AreWhatLibvorbisAccepts) {
    for (const VorbisRange& range : vorbisBitRateRanges()) {
        SCOPED_TRACE(testing::Message() << range.rate << " Hz, " << range.channels << " ch");
        EXPECT_TRUE(accepts(range.rate, range.channels, range.lowest));
        EXPECT_TRUE(accepts(range.rate, range.channels, range.highest));
        EXPECT_FALSE(accepts(range.rate, range.channels, range.lowest - 1));
        EXPECT_FALSE(accepts(range.rate, range.channels, range.highest + 1));
        std::int64_t refused = 0;
        for (std::int64_t bitRate = range.lowest; bitRate <= range.highest; bitRate += 1000)
            refused += accepts(range.rate, range.channels, bitRate) ? 0 : 1;
        EXPECT_EQ(refused, 0) << "a gap inside the range";
    }
}

} // namespace
