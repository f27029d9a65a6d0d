// The transform group: matrix modes and stacks, clip planes, the cached
// transform.
#include "state/zv_diff_members.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#define ZV_SOURCE_FILE "state_tracker/state_transform"

// ---------------------------------------------------------------------------
// Stacks and points.

// A stack's levels are made as pushes reach them: the block holds a
// header (the number of levels made) and then the levels, and `stack`
// points at the first level.
static GLuint levelsMade(const ZVMatrixStack *s)
{
    GLuint n;
    std::memcpy(&n, s->stack - 1, sizeof n);
    return n;
}

static ZVmatrix *newLevels(GLuint count)
{
    auto *block = static_cast<ZVmatrix *>(zvAlloc(sizeof(ZVmatrix) * (size_t(count) + 1)));
    if (!block)
        return nullptr;
    std::memcpy(block, &count, sizeof count);
    return block + 1;
}

void zvStateInitMatrixStack(ZVMatrixStack *stack, int maxDepth)
{
    stack->maxDepth = static_cast<GLuint>(maxDepth);
    stack->depth = 0;
    stack->stack = newLevels(1);
    if (stack->stack)
        zvMatrixInit(stack->stack);
    stack->top = stack->stack;
}

bool zvStateMatrixStackReserve(ZVMatrixStack *s, GLuint level)
{
    if (!s->stack || level >= s->maxDepth)
        return false;
    const GLuint made = levelsMade(s);
    if (level < made)
        return true;
    const GLuint count = std::min(s->maxDepth, std::max(level + 1, 2 * made));
    ZVmatrix *levels = newLevels(count);
    if (!levels) {
        zvWarning("transform: cannot allocate %u matrix stack levels", count);
        return false;
    }
    std::memcpy(levels, s->stack, sizeof(ZVmatrix) * made);
    zvFree(s->stack - 1);
    s->stack = levels;
    s->top = levels + s->depth;
    return true;
}

static void freeLevels(ZVMatrixStack *s)
{
    if (s->stack)
        zvFree(s->stack - 1);
    s->stack = s->top = nullptr;
}

static void matrixElements(const ZVmatrix *m, GLfloat e[16])
{
    std::memcpy(e, m, sizeof(GLfloat) * 16);
}

void zvStateTransformXformPointMatrixf(const ZVmatrix *m, GLfloat *p)
{
    GLfloat e[16];
    matrixElements(m, e);
    const GLfloat x = p[0], y = p[1], z = p[2], w = p[3];
    for (int k = 0; k < 4; k++)
        p[k] = e[k] * x + e[4 + k] * y + e[8 + k] * z + e[12 + k] * w;
}

void zvStateTransformXformPointMatrixd(const ZVmatrix *m, GLdouble *p)
{
    GLfloat e[16];
    matrixElements(m, e);
    const GLdouble x = p[0], y = p[1], z = p[2], w = p[3];
    for (int k = 0; k < 4; k++)
        p[k] = GLdouble(e[k]) * x + GLdouble(e[4 + k]) * y + GLdouble(e[8 + k]) * z + GLdouble(e[12 + k]) * w;
}

void zvStateTransformUpdateTransform(ZVTransformState *t)
{
    zvMatrixMultiply(&t->cachedTransform, t->projectionStack.top, t->modelViewStack.top);
    t->cachedTransformValid = GL_TRUE;
}

void zvStateTransformXformPoint(ZVTransformState *t, GLfloat *p)
{
    if (!t->cachedTransformValid)
        zvStateTransformUpdateTransform(t);
    zvStateTransformXformPointMatrixf(&t->cachedTransform, p);
}

// ---------------------------------------------------------------------------
// Creation and destruction.

// The texture stacks a context has: one per texture unit, as many as the
// record holds at most.
static GLuint textureStackCount(const ZVContext *ctx)
{
    int n = ctx->limits.maxTextureUnits;
    return GLuint(n < 0 ? 0 : (n > ZV_MAX_TEXTURE_MATRIX_UNITS ? ZV_MAX_TEXTURE_MATRIX_UNITS : n));
}

