// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/window/AboutWindow.h"

#include "pelorin/app/AppBase.h"
#include "pelorin/app/MappedData.h"
#include "pelorin/app/window/tests/ScreenReaderView.h"
#include "platform/tests/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using s::app::window::AboutWindow;

// Goes through QString so that expected texts can be written as plain UTF-8 literals, and a
// failing comparison prints readable text.
std::string utf8(std::u16string_view text) {
    return QString::fromStdU16String(std::u16string(text)).toStdString();
}

class AboutWindowTest : public testing::Test {
protected:
    // Each test starts its own application with English as the system language and the built
    // program's path, so that the About window's links point into the doc folder beside that
    // program.
    AboutWindowTest() {
        s::app::AppBase::Options options;
        options.systemLanguage = u"English";
        options.program = platform::test::programInBuild("pelorin");
        m_app = std::make_unique<s::app::AppBase>(options);
        m_app->start();
        // The opener only records each address it is given, so tests can check which pages the
        // links lead to, and in which order, without opening anything.
        m_about = std::make_unique<AboutWindow>(
            *m_app, [this](std::u16string_view url) { m_opened.push_back(utf8(url)); });
    }

    // Declared first, so it is constructed before the application touches its store and destroyed
    // after the window and the application are gone.
    platform::test::RegistrySandbox m_sandbox;
    std::unique_ptr<s::app::AppBase> m_app;
    std::vector<std::string> m_opened;
    // Declared after m_opened: the opener writes into m_opened through this, and the window is
    // destroyed before the vector it writes to.
    std::unique_ptr<AboutWindow> m_about;
};

// With nothing stored, a first show uses the class's own size constants.
TEST_F(AboutWindowTest, ShowsTheVersionTableInEnglish) {
    m_about->show();
    EXPECT_TRUE(m_about->isShown());
    EXPECT_EQ(utf8(m_about->window().caption()), "Version Information");
    EXPECT_EQ(utf8(m_about->versionCaption().getCaption()), "Version:");
    EXPECT_EQ(utf8(m_about->versionValue().getCaption()), "1.02");
    EXPECT_EQ(utf8(m_about->dateCaption().getCaption()), "Last Updated:");
    EXPECT_EQ(utf8(m_about->dateValue().getCaption()), "2011/09/02");
    EXPECT_EQ(m_about->window().getWidth(), AboutWindow::kWidth);
    EXPECT_EQ(m_about->window().getHeight(), AboutWindow::kHeight);
}

// Closing only hides the window. A later show after a language switch reuses it (one creation) and
// refills its texts, so the expected captions are taken from the localizer rather than written
// out. Both the Close button and the close glyph hide it.
TEST_F(AboutWindowTest, IsMadeOnceAndRefilledInTheCurrentLanguage) {
    m_about->show();
    m_about->closeButton().click();
    // Pending events are processed before isShown is read, so that a close delivered through the
    // event loop has taken effect.
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_about->isShown());
    const auto italian = m_app->localizer().findByName(u"Italian");
    ASSERT_TRUE(italian);
    m_app->localizer().chooseByIndex(*italian);
    m_about->show();
    EXPECT_TRUE(m_about->isShown());
    EXPECT_EQ(m_about->creations(), 1);
    EXPECT_EQ(m_about->window().caption(), m_app->localizer().text(400100));
    EXPECT_EQ(m_about->versionCaption().getCaption(), m_app->localizer().text(400010));
    EXPECT_EQ(m_about->closeButton().getCaption(), m_app->localizer().text(400120));
    m_about->closeGlyph().click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_about->isShown());
}

TEST_F(AboutWindowTest, LinksOpenPagesShippedBesideTheProgram) {
    m_about->show();
    const std::filesystem::path folder = platform::test::programInBuild("pelorin").parent_path() / "doc";
    // The URL row shows where the maker's page is, and opens it.
    EXPECT_EQ(utf8(m_about->urlLink().getCaption()), (folder / "software.html").string());
    // Clicks at (2, 2), inside each link's text: first the URL link, then the donation link. This
    // is the order the loop below expects.
    QTest::mouseClick(m_about->urlLink().peer(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(m_about->donationLink().peer(), Qt::LeftButton, {}, QPoint(2, 2));
    const std::vector<std::string> pages{"software.html", "licence.html"};
    ASSERT_EQ(m_opened.size(), pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(m_opened[i]);
        const QUrl url(QString::fromStdString(m_opened[i]));
        ASSERT_TRUE(url.isLocalFile());
        const std::filesystem::path file = url.toLocalFile().toStdString();
        EXPECT_EQ(file, folder / pages[i]);
        EXPECT_TRUE(std::filesystem::is_regular_file(file));
    }
}

// Resizing the widget directly stands in for the user dragging the border. The size is stored
// under the window's own section, not the main window's. A second window on the same store, with
// an empty opener since no link is clicked, opens at that size.
TEST_F(AboutWindowTest, KeepsItsSizeInItsOwnSection) {
    m_about->show();
    m_about->window().peer()->resize(400, 320);
    QCoreApplication::processEvents();
    m_about->close();
    EXPECT_EQ(m_app->store().getS32(u"AboutWindow", u"Width", 0), 400);
    EXPECT_FALSE(m_app->store().hasValue(u"MainWindow\\View", u"Width"));
    AboutWindow again(*m_app, {});
    again.show();
    EXPECT_EQ(again.window().getWidth(), 400);
    EXPECT_EQ(again.window().getHeight(), 320);
}

// The keyboard: Escape closes, Return clicks Close, Tab reaches the links
// and Return opens one. Screen readers find the window and its links named.
TEST_F(AboutWindowTest, KeyboardAndScreenReaders) {
    m_about->show();
    QWidget* top = m_about->window().peer();
    // The window must be active before focus can be checked. Focus starting on Close is what later
    // lets Return close it.
    QApplication::setActiveWindow(top);
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    EXPECT_EQ(QApplication::focusWidget(), m_about->closeButton().peer());

    std::vector<QObject*> unnamed;
    // Every object the screen-reader walk reaches must have a non-blank name, and no unnamed
    // object may be left over. Exactly two links must be found, each reachable by keyboard.
    const auto read = pelorin::app::test::readOut(top, unnamed);
    EXPECT_TRUE(unnamed.empty());
    int links = 0;
    for (const auto& object : read) {
        EXPECT_FALSE(object.name.trimmed().isEmpty()) << "role " << object.role;
        if (object.role == QAccessible::Link) {
            ++links;
            EXPECT_TRUE(object.focusable);
        }
    }
    EXPECT_EQ(links, 2);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(top)->text(QAccessible::Name), "Version Information");

    // Focus is given with TabFocusReason, as Tab would give it. Return then opens that one page
    // and leaves the window shown, so the key is not also taken as a click on Close.
    m_about->urlLink().peer()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m_about->urlLink().peer(), Qt::Key_Return);
    EXPECT_EQ(m_opened.size(), 1u);
    EXPECT_TRUE(m_about->isShown()) << "Return on a link opens it, and only it";

    // Escape sent to the window itself hides it. After another show, Return on the focused Close
    // button hides it too.
    QTest::keyClick(top, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_about->isShown());
    m_about->show();
    QTest::keyClick(m_about->closeButton().peer(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_about->isShown());
}

} // namespace
