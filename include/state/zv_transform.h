// The transform group: matrix modes and stacks, clip planes, the cached transform.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVTransformState {
};

struct ZVTransformBits {
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStateTransformInit(ZVContext *ctx);
ZV_EXPORT void zvStateTransformDestroy(ZVContext *ctx);
ZV_EXPORT void zvStateTransformDiff(ZVTransformBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateTransformSwitch(ZVTransformBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
