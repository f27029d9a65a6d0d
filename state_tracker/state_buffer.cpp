// The buffer group: colour buffer and depth state: alpha test, depth, blending, logic op, draw and read buffers, masks, clear values.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_buffer"

// Pointers to members let zvStateBufferInit reach each record of the group in a single loop, the
// group's dirty record included. The order has no effect here, as each record is ORed on its own;
// the order of GL calls comes from bufferMembers.
static ZVbitvalue ZVBufferBits::*const bufferBitMembers[] = {
    &ZVBufferBits::dirty,         &ZVBufferBits::enable,         &ZVBufferBits::alphaFunc,
    &ZVBufferBits::depthFunc,     &ZVBufferBits::blendFunc,      &ZVBufferBits::logicOp,
    &ZVBufferBits::indexLogicOp,  &ZVBufferBits::drawBuffer,     &ZVBufferBits::readBuffer,
    &ZVBufferBits::indexMask,     &ZVBufferBits::colorWriteMask, &ZVBufferBits::clearColor,
    &ZVBufferBits::clearIndex,    &ZVBufferBits::clearDepth,     &ZVBufferBits::clearAccum,
    &ZVBufferBits::depthMask,     &ZVBufferBits::blendColor,     &ZVBufferBits::blendEquation,
    &ZVBufferBits::blendFuncSeparate,
};
// Compares counts: the size of the table against the number of ZVbitvalue records that fit in
// ZVBufferBits. Adding a record to the struct stops the build until the table has another entry,
// so a new context can't start with that record unmarked.
static_assert(sizeof bufferBitMembers / sizeof bufferBitMembers[0] == sizeof(ZVBufferBits) / sizeof(ZVbitvalue),
              "every member of the bits is initialised");

static void setRGBA(GLfloat *dst, GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    dst[0] = r;
    dst[1] = g;
    dst[2] = b;
    dst[3] = a;
}

// Fills the context's own copy with GL's initial values and then marks the whole group for it. No
// GL call is made here. stateBits must exist already, since the closing loop writes through it.
void zvStateBufferInit(ZVContext *ctx)
{
    ZVBufferState *b = &ctx->buffer;
    b->depthTest = GL_FALSE;
    b->blend = GL_FALSE;
    b->alphaTest = GL_FALSE;
    b->logicOp = GL_FALSE;
    b->indexLogicOp = GL_FALSE;
    // Dithering and depth writes are the two switches that GL starts as on; the tests, blending
    // and both logic ops start off.
    b->dither = GL_TRUE;
    b->depthMask = GL_TRUE;
    b->alphaTestFunc = GL_ALWAYS;
    b->alphaTestRef = 0.0f;
    b->depthFunc = GL_LESS;
    // One times source plus zero times destination gives the plain source colour, so turning
    // blending on with these factors changes nothing by itself. Alpha starts with the same pair,
    // so a diff can send it as a plain BlendFunc.
    b->blendSrcRGB = GL_ONE;
    b->blendDstRGB = GL_ZERO;
    b->blendSrcA = GL_ONE;
    b->blendDstA = GL_ZERO;
    b->logicOpMode = GL_COPY;
    // GL_BACK is GL's initial value for a double-buffered context, and it lies in the range of
    // window-system buffers that selectBuffer accepts.
    b->drawBuffer = GL_BACK;
    b->readBuffer = GL_BACK;
    // All bits set leaves each bit of a colour index writable.
    b->indexWriteMask = 0xFFFFFFFFu;
    for (GLboolean &m : b->colorWriteMask)
        m = GL_TRUE;
    setRGBA(b->colorClearValue, 0.0f, 0.0f, 0.0f, 0.0f);
    b->indexClearValue = 0.0f;
    // 1.0 is the far end of the depth range, so with GL_LESS a nearer fragment passes after a
    // clear.
    b->depthClearValue = 1.0f;
    setRGBA(b->accumClearValue, 0.0f, 0.0f, 0.0f, 0.0f);
    setRGBA(b->blendColor, 0.0f, 0.0f, 0.0f, 0.0f);
    b->blendEquation = GL_FUNC_ADD;
    b->width = 640;
    b->height = 480;
    b->storedWidth = 0;
    b->storedHeight = 0;
    b->frontImage = nullptr;
    b->backImage = nullptr;
    // ORs the context's bit in, so the bits that other contexts have in the same shared records
    // stay as they are.
    for (ZVbitvalue ZVBufferBits::*m : bufferBitMembers)
        zvBitsOr(stateBits->buffer.*m, ctx->bitId);
}

