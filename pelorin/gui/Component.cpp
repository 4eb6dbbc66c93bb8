// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Component.h"

#include "pelorin/gui/Accessibility.h"
#include "pelorin/gui/Peer.h"
#include "pelorin/gui/Skin.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>
#include <algorithm>

namespace s::gui::win {

namespace {

// Shared by every component; while it is null, create() reports a failed peer only by returning
// false.
platform::IMessageBox* g_failureMessages = nullptr;

// Lets go of a peer whose component is done with it: the widget stops
// calling back, is hidden at once and deleted by the event loop, so that it
// may be released from inside its own event delivery.
void releaseWidget(QWidget* widget) {
    if (!widget)
        return;
    if (auto* link = dynamic_cast<IPeerLink*>(widget))
        link->forgetComponent();
    // Signals connected to the component's members go with it.
    widget->disconnect();
    if (!widget->parentWidget()) {
        // A top-level window is never removed from inside its own events,
        // and a deferred deletion would outlive a finished event loop.
        delete widget;
        return;
    }
    widget->hide();
    widget->deleteLater();
}

} // namespace

void setFailureMessages(platform::IMessageBox* messages) {
    g_failureMessages = messages;
}

Component::~Component() {
    // A component that dies before its container leaves it first, so the
    // container never holds a dangling child.
    if (m_parent) {
        IComponent* parent = m_parent;
        m_parent = nullptr;
        parent->removeChild(this);
    }
    destroyPeer();
}

void Component::reset() {
    setParent(nullptr);
    // Also needed when setParent returns at once: a component with no parent and no window skips
    // that path but may still own a peer, such as a top-level window.
    destroyPeer();
    m_x = m_y = m_originX = m_originY = m_width = m_height = 0;
    // Zeroed so that the first place() after reuse calls onResized for any non-zero size.
    m_appliedWidth = m_appliedHeight = 0;
    m_placements = 0;
    m_visible = true;
    m_enabled = true;
    m_frozen = m_dirty = false;
    m_transparent = true;
    m_background = {};
    m_minWidth = m_minHeight = m_prefWidth = m_prefHeight = 0;
    // -1 is "none" for percent and fixed hints; a fixed value of 0 is a real size.
    m_percentWidth = m_percentHeight = m_fixedWidth = m_fixedHeight = -1;
    m_stretchAxis = StretchAxis::None;
    m_textId = -1;
    m_accessibleRole = -1;
    m_accessibleName.clear();
    m_captionOf = nullptr;
    m_captionedBy = nullptr;
}

void Component::setAccessibleRole(int role) {
    m_accessibleRole = role;
    // Without a peer nothing is told yet; create() describes the component again once its peer
    // exists.
    describeToScreenReaders();
}

void Component::setAccessibleName(std::u16string_view name) {
    m_accessibleName = std::u16string(name);
    describeToScreenReaders();
}

void Component::setCaptionOf(Component& control) {
    m_captionOf = &control;
    // The back link lets whichever of the two is created later link the pair in create().
    control.m_captionedBy = this;
    // Linked now only when both peers already exist.
    if (m_peer && control.peer())
        gui::win::setCaptionOf(m_peer, control.peer());
}

void Component::describeToScreenReaders() {
    // A negative role means none, so nothing is told; the name is passed with its whitespace
    // collapsed by QString::simplified.
    const int role = accessibleRole();
    if (!m_peer || role < 0)
        return;
    describeForScreenReaders(m_peer, role, QString::fromStdU16String(accessibleName()).simplified());
}

// The event value is ignored; only the attached window's language and font sources lead anywhere,
// and without a window every event is dropped.
void Component::onEvent(base::IObject* source, int) {
    if (!m_window)
        return;
    if (source == m_window->languageEvents())
        onLanguageChanged();
    else if (source == m_window->fontEvents())
        onFontChanged();
}

int Component::screenX() const {
    if (m_peer)
        return m_peer->mapToGlobal(QPoint(0, 0)).x();
    return m_originX + m_x;
}

int Component::screenY() const {
    if (m_peer)
        return m_peer->mapToGlobal(QPoint(0, 0)).y();
    return m_originY + m_y;
}

// The rectangle is half-open and uses the stored size: with left 10 and width 5, x 10 to 14 is
// inside and 15 is not. A hidden or uncreated component contains no point.
bool Component::containsScreenPoint(int x, int y) const {
    if (!isVisible())
        return false;
    const int left = screenX();
    const int top = screenY();
    return x >= left && y >= top && x < left + m_width && y < top + m_height;
}

void Component::setPosition(int x, int y) {
    m_x = x;
    m_y = y;
    // While frozen, nothing reaches the peer; unfreeze replays the stored bounds once.
    if (m_frozen)
        m_dirty = true;
    else
        place();
}

void Component::setSize(int w, int h) {
    m_width = w;
    m_height = h;
    if (m_frozen)
        m_dirty = true;
    else
        place();
}

void Component::setBounds(int x, int y, int w, int h) {
    m_x = x;
    m_y = y;
    m_width = w;
    m_height = h;
    if (m_frozen)
        m_dirty = true;
    else
        place();
}

void Component::setOrigin(int ox, int oy) {
    m_originX = ox;
    m_originY = oy;
    // Going through setPosition keeps the frozen rule for origin changes too.
    setPosition(m_x, m_y);
}

void Component::place() {
    // Counted on every call, with or without a peer.
    ++m_placements;
    if (m_peer) {
        int x = m_x + m_originX;
        // Layouts work left to right; a right-to-left window shows each
        // child at the mirror place within its parent.
        if (const QWidget* parent = m_peer->isWindow() ? nullptr : m_peer->parentWidget();
            parent && parent->layoutDirection() == Qt::RightToLeft)
            x = parent->width() - x - std::max(0, m_width);
        // Negative sizes reach the peer as 0, but the stored values keep them, and the resize
        // check below compares those.
        m_peer->setGeometry(x, m_y + m_originY, std::max(0, m_width), std::max(0, m_height));
        // A window keeps within its minimum and maximum size: what it took
        // is the size, or the layout would work on one it does not have.
        if (m_peer->isWindow()) {
            m_width = m_peer->width();
            m_height = m_peer->height();
        }
    }
    // onResized fires only when the size differs from the last applied one; a pure move never
    // triggers it.
    if (m_width != m_appliedWidth || m_height != m_appliedHeight) {
        m_appliedWidth = m_width;
        m_appliedHeight = m_height;
        onResized();
    }
}

// Turns the peer's coordinates back into ones relative to the origin: origin 5 and peer x 25 store
// x 20. It neither places the peer nor counts a placement.
void Component::adoptPeerGeometry(int x, int y, int w, int h) {
    m_x = x - m_originX;
    m_y = y - m_originY;
    m_width = w;
    m_height = h;
    if (m_width != m_appliedWidth || m_height != m_appliedHeight) {
        m_appliedWidth = m_width;
        m_appliedHeight = m_height;
        onResized();
    }
}

void Component::unfreeze() {
    // Cleared before setBounds, or setBounds would only mark the component dirty again.
    m_frozen = false;
    if (m_dirty) {
        m_dirty = false;
        setBounds(m_x, m_y, m_width, m_height);
    }
}

bool Component::parentLaysOut(LayoutAxis axis) const {
    return m_parent && m_parent->layoutAxis() == axis;
}

int Component::minimumWidth() const {
    // A vertical spacer in a row asks for no width; otherwise a fixed width wins over the minimum.
    if (m_stretchAxis == StretchAxis::Vertical && parentLaysOut(LayoutAxis::Horizontal))
        return 0;
    return m_fixedWidth >= 0 ? m_fixedWidth : m_minWidth;
}

int Component::minimumHeight() const {
    if (m_stretchAxis == StretchAxis::Horizontal && parentLaysOut(LayoutAxis::Vertical))
        return 0;
    return m_fixedHeight >= 0 ? m_fixedHeight : m_minHeight;
}

int Component::preferredWidth() const {
    if (m_stretchAxis == StretchAxis::Vertical && parentLaysOut(LayoutAxis::Horizontal))
        return 0;
    // Order: spacer rule, then fixed, then percent of the parent's current width (integer
    // division: 33 percent of 250 is 82), then the larger of preferred and minimum. A percent is
    // ignored without a parent.
    if (m_fixedWidth >= 0)
        return m_fixedWidth;
    if (m_percentWidth >= 0 && m_parent)
        return m_parent->getWidth() * m_percentWidth / 100;
    return std::max(m_prefWidth, m_minWidth);
}

int Component::preferredHeight() const {
    if (m_stretchAxis == StretchAxis::Horizontal && parentLaysOut(LayoutAxis::Vertical))
        return 0;
    if (m_fixedHeight >= 0)
        return m_fixedHeight;
    if (m_percentHeight >= 0 && m_parent)
        return m_parent->getHeight() * m_percentHeight / 100;
    return std::max(m_prefHeight, m_minHeight);
}

void Component::setMinimumSize(int w, int h) {
    m_minWidth = w;
    m_minHeight = h;
}

void Component::setPreferredSize(int w, int h) {
    m_prefWidth = w;
    m_prefHeight = h;
}

void Component::setPercentWidth(int percent) {
    m_percentWidth = percent;
    // A negative percent clears only itself; it does not bring back an earlier fixed value.
    if (percent >= 0)
        m_fixedWidth = -1;
}

void Component::setPercentHeight(int percent) {
    m_percentHeight = percent;
    if (percent >= 0)
        m_fixedHeight = -1;
}

void Component::setFixedWidth(int w) {
    m_fixedWidth = w;
    if (w >= 0)
        m_percentWidth = -1;
}

void Component::setFixedHeight(int h) {
    m_fixedHeight = h;
    if (h >= 0)
        m_percentHeight = -1;
}

void Component::swapHints(StretchAxis axis) {
    // Every width hint trades places with its height hint; calling it twice swaps them back, but
    // the axis stays the last one given.
    std::swap(m_minWidth, m_minHeight);
    std::swap(m_prefWidth, m_prefHeight);
    std::swap(m_percentWidth, m_percentHeight);
    std::swap(m_fixedWidth, m_fixedHeight);
    m_stretchAxis = axis;
}

void Component::setVisible(bool show, Redraw redraw) {
    // The flag is kept even without a peer, and create() applies it to a child's new peer.
    m_visible = show;
    if (!m_peer)
        return;
    m_peer->setVisible(show);
    if (show && redraw == Redraw::Yes)
        m_peer->update();
}

void Component::setEnabled(bool on) {
    m_enabled = on;
    if (m_peer) {
        m_peer->setEnabled(on);
        m_peer->update();
    }
}

void Component::centreInParent() {
    centreHorizontally();
    centreVertically();
}

void Component::centreHorizontally() {
    // Uses stored sizes and clamps at 0: parent 100 wide and child 140 gives -20, so x becomes 0.
    if (m_parent)
        setPosition(std::max(0, (m_parent->getWidth() - m_width) / 2), m_y);
}

void Component::centreVertically() {
    if (m_parent)
        setPosition(m_x, std::max(0, (m_parent->getHeight() - m_height) / 2));
}

void Component::setTransparent(Redraw redraw) {
    m_transparent = true;
    applyBackground();
    if (redraw == Redraw::Yes)
        this->redraw();
}

void Component::setBackgroundSystem(Redraw redraw) {
    const QColor face = QApplication::palette().color(QPalette::Button);
    setBackgroundColour(face.red(), face.green(), face.blue(), redraw);
}

void Component::setBackgroundLightCaption(Redraw redraw) {
    const QColor caption = QApplication::palette().color(QPalette::Inactive, QPalette::WindowText);
    // Halfway between the inactive text colour and white: channel 0 gives 128, and 255 gives 128 +
    // 127 = 255.
    setBackgroundColour(128 + caption.red() / 2, 128 + caption.green() / 2, 128 + caption.blue() / 2, redraw);
}

void Component::setBackgroundColour(int r, int g, int b, Redraw redraw) {
    m_transparent = false;
    // Each channel is clamped, so 300 becomes 255 and -4 becomes 0.
    m_background = Rgb{static_cast<std::uint8_t>(std::clamp(r, 0, 255)),
                       static_cast<std::uint8_t>(std::clamp(g, 0, 255)),
                       static_cast<std::uint8_t>(std::clamp(b, 0, 255))};
    applyBackground();
    // setTransparent skips this visibility check, but redraw() itself draws only when visible.
    if (redraw == Redraw::Yes && isVisible())
        this->redraw();
}

void Component::applyBackground() {
    if (!m_peer)
        return;
    if (m_transparent) {
        // The palette is left as it was; only the fill is turned off.
        m_peer->setAutoFillBackground(false);
        return;
    }
    QPalette palette = m_peer->palette();
    palette.setColor(QPalette::Window, QColor(m_background.r, m_background.g, m_background.b));
    m_peer->setPalette(palette);
    m_peer->setAutoFillBackground(true);
}

void Component::setParent(IComponent* parent) {
    // Returns at once for the same non-null parent, or for null when already detached (no window).
    // Null with a window still set falls through and clears both.
    if (parent == m_parent && (parent || !m_window))
        return;
    if (!parent) {
        destroyPeer();
        m_parent = nullptr;
        m_window = nullptr;
        return;
    }
    // Moving to another parent first destroys the old peer, so a new one is made under the new
    // parent's peer.
    if (m_parent)
        setParent(nullptr);
    m_parent = parent;
    m_window = parent->getWindow();
    // Without a parent peer, creation is left for a later create() call.
    if (parent->peer())
        create();
}

void Component::redrawRect(int x, int y, int w, int h) {
    // isVisible is true only with a peer. repaint paints at once, where redraw's update waits for
    // the event loop.
    if (isVisible())
        m_peer->repaint(x, y, w, h);
}

void Component::redraw() {
    if (isVisible())
        m_peer->update();
}

void Component::setSizeWithin(int w, int h) {
    // The minimum wins when it exceeds the preferred size: minimum 50 and preferred 30 give 50.
    const auto clamp = [](int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); };
    setSize(clamp(w, minimumWidth(), preferredWidth()), clamp(h, minimumHeight(), preferredHeight()));
}

