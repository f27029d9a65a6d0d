// The calls a switch sends between two fresh contexts that differ in one
// member of a group: that member's calls, the selections and the bracket it
// needs, and nothing else. A switch between alike contexts, and the same
// switch made a second time, send nothing beyond what kBaseline lists.
#include "copy_list.h"
#include "recording_table.h"
#include "zv_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

struct SwitchCase {
    const char *what;
    void (*set)(ZVContext *c);  // runs with `c` current
    Texts calls;                // beyond the baseline; "Name(" or "Name(1," matches any further arguments
};

// The calls of four switches between a context changed by `set` and a
// fresh one: there, the same switch again, back, and there once more.
struct SwitchRun {
    Texts there, again, back, thereAgain;
};

// A tracker with a recording diff table and two fresh contexts sharing
// objects; torn down with the object.
struct TwoFresh {
    TwoFresh()
    {
        zvStateInit();
        zvBufferObjectResetSupportProbe();
        table = zvtest::Recorder::table();
        zvStateDiffAPI(&table);
        rec.setReturn(ZV_SLOT_GetString, reinterpret_cast<const GLubyte *>("GL_ARB_vertex_buffer_object"));
        fresh = zvStateCreateContext(nullptr, 0, nullptr);
        changed = zvStateCreateContext(nullptr, 0, fresh);
    }
    ~TwoFresh()
    {
        zvStateDestroy();
        zvtestFreeCopies(&table);
        zvBufferObjectResetSupportProbe();
    }
    TwoFresh(const TwoFresh &) = delete;
    TwoFresh &operator=(const TwoFresh &) = delete;

    // The calls of one switch.
    Texts run(ZVContext *from, ZVContext *to)
    {
        rec.clear();
        zvStateSwitchContext(from, to);
        return rec.texts();
    }

    ZVDispatchTable table{};
    zvtest::Recorder rec;
    ZVContext *fresh = nullptr;
    ZVContext *changed = nullptr;
};

// `later`, when given, runs in the changed context after the switch back,
// while the real GL holds that context's state; `between` runs in it after
// the first switch, while the real GL holds the fresh context's.
SwitchRun switchCalls(void (*set)(ZVContext *), void (*later)(ZVContext *) = nullptr,
                      void (*between)(ZVContext *) = nullptr)
{
    TwoFresh t;
    zvStateSetCurrent(t.changed);
    if (set)
        set(t.changed);
    SwitchRun out;
    out.there = t.run(t.changed, t.fresh);
    if (between)
        between(t.changed);
    out.again = t.run(t.changed, t.fresh);
    out.back = t.run(t.fresh, t.changed);
    if (later)
        later(t.changed);
    out.thereAgain = t.run(t.changed, t.fresh);
    return out;
}

bool matches(const std::string &want, const std::string &got)
{
    const bool prefix = want.back() == '(' || want.back() == ',';
    return prefix ? got.rfind(want, 0) == 0 : got == want;
}

// `got` without one match of each of `known`; an entry of `known` that
// matches nothing fails the test.
Texts without(Texts got, const Texts &known)
{
    for (const std::string &k : known) {
        auto it = std::find_if(got.begin(), got.end(), [&](const std::string &g) { return matches(k, g); });
        EXPECT_NE(got.end(), it) << "missing " << k;
        if (it != got.end())
            got.erase(it);
    }
    return got;
}

void mark(ZVbitvalue &member, ZVbitvalue &dirty, ZVContext *c) { zvStateMark(member, dirty, c); }

// The buffer-object support probe, asked at the first switch of the
// process.
const Texts kProbe = {"GetString(0x1f03)"};

const Texts kBaseline = kProbe;

GLubyte kStipple[128] = {0x55};

const GLfloat kFour[4] = {0.5f, 0.25f, 0.125f, 1};
GLfloat kPoints[8] = {0, 0, 0, 1, 1, 1, 1, 1};

