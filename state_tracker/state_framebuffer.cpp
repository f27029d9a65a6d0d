// Framebuffer and renderbuffer objects: the shared records, the read, draw
// and renderbuffer bindings of each context, attachments, the recorded
// completeness status, deletion across contexts, and the switch that brings
// a real GL implementation to a context's bindings (or re-creates every
// object when the shared record asks for it).
#include "zv_state.h"

#define ZV_SOURCE_FILE "state_tracker/state_framebuffer"

namespace {

constexpr GLenum kUndefined = ZV_FRAMEBUFFER_STATUS_UNDEFINED;
constexpr GLenum kFirstFace = GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB;

// The context whose framebuffer and renderbuffer bindings the real GL holds:
// the last one switched to, as long as no other context has changed
// bindings since (its calls reach the real GL as it makes them); null when
// not known. A switch into it has no binding to send.
const ZVContext *heldBindings = nullptr;

// A context changed bindings: the real GL holds them if it holds its.
void bindingsChangedBy(const ZVContext *g)
{
    if (g != heldBindings)
        heldBindings = nullptr;
}

// ---------------------------------------------------------------------------
// Records.

void destroyFramebuffer(ZVFramebufferObject *fb) { zvFree(fb); }
void destroyRenderbuffer(ZVRenderbufferObject *rb) { zvFree(rb); }

// The tables' deletion callbacks: the table lets go; the last holder frees.
void detachFramebuffer(void *p) { zvObjectDetach(static_cast<ZVFramebufferObject *>(p), destroyFramebuffer); }
void detachRenderbuffer(void *p) { zvObjectDetach(static_cast<ZVRenderbufferObject *>(p), destroyRenderbuffer); }

// A binding lets go of its object.
void dropBinding(ZVFramebufferObject **ref)
{
    zvObjectPoint(ref, static_cast<ZVFramebufferObject *>(nullptr), destroyFramebuffer);
}
void dropBinding(ZVRenderbufferObject **ref)
{
    zvObjectPoint(ref, static_cast<ZVRenderbufferObject *>(nullptr), destroyRenderbuffer);
}

uint32_t *framebufferUsedBy(void *p) { return static_cast<ZVFramebufferObject *>(p)->usedBy; }
uint32_t *renderbufferUsedBy(void *p) { return static_cast<ZVRenderbufferObject *>(p)->usedBy; }

void clearPoint(ZVAttachmentPoint *ap)
{
    ap->type = 0;
    ap->name = 0;
    ap->level = 0;
    ap->face = kFirstFace;
    ap->zoffset = 0;
}

// Calls fn(point, attachment enum) for the 16 colour points, depth, stencil.
template <class Fn>
void forEachPoint(ZVFramebufferObject *fb, Fn fn)
{
    for (int i = 0; i < ZV_MAX_COLOR_ATTACHMENTS; i++)
        fn(&fb->color[i], GLenum(GL_COLOR_ATTACHMENT0_EXT + i));
    fn(&fb->depth, GLenum(GL_DEPTH_ATTACHMENT_EXT));
    fn(&fb->stencil, GLenum(GL_STENCIL_ATTACHMENT_EXT));
}

ZVFramebufferObject *newFramebuffer(GLuint name)
{
    auto *fb = static_cast<ZVFramebufferObject *>(zvCalloc(sizeof(ZVFramebufferObject)));
    if (!fb)
        return nullptr;
    fb->id = name;
    fb->hwid = name;
    forEachPoint(fb, [](ZVAttachmentPoint *ap, GLenum) { clearPoint(ap); });
    fb->readBuffer = GL_COLOR_ATTACHMENT0_EXT;
    fb->drawBuffer = GL_COLOR_ATTACHMENT0_EXT;
    fb->status = kUndefined;
    fb->refCount = 1;  // the table's
    return fb;
}

ZVRenderbufferObject *newRenderbuffer(GLuint name)
{
    auto *rb = static_cast<ZVRenderbufferObject *>(zvCalloc(sizeof(ZVRenderbufferObject)));
    if (!rb)
        return nullptr;
    rb->id = name;
    rb->hwid = name;
    rb->internalFormat = GL_RGBA;
    rb->refCount = 1;
    return rb;
}

// The record of a name in use: the one in the table, else a new one added
// under the name. Null when the name is not in use (*unused set) or the
// record could not be allocated. A bind passes no `unused`: it takes any
// name, one never generated into use as well.
template <class T>
T *recordOfName(ZVHashTable *table, GLuint name, T *(*make)(GLuint), bool *unused = nullptr)
{
    if (unused)
        *unused = false;
    auto *obj = static_cast<T *>(zvHashtableSearch(table, name));
    if (obj)
        return obj;
    if (unused && !zvHashtableIsKeyUsed(table, name)) {
        *unused = true;
        return nullptr;
    }
    obj = make(name);
    if (obj)
        zvHashtableAdd(table, name, obj);
    return obj;
}

// ---------------------------------------------------------------------------
// Common checks.

bool isFramebufferTarget(GLenum target)
{
    return target == GL_FRAMEBUFFER_EXT || target == GL_READ_FRAMEBUFFER_EXT || target == GL_DRAW_FRAMEBUFFER_EXT;
}

// The prologue of the entry points (they run no flush): the Begin/End test,
// then the call's first argument test, which fails with `error` and `text`.
bool prologue(ZVContext *g, bool argumentOk, GLenum error, const char *text)
{
    if (g->current.insideBeginEnd) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "called in begin/end");
        return false;
    }
    if (!argumentOk) {
        ZV_STATE_ERROR(error, "%s", text);
        return false;
    }
    return true;
}

