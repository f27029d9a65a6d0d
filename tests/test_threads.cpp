// Contexts shared between threads: the reference counting that lets a
// context be current on several threads and destroyed from any of them, the
// release at thread exit, and the array stage's context calls from many
// threads at once. Meant to run under thread sanitizer too
// (zv_tests --gtest_filter='Threads*').
#include "loader_emulation.h"
#include "log_capture.h"
#include "recording_table.h"
#include "zv_state.h"

#include "../array/arrayspu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

// Counts the runs of a context's destructor, then runs it.
std::atomic<int> destructorRuns;
void (*realDestructor)(ZVContext *);

void countingDestructor(ZVContext *ctx)
{
    destructorRuns++;
    realDestructor(ctx);
}

void countDestructions(ZVContext *ctx)
{
    realDestructor = ctx->tlsRefDestructor;
    ctx->tlsRefDestructor = countingDestructor;
    destructorRuns = 0;
}

// Waits until `flag` reaches `value`.
void waitFor(const std::atomic<int> &flag, int value)
{
    while (flag.load() < value)
        std::this_thread::yield();
}

class ThreadsTest : public ::testing::Test {
protected:
    void SetUp() override { zvStateInit(); }
    void TearDown() override { zvStateDestroy(); }
};

// The ways a thread lets go of its current context.
enum class Release { MakeDefaultCurrent, Cleanup, Detach, ThreadExit };

}  // namespace

TEST_F(ThreadsTest, ContextCurrentOnManyThreadsIsFreedOnceByTheLastThread)
{
    constexpr int kThreads = 8;
    ZVContext *c = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
    ASSERT_NE(nullptr, c);
    const int id = c->id;
    const int32_t defaultRefs = zvAtomicLoad(&defaultContext->tlsRefCount);
    countDestructions(c);

    std::atomic<int> current{0};
    std::atomic<int> turn{-1};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; i++) {
        threads.emplace_back([&, i] {
            zvStateMakeCurrent(c);
            current++;
            waitFor(turn, i);
            // Retired, but still this thread's context.
            EXPECT_EQ(c, zvStateGetCurrent());
            EXPECT_EQ(ORVXTLSREFDATA_STATE_RETIRED, c->enmTlsRefState);
            switch (static_cast<Release>(i % 4)) {
            case Release::MakeDefaultCurrent: zvStateMakeCurrent(nullptr); break;
            case Release::Cleanup: zvStateCleanupCurrent(); break;
            case Release::Detach: zvStateOrvxDetachThread(); break;
            case Release::ThreadExit: break;  // the thread's end lets go
            }
        });
    }
    waitFor(current, kThreads);
    EXPECT_EQ(kThreads + 1, zvAtomicLoad(&c->tlsRefCount));

    zvStateDestroyContext(c);
    EXPECT_EQ(ORVXTLSREFDATA_STATE_RETIRED, c->enmTlsRefState);
    EXPECT_EQ(c, g_pAvailableContexts[id]);
    zvStateDestroyContext(c);  // a second destroy takes no second reference
    EXPECT_EQ(kThreads, zvAtomicLoad(&c->tlsRefCount));

    // One thread after the other lets go; the last one frees the context.
    for (int i = 0; i < kThreads; i++) {
        turn = i;
        threads[i].join();
        EXPECT_EQ(i == kThreads - 1 ? 1 : 0, destructorRuns.load()) << "after thread " << i;
    }
    EXPECT_EQ(nullptr, g_pAvailableContexts[id]);
    EXPECT_EQ(1, g_cContexts);
    // The threads that made the default context current let go of it at
    // their end as well.
    EXPECT_EQ(defaultRefs, zvAtomicLoad(&defaultContext->tlsRefCount));
}

TEST_F(ThreadsTest, ThreadsLettingGoTogetherFreeTheContextOnce)
{
    constexpr int kThreads = 16;
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; round++) {
        ZVContext *c = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
        ASSERT_NE(nullptr, c);
        countDestructions(c);
        std::atomic<int> current{0};
        std::atomic<int> go{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; i++) {
            threads.emplace_back([&, i] {
                zvStateMakeCurrent(c);
                current++;
                waitFor(go, 1);
                if (i % 2)
                    zvStateCleanupCurrent();
                // else: released at thread exit
            });
        }
        waitFor(current, kThreads);
        zvStateDestroyContext(c);
        go = 1;  // all of them let go at once
        for (std::thread &t : threads)
            t.join();
        ASSERT_EQ(1, destructorRuns.load()) << "round " << round;
        ASSERT_EQ(1, g_cContexts);
    }
}

