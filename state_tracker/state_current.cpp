// The current group: current vertex attributes, edge flag, colour index and
// raster position, Begin/End bookkeeping, recovery of the latest attribute
// values through the per-vertex stage's pointer table, and the group's diff
// and switch.
#include "zv_state.h"

#include <cstring>

#define ZV_SOURCE_FILE "state_tracker/state_current"

namespace {

constexpr GLfloat kDefault[4] = {0.0f, 0.0f, 0.0f, 1.0f};

void setAttrib(GLfloat *dst, const GLfloat *src)
{
    for (int k = 0; k < 4; k++)
        dst[k] = src[k];
}

void copyAttribs(GLfloat (*dst)[4], const GLfloat (*src)[4])
{
    for (int i = 0; i < ZV_MAX_VERTEX_ATTRIBS; i++)
        setAttrib(dst[i], src[i]);
}

// ---------------------------------------------------------------------------
// Reading stored call data. A component is read afresh from its address with
// memcpy: the other stage packs components at their natural width with no
// promise of alignment.

template <class T>
double readComponent(const unsigned char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<double>(v);
}

struct ComponentReader {
    double (*read)(const unsigned char *p);
    double normMax;  // divisor of a normalised component
};

// Indexed by ZVComponentType.
constexpr ComponentReader kReaders[] = {
    {readComponent<GLbyte>, 127.0},          {readComponent<GLubyte>, 255.0},
    {readComponent<GLshort>, 32767.0},       {readComponent<GLushort>, 65535.0},
    {readComponent<GLint>, 2147483647.0},    {readComponent<GLuint>, 4294967295.0},
    {readComponent<GLfloat>, 1.0},           {readComponent<GLdouble>, 1.0},
};
static_assert(std::size(kReaders) == std::size(zvComponentWidth));

// Converts the format's components at p into values[0..count-1].
void convertFormat(const ZVPointerFormat &f, uintptr_t p, GLfloat *values)
{
    const ComponentReader &r = kReaders[f.type];
    const auto *bytes = reinterpret_cast<const unsigned char *>(p);
    for (int k = 0; k < f.count; k++) {
        double v = r.read(bytes + k * zvComponentWidth[f.type]);
        values[k] = static_cast<GLfloat>(f.normalized ? v / r.normMax : v);
    }
}

// The value an attribute takes before the chosen format writes its
// components: the first `count` components are set, the rest kept.
struct StartValue {
    GLfloat v[4];
    int count;
};

constexpr StartValue kStart0001 = {{0.0f, 0.0f, 0.0f, 1.0f}, 4};
constexpr StartValue kStart0000 = {{0.0f, 0.0f, 0.0f, 0.0f}, 4};
constexpr StartValue kStartFirst0 = {{0.0f}, 1};
constexpr StartValue kStartNone = {{0.0f}, 0};

// Recovers member `member` of an attribute kind into values: the highest
// non-null pointer among its format slots wins (the earlier slot on equal
// addresses). The used-pointer slot receives the chosen pointer, or null.
// Returns whether a pointer was found; then the change is marked.
bool recoverAttrib(ZVContext *g, ZVCurrentPointerTable *t, ZVPointerKind kind, int member, GLfloat *values,
                   const StartValue &start, uint32_t *bitMember)
{
    const ZVPointerAttrib &a = zvCurrentPointerAttribs[kind];
    uintptr_t best = 0;
    int format = -1;
    for (int v = 0; v < a.formatCount; v++) {
        uintptr_t p = t->slot[zvCurrentPointerSlot(kind, v, member)];
        if (p > best) {
            best = p;
            format = v;
        }
    }
    t->slot[zvCurrentUsedSlot(kind, member)] = best;
    if (format < 0)
        return false;
    for (int k = 0; k < start.count; k++)
        values[k] = start.v[k];
    convertFormat(a.formats[format], best, values);
    zvStateMark(bitMember, stateBits->current.dirty, g);
    return true;
}

void recoverGeneric(ZVContext *g, ZVCurrentPointerTable *t, int i)
{
    recoverAttrib(g, t, ZV_CP_ATTRIB, i, g->current.vertexAttrib[i], kStart0001, stateBits->current.vertexAttrib[i]);
}

}  // namespace

// ---------------------------------------------------------------------------