bool framebufferPrologue(ZVContext *g, GLenum target)
{
    return prologue(g, isFramebufferTarget(target), GL_INVALID_ENUM, "invalid target");
}

bool renderbufferPrologue(ZVContext *g, GLenum target)
{
    return prologue(g, target == GL_RENDERBUFFER_EXT, GL_INVALID_ENUM, "invalid target");
}

// The framebuffer a target addresses, as GL has it: the read one, or the
// draw one for GL_DRAW_FRAMEBUFFER_EXT and GL_FRAMEBUFFER_EXT; null for the
// window-system framebuffer. False for another target.
bool framebufferOf(const ZVFramebufferObjectState *s, GLenum target, ZVFramebufferObject **out)
{
    switch (target) {
    case GL_READ_FRAMEBUFFER_EXT:
        *out = s->readFB;
        return true;
    case GL_DRAW_FRAMEBUFFER_EXT:
    case GL_FRAMEBUFFER_EXT:
        *out = s->drawFB;
        return true;
    default:
        return false;
    }
}

bool validAttachment(GLenum attachment)
{
    return attachment == GL_DEPTH_ATTACHMENT_EXT || attachment == GL_STENCIL_ATTACHMENT_EXT ||
        (attachment >= GL_COLOR_ATTACHMENT0_EXT && attachment < GL_COLOR_ATTACHMENT0_EXT + ZV_MAX_COLOR_ATTACHMENTS);
}

ZVAttachmentPoint *pointOf(ZVFramebufferObject *fb, GLenum attachment)
{
    if (attachment == GL_DEPTH_ATTACHMENT_EXT)
        return &fb->depth;
    if (attachment == GL_STENCIL_ATTACHMENT_EXT)
        return &fb->stencil;
    return &fb->color[attachment - GL_COLOR_ATTACHMENT0_EXT];
}

// The framebuffer and point of an attachment call, after the prologue: the
// framebuffer must be bound, the attachment valid. noneText is the error of
// a target that addresses no framebuffer.
struct Point {
    ZVFramebufferObject *fb = nullptr;
    ZVAttachmentPoint *ap = nullptr;
};

bool selectPoint(ZVContext *g, GLenum target, GLenum attachment, GLenum noneError, const char *noneText, Point *p)
{
    if (!framebufferPrologue(g, target))
        return false;
    if (!framebufferOf(&g->framebufferobject, target, &p->fb)) {
        ZV_STATE_ERROR(noneError, "%s", noneText);
        return false;
    }
    if (!p->fb) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "zero fbo bound");
        return false;
    }
    if (!validAttachment(attachment)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "invalid attachment");
        return false;
    }
    p->ap = pointOf(p->fb, attachment);
    return true;
}

// floor(log2(size)), 0 for sizes below 2.
GLint highestLevel(GLint size)
{
    GLint level = 0;
    while (size > 1) {
        size >>= 1;
        level++;
    }
    return level;
}

bool isCubeFace(GLenum target)
{
    return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB;
}

// The calls' own tests of the texture target; the error text when it fails.
enum TextureCall { TEX_1D, TEX_2D, TEX_3D };

