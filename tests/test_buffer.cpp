// The colour-buffer group's setters and its diff and switch.
#include "copy_list.h"
#include "recorded_pair_test.h"
#include "log_capture.h"
#include "recording_table.h"
#include "scoped_env.h"
#include "zv_state.h"

#include "bit_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using zvtest::Recorder;

namespace {

// Drives the colour-buffer setters on a pair of contexts and checks the record they write, the
// dirty bits they mark and the GL calls a diff or switch then records in rec. A setter writes into
// the context last made current and marks the members it changed for the others. A diff or switch
// reads those marks to decide what to send. The tests therefore choose the current context first,
// call setters, and only then clear rec and diff or switch. A diff also copies the values it sends
// into its first context, while a switch leaves that context's record alone.
class BufferTest : public RecordedPairTest {
protected:

    // The calls of a diff from a to b, then a diff again (which must send
    // nothing).
    std::vector<std::string> diffOnce()
    {
        // Drops the calls recorded by earlier steps, so that the returned list holds this diff
        // alone.
        rec.clear();
        zvStateDiffContext(a, b);
        std::vector<std::string> sent = rec.texts();
        rec.clear();
        // The first diff has brought a up to b, so a repeat finds no difference. A call recorded
        // here means that a value was sent but not copied, or is still seen as different.
        zvStateDiffContext(a, b);
        // The index into the empty list does no harm on success, as gtest evaluates the streamed
        // message only when the check fails.
        EXPECT_TRUE(rec.texts().empty()) << rec.texts()[0];
        return sent;
    }

    // A member of the fixture is constructed before gtest calls SetUp and the test body, so the
    // variable is set before any setter of a test runs.
    ScopedEnv debugEnv{"ZV_DEBUG", "1"};
};

// The record without the image fields, which no setter touches.
bool sameRecord(const ZVBufferState &x, const ZVBufferState &y)
{
    // Compares the raw bytes in front of width, so a NaN equals itself when its bits match. A
    // member declared after width escapes the comparison, so the order of members in ZVBufferState
    // matters here.
    return std::memcmp(&x, &y, offsetof(ZVBufferState, width)) == 0;
}

// One row of the two tables of refused calls. Both tests look for text between ": " and a line
// end, so it must be the message complete to its last character.
struct Rejected {
    const char *what;
    // Held as a function because the call must run later, inside the loop, once the context is
    // current and the log is being captured.
    std::function<void()> call;
    // Read only by the first table's test. The Begin/End table puts 0 here, since its test expects
    // GL_INVALID_OPERATION for each row.
    GLenum error;
    const char *text;  // the recorded message
};

}  // namespace

