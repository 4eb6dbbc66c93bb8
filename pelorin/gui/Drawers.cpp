// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Drawers.h"

#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <utility>

namespace s::gui::drawer {

// Scales each channel by factor, truncating toward zero and capping at 255. With factor 1.15, a
// channel of 200 becomes 230 and 240 becomes 255.
Rgb shade(Rgb base, double factor) {
    const auto channel = [factor](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::min(255, static_cast<int>(c * factor)));
    };
    return Rgb{channel(base.r), channel(base.g), channel(base.b)};
}

namespace {

// Levels outside 0..255 are clamped, so 300 gives white and -5 gives black.
Rgb grey(int level) {
    const auto v = static_cast<std::uint8_t>(std::clamp(level, 0, 255));
    return Rgb{v, v, v};
}

// A one-pixel frame in one colour.
void frameRect(ISurface& surface, const Rect& r, Rgb colour) {
    // Right and bottom are exclusive, so the right and bottom lines sit at right - 1 and bottom -
    // 1. Each corner pixel is painted twice.
    if (r.isEmpty())
        return;
    surface.fillRect(r.left, r.top, r.width(), 1, colour);
    surface.fillRect(r.left, r.bottom - 1, r.width(), 1, colour);
    surface.fillRect(r.left, r.top, 1, r.height(), colour);
    surface.fillRect(r.right - 1, r.top, 1, r.height(), colour);
}

// Works on a copy of the setting, so the font passed in keeps its own colour.
Font withTextColour(const Font& font, Rgb colour) {
    FontSetting setting = font.setting();
    setting.setTextColour(colour);
    return Font(setting);
}

} // namespace

// look indexes kLooks directly, so it must be 0..3. When m_shaded is off, every edge takes colour
// unshaded and only the pixel placement differs.
void ThinBorder::paint(ISurface& surface, const Rect& rect, BorderLook look, CornerKind corner, Rgb colour) {
    if (rect.isEmpty())
        return;
    struct Shades {
        double top, right, bottom, left;
    };
    // bottom 0: no bottom edge.
    static constexpr Shades kLooks[4] = {
        {1.15, 0.7, 0.5, 1.05},
        {1.05, 0.9, 0.0, 1.0},
        {0.85, 1.0, 1.05, 0.9},
        {1.05, 0.9, 0.85, 1.0},
    };
    const Shades& s = kLooks[look];
    const auto sh = [&](double f) { return m_shaded ? shade(colour, f) : colour; };
    Rgb top = sh(s.top);
    Rgb right = sh(s.right);
    Rgb bottom = sh(s.bottom);
    const Rgb left = sh(s.left);
    const bool hasBottom = s.bottom > 0.0;
    // Flat rounded frames take a grey right edge from the red channel, and a grey bottom edge from
    // the blue channel for the closed look. A red channel of 200 gives a right edge of grey 180.
    if ((look == LookFlat || look == LookFlatClosed) && corner == CornerRounded) {
        right = grey(static_cast<int>(0.9 * colour.r));
        if (look == LookFlatClosed)
            bottom = grey(static_cast<int>(0.85 * colour.b));
    }

    // Each edge is shortened by cut at both ends, which leaves the corners open: 0 pixels for
    // square, 1 for cut, 2 for rounded.
    const int cut = corner == CornerCut ? 1 : corner == CornerRounded ? 2 : 0;
    const int l = rect.left;
    const int t = rect.top;
    const int r = rect.right - 1;
    const int b = rect.bottom - 1;
    const int w = rect.width() - 2 * cut;
    const int h = rect.height() - 2 * cut;
    surface.fillRect(l + cut, t, w, 1, top);
    surface.fillRect(r, t + cut, 1, h, right);
    if (hasBottom)
        surface.fillRect(l + cut, b, w, 1, bottom);
    surface.fillRect(l, t + cut, 1, h, left);

    // A rounded corner gets one diagonal pixel, one in from each corner. Without a bottom edge,
    // the bottom-right pixel takes the right colour.
    if (corner == CornerRounded && rect.width() > 2 && rect.height() > 2) {
        surface.setPixel(l + 1, t + 1, top);
        surface.setPixel(r - 1, t + 1, right);
        surface.setPixel(r - 1, b - 1, hasBottom ? bottom : right);
        surface.setPixel(l + 1, b - 1, left);
    }
    // The raised look adds seven corner pixels, shaded from 1.15 at the top left down to 0.45 at
    // the bottom right. This needs more than four pixels each way so the pixels stay inside the
    // rectangle.
    if (look == LookRaised && corner != CornerSquare && rect.width() > 4 && rect.height() > 4) {
        // Light falls from the top left: the corners fade from bright to dark.
        const int in = cut;
        surface.setPixel(l + in, t + 1, sh(1.15));
        surface.setPixel(l + 1, t + in, sh(1.05));
        surface.setPixel(r - in, t + 1, sh(0.95));
        surface.setPixel(l + 1, b - in, sh(0.85));
        surface.setPixel(r - 1, t + in, sh(0.7));
        surface.setPixel(l + in, b - 1, sh(0.5));
        surface.setPixel(r - in, b - 1, sh(0.45));
    }
}

