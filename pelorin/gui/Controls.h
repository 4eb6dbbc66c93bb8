// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/gui/Box.h"
#include "pelorin/gui/Drawers.h"
#include "pelorin/gui/Font.h"
#include "pelorin/gui/Peer.h"

#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QColor;
class QPalette;
class QWidget;
class QTimer;

// The text controls of the toolkit: labels, push buttons, check boxes,
// radio buttons, group boxes and text fields. Each keeps its caption, font
// setting and state itself, so everything can be set before its peer
// exists; creation applies it. Controls raise their events with the values
// the rest of the program relies on (click 1, after click 2, press 3,
// checked 1 / unchecked 2, radio 0, text changed 1).
namespace s::gui::win {

// The colour painted behind a component: its own, or the first ancestor's
// that is not transparent, or the background of the window's skin, or the
// desktop's window colour.
Rgb backgroundBehind(const IComponent* component);

// Caption (literal or by text id), font setting and measuring.
class TextControl : public Component, public IPeerHandler {
public:
    void reset() override;

    void setCaption(std::u16string_view caption);
    // -1 for a literal caption; otherwise the caption follows the window's
    // text source and is re-read when the language changes.
    void setCaptionId(std::int32_t id);
    const std::u16string& getCaption() const { return m_caption; }

    FontSetting& fontSetting() { return m_setting; }
    const FontSetting& fontSetting() const { return m_setting; }
    const Font& font() const { return m_font; }
    // Each setter rebuilds the font, re-measures and redraws.
    void setFace(std::u16string_view face);
    void setSizeCode(int code);
    void setTextColour(int r, int g, int b);
    void setSecondColour(int r, int g, int b);
    void setThirdColour(int r, int g, int b);
    void setBold(bool on);
    void setItalic(bool on);
    void setUnderline(bool on);
    void setStrikeOut(bool on);
    void setAntialiased(bool on);
    void setEffect(int effect);

    // The colour painted behind this control: its own, or the first
    // ancestor's that is not transparent, or the window's.
    Rgb effectiveBackground() const;

    bool peerPaint(QWidget&) override { return false; }
    // An explicit name, else the caption.
    std::u16string accessibleName() const override;

protected:
    void afterCreate() override;
    void onLanguageChanged() override;
    void onFontChanged() override;
    // Rebuilds the font from the setting (filled from the window's).
    void rebuildFont();
    // Stores minimum and preferred size from the caption and asks the parent
    // to lay out.
    virtual void measure();
    // Stores the measured hints, raised to the peer's own size hint where
    // the platform paints the control, and asks the parent to lay out.
    void setMeasured(int minW, int minH, int prefW, int prefH);
    // Whether the peer is a platform control whose hint counts.
    virtual bool wantsPeerHint() const { return false; }
    // The caption or font changed: tell the peer.
    virtual void applyCaptionToPeer() {}
    void fontChanged();

    std::u16string m_caption;
    FontSetting m_setting;
    Font m_font;
};

// The keyboard focus mark over a control the toolkit draws: a dotted frame
// around area (the whole widget when null), in every skin.
void paintFocusMark(QWidget& widget, const QRect& area = QRect());

// The palette's link colour, made readable on its window colour where a
// theme leaves Qt's pure blue on a dark background.
QColor readableLink(const QPalette& palette);

class Label final : public TextControl {
public:
    Label();
    ~Label() override;
    S_GUI_POOLED_CLASS(Label, u"s_gui_win_Label")
    void reset() override;

    // From any thread: once the peer exists, a call from another thread is
    // carried to the peer's thread and waits until the text is applied.
    void setText(std::u16string_view text);
    std::u16string getText() const { return m_caption; }
    // Shows text for milliseconds, then the caption that was there before
    // the first of a run of temporary texts.
    void showTemporaryText(std::u16string_view text, int milliseconds);
    void setClickable(bool on);
    bool isClickable() const { return m_clickable; }
    int pointerState() const { return m_pointer; }
    void addClickListener(events::IEventListener* listener) { m_clickListeners.add(listener); }
    // The text drawer; null restores the label's own Basic drawer.
    void setDrawer(drawer::IText* drawer);
    drawer::IText* drawer() const { return m_drawer; }
    void applySkin(drawer::ISkin* skin) override;
    // The settings for disabled and clickable states the drawer fills.
    FontSetting& stateSetting(int slot) { return m_stateSettings[slot]; }
    // Ends a temporary text now (what its timer does).
    void endTemporaryText();

