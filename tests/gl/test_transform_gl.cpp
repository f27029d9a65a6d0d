// The transform group switched and diffed into Mesa: every matrix stack, the
// clip planes and the enables read back with Mesa's own queries, the calls a
// switch sends counted, and a clipped scene drawn after a switch compared
// with the same scene set on Mesa directly.
#include "copy_list.h"
#include "mesa_diff_test.h"
#include "mesa_gl.h"
#include "scene.h"
#include "zv_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>
#include <cstring>
#include <functional>

namespace {

using GetFloatv = void (*)(GLenum, GLfloat *);
using GetIntegerv = void (*)(GLenum, GLint *);
using GetClipPlane = void (*)(GLenum, GLdouble *);
using IsEnabled = GLboolean (*)(GLenum);

constexpr int kUnits = 8;

// What the texture group and the generic enables do for the tracker: the
// tests reach them through the same table shape as Mesa's.
void trackerActiveTexture(GLenum texture)
{
    ZVContext *c = GetCurrentContext();
    c->texture.activeUnit = texture - GL_TEXTURE0_ARB;
    zvStateTransformSelectCurrentStack(c);
}

void trackerSetCap(GLenum cap, GLboolean on)
{
    ZVContext *c = GetCurrentContext();
    ZVTransformState *t = &c->transform;
    if (cap - GL_CLIP_PLANE0 < ZV_MAX_CLIP_PLANES)
        t->clipEnable[cap - GL_CLIP_PLANE0] = on;
    else if (cap == GL_NORMALIZE)
        t->normalize = on;
    else if (cap == GL_RESCALE_NORMAL)
        t->rescaleNormals = on;
    else if (cap == GL_RASTER_POSITION_UNCLIPPED_IBM)
        t->rasterPositionUnclipped = on;
    else
        return;
    zvStateMark(stateBits->transform.enable, stateBits->transform.dirty, c);
}

void trackerEnable(GLenum cap) { trackerSetCap(cap, GL_TRUE); }
void trackerDisable(GLenum cap) { trackerSetCap(cap, GL_FALSE); }

ZVDispatchTable trackerTable()
{
    ZVDispatchTable t{};
    t.MatrixMode = zvStateMatrixMode;
    t.LoadIdentity = zvStateLoadIdentity;
    t.PushMatrix = zvStatePushMatrix;
    t.PopMatrix = zvStatePopMatrix;
    t.LoadMatrixf = zvStateLoadMatrixf;
    t.LoadMatrixd = zvStateLoadMatrixd;
    t.LoadTransposeMatrixfARB = zvStateLoadTransposeMatrixfARB;
    t.MultMatrixf = zvStateMultMatrixf;
    t.MultTransposeMatrixdARB = zvStateMultTransposeMatrixdARB;
    t.Translatef = zvStateTranslatef;
    t.Translated = zvStateTranslated;
    t.Rotatef = zvStateRotatef;
    t.Rotated = zvStateRotated;
    t.Scalef = zvStateScalef;
    t.Scaled = zvStateScaled;
    t.Frustum = zvStateFrustum;
    t.Ortho = zvStateOrtho;
    t.ClipPlane = zvStateClipPlane;
    t.ActiveTextureARB = trackerActiveTexture;
    t.Enable = trackerEnable;
    t.Disable = trackerDisable;
    return t;
}

using Ops = std::function<void(const ZVDispatchTable &)>;

// Distinct state on every stack and plane; `k` tells the two contexts apart.
void everyStack(const ZVDispatchTable &t, int k)
{
    const GLfloat f = GLfloat(k);
    t.MatrixMode(GL_MODELVIEW);
    t.Translatef(f, 2 * f, -3);
    const GLdouble plane0[4] = {1, 0, 0, f};
    t.ClipPlane(GL_CLIP_PLANE0 + GLenum(k % 2), plane0);  // in this modelview's eye space
    for (int i = 0; i < k; i++) {
        t.PushMatrix();
        t.Rotatef(10.0f * f + GLfloat(i), 0, 1, 1);
    }
    const GLdouble plane5[4] = {0, f, 1, -2};
    t.ClipPlane(GL_CLIP_PLANE5, plane5);
    t.MatrixMode(GL_PROJECTION);
    t.Frustum(-1, 1, -f, f, 1, 10 * f);
    for (int i = 0; i < 3 - k; i++) {
        t.PushMatrix();
        t.Ortho(-f, f, -1, 1, GLdouble(i), 5);
    }
    t.MatrixMode(GL_TEXTURE);
    for (int u = 0; u < 4; u++) {
        t.ActiveTextureARB(GL_TEXTURE0_ARB + GLenum(u));
        t.Scalef(f + GLfloat(u), 1, 1);
        for (int i = 0; i < (u + k) % 3; i++) {
            t.PushMatrix();
            t.Translated(0.1 * f, GLdouble(u), 0);
        }
    }
    t.Enable(GL_CLIP_PLANE0 + GLenum(k));
    t.Enable(k == 1 ? GL_NORMALIZE : GL_RESCALE_NORMAL);
    t.ActiveTextureARB(GL_TEXTURE0_ARB + GLenum(k));
    t.MatrixMode(k == 1 ? GL_PROJECTION : GL_TEXTURE);
}

class TransformGL : public MesaDiffTest {
protected:
    void SetUp() override
    {
        MesaDiffTest::SetUp();
        if (HasFatalFailure())
            return;
        tracker = trackerTable();
        getFloatv = reinterpret_cast<GetFloatv>(MesaGL::proc("glGetFloatv"));
        getIntegerv = reinterpret_cast<GetIntegerv>(MesaGL::proc("glGetIntegerv"));
        getClipPlane = reinterpret_cast<GetClipPlane>(MesaGL::proc("glGetClipPlane"));
        isEnabled = reinterpret_cast<IsEnabled>(MesaGL::proc("glIsEnabled"));
        a = mirrorContext();
        b = mirrorContext();
    }

