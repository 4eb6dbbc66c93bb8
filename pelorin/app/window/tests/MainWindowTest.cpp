// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/window/MainWindow.h"

#include "pelorin/app/AppBase.h"
#include "pelorin/app/TextIds.h"
#include "pelorin/app/window/tests/FakeProbe.h"
#include "pelorin/app/window/tests/ScreenReaderView.h"
#include "pelorin/ffmpeg/FFmpegBinding.h"
#include "pelorin/gui/Mnemonics.h"
#include "platform/Text.h"
#include "platform/tests/TestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::test::folderNames;
using platform::test::readFile;
using s::app::MiddleClickAction;
using s::app::window::MainWindow;
using ::testing::ElementsAre;
namespace menu_key = s::app::window::menu_key;
namespace text_id = s::lang::text_id;

// Goes through QString to turn UTF-16 text into UTF-8, so captions, stored values and paths can be
// compared with narrow literals and print readably in gtest failure output.
std::string utf8(std::u16string_view text) {
    return QString::fromStdU16String(std::u16string(text)).toStdString();
}

// Answers every message box with OK and keeps its text.
class RecordingMessages final : public platform::IMessageBox {
public:
    // Records the text and icon of each request in call order and answers OK at once, so no real
    // dialog blocks a test; tests count the messages a run raised with texts.size().
    platform::MessageAnswer show(const platform::MessageRequest& request) override {
        texts.push_back(utf8(request.text));
        icons.push_back(request.icon);
        return platform::MessageAnswer::Ok;
    }
    // Parallel to icons: entry i of each vector comes from the same request.
    std::vector<std::string> texts;
    std::vector<platform::MessageIcon> icons;
};

// Pumps Qt events in slices of up to 10 ms with a 2 ms sleep between them, so events queued by
// worker threads reach the window while the test waits. done is checked before each slice, so an
// already true condition returns at once; the timeout is checked only after done fails, so the
// result is false only once more than timeoutMs have passed.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A stored or default size is a wish: a window whose texts need more in
// this language and view is as large as they need.
#define EXPECT_SIZE(main, w, h)                                                                              \
    do {                                                                                                     \
        EXPECT_GT((main).minimumWidth(), 0);                                                                 \
        EXPECT_EQ((main).window().getWidth(), std::max((w), (main).minimumWidth()));                         \
        EXPECT_EQ((main).window().getHeight(), std::max((h), (main).minimumHeight()));                       \
    } while (false)

// m_sandbox is the first member, so it is built before the constructor body calls startApp and the
// application's store lives in the sandbox. Because members are destroyed in reverse order, it
// also outlives the app and the window.
class MainWindowTest : public testing::Test {
protected:
    // The program's path inside the build tree is used, so the doc pages shipped beside it are the
    // ones the link tests expect to be opened.
    MainWindowTest() { startApp(platform::test::programInBuild("pelorin")); }

    // The application object of a program at that place: the pages beside
    // it are the ones its links open.
    void startApp(const fs::path& program) {
        // The window is constructed from *m_app, so it is destroyed before the app it was built
        // from is replaced.
        m_window.reset();
        m_app.reset();
        s::app::AppBase::Options options;
        options.systemLanguage = u"English";
        options.program = program;
        m_app = std::make_unique<s::app::AppBase>(options);
        m_app->start();
    }
    // Window first, then app; both go before m_messages and m_sandbox, which the window may still
    // reach through the services it was given.
    ~MainWindowTest() override {
        m_window.reset();
        m_app.reset();
    }

    // Replaces any earlier window. The caller's message box is kept (TopmostProbe relies on this)
    // and the recorder is used only when none was given. openUrl and showAbout are always
    // replaced, so a caller's own versions are dropped and every test can count them. show() gives
    // the window real geometry before the test reads it.
    MainWindow& open(MainWindow::Services services = {}) {
        m_window.reset();
        if (!services.messages)
            services.messages = &m_messages;
        services.openUrl = [this](std::u16string_view url) { m_opened.push_back(utf8(url)); };
        services.showAbout = [this] { ++m_aboutShown; };
        m_window = std::make_unique<MainWindow>(*m_app, std::move(services));
        m_window->show();
        return *m_window;
    }

    // What a restart sees: the window closed, its values kept in the store.
    MainWindow& reopen() {
        // Closing first lets the window write its view and size to the store; open() then destroys
        // the old object. A reference taken before reopen no longer refers to a live window, which
        // is why callers take the returned one.
        m_window->window().close();
        return open();
    }

    // The status label's caption as UTF-8, for comparing with English literals.
    std::string status() { return utf8(m_window->statusLabel().getCaption()); }

    platform::test::RegistrySandbox m_sandbox;
    std::unique_ptr<s::app::AppBase> m_app;
    // The default message box handed to every window whose services name none.
    RecordingMessages m_messages;
    // Each URL passed to openUrl, in the order the window asked for them.
    std::vector<std::string> m_opened;
    // Counts calls to showAbout; the About window itself is never opened here.
    int m_aboutShown = 0;
    std::unique_ptr<MainWindow> m_window;
};

// EXPECT_SIZE treats 265x280 as a wish raised to the minimum the English compact layout needs. Row
// 18 is the row the format list selects when nothing is stored.
TEST_F(MainWindowTest, FirstStartIsCompactWithTheDefaults) {
    MainWindow& window = open();
    EXPECT_TRUE(window.isCompact());
    EXPECT_FALSE(window.isPanelShown());
    EXPECT_SIZE(window, 265, 280);
    EXPECT_TRUE(window.window().caption().starts_with(u"Zelk Pelorin"));
    EXPECT_EQ(utf8(window.viewButton().getCaption()), "Advanced Options >>");
    EXPECT_EQ(status(), "Ready");
    EXPECT_FALSE(window.isBusyRowShown());
    EXPECT_EQ(window.formats().list().selectedIndex(), 18);
    // View menu: everything but keep-on-top is on at first.
    EXPECT_FALSE(window.viewMenu().isChecked(menu_key::kKeepOnTop));
    EXPECT_TRUE(window.viewMenu().isChecked(menu_key::kRightClickTransform));
    EXPECT_TRUE(window.viewMenu().isChecked(menu_key::kEasyDrag));
    EXPECT_TRUE(window.viewMenu().isChecked(menu_key::kCloseByWheelClick));
    EXPECT_FALSE(window.keepOnTopBox().isChecked());
}