void zvStateTransformInit(ZVContext *ctx)
{
    ZVTransformState *t = &ctx->transform;
    ZVTransformBits *tb = &stateBits->transform;
    t->matrixMode = GL_MODELVIEW;
    zvBitsOr(tb->matrixMode, ctx->bitId);
    zvStateInitMatrixStack(&t->modelViewStack, 32);
    zvStateInitMatrixStack(&t->projectionStack, 32);
    zvStateInitMatrixStack(&t->colorStack, 2);
    for (GLuint i = 0; i < textureStackCount(ctx); i++)
        zvStateInitMatrixStack(&t->textureStack[i], 10);
    for (ZVMatrixStack &s : t->programStack)
        zvStateInitMatrixStack(&s, 4);
    t->currentStack = &t->modelViewStack;
    zvBitsOr(tb->modelviewMatrix, ctx->bitId);
    zvBitsOr(tb->projectionMatrix, ctx->bitId);
    zvBitsOr(tb->colorMatrix, ctx->bitId);
    zvBitsOr(tb->textureMatrix, ctx->bitId);
    zvBitsOr(tb->programMatrix, ctx->bitId);
    tb->currentMatrix = tb->modelviewMatrix;
    t->normalize = GL_FALSE;
    zvBitsOr(tb->enable, ctx->bitId);
    t->clipPlane = static_cast<GLdouble(*)[4]>(zvCalloc(sizeof(GLdouble) * 4 * ZV_MAX_CLIP_PLANES));
    t->clipEnable = static_cast<GLboolean *>(zvCalloc(ZV_MAX_CLIP_PLANES));
    zvBitsOr(tb->clipPlane, ctx->bitId);
    t->rescaleNormals = GL_FALSE;
    t->rasterPositionUnclipped = GL_FALSE;
    t->cachedTransformValid = GL_FALSE;
    zvBitsOr(tb->dirty, ctx->bitId);
}

void zvStateTransformDestroy(ZVContext *ctx)
{
    ZVTransformState *t = &ctx->transform;
    freeLevels(&t->modelViewStack);
    freeLevels(&t->projectionStack);
    freeLevels(&t->colorStack);
    // Every texture stack: the unit limit may have changed since creation,
    // and the stacks never made are null.
    for (ZVMatrixStack &s : t->textureStack)
        freeLevels(&s);
    for (ZVMatrixStack &s : t->programStack)
        freeLevels(&s);
    zvFree(t->clipPlane);
    zvFree(t->clipEnable);
    zvMemZero(t, sizeof *t);
}

// ---------------------------------------------------------------------------
// Matrix modes.

// GL_TEXTURE selects the stack of the active texture unit, when the context
// has one for it (its limit may have changed since the stacks were made).
static ZVMatrixStack *textureStackOf(ZVContext *c, GLuint)
{
    GLuint unit = c->texture.activeUnit;
    ZVMatrixStack *s = unit < textureStackCount(c) ? &c->transform.textureStack[unit] : nullptr;
    return s && s->stack ? s : nullptr;
}

static ZVMatrixStack *programStackOf(ZVContext *c, GLuint index)
{
    return index < ZV_MAX_PROGRAM_MATRICES ? &c->transform.programStack[index] : nullptr;
}

// A range of matrix-mode enums: the extension it needs (none for null), the
// stack entry `mode - first` selects (the record's own stack when `stack` is
// set, else the one `stackOf` finds) and the bit member its matrices mark.
// The colour matrix belongs to the imaging subset: a GL without it refuses
// the mode, and so does the context.
struct ZVMatrixModeRange {
    GLenum first;
    GLuint count;
    GLboolean ZVExtensionState::*needs;
    ZVMatrixStack ZVTransformState::*stack;
    ZVMatrixStack *(*stackOf)(ZVContext *c, GLuint index);
    ZVbitvalue ZVTransformBits::*bit;
};

// The first three rows are the three core modes, in enum order: they are
// found by their offset from GL_MODELVIEW.
static constexpr ZVMatrixModeRange matrixModes[] = {
    {GL_MODELVIEW, 1, nullptr, &ZVTransformState::modelViewStack, nullptr, &ZVTransformBits::modelviewMatrix},
    {GL_PROJECTION, 1, nullptr, &ZVTransformState::projectionStack, nullptr, &ZVTransformBits::projectionMatrix},
    {GL_TEXTURE, 1, nullptr, nullptr, textureStackOf, &ZVTransformBits::textureMatrix},
    {GL_COLOR, 1, &ZVExtensionState::ARB_imaging, &ZVTransformState::colorStack, nullptr,
     &ZVTransformBits::colorMatrix},
    {GL_MATRIX0_NV, ZV_MAX_PROGRAM_MATRICES, &ZVExtensionState::NV_vertex_program, nullptr, programStackOf,
     &ZVTransformBits::programMatrix},
    {GL_MATRIX0_ARB, ZV_MAX_PROGRAM_MATRICES, &ZVExtensionState::ARB_vertex_program, nullptr, programStackOf,
     &ZVTransformBits::programMatrix},
};

static constexpr GLuint kCoreModes = 3;
static_assert(matrixModes[0].first == GL_MODELVIEW && matrixModes[1].first == GL_MODELVIEW + 1 &&
                  matrixModes[2].first == GL_MODELVIEW + 2 && !matrixModes[0].needs && !matrixModes[1].needs &&
                  !matrixModes[2].needs,
              "the core modes lead the table in enum order");

