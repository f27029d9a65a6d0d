// Checks on bit values for tests.
#pragma once

#include "state/zv_bits.h"

// Every context's bit is set but id's: what a setter of context id marks.
inline bool zvtestAllBut(const uint32_t *bits, int id)
{
    for (int n = 0; n < ZV_MAX_CONTEXTS; n++)
        if (zvBitsTest(bits, n) != (n != id))
            return false;
    return true;
}
