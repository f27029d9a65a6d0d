// The fog, hint and multisample groups and the list base, switched and
// diffed into Mesa: Mesa's own answers after each switch, the number of
// calls a switch sends, and a fogged scene drawn after a switch against the
// same scene set up on Mesa directly.
#include "copy_list.h"
#include "mesa_diff_test.h"
#include "mesa_gl.h"
#include "scene.h"
#include "zv_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// The hints Mesa keeps (it has no GL_EXT_clip_volume_hint: that hint stays
// at its default in these tests and is checked on the recording table).
constexpr GLenum kHintTargets[] = {GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT,
                                   GL_LINE_SMOOTH_HINT,            GL_POLYGON_SMOOTH_HINT,
                                   GL_FOG_HINT,                    GL_GENERATE_MIPMAP_HINT_SGIS,
                                   GL_TEXTURE_COMPRESSION_HINT_ARB};
constexpr GLenum kMultisampleCaps[] = {GL_MULTISAMPLE_ARB, GL_SAMPLE_ALPHA_TO_COVERAGE_ARB, GL_SAMPLE_ALPHA_TO_ONE_ARB,
                                       GL_SAMPLE_COVERAGE_ARB};

// Everything the test sets in one context.
struct GroupState {
    GLfloat color[4];
    GLint index;
    GLfloat density, start, end;
    GLenum mode;
    bool enable;
    GLenum distance, source;
    GLenum hints[std::size(kHintTargets)];
    bool caps[4];
    GLfloat coverage;
    bool invert;
    GLuint listBase;
};

// A and B differ in every member: 9 fog, 7 hint, 4 enable, 1 coverage and
// 1 list-base calls between them.
constexpr GroupState kA = {{0.25f, 0.5f, 0.75f, 1.0f}, 3, 0.5f, 0.2f, 0.8f, GL_LINEAR, true, GL_EYE_RADIAL_NV,
                      GL_FOG_COORDINATE_EXT, {GL_NICEST, GL_NICEST, GL_NICEST, GL_NICEST, GL_NICEST, GL_NICEST, GL_NICEST},
                      {true, true, false, true}, 0.5f, true, 10};
constexpr GroupState kB = {{1.0f, 0.0f, 0.5f, 0.25f}, 9, 2.0f, 0.1f, 3.0f, GL_EXP2, false, GL_EYE_PLANE,
                      GL_FRAGMENT_DEPTH_EXT, {GL_FASTEST, GL_FASTEST, GL_FASTEST, GL_FASTEST, GL_FASTEST, GL_FASTEST,
                      GL_FASTEST}, {false, false, true, false}, 0.25f, false, 20};
constexpr unsigned long kAllMembers = 9 + 7 + 4 + 1 + 1;

class FogGL : public MesaDiffTest {
protected:
    void SetUp() override
    {
        MesaDiffTest::SetUp();
        if (HasFatalFailure())
            return;
        // Mesa starts with GL_MULTISAMPLE on, the tracker with it off (its
        // visuals ask for it by a bit of their own).
        mesa.Disable(GL_MULTISAMPLE_ARB);
    }

