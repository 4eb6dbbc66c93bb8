// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/app/LocalPages.h"
#include "pelorin/app/Localizer.h"
#include "pelorin/app/MappedData.h"
#include "pelorin/base/StrBuffer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The converter's application object: its settings store, language pack and
// the pages shipped with it, prepared once at start and kept for the whole run.
namespace s::app {

inline constexpr std::u16string_view kFreeware = u"Freeware";

// "Software\Zelk\" + the program identity text + "\SaveData": where the
// settings live under HKEY_CURRENT_USER. The identity text is the same in
// every language; a pack without it still finds the settings.
str::StrBuffer settingsKeyPath(lang::Localizer& localizer);

class AppBase {
public:
    struct Options {
        std::u16string_view softwareType = kFreeware;
        // The program title; version and date follow at + 10 and + 20.
        std::int32_t infoBaseId = 500000;
        // The pack to load; empty: the one built into the program.
        std::span<const std::uint8_t> languagePack = {};
        // The system language name; unset: the one of the locale
        // (lang::systemLanguageName), known once start() loaded the pack.
        std::optional<std::u16string> systemLanguage;
        // Makes the store for the settings key; unset: the registry store
        // under HKEY_CURRENT_USER.
        std::function<std::unique_ptr<map::IMappedData>(std::u16string_view keyPath)> makeStore;
        // The program file, whose place tells where the shipped pages are;
        // unset: the running program.
        std::optional<std::filesystem::path> program;
    };

    AppBase() : AppBase(Options{}) {}
    explicit AppBase(Options options);
    // Saves the store unless save() was called.
    ~AppBase();
    AppBase(const AppBase&) = delete;
    AppBase& operator=(const AppBase&) = delete;

    // The start-up sequence: loads the language pack, creates the store with
    // auto-save off, writes "SoftwareType", "SoftwareID" and "Version" to its
    // top section, chooses the language (storing "Language" when it was
    // missing or differs), and turns auto-save on. A store that cannot be
    // written leaves the program running on defaults.
    void start();
    bool started() const { return m_store != nullptr; }

    // The program's one store; valid after start().
    map::IMappedData& store() { return *m_store; }
    lang::Localizer& localizer() { return m_localizer; }
    // The pages the links of the windows and the failure message lead to.
    const LocalPages& pages() const { return m_pages; }

    std::u16string_view softwareType() const { return m_softwareType; }
    std::int32_t infoBaseId() const { return m_infoBaseId; }
    std::u16string_view systemLanguage() const { return m_systemLanguage; }

    // The stored "Language": the English name of the user's language, by
    // default that of the system's language.
    str::StrBuffer& language(str::StrBuffer& out);
    void setLanguage(std::u16string_view englishName);

    // Saves the store; the exit then saves no more.
    void save();

private:
    std::u16string m_softwareType;
    std::int32_t m_infoBaseId;
    std::span<const std::uint8_t> m_languagePack;
    bool m_systemLanguageGiven;
    std::u16string m_systemLanguage;
    std::function<std::unique_ptr<map::IMappedData>(std::u16string_view keyPath)> m_makeStore;
    lang::Localizer m_localizer;
    LocalPages m_pages;
    std::unique_ptr<map::IMappedData> m_store;
    bool m_saved = false;
};

} // namespace s::app
