// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/app/LocalNumbers.h"
#include "pelorin/app/Localizer.h"
#include "pelorin/gui/Component.h"

// The window's texts by id, from the application's localizer.
namespace s::app::window {

// Adapts the localizer to the text source the controls read: current-language texts, English texts
// from language 0, and number rows built from the current texts.
class LocalizerTexts final : public gui::ITextSource {
public:
    explicit LocalizerTexts(lang::Localizer& localizer) : m_localizer(localizer) {}
    std::u16string text(std::int32_t id) override { return std::u16string(m_localizer.text(id)); }
    std::u16string englishText(std::int32_t id) override {
        // With no languages loaded the English text is empty, and so is an id that language 0
        // lacks.
        if (m_localizer.languageCount() == 0)
            return {};
        return std::u16string(m_localizer.language(0).find(id).value_or(std::u16string_view()));
    }
    std::u16string numberText(std::u16string_view english) override {
        return lang::localisedNumberRow(english, [this](std::int32_t id) { return text(id); });
    }

private:
    lang::Localizer& m_localizer;
};

} // namespace s::app::window
