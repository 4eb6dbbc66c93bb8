// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/Localizer.h"

#include "pelorin/app/MappedData.h"
#include "platform/Text.h"
#include "platform/tests/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::test::bytesOf;
using platform::test::RegistrySandbox;
using platform::test::ScopedEnv;
using s::lang::Localizer;
using s::str::StrBuffer;

// Turns the localizer's UTF-16 texts into UTF-8, so results compare with plain literals and print
// readably on failure.
std::string utf8(std::u16string_view text) {
    return platform::toUtf8(text);
}

// A small pack in the layout of the real one.
constexpr std::string_view kPack = R"xml(<lang>
  <languages>
    <entry tagName="eng" engName="English" trueName="English"/>
    <entry tagName="jpn" engName="Japanese" trueName="日本語"/>
    <entry tagName="zhs" engName="Chinese_Simplified" trueName="简体中文 (Partial)"/>
    <entry tagName="zht" engName="Chinese_Traditional" trueName="繁體中文 (Partial)"/>
    <entry tagName="dan" engName="Danish" trueName="Dansk (Partial)"/>
    <entry tagName="deu" engName="German" trueName="Deutsch (Partial)"/>
    <entry tagName="bra" engName="Portuguese_Brazilian" trueName="Portugus Brasileiro (Partial)"/>
  </languages>
  <entries>
    <entry id="609100">View menu<eng>Keep on Top</eng><jpn>常に手前に表示</jpn><deu>Immer im Vordergrund</deu></entry>
    <!-- <entry id="609100"><eng>commented out</eng></entry> -->
    <entry id="1004000"><eng>Convert to:&#160;</eng><DAN>Konverter til:&#160;</DAN></entry>
    <entry id="609450"><eng>Ready</eng><xyz>unknown tag</xyz><zht>就緒</zht></entry>
    <entry id="12abc"><eng>id read as a C number</eng></entry>
    <entry id="700"><note>first child is no language</note><jpn>日本語だけ</jpn></entry>
    <entry id="609450"><eng>second Ready</eng><dan>Klar</dan></entry>
  </entries>
</lang>)xml";

class LocalizerTest : public ::testing::Test {
protected:
    // Each test starts from the small pack, and a failed load ends the test before any lookup.
    void SetUp() override { ASSERT_TRUE(m_localizer.load(bytesOf(kPack))); }

    // The choice is expected rather than asserted, so a wrong name records a failure while the
    // lookup still runs against whatever language is current.
    std::string textIn(std::u16string_view language, std::int32_t id) {
        EXPECT_TRUE(m_localizer.chooseByName(language));
        return utf8(m_localizer.text(id));
    }

    Localizer m_localizer;
};

TEST_F(LocalizerTest, LanguagesInPackOrder) {
    // The seven entries of the languages list give seven languages, indexed in the order they
    // appear.
    ASSERT_EQ(m_localizer.languageCount(), 7u);
    EXPECT_EQ(utf8(m_localizer.language(0).tag()), "eng");
    EXPECT_EQ(utf8(m_localizer.language(1).trueName()), "日本語");
    EXPECT_EQ(utf8(m_localizer.language(6).engName()), "Portuguese_Brazilian");
    // Loading does not choose a language, so currentIndex stays empty until something makes a
    // choice.
    EXPECT_FALSE(m_localizer.currentIndex().has_value());
}

TEST_F(LocalizerTest, TranslationsAndEnglishFallback) {
    EXPECT_EQ(textIn(u"Japanese", 609100), "常に手前に表示");
    EXPECT_EQ(textIn(u"German", 609100), "Immer im Vordergrund");
    // Danish has no text of its own: the English one shows.
    EXPECT_EQ(textIn(u"Danish", 609100), "Keep on Top");
    // Tags match without regard to case; texts are decoded and trimmed.
    EXPECT_EQ(textIn(u"Danish", 1004000), "Konverter til: ");
    // Japanese has no text for this id, so the English text shows here too.
    EXPECT_EQ(textIn(u"Japanese", 1004000), "Convert to: ");
    // The unknown xyz tag inside the entry is passed over without losing the zht text after it.
    EXPECT_EQ(textIn(u"Chinese_Traditional", 609450), "就緒");
    // The id "12abc" is read only as far as it forms a number, so the entry is found under 12.
    EXPECT_EQ(textIn(u"English", 12), "id read as a C number");
}

