// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Box.h"

#include "pelorin/gui/Drawers.h"
#include "pelorin/gui/Peer.h"
#include "pelorin/gui/internal/QtText.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace s::gui::win {

namespace {

// A box's widget: its palette fills the background; a box given an extra
// colour is painted whole, with a plain border of that colour.
class BoxPeer final : public QWidget, public IPeerLink {
public:
    // Keeps a pointer to its box that forgetComponent clears, so painting after the box is gone
    // draws nothing.
    BoxPeer(const Box& box, QWidget* parent) : QWidget(parent), m_box(&box) {}
    void forgetComponent() override { m_box = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {
        const std::optional<Rgb> frame = m_box ? m_box->extraColour() : std::nullopt;
        if (!frame)
            return;
        // Paints through the helper on the box's background colour, then draws a square-cornered
        // plain border around the rect. The extra colour is used both as the border colour and as
        // the paint call's colour argument.
        internal::paintThrough(*this, m_box->getBackgroundColour(),
                               [&](drawer::ImageSurface& surface, const drawer::Rect& rect) {
                                   drawer::PlainBorder border;
                                   border.setColour(*frame);
                                   border.paint(surface, rect, drawer::LookRaised, drawer::CornerSquare,
                                                *frame);
                               });
    }

private:
    const Box* m_box;
};

} // namespace

Box::~Box() {
    // Children belong to whoever made them; they only forget this box.
    for (IComponent* child : m_children)
        child->setParent(nullptr);
}

// Returns the box to a fresh row layout with no children, margins, gaps, manager, listeners or
// extra colour. Children are detached first, while the old layout state is still in place.
void Box::reset() {
    removeAllChildren();
    Component::reset();
    m_mode = BoxMode::Row;
    m_hAlign = layout::HAlign::Left;
    m_vAlign = layout::VAlign::Top;
    m_hGap = m_vGap = 0;
    m_left = m_right = m_top = m_bottom = 0;
    m_minWidthOverride = -1;
    m_collapseWidth = m_collapseHeight = false;
    m_manager = nullptr;
    m_computed = {};
    m_layoutListeners.clear();
    m_depth = 0;
    m_extraColour = {};
}

int Box::innerWidth() const {
    return getWidth() - m_left - m_right;
}

void Box::setInnerWidth(int w) {
    setWidth(w + m_left + m_right);
}

int Box::innerHeight() const {
    return getHeight() - m_top - m_bottom;
}

void Box::setInnerHeight(int h) {
    setHeight(h + m_top + m_bottom);
}

// Rounds half away from zero: 50 percent of an inner width of 333 gives 166.5, returned as 167.
int Box::roundedPercent(int whole, int percent) const {
    return static_cast<int>(std::lround(static_cast<double>(whole) * percent / 100.0));
}

int Box::minimumWidth() const {
    if (m_collapseWidth)
        return 0;
    if (fixedWidth() >= 0)
        return fixedWidth();
    // Margins plus the content minimum, raised to the override when one is set. Margins 4 and 4,
    // content 100 and override 120 give max(108, 120) = 120.
    const int value = m_left + m_right + m_computed.minW;
    return m_minWidthOverride >= 0 ? std::max(value, m_minWidthOverride) : value;
}

int Box::minimumHeight() const {
    if (m_collapseHeight)
        return 0;
    if (fixedHeight() >= 0)
        return fixedHeight();
    return m_top + m_bottom + m_computed.minH;
}

int Box::preferredWidth() const {
    if (fixedWidth() >= 0)
        return fixedWidth();
    if (percentWidth() >= 0 && getParent())
        return roundedPercent(getParent()->innerWidth(), percentWidth());
    // Order of precedence: a fixed size, then a percent of the parent's inner width, then the
    // margins plus the larger of the content minimum and the preferred width.
    return m_left + m_right + std::max(m_computed.minW, m_computed.prefW);
}

int Box::preferredHeight() const {
    if (fixedHeight() >= 0)
        return fixedHeight();
    if (percentHeight() >= 0 && getParent())
        return roundedPercent(getParent()->innerHeight(), percentHeight());
    return m_top + m_bottom + std::max(m_computed.minH, m_computed.prefH);
}

int Box::minimumWidthForLayout() const {
    // A collapsed or fixed width is returned whole because it never had the margins added.
    // Otherwise the margins are taken off, leaving the content size.
    if (m_collapseWidth || fixedWidth() >= 0)
        return minimumWidth();
    return minimumWidth() - m_left - m_right;
}

int Box::minimumHeightForLayout() const {
    if (m_collapseHeight || fixedHeight() >= 0)
        return minimumHeight();
    return minimumHeight() - m_top - m_bottom;
}

int Box::preferredWidthForLayout() const {
    if (fixedWidth() >= 0 || (percentWidth() >= 0 && getParent()))
        return preferredWidth();
    return preferredWidth() - m_left - m_right;
}

int Box::preferredHeightForLayout() const {
    if (fixedHeight() >= 0 || (percentHeight() >= 0 && getParent()))
        return preferredHeight();
    return preferredHeight() - m_top - m_bottom;
}

void Box::addChild(IComponent* child) {
    // Null and duplicate children are ignored, so a component appears at most once in the list.
    if (!child || std::ranges::find(m_children, child) != m_children.end())
        return;
    // A component lives in one container at a time.
    if (IComponent* previous = child->getParent())
        previous->removeChild(child);
    m_children.push_back(child);
    child->setParent(this);
    // Before the peer exists the layout waits for afterCreate, which lays the box out once all
    // children are created.
    if (peer())
        layout();
}

void Box::removeChild(IComponent* child) {
    const auto it = std::ranges::find(m_children, child);
    if (it == m_children.end())
        return;
    m_children.erase(it);
    child->setParent(nullptr);
    // The freed space is laid out again at once, whether or not the box has a peer.
    layout();
}

void Box::removeAllChildren() {
    // The list is moved out and cleared before the children are detached, so the box holds no
    // children while they are told. Layout runs only if something was removed.
    const std::vector<IComponent*> children = std::move(m_children);
    m_children.clear();
    for (IComponent* child : children)
        child->setParent(nullptr);
    if (!children.empty())
        layout();
}

IComponent* Box::child(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    return m_children[static_cast<std::size_t>(index)];
}

LayoutAxis Box::layoutAxis() const {
    // A manager's axis takes precedence; without one, Flow and Pile modes report no axis.
    if (m_manager)
        return m_manager->axis();
    switch (m_mode) {
    case BoxMode::Row:
        return LayoutAxis::Horizontal;
    case BoxMode::Column:
        return LayoutAxis::Vertical;
    default:
        return LayoutAxis::None;
    }
}

void Box::layout() {
    // At most two nested calls run. A layout that reports new hints may make the container lay
    // this box out again, and a third entry is dropped.
    if (m_depth >= 2)
        return;
    ++m_depth;
    const layout::Hints before = m_computed;
    // The hints are recomputed from scratch. With no children they stay at their default, so an
    // emptied box reports empty content hints.
    m_computed = {};
    if (!m_children.empty()) {
        if (m_manager)
            m_manager->layout(*this);
        else
            arrange(m_mode, m_hAlign, m_vAlign, m_hGap, m_vGap);
    }
    m_layoutListeners.raise(this, kLaidOut);
    // New content hints change this box's own: its container must make room
    // (the depth cut ends any back and forth).
    if (!(m_computed == before))
        hintsChanged();
    --m_depth;
}

void Box::arrange(BoxMode mode, layout::HAlign a, layout::VAlign b, int hGap, int vGap) {
    // Children are frozen while their bounds change, then unfrozen and redrawn together
    // afterwards. A box that is already frozen skips both steps.
    const bool boxFrozen = isFrozen();
    if (!boxFrozen) {
        for (IComponent* child : m_children)
            child->freeze();
    }

    std::vector<layout::Item> items;
    items.reserve(m_children.size());
    for (IComponent* child : m_children) {
        layout::Item item;
        item.minW = child->minimumWidth();
        item.minH = child->minimumHeight();
        item.prefW = child->preferredWidth();
        item.prefH = child->preferredHeight();
        // The flag, not the peer's state: a box arranges the same whether
        // or not its children have peers yet.
        item.visible = child->visibleFlag();
        item.w = child->getWidth();
        item.h = child->getHeight();
        item.x = child->getX();
        item.y = child->getY();
        items.push_back(item);
    }

    // Layout works in the inner area, margins excluded.
    const layout::Params params{innerWidth(), innerHeight(), a, b, hGap, vGap};
    switch (mode) {
    case BoxMode::Row:
        m_computed = layout::row(items, params);
        break;
    case BoxMode::Column:
        m_computed = layout::column(items, params);
        break;
    case BoxMode::Flow:
        m_computed = layout::flow(items, params);
        break;
    case BoxMode::Pile:
        m_computed = layout::pile(items, params);
        break;
    }

    for (std::size_t i = 0; i < m_children.size(); ++i) {
        IComponent* child = m_children[i];
        const layout::Item& item = items[i];
        // Each child's origin is set to the top-left margin, so positions within the inner area
        // place it correctly in the box. The origin is only set when it differs.
        if (child->originX() != m_left || child->originY() != m_top)
            child->setOrigin(m_left, m_top);
        // The items are read back after the mode's layout function, and their positions and sizes
        // become the child bounds.
        child->setBounds(item.x, item.y, item.w, item.h);
    }

    if (!boxFrozen) {
        for (IComponent* child : m_children) {
            child->unfreeze();
            child->redraw();
        }
    }
}

ILayoutManager* Box::getLayoutManager() const {
    // Never returns null: with no manager set, the shared FlowH is reported.
    return m_manager ? m_manager : &FlowH::shared();
}

void Box::setLayoutManager(ILayoutManager* manager) {
    // Each setter stores its value and calls relayout. Setting a null manager makes layout()
    // arrange by the box's own mode again.
    m_manager = manager;
    relayout();
}

void Box::setHorizontalGap(int gap) {
    m_hGap = gap;
    relayout();
}

void Box::setVerticalGap(int gap) {
    m_vGap = gap;
    relayout();
}

void Box::setLeftMargin(int m) {
    m_left = m;
    relayout();
}

void Box::setRightMargin(int m) {
    m_right = m;
    relayout();
}

void Box::setTopMargin(int m) {
    m_top = m;
    relayout();
}

void Box::setBottomMargin(int m) {
    m_bottom = m;
    relayout();
}

void Box::setLeftRightMargins(int m) {
    m_left = m_right = m;
    relayout();
}

void Box::setTopBottomMargins(int m) {
    m_top = m_bottom = m;
    relayout();
}

void Box::setMargins(int m) {
    m_left = m_right = m_top = m_bottom = m;
    relayout();
}

void Box::setHorizontalAlignment(layout::HAlign a) {
    m_hAlign = a;
    relayout();
}

void Box::setVerticalAlignment(layout::VAlign a) {
    m_vAlign = a;
    relayout();
}

void Box::setMode(BoxMode mode) {
    m_mode = mode;
    relayout();
}

void Box::setPercentWidth(int percent, Relayout relayout) {
    Component::setPercentWidth(percent);
    // A percent or fixed size changes what the parent reads from the size queries, so the parent
    // is laid out when Relayout::Yes is passed and a parent exists.
    if (relayout == Relayout::Yes && getParent())
        getParent()->layout();
}

void Box::setPercentHeight(int percent, Relayout relayout) {
    Component::setPercentHeight(percent);
    if (relayout == Relayout::Yes && getParent())
        getParent()->layout();
}

void Box::setFixedWidth(int w, Relayout relayout) {
    Component::setFixedWidth(w);
    if (relayout == Relayout::Yes && getParent())
        getParent()->layout();
}

void Box::setFixedHeight(int h, Relayout relayout) {
    Component::setFixedHeight(h);
    if (relayout == Relayout::Yes && getParent())
        getParent()->layout();
}

void Box::setExtraColour(int r, int g, int b) {
    // Each channel is narrowed to 8 bits, so values outside 0 to 255 wrap: 256 becomes 0 and -1
    // becomes 255.
    m_extraColour =
        Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
    redraw();
}

QWidget* Box::makePeer(QWidget* parentWidget) {
    return new BoxPeer(*this, parentWidget);
}

void Box::afterCreate() {
    // The first layout of a created box, which addChild defers until the peer exists, runs after
    // the children are created.
    for (IComponent* child : m_children)
        child->create();
    layout();
}

namespace {

// Post-order: the deepest containers lay out first, so each parent reads its children's updated
// hints.
void layoutUp(IComponent& c) {
    for (int i = 0; i < c.childCount(); ++i) {
        if (IComponent* child = c.child(i); child && child->isContainer())
            layoutUp(*child);
    }
    c.layout();
}

// Pre-order: each container lays out before its children, so they are arranged within the size
// their parent just gave them.
void layoutDown(IComponent& c) {
    c.layout();
    for (int i = 0; i < c.childCount(); ++i) {
        if (IComponent* child = c.child(i); child && child->isContainer())
            layoutDown(*child);
    }
}

// Appends six numbers per component in pre-order (position, size and minimum size) as a snapshot
// used to detect change.
void collectBounds(const IComponent& c, std::vector<int>& out) {
    out.insert(out.end(),
               {c.getX(), c.getY(), c.getWidth(), c.getHeight(), c.minimumWidth(), c.minimumHeight()});
    for (int i = 0; i < c.childCount(); ++i) {
        if (const IComponent* child = c.child(i))
            collectBounds(*child, out);
    }
}

} // namespace

// Alternates a bottom-up and a top-down pass up to four times. It returns as soon as a pass leaves
// every snapshot value unchanged, and stops after the fourth pass regardless.
void layoutTree(IComponent& root) {
    std::vector<int> before;
    collectBounds(root, before);
    for (int pass = 0; pass < 4; ++pass) {
        layoutUp(root);
        layoutDown(root);
        std::vector<int> after;
        collectBounds(root, after);
        if (after == before)
            return;
        before = std::move(after);
    }
}

void FlowH::layout(Box& box) {
    // Each fixed manager arranges in its mode with left and top alignment and no gaps, ignoring
    // the box's own alignment and gap settings.
    box.arrange(BoxMode::Flow, layout::HAlign::Left, layout::VAlign::Top, 0, 0);
}

FlowH& FlowH::shared() {
    static FlowH instance;
    return instance;
}

void Vertical::layout(Box& box) {
    box.arrange(BoxMode::Column, layout::HAlign::Left, layout::VAlign::Top, 0, 0);
}

void Pile::layout(Box& box) {
    box.arrange(BoxMode::Pile, layout::HAlign::Left, layout::VAlign::Top, 0, 0);
}

} // namespace s::gui::win