    // While a context is current, its calls reach Mesa too.
    void both(const Ops &ops)
    {
        ops(tracker);
        ops(mesa);
    }

    // Every level of one of Mesa's stacks against the record's: read from
    // the top down, popping, then pushed and loaded back as they were.
    void expectStack(GLenum mode, GLenum depthName, GLenum matrixName, const ZVMatrixStack &s, const char *what)
    {
        mesa.MatrixMode(mode);
        GLint depth = 0;
        getIntegerv(depthName, &depth);
        ASSERT_EQ(GLint(s.depth) + 1, depth) << what;
        for (GLint level = depth - 1; level >= 0; level--) {
            GLfloat m[16], want[16];
            getFloatv(matrixName, m);
            std::memcpy(want, &s.stack[level], sizeof want);
            for (int i = 0; i < 16; i++)
                EXPECT_NEAR(want[i], m[i], 1e-5f * (1.0f + std::fabs(want[i]))) << what << " level " << level << " [" << i << "]";
            if (level > 0)
                mesa.PopMatrix();
        }
        for (GLuint level = 1; level <= s.depth; level++) {
            mesa.PushMatrix();
            GLfloat m[16];
            std::memcpy(m, &s.stack[level], sizeof m);
            mesa.LoadMatrixf(m);
        }
    }

    // Mesa holds the context's transform state; the checks leave it as it was.
    void expectMesaHolds(const ZVContext *c)
    {
        const ZVTransformState *t = &c->transform;
        GLint mode = 0, active = 0;
        getIntegerv(GL_MATRIX_MODE, &mode);
        getIntegerv(GL_ACTIVE_TEXTURE, &active);
        EXPECT_EQ(GLint(t->matrixMode), mode);
        EXPECT_EQ(GLint(GL_TEXTURE0_ARB + c->texture.activeUnit), active);
        expectStack(GL_MODELVIEW, GL_MODELVIEW_STACK_DEPTH, GL_MODELVIEW_MATRIX, t->modelViewStack, "modelview");
        expectStack(GL_PROJECTION, GL_PROJECTION_STACK_DEPTH, GL_PROJECTION_MATRIX, t->projectionStack,
                    "projection");
        for (int u = 0; u < kUnits; u++) {
            mesa.ActiveTextureARB(GL_TEXTURE0_ARB + GLenum(u));
            std::string what = "texture unit " + std::to_string(u);
            expectStack(GL_TEXTURE, GL_TEXTURE_STACK_DEPTH, GL_TEXTURE_MATRIX, t->textureStack[u], what.c_str());
        }
        mesa.ActiveTextureARB(GLenum(active));
        mesa.MatrixMode(GLenum(mode));
        for (int i = 0; i < ZV_MAX_CLIP_PLANES; i++) {
            GLdouble eq[4];
            getClipPlane(GL_CLIP_PLANE0 + GLenum(i), eq);
            for (int k = 0; k < 4; k++)
                EXPECT_NEAR(t->clipPlane[i][k], eq[k], 1e-5 * (1.0 + std::fabs(eq[k]))) << "plane " << i;
            EXPECT_EQ(t->clipEnable[i] != 0, isEnabled(GL_CLIP_PLANE0 + GLenum(i)) != 0) << "plane " << i;
        }
        EXPECT_EQ(t->normalize != 0, isEnabled(GL_NORMALIZE) != 0);
        EXPECT_EQ(t->rescaleNormals != 0, isEnabled(GL_RESCALE_NORMAL) != 0);
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    }

