// Display lists against Mesa: the compile state the tracker records equals
// Mesa's, and list names generated in one context are lists in a context
// that shares them, for the tracker as for Mesa. (The list base's switch
// and diff are checked with the fog group's, in test_fog_gl.cpp.)
#include "copy_list.h"
#include "mesa_diff_test.h"
#include "mesa_gl.h"
#include "zv_state.h"

#include <gtest/gtest.h>

namespace {

// Fixture for display-list tests. The first two tests make each list call twice, once on the
// tracker and once through the mesa table, because neither side passes it on to the other here.
class ListsGL : public MesaDiffTest {
protected:

    // Compares the tracker's record for c with whichever Mesa context is current, so the caller
    // must pair the two. It also works between NewList and EndList, since GL runs glGetIntegerv at
    // once instead of compiling it.
    void expectCompileStateMatches(const ZVContext *c)
    {
        // With no list open the index is 0, so starting at -1 keeps a query that wrote nothing
        // from passing as a match.
        GLint index = -1, mode = -1;
        mesa.GetIntegerv(GL_LIST_INDEX, &index);
        mesa.GetIntegerv(GL_LIST_MODE, &mode);
        EXPECT_EQ(GLint(c->lists.compilingList), index);
        EXPECT_EQ(GLint(c->lists.compileMode), mode);
    }

};

}  // namespace

TEST_F(ListsGL, CompileStateMatchesMesa)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(a);
    expectCompileStateMatches(a);
    // The second round compiles name 5 again, which by then exists, so opening a list over an
    // existing one is covered too.
    for (GLenum mode : {GL_COMPILE, GL_COMPILE_AND_EXECUTE}) {
        zvStateNewList(5, mode);
        mesa.NewList(5, mode);
        expectCompileStateMatches(a);
        // A second NewList is refused by both and changes nothing.
        zvStateNewList(6, GL_COMPILE);
        mesa.NewList(6, GL_COMPILE);
        // GL answers a nested NewList with GL_INVALID_OPERATION. Reading the error also clears it
        // in Mesa, so it cannot leak into the next round.
        EXPECT_EQ(zvStateGetError(), mesa.GetError());
        // Had the refused call taken effect, the index would be 6 instead of 5. The mode would
        // give it away only in the second round, where GL_COMPILE would have replaced
        // GL_COMPILE_AND_EXECUTE.
        expectCompileStateMatches(a);
        zvStateEndList();
        mesa.EndList();
        expectCompileStateMatches(a);
    }
    // No list is open at this point, so this EndList is an error in GL, and both sides must report
    // the same one.
    zvStateEndList();
    mesa.EndList();
    EXPECT_EQ(zvStateGetError(), mesa.GetError());
    EXPECT_EQ(zvStateIsList(5), mesa.IsList(5));
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}

// Names generated, compiled and deleted in either of two sharing contexts:
// the tracker's IsList in each context agrees with Mesa's glIsList.
TEST_F(ListsGL, SharingContextsSeeTheSameNames)
{
    MesaGLOptions options;
    options.share = &gl;
    MesaGL shared(options);
    ASSERT_TRUE(shared.ok()) << shared.error();
    // Makes gl current explicitly, so that the calls below do not depend on which context the
    // creation of shared left current.
    ASSERT_TRUE(gl.makeCurrent());

    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    // b shares with a just as shared does with gl, which gives two matching pairs. The third
    // context shares with nobody and serves as the control.
    ZVContext *b = zvStateCreateContext(nullptr, 0, a);
    ZVContext *other = zvStateCreateContext(nullptr, 0, nullptr);

    // Checks a against gl and b against shared, name by name. It leaves b and shared current, so
    // code after it must select its own contexts again. A failed ASSERT inside leaves only the
    // lambda, not the test.
    auto expectSame = [&](const char *when) {
        SCOPED_TRACE(when);
        for (ZVContext *c : {a, b}) {
            ASSERT_TRUE((c == a ? gl : shared).makeCurrent());
            zvStateSetCurrent(c);
            for (GLuint name = 0; name <= 8; name++)
                EXPECT_EQ(mesa.IsList(name) != 0, zvStateIsList(name) != 0) << "name " << name << " ctx " << c->id;
        }
    };

    // Selects the tracker's context without bringing Mesa along, which is why Mesa's own context
    // is always chosen separately with makeCurrent.
    zvStateSetCurrent(a);
    GLuint first = zvStateGenLists(4);
    // The names must agree exactly, because later calls pass first to both sides.
    EXPECT_EQ(first, mesa.GenLists(4));
    expectSame("after GenLists in the first context");

    // In the sharing context: delete one, compile one never generated.
    ASSERT_TRUE(shared.makeCurrent());
    zvStateSetCurrent(b);
    // The count of 2 removes first + 1 and first + 2. If first is 1, names 1 and 4 remain, and 7
    // joins them below.
    zvStateDeleteLists(first + 1, 2);
    mesa.DeleteLists(first + 1, 2);
    zvStateNewList(7, GL_COMPILE);
    mesa.NewList(7, GL_COMPILE);
    zvStateEndList();
    mesa.EndList();
    EXPECT_EQ(GLenum(GL_NO_ERROR), shared.glError());
    expectSame("after DeleteLists and NewList in the sharing context");

    zvStateSetCurrent(other);
    EXPECT_FALSE(zvStateIsList(first));
    EXPECT_FALSE(zvStateIsList(7));

    // The names never reach Mesa through the diff dispatch table.
    EXPECT_EQ(0u, counting.total());
    // shared is destroyed when the test returns, so gl is made current before that.
    ASSERT_TRUE(gl.makeCurrent());
    zvStateSetCurrent(a);
}

