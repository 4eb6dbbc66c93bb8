// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/StrArray.h"

#include "pelorin/base/EasyPooler.h"

namespace s::str::strarray {

// The item array is handed the StrBuffer pooler. That pooler is what the array uses to return its
// strings to the pool when it is cleared or destroyed.
StrArray::StrArray() : m_items(&thread::ClassPool<StrBuffer>::pooler()) {}

StrArray* StrArray::take() {
    return thread::ClassPool<StrArray>::take();
}

void StrArray::release() {
    thread::ClassPool<StrArray>::give(this);
}

StrBuffer& StrArray::add(std::u16string_view text) {
    StrBuffer* entry = StrBuffer::take(text);
    m_items.add(entry);
    return *entry;
}

StrBuffer& StrArray::insert(std::size_t at, std::u16string_view text) {
    StrBuffer* entry = StrBuffer::take(text);
    m_items.insert(at, entry);
    return *entry;
}

void StrArray::adopt(StrBuffer* text) {
    if (text)
        m_items.add(text);
}

// The entry leaves the array through takeOut() and is then released, so it goes back to the pool
// exactly once.
void StrArray::remove(std::size_t at) {
    StrBuffer* entry = takeOut(at);
    entry->release();
}

// The pointer is read before the slot is removed, so the string survives removal and passes to the
// caller.
StrBuffer* StrArray::takeOut(std::size_t at) {
    auto* entry = static_cast<StrBuffer*>(m_items.at(at));
    m_items.remove(at);
    return entry;
}

// Answers the first index at or after from whose text equals text. A from at or past count() gives
// nullopt.
std::optional<std::size_t> StrArray::indexOf(std::u16string_view text, std::size_t from) const {
    for (std::size_t i = from; i < count(); ++i) {
        if (at(i) == text)
            return i;
    }
    return std::nullopt;
}

// Uses compareIgnoreCase(), so letters outside ASCII are folded too when the C.UTF-8 locale is
// available.
std::optional<std::size_t> StrArray::indexOfIgnoreCase(std::u16string_view text, std::size_t from) const {
    for (std::size_t i = from; i < count(); ++i) {
        if (at(i).compareIgnoreCase(text) == 0)
            return i;
    }
    return std::nullopt;
}

} // namespace s::str::strarray
