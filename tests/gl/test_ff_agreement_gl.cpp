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

#include <random>
#include <string>
#include <vector>

namespace {

using Answers = std::vector<GLfloat>;

// The generic enables are another module's: the tracker's side sets the
// capability boolean and marks its member, as that module does.
void trackerSetCap(GLenum cap, GLboolean on)
{
    // Acts on whichever context is current, so a test must make its context current before
    // applying a case.
    ZVContext *c = GetCurrentContext();
    struct Cap {
        GLenum cap;
        GLboolean *flag;
        uint32_t *member;
        uint32_t *dirty;
    };
    // Built on each call because the flags live in the current context. Lighting and colour
    // material share one enable member, so marking either marks both.
    const Cap caps[] = {
        {GL_LIGHTING, &c->lighting.lighting, stateBits->lighting.enable, stateBits->lighting.dirty},
        {GL_COLOR_MATERIAL, &c->lighting.colorMaterial, stateBits->lighting.enable, stateBits->lighting.dirty},
        {GL_STENCIL_TEST_TWO_SIDE_EXT, &c->stencil.stencilTwoSideEXT, stateBits->stencil.enableTwoSideEXT,
         stateBits->stencil.dirty},
    };
    // A capability missing from the table is ignored without an error, while Mesa would still
    // apply it; cases and kCaps therefore keep to these three.
    for (const Cap &k : caps)
        if (k.cap == cap) {
            *k.flag = on;
            // The diff form follows the target's bits, so a flag changed without this mark would
            // not be sent.
            zvStateMark(k.member, k.dirty, c);
        }
}

// Queries are another module's too; the cases' queries answer nothing.
void trackerGetFloatv(GLenum, GLfloat *) {}

// A table entry has room for the capability only, so the on and off values need a function each.
void trackerEnable(GLenum cap) { trackerSetCap(cap, GL_TRUE); }
void trackerDisable(GLenum cap) { trackerSetCap(cap, GL_FALSE); }

// Entries not assigned here stay null. A case or random call that uses another function must have
// it added, or the call goes through a null pointer.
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
    t.StencilFuncSeparate = zvStateStencilFuncSeparate;
    t.StencilOpSeparate = zvStateStencilOpSeparate;
    t.StencilMask = zvStateStencilMask;
    t.ClearStencil = zvStateClearStencil;
    t.LoadIdentity = zvStateLoadIdentity;
    t.PopMatrix = zvStatePopMatrix;
    t.Rotatef = zvStateRotatef;
    t.ClipPlane = zvStateClipPlane;
    t.ShadeModel = zvStateShadeModel;
    t.LightModelf = zvStateLightModelf;
    t.LightModelfv = zvStateLightModelfv;
    t.Lightfv = zvStateLightfv;
    t.DepthFunc = zvStateDepthFunc;
    t.LogicOp = zvStateLogicOp;
    t.ColorMask = zvStateColorMask;
    t.ClearDepth = zvStateClearDepth;
    t.ClearAccum = zvStateClearAccum;
    t.DepthMask = zvStateDepthMask;
    t.IndexMask = zvStateIndexMask;
    t.Viewport = zvStateViewport;
    t.DepthRange = zvStateDepthRange;
    t.Scissor = zvStateScissor;
    t.CullFace = zvStateCullFace;
    t.FrontFace = zvStateFrontFace;
    t.PolygonMode = zvStatePolygonMode;
    t.PolygonOffset = zvStatePolygonOffset;
    t.LineWidth = zvStateLineWidth;
    t.LineStipple = zvStateLineStipple;
    t.PointSize = zvStatePointSize;
    t.PointParameterfARB = zvStatePointParameterfARB;
    t.Fogf = zvStateFogf;
    t.Fogi = zvStateFogi;
    t.Hint = zvStateHint;
    t.SampleCoverageARB = zvStateSampleCoverageARB;
    return t;
}

// ---------------------------------------------------------------------------
// Mesa's answers.

void addFloats(Answers &out, const ZVDispatchTable &m, GLenum pname, int count)
{
    // Room for a matrix, the largest answer asked for, so `count` may be at most 16. Only the
    // first `count` values are kept.
    GLfloat v[16] = {};
    m.GetFloatv(pname, v);
    out.insert(out.end(), v, v + count);
}

// Integers are stored as floats so that one vector holds all answers. Enumerants survive this
// exactly, being well below 2^24: GL_MATRIX0_ARB is 35008. The default mask keeps every bit.
void addInteger(Answers &out, const ZVDispatchTable &m, GLenum pname, GLint mask = ~0)
{
    GLint v = 0;
    m.GetIntegerv(pname, &v);
    out.push_back(static_cast<GLfloat>(v & mask));
}

// Stencil masks as the eight bits of the stencil buffer: an integer query
// of a wider mask saturates.
constexpr GLint kStencilBits = 0xFF;

// An all-ones mask may be answered as 0x7FFFFFFF; cut to eight bits it is 255, the same as an
// answer of 0xFF. Both the front and back names need this.
bool isStencilMask(GLenum pname)
{
    return pname == GL_STENCIL_VALUE_MASK || pname == GL_STENCIL_BACK_VALUE_MASK;
}

