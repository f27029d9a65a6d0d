// The point group: point size, parameters, sprites and coordinate replacement.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVPointState {
};

struct ZVPointBits {
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStatePointInit(ZVContext *ctx);
ZV_EXPORT void zvStatePointDiff(ZVPointBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStatePointSwitch(ZVPointBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
