// Buffer objects: the records in the shared buffer table, the four bindings
// of each context, the kept copies of the contents and the bookkeeping that
// brings a real GL implementation up to date (which contexts have seen the
// latest contents, and which byte range changed).
#include "zv_state.h"

#include <algorithm>
#include <iterator>

#define ZV_SOURCE_FILE "state_tracker/state_bufferobject"

namespace {

// The four bindings of a context in diff order, with their targets and the
// binding bits that guard them.
struct BindingSlot {
    GLenum target;
    ZVBufferObject *ZVBufferObjectState::*binding;
    ZVbitvalue ZVBufferObjectBits::*bit;
};

constexpr BindingSlot kBindings[] = {
    {GL_ARRAY_BUFFER_ARB, &ZVBufferObjectState::boundArray, &ZVBufferObjectBits::arrayBindingBit},
    {GL_ELEMENT_ARRAY_BUFFER_ARB, &ZVBufferObjectState::boundElementArray, &ZVBufferObjectBits::elementBindingBit},
    {GL_PIXEL_PACK_BUFFER_ARB, &ZVBufferObjectState::boundPixelPack, &ZVBufferObjectBits::packBindingBit},
    {GL_PIXEL_UNPACK_BUFFER_ARB, &ZVBufferObjectState::boundPixelUnpack, &ZVBufferObjectBits::unpackBindingBit},
};

const BindingSlot *slotOfTarget(GLenum target)
{
    for (const BindingSlot &s : kBindings)
        if (s.target == target)
            return &s;
    return nullptr;
}

ZVBufferObject **bindingOf(ZVBufferObjectState *b, GLenum target)
{
    const BindingSlot *s = slotOfTarget(target);
    return s ? &(b->*(s->binding)) : nullptr;
}

ZVBufferObject *newBufferObject(GLuint name)
{
    auto *obj = static_cast<ZVBufferObject *>(zvCalloc(sizeof(ZVBufferObject)));
    if (!obj)
        return nullptr;
    obj->refCount = 1;  // its owner's: the name table, or for name 0 its context
    obj->id = name;
    obj->hwid = name;
    obj->usage = GL_STATIC_DRAW_ARB;
    obj->access = GL_READ_WRITE_ARB;
    return obj;
}

// Deletion callback of the shared buffer table: the table lets go of the
// object, which its last holder frees.
void detachBufferObject(void *p) { zvObjectDetach(static_cast<ZVBufferObject *>(p), zvBufferObjectFree); }

uint32_t *bufferUsedBy(void *p) { return static_cast<ZVBufferObject *>(p)->usedBy; }

// Points a reference held by ctx (a binding or a client array) at obj: obj
// gains a reference, the old object loses one, which frees a detached
// object left without holders. An object still in a table that loses its
// last reference was miscounted: ctx's table, when it lists it, lets go
// of it.
void moveReference(ZVContext *ctx, ZVBufferObject **ref, ZVBufferObject *obj)
{
    ZVBufferObject *old = *ref;
    if (zvObjectPoint(ref, obj, zvBufferObjectFree) != ZV_OBJECT_MISCOUNTED)
        return;
    ZV_CHECK_TEXT(false, "false", ZV_SOURCE_FILE);
    if (old->id && ctx->shared && zvHashtableSearch(ctx->shared->bufferTable, old->id) == old)
        zvHashtableDelete(ctx->shared->bufferTable, old->id, detachBufferObject);
}

// Marks the group and one binding bit for every context but marker.
void markBinding(const BindingSlot &s, const ZVContext *marker)
{
    if (stateBits)
        zvStateMark(stateBits->bufferobject.*(s.bit), stateBits->bufferobject.dirty, marker);
}

// Marks the group and the object's contents for every context but g.
void markData(ZVBufferObject *obj, const ZVContext *g)
{
    zvStateMark(obj->dataDirty, stateBits->bufferobject.dirty, g);
}

// The common prologue of the entry point fn: a pending flush, then the
// Begin/End test.
bool prologue(ZVContext *g, const char *fn, const char *inBeginEnd = " called in begin/end")
{
    zvStateRunFlush(g);
    if (g->current.insideBeginEnd) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "%s%s", fn, inBeginEnd);
        return false;
    }
    return true;
}

