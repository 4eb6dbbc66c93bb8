// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Skin.h"

namespace s::gui::drawer {

namespace {

// Each entry pairs a name with fifteen RGB triples that Theme::c reads from 1, so c(1) is the
// first triple listed. createThinWindow adds skins in this entry order, which makes the first
// entry, "White", the skin selectByName falls back to when a name is not found.
constexpr Theme kThemes[] = {
    {u"White",
     {{{255, 255, 255},
       {68, 68, 68},
       {204, 204, 204},
       {68, 68, 68},
       {68, 68, 68},
       {0, 0, 0},
       {238, 238, 238},
       {119, 119, 119},
       {119, 119, 119},
       {255, 255, 255},
       {255, 255, 255},
       {0, 0, 0},
       {238, 238, 238},
       {119, 119, 119},
       {255, 165, 0}}}},
    {u"Ivory",
     {{{242, 240, 230},
       {0, 0, 0},
       {170, 170, 170},
       {0, 0, 0},
       {0, 0, 0},
       {0, 0, 0},
       {238, 238, 238},
       {176, 176, 176},
       {176, 176, 176},
       {240, 238, 228},
       {255, 255, 255},
       {0, 0, 0},
       {238, 238, 238},
       {176, 176, 176},
       {255, 165, 0}}}},
    {u"Black",
     {{{51, 51, 51},
       {85, 85, 85},
       {85, 85, 85},
       {176, 176, 176},
       {176, 176, 176},
       {255, 255, 255},
       {51, 51, 51},
       {153, 153, 153},
       {204, 204, 204},
       {0, 0, 0},
       {255, 255, 255},
       {0, 0, 0},
       {238, 238, 238},
       {213, 235, 107},
       {255, 165, 0}}}},
    {u"Black II",
     {{{51, 51, 51},
       {85, 85, 85},
       {85, 85, 85},
       {176, 176, 176},
       {176, 176, 176},
       {221, 221, 221},
       {51, 51, 51},
       {153, 153, 153},
       {204, 204, 204},
       {0, 0, 0},
       {255, 255, 255},
       {0, 0, 0},
       {238, 238, 238},
       {213, 235, 107},
       {255, 165, 0}}}},
    {u"Black Black",
     {{{0, 0, 0},
       {51, 51, 51},
       {51, 51, 51},
       {176, 176, 176},
       {176, 176, 176},
       {255, 255, 255},
       {51, 51, 51},
       {153, 153, 153},
       {204, 204, 204},
       {0, 0, 0},
       {255, 255, 255},
       {0, 0, 0},
       {238, 238, 238},
       {213, 235, 107},
       {255, 165, 0}}}},
    {u"Black Black II",
     {{{0, 0, 0},
       {51, 51, 51},
       {51, 51, 51},
       {176, 176, 176},
       {176, 176, 176},
       {221, 221, 221},
       {51, 51, 51},
       {153, 153, 153},
       {204, 204, 204},
       {0, 0, 0},
       {255, 255, 255},
       {0, 0, 0},
       {238, 238, 238},
       {213, 235, 107},
       {255, 165, 0}}}},
    {u"Classic LG",
     {{{116, 116, 116},
       {17, 17, 17},
       {86, 86, 86},
       {17, 17, 17},
       {17, 17, 17},
       {255, 255, 255},
       {51, 51, 51},
       {116, 116, 116},
       {25, 25, 25},
       {255, 255, 255},
       {49, 49, 49},
       {191, 191, 191},
       {56, 56, 56},
       {195, 234, 0},
       {25, 25, 25}}}},
    {u"Beige",
     {{{236, 233, 216},
       {0, 0, 0},
       {170, 170, 170},
       {0, 0, 0},
       {0, 0, 0},
       {0, 0, 0},
       {238, 238, 238},
       {168, 162, 128},
       {168, 162, 128},
       {236, 233, 216},
       {255, 255, 255},
       {0, 0, 0},
       {238, 238, 238},
       {168, 162, 128},
       {255, 165, 0}}}},
    {u"Sky Blue",
     {{{194, 223, 255},
       {87, 133, 255},
       {87, 133, 255},
       {87, 133, 255},
       {87, 133, 255},
       {0, 0, 0},
       {238, 238, 238},
       {87, 133, 255},
       {87, 133, 255},
       {255, 255, 255},
       {255, 255, 255},
       {0, 0, 0},
       {238, 238, 238},
       {87, 133, 255},
       {255, 165, 0}}}},
    {u"Pink",
     {{{255, 194, 230},
       {255, 93, 162},
       {255, 93, 162},
       {255, 93, 162},
       {255, 93, 162},
       {0, 0, 0},
       {238, 238, 238},
       {255, 93, 162},
       {255, 93, 162},
       {255, 255, 255},
       {255, 255, 255},
       {0, 0, 0},
       {238, 238, 238},
       {255, 48, 92},
       {255, 165, 0}}}},
    {u"Salmon Red",
     {{{255, 48, 92},
       {255, 189, 203},
       {255, 189, 203},
       {255, 189, 203},
       {255, 189, 203},
       {255, 255, 255},
       {51, 51, 51},
       {255, 189, 203},
       {255, 189, 203},
       {255, 48, 92},
       {255, 255, 255},
       {0, 0, 0},
       {238, 238, 238},
       {255, 194, 230},
       {255, 165, 0}}}},
    {u"Yellow",
     {{{252, 255, 91},
       {224, 206, 0},
       {224, 206, 0},
       {224, 206, 0},
       {224, 206, 0},
       {0, 0, 0},
       {238, 238, 238},
       {224, 206, 0},
       {224, 206, 0},
       {255, 255, 255},
       {255, 255, 255},
       {0, 0, 0},
       {238, 238, 238},
       {168, 255, 83},
       {255, 165, 0}}}},
    {u"Green",
     {{{184, 255, 61},
       {129, 160, 7},
       {129, 160, 7},
       {129, 160, 7},
       {129, 160, 7},
       {0, 0, 0},
       {238, 238, 238},
       {143, 175, 17},
       {143, 175, 17},
       {255, 255, 255},
       {255, 255, 255},
       {0, 0, 0},
       {238, 238, 238},
       {143, 175, 17},
       {255, 165, 0}}}},
    {u"Orange",
     {{{255, 207, 61},
       {221, 135, 2},
       {221, 135, 2},
       {221, 135, 2},
       {221, 135, 2},
       {0, 0, 0},
       {238, 238, 238},
       {221, 135, 2},
       {221, 135, 2},
       {255, 255, 255},
       {255, 255, 255},
       {0, 0, 0},
       {238, 238, 238},
       {255, 255, 255},
       {255, 165, 0}}}},
    {u"Khaki",
     {{{62, 92, 0},
       {146, 185, 65},
       {146, 185, 65},
       {146, 185, 65},
       {146, 185, 65},
       {255, 255, 255},
       {51, 51, 51},
       {221, 135, 2},
       {221, 135, 2},
       {62, 92, 0},
       {255, 255, 255},
       {0, 0, 0},
       {238, 238, 238},
       {213, 235, 107},
       {255, 165, 0}}}},
    {u"Indigo",
     {{{49, 0, 130},
       {192, 125, 255},
       {192, 125, 255},
       {192, 125, 255},
       {192, 125, 255},
       {255, 255, 255},
       {51, 51, 51},
       {195, 158, 255},
       {195, 158, 255},
       {49, 0, 130},
       {255, 255, 255},
       {0, 0, 0},
       {238, 238, 238},
       {192, 125, 255},
       {255, 165, 0}}}},
};

} // namespace

// The span views the static array itself, so it stays valid for the whole run and its size always
// matches the entry count above.
std::span<const Theme> themes() {
    return kThemes;
}

// reset here creates every drawer, because build dereferences all ten drawer pointers without
// checking them for null.
ThinWindow::ThinWindow() {
    reset();
}

ThinWindow::~ThinWindow() = default;

// Each assignment destroys the previous drawer and installs a default one, so any colours set by
// an earlier build are lost until build runs again. The name becomes empty as well.
void ThinWindow::reset() {
    m_name.clear();
    m_window = std::make_unique<ThinWindowDrawer>();
    m_button = std::make_unique<ThinButton>();
    m_text = std::make_unique<BasicText>();
    m_checkbox = std::make_unique<ThinCheckBox>();
    m_radio = std::make_unique<ThinRadioButton>();
    m_slider = std::make_unique<ThinSlider>();
    m_statusbar = std::make_unique<ThinStatusBar>();
    m_menu = std::make_unique<BasicMenu>();
    m_combo = std::make_unique<ThinCombo>();
    m_groupbox = std::make_unique<ThinGroupBox>();
}

// build maps theme colours onto the drawers by index. C3 goes to every disabled setting, C6 to the
// normal text colours, and C4 to frames, arrows and the status bar. For "White", the window frame
// gets c(2) = {68, 68, 68}, the background gets c(1) = {255, 255, 255}, and caption text gets c(6)
// = {0, 0, 0}.
void ThinWindow::build(const Theme& t) {
    m_name = std::u16string(t.name);

    m_window->setCorners(0, 0);
    m_window->setFrame(t.c(2));
    m_window->setBackground(t.c(1));

    m_button->setPushOffset(true);
    m_button->setNormalColour(t.c(4));
    m_button->setDisabledColour(t.c(3));
    m_button->setCheckedColour(t.c(4));
    m_button->setFillColour(t.c(9));
    // The caption is drawn with C6 normally and C3 when disabled. The second caption's own setting
    // takes C10.
    m_button->captionText().setting(BasicText::Own).setTextColour(t.c(6));
    m_button->captionText().setting(BasicText::Disabled).setTextColour(t.c(3));
    m_button->secondCaptionText().setting(BasicText::Own).setTextColour(t.c(10));

    // Only the Own setting takes three colours: text C6, second C1 and third C7. The Disabled,
    // ClickNormal and ClickOver settings each set only their text colour.
    FontSetting& first = m_text->setting(BasicText::Own);
    first.setTextColour(t.c(6));
    first.setSecondColour(t.c(1));
    first.setThirdColour(t.c(7));
    m_text->setting(BasicText::Disabled).setTextColour(t.c(3));
    m_text->setting(BasicText::ClickNormal).setTextColour(t.c(6));
    m_text->setting(BasicText::ClickOver).setTextColour(t.c(4));

    m_checkbox->setFrameColour(t.c(4));
    m_checkbox->setTextColour(t.c(6));
    m_checkbox->setDisabledTextColour(t.c(3));

    // The theme names no dot colour; the frame colour keeps the dot visible
    // on every background.
    m_radio->setFrameColour(t.c(4));
    m_radio->setDotColour(t.c(4));
    m_radio->setTextColour(t.c(6));
    m_radio->setDisabledTextColour(t.c(3));

    m_slider->setColours(t.c(8), t.c(4));
    m_slider->setDisabledColour(t.c(3));

    m_statusbar->setColour(t.c(4));

    // The menu's own text uses C6, and its second setting uses C1, the window background colour.
    m_menu->firstSetting().setTextColour(t.c(6));
    m_menu->setColour(t.c(4));
    m_menu->secondSetting().setTextColour(t.c(1));
    m_menu->setFlags(false, true);
    // The menu's combo is given the same three colours as m_combo below (C6, C4, C6), so both
    // combos look alike under every theme.
    m_menu->combo().setTextColour(t.c(6));
    m_menu->combo().setArrowColour(t.c(4));
    m_menu->combo().setSecondTextColour(t.c(6));

    m_combo->setTextColour(t.c(6));
    m_combo->setArrowColour(t.c(4));
    m_combo->setSecondTextColour(t.c(6));

    // The group box is the only drawer that reads C5. Both of its text colours are C6.
    m_groupbox->setFrameColour(t.c(5));
    m_groupbox->setTextColours(t.c(6), t.c(6));
}

// Destroying the skinner releases every skin it owns through reset.
Skinner::~Skinner() {
    reset();
}

// The skinner takes ownership of each raw ThinWindow. build has to run before addSkin because
// addSkin copies the skin's name at that moment; adding first would record an empty name. No skin
// is made current and no listener is raised here.
std::unique_ptr<Skinner> Skinner::createThinWindow() {
    auto skinner = std::make_unique<Skinner>();
    skinner->setFamilyName(u"ThinWindow");
    for (const Theme& theme : themes()) {
        auto* skin = new ThinWindow();
        skin->build(theme);
        skinner->addSkin(skin);
    }
    return skinner;
}

// release deletes a ThinWindow, so m_current would dangle if it were not reset to null. Listeners
// are dropped too, so they must be added again after a reset.
void Skinner::reset() {
    for (ISkin* skin : m_skins)
        skin->release();
    m_skins.clear();
    m_names.clear();
    m_current = nullptr;
    m_listeners.clear();
    m_family = u"Basic";
}

// A null skin is ignored. The name is copied into m_names, so renaming a skin later through
// setName does not change what indexOfName finds. Duplicate names are kept.
void Skinner::addSkin(ISkin* skin) {
    if (!skin)
        return;
    m_skins.push_back(skin);
    m_names.push_back(skin->getName());
}

// The search is linear and returns the first match, so among skins with duplicate names the
// earliest added one wins.
int Skinner::indexOfName(std::u16string_view name) const {
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

// The empty check is needed because the fallback below indexes m_skins[0].
void Skinner::selectByName(std::u16string_view name) {
    if (m_skins.empty())
        return;
    const int index = indexOfName(name);
    // An index of -1 falls back to skin 0. In a skinner from createThinWindow, "Pink" gives index
    // 9, while an unknown name gives "White".
    ISkin* chosen = m_skins[index >= 0 ? static_cast<std::size_t>(index) : 0];
    // Selecting the current skin again returns here, so listeners are told only about real
    // changes. Calling "Pink" twice raises one event.
    if (chosen == m_current)
        return;
    m_current = chosen;
    // m_current is updated before listeners are raised, so a listener that calls currentSkin()
    // sees the new skin.
    m_listeners.raise(this, 0);
}

} // namespace s::gui::drawer
