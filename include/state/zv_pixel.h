// The pixel group: pixel transfer, zoom, pixel maps and bitmap.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVPixelState {
};

struct ZVPixelBits {
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStatePixelInit(ZVContext *ctx);
ZV_EXPORT void zvStatePixelDiff(ZVPixelBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStatePixelSwitch(ZVPixelBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