// The binding of target for the entry point fn; null, with the target
// error recorded, for any other target.
ZVBufferObject **targetBinding(ZVContext *g, GLenum target, const char *fn)
{
    ZVBufferObject **b = bindingOf(&g->bufferobject, target);
    if (!b)
        ZV_STATE_ERROR(GL_INVALID_ENUM, "%s(target)", fn);
    return b;
}

// The prologue, then targetBinding.
ZVBufferObject **checkedBinding(ZVContext *g, GLenum target, const char *fn)
{
    return prologue(g, fn) ? targetBinding(g, target, fn) : nullptr;
}

// The object bound to target for the entry point fn, after the target test
// and the default-object test; null when one of them failed.
ZVBufferObject *namedBinding(ZVContext *g, GLenum target, const char *fn)
{
    ZVBufferObject **b = targetBinding(g, target, fn);
    if (!b)
        return nullptr;
    if (!*b || (*b)->id == 0) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "%s", fn);
        return nullptr;
    }
    return *b;
}

// namedBinding plus the refusal of a mapped buffer.
ZVBufferObject *unmappedBinding(ZVContext *g, GLenum target, const char *fn)
{
    ZVBufferObject *obj = namedBinding(g, target, fn);
    if (obj && obj->mappedPointer) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "%s(buffer is mapped)", fn);
        return nullptr;
    }
    return obj;
}

// The prologue and checks of BufferSubData and GetBufferSubData: the byte
// range must lie inside the buffer, compared in 64-bit unsigned arithmetic
// once both values are known to be non-negative.
ZVBufferObject *rangeBinding(ZVContext *g, GLenum target, GLintptrARB offset, GLsizeiptrARB size, const char *fn)
{
    ZVBufferObject *obj = prologue(g, fn) ? unmappedBinding(g, target, fn) : nullptr;
    if (!obj)
        return nullptr;
    if (size < 0 || offset < 0 ||
        static_cast<uint64_t>(offset) + static_cast<uint64_t>(size) > static_cast<uint64_t>(obj->size)) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "%s(bad offset and/or size)", fn);
        return nullptr;
    }
    return obj;
}

// ---------------------------------------------------------------------------
// Deletion.

// Deleting obj: only the current context lets go of it, as in GL. Its four
// bindings, client arrays and the arrays saved on its client attribute stack
// go to its default object (a binding that moves marks the group and its
// binding bit for the other contexts). Every other context keeps its
// bindings and arrays on the object, which lives on detached (in no table,
// with its contents) until its last holder lets go.
void unbindCurrent(ZVContext *g, ZVBufferObject *obj)
{
    ZVBufferObjectState *b = &g->bufferobject;
    for (const BindingSlot &s : kBindings) {
        ZVBufferObject **ref = &(b->*(s.binding));
        if (*ref == obj) {
            moveReference(g, ref, b->defaultObject);
            markBinding(s, g);
        }
    }
    zvClientForEachArray(&g->client, [&](ZVClientPointer *cp) {
        if (cp->buffer == obj)
            moveReference(g, &cp->buffer, b->defaultObject);
    });
    zvBitsClear(obj->usedBy, g->id);
}

// Whether some live context on the shared record keeps buffer contents.
bool sharedKeepsData(const ZVSharedState *shared)
{
    for (const ZVContext *ctx : g_pAvailableContexts)
        if (ctx && ctx->shared == shared && ctx->bufferobject.keepData)
            return true;
    return false;
}

void dropCopy(ZVBufferObject *obj)
{
    zvFree(obj->data);
    obj->data = nullptr;
}

}  // namespace

void zvBufferObjectFree(ZVBufferObject *obj)
{
    zvFree(obj->data);
    zvFree(obj);
}

const ZVSharedKind zvBufferSharedKind = {
    &ZVSharedState::bufferTable, detachBufferObject, bufferUsedBy, nullptr,
};

