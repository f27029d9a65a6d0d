// Unit tests of the GL error latch: first error wins, the ZV_DEBUG text of
// every recorded error, the name table, the Begin/End rule of GetError, the
// cut of overlong messages and threads without a current context.
#include "zv_state.h"

#include "log_capture.h"

#include "scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Runs each test on a fresh state tracker with ZV_DEBUG unset, and puts the
// variable back as it was afterwards.
struct StateErrorTest : ::testing::Test {
    ScopedEnv debugEnv{"ZV_DEBUG", nullptr};

    void SetUp() override { zvStateInit(); }
    void TearDown() override { zvStateDestroy(); }
};

TEST_F(StateErrorTest, FirstErrorWinsUntilRead)
{
    zvStateError(1, "f", GL_INVALID_ENUM, "first");
    zvStateError(2, "f", GL_INVALID_VALUE, "second");
    EXPECT_EQ(zvStateGetError(), GLenum(GL_INVALID_ENUM));
    EXPECT_EQ(zvStateGetError(), GLenum(GL_NO_ERROR));
    zvStateError(3, "f", GL_STACK_OVERFLOW, "third");
    EXPECT_EQ(zvStateGetError(), GLenum(GL_STACK_OVERFLOW));
}

TEST_F(StateErrorTest, LatchBelongsToTheCurrentContext)
{
    ZVContext *other = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
    ASSERT_NE(other, nullptr);
    zvStateSetCurrent(other);
    zvStateError(1, "f", GL_OUT_OF_MEMORY, "x");
    zvStateSetCurrent(nullptr);
    EXPECT_EQ(zvStateGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(other->error, GLenum(GL_OUT_OF_MEMORY));
    zvStateDestroyContext(other);
}

// ZV_DEBUG unset prints nothing; set to anything (even empty), every recorded
// error prints one line, the ones the latch drops included.
TEST_F(StateErrorTest, DebugTextFollowsTheVariable)
{
    struct Case {
        const char *value;
        bool prints;
    };
    const Case cases[] = {{nullptr, false}, {"1", true}, {"", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("ZV_DEBUG", c.value, 1);
        else
            unsetenv("ZV_DEBUG");
        ZVLogCapture log;
        zvStateError(12, "state_tracker/state_line", GL_INVALID_ENUM, "glLineStipple: bad %d %s %x", 7, "arg",
                     0x1f);
        zvStateError(34, "state_tracker/state_point", GL_INVALID_VALUE, "glPointSize: %f", 0.5);
        std::vector<std::string> expected;
        if (c.prints)
            expected = {
                "OpenGL error in state_tracker/state_line, line 12: GL_INVALID_ENUM: glLineStipple: bad 7 arg 1f\n",
                "OpenGL error in state_tracker/state_point, line 34: GL_INVALID_VALUE: glPointSize: 0.500000\n",
            };
        EXPECT_EQ(log.warnings(), expected);
        EXPECT_EQ(zvStateGetError(), GLenum(GL_INVALID_ENUM));
    }
}

TEST_F(StateErrorTest, ErrorNames)
{
    struct Case {
        GLenum code;
        const char *name;
    };
    const Case cases[] = {
        {GL_INVALID_ENUM, "GL_INVALID_ENUM"},       {GL_INVALID_VALUE, "GL_INVALID_VALUE"},
        {GL_INVALID_OPERATION, "GL_INVALID_OPERATION"}, {GL_STACK_OVERFLOW, "GL_STACK_OVERFLOW"},
        {GL_STACK_UNDERFLOW, "GL_STACK_UNDERFLOW"}, {GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY"},
        {GL_TABLE_TOO_LARGE, "GL_TABLE_TOO_LARGE"}, {0x0506, "unknown"},
        {0x1234, "unknown"},
    };
    setenv("ZV_DEBUG", "1", 1);
    for (const Case &c : cases) {
        ZVLogCapture log;
        zvStateError(5, "f", c.code, "m");
        EXPECT_EQ(log.warnings(), std::vector<std::string>{"OpenGL error in f, line 5: " + std::string(c.name) + ": m\n"});
        EXPECT_EQ(zvStateGetError(), c.code);
    }
}

// Recording "no error" is a caller's fault: it is reported at the caller's
// location, latches nothing, and still prints its text.
TEST_F(StateErrorTest, NoErrorCodeIsReportedAndNotLatched)
{
    setenv("ZV_DEBUG", "1", 1);
    ZVLogCapture log;
    zvStateError(77, "state_tracker/state_fog", GL_NO_ERROR, "m");
    EXPECT_EQ(log.warnings(), (std::vector<std::string>{
                                  "Assertion failed: error != GL_NO_ERROR, file state_tracker/state_fog, line 77",
                                  "OpenGL error in state_tracker/state_fog, line 77: GL_NO_ERROR: m\n",
                              }));
    zvStateError(78, "f", GL_INVALID_VALUE, "m");
    EXPECT_EQ(zvStateGetError(), GLenum(GL_INVALID_VALUE));
}

TEST_F(StateErrorTest, GetErrorInsideBeginEndKeepsTheLatch)
{
    ZVContext *g = zvStateGetCurrent();
    g->current.insideBeginEnd = GL_TRUE;
    EXPECT_EQ(zvStateGetError(), 0u);
    EXPECT_EQ(g->error, GLenum(GL_INVALID_OPERATION));

    // An error latched before stays, and is not cleared by the refused read.
    g->error = GL_INVALID_ENUM;
    setenv("ZV_DEBUG", "1", 1);
    ZVLogCapture log;
    EXPECT_EQ(zvStateGetError(), 0u);
    EXPECT_EQ(log.count(ZV_LOG_WARNING, "GL_INVALID_OPERATION: glStateGetError() called between glBegin/glEnd\n"),
              1u);
    g->current.insideBeginEnd = GL_FALSE;
    EXPECT_EQ(zvStateGetError(), GLenum(GL_INVALID_ENUM));
    EXPECT_EQ(zvStateGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(StateErrorTest, OverlongMessageIsCut)
{
    setenv("ZV_DEBUG", "1", 1);
    const std::string longText(20000, 'x');
    ZVLogCapture log;
    zvStateError(1, "f", GL_INVALID_VALUE, "%s", longText.c_str());
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0], "OpenGL error in f, line 1: GL_INVALID_VALUE: " + std::string(8095, 'x') + "\n");
}

TEST_F(StateErrorTest, NoCurrentContextIgnoresTheError)
{
    setenv("ZV_DEBUG", "1", 1);
    zvStateCleanupCurrent();
    ASSERT_EQ(zvStateGetCurrent(), nullptr);
    {
        ZVLogCapture log;
        zvStateError(1, "f", GL_INVALID_ENUM, "dropped");
        EXPECT_EQ(zvStateGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(log.total(), 0u);
    }
    zvStateSetCurrent(nullptr);
    EXPECT_EQ(zvStateGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
