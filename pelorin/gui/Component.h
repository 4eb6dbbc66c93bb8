// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/Object.h"
#include "pelorin/gui/Events.h"
#include "platform/MessageBox.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The toolkit's component model. A component keeps its own geometry, size
// hints and state, and owns at most one QWidget peer: the peer is created
// when the component is attached to a parent that has one, and destroyed
// when it is detached or the component is reset. Everything works without a
// peer (geometry is only stored), which is how layouts are tested.
//
// All of it runs on the thread that owns the window.
namespace s::gui {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class Redraw { No, Yes };

// The axis along which a spacer-like component takes no room in a box of the
// other orientation; None for every ordinary component.
enum class StretchAxis { None = -1, Horizontal = 0, Vertical = 1 };

// How a container arranges its children, as seen by a child's size hints.
enum class LayoutAxis { None = -1, Horizontal = 0, Vertical = 1 };

// Texts by id, for captions that follow the window's language. The
// application adapts its localizer to this.
class ITextSource {
public:
    virtual ~ITextSource() = default;
    virtual std::u16string text(std::int32_t id) = 0;
    // The English text of the id (for keyboard mnemonics of captions in
    // scripts without letters); empty when unknown.
    virtual std::u16string englishText(std::int32_t) { return {}; }
    // A text that is no text of the source but holds numbers (a row
    // "48,000 Hz"), written with the current language's digits and marks.
    virtual std::u16string numberText(std::u16string_view english) { return std::u16string(english); }
};

class FontSetting;
class IWindow;

namespace drawer {
class Skinner;
class ISkin;
} // namespace drawer

class IComponent : public events::IEventListener, public base::IPoolable {
public:
    void onEvent(base::IObject* source, int value) override = 0;

    virtual int getX() const = 0;
    virtual void setX(int x) = 0;
    virtual int getY() const = 0;
    virtual void setY(int y) = 0;
    // The peer's origin on the screen; without a peer, origin + position.
    virtual int screenX() const = 0;
    virtual int screenY() const = 0;
    virtual bool containsScreenPoint(int x, int y) const = 0;
    virtual int getWidth() const = 0;
    virtual void setWidth(int w) = 0;
    virtual int getHeight() const = 0;
    virtual void setHeight(int h) = 0;
    // The area inside the margins; the whole size for non-containers.
    virtual int innerWidth() const = 0;
    virtual void setInnerWidth(int w) = 0;
    virtual int innerHeight() const = 0;
    virtual void setInnerHeight(int h) = 0;
    // Geometry never raises or activates a peer. While frozen the values are
    // only recorded and applied once at unfreeze.
    virtual void setPosition(int x, int y) = 0;
    virtual void setSize(int w, int h) = 0;
    virtual void setBounds(int x, int y, int w, int h) = 0;
    virtual int originX() const = 0;
    virtual int originY() const = 0;
    virtual void setOrigin(int ox, int oy) = 0;
    virtual void moveOrigin(int dx, int dy) = 0;

    virtual int minimumWidth() const = 0;
    virtual int minimumHeight() const = 0;
    virtual int minimumWidthForLayout() const = 0;
    virtual int minimumHeightForLayout() const = 0;
    virtual int preferredWidth() const = 0;
    virtual int preferredHeight() const = 0;
    virtual int preferredWidthForLayout() const = 0;
    virtual int preferredHeightForLayout() const = 0;

    // Shown and created.
    virtual bool isVisible() const = 0;
    // The flag alone, whether created or not.
    virtual bool visibleFlag() const = 0;
    virtual void setVisible(bool show, Redraw redraw = Redraw::Yes) = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool on) = 0;
    // Only text fields and combo boxes keep this; false and no-op elsewhere.
    virtual bool isEditable() const = 0;
    virtual void setEditable(bool on) = 0;
    virtual void centreInParent() = 0;
    virtual void centreHorizontally() = 0;
    virtual void centreVertically() = 0;

