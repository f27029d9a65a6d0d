// Context lifecycles in bulk: thousands of contexts created and destroyed
// with shared records, buffer objects, client attribute stacks and array
// references in every state, directly and through the array stage, must
// give back every block; and the table holds 511 contexts besides the
// default one. Under the address sanitizer the leak checker looks at the
// heap after each run; elsewhere the heap's use in bytes must come back.
#include "loader_emulation.h"
#include "log_capture.h"
#include "recording_table.h"
#include "zv_state.h"

#include "../array/arrayspu.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZV_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_LEAK_CHECKER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define ZV_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZV_OWN_ALLOCATOR 1
#endif
#endif

#ifdef ZV_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The heap in use, to compare before and after a run (the C library's
// count; sanitizers keep a heap of their own, where the leak checker
// stands in).
size_t heapInUse()
{
#if defined(ZV_LEAK_CHECKER) || defined(ZV_OWN_ALLOCATOR)
    return 0;
#else
    return mallinfo2().uordblks;
#endif
}

// Fails when the run between construction and check() kept memory: the
// leak checker's verdict, or the heap grown by more than `slack` bytes.
class HeapWatch {
public:
    HeapWatch() : before_(heapInUse()) {}
    void check(size_t slack) const
    {
#ifdef ZV_LEAK_CHECKER
        EXPECT_EQ(0, __lsan_do_recoverable_leak_check()) << "the leak checker found unreachable blocks";
#endif
        size_t after = heapInUse();
        EXPECT_LE(after, before_ + slack) << "the heap grew by " << after - before_ << " bytes";
    }

private:
    size_t before_;
};

// Client data the arrays and buffers are filled from.
const GLfloat kVertices[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
const GLushort kIndices[6] = {0, 1, 2, 2, 1, 3};

// Gives the current context what a context can own or hold: buffers with
// kept contents bound to every target, arrays in those buffers and in
// client memory, pushed client attribute levels holding references, a
// mapped buffer and an extension text of its own.
void fillCurrentContext(int variant)
{
    GLuint names[3] = {};
    zvStateGenBuffersARB(3, names);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, names[0]);
    zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof kVertices, kVertices, GL_STATIC_DRAW_ARB);
    zvStateVertexPointer(3, GL_FLOAT, 0, nullptr);
    zvStateEnableClientState(GL_VERTEX_ARRAY);
    zvStatePushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, names[1]);
    zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, 64, nullptr, GL_DYNAMIC_DRAW_ARB);
    zvStateColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
    zvStateVertexAttribPointerARB(3, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    zvStatePushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    zvStateBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, names[2]);
    zvStateBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, sizeof kIndices, kIndices, GL_STATIC_DRAW_ARB);
    zvStateBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, names[1]);
    zvStateBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, names[0]);
    zvStateTexCoordPointer(2, GL_FLOAT, 0, kVertices);
    if (variant % 2)
        zvStateMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_WRITE_ARB);
    if (variant % 3 == 0)
        zvStatePopClientAttrib();
    if (variant % 5 == 0) {
        GLuint gone = names[0];
        zvStateDeleteBuffersARB(1, &gone);  // repairs the arrays and the saved levels
    }
    zvStateSetExtensionString(zvStateGetCurrent(),
                              reinterpret_cast<const GLubyte *>("GL_ARB_multitexture GL_EXT_secondary_color"));
}

class LeaksTest : public ::testing::Test {
protected:
    void SetUp() override { zvStateInit(); }
    void TearDown() override { zvStateDestroy(); }
};

}  // namespace

