// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/Array.h"

#include "pelorin/base/CollectionInputStream.h"
#include "pelorin/base/EasyPooler.h"
#include "pelorin/base/Growth.h"
#include "pelorin/base/internal/Memory.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <utility>

namespace s::col::_array {

// A pooled iterator is reused, so every field is overwritten here. Backwards iteration from
// position count returns the last element first.
Iterator* Iterator::take(const ArrayBase& array, Direction direction, std::size_t position) {
    Iterator* iterator = thread::ClassPool<Iterator>::take();
    iterator->m_array = &array;
    iterator->m_direction = direction;
    iterator->m_position = position;
    return iterator;
}

// Both bounds are checked against the current count on every call, so an array that shrank ends
// the iteration instead of being read past its end. A reset iterator has no array and reports
// false.
bool Iterator::hasNext() const {
    if (!m_array)
        return false;
    if (m_direction == Direction::Forward)
        return m_position < m_array->count();
    return m_position > 0 && m_position <= m_array->count();
}

// Forwards returns the element and then advances; backwards steps back first. Example, count 3
// backwards from 3: the calls return 2, 1, 0, then position 0 stops hasNext.
const void* Iterator::next() {
    assert(hasNext());
    if (m_direction == Direction::Forward)
        return m_array->addressOf(m_position++);
    return m_array->addressOf(--m_position);
}

// This returns a fresh pooled iterator with no array, not a copy of this one.
Iterator* Iterator::newInstance() const {
    return thread::ClassPool<Iterator>::take();
}

void Iterator::release() {
    thread::ClassPool<Iterator>::give(this);
}

// Clearing the array pointer makes a reused iterator report no elements until take() sets it
// again.
void Iterator::reset() {
    m_array = nullptr;
    m_position = 0;
    m_direction = Direction::Forward;
}

// std::free on a null pointer does nothing, so an array that never allocated is destroyed without
// a check.
ArrayBase::~ArrayBase() {
    std::free(m_data);
}

// The width is copied first, so reallocate sizes the block correctly. The capacity equals the
// other's count, not its capacity, and an empty source allocates nothing.
ArrayBase::ArrayBase(const ArrayBase& other) : m_shift(other.m_shift) {
    if (other.m_count) {
        reallocate(other.m_count);
        std::memcpy(m_data, other.m_data, other.byteSize());
        m_count = other.m_count;
    }
}

// The count is set to 0 before add, so the existing storage is reused and only grown by ensure
// when it is too small.
ArrayBase& ArrayBase::operator=(const ArrayBase& other) {
    if (this != &other) {
        m_count = 0;
        m_readPosition = 0;
        add(other.m_data, other.m_count, 0);
    }
    return *this;
}

// The source keeps its width but is left empty with no storage, so its destructor frees nothing.
ArrayBase::ArrayBase(ArrayBase&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_count(std::exchange(other.m_count, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)), m_readPosition(std::exchange(other.m_readPosition, 0)),
      m_shift(other.m_shift) {}

ArrayBase& ArrayBase::operator=(ArrayBase&& other) noexcept {
    if (this != &other) {
        std::free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_count = std::exchange(other.m_count, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_readPosition = std::exchange(other.m_readPosition, 0);
    }
    return *this;
}

// All m_count elements are copied into the new block, so callers pass a capacity of at least
// m_count; the old block is freed only after the copy.
void ArrayBase::reallocate(std::size_t capacity) {
    auto* block =
        static_cast<std::uint8_t*>(internal::allocateBlock(internal::blockBytes(capacity, m_shift)));
    if (m_count)
        std::memcpy(block, m_data, byteSize());
    std::free(m_data);
    m_data = block;
    m_capacity = capacity;
}

void ArrayBase::growOneStep() {
    reallocate(growthStep(m_capacity));
}

// Lowering n only lowers the count, because reserve does nothing then; when n grows, the added
// elements hold whatever the block contained.
void ArrayBase::setCount(std::size_t n) {
    reserve(n);
    m_count = n;
}

void ArrayBase::reserve(std::size_t n) {
    if (n > m_capacity)
        reallocate(n);
}

// Unlike reserve, this grows to grownCapacity's answer, which may exceed n, so repeated inserts do
// not reallocate every time.
void ArrayBase::ensure(std::size_t n) {
    if (n > m_capacity)
        reallocate(grownCapacity(m_capacity, n));
}

void ArrayBase::add(const void* source, std::size_t n, std::size_t from) {
    insert(m_count, source, n, from);
}

void ArrayBase::prepend(const void* source, std::size_t n, std::size_t from) {
    insert(0, source, n, from);
}

void ArrayBase::insert(std::size_t at, const void* source, std::size_t n, std::size_t from) {
    assert(at <= m_count);
    if (n == 0)
        return;
    // This stops m_count + n from wrapping. Example: m_count = SIZE_MAX - 1 and n = 2 is refused
    // as out of memory.
    if (m_count > SIZE_MAX - n)
        internal::outOfMemory(SIZE_MAX);
    const std::size_t bytes = n << m_shift;
    const auto* src = static_cast<const std::uint8_t*>(source) + (from << m_shift);
    // Copying from our own storage: the block may move or the tail may shift
    // over the source, so take the elements aside first.
    void* aside = nullptr;
    // The overlap is tested against the whole capacity, because ensure may move the block and the
    // memmove below may shift the tail over the source.
    if (m_data && src + bytes > m_data && src < m_data + (m_capacity << m_shift)) {
        aside = internal::allocateBlock(bytes);
        std::memcpy(aside, src, bytes);
        src = static_cast<const std::uint8_t*>(aside);
    }
    ensure(m_count + n);
    // The position is computed only after ensure, since ensure may have moved m_data.
    std::uint8_t* position = m_data + (at << m_shift);
    // The tail moves up by n elements. Example, width 4, count 4, at 1, n 2: 12 bytes move from
    // offset 4 to offset 12. When at equals count, zero bytes move.
    std::memmove(position + bytes, position, (m_count - at) << m_shift);
    std::memcpy(position, src, bytes);
    m_count += n;
    std::free(aside);
}

void ArrayBase::dropLast(std::size_t n) {
    assert(n <= m_count);
    m_count -= std::min(n, m_count);
}

// The tail after the removed range closes the gap. Example, count 5, at 1, n 2: elements 3 and 4
// move to positions 1 and 2.
void ArrayBase::remove(std::size_t at, std::size_t n) {
    assert(at + n <= m_count);
    std::uint8_t* position = m_data + (at << m_shift);
    std::memmove(position, position + (n << m_shift), (m_count - at - n) << m_shift);
    m_count -= n;
}

// The copy happens before remove, which shifts the tail over the taken elements.
void ArrayBase::takeOut(std::size_t at, void* buffer, std::size_t n, std::size_t to) {
    assert(at + n <= m_count);
    if (n == 0)
        return;
    std::memcpy(static_cast<std::uint8_t*>(buffer) + (to << m_shift), m_data + (at << m_shift), n << m_shift);
    remove(at, n);
}

// Order follows memcmp over raw bytes, which for elements wider than one byte need not be numeric
// order. Example, {1,2} against {1,2,3}: the common part is equal, so the shorter range gives -1.
int ArrayBase::compareRange(std::size_t at, std::size_t n, const void* other, std::size_t otherN) const {
    assert(at + n <= m_count);
    const std::size_t common = std::min(n, otherN) << m_shift;
    if (common) {
        const int order = std::memcmp(m_data + (at << m_shift), other, common);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    return n < otherN ? -1 : (n > otherN ? 1 : 0);
}

void ArrayBase::swap(std::size_t i, std::size_t j) {
    assert(i < m_count && j < m_count);
    const std::size_t width = std::size_t{1} << m_shift;
    // Eight bytes hold the widest element, an element of shift 3.
    std::uint8_t scratch[sizeof(std::uint64_t)];
    std::uint8_t* a = m_data + (i << m_shift);
    std::uint8_t* b = m_data + (j << m_shift);
    std::memcpy(scratch, a, width);
    std::memcpy(a, b, width);
    std::memcpy(b, scratch, width);
}

namespace {

// Reversing as a type of the element's width swaps whole elements rather than single bytes.
template <class T> void reverseAs(std::uint8_t* data, std::size_t count) {
    T* items = reinterpret_cast<T*>(data);
    std::reverse(items, items + count);
}

} // namespace

void ArrayBase::reverse() {
    switch (m_shift) {
    case 0:
        reverseAs<std::uint8_t>(m_data, m_count);
        break;
    case 1:
        reverseAs<std::uint16_t>(m_data, m_count);
        break;
    case 2:
        reverseAs<std::uint32_t>(m_data, m_count);
        break;
    // The default case covers shift 3, which is the pointer width of ArrayP on 64-bit targets.
    default:
        reverseAs<std::uint64_t>(m_data, m_count);
        break;
    }
}

// This is a linear scan; a from at or beyond count returns nullopt without comparing anything.
std::optional<std::size_t> ArrayBase::indexOf(const void* element, std::size_t from,
                                              const comp::IComparator* comparator) const {
    const comp::IComparator& order = comparator ? *comparator : defaultComparator();
    for (std::size_t i = from; i < m_count; ++i) {
        if (order.compare(addressOf(i), element) == 0)
            return i;
    }
    return std::nullopt;
}

void ArrayBase::clear() {
    m_count = 0;
    m_readPosition = 0;
}

// Unlike clear, this gives the block back; the next append allocates again.
void ArrayBase::free() {
    clear();
    std::free(std::exchange(m_data, nullptr));
    m_capacity = 0;
}

Iterator* ArrayBase::iterator(Direction direction) const {
    return Iterator::take(*this, direction, direction == Direction::Forward ? 0 : m_count);
}

Iterator* ArrayBase::iteratorAt(std::size_t position, Direction direction) const {
    return Iterator::take(*this, direction, position);
}

// Only whole elements are taken. Example, width 4 and n 10: two elements, 8 bytes, are appended
// and 8 is returned, so the caller sees that 2 bytes were refused.
std::size_t ArrayBase::write(const void* data, std::size_t n) {
    const std::size_t whole = n >> m_shift;
    add(data, whole, 0);
    return whole << m_shift;
}

// The read position counts bytes, not elements. The result is false once nothing is left to read.
bool ArrayBase::read(void* buffer, std::size_t n, std::size_t& count) {
    count = readBytes(m_readPosition, buffer, n);
    m_readPosition += count;
    return count > 0;
}

// The offset is in bytes; an offset at or past the end returns 0 and copies nothing.
std::size_t ArrayBase::readBytes(std::size_t offset, void* buffer, std::size_t n) const {
    const std::size_t size = byteSize();
    if (offset >= size)
        return 0;
    const std::size_t count = std::min(n, size - offset);
    std::memcpy(buffer, m_data + offset, count);
    return count;
}

CollectionInputStream* ArrayBase::inputStream() const {
    return CollectionInputStream::take(*this);
}

void ArrayBase::reset() {
    clear();
}

// Elements are given to the pool here, before the base destructor frees the block that holds their
// pointers.
ArrayP::~ArrayP() {
    giveElements();
}

// The pool moves with the elements and is cleared in the source, so each element is given away at
// most once.
ArrayP::ArrayP(ArrayP&& other) noexcept
    : TypedArray(std::move(other)), m_elementPool(std::exchange(other.m_elementPool, nullptr)) {}

// This array's own elements go to its own pool before the other's storage and pool replace them.
ArrayP& ArrayP::operator=(ArrayP&& other) noexcept {
    if (this != &other) {
        giveElements();
        TypedArray::operator=(std::move(other));
        m_elementPool = std::exchange(other.m_elementPool, nullptr);
    }
    return *this;
}

void ArrayP::giveElements() {
    if (!m_elementPool)
        return;
    // Count drops first: a pool that resets an element may release further
    // objects, and nothing reached from there may see the elements again.
    const std::size_t n = std::exchange(m_count, 0);
    for (std::size_t i = 0; i < n; ++i) {
        // Null entries are skipped, so the pool's destroy() only ever receives stored non-null
        // pointers.
        if (void* element = items()[i])
            m_elementPool->destroy(element);
    }
}

void ArrayP::clear() {
    giveElements();
    ArrayBase::clear();
}

// The pool is cleared after the elements were given to it, so an ArrayP reused from the pool
// starts without one.
void ArrayP::reset() {
    clear();
    m_elementPool = nullptr;
}

// Each array class takes from and gives back to its own thread pool, matching newInstance().
ArrayP* ArrayP::take() {
    return thread::ClassPool<ArrayP>::take();
}
void ArrayP::release() {
    thread::ClassPool<ArrayP>::give(this);
}

ArrayU08* ArrayU08::take() {
    return thread::ClassPool<ArrayU08>::take();
}
void ArrayU08::release() {
    thread::ClassPool<ArrayU08>::give(this);
}

ArrayS08* ArrayS08::take() {
    return thread::ClassPool<ArrayS08>::take();
}
void ArrayS08::release() {
    thread::ClassPool<ArrayS08>::give(this);
}

ArrayU32* ArrayU32::take() {
    return thread::ClassPool<ArrayU32>::take();
}
void ArrayU32::release() {
    thread::ClassPool<ArrayU32>::give(this);
}

ArrayS32* ArrayS32::take() {
    return thread::ClassPool<ArrayS32>::take();
}
void ArrayS32::release() {
    thread::ClassPool<ArrayS32>::give(this);
}

} // namespace s::col::_array
