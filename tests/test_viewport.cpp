// The viewport group's setters, the viewport mapping, and its diff and switch.
#include "two_contexts.h"

#include "bit_checks.h"

#include <cstring>

namespace {

// The inherited fixture supplies contexts a and b, with a current when a test starts, which is why
// setters called straight away land in a->viewport.
class ViewportTest : public TwoContextsTest {};

}  // namespace

TEST_F(ViewportTest, ViewportClampsToTheLimitsAndMarks)
{
    EXPECT_FALSE(a->viewport.viewportSet);
    // One value overshoots at each end: -20000 becomes -16384 and 30000 becomes 16384, while 5 and
    // 480 lie inside the limits and pass unchanged.
    zvStateViewport(-20000, 5, 30000, 480);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // A reference, so the checks after the second zvStateViewport call below read the new values.
    const ZVViewportState &v = a->viewport;
    EXPECT_EQ(-16384, v.viewportX);
    EXPECT_EQ(5, v.viewportY);
    EXPECT_EQ(16384, v.viewportW);
    EXPECT_EQ(480, v.viewportH);
    EXPECT_TRUE(v.viewportSet);
    // The setter raises the bits of the contexts other than the current one, in three places: the
    // member, its group and the transform group.
    for (const uint32_t *m : {stateBits->viewport.viewport, stateBits->viewport.dirty, stateBits->transform.dirty})
        EXPECT_TRUE(zvtestAllBut(m, a->id));
    // Setting the viewport must not mark the neighbouring scissor member for b.
    EXPECT_FALSE(zvBitsAny(stateBits->viewport.scissor, b->bitId));

    zvStateViewport(20000, -30000, 1, 2);
    EXPECT_EQ(16384, v.viewportX);
    EXPECT_EQ(-16384, v.viewportY);
}

// Rejected calls change neither the record nor a bit.
TEST_F(ViewportTest, RejectedCallsChangeNothing)
{
    // The calls are lambdas without captures, so they convert to plain function pointers; text is
    // the exact warning expected in the log.
    struct Case {
        bool inBeginEnd;
        void (*call)();
        GLenum error;
        const char *text;
    };
    const Case cases[] = {
        {false, [] { zvStateViewport(0, 0, -1, 10); }, GL_INVALID_VALUE, "glViewport(bad width or height)"},
        {false, [] { zvStateViewport(0, 0, 10, -1); }, GL_INVALID_VALUE, "glViewport(bad width or height)"},
        {false, [] { zvStateScissor(0, 0, 4, -3); }, GL_INVALID_VALUE,
         "glScissor called with negative width/height: 4,-3"},
        {true, [] { zvStateViewport(1, 1, 1, 1); }, GL_INVALID_OPERATION, "calling glViewport() between glBegin/glEnd"},
        {true, [] { zvStateDepthRange(0.5, 0.5); }, GL_INVALID_OPERATION, "glDepthRange called in Begin/End"},
        {true, [] { zvStateScissor(1, 1, 1, 1); }, GL_INVALID_OPERATION, "glScissor called in begin/end"},
    };
    // Both snapshots are copies by value, so the byte comparisons at the end also catch a changed
    // flag or bit that no check names.
    const ZVViewportState before = a->viewport;
    const ZVStateBits bitsBefore = *stateBits;
    for (const Case &c : cases) {
        a->current.insideBeginEnd = c.inBeginEnd;
        c.call();
        a->current.insideBeginEnd = GL_FALSE;
        EXPECT_EQ(c.error, error()) << c.text;
        EXPECT_EQ(1u, log.count(ZV_LOG_WARNING, c.text)) << c.text;
        // The first two cases share one text, so without this the second would count two warnings
        // instead of one.
        log.clear();
    }
    EXPECT_EQ(0, std::memcmp(&before, &a->viewport, sizeof before));
    EXPECT_EQ(0, std::memcmp(&bitsBefore, stateBits, sizeof bitsBefore));
}

TEST_F(ViewportTest, DepthRangeClampsEachValueAndScissorKeepsItsBox)
{
    zvStateDepthRange(-0.5, 2.0);
    EXPECT_EQ(0.0, a->viewport.depthNear);
    EXPECT_EQ(1.0, a->viewport.depthFar);
    // Near may exceed far: each value is clamped to 0..1 by itself and the pair is not swapped.
    zvStateDepthRange(0.75, 0.25);
    EXPECT_EQ(0.75, a->viewport.depthNear);
    EXPECT_EQ(0.25, a->viewport.depthFar);
    EXPECT_TRUE(zvtestAllBut(stateBits->viewport.depth, a->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->transform.dirty, a->id));

    // A negative origin is accepted and kept as given; only a negative width or height is an
    // error.
    zvStateScissor(-10, -10, 5, 5);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(-10, a->viewport.scissorX);
    EXPECT_EQ(-10, a->viewport.scissorY);
    EXPECT_EQ(5, a->viewport.scissorW);
    EXPECT_TRUE(a->viewport.scissorSet);
    EXPECT_TRUE(zvtestAllBut(stateBits->viewport.scissor, a->id));
}

