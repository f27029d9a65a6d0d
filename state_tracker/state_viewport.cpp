// The viewport group: viewport, depth range and scissor.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_viewport"

void zvStateViewportInit(ZVContext *ctx)
{
    (void)ctx;
}

void zvStateViewportDiff(ZVViewportBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStateViewportSwitch(ZVViewportBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}
