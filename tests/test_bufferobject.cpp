// Buffer objects: names and records, bindings, contents and mapping, the
// queries, deletion across contexts, leaving a shared record, and the diff
// and switch on a recording dispatch table.
#include "log_capture.h"
#include "recording_table.h"
#include "zv_state.h"

#include "scoped_env.h"

#include "bit_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using zvtest::Recorder;

namespace {

std::string hex(const void *p)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return buf;
}

const char kVBO[] = "GL_ARB_multitexture GL_ARB_vertex_buffer_object";

// A fresh state tracker with a recording diff table (whose GetString names
// the buffer-object extension), error texts switched on, and two contexts
// that share their objects.
class BufferObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvStateInit();
        zvBufferObjectResetSupportProbe();
        table = Recorder::table();
        zvStateDiffAPI(&table);
        rec.setReturn(ZV_SLOT_GetString, reinterpret_cast<const GLubyte *>(kVBO));
        a = zvStateCreateContext(nullptr, 0, nullptr);
        b = zvStateCreateContext(nullptr, 0, a);
        zvStateSetCurrent(a);
    }
    void TearDown() override
    {
        zvStateDestroy();
        while (ZVCopyListNode *node = table.copies) {  // the diff table's entry
            table.copies = node->next;
            zvFree(node);
        }
        zvBufferObjectResetSupportProbe();
    }

    // Brings every binding bit of ctx up to date, as a diff onto itself does.
    void settle(ZVContext *ctx) { zvStateBufferObjectDiff(&stateBits->bufferobject, ctx->bitId, ctx, ctx); }

    // A named buffer bound to target in the current context, with contents.
    ZVBufferObject *makeBuffer(GLenum target, GLuint name, const std::vector<uint8_t> &bytes)
    {
        zvStateRegBuffers(1, &name);
        zvStateBindBufferARB(target, name);
        zvStateBufferDataARB(target, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_DYNAMIC_DRAW_ARB);
        return bound(GetCurrentContext(), target);
    }

    static ZVBufferObject *bound(ZVContext *ctx, GLenum target)
    {
        return zvStateGetBoundBufferObject(target, &ctx->bufferobject);
    }

    static ZVBufferObject *record(ZVContext *ctx, GLuint name)
    {
        return static_cast<ZVBufferObject *>(zvHashtableSearch(ctx->shared->bufferTable, name));
    }

    // Runs call and expects exactly the GL error `error` with the message text.
    void expectError(GLenum error, const std::string &message, const std::function<void()> &call)
    {
        ZVLogCapture log;
        call();
        EXPECT_EQ(error, zvStateGetError()) << message;
        EXPECT_EQ(1u, log.count(ZV_LOG_WARNING, ": " + message + "\n")) << message;
    }

    ScopedEnv debugEnv{"ZV_DEBUG", "1"};
    Recorder rec;
    ZVDispatchTable table{};
    ZVContext *a = nullptr;
    ZVContext *b = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// Initial state, names and binding.

TEST_F(BufferObjectTest, InitPointsEveryBindingAtTheDefaultObject)
{
    ZVBufferObjectState *s = &a->bufferobject;
    ASSERT_NE(nullptr, s->defaultObject);
    EXPECT_TRUE(s->keepData);
    EXPECT_EQ(5u + ZVSTATECLIENT_MAX_VERTEXARRAYS, s->defaultObject->refCount);  // and one per client array
    EXPECT_EQ(0u, s->defaultObject->id);
    EXPECT_EQ(0u, s->defaultObject->hwid);
    EXPECT_EQ(GLenum(GL_STATIC_DRAW_ARB), s->defaultObject->usage);
    EXPECT_EQ(GLenum(GL_READ_WRITE_ARB), s->defaultObject->access);
    for (GLenum t : {GL_ARRAY_BUFFER_ARB, GL_ELEMENT_ARRAY_BUFFER_ARB, GL_PIXEL_PACK_BUFFER_ARB,
                     GL_PIXEL_UNPACK_BUFFER_ARB}) {
        EXPECT_EQ(s->defaultObject, bound(a, t));
        EXPECT_FALSE(zvStateIsBufferBound(t));
    }
    EXPECT_EQ(nullptr, zvStateGetBoundBufferObject(GL_TEXTURE_2D, s));
    EXPECT_FALSE(zvStateIsBufferBoundForCtx(a, GL_TEXTURE_2D));
    ZVBufferObjectBits *bb = &stateBits->bufferobject;
    for (const uint32_t *bits : {bb->dirty, bb->arrayBindingBit, bb->elementBindingBit, bb->packBindingBit,
                                 bb->unpackBindingBit})
        EXPECT_TRUE(zvBitsTest(bits, a->id) && zvBitsTest(bits, b->id) && zvBitsTest(bits, 0));
}

TEST_F(BufferObjectTest, GeneratedAndRegisteredNamesBecomeRecordsAtTheFirstBind)
{
    GLuint names[3] = {};
    zvStateGenBuffersARB(3, names);
    EXPECT_EQ(1u, names[0]);
    EXPECT_EQ(2u, names[1]);
    EXPECT_EQ(3u, names[2]);
    EXPECT_TRUE(zvStateIsBufferARB(2));  // generated, never bound
    EXPECT_FALSE(zvStateIsBufferARB(0));
    EXPECT_FALSE(zvStateIsBufferARB(9));
    EXPECT_EQ(nullptr, record(a, 2));

    // A name never generated binds too: the bind takes it into use.
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 12);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    ASSERT_NE(nullptr, record(a, 12));
    EXPECT_EQ(12u, record(a, 12)->hwid);
    EXPECT_TRUE(zvStateIsBufferARB(12));

    GLuint reg = 9;
    zvStateRegBuffers(1, &reg);
    for (GLuint name : {2u, 9u}) {
        zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
        ZVBufferObject *obj = record(a, name);
        ASSERT_NE(nullptr, obj);
        EXPECT_EQ(obj, bound(a, GL_ARRAY_BUFFER_ARB));
        EXPECT_EQ(name, obj->id);
        EXPECT_EQ(name, obj->hwid);
        EXPECT_EQ(GLenum(GL_STATIC_DRAW_ARB), obj->usage);
        EXPECT_EQ(GLenum(GL_READ_WRITE_ARB), obj->access);
        EXPECT_EQ(0, obj->size);
        EXPECT_EQ(nullptr, obj->data);
        EXPECT_EQ(2u, obj->refCount);  // creation + the binding
        EXPECT_TRUE(zvBitsTest(obj->usedBy, a->id));
        EXPECT_FALSE(zvBitsTest(obj->usedBy, b->id));
        EXPECT_TRUE(zvStateIsBufferBound(GL_ARRAY_BUFFER_ARB));
    }
    EXPECT_EQ(1u, record(a, 2)->refCount);  // rebinding dropped the reference
    EXPECT_TRUE(zvtestAllBut(stateBits->bufferobject.arrayBindingBit, a->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->bufferobject.dirty, a->id));
    EXPECT_FALSE(record(a, 9)->packBound);
    zvStateBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 9);
    EXPECT_TRUE(record(a, 9)->packBound);
    EXPECT_EQ(9u, zvStateGetBufferHWID(9));
    EXPECT_EQ(0u, zvStateGetBufferHWID(5));

    // The other context of the share group sees the same record.
    zvStateSetCurrent(b);
    zvStateBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 9);
    EXPECT_EQ(record(a, 9), bound(b, GL_ELEMENT_ARRAY_BUFFER_ARB));
    EXPECT_TRUE(zvBitsTest(record(a, 9)->usedBy, b->id));

    // Name 0 is the context's own default object again.
    zvStateBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    EXPECT_EQ(b->bufferobject.defaultObject, bound(b, GL_ELEMENT_ARRAY_BUFFER_ARB));
}

