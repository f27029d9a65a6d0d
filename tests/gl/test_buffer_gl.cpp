// The colour-buffer group switched and diffed into Mesa, checked with Mesa's
// own answers, and the number of calls a switch sends.
#include "fragment_ops_gl.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Renders into a pbuffer, so that the window-system draw and read buffers
// are real.
class BufferGL : public FragmentOpsGL {
protected:
    BufferGL() : FragmentOpsGL(true) {}

    void SetUp() override
    {
        FragmentOpsGL::SetUp();
        // A fatal assertion inside the base SetUp returns only from that function, so without this
        // check the call below would still run on a fixture that failed to come up.
        if (HasFatalFailure())
            return;
        mesa.ReadBuffer(GL_BACK);  // the pbuffer starts reading the front
    }

    // What Mesa holds equals the context's colour-buffer record.
    void expectMesaHolds(const ZVContext *c)
    {
        const ZVBufferState &s = c->buffer;
        EXPECT_EQ(s.depthTest != 0, enabled(GL_DEPTH_TEST));
        EXPECT_EQ(s.blend != 0, enabled(GL_BLEND));
        EXPECT_EQ(s.alphaTest != 0, enabled(GL_ALPHA_TEST));
        EXPECT_EQ(s.logicOp != 0, enabled(GL_COLOR_LOGIC_OP));
        EXPECT_EQ(s.indexLogicOp != 0, enabled(GL_INDEX_LOGIC_OP));
        EXPECT_EQ(s.dither != 0, enabled(GL_DITHER));
        // Sized for the widest boolean query: the depth mask fills one element, while the colour
        // mask reuses the array and fills all four.
        GLboolean b4[4] = {};
        mesa.GetBooleanv(GL_DEPTH_WRITEMASK, b4);
        EXPECT_EQ(s.depthMask != 0, b4[0] != 0);
        EXPECT_EQ(GLint(s.alphaTestFunc), integer(GL_ALPHA_TEST_FUNC));
        // Exact float comparison works here because the values the tests set, such as 0.25, 0.75
        // and 0.125, are sums of powers of two and survive the round trip through Mesa unrounded.
        EXPECT_EQ(s.alphaTestRef, real(GL_ALPHA_TEST_REF));
        EXPECT_EQ(GLint(s.depthFunc), integer(GL_DEPTH_FUNC));
        EXPECT_EQ(GLint(s.blendSrcRGB), integer(GL_BLEND_SRC_RGB));
        EXPECT_EQ(GLint(s.blendDstRGB), integer(GL_BLEND_DST_RGB));
        EXPECT_EQ(GLint(s.blendSrcA), integer(GL_BLEND_SRC_ALPHA));
        EXPECT_EQ(GLint(s.blendDstA), integer(GL_BLEND_DST_ALPHA));
        EXPECT_EQ(GLint(s.logicOpMode), integer(GL_LOGIC_OP_MODE));
        EXPECT_EQ(GLint(s.drawBuffer), integer(GL_DRAW_BUFFER));
        EXPECT_EQ(GLint(s.readBuffer), integer(GL_READ_BUFFER));
        EXPECT_EQ(GLint(s.indexWriteMask), integer(GL_INDEX_WRITEMASK));
        mesa.GetBooleanv(GL_COLOR_WRITEMASK, b4);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(s.colorWriteMask[i] != 0, b4[i] != 0) << "colour mask " << i;
        const struct {
            GLenum pname;
            const GLfloat *values;
        } vectors[] = {
            {GL_COLOR_CLEAR_VALUE, s.colorClearValue},
            {GL_ACCUM_CLEAR_VALUE, s.accumClearValue},
            {GL_BLEND_COLOR, s.blendColor},
        };
        for (const auto &v : vectors) {
            // Cleared for each query, so a query that writes nothing cannot pass on the previous
            // vector's values.
            GLfloat f4[4] = {};
            mesa.GetFloatv(v.pname, f4);
            for (int i = 0; i < 4; i++)
                EXPECT_EQ(v.values[i], f4[i]) << std::hex << v.pname << " " << i;
        }
        EXPECT_EQ(s.indexClearValue, real(GL_INDEX_CLEAR_VALUE));
        EXPECT_EQ(s.depthClearValue, real(GL_DEPTH_CLEAR_VALUE));
        EXPECT_EQ(GLint(s.blendEquation), integer(GL_BLEND_EQUATION));
        // GL keeps an error until it is read, so this last check covers the queries above as well
        // as calls that reached Mesa before them.
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    }

