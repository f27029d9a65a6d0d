// The occlusion group: occlusion queries.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVOcclusionState {
};

struct ZVOcclusionBits {
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStateOcclusionInit(ZVContext *ctx);
ZV_EXPORT void zvStateOcclusionDestroy(ZVContext *ctx);
ZV_EXPORT void zvStateOcclusionDiff(ZVOcclusionBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateOcclusionSwitch(ZVOcclusionBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
