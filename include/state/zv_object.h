// Lifetime of the objects of a shared record (buffer objects; texture,
// framebuffer and renderbuffer objects follow the same rule).
//
// An object record T that takes part has two fields:
//     uint32_t refCount;    // its holders, changed only by the functions below
//     GLboolean detached;   // its owner has let go of it
//
// Holders. refCount counts every reference to the object:
//   - its owner: the name table of the shared record that lists it (one
//     reference, from the creation of the record until the table lets go);
//     a context's default object is owned by its context the same way;
//   - every binding of any context that points at it;
//   - every client array, and every array saved on a client attribute
//     stack level, that points at it.
// A context keeps all of these when it leaves its shared record: nothing is
// ever freed under a holder, and no binding moves because a table let go.
//
// The rule:
//   zvObjectRetain(obj)              a new holder (null: nothing).
//   zvObjectRelease(obj, destroy)    a holder lets go. The last reference of
//                                    a detached object frees it: destroy(obj)
//                                    (the kind's own: contents, then record).
//   zvObjectPoint(&ref, obj, destroy) moves one holder from *ref to obj: obj
//                                    gains its reference first, then the old
//                                    object is released.
//   zvObjectDetach(obj, destroy)     the owner lets go: the object is marked
//                                    detached and the owner's reference is
//                                    released, which frees it at once when
//                                    nobody else holds it, else when its last
//                                    holder releases it. The caller has
//                                    removed it from its table (a name
//                                    table's deletion callback is exactly
//                                    this call), so deleting a name,
//                                    releasing a record's objects and freeing
//                                    a record all take this one path.
// A detached object is in no name table; it is still a whole object, which
// its holders read, write and map as before.
//
// The counts change atomically, so that a context that another thread lets
// go of releases what it holds safely. Which holders exist is still the
// callers' business: the tables and bindings themselves are not locked.
//
// A release that takes an object that still has its owner to zero, or a
// count gone below zero, means a holder was never counted: the release
// reports ZV_OBJECT_MISCOUNTED and leaves the owner's reference in place
// (the object is not freed under its table); the caller warns.
#pragma once

#include "zv_common.h"

#include <atomic>
#include <cstdint>

enum ZVObjectRelease {
    ZV_OBJECT_HELD,        // other holders remain
    ZV_OBJECT_FREED,       // the last holder of a detached object: it is gone
    ZV_OBJECT_MISCOUNTED,  // a holder was never counted (see above)
};

template <class T>
inline uint32_t zvObjectCount(const T *obj)
{
    return std::atomic_ref<uint32_t>(const_cast<T *>(obj)->refCount).load(std::memory_order_acquire);
}

template <class T>
inline void zvObjectRetain(T *obj)
{
    if (obj)
        std::atomic_ref<uint32_t>(obj->refCount).fetch_add(1, std::memory_order_relaxed);
}

template <class T>
inline ZVObjectRelease zvObjectRelease(T *obj, void (*destroy)(T *))
{
    if (!obj)
        return ZV_OBJECT_HELD;
    std::atomic_ref<uint32_t> count(obj->refCount);
    const uint32_t left = count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        if (obj->detached) {
            destroy(obj);
            return ZV_OBJECT_FREED;
        }
        count.fetch_add(1, std::memory_order_relaxed);  // the owner's reference stays
        return ZV_OBJECT_MISCOUNTED;
    }
    return left < UINT32_MAX / 2 ? ZV_OBJECT_HELD : ZV_OBJECT_MISCOUNTED;
}

template <class T>
inline ZVObjectRelease zvObjectPoint(T **ref, T *obj, void (*destroy)(T *))
{
    T *old = *ref;
    zvObjectRetain(obj);
    *ref = obj;
    return zvObjectRelease(old, destroy);
}

template <class T>
inline void zvObjectDetach(T *obj, void (*destroy)(T *))
{
    if (!obj)
        return;
    obj->detached = GL_TRUE;
    zvObjectRelease(obj, destroy);
}
