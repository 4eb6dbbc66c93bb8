// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/AppBase.h"

#include "pelorin/app/AppWindow.h"
#include "pelorin/app/StoredConversion.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/tests/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace registry = platform::registry;
using platform::test::bytesOf;
using platform::test::RegistrySandbox;
using s::app::AppBase;
using s::app::AppWindow;
using s::app::MiddleClickAction;
using s::str::StrBuffer;

// Converts the UTF-16 text the app classes return to UTF-8, so that gtest can compare it with
// plain string literals and print readable failures.
std::string utf8(std::u16string_view text) {
    return platform::toUtf8(text);
}

constexpr std::string_view kSettingsKey = "Software\\Zelk\\Zelk Pelorin\\SaveData";

// The entries start-up reads, and a row text of the format list that
// differs between languages.
constexpr std::string_view kPack = R"xml(<lang>
  <languages>
    <entry tagName="eng" engName="English" trueName="English"/>
    <entry tagName="jpn" engName="Japanese" trueName="日本語"/>
    <entry tagName="deu" engName="German" trueName="Deutsch (Partial)"/>
  </languages>
  <entries>
    <entry id="300000"><eng>Zelk Pelorin</eng><jpn>Zelk Pelorin</jpn></entry>
    <entry id="500000"><eng>Zelk Pelorin</eng></entry>
    <entry id="500010"><eng>1.02</eng></entry>
    <entry id="1190000"><eng>Audio Formats</eng><jpn>オーディオ形式</jpn></entry>
    <entry id="1190001"><eng>PCM  (Raw Data)</eng></entry>
    <entry id="1192010"><eng>.3G2  [Phone: Type-2]</eng></entry>
    <entry id="1192020"><eng>.3GP  [Phone: Type-1, Elicson]</eng></entry>
    <entry id="1192050"><eng>.WAV  [Audio CD Burning]</eng><jpn>.WAV  [音楽CD作成用]</jpn></entry>
  </entries>
</lang>)xml";

// Builds start-up options that use the small test pack and a fixed system-language name, so the
// chosen language does not depend on the machine's locale.
AppBase::Options options(std::u16string_view systemLanguage) {
    AppBase::Options o;
    o.languagePack = bytesOf(kPack);
    o.systemLanguage = std::u16string(systemLanguage);
    return o;
}

registry::Key settingsKey() {
    return registry::Key(registry::Hive::CurrentUser, kSettingsKey);
}

// Lists value names in the order the key enumerates them; the tests compare ordered vectors, so
// they also check the order of the writes.
std::vector<std::string> valueNames(const registry::Key& key) {
    std::vector<std::string> names;
    for (const auto& value : key.values())
        names.push_back(value.name);
    return names;
}

// On an empty store, start writes only the chain of keys down to SaveData and four string values,
// with the version taken from entry 500010. Auto-save is on after start, and the language comes
// from the given system name because nothing is stored.
TEST(AppBaseStart, EmptyStoreGetsExactlyIdentityAndLanguage) {
    RegistrySandbox sandbox;
    {
        AppBase app(options(u"Japanese"));
        app.start();
        EXPECT_TRUE(app.store().getAutoSave());
        EXPECT_EQ(utf8(app.localizer().current()->engName()), "Japanese");
    }
    // Walking each level of the sandboxed current-user hive and expecting exactly one subkey
    // proves that start creates no other keys beside the settings path.
    const registry::Key root(registry::Hive::CurrentUser, "");
    EXPECT_EQ(root.subKeyNames(), std::vector<std::string>{"Software"});
    EXPECT_EQ(root.subKey("Software").subKeyNames(), std::vector<std::string>{"Zelk"});
    EXPECT_EQ(root.subKey("Software\\Zelk").subKeyNames(), std::vector<std::string>{"Zelk Pelorin"});
    EXPECT_EQ(root.subKey("Software\\Zelk\\Zelk Pelorin").subKeyNames(),
              std::vector<std::string>{"SaveData"});
    const registry::Key key = settingsKey();
    EXPECT_TRUE(key.subKeyNames().empty());
    EXPECT_EQ(valueNames(key),
              (std::vector<std::string>{"SoftwareType", "SoftwareID", "Version", "Language"}));
    EXPECT_EQ(key.value("SoftwareType")->type, registry::ValueType::String);
    EXPECT_EQ(key.getStringUtf8("SoftwareType", ""), "Freeware");
    EXPECT_EQ(key.getStringUtf8("SoftwareID", ""), "Zelk Pelorin");
    EXPECT_EQ(key.getStringUtf8("Version", ""), "1.02");
    EXPECT_EQ(key.getStringUtf8("Language", ""), "Japanese");
}