// The range that holds `mode` for this context, or null.
static const ZVMatrixModeRange *findMatrixMode(const ZVContext *c, GLenum mode)
{
    if (mode - GL_MODELVIEW < kCoreModes)
        return &matrixModes[mode - GL_MODELVIEW];
    for (const ZVMatrixModeRange &r : matrixModes)
        if (mode - r.first < r.count && (!r.needs || c->extensions.*(r.needs)))
            return &r;
    return nullptr;
}

static void checkCurrentStack(const ZVTransformState *t)
{
    ZV_CHECK(t->currentStack->top == t->currentStack->stack + t->currentStack->depth, ZV_SOURCE_FILE);
}

// Points the context at the stack of `mode` (found in `r`); false when the
// mode names no stack of this context. `current` says whether c is the
// calling thread's current context, whose matrix member follows the mode.
static inline bool selectStack(ZVContext *c, const ZVMatrixModeRange *r, GLenum mode, bool current)
{
    ZVMatrixStack *s = r->stack ? &(c->transform.*(r->stack)) : r->stackOf(c, mode - r->first);
    if (!s)
        return false;
    // Written only when they change: a context current on several threads
    // is re-selected by each make-current, which then writes nothing.
    if (c->transform.currentStack != s)
        c->transform.currentStack = s;
    if (c->transform.matrixMode != mode)
        c->transform.matrixMode = mode;
    if (current && stateBits->transform.currentMatrix != stateBits->transform.*(r->bit))
        stateBits->transform.currentMatrix = stateBits->transform.*(r->bit);
    return true;
}

GLboolean zvStateTransformSelectCurrentStack(ZVContext *ctx)
{
    if (!ctx || !stateBits)
        return GL_FALSE;
    const ZVMatrixModeRange *r = findMatrixMode(ctx, ctx->transform.matrixMode);
    return r && selectStack(ctx, r, ctx->transform.matrixMode, ctx == GetCurrentContext());
}

// Makes `mode` (found in `r`) the matrix mode of c, the context current on
// the calling thread: selects its stack, checks it and marks the mode unless
// c held that mode already (zvStateHeld). False, with nothing changed, when
// the mode names no stack of c.
[[gnu::always_inline]] static inline bool applyMatrixMode(ZVContext *c, const ZVMatrixModeRange *r, GLenum mode)
{
    const bool same = c->transform.matrixMode == mode;
    if (!selectStack(c, r, mode, true))
        return false;
    checkCurrentStack(&c->transform);
    if (!zvStateUnchanged(same, stateBits->transform.matrixMode, c))
        zvStateMark(stateBits->transform.matrixMode, stateBits->transform.dirty, c);
    return true;
}

GLboolean zvStateTransformRestoreMatrixMode(ZVContext *ctx, GLenum mode)
{
    const ZVMatrixModeRange *r = findMatrixMode(ctx, mode);
    return r && applyMatrixMode(ctx, r, mode);
}

void ZVAPIENTRY zvStateMatrixMode(GLenum mode)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "MatrixMode called in begin/end");
    zvStateRunFlush(g);
    const ZVMatrixModeRange *r = findMatrixMode(g, mode);
    if (!r) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "Invalid matrix mode: %d", int(mode));
        return;
    }
    if (!applyMatrixMode(g, r, mode))
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "MatrixMode: texture unit %u has no texture matrix stack",
                       g->texture.activeUnit);
}

// ---------------------------------------------------------------------------
// Matrix operations on the current stack.

// The bit member of the context's matrix mode (the one `currentMatrix`
// points to while the context is current).
static inline uint32_t *currentMatrixMember(const ZVContext *g)
{
    ZVTransformBits *tb = &stateBits->transform;
    if (g->transform.matrixMode == GL_MODELVIEW)  // the common case, without the range search
        return tb->modelviewMatrix;
    const ZVMatrixModeRange *r = findMatrixMode(g, g->transform.matrixMode);
    return r ? tb->*(r->bit) : tb->currentMatrix;
}

// Marks that member and `dirty`.
static inline void markCurrentMatrix(ZVContext *g)
{
    zvStateMark(currentMatrixMember(g), stateBits->transform.dirty, g);
}

// The prologue every matrix call shares, the Begin/End test and then the
// pending flush, before its own work on the current context.
template <class Work>
static void matrixCall(const char *beginEndText, Work work)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, beginEndText);
    zvStateRunFlush(g);
    work(g, &g->transform, g->transform.currentStack);
}

