// SPDX-License-Identifier: GPL-3.0-or-later
// The main window laid out in every language, both views and every format's
// option panel, checked for what a user would see as a fault: a control
// cut off or outside its box, two controls on top of each other, a choice
// elided in its drop-down, menu titles pushed into an overflow. The same
// program runs at scale factor 1 and 2 (two test programs, one source).
#include "pelorin/app/AppBase.h"
#include "pelorin/app/TextIds.h"
#include "pelorin/app/window/AboutWindow.h"
#include "pelorin/app/window/MainWindow.h"
#include "pelorin/app/window/tests/FakeProbe.h"
#include "pelorin/gui/ComboBox.h"
#include "pelorin/gui/Menus.h"
#include "platform/tests/TestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using s::app::window::MainWindow;
namespace gui = s::gui;
namespace win = s::gui::win;

// The languages of the pack, by their English names.
constexpr const char16_t* kLanguages[] = {u"English",
                                          u"Italian",
                                          u"Japanese",
                                          u"Korean",
                                          u"Arabic",
                                          u"Belarusian",
                                          u"Chinese_Simplified",
                                          u"Chinese_Traditional",
                                          u"Czech",
                                          u"Danish",
                                          u"French",
                                          u"German",
                                          u"Hungarian",
                                          u"Dutch",
                                          u"Persian",
                                          u"Polish",
                                          u"Portuguese_Brazilian",
                                          u"Romanian",
                                          u"Russian",
                                          u"Slovak",
                                          u"Serbian",
                                          u"Spanish",
                                          u"Swedish",
                                          u"Turkish",
                                          u"Ukrainian",
                                          u"Vietnamese",
                                          u"Venetian"};

std::string utf8(std::u16string_view text) {
    return QString::fromStdU16String(std::u16string(text)).toStdString();
}

// A component's name in a failure message: its caption when it has one.
std::string describe(const gui::IComponent* c) {
    if (const auto* text = dynamic_cast<const win::TextControl*>(c))
        return "\"" + utf8(text->getCaption()) + "\"";
    if (const auto* combo = dynamic_cast<const win::ComboBox*>(c))
        return "drop-down \"" + (combo->selectedItem() ? utf8(combo->selectedItem()->text()) : "") + "\"";
    return "box";
}

std::string rect(const gui::IComponent* c) {
    std::ostringstream out;
    out << c->getX() + c->originX() << "," << c->getY() + c->originY() << " " << c->getWidth() << "x"
        << c->getHeight();
    return out.str();
}

bool shown(const gui::IComponent* c) {
    return c->visibleFlag() && c->getWidth() > 0 && c->getHeight() > 0;
}

// Every fault found in the tree under root, one line each.
void checkTree(const gui::IComponent* parent, std::vector<std::string>& faults) {
    const auto* box = dynamic_cast<const win::Box*>(parent);
    const bool pile = box && box->getMode() == gui::BoxMode::Pile;
    std::vector<const gui::IComponent*> children;
    for (int i = 0; i < parent->childCount(); ++i) {
        const gui::IComponent* child = parent->child(i);
        if (!child || !shown(child))
            continue;
        children.push_back(child);
        const int left = child->getX() + child->originX();
        const int top = child->getY() + child->originY();
        if (left < 0 || top < 0 || left + child->getWidth() > parent->getWidth() ||
            top + child->getHeight() > parent->getHeight())
            faults.push_back(describe(child) + " at " + rect(child) + " outside its parent " +
                             describe(parent) + " " + rect(parent));
        if (!child->isContainer() &&
            (child->getWidth() < child->minimumWidth() || child->getHeight() < child->minimumHeight()))
            faults.push_back(describe(child) + " " + rect(child) + " smaller than its hint " +
                             std::to_string(child->minimumWidth()) + "x" +
                             std::to_string(child->minimumHeight()));
        checkTree(child, faults);
    }
    if (pile)
        return;
    for (std::size_t i = 0; i < children.size(); ++i) {
        for (std::size_t j = i + 1; j < children.size(); ++j) {
            const auto* a = children[i];
            const auto* b = children[j];
            const QRect ra(a->getX(), a->getY(), a->getWidth(), a->getHeight());
            const QRect rb(b->getX(), b->getY(), b->getWidth(), b->getHeight());
            if (ra.intersects(rb))
                faults.push_back(describe(a) + " " + rect(a) + " overlaps " + describe(b) + " " + rect(b));
        }
    }
}

