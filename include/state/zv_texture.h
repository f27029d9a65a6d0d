// The texture group: texture objects (shared between contexts through the
// shared record), each context's default and proxy objects, the texture
// units with their bindings, environment and coordinate generation, and the
// group's diff and switch.
#pragma once

#include <cstdint>

#include "state/zv_bits.h"
#include "zv_common.h"

#include <cstddef>

// Describes a texture as one object holding its sampling parameters and, per face, pointers to
// level records with the pixels. Dirty bits exist per level, per object and per texture unit, so a
// change can be tracked as narrowly as it was made.
struct ZVContext;

// A full chain of 20 levels starts at 524288 texels (2 to the 19th) and halves down to 1.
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
    // Lifetime (zv_object.h): the holders of the record (its table or
    // context, and every binding), and whether its owner has let go.
    uint32_t refCount;
    GLboolean detached;
};

// In bytes at each width: 32-bit words at 32 bits, pointer-aligned at 64.
#if UINTPTR_MAX == 0xffffffffu
static_assert(offsetof(ZVTextureObject, level) == 12, "the face arrays follow the names");
static_assert(offsetof(ZVTextureObject, objDirty) == 116, "the bit values follow the two flags");
#else
static_assert(offsetof(ZVTextureObject, level) == 16, "the face arrays follow the names");
static_assert(offsetof(ZVTextureObject, objDirty) == 144, "the bit values follow the two flags");
#endif
static_assert(offsetof(ZVTextureObject, refCount) == offsetof(ZVTextureObject, usedBy) + sizeof(ZVbitvalue));

// The five targets of a unit, in slot order.
enum ZVTextureSlot {
    ZV_TEXTURE_SLOT_1D,
    ZV_TEXTURE_SLOT_2D,
    ZV_TEXTURE_SLOT_3D,
    ZV_TEXTURE_SLOT_CUBE_MAP,
    ZV_TEXTURE_SLOT_RECT,
    ZV_TEXTURE_SLOT_COUNT
};

struct ZVTextureUnit {
    ZVTextureObject *bound1D, *bound2D, *bound3D, *boundCubeMap, *boundRect;
    GLboolean enable1D, enable2D, enable3D, enableCubeMap, enableRect;
    GLfloat lodBias;
    GLenum envMode;
    GLfloat envColor[4];
    GLenum combineModeRGB, combineModeAlpha;
    GLenum combineSourceRGB[3], combineSourceAlpha[3];
    GLenum combineOperandRGB[3], combineOperandAlpha[3];
    GLfloat rgbScale, alphaScale;
    GLboolean texGenEnable[4];
    GLfloat objectPlane[4][4];
    GLfloat eyePlane[4][4];
    GLenum genMode[4];
    // Filled only in the attribute stack's copy of a unit.
    ZVTextureObject savedObjects[ZV_TEXTURE_SLOT_COUNT];
};

static_assert(offsetof(ZVTextureUnit, enable1D) == 5 * sizeof(void *));

struct ZVTextureState {
    ZVTextureObject default1D, default2D, default3D, defaultCubeMap, defaultRect;
    ZVTextureObject proxy1D, proxy2D, proxy3D, proxyCubeMap, proxyRect;
    GLuint activeUnit;
    GLint maxLevel, max3DLevel, maxCubeMapLevel, maxRectLevel;
    ZVTextureUnit unit[ZV_MAX_TEXTURE_UNITS];
};

struct ZVTextureBits {
    ZVbitvalue dirty;
    ZVbitvalue enableBit[ZV_MAX_TEXTURE_UNITS];
    ZVbitvalue bindingBit[ZV_MAX_TEXTURE_UNITS];
    ZVbitvalue objectPlaneBit[ZV_MAX_TEXTURE_UNITS];
    ZVbitvalue eyePlaneBit[ZV_MAX_TEXTURE_UNITS];
    ZVbitvalue genModeBit[ZV_MAX_TEXTURE_UNITS];
    ZVbitvalue envBit[ZV_MAX_TEXTURE_UNITS];
};

