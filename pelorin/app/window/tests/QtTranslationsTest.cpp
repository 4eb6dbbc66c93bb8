// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/window/QtTranslations.h"

#include "pelorin/app/AppBase.h"
#include "pelorin/app/window/MainWindow.h"
#include "platform/tests/TestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using s::app::window::QtTranslations;

// Converts through UTF-8 so that gtest compares and prints translated texts as readable byte
// strings.
std::string utf8(const QString& text) {
    return text.toStdString();
}

// Looks up Cancel in the QPlatformTheme context through whatever translators the application has
// installed; when none translates it, Qt returns the English source text, which the fallback tests
// compare against.
QString cancelText() {
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

// The text of a real message box's Cancel button, mnemonic marks removed.
QString messageBoxCancel() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    // Every '&' is stripped, not only the first, so a label with a mnemonic mark anywhere in it
    // compares as plain text.
    return box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&'));
}

bool anyCharIn(const QString& text, char32_t first, char32_t last) {
    // toUcs4 joins surrogate pairs into single code points, so each character is checked against
    // the closed range [first, last]; an empty text gives false.
    for (const char32_t c : text.toUcs4()) {
        if (c >= first && c <= last)
            return true;
    }
    return false;
}

// Accepts kana (U+3040 to U+30FF) or CJK ideographs (U+4E00 to U+9FFF), so Chinese text passes
// this check too; chinese() checks the ideographs alone.
bool japanese(const QString& t) {
    return anyCharIn(t, 0x3040, 0x30FF) || anyCharIn(t, 0x4E00, 0x9FFF);
}
bool chinese(const QString& t) {
    return anyCharIn(t, 0x4E00, 0x9FFF);
}
bool cyrillic(const QString& t) {
    return anyCharIn(t, 0x0400, 0x04FF);
}
bool arabic(const QString& t) {
    return anyCharIn(t, 0x0600, 0x06FF);
}

// The Qt installation's translations folder, where SetUp looks for the catalogs these tests need.
QString translationsFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

class QtTranslationsTest : public testing::Test {
protected:
    void SetUp() override {
        // All four catalogs the cases load must exist; if any one is missing, the test is skipped
        // instead of failing, since the texts could only stay English.
        for (const char* name : {"ja", "zh_CN", "ru", "ar"}) {
            const QString file =
                translationsFolder() + QStringLiteral("/qtbase_%1.qm").arg(QLatin1String(name));
            if (!QFileInfo::exists(file))
                GTEST_SKIP() << "Qt's catalogs are not installed (" << utf8(file)
                             << " is missing; Debian package qt6-translations-l10n)";
        }
        // Each test gets a fresh localizer loaded with the built-in language packs.
        ASSERT_TRUE(m_localizer.loadBuiltIn());
    }

    // Selects a pack by its English name; a fatal assertion here returns only from this helper,
    // and gtest still marks the test as failed.
    void choose(std::u16string_view englishName) {
        const auto index = m_localizer.findByName(englishName);
        ASSERT_TRUE(index);
        ASSERT_TRUE(m_localizer.chooseByIndex(*index));
    }

    s::lang::Localizer m_localizer;
};

TEST(QtLocaleNameTest, EveryPackLanguageHasTheQtLocaleThatNamesIt) {
    // Read back as a system locale, each Qt name must choose the same pack
    // language: a swapped pair (Chinese scripts, Portuguese) shows here.
    s::lang::Localizer localizer;
    ASSERT_TRUE(localizer.loadBuiltIn());
    // The pack count is pinned, so adding or removing a language pack means updating this number.
    ASSERT_EQ(localizer.languageCount(), 27u);
    for (std::size_t i = 0; i < localizer.languageCount(); ++i) {
        const s::lang::LangPack& language = localizer.language(i);
        // Maps the pack's tag to the locale name Qt's catalogs use, for instance "ja" for the tag
        // "JPN" checked below.
        const std::string_view locale = s::app::window::qtLocaleName(language.tag());
        SCOPED_TRACE(QString::fromStdU16String(std::u16string(language.engName())).toStdString());
        ASSERT_FALSE(locale.empty());
        if (language.hasTag(u"vec")) {
            // Windows names no Venetian; Qt's name is the ISO code.
            EXPECT_EQ(locale, "vec");
            continue;
        }
        // Round trip: the locale name, read back as a system locale, must find the very pack it
        // came from, index i.
        EXPECT_EQ(localizer.findByName(s::lang::languageNameForLocale(locale)), i) << locale;
    }
    EXPECT_EQ(s::app::window::qtLocaleName(u"JPN"), "ja");
    // An unknown tag yields an empty name rather than a guess.
    EXPECT_TRUE(s::app::window::qtLocaleName(u"xyz").empty());
}

