// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Text.h"
#include "strimmo/core/Settings.h"
#include "strimmo/tests/TestFiles.h"
#include "strimmo/window/TForm1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace strimmo {
namespace {

using test::audioBytes;
using test::id3v1Tag;
using test::id3v2Tag;
using test::writeFile;

// Records messages the same way as RecordingMessages. It also refuses every yes/cancel question
// and returns a preset folder from browsing.
class FakeDialogs : public vcl::Dialogs {
public:
    platform::MessageAnswer show(const platform::MessageRequest& request) override {
        shown.push_back({request.title, platform::toUtf8(request.text), request.icon, request.buttons});
        return platform::MessageAnswer::Ok;
    }
    bool askYesCancel(const std::string&) override { return false; }
    // browsedFrom keeps the folder that each browse started from. An empty chosen stands for a
    // cancelled dialog.
    std::optional<std::string> browseFolder(const std::string& current) override {
        browsedFrom.push_back(current);
        return chosen;
    }

    std::vector<test::RecordedMessage> shown;
    std::optional<std::string> chosen;
    std::vector<std::string> browsedFrom;
};

// Captures opened targets in order and the last clipboard text, converted to local strings for
// comparison.
class FakeShell : public vcl::Shell {
public:
    void open(const QString& target) override { opened.push_back(vcl::toLocal(target)); }
    void setClipboardText(const QString& text) override { clipboard = vcl::toLocal(text); }

