// Assembly programs: objects and binding, text, the queries, environment,
// local and named parameters, matrix tracking, residency, and the diff and
// switch call sequences (ARB and NV) on the recording table.
#include "two_contexts.h"

#include "bit_checks.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Drives assembly programs through the state calls and checks the context's program record, the
// bits marked for other contexts, the query results and the GL calls recorded by a diff or switch.
// Programs live in a table by id, and each context has a current vertex and a current fragment
// program, falling back to a default of name 0. Context a is current unless a test changes it. The
// second argument of a diff or switch is the target whose state goes out; the diff also updates
// the first context's record, the switch does not. Refused calls mostly go through expectRefused,
// which compares a's state before and after.
const GLfloat kZeros[4] = {};
// At namespace scope, like the float zeros, so that lambdas without captures can pass it to the
// double forms.
const GLdouble kZerosD[4] = {};
// The header at the start of each text is what the text calls check: ARB headers for
// ProgramStringARB, NV headers for LoadProgramNV.
const char kVertexText[] = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";
const char kFragmentText[] = "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n";
const char kNVVertexText[] = "!!VP1.0\nMOV o[HPOS], v[OPOS];\nEND";
const char kNVFragmentText[] = "!!FP1.0\nMOVR o[COLR], f[COL0];\nEND";

// The count leaves out the terminating zero, as the text calls expect: "!!VP1.0" gives 7.
GLsizei lengthOf(const char *text) { return GLsizei(std::strlen(text)); }
// The NV calls take unsigned bytes, so a literal is recast in place; nothing is copied.
const GLubyte *bytes(const char *text) { return reinterpret_cast<const GLubyte *>(text); }

class ProgramTest : public TwoContextsTest {
protected:
    struct Case {
        const char *what;
        // A std::function and not a plain pointer, because some cases capture the test or a local
        // pointer.
        std::function<void()> call;
        GLenum error;
        const char *text;
    };

    // Each call is refused with its error and text, and leaves the group's
    // bits and the context's program record as they were.
    void expectRefused(std::initializer_list<Case> cases)
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            // The bits and the program record carry whole parameter arrays, so these two snapshots
            // are kept on the heap.
            auto bitsBefore = std::make_unique<ZVProgramBits>(stateBits->program);
            auto stateBefore = std::make_unique<ZVProgramState>(a->program);
            // The program record only points to its programs. Copying the current pair as well
            // catches a refused call that altered a program without changing a pointer. These
            // copies are shallow: a text is compared by its pointer and length, not by its
            // characters.
            const ZVProgram vertexBefore = *a->program.currentVertexProgram;
            const ZVProgram fragmentBefore = *a->program.currentFragmentProgram;
            // Runs on whichever context is current, while the snapshots are a's, so callers keep a
            // current.
            c.call();
            EXPECT_EQ(c.error, error());
            EXPECT_TRUE(logged(c.text)) << c.text;
            EXPECT_EQ(0, std::memcmp(bitsBefore.get(), &stateBits->program, sizeof(ZVProgramBits)));
            EXPECT_EQ(0, std::memcmp(stateBefore.get(), &a->program, sizeof(ZVProgramState)));
            EXPECT_EQ(0, std::memcmp(&vertexBefore, a->program.currentVertexProgram, sizeof(ZVProgram)));
            EXPECT_EQ(0, std::memcmp(&fragmentBefore, a->program.currentFragmentProgram, sizeof(ZVProgram)));
        }
    }

    // The enables as the framework's enable entry points set them.
    static void setEnable(ZVContext *c, GLboolean ZVProgramState::*flag, bool fragment, bool on)
    {
        // The pointer to member lets one helper serve the vertex, ARB fragment and NV fragment
        // enables.
        c->program.*flag = on;
        // The two fragment enables share one bit member, so only the kind matters here and not
        // which flag was given.
        zvStateMark(fragment ? stateBits->program.fragmentEnableBit : stateBits->program.vertexEnableBit,
                    stateBits->program.dirty, c);
    }

    // The ARB pair of programs in a: vertex 5 with an environment and a
    // local parameter, fragment 6 with a local parameter, both enabled.
    void loadARBPair()
    {
        // The bind has to come first, because the text and the local parameters go to the program
        // bound at the target.
        zvStateBindProgramARB(GL_VERTEX_PROGRAM_ARB, 5);
        zvStateProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, lengthOf(kVertexText),
                                kVertexText);
        // Environment parameters are kept in the context's record and local ones in the program,
        // so this value would outlive a change of binding while the next one would not.
        zvStateProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 3, 1, 2, 3, 4);
        zvStateProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 2, 5, 6, 7, 8);
        zvStateBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 6);
        zvStateProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, lengthOf(kFragmentText),
                                kFragmentText);
        zvStateProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 1, 0.5f, 0.25f, 0, 1);
        // Without the enables a diff would hold the programs back, as
        // DisabledKindKeepsItsBitsUntilEnabled shows.
        setEnable(a, &ZVProgramState::vertexProgramEnabled, false, true);
        setEnable(a, &ZVProgramState::fragmentProgramARBEnabled, true, true);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    }

    // Calls of the log whose text starts with `prefix`.
    size_t callsStarting(const char *prefix) const
    {
        size_t n = 0;
        // rfind with a start of 0 can match only at the beginning, so a prefix further inside the
        // text does not count. The comparison adds 0 or 1.
        for (const std::string &t : calls())
            n += t.rfind(prefix, 0) == 0;
        return n;
    }
};

// The calls with the text pointer of the text calls left out.
std::vector<std::string> withoutPointers(std::vector<std::string> texts)
{
    // The text pointer is the last argument and differs from run to run. Cutting at the last comma
    // also drops the closing parenthesis, so a load of kNVVertexText becomes
    // "LoadProgramNV(0x8620,7,33", and the expected strings are written without one too.
    for (std::string &t : texts)
        if (t.rfind("ProgramStringARB", 0) == 0 || t.rfind("LoadProgramNV", 0) == 0)
            t = t.substr(0, t.rfind(','));
    return texts;
}

}  // namespace

