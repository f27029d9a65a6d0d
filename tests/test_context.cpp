// Context records, bit values, the context table and the per-thread
// current context with its reference counting.
#include "copy_list.h"
#include "log_capture.h"
#include "zv_state.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Shared by the tests that install the counting table. Each of them sets it back to zero just
// before the step it measures, so its value is the number of LineWidth calls since the last reset.
int lineWidthCalls;
void ZVAPIENTRY countLineWidth(GLfloat) { lineWidthCalls++; }
// The remaining stubs do nothing. They exist because a switch may call these table entries too,
// and the table starts out with null members, so a test that makes a switch reach another entry
// has to add a stub for it.
void ZVAPIENTRY noAlphaFunc(GLenum, GLclampf) {}
void ZVAPIENTRY noPolygonStipple(const GLubyte *) {}
void ZVAPIENTRY noActiveTexture(GLenum) {}
void ZVAPIENTRY noMatrixMode(GLenum) {}

// Gives each test a freshly initialised tracker in which the default context has id 0 and is
// current on the test's own thread, so the first context a test creates gets id 1.
class ContextTest : public ::testing::Test {
protected:
    void SetUp() override { zvStateInit(); }
    void TearDown() override { zvStateDestroy(); }

    // A diff table whose only effect is counting LineWidth calls (the
    // stipple goes out at the first switch into a context).
    static void installCountingDiffTable()
    {
        // Static, so the table outlives this call, and value-initialised, so members not assigned
        // below are null.
        static ZVDispatchTable table{};
        table.AlphaFunc = noAlphaFunc;
        table.PolygonStipple = noPolygonStipple;
        table.LineWidth = countLineWidth;
        table.ActiveTextureARB = noActiveTexture;
        table.MatrixMode = noMatrixMode;
        zvtestFreeCopies(&table);
        zvStateDiffAPI(&table);
        // Reset last, so that whatever the installation itself does is not counted.
        lineWidthCalls = 0;
    }
};

}  // namespace

TEST_F(ContextTest, IdsAndBitValues)
{
    ASSERT_NE(nullptr, defaultContext);
    EXPECT_EQ(0, defaultContext->id);
    EXPECT_EQ(defaultContext, zvStateGetCurrent());
    EXPECT_EQ(2, zvAtomicLoad(&defaultContext->tlsRefCount));  // creation + current

    ZVContext *first = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1, first->id);
    // Id 1 is bit 1 of word 0, hence 1 << 1 = 2. negBitId is the complement over the whole array,
    // so words without the bit are all ones and an AND with it clears just this context's bit.
    EXPECT_EQ(2u, first->bitId[0]);
    EXPECT_EQ(~2u, first->negBitId[0]);
    for (int i = 1; i < ZV_MAX_BITARRAY; i++) {
        EXPECT_EQ(0u, first->bitId[i]);
        EXPECT_EQ(~0u, first->negBitId[i]);
    }
    EXPECT_EQ(GL_RENDER, first->renderMode);
    EXPECT_EQ(1, first->shared->id);
    EXPECT_EQ(1, first->shared->refCount);

    // Id 37 = 1 * 32 + 5, so its bit is number 5 of word 1 and word 0 stays empty.
    ZVContext *c37 = zvStateCreateContextEx(nullptr, 0, nullptr, 37);
    ASSERT_NE(nullptr, c37);
    EXPECT_EQ(1u << 5, c37->bitId[1]);
    EXPECT_EQ(0u, c37->bitId[0]);
    // Counts live contexts (default, first, c37), not the highest id in use.
    EXPECT_EQ(3, g_cContexts);
}

