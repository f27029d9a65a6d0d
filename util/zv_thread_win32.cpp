// Thread keys over Win32 fiber-local storage, and recursive mutexes over
// slim reader/writer locks (Windows; util/zv_thread_posix.cpp is the POSIX
// one).
//
// A fiber-local storage index calls its callback with a thread's value when
// the thread ends, which releases what the thread held without any help from
// the library's entry point. The callback is a Win32 (stdcall) function of
// the value alone, so each key with a destructor takes one of a fixed set of
// trampolines, which finds the destructor by its own number. Freeing a key,
// and unloading the library with keys still allocated, first detaches the
// destructor: the system would otherwise call it for every value still held,
// or call into the unloaded library when a thread ends later.
#include <windows.h>

#include "zv_thread_key.h"

#include <atomic>
#include <mutex>
#include <utility>

static_assert(sizeof(ZVtsd::key) == sizeof(DWORD));
static_assert(sizeof(ZVmutex::lock_) == sizeof(SRWLOCK));
static_assert(sizeof(ZVmutex::owner) == sizeof(DWORD));

namespace {

// Keys with a destructor that may exist at once.
constexpr int kDestructorKeys = 16;

struct DestructorKey {
    std::atomic<void (*)(void *)> destructor{nullptr};
    DWORD index = FLS_OUT_OF_INDEXES;  // the index using this trampoline, if any
};

DestructorKey destructorKeys[kDestructorKeys];
ZVmutex destructorKeysLock = ZV_MUTEX_INITIALIZER;

template <int N>
void WINAPI releaseValue(void *value)
{
    void (*destructor)(void *) = destructorKeys[N].destructor.load(std::memory_order_acquire);
    if (destructor && value)
        destructor(value);
}

template <int... N>
constexpr PFLS_CALLBACK_FUNCTION trampolines(std::integer_sequence<int, N...>, int n)
{
    constexpr PFLS_CALLBACK_FUNCTION all[] = {&releaseValue<N>...};
    return all[n];
}

PFLS_CALLBACK_FUNCTION trampoline(int n)
{
    return trampolines(std::make_integer_sequence<int, kDestructorKeys>(), n);
}

// Detaches the destructor of the key with this index, if it has one, and
// frees its trampoline. Under destructorKeysLock.
void detachDestructor(DWORD index)
{
    for (DestructorKey &k : destructorKeys) {
        if (k.index == index) {
            k.destructor.store(nullptr, std::memory_order_release);
            k.index = FLS_OUT_OF_INDEXES;
        }
    }
}

// At unload (and at process exit): the indices still allocated lose their
// destructors and are freed, so that no thread calls back into this library
// once it is gone.
struct UnloadGuard {
    ~UnloadGuard()
    {
        std::lock_guard<ZVmutex> guard(destructorKeysLock);
        for (DestructorKey &k : destructorKeys) {
            if (k.index != FLS_OUT_OF_INDEXES) {
                DWORD index = k.index;
                detachDestructor(index);
                FlsFree(index);
            }
        }
    }
} unloadGuard;

SRWLOCK *srwLock(ZVmutex *mutex)
{
    return reinterpret_cast<SRWLOCK *>(&mutex->lock_);
}

DWORD ownerOf(ZVmutex *mutex)
{
    return std::atomic_ref<unsigned long>(mutex->owner).load(std::memory_order_relaxed);
}

void setOwner(ZVmutex *mutex, DWORD owner)
{
    std::atomic_ref<unsigned long>(mutex->owner).store(owner, std::memory_order_relaxed);
}

} // namespace

bool zvThreadKeyCreate(ZVtsd *tsd, void (*destructor)(void *))
{
    std::lock_guard<ZVmutex> guard(destructorKeysLock);
    int slot = -1;
    if (destructor) {
        for (int i = 0; i < kDestructorKeys && slot < 0; i++)
            if (destructorKeys[i].index == FLS_OUT_OF_INDEXES)
                slot = i;
        if (slot < 0)
            return false;  // every trampoline taken
    }
    DWORD index = FlsAlloc(slot >= 0 ? trampoline(slot) : nullptr);
    if (index == FLS_OUT_OF_INDEXES)
        return false;
    if (slot >= 0) {
        destructorKeys[slot].index = index;
        destructorKeys[slot].destructor.store(destructor, std::memory_order_release);
    }
    tsd->key = index;
    return true;
}

void zvThreadKeyDelete(ZVtsd *tsd)
{
    {
        std::lock_guard<ZVmutex> guard(destructorKeysLock);
        detachDestructor(tsd->key);
    }
    FlsFree(tsd->key);
}

void *zvThreadKeyGet(const ZVtsd *tsd)
{
    return FlsGetValue(tsd->key);
}

bool zvThreadKeySet(ZVtsd *tsd, void *value)
{
    return FlsSetValue(tsd->key, value);
}

// A zero-filled ZVmutex is a free one: SRWLOCK_INIT is all zeros.
void zvInitMutex(ZVmutex *mutex)
{
    InitializeSRWLock(srwLock(mutex));
    mutex->owner = 0;
    mutex->depth = 0;
}

void zvFreeMutex(ZVmutex *mutex)
{
    (void)mutex;  // a slim lock holds no resources
}

// Only the holder ever finds its own id in owner, so the thread that reads
// it there already holds the lock and may count one more level.
void zvLockMutex(ZVmutex *mutex)
{
    DWORD self = GetCurrentThreadId();
    if (ownerOf(mutex) == self) {
        mutex->depth++;
        return;
    }
    AcquireSRWLockExclusive(srwLock(mutex));
    setOwner(mutex, self);
    mutex->depth = 1;
}

void zvUnlockMutex(ZVmutex *mutex)
{
    if (ownerOf(mutex) != GetCurrentThreadId()) {
        zvError("zvUnlockMutex: the calling thread does not hold the mutex");
        return;
    }
    if (--mutex->depth == 0) {
        setOwner(mutex, 0);
        ReleaseSRWLockExclusive(srwLock(mutex));
    }
}