// Gives 38 answers, whose index a failure prints: 0 to 16 are the front face (four colours, then
// shininess), 17 to 33 the back face, 34 the spot exponent, 35 and 36 the colour-material face and
// parameter, 37 its enable.
Answers readMaterials(const ZVDispatchTable &m)
{
    Answers out;
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        for (GLenum pname : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION, GL_SHININESS}) {
            GLfloat v[4] = {};
            m.GetMaterialfv(face, pname, v);
            // Shininess is a single value; the unused three zeros are not added.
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
    // After the mode come 17 answers for each matrix, so the depth of matrix n is at 1 + 17n:
    // matrix 2 starts at answer 35. The modelview matrix ends the list and shows whether a
    // program-matrix call went to the wrong stack.
    Answers out;
    GLint mode = 0;
    m.GetIntegerv(GL_MATRIX_MODE, &mode);
    out.push_back(static_cast<GLfloat>(mode));
    for (GLenum i = 0; i < ZV_MAX_PROGRAM_MATRICES; i++) {
        // The "current matrix" queries answer for the selected mode, so each stack has to be
        // selected before it is read.
        m.MatrixMode(GL_MATRIX0_ARB + i);
        addInteger(out, m, GL_CURRENT_MATRIX_STACK_DEPTH_ARB);
        addFloats(out, m, GL_CURRENT_MATRIX_ARB, 16);
    }
    // The tracker does not see this function's mode changes. Left on the last program matrix, Mesa
    // would differ from what the tracker believes it holds, and the next switch would start from a
    // wrong assumption.
    m.MatrixMode(static_cast<GLenum>(mode));
    addFloats(out, m, GL_MODELVIEW_MATRIX, 16);
    return out;
}

// Gives 16 answers: 0 to 3 the factors (source and destination for colour, then for alpha), 4 and
// 5 the equations, 6 the alpha function, 7 to 10 the clear colour, 11 to 14 the blend colour, 15
// the alpha reference.
Answers readBlend(const ZVDispatchTable &m)
{
    Answers out;
    for (GLenum pname : {GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_DST_ALPHA,
                         GL_BLEND_EQUATION_RGB, GL_BLEND_EQUATION_ALPHA, GL_ALPHA_TEST_FUNC})
        addInteger(out, m, pname);
    // Read as floats, since an integer query would lose values such as 0.75 and -2.75 that the
    // cases set.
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
    // Saved because the loop below changes it behind the tracker's back, and the next switch
    // relies on Mesa still having the context's face active.
    m.GetIntegerv(GL_ACTIVE_STENCIL_FACE_EXT, &active);
    out.push_back(static_cast<GLfloat>(active));
    out.push_back(m.IsEnabled(GL_STENCIL_TEST_TWO_SIDE_EXT));
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        // The plain GL_STENCIL_* queries answer for the active face, so the same six names are
        // asked twice.
        m.ActiveStencilFaceEXT(face);
        for (GLenum pname : {GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_FAIL,
                             GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS})
            addInteger(out, m, pname, isStencilMask(pname) ? kStencilBits : ~0);
    }
    // Restored before the last loop, which is unaffected: the GL_STENCIL_BACK_* names do not
    // depend on the active face.
    m.ActiveStencilFaceEXT(static_cast<GLenum>(active));
    for (GLenum pname : {GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK,
                         GL_STENCIL_BACK_FAIL, GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_PASS})
        addInteger(out, m, pname, isStencilMask(pname) ? kStencilBits : ~0);
    return out;
}

// ---------------------------------------------------------------------------
// The cases.

