// SPDX-License-Identifier: GPL-3.0-or-later
// A window with every control of the toolkit, for looking at the themes.
// Usage: toolkit-gallery [--theme NAME] [--tab N] [--grab FILE.png]
// --tab N puts the keyboard focus on the N-th stop of the Tab order, to see
// the focus mark; with --grab the window saves a picture of itself after a
// second and quits.

#include "pelorin/gui/ComboBox.h"
#include "pelorin/gui/Controls.h"
#include "pelorin/gui/Indicators.h"
#include "pelorin/gui/Menus.h"
#include "pelorin/gui/Skin.h"
#include "pelorin/gui/Window.h"
#include "pelorin/gui/internal/QtText.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace s::gui;
using namespace s::gui::win;

constexpr int kThemeKeyBase = 100;

class ThemeChooser final : public events::IEventListener {
public:
    ThemeChooser(Window& window, PopupMenu& menu) : m_window(window), m_menu(menu) {}
    void onEvent(s::base::IObject*, int key) override {
        // Keys outside the theme range are ignored; for a valid key the theme is selected, the
        // radio mark moves to that item within the theme range, and the caption names the theme.
        const auto themes = drawer::themes();
        const int index = key - kThemeKeyBase;
        if (index < 0 || index >= static_cast<int>(themes.size()))
            return;
        m_window.selectSkin(themes[static_cast<std::size_t>(index)].name);
        m_menu.checkRadio(kThemeKeyBase, kThemeKeyBase + static_cast<int>(themes.size()) - 1, key);
        m_window.setCaption(u"Toolkit gallery - " +
                            std::u16string(themes[static_cast<std::size_t>(index)].name));
    }
    const char16_t* className() const override { return u"gallery_ThemeChooser"; }
    IObject* newInstance() const override { return nullptr; }

private:
    Window& m_window;
    PopupMenu& m_menu;
};

// Members are destroyed in reverse order of declaration, so the destructor's body empties owned
// first, then themeMenu, menuBar and finally window go.
struct Gallery {
    Window window;
    MenuEx menuBar;
    PopupMenu themeMenu;
    std::vector<std::unique_ptr<IComponent>> owned;

    // The gallery owns every component it makes, while the boxes they are added to keep only
    // pointers, so each component lives as long as the gallery.
    template <class T> T& make() {
        auto component = std::make_unique<T>();
        T& ref = *component;
        owned.push_back(std::move(component));
        return ref;
    }

    // Makes a box that lays out its children in a row, separated by gap pixels and centred
    // vertically, and adds it to parent.
    Box& row(Box& parent, int gap = 6) {
        Box& box = make<Box>();
        box.setModeRow();
        box.setHorizontalGap(gap);
        box.alignMiddle();
        parent.addChild(&box);
        return box;
    }

    // Components are made after the box that holds them, so popping from the back destroys
    // children before their parents.
    ~Gallery() {
        // Children first, in reverse order of making.
        while (!owned.empty())
            owned.pop_back();
    }
};

