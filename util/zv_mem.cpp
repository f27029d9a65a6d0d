// Heap blocks and byte operations. The byte operations accept null pointers
// with a zero length, which the C library functions do not.
#include "zv_util.h"

#include <cstdlib>
#include <cstring>

void *zvAlloc(size_t bytes)
{
    return std::malloc(bytes ? bytes : 1);
}

void *zvCalloc(size_t bytes)
{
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
