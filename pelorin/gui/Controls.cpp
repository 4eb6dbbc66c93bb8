// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Controls.h"

#include "pelorin/gui/Skin.h"
#include "pelorin/gui/internal/QtText.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <cmath>

namespace s::gui::win {

using internal::fromQString;
using internal::paintThrough;
using internal::toQString;

namespace {

// Alpha is dropped. Qt reports each channel as 0..255, so every value fits the 8-bit casts
// unchanged.
Rgb fromQColor(const QColor& c) {
    return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
               static_cast<std::uint8_t>(c.blue())};
}

// Relative luminance of an sRGB colour. Each 0..1 channel is linearised (a straight segment below
// 0.04045, a 2.4 power curve above it) and then weighted, so black gives 0 and white gives 1.
double luminance(const QColor& c) {
    const auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// Contrast ratio from 1 (equal luminance) up to 21 (black against white). The larger luminance is
// always the numerator, so the order of the two arguments does not matter.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// Draws over whatever the widget has already painted. The peerPaint handlers call it last, and
// only while their widget has focus. A null area means the whole widget.
void paintFocusMark(QWidget& widget, const QRect& area) {
    // The toolkit's own mark, the same under every style and skin: a dotted
    // frame in the text colour, one pixel inside the area.
    QPainter painter(&widget);
    painter.setPen(QPen(widget.palette().color(QPalette::WindowText), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    const QRect frame = area.isNull() ? widget.rect() : area;
    // QRect's right and bottom edges are inclusive, so shrinking by one pixel keeps the one-pixel
    // pen inside the area.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
}

// Returns the palette's link colour, pulled towards white on a dark window or black on a light
// one. It stops once the contrast against the window colour reaches 4.5, or after ten steps.
QColor readableLink(const QPalette& palette) {
    const QColor background = palette.color(QPalette::Window);
    QColor link = palette.color(QPalette::Link);
    // Some themes keep Qt's pure blue on a dark background: it is lightened
    // (or darkened on a light one) until it reads as well as large text must.
    const QColor towards = luminance(background) < 0.5 ? QColor(Qt::white) : QColor(Qt::black);
    // Each step closes a fifth of the remaining gap, so ten steps leave about 0.8^10, roughly 11%,
    // of it. For example, pure blue (0,0,1) moving towards white becomes (0.2,0.2,1) after one
    // step. A colour that already reads well is returned unchanged.
    for (int step = 0; step < 10 && contrast(link, background) < 4.5; ++step)
        link = QColor::fromRgbF(link.redF() + (towards.redF() - link.redF()) * 0.2f,
                                link.greenF() + (towards.greenF() - link.greenF()) * 0.2f,
                                link.blueF() + (towards.blueF() - link.blueF()) * 0.2f);
    return link;
}

// Font state does not survive a reset: the setting is emptied and the font is rebuilt from it
// along with clearing the caption.
void TextControl::reset() {
    Component::reset();
    m_caption.clear();
    m_setting = FontSetting{};
    m_font.create(m_setting);
}

// A literal caption replaces any text id. The id of -1 keeps afterCreate and onLanguageChanged
// from overwriting it with a looked-up string. The peer's text changes first, then accessibility,
// then the size is measured from the new caption, then the control repaints.
void TextControl::setCaption(std::u16string_view caption) {
    m_caption = std::u16string(caption);
    setTextIdValue(-1);
    applyCaptionToPeer();
    describeToScreenReaders();
    measure();
    redraw();
}

// The id is stored even when the lookup fails, so a later afterCreate or language change can still
// fill in the caption. A negative id only clears the id and leaves the current caption as it is.
void TextControl::setCaptionId(std::int32_t id) {
    setTextIdValue(id);
    if (id < 0)
        return;
    std::u16string text;
    if (textFromWindow(text)) {
        m_caption = text;
        applyCaptionToPeer();
        describeToScreenReaders();
        measure();
        redraw();
    }
}

// Only captions that came from an id are fetched again; literal captions (id < 0) stay as they
// are.
void TextControl::onLanguageChanged() {
    std::u16string text;
    if (textId() >= 0 && textFromWindow(text)) {
        m_caption = text;
        applyCaptionToPeer();
        describeToScreenReaders();
        measure();
        redraw();
    }
}

void TextControl::onFontChanged() {
    fontChanged();
}

// An explicitly set accessible name wins; otherwise the caption serves as the name.
std::u16string TextControl::accessibleName() const {
    const std::u16string own = Component::accessibleName();
    return own.empty() ? m_caption : own;
}

// Runs once the peer exists. The font is built and handed to the peer before measuring, so the
// peer's size hint used by setMeasured reflects the real font. Unlike setCaption, this neither
// redraws nor updates screen readers.
void TextControl::afterCreate() {
    std::u16string text;
    if (textId() >= 0 && textFromWindow(text))
        m_caption = text;
    rebuildFont();
    applyCaptionToPeer();
    measure();
}

// Works on a copy, so m_setting keeps only what this control set itself and is never changed by
// the window's setting.
void TextControl::rebuildFont() {
    FontSetting effective = m_setting;
    if (getWindow() && getWindow()->fontSetting())
        effective.fillFrom(*getWindow()->fontSetting());
    m_font.create(effective);
    if (peer())
        peer()->setFont(m_font.qfont());
}

// Shared path for every font setter and for onFontChanged: new font, peer text, size, repaint, in
// that order.
void TextControl::fontChanged() {
    rebuildFont();
    applyCaptionToPeer();
    measure();
    redraw();
}

// Default measurement with the plain text drawer. Label, Button and the check controls measure in
// their own way.
void TextControl::measure() {
    drawer::BasicText text;
    const drawer::IText::Measure m = text.measure(m_caption, m_font);
    setMeasured(m.minW, m.minH, m.prefW, m.prefH);
}

void TextControl::setMeasured(int minW, int minH, int prefW, int prefH) {
    // A platform control needs what its style draws around the text (frame,
    // indicator, padding) at the current font and scale: never less than
    // the peer's own hint.
    if (const QWidget* widget = peer(); widget && wantsPeerHint()) {
        // Example: text measuring 40x14 with a peer hint of 75x23 gives 75x23 for both the minimum
        // and the preferred size.
        const QSize hint = widget->sizeHint();
        minW = std::max(minW, hint.width());
        minH = std::max(minH, hint.height());
        prefW = std::max(prefW, hint.width());
        prefH = std::max(prefH, hint.height());
    }
    // hintsChanged comes after both sizes are set, so it sees the pair together.
    setMinimumSize(minW, minH);
    setPreferredSize(prefW, prefH);
    hintsChanged();
}

// Each generated setter changes one field of the control's own setting and then rebuilds,
// remeasures and redraws through fontChanged.
#define S_FONT_SETTER(name, type, call)                                                                      \
    void TextControl::name(type value) {                                                                     \
        m_setting.call(value);                                                                               \
        fontChanged();                                                                                       \
    }
S_FONT_SETTER(setSizeCode, int, setSizeCode)
S_FONT_SETTER(setBold, bool, setBold)
S_FONT_SETTER(setItalic, bool, setItalic)
S_FONT_SETTER(setUnderline, bool, setUnderline)
S_FONT_SETTER(setStrikeOut, bool, setStrikeOut)
S_FONT_SETTER(setAntialiased, bool, setAntialiased)
S_FONT_SETTER(setEffect, int, setEffect)
#undef S_FONT_SETTER

void TextControl::setFace(std::u16string_view face) {
    m_setting.setFace(face);
    fontChanged();
}

// Each channel is truncated to 8 bits by the cast, so values outside 0..255 wrap; 300, for
// example, becomes 44.
void TextControl::setTextColour(int r, int g, int b) {
    m_setting.setTextColour(
        Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)});
    fontChanged();
}

void TextControl::setSecondColour(int r, int g, int b) {
    m_setting.setSecondColour(
        Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)});
    fontChanged();
}