// ---------------------------------------------------------------------------
// Group lifecycle.

void zvStateBufferObjectInit(ZVContext *ctx)
{
    ZVBufferObjectState *b = &ctx->bufferobject;
    if (stateBits) {
        ZVBufferObjectBits *bb = &stateBits->bufferobject;
        zvBitsOr(bb->dirty, ctx->bitId);
        for (const BindingSlot &s : kBindings)
            zvBitsOr(bb->*(s.bit), ctx->bitId);
    }
    b->keepData = GL_TRUE;
    b->defaultObject = newBufferObject(0);
    if (!b->defaultObject)
        zvWarning("failed to allocate the default buffer object");
    for (const BindingSlot &s : kBindings) {
        b->*(s.binding) = b->defaultObject;
        zvObjectRetain(b->defaultObject);
    }
    if (ctx->shared)
        ctx->shared->bufferResyncNeeded = GL_FALSE;
}

// The context lets go of its four bindings and of its default object (the
// client arrays let go first, in zvStateClientDestroy).
void zvStateBufferObjectDestroy(ZVContext *ctx)
{
    ZVBufferObjectState *b = &ctx->bufferobject;
    for (const BindingSlot &s : kBindings)
        moveReference(ctx, &(b->*(s.binding)), nullptr);
    zvObjectDetach(b->defaultObject, zvBufferObjectFree);
    b->defaultObject = nullptr;
}

// ---------------------------------------------------------------------------
// Names.

void ZVAPIENTRY zvStateGenBuffersARB(GLsizei n, GLuint *buffers)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateGenNames(g->shared->bufferTable, n, buffers);
}

void ZVAPIENTRY zvStateRegBuffers(GLsizei n, GLuint *buffers)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateRegNames(g->shared->bufferTable, n, buffers);
}

void ZVAPIENTRY zvStateDeleteBuffersARB(GLsizei n, const GLuint *buffers)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (!prologue(g, "glDeleteBuffersARB", " called in Begin/End"))
        return;
    if (n < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glDeleteBuffersARB(n < 0)");
        return;
    }
    ZVHashTable *table = g->shared->bufferTable;
    for (GLsizei i = 0; i < n; i++) {
        if (!buffers[i])
            continue;
        auto *obj = static_cast<ZVBufferObject *>(zvHashtableSearch(table, buffers[i]));
        if (!obj)
            continue;
        unbindCurrent(g, obj);
        zvHashtableDelete(table, buffers[i], detachBufferObject);
    }
}

void ZVAPIENTRY zvStateBindBufferARB(GLenum target, GLuint buffer)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glBindBufferARB called in begin/end");
    zvStateRunFlush(g);
    const BindingSlot *s = slotOfTarget(target);
    if (!s) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glBindBufferARB(target)");
        return;
    }
    ZVBufferObjectState *b = &g->bufferobject;
    ZVBufferObject *obj = b->defaultObject;
    if (buffer) {
        ZVHashTable *table = g->shared->bufferTable;
        obj = static_cast<ZVBufferObject *>(zvHashtableSearch(table, buffer));
        // Any name binds: one never generated is taken into use here.
        if (!obj) {
            obj = newBufferObject(buffer);
            if (!obj) {
                ZV_STATE_ERROR(GL_OUT_OF_MEMORY, "glBindBuffer");
                return;
            }
            zvHashtableAdd(table, buffer, obj);
        }
        zvBitsSet(obj->usedBy, g->id);
    }
    moveReference(g, &(b->*(s->binding)), obj);
    markBinding(*s, g);
    if (obj && target == GL_PIXEL_PACK_BUFFER_ARB)
        obj->packBound = GL_TRUE;
}

GLboolean ZVAPIENTRY zvStateIsBufferARB(GLuint buffer)
{
    ZV_GET_CURRENT_OR_RETURN(g, GL_FALSE);
    if (!prologue(g, "glIsBufferARB"))
        return GL_FALSE;
    return buffer && zvHashtableIsKeyUsed(g->shared->bufferTable, buffer);
}