    std::vector<std::string> opened;
    std::string clipboard;
};

class WindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // argc and argv are static because QApplication keeps references to them for its whole
        // life.
        static int argc = 1;
        static char name[] = "strimmo_gui_tests";
        static char* argv[] = {name, nullptr};
        // Only one QApplication may exist per process. It is created once for the whole suite and
        // never deleted.
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }

    void SetUp() override {
        form.FormCreate({});
        form.show();
        // The form must be exposed and active before the tests rely on focus, visibility or
        // geometry.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Focus changes reach the fields only in the active window.
        form.QWidget::activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // A run over a folder of five files with different tags, all listed.
    void runOverFiles() {
        // Names mix case and order differently from their tag kinds, so sorting by each column
        // gives a different order.
        writeFile(dir / "c_both.mp3", id3v2Tag(40) + audioBytes(300) + id3v1Tag());
        writeFile(dir / "A_none.mp3", audioBytes(300));
        writeFile(dir / "b_v1.mp3", audioBytes(300) + id3v1Tag());
        writeFile(dir / "e_v2.mp3", id3v2Tag(40) + audioBytes(300));
        // A playlist, counted in M3Ufound rather than filesfound.
        writeFile(dir / "d_list.m3u", "#EXTM3U\nx.mp3\n");
        // With modonly cleared, the later checks expect all five files as rows, including the
        // untagged one.
        form.modonly->setChecked(false);
        form.msgwhenfinished->setChecked(false);
        // dir.path() already ends in "/", so the folder field gets the form the window itself
        // produces.
        form.directory->setText(QString::fromStdString(dir.path()));
        form.startClick();
    }

    // Text after the last "/". With no slash, rfind gives npos, npos + 1 wraps to 0, and the whole
    // string is returned.
    std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

    void select(std::initializer_list<int> rows) {
        // Clearing first makes rows replace any earlier selection instead of adding to it.
        form.FileList->clearSelection();
        for (int row : rows)
            form.FileList->selectionModel()->select(form.FileList->model()->index(row, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    test::TempDir dir;
    test::TempDir programDir;
    test::TempDir dataDir;
    FakeDialogs dialogs;
    FakeShell shell;
    MemorySettingsStore settings;
    // The fields above are built before form and destroyed after it. The list holds the program
    // folder (the starting directory), a fixed home folder used when the field is left empty, and
    // the data folder that is also searched for readme.html.
    TForm1 form{dialogs, shell, settings, {programDir.path(), "/home/someone/", dataDir.path()}};
};

TEST_F(WindowTest, StartsCompactWithTheDefaultTexts) {
    EXPECT_EQ(form.size(), QSize(313, 220));
    // A minimum equal to the maximum means the compact window cannot be resized.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tarvost Strimmo v1.4"));
    EXPECT_EQ(form.start->text(), QString::fromUtf8("开始(&G)"));
    EXPECT_EQ(form.directory->text(), QString::fromStdString(programDir.path()));
    EXPECT_EQ(form.M3Ufound->text(), QStringLiteral("-"));
    EXPECT_EQ(form.filesfound->text(), QStringLiteral("0"));
    EXPECT_TRUE(form.remove1->isChecked());
    EXPECT_FALSE(form.ignoreattributes->isChecked());
    EXPECT_EQ(form.cleanPLS->toolTip(), QString::fromUtf8("从 PLS 文件移除 '标题' 和 '长度' 信息"));
    EXPECT_FALSE(form.FileList->isVisible());
}

// An empty folder gives no rows, so the window grows only to the running height, 276, and stays
// fixed.
TEST_F(WindowTest, RunWithoutRowsKeepsTheRunningLayout) {
    form.msgwhenfinished->setChecked(false);
    form.directory->setText(QString::fromStdString(dir.path()));
    form.startClick();
    EXPECT_EQ(form.size(), QSize(313, 276));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.start->text(), QString::fromUtf8("继续"));
    EXPECT_FALSE(form.FileList->isVisible());
}

TEST_F(WindowTest, FirstRowGrowsTheWindowToTheResultsLayout) {
    runOverFiles();
    // 526 is the running height, 276, plus the 250-pixel list placed directly below it. Only the
    // minimum stays fixed after that.
    EXPECT_EQ(form.size(), QSize(313, 526));
    EXPECT_EQ(form.minimumSize(), QSize(313, 276));
    EXPECT_GT(form.maximumHeight(), 2000);
    EXPECT_TRUE(form.FileList->isVisible());
    EXPECT_EQ(form.FileList->geometry(), QRect(0, 276, 313, 250));
    EXPECT_EQ(form.FileList->rowCount(), 5);
    // Four .mp3 files and one .m3u make five rows. "-" means no file of that kind was found.
    EXPECT_EQ(form.filesfound->text(), QStringLiteral("4"));
    EXPECT_EQ(form.M3Ufound->text(), QStringLiteral("1"));
    EXPECT_EQ(form.PLSfound->text(), QStringLiteral("-"));
}

class SortTest : public WindowTest, public testing::WithParamInterface<int> {};

TEST_P(SortTest, EveryRowKeepsItsOwnPath) {
    runOverFiles();
    form.FileListColumnClick(GetParam());
    EXPECT_EQ(form.SortColumn, GetParam());

    std::vector<std::string> keys;
    for (int row = 0; row < form.FileList->rowCount(); ++row) {
        const std::string path = form.FileList->pathOf(row);
        // Sorting must move the path, the name cell and the info tip together, row by row.
        EXPECT_EQ(vcl::toLocal(form.FileList->item(row, 0)->text()), nameOf(path));
        EXPECT_EQ(vcl::toLocal(form.FileList->infoTip(row)), path);
        keys.push_back(vcl::toLocal(form.FileList->item(row, GetParam())->text()));
    }
    for (std::size_t i = 1; i < keys.size(); ++i)
        EXPECT_LE(FileListCompare(keys[i - 1], keys[i]), 0) << keys[i - 1] << " before " << keys[i];

    // The actions after sorting act on the row under the selection.
    select({3});
    const std::string path = form.FileList->pathOf(3);
    // Return opens the file, Ctrl+C copies its path and Ctrl+E opens its folder, as the expected
    // calls below show.
    QTest::keyClick(form.FileList, Qt::Key_Return);
    QTest::keyClick(form.FileList, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(form.FileList, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(shell.opened, (std::vector<std::string>{path, dir.path()}));
    EXPECT_EQ(shell.clipboard, path);
}

// The name function gives test names Column0, Column1 and Column2.
INSTANTIATE_TEST_SUITE_P(Columns, SortTest, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Column" + std::to_string(info.param);
                         });

TEST_F(WindowTest, SortingByNameIgnoresCaseAndKeepsSelection) {
    runOverFiles();
    // Sorting by column 1 first makes the later sort by name an actual reorder.
    form.FileListColumnClick(1);
    select({0});
    const std::string selected = form.FileList->pathOf(0);
    // The signal is emitted directly, as a click on the header would emit it.
    form.FileList->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(form.SortColumn, 0);
    std::vector<std::string> names;
    for (int row = 0; row < form.FileList->rowCount(); ++row)
        names.push_back(vcl::toLocal(form.FileList->item(row, 0)->text()));
    EXPECT_EQ(names,
              (std::vector<std::string>{"A_none.mp3", "b_v1.mp3", "c_both.mp3", "d_list.m3u", "e_v2.mp3"}));
    // The selection follows its path to the row where the sort moved it.
    EXPECT_EQ(form.FileList->firstSelectedPath(), selected);
}

TEST_F(WindowTest, PopupActionsUseTheFirstSelectedRowOnly) {
    runOverFiles();
    // Rows are picked out of order. The actions expect row 1, the topmost, not row 4, the first
    // one picked.
    select({4, 1, 2});
    form.openfile1->trigger();
    form.copyfilepathtoclipboard1->trigger();
    form.openpathinexplorer1->trigger();
    EXPECT_EQ(shell.opened, (std::vector<std::string>{form.FileList->pathOf(1), dir.path()}));
    EXPECT_EQ(shell.clipboard, form.FileList->pathOf(1));
    EXPECT_EQ(form.PopupMenu1->actions().size(), 3);
    EXPECT_EQ(form.copyfilepathtoclipboard1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));

    form.FileList->clearSelection();
    shell.opened.clear();
    form.openfile1->trigger();
    form.copyfilepathtoclipboard1->trigger();
    // With no selection, opening and copying do nothing.
    EXPECT_TRUE(shell.opened.empty());
}

TEST_F(WindowTest, EnterInTheFolderFieldStartsARun) {
    writeFile(dir / "a.mp3", audioBytes(300) + id3v1Tag());
    form.directory->setFocus();
    // The folder is typed without its trailing "/". Enter adds the slash back before running.
    form.directory->setText(QString::fromStdString(dir.path().substr(0, dir.path().size() - 1)));
    QTest::keyClick(form.directory, Qt::Key_Return);
    EXPECT_EQ(form.directory->text(), QString::fromStdString(dir.path()));
    // The file's ID3v1 tag is stripped, leaving only the audio bytes.
    EXPECT_EQ(test::readFile(dir / "a.mp3"), audioBytes(300));
    // msgwhenfinished keeps its starting state here, so the run ends with one Information message.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, u"Information");
}

TEST_F(WindowTest, LeavingTheFolderFieldEmptyGivesTheHomeFolder) {
    // Focus reasons make the moves look like a user's. Leaving the field empty fills in the home
    // folder given to the form.
    form.directory->setFocus(Qt::MouseFocusReason);
    form.directory->clear();
    form.start->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(form.directory->text(), QStringLiteral("/home/someone/"));
}

TEST_F(WindowTest, EnteringTheFolderFieldAfterARunShrinksTheWindow) {
    runOverFiles();
    // This focus move works only because SetUp made the window active.
    form.start->setFocus(Qt::TabFocusReason);
    form.directory->setFocus(Qt::MouseFocusReason);
    // Entering the folder field after a run drops the rows, resets the counters and returns to the
    // compact size, while start keeps its running caption.
    EXPECT_EQ(form.size(), QSize(313, 220));
    EXPECT_EQ(form.FileList->rowCount(), 0);
    EXPECT_EQ(form.filesfound->text(), QStringLiteral("0"));
    EXPECT_EQ(form.start->text(), QString::fromUtf8("继续"));
}

TEST_F(WindowTest, HelpOpensTheReadmeBesideTheProgramOrInstalledOrSaysItIsMissing) {
    form.help->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // With no readme.html in either folder, an error is shown and nothing is opened.
    EXPECT_EQ(dialogs.shown[0].text, "readme.html not found in STRIMMO directory.");
    EXPECT_EQ(dialogs.shown[0].title, u"Error");
    EXPECT_TRUE(shell.opened.empty());

    writeFile(dataDir / "readme.html", "<html></html>");
    form.help->click();
    // The data folder is used when it is the only one with the file.
    EXPECT_EQ(shell.opened, (std::vector<std::string>{dataDir / "readme.html"}));

    writeFile(programDir / "readme.html", "<html></html>");
    form.help->click();
    // Once both folders have the file, the program folder's copy wins.
    EXPECT_EQ(shell.opened, (std::vector<std::string>{dataDir / "readme.html", programDir / "readme.html"}));
}

TEST_F(WindowTest, BrowseAppendsTheSeparatorAndLinksOpenTheHelpPage) {
    dialogs.chosen = "/srv/music";
    form.BitBtn1->click();
    // The chosen folder gets a trailing "/", and the run logic sees the same text.
    EXPECT_EQ(form.directory->text(), QStringLiteral("/srv/music/"));
    EXPECT_EQ(form.logic().directory(), "/srv/music/");
    // No web site: the link opens the page that ships with the program.
    EXPECT_EQ(form.homepage->text(), QString::fromUtf8("使用说明"));
    EXPECT_EQ(form.homepage->toolTip(), QString::fromUtf8("打开 readme.html"));
    EXPECT_LE(form.homepage->geometry().right(), form.width());
    writeFile(programDir / "readme.html", "<html></html>");
    QTest::mouseClick(form.homepage, Qt::LeftButton);
    // Label2 opens the same readme as homepage. No message appears because the file exists.
    QTest::mouseClick(form.Label2, Qt::LeftButton);
    EXPECT_EQ(shell.opened,
              (std::vector<std::string>{programDir / "readme.html", programDir / "readme.html"}));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(WindowTest, BrowseStartsAtTheTypedFolderAndAnotherFolderClearsTheOldResults) {
    runOverFiles();
    ASSERT_EQ(form.FileList->rowCount(), 5);
    form.directory->setText(QString::fromStdString(dir.path()));
    // dir.path() already ends in "/", so this choice has a doubled slash. It is still treated as
    // the same folder.
    dialogs.chosen = dir.path() + "/";
    form.BitBtn1->click();
    EXPECT_EQ(dialogs.browsedFrom, (std::vector<std::string>{dir.path()}));
    // The same folder again: its results stay.
    EXPECT_EQ(form.FileList->rowCount(), 5);

    dialogs.chosen = "/srv/music";
    form.BitBtn1->click();
    // A different folder clears the rows and resets both counters.
    EXPECT_EQ(form.FileList->rowCount(), 0);
    EXPECT_EQ(form.filesfound->text(), QStringLiteral("0"));
    EXPECT_EQ(form.M3Ufound->text(), QStringLiteral("-"));
}

TEST_F(WindowTest, EveryMnemonicIsTakenOnce) {
    std::map<QChar, QString> taken;
    for (const QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
        const QString caption = button->text();
        const qsizetype amp = caption.indexOf(u'&');
        if (amp < 0 || amp + 1 >= caption.size())
            continue;
        // Upper-casing makes "&g" and "&G" collide. A "&" at the end of a caption was skipped
        // above.
        const QChar key = caption.at(amp + 1).toUpper();
        EXPECT_FALSE(taken.contains(key)) << caption.toStdString() << " and " << taken[key].toStdString();
        taken[key] = caption;
    }
    // At least ten buttons must carry a mnemonic, so the check cannot pass by finding none.
    EXPECT_GE(taken.size(), 10u);
}

TEST_F(WindowTest, OptionsFollowTheCheckBoxesAndAreStoredOnClose) {
    form.remove1->setChecked(false);
    form.ignoreattributes->setChecked(true);
    // Options follow a check box as soon as it changes, with no run in between.
    EXPECT_FALSE(form.logic().options().remove1);
    form.close();
    // Closing the window stores each option as an integer, 0 or 1, under these keys.
    EXPECT_EQ(settings.values["Remove ID3v1"].integer, 0);
    EXPECT_EQ(settings.values["Ignore Attributes"].integer, 1);
}

} // namespace
} // namespace strimmo