TEST_F(ThreadsTest, ThreadExitReleasesALiveContext)
{
    ZVContext *c = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
    ASSERT_NE(nullptr, c);
    countDestructions(c);
    // One thread after the other: setters change process-wide dirty bits,
    // which threads must not do at the same time.
    for (int i = 0; i < 4; i++)
        std::thread([c] {
            zvStateMakeCurrent(c);
            zvStateLineWidth(3.0f);  // the thread's context takes calls
        }).join();
    EXPECT_EQ(1, zvAtomicLoad(&c->tlsRefCount));
    EXPECT_EQ(ORVXTLSREFDATA_STATE_LIVE, c->enmTlsRefState);
    EXPECT_EQ(3.0f, c->line.width);
    EXPECT_EQ(0, destructorRuns.load());
    zvStateDestroyContext(c);
    EXPECT_EQ(1, destructorRuns.load());
}

TEST_F(ThreadsTest, ConcurrentMakeCurrentKeepsTheCounts)
{
    constexpr int kThreads = 8;
    constexpr int kSwitches = 2000;
    ZVContext *a = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
    ASSERT_TRUE(a && b);
    const int32_t defaultRefs = zvAtomicLoad(&defaultContext->tlsRefCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; i++) {
        threads.emplace_back([=] {
            ZVContext *order[3] = {a, b, nullptr};
            for (int k = 0; k < kSwitches; k++) {
                ZVContext *next = order[(k + i) % 3];
                zvStateMakeCurrent(next);
                EXPECT_EQ(next ? next : defaultContext, zvStateGetCurrent());
            }
            zvStateCleanupCurrent();
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(1, zvAtomicLoad(&a->tlsRefCount));
    EXPECT_EQ(1, zvAtomicLoad(&b->tlsRefCount));
    EXPECT_EQ(defaultRefs, zvAtomicLoad(&defaultContext->tlsRefCount));
    zvStateDestroyContext(a);
    zvStateDestroyContext(b);
    EXPECT_EQ(1, g_cContexts);
}

// ---------------------------------------------------------------------------
// The array stage's context calls from many threads.

namespace {

std::atomic<GLint> nextChildId;

GLint ZVAPIENTRY childCreateContext(const char *, GLint, GLint) { return nextChildId++; }
void ZVAPIENTRY childMakeCurrent(GLint, GLint, GLint) {}
void ZVAPIENTRY childDestroyContext(GLint) {}

class ThreadsStageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rec.setCountingOnly(true);
        next = zvtest::Recorder::table();
        next.CreateContext = childCreateContext;
        next.MakeCurrent = childMakeCurrent;
        next.DestroyContext = childDestroyContext;
        nextChildId = 1;
        ASSERT_TRUE(loadStage(&stage, SPULoad, &next));
    }
    void TearDown() override { zvStateDestroy(); }

    zvtest::Recorder rec;
    ZVDispatchTable next{};
    LoadedStage stage;
};

// The stage's table against the state tracker's: every entry in use holds
// a distinct live context under a distinct id, and nothing else is live
// but the two default contexts.
void expectConsistentTable()
{
    ASSERT_GE(array_spu.numContexts, 0);
    ASSERT_LE(array_spu.numContexts, ARRAY_SPU_MAX_CONTEXTS);
    std::set<ZVContext *> contexts;
    std::set<GLint> ids;
    for (int i = 0; i < array_spu.numContexts; i++) {
        const ArrayContextInfo &e = array_spu.context[i];
        if (!e.stateContext) {
            EXPECT_EQ(0, e.childContextId) << "entry " << i;
            continue;
        }
        EXPECT_TRUE(contexts.insert(e.stateContext).second) << "entry " << i;
        EXPECT_TRUE(ids.insert(e.childContextId).second) << "entry " << i;
        EXPECT_EQ(e.stateContext, g_pAvailableContexts[e.stateContext->id]) << "entry " << i;
        EXPECT_TRUE(e.stateContext->bufferobject.keepData);
    }
    EXPECT_EQ(static_cast<int>(contexts.size()) + 2, g_cContexts);
}

}  // namespace

TEST_F(ThreadsStageTest, ContextCallsFromManyThreadsKeepTheTableConsistent)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 150;
    ZVLogCapture log;  // ids destroyed meanwhile warn; keep them off the output
    ZVDispatchTable *gl = &array_spu.self;
    // Ids recently created by any thread: others make them current, so that
    // contexts are destroyed while current elsewhere.
    std::atomic<GLint> recent[kThreads] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; i++) {
        threads.emplace_back([&, i] {
            std::minstd_rand rng(static_cast<unsigned>(i + 1));
            std::vector<GLint> own;
            for (int round = 0; round < kRounds; round++) {
                switch (rng() % 4) {
                case 0:
                case 1: {
                    GLint id = gl->CreateContext(nullptr, VISUAL_RGB | VISUAL_DOUBLE, 0);
                    EXPECT_NE(0, id);
                    own.push_back(id);
                    recent[i] = id;
                    gl->MakeCurrent(1, 1, id);
                    EXPECT_NE(nullptr, zvStateGetCurrent());
                    break;
                }
                case 2:
                    gl->MakeCurrent(1, 1, recent[rng() % kThreads].load());
                    EXPECT_NE(nullptr, zvStateGetCurrent());
                    break;
                default:
                    if (!own.empty()) {
                        size_t k = rng() % own.size();
                        gl->DestroyContext(own[k]);
                        own.erase(own.begin() + static_cast<long>(k));
                    }
                    break;
                }
            }
            for (GLint id : own)
                gl->DestroyContext(id);
            // Leaves the stage's calls with nothing destroyed still held.
            gl->MakeCurrent(1, 1, 0);
        });
    }
    for (std::thread &t : threads)
        t.join();
    expectConsistentTable();
    EXPECT_EQ(2, g_cContexts);  // every mirrored context is gone
}

