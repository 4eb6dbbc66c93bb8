// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/app/AppWindow.h"
#include "pelorin/app/MappedData.h"
#include "pelorin/gui/Window.h"

#include <optional>
#include <string>
#include <string_view>

namespace s::app::window {

// A toolkit window's values (position, size, state) kept in one section of
// the program's settings; a value never written reads as absent.
class SectionStore final : public gui::IWindowStore {
public:
    // Keeps a window's integer and text values in one settings section, whose path is worked out
    // once at construction from the settings and the optional subsection; each read asks hasValue
    // first, so a value never written comes back as nullopt instead of the getter's default.
    SectionStore(AppWindow& settings, std::u16string_view subSection = {})
        : m_settings(settings), m_section(settings.sectionPath(subSection)) {}

    std::optional<std::int32_t> readInt(std::u16string_view name) override {
        if (!m_settings.store().hasValue(m_section.view(), name))
            return std::nullopt;
        // Absence was already settled above, so the 0 passed here does not mark a missing value.
        return m_settings.store().getS32(m_section.view(), name, 0);
    }
    void writeInt(std::u16string_view name, std::int32_t value) override {
        m_settings.store().setS32(m_section.view(), name, value);
    }
    std::optional<std::u16string> readText(std::u16string_view name) override {
        if (!m_settings.store().hasValue(m_section.view(), name))
            return std::nullopt;
        // The text is read into a local buffer and then copied into an owned string, because the
        // buffer's view ends with the buffer.
        str::StrBuffer out;
        m_settings.store().getString(out, m_section.view(), name, u"");
        return std::u16string(out.view());
    }
    void writeText(std::u16string_view name, std::u16string_view value) override {
        m_settings.store().setString(m_section.view(), name, value);
    }

private:
    // Held by reference: the settings object must outlive this store.
    AppWindow& m_settings;
    str::StrBuffer m_section;
};

} // namespace s::app::window
