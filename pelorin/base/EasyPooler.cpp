// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/EasyPooler.h"

#include <mutex>

namespace s::thread {

EasyPooler::EasyPooler(std::uint32_t maxFree, CreateFn create, DisposeFn dispose, ResetFn reset)
    : m_maxFree(maxFree), m_create(create), m_dispose(dispose), m_reset(reset) {}

EasyPooler::~EasyPooler() {
    close();
}

void* EasyPooler::acquire() {
    {
        std::scoped_lock lock(m_lock);
        if (!m_free.isEmpty()) {
            void* object = m_free.last();
            m_free.dropLast();
            m_stored.store(m_free.count(), std::memory_order_relaxed);
            return object;
        }
    }
    return m_create();
}

void EasyPooler::give(void* object) {
    if (!object)
        return;
    // The early test without the lock spares an object bound for disposal a
    // reset in vain; the reset itself runs unlocked (it may release objects
    // into this very pool), and the push tests the room again.
    if (!m_closed.load(std::memory_order_relaxed) && m_stored.load(std::memory_order_relaxed) < m_maxFree) {
        m_reset(object);
        std::scoped_lock lock(m_lock);
        if (!m_closed.load(std::memory_order_relaxed) && m_free.count() < m_maxFree) {
            m_free.add(object);
            m_stored.store(m_free.count(), std::memory_order_relaxed);
            return;
        }
    }
    m_dispose(object);
}

void EasyPooler::close() {
    col::ArrayP stored;
    {
        std::scoped_lock lock(m_lock);
        m_closed.store(true, std::memory_order_relaxed);
        stored = std::move(m_free);
        m_stored.store(0, std::memory_order_relaxed);
    }
    for (void* object : stored)
        m_dispose(object);
}

std::size_t EasyPooler::freeCount() const {
    std::scoped_lock lock(m_lock);
    return m_free.count();
}

EasyPooler* EasyPooler::newInstance() const {
    return new EasyPooler(m_maxFree, m_create, m_dispose, m_reset);
}

} // namespace s::thread
