// The pixel group: pixel transfer, zoom, pixel maps and bitmap.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

// Holds one context's pixel transfer settings, zoom factors and ten pixel maps, with the bit
// values that mark changes to them and the calls that set and read them. The GL-style calls take
// GL's own arguments and name no context, while init, diff and switch are handed theirs. Diff and
// switch also take the group's bit record and the target's bits, so they work on a pair of
// contexts.
struct ZVContext;

// Entries of each pixel map.
#define ZV_MAX_PIXEL_MAP_TABLE 256

struct ZVPixelState {
    GLboolean mapColor;
    GLboolean mapStencil;
    GLint indexShift;
    GLint indexOffset;
    GLfloat scale[4];  // red, green, blue, alpha
    GLfloat depthScale;
    GLfloat bias[4];
    GLfloat depthBias;
    GLfloat xZoom;
    GLfloat yZoom;
    // Only mapItoI and mapStoS hold integers; the other eight maps yield colour components and
    // hold floats. The arrays are fixed at 256 entries, so a longer map cannot be stored, and each
    // map needs its own size because a PixelMap call replaces one map at a time.
    GLint mapItoI[ZV_MAX_PIXEL_MAP_TABLE];
    GLint mapStoS[ZV_MAX_PIXEL_MAP_TABLE];
    GLfloat mapItoR[ZV_MAX_PIXEL_MAP_TABLE];
    GLfloat mapItoG[ZV_MAX_PIXEL_MAP_TABLE];
    GLfloat mapItoB[ZV_MAX_PIXEL_MAP_TABLE];
    GLfloat mapItoA[ZV_MAX_PIXEL_MAP_TABLE];
    GLfloat mapRtoR[ZV_MAX_PIXEL_MAP_TABLE];
    GLfloat mapGtoG[ZV_MAX_PIXEL_MAP_TABLE];
    GLfloat mapBtoB[ZV_MAX_PIXEL_MAP_TABLE];
    GLfloat mapAtoA[ZV_MAX_PIXEL_MAP_TABLE];
    GLint mapItoIsize;
    GLint mapStoSsize;
    GLint mapItoRsize;
    GLint mapItoGsize;
    GLint mapItoBsize;
    GLint mapItoAsize;
    GLint mapRtoRsize;
    GLint mapGtoGsize;
    GLint mapBtoBsize;
    GLint mapAtoAsize;
};

struct ZVPixelBits {
    ZVbitvalue dirty;
    ZVbitvalue transfer;
    ZVbitvalue zoom;
    // One bit value stands for all ten maps and their sizes, so it cannot tell which map changed.
    ZVbitvalue maps;
};

ZV_EXPORT void zvStatePixelInit(ZVContext *ctx);
ZV_EXPORT void ZVAPIENTRY zvStatePixelTransferf(GLenum pname, GLfloat param);
ZV_EXPORT void ZVAPIENTRY zvStatePixelTransferi(GLenum pname, GLint param);
ZV_EXPORT void ZVAPIENTRY zvStatePixelZoom(GLfloat xfactor, GLfloat yfactor);
ZV_EXPORT void ZVAPIENTRY zvStatePixelMapfv(GLenum map, GLint mapsize, const GLfloat *values);
ZV_EXPORT void ZVAPIENTRY zvStatePixelMapuiv(GLenum map, GLint mapsize, const GLuint *values);
ZV_EXPORT void ZVAPIENTRY zvStatePixelMapusv(GLenum map, GLint mapsize, const GLushort *values);
ZV_EXPORT void ZVAPIENTRY zvStateGetPixelMapfv(GLenum map, GLfloat *values);
ZV_EXPORT void ZVAPIENTRY zvStateGetPixelMapuiv(GLenum map, GLuint *values);
ZV_EXPORT void ZVAPIENTRY zvStateGetPixelMapusv(GLenum map, GLushort *values);
ZV_EXPORT void ZVAPIENTRY zvStateBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove,
                                        GLfloat ymove, const GLubyte *bitmap);
ZV_EXPORT void zvStatePixelDiff(ZVPixelBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStatePixelSwitch(ZVPixelBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
