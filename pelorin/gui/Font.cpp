// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Font.h"

#include "platform/qt/QtText.h"

#include <QFontDatabase>
#include <QString>
#include <cstdlib>

namespace s::gui {

// Decodes the size code into a point size and weight, for example -2 gives 8 points, 5 gives 15,
// 105 gives 5 + 14 = 19 bold, -105 gives 9 bold because % keeps the sign, and 100001 gives 8.
void FontSetting::setSizeCode(int code) {
    m_sizeCode = code;
    const int magnitude = std::abs(code);
    int points = -1;
    Weight weight = Weight::Normal;
    if (magnitude < 100) {
        points = code + 10;
    } else if (magnitude < 1000) {
        points = code % 100 + 14;
        weight = Weight::Bold;
    } else if (code == 100001) {
        points = 8;
    } else {
        // Any other code keeps only m_sizeCode: point size, weight and override flags stay as they
        // were.
        return;
    }
    m_pointSize = points;
    m_overrides |= OverrideSize;
    // An explicit setWeight or setBold wins over the weight a size code implies; m_weightFromSize
    // marks the derived weight so fillFrom keeps it.
    if (!isOverridden(OverrideWeight) && !isOverridden(OverrideBold)) {
        m_weight = weight;
        m_weightFromSize = true;
    }
}

void FontSetting::setFace(std::u16string_view face) {
    // Keeps at most the first 31 UTF-16 units of the face name.
    m_face = std::u16string(face.substr(0, 31));
    m_overrides |= OverrideFace;
}

void FontSetting::setPointSize(int points) {
    m_pointSize = points;
    m_overrides |= OverrideSize;
}

void FontSetting::setWeight(Weight weight) {
    m_weight = weight;
    m_overrides |= OverrideWeight;
}

// Marks OverrideBold, not OverrideWeight; every check here tests the two flags together, so either
// one protects the weight.
void FontSetting::setBold(bool on) {
    m_weight = on ? Weight::Bold : Weight::Normal;
    m_overrides |= OverrideBold;
}

void FontSetting::setItalic(bool on) {
    m_italic = on;
    m_overrides |= OverrideItalic;
}

void FontSetting::setUnderline(bool on) {
    m_underline = on;
    m_overrides |= OverrideUnderline;
}

void FontSetting::setStrikeOut(bool on) {
    m_strikeOut = on;
    m_overrides |= OverrideStrikeOut;
}

void FontSetting::setAntialiased(bool on) {
    m_antialiased = on;
    m_overrides |= OverrideQuality;
}

void FontSetting::setTextColour(Rgb c) {
    m_text = c;
    m_overrides |= OverrideTextColour;
}

void FontSetting::setSecondColour(Rgb c) {
    m_second = c;
    m_overrides |= OverrideSecondColour;
}

void FontSetting::setThirdColour(Rgb c) {
    m_third = c;
    m_overrides |= OverrideThirdColour;
}

// Copies from parent only what this setting did not set itself, so explicit values survive while
// the rest follow the parent.
void FontSetting::fillFrom(const FontSetting& parent) {
    if (!isOverridden(OverrideFace))
        m_face = parent.m_face;
    if (!isOverridden(OverrideTextColour))
        m_text = parent.m_text;
    if (!isOverridden(OverrideSecondColour))
        m_second = parent.m_second;
    if (!isOverridden(OverrideThirdColour))
        m_third = parent.m_third;
    if (!isOverridden(OverrideWeight) && !isOverridden(OverrideBold) && !m_weightFromSize)
        m_weight = parent.m_weight;
    if (!isOverridden(OverrideSize))
        m_pointSize = parent.m_pointSize;
    if (!isOverridden(OverrideItalic))
        m_italic = parent.m_italic;
    if (!isOverridden(OverrideUnderline))
        m_underline = parent.m_underline;
    if (!isOverridden(OverrideStrikeOut))
        m_strikeOut = parent.m_strikeOut;
    if (!isOverridden(OverrideQuality))
        m_antialiased = parent.m_antialiased;
}

QFont FontSetting::toQFont() const {
    QFont font;
    // The default face takes the system's general font; the lines after this still apply size,
    // weight and style on top of it.
    if (m_face == kDefaultFace)
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    else
        font.setFamily(platform::qt::toQString(m_face));
    // A point size of zero or less becomes 1, for example size code -10 gives 0 points and paints
    // at 1.
    font.setPointSize(m_pointSize > 0 ? m_pointSize : 1);
    font.setWeight(m_weight == Weight::Bold ? QFont::Bold : QFont::Normal);
    font.setItalic(m_italic);
    font.setUnderline(m_underline);
    font.setStrikeOut(m_strikeOut);
    font.setStyleStrategy(m_antialiased ? QFont::PreferAntialias : QFont::NoAntialias);
    return font;
}

// Builds the QFont once from a copy of the setting; later changes to the passed setting do not
// reach this font.
void Font::create(const FontSetting& setting) {
    m_setting = setting;
    m_font = setting.toQFont();
}

} // namespace s::gui
