// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/gui/Component.h"
#include "pelorin/gui/LayoutAlgorithms.h"

#include <optional>
#include <vector>

namespace s::gui::win {
class Box;
} // namespace s::gui::win

namespace s::gui {

// Arranges a box's children instead of the box's own mode.
class ILayoutManager : public base::IObject {
public:
    virtual void layout(win::Box& box) = 0;
    // The orientation a child's stretch axis is measured against.
    virtual LayoutAxis axis() const { return LayoutAxis::None; }
};

enum class BoxMode { Row = 0, Column = 1, Flow = 2, Pile = 3 };

} // namespace s::gui

namespace s::gui::win {

class PeerWidget;

// A container that places its children in a row, a column, wrapping rows or
// a pile, inside its margins, and derives its own size hints from them so
// that boxes nest. Children are placed with their origin at the box's
// top-left margin corner.
//
// Layout runs when the box is resized, a child is added or removed (once the
// box has a peer), a layout property changes, or a child asks for it after
// re-measuring; re-entry is cut at depth 2. Layout listeners are told with
// value 3 after every layout.
class Box : public Component {
public:
    Box() = default;
    ~Box() override;
    S_GUI_POOLED_CLASS(Box, u"s_gui_win_Box")
    void reset() override;

    int innerWidth() const override;
    void setInnerWidth(int w) override;
    int innerHeight() const override;
    void setInnerHeight(int h) override;
    int minimumWidth() const override;
    int minimumHeight() const override;
    int minimumWidthForLayout() const override;
    int minimumHeightForLayout() const override;
    int preferredWidth() const override;
    int preferredHeight() const override;
    int preferredWidthForLayout() const override;
    int preferredHeightForLayout() const override;

    void addChild(IComponent* child) override;
    void removeChild(IComponent* child) override;
    void removeAllChildren() override;
    bool isContainer() const override { return true; }
    void layout() override;
    int childCount() const override { return static_cast<int>(m_children.size()); }
    IComponent* child(int index) const override;
    LayoutAxis layoutAxis() const override;

    // Without a manager of its own the box answers the process-wide FlowH.
    ILayoutManager* getLayoutManager() const;
    void setLayoutManager(ILayoutManager* manager);
    void setHorizontalGap(int gap);
    void setVerticalGap(int gap);
    int horizontalGap() const { return m_hGap; }
    int verticalGap() const { return m_vGap; }
    void setLeftMargin(int m);
    void setRightMargin(int m);
    void setTopMargin(int m);
    void setBottomMargin(int m);
    void setLeftRightMargins(int m);
    void setTopBottomMargins(int m);
    void setMargins(int m);
    int leftMargin() const { return m_left; }
    int rightMargin() const { return m_right; }
    int topMargin() const { return m_top; }
    int bottomMargin() const { return m_bottom; }
    void alignTop() { setVerticalAlignment(layout::VAlign::Top); }
    void alignMiddle() { setVerticalAlignment(layout::VAlign::Middle); }
    void alignBottom() { setVerticalAlignment(layout::VAlign::Bottom); }
    void alignLeft() { setHorizontalAlignment(layout::HAlign::Left); }
    void alignCentre() { setHorizontalAlignment(layout::HAlign::Centre); }
    void alignRight() { setHorizontalAlignment(layout::HAlign::Right); }
    void setHorizontalAlignment(layout::HAlign a);
    void setVerticalAlignment(layout::VAlign a);
    layout::HAlign horizontalAlignment() const { return m_hAlign; }
    layout::VAlign verticalAlignment() const { return m_vAlign; }
    BoxMode getMode() const { return m_mode; }
    void setMode(BoxMode mode);
    void setModeRow() { setMode(BoxMode::Row); }
    void setModeColumn() { setMode(BoxMode::Column); }
    void setModeFlow() { setMode(BoxMode::Flow); }
    void setModePile() { setMode(BoxMode::Pile); }
    enum class Relayout { No, Yes };
    void setPercentSize100() {
        setPercentWidth(100, Relayout::No);
        setPercentHeight(100, Relayout::Yes);
    }
    // With Relayout::Yes the parent lays out again.
    void setPercentWidth(int percent, Relayout relayout);
    void setPercentHeight(int percent, Relayout relayout);
    void setFixedWidth(int w, Relayout relayout);
    void setFixedHeight(int h, Relayout relayout);
    void setMinimumWidthOverride(int w) { m_minWidthOverride = w; }
    void setCollapseWidth(bool on) { m_collapseWidth = on; }
    void setCollapseHeight(bool on) { m_collapseHeight = on; }
    // The colour of a one-pixel frame that the box's peer draws around its
    // background; none until set.
    void setExtraColour(int r, int g, int b);
    std::optional<Rgb> extraColour() const { return m_extraColour; }