// ---------------------------------------------------------------------------
// Setters.

// Replaces a value below lo by lo and one above hi by hi; a NaN stays.
static GLfloat clampToRange(GLfloat v, GLfloat lo, GLfloat hi)
{
    // Both comparisons are false for a NaN, which is why it falls through to v. With limits -1 and
    // 1, 1.5 gives 1, -3 gives -1 and 0.25 stays.
    return v < lo ? lo : (v > hi ? hi : v);
}

// GL numbers its eight comparison functions consecutively, from GL_NEVER (0x0200) to GL_ALWAYS
// (0x0207), so a range test covers them all.
static bool isCompareFunc(GLenum func) { return func >= GL_NEVER && func <= GL_ALWAYS; }

// Hands over the group's dirty record together with the member's own, so a setter names just its
// member and can't forget the other. Setters call it after they have stored the value.
static void markBuffer(ZVbitvalue ZVBufferBits::*member, const ZVContext *g)
{
    zvStateMark(stateBits->buffer.*member, stateBits->buffer.dirty, g);
}

// Whether g holds a setter's values already: then it stores and marks
// nothing (zvStateHeld).
static bool bufferHeld(bool same, ZVbitvalue ZVBufferBits::*member, const ZVContext *g)
{
    return zvStateUnchanged(same, stateBits->buffer.*member, g);
}

// Whether a stored colour is (r, g, b, a) to the bit.
static bool sameRGBA(const GLfloat *c, GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    // Plain == would take 0.0 and -0.0 for the same value and a NaN for different from itself, so
    // it can't tell whether the bits are equal.
    return zvStateSameValue(c[0], r) && zvStateSameValue(c[1], g) && zvStateSameValue(c[2], b) &&
           zvStateSameValue(c[3], a);
}

// Shows the pattern of the setters that guard several fields: flush before any field is written,
// reject bad arguments, return early if the values are held, then store and mark. A rejected
// function leaves both the function and the reference as they were.
void ZVAPIENTRY zvStateAlphaFunc(GLenum func, GLclampf ref)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glAlphaFunc called in begin/end");
    zvStateRunFlush(g);
    if (!isCompareFunc(func)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glAlphaFunc:  Invalid func: %d", func);
        return;
    }
    // Function and reference share one member because one GL call carries both. A change of the
    // reference alone therefore marks alphaFunc and has the pair sent again.
    if (bufferHeld(g->buffer.alphaTestFunc == func && zvStateSameValue(g->buffer.alphaTestRef, ref),
                   &ZVBufferBits::alphaFunc, g))
        return;
    g->buffer.alphaTestFunc = func;
    // Kept as given, as GL keeps it for colour buffers of floating point;
    // GL clamps it where it clamps fragment colours.
    g->buffer.alphaTestRef = ref;
    markBuffer(&ZVBufferBits::alphaFunc, g);
}

void ZVAPIENTRY zvStateDepthFunc(GLenum func)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glDepthFunc called in begin/end");
    zvStateRunFlush(g);
    if (!isCompareFunc(func)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glDepthFunc:  Invalid func: %d", func);
        return;
    }
    // A setter with a single field leaves the comparing, storing and marking to zvStateStore,
    // which gets the field, the new value, the member and the group's dirty record.
    zvStateStore(g->buffer.depthFunc, func, stateBits->buffer.depthFunc, stateBits->buffer.dirty, g);
}

// One blend factor of a call: its argument name and its value. Every
// factor is valid as source and destination alike: GL_ZERO, GL_ONE, the
// colour factors from GL_SRC_COLOR to GL_SRC_ALPHA_SATURATE and, with the
// blend-colour extension, the four constant factors.
struct ZVBlendFactorCheck {
    // Goes into the error text, so that the application can tell which argument was refused.
    const char *name;
    GLenum factor;
};

