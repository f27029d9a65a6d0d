// The multisample group: sample coverage and the multisample enables.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVMultisampleState {
};

struct ZVMultisampleBits {
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStateMultisampleInit(ZVContext *ctx);
ZV_EXPORT void zvStateMultisampleDiff(ZVMultisampleBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateMultisampleSwitch(ZVMultisampleBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