TEST_F(ProgramTest, BindCreatesAndDeleteFallsBackToTheDefault)
{
    // Binding an unused name creates the program; no generated name and no text are needed.
    zvStateBindProgramARB(GL_VERTEX_PROGRAM_ARB, 5);
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_TRUE(zvStateIsProgramARB(5));
    EXPECT_EQ(5u, a->program.vertexBinding);
    EXPECT_EQ(5u, a->program.currentVertexProgram->id);
    EXPECT_TRUE(a->program.currentVertexProgram->arbSyntax);
    EXPECT_TRUE(zvtestAllBut(stateBits->program.vertexBindBit, a->id));

    // Program 5 was created for the vertex target, so the fragment target cannot bind it. Name 0
    // is refused for the NV fragment target because the default fragment program belongs to the
    // ARB target. The negative delete passes a null list, so the count must be refused before an
    // id is read.
    expectRefused({
        {"target mismatch", [] { zvStateBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 5); }, GL_INVALID_OPERATION,
         "glBindProgram target mismatch"},
        {"NV fragment default", [] { zvStateBindProgramNV(GL_FRAGMENT_PROGRAM_NV, 0); }, GL_INVALID_OPERATION,
         "glBindProgram target mismatch"},
        {"bad target", [] { zvStateBindProgramARB(GL_TEXTURE_2D, 0); }, GL_INVALID_OPERATION,
         "glBindProgram(bad target)"},
        {"is 0", [] { EXPECT_FALSE(zvStateIsProgramARB(0)); }, GL_INVALID_VALUE, "glIsProgram(id==0)"},
        {"negative delete", [] { zvStateDeleteProgramsARB(-1, nullptr); }, GL_INVALID_VALUE,
         "glDeleteProgramsNV(n)"},
        {"delete in Begin/End",
         [&] {
             // The flag is set and cleared inside the lambda, so that expectRefused reads the
             // error outside Begin/End.
             a->current.insideBeginEnd = GL_TRUE;
             const GLuint five = 5;
             zvStateDeleteProgramsARB(1, &five);
             a->current.insideBeginEnd = GL_FALSE;
         },
         GL_INVALID_OPERATION, "glDeleteProgramsNV called in Begin/End"},
    });

    zvBitsClearDirty(stateBits->program.vertexBindBit, a->bitId);
    zvStateBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 6);
    // Name 0 belongs to the default and 9 was never created. Both are passed over without an
    // error, and 5 is deleted while it is bound.
    const GLuint ids[] = {0, 5, 9};
    zvStateDeleteProgramsARB(3, ids);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_FALSE(zvStateIsProgramARB(5));
    EXPECT_EQ(a->program.vertexDefault, a->program.currentVertexProgram);
    // Only the binding that pointed to the deleted program falls back; the fragment side keeps
    // program 6.
    EXPECT_EQ(6u, a->program.currentFragmentProgram->id);
    // Falling back to the default changes the binding, so it is marked for the other contexts just
    // as a bind is.
    EXPECT_TRUE(zvtestAllBut(stateBits->program.vertexBindBit, a->id));

    GLuint names[2] = {};
    zvStateGenProgramsARB(2, names);
    // The names form a consecutive block, and they must not collide with program 6, which still
    // exists.
    EXPECT_EQ(names[0] + 1, names[1]);
    EXPECT_NE(6u, names[0]);
    EXPECT_NE(6u, names[1]);
}

TEST_F(ProgramTest, TextIsCheckedWithinItsLengthAndStoredAsReceived)
{
    // Either ARB header suits either target.
    zvStateProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, lengthOf(kFragmentText),
                            kFragmentText);
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    // One byte longer than the text and zeroed, so that the string comparison finds a terminator
    // even if only the text's bytes are written.
    char out[sizeof kFragmentText] = {};
    zvStateGetProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_STRING_ARB, out);
    EXPECT_STREQ(kFragmentText, out);
    // Nothing was bound before the call, so the text went to the vertex target's program of name
    // 0.
    EXPECT_TRUE(a->program.vertexDefault->arbSyntax);
    EXPECT_TRUE(zvtestAllBut(a->program.vertexDefault->textBit, a->id));

    // A text shorter than any header: exactly its bytes on the heap, so a
    // read past them shows under the address sanitizer.
    auto shortText = std::make_unique<char[]>(3);
    // Three bytes without a terminator: nothing but the length passed tells the callee where to
    // stop.
    std::memcpy(shortText.get(), "!!A", 3);
    auto shortNV = std::make_unique<GLubyte[]>(4);
    std::memcpy(shortNV.get(), "!!VP", 4);
    // Plain pointers are taken because a std::function must be copyable, and a lambda holding a
    // unique_ptr is not. The owners outlive the table.
    const GLubyte *nvShort = shortNV.get();
    const char *arbShort = shortText.get();
    // With program 7 bound, expectRefused's copy of the current vertex program covers the program
    // that the NV loads below try to change.
    zvStateBindProgramNV(GL_VERTEX_PROGRAM_NV, 7);
    // The order of the rows matters near the end: the refused load of id 8 comes before the query
    // on 8, which must still find no such program. Id 7 exists as a vertex program, so loading it
    // at the fragment target is an invalid operation and not a bad enum.
    expectRefused({
        {"version 1.1", [] { zvStateProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, 10,
                                                     "!!ARBvp1.1"); },
         GL_INVALID_VALUE, "glProgramStringARB"},
        {"short ARB text", [=] { zvStateProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, 3,
                                                         arbShort); },
         GL_INVALID_VALUE, "glProgramStringARB"},
        {"negative length", [] { zvStateProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, -1,
                                                         kFragmentText); },
         GL_INVALID_VALUE, "glProgramStringARB"},
        {"format", [] { zvStateProgramStringARB(GL_VERTEX_PROGRAM_ARB, 0, 10, kVertexText); }, GL_INVALID_ENUM,
         "glProgramStringARB(format)"},
        {"ARB target", [] { zvStateProgramStringARB(GL_FRAGMENT_PROGRAM_NV, GL_PROGRAM_FORMAT_ASCII_ARB, 10,
                                                    kVertexText); },
         GL_INVALID_ENUM, "glProgramStringARB(target)"},
        {"short NV text", [=] { zvStateLoadProgramNV(GL_VERTEX_PROGRAM_NV, 7, 4, nvShort); }, GL_INVALID_VALUE,
         "glLoadProgramNV"},
        {"NV id 0", [] { zvStateLoadProgramNV(GL_VERTEX_PROGRAM_NV, 0, 7, bytes("!!VP1.0")); }, GL_INVALID_VALUE,
         "glLoadProgramNV(id==0)"},
        {"NV target", [] { zvStateLoadProgramNV(GL_FRAGMENT_PROGRAM_NV, 7, 7, bytes("!!FP1.0")); },
         GL_INVALID_OPERATION, "glLoadProgramNV(target)"},
        {"string pname", [] { GLubyte o[4]; zvStateGetProgramStringNV(7, GL_PROGRAM_LENGTH_NV, o); }, GL_INVALID_ENUM,
         "glGetProgramStringNV(pname)"},
        {"refused new program", [=] { zvStateLoadProgramNV(GL_VERTEX_PROGRAM_NV, 8, 4, nvShort); },
         GL_INVALID_VALUE, "glLoadProgramNV"},
        {"string id", [] { GLubyte o[4]; zvStateGetProgramStringNV(8, GL_PROGRAM_STRING_NV, o); },
         GL_INVALID_OPERATION, "glGetProgramStringNV(bad id)"},
        {"string target", [] { char o[4]; zvStateGetProgramStringARB(GL_TEXTURE_2D, GL_PROGRAM_STRING_ARB, o); },
         GL_INVALID_ENUM, "glGetProgramStringNV(target)"},
    });

    EXPECT_EQ(nullptr, zvHashtableSearch(a->program.programTable, 8));  // no program left by a refused load
    // Any NV header suits either target; the load makes the program NV.
    zvStateLoadProgramNV(GL_VERTEX_PROGRAM_NV, 7, 8, bytes("!!VSP1.0"));
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    GLint length = 0, target = 0, resident = 0;
    zvStateGetProgramivNV(7, GL_PROGRAM_LENGTH_NV, &length);
    zvStateGetProgramivNV(7, GL_PROGRAM_TARGET_NV, &target);
    zvStateGetProgramivNV(7, GL_PROGRAM_RESIDENT_NV, &resident);
    EXPECT_EQ(8, length);
    EXPECT_EQ(GLint(GL_VERTEX_PROGRAM_NV), target);
    EXPECT_EQ(1, resident);
    // Exactly the text's size, with no room for a terminator, hence the comparison by bytes.
    GLubyte nvOut[8] = {};
    zvStateGetProgramStringNV(7, GL_PROGRAM_STRING_NV, nvOut);
    EXPECT_EQ(0, std::memcmp("!!VSP1.0", nvOut, 8));
    EXPECT_FALSE(a->program.currentVertexProgram->arbSyntax);
}

