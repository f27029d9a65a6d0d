// The buffer group: colour buffer and depth state: alpha test, depth, blending, logic op, draw and read buffers, masks, clear values.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVBufferState {
};

struct ZVBufferBits {
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStateBufferInit(ZVContext *ctx);
ZV_EXPORT void zvStateBufferDiff(ZVBufferBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateBufferSwitch(ZVBufferBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