QWidget* Component::makePeer(QWidget* parentWidget) {
    return new QWidget(parentWidget);
}

bool Component::create() {
    // Repeated calls do nothing. A child whose parent has no peer yet fails; a component with no
    // parent is made as a top-level widget.
    if (m_peer)
        return true;
    QWidget* parentWidget = m_parent ? m_parent->peer() : nullptr;
    if (!parentWidget && m_parent)
        return false;
    // Attached before its parent knew its window: learn it now, top-down.
    if (m_parent)
        m_window = m_parent->getWindow();
    QWidget* widget = makePeer(parentWidget);
    if (!widget) {
        if (g_failureMessages) {
            platform::MessageRequest request;
            request.title = u"Error!";
            request.text = u"Window Creation Failed!";
            request.icon = platform::MessageIcon::Warning;
            g_failureMessages->show(request);
        }
        return false;
    }
    // Stored before afterCreate and describeToScreenReaders, which both reach the peer through
    // peer(). The skin is applied before place(), and the parent lays out only after this peer has
    // its geometry.
    m_peer = widget;
    widget->setEnabled(m_enabled);
    applyBackground();
    afterCreate();
    describeToScreenReaders();
    if (m_captionOf && m_captionOf->peer())
        gui::win::setCaptionOf(widget, m_captionOf->peer());
    if (m_captionedBy && m_captionedBy->peer())
        gui::win::setCaptionOf(m_captionedBy->peer(), widget);
    // A component created under a skinned window wears the current skin.
    if (m_window && m_window->skinner() && m_window->skinner()->currentSkin())
        applySkin(m_window->skinner()->currentSkin());
    place();
    if (m_parent)
        m_parent->layout();
    // A child neither shown nor hidden would show with its window: one made
    // hidden is hidden outright, or it would be seen, take Tab and be read
    // out by screen readers.
    if (parentWidget)
        widget->setVisible(m_visible);
    return true;
}

void Component::hintsChanged() {
    if (m_parent)
        m_parent->layout();
}

bool Component::textFromWindow(std::u16string& out) const {
    if (m_textId < 0 || !m_window || !m_window->textSource())
        return false;
    out = m_window->textSource()->text(m_textId);
    return true;
}

void Component::destroyPeer() {
    // Children first: their widgets die with this one, and a child that
    // still thought it had a peer would not make a new one when attached
    // again.
    for (int i = 0; i < childCount(); ++i) {
        if (auto* c = dynamic_cast<Component*>(child(i)))
            c->destroyPeer();
    }
    if (m_peer) {
        QWidget* widget = m_peer.data();
        m_peer = nullptr;
        releaseWidget(widget);
    }
    // Zeroed so that the next create's place() calls onResized again.
    m_appliedWidth = m_appliedHeight = 0;
}

} // namespace s::gui::win
