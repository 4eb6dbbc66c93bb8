// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/Object.h"

#include <cstddef>

namespace s::col {

// Reads a collection's elements in order as bytes, from its own position, so
// several readers can walk one collection at once. The collection must
// outlive the stream and must not change while it is read.
class CollectionInputStream final : public base::IObject, public io::IInputStream, public base::IPoolable {
public:
    CollectionInputStream() = default;
    explicit CollectionInputStream(const base::ICollection& collection) : m_collection(&collection) {}

    // A pooled stream over collection, positioned at its first byte.
    static CollectionInputStream* take(const base::ICollection& collection);

    bool read(void* buffer, std::size_t n, std::size_t& count) override;
    std::size_t position() const { return m_position; }
    void rewind() { m_position = 0; }

    const char16_t* className() const override { return u"s_col_CollectionInputStream"; }
    CollectionInputStream* newInstance() const override;
    void release() override;
    void reset() override;

private:
    const base::ICollection* m_collection = nullptr;
    std::size_t m_position = 0;
};

} // namespace s::col