    bool peerPaint(QWidget& widget) override;
    bool peerMousePress(QMouseEvent& event) override;
    bool peerMouseRelease(QMouseEvent& event) override;
    void peerEnter() override;
    void peerLeave() override;
    // A link takes the keyboard focus and opens with Return, Enter or Space.
    bool peerKeyPress(QKeyEvent& event) override;

protected:
    QWidget* makePeer(QWidget* parentWidget) override;
    void afterCreate() override;
    void measure() override;
    int defaultAccessibleRole() const override;
    // A wrapping text measures its height again at its new width.
    void onResized() override;

private:
    void applyText(std::u16string_view text);
    void setPointer(int state);
    void applyClickThrough();

    bool m_clickable = false;
    int m_pointer = 0;
    // The width a wrapping text was last measured at.
    int m_measuredWidth = -1;
    bool m_hasRemembered = false;
    std::u16string m_remembered;
    std::unique_ptr<QTimer> m_timer;
    events::ListenerList m_clickListeners;
    drawer::BasicText m_ownDrawer;
    drawer::IText* m_drawer = nullptr;
    FontSetting m_stateSettings[5];
};

class Button final : public TextControl {
public:
    Button();
    ~Button() override;
    S_GUI_POOLED_CLASS(Button, u"s_gui_win_Button")
    void reset() override;

    void setFramed(bool on);
    bool isFramed() const { return m_framed; }
    void addClickListener(events::IEventListener* l) { m_clickListeners.add(l); }
    void addAfterClickListener(events::IEventListener* l) { m_afterClickListeners.add(l); }
    void addPressListener(events::IEventListener* l) { m_pressListeners.add(l); }
    void setAutoRepeat(bool on) { m_autoRepeat = on; }
    // toggle: clicks invert the checked flag; uncheckable: a checked toggle
    // button may be unchecked by a click; inverted: painted with the checked
    // state inverted; defaultLook: painted as the default button.
    void setToggle(bool toggle, bool uncheckable, bool inverted, bool defaultLook);
    bool isChecked() const { return m_checked; }
    // Redraws only on change.
    void setChecked(bool on);
    int pointerState() const { return m_pointer; }
    void setDrawer(drawer::IButtonDrawer* drawer);
    drawer::IButtonDrawer* drawer() const { return m_drawer; }
    void applySkin(drawer::ISkin* skin) override;
    FontSetting& checkedSetting() { return m_checkedSetting; }

    // What the platform's click, press and release do; public so that tests
    // and keyboard activation take the same path.
    void click();
    void press();
    void releasePointer();

    bool peerPaint(QWidget& widget) override;
    bool peerMousePress(QMouseEvent& event) override;
    bool peerMouseRelease(QMouseEvent& event) override;
    bool peerMouseMove(QMouseEvent& event) override;
    void peerEnter() override;
    void peerLeave() override;

protected:
    int defaultAccessibleRole() const override { return 0x2B; } // QAccessible::PushButton
    bool wantsPeerHint() const override { return true; }
    QWidget* makePeer(QWidget* parentWidget) override;
    void afterCreate() override;
    void measure() override;
    void applyCaptionToPeer() override;

private:
    bool isResizer() const { return m_caption == u"#Resizer"; }
    bool takesNoClicks() const { return m_toggle && m_checked && !m_uncheckable; }
    void applyClickability();