static bool blendFactorValid(const ZVContext *g, GLenum factor)
{
    // GL_ZERO and GL_ONE are 0 and 1, far from the consecutive colour factors 0x0300 to 0x0308, so
    // they need tests of their own.
    if (factor == GL_ZERO || factor == GL_ONE || (factor >= GL_SRC_COLOR && factor <= GL_SRC_ALPHA_SATURATE))
        return true;
    // The four constant factors are consecutive too, 0x8001 to 0x8004. Without the extension they
    // are refused like any unknown value.
    return g->extensions.EXT_blend_color && factor >= GL_CONSTANT_COLOR && factor <= GL_ONE_MINUS_CONSTANT_ALPHA;
}

// Checks the factors in order; the first invalid one is reported.
static bool blendFactorsValid(const char *call, std::span<const ZVBlendFactorCheck> checks, const ZVContext *g)
{
    for (const ZVBlendFactorCheck &c : checks) {
        if (!blendFactorValid(g, c.factor)) {
            ZV_STATE_ERROR(GL_INVALID_ENUM, "Invalid %s passed to %s: %d", c.name, call, c.factor);
            // Stopping here keeps a call to one error even if several factors are bad: with both
            // arguments of glBlendFunc invalid, just sfactor is named.
            return false;
        }
    }
    return true;
}

// The alpha factors have to be compared even for glBlendFunc. Suppose a separate call left RGB at
// (GL_ONE, GL_ZERO) and alpha at (GL_SRC_ALPHA, GL_ZERO): glBlendFunc(GL_ONE, GL_ZERO) matches the
// RGB pair but must still reset alpha.
static bool sameBlendFactors(const ZVBufferState *b, GLenum srcRGB, GLenum dstRGB, GLenum srcA, GLenum dstA)
{
    return b->blendSrcRGB == srcRGB && b->blendDstRGB == dstRGB && b->blendSrcA == srcA && b->blendDstA == dstA;
}

// Both blend-function setters write through here, so the four fields change together and no old
// alpha factor is left beside a new colour factor.
static void storeBlendFactors(ZVBufferState *b, GLenum srcRGB, GLenum dstRGB, GLenum srcA, GLenum dstA)
{
    b->blendSrcRGB = srcRGB;
    b->blendDstRGB = dstRGB;
    b->blendSrcA = srcA;
    b->blendDstA = dstA;
}

// Uses its two factors for colour and alpha alike: (GL_SRC_ALPHA, GL_ONE) puts GL_SRC_ALPHA in
// both source fields and GL_ONE in both destination fields. This equality is what lets
// blendFuncItems choose the shorter call later.
void ZVAPIENTRY zvStateBlendFunc(GLenum sfactor, GLenum dfactor)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glBlendFunc called in begin/end");
    zvStateRunFlush(g);
    const ZVBlendFactorCheck checks[] = {
        {"sfactor", sfactor},
        {"dfactor", dfactor},
    };
    if (!blendFactorsValid("glBlendFunc", checks, g))
        return;
    if (bufferHeld(sameBlendFactors(&g->buffer, sfactor, dfactor, sfactor, dfactor), &ZVBufferBits::blendFunc, g))
        return;
    storeBlendFactors(&g->buffer, sfactor, dfactor, sfactor, dfactor);
    markBuffer(&ZVBufferBits::blendFunc, g);
}

