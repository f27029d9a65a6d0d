// Framebuffer and renderbuffer objects: records in the shared framebuffer
// and renderbuffer tables, the read, draw and renderbuffer bindings of each
// context, the attachment points of each framebuffer and its recorded
// completeness status. The group has no dirty bits: its switch compares the
// bindings directly.
//
// Lifetime (state/zv_object.h): a framebuffer is held by its name table and
// by every read or draw binding that points at it, a renderbuffer by its
// table and every renderbuffer binding. Attachment points name their
// texture or renderbuffer and are looked up when used, so an attachment
// whose object is gone refers to nothing.
#pragma once

#include "state/zv_bits.h"
#include "state/zv_object.h"
#include "zv_common.h"

#include <cstddef>

struct ZVContext;
struct ZVTextureObject;

#define ZV_MAX_COLOR_ATTACHMENTS 16

// The status that also means "ask again".
#define ZV_FRAMEBUFFER_STATUS_UNDEFINED 0x8219

struct ZVAttachmentPoint {
    GLenum type;  // 0, GL_TEXTURE or GL_RENDERBUFFER_EXT
    GLuint name;  // the attached texture or renderbuffer
    GLint level;  // texture mipmap level
    GLenum face;  // cube-map face of a cube-map attachment
    GLint zoffset;  // layer of a 3D texture
};

struct ZVFramebufferObject {
    GLuint id;
    GLuint hwid;
    ZVAttachmentPoint color[ZV_MAX_COLOR_ATTACHMENTS];
    ZVAttachmentPoint depth;
    ZVAttachmentPoint stencil;
    GLenum readBuffer;
    GLenum drawBuffer;
    GLenum status;
    ZVbitvalue usedBy;  // contexts that have bound it
    uint32_t refCount;  // its holders: the table, read and draw bindings
    GLboolean detached;  // no table lists it; its last holder frees it
};

struct ZVRenderbufferObject {
    GLuint id;
    GLuint hwid;
    GLsizei width;
    GLsizei height;
    GLenum internalFormat;
    ZVbitvalue usedBy;  // contexts that have bound or attached it
    uint32_t refCount;  // its holders: the table and renderbuffer bindings
    GLboolean detached;
};

static_assert(sizeof(ZVAttachmentPoint) == 20);
static_assert(offsetof(ZVFramebufferObject, color) == 8);
static_assert(offsetof(ZVFramebufferObject, depth) == 8 + 16 * 20);
static_assert(offsetof(ZVFramebufferObject, stencil) == 8 + 17 * 20);
static_assert(offsetof(ZVFramebufferObject, readBuffer) == 8 + 18 * 20);
static_assert(offsetof(ZVFramebufferObject, status) == 8 + 18 * 20 + 8);
static_assert(offsetof(ZVFramebufferObject, usedBy) == 8 + 18 * 20 + 12);
static_assert(offsetof(ZVRenderbufferObject, internalFormat) == 16);
static_assert(offsetof(ZVRenderbufferObject, usedBy) == 20);

struct ZVFramebufferObjectState {
    ZVFramebufferObject *readFB;  // null: the window-system framebuffer
    ZVFramebufferObject *drawFB;
    ZVRenderbufferObject *boundRenderbuffer;
};

static_assert(offsetof(ZVFramebufferObjectState, drawFB) == sizeof(void *));

ZV_EXPORT void zvStateFramebufferObjectInit(ZVContext *ctx);
ZV_EXPORT void zvStateFramebufferObjectDestroy(ZVContext *ctx);