struct Case {
    // One entry serves both test forms, so `apply` must go through the table it is given and never
    // call Mesa or the tracker directly. `read` should cover all the state that `apply` touches,
    // because nothing else is compared.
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

// The face and mode come before the enable, because enabling takes the current colour at once into
// the properties then selected.
void lightingOn(const ZVDispatchTable &t)
{
    t.Enable(GL_LIGHTING);
    t.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    t.Enable(GL_COLOR_MATERIAL);
}

// Run on Mesa alone, and again for every Mesa context in the comparison, since the setting belongs
// to the context.
void unclampedColors(const ZVDispatchTable &m) { m.ClampColorARB(GL_CLAMP_FRAGMENT_COLOR, GL_FALSE); }

// Each case starts from fresh contexts, so the entries are independent and their order does not
// matter. The trailing `false` in an entry keeps it out of the diff test.
const Case kCases[] = {
    {"colour material takes the colour", [](const ZVDispatchTable &t) {
         // Ambient and diffuse of both faces become (1, 0, 0, 1); the colour is sent after
         // tracking is on.
         lightingOn(t);
         t.Color4f(1, 0, 0, 1);
     }, readMaterials, nullptr, false},
    {"colour material on after the colour", [](const ZVDispatchTable &t) {
         // The reverse order: the colour is already current, and turning tracking on has to copy
         // it into the material.
         t.Color4f(0, 0.5f, 1, 1);
         lightingOn(t);
     }, readMaterials, nullptr, false},
    {"a tracked material call is ignored", [](const ZVDispatchTable &t) {
         // Front diffuse is tracked, so the green is dropped and it stays (0.25, 0.5, 0.75, 1).
         // Back specular is not tracked and does turn green.
         lightingOn(t);
         t.Color4f(0.25f, 0.5f, 0.75f, 1);
         const GLfloat green[4] = {0, 1, 0, 1};
         t.Materialfv(GL_FRONT, GL_DIFFUSE, green);
         t.Materialfv(GL_BACK, GL_SPECULAR, green);
     }, readMaterials, nullptr, false},
    {"another mode takes the colour, the old one keeps it", [](const ZVDispatchTable &t) {
         // Ambient and diffuse keep (0.5, 0.25, 0, 1) once the mode moves to the back face's
         // emission, which ends as (0, 0.25, 0.5, 1).
         lightingOn(t);
         t.Color4f(0.5f, 0.25f, 0, 1);
         // Mesa applies a colour to the material when its current values
         // are next read (by a query here), under the face and mode of that
         // time; GL, and the tracker, at once.
         GLfloat current[4];
         // Has an effect on Mesa only; the tracker's GetFloatv writes nothing, so `current` must
         // not be read afterwards.
         t.GetFloatv(GL_CURRENT_COLOR, current);
         t.ColorMaterial(GL_BACK, GL_EMISSION);
         t.Color4f(0, 0.25f, 0.5f, 1);
     }, readMaterials, nullptr, false},
    {"the fresh context's face and mode reach a GL tracking the colour", [](const ZVDispatchTable &t) {
         // GL_DIFFUSE differs from the initial GL_AMBIENT_AND_DIFFUSE, so the switch to the fresh
         // context has to change the mode while Mesa still has tracking enabled.
         t.Enable(GL_LIGHTING);
         t.ColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
         t.Enable(GL_COLOR_MATERIAL);
         t.Color4f(1, 0.5f, 0, 1);
     }, readMaterials, nullptr, false},
    {"colour material off keeps the material", [](const ZVDispatchTable &t) {
         // The last colour arrives with tracking off, so the material keeps (0.75, 0.5, 0.25, 1).
         lightingOn(t);
         t.Color4f(0.75f, 0.5f, 0.25f, 1);
         t.Disable(GL_COLOR_MATERIAL);
         t.Color4f(1, 1, 0, 1);
     }, readMaterials, nullptr, false},
    {"shininess and spot exponent above 128", [](const ZVDispatchTable &t) {
         // GL accepts 0 to 128 for both. 129 and 128.5 are refused and leave the old values, while
         // 128 exactly is taken; the recorded error must also be the same on both sides.
         t.Materiali(GL_FRONT, GL_SHININESS, 129);
         t.Materialf(GL_BACK, GL_SHININESS, 128);
         t.Lightf(GL_LIGHT0, GL_SPOT_EXPONENT, 128.5f);
     }, readMaterials},
    {"program matrices", [](const ZVDispatchTable &t) {
         // Matrix 2 ends at depth 2 with the translation on top. Matrix 7 is scaled before it is
         // pushed twice, so it ends at depth 3 with the scale on top. The final mode is an
         // ordinary one, so only the stacks differ from a fresh context.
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
         // Ends with matrix 0 selected, so a switch has to restore the stacks first and the mode
         // last for the first answer to be right.
         t.MatrixMode(GL_MATRIX0_ARB);
         t.PushMatrix();
         t.Scalef(5, 5, 5);
     }, readProgramMatrices},
    {"GL_LOGIC_OP blend equation", [](const ZVDispatchTable &t) {
         // The subtraction is set first because it differs from the initial GL_FUNC_ADD: the
         // answer then tells whether the second call replaced it or was refused.
         t.BlendEquationEXT(GL_FUNC_SUBTRACT);
         t.BlendEquationEXT(GL_LOGIC_OP);
     }, readBlend},
    {"destination colours as destination factor", [](const ZVDispatchTable &t) {
         // glBlendFunc sets colour and alpha together, so the source factor shows in answers 0 and
         // 2 and the destination factor in 1 and 3.
         t.BlendFunc(GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR);
     }, readBlend},
    {"source colours as source factor", [](const ZVDispatchTable &t) {
         t.BlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
     }, readBlend},
    {"separate factors of GL 1.4", [](const ZVDispatchTable &t) {
         // Four different factors, so any two that were swapped on the way to Mesa would show.
         t.BlendFuncSeparateEXT(GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR);
     }, readBlend},
    {"colours beyond [0, 1] with clamping off", [](const ZVDispatchTable &t) {
         // Clamping on the tracker's side would show here: a clear red of 7 would come back as 1
         // and a blend red of -1 as 0.
         t.ClearColor(7, -2.75f, -0.25f, 0.75f);
         t.BlendColorEXT(-1, 2.5f, 0.5f, 3);
         t.AlphaFunc(GL_GREATER, 1.5f);
     }, readBlend, unclampedColors},
    {"colours beyond [0, 1] answered clamped", [](const ZVDispatchTable &t) {
         // No setup here, so Mesa keeps its default clamping and the red of 7 is answered as 1,
         // the two negative channels and the reference as 0.
         t.ClearColor(7, -2.75f, -0.25f, 0.75f);
         t.AlphaFunc(GL_LESS, -0.5f);
     }, readBlend},
    {"stencil with the back face active, two-sided off", [](const ZVDispatchTable &t) {
         // Which face these calls change depends on the active face and the two-sided enable;
         // readStencil asks for both faces, so a value put on the wrong one shows.
         t.ActiveStencilFaceEXT(GL_BACK);
         t.StencilFunc(GL_EQUAL, 5, 0x3);
         t.StencilOp(GL_ZERO, GL_INCR, GL_DECR);
     }, readStencil},
    {"two-sided stencil switched off after the back face was set", [](const ZVDispatchTable &t) {
         // The function is set while two-sided testing is on and the operations after it is off,
         // with the back face active both times. The two functions differ in name, reference and
         // mask, so a mix-up of faces changes several answers.
         t.Enable(GL_STENCIL_TEST_TWO_SIDE_EXT);
         t.ActiveStencilFaceEXT(GL_BACK);
         t.StencilFunc(GL_LESS, 2, 0xF);
         t.Disable(GL_STENCIL_TEST_TWO_SIDE_EXT);
         t.StencilOp(GL_INVERT, GL_KEEP, GL_REPLACE);
         t.ActiveStencilFaceEXT(GL_FRONT);
         t.StencilFunc(GL_GEQUAL, 1, 0x7);
     }, readStencil},
};

// Fixture for the tests below. Calls through `mesa` reach whichever Mesa context is current, so
// the order in which MesaGL objects are made and made current decides where every call goes.
class AgreementGL : public MesaDiffTest {
protected:
    void SetUp() override
    {
        MesaDiffTest::SetUp();
        // Stops here if the base could not set up, since its assertions return from its own SetUp
        // only.
        if (HasFatalFailure())
            return;
        tracker = trackerTable();
    }

