// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/LayoutAlgorithms.h"

#include <algorithm>
#include <vector>

namespace s::gui::layout {

namespace {

// When hi is below lo the minimum wins: clampHint(50, 30, 20) gives 30.
int clampHint(int v, int lo, int hi) {
    return std::max(lo, std::min(v, hi));
}

// Truncates toward zero. distribute hands out the lost pixels afterwards; flow does not.
int truncated(double v) {
    return static_cast<int>(v);
}

// One axis of a row or column, so that both share the same code: "main" is
// the axis along which the children follow each other.
struct Axis {
    // When true, the main size is the width and the cross size is the height.
    bool horizontal;
    int minMain(const Item& i) const { return horizontal ? i.minW : i.minH; }
    int prefMain(const Item& i) const { return horizontal ? i.prefW : i.prefH; }
    int minCross(const Item& i) const { return horizontal ? i.minH : i.minW; }
    int prefCross(const Item& i) const { return horizontal ? i.prefH : i.prefW; }
    int main(const Item& i) const { return horizontal ? i.w : i.h; }
    int cross(const Item& i) const { return horizontal ? i.h : i.w; }
    // sizeWithin with the main size given and the cross size kept as given.
    void sizeMain(Item& i, int mainSize, int crossSize) const {
        if (horizontal)
            sizeWithin(i, mainSize, crossSize);
        else
            sizeWithin(i, crossSize, mainSize);
    }
};

struct Sums {
    int minimum = 0;
    int preferred = 0;
};

// A gap is counted after a child only when its size is positive, and the final step takes back a
// gap a zero-sized last child would leave. With minimum widths [10, 0] and gap 5: 10 + 5 + 0 = 15,
// then 10.
Sums mainSums(std::span<Item> items, const Axis& axis, int gap) {
    Sums sums;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (i > 0) {
            const Item& previous = items[i - 1];
            if (axis.minMain(previous) > 0)
                sums.minimum += gap;
            if (std::max(axis.minMain(previous), axis.prefMain(previous)) > 0)
                sums.preferred += gap;
        }
        sums.minimum += axis.minMain(item);
        sums.preferred += std::max(axis.minMain(item), axis.prefMain(item));
    }
    if (!items.empty()) {
        const Item& last = items.back();
        if (sums.minimum > 0 && axis.minMain(last) <= 0)
            sums.minimum -= gap;
        if (sums.preferred > 0 && std::max(axis.minMain(last), axis.prefMain(last)) <= 0)
            sums.preferred -= gap;
    }
    return sums;
}

// Steps 2 and 3 of the row: gives each child its main size (cross size as
// the callback decides) and answers the extra room left.
int distribute(std::span<Item> items, const Axis& axis, int available, const Sums& sums, bool keepCross) {
    // The length never drops below the sum of minimums, so no child gets less than its minimum.
    // extra is the room beyond those minimums.
    const int length = std::max(available, sums.minimum);
    int extra = length - sums.minimum;
    const auto crossOf = [&](const Item& i) { return keepCross ? axis.cross(i) : 0; };

    // There are three cases. With room for every preferred size, each child gets its preferred
    // size and extra becomes what is left over. Between the two sums, growth is shared in
    // proportion. Otherwise every child stays at its minimum.
    if (extra > 0 && sums.preferred > sums.minimum && length >= sums.preferred) {
        for (Item& item : items)
            axis.sizeMain(item, std::max(axis.minMain(item), axis.prefMain(item)), crossOf(item));
        extra = length - sums.preferred;
    } else if (extra > 0 && sums.minimum < sums.preferred && length < sums.preferred) {
        // With minimums 10 and 10, preferreds 30 and 20 and length 34: extra=14 and ratio=0.4667.
        // Truncation gives 19 and 14, leaving extra=1, and the next walk raises the first child to
        // 20.
        const double ratio = static_cast<double>(extra) / static_cast<double>(sums.preferred - sums.minimum);
        for (Item& item : items) {
            const int minimum = axis.minMain(item);
            const int preferred = axis.prefMain(item);
            if (preferred > minimum) {
                axis.sizeMain(item, minimum + truncated((preferred - minimum) * ratio), crossOf(item));
                extra -= axis.main(item) - minimum;
            } else {
                axis.sizeMain(item, minimum, crossOf(item));
            }
        }
        // Truncation leaves a few pixels: one more walk hands them out.
        for (Item& item : items) {
            if (extra == 0)
                break;
            const int before = axis.main(item);
            if (before < axis.prefMain(item)) {
                axis.sizeMain(item, std::min(axis.prefMain(item), before + extra), crossOf(item));
                extra -= axis.main(item) - before;
            }
        }
    } else {
        for (Item& item : items)
            axis.sizeMain(item, axis.minMain(item), crossOf(item));
    }
    return extra;
}

// Where a child sits in the room it does not fill, on either axis.
enum class Placement { Start, Centre, End };

// Left and Top both map to Start, the default.
Placement placementOf(HAlign align) {
    switch (align) {
    case HAlign::Left:
        break;
    case HAlign::Centre:
        return Placement::Centre;
    case HAlign::Right:
        return Placement::End;
    }
    return Placement::Start;
}

Placement placementOf(VAlign align) {
    switch (align) {
    case VAlign::Top:
        break;
    case VAlign::Middle:
        return Placement::Centre;
    case VAlign::Bottom:
        return Placement::End;
    }
    return Placement::Start;
}

// Moves the whole run inside its leftover room; no leftover, or a negative one, starts it at 0.
int alignedStart(Placement placement, int extra) {
    if (extra <= 0)
        return 0;
    switch (placement) {
    case Placement::Start:
        break;
    case Placement::Centre:
        return extra / 2;
    case Placement::End:
        return extra;
    }
    return 0;
}

// Aligns one child in its own room. Centring rounds down: room 10 and size 5 gives 2.
int alignedOffset(Placement placement, int room, int size) {
    if (size >= room)
        return 0;
    switch (placement) {
    case Placement::Start:
        break;
    case Placement::Centre:
        return (room - size) / 2;
    case Placement::End:
        return room - size;
    }
    return 0;
}

} // namespace

