// The stencil group's setters, face selection, and its diff and switch.
#include "copy_list.h"
#include "recorded_pair_test.h"
#include "log_capture.h"
#include "recording_table.h"
#include "scoped_env.h"
#include "zv_state.h"

#include "bit_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using zvtest::Recorder;

namespace {

// Fixture for the stencil tests. It works on a pair of contexts, a and b, and a recorder that
// turns the GL calls sent by a diff or switch into text. Tests change one context through the
// setters or by writing fields directly, then compare the exact calls sent to move from one
// context to the other, and often the dirty bits left behind.
class StencilTest : public RecordedPairTest {
protected:

    // The calls of a diff from a to b; a second diff must send nothing.
    std::vector<std::string> diffOnce()
    {
        // Calls recorded by earlier steps are dropped, so the returned list holds this diff alone.
        rec.clear();
        zvStateDiffContext(a, b);
        std::vector<std::string> sent = rec.texts();
        rec.clear();
        // The first diff must bring a's tracked values up to b's and consume the marks. If it
        // failed at either, the repeat would send calls or the byte comparison would differ. This
        // also means that each diffOnce in a test starts from two equal records.
        zvStateDiffContext(a, b);
        EXPECT_TRUE(rec.texts().empty()) << rec.texts()[0];
        EXPECT_EQ(0, std::memcmp(&a->stencil, &b->stencil, sizeof a->stencil));
        return sent;
    }

    // Records the message of one rejected call.
    std::string rejectedText(const std::function<void()> &call, GLenum error)
    {
        // Copies of the values and the dirty bits are taken before the call, because a rejected
        // call has to leave both untouched. A setter that stored a value or set a mark before
        // validating would be caught here.
        const ZVStencilState before = g()->stencil;
        const ZVStencilBits bitsBefore = stateBits->stencil;
        ZVLogCapture log;
        call();
        EXPECT_EQ(error, zvStateGetError());
        EXPECT_EQ(0, std::memcmp(&before, &g()->stencil, sizeof before));
        EXPECT_EQ(0, std::memcmp(&bitsBefore, &stateBits->stencil, sizeof bitsBefore));
        // Anything but one message comes back as a count, such as "(0 messages)", which then fails
        // the caller's text comparison and says why.
        if (log.warnings().size() != 1)
            return "(" + std::to_string(log.warnings().size()) + " messages)";
        const std::string line = log.warnings()[0];
        // The inner search finds the error name after ": GL_" and steps two characters on, past
        // that colon and blank, so the outer search finds the next ": " instead. The message
        // starts two characters after that, and the last character of the line is left off.
        const size_t text = line.find(": ", line.find(": GL_") + 2) + 2;
        return line.substr(text, line.size() - text - 1);
    }

    static ZVContext *g() { return zvStateGetCurrent(); }

    // As a member it is in place before the test body runs and lasts as long as the fixture, so
    // setters called in any test of this class run with ZV_DEBUG set.
    ScopedEnv debugEnv{"ZV_DEBUG", "1"};
};

bool sameFunc(const ZVStencilBufferState &s, GLenum func, GLint ref, GLuint mask)
{
    return s.func == func && s.ref == ref && s.mask == mask;
}

}  // namespace

TEST_F(StencilTest, InitialValuesAndBits)
{
    const ZVStencilState &s = a->stencil;
    EXPECT_FALSE(s.stencilTest || s.stencilTwoSideEXT);
    EXPECT_EQ(GLenum(GL_FRONT), s.activeStencilFace);
    EXPECT_EQ(0xFFFFFFFFu, s.writeMask);
    for (const ZVStencilBufferState &f : s.buffers) {
        EXPECT_TRUE(sameFunc(f, GL_ALWAYS, 0, 0xFFFFFFFFu));
        EXPECT_EQ(GLenum(GL_KEEP), f.fail);
        EXPECT_EQ(GLenum(GL_KEEP), f.passDepthFail);
        EXPECT_EQ(GLenum(GL_KEEP), f.passDepthPass);
    }
    // Creating a context marks every stencil bit for it, so its first diff or switch considers the
    // whole group.
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    // The bit structure is read as a flat array of ZVbitvalue. This covers new members without a
    // change here, but holds only while the structure contains nothing else.
    const auto *members = reinterpret_cast<const ZVbitvalue *>(&stateBits->stencil);
    for (size_t i = 0; i < sizeof(ZVStencilBits) / sizeof(ZVbitvalue); i++)
        EXPECT_TRUE(zvBitsTest(members[i], c->id)) << "member " << i;
}

