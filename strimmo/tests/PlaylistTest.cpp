// SPDX-License-Identifier: GPL-3.0-or-later
#include "strimmo/core/Engine.h"
#include "strimmo/core/Playlists.h"
#include "strimmo/tests/TestFiles.h"

#include <gtest/gtest.h>

namespace strimmo {
namespace {

// One input text and what a cleaning function must return for it; an empty optional means the
// function reports nothing to change, and the file tests show that the file is then left byte for
// byte as it was.
struct TextCase {
    const char* name;
    std::string input;
    std::optional<std::string> output; // nothing: the file stays as it is
};

// gtest builds each instance's name from this, so every case name in a suite must be unique and
// made only of letters, digits and underscores.
std::string caseName(const testing::TestParamInfo<TextCase>& info) {
    return info.param.name;
}

class M3UText : public testing::TestWithParam<TextCase> {};

// Only a line whose very first character is '#' goes; a hash later in the line or after a blank
// stays. Any of \n, \r or \r\n ends a line, and every kept line, the last one too, is written with
// \r\n. When no line is dropped the result is empty even though the line breaks would differ, and
// when every line is dropped the result is an empty string rather than nothing.
TEST_P(M3UText, DropsLinesStartingWithHash) {
    EXPECT_EQ(cleanM3UText(GetParam().input), GetParam().output);
}

// The NUL case passes explicit lengths (11 and 9) to std::string so that the embedded zero byte is
// not taken as the end of the literal.
INSTANTIATE_TEST_SUITE_P(
    Cases, M3UText,
    testing::Values(
        TextCase{"ExtendedPlaylist", "#EXTM3U\r\n#EXTINF:123,A - B\r\na.mp3\r\n#EXTINF:5,C\r\nsub\\c.mp3\r\n",
                 "a.mp3\r\nsub\\c.mp3\r\n"},
        TextCase{"PlainPlaylistWithoutHash", "a.mp3\nb.mp3\n", std::nullopt},
        TextCase{"HashOnlyInsideLines", "a#1.mp3\nb.mp3 # x\n", std::nullopt},
        TextCase{"LineBreaksOfEveryKindBecomeCrLf", "#x\na\rb\r\nc", "a\r\nb\r\nc\r\n"},
        TextCase{"EmptyLinesStay", "#EXTM3U\n\na.mp3\n\n", "\r\na.mp3\r\n\r\n"},
        TextCase{"OnlyComments", "#EXTM3U\n#EXTINF:1,x\n", ""},
        TextCase{"IndentedHashIsNoComment", " #x\n#y\n", " #x\r\n"},
        TextCase{"NulBytesAreKept", std::string("#c\na\0b.mp3\n", 11), std::string("a\0b.mp3\r\n", 9)},
        TextCase{"EmptyFile", "", std::nullopt}),
    caseName);

class PLSText : public testing::TestWithParam<TextCase> {};

// Within the first section named playlist, in any letter case, a TitleN or LengthN key goes when N
// lies from 1 to NumberOfEntries. Key names are compared without regard to case or surrounding
// blanks, and other lines, including their own line breaks, are kept as they are. The count may
// stand below the titles it governs, and a missing or unreadable count means that nothing goes.
TEST_P(PLSText, DropsTitlesAndLengthsUpToTheEntryCount) {
    EXPECT_EQ(cleanPLSText(GetParam().input), GetParam().output);
}

// The count is read like parseIniInteger, so "$A" is 10 and Title10 goes, while "2x" reads as 0. A
// key with an empty or blank value stays, Title01 is no match for entry 1, and of two equal keys
// only the first goes. A last line without a break is dropped whole, so in that case the text ends
// with the preceding "\n".
INSTANTIATE_TEST_SUITE_P(
    Cases, PLSText,
    testing::Values(
        TextCase{"TitleAboveTheCountStays",
                 "[playlist]\r\nFile1=a.mp3\r\nTitle1=A\r\nFile2=b.mp3\r\nTitle3=C\r\nNumberOfEntries=2\r\n",
                 "[playlist]\r\nFile1=a.mp3\r\nFile2=b.mp3\r\nTitle3=C\r\nNumberOfEntries=2\r\n"},
        TextCase{"TitlesAndLengthsGo",
                 "[playlist]\nNumberOfEntries=2\nFile1=a\nTitle1=A\nLength1=10\nFile2=b\nTitle2=B\nLength2=-"
                 "1\nVersion=2\n",
                 "[playlist]\nNumberOfEntries=2\nFile1=a\nFile2=b\nVersion=2\n"},
        TextCase{"NamesWithoutRegardToCaseAndBlanks", "[PlayList]\n numberofentries = 1 \n TITLE1 = x \n",
                 "[PlayList]\n numberofentries = 1 \n"},
        TextCase{"EmptyValueStays", "[playlist]\nNumberOfEntries=1\nTitle1=\nLength1=  \n", std::nullopt},
        TextCase{"LeadingZeroIsAnotherKey", "[playlist]\nNumberOfEntries=1\nTitle01=x\n", std::nullopt},
        TextCase{"MissingCountMeansNone", "[playlist]\nTitle1=x\n", std::nullopt},
        TextCase{"CountThatIsNoNumberMeansNone", "[playlist]\nNumberOfEntries=2x\nTitle1=x\n", std::nullopt},
        TextCase{"HexadecimalCount", "[playlist]\nNumberOfEntries=$A\nTitle10=x\n",
                 "[playlist]\nNumberOfEntries=$A\n"},
        TextCase{"HugeCountIsQuick", "[playlist]\nNumberOfEntries=2147483647\nTitle2000000000=x\nFile1=a\n",
                 "[playlist]\nNumberOfEntries=2147483647\nFile1=a\n"},
        TextCase{"OtherSectionsUntouched",
                 "[other]\nTitle1=x\n[playlist]\nNumberOfEntries=1\nTitle1=y\n[more]\nTitle1=z\n",
                 "[other]\nTitle1=x\n[playlist]\nNumberOfEntries=1\n[more]\nTitle1=z\n"},
        TextCase{"OnlyTheFirstPlaylistSectionCounts", "[playlist]\nNumberOfEntries=1\n[playlist]\nTitle1=y\n",
                 std::nullopt},
        TextCase{"OnlyTheFirstOfTwoEqualKeysGoes", "[playlist]\nNumberOfEntries=1\nTitle1=a\nTitle1=b\n",
                 "[playlist]\nNumberOfEntries=1\nTitle1=b\n"},
        TextCase{"LastLineWithoutBreak", "[playlist]\nNumberOfEntries=1\nLength1=5",
                 "[playlist]\nNumberOfEntries=1\n"},
        TextCase{"NoPlaylistSection", "Title1=x\nNumberOfEntries=1\n", std::nullopt}),
    caseName);

// Decimal, "0x" and "$" hexadecimal are accepted. "$FFFFFFFF" wraps to -1 as a 32-bit value, while
// a decimal value past the int32 range, an empty text or trailing junk all give 0.
TEST(IniInteger, ReadsLikeTheIniReader) {
    EXPECT_EQ(parseIniInteger("12"), 12);
    EXPECT_EQ(parseIniInteger("-3"), -3);
    EXPECT_EQ(parseIniInteger("0x10"), 16);
    EXPECT_EQ(parseIniInteger("$FFFFFFFF"), -1);
    EXPECT_EQ(parseIniInteger("2147483648"), 0);
    EXPECT_EQ(parseIniInteger(""), 0);
    EXPECT_EQ(parseIniInteger("1 2"), 0);
}

class PlaylistFileTest : public testing::Test {
protected:
    test::TempDir dir;
    test::RecordingMessages messages;
    TagEngine engine{messages};
};

// Mode 0600 must survive the rewrite, FileModified must be set, and no temporary file may remain
// in the folder afterwards.
TEST_F(PlaylistFileTest, M3URewriteKeepsModeAndSetsModified) {
    test::writeFile(dir / "l.m3u", "#EXTM3U\na.mp3\n", 0600);
    ASSERT_TRUE(engine.CleanM3UFile(dir / "l.m3u").has_value());
    EXPECT_EQ(test::readFile(dir / "l.m3u"), "a.mp3\r\n");
    EXPECT_EQ(test::modeOf(dir / "l.m3u"), 0600u);
    EXPECT_TRUE(engine.FileModified);
    EXPECT_EQ(test::temporariesIn(dir.path()), std::vector<std::string>());
}

// Neither file needs a change, so FileModified stays false across both calls, and the M3U keeps
// its "\n" instead of being rewritten with "\r\n".
TEST_F(PlaylistFileTest, UnchangedPlaylistIsNotModified) {
    test::writeFile(dir / "l.m3u", "a#.mp3\n");
    test::writeFile(dir / "l.pls", "[playlist]\nNumberOfEntries=1\nFile1=a\n");
    ASSERT_TRUE(engine.CleanM3UFile(dir / "l.m3u").has_value());
    ASSERT_TRUE(engine.CleanPLSFile(dir / "l.pls").has_value());
    EXPECT_FALSE(engine.FileModified);
    EXPECT_EQ(test::readFile(dir / "l.m3u"), "a#.mp3\n");
}

// With NumberOfEntries=2, Title1 is in range and goes, while Title3 stays even though the count
// comes after both titles.
TEST_F(PlaylistFileTest, PLSFileLosesTitle1Only) {
    test::writeFile(dir / "l.pls", "[playlist]\r\nTitle1=A\r\nTitle3=C\r\nNumberOfEntries=2\r\n");
    ASSERT_TRUE(engine.CleanPLSFile(dir / "l.pls").has_value());
    EXPECT_EQ(test::readFile(dir / "l.pls"), "[playlist]\r\nTitle3=C\r\nNumberOfEntries=2\r\n");
    EXPECT_TRUE(engine.FileModified);
}

// A file that cannot be opened yields an error rather than a value, and that error must carry a
// non-empty text.
TEST_F(PlaylistFileTest, UnreadablePlaylistEndsTheRun) {
    const auto result = engine.CleanM3UFile(dir / "missing.m3u");
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(result.error().text.empty());
}

} // namespace
} // namespace strimmo
