// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/StrBuffer.h"

#include "pelorin/base/EasyPooler.h"
#include "pelorin/base/Growth.h"
#include "pelorin/base/internal/Memory.h"
#include "pelorin/base/internal/NoDestructor.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <mutex>
#include <utility>
#include <wctype.h>

namespace s::str::strbuffer {

namespace {

// text() answers this when no block has been allocated yet, so it never returns null.
constexpr char16_t kEmptyText[1] = {0};

// ASCII-only mapping: upper and lower case letters differ by 32. For example, 'A' (65) maps to 'a'
// (97).
char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}
char16_t asciiUpper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

// Case mapping must not depend on the locale the process happens to run in
// (a GUI toolkit switches to the user's locale), so it always uses C.UTF-8.
// Without that locale only ASCII letters are mapped.
locale_t caseLocale() {
    // Created once and shared by all callers. If newlocale() fails, the null result is kept and
    // mapped() then leaves every non-ASCII unit unchanged.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

// Surrogate halves stay as they are because a lone half is not a character. A mapping result above
// 0xFFFF cannot fit in one unit, so the original unit is kept.
char16_t mapped(char16_t c, std::wint_t (*mapping)(std::wint_t, locale_t), char16_t (*ascii)(char16_t)) {
    if (c < 0x80)
        return ascii(c);
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    const locale_t locale = caseLocale();
    if (!locale)
        return c;
    const std::wint_t result = mapping(c, locale);
    return result <= 0xFFFF ? static_cast<char16_t>(result) : c;
}

char16_t unicodeLower(char16_t c) {
    return mapped(c, &towlower_l, &asciiLower);
}
char16_t unicodeUpper(char16_t c) {
    return mapped(c, &towupper_l, &asciiUpper);
}

constexpr char kHexDigits[] = "0123456789abcdef";

// Each value becomes exactly sizeof(T)*2 lowercase digits, most significant first and zero-padded.
// For example, a uint16_t 0x0A2B becomes "0a2b". out must have room for n times that many units.
template <class T> void writeHex(char16_t* out, const T* values, std::size_t n) {
    constexpr int digits = sizeof(T) * 2;
    for (std::size_t i = 0; i < n; ++i) {
        const T value = values[i];
        for (int d = digits - 1; d >= 0; --d)
            *out++ = static_cast<char16_t>(kHexDigits[(value >> (d * 4)) & 0xF]);
    }
}

// Room for the longest 64-bit decimal with its sign.
constexpr std::size_t kDecimalRoom = 24;

// The digits are formatted as chars and widened one by one. The most negative 64-bit value takes
// 20 chars, which fits the 24 available. No terminator is written; the count of units is returned.
std::size_t formatDecimal(std::int64_t value, char16_t* out) {
    char digits[kDecimalRoom];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const auto n = static_cast<std::size_t>(result.ptr - digits);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<char16_t>(digits[i]);
    return n;
}

// One buffer shared by all threads and guarded by its mutex. NoDestructor keeps it usable during
// static destruction.
struct DecimalScratch {
    std::mutex lock;
    char16_t units[256];
};

DecimalScratch& decimalScratch() {
    static internal::NoDestructor<DecimalScratch> scratch;
    return scratch.get();
}

} // namespace

// The iterator keeps a pointer to text, so text must outlive it and must not reallocate while it
// is in use.
Iterator* Iterator::take(const StrBuffer& text, col::Direction direction, std::size_t position) {
    Iterator* iterator = thread::ClassPool<Iterator>::take();
    iterator->m_text = &text;
    iterator->m_direction = direction;
    iterator->m_position = position;
    return iterator;
}

// Forward visits positions 0 to length-1. Backward yields the unit before the position. For
// example, with length 3 and position 3, next() gives index 2, then 1, then 0, and then hasNext()
// is false. After reset() the null text makes this false.
bool Iterator::hasNext() const {
    if (!m_text)
        return false;
    if (m_direction == col::Direction::Forward)
        return m_position < m_text->length();
    return m_position > 0 && m_position <= m_text->length();
}

// The assert checks only in debug builds. Calling next() past the end in a release build reads
// outside the text.
const void* Iterator::next() {
    assert(hasNext());
    if (m_direction == col::Direction::Forward)
        return m_text->buffer() + m_position++;
    return m_text->buffer() + --m_position;
}

Iterator* Iterator::newInstance() const {
    return thread::ClassPool<Iterator>::take();
}

void Iterator::release() {
    thread::ClassPool<Iterator>::give(this);
}

// Drops the text pointer so that a pooled iterator holds no reference to a buffer that may be
// freed.
void Iterator::reset() {
    m_text = nullptr;
    m_position = 0;
    m_direction = col::Direction::Forward;
}

StrBuffer::StrBuffer(std::u16string_view text) {
    append(text);
}

// Allocates exactly other's length, and nothing at all when other is empty.
StrBuffer::StrBuffer(const StrBuffer& other) {
    if (other.m_length) {
        reallocate(other.m_length);
        std::memcpy(m_data, other.m_data, other.m_length * sizeof(char16_t));
        m_length = other.m_length;
    }
}

// Goes through set(), which clears first, so the read position restarts at 0.
StrBuffer& StrBuffer::operator=(const StrBuffer& other) {
    if (this != &other)
        set(other.view());
    return *this;
}

// other is left with no block and length 0, ready for reuse or destruction.
StrBuffer::StrBuffer(StrBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_length(std::exchange(other.m_length, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)), m_readPosition(std::exchange(other.m_readPosition, 0)) {
}

// The current block is freed before other's is taken over.
StrBuffer& StrBuffer::operator=(StrBuffer&& other) noexcept {
    if (this != &other) {
        std::free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_length = std::exchange(other.m_length, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_readPosition = std::exchange(other.m_readPosition, 0);
    }
    return *this;
}

StrBuffer::~StrBuffer() {
    std::free(m_data);
}

StrBuffer* StrBuffer::take() {
    return thread::ClassPool<StrBuffer>::take();
}

StrBuffer* StrBuffer::take(std::u16string_view text) {
    StrBuffer* buffer = take();
    buffer->append(text);
    return buffer;
}

void StrBuffer::release() {
    thread::ClassPool<StrBuffer>::give(this);
}

void StrBuffer::reset() {
    clear();
}

// The current units are copied into the new block and the old block is freed. Any pointer or view
// into the old data is invalid afterwards.
void StrBuffer::reallocate(std::size_t capacity) {
    // One unit beyond the capacity for the terminator.
    auto* block = static_cast<char16_t*>(internal::allocateBlock(internal::blockBytes(capacity, 1, 2)));
    if (m_length)
        std::memcpy(block, m_data, m_length * sizeof(char16_t));
    std::free(m_data);
    m_data = block;
    m_capacity = capacity;
}

void StrBuffer::reserve(std::size_t n) {
    if (n > m_capacity)
        reallocate(n);
}

void StrBuffer::grow() {
    reallocate(col::growthStep(m_capacity));
}

// Unlike reserve(), which allocates exactly n, this grows through grownCapacity() so that repeated
// appends do not reallocate each time.
void StrBuffer::ensure(std::size_t n) {
    if (n > m_capacity)
        reallocate(col::grownCapacity(m_capacity, n));
}

// The overflow check stops m_length + n from wrapping. The returned pointer addresses n new,
// uninitialised units that the caller must fill; it stays valid only until the next reallocation.
char16_t* StrBuffer::extend(std::size_t n) {
    if (m_length > SIZE_MAX - n)
        internal::outOfMemory(SIZE_MAX);
    ensure(m_length + n);
    char16_t* end = m_data + m_length;
    m_length += n;
    return end;
}

// Units beyond the old length are not initialised. Shrinking keeps the capacity.
void StrBuffer::setLength(std::size_t n) {
    reserve(n);
    m_length = n;
}

// The block is kept for reuse; free() is what releases it.
void StrBuffer::clear() {
    m_length = 0;
    m_readPosition = 0;
}

void StrBuffer::free() {
    clear();
    std::free(std::exchange(m_data, nullptr));
    m_capacity = 0;
}

const char16_t* StrBuffer::text() const {
    if (!m_data)
        return kEmptyText;
    // The terminator goes into the spare unit that reallocate() reserves beyond the capacity. It
    // is written through m_data even though the method is const.
    m_data[m_length] = 0;
    return m_data;
}

void StrBuffer::reverse() {
    std::reverse(m_data, m_data + m_length);
}

void StrBuffer::toLower() {
    std::transform(m_data, m_data + m_length, m_data, &unicodeLower);
}

void StrBuffer::toUpper() {
    std::transform(m_data, m_data + m_length, m_data, &unicodeUpper);
}

// Only an ASCII first letter is raised, so "éCOLE" becomes "école" with its first unit unchanged.
void StrBuffer::toLowerCapitalised() {
    toLower();
    if (m_length)
        m_data[0] = asciiUpper(m_data[0]);
}

// ASCII-only and without a bounds check, unlike toLower().
char16_t StrBuffer::charAtLower(std::size_t i) const {
    return asciiLower(m_data[i]);
}

char16_t StrBuffer::charAtUpper(std::size_t i) const {
    return asciiUpper(m_data[i]);
}

std::optional<std::size_t> StrBuffer::indexOf(char16_t ch, std::size_t from) const {
    for (std::size_t i = from; i < m_length; ++i) {
        if (m_data[i] == ch)
            return i;
    }
    return std::nullopt;
}

// Folding here is ASCII-only, unlike compareIgnoreCase().
std::optional<std::size_t> StrBuffer::indexOfIgnoreCase(char16_t ch, std::size_t from) const {
    const char16_t folded = asciiLower(ch);
    for (std::size_t i = from; i < m_length; ++i) {
        if (asciiLower(m_data[i]) == folded)
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> StrBuffer::indexOfAny(std::u16string_view set, std::size_t from) const {
    for (std::size_t i = from; i < m_length; ++i) {
        if (set.find(m_data[i]) != std::u16string_view::npos)
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> StrBuffer::indexOfAnyIgnoreCase(std::u16string_view set, std::size_t from) const {
    for (std::size_t i = from; i < m_length; ++i) {
        const char16_t folded = asciiLower(m_data[i]);
        for (char16_t candidate : set) {
            if (asciiLower(candidate) == folded)
                return i;
        }
    }
    return std::nullopt;
}

StrBuffer& StrBuffer::appendGrowing(std::u16string_view text) {
    if (text.empty())
        return *this;
    // The text may be a view of this very buffer, which extend() can move:
    // remember it as an offset then.
    if (m_data && text.data() >= m_data && text.data() < m_data + m_capacity + 1) {
        // The offset stays valid after extend() moves the block, because the old units are copied
        // to the same positions in the new one.
        const auto offset = static_cast<std::size_t>(text.data() - m_data);
        char16_t* out = extend(text.size());
        std::memmove(out, m_data + offset, text.size() * sizeof(char16_t));
        return *this;
    }
    std::memcpy(extend(text.size()), text.data(), text.size() * sizeof(char16_t));
    return *this;
}

StrBuffer& StrBuffer::append(char16_t ch, std::size_t times) {
    if (times == 0)
        return *this;
    // Fill by doubling copies: a unit-by-unit loop is several times slower
    // for long runs.
    char16_t* out = extend(times);
    // For example, with times = 5, filled goes 1, 2, 4, 5, copying 1, 2 and then 1 units. Since n
    // never exceeds filled, source and destination never overlap.
    out[0] = ch;
    std::size_t filled = 1;
    while (filled < times) {
        const std::size_t n = std::min(filled, times - filled);
        std::memcpy(out + filled, out, n * sizeof(char16_t));
        filled += n;
    }
    return *this;
}

// Each byte becomes the unit with the same value. The unsigned char cast stops bytes of 0x80 and
// above from sign-extending, so 0xE9 becomes U+00E9.
StrBuffer& StrBuffer::appendLatin1(std::string_view text) {
    char16_t* out = extend(text.size());
    for (char c : text)
        *out++ = static_cast<unsigned char>(c);
    return *this;
}

StrBuffer& StrBuffer::insert(std::size_t at, std::u16string_view text) {
    assert(at <= m_length);
    if (text.empty())
        return *this;
    // Keep a copy when the text is part of this buffer: the shift below
    // would move it.
    StrBuffer aside;
    if (m_data && text.data() >= m_data && text.data() < m_data + m_capacity + 1) {
        aside.append(text);
        text = aside.view();
    }
    // tail is computed before extend() raises m_length. For example, inserting "XY" into "abcd" at
    // 1 gives tail 3: "bcd" moves to 3..5 and "XY" fills 1..2, giving "aXYbcd".
    const std::size_t tail = m_length - at;
    extend(text.size());
    std::memmove(m_data + at + text.size(), m_data + at, tail * sizeof(char16_t));
    std::memcpy(m_data + at, text.data(), text.size() * sizeof(char16_t));
    return *this;
}

StrBuffer& StrBuffer::remove(std::size_t at, std::size_t n) {
    // The range is checked only in debug builds, and the read position is not adjusted.
    assert(at + n <= m_length);
    std::memmove(m_data + at, m_data + at + n, (m_length - at - n) * sizeof(char16_t));
    m_length -= n;
    return *this;
}

StrBuffer& StrBuffer::set(std::u16string_view text) {
    // memmove is needed because the text and the front of the buffer may overlap.
    if (m_data && text.data() >= m_data && text.data() < m_data + m_capacity + 1) {
        // A part of this buffer: slide it to the front.
        std::memmove(m_data, text.data(), text.size() * sizeof(char16_t));
        m_length = text.size();
        m_readPosition = 0;
        return *this;
    }
    clear();
    return append(text);
}

StrBuffer& StrBuffer::appendDecimal(std::int64_t value) {
    // Reserves 256 units although at most 20 are written. The digits are formatted straight into
    // the buffer's tail.
    ensure(m_length + 256);
    m_length += formatDecimal(value, m_data + m_length);
    return *this;
}

StrBuffer& StrBuffer::setDecimal(std::int64_t value) {
    // The digits are formatted into the shared scratch, the buffer is cleared, and then they are
    // copied in. The lock serialises every setDecimal() call across threads.
    DecimalScratch& scratch = decimalScratch();
    std::scoped_lock lock(scratch.lock);
    const std::size_t n = formatDecimal(value, scratch.units);
    clear();
    return append(std::u16string_view(scratch.units, n));
}

StrBuffer& StrBuffer::appendHex(const std::uint8_t* values, std::size_t n) {
    // writeHex() fills sizeof(T)*2 units per value into the units that extend() adds here.
    writeHex(extend(internal::blockBytes(n, 1)), values, n);
    return *this;
}

StrBuffer& StrBuffer::appendHex(const std::uint16_t* values, std::size_t n) {
    writeHex(extend(internal::blockBytes(n, 2)), values, n);
    return *this;
}

StrBuffer& StrBuffer::appendHex(const std::uint32_t* values, std::size_t n) {
    writeHex(extend(internal::blockBytes(n, 3)), values, n);
    return *this;
}

StrBuffer& StrBuffer::appendHex(const std::uint64_t* values, std::size_t n) {
    writeHex(extend(internal::blockBytes(n, 4)), values, n);
    return *this;
}

// Compares mapped unit values, and a shorter prefix sorts first. For example, "abc" against "ABCD"
// gives -1.
int StrBuffer::compareIgnoreCase(std::u16string_view other) const {
    const std::size_t common = std::min(m_length, other.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char16_t a = unicodeLower(m_data[i]);
        const char16_t b = unicodeLower(other[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return m_length < other.size() ? -1 : (m_length > other.size() ? 1 : 0);
}

Iterator* StrBuffer::iteratorFromStart() const {
    return Iterator::take(*this, col::Direction::Forward, 0);
}

Iterator* StrBuffer::iteratorFromEnd() const {
    // Starting at the length makes a Backward iterator yield the last unit first.
    return Iterator::take(*this, col::Direction::Backward, m_length);
}

Iterator* StrBuffer::iteratorAt(std::size_t position, col::Direction direction) const {
    return Iterator::take(*this, direction, position);
}

// The byte count is rounded down to whole units, and an odd trailing byte is dropped. For example,
// n = 5 stores 2 units and answers 4.
std::size_t StrBuffer::write(const void* data, std::size_t n) {
    const std::size_t units = n / sizeof(char16_t);
    if (units)
        std::memcpy(extend(units), data, units * sizeof(char16_t));
    return units * sizeof(char16_t);
}

// A byte cursor over the units that write() does not move. An odd n can split a unit. For example,
// with 3 units (6 bytes), a read position of 4 and n = 10, count is 2. At the end, false is
// returned with count 0.
bool StrBuffer::read(void* buffer, std::size_t n, std::size_t& count) {
    const std::size_t size = m_length * sizeof(char16_t);
    count = m_readPosition < size ? std::min(n, size - m_readPosition) : 0;
    if (count)
        std::memcpy(buffer, reinterpret_cast<const std::uint8_t*>(m_data) + m_readPosition, count);
    m_readPosition += count;
    return count > 0;
}

} // namespace s::str::strbuffer
