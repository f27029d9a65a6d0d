// Display-list names, the compile state and the list base: validation, the
// shared name table, and the diff and switch of the list base.
#include "copy_list.h"
#include "recorded_pair_test.h"
#include "log_capture.h"
#include "recording_table.h"
#include "scoped_env.h"
#include "zv_state.h"

#include "bit_checks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>

using zvtest::Recorder;

namespace {

class ListsTest : public RecordedPairTest {
protected:
    // The base SetUp has to run first, since a is used straight after it. Tests here therefore
    // start with a current and change that only when they need another context.
    void SetUp() override
    {
        RecordedPairTest::SetUp();
        zvStateSetCurrent(a);
    }

    // Asks the shared table directly, so a name can be checked without relying on zvStateIsList,
    // which is itself under test.
    bool used(GLuint name) const { return zvHashtableIsKeyUsed(a->shared->dlistTable, name); }

};

}  // namespace

TEST_F(ListsTest, CompileStateAndItsErrors)
{
    ScopedEnv debug{"ZV_DEBUG", "1"};
    // Opening, closing and deleting lists must not mark anything for the diff or switch; this copy
    // is compared with the group's bits after EndList.
    const ZVListsBits bitsBefore = stateBits->lists;
    zvStateNewList(5, GL_COMPILE);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    // The name is taken as soon as NewList succeeds, before EndList is called.
    EXPECT_TRUE(zvStateIsList(5));
    EXPECT_EQ(5u, a->lists.compilingList);
    EXPECT_EQ(GLenum(GL_COMPILE), a->lists.compileMode);

    struct Case {
        const char *what;
        std::function<void()> call;
        GLenum error;
        const char *text;
    };
    // These run while list 5 is open, and each must fail without disturbing it. The list 0 case
    // breaks several rules at once, with a zero name, a bad mode and an open list, and so pins the
    // order of checks: the zero name is reported first.
    const Case cases[] = {
        {"NewList inside a list", [] { zvStateNewList(6, GL_COMPILE_AND_EXECUTE); }, GL_INVALID_OPERATION,
         "glNewList called inside display list"},
        {"list 0 first", [] { zvStateNewList(0, 0); }, GL_INVALID_VALUE, "glNewList(list=0)"},
        {"EndList in Begin/End",
         [&] {
             a->current.insideBeginEnd = GL_TRUE;
             zvStateEndList();
             a->current.insideBeginEnd = GL_FALSE;
         },
         GL_INVALID_OPERATION, "glEndList called in Begin/End"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case ties the expected text to that call alone.
        ZVLogCapture log;
        c.call();
        EXPECT_EQ(c.error, zvStateGetError());
        EXPECT_TRUE(log.warned(c.text));
        EXPECT_EQ(5u, a->lists.compilingList);
        EXPECT_EQ(GLenum(GL_COMPILE), a->lists.compileMode);
    }
    // The refused NewList(6) must not have reserved its name.
    EXPECT_FALSE(used(6));

    // Deleting the open list leaves it open; EndList closes it.
    zvStateDeleteLists(5, 1);
    EXPECT_FALSE(zvStateIsList(5));
    EXPECT_EQ(5u, a->lists.compilingList);
    zvStateEndList();
    EXPECT_EQ(0u, a->lists.compilingList);
    EXPECT_EQ(0u, a->lists.compileMode);
    EXPECT_EQ(0, std::memcmp(&bitsBefore, &stateBits->lists, sizeof bitsBefore));

    // These run with no list open, so NewList gets as far as its mode check. GL_COMPILE + 2 is the
    // first value past the two valid modes.
    const Case closed[] = {
        {"EndList outside a list", [] { zvStateEndList(); }, GL_INVALID_OPERATION,
         "glEndList called outside display list"},
        {"bad mode", [] { zvStateNewList(7, GL_COMPILE + 2); }, GL_INVALID_ENUM, "glNewList invalid mode"},
        {"negative delete", [] { zvStateDeleteLists(1, -1); }, GL_INVALID_VALUE,
         "Negative range passed to glDeleteLists: -1"},
        {"negative gen", [] { EXPECT_EQ(0u, zvStateGenLists(-1)); }, GL_INVALID_VALUE,
         "Negative range passed to glGenLists: -1"},
    };
    // Name 5 is gone by now, and names 1 and 2 are reserved so that the negative delete starting
    // at 1 has something it could wrongly remove.
    GLuint first = zvStateGenLists(2);
    EXPECT_EQ(1u, first);
    for (const Case &c : closed) {
        SCOPED_TRACE(c.what);
        ZVLogCapture log;
        c.call();
        EXPECT_EQ(c.error, zvStateGetError());
        EXPECT_TRUE(log.warned(c.text));
    }
    EXPECT_TRUE(used(1));
    EXPECT_TRUE(used(2));
    EXPECT_FALSE(used(7));
    EXPECT_EQ(0u, a->lists.compilingList);
}

TEST_F(ListsTest, BeginEndAndFlush)
{
    ScopedEnv debug{"ZV_DEBUG", "1"};
    // Names 1 to 3 exist before the calls are refused: afterwards 3 must still be there, and 4,
    // the next free name, must not have been handed out.
    zvStateGenLists(3);
    struct Case {
        std::function<void()> call;
        const char *text;
    };
    const Case cases[] = {
        {[] { zvStateNewList(1, GL_COMPILE); }, "glNewList called in Begin/End"},
        {[] { EXPECT_EQ(0u, zvStateGenLists(1)); }, "glGenLists called in Begin/End"},
        {[] { zvStateDeleteLists(1, 3); }, "glDeleteLists called in Begin/End"},
        {[] { EXPECT_FALSE(zvStateIsList(1)); }, "GenLists called in Begin/End"},
        {[] { zvStateListBase(4); }, "ListBase called in Begin/End"},
    };
    a->current.insideBeginEnd = GL_TRUE;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ZVLogCapture log;
        c.call();
        EXPECT_TRUE(log.warned(c.text));
        // The error is read from the record and reset by hand because the Begin/End flag is still
        // set, and in OpenGL glGetError is itself an error there.
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), a->error);
        a->error = GL_NO_ERROR;
    }
    a->current.insideBeginEnd = GL_FALSE;
    EXPECT_TRUE(used(3));
    EXPECT_FALSE(used(4));
    EXPECT_EQ(0u, a->lists.listBase);
    EXPECT_EQ(0u, a->lists.compilingList);

    // Only NewList flushes, once its checks have passed.
    static int flushes;
    flushes = 0;
    zvStateFlushFunc([](void *) { flushes++; });
    // The zero name fails before the flush is reached, so the callback stays pending through this
    // and the calls that follow, until NewList(9) runs it.
    zvStateNewList(0, GL_COMPILE);
    zvStateGenLists(1);
    zvStateIsList(1);
    zvStateDeleteLists(1, 1);
    zvStateListBase(1);
    EXPECT_EQ(0, flushes);
    zvStateNewList(9, GL_COMPILE);
    EXPECT_EQ(1, flushes);
    // Reads off the error that NewList(0) left behind.
    zvStateGetError();
}

