// The fog group: fog parameters.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_fog"

void zvStateFogInit(ZVContext *ctx)
{
    (void)ctx;
}

void zvStateFogDiff(ZVFogBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStateFogSwitch(ZVFogBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}
