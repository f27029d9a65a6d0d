// The stencil group switched and diffed into Mesa, one- and two-sided,
// checked with Mesa's own answers; and a blended, depth-tested, stencilled
// scene rendered after a switch against the same scene set on Mesa directly.
#include "fragment_ops_gl.h"
#include "scene.h"

#include <cstring>
#include <set>

namespace {

class StencilGL : public FragmentOpsGL {
protected:
    // The face record Mesa reports with `face` active.
    ZVStencilBufferState mesaFace(GLenum face)
    {
        mesa.ActiveStencilFaceEXT(face);
        ZVStencilBufferState s;
        s.func = GLenum(integer(GL_STENCIL_FUNC));
        s.ref = integer(GL_STENCIL_REF);
        s.mask = GLuint(integer(GL_STENCIL_VALUE_MASK));
        s.fail = GLenum(integer(GL_STENCIL_FAIL));
        s.passDepthFail = GLenum(integer(GL_STENCIL_PASS_DEPTH_FAIL));
        s.passDepthPass = GLenum(integer(GL_STENCIL_PASS_DEPTH_PASS));
        return s;
    }
    ZVStencilBufferState mesaBackFace()
    {
        ZVStencilBufferState s;
        s.func = GLenum(integer(GL_STENCIL_BACK_FUNC));
        s.ref = integer(GL_STENCIL_BACK_REF);
        s.mask = GLuint(integer(GL_STENCIL_BACK_VALUE_MASK));
        s.fail = GLenum(integer(GL_STENCIL_BACK_FAIL));
        s.passDepthFail = GLenum(integer(GL_STENCIL_BACK_PASS_DEPTH_FAIL));
        s.passDepthPass = GLenum(integer(GL_STENCIL_BACK_PASS_DEPTH_PASS));
        return s;
    }

    // Mesa reports masks of the stencil buffer's eight bits (an integer
    // query of a wider mask saturates).
    static constexpr GLuint kStencilBits = 0xFF;

    static void expectSameFace(const ZVStencilBufferState &want, const ZVStencilBufferState &got, const char *which)
    {
        SCOPED_TRACE(which);
        EXPECT_EQ(want.func, got.func);
        EXPECT_EQ(want.ref, got.ref);
        EXPECT_EQ(want.mask & kStencilBits, got.mask & kStencilBits);
        EXPECT_EQ(want.fail, got.fail);
        EXPECT_EQ(want.passDepthFail, got.passDepthFail);
        EXPECT_EQ(want.passDepthPass, got.passDepthPass);
    }

    // What Mesa holds equals the context's stencil record: the three face
    // records (the extension's back face read with the back face active),
    // the enables, the clear value, the active face and the write mask of
    // that face.
    void expectMesaHolds(const ZVContext *c)
    {
        const ZVStencilState &s = c->stencil;
        EXPECT_EQ(s.stencilTest != 0, enabled(GL_STENCIL_TEST));
        EXPECT_EQ(s.stencilTwoSideEXT != 0, enabled(GL_STENCIL_TEST_TWO_SIDE_EXT));
        EXPECT_EQ(s.clearValue, integer(GL_STENCIL_CLEAR_VALUE));
        EXPECT_EQ(GLint(s.activeStencilFace), integer(GL_ACTIVE_STENCIL_FACE_EXT));
        EXPECT_EQ(s.writeMask & kStencilBits, GLuint(integer(GL_STENCIL_WRITEMASK)) & kStencilBits);
        expectSameFace(s.buffers[ZV_STENCIL_BACK], mesaBackFace(), "back");
        expectSameFace(s.buffers[ZV_STENCIL_TWO_SIDE_BACK], mesaFace(GL_BACK), "two-sided back");
        expectSameFace(s.buffers[ZV_STENCIL_FRONT], mesaFace(GL_FRONT), "front");
        mesa.ActiveStencilFaceEXT(s.activeStencilFace);
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    }