TEST_F(ListsTest, GenDeleteAndIsList)
{
    EXPECT_FALSE(zvStateIsList(0));
    zvHashtableAdd(a->shared->dlistTable, 0, nullptr);
    EXPECT_FALSE(zvStateIsList(0));  // not asked of the table

    {
        ZVLogCapture log;
        // An empty range is not a GL error: the call returns 0, and the only sign is the logged
        // assertion.
        EXPECT_EQ(0u, zvStateGenLists(0));
        EXPECT_TRUE(log.warned("Assertion failed: start > 0, file state_tracker/state_lists"));
        EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    }

    EXPECT_EQ(1u, zvStateGenLists(4));
    // Removes 2 and 3 and leaves 1 and 4. The next request for two names fits that gap and gets 2,
    // and a further single name has to go past 4, to 5.
    zvStateDeleteLists(2, 2);
    EXPECT_TRUE(zvStateIsList(1));
    EXPECT_FALSE(zvStateIsList(2));
    EXPECT_FALSE(zvStateIsList(3));
    EXPECT_TRUE(zvStateIsList(4));
    EXPECT_EQ(2u, zvStateGenLists(2));  // the freed run is used again
    EXPECT_EQ(5u, zvStateGenLists(1));

    // A block stored under a name is the table's: deleting the name frees it
    // (the leak checker watches).
    zvHashtableAdd(a->shared->dlistTable, 4, zvAlloc(32));
    zvStateDeleteLists(4, 1);
    EXPECT_FALSE(zvStateIsList(4));
    zvHashtableAdd(a->shared->dlistTable, 3, zvAlloc(32));  // freed with the table
}