// Ignores look, corner and the passed colour, and draws a one-pixel frame in its own m_colour.
void PlainBorder::paint(ISurface& surface, const Rect& rect, BorderLook, CornerKind, Rgb) {
    frameRect(surface, rect, m_colour);
}

// Paints two rows, a grey line and a white line under it. The white row is drawn only when the
// rectangle is at least two pixels tall.
void UnderWindowMenuBorder::paint(ISurface& surface, const Rect& rect, BorderLook, CornerKind, Rgb) {
    if (rect.isEmpty())
        return;
    surface.fillRect(rect.left, rect.top, rect.width(), 1, Rgb{172, 168, 153});
    if (rect.height() > 1)
        surface.fillRect(rect.left, rect.top + 1, rect.width(), 1, Rgb{255, 255, 255});
}

// The first matching rule wins: single-line centring overrides the font, and multi-line overrides
// ellipsis. Every result includes TextNoPrefix.
unsigned BasicText::textFlags(const FontSetting& font) const {
    if (m_singleLineCentred)
        return TextSingleLine | TextVCentre | TextHCentre | TextEndEllipsis | TextNoPrefix;
    if (font.multiLine())
        return TextWordBreak | TextNoPrefix;
    if (font.ellipsis())
        return TextSingleLine | TextEndEllipsis | TextNoPrefix;
    return TextSingleLine | TextNoPrefix;
}

// Each effect is built from whole-text draws at pixel offsets; later draws cover earlier ones. An
// empty rect or empty text draws nothing.
void BasicText::paint(ISurface& surface, const Rect& rect, std::u16string_view text, const Font& font) {
    if (rect.isEmpty() || text.empty())
        return;
    const FontSetting& setting = font.setting();
    const unsigned flags = textFlags(setting);
    const Rgb colour = setting.textColour();
    constexpr Rgb black{0, 0, 0};
    constexpr Rgb white{255, 255, 255};
    const auto at = [&](Rgb c, int dx, int dy) { surface.drawText(rect, text, font, flags, c, dx, dy); };
    // Draws the outline colour at the eight positions around (1, 0), then the text colour at (1,
    // 0). Outlined text therefore sits one pixel right of plain text.
    const auto outlined = [&](Rgb outline) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = 0; dx <= 2; ++dx) {
                if (dx != 1 || dy != 0)
                    at(outline, dx, dy);
            }
        }
        at(colour, 1, 0);
    };
    // Effect 1 outlines in the second colour and 7 in the third. Effect 2 puts a shadow at (1, 1),
    // light grey under black text and mid grey otherwise. Effects 3–6 layer black and white copies
    // two pixels apart, diagonally (3, 5) or vertically (4, 6), with the text between them. Any
    // other value draws plain text.
    switch (setting.effect()) {
    case 1:
        outlined(setting.secondColour());
        break;
    case 2:
        at(colour == black ? Rgb{238, 238, 238} : Rgb{119, 119, 119}, 1, 1);
        at(colour, 0, 0);
        break;
    case 3:
        at(black, 2, 2);
        at(white, 0, 0);
        at(colour, 1, 1);
        break;
    case 4:
        at(white, 0, 0);
        at(black, 0, 2);
        at(colour, 0, 1);
        break;
    case 5:
        at(white, 2, 2);
        at(black, 0, 0);
        at(colour, 1, 1);
        break;
    case 6:
        at(black, 0, 0);
        at(white, 0, 2);
        at(colour, 0, 1);
        break;
    case 7:
        outlined(setting.thirdColour());
        break;
    default:
        at(colour, 0, 0);
        break;
    }
}