TEST_F(BufferObjectTest, NamesComeFromTheSharedTableOnly)
{
    GLuint n = 0;
    zvStateGenBuffersARB(1, &n);
    zvStateSetCurrent(b);
    GLuint m = 0;
    zvStateGenBuffersARB(1, &m);
    EXPECT_EQ(n + 1, m);  // b shares a's table

    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(c);
    EXPECT_FALSE(zvStateIsBufferARB(n));
    // Bound there, the name makes a record of c's own table.
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, n);
    EXPECT_NE(nullptr, record(c, n));
    EXPECT_EQ(nullptr, record(a, n));  // a's table holds no record of it
}

TEST_F(BufferObjectTest, HWIDToIDTakesTheMatchingRecord)
{
    ZVBufferObject *obj = makeBuffer(GL_ARRAY_BUFFER_ARB, 4, {1, 2});
    EXPECT_EQ(4u, zvStateBufferHWIDtoID(4));
    EXPECT_EQ(77u, zvStateBufferHWIDtoID(77));  // no record: the number itself
    obj->hwid = 77;
    EXPECT_EQ(4u, zvStateBufferHWIDtoID(77));
    EXPECT_EQ(77u, zvStateGetBufferHWID(4));
}

// ---------------------------------------------------------------------------
// Errors.

TEST_F(BufferObjectTest, EveryEntryPointRefusesBeginEnd)
{
    GLuint name = 1;
    GLint iv = 0;
    GLvoid *pv = nullptr;
    uint8_t bytes[4] = {};
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"glBindBufferARB called in begin/end", [] { zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 0); }},
        {"glIsBufferARB called in begin/end", [] { EXPECT_FALSE(zvStateIsBufferARB(1)); }},
        {"glDeleteBuffersARB called in Begin/End", [&] { zvStateDeleteBuffersARB(1, &name); }},
        {"glBufferDataARB called in begin/end",
         [&] { zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, 4, bytes, GL_STATIC_DRAW_ARB); }},
        {"glBufferSubDataARB called in begin/end",
         [&] { zvStateBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, 4, bytes); }},
        {"glGetBufferSubDataARB called in begin/end",
         [&] { zvStateGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, 4, bytes); }},
        {"glMapBufferARB called in begin/end",
         [] { EXPECT_EQ(nullptr, zvStateMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_WRITE_ARB)); }},
        {"glUnmapBufferARB called in begin/end", [] { EXPECT_FALSE(zvStateUnmapBufferARB(GL_ARRAY_BUFFER_ARB)); }},
        {"glGetBufferParameterivARB called in begin/end",
         [&] { zvStateGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &iv); }},
        {"glGetBufferPointervARB called in begin/end",
         [&] { zvStateGetBufferPointervARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_MAP_POINTER_ARB, &pv); }},
    };
    ZVBufferObject *obj = makeBuffer(GL_ARRAY_BUFFER_ARB, 1, {1, 2, 3, 4});
    for (const auto &c : cases)
        expectError(GL_INVALID_OPERATION, c.first, [&] {
            a->current.insideBeginEnd = GL_TRUE;
            c.second();
            a->current.insideBeginEnd = GL_FALSE;
        });
    EXPECT_EQ(obj, record(a, 1));
    EXPECT_EQ(obj, bound(a, GL_ARRAY_BUFFER_ARB));
    EXPECT_EQ(1, static_cast<uint8_t *>(obj->data)[0]);
}

static int g_flushes;
static void countFlush(void *) { g_flushes++; }

TEST_F(BufferObjectTest, BindTestsBeginEndBeforeTheFlushAndTheOthersAfter)
{
    zvStateFlushFunc(countFlush);
    g_flushes = 0;
    a->current.insideBeginEnd = GL_TRUE;
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    EXPECT_EQ(0, g_flushes);
    zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, 0, nullptr, GL_STATIC_DRAW_ARB);
    EXPECT_EQ(1, g_flushes);
    a->current.insideBeginEnd = GL_FALSE;
    zvStateGetError();
}

