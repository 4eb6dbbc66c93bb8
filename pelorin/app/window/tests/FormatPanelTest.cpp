// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/window/FormatPanel.h"

#include "pelorin/app/AppWindow.h"
#include "pelorin/app/Localizer.h"
#include "pelorin/app/MappedData.h"
#include "pelorin/app/window/LocalizerTexts.h"
#include "platform/tests/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using mp3conv::OptionTarget;
using mp3conv::Setting;
using s::app::AppWindow;
using s::app::window::FormatChooser;
using s::app::window::OptionPanel;

// The same key is used by every reopen, so a reopened chooser reads what the previous one stored.
constexpr std::u16string_view kKey = u"Software\\PelorinWindowTest";

std::string utf8(std::u16string_view text) {
    return QString::fromStdU16String(std::u16string(text)).toStdString();
}

// Finds a row by its shown text. A missing row is recorded as a test failure and gives -1.
int indexOfText(s::gui::win::ComboBox& list, std::u16string_view text) {
    for (int i = 0; i < list.itemCount(); ++i) {
        if (list.itemAt(i)->text() == text)
            return i;
    }
    ADD_FAILURE() << "no row " << utf8(text);
    return -1;
}

// What the user does: pick a row of an open list.
void pick(s::gui::win::ComboBox& list, std::u16string_view text) {
    // Goes through userSelected rather than setting the selection directly; the tests below show
    // that this path stores the choice.
    list.userSelected(indexOfText(list, text));
}

std::string shown(const s::gui::win::ComboBox* list) {
    return list && list->selectedItem() ? utf8(list->selectedItem()->text()) : std::string("<none>");
}

// Every row's shown value, top to bottom: the codec, each list's selection
// and each fixed text.
std::vector<std::string> panelValues(const OptionPanel& panel) {
    // A row without a list, such as the codec row, is read from its fixed value label.
    std::vector<std::string> values;
    for (const OptionPanel::Row& row : panel.rows())
        values.push_back(row.list ? shown(row.list.get()) : utf8(row.value->getCaption()));
    return values;
}

class FormatPanelTest : public testing::Test {
protected:
    FormatPanelTest() {
        // English is chosen before the first chooser is built, so every expected row text is
        // English.
        m_localizer.loadBuiltIn();
        m_localizer.chooseByName(u"English");
        reopen();
    }

    // A new chooser on a fresh store object: what a restart sees.
    FormatChooser& reopen() {
        // Destroyed in reverse order of dependence: the chooser refers to the window, and the
        // window to the store. Only then is a new store opened on the same key.
        m_chooser.reset();
        m_window.reset();
        m_store.reset();
        m_store = std::make_unique<s::reg::MappedData>(s::reg::Root::CurrentUser, kKey);
        m_window = std::make_unique<AppWindow>(*m_store, s::app::kMainWindowName);
        m_chooser = std::make_unique<FormatChooser>(*m_window, m_texts);
        return *m_chooser;
    }

    // True as soon as any of the five option names is stored for the format key. Used to show that
    // a first start writes no options.
    bool anyOptionStored(std::u16string_view formatKey) {
        for (std::u16string_view name :
             {u"Quality", u"SampleRate", u"Channels", u"BitsPerSample", u"Volume"}) {
            if (m_window->hasFormatOption(formatKey, name))
                return true;
        }
        return false;
    }

    platform::test::RegistrySandbox m_sandbox;
    s::lang::Localizer m_localizer;
    // Initialised from m_localizer, which is declared before it and so already constructed.
    s::app::window::LocalizerTexts m_texts{m_localizer};
    std::unique_ptr<s::reg::MappedData> m_store;
    std::unique_ptr<AppWindow> m_window;
    std::unique_ptr<FormatChooser> m_chooser;
};

TEST_F(FormatPanelTest, FirstStartShowsMp3WithItsDefaultsAndWritesNothing) {
    FormatChooser& chooser = *m_chooser;
    chooser.restore();
    s::gui::win::ComboBox& list = chooser.list();
    ASSERT_EQ(list.itemCount(), 36);
    EXPECT_EQ(s::app::window::defaultFormatIndex(list), 18);
    EXPECT_EQ(list.selectedIndex(), 18);
    EXPECT_EQ(shown(&list), ".MP3");
    // Headers: value 0, style 8/8; ".MP3" is a bold format.
    EXPECT_EQ(list.itemAt(0)->value(), 0);
    EXPECT_EQ(list.itemAt(0)->listStyle(), 8u);
    EXPECT_EQ(list.itemAt(0)->boxStyle(), 8u);
    EXPECT_EQ(list.itemAt(18)->listStyle(), 1u);
    EXPECT_EQ(list.itemAt(18)->boxStyle(), 1u);

    EXPECT_EQ(panelValues(chooser.panel()),
              (std::vector<std::string>{"MP3", "Similar Quality  (Default)", "Same  (Default)",
                                        "Same  (Default)", "100%  (Default)"}));
    // Only formatId and qualityLevel are set. Equality therefore shows that every "Same
    // (Default)" row leaves its Setting field at the Setting's own default.
    Setting expected;
    expected.formatId = 18;
    expected.qualityLevel = 100;
    EXPECT_EQ(chooser.setting(), expected);
    s::str::StrBuffer stored;
    // Restoring on a first start shows the defaults without storing them: the ConvertTo text stays
    // empty.
    EXPECT_TRUE(m_window->convertTo(stored).isEmpty());
    EXPECT_FALSE(anyOptionStored(u"Mp3"));
}