// The style elides a row that does not fit the box's text field.
void checkDropDowns(const gui::IComponent* c, std::vector<std::string>& faults) {
    if (const auto* combo = dynamic_cast<const win::ComboBox*>(c); combo && combo->peer() && shown(combo)) {
        QWidget* widget = combo->peer();
        QStyleOptionComboBox option;
        option.initFrom(widget);
        option.rect = QRect(0, 0, combo->getWidth(), combo->getHeight());
        option.frame = true;
        const QRect field = widget->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                            QStyle::SC_ComboBoxEditField, widget);
        QFont bold = widget->font();
        bold.setBold(true);
        for (int i = 0; i < combo->itemCount(); ++i) {
            const gui::ComboBoxItem* item = combo->itemAt(i);
            if (item->listStyle() & (gui::ComboHeader | gui::ComboLine | gui::ComboShortLine))
                continue;
            const QFontMetrics metrics((item->boxStyle() & gui::ComboBold) ? bold : widget->font());
            const int needed = metrics.horizontalAdvance(QString::fromStdU16String(item->text()));
            if (needed > field.width())
                faults.push_back("\"" + utf8(item->text()) + "\" needs " + std::to_string(needed) +
                                 " px, its drop-down shows " + std::to_string(field.width()));
        }
    }
    for (int i = 0; i < c->childCount(); ++i)
        checkDropDowns(c->child(i), faults);
}

void checkMenuBar(MainWindow& window, std::vector<std::string>& faults) {
    auto* bar = dynamic_cast<QMenuBar*>(window.window().menu()->peer());
    if (!bar) {
        faults.push_back("no menu bar");
        return;
    }
    const auto* overflow = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    if (overflow && overflow->isVisible())
        faults.push_back("menu titles in an overflow at bar width " + std::to_string(bar->width()));
    for (QAction* action : bar->actions()) {
        const QRect place = bar->actionGeometry(action);
        if (place.isEmpty() || !bar->rect().contains(place))
            faults.push_back("menu title \"" + action->text().toStdString() + "\" not within the bar");
    }
}

std::vector<std::string> faultsOf(MainWindow& window) {
    std::vector<std::string> faults;
    const win::Window& top = window.window();
    if (top.getWidth() < window.minimumWidth() || top.getHeight() < window.minimumHeight())
        faults.push_back("window below its minimum");
    const win::Box& content = const_cast<win::Window&>(top).content();
    if (content.getX() + content.getWidth() > top.getWidth() ||
        content.getY() + content.getHeight() > top.getHeight())
        faults.push_back("content outside the window");
    checkTree(&content, faults);
    checkDropDowns(&content, faults);
    checkMenuBar(window, faults);
    return faults;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "  " + line + "\n";
    return text;
}