TEST_F(ContextTest, VisualBitsSetTheFramebufferLimits)
{
    ZVContext *c = zvStateCreateContext(nullptr, VISUAL_RGB | VISUAL_ALPHA | VISUAL_DEPTH | VISUAL_STENCIL |
                                                     VISUAL_ACCUM | VISUAL_DOUBLE | VISUAL_STEREO |
                                                     VISUAL_MULTISAMPLE | VISUAL_OVERLAY,
                                        nullptr);
    ASSERT_NE(nullptr, c);
    const ZVLimitsState &l = c->limits;
    EXPECT_EQ(8, l.redBits);
    EXPECT_EQ(8, l.alphaBits);
    EXPECT_EQ(0, l.indexBits);
    EXPECT_EQ(24, l.depthBits);
    EXPECT_EQ(8, l.stencilBits);
    EXPECT_EQ(16, l.accumRedBits);
    EXPECT_EQ(16, l.accumAlphaBits);
    EXPECT_TRUE(l.doubleBuffer);
    EXPECT_TRUE(l.stereo);
    EXPECT_EQ(1, l.sampleBuffers);
    EXPECT_EQ(4, l.samples);
    EXPECT_EQ(1, l.level);

    // Without VISUAL_RGB the context is a colour-index one: it gets index bits in place of red
    // bits, and asking for alpha has no effect.
    ZVContext *index = zvStateCreateContext(nullptr, VISUAL_ALPHA, nullptr);
    EXPECT_EQ(8, index->limits.indexBits);
    EXPECT_EQ(0, index->limits.redBits);
    EXPECT_EQ(0, index->limits.alphaBits);
}

TEST_F(ContextTest, TableExhaustionAndPresetIds)
{
    ZVLogCapture log;
    // Starts at 1 because the default context already holds slot 0, so ZV_MAX_CONTEXTS - 1
    // creations fill the table.
    for (int i = 1; i < ZV_MAX_CONTEXTS; i++)
        ASSERT_NE(nullptr, zvStateCreateContext(nullptr, 0, nullptr)) << i;
    EXPECT_EQ(ZV_MAX_CONTEXTS, g_cContexts);
    EXPECT_EQ(nullptr, zvStateCreateContext(nullptr, 0, nullptr));
    EXPECT_TRUE(log.errored("Out of available contexts in zvStateCreateContexts (max 512)"));

    // This context is current nowhere, so its creation reference is the last one and the slot
    // empties at once.
    zvStateDestroyContext(g_pAvailableContexts[100]);
    EXPECT_EQ(nullptr, g_pAvailableContexts[100]);
    // A preset id that is taken is refused, even though slot 100 is free: the caller is not
    // quietly given another id.
    EXPECT_EQ(nullptr, zvStateCreateContextEx(nullptr, 0, nullptr, 99));
    EXPECT_TRUE(log.warned("requesting to create context with already allocated id"));
    ZVContext *again = zvStateCreateContextEx(nullptr, 0, nullptr, 100);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(100, again->id);
}

TEST_F(ContextTest, OutOfRangePresetIdIsRefused)
{
    ZVLogCapture log;
    // ZV_MAX_CONTEXTS itself is the first id out of range, since the table's slots run from 0 to
    // one below it.
    EXPECT_EQ(nullptr, zvStateCreateContextEx(nullptr, 0, nullptr, ZV_MAX_CONTEXTS));
    EXPECT_EQ(nullptr, zvStateCreateContextEx(nullptr, 0, nullptr, 100000));
    EXPECT_EQ(2u, log.warnings().size());
    EXPECT_EQ(1, g_cContexts);
}

TEST_F(ContextTest, MakeCurrentSwitchesOnlyOnChange)
{
    installCountingDiffTable();
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(a);
    zvStateLineWidth(3.0f);
    // Drops the calls made by the first switch into a, so that only the steps below count.
    lineWidthCalls = 0;
    zvStateMakeCurrent(a);  // already current: no switch
    EXPECT_EQ(0, lineWidthCalls);
    // Null selects the default context. Its width is 1 and a's is 3, which gives exactly one
    // LineWidth call.
    zvStateMakeCurrent(nullptr);  // the default context, whose width differs
    EXPECT_EQ(defaultContext, zvStateGetCurrent());
    EXPECT_EQ(1, lineWidthCalls);

    // SetCurrent never issues GL calls, and the diff on make-current can be
    // switched off.
    zvStateSetCurrent(a);
    EXPECT_EQ(1, lineWidthCalls);
    // The function returns the previous setting, so this also shows that the diff is on by
    // default. The call at the end of the test turns it on again.
    EXPECT_EQ(GL_TRUE, zvStateEnableDiffOnMakeCurrent(GL_FALSE));
    zvStateMakeCurrent(defaultContext);
    EXPECT_EQ(1, lineWidthCalls);
    EXPECT_EQ(GL_FALSE, zvStateEnableDiffOnMakeCurrent(GL_TRUE));
}

