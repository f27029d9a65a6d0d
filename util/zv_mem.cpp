// Heap blocks and byte operations. The byte operations accept null pointers
// with a zero length, which the C library functions do not.
#include "zv_util.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

// Every byte the library asks for, for the memory figures of the
// benchmarks (a context's creation, group by group).
static std::atomic<size_t> bytesAllocated;

size_t zvMemBytesAllocated(void)
{
    return bytesAllocated.load(std::memory_order_relaxed);
}

void zvMemCountBytes(size_t bytes)
{
    bytesAllocated.fetch_add(bytes, std::memory_order_relaxed);
}

void *zvAlloc(size_t bytes)
{
    zvMemCountBytes(bytes);
    return std::malloc(bytes ? bytes : 1);
}

void *zvCalloc(size_t bytes)
{
    zvMemCountBytes(bytes);
    return std::calloc(1, bytes ? bytes : 1);
}

void zvFree(void *ptr)
{
    std::free(ptr);
}

void zvMemcpy(void *dst, const void *src, size_t bytes)
{
    if (bytes)
        std::memcpy(dst, src, bytes);
}

void zvMemset(void *dst, int value, size_t bytes)
{
    if (bytes)
        std::memset(dst, value, bytes);
}

void zvMemZero(void *dst, size_t bytes)
{
    zvMemset(dst, 0, bytes);
}

int zvMemcmp(const void *a, const void *b, size_t bytes)
{
    return bytes ? std::memcmp(a, b, bytes) : 0;
}
