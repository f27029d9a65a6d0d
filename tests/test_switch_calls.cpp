// The calls a switch sends between two fresh contexts that differ in one
// member of a group: that member's calls, the selections and the bracket it
// needs, and nothing else. A switch between alike contexts, and the same
// switch made a second time, send nothing beyond what kBaseline lists.
#include "copy_list.h"
#include "recording_table.h"
#include "zv_state.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// `later`, when given, runs in the changed context after the switch back,
// while the real GL holds that context's state.
SwitchRun switchCalls(void (*set)(ZVContext *), void (*later)(ZVContext *) = nullptr)
{
    zvStateInit();
    zvBufferObjectResetSupportProbe();
    ZVDispatchTable table = zvtest::Recorder::table();
    zvtest::Recorder rec;
    zvStateDiffAPI(&table);
    rec.setReturn(ZV_SLOT_GetString, reinterpret_cast<const GLubyte *>("GL_ARB_vertex_buffer_object"));
    ZVContext *fresh = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *changed = zvStateCreateContext(nullptr, 0, fresh);
    zvStateSetCurrent(changed);
    if (set)
        set(changed);
    SwitchRun out;
    auto run = [&](ZVContext *from, ZVContext *to, Texts *calls) {
        rec.clear();
        zvStateSwitchContext(from, to);
        *calls = rec.texts();
    };
    run(changed, fresh, &out.there);
    run(changed, fresh, &out.again);
    run(fresh, changed, &out.back);
    if (later)
        later(changed);
    run(changed, fresh, &out.thereAgain);
    zvStateDestroy();
    zvtestFreeCopies(&table);
    zvBufferObjectResetSupportProbe();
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