    // Calls of the slots the transform group uses.
    unsigned long transformCalls() const
    {
        unsigned long n = 0;
        for (int slot : {ZV_SLOT_MatrixMode, ZV_SLOT_PushMatrix, ZV_SLOT_PopMatrix, ZV_SLOT_LoadIdentity,
                         ZV_SLOT_LoadMatrixf, ZV_SLOT_ClipPlane, ZV_SLOT_ActiveTextureARB, ZV_SLOT_Enable,
                         ZV_SLOT_Disable})
            n += counting.count(slot);
        return n;
    }

    ZVDispatchTable tracker{};
    GetFloatv getFloatv = nullptr;
    GetIntegerv getIntegerv = nullptr;
    GetClipPlane getClipPlane = nullptr;
    IsEnabled isEnabled = nullptr;
    ZVContext *a = nullptr;
    ZVContext *b = nullptr;
};

}  // namespace

TEST_F(TransformGL, SwitchBringsEveryStackAndPlane)
{
    zvStateMakeCurrent(a);
    both([](const ZVDispatchTable &t) { everyStack(t, 1); });
    expectMesaHolds(a);
    zvStateMakeCurrent(b);
    expectMesaHolds(b);
    both([](const ZVDispatchTable &t) { everyStack(t, 2); });
    expectMesaHolds(b);

    for (int round = 0; round < 2; round++) {
        zvStateMakeCurrent(a);
        expectMesaHolds(a);
        zvStateMakeCurrent(b);
        expectMesaHolds(b);
    }
    // The same switch again finds b up to date.
    counting.reset();
    zvStateSwitchContext(a, b);
    EXPECT_EQ(0u, counting.total());
    expectMesaHolds(b);
}

TEST_F(TransformGL, DiffBringsEveryStackAndPlane)
{
    zvStateSetCurrent(a);
    everyStack(tracker, 1);
    zvStateSetCurrent(b);
    everyStack(tracker, 2);
    ZVContext *mirror = mirrorContext();  // what Mesa holds: the defaults
    zvStateSetCurrent(mirror);

    for (ZVContext *to : {a, b, a}) {
        // The bits tell what changed since the mirror was last brought up
        // to date; a new target is out of date in every member.
        ZVTransformBits *tb = &stateBits->transform;
        for (uint32_t *m : {tb->dirty, tb->modelviewMatrix, tb->projectionMatrix, tb->textureMatrix, tb->clipPlane,
                            tb->enable})
            zvBitsFill(m);
        zvStateDiffContext(mirror, to);
        expectMesaHolds(to);
        EXPECT_EQ(to->transform.matrixMode, mirror->transform.matrixMode);
        EXPECT_EQ(to->texture.activeUnit, mirror->texture.activeUnit);
        for (int u = 0; u < kUnits; u++)
            EXPECT_EQ(to->transform.textureStack[u].depth, mirror->transform.textureStack[u].depth);
        counting.reset();
        zvStateDiffContext(mirror, to);
        EXPECT_EQ(0u, counting.total());
    }
}