TEST_F(ContextTest, DestroyingTheCurrentContextSwitchesToTheDefault)
{
    installCountingDiffTable();
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(a);
    zvStateLineWidth(5.0f);
    lineWidthCalls = 0;
    // The tracker has to leave a before it goes away: it switches to the default context, whose
    // width 1 differs from 5, so one LineWidth call goes out.
    zvStateDestroyContext(a);
    EXPECT_EQ(1, lineWidthCalls);
    EXPECT_EQ(defaultContext, zvStateGetCurrent());
    EXPECT_EQ(nullptr, g_pAvailableContexts[1]);
}

TEST_F(ContextTest, DefaultContextCannotBeDestroyed)
{
    ZVLogCapture log;
    zvStateDestroyContext(defaultContext);
    EXPECT_EQ(1u, log.warnings().size());
    EXPECT_EQ(defaultContext, g_pAvailableContexts[0]);
    EXPECT_EQ(ORVXTLSREFDATA_STATE_LIVE, defaultContext->enmTlsRefState);
}

TEST_F(ContextTest, DestroyedWhileCurrentElsewhereIsFreedOnceByTheLastUser)
{
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    // The handshake between the threads: 1 means the other thread has c current and so holds a
    // reference, 2 means the main thread has finished its destroy calls.
    std::atomic<int> phase{0};
    std::thread other([&] {
        zvStateMakeCurrent(c);
        phase = 1;
        while (phase != 2)
            std::this_thread::yield();
        EXPECT_EQ(c, zvStateGetCurrent());
        EXPECT_EQ(ORVXTLSREFDATA_STATE_RETIRED, c->enmTlsRefState);
        zvStateLineWidth(2.0f);  // the retired context is still usable here
        EXPECT_EQ(2.0f, c->line.width);
        // The destroy on the main thread gave up the creation reference, so this thread's
        // reference is the one that keeps c alive. After this call c must not be touched.
        zvStateCleanupCurrent();  // last reference: freed now
        EXPECT_EQ(nullptr, zvStateGetCurrent());
    });
    // Without this wait the destroy could run before the other thread takes its reference and
    // would free c at once.
    while (phase != 1)
        std::this_thread::yield();
    zvStateDestroyContext(c);
    EXPECT_EQ(2, g_cContexts);  // still in the table until released
    EXPECT_EQ(c, g_pAvailableContexts[1]);
    // c is already retired. If this call dropped another reference, it would take the one the
    // other thread still relies on.
    zvStateDestroyContext(c);  // a second destroy does nothing more
    phase = 2;
    other.join();
    EXPECT_EQ(nullptr, g_pAvailableContexts[1]);
    EXPECT_EQ(1, g_cContexts);
}

TEST_F(ContextTest, ThreadExitReleasesItsCurrentContext)
{
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    std::thread([&] {
        zvStateMakeCurrent(c);
        EXPECT_EQ(2, zvAtomicLoad(&c->tlsRefCount));
    }).join();
    // The thread ended without any cleanup call, and its reference is gone all the same: 2 falls
    // back to the creation reference alone.
    EXPECT_EQ(1, zvAtomicLoad(&c->tlsRefCount));
    std::thread([&] { zvStateMakeCurrent(c); }).join();
    // Frees c at once, which it could not do if the second thread had left a reference behind.
    zvStateDestroyContext(c);
    EXPECT_EQ(nullptr, g_pAvailableContexts[1]);
}