    unsigned long stencilCalls() const
    {
        return calls({ZV_SLOT_Enable, ZV_SLOT_Disable, ZV_SLOT_ClearStencil, ZV_SLOT_StencilFunc,
                      ZV_SLOT_StencilFuncSeparate, ZV_SLOT_StencilOp, ZV_SLOT_StencilOpSeparate,
                      ZV_SLOT_ActiveStencilFaceEXT, ZV_SLOT_StencilMask});
    }

    // One-sided stencil with equal faces.
    void applyOneSided(const ZVDispatchTable &t)
    {
        t.StencilFunc(GL_EQUAL, 1, 0xFF);
        t.StencilOp(GL_KEEP, GL_INCR, GL_REPLACE);
        t.ClearStencil(2);
        t.StencilMask(0xF0);
    }
    // Separate front and back faces, and the extension's back face set
    // with the back face active, which stays active.
    void applyTwoSided(const ZVDispatchTable &t)
    {
        t.StencilFuncSeparate(GL_FRONT, GL_LESS, 3, 0x0F);
        t.StencilFuncSeparate(GL_BACK, GL_GREATER, 4, 0x03);
        t.StencilOpSeparate(GL_BACK, GL_ZERO, GL_INVERT, GL_INCR_WRAP);
        t.ClearStencil(9);
        t.ActiveStencilFaceEXT(GL_BACK);
        t.StencilFunc(GL_NOTEQUAL, 5, 0x07);
        t.StencilOp(GL_DECR, GL_DECR_WRAP, GL_ZERO);
        t.StencilMask(0x3C);
    }
    void twoSidedEnables()
    {
        enable(&ZVStencilState::stencilTest, &ZVStencilBits::enable, GL_STENCIL_TEST, true);
        enable(&ZVStencilState::stencilTwoSideEXT, &ZVStencilBits::enableTwoSideEXT, GL_STENCIL_TEST_TWO_SIDE_EXT,
               true);
    }
};

}  // namespace

TEST_F(StencilGL, SwitchBringsMesaToEachContext)
{
    ZVContext *a = mirrorContext();
    ZVContext *b = mirrorContext();
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    applyOneSided(tracker);
    applyOneSided(mesa);
    enable(&ZVStencilState::stencilTest, &ZVStencilBits::enable, GL_STENCIL_TEST, true);
    expectMesaHolds(a);

    zvStateMakeCurrent(b);
    expectMesaHolds(b);
    // The extension's back face is addressed whenever the back face is
    // active; two-sided on makes Mesa use it.
    twoSidedEnables();
    applyTwoSided(tracker);
    applyTwoSided(mesa);
    expectMesaHolds(b);

    for (ZVContext *c : {a, b, a, b}) {
        SCOPED_TRACE(c == a ? "to a" : "to b");
        counting.reset();
        zvStateMakeCurrent(c);
        expectMesaHolds(c);
    }

    // The same switch again sends nothing.
    counting.reset();
    zvStateSwitchContext(a, b);
    zvStateMakeCurrent(b);
    EXPECT_EQ(0u, counting.total());
    expectMesaHolds(b);

    // One member apart: exactly its call, either way.
    zvStateSetCurrent(a);
    zvStateDiffContext(a, b);  // a becomes b (Mesa holds b)
    zvStateMakeCurrent(a);
    zvStateClearStencil(77);
    mesa.ClearStencil(77);
    for (ZVContext *c : {b, a}) {
        counting.reset();
        zvStateMakeCurrent(c);
        expectMesaHolds(c);
        EXPECT_EQ(1u, stencilCalls());
        EXPECT_EQ(1u, counting.count(ZV_SLOT_ClearStencil));
    }
}