TEST_F(BufferTest, RejectedCallsRecordTheirErrorAndChangeNothing)
{
    // Many rows sit one step outside a legal range: GL_NEVER is 512, so 511 is refused, and
    // GL_ALWAYS is 519, so 520 is. The separate rows also fix the order of checks. With the
    // arguments (GL_ONE, 0x1234, 767, GL_ZERO) both the second and the third are bad, and the
    // message names sfactorA, the third, so both source factors are checked before the destination
    // ones.
    const Rejected cases[] = {
        {"alpha func below", [] { zvStateAlphaFunc(GL_NEVER - 1, 0.5f); }, GL_INVALID_ENUM,
         "glAlphaFunc:  Invalid func: 511"},
        {"alpha func above", [] { zvStateAlphaFunc(GL_ALWAYS + 1, 0.5f); }, GL_INVALID_ENUM,
         "glAlphaFunc:  Invalid func: 520"},
        {"depth func", [] { zvStateDepthFunc(GL_ALWAYS + 1); }, GL_INVALID_ENUM, "glDepthFunc:  Invalid func: 520"},
        {"below the colour factors", [] { zvStateBlendFunc(GL_SRC_COLOR - 1, GL_ZERO); }, GL_INVALID_ENUM,
         "Invalid sfactor passed to glBlendFunc: 767"},
        {"constant colour without the extension", [] { zvStateBlendFunc(GL_CONSTANT_COLOR, GL_ZERO); },
         GL_INVALID_ENUM, "Invalid sfactor passed to glBlendFunc: 32769"},
        {"above the colour factors as dfactor", [] { zvStateBlendFunc(GL_ONE, GL_SRC_ALPHA_SATURATE + 1); },
         GL_INVALID_ENUM, "Invalid dfactor passed to glBlendFunc: 777"},
        {"separate: sfactorRGB first",
         [] { zvStateBlendFuncSeparateEXT(0x1234, 0x1234, 0x1235, 0x1234); }, GL_INVALID_ENUM,
         "Invalid sfactorRGB passed to glBlendFuncSeparateEXT: 4660"},
        {"separate: sfactorA before dfactorRGB",
         [] { zvStateBlendFuncSeparateEXT(GL_ONE, 0x1234, GL_SRC_COLOR - 1, GL_ZERO); }, GL_INVALID_ENUM,
         "Invalid sfactorA passed to glBlendFuncSeparateEXT: 767"},
        {"separate: dfactorRGB",
         [] { zvStateBlendFuncSeparateEXT(GL_ONE, GL_SRC_ALPHA_SATURATE + 1, GL_ONE, GL_ZERO); }, GL_INVALID_ENUM,
         "Invalid dfactorRGB passed to glBlendFuncSeparateEXT: 777"},
        {"separate: dfactorA", [] { zvStateBlendFuncSeparateEXT(GL_ONE, GL_ZERO, GL_ONE, GL_CONSTANT_ALPHA); },
         GL_INVALID_ENUM, "Invalid dfactorA passed to glBlendFuncSeparateEXT: 32771"},
        {"blend equation", [] { zvStateBlendEquationEXT(0x1234); }, GL_INVALID_ENUM,
         "BlendEquationEXT: mode called with illegal parameter: 0x1234"},
        {"logic op above", [] { zvStateLogicOp(GL_SET + 1); }, GL_INVALID_ENUM,
         "glLogicOp called with bogus opcode: 5392"},
        {"logic op below", [] { zvStateLogicOp(GL_CLEAR - 1); }, GL_INVALID_ENUM,
         "glLogicOp called with bogus opcode: 5375"},
        {"attachment without a framebuffer object", [] { zvStateDrawBuffer(GL_COLOR_ATTACHMENT0_EXT); },
         GL_INVALID_OPERATION, "glDrawBuffer invalid mode while fbo is inactive"},
        {"last attachment, read", [] { zvStateReadBuffer(GL_COLOR_ATTACHMENT15_EXT); }, GL_INVALID_OPERATION,
         "glReadBuffer invalid mode while fbo is inactive"},
        {"bogus draw buffer", [] { zvStateDrawBuffer(0x1234); }, GL_INVALID_ENUM,
         "glDrawBuffer called with bogus mode: 4660"},
        {"past the last aux buffer", [] { zvStateReadBuffer(GL_AUX3 + 1); }, GL_INVALID_ENUM,
         "glReadBuffer called with bogus mode: 1037"},
        {"past the last attachment", [] { zvStateDrawBuffer(GL_COLOR_ATTACHMENT15_EXT + 1); }, GL_INVALID_ENUM,
         "glDrawBuffer called with bogus mode: 36080"},
    };
    zvStateSetCurrent(a);
    // The rows with GL_CONSTANT_COLOR and GL_CONSTANT_ALPHA are refused only while this extension
    // is off; BlendFactorRules turns it on and has such factors accepted.
    a->extensions.EXT_blend_color = GL_FALSE;
    for (const Rejected &c : cases) {
        SCOPED_TRACE(c.what);
        // The snapshots are copies taken anew for each row, so a change made by one row is
        // reported there and not again in the rows after it.
        const ZVBufferState before = a->buffer;
        const ZVBufferBits bitsBefore = stateBits->buffer;
        ZVLogCapture log;
        c.call();
        // Reading the error in each row also makes room for the next one: GL keeps the first error
        // until it is read, so a leftover GL_INVALID_ENUM would hide the GL_INVALID_OPERATION of
        // the attachment rows.
        EXPECT_EQ(c.error, zvStateGetError());
        // An ASSERT, because the next check indexes the first warning. When the count is wrong the
        // test stops here and the remaining rows do not run.
        ASSERT_EQ(1u, log.warnings().size());
        // The line end after the text pins the printed number: a message ending in 5110 would not
        // pass for one ending in 511.
        EXPECT_NE(std::string::npos, log.warnings()[0].find(std::string(": ") + c.text + "\n"))
            << log.warnings()[0];
        EXPECT_TRUE(sameRecord(before, a->buffer));
        // The dirty bits must stay as they were too, or a refused call would still make a later
        // diff or switch look at the member.
        EXPECT_EQ(0, std::memcmp(&bitsBefore, &stateBits->buffer, sizeof bitsBefore));
    }
}