void TextControl::setThirdColour(int r, int g, int b) {
    m_setting.setThirdColour(
        Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)});
    fontChanged();
}

// Finds the colour a control is composited over. It is the nearest non-transparent component,
// starting with the control itself and walking up its parents. Failing that it is a thin window
// skin's background, then the peer's palette, then the application palette. A null component falls
// straight through to the application palette.
Rgb backgroundBehind(const IComponent* component) {
    for (const IComponent* c = component; c; c = c->getParent()) {
        if (!c->isTransparent())
            return c->getBackgroundColour();
    }
    const IWindow* window = component ? component->getWindow() : nullptr;
    if (window && window->skinner() && window->skinner()->currentSkin()) {
        if (auto* drawer =
                dynamic_cast<drawer::ThinWindowDrawer*>(window->skinner()->currentSkin()->window()))
            return drawer->background();
    }
    // The widget's own palette: a theme or style sheet may give the window
    // other colours than the application's.
    if (const QWidget* widget = component ? component->peer() : nullptr)
        return fromQColor(widget->palette().color(QPalette::Window));
    return fromQColor(QApplication::palette().color(QPalette::Window));
}

Rgb TextControl::effectiveBackground() const {
    return backgroundBehind(this);
}

// The label starts with its own drawer: grey text when disabled, and two blues for a clickable
// label under the pointer and when pressed.
Label::Label() {
    m_drawer = &m_ownDrawer;
    m_ownDrawer.setting(drawer::BasicText::Disabled).setTextColour(Rgb{128, 128, 128});
    m_ownDrawer.setting(drawer::BasicText::ClickOver).setTextColour(Rgb{0, 102, 204});
    m_ownDrawer.setting(drawer::BasicText::ClickPressed).setTextColour(Rgb{0, 51, 153});
}

// The peer is torn down here, while the Label's members are still alive.
Label::~Label() {
    destroyPeer();
}

