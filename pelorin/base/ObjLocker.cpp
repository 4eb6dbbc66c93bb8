// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/ObjLocker.h"

#include <utility>

namespace s::thread {

ObjLocker::~ObjLocker() {
    dispose();
}

void* ObjLocker::takeObject() {
    // Clearing the plain deleter ensures nothing deletes the handed-back object later.
    m_plainDelete = nullptr;
    return std::exchange(m_object, nullptr);
}

void ObjLocker::replace(void* object, Deleter plain) {
    // Setting the held object again only updates its deleter. Disposing of it here would free an
    // object that stays held.
    if (object == m_object) {
        m_plainDelete = plain;
        return;
    }
    dispose();
    m_object = object;
    m_plainDelete = plain;
}

void ObjLocker::dispose() {
    // The slot is emptied before the object is disposed of, so nothing reaches the object through
    // the locker during disposal.
    void* object = std::exchange(m_object, nullptr);
    if (!object)
        return;
    if (m_deleter)
        m_deleter(object);
    else if (m_destructor)
        m_destructor->destroy(object);
    else if (m_plainDelete)
        m_plainDelete(object);
    m_plainDelete = nullptr;
}

} // namespace s::thread
