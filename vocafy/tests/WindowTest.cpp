// SPDX-License-Identifier: GPL-3.0-or-later
#include "vocafy/core/Contact.h"
#include "vocafy/gui/Services.h"
#include "vocafy/gui/VocafyWindow.h"
#include "vocafy/tests/TestFiles.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace vocafy {
namespace {

using testing::kHeader;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Status text shown when the window opens and again after a cancelled dialog.
const QString kStartText = QStringLiteral("☆ 请浏览(或拖放)文件转换格式");
// Status text left after a single file converts without error.
const QString kTipText = QStringLiteral("☆ 小技巧:可批量拖动文件到本窗口");
// Status text set as soon as a drop of several files is taken. It stays there unless some file in
// the batch fails.
const QString kBatchText = QStringLiteral("☆ 转换完成 ！！");

// Stands in for the file dialog. It records the arguments it gets and the state of the button at
// the moment the window asks, then returns the scripted answer. An empty answer behaves like a
// cancelled dialog.
class FakeChooser final : public FileChooser {
public:
    std::optional<QString> chooseFileToOpen(QWidget* parent, const QString& title, const QString& filterText,
                                            const QString& pattern) override {
        // The button is read through the parent the window passes in. That is how tests see the
        // caption and the disabled state while the dialog is meant to be open.
        auto* button = parent->findChild<QPushButton*>(QStringLiteral("按钮1"));
        captionWhileOpen = button->text();
        enabledWhileOpen = button->isEnabled();
        this->title = title;
        this->filterText = filterText;
        this->pattern = pattern;
        ++calls;
        return answer;
    }

    // Empty unless a test sets it, so tests that never set it take the cancel path.
    std::optional<QString> answer;
    QString captionWhileOpen;
    bool enabledWhileOpen = true;
    QString title;
    QString filterText;
    QString pattern;
    int calls = 0;
};

// Records each URL the contact label asks to open and reports success. Tests can then check the
// target without anything being launched.
class FakeOpener final : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override {
        opened.push_back(url.toString());
        return true;
    }
    std::vector<QString> opened;
};

