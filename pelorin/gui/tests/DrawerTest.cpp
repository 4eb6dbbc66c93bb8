// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/tests/CaseName.h"
#include "pelorin/gui/Drawers.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace s::gui::drawer {
namespace {

using s::test::PrintTo;

// The tests treat this as the colour of a surface made without a fill argument, so an unpainted
// pixel compares equal to it.
constexpr Rgb kWhite{255, 255, 255};

// Formats a colour as "r,g,b" so expectations can be written as short string literals and a failed
// EXPECT_EQ prints readable channels.
std::string str(Rgb c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// Scans every pixel row by row and counts exact matches, so a colour that is off by one channel
// value is not counted; an empty surface gives 0.
int countPixels(const ImageSurface& s, Rgb c) {
    int n = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            n += s.pixel(x, y) == c ? 1 : 0;
    return n;
}

// True when every pixel still matches kWhite; a 0 x 0 surface also passes, because 0 equals 0 x 0.
bool untouched(const ImageSurface& s) {
    return countPixels(s, kWhite) == s.width() * s.height();
}

// Antialiasing is turned off so that text pixels come out in exactly the given colour, which lets
// the tests find them with countPixels.
Font plainFont(Rgb colour) {
    FontSetting setting;
    setting.setTextColour(colour);
    setting.setAntialiased(false);
    setting.setSizeCode(4);
    return Font(setting);
}

// One row of the border table: the name becomes the test's suffix, look and shaded configure the
// border, and the four colours are the ones expected midway along each edge.
struct LookCase {
    const char* name;
    BorderLook look;
    bool shaded;
    Rgb top, right, bottom, left;
};

class BorderLooks : public testing::TestWithParam<LookCase> {};

// The rectangle runs from 1 to 11 with the far sides exclusive, so the edges are sampled at y 1, x
// 10, y 10 and x 1; the white checks at (0, 0) and (5, 5) show the border draws a one-pixel
// outline with no fill and nothing outside.
TEST_P(BorderLooks, EdgesTakeTheirShades) {
    const LookCase& c = GetParam();
    ImageSurface surface(12, 12);
    ThinBorder border;
    border.setShaded(c.shaded);
    // The base grey of 100 makes each edge shade easy to read against the table, such as 85 for
    // 0.85 times the base.
    border.paint(surface, Rect{1, 1, 11, 11}, c.look, CornerSquare, Rgb{100, 100, 100});
    EXPECT_EQ(str(surface.pixel(5, 1)), str(c.top));
    EXPECT_EQ(str(surface.pixel(10, 5)), str(c.right));
    EXPECT_EQ(str(surface.pixel(5, 10)), str(c.bottom));
    EXPECT_EQ(str(surface.pixel(1, 5)), str(c.left));
    EXPECT_EQ(surface.pixel(0, 0), kWhite);
    EXPECT_EQ(surface.pixel(5, 5), kWhite);
}

// In the table, FlatHasNoBottom expects the bottom edge to stay white, and UnshadedRaised expects
// all four edges in the unchanged base colour once shading is off; the last argument names each
// instance after LookCase::name.
INSTANTIATE_TEST_SUITE_P(
    Thin, BorderLooks,
    testing::Values(
        // 100 x 1.15 is 114.99999... in floating point: truncated to 114.
        LookCase{"Raised", LookRaised, true, {114, 114, 114}, {70, 70, 70}, {50, 50, 50}, {105, 105, 105}},
        LookCase{"FlatHasNoBottom", LookFlat, true, {105, 105, 105}, {90, 90, 90}, kWhite, {100, 100, 100}},
        LookCase{"Sunken", LookSunken, true, {85, 85, 85}, {100, 100, 100}, {105, 105, 105}, {90, 90, 90}},
        LookCase{
            "FlatClosed", LookFlatClosed, true, {105, 105, 105}, {90, 90, 90}, {85, 85, 85}, {100, 100, 100}},
        LookCase{"UnshadedRaised",
                 LookRaised,
                 false,
                 {100, 100, 100},
                 {100, 100, 100},
                 {100, 100, 100},
                 {100, 100, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThinBorder, CornerKindsAndSaturation) {
    ThinBorder border;
    ImageSurface cut(10, 10);
    // Worked numbers for the sunken top edge: 240 x 0.85 = 204, 10 x 0.85 = 8.5 which truncates to
    // 8, and 100 x 0.85 = 85.
    border.paint(cut, Rect{0, 0, 10, 10}, LookSunken, CornerCut, Rgb{240, 10, 100});
    EXPECT_EQ(cut.pixel(0, 0), kWhite);          // corner left empty
    EXPECT_EQ(str(cut.pixel(1, 0)), "204,8,85"); // 0.85, truncated
    ImageSurface bright(10, 10);
    // Raised scales by 1.15: 240 gives 276, which is held at 255; 10 gives 11.5, which becomes 11;
    // and 100 gives 114.99..., which becomes 114.
    border.paint(bright, Rect{0, 0, 10, 10}, LookRaised, CornerSquare, Rgb{240, 10, 100});
    EXPECT_EQ(str(bright.pixel(5, 0)), "255,11,114"); // 1.15 capped at 255

    ImageSurface rounded(10, 10);
    // The top edge of the closed flat look is expected at 1.05 times the base, as in the table:
    // 200 gives 210, 100 gives 105 and 50 gives 52.5, which truncates to 52.
    border.paint(rounded, Rect{0, 0, 10, 10}, LookFlatClosed, CornerRounded, Rgb{200, 100, 50});
    // The rounded corner leaves (1, 0) white and paints (2, 0) and (1, 1), so the outline steps
    // diagonally across the corner.
    EXPECT_EQ(rounded.pixel(1, 0), kWhite);
    EXPECT_EQ(str(rounded.pixel(2, 0)), "210,105,52");
    EXPECT_EQ(str(rounded.pixel(1, 1)), "210,105,52"); // diagonal corner pixel
    // Flat looks with rounded corners: grey right and bottom edges.
    EXPECT_EQ(str(rounded.pixel(9, 5)), "180,180,180");
    EXPECT_EQ(str(rounded.pixel(5, 9)), "42,42,42");
}

// Every drawer gets three degenerate rectangles and must leave the surface untouched: {5, 5, 5,
// 30} has zero width, {5, 5, 30, 5} has zero height, and {20, 20, 10, 30} has its right side left
// of its left side.
TEST(Drawers, EmptyRectanglePaintsNothing) {
    const Font font = plainFont(Rgb{0, 0, 0});
    ThinBorder border;
    PlainBorder plain;
    UnderWindowMenuBorder underMenu;
    ThinWindowDrawer window;
    ThinButton button;
    BasicText text;
    ThinCheckBox checkbox;
    ThinRadioButton radio;
    ThinCombo combo;
    ThinSlider slider;
    ThinGroupBox group;
    BasicStatusBar status;
    // The grip is switched on so that the status bar's grip drawing is also run with the empty
    // rectangles.
    status.setGrip(true);
    BasicResizer resizer;
    ImageSurface scratch(52, 52);
    // The pointer is pressed and all four flags are set, so the button painters run with every
    // option switched on.
    ButtonState pressedChecked{PointerPressed, true, true, true, true};
    // Each drawer is wrapped to a common signature so that one loop can run them all; the lambdas
    // capture the drawers, font and scratch surface by reference, and all of these live until the
    // test ends.
    const std::function<void(ImageSurface&, const Rect&)> painters[] = {
        [&](ImageSurface& s, const Rect& r) {
            border.paint(s, r, LookRaised, CornerRounded, Rgb{1, 2, 3});
        },
        [&](ImageSurface& s, const Rect& r) { plain.paint(s, r, LookRaised, CornerSquare, Rgb{}); },
        [&](ImageSurface& s, const Rect& r) { underMenu.paint(s, r, LookRaised, CornerSquare, Rgb{}); },
        [&](ImageSurface& s, const Rect& r) { window.paint(s, r); },
        [&](ImageSurface& s, const Rect& r) { button.paint(s, r, pressedChecked, u"OK", &font); },
        [&](ImageSurface& s, const Rect& r) { button.paint(s, r, pressedChecked, u"#Play", &font); },
        [&](ImageSurface& s, const Rect& r) { text.paint(s, r, u"Text", font); },
        [&](ImageSurface& s, const Rect& r) { checkbox.paint(s, r, true, u"Check", font, true); },
        [&](ImageSurface& s, const Rect& r) {
            radio.paint(s, scratch, r, true, u"Radio", font, Rgb{1, 1, 1}, true);
        },
        [&](ImageSurface& s, const Rect& r) { combo.paint(s, r, PointerOver, u"Item", font, true); },
        [&](ImageSurface& s, const Rect& r) { slider.paint(s, r, 0, 10, 5, true); },
        [&](ImageSurface& s, const Rect& r) { group.paint(s, r, u"Group", font); },
        [&](ImageSurface& s, const Rect& r) { status.paint(s, r); },
        [&](ImageSurface& s, const Rect& r) { resizer.paint(s, r); },
        [&](ImageSurface& s, const Rect& r) { paintGlyph(s, r, u"#X", Rgb{}); },
    };
    // Counts painters in array order from 0, so a failure message points to the painter that drew
    // outside an empty rectangle.
    int index = 0;
    for (const auto& paint : painters) {
        for (const Rect& empty : {Rect{5, 5, 5, 30}, Rect{5, 5, 30, 5}, Rect{20, 20, 10, 30}}) {
            // A fresh surface for each rectangle keeps one call's pixels from being blamed on the
            // next.
            ImageSurface surface(40, 40);
            paint(surface, empty);
            EXPECT_TRUE(untouched(surface)) << "painter " << index;
        }
        ++index;
    }
}

// Returns the middle of the top edge (10, 0) and the centre (10, 10) of a 20 x 20 button, with the
// first two flags set and only the pointer state and the checked flag varying.
TEST(ThinButton, CheckedFramedButtonExchangesPointerStates) {
    ThinButton button;
    button.setNormalColour(Rgb{100, 100, 100});
    button.setCheckedColour(Rgb{200, 200, 200});
    button.setFillColour(Rgb{10, 20, 30});
    const auto topEdge = [&](int pointer, bool checked) {
        ImageSurface surface(20, 20);
        button.paint(surface, Rect{0, 0, 20, 20}, ButtonState{pointer, true, true, checked, false}, u"",
                     nullptr);
        return std::make_pair(surface.pixel(10, 0), surface.pixel(10, 10));
    };
    // Under the pointer: raised when unchecked, pressed (sunken) when checked.
    EXPECT_EQ(str(topEdge(PointerOver, false).first), "114,114,114");
    // Checked and under the pointer, the sunken top edge is 200 x 0.85 = 170 of the checked
    // colour; unchecked, it is 100 x 1.15 = 114 of the normal colour.
    EXPECT_EQ(str(topEdge(PointerOver, true).first), "170,170,170");
    // Pressed and checked: raised.
    EXPECT_EQ(str(topEdge(PointerPressed, true).first), "229,229,229");
    // A checked button is filled inside its frame.
    EXPECT_EQ(str(topEdge(PointerNormal, true).second), "10,20,30");
    // With the checked flag off, the inside is left unfilled.
    EXPECT_EQ(topEdge(PointerNormal, false).second, kWhite);
}

// The second flag is off here; the glyph caption is expected in the normal colour with no pixel in
// the font's red, while "#Nope", which names no glyph, is drawn as red text with no pixel in the
// normal colour.
TEST(ThinButton, GlyphCaptionIsDrawnAsGlyphAndOtherHashCaptionsAsText) {
    ThinButton button;
    button.setNormalColour(Rgb{0, 0, 255});
    const Font font = plainFont(Rgb{255, 0, 0});
    ImageSurface glyph(40, 20);
    button.paint(glyph, Rect{0, 0, 40, 20}, ButtonState{PointerNormal, false, true, false, false}, u"#Play",
                 &font);
    EXPECT_GT(countPixels(glyph, Rgb{0, 0, 255}), 10);
    EXPECT_EQ(countPixels(glyph, Rgb{255, 0, 0}), 0);

    ImageSurface text(60, 20);
    button.paint(text, Rect{0, 0, 60, 20}, ButtonState{PointerNormal, false, true, false, false}, u"#Nope",
                 &font);
    EXPECT_GT(countPixels(text, Rgb{255, 0, 0}), 10);
    EXPECT_EQ(countPixels(text, Rgb{0, 0, 255}), 0);
}

// The text is painted on a coloured background so that shadow pixels can be told apart from
// untouched ones; black text is expected to get a 238 grey shadow, red text a 119 grey one, and
// never both.
TEST(BasicText, EffectTwoShadowDependsOnTextColour) {
    const auto paint = [](Rgb colour) {
        FontSetting setting = plainFont(colour).setting();
        setting.setEffect(2);
        ImageSurface surface(60, 30, Rgb{50, 60, 70});
        BasicText text;
        text.paint(surface, Rect{0, 0, 60, 30}, u"HIM", Font(setting));
        return surface;
    };
    const ImageSurface onBlack = paint(Rgb{0, 0, 0});
    EXPECT_GT(countPixels(onBlack, Rgb{238, 238, 238}), 0);
    EXPECT_EQ(countPixels(onBlack, Rgb{119, 119, 119}), 0);
    // The text itself must still show in its own colour beside the shadow.
    EXPECT_GT(countPixels(onBlack, Rgb{0, 0, 0}), 0);
    const ImageSurface onRed = paint(Rgb{200, 0, 0});
    EXPECT_GT(countPixels(onRed, Rgb{119, 119, 119}), 0);
    EXPECT_EQ(countPixels(onRed, Rgb{238, 238, 238}), 0);
}

// Each effect from 1 to 7 must add the width given for it in the table and exactly one pixel of
// height to the plain measure.
TEST(BasicText, MeasureAddsEffectPixelsAndEllipsisShrinks) {
    BasicText text;
    FontSetting setting = plainFont(Rgb{}).setting();
    const IText::Measure plain = text.measure(u"Measure", Font(setting));
    ASSERT_GT(plain.prefW, 0);
    // Indexed by effect number; entry 0 is never read because the loop starts at 1, and effects 4
    // and 6 add height but no width.
    const int extraWidth[8] = {0, 2, 1, 2, 0, 2, 0, 2};
    for (int effect = 1; effect < 8; ++effect) {
        setting.setEffect(effect);
        const IText::Measure m = text.measure(u"Measure", Font(setting));
        EXPECT_EQ(m.prefW, plain.prefW + extraWidth[effect]) << effect;
        EXPECT_EQ(m.prefH, plain.prefH + 1) << effect;
    }
    // The effect is reset so the last check shows that ellipsis alone brings the minimum width
    // down to 1.
    setting.setEffect(0);
    setting.setEllipsis(true);
    EXPECT_EQ(text.measure(u"Measure", Font(setting)).minW, 1);
}

// Every glyph name, at every size from 9 to 16, must be known, leave some ink, and stay inside its
// rectangle, which has a 4-pixel white margin around it.
TEST(Glyphs, EveryGlyphIsLegibleFromNineToSixteenPixels) {
    const std::u16string_view names[] = {
        u"#_",        u"#X",         u"#.",           u"#Transform",  u"#Play",       u"#Pause",
        u"#Stop",     u"#Speaker",   u"#Mute",        u"#Right",      u"#RightRight", u"#Left",
        u"#LeftLeft", u"#Up",        u"#Down",        u"#ThumbLineV", u"#ThumbLineH", u"#Minus",
        u"#Plus",     u"#PlusMinus", u"#Check",       u"#Next",       u"#Prev",       u"#TreeClosed",
        u"#TreeOpen", u"#TurnRight", u"#TurnLeft",    u"#OnTop",      u"#FitWindow",  u"#FitToWindow",
        u"#Palm",     u"#KeepRatio", u"#Color-ff8800"};
    constexpr Rgb ink{1, 2, 3};
    for (std::u16string_view name : names) {
        for (int size = 9; size <= 16; ++size) {
            ImageSurface surface(size + 8, size + 8);
            const Rect rect{4, 4, 4 + size, 4 + size};
            // ASSERT stops the test at the first name paintGlyph rejects, so later checks never
            // run on a blank surface.
            ASSERT_TRUE(paintGlyph(surface, rect, name, ink));
            // Black and orange are counted too because the colour swatch draws its black frame and
            // its own colour rather than the ink.
            const int inked = countPixels(surface, ink) + countPixels(surface, Rgb{0, 0, 0}) +
                              countPixels(surface, Rgb{255, 136, 0});
            EXPECT_GE(inked, 3) << std::string(name.begin(), name.end()) << " at " << size;
            // Nothing outside the rectangle.
            for (int y = 0; y < surface.height(); ++y) {
                for (int x = 0; x < surface.width(); ++x) {
                    if (x < 4 || y < 4 || x >= 4 + size || y >= 4 + size) {
                        // ASSERT_EQ ends the test at the first stray pixel instead of reporting
                        // every pixel of the margin.
                        ASSERT_EQ(surface.pixel(x, y), kWhite)
                            << std::string(name.begin(), name.end()) << " at " << size << " (" << x << ","
                            << y << ")";
                    }
                }
            }
        }
    }
}

TEST(Glyphs, ShapesOfPlayCheckAndColour) {
    constexpr Rgb ink{9, 9, 9};
    ImageSurface play(16, 16);
    paintGlyph(play, Rect{0, 0, 16, 16}, u"#Play", ink);
    // Columns 2 pixels wide, each 2 pixels shorter than the one before.
    std::vector<int> heights;
    // Measures the inked height of each column from left to right and keeps only the non-empty
    // ones, so the list describes the triangle's profile.
    for (int x = 0; x < 16; ++x) {
        int h = 0;
        for (int y = 0; y < 16; ++y)
            h += play.pixel(x, y) == ink ? 1 : 0;
        if (h > 0)
            heights.push_back(h);
    }
    // At least four columns are needed for the loop below to make at least one comparison: with
    // four, only i = 0 passes i + 2 < 4.
    ASSERT_GE(heights.size(), 4u);
    for (std::size_t i = 0; i + 2 < heights.size(); i += 2) {
        EXPECT_EQ(heights[i], heights[i + 1]);
        EXPECT_EQ(heights[i] - 2, heights[i + 2]);
    }

    // "#Check" keeps its 9 x 9 cell in a big rectangle.
    ImageSurface check(40, 40);
    paintGlyph(check, Rect{0, 0, 40, 40}, u"#Check", ink);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            // A 9 x 9 cell centred in 40 starts at (40 - 9) / 2 = 15 after truncation and ends
            // before 24, so any ink outside 15 to 23 on either axis means the cell was stretched
            // or moved.
            if (check.pixel(x, y) == ink) {
                EXPECT_GE(x, 15);
                EXPECT_LT(x, 24);
                EXPECT_GE(y, 15);
                EXPECT_LT(y, 24);
            }
        }
    }
    EXPECT_GE(countPixels(check, ink), 15);

    ImageSurface swatch(10, 8);
    // The hex digits are accepted in upper case here and in lower case in the list above; the
    // swatch is expected to have a black corner and the parsed colour in its middle.
    EXPECT_TRUE(paintGlyph(swatch, Rect{0, 0, 10, 8}, u"#Color-FF8800", ink));
    EXPECT_EQ(str(swatch.pixel(0, 0)), "0,0,0");
    EXPECT_EQ(str(swatch.pixel(5, 4)), "255,136,0");

    ImageSurface none(10, 10);
    // An unknown name and a colour with bad hex digits both return false and draw nothing.
    EXPECT_FALSE(paintGlyph(none, Rect{0, 0, 10, 10}, u"#Nothing", ink));
    EXPECT_FALSE(paintGlyph(none, Rect{0, 0, 10, 10}, u"#Color-XYZ", ink));
    EXPECT_TRUE(untouched(none));
}

TEST(SizeGrip, SixPairsOfDotsInTheCorner) {
    // On a black surface every white pixel comes from the grip: 24 in all, four for each of six
    // dot positions.
    ImageSurface surface(30, 30, Rgb{0, 0, 0});
    paintSizeGrip(surface, Rect{0, 0, 30, 30});
    EXPECT_EQ(countPixels(surface, kWhite), 6 * 4);
    EXPECT_EQ(surface.pixel(27, 27), kWhite);
    EXPECT_EQ(str(surface.pixel(26, 26)), "184,181,161");
    // Dots are 4 pixels apart: 27, 23 and 19 along the bottom row, rising in a staircase to (27,
    // 19), while (19, 19) stays outside the triangle.
    EXPECT_EQ(surface.pixel(19, 27), kWhite); // third in the bottom row
    EXPECT_EQ(surface.pixel(27, 19), kWhite); // top of the staircase
    EXPECT_NE(surface.pixel(19, 19), kWhite);
}

// In a rectangle 13 pixels tall, the box is a 13 x 13 square at the left: it has a frame-coloured
// edge, a white inside, and leaves the background at x 13 unpainted.
TEST(ThinCheckBox, SquareAsTallAsTheRectangle) {
    ThinCheckBox box;
    box.setFrameColour(Rgb{0, 0, 200});
    const Font font = plainFont(Rgb{});
    ImageSurface unchecked(60, 13, Rgb{9, 9, 9});
    box.paint(unchecked, Rect{0, 0, 60, 13}, false, u"", font, true);
    EXPECT_EQ(str(unchecked.pixel(0, 0)), "0,0,200");
    EXPECT_EQ(str(unchecked.pixel(1, 1)), "0,0,200");
    EXPECT_EQ(str(unchecked.pixel(12, 12)), "0,0,200");
    EXPECT_EQ(unchecked.pixel(2, 2), kWhite);
    EXPECT_EQ(unchecked.pixel(10, 10), kWhite);
    EXPECT_EQ(str(unchecked.pixel(13, 6)), "9,9,9");
    ImageSurface checked(60, 13, Rgb{9, 9, 9});
    box.paint(checked, Rect{0, 0, 60, 13}, true, u"", font, true);
    // The check mark is counted in black; the font passed in is black as well.
    EXPECT_GT(countPixels(checked, Rgb{0, 0, 0}), 10); // the check mark inside the frame
}

// The frame and dot colours are checked with thresholds rather than exact values, because the
// circle's pixels are not expected to match the set colours exactly.
TEST(ThinRadioButton, DrawnLargeAndReduced) {
    ThinRadioButton radio;
    radio.setFrameColour(Rgb{0, 0, 200});
    radio.setDotColour(Rgb{200, 0, 0});
    ImageSurface scratch(52, 52);
    const Font font = plainFont(Rgb{});
    ImageSurface checked(60, 21);
    radio.paint(checked, scratch, Rect{0, 0, 60, 21}, true, u"", font, kWhite, true);
    // Centred in 21 rows, the 13-pixel circle starts at (21 - 13) / 2 = 4, so its centre is at (6,
    // 4 + 6).
    const Rgb centre = checked.pixel(6, 10); // 13 x 13 at y 4
    EXPECT_GT(centre.r, 150);
    EXPECT_LT(centre.b, 80);
    const Rgb ring = checked.pixel(6, 4);
    EXPECT_GT(ring.b, 120);
    ImageSurface unchecked(60, 21);
    radio.paint(unchecked, scratch, Rect{0, 0, 60, 21}, false, u"", font, kWhite, true);
    EXPECT_EQ(unchecked.pixel(6, 10), kWhite);
    EXPECT_EQ(unchecked.pixel(6, 0), kWhite); // vertically centred
}

// Rounding only the top corners removes (0, 0) and (99, 0) from the region and keeps both bottom
// corners; with no rounding, the region must equal the plain 100 x 50 rectangle.
TEST(ThinWindowDrawer, RegionRoundedOnlyWhereAsked) {
    ThinWindowDrawer window;
    window.setCorners(2, 0);
    const QRegion region = window.createRegion(Rect{0, 0, 100, 50});
    EXPECT_FALSE(region.contains(QPoint(0, 0)));
    EXPECT_FALSE(region.contains(QPoint(99, 0)));
    EXPECT_TRUE(region.contains(QPoint(0, 49)));
    EXPECT_TRUE(region.contains(QPoint(99, 49)));
    EXPECT_TRUE(region.contains(QPoint(50, 25)));
    window.setCorners(0, 0);
    EXPECT_EQ(window.createRegion(Rect{0, 0, 100, 50}), QRegion(0, 0, 100, 50));

    window.setCorners(2, 0);
    window.setFrame(Rgb{1, 1, 1});
    window.setBackground(Rgb{200, 200, 200});
    ImageSurface surface(20, 12);
    window.paint(surface, Rect{0, 0, 20, 12});
    EXPECT_EQ(str(surface.pixel(4, 0)), "1,1,1"); // top row filled 5 wide
    EXPECT_EQ(str(surface.pixel(4, 1)), "200,200,200");
    // At (2, 1) the frame follows the curve of the rounded top corner, inside the background.
    EXPECT_EQ(str(surface.pixel(2, 1)), "1,1,1");
    EXPECT_EQ(str(surface.pixel(1, 11)), "1,1,1"); // square bottom: only the frame
    EXPECT_EQ(str(surface.pixel(1, 10)), "200,200,200");
}

} // namespace
} // namespace s::gui::drawer

namespace s::gui::drawer {
namespace {

// The separator is drawn in the arrow colour, and its distance from the right edge depends on the
// pointer state: 15 when normal, 16 under the pointer, 14 when pressed.
TEST(ThinCombo, ArrowAreaFollowsThePointerState) {
    ThinCombo combo;
    combo.setArrowColour(Rgb{200, 0, 0});
    const Font font = plainFont(Rgb{0, 0, 0});
    for (const auto& [pointer, fromRight] :
         {std::pair{PointerNormal, 15}, std::pair{PointerOver, 16}, std::pair{PointerPressed, 14}}) {
        ImageSurface surface(100, 26);
        combo.paint(surface, Rect{0, 0, 100, 26}, pointer, u"", font, true);
        // The separating line runs from 2 below the top to 2 above the bottom.
        EXPECT_EQ(str(surface.pixel(100 - fromRight, 2)), "200,0,0") << pointer;
        // In a combo 26 pixels tall, the line's last row is 26 - 1 - 2 = 23, so row 24 must be
        // free of it; the pixel to its left at row 12 must not be red, so the line is one pixel
        // wide.
        EXPECT_EQ(str(surface.pixel(100 - fromRight, 23)), "200,0,0") << pointer;
        EXPECT_NE(str(surface.pixel(100 - fromRight, 24)), "200,0,0") << pointer;
        EXPECT_NE(str(surface.pixel(100 - fromRight - 1, 12)), "200,0,0") << pointer;
    }
}

} // namespace
} // namespace s::gui::drawer
