// The line group's setters and its diff and switch.
#include "copy_list.h"
#include "recorded_pair_test.h"
#include "recording_table.h"
#include "zv_state.h"

#include "bit_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using zvtest::Recorder;

namespace {

// The tests share a pattern: a setter on the current context stores its value there and marks the
// group's bits for the other contexts, then a diff or switch turns marked bits into calls on the
// recorder. The expected texts are compared as whole vectors, so an extra or reordered call fails
// as well as a missing one.
class LineTest : public RecordedPairTest {
protected:

};

}  // namespace

TEST_F(LineTest, SettersValidateClampAndMark)
{
    zvStateSetCurrent(a);
    // The repeat is clamped rather than rejected: 0 becomes 1, and 1000 below becomes 256. The
    // cast keeps the low 16 bits, so 0x12345 is stored as 0x2345.
    zvStateLineStipple(0, 0xAAAA);
    EXPECT_EQ(1, a->line.repeat);
    zvStateLineStipple(1000, static_cast<GLushort>(0x12345));
    EXPECT_EQ(256, a->line.repeat);
    EXPECT_EQ(0x2345, a->line.pattern);
    EXPECT_TRUE(zvtestAllBut(stateBits->line.stipple, a->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->line.dirty, a->id));

    // A rejected width must leave no trace in the dirty bits either, so the whole group is copied
    // here and compared bytewise after both bad values.
    ZVLineBits before = stateBits->line;
    for (float bad : {0.0f, -1.0f}) {
        zvStateLineWidth(bad);
        EXPECT_EQ(GLenum(GL_INVALID_VALUE), zvStateGetError());
        EXPECT_EQ(1.0f, a->line.width);
    }
    EXPECT_EQ(0, std::memcmp(&before, &stateBits->line, sizeof before));

    a->current.insideBeginEnd = GL_TRUE;
    zvStateLineWidth(2.0f);
    zvStateLineStipple(3, 0x1);
    a->current.insideBeginEnd = GL_FALSE;
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError());
    EXPECT_EQ(1.0f, a->line.width);
    EXPECT_EQ(256, a->line.repeat);
}

static int flushes;
// Adds the int behind its argument instead of a fixed 1, so the count also proves that the
// registered argument reached the callback.
static void countFlush(void *arg) { flushes += *static_cast<int *>(arg); }

TEST_F(LineTest, SettersRunAPendingFlushOnce)
{
    zvStateSetCurrent(a);
    int weight = 1;
    flushes = 0;
    zvStateFlushFunc(countFlush);
    zvStateFlushArg(&weight);
    zvStateLineWidth(2.0f);
    zvStateLineWidth(3.0f);
    EXPECT_EQ(1, flushes);
    // The first setter runs the callback and clears the pointer, which is why the second width
    // change leaves the count at 1.
    EXPECT_EQ(nullptr, a->flushFunc);
}

TEST_F(LineTest, DiffSendsOnlyTheChangedWidth)
{
    zvStateSetCurrent(b);
    zvStateLineWidth(4.0f);
    // The width set on b marked a's bit. The diff sends b's 4, copies it into a's record and
    // clears a's bits, so the repeated diff further down has nothing to send.
    zvStateDiffContext(a, b);
    EXPECT_EQ(std::vector<std::string>{"LineWidth(4)"}, rec.texts());
    EXPECT_EQ(4.0f, a->line.width);
    EXPECT_FALSE(zvBitsAny(stateBits->line.width, a->bitId));
    EXPECT_FALSE(zvBitsAny(stateBits->line.dirty, a->bitId));

    rec.clear();
    zvStateDiffContext(a, b);
    EXPECT_TRUE(rec.texts().empty());
}

TEST_F(LineTest, SwitchLeavesFromAndMarksEveryone)
{
    zvStateSetCurrent(a);
    zvStateLineWidth(2.0f);  // marks b
    // Unlike the diff, the switch leaves the record of a at 2. It sends b's own width of 1 and
    // then marks everyone but b, and those marks are what make the switch back send 2.
    zvStateSwitchContext(a, b);
    EXPECT_EQ(std::vector<std::string>{"LineWidth(1)"}, rec.texts());
    EXPECT_EQ(2.0f, a->line.width);
    EXPECT_TRUE(zvtestAllBut(stateBits->line.width, b->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->line.dirty, b->id));

    rec.clear();
    zvStateSwitchContext(b, a);
    EXPECT_EQ(std::vector<std::string>{"LineWidth(2)"}, rec.texts());
}