// A call that changes the current top: the change, then the cached
// transform dropped and the matrix marked. A change that answers whether the
// top changed marks nothing when it did not while the real GL holds the
// context's matrix (zvStateHeld). A call given a refusal text records
// GL_INVALID_VALUE with it instead and changes nothing.
template <class Change>
static void changeTop(const char *beginEndText, Change change, const char *refusal = nullptr)
{
    matrixCall(beginEndText, [&change, refusal](ZVContext *g, ZVTransformState *t, ZVMatrixStack *s) {
        if (refusal) {
            ZV_STATE_ERROR(GL_INVALID_VALUE, "%s", refusal);
            return;
        }
        checkCurrentStack(t);
        if (!s->top)
            return;
        uint32_t *member = currentMatrixMember(g);
        if constexpr (std::is_same_v<decltype(change(s->top)), bool>) {
            if (zvStateUnchanged(!change(s->top), member, g))
                return;
        } else {
            change(s->top);
        }
        t->cachedTransformValid = GL_FALSE;
        zvStateMark(member, stateBits->transform.dirty, g);
    });
}

void ZVAPIENTRY zvStateLoadIdentity(void)
{
    changeTop("LoadIdentity called in begin/end", [](ZVmatrix *top) { zvMatrixInit(top); });
}

void ZVAPIENTRY zvStatePushMatrix(void)
{
    matrixCall("PushMatrix called in begin/end", [](ZVContext *g, ZVTransformState *t, ZVMatrixStack *s) {
        if (s->depth + 1 >= s->maxDepth) {
            ZV_STATE_ERROR(GL_STACK_OVERFLOW, "PushMatrix pass the end of allocated stack");
            return;
        }
        checkCurrentStack(t);
        if (!zvStateMatrixStackReserve(s, s->depth + 1))
            return;
        s->stack[s->depth + 1] = *s->top;
        s->depth++;
        s->top = s->stack + s->depth;
        markCurrentMatrix(g);
    });
}

void ZVAPIENTRY zvStatePopMatrix(void)
{
    matrixCall("PopMatrix called in begin/end", [](ZVContext *g, ZVTransformState *t, ZVMatrixStack *s) {
        if (s->depth == 0) {
            ZV_STATE_ERROR(GL_STACK_UNDERFLOW, "PopMatrix of empty stack.");
            return;
        }
        checkCurrentStack(t);
        s->depth--;
        s->top = s->stack + s->depth;
        t->cachedTransformValid = GL_FALSE;
        markCurrentMatrix(g);
    });
}

// A null matrix pointer does nothing, in every form.
void zvStateLoadMatrix(const ZVmatrix *m)
{
    if (m)
        changeTop("LoadMatrix called in begin/end", [m](ZVmatrix *top) { *top = *m; });
}

void ZVAPIENTRY zvStateLoadMatrixf(const GLfloat *m)
{
    if (m)
        changeTop("LoadMatrixf called in begin/end", [m](ZVmatrix *top) {
            const bool changed = !zvStateSameWords(top, m, 16);
            zvMatrixInitFromFloats(top, m);
            return changed;
        });
}

void ZVAPIENTRY zvStateLoadMatrixd(const GLdouble *m)
{
    if (m)
        changeTop("LoadMatrixd called in begin/end", [m](ZVmatrix *top) { zvMatrixInitFromDoubles(top, m); });
}

// top := top x m, in single precision, m column-major.
static void multiplyTop(ZVmatrix *top, const GLfloat m[16])
{
    GLfloat a[16], r[16];
    std::memcpy(a, top, sizeof a);
    for (int c = 0; c < 4; c++)
        for (int row = 0; row < 4; row++) {
            GLfloat sum = 0.0f;
            for (int k = 0; k < 4; k++)
                sum += a[4 * k + row] * m[4 * c + k];
            r[4 * c + row] = sum;
        }
    std::memcpy(top, r, sizeof r);
}

void ZVAPIENTRY zvStateMultMatrixf(const GLfloat *m)
{
    if (m)
        changeTop("MultMatrixf called in begin/end", [m](ZVmatrix *top) { multiplyTop(top, m); });
}

void ZVAPIENTRY zvStateMultMatrixd(const GLdouble *m)
{
    if (!m)
        return;
    GLfloat f[16];
    for (int i = 0; i < 16; i++)
        f[i] = static_cast<GLfloat>(m[i]);
    changeTop("MultMatrixd called in begin/end", [&f](ZVmatrix *top) { multiplyTop(top, f); });
}

// The transpose forms hand the column-major copy to the plain form.
template <class T>
static void transpose(T out[16], const T *in)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            out[4 * c + r] = in[4 * r + c];
}

template <class T, void (ZVAPIENTRY *Plain)(const T *)>
static void transposed(const T *m)
{
    if (!m)
        return;
    T columns[16];
    transpose(columns, m);
    Plain(columns);
}