// The texture attachment: the shared check, the call's own test, then the
// status of every framebuffer whose point changes and the points themselves.
void attachTexture(TextureCall call, GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level,
                   GLint zoffset)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    Point p;
    if (!selectPoint(g, target, attachment, GL_INVALID_ENUM, "unexpected target", &p))
        return;
    if (texture == 0) {
        clearPoint(p.ap);
        return;
    }
    const ZVLimitsState &lim = g->limits;
    GLint maxLevel;
    if (textarget == GL_TEXTURE_RECTANGLE_NV)
        maxLevel = 0;
    else if (textarget == GL_TEXTURE_1D || textarget == GL_TEXTURE_2D)
        maxLevel = highestLevel(lim.maxTextureSize);
    else if (textarget == GL_TEXTURE_3D)
        maxLevel = highestLevel(lim.max3DTextureSize);
    else if (isCubeFace(textarget))
        maxLevel = highestLevel(lim.maxCubeMapTextureSize);
    else {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "invalid textarget");
        return;
    }
    ZVTextureObject *tobj = zvFramebufferTextureLookup(g, texture);
    if (!tobj) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "invalid textarget/texture combo");
        return;
    }
    if (textarget == GL_TEXTURE_RECTANGLE_NV && level != 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "non zero mipmap level");
        return;
    }
    if (level < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "level<0");
        return;
    }
    if (level > maxLevel) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "level too big");
        return;
    }
    // The call's own test, before anything changes.
    GLenum face = kFirstFace;
    switch (call) {
    case TEX_1D:
        if (textarget != GL_TEXTURE_1D) {
            ZV_STATE_ERROR(GL_INVALID_OPERATION, "textarget");
            return;
        }
        zoffset = 0;
        break;
    case TEX_2D:
        if (textarget == GL_TEXTURE_1D || textarget == GL_TEXTURE_3D) {
            ZV_STATE_ERROR(GL_INVALID_OPERATION, "textarget");
            return;
        }
        if (isCubeFace(textarget))
            face = textarget;
        zoffset = 0;
        break;
    case TEX_3D:
        if (static_cast<GLuint>(zoffset) > static_cast<GLuint>(lim.max3DTextureSize - 1)) {
            ZV_STATE_ERROR(GL_INVALID_VALUE, "zoffset too big");
            return;
        }
        if (textarget != GL_TEXTURE_3D) {
            ZV_STATE_ERROR(GL_INVALID_OPERATION, "textarget");
            return;
        }
        break;
    }
    ZVAttachmentPoint *ap = p.ap;
    if (!(ap->type == GL_TEXTURE && ap->name == texture && ap->level == level))
        p.fb->status = kUndefined;
    zvBitsSet(tobj->usedBy, g->id);
    ap->type = GL_TEXTURE;
    ap->name = texture;
    ap->level = level;
    ap->face = face;
    ap->zoffset = zoffset;
}

// ---------------------------------------------------------------------------
// Deletion across contexts.

// The read and draw bindings with the warnings of a deletion that takes
// them from another context.
struct FramebufferBinding {
    ZVFramebufferObject *ZVFramebufferObjectState::*binding;
    const char *warning;
};

constexpr FramebufferBinding kFramebufferBindings[] = {
    {&ZVFramebufferObjectState::readFB, "deleting FBO being used as read buffer by another context %d"},
    {&ZVFramebufferObjectState::drawFB, "deleting FBO being used as draw buffer by another context %d"},
};

// Drops ctx's read and draw bindings of fb; `warn`: ctx is another context
// than the caller's.
void unbindFramebuffer(ZVContext *ctx, ZVFramebufferObject *fb, bool warn)
{
    for (const FramebufferBinding &b : kFramebufferBindings) {
        ZVFramebufferObject **ref = &(ctx->framebufferobject.*(b.binding));
        if (*ref != fb)
            continue;
        if (warn)
            zvWarning(b.warning, ctx->id);
        dropBinding(ref);
    }
}

// Clears every point of fb that holds the renderbuffer `name`; a framebuffer
// that lost one must be checked again.
void detachRenderbufferFrom(ZVFramebufferObject *fb, GLuint name)
{
    if (!fb)
        return;
    bool changed = false;
    forEachPoint(fb, [&](ZVAttachmentPoint *ap, GLenum) {
        if (ap->type == GL_RENDERBUFFER_EXT && ap->name == name) {
            clearPoint(ap);
            changed = true;
        }
    });
    if (changed)
        fb->status = kUndefined;
}

void unbindRenderbuffer(ZVContext *ctx, ZVRenderbufferObject *rb, bool warn)
{
    ZVFramebufferObjectState *s = &ctx->framebufferobject;
    if (s->boundRenderbuffer == rb) {
        if (warn)
            zvWarning("deleting RBO being used by another context %d", ctx->id);
        dropBinding(&s->boundRenderbuffer);
    }
    detachRenderbufferFrom(s->readFB, rb->id);
    detachRenderbufferFrom(s->drawFB, rb->id);
}

// Repairs the current context, then every live context whose bit is set in
// usedBy (the default context included), clearing the bits as it goes.
template <class Repair>
void repairUsers(ZVContext *g, uint32_t *usedBy, Repair repair)
{
    repair(g, false);
    zvBitsClear(usedBy, g->id);
    for (int id; (id = zvBitsFindAny(usedBy)) >= 0;) {
        if (ZVContext *ctx = g_pAvailableContexts[id])
            repair(ctx, true);
        zvBitsClear(usedBy, id);
    }
}