// A stored language beats the system name and is matched regardless of case ("german" selects
// German). Start then writes the pack's English name back and overwrites the stale "0.99" with the
// pack's version.
TEST(AppBaseStart, LaterStartRewritesIdentityAndKeepsTheUsersLanguage) {
    RegistrySandbox sandbox;
    ASSERT_TRUE(settingsKey().setString("Version", std::string_view("0.99")).has_value());
    ASSERT_TRUE(settingsKey().setString("Language", std::string_view("german")).has_value());
    AppBase app(options(u"Japanese"));
    app.start();
    EXPECT_EQ(utf8(app.localizer().current()->engName()), "German");
    EXPECT_EQ(settingsKey().getStringUtf8("Version", ""), "1.02");
    EXPECT_EQ(settingsKey().getStringUtf8("Language", ""), "German");
    StrBuffer language;
    EXPECT_EQ(utf8(app.language(language).view()), "German");
    // setLanguage writes through at once, with no explicit save, because start has turned
    // auto-save back on.
    app.setLanguage(u"English");
    EXPECT_EQ(settingsKey().getStringUtf8("Language", ""), "English");
}

// Without a name given, the start takes the locale's languages in order
// and stops at the first the pack has.
TEST(AppBaseStart, SystemLanguageIsTheFirstOfTheLocalesThePackHas) {
    RegistrySandbox sandbox;
    // LANGUAGE lists "fi:de:ja". The pack has no Finnish, so German, the next entry, wins over
    // Japanese. Clearing LC_ALL and LC_MESSAGES leaves LANGUAGE in charge, and the test shows
    // LANG's English is not used.
    platform::test::ScopedEnv language("LANGUAGE", "fi:de:ja");
    platform::test::ScopedEnv all("LC_ALL", std::nullopt);
    platform::test::ScopedEnv messages("LC_MESSAGES", std::nullopt);
    platform::test::ScopedEnv lang("LANG", "en_US.UTF-8");
    // No systemLanguage is set here, so start must work out the name from the environment.
    AppBase::Options o;
    o.languagePack = bytesOf(kPack);
    AppBase app(o);
    app.start();
    EXPECT_EQ(utf8(app.systemLanguage()), "German");
    EXPECT_EQ(utf8(app.localizer().current()->engName()), "German");
    EXPECT_EQ(settingsKey().getStringUtf8("Language", ""), "German");
}

// Records every write with the auto-save state it happened in, and the
// saves, so that the order of the start-up sequence shows.
class RecordingStore : public s::reg::MappedData {
public:
    // Shared between the store factory and the test, so the events outlive the AppBase that owns
    // the store.
    struct Log {
        std::vector<std::string> events;
    };
    RecordingStore(std::u16string_view key, std::shared_ptr<Log> log)
        : MappedData(s::reg::Root::CurrentUser, key), m_log(std::move(log)) {}
    // Prefixes "auto " when auto-save is on. The sequence test expects no prefix on the identity
    // writes, which shows they happen while auto-save is off.
    bool setString(std::u16string_view path, std::u16string_view name, std::u16string_view text) override {
        m_log->events.push_back((getAutoSave() ? "auto " : "") + utf8(path) + ":" + utf8(name) + "=" +
                                utf8(text));
        return MappedData::setString(path, name, text);
    }
    void setAutoSave(bool on) override {
        m_log->events.push_back(on ? "auto-save on" : "auto-save off");
        MappedData::setAutoSave(on);
    }
    // Only records the call and does not forward it to MappedData::save, so the tests see when a
    // save is asked for.
    void save() override { m_log->events.push_back("save"); }

private:
    std::shared_ptr<Log> m_log;
};

// Replaces the store factory so the app builds a RecordingStore, and logs the key it is asked to
// open.
AppBase::Options recordingOptions(std::u16string_view systemLanguage,
                                  const std::shared_ptr<RecordingStore::Log>& log) {
    AppBase::Options o = options(systemLanguage);
    o.makeStore = [log](std::u16string_view key) -> std::unique_ptr<s::map::IMappedData> {
        log->events.push_back("store " + utf8(key));
        return std::make_unique<RecordingStore>(key, log);
    };
    return o;
}

