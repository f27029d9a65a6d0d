// The hint group: rendering hints.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVHintState {
};

struct ZVHintBits {
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStateHintInit(ZVContext *ctx);
ZV_EXPORT void zvStateHintDiff(ZVHintBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateHintSwitch(ZVHintBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
