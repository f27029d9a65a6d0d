// The multisample group: sample coverage and the multisample enables.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_multisample"

void zvStateMultisampleInit(ZVContext *ctx)
{
    (void)ctx;
}

void zvStateMultisampleDiff(ZVMultisampleBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStateMultisampleSwitch(ZVMultisampleBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}