// Measures on a 1×1 image surface with the same flags paint uses, then adds room for effect
// offsets. For example, 40×12 text with effect 3 measures 42×13.
IText::Measure BasicText::measure(std::u16string_view text, const Font& font, int wrapWidth) const {
    const FontSetting& setting = font.setting();
    const ImageSurface probe(1, 1);
    const TextSize size = probe.measureText(text, font, textFlags(setting), wrapWidth);
    int w = size.width;
    int h = size.height;
    const int effect = setting.effect();
    if (effect != 0)
        h += 1;
    if (effect == 2)
        w += 1;
    else if (effect == 1 || effect == 3 || effect == 5 || effect == 7)
        w += 2;
    Measure m{w, h, w, h};
    // A single-line text with ellipsis can shrink to one pixel wide, because it is cut with an
    // ellipsis instead of overflowing.
    if (!setting.multiLine() && setting.ellipsis())
        m.minW = 1;
    return m;
}

// Slots are taken in the order own, disabled, click normal, click over and click pressed, and null
// targets are skipped. Each target gets the drawer's setting for its slot, but keeps its own size
// code.
void BasicText::apply(FontSetting* own, FontSetting* disabled, FontSetting* clickNormal,
                      FontSetting* clickOver, FontSetting* clickPressed) const {
    FontSetting* targets[5] = {own, disabled, clickNormal, clickOver, clickPressed};
    for (int i = 0; i < 5; ++i) {
        if (!targets[i])
            continue;
        FontSetting source = m_settings[i];
        source.setSizeCode(targets[i]->sizeCode());
        targets[i]->fillFrom(source);
    }
}

// The background is filled unless transparent, then the frame is drawn. Corner kind 1 adds
// two-pixel stubs one row in; kind 2 adds stepped rows 5, 3, 2, 2 and 1 pixels wide from each
// corner. Other kinds add nothing.
void ThinWindowDrawer::paint(ISurface& surface, const Rect& rect) {
    if (rect.isEmpty())
        return;
    if (!m_transparent)
        surface.fillRect(rect.left, rect.top, rect.width(), rect.height(), m_background);
    frameRect(surface, rect, m_frame);
    const auto corners = [&](int kind, bool top) {
        const int l = rect.left;
        const int r = rect.right;
        if (kind == 1) {
            const int y = top ? rect.top + 1 : rect.bottom - 2;
            surface.fillRect(l + 1, y, 2, 1, m_frame);
            surface.fillRect(r - 3, y, 2, 1, m_frame);
        } else if (kind == 2) {
            static constexpr int kWidths[5] = {5, 3, 2, 2, 1};
            for (int i = 0; i < 5; ++i) {
                const int y = top ? rect.top + i : rect.bottom - 1 - i;
                surface.fillRect(l, y, kWidths[i], 1, m_frame);
                surface.fillRect(r - kWidths[i], y, kWidths[i], 1, m_frame);
            }
        }
    };
    corners(m_topCorners, true);
    corners(m_bottomCorners, false);
}

// The window shape is a rounded rectangle with radius 2.5 (kind 1) or 5.5 (kind 2), using the
// larger of the top and bottom kinds. A band 4 or 6 rows tall is added back wherever corners are
// 0, which squares them again. QRect's bottom is inclusive, hence bottom() + 1 - rows.
QRegion ThinWindowDrawer::createRegion(const Rect& rect) const {
    const QRect box(rect.left, rect.top, rect.width(), rect.height());
    if (m_topCorners == 0 && m_bottomCorners == 0)
        return QRegion(box);
    const int kind = std::max(m_topCorners, m_bottomCorners);
    const int ellipse = kind == 1 ? 5 : 11;
    QPainterPath path;
    path.addRoundedRect(QRectF(box), ellipse / 2.0, ellipse / 2.0);
    QRegion region(path.toFillPolygon().toPolygon());
    const int rows = kind == 1 ? 4 : 6;
    if (m_topCorners == 0)
        region += QRegion(box.left(), box.top(), box.width(), rows);
    if (m_bottomCorners == 0)
        region += QRegion(box.left(), box.bottom() + 1 - rows, box.width(), rows);
    return region;
}

