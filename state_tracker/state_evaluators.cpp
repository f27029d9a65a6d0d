// The evaluator group: evaluators: one- and two-dimensional maps, grids, auto-normal.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_evaluators"

void zvStateEvaluatorInit(ZVContext *ctx)
{
    (void)ctx;
}

void zvStateEvaluatorDestroy(ZVContext *ctx)
{
    (void)ctx;
}

void zvStateEvaluatorDiff(ZVEvaluatorBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStateEvaluatorSwitch(ZVEvaluatorBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}