// Start creates the store with the settings key, turns auto-save off, writes the four identity
// values, then turns it on again. Destroying the app adds exactly one save.
TEST(AppBaseStart, SequenceAndSaveAtExit) {
    RegistrySandbox sandbox;
    auto log = std::make_shared<RecordingStore::Log>();
    {
        AppBase app(recordingOptions(u"German", log));
        app.start();
    }
    EXPECT_EQ(log->events,
              (std::vector<std::string>{
                  "store Software\\Zelk\\Zelk Pelorin\\SaveData", "auto-save off", ":SoftwareType=Freeware",
                  ":SoftwareID=Zelk Pelorin", ":Version=1.02", ":Language=German", "auto-save on",
                  "save", // at exit
              }));
}

// Clearing the log drops the start-up events. After an explicit save, the app's destruction must
// not save again, so only one "save" remains.
TEST(AppBaseStart, NoSecondSaveAtExitAfterAnExplicitOne) {
    RegistrySandbox sandbox;
    auto log = std::make_shared<RecordingStore::Log>();
    {
        AppBase app(recordingOptions(u"English", log));
        app.start();
        log->events.clear();
        app.save();
    }
    EXPECT_EQ(log->events, std::vector<std::string>{"save"});
}

// The third part of the settings path is the text of entry 300000 in the loaded pack. A localizer
// with nothing loaded yields the built-in path.
TEST(AppBaseStart, SettingsKeyComesFromThePack) {
    s::lang::Localizer localizer;
    ASSERT_TRUE(localizer.load(
        bytesOf(R"xml(<lang><languages><entry tagName="eng" engName="English" trueName="English"/>
        </languages><entries><entry id="300000"><eng>Other Name</eng></entry></entries></lang>)xml")));
    EXPECT_EQ(utf8(s::app::settingsKeyPath(localizer).view()), "Software\\Zelk\\Other Name\\SaveData");
    // A pack without the name still finds the program's settings.
    s::lang::Localizer empty;
    EXPECT_EQ(utf8(s::app::settingsKeyPath(empty).view()), kSettingsKey);
}

// Members are built in declaration order. The sandbox comes first so the store opens inside it,
// and m_window holds m_store, so it must come after it.
class AppWindowTest : public ::testing::Test {
protected:
    RegistrySandbox m_sandbox;
    s::reg::MappedData m_store{s::reg::Root::CurrentUser, platform::toUtf16(kSettingsKey)};
    AppWindow m_window{m_store, s::app::kMainWindowName};
    registry::Key viewKey() const { return settingsKey().subKey("MainWindow\\View"); }
};

// With nothing stored, x and y have no value, width and height fall back to 250, and convertTo
// empties a buffer that held text. The final check shows that none of these reads creates the
// settings key.
TEST_F(AppWindowTest, FirstStartDefaults) {
    EXPECT_EQ(utf8(m_window.sectionPath(u"View").view()), "MainWindow\\View");
    EXPECT_FALSE(m_window.hasX());
    EXPECT_FALSE(m_window.hasY());
    EXPECT_FALSE(m_window.hasWidth());
    EXPECT_FALSE(m_window.hasHeight());
    EXPECT_EQ(m_window.x(), std::nullopt);
    EXPECT_EQ(m_window.y(), std::nullopt);
    EXPECT_EQ(m_window.width(), 250);
    EXPECT_EQ(m_window.height(), 250);
    EXPECT_FALSE(m_window.maximized());
    EXPECT_FALSE(m_window.keepOnTop());
    EXPECT_TRUE(m_window.easyDrag());
    EXPECT_TRUE(m_window.rightClickTransform());
    EXPECT_EQ(m_window.onMiddleClick(), MiddleClickAction::Close);
    EXPECT_TRUE(m_window.compactView());
    EXPECT_EQ(m_window.smallWidth(), 265);
    EXPECT_EQ(m_window.smallHeight(), 280);
    EXPECT_EQ(m_window.largeWidth(), 450);
    EXPECT_EQ(m_window.largeHeight(), 300);
    StrBuffer text(u"left over");
    // The buffer starts non-empty to show convertTo replaces its contents rather than appending.
    EXPECT_EQ(m_window.convertTo(text).view(), u"");
    EXPECT_FALSE(settingsKey().exists()) << "reading must create nothing";
}

// Every setter writes into MainWindow\View in call order; setLargeSize writes two values. A second
// AppWindow on the same store reads all of them back.
TEST_F(AppWindowTest, ValuesGoToTheViewSectionWithTheirTypes) {
    m_window.setX(-20);
    m_window.setY(40);
    m_window.setWidth(300);
    m_window.setHeight(310);
    m_window.setMaximized(true);
    m_window.setKeepOnTop(true);
    m_window.setEasyDrag(false);
    m_window.setRightClickTransform(false);
    m_window.setOnMiddleClick(MiddleClickAction::Iconize);
    m_window.setCompactView(false);
    m_window.setLargeSize(500, 320);
    m_window.setConvertTo(u".WAV  [Audio CD Burning]");

    EXPECT_EQ(valueNames(viewKey()),
              (std::vector<std::string>{"X", "Y", "Width", "Height", "Maximized", "KeepOnTop", "EasyDrag",
                                        "RightClickTransform", "OnMClick", "CompactView", "LargeWidth",
                                        "LargeHeight", "ConvertTo"}));
    // Numbers and flags are stored as DWORDs (true is 1 in little-endian bytes), while the
    // middle-click action is stored as its name.
    EXPECT_EQ(viewKey().value("X")->type, registry::ValueType::Dword);
    EXPECT_EQ(viewKey().value("KeepOnTop")->data, (registry::Bytes{1, 0, 0, 0}));
    EXPECT_EQ(viewKey().getStringUtf8("OnMClick", ""), "Iconize");

    AppWindow again(m_store, s::app::kMainWindowName);
    EXPECT_EQ(again.x(), -20);
    EXPECT_EQ(again.y(), 40);
    EXPECT_TRUE(again.hasWidth());
    EXPECT_EQ(again.width(), 300);
    EXPECT_EQ(again.height(), 310);
    EXPECT_TRUE(again.maximized());
    EXPECT_TRUE(again.keepOnTop());
    EXPECT_FALSE(again.easyDrag());
    EXPECT_FALSE(again.rightClickTransform());
    EXPECT_EQ(again.onMiddleClick(), MiddleClickAction::Iconize);
    EXPECT_FALSE(again.compactView());
    EXPECT_EQ(again.largeWidth(), 500);
    EXPECT_EQ(again.largeHeight(), 320);
    // Setting the large size leaves the small size at its defaults of 265 and 280.
    EXPECT_EQ(again.smallWidth(), 265); // the compact size is untouched
    EXPECT_EQ(again.smallHeight(), 280);
    StrBuffer text;
    EXPECT_EQ(utf8(again.convertTo(text).view()), ".WAV  [Audio CD Burning]");
}

// An X value of eight bytes still counts as present, yet x() gives no value because it is not a
// DWORD. A Width stored as text is ignored and the default 250 is used.
TEST_F(AppWindowTest, PositionOfTheWrongSizeIsAbsent) {
    const std::uint8_t eight[8] = {1};
    m_store.setBytes(u"MainWindow\\View", u"X", eight);
    EXPECT_TRUE(m_window.hasX());
    EXPECT_EQ(m_window.x(), std::nullopt);
    m_store.setString(u"MainWindow\\View", u"Width", u"400");
    EXPECT_EQ(m_window.width(), 250);
}

// A stored value of nullopt means nothing is written, so the window's default must show through.
struct MiddleClickCase {
    const char* name;
    std::optional<std::u16string_view> stored;
    MiddleClickAction defaultAction;
    MiddleClickAction read;
};

class MiddleClickTest : public AppWindowTest, public ::testing::WithParamInterface<MiddleClickCase> {};

TEST_P(MiddleClickTest, Reads) {
    const MiddleClickCase& c = GetParam();
    if (c.stored)
        m_store.setString(u"MainWindow\\View", u"OnMClick", *c.stored);
    // Only the default action is overridden through designated initialisation; the other defaults
    // stay as they are.
    AppWindow window(m_store, s::app::kMainWindowName, AppWindow::Defaults{.middleClick = c.defaultAction});
    EXPECT_EQ(window.onMiddleClick(), c.read);
}

// Only the exact names DoNothing, Iconize and Close are recognised. Unknown text and wrong case
// both read as DoNothing rather than the default, and only a missing value gives the default.
INSTANTIATE_TEST_SUITE_P(
    AppWindow, MiddleClickTest,
    ::testing::Values(
        MiddleClickCase{"DoNothing", u"DoNothing", MiddleClickAction::Close, MiddleClickAction::DoNothing},
        MiddleClickCase{"Iconize", u"Iconize", MiddleClickAction::Close, MiddleClickAction::Iconize},
        MiddleClickCase{"Close", u"Close", MiddleClickAction::DoNothing, MiddleClickAction::Close},
        MiddleClickCase{"UnknownText", u"Minimize", MiddleClickAction::Close, MiddleClickAction::DoNothing},
        MiddleClickCase{"CaseMatters", u"close", MiddleClickAction::Close, MiddleClickAction::DoNothing},
        MiddleClickCase{"MissingGivesWindowDefault", std::nullopt, MiddleClickAction::Close,
                        MiddleClickAction::Close},
        MiddleClickCase{"MissingOtherDefault", std::nullopt, MiddleClickAction::Iconize,
                        MiddleClickAction::Iconize}),
    [](const auto& info) { return std::string(info.param.name); });

// Format options live in MainWindow\ConvertTo2\<format>. 192000 is stored as a little-endian
// DWORD, and lookup by name ignores case ("quality"). A missing format or option returns the
// caller's default.
TEST_F(AppWindowTest, FormatOptionsAndSkinHaveSectionsOfTheirOwn) {
    m_window.setFormatOption(u"Mp3", u"Quality", 192000);
    EXPECT_EQ(settingsKey().subKey("MainWindow\\ConvertTo2\\Mp3").value("Quality")->data,
              (registry::Bytes{0x00, 0xEE, 0x02, 0x00}));
    EXPECT_TRUE(m_window.hasFormatOption(u"Mp3", u"quality"));
    EXPECT_FALSE(m_window.hasFormatOption(u"Ac3", u"Quality"));
    EXPECT_EQ(m_window.formatOption(u"Mp3", u"Quality", 100), 192000);
    EXPECT_EQ(m_window.formatOption(u"Ac3", u"Quality", 100), 100);

    // The About window keeps Skin directly in its own section, with no View subsection. The
    // default passed to skin() is returned until setSkin stores a value.
    AppWindow about(m_store, s::app::kAboutWindowName);
    StrBuffer skin;
    EXPECT_EQ(utf8(about.skin(skin, u"Classic LG").view()), "Classic LG");
    about.setSkin(u"Dark");
    EXPECT_EQ(settingsKey().subKey("AboutWindow").getStringUtf8("Skin", ""), "Dark");
    EXPECT_EQ(utf8(about.skin(skin, u"Classic LG").view()), "Dark");
}

// Loads the test pack and chooses English, so stored format texts are matched against the English
// row texts.
class StoredConversionTest : public AppWindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_localizer.load(bytesOf(kPack)));
        ASSERT_TRUE(m_localizer.chooseByName(u"English"));
    }
    s::app::StoredConversion read() { return s::app::readStoredConversion(m_store, m_localizer); }

    s::lang::Localizer m_localizer;
};