struct StoredFormatCase {
    const char* name;
    std::u16string stored;
    std::string selected;
};

class StoredFormatTest : public FormatPanelTest, public testing::WithParamInterface<StoredFormatCase> {};

TEST_P(StoredFormatTest, StoredTextSelectsItsRowIgnoringCase) {
    m_window->setConvertTo(GetParam().stored);
    FormatChooser& chooser = reopen();
    chooser.restore();
    EXPECT_EQ(shown(&chooser.list()), GetParam().selected);
    EXPECT_EQ(chooser.panel().formatId(), chooser.list().selectedItem()->value());
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredFormatTest,
                         testing::Values(StoredFormatCase{"LowerCase", u".mp3", ".MP3"},
                                         StoredFormatCase{"OtherFormat", u".ogg", ".OGG"},
                                         StoredFormatCase{"TranslatedRow", u".wav  [audio cd burning]",
                                                          ".WAV  [Audio CD Burning]"},
                                         StoredFormatCase{"LongerText", u".MP3 ", ".MP3"},
                                         StoredFormatCase{"Unknown", u".xyz", ".MP3"},
                                         StoredFormatCase{"HeaderText", u"PCM  (Raw Data)", ".MP3"}),
                         [](const testing::TestParamInfo<StoredFormatCase>& info) {
                             // Each case's name becomes the suffix of its test's name.
                             return std::string(info.param.name);
                         });

// .AMR is the row with value 8. Picking the header "PCM  (Raw Data)" puts the selection back on
// .AMR and leaves the stored text as it was.
TEST_F(FormatPanelTest, PickingAFormatStoresItsTextAndAHeaderKeepsTheFormatBefore) {
    FormatChooser& chooser = *m_chooser;
    chooser.restore();
    pick(chooser.list(), u".AMR");
    EXPECT_EQ(chooser.panel().formatId(), 8);
    s::str::StrBuffer stored;
    EXPECT_EQ(utf8(m_window->convertTo(stored).view()), ".AMR");

    pick(chooser.list(), u"PCM  (Raw Data)");
    EXPECT_EQ(shown(&chooser.list()), ".AMR");
    EXPECT_EQ(chooser.panel().formatId(), 8);
    EXPECT_EQ(utf8(m_window->convertTo(stored).view()), ".AMR");
    // And again, so that stepping back twice in a row also works.
    pick(chooser.list(), u"PCM  (Raw Data)");
    EXPECT_EQ(shown(&chooser.list()), ".AMR");
}

// A bit-rate choice is stored as 192000 under "Mp3"/"Quality". It gives a Setting with bitRate
// 192000 and qualityLevel 0, in place of the default level of 100. Options are kept under each
// format's own key, so switching formats shows each format's choices, and Mp3 never gets a
// Channels value. After a reopen, .AC3 and its 6 channels return.
TEST_F(FormatPanelTest, ChoicesAreKeptPerFormatAcrossSwitchesAndRestarts) {
    FormatChooser& chooser = *m_chooser;
    chooser.restore();
    pick(*chooser.panel().listFor(OptionTarget::QualityOrBitRate), u"192 kbps  (Common 1)");
    EXPECT_EQ(m_window->formatOption(u"Mp3", u"Quality", 0), 192000);
    Setting setting = chooser.setting();
    EXPECT_EQ(setting.bitRate, 192000);
    EXPECT_EQ(setting.qualityLevel, 0);

    // A header of the quality list is no choice and stores nothing.
    s::gui::win::ComboBox& quality = *chooser.panel().listFor(OptionTarget::QualityOrBitRate);
    pick(quality, u"By Bit Rate");
    EXPECT_EQ(shown(&quality), "192 kbps  (Common 1)");
    EXPECT_EQ(m_window->formatOption(u"Mp3", u"Quality", 0), 192000);

    pick(chooser.list(), u".AC3");
    pick(*chooser.panel().listFor(OptionTarget::Channels), u"5.1ch  (Not Recommended)");
    EXPECT_EQ(m_window->formatOption(u"Ac3", u"Channels", 0), 6);
    pick(chooser.list(), u".MP3");
    EXPECT_EQ(shown(chooser.panel().listFor(OptionTarget::Channels)), "Same  (Default)");
    EXPECT_EQ(shown(chooser.panel().listFor(OptionTarget::QualityOrBitRate)), "192 kbps  (Common 1)");
    pick(chooser.list(), u".AC3");
    EXPECT_EQ(shown(chooser.panel().listFor(OptionTarget::Channels)), "5.1ch  (Not Recommended)");
    EXPECT_FALSE(m_window->hasFormatOption(u"Mp3", u"Channels"));

    FormatChooser& restarted = reopen();
    restarted.restore();
    EXPECT_EQ(shown(&restarted.list()), ".AC3");
    EXPECT_EQ(shown(restarted.panel().listFor(OptionTarget::Channels)), "5.1ch  (Not Recommended)");
    EXPECT_EQ(restarted.setting().channels, 6);
}