TEST_F(StencilTest, RejectedCalls)
{
    zvStateSetCurrent(a);
    // The bad values sit next to the valid ranges where possible. GL_NEVER is 512 and GL_ALWAYS
    // 519, so 511 and 520 lie just outside; GL_DECR_WRAP is 34056, so one more gives 34057.
    // GL_EQUAL, 514, is a valid constant but not an operation. Face 0 is reported by the separate
    // setter itself, whereas GL_LEFT and GL_FRONT_LEFT get as far as the selection routine and
    // carry its name.
    const struct {
        std::function<void()> call;
        GLenum error;
        const char *text;
    } cases[] = {
        {[] { zvStateStencilFunc(GL_NEVER - 1, 0, 0); }, GL_INVALID_ENUM, "glStencilFunc called with bogu func: 511"},
        {[] { zvStateStencilFuncSeparate(0, GL_EQUAL, 0, 0); }, GL_INVALID_ENUM, "zvStateStencilFuncSeparate"},
        {[] { zvStateStencilFuncSeparate(GL_FRONT_AND_BACK, GL_NEVER + 8, 0, 0); }, GL_INVALID_ENUM,
         "glStencilFunc called with bogu func: 520"},
        {[] { zvStateStencilFuncSeparate(GL_LEFT, GL_EQUAL, 1, 1); }, GL_INVALID_ENUM,
         "zvStateStencilBufferGetIdxAndCount"},
        {[] { zvStateStencilOp(0x1234, GL_KEEP, GL_KEEP); }, GL_INVALID_ENUM, "glStencilOp called with bogus fail: 4660"},
        {[] { zvStateStencilOp(GL_KEEP, GL_EQUAL, GL_KEEP); }, GL_INVALID_ENUM,
         "glStencilOp called with bogus zfail: 514"},
        {[] { zvStateStencilOp(GL_KEEP, GL_KEEP, GL_DECR_WRAP + 1); }, GL_INVALID_ENUM,
         "glStencilOp called with bogus zpass: 34057"},
        {[] { zvStateStencilOpSeparate(0, GL_KEEP, GL_KEEP, GL_KEEP); }, GL_INVALID_ENUM, "zvStateStencilOpSeparate"},
        {[] { zvStateStencilOpSeparate(GL_FRONT_LEFT, GL_ZERO, GL_KEEP, GL_KEEP); }, GL_INVALID_ENUM,
         "zvStateStencilBufferGetIdxAndCount"},
        {[] { zvStateActiveStencilFaceEXT(GL_FRONT_AND_BACK); }, GL_INVALID_ENUM, "zvStateActiveStencilFaceEXT"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, rejectedText(c.call, c.error));
    }

    // Between Begin and End; the separate forms reject face 0 before that.
    const struct {
        std::function<void()> call;
        const char *text;
    } beginEnd[] = {
        {[] { zvStateStencilFunc(GL_EQUAL, 1, 1); }, "glStencilFunc called in begin/end"},
        {[] { zvStateStencilFuncSeparate(GL_BACK, GL_EQUAL, 1, 1); }, "glStencilFunc called in begin/end"},
        {[] { zvStateStencilOp(GL_ZERO, GL_ZERO, GL_ZERO); }, "glStencilOp called in begin/end"},
        {[] { zvStateStencilOpSeparate(GL_FRONT, GL_ZERO, GL_ZERO, GL_ZERO); }, "glStencilOp called in begin/end"},
        {[] { zvStateClearStencil(3); }, "glClearStencil called in begin/end"},
        {[] { zvStateStencilMask(3); }, "glStencilMask called in begin/end"},
    };
    for (const auto &c : beginEnd) {
        SCOPED_TRACE(c.text);
        // The flag is raised and lowered inside the passed function, so that rejectedText reads
        // the error outside Begin and End.
        EXPECT_EQ(c.text, rejectedText(
                              [&] {
                                  a->current.insideBeginEnd = GL_TRUE;
                                  c.call();
                                  a->current.insideBeginEnd = GL_FALSE;
                              },
                              GL_INVALID_OPERATION));
    }
    // This call is wrong twice, by its face and by its place between Begin and End. The face error
    // wins, which fixes the order of the two tests in the setter.
    EXPECT_EQ("zvStateStencilFuncSeparate", rejectedText(
                                                [&] {
                                                    a->current.insideBeginEnd = GL_TRUE;
                                                    zvStateStencilFuncSeparate(0, GL_EQUAL, 1, 1);
                                                    a->current.insideBeginEnd = GL_FALSE;
                                                },
                                                GL_INVALID_ENUM));

    // The face selector needs no Begin/End test.
    a->current.insideBeginEnd = GL_TRUE;
    zvStateActiveStencilFaceEXT(GL_BACK);
    a->current.insideBeginEnd = GL_FALSE;
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(GLenum(GL_BACK), a->stencil.activeStencilFace);
}