// Two contexts alike but in one member: a switch sends that member's calls
// and nothing else.
TEST_F(TransformGL, OneDifferingMemberSendsItsCalls)
{
    auto alike = [](const ZVDispatchTable &t) { everyStack(t, 1); };
    zvStateMakeCurrent(a);
    both(alike);
    zvStateMakeCurrent(b);
    both(alike);
    counting.reset();
    zvStateMakeCurrent(a);
    EXPECT_EQ(0u, transformCalls());  // alike: nothing of this group

    const struct {
        const char *what;
        Ops change;
        unsigned long calls;
    } cases[] = {
        // The enable itself.
        {"normalize", [](const ZVDispatchTable &t) { t.Disable(GL_NORMALIZE); }, 1},
        {"clip enable", [](const ZVDispatchTable &t) { t.Enable(GL_CLIP_PLANE0 + 7); }, 1},
        // ClipPlane inside MatrixMode(GL_MODELVIEW), Push, LoadIdentity, Pop,
        // MatrixMode(back): the mode is GL_PROJECTION.
        {"clip plane",
         [](const ZVDispatchTable &t) {
             const GLdouble eq[4] = {0, 1, 0, 3};
             t.ClipPlane(GL_CLIP_PLANE3, eq);
         },
         6},
        // One LoadMatrixf, inside the two mode selections.
        {"modelview top",
         [](const ZVDispatchTable &t) {
             t.MatrixMode(GL_MODELVIEW);
             t.Translatef(0, 0, 1);
             t.MatrixMode(GL_PROJECTION);
         },
         3},
        {"projection top", [](const ZVDispatchTable &t) { t.Scalef(1, 2, 1); }, 1},
        {"projection depth", [](const ZVDispatchTable &t) { t.PushMatrix(); }, 1},
        // The unit is selected and the target's unit selected again.
        {"texture top of unit 3",
         [](const ZVDispatchTable &t) {
             t.MatrixMode(GL_TEXTURE);
             t.ActiveTextureARB(GL_TEXTURE3_ARB);
             t.Translatef(1, 0, 0);
             t.ActiveTextureARB(GL_TEXTURE1_ARB);
             t.MatrixMode(GL_PROJECTION);
         },
         5},
        {"matrix mode", [](const ZVDispatchTable &t) { t.MatrixMode(GL_MODELVIEW); }, 1},
    };
    for (const auto &c : cases) {
        zvStateMakeCurrent(b);
        both(c.change);
        counting.reset();
        zvStateMakeCurrent(a);
        EXPECT_EQ(c.calls, transformCalls()) << c.what;
        expectMesaHolds(a);
        counting.reset();
        zvStateMakeCurrent(b);
        EXPECT_EQ(c.calls, transformCalls()) << c.what << ", back";
        expectMesaHolds(b);
        // Bring a along so that the next case starts from alike contexts.
        zvStateMakeCurrent(a);
        both(c.change);
    }
}

// A clip plane with the modelview stack full: no push, the top loaded again.
TEST_F(TransformGL, ClipPlaneWithAFullModelviewStack)
{
    auto fullStack = [](const ZVDispatchTable &t) {
        t.Translatef(0, 0, -2);
        for (int i = 0; i < 31; i++)
            t.PushMatrix();
        t.Rotatef(30, 1, 0, 0);
    };
    zvStateMakeCurrent(a);
    both(fullStack);
    zvStateMakeCurrent(b);
    both([&fullStack](const ZVDispatchTable &t) {
        fullStack(t);
        const GLdouble eq[4] = {1, 1, 0, 0};
        t.ClipPlane(GL_CLIP_PLANE2, eq);
    });
    counting.reset();
    zvStateMakeCurrent(a);
    EXPECT_EQ(0u, counting.count(ZV_SLOT_PushMatrix));
    EXPECT_EQ(1u, counting.count(ZV_SLOT_LoadMatrixf));
    expectMesaHolds(a);
    zvStateMakeCurrent(b);
    expectMesaHolds(b);
}

