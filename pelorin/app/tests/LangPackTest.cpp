// SPDX-License-Identifier: GPL-3.0-or-later
// Checks of the language pack built into the program (lang/pack.xml): its
// languages, that every text the programs use is there in every language,
// and that the English texts are the ones the windows are built around.
#include "pelorin/app/BuiltInPack.h"
#include "pelorin/app/LocalPages.h"
#include "pelorin/app/Localizer.h"
#include "pelorin/app/MappedData.h"
#include "pelorin/app/TextIds.h"
#include "pelorin/app/XmlNode.h"
#include "pelorin/convert/FormatCatalogue.h"
#include "platform/Text.h"
#include "platform/tests/TestSupport.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using s::lang::Localizer;
using s::str::StrBuffer;
using s::xml::Node;

// Converts the pack's UTF-16 text to UTF-8 for comparison with the UTF-8 literals below.
std::string utf8(std::u16string_view text) {
    return platform::toUtf8(text);
}

// One language as the pack should declare it. An empty trueName marks a name that is checked by
// its script instead of by its exact text.
struct Language {
    std::string_view tag;
    std::string_view engName;
    std::string_view trueName; // empty: checked apart
};

// Listed in the pack's own order; RootAndLanguagesInPackOrder checks each index against this
// table.
constexpr Language kLanguages[] = {
    {"eng", "English", "English"},
    {"ita", "Italian", "Italiano"},
    {"jpn", "Japanese", "日本語"},
    {"kor", "Korean", "한국어"},
    {"ara", "Arabic", "العربية"},
    {"bel", "Belarusian", "Беларуская"},
    {"zhs", "Chinese_Simplified", "简体中文"},
    {"zht", "Chinese_Traditional", "繁體中文"},
    {"cze", "Czech", "Čeština"},
    {"dan", "Danish", "Dansk"},
    {"fra", "French", "Français"},
    {"deu", "German", "Deutsch"},
    {"hun", "Hungarian", "Magyar"},
    {"nld", "Dutch", "Nederlands"},
    {"per", "Persian", ""},
    {"pol", "Polish", "Polski"},
    {"bra", "Portuguese_Brazilian", "Português brasileiro"},
    {"ron", "Romanian", "Română"},
    {"rus", "Russian", "Русский"},
    {"slk", "Slovak", "Slovenčina"},
    {"srp", "Serbian", "Srpski"},
    {"spa", "Spanish", "Español"},
    {"swe", "Swedish", "Svenska"},
    {"tur", "Turkish", "Türkçe"},
    {"ukr", "Ukrainian", "Українська"},
    {"vie", "Vietnamese", "Tiếng Việt"},
    {"vec", "Venetian", "Vèneto"},
};