TEST_F(LineTest, EnablesAndStippleRule)
{
    zvStateSetCurrent(b);
    zvStateLineStipple(3, 0x00FF);
    b->line.lineSmooth = 7;  // a stray true value
    // Writing the field directly bypasses the setter, so the enable bit is marked by hand. The
    // group's dirty bit is already set by the stipple call above.
    zvBitsDirty(stateBits->line.enable, b->negBitId);

    // Stipple disabled in the target: the diff neither sends nor clears it.
    zvStateDiffContext(a, b);
    EXPECT_EQ(std::vector<std::string>{"Enable(0xb20)"}, rec.texts());
    EXPECT_TRUE(zvBitsAny(stateBits->line.stipple, a->bitId));
    // The skipped stipple is not copied either: a keeps repeat 1 although b holds 3, and its bit
    // stays set for a later diff.
    EXPECT_EQ(1, a->line.repeat);

    // Once enabled, the stipple goes out with its enable.
    rec.clear();
    b->line.lineStipple = GL_TRUE;
    zvBitsDirty(stateBits->line.enable, b->negBitId);
    // A diff clears the group bit for its first context, so it has to be marked again along with
    // the enable, or the group could be passed over.
    zvBitsDirty(stateBits->line.dirty, b->negBitId);
    zvStateDiffContext(a, b);
    // The order matters here: the enable goes first, then the stipple, with 0x00FF recorded as
    // decimal 255.
    EXPECT_EQ((std::vector<std::string>{"Enable(0xb24)", "LineStipple(3,255)"}), rec.texts());
    EXPECT_FALSE(zvBitsAny(stateBits->line.stipple, a->bitId));
}

TEST_F(LineTest, SwitchSendsTheStippleWhateverTheEnable)
{
    zvStateSetCurrent(a);
    zvStateLineStipple(2, 0x0F0F);  // marks b, whose stipple is off
    zvStateSwitchContext(a, b);
    // These are b's untouched values, repeat 1 and pattern 0xFFFF, sent although b has stippling
    // off. The diff would have held them back.
    EXPECT_EQ(std::vector<std::string>{"LineStipple(1,65535)"}, rec.texts());
}

TEST_F(LineTest, NaNWidthCountsAsDifferent)
{
    // NaN never compares equal to itself, so two NaN widths still count as a change. Only the
    // call's name is checked, which avoids depending on how NaN is printed.
    a->line.width = NAN;
    b->line.width = NAN;
    zvBitsFill(stateBits->line.width);
    zvBitsFill(stateBits->line.dirty);
    zvStateDiffContext(a, b);
    ASSERT_EQ(1u, rec.calls().size());
    EXPECT_EQ("LineWidth", rec.calls()[0].name);
}

TEST_F(LineTest, NoDirtyBitsNoCalls)
{
    zvStateDiffContext(a, b);
    zvStateSwitchContext(a, b);
    EXPECT_TRUE(rec.texts().empty());
}

// Contexts whose bits lie past the first word: the switch and the diff
// find, send and clear the target's own bit there, and leave every other
// context's bit marked.
TEST_F(LineTest, SwitchAndDiffReachContextsInLaterBitWords)
{
    std::vector<ZVContext *> more;
    // The empty check must come first, because back() on an empty vector is undefined. The loop
    // creates contexts until an id reaches 300.
    while (more.empty() || more.back()->id < 300)
        more.push_back(zvStateCreateContext(nullptr, 0, nullptr));
    ZVContext *high = more.back();
    ZVContext *mid = nullptr;
    for (ZVContext *c : more)
        if (!mid && c->id >= 40)
            mid = c;
    ASSERT_NE(nullptr, mid);
    for (ZVContext *c : {mid, high})
        zvStateDiffContext(c, c);
    rec.clear();

    zvStateSetCurrent(mid);
    zvStateLineWidth(5.0f);  // marks everyone but mid
    zvStateSwitchContext(mid, high);
    EXPECT_EQ(std::vector<std::string>{"LineWidth(1)"}, rec.texts());
    EXPECT_TRUE(zvtestAllBut(stateBits->line.width, high->id));
    rec.clear();
    zvStateSwitchContext(high, mid);
    EXPECT_EQ(std::vector<std::string>{"LineWidth(5)"}, rec.texts());
    EXPECT_TRUE(zvtestAllBut(stateBits->line.width, mid->id));

    rec.clear();
    // The switch to mid just marked high again, so this diff has a width to send: 1 against 5. It
    // clears high's bit alone, and a's bit, in another part of the set, must survive.
    zvStateDiffContext(high, mid);
    EXPECT_EQ(std::vector<std::string>{"LineWidth(5)"}, rec.texts());
    EXPECT_FALSE(zvBitsTest(stateBits->line.width, high->id));
    EXPECT_TRUE(zvBitsTest(stateBits->line.width, a->id));
    rec.clear();
    zvStateDiffContext(high, mid);
    EXPECT_TRUE(rec.texts().empty());
}