    // Sets `s` in the tracker's current context and, as the stage below
    // would pass the calls on, in Mesa.
    void apply(const GroupState &s, bool tracker = true, bool real = true)
    {
        if (tracker) {
            ZVContext *g = zvStateGetCurrent();
            zvStateFogfv(GL_FOG_COLOR, s.color);
            zvStateFogi(GL_FOG_INDEX, s.index);
            zvStateFogf(GL_FOG_DENSITY, s.density);
            zvStateFogf(GL_FOG_START, s.start);
            zvStateFogf(GL_FOG_END, s.end);
            zvStateFogi(GL_FOG_MODE, GLint(s.mode));
            zvStateFogi(GL_FOG_DISTANCE_MODE_NV, GLint(s.distance));
            zvStateFogi(GL_FOG_COORDINATE_SOURCE_EXT, GLint(s.source));
            for (size_t i = 0; i < std::size(kHintTargets); i++)
                zvStateHint(kHintTargets[i], s.hints[i]);
            zvStateSampleCoverageARB(s.coverage, s.invert);
            zvStateListBase(s.listBase);
            // The enables come from the generic Enable of another module.
            g->fog.enable = s.enable;
            zvStateMark(stateBits->fog.enable, stateBits->fog.dirty, g);
            g->multisample.enabled = s.caps[0];
            g->multisample.sampleAlphaToCoverage = s.caps[1];
            g->multisample.sampleAlphaToOne = s.caps[2];
            g->multisample.sampleCoverage = s.caps[3];
            zvStateMark(stateBits->multisample.enable, stateBits->multisample.dirty, g);
            ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
        }
        if (real) {
            mesa.Fogfv(GL_FOG_COLOR, s.color);
            mesa.Fogi(GL_FOG_INDEX, s.index);
            mesa.Fogf(GL_FOG_DENSITY, s.density);
            mesa.Fogf(GL_FOG_START, s.start);
            mesa.Fogf(GL_FOG_END, s.end);
            mesa.Fogi(GL_FOG_MODE, GLint(s.mode));
            mesa.Fogi(GL_FOG_DISTANCE_MODE_NV, GLint(s.distance));
            mesa.Fogi(GL_FOG_COORDINATE_SOURCE_EXT, GLint(s.source));
            for (size_t i = 0; i < std::size(kHintTargets); i++)
                mesa.Hint(kHintTargets[i], s.hints[i]);
            mesa.SampleCoverageARB(s.coverage, s.invert);
            mesa.ListBase(s.listBase);
            (s.enable ? mesa.Enable : mesa.Disable)(GL_FOG);
            for (int i = 0; i < 4; i++)
                (s.caps[i] ? mesa.Enable : mesa.Disable)(kMultisampleCaps[i]);
            ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());
        }
    }

    // Mesa's answers equal the context's records, member by member.
    void expectMesaHolds(const ZVContext *c)
    {
        GLfloat color[4], density, start, end, coverage;
        GLint index, mode, distance, source, listBase;
        mesa.GetFloatv(GL_FOG_COLOR, color);
        mesa.GetIntegerv(GL_FOG_INDEX, &index);
        mesa.GetFloatv(GL_FOG_DENSITY, &density);
        mesa.GetFloatv(GL_FOG_START, &start);
        mesa.GetFloatv(GL_FOG_END, &end);
        mesa.GetIntegerv(GL_FOG_MODE, &mode);
        mesa.GetIntegerv(GL_FOG_DISTANCE_MODE_NV, &distance);
        mesa.GetIntegerv(GL_FOG_COORDINATE_SOURCE_EXT, &source);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(c->fog.color[i], color[i]) << i;
        EXPECT_EQ(c->fog.index, index);
        EXPECT_EQ(c->fog.density, density);
        EXPECT_EQ(c->fog.start, start);
        EXPECT_EQ(c->fog.end, end);
        EXPECT_EQ(GLint(c->fog.mode), mode);
        EXPECT_EQ(GLint(c->fog.fogDistanceMode), distance);
        EXPECT_EQ(GLint(c->fog.fogCoordinateSource), source);
        EXPECT_EQ(c->fog.enable != 0, mesa.IsEnabled(GL_FOG) != 0);

        for (GLenum target : kHintTargets) {
            GLenum held = 0;
            ASSERT_TRUE(zvStateHintGet(c, target, &held));
            GLint mesaMode = 0;
            mesa.GetIntegerv(target, &mesaMode);
            EXPECT_EQ(GLint(held), mesaMode) << std::hex << target;
        }

        const GLboolean caps[4] = {c->multisample.enabled, c->multisample.sampleAlphaToCoverage,
                                   c->multisample.sampleAlphaToOne, c->multisample.sampleCoverage};
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(caps[i] != 0, mesa.IsEnabled(kMultisampleCaps[i]) != 0) << std::hex << kMultisampleCaps[i];
        GLboolean invert = GL_FALSE;
        mesa.GetFloatv(GL_SAMPLE_COVERAGE_VALUE_ARB, &coverage);
        mesa.GetBooleanv(GL_SAMPLE_COVERAGE_INVERT_ARB, &invert);
        EXPECT_EQ(c->multisample.sampleCoverageValue, coverage);
        EXPECT_EQ(c->multisample.sampleCoverageInvert != 0, invert != 0);

        mesa.GetIntegerv(GL_LIST_BASE, &listBase);
        EXPECT_EQ(GLint(c->lists.listBase), listBase);
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    }

    unsigned long groupCalls() const
    {
        unsigned long n = 0;
        for (int slot : {ZV_SLOT_Fogf, ZV_SLOT_Fogi, ZV_SLOT_Fogfv, ZV_SLOT_Fogiv, ZV_SLOT_Hint,
                         ZV_SLOT_SampleCoverageARB, ZV_SLOT_ListBase, ZV_SLOT_Enable, ZV_SLOT_Disable})
            n += counting.count(slot);
        return n;
    }

    // The slots called since the last reset, for failure messages.
    std::string calledSlots() const
    {
        std::string text;
        for (int slot = 0; slot < ZV_SLOT_COUNT; slot++)
            if (unsigned long n = counting.count(slot))
                text += std::string(zvDispatchSlotName(slot)) + "x" + std::to_string(n) + " ";
        return text;
    }

};

}  // namespace