// Each view restores its own last size. Large starts at 450x300 and is set to 500x360. Compact
// then comes back at its default width and is set to 280x290. Switching again gives 500x360 and
// then 280x290.
TEST_F(MainWindowTest, EachViewKeepsItsOwnSize) {
    MainWindow& window = open();
    window.viewButton().click();
    EXPECT_FALSE(window.isCompact());
    EXPECT_TRUE(window.isPanelShown());
    EXPECT_EQ(utf8(window.viewButton().getCaption()), "<< Minimize");
    EXPECT_SIZE(window, 450, 300);
    window.window().setSize(500, 360);
    window.viewButton().click();
    EXPECT_EQ(window.window().getWidth(), std::max(265, window.minimumWidth()));
    window.window().setSize(280, 290);
    window.viewButton().click();
    EXPECT_SIZE(window, 500, 360);
    window.viewButton().click();
    EXPECT_SIZE(window, 280, 290);

    // Closed in large view: the large view and its size come back.
    window.viewButton().click();
    // The size is set while the large view is showing, so the reopen has to restore both the view
    // and this size.
    window.window().setSize(520, 380);
    MainWindow& again = reopen();
    EXPECT_FALSE(again.isCompact());
    EXPECT_TRUE(again.isPanelShown());
    EXPECT_SIZE(again, 520, 380);
}

// The item starts checked, so the first choose turns it off and a right click leaves the view
// compact. When it is checked again, each right click toggles the view. When it is unchecked once
// more, clicks do nothing and the setting reads false.
TEST_F(MainWindowTest, RightClickTransformsOnlyWhenChecked) {
    MainWindow& window = open();
    window.viewMenu().choose(menu_key::kRightClickTransform);
    EXPECT_FALSE(window.viewMenu().isChecked(menu_key::kRightClickTransform));
    window.rightClicked();
    EXPECT_TRUE(window.isCompact());
    window.viewMenu().choose(menu_key::kRightClickTransform);
    EXPECT_TRUE(window.viewMenu().isChecked(menu_key::kRightClickTransform));
    EXPECT_TRUE(window.settings().rightClickTransform());
    window.rightClicked();
    EXPECT_FALSE(window.isCompact());
    window.rightClicked();
    EXPECT_TRUE(window.isCompact());
    window.viewMenu().choose(menu_key::kRightClickTransform);
    window.rightClicked();
    EXPECT_TRUE(window.isCompact());
    EXPECT_FALSE(window.settings().rightClickTransform());
}

// One row of the table: the value written under OnMClick before the window opens, whether a middle
// click hides the window, and whether the wheel-click menu item shows checked.
struct MiddleClickCase {
    const char* name;
    const char16_t* stored; // null: nothing stored
    bool closes;
    bool checked;
};

// Inherits the fixture, so every case starts with a fresh sandboxed store.
class MiddleClickTest : public MainWindowTest, public testing::WithParamInterface<MiddleClickCase> {};

TEST_P(MiddleClickTest, DoesWhatIsStored) {
    // The value is written before open() because the window reads it when it is constructed.
    if (GetParam().stored) {
        s::app::AppWindow settings(m_app->store(), s::app::kMainWindowName);
        m_app->store().setString(settings.sectionPath(u"View").view(), u"OnMClick", GetParam().stored);
    }
    MainWindow& window = open();
    EXPECT_EQ(window.viewMenu().isChecked(menu_key::kCloseByWheelClick), GetParam().checked);
    // Lets any posted close run before the peer's visibility is read.
    window.middleClicked();
    QCoreApplication::processEvents();
    EXPECT_EQ(!window.window().peer()->isVisible(), GetParam().closes);
}

// A missing value and "Close" both close the window and check the item. "DoNothing", "Iconize" and
// the unknown "Explode" do neither, so the item is checked only when the action is Close.
INSTANTIATE_TEST_SUITE_P(Actions, MiddleClickTest,
                         testing::Values(MiddleClickCase{"Default", nullptr, true, true},
                                         MiddleClickCase{"Close", u"Close", true, true},
                                         MiddleClickCase{"DoNothing", u"DoNothing", false, false},
                                         MiddleClickCase{"Iconize", u"Iconize", false, false},
                                         MiddleClickCase{"Unknown", u"Explode", false, false}),
                         [](const testing::TestParamInfo<MiddleClickCase>& info) {
                             // Uses the case's name field as the test name; gtest accepts only
                             // letters, digits and underscores here.
                             return std::string(info.param.name);
                         });

// Starting from the default Close, the item switches to DoNothing, so a middle click leaves the
// window visible; a second pick switches it back to Close.
TEST_F(MainWindowTest, TheWheelClickItemTogglesBetweenCloseAndNothing) {
    MainWindow& window = open();
    window.viewMenu().choose(menu_key::kCloseByWheelClick);
    EXPECT_EQ(window.settings().onMiddleClick(), MiddleClickAction::DoNothing);
    EXPECT_FALSE(window.viewMenu().isChecked(menu_key::kCloseByWheelClick));
    window.middleClicked();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.window().peer()->isVisible());
    window.viewMenu().choose(menu_key::kCloseByWheelClick);
    EXPECT_EQ(window.settings().onMiddleClick(), MiddleClickAction::Close);
}

// The check box and the menu item mirror each other in both directions. Each change also reaches
// the window's keep-on-top state and the stored setting.
TEST_F(MainWindowTest, KeepOnTopFollowsBetweenCheckBoxAndMenu) {
    MainWindow& window = open();
    window.keepOnTopBox().setChecked(true);
    EXPECT_TRUE(window.viewMenu().isChecked(menu_key::kKeepOnTop));
    EXPECT_TRUE(window.window().keepOnTop());
    EXPECT_TRUE(window.settings().keepOnTop());
    window.viewMenu().choose(menu_key::kKeepOnTop);
    EXPECT_FALSE(window.keepOnTopBox().isChecked());
    EXPECT_FALSE(window.window().keepOnTop());
    EXPECT_FALSE(window.settings().keepOnTop());
}

// The View menu's actions in their order, as the user sees them.
std::vector<QAction*> viewActions(MainWindow& window) {
    // Copies into a vector so tests can index it and compare its size as size_t.
    const QList<QAction*> actions = window.viewMenu().qmenu()->actions();
    return {actions.begin(), actions.end()};
}

// An action's text as read, without its mnemonic mark.
std::string shown(const QAction* action) {
    // The mnemonic mark is removed so texts compare as the user reads them.
    return utf8(s::gui::withoutMnemonic(action->text().toStdU16String()));
}

// The menu's ten actions include its separators; the first four are the listed view items and
// keep-tags is the fifth.
TEST_F(MainWindowTest, KeepTagsIsACheckedItemBelowTheOtherViewItems) {
    MainWindow& window = open();
    const std::vector<QAction*> actions = viewActions(window);
    ASSERT_EQ(actions.size(), 10u);
    const char* above[] = {"Keep on Top", "Right-Click Transform", "Easy Drag", "Close By Mouse-Wheel Click"};
    for (std::size_t i = 0; i < std::size(above); ++i)
        EXPECT_EQ(shown(actions[i]), above[i]);
    QAction* keepTags = actions[4];
    EXPECT_EQ(shown(keepTags), "Keep Tags and Cover Art");
    EXPECT_TRUE(keepTags->isCheckable());
    EXPECT_TRUE(keepTags->isChecked());
    EXPECT_TRUE(window.viewMenu().isChecked(menu_key::kKeepTags));
    EXPECT_EQ(window.tagHandling(), pelorin::ffmpeg::TagHandling::KeepTagsAndCover);
    // Nothing is stored until the user picks the item.
    s::app::AppWindow settings(m_app->store(), s::app::kMainWindowName);
    // Checked by default even though no value is stored: the default comes from the window, not
    // from the store.
    EXPECT_FALSE(m_app->store().hasValue(settings.sectionPath(u"View").view(), u"KeepTags"));
}

