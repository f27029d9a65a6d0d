// The lists group: display-list names, compile mode and list base.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_lists"

void zvStateListsInit(ZVContext *ctx)
{
    (void)ctx;
}

void zvStateListsDestroy(ZVContext *ctx)
{
    (void)ctx;
}

void zvStateListsDiff(ZVListsBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStateListsSwitch(ZVListsBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}