TEST_F(ViewportTest, ApplyMapsDeviceToWindowCoordinates)
{
    // The two opposite corners of the device cube, mapped in place through the initial 640x480
    // viewport and 0..1 depth range.
    GLfloat low[3] = {-1, -1, -1}, high[3] = {1, 1, 1};
    zvStateViewportApply(&a->viewport, low);
    zvStateViewportApply(&a->viewport, high);
    EXPECT_EQ((std::vector<GLfloat>{0, 0, 0}), std::vector<GLfloat>(low, low + 3));
    EXPECT_EQ((std::vector<GLfloat>{640, 480, 1}), std::vector<GLfloat>(high, high + 3));

    zvStateViewport(10, 20, 100, 50);
    zvStateDepthRange(0.25, 0.75);
    GLfloat mid[3] = {0, 0.5f, 0};
    // x is 10 + (0 + 1) * 50 = 60, y is 20 + (0.5 + 1) * 25 = 57.5 and z is 0.25 + (0 + 1) * 0.25
    // = 0.5, which floats hold exactly.
    zvStateViewportApply(&a->viewport, mid);
    EXPECT_EQ((std::vector<GLfloat>{60, 57.5f, 0.5f}), std::vector<GLfloat>(mid, mid + 3));
}

TEST_F(ViewportTest, DiffSendsTheMembersInOrderOnce)
{
    zvStateSetCurrent(b);
    zvStateViewport(1, 2, 30, 40);
    zvStateDepthRange(0.1, 0.9);
    zvStateScissor(5, 6, 7, 8);
    // Written straight into the record, so no setter has raised the bits and the mark below has to
    // be made by hand.
    b->viewport.scissorTest = GL_TRUE;
    zvStateMark(stateBits->viewport.enable, stateBits->viewport.dirty, b);

    zvStateDiffContext(a, b);
    // The order is that of the diff and not of the setter calls above, which set the viewport
    // first and the scissor last.
    EXPECT_EQ((std::vector<std::string>{"Enable(0xc11)", "Scissor(5,6,7,8)", "Viewport(1,2,30,40)",
                                        "DepthRange(0.1,0.9)"}),
              calls());
    // The diff also copies what it sent into a's record, so repeating it below sends nothing.
    EXPECT_EQ(5, a->viewport.scissorX);
    EXPECT_EQ(1, a->viewport.viewportX);
    EXPECT_EQ(0.9, a->viewport.depthFar);
    // The flags of the first calls stay with their context.
    EXPECT_FALSE(a->viewport.viewportSet);
    EXPECT_FALSE(a->viewport.scissorSet);
    rec.clear();
    zvStateDiffContext(a, b);
    EXPECT_TRUE(calls().empty());
}

// Depth values compare at double precision: a difference a float would lose
// still goes out.
TEST_F(ViewportTest, DepthRangeComparesDoubles)
{
    zvStateSetCurrent(b);
    // Floats just below 1 lie about 6e-8 apart, so as a float this far value would round to 1 and
    // look unchanged.
    zvStateDepthRange(0.0, 1.0 - 1e-12);
    zvStateDiffContext(a, b);
    ASSERT_EQ(1u, rec.calls().size());
    EXPECT_EQ("DepthRange", rec.calls()[0].name);
    EXPECT_EQ(1.0 - 1e-12, rec.calls()[0].args[1].d);
}

TEST_F(ViewportTest, SwitchSendsOneMemberAndLeavesTheSource)
{
    zvStateViewport(3, 3, 9, 9);  // marks b
    zvStateSwitchContext(a, b);
    EXPECT_EQ(std::vector<std::string>{"Viewport(0,0,640,480)"}, calls());
    // Unlike the diff, a switch leaves the record of the context it came from as it was.
    EXPECT_EQ(9, a->viewport.viewportW);
    // GL now holds b's viewport, so b's bit is down and a's is up; that makes the switch back to a
    // send 3,3,9,9 again.
    EXPECT_TRUE(zvtestAllBut(stateBits->viewport.viewport, b->id));
    rec.clear();
    zvStateSwitchContext(a, b);
    EXPECT_TRUE(calls().empty());
    zvStateSwitchContext(b, a);
    EXPECT_EQ(std::vector<std::string>{"Viewport(3,3,9,9)"}, calls());
}