TEST_F(ProgramTest, ARBQueriesAnswerFromTheCurrentProgram)
{
    // Only the fragment target gets a program, so the vertex rows below are answered from the
    // vertex default and report binding 0.
    zvStateBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 4);
    zvStateProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, lengthOf(kFragmentText),
                            kFragmentText);
    // One query and the value it must return.
    struct Row {
        GLenum target, pname;
        GLint want;
    };
    // The length leaves out the terminator. The instruction counts are expected as 0 although the
    // text holds a MOV, so they are not counted from the text. The vertex environment limit is
    // read from the context, since it can vary.
    const Row rows[] = {
        {GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_LENGTH_ARB, lengthOf(kFragmentText)},
        {GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, 4},
        {GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ARB, GL_PROGRAM_FORMAT_ASCII_ARB},
        {GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, 1},
        {GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_NATIVE_INSTRUCTIONS_ARB, 0},
        {GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_INSTRUCTIONS_ARB, 72},
        {GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB, 24},
        {GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB, 4},
        {GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_ALU_INSTRUCTIONS_ARB, 0},
        {GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, 0},
        {GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_TEMPORARIES_ARB, 12},
        {GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_ENV_PARAMETERS_ARB, a->limits.maxVertexProgramEnvParams},
        {GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_ADDRESS_REGISTERS_ARB, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.pname);
        // Starts at -1 so that a query which writes nothing fails even in the rows that want 0.
        GLint v = -1;
        zvStateGetProgramivARB(r.target, r.pname, &v);
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
        EXPECT_EQ(r.want, v);
    }
    // The ALU count exists for the fragment target only. In the NV rows, id 4 exists and so its
    // bad pname is reported, while id 0 is refused as an id.
    expectRefused({
        {"ALU of a vertex program",
         [] { GLint v; zvStateGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_ALU_INSTRUCTIONS_ARB, &v); },
         GL_INVALID_ENUM, "zvStateGetProgramivARB(target or pname)"},
        {"pname", [] { GLint v; zvStateGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_STRING_ARB, &v); },
         GL_INVALID_ENUM, "zvStateGetProgramivARB(pname)"},
        {"target", [] { GLint v; zvStateGetProgramivARB(GL_FRAGMENT_PROGRAM_NV, GL_PROGRAM_LENGTH_ARB, &v); },
         GL_INVALID_ENUM, "glGetProgramivARB(target)"},
        {"NV id", [] { GLint v; zvStateGetProgramivNV(4, GL_PROGRAM_STRING_NV, &v); }, GL_INVALID_ENUM,
         "glGetProgramivNV(pname)"},
        {"NV bad id", [] { GLint v; zvStateGetProgramivNV(0, GL_PROGRAM_LENGTH_NV, &v); }, GL_INVALID_OPERATION,
         "glGetProgramivNV(bad id)"},
    });
}