// The timer is stopped but kept for reuse. A skin drawer set earlier is dropped in favour of the
// label's own drawer.
void Label::reset() {
    TextControl::reset();
    m_clickable = false;
    m_pointer = 0;
    m_measuredWidth = -1;
    m_hasRemembered = false;
    m_remembered.clear();
    if (m_timer)
        m_timer->stop();
    m_clickListeners.clear();
    m_drawer = &m_ownDrawer;
}

// A plain widget: the label paints everything itself in peerPaint.
QWidget* Label::makePeer(QWidget* parentWidget) {
    return new Peer<QWidget>(this, parentWidget);
}

void Label::afterCreate() {
    TextControl::afterCreate();
    applyClickThrough();
}

// The font is rebuilt first so the measurement uses the window's current setting. A single-line
// label takes the drawer's measure as it is.
void Label::measure() {
    rebuildFont();
    drawer::IText::Measure m = m_drawer->measure(m_caption, m_font);
    if (m_font.setting().multiLine()) {
        // A text that wraps wants its whole width, can live with its longest
        // word, and is as tall as its lines at the width it was given.
        const int longestWord = m_drawer->measure(m_caption, m_font, 1).prefW;
        // The width is remembered so onResized only remeasures when it changes. At width 0, before
        // any layout, the unwrapped height is kept.
        m_measuredWidth = getWidth();
        if (m_measuredWidth > 0)
            m.prefH = m_drawer->measure(m_caption, m_font, m_measuredWidth).prefH;
        // Example: a caption 300 wide whose longest word is 80 gets a minimum width of 80. A
        // one-word caption gets a minimum equal to its preferred width.
        m.minW = std::min(m.prefW, longestWord);
        m.minH = m.prefH;
    }
    setMinimumSize(m.minW, m.minH);
    setPreferredSize(m.prefW, m.prefH);
    hintsChanged();
}

// Only wrapping labels depend on their width, and a resize that keeps the same width does not
// remeasure.
void Label::onResized() {
    if (m_font.setting().multiLine() && getWidth() != m_measuredWidth)
        measure();
}

// From another thread, the text is copied, because the view may not outlive the call, and applied
// on the peer's thread. BlockingQueuedConnection makes the caller wait until that is done. Without
// a peer, or on the peer's own thread, the text is applied directly.
void Label::setText(std::u16string_view text) {
    QWidget* widget = peer();
    if (widget && QThread::currentThread() != widget->thread()) {
        std::u16string copy(text);
        QMetaObject::invokeMethod(
            widget, [this, copy] { applyText(copy); }, Qt::BlockingQueuedConnection);
        return;
    }
    applyText(text);
}

// Unlike setCaption, this leaves the peer's own text and the screen reader description alone.
void Label::applyText(std::u16string_view text) {
    m_caption = std::u16string(text);
    setTextIdValue(-1);
    measure();
    redraw();
}

// Repeated calls restart the timer but keep the first remembered caption. The restore therefore
// returns to the text shown before the first temporary one.
void Label::showTemporaryText(std::u16string_view text, int milliseconds) {
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        // The single-shot timer is created on first use and reused afterwards.
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { endTemporaryText(); });
    }
    m_timer->stop();
    if (!m_hasRemembered) {
        m_remembered = m_caption;
        m_hasRemembered = true;
    }
    // applyText clears the text id, so it is put back; a language change after the restore still
    // finds the label's id.
    const std::int32_t id = textId();
    applyText(text);
    setTextIdValue(id);
    m_timer->start(milliseconds);
}

// With nothing remembered, this only stops the timer.
void Label::endTemporaryText() {
    if (m_timer)
        m_timer->stop();
    if (!m_hasRemembered)
        return;
    const std::int32_t id = textId();
    applyText(m_remembered);
    setTextIdValue(id);
    m_remembered.clear();
    m_hasRemembered = false;
}

void Label::setClickable(bool on) {
    m_clickable = on;
    applyClickThrough();
}

void Label::applyClickThrough() {
    // A label that takes no clicks lets them through to the window beneath,
    // which is what lets a window be dragged by its labels.
    if (!peer())
        return;
    // With this attribute set, the label itself receives no mouse events, so press, release and
    // hover handling only happen for clickable labels.
    peer()->setAttribute(Qt::WA_TransparentForMouseEvents, !m_clickable);
    // Tab focus lets the keyboard reach a clickable label and activate it through peerKeyPress.
    peer()->setFocusPolicy(m_clickable ? Qt::TabFocus : Qt::NoFocus);
    describeToScreenReaders();
}

int Label::defaultAccessibleRole() const {
    return m_clickable ? QAccessible::Link : QAccessible::StaticText;
}

// Return, Enter and Space act as a click on a clickable, enabled label. Returning false leaves the
// key to normal handling.
bool Label::peerKeyPress(QKeyEvent& event) {
    if (!m_clickable || !isEnabled())
        return false;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Same event code as the mouse click raised in peerMouseRelease.
        m_clickListeners.raise(this, 1);
        return true;
    default:
        return false;
    }
}