// The content box becomes a column with a 10-pixel margin and 8-pixel gaps between rows, and each
// row below is filled in turn.
void build(Gallery& g) {
    Box& content = g.window.content();
    content.setModeColumn();
    content.setMargins(10);
    content.setVerticalGap(8);

    Box& title = g.row(content);
    Label& heading = g.make<Label>();
    heading.setText(u"Toolkit gallery");
    heading.setSizeCode(104);
    heading.setEffect(2);
    title.addChild(&heading);
    Label& link = g.make<Label>();
    link.setText(u"clickable label");
    link.setClickable(true);
    link.setUnderline(true);
    title.addChild(&link);

    Box& buttons = g.row(content);
    for (const char16_t* caption : {u"Convert", u"Options"}) {
        Button& button = g.make<Button>();
        button.setCaption(caption);
        buttons.addChild(&button);
    }
    Button& toggle = g.make<Button>();
    toggle.setCaption(u"Checked");
    toggle.setToggle(true, true, false, false);
    toggle.setChecked(true);
    buttons.addChild(&toggle);
    Button& flat = g.make<Button>();
    flat.setCaption(u"Default");
    flat.setFramed(false);
    flat.setToggle(false, false, false, true);
    buttons.addChild(&flat);
    Button& disabled = g.make<Button>();
    disabled.setCaption(u"Disabled");
    disabled.setEnabled(false);
    buttons.addChild(&disabled);

    Box& checks = g.row(content, 12);
    CheckBox& check = g.make<CheckBox>();
    check.setCaption(u"Enable the name field");
    checks.addChild(&check);
    CheckBox& unchecked = g.make<CheckBox>();
    unchecked.setCaption(u"Unchecked");
    checks.addChild(&unchecked);
    for (const char16_t* caption : {u"MP3", u"WAV", u"FLAC"}) {
        RadioButton& radio = g.make<RadioButton>();
        radio.setCaption(caption);
        checks.addChild(&radio);
        if (std::u16string_view(caption) == u"WAV")
            radio.setChecked(true, false);
    }

    Box& middle = g.row(content, 10);
    GroupBox& group = g.make<GroupBox>();
    group.setCaption(u"Output");
    group.setModeColumn();
    group.setVerticalGap(6);
    group.setPercentWidth(100, Box::Relayout::No);
    middle.addChild(&group);

    ComboBox& combo = g.make<ComboBox>();
    combo.addItem(ComboBoxItem::make(u"Audio formats", 0, ComboHeader, ComboHeader));
    combo.addItem(ComboBoxItem::make(u"MP3 (MPEG Layer-3)", 1, 0, ComboBold));
    combo.addItem(ComboBoxItem::make(u"WAV (PCM)", 2));
    combo.addItem(ComboBoxItem::make(u"", 0, ComboLine, ComboLine));
    combo.addItem(ComboBoxItem::make(u"FLAC (lossless)", 3, ComboBold));
    combo.addItem(ComboBoxItem::make(u"", 0, ComboShortLine, ComboShortLine));
    combo.addItem(ComboBoxItem::make(u"AMR (grey)", 4, ComboGrey));
    combo.setFixedWidth(220);
    group.addChild(&combo);
    // Index 0 is the "Audio formats" header, so index 1 selects the MP3 entry.
    combo.selectIndex(1, false);

    TextField& field = g.make<TextField>();
    field.setText(u"Name of the output");
    group.addChild(&field);
    // The field is enabled only while the check box is checked, and the check box starts checked.
    check.enabledOnlyWhileChecked(&field);
    check.setChecked(true);

    Slider& slider = g.make<Slider>();
    slider.setRange(0, 100);
    slider.setPosition(40);
    slider.setPreferredWidth(220);
    group.addChild(&slider);

    ProgressBar& progress = g.make<ProgressBar>();
    progress.setPosition(65);
    group.addChild(&progress);

    Image& picture = g.make<Image>();
    // Red grows with x and green grows with y, five per pixel, while blue stays at 160, so the
    // corner pixel (47, 47) is qRgb(235, 235, 160) and no channel goes above 255.
    QImage gradient(48, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            gradient.setPixel(x, y, qRgb(x * 5, y * 5, 160));
    picture.setPicture(gradient);
    middle.addChild(&picture);

    GroupBox& effects = g.make<GroupBox>();
    effects.setCaption(u"Text effects");
    effects.setModeColumn();
    effects.setVerticalGap(2);
    middle.addChild(&effects);
    for (int effect = 0; effect < 8; ++effect) {
        Label& label = g.make<Label>();
        // The digit is made from the character '0' plus the effect number, which works because
        // effect only goes from 0 to 7, giving "Effect 0" to "Effect 7".
        label.setText(u"Effect " + std::u16string(1, char16_t(u'0' + effect)));
        label.setEffect(effect);
        label.setSecondColour(255, 0, 0);
        label.setThirdColour(0, 128, 255);
        effects.addChild(&label);
    }

    Box& glyphs = g.row(content, 3);
    // In flow mode the 22 by 22 buttons wrap onto further lines when the row is too narrow, with 3
    // pixels between both buttons and lines.
    glyphs.setModeFlow();
    glyphs.setVerticalGap(3);
    for (const char16_t* name :
         {u"#_",        u"#X",         u"#.",           u"#Transform",  u"#Play",       u"#Pause",
          u"#Stop",     u"#Speaker",   u"#Mute",        u"#Right",      u"#RightRight", u"#Left",
          u"#LeftLeft", u"#Up",        u"#Down",        u"#ThumbLineV", u"#ThumbLineH", u"#Minus",
          u"#Plus",     u"#PlusMinus", u"#Check",       u"#Next",       u"#Prev",       u"#TreeClosed",
          u"#TreeOpen", u"#TurnRight", u"#TurnLeft",    u"#OnTop",      u"#FitWindow",  u"#FitToWindow",
          u"#Palm",     u"#KeepRatio", u"#Color-FF8800"}) {
        Button& glyph = g.make<Button>();
        glyph.setCaption(name);
        glyph.setFixedWidth(22);
        glyph.setFixedHeight(22);
        glyphs.addChild(&glyph);
    }

    Spacer& push = g.make<Spacer>();
    push.setPreferredSize(0, 10000);
    content.addChild(&push);

    StatusBar& status = g.make<StatusBar>();
    Label& ready = g.make<Label>();
    ready.setText(u"Ready");
    status.setContent(&ready);
    status.setSizeGrip(true);
    content.addChild(&status);
}

} // namespace

