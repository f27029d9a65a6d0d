// The polygon group: culling, front face, polygon modes, offset and stipple.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

struct ZVPolygonState {
    GLboolean polygonSmooth;       // GL_POLYGON_SMOOTH
    GLboolean polygonOffsetFill;   // GL_POLYGON_OFFSET_FILL
    GLboolean polygonOffsetLine;   // GL_POLYGON_OFFSET_LINE
    GLboolean polygonOffsetPoint;  // GL_POLYGON_OFFSET_POINT
    GLboolean polygonStipple;      // GL_POLYGON_STIPPLE
    GLboolean cullFace;            // GL_CULL_FACE
    // The pattern came from an unpack buffer whose contents the tracker does
    // not keep: stipple does not hold what the real GL has.
    GLboolean stippleUnknown;
    GLfloat offsetFactor;
    GLfloat offsetUnits;
    GLenum cullFaceMode;
    GLenum frontFace;
    GLenum frontMode;
    GLenum backMode;
    // The 32 x 32 pattern as PolygonStipple's 128 bytes under the default
    // unpack state: rows of four bytes, the leftmost pixel in the high bit.
    GLuint stipple[32];
};

static_assert(sizeof(ZVPolygonState::stipple) == 128, "the stipple pattern is 128 bytes");
static_assert(offsetof(ZVPolygonState, stippleUnknown) == 6 && offsetof(ZVPolygonState, offsetFactor) == 8,
              "the flag sits in the padding after the enables");

struct ZVPolygonBits {
    ZVbitvalue enable;
    ZVbitvalue offset;
    ZVbitvalue mode;
    ZVbitvalue stipple;
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStatePolygonInit(ZVContext *ctx);
ZV_EXPORT void ZVAPIENTRY zvStateCullFace(GLenum mode);
ZV_EXPORT void ZVAPIENTRY zvStateFrontFace(GLenum mode);
ZV_EXPORT void ZVAPIENTRY zvStatePolygonMode(GLenum face, GLenum mode);
ZV_EXPORT void ZVAPIENTRY zvStatePolygonOffset(GLfloat factor, GLfloat units);
ZV_EXPORT void ZVAPIENTRY zvStatePolygonStipple(const GLubyte *mask);
ZV_EXPORT void ZVAPIENTRY zvStateGetPolygonStipple(GLubyte *mask);
ZV_EXPORT void zvStatePolygonDiff(ZVPolygonBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStatePolygonSwitch(ZVPolygonBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
