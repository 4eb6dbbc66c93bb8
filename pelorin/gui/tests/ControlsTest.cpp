// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Controls.h"

#include "pelorin/base/tests/CaseName.h"
#include "pelorin/gui/ComboBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include <vector>

namespace s::gui {
namespace {

using s::test::PrintTo;

// Keeps source and value of every event in arrival order, so tests compare whole sequences of
// codes.
class Recorder final : public events::IEventListener {
public:
    void onEvent(base::IObject* source, int value) override {
        sources.push_back(source);
        values.push_back(value);
    }
    const char16_t* className() const override { return u"test_Recorder"; }
    IObject* newInstance() const override { return nullptr; }
    std::vector<base::IObject*> sources;
    std::vector<int> values;
};

// Operations a parameterised case applies to the combo box, in order.
enum class Op { Select, SelectValue, Insert, Remove, RemoveSelected };

struct Step {
    Op op;
    int argument;
};

// Rows are built with values 100 + i. The initial row is selected silently, and notifications
// counts only the selection events raised by the steps.
struct IndexCase {
    const char* name;
    int rows;
    int initial;
    std::vector<Step> steps;
    int selected;
    int previous;
    std::int32_t selectedValue; // -1: no selection
    int notifications;
};

class ComboIndexRules : public testing::TestWithParam<IndexCase> {};

// The initial selection passes false and the recorder is attached after it, so only the steps'
// events are counted.
TEST_P(ComboIndexRules, KeepTheSameRowSelected) {
    const IndexCase& c = GetParam();
    win::ComboBox box;
    for (int i = 0; i < c.rows; ++i)
        box.addItem(ComboBoxItem::make(u"row", 100 + i));
    box.selectIndex(c.initial, false);
    Recorder recorder;
    box.addSelectionListener(&recorder);
    for (const Step& step : c.steps) {
        switch (step.op) {
        case Op::Select:
            box.selectIndex(step.argument);
            break;
        case Op::SelectValue:
            box.selectValue(step.argument);
            break;
        case Op::Insert:
            // Inserted rows carry value 900, which matches none of the original 100 + i values.
            box.insertItem(step.argument, ComboBoxItem::make(u"new", 900));
            break;
        case Op::Remove:
            box.removeAtAndRelease(step.argument);
            break;
        case Op::RemoveSelected:
            box.removeSelectedAndRelease();
            break;
        }
    }
    EXPECT_EQ(box.selectedIndex(), c.selected);
    EXPECT_EQ(box.previousIndex(), c.previous);
    EXPECT_EQ(box.selectedItem() ? box.selectedItem()->value() : -1, c.selectedValue);
    EXPECT_EQ(static_cast<int>(recorder.values.size()), c.notifications);
}

// Example, InsertingAtTopMovesBoth: starting at 1, selecting 2 sets previous to 1 with one event.
// Inserting at 0 then shifts both indexes to 3 and 2 without a second event. In
// RemovingRowAboveKeepsRow the selection moves from 2 to 1, still value 102, and previous 0 is
// left alone because it lies above the removed row.
INSTANTIATE_TEST_SUITE_P(
    ComboBox, ComboIndexRules,
    testing::Values(
        IndexCase{"OutOfRangeSelectsFirst", 3, 2, {{Op::Select, 7}}, 0, 2, 100, 1},
        IndexCase{"SameIndexTellsNobody", 3, 1, {{Op::Select, 1}}, 1, -1, 101, 0},
        IndexCase{"UnknownValueLeavesSelection", 3, 1, {{Op::SelectValue, 555}}, 1, -1, 101, 0},
        IndexCase{"SelectByValue", 3, 0, {{Op::SelectValue, 102}}, 2, 0, 102, 1},
        IndexCase{
            "RemovingSelectedLeavesNone", 3, 1, {{Op::Select, 2}, {Op::RemoveSelected, 0}}, -1, -1, -1, 1},
        IndexCase{"RemovingRowAboveKeepsRow", 4, 0, {{Op::Select, 2}, {Op::Remove, 1}}, 1, 0, 102, 1},
        IndexCase{"RemovingRowBelowChangesNothing", 4, 1, {{Op::Remove, 3}}, 1, -1, 101, 0},
        IndexCase{"InsertingAtSelectedMovesItDown", 3, 1, {{Op::Select, 2}, {Op::Insert, 2}}, 3, 1, 102, 1},
        IndexCase{"InsertingAtTopMovesBoth", 3, 1, {{Op::Select, 2}, {Op::Insert, 0}}, 3, 2, 102, 1},
        IndexCase{"EmptyListSelectsNothing", 0, 0, {{Op::Select, 3}}, -1, -1, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The root is created, so adding the box makes its peer. A peer made from rows with no selection
// starts on row 0.
TEST(ComboBox, SilentSelectionAndPeerFirstRow) {
    QWidget parent;
    win::Box root;
    root.create();
    win::ComboBox box;
    box.addItem(ComboBoxItem::make(u"a", 1));
    box.addItem(ComboBoxItem::make(u"b", 2));
    root.addChild(&box);
    EXPECT_EQ(box.selectedIndex(), 0); // created with rows and no selection: row 0
    Recorder recorder;
    box.addSelectionListener(&recorder);
    // Passing false changes the selection without telling the listener.
    box.selectIndex(1, false);
    EXPECT_TRUE(recorder.values.empty());
    box.userSelected(0); // the user always notifies
    ASSERT_EQ(recorder.values.size(), 1u);
    EXPECT_EQ(recorder.values[0], 0);
    EXPECT_EQ(box.previousIndex(), 1);
    // The preferred height is at least 26, and a box set 26 high draws rows 20 high.
    EXPECT_GE(box.preferredHeight(), 26);
    box.setSize(80, 26);
    EXPECT_EQ(box.rowHeight(), 20);
    root.removeAllChildren();
}

// A closed box never cuts a choice short: it is as wide as its longest
// choosable row (bold where the row is shown bold) plus the style's frame
// and arrow. Rows that are no choice (headers, lines) never show there.
TEST(ComboBox, WideEnoughForItsLongestChoice) {
    QWidget parent;
    win::Box root;
    root.create();
    win::ComboBox box;
    box.addItem(ComboBoxItem::make(u"a", 1));
    root.addChild(&box);
    // The width for a one-letter row is the baseline the long row must exceed.
    const int narrow = box.minimumWidth();
    const std::u16string longText = u"16 bits [signed] [LE]  (Standard)";
    box.addItem(ComboBoxItem::make(longText, 2));
    const QFontMetrics metrics(box.peer()->font());
    const int textWidth = metrics.horizontalAdvance(QString::fromStdU16String(longText));
    // The minimum must exceed the bare text advance because frame and arrow are added, and the
    // preferred width equals it.
    EXPECT_GT(box.minimumWidth(), textWidth);
    EXPECT_GT(box.minimumWidth(), narrow);
    EXPECT_EQ(box.preferredWidth(), box.minimumWidth());
    EXPECT_GE(box.minimumHeight(), box.peer()->sizeHint().height());

    const int plain = box.minimumWidth();
    box.addItem(
        ComboBoxItem::make(longText + u" and a header far longer than any row", 0, ComboHeader, ComboHeader));
    box.addItem(ComboBoxItem::make(longText + u" and a line", 0, ComboLine, ComboLine));
    // Header and line rows are no choice, so even longer text in them leaves the width unchanged.
    // A bold row with the same long text widens it.
    EXPECT_EQ(box.minimumWidth(), plain);
    box.addItem(ComboBoxItem::make(longText, 3, ComboBold, ComboBold));
    EXPECT_GT(box.minimumWidth(), plain);
    root.removeAllChildren();
}

// The fake measure gives 7 pixels per character, or 8 when bold, so "1234" measures 28. Thirty
// rows give 28 + 7. Forty add the scroll bar of 17, and a header row measures bold at 32 plus 10.
TEST(ComboBox, DropDownWidthAddsScrollBarAboveThirtyRows) {
    const auto width = [](std::u16string_view text, bool bold) {
        return static_cast<int>(text.size()) * (bold ? 8 : 7);
    };
    std::vector<ComboBoxItem*> items;
    for (int i = 0; i < 40; ++i)
        items.push_back(ComboBoxItem::make(u"1234", i));
    const std::vector<ComboBoxItem*> thirty(items.begin(), items.begin() + 30);
    EXPECT_EQ(combo::dropDownWidth(thirty, width, 17), 28 + 7);
    EXPECT_EQ(combo::dropDownWidth(items, width, 17), 28 + 17 + 7);
    items[3]->setStyles(ComboHeader, 0); // bold and 10 wider
    EXPECT_EQ(combo::dropDownWidth(items, width, 17), 32 + 10 + 17 + 7);
    // The items were never given to a box, so the test releases each one itself.
    for (ComboBoxItem* item : items)
        item->release();
}

// Visible row count, selected index, remembered first row (-1 for none) and the expected first row
// (-1 for leave alone).
struct TopCase {
    const char* name;
    int visible, selection, remembered, top;
};

class ComboFirstRow : public testing::TestWithParam<TopCase> {};

TEST_P(ComboFirstRow, OnOpen) {
    const TopCase& c = GetParam();
    EXPECT_EQ(combo::firstRowOnOpen(c.visible, c.selection, c.remembered), c.top);
}

// Examples: with rows 8 to 17 showing, selection 15 keeps 8, and selection 5 above them moves the
// top to 5. Selection 40 centres as 40 - 5 = 35; with nothing remembered, 30 - 10 = 20. Centring
// selection 4 would go below zero, so the top is 0.
INSTANTIATE_TEST_SUITE_P(ComboBox, ComboFirstRow,
                         testing::Values(TopCase{"RememberedTopStillShowsSelection", 10, 15, 8, 8},
                                         TopCase{"SelectionAboveRememberedTop", 10, 5, 8, 5},
                                         TopCase{"FarFromRememberedCentres", 10, 40, 8, 35},
                                         TopCase{"NothingRememberedCentres", 20, 30, -1, 20},
                                         TopCase{"NearTheTopStartsAtZero", 20, 4, -1, 0},
                                         TopCase{"FewRowsLeftAlone", 3, 30, -1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every row surface starts in this colour, so unpainted pixels compare equal to it.
constexpr Rgb kBack{250, 250, 250};

// Antialiasing is off so painted pixels take exact colours that the tests compare directly.
Font rowTestFont() {
    FontSetting setting;
    setting.setAntialiased(false);
    return Font(setting);
}

// The header bar's left edge at rows 0 to 4 starts 5, 3, 2, 1 and 1 pixels in, mirrored at 59
// minus the inset on the right. From row 5 down it fills the full width.
TEST(ComboRows, HeaderBarHasRoundedTopCorners) {
    drawer::ImageSurface surface(60, 20, kBack);
    combo::paintRow(surface, drawer::Rect{0, 0, 60, 20}, ComboHeader, u"", false, true, rowTestFont(), {});
    constexpr Rgb bar{85, 85, 85};
    const int insets[5] = {5, 3, 2, 1, 1};
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(surface.pixel(insets[y] - 1, y), kBack) << y;
        EXPECT_EQ(surface.pixel(insets[y], y), bar) << y;
        EXPECT_EQ(surface.pixel(59 - insets[y], y), bar) << y;
        EXPECT_EQ(surface.pixel(60 - insets[y], y), kBack) << y;
    }
    EXPECT_EQ(surface.pixel(0, 5), bar);
    EXPECT_EQ(surface.pixel(59, 19), bar);
}

// Both separator styles draw one line at y = 10, inset 2 or 7 pixels from each side, and no pixel
// of the text.
TEST(ComboRows, SeparatorRowsAreLinesWithoutText) {
    for (const auto& [style, inset, colour] :
         {std::tuple{ComboLine, 2, Rgb{170, 170, 170}}, std::tuple{ComboShortLine, 7, Rgb{238, 238, 238}}}) {
        drawer::ImageSurface surface(40, 20, kBack);
        combo::paintRow(surface, drawer::Rect{0, 0, 40, 20}, style, u"Text", true, true, rowTestFont(), {});
        EXPECT_EQ(surface.pixel(inset - 1, 10), kBack);
        EXPECT_EQ(surface.pixel(inset, 10), colour);
        EXPECT_EQ(surface.pixel(39 - inset, 10), colour);
        EXPECT_EQ(surface.pixel(40 - inset, 10), kBack);
        int others = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                others += (y != 10 && !(surface.pixel(x, y) == kBack)) ? 1 : 0;
        EXPECT_EQ(others, 0);
    }
}

// A selected row is filled with the highlight out to the right edge. A disabled row draws its text
// in a fixed grey, starting 2 pixels in.
TEST(ComboRows, SelectedAndDisabledColours) {
    combo::RowColours colours;
    colours.highlight = Rgb{10, 20, 200};
    drawer::ImageSurface selected(60, 20, kBack);
    combo::paintRow(selected, drawer::Rect{0, 0, 60, 20}, 0, u"Row", true, true, rowTestFont(), colours);
    EXPECT_EQ(selected.pixel(59, 0), colours.highlight);

    drawer::ImageSurface disabled(60, 20, kBack);
    combo::paintRow(disabled, drawer::Rect{0, 0, 60, 20}, 0, u"Row", false, false, rowTestFont(), colours);
    int text = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            text += disabled.pixel(x, y) == Rgb{161, 161, 146} ? 1 : 0;
    EXPECT_GT(text, 5);
    EXPECT_EQ(disabled.pixel(0, 10), kBack); // text starts 2 pixels in
    EXPECT_EQ(disabled.pixel(1, 10), kBack);
}

// The parameter decides whether the root gets a peer, so the wiring is checked both with and
// without widgets.
class CheckWiring : public testing::TestWithParam<bool> {};

TEST_P(CheckWiring, LoudSettingEnablesSilentDoesNot) {
    win::Box root;
    if (GetParam())
        root.create();
    win::CheckBox box;
    win::TextField first;
    win::TextField second;
    root.addChild(&box);
    root.addChild(&first);
    root.addChild(&second);
    box.enabledOnlyWhileChecked(&first);
    box.enabledOnlyWhileChecked(&second);
    Recorder recorder;
    box.addCheckedListener(&recorder);
    box.addUncheckedListener(&recorder);

    // Each field tied by enabledOnlyWhileChecked follows the box's state on loud calls only.
    // Checking silently leaves the fields disabled, and the later setChecked(true) still notifies
    // with 1 though the box is already checked. Unchecking reports 2.
    box.setChecked(false);
    EXPECT_FALSE(first.isEnabled());
    EXPECT_FALSE(second.isEnabled());
    box.setCheckedSilently(true);
    EXPECT_TRUE(box.isChecked());
    EXPECT_FALSE(first.isEnabled());
    box.setChecked(true);
    EXPECT_TRUE(first.isEnabled());
    EXPECT_TRUE(second.isEnabled());
    EXPECT_EQ(recorder.values, (std::vector<int>{2, 1}));
    // Only with peers can the real button be clicked and the widgets' enabled state be read.
    if (GetParam()) {
        EXPECT_TRUE(first.peer()->isEnabled());
        // The user's click takes the same path.
        static_cast<QAbstractButton*>(box.peer())->click();
        EXPECT_FALSE(box.isChecked());
        EXPECT_FALSE(first.peer()->isEnabled());
        EXPECT_EQ(recorder.values.back(), 2);
    }
    root.removeAllChildren();
}

INSTANTIATE_TEST_SUITE_P(CheckBox, CheckWiring, testing::Bool(),
                         [](const auto& info) { return info.param ? "WithPeer" : "WithoutPeer"; });

// Both buttons sit in one root, so checking b unchecks a through their group, and a's unchecked
// listener receives 0. The false passed to setChecked suppresses only that call's event.
TEST(RadioButton, NotifyOffSuppressesEventsForThatCall) {
    win::Box root;
    root.create();
    win::RadioButton a;
    win::RadioButton b;
    root.addChild(&a);
    root.addChild(&b);
    Recorder checked;
    Recorder unchecked;
    a.addCheckedListener(&checked);
    a.addUncheckedListener(&unchecked);
    a.setChecked(true, false);
    EXPECT_TRUE(a.isChecked());
    EXPECT_TRUE(checked.values.empty());
    b.setChecked(true); // unchecks a through the group
    EXPECT_FALSE(a.isChecked());
    EXPECT_EQ(unchecked.values, (std::vector<int>{0}));
    root.removeAllChildren();
}

// One recorder listens to press, click and after-click. Press, release and click together record
// 3, 1 and 2.
TEST(Button, ToggleClickEventsAndCheckedButtonsTakeNoClicks) {
    win::Box root;
    root.create();
    win::Button button;
    button.setCaption(u"Go");
    root.addChild(&button);
    Recorder recorder;
    button.addClickListener(&recorder);
    button.addAfterClickListener(&recorder);
    button.addPressListener(&recorder);
    button.press();
    button.releasePointer();
    button.click();
    EXPECT_EQ(recorder.values, (std::vector<int>{3, 1, 2}));
    EXPECT_FALSE(button.isChecked());

    button.setToggle(true, false, false, false);
    button.click();
    EXPECT_TRUE(button.isChecked());
    // A checked toggle that may not be unchecked lets mouse events pass through its peer. Allowing
    // unchecking makes the peer take clicks again.
    EXPECT_TRUE(button.peer()->testAttribute(Qt::WA_TransparentForMouseEvents));
    button.click(); // not uncheckable: stays checked
    EXPECT_TRUE(button.isChecked());
    button.setToggle(true, true, false, false);
    EXPECT_FALSE(button.peer()->testAttribute(Qt::WA_TransparentForMouseEvents));
    button.click();
    EXPECT_FALSE(button.isChecked());
    root.removeAllChildren();
}

// The second temporary text keeps the caption saved by the first, so ending it restores "Ready"
// and not "Saved".
TEST(Label, TemporaryTextTwiceRestoresTheFirstCaption) {
    win::Label label;
    label.setText(u"Ready");
    label.showTemporaryText(u"Saved", 10000);
    label.showTemporaryText(u"Saved again", 10000);
    EXPECT_EQ(label.getText(), u"Saved again");
    label.endTemporaryText();
    EXPECT_EQ(label.getText(), u"Ready");
}

// Without setClickable, the label's peer is not found at a point inside it, so clicks go to the
// window beneath.
TEST(Label, OnlyClickableLabelsTakeClicks) {
    win::Box root;
    root.setSize(200, 40);
    root.create();
    win::Label label;
    label.setText(u"Drag me");
    root.addChild(&label);
    ASSERT_GT(label.getWidth(), 0);
    const QPoint inside(label.getX() + 2, label.getY() + 2);
    EXPECT_EQ(root.peer()->childAt(inside), nullptr); // clicks reach the window beneath
    label.setClickable(true);
    EXPECT_EQ(root.peer()->childAt(inside), label.peer());
    root.removeAllChildren();
}

// setText is called from a worker thread while the main thread pumps events in 10 ms slices until
// the worker finishes. Afterwards the text must be readable from the main thread.
TEST(Label, TextFromAnotherThreadIsAppliedOnTheWindowThread) {
    win::Box root;
    root.create();
    win::Label label;
    root.addChild(&label);
    std::atomic<bool> done = false;
    std::thread worker([&] {
        label.setText(u"From the worker");
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(label.getText(), u"From the worker");
    root.removeAllChildren();
}

} // namespace
} // namespace s::gui

namespace s::gui {
namespace {

// The boxes differ only in row count, 30 against 40, so their drop-down widths differ by exactly
// the style's scroll bar extent.
TEST(ComboBox, FortyRowsOpenWiderByAScrollBar) {
    win::ComboBox thirty;
    win::ComboBox forty;
    for (int i = 0; i < 40; ++i) {
        if (i < 30)
            thirty.addItem(ComboBoxItem::make(u"Same text", i));
        forty.addItem(ComboBoxItem::make(u"Same text", i));
    }
    const int scrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    ASSERT_GT(scrollBar, 0);
    EXPECT_EQ(forty.measureDropDownWidth() - thirty.measureDropDownWidth(), scrollBar);
}

// makePeer returns nullptr, which makes peer creation fail whenever the component is attached.
class NoPeer final : public win::Component {
public:
    const char16_t* className() const override { return u"test_NoPeer"; }
    IObject* newInstance() const override { return nullptr; }
    void release() override { delete this; }

protected:
    QWidget* makePeer(QWidget*) override { return nullptr; }
};

class Answering final : public platform::IMessageBox {
public:
    platform::MessageAnswer show(const platform::MessageRequest& request) override {
        requests.push_back(request);
        return platform::MessageAnswer::Ok;
    }
    std::vector<platform::MessageRequest> requests;
};

TEST(ComponentCreation, FailureIsReportedAndTheComponentStaysWithoutPeer) {
    Answering messages;
    win::setFailureMessages(&messages);
    win::Box root;
    root.create();
    NoPeer broken;
    root.addChild(&broken);
    win::setFailureMessages(nullptr);
    EXPECT_EQ(broken.peer(), nullptr);
    ASSERT_EQ(messages.requests.size(), 1u);
    EXPECT_EQ(messages.requests[0].text, u"Window Creation Failed!");
    EXPECT_EQ(messages.requests[0].title, u"Error!");
    broken.setPosition(4, 5); // geometry without a peer is only stored
    EXPECT_EQ(broken.getX(), 4);
}

// Changing the label's text lays out its container again, so the inner box takes the label's new
// width.
TEST(BoxLayout, ContentChangeMakesTheContainerLayOutAgain) {
    win::Box outer;
    outer.setModeColumn();
    outer.setSize(300, 100);
    win::Box inner;
    outer.addChild(&inner);
    win::Label label;
    inner.addChild(&label);
    label.setText(u"A longer text than before");
    EXPECT_EQ(inner.getWidth(), label.getWidth());
    EXPECT_GT(inner.getWidth(), 0);
}

} // namespace
} // namespace s::gui

#include "pelorin/gui/Skin.h"

#include <QPointer>
#include <QTest>

namespace s::gui {
namespace {

// The root is shown so QTest's clicks reach the widgets. After each click pointerState is back at
// 0, and the button reports press, click and after-click as 3, 1 and 2.
TEST(PointerInput, ClickableLabelAndButtonRaiseTheirEvents) {
    win::Box root;
    root.setSize(300, 60);
    root.create();
    root.peer()->show();
    win::Label label;
    label.setText(u"Click me");
    label.setClickable(true);
    win::Button button;
    button.setCaption(u"Press");
    root.addChild(&label);
    root.addChild(&button);
    Recorder labelEvents;
    label.addClickListener(&labelEvents);
    Recorder buttonEvents;
    button.addPressListener(&buttonEvents);
    button.addClickListener(&buttonEvents);
    button.addAfterClickListener(&buttonEvents);

    QTest::mouseClick(label.peer(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(labelEvents.values, (std::vector<int>{1}));
    EXPECT_EQ(label.pointerState(), 0);
    QTest::mouseClick(button.peer(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(buttonEvents.values, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(button.pointerState(), 0);
}

// The top edge pixel at (20, 0) tells flat from raised after peerEnter. A checked toggle that may
// not be unchecked paints its fill regardless of the pointer, and the inverted flag, the third
// argument, paints it as unchecked.
TEST(ButtonPainting, CheckedToggleIgnoresThePointerAndInvertedPaintsUnchecked) {
    auto skinner = drawer::Skinner::createThinWindow();
    skinner->selectByName(u"White");
    win::Box root;
    root.setSize(200, 40);
    root.create();
    win::Button button;
    button.setCaption(u"");
    button.setFixedWidth(40);
    button.setFixedHeight(20);
    button.setDrawer(skinner->currentSkin()->button());
    root.addChild(&button);
    const auto topEdge = [&] {
        const QImage image = button.peer()->grab().toImage();
        return QColor(image.pixel(20, 0));
    };
    const QColor flat = topEdge();
    button.peerEnter(); // pointer over: raised
    const QColor raised = topEdge();
    EXPECT_NE(flat, raised);
    button.setToggle(true, false, false, false);
    button.click(); // checked, not uncheckable: painted as if the pointer were away
    const QColor checkedInside = QColor(button.peer()->grab().toImage().pixel(20, 10));
    EXPECT_EQ(checkedInside, QColor(119, 119, 119)); // White's fill colour C9
    button.setToggle(true, false, true, false);      // inverted: painted unchecked
    EXPECT_NE(QColor(button.peer()->grab().toImage().pixel(20, 10)), QColor(119, 119, 119));
}

} // namespace
// A background colour alone fills the corners. The extra colour then draws a one-pixel frame, seen
// at the corners and edge midpoints, while (1, 1) and the centre keep the background.
TEST(BoxPainting, ExtraColourFramesTheBackground) {
    win::Box root;
    root.setSize(200, 100);
    root.create();
    win::Box framed;
    framed.setFixedWidth(40, win::Box::Relayout::No);
    framed.setFixedHeight(20, win::Box::Relayout::No);
    framed.setBackgroundColour(238, 250, 199);
    root.addChild(&framed);
    const auto pixel = [&](int x, int y) { return QColor(framed.peer()->grab().toImage().pixel(x, y)); };
    EXPECT_EQ(pixel(0, 0), QColor(238, 250, 199)) << "no frame until a colour is set";
    framed.setExtraColour(154, 206, 2);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{39, 19}, std::pair{20, 0}, std::pair{0, 10}})
        EXPECT_EQ(pixel(x, y), QColor(154, 206, 2)) << x << "," << y;
    EXPECT_EQ(pixel(1, 1), QColor(238, 250, 199));
    EXPECT_EQ(pixel(20, 10), QColor(238, 250, 199));
}

} // namespace s::gui

namespace s::gui {
namespace {

// Regression: a click whose listener takes the clicked control (and the box
// around it) out of the window, as a view switch does, used to delete the
// widget while Qt was still delivering that click to it.
class Detacher final : public events::IEventListener {
public:
    // Holds both boxes by reference; every event removes the panel from the holder.
    explicit Detacher(win::Box& holder, win::Box& panel) : m_holder(holder), m_panel(panel) {}
    void onEvent(base::IObject*, int) override {
        m_holder.removeChild(&m_panel);
        ++calls;
    }
    const char16_t* className() const override { return u"test_Detacher"; }
    IObject* newInstance() const override { return nullptr; }
    int calls = 0;

private:
    win::Box& m_holder;
    win::Box& m_panel;
};

// The button's click listener removes the panel holding the button while Qt is still delivering
// that click. QPointer shows whether the old widgets are deleted.
TEST(Detaching, AControlRemovedByItsOwnClickOutlivesTheClick) {
    win::Box root;
    root.setSize(300, 100);
    root.create();
    root.peer()->show();
    win::Box panel;
    panel.setModeColumn();
    win::Button button;
    button.setCaption(u"Switch");
    win::Label label;
    label.setText(u"Volume:");
    label.setClickable(true);
    panel.addChild(&button);
    panel.addChild(&label);
    root.addChild(&panel);
    root.layout();
    Detacher detacher(root, panel);
    button.addClickListener(&detacher);
    label.addClickListener(&detacher);

    const QPointer<QWidget> clicked = button.peer();
    const QPointer<QWidget> box = panel.peer();
    QTest::mouseClick(clicked.data(), Qt::LeftButton);
    EXPECT_EQ(detacher.calls, 1);
    // Gone from the component at once, hidden, and deleted by the loop.
    EXPECT_EQ(button.peer(), nullptr);
    EXPECT_EQ(panel.peer(), nullptr);
    ASSERT_FALSE(clicked.isNull());
    EXPECT_TRUE(clicked->isHidden() || box->isHidden());
    // Deferred deletions are run by hand here; only after this are the old widgets gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(clicked.isNull());
    EXPECT_TRUE(box.isNull());

    // Attached again, the panel and its children get new widgets.
    root.addChild(&panel);
    ASSERT_NE(button.peer(), nullptr);
    ASSERT_NE(label.peer(), nullptr);
    EXPECT_EQ(button.peer()->parentWidget(), panel.peer());
    const QPointer<QWidget> labelPeer = label.peer();
    QTest::mouseClick(labelPeer.data(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(detacher.calls, 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(labelPeer.isNull());
}

} // namespace
} // namespace s::gui

namespace s::gui {
namespace {

// A label nobody gave a colour follows the desktop's palette, so that a
// dark theme shows light text on its dark background; a label given its own
// colour keeps it.
TEST(LabelColours, FollowTheDesktopUnlessSet) {
    // The dark palette is set on the root's peer. The plain label's brightest pixel must be light,
    // while the red label keeps its own colour.
    win::Box root;
    root.setSize(200, 40);
    root.create();
    QPalette dark = root.peer()->palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(250, 250, 250));
    root.peer()->setPalette(dark);
    root.setBackgroundColour(30, 30, 30);
    win::Label plain;
    plain.setText(u"██████");
    win::Label red;
    red.setText(u"██████");
    red.setTextColour(200, 0, 0);
    root.addChild(&plain);
    root.addChild(&red);
    root.layout();
    // Scans every pixel of the widget's grab and keeps the one with the highest lightness, which
    // on the dark background is the text colour.
    const auto brightest = [](QWidget* widget) {
        const QImage image = widget->grab().toImage();
        QColor best(0, 0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (QColor(image.pixel(x, y)).lightness() > best.lightness())
                    best = QColor(image.pixel(x, y));
        return best;
    };
    EXPECT_GT(brightest(plain.peer()).lightness(), 200);
    const QColor own = brightest(red.peer());
    EXPECT_GT(own.red(), 150);
    EXPECT_LT(own.green(), 60);
    root.removeAllChildren();
}

} // namespace
} // namespace s::gui