TEST_F(LocalizerTest, FirstOccurrenceOfAnIdWins) {
    // The second entry 609450 adds Danish "Klar" after Danish already got
    // the English fallback, so the fallback stays in front.
    EXPECT_EQ(textIn(u"Danish", 609450), "Ready");
    // English gets the first entry's text, because a lookup returns the first match in the
    // language's list of ids.
    EXPECT_EQ(textIn(u"English", 609450), "Ready");
    // Counts the English ids directly, because a lookup alone cannot show whether the second entry
    // was kept.
    const s::lang::LangPack& english = m_localizer.language(0);
    std::size_t occurrences = 0;
    for (std::size_t i = 0; i < english.count(); ++i)
        occurrences += english.idAt(i) == 609450;
    EXPECT_EQ(occurrences, 2u) << "the second entry's English text is kept, not a second fallback";
}

TEST_F(LocalizerTest, EntryWithoutEnglishFirstFallsBackToNothing) {
    // The entry's first child is no language tag, so English gets no fallback text, while Japanese
    // keeps its own text.
    EXPECT_EQ(textIn(u"Japanese", 700), "日本語だけ");
    // English comes back empty rather than taking the text of the note element.
    EXPECT_EQ(textIn(u"English", 700), "");
}

TEST_F(LocalizerTest, UnknownIdIsEmpty) {
    // An id that no entry names gives an empty text, not an error.
    EXPECT_EQ(textIn(u"English", 424242), "");
}

TEST(LocalizerLoad, UnparsablePackLeavesNoLanguages) {
    Localizer localizer;
    // Text that is not a pack fails to load and leaves no languages, no texts and nothing to
    // choose.
    EXPECT_FALSE(localizer.load(bytesOf("this is not a pack")));
    EXPECT_EQ(localizer.languageCount(), 0u);
    EXPECT_EQ(localizer.text(609450), u"");
    EXPECT_FALSE(localizer.chooseByIndex(0));

    // A pack with entries but no languages list also fails, so its English text can never be
    // reached.
    EXPECT_FALSE(
        localizer.load(bytesOf("<lang><entries><entry id=\"1\"><eng>x</eng></entry></entries></lang>")));
    EXPECT_EQ(localizer.text(1), u"");
}

TEST(LocalizerLoad, LoadingAgainReplacesTheLanguages) {
    Localizer localizer;
    ASSERT_TRUE(localizer.load(bytesOf(kPack)));
    ASSERT_TRUE(localizer.chooseByName(u"German"));
    ASSERT_TRUE(localizer.load(bytesOf(
        R"xml(<lang><languages><entry tagName="ita" engName="Italian" trueName="Italiano"/></languages>)xml"
        R"xml(<entries><entry id="1"><ita>Pronto</ita></entry></entries></lang>)xml")));
    // The new pack's languages replace the old ones, and the earlier choice of German is dropped
    // with them.
    EXPECT_EQ(localizer.languageCount(), 1u);
    EXPECT_FALSE(localizer.currentIndex().has_value());
    // German is not in the new pack and there is no English, so the first lookup falls to the only
    // language, Italian.
    localizer.setSystemLanguage(u"German");
    EXPECT_EQ(utf8(localizer.text(1)), "Pronto");
}

struct FindCase {
    const char* name;
    std::u16string_view wanted;
    // Empty where the search should find nothing.
    std::optional<std::string_view> found; // English name
};

class FindByNameTest : public LocalizerTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindByNameTest, Finds) {
    const auto index = m_localizer.findByName(GetParam().wanted);
    // A mismatch between found and not found fails here, so the name comparison below runs only
    // when both sides found a language.
    ASSERT_EQ(index.has_value(), GetParam().found.has_value());
    if (index) {
        EXPECT_EQ(utf8(m_localizer.language(*index).engName()), *GetParam().found);
    }
}