// Both captions are drawn single-line and centred both ways.
ThinButton::ThinButton() {
    m_caption.setSingleLineCentred(true);
    m_secondCaption.setSingleLineCentred(true);
}

// The base colour is chosen as disabled first, then checked, then normal. On a checked button,
// over and pressed feedback are swapped.
void ThinButton::paint(ISurface& surface, const Rect& rect, const ButtonState& state,
                       std::u16string_view caption, const Font* font) {
    if (rect.isEmpty())
        return;
    const Rgb c = !state.enabled ? m_disabled : state.checked ? m_checked : m_normal;
    int pointer = state.pointer;
    if (state.checked && pointer != PointerNormal)
        pointer = pointer == PointerOver ? PointerPressed : PointerOver;

    bool drewFrame = false;
    // Framed buttons pick the border look from the pointer, and a checked one is filled one pixel
    // inside its frame. Unframed unchecked buttons get a closed flat frame only when they are the
    // default. Unframed checked buttons are filled, starting one row lower when default, and get a
    // flat frame.
    if (state.framed) {
        const BorderLook look = pointer == PointerNormal ? LookFlat
                                : pointer == PointerOver ? LookRaised
                                                         : LookSunken;
        if (state.checked) {
            const Rect inner = rect.inset(1);
            surface.fillRect(inner.left, inner.top, inner.width(), inner.height(), m_fill);
        }
        m_border.paint(surface, rect, look, m_frameStyle, c);
        drewFrame = true;
    } else if (!state.checked) {
        if (state.isDefault) {
            m_border.paint(surface, rect, LookFlatClosed, m_frameStyle, c);
            drewFrame = true;
        }
    } else {
        const int top = state.isDefault ? rect.top + 1 : rect.top;
        surface.fillRect(rect.left, top, rect.width(), rect.bottom - top, m_fill);
        m_border.paint(surface, rect, LookFlat, m_frameStyle, c);
        drewFrame = true;
    }

    // The push offset moves the content area in opposite directions for over and pressed while
    // keeping its size.
    Rect content = rect.inset(2);
    if (m_pushOffset) {
        if (pointer == PointerOver)
            content = rect.inset(1, 1, 3, 3);
        else if (pointer == PointerPressed)
            content = rect.inset(3, 3, 1, 1);
    }
    // A glyph-name caption is painted as a glyph. It uses the font's colour only when the button
    // is checked and a font is given.
    if (isGlyphName(caption)) {
        const Rgb glyphColour = state.checked && font ? font->textColour() : c;
        drawer::paintGlyph(surface, content, caption, glyphColour);
        return;
    }
    // An unchecked button without a font draws no caption. ThinCombo relies on this to get only
    // the frame.
    if (!state.checked && !font)
        return;
    // Unframed unchecked content gains one pixel on each side, because no frame takes the space.
    if (!state.checked && !drewFrame)
        content = content.inset(-1);
    const Font fallback(m_caption.setting(BasicText::Own));
    const Font& used = font ? *font : fallback;
    // When disabled, the font is kept, but the colour comes from the Disabled slot.
    if (!state.enabled)
        m_caption.paint(surface, content, caption,
                        withTextColour(used, m_caption.setting(BasicText::Disabled).textColour()));
    else
        m_caption.paint(surface, content, caption, used);
}

// Keeps m_text and the Own slot's colour in step.
void ThinCheckBox::setTextColour(Rgb c) {
    m_text = c;
    m_caption.setting(BasicText::Own).setTextColour(c);
}