// ---------------------------------------------------------------------------
// Contents.

static bool validUsage(GLenum usage)
{
    switch (usage) {
    case GL_STREAM_DRAW_ARB:
    case GL_STREAM_READ_ARB:
    case GL_STREAM_COPY_ARB:
    case GL_STATIC_DRAW_ARB:
    case GL_STATIC_READ_ARB:
    case GL_STATIC_COPY_ARB:
    case GL_DYNAMIC_DRAW_ARB:
    case GL_DYNAMIC_READ_ARB:
    case GL_DYNAMIC_COPY_ARB:
        return true;
    default:
        return false;
    }
}

// The changed range becomes the whole buffer.
static void dirtyWhole(ZVBufferObject *obj)
{
    obj->dirtyOffset = 0;
    obj->dirtySize = obj->size;
}

void ZVAPIENTRY zvStateBufferDataARB(GLenum target, GLsizeiptrARB size, const GLvoid *data, GLenum usage)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (!prologue(g, "glBufferDataARB"))
        return;
    if (size < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glBufferDataARB(size < 0)");
        return;
    }
    if (!validUsage(usage)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glBufferDataARB(usage)");
        return;
    }
    ZVBufferObject *obj = unmappedBinding(g, target, "glBufferDataARB");
    if (!obj)
        return;
    obj->usage = usage;
    obj->size = size;
    // A copy is made by a context that keeps copies; once made, it follows
    // every write, whichever context makes it. It always has the size.
    const bool copy = g->bufferobject.keepData || obj->data;
    dropCopy(obj);
    if (copy) {
        obj->data = zvAlloc(static_cast<size_t>(size));
        if (!obj->data) {
            ZV_STATE_ERROR(GL_OUT_OF_MEMORY, "glBufferDataARB");
            return;
        }
        if (data && size)
            zvMemcpy(obj->data, data, static_cast<size_t>(size));
    }
    markData(obj, g);
    dirtyWhole(obj);
}

void ZVAPIENTRY zvStateBufferSubDataARB(GLenum target, GLintptrARB offset, GLsizeiptrARB size, const GLvoid *data)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZVBufferObject *obj = rangeBinding(g, target, offset, size, "glBufferSubDataARB");
    if (!obj)
        return;
    if (obj->data && data && size)
        zvMemcpy(static_cast<GLubyte *>(obj->data) + offset, data, static_cast<size_t>(size));
    markData(obj, g);
    // Grow the changed range to cover [offset, offset + size).
    GLintptr end = obj->dirtyOffset + obj->dirtySize;
    if (offset + size > end)
        end = offset + size;
    if (offset < obj->dirtyOffset)
        obj->dirtyOffset = offset;
    obj->dirtySize = end - obj->dirtyOffset;
}

void ZVAPIENTRY zvStateGetBufferSubDataARB(GLenum target, GLintptrARB offset, GLsizeiptrARB size, GLvoid *data)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZVBufferObject *obj = rangeBinding(g, target, offset, size, "glGetBufferSubDataARB");
    if (!obj)
        return;
    if (obj->data && data && size)
        zvMemcpy(data, static_cast<const GLubyte *>(obj->data) + offset, static_cast<size_t>(size));
}

GLvoid *ZVAPIENTRY zvStateMapBufferARB(GLenum target, GLenum access)
{
    ZV_GET_CURRENT_OR_RETURN(g, nullptr);
    ZVBufferObject *obj = prologue(g, "glMapBufferARB") ? namedBinding(g, target, "glMapBufferARB") : nullptr;
    if (!obj)
        return nullptr;
    if (access != GL_READ_ONLY_ARB && access != GL_WRITE_ONLY_ARB && access != GL_READ_WRITE_ARB) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glMapBufferARB(access)");
        return nullptr;
    }
    obj->access = access;
    // The mapping is the copy, so that what is written through it is in the
    // copy at the unmap.
    if (obj->data)
        obj->mappedPointer = obj->data;
    return obj->mappedPointer;
}

