// Assembly programs and occlusion queries against Mesa: ARB vertex and
// fragment programs diffed into Mesa and read back with Mesa's own
// queries, a quad drawn with the programs after a switch against the same
// quad drawn with the programs set on Mesa directly, and query objects
// surviving a switch.
#include "mesa_group_test.h"
#include "scene.h"

#include <cstring>
#include <string>

namespace {

const char kVertexText[] =
    "!!ARBvp1.0\n"
    "MOV result.position, vertex.position;\n"
    "MOV result.color, program.env[0];\n"
    "END\n";
const char kFragmentText[] =
    "!!ARBfp1.0\n"
    "MAD result.color, fragment.color, program.local[0], program.env[1];\n"
    "END\n";
// What another context runs meanwhile.
const char kOtherVertexText[] =
    "!!ARBvp1.0\n"
    "MOV result.position, vertex.position;\n"
    "MOV result.color, program.local[3];\n"
    "END\n";
const char kOtherFragmentText[] =
    "!!ARBfp1.0\n"
    "MOV result.color, program.env[1];\n"
    "END\n";

GLsizei lengthOf(const char *text) { return GLsizei(std::strlen(text)); }

class ProgramGL : public MesaGroupTest {
protected:
    void SetUp() override
    {
        MesaGroupTest::SetUp();
        ASSERT_TRUE(gl.hasExtension("GL_ARB_vertex_program"));
        ASSERT_TRUE(gl.hasExtension("GL_ARB_fragment_program"));
        ASSERT_NE(nullptr, mesa.ProgramStringARB);
        tracker.BindProgramARB = zvStateBindProgramARB;
        tracker.ProgramStringARB = zvStateProgramStringARB;
        tracker.ProgramEnvParameter4fARB = zvStateProgramEnvParameter4fARB;
        tracker.ProgramLocalParameter4fARB = zvStateProgramLocalParameter4fARB;
        tracker.GenQueriesARB = zvStateGenQueriesARB;
        tracker.BeginQueryARB = zvStateBeginQueryARB;
        tracker.EndQueryARB = zvStateEndQueryARB;
    }

    // A pair of programs with their parameters, on one table.
    static void loadPair(const ZVDispatchTable &t, GLuint vertex, const char *vertexText, GLuint fragment,
                         const char *fragmentText, GLfloat shade)
    {
        t.BindProgramARB(GL_VERTEX_PROGRAM_ARB, vertex);
        t.ProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, lengthOf(vertexText), vertexText);
        t.ProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, 0.2f * shade, 0.4f, 0.6f * shade, 1);
        t.ProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 3, shade, 0, 1, 1);
        t.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, fragment);
        t.ProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, lengthOf(fragmentText),
                           fragmentText);
        t.ProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, 1, 0.5f * shade, 0.5f, 1);
        t.ProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 1, 0.1f, 0, 0.2f * shade, 0);
    }

    // The two program enables as the framework's enable entry points set
    // them, and on Mesa.
    void enablePrograms(ZVContext *c)
    {
        c->program.vertexProgramEnabled = GL_TRUE;
        c->program.fragmentProgramARBEnabled = GL_TRUE;
        zvStateMark(stateBits->program.vertexEnableBit, stateBits->program.dirty, c);
        zvStateMark(stateBits->program.fragmentEnableBit, stateBits->program.dirty, c);
        mesa.Enable(GL_VERTEX_PROGRAM_ARB);
        mesa.Enable(GL_FRAGMENT_PROGRAM_ARB);
    }

    void drawQuad()
    {
        mesa.ClearColor(0, 0, 0, 0);
        mesa.Clear(GL_COLOR_BUFFER_BIT);
        mesa.Begin(GL_QUADS);
        mesa.Vertex2f(-0.5f, -0.75f);
        mesa.Vertex2f(0.75f, -0.5f);
        mesa.Vertex2f(0.5f, 0.75f);
        mesa.Vertex2f(-0.75f, 0.5f);
        mesa.End();
    }

    GLint programInteger(GLenum target, GLenum pname)
    {
        GLint v = -1;
        mesa.GetProgramivARB(target, pname, &v);
        return v;
    }

    // Mesa's program state equals the context's: bindings, lengths and
    // texts, the parameters given, the enables.
    void expectMesaHolds(const ZVContext *c)
    {
        const ZVProgramState &p = c->program;
        EXPECT_EQ(p.vertexProgramEnabled != 0, enabled(GL_VERTEX_PROGRAM_ARB));
        EXPECT_EQ(p.fragmentProgramARBEnabled != 0, enabled(GL_FRAGMENT_PROGRAM_ARB));
        for (const ZVProgram *prog : {p.currentVertexProgram, p.currentFragmentProgram}) {
            SCOPED_TRACE(prog->target);
            EXPECT_EQ(GLint(prog->id), programInteger(prog->target, GL_PROGRAM_BINDING_ARB));
            EXPECT_EQ(prog->textLength, programInteger(prog->target, GL_PROGRAM_LENGTH_ARB));
            std::string text(size_t(prog->textLength), '\0');
            mesa.GetProgramStringARB(prog->target, GL_PROGRAM_STRING_ARB, text.data());
            EXPECT_EQ(0, std::memcmp(text.data(), prog->programText, text.size()));
        }
        GLfloat v[4];
        mesa.GetProgramEnvParameterfvARB(GL_VERTEX_PROGRAM_ARB, 0, v);
        EXPECT_EQ(0, std::memcmp(v, p.vertexEnvParams[0], sizeof v));
        mesa.GetProgramEnvParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 1, v);
        EXPECT_EQ(0, std::memcmp(v, p.fragmentEnvParams[1], sizeof v));
        mesa.GetProgramLocalParameterfvARB(GL_VERTEX_PROGRAM_ARB, 3, v);
        EXPECT_EQ(0, std::memcmp(v, p.currentVertexProgram->localParams[3], sizeof v));
        mesa.GetProgramLocalParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 0, v);
        EXPECT_EQ(0, std::memcmp(v, p.currentFragmentProgram->localParams[0], sizeof v));
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    }

    ZVDispatchTable tracker{};
};

}  // namespace