TEST_F(ContextTest, DetachThreadDropsTheCurrentContext)
{
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(c);
    zvStateOrvxAttachThread();
    // Attaching a thread that already has a current context leaves that context in place.
    EXPECT_EQ(c, zvStateGetCurrent());
    zvStateOrvxDetachThread();
    EXPECT_EQ(nullptr, zvStateGetCurrent());
    // Detaching gives up the thread's reference but does not destroy the context: the creation
    // reference remains.
    EXPECT_EQ(1, zvAtomicLoad(&c->tlsRefCount));
}

TEST_F(ContextTest, NoCurrentContextMakesEntryPointsDoNothing)
{
    zvStateCleanupCurrent();
    ASSERT_EQ(nullptr, zvStateGetCurrent());
    zvStateLineWidth(4.0f);
    zvStateLineStipple(2, 0xF0F0);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    // Still the initial width, so the calls above did not fall back to the default context.
    EXPECT_EQ(1.0f, defaultContext->line.width);
    zvStateMakeCurrent(nullptr);
    EXPECT_EQ(defaultContext, zvStateGetCurrent());
}

TEST_F(ContextTest, SecondInitKeepsTheBitsAndMakesANewDefault)
{
    ZVStateBits *bits = stateBits;
    ZVLogCapture log;
    zvStateInit();
    EXPECT_TRUE(log.warned("State tracker is being re-initialized..\n"));
    // The mark arrays keep their address over a second init, while the context table starts again
    // with a single default context in slot 0.
    EXPECT_EQ(bits, stateBits);
    ASSERT_NE(nullptr, defaultContext);
    EXPECT_EQ(defaultContext, g_pAvailableContexts[0]);
    EXPECT_EQ(defaultContext, zvStateGetCurrent());
    EXPECT_EQ(1, g_cContexts);
}

TEST_F(ContextTest, UpdateColorBitsMarksEveryContext)
{
    zvStateUpdateColorBits();
    for (int i = 0; i < ZV_MAX_BITARRAY; i++) {
        // Whole words are filled, so bits of ids that no context uses are set as well.
        EXPECT_EQ(~0u, stateBits->current.dirty[i]);
        EXPECT_EQ(~0u, stateBits->current.vertexAttrib[ZV_ATTRIB_COLOR0][i]);
    }
}

// While every id is below 32 a mark writes the first word alone; a context
// whose bit lies above starts out of date in every member all the same, and
// marks reach it once it exists.
TEST_F(ContextTest, ContextAboveTheMarkedWordsStartsOutOfDateEverywhere)
{
    installCountingDiffTable();
    ZVContext *a = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
    zvStateSetCurrent(a);
    stateBits->line.width[1] = 0;  // what the word held before, for an id that was never live
    zvStateLineWidth(3);
    // The number of mark words needed to cover the live ids: ids 0 and 1 fit in one word, while id
    // 40 = 32 + 8 raises it to two.
    EXPECT_EQ(1, zvStateLiveWords.load());
    EXPECT_EQ(0u, stateBits->line.width[1]);

    ZVContext *c40 = zvStateCreateContextEx(nullptr, VISUAL_RGB, nullptr, 40);
    ASSERT_NE(nullptr, c40);
    EXPECT_EQ(2, zvStateLiveWords.load());
    for (const uint32_t *bits : {stateBits->line.width, stateBits->line.dirty, stateBits->fog.color,
                                 stateBits->transform.programMatrix, stateBits->lighting.light[7].spot})
        EXPECT_TRUE(zvBitsTest(bits, 40));
    // a's width is 3 and c40's is the initial 1, so one call goes out, provided that c40's bit in
    // the second word is found.
    zvStateSwitchContext(a, c40);
    EXPECT_EQ(1, lineWidthCalls);

    // With c40 live, a's next change writes the second word too.
    stateBits->line.width[1] = 0;
    zvStateLineWidth(5);
    EXPECT_TRUE(zvBitsTest(stateBits->line.width, 40));
    // The context that makes the change is up to date with it, so its own bit is cleared while the
    // others are set.
    EXPECT_FALSE(zvBitsTest(stateBits->line.width, a->id));
}