// A null drawer restores the label's own drawer, so m_drawer is never null. The label is
// remeasured because another drawer may size the text differently.
void Label::setDrawer(drawer::IText* drawer) {
    m_drawer = drawer ? drawer : &m_ownDrawer;
    measure();
    redraw();
}

void Label::applySkin(drawer::ISkin* skin) {
    setDrawer(skin ? skin->text() : nullptr);
}

// Pointer states: 0 none, 1 over (peerEnter), 2 pressed (peerMousePress). An unchanged state skips
// the repaint.
void Label::setPointer(int state) {
    if (m_pointer == state)
        return;
    m_pointer = state;
    redraw();
}

bool Label::peerPaint(QWidget& widget) {
    FontSetting own = m_font.setting();
    // A text nobody gave a colour takes the desktop's, so that it stays
    // readable in a dark theme.
    const FontSetting* windowSetting = getWindow() ? getWindow()->fontSetting() : nullptr;
    // Desktop colours apply only when neither the control nor its window set a text colour, and
    // the label is still using its own drawer.
    const bool desktopColours =
        !m_setting.isOverridden(FontSetting::OverrideTextColour) &&
        !(windowSetting && windowSetting->isOverridden(FontSetting::OverrideTextColour)) &&
        m_drawer == &m_ownDrawer;
    if (desktopColours)
        own.setTextColour(fromQColor(widget.palette().color(QPalette::WindowText)));
    // Index 0 is unused. states[1] supplies the disabled colour, and states[2..4] are picked by
    // pointer state 0..2.
    FontSetting states[5];
    m_drawer->apply(&own, &states[1], &states[2], &states[3], &states[4]);
    // Priority: disabled first, then the desktop link colour, then the pointer-state colours.
    if (!isEnabled())
        own.setTextColour(states[1].textColour());
    else if (m_clickable && desktopColours)
        // The desktop's link colour, which its theme keeps readable on its
        // background, dark ones included.
        own.setTextColour(fromQColor(readableLink(widget.palette())));
    else if (m_clickable && !(m_pointer == 0 && m_setting.isOverridden(FontSetting::OverrideTextColour)))
        // A link given its own colour keeps it until the pointer is over it.
        own.setTextColour(states[2 + m_pointer].textColour());
    const Font font(own);
    // The caption is drawn by the current drawer through paintThrough, which is given the colour
    // found behind the label.
    paintThrough(widget, effectiveBackground(), [&](drawer::ImageSurface& surface, const drawer::Rect& rect) {
        m_drawer->paint(surface, rect, m_caption, font);
    });
    if (widget.hasFocus())
        paintFocusMark(widget);
    return true;
}

// A press only arms the click; the click itself happens on release.
bool Label::peerMousePress(QMouseEvent& event) {
    if (!m_clickable || event.button() != Qt::LeftButton)
        return false;
    setPointer(2);
    return true;
}

bool Label::peerMouseRelease(QMouseEvent& event) {
    if (!m_clickable || event.button() != Qt::LeftButton)
        return false;
    // Releasing outside the label cancels the click. The pointer goes back to 0 either way, even
    // if it is still over the label.
    const bool inside = peer() && peer()->rect().contains(event.position().toPoint());
    if (m_pointer == 2 && inside)
        m_clickListeners.raise(this, 1);
    setPointer(0);
    return true;
}

void Label::peerEnter() {
    if (m_clickable)
        setPointer(1);
}

void Label::peerLeave() {
    if (m_clickable)
        setPointer(0);
}

Button::Button() = default;

Button::~Button() {
    destroyPeer();
}

// Back to a framed, non-toggle button with no drawer and no listeners, with any repeat timer
// stopped.
void Button::reset() {
    TextControl::reset();
    m_pointer = 0;
    m_framed = true;
    m_toggle = m_uncheckable = m_inverted = m_defaultLook = false;
    m_checked = false;
    m_autoRepeat = false;
    m_clickListeners.clear();
    m_afterClickListeners.clear();
    m_pressListeners.clear();
    m_drawer = nullptr;
    m_checkedSetting = FontSetting{};
    if (m_repeat)
        m_repeat->stop();
}

// The push button's clicked signal goes to click(), so listeners fire the same way for mouse,
// keyboard and programmatic clicks.
QWidget* Button::makePeer(QWidget* parentWidget) {
    auto* button = new Peer<QPushButton>(this, parentWidget);
    button->setFocusPolicy(Qt::TabFocus);
    QObject::connect(button, &QPushButton::clicked, [this] { click(); });
    return button;
}

void Button::afterCreate() {
    TextControl::afterCreate();
    applyClickability();
}

// Glyph names and resizers are painted by the drawers, so the platform button shows no text for
// them.
void Button::applyCaptionToPeer() {
    if (auto* button = dynamic_cast<QPushButton*>(peer()))
        button->setText(drawer::isGlyphName(m_caption) || isResizer() ? QString() : toQString(m_caption));
}

