// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/Array.h"
#include "pelorin/base/StrBuffer.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace s::str::strarray {

// A list of texts. The list owns its strings: they come from the StrBuffer
// pool and go back to it when the list is cleared, reset or destroyed, or
// when an entry is removed. takeOut() is the only way to keep a string
// beyond the list; its caller then owns it (release() it when done).
class StrArray final : public base::IObject, public base::IPoolable {
public:
    StrArray();
    ~StrArray() override = default;
    StrArray(const StrArray&) = delete;
    StrArray& operator=(const StrArray&) = delete;

    [[nodiscard]] static StrArray* take();

    std::size_t count() const { return m_items.count(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    StrBuffer& at(std::size_t i) { return *static_cast<StrBuffer*>(m_items.at(i)); }
    const StrBuffer& at(std::size_t i) const { return *static_cast<const StrBuffer*>(m_items.at(i)); }

    // Appends or inserts a copy of text and answers the new entry.
    StrBuffer& add(std::u16string_view text);
    StrBuffer& insert(std::size_t at, std::u16string_view text);
    // Appends a string the list takes over; it must come from take(),
    // newInstance() or new.
    void adopt(StrBuffer* text);
    // Removes an entry and gives its string back to the pool.
    void remove(std::size_t at);
    // Removes an entry and hands its string to the caller.
    [[nodiscard]] StrBuffer* takeOut(std::size_t at);
    void clear() { m_items.clear(); }

    std::optional<std::size_t> indexOf(std::u16string_view text, std::size_t from = 0) const;
    std::optional<std::size_t> indexOfIgnoreCase(std::u16string_view text, std::size_t from = 0) const;

    const char16_t* className() const override { return u"s_str_strarray_StrArray"; }
    StrArray* newInstance() const override { return take(); }
    void release() override;
    void reset() override { clear(); }

private:
    col::ArrayP m_items;
};

} // namespace s::str::strarray

namespace s::str {
using strarray::StrArray;
} // namespace s::str
