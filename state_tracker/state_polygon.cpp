// The polygon group: culling, front face, polygon modes, offset and stipple.
#include "state/zv_diff_members.h"

#include <initializer_list>

#define ZV_SOURCE_FILE "state_tracker/state_polygon"

void zvStatePolygonInit(ZVContext *ctx)
{
    ZVPolygonState *p = &ctx->polygon;
    ZVPolygonBits *pb = &stateBits->polygon;
    p->polygonSmooth = GL_FALSE;
    p->polygonOffsetFill = GL_FALSE;
    p->polygonOffsetLine = GL_FALSE;
    p->polygonOffsetPoint = GL_FALSE;
    p->polygonStipple = GL_FALSE;
    p->cullFace = GL_FALSE;
    p->stippleUnknown = GL_FALSE;
    p->offsetFactor = 0.0f;
    p->offsetUnits = 0.0f;
    p->cullFaceMode = GL_BACK;
    p->frontFace = GL_CCW;
    p->frontMode = GL_FILL;
    p->backMode = GL_FILL;
    for (GLuint &row : p->stipple)
        row = 0xFFFFFFFFu;
    for (uint32_t *member : {pb->enable, pb->offset, pb->mode, pb->stipple, pb->dirty})
        zvBitsOr(member, ctx->bitId);
}

static bool oneOf(GLenum value, std::initializer_list<GLenum> accepted)
{
    for (GLenum a : accepted)
        if (value == a)
            return true;
    return false;
}

void ZVAPIENTRY zvStateCullFace(GLenum mode)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glCullFace called in begin/end");
    zvStateRunFlush(g);
    if (!oneOf(mode, {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK})) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glCullFace called with bogus mode: 0x%x", mode);
        return;
    }
    zvStateStore(g->polygon.cullFaceMode, mode, stateBits->polygon.mode, stateBits->polygon.dirty, g);
}

void ZVAPIENTRY zvStateFrontFace(GLenum mode)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glFrontFace called in begin/end");
    zvStateRunFlush(g);
    if (!oneOf(mode, {GL_CW, GL_CCW})) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glFrontFace called with bogus mode: 0x%x", mode);
        return;
    }
    zvStateStore(g->polygon.frontFace, mode, stateBits->polygon.mode, stateBits->polygon.dirty, g);
}

void ZVAPIENTRY zvStatePolygonMode(GLenum face, GLenum mode)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glPolygonMode called in begin/end");
    zvStateRunFlush(g);
    if (!oneOf(mode, {GL_POINT, GL_LINE, GL_FILL})) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glPolygonMode called with bogus mode: 0x%x", mode);
        return;
    }
    if (!oneOf(face, {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK})) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glPolygonMode called with bogus face: 0x%x", face);
        return;
    }
    if (zvStateUnchanged((face == GL_BACK || g->polygon.frontMode == mode) &&
                             (face == GL_FRONT || g->polygon.backMode == mode),
                         stateBits->polygon.mode, g))
        return;
    if (face != GL_BACK)
        g->polygon.frontMode = mode;
    if (face != GL_FRONT)
        g->polygon.backMode = mode;
    zvStateMark(stateBits->polygon.mode, stateBits->polygon.dirty, g);
}

void ZVAPIENTRY zvStatePolygonOffset(GLfloat factor, GLfloat units)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glPolygonOffset called in begin/end");
    zvStateRunFlush(g);
    if (zvStateUnchanged(zvStateSameValue(g->polygon.offsetFactor, factor) &&
                             zvStateSameValue(g->polygon.offsetUnits, units),
                         stateBits->polygon.offset, g))
        return;
    g->polygon.offsetFactor = factor;
    g->polygon.offsetUnits = units;
    zvStateMark(stateBits->polygon.offset, stateBits->polygon.dirty, g);
}

// The stipple as a 32 x 32 bitmap in memory laid out by an unpack state:
// rows of the row length (or 32) pixels, each padded to the alignment,
// after the skipped rows and pixels; pixels within a byte from the high bit,
// or from the low bit with LSB first.
struct StippleLayout {
    size_t rowBytes;
    size_t start;  // byte of the first pixel
    unsigned bit;  // its position among the byte's pixels
    size_t span;   // bytes read from the start of the image
};

