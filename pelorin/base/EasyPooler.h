// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/Array.h"
#include "pelorin/base/Object.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace s::thread {

// A thread-safe pool of reusable objects, built from three functions:
// create makes a new object, dispose destroys one, reset prepares one for
// storage. acquire() hands out the most recently stored object or a new one;
// give() stores an object while fewer than maxFree are stored and disposes
// of it otherwise (maxFree 0: every given object is disposed of).
//
// The lock is held only to pop or push, once per call; objects are created,
// reset and disposed of outside it, so a reset may itself give objects to
// this or any other pool. An object belongs to whoever acquired it until it
// is given back.
class EasyPooler final : public base::IObject, public base::IGenerator, public base::IDestructor {
public:
    using CreateFn = void* (*)();
    using DisposeFn = void (*)(void*);
    using ResetFn = void (*)(void*);

    static constexpr std::uint32_t kDefaultMaxFree = 1000;

    EasyPooler(std::uint32_t maxFree, CreateFn create, DisposeFn dispose, ResetFn reset);
    // Disposes of every stored object.
    ~EasyPooler() override;
    EasyPooler(const EasyPooler&) = delete;
    EasyPooler& operator=(const EasyPooler&) = delete;

    [[nodiscard]] void* acquire();
    // Null is ignored.
    void give(void* object);

    // Disposes of every stored object and stores none from now on; the pool
    // keeps working (acquire creates, give disposes). For shutting down.
    void close();

    std::size_t freeCount() const;
    std::uint32_t maxFree() const { return m_maxFree; }

    void* generate() override { return acquire(); }
    void destroy(void* object) override { give(object); }

    const char16_t* className() const override { return u"s_thread_EasyPooler"; }
    // A new, empty pooler with the same settings.
    EasyPooler* newInstance() const override;

private:
    // A plain mutex rather than a re-entrant ObjLocker: nothing runs under it
    // but the pop or push, and every thread of the program passes here.
    mutable std::mutex m_lock;
    col::ArrayP m_free;
    // The stored count, readable without the lock for give()'s early test.
    std::atomic<std::size_t> m_stored = 0;
    const std::uint32_t m_maxFree;
    std::atomic<bool> m_closed = false;
    CreateFn m_create;
    DisposeFn m_dispose;
    ResetFn m_reset;
};

// The pool of one class: made on first use, shared by all threads, closed at
// program exit (its stored objects are destroyed; objects given back after
// that are destroyed at once). The pooler object itself is never freed, so
// objects released during exit, or by a worker that outlives main, stay safe.
//
// T needs a public default constructor and a public reset(). Objects must be
// given back as the T* they were taken as.
template <class T, std::uint32_t MaxFree = EasyPooler::kDefaultMaxFree> class ClassPool {
public:
    static EasyPooler& pooler() {
        static EasyPooler* const instance = open();
        return *instance;
    }
    [[nodiscard]] static T* take() { return static_cast<T*>(pooler().acquire()); }
    static void give(T* object) { pooler().give(object); }

private:
    static void* create() { return new T(); }
    static void dispose(void* object) { delete static_cast<T*>(object); }
    static void resetObject(void* object) { static_cast<T*>(object)->reset(); }
    static void closeAtExit() { pooler().close(); }
    static EasyPooler* open() {
        auto* instance = new EasyPooler(MaxFree, &create, &dispose, &resetObject);
        std::atexit(&closeAtExit);
        return instance;
    }
};

} // namespace s::thread