// ---------------------------------------------------------------------------
// Hardware names.

template <class T>
struct HWIDSearch {
    GLuint hwid;
    GLuint id;
};

template <class T>
void hwidSearchWalk(unsigned long, void *data, void *arg)
{
    auto *obj = static_cast<const T *>(data);
    auto *search = static_cast<HWIDSearch<T> *>(arg);
    if (obj->hwid == search->hwid)
        search->id = obj->id;
}

template <class T>
GLuint idOfHWID(ZVHashTable *ZVSharedState::*table, GLuint hwid)
{
    ZV_GET_CURRENT_OR_RETURN(g, hwid);
    HWIDSearch<T> search{hwid, hwid};
    zvHashtableWalk(g->shared->*table, hwidSearchWalk<T>, &search);
    return search.id;
}

template <class T>
GLuint hwidOfName(ZVHashTable *ZVSharedState::*table, GLuint id)
{
    ZV_GET_CURRENT_OR_RETURN(g, 0);
    auto *obj = static_cast<const T *>(zvHashtableSearch(g->shared->*table, id));
    return obj ? obj->hwid : 0;
}

template <class T>
GLuint hwidOf(const T *obj)
{
    return obj ? obj->hwid : 0;
}

}  // namespace

// A context leaving the shared record keeps its bindings: an object the
// record drops lives on detached until the bindings let go of it.
const ZVSharedKind zvFramebufferSharedKind = {
    &ZVSharedState::fbTable, detachFramebuffer, framebufferUsedBy, nullptr,
};

const ZVSharedKind zvRenderbufferSharedKind = {
    &ZVSharedState::rbTable, detachRenderbuffer, renderbufferUsedBy, nullptr,
};

ZVTextureObject *zvFramebufferTextureLookup(const ZVContext *ctx, GLuint name)
{
    if (!name || !ctx->shared)
        return nullptr;
    return static_cast<ZVTextureObject *>(zvHashtableSearch(ctx->shared->textureTable, name));
}

// ---------------------------------------------------------------------------
// Group lifecycle.

void zvStateFramebufferObjectInit(ZVContext *ctx)
{
    ZVFramebufferObjectState *s = &ctx->framebufferobject;
    s->readFB = nullptr;
    s->drawFB = nullptr;
    s->boundRenderbuffer = nullptr;
    if (heldBindings == ctx)  // a context made where a destroyed one was
        heldBindings = nullptr;
    // A context joining a record leaves its pending resync to the switch.
    if (ctx->shared && zvAtomicLoad(&ctx->shared->refCount) == 1)
        ctx->shared->fboResyncNeeded = GL_FALSE;
}

// The bindings let go of their objects: one that its table already dropped
// goes with its last holder.
void zvStateFramebufferObjectDestroy(ZVContext *ctx)
{
    ZVFramebufferObjectState *s = &ctx->framebufferobject;
    if (heldBindings == ctx)
        heldBindings = nullptr;
    dropBinding(&s->readFB);
    dropBinding(&s->drawFB);
    dropBinding(&s->boundRenderbuffer);
}

// ---------------------------------------------------------------------------
// Names.

void ZVAPIENTRY zvStateGenFramebuffersEXT(GLsizei n, GLuint *framebuffers)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateGenNames(g->shared->fbTable, n, framebuffers);
}

void ZVAPIENTRY zvStateGenRenderbuffersEXT(GLsizei n, GLuint *renderbuffers)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateGenNames(g->shared->rbTable, n, renderbuffers);
}

void ZVAPIENTRY zvStateRegFramebuffers(GLsizei n, GLuint *framebuffers)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateRegNames(g->shared->fbTable, n, framebuffers);
}

void ZVAPIENTRY zvStateRegRenderbuffers(GLsizei n, GLuint *renderbuffers)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateRegNames(g->shared->rbTable, n, renderbuffers);
}

static GLboolean nameInUse(ZVContext *g, ZVHashTable *table, GLuint name)
{
    zvStateRunFlush(g);
    if (g->current.insideBeginEnd) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "called in begin/end");
        return GL_FALSE;
    }
    return name && zvHashtableIsKeyUsed(table, name);
}

GLboolean ZVAPIENTRY zvStateIsFramebufferEXT(GLuint framebuffer)
{
    ZV_GET_CURRENT_OR_RETURN(g, GL_FALSE);
    return nameInUse(g, g->shared->fbTable, framebuffer);
}