// Glyph and resizer buttons get a fixed 16x16 minimum and 20x20 preferred size. A text button pads
// its text: text of 40x14 gives a minimum of 52x22 and a preferred 56x22 before setMeasured raises
// them to the peer hint. setMeasured calls hintsChanged itself, hence the early return.
void Button::measure() {
    rebuildFont();
    if (isResizer() || drawer::isGlyphName(m_caption)) {
        setMinimumSize(16, 16);
        setPreferredSize(20, 20);
    } else {
        drawer::BasicText text;
        const drawer::IText::Measure m = text.measure(m_caption, m_font);
        setMeasured(m.minW + 12, m.minH + 8, m.prefW + 16, m.prefH + 8);
        return;
    }
    hintsChanged();
}

void Button::setFramed(bool on) {
    m_framed = on;
    redraw();
}

void Button::setToggle(bool toggle, bool uncheckable, bool inverted, bool defaultLook) {
    m_toggle = toggle;
    m_uncheckable = uncheckable;
    m_inverted = inverted;
    m_defaultLook = defaultLook;
    applyClickability();
    redraw();
}

// The checked state feeds takesNoClicks, so click-through is applied again.
void Button::setChecked(bool on) {
    if (m_checked == on)
        return;
    m_checked = on;
    applyClickability();
    redraw();
}

void Button::applyClickability() {
    if (peer())
        peer()->setAttribute(Qt::WA_TransparentForMouseEvents, takesNoClicks());
}

// A null drawer leaves painting to the push button itself, except for resizers.
void Button::setDrawer(drawer::IButtonDrawer* drawer) {
    m_drawer = drawer;
    redraw();
}

void Button::applySkin(drawer::ISkin* skin) {
    setDrawer(skin ? skin->button() : nullptr);
}

// Click listeners see the state before toggling and after-click listeners see the new one. A
// toggle flips when unchecked, but a checked one stays checked unless it is uncheckable.
void Button::click() {
    m_clickListeners.raise(this, 1);
    if (m_toggle && !(m_checked && !m_uncheckable)) {
        m_checked = !m_checked;
        applyClickability();
        redraw();
    }
    m_afterClickListeners.raise(this, 2);
}

// Press listeners fire once at once. With auto-repeat they fire again after 500 ms, then every 100
// ms while the button stays pressed and under the mouse.
void Button::press() {
    m_pointer = 2;
    redraw();
    m_pressListeners.raise(this, 3);
    if (m_autoRepeat) {
        if (!m_repeat) {
            m_repeat = std::make_unique<QTimer>();
            QObject::connect(m_repeat.get(), &QTimer::timeout, [this] {
                // The first timeout shortens the interval. The start(500) on the next press brings
                // the first delay back.
                m_repeat->setInterval(100);
                // Without a peer there is nothing to test the mouse against, so repeats fire on
                // the pressed state alone.
                if (m_pointer == 2 && (!peer() || peer()->underMouse()))
                    m_pressListeners.raise(this, 3);
            });
        }
        m_repeat->start(500);
    }
}

void Button::releasePointer() {
    if (m_repeat)
        m_repeat->stop();
    m_pointer = 0;
    redraw();
}

// With no drawer and no resizer, returning false lets the push button paint itself.
bool Button::peerPaint(QWidget& widget) {
    if (!m_drawer) {
        if (!isResizer())
            return false;
        paintThrough(widget, effectiveBackground(),
                     [](drawer::ImageSurface& surface, const drawer::Rect& rect) {
                         drawer::paintSizeGrip(surface, rect);
                     });
        return true;
    }
    drawer::ButtonState state;
    // Buttons that take no clicks always draw as pointer 0, so they never show hover or pressed
    // looks.
    state.pointer = takesNoClicks() ? 0 : m_pointer;
    state.framed = m_framed;
    state.enabled = isEnabled();
    // An inverted toggle shows the opposite of its state; the font below still follows the real
    // state.
    state.checked = m_inverted ? !m_checked : m_checked;
    state.isDefault = m_defaultLook;

    FontSetting normal = m_font.setting();
    FontSetting checked = normal;
    // A thin skin button has separate caption texts for the normal and checked looks. Other
    // drawers use the control's setting for both.
    if (auto* thin = dynamic_cast<drawer::ThinButton*>(m_drawer)) {
        thin->captionText().apply(&normal, nullptr, nullptr, nullptr, nullptr);
        thin->secondCaptionText().apply(&checked, nullptr, nullptr, nullptr, nullptr);
    }
    // A text colour set in m_checkedSetting takes priority over the skin's checked caption colour.
    if (m_checkedSetting.isOverridden(FontSetting::OverrideTextColour))
        checked.setTextColour(m_checkedSetting.textColour());
    const Font font(m_checked ? checked : normal);
    paintThrough(widget, effectiveBackground(), [&](drawer::ImageSurface& surface, const drawer::Rect& rect) {
        if (isResizer())
            drawer::paintSizeGrip(surface, rect);
        else
            m_drawer->paint(surface, rect, state, m_caption, &font);
    });
    if (widget.hasFocus())
        paintFocusMark(widget, widget.rect().adjusted(3, 3, -3, -3));
    return true;
}