// Names match without regard to case, and the whole name must match, so a prefix fails. A Chinese
// name with no known variant goes to Chinese_Simplified, and any Portuguese name goes to the
// pack's Portuguese_Brazilian.
INSTANTIATE_TEST_SUITE_P(
    Localizer, FindByNameTest,
    ::testing::Values(FindCase{"ExactName", u"German", "German"}, FindCase{"LowerCase", u"german", "German"},
                      FindCase{"SystemStyleName", u"Chinese_traditional", "Chinese_Traditional"},
                      FindCase{"ChineseAlone", u"Chinese", "Chinese_Simplified"},
                      FindCase{"OtherChinese", u"chinese_hongkong", "Chinese_Simplified"},
                      FindCase{"PortugueseOfPortugal", u"Portuguese_portugal", "Portuguese_Brazilian"},
                      FindCase{"PortugueseAlone", u"PORTUGUESE", "Portuguese_Brazilian"},
                      FindCase{"Unknown", u"Greek", std::nullopt}, FindCase{"Prefix", u"Germ", std::nullopt},
                      FindCase{"Empty", u"", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocalizerFind, ChineseFallsToTraditionalAndPortugueseToChineseResult) {
    Localizer localizer;
    ASSERT_TRUE(localizer.load(bytesOf(R"xml(<lang><languages>
        <entry tagName="eng" engName="English" trueName="English"/>
        <entry tagName="zht" engName="Chinese_Traditional" trueName="x"/>
        <entry tagName="ptp" engName="Portuguese_Portugal" trueName="y"/>
        </languages></lang>)xml")));
    // The pack here holds only Traditional Chinese (index 1) and Portugal's Portuguese (index 2).
    // Plain Chinese falls to the one Chinese that is there, and both Brazilian and plain
    // Portuguese fall to the one Portuguese.
    EXPECT_EQ(localizer.findByName(u"Chinese"), 1u);
    EXPECT_EQ(localizer.findByName(u"Portuguese_brazilian"), 2u);
    EXPECT_EQ(localizer.findByName(u"Portuguese"), 2u);
}

struct LocaleCase {
    const char* name;
    std::string_view locale;
    std::u16string_view language;
};

class LocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleTest, NamesTheLanguageAsWindowsDoes) {
    // The expected names differ in case from the pack's names, as in "Chinese_simplified", so
    // findByName's case-blind match is what links the two.
    EXPECT_EQ(utf8(s::lang::languageNameForLocale(GetParam().locale)), utf8(GetParam().language));
}

// The codeset after the dot is set aside, and the codes match without regard to case. The
// @cyrillic modifier turns Bosnian from Serbian into Bosnian. C, POSIX, empty and unknown locales
// give an empty name.
INSTANTIATE_TEST_SUITE_P(
    Localizer, LocaleTest,
    ::testing::Values(
        LocaleCase{"Japanese", "ja_JP.UTF-8", u"Japanese"},
        LocaleCase{"ChineseChina", "zh_CN.UTF-8", u"Chinese_simplified"},
        LocaleCase{"ChineseSingapore", "zh_SG", u"Chinese_simplified"},
        LocaleCase{"ChineseAlone", "zh", u"Chinese_simplified"},
        LocaleCase{"ChineseTaiwan", "zh_TW.UTF-8", u"Chinese_traditional"},
        LocaleCase{"ChineseHongKong", "zh_HK.UTF-8", u"Chinese_traditional"},
        LocaleCase{"ChineseMacao", "zh_MO", u"Chinese_traditional"},
        LocaleCase{"PortugueseBrazil", "pt_BR.UTF-8", u"Portuguese_brazilian"},
        LocaleCase{"PortuguesePortugal", "pt_PT.UTF-8@euro", u"Portuguese_portugal"},
        LocaleCase{"PortugueseAngola", "pt_AO", u"Portuguese"}, LocaleCase{"Greek", "el_GR.UTF-8", u"Greek"},
        LocaleCase{"GermanAustria", "de_AT.ISO-8859-1", u"German"},
        LocaleCase{"Danish", "da_DK.UTF-8", u"Danish"}, LocaleCase{"Persian", "fa_IR", u"Persian"},
        LocaleCase{"NorwegianBokmal", "nb_NO.UTF-8", u"Norwegian"},
        LocaleCase{"SerbianLatin", "sr_RS@latin", u"Serbian"},
        LocaleCase{"CroatianCroatia", "hr_HR.UTF-8", u"Croatian"},
        LocaleCase{"BosnianLatin", "bs_BA.UTF-8", u"Serbian"},
        LocaleCase{"BosnianCyrillic", "bs_BA@cyrillic", u"Bosnian"},
        LocaleCase{"UpperSorbian", "hsb_DE.UTF-8", u"Upper_sorbian"},
        LocaleCase{"LowerSorbian", "dsb_DE.UTF-8", u"Lower_sorbian"},
        LocaleCase{"CaseOfCodes", "JA_jp", u"Japanese"}, LocaleCase{"CLocale", "C.UTF-8", u""},
        LocaleCase{"Posix", "POSIX", u""}, LocaleCase{"Unknown", "xx_YY", u""}, LocaleCase{"Empty", "", u""}),
    [](const auto& info) { return std::string(info.param.name); });

// The locale variables as a shell would set them; unset where not named.
struct EnvCase {
    const char* name;
    // nullopt leaves a variable unset for the case. An empty string sets it empty, which the cases
    // expect to count as unset.
    std::optional<std::string> language, lcAll, lcMessages, lang;
    std::vector<std::string> names; // systemLanguageNames()
    std::string_view inPack;        // systemLanguageName() with the small pack
    std::string_view current;       // the language then chosen
};

class SystemLanguageTest : public ::testing::TestWithParam<EnvCase> {};

TEST_P(SystemLanguageTest, FollowsTheLocaleVariablesAsGettextDoes) {
    const EnvCase& c = GetParam();
    // Each ScopedEnv sets or clears its variable only for this case, so the cases neither leak
    // into one another nor depend on the host's own locale.
    ScopedEnv language("LANGUAGE", c.language);
    ScopedEnv all("LC_ALL", c.lcAll);
    ScopedEnv messages("LC_MESSAGES", c.lcMessages);
    ScopedEnv lang("LANG", c.lang);
    std::vector<std::string> names;
    // systemLanguageNames gives every name the variables list, in order, whether or not the pack
    // has it.
    for (const std::u16string& name : s::lang::systemLanguageNames())
        names.push_back(utf8(name));
    EXPECT_EQ(names, c.names);

    Localizer localizer;
    ASSERT_TRUE(localizer.load(bytesOf(kPack)));
    // systemLanguageName gives the first listed name that the pack has, or an empty text when none
    // matches.
    EXPECT_EQ(utf8(s::lang::systemLanguageName(localizer)), c.inPack);
    // A lookup with no language current chooses by the same rule.
    localizer.text(609450);
    // A lookup always leaves some language current. When no system name is in the pack, the cases
    // expect English.
    ASSERT_NE(localizer.current(), nullptr);
    EXPECT_EQ(utf8(localizer.current()->engName()), c.current);
}

// LANGUAGE comes before LC_ALL, which comes before LC_MESSAGES, which comes before LANG. LANGUAGE
// is ignored when the locale in force is C, POSIX or unset, but it is still read under C.UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Localizer, SystemLanguageTest,
    ::testing::Values(
        EnvCase{"LangAlone", {}, {}, {}, "ja_JP.UTF-8", {"Japanese"}, "Japanese", "Japanese"},
        EnvCase{"LcAllOverLang",
                {},
                "ja_JP.UTF-8",
                "de_DE.UTF-8",
                "el_GR.UTF-8",
                {"Japanese"},
                "Japanese",
                "Japanese"},
        EnvCase{"EmptyLcAllIsUnset", {}, "", "de_DE.UTF-8", "el_GR.UTF-8", {"German"}, "German", "German"},
        EnvCase{"LcMessagesOverLang", {}, {}, "de_DE.UTF-8", "ja_JP.UTF-8", {"German"}, "German", "German"},
        EnvCase{"UnknownToThePack", {}, {}, {}, "el_GR.UTF-8", {"Greek"}, "Greek", "English"},
        EnvCase{"NoLocale", {}, {}, {}, {}, {}, "", "English"},
        EnvCase{"LanguageOverAll", "de", "ja_JP.UTF-8", {}, {}, {"German"}, "German", "German"},
        // The first of the list that the pack has, not the first of the list.
        EnvCase{"LanguageList",
                "fi:el:pt_BR:de",
                {},
                {},
                "en_US.UTF-8",
                {"Finnish", "Greek", "Portuguese_brazilian", "German"},
                "Portuguese_brazilian",
                "Portuguese_Brazilian"},
        // The list replaces the locale's language, and "C" ends it.
        EnvCase{
            "LanguageWithoutPackLanguage", "fi", {}, {}, "ja_JP.UTF-8", {"Finnish"}, "Finnish", "English"},
        EnvCase{"LanguageEndsAtC", "xx:C:de", {}, {}, "ja_JP.UTF-8", {}, "", "English"},
        EnvCase{"EmptyLanguageIsUnset", "", {}, {}, "ja_JP.UTF-8", {"Japanese"}, "Japanese", "Japanese"},
        // The C locale keeps its words whatever LANGUAGE says.
        EnvCase{"LanguageIgnoredInC", "de", {}, {}, "C", {}, "", "English"},
        EnvCase{"LanguageIgnoredInPosix", "de", "POSIX", {}, "ja_JP.UTF-8", {}, "", "English"},
        EnvCase{"LanguageIgnoredWithoutLocale", "de", {}, {}, {}, {}, "", "English"},
        EnvCase{"LanguageInCUtf8", "de", {}, {}, "C.UTF-8", {"German"}, "German", "German"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StartCase {
    const char* name;
    std::string_view locale;
    std::optional<std::u16string_view> stored; // "Language" before the start
    std::string_view current;                  // English name chosen
};

class StartLanguageTest : public LocalizerTest, public ::testing::WithParamInterface<StartCase> {
protected:
    // Declared before m_store, so the sandbox is built before the store and outlives it.
    RegistrySandbox m_sandbox;
    s::reg::MappedData m_store{s::reg::Root::CurrentUser, u"Software\\Zelk\\Test\\SaveData"};
};

TEST_P(StartLanguageTest, ChoosesAndStores) {
    const StartCase& c = GetParam();
    // Only cases with a stored name write one; the others start from an empty store.
    if (c.stored)
        m_store.setString(u"", u"Language", *c.stored);
    // The locale first passes through languageNameForLocale, so these cases also cover that
    // mapping as used at startup.
    m_localizer.chooseAtStart(m_store, s::lang::languageNameForLocale(c.locale));
    ASSERT_NE(m_localizer.current(), nullptr);
    EXPECT_EQ(utf8(m_localizer.current()->engName()), c.current);
    StrBuffer stored;
    // The chosen English name is written back under Language for the next start. The "(missing)"
    // fallback would show if nothing had been stored.
    EXPECT_EQ(utf8(m_store.getString(stored, u"", u"Language", u"(missing)").view()), c.current);
}

// A stored name beats the system one and matches without regard to case. A stored name that
// matches nothing, even an empty one, gives English rather than the system language.
INSTANTIATE_TEST_SUITE_P(
    Localizer, StartLanguageTest,
    ::testing::Values(StartCase{"JapaneseFirstStart", "ja_JP.UTF-8", std::nullopt, "Japanese"},
                      StartCase{"ChineseHongKong", "zh_HK.UTF-8", std::nullopt, "Chinese_Traditional"},
                      StartCase{"ChineseChina", "zh_CN.UTF-8", std::nullopt, "Chinese_Simplified"},
                      StartCase{"PortuguesePortugal", "pt_PT.UTF-8", std::nullopt, "Portuguese_Brazilian"},
                      StartCase{"GreekHasNoMatch", "el_GR.UTF-8", std::nullopt, "English"},
                      StartCase{"NoLocale", "C", std::nullopt, "English"},
                      StartCase{"StoredLowerCaseGerman", "ja_JP.UTF-8", u"german", "German"},
                      StartCase{"StoredWinsOverSystem", "ja_JP.UTF-8", u"Danish", "Danish"},
                      StartCase{"StoredUnknownGivesEnglish", "ja_JP.UTF-8", u"Klingon", "English"},
                      StartCase{"StoredEmptyGivesEnglish", "de_DE.UTF-8", u"", "English"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartLanguage, WithoutEnglishTheFirstLanguage) {
    RegistrySandbox sandbox;
    s::reg::MappedData store(s::reg::Root::CurrentUser, u"Software\\Zelk\\Test\\SaveData");
    store.setString(u"", u"Language", u"Klingon");
    Localizer localizer;
    ASSERT_TRUE(localizer.load(bytesOf(R"xml(<lang><languages>
        <entry tagName="ita" engName="Italian" trueName="Italiano"/>
        <entry tagName="kor" engName="Korean" trueName="한국어"/>
        </languages></lang>)xml")));
    // The stored Klingon matches nothing, so the system's Korean is not tried. With no English in
    // the pack, the first language, Italian at index 0, is taken.
    localizer.chooseAtStart(store, u"Korean");
    EXPECT_EQ(localizer.currentIndex(), 0u);
}

TEST(StartLanguage, StartLanguageOnlyReads) {
    RegistrySandbox sandbox;
    s::reg::MappedData store(s::reg::Root::CurrentUser, u"Software\\Zelk\\Test\\SaveData");
    Localizer localizer;
    ASSERT_TRUE(localizer.load(bytesOf(kPack)));
    // startLanguage returns the index it would choose, here Japanese at 1, but it writes nothing
    // and chooses nothing.
    EXPECT_EQ(localizer.startLanguage(store, u"Japanese"), 1u);
    EXPECT_FALSE(store.findSection(u""));
    EXPECT_FALSE(localizer.currentIndex().has_value());
}

// Records the English name of each new language in order, and can run extra code during a notice
// to test changes made from inside one.
class RecordingListener : public s::lang::ILanguageListener {
public:
    void languageChanged(Localizer& localizer) override {
        // current() is read without a null check, relying on listeners being told only after a
        // language has been chosen.
        seen.push_back(utf8(localizer.current()->engName()));
        if (onChange)
            onChange();
    }
    std::vector<std::string> seen;
    std::function<void()> onChange;
};

TEST_F(LocalizerTest, ListenersAreToldAfterEachChange) {
    RecordingListener first, second;
    m_localizer.addListener(&first);
    m_localizer.addListener(&first); // once only
    m_localizer.addListener(&second);
    // Index 5 is German in the small pack.
    ASSERT_TRUE(m_localizer.chooseByIndex(5));
    ASSERT_TRUE(m_localizer.chooseByIndex(5)); // no change, nobody told
    ASSERT_TRUE(m_localizer.chooseByName(u"danish"));
    // Index 7 is one past the last language, and Klingon is in no pack, so both calls fail and
    // tell nobody.
    EXPECT_FALSE(m_localizer.chooseByIndex(7));
    EXPECT_FALSE(m_localizer.chooseByName(u"Klingon"));
    EXPECT_EQ(first.seen, (std::vector<std::string>{"German", "Danish"}));
    EXPECT_EQ(second.seen, first.seen);

    m_localizer.removeListener(&second);
    // After its removal, second misses the change to English, while first records a third name.
    m_localizer.chooseByIndex(0);
    EXPECT_EQ(first.seen.size(), 3u);
    EXPECT_EQ(second.seen.size(), 2u);
}

TEST_F(LocalizerTest, ListenerMayRemoveAnotherWhileBeingTold) {
    RecordingListener first, second;
    // first removes second while the change is being told. second was added after first, so it is
    // never told of this change.
    first.onChange = [&] { m_localizer.removeListener(&second); };
    m_localizer.addListener(&first);
    m_localizer.addListener(&second);
    m_localizer.chooseByIndex(1);
    EXPECT_EQ(first.seen.size(), 1u);
    EXPECT_TRUE(second.seen.empty());
}

TEST_F(LocalizerTest, FirstLookupChoosesTheSystemLanguage) {
    RecordingListener listener;
    m_localizer.addListener(&listener);
    // Setting the system language does not choose it. The first lookup does, and listeners hear of
    // that choice.
    m_localizer.setSystemLanguage(u"Japanese");
    EXPECT_EQ(utf8(m_localizer.text(609100)), "常に手前に表示");
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"Japanese"}));

    Localizer other;
    ASSERT_TRUE(other.load(bytesOf(kPack)));
    // Greek is not in the pack, so the first lookup chooses English at index 0 and returns its
    // text.
    other.setSystemLanguage(u"Greek");
    EXPECT_EQ(utf8(other.text(609100)), "Keep on Top");
    EXPECT_EQ(other.currentIndex(), 0u);
}

} // namespace