const SwitchCase kCases[] = {
    {"modelview", [](ZVContext *) { zvStateTranslatef(1, 2, 3); }, {"LoadIdentity()"}},
    {"matrix mode", [](ZVContext *) { zvStateMatrixMode(GL_PROJECTION); }, {"MatrixMode(0x1700)"}},
    {"projection",
     [](ZVContext *) {
         zvStateMatrixMode(GL_PROJECTION);
         zvStateTranslatef(1, 2, 3);
         zvStateMatrixMode(GL_MODELVIEW);
     },
     {"MatrixMode(0x1701)", "LoadIdentity()", "MatrixMode(0x1700)"}},
    {"texture matrix of unit 2",
     [](ZVContext *c) {
         c->texture.activeUnit = 2;
         zvStateMatrixMode(GL_TEXTURE);
         zvStateScalef(2, 2, 2);
         zvStateMatrixMode(GL_MODELVIEW);
         c->texture.activeUnit = 0;
     },
     {"MatrixMode(0x1702)", "ActiveTextureARB(0x84c2)", "LoadIdentity()", "ActiveTextureARB(0x84c0)",
      "MatrixMode(0x1700)"}},
    {"clip plane",
     [](ZVContext *) {
         const GLdouble e[4] = {0, 1, 0, 0};
         zvStateClipPlane(GL_CLIP_PLANE1, e);
     },
     {"PushMatrix()", "LoadIdentity()", "ClipPlane(0x3001,0,0,0,0)", "PopMatrix()"}},
    {"clip plane enable",
     [](ZVContext *c) {
         c->transform.clipEnable[2] = GL_TRUE;
         mark(stateBits->transform.enable, stateBits->transform.dirty, c);
     },
     {"Disable(0x3002)"}},
    {"light colour", [](ZVContext *) { zvStateLightfv(GL_LIGHT1, GL_DIFFUSE, kFour); },
     {"Lightfv(0x4001,0x1201,0,0,0,1)"}},
    {"light position", [](ZVContext *) { zvStateLightfv(GL_LIGHT1, GL_POSITION, kFour); },
     {"PushMatrix()", "LoadIdentity()", "Lightfv(0x4001,0x1203,0,0,1,0)", "PopMatrix()"}},
    {"light position, other matrix mode",
     [](ZVContext *) {
         zvStateMatrixMode(GL_PROJECTION);
         zvStateLightfv(GL_LIGHT1, GL_POSITION, kFour);
     },
     {"MatrixMode(0x1700)", "PushMatrix()", "LoadIdentity()", "Lightfv(0x4001,0x1203,0,0,1,0)", "PopMatrix()"}},
    {"light model", [](ZVContext *) { zvStateLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 1); }, {"LightModeli(0xb52,0)"}},
    {"material", [](ZVContext *) { zvStateMaterialf(GL_FRONT, GL_SHININESS, 5); }, {"Materialf(0x404,0x1601,0)"}},
    {"shade model", [](ZVContext *) { zvStateShadeModel(GL_FLAT); }, {"ShadeModel(0x1d01)"}},
    {"viewport", [](ZVContext *) { zvStateViewport(1, 2, 30, 40); }, {"Viewport(0,0,640,480)"}},
    {"depth range", [](ZVContext *) { zvStateDepthRange(0.25, 0.5); }, {"DepthRange(0,1)"}},
    {"scissor", [](ZVContext *) { zvStateScissor(1, 2, 3, 4); }, {"Scissor(0,0,640,480)"}},
    {"cull face", [](ZVContext *) { zvStateCullFace(GL_FRONT); }, {"CullFace(0x405)"}},
    {"polygon mode", [](ZVContext *) { zvStatePolygonMode(GL_FRONT, GL_LINE); }, {"PolygonMode(0x404,0x1b02)"}},
    {"polygon offset", [](ZVContext *) { zvStatePolygonOffset(1, 2); }, {"PolygonOffset(0,0)"}},
    {"polygon stipple", [](ZVContext *) { zvStatePolygonStipple(kStipple); }, {"PolygonStipple("}},
    {"polygon stipple set again unchanged",
     [](ZVContext *c) { zvStatePolygonStipple(reinterpret_cast<const GLubyte *>(c->polygon.stipple)); }, {}},
    {"point size", [](ZVContext *) { zvStatePointSize(3); }, {"PointSize(1)"}},
    {"point parameter", [](ZVContext *) { zvStatePointParameterfARB(GL_POINT_SIZE_MIN_ARB, 2); },
     {"PointParameterfARB(0x8126,0)"}},
    {"coordinate replacement of unit 2",
     [](ZVContext *c) {
         c->point.coordReplacement[2] = GL_TRUE;
         mark(stateBits->point.coordReplacement[2], stateBits->point.dirty, c);
     },
     {"ActiveTextureARB(0x84c2)", "TexEnviv(0x8861,0x8862,0)", "ActiveTextureARB(0x84c0)"}},
    {"fog", [](ZVContext *) { zvStateFogf(GL_FOG_DENSITY, 0.5f); }, {"Fogf(0xb62,1)"}},
    {"hint", [](ZVContext *) { zvStateHint(GL_FOG_HINT, GL_NICEST); }, {"Hint(0xc54,0x1100)"}},
    {"pixel transfer", [](ZVContext *) { zvStatePixelTransferf(GL_RED_SCALE, 2); }, {"PixelTransferf(0xd14,1)"}},
    {"pixel zoom", [](ZVContext *) { zvStatePixelZoom(2, 3); }, {"PixelZoom(1,1)"}},
    {"pixel map",
     [](ZVContext *) {
         const GLfloat m[2] = {0.5f, 1};
         zvStatePixelMapfv(GL_PIXEL_MAP_R_TO_R, 2, m);
     },
     {"PixelMapfv(0xc76,1,"}},
    {"evaluator map", [](ZVContext *) { zvStateMap1f(GL_MAP1_VERTEX_4, 0, 1, 4, 2, kPoints); }, {"Map1f(0xd98,0,1,4,1,"}},
    {"evaluator grid", [](ZVContext *) { zvStateMapGrid1f(4, 0, 2); }, {"MapGrid1d(1,0,1)"}},
    {"combiner colour", [](ZVContext *) { zvStateCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, kFour); },
     {"CombinerParameterfvNV(0x852a,"}},
    {"combiner input",
     [](ZVContext *) {
         zvStateCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_B_NV, GL_PRIMARY_COLOR_NV,
                                GL_UNSIGNED_IDENTITY_NV, GL_RGB);
     },
     {"CombinerInputNV(0x8551,0x1907,0x8524,0x0,0x8537,0x1907)"}},
    {"line width", [](ZVContext *) { zvStateLineWidth(3); }, {"LineWidth(1)"}},
    {"stencil function", [](ZVContext *) { zvStateStencilFunc(GL_LESS, 1, 7); }, {"StencilFunc(0x207,0,"}},
    {"blend function", [](ZVContext *) { zvStateBlendFunc(GL_ONE, GL_ONE); }, {"BlendFunc(0x1,0x0)"}},
    {"clear colour", [](ZVContext *) { zvStateClearColor(1, 0, 0, 1); }, {"ClearColor(0,0,0,0)"}},
    {"depth function", [](ZVContext *) { zvStateDepthFunc(GL_LEQUAL); }, {"DepthFunc(0x201)"}},
    {"list base", [](ZVContext *) { zvStateListBase(4); }, {"ListBase(0)"}},
    {"sample coverage", [](ZVContext *) { zvStateSampleCoverageARB(0.5f, GL_TRUE); }, {"SampleCoverageARB(1,0)"}},
    {"texture environment", [](ZVContext *) { zvStateTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); },
     {"TexEnvi(0x2300,0x2200,8448)"}},
    {"active texture unit", [](ZVContext *) { zvStateActiveTextureARB(GL_TEXTURE2_ARB); },
     {"ActiveTextureARB(0x84c0)"}},
    {"texture binding",
     [](ZVContext *) {
         zvStateBindTexture(GL_TEXTURE_2D, 3);
         zvStateTextureGet(GL_TEXTURE_2D, 3)->hwid = 30;
     },
     {"BindTexture(0xde1,0)"}},
    {"buffer binding",
     [](ZVContext *) {
         GLuint name = 0;
         zvStateGenBuffersARB(1, &name);
         zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
     },
     {"BindBufferARB(0x8892,0)"}},
    {"pixel store", [](ZVContext *) { zvStatePixelStorei(GL_UNPACK_ALIGNMENT, 2); }, {"PixelStorei(0xcf5,4)"}},
    {"vertex array", [](ZVContext *) { zvStateEnableClientState(GL_VERTEX_ARRAY); },
     {"DisableClientState(0x8074)"}},
    {"current colour", [](ZVContext *) { zvStateColor4f(0.5f, 0.5f, 0.5f, 1); }, {"Color4fv(1,1,1,1)"}},
};

}  // namespace