GLboolean ZVAPIENTRY zvStateUnmapBufferARB(GLenum target)
{
    ZV_GET_CURRENT_OR_RETURN(g, GL_FALSE);
    ZVBufferObject **b = checkedBinding(g, target, "glUnmapBufferARB");
    if (!b)
        return GL_FALSE;
    ZVBufferObject *obj = *b;
    if (!obj || obj->id == 0 || !obj->mappedPointer) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glUnmapBufferARB");
        return GL_FALSE;
    }
    obj->mappedPointer = nullptr;
    // A resync kept the copy while the buffer was mapped; now its rule holds.
    if (obj->resyncDeferred) {
        obj->resyncDeferred = GL_FALSE;
        if (!sharedKeepsData(g->shared))
            dropCopy(obj);
    }
    if (obj->access == GL_READ_ONLY_ARB)
        return GL_TRUE;
    markData(obj, g);
    dirtyWhole(obj);
    return GL_TRUE;
}

// ---------------------------------------------------------------------------
// Queries.

// What the queries read for a binding left without an object (the default
// object could not be allocated).
static const ZVBufferObject kNoBuffer = [] {
    ZVBufferObject obj{};
    obj.usage = GL_STATIC_DRAW_ARB;
    obj.access = GL_READ_WRITE_ARB;
    return obj;
}();

void ZVAPIENTRY zvStateGetBufferParameterivARB(GLenum target, GLenum pname, GLint *params)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZVBufferObject **b = checkedBinding(g, target, "glGetBufferParameterivARB");
    if (!b)
        return;
    const ZVBufferObject *obj = *b ? *b : &kNoBuffer;
    GLint value;
    switch (pname) {
    case GL_BUFFER_SIZE_ARB:
        // A 64-bit size beyond the integer range reads as the largest integer.
        value = obj->size > INT32_MAX ? INT32_MAX : static_cast<GLint>(obj->size);
        break;
    case GL_BUFFER_USAGE_ARB:
        value = static_cast<GLint>(obj->usage);
        break;
    case GL_BUFFER_ACCESS_ARB:
        value = static_cast<GLint>(obj->access);
        break;
    case GL_BUFFER_MAPPED_ARB:
        value = obj->mappedPointer ? 1 : 0;
        break;
    default:
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetBufferParameterivARB(pname)");
        return;
    }
    *params = value;
}

void ZVAPIENTRY zvStateGetBufferPointervARB(GLenum target, GLenum pname, GLvoid **params)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZVBufferObject **b = checkedBinding(g, target, "glGetBufferPointervARB");
    if (!b)
        return;
    if (pname != GL_BUFFER_MAP_POINTER_ARB) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetBufferPointervARB(pname)");
        return;
    }
    *params = *b ? (*b)->mappedPointer : nullptr;
}

// ---------------------------------------------------------------------------
// Bound buffers and hardware names.

GLboolean zvStateIsBufferBoundForCtx(ZVContext *ctx, GLenum target)
{
    ZVBufferObject **b = bindingOf(&ctx->bufferobject, target);
    return b && *b && (*b)->id != 0;
}

GLboolean zvStateIsBufferBound(GLenum target)
{
    ZV_GET_CURRENT_OR_RETURN(g, GL_FALSE);
    return zvStateIsBufferBoundForCtx(g, target);
}

ZVUnpackRead zvUnpackBufferBytes(const ZVContext *ctx, const void *pointer, size_t span, const GLubyte **bytes)
{
    const ZVBufferObject *buffer = ctx->bufferobject.boundPixelUnpack;
    const uintptr_t offset = reinterpret_cast<uintptr_t>(pointer);
    if (!buffer || buffer->mappedPointer || buffer->size < 0 || offset > static_cast<uintptr_t>(buffer->size) ||
        span > static_cast<uintptr_t>(buffer->size) - offset)
        return ZVUnpackRead::Refused;
    if (!buffer->data)
        return ZVUnpackRead::Unknown;
    *bytes = static_cast<const GLubyte *>(buffer->data) + offset;
    return ZVUnpackRead::Bytes;
}