// Each setter between Begin and End: GL_INVALID_OPERATION with its text, no
// change, and no flush.
TEST_F(BufferTest, BeginEndRejectsEverySetter)
{
    // The arguments are legal ones, so that Begin/End is the only ground for refusal. Most differ
    // from the initial values, for example GL_EQUAL against a depth function of GL_LESS, so a
    // setter that stored before checking would show in the record.
    const Rejected cases[] = {
        {"AlphaFunc", [] { zvStateAlphaFunc(GL_LESS, 0.5f); }, 0, "glAlphaFunc called in begin/end"},
        {"DepthFunc", [] { zvStateDepthFunc(GL_EQUAL); }, 0, "glDepthFunc called in begin/end"},
        {"BlendFunc", [] { zvStateBlendFunc(GL_SRC_ALPHA, GL_ONE); }, 0, "glBlendFunc called in begin/end"},
        {"BlendFuncSeparateEXT", [] { zvStateBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE); }, 0,
         "BlendFuncSeparateEXT called inside a Begin/End"},
        {"BlendColorEXT", [] { zvStateBlendColorEXT(1, 1, 1, 1); }, 0, "BlendColorEXT called inside a Begin/End"},
        {"BlendEquationEXT", [] { zvStateBlendEquationEXT(GL_MIN); }, 0, "BlendEquationEXT called inside a Begin/End"},
        {"LogicOp", [] { zvStateLogicOp(GL_XOR); }, 0, "glLogicOp called in begin/end"},
        {"DrawBuffer", [] { zvStateDrawBuffer(GL_FRONT); }, 0, "glDrawBuffer called in begin/end"},
        {"ReadBuffer", [] { zvStateReadBuffer(GL_FRONT); }, 0, "glReadBuffer called in begin/end"},
        {"IndexMask", [] { zvStateIndexMask(3); }, 0, "glIndexMask called in begin/end"},
        {"ColorMask", [] { zvStateColorMask(0, 0, 0, 0); }, 0, "glColorMask called in begin/end"},
        {"ClearColor", [] { zvStateClearColor(1, 1, 1, 1); }, 0, "glClearColor called in begin/end"},
        {"ClearIndex", [] { zvStateClearIndex(2); }, 0, "glClearIndex called in begin/end"},
        {"ClearDepth", [] { zvStateClearDepth(0.5); }, 0, "glClearDepth called in begin/end"},
        {"ClearAccum", [] { zvStateClearAccum(1, 1, 1, 1); }, 0, "glClearAccum called in begin/end"},
        {"DepthMask", [] { zvStateDepthMask(GL_FALSE); }, 0, "DepthMask called in begin/end"},
    };
    zvStateSetCurrent(a);
    for (const Rejected &c : cases) {
        SCOPED_TRACE(c.what);
        const ZVBufferState before = a->buffer;
        ZVLogCapture log;
        // Installed before the call, so that a setter which flushes first and checks Begin/End
        // afterwards fails the test.
        zvStateFlushFunc([](void *) { ADD_FAILURE() << "flushed inside Begin/End"; });
        // Begin/End is imitated by the flag alone. It is cleared again before the error is read,
        // because GL does not allow glGetError between Begin and End.
        a->current.insideBeginEnd = GL_TRUE;
        c.call();
        a->current.insideBeginEnd = GL_FALSE;
        // Takes the failing callback out again, so that it cannot fire for work outside the
        // imitated Begin/End.
        zvStateFlushFunc(nullptr);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError());
        ASSERT_EQ(1u, log.warnings().size());
        EXPECT_NE(std::string::npos, log.warnings()[0].find(std::string(": ") + c.text + "\n"))
            << log.warnings()[0];
        EXPECT_TRUE(sameRecord(before, a->buffer));
    }
}