    // What a Mesa context answers given `apply` (or nothing) directly, and
    // the first error it raised.
    Answers direct(const Case &c, bool applied, GLenum *error)
    {
        // A context of its own for each call, so nothing set by an earlier case can reach these
        // answers.
        MesaGL ref;
        EXPECT_TRUE(ref.ok()) << ref.error();
        if (c.setup)
            c.setup(mesa);
        // The caller runs this once without the case, for what a fresh context answers, and once
        // with it.
        if (applied)
            c.apply(mesa);
        *error = ref.glError();
        // Read after the case's error has been collected, so that the check below concerns the
        // queries alone.
        Answers a = c.read(mesa);
        EXPECT_EQ(GLenum(GL_NO_ERROR), ref.glError());
        // `ref` is destroyed on return, so the fixture's context has to be current again first.
        // The caller must make its own context current afterwards.
        EXPECT_TRUE(gl.makeCurrent());
        return a;
    }

    // `real` must be the current Mesa context: it is asked for the error, while the answers come
    // through `mesa`.
    void expectMesaAnswers(MesaGL &real, const Case &c, const Answers &want, const char *when)
    {
        // Checked before reading, so that an error here comes from the switch or diff and not from
        // a query.
        EXPECT_EQ(GLenum(GL_NO_ERROR), real.glError()) << c.name << ", " << when;
        const Answers got = c.read(mesa);
        // Guards the indexing below. The assertion returns from this helper only, so the calling
        // test goes on.
        ASSERT_EQ(want.size(), got.size());
        // Compared exactly: both sides are Mesa's own answers, and the tracker has to send the
        // values without rounding.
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
        // Both references are taken before `real` is made, because each call leaves the fixture's
        // context current.
        const Answers fresh = direct(c, false, &none);
        const Answers want = direct(c, true, &refused);

        MesaGL real;
        ASSERT_TRUE(real.ok()) << real.error();
        if (c.setup)
            c.setup(mesa);
        // Two mirrors of the same fresh Mesa state: one takes the case's calls, the other stays
        // untouched and plays the fresh context.
        ZVContext *program = mirrorContext();
        ZVContext *other = mirrorContext();
        // The tracker's calls below act on the current context, so this must come before them.
        zvStateSetCurrent(program);
        c.apply(tracker);
        c.apply(mesa);
        // The first error recorded on each side must be the one Mesa gave for the same calls made
        // directly; GL_NO_ERROR is expected where nothing was refused.
        EXPECT_EQ(refused, zvStateGetError());
        EXPECT_EQ(refused, real.glError());

        // Mesa holds the program's state at this point, so the switch has to undo all of it to
        // give a fresh context's answers.
        zvStateSwitchContext(program, other);
        expectMesaAnswers(real, c, fresh, "switched to the fresh context");
        // Everything now has to come from the tracker's record, because the first switch removed
        // it from Mesa.
        zvStateSwitchContext(other, program);
        expectMesaAnswers(real, c, want, "switched back");

        // No context may be current while it is destroyed, hence the null first.
        zvStateSetCurrent(nullptr);
        zvStateDestroyContext(program);
        zvStateDestroyContext(other);
        // `real` ends with this iteration, so the fixture's context takes over before it goes.
        ASSERT_TRUE(gl.makeCurrent());
    }
}

// A mirror of a fresh Mesa context diffed to the case's context. (The diff
// form follows the target's bits alone, so a fresh target, which changed
// nothing, is no way back.)
TEST_F(AgreementGL, DiffToTheCase)
{
    for (const Case &c : kCases) {
        // The diff leaves the current colour out, so cases that depend on it would fail here for
        // that reason alone.
        if (!c.diff)
            continue;
        SCOPED_TRACE(c.name);
        GLenum refused = GL_NO_ERROR;
        const Answers want = direct(c, true, &refused);

        MesaGL real;
        ASSERT_TRUE(real.ok()) << real.error();
        if (c.setup)
            c.setup(mesa);
        // `mirror` stands for what Mesa holds now and `target` for what it should hold; both start
        // out equal.
        ZVContext *mirror = mirrorContext();
        ZVContext *target = mirrorContext();
        zvStateSetCurrent(target);
        // Unlike the switch test, Mesa does not get the calls. Whatever it answers later was sent
        // by the diff.
        c.apply(tracker);
        EXPECT_EQ(refused, zvStateGetError());

        zvStateDiffContext(mirror, target);
        expectMesaAnswers(real, c, want, "diffed to the case");
        // The mirror took what it sent: a second diff finds nothing.
        counting.reset();
        // Also shows that the first diff wrote its values into the mirror; otherwise the same
        // calls would be counted again.
        zvStateDiffContext(mirror, target);
        EXPECT_EQ(0u, counting.total());

        zvStateSetCurrent(nullptr);
        zvStateDestroyContext(mirror);
        zvStateDestroyContext(target);
        ASSERT_TRUE(gl.makeCurrent());
    }
}

// ---------------------------------------------------------------------------
// Random sequences of the fixed-function calls, made on the tracker and on
// Mesa alike: whatever the tracker accepted, switching to a fresh context
// and back, or diffing a fresh Mesa context to the program's, raises no
// error on Mesa.

namespace {

// The values an argument is drawn from: legal ones, edges and a few that
// are not.
constexpr GLenum kFaces[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK, GL_LEFT, 0};
// GL_ALWAYS + 1 lies just past the last comparison function and is there to be refused.
constexpr GLenum kFuncs[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_GEQUAL, GL_ALWAYS, GL_ALWAYS + 1};
// GL_EQUAL is a comparison, not a stencil operation, so it is the refused value here.
constexpr GLenum kStencilOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP,
                                  GL_DECR_WRAP, GL_EQUAL};
constexpr GLenum kFactors[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE,
                               GL_SRC_ALPHA_SATURATE + 1, GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_ALPHA,
                               GL_SRC1_ALPHA};
// 0x1234 is the value that is not an equation at all.
constexpr GLenum kEquations[] = {GL_FUNC_ADD, GL_MIN, GL_MAX, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
                                 GL_LOGIC_OP, 0x1234};
// GL_MATRIX0_ARB + 8 is one past the eight program matrices, so it tests the upper limit.
constexpr GLenum kMatrixModes[] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE, GL_COLOR, GL_MATRIX1_ARB,
                                   GL_MATRIX7_ARB, GL_MATRIX0_NV, GL_MATRIX0_ARB + 8};