TEST_F(ProgramGL, DiffBringsTheProgramsOfAContextIntoMesa)
{
    // a holds the programs; the mirror stands for fresh Mesa.
    ZVContext *mirror = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(a);
    loadPair(tracker, 5, kVertexText, 6, kFragmentText, 1);
    a->program.vertexProgramEnabled = a->program.fragmentProgramARBEnabled = GL_TRUE;
    zvStateMark(stateBits->program.vertexEnableBit, stateBits->program.dirty, a);
    zvStateMark(stateBits->program.fragmentEnableBit, stateBits->program.dirty, a);
    ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());

    zvStateDiffContext(mirror, a);
    expectMesaHolds(a);
    GLint v = 0;
    mesa.GetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ARB, &v);
    EXPECT_EQ(GLint(GL_PROGRAM_FORMAT_ASCII_ARB), v);

    counting.reset();
    zvStateDiffContext(mirror, a);
    EXPECT_EQ(0u, counting.total());
}

TEST_F(ProgramGL, QuadAfterASwitchEqualsTheQuadSetOnMesa)
{
    std::vector<uint8_t> reference;
    {
        MesaGL direct;
        ASSERT_TRUE(direct.ok()) << direct.error();
        loadPair(mesa, 5, kVertexText, 6, kFragmentText, 1);
        mesa.Enable(GL_VERTEX_PROGRAM_ARB);
        mesa.Enable(GL_FRAGMENT_PROGRAM_ARB);
        drawQuad();
        ASSERT_EQ(GLenum(GL_NO_ERROR), direct.glError());
        reference = direct.readPixels();
    }
    ASSERT_TRUE(gl.makeCurrent());

    // a loads its programs while current (its calls reach Mesa too); b
    // then runs programs of its own with other parameters.
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(a);
    loadPair(tracker, 5, kVertexText, 6, kFragmentText, 1);
    loadPair(mesa, 5, kVertexText, 6, kFragmentText, 1);
    enablePrograms(a);
    expectMesaHolds(a);

    zvStateMakeCurrent(b);
    EXPECT_FALSE(enabled(GL_VERTEX_PROGRAM_ARB));
    loadPair(tracker, 7, kOtherVertexText, 8, kOtherFragmentText, 0.5f);
    loadPair(mesa, 7, kOtherVertexText, 8, kOtherFragmentText, 0.5f);
    enablePrograms(b);
    expectMesaHolds(b);

    counting.reset();
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    EXPECT_EQ(2u, counting.count(ZV_SLOT_BindProgramARB));
    EXPECT_EQ(0u, counting.count(ZV_SLOT_ProgramStringARB));  // Mesa keeps the texts of 5 and 6
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());

    drawQuad();
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    const std::vector<uint8_t> switched = gl.readPixels();
    const zvtest::ImageDiff d = zvtest::compareImages(reference, switched, gl.width(), 0);
    EXPECT_EQ(0, d.differing) << "first at " << d.firstX << "," << d.firstY << " delta " << d.maxDelta;
    EXPECT_GT(zvtest::pixelsUnlike(switched, 0x00000000u), gl.width() * gl.height() / 4);

    // The same switch again sends nothing.
    counting.reset();
    zvStateSwitchContext(b, a);
    EXPECT_EQ(0u, counting.total());
}

