// Fixed-function cases the tracker must hold as GL holds them. Each case's
// calls go to a tracker context and to Mesa alike, as a program's calls do
// under the preload; then Mesa is switched to a fresh context and back (and,
// in the diff form, a mirror of Mesa is diffed to the case and back). After
// every switch or diff Mesa has no error to report and answers its queries as
// a Mesa context given the same calls directly answers them (or, switched to
// the fresh context, as a fresh Mesa context does). The two sides also refuse
// the same calls: the first error each recorded is the same.
#include "mesa_diff_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Answers = std::vector<GLfloat>;

// The generic enables are another module's: the tracker's side sets the
// capability boolean and marks its member, as that module does.
void trackerSetCap(GLenum cap, GLboolean on)
{
    ZVContext *c = GetCurrentContext();
    struct Cap {
        GLenum cap;
        GLboolean *flag;
        uint32_t *member;
        uint32_t *dirty;
    };
    const Cap caps[] = {
        {GL_LIGHTING, &c->lighting.lighting, stateBits->lighting.enable, stateBits->lighting.dirty},
        {GL_COLOR_MATERIAL, &c->lighting.colorMaterial, stateBits->lighting.enable, stateBits->lighting.dirty},
        {GL_STENCIL_TEST_TWO_SIDE_EXT, &c->stencil.stencilTwoSideEXT, stateBits->stencil.enableTwoSideEXT,
         stateBits->stencil.dirty},
    };
    for (const Cap &k : caps)
        if (k.cap == cap) {
            *k.flag = on;
            zvStateMark(k.member, k.dirty, c);
        }
}

// Queries are another module's too; the cases' queries answer nothing.
void trackerGetFloatv(GLenum, GLfloat *) {}

void trackerEnable(GLenum cap) { trackerSetCap(cap, GL_TRUE); }
void trackerDisable(GLenum cap) { trackerSetCap(cap, GL_FALSE); }

ZVDispatchTable trackerTable()
{
    ZVDispatchTable t{};
    t.Enable = trackerEnable;
    t.Disable = trackerDisable;
    t.GetFloatv = trackerGetFloatv;
    t.Color4f = zvStateColor4f;
    t.ColorMaterial = zvStateColorMaterial;
    t.Materialfv = zvStateMaterialfv;
    t.Materialf = zvStateMaterialf;
    t.Materiali = zvStateMateriali;
    t.Lightf = zvStateLightf;
    t.MatrixMode = zvStateMatrixMode;
    t.PushMatrix = zvStatePushMatrix;
    t.Translatef = zvStateTranslatef;
    t.Scalef = zvStateScalef;
    t.BlendFunc = zvStateBlendFunc;
    t.BlendFuncSeparateEXT = zvStateBlendFuncSeparateEXT;
    t.BlendEquationEXT = zvStateBlendEquationEXT;
    t.BlendColorEXT = zvStateBlendColorEXT;
    t.ClearColor = zvStateClearColor;
    t.AlphaFunc = zvStateAlphaFunc;
    t.StencilFunc = zvStateStencilFunc;
    t.StencilOp = zvStateStencilOp;
    t.ActiveStencilFaceEXT = zvStateActiveStencilFaceEXT;
    return t;
}

// ---------------------------------------------------------------------------
// Mesa's answers.

void addFloats(Answers &out, const ZVDispatchTable &m, GLenum pname, int count)
{
    GLfloat v[16] = {};
    m.GetFloatv(pname, v);
    out.insert(out.end(), v, v + count);
}

void addInteger(Answers &out, const ZVDispatchTable &m, GLenum pname, GLint mask = ~0)
{
    GLint v = 0;
    m.GetIntegerv(pname, &v);
    out.push_back(static_cast<GLfloat>(v & mask));
}

// Stencil masks as the eight bits of the stencil buffer: an integer query
// of a wider mask saturates.
constexpr GLint kStencilBits = 0xFF;

bool isStencilMask(GLenum pname)
{
    return pname == GL_STENCIL_VALUE_MASK || pname == GL_STENCIL_BACK_VALUE_MASK;
}

