// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/gui/Font.h"
#include "pelorin/gui/Surface.h"

#include <QRegion>
#include <memory>
#include <string>
#include <string_view>

// Drawers paint components onto a surface. A drawer knows one kind of
// control and holds only colours and style flags; the component passes its
// state (pointer state, checked, enabled, caption, font) on every paint.
// A rectangle without area paints nothing in every drawer.
namespace s::gui::drawer {

// Each channel times factor, truncated, at most 255.
Rgb shade(Rgb base, double factor);

// Pointer states of buttons, labels and combo boxes.
enum PointerState { PointerNormal = 0, PointerOver = 1, PointerPressed = 2 };

// Frame looks of the border drawer.
enum BorderLook { LookRaised = 0, LookFlat = 1, LookSunken = 2, LookFlatClosed = 3 };

// Corner kinds of the border drawer.
enum CornerKind { CornerSquare = 0, CornerCut = 1, CornerRounded = 2 };

// Paints the named glyph ("#Play", "#X", "#Color-FF8800", ...) in colour
// inside rect and answers whether name is a glyph; a name that is none
// paints nothing.
bool paintGlyph(ISurface& surface, const Rect& rect, std::u16string_view name, Rgb colour);
// Needs neither a surface nor a rect, so a caller can ask whether a caption is a glyph name before
// choosing how to paint it.
bool isGlyphName(std::u16string_view name);

// Six pairs of dots on a staircase in the bottom-right corner.
void paintSizeGrip(ISurface& surface, const Rect& rect);

// Drawers are small value-like objects owned by skins or components;
// newInstance gives a new drawer of the same class with default settings.
class IDrawer : public base::IObject {};

// The caller picks the look, the corner kind and the colour on each paint; a border drawer itself
// keeps only style settings.
class IBorder : public IDrawer {
public:
    virtual void paint(ISurface& surface, const Rect& rect, BorderLook look, CornerKind corner,
                       Rgb colour) = 0;
};

// Its one setting is whether the frame is shaded.
class ThinBorder final : public IBorder {
public:
    const char16_t* className() const override { return u"s_gui_drawer_border_win_Thin"; }
    // Gives a ThinBorder with default settings, so shaded is back on; it does not copy this
    // drawer's setting.
    IObject* newInstance() const override { return new ThinBorder(); }
    void paint(ISurface& surface, const Rect& rect, BorderLook look, CornerKind corner, Rgb colour) override;
    void setShaded(bool on) { m_shaded = on; }
    bool shaded() const { return m_shaded; }

private:
    // Shaded by default.
    bool m_shaded = true;
};

// Unlike the other borders it keeps a colour of its own, settable by setColour.
class PlainBorder final : public IBorder {
public:
    const char16_t* className() const override { return u"s_gui_drawer_border_win_Plain"; }
    IObject* newInstance() const override { return new PlainBorder(); }
    // A one-pixel frame in the drawer's own colour.
    void paint(ISurface& surface, const Rect& rect, BorderLook look, CornerKind corner, Rgb colour) override;
    void setColour(Rgb c) { m_colour = c; }
    Rgb colour() const { return m_colour; }

private:
    // Black until setColour is called; newInstance gives a drawer that is black again.
    Rgb m_colour{0, 0, 0};
};

// Holds no fields, so what it paints depends only on the paint arguments.
class UnderWindowMenuBorder final : public IBorder {
public:
    const char16_t* className() const override { return u"s_gui_drawer_border_win_UnderWindowMenu"; }
    IObject* newInstance() const override { return new UnderWindowMenuBorder(); }
    void paint(ISurface& surface, const Rect& rect, BorderLook look, CornerKind corner, Rgb colour) override;
};

// A text drawer both paints text into a rectangle and sizes it, so a component can lay itself out
// with the same drawer that will paint it.
class IText : public IDrawer {
public:
    // Minimum and preferred sizes of a text in pixels; every field is zero until measure fills it.
    struct Measure {
        int minW = 0;
        int minH = 0;
        int prefW = 0;
        int prefH = 0;
    };
    virtual void paint(ISurface& surface, const Rect& rect, std::u16string_view text, const Font& font) = 0;
    // Const, so measuring never changes the drawer's settings and may be called between paints as
    // often as a layout needs.
    virtual Measure measure(std::u16string_view text, const Font& font, int wrapWidth = 0) const = 0;
    // Fills the target settings (own, disabled, clickable normal, under the
    // pointer, pressed; any may be null) from the drawer's five settings,
    // keeping whatever a target set explicitly.
    virtual void apply(FontSetting* own, FontSetting* disabled, FontSetting* clickNormal,
                       FontSetting* clickOver, FontSetting* clickPressed) const = 0;
};

// Keeps five font settings, one per Slot; apply's five targets come in the same order as the
// slots.
class BasicText final : public IText {
public:
    // The enumerators are the indices into m_settings, so only these five values are valid
    // arguments to setting.
    enum Slot { Own = 0, Disabled = 1, ClickNormal = 2, ClickOver = 3, ClickPressed = 4 };