struct PanelCase {
    const char* name;
    std::u16string format;
    std::vector<std::string> values;
    Setting setting;
};

// Arguments in the order format, sample rate, channels, bit rate, bits per sample, quality level.
// Any field not listed, such as volume, keeps the Setting default.
Setting makeSetting(std::int32_t formatId, std::int32_t rate, std::int32_t channels, std::int32_t bitRate,
                    std::int32_t bits, std::int32_t level) {
    Setting s;
    s.formatId = formatId;
    s.sampleRate = rate;
    s.channels = channels;
    s.bitRate = bitRate;
    s.bitsPerSample = bits;
    s.qualityLevel = level;
    return s;
}

class PanelTest : public FormatPanelTest, public testing::WithParamInterface<PanelCase> {};

// With nothing stored, a picked format shows its own defaults. For example, .AMR gives 8000 Hz,
// one channel and bitRate 12200 with qualityLevel 0, and .RAW keeps sampleRate 0 for "Same".
TEST_P(PanelTest, RowsAndSettingWithNothingStored) {
    FormatChooser& chooser = *m_chooser;
    chooser.restore();
    pick(chooser.list(), GetParam().format);
    EXPECT_EQ(panelValues(chooser.panel()), GetParam().values);
    EXPECT_EQ(chooser.setting(), GetParam().setting);
}

INSTANTIATE_TEST_SUITE_P(Formats, PanelTest,
                         testing::Values(PanelCase{"Amr",
                                                   u".AMR",
                                                   {"AMR", "12.20 kbps  (Recommended)", "8,000 Hz",
                                                    "1ch (Monaural)", "100%  (Default)"},
                                                   makeSetting(8, 8000, 1, 12200, 0, 0)},
                                         PanelCase{"AudioCd",
                                                   u".WAV  [Audio CD Burning]",
                                                   {"PCM", "44,100 Hz  (Standard)", "2ch  (Stereo)",
                                                    "16 bits [signed] [LE]  (Standard)", "100%  (Default)"},
                                                   makeSetting(29, 44100, 2, 0, 16, 0)},
                                         PanelCase{"RawLittleEndian",
                                                   u".RAW  (Little-Endian)",
                                                   {"PCM LE", "Same  (Default)", "2ch  (Stereo)",
                                                    "16 bits [signed] [LE]  (Standard)", "100%  (Default)"},
                                                   makeSetting(22, 0, 2, 0, 16, 0)}),
                         [](const testing::TestParamInfo<PanelCase>& info) {
                             return std::string(info.param.name);
                         });

// A stored value that no row has leaves the first row selected: Volume 105 shows "200%", which
// gives volume 200, and Quality 12345 shows "Similar Quality  (Default)". A SampleRate of 100
// matches the separator's own value, so the separator is selected and 100 reaches the Setting.
TEST_F(FormatPanelTest, StoredValuesNoItemHasLeaveTheFirstItem) {
    m_window->setFormatOption(u"Mp3", u"Volume", 105);
    m_window->setFormatOption(u"Mp3", u"Quality", 12345);
    m_window->setFormatOption(u"Mp3", u"SampleRate", 100); // the separator's own value
    FormatChooser& chooser = reopen();
    chooser.restore();
    EXPECT_EQ(shown(chooser.panel().listFor(OptionTarget::Volume)), "200%");
    EXPECT_EQ(shown(chooser.panel().listFor(OptionTarget::QualityOrBitRate)), "Similar Quality  (Default)");
    EXPECT_EQ(chooser.panel().listFor(OptionTarget::SampleRate)->selectedItem()->value(), 100);
    const Setting setting = chooser.setting();
    EXPECT_EQ(setting.volume, 200);
    EXPECT_EQ(setting.sampleRate, 100);
    // Nothing is written back until the user changes a row.
    EXPECT_EQ(m_window->formatOption(u"Mp3", u"Volume", 0), 105);
}

TEST_F(FormatPanelTest, UnknownFormatGivesAnEmptyPanel) {
    OptionPanel& panel = m_chooser->panel();
    // Format 18 builds rows. 35 builds none and leaves the box with no children, so rows from the
    // previous build are removed.
    panel.build(18);
    EXPECT_FALSE(panel.rows().empty());
    panel.build(35);
    EXPECT_TRUE(panel.rows().empty());
    EXPECT_EQ(panel.box().childCount(), 0);
}

} // namespace
