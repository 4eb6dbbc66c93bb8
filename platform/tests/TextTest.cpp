// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace {

// One conversion pair, where utf8 and utf16 spell the same text. name becomes the test's suffix,
// so it must be unique and valid in a test name.
struct TextCase {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

class TextRoundTrip : public testing::TestWithParam<TextCase> {};

TEST_P(TextRoundTrip, ConvertsBothWays) {
    const auto& c = GetParam();
    // Each case is checked in both directions, so a conversion that works only one way fails.
    EXPECT_EQ(platform::toUtf16(c.utf8), c.utf16);
    EXPECT_EQ(platform::toUtf8(c.utf16), c.utf8);
}

// The last argument names each instantiation after its name field, such as
// Texts/TextRoundTrip.ConvertsBothWays/Cjk.
INSTANTIATE_TEST_SUITE_P(Texts, TextRoundTrip,
                         testing::Values(TextCase{"Empty", "", u""},
                                         TextCase{"Ascii", "song.mp3", u"song.mp3"},
                                         TextCase{"Latin", "Ä ö", u"Ä ö"}, TextCase{"Cjk", "宋体", u"宋体"},
                                         TextCase{"Astral", "\xF0\x9F\x8E\xB5", u"\U0001F3B5"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Names from old disks hold bytes that are no UTF-8; they must still name
// the file after the trip through UTF-16, and read as U+FFFD.
struct KeptCase {
    const char* name;
    std::string bytes;
    // Each byte that cannot be read as UTF-8 becomes one UTF-16 unit, 0xDC00 plus the byte: for
    // example 0xE9 becomes 0xDCE9, and 0xC3 becomes 0xDCC3.
    std::u16string kept;
    // shown has each kept byte as U+FFFD in its three UTF-8 bytes EF BF BD, while the valid text
    // around it stays as it is.
    std::string shown;
};

class KeptBytes : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptBytes, ComeBackUnchangedAndShowAsReplacements) {
    const KeptCase& c = GetParam();
    const std::u16string text = platform::toUtf16(c.bytes);
    EXPECT_EQ(text, c.kept);
    // This byte-exact return trip is what lets a name that is not UTF-8 still reach its file.
    EXPECT_EQ(platform::toUtf8(text), c.bytes);
    EXPECT_EQ(platform::toDisplayUtf8(text), c.shown);
    EXPECT_EQ(platform::toUtf8(platform::toDisplayText(text)), c.shown);
    EXPECT_FALSE(platform::isUtf8(c.bytes));
}

// OverlongSlash and EncodedSurrogate show every byte of a rejected sequence kept on its own,
// giving two and three units. BesideAstral shows a valid four-byte sequence still becoming a
// surrogate pair beside one kept byte.
INSTANTIATE_TEST_SUITE_P(
    Names, KeptBytes,
    ::testing::Values(KeptCase{"Latin1", "caf\xE9.wav", u"caf\xDCE9.wav", "caf\xEF\xBF\xBD.wav"},
                      KeptCase{"Truncated", "\xC3", u"\xDCC3", "\xEF\xBF\xBD"},
                      KeptCase{"OverlongSlash", "\xC0\xAF", u"\xDCC0\xDCAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      KeptCase{"EncodedSurrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80",
                               "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                      KeptCase{"BesideAstral", "\xF0\x9F\x8E\xB5\xFF", u"\U0001F3B5\xDCFF",
                               "\xF0\x9F\x8E\xB5\xEF\xBF\xBD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Text, LoneSurrogatesThatKeepNoByteBecomeReplacements) {
    EXPECT_EQ(platform::toUtf8(u"x\xD800y"), "x\xEF\xBF\xBDy");
    // 0xDC7F lies below the 0xDC80 to 0xDCFF units that kept bytes produce, so it stands for no
    // byte and becomes U+FFFD, as an unpaired 0xD800 does.
    EXPECT_EQ(platform::toUtf8(u"x\xDC7Fy"), "x\xEF\xBF\xBDy");
    EXPECT_EQ(platform::toDisplayText(u"a\xD800"), u"a\xFFFD");
}

// Old tags hold Windows-1252; only what is not UTF-8 is taken for it.
TEST(Text, LegacyTextIsToldFromUtf8AndConverted) {
    // Text that already holds the UTF-8 bytes of U+FFFD still counts as UTF-8, and so does the
    // empty string.
    EXPECT_TRUE(platform::isUtf8("T\xC3\xAFtle \xEF\xBF\xBD"));
    EXPECT_TRUE(platform::isUtf8(""));
    EXPECT_FALSE(platform::isUtf8("T\xEFtle"));
    EXPECT_FALSE(platform::isUtf8("\xC0\xAF"));
    // ASCII passes through unchanged, and each byte above 0x7F becomes a two- or three-byte UTF-8
    // sequence.
    EXPECT_EQ(platform::fromWindows1252("T\xEFtle \xC4"), "T\xC3\xAFtle \xC3\x84");
    EXPECT_EQ(platform::fromWindows1252("\x80\x93\x9F\x81"), "\xE2\x82\xAC\xE2\x80\x9C\xC5\xB8\xC2\x81");
}

} // namespace