// Shared by the scalar and vector forms. The scalar Lightf cannot take the colours, position or
// direction, which gives refused calls without extra values.
constexpr GLenum kLightPnames[] = {GL_AMBIENT, GL_DIFFUSE, GL_POSITION, GL_SPOT_DIRECTION, GL_SPOT_EXPONENT,
                                   GL_SPOT_CUTOFF, GL_CONSTANT_ATTENUATION, GL_QUADRATIC_ATTENUATION};
constexpr GLenum kMaterialPnames[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION, GL_SHININESS,
                                      GL_AMBIENT_AND_DIFFUSE, GL_COLOR_INDEXES};
constexpr GLenum kModelPnames[] = {GL_LIGHT_MODEL_AMBIENT, GL_LIGHT_MODEL_LOCAL_VIEWER, GL_LIGHT_MODEL_TWO_SIDE,
                                   GL_LIGHT_MODEL_COLOR_CONTROL};
// Exactly the capabilities trackerSetCap knows; any other would change Mesa and not the tracker.
constexpr GLenum kCaps[] = {GL_LIGHTING, GL_COLOR_MATERIAL, GL_STENCIL_TEST_TWO_SIDE_EXT};
// ShadeModel draws from this pool too, turning GL_FILL into GL_FLAT, its one accepted value; the
// others stay and are refused.
constexpr GLenum kPolygonModes[] = {GL_POINT, GL_LINE, GL_FILL, GL_FRONT};
constexpr GLenum kWindings[] = {GL_CW, GL_CCW, GL_FRONT};
constexpr GLenum kLogicOps[] = {GL_CLEAR, GL_XOR, GL_SET, GL_SET + 1};
constexpr GLenum kFogPnames[] = {GL_FOG_MODE, GL_FOG_DENSITY, GL_FOG_START, GL_FOG_END, GL_FOG_INDEX,
                                 GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_DISTANCE_MODE_NV};
// Fogi picks an entry with `& 7`, so this must keep at least eight.
constexpr GLenum kFogValues[] = {GL_EXP, GL_EXP2, GL_LINEAR, GL_FOG_COORDINATE_EXT, GL_FRAGMENT_DEPTH_EXT,
                                 GL_EYE_RADIAL_NV, 0, 1};
constexpr GLenum kHints[] = {GL_PERSPECTIVE_CORRECTION_HINT, GL_FOG_HINT, GL_CLIP_VOLUME_CLIPPING_HINT_EXT,
                             GL_GENERATE_MIPMAP_HINT_SGIS, GL_TEXTURE_COMPRESSION_HINT_ARB};
// Picked with `& 3`, so at least four entries are needed; the 0 is not a hint mode.
constexpr GLenum kHintModes[] = {GL_DONT_CARE, GL_FASTEST, GL_NICEST, 0};
constexpr GLenum kPointPnames[] = {GL_POINT_SIZE_MIN, GL_POINT_SIZE_MAX, GL_POINT_FADE_THRESHOLD_SIZE,
                                   GL_POINT_SPRITE_COORD_ORIGIN};