// Each axis is clamped between minimum and preferred. A child never grows past its preferred size,
// so further room becomes alignment offset.
void sizeWithin(Item& item, int w, int h) {
    item.w = clampHint(w, item.minW, item.prefW);
    item.h = clampHint(h, item.minH, item.prefH);
}

Hints row(std::span<Item> items, const Params& params) {
    const Axis axis{true};
    const int gap = params.hGap;
    const Sums sums = mainSums(items, axis, gap);
    // Widths come first, with the cross size passed as 0; heights are set afterwards against the
    // row height.
    const int extra = distribute(items, axis, params.width, sums, false);

    int heightMin = 0;
    int heightPref = 0;
    for (const Item& item : items) {
        heightMin = std::max(heightMin, item.minH);
        heightPref = std::max(heightPref, std::max(item.minH, item.prefH));
    }
    const int rowHeight = std::max(params.height, heightMin);
    for (Item& item : items)
        sizeWithin(item, item.w, std::max(rowHeight, item.minH));

    int x = alignedStart(placementOf(params.hAlign), extra);
    for (std::size_t i = 0; i < items.size(); ++i) {
        Item& item = items[i];
        // A gap follows only a child of nonzero width, so empty children take no gap after them.
        if (i > 0 && items[i - 1].w > 0)
            x += gap;
        item.x = x;
        item.y = alignedOffset(placementOf(params.vAlign), rowHeight, item.h);
        x += item.w;
    }
    return Hints{sums.minimum, heightMin, sums.preferred, heightPref};
}

Hints column(std::span<Item> items, const Params& params) {
    const Axis axis{false};
    const int gap = params.vGap;
    int widthMin = 0;
    int widthPref = 0;
    for (const Item& item : items) {
        widthMin = std::max(widthMin, item.minW);
        widthPref = std::max(widthPref, std::max(item.minW, item.prefW));
    }
    const int columnWidth = std::max(params.width, widthMin);
    // Widths are fixed before the main axis is shared. distribute is told to keep them
    // (keepCross), so they survive its sizing.
    for (Item& item : items)
        sizeWithin(item, columnWidth, 0);

    const Sums sums = mainSums(items, axis, gap);
    const int extra = distribute(items, axis, params.height, sums, true);

    int y = alignedStart(placementOf(params.vAlign), extra);
    for (std::size_t i = 0; i < items.size(); ++i) {
        Item& item = items[i];
        if (i > 0 && items[i - 1].h > 0)
            y += gap;
        item.y = y;
        item.x = alignedOffset(placementOf(params.hAlign), columnWidth, item.w);
        y += item.h;
    }
    return Hints{widthMin, sums.minimum, widthPref, sums.preferred};
}

