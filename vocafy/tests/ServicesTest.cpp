// SPDX-License-Identifier: GPL-3.0-or-later
#include "vocafy/gui/Services.h"

#include "vocafy/tests/TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace vocafy {
namespace {

// Creates one QApplication for the whole test program on first use and never deletes it. The
// offscreen platform is used unless QT_QPA_PLATFORM is already set. argc and argv are static
// because QApplication keeps referring to them for its whole life.
void ensureApplication() {
    if (QApplication::instance() == nullptr) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        static int argc = 1;
        static char name[] = "vocafy_gui_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// True if any UTF-16 unit lies in the CJK Unified Ideographs block, U+4E00 to U+9FFF.
bool hasHan(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

TEST(ChineseQtTexts, TheFileDialogSpeaksChinese) {
    ensureApplication();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Without Qt's own Chinese catalog there is nothing to check, so the test is skipped, not
    // failed.
    if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_zh_CN.qm"))) {
        GTEST_SKIP() << "Qt's Chinese catalog is not installed (" << folder.toStdString()
                     << "/qtbase_zh_CN.qm is missing; Debian package qt6-translations-l10n)";
    }
    // The returned translator must outlive the dialog below, so it is held here until the test
    // ends.
    const std::unique_ptr<QTranslator> chinese = installChineseQtTexts();
    ASSERT_NE(chinese, nullptr);

    // The dialog the browse button opens, read while it is open, then cancelled.
    QStringList buttons;
    QStringList labels;
    bool seen = false;
    // chooseFileToOpen blocks in a modal loop, so the zero-delay timer fires inside that loop. It
    // reads the open dialog's texts and then rejects it. If no file dialog is active, seen stays
    // false and the test fails below.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        seen = true;
        for (const QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons()) {
            buttons << button->text();
        }
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            labels << label->text();
        }
        dialog->reject();
    });
    QtFileChooser chooser;
    QWidget parent;
    // The rejected dialog makes chooseFileToOpen return false.
    EXPECT_FALSE(chooser.chooseFileToOpen(&parent, QStringLiteral("请选择需要转换的微信Aud格式文件   1.0"),
                                          QStringLiteral("微信Aud文件(*.Aud)"), QStringLiteral("*.aud")));
    ASSERT_TRUE(seen);
    ASSERT_EQ(buttons.size(), 2);
    for (const QString& text : buttons) {
        EXPECT_TRUE(hasHan(text)) << text.toStdString();
    }
    // "Look in:", "File name:", "Files of type:" and the like.
    EXPECT_FALSE(labels.filter(QRegularExpression(QStringLiteral("[\\x{4E00}-\\x{9FFF}]"))).isEmpty())
        << labels.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(labels.contains(QStringLiteral("Look in:")));
}

// A folder without the catalog gives no translator, and a Qt text such as "Cancel" stays English.
TEST(ChineseQtTexts, AFolderWithoutTheCatalogLeavesEnglish) {
    ensureApplication();
    const testing::TempDir empty;
    EXPECT_EQ(installChineseQtTexts(QString::fromStdString(empty.path().string())), nullptr);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

} // namespace
} // namespace vocafy