// A resizer records the global start point and window size, and later moves resize from these.
// Other buttons call press() and return false, so the event still reaches the push button, which
// emits clicked on release.
bool Button::peerMousePress(QMouseEvent& event) {
    if (event.button() != Qt::LeftButton)
        return false;
    if (isResizer()) {
        m_dragStart = event.globalPosition().toPoint();
        m_dragWindowSize = peer()->window()->size();
        m_pointer = 2;
        return true;
    }
    press();
    return false;
}

bool Button::peerMouseMove(QMouseEvent& event) {
    if (isResizer() && m_pointer == 2) {
        const QPoint delta = event.globalPosition().toPoint() - m_dragStart;
        // Example: a 400x300 window dragged by (+30,-10) becomes 430x290. Global positions are
        // used because the grip moves along with the window.
        peer()->window()->resize(m_dragWindowSize + QSize(delta.x(), delta.y()));
        return true;
    }
    return false;
}

// Every left release stops auto-repeat, but only a resizer consumes the event.
bool Button::peerMouseRelease(QMouseEvent& event) {
    if (event.button() != Qt::LeftButton)
        return false;
    releasePointer();
    return isResizer();
}

// Entering does not override the pressed state.
void Button::peerEnter() {
    if (m_pointer == 0) {
        m_pointer = 1;
        redraw();
    }
}

void Button::peerLeave() {
    if (m_pointer == 1) {
        m_pointer = 0;
        redraw();
    }
}

// The lists are cleared before the listener objects are destroyed, so they hold no pointers to
// freed listeners.
void CheckControl::reset() {
    TextControl::reset();
    m_checkedListeners.clear();
    m_uncheckedListeners.clear();
    m_enableChecked.reset();
    m_disableUnchecked.reset();
    m_enableUnchecked.reset();
    m_disableChecked.reset();
}

namespace {

// The listener for a slot is created and registered on first use only. Later calls add targets to
// the same listener rather than registering another.
template <class Listener>
Listener& listenerOn(std::unique_ptr<Listener>& slot, base::IObject* source, events::ListenerList& list) {
    if (!slot) {
        slot = std::make_unique<Listener>(source);
        list.add(slot.get());
    }
    return *slot;
}

} // namespace

void CheckControl::enableWhenChecked(IComponent* target) {
    listenerOn(m_enableChecked, this, m_checkedListeners).addTarget(target);
}

void CheckControl::disableWhenUnchecked(IComponent* target) {
    listenerOn(m_disableUnchecked, this, m_uncheckedListeners).addTarget(target);
}

void CheckControl::enableWhenUnchecked(IComponent* target) {
    listenerOn(m_enableUnchecked, this, m_uncheckedListeners).addTarget(target);
}

void CheckControl::disableWhenChecked(IComponent* target) {
    listenerOn(m_disableChecked, this, m_checkedListeners).addTarget(target);
}

// Checking enables the target and unchecking disables it.
void CheckControl::enabledOnlyWhileChecked(IComponent* target) {
    enableWhenChecked(target);
    disableWhenUnchecked(target);
}

void CheckControl::enabledOnlyWhileUnchecked(IComponent* target) {
    enableWhenUnchecked(target);
    disableWhenChecked(target);
}

void CheckBox::reset() {
    CheckControl::reset();
    m_checked = false;
    m_drawer = nullptr;
}

// toggled fires for user clicks and for any setChecked on the box made without a signal blocker.
QWidget* CheckBox::makePeer(QWidget* parentWidget) {
    auto* box = new Peer<QCheckBox>(this, parentWidget);
    box->setFocusPolicy(Qt::TabFocus);
    QObject::connect(box, &QCheckBox::toggled, [this](bool on) { userToggled(on); });
    return box;
}

// The stored state is pushed to the box with its signals blocked, so the initial state raises no
// listener.
void CheckBox::afterCreate() {
    if (auto* box = dynamic_cast<QCheckBox*>(peer())) {
        const QSignalBlocker blocker(box);
        box->setChecked(m_checked);
    }
    TextControl::afterCreate();
}

void CheckBox::applyCaptionToPeer() {
    if (auto* box = dynamic_cast<QCheckBox*>(peer()))
        box->setText(toQString(m_caption));
}

// The width is the text plus an indicator as wide as the line is tall, plus a sixth of that as a
// gap. Example: text of 60x18 gives 60+18+3 = 81 by 18. The minimum and preferred sizes are the
// same.
void CheckBox::measure() {
    rebuildFont();
    drawer::BasicText text;
    const drawer::IText::Measure m = text.measure(m_caption, m_font);
    const int h = m.prefH;
    setMeasured(m.prefW + h + h / 6, h, m.prefW + h + h / 6, h);
}

// Updates both the stored state and the box, raising no listener.
void CheckBox::setCheckedSilently(bool on) {
    m_checked = on;
    if (auto* box = dynamic_cast<QCheckBox*>(peer())) {
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }
    redraw();
}

