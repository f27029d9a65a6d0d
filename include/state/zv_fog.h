// The fog group: fog parameters.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVFogState {
};

struct ZVFogBits {
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStateFogInit(ZVContext *ctx);
ZV_EXPORT void zvStateFogDiff(ZVFogBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateFogSwitch(ZVFogBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