    unsigned long bufferCalls() const
    {
        // Enable and Disable are counted whatever capability they name, so the totals the tests
        // expect hold only while the contexts differ in no enables outside this group.
        return calls({ZV_SLOT_Enable, ZV_SLOT_Disable, ZV_SLOT_AlphaFunc, ZV_SLOT_DepthFunc, ZV_SLOT_BlendFunc,
                      ZV_SLOT_BlendFuncSeparateEXT, ZV_SLOT_LogicOp, ZV_SLOT_DrawBuffer, ZV_SLOT_ReadBuffer,
                      ZV_SLOT_IndexMask, ZV_SLOT_ColorMask, ZV_SLOT_ClearColor, ZV_SLOT_ClearIndex,
                      ZV_SLOT_ClearDepth, ZV_SLOT_ClearAccum, ZV_SLOT_DepthMask, ZV_SLOT_BlendEquationEXT,
                      ZV_SLOT_BlendColorEXT});
    }

    // Values of every member but the enables, unlike the defaults and unlike
    // each other; colours stay in [0, 1] where Mesa clamps what it reports.
    static void applyA(const ZVDispatchTable &t)
    {
        t.AlphaFunc(GL_GREATER, 0.25f);
        t.DepthFunc(GL_GEQUAL);
        // The RGB and alpha factors differ, so plain BlendFunc could not reproduce this state.
        t.BlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_DST_ALPHA);
        t.BlendColorEXT(0.25f, 0.5f, 0.75f, 1.0f);
        t.BlendEquationEXT(GL_FUNC_SUBTRACT);
        t.LogicOp(GL_XOR);
        t.DrawBuffer(GL_FRONT);
        t.ReadBuffer(GL_FRONT);
        t.IndexMask(0x0F);
        t.ColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
        t.ClearColor(0.5f, 0.25f, 0.125f, 1.0f);
        t.ClearIndex(3.0f);
        t.ClearDepth(0.25);
        t.ClearAccum(-0.5f, 0.25f, 1.0f, -1.0f);
        t.DepthMask(GL_FALSE);
    }
    static void applyB(const ZVDispatchTable &t)
    {
        t.AlphaFunc(GL_LEQUAL, 0.75f);
        t.DepthFunc(GL_NOTEQUAL);
        // Sets the RGB and alpha factors alike, so all four blend factors differ from those of
        // applyA.
        t.BlendFunc(GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA);
        t.BlendColorEXT(1.0f, 0.0f, 0.5f, 0.25f);
        t.BlendEquationEXT(GL_MAX);
        t.LogicOp(GL_NAND);
        t.DrawBuffer(GL_NONE);
        t.ReadBuffer(GL_FRONT_LEFT);
        t.IndexMask(0xF0);
        t.ColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
        t.ClearColor(0.0f, 1.0f, 0.5f, 0.25f);
        t.ClearIndex(-2.0f);
        t.ClearDepth(0.5);
        t.ClearAccum(0.5f, -0.25f, 0.0f, 1.0f);
        // This is GL's default, but a boolean leaves no other value that differs from applyA's
        // GL_FALSE, and the switch count needs that difference.
        t.DepthMask(GL_TRUE);
    }
    void enablesA()
    {
        // Together with enablesB this makes the two contexts differ in six capabilities: four
        // here, and blend and colour logic op there. Dither is turned off because GL starts with
        // it on.
        enable(&ZVBufferState::depthTest, GL_DEPTH_TEST, true);
        enable(&ZVBufferState::alphaTest, GL_ALPHA_TEST, true);
        enable(&ZVBufferState::indexLogicOp, GL_INDEX_LOGIC_OP, true);
        enable(&ZVBufferState::dither, GL_DITHER, false);
    }
    void enablesB()
    {
        enable(&ZVBufferState::blend, GL_BLEND, true);
        enable(&ZVBufferState::logicOp, GL_COLOR_LOGIC_OP, true);
    }
};

}  // namespace