static StippleLayout stippleLayout(const ZVPixelPackState &u)
{
    const size_t pixelsPerRow = u.rowLength > 0 ? static_cast<size_t>(u.rowLength) : 32;
    const size_t alignment = u.alignment > 0 ? static_cast<size_t>(u.alignment) : 1;
    StippleLayout l;
    l.rowBytes = (pixelsPerRow + 8 * alignment - 1) / (8 * alignment) * alignment;
    l.start = static_cast<size_t>(u.skipRows) * l.rowBytes + static_cast<size_t>(u.skipPixels) / 8;
    l.bit = static_cast<unsigned>(u.skipPixels) % 8;
    l.span = l.start + 31 * l.rowBytes + (l.bit + 32 + 7) / 8;
    return l;
}

// Reads the pattern at src under the unpack state u into the record's form
// (src may be the record itself).
static void unpackStipple(const ZVPixelPackState &u, const GLubyte *src, GLuint *pattern)
{
    const StippleLayout l = stippleLayout(u);
    GLubyte out[sizeof ZVPolygonState::stipple] = {};
    for (int row = 0; row < 32; row++) {
        const GLubyte *in = src + l.start + static_cast<size_t>(row) * l.rowBytes;
        for (unsigned x = 0; x < 32; x++) {
            const unsigned at = l.bit + x;
            const GLubyte byte = in[at / 8];
            const bool set = u.lsbFirst ? (byte >> (at % 8)) & 1u : (byte >> (7 - at % 8)) & 1u;
            if (set)
                out[row * 4 + static_cast<int>(x / 8)] |= static_cast<GLubyte>(0x80u >> (x % 8));
        }
    }
    zvMemcpy(pattern, out, sizeof out);
}

// The pattern is read under the context's unpack state, from memory or,
// with an unpack buffer bound, from the buffer's kept contents at the offset
// mask. A buffer that keeps no contents leaves the pattern unknown; one that
// is mapped or too short for it is refused with GL_INVALID_OPERATION, as the
// real GL refuses it, and changes nothing. Otherwise the member is marked.
void ZVAPIENTRY zvStatePolygonStipple(const GLubyte *mask)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glPolygonStipple called in begin/end");
    zvStateRunFlush(g);
    const bool unpackBound = zvStateIsBufferBoundForCtx(g, GL_PIXEL_UNPACK_BUFFER_ARB);
    if (!mask && !unpackBound) {
        zvDebug("Void pointer passed to PolygonStipple");
        return;
    }
    ZVPolygonState &p = g->polygon;
    const ZVPixelPackState &unpack = g->client.unpack;
    if (!unpackBound) {
        unpackStipple(unpack, mask, p.stipple);
        p.stippleUnknown = GL_FALSE;
    } else {
        const GLubyte *bytes = nullptr;
        switch (zvUnpackBufferBytes(g, mask, stippleLayout(unpack).span, &bytes)) {
        case ZVUnpackRead::Bytes:
            unpackStipple(unpack, bytes, p.stipple);
            p.stippleUnknown = GL_FALSE;
            break;
        case ZVUnpackRead::Unknown: p.stippleUnknown = GL_TRUE; break;
        case ZVUnpackRead::Refused:
            ZV_STATE_ERROR(GL_INVALID_OPERATION, "glPolygonStipple(unpack buffer mapped or too short)");
            return;
        }
    }
    zvStateMark(stateBits->polygon.stipple, stateBits->polygon.dirty, g);
}

// With a pack buffer bound, mask is a byte offset into the buffer: the
// pattern goes into the buffer's kept contents there, when the 128 bytes fit.
void ZVAPIENTRY zvStateGetPolygonStipple(GLubyte *mask)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glGetPolygonStipple called in begin/end");
    const GLsizeiptr bytes = sizeof g->polygon.stipple;
    if (!zvStateIsBufferBoundForCtx(g, GL_PIXEL_PACK_BUFFER_ARB)) {
        zvMemcpy(mask, g->polygon.stipple, bytes);
        return;
    }
    const ZVBufferObject *pack = g->bufferobject.boundPixelPack;
    const uintptr_t offset = reinterpret_cast<uintptr_t>(mask);
    if (!g->bufferobject.keepData || !pack->data) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glGetPolygonStipple(pack buffer keeps no contents)");
        return;
    }
    if (pack->mappedPointer) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glGetPolygonStipple(pack buffer is mapped)");
        return;
    }
    if (pack->size < bytes || offset > static_cast<uintptr_t>(pack->size - bytes)) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glGetPolygonStipple(offset outside the pack buffer)");
        return;
    }
    // Checked above: the write lands inside the kept contents and is marked
    // as any change of them is.
    zvStateBufferSubDataARB(GL_PIXEL_PACK_BUFFER_ARB, static_cast<GLintptrARB>(offset), bytes, g->polygon.stipple);
}

