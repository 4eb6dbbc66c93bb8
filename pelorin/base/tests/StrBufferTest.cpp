// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/StrBuffer.h"

#include "pelorin/base/tests/CaseName.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using s::test::PrintTo;

using s::col::Direction;
using s::str::StrBuffer;

// Maps each UTF-16 unit below 0x80 to its ASCII character and any other unit to '?', giving
// readable narrow text.
std::string narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Empty buffers all answer one shared terminated text and own no block; free() returns a buffer to
// that state, with capacity 0.
TEST(StrBufferStorage, EmptyBufferAnswersASharedTerminatedText) {
    StrBuffer never;
    StrBuffer other;
    ASSERT_NE(never.text(), nullptr);
    EXPECT_EQ(never.text()[0], u'\0');
    EXPECT_EQ(never.buffer(), nullptr) << "no storage is made just to answer the text";
    EXPECT_EQ(never.text(), other.text());

    StrBuffer freed(u"gone");
    freed.free();
    EXPECT_EQ(freed.text(), never.text());
    EXPECT_EQ(freed.capacity(), 0u);
}

TEST(StrBufferStorage, GrowsByTheRuleAndKeepsRoomForTheTerminator) {
    StrBuffer text;
    text.append(u'a');
    // The first append allocates a block of 100 units.
    EXPECT_EQ(text.capacity(), 100u);
    // 99 more units fill the block exactly: length 100, capacity 100, so no growth yet.
    text.append(char16_t{u'b'}, 99);
    EXPECT_EQ(text.capacity(), 100u);
    // Full to the last unit: the terminator goes into the extra unit of the
    // block (AddressSanitizer would catch a block without it).
    EXPECT_EQ(text.text()[100], u'\0');
    text.append(u'c');
    // The 101st unit triggers growth by a factor of three: 100 becomes 300.
    EXPECT_EQ(text.capacity(), 300u);

    StrBuffer exact;
    // reserve asks for exactly 3 units, with no rounding up to the 100 minimum.
    exact.reserve(3);
    exact.append(u"xyz");
    EXPECT_EQ(exact.capacity(), 3u);
    EXPECT_EQ(std::u16string(exact.text()), u"xyz");
    // grow from a capacity of 3 goes straight to the 100 minimum.
    exact.grow();
    EXPECT_EQ(exact.capacity(), 100u);
    // Tripling 100 gives 300, which is below 301, so growth triples again, to 900.
    exact.ensure(301);
    EXPECT_EQ(exact.capacity(), 900u);
    // clear empties the text but keeps the block.
    exact.clear();
    EXPECT_EQ(exact.capacity(), 900u);
    EXPECT_EQ(exact.length(), 0u);
}

TEST(StrBufferStorage, AppendingItsOwnTextSurvivesGrowth) {
    StrBuffer text;
    text.append(char16_t{u'x'}, 100);
    // The view points into the old block; moving from 100 to 300 units reallocates it, so the copy
    // must be taken from the source before the old block is freed.
    text.append(text.view()); // the block moves while copying
    EXPECT_EQ(text.length(), 200u);
    // set and insert are also handed views into the buffer's own text, which they overwrite or
    // shift while copying.
    text.set(text.view().substr(150));
    EXPECT_EQ(text.view(), std::u16string(50, u'x'));
    text.insert(0, text.view().substr(0, 2));
    EXPECT_EQ(text.length(), 52u);
}

TEST(StrBufferStorage, CopiesAreDeepAndMovesTakeTheBlock) {
    StrBuffer original(u"song");
    StrBuffer copy = original;
    copy.append(u".mp3");
    EXPECT_EQ(original, u"song");
    EXPECT_EQ(copy, u"song.mp3");
    // The move hands over the block pointer itself instead of copying the text.
    const char16_t* block = copy.buffer();
    StrBuffer moved = std::move(copy);
    EXPECT_EQ(moved.buffer(), block);
    EXPECT_EQ(moved, u"song.mp3");
}

// One character, with the results expected from the single-unit lower and upper accessors.
struct CharCase {
    const char* name;
    char16_t in;
    char16_t lower;
    char16_t upper;
};

class AsciiFolding : public testing::TestWithParam<CharCase> {};

// Only A-Z and a-z are folded; '@' and '[' sit directly before 'A' and after 'Z', so they check
// the range edges, and umlauts stay unchanged.
TEST_P(AsciiFolding, FoldsOnlyAsciiLetters) {
    StrBuffer text;
    text.append(GetParam().in);
    EXPECT_EQ(text.charAt(0), GetParam().in);
    EXPECT_EQ(text.charAtLower(0), GetParam().lower);
    EXPECT_EQ(text.charAtUpper(0), GetParam().upper);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, AsciiFolding,
    testing::Values(CharCase{"UpperQ", u'Q', u'q', u'Q'}, CharCase{"LowerZ", u'z', u'z', u'Z'},
                    CharCase{"UmlautUpper", u'Ä', u'Ä', u'Ä'}, CharCase{"UmlautLower", u'ä', u'ä', u'ä'},
                    CharCase{"BracketAfterZ", u'[', u'[', u'['}, CharCase{"AtBeforeA", u'@', u'@', u'@'},
                    CharCase{"Digit", u'7', u'7', u'7'}),
    [](const auto& info) { return std::string(info.param.name); });

