// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/PoolerBase.h"

#include <algorithm>
#include <mutex>

namespace s::thread {

std::size_t PoolerBase::sizeOf(const base::IObject*) const {
    // The object is not looked at: every object counts as kDefaultObjectBytes.
    return kDefaultObjectBytes;
}

// Must be called with m_locker held. With byte counting on, an object is refused when it exceeds
// m_maxObjectBytes or the room left under m_maxTotalBytes: max 1000, total 900 and size 200 leave
// room 100, so Dispose; min keeps the room from wrapping when a lowered limit sits below the
// total.
PoolerBase::Verdict PoolerBase::admit(std::size_t size) const {
    if (m_free.count() >= m_maxFree)
        return Verdict::Dispose;
    if (m_countBytes.load(std::memory_order_relaxed) &&
        (size > m_maxObjectBytes || size > m_maxTotalBytes - std::min(m_totalBytes, m_maxTotalBytes)))
        return Verdict::Dispose;
    return Verdict::Store;
}

void PoolerBase::give(base::IObject* object, std::int64_t size) {
    if (!object)
        return;
    std::size_t bytes = 0;
    if (m_countBytes.load(std::memory_order_relaxed))
        bytes = size < 0 ? sizeOf(object) : static_cast<std::size_t>(size);
    Verdict verdict;
    {
        std::scoped_lock lock(m_locker);
        // This first check lets a full pool skip the reset; the reset itself runs without the
        // lock.
        verdict = admit(bytes);
    }
    if (verdict == Verdict::Store) {
        resetObject(object);
        std::scoped_lock lock(m_locker);
        // Another thread may have filled the room while the object was reset.
        if (admit(bytes) == Verdict::Store) {
            m_free.add(object);
            // m_sizes runs parallel to m_free in the same order, so take() pops the size that
            // belongs to the object it returns.
            m_sizes.push_back(bytes);
            m_totalBytes += bytes;
            return;
        }
    }
    disposeObject(object);
}

base::IObject* PoolerBase::take() {
    {
        std::scoped_lock lock(m_locker);
        if (!m_free.isEmpty()) {
            // Last in, first out: the object given back most recently is handed out first; an
            // empty pool falls back to newInstance() outside the lock.
            auto* object = static_cast<base::IObject*>(m_free.last());
            m_free.dropLast();
            m_totalBytes -= m_sizes.back();
            m_sizes.pop_back();
            return object;
        }
    }
    return newInstance();
}

void PoolerBase::clear() {
    col::ArrayP stored;
    {
        std::scoped_lock lock(m_locker);
        // The list is moved out under the lock and disposed of outside it, so disposal never runs
        // with m_locker held.
        stored = std::move(m_free);
        m_sizes.clear();
        m_totalBytes = 0;
    }
    for (void* object : stored)
        disposeObject(static_cast<base::IObject*>(object));
}

void PoolerBase::setCountBytes(bool on) {
    // The flag is atomic and read without the lock.
    m_countBytes.store(on, std::memory_order_relaxed);
}

void PoolerBase::setMaxFree(std::uint32_t n) {
    std::scoped_lock lock(m_locker);
    // Lowering a limit evicts nothing already stored; it only affects later give() calls.
    m_maxFree = n;
}

void PoolerBase::setMaxObjectBytes(std::size_t n) {
    std::scoped_lock lock(m_locker);
    m_maxObjectBytes = n;
}

void PoolerBase::setMaxTotalBytes(std::size_t n) {
    std::scoped_lock lock(m_locker);
    m_maxTotalBytes = n;
}

bool PoolerBase::countBytes() const {
    return m_countBytes.load(std::memory_order_relaxed);
}

std::size_t PoolerBase::totalBytes() const {
    std::scoped_lock lock(m_locker);
    return m_totalBytes;
}

std::size_t PoolerBase::freeCount() const {
    std::scoped_lock lock(m_locker);
    return m_free.count();
}

} // namespace s::thread
