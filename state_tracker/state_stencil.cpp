// The stencil group: one- and two-sided stencil.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_stencil"

void zvStateStencilBufferInit(ZVStencilBufferState *buffer)
{
    buffer->func = GL_ALWAYS;
    buffer->mask = 0xFFFFFFFFu;
    buffer->ref = 0;
    buffer->fail = GL_KEEP;
    buffer->passDepthFail = GL_KEEP;
    buffer->passDepthPass = GL_KEEP;
}

void zvStateStencilInit(ZVContext *ctx)
{
    ZVStencilState *s = &ctx->stencil;
    ZVStencilBits *sb = &stateBits->stencil;
    s->stencilTest = GL_FALSE;
    s->stencilTwoSideEXT = GL_FALSE;
    s->activeStencilFace = GL_FRONT;
    s->clearValue = 0;
    s->writeMask = 0xFFFFFFFFu;
    for (ZVStencilBufferState &b : s->buffers)
        zvStateStencilBufferInit(&b);
    for (uint32_t *m : {sb->dirty, sb->enable, sb->enableTwoSideEXT, sb->activeStencilFace, sb->clearValue,
                        sb->writeMask})
        zvBitsOr(m, ctx->bitId);
    for (ZVStencilBufferRefBits &r : sb->bufferRefs) {
        zvBitsOr(r.func, ctx->bitId);
        zvBitsOr(r.op, ctx->bitId);
    }
}

// ---------------------------------------------------------------------------
// Setters.

static const GLenum kNoFace = ZV_STENCIL_NO_FACE;

// The selection of a face, inlined into the setters.
static inline GLboolean selectionOf(const ZVContext *g, GLenum face, ZVStencilSelection *sel)
{
    switch (face) {
    case kNoFace:
        // The active face alone chooses, whatever the two-side enable says:
        // the back face it selects is the extension's own.
        if (g->stencil.activeStencilFace != GL_FRONT)
            *sel = {ZV_STENCIL_TWO_SIDE_BACK, 1, ZV_STENCIL_REF_TWO_SIDE_BACK};
        else
            *sel = {ZV_STENCIL_FRONT, 2, ZV_STENCIL_REF_BOTH};
        return GL_TRUE;
    case GL_FRONT_AND_BACK: *sel = {ZV_STENCIL_FRONT, 2, ZV_STENCIL_REF_BOTH}; return GL_TRUE;
    case GL_FRONT: *sel = {ZV_STENCIL_FRONT, 1, ZV_STENCIL_REF_FRONT}; return GL_TRUE;
    case GL_BACK: *sel = {ZV_STENCIL_BACK, 1, ZV_STENCIL_REF_BACK}; return GL_TRUE;
    default:
        ZV_STATE_ERROR(GL_INVALID_ENUM, "zvStateStencilBufferGetIdxAndCount");
        return GL_FALSE;
    }
}

GLboolean zvStateStencilBufferGetIdxAndCount(const ZVContext *g, GLenum face, ZVStencilSelection *sel)
{
    return selectionOf(g, face, sel);
}

static void markStencil(uint32_t *member, const ZVContext *g) { zvStateMark(member, stateBits->stencil.dirty, g); }

// Hands every buffer the face selects to set, then marks the selection's member;
// an unknown face (already reported) sets and marks nothing. A call given the
// values the faces hold marks all the same: comparing two faces' three
// values costs more here than the marks it would save.
template <typename Set>
static void setSelectedBuffers(ZVContext *g, GLenum face, ZVbitvalue ZVStencilBufferRefBits::*member, Set set)
{
    ZVStencilSelection sel;
    if (!selectionOf(g, face, &sel))
        return;
    for (int i = sel.first; i < sel.first + sel.count; i++)
        set(g->stencil.buffers[i]);
    markStencil(stateBits->stencil.bufferRefs[sel.ref].*member, g);
}

// The separate forms take no "no face": report it under the entry point's name.
static bool faceGiven(GLenum face, const char *entry)
{
    if (face == kNoFace) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "%s", entry);
        return false;
    }
    return true;
}

static void stencilFunc(GLenum face, GLenum func, GLint ref, GLuint mask)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glStencilFunc called in begin/end");
    zvStateRunFlush(g);
    if (func < GL_NEVER || func > GL_ALWAYS) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glStencilFunc called with bogu func: %d", func);
        return;
    }
    setSelectedBuffers(g, face, &ZVStencilBufferRefBits::func, [&](ZVStencilBufferState &b) {
        b.func = func;
        b.ref = ref;
        b.mask = mask;
    });
}

void ZVAPIENTRY zvStateStencilFunc(GLenum func, GLint ref, GLuint mask) { stencilFunc(kNoFace, func, ref, mask); }