// Writes the same four fields as zvStateBlendFunc but marks a different member, blendFuncSeparate.
// The diff therefore has a row for each member, and both rows compare all four fields.
void ZVAPIENTRY zvStateBlendFuncSeparateEXT(GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorA, GLenum dfactorA)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "BlendFuncSeparateEXT called inside a Begin/End");
    zvStateRunFlush(g);
    // The order decides which error is seen: both source factors come before the destination ones,
    // so an invalid sfactorA is reported ahead of an invalid dfactorRGB.
    const ZVBlendFactorCheck checks[] = {
        {"sfactorRGB", sfactorRGB},
        {"sfactorA", sfactorA},
        {"dfactorRGB", dfactorRGB},
        {"dfactorA", dfactorA},
    };
    if (!blendFactorsValid("glBlendFuncSeparateEXT", checks, g))
        return;
    if (bufferHeld(sameBlendFactors(&g->buffer, sfactorRGB, dfactorRGB, sfactorA, dfactorA),
                   &ZVBufferBits::blendFuncSeparate, g))
        return;
    storeBlendFactors(&g->buffer, sfactorRGB, dfactorRGB, sfactorA, dfactorA);
    markBuffer(&ZVBufferBits::blendFuncSeparate, g);
}

void ZVAPIENTRY zvStateBlendColorEXT(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "BlendColorEXT called inside a Begin/End");
    if (bufferHeld(sameRGBA(g->buffer.blendColor, red, green, blue, alpha), &ZVBufferBits::blendColor, g))
        return;
    setRGBA(g->buffer.blendColor, red, green, blue, alpha);
    markBuffer(&ZVBufferBits::blendColor, g);
}

void ZVAPIENTRY zvStateBlendEquationEXT(GLenum mode)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "BlendEquationEXT called inside a Begin/End");
    switch (mode) {
    case GL_FUNC_ADD:
    case GL_MIN:
    case GL_MAX:
    case GL_FUNC_SUBTRACT:
    case GL_FUNC_REVERSE_SUBTRACT:
        break;
    // GL_LOGIC_OP counts as a blend equation just with its extension. Without it the case falls
    // through to the default and gets the same error as an unknown mode, so the default must stay
    // directly below.
    case GL_LOGIC_OP:
        if (g->extensions.EXT_blend_logic_op)
            break;
        [[fallthrough]];
    default:
        ZV_STATE_ERROR(GL_INVALID_ENUM, "BlendEquationEXT: mode called with illegal parameter: 0x%x", mode);
        return;
    }
    zvStateStore(g->buffer.blendEquation, mode, stateBits->buffer.blendEquation, stateBits->buffer.dirty, g);
}

void ZVAPIENTRY zvStateLogicOp(GLenum opcode)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glLogicOp called in begin/end");
    zvStateRunFlush(g);
    // The sixteen opcodes are consecutive, from GL_CLEAR (0x1500) to GL_SET (0x150F), so two
    // comparisons are enough.
    if (opcode < GL_CLEAR || opcode > GL_SET) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glLogicOp called with bogus opcode: %d", opcode);
        return;
    }
    // Two members guard the one value: both must be held.
    if (bufferHeld(g->buffer.logicOpMode == opcode, &ZVBufferBits::logicOp, g) &&
        zvStateHeld(stateBits->buffer.indexLogicOp, g))
        return;
    g->buffer.logicOpMode = opcode;
    // Both members are marked because colour and index logic op share this one opcode, and their
    // rows in bufferMembers use the same items.
    markBuffer(&ZVBufferBits::logicOp, g);
    markBuffer(&ZVBufferBits::indexLogicOp, g);
}

// Draw and read buffer, twins: the call's name, the field and member of the
// window-system framebuffer's buffer, and which framebuffer object binding
// they look at.
struct ZVBufferSelect {
    const char *call;
    // Written just while no framebuffer object is bound for the direction; otherwise the mode goes
    // into the object itself.
    GLenum ZVBufferState::*field;
    // The record marked together with field. A mode stored in a framebuffer object doesn't touch
    // it.
    ZVbitvalue ZVBufferBits::*member;
    bool draw;
};

static const ZVBufferSelect drawBufferSelect = {"glDrawBuffer", &ZVBufferState::drawBuffer,
                                                &ZVBufferBits::drawBuffer, true};
static const ZVBufferSelect readBufferSelect = {"glReadBuffer", &ZVBufferState::readBuffer,
                                                &ZVBufferBits::readBuffer, false};