// A mirror of Mesa diffed to a two-sided context: Mesa and the mirror end as
// the target, a second diff sends nothing, and later changes go out alone.
TEST_F(StencilGL, DiffMakesFromEqualTo)
{
    ZVContext *mirror = mirrorContext();
    ZVContext *two = mirrorContext();
    zvStateSetCurrent(two);
    two->stencil.stencilTest = GL_TRUE;
    two->stencil.stencilTwoSideEXT = GL_TRUE;
    zvStateMark(stateBits->stencil.enable, stateBits->stencil.dirty, two);
    zvStateMark(stateBits->stencil.enableTwoSideEXT, stateBits->stencil.dirty, two);
    applyTwoSided(tracker);

    zvStateDiffContext(mirror, two);
    expectMesaHolds(two);
    EXPECT_EQ(0, std::memcmp(&mirror->stencil, &two->stencil, sizeof mirror->stencil));
    counting.reset();
    zvStateDiffContext(mirror, two);
    EXPECT_EQ(0u, counting.total());

    // With the back face active: the front function needs the front face,
    // then the back face again.
    zvStateStencilFuncSeparate(GL_FRONT, GL_ALWAYS, 6, 0x1);
    zvStateStencilOp(GL_INCR, GL_KEEP, GL_KEEP);
    counting.reset();
    zvStateDiffContext(mirror, two);
    expectMesaHolds(two);
    EXPECT_EQ(1u, counting.count(ZV_SLOT_StencilFuncSeparate));
    EXPECT_EQ(1u, counting.count(ZV_SLOT_StencilOp));
    EXPECT_EQ(2u, counting.count(ZV_SLOT_ActiveStencilFaceEXT));
    EXPECT_EQ(4u, counting.total());
}

// The both-faces entry alone, with target faces that differ from each other
// and from what Mesa holds: both faces reach Mesa.
TEST_F(StencilGL, BothFacesEntryLeavesNoFaceBehind)
{
    ZVContext *mirror = mirrorContext();
    ZVContext *b = mirrorContext();
    zvStateDiffContext(mirror, b);
    b->stencil.buffers[ZV_STENCIL_FRONT].func = GL_LEQUAL;
    b->stencil.buffers[ZV_STENCIL_BACK].func = GL_NEVER;
    b->stencil.buffers[ZV_STENCIL_BACK].passDepthPass = GL_INVERT;
    zvStateMark(stateBits->stencil.bufferRefs[ZV_STENCIL_REF_BOTH].func, stateBits->stencil.dirty, b);
    zvStateMark(stateBits->stencil.bufferRefs[ZV_STENCIL_REF_BOTH].op, stateBits->stencil.dirty, b);
    zvStateDiffContext(mirror, b);
    expectMesaHolds(b);
}

// The scene: clear, then triangles at several depths and alphas, front- and
// back-facing, through the blend, alpha, depth and stencil tests.
static void drawScene(const ZVDispatchTable &t)
{
    t.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const SceneTriangle tris[] = {
        {{1, 0, 0, 0.6f}, 0.0f, {-0.9f, 0.5f, -0.9f}, {-0.9f, -0.9f, 0.6f}},   // front
        {{0, 1, 0, 0.5f}, -0.3f, {-0.4f, 0.9f, 0.9f}, {-0.6f, -0.6f, 0.9f}},   // front, nearer
        {{0, 0, 1, 0.8f}, 0.4f, {-0.9f, 0.9f, 0.0f}, {0.2f, 0.2f, 0.95f}},     // front, farther
        {{1, 1, 1, 0.05f}, -0.8f, {-1.0f, 1.0f, 0.0f}, {-1.0f, -1.0f, 1.0f}},  // dropped by the alpha test
        {{1, 1, 0, 0.7f}, -0.1f, {-0.5f, 0.0f, 0.5f}, {-0.2f, 0.7f, -0.2f}},   // back-facing
        {{0, 1, 1, 0.9f}, 0.2f, {-0.7f, -0.2f, 0.3f}, {0.3f, 0.8f, 0.3f}},     // back-facing
    };
    drawTriangles(t, tris);
}