// Whole-text toLower and toUpper map non-ASCII letters too, but one unit always becomes one unit,
// so ß is left as it is.
TEST(StrBufferCase, WholeTextMappingCoversUnicodeLetters) {
    StrBuffer text(u"ÄBC Straße ΣΑΣ");
    text.toLower();
    EXPECT_EQ(text, u"äbc straße σασ");
    text.toUpper();
    EXPECT_EQ(text, u"ÄBC STRAßE ΣΑΣ") << "one unit maps to one unit: ß stays";

    StrBuffer title(u"hELLO wORLD");
    // toLowerCapitalised lowercases everything, then raises the first letter only when it is
    // ASCII.
    title.toLowerCapitalised();
    EXPECT_EQ(title, u"Hello world");
    StrBuffer umlaut(u"ÄRGER");
    umlaut.toLowerCapitalised();
    EXPECT_EQ(umlaut, u"ärger") << "only an ASCII first letter is capitalised";

    // A surrogate pair is left unchanged by the case mapping.
    StrBuffer pair(u"\xD83C\xDFB5");
    pair.toUpper();
    EXPECT_EQ(pair, u"\xD83C\xDFB5") << "surrogates are left alone";
}

struct CompareCase {
    const char* name;
    std::u16string a;
    std::u16string b;
    int expected;
};

class CompareIgnoreCase : public testing::TestWithParam<CompareCase> {};

