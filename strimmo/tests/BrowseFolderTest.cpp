// SPDX-License-Identifier: GPL-3.0-or-later
#include "strimmo/window/BrowseFolder.h"

#include "strimmo/tests/TestFiles.h"
#include "strimmo/window/Vcl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLibraryInfo>
#include <QListView>
#include <QTest>
#include <QTranslator>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace strimmo {
namespace {

// Widgets need a QApplication. argc and argv are static because the application keeps referring to
// them, and the one instance is shared by every test in the process and never deleted.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "strimmo_gui_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Qt's own QTRY_ macros report to QTestLib, not to the test here.
bool waitFor(const std::function<bool()>& done) {
    // Up to 500 tries of 10 ms, about five seconds, then one last check. A timeout only returns
    // false; the caller's expectation reports it.
    for (int tries = 0; tries < 500; ++tries) {
        if (done())
            return true;
        QTest::qWait(10);
    }
    return done();
}

// name becomes the test's name through the lambda closing the instantiation.
struct ShortenCase {
    const char* name;
    const char* path;
    const char* shown;
};

class ShortenedFolderPath : public testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenedFolderPath, FitsTheStatusLine) {
    const QString shown = vcl::shortenedFolderPath(QString::fromUtf8(GetParam().path));
    EXPECT_EQ(shown.toStdString(), GetParam().shown);
    // Counted in code points, so the Chinese and emoji cases count each character once, not its
    // bytes or UTF-16 units.
    EXPECT_LE(shown.toStdU32String().size(), 35u);
}

// Cases fitting 35 characters stay whole. Longer ones keep the first folder, then "/.../", then as
// many last folders as fit: dropping "user" brings 36 down to 35. When not even the last folder
// fits, three dots precede the last 32 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortenedFolderPath,
    testing::Values(
        ShortenCase{"Short", "/home/user/Music", "/home/user/Music"},
        ShortenCase{"Exactly35", "/home/user/Music/Albums/Live 2011/x",
                    "/home/user/Music/Albums/Live 2011/x"},
        ShortenCase{"OneOverDropsTheSecondFolder", "/home/user/Music/Albums/Live 2011/xy",
                    "/home/.../Music/Albums/Live 2011/xy"},
        ShortenCase{"LongerKeepsAsManyLastFoldersAsFit", "/home/user/Music/Albums/Some Band/2011 Live",
                    "/home/.../Some Band/2011 Live"},
        ShortenCase{"OnlyTheLastFolderFits", "/home/user/Music/Albums/Some Band/Best Of The Early Years",
                    "/home/.../Best Of The Early Years"},
        // Counted in characters: 25 of them, 57 bytes.
        ShortenCase{"ChineseUnder35CharactersStays", "/home/用户/音乐/专辑/歌手名字很长的文件夹",
                    "/home/用户/音乐/专辑/歌手名字很长的文件夹"},
        ShortenCase{"DeepChinesePath",
                    "/home/用户/音乐/专辑/歌手名字很长的文件夹名字在这里/二零一一年现场演唱会/光盘一",
                    "/home/.../二零一一年现场演唱会/光盘一"},
        // 35 characters, 36 UTF-16 units.
        ShortenCase{"CharacterOutsideTheBasicPlaneCountsOnce", "/home/user/Music/Albums/Live 2011/😀",
                    "/home/user/Music/Albums/Live 2011/😀"},
        ShortenCase{"LastFolderTooLongKeepsTheEnd", "/home/user/Music/A very long folder name of the concert",
                    "... long folder name of the concert"},
        ShortenCase{"NoFolderBetweenKeepsTheEnd", "/srv/a-single-folder-name-far-longer-than-the-line",
                    "...er-name-far-longer-than-the-line"},
        // The cut falls just before a character of two UTF-16 units; it stays whole.
        ShortenCase{"CutNeverSplitsACharacter", "/srv/concert-recordings-😀 live in tokyo and osaka, 2011!",
                    "...😀 live in tokyo and osaka, 2011!"}),
    [](const testing::TestParamInfo<ShortenCase>& info) { return std::string(info.param.name); });

// Each test gets its own temporary folder; the application is made once for the suite.
class BrowseFolderTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    // The list's row of a folder, once Qt's model has read it.
    static QModelIndex rowOf(vcl::TBrowseFolder& dialog, const std::filesystem::path& folder) {
        // Returns an invalid index when the dialog lacks the list named "listView" or its file
        // system model, so the caller's ASSERT stops the test.
        auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
        auto* model = dialog.findChild<QFileSystemModel*>();
        if (!list || !model)
            return {};
        QModelIndex row;
        waitFor([&] {
            const QModelIndex source = model->index(QString::fromStdString(folder.string()));
            // The row number from the file system model is looked up under the list's root in the
            // list's own model, and counts only once the row has a visual rectangle to click.
            row = source.isValid() ? list->model()->index(source.row(), 0, list->rootIndex()) : QModelIndex();
            return row.isValid() && list->visualRect(row).isValid();
        });
        return row;
    }

    test::TempDir dir;
};