GLboolean ZVAPIENTRY zvStateIsRenderbufferEXT(GLuint renderbuffer)
{
    ZV_GET_CURRENT_OR_RETURN(g, GL_FALSE);
    return nameInUse(g, g->shared->rbTable, renderbuffer);
}

// ---------------------------------------------------------------------------
// Bindings.

void ZVAPIENTRY zvStateBindFramebufferEXT(GLenum target, GLuint framebuffer)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (!framebufferPrologue(g, target))
        return;
    ZVFramebufferObject *fb = nullptr;
    if (framebuffer) {
        fb = recordOfName(g->shared->fbTable, framebuffer, newFramebuffer);
        if (!fb) {
            ZV_STATE_ERROR(GL_OUT_OF_MEMORY, "zvStateFramebufferAllocate");
            return;
        }
        zvBitsSet(fb->usedBy, g->id);
    }
    bindingsChangedBy(g);
    ZVFramebufferObjectState *s = &g->framebufferobject;
    if (target != GL_DRAW_FRAMEBUFFER_EXT)
        zvObjectPoint(&s->readFB, fb, destroyFramebuffer);
    if (target != GL_READ_FRAMEBUFFER_EXT)
        zvObjectPoint(&s->drawFB, fb, destroyFramebuffer);
}

void ZVAPIENTRY zvStateBindRenderbufferEXT(GLenum target, GLuint renderbuffer)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (!renderbufferPrologue(g, target))
        return;
    ZVFramebufferObjectState *s = &g->framebufferobject;
    ZVRenderbufferObject *rb = nullptr;
    if (renderbuffer) {
        rb = recordOfName(g->shared->rbTable, renderbuffer, newRenderbuffer);
        if (!rb) {
            ZV_STATE_ERROR(GL_OUT_OF_MEMORY, "zvStateRenderbufferAllocate");
            dropBinding(&s->boundRenderbuffer);
            return;
        }
        zvBitsSet(rb->usedBy, g->id);
    }
    bindingsChangedBy(g);
    zvObjectPoint(&s->boundRenderbuffer, rb, destroyRenderbuffer);
}

// ---------------------------------------------------------------------------
// Deletion.

void ZVAPIENTRY zvStateDeleteFramebuffersEXT(GLsizei n, const GLuint *framebuffers)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (!prologue(g, n >= 0, GL_INVALID_OPERATION, "n<0"))
        return;
    ZVHashTable *table = g->shared->fbTable;
    for (GLsizei i = 0; i < n; i++) {
        GLuint name = framebuffers[i];
        auto *fb = name ? static_cast<ZVFramebufferObject *>(zvHashtableSearch(table, name)) : nullptr;
        if (!fb)
            continue;
        bindingsChangedBy(g);
        repairUsers(g, fb->usedBy, [fb](ZVContext *ctx, bool other) { unbindFramebuffer(ctx, fb, other); });
        zvHashtableDelete(table, name, detachFramebuffer);
    }
}

void ZVAPIENTRY zvStateDeleteRenderbuffersEXT(GLsizei n, const GLuint *renderbuffers)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (!prologue(g, n >= 0, GL_INVALID_OPERATION, "n<0"))
        return;
    ZVHashTable *table = g->shared->rbTable;
    for (GLsizei i = 0; i < n; i++) {
        GLuint name = renderbuffers[i];
        auto *rb = name ? static_cast<ZVRenderbufferObject *>(zvHashtableSearch(table, name)) : nullptr;
        if (!rb)
            continue;
        bindingsChangedBy(g);
        repairUsers(g, rb->usedBy, [rb](ZVContext *ctx, bool other) { unbindRenderbuffer(ctx, rb, other); });
        zvHashtableDelete(table, name, detachRenderbuffer);
    }
}

// ---------------------------------------------------------------------------
// Renderbuffer storage and queries.

static ZVRenderbufferObject *boundRenderbuffer(ZVContext *g, GLenum target)
{
    if (!renderbufferPrologue(g, target))
        return nullptr;
    ZVRenderbufferObject *rb = g->framebufferobject.boundRenderbuffer;
    if (!rb)
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "no bound renderbuffer");
    return rb;
}

void ZVAPIENTRY zvStateRenderbufferStorageEXT(GLenum target, GLenum internalformat, GLsizei width, GLsizei height)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZVRenderbufferObject *rb = boundRenderbuffer(g, target);
    if (!rb)
        return;
    rb->width = width;
    rb->height = height;
    rb->internalFormat = internalformat;
}