    virtual Rgb getBackgroundColour() const = 0;
    virtual bool isTransparent() const = 0;
    virtual void setTransparent(Redraw redraw = Redraw::Yes) = 0;
    virtual void setBackgroundWhite(Redraw redraw = Redraw::Yes) = 0;
    virtual void setBackgroundSystem(Redraw redraw = Redraw::Yes) = 0;
    virtual void setBackgroundBlack(Redraw redraw = Redraw::Yes) = 0;
    virtual void setBackgroundLightCaption(Redraw redraw = Redraw::Yes) = 0;
    virtual void setBackgroundColour(int r, int g, int b, Redraw redraw = Redraw::Yes) = 0;

    virtual IWindow* getWindow() const = 0;
    virtual IComponent* getParent() const = 0;
    // Attaches under parent (creating the peer when the parent has one), or
    // detaches with null (the peer is destroyed, parent and window forgotten).
    virtual void setParent(IComponent* parent) = 0;
    // Containers: append and, when created, create the child and lay out.
    virtual void addChild(IComponent* child) = 0;
    virtual void removeChild(IComponent* child) = 0;
    virtual void removeAllChildren() = 0;
    virtual bool isContainer() const = 0;
    virtual void redrawRect(int x, int y, int w, int h) = 0;
    virtual void redraw() = 0;
    // setSize with each axis clamped between minimum and preferred.
    virtual void setSizeWithin(int w, int h) = 0;
    virtual void layout() = 0;
    virtual int childCount() const = 0;
    virtual IComponent* child(int index) const = 0;
    virtual bool isFrozen() const = 0;
    virtual void freeze() = 0;
    virtual void unfreeze() = 0;

    // How this component, as a container, lays out its children; None for
    // non-containers and arrangements that are neither a row nor a column.
    virtual LayoutAxis layoutAxis() const = 0;
    // The platform peer, null until created.
    virtual QWidget* peer() const = 0;
    // Creates the peer under the parent's peer; false when there is none to
    // create it under or creation failed.
    virtual bool create() = 0;
    // The drawer of this component's kind changed in the window's skin.
    virtual void applySkin(drawer::ISkin* skin) = 0;
};

// What every component needs from its top-level window. The window is
// itself a component (asComponent).
class IWindow {
public:
    virtual ~IWindow() = default;
    virtual IComponent* asComponent() = 0;
    // Null when the window has none.
    virtual ITextSource* textSource() const = 0;
    virtual drawer::Skinner* skinner() const = 0;
    virtual const FontSetting* fontSetting() const = 0;
    // The source of the events told when the language or the font changes.
    virtual base::IObject* languageEvents() = 0;
    virtual base::IObject* fontEvents() = 0;
};

} // namespace s::gui

namespace s::gui::win {

// Where "Window Creation Failed!" goes when a peer cannot be made (none:
// nowhere). Set once by the application.
void setFailureMessages(platform::IMessageBox* messages);

// The state and common behaviour of every component. Concrete controls
// override makePeer (the QWidget they wrap), afterCreate (apply stored state
// and measure) and the hooks they need.
class Component : public IComponent {
public:
    Component() = default;
    ~Component() override;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    void onEvent(base::IObject* source, int value) override;

    int getX() const override { return m_x; }
    void setX(int x) override { setPosition(x, m_y); }
    int getY() const override { return m_y; }
    void setY(int y) override { setPosition(m_x, y); }
    int screenX() const override;
    int screenY() const override;
    bool containsScreenPoint(int x, int y) const override;
    int getWidth() const override { return m_width; }
    void setWidth(int w) override { setSize(w, m_height); }
    int getHeight() const override { return m_height; }
    void setHeight(int h) override { setSize(m_width, h); }
    int innerWidth() const override { return getWidth(); }
    void setInnerWidth(int w) override { setWidth(w); }
    int innerHeight() const override { return getHeight(); }
    void setInnerHeight(int h) override { setHeight(h); }
    void setPosition(int x, int y) override;
    void setSize(int w, int h) override;
    void setBounds(int x, int y, int w, int h) override;
    int originX() const override { return m_originX; }
    int originY() const override { return m_originY; }
    void setOrigin(int ox, int oy) override;
    void moveOrigin(int dx, int dy) override { setOrigin(m_originX + dx, m_originY + dy); }