TEST_F(BufferObjectTest, TargetUsageAccessAndPnameErrors)
{
    uint8_t bytes[8] = {};
    GLint iv = -5;
    GLvoid *pv = bytes;
    makeBuffer(GL_ARRAY_BUFFER_ARB, 1, {1, 2, 3, 4});
    const GLenum bad = GL_TEXTURE_2D;
    struct Case {
        GLenum error;
        const char *message;
        std::function<void()> call;
    };
    const Case cases[] = {
        {GL_INVALID_ENUM, "glBindBufferARB(target)", [] { zvStateBindBufferARB(bad, 1); }},
        {GL_INVALID_VALUE, "glDeleteBuffersARB(n < 0)", [] { zvStateDeleteBuffersARB(-1, nullptr); }},
        {GL_INVALID_VALUE, "glBufferDataARB(size < 0)",
         [&] { zvStateBufferDataARB(bad, -1, bytes, GL_STATIC_DRAW_ARB); }},
        {GL_INVALID_ENUM, "glBufferDataARB(usage)",
         [&] { zvStateBufferDataARB(bad, 4, bytes, GL_STREAM_COPY_ARB + 1); }},
        {GL_INVALID_ENUM, "glBufferDataARB(usage)",
         [&] { zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, 4, bytes, GL_STATIC_COPY_ARB + 1); }},
        {GL_INVALID_ENUM, "glBufferDataARB(usage)",
         [&] { zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, 4, bytes, GL_ARRAY_BUFFER_ARB); }},
        {GL_INVALID_ENUM, "glBufferDataARB(target)",
         [&] { zvStateBufferDataARB(bad, 4, bytes, GL_STATIC_DRAW_ARB); }},
        {GL_INVALID_ENUM, "glBufferSubDataARB(target)", [&] { zvStateBufferSubDataARB(bad, 0, 1, bytes); }},
        {GL_INVALID_ENUM, "glGetBufferSubDataARB(target)", [&] { zvStateGetBufferSubDataARB(bad, 0, 1, bytes); }},
        {GL_INVALID_ENUM, "glMapBufferARB(target)", [] { zvStateMapBufferARB(bad, GL_READ_ONLY_ARB); }},
        {GL_INVALID_ENUM, "glMapBufferARB(access)",
         [] { EXPECT_EQ(nullptr, zvStateMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_STATIC_DRAW_ARB)); }},
        {GL_INVALID_ENUM, "glUnmapBufferARB(target)", [] { zvStateUnmapBufferARB(bad); }},
        {GL_INVALID_OPERATION, "glUnmapBufferARB",
         [] { EXPECT_FALSE(zvStateUnmapBufferARB(GL_ARRAY_BUFFER_ARB)); }},  // not mapped
        {GL_INVALID_ENUM, "glGetBufferParameterivARB(target)",
         [&] { zvStateGetBufferParameterivARB(bad, GL_BUFFER_SIZE_ARB, &iv); }},
        {GL_INVALID_ENUM, "glGetBufferParameterivARB(pname)",
         [&] { zvStateGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_MAP_POINTER_ARB, &iv); }},
        {GL_INVALID_ENUM, "glGetBufferPointervARB(target)",
         [&] { zvStateGetBufferPointervARB(bad, GL_BUFFER_MAP_POINTER_ARB, &pv); }},
        {GL_INVALID_ENUM, "glGetBufferPointervARB(pname)",
         [&] { zvStateGetBufferPointervARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &pv); }},
    };
    for (const Case &c : cases)
        expectError(c.error, c.message, c.call);
    EXPECT_EQ(-5, iv);
    EXPECT_EQ(static_cast<GLvoid *>(bytes), pv);
    EXPECT_EQ(4, bound(a, GL_ARRAY_BUFFER_ARB)->size);
    EXPECT_EQ(GLenum(GL_DYNAMIC_DRAW_ARB), bound(a, GL_ARRAY_BUFFER_ARB)->usage);
}

TEST_F(BufferObjectTest, TheDefaultObjectRefusesContentsAndMapping)
{
    uint8_t bytes[4] = {};
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"glBufferDataARB", [&] { zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, 4, bytes, GL_STATIC_DRAW_ARB); }},
        {"glBufferSubDataARB", [&] { zvStateBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, 0, bytes); }},
        {"glGetBufferSubDataARB", [&] { zvStateGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, 0, bytes); }},
        {"glMapBufferARB", [] { EXPECT_EQ(nullptr, zvStateMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_ONLY_ARB)); }},
        {"glUnmapBufferARB", [] { EXPECT_FALSE(zvStateUnmapBufferARB(GL_ARRAY_BUFFER_ARB)); }},
    };
    for (const auto &[message, call] : cases)
        expectError(GL_INVALID_OPERATION, message, call);
    EXPECT_EQ(0, a->bufferobject.defaultObject->size);
    EXPECT_EQ(nullptr, a->bufferobject.defaultObject->data);

    // The queries answer for the default object.
    GLint iv = -1;
    zvStateGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_USAGE_ARB, &iv);
    EXPECT_EQ(GL_STATIC_DRAW_ARB, iv);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
}

// ---------------------------------------------------------------------------
// Contents.

TEST_F(BufferObjectTest, SubDataRangeEndsExactlyAtTheSize)
{
    ZVBufferObject *obj = makeBuffer(GL_ARRAY_BUFFER_ARB, 1, {0, 0, 0, 0, 0, 0, 0, 0});
    const uint8_t src[4] = {9, 8, 7, 6};
    zvStateBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 4, 4, src);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    uint8_t back[8] = {};
    zvStateGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, 8, back);
    EXPECT_EQ(0, std::memcmp(back, "\0\0\0\0\x09\x08\x07\x06", 8));
    EXPECT_EQ(0, obj->dirtyOffset);
    EXPECT_EQ(8, obj->dirtySize);

    // One byte past the end, negative values, and ranges that only fit when
    // the sum wraps in 32 or 64 bits.
    struct Range {
        GLintptr offset;
        GLsizeiptr size;
    };
    constexpr GLintptr kMax = std::numeric_limits<GLintptr>::max();
    const Range bad[] = {
        {5, 4},
        {8, 1},
        {-1, 1},
        {0, -1},
#if UINTPTR_MAX > 0xffffffffu
        {GLintptr(1) << 32, 4},
        {4, (GLsizeiptr(1) << 32) - 4 + 1},
#endif
        {kMax, kMax},
        {kMax, 1},
        {4, kMax - 3},
    };
    for (const Range &r : bad) {
        expectError(GL_INVALID_OPERATION, "glBufferSubDataARB(bad offset and/or size)",
                    [&] { zvStateBufferSubDataARB(GL_ARRAY_BUFFER_ARB, r.offset, r.size, src); });
        expectError(GL_INVALID_OPERATION, "glGetBufferSubDataARB(bad offset and/or size)",
                    [&] { zvStateGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, r.offset, r.size, back); });
    }
    zvStateGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 8, 0, back);  // empty range at the end
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
}

