// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/CommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pelorin::ffmpeg {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SplitCommandLine, DropsEmptyTokensAndOuterQuotes) {
    const auto tokens = splitCommandLine(u"ffmpeg  -i \"\"/tmp/IN~1.WAV\"  -y   \"-vn\" a\"b\"c \"\" \"");
    ASSERT_TRUE(tokens);
    EXPECT_THAT(*tokens, ElementsAre("ffmpeg", "-i", "/tmp/IN~1.WAV", "-y", "-vn", "a\"b\"c"));
}

TEST(SplitCommandLine, OnlyTheBlankSeparates) {
    const auto tokens = splitCommandLine(u" a\tb\nc  d\u3000e ");
    ASSERT_TRUE(tokens);
    EXPECT_THAT(*tokens, ElementsAre("a\tb\nc", "d\u3000e"));
}

TEST(SplitCommandLine, EmptyAndBlankCommandsHaveNoTokens) {
    EXPECT_THAT(splitCommandLine(u"").value(), IsEmpty());
    EXPECT_THAT(splitCommandLine(u"    ").value(), IsEmpty());
}

TEST(SplitCommandLine, TextBecomesUtf8AndLoneSurrogatesAreReplaced) {
    const std::u16string text = u"caf\u00e9 \U0001F3B5 x" + std::u16string(1, char16_t(0xD800)) + u"y";
    const auto tokens = splitCommandLine(text);
    ASSERT_TRUE(tokens);
    EXPECT_THAT(*tokens, ElementsAre("caf\xc3\xa9", "\xf0\x9f\x8e\xb5", "x\xef\xbf\xbdy"));
}

TEST(SplitCommandLine, TokensAtTheLimitsPassAndLongerOnesFailTheCommand) {
    // One UTF-16 unit per ASCII character: the unit limit bites first.
    EXPECT_TRUE(splitCommandLine(u"ffmpeg " + std::u16string(kMaxTokenUnits, u'a')));
    EXPECT_FALSE(splitCommandLine(u"ffmpeg " + std::u16string(kMaxTokenUnits + 1, u'a')));
    // Two UTF-8 bytes per unit: the byte limit bites first.
    EXPECT_TRUE(splitCommandLine(std::u16string(kMaxTokenBytes / 2, u'\u00e9')));
    EXPECT_FALSE(splitCommandLine(std::u16string(kMaxTokenBytes / 2 + 1, u'\u00e9')));
    // A surrogate pair is two units and four bytes.
    std::u16string pairs;
    for (std::size_t i = 0; i < kMaxTokenBytes / 4; ++i)
        pairs += u"\U0001F3B5";
    EXPECT_TRUE(splitCommandLine(pairs));
    EXPECT_FALSE(splitCommandLine(pairs + u"\U0001F3B5"));
    // Quotes around a token do not count against it.
    EXPECT_TRUE(splitCommandLine(u"\"" + std::u16string(kMaxTokenUnits, u'a') + u"\""));
}

} // namespace
} // namespace pelorin::ffmpeg
