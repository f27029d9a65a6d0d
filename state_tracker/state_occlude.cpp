// The occlusion group: occlusion queries.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_occlude"

void zvStateOcclusionInit(ZVContext *ctx)
{
    (void)ctx;
}

void zvStateOcclusionDestroy(ZVContext *ctx)
{
    (void)ctx;
}

void zvStateOcclusionDiff(ZVOcclusionBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStateOcclusionSwitch(ZVOcclusionBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}