TEST_F(BufferObjectTest, BufferDataKeepsACopyOfExactlyTheSize)
{
    ZVBufferObject *obj = makeBuffer(GL_ARRAY_BUFFER_ARB, 1, {1, 2, 3});
    ASSERT_NE(nullptr, obj->data);
    EXPECT_EQ(3, obj->size);
    EXPECT_TRUE(zvtestAllBut(obj->dataDirty, a->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->bufferobject.dirty, a->id));

    // No source: an uninitialised store of the new size.
    zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, 64, nullptr, GL_STREAM_READ_ARB);
    EXPECT_EQ(64, obj->size);
    EXPECT_EQ(GLenum(GL_STREAM_READ_ARB), obj->usage);
    ASSERT_NE(nullptr, obj->data);
    const uint8_t tail[4] = {5, 5, 5, 5};
    zvStateBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 60, 4, tail);  // inside the new copy
    EXPECT_EQ(5, static_cast<uint8_t *>(obj->data)[63]);

    // Without keepData the copy, once made, is renewed at the new size, so
    // that a later write always lands inside it.
    a->bufferobject.keepData = GL_FALSE;
    zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, 128, nullptr, GL_STATIC_DRAW_ARB);
    ASSERT_NE(nullptr, obj->data);
    EXPECT_EQ(128, obj->size);
    uint8_t block[16];
    std::memset(block, 7, sizeof block);
    zvStateBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 112, 16, block);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(7, static_cast<uint8_t *>(obj->data)[127]);

    // A buffer that never had a copy gets none from such a context.
    GLuint two = 2;
    zvStateRegBuffers(1, &two);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 2);
    zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, 128, nullptr, GL_STATIC_DRAW_ARB);
    EXPECT_EQ(nullptr, bound(a, GL_ARRAY_BUFFER_ARB)->data);
    EXPECT_EQ(128, bound(a, GL_ARRAY_BUFFER_ARB)->size);
    zvStateBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 112, 16, block);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    uint8_t back[4] = {1, 1, 1, 1};
    zvStateGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, 4, back);  // nothing to read
    EXPECT_EQ(1, back[0]);
    EXPECT_EQ(nullptr, zvStateMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_ONLY_ARB));
}

TEST_F(BufferObjectTest, SubDataGrowsTheChangedRange)
{
    ZVBufferObject *obj = makeBuffer(GL_ARRAY_BUFFER_ARB, 1, std::vector<uint8_t>(16));
    obj->dirtyOffset = 4;  // as left by an earlier partial change
    obj->dirtySize = 2;
    const uint8_t src[4] = {};
    zvStateBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 8, 4, src);
    EXPECT_EQ(4, obj->dirtyOffset);
    EXPECT_EQ(8, obj->dirtySize);
    zvStateBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 6, 1, src);  // inside: unchanged
    EXPECT_EQ(4, obj->dirtyOffset);
    EXPECT_EQ(8, obj->dirtySize);
    zvStateBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 1, 2, src);  // before: the start moves
    EXPECT_EQ(1, obj->dirtyOffset);
    EXPECT_EQ(11, obj->dirtySize);
}

TEST_F(BufferObjectTest, ReadOnlyAndWriteMaps)
{
    ZVBufferObject *obj = makeBuffer(GL_ARRAY_BUFFER_ARB, 1, {1, 2, 3, 4});
    zvBitsClearDirty(obj->dataDirty, b->negBitId);  // b has seen the contents

    auto *p = static_cast<uint8_t *>(zvStateMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_ONLY_ARB));
    ASSERT_EQ(obj->data, p);
    GLint iv = 0;
    GLvoid *pv = nullptr;
    zvStateGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_MAPPED_ARB, &iv);
    EXPECT_EQ(1, iv);
    zvStateGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_ACCESS_ARB, &iv);
    EXPECT_EQ(GL_READ_ONLY_ARB, iv);
    zvStateGetBufferPointervARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_MAP_POINTER_ARB, &pv);
    EXPECT_EQ(p, pv);
    uint8_t src[1] = {};
    expectError(GL_INVALID_OPERATION, "glBufferDataARB(buffer is mapped)",
                [&] { zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, 1, src, GL_STATIC_DRAW_ARB); });
    expectError(GL_INVALID_OPERATION, "glBufferSubDataARB(buffer is mapped)",
                [&] { zvStateBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, 1, src); });
    expectError(GL_INVALID_OPERATION, "glGetBufferSubDataARB(buffer is mapped)",
                [&] { zvStateGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, 1, src); });
    EXPECT_TRUE(zvStateUnmapBufferARB(GL_ARRAY_BUFFER_ARB));
    EXPECT_EQ(nullptr, obj->mappedPointer);
    EXPECT_FALSE(zvBitsTest(obj->dataDirty, b->id));  // a read-only map marks nothing

    // Mapping again is no error and only changes the access.
    EXPECT_EQ(obj->data, zvStateMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_ONLY_ARB));
    p = static_cast<uint8_t *>(zvStateMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB));
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(GLenum(GL_WRITE_ONLY_ARB), obj->access);
    p[3] = 40;
    obj->dirtySize = 0;
    EXPECT_TRUE(zvStateUnmapBufferARB(GL_ARRAY_BUFFER_ARB));
    EXPECT_TRUE(zvtestAllBut(obj->dataDirty, a->id));
    EXPECT_EQ(0, obj->dirtyOffset);
    EXPECT_EQ(4, obj->dirtySize);
    zvStateGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_MAPPED_ARB, &iv);
    EXPECT_EQ(0, iv);
    zvStateGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &iv);
    EXPECT_EQ(4, iv);
    uint8_t back[4] = {};
    zvStateGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, 4, back);
    EXPECT_EQ(40, back[3]);
}

TEST_F(BufferObjectTest, LargeSizesReadAsTheLargestInteger)
{
    ZVBufferObject *obj = makeBuffer(GL_ARRAY_BUFFER_ARB, 1, {1});
    // Beyond the largest GLint where GLsizeiptr is wider.
    obj->size = std::numeric_limits<GLsizeiptr>::max();
    GLint iv = 0;
    zvStateGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &iv);
    EXPECT_EQ(INT32_MAX, iv);
    obj->size = 1;
}

// ---------------------------------------------------------------------------
// Deletion and leaving a shared record.

