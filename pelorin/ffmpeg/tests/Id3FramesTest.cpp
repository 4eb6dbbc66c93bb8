// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/internal/Id3Frames.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pelorin::ffmpeg::internal::id3 {
namespace {

// Builds an ID3v2.3 frame as the tag parser expects it: the four-character id, the body length as
// four plain big-endian bytes (not syncsafe), two zero flag bytes, then the body. For example, a
// six-byte body gets the size bytes 00 00 00 06.
std::string frame(const std::string& id, const std::string& body) {
    std::string out = id;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((body.size() >> shift) & 0xFF);
    return out + std::string(2, '\0') + body;
}

// An ID3v2.3 tag of the frames, with ten bytes of padding.
std::string tag(const std::vector<std::string>& frames) {
    std::string body;
    for (const std::string& f : frames)
        body += f;
    body += std::string(10, '\0');
    // The header is "ID3", major version 3, revision 0 and no flags. Its size is written as four
    // syncsafe bytes of seven bits each and counts everything after the ten-byte header, padding
    // included. For example, a body of 137 bytes is written as 00 00 01 09.
    std::string out("ID3\x03\x00\x00", 6);
    for (int shift = 21; shift >= 0; shift -= 7)
        out += static_cast<char>((body.size() >> shift) & 0x7F);
    return out + body;
}

// Encodes ASCII text only, as little-endian UTF-16 with a leading byte-order mark and a two-byte
// terminator.
std::string utf16(const std::string& ascii) {
    std::string out("\xFF\xFE", 2);
    for (char c : ascii)
        out += std::string{c, '\0'};
    return out + std::string(2, '\0');
}

const std::string kTitle = frame("TIT2", std::string("\0Title", 6));
// Empty descriptions with their terminator, for encoding byte 0 (Latin-1) and encoding byte 1
// (UTF-16).
const std::string kLatin1Empty("\0", 1);
const std::string kUtf16Empty("\xFF\xFE\0\0", 4);

struct MoveCase {
    const char* name;
    std::string userFrame;
    std::string expected; // the frame it becomes
};

class CommentFrames : public ::testing::TestWithParam<MoveCase> {};

TEST_P(CommentFrames, TakeTheUserTextAndKeepTheTagsSize) {
    // The user frame sits between two title frames, so the test also shows that the frames around
    // it survive unmoved.
    const std::string before = tag({kTitle, GetParam().userFrame, kTitle});
    const std::optional<std::string> after = withCommentFrames(before);
    ASSERT_TRUE(after);
    // The rewritten frame is shorter because the description is dropped, so the tag must keep its
    // length by growing the zero padding that follows.
    EXPECT_EQ(after->size(), before.size());
    EXPECT_EQ(tagSize(*after), before.size());
    const std::string frames = kTitle + GetParam().expected + kTitle;
    // Offset 10 skips the tag header.
    EXPECT_EQ(after->substr(10, frames.size()), frames);
    EXPECT_EQ(after->find_first_not_of('\0', 10 + frames.size()), std::string::npos) << "padding";
}

INSTANTIATE_TEST_SUITE_P(
    Frames, CommentFrames,
    ::testing::Values(
        MoveCase{"Latin1Comment", frame("TXXX", std::string("\0comment\0A note", 15)),
                 frame("COMM", std::string("\0eng", 4) + kLatin1Empty + "A note")},
        MoveCase{"Utf16Comment", frame("TXXX", std::string(1, '\1') + utf16("Comment") + utf16("x")),
                 frame("COMM", std::string("\1eng", 4) + kUtf16Empty + utf16("x"))},
        MoveCase{"Lyrics", frame("TXXX", std::string("\0lyrics\0La la", 13)),
                 frame("USLT", std::string("\0eng", 4) + kLatin1Empty + "La la")},
        MoveCase{"BigEndianDescription",
                 frame("TXXX", std::string("\1\xFE\xFF\0c\0o\0m\0m\0e\0n\0t\0\0", 19) + utf16("y")),
                 frame("COMM", std::string("\1eng", 4) + kUtf16Empty + utf16("y"))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommentFrames, OtherTagsAreLeftAlone) {
    // Each of these must yield no result: an unrelated description, no TXXX frame, a description
    // with no terminator, a header cut to nine bytes, and a version 2.4 tag.
    const std::vector<std::string> unchanged = {
        tag({kTitle, frame("TXXX", std::string("\0mood\0calm", 10))}),
        tag({kTitle}),
        tag({frame("TXXX", std::string("\0comment", 8))}), // no terminator
        tag({}).substr(0, 9),
        std::string("ID3\x04\x00\x00\x00\x00\x00\x0A", 10) + std::string(10, '\0'), // version 2.4
    };
    for (const std::string& before : unchanged)
        EXPECT_FALSE(withCommentFrames(before));
    // A frame that claims more than the tag holds.
    std::string damaged = tag({frame("TXXX", std::string("\0comment\0A note", 15))});
    // Byte 17 is the lowest size byte of the first frame (header 10 bytes, then id 4 bytes).
    // Setting it to 127 makes the frame claim more bytes than the tag holds.
    damaged[10 + 7] = '\x7F';
    EXPECT_FALSE(withCommentFrames(damaged));
}

} // namespace
} // namespace pelorin::ffmpeg::internal::id3
