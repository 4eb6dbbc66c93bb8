// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/XmlNode.h"

#include "platform/Text.h"
#include "platform/tests/TestSupport.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <string_view>

namespace {

using s::str::StrBuffer;
using s::xml::Node;

// Tests compare UTF-8 std::string values, which gtest can print when an expectation fails.
std::string utf8(std::u16string_view text) {
    return platform::toUtf8(text);
}

// A node from the pool, given back at the end of the test.
struct PooledNode {
    // Node::take is paired with release in the destructor, so the node goes back to the pool even
    // when an ASSERT returns from the test early.
    PooledNode() : node(Node::take()) {}
    ~PooledNode() { node->release(); }
    Node* operator->() { return node; }
    Node& operator*() { return *node; }
    // Public so that a test can compare addresses and walk the tree from the root pointer itself.
    Node* node;
};

// One input, with what decodeAttributeValue and decodeText each should make of it.
struct DecodeCase {
    const char* name;
    std::u16string_view raw;
    std::u16string_view attribute;
    std::u16string_view text;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, DecodesAsAttributeAndAsText) {
    const DecodeCase& c = GetParam();
    // The buffer starts non-empty, and the second call reuses the first call's output. So each
    // expectation also shows that a decoder replaces the buffer's contents rather than appending
    // to them.
    StrBuffer out(u"left over");
    s::xml::decodeAttributeValue(c.raw, out);
    EXPECT_EQ(utf8(out.view()), utf8(c.attribute));
    s::xml::decodeText(c.raw, out);
    EXPECT_EQ(utf8(out.view()), utf8(c.text));
}

// From these cases, attributes decode only &amp; &lt; &quot; &#13; &#10; and keep every blank.
// Text decodes &amp; &lt; &gt; &#13; &#10;, and turns &#160; into a plain space, but leaves &quot;
// alone. Text then trims raw tab, line feed, carriage return and space from both ends, and U+3000
// only from the end. A character made by a reference stops the trim: "x&#10; \t" gives "x\n".
// Decoding is one pass, so "&amp;lt;" gives "&lt;", and unknown or unterminated references stay as
// written.
INSTANTIATE_TEST_SUITE_P(
    Xml, DecodeTest,
    ::testing::Values(DecodeCase{"Amp", u"a&amp;b", u"a&b", u"a&b"}, DecodeCase{"Lt", u"&lt;x", u"<x", u"<x"},
                      DecodeCase{"GtOnlyInText", u"x&gt;", u"x&gt;", u"x>"},
                      DecodeCase{"QuotOnlyInAttributes", u"&quot;q&quot;", u"\"q\"", u"&quot;q&quot;"},
                      DecodeCase{"CarriageReturn", u"a&#13;b", u"a\rb", u"a\rb"},
                      DecodeCase{"LineFeed", u"a&#10;b", u"a\nb", u"a\nb"},
                      DecodeCase{"NoBreakSpaceIsPlainSpaceInText", u"a&#160;b", u"a&#160;b", u"a b"},
                      DecodeCase{"OtherReferencesKept", u"&#32;&apos;&#xA;&nbsp;", u"&#32;&apos;&#xA;&nbsp;",
                                 u"&#32;&apos;&#xA;&nbsp;"},
                      DecodeCase{"OnePassOnly", u"&amp;lt;", u"&lt;", u"&lt;"},
                      DecodeCase{"UnterminatedReference", u"a&amp", u"a&amp", u"a&amp"},
                      DecodeCase{"LoneAmpersand", u"&", u"&", u"&"},
                      DecodeCase{"LeadingBlanksTrimmedInTextOnly", u"\t\n\r x", u"\t\n\r x", u"x"},
                      DecodeCase{"TrailingBlanksTrimmed", u"x \n\u3000\t\r", u"x \n\u3000\t\r", u"x"},
                      DecodeCase{"LeadingIdeographicSpaceKept", u"\u3000x", u"\u3000x", u"\u3000x"},
                      DecodeCase{"OtherControlsKept", u"x\v\f", u"x\v\f", u"x\v\f"},
                      DecodeCase{"SignificantTrailingSpace", u"Convert to:&#160;", u"Convert to:&#160;",
                                 u"Convert to: "},
                      DecodeCase{"RawTrailingSpaceDropped", u"Convert to: ", u"Convert to: ", u"Convert to:"},
                      DecodeCase{"SignificantLeadingSpace", u"&#160; x", u"&#160; x", u"  x"},
                      DecodeCase{"TrimStopsAtLineFeedReference", u"x&#10; \t", u"x\n \t", u"x\n"},
                      DecodeCase{"RawBlankBeforeReferenceKept", u"x &#13;", u"x \r", u"x \r"},
                      DecodeCase{"OnlyBlanks", u" \t ", u" \t ", u""}, DecodeCase{"Empty", u"", u"", u""}),
    [](const auto& info) { return std::string(info.param.name); });

// One input and what toInt32, toUInt32 and toInt64 should each return for it.
struct NumberCase {
    const char* name;
    std::u16string_view raw;
    std::int32_t asInt32;
    std::uint32_t asUInt32;
    std::int64_t asInt64;
};

class NumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTest, ConvertsLikeTheWideCLibrary) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(s::xml::toInt32(c.raw), c.asInt32);
    EXPECT_EQ(s::xml::toUInt32(c.raw), c.asUInt32);
    EXPECT_EQ(s::xml::toInt64(c.raw), c.asInt64);
}

constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::uint32_t kUIntMax = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// From these cases, leading blanks are skipped, one sign is read, and decimal digits are read up
// to the first non-digit. No digits gives 0, and "0x10" reads only its 0. toInt32 and toInt64
// clamp to their limits. toUInt32 wraps a negative value modulo 2^32 ("-7" gives 4294967289,
// "-2147483649" gives 2147483647), but any magnitude above 4294967295, of either sign, gives
// 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Xml, NumberTest,
    ::testing::Values(NumberCase{"Plain", u"609450", 609450, 609450, 609450},
                      NumberCase{"LeadingBlanksAndSign", u" \t\n-7", -7, 4294967289u, -7},
                      NumberCase{"PlusSign", u"+5", 5, 5, 5},
                      NumberCase{"StopsAtFirstNonDigit", u"12x3", 12, 12, 12},
                      NumberCase{"BlankInside", u"1 2", 1, 1, 1}, NumberCase{"NoDigits", u"abc", 0, 0, 0},
                      NumberCase{"Empty", u"", 0, 0, 0}, NumberCase{"HexIsNotRead", u"0x10", 0, 0, 0},
                      NumberCase{"SignOnly", u"-", 0, 0, 0},
                      NumberCase{"Int32Limit", u"2147483647", kIntMax, 2147483647u, 2147483647},
                      NumberCase{"AboveInt32", u"2147483648", kIntMax, 2147483648u, 2147483648},
                      NumberCase{"Int32Minimum", u"-2147483648", kIntMin, 2147483648u, -2147483648LL},
                      NumberCase{"BelowInt32", u"-2147483649", kIntMin, 2147483647u, -2147483649LL},
                      NumberCase{"AboveUInt32", u"4294967296", kIntMax, kUIntMax, 4294967296LL},
                      NumberCase{"Int64Minimum", u"-9223372036854775808", kIntMin, kUIntMax, kInt64Min},
                      NumberCase{"AboveUInt64", u"99999999999999999999", kIntMax, kUIntMax, kInt64Max},
                      NumberCase{"BelowInt64", u"-99999999999999999999", kIntMin, kUIntMax, kInt64Min}),
    [](const auto& info) { return std::string(info.param.name); });

// One text and the bool toBool should return for it.
struct BoolCase {
    const char* name;
    std::u16string_view text;
    bool value;
};

class BoolTest : public ::testing::TestWithParam<BoolCase> {};