TEST_F(ProgramGL, QueryObjectsSurviveASwitch)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(a);
    GLuint id = 0, mesaId = 0;
    tracker.GenQueriesARB(1, &id);
    mesa.GenQueriesARB(1, &mesaId);
    ASSERT_EQ(id, mesaId);
    for (const ZVDispatchTable *t : {&tracker, &mesa}) {
        t->BeginQueryARB(GL_SAMPLES_PASSED_ARB, id);
        t->EndQueryARB(GL_SAMPLES_PASSED_ARB);
    }
    counting.reset();
    zvStateMakeCurrent(b);
    EXPECT_FALSE(zvStateIsQueryARB(id));  // query objects belong to one context
    zvStateMakeCurrent(a);
    EXPECT_EQ(0u, counting.count(ZV_SLOT_BeginQueryARB) + counting.count(ZV_SLOT_EndQueryARB) +
                      counting.count(ZV_SLOT_DeleteQueriesARB));
    EXPECT_TRUE(zvStateIsQueryARB(id));
    EXPECT_TRUE(mesa.IsQueryARB(id));
    // Nothing was drawn inside the query: Mesa's count is the tracker's 0.
    GLuint samples = 99, trackedSamples = 99;
    mesa.GetQueryObjectuivARB(id, GL_QUERY_RESULT_ARB, &samples);
    zvStateGetQueryObjectuivARB(id, GL_QUERY_RESULT_ARB, &trackedSamples);
    EXPECT_EQ(samples, trackedSamples);
    GLuint available = 0, tracked = 0;
    mesa.GetQueryObjectuivARB(id, GL_QUERY_RESULT_AVAILABLE_ARB, &available);
    zvStateGetQueryObjectuivARB(id, GL_QUERY_RESULT_AVAILABLE_ARB, &tracked);
    EXPECT_EQ(1u, available);
    EXPECT_EQ(available, tracked);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}

// A program bound but never given text is re-sent as its bind alone: its
// null text never reaches Mesa.
TEST_F(ProgramGL, ResyncOfAProgramWithoutTextSendsTheBindAlone)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(b);
    zvStateBindProgramARB(GL_VERTEX_PROGRAM_ARB, 5);
    b->program.resyncPending = GL_TRUE;
    zvStateSetCurrent(a);
    zvStateProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, 1, 1, 1, 1);  // the group is flagged for b
    counting.reset();
    zvStateMakeCurrent(b);
    EXPECT_FALSE(b->program.resyncPending);
    EXPECT_EQ(0u, counting.count(ZV_SLOT_ProgramStringARB));
    EXPECT_EQ(5, programInteger(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB));
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}

// A resync asked for after switches that left nothing flagged is honoured
// at the next switch: every program, the default programs' texts among
// them, is back in Mesa after Mesa lost them all.
TEST_F(ProgramGL, ResyncAfterCleanSwitchesResendsEveryProgram)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(b);
    for (const ZVDispatchTable *t : {&tracker, &mesa}) {
        t->BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
        t->ProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, lengthOf(kOtherFragmentText),
                            kOtherFragmentText);
    }
    loadPair(tracker, 5, kVertexText, 6, kFragmentText, 1);
    loadPair(mesa, 5, kVertexText, 6, kFragmentText, 1);
    enablePrograms(b);
    zvStateMakeCurrent(a);
    zvStateMakeCurrent(b);
    zvStateMakeCurrent(a);
    counting.reset();
    zvStateSwitchContext(b, a);
    zvStateSwitchContext(a, b);
    zvStateSwitchContext(b, a);
    ASSERT_EQ(0u, callsOf({ZV_SLOT_BindProgramARB, ZV_SLOT_ProgramStringARB}));  // nothing flagged

    // Mesa loses every program, the default fragment program's text too.
    const GLuint lost[] = {5, 6};
    mesa.DeleteProgramsARB(2, lost);
    mesa.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
    mesa.ProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, lengthOf(kFragmentText),
                          kFragmentText);
    b->program.resyncPending = GL_TRUE;
    zvStateMakeCurrent(b);
    EXPECT_FALSE(b->program.resyncPending);
    expectMesaHolds(b);
    mesa.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
    EXPECT_EQ(lengthOf(kOtherFragmentText), programInteger(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_LENGTH_ARB));
    mesa.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 6);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}

