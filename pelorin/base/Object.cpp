// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/Object.h"

#include <functional>

namespace s::base {

int IComparable::compareTo(const IComparable* other, const comp::IComparator* comparator) const {
    // With a comparator, the comparator decides from the two object addresses.
    if (comparator)
        return comparator->compare(this, other);
    if (this == other)
        return 0;
    // Without a comparator, objects compare by identity: each is equal only to itself, and others
    // are ordered by address. std::less gives a total order even across unrelated objects, where a
    // plain < on pointers does not.
    return std::less<const IComparable*>{}(this, other) ? -1 : 1;
}

int IComparable::compareTo2(const IComparable* other, const comp::IComparator* comparator) const {
    if (comparator)
        return comparator->compare2(this, other);
    // Without a comparator, this is the same identity order as compareTo.
    return compareTo(other, nullptr);
}

bool IComparable::equals(const IComparable* other, const comp::IComparator* comparator) const {
    return compareTo(other, comparator) == 0;
}

bool IComparable::equals2(const IComparable* other, const comp::IComparator* comparator) const {
    return compareTo2(other, comparator) == 0;
}

} // namespace s::base
