// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/app/MappedData.h"
#include "pelorin/base/StrBuffer.h"

#include <cstdint>
#include <optional>
#include <string_view>

// The stored values of a top-level window, kept in the settings store under
// the window's name: its view values in <name>\View, its colour theme in
// <name> itself, and, for the main window, each output format's options in
// <name>\ConvertTo2\<format key>. Everything here works on the store alone,
// so it can be used, and tested, without any window.
namespace s::app {

// What a middle (wheel) click on the window does; stored as its name.
enum class MiddleClickAction { DoNothing, Iconize, Close };

inline constexpr std::u16string_view kMainWindowName = u"MainWindow";
inline constexpr std::u16string_view kAboutWindowName = u"AboutWindow";

class AppWindow {
public:
    // What the window class falls back on before anything is stored.
    struct Defaults {
        std::int32_t width = 250;
        std::int32_t height = 250;
        MiddleClickAction middleClick = MiddleClickAction::Close;
    };

    AppWindow(map::IMappedData& store, std::u16string_view name) : AppWindow(store, name, Defaults{}) {}
    AppWindow(map::IMappedData& store, std::u16string_view name, Defaults defaults);

    std::u16string_view name() const { return m_name.view(); }
    map::IMappedData& store() { return m_store; }
    // The window's section, or name + "\" + subSection.
    str::StrBuffer sectionPath(std::u16string_view subSection = {}) const;

    bool hasX();
    bool hasY();
    bool hasWidth();
    bool hasHeight();
    // None when not stored (or not stored as a 32-bit value).
    std::optional<std::int32_t> x();
    std::optional<std::int32_t> y();
    std::int32_t width();
    std::int32_t height();
    void setX(std::int32_t value);
    void setY(std::int32_t value);
    void setWidth(std::int32_t value);
    void setHeight(std::int32_t value);
    bool maximized();
    void setMaximized(bool on);

    bool keepOnTop();
    void setKeepOnTop(bool on);
    bool easyDrag();
    void setEasyDrag(bool on);
    bool rightClickTransform();
    void setRightClickTransform(bool on);
    // "DoNothing", "Iconize" or "Close"; any other stored text is DoNothing.
    MiddleClickAction onMiddleClick();
    void setOnMiddleClick(MiddleClickAction action);

    bool compactView();
    void setCompactView(bool on);
    std::int32_t smallWidth();
    std::int32_t smallHeight();
    std::int32_t largeWidth();
    std::int32_t largeHeight();
    void setSmallSize(std::int32_t width, std::int32_t height);
    void setLargeSize(std::int32_t width, std::int32_t height);

    str::StrBuffer& convertTo(str::StrBuffer& out);
    void setConvertTo(std::u16string_view rowText);

    // Each output format's options: signed 32-bit values named
    // "Quality", "SampleRate", "Channels", "BitsPerSample" and "Volume"
    str::StrBuffer formatSectionPath(std::u16string_view formatKey) const;
    bool hasFormatOption(std::u16string_view formatKey, std::u16string_view valueName);
    std::int32_t formatOption(std::u16string_view formatKey, std::u16string_view valueName,
                              std::int32_t fallback);
    void setFormatOption(std::u16string_view formatKey, std::u16string_view valueName, std::int32_t value);

    str::StrBuffer& skin(str::StrBuffer& out, std::u16string_view fallback);
    void setSkin(std::u16string_view themeName);

private:
    std::int32_t viewS32(std::u16string_view name, std::int32_t fallback);
    std::optional<std::int32_t> viewOptionalS32(std::u16string_view name);
    bool viewBool(std::u16string_view name, bool fallback);
    void setViewS32(std::u16string_view name, std::int32_t value);
    void setViewBool(std::u16string_view name, bool value);

    map::IMappedData& m_store;
    str::StrBuffer m_name;
    str::StrBuffer m_viewSection;
    Defaults m_defaults;
};

} // namespace s::app
