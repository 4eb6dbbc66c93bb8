// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Skin.h"

#include "pelorin/base/tests/CaseName.h"
#include "pelorin/gui/Font.h"

#include <gtest/gtest.h>

namespace s::gui {
namespace {

using s::test::PrintTo;

// Each case is named by its first field, which becomes the test name; code goes to setSizeCode,
// and points and weight are what the setting must report afterwards.
struct SizeCase {
    const char* name;
    int code;
    int points;
    Weight weight;
};

class SizeCodes : public testing::TestWithParam<SizeCase> {};

// The point size is set to 23 before the code so that an unrecognised code can be seen leaving the
// size unchanged, as the OtherLargeCodeKeepsFont case expects.
TEST_P(SizeCodes, GivePointSizeAndWeight) {
    const SizeCase& c = GetParam();
    FontSetting setting;
    setting.setPointSize(23);
    setting.setSizeCode(c.code);
    EXPECT_EQ(setting.sizeCode(), c.code);
    EXPECT_EQ(setting.pointSize(), c.points);
    EXPECT_EQ(setting.weight(), c.weight);
}

// In the table, codes below 100 give 10 points plus the code (0 gives 10, -2 gives 8, 99 gives
// 109). Codes of magnitude 100 and more are bold around 14 points: 102 gives 16, and -102 gives
// 12. The code 100001 gives a fixed 8 points, and 5000 leaves the font as it was.
INSTANTIATE_TEST_SUITE_P(FontSetting, SizeCodes,
                         testing::Values(SizeCase{"Zero", 0, 10, Weight::Normal},
                                         SizeCase{"MinusTwo", -2, 8, Weight::Normal},
                                         SizeCase{"NinetyNine", 99, 109, Weight::Normal},
                                         SizeCase{"Hundred", 100, 14, Weight::Bold},
                                         SizeCase{"HundredTwo", 102, 16, Weight::Bold},
                                         SizeCase{"MinusHundredTwo", -102, 12, Weight::Bold},
                                         SizeCase{"Small", 100001, 8, Weight::Normal},
                                         SizeCase{"OtherLargeCodeKeepsFont", 5000, 23, Weight::Normal}),
                         [](const auto& info) { return std::string(info.param.name); });

// An explicit setBold(false) outlasts a bold size code. fillFrom takes only what the child has not
// set itself: italic and bold come from the parent, while the child's own colour stays.
TEST(FontSettingTest, OverriddenWeightSurvivesSizeCodeAndParent) {
    FontSetting setting;
    setting.setBold(false);
    setting.setSizeCode(100);
    EXPECT_EQ(setting.weight(), Weight::Normal);
    EXPECT_EQ(setting.pointSize(), 14);

    FontSetting parent;
    parent.setBold(true);
    parent.setItalic(true);
    parent.setTextColour(Rgb{1, 2, 3});
    FontSetting child;
    child.setTextColour(Rgb{9, 9, 9});
    child.fillFrom(parent);
    EXPECT_TRUE(child.italic());
    EXPECT_TRUE(child.isBold());
    EXPECT_EQ(child.textColour(), (Rgb{9, 9, 9}));
}

// Themes are indexed from 0, and colours are read with c() numbered from 1 through 15.
TEST(Themes, SixteenThemesOfFifteenColours) {
    const auto all = drawer::themes();
    ASSERT_EQ(all.size(), 16u);
    EXPECT_EQ(all[0].name, u"White");
    EXPECT_EQ(all[6].name, u"Classic LG");
    EXPECT_EQ(all[15].name, u"Indigo");
    EXPECT_EQ(all[6].c(1), (Rgb{116, 116, 116}));
    EXPECT_EQ(all[6].c(15), (Rgb{25, 25, 25}));
    EXPECT_EQ(all[15].c(4), (Rgb{192, 125, 255}));
    EXPECT_EQ(all[9].c(14), (Rgb{255, 48, 92})); // Pink
}

// Keeps the last source and value it was sent and counts the events, so a test can tell whether a
// notification happened at all.
class Recorder final : public events::IEventListener {
public:
    void onEvent(base::IObject* source, int value) override {
        last = source;
        lastValue = value;
        ++count;
    }
    const char16_t* className() const override { return u"test_Recorder"; }
    IObject* newInstance() const override { return nullptr; }
    base::IObject* last = nullptr;
    int lastValue = -1;
    int count = 0;
};

// A new skinner holds the 16 theme skins but has none selected. indexOfName matches exact,
// case-sensitive names and answers -1 otherwise.
TEST(Skinner, SelectionRules) {
    auto skinner = drawer::Skinner::createThinWindow();
    EXPECT_EQ(skinner->familyName(), u"ThinWindow");
    ASSERT_EQ(skinner->skinCount(), 16);
    EXPECT_EQ(skinner->currentSkin(), nullptr);
    EXPECT_EQ(skinner->indexOfName(u"Classic LG"), 6);
    EXPECT_EQ(skinner->indexOfName(u"classic lg"), -1);

    Recorder recorder;
    skinner->addListener(&recorder);
    // The first selection changes the skin, so the listener hears exactly once, with the skinner
    // as source and the value 0.
    skinner->selectByName(u"Indigo");
    EXPECT_EQ(skinner->currentSkin()->getName(), u"Indigo");
    EXPECT_EQ(recorder.count, 1);
    EXPECT_EQ(recorder.last, skinner.get());
    EXPECT_EQ(recorder.lastValue, 0);

    skinner->selectByName(u"Indigo"); // the current skin again: nobody is told
    EXPECT_EQ(recorder.count, 1);

    skinner->selectByName(u"classic lg"); // exact names; the first skin is the fallback
    // An unknown name selects skin 0, White. That is a change from Indigo and is reported, but a
    // second unknown name lands on White again and is not.
    EXPECT_EQ(skinner->currentSkin()->getName(), u"White");
    EXPECT_EQ(recorder.count, 2);
    skinner->selectByName(u"No Such Theme");
    EXPECT_EQ(recorder.count, 2);

    // reset drops every skin and returns the family to Basic.
    skinner->reset();
    EXPECT_EQ(skinner->familyName(), u"Basic");
    EXPECT_EQ(skinner->skinCount(), 0);
}

TEST(ThinWindowSkin, DrawersTakeTheThemeColours) {
    drawer::ThinWindow skin;
    const drawer::Theme& indigo = drawer::themes()[15];
    // build copies theme slots into the drawers: slot 1 for the window background and the text's
    // second colour, 2 for the frame, 3 for disabled buttons, 4 for normal buttons and click-over
    // text, 6 for plain text and 9 for button fill.
    skin.build(indigo);
    EXPECT_EQ(skin.getName(), u"Indigo");
    EXPECT_EQ(skin.thinWindow().background(), indigo.c(1));
    EXPECT_EQ(skin.thinWindow().frame(), indigo.c(2));
    EXPECT_EQ(skin.thinButton().normalColour(), indigo.c(4));
    EXPECT_EQ(skin.thinButton().disabledColour(), indigo.c(3));
    EXPECT_EQ(skin.thinButton().fillColour(), indigo.c(9));
    EXPECT_EQ(skin.basicText().setting(drawer::BasicText::Own).textColour(), indigo.c(6));
    EXPECT_EQ(skin.basicText().setting(drawer::BasicText::Own).secondColour(), indigo.c(1));
    EXPECT_EQ(skin.basicText().setting(drawer::BasicText::ClickOver).textColour(), indigo.c(4));
}

} // namespace
} // namespace s::gui
