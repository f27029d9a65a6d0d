// The polygon group: culling, front face, polygon modes, offset and stipple.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_polygon"

void zvStatePolygonInit(ZVContext *ctx)
{
    (void)ctx;
}

void zvStatePolygonDiff(ZVPolygonBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStatePolygonSwitch(ZVPolygonBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}