TEST_F(ThreadsStageTest, ThreadsExitingWithMirroredContextsCurrentLetGo)
{
    constexpr int kThreads = 8;
    ZVDispatchTable *gl = &array_spu.self;
    std::vector<GLint> ids(kThreads);
    std::vector<ZVContext *> current(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; i++)
        threads.emplace_back([&, i] {
            ids[i] = gl->CreateContext(nullptr, VISUAL_RGB, 0);
            gl->MakeCurrent(1, 1, ids[i]);
            current[i] = zvStateGetCurrent();
            EXPECT_EQ(2, zvAtomicLoad(&current[i]->tlsRefCount));
        });
    for (std::thread &t : threads)
        t.join();
    expectConsistentTable();
    for (int i = 0; i < kThreads; i++) {
        int slot = 0;
        while (slot < array_spu.numContexts && array_spu.context[slot].childContextId != ids[i])
            slot++;
        ASSERT_LT(slot, array_spu.numContexts);
        EXPECT_EQ(array_spu.context[slot].stateContext, current[i]) << "thread " << i;
        EXPECT_EQ(1, zvAtomicLoad(&current[i]->tlsRefCount)) << "thread " << i;
    }
    for (GLint id : ids)
        gl->DestroyContext(id);
    EXPECT_EQ(2, g_cContexts);
}

// The last thread to let go of a destroyed context frees it, which updates
// the context table while other threads create and destroy contexts.
TEST_F(ThreadsTest, ContextsFreedOnThreadExitWhileOthersAreCreated)
{
    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; round++) {
        ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
        ASSERT_NE(nullptr, c);
        std::atomic<int> phase{0};
        std::thread holder([&] {
            zvStateMakeCurrent(c);
            phase = 1;
            waitFor(phase, 2);
        });  // exits holding the last reference
        waitFor(phase, 1);
        zvStateDestroyContext(c);
        phase = 2;
        for (int i = 0; i < 4; i++) {
            ZVContext *other = zvStateCreateContext(nullptr, 0, nullptr);
            ASSERT_NE(nullptr, other);
            zvStateDestroyContext(other);
        }
        holder.join();
    }
    EXPECT_EQ(1, g_cContexts);
    for (int i = 1; i < ZV_MAX_CONTEXTS; i++)
        EXPECT_EQ(nullptr, g_pAvailableContexts[i]);
}