// Objects and units.
ZV_EXPORT void ZVAPIENTRY zvStateGenTextures(GLsizei n, GLuint *textures);
ZV_EXPORT void ZVAPIENTRY zvStateRegTextures(GLsizei n, GLuint *textures);
ZV_EXPORT void ZVAPIENTRY zvStateDeleteTextures(GLsizei n, const GLuint *textures);
ZV_EXPORT void ZVAPIENTRY zvStateBindTexture(GLenum target, GLuint texture);
ZV_EXPORT GLboolean ZVAPIENTRY zvStateIsTexture(GLuint texture);
ZV_EXPORT GLboolean ZVAPIENTRY zvStateAreTexturesResident(GLsizei n, const GLuint *textures,
                                                         GLboolean *residences);
ZV_EXPORT void ZVAPIENTRY zvStatePrioritizeTextures(GLsizei n, const GLuint *textures, const GLclampf *priorities);
ZV_EXPORT void ZVAPIENTRY zvStateActiveTextureARB(GLenum texture);

ZV_EXPORT ZVTextureObject *zvStateTextureGet(GLenum target, GLuint name);
ZV_EXPORT void zvStateGetTextureObjectAndImage(ZVContext *ctx, GLenum target, GLint level, ZVTextureObject **obj,
                                               ZVTextureLevel **img);
ZV_EXPORT void zvStateSetTextureUsed(GLuint texture, GLboolean used);
ZV_EXPORT GLuint zvStateGetTextureHWID(GLuint id);
ZV_EXPORT GLuint zvStateGetTextureObjHWID(ZVTextureObject *tobj);
ZV_EXPORT GLuint zvStateTextureHWIDtoID(GLuint hwid);

ZV_EXPORT void zvStateDeleteTextureObjectData(ZVTextureObject *tobj);
ZV_EXPORT void zvStateDeleteTextureObject(ZVTextureObject *tobj);
// The untyped parameter lets generic code delete a texture without knowing its type.
ZV_EXPORT void zvStateDeleteTextureCallback(void *texture);
ZV_EXPORT void zvStateReleaseTexture(ZVContext *ctx, ZVTextureObject *texture);