// `got` is exactly `known` (in any order) followed by `want` in order.
void expectCalls(const Texts &got, const Texts &known, const Texts &want)
{
    const Texts rest = without(got, known);
    ASSERT_EQ(want.size(), rest.size()) << ::testing::PrintToString(rest);
    for (size_t i = 0; i < rest.size(); i++)
        EXPECT_TRUE(matches(want[i], rest[i])) << want[i] << " / " << rest[i];
}

TEST(SwitchCalls, AlikeContextsAndARepeatedSwitchSendNothing)
{
    const SwitchRun r = switchCalls(nullptr);
    expectCalls(r.there, kBaseline, {});
    expectCalls(r.again, {}, {});
    expectCalls(r.back, {}, {});
    expectCalls(r.thereAgain, {}, {});
}

TEST(SwitchCalls, OneDifferingMemberSendsItsCallsAndNoOthers)
{
    for (const SwitchCase &c : kCases) {
        SCOPED_TRACE(c.what);
        const SwitchRun r = switchCalls(c.set);
        expectCalls(r.there, kBaseline, c.calls);
        // The real GL holds the fresh context's state: nothing to send.
        expectCalls(r.again, {}, {});
        // Back and there again: the member's calls refilled its bits.
        EXPECT_EQ(r.back.empty(), c.calls.empty());
        expectCalls(r.thereAgain, {}, c.calls);
    }
}

