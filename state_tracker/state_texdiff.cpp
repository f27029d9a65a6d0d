// The texture group's diff and switch: objects, levels and units.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_texdiff"

void zvStateTextureDiff(ZVTextureBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStateTextureSwitch(ZVTextureBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}