TEST_F(BrowseFolderTest, StatusLineFollowsTheFolderOkWouldChoose) {
    // Canonical, so paths compare equal to the ones the dialog reports even when the temporary
    // folder lies behind a symbolic link.
    const std::filesystem::path root = std::filesystem::canonical(dir.path());
    const std::filesystem::path plain = root / "plain";
    const std::filesystem::path deep = root / "歌手名字很长的文件夹名字在这里二零一一年现场演唱会";
    std::filesystem::create_directories(plain);
    std::filesystem::create_directories(deep);
    const auto shown = [](const std::filesystem::path& path) {
        return vcl::shortenedFolderPath(QString::fromStdString(path.string())).toStdString();
    };
    // Without a path long enough to shorten, the status checks could not tell a shortened path
    // from a raw one.
    ASSERT_NE(shown(deep), deep.string()) << "the fixture must need shortening";

    vcl::TBrowseFolder dialog(nullptr, QStringLiteral("选择移除 ID3 的文件夹"));
    // The status once the dialog has caught up with the user.
    const auto status = [&dialog](const std::string& expected) {
        // Waits for the expected text, then returns the actual one, so a mismatch shows the real
        // status in the expectation.
        waitFor([&] { return dialog.statusText().toStdString() == expected; });
        return dialog.statusText().toStdString();
    };
    dialog.setDirectory(QString::fromStdString(root.string()));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Nothing selected: OK would choose the folder shown.
    EXPECT_EQ(dialog.statusText().toStdString(), shown(root));

    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    const QModelIndex plainRow = rowOf(dialog, plain);
    ASSERT_TRUE(plainRow.isValid());
    // A single click selects the folder, which OK would then choose; the status must follow.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(plainRow).center());
    EXPECT_EQ(status(shown(plain)), shown(plain));

    const QModelIndex deepRow = rowOf(dialog, deep);
    ASSERT_TRUE(deepRow.isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(deepRow).center());
    EXPECT_EQ(status(shown(deep)), shown(deep));

    // Entered, the folder is still what OK chooses, with nothing selected in it.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(deepRow).center());
    // The double click enters the folder; the dialog's directory changes only after Qt handles it,
    // hence the wait.
    EXPECT_TRUE(waitFor([&] { return dialog.directory().absolutePath().toStdString() == deep.string(); }));
    EXPECT_EQ(status(shown(deep)), shown(deep));
}

TEST_F(BrowseFolderTest, OpensWithTheFolderChosenLastTimeInItsStatus) {
    const std::filesystem::path root = std::filesystem::canonical(dir.path());
    const std::filesystem::path last = root / "上次选择的文件夹";
    std::filesystem::create_directories(last);
    vcl::TBrowseFolder dialog(nullptr, QStringLiteral("选择移除 ID3 的文件夹"));
    // Set before the dialog is shown, so the first status already names this folder in full, being
    // short enough to need no shortening.
    dialog.preselect(QString::fromStdString(last.string()));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.statusText().toStdString(), last.string());
    // The model reads the folder later; the selection must survive that.
    QTest::qWait(200);
    EXPECT_EQ(dialog.statusText().toStdString(), last.string());
    // The first selected file is the preselected folder, so OK would return it.
    EXPECT_EQ(dialog.selectedFiles().value(0).toStdString(), last.string());
}

TEST_F(BrowseFolderTest, QtsTextsAreChinese) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Without the catalog in Qt's translations folder there is nothing to install, so the test is
    // skipped rather than failed.
    if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_zh_CN.qm")))
        GTEST_SKIP() << "Qt's Chinese catalog is not installed (" << folder.toStdString()
                     << "/qtbase_zh_CN.qm is missing; Debian package qt6-translations-l10n)";
    const std::unique_ptr<QTranslator> chinese = vcl::installChineseQtTexts();
    ASSERT_NE(chinese, nullptr);
    // The translated Cancel proves the translator is active for the whole application.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));

    vcl::TBrowseFolder dialog(nullptr, QStringLiteral("选择移除 ID3 的文件夹"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    for (QAbstractButton* button : buttons->buttons()) {
        SCOPED_TRACE(button->text().toStdString());
        // Each button text must hold at least one character from the CJK Unified Ideographs block,
        // U+4E00 to U+9FFF.
        EXPECT_TRUE(std::any_of(button->text().cbegin(), button->text().cend(),
                                [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; }));
    }
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QCoreApplication::translate("QFileDialog", "Look in:")));
    // Checking that the translation differs from English keeps the label check from passing on an
    // untranslated dialog.
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

TEST(ChineseQtTexts, AFolderWithoutTheCatalogLeavesEnglish) {
    ensureApplication();
    test::TempDir empty;
    EXPECT_EQ(vcl::installChineseQtTexts(QString::fromStdString(empty.path())), nullptr);
    // Expects English afterwards, so no Chinese translator from an earlier test in this process
    // may still be installed.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

} // namespace
} // namespace strimmo