TEST_F(ProgramTest, ParameterIndicesAreBoundedWithoutWrapping)
{
    // Lowered from 256, so that the first refused index, 96, still lies inside the table and only
    // the limit can reject it.
    a->limits.maxVertexProgramEnvParams = 96;
    // Two parameters of four values each, enough for the accepted run at 94 and 95.
    const GLfloat two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // 94 + 2 = 96 just reaches the limit, so this is the last run of two that fits.
    zvStateProgramParameters4fvNV(GL_VERTEX_PROGRAM_NV, 94, 2, two);
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    // The second parameter starts at the fifth float, so entry 95 begins with 5.
    EXPECT_EQ(5.0f, a->program.vertexEnvParams[95][0]);
    EXPECT_TRUE(zvtestAllBut(stateBits->program.vertexEnvParameter[94], a->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->program.vertexEnvParameter[95], a->id));
    // Each index has a member of its own, and one member covers the whole array; a setter has to
    // mark both.
    EXPECT_TRUE(zvtestAllBut(stateBits->program.vertexEnvParameters, a->id));
    EXPECT_FALSE(zvBitsAny(stateBits->program.vertexEnvParameter[93], b->bitId));

    // The last valid indices: 23 of 24 fragment locals, 95 of 96 vertex locals and 255 of 256
    // fragment environment parameters.
    zvStateProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 23, 1, 1, 1, 1);
    zvStateProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 95, 1, 1, 1, 1);
    zvStateProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_NV, 255, 9, 9, 9, 9);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(9.0f, a->program.fragmentEnvParams[255][3]);
    EXPECT_TRUE(zvtestAllBut(a->program.vertexDefault->localParamBit[95], a->id));

    // The sum must not be taken in wrapping arithmetic: 0xFFFFFFFF + 2 would come out as 1 in 32
    // bits and look well below 96. The run 94 + 3 = 97 is the plain overshoot. The count of -1
    // comes with a null pointer, so it has to be refused before any value is read.
    expectRefused({
        {"NV run past the limit",
         [&] { zvStateProgramParameters4fvNV(GL_VERTEX_PROGRAM_NV, 94, 3, two); }, GL_INVALID_VALUE,
         "glProgramParameters4dvNV(index+num)"},
        {"NV run wrapping round",
         [&] { zvStateProgramParameters4fvNV(GL_VERTEX_PROGRAM_NV, 0xFFFFFFFFu, 2, two); }, GL_INVALID_VALUE,
         "glProgramParameters4dvNV(index+num)"},
        {"NV negative count",
         [&] { zvStateProgramParameters4dvNV(GL_VERTEX_PROGRAM_NV, 1, -1, nullptr); }, GL_INVALID_VALUE,
         "glProgramParameters4dvNV(index+num)"},
        {"NV run target", [&] { zvStateProgramParameters4fvNV(GL_FRAGMENT_PROGRAM_NV, 0, 1, two); },
         GL_INVALID_ENUM, "glProgramParameterNV(target)"},
        {"NV index", [] { zvStateProgramParameter4fNV(GL_VERTEX_PROGRAM_NV, 96, 0, 0, 0, 0); }, GL_INVALID_VALUE,
         "glProgramParameterNV(index=96)"},
        {"fragment local 24", [] { zvStateProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 24, 0, 0, 0, 0); },
         GL_INVALID_VALUE, "glProgramLocalParameterARB(index)"},
        {"vertex local 96", [] { zvStateProgramLocalParameter4dARB(GL_VERTEX_PROGRAM_ARB, 96, 0, 0, 0, 0); },
         GL_INVALID_VALUE, "glProgramLocalParameterARB(index)"},
        {"local target", [] { zvStateProgramLocalParameter4fvARB(GL_TEXTURE_2D, 0, kZeros); }, GL_INVALID_ENUM,
         "glProgramLocalParameterARB(target)"},
        {"env index", [] { zvStateProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 96, 0, 0, 0, 0); },
         GL_INVALID_VALUE, "glProgramEnvParameterARB(index)"},
        {"env target", [] { zvStateProgramEnvParameter4dvARB(GL_TEXTURE_2D, 0, kZerosD); }, GL_INVALID_ENUM,
         "glProgramEnvParameterARB(target)"},
        {"env in Begin/End",
         [&] {
             a->current.insideBeginEnd = GL_TRUE;
             zvStateProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, 0, 0, 0, 0);
             a->current.insideBeginEnd = GL_FALSE;
         },
         GL_INVALID_OPERATION, "glProgramEnvParameterARB called in Begin/End"},
    });

    // The getters: double forms widen, and leave the result alone on error.
    GLdouble d[4] = {-1, -1, -1, -1};
    zvStateGetProgramParameterdvNV(GL_VERTEX_PROGRAM_NV, 94, GL_PROGRAM_PARAMETER_NV, d);
    EXPECT_EQ(1.0, d[0]);
    EXPECT_EQ(4.0, d[3]);
    // The -1 values stand guard over three failing getters in a row; a single write by any of them
    // would show in the loop below.
    GLdouble untouched[4] = {-1, -1, -1, -1};
    zvStateGetProgramEnvParameterdvARB(GL_VERTEX_PROGRAM_ARB, 96, untouched);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    zvStateGetProgramLocalParameterdvARB(GL_FRAGMENT_PROGRAM_ARB, 24, untouched);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    // Index 0 is valid here, so the pname alone causes the refusal.
    zvStateGetProgramParameterdvNV(GL_VERTEX_PROGRAM_NV, 0, GL_PROGRAM_LENGTH_NV, untouched);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    EXPECT_TRUE(logged("glGetProgramParameterdvNV(pname)"));
    for (GLdouble v : untouched)
        EXPECT_EQ(-1.0, v);
    GLfloat f[4] = {};
    // The value was stored through the NV fragment target and is read through the ARB one: both
    // reach the same environment table.
    zvStateGetProgramEnvParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 255, f);
    EXPECT_EQ(9.0f, f[0]);
    zvStateGetProgramLocalParameterfvARB(GL_VERTEX_PROGRAM_ARB, 95, f);
    EXPECT_EQ(1.0f, f[2]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

TEST_F(ProgramTest, NamedParametersOfNVFragmentPrograms)
{
    // Loading creates the program without binding it, and named parameters are addressed by id, so
    // no bind is needed in this test.
    zvStateLoadProgramNV(GL_FRAGMENT_PROGRAM_NV, 3, lengthOf(kNVFragmentText), bytes(kNVFragmentText));
    // A vertex program, there for the refusal below: named parameters belong to fragment programs.
    zvStateLoadProgramNV(GL_VERTEX_PROGRAM_NV, 4, lengthOf(kNVVertexText), bytes(kNVVertexText));
    // The name is given by its length, 5 here, and needs no terminator.
    zvStateProgramNamedParameter4fNV(3, 5, bytes("color"), 1, 2, 3, 4);
    zvStateProgramNamedParameter4dNV(3, 3, bytes("colour"), 5, 6, 7, 8);  // "col", a name of its own
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    ZVProgram *prog = static_cast<ZVProgram *>(zvHashtableSearch(a->program.programTable, 3));
    ASSERT_NE(nullptr, prog);
    ASSERT_NE(nullptr, prog->namedParams);
    EXPECT_EQ(3, prog->namedParams->nameLength);  // the newest at the head
    EXPECT_TRUE(zvtestAllBut(prog->namedParamsBit, a->id));
    // A new entry starts flagged for each context, including the one that made the call, unlike
    // the other members, which leave the caller out.
    for (int n = 0; n < ZV_MAX_CONTEXTS; n++)
        ASSERT_TRUE(zvBitsTest(prog->namedParams->dirty, n));

    GLfloat v[4] = {};
    // The shorter "col" sits ahead in the list, so this lookup also shows that lengths are
    // compared and a shared prefix is not enough.
    zvStateGetProgramNamedParameterfvNV(3, 5, bytes("color"), v);
    EXPECT_EQ(4.0f, v[3]);
    // Only the first three bytes count, so "colxx" finds "col" and its last value, 8.
    zvStateGetProgramNamedParameterfvNV(3, 3, bytes("colxx"), v);
    EXPECT_EQ(8.0f, v[3]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // "colo" lies between the two stored names, being longer than one and shorter than the other,
    // and matches neither. Program 4 exists but is a vertex program; program 9 does not exist.
    expectRefused({
        {"no such name", [] { GLfloat o[4]; zvStateGetProgramNamedParameterfvNV(3, 4, bytes("colo"), o); },
         GL_INVALID_VALUE, "glGetProgramNamedParameterNV(name)"},
        {"vertex program", [] { zvStateProgramNamedParameter4fNV(4, 1, bytes("c"), 0, 0, 0, 0); },
         GL_INVALID_OPERATION, "glProgramNamedParameterNV(target)"},
        {"bad id", [] { zvStateProgramNamedParameter4fvNV(9, 1, bytes("c"), kZeros); }, GL_INVALID_OPERATION,
         "glProgramNamedParameterNV(bad id 9)"},
        {"getter bad id", [] { GLdouble o[4]; zvStateGetProgramNamedParameterdvNV(9, 1, bytes("c"), o); },
         GL_INVALID_OPERATION, "glGetProgramNamedParameterNV(bad id)"},
    });
}

TEST_F(ProgramTest, TrackingAddressesStayWithinTheTable)
{
    // Shows that the tracking table ends earlier than the environment parameters: addresses 96 and
    // 252 are refused below although both are under 256.
    ASSERT_EQ(256, a->limits.maxVertexProgramEnvParams);
    // A tracked matrix covers four parameters, so address 8 is entry 8 / 4 = 2 of the tables
    // checked below.
    zvStateTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 8, GL_TEXTURE3_ARB, GL_INVERSE_NV);
    // The last address accepted: 92 / 4 is entry 23, and the next one, 96, is refused.
    zvStateTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 92, GL_MATRIX7_NV, GL_TRANSPOSE_NV);
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(GLenum(GL_TEXTURE3_ARB), a->program.trackedMatrix[2]);
    EXPECT_EQ(GLenum(GL_INVERSE_NV), a->program.trackedTransform[2]);
    EXPECT_TRUE(zvtestAllBut(stateBits->program.trackMatrix[2], a->id));
    GLint m = 0, t = 0;
    zvStateGetTrackMatrixivNV(GL_VERTEX_PROGRAM_NV, 92, GL_TRACK_MATRIX_NV, &m);
    zvStateGetTrackMatrixivNV(GL_VERTEX_PROGRAM_NV, 92, GL_TRACK_MATRIX_TRANSFORM_NV, &t);
    EXPECT_EQ(GLint(GL_MATRIX7_NV), m);
    EXPECT_EQ(GLint(GL_TRANSPOSE_NV), t);
    // Address 4 was never tracked and answers GL_NONE without an error.
    zvStateGetTrackMatrixivNV(GL_VERTEX_PROGRAM_NV, 4, GL_TRACK_MATRIX_NV, &m);
    EXPECT_EQ(GLint(GL_NONE), m);

    // Address 6 is inside the table but not a multiple of four. The enums are logged in hex
    // without a prefix: 84c8 is GL_TEXTURE8_ARB, the first texture matrix past those accepted, and
    // 1700 is GL_MODELVIEW, a matrix passed as a transform.
    expectRefused({
        {"address 6", [] { zvStateTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 6, GL_MODELVIEW, GL_IDENTITY_NV); },
         GL_INVALID_VALUE, "glTrackMatrixNV(address)"},
        {"past the table", [] { zvStateTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 96, GL_MODELVIEW, GL_IDENTITY_NV); },
         GL_INVALID_VALUE, "glTrackMatrixNV(address)"},
        {"getter past the table",
         [] { GLint o; zvStateGetTrackMatrixivNV(GL_VERTEX_PROGRAM_NV, 252, GL_TRACK_MATRIX_NV, &o); },
         GL_INVALID_VALUE, "glGetTrackMatrixivNV(address)"},
        {"target", [] { zvStateTrackMatrixNV(GL_FRAGMENT_PROGRAM_NV, 0, GL_MODELVIEW, GL_IDENTITY_NV); },
         GL_INVALID_ENUM, "glTrackMatrixNV(target = 8870)"},
        {"matrix", [] { zvStateTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 0, GL_TEXTURE8_ARB, GL_IDENTITY_NV); },
         GL_INVALID_ENUM, "glTrackMatrixNV(matrix = 84c8)"},
        {"transform", [] { zvStateTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 0, GL_MODELVIEW, GL_MODELVIEW); },
         GL_INVALID_ENUM, "glTrackMatrixNV(transform = 1700)"},
        {"getter pname", [] { GLint o; zvStateGetTrackMatrixivNV(GL_VERTEX_PROGRAM_NV, 0, GL_MODELVIEW, &o); },
         GL_INVALID_ENUM, "glGetTrackMatrixivNV(pname)"},
    });
}

