// The program group. Only the program enable flags are tracked so far; the
// assembly-program objects, parameters and tracked matrices that lead the
// record come with the program objects.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVProgramState {
    GLuint vertexBinding;
    GLuint fragmentBinding;
    GLboolean vertexProgramEnabled;
    GLboolean fragmentProgramNVEnabled;
    GLboolean fragmentProgramARBEnabled;
    GLboolean vertexProgramPointSizeEnabled;
    GLboolean vertexProgramTwoSideEnabled;
    GLboolean resyncPending;
};

struct ZVProgramBits { ZVbitvalue dirty; };

struct ZVContext;
ZV_EXPORT void zvStateProgramInit(ZVContext *ctx);
ZV_EXPORT void zvStateProgramDestroy(ZVContext *ctx);
ZV_EXPORT void zvStateProgramDiff(ZVProgramBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                                  ZVContext *toCtx);
ZV_EXPORT void zvStateProgramSwitch(ZVProgramBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                                    ZVContext *toCtx);
