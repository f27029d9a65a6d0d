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

static_assert(offsetof(ZVMatrixStack, depth) == 2 * sizeof(void *));
static_assert(sizeof(ZVMatrixStack) == 2 * sizeof(void *) + 8);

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

// Matrix modes, stacks and operations on the current context.
ZV_EXPORT void ZVAPIENTRY zvStateMatrixMode(GLenum mode);
ZV_EXPORT void ZVAPIENTRY zvStateLoadIdentity(void);
ZV_EXPORT void ZVAPIENTRY zvStatePushMatrix(void);
ZV_EXPORT void ZVAPIENTRY zvStatePopMatrix(void);
ZV_EXPORT void zvStateLoadMatrix(const ZVmatrix *m);
ZV_EXPORT void ZVAPIENTRY zvStateLoadMatrixf(const GLfloat *m);
ZV_EXPORT void ZVAPIENTRY zvStateLoadMatrixd(const GLdouble *m);
ZV_EXPORT void ZVAPIENTRY zvStateLoadTransposeMatrixfARB(const GLfloat *m);
ZV_EXPORT void ZVAPIENTRY zvStateLoadTransposeMatrixdARB(const GLdouble *m);
ZV_EXPORT void ZVAPIENTRY zvStateMultMatrixf(const GLfloat *m);
ZV_EXPORT void ZVAPIENTRY zvStateMultMatrixd(const GLdouble *m);
ZV_EXPORT void ZVAPIENTRY zvStateMultTransposeMatrixfARB(const GLfloat *m);
ZV_EXPORT void ZVAPIENTRY zvStateMultTransposeMatrixdARB(const GLdouble *m);
ZV_EXPORT void ZVAPIENTRY zvStateTranslatef(GLfloat x, GLfloat y, GLfloat z);
ZV_EXPORT void ZVAPIENTRY zvStateTranslated(GLdouble x, GLdouble y, GLdouble z);
ZV_EXPORT void ZVAPIENTRY zvStateRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
ZV_EXPORT void ZVAPIENTRY zvStateRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z);
ZV_EXPORT void ZVAPIENTRY zvStateScalef(GLfloat x, GLfloat y, GLfloat z);
ZV_EXPORT void ZVAPIENTRY zvStateScaled(GLdouble x, GLdouble y, GLdouble z);
ZV_EXPORT void ZVAPIENTRY zvStateFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top,
                                         GLdouble zNear, GLdouble zFar);
ZV_EXPORT void ZVAPIENTRY zvStateOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top,
                                       GLdouble zNear, GLdouble zFar);
ZV_EXPORT void ZVAPIENTRY zvStateClipPlane(GLenum plane, const GLdouble *equation);
ZV_EXPORT void ZVAPIENTRY zvStateGetClipPlane(GLenum plane, GLdouble *equation);

// Points ctx's current stack (and, for the current context, the bit record's
// `currentMatrix`) at the stack of its stored matrix mode, without a GL error
// and without marking anything: making a context current calls it, and so does
// a change of the active texture unit, which in GL_TEXTURE mode selects
// another unit's stack. False, with nothing changed, when the mode names no
// allocated stack (a texture unit beyond the texture stacks).
GLboolean zvStateTransformSelectCurrentStack(ZVContext *ctx);

// Restores a saved matrix mode into the current context `ctx` (a pop of the
// transform attributes): selects its stack and marks the mode. A mode that no
// longer names a stack of the context (its extension has been turned off
// since the push) is left alone, quietly, as a pop leaves any saved value
// that no longer fits; false then.
GLboolean zvStateTransformRestoreMatrixMode(ZVContext *ctx, GLenum mode);

ZV_EXPORT void zvStateTransformInit(ZVContext *ctx);
ZV_EXPORT void zvStateTransformDestroy(ZVContext *ctx);
ZV_EXPORT void zvStateInitMatrixStack(ZVMatrixStack *stack, int maxDepth);
// Makes the stack's levels up to `level` (pushes make them as they reach
// them); false when the level is beyond the stack or cannot be allocated.
bool zvStateMatrixStackReserve(ZVMatrixStack *stack, GLuint level);
ZV_EXPORT void zvStateTransformUpdateTransform(ZVTransformState *t);
ZV_EXPORT void zvStateTransformXformPoint(ZVTransformState *t, GLfloat *p);
ZV_EXPORT void zvStateTransformXformPointMatrixf(const ZVmatrix *m, GLfloat *p);
ZV_EXPORT void zvStateTransformXformPointMatrixd(const ZVmatrix *m, GLdouble *p);
ZV_EXPORT void zvStateTransformDiff(ZVTransformBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                                    ZVContext *toCtx);
ZV_EXPORT void zvStateTransformSwitch(ZVTransformBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                                      ZVContext *toCtx);

// Eye-space values (clip planes, light positions, texture eye planes) go to
// the real GL under an identity modelview, with GL_MODELVIEW selected by the
// caller: Push, LoadIdentity, the values, Pop. When a modelview stack the
// real GL may hold (`held`, and `other` when not null) has no room for the
// push, the identity is loaded in place and the top of `reload` loaded
// again at the end.
bool zvStateEyeSpaceRoom(const ZVMatrixStack *held, const ZVMatrixStack *other);
void zvStateEyeSpaceBegin(bool room);
void zvStateEyeSpaceEnd(bool room, const ZVMatrixStack *reload);
