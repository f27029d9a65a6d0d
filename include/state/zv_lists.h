// The lists group: display-list names, compile mode and list base.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVListsState {
    GLuint listBase;
    GLuint compilingList;
    GLenum compileMode;
};

struct ZVListsBits {
    ZVbitvalue dirty;
    ZVbitvalue listBase;
};

ZV_EXPORT void zvStateListsInit(ZVContext *ctx);
ZV_EXPORT void zvStateListsDestroy(ZVContext *ctx);
ZV_EXPORT void zvStateListsDiff(ZVListsBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateListsSwitch(ZVListsBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
