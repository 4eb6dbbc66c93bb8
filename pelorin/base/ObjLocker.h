// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/Object.h"

#include <mutex>
#include <type_traits>

namespace s::thread {

// A lock that may own one guarded object.
//
// The lock is re-entrant like a critical section: the thread holding it may
// lock it again and must unlock it as often. It meets the standard Lockable
// requirements, so std::scoped_lock and std::unique_lock work with it.
//
// Ownership: the guarded object set with setObject() belongs to the locker
// from then on. It is disposed of when the locker is destroyed or another
// object replaces it: by the deleter function if one is set, else by the
// IDestructor if one is set, else by plain deletion as the type it was given
// with. An object given as void* has no type to delete it as: without a
// deleter or destructor it is not disposed of. takeObject() hands the object
// back to the caller and ends the locker's ownership.
//
// The guarded object itself is not locked by these calls; callers lock
// around their use of it.
class ObjLocker final : public base::IObject {
public:
    using Deleter = void (*)(void*);

    ObjLocker() = default;
    ~ObjLocker() override;
    ObjLocker(const ObjLocker&) = delete;
    ObjLocker& operator=(const ObjLocker&) = delete;

    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool try_lock() { return m_mutex.try_lock(); }

    template <class T> void setObject(T* object) {
        Deleter plain = nullptr;
        if constexpr (!std::is_void_v<T>)
            plain = [](void* p) { delete static_cast<T*>(p); };
        replace(const_cast<std::remove_cv_t<T>*>(object), plain);
    }
    void* object() const { return m_object; }
    [[nodiscard]] void* takeObject();

    void setDeleter(Deleter deleter) { m_deleter = deleter; }
    void setDestructor(base::IDestructor* destructor) { m_destructor = destructor; }

    const char16_t* className() const override { return u"s_thread_ObjLocker"; }
    ObjLocker* newInstance() const override { return new ObjLocker; }

private:
    void replace(void* object, Deleter plain);
    void dispose();

    std::recursive_mutex m_mutex;
    void* m_object = nullptr;
    Deleter m_plainDelete = nullptr;
    Deleter m_deleter = nullptr;
    base::IDestructor* m_destructor = nullptr;
};

} // namespace s::thread
