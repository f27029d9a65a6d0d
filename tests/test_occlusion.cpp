// Occlusion queries: names, the active query, the placeholder results, the
// errors, and the switch that sends nothing.
#include "two_contexts.h"

#include <array>
#include <functional>

namespace {

// Runs the occlusion query calls against the tracked state of context a and checks three things
// after a call: the object record, the latched error and the logged text. The path goes from
// generated or self-chosen names through Begin, which stores the name in currentQueryObject, to
// End, which sets that field back to 0 and makes a result readable. Reading the error latch also
// clears it, so a test reads it straight after the call it checks. The last test brings in context
// b to see how a switch treats a query that is still running.
class OcclusionTest : public TwoContextsTest {};

}  // namespace

TEST_F(OcclusionTest, QueryLifecycle)
{
    GLuint ids[2] = {};
    zvStateGenQueriesARB(2, ids);
    EXPECT_EQ(ids[0] + 1, ids[1]);
    EXPECT_TRUE(zvStateIsQueryARB(ids[0]));
    EXPECT_TRUE(zvStateIsQueryARB(ids[1]));
    EXPECT_FALSE(zvStateIsQueryARB(0));
    zvStateGenQueriesARB(0, nullptr);  // an empty request names nothing and is no failure
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());

    // Name 7 was not taken from the generated pair: Begin accepts a name chosen by the caller and
    // creates its object.
    zvStateBeginQueryARB(GL_SAMPLES_PASSED_ARB, 7);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    GLint current = 0;
    zvStateGetQueryivARB(GL_SAMPLES_PASSED_ARB, GL_CURRENT_QUERY_ARB, &current);
    EXPECT_EQ(7, current);
    // The -1 shows that a refused read leaves the caller's variable alone: the result of a query
    // still running cannot be asked for.
    GLint result = -1;
    zvStateGetQueryObjectivARB(7, GL_QUERY_RESULT_ARB, &result);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_EQ(-1, result);

    zvStateEndQueryARB(GL_SAMPLES_PASSED_ARB);
    // Both start values differ from the expected answers, 0 and 1, so the checks prove that the
    // calls wrote them.
    GLuint value = 99, available = 0;
    zvStateGetQueryObjectuivARB(7, GL_QUERY_RESULT_ARB, &value);
    zvStateGetQueryObjectuivARB(7, GL_QUERY_RESULT_AVAILABLE_ARB, &available);
    EXPECT_EQ(0u, value);
    EXPECT_EQ(1u, available);
    GLint bits = 0;
    // Target 0 is accepted here; this query answers by pname.
    zvStateGetQueryivARB(0, GL_QUERY_COUNTER_BITS_ARB, &bits);
    EXPECT_EQ(32, bits);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());

    // Generated names that were never used are released and given out
    // again.
    zvStateDeleteQueriesARB(2, ids);
    EXPECT_FALSE(zvStateIsQueryARB(ids[0]));
    EXPECT_FALSE(zvStateIsQueryARB(ids[1]));
    GLuint again = 0;
    zvStateGenQueriesARB(1, &again);
    EXPECT_EQ(ids[0], again);
    // The temporary array lives until the end of the full expression, so its pointer stays valid
    // during the call.
    zvStateDeleteQueriesARB(1, std::array<GLuint, 1>{7}.data());
    EXPECT_FALSE(zvStateIsQueryARB(7));
}

TEST_F(OcclusionTest, DeletingTheActiveQueryEndsIt)
{
    zvStateBeginQueryARB(GL_SAMPLES_PASSED_ARB, 3);
    const GLuint three = 3;
    zvStateDeleteQueriesARB(1, &three);
    EXPECT_EQ(0u, a->occlusion.currentQueryObject);
    EXPECT_FALSE(zvStateIsQueryARB(3));
    // This Begin passes only because the delete reset the active name to 0; with 3 still active it
    // would fail as a second begin.
    zvStateBeginQueryARB(GL_SAMPLES_PASSED_ARB, 4);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(4u, a->occlusion.currentQueryObject);
}

