// The platform's thread keys, under the thread-specific data of zv_util.h
// (util/zv_thread.cpp): util/zv_thread_posix.cpp over POSIX thread keys,
// util/zv_thread_win32.cpp over Win32 fiber-local storage.
#pragma once

#include "zv_util.h"

// Creates tsd->key, whose destructor (if any) runs when a thread ends holding
// a non-null value; false when no key can be had.
bool zvThreadKeyCreate(ZVtsd *tsd, void (*destructor)(void *));
// Frees the key; values other threads still hold are dropped without their
// destructor.
void zvThreadKeyDelete(ZVtsd *tsd);
void *zvThreadKeyGet(const ZVtsd *tsd);
bool zvThreadKeySet(ZVtsd *tsd, void *value);
