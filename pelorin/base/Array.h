// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/Comparators.h"
#include "pelorin/base/Object.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

// The array family: contiguous elements of one fixed width, stored and copied
// as raw bytes. Positions and counts are in elements. They are not checked
// (debug builds assert): callers pass positions inside the array.
//
// Storage grows by the rule of Growth.h whenever an append or insert needs
// more room than the capacity (a single-element append therefore grows one
// step exactly when the array is full); reserve() and setCount() grow to the
// exact size asked. Storage never shrinks except through free() or
// destruction; reset() (the pool's reset) keeps it for the next user.
//
// Arrays are not locked: one thread uses an array at a time.
namespace s::col::_array {

class ArrayBase;

// Iterator over an array, forwards or backwards, from the iterator pool.
class Iterator final : public IteratorBase {
public:
    // A pooled iterator whose first next() returns the element at position
    // (forwards) or the one before position (backwards).
    static Iterator* take(const ArrayBase& array, Direction direction, std::size_t position);

    bool hasNext() const override;
    const void* next() override;
    template <class T> T nextValue() {
        T value;
        std::memcpy(&value, next(), sizeof value);
        return value;
    }
    // Forwards: the index next() returns; backwards: one past it.
    std::size_t position() const { return m_position; }

    const char16_t* className() const override { return u"s_col__array_Iterator"; }
    Iterator* newInstance() const override;
    void release() override;
    void reset() override;

private:
    const ArrayBase* m_array = nullptr;
    std::size_t m_position = 0;
    Direction m_direction = Direction::Forward;
};

class ArrayBase : public base::ICollection,
                  public base::IPoolable,
                  public io::IInputStream,
                  public io::IOutputStream {
public:
    ~ArrayBase() override;

    std::size_t count() const override { return m_count; }
    std::size_t capacity() const { return m_capacity; }
    bool isEmpty() const { return m_count == 0; }
    // log2 of the element width in bytes.
    unsigned elementShift() const { return m_shift; }
    std::size_t byteSize(std::ptrdiff_t n = -1) const override {
        return (n < 0 ? m_count : static_cast<std::size_t>(n)) << m_shift;
    }

    // Grows the storage to exactly n elements if it is smaller; the new
    // elements are not cleared.
    void setCount(std::size_t n);
    // Grows the storage to exactly n elements if it is smaller.
    void reserve(std::size_t n);
    // Grows the storage by the growth rule until n elements fit.
    void ensure(std::size_t n);

    // Appends, prepends or inserts n elements copied from source, starting at
    // its element from. The source may lie inside this array.
    void add(const void* source, std::size_t n, std::size_t from);
    void prepend(const void* source, std::size_t n, std::size_t from);
    void insert(std::size_t at, const void* source, std::size_t n, std::size_t from);
    void dropLast(std::size_t n = 1);
    void remove(std::size_t at, std::size_t n = 1);
    // Copies n elements from at into buffer (at its element to), then removes them.
    void takeOut(std::size_t at, void* buffer, std::size_t n, std::size_t to);

    // Byte-wise comparison of this array's n elements from at with otherN
    // elements of other (same width): the first differing byte decides, and
    // when all compared bytes agree the shorter range comes first. -1, 0, 1.
    int compareRange(std::size_t at, std::size_t n, const void* other, std::size_t otherN) const;

    void swap(std::size_t i, std::size_t j);
    void reverse();

    // The first position from `from` on whose element the comparator (by
    // default the array's own) finds equal to *element.
    std::optional<std::size_t> indexOf(const void* element, std::size_t from = 0,
                                       const comp::IComparator* comparator = nullptr) const;
    virtual const comp::IComparator& defaultComparator() const = 0;

    // Count 0, storage kept.
    virtual void clear();
    // Count 0 and storage released.
    void free();

    void* data() { return m_data; }
    const void* data() const { return m_data; }
    void* addressOf(std::size_t i) { return m_data + (i << m_shift); }
    const void* addressOf(std::size_t i) const { return m_data + (i << m_shift); }

    // Iterators from the iterator pool; the caller releases them.
    Iterator* iterator(Direction direction = Direction::Forward) const override;
    Iterator* iteratorAt(std::size_t position, Direction direction) const;

    // Stream view. As an output stream the array appends the bytes written
    // in whole elements and accepts only those (a trailing partial element is
    // refused). As an input stream it reads its bytes from a read position
    // that starts at 0 and moves with every read.
    std::size_t write(const void* data, std::size_t n) override;
    bool read(void* buffer, std::size_t n, std::size_t& count) override;
    std::size_t readPosition() const { return m_readPosition; }
    void setReadPosition(std::size_t bytes) { m_readPosition = bytes; }

    std::size_t readBytes(std::size_t offset, void* buffer, std::size_t n) const override;
    CollectionInputStream* inputStream() const override;

    // Count 0, read position 0, storage kept.
    void reset() override;

protected:
    explicit ArrayBase(unsigned shift) : m_shift(shift) {}
    ArrayBase(const ArrayBase& other);
    ArrayBase& operator=(const ArrayBase& other);
    ArrayBase(ArrayBase&& other) noexcept;
    ArrayBase& operator=(ArrayBase&& other) noexcept;

    // One growth step, for single-element appends to a full array.
    void growOneStep();

    std::uint8_t* m_data = nullptr;
    std::size_t m_count = 0;
    std::size_t m_capacity = 0;

private:
    void reallocate(std::size_t capacity);

    std::size_t m_readPosition = 0;
    unsigned m_shift;
};

// Typed access shared by the concrete arrays.
template <class T, unsigned Shift> class TypedArray : public ArrayBase {
    static_assert(sizeof(T) == (std::size_t{1} << Shift));

public:
    using ArrayBase::add;
    using ArrayBase::insert;
    using ArrayBase::prepend;

    void add(T value) {
        if (m_count == m_capacity)
            growOneStep();
        items()[m_count++] = value;
    }
    void insert(std::size_t at, T value) { insert(at, &value, 1, 0); }
    void prepend(T value) { insert(0, &value, 1, 0); }

    T at(std::size_t i) const { return items()[i]; }
    T& operator[](std::size_t i) { return items()[i]; }
    const T& operator[](std::size_t i) const { return items()[i]; }
    void set(std::size_t i, T value) { items()[i] = value; }
    T last() const { return items()[m_count - 1]; }

    T* items() { return reinterpret_cast<T*>(m_data); }
    const T* items() const { return reinterpret_cast<const T*>(m_data); }
    T* begin() { return items(); }
    T* end() { return items() + m_count; }
    const T* begin() const { return items(); }
    const T* end() const { return items() + m_count; }

protected:
    TypedArray() : ArrayBase(Shift) {}
    TypedArray(const TypedArray&) = default;
    TypedArray& operator=(const TypedArray&) = default;
    TypedArray(TypedArray&&) noexcept = default;
    TypedArray& operator=(TypedArray&&) noexcept = default;
};

inline constexpr unsigned kPointerShift = sizeof(void*) == 8 ? 3 : 2;

// Untyped object pointers. An ArrayP may name an element pool: then the
// elements still in it are given to that pool (its destroy()) when the array
// is cleared, freed, reset or destroyed. Without one, the array never
// touches its elements. Removing elements by other operations never gives
// them away; the remover takes them over.
class ArrayP final : public TypedArray<void*, kPointerShift> {
public:
    ArrayP() = default;
    explicit ArrayP(base::IDestructor* elementPool) : m_elementPool(elementPool) {}
    ~ArrayP() override;
    ArrayP(ArrayP&& other) noexcept;
    ArrayP& operator=(ArrayP&& other) noexcept;

