// Bit values: 512 bits, one per context id. Bit n lives in word n / 32,
// bit n % 32, and belongs to the context whose id is n.
#pragma once

#include <cstdint>
#include <cstring>

#define ZV_MAX_CONTEXTS 512
#define ZV_MAX_BITARRAY 16

typedef uint32_t ZVbitvalue[ZV_MAX_BITARRAY];

static_assert(sizeof(ZVbitvalue) == 64, "a bit value is 16 words of 32 bits");

// The walks test and clear bit values in 64-bit lanes, eight per value.
inline uint64_t zvBitsLane(const uint32_t *a, int lane)
{
    uint64_t v;
    std::memcpy(&v, a + 2 * lane, sizeof v);
    return v;
}

// any(a, b): some word of a AND b is non-zero.
inline bool zvBitsAny(const uint32_t *a, const uint32_t *b)
{
    uint64_t acc = 0;
    for (int lane = 0; lane < ZV_MAX_BITARRAY / 2; lane++)
        acc |= zvBitsLane(a, lane) & zvBitsLane(b, lane);
    return acc != 0;
}

// The operands of the operations below never overlap (a member and a
// context's own bit values), which lets the compiler move whole words.

// DIRTY(a, b): a becomes a copy of b.
inline void zvBitsDirty(uint32_t *__restrict a, const uint32_t *__restrict b)
{
    std::memcpy(a, b, sizeof(ZVbitvalue));
}

// CLEARDIRTY(a, b): a &= b, called with a complement of the bits to clear.
inline void zvBitsClearDirty(uint32_t *__restrict a, const uint32_t *__restrict b)
{
    for (int lane = 0; lane < ZV_MAX_BITARRAY / 2; lane++) {
        const uint64_t v = zvBitsLane(a, lane) & zvBitsLane(b, lane);
        std::memcpy(a + 2 * lane, &v, sizeof v);
    }
}

// FILLDIRTY(a): every bit set.
inline void zvBitsFill(uint32_t *a)
{
    std::memset(a, 0xff, sizeof(ZVbitvalue));
}

// OR b into a (how an initialiser marks its own context).
inline void zvBitsOr(uint32_t *__restrict a, const uint32_t *__restrict b)
{
    for (int i = 0; i < ZV_MAX_BITARRAY; i++)
        a[i] |= b[i];
}

inline void zvBitsComplement(uint32_t *__restrict dst, const uint32_t *__restrict src)
{
    for (int i = 0; i < ZV_MAX_BITARRAY; i++)
        dst[i] = ~src[i];
}

inline void zvBitsSet(uint32_t *a, int n) { a[n / 32] |= 1u << (n % 32); }
inline void zvBitsClear(uint32_t *a, int n) { a[n / 32] &= ~(1u << (n % 32)); }
inline bool zvBitsTest(const uint32_t *a, int n) { return (a[n / 32] >> (n % 32)) & 1u; }

// Whether every set bit of a lies in one word (a context's own bit value):
// then *word is that word's index and *mask its value, so that a test or a
// clear against a needs that word alone.
inline bool zvBitsOneWord(const uint32_t *a, int *word, uint32_t *mask)
{
    int w = 0;
    while (w < ZV_MAX_BITARRAY - 1 && !a[w])
        w++;
    *word = w;
    *mask = a[w];
    for (int rest = w + 1; rest < ZV_MAX_BITARRAY; rest++)
        if (a[rest])
            return false;
    return true;
}

// The number of the lowest set bit, or -1 when no bit is set.
inline int zvBitsFindAny(const uint32_t *a)
{
    for (int i = 0; i < ZV_MAX_BITARRAY; i++)
        if (a[i])
            return i * 32 + __builtin_ctz(a[i]);
    return -1;
}
