// The transform group: matrix modes and stacks, clip planes, the cached
// transform.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"
#include "zv_util.h"

struct ZVContext;

#define ZV_MAX_CLIP_PLANES 8
#define ZV_MAX_PROGRAM_MATRICES 8
#define ZV_MAX_TEXTURE_MATRIX_UNITS 8

// One matrix stack: `top` always points at element `depth` of `stack`.
struct ZVMatrixStack {
    ZVmatrix *top;
    ZVmatrix *stack;
    GLuint depth;
    GLuint maxDepth;
};

struct ZVTransformState {
    GLdouble (*clipPlane)[4];  // 8 eye-space plane equations
    GLboolean *clipEnable;     // 8 enables
    GLenum matrixMode;
    ZVMatrixStack modelViewStack;
    ZVMatrixStack projectionStack;
    ZVMatrixStack colorStack;
    ZVMatrixStack textureStack[ZV_MAX_TEXTURE_MATRIX_UNITS];
    ZVMatrixStack programStack[ZV_MAX_PROGRAM_MATRICES];
    ZVMatrixStack *currentStack;
    GLboolean cachedTransformValid;
    ZVmatrix cachedTransform;
    GLboolean rescaleNormals;
    GLboolean rasterPositionUnclipped;
    GLboolean normalize;
};

struct ZVTransformBits {
    ZVbitvalue dirty;
    uint32_t *currentMatrix;  // the member below that belongs to the matrix mode
    ZVbitvalue matrixMode;
    ZVbitvalue modelviewMatrix;
    ZVbitvalue projectionMatrix;
    ZVbitvalue colorMatrix;
    ZVbitvalue textureMatrix;
    ZVbitvalue programMatrix;
    ZVbitvalue clipPlane;
    ZVbitvalue enable;
};

ZV_EXPORT void zvStateTransformInit(ZVContext *ctx);
ZV_EXPORT void zvStateTransformDestroy(ZVContext *ctx);
ZV_EXPORT void zvStateInitMatrixStack(ZVMatrixStack *stack, int maxDepth);
ZV_EXPORT void zvStateTransformUpdateTransform(ZVTransformState *t);
ZV_EXPORT void zvStateTransformXformPoint(ZVTransformState *t, GLfloat *p);
ZV_EXPORT void zvStateTransformXformPointMatrixf(const ZVmatrix *m, GLfloat *p);
ZV_EXPORT void zvStateTransformXformPointMatrixd(const ZVmatrix *m, GLdouble *p);
ZV_EXPORT void zvStateTransformDiff(ZVTransformBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                                    ZVContext *toCtx);
ZV_EXPORT void zvStateTransformSwitch(ZVTransformBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                                      ZVContext *toCtx);
