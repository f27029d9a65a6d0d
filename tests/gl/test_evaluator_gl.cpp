// The evaluator group switched and diffed into Mesa: maps, enables and grids
// read back with Mesa's glGetMap and glGet, and an evaluated mesh rendered
// after a switch against the same mesh with the state set on Mesa directly.
#include "copy_list.h"
#include "mesa_diff_test.h"
#include "mesa_gl.h"
#include "scene.h"
#include "zv_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using GetFloatv = void (*)(GLenum, GLfloat *);
using GetIntegerv = void (*)(GLenum, GLint *);
using GetMapfv = void (*)(GLenum, GLenum, GLfloat *);
using GetMapiv = void (*)(GLenum, GLenum, GLint *);
using IsEnabled = GLboolean (*)(GLenum);

// Components per control point, indexed by a target's offset from GL_MAP1_COLOR_4 or
// GL_MAP2_COLOR_4, since both enum ranges run in the same order. Offset 4 is TEXTURE_COORD_2,
// hence 2, and offset 7 is VERTEX_3, hence 3.
constexpr GLint kComps[] = {4, 1, 3, 1, 2, 3, 4, 3, 4};

class EvaluatorGL : public MesaDiffTest {
protected:
    void SetUp() override
    {
        MesaDiffTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // tested here before going on.
        if (HasFatalFailure())
            return;
        getFloatv = reinterpret_cast<GetFloatv>(MesaGL::proc("glGetFloatv"));
        getIntegerv = reinterpret_cast<GetIntegerv>(MesaGL::proc("glGetIntegerv"));
        getMapfv = reinterpret_cast<GetMapfv>(MesaGL::proc("glGetMapfv"));
        getMapiv = reinterpret_cast<GetMapiv>(MesaGL::proc("glGetMapiv"));
        isEnabled = reinterpret_cast<IsEnabled>(MesaGL::proc("glIsEnabled"));
        // Steps of 0.125 from -0.75 to 0.75 are exact in binary, so coefficients can be compared
        // with ==. The period of 13 makes shifted pointers such as p + 3 and p + 7 yield different
        // control points.
        for (size_t i = 0; i < points.size(); i++)
            points[i] = static_cast<GLfloat>(i % 13) * 0.125f - 0.75f;
    }

