// The lighting group: lights, light model, materials and colour material.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_lighting"

void zvStateLightingInit(ZVContext *ctx)
{
    (void)ctx;
}

void zvStateLightingDestroy(ZVContext *ctx)
{
    (void)ctx;
}

void zvStateLightingInitBits(ZVLightingBits *bits)
{
    (void)bits;
}

void zvStateLightingDestroyBits(ZVLightingBits *bits)
{
    (void)bits;
}

void zvStateLightingDiff(ZVLightingBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStateLightingSwitch(ZVLightingBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}