// While a context is current its calls reach Mesa too: the tracker records
// them and the stage below passes them on.
TEST_F(BufferGL, SwitchBringsMesaToEachContext)
{
    ZVContext *a = mirrorContext();
    ZVContext *b = mirrorContext();
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    applyA(tracker);
    applyA(mesa);
    enablesA();
    expectMesaHolds(a);

    zvStateMakeCurrent(b);
    // b is still untouched, so this switch has to undo in Mesa everything that a changed.
    expectMesaHolds(b);
    applyB(tracker);
    applyB(mesa);
    enablesB();
    // Confirms that the tracker accepted all the values; a rejected call would lower the number of
    // differing members counted below.
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());

    // Drops the calls made while setting the contexts up, so that only the switch itself is
    // counted.
    counting.reset();
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    // Six enables and fifteen members: one call each, one blend call for
    // the two blend members.
    EXPECT_EQ(6u + 15u, bufferCalls());
    EXPECT_EQ(1u, counting.count(ZV_SLOT_BlendFuncSeparateEXT) + counting.count(ZV_SLOT_BlendFunc));
    EXPECT_EQ(1u, counting.count(ZV_SLOT_LogicOp));

    counting.reset();
    zvStateMakeCurrent(b);
    expectMesaHolds(b);
    EXPECT_EQ(6u + 15u, bufferCalls());
    // b's factors came from BlendFunc and are the same for RGB and alpha, so one plain call
    // carries both pairs.
    EXPECT_EQ(1u, counting.count(ZV_SLOT_BlendFunc));

    // The same switch again finds b up to date.
    counting.reset();
    // Asks for the switch directly while b is already current, then again through
    // zvStateMakeCurrent. The check uses the total, so a call from another state group would fail
    // it too.
    zvStateSwitchContext(a, b);
    zvStateMakeCurrent(b);
    EXPECT_EQ(0u, counting.total());
    expectMesaHolds(b);
}