// The draw (read) buffer field of the framebuffer object bound for drawing
// (reading), or null while the window-system framebuffer is bound.
static GLenum *boundFramebufferBuffer(ZVContext *g, bool draw)
{
    ZVFramebufferObject *fb = draw ? g->framebufferobject.drawFB : g->framebufferobject.readFB;
    if (!fb)
        return nullptr;
    // Points into the framebuffer object itself, so what the caller writes through it changes the
    // object and not the context's buffer state. The object keeps ownership.
    return draw ? &fb->drawBuffer : &fb->readBuffer;
}

// Does the work of both glDrawBuffer and glReadBuffer. The mode must suit what is bound:
// window-system buffers need no framebuffer object, colour attachments need one, GL_NONE goes with
// either and other values are an invalid enum. An error leaves the old selection in place.
static void selectBuffer(const ZVBufferSelect &s, GLenum mode)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    // Written out in full because the message takes the call's name from s.
    if (g->current.insideBeginEnd) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "%s called in begin/end", s.call);
        return;
    }
    zvStateRunFlush(g);
    // Looked up before the mode is checked, since the binding decides which of the two ranges is
    // allowed and where the mode is stored.
    GLenum *fbBuffer = boundFramebufferBuffer(g, s.draw);
    if (mode == GL_NONE) {
        // always accepted
    } else if (mode >= GL_FRONT_LEFT && mode <= GL_AUX3) {
        // The range GL_FRONT_LEFT to GL_AUX3 also holds GL_FRONT, GL_BACK and GL_LEFT. GL_BACK is
        // thus a known mode, but with a framebuffer object bound it is an invalid operation, not
        // an invalid enum.
        if (fbBuffer) {
            ZV_STATE_ERROR(GL_INVALID_OPERATION, "%s invalid mode while fbo is active", s.call);
            return;
        }
    } else if (mode >= GL_COLOR_ATTACHMENT0_EXT && mode <= GL_COLOR_ATTACHMENT15_EXT) {
        // The reverse case: an attachment names part of a framebuffer object, so
        // GL_COLOR_ATTACHMENT0_EXT has nothing to refer to while the window-system framebuffer is
        // bound.
        if (!fbBuffer) {
            ZV_STATE_ERROR(GL_INVALID_OPERATION, "%s invalid mode while fbo is inactive", s.call);
            return;
        }
    } else {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "%s called with bogus mode: %d", s.call, mode);
        return;
    }
    // The selection belongs to the object, so the function returns without marking this group. The
    // window-system value in g->buffer survives and applies again once the object is unbound.
    if (fbBuffer) {
        *fbBuffer = mode;
        return;
    }
    g->buffer.*(s.field) = mode;
    markBuffer(s.member, g);
}

void ZVAPIENTRY zvStateDrawBuffer(GLenum mode) { selectBuffer(drawBufferSelect, mode); }

void ZVAPIENTRY zvStateReadBuffer(GLenum mode) { selectBuffer(readBufferSelect, mode); }

void ZVAPIENTRY zvStateIndexMask(GLuint mask)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glIndexMask called in begin/end");
    zvStateRunFlush(g);
    zvStateStore(g->buffer.indexWriteMask, mask, stateBits->buffer.indexMask, stateBits->buffer.dirty, g);
}

void ZVAPIENTRY zvStateColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glColorMask called in begin/end");
    zvStateRunFlush(g);
    GLboolean *m = g->buffer.colorWriteMask;
    // The four flags are one unit under one member, as glColorMask sets them together: changing
    // alpha alone has all four sent again.
    if (bufferHeld(m[0] == red && m[1] == green && m[2] == blue && m[3] == alpha, &ZVBufferBits::colorWriteMask, g))
        return;
    m[0] = red;
    m[1] = green;
    m[2] = blue;
    m[3] = alpha;
    markBuffer(&ZVBufferBits::colorWriteMask, g);
}

void ZVAPIENTRY zvStateClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glClearColor called in begin/end");
    zvStateRunFlush(g);
    // Kept as given, as the blend colour and the alpha reference are: GL
    // clears colour buffers of floating point with the values themselves.
    if (bufferHeld(sameRGBA(g->buffer.colorClearValue, red, green, blue, alpha), &ZVBufferBits::clearColor, g))
        return;
    setRGBA(g->buffer.colorClearValue, red, green, blue, alpha);
    markBuffer(&ZVBufferBits::clearColor, g);
}