// Unless the command line gives --theme followed by a name, the gallery starts with "White". A
// name that matches no theme leaves index at 0, so the first theme is used.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Toolkit gallery"));
    std::u16string theme = u"White";
    const QStringList args = QApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--theme"));
    if (at >= 0 && at + 1 < args.size())
        theme = s::gui::internal::fromQString(args[at + 1]);

    Gallery g;
    std::vector<MenuItemSpec> items;
    const auto themes = drawer::themes();
    // The item ids are kThemeKeyBase plus the theme's index, and ThemeChooser subtracts the same
    // base to find the theme again.
    for (std::size_t i = 0; i < themes.size(); ++i)
        items.push_back(MenuItemSpec{
            kThemeKeyBase + static_cast<int>(i), std::u16string(themes[i].name), -1, {}, false, true});
    g.themeMenu.build(items, nullptr);
    g.themeMenu.setTitle(u"Theme");
    ThemeChooser chooser(g.window, g.themeMenu);
    g.themeMenu.addListener(&chooser);
    g.menuBar.addMenu(&g.themeMenu);
    g.window.setMenu(&g.menuBar);

    // The window's own skinner is created before the controls are built. The window has no store
    // here, so "White" is always the theme chosen at this point.
    g.window.createSkinner(u"White");
    build(g);
    g.window.setSize(640, 460);
    g.window.show();
    int index = 0;
    for (std::size_t i = 0; i < themes.size(); ++i) {
        if (themes[i].name == theme)
            index = static_cast<int>(i);
    }
    // The menu is not clicked, so calling the chooser directly applies the requested theme, checks
    // its radio item and sets the caption.
    chooser.onEvent(nullptr, kThemeKeyBase + index);
    // With --tab N, the window is activated and its Tab order is rebuilt. The focus chain is then
    // walked, counting only stops that take Tab focus and are visible and enabled. N of 0 leaves
    // the focus on the window itself. If the chain comes back to the window before N stops are
    // counted, the walk ends there.
    if (const qsizetype tabAt = args.indexOf(QStringLiteral("--tab"));
        tabAt >= 0 && tabAt + 1 < args.size()) {
        QApplication::setActiveWindow(g.window.peer());
        g.window.orderTabsVisually();
        QWidget* stop = g.window.peer();
        for (int i = args[tabAt + 1].toInt(); i > 0;) {
            stop = stop->nextInFocusChain();
            if (stop == g.window.peer())
                break;
            if ((stop->focusPolicy() & Qt::TabFocus) && stop->isVisible() && stop->isEnabled())
                --i;
        }
        stop->setFocus(Qt::TabFocusReason);
    }
    const qsizetype grabAt = args.indexOf(QStringLiteral("--grab"));
    if (grabAt >= 0 && grabAt + 1 < args.size()) {
        const QString file = args[grabAt + 1];
        // After 1000 ms the window saves a picture of itself to the file and quits. g is captured
        // by reference, which holds because it outlives exec, and the file name is captured by
        // value.
        QTimer::singleShot(1000, [&g, file] {
            g.window.peer()->grab().save(file);
            QApplication::quit();
        });
    }
    return QApplication::exec();
}
