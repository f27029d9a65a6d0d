// Texture objects as the shared record holds them. The per-context texture
// state (units, defaults, proxies) joins when texture units are tracked.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;

#define ZV_MAX_MIPMAP_LEVELS 20
#define ZV_MAX_TEXTURE_FACES 6
#define ZV_MAX_TEXTURE_UNITS 8

struct ZVTextureLevel {
    GLubyte *pixels;
    GLint byteCount;
    GLint width, height, depth;
    GLint internalFormat;
    GLint border;
    GLenum format, type;
    GLint bytesPerPixel;
    GLboolean compressed;
    GLboolean autoMipmap;
    const GLubyte *componentSizes;
    ZVbitvalue levelDirty;
};

struct ZVTextureObject {
    GLenum target;
    GLuint id;
    GLuint hwid;
    ZVTextureLevel *level[ZV_MAX_TEXTURE_FACES];
    GLfloat borderColor[4];
    GLenum minFilter, magFilter;
    GLenum wrapS, wrapT, wrapR;
    GLfloat priority;
    GLfloat minLod, maxLod;
    GLint baseLevel;
    GLint maxMipLevel;
    GLfloat maxAnisotropy;
    GLenum depthMode;
    GLenum compareMode;
    GLenum compareFunc;
    GLfloat compareFailValue;
    GLboolean generateMipmap;
    GLboolean keepOnRelease;
    ZVbitvalue objDirty;
    ZVbitvalue imageDirty;
    ZVbitvalue paramDirty[ZV_MAX_TEXTURE_UNITS];
    ZVbitvalue usedBy;
};

ZV_EXPORT void zvStateDeleteTextureObjectData(ZVTextureObject *tobj);
ZV_EXPORT void zvStateDeleteTextureObject(ZVTextureObject *tobj);
ZV_EXPORT void zvStateDeleteTextureCallback(void *texture);
ZV_EXPORT void zvStateReleaseTexture(ZVContext *ctx, ZVTextureObject *texture);

// The per-context texture group. The active unit leads for now; the default
// and proxy objects and the units join it with texture-unit tracking.
struct ZVTextureState {
    GLuint activeUnit;
};

struct ZVTextureBits {
    ZVbitvalue dirty;
};

ZV_EXPORT void zvStateTextureInit(ZVContext *ctx);
ZV_EXPORT void zvStateTextureDestroy(ZVContext *ctx);
ZV_EXPORT void zvStateTextureDiff(ZVTextureBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                                  ZVContext *toCtx);
ZV_EXPORT void zvStateTextureSwitch(ZVTextureBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                                    ZVContext *toCtx);

struct ZVSharedKind;
extern const ZVSharedKind zvTextureSharedKind;