// The box is a square as wide as the rectangle is tall: frame colour, then white two pixels in,
// with a black check when checked. The text starts side + side / 6 from the left, so a height of
// 18 puts it at left + 21. The text is single-line, coloured by the enabled state.
void ThinCheckBox::paint(ISurface& surface, const Rect& rect, bool checked, std::u16string_view caption,
                         const Font& font, bool enabled) {
    if (rect.isEmpty())
        return;
    const int side = rect.height();
    const Rect box{rect.left, rect.top, rect.left + side, rect.top + side};
    surface.fillRect(box.left, box.top, side, side, m_frame);
    const Rect inside = box.inset(2);
    surface.fillRect(inside.left, inside.top, inside.width(), inside.height(), Rgb{255, 255, 255});
    if (checked)
        drawer::paintGlyph(surface, inside, u"#Check", Rgb{0, 0, 0});
    const Rect text{rect.left + side + side / 6, rect.top, rect.right, rect.bottom};
    FontSetting setting = font.setting();
    setting.setTextColour(enabled ? m_text : m_disabledText);
    setting.setMultiLine(false);
    BasicText writer;
    writer.paint(surface, text, caption, Font(setting));
}

// Draws the button at 52×52 on the scratch surface, four times its 13×13 size, then scales it
// down. The 4-pixel ring becomes one screen pixel and the dot's 12-pixel inset becomes three.
// Scratch surfaces smaller than 52×52 draw nothing.
void ThinRadioButton::paint(ISurface& surface, ISurface& scratch, const Rect& rect, bool checked,
                            std::u16string_view caption, const Font& font, Rgb background, bool enabled) {
    if (rect.isEmpty() || scratch.width() < 52 || scratch.height() < 52)
        return;
    scratch.fillRect(0, 0, 52, 52, background);
    scratch.fillEllipse(Rect{0, 0, 52, 52}, m_frame);
    scratch.fillEllipse(Rect{4, 4, 48, 48}, background);
    if (checked)
        scratch.fillEllipse(Rect{12, 12, 40, 40}, m_dot);
    // Centres the 13-pixel mark vertically; a height of 19 puts it 3 pixels down.
    const int top = rect.top + (rect.height() - 13) / 2;
    surface.copyScaled(scratch, Rect{0, 0, 52, 52}, Rect{rect.left, top, rect.left + 13, top + 13});
    const int side = rect.height();
    const Rect text{rect.left + side + side / 6, rect.top, rect.right, rect.bottom};
    FontSetting setting = font.setting();
    setting.setTextColour(enabled ? m_text : m_disabledText);
    setting.setMultiLine(false);
    BasicText writer;
    writer.paint(surface, text, caption, Font(setting));
}

// The inner button's normal colour starts as the arrow colour, and setArrowColour keeps the two
// equal.
ThinCombo::ThinCombo() {
    m_button.setNormalColour(m_arrow);
}

void ThinCombo::setArrowColour(Rgb c) {
    m_arrow = c;
    m_button.setNormalColour(c);
}

void ThinCombo::paint(ISurface& surface, const Rect& rect, int pointer, std::u16string_view text,
                      const Font& font, bool enabled) {
    if (rect.isEmpty())
        return;
    ButtonState state;
    state.pointer = pointer;
    state.framed = true;
    state.enabled = enabled;
    // An empty caption with a null font makes the button draw only its frame.
    m_button.paint(surface, rect, state, u"", nullptr);

    // The separator sits 15 pixels from the right, 16 when over and 14 when pressed. The arrow
    // glyph takes a 10-pixel box starting 3 pixels right of the separator.
    const int fromRight = pointer == PointerOver ? 16 : pointer == PointerPressed ? 14 : 15;
    // The content follows the pointer: one pixel up-left over, down-right pressed.
    const int dy = pointer == PointerOver ? -1 : pointer == PointerPressed ? 1 : 0;
    const int arrow = rect.right - fromRight;
    surface.fillRect(arrow, rect.top + 2, 1, rect.height() - 4, m_arrow);
    drawer::paintGlyph(surface, Rect{arrow + 3, rect.top + dy, arrow + 13, rect.bottom + dy}, u"#Down",
                       m_arrow);

    // The text runs from the inset to just left of the separator. It is forced single-line, with
    // ellipsis on, no effect, and a fixed grey when disabled.
    const int inset = pointer == PointerOver ? 3 : pointer == PointerPressed ? 5 : 4;
    const Rect area{rect.left + inset, rect.top + dy, arrow - 1, rect.bottom + dy};
    FontSetting setting = font.setting();
    setting.setTextColour(enabled ? m_text : Rgb{161, 161, 146});
    setting.setMultiLine(false);
    setting.setEllipsis(true);
    setting.setEffect(0);
    Font used(setting);
    surface.drawText(area, text, used, TextSingleLine | TextVCentre | TextEndEllipsis | TextNoPrefix,
                     setting.textColour());
}