// Listeners are raised on every call, even when the state did not change.
void CheckBox::setChecked(bool on) {
    setCheckedSilently(on);
    if (on)
        m_checkedListeners.raise(this, 1);
    else
        m_uncheckedListeners.raise(this, 2);
}

// A user toggle raises the same codes as setChecked: 1 for checked, 2 for unchecked.
void CheckBox::userToggled(bool on) {
    m_checked = on;
    redraw();
    if (on)
        m_checkedListeners.raise(this, 1);
    else
        m_uncheckedListeners.raise(this, 2);
}

void CheckBox::setDrawer(drawer::ICheckBoxDrawer* drawer) {
    m_drawer = drawer;
    redraw();
}

void CheckBox::applySkin(drawer::ISkin* skin) {
    setDrawer(skin ? skin->checkbox() : nullptr);
}

bool CheckBox::peerPaint(QWidget& widget) {
    // Without a drawer, the platform check box paints itself.
    if (!m_drawer)
        return false;
    paintThrough(widget, effectiveBackground(), [&](drawer::ImageSurface& surface, const drawer::Rect& rect) {
        m_drawer->paint(surface, rect, m_checked, m_caption, m_font, isEnabled());
    });
    if (widget.hasFocus())
        paintFocusMark(widget);
    return true;
}

void RadioButton::reset() {
    CheckControl::reset();
    m_checked = false;
    // m_notify is only lowered inside setChecked; otherwise it stays true.
    m_notify = true;
    m_drawer = nullptr;
}

QWidget* RadioButton::makePeer(QWidget* parentWidget) {
    auto* radio = new Peer<QRadioButton>(this, parentWidget);
    radio->setFocusPolicy(Qt::TabFocus);
    QObject::connect(radio, &QRadioButton::toggled, [this](bool on) { stateChanged(on); });
    return radio;
}

void RadioButton::afterCreate() {
    if (auto* radio = dynamic_cast<QRadioButton*>(peer())) {
        const QSignalBlocker blocker(radio);
        radio->setChecked(m_checked);
    }
    TextControl::afterCreate();
}

void RadioButton::applyCaptionToPeer() {
    if (auto* radio = dynamic_cast<QRadioButton*>(peer()))
        radio->setText(toQString(m_caption));
}

// At least 13 px tall. Example: text of 50x11 gives a height of 13 and a width of 50+13+2 = 65.
void RadioButton::measure() {
    rebuildFont();
    drawer::BasicText text;
    const drawer::IText::Measure m = text.measure(m_caption, m_font);
    const int h = std::max(13, m.prefH);
    setMeasured(m.prefW + h + h / 6, h, m.prefW + h + h / 6, h);
}

// Without a peer, only the stored state changes, and listeners fire only on a real change. With a
// peer, the change goes through the radio button, whose toggled signal reaches stateChanged. Qt's
// auto-exclusive handling may uncheck sibling buttons, which report through their own
// stateChanged.
void RadioButton::setChecked(bool on, bool notify) {
    auto* radio = dynamic_cast<QRadioButton*>(peer());
    if (!radio) {
        if (m_checked != on) {
            m_checked = on;
            if (notify)
                (on ? m_checkedListeners : m_uncheckedListeners).raise(this, 0);
        }
        return;
    }
    // m_notify only covers this call. If the state is already the same, Qt emits nothing and no
    // listener is raised.
    m_notify = notify;
    radio->setChecked(on);
    m_notify = true;
}

void RadioButton::stateChanged(bool on) {
    m_checked = on;
    redraw();
    if (m_notify)
        (on ? m_checkedListeners : m_uncheckedListeners).raise(this, 0);
}

void RadioButton::setDrawer(drawer::IRadioButtonDrawer* drawer) {
    m_drawer = drawer;
    redraw();
}

void RadioButton::applySkin(drawer::ISkin* skin) {
    setDrawer(skin ? skin->radiobutton() : nullptr);
}

bool RadioButton::peerPaint(QWidget& widget) {
    if (!m_drawer)
        return false;
    const Rgb background = effectiveBackground();
    paintThrough(widget, background, [&](drawer::ImageSurface& surface, const drawer::Rect& rect) {
        // A fresh scratch surface filled with the background is made for every paint and handed to
        // the drawer along with the target.
        drawer::ImageSurface scratch(52, 52, background);
        m_drawer->paint(surface, scratch, rect, m_checked, m_caption, m_font, background, isEnabled());
    });
    if (widget.hasFocus())
        paintFocusMark(widget);
    return true;
}

GroupBox::GroupBox() {
    // The group box's own drawer is the default, so m_drawer is never null.
    m_drawer = &m_ownDrawer;
    updateMargins();
}

void GroupBox::reset() {
    Box::reset();
    m_caption.clear();
    m_setting = FontSetting{};
    m_drawer = &m_ownDrawer;
    updateMargins();
}

