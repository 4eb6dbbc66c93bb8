// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/LocalNumbers.h"

#include "pelorin/app/Localizer.h"
#include "pelorin/convert/OptionModel.h"
#include "platform/Text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using s::lang::localisedNumberRow;
using s::lang::Localizer;

class LocalNumbersTest : public ::testing::Test {
protected:
    // Every test here needs the built-in pack, so a failed load stops the test before any row is
    // compared against empty texts.
    void SetUp() override { ASSERT_TRUE(m_localizer.loadBuiltIn()); }

    // Chooses the language by its English name, then passes the English row through
    // localisedNumberRow with a lookup that reads texts by id from that language. The result is
    // returned as UTF-8 so it can be compared with plain string literals.
    std::string in(std::u16string_view language, std::u16string_view english) {
        EXPECT_TRUE(m_localizer.chooseByName(language));
        return platform::toUtf8(localisedNumberRow(
            english, [this](std::int32_t id) { return std::u16string(m_localizer.text(id)); }));
    }

    Localizer m_localizer;
};

struct Row {
    const char16_t* language;
    const char16_t* english;
    const char* shown;
};

TEST_F(LocalNumbersTest, RowsOutsideThePackFollowTheLanguagesOwnRows) {
    // Each row gives a language, the English row as listed, and the exact text expected. The rows
    // cover digit sets, group and decimal separators, where the percent sign goes, translated
    // units, and rows with no number at all, which come back unchanged.
    const Row rows[] = {
        {u"English", u"48,000 Hz", "48,000 Hz"},
        {u"German", u"48,000 Hz", "48.000 Hz"},
        {u"French", u"88,200 Hz", "88 200 Hz"},
        {u"Arabic", u"11,025 Hz", "١١٬٠٢٥ هرتز"},
        {u"Persian", u"32,000 Hz", "۳۲٬۰۰۰ هرتز"},
        {u"Japanese", u"48,000 Hz", "48,000 Hz"},
        {u"German", u"10.20 kbps", "10,20 kbps"},
        {u"Arabic", u"4.75 kbps", "٤٫٧٥ كيلوبت/ث"},
        {u"French", u"110%", "110 %"},
        {u"Turkish", u"150%", "%150"},
        {u"Arabic", u"90%", "٩٠٪"},
        {u"Persian", u"7", "۷"},
        {u"German", u"7", "7"},
        {u"Arabic", u"-", "-"},
        {u"Arabic", u".MP3", ".MP3"},
    };
    // The message names both the language and the input, because several rows share a language.
    for (const Row& row : rows)
        EXPECT_EQ(in(row.language, row.english), row.shown)
            << platform::toUtf8(row.language) << " " << platform::toUtf8(row.english);
}

// Every literal row of every option list, in every language, keeps its
// numbers: the same values, whatever digits and grouping show them.
TEST_F(LocalNumbersTest, EveryLiteralRowKeepsItsNumbersInEveryLanguage) {
    // Reads each run of digits as one value. ASCII, Arabic-Indic and Extended Arabic-Indic digits
    // count alike, and comma, dot, space and the two Arabic separators continue a run. For
    // example, "48,000 Hz" gives {48000}, "۳۲٬۰۰۰ هرتز" gives {32000}, and "10.20 kbps" gives
    // {1020}, since the dot only continues the run.
    const auto values = [](std::u16string_view text) {
        std::vector<long> out;
        // -1 marks that no run is open, so a run made of a single "0" is still kept as the value
        // 0.
        long value = -1;
        for (const char16_t c : text) {
            int digit = -1;
            // Each of the three zeros starts a block of ten consecutive code points, so c - zero
            // gives the digit's value in whichever block matched.
            for (const char16_t zero : {u'0', u'\u0660', u'\u06F0'}) {
                if (c >= zero && c <= zero + 9)
                    digit = c - zero;
            }
            if (digit >= 0) {
                value = (value < 0 ? 0 : value * 10) + digit;
            } else if (value >= 0 && c != u',' && c != u'.' && c != u' ' && c != u'\u066C' &&
                       c != u'\u066B') {
                // Any other character closes an open run, so "110%" yields 110 and the sign itself
                // adds nothing.
                out.push_back(value);
                value = -1;
            }
        }
        // A run that reaches the end of the text has no following character to close it.
        if (value >= 0)
            out.push_back(value);
        return out;
    };
    const mp3conv::OptionList* lists[] = {
        &mp3conv::QualityLevels, &mp3conv::AmrBitRates,   &mp3conv::RatesFull,      &mp3conv::RatesAac,
        &mp3conv::RatesCommon,   &mp3conv::RatesFlac,     &mp3conv::RatesMp2,       &mp3conv::RatesWma,
        &mp3conv::RatesYamaha,   &mp3conv::ChannelsMulti, &mp3conv::ChannelsStereo, &mp3conv::ChannelsRaw,
        &mp3conv::BitsBigEndian, &mp3conv::BitsWav,       &mp3conv::BitsRawLe,      &mp3conv::BitsRawBe,
        &mp3conv::VolumeSteps};
    int rows = 0;
    // Walks every language by index, so each language the built-in pack holds is checked, not only
    // those named in the first test.
    for (std::size_t l = 0; l < m_localizer.languageCount(); ++l) {
        ASSERT_TRUE(m_localizer.chooseByIndex(l));
        for (const mp3conv::OptionList* list : lists) {
            for (const mp3conv::OptionItem& item : list->items) {
                // Rows whose text is not literal are left out of the comparison.
                if (!item.text.isLiteral())
                    continue;
                const std::u16string shown = localisedNumberRow(
                    item.text.text, [this](std::int32_t id) { return std::u16string(m_localizer.text(id)); });
                EXPECT_EQ(values(shown), values(item.text.text))
                    << platform::toUtf8(m_localizer.current()->engName()) << ": " << platform::toUtf8(shown);
                ++rows;
            }
        }
    }
    // Guards against the loops checking almost nothing, for example if the pack gave no languages
    // or the lists had no literal rows.
    EXPECT_GT(rows, 27 * 20);
}

} // namespace