void ZVAPIENTRY zvStateGetRenderbufferParameterivEXT(GLenum target, GLenum pname, GLint *params)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZVRenderbufferObject *rb = boundRenderbuffer(g, target);
    if (!rb)
        return;
    switch (pname) {
    case GL_RENDERBUFFER_WIDTH_EXT:
        *params = rb->width;
        break;
    case GL_RENDERBUFFER_HEIGHT_EXT:
        *params = rb->height;
        break;
    case GL_RENDERBUFFER_INTERNAL_FORMAT_EXT:
        *params = static_cast<GLint>(rb->internalFormat);
        break;
    case GL_RENDERBUFFER_RED_SIZE_EXT:
    case GL_RENDERBUFFER_GREEN_SIZE_EXT:
    case GL_RENDERBUFFER_BLUE_SIZE_EXT:
    case GL_RENDERBUFFER_ALPHA_SIZE_EXT:
    case GL_RENDERBUFFER_DEPTH_SIZE_EXT:
    case GL_RENDERBUFFER_STENCIL_SIZE_EXT:
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "unimplemented");
        break;
    default:
        ZV_STATE_ERROR(GL_INVALID_ENUM, "invalid pname");
        break;
    }
}

// ---------------------------------------------------------------------------
// Attachments.

void ZVAPIENTRY zvStateFramebufferTexture1DEXT(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                                               GLint level)
{
    attachTexture(TEX_1D, target, attachment, textarget, texture, level, 0);
}

void ZVAPIENTRY zvStateFramebufferTexture2DEXT(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                                               GLint level)
{
    attachTexture(TEX_2D, target, attachment, textarget, texture, level, 0);
}

void ZVAPIENTRY zvStateFramebufferTexture3DEXT(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                                               GLint level, GLint zoffset)
{
    attachTexture(TEX_3D, target, attachment, textarget, texture, level, zoffset);
}

void ZVAPIENTRY zvStateFramebufferRenderbufferEXT(GLenum target, GLenum attachment, GLenum renderbuffertarget,
                                                  GLuint renderbuffer)
{
    (void)renderbuffertarget;
    ZV_GET_CURRENT_OR_RETURN(g);
    Point p;
    if (!selectPoint(g, target, attachment, GL_INVALID_OPERATION, "no fbo bound", &p))
        return;
    ZVAttachmentPoint *ap = p.ap;
    if (renderbuffer == 0) {
        clearPoint(ap);
        p.fb->status = kUndefined;
        return;
    }
    bool unused;
    ZVRenderbufferObject *rb = recordOfName(g->shared->rbTable, renderbuffer, newRenderbuffer, &unused);
    if (unused) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "rb doesn't exist");
        return;
    }
    if (!rb) {
        ZV_STATE_ERROR(GL_OUT_OF_MEMORY, "zvStateRenderbufferAllocate");
        return;
    }
    zvBitsSet(rb->usedBy, g->id);
    if (!(ap->type == GL_RENDERBUFFER_EXT && ap->name == renderbuffer))
        p.fb->status = kUndefined;
    ap->type = GL_RENDERBUFFER_EXT;
    ap->name = renderbuffer;
    ap->level = 0;
    ap->face = kFirstFace;
    ap->zoffset = 0;
}

void ZVAPIENTRY zvStateGetFramebufferAttachmentParameterivEXT(GLenum target, GLenum attachment, GLenum pname,
                                                              GLint *params)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    Point p;
    if (!selectPoint(g, target, attachment, GL_INVALID_OPERATION, "no fbo bound", &p))
        return;
    const ZVAttachmentPoint *ap = p.ap;
    const bool isTexture = ap->type == GL_TEXTURE;
    switch (pname) {
    case GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT:
        *params = static_cast<GLint>(ap->type);
        break;
    case GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT:
        if (!isTexture && ap->type != GL_RENDERBUFFER_EXT) {
            ZV_STATE_ERROR(GL_INVALID_ENUM, "can't query object name when it's not bound");
            return;
        }
        *params = static_cast<GLint>(ap->name);
        break;
    case GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL_EXT:
    case GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE_EXT:
    case GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_3D_ZOFFSET_EXT:
        if (!isTexture) {
            ZV_STATE_ERROR(GL_INVALID_ENUM, "not a texture");
            return;
        }
        *params = pname == GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL_EXT  ? ap->level
            : pname == GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_3D_ZOFFSET_EXT ? ap->zoffset
                                                                        : static_cast<GLint>(ap->face);
        break;
    default:
        ZV_STATE_ERROR(GL_INVALID_ENUM, "invalid pname");
        break;
    }
}

// ---------------------------------------------------------------------------
// Completeness status.

// The framebuffer whose status a target names: the read one, or the draw
// one for the draw and the generic target; null otherwise.
static ZVFramebufferObject *statusFramebuffer(GLenum target)
{
    ZVContext *g = GetCurrentContext();
    if (!g)
        return nullptr;
    if (target == GL_READ_FRAMEBUFFER_EXT)
        return g->framebufferobject.readFB;
    if (target == GL_DRAW_FRAMEBUFFER_EXT || target == GL_FRAMEBUFFER_EXT)
        return g->framebufferobject.drawFB;
    return nullptr;
}