// A selector changed while the real GL holds the context: the next switch
// away selects the target's again, and nothing else.
TEST(SwitchCalls, ASelectorChangedAfterASwitchIsSelectedBackAtTheNext)
{
    const SwitchCase later[] = {
        {"active texture unit", [](ZVContext *) { zvStateActiveTextureARB(GL_TEXTURE1_ARB); },
         {"ActiveTextureARB(0x84c0)"}},
        {"matrix mode", [](ZVContext *) { zvStateMatrixMode(GL_PROJECTION); }, {"MatrixMode(0x1700)"}},
    };
    for (const SwitchCase &c : later) {
        SCOPED_TRACE(c.what);
        expectCalls(switchCalls(nullptr, c.set).thereAgain, {}, c.calls);
    }
}

// The same setter run again in the changed context, made current while the
// real GL holds the fresh context's state: the real GL has the changed
// value again, so the next switch to the fresh context sends the member's
// calls, as it did the first time.
TEST(SwitchCalls, ASetterRepeatedWhileAnotherContextIsHeldIsSentAgain)
{
    for (const SwitchCase &c : kCases) {
        SCOPED_TRACE(c.what);
        const SwitchRun r = switchCalls(c.set, nullptr, c.set);
        expectCalls(r.again, {}, c.calls);
    }
}