// Parameters, environment and coordinate generation.
ZV_EXPORT void ZVAPIENTRY zvStateTexParameterfv(GLenum target, GLenum pname, const GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateTexParameteriv(GLenum target, GLenum pname, const GLint *params);
ZV_EXPORT void ZVAPIENTRY zvStateTexParameterf(GLenum target, GLenum pname, GLfloat param);
ZV_EXPORT void ZVAPIENTRY zvStateTexParameteri(GLenum target, GLenum pname, GLint param);
ZV_EXPORT void ZVAPIENTRY zvStateTexEnvfv(GLenum target, GLenum pname, const GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateTexEnviv(GLenum target, GLenum pname, const GLint *params);
ZV_EXPORT void ZVAPIENTRY zvStateTexEnvf(GLenum target, GLenum pname, GLfloat param);
ZV_EXPORT void ZVAPIENTRY zvStateTexEnvi(GLenum target, GLenum pname, GLint param);
ZV_EXPORT void ZVAPIENTRY zvStateTexGendv(GLenum coord, GLenum pname, const GLdouble *params);
ZV_EXPORT void ZVAPIENTRY zvStateTexGenfv(GLenum coord, GLenum pname, const GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateTexGeniv(GLenum coord, GLenum pname, const GLint *params);
ZV_EXPORT void ZVAPIENTRY zvStateTexGend(GLenum coord, GLenum pname, GLdouble param);
ZV_EXPORT void ZVAPIENTRY zvStateTexGenf(GLenum coord, GLenum pname, GLfloat param);
ZV_EXPORT void ZVAPIENTRY zvStateTexGeni(GLenum coord, GLenum pname, GLint param);
ZV_EXPORT void ZVAPIENTRY zvStateGetTexParameterfv(GLenum target, GLenum pname, GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetTexParameteriv(GLenum target, GLenum pname, GLint *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetTexLevelParameterfv(GLenum target, GLint level, GLenum pname,
                                                       GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetTexEnvfv(GLenum target, GLenum pname, GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetTexEnviv(GLenum target, GLenum pname, GLint *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetTexGendv(GLenum coord, GLenum pname, GLdouble *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetTexGenfv(GLenum coord, GLenum pname, GLfloat *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetTexGeniv(GLenum coord, GLenum pname, GLint *params);

// Images.
ZV_EXPORT void ZVAPIENTRY zvStateTexImage1D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                                           GLint border, GLenum format, GLenum type, const GLvoid *pixels);
ZV_EXPORT void ZVAPIENTRY zvStateTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                                           GLsizei height, GLint border, GLenum format, GLenum type,
                                           const GLvoid *pixels);
ZV_EXPORT void ZVAPIENTRY zvStateTexImage3D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                                           GLsizei height, GLsizei depth, GLint border, GLenum format, GLenum type,
                                           const GLvoid *pixels);
ZV_EXPORT void ZVAPIENTRY zvStateTexImage3DEXT(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                              GLsizei height, GLsizei depth, GLint border, GLenum format,
                                              GLenum type, const GLvoid *pixels);
ZV_EXPORT void ZVAPIENTRY zvStateTexSubImage1D(GLenum target, GLint level, GLint xoffset, GLsizei width,
                                              GLenum format, GLenum type, const GLvoid *pixels);
ZV_EXPORT void ZVAPIENTRY zvStateTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                              GLsizei width, GLsizei height, GLenum format, GLenum type,
                                              const GLvoid *pixels);
ZV_EXPORT void ZVAPIENTRY zvStateTexSubImage3D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                              GLint zoffset, GLsizei width, GLsizei height, GLsizei depth,
                                              GLenum format, GLenum type, const GLvoid *pixels);
ZV_EXPORT void ZVAPIENTRY zvStateCopyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y,
                                               GLsizei width, GLsizei height, GLint border);
ZV_EXPORT void ZVAPIENTRY zvStateCompressedTexImage1DARB(GLenum target, GLint level, GLenum internalFormat,
                                                        GLsizei width, GLint border, GLsizei imageSize,
                                                        const GLvoid *data);
ZV_EXPORT void ZVAPIENTRY zvStateCompressedTexImage2DARB(GLenum target, GLint level, GLenum internalFormat,
                                                        GLsizei width, GLsizei height, GLint border,
                                                        GLsizei imageSize, const GLvoid *data);
ZV_EXPORT void ZVAPIENTRY zvStateCompressedTexImage3DARB(GLenum target, GLint level, GLenum internalFormat,
                                                        GLsizei width, GLsizei height, GLsizei depth, GLint border,
                                                        GLsizei imageSize, const GLvoid *data);
ZV_EXPORT void ZVAPIENTRY zvStateCompressedTexSubImage1DARB(GLenum target, GLint level, GLint xoffset,
                                                           GLsizei width, GLenum format, GLsizei imageSize,
                                                           const GLvoid *data);
ZV_EXPORT void ZVAPIENTRY zvStateCompressedTexSubImage2DARB(GLenum target, GLint level, GLint xoffset,
                                                           GLint yoffset, GLsizei width, GLsizei height,
                                                           GLenum format, GLsizei imageSize, const GLvoid *data);
ZV_EXPORT void ZVAPIENTRY zvStateCompressedTexSubImage3DARB(GLenum target, GLint level, GLint xoffset,
                                                           GLint yoffset, GLint zoffset, GLsizei width,
                                                           GLsizei height, GLsizei depth, GLenum format,
                                                           GLsizei imageSize, const GLvoid *data);
ZV_EXPORT void ZVAPIENTRY zvStateGetTexImage(GLenum target, GLint level, GLenum format, GLenum type,
                                            GLvoid *pixels);
ZV_EXPORT void ZVAPIENTRY zvStateGetCompressedTexImageARB(GLenum target, GLint level, GLvoid *img);

// Group lifecycle, diff and switch.
ZV_EXPORT void zvStateTextureInit(ZVContext *ctx);
ZV_EXPORT void zvStateTextureDestroy(ZVContext *ctx);
ZV_EXPORT void zvStateTextureDiff(ZVTextureBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                                  ZVContext *toCtx);
ZV_EXPORT void zvStateTextureSwitch(ZVTextureBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                                    ZVContext *toCtx);
ZV_EXPORT void zvStateTextureObjectDiff(ZVContext *ctx, const uint32_t *targetBits, const uint32_t *nonTargetBits,
                                        ZVTextureObject *tobj, GLboolean force);
// The resync of every shared texture object when the shared record asks for
// it; the context switch runs it at every switch, after the group's switch.
void zvStateTextureResyncSwitch(ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateDiffAllTextureObjects(ZVContext *ctx, const uint32_t *targetBits, GLboolean force);
ZV_EXPORT GLboolean zvStateTextureCheckDirtyImages(ZVContext *from, ZVContext *to, GLenum target, int unit);

// Within the group's files: the units a context uses (its limit, at most
// eight), the bound object of a slot, and the slot's target.
GLuint zvTextureUnitCount(const ZVContext *ctx);
ZVTextureObject **zvTextureUnitSlot(ZVTextureUnit *unit, int slot);
GLenum zvTextureSlotTarget(int slot);
// The releasing side of a binding: frees a detached object with its last
// holder.
void zvTextureRelease(ZVTextureObject *tobj);
// Points a binding at obj under the lifetime rule.
void zvTexturePoint(ZVTextureObject **slot, ZVTextureObject *obj);
// The record of a name in ctx's shared table, created (target 0, ctx's bit
// in usedBy) when it has none; null when it cannot be allocated.
ZVTextureObject *zvTextureLookupOrCreate(ZVContext *ctx, GLuint name);
// A record of a name in no table (as a deleted texture still bound): the
// first binding pointed at it holds it, the last one to let go frees it.
ZVTextureObject *zvTextureCreateUnlisted(ZVContext *ctx, GLuint name);
// Gives a record never bound its target, with the target's own defaults.
void zvTextureSetTarget(ZVTextureObject *tobj, GLenum target);
// Binds as zvStateBindTexture does, on the given unit of ctx.
void zvStateBindTextureOnUnit(ZVContext *ctx, GLuint unit, GLenum target, GLuint texture);

struct ZVSharedKind;
extern const ZVSharedKind zvTextureSharedKind;

// Gives an object its initial parameters and level descriptions again, in
// place (how a rejected proxy request leaves the proxy object).
void zvTextureResetObject(ZVTextureObject *tobj, const ZVContext *ctx);
// The level descriptions of one face of an object, made at the first use
// as at the object's creation; null when they cannot be allocated.
ZVTextureLevel *zvTextureFace(ZVTextureObject *tobj, int face, const ZVContext *ctx);
// zvStateGetTextureObjectAndImage for reads and checks: with make false a
// face not made yet is not made, and the level given is a read-only row of
// the descriptions it would start with, which the caller must not write.
void zvTextureLookup(ZVContext *ctx, GLenum target, GLint level, ZVTextureObject **obj, ZVTextureLevel **img,
                     bool make);

// Frees every level's data of every face and gives each level the formats
// of a released image; the sizes stay.
void zvTextureReleaseImages(ZVTextureObject *tobj);

// The component-size descriptor of an internal format; any other format
// keeps `old`.
const GLubyte *zvTextureComponentSizes(GLint internalFormat, const GLubyte *old);