void zvStateCurrentInit(ZVContext *ctx)
{
    ZVCurrentState *c = &ctx->current;
    ZVCurrentBits *cb = &stateBits->current;

    for (int i = 0; i < ZV_MAX_VERTEX_ATTRIBS; i++) {
        setAttrib(c->vertexAttrib[i], kDefault);
        setAttrib(c->vertexAttribPrior[i], kDefault);
    }
    static constexpr GLfloat normal[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    static constexpr GLfloat color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    setAttrib(c->vertexAttrib[ZV_ATTRIB_NORMAL], normal);
    setAttrib(c->vertexAttrib[ZV_ATTRIB_COLOR0], color);
    setAttrib(c->vertexAttrib[ZV_ATTRIB_COLOR1], kDefault);
    c->edgeFlag = GL_TRUE;
    c->edgeFlagPrior = GL_TRUE;
    c->colorIndex = 1.0f;
    c->colorIndexPrior = 1.0f;

    copyAttribs(c->vertexAttribPrior, c->vertexAttrib);
    copyAttribs(c->rasterAttrib, c->vertexAttrib);
    copyAttribs(c->rasterAttribPrior, c->vertexAttrib);

    c->currentPointers = nullptr;
    c->rasterPosValid = GL_TRUE;
    c->unusedDouble = 1.0;
    c->attribsWrittenMask = 0;
    c->insideBeginEnd = GL_FALSE;
    c->mode = 16;
    c->beginCount = 0;
    c->unusedInt = 0;

    zvBitsOr(cb->dirty, ctx->bitId);
    for (int i = 0; i < ZV_MAX_VERTEX_ATTRIBS; i++)
        zvBitsOr(cb->vertexAttrib[i], ctx->bitId);
    zvBitsOr(cb->edgeFlag, ctx->bitId);
    zvBitsOr(cb->colorIndex, ctx->bitId);
    zvBitsOr(cb->rasterPos, ctx->bitId);
}

// ---------------------------------------------------------------------------
// Begin/End bookkeeping. Neither runs a pending flush.

void ZVAPIENTRY zvStateBegin(GLenum mode)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZVCurrentState *c = &g->current;
    if (mode > GL_POLYGON) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "Begin called with invalid mode: %d", static_cast<int>(mode));
        return;
    }
    if (c->insideBeginEnd) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glBegin called inside Begin/End");
        return;
    }
    c->beginCount++;
    c->attribsWrittenMask = 0;
    c->insideBeginEnd = GL_TRUE;
    c->mode = mode;
}

void ZVAPIENTRY zvStateEnd(void)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZVCurrentState *c = &g->current;
    if (!c->insideBeginEnd) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glEnd called outside Begin/End");
        return;
    }
    c->insideBeginEnd = GL_FALSE;
}

// ---------------------------------------------------------------------------
// Colour: legal between Begin and End, so there is no Begin/End test.

void ZVAPIENTRY zvStateColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateRunFlush(g);
    const GLfloat color[4] = {red, green, blue, alpha};
    setAttrib(g->current.vertexAttrib[ZV_ATTRIB_COLOR0], color);
    zvStateMark(stateBits->current.vertexAttrib[ZV_ATTRIB_COLOR0], stateBits->current.dirty, g);
    if (g->lighting.colorMaterial)
        zvStateColorMaterialFollow(g, false);
}

void ZVAPIENTRY zvStateColor4fv(const GLfloat *color)
{
    zvStateColor4f(color[0], color[1], color[2], color[3]);
}

void ZVAPIENTRY zvStateColor3f(GLfloat red, GLfloat green, GLfloat blue)
{
    zvStateColor4f(red, green, blue, 1.0f);
}

void ZVAPIENTRY zvStateColor3fv(const GLfloat *color)
{
    zvStateColor4f(color[0], color[1], color[2], 1.0f);
}

// ---------------------------------------------------------------------------
// The pointer table and recovery.

void zvStateSetCurrentPointers(ZVContext *ctx, ZVCurrentPointerTable *table)
{
    if (!ZV_CHECK(ctx, ZV_SOURCE_FILE))
        return;
    ctx->current.currentPointers = table;
}

void zvStateResetCurrentPointers(ZVCurrentPointerTable *table)
{
    if (!ZV_CHECK(table, ZV_SOURCE_FILE))
        return;
    for (int s = 0; s < ZV_CURRENT_POINTER_SLOTS; s++)
        if (s != ZV_CP_SLOT_WRITTEN_MASK)
            table->slot[s] = 0;
}