Answers readMaterials(const ZVDispatchTable &m)
{
    Answers out;
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        for (GLenum pname : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION, GL_SHININESS}) {
            GLfloat v[4] = {};
            m.GetMaterialfv(face, pname, v);
            out.insert(out.end(), v, v + (pname == GL_SHININESS ? 1 : 4));
        }
    }
    GLfloat e = 0;
    m.GetLightfv(GL_LIGHT0, GL_SPOT_EXPONENT, &e);
    out.push_back(e);
    addInteger(out, m, GL_COLOR_MATERIAL_FACE);
    addInteger(out, m, GL_COLOR_MATERIAL_PARAMETER);
    out.push_back(m.IsEnabled(GL_COLOR_MATERIAL));
    return out;
}

// The matrix mode, then depth and top of the eight program stacks; the
// mode is selected back afterwards.
Answers readProgramMatrices(const ZVDispatchTable &m)
{
    Answers out;
    GLint mode = 0;
    m.GetIntegerv(GL_MATRIX_MODE, &mode);
    out.push_back(static_cast<GLfloat>(mode));
    for (GLenum i = 0; i < ZV_MAX_PROGRAM_MATRICES; i++) {
        m.MatrixMode(GL_MATRIX0_ARB + i);
        addInteger(out, m, GL_CURRENT_MATRIX_STACK_DEPTH_ARB);
        addFloats(out, m, GL_CURRENT_MATRIX_ARB, 16);
    }
    m.MatrixMode(static_cast<GLenum>(mode));
    addFloats(out, m, GL_MODELVIEW_MATRIX, 16);
    return out;
}

Answers readBlend(const ZVDispatchTable &m)
{
    Answers out;
    for (GLenum pname : {GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_DST_ALPHA,
                         GL_BLEND_EQUATION_RGB, GL_BLEND_EQUATION_ALPHA, GL_ALPHA_TEST_FUNC})
        addInteger(out, m, pname);
    addFloats(out, m, GL_COLOR_CLEAR_VALUE, 4);
    addFloats(out, m, GL_BLEND_COLOR, 4);
    addFloats(out, m, GL_ALPHA_TEST_REF, 1);
    return out;
}

// Both faces as GL_STENCIL_* reports them with each face active, and the
// GL 2.0 back face; the active face is selected back afterwards.
Answers readStencil(const ZVDispatchTable &m)
{
    Answers out;
    GLint active = 0;
    m.GetIntegerv(GL_ACTIVE_STENCIL_FACE_EXT, &active);
    out.push_back(static_cast<GLfloat>(active));
    out.push_back(m.IsEnabled(GL_STENCIL_TEST_TWO_SIDE_EXT));
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        m.ActiveStencilFaceEXT(face);
        for (GLenum pname : {GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_FAIL,
                             GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS})
            addInteger(out, m, pname, isStencilMask(pname) ? kStencilBits : ~0);
    }
    m.ActiveStencilFaceEXT(static_cast<GLenum>(active));
    for (GLenum pname : {GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK,
                         GL_STENCIL_BACK_FAIL, GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_PASS})
        addInteger(out, m, pname, isStencilMask(pname) ? kStencilBits : ~0);
    return out;
}

// ---------------------------------------------------------------------------
// The cases.

struct Case {
    const char *name;
    void (*apply)(const ZVDispatchTable &t);
    Answers (*read)(const ZVDispatchTable &m);
    // Mesa's own state under every context compared (what the tracker does
    // not hold), or null.
    void (*setup)(const ZVDispatchTable &m) = nullptr;
    // The diff form too: it leaves the current colour to the per-vertex
    // stage, so cases that need the colour sent take the switch alone.
    bool diff = true;
};

void lightingOn(const ZVDispatchTable &t)
{
    t.Enable(GL_LIGHTING);
    t.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    t.Enable(GL_COLOR_MATERIAL);
}

void unclampedColors(const ZVDispatchTable &m) { m.ClampColorARB(GL_CLAMP_FRAGMENT_COLOR, GL_FALSE); }