// A 2-pixel track is centred vertically, four pixels in from each side. The thumb is 8 pixels
// wide, so it travels width - 8.
void ThinSlider::paint(ISurface& surface, const Rect& rect, int low, int high, int position, bool enabled) {
    if (rect.isEmpty())
        return;
    const Rgb track = enabled ? m_first : m_disabled;
    const Rgb thumb = enabled ? m_second : m_disabled;
    const int middle = rect.top + rect.height() / 2;
    surface.fillRect(rect.left + 4, middle - 1, rect.width() - 8, 2, track);
    // span is at least 1, so equal bounds do not divide by zero. The long long product avoids
    // overflow. With low 0, high 100, position 50 and width 108, travel is 100 and x is left + 50.
    const int span = std::max(1, high - low);
    const int travel = std::max(0, rect.width() - 8);
    const int x = rect.left + static_cast<int>(static_cast<long long>(std::clamp(position, low, high) - low) *
                                               travel / span);
    surface.fillRect(x, rect.top + 2, 8, rect.height() - 4, thumb);
}

// The frame's top line sits at half the caption height. It leaves a gap from left + 6 to left + 10
// + the caption width, capped at the right, where the caption drawn from left + 8 fits. For a
// 40-pixel caption, the gap runs 6 to 50.
void ThinGroupBox::paint(ISurface& surface, const Rect& rect, std::u16string_view caption, const Font& font) {
    if (rect.isEmpty())
        return;
    BasicText writer;
    const IText::Measure size = writer.measure(caption, font);
    const int lineY = rect.top + size.prefH / 2;
    const Rect box{rect.left, lineY, rect.right, rect.bottom};
    if (!box.isEmpty()) {
        surface.fillRect(box.left, box.bottom - 1, box.width(), 1, m_frame);
        surface.fillRect(box.left, box.top, 1, box.height(), m_frame);
        surface.fillRect(box.right - 1, box.top, 1, box.height(), m_frame);
        // With an empty caption, both gap ends are at the left, so the first top segment has zero
        // width and the second covers the whole line.
        const int gapStart = caption.empty() ? box.left : box.left + 6;
        const int gapEnd = caption.empty() ? box.left : std::min(box.right, box.left + 10 + size.prefW);
        surface.fillRect(box.left, box.top, gapStart - box.left, 1, m_frame);
        surface.fillRect(gapEnd, box.top, box.right - gapEnd, 1, m_frame);
    }
    FontSetting setting = font.setting();
    setting.setTextColour(m_text);
    writer.paint(surface, Rect{rect.left + 8, rect.top, rect.right - 8, rect.top + size.prefH}, caption,
                 Font(setting));
}

// Draws nothing but the size grip, and that only when m_grip is set.
void BasicStatusBar::paint(ISurface& surface, const Rect& rect) {
    if (rect.isEmpty())
        return;
    if (m_grip)
        paintSizeGrip(surface, rect);
}

// Six dots form a triangle in the bottom-right corner: three, then two, then one, spaced four
// pixels apart. Each dot is a 2×2 light square over a 2×2 shadow shifted one pixel up-left.
void paintSizeGrip(ISurface& surface, const Rect& rect) {
    if (rect.isEmpty())
        return;
    constexpr Rgb shadow{184, 181, 161};
    constexpr Rgb light{255, 255, 255};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3 - row; ++col) {
            const int x = rect.right - 3 - 4 * col;
            const int y = rect.bottom - 3 - 4 * row;
            surface.fillRect(x - 1, y - 1, 2, 2, shadow);
            surface.fillRect(x, y, 2, 2, light);
        }
    }
}

} // namespace s::gui::drawer