    static ArrayP* take();

    void setElementPool(base::IDestructor* pool) { m_elementPool = pool; }
    base::IDestructor* elementPool() const { return m_elementPool; }

    void clear() override;
    void reset() override;
    const comp::IComparator& defaultComparator() const override { return comp::CompP::shared(); }
    const char16_t* className() const override { return u"s_col__array_ArrayP"; }
    ArrayP* newInstance() const override { return take(); }
    void release() override;

private:
    void giveElements();

    base::IDestructor* m_elementPool = nullptr;
};

class ArrayU08 final : public TypedArray<std::uint8_t, 0> {
public:
    ArrayU08() = default;
    static ArrayU08* take();
    const comp::IComparator& defaultComparator() const override { return comp::CompU08::shared(); }
    const char16_t* className() const override { return u"s_col__array_ArrayU08"; }
    ArrayU08* newInstance() const override { return take(); }
    void release() override;
};

class ArrayS08 final : public TypedArray<std::int8_t, 0> {
public:
    ArrayS08() = default;
    static ArrayS08* take();
    const comp::IComparator& defaultComparator() const override { return comp::CompS08::shared(); }
    const char16_t* className() const override { return u"s_col__array_ArrayS08"; }
    ArrayS08* newInstance() const override { return take(); }
    void release() override;
};

class ArrayU32 final : public TypedArray<std::uint32_t, 2> {
public:
    ArrayU32() = default;
    static ArrayU32* take();
    const comp::IComparator& defaultComparator() const override { return comp::CompU32::shared(); }
    const char16_t* className() const override { return u"s_col__array_ArrayU32"; }
    ArrayU32* newInstance() const override { return take(); }
    void release() override;
};

class ArrayS32 final : public TypedArray<std::int32_t, 2> {
public:
    ArrayS32() = default;
    static ArrayS32* take();
    const comp::IComparator& defaultComparator() const override { return comp::CompS32::shared(); }
    const char16_t* className() const override { return u"s_col__array_ArrayS32"; }
    ArrayS32* newInstance() const override { return take(); }
    void release() override;
};

} // namespace s::col::_array

namespace s::col {
using _array::ArrayP;
using _array::ArrayS08;
using _array::ArrayS32;
using _array::ArrayU08;
using _array::ArrayU32;
} // namespace s::col