ZV_EXPORT void ZVAPIENTRY zvStateGenFramebuffersEXT(GLsizei n, GLuint *framebuffers);
ZV_EXPORT void ZVAPIENTRY zvStateGenRenderbuffersEXT(GLsizei n, GLuint *renderbuffers);
ZV_EXPORT void ZVAPIENTRY zvStateRegFramebuffers(GLsizei n, GLuint *framebuffers);
ZV_EXPORT void ZVAPIENTRY zvStateRegRenderbuffers(GLsizei n, GLuint *renderbuffers);
ZV_EXPORT void ZVAPIENTRY zvStateBindFramebufferEXT(GLenum target, GLuint framebuffer);
ZV_EXPORT void ZVAPIENTRY zvStateBindRenderbufferEXT(GLenum target, GLuint renderbuffer);
ZV_EXPORT void ZVAPIENTRY zvStateDeleteFramebuffersEXT(GLsizei n, const GLuint *framebuffers);
ZV_EXPORT void ZVAPIENTRY zvStateDeleteRenderbuffersEXT(GLsizei n, const GLuint *renderbuffers);
ZV_EXPORT GLboolean ZVAPIENTRY zvStateIsFramebufferEXT(GLuint framebuffer);
ZV_EXPORT GLboolean ZVAPIENTRY zvStateIsRenderbufferEXT(GLuint renderbuffer);
ZV_EXPORT void ZVAPIENTRY zvStateRenderbufferStorageEXT(GLenum target, GLenum internalformat, GLsizei width,
                                                        GLsizei height);
ZV_EXPORT void ZVAPIENTRY zvStateGetRenderbufferParameterivEXT(GLenum target, GLenum pname, GLint *params);
ZV_EXPORT void ZVAPIENTRY zvStateFramebufferTexture1DEXT(GLenum target, GLenum attachment, GLenum textarget,
                                                         GLuint texture, GLint level);
ZV_EXPORT void ZVAPIENTRY zvStateFramebufferTexture2DEXT(GLenum target, GLenum attachment, GLenum textarget,
                                                         GLuint texture, GLint level);
ZV_EXPORT void ZVAPIENTRY zvStateFramebufferTexture3DEXT(GLenum target, GLenum attachment, GLenum textarget,
                                                         GLuint texture, GLint level, GLint zoffset);
ZV_EXPORT void ZVAPIENTRY zvStateFramebufferRenderbufferEXT(GLenum target, GLenum attachment, GLenum renderbuffertarget,
                                                            GLuint renderbuffer);
ZV_EXPORT void ZVAPIENTRY zvStateGetFramebufferAttachmentParameterivEXT(GLenum target, GLenum attachment, GLenum pname,
                                                                        GLint *params);
ZV_EXPORT GLenum ZVAPIENTRY zvStateCheckFramebufferStatusEXT(GLenum target);
ZV_EXPORT GLenum zvStateSetFramebufferStatus(GLenum target, GLenum status);
ZV_EXPORT void ZVAPIENTRY zvStateGenerateMipmapEXT(GLenum target);

ZV_EXPORT GLuint zvStateGetFramebufferHWID(GLuint id);
ZV_EXPORT GLuint zvStateGetRenderbufferHWID(GLuint id);
ZV_EXPORT GLuint zvStateFBOHWIDtoID(GLuint hwid);
ZV_EXPORT GLuint zvStateRBOHWIDtoID(GLuint hwid);

ZV_EXPORT void zvStateFramebufferObjectSwitch(ZVContext *from, ZVContext *to);
// The real GL's framebuffer bindings were changed outside a switch (a new
// diff dispatch table, framebuffer images): the next switch compares with
// the from-context's bindings.
void zvStateFramebufferForgetHeld(void);
ZV_EXPORT void zvStateFramebufferObjectDisableHW(ZVContext *ctx, GLuint drawFB, GLuint readFB);
ZV_EXPORT void zvStateFramebufferObjectReenableHW(ZVContext *from, ZVContext *to, GLuint drawFB, GLuint readFB);

// The texture object an attachment names in ctx's shared record, or null.
// Attachments, their checks and the resync all find textures through it.
ZVTextureObject *zvFramebufferTextureLookup(const ZVContext *ctx, GLuint name);

struct ZVSharedKind;
extern const ZVSharedKind zvFramebufferSharedKind;
extern const ZVSharedKind zvRenderbufferSharedKind;