void ZVAPIENTRY zvStateStencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask)
{
    if (faceGiven(face, "zvStateStencilFuncSeparate"))
        stencilFunc(face, func, ref, mask);
}

static bool isStencilOp(GLenum op)
{
    if (op - GL_KEEP <= GL_DECR - GL_KEEP)  // the common run: keep, replace, incr, decr
        return true;
    switch (op) {
    case GL_KEEP:
    case GL_ZERO:
    case GL_REPLACE:
    case GL_INCR:
    case GL_DECR:
    case GL_INVERT:
    case GL_INCR_WRAP:
    case GL_DECR_WRAP: return true;
    default: return false;
    }
}

static void stencilOp(GLenum face, GLenum fail, GLenum zfail, GLenum zpass)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glStencilOp called in begin/end");
    zvStateRunFlush(g);
    if (!isStencilOp(fail) || !isStencilOp(zfail) || !isStencilOp(zpass)) {
        const struct {
            const char *name;
            GLenum op;
        } ops[] = {{"fail", fail}, {"zfail", zfail}, {"zpass", zpass}};
        for (const auto &o : ops) {
            if (!isStencilOp(o.op)) {
                ZV_STATE_ERROR(GL_INVALID_ENUM, "glStencilOp called with bogus %s: %d", o.name, o.op);
                return;
            }
        }
    }
    setSelectedBuffers(g, face, &ZVStencilBufferRefBits::op, [&](ZVStencilBufferState &b) {
        b.fail = fail;
        b.passDepthFail = zfail;
        b.passDepthPass = zpass;
    });
}

void ZVAPIENTRY zvStateStencilOp(GLenum fail, GLenum zfail, GLenum zpass) { stencilOp(kNoFace, fail, zfail, zpass); }

void ZVAPIENTRY zvStateStencilOpSeparate(GLenum face, GLenum fail, GLenum zfail, GLenum zpass)
{
    if (faceGiven(face, "zvStateStencilOpSeparate"))
        stencilOp(face, fail, zfail, zpass);
}

void ZVAPIENTRY zvStateClearStencil(GLint s)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glClearStencil called in begin/end");
    zvStateRunFlush(g);
    zvStateStore(g->stencil.clearValue, s, stateBits->stencil.clearValue, stateBits->stencil.dirty, g);
}

void ZVAPIENTRY zvStateStencilMask(GLuint mask)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glStencilMask called in begin/end");
    zvStateRunFlush(g);
    zvStateStore(g->stencil.writeMask, mask, stateBits->stencil.writeMask, stateBits->stencil.dirty, g);
}

void ZVAPIENTRY zvStateActiveStencilFaceEXT(GLenum face)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (face != GL_FRONT && face != GL_BACK) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "zvStateActiveStencilFaceEXT");
        return;
    }
    g->stencil.activeStencilFace = face;
    markStencil(stateBits->stencil.activeStencilFace, g);
}

// ---------------------------------------------------------------------------
// Diff and switch. The enables and the clear value, then the face records
// (functions, then operations), then the active face, then the write mask.
//
// The face records do not map one member to one call: each pass over the
// four bufferRefs entries picks StencilFunc for equal target faces and
// StencilFuncSeparate otherwise, and keeps track of the face the two-sided
// extension has active, since StencilFunc and StencilOp address the back
// face of that extension while it is GL_BACK.

using S = ZVStencilState;

static const ZVDiffItem<S> stencilEnableItems[] = {
    zvEnableItem<&S::stencilTest, GL_STENCIL_TEST>(),
};
static const ZVDiffItem<S> stencilTwoSideItems[] = {
    zvEnableItem<&S::stencilTwoSideEXT, GL_STENCIL_TEST_TWO_SIDE_EXT>(),
};
static const ZVDiffItem<S> stencilClearItems[] = {
    zvValueItem<&S::clearValue>([](const S &to, const ZVDiffPass &) { diff_api.ClearStencil(to.clearValue); }),
};
// The active face has no call of its own: the face step before it sends it.
static const ZVDiffItem<S> stencilActiveFaceItems[] = {
    zvValueItem<&S::activeStencilFace>([](const S &, const ZVDiffPass &) {}),
};
static const ZVDiffItem<S> stencilWriteMaskItems[] = {
    zvValueItem<&S::writeMask>([](const S &to, const ZVDiffPass &) { diff_api.StencilMask(to.writeMask); }),
};

static const ZVDiffMember<S, ZVStencilBits> stencilHeadMembers[] = {
    {&ZVStencilBits::enable, stencilEnableItems},
    {&ZVStencilBits::enableTwoSideEXT, stencilTwoSideItems},
    {&ZVStencilBits::clearValue, stencilClearItems},
};
static const ZVDiffMember<S, ZVStencilBits> stencilTailMembers[] = {
    {&ZVStencilBits::activeStencilFace, stencilActiveFaceItems},
    {&ZVStencilBits::writeMask, stencilWriteMaskItems},
};