TEST_F(ProgramTest, ResidencyChecksEveryIdBeforeAnswering)
{
    // The binds create both programs, and a new program counts as resident.
    zvStateBindProgramNV(GL_VERTEX_PROGRAM_NV, 1);
    zvStateBindProgramNV(GL_VERTEX_PROGRAM_NV, 2);
    const GLuint ids[] = {1, 2};
    // 7 is neither GL_TRUE nor GL_FALSE, so an array that was not written can be recognised.
    GLboolean res[2] = {7, 7};
    EXPECT_TRUE(zvStateAreProgramsResidentNV(2, ids, res));
    EXPECT_EQ(7, res[0]);  // untouched while all are resident

    // The flag is cleared directly in the object to produce a program that is not resident.
    static_cast<ZVProgram *>(zvHashtableSearch(a->program.programTable, 1))->resident = GL_FALSE;
    EXPECT_FALSE(zvStateAreProgramsResidentNV(2, ids, res));
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(GL_FALSE, res[0]);
    // Once one program is not resident the array is filled for the resident ones too.
    EXPECT_EQ(GL_TRUE, res[1]);

    // An unknown id after the first program that is not resident.
    const GLuint withUnknown[] = {1, 2, 0};
    GLboolean res3[3] = {7, 7, 7};
    // Program 1 alone would settle the answer, but the 0 at the end is still found, and the array
    // stays untouched. The ids must therefore be checked before the first result is written.
    EXPECT_FALSE(zvStateAreProgramsResidentNV(3, withUnknown, res3));
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_TRUE(logged("glAreProgramsResidentNV(id)"));
    EXPECT_EQ(7, res3[0]);
    EXPECT_FALSE(zvStateAreProgramsResidentNV(-1, ids, res));
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());

    const GLuint request[] = {1, 42};
    // Makes program 1 resident again. Id 42 names no program and does not keep the request for 1
    // from being honoured.
    zvStateRequestResidentProgramsNV(2, request);
    EXPECT_TRUE(zvStateAreProgramsResidentNV(2, ids, res));
    zvStateRequestResidentProgramsNV(-1, request);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_TRUE(logged("glRequestResidentProgramsNV(n<0)"));
}

TEST_F(ProgramTest, GenericAttributeQueries)
{
    zvStateEnableVertexAttribArrayARB(3);
    GLint enabled = 0, size = 0;
    zvStateGetVertexAttribivARB(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &enabled);
    zvStateGetVertexAttribivNV(3, GL_ATTRIB_ARRAY_SIZE_NV, &size);
    EXPECT_EQ(1, enabled);
    // Compared with the array record and not with a constant, so the test does not depend on the
    // default size.
    EXPECT_EQ(a->client.array.attribArrays[3].size, size);
    // Written straight into the record, as no setter is under test. 0.5 is exact in float and
    // double, so the widened value can be compared for equality.
    a->current.vertexAttrib[3][2] = 0.5f;
    GLdouble cur[4] = {};
    zvStateGetVertexAttribdvARB(3, GL_CURRENT_ATTRIB_NV, cur);
    EXPECT_EQ(0.5, cur[2]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    GLfloat f[4];
    // The NV getter refuses the ARB name for the enabled state, although the ARB getter accepted
    // it above.
    zvStateGetVertexAttribfvNV(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, f);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    EXPECT_TRUE(logged("glGetVertexAttribfvNV"));
    // 16 is the first index past the attributes, and the enable call below has to refuse it too.
    zvStateGetVertexAttribfvARB(16, GL_CURRENT_ATTRIB_NV, f);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_TRUE(logged("glGetVertexAttribfvARB(index)"));
    zvStateEnableVertexAttribArrayARB(16);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
}

TEST_F(ProgramTest, BeginEndMessages)
{
    // The error is the same for each row, so a case holds only the call and its message.
    struct Case {
        std::function<void()> call;
        const char *text;
    };
    // Many of the arguments would be wrong or useless outside Begin/End as well, such as ids that
    // do not exist or a null parameter list. The message expected is the Begin/End one each time,
    // so that check has to come before the arguments are looked at.
    const Case cases[] = {
        {[] { zvStateBindProgramARB(GL_VERTEX_PROGRAM_ARB, 1); }, "glBindProgram called in Begin/End"},
        {[] { zvStateIsProgramARB(1); }, "glIsProgram called in Begin/End"},
        {[] { zvStateRequestResidentProgramsNV(0, nullptr); }, "glRequestResidentProgramsNV called in Begin/End"},
        {[] { zvStateLoadProgramNV(GL_VERTEX_PROGRAM_NV, 1, 7, bytes("!!VP1.0")); },
         "glLoadProgramNV called in Begin/End"},
        {[] { zvStateProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, 10, "!!ARBvp1.0"); },
         "glProgramStringARB called in Begin/End"},
        {[] { GLint v; zvStateGetProgramivNV(1, GL_PROGRAM_LENGTH_NV, &v); }, "glGetProgramivNV called in Begin/End"},
        {[] { GLubyte v[1]; zvStateGetProgramStringNV(1, GL_PROGRAM_STRING_NV, v); },
         "glGetProgramStringNV called in Begin/End"},
        {[] { zvStateProgramParameter4dvNV(GL_VERTEX_PROGRAM_NV, 0, kZerosD); },
         "glProgramParameterNV called in Begin/End"},
        {[] { zvStateProgramParameters4fvNV(GL_VERTEX_PROGRAM_NV, 0, 1, nullptr); },
         "glProgramParameters4dvNV called in Begin/End"},
        {[] { GLfloat v[4]; zvStateGetProgramParameterfvNV(GL_VERTEX_PROGRAM_NV, 0, GL_PROGRAM_PARAMETER_NV, v); },
         "glGetProgramParameterfvNV called in Begin/End"},
        {[] { zvStateTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 0, GL_NONE, GL_IDENTITY_NV); },
         "glGetTrackMatrixivNV called in Begin/End"},
        {[] { GLfloat v[4]; zvStateGetVertexAttribfvARB(0, GL_CURRENT_ATTRIB_NV, v); },
         "glGetVertexAttribfvARB called in Begin/End"},
        {[] { zvStateProgramNamedParameter4fNV(1, 1, bytes("a"), 0, 0, 0, 0); },
         "glProgramNamedParameterfNV called in Begin/End"},
        {[] { zvStateProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, 0, kZeros); },
         "glProgramLocalParameterARB called in Begin/End"},
        {[] { GLfloat v[4]; zvStateGetProgramLocalParameterfvARB(GL_VERTEX_PROGRAM_ARB, 0, v); },
         "glGetProgramLocalParameterARB called in Begin/End"},
        {[] { GLint v; zvStateGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_LENGTH_ARB, &v); },
         "glGetProgramivARB called in Begin/End"},
        {[] { GLfloat v[4]; zvStateGetProgramEnvParameterfvARB(GL_VERTEX_PROGRAM_ARB, 0, v); },
         "glGetProgramEnvParameterARB called in Begin/End"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Set for the call alone, because error() has to run outside Begin/End.
        a->current.insideBeginEnd = GL_TRUE;
        c.call();
        a->current.insideBeginEnd = GL_FALSE;
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        EXPECT_TRUE(logged(c.text));
    }
    // The refused bind and load both named program 1, and neither may have created it.
    EXPECT_EQ(nullptr, zvHashtableSearch(a->program.programTable, 1));
}