    const char16_t* className() const override { return u"s_gui_drawer_text_win_Basic"; }
    IObject* newInstance() const override { return new BasicText(); }
    void paint(ISurface& surface, const Rect& rect, std::u16string_view text, const Font& font) override;
    Measure measure(std::u16string_view text, const Font& font, int wrapWidth = 0) const override;
    void apply(FontSetting* own, FontSetting* disabled, FontSetting* clickNormal, FontSetting* clickOver,
               FontSetting* clickPressed) const override;

    void setSingleLineCentred(bool on) { m_singleLineCentred = on; }
    bool singleLineCentred() const { return m_singleLineCentred; }
    // Returns a reference, so a skin edits the stored setting in place rather than replacing it.
    FontSetting& setting(Slot slot) { return m_settings[slot]; }
    const FontSetting& setting(Slot slot) const { return m_settings[slot]; }
    // Takes the setting as an argument, so it can answer for any of the five slots or for a
    // setting the drawer does not hold.
    unsigned textFlags(const FontSetting& font) const;

private:
    // Off by default.
    bool m_singleLineCentred = false;
    // Indexed by Slot; each entry starts as a default FontSetting until a skin changes it through
    // setting.
    FontSetting m_settings[5];
};

// Paints a whole window and, separately, builds a region for the same rectangle; createRegion is
// const, so building the region leaves the drawer unchanged.
class IWindowDrawer : public IDrawer {
public:
    virtual void paint(ISurface& surface, const Rect& rect) = 0;
    virtual QRegion createRegion(const Rect& rect) const = 0;
};

// Its settings are the corner rounding of the top and bottom edges, the background and frame
// colours, and a transparency flag.
class ThinWindowDrawer final : public IWindowDrawer {
public:
    const char16_t* className() const override { return u"s_gui_drawer_window_win_Thin"; }
    IObject* newInstance() const override { return new ThinWindowDrawer(); }
    void paint(ISurface& surface, const Rect& rect) override;
    QRegion createRegion(const Rect& rect) const override;
    // 0 square, 1 small rounding, 2 large rounding.
    void setCorners(int top, int bottom) {
        m_topCorners = top;
        m_bottomCorners = bottom;
    }
    void setBackground(Rgb c) { m_background = c; }
    void setFrame(Rgb c) { m_frame = c; }
    void setTransparent(bool on) { m_transparent = on; }
    Rgb background() const { return m_background; }
    Rgb frame() const { return m_frame; }

private:
    // Stored as given; the setter does not check the value against 0 to 2.
    int m_topCorners = 0;
    int m_bottomCorners = 0;
    // White background and black frame by default.
    Rgb m_background{255, 255, 255};
    Rgb m_frame{0, 0, 0};
    bool m_transparent = false;
};

// The per-paint state a component hands to a button drawer; pointer holds a PointerState value
// stored as an int, and the defaults describe a framed, enabled, unchecked button under no
// pointer.
struct ButtonState {
    int pointer = PointerNormal;
    bool framed = true;
    bool enabled = true;
    bool checked = false;
    bool isDefault = false;
};

class IButtonDrawer : public IDrawer {
public:
    // font null: an unchecked button writes no text.
    virtual void paint(ISurface& surface, const Rect& rect, const ButtonState& state,
                       std::u16string_view caption, const Font* font) = 0;
    // The qualified call reaches the free function; an unqualified one would find this member and
    // call itself without end.
    virtual bool paintGlyph(ISurface& surface, const Rect& rect, std::u16string_view name, Rgb colour) {
        return drawer::paintGlyph(surface, rect, name, colour);
    }
};

// Owns its border and both caption drawers by value; the accessors below hand out references so a
// skin can tune them in place.
class ThinButton final : public IButtonDrawer {
public:
    ThinButton();
    const char16_t* className() const override { return u"s_gui_drawer_button_win_Thin"; }
    IObject* newInstance() const override { return new ThinButton(); }
    void paint(ISurface& surface, const Rect& rect, const ButtonState& state, std::u16string_view caption,
               const Font* font) override;