const Case kCases[] = {
    {"colour material takes the colour", [](const ZVDispatchTable &t) {
         lightingOn(t);
         t.Color4f(1, 0, 0, 1);
     }, readMaterials, nullptr, false},
    {"colour material on after the colour", [](const ZVDispatchTable &t) {
         t.Color4f(0, 0.5f, 1, 1);
         lightingOn(t);
     }, readMaterials, nullptr, false},
    {"a tracked material call is ignored", [](const ZVDispatchTable &t) {
         lightingOn(t);
         t.Color4f(0.25f, 0.5f, 0.75f, 1);
         const GLfloat green[4] = {0, 1, 0, 1};
         t.Materialfv(GL_FRONT, GL_DIFFUSE, green);
         t.Materialfv(GL_BACK, GL_SPECULAR, green);
     }, readMaterials, nullptr, false},
    {"another mode takes the colour, the old one keeps it", [](const ZVDispatchTable &t) {
         lightingOn(t);
         t.Color4f(0.5f, 0.25f, 0, 1);
         // Mesa applies a colour to the material when its current values
         // are next read (by a query here), under the face and mode of that
         // time; GL, and the tracker, at once.
         GLfloat current[4];
         t.GetFloatv(GL_CURRENT_COLOR, current);
         t.ColorMaterial(GL_BACK, GL_EMISSION);
         t.Color4f(0, 0.25f, 0.5f, 1);
     }, readMaterials, nullptr, false},
    {"the fresh context's face and mode reach a GL tracking the colour", [](const ZVDispatchTable &t) {
         t.Enable(GL_LIGHTING);
         t.ColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
         t.Enable(GL_COLOR_MATERIAL);
         t.Color4f(1, 0.5f, 0, 1);
     }, readMaterials, nullptr, false},
    {"colour material off keeps the material", [](const ZVDispatchTable &t) {
         lightingOn(t);
         t.Color4f(0.75f, 0.5f, 0.25f, 1);
         t.Disable(GL_COLOR_MATERIAL);
         t.Color4f(1, 1, 0, 1);
     }, readMaterials, nullptr, false},
    {"shininess and spot exponent above 128", [](const ZVDispatchTable &t) {
         t.Materiali(GL_FRONT, GL_SHININESS, 129);
         t.Materialf(GL_BACK, GL_SHININESS, 128);
         t.Lightf(GL_LIGHT0, GL_SPOT_EXPONENT, 128.5f);
     }, readMaterials},
    {"program matrices", [](const ZVDispatchTable &t) {
         t.MatrixMode(GL_MATRIX2_ARB);
         t.PushMatrix();
         t.Translatef(1, 2, 3);
         t.MatrixMode(GL_MATRIX7_ARB);
         t.Scalef(2, 3, 4);
         t.PushMatrix();
         t.PushMatrix();
         t.MatrixMode(GL_MODELVIEW);
     }, readProgramMatrices},
    {"a program matrix mode left selected", [](const ZVDispatchTable &t) {
         t.MatrixMode(GL_MATRIX0_ARB);
         t.PushMatrix();
         t.Scalef(5, 5, 5);
     }, readProgramMatrices},
    {"GL_LOGIC_OP blend equation", [](const ZVDispatchTable &t) {
         t.BlendEquationEXT(GL_FUNC_SUBTRACT);
         t.BlendEquationEXT(GL_LOGIC_OP);
     }, readBlend},
    {"destination colours as destination factor", [](const ZVDispatchTable &t) {
         t.BlendFunc(GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR);
     }, readBlend},
    {"source colours as source factor", [](const ZVDispatchTable &t) {
         t.BlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
     }, readBlend},
    {"separate factors of GL 1.4", [](const ZVDispatchTable &t) {
         t.BlendFuncSeparateEXT(GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR);
     }, readBlend},
    {"colours beyond [0, 1] with clamping off", [](const ZVDispatchTable &t) {
         t.ClearColor(7, -2.75f, -0.25f, 0.75f);
         t.BlendColorEXT(-1, 2.5f, 0.5f, 3);
         t.AlphaFunc(GL_GREATER, 1.5f);
     }, readBlend, unclampedColors},
    {"colours beyond [0, 1] answered clamped", [](const ZVDispatchTable &t) {
         t.ClearColor(7, -2.75f, -0.25f, 0.75f);
         t.AlphaFunc(GL_LESS, -0.5f);
     }, readBlend},
    {"stencil with the back face active, two-sided off", [](const ZVDispatchTable &t) {
         t.ActiveStencilFaceEXT(GL_BACK);
         t.StencilFunc(GL_EQUAL, 5, 0x3);
         t.StencilOp(GL_ZERO, GL_INCR, GL_DECR);
     }, readStencil},
    {"two-sided stencil switched off after the back face was set", [](const ZVDispatchTable &t) {
         t.Enable(GL_STENCIL_TEST_TWO_SIDE_EXT);
         t.ActiveStencilFaceEXT(GL_BACK);
         t.StencilFunc(GL_LESS, 2, 0xF);
         t.Disable(GL_STENCIL_TEST_TWO_SIDE_EXT);
         t.StencilOp(GL_INVERT, GL_KEEP, GL_REPLACE);
         t.ActiveStencilFaceEXT(GL_FRONT);
         t.StencilFunc(GL_GEQUAL, 1, 0x7);
     }, readStencil},
};

