// Thread keys over POSIX thread keys, and recursive mutexes (the POSIX
// platforms; util/zv_thread_win32.cpp is the Windows one).
#include "zv_thread_key.h"

// Thin wrappers that pass thread keys and mutexes to pthreads, turning the error codes of key
// creation and storing into a bool for the caller to report.
bool zvThreadKeyCreate(ZVtsd *tsd, void (*destructor)(void *))
{
    return pthread_key_create(&tsd->key, destructor) == 0;
}

void zvThreadKeyDelete(ZVtsd *tsd)
{
    pthread_key_delete(tsd->key);
}

// Null for a thread that has not stored a value under this key.
void *zvThreadKeyGet(const ZVtsd *tsd)
{
    return pthread_getspecific(tsd->key);
}

bool zvThreadKeySet(ZVtsd *tsd, void *value)
{
    return pthread_setspecific(tsd->key, value) == 0;
}

void zvInitMutex(ZVmutex *mutex)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Lets the holder lock again; it must unlock as many times as it locked.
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
