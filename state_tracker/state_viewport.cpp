// The viewport group: viewport, depth range and scissor.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_viewport"

// Writes the fields directly instead of going through the entry points below, so no begin/end
// check, flush or comparison runs, and each bit word is raised for this context's own bitId.
void zvStateViewportInit(ZVContext *ctx)
{
    ZVViewportState *v = &ctx->viewport;
    ZVViewportBits *vb = &stateBits->viewport;
    v->viewportX = 0;
    v->viewportY = 0;
    v->viewportW = 640;
    v->viewportH = 480;
    v->depthNear = 0.0;
    v->depthFar = 1.0;
    // While this is false, the repeat test in zvStateViewport fails, so a first call with exactly
    // 0, 0, 640, 480 is still recorded. The 640x480 above is only a starting value; scissorSet
    // does the same for the scissor box.
    v->viewportSet = GL_FALSE;
    v->scissorTest = GL_FALSE;
    v->scissorX = 0;
    v->scissorY = 0;
    v->scissorW = 640;
    v->scissorH = 480;
    v->scissorSet = GL_FALSE;
    // The transform group's dirty word is raised too, because viewport and depth range changes
    // also mark it.
    for (uint32_t *member : {vb->enable, vb->viewport, vb->scissor, vb->depth, vb->dirty, stateBits->transform.dirty})
        zvBitsOr(member, ctx->bitId);
}

// Needs lo <= hi. With limits -8192 and 8192, -9000 gives -8192 and 100 stays 100.
static GLint clampTo(GLint value, GLint lo, GLint hi) { return value > hi ? hi : (value < lo ? lo : value); }

void ZVAPIENTRY zvStateViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "calling glViewport() between glBegin/glEnd");
    // Must stay ahead of the field writes, so that the flush runs while the old viewport is still
    // in place. It also runs for calls that then fail or change nothing.
    zvStateRunFlush(g);
    if (width < 0 || height < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glViewport(bad width or height)");
        return;
    }
    const GLint maxW = g->limits.maxViewportDims[0];
    const GLint maxH = g->limits.maxViewportDims[1];
    ZVViewportState *v = &g->viewport;
    const GLint vx = clampTo(x, -maxW, maxW), vy = clampTo(y, -maxH, maxH);
    // Only the upper bound is needed, as negative sizes were rejected above; zero is accepted.
    // With a limit of 8192, a width of 10000 is stored as 8192.
    const GLsizei vw = width > maxW ? maxW : width, vh = height > maxH ? maxH : height;
    // Compares the clamped values, so two different oversized requests that clamp to the same
    // rectangle count as a repeat.
    if (zvStateUnchanged(v->viewportSet && v->viewportX == vx && v->viewportY == vy && v->viewportW == vw &&
                             v->viewportH == vh,
                         stateBits->viewport.viewport, g))
        return;
    v->viewportX = vx;
    v->viewportY = vy;
    v->viewportW = vw;
    v->viewportH = vh;
    v->viewportSet = GL_TRUE;
    zvStateMark(stateBits->viewport.viewport, stateBits->viewport.dirty, g);
    zvStateMarkOne(stateBits->transform.dirty, g);
}

// A NaN fails both comparisons and is returned unchanged.
static GLclampd clampUnit(GLclampd value) { return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value); }

void ZVAPIENTRY zvStateDepthRange(GLclampd znear, GLclampd zfar)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glDepthRange called in Begin/End");
    zvStateRunFlush(g);
    // Each end is clamped on its own and their order is not checked, so a reversed range such as
    // 1.0 to 0.0 is kept.
    const GLclampd depthNear = clampUnit(znear), depthFar = clampUnit(zfar);
    // There is no "set" flag here: the initial 0.0 and 1.0 are real values that even a first call
    // is compared with.
    if (zvStateUnchanged(zvStateSameValue(g->viewport.depthNear, depthNear) &&
                             zvStateSameValue(g->viewport.depthFar, depthFar),
                         stateBits->viewport.depth, g))
        return;
    g->viewport.depthNear = depthNear;
    g->viewport.depthFar = depthFar;
    zvStateMark(stateBits->viewport.depth, stateBits->viewport.dirty, g);
    zvStateMarkOne(stateBits->transform.dirty, g);
}