void ZVAPIENTRY zvStateLoadTransposeMatrixfARB(const GLfloat *m) { transposed<GLfloat, zvStateLoadMatrixf>(m); }
void ZVAPIENTRY zvStateLoadTransposeMatrixdARB(const GLdouble *m) { transposed<GLdouble, zvStateLoadMatrixd>(m); }
void ZVAPIENTRY zvStateMultTransposeMatrixfARB(const GLfloat *m) { transposed<GLfloat, zvStateMultMatrixf>(m); }
void ZVAPIENTRY zvStateMultTransposeMatrixdARB(const GLdouble *m) { transposed<GLdouble, zvStateMultMatrixd>(m); }

void ZVAPIENTRY zvStateTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    changeTop("Translatef called in begin/end", [=](ZVmatrix *top) { zvMatrixTranslate(top, x, y, z); });
}

void ZVAPIENTRY zvStateTranslated(GLdouble x, GLdouble y, GLdouble z)
{
    changeTop("Translated called in begin/end",
              [=](ZVmatrix *top) { zvMatrixTranslate(top, GLfloat(x), GLfloat(y), GLfloat(z)); });
}

void ZVAPIENTRY zvStateRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    changeTop("Rotatef called in begin/end", [=](ZVmatrix *top) { zvMatrixRotate(top, angle, x, y, z); });
}

void ZVAPIENTRY zvStateRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z)
{
    changeTop("Rotated called in begin/end",
              [=](ZVmatrix *top) { zvMatrixRotate(top, GLfloat(angle), GLfloat(x), GLfloat(y), GLfloat(z)); });
}

void ZVAPIENTRY zvStateScalef(GLfloat x, GLfloat y, GLfloat z)
{
    changeTop("Scalef called in begin/end", [=](ZVmatrix *top) { zvMatrixScale(top, x, y, z); });
}

void ZVAPIENTRY zvStateScaled(GLdouble x, GLdouble y, GLdouble z)
{
    changeTop("Scaled called in begin/end",
              [=](ZVmatrix *top) { zvMatrixScale(top, GLfloat(x), GLfloat(y), GLfloat(z)); });
}

// Frustum and Ortho. A volume without extent has no projection, nor has a
// frustum whose near or far plane is not in front of the eye: the real GL
// refuses them and keeps its matrix.
static void projectVolume(bool frustum, GLdouble left, GLdouble right, GLdouble bottom, GLdouble top,
                          GLdouble zNear, GLdouble zFar)
{
    const bool flat = left == right || bottom == top || zNear == zFar;
    const bool refused = flat || (frustum && (zNear <= 0 || zFar <= 0));
    auto project = frustum ? zvMatrixFrustum : zvMatrixOrtho;
    changeTop(
        frustum ? "Frustum called in begin/end" : "Ortho called in begin/end",
        [=](ZVmatrix *m) {
            project(m, GLfloat(left), GLfloat(right), GLfloat(bottom), GLfloat(top), GLfloat(zNear), GLfloat(zFar));
        },
        !refused ? nullptr : frustum ? "glFrustum: invalid viewing volume" : "glOrtho: invalid viewing volume");
}

void ZVAPIENTRY zvStateFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
                               GLdouble zFar)
{
    projectVolume(true, left, right, bottom, top, zNear, zFar);
}

void ZVAPIENTRY zvStateOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
                             GLdouble zFar)
{
    projectVolume(false, left, right, bottom, top, zNear, zFar);
}

// ---------------------------------------------------------------------------
// Clip planes.

// The plane's index, when the context's limit and the record both have it.
static bool clipPlaneIndex(const ZVContext *g, GLenum plane, GLuint *index)
{
    GLuint i = plane - GL_CLIP_PLANE0;
    int limit = g->limits.maxClipPlanes;
    *index = i;
    return limit > 0 && i < GLuint(limit) && i < ZV_MAX_CLIP_PLANES;
}

void ZVAPIENTRY zvStateClipPlane(GLenum plane, const GLdouble *equation)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "ClipPlane called in begin/end");
    zvStateRunFlush(g);
    GLuint i;
    if (!clipPlaneIndex(g, plane, &i)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "ClipPlane called with bad enumerant: %d", int(plane));
        return;
    }
    ZVTransformState *t = &g->transform;
    if (!equation || !t->clipPlane)
        return;
    // Stored in eye space: the equation times the inverse of the modelview
    // matrix, whatever the matrix mode.
    ZVmatrix n;
    zvMatrixInvertTranspose(&n, t->modelViewStack.top);
    GLdouble eq[4] = {equation[0], equation[1], equation[2], equation[3]};
    zvStateTransformXformPointMatrixd(&n, eq);
    std::memcpy(t->clipPlane[i], eq, sizeof eq);
    zvStateMark(stateBits->transform.clipPlane, stateBits->transform.dirty, g);
}