// The scene's state: every test on, separate blend factors, a blend colour
// in use, and two-sided stencil with the extension's back face.
static void applyScene(const ZVDispatchTable &t)
{
    t.ClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    t.ClearDepth(0.9);
    t.ClearStencil(1);
    t.DepthFunc(GL_LEQUAL);
    t.AlphaFunc(GL_GREATER, 0.1f);
    t.BlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_CONSTANT_ALPHA, GL_ZERO);
    t.BlendColorEXT(0.0f, 0.0f, 0.0f, 0.5f);
    t.BlendEquationEXT(GL_FUNC_ADD);
    t.StencilFuncSeparate(GL_FRONT, GL_EQUAL, 1, 0xFF);
    t.StencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR);
    t.StencilFuncSeparate(GL_BACK, GL_NEVER, 0, 0xFF);  // unused while two-sided
    t.ActiveStencilFaceEXT(GL_BACK);
    t.StencilFunc(GL_GEQUAL, 2, 0x03);
    t.StencilOp(GL_KEEP, GL_ZERO, GL_REPLACE);
    t.ActiveStencilFaceEXT(GL_FRONT);
}

static const GLenum kSceneCaps[] = {GL_DEPTH_TEST, GL_BLEND, GL_ALPHA_TEST, GL_STENCIL_TEST,
                                    GL_STENCIL_TEST_TWO_SIDE_EXT};

TEST_F(StencilGL, SceneAfterASwitchEqualsTheSceneSetOnMesa)
{
    // The reference: the state set on a fresh Mesa context directly.
    std::vector<uint8_t> reference;
    {
        MesaGL direct;
        ASSERT_TRUE(direct.ok()) << direct.error();
        applyScene(mesa);
        for (GLenum cap : kSceneCaps)
            mesa.Enable(cap);
        drawScene(mesa);
        ASSERT_EQ(GLenum(GL_NO_ERROR), direct.glError());
        reference = direct.readPixels();
    }
    ASSERT_TRUE(gl.makeCurrent());

    // Two contexts: b set to the scene's state while current (its calls
    // reach Mesa as well), then a, current, with other values of the same
    // members; the switch back to b brings the scene's state.
    ZVContext *a = mirrorContext();
    ZVContext *b = mirrorContext();
    zvStateMakeCurrent(b);
    for (GLboolean ZVBufferState::*f : {&ZVBufferState::depthTest, &ZVBufferState::blend, &ZVBufferState::alphaTest})
        b->buffer.*f = GL_TRUE;
    b->stencil.stencilTest = b->stencil.stencilTwoSideEXT = GL_TRUE;
    zvStateMark(stateBits->buffer.enable, stateBits->buffer.dirty, b);
    zvStateMark(stateBits->stencil.enable, stateBits->stencil.dirty, b);
    zvStateMark(stateBits->stencil.enableTwoSideEXT, stateBits->stencil.dirty, b);
    for (GLenum cap : kSceneCaps)
        mesa.Enable(cap);
    applyScene(tracker);
    applyScene(mesa);

    zvStateMakeCurrent(a);
    for (const ZVDispatchTable *t : {&tracker, &mesa}) {
        t->ClearColor(1, 1, 1, 1);
        t->DepthFunc(GL_GREATER);
        t->BlendFunc(GL_ONE, GL_ONE);
        t->BlendEquationEXT(GL_FUNC_REVERSE_SUBTRACT);
        t->StencilFunc(GL_NEVER, 7, 0x1);
        t->StencilOp(GL_INVERT, GL_INVERT, GL_INVERT);
        t->ActiveStencilFaceEXT(GL_BACK);
        t->ClearDepth(0.0);
        t->ColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
    }
    enable(&ZVBufferState::logicOp, GL_COLOR_LOGIC_OP, true);
    enable(&ZVBufferState::dither, GL_DITHER, false);
    expectMesaHolds(a);

    zvStateMakeCurrent(b);
    expectMesaHolds(b);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());

    drawScene(mesa);
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    const std::vector<uint8_t> switched = gl.readPixels();
    const zvtest::ImageDiff d = zvtest::compareImages(reference, switched, gl.width(), 0);
    EXPECT_EQ(0, d.differing) << "first at " << d.firstX << "," << d.firstY << " delta " << d.maxDelta;
    // The scene is more than its clear colour: every triangle left a colour.
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < switched.size(); i += 4)
        colours.insert(uint32_t(switched[i]) << 24 | switched[i + 1] << 16 | switched[i + 2] << 8 | switched[i + 3]);
    EXPECT_GE(colours.size(), 6u);
}