ZVBufferObject *zvStateGetBoundBufferObject(GLenum target, ZVBufferObjectState *b)
{
    ZVBufferObject **ref = bindingOf(b, target);
    return ref ? *ref : nullptr;
}

GLuint zvStateGetBufferHWID(GLuint id)
{
    ZV_GET_CURRENT_OR_RETURN(g, 0);
    auto *obj = static_cast<const ZVBufferObject *>(zvHashtableSearch(g->shared->bufferTable, id));
    return obj ? obj->hwid : 0;
}

namespace {
struct HWIDSearch {
    GLuint hwid;
    GLuint id;
};
}  // namespace

static void hwidSearchWalk(unsigned long, void *data, void *arg)
{
    auto *obj = static_cast<const ZVBufferObject *>(data);
    auto *search = static_cast<HWIDSearch *>(arg);
    if (obj->hwid == search->hwid)
        search->id = obj->id;
}

GLuint zvStateBufferHWIDtoID(GLuint hwid)
{
    ZV_GET_CURRENT_OR_RETURN(g, hwid);
    HWIDSearch search{hwid, hwid};
    zvHashtableWalk(g->shared->bufferTable, hwidSearchWalk, &search);
    return search.id;
}

// ---------------------------------------------------------------------------
// Diff and switch.

static GLuint hwidOf(const ZVBufferObject *obj) { return obj ? obj->hwid : 0; }

static int supportProbe = -1;  // -1 not asked yet, else the answer

bool zvBufferObjectSupported()
{
    if (supportProbe < 0) {
        supportProbe = 0;
        if (diff_api.GetString) {
            const char *ext = reinterpret_cast<const char *>(diff_api.GetString(GL_EXTENSIONS));
            supportProbe = zvStrstr(ext, "GL_ARB_vertex_buffer_object") || zvStrstr(ext, "GL_ARB_pixel_buffer_object");
        }
    }
    return supportProbe == 1;
}

void zvBufferObjectResetSupportProbe() { supportProbe = -1; }

// Sends the changed range of obj's kept contents to target. Without a kept
// copy there is nothing to send: the real GL got the contents directly, and
// re-specifying the store from nothing would wipe them. Returns whether a
// call was issued.
static bool uploadContents(GLenum target, const ZVBufferObject *obj)
{
    if (!obj->data)
        return false;
    if (obj->dirtyOffset == 0 && obj->dirtySize == obj->size)
        diff_api.BufferDataARB(target, obj->size, obj->data, obj->usage);
    else
        diff_api.BufferSubDataARB(target, obj->dirtyOffset, obj->dirtySize,
                                  static_cast<const GLubyte *>(obj->data) + obj->dirtyOffset);
    return true;
}

// After the diff bound `hwid` (toObj's) in the real GL, the from-context's
// binding follows within its own namespace: its default object for name 0,
// else its own record of that name, taken as a bind takes it. Returns whether
// that record stands for exactly what the real GL now has bound; when it
// cannot (no such record, or another hardware name), the binding falls back
// to the default object and its bit stays set, so that the next diff from
// this context compares again.
static bool followBinding(ZVContext *from, ZVBufferObject **ref, const ZVBufferObject *toObj, GLuint hwid)
{
    ZVBufferObjectState *b = &from->bufferobject;
    ZVBufferObject *own = b->defaultObject;
    if (toObj && toObj->id) {
        own = static_cast<ZVBufferObject *>(zvHashtableSearch(from->shared->bufferTable, toObj->id));
        if (own && own->hwid != hwid)
            own = nullptr;
        if (own)
            zvBitsSet(own->usedBy, from->id);
    }
    bool exact = own != nullptr;
    moveReference(from, ref, exact ? own : b->defaultObject);
    return exact;
}

// Two bindings the real GL cannot tell apart: the same record, or each
// context's own default object (name 0 is "no buffer" on the real GL).
static bool sameBinding(const ZVBufferObject *a, const ZVBufferObject *b)
{
    auto isDefault = [](const ZVBufferObject *o) { return !o || !o->id; };
    return a == b || (isDefault(a) && isDefault(b));
}