// The flush runs before validation, so a face rejected late has flushed.
TEST_F(StencilTest, FlushRunsBeforeAFaceIsRejected)
{
    // The counter is static so that the lambdas need no capture and can convert to the plain
    // function pointer that zvStateFlushFunc takes. It is set to 0 below because a static keeps
    // its value if the test is repeated.
    static int flushes;
    zvStateSetCurrent(a);
    flushes = 0;
    ZVLogCapture log;
    zvStateFlushFunc([](void *) { flushes++; });
    // GL_LEFT passes the early test for face 0 and is refused later by the selection, by which
    // time the flush has run once.
    zvStateStencilOpSeparate(GL_LEFT, GL_ZERO, GL_ZERO, GL_ZERO);
    EXPECT_EQ(1, flushes);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), zvStateGetError());
    // The hook is installed again so that one is sure to be in place; an unchanged count then
    // means that the face setter did not call it.
    zvStateFlushFunc([](void *) { flushes++; });
    zvStateActiveStencilFaceEXT(GL_BACK);  // does not flush
    EXPECT_EQ(1, flushes);
    zvStateFlushFunc(nullptr);
}

TEST_F(StencilTest, FaceSelectionWritesAndMarks)
{
    // One row gives the two-side enable, the active face and the call to make. The expected result
    // is the list of buffers written and the one bufferRefs entry marked, with op telling whether
    // its operation half or its function half is meant.
    struct Case {
        const char *what;
        GLboolean twoSide;
        GLenum active;
        std::function<void()> call;
        std::vector<int> written;
        int entry;
        bool op;
    };
    // Buffers 0 and 1 are the front and back faces and buffer 2 is the back face of the two-sided
    // extension. Entry 0 covers both ordinary faces, 1 the front, 2 the back and 3 the extension's
    // back face. A plain call follows the active face, giving buffers 0 and 1 or buffer 2, while a
    // separate call names its face and disregards the active one.
    const Case cases[] = {
        // The active face chooses, whatever the two-side enable says.
        {"plain, one-sided front", GL_FALSE, GL_FRONT, [] { zvStateStencilFunc(GL_EQUAL, 5, 0xFF); }, {0, 1}, 0, false},
        {"plain, one-sided back", GL_FALSE, GL_BACK, [] { zvStateStencilFunc(GL_EQUAL, 5, 0xFF); }, {2}, 3, false},
        {"op, one-sided back", GL_FALSE, GL_BACK, [] { zvStateStencilOp(GL_ZERO, GL_KEEP, GL_KEEP); }, {2}, 3, true},
        {"plain, two-sided front", GL_TRUE, GL_FRONT, [] { zvStateStencilFunc(GL_EQUAL, 5, 0xFF); }, {0, 1}, 0, false},
        {"plain, two-sided back", GL_TRUE, GL_BACK, [] { zvStateStencilFunc(GL_EQUAL, 5, 0xFF); }, {2}, 3, false},
        {"both", GL_TRUE, GL_BACK, [] { zvStateStencilFuncSeparate(GL_FRONT_AND_BACK, GL_EQUAL, 5, 0xFF); }, {0, 1}, 0,
         false},
        {"front", GL_FALSE, GL_FRONT, [] { zvStateStencilFuncSeparate(GL_FRONT, GL_EQUAL, 5, 0xFF); }, {0}, 1, false},
        {"back", GL_FALSE, GL_FRONT, [] { zvStateStencilFuncSeparate(GL_BACK, GL_EQUAL, 5, 0xFF); }, {1}, 2, false},
        {"op back", GL_FALSE, GL_FRONT, [] { zvStateStencilOpSeparate(GL_BACK, GL_ZERO, GL_KEEP, GL_KEEP); }, {1}, 2,
         true},
        {"op, two-sided back", GL_TRUE, GL_BACK, [] { zvStateStencilOp(GL_ZERO, GL_KEEP, GL_KEEP); }, {2}, 3, true},
    };
    zvStateSetCurrent(a);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (ZVStencilBufferState &f : a->stencil.buffers)
            zvStateStencilBufferInit(&f);
        // Bits left by creation or by the previous row would hide a wrong mark, so they are
        // cleared. The enable and the active face are then assigned directly, because their
        // setters would add marks of their own.
        std::memset(&stateBits->stencil, 0, sizeof stateBits->stencil);
        a->stencil.stencilTwoSideEXT = c.twoSide;
        a->stencil.activeStencilFace = c.active;
        c.call();
        ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
        for (int i = 0; i < ZV_STENCIL_BUFFERS; i++) {
            // Each buffer is tested both ways: listed ones must have the new values and the others
            // must not. For the row "both", buffers 0 and 1 match and buffer 2 must still hold its
            // initial state.
            const bool written = std::find(c.written.begin(), c.written.end(), i) != c.written.end();
            const ZVStencilBufferState &f = a->stencil.buffers[i];
            if (c.op)
                EXPECT_EQ(written, f.fail == GL_ZERO) << "buffer " << i;
            else
                EXPECT_EQ(written, sameFunc(f, GL_EQUAL, 5, 0xFF)) << "buffer " << i;
        }
        for (int e = 0; e < ZV_STENCIL_REFS; e++) {
            const ZVStencilBufferRefBits &r = stateBits->stencil.bufferRefs[e];
            // Exactly one entry may be marked, and in just one half. For "op back" that is the op
            // half of entry 2, while its func half and the other three entries stay clear.
            EXPECT_EQ(e == c.entry && !c.op, zvtestAllBut(r.func, a->id)) << "entry " << e;
            EXPECT_EQ(e == c.entry && c.op, zvtestAllBut(r.op, a->id)) << "entry " << e;
        }
        EXPECT_TRUE(zvtestAllBut(stateBits->stencil.dirty, a->id));
    }
}