class Opened {
public:
    explicit Opened(std::u16string_view language, MainWindow::Services services = {}) {
        s::app::AppBase::Options options;
        options.systemLanguage = std::u16string(language);
        m_app = std::make_unique<s::app::AppBase>(options);
        m_app->start();
        services.openUrl = [](std::u16string_view) {};
        services.showAbout = [] {};
        m_window = std::make_unique<MainWindow>(*m_app, std::move(services));
        m_window->show();
    }
    ~Opened() {
        m_window.reset();
        m_app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    MainWindow& window() { return *m_window; }
    s::app::AppBase& app() { return *m_app; }

private:
    platform::test::RegistrySandbox m_sandbox;
    std::unique_ptr<s::app::AppBase> m_app;
    std::unique_ptr<MainWindow> m_window;
};

// Shrinks the window as far as it goes: what it then shows must still be
// whole.
void shrink(MainWindow& window) {
    window.window().setSize(1, 1);
}

class EveryLanguage : public testing::TestWithParam<int> {};

TEST_P(EveryLanguage, BothViewsAndEveryPanelFitAtDefaultAndMinimumSize) {
    const std::u16string_view language = kLanguages[GetParam()];
    Opened opened(language);
    MainWindow& window = opened.window();
    const auto current = opened.app().localizer().currentIndex();
    ASSERT_TRUE(current.has_value());
    ASSERT_EQ(utf8(opened.app().localizer().language(*current).engName()), utf8(language));
    ASSERT_TRUE(window.isCompact());
    EXPECT_EQ(joined(faultsOf(window)), "") << "compact view at its default size";
    shrink(window);
    EXPECT_EQ(joined(faultsOf(window)), "") << "compact view at its minimum size";

    window.setCompactView(false, true);
    win::ComboBox& formats = window.formats().list();
    for (int i = 0; i < formats.itemCount(); ++i) {
        if (formats.itemAt(i)->value() == 0)
            continue;
        formats.userSelected(i);
        const std::string format = utf8(formats.itemAt(i)->text());
        EXPECT_EQ(joined(faultsOf(window)), "") << "large view of " << format;
        shrink(window);
        EXPECT_EQ(joined(faultsOf(window)), "") << "large view of " << format << " at its minimum size";
    }
}

// A drop-down menu as it opens: every item's text within its row, every
// row within the menu. (A menu taller than its screen scrolls, so its
// height is no fault; and a menu never shown has no screen of its own to
// measure against.)
void checkMenu(const win::PopupMenu& popup, std::vector<std::string>& faults) {
    QMenu* menu = popup.qmenu();
    const QString title = menu->title();
    const QSize size = menu->sizeHint();
    const QFontMetrics metrics(menu->font());
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const QString text = action->text();
        const QRect place = menu->actionGeometry(action);
        if (text.isEmpty())
            faults.push_back("an item of menu \"" + title.toStdString() + "\" has no text");
        if (!QRect(QPoint(0, 0), size).contains(place) ||
            metrics.horizontalAdvance(QString(text).remove(u'&')) > place.width())
            faults.push_back("\"" + text.toStdString() + "\" not whole in menu \"" + title.toStdString() +
                             "\"");
    }
}

TEST_P(EveryLanguage, EveryMenuItemIsShownWhole) {
    Opened opened(kLanguages[GetParam()]);
    MainWindow& window = opened.window();
    // Five view items, the two output choices and update mode, apart.
    ASSERT_EQ(window.viewMenu().qmenu()->actions().size(), 10);
    std::vector<std::string> faults;
    for (const win::PopupMenu* menu : {&window.viewMenu(), &window.languageMenu(), &window.aboutMenu()})
        checkMenu(*menu, faults);
    EXPECT_EQ(joined(faults), "");
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryLanguage, testing::Range(0, static_cast<int>(std::size(kLanguages))),
                         [](const testing::TestParamInfo<int>& info) {
                             return utf8(kLanguages[info.param]);
                         });

TEST(LanguagePack, HasTheLanguagesLaidOutHere) {
    Opened opened(u"English");
    s::lang::Localizer& localizer = opened.app().localizer();
    ASSERT_EQ(localizer.languageCount(), std::size(kLanguages));
    for (std::size_t i = 0; i < localizer.languageCount(); ++i)
        EXPECT_EQ(utf8(localizer.language(i).engName()), utf8(kLanguages[i]));
}

