// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/gui/Component.h"

#include <QImage>
#include <string_view>

// What drawers paint on: solid rectangles, single pixels, text, ellipses
// and a scaled copy of another surface. ImageSurface implements it on a
// QImage, which works without a display, so drawers are checked pixel by
// pixel in tests and copied to widgets in one piece when painting.
namespace s::gui {

class Font;

namespace drawer {

// left, top, right, bottom; right and bottom are outside the rectangle.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    Rect inset(int l, int t, int r, int b) const { return Rect{left + l, top + t, right - r, bottom - b}; }
    Rect inset(int n) const { return inset(n, n, n, n); }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// How text is laid out inside its rectangle.
enum TextFlag : unsigned {
    TextSingleLine = 1u << 0,
    TextVCentre = 1u << 1,
    TextHCentre = 1u << 2,
    TextEndEllipsis = 1u << 3,
    TextWordBreak = 1u << 4,
    TextNoPrefix = 1u << 5,
};

struct TextSize {
    int width = 0;
    int height = 0;
};

class ISurface {
public:
    virtual ~ISurface() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Nothing happens for an empty rectangle.
    virtual void fillRect(int x, int y, int w, int h, Rgb colour) = 0;
    virtual void setPixel(int x, int y, Rgb colour) = 0;
    // Text in rect moved by (dx, dy), with a transparent background.
    virtual void drawText(const Rect& rect, std::u16string_view text, const Font& font, unsigned flags,
                          Rgb colour, int dx = 0, int dy = 0) = 0;
    // Ellipse inside the rectangle, filled, without antialiasing.
    virtual void fillEllipse(const Rect& rect, Rgb colour) = 0;
    // Copies from's rectangle into this one's, smoothly scaled.
    virtual void copyScaled(const ISurface& from, const Rect& source, const Rect& target) = 0;
    virtual TextSize measureText(std::u16string_view text, const Font& font, unsigned flags,
                                 int maxWidth = 0) const = 0;
};

class ImageSurface final : public ISurface {
public:
    // w by h in the drawers' coordinates; scale is the device pixels per
    // coordinate (a widget's device pixel ratio), so that what is painted
    // for a high-density screen is as sharp as the screen.
    ImageSurface(int w, int h, Rgb background = Rgb{255, 255, 255}, double scale = 1.0);
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    void fillRect(int x, int y, int w, int h, Rgb colour) override;
    void setPixel(int x, int y, Rgb colour) override;
    void drawText(const Rect& rect, std::u16string_view text, const Font& font, unsigned flags, Rgb colour,
                  int dx = 0, int dy = 0) override;
    void fillEllipse(const Rect& rect, Rgb colour) override;
    void copyScaled(const ISurface& from, const Rect& source, const Rect& target) override;
    TextSize measureText(std::u16string_view text, const Font& font, unsigned flags,
                         int maxWidth = 0) const override;

    // Texts of a right-to-left window: the start of a line is its right
    // end, and file names keep their leading dot (".mp3" stays ".mp3").
    void setRightToLeft(bool on) { m_rightToLeft = on; }
    bool rightToLeft() const { return m_rightToLeft; }

    // The colour at a coordinate (its first device pixel).
    Rgb pixel(int x, int y) const;
    // Fills everything with one colour.
    void clear(Rgb colour);
    const QImage& image() const { return m_image; }

private:
    QImage m_image;
    int m_width;
    int m_height;
    double m_scale;
    bool m_rightToLeft = false;
};

} // namespace drawer
// The text as a right-to-left window shows it readably: each left-to-right
// word (a file name, an extension, a format) keeps its leading "." or "_"
// in front, where the bidirectional algorithm would move it to the word's
// other end.
std::u16string keepLeftToRightWordsWhole(std::u16string_view text);

} // namespace s::gui
