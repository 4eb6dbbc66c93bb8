// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/tests/CaseName.h"
#include "pelorin/gui/LayoutAlgorithms.h"

#include <gtest/gtest.h>
#include <vector>

namespace s::gui::layout {

// Lets Google Test print Hints when EXPECT_EQ fails; it is defined in the layout namespace, where
// argument-dependent lookup finds it for layout::Hints.
void PrintTo(const Hints& h, std::ostream* os) {
    *os << "min " << h.minW << " x " << h.minH << ", pref " << h.prefW << " x " << h.prefH;
}

namespace {

using s::test::PrintTo;

// Chooses which of the four layout functions a table row runs.
enum class Mode { Row, Column, Flow, Pile };

// The table's own rectangle, given as position and size; the defaulted == and the operator<< below
// let EXPECT_EQ compare and print it.
struct Rect {
    int x, y, w, h;
    friend bool operator==(const Rect&, const Rect&) = default;
};

std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(" << r.x << ", " << r.y << ", " << r.w << " x " << r.h << ")";
}

// min w, min h, pref w, pref h, visible
struct Child {
    // The minimum and preferred sizes copied into each Item; visible defaults to true, so most
    // rows leave it out.
    int minW, minH, prefW, prefH;
    bool visible = true;
};

// As the rows use them, params hold the available width and height, the horizontal and vertical
// alignment, and then the horizontal and vertical gaps; hints are minimum width and height
// followed by preferred width and height.
struct Case {
    const char* name;
    Mode mode;
    Params params;
    std::vector<Child> children;
    std::vector<Rect> expected;
    Hints hints;
};

class LayoutTable : public testing::TestWithParam<Case> {};

// Each layout function writes x, y, w and h into the items in place and returns the container's
// hints, so the test reads the placements back from the same vector.
TEST_P(LayoutTable, PlacesChildrenAndComputesHints) {
    const Case& c = GetParam();
    std::vector<Item> items;
    for (const Child& child : c.children)
        items.push_back(Item{child.minW, child.minH, child.prefW, child.prefH, child.visible});
    Hints hints;
    switch (c.mode) {
    case Mode::Row:
        hints = row(items, c.params);
        break;
    case Mode::Column:
        hints = column(items, c.params);
        break;
    case Mode::Flow:
        hints = flow(items, c.params);
        break;
    case Mode::Pile:
        hints = pile(items, c.params);
        break;
    }
    // ASSERT keeps the loop below from indexing past the end of the expected rectangles.
    ASSERT_EQ(items.size(), c.expected.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ((Rect{items[i].x, items[i].y, items[i].w, items[i].h}), c.expected[i]) << "child " << i;
    EXPECT_EQ(hints, c.hints);
}

// One-letter aliases keep each alignment pair short inside the table rows.
constexpr HAlign L = HAlign::Left;
constexpr HAlign C = HAlign::Centre;
constexpr HAlign R = HAlign::Right;
constexpr VAlign T = VAlign::Top;
constexpr VAlign M = VAlign::Middle;
constexpr VAlign B = VAlign::Bottom;

// Worked numbers: in RowSharesByRatio the children get 50 + 150 x 0.5 = 125 and 50 + 50 x 0.5 =
// 75. In RowTruncationRemainderToFirst each child gets 4 x 3 / 9 = 1.33, which truncates to 1, and
// the fourth pixel goes to the first child, giving 2, 1 and 1. In ColumnGapBottomCentre the
// preferred heights 30 + 4 + 10 = 44 fit in 100, so the block starts at y 56 and the second child
// at 56 + 30 + 4 = 90, with the widths centred at (100 - 20) / 2 and (100 - 40) / 2.
INSTANTIATE_TEST_SUITE_P(Layout, LayoutTable,
                         testing::Values(
                             // The gap follows only a child with width: 50 + 5 + 0 + 50 = 105.
                             Case{"RowGapSkipsChildWithoutWidth",
                                  Mode::Row,
                                  {300, 20, L, T, 5, 0},
                                  {{50, 10, 50, 10}, {0, 10, 0, 10}, {50, 10, 50, 10}},
                                  {{0, 0, 50, 10}, {55, 0, 0, 10}, {55, 0, 50, 10}},
                                  {105, 10, 105, 10}},
                             // Room for both preferred widths: 100 pixels left over go before the
                             // children when aligned right; heights fill the row up to preferred.
                             Case{"RowPreferredRightBottom",
                                  Mode::Row,
                                  {300, 30, R, B, 0, 0},
                                  {{50, 10, 150, 20}, {50, 10, 50, 20}},
                                  {{100, 10, 150, 20}, {250, 10, 50, 20}},
                                  {100, 10, 200, 20}},
                             // q = 100 / 200 = 0.5 of each child's extra want.
                             Case{"RowSharesByRatio",
                                  Mode::Row,
                                  {200, 10, L, T, 0, 0},
                                  {{50, 10, 200, 10}, {50, 10, 100, 10}},
                                  {{0, 0, 125, 10}, {125, 0, 75, 10}},
                                  {100, 10, 300, 10}},
                             // 4 / 9 of 3 truncates to 1 each; the pixel left goes to the first child.
                             Case{"RowTruncationRemainderToFirst",
                                  Mode::Row,
                                  {4, 5, L, T, 0, 0},
                                  {{0, 5, 3, 5}, {0, 5, 3, 5}, {0, 5, 3, 5}},
                                  {{0, 0, 2, 5}, {2, 0, 1, 5}, {3, 0, 1, 5}},
                                  {0, 5, 9, 5}},
                             Case{"RowCentreMiddle",
                                  Mode::Row,
                                  {100, 40, C, M, 0, 0},
                                  {{20, 10, 20, 10}},
                                  {{40, 15, 20, 10}},
                                  {20, 10, 20, 10}},
                             // Too narrow: children keep their minimum widths and overflow.
                             Case{"RowOverflowsAtMinimum",
                                  Mode::Row,
                                  {50, 10, R, T, 10, 0},
                                  {{40, 10, 40, 10}, {40, 10, 40, 10}},
                                  {{0, 0, 40, 10}, {50, 0, 40, 10}},
                                  {90, 10, 90, 10}},
                             // A child taller than the row keeps its minimum height.
                             Case{"RowChildTallerThanRow",
                                  Mode::Row,
                                  {100, 10, L, M, 0, 0},
                                  {{10, 30, 10, 40}, {10, 4, 10, 8}},
                                  {{0, 0, 10, 30}, {10, 11, 10, 8}},
                                  {20, 30, 20, 40}},
                             Case{"RowEmpty", Mode::Row, {100, 10, L, T, 4, 0}, {}, {}, {0, 0, 0, 0}},
                             Case{"ColumnOverflowsAtMinimum",
                                  Mode::Column,
                                  {100, 50, L, T, 0, 0},
                                  {{20, 40, 60, 40}, {20, 30, 60, 30}},
                                  {{0, 0, 60, 40}, {0, 40, 60, 30}},
                                  {20, 70, 60, 70}},
                             Case{"ColumnGapBottomCentre",
                                  Mode::Column,
                                  {100, 100, C, B, 0, 4},
                                  {{20, 10, 20, 30}, {40, 10, 40, 10}},
                                  {{40, 56, 20, 30}, {30, 90, 40, 10}},
                                  {40, 24, 40, 44}},
                             // q = 40 / 60: 33 and 6 pixels, the one left over to the first child.
                             Case{"ColumnSharesByRatio",
                                  Mode::Column,
                                  {30, 60, R, T, 0, 0},
                                  {{10, 10, 30, 60}, {10, 10, 20, 20}},
                                  {{0, 0, 30, 44}, {10, 44, 20, 16}},
                                  {10, 20, 30, 80}},
                             Case{"FlowWrapsWithVerticalGap",
                                  Mode::Flow,
                                  {100, 100, L, T, 5, 3},
                                  {{40, 10, 40, 10}, {40, 10, 40, 10}, {40, 10, 40, 10}},
                                  {{0, 0, 40, 10}, {45, 0, 40, 10}, {0, 13, 40, 10}},
                                  {40, 23, 130, 23}},
                             // Extra height grows the first child to its preferred height; the row
                             // and the block are centred.
                             Case{"FlowGrowsAndCentres",
                                  Mode::Flow,
                                  {100, 50, C, M, 0, 0},
                                  {{30, 10, 30, 20}, {30, 10, 30, 10}},
                                  {{20, 15, 30, 20}, {50, 15, 30, 10}},
                                  {30, 10, 60, 20}},
                             // An invisible child takes room but needs no gap.
                             Case{"FlowInvisibleChildNeedsNoGap",
                                  Mode::Flow,
                                  {100, 10, R, T, 5, 0},
                                  {{20, 10, 20, 10}, {20, 10, 20, 10, false}, {20, 10, 20, 10}},
                                  {{35, 0, 20, 10}, {55, 0, 20, 10}, {80, 0, 20, 10}},
                                  {20, 10, 65, 10}},
                             Case{"PileRightBottom",
                                  Mode::Pile,
                                  {100, 80, R, B, 0, 0},
                                  {{10, 10, 100, 80}, {20, 10, 20, 10}, {500, 500, 500, 500, false}},
                                  {{0, 0, 100, 80}, {80, 70, 20, 10}, {0, 0, 0, 0}},
                                  {20, 10, 100, 80}},
                             Case{"PileGrowsToPreferredHeight",
                                  Mode::Pile,
                                  {50, 40, C, M, 0, 0},
                                  {{10, 10, 30, 100}},
                                  {{10, 0, 30, 100}},
                                  {10, 10, 30, 100}}),
                         [](const testing::TestParamInfo<Case>& info) {
                             // Each instance is named after the row's name, which uses only
                             // letters, as Google Test requires.
                             return std::string(info.param.name);
                         });

TEST(SizeWithin, ClampsBetweenMinimumAndPreferred) {
    Item item{20, 20, 100, 30};
    // Width takes the preferred 100 because 500 is available; height takes min(30, 5) = 5, which
    // the minimum of 20 then overrides.
    sizeWithin(item, 500, 5);
    EXPECT_EQ(item.w, 100);
    EXPECT_EQ(item.h, 20);
    // Preferred below minimum: the minimum wins.
    Item crossed{50, 50, 10, 10};
    // The minimum holds even when it exceeds both the preferred size and the available 30.
    sizeWithin(crossed, 30, 30);
    EXPECT_EQ(crossed.w, 50);
    EXPECT_EQ(crossed.h, 50);
}

} // namespace
} // namespace s::gui::layout