// One pass over the face records: the bufferRefs member it reads, the fields
// it compares and copies, and its combined and per-face calls.
struct ZVStencilFacePass {
    ZVbitvalue ZVStencilBufferRefBits::*member;
    bool (*same)(const ZVStencilBufferState &a, const ZVStencilBufferState &b);
    void (*copy)(ZVStencilBufferState &a, const ZVStencilBufferState &b);
    void (*sendBoth)(const ZVStencilBufferState &to);
    void (*sendFace)(GLenum face, const ZVStencilBufferState &to);
};

static const ZVStencilFacePass stencilFacePasses[] = {
    {&ZVStencilBufferRefBits::func,
     [](const ZVStencilBufferState &a, const ZVStencilBufferState &b) {
         return a.func == b.func && a.ref == b.ref && a.mask == b.mask;
     },
     [](ZVStencilBufferState &a, const ZVStencilBufferState &b) {
         a.func = b.func;
         a.ref = b.ref;
         a.mask = b.mask;
     },
     [](const ZVStencilBufferState &to) { diff_api.StencilFunc(to.func, to.ref, to.mask); },
     [](GLenum face, const ZVStencilBufferState &to) { diff_api.StencilFuncSeparate(face, to.func, to.ref, to.mask); }},
    {&ZVStencilBufferRefBits::op,
     [](const ZVStencilBufferState &a, const ZVStencilBufferState &b) {
         return a.fail == b.fail && a.passDepthFail == b.passDepthFail && a.passDepthPass == b.passDepthPass;
     },
     [](ZVStencilBufferState &a, const ZVStencilBufferState &b) {
         a.fail = b.fail;
         a.passDepthFail = b.passDepthFail;
         a.passDepthPass = b.passDepthPass;
     },
     [](const ZVStencilBufferState &to) { diff_api.StencilOp(to.fail, to.passDepthFail, to.passDepthPass); },
     [](GLenum face, const ZVStencilBufferState &to) {
         diff_api.StencilOpSeparate(face, to.fail, to.passDepthFail, to.passDepthPass);
     }},
};

// What one walk over the face records knows: the two records, the bits, the
// pass and the face the real GL has active.
struct ZVStencilFaceWalk {
    ZVStencilBits *bits;
    S *from;
    const S *to;
    const ZVDiffPass *pass;
    GLenum trackedFace;
};

// Makes `face` the active face of the two-sided extension if it is not.
static void stencilTrackFace(ZVStencilFaceWalk &w, GLenum face)
{
    if (w.trackedFace == face)
        return;
    diff_api.ActiveStencilFaceEXT(face);
    w.trackedFace = face;
}

// A call for entry `ref` of a pass: the front face made active, then the
// combined call with the target's buffer `src` or the per-face call, then
// the copy into the source buffers `first`..`first + count - 1` (diff) or
// the member refilled (switch).
static void stencilSend(ZVStencilFaceWalk &w, const ZVStencilFacePass &p, int ref, GLenum face, int src, int first,
                        int count)
{
    stencilTrackFace(w, GL_FRONT);
    if (face == GL_FRONT_AND_BACK)
        p.sendBoth(w.to->buffers[src]);
    else
        p.sendFace(face, w.to->buffers[src]);
    if (w.pass->isSwitch) {
        zvStateSwitchRefill(w.bits->bufferRefs[ref].*p.member, w.bits->dirty);
        // A combined call sent for one face's entry wrote both faces: the
        // both-faces entry then brings each face back on the way home.
        if (face == GL_FRONT_AND_BACK && ref != ZV_STENCIL_REF_BOTH)
            zvStateSwitchRefill(w.bits->bufferRefs[ZV_STENCIL_REF_BOTH].*p.member, w.bits->dirty);
        return;
    }
    for (int i = first; i < first + count; i++)
        p.copy(w.from->buffers[i], w.to->buffers[i]);
}

// Whether the pass visits entry `ref`; the entry is cleared for the target
// bits either way once the caller is done with it.
static bool stencilEntryVisited(const ZVStencilFaceWalk &w, const ZVStencilFacePass &p, int ref)
{
    return zvBitsAny(w.bits->bufferRefs[ref].*p.member, w.pass->targetBits);
}

