// The polygon group: culling, front face, polygon modes, offset and stipple.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVPolygonState {
};

struct ZVPolygonBits {
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStatePolygonInit(ZVContext *ctx);
ZV_EXPORT void zvStatePolygonDiff(ZVPolygonBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStatePolygonSwitch(ZVPolygonBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
