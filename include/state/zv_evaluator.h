// The evaluator group: evaluators: one- and two-dimensional maps, grids, auto-normal.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVEvaluatorState {
};

struct ZVEvaluatorBits {
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStateEvaluatorInit(ZVContext *ctx);
ZV_EXPORT void zvStateEvaluatorDestroy(ZVContext *ctx);
ZV_EXPORT void zvStateEvaluatorDiff(ZVEvaluatorBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateEvaluatorSwitch(ZVEvaluatorBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