void ZVAPIENTRY zvStateClearIndex(GLfloat c)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glClearIndex called in begin/end");
    zvStateStore(g->buffer.indexClearValue, c, stateBits->buffer.clearIndex, stateBits->buffer.dirty, g);
}

void ZVAPIENTRY zvStateClearDepth(GLclampd depth)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glClearDepth called in begin/end");
    zvStateRunFlush(g);
    // Clamps while still in double precision: 2.0 becomes 1.0 and -0.5 becomes 0.0. A NaN fails
    // both tests and is passed on.
    const GLclampd clamped = depth < 0.0 ? 0.0 : (depth > 1.0 ? 1.0 : depth);
    // Narrowed to the type of the field before it is handed over. A depth of 0.1 as a double
    // differs from the float kept for it, so comparing without the cast would find a change on
    // each repeat.
    zvStateStore(g->buffer.depthClearValue, static_cast<GLfloat>(clamped), stateBits->buffer.clearDepth,
                 stateBits->buffer.dirty, g);
}

void ZVAPIENTRY zvStateClearAccum(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glClearAccum called in begin/end");
    zvStateRunFlush(g);
    // GL limits accumulation clear values to the signed range -1 to 1, not 0 to 1 as for depth:
    // (2, 0.5, -3, 1) is stored as (1, 0.5, -1, 1).
    setRGBA(g->buffer.accumClearValue, clampToRange(red, -1.0f, 1.0f), clampToRange(green, -1.0f, 1.0f),
            clampToRange(blue, -1.0f, 1.0f), clampToRange(alpha, -1.0f, 1.0f));
    markBuffer(&ZVBufferBits::clearAccum, g);
}

void ZVAPIENTRY zvStateDepthMask(GLboolean flag)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "DepthMask called in begin/end");
    zvStateRunFlush(g);
    zvStateStore(g->buffer.depthMask, flag, stateBits->buffer.depthMask, stateBits->buffer.dirty, g);
}

// ---------------------------------------------------------------------------
// Diff and switch: the members in the order of their calls, not that of the
// bit record. The blend-function member compares all four factors and sends
// BlendFunc while the alpha factors follow the colour factors; the
// separate-function member and the index logic op guard the same calls as
// the member before them.

using B = ZVBufferState;

