// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/internal/MovCover.h"

#include <gtest/gtest.h>
#include <string>

namespace pelorin::ffmpeg::internal::mov {
namespace {

// Builds a box: a 4-byte big-endian size that counts the 8-byte header, then the type and the
// body. For example, a 100-byte body gives a size of 108.
std::string box(const std::string& type, const std::string& body) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(((8 + body.size()) >> shift) & 0xFF);
    return out + type + body;
}

const std::string kHeader = box("mvhd", std::string(100, 'h'));
const std::string kTrack = box("trak", box("tkhd", std::string(84, 't')));
const std::string kTitle = box("\xA9nam", std::string("\0\5\0\0Title", 9));

// The cover becomes a covr item inside udta/meta/ilst. An existing udta keeps its title ahead of
// the new meta, and a movie without udta gets one.
TEST(MovCover, GoesIntoTheUserDataKeepingWhatItHeld) {
    const std::string picture = "\xFF\xD8 picture";
    for (const std::string& userData : {box("udta", kTitle), std::string()}) {
        const std::optional<std::string> covered =
            withCover(box("moov", kHeader + kTrack + userData), picture, PictureType::Jpeg);
        ASSERT_TRUE(covered);
        const std::string data = box("data", std::string("\0\0\0\x0D\0\0\0\0", 8) + picture);
        const std::string expected =
            box("moov", kHeader + kTrack +
                            box("udta", (userData.empty() ? "" : kTitle) +
                                            box("meta", std::string(4, '\0') +
                                                            box("hdlr", std::string(8, '\0') + "mdirappl" +
                                                                            std::string(9, '\0')) +
                                                            box("ilst", box("covr", data)))));
        EXPECT_EQ(*covered, expected);
    }
}

TEST(MovCover, LeavesAloneWhatItDoesNotUnderstand) {
    const std::string movie = box("moov", kHeader + kTrack);
    std::string cut = movie.substr(0, movie.size() - 1);
    // Sets the low size byte to the shortened length, so the outer box is consistent but its last
    // child runs past the end.
    cut[3] = static_cast<char>(cut.size());
    // Empty input, a box other than moov, the cut movie and a udta that already holds a meta must
    // all give no result.
    for (const std::string& other : {std::string(), box("mdat", "x"), cut,
                                     box("moov", kHeader + box("udta", box("meta", std::string(4, '\0'))))})
        EXPECT_FALSE(withCover(other, "p", PictureType::Png));
}

} // namespace
} // namespace pelorin::ffmpeg::internal::mov