// Includes both sides of limits: 90 and 180 against 200 for the spot cutoff, 128 against 128.5 for
// exponents, and negative values where GL refuses them.
constexpr GLfloat kFloats[] = {0, 1, -1, 0.5f, 2, 7, -2.75f, 64, 90, 128, 128.5f, 180, 200, 1e30f};
// Also used as indices after masking with 1, 3, 7 or 15. The mask keeps -1 in range by making it
// the highest index, so `-1 & 3` is 3.
constexpr GLint kInts[] = {0, 1, 2, 3, 5, 8, 255, 256, -1};

// Holds the generator by reference, so all draws of a run advance one sequence and the generator
// must outlive this.
struct Draw {
    std::mt19937 &rng;
    template <class T, size_t N>
    T pick(const T (&values)[N])
    {
        // The distribution includes both ends, hence N - 1.
        return values[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
    }
    // Masking gives 0 to 15: 256 becomes light 0, while 8 and 255 become 8 and 15, past the eight
    // lights GL guarantees.
    GLenum light() { return GL_LIGHT0 + static_cast<GLenum>(pick(kInts) & 15); }
};

// One set of drawn values that both runs of a call share, so the tracker and Mesa get identical
// arguments. A call uses just part of it.
struct Args {
    GLenum e[4];
    GLfloat f[4];
    GLint i[4];
    GLenum light;
};

// `draw` chooses the enumerants alone, since the test fills the other fields beforehand. `run` is
// called twice, so it must depend on nothing but its arguments.
struct RandomCall {
    const char *name;
    void (*draw)(Draw &d, Args &a);
    void (*run)(const ZVDispatchTable &t, const Args &a);
};

// Fills all four enumerants from one pool, so a call with several factors or operations gets them
// independently. A macro can name the pool inside a lambda without a capture, which the conversion
// to a function pointer requires.
#define ZV_E(pool) [](Draw &d, Args &a) { for (GLenum &e : a.e) e = d.pick(pool); }
// For calls without an enumerant from a pool; `e` then stays zero.
#define ZV_ANY [](Draw &, Args &) {}

// Every function used here must be set in trackerTable. A face is taken as kFaces[i & 3], which
// covers the first four entries, GL_LEFT among them; the final 0 is reached only by calls that
// draw from kFaces directly.
const RandomCall kRandomCalls[] = {
    {"Enable", ZV_E(kCaps), [](const ZVDispatchTable &t, const Args &a) { t.Enable(a.e[0]); }},
    {"Disable", ZV_E(kCaps), [](const ZVDispatchTable &t, const Args &a) { t.Disable(a.e[0]); }},
    {"Color4f", ZV_ANY, [](const ZVDispatchTable &t, const Args &a) { t.Color4f(a.f[0], a.f[1], a.f[2], 1); }},
    {"MatrixMode", ZV_E(kMatrixModes), [](const ZVDispatchTable &t, const Args &a) { t.MatrixMode(a.e[0]); }},
    {"PushMatrix", ZV_ANY, [](const ZVDispatchTable &t, const Args &) { t.PushMatrix(); }},
    {"PopMatrix", ZV_ANY, [](const ZVDispatchTable &t, const Args &) { t.PopMatrix(); }},
    {"Rotatef", ZV_ANY, [](const ZVDispatchTable &t, const Args &a) { t.Rotatef(a.f[0], a.f[1], 1, 0); }},
    {"ClipPlane", ZV_ANY,
     [](const ZVDispatchTable &t, const Args &a) {
         // Copied to doubles because glClipPlane takes nothing else; the third coefficient is
         // fixed at 1.
         const GLdouble eq[4] = {a.f[0], a.f[1], 1, a.f[3]};
         t.ClipPlane(GL_CLIP_PLANE0 + static_cast<GLenum>(a.i[0] & 7), eq);
     }},
    {"ShadeModel", ZV_E(kPolygonModes), [](const ZVDispatchTable &t, const Args &a) { t.ShadeModel(a.e[0] == GL_FILL ? GL_FLAT : a.e[0]); }},
    {"ColorMaterial", ZV_E(kMaterialPnames),
     [](const ZVDispatchTable &t, const Args &a) { t.ColorMaterial(kFaces[a.i[0] & 3], a.e[0]); }},
    {"LightModelf", ZV_E(kModelPnames), [](const ZVDispatchTable &t, const Args &a) { t.LightModelf(a.e[0], a.f[0]); }},
    {"LightModelfv", ZV_E(kModelPnames), [](const ZVDispatchTable &t, const Args &a) { t.LightModelfv(a.e[0], a.f); }},
    {"Lightf", ZV_E(kLightPnames), [](const ZVDispatchTable &t, const Args &a) { t.Lightf(a.light, a.e[0], a.f[0]); }},
    {"Lightfv", ZV_E(kLightPnames), [](const ZVDispatchTable &t, const Args &a) { t.Lightfv(a.light, a.e[0], a.f); }},
    {"Materialf", ZV_E(kMaterialPnames),
     [](const ZVDispatchTable &t, const Args &a) { t.Materialf(kFaces[a.i[0] & 3], a.e[0], a.f[0]); }},
    {"Materialfv", ZV_E(kMaterialPnames),
     [](const ZVDispatchTable &t, const Args &a) { t.Materialfv(kFaces[a.i[0] & 3], a.e[0], a.f); }},
    {"AlphaFunc", ZV_E(kFuncs), [](const ZVDispatchTable &t, const Args &a) { t.AlphaFunc(a.e[0], a.f[0]); }},
    {"DepthFunc", ZV_E(kFuncs), [](const ZVDispatchTable &t, const Args &a) { t.DepthFunc(a.e[0]); }},
    {"BlendFunc", ZV_E(kFactors), [](const ZVDispatchTable &t, const Args &a) { t.BlendFunc(a.e[0], a.e[1]); }},
    {"BlendFuncSeparateEXT", ZV_E(kFactors),
     [](const ZVDispatchTable &t, const Args &a) { t.BlendFuncSeparateEXT(a.e[0], a.e[1], a.e[2], a.e[3]); }},
    {"BlendEquationEXT", ZV_E(kEquations), [](const ZVDispatchTable &t, const Args &a) { t.BlendEquationEXT(a.e[0]); }},
    {"BlendColorEXT", ZV_ANY,
     [](const ZVDispatchTable &t, const Args &a) { t.BlendColorEXT(a.f[0], a.f[1], a.f[2], a.f[3]); }},
    {"ClearColor", ZV_ANY, [](const ZVDispatchTable &t, const Args &a) { t.ClearColor(a.f[0], a.f[1], a.f[2], a.f[3]); }},
    {"ClearAccum", ZV_ANY, [](const ZVDispatchTable &t, const Args &a) { t.ClearAccum(a.f[0], a.f[1], a.f[2], a.f[3]); }},
    {"ClearDepth", ZV_ANY, [](const ZVDispatchTable &t, const Args &a) { t.ClearDepth(a.f[0]); }},
    {"LogicOp", ZV_E(kLogicOps), [](const ZVDispatchTable &t, const Args &a) { t.LogicOp(a.e[0]); }},
    {"ColorMask", ZV_ANY,
     [](const ZVDispatchTable &t, const Args &a) {
         // The lowest bit makes each value a boolean: 255 gives 1 and 256 gives 0.
         t.ColorMask(a.i[0] & 1, a.i[1] & 1, a.i[2] & 1, a.i[3] & 1);
     }},
    {"DepthMask", ZV_ANY, [](const ZVDispatchTable &t, const Args &a) { t.DepthMask(a.i[0] & 1); }},
    {"IndexMask", ZV_ANY, [](const ZVDispatchTable &t, const Args &a) { t.IndexMask(static_cast<GLuint>(a.i[0])); }},
    {"StencilFunc", ZV_E(kFuncs), [](const ZVDispatchTable &t, const Args &a) { t.StencilFunc(a.e[0], a.i[0], static_cast<GLuint>(a.i[1])); }},
    {"StencilFuncSeparate", ZV_E(kFuncs),
     [](const ZVDispatchTable &t, const Args &a) {
         // The face comes from i[2], so it varies independently of the reference in i[0] and the
         // mask in i[1].
         t.StencilFuncSeparate(kFaces[a.i[2] & 3], a.e[0], a.i[0], static_cast<GLuint>(a.i[1]));
     }},
    {"StencilOp", ZV_E(kStencilOps), [](const ZVDispatchTable &t, const Args &a) { t.StencilOp(a.e[0], a.e[1], a.e[2]); }},
    {"StencilOpSeparate", ZV_E(kStencilOps),
     [](const ZVDispatchTable &t, const Args &a) { t.StencilOpSeparate(kFaces[a.i[2] & 3], a.e[0], a.e[1], a.e[2]); }},
    {"ActiveStencilFaceEXT", ZV_E(kFaces), [](const ZVDispatchTable &t, const Args &a) { t.ActiveStencilFaceEXT(a.e[0]); }},
    {"ClearStencil", ZV_ANY, [](const ZVDispatchTable &t, const Args &a) { t.ClearStencil(a.i[0]); }},
    {"StencilMask", ZV_ANY, [](const ZVDispatchTable &t, const Args &a) { t.StencilMask(static_cast<GLuint>(a.i[0])); }},
    {"Viewport", ZV_ANY, [](const ZVDispatchTable &t, const Args &a) { t.Viewport(a.i[0], a.i[1], a.i[2], a.i[3]); }},
    {"DepthRange", ZV_ANY, [](const ZVDispatchTable &t, const Args &a) { t.DepthRange(a.f[0], a.f[1]); }},
    {"Scissor", ZV_ANY, [](const ZVDispatchTable &t, const Args &a) { t.Scissor(a.i[0], a.i[1], a.i[2], a.i[3]); }},
    {"CullFace", ZV_E(kFaces), [](const ZVDispatchTable &t, const Args &a) { t.CullFace(a.e[0]); }},
    {"FrontFace", ZV_E(kWindings), [](const ZVDispatchTable &t, const Args &a) { t.FrontFace(a.e[0]); }},
    {"PolygonMode", ZV_E(kPolygonModes),
     [](const ZVDispatchTable &t, const Args &a) { t.PolygonMode(kFaces[a.i[0] & 3], a.e[0]); }},
    {"PolygonOffset", ZV_ANY, [](const ZVDispatchTable &t, const Args &a) { t.PolygonOffset(a.f[0], a.f[1]); }},
    {"LineWidth", ZV_ANY, [](const ZVDispatchTable &t, const Args &a) { t.LineWidth(a.f[0]); }},
    {"LineStipple", ZV_ANY, [](const ZVDispatchTable &t, const Args &a) { t.LineStipple(a.i[0], static_cast<GLushort>(a.i[1])); }},
    {"PointSize", ZV_ANY, [](const ZVDispatchTable &t, const Args &a) { t.PointSize(a.f[0]); }},
    {"PointParameterfARB", ZV_E(kPointPnames), [](const ZVDispatchTable &t, const Args &a) { t.PointParameterfARB(a.e[0], a.f[0]); }},
    {"Fogf", ZV_E(kFogPnames), [](const ZVDispatchTable &t, const Args &a) { t.Fogf(a.e[0], a.f[0]); }},
    {"Fogi", ZV_E(kFogPnames),
     [](const ZVDispatchTable &t, const Args &a) { t.Fogi(a.e[0], static_cast<GLint>(kFogValues[a.i[0] & 7])); }},
    {"Hint", ZV_E(kHints), [](const ZVDispatchTable &t, const Args &a) { t.Hint(a.e[0], kHintModes[a.i[0] & 3]); }},
    {"SampleCoverageARB", ZV_ANY, [](const ZVDispatchTable &t, const Args &a) { t.SampleCoverageARB(a.f[0], a.i[0] & 1); }},
};

#undef ZV_E
#undef ZV_ANY

// Prints the drawn values, not what the call made of them, so a face has to be worked out: with
// i[0] = 5, Materialf uses kFaces[5 & 3], which is GL_BACK.
std::string callText(const RandomCall &c, const Args &a)
{
    char text[200];
    std::snprintf(text, sizeof text, "%s(e 0x%x 0x%x 0x%x, f %g %g %g %g, i %d %d %d, light 0x%x)", c.name, a.e[0],
                  a.e[1], a.e[2], double(a.f[0]), double(a.f[1]), double(a.f[2]), double(a.f[3]), a.i[0], a.i[1],
                  a.i[2], a.light);
    return text;
}

}  // namespace