// These six switches share the single member enable, so its bit can't tell which of them changed;
// each item pairs a field with its GL capability.
static const ZVDiffItem<B> bufferEnableItems[] = {
    zvEnableItem<&B::depthTest, GL_DEPTH_TEST>(),   zvEnableItem<&B::blend, GL_BLEND>(),
    zvEnableItem<&B::alphaTest, GL_ALPHA_TEST>(),   zvEnableItem<&B::logicOp, GL_COLOR_LOGIC_OP>(),
    zvEnableItem<&B::indexLogicOp, GL_INDEX_LOGIC_OP>(), zvEnableItem<&B::dither, GL_DITHER>(),
};
// Naming both fields in one item makes a difference in either of them lead to the one call that
// sets both.
static const ZVDiffItem<B> alphaFuncItems[] = {
    zvValueItem<&B::alphaTestFunc, &B::alphaTestRef>(
        [](const B &to, const ZVDiffPass &) { diff_api.AlphaFunc(to.alphaTestFunc, to.alphaTestRef); }),
};
static const ZVDiffItem<B> depthFuncItems[] = {
    zvValueItem<&B::depthFunc>([](const B &to, const ZVDiffPass &) { diff_api.DepthFunc(to.depthFunc); }),
};
static const ZVDiffItem<B> blendFuncItems[] = {
    zvValueItem<&B::blendSrcRGB, &B::blendDstRGB, &B::blendSrcA, &B::blendDstA>([](const B &to, const ZVDiffPass &) {
        // BlendFunc sets colour and alpha factors alike, so it is right just when the pairs agree.
        // Target colour factors (GL_SRC_ALPHA, GL_ONE) with equal alpha factors go out as
        // BlendFunc; with alpha (GL_ONE, GL_ZERO) the separate call is needed, or alpha would take
        // the colour factors.
        if (to.blendSrcA == to.blendSrcRGB && to.blendDstA == to.blendDstRGB)
            diff_api.BlendFunc(to.blendSrcRGB, to.blendDstRGB);
        else
            diff_api.BlendFuncSeparateEXT(to.blendSrcRGB, to.blendDstRGB, to.blendSrcA, to.blendDstA);
    }),
};
// Can send the four-factor call without looking at the alpha pair, as that call also expresses
// equal pairs.
static const ZVDiffItem<B> blendFuncSeparateItems[] = {
    zvValueItem<&B::blendSrcRGB, &B::blendDstRGB, &B::blendSrcA, &B::blendDstA>([](const B &to, const ZVDiffPass &) {
        diff_api.BlendFuncSeparateEXT(to.blendSrcRGB, to.blendDstRGB, to.blendSrcA, to.blendDstA);
    }),
};
// Used by two rows of bufferMembers, logicOp and indexLogicOp, as there is one opcode for both.
static const ZVDiffItem<B> logicOpItems[] = {
    zvValueItem<&B::logicOpMode>([](const B &to, const ZVDiffPass &) { diff_api.LogicOp(to.logicOpMode); }),
};
// The draw and read buffer of the window-system framebuffer: while the real
// GL has a framebuffer object bound for the direction (the target's, once
// the switch has brought the framebuffer bindings; the mirror's in a diff),
// the window-system framebuffer is bound around the call.
static void sendWindowBuffer(const ZVDiffPass &p, bool draw, GLenum mode)
{
    const ZVFramebufferObjectState &s = (p.isSwitch ? p.toCtx : p.fromCtx)->framebufferobject;
    const ZVFramebufferObject *fb = draw ? s.drawFB : s.readFB;
    // Draw and read have their own binding targets, so the detour below leaves the binding of the
    // other direction alone.
    const GLenum target = draw ? GL_DRAW_FRAMEBUFFER_EXT : GL_READ_FRAMEBUFFER_EXT;
    // DrawBuffer and ReadBuffer act on whatever is bound. Without this step a mode such as GL_BACK
    // would reach the framebuffer object, where GL refuses it, and the window-system buffer would
    // keep its old selection.
    if (fb)
        diff_api.BindFramebufferEXT(target, 0);
    (draw ? diff_api.DrawBuffer : diff_api.ReadBuffer)(mode);
    // Puts the object back under its name in the real GL, hwid, so the binding is the same after
    // the call as before it.
    if (fb)
        diff_api.BindFramebufferEXT(target, fb->hwid);
}
// The draw and read items pass the diff pass on, because sendWindowBuffer needs it to find out
// which context's framebuffer bindings the real GL has now.
static const ZVDiffItem<B> drawBufferItems[] = {
    zvValueItem<&B::drawBuffer>([](const B &to, const ZVDiffPass &p) { sendWindowBuffer(p, true, to.drawBuffer); }),
};
static const ZVDiffItem<B> readBufferItems[] = {
    zvValueItem<&B::readBuffer>([](const B &to, const ZVDiffPass &p) { sendWindowBuffer(p, false, to.readBuffer); }),
};
static const ZVDiffItem<B> indexMaskItems[] = {
    zvValueItem<&B::indexWriteMask>([](const B &to, const ZVDiffPass &) { diff_api.IndexMask(to.indexWriteMask); }),
};
// The array is compared as one value, matching the setter, which marks all four flags with one
// member.
static const ZVDiffItem<B> colorWriteMaskItems[] = {
    zvValueItem<&B::colorWriteMask>([](const B &to, const ZVDiffPass &) {
        const GLboolean *m = to.colorWriteMask;
        diff_api.ColorMask(m[0], m[1], m[2], m[3]);
    }),
};
static const ZVDiffItem<B> clearColorItems[] = {
    zvValueItem<&B::colorClearValue>([](const B &to, const ZVDiffPass &) {
        const GLfloat *c = to.colorClearValue;
        diff_api.ClearColor(c[0], c[1], c[2], c[3]);
    }),
};
static const ZVDiffItem<B> clearIndexItems[] = {
    zvValueItem<&B::indexClearValue>(
        [](const B &to, const ZVDiffPass &) { diff_api.ClearIndex(to.indexClearValue); }),
};
// The field is a float while ClearDepth takes a double; widening is exact, so GL gets precisely
// the stored value.
static const ZVDiffItem<B> clearDepthItems[] = {
    zvValueItem<&B::depthClearValue>(
        [](const B &to, const ZVDiffPass &) { diff_api.ClearDepth(static_cast<GLclampd>(to.depthClearValue)); }),
};
static const ZVDiffItem<B> clearAccumItems[] = {
    zvValueItem<&B::accumClearValue>([](const B &to, const ZVDiffPass &) {
        const GLfloat *c = to.accumClearValue;
        diff_api.ClearAccum(c[0], c[1], c[2], c[3]);
    }),
};
static const ZVDiffItem<B> depthMaskItems[] = {
    zvValueItem<&B::depthMask>([](const B &to, const ZVDiffPass &) { diff_api.DepthMask(to.depthMask); }),
};
static const ZVDiffItem<B> blendEquationItems[] = {
    zvValueItem<&B::blendEquation>(
        [](const B &to, const ZVDiffPass &) { diff_api.BlendEquationEXT(to.blendEquation); }),
};
static const ZVDiffItem<B> blendColorItems[] = {
    zvValueItem<&B::blendColor>([](const B &to, const ZVDiffPass &) {
        const GLfloat *c = to.blendColor;
        diff_api.BlendColorEXT(c[0], c[1], c[2], c[3]);
    }),
};