// Deleting resets the deleting context's own references only; every other
// context keeps the object, detached from the table, until it lets go.
TEST_F(BufferObjectTest, DeleteResetsTheCurrentContextOnlyAndOthersKeepTheObject)
{
    zvStateSetCurrent(b);
    ZVBufferObject *obj = makeBuffer(GL_ARRAY_BUFFER_ARB, 5, {1, 2, 3, 4});
    zvStateBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 5);
    zvStateVertexPointer(3, GL_FLOAT, 0, reinterpret_cast<const GLvoid *>(8));
    zvStatePushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);  // the saved arrays hold it too
    zvStateSetCurrent(a);
    zvStateBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 5);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 5);
    zvStateColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
    zvStatePushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    const uint32_t aDefault = a->bufferobject.defaultObject->refCount;
    const uint32_t bDefault = b->bufferobject.defaultObject->refCount;
    for (const uint32_t *bits : {stateBits->bufferobject.dirty, stateBits->bufferobject.elementBindingBit})
        zvBitsClearDirty(const_cast<uint32_t *>(bits), a->negBitId);
    zvBitsClear(stateBits->bufferobject.elementBindingBit, b->id);

    zvStateDeleteBuffersARB(1, std::vector<GLuint>{5}.data());
    EXPECT_EQ(nullptr, record(a, 5));
    EXPECT_FALSE(zvStateIsBufferARB(5));
    // a lets go: its pack binding, its colour array and the saved one.
    EXPECT_EQ(a->bufferobject.defaultObject, a->bufferobject.boundPixelPack);
    EXPECT_EQ(a->bufferobject.defaultObject, a->client.array.colorArray.buffer);
    EXPECT_EQ(a->bufferobject.defaultObject, a->client.savedArrays[0].colorArray.buffer);
    EXPECT_EQ(aDefault + 3, a->bufferobject.defaultObject->refCount);
    EXPECT_TRUE(zvtestAllBut(stateBits->bufferobject.packBindingBit, a->id));
    // b keeps its bindings and arrays, and the contents, on the detached object.
    EXPECT_TRUE(obj->detached);
    EXPECT_EQ(obj, b->bufferobject.boundArray);
    EXPECT_EQ(obj, b->bufferobject.boundElementArray);
    EXPECT_EQ(obj, b->client.array.vertexArray.buffer);
    EXPECT_EQ(obj, b->client.savedArrays[0].vertexArray.buffer);
    EXPECT_EQ(4u, obj->refCount);
    EXPECT_EQ(3, static_cast<const uint8_t *>(obj->data)[2]);
    EXPECT_EQ(bDefault, b->bufferobject.defaultObject->refCount);
    EXPECT_FALSE(zvBitsTest(stateBits->bufferobject.elementBindingBit, b->id));

    // b lets go one holder at a time; the last one frees the object.
    zvStateSetCurrent(b);
    zvStateBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    zvStateVertexPointer(3, GL_FLOAT, 0, nullptr);
    EXPECT_EQ(1u, obj->refCount);
    zvStatePopClientAttrib();  // the saved arrays come back on it
    EXPECT_EQ(obj, b->client.array.vertexArray.buffer);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);  // the pop bound name 5, a new buffer, again
    zvStateVertexPointer(3, GL_FLOAT, 0, nullptr);  // frees it
    EXPECT_EQ(b->bufferobject.defaultObject, b->client.array.vertexArray.buffer);
}

TEST_F(BufferObjectTest, DeleteSkipsNamesWithoutRecords)
{
    GLuint names[2] = {};
    zvStateGenBuffersARB(2, names);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, names[1]);
    const GLuint del[3] = {0, names[0], 77};
    zvStateDeleteBuffersARB(3, del);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_TRUE(zvStateIsBufferARB(names[0]));  // the key stays in use
    EXPECT_NE(nullptr, record(a, names[1]));
}

// A context leaving its shared record keeps every reference; the record
// releases it from the objects (usedBy), and an object nobody else on the
// record used leaves the table but lives on, detached, for its holders.
TEST_F(BufferObjectTest, LeavingTheSharedRecordKeepsItsReferences)
{
    ZVBufferObject *obj = makeBuffer(GL_ARRAY_BUFFER_ARB, 2, {1, 2});
    zvStateSetCurrent(b);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 2);
    zvStateBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, 2);
    zvStateVertexPointer(2, GL_FLOAT, 0, nullptr);
    zvStatePushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    ZVBufferObject *onlyB = makeBuffer(GL_PIXEL_PACK_BUFFER_ARB, 3, {3});
    const uint32_t refs = obj->refCount;
    const uint32_t bDefault = b->bufferobject.defaultObject->refCount;
    ZVSharedState *old = b->shared;

    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateShareLists(b, c);
    EXPECT_EQ(c->shared, b->shared);
    EXPECT_EQ(refs, obj->refCount);
    EXPECT_EQ(bDefault, b->bufferobject.defaultObject->refCount);
    EXPECT_EQ(obj, b->bufferobject.boundArray);
    EXPECT_EQ(obj, b->bufferobject.boundPixelUnpack);
    EXPECT_EQ(obj, b->client.array.vertexArray.buffer);
    EXPECT_EQ(obj, b->client.savedArrays[0].vertexArray.buffer);
    EXPECT_FALSE(zvBitsTest(obj->usedBy, b->id));
    EXPECT_EQ(obj, record(a, 2));  // a still uses it
    EXPECT_FALSE(obj->detached);
    // Only b used buffer 3: the old record let go of it, b holds it on.
    EXPECT_EQ(onlyB, b->bufferobject.boundPixelPack);
    EXPECT_EQ(nullptr, zvHashtableSearch(old->bufferTable, 3));
    EXPECT_TRUE(onlyB->detached);
    EXPECT_EQ(1u, onlyB->refCount);
    EXPECT_EQ(3, static_cast<uint8_t *>(onlyB->data)[0]);

    // Destroying b gives back its references; a's record keeps buffer 2.
    zvStateSetCurrent(a);
    zvStateDestroyContext(b);
    EXPECT_EQ(refs - 4, obj->refCount);
    EXPECT_EQ(obj, record(a, 2));
}

// ---------------------------------------------------------------------------
// Diff and switch.

TEST_F(BufferObjectTest, DiffFollowsTheToContextWithinTheSharedRecord)
{
    settle(a);
    settle(b);
    zvStateSetCurrent(b);
    ZVBufferObject *obj = makeBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, 1, {1, 2, 3, 4});
    const uint32_t refs = obj->refCount;
    rec.clear();

    zvStateBufferObjectDiff(&stateBits->bufferobject, a->bitId, a, b);
    EXPECT_EQ((std::vector<std::string>{"BindBufferARB(0x8893,1)",
                                        "BufferDataARB(0x8893,4," + hex(obj->data) + ",0x88e8)"}),
              rec.texts());
    EXPECT_EQ(obj, a->bufferobject.boundElementArray);
    EXPECT_EQ(refs + 1, obj->refCount);
    EXPECT_TRUE(zvBitsTest(obj->usedBy, a->id));
    EXPECT_FALSE(zvBitsTest(stateBits->bufferobject.elementBindingBit, a->id));
    EXPECT_FALSE(zvBitsTest(obj->dataDirty, a->id));
    EXPECT_TRUE(zvBitsTest(stateBits->bufferobject.dirty, a->id));  // the group never clears it

    rec.clear();
    zvStateBufferObjectDiff(&stateBits->bufferobject, a->bitId, a, b);
    EXPECT_TRUE(rec.texts().empty());

    // Back to name 0: the from-context takes its own default object.
    zvStateBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    zvStateBufferObjectDiff(&stateBits->bufferobject, a->bitId, a, b);
    EXPECT_EQ(std::vector<std::string>{"BindBufferARB(0x8893,0)"}, rec.texts());
    EXPECT_EQ(a->bufferobject.defaultObject, a->bufferobject.boundElementArray);
    EXPECT_EQ(refs - 1, obj->refCount);  // neither a nor b holds it now
}