static void stencilFacePass(ZVStencilFaceWalk &w, const ZVStencilFacePass &p)
{
    const ZVStencilBufferState *from = w.from->buffers;
    const ZVStencilBufferState *to = w.to->buffers;
    const bool frontSame = p.same(from[ZV_STENCIL_FRONT], to[ZV_STENCIL_FRONT]);
    const bool backSame = p.same(from[ZV_STENCIL_BACK], to[ZV_STENCIL_BACK]);
    const bool targetFacesEqual = p.same(to[ZV_STENCIL_FRONT], to[ZV_STENCIL_BACK]);
    bool frontSent = false, backSent = false;

    // Both faces: one combined call for equal target faces, otherwise each
    // face that differs on its own.
    if (stencilEntryVisited(w, p, ZV_STENCIL_REF_BOTH) && !(frontSame && backSame)) {
        if (targetFacesEqual) {
            stencilSend(w, p, ZV_STENCIL_REF_BOTH, GL_FRONT_AND_BACK, ZV_STENCIL_FRONT, ZV_STENCIL_FRONT, 2);
            frontSent = backSent = true;
        } else {
            if (!frontSame) {
                stencilSend(w, p, ZV_STENCIL_REF_BOTH, GL_FRONT, ZV_STENCIL_FRONT, ZV_STENCIL_FRONT, 1);
                frontSent = true;
            }
            if (!backSame) {
                stencilSend(w, p, ZV_STENCIL_REF_BOTH, GL_BACK, ZV_STENCIL_BACK, ZV_STENCIL_BACK, 1);
                backSent = true;
            }
        }
    }

    // The front and the back face alone, mirrors of each other.
    const struct {
        int ref;
        bool same;
        bool *sent;
        GLenum face;
        int buffer;
    } faces[] = {
        {ZV_STENCIL_REF_FRONT, frontSame, &frontSent, GL_FRONT, ZV_STENCIL_FRONT},
        {ZV_STENCIL_REF_BACK, backSame, &backSent, GL_BACK, ZV_STENCIL_BACK},
    };
    for (const auto &f : faces) {
        if (!stencilEntryVisited(w, p, f.ref) || f.same)
            continue;
        if (targetFacesEqual && !(frontSent && backSent)) {
            stencilSend(w, p, f.ref, GL_FRONT_AND_BACK, ZV_STENCIL_FRONT, ZV_STENCIL_FRONT, 2);
            frontSent = backSent = true;
        } else if (!targetFacesEqual && !*f.sent) {
            stencilSend(w, p, f.ref, f.face, f.buffer, f.buffer, 1);
            *f.sent = true;
        }
    }

    // The two-sided back face, reached with the combined call while the
    // extension's back face is active.
    const int twoSide = ZV_STENCIL_TWO_SIDE_BACK;
    if (stencilEntryVisited(w, p, ZV_STENCIL_REF_TWO_SIDE_BACK) && !p.same(from[twoSide], to[twoSide])) {
        stencilTrackFace(w, GL_BACK);
        p.sendBoth(to[twoSide]);
        if (w.pass->isSwitch)
            zvStateSwitchRefill(w.bits->bufferRefs[ZV_STENCIL_REF_TWO_SIDE_BACK].*p.member, w.bits->dirty);
        else
            p.copy(w.from->buffers[twoSide], to[twoSide]);
    }

    for (ZVStencilBufferRefBits &r : w.bits->bufferRefs)
        zvBitsClearDirty(r.*p.member, w.pass->nonTargetBits);
}

static void stencilDiffSwitch(ZVStencilBits *bits, bool isSwitch, const uint32_t *targetBits, ZVContext *fromCtx,
                              ZVContext *toCtx)
{
    ZVDiffPass pass;
    zvDiffPassInit(&pass, isSwitch, targetBits, fromCtx, toCtx);
    S &from = fromCtx->stencil;
    const S &to = toCtx->stencil;
    zvDiffMembers<S, ZVStencilBits>(stencilHeadMembers, *bits, bits->dirty, from, to, pass);

    ZVStencilFaceWalk walk = {bits, &from, &to, &pass, from.activeStencilFace};
    for (const ZVStencilFacePass &p : stencilFacePasses)
        stencilFacePass(walk, p);
    // Leave the real GL with the target's active face.
    if (walk.trackedFace != to.activeStencilFace) {
        diff_api.ActiveStencilFaceEXT(to.activeStencilFace);
        if (isSwitch)
            zvStateSwitchRefill(bits->activeStencilFace, bits->dirty);
        else
            from.activeStencilFace = to.activeStencilFace;
    }

    zvDiffMembers<S, ZVStencilBits>(stencilTailMembers, *bits, bits->dirty, from, to, pass);
    zvBitsClearDirty(bits->dirty, pass.nonTargetBits);
}

void zvStateStencilDiff(ZVStencilBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    stencilDiffSwitch(bits, false, targetBits, fromCtx, toCtx);
}

void zvStateStencilSwitch(ZVStencilBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    stencilDiffSwitch(bits, true, targetBits, fromCtx, toCtx);
}
