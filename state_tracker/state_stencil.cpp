// The stencil group: one- and two-sided stencil.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_stencil"

void zvStateStencilInit(ZVContext *ctx)
{
    (void)ctx;
}

void zvStateStencilDiff(ZVStencilBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStateStencilSwitch(ZVStencilBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}