TEST_F(BufferObjectTest, DiffNeverStoresAnotherNamespacesObjects)
{
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);  // its own names
    settle(a);
    settle(c);
    zvStateSetCurrent(c);
    ZVBufferObject *cObj = makeBuffer(GL_ARRAY_BUFFER_ARB, 1, {1, 2});
    ZVBufferObject *cTwo = makeBuffer(GL_PIXEL_PACK_BUFFER_ARB, 2, {3});
    zvStateSetCurrent(a);
    ZVBufferObject *aTwo = makeBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, 2, {4});
    zvStateBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    const uint32_t aTwoRefs = aTwo->refCount;
    rec.clear();

    zvStateBufferObjectDiff(&stateBits->bufferobject, a->bitId, a, c);
    EXPECT_EQ((std::vector<std::string>{"BindBufferARB(0x8892,1)", "BufferDataARB(0x8892,2," + hex(cObj->data) +
                                                                       ",0x88e8)",
                                        "BindBufferARB(0x88eb,2)", "BufferDataARB(0x88eb,1," + hex(cTwo->data) +
                                                                       ",0x88e8)"}),
              rec.texts());
    // a has no record 1: it keeps its own default object and compares again
    // next time. Its own record 2 stands for c's buffer 2.
    EXPECT_EQ(a->bufferobject.defaultObject, a->bufferobject.boundArray);
    EXPECT_TRUE(zvBitsTest(stateBits->bufferobject.arrayBindingBit, a->id));
    EXPECT_EQ(aTwo, a->bufferobject.boundPixelPack);
    EXPECT_EQ(aTwoRefs + 1, aTwo->refCount);
    EXPECT_FALSE(zvBitsTest(stateBits->bufferobject.packBindingBit, a->id));
    EXPECT_FALSE(zvBitsTest(cObj->usedBy, a->id));

    rec.clear();
    zvStateBufferObjectDiff(&stateBits->bufferobject, a->bitId, a, c);
    EXPECT_EQ(std::vector<std::string>{"BindBufferARB(0x8892,1)"}, rec.texts());

    // A record of the same name under another hardware name does not stand for it.
    aTwo->hwid = 20;
    zvBitsSet(stateBits->bufferobject.packBindingBit, a->id);
    zvStateSetCurrent(c);
    zvStateBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
    zvStateBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 2);
    rec.clear();
    zvStateBufferObjectDiff(&stateBits->bufferobject, a->bitId, a, c);
    EXPECT_EQ((std::vector<std::string>{"BindBufferARB(0x8892,1)", "BindBufferARB(0x88eb,2)"}), rec.texts());
    EXPECT_EQ(a->bufferobject.defaultObject, a->bufferobject.boundPixelPack);
    EXPECT_TRUE(zvBitsTest(stateBits->bufferobject.packBindingBit, a->id));

    // Destroying c leaves nothing of it in a.
    zvStateDestroyContext(c);
    for (ZVBufferObject *ref : {a->bufferobject.boundArray, a->bufferobject.boundElementArray,
                                a->bufferobject.boundPixelPack, a->bufferobject.boundPixelUnpack})
        EXPECT_TRUE(ref == a->bufferobject.defaultObject || ref == record(a, ref->id));
}

TEST_F(BufferObjectTest, SwitchLeavesFromAndMarksEveryone)
{
    settle(a);
    settle(b);
    // a writes buffer 1 and binds it for elements; b binds it for arrays.
    ZVBufferObject *obj = makeBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, 1, {1, 2, 3});
    zvStateSetCurrent(b);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 1);
    zvStateSetCurrent(a);
    zvStateBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, 1);
    rec.clear();

    zvStateBufferObjectSwitch(&stateBits->bufferobject, b->bitId, a, b);
    // Array: b's own bind cleared b's bit. Its data is out of date for b.
    // Element and unpack: a's binds marked b.
    EXPECT_EQ((std::vector<std::string>{"BufferDataARB(0x8892,3," + hex(obj->data) + ",0x88e8)",
                                        "BindBufferARB(0x8893,0)", "BindBufferARB(0x88ec,0)"}),
              rec.texts());
    EXPECT_EQ(obj, a->bufferobject.boundElementArray);  // from is never written
    EXPECT_EQ(obj, a->bufferobject.boundPixelUnpack);
    EXPECT_TRUE(zvtestAllBut(obj->dataDirty, b->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->bufferobject.elementBindingBit, b->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->bufferobject.unpackBindingBit, b->id));
    EXPECT_TRUE(zvBitsTest(stateBits->bufferobject.dirty, b->id));  // filled; the group never clears it
    EXPECT_FALSE(zvBitsTest(stateBits->bufferobject.packBindingBit, b->id));

    // Back to a: the filled bits make a compare again.
    rec.clear();
    zvStateBufferObjectSwitch(&stateBits->bufferobject, a->bitId, b, a);
    EXPECT_EQ((std::vector<std::string>{"BindBufferARB(0x8892,0)", "BindBufferARB(0x8893,1)",
                                        "BufferDataARB(0x8893,3," + hex(obj->data) + ",0x88e8)",
                                        "BindBufferARB(0x88ec,1)"}),
              rec.texts());
}

