// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/Comparators.h"

#include "pelorin/base/internal/NoDestructor.h"

#include <cstdint>
#include <cstring>

namespace s::comp {

namespace {

// Elements may sit at any byte offset (streams append raw bytes), so they are
// read with memcpy rather than through a cast pointer.
template <class T> int compareAs(const void* a, const void* b) {
    // compareAs copies each element into a local T and orders the pair with < alone, so the result
    // is always -1, 0 or 1. Example: the bytes 0xFF and 0x01 give -1 under CompS08, which reads
    // them as -1 and 1. Under CompU08, which reads 255 and 1, they give 1.
    T x;
    T y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x < y ? -1 : (y < x ? 1 : 0);
}

} // namespace

int CompP::compare(const void* a, const void* b) const {
    // The elements here are pointers, so they are ordered by their address values, not by what
    // they point to.
    return compareAs<std::uintptr_t>(a, b);
}
int CompU08::compare(const void* a, const void* b) const {
    return compareAs<std::uint8_t>(a, b);
}
int CompS08::compare(const void* a, const void* b) const {
    return compareAs<std::int8_t>(a, b);
}
int CompU32::compare(const void* a, const void* b) const {
    return compareAs<std::uint32_t>(a, b);
}
int CompS32::compare(const void* a, const void* b) const {
    return compareAs<std::int32_t>(a, b);
}

const CompP& CompP::shared() {
    // The function-local static is built on the first call, and the language makes that
    // initialization thread-safe. Later calls return the same object.
    static const internal::NoDestructor<CompP> instance;
    return instance.get();
}

const CompU08& CompU08::shared() {
    static const internal::NoDestructor<CompU08> instance;
    return instance.get();
}

const CompS08& CompS08::shared() {
    static const internal::NoDestructor<CompS08> instance;
    return instance.get();
}

const CompU32& CompU32::shared() {
    static const internal::NoDestructor<CompU32> instance;
    return instance.get();
}

const CompS32& CompS32::shared() {
    static const internal::NoDestructor<CompS32> instance;
    return instance.get();
}

} // namespace s::comp