// Extra room goes where it helps: height to the drop box, width to the
// drop-downs; the rest keeps its size.
TEST(Resizing, ExtraHeightToTheDropBoxExtraWidthToTheDropDowns) {
    Opened opened(u"English");
    MainWindow& window = opened.window();
    window.setCompactView(false, true);
    win::Window& top = window.window();
    top.setSize(window.minimumWidth(), window.minimumHeight());
    const int dropHeight = window.dropBox().getHeight();
    std::vector<const gui::IComponent*> lists;
    std::function<void(const gui::IComponent*)> collect = [&](const gui::IComponent* c) {
        if (dynamic_cast<const win::ComboBox*>(c))
            lists.push_back(c);
        for (int i = 0; i < c->childCount(); ++i)
            collect(c->child(i));
    };
    collect(&top.content());
    ASSERT_GE(lists.size(), 4u);
    std::vector<int> widths;
    for (const gui::IComponent* list : lists)
        widths.push_back(list->getWidth());
    const int buttonHeight = window.viewButton().getHeight();

    top.setSize(window.minimumWidth() + 120, window.minimumHeight() + 90);
    EXPECT_EQ(window.dropBox().getHeight(), dropHeight + 90);
    for (std::size_t i = 0; i < lists.size(); ++i)
        EXPECT_EQ(lists[i]->getWidth(), widths[i] + 120) << describe(lists[i]);
    EXPECT_EQ(window.viewButton().getHeight(), buttonHeight);
    EXPECT_EQ(joined(faultsOf(window)), "");
}

// The About window in every language: the same facts, and a language
// picked while it is open lays it out as a fresh opening does.
TEST(AboutWindow, FitsInEveryLanguage) {
    Opened opened(u"English");
    s::app::window::AboutWindow about(opened.app(), [](std::u16string_view) {});
    about.show();
    for (std::size_t i = 0; i < opened.app().localizer().languageCount(); ++i) {
        const std::string language = utf8(opened.app().localizer().language(i).engName());
        opened.window().chooseLanguage(i);
        about.relabel();
        std::vector<std::string> faults;
        checkTree(&about.window().content(), faults);
        EXPECT_EQ(joined(faults), "") << language;
        about.window().setSize(1, 1);
        faults.clear();
        checkTree(&about.window().content(), faults);
        EXPECT_EQ(joined(faults), "") << language << " at its minimum size";
        EXPECT_EQ(utf8(about.closeButton().getCaption()),
                  utf8(opened.app().localizer().text(s::lang::text_id::kAboutClose)));
    }
}

// Where each control's widget sits in the window, by the widget.
std::map<const QWidget*, QRect> placesIn(const QWidget* top) {
    std::map<const QWidget*, QRect> places;
    for (const QWidget* widget : top->findChildren<const QWidget*>()) {
        if (widget->window() == top && !widget->isHidden())
            places[widget] = QRect(widget->mapTo(top, QPoint(0, 0)), widget->size());
    }
    return places;
}

// Arabic and Persian windows are the mirror of the same window laid out
// left to right: every widget's rectangle mirrored across the window.
TEST(RightToLeft, ArabicAndPersianWindowsAreMirrored) {
    for (const std::u16string_view language : {u"Arabic", u"Persian"}) {
        for (const bool compact : {true, false}) {
            SCOPED_TRACE(utf8(language) + (compact ? " compact" : " large"));
            Opened opened(language);
            MainWindow& window = opened.window();
            window.setCompactView(compact, false);
            QWidget* top = window.window().peer();
            QGuiApplication::setLayoutDirection(Qt::LeftToRight);
            window.setCompactView(compact, false);
            const std::map<const QWidget*, QRect> leftToRight = placesIn(top);
            QGuiApplication::setLayoutDirection(Qt::RightToLeft);
            window.setCompactView(compact, false);
            const std::map<const QWidget*, QRect> rightToLeft = placesIn(top);
            QGuiApplication::setLayoutDirection(Qt::LeftToRight);
            ASSERT_EQ(leftToRight.size(), rightToLeft.size());
            const int width = top->width();
            int checked = 0;
            for (const auto& [widget, place] : leftToRight) {
                const auto mirrored = rightToLeft.find(widget);
                ASSERT_NE(mirrored, rightToLeft.end());
                const QRect expected(width - place.x() - place.width(), place.y(), place.width(),
                                     place.height());
                EXPECT_EQ(mirrored->second, expected) << widget->metaObject()->className();
                ++checked;
            }
            EXPECT_GT(checked, compact ? 10 : 20);
            EXPECT_EQ(joined(faultsOf(window)), "");
        }
    }
}