GLenum ZVAPIENTRY zvStateCheckFramebufferStatusEXT(GLenum target)
{
    const ZVFramebufferObject *fb = statusFramebuffer(target);
    return fb ? fb->status : kUndefined;
}

GLenum zvStateSetFramebufferStatus(GLenum target, GLenum status)
{
    if (ZVFramebufferObject *fb = statusFramebuffer(target))
        fb->status = status;
    return status;
}

void ZVAPIENTRY zvStateGenerateMipmapEXT(GLenum target) { (void)target; }

GLuint zvStateGetFramebufferHWID(GLuint id) { return hwidOfName<ZVFramebufferObject>(&ZVSharedState::fbTable, id); }

GLuint zvStateGetRenderbufferHWID(GLuint id) { return hwidOfName<ZVRenderbufferObject>(&ZVSharedState::rbTable, id); }

GLuint zvStateFBOHWIDtoID(GLuint hwid) { return idOfHWID<ZVFramebufferObject>(&ZVSharedState::fbTable, hwid); }

GLuint zvStateRBOHWIDtoID(GLuint hwid) { return idOfHWID<ZVRenderbufferObject>(&ZVSharedState::rbTable, hwid); }

// ---------------------------------------------------------------------------
// Switch.

void zvStateFramebufferForgetHeld(void) { heldBindings = nullptr; }

// Brings the real GL from the bindings of `held` to those of `to`: the
// draw and the read framebuffer that differ, in one call when both do and
// `to` binds one object to both.
static void bindFramebuffers(const ZVFramebufferObjectState *held, const ZVFramebufferObjectState *to)
{
    const bool draw = !held || held->drawFB != to->drawFB;
    const bool read = !held || held->readFB != to->readFB;
    if (draw && read && to->drawFB == to->readFB) {
        diff_api.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, hwidOf(to->drawFB));
        return;
    }
    if (draw)
        diff_api.BindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, hwidOf(to->drawFB));
    if (read)
        diff_api.BindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, hwidOf(to->readFB));
}

namespace {
struct ResyncWalk {
    ZVContext *to;
};
}  // namespace

static void resyncRenderbufferWalk(unsigned long, void *data, void *)
{
    auto *rb = static_cast<ZVRenderbufferObject *>(data);
    diff_api.GenRenderbuffersEXT(1, &rb->hwid);
    if (rb->width && rb->height) {
        diff_api.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb->hwid);
        diff_api.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, rb->internalFormat, rb->width, rb->height);
    }
}

// Attaches one point of the framebuffer bound to GL_FRAMEBUFFER_EXT,
// finding the renderbuffer or texture by name in to's shared record.
static void resyncPoint(const ZVContext *to, const ZVAttachmentPoint *ap, GLenum attachment)
{
    switch (ap->type) {
    case 0:
        return;
    case GL_RENDERBUFFER_EXT: {
        auto *rb = static_cast<const ZVRenderbufferObject *>(zvHashtableSearch(to->shared->rbTable, ap->name));
        if (!rb) {
            zvWarning("Unknown renderbuffer id %d", ap->name);
            return;
        }
        diff_api.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, rb->hwid);
        return;
    }
    case GL_TEXTURE: {
        ZV_CHECK_TEXT(ap->name != 0, "pAP->name!=0", ZV_SOURCE_FILE);
        const ZVTextureObject *tobj = zvFramebufferTextureLookup(to, ap->name);
        if (!tobj) {
            zvWarning("Unknown texture id %d", ap->name);
            return;
        }
        ZV_CHECK_TEXT(!tobj->id || tobj->hwid, "!tobj->id || tobj->hwid", ZV_SOURCE_FILE);
        switch (tobj->target) {
        case GL_TEXTURE_1D:
            diff_api.FramebufferTexture1DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_1D, tobj->hwid, ap->level);
            break;
        case GL_TEXTURE_2D:
        case GL_TEXTURE_RECTANGLE_NV:
            diff_api.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, tobj->target, tobj->hwid, ap->level);
            break;
        case GL_TEXTURE_CUBE_MAP_ARB:
            diff_api.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, ap->face, tobj->hwid, ap->level);
            break;
        case GL_TEXTURE_3D:
            diff_api.FramebufferTexture3DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_3D, tobj->hwid, ap->level,
                                             ap->zoffset);
            break;
        default:
            zvWarning("Unexpected textarget %d", tobj->target);
            break;
        }
        return;
    }
    default:
        zvWarning("Invalid attachment point type %d (ap: %i)", ap->type, attachment);
        return;
    }
}