TEST_F(LeaksTest, TenThousandContextsGiveBackEverything)
{
    constexpr int kContexts = 10000;
    // A warm-up round: the first uses of the heap and of the tables settle.
    ZVContext *warm = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
    zvStateMakeCurrent(warm);
    fillCurrentContext(1);
    zvStateDestroyContext(warm);

    HeapWatch watch;
    ZVContext *anchor = zvStateCreateContext(nullptr, VISUAL_RGB | VISUAL_DEPTH, nullptr);
    ASSERT_NE(nullptr, anchor);
    zvStateMakeCurrent(anchor);
    fillCurrentContext(0);
    for (int i = 0; i < kContexts; i++) {
        // Every other context shares the anchor's objects; some join the
        // global shared record, or leave it again.
        ZVContext *c = zvStateCreateContext(nullptr, i & 0x1FF, i % 2 ? anchor : nullptr);
        ASSERT_NE(nullptr, c) << "context " << i;
        zvStateMakeCurrent(c);
        fillCurrentContext(i);
        if (i % 7 == 0)
            zvStateShareContext(GL_TRUE);
        if (i % 14 == 7)
            zvStateShareContext(GL_FALSE);
        if (i % 4 == 0) {
            zvStateDestroyContext(c);  // while current: the default takes over
        } else {
            zvStateMakeCurrent(nullptr);
            zvStateDestroyContext(c);
        }
        ASSERT_EQ(2, g_cContexts) << "context " << i;
    }
    zvStateMakeCurrent(anchor);
    zvStateShareContext(GL_FALSE);
    zvStateMakeCurrent(nullptr);
    zvStateDestroyContext(anchor);
    EXPECT_EQ(1, g_cContexts);
    watch.check(64 * 1024);
}

// Contexts that leave their shared records holding buffers, records that
// drop those buffers in every way (deleted names, released records, freed
// records), and holders that let go in every order: each detached buffer
// goes with its last holder.
TEST_F(LeaksTest, DetachedBuffersGoWithTheirLastHolder)
{
    constexpr int kRounds = 2000;
    ZVContext *global = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
    zvStateMakeCurrent(global);
    zvStateShareContext(GL_TRUE);
    zvStateMakeCurrent(nullptr);
    HeapWatch watch;
    for (int i = 0; i < kRounds; i++) {
        ZVContext *a = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
        ZVContext *c = zvStateCreateContext(nullptr, VISUAL_RGB, a);
        ASSERT_TRUE(a && c) << "round " << i;
        zvStateMakeCurrent(a);
        fillCurrentContext(i);
        zvStateMakeCurrent(c);
        zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, a->bufferobject.boundPixelUnpack->id);
        zvStateMakeCurrent(a);
        if (i % 2)
            zvStateShareContext(GL_TRUE);
        else
            zvStateShareLists(a, global);
        switch (i % 3) {
        case 0: {
            zvStateMakeCurrent(c);
            const GLuint names[3] = {1, 2, 3};
            zvStateDeleteBuffersARB(3, names);
            zvStateMakeCurrent(nullptr);
            zvStateDestroyContext(c);
            break;
        }
        case 1:
            zvStateDestroyContext(c);  // frees the old record
            break;
        default:
            zvStateShareLists(c, global);  // releases it
            zvStateDestroyContext(c);
            break;
        }
        zvStateMakeCurrent(a);
        if (i % 4 == 0) {
            zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
            zvStatePopClientAttrib();
            zvStateVertexPointer(2, GL_FLOAT, 0, nullptr);
        }
        zvStateMakeCurrent(nullptr);
        zvStateDestroyContext(a);
        ASSERT_EQ(2, g_cContexts) << "round " << i;
    }
    watch.check(64 * 1024);
    zvStateDestroyContext(global);
}

TEST_F(LeaksTest, FiveHundredElevenLiveContextsAndTheNextRefused)
{
    HeapWatch watch;
    {
        std::vector<ZVContext *> live;
        for (int i = 1; i < ZV_MAX_CONTEXTS; i++) {
            ZVContext *c = zvStateCreateContext(nullptr, VISUAL_RGB, live.empty() || i % 3 ? nullptr : live[0]);
            ASSERT_NE(nullptr, c) << "context " << i;
            EXPECT_EQ(i, c->id);
            live.push_back(c);
            zvStateMakeCurrent(c);
            fillCurrentContext(i);
        }
        EXPECT_EQ(ZV_MAX_CONTEXTS, g_cContexts);

        ZVLogCapture log;
        EXPECT_EQ(nullptr, zvStateCreateContext(nullptr, VISUAL_RGB, nullptr));
        EXPECT_TRUE(log.errored("Out of available contexts in zvStateCreateContexts (max 512)"));
        EXPECT_EQ(nullptr, zvStateCreateContextEx(nullptr, VISUAL_RGB, nullptr, 300));
        EXPECT_EQ(ZV_MAX_CONTEXTS, g_cContexts);

        // Freed in an order unlike creation's (5 is prime to 511), some
        // while current.
        for (size_t k = 0; k < live.size(); k++) {
            ZVContext *c = live[(k * 5) % live.size()];
            if (k % 5 == 0)
                zvStateMakeCurrent(c);
            zvStateDestroyContext(c);
        }
        EXPECT_EQ(1, g_cContexts);
        EXPECT_EQ(defaultContext, zvStateGetCurrent());
    }
    watch.check(64 * 1024);
}

