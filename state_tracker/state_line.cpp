// The line group: smooth and stipple enables, width, stipple pattern.
#include "zv_state.h"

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
    // Comes before the argument check, so a rejected width still flushes.
    zvStateRunFlush(g);
    if (width <= 0.0f) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glLineWidth called with size <= 0.0: %f", (double)width);
        return;
    }
    g->line.width = width;
    zvStateMark(stateBits->line.width, stateBits->line.dirty, g);
}

void ZVAPIENTRY zvStateLineStipple(GLint factor, GLushort pattern)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glLineStipple called in begin/end");
    zvStateRunFlush(g);
    g->line.pattern = pattern;
    // Out-of-range factors are clamped without an error: 0 becomes 1 and 300 becomes 256.
    g->line.repeat = factor < 1 ? 1 : (factor > 256 ? 256 : factor);
    zvStateMark(stateBits->line.stipple, stateBits->line.dirty, g);
}

// The diff form (Switch false) brings the GL from `from` to `to` and copies
// what it sent into `from`; the switch form leaves `from` alone and marks
// every member it sent for all contexts.
template <bool Switch>
static void lineDiffOrSwitch(ZVLineBits *b, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    ZVLineState *from = &fromCtx->line;
    const ZVLineState *to = &toCtx->line;
    ZVbitvalue nonTargetBits;
    zvBitsComplement(nonTargetBits, targetBits);

    // Must run before the member's zvBitsClearDirty: the refill marks every context, the target
    // included, and the clear then takes the target out again.
    auto sent = [&](uint32_t *member) {
        if (Switch)
            zvStateSwitchRefill(member, b->dirty);
    };

    if (zvBitsAny(b->enable, targetBits)) {
        if (from->lineSmooth != to->lineSmooth) {
            zvStateDiffSetEnable(GL_LINE_SMOOTH, to->lineSmooth);
            if (!Switch)
                from->lineSmooth = to->lineSmooth;
            sent(b->enable);
        }
        if (from->lineStipple != to->lineStipple) {
            zvStateDiffSetEnable(GL_LINE_STIPPLE, to->lineStipple);
            if (!Switch)
                from->lineStipple = to->lineStipple;
            sent(b->enable);
        }
        zvBitsClearDirty(b->enable, nonTargetBits);
    }
    if (zvBitsAny(b->width, targetBits)) {
        if (zvStateFloatsDiffer(from->width, to->width)) {
            diff_api.LineWidth(to->width);
            if (!Switch)
                from->width = to->width;
            sent(b->width);
        }
        zvBitsClearDirty(b->width, nonTargetBits);
    }
    // The diff leaves the stipple for later while the target has it off.
    if ((Switch || to->lineStipple) && zvBitsAny(b->stipple, targetBits)) {
        // One GL call carries both values, so a change of either sends both.
        if (from->repeat != to->repeat || from->pattern != to->pattern) {
            diff_api.LineStipple(to->repeat, to->pattern);
            if (!Switch) {
                from->repeat = to->repeat;
                from->pattern = to->pattern;
            }
            sent(b->stipple);
        }
        // Not reached when the diff skips a disabled stipple, so the target's mark stays and a
        // diff after stippling is enabled can still send the pattern.
        zvBitsClearDirty(b->stipple, nonTargetBits);
    }
    // Comes last, because each refill in the switch form also marks the group.
    zvBitsClearDirty(b->dirty, nonTargetBits);
}

void zvStateLineDiff(ZVLineBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    lineDiffOrSwitch<false>(bits, targetBits, fromCtx, toCtx);
}

void zvStateLineSwitch(ZVLineBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    lineDiffOrSwitch<true>(bits, targetBits, fromCtx, toCtx);
}