// Which setters run the pending flush, and which member each one marks.
TEST_F(BufferTest, SettersFlushAndMarkTheirMember)
{
    struct Case {
        const char *what;
        std::function<void()> call;
        bool flushes;
        // Pointers to members let one loop check a different bit field for each row.
        std::vector<ZVbitvalue ZVBufferBits::*> marked;
    };
    using BB = ZVBufferBits;
    // LogicOp is the one row that marks two members. BlendFunc and BlendFuncSeparateEXT mark
    // different members although they write the same four factors, which the diff and switch tests
    // below depend on.
    const Case cases[] = {
        {"AlphaFunc", [] { zvStateAlphaFunc(GL_LESS, 0.5f); }, true, {&BB::alphaFunc}},
        {"DepthFunc", [] { zvStateDepthFunc(GL_EQUAL); }, true, {&BB::depthFunc}},
        {"BlendFunc", [] { zvStateBlendFunc(GL_SRC_ALPHA, GL_ONE); }, true, {&BB::blendFunc}},
        {"BlendFuncSeparateEXT", [] { zvStateBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE); }, true,
         {&BB::blendFuncSeparate}},
        {"BlendColorEXT", [] { zvStateBlendColorEXT(1, 1, 1, 1); }, false, {&BB::blendColor}},
        {"BlendEquationEXT", [] { zvStateBlendEquationEXT(GL_MIN); }, false, {&BB::blendEquation}},
        {"LogicOp", [] { zvStateLogicOp(GL_SET); }, true, {&BB::logicOp, &BB::indexLogicOp}},
        {"DrawBuffer", [] { zvStateDrawBuffer(GL_FRONT); }, true, {&BB::drawBuffer}},
        {"ReadBuffer", [] { zvStateReadBuffer(GL_NONE); }, true, {&BB::readBuffer}},
        {"IndexMask", [] { zvStateIndexMask(3); }, true, {&BB::indexMask}},
        {"ColorMask", [] { zvStateColorMask(0, 1, 0, 1); }, true, {&BB::colorWriteMask}},
        {"ClearColor", [] { zvStateClearColor(1, 1, 1, 1); }, true, {&BB::clearColor}},
        {"ClearIndex", [] { zvStateClearIndex(2); }, false, {&BB::clearIndex}},
        {"ClearDepth", [] { zvStateClearDepth(0.5); }, true, {&BB::clearDepth}},
        {"ClearAccum", [] { zvStateClearAccum(1, 1, 1, 1); }, true, {&BB::clearAccum}},
        {"DepthMask", [] { zvStateDepthMask(GL_FALSE); }, true, {&BB::depthMask}},
    };
    // Static because the callback is passed as a plain function: its lambda cannot capture a local
    // variable, but may use a static one.
    static int flushes;
    zvStateSetCurrent(a);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each row with no bits set, so that whatever is found afterwards was marked by
        // this one call.
        std::memset(&stateBits->buffer, 0, sizeof stateBits->buffer);
        flushes = 0;
        zvStateFlushFunc([](void *) { flushes++; });
        c.call();
        zvStateFlushFunc(nullptr);
        EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
        // Counts the runs, so a setter that flushes twice fails just as one that does not flush.
        EXPECT_EQ(c.flushes ? 1 : 0, flushes);
        // The bit of a itself stays clear, as a made the change; the other contexts now differ
        // from it and have to be looked at.
        EXPECT_TRUE(zvtestAllBut(stateBits->buffer.dirty, a->id));
        for (ZVbitvalue BB::*m : c.marked)
            EXPECT_TRUE(zvtestAllBut(stateBits->buffer.*m, a->id));
        // Looks for marks beyond the expected ones by reading the struct as an array of
        // ZVbitvalue. The scan starts at 1 to leave out dirty, so dirty has to stay the first
        // member and the struct may hold nothing but ZVbitvalue members. LogicOp must give 2 and
        // the other rows 1.
        int markedMembers = 0;
        for (size_t i = 1; i < sizeof(BB) / sizeof(ZVbitvalue); i++)
            markedMembers += zvBitsFindAny(reinterpret_cast<ZVbitvalue *>(&stateBits->buffer)[i]) >= 0;
        EXPECT_EQ(int(c.marked.size()), markedMembers);
    }
}