    void setFrameStyle(CornerKind corner) { m_frameStyle = corner; }
    void setPushOffset(bool on) { m_pushOffset = on; }
    void setNormalColour(Rgb c) { m_normal = c; }
    void setDisabledColour(Rgb c) { m_disabled = c; }
    void setCheckedColour(Rgb c) { m_checked = c; }
    void setFillColour(Rgb c) { m_fill = c; }
    Rgb normalColour() const { return m_normal; }
    Rgb disabledColour() const { return m_disabled; }
    Rgb checkedColour() const { return m_checked; }
    Rgb fillColour() const { return m_fill; }
    // The reference points into this button and stays valid only as long as the button lives.
    BasicText& captionText() { return m_caption; }
    BasicText& secondCaptionText() { return m_secondCaption; }
    ThinBorder& border() { return m_border; }

private:
    // Cut corners unless setFrameStyle picks another kind.
    CornerKind m_frameStyle = CornerCut;
    bool m_pushOffset = false;
    // All four colours default to the same grey.
    Rgb m_normal{120, 120, 120};
    Rgb m_disabled{120, 120, 120};
    Rgb m_checked{120, 120, 120};
    Rgb m_fill{120, 120, 120};
    ThinBorder m_border;
    BasicText m_caption;
    BasicText m_secondCaption;
};

// Unlike a button drawer, it takes the font by reference, so a font is always given, and it takes
// enabled as a plain flag.
class ICheckBoxDrawer : public IDrawer {
public:
    virtual void paint(ISurface& surface, const Rect& rect, bool checked, std::u16string_view caption,
                       const Font& font, bool enabled) = 0;
};

class ThinCheckBox final : public ICheckBoxDrawer {
public:
    const char16_t* className() const override { return u"s_gui_drawer_checkbox_win_Thin"; }
    IObject* newInstance() const override { return new ThinCheckBox(); }
    void paint(ISurface& surface, const Rect& rect, bool checked, std::u16string_view caption,
               const Font& font, bool enabled) override;
    void setFrameColour(Rgb c) { m_frame = c; }
    void setTextColour(Rgb c);
    void setDisabledTextColour(Rgb c) { m_disabledText = c; }
    Rgb frameColour() const { return m_frame; }
    Rgb textColour() const { return m_text; }

private:
    // Grey frame, black text and a lighter grey for disabled text by default.
    Rgb m_frame{120, 120, 120};
    Rgb m_text{0, 0, 0};
    Rgb m_disabledText{170, 170, 170};
    // Held by value, so each check box drawer keeps its own caption settings.
    BasicText m_caption;
};

class IRadioButtonDrawer : public IDrawer {
public:
    // scratch: a surface of at least 52 x 52 for the large drawing.
    virtual void paint(ISurface& surface, ISurface& scratch, const Rect& rect, bool checked,
                       std::u16string_view caption, const Font& font, Rgb background, bool enabled) = 0;
};

// The background colour comes from the caller on each paint rather than being stored here.
class ThinRadioButton final : public IRadioButtonDrawer {
public:
    const char16_t* className() const override { return u"s_gui_drawer_radiobutton_win_Thin"; }
    IObject* newInstance() const override { return new ThinRadioButton(); }
    void paint(ISurface& surface, ISurface& scratch, const Rect& rect, bool checked,
               std::u16string_view caption, const Font& font, Rgb background, bool enabled) override;
    void setFrameColour(Rgb c) { m_frame = c; }
    void setDotColour(Rgb c) { m_dot = c; }
    void setTextColour(Rgb c) { m_text = c; }
    void setDisabledTextColour(Rgb c) { m_disabledText = c; }

private:
    // A grey frame with a black dot and text by default; disabled text is a lighter grey.
    Rgb m_frame{120, 120, 120};
    Rgb m_dot{0, 0, 0};
    Rgb m_text{0, 0, 0};
    Rgb m_disabledText{170, 170, 170};
    BasicText m_caption;
};

// pointer takes one of the PointerState values as an int.
class IComboDrawer : public IDrawer {
public:
    virtual void paint(ISurface& surface, const Rect& rect, int pointer, std::u16string_view text,
                       const Font& font, bool enabled) = 0;
};

// Owns a ThinButton and a BasicText by value, so changing this combo's button never touches any
// other button drawer.
class ThinCombo final : public IComboDrawer {
public:
    ThinCombo();
    const char16_t* className() const override { return u"s_gui_drawer_combo_win_Thin"; }
    IObject* newInstance() const override { return new ThinCombo(); }
    void paint(ISurface& surface, const Rect& rect, int pointer, std::u16string_view text, const Font& font,
               bool enabled) override;
    void setArrowColour(Rgb c);
    void setTextColour(Rgb c) { m_text = c; }
    void setSecondTextColour(Rgb c) { m_secondText = c; }
    Rgb arrowColour() const { return m_arrow; }
    Rgb textColour() const { return m_text; }

private:
    // Grey arrow and black texts as in-class defaults.
    Rgb m_arrow{120, 120, 120};
    Rgb m_text{0, 0, 0};
    Rgb m_secondText{0, 0, 0};
    ThinButton m_button;
    BasicText m_textDrawer;
};

class ISliderDrawer : public IDrawer {
public:
    // position within low..high.
    virtual void paint(ISurface& surface, const Rect& rect, int low, int high, int position,
                       bool enabled) = 0;
};

class ThinSlider final : public ISliderDrawer {
public:
    const char16_t* className() const override { return u"s_gui_drawer_slider_win_Thin"; }
    IObject* newInstance() const override { return new ThinSlider(); }
    void paint(ISurface& surface, const Rect& rect, int low, int high, int position, bool enabled) override;
    // Both colours are always set together.
    void setColours(Rgb first, Rgb second) {
        m_first = first;
        m_second = second;
    }
    void setDisabledColour(Rgb c) { m_disabled = c; }

private:
    // A grey, a darker grey and a light grey for the disabled look by default.
    Rgb m_first{120, 120, 120};
    Rgb m_second{68, 68, 68};
    Rgb m_disabled{204, 204, 204};
};

class IGroupBoxDrawer : public IDrawer {
public:
    virtual void paint(ISurface& surface, const Rect& rect, std::u16string_view caption,
                       const Font& font) = 0;
};

// Its settings are a frame colour and two text colours; the caption's font comes from the caller.
class ThinGroupBox final : public IGroupBoxDrawer {
public:
    const char16_t* className() const override { return u"s_gui_drawer_groupbox_win_Thin"; }
    IObject* newInstance() const override { return new ThinGroupBox(); }
    void paint(ISurface& surface, const Rect& rect, std::u16string_view caption, const Font& font) override;
    void setFrameColour(Rgb c) { m_frame = c; }
    // Sets both text colours at once; there is no setter for one alone.
    void setTextColours(Rgb first, Rgb second) {
        m_text = first;
        m_secondText = second;
    }

private:
    // Grey frame and black texts by default.
    Rgb m_frame{120, 120, 120};
    Rgb m_text{0, 0, 0};
    Rgb m_secondText{0, 0, 0};
    BasicText m_caption;
};

// Paints over a rectangle with no state from the component at all.
class IStatusBarDrawer : public IDrawer {
public:
    virtual void paint(ISurface& surface, const Rect& rect) = 0;
};

// Paints nothing: a skinned status bar shows its own background.
class ThinStatusBar final : public IStatusBarDrawer {
public:
    const char16_t* className() const override { return u"s_gui_drawer_statusbar_win_Thin"; }
    IObject* newInstance() const override { return new ThinStatusBar(); }
    void paint(ISurface&, const Rect&) override {}
    void setColour(Rgb c) { m_colour = c; }
    Rgb colour() const { return m_colour; }

private:
    Rgb m_colour{120, 120, 120};
};

// The gradient belonged to an old desktop look that this platform never
// has, so only the grip is painted.
class BasicStatusBar final : public IStatusBarDrawer {
public:
    const char16_t* className() const override { return u"s_gui_drawer_statusbar_win_Basic"; }
    IObject* newInstance() const override { return new BasicStatusBar(); }
    void paint(ISurface& surface, const Rect& rect) override;
    void setGradient(bool on) { m_gradient = on; }
    void setGrip(bool on) { m_grip = on; }

private:
    bool m_gradient = false;
    // Off by default.
    bool m_grip = false;
};

// Holds no settings; every paint draws the size grip in rect.
class BasicResizer final : public IStatusBarDrawer {
public:
    const char16_t* className() const override { return u"s_gui_drawer_statusbar_win_BasicResizer"; }
    IObject* newInstance() const override { return new BasicResizer(); }
    void paint(ISurface& surface, const Rect& rect) override { paintSizeGrip(surface, rect); }
};

// The menu bar's colours: its texts, a line colour and the highlight text.
class BasicMenu final : public IDrawer {
public:
    const char16_t* className() const override { return u"s_gui_drawer_menu_win_Basic"; }
    IObject* newInstance() const override { return new BasicMenu(); }
    FontSetting& firstSetting() { return m_first; }
    FontSetting& secondSetting() { return m_second; }
    void setColour(Rgb c) { m_colour = c; }
    Rgb colour() const { return m_colour; }
    // Sets m_flag1 and m_flag2 together, so a caller always gives both.
    void setFlags(bool first, bool second) {
        m_flag1 = first;
        m_flag2 = second;
    }
    ThinCombo& combo() { return m_combo; }
    BasicText& text() { return m_text; }

private:
    FontSetting m_first;
    FontSetting m_second;
    Rgb m_colour{120, 120, 120};
    // m_flag1 starts false and m_flag2 starts true.
    bool m_flag1 = false;
    bool m_flag2 = true;
    BasicText m_text;
    ThinCombo m_combo;
};

} // namespace s::gui::drawer