// The item follows the language.
TEST_F(MainWindowTest, KeepTagsFollowsALanguageChange) {
    // Each language is found by its English name and picked through the Language menu by index.
    // The item's label follows each pick while its checked state stays on.
    MainWindow& window = open();
    const std::pair<std::u16string_view, std::string> cases[] = {
        {u"Italian", "Mantieni tag e copertina"},
        {u"German", "Tags und Cover übernehmen"},
        {u"English", "Keep Tags and Cover Art"},
    };
    for (const auto& [language, expected] : cases) {
        SCOPED_TRACE(utf8(language));
        const auto index = m_app->localizer().findByName(language);
        ASSERT_TRUE(index);
        window.languageMenu().choose(static_cast<int>(*index));
        EXPECT_EQ(shown(viewActions(window)[4]), expected);
        EXPECT_TRUE(window.viewMenu().isChecked(menu_key::kKeepTags));
    }
}

// The -1 default lets stored() tell a missing value from a stored 0. From the default checked
// state, one pick stores 0 and gives AsCommandLine. A reopen reads 0; the next pick stores 1, and
// the reopen after that comes back checked.
TEST_F(MainWindowTest, KeepTagsIsStoredAsA32BitValueAndReadAtTheNextStart) {
    s::app::AppWindow settings(m_app->store(), s::app::kMainWindowName);
    const s::str::StrBuffer view = settings.sectionPath(u"View");
    const auto stored = [&] { return m_app->store().getS32(view.view(), u"KeepTags", -1); };

    // open() returns a reference to m_window, so the test keeps using m_window afterwards.
    open().viewMenu().choose(menu_key::kKeepTags);
    EXPECT_EQ(stored(), 0);
    EXPECT_FALSE(m_window->viewMenu().isChecked(menu_key::kKeepTags));
    EXPECT_EQ(m_window->tagHandling(), pelorin::ffmpeg::TagHandling::AsCommandLine);

    MainWindow& unchecked = reopen();
    EXPECT_FALSE(unchecked.viewMenu().isChecked(menu_key::kKeepTags));
    EXPECT_EQ(unchecked.tagHandling(), pelorin::ffmpeg::TagHandling::AsCommandLine);
    unchecked.viewMenu().choose(menu_key::kKeepTags);
    EXPECT_EQ(stored(), 1);

    MainWindow& checked = reopen();
    EXPECT_TRUE(checked.viewMenu().isChecked(menu_key::kKeepTags));
    EXPECT_EQ(checked.tagHandling(), pelorin::ffmpeg::TagHandling::KeepTagsAndCover);
}

// Captions are compared with the localizer's own texts rather than Italian literals, so the test
// does not depend on wording. The NE line rules out a localizer still giving English.
TEST_F(MainWindowTest, ALanguageChangeRelabelsTheWindow) {
    MainWindow& window = open();
    const auto italian = m_app->localizer().findByName(u"Italian");
    ASSERT_TRUE(italian);
    window.languageMenu().choose(static_cast<int>(*italian));
    s::lang::Localizer& texts = m_app->localizer();
    EXPECT_EQ(window.viewButton().getCaption(), texts.text(text_id::kAdvancedOptions));
    EXPECT_NE(utf8(window.viewButton().getCaption()), "Advanced Options >>");
    EXPECT_EQ(window.statusLabel().getCaption(), texts.text(text_id::kStatusReady));
    EXPECT_EQ(window.keepOnTopBox().getCaption(), texts.text(text_id::kKeepOnTopCheckBox));
    EXPECT_EQ(window.cancelButton().getCaption(), texts.text(text_id::kCancel));
    EXPECT_TRUE(window.languageMenu().isChecked(static_cast<int>(*italian)));
    s::str::StrBuffer stored;
    // language() writes the stored language name into the buffer and returns it.
    EXPECT_EQ(utf8(m_app->language(stored).view()), "Italian");
    // The translated rows of the format list follow.
    const int cdRow = [&] {
        for (int i = 0; i < window.formats().list().itemCount(); ++i) {
            if (window.formats().list().itemAt(i)->value() == 29)
                return i;
        }
        return -1;
    }();
    ASSERT_GE(cdRow, 0);
    EXPECT_EQ(window.formats().list().itemAt(cdRow)->text(), texts.text(1192050));
}

// In English the row with value 29 is picked. The next lines make sure Italian labels that row
// differently before switching. Within the session the selection follows the value; after the
// reopen the test expects the list on .MP3.
TEST_F(MainWindowTest, ATranslatedFormatPickedInAnotherLanguageIsNotFoundAfterASwitch) {
    MainWindow& window = open();
    s::gui::win::ComboBox& list = window.formats().list();
    int cdRow = -1;
    for (int i = 0; i < list.itemCount(); ++i) {
        if (list.itemAt(i)->value() == 29)
            cdRow = i;
    }
    ASSERT_GE(cdRow, 0);
    list.userSelected(cdRow);
    const auto italian = m_app->localizer().findByName(u"Italian");
    ASSERT_TRUE(italian);
    // If the Italian text equalled the English one, the switch would change nothing and the test
    // would prove nothing.
    ASSERT_NE(m_app->localizer().language(*italian).find(1192050),
              std::optional<std::u16string_view>(u".WAV  [Audio CD Burning]"));
    window.languageMenu().choose(static_cast<int>(*italian));
    EXPECT_EQ(list.selectedItem()->value(), 29);
    MainWindow& again = reopen();
    EXPECT_EQ(utf8(again.formats().list().selectedItem()->text()), ".MP3");
}

// processStatusStart shows the busy row with a range of 1000 at position 0.
TEST_F(MainWindowTest, StatusEventsDriveTheProgressRow) {
    MainWindow& window = open();
    window.processStatusStart();
    EXPECT_TRUE(window.isBusyRowShown());
    EXPECT_EQ(window.progressBar().high(), 1000);
    EXPECT_EQ(window.progressBar().position(), 0);
    // Above 32767 both are halved until the total fits.
    window.processStatusUpdate(70000, 35000, u"out.mp3");
    EXPECT_EQ(window.progressBar().high(), 17501);
    EXPECT_EQ(window.progressBar().position(), 8751);
    EXPECT_EQ(status(), "out.mp3");
    window.processStatusUpdate(100, 0, u"next.mp3");
    EXPECT_EQ(window.progressBar().high(), 101);
    EXPECT_EQ(window.progressBar().position(), 1);
    window.processStatusEnd();
    EXPECT_FALSE(window.isBusyRowShown());
    EXPECT_EQ(status(), "Ready");
}