TEST_F(BufferTest, ClampsAndStoredValues)
{
    zvStateSetCurrent(a);
    // A reference, so each check below sees what the latest setter wrote.
    ZVBufferState &s = a->buffer;
    // The reference and the clear colour are kept beyond [0, 1], as the
    // blend colour is: GL uses them so with colour buffers of floating point.
    zvStateAlphaFunc(GL_GREATER, 1.5f);
    EXPECT_EQ(GLenum(GL_GREATER), s.alphaTestFunc);
    EXPECT_EQ(1.5f, s.alphaTestRef);
    zvStateAlphaFunc(GL_LESS, -0.5f);
    EXPECT_EQ(-0.5f, s.alphaTestRef);
    // A NaN must pass through unchanged. It is unequal even to itself, so the check uses isnan and
    // not a comparison.
    zvStateAlphaFunc(GL_LESS, NAN);
    EXPECT_TRUE(std::isnan(s.alphaTestRef));

    // Accumulation values are clamped to [-1, 1]: -2 becomes -1 and 2 becomes 1, while 0.5 and 0
    // are kept.
    zvStateClearAccum(-2, 0.5f, 2, 0);
    EXPECT_EQ((std::vector<float>{-1, 0.5f, 1, 0}), std::vector<float>(s.accumClearValue, s.accumClearValue + 4));
    zvStateClearColor(-1, 2, NAN, 0.25f);
    EXPECT_EQ(-1.0f, s.colorClearValue[0]);
    EXPECT_EQ(2.0f, s.colorClearValue[1]);
    EXPECT_TRUE(std::isnan(s.colorClearValue[2]));
    EXPECT_EQ(0.25f, s.colorClearValue[3]);
    // The integer index is stored as a float and keeps its sign.
    zvStateClearIndex(-7);
    EXPECT_EQ(-7.0f, s.indexClearValue);
    // Depth is clamped to [0, 1], so 2.0 is stored as 1 and -1.0 as 0.
    zvStateClearDepth(2.0);
    EXPECT_EQ(1.0f, s.depthClearValue);
    zvStateClearDepth(-1.0);
    EXPECT_EQ(0.0f, s.depthClearValue);
    zvStateBlendColorEXT(2, -1, 0.5f, 3);  // unclamped
    EXPECT_EQ((std::vector<float>{2, -1, 0.5f, 3}), std::vector<float>(s.blendColor, s.blendColor + 4));
    zvStateIndexMask(0x5A);
    EXPECT_EQ(0x5Au, s.indexWriteMask);
    zvStateColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    EXPECT_EQ((std::vector<GLboolean>{1, 0, 1, 0}), std::vector<GLboolean>(s.colorWriteMask, s.colorWriteMask + 4));
    // One check serves all the calls above, as an error stays until it is read: values out of
    // range are clamped or kept, not refused.
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
}

TEST_F(BufferTest, BlendFactorRules)
{
    zvStateSetCurrent(a);
    ZVBufferState &s = a->buffer;
    zvStateBlendFuncSeparateEXT(GL_ONE, GL_DST_COLOR, GL_ONE, GL_ZERO);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(GLenum(GL_DST_COLOR), s.blendDstRGB);

    // Source and destination take every colour factor (GL 1.4 made the
    // source colours valid as source and the destination colours as
    // destination factors).
    const GLenum factors[] = {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                              GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                              GL_SRC_ALPHA_SATURATE};
    // Uses each factor in both places, so GL_SRC_ALPHA_SATURATE is accepted as a destination too.
    // Checking the first and the last of the four stored factors shows that BlendFunc fills the
    // alpha pair as well as the colour pair.
    for (GLenum f : factors) {
        zvStateBlendFunc(f, f);
        EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError()) << f;
        EXPECT_EQ(f, s.blendSrcRGB);
        EXPECT_EQ(f, s.blendDstA);
        // The same factor as colour and alpha source, since the separate call checks each of its
        // arguments on its own.
        zvStateBlendFuncSeparateEXT(f, GL_ONE, f, GL_ZERO);
        EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError()) << f;
        EXPECT_EQ(f, s.blendSrcA);
    }

    // BlendFunc sets the alpha factors as well.
    zvStateBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE, GL_DST_ALPHA, GL_SRC_COLOR);
    // The call before left GL_DST_ALPHA and GL_SRC_COLOR as alpha factors, so the checks pass only
    // if BlendFunc overwrites them.
    zvStateBlendFunc(GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_DST_ALPHA);
    EXPECT_EQ(GLenum(GL_SRC_ALPHA_SATURATE), s.blendSrcA);
    EXPECT_EQ(GLenum(GL_ONE_MINUS_DST_ALPHA), s.blendDstA);

    // The constant factors come with the blend-colour extension.
    a->extensions.EXT_blend_color = GL_TRUE;
    zvStateBlendFunc(GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_ALPHA);
    zvStateBlendFuncSeparateEXT(GL_CONSTANT_ALPHA, GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR, GL_ZERO);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(GLenum(GL_ONE_MINUS_CONSTANT_COLOR), s.blendSrcA);

    // The equations of GL need no extension; GL_LOGIC_OP needs its own.
    a->extensions.EXT_blend_minmax = GL_FALSE;
    // With EXT_blend_minmax off, GL_MIN and GL_MAX must still be taken. The stored mode is
    // compared at each step, because a refused mode would leave the one before it in place.
    for (GLenum mode : {GL_FUNC_ADD, GL_MIN, GL_MAX, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_LOGIC_OP}) {
        zvStateBlendEquationEXT(mode);
        EXPECT_EQ(mode, s.blendEquation);
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    // This list names no logic-op blending, so GL_LOGIC_OP, accepted in the loop above, is refused
    // from here on and GL_FUNC_SUBTRACT stays stored.
    zvStateSetExtensionString(a, reinterpret_cast<const GLubyte *>("GL_EXT_blend_minmax GL_EXT_blend_subtract"));
    zvStateBlendEquationEXT(GL_FUNC_SUBTRACT);
    zvStateBlendEquationEXT(GL_LOGIC_OP);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), zvStateGetError());
    EXPECT_EQ(GLenum(GL_FUNC_SUBTRACT), s.blendEquation);
}