// Where everything sits, for comparing two windows.
void geometry(const gui::IComponent* c, std::ostringstream& out, int depth) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << describe(c) << " " << rect(c)
        << (c->visibleFlag() ? "" : " hidden") << "\n";
    for (int i = 0; i < c->childCount(); ++i)
        geometry(c->child(i), out, depth + 1);
}

std::string geometryOf(MainWindow& window) {
    std::ostringstream out;
    out << "window " << window.window().getWidth() << "x" << window.window().getHeight() << " minimum "
        << window.minimumWidth() << "x" << window.minimumHeight() << " menu "
        << window.window().menu()->preferredWidth() << "x" << window.window().menu()->getHeight() << "\n";
    geometry(&window.window().content(), out, 0);
    return out.str();
}

std::size_t indexOf(s::app::AppBase& app, std::u16string_view language) {
    for (std::size_t i = 0; i < app.localizer().languageCount(); ++i) {
        if (app.localizer().language(i).engName() == language)
            return i;
    }
    return 0;
}

// A language picked from the menu lays the window out as a fresh start in
// that language does: no stale width, no overflowing menu, both views.
TEST(LanguageChange, EqualsAFreshStartInThatLanguage) {
    const std::u16string_view route[] = {u"Japanese", u"Russian", u"Arabic", u"Vietnamese", u"English"};
    for (const bool compact : {true, false}) {
        Opened switched(u"English");
        switched.window().setCompactView(compact, false);
        for (const std::u16string_view language : route) {
            SCOPED_TRACE(utf8(language) + (compact ? " compact" : " large"));
            switched.window().chooseLanguage(indexOf(switched.app(), language));
            Opened fresh(language);
            fresh.window().setCompactView(compact, false);
            // Both at the larger of the two sizes: what is compared is the
            // layout, not the sizes each start was given.
            const int w = std::max(switched.window().window().getWidth(), fresh.window().window().getWidth());
            const int h =
                std::max(switched.window().window().getHeight(), fresh.window().window().getHeight());
            switched.window().window().setSize(w, h);
            fresh.window().window().setSize(w, h);
            EXPECT_EQ(geometryOf(switched.window()), geometryOf(fresh.window()));
            EXPECT_EQ(joined(faultsOf(switched.window())), "");
        }
    }
}

