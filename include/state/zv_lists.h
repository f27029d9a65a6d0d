// The lists group: display-list names, compile mode and list base.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

// Declares a context's display-list state, the GL entry points that work on it, and the diff and
// switch calls that take a from-context and a to-context.
struct ZVContext;

struct ZVListsState {
    // GL adds this offset to each CallLists element: base 100 and element 5 run list 105.
    GLuint listBase;
    GLuint compilingList;
    GLenum compileMode;
};

// Only the list base has its own bit; compilingList and compileMode have none.
struct ZVListsBits {
    ZVbitvalue dirty;
    ZVbitvalue listBase;
};

ZV_EXPORT void ZVAPIENTRY zvStateNewList(GLuint list, GLenum mode);
ZV_EXPORT void ZVAPIENTRY zvStateEndList(void);
ZV_EXPORT GLuint ZVAPIENTRY zvStateGenLists(GLsizei range);
ZV_EXPORT void ZVAPIENTRY zvStateDeleteLists(GLuint list, GLsizei range);
ZV_EXPORT GLboolean ZVAPIENTRY zvStateIsList(GLuint list);
ZV_EXPORT void ZVAPIENTRY zvStateListBase(GLuint base);
ZV_EXPORT void zvStateListsInit(ZVContext *ctx);
ZV_EXPORT void zvStateListsDestroy(ZVContext *ctx);
ZV_EXPORT void zvStateListsDiff(ZVListsBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateListsSwitch(ZVListsBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
