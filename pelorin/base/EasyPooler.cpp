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
        std::scoped_lock lock(m_locker);
        if (!m_free.isEmpty()) {
            void* object = m_free.last();
            m_free.dropLast();
            return object;
        }
    }
    return m_create();
}

void EasyPooler::give(void* object) {
    if (!object)
        return;
    // The count test comes first so that an object bound for disposal is not
    // reset in vain; the reset itself runs unlocked (it may release objects
    // into this very pool), and the push checks the room again.
    bool room;
    {
        std::scoped_lock lock(m_locker);
        room = !m_closed && m_free.count() < m_maxFree;
    }
    if (room) {
        m_reset(object);
        std::scoped_lock lock(m_locker);
        if (!m_closed && m_free.count() < m_maxFree) {
            m_free.add(object);
            return;
        }
    }
    m_dispose(object);
}

void EasyPooler::close() {
    col::ArrayP stored;
    {
        std::scoped_lock lock(m_locker);
        m_closed = true;
        stored = std::move(m_free);
    }
    for (void* object : stored)
        m_dispose(object);
}

std::size_t EasyPooler::freeCount() const {
    std::scoped_lock lock(m_locker);
    return m_free.count();
}

EasyPooler* EasyPooler::newInstance() const {
    return new EasyPooler(m_maxFree, m_create, m_dispose, m_reset);
}

} // namespace s::thread
