// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/CollectionInputStream.h"

#include "pelorin/base/EasyPooler.h"

namespace s::col {

// The pool hands out either a new stream or one that was reset when it came back. Either way
// m_position is already 0, so only the collection needs to be set.
CollectionInputStream* CollectionInputStream::take(const base::ICollection& collection) {
    CollectionInputStream* stream = thread::ClassPool<CollectionInputStream>::take();
    stream->m_collection = &collection;
    return stream;
}

bool CollectionInputStream::read(void* buffer, std::size_t n, std::size_t& count) {
    // A stream without a collection reads nothing and answers false, just like a stream at its
    // end.
    count = m_collection ? m_collection->readBytes(m_position, buffer, n) : 0;
    m_position += count;
    return count > 0;
}

CollectionInputStream* CollectionInputStream::newInstance() const {
    return thread::ClassPool<CollectionInputStream>::take();
}

void CollectionInputStream::release() {
    // The pool resets a returned stream (clearing its collection and position) before storing it,
    // or deletes it when the pool is full or closed.
    thread::ClassPool<CollectionInputStream>::give(this);
}

void CollectionInputStream::reset() {
    m_collection = nullptr;
    m_position = 0;
}

} // namespace s::col