TEST_F(FogGL, SwitchBringsMesaToEachContext)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(a);
    apply(kA);
    expectMesaHolds(a);

    counting.reset();
    zvStateMakeCurrent(b);  // b holds the defaults; A's sample alpha-to-one is off too
    expectMesaHolds(b);
    EXPECT_EQ(kAllMembers - 1, groupCalls()) << calledSlots();
    apply(kB);

    counting.reset();
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    EXPECT_EQ(kAllMembers, groupCalls()) << calledSlots();

    counting.reset();
    zvStateMakeCurrent(b);
    expectMesaHolds(b);
    EXPECT_EQ(kAllMembers, groupCalls()) << calledSlots();

    // The same switch again finds b up to date.
    counting.reset();
    zvStateSwitchContext(a, b);
    EXPECT_EQ(0u, counting.total());
    expectMesaHolds(b);
}

// Two contexts equal but for one member: the switch sends exactly that
// member's call.
TEST_F(FogGL, OneDifferingMemberOneCall)
{
    struct Case {
        const char *what;
        std::function<void(ZVContext *)> change;  // on the tracker and on Mesa
        int slot;
    };
    const GLfloat grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const Case cases[] = {
        {"fog colour", [&](ZVContext *) { zvStateFogfv(GL_FOG_COLOR, grey), mesa.Fogfv(GL_FOG_COLOR, grey); },
         ZV_SLOT_Fogfv},
        {"fog index", [&](ZVContext *) { zvStateFogi(GL_FOG_INDEX, 4), mesa.Fogi(GL_FOG_INDEX, 4); }, ZV_SLOT_Fogi},
        {"fog end", [&](ZVContext *) { zvStateFogf(GL_FOG_END, 5.0f), mesa.Fogf(GL_FOG_END, 5.0f); }, ZV_SLOT_Fogf},
        {"fog source",
         [&](ZVContext *) {
             zvStateFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
             mesa.Fogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
         },
         ZV_SLOT_Fogi},
        {"fog enable",
         [&](ZVContext *g) {
             g->fog.enable = GL_TRUE;
             zvStateMark(stateBits->fog.enable, stateBits->fog.dirty, g);
             mesa.Enable(GL_FOG);
         },
         ZV_SLOT_Disable},
        {"mipmap hint",
         [&](ZVContext *) {
             zvStateHint(GL_GENERATE_MIPMAP_HINT_SGIS, GL_NICEST), mesa.Hint(GL_GENERATE_MIPMAP_HINT_SGIS, GL_NICEST);
         },
         ZV_SLOT_Hint},
        {"sample coverage",
         [&](ZVContext *) { zvStateSampleCoverageARB(0.5f, GL_FALSE), mesa.SampleCoverageARB(0.5f, GL_FALSE); },
         ZV_SLOT_SampleCoverageARB},
        {"list base", [&](ZVContext *) { zvStateListBase(7), mesa.ListBase(7); }, ZV_SLOT_ListBase},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ZVContext *x = zvStateCreateContext(nullptr, 0, nullptr);
        ZVContext *y = zvStateCreateContext(nullptr, 0, nullptr);
        zvStateMakeCurrent(x);
        c.change(x);
        counting.reset();
        zvStateMakeCurrent(y);
        EXPECT_EQ(1u, groupCalls()) << calledSlots();
        EXPECT_EQ(1u, counting.count(c.slot));
        expectMesaHolds(y);
        zvStateMakeCurrent(nullptr);
        zvStateDestroyContext(x);
        zvStateDestroyContext(y);
    }
}

