// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/Object.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace s::str {

// A text object: UTF-16 code units that can also be read and written as bytes.
class IStr : public base::IObject, public io::IInputStream, public io::IOutputStream {
public:
    virtual std::size_t length() const = 0;
    // The text, terminated by a 0 unit.
    virtual const char16_t* text() const = 0;
};

namespace strbuffer {

class StrBuffer;

// Iterator over the code units of a StrBuffer, from the iterator pool.
class Iterator final : public col::IteratorBase {
public:
    // The first next() returns the unit at position (forwards) or the one
    // before position (backwards).
    static Iterator* take(const StrBuffer& text, col::Direction direction, std::size_t position);

    bool hasNext() const override;
    const void* next() override;
    char16_t nextChar() { return *static_cast<const char16_t*>(next()); }
    std::size_t position() const { return m_position; }

    const char16_t* className() const override { return u"s_str_strbuffer_Iterator"; }
    Iterator* newInstance() const override;
    void release() override;
    void reset() override;

private:
    const StrBuffer* m_text = nullptr;
    std::size_t m_position = 0;
    col::Direction m_direction = col::Direction::Forward;
};

// A growable UTF-16 text.
//
// Storage: length and capacity count code units; the block always has room
// for one unit more than the capacity, where text() writes the terminator.
// The block grows by the rule of Growth.h (2 * capacity + 2 bytes), except
// through reserve(), which grows to the exact size asked. It never shrinks
// except through free() or destruction; clear() and reset() keep it. A
// buffer without a block answers text() with a shared empty text.
//
// Positions are not checked (debug builds assert). ASCII case folding, as
// used by charAtLower/Upper and the ...IgnoreCase searches, folds only A-Z
// and a-z; toLower, toUpper and compareIgnoreCase use the Unicode simple case
// mapping of the C.UTF-8 locale, code unit by code unit, whatever locale the
// process runs in.
//
// Not locked: one thread uses a buffer at a time.
class StrBuffer final : public IStr, public base::IPoolable {
public:
    StrBuffer() = default;
    explicit StrBuffer(std::u16string_view text);
    StrBuffer(const StrBuffer& other);
    StrBuffer& operator=(const StrBuffer& other);
    StrBuffer(StrBuffer&& other) noexcept;
    StrBuffer& operator=(StrBuffer&& other) noexcept;
    ~StrBuffer() override;

    // A buffer from the class pool (it may keep the capacity of its last use).
    [[nodiscard]] static StrBuffer* take();
    [[nodiscard]] static StrBuffer* take(std::u16string_view text);

    std::size_t length() const override { return m_length; }
    std::size_t capacity() const { return m_capacity; }
    bool isEmpty() const { return m_length == 0; }
    // Grows the capacity to exactly n units if it is smaller.
    void reserve(std::size_t n);
    // One growth step.
    void grow();
    // Grows by the growth rule until n units fit.
    void ensure(std::size_t n);
    // Sets the length, growing the capacity to exactly n if needed; new
    // units are not cleared (for filling buffer() directly).
    void setLength(std::size_t n);
    // Length 0, storage kept.
    void clear();
    // Length 0, storage released.
    void free();
    // The units without terminator; null while there is no block.
    char16_t* buffer() { return m_data; }
    const char16_t* buffer() const { return m_data; }
    const char16_t* text() const override;
    std::u16string_view view() const { return {m_data ? m_data : u"", m_length}; }

    void reverse();
    void toLower();
    void toUpper();
    // Lower case, then an ASCII first letter made upper case.
    void toLowerCapitalised();

    char16_t charAt(std::size_t i) const { return m_data[i]; }
    char16_t charAtLower(std::size_t i) const;
    char16_t charAtUpper(std::size_t i) const;

    std::optional<std::size_t> indexOf(char16_t ch, std::size_t from = 0) const;
    std::optional<std::size_t> indexOfIgnoreCase(char16_t ch, std::size_t from = 0) const;
    // The first unit that is one of set.
    std::optional<std::size_t> indexOfAny(std::u16string_view set, std::size_t from = 0) const;
    std::optional<std::size_t> indexOfAnyIgnoreCase(std::u16string_view set, std::size_t from = 0) const;

    StrBuffer& append(std::u16string_view text) {
        // Fast path: room enough, so the block stays where it is (memmove,
        // because the text may be a part of this buffer).
        if (!text.empty() && text.size() <= m_capacity - m_length) {
            std::memmove(m_data + m_length, text.data(), text.size() * sizeof(char16_t));
            m_length += text.size();
            return *this;
        }
        return appendGrowing(text);
    }
    StrBuffer& append(char16_t ch) {
        if (m_length == m_capacity)
            grow();
        m_data[m_length++] = ch;
        return *this;
    }
    StrBuffer& append(char16_t ch, std::size_t times);
    // Each byte becomes one unit (Latin-1); for ASCII literals.
    StrBuffer& appendLatin1(std::string_view text);
    StrBuffer& insert(std::size_t at, std::u16string_view text);
    StrBuffer& remove(std::size_t at, std::size_t n);
    StrBuffer& set(std::u16string_view text);

    // The value in decimal ("-5", 19 digits for INT64_MAX), after making room
    // for 256 more units.
    StrBuffer& appendDecimal(std::int64_t value);
    // Replaces the content with the value in decimal. Formats through one
    // shared scratch buffer under a process-wide lock.
    StrBuffer& setDecimal(std::int64_t value);

    // Hex: n values, each fixed-width lower-case hex (2, 4, 8 or 16
    // digits by the value's width), no separators.
    StrBuffer& appendHex(const std::uint8_t* values, std::size_t n);
    StrBuffer& appendHex(const std::uint16_t* values, std::size_t n);
    StrBuffer& appendHex(const std::uint32_t* values, std::size_t n);
    StrBuffer& appendHex(const std::uint64_t* values, std::size_t n);
    template <class T> StrBuffer& setHex(const T* values, std::size_t n) {
        clear();
        return appendHex(values, n);
    }

    // Case-insensitive over the shorter length; if equal there, the shorter
    // text comes first. -1, 0, 1.
    int compareIgnoreCase(std::u16string_view other) const;
    friend bool operator==(const StrBuffer& a, std::u16string_view b) { return a.view() == b; }
    friend bool operator==(const StrBuffer& a, const StrBuffer& b) { return a.view() == b.view(); }

    Iterator* iteratorFromStart() const;
    Iterator* iteratorFromEnd() const;
    Iterator* iteratorAt(std::size_t position, col::Direction direction) const;

    // Stream view. Written bytes are appended as units, two bytes to a
    // unit; a trailing odd byte is refused. Reads deliver the text's bytes
    // from a read position that starts at 0 and moves with every read.
    std::size_t write(const void* data, std::size_t n) override;
    bool read(void* buffer, std::size_t n, std::size_t& count) override;
    std::size_t readPosition() const { return m_readPosition; }
    void setReadPosition(std::size_t bytes) { m_readPosition = bytes; }

    const char16_t* className() const override { return u"s_str_strbuffer_StrBuffer"; }
    StrBuffer* newInstance() const override { return take(); }
    void release() override;
    // Length 0, read position 0, storage kept.
    void reset() override;

private:
    void reallocate(std::size_t capacity);
    char16_t* extend(std::size_t n);
    StrBuffer& appendGrowing(std::u16string_view text);

    char16_t* m_data = nullptr;
    std::size_t m_length = 0;
    std::size_t m_capacity = 0;
    std::size_t m_readPosition = 0;
};

} // namespace strbuffer

using strbuffer::StrBuffer;

} // namespace s::str
