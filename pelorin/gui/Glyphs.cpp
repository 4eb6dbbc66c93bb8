// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Drawers.h"

#include <algorithm>
#include <array>
#include <string_view>

// Glyphs are small pictures made of 2 x 2 dots and 1- or 2-pixel bars,
// scaled to a square of the rectangle's smaller side (rounded down to an
// even number) and centred; a few use a fixed 9 x 9 cell instead.
namespace s::gui::drawer {

namespace {

// The 32 names paintGlyph can draw. isGlyphName accepts a name only if it is in this list or is a
// colour swatch name, so a new glyph needs both an entry here and a branch in paintGlyph.
constexpr std::array<std::u16string_view, 32> kNames = {
    u"#_",         u"#X",           u"#.",          u"#Transform",  u"#Play",      u"#Pause",     u"#Stop",
    u"#Speaker",   u"#Mute",        u"#Right",      u"#RightRight", u"#Left",      u"#LeftLeft",  u"#Up",
    u"#Down",      u"#ThumbLineV",  u"#ThumbLineH", u"#Minus",      u"#Plus",      u"#PlusMinus", u"#Check",
    u"#Next",      u"#Prev",        u"#TreeClosed", u"#TreeOpen",   u"#TurnRight", u"#TurnLeft",  u"#OnTop",
    u"#FitWindow", u"#FitToWindow", u"#Palm",       u"#KeepRatio",
};

constexpr std::u16string_view kColourPrefix = u"#Color-";

// Gives the value of one hexadecimal digit in either case, or -1 for any other character;
// parseColour treats -1 as a failed parse.
int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// "#Color-" followed by RRGGBB (or RGB, each digit doubled).
bool parseColour(std::u16string_view name, Rgb& out) {
    if (!name.starts_with(kColourPrefix))
        return false;
    const std::u16string_view digits = name.substr(kColourPrefix.size());
    // Only 3 or 6 digits are accepted. With any other count, or the prefix alone, parsing fails
    // and isGlyphName falls back to the name list.
    if (digits.size() != 6 && digits.size() != 3)
        return false;
    int values[6] = {};
    for (std::size_t i = 0; i < digits.size(); ++i) {
        values[i] = hexValue(digits[i]);
        if (values[i] < 0)
            return false;
    }
    // In the short form each digit times 17 is that digit doubled, so "f80" gives 255, 136, 0, the
    // same as "ff8800". In the long form each pair is high * 16 + low, so "a0" gives 160.
    if (digits.size() == 3)
        out = Rgb{static_cast<std::uint8_t>(values[0] * 17), static_cast<std::uint8_t>(values[1] * 17),
                  static_cast<std::uint8_t>(values[2] * 17)};
    else
        out = Rgb{static_cast<std::uint8_t>(values[0] * 16 + values[1]),
                  static_cast<std::uint8_t>(values[2] * 16 + values[3]),
                  static_cast<std::uint8_t>(values[4] * 16 + values[5])};
    return true;
}

// Drawing inside the glyph's square: coordinates relative to its corner.
struct Pen {
    // Every shape is written once in square-relative coordinates. paintGlyph builds a second Pen
    // with a moved corner when a whole shape must shift by a pixel or two.
    ISurface& surface;
    int x0;
    int y0;
    int s;
    Rgb c;
    // Only adds the corner offset: unlike dot, rect does not limit its coordinates to the square.
    void rect(int x, int y, int w, int h) const { surface.fillRect(x0 + x, y0 + y, w, h, c); }
    // Dots stay inside the square, also where a shape is wider than a
    // small square allows.
    void dot(int x, int y) const { rect(std::clamp(x, 0, s - 2), std::clamp(y, 0, s - 2), 2, 2); }
};

// Direction 0 points right and 1 mirrors it across the centre; 2 and 3 swap the axes (callers use
// them for up and down). With s=16: steps=4, centre=7, tip=10. The dots are (10,7), then
// (9,5)/(9,9), (8,3)/(8,11) and (7,1)/(7,13). The offset moves the tip along the pointing axis.
void pointingChevron(const Pen& p, int direction, int offset) {
    // Two arms meeting at a tip; each step goes 2 back and 2 aside.
    const int steps = std::max(2, p.s / 4);
    const int centre = p.s / 2 - 1;
    const int tip = centre + steps - 1 + offset;
    for (int i = 0; i < steps; ++i) {
        const int back = tip - i * 2 + i; // one pixel back per 2 aside keeps the angle open
        switch (direction) {
        case 0:
            p.dot(back, centre - i * 2);
            p.dot(back, centre + i * 2);
            break;
        case 1:
            p.dot(2 * centre - back, centre - i * 2);
            p.dot(2 * centre - back, centre + i * 2);
            break;
        case 2:
            p.dot(centre - i * 2, 2 * centre - back);
            p.dot(centre + i * 2, 2 * centre - back);
            break;
        case 3:
            p.dot(centre - i * 2, back);
            p.dot(centre + i * 2, back);
            break;
        default:
            break;
        }
    }
}

// The height is even and rounded up to a multiple of 4, and the last column is always 2 tall. With
// s=16: height=8, columns=4, left=5, top=4. The columns are at x=5,7,9,11 with heights 8,6,4,2,
// each starting one row lower.
void triangleRight(const Pen& p) {
    // 2-pixel columns, each 2 pixels shorter than the one before.
    int height = std::max(2, (p.s / 2 + 1) & ~1);
    if (height % 4 != 0)
        height += 2;
    const int columns = height / 2;
    const int left = (p.s - columns * 2) / 2 + 1;
    const int top = (p.s - height) / 2;
    for (int i = 0; i < columns; ++i)
        p.rect(left + i * 2, top + i, 2, height - i * 2);
}

// This mirrors triangleRight with the tallest column on the right. With s=16 the columns start at
// x=9,7,5,3 with heights 8,6,4,2.
void triangleLeft(const Pen& p) {
    int height = std::max(2, (p.s / 2 + 1) & ~1);
    if (height % 4 != 0)
        height += 2;
    const int columns = height / 2;
    const int right = p.s - (p.s - columns * 2) / 2 - 1;
    const int top = (p.s - height) / 2;
    for (int i = 0; i < columns; ++i)
        p.rect(right - 2 - i * 2, top + i, 2, height - i * 2);
}

// This is triangleRight turned a quarter turn, with the widest row on top. With s=16 the rows are
// at y=5,7,9,11 with widths 8,6,4,2, each moved one pixel right.
void triangleDown(const Pen& p) {
    int width = std::max(2, (p.s / 2 + 1) & ~1);
    if (width % 4 != 0)
        width += 2;
    const int rows = width / 2;
    const int top = (p.s - rows * 2) / 2 + 1;
    const int left = (p.s - width) / 2;
    for (int i = 0; i < rows; ++i)
        p.rect(left + i, top + i * 2, width - i * 2, 2);
}

// The coordinates are fixed because paintGlyph always gives #Check its 9 x 9 cell. Seven
// 1-pixel-wide segments follow one another at x=1..7.
void checkMark(const Pen& p) {
    // 1 x 3 segments down to the bottom of the short arm, then up.
    static constexpr int kTops[9] = {2, 3, 4, 3, 2, 1, 0, -1, -2};
    for (int i = 0; i < 7; ++i)
        p.rect(1 + i, kTops[i] + 2, 1, 3);
}

// The cone is a 2 x 3 block followed by three 1-pixel columns, each 2 pixels taller and starting
// one row higher. It fills x=0..4 of the fixed 9 x 9 cell, leaving x=6..8 for the marks of
// #Speaker and #Mute.
void speaker(const Pen& p) {
    p.rect(0, 3, 2, 3);
    for (int i = 0; i < 3; ++i)
        p.rect(2 + i, 2 - i, 1, 5 + 2 * i);
}

// A negative half draws only the horizontal bar, which gives the minus sign. Both bars are 2 thick
// and cross at mid. With s=16: mid=7 and len=8, so the horizontal bar covers x=4..11 at y=7..8.
void plus(const Pen& p, int half) {
    const int mid = p.s / 2 - 1;
    const int len = std::max(2, (p.s / 2) & ~1);
    p.rect(mid - len / 2 + 1, mid, len, 2);
    if (half >= 0)
        p.rect(mid, mid - len / 2 + 1, 2, len);
}

} // namespace

// The leading '#' is checked first, so ordinary text is rejected without a search. The list match
// is exact and case-sensitive.
bool isGlyphName(std::u16string_view name) {
    if (name.empty() || name[0] != u'#')
        return false;
    Rgb ignored;
    if (parseColour(name, ignored))
        return true;
    return std::ranges::find(kNames, name) != kNames.end();
}

// Returns false only for names that are not glyphs. An empty rect still counts as handled, with
// nothing drawn.
bool paintGlyph(ISurface& surface, const Rect& rect, std::u16string_view name, Rgb colour) {
    if (!isGlyphName(name))
        return false;
    if (rect.isEmpty())
        return true;

    Rgb swatch;
    // A swatch ignores the colour argument and the square. It fills the whole rect black, then the
    // rect inset by one pixel with the parsed colour, which leaves a 1-pixel black frame.
    if (parseColour(name, swatch)) {
        surface.fillRect(rect.left, rect.top, rect.width(), rect.height(), Rgb{0, 0, 0});
        const Rect inner = rect.inset(1);
        surface.fillRect(inner.left, inner.top, inner.width(), inner.height(), swatch);
        return true;
    }

    // These three use a fixed 9 x 9 cell whatever the rect. Every other glyph takes the smaller
    // side rounded down to even: a 17 x 12 rect gives side 12 with the corner moved by (2, 0).
    const bool cell = name == u"#Speaker" || name == u"#Mute" || name == u"#Check";
    const int side = cell ? 9 : (std::min(rect.width(), rect.height()) & ~1);
    const Pen p{surface, rect.left + (rect.width() - side) / 2, rect.top + (rect.height() - side) / 2, side,
                colour};
    const int s = side;
    const int mid = s / 2 - 1;
    // This is the margin most shapes keep; for s=16 it is 4, so those shapes span 4..11.
    const int quarter = std::max(1, s / 4);

    if (name == u"#_") {
        p.rect(quarter, s - quarter - 2, s - 2 * quarter, 2);
    } else if (name == u"#X") {
        // Two diagonals of dots, 2 pixels apart. With s=16, n=4: (4,4) to (10,10) and (10,4) to
        // (4,10).
        const int n = std::max(1, (s - 2 * quarter) / 2);
        for (int i = 0; i < n; ++i) {
            p.dot(quarter + 2 * i, quarter + 2 * i);
            p.dot(s - quarter - 2 - 2 * i, quarter + 2 * i);
        }
    } else if (name == u"#.") {
        p.dot(mid, mid);
    } else if (name == u"#Transform") {
        p.rect(quarter, quarter, s - 2 * quarter, 1);
        p.rect(quarter, s - quarter - 1, s - 2 * quarter, 1);
        p.rect(quarter, quarter, 1, s - 2 * quarter);
        p.rect(s - quarter - 1, quarter, 1, s - 2 * quarter);
        p.dot(mid, mid);
    } else if (name == u"#Play" || name == u"#TreeClosed") {
        triangleRight(p);
    } else if (name == u"#TreeOpen") {
        triangleDown(p);
    } else if (name == u"#Pause") {
        p.rect(quarter, quarter, 2, s - 2 * quarter);
        p.rect(s - quarter - 2, quarter, 2, s - 2 * quarter);
    } else if (name == u"#Stop") {
        p.rect(quarter, quarter, s - 2 * quarter, s - 2 * quarter);
    } else if (name == u"#Speaker") {
        speaker(p);
        // Two bars to the right of the cone: a short one next to it and a taller one at the cell's
        // right edge.
        p.rect(6, 3, 1, 3);
        p.rect(8, 1, 1, 7);
    } else if (name == u"#Mute") {
        speaker(p);
        // Single pixels at x=6..8, y=3..5 cross over one another.
        for (int i = 0; i < 3; ++i) {
            p.rect(6 + i, 3 + i, 1, 1);
            p.rect(8 - i, 3 + i, 1, 1);
        }
    } else if (name == u"#Right") {
        pointingChevron(p, 0, 0);
    } else if (name == u"#Left") {
        pointingChevron(p, 1, 0);
    } else if (name == u"#RightRight") {
        // The same chevron moved 3 pixels back and 3 pixels forward, so the two tips are 6 pixels
        // apart.
        pointingChevron(p, 0, -3);
        pointingChevron(p, 0, 3);
    } else if (name == u"#LeftLeft") {
        pointingChevron(p, 1, -3);
        pointingChevron(p, 1, 3);
    } else if (name == u"#Up") {
        pointingChevron(p, 2, 0);
    } else if (name == u"#Down") {
        pointingChevron(p, 3, 0);
    } else if (name == u"#ThumbLineV") {
        // Two 1-pixel lines with a 1-pixel space between them.
        p.rect(mid, quarter, 1, s - 2 * quarter);
        p.rect(mid + 2, quarter, 1, s - 2 * quarter);
    } else if (name == u"#ThumbLineH") {
        p.rect(quarter, mid, s - 2 * quarter, 1);
        p.rect(quarter, mid + 2, s - 2 * quarter, 1);
    } else if (name == u"#Minus") {
        plus(p, -1);
    } else if (name == u"#Plus") {
        plus(p, 1);
    } else if (name == u"#PlusMinus") {
        // A plus placed in the upper margin area and a minus bar placed at the bottom margin, both
        // of length len.
        const int len = std::max(2, (s / 2) & ~1);
        p.rect(mid - len / 2 + 1, quarter + len / 2 - 1, len, 2);
        p.rect(mid, quarter, 2, len);
        p.rect(mid - len / 2 + 1, s - quarter - 2, len, 2);
    } else if (name == u"#Check") {
        checkMark(p);
    } else if (name == u"#Next" || name == u"#Prev") {
        const bool next = name == u"#Next";
        // The triangle is drawn with its pen moved one pixel toward the bar's side. The 2-pixel
        // bar then stands at the side the triangle points to.
        if (next)
            triangleRight(Pen{surface, p.x0 - 1, p.y0, s, colour});
        else
            triangleLeft(Pen{surface, p.x0 + 1, p.y0, s, colour});
        p.rect(next ? s - quarter - 1 : quarter - 1, quarter, 2, s - 2 * quarter);
    } else if (name == u"#TurnRight" || name == u"#TurnLeft") {
        const bool right = name == u"#TurnRight";
        // A bar near the top, a leg down the far side, and two dots beside the tip that suggest an
        // arrow head.
        p.rect(quarter, quarter + 2, s - 2 * quarter, 2);
        p.rect(right ? quarter : s - quarter - 2, quarter + 2, 2, s - 2 * quarter - 2);
        const int tipX = right ? s - quarter - 2 : quarter;
        p.dot(tipX + (right ? -2 : 2), quarter);
        p.dot(tipX + (right ? -2 : 2), quarter + 4);
    } else if (name == u"#OnTop") {
        p.rect(quarter, quarter, s - 2 * quarter, 2);
        // The upward chevron is drawn with its pen moved down 2 pixels so that it sits below the
        // top bar.
        pointingChevron(Pen{surface, p.x0, p.y0 + 2, s, colour}, 2, 0);
    } else if (name == u"#FitWindow" || name == u"#FitToWindow") {
        // The frame lies one pixel outside the quarter margin. #FitToWindow fills its inside and
        // #FitWindow puts a dot in the centre.
        p.rect(quarter - 1, quarter - 1, s - 2 * quarter + 2, 1);
        p.rect(quarter - 1, s - quarter, s - 2 * quarter + 2, 1);
        p.rect(quarter - 1, quarter - 1, 1, s - 2 * quarter + 2);
        p.rect(s - quarter, quarter - 1, 1, s - 2 * quarter + 2);
        if (name == u"#FitToWindow")
            p.rect(quarter + 1, quarter + 1, s - 2 * quarter - 2, s - 2 * quarter - 2);
        else
            p.dot(mid, mid);
    } else if (name == u"#Palm") {
        // Four 1-pixel fingers 2 pixels apart over a solid block that starts at mid.
        for (int i = 0; i < 4; ++i)
            p.rect(quarter + i * 2, quarter, 1, s / 2);
        p.rect(quarter, mid, s - 2 * quarter, s / 2 - quarter + 1);
    } else if (name == u"#KeepRatio") {
        p.rect(quarter, quarter, s - 2 * quarter, 1);
        p.rect(quarter, s - quarter - 1, s - 2 * quarter, 1);
        p.rect(quarter, quarter, 1, s - 2 * quarter);
        p.rect(s - quarter - 1, quarter, 1, s - 2 * quarter);
        // A frame crossed by single pixels every 2 steps, from the bottom-left corner toward the
        // top-right.
        for (int i = 0; i + quarter < s - quarter; i += 2)
            p.rect(quarter + i, s - quarter - 1 - i, 1, 1);
    }
    // Every listed name reaches this point and counts as drawn.
    return true;
}

} // namespace s::gui::drawer