void GroupBox::updateMargins() {
    drawer::BasicText text;
    const drawer::IText::Measure m = text.measure(m_caption.empty() ? u"X" : m_caption, Font(m_setting));
    const int h = m.prefH;
    // The frame is never narrower than its caption.
    setMinimumWidthOverride(m_caption.empty() ? -1 : m.prefW + 20);
    setLeftRightMargins(8);
    setTopMargin(h + 4);
    setBottomMargin(8);
}

void GroupBox::setCaption(std::u16string_view caption) {
    m_caption = std::u16string(caption);
    updateMargins();
    redraw();
}

// The text is looked up at once when the window has a text source. The id is stored either way, so
// afterCreate and a language change can try again. A negative id leaves the caption as it is.
void GroupBox::setCaptionId(std::int32_t id) {
    std::u16string text;
    if (id >= 0 && getWindow() && getWindow()->textSource())
        setCaption(getWindow()->textSource()->text(id));
    m_textIdOfCaption = id;
}

void GroupBox::onLanguageChanged() {
    if (m_textIdOfCaption >= 0)
        setCaptionId(m_textIdOfCaption);
}

void GroupBox::setDrawer(drawer::IGroupBoxDrawer* drawer) {
    m_drawer = drawer ? drawer : &m_ownDrawer;
    redraw();
}

void GroupBox::applySkin(drawer::ISkin* skin) {
    setDrawer(skin ? skin->groupbox() : nullptr);
}

QWidget* GroupBox::makePeer(QWidget* parentWidget) {
    return new Peer<QWidget>(this, parentWidget);
}

// The caption from the id is set, and the margins updated, before Box::afterCreate runs.
void GroupBox::afterCreate() {
    if (m_textIdOfCaption >= 0)
        setCaptionId(m_textIdOfCaption);
    Box::afterCreate();
}

// Always paints through a drawer, its own or the skin's, and always reports the paint as handled.
bool GroupBox::peerPaint(QWidget& widget) {
    const Rgb background = backgroundBehind(this);
    const Font font(m_setting);
    paintThrough(widget, background, [&](drawer::ImageSurface& surface, const drawer::Rect& rect) {
        m_drawer->paint(surface, rect, m_caption, font);
    });
    return true;
}

void TextField::reset() {
    TextControl::reset();
    m_editable = true;
    m_notify = true;
    m_changeListeners.clear();
}

// Every text change, whether typed or from setText, updates m_caption. Listeners hear of it only
// while m_notify is set.
QWidget* TextField::makePeer(QWidget* parentWidget) {
    auto* edit = new Peer<QLineEdit>(this, parentWidget);
    QObject::connect(edit, &QLineEdit::textChanged, [this](const QString& text) {
        m_caption = fromQString(text);
        if (m_notify)
            m_changeListeners.raise(this, 1);
    });
    return edit;
}

// Signals are blocked so the initial text raises no change. The text id lookup of
// TextControl::afterCreate is not used here.
void TextField::afterCreate() {
    if (auto* edit = dynamic_cast<QLineEdit*>(peer())) {
        const QSignalBlocker blocker(edit);
        edit->setText(toQString(m_caption));
        edit->setReadOnly(!m_editable);
    }
    rebuildFont();
    measure();
}

// The height is one line of "X" plus 8, or the peer's hint if that is taller. The width is the
// text plus 12, but at least 50: a caption 100 wide gives 112, an empty one gives 50.
void TextField::measure() {
    drawer::BasicText text;
    const drawer::IText::Measure m = text.measure(u"X", m_font);
    // The height the style's frame needs; the width stays the text's own,
    // as a line edit's hint asks for a fixed number of characters.
    int h = m.prefH + 8;
    if (const QWidget* widget = peer())
        h = std::max(h, widget->sizeHint().height());
    setMinimumSize(50, h);
    setPreferredSize(std::max(50, text.measure(m_caption, m_font).prefW + 12), h);
    hintsChanged();
}

// With a peer, the line edit's text is returned.
std::u16string TextField::getText() const {
    if (auto* edit = dynamic_cast<QLineEdit*>(peer()))
        return fromQString(edit->text());
    return m_caption;
}

// QLineEdit emits textChanged only when the text differs, so repeating the same text with a peer
// raises nothing. Without a peer, listeners fire on every call while m_notify is set.
void TextField::setText(std::u16string_view text) {
    m_caption = std::u16string(text);
    if (auto* edit = dynamic_cast<QLineEdit*>(peer()))
        edit->setText(toQString(text)); // tells the change listeners
    else if (m_notify)
        m_changeListeners.raise(this, 1);
}

void TextField::setEditable(bool on) {
    m_editable = on;
    if (auto* edit = dynamic_cast<QLineEdit*>(peer()))
        edit->setReadOnly(!on);
}

// Does nothing without a peer; with one, it also moves keyboard focus to the field.
void TextField::selectAll() {
    if (auto* edit = dynamic_cast<QLineEdit*>(peer())) {
        edit->setFocus();
        edit->selectAll();
    }
}

} // namespace s::gui::win