TEST_F(StencilTest, ClearValueAndMaskAreStoredAsGiven)
{
    zvStateSetCurrent(b);
    // The stencil clear value and the reference may be negative and are stored unchanged. The mask
    // 0x0F shows up as 15 in the recorded text.
    zvStateClearStencil(-5);
    zvStateStencilMask(0x0F);
    zvStateStencilFunc(GL_LESS, -3, 0x7);  // ref is not clamped
    EXPECT_EQ(-5, b->stencil.clearValue);
    EXPECT_EQ(-3, b->stencil.buffers[0].ref);
    // The diff sends calls in its own fixed order, not in the order of the setters: the mask was
    // set before the function but goes out after it.
    EXPECT_EQ((std::vector<std::string>{"ClearStencil(-5)", "StencilFunc(0x201,-3,7)", "StencilMask(15)"}),
              diffOnce());
}

// Equal target faces that both differ: one StencilFunc; only the back face
// changed: one StencilFuncSeparate(GL_BACK); the same for the operations.
TEST_F(StencilTest, DiffPicksCombinedOrPerFaceCalls)
{
    zvStateSetCurrent(b);
    // The front face is active, so this writes buffers 0 and 1 alike, and one combined call can
    // carry both.
    zvStateStencilFunc(GL_EQUAL, 1, 0xFF);
    EXPECT_EQ(std::vector<std::string>{"StencilFunc(0x202,1,255)"}, diffOnce());
    zvStateStencilFuncSeparate(GL_BACK, GL_NOTEQUAL, 2, 0xF);
    EXPECT_EQ(std::vector<std::string>{"StencilFuncSeparate(0x405,0x205,2,15)"}, diffOnce());
    zvStateStencilFuncSeparate(GL_FRONT, GL_NOTEQUAL, 2, 0xF);  // the faces are equal again
    // Only the front changed, but it now equals the back. The combined call is still correct
    // because it rewrites the back with the values it already has.
    EXPECT_EQ(std::vector<std::string>{"StencilFunc(0x205,2,15)"}, diffOnce());
    zvStateStencilOpSeparate(GL_FRONT, GL_REPLACE, GL_INCR, GL_DECR);
    // The front operations now differ from the back's, so a combined call would overwrite the back
    // face; the front goes out alone.
    EXPECT_EQ(std::vector<std::string>{"StencilOpSeparate(0x404,0x1e01,0x1e02,0x1e03)"}, diffOnce());
    zvStateStencilOpSeparate(GL_FRONT_AND_BACK, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP);
    EXPECT_EQ(std::vector<std::string>{"StencilOp(0x150a,0x8507,0x8508)"}, diffOnce());
}