// Every click a user can make on every part of both views, while the views
// and formats change under it, leaves a working window. Clicks go to the
// window as the display sends them, so Qt picks the widget under the
// pointer and hands the click up through its parents, as for a user.
TEST(Clicks, OnEveryPartWhileViewsAndFormatsChange) {
    Opened opened(u"English");
    MainWindow& window = opened.window();
    QWidget* top = window.window().peer();
    ASSERT_NE(top, nullptr);
    QWindow* handle = top->windowHandle();
    ASSERT_NE(handle, nullptr);
    const Qt::MouseButton buttons[] = {Qt::RightButton, Qt::LeftButton, Qt::MiddleButton};
    // Middle clicks must not close the window under the test, and a left
    // press must not start moving it.
    window.settings().setOnMiddleClick(s::app::MiddleClickAction::DoNothing);
    window.viewMenu().choose(s::app::window::menu_key::kEasyDrag);
    for (int round = 0; round < 4; ++round) {
        std::vector<QPoint> points;
        std::function<void(gui::IComponent*)> collect = [&](gui::IComponent* c) {
            if (QWidget* peer = c->peer(); peer && c->visibleFlag() && !c->isContainer()) {
                // Left clicks on buttons and lists would start work or open a
                // list; their own tests click them.
                const bool control = peer->inherits("QAbstractButton") || peer->inherits("QComboBox");
                if (!control)
                    points.push_back(peer->mapTo(top, QPoint(peer->width() / 2, peer->height() / 2)));
            }
            for (int i = 0; i < c->childCount(); ++i)
                collect(c->child(i));
        };
        collect(&window.window().content());
        for (const QPoint& point : points) {
            for (const Qt::MouseButton button : buttons) {
                QTest::mouseClick(handle, button, {}, point);
                QCoreApplication::processEvents();
            }
        }
        window.formats().list().userSelected(3 + round * 7);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(joined(faultsOf(window)), "");
}

// A batch runs and keeps the window busy with its events while the user
// switches languages, views and formats and clicks about: the window
// follows every change and the batch ends as it should.
TEST(Clicks, LanguageChangesDuringARunningConversion) {
    const platform::test::TempFolder folder;
    const std::filesystem::path input = folder.path() / "long.wav";
    std::ofstream(input) << "input";
    std::atomic<bool> running = false;
    MainWindow::Services services;
    services.probe = pelorin::app::test::audioProbe(600'000'000);
    services.transcode = [&](std::u16string_view, std::u16string_view, int, float, std::int64_t,
                             void* receiver, int jobIndex, const std::atomic<std::uint8_t>* cancel,
                             pelorin::ffmpeg::TranscodeProgressFn progress, pelorin::ffmpeg::TagHandling) {
        running = true;
        // Events all the time: the worker often waits for the window.
        for (int second = 1; cancel->load() == 0; second = second % 600 + 1)
            progress(600, second, jobIndex, receiver);
        return pelorin::ffmpeg::TranscodeCancelled;
    };
    Opened opened(u"English", std::move(services));
    MainWindow& window = opened.window();
    window.settings().setOnMiddleClick(s::app::MiddleClickAction::DoNothing);
    // The busy row takes the idle row's place: nothing else moves.
    const auto rows = [&] {
        std::string text;
        for (int i = 0; i < window.window().content().childCount(); ++i)
            text += rect(window.window().content().child(i)) + "\n";
        return text;
    };
    const std::string idle = rows();
    window.filesDropped({input.u16string()});
    const auto settle = [&] {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    for (int i = 0; i < 2000 && !running.load(); ++i)
        settle();
    ASSERT_TRUE(running.load());
    ASSERT_TRUE(window.isBusyRowShown());
    EXPECT_EQ(rows(), idle);

    s::lang::Localizer& localizer = opened.app().localizer();
    for (std::size_t i = 0; i < localizer.languageCount(); ++i) {
        const std::string language = utf8(localizer.language(i).engName());
        window.chooseLanguage(i);
        settle();
        window.rightClicked();
        window.formats().list().userSelected(static_cast<int>(3 + i % 30));
        if (QWidget* status = window.statusLabel().peer())
            QTest::mouseClick(status, Qt::RightButton, {}, QPoint(2, 2));
        settle();
        EXPECT_TRUE(window.isBusyRowShown()) << language;
        EXPECT_EQ(utf8(window.cancelButton().getCaption()), utf8(localizer.text(s::lang::text_id::kCancel)))
            << language;
        EXPECT_EQ(joined(faultsOf(window)), "") << language;
    }
    window.chooseLanguage(0);
    window.cancel();
    for (int i = 0; i < 2000 && window.runner().busy(); ++i)
        settle();
    EXPECT_FALSE(window.runner().busy());
    EXPECT_FALSE(window.isBusyRowShown());
    EXPECT_EQ(utf8(window.statusLabel().getCaption()), "Ready");
}

} // namespace