    // What Mesa holds equals the context's evaluator record, as both
    // answer GetMap.
    void expectMesaHolds(ZVContext *c)
    {
        const ZVEvaluatorState &e = c->evaluator;
        // The zvStateGetMap calls take no context and answer for the current one. This leaves c as
        // the tracker's current context on return.
        zvStateSetCurrent(c);
        for (int k = 0; k < 9; k++) {
            for (GLenum target : {GLenum(GL_MAP1_COLOR_4 + k), GLenum(GL_MAP2_COLOR_4 + k)}) {
                // A 1D target writes one order only. The second stays 1 on both sides, so the same
                // two comparisons serve 1D and 2D targets.
                GLint orders[2] = {1, 1};
                getMapiv(target, GL_ORDER, orders);
                GLint mine[2] = {1, 1};
                zvStateGetMapiv(target, GL_ORDER, mine);
                EXPECT_EQ(mine[0], orders[0]) << std::hex << target;
                EXPECT_EQ(mine[1], orders[1]) << std::hex << target;
                // Every MAP2 enum lies above the MAP1 ones, so the comparison tells the dimensions
                // apart. A GL_MAP2_TEXTURE_COORD_2 map of order 3 by 5 gives 2 * 3 * 5 = 30
                // floats.
                size_t n = size_t(kComps[k] * orders[0] * (target >= GL_MAP2_COLOR_4 ? orders[1] : 1));
                std::vector<GLfloat> theirs(n), ours(n);
                getMapfv(target, GL_COEFF, theirs.data());
                zvStateGetMapfv(target, GL_COEFF, ours.data());
                EXPECT_EQ(ours, theirs) << std::hex << target;
                // Zeroed because a 1D map fills only two of the four values, and all four are
                // compared.
                GLfloat d1[4] = {}, d2[4] = {};
                getMapfv(target, GL_DOMAIN, d1);
                zvStateGetMapfv(target, GL_DOMAIN, d2);
                EXPECT_EQ(std::vector<GLfloat>(d2, d2 + 4), std::vector<GLfloat>(d1, d1 + 4)) << std::hex << target;
            }
            EXPECT_EQ(e.enable1D[k] != 0, isEnabled(GL_MAP1_COLOR_4 + k) != 0) << k;
            EXPECT_EQ(e.enable2D[k] != 0, isEnabled(GL_MAP2_COLOR_4 + k) != 0) << k;
        }
        EXPECT_EQ(e.autoNormal != 0, isEnabled(GL_AUTO_NORMAL) != 0);
        GLfloat d[4] = {};
        GLint n[2] = {};
        getFloatv(GL_MAP1_GRID_DOMAIN, d);
        getIntegerv(GL_MAP1_GRID_SEGMENTS, n);
        EXPECT_EQ(e.grid1D.u1, d[0]);
        EXPECT_EQ(e.grid1D.u2, d[1]);
        EXPECT_EQ(e.grid1D.un, n[0]);
        getFloatv(GL_MAP2_GRID_DOMAIN, d);
        getIntegerv(GL_MAP2_GRID_SEGMENTS, n);
        // The extra parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::vector<GLfloat>{e.grid2D.u1, e.grid2D.u2, e.grid2D.v1, e.grid2D.v2}),
                  std::vector<GLfloat>(d, d + 4));
        EXPECT_EQ(e.grid2D.un, n[0]);
        EXPECT_EQ(e.grid2D.vn, n[1]);
        // Also catches an error raised by one of the queries above, which would have left its
        // output untouched.
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    }

    // An enable as the enable entry points set it: the record, the marks
    // and (the call passing on) Mesa.
    void enable(ZVContext *c, GLenum cap, bool on)
    {
        // The context c should be the one Mesa currently stands for, because the last step changes
        // Mesa itself.
        ZVEvaluatorState &e = c->evaluator;
        ZVEvaluatorBits &eb = stateBits->evaluator;
        // Tested first because GL_AUTO_NORMAL lies below both map ranges; in the last branch its
        // unsigned subtraction would wrap to a huge index.
        if (cap == GL_AUTO_NORMAL) {
            e.autoNormal = on;
            zvStateMark(eb.enable, eb.dirty, c);
        } else if (cap >= GL_MAP2_COLOR_4) {
            e.enable2D[cap - GL_MAP2_COLOR_4] = on;
            zvStateMark(eb.enable2D[cap - GL_MAP2_COLOR_4], eb.dirty, c);
        } else {
            e.enable1D[cap - GL_MAP1_COLOR_4] = on;
            zvStateMark(eb.enable1D[cap - GL_MAP1_COLOR_4], eb.dirty, c);
        }
        (on ? mesa.Enable : mesa.Disable)(cap);
    }

    GetFloatv getFloatv = nullptr;
    GetIntegerv getIntegerv = nullptr;
    GetMapfv getMapfv = nullptr;
    GetMapiv getMapiv = nullptr;
    IsEnabled isEnabled = nullptr;
    std::vector<GLfloat> points = std::vector<GLfloat>(4 * 30 * 30);
};

// Sends one call to the tracker's current context and then to Mesa, keeping the two in step. The
// arguments are evaluated twice, so they must have no side effects.
#define ZV_BOTH(Name, ...) (zvState##Name(__VA_ARGS__), mesa.Name(__VA_ARGS__))

}  // namespace