// The diff form: from mirrors Mesa and becomes equal to `to`. With
// GL_ARB_multisample off in `from` the diff leaves the multisample group
// alone (Mesa keeps its values and the bits stay for a later diff).
TEST_F(FogGL, DiffMakesFromEqualTo)
{
    ZVContext *mirror = zvStateCreateContext(nullptr, 0, nullptr);  // what Mesa holds
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(b);
    apply(kA, true, false);

    mirror->extensions.ARB_multisample = GL_FALSE;
    zvStateDiffContext(mirror, b);
    EXPECT_EQ(0, std::memcmp(&mirror->fog, &b->fog, sizeof b->fog));
    EXPECT_EQ(0, std::memcmp(&mirror->hint, &b->hint, sizeof b->hint));
    EXPECT_EQ(mirror->lists.listBase, b->lists.listBase);
    EXPECT_FALSE(mirror->multisample.enabled);
    EXPECT_FALSE(mesa.IsEnabled(GL_MULTISAMPLE_ARB));
    GLfloat coverage = 0;
    mesa.GetFloatv(GL_SAMPLE_COVERAGE_VALUE_ARB, &coverage);
    EXPECT_EQ(1.0f, coverage);
    EXPECT_TRUE(zvBitsAny(stateBits->multisample.dirty, mirror->bitId));

    // With the flag back, the diff sends the multisample members too.
    mirror->extensions.ARB_multisample = GL_TRUE;
    zvStateDiffContext(mirror, b);
    expectMesaHolds(b);
    EXPECT_EQ(0, std::memcmp(&mirror->multisample, &b->multisample, sizeof b->multisample));
    counting.reset();
    zvStateDiffContext(mirror, b);
    EXPECT_EQ(0u, counting.total());
}

// A fogged quad drawn after a switch equals, pixel for pixel, the same quad
// drawn with the same fog state set on Mesa directly.
TEST_F(FogGL, FoggedSceneAfterSwitchEqualsDirectState)
{
    ASSERT_TRUE(gl.offers("FogCoordfEXT"));
    GroupState scenes[4] = {kA, kA, kA, kA};
    scenes[1].mode = GL_EXP;
    scenes[1].density = 1.5f;
    scenes[1].source = GL_FRAGMENT_DEPTH_EXT;
    scenes[2].mode = GL_EXP2;
    scenes[2].distance = GL_EYE_PLANE_ABSOLUTE_NV;
    scenes[2].source = GL_FRAGMENT_DEPTH_EXT;
    scenes[2].hints[4] = GL_FASTEST;
    scenes[3].distance = GL_EYE_PLANE;
    scenes[3].source = GL_FRAGMENT_DEPTH_EXT;
    scenes[3].start = -0.5f;

    auto draw = [&] {
        mesa.ClearColor(0, 0, 0, 1);
        mesa.Clear(GL_COLOR_BUFFER_BIT);
        mesa.Begin(GL_QUADS);
        mesa.Color4f(1.0f, 0.5f, 0.125f, 1.0f);
        const GLfloat corners[4][4] = {{-1, -1, -0.9f, 0.0f}, {1, -1, 0.9f, 1.0f}, {1, 1, 0.6f, 0.8f},
                                       {-1, 1, -0.3f, 0.2f}};
        for (const auto &v : corners) {
            mesa.FogCoordfEXT(v[3]);
            mesa.Vertex3f(v[0], v[1], v[2]);
        }
        mesa.End();
        mesa.Finish();
        return gl.readPixels();
    };

    for (const GroupState &scene : scenes) {
        ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
        ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
        zvStateMakeCurrent(b);
        apply(scene);
        zvStateMakeCurrent(a);
        apply(kB);
        zvStateMakeCurrent(b);
        std::vector<uint8_t> switched = draw();

        zvStateMakeCurrent(a);
        apply(scene, false, true);
        std::vector<uint8_t> direct = draw();
        apply(kB, false, true);  // Mesa holds a's state again

        zvtest::ImageDiff d = zvtest::compareImages(switched, direct, gl.width(), 0);
        EXPECT_EQ(0, d.differing) << "first at " << d.firstX << "," << d.firstY << ", delta " << d.maxDelta;
        // The fog shows: neither the unfogged colour everywhere nor the fog colour.
        EXPECT_GT(zvtest::pixelsUnlike(switched, 0xFF8020FF), gl.width() * gl.height() / 2);
        EXPECT_GT(zvtest::pixelsUnlike(switched, 0x4080BFFF), gl.width() * gl.height() / 2);

        zvStateMakeCurrent(nullptr);
        zvStateDestroyContext(a);
        zvStateDestroyContext(b);
        expectMesaHolds(zvStateGetCurrent());
    }
}
