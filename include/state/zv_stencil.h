// The stencil group: one- and two-sided stencil.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

#include <cstddef>

struct ZVContext;

// The stencil state of one face.
struct ZVStencilBufferState {
    GLenum func;
    GLuint mask;
    GLint ref;
    GLenum fail;
    GLenum passDepthFail;
    GLenum passDepthPass;
};

// The buffers: 0 the front face, 1 the back face, 2 the back face as the
// two-sided extension addresses it.
enum {
    ZV_STENCIL_FRONT = 0,
    ZV_STENCIL_BACK = 1,
    ZV_STENCIL_TWO_SIDE_BACK = 2,
    ZV_STENCIL_BUFFERS = 3,
};

struct ZVStencilState {
    GLboolean stencilTest;
    GLboolean stencilTwoSideEXT;
    GLenum activeStencilFace;
    GLint clearValue;
    GLuint writeMask;
    ZVStencilBufferState buffers[ZV_STENCIL_BUFFERS];
};

static_assert(sizeof(ZVStencilBufferState) == 24);
static_assert(offsetof(ZVStencilState, activeStencilFace) == 4);
static_assert(offsetof(ZVStencilState, buffers) == 16);

// What a call addressed: 0 both faces, 1 the front, 2 the back, 3 the
// two-sided back face.
enum {
    ZV_STENCIL_REF_BOTH = 0,
    ZV_STENCIL_REF_FRONT = 1,
    ZV_STENCIL_REF_BACK = 2,
    ZV_STENCIL_REF_TWO_SIDE_BACK = 3,
    ZV_STENCIL_REFS = 4,
};

struct ZVStencilBufferRefBits {
    ZVbitvalue func;
    ZVbitvalue op;
};

struct ZVStencilBits {
    ZVbitvalue dirty;
    ZVbitvalue enable;
    ZVbitvalue enableTwoSideEXT;
    ZVbitvalue activeStencilFace;
    ZVbitvalue clearValue;
    ZVbitvalue writeMask;
    ZVStencilBufferRefBits bufferRefs[ZV_STENCIL_REFS];
};

ZV_EXPORT void zvStateStencilInit(ZVContext *ctx);
ZV_EXPORT void zvStateStencilBufferInit(ZVStencilBufferState *buffer);
ZV_EXPORT void ZVAPIENTRY zvStateStencilFunc(GLenum func, GLint ref, GLuint mask);
ZV_EXPORT void ZVAPIENTRY zvStateStencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask);
ZV_EXPORT void ZVAPIENTRY zvStateStencilOp(GLenum fail, GLenum zfail, GLenum zpass);
ZV_EXPORT void ZVAPIENTRY zvStateStencilOpSeparate(GLenum face, GLenum fail, GLenum zfail, GLenum zpass);
ZV_EXPORT void ZVAPIENTRY zvStateClearStencil(GLint s);
ZV_EXPORT void ZVAPIENTRY zvStateStencilMask(GLuint mask);
ZV_EXPORT void ZVAPIENTRY zvStateActiveStencilFaceEXT(GLenum face);

// Face selection: the buffers a call writes (first, count) and the
// bufferRefs entry it marks. The calls without a face argument pass
// ZV_STENCIL_NO_FACE, which selects the two-sided back face while two-sided
// stencil is on with a back face active, both faces otherwise. A face that is
// none of GL_FRONT_AND_BACK, GL_FRONT, GL_BACK records GL_INVALID_ENUM on the
// current context and gives GL_FALSE, leaving sel unwritten.
enum { ZV_STENCIL_NO_FACE = 0 };
struct ZVStencilSelection {
    GLint first;
    GLint count;
    GLint ref;
};
ZV_EXPORT GLboolean zvStateStencilBufferGetIdxAndCount(const ZVContext *g, GLenum face, ZVStencilSelection *sel);
ZV_EXPORT void zvStateStencilDiff(ZVStencilBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateStencilSwitch(ZVStencilBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