// Refused calls are expected here and are not compared. What is tested is that the state the
// tracker did accept can be sent to Mesa again in all three ways without an error.
TEST_F(AgreementGL, NoSwitchRaisesAnErrorAfterCallsTheTrackerAccepted)
{
    // The fixed seed repeats the same sequences on every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(20270103);
    Draw draw{rng};
    constexpr int kSequences = 400;
    constexpr int kLength = 12;
    int failures = 0;
    // Stops after five failing sequences, as each one prints its whole list of calls.
    for (int s = 0; s < kSequences && failures < 5; s++) {
        // New Mesa and tracker contexts for each sequence, so the printed calls alone lead to the
        // failure.
        MesaGL real;
        ASSERT_TRUE(real.ok()) << real.error();
        ZVContext *program = mirrorContext();
        ZVContext *other = mirrorContext();
        zvStateSetCurrent(program);
        std::string sequence;
        for (int k = 0; k < kLength; k++) {
            const RandomCall &c = draw.pick(kRandomCalls);
            // Zeroed so that fields a call does not draw print as 0 instead of leftovers.
            Args a{};
            // The order of draws is part of the sequence: adding, removing or moving one changes
            // every later call for the same seed.
            for (int j = 0; j < 4; j++) {
                a.f[j] = draw.pick(kFloats);
                a.i[j] = draw.pick(kInts);
            }
            a.light = draw.light();
            c.draw(draw, a);
            c.run(tracker, a);
            c.run(mesa, a);
            sequence += "  " + callText(c, a) + "\n";
        }
        // Discards the errors of refused calls on both sides; otherwise the first check after the
        // switch would report one of them.
        zvStateGetError();
        real.glError();
        zvStateSwitchContext(program, other);
        // Read between the two switches, so that the report can tell which direction failed.
        const GLenum away = real.glError();
        // The return trip sends the program's recorded state, including any odd value it accepted,
        // to a Mesa that no longer holds it.
        zvStateSwitchContext(other, program);
        const GLenum back = real.glError();
        // The diff form: a mirror of another fresh Mesa context diffed to
        // the program's context.
        MesaGL second;
        ASSERT_TRUE(second.ok()) << second.error();
        // Made while `second` is current, so it describes that fresh context and the diff has to
        // send all the program's changes.
        ZVContext *mirror = mirrorContext();
        zvStateDiffContext(mirror, program);
        const GLenum diffed = second.glError();
        if (away != GL_NO_ERROR || back != GL_NO_ERROR || diffed != GL_NO_ERROR) {
            failures++;
            ADD_FAILURE() << "error 0x" << std::hex << away << " away, 0x" << back << " back, 0x" << diffed
                          << " diffed after\n"
                          << sequence;
        }
        // The contexts are released only once none is current, and all three belong to this
        // sequence.
        zvStateSetCurrent(nullptr);
        for (ZVContext *c : {program, other, mirror})
            zvStateDestroyContext(c);
    }
    // The loop's Mesa contexts are gone by now, so the fixture's own has to be current again for
    // what follows the test body.
    ASSERT_TRUE(gl.makeCurrent());
}