    int minimumWidth() const override;
    int minimumHeight() const override;
    int minimumWidthForLayout() const override { return minimumWidth(); }
    int minimumHeightForLayout() const override { return minimumHeight(); }
    int preferredWidth() const override;
    int preferredHeight() const override;
    int preferredWidthForLayout() const override { return preferredWidth(); }
    int preferredHeightForLayout() const override { return preferredHeight(); }

    bool isVisible() const override { return m_visible && peer(); }
    bool visibleFlag() const override { return m_visible; }
    void setVisible(bool show, Redraw redraw = Redraw::Yes) override;
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool on) override;
    bool isEditable() const override { return false; }
    void setEditable(bool) override {}
    void centreInParent() override;
    void centreHorizontally() override;
    void centreVertically() override;

    Rgb getBackgroundColour() const override { return m_background; }
    bool isTransparent() const override { return m_transparent; }
    void setTransparent(Redraw redraw = Redraw::Yes) override;
    void setBackgroundWhite(Redraw redraw = Redraw::Yes) override {
        setBackgroundColour(255, 255, 255, redraw);
    }
    void setBackgroundSystem(Redraw redraw = Redraw::Yes) override;
    void setBackgroundBlack(Redraw redraw = Redraw::Yes) override { setBackgroundColour(0, 0, 0, redraw); }
    void setBackgroundLightCaption(Redraw redraw = Redraw::Yes) override;
    void setBackgroundColour(int r, int g, int b, Redraw redraw = Redraw::Yes) override;

    IWindow* getWindow() const override { return m_window; }
    IComponent* getParent() const override { return m_parent; }
    void setParent(IComponent* parent) override;
    void addChild(IComponent*) override {}
    void removeChild(IComponent*) override {}
    void removeAllChildren() override {}
    bool isContainer() const override { return false; }
    void redrawRect(int x, int y, int w, int h) override;
    void redraw() override;
    void setSizeWithin(int w, int h) override;
    void layout() override {}
    int childCount() const override { return 0; }
    IComponent* child(int) const override { return nullptr; }
    bool isFrozen() const override { return m_frozen; }
    void freeze() override { m_frozen = true; }
    void unfreeze() override;
    LayoutAxis layoutAxis() const override { return LayoutAxis::None; }
    QWidget* peer() const override { return m_peer.data(); }
    bool create() override;
    void applySkin(drawer::ISkin*) override {}

    void setMinimumSize(int w, int h);
    void setPreferredSize(int w, int h);
    void setMinimumWidth(int w) { m_minWidth = w; }
    void setMinimumHeight(int h) { m_minHeight = h; }
    void setPreferredWidth(int w) { m_prefWidth = w; }
    void setPreferredHeight(int h) { m_prefHeight = h; }
    int storedMinimumWidth() const { return m_minWidth; }
    int storedMinimumHeight() const { return m_minHeight; }
    int storedPreferredWidth() const { return m_prefWidth; }
    int storedPreferredHeight() const { return m_prefHeight; }
    // Setting a percent clears the fixed value of that axis and the other way
    // round; -1 means none.
    void setPercentWidth(int percent);
    void setPercentHeight(int percent);
    void setFixedWidth(int w);
    void setFixedHeight(int h);
    int percentWidth() const { return m_percentWidth; }
    int percentHeight() const { return m_percentHeight; }
    int fixedWidth() const { return m_fixedWidth; }
    int fixedHeight() const { return m_fixedHeight; }
    StretchAxis stretchAxis() const { return m_stretchAxis; }
    // Swap the width and height hints and make the component horizontal
    // (stretch axis 0) or vertical (1).
    void makeHorizontal() { swapHints(StretchAxis::Horizontal); }
    void makeVertical() { swapHints(StretchAxis::Vertical); }