// The walk shared by the diff (from follows to) and the switch (from stays,
// every issued call fills the bits it answers).
static void syncBindings(ZVBufferObjectBits *bb, const uint32_t *bitID, ZVContext *from, ZVContext *to,
                         bool isSwitch)
{
    ZVbitvalue nbitID;
    zvBitsComplement(nbitID, bitID);
    // A context's own bit value: its word alone is tested and cleared.
    int word;
    uint32_t mask;
    const bool oneWord = zvBitsOneWord(bitID, &word, &mask);
    auto any = [&](const uint32_t *bits) { return oneWord ? (bits[word] & mask) != 0 : zvBitsAny(bits, bitID); };
    auto clear = [&](uint32_t *bits) {
        if (oneWord)
            bits[word] &= ~mask;
        else
            zvBitsClearDirty(bits, nbitID);
    };
    for (const BindingSlot &s : kBindings) {
        ZVBufferObject **fromRef = &(from->bufferobject.*(s.binding));
        ZVBufferObject *toObj = to->bufferobject.*(s.binding);
        uint32_t *bit = bb->*(s.bit);
        if (any(bit)) {
            bool done = true;
            if (!sameBinding(*fromRef, toObj)) {
                GLuint hwid = toObj ? toObj->hwid : 0;
                diff_api.BindBufferARB(s.target, hwid);
                if (isSwitch) {
                    zvBitsFill(bit);
                    zvBitsFill(bb->dirty);
                } else {
                    done = followBinding(from, fromRef, toObj, hwid);
                }
            }
            if (done)
                clear(bit);
        }
        if (toObj && any(toObj->dataDirty)) {
            if (uploadContents(s.target, toObj) && isSwitch)
                zvBitsFill(toObj->dataDirty);
            clear(toObj->dataDirty);
        }
    }
}

void zvStateBufferObjectDiff(ZVBufferObjectBits *bb, const uint32_t *bitID, ZVContext *fromCtx, ZVContext *toCtx)
{
    if (!zvBufferObjectSupported())
        return;
    syncBindings(bb, bitID, fromCtx, toCtx, false);
}

static void resyncUploadWalk(unsigned long, void *data, void *arg)
{
    auto *pBufferObj = static_cast<ZVBufferObject *>(data);
    bool keep = *static_cast<const bool *>(arg);
    if (pBufferObj->id && !pBufferObj->hwid) {
        diff_api.GenBuffersARB(1, &pBufferObj->hwid);
        ZV_CHECK(pBufferObj->hwid, ZV_SOURCE_FILE);
    }
    if (pBufferObj->data) {
        diff_api.BindBufferARB(GL_ARRAY_BUFFER_ARB, pBufferObj->hwid);
        diff_api.BufferDataARB(GL_ARRAY_BUFFER_ARB, pBufferObj->size, pBufferObj->data, pBufferObj->usage);
        // The copy of a mapped buffer is the application's mapping: it
        // stays until the unmap.
        if (!keep && pBufferObj->mappedPointer)
            pBufferObj->resyncDeferred = GL_TRUE;
        else if (!keep)
            dropCopy(pBufferObj);
    }
}

// The pointer calls of the arrays 0 to 6 (vertex, colour, fog coordinate,
// secondary colour, edge flag, colour index, normal), by array index.
using ArrayPointerCall = void (*)(const ZVClientPointer *a);
static const ArrayPointerCall kFixedPointerCalls[] = {
    [](const ZVClientPointer *a) { diff_api.VertexPointer(a->size, a->type, a->stride, a->pointer); },
    [](const ZVClientPointer *a) { diff_api.ColorPointer(a->size, a->type, a->stride, a->pointer); },
    [](const ZVClientPointer *a) { diff_api.FogCoordPointerEXT(a->type, a->stride, a->pointer); },
    [](const ZVClientPointer *a) { diff_api.SecondaryColorPointerEXT(a->size, a->type, a->stride, a->pointer); },
    [](const ZVClientPointer *a) { diff_api.EdgeFlagPointer(a->stride, a->pointer); },
    [](const ZVClientPointer *a) { diff_api.IndexPointer(a->type, a->stride, a->pointer); },
    [](const ZVClientPointer *a) { diff_api.NormalPointer(a->type, a->stride, a->pointer); },
};

