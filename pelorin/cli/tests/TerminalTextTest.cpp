// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/cli/TerminalText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

namespace pelorin::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Expected terminal column count for a UTF-8 text.
struct WidthCase {
    const char* name;
    std::string text;
    int columns;
};

class DisplayWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(DisplayWidth, CountsColumnsNotBytes) {
    EXPECT_EQ(displayWidth(GetParam().text), GetParam().columns);
}

// Wide East Asian letters, fullwidth forms and the emoji take two columns, combining marks and
// controls none, and each broken byte one.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayWidth,
    ::testing::Values(WidthCase{"Ascii", "song.mp3", 8}, WidthCase{"Latin", "Grüße", 5},
                      WidthCase{"Japanese", "日本語", 6}, WidthCase{"Hangul", "한국", 4},
                      WidthCase{"FullwidthLetters", "ＡＢ", 4},
                      WidthCase{"CombiningAccent", "e\xCC\x81t\xC3\xA9", 3}, // é as e + U+0301, then é
                      WidthCase{"Emoji", "\xF0\x9F\x8E\xB5", 2},             // U+1F3B5
                      WidthCase{"BrokenBytesOneEach", "a\xE9\xFF", 3},
                      WidthCase{"TruncatedSequence", "\xE6\x97", 2},
                      WidthCase{"ControlsTakeNone", "a\tb", 2}),
    [](const ::testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

// One text fitted both ways: middle keeps the start and the end around "…", end keeps only the
// start; the ellipsis counts as one column.
struct FitCase {
    const char* name;
    std::string text;
    int columns;
    std::string middle;
    std::string end;
};

class FitText : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitText, InTheMiddleOrAtTheEnd) {
    const std::string middle = fitMiddle(GetParam().text, GetParam().columns);
    const std::string end = fitEnd(GetParam().text, GetParam().columns);
    EXPECT_EQ(middle, GetParam().middle);
    EXPECT_EQ(end, GetParam().end);
    EXPECT_LE(displayWidth(middle), GetParam().columns);
    EXPECT_LE(displayWidth(end), GetParam().columns);
}

// KeepsTheExtension: "a lo", "…" and "e.mp3" make 4+1+5 = 10 columns; WideLettersWhole stops at 9,
// since one more wide letter would give 11; with one column only the ellipsis fits, with none
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitText,
    ::testing::Values(FitCase{"FitsAsItIs", "short.mp3", 9, "short.mp3", "short.mp3"},
                      FitCase{"KeepsTheExtension", "a long name.mp3", 10, "a lo…e.mp3", "a long na…"},
                      // A wide letter that would pass the limit is left out, not split.
                      FitCase{"WideLettersWhole", "日本語の名前.mp3", 10, "日本….mp3", "日本語の…"},
                      FitCase{"MarksStayWithTheirLetter",
                              "e\xCC\x81"
                              "e\xCC\x81"
                              "e\xCC\x81"
                              "e\xCC\x81",
                              3, "e\xCC\x81…e\xCC\x81",
                              "e\xCC\x81"
                              "e\xCC\x81…"},
                      FitCase{"OneColumn", "abc", 1, "…", "…"}, FitCase{"NoColumns", "abc", 0, "", ""}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(WithoutControls, NoCursorMovesOrLineEndsFromAName) {
    // Each control becomes one '?', the two-byte one included, while printable bytes after an
    // escape byte, such as "[2J", stay.
    EXPECT_EQ(withoutControls("a\nb\rc\x1B[2Jd\x7F\xC2\x9B"
                              "e日"),
              "a?b?c?[2Jd??e日");
    // A valid multibyte sequence that is no control passes through unchanged.
    EXPECT_EQ(withoutControls("caf\xEF\xBF\xBD.wav"), "caf\xEF\xBF\xBD.wav");
}

struct LineCase {
    const char* name;
    int columns;
    std::string expected;
};

class ProgressLineFits : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLineFits, TheTerminal) {
    ProgressLine line;
    // Half done, so half the bar's cells are filled: 15 of 30 when wide, 5 of 10 at 40 columns.
    line.overall = 0.5;
    line.number = 2;
    line.count = 3;
    line.name = "a very long recording name 日本語の録音.mp3";
    line.percent = 40;
    const std::string text = progressLine(line, GetParam().columns);
    EXPECT_EQ(text, GetParam().expected);
    // The line must stay narrower than the terminal; max keeps the bound at least 1.
    EXPECT_LT(displayWidth(text), std::max(GetParam().columns, 1));
}

// At 24 columns the name is dropped and a 17-cell bar fills the rest, 23 columns in all; at 8 only
// the count fits, and at 3 even the count is cut to "2…".
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressLineFits,
    ::testing::Values(
        LineCase{"Wide", 200,
                 "[###############...............] 2/3  a very long recording name 日本語の録音.mp3 40%"},
        // The bar gives way first, down to ten places...
        LineCase{"Eighty", 80,
                 "[###########............] 2/3  a very long recording name 日本語の録音.mp3 40%"},
        // ...then the name is shortened in the middle, keeping its end...
        LineCase{"Forty", 40, "[#####.....] 2/3  a very …録音.mp3 40%"},
        // ...then the name goes, then the bar.
        LineCase{"TooNarrowForAName", 24, "[########.........] 2/3"}, LineCase{"TooNarrowForABar", 8, "2/3"},
        LineCase{"Tiny", 3, "2…"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(ProgressLine, WithoutARunningFileShowsTheBarAlone) {
    ProgressLine line;
    line.overall = 1.0;
    line.number = 3;
    line.count = 3;
    // An empty name shows no name or percent, and a finished run fills all 30 cells, the widest
    // bar, even with 80 columns to spare.
    EXPECT_EQ(progressLine(line, 80), "[##############################] 3/3");
}

TEST(TerminalColumns, NoneForAFile) {
    std::FILE* file = std::tmpfile();
    // A file that is no terminal gives 0 columns.
    EXPECT_EQ(terminalColumns(file), 0);
    std::fclose(file);
}

} // namespace
} // namespace pelorin::cli
