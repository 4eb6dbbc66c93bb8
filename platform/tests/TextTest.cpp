#include "platform/Text.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

class TextRoundTrip : public testing::TestWithParam<TextCase> {};

TEST_P(TextRoundTrip, ConvertsBothWays) {
    const auto& c = GetParam();
    EXPECT_EQ(platform::toUtf16(c.utf8), c.utf16);
    EXPECT_EQ(platform::toUtf8(c.utf16), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextRoundTrip,
                         testing::Values(TextCase{"Empty", "", u""},
                                         TextCase{"Ascii", "song.mp3", u"song.mp3"},
                                         TextCase{"Latin", "Ä ö", u"Ä ö"}, TextCase{"Cjk", "宋体", u"宋体"},
                                         TextCase{"Astral", "\xF0\x9F\x8E\xB5", u"\U0001F3B5"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Text, MalformedInputBecomesReplacementCharacters) {
    EXPECT_EQ(platform::toUtf16("a\xFF"
                                "b"),
              u"a\uFFFDb");
    EXPECT_EQ(platform::toUtf16("\xC3"), u"\uFFFD");            // truncated sequence
    EXPECT_EQ(platform::toUtf16("\xC0\xAF"), u"\uFFFD");        // overlong slash
    EXPECT_EQ(platform::toUtf16("\xED\xA0\x80"), u"\uFFFD");    // encoded surrogate
    EXPECT_EQ(platform::toUtf8(u"x\xD800y"), "x\xEF\xBF\xBDy"); // lone surrogate
}

// Old tags hold Windows-1252; only what is not UTF-8 is taken for it.
TEST(Text, LegacyTextIsToldFromUtf8AndConverted) {
    EXPECT_TRUE(platform::isUtf8("T\xC3\xAFtle \xEF\xBF\xBD"));
    EXPECT_TRUE(platform::isUtf8(""));
    EXPECT_FALSE(platform::isUtf8("T\xEFtle"));
    EXPECT_FALSE(platform::isUtf8("\xC0\xAF"));
    EXPECT_EQ(platform::fromWindows1252("T\xEFtle \xC4"), "T\xC3\xAFtle \xC3\x84");
    EXPECT_EQ(platform::fromWindows1252("\x80\x93\x9F\x81"), "\xE2\x82\xAC\xE2\x80\x9C\xC5\xB8\xC2\x81");
}

} // namespace