class AgreementGL : public MesaDiffTest {
protected:
    void SetUp() override
    {
        MesaDiffTest::SetUp();
        if (HasFatalFailure())
            return;
        tracker = trackerTable();
    }

    // What a Mesa context answers given `apply` (or nothing) directly, and
    // the first error it raised.
    Answers direct(const Case &c, bool applied, GLenum *error)
    {
        MesaGL ref;
        EXPECT_TRUE(ref.ok()) << ref.error();
        if (c.setup)
            c.setup(mesa);
        if (applied)
            c.apply(mesa);
        *error = ref.glError();
        Answers a = c.read(mesa);
        EXPECT_EQ(GLenum(GL_NO_ERROR), ref.glError());
        EXPECT_TRUE(gl.makeCurrent());
        return a;
    }

    void expectMesaAnswers(MesaGL &real, const Case &c, const Answers &want, const char *when)
    {
        EXPECT_EQ(GLenum(GL_NO_ERROR), real.glError()) << c.name << ", " << when;
        const Answers got = c.read(mesa);
        ASSERT_EQ(want.size(), got.size());
        for (size_t i = 0; i < want.size(); i++)
            EXPECT_EQ(want[i], got[i]) << c.name << ", " << when << ": answer " << i;
    }

    ZVDispatchTable tracker{};
};

}  // namespace

// The program's context and a fresh one, switched both ways.
TEST_F(AgreementGL, SwitchToAFreshContextAndBack)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        GLenum refused = GL_NO_ERROR, none = GL_NO_ERROR;
        const Answers fresh = direct(c, false, &none);
        const Answers want = direct(c, true, &refused);

        MesaGL real;
        ASSERT_TRUE(real.ok()) << real.error();
        if (c.setup)
            c.setup(mesa);
        ZVContext *program = mirrorContext();
        ZVContext *other = mirrorContext();
        zvStateSetCurrent(program);
        c.apply(tracker);
        c.apply(mesa);
        EXPECT_EQ(refused, zvStateGetError());
        EXPECT_EQ(refused, real.glError());

        zvStateSwitchContext(program, other);
        expectMesaAnswers(real, c, fresh, "switched to the fresh context");
        zvStateSwitchContext(other, program);
        expectMesaAnswers(real, c, want, "switched back");

        zvStateSetCurrent(nullptr);
        zvStateDestroyContext(program);
        zvStateDestroyContext(other);
        ASSERT_TRUE(gl.makeCurrent());
    }
}

// A mirror of a fresh Mesa context diffed to the case's context. (The diff
// form follows the target's bits alone, so a fresh target, which changed
// nothing, is no way back.)
TEST_F(AgreementGL, DiffToTheCase)
{
    for (const Case &c : kCases) {
        if (!c.diff)
            continue;
        SCOPED_TRACE(c.name);
        GLenum refused = GL_NO_ERROR;
        const Answers want = direct(c, true, &refused);

        MesaGL real;
        ASSERT_TRUE(real.ok()) << real.error();
        if (c.setup)
            c.setup(mesa);
        ZVContext *mirror = mirrorContext();
        ZVContext *target = mirrorContext();
        zvStateSetCurrent(target);
        c.apply(tracker);
        EXPECT_EQ(refused, zvStateGetError());

        zvStateDiffContext(mirror, target);
        expectMesaAnswers(real, c, want, "diffed to the case");
        // The mirror took what it sent: a second diff finds nothing.
        counting.reset();
        zvStateDiffContext(mirror, target);
        EXPECT_EQ(0u, counting.total());

        zvStateSetCurrent(nullptr);
        zvStateDestroyContext(mirror);
        zvStateDestroyContext(target);
        ASSERT_TRUE(gl.makeCurrent());
    }
}
