// The buffer group: colour buffer and depth state: alpha test, depth, blending, logic op, draw and read buffers, masks, clear values.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_buffer"

void zvStateBufferInit(ZVContext *ctx)
{
    (void)ctx;
}

void zvStateBufferDiff(ZVBufferBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStateBufferSwitch(ZVBufferBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}
