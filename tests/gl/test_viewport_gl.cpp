// The viewport group switched and diffed into Mesa, checked with Mesa's own
// answers, and the number of calls a switch sends.
#include "mesa_group_test.h"

#include <cstring>

namespace {

struct ViewportValues {
    GLint viewport[4];
    GLclampd depth[2];
    GLint scissor[4];
    bool scissorTest;
};

const ViewportValues kA = {{1, 2, 30, 40}, {0.25, 0.75}, {3, 4, 20, 10}, true};
const ViewportValues kB = {{5, 6, 50, 20}, {0.6, 0.1}, {0, 0, 8, 8}, false};

class ViewportGL : public MesaGroupTest {
protected:
    static ZVContext *contextWith(const ViewportValues &v)
    {
        ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
        zvStateSetCurrent(c);
        zvStateViewport(v.viewport[0], v.viewport[1], v.viewport[2], v.viewport[3]);
        zvStateDepthRange(v.depth[0], v.depth[1]);
        zvStateScissor(v.scissor[0], v.scissor[1], v.scissor[2], v.scissor[3]);
        c->viewport.scissorTest = v.scissorTest;
        // The values reached the tracker only: every member stays marked
        // for c too.
        ZVViewportBits *vb = &stateBits->viewport;
        for (uint32_t *m : {vb->dirty, vb->viewport, vb->scissor, vb->enable, vb->depth})
            zvBitsFill(m);
        return c;
    }

    void expectMesaHolds(const ZVContext *c)
    {
        const ZVViewportState &v = c->viewport;
        GLint viewport[4], scissor[4];
        GLdouble depth[2];
        getIntegerv(GL_VIEWPORT, viewport);
        getIntegerv(GL_SCISSOR_BOX, scissor);
        getDoublev(GL_DEPTH_RANGE, depth);
        EXPECT_EQ((std::vector<GLint>{v.viewportX, v.viewportY, v.viewportW, v.viewportH}),
                  std::vector<GLint>(viewport, viewport + 4));
        EXPECT_EQ((std::vector<GLint>{v.scissorX, v.scissorY, v.scissorW, v.scissorH}),
                  std::vector<GLint>(scissor, scissor + 4));
        // Mesa keeps the depth range in single precision.
        EXPECT_EQ(GLfloat(v.depthNear), GLfloat(depth[0]));
        EXPECT_EQ(GLfloat(v.depthFar), GLfloat(depth[1]));
        EXPECT_EQ(v.scissorTest != 0, enabled(GL_SCISSOR_TEST));
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    }

    unsigned long viewportCalls() const
    {
        return callsOf({ZV_SLOT_Viewport, ZV_SLOT_Scissor, ZV_SLOT_DepthRange, ZV_SLOT_Enable, ZV_SLOT_Disable});
    }
};

}  // namespace

TEST_F(ViewportGL, SwitchBringsMesaToEachContext)
{
    ZVContext *a = contextWith(kA);
    ZVContext *b = contextWith(kB);
    zvStateSetCurrent(nullptr);
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    counting.reset();
    zvStateMakeCurrent(b);
    expectMesaHolds(b);
    EXPECT_EQ(4u, viewportCalls());
    counting.reset();
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    EXPECT_EQ(4u, viewportCalls());

    // The same switch again sends nothing; a context that differs from a in
    // the scissor box alone gets exactly that call.
    counting.reset();
    zvStateSwitchContext(b, a);
    EXPECT_EQ(0u, counting.total());
    ViewportValues one = kA;
    one.scissor[2] = 21;
    ZVContext *c = contextWith(one);
    zvStateSetCurrent(a);
    counting.reset();
    zvStateMakeCurrent(c);
    EXPECT_EQ(1u, viewportCalls());
    EXPECT_EQ(1u, counting.count(ZV_SLOT_Scissor));
    expectMesaHolds(c);
}

TEST_F(ViewportGL, DiffMakesTheMirrorEqualTheTarget)
{
    ZVContext *mirror = contextWith(kA);
    zvStateMakeCurrent(mirror);  // Mesa holds the mirror's values
    ZVContext *b = contextWith(kB);
    zvStateDiffContext(mirror, b);
    expectMesaHolds(b);
    EXPECT_EQ(0, std::memcmp(&mirror->viewport.viewportX, &b->viewport.viewportX, 4 * sizeof(GLint)));
    EXPECT_EQ(b->viewport.depthNear, mirror->viewport.depthNear);
    counting.reset();
    zvStateDiffContext(mirror, b);
    EXPECT_EQ(0u, counting.total());
}