void ZVAPIENTRY zvStateScissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glScissor called in begin/end");
    zvStateRunFlush(g);
    if (width < 0 || height < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glScissor called with negative width/height: %d,%d", width, height);
        return;
    }
    ZVViewportState *v = &g->viewport;
    // The box is compared and stored as given, without the clamping that the viewport gets.
    if (zvStateUnchanged(v->scissorSet && v->scissorX == x && v->scissorY == y && v->scissorW == width &&
                             v->scissorH == height,
                         stateBits->viewport.scissor, g))
        return;
    v->scissorX = x;
    v->scissorY = y;
    v->scissorW = width;
    v->scissorH = height;
    v->scissorSet = GL_TRUE;
    // The transform group is left unmarked, since zvStateViewportApply reads no scissor field.
    zvStateMark(stateBits->viewport.scissor, stateBits->viewport.dirty, g);
}

// Maps p[0] to p[2] in place from the -1 to 1 range to window coordinates, so any divide by w must
// already be done. With a 640x480 viewport at 0, 0 and depth 0 to 1, the point (0, 0, 0) becomes
// (320, 240, 0.5).
void zvStateViewportApply(const ZVViewportState *v, GLfloat *p)
{
    p[0] = static_cast<GLfloat>(v->viewportW) * 0.5f * (p[0] + 1.0f) + static_cast<GLfloat>(v->viewportX);
    p[1] = static_cast<GLfloat>(v->viewportH) * 0.5f * (p[1] + 1.0f) + static_cast<GLfloat>(v->viewportY);
    // Computed in double and narrowed once at the end. A reversed range works as well: with near 1
    // and far 0, -1 maps to 1.
    p[2] = static_cast<GLfloat>((v->depthFar - v->depthNear) * 0.5 * (p[2] + 1.0) + v->depthNear);
}

// Diff and switch: the scissor enable, the scissor box, the viewport, the
// depth range. The two "set" flags stay with their context.
using VS = ZVViewportState;
static const ZVDiffItem<VS> viewportEnableItems[] = {
    zvEnableItem<&VS::scissorTest, GL_SCISSOR_TEST>(),
};
// The four fields form one item because GL takes them in a single call, which sends the whole box
// from the target state.
static const ZVDiffItem<VS> viewportScissorItems[] = {
    zvValueItem<&VS::scissorX, &VS::scissorY, &VS::scissorW, &VS::scissorH>([](const VS &to, const ZVDiffPass &) {
        diff_api.Scissor(to.scissorX, to.scissorY, to.scissorW, to.scissorH);
    }),
};
static const ZVDiffItem<VS> viewportViewportItems[] = {
    zvValueItem<&VS::viewportX, &VS::viewportY, &VS::viewportW, &VS::viewportH>(
        [](const VS &to, const ZVDiffPass &) {
            diff_api.Viewport(to.viewportX, to.viewportY, to.viewportW, to.viewportH);
        }),
};
static const ZVDiffItem<VS> viewportDepthItems[] = {
    zvValueItem<&VS::depthNear, &VS::depthFar>(
        [](const VS &to, const ZVDiffPass &) { diff_api.DepthRange(to.depthNear, to.depthFar); }),
};
// Ties each bit word to the items it guards. Both functions below walk this one table, so a new
// piece of viewport state needs an entry here as well as marking in its setter.
static const ZVDiffMember<VS, ZVViewportBits> viewportMembers[] = {
    {&ZVViewportBits::enable, viewportEnableItems},
    {&ZVViewportBits::scissor, viewportScissorItems},
    {&ZVViewportBits::viewport, viewportViewportItems},
    {&ZVViewportBits::depth, viewportDepthItems},
};

// Differs from zvStateViewportSwitch only in the false passed to zvDiffGroup, where the switch
// passes true.
void zvStateViewportDiff(ZVViewportBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    zvDiffGroup<VS, ZVViewportBits>(viewportMembers, &ZVContext::viewport, bits, false, targetBits, fromCtx, toCtx);
}

void zvStateViewportSwitch(ZVViewportBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    zvDiffGroup<VS, ZVViewportBits>(viewportMembers, &ZVContext::viewport, bits, true, targetBits, fromCtx, toCtx);
}