// A framebuffer made anew: its attachments, then its own draw and read
// buffer where they are not those of a new object.
static void resyncFramebufferWalk(unsigned long, void *data, void *arg)
{
    auto *fb = static_cast<ZVFramebufferObject *>(data);
    const ZVContext *to = static_cast<ResyncWalk *>(arg)->to;
    diff_api.GenFramebuffersEXT(1, &fb->hwid);
    diff_api.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb->hwid);
    forEachPoint(fb, [to](ZVAttachmentPoint *ap, GLenum attachment) { resyncPoint(to, ap, attachment); });
    if (fb->drawBuffer != GL_COLOR_ATTACHMENT0_EXT)
        diff_api.DrawBuffer(fb->drawBuffer);
    if (fb->readBuffer != GL_COLOR_ATTACHMENT0_EXT)
        diff_api.ReadBuffer(fb->readBuffer);
}

void zvStateFramebufferObjectSwitch(ZVContext *from, ZVContext *to)
{
    if (!ZV_CHECK(from && to, ZV_SOURCE_FILE))
        return;
    const ZVFramebufferObjectState *t = &to->framebufferobject;
    ZVSharedState *shared = to->shared;
    if (shared && shared->fboResyncNeeded) {
        shared->fboResyncNeeded = GL_FALSE;
        ResyncWalk w{to};
        zvHashtableWalk(shared->rbTable, resyncRenderbufferWalk, &w);
        zvHashtableWalk(shared->fbTable, resyncFramebufferWalk, &w);
        bindFramebuffers(nullptr, t);
        diff_api.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, hwidOf(t->boundRenderbuffer));
        heldBindings = to;
        return;
    }
    // The real GL holds from's bindings, or to's when it was switched to
    // last and no other context changed bindings since. Each object keeps
    // its own draw and read buffer on the real GL as here; the window-system
    // ones are the colour-buffer group's, which comes after this step.
    if (heldBindings != to) {
        const ZVFramebufferObjectState *held = &from->framebufferobject;
        bindFramebuffers(held, t);
        if (t->boundRenderbuffer != held->boundRenderbuffer)
            diff_api.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, hwidOf(t->boundRenderbuffer));
        heldBindings = to;
    }
}

// ---------------------------------------------------------------------------
// Around a make-current.

// DrawBuffer and ReadBuffer with the values remembered, where not zero.
static void selectBuffers(GLenum draw, GLenum read)
{
    if (draw)
        diff_api.DrawBuffer(draw);
    if (read)
        diff_api.ReadBuffer(read);
}

void zvStateFramebufferObjectDisableHW(ZVContext *ctx, GLuint drawFB, GLuint readFB)
{
    if (!ZV_CHECK(ctx, ZV_SOURCE_FILE))
        return;
    const ZVFramebufferObjectState *s = &ctx->framebufferobject;
    heldBindings = nullptr;
    GLenum draw = 0, read = 0;
    if (s->drawFB || drawFB) {
        diff_api.BindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0);
        draw = ctx->buffer.drawBuffer;
    }
    if (s->readFB || readFB) {
        diff_api.BindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
        read = ctx->buffer.readBuffer;
    }
    selectBuffers(draw, read);
    if (s->boundRenderbuffer)
        diff_api.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
}

void zvStateFramebufferObjectReenableHW(ZVContext *from, ZVContext *to, GLuint drawFB, GLuint readFB)
{
    if (!ZV_CHECK(to, ZV_SOURCE_FILE))
        return;
    if (!from)
        from = to;
    const ZVFramebufferObjectState *f = &from->framebufferobject;
    const ZVFramebufferObjectState *t = &to->framebufferobject;
    heldBindings = nullptr;
    GLenum draw = 0, read = 0;
    if (f->drawFB && f->drawFB == t->drawFB) {
        diff_api.BindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, f->drawFB->hwid);
        draw = f->drawFB->drawBuffer;
    } else if (drawFB && !t->drawFB) {
        diff_api.BindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, drawFB);
        draw = GL_COLOR_ATTACHMENT0_EXT;
    }
    if (f->readFB && f->readFB == t->readFB) {
        diff_api.BindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, f->readFB->hwid);
        read = f->readFB->readBuffer;
    } else if (readFB && !t->readFB) {
        diff_api.BindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, readFB);
        read = GL_COLOR_ATTACHMENT0_EXT;
    }
    selectBuffers(draw, read);
    if (f->boundRenderbuffer && f->boundRenderbuffer == t->boundRenderbuffer)
        diff_api.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, f->boundRenderbuffer->hwid);
}