// The diff of an ARB pair: enables, then per kind bind, text, environment
// and local parameters; a second diff sends nothing.
TEST_F(ProgramTest, DiffSendsTheARBProgramsInOrder)
{
    loadARBPair();
    // a is the target: its calls marked b, and b's record is the one brought up to date.
    zvStateDiffContext(b, a);
    // Both enables come first, then the vertex kind in full before the fragment kind. No fragment
    // environment parameter appears because loadARBPair sets none.
    const std::vector<std::string> want = {
        "Enable(0x8620)",
        "Enable(0x8804)",
        "BindProgramARB(0x8620,5)",
        "ProgramStringARB(0x8620,0x8875," + std::to_string(lengthOf(kVertexText)),
        "ProgramEnvParameter4fvARB(0x8620,3,1,2,3,4)",
        "ProgramLocalParameter4fvARB(0x8620,2,5,6,7,8)",
        "BindProgramARB(0x8804,6)",
        "ProgramStringARB(0x8804,0x8875," + std::to_string(lengthOf(kFragmentText)),
        "ProgramLocalParameter4fvARB(0x8804,1,0.5,0.25,0,1)",
    };
    EXPECT_EQ(want, withoutPointers(calls()));
    EXPECT_TRUE(b->program.vertexProgramEnabled);
    EXPECT_EQ(1.0f, b->program.vertexEnvParams[3][0]);
    // b has no program 5: its record keeps its own default.
    EXPECT_EQ(b->program.vertexDefault, b->program.currentVertexProgram);
    // The group's dirty member is clear for b once both kinds have been handled.
    EXPECT_FALSE(zvBitsAny(stateBits->program.dirty, b->bitId));

    rec.clear();
    zvStateDiffContext(b, a);
    EXPECT_TRUE(calls().empty());
}

TEST_F(ProgramTest, DisabledKindKeepsItsBitsUntilEnabled)
{
    zvStateBindProgramARB(GL_VERTEX_PROGRAM_ARB, 5);
    zvStateProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 1, 1, 1, 1, 1);
    zvStateTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 0, GL_MODELVIEW, GL_IDENTITY_NV);
    // The vertex kind is disabled in the target, so its marks stay in place and nothing goes out.
    // Were they cleared here, enabling the kind later would leave the GL without these changes.
    zvStateDiffContext(b, a);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(zvBitsAny(stateBits->program.vertexBindBit, b->bitId));
    EXPECT_TRUE(zvBitsAny(stateBits->program.vertexEnvParameter[1], b->bitId));
    EXPECT_TRUE(zvBitsAny(stateBits->program.trackMatrix[0], b->bitId));

    setEnable(a, &ZVProgramState::vertexProgramEnabled, false, true);
    zvStateDiffContext(b, a);
    // The tracked matrix goes out before the bind. Program 5 was never given a text, so no
    // ProgramStringARB follows its bind.
    const std::vector<std::string> want = {"Enable(0x8620)", "TrackMatrixNV(0x8620,0,0x1700,0x862a)",
                                           "BindProgramARB(0x8620,5)",
                                           "ProgramEnvParameter4fvARB(0x8620,1,1,1,1,1)"};
    EXPECT_EQ(want, calls());
}

// NV programs: the switch sends a's state for the members flagged for a,
// never writes b, and leaves each walked member flagged for every context
// but a.
TEST_F(ProgramTest, SwitchSendsTheNVProgramsAndLeavesFromAlone)
{
    // The load creates program 7 with its NV text, and the bind after it only makes it current.
    zvStateLoadProgramNV(GL_VERTEX_PROGRAM_NV, 7, lengthOf(kNVVertexText), bytes(kNVVertexText));
    zvStateBindProgramNV(GL_VERTEX_PROGRAM_NV, 7);
    zvStateProgramParameter4fNV(GL_VERTEX_PROGRAM_NV, 1, 1, 2, 3, 4);
    zvStateTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 4, GL_MODELVIEW, GL_INVERSE_NV);
    zvStateLoadProgramNV(GL_FRAGMENT_PROGRAM_NV, 8, lengthOf(kNVFragmentText), bytes(kNVFragmentText));
    zvStateBindProgramNV(GL_FRAGMENT_PROGRAM_NV, 8);
    zvStateProgramNamedParameter4fNV(8, 3, bytes("tint"), 0.5f, 0.5f, 0.5f, 1);
    // Local and environment parameters of an NV fragment program are set through the ARB calls
    // with the NV target.
    zvStateProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_NV, 0, 1, 0, 0, 1);
    zvStateProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_NV, 2, 0, 1, 0, 1);
    setEnable(a, &ZVProgramState::vertexProgramEnabled, false, true);
    setEnable(a, &ZVProgramState::fragmentProgramNVEnabled, true, true);
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());

    // What b's calls would have flagged for a.
    ZVProgramBits *pb = &stateBits->program;
    ZVProgram *vp = a->program.currentVertexProgram;
    ZVProgram *fp = a->program.currentFragmentProgram;
    // a's own setters leave a unmarked, so a switch to a would find nothing to do. The marks are
    // needed at each level: the group, the member for an array, and the single entry. The named
    // parameter's own member is not in the list because a new entry is already flagged for each
    // context.
    for (uint32_t *m : {pb->dirty, pb->vertexEnableBit, pb->fragmentEnableBit, pb->trackMatrix[1], pb->vertexBindBit,
                        vp->textBit, pb->vertexEnvParameters, pb->vertexEnvParameter[1], pb->fragmentBindBit,
                        fp->textBit, pb->fragmentEnvParameters, pb->fragmentEnvParameter[2], fp->namedParamsBit,
                        fp->localParamsBit, fp->localParamBit[0]})
        zvBitsOr(m, a->bitId);
    const ZVProgramState bBefore = b->program;

    zvStateSwitchContext(b, a);
    // NV programs go out through the NV calls, except for the local parameter, which has the ARB
    // one. The fragment environment parameter comes before the program's named and local ones.
    const std::vector<std::string> want = {
        "Enable(0x8620)",
        "Enable(0x8870)",
        "TrackMatrixNV(0x8620,4,0x1700,0x862b)",
        "BindProgramNV(0x8620,7)",
        "LoadProgramNV(0x8620,7," + std::to_string(lengthOf(kNVVertexText)),
        "ProgramParameter4fvNV(0x8620,1,1,2,3,4)",
        "BindProgramNV(0x8870,8)",
        "LoadProgramNV(0x8870,8," + std::to_string(lengthOf(kNVFragmentText)),
        "ProgramParameter4fvNV(0x8870,2,0,1,0,1)",
        "ProgramNamedParameter4fvNV",
        "ProgramLocalParameter4fvARB(0x8870,0,1,0,0,1)",
    };
    std::vector<std::string> got = withoutPointers(calls());
    // An ASSERT, because the next line indexes the tenth call.
    ASSERT_EQ(want.size(), got.size());
    // The recorded arguments of the named parameter include a pointer to its name, so only the
    // name of the call is compared.
    got[9] = got[9].substr(0, got[9].find('('));
    EXPECT_EQ(want, got);
    EXPECT_EQ(0, std::memcmp(&bBefore, &b->program, sizeof bBefore));
    // The real GL now holds a's values, so the members sent are flagged for the other contexts and
    // cleared for a.
    for (const uint32_t *m : {pb->dirty, pb->vertexBindBit, vp->textBit, pb->vertexEnvParameter[1], fp->textBit,
                              fp->namedParams->dirty, fp->localParamBit[0]})
        EXPECT_TRUE(zvtestAllBut(m, a->id));

    rec.clear();
    // b's record still differs from a's; the switch is silent because a's bits are clear.
    zvStateSwitchContext(b, a);
    EXPECT_TRUE(calls().empty());
}