void ZVAPIENTRY zvStateGetClipPlane(GLenum plane, GLdouble *equation)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glGetClipPlane called in begin/end");
    GLuint i;
    if (!clipPlaneIndex(g, plane, &i)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "GetClipPlane called with bad enumerant: %d", int(plane));
        return;
    }
    if (equation && g->transform.clipPlane)
        std::memcpy(equation, g->transform.clipPlane[i], sizeof(GLdouble) * 4);
}

// ---------------------------------------------------------------------------
// Diff and switch.
//
// Both forms share one walk. The enables are described members; the clip
// planes and the stacks have code of their own, in the same shape: visited
// when their member holds the target bit, sent when the real GL's state
// (what the from-context holds) differs, copied into the from-context (diff)
// or refilled for everyone (switch), then cleared for the target. The matrix
// mode and the active texture unit of the real GL are followed as the walk
// selects them, so that a selector goes out only when it changes something.

namespace {

struct TransformPass {
    ZVDiffPass pass;
    ZVTransformBits *bits;
    ZVTransformState *from;
    ZVTransformState *to;
    GLenum mode;        // the real GL's matrix mode
    GLuint unit;        // the real GL's active texture unit
    bool unitSelected;  // the walk changed the active unit
};

}  // namespace

template <int I>
static bool clipEnableDiffers(const ZVTransformState &from, const ZVTransformState &to)
{
    return from.clipEnable[I] != to.clipEnable[I];
}

template <int I>
static void clipEnableSend(const ZVTransformState &to, const ZVDiffPass &)
{
    zvStateDiffSetEnable(GL_CLIP_PLANE0 + I, to.clipEnable[I]);
}

template <int I>
static void clipEnableCopy(ZVTransformState &from, const ZVTransformState &to)
{
    from.clipEnable[I] = to.clipEnable[I];
}

template <size_t... I>
static constexpr std::array<ZVDiffItem<ZVTransformState>, sizeof...(I) + 3> enableItems(std::index_sequence<I...>)
{
    return {{
        {&clipEnableDiffers<I>, &clipEnableSend<I>, &clipEnableCopy<I>}...,
        zvEnableItem<&ZVTransformState::normalize, GL_NORMALIZE>(),
        zvEnableItem<&ZVTransformState::rescaleNormals, GL_RESCALE_NORMAL>(),
        zvEnableItem<&ZVTransformState::rasterPositionUnclipped, GL_RASTER_POSITION_UNCLIPPED_IBM>(),
    }};
}

static constexpr auto transformEnableItems = enableItems(std::make_index_sequence<ZV_MAX_CLIP_PLANES>());

static const ZVDiffMember<ZVTransformState, ZVTransformBits> transformMembers[] = {
    {&ZVTransformBits::enable, transformEnableItems},
};

static void selectMode(TransformPass &p, GLenum mode)
{
    if (p.mode != mode) {
        diff_api.MatrixMode(mode);
        p.mode = mode;
    }
}

static void selectUnit(TransformPass &p, GLuint unit)
{
    if (p.unit != unit) {
        diff_api.ActiveTextureARB(GL_TEXTURE0_ARB + unit);
        p.unit = unit;
        p.unitSelected = true;
    }
}

// The load-matrix step: LoadIdentity for an exact identity (a NaN is no
// identity, -0.0 is 0.0), else LoadMatrixf.
static void sendMatrix(const ZVmatrix *m)
{
    GLfloat e[16];
    std::memcpy(e, m, sizeof e);
    bool identity = true;
    for (int i = 0; i < 16; i++)
        identity = identity && e[i] == (i % 5 == 0 ? 1.0f : 0.0f);
    if (identity)
        diff_api.LoadIdentity();
    else
        diff_api.LoadMatrixf(e);
}

bool zvStateEyeSpaceRoom(const ZVMatrixStack *held, const ZVMatrixStack *other)
{
    auto room = [](const ZVMatrixStack *s) { return s->depth + 1 < s->maxDepth; };
    return room(held) && (!other || room(other));
}

void zvStateEyeSpaceBegin(bool room)
{
    if (room)
        diff_api.PushMatrix();
    diff_api.LoadIdentity();
}

void zvStateEyeSpaceEnd(bool room, const ZVMatrixStack *reload)
{
    if (room)
        diff_api.PopMatrix();
    else
        sendMatrix(reload->stack + reload->depth);
}

static void afterSend(TransformPass &p, uint32_t *member)
{
    if (p.pass.isSwitch)
        zvStateSwitchRefill(member, p.bits->dirty);
}

// The stack re-send. It starts at the lowest level where the real GL's stack
// (from's) and to's differ, or at the lower depth when only the depths
// differ; kNoLevel when the stacks are alike.
constexpr GLuint kNoLevel = ~0u;