// The ids of every language-pack text the converter shows, with the English
// wording where the code knows it (the catalogue's texts) or the windows are
// built around it.
std::map<std::int32_t, std::u16string> usedTexts() {
    // Indexing inserts an empty wording, which means the text must exist but its English wording
    // is not checked.
    std::map<std::int32_t, std::u16string> texts;
    for (const std::int32_t id : s::lang::text_id::programTextIds())
        texts[id];
    // The catalogue spells the padding of its captions as no-break spaces;
    // the pack writes them "&#160;", which reads as plain spaces.
    const auto note = [&](const mp3conv::TextRef& text) {
        // Literal texts are not looked up in the pack, so they need no entry.
        if (text.isLiteral())
            return;
        std::u16string english(text.text);
        // Turns each no-break space into a plain space, so the English comparison matches what the
        // pack reads back.
        std::replace(english.begin(), english.end(), u'\u00A0', u' ');
        texts[text.languageId] = english;
    };
    const auto noteList = [&](const mp3conv::OptionList& list) {
        note(list.caption);
        for (const mp3conv::OptionItem& item : list.items)
            note(item.text);
    };
    note(mp3conv::caption::kAudioStream);
    for (const mp3conv::CatalogueRow& row : mp3conv::formatCatalogue()) {
        note(row.text());
        // Rows without a format only carry a text, such as a list heading, and have no option
        // rows.
        if (!row.format)
            continue;
        for (const mp3conv::OptionRow& optionRow : row.format->optionRows) {
            // A fixed row shows a caption and a fixed value; any other row shows a choice list,
            // whose caption and items are all noted.
            if (optionRow.isFixed()) {
                note(optionRow.caption);
                note(optionRow.fixedText);
            } else {
                noteList(*optionRow.list);
            }
        }
    }
    // These lists are noted whether or not a catalogue row points at them.
    for (const mp3conv::OptionList* list :
         {&mp3conv::QualityLevels, &mp3conv::AmrBitRates, &mp3conv::RatesFull, &mp3conv::RatesAac,
          &mp3conv::RatesCommon, &mp3conv::RatesFlac, &mp3conv::RatesMp2, &mp3conv::RatesWma,
          &mp3conv::RatesYamaha, &mp3conv::ChannelsMulti, &mp3conv::ChannelsStereo, &mp3conv::ChannelsRaw,
          &mp3conv::BitsBigEndian, &mp3conv::BitsWav, &mp3conv::BitsRawLe, &mp3conv::BitsRawBe,
          &mp3conv::VolumeSteps})
        noteList(*list);

    // English wordings the windows are built around. They are applied last, so they overwrite any
    // wording noted from the catalogue for the same id.
    const std::pair<std::int32_t, std::u16string_view> windows[] = {
        {107000, u"More Software from Zelk (online)"},
        {300000, u"Zelk Pelorin"},
        {400010, u"Version:"},
        {400020, u"Last Updated:"},
        {400080, u"URL:"},
        {400100, u"Version Information"},
        {400120, u"Close"},
        {500000, u"Zelk Pelorin"},
        {500010, u"1.02"},
        {500020, u"2011/09/02"},
        {500089, u"Is this freeware useful?"},
        {500090, u"Please support us via donation."},
        {609000, u"View"},
        {609100, u"Keep on Top"},
        {609200, u"Right-Click Transform"},
        {609300, u"Easy Drag"},
        {609350, u"Close By Mouse-Wheel Click"},
        {609450, u"Ready"},
        {609460, u"Done!"},
        {700000, u"Language"},
        {700001, u"Translate? (online)"},
        {701000, u"About"},
        {701100, u"Version Information"},
        {701200, u"Software Page (online)"},
        {701300, u"Tell Developers (online)"},
        {1000000, u"Keep on Top"},
        {1001000, u"Drop Box"},
        {1002000, u"Please drop video file(s) here!"},
        {1003000,
         u"\n(.asf, .avi, .flv, .mkv, mov, .mp4, .mpg, .ogv, .rmvb, .tp, .ts, .vob, .wmv and more!)"},
        {1004000, u"Convert to: "},
        {1005000, u"Advanced Options >>"},
        {1006000, u"<< Minimize"},
        {1006050, u"Cancel"},
        {3001000, u"Conversion Failed!"},
        {3002000, u"Input File:"},
        {3003000, u"Output File:"},
        {3004000, u"Error:"},
        {3005000, u"Please contact the developers."},
        {3006000, u"We are sorry for the inconvenience."},
        {3007000, u"The input audio format is currently not supported."},
        {3008000, u"Unknown error has happened."},
        {3008001, u"Please send us the \"_error.txt\" file."},
        {3008002, u"How to report a problem:"},
    };
    for (const auto& [id, text] : windows)
        texts[id] = std::u16string(text);
    return texts;
}

class BuiltInPackTest : public ::testing::Test {
protected:
    // Parses the built-in pack once for the whole suite. Every test shares s_root, which
    // TearDownTestSuite releases.
    static void SetUpTestSuite() {
        s_root = Node::take();
        s_root->parseUtf8(s::lang::builtInLanguagePack());
    }
    static void TearDownTestSuite() { s_root->release(); }

    // Each test gets a fresh localizer loaded from the built-in pack, and stops at once if the
    // pack declares no language.
    void SetUp() override { ASSERT_TRUE(m_localizer.loadBuiltIn()) << "the built-in pack holds no language"; }

    // Each entry's id and the tags of its children, in order.
    static std::vector<std::pair<std::int32_t, std::vector<std::string>>> entries() {
        std::vector<std::pair<std::int32_t, std::vector<std::string>>> out;
        const Node* list = s_root->findChild(u"entries");
        if (!list)
            return out;
        for (std::size_t i = 0; i < list->childCount(); ++i) {
            const Node& entry = list->child(i);
            std::vector<std::string> tags;
            for (std::size_t c = 0; c < entry.childCount(); ++c)
                tags.push_back(utf8(entry.child(c).name()));
            out.emplace_back(entry.getInt(u"id", 0), std::move(tags));
        }
        return out;
    }

    static Node* s_root;
    Localizer m_localizer;
};

Node* BuiltInPackTest::s_root = nullptr;