    std::int32_t textId() const { return m_textId; }

    // What screen readers are told: a QAccessible::Role (-1: the
    // component's own, which is none for plain boxes) and a name (empty:
    // the component's own, its caption for text controls).
    void setAccessibleRole(int role);
    void setAccessibleName(std::u16string_view name);
    int accessibleRole() const { return m_accessibleRole >= 0 ? m_accessibleRole : defaultAccessibleRole(); }
    virtual std::u16string accessibleName() const { return m_accessibleName; }
    // This component's caption names control for screen readers.
    void setCaptionOf(Component& control);

    // How many times the peer (or, without one, the stored placement) was
    // moved or resized: a layout applies each child's rectangle once.
    int placementCount() const { return m_placements; }

    void reset() override;

protected:
    // The peer this component wraps, created under parentWidget.
    virtual QWidget* makePeer(QWidget* parentWidget);
    // Applies stored state to the new peer and measures the content.
    virtual void afterCreate() {}
    // The applied size changed (containers lay out again).
    virtual void onResized() {}
    // The caption or font of the window changed.
    virtual void onLanguageChanged() {}
    virtual void onFontChanged() {}
    // Re-measures and asks the parent to lay out.
    void hintsChanged();
    virtual int defaultAccessibleRole() const { return -1; }
    // Tells the peer's role and name to screen readers (after a change of
    // either).
    void describeToScreenReaders();
    void setTextIdValue(std::int32_t id) { m_textId = id; }
    // The caption for a text id from the window's text source, or none.
    bool textFromWindow(std::u16string& out) const;
    void destroyPeer();
    void applyBackground();
    // Top-level windows are their own window.
    void setWindowValue(IWindow* window) { m_window = window; }
    // The peer was moved or resized by the platform (a top-level window by
    // its user): store the values without placing the peer again.
    void adoptPeerGeometry(int x, int y, int w, int h);

private:
    void place();
    void swapHints(StretchAxis axis);
    bool parentLaysOut(LayoutAxis axis) const;

    IWindow* m_window = nullptr;
    IComponent* m_parent = nullptr;
    QPointer<QWidget> m_peer;
    int m_x = 0;
    int m_y = 0;
    int m_originX = 0;
    int m_originY = 0;
    int m_width = 0;
    int m_height = 0;
    int m_appliedWidth = 0;
    int m_appliedHeight = 0;
    int m_placements = 0;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_frozen = false;
    bool m_dirty = false;
    bool m_transparent = true;
    Rgb m_background{};
    int m_minWidth = 0;
    int m_minHeight = 0;
    int m_prefWidth = 0;
    int m_prefHeight = 0;
    int m_percentWidth = -1;
    int m_percentHeight = -1;
    int m_fixedWidth = -1;
    int m_fixedHeight = -1;
    StretchAxis m_stretchAxis = StretchAxis::None;
    std::int32_t m_textId = -1;
    int m_accessibleRole = -1;
    std::u16string m_accessibleName;
    Component* m_captionOf = nullptr;
    Component* m_captionedBy = nullptr;
};

} // namespace s::gui::win

#include "pelorin/base/EasyPooler.h"

// The object basis of a pooled toolkit class: its class-name text, a new
// instance from its class pool, and release back to that pool.
#define S_GUI_POOLED_CLASS(Type, name)                                                                       \
    const char16_t* className() const override {                                                             \
        return name;                                                                                         \
    }                                                                                                        \
    ::s::base::IObject* newInstance() const override {                                                       \
        return ::s::thread::ClassPool<Type>::take();                                                         \
    }                                                                                                        \
    void release() override {                                                                                \
        ::s::thread::ClassPool<Type>::give(this);                                                            \
    }
