// The point group: point size, parameters, sprites and coordinate replacement.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_point"

void zvStatePointInit(ZVContext *ctx)
{
    (void)ctx;
}

void zvStatePointDiff(ZVPointBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStatePointSwitch(ZVPointBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}
