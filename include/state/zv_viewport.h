// The viewport group: viewport, depth range and scissor.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVViewportState {
    GLint viewportX, viewportY;
    GLint viewportW, viewportH;
    GLclampd depthNear, depthFar;
    GLboolean viewportSet;  // true from the first accepted Viewport on
    GLboolean scissorTest;  // GL_SCISSOR_TEST
    GLint scissorX, scissorY;
    GLint scissorW, scissorH;
    GLboolean scissorSet;  // true from the first accepted Scissor on
};

struct ZVViewportBits {
    ZVbitvalue dirty;
    ZVbitvalue viewport;
    ZVbitvalue scissor;
    ZVbitvalue enable;
    ZVbitvalue depth;
};

ZV_EXPORT void zvStateViewportInit(ZVContext *ctx);
ZV_EXPORT void ZVAPIENTRY zvStateViewport(GLint x, GLint y, GLsizei width, GLsizei height);
ZV_EXPORT void ZVAPIENTRY zvStateDepthRange(GLclampd znear, GLclampd zfar);
ZV_EXPORT void ZVAPIENTRY zvStateScissor(GLint x, GLint y, GLsizei width, GLsizei height);
// Maps the normalized device coordinates p[0..2] to window coordinates in
// place, with any context's viewport record.
ZV_EXPORT void zvStateViewportApply(const ZVViewportState *v, GLfloat *p);
ZV_EXPORT void zvStateViewportDiff(ZVViewportBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateViewportSwitch(ZVViewportBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
