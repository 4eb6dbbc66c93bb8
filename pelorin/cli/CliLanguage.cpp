// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/cli/CliLanguage.h"

#include "pelorin/app/AppBase.h"
#include "pelorin/app/MappedData.h"

#include <optional>

namespace pelorin::cli {

CliTexts::CliTexts(bool useStoredSettings) {
    m_localizer.loadBuiltIn();
    if (m_localizer.languageCount() == 0)
        return;
    const std::u16string systemLanguage = s::lang::systemLanguageName(m_localizer);
    std::optional<std::size_t> chosen;
    if (useStoredSettings) {
        // The window's own choice at start, without the write it makes.
        s::reg::MappedData store(s::reg::win::Root::CurrentUser, s::app::settingsKeyPath(m_localizer).view());
        chosen = m_localizer.startLanguage(store, systemLanguage);
    } else {
        chosen = m_localizer.findByName(systemLanguage);
    }
    // Chosen before any conversion starts: the lookups of parallel jobs
    // then only read.
    m_localizer.chooseByIndex(chosen.value_or(0));
}

std::u16string CliTexts::text(std::int32_t id, std::u16string_view english) const {
    const s::lang::LangPack* pack = m_localizer.current();
    const std::optional<std::u16string_view> found = pack ? pack->find(id) : std::nullopt;
    return found && !found->empty() ? std::u16string(*found) : std::u16string(english);
}

} // namespace pelorin::cli
