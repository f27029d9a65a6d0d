// The line group: smooth and stipple enables, width, stipple pattern.
#include "state/zv_diff_members.h"

// Keeps the line settings of each context and brings the GL from one context's settings to
// another's. The setters change the current context and mark the changed member and the group in
// the shared stateBits. The diff and the switch read the member marks, send only values that
// differ, and clear the target's marks; both run the same template.
#define ZV_SOURCE_FILE "state_tracker/state_line"

void zvStateLineInit(ZVContext *ctx)
{
    ZVLineState *l = &ctx->line;
    ZVLineBits *lb = &stateBits->line;
    l->lineSmooth = GL_FALSE;
    l->lineStipple = GL_FALSE;
    l->width = 1.0f;
    l->pattern = 0xFFFF;
    l->repeat = 1;
    zvBitsOr(lb->enable, ctx->bitId);
    zvBitsOr(lb->width, ctx->bitId);
    zvBitsOr(lb->stipple, ctx->bitId);
    zvBitsOr(lb->dirty, ctx->bitId);
}

void ZVAPIENTRY zvStateLineWidth(GLfloat width)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glLineWidth called in begin/end");
    zvStateRunFlush(g);
    if (width <= 0.0f) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glLineWidth called with size <= 0.0: %f", (double)width);
        return;
    }
    zvStateStore(g->line.width, width, stateBits->line.width, stateBits->line.dirty, g);
}

void ZVAPIENTRY zvStateLineStipple(GLint factor, GLushort pattern)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glLineStipple called in begin/end");
    zvStateRunFlush(g);
    const GLint repeat = factor < 1 ? 1 : (factor > 256 ? 256 : factor);
    if (zvStateUnchanged(g->line.pattern == pattern && g->line.repeat == repeat, stateBits->line.stipple, g))
        return;
    g->line.pattern = pattern;
    g->line.repeat = repeat;
    zvStateMark(stateBits->line.stipple, stateBits->line.dirty, g);
}

// Diff and switch: the members in the order of the bit record. The diff
// leaves the stipple for later while the target has it off.
static const ZVDiffItem<ZVLineState> lineEnableItems[] = {
    zvEnableItem<&ZVLineState::lineSmooth, GL_LINE_SMOOTH>(),
    zvEnableItem<&ZVLineState::lineStipple, GL_LINE_STIPPLE>(),
};
static const ZVDiffItem<ZVLineState> lineWidthItems[] = {
    zvValueItem<&ZVLineState::width>([](const ZVLineState &to, const ZVDiffPass &) { diff_api.LineWidth(to.width); }),
};
static const ZVDiffItem<ZVLineState> lineStippleItems[] = {
    zvValueItem<&ZVLineState::repeat, &ZVLineState::pattern>(
        [](const ZVLineState &to, const ZVDiffPass &) { diff_api.LineStipple(to.repeat, to.pattern); }),
};
static const ZVDiffMember<ZVLineState, ZVLineBits> lineMembers[] = {
    {&ZVLineBits::enable, lineEnableItems},
    {&ZVLineBits::width, lineWidthItems},
    {&ZVLineBits::stipple, lineStippleItems,
     [](const ZVLineState &to, const ZVDiffPass &) -> bool { return to.lineStipple; }},
};

void zvStateLineDiff(ZVLineBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    zvDiffGroup<ZVLineState, ZVLineBits>(lineMembers, &ZVContext::line, bits, false, targetBits, fromCtx, toCtx);
}

void zvStateLineSwitch(ZVLineBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    zvDiffGroup<ZVLineState, ZVLineBits>(lineMembers, &ZVContext::line, bits, true, targetBits, fromCtx, toCtx);
}