TEST_F(OcclusionTest, RejectedCallsChangeNothing)
{
    struct Case {
        const char *what;
        std::function<void()> call;
        GLenum error;
        const char *text;
    };
    // Query 5 stays active through the whole first table, so a rejected call that touched the
    // active name would show up at once.
    zvStateBeginQueryARB(GL_SAMPLES_PASSED_ARB, 5);
    // The "begin target" case expects GL_INVALID_ENUM although a query is running, so the target
    // is checked before the active query.
    const Case whileActive[] = {
        {"second begin", [] { zvStateBeginQueryARB(GL_SAMPLES_PASSED_ARB, 6); }, GL_INVALID_OPERATION,
         "glBeginQueryARB(target)"},
        {"begin target", [] { zvStateBeginQueryARB(GL_TEXTURE_2D, 6); }, GL_INVALID_ENUM, "glBeginQueryARB(target)"},
        {"end target", [] { zvStateEndQueryARB(GL_TEXTURE_2D); }, GL_INVALID_ENUM, "glEndQueryARB(target)"},
        {"negative gen", [] { zvStateGenQueriesARB(-1, nullptr); }, GL_INVALID_VALUE, "glGenQueriesARB(n < 0)"},
        {"negative delete", [] { zvStateDeleteQueriesARB(-1, nullptr); }, GL_INVALID_VALUE,
         "glDeleteQueriesARB(n < 0)"},
        {"query pname", [] { GLint v; zvStateGetQueryivARB(0, GL_QUERY_RESULT_ARB, &v); }, GL_INVALID_ENUM,
         "glGetGetQueryivARB(pname)"},
        {"active object", [] { GLuint v; zvStateGetQueryObjectuivARB(5, GL_QUERY_RESULT_ARB, &v); },
         GL_INVALID_OPERATION, "glGetQueryObjectuivARB"},
        {"unknown object", [] { GLint v; zvStateGetQueryObjectivARB(9, GL_QUERY_RESULT_ARB, &v); },
         GL_INVALID_OPERATION, "glGetQueryObjectivARB"},
    };
    for (const Case &c : whileActive) {
        SCOPED_TRACE(c.what);
        c.call();
        EXPECT_EQ(c.error, error());
        EXPECT_TRUE(logged(c.text));
        EXPECT_EQ(5u, a->occlusion.currentQueryObject);
    }
    // Query 5 now exists but is idle, so the "object pname" case gets past the active-object check
    // and reaches the one on pname.
    zvStateEndQueryARB(GL_SAMPLES_PASSED_ARB);
    const Case idle[] = {
        {"end without begin", [] { zvStateEndQueryARB(GL_SAMPLES_PASSED_ARB); }, GL_INVALID_OPERATION,
         "glEndQueryARB with glBeginQueryARB"},
        {"object pname", [] { GLint v; zvStateGetQueryObjectivARB(5, GL_CURRENT_QUERY_ARB, &v); }, GL_INVALID_ENUM,
         "glGetQueryObjectivARB(pname)"},
        {"name 0", [] { zvStateBeginQueryARB(GL_SAMPLES_PASSED_ARB, 0); }, GL_INVALID_OPERATION, "glBeginQueryARB"},
    };
    for (const Case &c : idle) {
        SCOPED_TRACE(c.what);
        c.call();
        EXPECT_EQ(c.error, error());
        EXPECT_TRUE(logged(c.text));
        EXPECT_EQ(0u, a->occlusion.currentQueryObject);
    }
    // The refused Begin with name 0 must not leave an entry under key 0 in the table.
    EXPECT_EQ(nullptr, zvHashtableSearch(a->occlusion.queries, 0));
}

TEST_F(OcclusionTest, BeginEndRunsTheFlushFirst)
{
    // Static, because the flush callback is a lambda without captures; it is set to 0 by hand
    // since it outlives a single run of the test.
    static int flushes;
    flushes = 0;
    zvStateFlushFunc([](void *) { flushes++; });
    struct Case {
        std::function<void()> call;
        const char *text;
    };
    const Case cases[] = {
        {[] { GLuint id; zvStateGenQueriesARB(1, &id); }, "glGenQueriesARB called in Begin/End"},
        {[] { zvStateDeleteQueriesARB(0, nullptr); }, "glDeleteQueriesARB called in Begin/End"},
        {[] { EXPECT_FALSE(zvStateIsQueryARB(1)); }, "glIsQueryARB called in begin/end"},
        {[] { GLint v; zvStateGetQueryivARB(0, GL_CURRENT_QUERY_ARB, &v); }, "glGetGetQueryivARB called in begin/end"},
        {[] { GLint v; zvStateGetQueryObjectivARB(1, GL_QUERY_RESULT_ARB, &v); },
         "glGetGetQueryObjectivARB called in begin/end"},
        {[] { zvStateBeginQueryARB(GL_SAMPLES_PASSED_ARB, 1); }, "glGetGetQueryObjectuivARB called in begin/end"},
        {[] { zvStateEndQueryARB(GL_SAMPLES_PASSED_ARB); }, "glGetGetQueryObjectuivARB called in begin/end"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Registering the callback anew for each case keeps the expected count at one more,
        // whatever the previous flush did with it.
        zvStateFlushFunc([](void *) { flushes++; });
        const int before = flushes;
        // The flag is set directly in the record and cleared again before error(), as GL errors
        // cannot be read between Begin and End.
        a->current.insideBeginEnd = GL_TRUE;
        c.call();
        a->current.insideBeginEnd = GL_FALSE;
        EXPECT_EQ(before + 1, flushes);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        EXPECT_TRUE(logged(c.text));
    }
    EXPECT_EQ(0u, a->occlusion.currentQueryObject);
}

TEST_F(OcclusionTest, SwitchAwayFromAnActiveQuerySendsNothing)
{
    zvStateBeginQueryARB(GL_SAMPLES_PASSED_ARB, 2);
    // Marks the occlusion group dirty for every context, so that the switch and the diff cannot
    // skip it as unchanged.
    zvBitsFill(stateBits->occlusion.dirty);
    zvStateSwitchContext(a, b);
    zvStateDiffContext(a, b);
    EXPECT_TRUE(logged("!fromCtx->occlusion.currentQueryObject"));
    EXPECT_TRUE(calls().empty());
    // The switch does not end the query: a keeps name 2 as active, while b has its own record with
    // none.
    EXPECT_EQ(2u, a->occlusion.currentQueryObject);
    zvStateSetCurrent(b);
    EXPECT_TRUE(zvStateIsQueryARB(0) == GL_FALSE);
    EXPECT_EQ(0u, b->occlusion.currentQueryObject);
}