// A clipped scene drawn after a switch equals the scene set on Mesa directly.
TEST_F(TransformGL, ClippedSceneAfterASwitch)
{
    auto scene = [](const ZVDispatchTable &t) {
        t.MatrixMode(GL_PROJECTION);
        t.Ortho(-2, 2, -2, 2, -5, 5);
        t.PushMatrix();
        t.Rotatef(15, 0, 0, 1);
        t.MatrixMode(GL_MODELVIEW);
        t.Translatef(0.25f, 0, 0);
        const GLdouble diagonal[4] = {1, 1, 0, 0};  // keeps x + y >= 0 of the object
        t.ClipPlane(GL_CLIP_PLANE1, diagonal);
        t.PushMatrix();
        t.Scalef(1.5f, 1, 1);
        t.Enable(GL_CLIP_PLANE1);
    };
    auto draw = [](const ZVDispatchTable &m) {
        m.ClearColor(0, 0, 0, 1);
        m.Clear(GL_COLOR_BUFFER_BIT);
        m.Color3f(1, 0.5f, 0);
        m.Begin(GL_QUADS);
        m.Vertex2f(-1, -1);
        m.Vertex2f(1, -1);
        m.Vertex2f(1, 1);
        m.Vertex2f(-1, 1);
        m.End();
        m.Finish();
    };
    std::vector<uint8_t> direct;
    {
        MesaGL ref;
        ASSERT_TRUE(ref.ok()) << ref.error();
        scene(mesa);
        draw(mesa);
        direct = ref.readPixels();
        MesaGL::releaseCurrent();
    }
    ASSERT_TRUE(gl.makeCurrent());

    zvStateMakeCurrent(a);
    both(scene);
    zvStateMakeCurrent(b);
    both([](const ZVDispatchTable &t) { everyStack(t, 2); });
    zvStateMakeCurrent(a);
    draw(mesa);
    std::vector<uint8_t> switched = gl.readPixels();
    ASSERT_EQ(direct.size(), switched.size());
    zvtest::ImageDiff diff = zvtest::compareImages(direct, switched, gl.width(), 0);
    EXPECT_EQ(0, diff.differing) << "first at " << diff.firstX << "," << diff.firstY;
    // The plane cut the quad: some of the picture is drawn, most is not.
    const int drawn = zvtest::pixelsUnlike(switched, 0x000000FF);
    EXPECT_GT(drawn, 400);
    EXPECT_LT(drawn, gl.width() * gl.height() / 4);
}

// The translation gives Mesa's matrix to the bit: zeros of either sign, large
// and small elements, non-finite elements and offsets, and random matrices
// whose last column's sum rounds differently in single and double precision.
// A NaN matches any NaN: which operand's NaN a sum keeps is the compiler's
// choice of operand order.
TEST_F(TransformGL, TranslateGivesMesasMatrixToTheBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::vector<float>> matrices = {
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
        {-0.0f, 0.5f, 3e7f, -2, 1e-30f, -0.0f, 7, 0, 0, 1, -0.0f, 0.25f, 1e30f, -1e-8f, 3, -0.0f},
        {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f},
        {inf, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
        {1, 0, 0, 0, 0, nan, 0, 0, 0, 0, 1, 0, -0.0f, 0, 0, 1},
    };
    std::vector<std::array<float, 3>> offsets = {
        {1, 2, 3}, {0, -0.0f, 0}, {1e-20f, -3e20f, 0.3f}, {inf, 0, 1}, {0, nan, 0}};
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return GLfloat(int32_t(seed >> 8) - (1 << 23)) / GLfloat(1 << 20);
    };
    for (int i = 0; i < 200; i++) {
        std::vector<float> m(16);
        for (float &e : m)
            e = next();
        matrices.push_back(m);
        offsets.push_back({next(), next(), next()});
    }
    mesa.MatrixMode(GL_MODELVIEW);
    int differing = 0;
    for (const std::vector<float> &values : matrices)
        for (const std::array<float, 3> &o : offsets) {
            ZVmatrix m;
            zvMatrixInitFromFloats(&m, values.data());
            zvMatrixTranslate(&m, o[0], o[1], o[2]);
            GLfloat ours[16], got[16];
            std::memcpy(ours, &m, sizeof ours);
            mesa.LoadMatrixf(values.data());
            mesa.Translatef(o[0], o[1], o[2]);
            getFloatv(GL_MODELVIEW_MATRIX, got);
            for (int k = 0; k < 16; k++) {
                const bool same = std::memcmp(&ours[k], &got[k], sizeof(GLfloat)) == 0 ||
                                  (std::isnan(ours[k]) && std::isnan(got[k]));
                if (!same && ++differing <= 5)
                    ADD_FAILURE() << "matrix starting " << values[0] << ", offset " << o[0] << "," << o[1] << ","
                                  << o[2] << ": element " << k << " is " << ours[k] << ", Mesa's " << got[k];
            }
        }
    EXPECT_EQ(0, differing);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}