TEST_F(BufferTest, DrawAndReadBufferOfTheWindowSystemFramebuffer)
{
    zvStateSetCurrent(a);
    // These are names of the window system's buffers, legal without a framebuffer object. GL_NONE
    // is accepted for reading as well as for drawing.
    for (GLenum mode : {GL_FRONT_LEFT, GL_BACK_RIGHT, GL_FRONT_AND_BACK, GL_AUX3, GL_NONE}) {
        zvStateDrawBuffer(mode);
        zvStateReadBuffer(mode);
        EXPECT_EQ(mode, a->buffer.drawBuffer);
        EXPECT_EQ(mode, a->buffer.readBuffer);
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
}

// One member changed in the target: the diff sends exactly that member's
// call, and a second diff nothing.
TEST_F(BufferTest, DiffSendsExactlyTheChangedMember)
{
    // The rows build on one another, as nothing is reset between them: each diff leaves a equal to
    // b, and the next row changes one thing more. Reordering them can change what is sent.
    struct Case {
        std::function<void()> call;
        std::vector<std::string> sent;
    };
    // The separate row keeps the colour factors of the BlendFunc row before it and changes only
    // the alpha pair to 0x1,0x0. The expected texts show enums in hex and masks in decimal, so
    // 0xF0 reads 240.
    const Case cases[] = {
        {[] { zvStateAlphaFunc(GL_GEQUAL, 0.25f); }, {"AlphaFunc(0x206,0.25)"}},
        {[] { zvStateDepthFunc(GL_GREATER); }, {"DepthFunc(0x204)"}},
        {[] { zvStateBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }, {"BlendFunc(0x302,0x303)"}},
        {[] { zvStateBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO); },
         {"BlendFuncSeparateEXT(0x302,0x303,0x1,0x0)"}},
        {[] { zvStateBlendColorEXT(0.5f, 0.25f, 1, 0); }, {"BlendColorEXT(0.5,0.25,1,0)"}},
        {[] { zvStateBlendEquationEXT(GL_FUNC_SUBTRACT); }, {"BlendEquationEXT(0x800a)"}},
        {[] { zvStateLogicOp(GL_XOR); }, {"LogicOp(0x1506)"}},
        {[] { zvStateDrawBuffer(GL_FRONT); }, {"DrawBuffer(0x404)"}},
        {[] { zvStateReadBuffer(GL_FRONT_LEFT); }, {"ReadBuffer(0x400)"}},
        {[] { zvStateIndexMask(0xF0); }, {"IndexMask(240)"}},
        {[] { zvStateColorMask(1, 0, 1, 0); }, {"ColorMask(1,0,1,0)"}},
        {[] { zvStateClearColor(0.5f, 0, 0, 1); }, {"ClearColor(0.5,0,0,1)"}},
        {[] { zvStateClearIndex(3); }, {"ClearIndex(3)"}},
        {[] { zvStateClearDepth(0.5); }, {"ClearDepth(0.5)"}},
        {[] { zvStateClearAccum(-0.5f, 0, 0, 0.5f); }, {"ClearAccum(-0.5,0,0,0.5)"}},
        {[] { zvStateDepthMask(GL_FALSE); }, {"DepthMask(0)"}},
        // The same values again: nothing differs.
        {[] { zvStateDepthMask(GL_FALSE); }, {}},
    };
    for (const Case &c : cases) {
        // The setter has to write to b, the target, so that it marks a and the diff from a to b
        // finds the change.
        zvStateSetCurrent(b);
        c.call();
        // The last row expects no calls, and taking element 0 of its empty list would be
        // undefined.
        SCOPED_TRACE(c.sent.empty() ? "(none)" : c.sent[0]);
        EXPECT_EQ(c.sent, diffOnce());
        EXPECT_TRUE(sameRecord(a->buffer, b->buffer));
        // Once the diff is done a has nothing pending in this group, so its bit in dirty must be
        // clear.
        EXPECT_FALSE(zvBitsAny(stateBits->buffer.dirty, a->bitId));
    }
}