// Shut-down while a context is current on another thread: that thread still
// frees it when it lets go, by cleanup or by its end.
TEST_F(ThreadsTest, AContextCurrentElsewhereAtShutdownIsFreedWhenThatThreadLetsGo)
{
    for (Release release : {Release::Cleanup, Release::Detach, Release::ThreadExit}) {
        ZVContext *x = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
        ASSERT_NE(nullptr, x);
        const int id = x->id;
        countDestructions(x);
        std::atomic<int> phase{0};
        std::thread holder([&] {
            zvStateMakeCurrent(x);
            phase = 1;
            waitFor(phase, 2);
            EXPECT_EQ(x, zvStateGetCurrent());
            if (release == Release::Cleanup)
                zvStateCleanupCurrent();
            else if (release == Release::Detach)
                zvStateOrvxDetachThread();
        });
        waitFor(phase, 1);
        zvStateDestroy();
        EXPECT_EQ(0, destructorRuns.load());
        phase = 2;
        holder.join();
        EXPECT_EQ(1, destructorRuns.load());
        EXPECT_EQ(nullptr, g_pAvailableContexts[id]);
        EXPECT_EQ(0, g_cContexts);
        zvStateInit();  // for the next round and the fixture's shut-down
    }
}

namespace {

// The array stage on a recording next stage (recording is thread-safe).
class ThreadsDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        next = zvtest::Recorder::table();
        ASSERT_TRUE(loadStage(&stage, SPULoad, &next));
    }
    void TearDown() override { zvStateDestroy(); }

    zvtest::Recorder rec;
    ZVDispatchTable next{};
    LoadedStage stage;
};

}  // namespace

// A context destroyed while current on another thread leaves the global
// record for one of its own, keeping what it holds; that thread goes on
// drawing from it, also after the global record dropped the buffer.
TEST_F(ThreadsDrawTest, AContextDestroyedWhileCurrentElsewhereKeepsDrawingThere)
{
    static const GLfloat vertices[6] = {1, 2, 3, 4, 5, 6};
    ZVContext *x = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
    ZVContext *c = zvStateCreateContext(nullptr, VISUAL_RGB, x);
    ASSERT_TRUE(x && c);
    zvStateSetCurrent(x);
    zvStateShareContext(GL_TRUE);  // x's record, shared with c, is the global one
    GLuint name = 5;
    zvStateRegBuffers(1, &name);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof vertices, vertices, GL_STATIC_DRAW_ARB);
    zvStateVertexPointer(3, GL_FLOAT, 0, nullptr);
    zvStateEnableClientState(GL_VERTEX_ARRAY);
    ZVBufferObject *obj = x->bufferobject.boundArray;
    zvStateSetCurrent(c);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, name);

    std::atomic<int> phase{0};
    std::vector<std::string> drawn[2];
    std::thread drawer([&] {
        zvStateMakeCurrent(x);
        phase = 1;
        for (int round = 0; round < 2; round++) {
            waitFor(phase, 2 + 2 * round);
            if (phase.load() == 9)
                return;
            rec.clear();
            array_spu.self.ArrayElement(1);
            drawn[round] = rec.texts();
            phase = 3 + 2 * round;
        }
    });
    waitFor(phase, 1);
    zvStateDestroyContext(x);
    const bool kept = x->shared != c->shared && x->bufferobject.boundArray == obj &&
                      x->client.array.vertexArray.buffer == obj;
    EXPECT_TRUE(kept);
    phase = kept ? 2 : 9;
    if (kept) {
        waitFor(phase, 3);
        zvStateDeleteBuffersARB(1, &name);  // c's record drops it; x holds it
        phase = 4;
        waitFor(phase, 5);
    }
    drawer.join();  // its end frees x, then the buffer
    EXPECT_EQ(std::vector<std::string>{"Vertex3fv(4,5,6)"}, drawn[0]);
    EXPECT_EQ(std::vector<std::string>{"Vertex3fv(4,5,6)"}, drawn[1]);
    EXPECT_EQ(nullptr, zvHashtableSearch(c->shared->bufferTable, name));
}