void zvStateCurrentRecover(void)
{
    static bool warned = false;
    ZV_GET_CURRENT_OR_RETURN(g);
    ZVCurrentState *c = &g->current;
    ZVCurrentBits *cb = &stateBits->current;
    ZVCurrentPointerTable *t = c->currentPointers;
    if (!t) {
        if (!warned) {
            warned = true;
            zvWarning("No pincher, please call zvStateSetCurrentPointers() in your SPU");
        }
        return;
    }

    c->attribsWrittenMask = static_cast<uint32_t>(t->slot[ZV_CP_SLOT_WRITTEN_MASK]);
    copyAttribs(c->vertexAttribPrior, c->vertexAttrib);
    c->edgeFlagPrior = c->edgeFlag;
    c->colorIndexPrior = c->colorIndex;

    recoverAttrib(g, t, ZV_CP_INDEX, 0, &c->colorIndex, kStartFirst0, cb->colorIndex);
    for (int i = 0; i < ZV_MAX_VERTEX_ATTRIBS; i++)
        recoverGeneric(g, t, i);
    recoverAttrib(g, t, ZV_CP_FOG, 0, c->vertexAttrib[ZV_ATTRIB_FOG], kStartFirst0,
                  cb->vertexAttrib[ZV_ATTRIB_FOG]);
    GLfloat edge = 0.0f;
    if (recoverAttrib(g, t, ZV_CP_EDGEFLAG, 0, &edge, kStartNone, cb->edgeFlag))
        c->edgeFlag = static_cast<GLboolean>(edge);
    recoverAttrib(g, t, ZV_CP_NORMAL, 0, c->vertexAttrib[ZV_ATTRIB_NORMAL], kStart0001,
                  cb->vertexAttrib[ZV_ATTRIB_NORMAL]);
    recoverAttrib(g, t, ZV_CP_COLOR, 0, c->vertexAttrib[ZV_ATTRIB_COLOR0], kStart0001,
                  cb->vertexAttrib[ZV_ATTRIB_COLOR0]);
    recoverAttrib(g, t, ZV_CP_SECONDARY, 0, c->vertexAttrib[ZV_ATTRIB_COLOR1], kStart0000,
                  cb->vertexAttrib[ZV_ATTRIB_COLOR1]);
    for (int u = 0; u < ZV_CURRENT_TEXTURE_UNITS; u++)
        recoverAttrib(g, t, ZV_CP_TEXCOORD, u, c->vertexAttrib[ZV_ATTRIB_TEX0 + u], kStart0001,
                      cb->vertexAttrib[ZV_ATTRIB_TEX0 + u]);
    zvStateColorMaterialFollow(g, false);
}

void zvStateCurrentRecoverNew(ZVContext *ctx, ZVCurrentPointerTable *table)
{
    if (!ZV_CHECK(ctx && table, ZV_SOURCE_FILE))
        return;
    uint32_t mask = static_cast<uint32_t>(table->slot[ZV_CP_SLOT_RECOVER_MASK]);
    if (mask) {
        for (int i = 0; i < ZV_MAX_VERTEX_ATTRIBS; i++)
            if (mask & (1u << i))
                recoverGeneric(ctx, table, i);
        table->slot[ZV_CP_SLOT_RECOVER_MASK] = 0;
        zvStateColorMaterialFollow(ctx, false);  // generic attribute 3 is the colour
    }
    zvStateResetCurrentPointers(table);
}

// ---------------------------------------------------------------------------
// Diff and switch. `from` mirrors the real GL. The diff sends `to`'s values
// from before its latest recovery (the per-vertex stage sends what came
// after) and records `to`'s current values in `from`; the switch compares and
// sends current values, leaves `from` alone and marks every member it sent
// for all contexts.