// True only when the text starts with '1' or with lower-case "true". Nothing is skipped first, so
// "10" and "trueish" are true while " 1" and "True" are false.
TEST_P(BoolTest, TrueOnlyForOneOrLowerCaseTrue) {
    EXPECT_EQ(s::xml::toBool(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Xml, BoolTest,
    ::testing::Values(BoolCase{"One", u"1", true}, BoolCase{"OneAndMore", u"10", true},
                      BoolCase{"True", u"true", true}, BoolCase{"TruePrefix", u"trueish", true},
                      BoolCase{"Capitalised", u"True", false}, BoolCase{"UpperCase", u"TRUE", false},
                      BoolCase{"Zero", u"0", false}, BoolCase{"Yes", u"yes", false},
                      BoolCase{"LeadingBlank", u" 1", false}, BoolCase{"Empty", u"", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlNode, EmptyElementWithAttributeHasNoChildren) {
    PooledNode node;
    const std::u16string_view text = u"<a x=\"1\"/>tail";
    // parse answers how many UTF-16 units it consumed: "<a x=\"1\"/>" is 10 units, leaving "tail"
    // for a later call.
    EXPECT_EQ(node->parse(text), 10u);
    EXPECT_EQ(utf8(node->name()), "a");
    ASSERT_EQ(node->attributes().count(), 1u);
    EXPECT_EQ(node->getInt(u"x", -1), 1);
    EXPECT_EQ(node->childCount(), 0u);
}

TEST(XmlNode, TextChildAndFurtherTextAreKeptApart) {
    PooledNode node;
    node->parse(u"<a>hi<b/>there</a>");
    StrBuffer text;
    // Only the first run, "hi", comes back from textContent. "there" follows the child and stays a
    // separate record.
    EXPECT_EQ(utf8(node->textContent(text).view()), "hi");
    ASSERT_EQ(node->childCount(), 1u);
    EXPECT_EQ(utf8(node->child(0).name()), "b");
    // Both runs of text are unnamed records; no string read finds them.
    ASSERT_EQ(node->attributes().count(), 2u);
    EXPECT_TRUE(node->attributes().at(1).name.isEmpty());
    EXPECT_EQ(utf8(node->attributes().at(1).value.view()), "there");
    EXPECT_EQ(utf8(node->getString(text, u"", u"fallback").view()), "fallback");
    EXPECT_FALSE(node->attributes().find(u"").has_value());
}

TEST(XmlNode, CommentsLeaveNoChild) {
    PooledNode node;
    // The commented-out entry makes no child, so the two real entries sit at indexes 0 and 1.
    node->parse(u"<entries><entry id=\"1\"/>\n<!-- <entry id=\"9\"/> -->\n<entry id=\"2\"/></entries>");
    ASSERT_EQ(node->childCount(), 2u);
    EXPECT_EQ(node->child(0).getInt(u"id", 0), 1);
    EXPECT_EQ(node->child(1).getInt(u"id", 0), 2);
}

TEST(XmlNode, AttributeNamesIgnoreCase) {
    PooledNode node;
    node->parse(u"<entry tagName=\"eng\" engName=\"English\"/>");
    StrBuffer value;
    // getString matches attribute names without regard to case, and a missing name gives the
    // fallback ("none").
    EXPECT_EQ(utf8(node->getString(value, u"TagName", u"").view()), "eng");
    EXPECT_EQ(utf8(node->getString(value, u"ENGNAME", u"").view()), "English");
    EXPECT_EQ(utf8(node->getString(value, u"trueName", u"none").view()), "none");
}

TEST(XmlNode, TypedReadsUseTheRawValueAndFallOnlyWhenMissing) {
    PooledNode node;
    // " 42" reads as 42 because the conversion skips blanks. "abc" is present, so it gives 0, not
    // the fallback 7. "-1" read unsigned wraps to 4294967295. The string read decodes as an
    // attribute does, so &gt; stays escaped.
    node->parse(u"<a n=\" 42\" bad=\"abc\" big=\"-1\" on=\"true\" off=\"TRUE\" s=\"x&amp;y&gt;&quot;\"/>");
    EXPECT_EQ(node->getInt(u"n", 7), 42);
    EXPECT_EQ(node->getInt(u"bad", 7), 0);
    EXPECT_EQ(node->getInt(u"missing", 7), 7);
    EXPECT_EQ(node->getUInt(u"big", 7), 4294967295u);
    EXPECT_EQ(node->getInt64(u"missing", -3), -3);
    EXPECT_TRUE(node->getBool(u"on", false));
    EXPECT_FALSE(node->getBool(u"off", true));
    EXPECT_TRUE(node->getBool(u"missing", true));
    StrBuffer value;
    EXPECT_EQ(utf8(node->getString(value, u"s", u"").view()), "x&y&gt;\"");
}

TEST(XmlNode, TextContentIsDecodedAndTrimmed) {
    PooledNode node;
    // The blanks and line feeds around the text are trimmed, but the space decoded from &#160;
    // survives. Parsing "<eng/>" afterwards leaves no text behind from the first parse.
    node->parse(u"<eng>\n    Convert to:&#160;\n  </eng>");
    StrBuffer text;
    EXPECT_EQ(utf8(node->textContent(text).view()), "Convert to: ");
    node->parse(u"<eng/>");
    EXPECT_EQ(utf8(node->textContent(text).view()), "");
}

struct StructureCase {
    const char* name;
    std::u16string_view text;
    std::size_t end; // position parse() answers
    // The tree, written back in a short form: name[attr=value,...]{text}(children)
    std::string_view tree;
};

// Writes a parsed tree in a compact form that shows names, attributes,
// unnamed text records and children.
std::string describe(const Node& node) {
    std::string out = utf8(node.name());
    const auto& attributes = node.attributes();
    // Records are printed in stored order, named ones as [name=value] and unnamed text runs as
    // {value}. Children follow in parentheses, each written by a recursive call.
    for (std::size_t i = 0; i < attributes.count(); ++i) {
        const auto& record = attributes.at(i);
        if (record.name.isEmpty())
            out += "{" + utf8(record.value.view()) + "}";
        else
            out += "[" + utf8(record.name.view()) + "=" + utf8(record.value.view()) + "]";
    }
    if (node.childCount()) {
        out += "(";
        for (std::size_t i = 0; i < node.childCount(); ++i)
            out += (i ? "," : "") + describe(node.child(i));
        out += ")";
    }
    return out;
}

class StructureTest : public ::testing::TestWithParam<StructureCase> {};

TEST_P(StructureTest, ParsesTo) {
    const StructureCase& c = GetParam();
    PooledNode node;
    EXPECT_EQ(node->parse(c.text), c.end);
    EXPECT_EQ(describe(*node), c.tree);
}

// From these cases, parse skips to the first '<'; with none it consumes everything and leaves an
// empty name ("no tags here" gives 12). Closing tags are not matched by name: "</x>" ends b and
// "</y>" ends a, leaving "z" at unit 15. A name starting with '!' keeps at most three characters
// and runs to "-->", or to the end when there is none, as the DOCTYPE case shows. A NUL stops
// parsing at its position.
INSTANTIATE_TEST_SUITE_P(
    Xml, StructureTest,
    ::testing::Values(StructureCase{"NoElement", u"no tags here", 12, ""},
                      StructureCase{"SkipsToFirstElement", u"junk <b>x</b> tail", 13, "b{x}"},
                      StructureCase{"BlanksAfterOpeningBracket", u"< \ta/>", 6, "a"},
                      StructureCase{"NameEndsAtTabOrLineFeed", u"<a\tx=\"1\"\ny=\"2\"/>", 16, "a[x=1][y=2]"},
                      StructureCase{"BlanksAroundEquals", u"<a x = \"1\" y= \"2\" >t</a>", 24,
                                    "a[x=1][y=2]{t}"},
                      StructureCase{"BlankBeforeSlash", u"<b />", 5, "b"},
                      StructureCase{"SingleQuotesNotRecognised", u"<a x='1' y=\"2\"/>", 16, "a[x=2]"},
                      StructureCase{"StrayEqualsHasNoName", u"<a =\"v\" x=\"1\"/>", 15, "a[x=1]"},
                      StructureCase{"ValueKeptEscaped", u"<a v=\"&lt;&amp;\"/>", 18, "a[v=&lt;&amp;]"},
                      StructureCase{"ClosingNamesNotCompared", u"<a><b>t</x></y>z", 15, "a(b{t})"},
                      StructureCase{"TextRunsBetweenChildren", u"<a>one<b/>two<c/> three </a>", 28,
                                    "a{one}{two}{three }(b,c)"},
                      StructureCase{"TopLevelComment", u"<!-- c --><a/>", 10, "!--"},
                      StructureCase{"DoctypeTakenAsComment", u"<!DOCTYPE a><a/>", 16, "!DO"},
                      StructureCase{"UnterminatedComment", u"<a><!-- open <b/></a>", 21, "a"},
                      StructureCase{"ShortCommentAtEnd", u"<!", 2, "!"},
                      StructureCase{"UnterminatedQuote", u"<a x=\"abc", 9, "a[x=abc]"},
                      StructureCase{"MissingClosingBracket", u"<a x=\"1\"", 8, "a[x=1]"},
                      StructureCase{"UnclosedElements", u"<a><b>text", 10, "a(b{text})"},
                      StructureCase{"NulEndsTheText", std::u16string_view(u"<a>x\0<b/></a>", 13), 4, "a{x}"},
                      StructureCase{"DeclarationIsNotSupported", u"<?xml version=\"1.0\"?><a/>", 25,
                                    "?xml[version=1.0][?><a/>=]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlNode, ParsesOneElementAfterAnother) {
    const std::u16string text = u"<a/> <b>1</b>\n<c x=\"2\"/>";
    PooledNode node;
    // Adding each answer to position resumes just past the element. The next call's search for '<'
    // skips the blank and the line feed between elements. The three elements together use all 24
    // units, so the loop stops after c.
    std::size_t position = 0;
    std::string names;
    while (position < text.size()) {
        position += node->parse(std::u16string_view(text).substr(position));
        names += utf8(node->name());
    }
    EXPECT_EQ(names, "abc");
}

TEST(XmlNode, ParsingAgainReplacesEverything) {
    PooledNode node;
    // The second parse must drop the attribute, the text run and both children left by the first.
    node->parse(u"<a x=\"1\">t<b/><c/></a>");
    node->parse(u"<d/>");
    EXPECT_EQ(describe(*node), "d");
}

// Hostile nesting must neither overflow the stack while parsing nor while
// the tree is freed.
TEST(XmlNode, DeepNestingParsesAndFreesWithoutRecursion) {
    // The elements are never closed, so parse consumes the whole text. The loop below counts the
    // root as depth 1 and walks children one at a time rather than recursing.
    constexpr std::size_t kDepth = 200000;
    std::u16string text;
    for (std::size_t i = 0; i < kDepth; ++i)
        text += u"<a>";
    text += u"deep";
    PooledNode node;
    EXPECT_EQ(node->parse(text), text.size());
    const Node* inner = node.node;
    std::size_t depth = 1;
    while (inner->childCount() == 1) {
        inner = &inner->child(0);
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    StrBuffer value;
    EXPECT_EQ(utf8(inner->textContent(value).view()), "deep");
    // reset frees all 200000 levels and leaves the root with no children.
    node->reset();
    EXPECT_EQ(node->childCount(), 0u);
}

TEST(XmlNode, HugeAttributeValue) {
    std::u16string text = u"<a v=\"";
    // 4 << 20 is 4194304 units of 'x'. rawValue returns the undecoded value, whose length must
    // match.
    text.append(4 << 20, u'x');
    text += u"\"/>";
    PooledNode node;
    EXPECT_EQ(node->parse(text), text.size());
    EXPECT_EQ(node->attributes().rawValue(u"v")->length(), std::size_t{4} << 20);
}

TEST(XmlNode, NameComparisons) {
    PooledNode node;
    node->parse(u"<Lang><Languages/><entries/></Lang>");
    EXPECT_TRUE(node->nameEquals(u"Lang"));
    EXPECT_FALSE(node->nameEquals(u"lang"));
    // nameEquals is exact unless IgnoreCase is given, and even then the whole name must match, so
    // "Lan" fails.
    EXPECT_TRUE(node->nameEquals(u"LANG", s::xml::NameMatch::IgnoreCase));
    EXPECT_FALSE(node->nameEquals(u"Lan", s::xml::NameMatch::IgnoreCase));
    // findChild ignores case by default, so "languages" finds "Languages"; with NameMatch::Exact
    // it finds nothing.
    EXPECT_NE(node->findChild(u"languages"), nullptr);
    EXPECT_EQ(node->findChild(u"languages", s::xml::NameMatch::Exact), nullptr);
    EXPECT_EQ(node->findChild(u"entries", s::xml::NameMatch::Exact), &node->child(1));
    EXPECT_EQ(node->findChild(u"missing"), nullptr);
}

TEST(XmlNode, Utf8InputIncludingMalformedBytes) {
    PooledNode node;
    // The UTF-8 byte order mark at the start is skipped. The bytes FF and FE are not valid UTF-8,
    // so each one becomes U+FFFD in the text.
    node->parseUtf8(std::string_view("\xEF\xBB\xBF<jpn n=\"\xE6\x97\xA5\xE6\x9C\xAC\">\xFF\xFEok</jpn>"));
    StrBuffer value;
    EXPECT_EQ(node->getString(value, u"n", u"").view(), u"\u65E5\u672C");
    EXPECT_EQ(node->textContent(value).view(), u"\uFFFD\uFFFDok");
}

TEST(XmlNode, LoadsAFileAndGivesAnEmptyNodeForAMissingOne) {
    platform::test::TempFolder folder;
    const auto path = folder.path() / "doc.xml";
    std::ofstream(path) << "<lang><entries><entry id=\"5\"/></entries></lang>";
    PooledNode node;
    // loadFile takes a UTF-16 path.
    ASSERT_TRUE(node->loadFile(platform::toUtf16(path.string())));
    EXPECT_EQ(describe(*node), "lang(entries(entry[id=5]))");

    // A missing file makes loadFile return false and leaves the node empty, with nothing kept from
    // the earlier successful load.
    EXPECT_FALSE(node->loadFile(platform::toUtf16((folder.path() / "missing.xml").string())));
    EXPECT_EQ(describe(*node), "");
    EXPECT_EQ(node->childCount(), 0u);
}

TEST(XmlNode, IsAPooledLibraryObject) {
    PooledNode node;
    EXPECT_EQ(std::u16string_view(node->className()), u"s_xml_Node");
    // newInstance gives a separate node with no children, which the caller must release itself.
    Node* other = node->newInstance();
    EXPECT_EQ(other->childCount(), 0u);
    other->release();
}

} // namespace