Hints flow(std::span<Item> items, const Params& params) {
    const int gap = params.hGap;
    const int vGap = params.vGap;
    // Only visible children with width take part in gaps. A gap goes before a counting child that
    // follows another counting child in the same row.
    const auto counts = [](const Item& item) { return item.visible && item.w > 0; };

    int widthMin = 0;
    for (const Item& item : items)
        widthMin = std::max(widthMin, item.minW);
    const int rowWidth = std::max(params.width, widthMin);
    // Each child gets its preferred width capped at the row width, and its minimum height from the
    // zero request.
    for (Item& item : items)
        sizeWithin(item, rowWidth, 0);

    struct Row {
        std::size_t first = 0;
        std::size_t end = 0;
        int used = 0;
        int minHeight = 0;
        int prefHeight = 0;
        int height = 0;
    };
    std::vector<Row> rows;
    {
        Row current;
        bool hasCounting = false;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            const int gapNeeded = (hasCounting && counts(item)) ? gap : 0;
            // A row always takes its first child, even one wider than the row. With row width 100,
            // gap 4 and widths 60 and 40, the second child wraps because 100 - 60 - 4 = 36 is less
            // than 40.
            if (current.end > current.first && rowWidth - current.used - gapNeeded < item.w) {
                rows.push_back(current);
                current = Row{i, i};
                hasCounting = false;
            }
            current.used += (hasCounting && counts(item)) ? gap : 0;
            current.used += item.w;
            if (counts(item))
                hasCounting = true;
            current.end = i + 1;
            current.minHeight = std::max(current.minHeight, item.minH);
            current.prefHeight = std::max(current.prefHeight, std::max(item.minH, item.prefH));
            current.height = std::max(current.height, item.h);
        }
        if (current.end > current.first)
            rows.push_back(current);
    }

    int sumMin = 0;
    int sumPref = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) {
            sumMin += vGap;
            sumPref += vGap;
        }
        sumMin += rows[r].minHeight;
        sumPref += rows[r].prefHeight;
    }

    // Spare height grows children toward their preferred heights in proportion, as distribute
    // does. There is no second walk, so pixels lost to truncation stay in extra for alignment.
    int extra = std::max(params.height, sumMin) - sumMin;
    if (extra > 0 && sumMin < sumPref) {
        const double ratio = static_cast<double>(extra) / static_cast<double>(sumPref - sumMin);
        for (Row& row : rows) {
            const int before = row.height;
            int after = before;
            for (std::size_t i = row.first; i < row.end; ++i) {
                Item& item = items[i];
                if (item.h < item.prefH)
                    sizeWithin(item, rowWidth, item.h + truncated((item.prefH - item.h) * ratio));
                after = std::max(after, item.h);
            }
            row.height = after;
            extra -= after - before;
        }
    }

    int y = alignedStart(placementOf(params.vAlign), extra);
    for (const Row& row : rows) {
        const int left = rowWidth - row.used;
        // Each row is aligned by its own leftover width.
        int x = left > 0 ? alignedStart(placementOf(params.hAlign), left) : 0;
        bool hasCounting = false;
        for (std::size_t i = row.first; i < row.end; ++i) {
            Item& item = items[i];
            if (hasCounting && counts(item))
                x += gap;
            item.x = x;
            item.y = y;
            x += item.w;
            if (counts(item))
                hasCounting = true;
        }
        // Children sit at the top of their row. Rows are stacked by row height plus vGap.
        y += row.height + vGap;
    }

    // The preferred width is every child on one row with gaps. The heights still come from the
    // wrapping at the current width.
    int oneRow = 0;
    bool hasCounting = false;
    for (const Item& item : items) {
        if (hasCounting && counts(item))
            oneRow += gap;
        oneRow += std::max(item.minW, item.prefW);
        if (counts(item))
            hasCounting = true;
    }
    return Hints{widthMin, sumMin, oneRow, sumPref};
}

// Visible children all share one area and overlap, each aligned within it. Invisible children
// affect neither the hints nor the positions and keep their old placement.
Hints pile(std::span<Item> items, const Params& params) {
    Hints hints;
    for (const Item& item : items) {
        if (!item.visible)
            continue;
        hints.minW = std::max(hints.minW, item.minW);
        hints.minH = std::max(hints.minH, item.minH);
        hints.prefW = std::max(hints.prefW, std::max(item.minW, item.prefW));
        hints.prefH = std::max(hints.prefH, std::max(item.minH, item.prefH));
    }
    const int width = std::max(params.width, hints.minW);
    const int height = std::max(params.height, hints.minH);
    for (Item& item : items) {
        if (!item.visible)
            continue;
        sizeWithin(item, width, 0);
        // The zero request above leaves the minimum height. Because the clamp caps any larger
        // request at prefH, this call always ends at the preferred height.
        if (item.h < item.prefH)
            sizeWithin(item, item.w, std::max(item.prefH, height));
        item.x = alignedOffset(placementOf(params.hAlign), width, item.w);
        item.y = alignedOffset(placementOf(params.vAlign), height, item.h);
    }
    return hints;
}

} // namespace s::gui::layout
