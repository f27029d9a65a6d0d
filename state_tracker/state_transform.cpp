// The transform group: matrix modes and stacks, clip planes, the cached transform.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_transform"

void zvStateTransformInit(ZVContext *ctx)
{
    (void)ctx;
}

void zvStateTransformDestroy(ZVContext *ctx)
{
    (void)ctx;
}

void zvStateTransformDiff(ZVTransformBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStateTransformSwitch(ZVTransformBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}