static GLuint firstDifferentLevel(const ZVMatrixStack &from, const ZVMatrixStack &to)
{
    const GLuint low = std::min(from.depth, to.depth);
    for (GLuint k = 0; k <= low; k++)
        if (!zvMatrixIsEqual(from.stack + k, to.stack + k))
            return k;
    return from.depth == to.depth ? kNoLevel : low;
}

// Pops down to level `start`, then from there up: each level loaded unless
// the real GL holds exactly that matrix there already (from's own at the
// start, the pushed copy of the level below above it), and pushed but at the
// top. The diff form copies what the real GL now holds.
static void sendStack(ZVMatrixStack &from, const ZVMatrixStack &to, GLuint start, bool isSwitch)
{
    if (!isSwitch && !zvStateMatrixStackReserve(&from, to.depth))
        return;
    for (GLuint depth = from.depth; depth > start; depth--)
        diff_api.PopMatrix();
    for (GLuint i = start; i <= to.depth; i++) {
        const ZVmatrix *held = i == start ? from.stack + i : (isSwitch ? to.stack : from.stack) + i - 1;
        bool load = !zvMatrixIsEqual(held, to.stack + i);
        if (load)
            sendMatrix(to.stack + i);
        if (!isSwitch)
            from.stack[i] = load ? to.stack[i] : *held;
        if (i < to.depth)
            diff_api.PushMatrix();
    }
    if (!isSwitch) {
        from.depth = to.depth;
        from.top = from.stack + from.depth;
    }
}

// One stack of a mode (of one texture unit for GL_TEXTURE): selectors, then
// the re-send. True when it sent anything.
static bool resendStack(TransformPass &p, ZVMatrixStack &from, const ZVMatrixStack &to, GLenum mode,
                        const GLuint *unit)
{
    if (!from.stack || !to.stack)
        return false;
    const GLuint start = firstDifferentLevel(from, to);
    if (start == kNoLevel)
        return false;
    selectMode(p, mode);
    if (unit)
        selectUnit(p, *unit);
    sendStack(from, to, start, p.pass.isSwitch);
    return true;
}

// The modelview, projection and colour stacks: visited when their member
// holds the target bit or the depths differ.
static void visitStack(TransformPass &p, ZVbitvalue ZVTransformBits::*bit, GLenum mode,
                       ZVMatrixStack ZVTransformState::*stack)
{
    uint32_t *member = p.bits->*bit;
    ZVMatrixStack &from = p.from->*stack;
    const ZVMatrixStack &to = p.to->*stack;
    if (!zvBitsAny(member, p.pass.targetBits) && from.depth == to.depth)
        return;
    if (resendStack(p, from, to, mode, nullptr))
        afterSend(p, member);
    zvBitsClearDirty(member, p.pass.nonTargetBits);
}

// A member over a row of stacks (one per texture unit, the eight program
// matrices): visited when it holds the target bit or some pair of stacks
// differs in depth; `mode` gives the matrix mode of stack i, 0 when the
// stacks cannot be selected, and `units` says the stacks follow the active
// texture unit.
static void visitStackRow(TransformPass &p, uint32_t *member, ZVMatrixStack *from, const ZVMatrixStack *to,
                          GLuint count, GLenum (*mode)(GLuint i, const ZVContext *target), bool units)
{
    bool visit = zvBitsAny(member, p.pass.targetBits);
    for (GLuint i = 0; i < count; i++)
        visit = visit || from[i].depth != to[i].depth;
    if (!visit)
        return;
    bool sent = false;
    for (GLuint i = 0; i < count; i++)
        if (const GLenum m = mode(i, p.pass.toCtx))
            sent = resendStack(p, from[i], to[i], m, units ? &i : nullptr) || sent;
    if (sent)
        afterSend(p, member);
    zvBitsClearDirty(member, p.pass.nonTargetBits);
}

// One texture stack per unit both contexts have; a unit selected on the way
// is put back afterwards.
static void visitTextureStacks(TransformPass &p)
{
    const GLuint units = std::min(textureStackCount(p.pass.fromCtx), textureStackCount(p.pass.toCtx));
    visitStackRow(p, p.bits->textureMatrix, p.from->textureStack, p.to->textureStack, units,
                  [](GLuint, const ZVContext *) -> GLenum { return GL_TEXTURE; }, true);
    // The diff ends on the to-context's unit, which the from-context then
    // holds; the switch puts back the unit the real GL had, which the
    // texture group's switch brings to the target's.
    if (p.unitSelected)
        selectUnit(p, (p.pass.isSwitch ? p.pass.fromCtx : p.pass.toCtx)->texture.activeUnit);
}

