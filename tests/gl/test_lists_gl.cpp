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

class ListsGL : public MesaDiffTest {
protected:

    void expectCompileStateMatches(const ZVContext *c)
    {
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
    for (GLenum mode : {GL_COMPILE, GL_COMPILE_AND_EXECUTE}) {
        zvStateNewList(5, mode);
        mesa.NewList(5, mode);
        expectCompileStateMatches(a);
        // A second NewList is refused by both and changes nothing.
        zvStateNewList(6, GL_COMPILE);
        mesa.NewList(6, GL_COMPILE);
        EXPECT_EQ(zvStateGetError(), mesa.GetError());
        expectCompileStateMatches(a);
        zvStateEndList();
        mesa.EndList();
        expectCompileStateMatches(a);
    }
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
    ASSERT_TRUE(gl.makeCurrent());

    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, a);
    ZVContext *other = zvStateCreateContext(nullptr, 0, nullptr);

    auto expectSame = [&](const char *when) {
        SCOPED_TRACE(when);
        for (ZVContext *c : {a, b}) {
            ASSERT_TRUE((c == a ? gl : shared).makeCurrent());
            zvStateSetCurrent(c);
            for (GLuint name = 0; name <= 8; name++)
                EXPECT_EQ(mesa.IsList(name) != 0, zvStateIsList(name) != 0) << "name " << name << " ctx " << c->id;
        }
    };

    zvStateSetCurrent(a);
    GLuint first = zvStateGenLists(4);
    EXPECT_EQ(first, mesa.GenLists(4));
    expectSame("after GenLists in the first context");

    // In the sharing context: delete one, compile one never generated.
    ASSERT_TRUE(shared.makeCurrent());
    zvStateSetCurrent(b);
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
    ASSERT_TRUE(gl.makeCurrent());
    zvStateSetCurrent(a);
}