namespace {

bool attribsDiffer(const GLfloat *a, const GLfloat *b, int components)
{
    for (int k = 0; k < components; k++)
        if (zvStateFloatsDiffer(a[k], b[k]))
            return true;
    return false;
}

template <bool Switch>
void currentDiffOrSwitch(ZVCurrentBits *b, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    ZVCurrentState *from = &fromCtx->current;
    const ZVCurrentState *to = &toCtx->current;
    ZVbitvalue nonTargetBits;
    zvBitsComplement(nonTargetBits, targetBits);

    const GLfloat(*toAttrib)[4] = Switch ? to->vertexAttrib : to->vertexAttribPrior;
    const GLboolean toEdgeFlag = Switch ? to->edgeFlag : to->edgeFlagPrior;
    const GLfloat toColorIndex = Switch ? to->colorIndex : to->colorIndexPrior;

    auto visited = [&](const uint32_t *member) { return zvBitsAny(member, targetBits); };
    auto sent = [&](uint32_t *member) {
        if (Switch)
            zvStateSwitchRefill(member, b->dirty);
    };

    if (visited(b->rasterPos)) {
        if (!Switch)
            from->rasterPosValid = to->rasterPosValid;
        if (to->rasterPosValid && attribsDiffer(from->rasterAttrib[0], to->rasterAttrib[0], 3)) {
            diff_api.WindowPos3fvARB(to->rasterAttrib[0]);
            if (!Switch)
                for (int k = 0; k < 3; k++)
                    from->rasterAttrib[0][k] = to->rasterAttrib[0][k];
            sent(b->rasterPos);
        }
        zvBitsClearDirty(b->rasterPos, nonTargetBits);
    }

    auto edgeFlagStep = [&] {
        if (!visited(b->edgeFlag))
            return;
        if (from->edgeFlag != toEdgeFlag) {
            diff_api.EdgeFlag(toEdgeFlag);
            sent(b->edgeFlag);
        }
        if (!Switch)
            from->edgeFlag = to->edgeFlag;
        zvBitsClearDirty(b->edgeFlag, nonTargetBits);
    };
    auto colorIndexStep = [&] {
        if (!visited(b->colorIndex))
            return;
        if (zvStateFloatsDiffer(from->colorIndex, toColorIndex)) {
            diff_api.Indexf(toColorIndex);
            sent(b->colorIndex);
        }
        if (!Switch)
            from->colorIndex = to->colorIndex;
        zvBitsClearDirty(b->colorIndex, nonTargetBits);
    };
    // The diff visits the edge flag first, the switch the colour index.
    if (Switch) {
        colorIndexStep();
        edgeFlagStep();
    } else {
        edgeFlagStep();
        colorIndexStep();
    }

    // One attribute slot: `components` of them are compared, send issues the
    // call with the value to send.
    auto attribStep = [&](int slot, int components, auto send) {
        uint32_t *member = b->vertexAttrib[slot];
        if (!visited(member))
            return;
        if (attribsDiffer(from->vertexAttrib[slot], toAttrib[slot], components)) {
            send(toAttrib[slot]);
            sent(member);
        }
        if (!Switch)
            setAttrib(from->vertexAttrib[slot], to->vertexAttrib[slot]);
        zvBitsClearDirty(member, nonTargetBits);
    };

    // Generic attributes go only to a context running a vertex program, and
    // only those the per-vertex stage wrote; the others keep their bits.
    const ZVExtensionState &ext = toCtx->extensions;
    if (toCtx->program.vertexProgramEnabled && (ext.ARB_vertex_program || ext.NV_vertex_program)) {
        for (int i = 1; i < ZV_MAX_VERTEX_ATTRIBS; i++)
            if (to->attribsWrittenMask & (1u << i))
                attribStep(i, 4, [i](const GLfloat *v) { diff_api.VertexAttrib4fvARB(static_cast<GLuint>(i), v); });
    }

    attribStep(ZV_ATTRIB_COLOR0, 4, [](const GLfloat *v) { diff_api.Color4fv(v); });
    attribStep(ZV_ATTRIB_COLOR1, 4, [](const GLfloat *v) { diff_api.SecondaryColor3fvEXT(v); });
    attribStep(ZV_ATTRIB_FOG, 1, [](const GLfloat *v) { diff_api.FogCoordfvEXT(v); });
    attribStep(ZV_ATTRIB_NORMAL, 4, [](const GLfloat *v) { diff_api.Normal3fv(v); });

    // The group holds eight units; a larger limit stops there.
    int units = fromCtx->limits.maxTextureUnits;
    if (units > ZV_CURRENT_TEXTURE_UNITS)
        units = ZV_CURRENT_TEXTURE_UNITS;
    for (int u = 0; u < units; u++)
        attribStep(ZV_ATTRIB_TEX0 + u, 4,
                   [u](const GLfloat *v) { diff_api.MultiTexCoord4fvARB(GL_TEXTURE0_ARB + u, v); });

    zvBitsClearDirty(b->dirty, nonTargetBits);
}

}  // namespace

void zvStateCurrentDiff(ZVCurrentBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    currentDiffOrSwitch<false>(bits, targetBits, fromCtx, toCtx);
}

void zvStateCurrentSwitch(ZVCurrentBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    currentDiffOrSwitch<true>(bits, targetBits, fromCtx, toCtx);
}