namespace {

struct HeldCase {
    const char *what;
    void (*set)();    // a setter with a value other than the default
    void (*other)();  // the same setter with another value
};

const GLfloat kHeldColor[4] = {0.5f, 0.25f, 0.125f, 1};
const GLfloat kHeldOther[4] = {0.5f, 0.25f, 0.125f, 0.5f};
const GLfloat kHeldMatrix[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};

const HeldCase kHeldCases[] = {
    {"LineWidth", [] { zvStateLineWidth(2); }, [] { zvStateLineWidth(3); }},
    {"LineStipple", [] { zvStateLineStipple(2, 0xF0F0); }, [] { zvStateLineStipple(3, 0xF0F0); }},
    {"MatrixMode", [] { zvStateMatrixMode(GL_PROJECTION); }, [] { zvStateMatrixMode(GL_TEXTURE); }},
    {"LoadMatrixf", [] { zvStateLoadMatrixf(kHeldMatrix); }, [] { zvStateLoadIdentity(); }},
    {"Lightfv", [] { zvStateLightfv(GL_LIGHT1, GL_DIFFUSE, kHeldColor); },
     [] { zvStateLightfv(GL_LIGHT1, GL_DIFFUSE, kHeldOther); }},
    {"Lightf", [] { zvStateLightf(GL_LIGHT2, GL_SPOT_EXPONENT, 4); },
     [] { zvStateLightf(GL_LIGHT2, GL_SPOT_EXPONENT, 5); }},
    {"Materialf", [] { zvStateMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 5); },
     [] { zvStateMaterialf(GL_BACK, GL_SHININESS, 6); }},
    {"Materialfv", [] { zvStateMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, kHeldColor); },
     [] { zvStateMaterialfv(GL_FRONT, GL_DIFFUSE, kHeldOther); }},
    {"ShadeModel", [] { zvStateShadeModel(GL_FLAT); }, [] { zvStateShadeModel(GL_SMOOTH); }},
    {"LightModelfv", [] { zvStateLightModelfv(GL_LIGHT_MODEL_AMBIENT, kHeldColor); },
     [] { zvStateLightModelfv(GL_LIGHT_MODEL_AMBIENT, kHeldOther); }},
    {"LightModeli", [] { zvStateLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1); },
     [] { zvStateLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0); }},
    {"ColorMaterial", [] { zvStateColorMaterial(GL_FRONT, GL_DIFFUSE); },
     [] { zvStateColorMaterial(GL_FRONT, GL_SPECULAR); }},
    {"Viewport", [] { zvStateViewport(1, 2, 30, 40); }, [] { zvStateViewport(1, 2, 30, 41); }},
    {"Scissor", [] { zvStateScissor(1, 2, 3, 4); }, [] { zvStateScissor(1, 2, 3, 5); }},
    {"DepthRange", [] { zvStateDepthRange(0.25, 0.5); }, [] { zvStateDepthRange(0.25, 0.75); }},
    {"CullFace", [] { zvStateCullFace(GL_FRONT); }, [] { zvStateCullFace(GL_FRONT_AND_BACK); }},
    {"FrontFace", [] { zvStateFrontFace(GL_CW); }, [] { zvStateFrontFace(GL_CCW); }},
    {"PolygonMode", [] { zvStatePolygonMode(GL_FRONT_AND_BACK, GL_LINE); },
     [] { zvStatePolygonMode(GL_BACK, GL_POINT); }},
    {"PolygonOffset", [] { zvStatePolygonOffset(1, 2); }, [] { zvStatePolygonOffset(1, -0.0f); }},
    {"PointSize", [] { zvStatePointSize(3); }, [] { zvStatePointSize(4); }},
    {"PointParameterf", [] { zvStatePointParameterfARB(GL_POINT_SIZE_MIN_ARB, 2); },
     [] { zvStatePointParameterfARB(GL_POINT_SIZE_MIN_ARB, 3); }},
    {"Fogf", [] { zvStateFogf(GL_FOG_DENSITY, 0.5f); }, [] { zvStateFogf(GL_FOG_DENSITY, 0.25f); }},
    {"Fogi", [] { zvStateFogi(GL_FOG_MODE, GL_LINEAR); }, [] { zvStateFogi(GL_FOG_MODE, GL_EXP2); }},
    {"Fogfv", [] { zvStateFogfv(GL_FOG_COLOR, kHeldColor); }, [] { zvStateFogfv(GL_FOG_COLOR, kHeldOther); }},
    {"Hint", [] { zvStateHint(GL_FOG_HINT, GL_NICEST); }, [] { zvStateHint(GL_FOG_HINT, GL_FASTEST); }},
    {"SampleCoverage", [] { zvStateSampleCoverageARB(0.5f, GL_TRUE); },
     [] { zvStateSampleCoverageARB(0.5f, GL_FALSE); }},
    {"AlphaFunc", [] { zvStateAlphaFunc(GL_GREATER, 0.5f); }, [] { zvStateAlphaFunc(GL_GREATER, 0.25f); }},
    {"DepthFunc", [] { zvStateDepthFunc(GL_LEQUAL); }, [] { zvStateDepthFunc(GL_GREATER); }},
    {"BlendFunc", [] { zvStateBlendFunc(GL_ONE, GL_ONE); }, [] { zvStateBlendFunc(GL_ONE, GL_ZERO); }},
    {"BlendColor", [] { zvStateBlendColorEXT(1, 0, 0, 1); }, [] { zvStateBlendColorEXT(1, 0, 0, 0.5f); }},
    {"BlendEquation", [] { zvStateBlendEquationEXT(GL_MIN); }, [] { zvStateBlendEquationEXT(GL_MAX); }},
    {"LogicOp", [] { zvStateLogicOp(GL_XOR); }, [] { zvStateLogicOp(GL_AND); }},
    {"ColorMask", [] { zvStateColorMask(1, 0, 1, 0); }, [] { zvStateColorMask(1, 0, 1, 1); }},
    {"ClearColor", [] { zvStateClearColor(1, 0, 0, 1); }, [] { zvStateClearColor(1, 0, 0, -0.0f); }},
    {"ClearDepth", [] { zvStateClearDepth(0.5); }, [] { zvStateClearDepth(0.25); }},
    {"DepthMask", [] { zvStateDepthMask(GL_FALSE); }, [] { zvStateDepthMask(GL_TRUE); }},
    {"IndexMask", [] { zvStateIndexMask(3); }, [] { zvStateIndexMask(4); }},
    {"ClearIndex", [] { zvStateClearIndex(3); }, [] { zvStateClearIndex(4); }},
    // (StencilFunc and StencilOp mark whatever they are given.)
    {"StencilMask", [] { zvStateStencilMask(7); }, [] { zvStateStencilMask(6); }},
    {"ClearStencil", [] { zvStateClearStencil(1); }, [] { zvStateClearStencil(2); }},
    {"PixelTransferf", [] { zvStatePixelTransferf(GL_RED_SCALE, 2); }, [] { zvStatePixelTransferf(GL_RED_SCALE, 3); }},
    {"PixelTransferi", [] { zvStatePixelTransferi(GL_MAP_COLOR, 1); }, [] { zvStatePixelTransferi(GL_MAP_COLOR, 0); }},
    {"PixelZoom", [] { zvStatePixelZoom(2, 3); }, [] { zvStatePixelZoom(2, 4); }},
    {"MapGrid1f", [] { zvStateMapGrid1f(4, 0, 2); }, [] { zvStateMapGrid1f(4, 0, 3); }},
    {"MapGrid2f", [] { zvStateMapGrid2f(4, 0, 2, 5, 0, 1); }, [] { zvStateMapGrid2f(4, 0, 2, 5, 0, 2); }},
    {"ListBase", [] { zvStateListBase(4); }, [] { zvStateListBase(5); }},
    {"PixelStorei", [] { zvStatePixelStorei(GL_UNPACK_ALIGNMENT, 2); },
     [] { zvStatePixelStorei(GL_UNPACK_ALIGNMENT, 8); }},
    {"PixelStorei pack", [] { zvStatePixelStorei(GL_PACK_SWAP_BYTES, 1); },
     [] { zvStatePixelStorei(GL_PACK_SWAP_BYTES, 0); }},
};

