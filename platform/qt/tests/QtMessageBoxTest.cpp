// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace platform::qt {
namespace {

// What the box showed while it was open.
struct Shown {
    // The window title the box carried when the queued callback ran; tests compare it with
    // startsWith because Qt may add the display name after it.
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::vector<QString> buttons; // in the order of the box's button list, sorted
    // Set only when the queued callback found a QMessageBox as the active modal widget. Tests
    // assert it first, so a box that never opened fails the test instead of passing with empty
    // fields.
    bool seen = false;
};

// Answers the next box by pressing `press`, after noting what it shows.
void answerNextBox(Shown& shown, QMessageBox::StandardButton press) {
    // A zero-delay single shot runs once the event loop spins, which happens inside the modal loop
    // that show or ask starts. So answerNextBox must be called before the box is shown. The lambda
    // captures shown by reference, which holds because show blocks until the box closes.
    QTimer::singleShot(0, [&shown, press] {
        // If the active modal widget is not a QMessageBox, nothing is noted and seen stays false.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown.seen = true;
        shown.title = box->windowTitle();
        shown.text = box->text();
        shown.icon = box->icon();
        for (const QAbstractButton* button : box->buttons())
            shown.buttons.push_back(button->text());
        // Sorting lets each case write its expected texts alphabetically, for example {"Cancel!",
        // "OK!"}, whatever order the box holds its buttons in.
        std::sort(shown.buttons.begin(), shown.buttons.end());
        // button(press) is null when the requested standard button is not on the box. reject()
        // then closes it as a dismissal, so show still returns.
        if (QAbstractButton* button = box->button(press))
            button->click();
        else
            box->reject();
    });
}

// One case: the request's button set, the Qt button to click, the answer show must return, and the
// sorted texts the box must show.
struct AnswerCase {
    const char* name;
    MessageButtons buttons;
    QMessageBox::StandardButton press;
    MessageAnswer answer;
    std::vector<QString> shownButtons;
};

class AnswerTest : public testing::TestWithParam<AnswerCase> {};

// Each program names its own button texts; the answer follows the button, not its text.
TEST_P(AnswerTest, TheButtonPressedIsTheAnswer) {
    const AnswerCase& param = GetParam();
    // The second field holds the program's texts for OK, Cancel, Yes and No in that order, as the
    // expected texts confirm: OkCancel shows "OK!" and "Cancel!".
    QtMessageBox box(nullptr, {QStringLiteral("Program"), {"OK!", "Cancel!", "Yes!", "No!"}, std::nullopt});
    Shown shown;
    answerNextBox(shown, param.press);
    // The request title is empty, so the box falls back to the program's title "Program".
    const MessageAnswer answer = box.show({u"", u"text", MessageIcon::Question, param.buttons});
    ASSERT_TRUE(shown.seen);
    EXPECT_EQ(answer, param.answer);
    EXPECT_EQ(shown.buttons, param.shownButtons);
}

INSTANTIATE_TEST_SUITE_P(
    QtMessageBox, AnswerTest,
    testing::Values(
        AnswerCase{"OkOfOk", MessageButtons::Ok, QMessageBox::Ok, MessageAnswer::Ok, {"OK!"}},
        AnswerCase{
            "OkOfOkCancel", MessageButtons::OkCancel, QMessageBox::Ok, MessageAnswer::Ok, {"Cancel!", "OK!"}},
        AnswerCase{"CancelOfOkCancel",
                   MessageButtons::OkCancel,
                   QMessageBox::Cancel,
                   MessageAnswer::Cancel,
                   {"Cancel!", "OK!"}},
        AnswerCase{
            "YesOfYesNo", MessageButtons::YesNo, QMessageBox::Yes, MessageAnswer::Yes, {"No!", "Yes!"}},
        AnswerCase{"NoOfYesNo", MessageButtons::YesNo, QMessageBox::No, MessageAnswer::No, {"No!", "Yes!"}},
        AnswerCase{"NoOfYesNoCancel",
                   MessageButtons::YesNoCancel,
                   QMessageBox::No,
                   MessageAnswer::No,
                   {"Cancel!", "No!", "Yes!"}},
        AnswerCase{"CancelOfYesNoCancel",
                   MessageButtons::YesNoCancel,
                   QMessageBox::Cancel,
                   MessageAnswer::Cancel,
                   {"Cancel!", "No!", "Yes!"}}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(QtMessageBox, ButtonsWithoutATextOfTheProgramKeepQtsOwn) {
    // Only the Yes slot carries a text. The empty QString slots leave Qt's own text, so No appears
    // as "&No", with Qt's mnemonic ampersand.
    QtMessageBox box(nullptr, {{}, {{}, {}, QStringLiteral("Sure"), {}}, std::nullopt});
    Shown shown;
    answerNextBox(shown, QMessageBox::Yes);
    box.show({u"", u"text", MessageIcon::Question, MessageButtons::YesNo});
    ASSERT_TRUE(shown.seen);
    EXPECT_EQ(shown.buttons, (std::vector<QString>{QStringLiteral("&No"), QStringLiteral("Sure")}));
}

TEST(QtMessageBox, TitleIsTheRequestsThenTheProgramsThenTheApplicationsName) {
    // The display name is process-wide state. It is reset at the end so later tests do not see it.
    QApplication::setApplicationDisplayName(QStringLiteral("Display Name"));
    struct Case {
        std::u16string requestTitle;
        QString defaultTitle;
        QString shown;
    };
    // In order: a request title wins; an empty request title gives the program's title; with
    // neither, the application's display name is used.
    for (const Case& c : {Case{u"Warning", QStringLiteral("Program"), QStringLiteral("Warning")},
                          Case{u"", QStringLiteral("Program"), QStringLiteral("Program")},
                          Case{u"", QString(), QStringLiteral("Display Name")}}) {
        QtMessageBox box(nullptr, {c.defaultTitle, {}, std::nullopt});
        Shown shown;
        answerNextBox(shown, QMessageBox::Ok);
        box.show({c.requestTitle, u"text", MessageIcon::Information, MessageButtons::Ok});
        ASSERT_TRUE(shown.seen);
        // Qt adds the display name to window titles that lack it.
        EXPECT_TRUE(shown.title.startsWith(c.shown)) << shown.title.toStdString();
    }
    QApplication::setApplicationDisplayName(QString());
}

// The converter's texts come with Windows line breaks, which a label shows as
// stray characters.
TEST(QtMessageBox, WindowsLineBreaksBecomeLineBreaks) {
    QtMessageBox box;
    Shown shown;
    answerNextBox(shown, QMessageBox::Ok);
    // Three break styles: "\r\n" must become one "\n", not two, and a lone "\r" becomes "\n" as
    // well, so "two\rthree" shows as "two\nthree".
    box.show({u"", u"one\r\ntwo\rthree\nfour", MessageIcon::Error, MessageButtons::Ok});
    ASSERT_TRUE(shown.seen);
    EXPECT_EQ(shown.text, QStringLiteral("one\ntwo\nthree\nfour"));
    // MessageIcon::Error is shown with Qt's Critical icon.
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
}

TEST(QtMessageBox, AskOffersButtonsARequestCannotName) {
    // ask takes Qt standard buttons directly, so it can show Yes with Cancel, a pair no
    // MessageButtons value names. The program's Cancel text "Stop" and Yes text "Go" replace Qt's.
    QtMessageBox box(nullptr, {{}, {{}, QStringLiteral("Stop"), QStringLiteral("Go"), {}}, std::nullopt});
    // The same box object is asked twice, once per pressed button, so one QtMessageBox must be
    // reusable across calls.
    for (const auto& [press, answer] : {std::pair{QMessageBox::Yes, MessageAnswer::Yes},
                                        std::pair{QMessageBox::Cancel, MessageAnswer::Cancel}}) {
        Shown shown;
        answerNextBox(shown, press);
        EXPECT_EQ(box.ask(MessageIcon::Warning, QStringLiteral("Warning"), QStringLiteral("text"),
                          QMessageBox::Yes | QMessageBox::Cancel),
                  answer);
        ASSERT_TRUE(shown.seen);
        EXPECT_EQ(shown.buttons, (std::vector<QString>{QStringLiteral("Go"), QStringLiteral("Stop")}));
        EXPECT_EQ(shown.icon, QMessageBox::Warning);
    }
}

} // namespace
} // namespace platform::qt
