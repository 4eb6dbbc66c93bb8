// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Box.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace s::gui::win {
namespace {

// A plain component with hints set by the test.
class Plain final : public Component {
public:
    // The constructor sets the minimum size first and the preferred size second, so each test
    // chooses exactly the hints the layout code reads.
    Plain(int minW, int minH, int prefW, int prefH) {
        setMinimumSize(minW, minH);
        setPreferredSize(prefW, prefH);
    }
    const char16_t* className() const override { return u"test_Plain"; }
    IObject* newInstance() const override { return nullptr; }
    // release ends with delete this, so it may only be called on an instance made with new.
    void release() override { delete this; }
};

// Creating the root gives the child a peer widget, so geometry can be checked on the real widget.
// The expected rectangle 33,44,7,8 is the origin (3,4) plus the last position (30,40), with the
// last size. Only the final frozen values count, applied in one placement.
TEST(ComponentGeometry, FrozenMovesAreAppliedOnceAtUnfreeze) {
    Box root;
    ASSERT_TRUE(root.create());
    Plain child(10, 10, 10, 10);
    root.addChild(&child);
    ASSERT_NE(child.peer(), nullptr);
    child.setOrigin(3, 4);
    // The baseline is read after setOrigin, so any placement that call made is already counted.
    const int before = child.placementCount();

    child.freeze();
    child.setPosition(10, 20);
    child.setPosition(30, 40);
    child.setSize(7, 8);
    EXPECT_EQ(child.placementCount(), before);
    // While frozen, neither the placement counter nor the peer's geometry moves.
    EXPECT_NE(child.peer()->geometry(), QRect(33, 44, 7, 8));

    child.unfreeze();
    EXPECT_EQ(child.placementCount(), before + 1);
    EXPECT_EQ(child.peer()->geometry(), QRect(33, 44, 7, 8));
    // A second unfreeze without a matching freeze places nothing more.
    child.unfreeze();
    EXPECT_EQ(child.placementCount(), before + 1);
    root.removeAllChildren();
}

// Percent and fixed widths exclude each other: setting one resets the other to -1. 50 percent of
// the parent's 300 gives 150, 10 percent gives 30, and a fixed width of 80 also becomes the
// minimum width.
TEST(ComponentGeometry, PercentThenFixedWidth) {
    Box parent;
    parent.setSize(300, 100);
    Plain child(10, 10, 20, 20);
    parent.addChild(&child);
    child.setPercentWidth(50);
    EXPECT_EQ(child.preferredWidth(), 150);
    child.setFixedWidth(80);
    EXPECT_EQ(child.preferredWidth(), 80);
    EXPECT_EQ(child.minimumWidth(), 80);
    EXPECT_EQ(child.percentWidth(), -1);
    child.setPercentWidth(10);
    EXPECT_EQ(child.fixedWidth(), -1);
    EXPECT_EQ(child.preferredWidth(), 30);
    parent.removeAllChildren();
}

// The percent is taken of the parent's inner width: 305 minus two margins of 2 leaves 301, and
// half of it, 150.5, is expected as 151. Relayout::No keeps the parent from laying out again.
TEST(ComponentGeometry, BoxPercentOfParentInnerWidthIsRounded) {
    Box parent;
    parent.setLeftRightMargins(2);
    parent.setSize(305, 100);
    Box child;
    parent.addChild(&child);
    child.setPercentWidth(50, Box::Relayout::No);
    EXPECT_EQ(child.preferredWidth(), 151);
    child.setFixedWidth(80, Box::Relayout::No);
    EXPECT_EQ(child.preferredWidth(), 80);
    EXPECT_EQ(child.percentWidth(), -1);
    parent.removeAllChildren();
}

// Once the spacer joins the row, minimum width, preferred width and minimum height all read 0,
// whatever hints were set before.
TEST(ComponentGeometry, SpacerTakesNoRoomAcrossItsAxis) {
    Box row;
    row.setModeRow();
    Spacer vertical;
    vertical.setMinimumSize(0, 20);
    vertical.setPreferredSize(0, 40);
    vertical.makeVertical(); // now 20 x 0 minimum, 40 x 0 preferred
    row.addChild(&vertical);
    EXPECT_EQ(vertical.minimumWidth(), 0);
    EXPECT_EQ(vertical.preferredWidth(), 0);
    EXPECT_EQ(vertical.minimumHeight(), 0);

    // The column case mirrors the row: a horizontal spacer there reports zero height.
    Box column;
    column.setModeColumn();
    Spacer horizontal;
    horizontal.setMinimumSize(0, 20);
    horizontal.makeHorizontal();
    column.addChild(&horizontal);
    EXPECT_EQ(horizontal.minimumHeight(), 0);
    EXPECT_EQ(horizontal.preferredHeight(), 0);
    row.removeAllChildren();
    column.removeAllChildren();
}

// In a row 200 wide the two 50-wide siblings leave 100. The spacer's preferred 10000 is cut to
// that 100, so right starts at 50 + 100 = 150.
TEST(ComponentGeometry, SpacerInRowPushesSiblingsApart) {
    Box row;
    row.setSize(200, 20);
    Plain left(50, 20, 50, 20);
    Spacer gap;
    gap.setPreferredSize(10000, 0);
    Plain right(50, 20, 50, 20);
    row.addChild(&left);
    row.addChild(&gap);
    row.addChild(&right);
    row.layout();
    EXPECT_EQ(gap.getX(), 50);
    EXPECT_EQ(gap.getWidth(), 100);
    EXPECT_EQ(right.getX(), 150);
    row.removeAllChildren();
}

// The expected size is the preferred width of 100, which fits within 500, and the minimum height
// of 20, which wins over the limit of 5. Centring then gives y = (60 - 20) / 2 = 20.
TEST(ComponentGeometry, SizeWithinAndCentring) {
    Box parent;
    parent.setSize(80, 60);
    Plain child(20, 20, 100, 30);
    parent.addChild(&child);
    child.setSizeWithin(500, 5);
    EXPECT_EQ(child.getWidth(), 100);
    EXPECT_EQ(child.getHeight(), 20);
    child.centreInParent();
    EXPECT_EQ(child.getX(), 0); // wider than the parent
    EXPECT_EQ(child.getY(), 20);
    parent.removeAllChildren();
}

// Three 40 x 20 children sit in a 200 x 50 root. One setMargins call must place each child exactly
// once, at x = 5 + 40 * i and y = 5.
TEST(BoxLayout, EachChildIsPlacedOncePerLayout) {
    Box root;
    root.setSize(200, 50);
    ASSERT_TRUE(root.create());
    std::vector<std::unique_ptr<Plain>> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(std::make_unique<Plain>(20, 10, 40, 20));
        root.addChild(children.back().get());
    }
    std::vector<int> before;
    for (const auto& child : children)
        before.push_back(child->placementCount());
    root.setMargins(5); // relayouts with new origins and positions
    for (std::size_t i = 0; i < children.size(); ++i) {
        EXPECT_EQ(children[i]->placementCount(), before[i] + 1) << i;
        EXPECT_EQ(children[i]->originX(), 5);
        EXPECT_EQ(children[i]->peer()->geometry(), QRect(5 + 40 * static_cast<int>(i), 5, 40, 20));
    }
    root.removeAllChildren();
}