TEST_F(BufferObjectTest, WriteMapsAndPartialChangesReachTheNextDiff)
{
    settle(a);
    settle(b);
    zvStateSetCurrent(b);
    ZVBufferObject *obj = makeBuffer(GL_ARRAY_BUFFER_ARB, 1, {1, 2, 3, 4, 5, 6});
    zvStateBufferObjectDiff(&stateBits->bufferobject, a->bitId, a, b);
    rec.clear();

    zvStateMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_ONLY_ARB);
    zvStateUnmapBufferARB(GL_ARRAY_BUFFER_ARB);
    zvStateBufferObjectDiff(&stateBits->bufferobject, a->bitId, a, b);
    EXPECT_TRUE(rec.texts().empty());

    zvStateMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB);
    zvStateUnmapBufferARB(GL_ARRAY_BUFFER_ARB);
    zvStateBufferObjectDiff(&stateBits->bufferobject, a->bitId, a, b);
    EXPECT_EQ(std::vector<std::string>{"BufferDataARB(0x8892,6," + hex(obj->data) + ",0x88e8)"}, rec.texts());

    // A range short of the whole buffer goes as a partial update.
    rec.clear();
    obj->dirtyOffset = 2;
    obj->dirtySize = 3;
    zvBitsSet(obj->dataDirty, a->id);
    zvStateBufferObjectDiff(&stateBits->bufferobject, a->bitId, a, b);
    EXPECT_EQ(std::vector<std::string>{"BufferSubDataARB(0x8892,2,3," +
                                       hex(static_cast<uint8_t *>(obj->data) + 2) + ")"},
              rec.texts());

    // Without a kept copy there is nothing to send.
    b->bufferobject.keepData = GL_FALSE;
    ZVBufferObject *bare = makeBuffer(GL_ARRAY_BUFFER_ARB, 2, {1, 2, 3, 4, 5, 6});
    ASSERT_EQ(nullptr, bare->data);
    rec.clear();
    zvStateBufferObjectDiff(&stateBits->bufferobject, a->bitId, a, b);
    EXPECT_EQ(std::vector<std::string>{"BindBufferARB(0x8892,2)"}, rec.texts());
    EXPECT_FALSE(zvBitsTest(bare->dataDirty, a->id));
}

TEST_F(BufferObjectTest, WithoutBufferSupportNothingIsEverSent)
{
    struct Case {
        bool getString;
        const char *extensions;
        bool supported;
    };
    const Case cases[] = {
        {false, nullptr, false},
        {true, "GL_ARB_multitexture GL_EXT_fog_coord", false},
        {true, "GL_EXT_texture3D GL_ARB_pixel_buffer_object", true},
        {true, kVBO, true},
    };
    zvStateSetCurrent(b);
    makeBuffer(GL_ARRAY_BUFFER_ARB, 1, {1});
    for (const Case &c : cases) {
        // a's array binding differs from b's and must be compared.
        zvStateSetCurrent(a);
        zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        zvBitsFill(stateBits->bufferobject.arrayBindingBit);
        zvBufferObjectResetSupportProbe();
        ZVDispatchTable t = Recorder::table();
        if (!c.getString)
            t.GetString = nullptr;
        zvStateDiffAPI(&t);
        rec.setReturn(ZV_SLOT_GetString, reinterpret_cast<const GLubyte *>(c.extensions));
        rec.clear();
        for (int i = 0; i < 2; i++) {
            zvStateBufferObjectSwitch(&stateBits->bufferobject, a->bitId, b, a);
            zvStateBufferObjectDiff(&stateBits->bufferobject, a->bitId, a, b);
        }
        EXPECT_EQ(c.getString ? 1u : 0u, rec.count(ZV_SLOT_GetString)) << c.extensions;
        EXPECT_EQ(c.supported, rec.count(ZV_SLOT_BindBufferARB) > 0) << c.extensions;
        // The answer stays, whatever the table offers later.
        zvStateDiffAPI(&table);
        rec.clear();
        zvBitsFill(stateBits->bufferobject.arrayBindingBit);
        zvStateBufferObjectDiff(&stateBits->bufferobject, a->bitId, a, b);
        EXPECT_EQ(c.supported, rec.count(ZV_SLOT_BindBufferARB) > 0) << c.extensions;
        EXPECT_EQ(0u, rec.count(ZV_SLOT_GetString));
    }
}

// A shared record whose buffers the real GL lost: the switch uploads every
// kept copy, re-specifies the arrays in buffer objects and binds again.
TEST_F(BufferObjectTest, ResyncUploadsEverythingAndTouchesNoBits)
{
    ZVBufferObject *one = makeBuffer(GL_ARRAY_BUFFER_ARB, 1, {1, 2, 3, 4});
    zvStateVertexPointer(2, GL_SHORT, 0, reinterpret_cast<const GLvoid *>(4));
    zvStateClientActiveTextureARB(GL_TEXTURE3_ARB);
    zvStateTexCoordPointer(2, GL_FLOAT, 16, nullptr);
    zvStateVertexAttribPointerARB(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, reinterpret_cast<const GLvoid *>(2));
    zvStateColorPointer(4, GL_UNSIGNED_BYTE, 0, reinterpret_cast<const GLvoid *>(1));
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    zvStateNormalPointer(GL_FLOAT, 0, reinterpret_cast<const GLvoid *>(64));  // client memory: not sent
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 1);
    GLuint two = 2;
    zvStateRegBuffers(1, &two);
    zvStateBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 2);
    ZVBufferObject *lost = bound(a, GL_PIXEL_PACK_BUFFER_ARB);
    lost->hwid = 0;  // never created below
    rec.setHook(ZV_SLOT_GenBuffersARB, [](const zvtest::RecordedCall &call) {
        *reinterpret_cast<GLuint *>(call.args[1].asPointer()) = 42;
    });
    a->shared->bufferResyncNeeded = GL_TRUE;
    a->bufferobject.keepData = GL_FALSE;  // b still keeps copies
    ZVBufferObjectBits before = stateBits->bufferobject;
    rec.clear();

    zvStateBufferObjectSwitch(&stateBits->bufferobject, a->bitId, b, a);
    std::vector<std::string> calls = rec.texts();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ("GetString(0x1f03)", calls[0]);  // the first question of the process
    calls.erase(calls.begin());
    // The uploads come first, in the table's order: take them apart.
    const std::vector<std::string> oneUpload = {"BindBufferARB(0x8892,1)",
                                                "BufferDataARB(0x8892,4," + hex(one->data) + ",0x88e8)"};
    // Buffer 2 has no copy: only its name is made.
    auto gen = std::find(calls.begin(), calls.end(), "GenBuffersARB(1," + hex(&lost->hwid) + ")");
    ASSERT_NE(calls.end(), gen);
    calls.erase(gen);
    EXPECT_EQ(oneUpload, std::vector<std::string>(calls.begin(), calls.begin() + 2));
    calls.erase(calls.begin(), calls.begin() + 2);
    EXPECT_EQ((std::vector<std::string>{
                  "BindBufferARB(0x8892,1)",
                  "VertexPointer(2,0x1402,4,0x4)",
                  "BindBufferARB(0x8892,1)",
                  "ColorPointer(4,0x1401,4,0x1)",
                  "BindBufferARB(0x8892,1)",
                  "ClientActiveTextureARB(0x84c3)",
                  "TexCoordPointer(2,0x1406,16,0x0)",
                  "ClientActiveTextureARB(0x84c3)",
                  "BindBufferARB(0x8892,1)",
                  "VertexAttribPointerARB(5,4,0x1401,1,4,0x2)",
                  "BindBufferARB(0x8892,1)",
                  "BindBufferARB(0x8893,0)",
                  "BindBufferARB(0x88eb,42)",
                  "BindBufferARB(0x88ec,0)",
              }),
              calls);
    EXPECT_EQ(42u, lost->hwid);
    EXPECT_FALSE(a->shared->bufferResyncNeeded);
    EXPECT_NE(nullptr, one->data);  // b keeps data
    EXPECT_EQ(0, std::memcmp(&before, &stateBits->bufferobject, sizeof before));

    // Once no context of the record keeps data, the upload frees the copies.
    b->bufferobject.keepData = GL_FALSE;
    a->shared->bufferResyncNeeded = GL_TRUE;
    zvStateBufferObjectSwitch(&stateBits->bufferobject, a->bitId, b, a);
    EXPECT_EQ(nullptr, one->data);
}

