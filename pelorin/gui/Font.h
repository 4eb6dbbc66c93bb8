// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/gui/Component.h"

#include <QFont>
#include <cstdint>
#include <string>
#include <string_view>

// Text styles. A FontSetting describes a font and its colours and remembers
// which properties were given explicitly, so that a control can follow its
// window's setting except where it was told otherwise. A Font is the
// realised Qt font made from a setting.
namespace s::gui {

// The face the converter asks for everywhere; it stands for the desktop's
// user-interface font.
inline constexpr std::u16string_view kDefaultFace = u"MS Shell Dlg 2";

enum class Weight { Normal = 400, Bold = 700 };

class FontSetting final {
public:
    enum Override : std::uint32_t {
        OverrideFace = 1u << 0,
        OverrideTextColour = 1u << 1,
        OverrideSecondColour = 1u << 2,
        OverrideThirdColour = 1u << 3,
        OverrideWeight = 1u << 4,
        OverrideSize = 1u << 5,
        OverrideItalic = 1u << 6,
        OverrideUnderline = 1u << 7,
        OverrideStrikeOut = 1u << 8,
        OverrideQuality = 1u << 9,
        OverrideBold = 1u << 10,
    };

    // Point size and weight from a size code: abs(code) < 100 gives
    // code + 10 points, normal; 100..999 gives (code % 100) + 14 points,
    // bold; 100001 gives 8 points, normal; any other code of 1000 or more is
    // stored but changes nothing. The weight is set only when not overridden.
    void setSizeCode(int code);
    int sizeCode() const { return m_sizeCode; }

    // Face names up to 31 characters, as the platform's limit was.
    void setFace(std::u16string_view face);
    const std::u16string& face() const { return m_face; }
    void setPointSize(int points);
    int pointSize() const { return m_pointSize; }
    void setWeight(Weight weight);
    Weight weight() const { return m_weight; }
    void setBold(bool on);
    bool isBold() const { return m_weight == Weight::Bold; }
    void setItalic(bool on);
    bool italic() const { return m_italic; }
    void setUnderline(bool on);
    bool underline() const { return m_underline; }
    void setStrikeOut(bool on);
    bool strikeOut() const { return m_strikeOut; }
    void setAntialiased(bool on);
    bool antialiased() const { return m_antialiased; }
    void setTextColour(Rgb c);
    Rgb textColour() const { return m_text; }
    void setSecondColour(Rgb c);
    Rgb secondColour() const { return m_second; }
    void setThirdColour(Rgb c);
    Rgb thirdColour() const { return m_third; }
    void setMultiLine(bool on) { m_multiLine = on; }
    bool multiLine() const { return m_multiLine; }
    void setEllipsis(bool on) { m_ellipsis = on; }
    bool ellipsis() const { return m_ellipsis; }
    // Text effect 0 (plain) to 7.
    void setEffect(int effect) { m_effect = effect; }
    int effect() const { return m_effect; }

    std::uint32_t overrides() const { return m_overrides; }
    bool isOverridden(Override flag) const { return (m_overrides & flag) != 0; }
    void clearOverrides() { m_overrides = 0; }

    // Copies every property whose override flag is clear from parent.
    void fillFrom(const FontSetting& parent);

    // The Qt font: the default face maps to the desktop's general font.
    QFont toQFont() const;

    friend bool operator==(const FontSetting&, const FontSetting&) = default;

private:
    std::u16string m_face{kDefaultFace};
    int m_pointSize = 10;
    Weight m_weight = Weight::Normal;
    bool m_italic = false;
    bool m_underline = false;
    bool m_strikeOut = false;
    bool m_antialiased = true;
    Rgb m_text{0, 0, 0};
    Rgb m_second{255, 255, 255};
    Rgb m_third{255, 255, 255};
    bool m_multiLine = false;
    bool m_ellipsis = false;
    int m_effect = 0;
    int m_sizeCode = 0;
    // The weight came with a size code the control was given, so a parent's
    // weight does not replace it.
    bool m_weightFromSize = false;
    std::uint32_t m_overrides = 0;
};

// The realised font of a setting, with the setting's colours, layout flags,
// effect and size code copied.
class Font final {
public:
    Font() { create(FontSetting{}); }
    explicit Font(const FontSetting& setting) { create(setting); }
    // Re-creating replaces the Qt font.
    void create(const FontSetting& setting);
    const QFont& qfont() const { return m_font; }
    const FontSetting& setting() const { return m_setting; }
    Rgb textColour() const { return m_setting.textColour(); }

private:
    FontSetting m_setting;
    QFont m_font;
};

} // namespace s::gui
