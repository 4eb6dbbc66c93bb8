// SPDX-License-Identifier: GPL-3.0-or-later
// How the toolkit's windows behave for their users: a drag that ends with
// its click, where windows open, where the keyboard focus goes, text that
// fits its line in every script, keyboard mnemonics, links readable on dark
// themes, Tab in visual order and what screen readers are told.
#include "pelorin/gui/Accessibility.h"
#include "pelorin/gui/ComboBox.h"
#include "pelorin/gui/Controls.h"
#include "pelorin/gui/EasyDrag.h"
#include "pelorin/gui/Indicators.h"
#include "pelorin/gui/Mnemonics.h"
#include "pelorin/gui/Surface.h"
#include "pelorin/gui/Window.h"
#include "pelorin/gui/tests/MemoryStore.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace s::gui {
namespace {

// Turns UTF-16 test text into UTF-8 for gtest traces and string comparisons.
std::string utf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}

// Mouse events as the platform delivers them, at global positions.
void send(QWidget& widget, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held) {
    // The local position is derived from the global one, so the event filter sees the same pair
    // the platform would send. The button argument is the one that changed, and held is the button
    // state after the event, which is why a release passes NoButton.
    QMouseEvent event(type, widget.mapFromGlobal(QPointF(global)), QPointF(global), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// The widget sits at 100,100 with size 200 by 100. The drag gets a callable that here always
// answers true, plus a platform-move callable that counts its calls and reports whether the
// platform took the move. The members are declared before drag, so they exist when drag is
// constructed.
class EasyDragTest : public testing::Test {
protected:
    void SetUp() override {
        widget.resize(200, 100);
        widget.move(100, 100);
        // The filter is installed only after the widget is placed, so every event a test sends
        // goes through the drag.
        widget.installEventFilter(&drag);
    }

    QWidget widget;
    int platformMoves = 0;
    bool platformTakesIt = true;
    win::EasyDrag drag{widget, [] { return true; },
                       [this](QWidget&) {
                           ++platformMoves;
                           return platformTakesIt;
                       }};
};

// A tap: press and release arrive together, then the pointer moves on with
// no button held. No move may start, and nothing of the press stays.
TEST_F(EasyDragTest, APressAndReleaseInOneBatchLeaveNoDrag) {
    const QPoint at = widget.mapToGlobal(QPoint(50, 50));
    send(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    // The release clears the pending press, so the later move has nothing to start from.
    EXPECT_FALSE(drag.pending());
    send(widget, QEvent::MouseMove, at + QPoint(200, 200), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(platformMoves, 0);
    // The widget is still at its SetUp position of 100,100.
    EXPECT_EQ(widget.pos(), QPoint(100, 100));
}

// The release went to another window (a grab): the next move without the
// button ends the press instead of starting a move.
TEST_F(EasyDragTest, AMoveWithoutTheButtonEndsAPress) {
    const QPoint at = widget.mapToGlobal(QPoint(50, 50));
    send(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // Here the move arrives with no button held while a press is pending. That is taken as a lost
    // release, not as a drag.
    send(widget, QEvent::MouseMove, at + QPoint(40, 0), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(drag.pending());
    EXPECT_EQ(platformMoves, 0);
}

TEST_F(EasyDragTest, ADragWithTheButtonHeldStartsOneMoveBeyondTheDragDistance) {
    const QPoint at = widget.mapToGlobal(QPoint(50, 50));
    send(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // A one-pixel move stays inside the start distance and leaves the press pending.
    send(widget, QEvent::MouseMove, at + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(platformMoves, 0);
    EXPECT_TRUE(drag.pending());
    // Going 5 pixels past the start distance hands the move to the platform once. The further move
    // to 60 pixels must not start a second one.
    send(widget, QEvent::MouseMove, at + QPoint(QApplication::startDragDistance() + 5, 0), Qt::NoButton,
         Qt::LeftButton);
    send(widget, QEvent::MouseMove, at + QPoint(60, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(platformMoves, 1);
    EXPECT_FALSE(drag.pending());
}

TEST_F(EasyDragTest, WithoutThePlatformsMoveTheWindowFollowsThePointerUntilTheRelease) {
    // With the platform refusing, the window is moved by hand by the pointer's offset: 100,100
    // plus 30,20 gives 130,120.
    platformTakesIt = false;
    const QPoint at = widget.mapToGlobal(QPoint(50, 50));
    send(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(widget, QEvent::MouseMove, at + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(drag.movingByHand());
    EXPECT_EQ(widget.pos(), QPoint(130, 120));
    send(widget, QEvent::MouseButtonRelease, at + QPoint(30, 20), Qt::LeftButton, Qt::NoButton);
    // After the release, pointer motion no longer moves the window.
    send(widget, QEvent::MouseMove, at + QPoint(90, 90), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(widget.pos(), QPoint(130, 120));
}

TEST(WindowPlacement, ANewWindowOpensCentredAndAnOwnedOneOverItsOwner) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    win::Window owner;
    owner.create();
    // With no store, restoreGeometry centres the window on the available screen area.
    owner.restoreGeometry(300, 200);
    EXPECT_EQ(owner.peer()->geometry().center(), screen.center()) << "first start: not at 0,0";
    // setPosition gives the owner a place away from the centre, so centring over the owner can be
    // told apart from centring on the screen.
    owner.setPosition(screen.left() + 40, screen.top() + 60);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.peer()));

    win::Window owned;
    owned.setOwner(&owner);
    owned.create();
    owned.restoreGeometry(100, 80);
    const QPoint ownerCentre = owner.peer()->geometry().center();
    // One pixel of slack allows for the integer rounding of QRect centres when the two windows
    // differ in size.
    EXPECT_NEAR(owned.peer()->geometry().center().x(), ownerCentre.x(), 1);
    EXPECT_NEAR(owned.peer()->geometry().center().y(), ownerCentre.y(), 1);
    owned.show();
    ASSERT_NE(owned.peer()->windowHandle(), nullptr);
    // The owner relation reaches the platform as the transient parent of the owned window.
    EXPECT_EQ(owned.peer()->windowHandle()->transientParent(), owner.peer()->windowHandle());
}

using test::MemoryStore;

// Client 0,0 is what a window stored before it was ever shown: no place
// to go back to. A place the user gave it is kept.
TEST(WindowPlacement, AStoredPlaceIsKeptAndTheOriginIsNone) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    MemoryStore store;
    store.ints[u"X"] = 0;
    store.ints[u"Y"] = 0;
    win::Window window;
    window.setStore(&store);
    window.create();
    window.restoreGeometry(200, 100);
    // A stored 0,0 counts as no place, so the window is centred as on a first start.
    EXPECT_EQ(window.peer()->geometry().center(), screen.center());
    // Nothing is stored before the window shows.
    EXPECT_EQ(store.ints[u"X"], 0);

    store.ints[u"X"] = screen.left() + 30;
    store.ints[u"Y"] = screen.top() + 50;
    win::Window placed;
    placed.setStore(&store);
    placed.create();
    placed.restoreGeometry(200, 100);
    // A non-zero stored place becomes the window's top-left position as given.
    EXPECT_EQ(placed.peer()->pos(), QPoint(screen.left() + 30, screen.top() + 50));
}

// Keep on Top is told to the platform window as it is: the window is not
// made anew (a window manager need not give a new one the focus), so the
// control that had the keyboard focus keeps it, and its mark.
TEST(WindowFocus, KeepOnTopKeepsTheWindowAndItsFocus) {
    win::Window window;
    win::CheckBox first;
    win::CheckBox second;
    first.setCaption(u"First");
    second.setCaption(u"Second");
    window.content().setModeColumn();
    window.content().addChild(&first);
    window.content().addChild(&second);
    window.create();
    window.setSize(200, 100);
    window.show();
    // The window is activated explicitly and awaited, so focus changes and key clicks reach it.
    QApplication::setActiveWindow(window.peer());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.peer()));
    // Tab from the first: the focus and its mark as a keyboard user has them.
    first.peer()->setFocus(Qt::OtherFocusReason);
    // Tab moves the focus by keyboard, which sets WA_KeyboardFocusChange, the attribute behind the
    // visible focus mark.
    QTest::keyClick(first.peer(), Qt::Key_Tab);
    ASSERT_TRUE(second.peer()->hasFocus());
    ASSERT_TRUE(window.peer()->testAttribute(Qt::WA_KeyboardFocusChange));
    const QWindow* platformWindow = window.peer()->windowHandle();
    // Keep on Top is switched on and then off. Each time, both the QWindow flags and the widget
    // flags must match, and the same QWindow must remain.
    for (const bool on : {true, false}) {
        window.setKeepOnTop(on);
        EXPECT_EQ(window.peer()->windowHandle(), platformWindow) << "made anew";
        EXPECT_TRUE(window.peer()->isVisible());
        EXPECT_EQ(window.peer()->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), on);
        EXPECT_EQ(window.peer()->windowFlags().testFlag(Qt::WindowStaysOnTopHint), on);
        EXPECT_EQ(QApplication::focusWidget(), second.peer()) << "after Keep on Top " << on;
        EXPECT_TRUE(window.peer()->testAttribute(Qt::WA_KeyboardFocusChange)) << "the focus mark stays";
    }
    // The stack controls are detached from the window content before they go out of scope.
    window.content().removeAllChildren();
}

// The rows of ink a text leaves when drawn into its measured rectangle:
// none may fall outside it.
TEST(TextMetrics, LinesOfEveryScriptFitTheirMeasuredHeight) {
    // The texts are Latin, Japanese, Chinese, Arabic, and Cyrillic with accented capitals and
    // descenders, so both tall and deep glyphs are measured.
    const char16_t* texts[] = {u"Ready", u"準備完了  変換中…", u"就绪  转换为：", u"جاهز  تحويل إلى:",
                               u"Готово  ÄÖÜ gjpqy"};
    const Font font(FontSetting{});
    for (const char16_t* text : texts) {
        SCOPED_TRACE(utf8(text));
        // The 1 by 1 surface only measures; it is never drawn on.
        const drawer::ImageSurface probe(1, 1);
        const drawer::TextSize size = probe.measureText(text, font, drawer::TextVCentre, 0);
        constexpr int kMargin = 20;
        // The text is drawn into its measured rectangle inside a 20-pixel white margin, so any ink
        // outside the measurement lands in the margin where the scan can find it.
        drawer::ImageSurface surface(size.width + 2 * kMargin, size.height + 2 * kMargin, Rgb{255, 255, 255});
        surface.drawText(drawer::Rect{kMargin, kMargin, kMargin + size.width, kMargin + size.height}, text,
                         font, drawer::TextVCentre, Rgb{0, 0, 0});
        int top = -1;
        int bottom = -1;
        // Rows are scanned top to bottom. The first pixel whose red is below 200 marks the row as
        // inked, and the break moves to the next row. top ends as the first inked row and bottom
        // as the last.
        for (int y = 0; y < surface.height(); ++y) {
            for (int x = 0; x < surface.width(); ++x) {
                if (surface.pixel(x, y).r < 200) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                    break;
                }
            }
        }
        ASSERT_GE(top, 0) << "nothing drawn";
        // For a measured height of 16, ink is allowed only in rows 20 through 35.
        EXPECT_GE(top, kMargin);
        EXPECT_LT(bottom, kMargin + size.height);
    }
}

// english holds captions to borrow a Latin letter from when a caption has none to mark; it is left
// empty when not needed.
struct MnemonicCase {
    const char* name;
    std::vector<std::u16string> captions;
    std::vector<std::u16string> english;
    std::vector<std::u16string> marked;
};

class Mnemonics : public testing::TestWithParam<MnemonicCase> {};

TEST_P(Mnemonics, OnePerCaptionNeverTwoAlike) {
    // Besides the marked result, withoutMnemonic must give back each original caption, so an
    // escaped && has to turn back into a single &.
    EXPECT_EQ(withMnemonics(GetParam().captions, GetParam().english), GetParam().marked);
    for (std::size_t i = 0; i < GetParam().captions.size(); ++i)
        EXPECT_EQ(withoutMnemonic(GetParam().marked[i]), GetParam().captions[i]);
}

// A caption whose letters are not Latin gets the borrowed letter as "(&V)", placed before a
// trailing "...". A literal & is doubled. Text with no letters to mark and no English stays
// unmarked.
INSTANTIATE_TEST_SUITE_P(
    Languages, Mnemonics,
    testing::Values(
        MnemonicCase{"English", {u"View", u"Language", u"About"}, {}, {u"&View", u"&Language", u"&About"}},
        // Both start with S: the second takes its next word's start.
        MnemonicCase{"Clash",
                     {u"Save Beside Each File", u"Save to Folder...", u"Skip Files Already Converted"},
                     {},
                     {u"&Save Beside Each File", u"Save &to Folder...", u"Skip &Files Already Converted"}},
        MnemonicCase{"Russian", {u"Вид", u"Язык", u"О программе"}, {}, {u"&Вид", u"&Язык", u"&О программе"}},
        MnemonicCase{"Japanese",
                     {u"表示", u"言語", u"ファイルを開く..."},
                     {u"View", u"Language", u"Open Files..."},
                     {u"表示(&V)", u"言語(&L)", u"ファイルを開く(&O)..."}},
        MnemonicCase{"Ampersand", {u"Tags & Cover"}, {}, {u"&Tags && Cover"}},
        MnemonicCase{"NoLettersNoHint", {u"日本語"}, {}, {u"日本語"}}),
    [](const testing::TestParamInfo<MnemonicCase>& info) { return std::string(info.param.name); });

// The mark made visible: "|".
std::string marked(const std::u16string& text) {
    // U+200E is the Unicode left-to-right mark; it is shown as | so the expected strings can show
    // where it was inserted.
    std::u16string out;
    for (const char16_t c : text)
        out += c == u'\u200E' ? u'|' : c;
    return utf8(out);
}

TEST(RightToLeft, FileNamesKeepTheirLeadingDotInRightToLeftText) {
    // A mark goes before each word that opens with "." or "_", such as ".asf" or "_error.txt".
    // Plain Latin text and Arabic-Indic digits are returned unchanged.
    EXPECT_EQ(marked(keepLeftToRightWordsWhole(u"أرسل _error.txt الآن")), "أرسل |_error.txt الآن");
    EXPECT_EQ(marked(keepLeftToRightWordsWhole(u"\n(.asf, .avi, .wmv والمزيد!)")),
              "\n(|.asf, |.avi, |.wmv والمزيد!)");
    EXPECT_EQ(marked(keepLeftToRightWordsWhole(u".MP3")), "|.MP3");
    EXPECT_EQ(marked(keepLeftToRightWordsWhole(u"Zelk Pelorin 44,100 Hz")), "Zelk Pelorin 44,100 Hz");
    EXPECT_EQ(marked(keepLeftToRightWordsWhole(u"٤٤٬١٠٠ هرتز")), "٤٤٬١٠٠ هرتز");
}

// Relative luminance as defined in WCAG: each sRGB channel is linearised and then weighted.
double luminance(const QColor& c) {
    const auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

TEST(LinkColour, ReadableOnDarkAndLightThemes) {
    for (const QColor background : {QColor(30, 30, 30), QColor(255, 255, 255), QColor(53, 53, 53)}) {
        QPalette palette;
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::Link, QColor(0, 0, 255));
        const QColor link = win::readableLink(palette);
        const double a = luminance(link);
        const double b = luminance(background);
        // The contrast ratio must reach 4.5. The given pure blue on the 30,30,30 background scores
        // about (0.0722+0.05)/(0.0130+0.05), or roughly 1.9. That fails, so readableLink must
        // return another colour there. On white the same blue scores about 8.6.
        EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 4.5) << background.name().toStdString();
        // Whatever colour is chosen keeps more blue than red.
        EXPECT_GT(link.blue(), link.red()) << "still a link's blue";
    }
}

// Controls made in another order than they stand: Tab follows the rows.
TEST(TabOrder, FollowsTheRowsOnTheScreenAndTheirDirection) {
    win::Window window;
    win::Box top;
    win::Box bottom;
    win::Button right;
    win::Button left;
    win::Button below;
    right.setCaption(u"Right");
    left.setCaption(u"Left");
    below.setCaption(u"Below");
    window.content().setModeColumn();
    top.setModeRow();
    bottom.setModeRow();
    // The boxes and the row's buttons are first added in the opposite order to where they end up,
    // so the creation order differs from the final layout.
    window.content().addChild(&bottom);
    window.content().addChild(&top);
    window.create();
    window.setSize(300, 200);
    bottom.addChild(&below);
    top.addChild(&right);
    top.addChild(&left);
    // The boxes swap places, and the row's controls too.
    window.content().removeAllChildren();
    window.content().addChild(&top);
    window.content().addChild(&bottom);
    top.removeAllChildren();
    top.addChild(&left);
    top.addChild(&right);
    // Positions are computed before the focus chain is ordered, because the ordering works from
    // where the controls stand.
    win::layoutTree(window.content());
    window.orderTabsVisually();
    // Left to right, Tab goes left, then right, and then down to the next row.
    EXPECT_EQ(left.peer()->nextInFocusChain(), right.peer());
    EXPECT_EQ(right.peer()->nextInFocusChain(), below.peer());

    // With right-to-left layout, the same row is walked from right to left.
    window.peer()->setLayoutDirection(Qt::RightToLeft);
    window.orderTabsVisually();
    EXPECT_EQ(right.peer()->nextInFocusChain(), left.peer());
    // Every box is emptied before the stack controls are destroyed.
    window.content().removeAllChildren();
    top.removeAllChildren();
    bottom.removeAllChildren();
}

// Every control tells its role and a name; a caption names its list; a
// control in a hidden row is invisible.
TEST(ScreenReaders, RolesNamesCaptionsAndHiddenControls) {
    win::Window window;
    window.setCaption(u"Converter");
    win::Label caption;
    win::ComboBox list;
    win::Label link;
    win::Box hiddenRow;
    win::Button cancel;
    win::ProgressBar progress;
    caption.setCaption(u"Quality:  (Bit Rate)");
    list.addItem(ComboBoxItem::make(u"Similar Quality  (Default)", 0, 0, 0));
    // setCaptionOf gives the list its accessible name from this label and a Label relation back to
    // it.
    caption.setCaptionOf(list);
    link.setCaption(u"zelk");
    // A clickable label is exposed with the Link role and must be focusable.
    link.setClickable(true);
    cancel.setCaption(u"Cancel");
    progress.setAccessibleName(u"Progress");
    window.content().setModeColumn();
    for (win::Component* child :
         {static_cast<win::Component*>(&caption), static_cast<win::Component*>(&list),
          static_cast<win::Component*>(&link), static_cast<win::Component*>(&hiddenRow)})
        window.content().addChild(child);
    hiddenRow.addChild(&cancel);
    hiddenRow.addChild(&progress);
    hiddenRow.setVisible(false);
    window.create();
    window.setSize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.peer()));

    // Queries Qt's accessibility interface for a control's native widget.
    const auto iface = [](win::Component& c) { return QAccessible::queryAccessibleInterface(c.peer()); };
    ASSERT_NE(iface(window), nullptr);
    EXPECT_EQ(iface(window)->role(), QAccessible::Window);
    EXPECT_EQ(iface(window)->text(QAccessible::Name), "Converter");
    EXPECT_EQ(iface(caption)->role(), QAccessible::StaticText);
    EXPECT_EQ(iface(list)->role(), QAccessible::ComboBox);
    EXPECT_EQ(iface(list)->text(QAccessible::Name), "Quality: (Bit Rate)");
    EXPECT_EQ(iface(list)->text(QAccessible::Value), "Similar Quality  (Default)");
    ASSERT_EQ(iface(list)->relations(QAccessible::Label).size(), 1);
    EXPECT_EQ(iface(list)->relations(QAccessible::Label)[0].first->object(), caption.peer());
    EXPECT_EQ(iface(link)->role(), QAccessible::Link);
    EXPECT_TRUE(iface(link)->state().focusable);
    EXPECT_EQ(iface(cancel)->text(QAccessible::Name), "Cancel");
    EXPECT_TRUE(iface(cancel)->state().invisible);
    EXPECT_EQ(iface(progress)->role(), QAccessible::ProgressBar);
    EXPECT_EQ(iface(progress)->text(QAccessible::Name), "Progress");
    EXPECT_TRUE(iface(progress)->state().invisible);
    hiddenRow.setVisible(true);
    EXPECT_FALSE(iface(cancel)->state().invisible);

    // A new caption renames the list.
    caption.setCaption(u"Qualität:");
    EXPECT_EQ(iface(list)->text(QAccessible::Name), "Qualität:");
    hiddenRow.removeAllChildren();
    window.content().removeAllChildren();
}

} // namespace
} // namespace s::gui
