// The point group: point size, parameters, sprites and coordinate replacement.
#pragma once

#include "state/zv_bits.h"
#include "state/zv_texture.h"
#include "zv_common.h"

// Holds one context's point size, size limits, fade threshold, attenuation and sprite settings,
// with a bit value for each setting. The GL-style calls name no context, while diff and switch
// take a from and a to context together with the bit record. The texture header is needed for the
// unit count that sizes the replacement arrays.
struct ZVContext;

struct ZVPointState {
    GLboolean pointSmooth;  // GL_POINT_SMOOTH
    GLfloat size;
    GLfloat minSize;
    GLfloat maxSize;
    GLfloat fadeThresholdSize;
    GLfloat distanceAttenuation[3];
    GLboolean pointSprite;                                // GL_POINT_SPRITE
    GLboolean coordReplacement[ZV_MAX_TEXTURE_UNITS];     // GL_COORD_REPLACE per texture unit
    // A float holds these enum values exactly: GL_LOWER_LEFT is 0x8CA1, or 36001, far below 2^24.
    GLfloat spriteCoordOrigin;                            // the enum's value
};

struct ZVPointBits {
    ZVbitvalue enableSmooth;
    ZVbitvalue size;
    ZVbitvalue minSize;
    ZVbitvalue maxSize;
    ZVbitvalue fadeThresholdSize;
    ZVbitvalue distanceAttenuation;
    ZVbitvalue enableSprite;
    // Indexed by texture unit like the state's array, so one unit's change can be marked alone.
    ZVbitvalue coordReplacement[ZV_MAX_TEXTURE_UNITS];
    ZVbitvalue spriteCoordOrigin;
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStatePointInit(ZVContext *ctx);
ZV_EXPORT void ZVAPIENTRY zvStatePointSize(GLfloat size);
ZV_EXPORT void ZVAPIENTRY zvStatePointParameterfARB(GLenum pname, GLfloat param);
ZV_EXPORT void ZVAPIENTRY zvStatePointParameterfvARB(GLenum pname, const GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStatePointParameteri(GLenum pname, GLint param);
ZV_EXPORT void ZVAPIENTRY zvStatePointParameteriv(GLenum pname, const GLint *params);
ZV_EXPORT void zvStatePointDiff(ZVPointBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStatePointSwitch(ZVPointBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
