// The fog group: fog parameters.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVFogState {
    GLfloat color[4];  // RGBA
    GLint index;
    GLfloat density;
    GLfloat start;
    GLfloat end;
    GLenum mode;
    GLboolean enable;
    GLenum fogDistanceMode;
    GLenum fogCoordinateSource;
};

struct ZVFogBits {
    ZVbitvalue dirty;
    ZVbitvalue color;
    ZVbitvalue index;
    ZVbitvalue density;
    ZVbitvalue start;
    ZVbitvalue end;
    ZVbitvalue mode;
    ZVbitvalue enable;
    ZVbitvalue fogDistanceMode;
    ZVbitvalue fogCoordinateSource;
};

ZV_EXPORT void zvStateFogInit(ZVContext *ctx);
ZV_EXPORT void ZVAPIENTRY zvStateFogfv(GLenum pname, const GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateFogiv(GLenum pname, const GLint *params);
ZV_EXPORT void ZVAPIENTRY zvStateFogf(GLenum pname, GLfloat param);
ZV_EXPORT void ZVAPIENTRY zvStateFogi(GLenum pname, GLint param);
ZV_EXPORT void zvStateFogDiff(ZVFogBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateFogSwitch(ZVFogBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);

// Queries of the generic Get, from the same parameter table as the setters:
// the values of a fog pname (four for GL_FOG_COLOR, one otherwise), false for
// a pname that is not fog's. The integer form scales the colour by 2^31 and
// saturates every float value.
GLboolean zvStateFogGetfv(const ZVContext *ctx, GLenum pname, GLfloat *params);
GLboolean zvStateFogGetiv(const ZVContext *ctx, GLenum pname, GLint *params);