    int m_pointer = 0;
    bool m_framed = true;
    bool m_toggle = false;
    bool m_uncheckable = false;
    bool m_inverted = false;
    bool m_defaultLook = false;
    bool m_checked = false;
    bool m_autoRepeat = false;
    events::ListenerList m_clickListeners;
    events::ListenerList m_afterClickListeners;
    events::ListenerList m_pressListeners;
    drawer::IButtonDrawer* m_drawer = nullptr;
    FontSetting m_checkedSetting;
    std::unique_ptr<QTimer> m_repeat;
    QPoint m_dragStart;
    QSize m_dragWindowSize;
};

// Check-box wiring and the listener lists shared by check boxes and radio
// buttons.
class CheckControl : public TextControl {
public:
    void reset() override;
    void addCheckedListener(events::IEventListener* l) { m_checkedListeners.add(l); }
    void addUncheckedListener(events::IEventListener* l) { m_uncheckedListeners.add(l); }
    void enableWhenChecked(IComponent* target);
    void disableWhenUnchecked(IComponent* target);
    void enableWhenUnchecked(IComponent* target);
    void disableWhenChecked(IComponent* target);
    // enableWhenChecked + disableWhenUnchecked.
    void enabledOnlyWhileChecked(IComponent* target);
    // enableWhenUnchecked + disableWhenChecked.
    void enabledOnlyWhileUnchecked(IComponent* target);

protected:
    bool wantsPeerHint() const override { return true; }
    events::ListenerList m_checkedListeners;
    events::ListenerList m_uncheckedListeners;

private:
    std::unique_ptr<events::Enabler> m_enableChecked;
    std::unique_ptr<events::Disabler> m_disableUnchecked;
    std::unique_ptr<events::Enabler> m_enableUnchecked;
    std::unique_ptr<events::Disabler> m_disableChecked;
};

class CheckBox final : public CheckControl {
public:
    S_GUI_POOLED_CLASS(CheckBox, u"s_gui_win_CheckBox")
    void reset() override;
    bool isChecked() const { return m_checked; }
    // Raises checked (1) or unchecked (2), also when the state is the same,
    // so that wired targets always follow the box.
    void setChecked(bool on);
    // Changes the mark only.
    void setCheckedSilently(bool on);
    void setDrawer(drawer::ICheckBoxDrawer* drawer);
    void applySkin(drawer::ISkin* skin) override;

    bool peerPaint(QWidget& widget) override;

protected:
    int defaultAccessibleRole() const override { return 0x2C; } // QAccessible::CheckBox
    QWidget* makePeer(QWidget* parentWidget) override;
    void afterCreate() override;
    void measure() override;
    void applyCaptionToPeer() override;

private:
    void userToggled(bool on);

    bool m_checked = false;
    drawer::ICheckBoxDrawer* m_drawer = nullptr;
};

class RadioButton final : public CheckControl {
public:
    S_GUI_POOLED_CLASS(RadioButton, u"s_gui_win_RadioButton")
    void reset() override;
    bool isChecked() const { return m_checked; }
    // Raises value 0 on the checked or unchecked list when notify is set.
    void setChecked(bool on, bool notify = true);
    void setDrawer(drawer::IRadioButtonDrawer* drawer);
    void applySkin(drawer::ISkin* skin) override;

    bool peerPaint(QWidget& widget) override;

protected:
    int defaultAccessibleRole() const override { return 0x2D; } // QAccessible::RadioButton
    QWidget* makePeer(QWidget* parentWidget) override;
    void afterCreate() override;
    void measure() override;
    void applyCaptionToPeer() override;

private:
    void stateChanged(bool on);

    bool m_checked = false;
    bool m_notify = true;
    drawer::IRadioButtonDrawer* m_drawer = nullptr;
};

// A box with a captioned frame around its content.
class GroupBox final : public Box, public IPeerHandler {
public:
    GroupBox();
    S_GUI_POOLED_CLASS(GroupBox, u"s_gui_win_GroupBox")
    void reset() override;
    void setCaption(std::u16string_view caption);
    void setCaptionId(std::int32_t id);
    const std::u16string& getCaption() const { return m_caption; }
    FontSetting& fontSetting() { return m_setting; }
    void setDrawer(drawer::IGroupBoxDrawer* drawer);
    void applySkin(drawer::ISkin* skin) override;

    bool peerPaint(QWidget& widget) override;

protected:
    QWidget* makePeer(QWidget* parentWidget) override;
    void afterCreate() override;
    void onLanguageChanged() override;

private:
    void updateMargins();

    std::u16string m_caption;
    std::int32_t m_textIdOfCaption = -1;
    FontSetting m_setting;
    drawer::ThinGroupBox m_ownDrawer;
    drawer::IGroupBoxDrawer* m_drawer = nullptr;
};

class TextField final : public TextControl {
public:
    S_GUI_POOLED_CLASS(TextField, u"s_gui_win_TextField")
    void reset() override;
    std::u16string getText() const;
    void setText(std::u16string_view text);
    bool isEditable() const override { return m_editable; }
    void setEditable(bool on) override;
    void selectAll();
    void addChangeListener(events::IEventListener* l) { m_changeListeners.add(l); }
    void setChangeNotification(bool on) { m_notify = on; }

protected:
    int defaultAccessibleRole() const override { return 0x2A; } // QAccessible::EditableText
    QWidget* makePeer(QWidget* parentWidget) override;
    void afterCreate() override;
    void measure() override;

private:
    bool m_editable = true;
    bool m_notify = true;
    events::ListenerList m_changeListeners;
};

} // namespace s::gui::win
