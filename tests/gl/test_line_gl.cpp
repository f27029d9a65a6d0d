// The line group switched and diffed into Mesa, checked with Mesa's own
// answers, and the number of calls a switch sends.
#include "copy_list.h"
#include "mesa_diff_test.h"
#include "mesa_gl.h"
#include "zv_state.h"

#include <gtest/gtest.h>

namespace {

using GetFloatv = void (*)(GLenum, GLfloat *);
using GetIntegerv = void (*)(GLenum, GLint *);
using IsEnabled = GLboolean (*)(GLenum);

class LineGL : public MesaDiffTest {
protected:
    void SetUp() override
    {
        MesaDiffTest::SetUp();
        if (HasFatalFailure())
            return;
        getFloatv = reinterpret_cast<GetFloatv>(MesaGL::proc("glGetFloatv"));
        getIntegerv = reinterpret_cast<GetIntegerv>(MesaGL::proc("glGetIntegerv"));
        isEnabled = reinterpret_cast<IsEnabled>(MesaGL::proc("glIsEnabled"));
    }

    // What Mesa holds equals the context's line record.
    void expectMesaHolds(const ZVContext *c)
    {
        GLfloat width = 0;
        GLint pattern = 0, repeat = 0;
        getFloatv(GL_LINE_WIDTH, &width);
        getIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
        getIntegerv(GL_LINE_STIPPLE_REPEAT, &repeat);
        EXPECT_EQ(c->line.width, width);
        EXPECT_EQ(c->line.pattern, pattern);
        EXPECT_EQ(c->line.repeat, repeat);
        EXPECT_EQ(c->line.lineSmooth != 0, isEnabled(GL_LINE_SMOOTH) != 0);
        EXPECT_EQ(c->line.lineStipple != 0, isEnabled(GL_LINE_STIPPLE) != 0);
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    }

    // Calls of the slots the line group uses.
    unsigned long lineCalls() const
    {
        unsigned long n = 0;
        for (int slot : {ZV_SLOT_LineWidth, ZV_SLOT_LineStipple, ZV_SLOT_Enable, ZV_SLOT_Disable})
            n += counting.count(slot);
        return n;
    }

    GetFloatv getFloatv = nullptr;
    GetIntegerv getIntegerv = nullptr;
    IsEnabled isEnabled = nullptr;
};

}  // namespace

// While a context is current, its calls reach Mesa too: the tracker records
// them and the stage below passes them on.
TEST_F(LineGL, SwitchBringsMesaToEachContext)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(a);
    zvStateLineWidth(2.0f);
    mesa.LineWidth(2.0f);

    zvStateMakeCurrent(b);  // sends a's width back to 1
    expectMesaHolds(b);
    zvStateLineWidth(3.0f);
    mesa.LineWidth(3.0f);
    zvStateLineStipple(4, 0xF00F);
    mesa.LineStipple(4, 0xF00F);
    b->line.lineStipple = GL_TRUE;
    b->line.lineSmooth = GL_TRUE;
    zvStateMark(stateBits->line.enable, stateBits->line.dirty, b);
    mesa.Enable(GL_LINE_STIPPLE);
    mesa.Enable(GL_LINE_SMOOTH);

    counting.reset();
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    // Two enables, the width and the stipple: only what differs.
    EXPECT_EQ(4u, lineCalls());
    EXPECT_EQ(1u, counting.count(ZV_SLOT_LineWidth));

    counting.reset();
    zvStateMakeCurrent(b);
    expectMesaHolds(b);
    EXPECT_EQ(4u, lineCalls());

    // The same switch again finds b up to date, and making the current
    // context current again sends nothing.
    counting.reset();
    zvStateSwitchContext(a, b);
    zvStateMakeCurrent(b);
    EXPECT_EQ(0u, counting.total());
    expectMesaHolds(b);
}

TEST_F(LineGL, DiffMakesFromEqualTo)
{
    ZVContext *mirror = zvStateCreateContext(nullptr, 0, nullptr);  // what Mesa holds
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(b);
    zvStateLineWidth(5.0f);
    zvStateLineStipple(2, 0x3333);
    b->line.lineStipple = GL_TRUE;
    zvStateMark(stateBits->line.enable, stateBits->line.dirty, b);

    zvStateDiffContext(mirror, b);
    expectMesaHolds(b);
    EXPECT_EQ(b->line.width, mirror->line.width);
    EXPECT_EQ(b->line.pattern, mirror->line.pattern);
    counting.reset();
    zvStateDiffContext(mirror, b);
    EXPECT_EQ(0u, counting.total());
}
