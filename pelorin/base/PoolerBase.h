// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/Array.h"
#include "pelorin/base/ObjLocker.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace s::thread {

// A pool with limits on the number of stored objects and, optionally, on
// their bytes. Subclasses say how to make, reset and dispose of an object and
// how big one is.
//
// give() stores an object unless maxFree objects are already stored, or (when
// countBytes is on) its size is above maxObjectBytes or would take
// totalBytes above maxTotalBytes; a refused object is disposed of. take()
// hands out the newest stored object or makes a new one. totalBytes counts
// each stored object with the size it was given with.
//
// For a pooler, newInstance() makes a new pooled object, not a new pooler.
// Because disposeObject() is a subclass's operation, the destructor of a
// subclass that stores objects must call clear(); a PoolerBase destroyed with
// objects still stored leaks them.
//
// Thread-safe: the lock is held only to pop, push and count; objects are
// made, reset and disposed of outside it.
class PoolerBase : public base::IObject, public base::IGenerator, public base::IDestructor {
public:
    static constexpr std::uint32_t kDefaultMaxFree = 1000;
    static constexpr std::size_t kDefaultMaxObjectBytes = 1024;
    static constexpr std::size_t kDefaultMaxTotalBytes = 102400;
    static constexpr std::size_t kDefaultObjectBytes = 1024;

    PoolerBase() = default;
    ~PoolerBase() override = default;
    PoolerBase(const PoolerBase&) = delete;
    PoolerBase& operator=(const PoolerBase&) = delete;

    base::IObject* newInstance() const override = 0;
    // The bytes an object counts for when given with size -1.
    virtual std::size_t sizeOf(const base::IObject* object) const;
    // size -1: sizeOf(object). Null is ignored.
    virtual void give(base::IObject* object, std::int64_t size = -1);
    [[nodiscard]] virtual base::IObject* take();
    virtual void resetObject(base::IObject* object) = 0;
    virtual void disposeObject(base::IObject* object) = 0;

    void* generate() override { return take(); }
    // object must be an IObject* passed as void*.
    void destroy(void* object) override { give(static_cast<base::IObject*>(object)); }

    // Disposes of every stored object.
    void clear();

    void setCountBytes(bool on);
    void setMaxFree(std::uint32_t n);
    void setMaxObjectBytes(std::size_t n);
    void setMaxTotalBytes(std::size_t n);
    bool countBytes() const;
    std::size_t totalBytes() const;
    std::size_t freeCount() const;

    const char16_t* className() const override { return u"s_thread_PoolerBase"; }

private:
    enum class Verdict { Store, Dispose };
    Verdict admit(std::size_t size) const;

    mutable ObjLocker m_locker;
    col::ArrayP m_free;
    // The size each stored object was counted with, parallel to m_free.
    std::vector<std::size_t> m_sizes;
    std::uint32_t m_maxFree = kDefaultMaxFree;
    std::size_t m_maxObjectBytes = kDefaultMaxObjectBytes;
    std::size_t m_maxTotalBytes = kDefaultMaxTotalBytes;
    std::size_t m_totalBytes = 0;
    std::atomic<bool> m_countBytes = false;
};

// A PoolerBase under its own class name, the base of the library's factories.
class Factory : public PoolerBase {
public:
    const char16_t* className() const override { return u"s_thread_Factory"; }
};

} // namespace s::thread