// A resync asked for when nothing is flagged is honoured all the same: the
// ARB programs with their parameters, an NV program with its text, the
// default program's text, a program without text by its bind alone; then
// the current programs are bound again.
TEST_F(ProgramTest, PendingResyncResendsEveryProgram)
{
    // Gives the fragment default a text of its own, so that the resync has a program of name 0 to
    // send.
    zvStateBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
    zvStateProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, lengthOf(kFragmentText),
                            kFragmentText);
    zvStateLoadProgramNV(GL_VERTEX_PROGRAM_NV, 7, lengthOf(kNVVertexText), bytes(kNVVertexText));
    zvStateBindProgramARB(GL_VERTEX_PROGRAM_ARB, 8);  // never given text
    // Runs last so that programs 5 and 6 are the current pair when the resync happens.
    loadARBPair();
    // Switching back and forth sends what is outstanding. The switch after them must record
    // nothing, which proves that the calls checked further down come from the resync request
    // alone.
    zvStateSwitchContext(b, a);
    zvStateSwitchContext(a, b);
    zvStateSwitchContext(b, a);
    rec.clear();
    zvStateSwitchContext(b, a);
    ASSERT_TRUE(calls().empty());
    a->program.resyncPending = GL_TRUE;
    zvStateSwitchContext(b, a);
    // The request is used up by one switch.
    EXPECT_FALSE(a->program.resyncPending);
    const std::vector<std::string> texts = withoutPointers(calls());
    ASSERT_GE(texts.size(), 2u);
    auto has = [&texts](const std::string &t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has("BindProgramNV(0x8620,7)"));
    EXPECT_TRUE(has("LoadProgramNV(0x8620,7," + std::to_string(lengthOf(kNVVertexText))));
    EXPECT_TRUE(has("BindProgramARB(0x8620,8)"));
    EXPECT_TRUE(has("BindProgramARB(0x8804,0)"));
    EXPECT_EQ(6u, callsStarting("BindProgramARB"));  // 5, 6, 8 and the default, then 5 and 6 again
    // Programs 5 and 6 and the fragment default. Program 8 has no text, and program 7 goes out
    // through LoadProgramNV.
    EXPECT_EQ(3u, callsStarting("ProgramStringARB"));
    // Each ARB program with a text brings its target's whole parameter set. Program 5 brings the
    // vertex set once; program 6 and the fragment default bring the fragment set twice. The local
    // parameters below follow the same sum, with 24 for each fragment program.
    EXPECT_EQ(size_t(2 * a->limits.maxFragmentProgramEnvParams + a->limits.maxVertexProgramEnvParams),
              callsStarting("ProgramEnvParameter4fvARB"));
    EXPECT_EQ(size_t(a->limits.maxVertexProgramLocalParams + 2 * 24), callsStarting("ProgramLocalParameter4fvARB"));
    // The walk over the programs leaves some other program bound, so the current pair has to be
    // bound again at the very end.
    EXPECT_EQ("BindProgramARB(0x8620,5)", texts[texts.size() - 2]);
    EXPECT_EQ("BindProgramARB(0x8804,6)", texts.back());
}

// A tracked matrix whose transform alone differs is sent by the switch as
// by the diff.
TEST_F(ProgramTest, SwitchSendsATrackedMatrixWhoseTransformDiffers)
{
    // a goes first and b second, so that b's calls are the last to mark and leave the entry
    // flagged for a.
    for (ZVContext *c : {a, b}) {
        zvStateSetCurrent(c);
        zvStateTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 8, GL_MODELVIEW, c == a ? GL_INVERSE_NV : GL_TRANSPOSE_NV);
        setEnable(c, &ZVProgramState::vertexProgramEnabled, false, true);
    }
    rec.clear();
    zvStateSwitchContext(b, a);  // b's calls flagged the entry for a
    // The matrix is the same in both contexts, and so is the enable, so a comparison of the matrix
    // alone would send nothing. 0x862b is GL_INVERSE_NV, a's transform.
    EXPECT_EQ(std::vector<std::string>{"TrackMatrixNV(0x8620,8,0x1700,0x862b)"}, calls());
    EXPECT_TRUE(zvtestAllBut(stateBits->program.trackMatrix[2], a->id));
    rec.clear();
    zvStateSwitchContext(b, a);
    EXPECT_TRUE(calls().empty());
}