// Two contexts equal but for one member: a switch either way sends exactly
// that member's call.
TEST_F(BufferGL, OneDifferingMemberSendsOneCall)
{
    struct Case {
        const char *what;
        std::function<void(const ZVDispatchTable &)> set;
        int slot;
    };
    // Each value must differ from the one a fresh context holds, or the switch would have nothing
    // to send and the count would be 0 instead of 1.
    const Case cases[] = {
        {"AlphaFunc", [](const ZVDispatchTable &t) { t.AlphaFunc(GL_NOTEQUAL, 0.5f); }, ZV_SLOT_AlphaFunc},
        {"DepthFunc", [](const ZVDispatchTable &t) { t.DepthFunc(GL_EQUAL); }, ZV_SLOT_DepthFunc},
        {"BlendFunc", [](const ZVDispatchTable &t) { t.BlendFunc(GL_SRC_ALPHA, GL_ONE); }, ZV_SLOT_BlendFunc},
        {"BlendFuncSeparateEXT",
         [](const ZVDispatchTable &t) { t.BlendFuncSeparateEXT(GL_ONE, GL_ONE, GL_ZERO, GL_SRC_ALPHA); },
         ZV_SLOT_BlendFuncSeparateEXT},
        {"BlendColorEXT", [](const ZVDispatchTable &t) { t.BlendColorEXT(0.5f, 0.5f, 0.5f, 0.5f); },
         ZV_SLOT_BlendColorEXT},
        {"BlendEquationEXT", [](const ZVDispatchTable &t) { t.BlendEquationEXT(GL_MIN); }, ZV_SLOT_BlendEquationEXT},
        {"LogicOp", [](const ZVDispatchTable &t) { t.LogicOp(GL_OR); }, ZV_SLOT_LogicOp},
        {"DrawBuffer", [](const ZVDispatchTable &t) { t.DrawBuffer(GL_FRONT_AND_BACK); }, ZV_SLOT_DrawBuffer},
        {"ReadBuffer", [](const ZVDispatchTable &t) { t.ReadBuffer(GL_FRONT); }, ZV_SLOT_ReadBuffer},
        {"IndexMask", [](const ZVDispatchTable &t) { t.IndexMask(7); }, ZV_SLOT_IndexMask},
        {"ColorMask", [](const ZVDispatchTable &t) { t.ColorMask(0, 0, 0, 1); }, ZV_SLOT_ColorMask},
        {"ClearColor", [](const ZVDispatchTable &t) { t.ClearColor(1, 1, 0, 0); }, ZV_SLOT_ClearColor},
        {"ClearIndex", [](const ZVDispatchTable &t) { t.ClearIndex(9); }, ZV_SLOT_ClearIndex},
        {"ClearDepth", [](const ZVDispatchTable &t) { t.ClearDepth(0.125); }, ZV_SLOT_ClearDepth},
        {"ClearAccum", [](const ZVDispatchTable &t) { t.ClearAccum(0, 0, -1, 0); }, ZV_SLOT_ClearAccum},
        {"DepthMask", [](const ZVDispatchTable &t) { t.DepthMask(GL_FALSE); }, ZV_SLOT_DepthMask},
    };
    ZVContext *a = mirrorContext();
    ZVContext *b = mirrorContext();
    // Making both contexts current once settles what is pending from their creation before
    // anything is counted, and leaves b current to receive the first case's value.
    zvStateMakeCurrent(a);
    zvStateMakeCurrent(b);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.set(tracker);
        c.set(mesa);
        // b is current and holds the new value, so going to a sends the old value and going back
        // to b sends the new one.
        for (ZVContext *to : {a, b}) {
            counting.reset();
            zvStateMakeCurrent(to);
            expectMesaHolds(to);
            EXPECT_EQ(1u, bufferCalls());
            // The same slot is expected in both directions: the BlendFuncSeparateEXT case requires
            // it on the way back to a as well, although a was never given separate factors.
            EXPECT_EQ(1u, counting.count(c.slot));
        }
        // b again takes a's value, for the next case.
        zvStateMakeCurrent(a);
        zvStateSetCurrent(b);
        // The diff rewrites its first argument, so b's record takes a's value. Without this the
        // differences would pile up: the DepthFunc case would still carry the AlphaFunc change and
        // count 2 calls.
        zvStateDiffContext(b, a);
        // Leaves b current, because the next case records its value through the tracker into the
        // current context.
        zvStateMakeCurrent(b);
    }
}

// The changes to b go to the tracker alone and not to Mesa, so whatever Mesa holds afterwards must
// have come from the diff, which also has to bring the mirror's record level with b.
TEST_F(BufferGL, DiffMakesFromEqualTo)
{
    ZVContext *mirror = mirrorContext();  // what Mesa holds
    ZVContext *b = mirrorContext();
    zvStateSetCurrent(b);
    applyA(tracker);
    for (GLboolean ZVBufferState::*f : {&ZVBufferState::blend, &ZVBufferState::depthTest})
        b->buffer.*f = GL_TRUE;
    // Writing the members directly bypasses the tracker's own marking, so the enable and group
    // bits are set by hand to let the diff know there is something to compare.
    zvStateMark(stateBits->buffer.enable, stateBits->buffer.dirty, b);

    zvStateDiffContext(mirror, b);
    expectMesaHolds(b);
    // Compares only the bytes in front of width; that member and those after it may differ. Being
    // a bytewise check, it also takes in any padding between the members.
    EXPECT_EQ(0, std::memcmp(&mirror->buffer, &b->buffer, offsetof(ZVBufferState, width)));
    counting.reset();
    zvStateDiffContext(mirror, b);
    EXPECT_EQ(0u, counting.total());

    // BlendFunc that changes only the alpha factors reaches Mesa.
    zvStateBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    counting.reset();
    zvStateDiffContext(mirror, b);
    // applyA left RGB at GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA and alpha at GL_ONE, GL_DST_ALPHA.
    // The BlendFunc above repeats the RGB pair, so a diff that looked at RGB alone would send
    // nothing.
    EXPECT_EQ(1u, counting.count(ZV_SLOT_BlendFunc));
    expectMesaHolds(b);
}