// Field order follows mp3conv::Setting: format, sample rate, channels, bit rate, bits per sample,
// quality level, volume.
mp3conv::Setting setting(std::int32_t formatId, std::int32_t sampleRate, std::int32_t channels,
                         std::int32_t bitRate, std::int32_t bitsPerSample, std::int32_t qualityLevel,
                         std::int32_t volume) {
    return mp3conv::Setting{formatId, sampleRate, channels, bitRate, bitsPerSample, qualityLevel, volume};
}

// With nothing stored, the MP3 row (id 18) is used with four option rows, the first being
// QualityLevels. Its default setting has quality 100 and volume 100, and reading creates no key.
TEST_F(StoredConversionTest, NothingStoredGivesMp3WithTheListsDefaults) {
    const auto conversion = read();
    EXPECT_EQ(conversion.formatId, 18);
    EXPECT_FALSE(conversion.formatStored);
    ASSERT_EQ(conversion.options.size(), 4u);
    EXPECT_EQ(conversion.options[0].list, &mp3conv::QualityLevels);
    EXPECT_FALSE(conversion.options[0].stored);
    EXPECT_EQ(conversion.setting(), setting(18, 0, 0, 0, 0, 100, 100));
    EXPECT_FALSE(settingsKey().exists()) << "reading must create nothing";
}