// A fresh context's default programs are records every such context shares:
// calls that leave them as they are make no program record, and the first
// call that changes one makes the context its own of that kind alone.
TEST_F(ProgramTest, DefaultProgramsAreMadeAtTheFirstChange)
{
    // The shared records are remembered by pointer; the rest of the test tells shared from own by
    // comparing pointers.
    ZVProgram *const sharedVertex = a->program.vertexDefault;
    ZVProgram *const sharedFragment = a->program.fragmentDefault;
    EXPECT_EQ(sharedVertex, b->program.vertexDefault);
    EXPECT_EQ(sharedFragment, b->program.fragmentDefault);
    EXPECT_EQ(sharedVertex, a->program.currentVertexProgram);
    EXPECT_EQ(sharedFragment, a->program.currentFragmentProgram);
    EXPECT_EQ(GLenum(GL_VERTEX_PROGRAM_ARB), sharedVertex->target);
    EXPECT_EQ(GLenum(GL_FRAGMENT_PROGRAM_ARB), sharedFragment->target);

    // Enabled in both contexts, since a disabled kind would be skipped by the switches and the
    // diff, and they would prove nothing about the defaults.
    for (ZVContext *c : {a, b}) {
        setEnable(c, &ZVProgramState::vertexProgramEnabled, false, true);
        setEnable(c, &ZVProgramState::fragmentProgramARBEnabled, true, true);
    }
    // Compared again after the calls below: an equal byte count means that none of them left a new
    // record behind.
    const size_t before = zvMemBytesAllocated();
    // Filled with 9 so that the zeros read back from the shared default must have been written by
    // the getter.
    GLfloat v[4] = {9, 9, 9, 9};
    GLint iv = -1;
    char text[4] = {};
    // An NV bind of name 0 leaves the default as it is, whereas the ARB bind of name 0 in the
    // table below marks the program as ARB syntax and so needs an own record.
    zvStateBindProgramNV(GL_VERTEX_PROGRAM_NV, 0);
    zvStateGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &iv);
    EXPECT_EQ(0, iv);
    zvStateGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_LENGTH_ARB, &iv);
    EXPECT_EQ(0, iv);
    zvStateGetProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_STRING_ARB, text);
    zvStateGetProgramLocalParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 2, v);
    EXPECT_EQ(0, std::memcmp(kZeros, v, sizeof v));
    // Environment parameters and tracked matrices are kept in the context and not in a program, so
    // they do not call for an own default either.
    zvStateProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 1, 1, 2, 3, 4);
    zvStateTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 0, GL_MODELVIEW, GL_INVERSE_NV);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // A refused text and a refused index must not make the record before the arguments are
    // checked.
    zvStateProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, 3, "!!A");
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    zvStateProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 96, 0, 0, 0, 0);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    zvStateSwitchContext(b, a);
    zvStateSwitchContext(a, b);
    // Only parameters kept in the context are outstanding here, so even the copying diff has no
    // reason to make b a default of its own.
    zvStateDiffContext(b, a);
    EXPECT_EQ(before, zvMemBytesAllocated());
    for (ZVContext *c : {a, b}) {
        EXPECT_EQ(sharedVertex, c->program.currentVertexProgram);
        EXPECT_EQ(sharedFragment, c->program.currentFragmentProgram);
    }

    // A call that changes a default program. vertex tells which kind it touches, and check looks
    // at the record made for it.
    struct Change {
        const char *what;
        std::function<void()> call;
        bool vertex;
        std::function<void(const ZVProgram *)> check;
    };
    const Change changes[] = {
        {"ARB text",
         [] {
             zvStateProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, lengthOf(kVertexText),
                                     kVertexText);
         },
         true,
         [](const ZVProgram *own) {
             EXPECT_EQ(lengthOf(kVertexText), own->textLength);
             EXPECT_TRUE(own->arbSyntax);
         }},
        {"local parameter", [] { zvStateProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 2, 1, 2, 3, 4); }, false,
         [](const ZVProgram *own) {
             EXPECT_EQ(4.0f, own->localParams[2][3]);
             // The two members must have a flagged context in common: a context that sees only one
             // of them marked would not be sent the parameter.
             EXPECT_TRUE(zvBitsAny(own->localParamsBit, own->localParamBit[2]));
         }},
        {"ARB bind of name 0", [] { zvStateBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0); }, false,
         [](const ZVProgram *own) { EXPECT_TRUE(own->arbSyntax); }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        // Each change gets a new context, because only one that has not yet changed a default
        // still uses both shared records.
        ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
        zvStateSetCurrent(c);
        // Taken after the context is created, so the growth measured is that of the call alone.
        const size_t made = zvMemBytesAllocated();
        change.call();
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
        // A lower bound only: besides the program record, a call may store more, such as a text.
        EXPECT_LE(made + sizeof(ZVProgram), zvMemBytesAllocated());
        ZVProgram *own = change.vertex ? c->program.vertexDefault : c->program.fragmentDefault;
        EXPECT_NE(change.vertex ? sharedVertex : sharedFragment, own);
        // The current pointer has to move along with the default; left behind, it would still lead
        // to the shared record.
        EXPECT_EQ(own, change.vertex ? c->program.currentVertexProgram : c->program.currentFragmentProgram);
        // The other kind was not touched and must still use the shared record.
        EXPECT_EQ(change.vertex ? sharedFragment : sharedVertex,
                  change.vertex ? c->program.fragmentDefault : c->program.vertexDefault);
        EXPECT_EQ(0u, own->id);
        EXPECT_EQ(change.vertex ? sharedVertex->target : sharedFragment->target, own->target);
        change.check(own);
        // Makes a current again first, so that the context destroyed next is not the current one.
        zvStateSetCurrent(a);
        zvStateDestroyContext(c);
    }
    // Changing and destroying the other contexts must leave the shared records in place for a and
    // b.
    for (ZVContext *c : {a, b}) {
        EXPECT_EQ(sharedVertex, c->program.vertexDefault);
        EXPECT_EQ(sharedFragment, c->program.fragmentDefault);
    }
}

// A parameter of a context's own default program reaches the implementation
// from a fresh context: by the switch, which leaves the fresh context's
// shared defaults alone, and by the diff, which copies it into a default
// program made for the fresh context.
TEST_F(ProgramTest, ADefaultProgramsParameterIsSentFromAFreshContext)
{
    // Created before a's parameter calls, whose marks for this context the diff at the end relies
    // on.
    ZVContext *fresh = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(a);
    zvStateProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 3, 1, 2, 3, 4);
    zvStateProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 1, 5, 6, 7, 8);
    setEnable(a, &ZVProgramState::vertexProgramEnabled, false, true);
    setEnable(a, &ZVProgramState::fragmentProgramARBEnabled, true, true);
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    ZVProgram *const sharedVertex = fresh->program.vertexDefault;
    ZVProgram *const sharedFragment = fresh->program.fragmentDefault;
    ASSERT_EQ(sharedVertex, b->program.vertexDefault);
    ZVProgram *vp = a->program.vertexDefault;
    ZVProgram *fp = a->program.fragmentDefault;
    // The parameter calls gave a defaults of its own, while fresh and b still share theirs.
    ASSERT_NE(sharedVertex, vp);
    ASSERT_NE(sharedFragment, fp);
    // Keeps the program calls and the two enables and leaves out what other state groups may send.
    // A bind or a text call also contains "Program", so an unexpected one would still fail the
    // comparison.
    auto programCalls = [this] {
        std::vector<std::string> out;
        for (const std::string &t : calls())
            if (t.find("Program") != std::string::npos || t == "Enable(0x8620)" || t == "Enable(0x8804)")
                out.push_back(t);
        return out;
    };
    // Neither a bind nor a text is expected: both programs are the default of name 0 and have no
    // text. The switch and the diff must send the same list.
    const std::vector<std::string> want = {
        "Enable(0x8620)",
        "Enable(0x8804)",
        "ProgramLocalParameter4fvARB(0x8620,3,1,2,3,4)",
        "ProgramLocalParameter4fvARB(0x8804,1,5,6,7,8)",
    };

    // What the other contexts' calls would have flagged for a.
    ZVProgramBits *pb = &stateBits->program;
    for (uint32_t *m : {pb->dirty, pb->vertexEnableBit, pb->fragmentEnableBit, vp->localParamsBit,
                        vp->localParamBit[3], fp->localParamsBit, fp->localParamBit[1]})
        zvBitsOr(m, a->bitId);
    rec.clear();
    zvStateSwitchContext(fresh, a);
    EXPECT_EQ(want, programCalls());
    // The switch only reads from fresh, so no own default is made for it and its marks stay for
    // the diff.
    EXPECT_EQ(sharedVertex, fresh->program.vertexDefault);
    EXPECT_EQ(sharedVertex, fresh->program.currentVertexProgram);
    EXPECT_EQ(sharedFragment, fresh->program.currentFragmentProgram);

    // The diff reads the members a's calls flagged for the fresh context.
    rec.clear();
    zvStateDiffContext(fresh, a);
    EXPECT_EQ(want, programCalls());
    // The diff has to store the parameter it sent. Writing into the shared record would change b's
    // default as well, so fresh gets its own pair.
    EXPECT_NE(sharedVertex, fresh->program.vertexDefault);
    EXPECT_NE(sharedFragment, fresh->program.fragmentDefault);
    EXPECT_EQ(fresh->program.vertexDefault, fresh->program.currentVertexProgram);
    EXPECT_EQ(fresh->program.fragmentDefault, fresh->program.currentFragmentProgram);
    // Only the marked parameter is compared, since that is what the diff copies; the records
    // differ in identity and may differ elsewhere.
    EXPECT_EQ(0, std::memcmp(vp->localParams[3], fresh->program.vertexDefault->localParams[3], 4 * sizeof(GLfloat)));
    EXPECT_EQ(0, std::memcmp(fp->localParams[1], fresh->program.fragmentDefault->localParams[1], 4 * sizeof(GLfloat)));
    // b still uses the shared record, untouched by the copy made for fresh.
    EXPECT_EQ(sharedVertex, b->program.vertexDefault);
    rec.clear();
    zvStateDiffContext(fresh, a);
    EXPECT_TRUE(calls().empty());
}
