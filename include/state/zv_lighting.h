// The lighting group: lights, light model, materials and colour material.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVLightingState {
};

struct ZVLightingBits {
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStateLightingInit(ZVContext *ctx);
ZV_EXPORT void zvStateLightingDestroy(ZVContext *ctx);
ZV_EXPORT void zvStateLightingDiff(ZVLightingBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateLightingSwitch(ZVLightingBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateLightingInitBits(ZVLightingBits *bits);
ZV_EXPORT void zvStateLightingDestroyBits(ZVLightingBits *bits);
