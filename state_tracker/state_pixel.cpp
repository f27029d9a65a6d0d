// The pixel group: pixel transfer, zoom, pixel maps and bitmap.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_pixel"

void zvStatePixelInit(ZVContext *ctx)
{
    (void)ctx;
}

void zvStatePixelDiff(ZVPixelBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStatePixelSwitch(ZVPixelBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}
