// Buffer objects: one record per name in the shared table, four bindings per
// context and an optional kept copy of each buffer's contents. Bindings,
// client arrays and saved client-stack levels hold their objects by
// reference (state/zv_object.h).
#pragma once

#include "state/zv_bits.h"
#include "state/zv_object.h"
#include "zv_common.h"

struct ZVContext;

struct ZVBufferObject {
    uint32_t refCount;      // its holders (state/zv_object.h): the name table or, for a
                            // default object, its context; bindings; client arrays
    GLuint id;              // the application's name; 0 only for a context's default object
    GLuint hwid;            // the name in the real GL implementation below
    GLenum usage;
    GLenum access;
    GLsizeiptr size;        // bytes, from the last BufferData
    GLvoid *mappedPointer;  // null while not mapped
    GLvoid *data;           // the kept copy: null or exactly `size` bytes, always current
    GLboolean packBound;
    ZVbitvalue dataDirty;   // contexts whose real GL copy of the contents is out of date
    GLintptr dirtyOffset;   // the changed byte range
    GLsizeiptr dirtySize;
    ZVbitvalue usedBy;      // contexts that have bound the object
    GLboolean detached;     // no name table lists it; its last holder frees it
    GLboolean resyncDeferred;  // a resync kept this mapped buffer's copy: the unmap decides
};

struct ZVBufferObjectState {
    GLboolean keepData;  // first field: the array stage sets it by position
    ZVBufferObject *boundArray;
    ZVBufferObject *boundElementArray;
    ZVBufferObject *boundPixelPack;
    ZVBufferObject *boundPixelUnpack;
    ZVBufferObject *defaultObject;
};

static_assert(offsetof(ZVBufferObjectState, keepData) == 0);

// At 32 bits the sizes, offsets and pointers are words of their own, the
// bit values follow the flag byte at the next word.
#if UINTPTR_MAX == 0xffffffffu
static_assert(offsetof(ZVBufferObject, size) == 20 && offsetof(ZVBufferObject, mappedPointer) == 24);
static_assert(offsetof(ZVBufferObject, data) == 28 && offsetof(ZVBufferObject, packBound) == 32);
static_assert(offsetof(ZVBufferObject, dataDirty) == 36 && offsetof(ZVBufferObject, dirtyOffset) == 100);
static_assert(offsetof(ZVBufferObject, dirtySize) == 104 && offsetof(ZVBufferObject, usedBy) == 108);
static_assert(offsetof(ZVBufferObject, detached) == 172 && sizeof(ZVBufferObject) == 176);
static_assert(offsetof(ZVBufferObjectState, boundArray) == 4 && sizeof(ZVBufferObjectState) == 24);
#else
static_assert(offsetof(ZVBufferObject, size) == 24 && offsetof(ZVBufferObject, dataDirty) == 52);
static_assert(offsetof(ZVBufferObject, detached) == 200 && sizeof(ZVBufferObject) == 208);
static_assert(offsetof(ZVBufferObjectState, boundArray) == 8 && sizeof(ZVBufferObjectState) == 48);
#endif

struct ZVBufferObjectBits {
    ZVbitvalue dirty;
    ZVbitvalue arrayBindingBit;
    ZVbitvalue elementBindingBit;
    ZVbitvalue packBindingBit;
    ZVbitvalue unpackBindingBit;
};

ZV_EXPORT void ZVAPIENTRY zvStateGenBuffersARB(GLsizei n, GLuint *buffers);
ZV_EXPORT void ZVAPIENTRY zvStateRegBuffers(GLsizei n, GLuint *buffers);
ZV_EXPORT void ZVAPIENTRY zvStateDeleteBuffersARB(GLsizei n, const GLuint *buffers);
ZV_EXPORT void ZVAPIENTRY zvStateBindBufferARB(GLenum target, GLuint buffer);
ZV_EXPORT GLboolean ZVAPIENTRY zvStateIsBufferARB(GLuint buffer);
ZV_EXPORT void ZVAPIENTRY zvStateBufferDataARB(GLenum target, GLsizeiptrARB size, const GLvoid *data,
                                              GLenum usage);
ZV_EXPORT void ZVAPIENTRY zvStateBufferSubDataARB(GLenum target, GLintptrARB offset, GLsizeiptrARB size,
                                                 const GLvoid *data);
ZV_EXPORT void ZVAPIENTRY zvStateGetBufferSubDataARB(GLenum target, GLintptrARB offset, GLsizeiptrARB size,
                                                    GLvoid *data);
ZV_EXPORT GLvoid *ZVAPIENTRY zvStateMapBufferARB(GLenum target, GLenum access);
ZV_EXPORT GLboolean ZVAPIENTRY zvStateUnmapBufferARB(GLenum target);
ZV_EXPORT void ZVAPIENTRY zvStateGetBufferParameterivARB(GLenum target, GLenum pname, GLint *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetBufferPointervARB(GLenum target, GLenum pname, GLvoid **params);

// Whether the target's binding holds a named buffer (false for the default
// object and for any other target).
ZV_EXPORT GLboolean zvStateIsBufferBoundForCtx(ZVContext *ctx, GLenum target);
ZV_EXPORT GLboolean zvStateIsBufferBound(GLenum target);
// What a pixel call that reads `span` bytes at the offset `pointer` of the
// bound pixel-unpack buffer finds in its kept contents: the bytes (into
// *bytes), nothing known (the buffer keeps no contents), or a refusal (the
// buffer is mapped or the span runs past its end: the real GL refuses the
// call with GL_INVALID_OPERATION).
enum class ZVUnpackRead { Bytes, Unknown, Refused };
ZVUnpackRead zvUnpackBufferBytes(const ZVContext *ctx, const void *pointer, size_t span, const GLubyte **bytes);
// The bound record of one of the four targets, null for any other target.
ZV_EXPORT ZVBufferObject *zvStateGetBoundBufferObject(GLenum target, ZVBufferObjectState *b);
ZV_EXPORT GLuint zvStateGetBufferHWID(GLuint id);
ZV_EXPORT GLuint zvStateBufferHWIDtoID(GLuint hwid);

ZV_EXPORT void zvStateBufferObjectInit(ZVContext *ctx);
ZV_EXPORT void zvStateBufferObjectDestroy(ZVContext *ctx);
ZV_EXPORT void zvStateBufferObjectDiff(ZVBufferObjectBits *bb, const uint32_t *bitID, ZVContext *fromCtx,
                                       ZVContext *toCtx);
ZV_EXPORT void zvStateBufferObjectSwitch(ZVBufferObjectBits *bb, const uint32_t *bitID, ZVContext *fromCtx,
                                         ZVContext *toCtx);

// Whether the real implementation behind the diff dispatch table has buffer
// objects; asked once and then remembered for the process. The reset makes
// the next diff or switch ask again (tests install several tables).
bool zvBufferObjectSupported();
void zvBufferObjectResetSupportProbe();

// Frees a buffer record and its kept copy: what its last reference does
// (state/zv_object.h). Holders release with zvObjectRelease(obj, zvBufferObjectFree).
void zvBufferObjectFree(ZVBufferObject *obj);

struct ZVSharedKind;
extern const ZVSharedKind zvBufferSharedKind;