// The both-faces entry alone (as a restore of the whole record marks it),
// with target faces that differ from each other and from the source: each
// face goes out, so the back face is not left behind.
TEST_F(StencilTest, BothFacesEntrySendsEachDifferingFace)
{
    // The fields are written directly, so nothing is marked by these lines and the test decides
    // below which entries the diff will see.
    b->stencil.buffers[0].func = GL_LESS;
    b->stencil.buffers[1].func = GL_GREATER;
    b->stencil.buffers[0].fail = GL_ZERO;
    b->stencil.buffers[1].fail = GL_INVERT;
    std::memset(&stateBits->stencil, 0, sizeof stateBits->stencil);
    // Marking entry 0 alone leaves the per-face entries 1 and 2 clear. A diff that relied on those
    // to send the back face would send the front and miss the back.
    zvStateMark(stateBits->stencil.bufferRefs[0].func, stateBits->stencil.dirty, b);
    zvStateMark(stateBits->stencil.bufferRefs[0].op, stateBits->stencil.dirty, b);
    EXPECT_EQ((std::vector<std::string>{
                  "StencilFuncSeparate(0x404,0x201,0,4294967295)",
                  "StencilFuncSeparate(0x405,0x204,0,4294967295)",
                  "StencilOpSeparate(0x404,0x0,0x1e00,0x1e00)",
                  "StencilOpSeparate(0x405,0x150a,0x1e00,0x1e00)",
              }),
              diffOnce());

    // Only the back face differs: it alone goes out.
    b->stencil.buffers[1].ref = 4;
    // The front already matches after the diff above, so even with the both-faces entry marked,
    // the comparison of values leaves just the back face to send.
    zvStateMark(stateBits->stencil.bufferRefs[0].func, stateBits->stencil.dirty, b);
    EXPECT_EQ(std::vector<std::string>{"StencilFuncSeparate(0x405,0x204,4,4294967295)"}, diffOnce());
}

// Two-sided stencil: the extension's back face is reached by StencilFunc
// with the back face active; the diff tracks the face and leaves the real GL
// with the target's.
TEST_F(StencilTest, TwoSidedBackFaceAndFaceTracking)
{
    zvStateSetCurrent(b);
    // The enable is set by hand, so it needs its own mark; without it the diff would have no
    // reason to look at the field.
    b->stencil.stencilTwoSideEXT = GL_TRUE;
    zvStateMark(stateBits->stencil.enableTwoSideEXT, stateBits->stencil.dirty, b);
    // From here on the plain setters write buffer 2, the extension's back face, and the ordinary
    // faces stay as they were.
    zvStateActiveStencilFaceEXT(GL_BACK);
    zvStateStencilFunc(GL_LESS, 3, 0xF);
    zvStateStencilOp(GL_ZERO, GL_REPLACE, GL_KEEP);
    // Order matters here: StencilFunc and StencilOp act on the face that is active in GL, so
    // ActiveStencilFaceEXT has to go out before them.
    EXPECT_EQ((std::vector<std::string>{"Enable(0x8910)", "ActiveStencilFaceEXT(0x405)", "StencilFunc(0x201,3,15)",
                                        "StencilOp(0x0,0x1e01,0x1e00)"}),
              diffOnce());
    EXPECT_EQ(GLenum(GL_BACK), a->stencil.activeStencilFace);

    // With the back face active, a front change needs the front face first
    // and the back face again at the end.
    zvStateStencilFuncSeparate(GL_FRONT, GL_GEQUAL, 1, 1);
    // The first call is needed because the diff left GL on the back face, and the last one because
    // b's own active face is still the back. Leaving out the last would put GL and the tracked
    // value at odds.
    EXPECT_EQ((std::vector<std::string>{"ActiveStencilFaceEXT(0x404)", "StencilFuncSeparate(0x404,0x206,1,1)",
                                        "ActiveStencilFaceEXT(0x405)"}),
              diffOnce());

    // Only the face differs.
    zvStateActiveStencilFaceEXT(GL_FRONT);
    EXPECT_EQ(std::vector<std::string>{"ActiveStencilFaceEXT(0x404)"}, diffOnce());
}