// The whole dirty-bit record, the per-light bit values included.
std::vector<unsigned char> allBits()
{
    const size_t lights = stateBits->lighting.light ? sizeof(ZVLightBits) * ZV_MAX_LIGHTS : 0;
    std::vector<unsigned char> out(sizeof(ZVStateBits) + lights);
    std::memcpy(out.data(), stateBits, sizeof(ZVStateBits));
    if (lights)
        std::memcpy(out.data() + sizeof(ZVStateBits), stateBits->lighting.light, lights);
    return out;
}

}  // namespace

// Two contexts holding the same value, the real GL holding one of them after
// switches both ways: a setter given that value again leaves every bit as it
// is, and the next switch sends nothing; given another value it marks as
// always, and the next switch sends it.
TEST(SwitchCalls, ASetterGivenTheHeldValueMarksNothing)
{
    for (const HeldCase &c : kHeldCases) {
        SCOPED_TRACE(c.what);
        TwoFresh t;
        for (ZVContext *x : {t.fresh, t.changed}) {
            x->extensions.EXT_blend_color = x->extensions.EXT_blend_minmax = x->extensions.ARB_point_parameters =
                GL_TRUE;
            zvStateSetCurrent(x);
            c.set();
            ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
        }
        t.run(t.changed, t.fresh);
        t.run(t.fresh, t.changed);

        const std::vector<unsigned char> before = allBits();
        c.set();
        EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
        EXPECT_TRUE(before == allBits());
        EXPECT_EQ(Texts{}, t.run(t.changed, t.fresh));

        t.run(t.fresh, t.changed);
        c.other();
        EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
        EXPECT_FALSE(before == allBits());
        EXPECT_FALSE(t.run(t.changed, t.fresh).empty());
    }
}