TEST_F(QtTranslationsTest, QtTextsFollowTheCurrentLanguage) {
    struct Case {
        std::u16string_view language;
        const char* locale;
        // The script the translated texts must contain in that language.
        std::function<bool(const QString&)> script;
    };
    const Case cases[] = {
        {u"Japanese", "ja", japanese},
        {u"Russian", "ru", cyrillic},
        {u"Chinese_Simplified", "zh_CN", chinese},
        {u"Arabic", "ar", arabic},
    };
    // Starting from English, the Qt texts must still be the English source right after
    // construction.
    choose(u"English");
    // Built after the first choice, this object must also follow every later choice made through
    // the localizer without being told again.
    QtTranslations translations(m_localizer);
    EXPECT_EQ(utf8(cancelText()), "Cancel");
    // Switched one after another, as the Language menu does.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        choose(c.language);
        // installed() names the locale of the loaded catalog, in the same form that qtLocaleName
        // returns.
        EXPECT_EQ(utf8(translations.installed()), c.locale);
        EXPECT_TRUE(c.script(cancelText())) << utf8(cancelText());
        EXPECT_TRUE(c.script(messageBoxCancel())) << utf8(messageBoxCancel());
        // A second context, the file dialog's, shows that the whole catalog is in use and not only
        // the theme's strings.
        EXPECT_TRUE(c.script(QCoreApplication::translate("QFileDialog", "Look in:")));
    }
    // Arabic is written right to left: the application follows it, and
    // goes back to left to right with the next language.
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    // A second right-to-left language in a row must not flip the direction back.
    choose(u"Persian");
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    choose(u"Japanese");
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

TEST_F(QtTranslationsTest, ALanguageWithoutACatalogFallsBackToEnglishNotToTheLastOne) {
    // Russian first, so a Cyrillic catalog is in place before any language without a catalog is
    // chosen.
    choose(u"Russian");
    QtTranslations translations(m_localizer);
    ASSERT_TRUE(cyrillic(cancelText()));
    // Debian has no qtbase catalog for Swedish, Romanian or Venetian.
    for (std::u16string_view language : {u"Swedish", u"Romanian", u"Venetian"}) {
        // Going back to Russian on every pass makes each fallback start from a loaded catalog, so
        // a catalog that stayed behind would show as Cyrillic text.
        choose(u"Russian");
        choose(language);
        // An empty installed() means that no catalog is loaded.
        EXPECT_TRUE(translations.installed().isEmpty()) << utf8(translations.installed());
        EXPECT_EQ(utf8(cancelText()), "Cancel");
        EXPECT_EQ(utf8(messageBoxCancel()), "Cancel");
    }
}

TEST_F(QtTranslationsTest, AFolderWithoutCatalogsLeavesEnglish) {
    platform::test::TempFolder empty;
    choose(u"Japanese");
    // The second argument replaces the folder the catalogs are read from; an empty folder leaves
    // nothing to load, even for Japanese.
    QtTranslations translations(m_localizer, QString::fromStdString(empty.path().string()));
    EXPECT_TRUE(translations.installed().isEmpty());
    EXPECT_EQ(utf8(cancelText()), "Cancel");
}

TEST_F(QtTranslationsTest, TheCatalogLeavesWithTheObject) {
    choose(u"Japanese");
    {
        QtTranslations translations(m_localizer);
        ASSERT_TRUE(japanese(cancelText()));
    }
    // Destroying the object must remove its catalog from the application again.
    EXPECT_EQ(utf8(cancelText()), "Cancel");
    // The localizer no longer tells the dead object.
    choose(u"Russian");
    EXPECT_EQ(utf8(cancelText()), "Cancel");
}

TEST_F(QtTranslationsTest, TheMainWindowsLanguageMenuSwitchesQtsTexts) {
    platform::test::RegistrySandbox registry;
    s::app::AppBase::Options options;
    // The system language is given as a pack's English name.
    options.systemLanguage = u"Japanese";
    s::app::AppBase app(options);
    app.start();
    // Chosen at start from the system language, before the catalogs load.
    QtTranslations translations(app.localizer());
    EXPECT_TRUE(japanese(messageBoxCancel())) << utf8(messageBoxCancel());

    s::app::window::MainWindow::Services services;
    // The window needs both services; these do nothing, since the test opens no link and no About
    // box.
    services.openUrl = [](std::u16string_view) {};
    services.showAbout = [] {};
    s::app::window::MainWindow window(app, std::move(services));
    const auto russian = app.localizer().findByName(u"Russian");
    ASSERT_TRUE(russian);
    // The menu takes the pack index as an int; its choice must reach QtTranslations through the
    // localizer, as direct choices do in the tests above.
    window.languageMenu().choose(static_cast<int>(*russian));
    EXPECT_TRUE(cyrillic(messageBoxCancel())) << utf8(messageBoxCancel());
    const auto english = app.localizer().findByName(u"English");
    ASSERT_TRUE(english);
    window.languageMenu().choose(static_cast<int>(*english));
    EXPECT_EQ(utf8(messageBoxCancel()), "Cancel");
}

} // namespace
