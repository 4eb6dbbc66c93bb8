// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

// The four arrangements of a box, as plain functions over size hints, so
// that they can be checked from tables without any window. Each takes the
// children's hints, writes each child's final rectangle into it and answers
// the content's computed hints. All divisions truncate toward zero; shares of
// extra room are computed in floating point and truncated.
namespace s::gui::layout {

enum class HAlign { Left = 0, Centre = 1, Right = 2 };
enum class VAlign { Top = 0, Middle = 1, Bottom = 2 };

struct Item {
    int minW = 0;
    int minH = 0;
    int prefW = 0;
    int prefH = 0;
    // Flow: only visible children count for gaps; pile: invisible children
    // are left alone.
    bool visible = true;
    // Output (w and h are also the starting size).
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

struct Params {
    int width = 0;  // the box's inner width
    int height = 0; // the box's inner height
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    int hGap = 0;
    int vGap = 0;
};

struct Hints {
    int minW = 0;
    int minH = 0;
    int prefW = 0;
    int prefH = 0;
    friend bool operator==(const Hints&, const Hints&) = default;
};

// The component's setSizeWithin: each axis clamped between minimum and
// preferred (the minimum wins when they cross).
void sizeWithin(Item& item, int w, int h);

Hints row(std::span<Item> items, const Params& params);
Hints column(std::span<Item> items, const Params& params);
Hints flow(std::span<Item> items, const Params& params);
Hints pile(std::span<Item> items, const Params& params);

} // namespace s::gui::layout