// The diff into a context whose program the mirror lacks keeps in the
// mirror the name Mesa has bound: binding name 0 back is sent, and the
// default program's text goes into the default program, not into 5.
TEST_F(ProgramGL, DiffKeepsTheNameMesaHasBound)
{
    ZVContext *mirror = zvStateCreateContext(nullptr, 0, nullptr);  // what Mesa holds
    ZVContext *t = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(t);
    zvStateBindProgramARB(GL_VERTEX_PROGRAM_ARB, 5);
    zvStateProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, lengthOf(kVertexText), kVertexText);
    t->program.vertexProgramEnabled = GL_TRUE;
    zvStateMark(stateBits->program.vertexEnableBit, stateBits->program.dirty, t);
    zvStateDiffContext(mirror, t);
    ASSERT_EQ(5, programInteger(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB));
    EXPECT_EQ(5u, mirror->program.vertexBinding);

    zvStateBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
    zvStateProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, lengthOf(kOtherVertexText),
                            kOtherVertexText);
    zvStateDiffContext(mirror, t);
    EXPECT_EQ(0, programInteger(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB));
    EXPECT_EQ(lengthOf(kOtherVertexText), programInteger(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_LENGTH_ARB));
    mesa.BindProgramARB(GL_VERTEX_PROGRAM_ARB, 5);
    EXPECT_EQ(lengthOf(kVertexText), programInteger(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_LENGTH_ARB));
    mesa.BindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    counting.reset();
    zvStateDiffContext(mirror, t);
    EXPECT_EQ(0u, counting.total());
}

// The default programs given text and local parameters in a context whose
// mirror is fresh: the diff brings them into Mesa's programs of name 0 (and
// into default programs made for the mirror); a switch to another fresh
// context leaves that context's shared defaults alone, and the switch back
// leaves Mesa holding the first context's programs.
TEST_F(ProgramGL, DefaultProgramsOfAContextReachMesaFromFreshContexts)
{
    ZVContext *mirror = zvStateCreateContext(nullptr, 0, nullptr);  // what Mesa holds
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    const ZVProgram *sharedVertex = b->program.vertexDefault;
    const ZVProgram *sharedFragment = b->program.fragmentDefault;
    zvStateSetCurrent(a);
    tracker.ProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, lengthOf(kOtherVertexText),
                             kOtherVertexText);
    tracker.ProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 3, 0.25f, 0.5f, 0.75f, 1);
    tracker.ProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, lengthOf(kFragmentText),
                             kFragmentText);
    tracker.ProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, 1, 0.5f, 0.25f, 1);
    a->program.vertexProgramEnabled = a->program.fragmentProgramARBEnabled = GL_TRUE;
    zvStateMark(stateBits->program.vertexEnableBit, stateBits->program.dirty, a);
    zvStateMark(stateBits->program.fragmentEnableBit, stateBits->program.dirty, a);
    ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    ASSERT_EQ(sharedVertex, mirror->program.vertexDefault);

    zvStateDiffContext(mirror, a);
    expectMesaHolds(a);
    EXPECT_EQ(2u, counting.count(ZV_SLOT_ProgramStringARB));
    EXPECT_EQ(0u, counting.count(ZV_SLOT_BindProgramARB));  // name 0 is bound on both sides
    EXPECT_NE(sharedVertex, mirror->program.vertexDefault);
    EXPECT_NE(sharedFragment, mirror->program.fragmentDefault);
    EXPECT_EQ(0.75f, mirror->program.vertexDefault->localParams[3][2]);

    zvStateSwitchContext(a, b);
    EXPECT_FALSE(enabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_FALSE(enabled(GL_FRAGMENT_PROGRAM_ARB));
    EXPECT_EQ(sharedVertex, b->program.vertexDefault);
    EXPECT_EQ(sharedFragment, b->program.fragmentDefault);
    zvStateSwitchContext(b, a);
    expectMesaHolds(a);
}