// Every address the menus and the maker link open.
void openEveryPage(MainWindow& window, std::size_t languageCount) {
    // The order of these calls is the order m_opened is checked against in the tests.
    window.aboutMenu().choose(menu_key::kSoftwarePage);
    window.aboutMenu().choose(menu_key::kTellDevelopers);
    window.aboutMenu().choose(menu_key::kMoreSoftware);
    window.languageMenu().choose(static_cast<int>(languageCount)); // "Translate? (online)"
    // The click lands 2 px inside the link's corner, within its widget.
    QTest::mouseClick(window.makerLink().peer(), Qt::LeftButton, {}, QPoint(2, 2));
}

// Version information goes through showAbout and opens no URL. The five pages follow
// openEveryPage's order, and the maker link opens software.html a second time. Each URL has to be
// a local file in doc beside the program, and that file has to exist.
TEST_F(MainWindowTest, MenuItemsAndTheMakerLinkOpenPagesShippedBesideTheProgram) {
    MainWindow& window = open();
    window.aboutMenu().choose(menu_key::kVersionInformation);
    EXPECT_EQ(m_aboutShown, 1);
    EXPECT_TRUE(m_opened.empty());
    openEveryPage(window, m_app->localizer().languageCount());
    const std::vector<std::string> pages{"index.html", "report.html", "software.html", "translate.html",
                                         "software.html"};
    ASSERT_EQ(m_opened.size(), pages.size());
    const fs::path folder = platform::test::programInBuild("pelorin").parent_path() / "doc";
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(m_opened[i]);
        const QUrl url(QString::fromStdString(m_opened[i]));
        ASSERT_TRUE(url.isLocalFile());
        const fs::path file = url.toLocalFile().toStdString();
        EXPECT_EQ(file, folder / pages[i]);
        EXPECT_TRUE(fs::is_regular_file(file));
    }
}

// startApp places the program in an empty temp folder with no doc pages, so none of the links
// calls openUrl.
TEST_F(MainWindowTest, WithoutShippedPagesTheLinksOpenNothing) {
    const platform::test::TempFolder bare;
    startApp(bare.path() / "bin" / "pelorin");
    MainWindow& window = open();
    openEveryPage(window, m_app->localizer().languageCount());
    EXPECT_TRUE(m_opened.empty());
}