TEST_F(BufferTest, EnablesGoOutInOrderEachWhenItDiffers)
{
    // The flags are written straight into the record, which marks nothing. The zvStateMark call
    // below stands in for a setter; without it the diff would have no reason to look at the
    // enables.
    b->buffer.depthTest = GL_TRUE;
    // Any nonzero value must go out as Enable, and the second diff in diffOnce must not see it as
    // a new difference.
    b->buffer.alphaTest = 9;  // a stray true value
    b->buffer.indexLogicOp = GL_TRUE;
    b->buffer.dither = GL_FALSE;
    zvStateMark(stateBits->buffer.enable, stateBits->buffer.dirty, b);
    EXPECT_EQ((std::vector<std::string>{"Enable(0xb71)", "Enable(0xbc0)", "Enable(0xbf1)", "Disable(0xbd0)"}),
              diffOnce());
    // The first diff has already carried the four flags above into a, so only these two differ
    // now.
    b->buffer.blend = GL_TRUE;
    b->buffer.logicOp = GL_TRUE;
    zvStateMark(stateBits->buffer.enable, stateBits->buffer.dirty, b);
    EXPECT_EQ((std::vector<std::string>{"Enable(0xbe2)", "Enable(0xbf2)"}), diffOnce());
}

// The blend function compares all four factors: a BlendFunc that changes only
// the alpha factors still goes out, and copies all four.
TEST_F(BufferTest, BlendFunctionDiffComparesAllFourFactors)
{
    zvStateSetCurrent(b);
    zvStateBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    EXPECT_EQ(std::vector<std::string>{"BlendFuncSeparateEXT(0x302,0x1,0x0,0x1)"}, diffOnce());
    // The colour factors and the alpha destination are already GL_SRC_ALPHA, GL_ONE and GL_ONE in
    // a. Only the alpha source changes, from GL_ZERO to GL_SRC_ALPHA, so a comparison of the
    // colour factors alone would send nothing.
    zvStateBlendFunc(GL_SRC_ALPHA, GL_ONE);
    EXPECT_EQ(std::vector<std::string>{"BlendFunc(0x302,0x1)"}, diffOnce());
    EXPECT_EQ(GLenum(GL_SRC_ALPHA), a->buffer.blendSrcA);

    // Colour factors kept, alpha factors changed through BlendFunc's member
    // (as a restore of the whole record marks it): the separate call.
    b->buffer.blendDstA = GL_ZERO;
    zvStateMark(stateBits->buffer.blendFunc, stateBits->buffer.dirty, b);
    // BlendFunc has one pair for colour and alpha, so it cannot express 0x302,0x1 beside
    // 0x302,0x0. The diff has to pick the separate call although BlendFunc's member was marked.
    EXPECT_EQ(std::vector<std::string>{"BlendFuncSeparateEXT(0x302,0x1,0x302,0x0)"}, diffOnce());
    EXPECT_EQ(GLenum(GL_ZERO), a->buffer.blendDstA);
}