// A block that runs past the largest name ends there: the low names are
// not reached by wrapping round.
TEST_F(ListsTest, DeleteListsStopsAtTheLargestName)
{
    const GLuint top = UINT_MAX;
    for (GLuint name : {top - 1, top}) {
        // GenLists picks its own names, so opening and closing a list is the way to reserve a
        // chosen one.
        zvStateNewList(name, GL_COMPILE);
        zvStateEndList();
    }
    EXPECT_EQ(1u, zvStateGenLists(8));
    // Gives the delete a stored block to free at the very last name as well.
    zvHashtableAdd(a->shared->dlistTable, top, zvAlloc(8));

    // With wrapping, ten names from top - 1 would be top - 1, top and then 0 to 7, so names 1 to 7
    // would be lost. The range must be cut off after top.
    zvStateDeleteLists(top - 1, 10);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_FALSE(zvStateIsList(top - 1));
    EXPECT_FALSE(zvStateIsList(top));
    for (GLuint name = 1; name <= 8; name++)
        EXPECT_TRUE(zvStateIsList(name)) << name;

    zvStateNewList(top, GL_COMPILE);
    zvStateEndList();
    // The largest possible count from the last name removes that name alone, while the same count
    // from 1 covers all the low names.
    zvStateDeleteLists(top, INT_MAX);
    EXPECT_FALSE(zvStateIsList(top));
    EXPECT_TRUE(zvStateIsList(1));
    zvStateDeleteLists(1, INT_MAX);
    EXPECT_FALSE(zvStateIsList(8));
}

TEST_F(ListsTest, SharingContextsSeeTheSameNames)
{
    // Passing a as the third argument makes c use a's name table. The list calls act on the
    // current context, so each change of viewpoint below needs zvStateSetCurrent first.
    ZVContext *c = zvStateCreateContext(nullptr, 0, a);
    GLuint first = zvStateGenLists(3);
    zvStateSetCurrent(c);
    EXPECT_TRUE(zvStateIsList(first + 2));
    // With names 1 to 3 taken through a, c is given 4. A table of its own would have started again
    // at 1.
    EXPECT_EQ(first + 3, zvStateGenLists(1));
    zvStateDeleteLists(first, 1);
    zvStateSetCurrent(a);
    EXPECT_FALSE(zvStateIsList(first));
    EXPECT_TRUE(zvStateIsList(first + 3));
    zvStateSetCurrent(b);
    EXPECT_FALSE(zvStateIsList(first + 1));  // b has a record of its own
}

TEST_F(ListsTest, ListBaseDiffAndSwitch)
{
    zvStateListBase(10);
    EXPECT_EQ(10u, a->lists.listBase);
    EXPECT_TRUE(zvtestAllBut(stateBits->lists.listBase, a->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->lists.dirty, a->id));

    // To a context with the same base: nothing; the bits are cleared.
    b->lists.listBase = 10;
    zvStateDiffContext(b, a);
    EXPECT_TRUE(rec.texts().empty());
    EXPECT_FALSE(zvBitsAny(stateBits->lists.listBase, b->bitId));

    // To a context with base 0: ListBase(0), and `from` takes it. (b's own
    // setter marks a; a's next setter marks b again even with the value a
    // holds already.)
    zvStateSetCurrent(b);
    zvStateListBase(0);
    zvStateSetCurrent(a);
    zvStateListBase(10);
    rec.clear();
    zvStateDiffContext(b, a);
    EXPECT_EQ(std::vector<std::string>{"ListBase(10)"}, rec.texts());
    EXPECT_EQ(10u, b->lists.listBase);

    // The switch leaves `from` alone and refills the member.
    rec.clear();
    zvStateSetCurrent(b);
    // Marks a, so the switch has a reason to send a's base of 10 even though a itself did not
    // change.
    zvStateListBase(3);
    a->lists.compilingList = 4;  // compile state is never sent
    a->lists.compileMode = GL_COMPILE;
    zvStateSwitchContext(b, a);
    EXPECT_EQ(std::vector<std::string>{"ListBase(10)"}, rec.texts());
    EXPECT_EQ(3u, b->lists.listBase);
    EXPECT_TRUE(zvtestAllBut(stateBits->lists.listBase, a->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->lists.dirty, a->id));
    rec.clear();
    // The first switch left a's own bit clear, so repeating it sends nothing, although the two
    // bases still differ, 3 against 10. The bit decides, not the values.
    zvStateSwitchContext(b, a);
    EXPECT_TRUE(rec.texts().empty());
}