TEST_F(EvaluatorGL, SwitchBringsMesaToEachContext)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    const GLfloat *p = points.data();
    zvStateMakeCurrent(a);
    ZV_BOTH(Map1f, GL_MAP1_VERTEX_3, 0.0f, 2.0f, 3, 4, p);
    // A stride of 5 for four components leaves a gap of one float after each point, so the packed
    // read-back differs in layout from the source.
    ZV_BOTH(Map1f, GL_MAP1_COLOR_4, -1.0f, 1.0f, 5, 30, p);
    // Here u is the fast axis (stride 2 against 6), while the Map2f for b below has v as the fast
    // one (stride 4 against 12), so both layouts are covered.
    ZV_BOTH(Map2f, GL_MAP2_TEXTURE_COORD_2, 0.0f, 1.0f, 2, 3, 0.0f, 4.0f, 6, 5, p);
    ZV_BOTH(MapGrid1f, 12, 0.25f, 0.75f);
    enable(a, GL_MAP1_VERTEX_3, true);
    enable(a, GL_AUTO_NORMAL, true);
    zvStateMakeCurrent(b);
    // Nothing was set on b yet, so Mesa must be back at the defaults for all that a changed.
    expectMesaHolds(b);
    ZV_BOTH(Map2f, GL_MAP2_VERTEX_4, 1.0f, 3.0f, 12, 2, -1.0f, 1.0f, 4, 3, p + 7);
    // The same target as in a, but with order 2 instead of 30 and other points, so switching has
    // to replace a map in both directions.
    ZV_BOTH(Map1f, GL_MAP1_COLOR_4, -1.0f, 1.0f, 4, 2, p + 3);
    ZV_BOTH(MapGrid2f, 3, 1.0f, 0.0f, 7, 0.5f, 1.5f);
    enable(b, GL_MAP2_VERTEX_4, true);
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    zvStateMakeCurrent(b);
    expectMesaHolds(b);

    // Mesa already holds b, so no call may be issued, even though a and b differ widely.
    counting.reset();
    zvStateSwitchContext(a, b);
    zvStateMakeCurrent(b);
    EXPECT_EQ(0u, counting.total());

    // Contexts that differ in one map's domain only: one Map2f.
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *d = zvStateCreateContext(nullptr, 0, nullptr);
    // d is set up first so that c is the outgoing context when d is made current again. Only v2
    // differs, 1 against 2.
    zvStateMakeCurrent(d);
    ZV_BOTH(Map2f, GL_MAP2_VERTEX_3, 0.0f, 1.0f, 3, 1, 0.0f, 1.0f, 3, 1, p);
    zvStateMakeCurrent(c);
    ZV_BOTH(Map2f, GL_MAP2_VERTEX_3, 0.0f, 1.0f, 3, 1, 0.0f, 2.0f, 3, 1, p);
    counting.reset();
    zvStateMakeCurrent(d);
    EXPECT_EQ(1u, counting.count(ZV_SLOT_Map2f));
    EXPECT_EQ(0u, counting.count(ZV_SLOT_Map1f) + counting.count(ZV_SLOT_MapGrid1d) +
                      counting.count(ZV_SLOT_MapGrid2d) + counting.count(ZV_SLOT_Enable) +
                      counting.count(ZV_SLOT_Disable));
    expectMesaHolds(d);
}

TEST_F(EvaluatorGL, DiffMakesFromEqualTo)
{
    // Left at its defaults, which is what Mesa has at this point, as the calls below don't reach
    // it.
    ZVContext *mirror = zvStateCreateContext(nullptr, 0, nullptr);  // what Mesa holds
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(b);  // the calls reach the tracker only
    zvStateMap1f(GL_MAP1_TEXTURE_COORD_3, 0.0f, 5.0f, 3, 6, points.data());
    zvStateMap2f(GL_MAP2_INDEX, 0.0f, 1.0f, 4, 4, 2.0f, 3.0f, 1, 4, points.data());
    zvStateMapGrid2f(9, 0.0f, 1.0f, 2, 0.0f, 1.0f);
    // Index 5 is GL_MAP1_TEXTURE_COORD_3 and index 1 is GL_MAP2_INDEX, the two maps defined above.
    // The record and marks are written by hand because enable() would also change Mesa.
    b->evaluator.enable1D[5] = b->evaluator.enable2D[1] = GL_TRUE;
    zvStateMark(stateBits->evaluator.enable1D[5], stateBits->evaluator.dirty, b);
    zvStateMark(stateBits->evaluator.enable2D[1], stateBits->evaluator.dirty, b);

    zvStateDiffContext(mirror, b);
    expectMesaHolds(b);
    // The diff must update the mirror as well as Mesa; that is why the second diff below has
    // nothing to send.
    expectMesaHolds(mirror);
    counting.reset();
    zvStateDiffContext(mirror, b);
    EXPECT_EQ(0u, counting.total());
}

