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

static void markMode(const ZVContext *g) { zvStateMark(stateBits->polygon.mode, stateBits->polygon.dirty, g); }

void ZVAPIENTRY zvStateCullFace(GLenum mode)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glCullFace called in begin/end");
    zvStateRunFlush(g);
    if (!oneOf(mode, {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK})) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glCullFace called with bogus mode: 0x%x", mode);
        return;
    }
    g->polygon.cullFaceMode = mode;
    markMode(g);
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
    g->polygon.frontFace = mode;
    markMode(g);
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
    if (face != GL_BACK)
        g->polygon.frontMode = mode;
    if (face != GL_FRONT)
        g->polygon.backMode = mode;
    markMode(g);
}

void ZVAPIENTRY zvStatePolygonOffset(GLfloat factor, GLfloat units)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glPolygonOffset called in begin/end");
    zvStateRunFlush(g);
    g->polygon.offsetFactor = factor;
    g->polygon.offsetUnits = units;
    zvStateMark(stateBits->polygon.offset, stateBits->polygon.dirty, g);
}

// With an unpack buffer bound the pattern comes from the buffer on the real
// GL; the record keeps its pattern and the member is marked all the same.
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
    if (!unpackBound)
        zvMemcpy(g->polygon.stipple, mask, sizeof g->polygon.stipple);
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
// the stipple, which goes out whenever its member is marked (the record
// cannot know a pattern that came from an unpack buffer).
using PS = ZVPolygonState;

static bool boundOnRealGL(const ZVBufferObject *obj) { return obj && obj->hwid != 0; }

// PolygonStipple must read the words, not an unpack buffer of the real GL:
// buffer 0 is bound around the call when the real GL may have one bound,
// and the binding the real GL had (the diff's mirror, the switch's target)
// goes back afterwards.
static void sendStipple(const PS &to, const ZVDiffPass &pass)
{
    const ZVBufferObject *fromUnpack = pass.fromCtx->bufferobject.boundPixelUnpack;
    const ZVBufferObject *toUnpack = pass.toCtx->bufferobject.boundPixelUnpack;
    const bool bracket = (boundOnRealGL(fromUnpack) || boundOnRealGL(toUnpack)) && zvBufferObjectSupported();
    const ZVBufferObject *held = pass.isSwitch ? toUnpack : fromUnpack;
    if (bracket)
        diff_api.BindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, 0);
    diff_api.PolygonStipple(reinterpret_cast<const GLubyte *>(to.stipple));
    if (bracket)
        diff_api.BindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, held ? held->hwid : 0);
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
    zvAlwaysItem<&PS::stipple>(sendStipple),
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