class WindowTest : public ::testing::Test {
protected:
    // Runs once per suite, but the instance check means only one QApplication is ever made per
    // process. The argument storage is static because Qt requires argc and argv to stay valid for
    // the application's whole lifetime.
    static void SetUpTestSuite() {
        if (QApplication::instance() == nullptr) {
            // Never on the desktop of whoever runs the tests.
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
                qputenv("QT_QPA_PLATFORM", "offscreen");
            }
            static int argc = 1;
            static char name[] = "vocafy_gui_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    // The real pause only where it is under test; a short one elsewhere.
    std::unique_ptr<VocafyWindow>
    makeWindow(std::chrono::milliseconds pause = std::chrono::milliseconds(20)) {
        // The window gets the fakes and the fixture's current contactPage, so a test must change
        // contactPage before calling this. Showing the window lets it receive the drag and mouse
        // events sent later.
        auto window = std::make_unique<VocafyWindow>(chooser, opener, contactPage, nullptr, pause);
        window->show();
        return window;
    }

    // The tests depend on the object names 按钮1 and 标签1. Both helpers find their widget by that
    // name.
    static QPushButton* button(QWidget& w) { return w.findChild<QPushButton*>(QStringLiteral("按钮1")); }
    static QLabel* status(QWidget& w) { return w.findChild<QLabel*>(QStringLiteral("标签1")); }

    // Delivers a drag that enters the window and drops there, as a file
    // manager does. Returns whether the window took the drop.
    static bool drop(QWidget& window, const std::vector<std::string>& paths) {
        // Both events keep a pointer to this mime data, so it must outlive them. Keeping it on the
        // stack of this function does that.
        QMimeData mime;
        QList<QUrl> urls;
        for (const auto& path : paths) {
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
        }
        mime.setUrls(urls);
        // The point lies inside the window's fixed 225 by 153 size.
        const QPoint where(100, 120);
        QDragEnterEvent enter(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // The enter event goes first, as a file manager sends it. The helper reports a take only
        // when both the enter and the drop events were accepted. During a conversion this gives
        // false.
        QApplication::sendEvent(&window, &enter);
        QDropEvent dropEvent(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &dropEvent);
        return enter.isAccepted() && dropEvent.isAccepted();
    }

    // Processes events until the condition holds or 5000 ms pass, and returns whether it held. A
    // stuck window then fails an assertion instead of hanging the run.
    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }

    // gtest builds a new fixture for each test, so every test gets an empty directory of its own.
    TempDir dir;
    FakeChooser chooser;
    FakeOpener opener;
    // Derived from the built program's location. ContactLinkOpensNothingWithoutItsPage clears it
    // to test the case with no page.
    std::filesystem::path contactPage = vocafy::contactPage(testing::programInBuild("vocafy"));
};

// Pins the window title, its fixed size and the exact geometry of each control.
TEST_F(WindowTest, ShowsItsControlsWithTheirTextsAndPlaces) {
    auto window = makeWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vocafy  1.0"));
    EXPECT_EQ(window->size(), QSize(225, 153));

    auto* group = window->findChild<QGroupBox*>(QStringLiteral("分组框1"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QStringLiteral("Aud to Amr"));
    EXPECT_EQ(group->geometry(), QRect(8, 8, 200, 96));

    EXPECT_EQ(button(*window)->text(), QStringLiteral("浏览"));
    EXPECT_TRUE(button(*window)->isEnabled());
    EXPECT_EQ(button(*window)->geometry(), QRect(69, 31, 80, 32));

    EXPECT_EQ(status(*window)->text(), kStartText);
    EXPECT_EQ(status(*window)->geometry(), QRect(13, 72, 192, 24));

    auto* contact = window->findChild<QLabel*>(QStringLiteral("标签2"));
    ASSERT_NE(contact, nullptr);
    // No contact number: the program has none to give.
    EXPECT_EQ(contact->text(), QStringLiteral("提供各类软件定制"));
    EXPECT_EQ(contact->geometry(), QRect(11, 102, 200, 24));

    // Every text the labels can show fits them in the window's own font.
    EXPECT_EQ(QFontInfo(window->font()).family(), QStringLiteral("Noto Sans CJK SC"));
    // Every text must fit its label in pixels. For the status label that is 192 pixels wide. The
    // failure message, using the largest count 9999, is the widest case checked.
    EXPECT_LE(contact->fontMetrics().horizontalAdvance(contact->text()), contact->width());
    for (const QString& text : {kStartText, kTipText, kBatchText, QStringLiteral("☆ 导入的文件格式不正确."),
                                QStringLiteral("☆ 文件读取失败."), QStringLiteral("☆ 文件保存失败."),
                                QStringLiteral("☆ 有 9999 个文件转换失败.")}) {
        EXPECT_LE(status(*window)->fontMetrics().horizontalAdvance(text), status(*window)->width())
            << text.toStdString();
    }
}

// Uses the real pause so the delay itself can be checked.
TEST_F(WindowTest, BrowseConvertsTheChosenFileAfterThePause) {
    writeFile(dir.file("msg.aud"), "frames");
    chooser.answer = QString::fromStdString(dir.file("msg.aud"));
    auto window = makeWindow(kSingleConversionPause);

    // click() is synchronous: the chooser is called inside it. When it returns, the chooser's
    // fields are filled and the window is already pausing.
    button(*window)->click();

    EXPECT_EQ(chooser.title, QStringLiteral("请选择需要转换的微信Aud格式文件   1.0"));
    EXPECT_EQ(chooser.filterText, QStringLiteral("微信Aud文件(*.Aud)"));
    EXPECT_EQ(chooser.pattern, QStringLiteral("*.aud"));
    EXPECT_EQ(chooser.captionWhileOpen, QStringLiteral("等待文件"));
    EXPECT_FALSE(chooser.enabledWhileOpen);

    // During the pause the button says so and the file is not yet written.
    EXPECT_EQ(button(*window)->text(), QStringLiteral("转换完成"));
    EXPECT_FALSE(button(*window)->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(dir.file("msg.amr")));
    QTest::qWait(500);
    // Half a second in, the output still does not exist, so the real pause is longer than 500 ms.
    EXPECT_FALSE(std::filesystem::exists(dir.file("msg.amr")));

    ASSERT_TRUE(waitFor([&] { return button(*window)->isEnabled(); }));
    EXPECT_EQ(button(*window)->text(), QStringLiteral("浏览"));
    EXPECT_EQ(status(*window)->text(), kTipText);
    // The output is kHeader followed by the input's bytes unchanged. Here it is kHeader +
    // "frames".
    EXPECT_EQ(readFile(dir.file("msg.amr")), kHeader + "frames");
}

// chooser.answer is left empty, so the dialog counts as cancelled after one call.
TEST_F(WindowTest, CancelledDialogOnlyRestoresTheButton) {
    auto window = makeWindow();
    button(*window)->click();
    EXPECT_EQ(chooser.calls, 1);
    EXPECT_EQ(button(*window)->text(), QStringLiteral("浏览"));
    EXPECT_TRUE(button(*window)->isEnabled());
    EXPECT_EQ(status(*window)->text(), kStartText);
}

struct SingleCase {
    const char* name;
    // Creates the files for the case inside the test directory before the window exists.
    std::function<void(const TempDir&)> prepare;
    // A name relative to the test directory. It need not exist, as in the vanished-input case.
    std::string chosen;
    QString statusText;
    std::string expectedAmr; // content of the .amr beside it afterwards; "" for none
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SingleCase& c, std::ostream* os) {
    *os << c.name;
}

// Combines the window fixture with one SingleCase per instantiated test.
class SingleConversion : public WindowTest, public ::testing::WithParamInterface<SingleCase> {};

TEST_P(SingleConversion, ShowsTheOutcome) {
    const SingleCase& c = GetParam();
    c.prepare(dir);
    chooser.answer = QString::fromStdString(dir.file(c.chosen));
    auto window = makeWindow();

    button(*window)->click();

    ASSERT_TRUE(waitFor([&] { return button(*window)->isEnabled(); }));
    EXPECT_EQ(button(*window)->text(), QStringLiteral("浏览"));
    EXPECT_EQ(status(*window)->text(), c.statusText);
    // The output path is the chosen name's stem plus ".amr". For example, "VOICE.AUD" gives
    // "VOICE.amr" and "noteaud" gives "noteaud.amr".
    const std::string amr = dir.file(std::filesystem::path(c.chosen).stem().string() + ".amr");
    if (c.expectedAmr.empty()) {
        // Checks for a regular file rather than existence. That way the directory left by
        // OutputThatCannotBeWritten still counts as no output.
        EXPECT_FALSE(std::filesystem::is_regular_file(amr));
    } else {
        EXPECT_EQ(readFile(amr), c.expectedAmr);
    }
}

// A name ending in "aud" with no dot is accepted, while "VOICE.AUD" is refused. The check
// therefore does not rest on a dot, and does not treat upper case as the same.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, SingleConversion,
    ::testing::Values(SingleCase{"UpperCaseNameRefused",
                                 [](const TempDir& d) { writeFile(d.file("VOICE.AUD"), "x"); }, "VOICE.AUD",
                                 QStringLiteral("☆ 导入的文件格式不正确."), ""},
                      SingleCase{"NoDotAccepted", [](const TempDir& d) { writeFile(d.file("noteaud"), "n"); },
                                 "noteaud", kTipText, kHeader + "n"},
                      SingleCase{"ExistingOutputOverwritten",
                                 [](const TempDir& d) {
                                     writeFile(d.file("msg.aud"), "new");
                                     // The old output must be fully replaced by kHeader + "new",
                                     // not appended to.
                                     writeFile(d.file("msg.amr"), "old output");
                                 },
                                 "msg.aud", kTipText, kHeader + "new"},
                      // Reading a vanished file once left a header-only output in place of
                      // a good one.
                      SingleCase{"VanishedInputKeepsOldOutput",
                                 [](const TempDir& d) { writeFile(d.file("gone.amr"), "good"); }, "gone.aud",
                                 QStringLiteral("☆ 文件读取失败."), "good"},
                      SingleCase{"OutputThatCannotBeWritten",
                                 [](const TempDir& d) {
                                     writeFile(d.file("msg.aud"), "x");
                                     // A directory where the output file should go makes the write
                                     // fail.
                                     std::filesystem::create_directory(d.file("msg.amr"));
                                 },
                                 "msg.aud", QStringLiteral("☆ 文件保存失败."), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, DropOfOneFileConvertsItAlone) {
    writeFile(dir.file("one.aud"), "1");
    auto window = makeWindow();

    EXPECT_TRUE(drop(*window, {dir.file("one.aud")}));

    // A drop of one file enters the same pause state as browsing does.
    EXPECT_EQ(button(*window)->text(), QStringLiteral("转换完成"));
    EXPECT_FALSE(button(*window)->isEnabled());
    // A second drop during the conversion is not taken.
    writeFile(dir.file("two.aud"), "2");
    // The window refuses this drop while it converts, so two.amr is never written.
    EXPECT_FALSE(drop(*window, {dir.file("two.aud")}));

    ASSERT_TRUE(waitFor([&] { return button(*window)->isEnabled(); }));
    EXPECT_EQ(status(*window)->text(), kTipText);
    EXPECT_EQ(readFile(dir.file("one.amr")), kHeader + "1");
    EXPECT_FALSE(std::filesystem::exists(dir.file("two.amr")));
}

// Several dropped files skip the pause. The status changes at once and the button stays usable.
TEST_F(WindowTest, DropOfSeveralFilesStartsABatchAtOnce) {
    writeFile(dir.file("a.aud"), "a");
    writeFile(dir.file("b.aud"), "b");
    writeFile(dir.file("VOICE.AUD"), "v");
    auto window = makeWindow();

    // The refused name sits between two accepted ones, so the batch must carry on past it.
    EXPECT_TRUE(drop(*window, {dir.file("a.aud"), dir.file("VOICE.AUD"), dir.file("b.aud")}));

    EXPECT_EQ(status(*window)->text(), kBatchText);
    EXPECT_EQ(button(*window)->text(), QStringLiteral("浏览"));
    EXPECT_TRUE(button(*window)->isEnabled());
    ASSERT_TRUE(waitFor([&] {
        return std::filesystem::exists(dir.file("a.amr")) && std::filesystem::exists(dir.file("b.amr"));
    }));
    EXPECT_EQ(readFile(dir.file("a.amr")), kHeader + "a");
    EXPECT_EQ(readFile(dir.file("b.amr")), kHeader + "b");
    // The refused entry is skipped without a word.
    QTest::qWait(100);
    EXPECT_FALSE(std::filesystem::exists(dir.file("VOICE.amr")));
    EXPECT_EQ(status(*window)->text(), kBatchText);
}

TEST_F(WindowTest, BatchFailuresAreReportedWhenTheBatchIsDone) {
    writeFile(dir.file("a.aud"), "a");
    auto window = makeWindow();

    // missing.aud is never written, so reading it fails and counts as one failure.
    EXPECT_TRUE(drop(*window, {dir.file("a.aud"), dir.file("missing.aud")}));

    EXPECT_EQ(status(*window)->text(), kBatchText);
    // The failure count replaces kBatchText only once the whole batch is done.
    EXPECT_TRUE(waitFor([&] { return status(*window)->text() == QStringLiteral("☆ 有 1 个文件转换失败."); }));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.amr")));
    EXPECT_EQ(readFile(dir.file("a.amr")), kHeader + "a");
}

TEST_F(WindowTest, ClosingDuringThePauseStillConverts) {
    writeFile(dir.file("late.aud"), "late");
    auto window = makeWindow(kSingleConversionPause);
    ASSERT_TRUE(drop(*window, {dir.file("late.aud")}));
    // The output is read right after close with no waiting, so closing must finish the pending
    // conversion before it returns.
    window->close();
    EXPECT_EQ(readFile(dir.file("late.amr")), kHeader + "late");
}

TEST_F(WindowTest, ContactLinkOpensWhenTheButtonIsReleasedOverIt) {
    auto window = makeWindow();
    auto* contact = window->findChild<QLabel*>(QStringLiteral("标签2"));

    // Pressed on the label but released elsewhere: nothing opens.
    QTest::mousePress(contact, Qt::LeftButton, {}, QPoint(5, 5));
    // The release point lies below the 24-pixel-high label, so the press alone opens nothing.
    QTest::mouseRelease(contact, Qt::LeftButton, {}, QPoint(5, 60));
    EXPECT_TRUE(opener.opened.empty());

    // A click within the label opens exactly one URL.
    QTest::mouseClick(contact, Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_EQ(opener.opened.size(), 1u);
    // The page shipped beside the program in the build.
    const QUrl url(opener.opened[0]);
    ASSERT_TRUE(url.isLocalFile()) << opener.opened[0].toStdString();
    const std::filesystem::path page = url.toLocalFile().toStdString();
    // The page is expected at doc/vocafy.html next to the built program.
    EXPECT_EQ(page, testing::programInBuild("vocafy").parent_path() / "doc" / "vocafy.html");
    EXPECT_TRUE(std::filesystem::is_regular_file(page));
}

TEST_F(WindowTest, ContactLinkOpensNothingWithoutItsPage) {
    // Cleared before makeWindow so the window is built with no page; the click must then open
    // nothing.
    contactPage.clear();
    auto window = makeWindow();
    QTest::mouseClick(window->findChild<QLabel*>(QStringLiteral("标签2")), Qt::LeftButton, {},
                      QPoint(20, 10));
    EXPECT_TRUE(opener.opened.empty());
}

} // namespace
} // namespace vocafy
