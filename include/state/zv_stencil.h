// The stencil group: one- and two-sided stencil.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVStencilState {
};

struct ZVStencilBits {
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStateStencilInit(ZVContext *ctx);
ZV_EXPORT void zvStateStencilDiff(ZVStencilBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateStencilSwitch(ZVStencilBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