// Records every event and, when relayout is set, lays that box out again from inside the event,
// which makes layout re-entrant.
class CountingListener final : public events::IEventListener {
public:
    void onEvent(base::IObject* source, int value) override {
        sources.push_back(source);
        values.push_back(value);
        if (relayout)
            relayout->layout();
    }
    const char16_t* className() const override { return u"test_CountingListener"; }
    IObject* newInstance() const override { return nullptr; }
    std::vector<base::IObject*> sources;
    std::vector<int> values;
    Box* relayout = nullptr;
};

// A margin change sends exactly one layout event, with code 3 and the box as source, and moves the
// child's origin to the new top margin.
TEST(BoxLayout, MarginChangeTellsLayoutListenersWithCode3) {
    Box box;
    Plain child(10, 10, 10, 10);
    box.addChild(&child);
    CountingListener listener;
    box.addLayoutListener(&listener);
    box.setTopMargin(4);
    ASSERT_EQ(listener.values.size(), 1u);
    EXPECT_EQ(listener.values[0], 3);
    EXPECT_EQ(listener.sources[0], &box);
    EXPECT_EQ(child.originY(), 4);
    box.removeAllChildren();
}

// The listener lays out again on every event. Only two events arrive, so one nested layout runs
// and the next level is cut off, and the depth is back at 0 afterwards.
TEST(BoxLayout, NestedLayoutIsCutAtDepthTwo) {
    Box box;
    Plain child(10, 10, 10, 10);
    box.addChild(&child);
    CountingListener listener;
    listener.relayout = &box;
    box.addLayoutListener(&listener);
    box.layout();
    EXPECT_EQ(listener.values.size(), 2u);
    EXPECT_EQ(box.layoutDepth(), 0);
    box.removeAllChildren();
}