static void clientActiveUnit(GLint unit)
{
    if (diff_api.ClientActiveTextureARB)
        diff_api.ClientActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
}

// Re-specifies every array of the to-context that lives in a buffer object
// (or all of them while the arrays are locked), each after binding its buffer.
static void resyncClientArrays(ZVContext *to)
{
    ZVClientState *c = &to->client;
    auto inBuffer = [c](const ZVClientPointer *a) { return a->buffer && (a->buffer->id || c->array.locked); };
    auto bindFor = [](const ZVClientPointer *a) { diff_api.BindBufferARB(GL_ARRAY_BUFFER_ARB, a->buffer->hwid); };
    for (int index = 0; index < static_cast<int>(std::size(kFixedPointerCalls)); index++) {
        const ZVClientPointer *a = zvClientArray(c, index);
        if (inBuffer(a)) {
            bindFor(a);
            kFixedPointerCalls[index](a);
        }
    }
    for (int unit = 0; unit < ZVSTATECLIENT_MAX_TEXCOORD_ARRAYS; unit++) {
        const ZVClientPointer *a = &c->array.texCoordArrays[unit];
        if (inBuffer(a)) {
            bindFor(a);
            clientActiveUnit(unit);
            diff_api.TexCoordPointer(a->size, a->type, a->stride, a->pointer);
        }
    }
    clientActiveUnit(c->clientActiveUnit);
    for (int k = 0; k < ZVSTATECLIENT_MAX_ATTRIB_ARRAYS; k++) {
        const ZVClientPointer *a = &c->array.attribArrays[k];
        if (inBuffer(a)) {
            bindFor(a);
            diff_api.VertexAttribPointerARB(static_cast<GLuint>(k), a->size, a->type, a->normalized, a->stride,
                                            a->pointer);
        }
    }
}

// The detached buffers that `to` still holds (its bindings, live and saved
// arrays) are in no table: the resync uploads them as it uploads the table's,
// each once.
static void resyncHeldDetached(ZVContext *to, bool keep)
{
    constexpr int kSeen = 32;
    const ZVBufferObject *seen[kSeen];
    int seenCount = 0;
    auto upload = [&](ZVBufferObject *obj) {
        if (!obj || !obj->detached || std::find(seen, seen + seenCount, obj) != seen + seenCount)
            return;
        if (seenCount < kSeen)
            seen[seenCount++] = obj;
        resyncUploadWalk(obj->id, obj, &keep);
    };
    for (const BindingSlot &s : kBindings)
        upload(to->bufferobject.*(s.binding));
    zvClientForEachArray(&to->client, [&](ZVClientPointer *cp) { upload(cp->buffer); });
}

// The full upload after the real GL lost its buffers: every kept copy of the
// shared table and of the detached buffers the context holds, the arrays in
// buffer objects, then the four bindings.
static void resyncAll(ZVContext *to)
{
    ZVSharedState *shared = to->shared;
    bool keep = sharedKeepsData(shared);
    zvHashtableWalk(shared->bufferTable, resyncUploadWalk, &keep);
    resyncHeldDetached(to, keep);
    shared->bufferResyncNeeded = GL_FALSE;
    resyncClientArrays(to);
    for (const BindingSlot &s : kBindings)
        diff_api.BindBufferARB(s.target, hwidOf(to->bufferobject.*(s.binding)));
}

void zvStateBufferObjectSwitch(ZVBufferObjectBits *bb, const uint32_t *bitID, ZVContext *fromCtx,
                               ZVContext *toCtx)
{
    if (!zvBufferObjectSupported())
        return;
    if (toCtx->shared->bufferResyncNeeded) {
        resyncAll(toCtx);
        return;
    }
    syncBindings(bb, bitID, fromCtx, toCtx, true);
}