TEST_F(BuiltInPackTest, IsTheFileInTheSourceTree) {
    // Reads the pack file from the source tree as raw bytes to compare with the embedded copy.
    std::ifstream file(PELORIN_LANG_PACK_FILE, std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto embedded = s::lang::builtInLanguagePack();
    // Sizes are compared first so that std::equal never reads past the end of the file contents.
    ASSERT_EQ(embedded.size(), source.size());
    EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), source.begin(),
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
}

TEST_F(BuiltInPackTest, RootAndLanguagesInPackOrder) {
    EXPECT_EQ(utf8(s_root->name()), "lang");
    ASSERT_EQ(m_localizer.languageCount(), std::size(kLanguages));
    for (std::size_t i = 0; i < std::size(kLanguages); ++i) {
        const s::lang::LangPack& language = m_localizer.language(i);
        SCOPED_TRACE(std::string(kLanguages[i].tag));
        EXPECT_EQ(utf8(language.tag()), kLanguages[i].tag);
        EXPECT_EQ(utf8(language.engName()), kLanguages[i].engName);
        if (!kLanguages[i].trueName.empty()) {
            EXPECT_EQ(utf8(language.trueName()), kLanguages[i].trueName);
            continue;
        }
        // Persian: its name in Persian script.
        const std::u16string_view name = language.trueName();
        // Persian has no fixed name in the table, so any character in the 0x0600–0x06FF block is
        // accepted.
        EXPECT_TRUE(std::any_of(name.begin(), name.end(), [](char16_t c) {
            return c >= 0x0600 && c <= 0x06FF;
        })) << utf8(name);
    }
}

TEST_F(BuiltInPackTest, EveryEntryStartsWithEnglishAndHasItsOwnId) {
    std::set<std::int32_t> ids;
    for (const auto& [id, tags] : entries()) {
        EXPECT_GT(id, 0);
        // set::insert reports false for an id already seen, which marks a duplicate.
        EXPECT_TRUE(ids.insert(id).second) << "id " << id << " appears twice";
        ASSERT_FALSE(tags.empty()) << "entry " << id << " holds no text";
        EXPECT_EQ(tags.front(), "eng") << "entry " << id;
        std::set<std::string> seen;
        for (const std::string& tag : tags) {
            EXPECT_TRUE(seen.insert(tag).second) << "entry " << id << " has two texts in " << tag;
            EXPECT_TRUE(std::any_of(std::begin(kLanguages), std::end(kLanguages),
                                    [&](const Language& language) { return language.tag == tag; }))
                << "entry " << id << " has a text in the unknown language " << tag;
        }
    }
}

// Every id from usedTexts is checked in every language, including those with no known English
// wording.
TEST_F(BuiltInPackTest, EveryLanguageHasEveryTextTheProgramsUse) {
    const auto texts = usedTexts();
    for (std::size_t l = 0; l < m_localizer.languageCount(); ++l) {
        ASSERT_TRUE(m_localizer.chooseByIndex(l));
        const std::string tag = utf8(m_localizer.current()->tag());
        for (const auto& [id, english] : texts)
            EXPECT_FALSE(m_localizer.text(id).empty()) << "no text " << id << " in " << tag;
    }
}

TEST_F(BuiltInPackTest, EnglishTextsAreTheOnesTheProgramsExpect) {
    ASSERT_TRUE(m_localizer.chooseByName(u"English"));
    for (const auto& [id, english] : usedTexts()) {
        // Ids noted without a wording are skipped here; their presence is checked by the previous
        // test.
        if (!english.empty()) {
            EXPECT_EQ(utf8(m_localizer.text(id)), utf8(english)) << "text " << id;
        }
    }
}

// The program identity text must not be translated, since it also names the settings key.
TEST_F(BuiltInPackTest, ProgramIdentityIsTheSameInEveryLanguage) {
    for (std::size_t l = 0; l < m_localizer.languageCount(); ++l) {
        ASSERT_TRUE(m_localizer.chooseByIndex(l));
        EXPECT_EQ(utf8(m_localizer.text(s::lang::text_id::kProgramIdentity)), "Zelk Pelorin")
            << utf8(m_localizer.current()->tag());
    }
}

// Every language is whole: no text falls back to English in the window.
TEST_F(BuiltInPackTest, EveryLanguageTranslatesEveryEntry) {
    // Every entry must carry a text for every language in the table.
    for (const auto& [id, tags] : entries()) {
        for (const Language& language : kLanguages) {
            EXPECT_NE(std::find(tags.begin(), tags.end(), language.tag), tags.end())
                << "entry " << id << " has no text in " << language.tag;
        }
    }
}

