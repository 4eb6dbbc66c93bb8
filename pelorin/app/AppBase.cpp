// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/AppBase.h"

#include "pelorin/app/TextIds.h"

#include <utility>

namespace s::app {

namespace {

constexpr std::u16string_view kTopSection = u"";
constexpr std::u16string_view kProgramIdentityFallback = u"Zelk Pelorin";

} // namespace

// With the identity text "Zelk Pelorin" the result is Software\Zelk\Zelk Pelorin\SaveData, the
// same path the fallback gives when the pack lacks that text.
str::StrBuffer settingsKeyPath(lang::Localizer& localizer) {
    std::u16string_view identity = localizer.text(lang::text_id::kProgramIdentity);
    // A key without the name would be shared with every other program of
    // the maker.
    if (identity.empty())
        identity = kProgramIdentityFallback;
    str::StrBuffer path(u"Software\\Zelk\\");
    path.append(identity).append(u"\\SaveData");
    return path;
}

// m_pages is chosen in the initializer: beside the given program file, or beside the running
// program when none is given.
AppBase::AppBase(Options options)
    : m_softwareType(options.softwareType), m_infoBaseId(options.infoBaseId),
      m_languagePack(options.languagePack), m_systemLanguageGiven(options.systemLanguage.has_value()),
      m_systemLanguage(options.systemLanguage.value_or(std::u16string())),
      m_makeStore(std::move(options.makeStore)),
      m_pages(options.program ? LocalPages::besideProgram(*options.program)
                              : LocalPages::ofRunningProgram()) {
    // A given system language is passed on now; otherwise start() finds it, because that needs the
    // loaded pack.
    if (m_systemLanguageGiven)
        m_localizer.setSystemLanguage(m_systemLanguage);
}

AppBase::~AppBase() {
    // Saves only when start() created a store and save() has not run, so an explicit save is not
    // repeated at exit.
    if (m_store && !m_saved)
        m_store->save();
}

void AppBase::start() {
    if (m_languagePack.empty())
        m_localizer.loadBuiltIn();
    else
        m_localizer.load(m_languagePack);
    // Of the locale's languages, the first the pack has; the pack must be
    // known for that.
    if (!m_systemLanguageGiven) {
        m_systemLanguage = lang::systemLanguageName(m_localizer);
        m_localizer.setSystemLanguage(m_systemLanguage);
    }

    // The key path uses the identity text from the pack, so the pack must be loaded first.
    const str::StrBuffer keyPath = settingsKeyPath(m_localizer);
    if (m_makeStore)
        m_store = m_makeStore(keyPath.view());
    else
        m_store = std::make_unique<reg::MappedData>(reg::win::Root::CurrentUser, keyPath.view());
    m_store->setAutoSave(false);

    m_store->setString(kTopSection, u"SoftwareType", m_softwareType);
    m_store->setString(kTopSection, u"SoftwareID", m_localizer.text(lang::text_id::kProgramIdentity));
    // The version text sits 10 ids after the title: with the default infoBaseId of 500000 it is
    // text 500010.
    m_store->setString(kTopSection, u"Version", m_localizer.text(m_infoBaseId + 10));

    m_localizer.chooseAtStart(*m_store, m_systemLanguage);
    m_store->setAutoSave(true);
}

str::StrBuffer& AppBase::language(str::StrBuffer& out) {
    const std::optional<std::size_t> byDefault = m_localizer.findByName(m_systemLanguage);
    // The default when nothing is stored: the English name of the system language if the pack has
    // it, else that of the pack's first language, else empty when the pack has none.
    const std::u16string_view fallback = m_localizer.languageCount() == 0
                                             ? std::u16string_view{}
                                             : m_localizer.language(byDefault.value_or(0)).engName();
    // Reads m_store, so start() must have run.
    return m_store->getString(out, kTopSection, u"Language", fallback);
}

void AppBase::setLanguage(std::u16string_view englishName) {
    m_store->setString(kTopSection, u"Language", englishName);
}

void AppBase::save() {
    if (m_store)
        m_store->save();
    // Set even without a store, so the destructor never saves afterwards.
    m_saved = true;
}

} // namespace s::app
