// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/window/QtTranslations.h"

#include "platform/qt/Desktop.h"
#include "platform/qt/QtText.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <array>
#include <utility>

namespace s::app::window {

namespace {

// Every language of the pack by its tag. Qt's catalogs are named by locale;
// Portuguese is the Brazilian one, Chinese comes in its two scripts.
constexpr std::array<std::pair<std::u16string_view, std::string_view>, 27> kQtLocales{{
    {u"eng", "en"},    {u"ita", "it"},    {u"jpn", "ja"},  {u"kor", "ko"}, {u"ara", "ar"},    {u"bel", "be"},
    {u"zhs", "zh_CN"}, {u"zht", "zh_TW"}, {u"cze", "cs"},  {u"dan", "da"}, {u"fra", "fr"},    {u"deu", "de"},
    {u"hun", "hu"},    {u"nld", "nl"},    {u"per", "fa"},  {u"pol", "pl"}, {u"bra", "pt_BR"}, {u"ron", "ro"},
    {u"rus", "ru"},    {u"slk", "sk"},    {u"srp", "sr"},  {u"spa", "es"}, {u"swe", "sv"},    {u"tur", "tr"},
    {u"ukr", "uk"},    {u"vie", "vi"},    {u"vec", "vec"},
}};

} // namespace

std::string_view qtLocaleName(std::u16string_view tag) {
    const QString wanted = platform::qt::toQString(tag);
    for (const auto& [packTag, locale] : kQtLocales) {
        if (wanted.compare(platform::qt::toQString(packTag), Qt::CaseInsensitive) == 0)
            return locale;
    }
    return {};
}

bool isRightToLeftLanguage(const lang::LangPack& language) {
    return platform::qt::toQString(language.trueName()).isRightToLeft();
}

QtTranslations::QtTranslations(lang::Localizer& localizer, QString folder)
    : m_localizer(localizer),
      m_folder(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : std::move(folder)) {
    // Set before the first catalog arrives: Qt takes the direction from a
    // catalog only while none was set, and the pack's language decides it.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    m_localizer.addListener(this);
    load(m_localizer.current());
}

QtTranslations::~QtTranslations() {
    m_localizer.removeListener(this);
}

void QtTranslations::languageChanged(lang::Localizer& localizer) {
    load(localizer.current());
}

void QtTranslations::load(const lang::LangPack* language) {
    // The old catalog goes first (a translator leaves the application when it
    // dies): a language without a catalog falls back to English, not to the
    // language before it.
    m_translator.reset();
    m_installed.clear();
    // Arabic and Persian windows are mirrored, Qt's dialogs and menus with
    // them: the language's own name tells its direction.
    QGuiApplication::setLayoutDirection(language && isRightToLeftLanguage(*language) ? Qt::RightToLeft
                                                                                     : Qt::LeftToRight);
    if (!language)
        return;
    const std::string_view locale = qtLocaleName(language->tag());
    if (locale.empty())
        return;
    const QString name = QString::fromLatin1(locale.data(), static_cast<qsizetype>(locale.size()));
    m_translator = platform::qt::installQtCatalog(name, m_folder);
    if (m_translator)
        m_installed = name;
}

} // namespace s::app::window
