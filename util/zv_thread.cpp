// Thread-specific data over pthread keys, and recursive mutexes.
#include "zv_util.h"

namespace {

// Wraps per-thread values and recursive locks in caller-owned records. A key is usable only while
// its record holds this marker; reads without it return null, and a store creates the key first.
// Failures to create a key or store a value are reported through zvError, not returned.
constexpr int kTsdReady = 0x5A565453;  // marks an initialised ZVtsd

void createKey(ZVtsd *tsd, void (*destructor)(void *))
{
    // A destructor passed on a repeated call is ignored; the one given at creation stays.
    if (tsd->initialized == kTsdReady)
        return;  // already set up: keep the key and its values
    if (pthread_key_create(&tsd->key, destructor) != 0) {
        zvError("zvInitTSD: cannot create a thread-specific data key");
        tsd->initialized = 0;
        return;
    }
    tsd->initialized = kTsdReady;
}

} // namespace

void zvInitTSD(ZVtsd *tsd)
{
    createKey(tsd, nullptr);
}

void zvInitTSDF(ZVtsd *tsd, void (*destructor)(void *))
{
    createKey(tsd, destructor);
}

void zvFreeTSD(ZVtsd *tsd)
{
    if (tsd->initialized != kTsdReady)
        return;
    // Deleting a key runs no destructors, so values still stored in threads remain the caller's to
    // release.
    pthread_key_delete(tsd->key);
    tsd->initialized = 0;
}

void *zvGetTSD(ZVtsd *tsd)
{
    return tsd->initialized == kTsdReady ? pthread_getspecific(tsd->key) : nullptr;
}

void zvSetTSD(ZVtsd *tsd, void *value)
{
    // A key made here has no destructor; call zvInitTSDF before the first store if values need
    // cleanup.
    if (tsd->initialized != kTsdReady)
        createKey(tsd, nullptr);
    if (tsd->initialized == kTsdReady && pthread_setspecific(tsd->key, value) != 0)
        zvError("zvSetTSD: cannot store thread-specific data");
}

void zvInitMutex(ZVmutex *mutex)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Lets the owning thread lock again without deadlock; each lock then needs its own unlock.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

void zvFreeMutex(ZVmutex *mutex)
{
    pthread_mutex_destroy(&mutex->mutex);
}

void zvLockMutex(ZVmutex *mutex)
{
    pthread_mutex_lock(&mutex->mutex);
}

void zvUnlockMutex(ZVmutex *mutex)
{
    pthread_mutex_unlock(&mutex->mutex);
}