// A resync that drops the copies of a record keeps the copy of a mapped
// buffer, which the application is still writing through; the unmap then
// applies the resync's rule.
TEST_F(BufferObjectTest, ResyncKeepsTheCopyOfAMappedBufferUntilTheUnmap)
{
    zvStateSetCurrent(b);
    ZVBufferObject *obj = makeBuffer(GL_ARRAY_BUFFER_ARB, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    auto *mapped = static_cast<uint8_t *>(zvStateMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_WRITE_ARB));
    ASSERT_EQ(obj->data, mapped);
    b->bufferobject.keepData = GL_FALSE;
    zvStateDestroyContext(a);  // the record's other context, which kept copies
    a = nullptr;
    b->shared->bufferResyncNeeded = GL_TRUE;
    rec.clear();

    zvStateBufferObjectSwitch(&stateBits->bufferobject, b->bitId, defaultContext, b);
    EXPECT_EQ(1u, rec.count(ZV_SLOT_BufferDataARB));
    ASSERT_EQ(static_cast<void *>(mapped), obj->data);
    GLvoid *pointer = nullptr;
    zvStateGetBufferPointervARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_MAP_POINTER_ARB, &pointer);
    EXPECT_EQ(static_cast<void *>(mapped), pointer);
    GLint isMapped = 0;
    zvStateGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_MAPPED_ARB, &isMapped);
    EXPECT_EQ(1, isMapped);
    mapped[7] = 80;  // still the application's to write
    EXPECT_EQ(80, static_cast<uint8_t *>(obj->data)[7]);

    // No context of the record keeps copies: the unmap lets the copy go.
    EXPECT_TRUE(zvStateUnmapBufferARB(GL_ARRAY_BUFFER_ARB));
    EXPECT_EQ(nullptr, obj->data);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
}

// A resync also uploads the detached buffers the context still holds: no
// table lists them, yet its bindings and arrays draw from them.
TEST_F(BufferObjectTest, ResyncUploadsTheDetachedBuffersTheContextHolds)
{
    ZVBufferObject *obj = makeBuffer(GL_ARRAY_BUFFER_ARB, 3, {1, 2, 3, 4});
    zvStateVertexPointer(2, GL_SHORT, 0, nullptr);
    zvStatePushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    zvStateBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 3);
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateShareLists(a, c);  // only a used buffer 3: it leaves the old record
    ASSERT_TRUE(obj->detached);
    a->shared->bufferResyncNeeded = GL_TRUE;
    rec.clear();

    zvStateBufferObjectSwitch(&stateBits->bufferobject, a->bitId, b, a);
    const std::string upload = "BufferDataARB(0x8892,4," + hex(obj->data) + ",0x88e8)";
    std::vector<std::string> calls = rec.texts();
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), upload));
    auto at = std::find(calls.begin(), calls.end(), upload);
    ASSERT_NE(calls.end(), at);
    EXPECT_EQ("BindBufferARB(0x8892,3)", *(at - 1));
    EXPECT_NE(calls.end(), std::find(at, calls.end(), "VertexPointer(2,0x1402,4,0x0)"));
    EXPECT_NE(calls.end(), std::find(at, calls.end(), "BindBufferARB(0x88eb,3)"));
}

// A kept copy follows every write, whichever context of the record makes
// it, so that a diff or switch never sends contents older than the buffer's.
TEST_F(BufferObjectTest, AKeptCopyFollowsTheWritesOfContextsThatKeepNone)
{
    settle(a);
    settle(b);
    ZVBufferObject *obj = makeBuffer(GL_ARRAY_BUFFER_ARB, 1, {'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A'});
    zvStateSetCurrent(b);
    b->bufferobject.keepData = GL_FALSE;
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 1);
    auto copyIs = [&](const std::string &text) {
        return obj->data && obj->size == GLsizeiptr(text.size()) && std::memcmp(obj->data, text.data(), text.size()) == 0;
    };

    zvStateBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, 4, "BBBB");
    EXPECT_TRUE(copyIs("BBBBAAAA"));
    rec.clear();
    zvStateBufferObjectSwitch(&stateBits->bufferobject, a->bitId, b, a);
    EXPECT_EQ((std::vector<std::string>{"BufferDataARB(0x8892,8," + hex(obj->data) + ",0x88e8)"}), rec.texts());
    EXPECT_TRUE(copyIs("BBBBAAAA"));

    // A new store and a mapping write it too; reads see the copy.
    zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, 6, "CCCCCC", GL_STREAM_DRAW_ARB);
    EXPECT_TRUE(copyIs("CCCCCC"));
    auto *mapped = static_cast<char *>(zvStateMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB));
    ASSERT_NE(nullptr, mapped);
    ASSERT_EQ(obj->data, mapped);
    mapped[5] = 'D';
    EXPECT_TRUE(zvStateUnmapBufferARB(GL_ARRAY_BUFFER_ARB));
    EXPECT_TRUE(copyIs("CCCCCD"));
    char back[6] = {};
    zvStateGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, 6, back);
    EXPECT_EQ(0, std::memcmp(back, "CCCCCD", 6));

    // Without any copy a context that keeps none makes none.
    GLuint two = 2;
    zvStateRegBuffers(1, &two);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 2);
    zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, 4, "EEEE", GL_STATIC_DRAW_ARB);
    EXPECT_EQ(nullptr, bound(b, GL_ARRAY_BUFFER_ARB)->data);
    EXPECT_EQ(nullptr, zvStateMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_ONLY_ARB));
}