TEST_F(StencilTest, SwitchLeavesFromMarksAndSendsNothingTheSecondTime)
{
    zvStateSetCurrent(a);
    // The plain setters are avoided for the function so that just a's back face changes. The front
    // keeps its initial values, which is why one face is enough on the way back.
    zvStateStencilFuncSeparate(GL_BACK, GL_EQUAL, 7, 3);  // marks b
    zvStateActiveStencilFaceEXT(GL_BACK);
    zvStateStencilMask(0x3);
    rec.clear();
    // A switch moves GL from a's values to b's. The back function, the active face and the mask
    // differ, and each is sent once.
    zvStateSwitchContext(a, b);
    // b's faces are equal: one combined call, with the front face active.
    EXPECT_EQ((std::vector<std::string>{"ActiveStencilFaceEXT(0x404)", "StencilFunc(0x207,0,4294967295)",
                                        "StencilMask(4294967295)"}),
              rec.texts());
    // Unlike a diff, a switch leaves the context it comes from unchanged, since a needs its own
    // values again when it is switched back in.
    EXPECT_EQ(GLenum(GL_BACK), a->stencil.activeStencilFace);
    EXPECT_EQ(7, a->stencil.buffers[1].ref);
    // Whatever was sent for b now has to be marked for the other contexts, a among them, or the
    // return to a would not notice that GL has changed. b's own bit is clear because GL now
    // matches it.
    EXPECT_TRUE(zvtestAllBut(stateBits->stencil.bufferRefs[2].func, b->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->stencil.activeStencilFace, b->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->stencil.dirty, b->id));

    rec.clear();
    // The marks for b were used up by the first switch, so repeating it sends nothing even though
    // the values of a and b still differ.
    zvStateSwitchContext(a, b);
    EXPECT_TRUE(rec.texts().empty());
    // The return restores the three things that differ: the back function with 7 and 3, the active
    // face and the mask. The front function was equal in both contexts and is not sent.
    zvStateSwitchContext(b, a);
    EXPECT_EQ((std::vector<std::string>{"StencilFuncSeparate(0x405,0x202,7,3)", "ActiveStencilFaceEXT(0x405)",
                                        "StencilMask(3)"}),
              rec.texts());
}