// compareIgnoreCase returns -1, 0 or 1; when one text is a prefix of the other, the shorter one
// sorts first.
TEST_P(CompareIgnoreCase, ComparesFoldedUnitsThenLength) {
    EXPECT_EQ(StrBuffer(GetParam().a).compareIgnoreCase(GetParam().b), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CompareIgnoreCase,
    testing::Values(CompareCase{"SameLetters", u"abc", u"ABC", 0}, CompareCase{"Smaller", u"abc", u"ABD", -1},
                    CompareCase{"Greater", u"b", u"A", 1}, CompareCase{"ShorterFirst", u"ab", u"ABC", -1},
                    CompareCase{"LongerLast", u"abc", u"AB", 1}, CompareCase{"Umlauts", u"Äb", u"äB", 0},
                    CompareCase{"BothEmpty", u"", u"", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StrBufferSearch, FindsCharactersExactlyOrWithAsciiFolding) {
    const StrBuffer text(u"Track Ä q.MP3");
    // The indices count from 0: T=0, k=4, Ä=6, q=8, '.'=9, P=11.
    EXPECT_EQ(text.indexOf(u'q'), 8u);
    EXPECT_FALSE(text.indexOf(u'Q').has_value());
    EXPECT_EQ(text.indexOfIgnoreCase(u'Q'), 8u);
    // The search starts at index 1, so the only T (index 0) is skipped and the result is empty.
    EXPECT_EQ(text.indexOfIgnoreCase(u'T', 1), std::nullopt);
    EXPECT_EQ(text.indexOfIgnoreCase(u'K', 1), 4u);
    EXPECT_FALSE(text.indexOfIgnoreCase(u'ä').has_value()) << "non-ASCII letters are not folded";
    // indexOfAny returns the first position holding any of the given units: Ä at 6, or '.' at 9
    // when the search starts at 7.
    EXPECT_EQ(text.indexOfAny(u".Ä"), 6u);
    EXPECT_EQ(text.indexOfAny(u".Ä", 7), 9u);
    EXPECT_EQ(text.indexOfAnyIgnoreCase(u"p", 0), 11u);
    EXPECT_FALSE(text.indexOfAny(u"xyz").has_value());
}

// The Int64Min case has a magnitude that does not fit in a positive int64, so it checks the most
// negative value.
struct DecimalCase {
    const char* name;
    std::int64_t value;
    std::u16string text;
};

class Decimal : public testing::TestWithParam<DecimalCase> {};

TEST_P(Decimal, AppendsAndSetsTheValue) {
    StrBuffer text(u"n=");
    text.appendDecimal(GetParam().value);
    EXPECT_EQ(text, u"n=" + GetParam().text);
    text.setDecimal(GetParam().value);
    EXPECT_EQ(text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, Decimal,
                         testing::Values(DecimalCase{"Zero", 0, u"0"}, DecimalCase{"MinusFive", -5, u"-5"},
                                         DecimalCase{"Large", 4294967296, u"4294967296"},
                                         DecimalCase{"Int64Max", std::numeric_limits<std::int64_t>::max(),
                                                     u"9223372036854775807"},
                                         DecimalCase{"Int64Min", std::numeric_limits<std::int64_t>::min(),
                                                     u"-9223372036854775808"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Decimal, AppendMakesRoomForAFullNumberFirst) {
    StrBuffer text;
    text.appendDecimal(1);
    // appendDecimal first makes room for 256 more units; 256 exceeds the 100 minimum, so capacity
    // grows by tripling, to 300.
    EXPECT_EQ(text.capacity(), 300u) << "room for 256 more units, by the growth rule";
}

// Four threads format numbers at once, each checking setDecimal against a freshly made
// appendDecimal result; any state shared between the calls would show up as a failure count.
TEST(Decimal, SetDecimalFromManyThreadsKeepsEachValue) {
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            StrBuffer text;
            for (std::int64_t i = 0; i < 2000; ++i) {
                // The multiplier keeps each thread's values distinct, and t separates the threads.
                const std::int64_t value = i * 1000003 + t;
                text.setDecimal(value);
                if (text.view() != StrBuffer().appendDecimal(value).view())
                    ++failures[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, (std::vector<int>{0, 0, 0, 0}));
}

// Each element gives two lower-case digits per byte of its width, with leading zeros; a count of 0
// appends nothing, and setHex replaces the existing text.
TEST(Hex, EachWidthHasItsFixedNumberOfLowerCaseDigits) {
    const std::uint8_t bytes[] = {0x0A, 0xFF};
    EXPECT_EQ(StrBuffer().appendHex(bytes, 2), u"0aff");
    const std::uint16_t shorts[] = {0x000A, 0xBEEF};
    EXPECT_EQ(StrBuffer().appendHex(shorts, 2), u"000abeef");
    const std::uint32_t words[] = {0xDEADBEEF, 1};
    EXPECT_EQ(StrBuffer().appendHex(words, 2), u"deadbeef00000001");
    const std::uint64_t longs[] = {0x0123456789ABCDEFull, 0};
    EXPECT_EQ(StrBuffer().appendHex(longs, 2), u"0123456789abcdef0000000000000000");
    EXPECT_EQ(StrBuffer(u"x").appendHex(bytes, 0), u"x");

    StrBuffer text(u"old");
    text.setHex(bytes, 1);
    EXPECT_EQ(text, u"0a");
}

TEST(StrBufferEditing, AppendInsertRemoveAndReverse) {
    StrBuffer text;
    // Each append returns the buffer, so calls chain; appendLatin1 widens each byte to one unit.
    text.append(u"mp").append(u'3').appendLatin1(" file");
    EXPECT_EQ(text, u"mp3 file");
    text.insert(0, u"an ");
    text.insert(text.length(), u"!");
    EXPECT_EQ(text, u"an mp3 file!");
    // Removes 4 units from index 2: " mp3" goes, leaving "an file!".
    text.remove(2, 4);
    EXPECT_EQ(text, u"an file!");
    text.reverse();
    EXPECT_EQ(text, u"!elif na");
    EXPECT_EQ(narrow(text.view()), "!elif na");
}

// Iterators are objects the caller must release; iteratorFromEnd walks from the last unit toward
// the first.
TEST(StrBufferIterator, WalksUnitsBothWays) {
    const StrBuffer text(u"abc");
    std::u16string seen;
    auto* forward = text.iteratorFromStart();
    while (forward->hasNext())
        seen += forward->nextChar();
    forward->release();
    EXPECT_EQ(seen, u"abc");

    seen.clear();
    auto* backward = text.iteratorFromEnd();
    while (backward->hasNext())
        seen += backward->nextChar();
    backward->release();
    EXPECT_EQ(seen, u"cba");

    // A backward iterator at position 2 first yields the unit before that position, index 1.
    auto* middle = text.iteratorAt(2, Direction::Backward);
    EXPECT_EQ(middle->nextChar(), u'b');
    middle->release();
}

TEST(StrBufferStream, BytesGoInAsUnitsAndComeOutFromTheReadPosition) {
    StrBuffer text;
    const char16_t units[] = {u'h', u'i'};
    std::uint8_t bytes[5];
    std::memcpy(bytes, units, 4);
    bytes[4] = 0x41;
    // write reads the bytes as native-order UTF-16 units and returns the number of bytes consumed:
    // 4 of 5, because the odd last byte forms no unit.
    EXPECT_EQ(text.write(bytes, 5), 4u) << "an odd trailing byte is no unit";
    EXPECT_EQ(text, u"hi");

    std::uint8_t out[3];
    std::size_t count = 0;
    // read copies bytes from a read position that advances: 3 of the 4 bytes, then the last 1,
    // then false once nothing is left.
    EXPECT_TRUE(text.read(out, 3, count));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::memcmp(out, units, 3), 0);
    EXPECT_TRUE(text.read(out, 3, count));
    EXPECT_EQ(count, 1u);
    EXPECT_FALSE(text.read(out, 3, count));
}

// A buffer released to the pool comes back emptied but keeps its grown block, so the capacity
// matches.
TEST(StrBufferPool, ReleasedBufferComesBackEmptyWithItsStorage) {
    StrBuffer* text = StrBuffer::take(u"temporary");
    text->append(char16_t{u'x'}, 500);
    const std::size_t capacity = text->capacity();
    text->release();
    StrBuffer* again = StrBuffer::take();
    EXPECT_EQ(again, text);
    EXPECT_TRUE(again->isEmpty());
    EXPECT_EQ(again->capacity(), capacity);
    again->release();
}

} // namespace