// The calls the preload's round-trip mode hands the tracker while a list is
// compiled (the atonce: line of tools/preload/roundtrip-calls.txt): Mesa
// runs each of them at once in GL_COMPILE mode, its effect seen right after
// EndList, before any call of the list.
TEST_F(ListsGL, CallsRunAtOnceWhileCompilingAreRunAtOnceByMesa)
{
    const ZVDispatchTable &m = mesa;
    static const char *const kSource = "void main() { gl_FragColor = vec4(1.0); }";
    // Compiles one call into list 7 and then looks for its effect. The list is never executed, so
    // an effect that shows must have happened while compiling. Each use replaces the previous list
    // 7.
    auto compiled = [&m](void (*call)(const ZVDispatchTable &), bool (*seen)(const ZVDispatchTable &)) {
        m.NewList(7, GL_COMPILE);
        call(m);
        m.EndList();
        return seen(m);
    };
    auto integer = [](const ZVDispatchTable &t, GLenum pname) {
        GLint v = -1;
        t.GetIntegerv(pname, &v);
        return v;
    };
    // Static, so that the lambdas in the table can use these names without capturing; only
    // captureless lambdas convert to the plain function pointers that Case holds.
    static GLuint texture, framebuffer, renderbuffer, shader, program, query;
    m.GenTextures(1, &texture);
    m.BindTexture(GL_TEXTURE_2D, texture);
    static const GLubyte texels[4 * 4 * 4] = {};
    // Only level 0 is defined, so level 1 can appear only through the GenerateMipmapEXT case.
    m.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    m.GenFramebuffersEXT(1, &framebuffer);
    m.GenRenderbuffersEXT(1, &renderbuffer);
    shader = m.CreateShader(GL_FRAGMENT_SHADER);
    m.ShaderSource(shader, 1, &kSource, nullptr);
    program = m.CreateProgram();
    m.GenQueriesARB(1, &query);
    // A generated query name becomes a query object only once it is begun. Without this pair
    // IsQueryARB would be false from the start and the delete case would prove nothing.
    m.BeginQueryARB(GL_SAMPLES_PASSED_ARB, query);
    m.EndQueryARB(GL_SAMPLES_PASSED_ARB);
    // Stops here on a setup error, which would otherwise be blamed on the first case.
    ASSERT_EQ(GLenum(GL_NO_ERROR), m.GetError());
    // Kept for the end of the test, because the cases rebind the framebuffer and the one bound at
    // the start need not be 0.
    const GLint framebufferBefore = integer(m, GL_FRAMEBUFFER_BINDING_EXT);

    struct Case {
        const char *what;
        void (*call)(const ZVDispatchTable &);
        bool (*seen)(const ZVDispatchTable &);
    };
    // The order matters, since cases build on the state left by earlier ones: storage needs the
    // bound renderbuffer, attachments need the bound framebuffer, linking needs the compiled and
    // attached shader, and the deletions come last.
    const Case cases[] = {
        {"PixelStorei", [](const ZVDispatchTable &t) { t.PixelStorei(GL_UNPACK_ALIGNMENT, 2); },
         [](const ZVDispatchTable &t) {
             // GL's default alignment is 4, so 2 can only come from the call; the next case moves
             // on to 8 for the same reason.
             GLint v = 0;
             t.GetIntegerv(GL_UNPACK_ALIGNMENT, &v);
             return v == 2;
         }},
        {"PixelStoref", [](const ZVDispatchTable &t) { t.PixelStoref(GL_UNPACK_ALIGNMENT, 8); },
         [](const ZVDispatchTable &t) {
             GLint v = 0;
             t.GetIntegerv(GL_UNPACK_ALIGNMENT, &v);
             return v == 8;
         }},
        {"GenerateMipmapEXT", [](const ZVDispatchTable &t) { t.GenerateMipmapEXT(GL_TEXTURE_2D); },
         [](const ZVDispatchTable &t) {
             // Halving the 4 by 4 base level gives a level 1 of width 2.
             GLint w = 0;
             t.GetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &w);
             return w == 2;
         }},
        {"BindRenderbufferEXT", [](const ZVDispatchTable &t) { t.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffer); },
         [](const ZVDispatchTable &t) {
             GLint v = 0;
             t.GetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &v);
             return GLuint(v) == renderbuffer;
         }},
        {"RenderbufferStorageEXT",
         [](const ZVDispatchTable &t) { t.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, 4, 4); },
         [](const ZVDispatchTable &t) {
             GLint w = 0;
             t.GetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT, &w);
             return w == 4;
         }},
        {"BindFramebufferEXT", [](const ZVDispatchTable &t) { t.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer); },
         [](const ZVDispatchTable &t) {
             GLint v = 0;
             t.GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &v);
             return GLuint(v) == framebuffer;
         }},
        {"FramebufferTexture2DEXT",
         [](const ZVDispatchTable &t) {
             t.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
         },
         [](const ZVDispatchTable &t) {
             GLint v = 0;
             t.GetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                                     GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &v);
             return GLuint(v) == texture;
         }},
        {"FramebufferRenderbufferEXT",
         [](const ZVDispatchTable &t) {
             // Uses the second colour attachment, so the texture attached to the first stays in
             // place.
             t.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_RENDERBUFFER_EXT,
                                          renderbuffer);
         },
         [](const ZVDispatchTable &t) {
             GLint v = 0;
             t.GetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT,
                                                     GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &v);
             return GLuint(v) == renderbuffer;
         }},
        {"CompileShader", [](const ZVDispatchTable &t) { t.CompileShader(shader); },
         [](const ZVDispatchTable &t) {
             GLint v = 0;
             t.GetShaderiv(shader, GL_COMPILE_STATUS, &v);
             return v == GL_TRUE;
         }},
        {"AttachShader", [](const ZVDispatchTable &t) { t.AttachShader(program, shader); },
         [](const ZVDispatchTable &t) {
             GLint v = 0;
             t.GetProgramiv(program, GL_ATTACHED_SHADERS, &v);
             return v == 1;
         }},
        {"BindAttribLocation", [](const ZVDispatchTable &t) { t.BindAttribLocation(program, 3, "unused"); },
         [](const ZVDispatchTable &) { return true; }},  // seen only at a link: a refusal is what counts
        {"LinkProgram", [](const ZVDispatchTable &t) { t.LinkProgram(program); },
         [](const ZVDispatchTable &t) {
             GLint v = 0;
             t.GetProgramiv(program, GL_LINK_STATUS, &v);
             return v == GL_TRUE;
         }},
        {"ValidateProgram", [](const ZVDispatchTable &t) { t.ValidateProgram(program); },
         [](const ZVDispatchTable &t) {
             // Either validation result is accepted, as it depends on the current state; only a
             // query that writes nothing leaves -1.
             GLint v = -1;
             t.GetProgramiv(program, GL_VALIDATE_STATUS, &v);
             return v != -1;
         }},
        {"DetachShader", [](const ZVDispatchTable &t) { t.DetachShader(program, shader); },
         [](const ZVDispatchTable &t) {
             // Detaching has to precede the DeleteShader case: GL merely marks an attached shader
             // for deletion, and IsShader would still be true. Here 0 is the expected answer,
             // hence the start at -1.
             GLint v = -1;
             t.GetProgramiv(program, GL_ATTACHED_SHADERS, &v);
             return v == 0;
         }},
        {"DeleteShader", [](const ZVDispatchTable &t) { t.DeleteShader(shader); },
         [](const ZVDispatchTable &t) { return !t.IsShader(shader); }},
        {"DeleteProgram", [](const ZVDispatchTable &t) { t.DeleteProgram(program); },
         [](const ZVDispatchTable &t) { return !t.IsProgram(program); }},
        {"DeleteQueriesARB", [](const ZVDispatchTable &t) { t.DeleteQueriesARB(1, &query); },
         [](const ZVDispatchTable &t) { return !t.IsQueryARB(query); }},
        {"DeleteRenderbuffersEXT",
         [](const ZVDispatchTable &t) {
             // Unbinds the framebuffer first, so that deleting the renderbuffer does not touch the
             // attachments of a bound framebuffer. This bind, too, must run while the list is
             // compiling.
             t.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
             t.DeleteRenderbuffersEXT(1, &renderbuffer);
         },
         [](const ZVDispatchTable &t) { return !t.IsRenderbufferEXT(renderbuffer); }},
        {"DeleteFramebuffersEXT", [](const ZVDispatchTable &t) { t.DeleteFramebuffersEXT(1, &framebuffer); },
         [](const ZVDispatchTable &t) { return !t.IsFramebufferEXT(framebuffer); }},
        {"DeleteTextures", [](const ZVDispatchTable &t) { t.DeleteTextures(1, &texture); },
         [](const ZVDispatchTable &t) { return !t.IsTexture(texture); }},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(compiled(c.call, c.seen)) << c.what;
        // Reading the error after each case ties it to that case and clears it for the next.
        EXPECT_EQ(GLenum(GL_NO_ERROR), m.GetError()) << c.what;
    }
    m.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(framebufferBefore));
    // The last list compiled under name 7 still exists and is removed here.
    m.DeleteLists(7, 1);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}
