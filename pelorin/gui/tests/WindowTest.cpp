// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Window.h"

#include "pelorin/gui/ComboBox.h"
#include "pelorin/gui/Controls.h"
#include "pelorin/gui/Indicators.h"
#include "pelorin/gui/Menus.h"
#include "pelorin/gui/MessageBoxW.h"
#include "pelorin/gui/Skin.h"
#include "pelorin/gui/tests/MemoryStore.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace s::gui {
namespace {

using test::MemoryStore;

// Answers with the language, a colon and the single character '0' plus id, so ids 0 to 9 read as
// "eng:3" and so on. The language can be changed between calls.
class Texts final : public ITextSource {
public:
    std::u16string text(std::int32_t id) override {
        return language + u":" + std::u16string(1, char16_t(u'0' + id));
    }
    std::u16string language = u"eng";
};

// Records every request it is shown and answers each one with the preset answer.
class ScriptedBox final : public platform::IMessageBox {
public:
    platform::MessageAnswer show(const platform::MessageRequest& request) override {
        requests.push_back(request);
        return answer;
    }
    platform::MessageAnswer answer = platform::MessageAnswer::Ok;
    std::vector<platform::MessageRequest> requests;
};

Rgb pixelOf(QWidget* widget, int x, int y) {
    // The widget is rendered to an image, so the pixel reflects what the current drawer paints.
    const QImage image = widget->grab().toImage();
    const QRgb p = image.pixel(x, y);
    return Rgb{static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
               static_cast<std::uint8_t>(qBlue(p))};
}

TEST(WindowSkin, ButtonsFollowTheSkinWithoutBeingRecreated) {
    win::Window window;
    window.setSize(200, 100);
    window.createSkinner(u"White");
    window.create();
    win::Button button;
    button.setCaption(u"OK");
    window.content().addChild(&button);
    QWidget* peer = button.peer();
    ASSERT_NE(peer, nullptr);
    ASSERT_NE(button.drawer(), nullptr);

    // Switching the skin must keep the native widget and swap only the button's drawer for the new
    // skin's.
    window.selectSkin(u"Indigo");
    EXPECT_EQ(button.peer(), peer);
    EXPECT_EQ(button.drawer(), window.skinner()->currentSkin()->button());
    // The flat top edge: C4 of Indigo (192, 125, 255) shaded by 1.05.
    EXPECT_EQ(pixelOf(peer, button.getWidth() / 2, 0), (Rgb{201, 131, 255}));
    window.content().removeAllChildren();
}

TEST(WindowSkin, StoredSkinWinsWhenItNamesATheme) {
    MemoryStore store;
    store.texts[u"Skin"] = u"Indigo";
    win::Window stored;
    stored.setStore(&store);
    stored.createSkinner(u"Classic LG");
    // A stored skin that names a theme overrides the one passed to createSkinner.
    EXPECT_EQ(stored.skinner()->currentSkin()->getName(), u"Indigo");

    store.texts[u"Skin"] = u"No Such Theme";
    win::Window fallback;
    fallback.setStore(&store);
    fallback.createSkinner(u"Classic LG");
    // An unknown stored name falls back to the name passed in.
    EXPECT_EQ(fallback.skinner()->currentSkin()->getName(), u"Classic LG");
    fallback.selectSkin(u"Pink");
    // Selecting a skin writes its name back to the store.
    EXPECT_EQ(store.texts[u"Skin"], u"Pink");
}

TEST(WindowLanguage, CaptionsByIdFollowTheLanguage) {
    Texts texts;
    win::Window window;
    window.setTextSource(&texts);
    window.create();
    win::Label byId;
    byId.setCaptionId(3);
    win::Label literal;
    literal.setCaption(u"Fixed");
    window.content().addChild(&byId);
    window.content().addChild(&literal);
    EXPECT_EQ(byId.getCaption(), u"eng:3");
    texts.language = u"ita";
    // languageChanged re-reads only captions set by id; a literal caption stays as set.
    window.languageChanged();
    EXPECT_EQ(byId.getCaption(), u"ita:3");
    EXPECT_EQ(literal.getCaption(), u"Fixed");

    win::ComboBox combo;
    combo.addItem(ComboBoxItem::makeById(4, 1)); // before the box knows its window
    window.content().addChild(&combo);
    EXPECT_EQ(combo.itemAt(0)->text(), u"ita:4");
    texts.language = u"fra";
    window.languageChanged();
    EXPECT_EQ(combo.itemAt(0)->text(), u"fra:4");
    window.content().removeAllChildren();
}

TEST(WindowState, GeometryOpacityAndHotKeys) {
    MemoryStore store;
    store.ints[u"Width"] = 320;
    store.ints[u"Height"] = 240;
    win::Window window;
    window.setStore(&store);
    window.create();
    window.restoreGeometry(100, 100);
    // A stored width and height override the 100 by 100 passed to restoreGeometry, and the content
    // takes the same height.
    EXPECT_EQ(window.peer()->size(), QSize(320, 240));
    EXPECT_EQ(window.content().getHeight(), 240);

    window.setOpacity(50);
    // An opacity of 50 percent becomes 127 of 255, half of 255 rounded down.
    EXPECT_NEAR(window.peer()->windowOpacity(), 127 / 255.0, 0.01);

    ScriptedBox messages;
    EXPECT_TRUE(window.registerHotKey(HotKeyCtrl | HotKeyAlt, Qt::Key_P, u"P", 1, &messages));
    // The same keys with the modifiers named in another order count as taken. The failure is
    // reported once through the box, with the modifiers written in the order Alt, then Ctrl.
    EXPECT_FALSE(window.registerHotKey(HotKeyAlt | HotKeyCtrl, Qt::Key_P, u"P", 2, &messages));
    ASSERT_EQ(messages.requests.size(), 1u);
    EXPECT_EQ(messages.requests[0].text, u"HotKey Alt+Ctrl+P has been occupied by another application.");
    window.unregisterHotKeys();
    // After unregisterHotKeys the combination can be registered again.
    EXPECT_TRUE(window.registerHotKey(HotKeyCtrl | HotKeyAlt, Qt::Key_P, u"P", 1, &messages));
    // Modifiers are written in the order Alt, Shift, WinKey, whatever order the flags were given
    // in.
    EXPECT_EQ(hotKeyFailureMessage(HotKeyWin | HotKeyShift | HotKeyAlt, u"F1"),
              u"HotKey Alt+Shift+WinKey+F1 has been occupied by another application.");
}

// result is whether the user answered at all, which is false on Cancel. yes is what
// questionWithCancel writes on a Yes or No.
struct QuestionCase {
    platform::MessageAnswer answer;
    bool result;
    bool yes;
};

TEST(MessageBoxW, QuestionWithCancel) {
    for (const QuestionCase& c : {QuestionCase{platform::MessageAnswer::Cancel, false, false},
                                  QuestionCase{platform::MessageAnswer::Yes, true, true},
                                  QuestionCase{platform::MessageAnswer::No, true, false}}) {
        ScriptedBox backend;
        backend.answer = c.answer;
        win::MessageBoxW box(backend, u"Converter");
        bool yes = false;
        EXPECT_EQ(box.questionWithCancel(u"Really?", yes), c.result);
        // yes is checked only when the answer was Yes or No; after Cancel its value is not
        // asserted.
        if (c.result) {
            EXPECT_EQ(yes, c.yes);
        }
        ASSERT_EQ(backend.requests.size(), 1u);
        // The title given to the MessageBoxW goes into every request, and questionWithCancel asks
        // for Yes, No and Cancel.
        EXPECT_EQ(backend.requests[0].title, u"Converter");
        EXPECT_EQ(backend.requests[0].buttons, platform::MessageButtons::YesNoCancel);
    }
    ScriptedBox backend;
    backend.answer = platform::MessageAnswer::Yes;
    win::MessageBoxW box(backend, u"Converter");
    EXPECT_TRUE(box.question(u"Sure?"));
    box.error(u"Broken");
    EXPECT_EQ(backend.requests.back().icon, platform::MessageIcon::Error);
}

TEST(Slider, PositionIsClampedIntoRangeAndBelowEnd) {
    win::Slider slider;
    slider.setRange(10, 50);
    // Positions outside the range are clamped to its ends: 99 becomes 50, and -3 becomes 10.
    slider.setPosition(99);
    EXPECT_EQ(slider.getPosition(), 50);
    slider.setPosition(-3);
    EXPECT_EQ(slider.getPosition(), 10);
    slider.setPosition(30);
    // With the position at 30, an end of 20 is raised to 31. The later 45 then gives 30, one below
    // the end.
    slider.setEnd(20); // at least position + 1
    EXPECT_EQ(slider.end(), 31);
    slider.setPosition(45);
    EXPECT_EQ(slider.getPosition(), 30);
}

class KeyRecorder final : public events::IEventListener {
public:
    // Keeps every value it is sent, in order, so the test can check which key was chosen.
    void onEvent(base::IObject*, int value) override { keys.push_back(value); }
    const char16_t* className() const override { return u"test_KeyRecorder"; }
    IObject* newInstance() const override { return nullptr; }
    std::vector<int> keys;
};

TEST(PopupMenu, ItemsByKey) {
    Texts texts;
    win::PopupMenu menu;
    menu.build({{1, u"Open"},
                {0, u"", -1, {}, true},
                {10, u"", 5},
                {11, u"Two"},
                {12, u"Three"},
                {20, u"More", -1, {{21, u"Inner"}}}},
               &texts);
    // checkRadio checks 11 among items 10 through 12 and leaves the rest unchecked.
    menu.checkRadio(10, 12, 11);
    EXPECT_FALSE(menu.isChecked(10));
    EXPECT_TRUE(menu.isChecked(11));
    EXPECT_TRUE(menu.enableItem(1, false));
    EXPECT_FALSE(menu.isEnabled(1));
    // enableItem reports false for an id that is not in the menu.
    EXPECT_FALSE(menu.enableItem(99, false));
    KeyRecorder recorder;
    menu.addListener(&recorder);
    // Choosing an item inside the submenu reports its own key, 21, to the listeners.
    menu.choose(21);
    EXPECT_EQ(recorder.keys, (std::vector<int>{21}));
    texts.language = u"deu";
    // The captions are re-read after the language changes, and item 10 can still be given a
    // caption of its own afterwards.
    menu.reReadCaptions(texts);
    EXPECT_TRUE(menu.setItemCaption(10, u"Changed"));
}

} // namespace
} // namespace s::gui