// The Mp3 Quality choice of 192000 ends up as the bit rate, with quality level 0. The Ac3 option
// is ignored because another format is chosen.
TEST_F(StoredConversionTest, StoredFormatAndOptions) {
    m_window.setConvertTo(u".mp3");
    m_window.setFormatOption(u"Mp3", u"Quality", 192000);
    m_window.setFormatOption(u"Mp3", u"SampleRate", 44100);
    m_window.setFormatOption(u"Ac3", u"Channels", 6); // another format's choice
    const auto conversion = read();
    EXPECT_EQ(conversion.formatId, 18);
    EXPECT_TRUE(conversion.formatStored);
    EXPECT_TRUE(conversion.options[0].stored);
    EXPECT_EQ(conversion.setting(), setting(18, 44100, 0, 192000, 0, 0, 100));
}

// 105 is not among the VolumeSteps values, so the first item (value 200) is taken and the row
// counts as not stored.
TEST_F(StoredConversionTest, ValueNoItemHasSelectsTheFirstItem) {
    m_window.setConvertTo(u".MP3");
    m_window.setFormatOption(u"Mp3", u"Volume", 105);
    const auto conversion = read();
    ASSERT_EQ(conversion.options.size(), 4u);
    EXPECT_EQ(conversion.options[3].list, &mp3conv::VolumeSteps);
    EXPECT_EQ(conversion.options[3].value, 200);
    EXPECT_FALSE(conversion.options[3].stored);
}

