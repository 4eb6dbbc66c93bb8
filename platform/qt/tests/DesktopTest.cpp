// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/Desktop.h"

#include "platform/qt/QtText.h"
#include "platform/tests/TestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

namespace platform::qt {
namespace {

// Cancels the next file dialog once it is open.
void cancelNextDialog() {
    // The timer has no parent. It frees itself with deleteLater once it has rejected a dialog.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll] {
        // exec blocks the test, so the timer fires inside the dialog's own event loop and polls
        // every 10 ms for it.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Until the dialog is shown, the active modal widget is null or hidden, so the timer keeps
        // polling.
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        // reject makes exec return Rejected, which chosenPath turns into nothing.
        dialog->reject();
    });
    poll->start(10);
}

TEST(FileDialogs, NothingWhenCancelled) {
    QFileDialog dialog(nullptr, QStringLiteral("title"));
    // Each timer stops after one dialog, so it is armed again before every call.
    cancelNextDialog();
    EXPECT_EQ(chosenPath(dialog), std::nullopt);
    cancelNextDialog();
    EXPECT_EQ(
        chooseFileToOpen(nullptr, QStringLiteral("title"), QStringLiteral("Voice"), QStringLiteral("*.aud")),
        std::nullopt);
}

TEST(QtCatalog, NoneInAFolderWithoutTheLocalesCatalog) {
    const platform::test::TempFolder empty;
    // The empty folder holds no qtbase_zh_CN catalog, nor any shorter-named one, so load fails and
    // the answer is null.
    EXPECT_EQ(installQtCatalog(QStringLiteral("zh_CN"), fromUtf8(empty.path().string())), nullptr);
}

TEST(QtText, Utf16AndUtf8RoundTrip) {
    const std::u16string wide = u"Grüße, 宋体 \U0001F3B5";
    EXPECT_EQ(fromQString(toQString(wide)), wide);
    // U+1F3B5 is a surrogate pair, two units on both sides, so equal sizes show that no unit was
    // replaced or dropped.
    EXPECT_EQ(toQString(wide).size(), static_cast<qsizetype>(wide.size()));
    const std::string narrow = "Grüße, 宋体 \xF0\x9F\x8E\xB5";
    EXPECT_EQ(toUtf8(fromUtf8(narrow)), narrow);
    // narrow is the UTF-8 spelling of wide, so both conversions must give the same QString.
    EXPECT_EQ(toQString(wide), fromUtf8(narrow));
}

} // namespace
} // namespace platform::qt