// A lit, coloured Bezier patch evaluated as a mesh: once with the state set
// on Mesa directly, once switched in from the tracker.
TEST_F(EvaluatorGL, EvaluatedMeshAfterASwitchMatchesTheDirectDraw)
{
    const ZVDispatchTable &m = mesa;
    auto evalMesh2 = reinterpret_cast<void (*)(GLenum, GLint, GLint, GLint, GLint)>(MesaGL::proc("glEvalMesh2"));
    auto evalMesh1 = reinterpret_cast<void (*)(GLenum, GLint, GLint)>(MesaGL::proc("glEvalMesh1"));
    // Three rows of four points: u runs over the rows, v along them.
    GLfloat patch[3][4][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 4; j++) {
            patch[i][j][0] = -0.8f + 0.5f * static_cast<GLfloat>(j);
            patch[i][j][1] = -0.8f + 0.7f * static_cast<GLfloat>(i) + (j == 1 ? 0.3f : 0.0f);
            // One raised inner point, so the patch is not flat.
            patch[i][j][2] = (i == 1 && j == 2) ? 0.5f : 0.0f;
        }
    const GLfloat colors[2][2][4] = {{{1, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 0, 1, 1}, {1, 1, 0, 1}}};
    const GLfloat line[2][3] = {{-0.9f, 0.9f, 0.0f}, {0.9f, 0.7f, 0.0f}};

    auto draw = [&] {
        m.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        m.Clear(GL_COLOR_BUFFER_BIT);
        evalMesh2(GL_FILL, 0, 10, 0, 10);
        evalMesh1(GL_LINE, 0, 4);
        m.Finish();
    };
    auto setOn = [&](bool tracker) {
// The void() arm gives the conditional the same type on both sides when the tracker is left out.
// Mesa gets the call either way.
#define ZV_SET(Name, ...) (tracker ? zvState##Name(__VA_ARGS__) : void(), m.Name(__VA_ARGS__))
        ZV_SET(Map2f, GL_MAP2_VERTEX_3, 0.0f, 1.0f, 12, 3, 0.0f, 1.0f, 3, 4, &patch[0][0][0]);
        // Strides 4 and 8 make u run along the inner index of colors, the opposite of patch: green
        // is at u = 1, v = 0 and blue at u = 0, v = 1.
        ZV_SET(Map2f, GL_MAP2_COLOR_4, 0.0f, 1.0f, 4, 2, 0.0f, 1.0f, 8, 2, &colors[0][0][0]);
        ZV_SET(Map1f, GL_MAP1_VERTEX_3, 0.0f, 1.0f, 3, 2, &line[0][0]);
        ZV_SET(MapGrid2f, 10, 0.0f, 1.0f, 10, 0.0f, 1.0f);
        ZV_SET(MapGrid1f, 4, 0.0f, 1.0f);
#undef ZV_SET
    };

    setOn(false);
    for (GLenum cap : {GL_MAP2_VERTEX_3, GL_MAP2_COLOR_4, GL_MAP1_VERTEX_3})
        m.Enable(cap);
    draw();
    const std::vector<uint8_t> direct = gl.readPixels();
    for (GLenum cap : {GL_MAP2_VERTEX_3, GL_MAP2_COLOR_4, GL_MAP1_VERTEX_3})
        m.Disable(cap);
    // Back to the defaults, as a new context has them.
    const GLfloat origin[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    m.Map2f(GL_MAP2_VERTEX_3, 0, 1, 3, 1, 0, 1, 3, 1, origin);
    m.Map2f(GL_MAP2_COLOR_4, 0, 1, 4, 1, 0, 1, 4, 1, white);
    m.Map1f(GL_MAP1_VERTEX_3, 0, 1, 3, 1, origin);
    m.MapGrid2f(1, 0, 1, 1, 0, 1);
    m.MapGrid1f(1, 0, 1);
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());

    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(a);
    // Proves that the reset worked, so nothing of the direct draw's state can leak into the second
    // image.
    expectMesaHolds(a);
    zvStateMakeCurrent(b);
    setOn(true);
    for (GLenum cap : {GL_MAP2_VERTEX_3, GL_MAP2_COLOR_4, GL_MAP1_VERTEX_3})
        enable(b, cap, true);
    // Moving to a wipes the state from Mesa, so the switch back to b has to restore it from the
    // tracker before the draw.
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    zvStateMakeCurrent(b);
    draw();
    const std::vector<uint8_t> switched = gl.readPixels();

    zvtest::ImageDiff diff = zvtest::compareImages(direct, switched, gl.width(), 0);
    EXPECT_EQ(0, diff.differing) << "first at " << diff.firstX << "," << diff.firstY;
    // Guards against two equally empty images passing the comparison above.
    EXPECT_LT(500, zvtest::pixelsUnlike(direct, 0x000000FFu));  // the mesh covers the middle
}