// A combined call that a switch sends for one face's entry writes both
// faces: the switch back restores each face the context set on its own.
TEST_F(StencilTest, SwitchBackRestoresBothFacesAfterACombinedCall)
{
    zvStateSetCurrent(a);
    // The two faces get different operations, increment (0x1e02) for the front and decrement
    // (0x1e03) for the back, while b keeps GL_KEEP (0x1e00) for both.
    zvStateStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR);
    zvStateStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR);
    rec.clear();
    zvStateSwitchContext(a, b);
    // b's faces are equal, so a single call covers both. It overwrites the front and the back in
    // GL, and so both faces must be marked for a, not just the one whose entry led to the call.
    EXPECT_EQ((std::vector<std::string>{"StencilOp(0x1e00,0x1e00,0x1e00)"}), rec.texts());
    rec.clear();
    zvStateSwitchContext(b, a);
    EXPECT_EQ((std::vector<std::string>{"StencilOpSeparate(0x404,0x1e00,0x1e00,0x1e02)",
                                        "StencilOpSeparate(0x405,0x1e00,0x1e00,0x1e03)"}),
              rec.texts());
    rec.clear();
    // Two more round trips show that the marks do not wear out: each trip sends one combined call
    // and two separate ones, six in total.
    zvStateSwitchContext(a, b);
    zvStateSwitchContext(b, a);
    zvStateSwitchContext(a, b);
    zvStateSwitchContext(b, a);
    EXPECT_EQ((std::vector<std::string>{"StencilOp(0x1e00,0x1e00,0x1e00)", "StencilOpSeparate(0x404,0x1e00,0x1e00,0x1e02)",
                                        "StencilOpSeparate(0x405,0x1e00,0x1e00,0x1e03)", "StencilOp(0x1e00,0x1e00,0x1e00)",
                                        "StencilOpSeparate(0x404,0x1e00,0x1e00,0x1e02)",
                                        "StencilOpSeparate(0x405,0x1e00,0x1e00,0x1e03)"}),
              rec.texts());
}

// The face selection on its own: which buffers, which entry, and the
// rejection of a face that is none of the three.
TEST_F(StencilTest, FaceSelectionRoutine)
{
    // want holds the first buffer index, the number of consecutive buffers to write and the
    // bufferRefs entry to mark.
    struct Case {
        GLboolean twoSide;
        GLenum active;
        GLenum face;
        ZVStencilSelection want;
    };
    // ZV_STENCIL_NO_FACE stands for a plain call, where the active face decides and the two-side
    // enable makes no difference. With an explicit face the active one is ignored:
    // GL_FRONT_AND_BACK gives two buffers from the front on, and GL_FRONT or GL_BACK gives one.
    const Case cases[] = {
        {GL_FALSE, GL_BACK, ZV_STENCIL_NO_FACE, {ZV_STENCIL_TWO_SIDE_BACK, 1, ZV_STENCIL_REF_TWO_SIDE_BACK}},
        {GL_FALSE, GL_FRONT, ZV_STENCIL_NO_FACE, {ZV_STENCIL_FRONT, 2, ZV_STENCIL_REF_BOTH}},
        {GL_TRUE, GL_FRONT, ZV_STENCIL_NO_FACE, {ZV_STENCIL_FRONT, 2, ZV_STENCIL_REF_BOTH}},
        {GL_TRUE, GL_BACK, ZV_STENCIL_NO_FACE, {ZV_STENCIL_TWO_SIDE_BACK, 1, ZV_STENCIL_REF_TWO_SIDE_BACK}},
        {GL_TRUE, GL_BACK, GL_FRONT_AND_BACK, {ZV_STENCIL_FRONT, 2, ZV_STENCIL_REF_BOTH}},
        {GL_TRUE, GL_BACK, GL_FRONT, {ZV_STENCIL_FRONT, 1, ZV_STENCIL_REF_FRONT}},
        {GL_FALSE, GL_FRONT, GL_BACK, {ZV_STENCIL_BACK, 1, ZV_STENCIL_REF_BACK}},
    };
    zvStateSetCurrent(a);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.face);
        a->stencil.stencilTwoSideEXT = c.twoSide;
        a->stencil.activeStencilFace = c.active;
        // The start values of -1 are not a valid selection, so a field the routine failed to write
        // would show up in the comparisons.
        ZVStencilSelection sel{-1, -1, -1};
        ASSERT_TRUE(zvStateStencilBufferGetIdxAndCount(a, c.face, &sel));
        EXPECT_EQ(c.want.first, sel.first);
        EXPECT_EQ(c.want.count, sel.count);
        EXPECT_EQ(c.want.ref, sel.ref);
        EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    }
    ZVStencilSelection sel{-1, -1, -1};
    EXPECT_EQ("zvStateStencilBufferGetIdxAndCount", rejectedText(
                                                        [&] {
                                                            EXPECT_FALSE(zvStateStencilBufferGetIdxAndCount(
                                                                a, GL_FRONT_LEFT, &sel));
                                                        },
                                                        GL_INVALID_ENUM));
    // A rejected face leaves the first index as it was, so a caller has to check the return value
    // before using the selection.
    EXPECT_EQ(-1, sel.first);
}