TEST_F(BuiltInPackTest, LinksNameAPageShippedWithTheProgramsInEveryLanguage) {
    // Finds the built program and the folder of pages shipped beside it; the report page must
    // exist there.
    const std::filesystem::path program = platform::test::programInBuild("pelorin");
    const s::app::LocalPages pages = s::app::LocalPages::besideProgram(program);
    ASSERT_FALSE(pages.folder().empty()) << "no pages beside " << program;
    EXPECT_FALSE(pages.page(s::app::kReportPage).empty());
    for (std::size_t l = 0; l < m_localizer.languageCount(); ++l) {
        ASSERT_TRUE(m_localizer.chooseByIndex(l));
        // Each page-id text, in every language, must name a page that exists in that folder.
        for (const std::int32_t id : s::lang::text_id::pageTextIds()) {
            const std::u16string_view name = m_localizer.text(id);
            EXPECT_FALSE(pages.page(name).empty())
                << "text " << id << " in " << utf8(m_localizer.current()->tag()) << ": '" << utf8(name)
                << "'";
        }
    }
}

// Made-up web and mail addresses once stood where the shipped pages are now.
TEST_F(BuiltInPackTest, NoTextCarriesAWebOrMailAddress) {
    for (std::size_t l = 0; l < m_localizer.languageCount(); ++l) {
        ASSERT_TRUE(m_localizer.chooseByIndex(l));
        for (const auto& [id, tags] : entries()) {
            const std::u16string_view text = m_localizer.text(id);
            // Any of these marks in any text, in any language, fails the test.
            for (const std::u16string_view mark : {u"://", u"@", u"www.", u"example."}) {
                EXPECT_EQ(text.find(mark), std::u16string_view::npos)
                    << "text " << id << " in " << utf8(m_localizer.current()->tag()) << ": " << utf8(text);
            }
        }
    }
}

// locale is passed to languageNameForLocale; stored, if set, is written as Language before the
// start; current is the English name expected both as the choice and as the value written back.
struct PackStartCase {
    const char* name;
    std::string_view locale;
    std::optional<std::u16string_view> stored;
    std::string_view current;
};

// Derives from BuiltInPackTest so m_localizer already holds the built-in pack. The sandbox is
// declared before the store so the store opens inside it.
class BuiltInPackStartTest : public BuiltInPackTest, public ::testing::WithParamInterface<PackStartCase> {
protected:
    platform::test::RegistrySandbox m_sandbox;
    s::reg::MappedData m_store{s::reg::Root::CurrentUser, u"Software\\Zelk\\Zelk Pelorin\\SaveData"};
};

TEST_P(BuiltInPackStartTest, ChoosesTheLanguage) {
    const PackStartCase& c = GetParam();
    if (c.stored)
        m_store.setString(u"", u"Language", *c.stored);
    // chooseAtStart prefers a stored language over the locale's, and writes the chosen English
    // name back into the store.
    m_localizer.chooseAtStart(m_store, s::lang::languageNameForLocale(c.locale));
    ASSERT_NE(m_localizer.current(), nullptr);
    EXPECT_EQ(utf8(m_localizer.current()->engName()), c.current);
    StrBuffer stored;
    EXPECT_EQ(utf8(m_store.getString(stored, u"", u"Language", u"").view()), c.current);
}

// Hong Kong Chinese maps to Traditional and Portugal's Portuguese to the Brazilian pack, while
// Greek, which the pack lacks, falls back to English. A stored lower-case "german" beats a
// Japanese locale, and the C locale still keeps a stored Venetian.
INSTANTIATE_TEST_SUITE_P(
    Pack, BuiltInPackStartTest,
    ::testing::Values(PackStartCase{"Japanese", "ja_JP.UTF-8", std::nullopt, "Japanese"},
                      PackStartCase{"ChineseHongKong", "zh_HK.UTF-8", std::nullopt, "Chinese_Traditional"},
                      PackStartCase{"PortuguesePortugal", "pt_PT.UTF-8", std::nullopt,
                                    "Portuguese_Brazilian"},
                      PackStartCase{"Greek", "el_GR.UTF-8", std::nullopt, "English"},
                      PackStartCase{"StoredLowerCaseGerman", "ja_JP.UTF-8", u"german", "German"},
                      PackStartCase{"Venetian", "C", u"Venetian", "Venetian"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
