// The program group; only the program enable flags so far.
#include "zv_state.h"

void zvStateProgramInit(ZVContext *ctx)
{
    ZVProgramState *p = &ctx->program;
    p->vertexProgramEnabled = GL_FALSE;
    p->fragmentProgramNVEnabled = GL_FALSE;
    p->fragmentProgramARBEnabled = GL_FALSE;
    p->vertexProgramPointSizeEnabled = GL_FALSE;
    p->vertexProgramTwoSideEnabled = GL_FALSE;
}

void zvStateProgramDestroy(ZVContext *ctx)
{
    (void)ctx;
}

void zvStateProgramDiff(ZVProgramBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStateProgramSwitch(ZVProgramBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}