// The eight program-matrix stacks, each selected by its own matrix mode:
// the enums of the vertex-program extension the target context has (the
// real GL has the same); without one no program matrix exists.
static GLenum programMatrixMode(GLuint i, const ZVContext *target)
{
    const ZVExtensionState &ext = target->extensions;
    return ext.ARB_vertex_program ? GL_MATRIX0_ARB + i : ext.NV_vertex_program ? GL_MATRIX0_NV + i : 0;
}

static void visitProgramStacks(TransformPass &p)
{
    visitStackRow(p, p.bits->programMatrix, p.from->programStack, p.to->programStack, ZV_MAX_PROGRAM_MATRICES,
                  programMatrixMode, false);
}

static bool planesDiffer(const GLdouble a[4], const GLdouble b[4])
{
    for (int k = 0; k < 4; k++)
        if (!(a[k] == b[k]))
            return true;
    return false;
}

// The clip planes are eye-space values: the real GL still holds the
// from-context's modelview stack here (it is sent after them).
static void visitClipPlanes(TransformPass &p)
{
    uint32_t *member = p.bits->clipPlane;
    if (!zvBitsAny(member, p.pass.targetBits))
        return;
    bool differ = false;
    for (int i = 0; i < ZV_MAX_CLIP_PLANES; i++)
        differ = differ || planesDiffer(p.from->clipPlane[i], p.to->clipPlane[i]);
    if (differ) {
        const ZVMatrixStack &modelview = p.from->modelViewStack;
        const bool room = zvStateEyeSpaceRoom(&modelview, nullptr);
        selectMode(p, GL_MODELVIEW);
        zvStateEyeSpaceBegin(room);
        for (int i = 0; i < ZV_MAX_CLIP_PLANES; i++) {
            if (!planesDiffer(p.from->clipPlane[i], p.to->clipPlane[i]))
                continue;
            diff_api.ClipPlane(GL_CLIP_PLANE0 + GLenum(i), p.to->clipPlane[i]);
            if (!p.pass.isSwitch)
                std::memcpy(p.from->clipPlane[i], p.to->clipPlane[i], sizeof(GLdouble) * 4);
        }
        zvStateEyeSpaceEnd(room, &modelview);
        afterSend(p, member);
    }
    zvBitsClearDirty(member, p.pass.nonTargetBits);
}

static void transformWalk(ZVTransformBits *bits, bool isSwitch, const uint32_t *targetBits, ZVContext *fromCtx,
                          ZVContext *toCtx)
{
    TransformPass p;
    zvDiffPassInit(&p.pass, isSwitch, targetBits, fromCtx, toCtx);
    p.bits = bits;
    p.from = &fromCtx->transform;
    p.to = &toCtx->transform;
    p.mode = p.from->matrixMode;
    p.unit = fromCtx->texture.activeUnit;
    p.unitSelected = false;

    zvDiffMembers<ZVTransformState, ZVTransformBits>(transformMembers, *bits, bits->dirty, *p.from, *p.to, p.pass);
    visitClipPlanes(p);
    visitStack(p, &ZVTransformBits::modelviewMatrix, GL_MODELVIEW, &ZVTransformState::modelViewStack);
    visitStack(p, &ZVTransformBits::projectionMatrix, GL_PROJECTION, &ZVTransformState::projectionStack);
    visitTextureStacks(p);
    // The real GL has a colour matrix only with the imaging subset.
    if (toCtx->extensions.ARB_imaging)
        visitStack(p, &ZVTransformBits::colorMatrix, GL_COLOR, &ZVTransformState::colorStack);
    else
        zvBitsClearDirty(bits->colorMatrix, p.pass.nonTargetBits);
    visitProgramStacks(p);

    p.to->cachedTransformValid = GL_FALSE;
    if (p.mode != p.to->matrixMode) {
        selectMode(p, p.to->matrixMode);
        afterSend(p, bits->matrixMode);
        zvBitsClearDirty(bits->matrixMode, p.pass.nonTargetBits);
    }
    zvBitsClearDirty(bits->dirty, p.pass.nonTargetBits);
    if (!isSwitch) {
        // The from-context now holds what the real GL holds, its selectors too.
        p.from->matrixMode = p.mode;
        fromCtx->texture.activeUnit = p.unit;
        zvStateTransformSelectCurrentStack(fromCtx);
    }
    const ZVTransformState *from = p.from;
    ZV_CHECK(from->modelViewStack.top == from->modelViewStack.stack + from->modelViewStack.depth, ZV_SOURCE_FILE);
    ZV_CHECK(from->projectionStack.top == from->projectionStack.stack + from->projectionStack.depth,
             ZV_SOURCE_FILE);
}

void zvStateTransformDiff(ZVTransformBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    transformWalk(bits, false, targetBits, fromCtx, toCtx);
}

void zvStateTransformSwitch(ZVTransformBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                            ZVContext *toCtx)
{
    transformWalk(bits, true, targetBits, fromCtx, toCtx);
}