// Two members over one call: a switch sends it once.
TEST_F(BufferTest, SwitchSendsASharedCallOnce)
{
    zvStateSetCurrent(b);
    // With the next two setters this marks two pairs for a: both blend members, and both logic-op
    // members.
    zvStateBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    zvStateBlendFunc(GL_DST_ALPHA, GL_ONE);
    zvStateLogicOp(GL_AND);
    rec.clear();
    zvStateSwitchContext(b, a);
    // These are a's own initial values, GL_ONE with GL_ZERO and GL_COPY, one call for each pair of
    // marked members.
    EXPECT_EQ((std::vector<std::string>{"BlendFunc(0x1,0x0)", "LogicOp(0x1503)"}), rec.texts());

    // Only the separate member marked: it sends alone.
    std::memset(&stateBits->buffer, 0, sizeof stateBits->buffer);
    zvStateSetCurrent(a);
    zvStateBlendFuncSeparateEXT(GL_ONE, GL_ONE, GL_ZERO, GL_ZERO);
    rec.clear();
    zvStateSwitchContext(a, b);
    // The factors are b's, GL_DST_ALPHA and GL_ONE from its BlendFunc above. Its alpha pair equals
    // its colour pair, yet the separate form goes out, because here the marked member picks the
    // call.
    EXPECT_EQ(std::vector<std::string>{"BlendFuncSeparateEXT(0x304,0x1,0x304,0x1)"}, rec.texts());
}

TEST_F(BufferTest, SwitchLeavesFromAndRefillsWhatItSent)
{
    zvStateSetCurrent(a);
    zvStateDepthFunc(GL_EQUAL);  // marks b
    zvStateClearColor(1, 0, 0, 1);
    rec.clear();
    zvStateSwitchContext(a, b);
    // The values sent are those of b, which still has the initial ones; the setters above wrote to
    // a.
    EXPECT_EQ((std::vector<std::string>{"DepthFunc(0x201)", "ClearColor(0,0,0,0)"}), rec.texts());
    // Unlike a diff, a switch must not write b's values into a, or a's state would be lost when it
    // is switched to again.
    EXPECT_EQ(GLenum(GL_EQUAL), a->buffer.depthFunc);
    // Sending b's values puts GL out of step with the other contexts, so the bits of all but b are
    // set again. This is what makes the switch back to a resend its values.
    EXPECT_TRUE(zvtestAllBut(stateBits->buffer.depthFunc, b->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->buffer.dirty, b->id));

    rec.clear();
    // b's bits were cleared by the first switch, so the same switch again has nothing to send.
    zvStateSwitchContext(a, b);
    EXPECT_TRUE(rec.texts().empty());
    zvStateSwitchContext(b, a);
    EXPECT_EQ((std::vector<std::string>{"DepthFunc(0x202)", "ClearColor(1,0,0,1)"}), rec.texts());
}

// Other tests lean on these defaults: the switches expect GL_LESS, GL_COPY and a blend function of
// GL_ONE with GL_ZERO to be sent for a context that was not changed.
TEST_F(BufferTest, InitialValuesAndBits)
{
    const ZVBufferState &s = a->buffer;
    EXPECT_TRUE(s.dither && s.depthMask);
    EXPECT_FALSE(s.depthTest || s.blend || s.alphaTest || s.logicOp || s.indexLogicOp);
    EXPECT_EQ(GLenum(GL_ALWAYS), s.alphaTestFunc);
    EXPECT_EQ(GLenum(GL_LESS), s.depthFunc);
    EXPECT_EQ(GLenum(GL_COPY), s.logicOpMode);
    EXPECT_EQ(GLenum(GL_BACK), s.drawBuffer);
    EXPECT_EQ(GLenum(GL_BACK), s.readBuffer);
    EXPECT_EQ(0xFFFFFFFFu, s.indexWriteMask);
    EXPECT_EQ(1.0f, s.depthClearValue);
    EXPECT_EQ(GLenum(GL_FUNC_ADD), s.blendEquation);
    EXPECT_EQ(640, s.width);
    EXPECT_EQ(480, s.height);
    EXPECT_EQ(nullptr, s.frontImage);
    EXPECT_EQ(nullptr, s.backImage);

    // A new context's bit is set in every member.
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    // Reads the struct as an array of ZVbitvalue. Here the loop starts at 0 and so includes dirty:
    // with a bit missing there or in a member, the new context could be taken as up to date and
    // that state passed over.
    const auto *members = reinterpret_cast<const ZVbitvalue *>(&stateBits->buffer);
    for (size_t i = 0; i < sizeof(ZVBufferBits) / sizeof(ZVbitvalue); i++)
        EXPECT_TRUE(zvBitsTest(members[i], c->id)) << "member " << i;
}