// Margins wrap the children's hints: minimum width 3+10+4+10+3 = 30, preferred 60, minimum height
// 11. preferredHeightForLayout reports the tallest child's preferred 8 without margins.
TEST(BoxLayout, HintsIncludeMarginsAndNest) {
    Box outer;
    outer.setModeColumn();
    Box inner;
    inner.setMargins(3);
    inner.setHorizontalGap(4);
    Plain a(10, 5, 20, 8);
    Plain b(10, 5, 30, 8);
    inner.addChild(&a);
    inner.addChild(&b);
    outer.addChild(&inner);
    inner.layout();
    EXPECT_EQ(inner.minimumWidth(), 3 + 10 + 4 + 10 + 3);
    EXPECT_EQ(inner.preferredWidth(), 3 + 20 + 4 + 30 + 3);
    EXPECT_EQ(inner.minimumHeight(), 3 + 5 + 3);
    EXPECT_EQ(inner.preferredHeightForLayout(), 8);

    // In the 200-wide column the inner box gets its preferred 60, and the outer box's minimum
    // equals the inner box's minimum of 30.
    outer.setSize(200, 100);
    EXPECT_EQ(inner.getWidth(), 3 + 20 + 4 + 30 + 3);
    EXPECT_EQ(outer.computedHints().minW, 3 + 10 + 4 + 10 + 3);

    // The override of 100 exceeds the preferred 60, and collapsing the height drops the minimum
    // height to 0.
    inner.setMinimumWidthOverride(100);
    EXPECT_EQ(inner.minimumWidth(), 100);
    inner.setCollapseHeight(true);
    EXPECT_EQ(inner.minimumHeight(), 0);
    outer.layout();
    EXPECT_EQ(outer.computedHints().minW, 100);
    EXPECT_EQ(inner.getWidth(), 100); // the minimum wins over the preferred
    inner.removeAllChildren();
    outer.removeAllChildren();
}

// The default manager is the shared FlowH. Installing a vertical manager lays out at once: b sits
// right below a at y = 10, ignoring the gap of 50.
TEST(BoxLayout, LayoutManagerReplacesTheMode) {
    Box box;
    EXPECT_EQ(box.getLayoutManager(), &FlowH::shared());
    Vertical vertical;
    box.setSize(100, 100);
    Plain a(10, 10, 10, 10);
    Plain b(10, 10, 10, 10);
    box.addChild(&a);
    box.addChild(&b);
    box.setVerticalGap(50); // managers use no gaps
    box.setLayoutManager(&vertical);
    EXPECT_EQ(b.getX(), 0);
    EXPECT_EQ(b.getY(), 10);
    EXPECT_EQ(box.layoutAxis(), LayoutAxis::Vertical);
    box.removeAllChildren();
}

// Adding a child to a second box takes it out of the first.
TEST(BoxLayout, MovingAChildLeavesItsFormerContainer) {
    Box first;
    Box second;
    Plain child(10, 10, 10, 10);
    first.addChild(&child);
    second.addChild(&child);
    EXPECT_EQ(first.childCount(), 0);
    EXPECT_EQ(second.childCount(), 1);
    EXPECT_EQ(child.getParent(), &second);
}

// After the child's destructor ran, the box has no children, and layout runs over the empty list
// without touching the destroyed object.
TEST(BoxLayout, ADestroyedChildLeavesItsContainer) {
    Box box;
    {
        Plain child(10, 10, 10, 10);
        box.addChild(&child);
        EXPECT_EQ(box.childCount(), 1);
    }
    EXPECT_EQ(box.childCount(), 0);
    box.layout();
}

// Each listener acts only when the event's source is the one it was built with. The value plays no
// part: 12345 disables and 0 enables.
TEST(ComponentEvents, ReadyMadeListenersActOnlyForTheirSource) {
    Plain target(0, 0, 0, 0);
    Plain source(0, 0, 0, 0);
    Plain other(0, 0, 0, 0);
    events::Disabler disabler(&source);
    disabler.addTarget(&target);
    disabler.onEvent(&other, 1);
    EXPECT_TRUE(target.isEnabled());
    disabler.onEvent(&source, 12345);
    EXPECT_FALSE(target.isEnabled());
    events::Enabler enabler(&source);
    enabler.addTarget(&target);
    enabler.onEvent(&source, 0);
    EXPECT_TRUE(target.isEnabled());
}

} // namespace
} // namespace s::gui::win