class DropTest : public MainWindowTest {
protected:
    // mkdtemp replaces the X's with a unique name and creates the folder; if it fails, m_folder
    // stays empty.
    DropTest() {
        std::string pattern = (fs::temp_directory_path() / "pelorin-window-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_folder = pattern;
    }
    // The window is destroyed before its folder is removed. The error_code overload of remove_all
    // reports a failure without throwing from the destructor.
    ~DropTest() override {
        m_window.reset();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // A QDropEvent of the paths as a file manager sends them: file URLs with
    // every byte of the name percent-encoded.
    void drop(const std::vector<fs::path>& paths) {
        // Every byte except "/" is percent-encoded, and fromEncoded keeps the bytes as given, so
        // spaces and bytes that are not UTF-8 reach the window unchanged.
        QList<QUrl> urls;
        for (const fs::path& path : paths)
            urls.push_back(QUrl::fromEncoded(
                "file://" + QByteArray::fromStdString(path.string()).toPercentEncoding("/")));
        QMimeData data;
        data.setUrls(urls);
        QWidget* target = m_window->dropBox().peer();
        ASSERT_NE(target, nullptr);
        // As a drag arrives: entered first, which makes the box the target.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // An ASSERT inside this void helper returns only from drop(), not from the test that
        // called it.
        QCoreApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        // Sent synchronously, so the window has handled the drop by the time drop() returns.
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }

    // The window with an input at path whose every conversion fails.
    MainWindow& openToFail(const fs::path& path, MainWindow::Services services = {}) {
        // The file only needs to exist: the fake probe reports audio for it and every transcode
        // returns TranscodeFailed.
        std::ofstream(path) << "input";
        services.probe = pelorin::app::test::audioProbe(1'000'000);
        services.transcode = [](auto&&...) { return pelorin::ffmpeg::TranscodeFailed; };
        return open(std::move(services));
    }

    fs::path m_folder;
};

// The box lights up while files hover over it and only then; a drag of
// anything but local files is refused at once and a drop of it does
// nothing.
TEST_F(DropTest, TheBoxLightsUpOnlyUnderDraggedFiles) {
    // enter sends a drag-enter with the given URLs and returns whether the box accepted it. A web
    // address is refused and leaves the colour alone. A local file is accepted and changes the
    // colour, and a drag-leave restores it.
    MainWindow& window = open();
    QWidget* target = window.dropBox().peer();
    ASSERT_NE(target, nullptr);
    const s::gui::Rgb idle = window.dropBox().getBackgroundColour();
    const auto enter = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    };

    EXPECT_FALSE(enter({QUrl(QStringLiteral("https://example.com/song.mp3"))}));
    EXPECT_FALSE(window.dropBox().isDragging());
    EXPECT_EQ(window.dropBox().getBackgroundColour(), idle);

    // a.wav is never created here, so accepting the drag does not depend on the file existing.
    EXPECT_TRUE(enter({QUrl::fromLocalFile(QString::fromStdString((m_folder / "a.wav").string()))}));
    EXPECT_TRUE(window.dropBox().isDragging());
    EXPECT_NE(window.dropBox().getBackgroundColour(), idle);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(target, &leave);
    EXPECT_FALSE(window.dropBox().isDragging());
    EXPECT_EQ(window.dropBox().getBackgroundColour(), idle);

    // A drop ends the highlight too; web addresses alone start nothing.
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/song.mp3"))});
    EXPECT_TRUE(enter({QUrl::fromLocalFile(QString::fromStdString((m_folder / "a.wav").string()))}));
    // The drop carries only a web address, unlike the local file that entered: the highlight ends,
    // no batch starts and no path is kept.
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    EXPECT_FALSE(window.dropBox().isDragging());
    EXPECT_FALSE(window.runner().busy());
    EXPECT_TRUE(window.dropBox().droppedPaths().empty());
}

// Runs the real ffmpeg. Its binding reports to a separate recorder, so m_messages counts only the
// window's messages. A one-second tone is made through the shell with the path quoted because it
// holds a space.
TEST_F(DropTest, ADroppedBatchConvertsReportsAndEndsReady) {
    RecordingMessages messages;
    ASSERT_TRUE(pelorin::ffmpeg::bindFFmpeg(messages));
    const fs::path good = m_folder / "tone file.wav";
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1 \"" + good.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const fs::path bad = m_folder / "notes.avi";
    std::ofstream(bad) << "this is no video";
    // The empty folder dropped beside the two files adds no message: exactly one message, for
    // notes.avi, is expected.
    const fs::path folder = m_folder / "a folder";
    fs::create_directory(folder);

    MainWindow& window = open();
    bool sawBusy = false;
    drop({good, bad, folder});
    ASSERT_TRUE(waitUntil([&] {
        sawBusy = sawBusy || window.isBusyRowShown();
        return !window.runner().busy();
    }));
    EXPECT_TRUE(fs::exists(m_folder / "tone file.mp3"));
    EXPECT_GT(fs::file_size(m_folder / "tone file.mp3"), 1000u);
    EXPECT_TRUE(fs::exists(m_folder / "_error.txt"));
    EXPECT_FALSE(fs::exists(m_folder / "notes.mp3"));
    ASSERT_EQ(m_messages.texts.size(), 1u);
    EXPECT_NE(m_messages.texts[0].find("notes.avi"), std::string::npos);
    EXPECT_EQ(status(), "Ready");
    EXPECT_FALSE(window.isBusyRowShown());
    // After the batch the bar is left full at 1 of 1.
    EXPECT_EQ(window.progressBar().high(), 1);
    EXPECT_EQ(window.progressBar().position(), 1);
}

// Answers the failure message and notes whether the window stayed on top
// while it was shown.
class TopmostProbe final : public platform::IMessageBox {
public:
    // Set after open(), because the probe has to exist before the window that uses it is built.
    MainWindow* window = nullptr;
    std::vector<bool> onTopWhileShown;
    // Records whether the window was on top when the message was shown, then answers OK.
    platform::MessageAnswer show(const platform::MessageRequest&) override {
        onTopWhileShown.push_back(window->window().keepOnTop());
        return platform::MessageAnswer::Ok;
    }
};

// In a right-to-left window the failure message's paths keep their
// leading "/" in front (a left-to-right mark before it), and the box is
// an error box.
TEST_F(DropTest, AFailureInARightToLeftWindowKeepsItsPathsReadable) {
    // The layout direction is restored right after the wait and before any ASSERT, so a failure
    // cannot leave right-to-left in place for later tests in the same process.
    const fs::path input = m_folder / "broken.wav";
    MainWindow& window = openToFail(input);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    drop({input});
    ASSERT_TRUE(waitUntil([&] { return !window.runner().busy(); }));
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    ASSERT_EQ(m_messages.texts.size(), 1u);
    // The page on reporting a problem, named by its path.
    EXPECT_NE(m_messages.texts[0].find("\n\u200E/"), std::string::npos) << m_messages.texts[0];
    EXPECT_EQ(m_messages.icons, std::vector<platform::MessageIcon>{platform::MessageIcon::Error});
}

// The window is on top before the drop. The one message sees it not on top, and afterwards it is
// on top again.
TEST_F(DropTest, TheFailureMessageIsNotCoveredByATopmostWindow) {
    const fs::path input = m_folder / "broken.wav";
    TopmostProbe probe;
    MainWindow::Services services;
    services.messages = &probe;
    MainWindow& window = openToFail(input, std::move(services));
    probe.window = &window;
    window.keepOnTopBox().setChecked(true);
    drop({input});
    ASSERT_TRUE(waitUntil([&] { return !window.runner().busy(); }));
    EXPECT_EQ(probe.onTopWhileShown, std::vector<bool>{false});
    EXPECT_TRUE(window.window().keepOnTop());
    EXPECT_TRUE(fs::exists(m_folder / "_error.txt"));
}

// The message holds the heading, CRLF, the full path of doc/report.html beside the program, and
// CRLF.
TEST_F(DropTest, TheFailureMessageNamesTheShippedReportPage) {
    const fs::path input = m_folder / "broken.wav";
    MainWindow& window = openToFail(input);
    drop({input});
    ASSERT_TRUE(waitUntil([&] { return !window.runner().busy(); }));
    ASSERT_EQ(m_messages.texts.size(), 1u);
    const fs::path page = platform::test::programInBuild("pelorin").parent_path() / "doc" / "report.html";
    EXPECT_TRUE(fs::is_regular_file(page));
    EXPECT_NE(m_messages.texts[0].find("How to report a problem:\r\n" + page.string() + "\r\n"),
              std::string::npos)
        << m_messages.texts[0];
}

// The fake takes the output path as the text after the command's last space and writes a partial
// file there. It reports progress once, then waits for the cancel flag. After the cancel only the
// input is left in the folder.
TEST_F(DropTest, CancelLeavesNoPartialOutputAndNoMessage) {
    const fs::path input = m_folder / "long.wav";
    std::ofstream(input) << "input";
    std::atomic<bool> running = false;
    MainWindow::Services services;
    services.probe = pelorin::app::test::audioProbe(600'000'000);
    // Writes some output, then runs until cancelled.
    services.transcode = [&](std::u16string_view command, std::u16string_view, int, float, std::int64_t,
                             void* receiver, int jobIndex, const std::atomic<std::uint8_t>* cancel,
                             pelorin::ffmpeg::TranscodeProgressFn progress, pelorin::ffmpeg::TagHandling) {
        // rfind gives npos when there is no space; npos + 1 wraps to 0, so the whole command would
        // be taken as the path.
        const std::u16string_view output = command.substr(command.rfind(u' ') + 1);
        std::ofstream(fs::path(platform::toUtf8(output))) << "partial";
        progress(1, 600, jobIndex, receiver);
        running = true;
        while (cancel->load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return pelorin::ffmpeg::TranscodeCancelled;
    };
    MainWindow& window = open(std::move(services));
    drop({input});
    ASSERT_TRUE(waitUntil([&] { return running.load(); }));
    EXPECT_TRUE(window.isBusyRowShown());
    // A second drop while the batch runs is ignored.
    drop({input});
    window.cancelButton().click();
    // The status text is set by the click itself, before the worker has stopped.
    EXPECT_EQ(status(), "Canceling..");
    ASSERT_TRUE(waitUntil([&] { return !window.runner().busy(); }));
    EXPECT_THAT(folderNames(m_folder), ElementsAre("long.wav")) << "no output, finished or not";
    EXPECT_TRUE(m_messages.texts.empty());
    EXPECT_EQ(status(), "Ready");
}

// Names from old disks hold bytes that are no UTF-8: the dropped file is
// converted under its own name and the output named byte for byte.
TEST_F(DropTest, ANameThatIsNoUtf8IsConvertedUnderItsOwnBytes) {
    // The name holds bytes that are not valid UTF-8; the test expects an output whose name keeps
    // the same bytes with only the extension changed.
    const fs::path input = m_folder / "caf\xE9 \xFF.wav";
    std::ofstream(input) << "input";
    int runs = 0;
    MainWindow::Services services;
    services.probe = pelorin::app::test::audioProbe(1'000'000);
    services.transcode = [&](std::u16string_view, std::u16string_view, int, float, std::int64_t, void*, int,
                             const std::atomic<std::uint8_t>*, pelorin::ffmpeg::TranscodeProgressFn,
                             pelorin::ffmpeg::TagHandling) {
        ++runs;
        // A default-constructed outcome, with no file written by the fake.
        return mp3conv::TranscodeOutcome{};
    };
    open(std::move(services));
    drop({input});
    ASSERT_TRUE(waitUntil([&] { return !m_window->runner().busy(); }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(fs::exists(m_folder / "caf\xE9 \xFF.mp3"));
    EXPECT_TRUE(m_messages.texts.empty());
}

struct TagCase {
    const char* name;
    // One pick turns the item from its default checked state to unchecked.
    bool uncheckFirst; // the View menu item is picked once before the drop
    pelorin::ffmpeg::TagHandling expected;
};

// Each case gets DropTest's fresh temp folder and sandboxed store.
class TagHandlingDropTest : public DropTest, public testing::WithParamInterface<TagCase> {};

// The batch runs with the View menu's choice, and its output still lands
// beside the input.
TEST_P(TagHandlingDropTest, TheBatchRunsWithTheMenuChoice) {
    const fs::path input = m_folder / "song.wav";
    std::ofstream(input) << "input";
    std::vector<pelorin::ffmpeg::TagHandling> seen;
    MainWindow::Services services;
    services.probe = pelorin::app::test::audioProbe(1'000'000);
    services.transcode = [&](std::u16string_view, std::u16string_view, int, float, std::int64_t, void*, int,
                             const std::atomic<std::uint8_t>*, pelorin::ffmpeg::TranscodeProgressFn,
                             pelorin::ffmpeg::TagHandling tags) {
        seen.push_back(tags);
        return mp3conv::TranscodeOutcome{};
    };
    MainWindow& window = open(std::move(services));
    if (GetParam().uncheckFirst)
        window.viewMenu().choose(menu_key::kKeepTags);
    drop({input});
    ASSERT_TRUE(waitUntil([&] { return !window.runner().busy(); }));
    // Exactly one transcode call, and it carries the tag handling that matches the menu state.
    EXPECT_EQ(seen, std::vector<pelorin::ffmpeg::TagHandling>{GetParam().expected});
    EXPECT_TRUE(fs::exists(m_folder / "song.mp3"));
    EXPECT_TRUE(m_messages.texts.empty());
}

INSTANTIATE_TEST_SUITE_P(
    MenuItem, TagHandlingDropTest,
    testing::Values(TagCase{"Checked", false, pelorin::ffmpeg::TagHandling::KeepTagsAndCover},
                    TagCase{"Unchecked", true, pelorin::ffmpeg::TagHandling::AsCommandLine}),
    [](const testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

// The fake writes a partial output and then sends progress events with no pause until it is
// cancelled.
TEST_F(DropTest, ClosingDuringABatchCancelsAndWaits) {
    const fs::path input = m_folder / "long.wav";
    std::ofstream(input) << "input";
    std::atomic<bool> running = false;
    MainWindow::Services services;
    services.probe = pelorin::app::test::audioProbe(600'000'000);
    services.transcode = [&](std::u16string_view command, std::u16string_view, int, float, std::int64_t,
                             void* receiver, int jobIndex, const std::atomic<std::uint8_t>* cancel,
                             pelorin::ffmpeg::TranscodeProgressFn progress, pelorin::ffmpeg::TagHandling) {
        const std::u16string_view output = command.substr(command.rfind(u' ') + 1);
        std::ofstream(fs::path(platform::toUtf8(output))) << "partial";
        running = true;
        // Keeps sending events, so the worker often waits for the window.
        while (cancel->load() == 0)
            progress(1, 600, jobIndex, receiver);
        return pelorin::ffmpeg::TranscodeCancelled;
    };
    MainWindow& window = open(std::move(services));
    drop({input});
    ASSERT_TRUE(waitUntil([&] { return running.load(); }));
    window.window().close();
    // Checked straight after close() with no waiting, so the close itself has to cancel the batch
    // and wait for it. The partial long.mp3 is gone and no message was raised.
    EXPECT_FALSE(window.runner().busy());
    EXPECT_FALSE(fs::exists(m_folder / "long.mp3"));
    EXPECT_TRUE(m_messages.texts.empty());
}

// Every file under a folder, by its path below it, hidden ones included.
std::vector<std::string> filesUnder(const fs::path& folder) {
    // The recursive iterator also lists hidden entries. Paths are made relative to the folder and
    // sorted, so the comparison does not depend on the order of the walk.
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The output choice: beside each file until a folder is chosen; the
// chosen folder shows in its item, and both choices and update mode are
// stored in the View settings and read at the next start.
TEST_F(DropTest, TheOutputFolderIsChosenShownStoredAndDropped) {
    // The fake chooser records the folder it starts in and returns answer; an empty answer counts
    // as a cancelled chooser.
    const fs::path chosen = m_folder / "Phone Music";
    fs::create_directory(chosen);
    std::vector<std::string> asked;
    std::u16string answer = platform::toUtf16(chosen.string());
    MainWindow::Services services;
    services.chooseFolder = [&](std::u16string_view start) {
        asked.push_back(utf8(start));
        return answer;
    };
    // services is passed as a copy; its lambdas refer to asked and answer, which live for the
    // whole test.
    MainWindow* window = &open(services);
    s::app::AppWindow settings(m_app->store(), s::app::kMainWindowName);
    const s::str::StrBuffer view = settings.sectionPath(u"View");
    const auto stored = [&] {
        s::str::StrBuffer text;
        m_app->store().getString(text, view.view(), u"OutputFolder", u"<none>");
        return utf8(text.view());
    };
    EXPECT_TRUE(window->viewMenu().isChecked(menu_key::kSaveBeside));
    EXPECT_FALSE(window->viewMenu().isChecked(menu_key::kSaveToFolder));
    EXPECT_FALSE(window->viewMenu().isChecked(menu_key::kSkipConverted));
    EXPECT_TRUE(window->outputChoice().folder.empty());

    // The first chooser starts in the home folder, and the chosen folder is stored at once.
    window->viewMenu().choose(menu_key::kSaveToFolder);
    EXPECT_THAT(asked, ElementsAre(QDir::homePath().toStdString()));
    EXPECT_EQ(stored(), chosen.string());
    EXPECT_TRUE(window->viewMenu().isChecked(menu_key::kSaveToFolder));
    EXPECT_FALSE(window->viewMenu().isChecked(menu_key::kSaveBeside));
    window->viewMenu().choose(menu_key::kSkipConverted);
    EXPECT_EQ(m_app->store().getS32(view.view(), u"SkipConverted", -1), 1);

    // A cancelled chooser changes nothing; the next one starts at the choice.
    answer.clear();
    window->viewMenu().choose(menu_key::kSaveToFolder);
    EXPECT_EQ(asked.back(), chosen.string());
    EXPECT_EQ(stored(), chosen.string());
    EXPECT_TRUE(window->viewMenu().isChecked(menu_key::kSaveToFolder));

    // window is reassigned because reopen destroys the earlier window.
    window = &reopen();
    EXPECT_EQ(utf8(window->outputChoice().folder), chosen.string());
    EXPECT_TRUE(window->outputChoice().skipConverted);
    EXPECT_TRUE(window->viewMenu().isChecked(menu_key::kSaveToFolder));
    EXPECT_TRUE(window->viewMenu().isChecked(menu_key::kSkipConverted));
    window->viewMenu().choose(menu_key::kSaveBeside);
    EXPECT_EQ(stored(), "");
    EXPECT_TRUE(window->viewMenu().isChecked(menu_key::kSaveBeside));
    EXPECT_FALSE(window->viewMenu().isChecked(menu_key::kSaveToFolder));
}

// A path under the home folder gets a tilde and the home folder itself becomes "~". A sibling
// whose name only begins with the home folder's name is left as it is, apart from its trailing
// slash.
TEST(ShortFolderName, HomeBecomesATildeAndLongPathsLoseTheirMiddle) {
    EXPECT_EQ(utf8(MainWindow::shortFolderName(u"/home/ann/Music/Phone", u"/home/ann")), "~/Music/Phone");
    EXPECT_EQ(utf8(MainWindow::shortFolderName(u"/home/ann", u"/home/ann")), "~");
    EXPECT_EQ(utf8(MainWindow::shortFolderName(u"/home/anna/x/", u"/home/ann")), "/home/anna/x");
    const std::string shown = utf8(MainWindow::shortFolderName(
        u"/media/ann/PHONE CARD/Music/Converted for the car/2026/December", u"/home/ann"));
    // The long path keeps its start and its last parts, and a single ellipsis character stands for
    // the middle.
    EXPECT_EQ(shown, "/media/ann/PH\u2026 for the car/2026/December");
}

// Whatever probes as audio under a dropped folder is converted, into a
// folder of the dropped folder's name in the chosen one, keeping its tree;
// the rest is passed over without a message or a report, hidden entries
// too. The busy row counts the files found.
TEST_F(DropTest, ADroppedFolderTreeConvertsIntoTheChosenFolder) {
    // The tree holds two audio files, a nested folder, a hidden file and a hidden folder. The
    // probe marks .jpg and .txt as having no audio. Only the two album files and the single are
    // expected in the output, with the album's tree kept under Album.
    const fs::path album = m_folder / "in" / "Album";
    fs::create_directories(album / "CD 2");
    fs::create_directories(album / ".cache");
    for (const char* name :
         {"01.wav", "CD 2/01.flac", "cover.jpg", "notes.txt", ".hidden.wav", ".cache/x.wav"})
        std::ofstream(album / name) << "bytes of " << name;
    const fs::path single = m_folder / "in" / "single.ogg";
    std::ofstream(single) << "single";
    const fs::path out = m_folder / "out";
    fs::create_directory(out);
    // Stored before open() because the window reads the output folder when it is built.
    m_app->store().setString(
        s::app::AppWindow(m_app->store(), s::app::kMainWindowName).sectionPath(u"View").view(),
        u"OutputFolder", platform::toUtf16(out.string()));

    std::vector<std::string> written;
    MainWindow::Services services;
    const mp3conv::ProbeFunction audio = pelorin::app::test::audioProbe(1'000'000);
    services.probe = [audio](std::u16string_view path) {
        s::video::VideoInfo info = audio(path);
        const std::string name = platform::toUtf8(path);
        info.hasAudio = !name.ends_with(".jpg") && !name.ends_with(".txt");
        return info;
    };
    services.transcode = [&](std::u16string_view command, std::u16string_view, int, float, std::int64_t,
                             void*, int, const std::atomic<std::uint8_t>*,
                             pelorin::ffmpeg::TranscodeProgressFn, pelorin::ffmpeg::TagHandling) {
        const std::string output = platform::toUtf8(command.substr(command.rfind(u' ') + 1));
        std::ofstream(output) << "converted";
        written.push_back(output);
        return mp3conv::TranscodeOutcome{};
    };
    MainWindow& window = open(std::move(services));
    drop({album, single});
    // Waits for all three writes and for the runner to go idle, so the output tree is complete
    // when it is listed.
    ASSERT_TRUE(waitUntil([&] { return written.size() == 3 && !window.runner().busy(); }));

    EXPECT_THAT(filesUnder(out), ElementsAre("Album/01.mp3", "Album/CD 2/01.mp3", "single.mp3"));
    EXPECT_TRUE(m_messages.texts.empty());
    EXPECT_FALSE(fs::exists(album / "_error.txt"));
    EXPECT_EQ(status(), "Ready");
}

// The folder the user chose is gone (a card taken out): each file fails
// with the failure message and its report, and nothing is made in its place.
TEST_F(DropTest, AChosenFolderThatIsGoneFailsEachFile) {
    // The stored folder does not exist. No transcode runs, nothing is created in its place, one
    // message names the planned output a.mp3, and _error.txt beside the input explains why.
    const fs::path input = m_folder / "a.wav";
    std::ofstream(input) << "input";
    const fs::path gone = m_folder / "card" / "Music";
    m_app->store().setString(
        s::app::AppWindow(m_app->store(), s::app::kMainWindowName).sectionPath(u"View").view(),
        u"OutputFolder", platform::toUtf16(gone.string()));
    int runs = 0;
    MainWindow::Services services;
    services.probe = pelorin::app::test::audioProbe(1'000'000);
    services.transcode = [&](auto&&...) {
        ++runs;
        return mp3conv::TranscodeOutcome{};
    };
    MainWindow& window = open(std::move(services));
    drop({input});
    ASSERT_TRUE(waitUntil([&] { return !window.runner().busy(); }));
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(fs::exists(m_folder / "card"));
    ASSERT_EQ(m_messages.texts.size(), 1u);
    EXPECT_THAT(m_messages.texts[0], ::testing::HasSubstr("a.mp3"));
    EXPECT_THAT(readFile((m_folder / "_error.txt").string()),
                ::testing::HasSubstr("the output folder '" + gone.string() + "' does not exist"));
}

// The controls Tab visits in the window as it stands, from the focus it
// has now until the focus comes back.
std::vector<QWidget*> tabCycle(QWidget* top) {
    // Tabs from the focused widget until focus comes back to it or is lost. The 100-step cap ends
    // a cycle that never returns to its start.
    std::vector<QWidget*> visited;
    QWidget* first = QApplication::focusWidget();
    for (int i = 0; i < 100 && first; ++i) {
        QWidget* now = QApplication::focusWidget();
        if (!now || (i > 0 && now == first))
            break;
        visited.push_back(now);
        QTest::keyClick(now, Qt::Key_Tab);
    }
    (void)top;
    return visited;
}

// findChildren searches the whole tree; only widgets that take Tab focus and are both visible and
// enabled count as stops.
std::vector<QWidget*> visibleTabStops(QWidget* top) {
    std::vector<QWidget*> stops;
    for (QWidget* widget : top->findChildren<QWidget*>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled())
            stops.push_back(widget);
    }
    return stops;
}

// Tab visits every control that can be used once, row by row from the top
// and left to right in each row; Enter on the drop box opens the chooser and
// the file chosen there is converted.
TEST_F(DropTest, TheKeyboardAloneReachesEveryControlInOrderAndConvertsAFile) {
    // The fake chooser records where it opened and returns the input, so Enter on the box leads to
    // a conversion with no dialog.
    const fs::path input = m_folder / "song.wav";
    std::ofstream(input) << "input";
    std::vector<std::u16string> startedAt;
    MainWindow::Services services;
    services.probe = pelorin::app::test::audioProbe(1'000'000);
    services.chooseFiles = [&](std::u16string_view start) {
        startedAt.emplace_back(start);
        return std::vector<std::u16string>{platform::toUtf16(input.string())};
    };
    services.transcode = [](std::u16string_view command, std::u16string_view, int, float, std::int64_t, void*,
                            int, const std::atomic<std::uint8_t>*, pelorin::ffmpeg::TranscodeProgressFn,
                            pelorin::ffmpeg::TagHandling) {
        std::ofstream(fs::path(platform::toUtf8(command.substr(command.rfind(u' ') + 1)))) << "mp3";
        return mp3conv::TranscodeOutcome{};
    };
    MainWindow& window = open(std::move(services));
    QWidget* top = window.window().peer();
    // Keyboard focus and key events need the window to be active.
    QApplication::setActiveWindow(top);
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));

    for (const bool compact : {true, false}) {
        SCOPED_TRACE(compact ? "compact view" : "large view");
        if (window.isCompact() != compact) {
            // The view switch by the keyboard: Space on the button.
            window.viewButton().peer()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(window.viewButton().peer(), Qt::Key_Space);
            ASSERT_EQ(window.isCompact(), compact);
        }
        window.dropBox().peer()->setFocus(Qt::TabFocusReason);
        const std::vector<QWidget*> cycle = tabCycle(top);
        std::vector<QWidget*> expected = visibleTabStops(top);
        EXPECT_EQ(cycle.size(), expected.size()) << "each control once, hidden ones never";
        EXPECT_EQ(std::set<QWidget*>(cycle.begin(), cycle.end()),
                  std::set<QWidget*>(expected.begin(), expected.end()));
        EXPECT_FALSE(std::ranges::count(cycle, window.cancelButton().peer())) << "the idle Cancel is no stop";
        // Visual order: each stop is below the one before, or beside it to
        // its right.
        for (std::size_t i = 1; i < cycle.size(); ++i) {
            const QRect before(cycle[i - 1]->mapTo(top, QPoint()), cycle[i - 1]->size());
            const QRect after(cycle[i]->mapTo(top, QPoint()), cycle[i]->size());
            // Worked example: a stop 10 to 30 px from the top followed by one centred at 20 px is
            // in the same row and has to lie further right. A stop whose top is below 20 px is on
            // a later row.
            const bool sameRow = after.center().y() >= before.top() && after.center().y() <= before.bottom();
            EXPECT_TRUE(sameRow ? after.left() > before.left() : after.top() > before.center().y())
                << "stop " << i << " of " << cycle.size();
        }
    }

    window.dropBox().peer()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(window.dropBox().isFocused()) << "the focus shows on the box";
    // Return on the focused box opens the chooser once. Ctrl+O later opens it again, starting in
    // the folder of the last chosen files.
    QTest::keyClick(window.dropBox().peer(), Qt::Key_Return);
    ASSERT_EQ(startedAt.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(m_folder / "song.mp3") && !window.runner().busy(); }));
    // Ctrl+O opens the chooser again, where the last files were.
    QTest::keyClick(top, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(startedAt.size(), 2u);
    EXPECT_EQ(utf8(startedAt[1]), m_folder.string());
}

// What a screen reader reads in both views: every control with its role
// and a name; each list named by its caption, not by its value.
TEST_F(MainWindowTest, ScreenReadersFindARoleAndACaptionBasedNameOnEveryControl) {
    // readOut gathers what a screen reader reads under the window and adds to unnamed each
    // focusable control that has no role.
    MainWindow& window = open();
    QWidget* top = window.window().peer();
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(top);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->role(), QAccessible::Window);
    EXPECT_EQ(root->text(QAccessible::Name), "Zelk Pelorin");
    for (const bool compact : {true, false}) {
        SCOPED_TRACE(compact ? "compact view" : "large view");
        window.setCompactView(compact, true);
        std::vector<QObject*> unnamed;
        const std::vector<pelorin::app::test::ReadObject> read = pelorin::app::test::readOut(top, unnamed);
        EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " focusable controls without a role";
        std::set<QString> lists;
        bool dropBox = false;
        bool status = false;
        bool link = false;
        for (const auto& object : read) {
            EXPECT_FALSE(object.name.trimmed().isEmpty()) << "role " << object.role;
            EXPECT_NE(object.object, window.cancelButton().peer()) << "the idle Cancel is hidden";
            EXPECT_NE(object.object, window.progressBar().peer()) << "the idle progress bar is hidden";
            if (object.role == QAccessible::ComboBox) {
                EXPECT_NE(object.name, object.value) << "named by its value";
                lists.insert(object.name);
            }
            // The drop box is read as a button named by its caption. The status is read as a
            // status bar named "Ready", and the link has to be focusable.
            dropBox |= object.role == QAccessible::Button && object.name == "Please drop video file(s) here!";
            status |= object.role == QAccessible::StatusBar && object.name == "Ready";
            link |= object.role == QAccessible::Link && object.focusable;
        }
        EXPECT_TRUE(dropBox);
        EXPECT_TRUE(status);
        EXPECT_TRUE(link);
        EXPECT_TRUE(lists.contains("Convert to:"));
        // Only the large view shows the quality, frequency and channel lists, so the compact view
        // is checked for the format list alone.
        if (!compact) {
            EXPECT_TRUE(lists.contains("Quality: (Bit Rate)"));
            EXPECT_TRUE(lists.contains("Frequency: (Sample Rate)"));
            EXPECT_TRUE(lists.contains("Stereo / Monaural: (Channels)"));
        }
    }
    // A language switch renames the lists.
    const auto german = m_app->localizer().findByName(u"German");
    ASSERT_TRUE(german);
    // After the switch to German, the format list's accessible name is the German caption.
    window.languageMenu().choose(static_cast<int>(*german));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window.formats().list().peer());
    EXPECT_EQ(list->text(QAccessible::Name), "Konvertieren in:");
}

} // namespace