    // The value layout listeners are told after every layout of the box.
    static constexpr int kLaidOut = 3;
    void addLayoutListener(events::IEventListener* listener) { m_layoutListeners.add(listener); }
    void removeLayoutListener(events::IEventListener* listener) { m_layoutListeners.remove(listener); }

    // Content hints written by the last layout.
    const layout::Hints& computedHints() const { return m_computed; }
    int layoutDepth() const { return m_depth; }

    // Runs one arrangement over the children (the modes and the layout
    // managers both come here) and stores its computed hints.
    void arrange(BoxMode mode, layout::HAlign a, layout::VAlign b, int hGap, int vGap);

protected:
    QWidget* makePeer(QWidget* parentWidget) override;
    void afterCreate() override;
    void onResized() override { layout(); }

private:
    void relayout() { layout(); }
    int roundedPercent(int whole, int percent) const;

    std::vector<IComponent*> m_children;
    BoxMode m_mode = BoxMode::Row;
    layout::HAlign m_hAlign = layout::HAlign::Left;
    layout::VAlign m_vAlign = layout::VAlign::Top;
    int m_hGap = 0;
    int m_vGap = 0;
    int m_left = 0;
    int m_right = 0;
    int m_top = 0;
    int m_bottom = 0;
    int m_minWidthOverride = -1;
    bool m_collapseWidth = false;
    bool m_collapseHeight = false;
    ILayoutManager* m_manager = nullptr;
    layout::Hints m_computed;
    events::ListenerList m_layoutListeners;
    int m_depth = 0;
    std::optional<Rgb> m_extraColour;
};

// Lays a whole tree out until it settles: every container from the leaves
// up (so that each sees its children's fresh hints), then from the root
// down (so that each works with its final size), repeated while anything
// still moves. The depth cut of a single layout can leave a tree whose
// hints changed in several places half done; this finishes it.
void layoutTree(IComponent& root);

// The layout managers run the box's own arrangements with every parameter 0
// (left and top alignment, no gaps). They are stateless.
class FlowH final : public ILayoutManager {
public:
    void layout(Box& box) override;
    const char16_t* className() const override { return u"s_gui_win_FlowH"; }
    IObject* newInstance() const override { return new FlowH(); }
    static FlowH& shared();
};

class Vertical final : public ILayoutManager {
public:
    void layout(Box& box) override;
    LayoutAxis axis() const override { return LayoutAxis::Vertical; }
    const char16_t* className() const override { return u"s_gui_win_Vertical"; }
    IObject* newInstance() const override { return new Vertical(); }
};

class Pile final : public ILayoutManager {
public:
    void layout(Box& box) override;
    const char16_t* className() const override { return u"s_gui_win_Pile"; }
    IObject* newInstance() const override { return new Pile(); }
};

// An empty component whose hints the caller sets; its stretch axis decides
// in which orientation it takes no room.
class Spacer final : public Component {
public:
    S_GUI_POOLED_CLASS(Spacer, u"s_gui_win_Spacer")
};

} // namespace s::gui::win
