// Checks on bit values for tests.
#pragma once

#include "state/zv_bits.h"

#include <atomic>

// The words of a bit value that a mark writes (the state tracker's
// zvStateLiveWords): the bits of ids above them belong to no live context.
extern std::atomic<int> zvStateLiveWords;

// Every live word's bits are set but id's: what a setter of context id marks.
inline bool zvtestAllBut(const uint32_t *bits, int id)
{
    for (int n = 0; n < zvStateLiveWords * 32; n++)
        if (zvBitsTest(bits, n) != (n != id))
            return false;
    return true;
}