// Some formats fix part of the setting. Audio CD WAV gives 44100 Hz, 2 channels and 16 bits but
// keeps the stored volume 50; AMR gives 8000 Hz, mono and 12200; little-endian RAW gives 2
// channels and 16 bits.
TEST_F(StoredConversionTest, FixedValuesOfTheFormat) {
    m_window.setConvertTo(u".WAV  [Audio CD Burning]");
    m_window.setFormatOption(u"Wav_AudioCd", u"Volume", 50);
    EXPECT_EQ(read().setting(), setting(29, 44100, 2, 0, 16, 0, 50));

    m_window.setConvertTo(u".AMR");
    EXPECT_EQ(read().setting(), setting(8, 8000, 1, 12200, 0, 0, 100));

    m_window.setConvertTo(u".RAW  (Little-Endian)");
    EXPECT_EQ(read().setting(), setting(22, 0, 2, 0, 16, 0, 100));
}

// After switching to Japanese, the stored English row text no longer matches, so the MP3 default
// returns. The Japanese text of the same row selects format 29.
TEST_F(StoredConversionTest, TextsAreMatchedInTheCurrentLanguage) {
    m_window.setConvertTo(u".WAV  [Audio CD Burning]");
    ASSERT_TRUE(m_localizer.chooseByName(u"Japanese"));
    EXPECT_EQ(read().formatId, 18);
    m_window.setConvertTo(u".WAV  [音楽CD作成用]");
    EXPECT_EQ(read().formatId, 29);
}

// A trailing space and the "Audio Formats" list heading both fail to name a format, so the result
// is the MP3 default with formatStored false.
TEST_F(StoredConversionTest, UnmatchedOrHeaderTextGivesTheDefault) {
    m_window.setConvertTo(u".MP3 ");
    EXPECT_EQ(read().formatId, 18);
    EXPECT_FALSE(read().formatStored);
    m_window.setConvertTo(u"Audio Formats");
    EXPECT_EQ(read().formatId, 18);
    EXPECT_FALSE(read().formatStored);
}

// The command line reads the program's own settings in the language the
// window would start in, and writes nothing.
TEST(LoadStoredConversion, ReadsTheProgramsSettings) {
    // With LC_ALL set to Japanese, loading with nothing stored gives the MP3 default and creates
    // no settings key.
    RegistrySandbox sandbox;
    platform::test::ScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
    EXPECT_EQ(s::app::loadStoredConversion().formatId, 18);
    EXPECT_FALSE(settingsKey().exists());

    s::reg::MappedData store(s::reg::Root::CurrentUser, platform::toUtf16(kSettingsKey));
    AppWindow window(store, s::app::kMainWindowName);
    window.setConvertTo(u".ogg");
    window.setFormatOption(u"Ogg_Vorbis", u"Quality", 6);
    // Reads what the window wrote under MainWindow. The empty list of top-level values shows that
    // loading writes neither the identity nor the language.
    const auto conversion = s::app::loadStoredConversion();
    EXPECT_TRUE(conversion.formatStored);
    EXPECT_EQ(conversion.setting(), setting(21, 0, 0, 0, 0, 6, 100));
    EXPECT_EQ(valueNames(settingsKey()), std::vector<std::string>{}) << "nothing written to the top section";
}

} // namespace
