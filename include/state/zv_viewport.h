// The viewport group: viewport, depth range and scissor.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVViewportState {
};

struct ZVViewportBits {
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStateViewportInit(ZVContext *ctx);
ZV_EXPORT void zvStateViewportDiff(ZVViewportBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateViewportSwitch(ZVViewportBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