// ---------------------------------------------------------------------------
// The same through the array stage: its table grows, reuses entries and
// holds every mirrored context until DestroyContext.

namespace {

GLint nextStageChildId;
GLuint nextStageBuffer;

GLint ZVAPIENTRY childCreateContext(const char *, GLint, GLint) { return ++nextStageChildId; }
void ZVAPIENTRY childGenBuffers(GLsizei n, GLuint *names)
{
    for (GLsizei i = 0; i < n; i++)
        names[i] = ++nextStageBuffer;
}

class LeaksStageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rec.setCountingOnly(true);
        next = zvtest::Recorder::table();
        next.CreateContext = childCreateContext;
        next.GenBuffersARB = childGenBuffers;
        nextStageChildId = 0;
        nextStageBuffer = 0;
        ASSERT_TRUE(loadStage(&stage, SPULoad, &next));
        gl = &array_spu.self;
    }
    void TearDown() override { zvStateDestroy(); }

    // One mirrored context's life: buffers and arrays through the stage's
    // forwarded calls, a draw, pushed levels left on the stack.
    void mirroredContext(GLint id, int variant)
    {
        gl->MakeCurrent(1, 1, id);
        GLuint names[2];
        gl->GenBuffersARB(2, names);
        gl->BindBufferARB(GL_ARRAY_BUFFER_ARB, names[0]);
        gl->BufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof kVertices, kVertices, GL_STATIC_DRAW_ARB);
        gl->VertexPointer(3, GL_FLOAT, 0, nullptr);
        gl->EnableClientState(GL_VERTEX_ARRAY);
        gl->PushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        gl->BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, names[1]);
        gl->BufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, sizeof kIndices, kIndices, GL_STATIC_DRAW_ARB);
        gl->DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        gl->PushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        if (variant % 3 == 0)
            gl->DeleteBuffersARB(1, &names[0]);
        if (variant % 2)
            gl->MakeCurrent(1, 1, 0);
    }

    zvtest::Recorder rec;
    ZVDispatchTable next{};
    LoadedStage stage;
    ZVDispatchTable *gl = nullptr;
};

}  // namespace

TEST_F(LeaksStageTest, TenThousandMirroredContextsGiveBackEverything)
{
    constexpr int kContexts = 10000;
    GLint warm = gl->CreateContext(nullptr, VISUAL_RGB, 0);
    mirroredContext(warm, 0);
    gl->DestroyContext(warm);

    HeapWatch watch;
    std::vector<GLint> live;
    for (int i = 0; i < kContexts; i++) {
        GLint id = gl->CreateContext(nullptr, VISUAL_RGB | VISUAL_DOUBLE, 0);
        ASSERT_NE(0, id) << "context " << i;
        mirroredContext(id, i);
        live.push_back(id);
        // Up to four live at once, the oldest destroyed first.
        if (live.size() > 3) {
            gl->DestroyContext(live.front());
            live.erase(live.begin());
        }
    }
    for (GLint id : live)
        gl->DestroyContext(id);
    EXPECT_EQ(2, g_cContexts);
    EXPECT_LE(array_spu.numContexts, 4);
    watch.check(64 * 1024);
}

TEST_F(LeaksStageTest, FullTableRefusesAndGivesBack)
{
    HeapWatch watch;
    {
        ZVLogCapture log;
        std::vector<GLint> live;
        // The state tracker's default context and the stage's own take two ids.
        for (int i = 0; i < ZV_MAX_CONTEXTS - 2; i++) {
            GLint id = gl->CreateContext(nullptr, VISUAL_RGB, 0);
            ASSERT_NE(0, id) << "context " << i;
            mirroredContext(id, 1);
            live.push_back(id);
        }
        EXPECT_EQ(0, gl->CreateContext(nullptr, VISUAL_RGB, 0));
        EXPECT_TRUE(log.errored("Out of available contexts in zvStateCreateContexts (max 512)"));
        for (GLint id : live)
            gl->DestroyContext(id);
        EXPECT_EQ(2, g_cContexts);
    }
    watch.check(64 * 1024);
}