// Ties each bit record to the items it guards. The two rows ending in true repeat the calls of the
// row directly above, so each must stay right after its partner. The dirty record has no row, as
// it stands for the whole group. The static_assert on bufferBitMembers doesn't cover this table: a
// new record needs a row here as well, or its values are never compared and sent.
static const ZVDiffMember<B, ZVBufferBits> bufferMembers[] = {
    {&ZVBufferBits::enable, bufferEnableItems},
    {&ZVBufferBits::alphaFunc, alphaFuncItems},
    {&ZVBufferBits::depthFunc, depthFuncItems},
    {&ZVBufferBits::blendFunc, blendFuncItems},
    {&ZVBufferBits::blendFuncSeparate, blendFuncSeparateItems, nullptr, true},
    {&ZVBufferBits::logicOp, logicOpItems},
    {&ZVBufferBits::indexLogicOp, logicOpItems, nullptr, true},
    {&ZVBufferBits::drawBuffer, drawBufferItems},
    {&ZVBufferBits::readBuffer, readBufferItems},
    {&ZVBufferBits::indexMask, indexMaskItems},
    {&ZVBufferBits::colorWriteMask, colorWriteMaskItems},
    {&ZVBufferBits::clearColor, clearColorItems},
    {&ZVBufferBits::clearIndex, clearIndexItems},
    {&ZVBufferBits::clearDepth, clearDepthItems},
    {&ZVBufferBits::clearAccum, clearAccumItems},
    {&ZVBufferBits::depthMask, depthMaskItems},
    {&ZVBufferBits::blendEquation, blendEquationItems},
    {&ZVBufferBits::blendColor, blendColorItems},
};

// Runs the table with the switch flag false. In this mode sendWindowBuffer takes the framebuffer
// bindings from fromCtx.
void zvStateBufferDiff(ZVBufferBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    zvDiffGroup<B, ZVBufferBits>(bufferMembers, &ZVContext::buffer, bits, false, targetBits, fromCtx, toCtx);
}

// Runs the same table with the flag true, where sendWindowBuffer takes the bindings from toCtx
// instead. The framebuffer bindings must therefore have been switched before this group; otherwise
// the detour would be decided by, and would restore, a binding that the real GL doesn't have yet.
void zvStateBufferSwitch(ZVBufferBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    zvDiffGroup<B, ZVBufferBits>(bufferMembers, &ZVContext::buffer, bits, true, targetBits, fromCtx, toCtx);
}
