// Thread-specific data: the key's bookkeeping, over the platform's thread
// keys (util/zv_thread_key.h).
#include "zv_thread_key.h"

namespace {

// Wraps per-thread values and recursive locks in caller-owned records. A key is usable only while
// its record holds this marker; reads without it return null, and a store creates the key first.
// Failures to create a key or store a value are reported through zvError, not returned.
constexpr int kTsdReady = 0x5A565453;  // marks an initialised ZVtsd

void createKey(ZVtsd *tsd, void (*destructor)(void *))
{
    if (tsd->initialized == kTsdReady)
        return;  // already set up: keep the key and its values
    if (!zvThreadKeyCreate(tsd, destructor)) {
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
    zvThreadKeyDelete(tsd);
    tsd->initialized = 0;
}

void *zvGetTSD(ZVtsd *tsd)
{
    return tsd->initialized == kTsdReady ? zvThreadKeyGet(tsd) : nullptr;
}

void zvSetTSD(ZVtsd *tsd, void *value)
{
    if (tsd->initialized != kTsdReady)
        createKey(tsd, nullptr);
    if (tsd->initialized == kTsdReady && !zvThreadKeySet(tsd, value))
        zvError("zvSetTSD: cannot store thread-specific data");
}
