// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <limits>

// The growth rule shared by the arrays and StrBuffer. Large factors while a
// collection is small keep appends cheap; smaller ones for huge collections
// keep the waste bounded. Capacities are counted in elements (code units for
// StrBuffer) and never shrink through growth.
namespace s::col {

// The capacity after one growth step from capacity. Saturates instead of
// wrapping around, so an impossible request ends in a failed allocation.
constexpr std::size_t growthStep(std::size_t capacity) noexcept {
    constexpr std::size_t max = std::numeric_limits<std::size_t>::max();
    if (capacity < 100)
        return 100;
    if (capacity < 10'000'000)
        return capacity * 3;
    if (capacity < 50'000'000)
        return capacity * 2;
    if (capacity < 100'000'000)
        return capacity + capacity / 2;
    const std::size_t fifth = capacity / 5;
    return capacity > max - fifth ? max : capacity + fifth;
}

// The capacity that repeated growth steps from capacity reach first that
// holds needed elements (capacity itself when it already does).
constexpr std::size_t grownCapacity(std::size_t capacity, std::size_t needed) noexcept {
    while (capacity < needed)
        capacity = growthStep(capacity);
    return capacity;
}

} // namespace s::col