// Diff and switch: the six enables, the offset, the modes one by one, and
// the stipple, compared whenever both patterns are known and sent whenever
// its member is marked while one of them is not.
using PS = ZVPolygonState;

static bool stipplesDiffer(const PS &from, const PS &to)
{
    if (&from == &to)
        return false;
    return from.stippleUnknown || to.stippleUnknown || zvValuesDiffer(from.stipple, to.stipple);
}

// The stipple runs after the client and buffer-object groups: the real GL
// has the target's unpack buffer, and the target's pixel store after a
// switch (a diff sends no pixel store: the source's is still there).
static void sendStipple(const PS &to, const ZVDiffPass &pass)
{
    const ZVBufferObject *unpack = pass.toCtx->bufferobject.boundPixelUnpack;
    const ZVContext *store = pass.isSwitch ? pass.toCtx : pass.fromCtx;
    const ZVPixelStoreBracket bracket =
        zvUnpackDefaultsBegin(store->client.unpack, unpack ? unpack->hwid : 0, ZV_UNPACK_READS_BITMAP, 4);
    diff_api.PolygonStipple(reinterpret_cast<const GLubyte *>(to.stipple));
    zvUnpackDefaultsEnd(bracket);
}

static const ZVDiffItem<PS> polygonEnableItems[] = {
    zvEnableItem<&PS::polygonSmooth, GL_POLYGON_SMOOTH>(),
    zvEnableItem<&PS::polygonOffsetFill, GL_POLYGON_OFFSET_FILL>(),
    zvEnableItem<&PS::polygonOffsetLine, GL_POLYGON_OFFSET_LINE>(),
    zvEnableItem<&PS::polygonOffsetPoint, GL_POLYGON_OFFSET_POINT>(),
    zvEnableItem<&PS::polygonStipple, GL_POLYGON_STIPPLE>(),
    zvEnableItem<&PS::cullFace, GL_CULL_FACE>(),
};
static const ZVDiffItem<PS> polygonOffsetItems[] = {
    zvValueItem<&PS::offsetFactor, &PS::offsetUnits>(
        [](const PS &to, const ZVDiffPass &) { diff_api.PolygonOffset(to.offsetFactor, to.offsetUnits); }),
};
static const ZVDiffItem<PS> polygonModeItems[] = {
    zvValueItem<&PS::frontFace>([](const PS &to, const ZVDiffPass &) { diff_api.FrontFace(to.frontFace); }),
    zvValueItem<&PS::cullFaceMode>([](const PS &to, const ZVDiffPass &) { diff_api.CullFace(to.cullFaceMode); }),
    zvValueItem<&PS::backMode>([](const PS &to, const ZVDiffPass &) { diff_api.PolygonMode(GL_BACK, to.backMode); }),
    zvValueItem<&PS::frontMode>(
        [](const PS &to, const ZVDiffPass &) { diff_api.PolygonMode(GL_FRONT, to.frontMode); }),
};
static const ZVDiffItem<PS> polygonStippleItems[] = {
    {&stipplesDiffer, &sendStipple, &zvFieldsCopy<&PS::stipple, &PS::stippleUnknown>},
};
static const ZVDiffMember<PS, ZVPolygonBits> polygonMembers[] = {
    {&ZVPolygonBits::enable, polygonEnableItems},
    {&ZVPolygonBits::offset, polygonOffsetItems},
    {&ZVPolygonBits::mode, polygonModeItems},
    {&ZVPolygonBits::stipple, polygonStippleItems},
};

void zvStatePolygonDiff(ZVPolygonBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    zvDiffGroup<PS, ZVPolygonBits>(polygonMembers, &ZVContext::polygon, bits, false, targetBits, fromCtx, toCtx);
}

void zvStatePolygonSwitch(ZVPolygonBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    zvDiffGroup<PS, ZVPolygonBits>(polygonMembers, &ZVContext::polygon, bits, true, targetBits, fromCtx, toCtx);
}
