// The regcombiner group: register combiners.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVRegCombinerState {
};

struct ZVRegCombinerBits {
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStateRegCombinerInit(ZVContext *ctx);
ZV_EXPORT void zvStateRegCombinerDiff(ZVRegCombinerBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateRegCombinerSwitch(ZVRegCombinerBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
