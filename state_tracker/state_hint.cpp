// The hint group: rendering hints.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_hint"

void zvStateHintInit(ZVContext *ctx)
{
    (void)ctx;
}

void zvStateHintDiff(ZVHintBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStateHintSwitch(ZVHintBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}
