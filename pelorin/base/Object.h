// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <typeinfo>

// The object interfaces every class of the converter's class library builds
// on. They are plain abstract classes: no data, a virtual destructor first,
// and no virtual inheritance, so a concrete class holds each of them once and
// a static_cast from an interface to the class is always valid.
namespace s::comp {
class IComparator;
} // namespace s::comp

namespace s::col {
class CollectionInputStream;
} // namespace s::col

namespace s::base {

// Ordering of library objects. Without a comparator two objects compare by
// identity: 0 for the same object, otherwise by address, which is stable for
// the objects' lives but means nothing beyond that. With a comparator the
// comparator decides; it receives the addresses of the two IComparable
// sub-objects.
class IComparable {
public:
    virtual ~IComparable() = default;
    virtual int compareTo(const IComparable* other, const comp::IComparator* comparator = nullptr) const;
    virtual int compareTo2(const IComparable* other, const comp::IComparator* comparator = nullptr) const;
    virtual bool equals(const IComparable* other, const comp::IComparator* comparator = nullptr) const;
    virtual bool equals2(const IComparable* other, const comp::IComparator* comparator = nullptr) const;
};

class IObject : public IComparable {
public:
    // The class itself, for "same class?" tests.
    virtual const std::type_info& typeIdentity() const { return typeid(*this); }
    // Namespaces and class name joined by "_", e.g. u"s_str_strbuffer_StrBuffer".
    // The text is static and lives as long as the program.
    virtual const char16_t* className() const = 0;
    // A new, empty object of the same class. Pooled classes take it from
    // their class pool; the caller owns it and gives it back with release()
    // (pooled classes) or delete (the others).
    virtual IObject* newInstance() const = 0;
};

// An object that lives in its class pool between uses. release() gives it
// back: the pool resets it and keeps it, or destroys it when the pool is full.
// Only objects made by the heap (take(), newInstance(), new) may be released;
// after release() the object belongs to the pool and must not be touched.
// reset() empties the object for its next user but keeps its storage.
class IPoolable {
public:
    virtual ~IPoolable() = default;
    virtual void release() = 0;
    virtual void reset() = 0;
};

// Makes a new object (for pools: the object of the pool's class).
class IGenerator {
public:
    virtual ~IGenerator() = default;
    virtual void* generate() = 0;
};

// Disposes of one object (for pools: gives it back to the pool).
class IDestructor {
public:
    virtual ~IDestructor() = default;
    virtual void destroy(void* object) = 0;
};

} // namespace s::base

namespace s::io {

// A source of bytes. read() copies up to n bytes into buffer, stores how many
// it copied in count and answers whether it could copy anything (false at the
// end of the data or on an error).
class IInputStream {
public:
    virtual ~IInputStream() = default;
    virtual bool read(void* buffer, std::size_t n, std::size_t& count) = 0;
};

// A sink of bytes. write() takes n bytes and answers how many it accepted;
// fewer than n means the rest was refused.
class IOutputStream {
public:
    virtual ~IOutputStream() = default;
    virtual std::size_t write(const void* data, std::size_t n) = 0;
};

} // namespace s::io

namespace s::col {

enum class Direction { Forward, Backward };

// Walks a collection's elements. Iterators come from their class pool and
// are given back with release(). next() returns the element's address
// (valid until the collection changes); call it only when hasNext().
class IteratorBase : public base::IObject, public base::IPoolable {
public:
    virtual bool hasNext() const = 0;
    virtual const void* next() = 0;
};

} // namespace s::col

namespace s::base {

class IEnumerable {
public:
    virtual ~IEnumerable() = default;
    // A pooled iterator over the elements; the caller releases it.
    virtual col::IteratorBase* iterator(col::Direction direction = col::Direction::Forward) const = 0;
};

class IInputStreamable {
public:
    virtual ~IInputStreamable() = default;
    // A pooled stream over the object's bytes, independent of any other
    // reader; the caller releases it. The object must outlive the stream.
    virtual col::CollectionInputStream* inputStream() const = 0;
};

// A collection of fixed-size elements stored as bytes.
class ICollection : public IObject, public IInputStreamable, public IEnumerable {
public:
    virtual std::size_t count() const = 0;
    // Bytes taken by n elements; a negative n means the whole collection.
    virtual std::size_t byteSize(std::ptrdiff_t n = -1) const = 0;
    // Copies up to n bytes starting at byte offset into buffer and answers
    // how many it copied (0 at or past the end).
    virtual std::size_t readBytes(std::size_t offset, void* buffer, std::size_t n) const = 0;
};

} // namespace s::base

namespace s::comp {

// Compares two elements given by their addresses: -1, 0 or 1. The second
// operation is an alternative order a comparator may offer; by default it is
// the same as the first.
class IComparator {
public:
    virtual ~IComparator() = default;
    virtual int compare(const void* a, const void* b) const = 0;
    virtual int compare2(const void* a, const void* b) const { return compare(a, b); }
};

} // namespace s::comp
