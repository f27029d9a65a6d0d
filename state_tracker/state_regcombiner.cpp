// The regcombiner group: register combiners.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_regcombiner"

void zvStateRegCombinerInit(ZVContext *ctx)
{
    (void)ctx;
}

void zvStateRegCombinerDiff(ZVRegCombinerBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStateRegCombinerSwitch(ZVRegCombinerBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}
