// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/app/Localizer.h"

#include <QString>
#include <memory>
#include <string_view>

class QTranslator;

// Qt's own texts (the file dialogs, the standard buttons of message boxes)
// in the converter's current language, which Qt cannot know: the language is
// the program's own choice, not the locale's.
namespace s::app::window {

// Qt's locale name ("ja", "zh_CN", "pt_BR") for a language of the pack, by its
// tag ("jpn", "zhs", "bra"), ignoring case; empty for a tag Qt has no name
// for.
std::string_view qtLocaleName(std::u16string_view tag);

// Whether the language is written right to left (its own name is).
bool isRightToLeftLanguage(const lang::LangPack& language);

// Keeps Qt's catalog of the localizer's current language installed in the
// application for as long as it lives, and swaps it whenever the current
// language changes. A language without a catalog in the folder leaves Qt's
// English texts, without a message. The application's layout direction
// follows the language: right to left for Arabic and Persian, whose windows
// the toolkit mirrors, Qt's dialogs and menus with them.
//
// Needs the application object; use on the UI thread only.
class QtTranslations final : public lang::ILanguageListener {
public:
    // Loads the current language's catalog at once. Default folder: Qt's
    // translations folder.
    explicit QtTranslations(lang::Localizer& localizer, QString folder = {});
    ~QtTranslations() override;
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    void languageChanged(lang::Localizer& localizer) override;

    // The locale name of the installed catalog; empty when none is.
    const QString& installed() const { return m_installed; }

private:
    void load(const lang::LangPack* language);

    lang::Localizer& m_localizer;
    QString m_folder;
    std::unique_ptr<QTranslator> m_translator;
    QString m_installed;
};

} // namespace s::app::window
