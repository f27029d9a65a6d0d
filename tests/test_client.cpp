// The client group: pixel store, the vertex arrays and their checks,
// interleaved formats, the client attribute stack, locking, the pointer
// queries, buffer references, and the group's diff and switch.
#include "bit_checks.h"
#include "log_capture.h"
#include "recording_table.h"
#include "zv_current_pointers.h"
#include "zv_state.h"

#include "scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using zvtest::Recorder;

namespace {

// P and B build pointers from plain numbers, and the tests compare them and do not read through
// them. The same value plays two roles: with the default buffer bound it stands for a client
// address such as 0x100, and with a named array buffer bound it is a byte offset into that buffer.
const GLvoid *P(uintptr_t address) { return reinterpret_cast<const GLvoid *>(address); }
const GLubyte *B(uintptr_t address) { return reinterpret_cast<const GLubyte *>(address); }

// Takes the context's number (a->id), unlike zvBitsAny, which the tests hand the context's bit
// mask (b->bitId). A change made in context a is expected to leave a's own bit clear and the bits
// of the other contexts set, since they are now behind a.
bool allBut(const uint32_t *bits, int id) { return zvtestAllBut(bits, id); }

// Tests the bit of each id below ZV_MAX_CONTEXTS, including ids that no context in the test uses.
// It is the stricter partner of allBut, for a value in which even the calling context's bit stays
// set.
bool allSet(const uint32_t *bits)
{
    for (int n = 0; n < ZV_MAX_CONTEXTS; n++)
        if (!zvBitsTest(bits, n))
            return false;
    return true;
}

// The per-array bit value of an array index (0..30).
uint32_t *arrayBits(int index) { return (&stateBits->client.vertexArray)[zvClientIndexSlot(index)]; }

// Runs each test on a fresh state tracker with two contexts, a recording
// diff table, and ZV_DEBUG set so that the text of every recorded error is
// logged.
class ClientTest : public ::testing::Test {
protected:
    // Runs before each test, after the fixture's members are built, so ZV_DEBUG is already set
    // when the tracker starts.
    void SetUp() override
    {
        zvStateInit();
        // The recorder goes into the diff table before a context is created or made current, so
        // anything those steps send lands in the recorder. The clear further down then drops it.
        Recorder::fill(&diff_api);
        // Both contexts are created with a null third argument and so share no objects with each
        // other. A test that needs a shared buffer creates a third context with a as that
        // argument.
        a = zvStateCreateContext(nullptr, 0, nullptr);
        b = zvStateCreateContext(nullptr, 0, nullptr);
        // The zvState calls in a test act on the current context, so they change a until the test
        // selects another one. b is mostly the onlooker whose bits show whether a change was
        // passed on.
        zvStateSetCurrent(a);
        // Start-up output is dropped here, so the exact call lists and log checks in the tests
        // hold nothing but what the test itself caused.
        rec.clear();
        log.clear();
    }
    void TearDown() override
    {
        zvStateDestroy();
    }

    // The latched error is err and its logged text contains text.
    void expectError(GLenum err, const std::string &text)
    {
        // Reading the error also resets it, as glGetError does, so a later check for GL_NO_ERROR
        // starts afresh after each expected failure.
        EXPECT_EQ(err, zvStateGetError()) << text;
        EXPECT_TRUE(log.warned(text)) << "no error text: " << text;
        // Without this clear, an earlier message could satisfy a later check. The pixel store test
        // expects "Invalid Alignment: 3.000000" for the unpack side and again for the pack side,
        // and each has to be logged anew.
        log.clear();
    }

    // A named buffer object bound to GL_ARRAY_BUFFER_ARB in the current context.
    ZVBufferObject *bindNewArrayBuffer()
    {
        GLuint name = 0;
        zvStateGenBuffersARB(1, &name);
        zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
        // The helper hands back the bound object and leaves refCount alone. A test that reads the
        // count right after this call therefore has the array buffer binding already included in
        // its baseline.
        return GetCurrentContext()->bufferobject.boundArray;
    }

    // The client group's diff and switch as the drivers call them: only
    // when the group's dirty value has the target's bit.
    static void clientDiff(ZVContext *from, ZVContext *to)
    {
        // The diff brings from up to date with to, so it is from's bit that says whether there is
        // work to do. The switch below tests to's bit instead, because there it is the incoming
        // context whose values may have to be sent.
        if (zvBitsAny(stateBits->client.dirty, from->bitId))
            zvStateClientDiff(&stateBits->client, from->bitId, from, to);
    }
    static void clientSwitch(ZVContext *from, ZVContext *to)
    {
        if (zvBitsAny(stateBits->client.dirty, to->bitId))
            zvStateClientSwitch(&stateBits->client, to->bitId, from, to);
    }

    // Contexts start out marked as out of date, and every earlier call adds marks. Zeroing the
    // group's values first means that bits found afterwards come from the call under test, both
    // for checks that a bit was set and for checks that none was.
    void clearClientBits()
    {
        ZVClientBits *bits = &stateBits->client;
        for (uint32_t *m : {bits->dirty, bits->pack, bits->unpack, bits->enableClientState, bits->clientPointer})
            zvMemZero(m, sizeof(ZVbitvalue));
        // The per-array values are separate blocks that the list above does not reach, so they are
        // cleared one by one through their array index, 0 to 30.
        for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++)
            zvMemZero(arrayBits(i), sizeof(ZVbitvalue));
    }

    // As the first of these members it is built before the log capture and before SetUp runs, and
    // it is destroyed after TearDown, so the setting covers the tracker's whole life in the test.
    ScopedEnv debugEnv{"ZV_DEBUG", "1"};
    ZVLogCapture log;
    Recorder rec;
    // Plain pointers to contexts that the tracker creates. The fixture does not destroy them one
    // by one but leaves that to zvStateDestroy in TearDown.
    ZVContext *a = nullptr;
    ZVContext *b = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// Initial state and the array index.

TEST_F(ClientTest, InitialStateAndReferences)
{
    ZVClientState *c = &a->client;
    EXPECT_EQ(4, c->pack.alignment);
    EXPECT_EQ(4, c->unpack.alignment);
    EXPECT_EQ(0, c->unpack.rowLength);
    ZVBufferObject *def = a->bufferobject.defaultObject;
    for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++) {
        const ZVClientPointer *cp = zvClientArray(c, i);
        EXPECT_EQ(GLenum(GL_FLOAT), cp->type) << i;
        EXPECT_EQ(0, cp->stride);
        EXPECT_FALSE(cp->enabled);
        // With no buffer bound, an array points at the context's default object and not at null.
        // Code that compares or counts buffers therefore has an object to work with for each
        // array.
        EXPECT_EQ(def, cp->buffer) << i;
    }
    // These are the sizes before any pointer call, and some differ from what a call stores later:
    // the normal array goes from 4 to 3, and the index, edge flag and fog coordinate arrays go
    // from 0 to 1 (see storedSize in kPointerCases).
    EXPECT_EQ(4, c->array.vertexArray.size);
    EXPECT_EQ(4, c->array.normalArray.size);
    EXPECT_EQ(3, c->array.secondaryColorArray.size);
    EXPECT_EQ(0, c->array.indexArray.size);
    EXPECT_EQ(0, c->array.edgeFlagArray.size);
    EXPECT_EQ(0, c->array.fogCoordArray.size);
    // Five from the object's creation and the four bindings, one per array.
    EXPECT_EQ(5u + ZVSTATECLIENT_MAX_VERTEXARRAYS, def->refCount);
    // A new context starts out of date with itself.
    EXPECT_TRUE(zvBitsAny(stateBits->client.dirty, b->bitId));
    // The mark is present on the individual arrays too, checked here on the last one, and not just
    // on the group's dirty value.
    EXPECT_TRUE(zvBitsAny(stateBits->client.attribArrays[15], b->bitId));
}

// Pins the numbering that the rest of the tests rely on: 0 to 6 are the seven fixed arrays in the
// order listed, 7 to 14 the texture units, and 15 to 30 the generic attributes. Attribute 5, for
// example, is index 15 + 5 = 20. Changing the order means changing each literal index used below.
TEST_F(ClientTest, ArrayIndexOrderAndBounds)
{
    ZVVertexArrays *v = &a->client.array;
    std::vector<ZVClientPointer *> expected = {&v->vertexArray,        &v->colorArray, &v->fogCoordArray,
                                               &v->secondaryColorArray, &v->edgeFlagArray, &v->indexArray,
                                               &v->normalArray};
    for (auto &t : v->texCoordArrays)
        expected.push_back(&t);
    for (auto &at : v->attribArrays)
        expected.push_back(&at);
    // An assertion that ends the test, because the loop that follows indexes expected by array
    // number and would run past its end if the block held fewer arrays.
    ASSERT_EQ(size_t(ZVSTATECLIENT_MAX_VERTEXARRAYS), expected.size());
    for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++) {
        // Two ways lead from an index to an array, one from the array block and one from the whole
        // client state, and both have to name the same object.
        EXPECT_EQ(expected[i], zvStateGetClientPointerByIndex(i, v)) << i;
        EXPECT_EQ(expected[i], zvClientArray(&a->client, i)) << i;
    }
    // The values just outside each end of the range return null and log the failed condition. The
    // log is cleared inside the loop so that -1 and 31 each have to produce their own message.
    for (int bad : {-1, ZVSTATECLIENT_MAX_VERTEXARRAYS}) {
        log.clear();
        EXPECT_EQ(nullptr, zvStateGetClientPointerByIndex(bad, v));
        EXPECT_TRUE(log.warned("array && index>=0 && index<ZVSTATECLIENT_MAX_VERTEXARRAYS")) << bad;
    }
    EXPECT_EQ(nullptr, zvStateGetClientPointerByIndex(0, nullptr));
}

// ---------------------------------------------------------------------------
// Pointer calls.

namespace {

// One row describes a pointer call: how to make it, what a good call stores, and which arguments
// it refuses with which text. The two tests after the table run over the same rows, so a new
// pointer call needs just one new row to get both the storing and the refusing checks.
struct PointerCase {
    const char *name;
    // A common signature for calls that take different arguments. The lambda drops what its call
    // does not have: the edge flag row ignores size and type, and the vertex attribute rows add a
    // fixed attribute number.
    void (*call)(GLint size, GLenum type, GLsizei stride, const GLvoid *p);
    int index;  // array index of the array set
    GLint size;
    GLenum type;
    // The size kept in the array, which differs from the size argument when the call has none.
    // NormalPointer passes 0 here and stores 3; IndexPointer, EdgeFlagPointer and
    // FogCoordPointerEXT store 1.
    GLint storedSize;
    GLboolean normalized;
    // Bytes of one element, the stored size times the size of the type: 3 floats make 12, 3
    // unsigned shorts make 6, one double makes 8. This is also the stride that a 0 argument turns
    // into.
    GLint elementSize;
    const char *badSize;  // null: the call has no size to check
    GLint badSizeValue;
    const char *badType;  // null: the call has no type to check
    GLenum badTypeValue;
    const char *negativeStride;
};

// The index column follows the order pinned by ArrayIndexOrderAndBounds. The texture coordinate
// row names 7, unit 0, because the tests using the table leave the client active unit at its start
// value. The NV attribute row expects the ARB name in its size and stride messages and its own
// name in the type message, so these texts can't be derived from the name column.
const PointerCase kPointerCases[] = {
    {"VertexPointer", [](GLint s, GLenum t, GLsizei st, const GLvoid *p) { zvStateVertexPointer(s, t, st, p); },
     0, 3, GL_FLOAT, 3, GL_FALSE, 12, "glVertexPointer: invalid size: 1", 1,
     "glVertexPointer: invalid type: 0x1401", GL_UNSIGNED_BYTE, "glVertexPointer: stride was negative: -4"},
    {"ColorPointer", [](GLint s, GLenum t, GLsizei st, const GLvoid *p) { zvStateColorPointer(s, t, st, p); }, 1,
     4, GL_UNSIGNED_BYTE, 4, GL_TRUE, 4, "glColorPointer: invalid size: 2", 2,
     "glColorPointer: invalid type: 0x1407", GL_2_BYTES, "glColorPointer: stride was negative: -4"},
    {"SecondaryColorPointerEXT",
     [](GLint s, GLenum t, GLsizei st, const GLvoid *p) { zvStateSecondaryColorPointerEXT(s, t, st, p); }, 3, 3,
     GL_UNSIGNED_SHORT, 3, GL_TRUE, 6, "glSecondaryColorPointerEXT: invalid size: 5", 5,
     "glSecondaryColorPointerEXT: invalid type: 0x140b", GL_HALF_FLOAT,
     "glSecondaryColorPointerEXT: stride was negative: -4"},
    {"IndexPointer", [](GLint, GLenum t, GLsizei st, const GLvoid *p) { zvStateIndexPointer(t, st, p); }, 5, 0,
     GL_UNSIGNED_BYTE, 1, GL_TRUE, 1, nullptr, 0, "glIndexPointer: invalid type: 0x1400", GL_BYTE,
     "glIndexPointer: stride was negative: -4"},
    {"NormalPointer", [](GLint, GLenum t, GLsizei st, const GLvoid *p) { zvStateNormalPointer(t, st, p); }, 6, 0,
     GL_BYTE, 3, GL_TRUE, 3, nullptr, 0, "glNormalPointer: invalid type: 0x1401", GL_UNSIGNED_BYTE,
     "glNormalPointer: stride was negative: -4"},
    {"TexCoordPointer",
     [](GLint s, GLenum t, GLsizei st, const GLvoid *p) { zvStateTexCoordPointer(s, t, st, p); }, 7, 1, GL_SHORT,
     1, GL_FALSE, 2, "glTexCoordPointer: invalid size: 0", 0, "glTexCoordPointer: invalid type: 0x1400", GL_BYTE,
     "glTexCoordPointer: stride was negative: -4"},
    {"EdgeFlagPointer", [](GLint, GLenum, GLsizei st, const GLvoid *p) { zvStateEdgeFlagPointer(st, p); }, 4, 0,
     GL_UNSIGNED_BYTE, 1, GL_FALSE, 1, nullptr, 0, nullptr, 0, "glEdgeFlagPointer: stride was negative: -4"},
    {"FogCoordPointerEXT",
     [](GLint, GLenum t, GLsizei st, const GLvoid *p) { zvStateFogCoordPointerEXT(t, st, p); }, 2, 0, GL_DOUBLE, 1,
     GL_FALSE, 8, nullptr, 0, "glFogCoordPointerEXT: invalid type: 0x1407", GL_2_BYTES,
     "glFogCoordPointerEXT: stride was negative: -4"},
    {"VertexAttribPointerARB",
     [](GLint s, GLenum t, GLsizei st, const GLvoid *p) { zvStateVertexAttribPointerARB(5, s, t, GL_TRUE, st, p); },
     20, 2, GL_UNSIGNED_INT, 2, GL_TRUE, 8, "glVertexAttribPointerARB: invalid size: 0", 0,
     "glVertexAttribPointerARB: invalid type: 0x140b", GL_HALF_FLOAT,
     "glVertexAttribPointerARB: stride was negative: -4"},
    {"VertexAttribPointerNV",
     [](GLint s, GLenum t, GLsizei st, const GLvoid *p) { zvStateVertexAttribPointerNV(15, s, t, st, p); }, 30, 4,
     GL_UNSIGNED_BYTE, 4, GL_FALSE, 4, "glVertexAttribPointerARB: invalid size: 5", 5,
     "glVertexAttribPointerNV: invalid type: 0x1404", GL_INT, "glVertexAttribPointerARB: stride was negative: -4"},
};

}  // namespace

// Each good call is made twice: first with stride 0, to see the computed stride and the marks,
// then with other values, to see what is remembered of the first call.
TEST_F(ClientTest, PointerCallsStoreAndMark)
{
    for (const PointerCase &pc : kPointerCases) {
        SCOPED_TRACE(pc.name);
        clearClientBits();
        ZVClientPointer *cp = zvClientArray(&a->client, pc.index);
        // Set by hand, without a lock call, to show that a new pointer takes the array out of the
        // locked range.
        cp->locked = GL_TRUE;
        pc.call(pc.size, pc.type, 0, P(0x100));
        EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
        EXPECT_EQ(B(0x100), cp->pointer);
        EXPECT_EQ(pc.storedSize, cp->size);
        EXPECT_EQ(pc.type, cp->type);
        EXPECT_EQ(pc.elementSize, cp->elementSize);
        EXPECT_EQ(pc.elementSize, cp->stride);  // 0 stands for tightly packed
        EXPECT_EQ(pc.normalized, cp->normalized);
        EXPECT_FALSE(cp->locked);
        // No named buffer is bound here, so this is the default object.
        // PointerCallsTakeTheBoundArrayBuffer covers a named one.
        EXPECT_EQ(a->bufferobject.boundArray, cp->buffer);
        // A pointer call marks three levels: the whole group, the pointers as a kind, and the one
        // array. The enables have a value of their own, which has to stay clear because setting a
        // pointer does not enable anything.
        EXPECT_TRUE(allBut(stateBits->client.dirty, a->id));
        EXPECT_TRUE(allBut(stateBits->client.clientPointer, a->id));
        EXPECT_TRUE(allBut(arrayBits(pc.index), a->id));
        EXPECT_FALSE(zvBitsAny(stateBits->client.enableClientState, b->bitId));

        // An explicit stride is stored as given, even if it is larger than the element. The
        // previous fields now hold the first call's results, so previousStride is the computed
        // element size and not the 0 that was passed.
        pc.call(pc.size, pc.type, 40, P(0x200));
        EXPECT_EQ(40, cp->stride);
        EXPECT_EQ(B(0x100), cp->previousPointer);
        EXPECT_EQ(pc.elementSize, cp->previousStride);
        EXPECT_EQ(B(0x200), cp->pointer);
    }
}

TEST_F(ClientTest, PointerCallsRejectBadArgumentsAndChangeNothing)
{
    for (const PointerCase &pc : kPointerCases) {
        SCOPED_TRACE(pc.name);
        // A good call first puts the array into a state that differs from the initial one, so that
        // a refused call resetting fields to their defaults would show up in the comparison.
        pc.call(pc.size, pc.type, 8, P(0x300));
        ZVClientPointer before = *zvClientArray(&a->client, pc.index);
        clearClientBits();
        // A row without a refusable size or type holds null, and the step is skipped. A negative
        // stride is refused by each of the calls, so that check has no condition.
        if (pc.badSize) {
            pc.call(pc.badSizeValue, pc.type, 0, P(0x400));
            expectError(GL_INVALID_VALUE, pc.badSize);
        }
        if (pc.badType) {
            pc.call(pc.size, pc.badTypeValue, 0, P(0x400));
            expectError(GL_INVALID_ENUM, pc.badType);
        }
        pc.call(pc.size, pc.type, -4, P(0x400));
        expectError(GL_INVALID_VALUE, pc.negativeStride);
        // Comparing the whole structure also covers previousPointer and previousStride. A refused
        // call must not move the current values into them, so the arguments have to be checked
        // before anything is stored.
        EXPECT_EQ(0, std::memcmp(&before, zvClientArray(&a->client, pc.index), sizeof before));
        EXPECT_FALSE(zvBitsAny(stateBits->client.clientPointer, b->bitId));
        EXPECT_FALSE(zvBitsAny(arrayBits(pc.index), b->bitId));
    }

    // Attributes run from 0 to 15, so 16 is the first refused index. The NV call reports it with
    // the ARB call's text.
    zvStateVertexAttribPointerARB(16, 4, GL_FLOAT, GL_FALSE, 0, P(0x10));
    expectError(GL_INVALID_VALUE, "glVertexAttribPointerARB: invalid index: 16");
    zvStateVertexAttribPointerNV(16, 4, GL_FLOAT, 0, P(0x10));
    expectError(GL_INVALID_VALUE, "glVertexAttribPointerARB: invalid index: 16");
}

// The flush callback is a plain function with no access to the fixture, so its counter lives at
// file level. It keeps its value between tests, and a test that uses it sets it to 0 first.
static int flushes;
static void countFlush(void *) { flushes++; }

// Pointer calls flush before their checks and make no Begin/End test.
TEST_F(ClientTest, PointerCallsFlushFirstAndIgnoreBeginEnd)
{
    flushes = 0;
    zvStateFlushFunc(countFlush);
    // Size 1 is not allowed for vertices, yet the flush is counted. Vertices buffered so far thus
    // leave before the call decides whether its arguments are valid.
    zvStateVertexPointer(1, GL_FLOAT, 0, P(0x10));
    EXPECT_EQ(1, flushes);
    expectError(GL_INVALID_VALUE, "glVertexPointer: invalid size: 1");

    // The flag is set directly, so no Begin has to be sent. It is cleared again before the error
    // is read, since GL does not allow glGetError between Begin and End; the other Begin/End
    // checks below do the same.
    a->current.insideBeginEnd = GL_TRUE;
    zvStateNormalPointer(GL_FLOAT, 0, P(0x20));
    a->current.insideBeginEnd = GL_FALSE;
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(B(0x20), a->client.array.normalArray.pointer);
}

TEST_F(ClientTest, PointerCallsTakeTheBoundArrayBuffer)
{
    ZVBufferObject *def = a->bufferobject.defaultObject;
    // Taken while the default object still holds the array buffer binding and both arrays, which
    // is why the count below drops by three.
    const uint32_t defRefs = def->refCount;
    ZVBufferObject *buf = bindNewArrayBuffer();
    const uint32_t bufRefs = buf->refCount;

    // With a buffer bound, 16 is an offset into it. Each of the two calls moves one reference from
    // the default object to buf.
    zvStateColorPointer(4, GL_FLOAT, 0, P(16));
    zvStateVertexPointer(3, GL_FLOAT, 0, P(0));
    EXPECT_EQ(buf, a->client.array.colorArray.buffer);
    EXPECT_EQ(bufRefs + 2, buf->refCount);
    // The default object lost the binding and the two arrays.
    EXPECT_EQ(defRefs - 3, def->refCount);

    // Unbinding affects later pointer calls, not arrays already set. The vertex array keeps buf,
    // and the colour array leaves it only because it is set again on the next line.
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    zvStateColorPointer(4, GL_FLOAT, 0, P(16));
    EXPECT_EQ(def, a->client.array.colorArray.buffer);
    EXPECT_EQ(bufRefs, buf->refCount);  // the binding went, one array still holds it
}

// Without the extension the three entry points fail in different ways: the pointer call logs at
// error level and latches no GL error, while the enable and the query latch GL_INVALID_ENUM. In
// each case the state stays as it was.
TEST_F(ClientTest, SecondaryColorNeedsItsExtension)
{
    a->extensions.EXT_secondary_color = GL_FALSE;
    clearClientBits();
    zvStateSecondaryColorPointerEXT(3, GL_FLOAT, 0, P(0x10));
    EXPECT_TRUE(log.errored("glSecondaryColorPointerEXT called but EXT_secondary_color is disabled."));
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(nullptr, a->client.array.secondaryColorArray.pointer);

    zvStateEnableClientState(GL_SECONDARY_COLOR_ARRAY_EXT);
    expectError(GL_INVALID_ENUM, "Invalid Enum passed to Enable/Disable Client State: SECONDARY_COLOR_ARRAY_EXT "
                                 "- EXT_secondary_color is not enabled.");
    EXPECT_FALSE(a->client.array.secondaryColorArray.enabled);

    // A recognisable value in the output shows that the failed query does not write to it, not
    // even a null.
    GLvoid *out = const_cast<GLvoid *>(P(0x99));
    zvStateGetPointerv(GL_SECONDARY_COLOR_ARRAY_POINTER_EXT, &out);
    expectError(GL_INVALID_ENUM, "Invalid Enum passed to glGetPointerv: SECONDARY_COLOR_ARRAY_EXT - "
                                 "EXT_secondary_color is not enabled.");
    EXPECT_EQ(P(0x99), out);
    // The bits were cleared before the first of the three calls, so this covers all of them: a
    // refused call must not tell other contexts that something changed.
    EXPECT_FALSE(zvBitsAny(stateBits->client.dirty, b->bitId));
}

// ---------------------------------------------------------------------------
// Enables and the client active unit.

TEST_F(ClientTest, ClientStateEnumsSelectTheirArrays)
{
    struct Case {
        GLenum cap;
        int index;
    };
    const Case cases[] = {
        {GL_VERTEX_ARRAY, 0},        {GL_COLOR_ARRAY, 1},     {GL_FOG_COORDINATE_ARRAY_EXT, 2},
        {GL_SECONDARY_COLOR_ARRAY_EXT, 3}, {GL_EDGE_FLAG_ARRAY, 4}, {GL_INDEX_ARRAY, 5},
        {GL_NORMAL_ARRAY, 6},        {GL_TEXTURE_COORD_ARRAY, 7 + 3}, {GL_VERTEX_ATTRIB_ARRAY0_NV, 15},
        {GL_VERTEX_ATTRIB_ARRAY15_NV, 30},
    };
    // With unit 3 active, GL_TEXTURE_COORD_ARRAY has to select index 7 + 3 = 10. This call marks
    // the group itself, so the loop clears the bits before each enable.
    zvStateClientActiveTextureARB(GL_TEXTURE3_ARB);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cap);
        clearClientBits();
        zvStateEnableClientState(c.cap);
        EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
        EXPECT_TRUE(zvClientArray(&a->client, c.index)->enabled);
        EXPECT_TRUE(allBut(stateBits->client.enableClientState, a->id));
        EXPECT_TRUE(allBut(stateBits->client.dirty, a->id));
        zvStateDisableClientState(c.cap);
        EXPECT_FALSE(zvClientArray(&a->client, c.index)->enabled);
    }
    // Counts over all 31 arrays and not just those named in the table, so a disable that cleared a
    // different array from the one its enable set would leave a non-zero count.
    int enabled = 0;
    for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++)
        enabled += zvClientArray(&a->client, i)->enabled;
    EXPECT_EQ(0, enabled);

    clearClientBits();
    // GL_LIGHTING is a real GL capability but not a client array, and the second value lies one
    // past attribute 15, the end of the accepted range. Both messages print the enum in
    // hexadecimal.
    zvStateEnableClientState(GL_LIGHTING);
    expectError(GL_INVALID_ENUM, "Invalid Enum passed to Enable/Disable Client State: 0xb50");
    zvStateDisableClientState(GL_VERTEX_ATTRIB_ARRAY15_NV + 1);
    expectError(GL_INVALID_ENUM, "Invalid Enum passed to Enable/Disable Client State: 0x8660");
    EXPECT_FALSE(zvBitsAny(stateBits->client.enableClientState, b->bitId));
}

TEST_F(ClientTest, VertexAttribArrayEnablesStopAtTheLimit)
{
    // With a limit of 8, attributes 0 to 7 can be enabled and 8 is the first one refused.
    a->limits.maxVertexProgramAttribs = 8;
    flushes = 0;
    zvStateFlushFunc(countFlush);
    zvStateEnableVertexAttribArrayARB(7);
    EXPECT_TRUE(a->client.array.attribArrays[7].enabled);
    EXPECT_TRUE(allBut(stateBits->client.enableClientState, a->id));
    // Enabling an attribute array does not flush, unlike the pointer calls, where even a refused
    // call is counted.
    EXPECT_EQ(0, flushes);
    zvStateEnableVertexAttribArrayARB(8);
    expectError(GL_INVALID_VALUE, "glEnableVertexAttribArrayARB(index)");
    zvStateDisableVertexAttribArrayARB(7);
    EXPECT_FALSE(a->client.array.attribArrays[7].enabled);

    // A limit above what the block holds still ends at attribute 15.
    a->limits.maxVertexProgramAttribs = 40;
    zvStateDisableVertexAttribArrayARB(16);
    expectError(GL_INVALID_VALUE, "glDisableVertexAttribArrayARB(index)");
    zvStateFlushFunc(nullptr);
}

TEST_F(ClientTest, ClientActiveTextureChecks)
{
    zvStateClientActiveTextureARB(GL_TEXTURE7_ARB);
    // The unit is stored as a number from 0, not as the GL_TEXTURE7_ARB enum, and the texture
    // coordinate pointer that follows goes to that unit's array.
    EXPECT_EQ(7, a->client.clientActiveUnit);
    EXPECT_TRUE(allBut(stateBits->client.dirty, a->id));
    zvStateTexCoordPointer(3, GL_FLOAT, 0, P(0x70));
    EXPECT_EQ(B(0x70), a->client.array.texCoordArrays[7].pointer);

    // Unit 8 is refused for two reasons in turn: first by the context's limit, then, with the
    // limit raised to 16, by the size of the array block. The message names 8 as the maximum both
    // times, so it reports the lower of the two bounds.
    zvStateClientActiveTextureARB(GL_TEXTURE0_ARB + 8);
    expectError(GL_INVALID_OPERATION, "zvStateClientActiveTexture: unit = 8 (max is 8)");
    a->limits.maxTextureUnits = 16;  // the block still ends at unit 7
    zvStateClientActiveTextureARB(GL_TEXTURE0_ARB + 8);
    expectError(GL_INVALID_OPERATION, "zvStateClientActiveTexture: unit = 8 (max is 8)");
    // A value below GL_TEXTURE0_ARB must fail as well and not turn into a negative index. Just the
    // error code is checked here, not the text.
    zvStateClientActiveTextureARB(GL_TEXTURE0_ARB - 1);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError());

    a->current.insideBeginEnd = GL_TRUE;
    zvStateClientActiveTextureARB(GL_TEXTURE1_ARB);
    a->current.insideBeginEnd = GL_FALSE;
    expectError(GL_INVALID_OPERATION, "glClientActiveTextureARB called in Begin/End");
    a->extensions.ARB_multitexture = GL_FALSE;
    zvStateClientActiveTextureARB(GL_TEXTURE1_ARB);
    expectError(GL_INVALID_OPERATION, "glClientActiveTextureARB not available");
    // None of the refused calls above moved the active unit away from 7.
    EXPECT_EQ(7, a->client.clientActiveUnit);
}

// ---------------------------------------------------------------------------
// Pixel store.

TEST_F(ClientTest, PixelStoreFieldsAndChecks)
{
    // The field is a pointer to member, so one row type serves both pixel store blocks: pack picks
    // the block and field picks the value inside it.
    struct Case {
        GLenum pname;
        bool pack;
        GLint ZVPixelPackState::*field;
        GLint good;
        GLint bad;
        // The value appears in the message as a floating-point number with six decimals, even
        // though the tests pass an integer: -1 becomes "-1.000000".
        const char *message;
    };
    const Case cases[] = {
        {GL_UNPACK_ROW_LENGTH, false, &ZVPixelPackState::rowLength, 7, -1, "Negative Row Length: -1.000000"},
        {GL_UNPACK_SKIP_ROWS, false, &ZVPixelPackState::skipRows, 7, -2, "Negative Row Skip: -2.000000"},
        {GL_UNPACK_SKIP_PIXELS, false, &ZVPixelPackState::skipPixels, 7, -1, "Negative Skip Pixels: -1.000000"},
        {GL_UNPACK_ALIGNMENT, false, &ZVPixelPackState::alignment, 8, 3, "Invalid Alignment: 3.000000"},
        {GL_UNPACK_IMAGE_HEIGHT, false, &ZVPixelPackState::imageHeight, 7, -1, "Negative Image Height: -1.000000"},
        {GL_UNPACK_SKIP_IMAGES, false, &ZVPixelPackState::skipImages, 7, -1, "Negative Skip Images: -1.000000"},
        {GL_PACK_ROW_LENGTH, true, &ZVPixelPackState::rowLength, 9, -1, "Negative Row Length: -1.000000"},
        {GL_PACK_SKIP_ROWS, true, &ZVPixelPackState::skipRows, 9, -1, "Negative Row Skip: -1.000000"},
        {GL_PACK_SKIP_PIXELS, true, &ZVPixelPackState::skipPixels, 9, -1, "Negative Skip Pixels: -1.000000"},
        {GL_PACK_ALIGNMENT, true, &ZVPixelPackState::alignment, 1, 0, "Invalid Alignment: 0.000000"},
        {GL_PACK_IMAGE_HEIGHT, true, &ZVPixelPackState::imageHeight, 9, -1, "Negative Image Height: -1.000000"},
        {GL_PACK_SKIP_IMAGES, true, &ZVPixelPackState::skipImages, 9, -1, "Negative Skip Images: -1.000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pname);
        clearClientBits();
        // s is the block the call should change and other the one it must leave alone. A copy of
        // other is taken before the call and compared byte by byte afterwards.
        ZVPixelPackState &s = c.pack ? a->client.pack : a->client.unpack;
        ZVPixelPackState &other = c.pack ? a->client.unpack : a->client.pack;
        const ZVPixelPackState otherBefore = other;
        zvStatePixelStorei(c.pname, c.good);
        EXPECT_EQ(c.good, s.*c.field);
        EXPECT_EQ(0, std::memcmp(&otherBefore, &other, sizeof other));
        // Pack and unpack have separate dirty values, so changing one side must not make the other
        // side be sent again.
        EXPECT_TRUE(allBut(c.pack ? stateBits->client.pack : stateBits->client.unpack, a->id));
        EXPECT_FALSE(zvBitsAny(c.pack ? stateBits->client.unpack : stateBits->client.pack, b->bitId));
        EXPECT_TRUE(allBut(stateBits->client.dirty, a->id));
        // Cleared a second time because the good call has just marked the group. The refused call
        // must neither change the field nor mark anything.
        clearClientBits();
        zvStatePixelStorei(c.pname, c.bad);
        expectError(GL_INVALID_VALUE, c.message);
        EXPECT_EQ(c.good, s.*c.field);
        EXPECT_FALSE(zvBitsAny(stateBits->client.dirty, b->bitId));
    }

    zvStatePixelStorei(GL_PACK_ALIGNMENT, 3);
    expectError(GL_INVALID_VALUE, "Invalid Alignment: 3.000000");
    // This message prints the enum in decimal: GL_TEXTURE_2D is 0x0de1, which is 3553. Other
    // messages in this group use hexadecimal, so the texts can't share one format.
    zvStatePixelStorei(GL_TEXTURE_2D, 1);
    expectError(GL_INVALID_ENUM, "Unknown glPixelStore Pname: 3553");
    // The float form cuts off the fraction toward zero and checks the result after that. 7.9 is
    // stored as 7, -0.5 becomes 0 and passes, and -3.5 is refused as -3, which is the number the
    // message shows.
    zvStatePixelStoref(GL_PACK_ROW_LENGTH, 7.9f);
    EXPECT_EQ(7, a->client.pack.rowLength);
    zvStatePixelStoref(GL_PACK_ROW_LENGTH, -0.5f);  // truncates to 0
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    zvStatePixelStoref(GL_UNPACK_SKIP_ROWS, -3.5f);
    expectError(GL_INVALID_VALUE, "Negative Row Skip: -3.000000");

    a->current.insideBeginEnd = GL_TRUE;
    zvStatePixelStorei(GL_UNPACK_ALIGNMENT, 1);
    a->current.insideBeginEnd = GL_FALSE;
    expectError(GL_INVALID_OPERATION, "PixelStore{if} called in Begin/End");
    // 8 is what the table's row for GL_UNPACK_ALIGNMENT stored, so the call made inside Begin/End
    // did not get through.
    EXPECT_EQ(8, a->client.unpack.alignment);
}

// These two fields are booleans, and any non-zero argument means true. Storing the argument in a
// GLboolean directly would lose 256, whose low byte is 0.
TEST_F(ClientTest, SwapBytesAndLsbFirstAreTrueForAnyNonZeroValue)
{
    struct Case {
        GLenum pname;
        GLboolean ZVPixelPackState::*field;
        bool pack;
    };
    const Case cases[] = {
        {GL_UNPACK_SWAP_BYTES, &ZVPixelPackState::swapBytes, false},
        {GL_UNPACK_LSB_FIRST, &ZVPixelPackState::lsbFirst, false},
        {GL_PACK_SWAP_BYTES, &ZVPixelPackState::swapBytes, true},
        {GL_PACK_LSB_FIRST, &ZVPixelPackState::lsbFirst, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pname);
        const ZVPixelPackState &s = c.pack ? a->client.pack : a->client.unpack;
        zvStatePixelStorei(c.pname, 256);  // a low byte of 0
        EXPECT_EQ(GL_TRUE, s.*c.field);
        zvStatePixelStorei(c.pname, 0);
        EXPECT_EQ(GL_FALSE, s.*c.field);
        // Here the float is compared with zero before any rounding, unlike the row length above:
        // 0.5 has to give true, although cut down to an integer it would be 0.
        zvStatePixelStoref(c.pname, 0.5f);
        EXPECT_EQ(GL_TRUE, s.*c.field);
        // A negative value is not an error for a boolean field, while the size fields refuse it.
        zvStatePixelStorei(c.pname, -1);
        EXPECT_EQ(GL_TRUE, s.*c.field);
        EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    }
}

// ---------------------------------------------------------------------------
// Interleaved arrays.

TEST_F(ClientTest, InterleavedFormats)
{
    // Describes where a format puts its parts within one element, in bytes from the start. A size
    // of 0 for texture or colour, or a normal offset of -1, means that the format lacks that array
    // and the call has to disable it.
    struct Case {
        GLenum format;
        GLint stride;  // the stride a 0 argument stands for
        GLint texSize;
        GLint colorSize;
        GLenum colorType;
        GLint colorOffset;
        GLint normalOffset;  // -1: none
        GLint vertexOffset;
        GLint vertexSize;
    };
    // The offsets are running sums. GL_T2F_C4UB_V3F has two floats of texture coordinate (8
    // bytes), four colour bytes and three vertex floats (12 bytes), so the colour starts at 8, the
    // vertex at 12, and the stride is 24. Where a format has texture coordinates they come first,
    // at offset 0.
    const Case cases[] = {
        {GL_V2F, 8, 0, 0, 0, 0, -1, 0, 2},
        {GL_C4UB_V2F, 12, 0, 4, GL_UNSIGNED_BYTE, 0, -1, 4, 2},
        {GL_N3F_V3F, 24, 0, 0, 0, 0, 0, 12, 3},
        {GL_C4F_N3F_V3F, 40, 0, 4, GL_FLOAT, 0, 16, 28, 3},
        {GL_T4F_V4F, 32, 4, 0, 0, 0, -1, 16, 4},
        {GL_T2F_C4UB_V3F, 24, 2, 4, GL_UNSIGNED_BYTE, 8, -1, 12, 3},
        {GL_T2F_C3F_V3F, 32, 2, 3, GL_FLOAT, 8, -1, 20, 3},
        {GL_T4F_C4F_N3F_V4F, 60, 4, 4, GL_FLOAT, 16, 32, 44, 4},
    };
    const uintptr_t base = 0x1000;
    // Texture coordinates have to go to the client active unit. With unit 2 selected, a call that
    // used unit 0 would fail both the check on texCoordArrays[2] and the one on texCoordArrays[0].
    zvStateClientActiveTextureARB(GL_TEXTURE2_ARB);
    const ZVVertexArrays &v = a->client.array;
    for (const Case &c : cases) {
        // An explicit stride of 100 replaces the format's own one but leaves the offsets inside
        // the element as they are.
        for (GLint stride : {0, 100}) {
            SCOPED_TRACE(testing::Message() << c.format << " stride " << stride);
            const GLint expectStride = stride ? stride : c.stride;
            zvStateInterleavedArrays(c.format, stride, P(base));
            EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
            EXPECT_TRUE(v.vertexArray.enabled);
            EXPECT_EQ(B(base + c.vertexOffset), v.vertexArray.pointer);
            EXPECT_EQ(c.vertexSize, v.vertexArray.size);
            EXPECT_EQ(GLenum(GL_FLOAT), v.vertexArray.type);
            EXPECT_EQ(4 * c.vertexSize, v.vertexArray.elementSize);
            EXPECT_EQ(expectStride, v.vertexArray.stride);

            // State carries over from one format to the next in this loop, which gives the
            // disabling something to do: GL_C4UB_V2F turns the colour array on and GL_N3F_V3F,
            // right after it, has to turn it off.
            EXPECT_EQ(c.colorSize != 0, v.colorArray.enabled != 0);
            if (c.colorSize) {
                EXPECT_EQ(B(base + c.colorOffset), v.colorArray.pointer);
                EXPECT_EQ(c.colorSize, v.colorArray.size);
                EXPECT_EQ(c.colorType, v.colorArray.type);
                EXPECT_EQ(c.colorSize * (c.colorType == GL_FLOAT ? 4 : 1), v.colorArray.elementSize);
                EXPECT_EQ(expectStride, v.colorArray.stride);
            }
            EXPECT_EQ(c.normalOffset >= 0, v.normalArray.enabled != 0);
            if (c.normalOffset >= 0) {
                EXPECT_EQ(B(base + c.normalOffset), v.normalArray.pointer);
                EXPECT_EQ(3, v.normalArray.size);
                EXPECT_EQ(12, v.normalArray.elementSize);
                EXPECT_EQ(expectStride, v.normalArray.stride);
            }
            const ZVClientPointer &t = v.texCoordArrays[2];
            EXPECT_EQ(c.texSize != 0, t.enabled != 0);
            if (c.texSize) {
                EXPECT_EQ(B(base), t.pointer);
                EXPECT_EQ(c.texSize, t.size);
                EXPECT_EQ(4 * c.texSize, t.elementSize);
                EXPECT_EQ(expectStride, t.stride);
            }
            EXPECT_FALSE(v.texCoordArrays[0].enabled);
        }
    }
}

TEST_F(ClientTest, InterleavedArraysChecks)
{
    // A good call first, so the block compared at the end has enabled arrays and real pointers in
    // it.
    zvStateInterleavedArrays(GL_V3F, 0, P(0x10));
    const ZVVertexArrays before = a->client.array;
    zvStateInterleavedArrays(GL_V3F, -1, P(0x20));
    expectError(GL_INVALID_VALUE, "glInterleavedArrays: stride < 0: -1");
    // The format enums form one unbroken range, from GL_V2F to GL_T4F_C4F_N3F_V4F. The values just
    // outside it are refused, and the message gives them in decimal, 10783 and 10798.
    zvStateInterleavedArrays(GL_V2F - 1, 0, P(0x20));
    expectError(GL_INVALID_ENUM, "glInterleavedArrays: Unrecognized format: 10783");
    zvStateInterleavedArrays(GL_T4F_C4F_N3F_V4F + 1, 0, P(0x20));
    expectError(GL_INVALID_ENUM, "glInterleavedArrays: Unrecognized format: 10798");
    a->current.insideBeginEnd = GL_TRUE;
    zvStateInterleavedArrays(GL_V3F, 0, P(0x20));
    a->current.insideBeginEnd = GL_FALSE;
    expectError(GL_INVALID_OPERATION, "glInterleavedArrays called in begin/end");
    // One comparison at the end covers the four refused calls. They passed 0x20 where the good
    // call passed 0x10, so a pointer stored by mistake would differ.
    EXPECT_EQ(0, std::memcmp(&before, &a->client.array, sizeof before));
}

// The arrays a format sets hold the bound array buffer, as after a pointer
// call, and are marked, so that a switch sends them with their enables.
TEST_F(ClientTest, InterleavedArraysActAsPointerCalls)
{
    ZVBufferObject *buf = bindNewArrayBuffer();
    zvStateNormalPointer(GL_FLOAT, 0, P(0x500));  // in buf too
    // Includes the binding and the normal array. The format below has no normals, so the normal
    // array must keep its reference even though the call disables it.
    const uint32_t refs = buf->refCount;
    clearClientBits();

    // With buf bound, 64 is an offset, and the format's own offsets are added to it: texture at 64
    // (0x40), colour at 72 (0x48), vertex at 76 (0x4c). These are the values the second switch has
    // to send.
    zvStateInterleavedArrays(GL_T2F_C4UB_V3F, 0, P(64));
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    const ZVVertexArrays &v = a->client.array;
    for (const ZVClientPointer *cp : {&v.vertexArray, &v.colorArray, &v.texCoordArrays[0], &v.normalArray})
        EXPECT_EQ(buf, cp->buffer);
    EXPECT_EQ(refs + 3 - 1, buf->refCount);  // three arrays more, the binding less
    for (int index : {0, 1, 7})
        EXPECT_TRUE(allBut(arrayBits(index), a->id)) << index;
    EXPECT_FALSE(zvBitsAny(arrayBits(6), b->bitId));  // the normal array is only disabled
    EXPECT_TRUE(allBut(stateBits->client.enableClientState, a->id));
    EXPECT_TRUE(allBut(stateBits->client.clientPointer, a->id));

    // b takes its own arrays back, a gets the interleaved ones again.
    clientSwitch(a, b);
    // b's arrays were not set in this test, so their initial values go out: size 4, GL_FLOAT,
    // stride 0 and a null pointer. The normal array is absent because its bits were cleared and
    // not marked again. The texture unit is selected twice, once while the pointers are sent and
    // once while the enables are.
    const std::vector<std::string> toB = {
        "VertexPointer(4,0x1406,0,0x0)",
        "ColorPointer(4,0x1406,0,0x0)",
        "ClientActiveTextureARB(0x84c0)",
        "TexCoordPointer(4,0x1406,0,0x0)",
        "DisableClientState(0x8074)",
        "DisableClientState(0x8076)",
        "ClientActiveTextureARB(0x84c0)",
        "DisableClientState(0x8078)",
    };
    EXPECT_EQ(toB, rec.texts());
    rec.clear();
    clientSwitch(b, a);
    // The buffer is bound once for the three pointers that need it and not before each of them.
    // After the pointers the binding goes back to 0, which is what a has bound at this point.
    const std::vector<std::string> toA = {
        "BindBufferARB(0x8892," + std::to_string(buf->hwid) + ")",
        "VertexPointer(3,0x1406,24,0x4c)",
        "ColorPointer(4,0x1401,24,0x48)",
        "ClientActiveTextureARB(0x84c0)",
        "TexCoordPointer(2,0x1406,24,0x40)",
        "BindBufferARB(0x8892,0)",
        "EnableClientState(0x8074)",
        "EnableClientState(0x8076)",
        "ClientActiveTextureARB(0x84c0)",
        "EnableClientState(0x8078)",
    };
    EXPECT_EQ(toA, rec.texts());
}

// ---------------------------------------------------------------------------
// The client attribute stack.

TEST_F(ClientTest, PushPopDepthLimits)
{
    // The context's limit, as GL's: every level of it can be pushed.
    ASSERT_EQ(16, a->limits.maxClientAttribStackDepth);
    // The limit is 16 levels, so sixteen pushes succeed and the seventeenth overflows. Pushing
    // with all bits makes the array stack grow together with the common depth.
    for (int i = 0; i < 16; i++)
        zvStatePushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(16, a->client.pushDepth);
    EXPECT_EQ(16, a->client.arrayStackDepth);
    zvStatePushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    expectError(GL_STACK_OVERFLOW, "glPushClientAttrib called with a full stack!");
    EXPECT_EQ(16, a->client.pushDepth);
    for (int i = 0; i < 16; i++)
        zvStatePopClientAttrib();
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    zvStatePopClientAttrib();
    expectError(GL_STACK_UNDERFLOW, "glPopClientAttrib called with an empty stack!");

    a->current.insideBeginEnd = GL_TRUE;
    zvStatePushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    a->current.insideBeginEnd = GL_FALSE;
    expectError(GL_INVALID_OPERATION, "glPushClientAttrib called in Begin/End");
    // One level is pushed so that the pop inside Begin/End has something it could wrongly remove.
    zvStatePushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    a->current.insideBeginEnd = GL_TRUE;
    zvStatePopClientAttrib();
    a->current.insideBeginEnd = GL_FALSE;
    expectError(GL_INVALID_OPERATION, "glPopClientAttrib called in Begin/End");
    // The depth of 1 covers both refusals: the push inside Begin/End added no level, and the pop
    // inside Begin/End removed none.
    EXPECT_EQ(1, a->client.pushDepth);
    zvStatePopClientAttrib();
    EXPECT_EQ(0, a->client.pushDepth);
}

// A pop binds the names of its groups' buffer bindings again: the array and
// element-array bindings with the vertex arrays, the pack and unpack
// bindings with the pixel store. A name deleted meanwhile comes back as a
// new, empty buffer; a lower limit of the context stops the pushes earlier.
TEST_F(ClientTest, PopBindsTheSavedBufferNamesOfItsGroups)
{
    // The first four names go one to each target. The fifth is bound to all four targets after the
    // pushes, so a binding that a pop fails to restore shows up as names[4].
    GLuint names[5] = {};
    zvStateGenBuffersARB(5, names);
    const GLenum targets[4] = {GL_ARRAY_BUFFER_ARB, GL_ELEMENT_ARRAY_BUFFER_ARB, GL_PIXEL_PACK_BUFFER_ARB,
                               GL_PIXEL_UNPACK_BUFFER_ARB};
    // Lists the bound names in the same order as targets, so an expected list can be read position
    // by position.
    auto boundNames = [this] {
        const ZVBufferObjectState &bo = a->bufferobject;
        return std::vector<GLuint>{bo.boundArray->id, bo.boundElementArray->id, bo.boundPixelPack->id,
                                   bo.boundPixelUnpack->id};
    };
    for (int k = 0; k < 4; k++)
        zvStateBindBufferARB(targets[k], names[k]);
    // Kept as a pointer so that the test can later tell the same object from a new object of the
    // same name.
    ZVBufferObject *element = a->bufferobject.boundElementArray;
    // The two groups are pushed as separate levels with the pixel store on top, so each pop can be
    // seen to restore its own pair of bindings and leave the other pair alone.
    zvStatePushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    zvStatePushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    for (GLenum target : targets)
        zvStateBindBufferARB(target, names[4]);

    clearClientBits();
    zvBitsClearDirty(stateBits->bufferobject.packBindingBit, a->negBitId);
    zvStatePopClientAttrib();
    // Just the pixel store level has been popped: the pack and unpack bindings are back to
    // names[2] and names[3], while the array and element bindings still show names[4].
    EXPECT_EQ((std::vector<GLuint>{names[4], names[4], names[2], names[3]}), boundNames());
    EXPECT_TRUE(allBut(stateBits->bufferobject.packBindingBit, a->id));
    // The name is deleted while a pushed level still refers to it. The element buffer's name is
    // left in place for contrast, and the pop has to return that very object.
    zvStateDeleteBuffersARB(1, &names[0]);
    zvStatePopClientAttrib();
    EXPECT_EQ((std::vector<GLuint>{names[0], names[1], names[2], names[3]}), boundNames());
    EXPECT_EQ(element, a->bufferobject.boundElementArray);
    EXPECT_TRUE(zvStateIsBufferARB(names[0]));
    EXPECT_EQ(0, a->bufferobject.boundArray->size);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());

    // The limit is read when a push is made, so lowering it takes effect at once: two pushes fit
    // and the third overflows.
    a->limits.maxClientAttribStackDepth = 2;
    for (int i = 0; i < 2; i++)
        zvStatePushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    zvStatePushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    expectError(GL_STACK_OVERFLOW, "glPushClientAttrib called with a full stack!");
}

TEST_F(ClientTest, PushPopRestoresWhatTheMaskSaved)
{
    zvStateVertexPointer(2, GL_SHORT, 0, P(0x10));
    zvStateEnableClientState(GL_VERTEX_ARRAY);
    zvStatePixelStorei(GL_UNPACK_ALIGNMENT, 1);
    zvStatePushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    zvStatePushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // The groups have stacks of their own. Two pushes with different bits raise each stack by one,
    // while pushDepth counts both, and a pop takes from a group's stack only if its level had
    // saved that group.
    EXPECT_EQ(1, a->client.pixelStackDepth);
    EXPECT_EQ(1, a->client.arrayStackDepth);

    zvStateVertexPointer(4, GL_FLOAT, 0, P(0x20));
    zvStateDisableClientState(GL_VERTEX_ARRAY);
    zvStatePixelStorei(GL_UNPACK_ALIGNMENT, 8);
    zvStatePixelStorei(GL_PACK_ROW_LENGTH, 3);

    clearClientBits();
    zvStatePopClientAttrib();  // pixel store only
    EXPECT_EQ(1, a->client.unpack.alignment);
    // Only the unpack side had been changed before the push, but the pixel store level holds both
    // sides, so the pack row length set afterwards goes back to 0.
    EXPECT_EQ(0, a->client.pack.rowLength);
    EXPECT_EQ(B(0x20), a->client.array.vertexArray.pointer);
    EXPECT_TRUE(allBut(stateBits->client.pack, a->id));
    EXPECT_TRUE(allBut(stateBits->client.unpack, a->id));
    EXPECT_TRUE(allBut(stateBits->client.dirty, a->id));
    EXPECT_FALSE(zvBitsAny(stateBits->client.clientPointer, b->bitId));

    clearClientBits();
    zvStatePopClientAttrib();  // the arrays
    EXPECT_EQ(B(0x10), a->client.array.vertexArray.pointer);
    EXPECT_EQ(2, a->client.array.vertexArray.size);
    EXPECT_TRUE(a->client.array.vertexArray.enabled);
    EXPECT_EQ(1, a->client.unpack.alignment);
    EXPECT_TRUE(allBut(stateBits->client.clientPointer, a->id));
    // The restored arrays and enables reach the other contexts.
    EXPECT_TRUE(allBut(stateBits->client.enableClientState, a->id));
    EXPECT_TRUE(allBut(arrayBits(0), a->id));
    // Attribute 15 was not touched in this test. A pop marks it all the same, since it replaces
    // the whole array block and not just the arrays that differ.
    EXPECT_TRUE(allBut(arrayBits(30), a->id));
    EXPECT_FALSE(zvBitsAny(stateBits->client.pack, b->bitId));
    EXPECT_EQ(0, a->client.pushDepth);
    EXPECT_EQ(0, a->client.arrayStackDepth);
}

TEST_F(ClientTest, StackKeepsBufferReferencesExact)
{
    ZVBufferObject *def = a->bufferobject.defaultObject;
    ZVBufferObject *buf = bindNewArrayBuffer();
    zvStateVertexPointer(3, GL_FLOAT, 0, P(0));
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    // Taken after the unbind, so of the references made in this test the vertex array's is the one
    // that remains, and the array buffer binding is back with the default object.
    const uint32_t bufRefs = buf->refCount;
    const uint32_t defRefs = def->refCount;

    zvStatePushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // A pushed level takes one reference for each of its 31 saved arrays: one on buf, for the
    // vertex array, and thirty on the default object.
    EXPECT_EQ(bufRefs + 1, buf->refCount);
    EXPECT_EQ(defRefs + 30, def->refCount);
    zvStateVertexPointer(3, GL_FLOAT, 0, P(0x100));  // now in client memory
    EXPECT_EQ(bufRefs, buf->refCount);
    zvStatePopClientAttrib();
    EXPECT_EQ(buf, a->client.array.vertexArray.buffer);
    // The live array gave up its reference when it was set to client memory and has it back after
    // the pop, while the saved level's reference is gone. Both counts end where they were before
    // the push.
    EXPECT_EQ(bufRefs, buf->refCount);
    EXPECT_EQ(defRefs, def->refCount);

    // A pixel-store level takes no references.
    zvStatePushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    zvStatePopClientAttrib();
    EXPECT_EQ(bufRefs, buf->refCount);
}

TEST_F(ClientTest, DestroyingAContextReleasesItsArraysAndPushedLevels)
{
    ZVBufferObject *buf = bindNewArrayBuffer();
    ZVContext *c = zvStateCreateContext(nullptr, 0, a);  // shares buf
    zvStateSetCurrent(c);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, buf->id);
    zvStateVertexPointer(3, GL_FLOAT, 0, P(0));
    zvStateColorPointer(4, GL_FLOAT, 0, P(12));
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    // Three levels, of which the first two hold arrays: the vertex array bit alone and all bits
    // together both save them, the pixel store bit does not.
    zvStatePushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    zvStatePushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    zvStatePushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    const uint32_t refs = buf->refCount;

    // The context is no longer current when it is destroyed, so the references are given up by the
    // destruction and not by a pending change of context.
    zvStateSetCurrent(a);
    log.clear();
    zvStateDestroyContext(c);
    // Two live arrays and two saved levels of two arrays each.
    EXPECT_EQ(refs - 6, buf->refCount);
    EXPECT_FALSE(log.warned("refCount"));
}

// ---------------------------------------------------------------------------
// Locked arrays.

TEST_F(ClientTest, LockAndUnlock)
{
    // Two arrays are enabled, one fixed and one generic. The lock has to flag exactly these, and
    // the disabled colour array has to stay unflagged.
    zvStateEnableClientState(GL_VERTEX_ARRAY);
    zvStateEnableVertexAttribArrayARB(4);
    const ZVClientBits bitsBefore = stateBits->client;
    zvStateLockArraysEXT(2, 10);
    const ZVVertexArrays &v = a->client.array;
    EXPECT_TRUE(v.locked);
    EXPECT_EQ(2, v.lockedFirst);
    EXPECT_EQ(10, v.lockedCount);
    EXPECT_TRUE(v.vertexArray.locked);
    EXPECT_TRUE(v.attribArrays[4].locked);
    EXPECT_FALSE(v.colorArray.locked);
    EXPECT_EQ(0, std::memcmp(&bitsBefore, &stateBits->client, sizeof bitsBefore));

    zvStateVertexPointer(3, GL_FLOAT, 0, P(0x10));  // a new pointer leaves the range
    EXPECT_FALSE(v.vertexArray.locked);
    EXPECT_TRUE(v.attribArrays[4].locked);

    zvStateUnlockArraysEXT();
    EXPECT_FALSE(v.locked);
    EXPECT_FALSE(v.attribArrays[4].locked);
    log.clear();
    // Unlocking twice is tolerated: the second call does nothing and is reported at debug level.
    zvStateUnlockArraysEXT();
    EXPECT_TRUE(log.contains(ZV_LOG_DEBUG, "zvStateUnlockArraysEXT ignored because arrays aren't locked"));
}

TEST_F(ClientTest, LockIsIgnoredWithAnEnabledArrayInABuffer)
{
    bindNewArrayBuffer();
    zvStateColorPointer(4, GL_UNSIGNED_BYTE, 0, P(0));
    zvStateEnableClientState(GL_COLOR_ARRAY);
    // The vertex array is enabled too, but it still holds the default object, so the colour array,
    // index 1 in the message, is the one that stops the lock.
    zvStateEnableClientState(GL_VERTEX_ARRAY);
    const ZVVertexArrays before = a->client.array;
    log.clear();
    zvStateLockArraysEXT(0, 4);
    EXPECT_TRUE(log.contains(ZV_LOG_DEBUG, "zvStateLockArraysEXT ignored because array 1 have a bound VBO"));
    // An ignored lock leaves the entire block as it was, including the flags of the arrays that
    // could have been locked.
    EXPECT_EQ(0, std::memcmp(&before, &a->client.array, sizeof before));

    // A disabled array in a buffer does not stop the lock.
    zvStateDisableClientState(GL_COLOR_ARRAY);
    zvStateLockArraysEXT(0, 4);
    EXPECT_TRUE(a->client.array.locked);
    EXPECT_TRUE(a->client.array.vertexArray.locked);
}

// ---------------------------------------------------------------------------
// Pointer queries.

TEST_F(ClientTest, GetPointervAnswersEachArray)
{
    zvStateClientActiveTextureARB(GL_TEXTURE5_ARB);
    zvStateVertexPointer(3, GL_FLOAT, 0, P(0x10));
    zvStateNormalPointer(GL_FLOAT, 0, P(0x20));
    zvStateColorPointer(4, GL_FLOAT, 0, P(0x30));
    zvStateIndexPointer(GL_INT, 0, P(0x40));
    zvStateTexCoordPointer(2, GL_FLOAT, 0, P(0x50));
    zvStateEdgeFlagPointer(0, P(0x60));
    zvStateFogCoordPointerEXT(GL_FLOAT, 0, P(0x70));
    zvStateSecondaryColorPointerEXT(3, GL_FLOAT, 0, P(0x80));
    // The generic attributes have no name in glGetPointerv. This one is read back by the two
    // attribute queries at the end of the test.
    zvStateVertexAttribPointerARB(9, 4, GL_FLOAT, GL_FALSE, 0, P(0x90));
    struct Case {
        GLenum pname;
        uintptr_t pointer;
    };
    const Case cases[] = {
        {GL_VERTEX_ARRAY_POINTER, 0x10},        {GL_NORMAL_ARRAY_POINTER, 0x20},
        {GL_COLOR_ARRAY_POINTER, 0x30},         {GL_INDEX_ARRAY_POINTER, 0x40},
        {GL_TEXTURE_COORD_ARRAY_POINTER, 0x50}, {GL_EDGE_FLAG_ARRAY_POINTER, 0x60},
        {GL_FOG_COORDINATE_ARRAY_POINTER_EXT, 0x70}, {GL_SECONDARY_COLOR_ARRAY_POINTER_EXT, 0x80},
    };
    for (const Case &c : cases) {
        GLvoid *out = nullptr;
        zvStateGetPointerv(c.pname, &out);
        EXPECT_EQ(P(c.pointer), out) << c.pname;
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    // The query follows the client active unit. The pointer 0x50 was set for unit 5, so with unit
    // 0 selected the answer is null; out is first given another value so that the null must have
    // been written by the call.
    zvStateClientActiveTextureARB(GL_TEXTURE0_ARB);
    GLvoid *out = const_cast<GLvoid *>(P(0x1));
    zvStateGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &out);
    EXPECT_EQ(nullptr, out);

    // These two names are accepted without an error, but the output is left as it was.
    for (GLenum accepted : {GL_FEEDBACK_BUFFER_POINTER, GL_SELECTION_BUFFER_POINTER}) {
        out = const_cast<GLvoid *>(P(0x1));
        zvStateGetPointerv(accepted, &out);
        EXPECT_EQ(P(0x1), out);
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    // GL_VERTEX_ARRAY is the name for enabling the array, not for querying its pointer, and it is
    // refused. The message gives it in decimal.
    zvStateGetPointerv(GL_VERTEX_ARRAY, &out);
    expectError(GL_INVALID_ENUM, "glGetPointerv: invalid pname: 32884");
    a->current.insideBeginEnd = GL_TRUE;
    zvStateGetPointerv(GL_VERTEX_ARRAY_POINTER, &out);
    a->current.insideBeginEnd = GL_FALSE;
    expectError(GL_INVALID_OPERATION, "GetPointerv called in begin/end");

    // Both queries behave alike, down to the error texts, which carry the NV name for the ARB call
    // as well.
    for (auto get : {zvStateGetVertexAttribPointervNV, zvStateGetVertexAttribPointervARB}) {
        out = nullptr;
        get(9, GL_ATTRIB_ARRAY_POINTER_NV, &out);
        EXPECT_EQ(P(0x90), out);
        get(16, GL_ATTRIB_ARRAY_POINTER_NV, &out);
        expectError(GL_INVALID_VALUE, "glGetVertexAttribPointervNV(index)");
        get(9, GL_ATTRIB_ARRAY_SIZE_NV, &out);
        expectError(GL_INVALID_ENUM, "glGetVertexAttribPointervNV(pname)");
        a->current.insideBeginEnd = GL_TRUE;
        get(9, GL_ATTRIB_ARRAY_POINTER_NV, &out);
        a->current.insideBeginEnd = GL_FALSE;
        expectError(GL_INVALID_OPERATION, "glGetVertexAttribPointervNV called in Begin/End");
    }
}

// ---------------------------------------------------------------------------
// Questions of other modules.

TEST_F(ClientTest, UseServerArrays)
{
    EXPECT_TRUE(zvStateUseServerArrays());
    zvStateEnableClientState(GL_NORMAL_ARRAY);  // enabled, but no pointer
    EXPECT_TRUE(zvStateUseServerArrays());
    bindNewArrayBuffer();
    zvStateVertexPointer(3, GL_FLOAT, 0, P(16));
    zvStateEnableClientState(GL_VERTEX_ARRAY);
    EXPECT_TRUE(zvStateUseServerArrays());

    // Attribute 2 gets a client address while the vertex array stays in its buffer. A single
    // enabled array in client memory is enough to turn the answer to false.
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    zvStateVertexAttribPointerARB(2, 4, GL_FLOAT, GL_FALSE, 0, P(0x1000));
    zvStateEnableVertexAttribArrayARB(2);
    EXPECT_FALSE(zvStateUseServerArrays());
    zvStateDisableClientState(GL_VERTEX_ARRAY);  // a buffer array would stop the lock
    zvStateLockArraysEXT(0, 3);                  // locked client arrays count as server-side
    ASSERT_TRUE(a->client.array.locked);
    EXPECT_TRUE(zvStateUseServerArrays());
    // Unlocked first, so that the next true comes from the lowered limit and not from the lock.
    zvStateUnlockArraysEXT();
    a->limits.maxVertexProgramAttribs = 2;  // attribute 2 is beyond the limit
    EXPECT_TRUE(zvStateUseServerArrays());

    // Indices are a separate question, decided by the element array binding: false with no buffer
    // bound there, true as soon as one is.
    EXPECT_FALSE(zvStateUseServerArrayElements());
    GLuint name = 0;
    zvStateGenBuffersARB(1, &name);
    zvStateBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, name);
    EXPECT_TRUE(zvStateUseServerArrayElements());
}

TEST_F(ClientTest, NeedDummyZeroVertexArray)
{
    static ZVCurrentPointerTable current{};
    // The nines show whether the call wrote to out. With nothing enabled it returns 0 and leaves
    // them in place; otherwise it is expected to copy the context's current value of attribute 0.
    GLfloat out[4] = {9, 9, 9, 9};
    const GLfloat attrib0[4] = {1, 2, 3, 4};
    std::memcpy(a->current.vertexAttrib[0], attrib0, sizeof attrib0);

    EXPECT_EQ(0, zvStateNeedDummyZeroVertexArray(a, &current, out));  // nothing enabled
    EXPECT_EQ(9.0f, out[0]);

    ZVBufferObject *buf = bindNewArrayBuffer();
    std::vector<GLubyte> data(100);
    zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, 100, data.data(), GL_STATIC_DRAW_ARB);
    ASSERT_EQ(100, buf->size);
    // The count is the number of whole strides in the buffer's 100 bytes: 100 / 16 gives 6 and 100
    // / 8 gives 12, with the remainder dropped.
    zvStateVertexAttribPointerARB(1, 4, GL_FLOAT, GL_FALSE, 0, P(0));  // stride 16: 6 elements
    zvStateVertexAttribPointerARB(3, 2, GL_FLOAT, GL_FALSE, 0, P(0));  // stride 8: 12 elements
    zvStateEnableVertexAttribArrayARB(1);
    EXPECT_EQ(6, zvStateNeedDummyZeroVertexArray(a, &current, out));
    EXPECT_EQ(0, std::memcmp(attrib0, out, sizeof out));
    zvStateEnableVertexAttribArrayARB(3);
    EXPECT_EQ(12, zvStateNeedDummyZeroVertexArray(a, &current, out));

    // Once attribute 0 has an array of its own no dummy is needed, and the result is 0 again.
    zvStateEnableVertexAttribArrayARB(0);
    EXPECT_EQ(0, zvStateNeedDummyZeroVertexArray(a, &current, out));
    zvStateDisableVertexAttribArrayARB(0);

    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    zvStateVertexAttribPointerARB(2, 4, GL_FLOAT, GL_FALSE, 0, P(0x1000));
    zvStateEnableVertexAttribArrayARB(2);
    out[0] = 9;
    // The length of an array in client memory is unknown, which gives -1 in place of a count. The
    // value of attribute 0 is still written, which resetting out[0] beforehand makes visible.
    EXPECT_EQ(-1, zvStateNeedDummyZeroVertexArray(a, &current, out));
    EXPECT_EQ(1.0f, out[0]);

    // With a limit of 1 only attribute 0 is looked at, and it is disabled, so the arrays enabled
    // on 1, 2 and 3 no longer count.
    a->limits.maxVertexProgramAttribs = 1;
    EXPECT_EQ(0, zvStateNeedDummyZeroVertexArray(a, &current, out));
}

// Element counts of buffers beyond 4 GiB are counted in 64 bits; the
// integer result saturates. (Buffer sizes are 32-bit at 32 bits.)
#if UINTPTR_MAX > 0xffffffffu
TEST_F(ClientTest, NeedDummyZeroVertexArrayCountsPastTheIntegerRange)
{
    static ZVCurrentPointerTable current{};
    GLfloat out[4];
    ZVBufferObject *buf = bindNewArrayBuffer();
    a->bufferobject.keepData = GL_FALSE;  // the size only, no copy
    // The size is 2^32 + 16 bytes. Cut to 32 bits it would read as 16, so a count made in a
    // narrower type would come out tiny and not merely inexact.
    zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, (GLsizeiptrARB(1) << 32) + 16, nullptr, GL_STATIC_DRAW_ARB);
    ASSERT_EQ((GLsizeiptr(1) << 32) + 16, buf->size);
    ASSERT_EQ(nullptr, buf->data);
    zvStateVertexAttribPointerARB(1, 1, GL_UNSIGNED_BYTE, GL_FALSE, 0, P(0));  // stride 1
    zvStateEnableVertexAttribArrayARB(1);
    // A stride of 1 gives 4294967312 elements, more than a 32-bit signed result can hold, so the
    // largest such value is returned.
    EXPECT_EQ(INT32_MAX, zvStateNeedDummyZeroVertexArray(a, &current, out));
    zvStateVertexAttribPointerARB(1, 4, GL_UNSIGNED_BYTE, GL_FALSE, 0, P(0));  // stride 4
    // The same buffer with a stride of 4 gives 2^30 + 4 elements, which fits and has to be exact.
    EXPECT_EQ(1073741828, zvStateNeedDummyZeroVertexArray(a, &current, out));
}
#endif

// ---------------------------------------------------------------------------
// Diff and switch.

namespace {

// b's client state: arrays in client memory and in a buffer, a texture unit
// other than 0, a normalised generic attribute, enables and pixel store.
ZVBufferObject *setUpTarget(ZVContext *b)
{
    // The helper leaves its argument current, and the tests that use it go on from there. Its
    // changes therefore mark the other contexts as out of date, which the diff and switch rely on.
    zvStateSetCurrent(b);
    zvStateClientActiveTextureARB(GL_TEXTURE2_ARB);
    zvStateVertexPointer(3, GL_FLOAT, 0, P(0x100));
    GLuint name = 0;
    zvStateGenBuffersARB(1, &name);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    ZVBufferObject *buf = b->bufferobject.boundArray;
    // The buffer is bound just for the colour array and released again, so the target mixes client
    // and buffer arrays while its own array buffer binding ends at 0.
    zvStateColorPointer(4, GL_UNSIGNED_BYTE, 0, P(8));
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    zvStateTexCoordPointer(2, GL_FLOAT, 0, P(0x300));
    zvStateVertexAttribPointerARB(3, 4, GL_SHORT, GL_TRUE, 0, P(0x400));
    zvStateEnableClientState(GL_VERTEX_ARRAY);
    zvStateEnableClientState(GL_COLOR_ARRAY);
    zvStateEnableClientState(GL_TEXTURE_COORD_ARRAY);
    zvStateEnableVertexAttribArrayARB(3);
    zvStatePixelStorei(GL_UNPACK_ALIGNMENT, 1);
    zvStatePixelStorei(GL_PACK_SWAP_BYTES, 1);
    return buf;
}

}  // namespace

TEST_F(ClientTest, DiffSendsWhatDiffersAndUpdatesFrom)
{
    // Sharing matters for the buffer: after the diff a's colour array can hold c's very object.
    // DiffRestoresTheBoundArrayBufferAndTheActiveUnit shows what happens without it.
    ZVContext *c = zvStateCreateContext(nullptr, 0, a);  // shares a's objects
    ZVBufferObject *buf = setUpTarget(c);
    const uint32_t bufRefs = buf->refCount;
    rec.clear();
    clientDiff(a, c);
    const std::string bind = "BindBufferARB(0x8892," + std::to_string(buf->hwid) + ")";
    // Pointers go out first, in array index order, and the enables after them. The buffer is bound
    // around the one array that needs it. Arrays that are equal in both contexts, such as the
    // normal array, produce no call. The strides are the computed ones: 12 for three floats, 4 for
    // four bytes, 8 for four shorts.
    const std::vector<std::string> expected = {
        "VertexPointer(3,0x1406,12,0x100)",
        bind,
        "ColorPointer(4,0x1401,4,0x8)",
        "BindBufferARB(0x8892,0)",
        "ClientActiveTextureARB(0x84c2)",
        "TexCoordPointer(2,0x1406,8,0x300)",
        "VertexAttribPointerARB(3,4,0x1402,1,8,0x400)",
        "EnableClientState(0x8074)",
        "EnableClientState(0x8076)",
        "ClientActiveTextureARB(0x84c2)",
        "EnableClientState(0x8078)",
        "EnableVertexAttribArrayARB(3)",
    };
    EXPECT_EQ(expected, rec.texts());

    const ZVVertexArrays &f = a->client.array;
    EXPECT_EQ(B(0x100), f.vertexArray.pointer);
    EXPECT_EQ(12, f.vertexArray.stride);
    EXPECT_EQ(buf, f.colorArray.buffer);
    EXPECT_EQ(bufRefs + 1, buf->refCount);  // a's colour array now holds it too
    // Taking over the buffer also records a among the contexts that use it, in addition to the
    // reference.
    EXPECT_TRUE(zvBitsTest(buf->usedBy, a->id));
    EXPECT_EQ(GLenum(GL_SHORT), f.attribArrays[3].type);
    EXPECT_TRUE(f.attribArrays[3].normalized);
    EXPECT_TRUE(f.texCoordArrays[2].enabled);
    EXPECT_EQ(2, a->client.clientActiveUnit);
    // The diff does not carry the pixel store.
    EXPECT_EQ(4, a->client.unpack.alignment);

    // The diff clears a's bit on the arrays and on the enables, which it has dealt with. It leaves
    // the group's dirty bit and the pixel store bits set, because the pixel store has not been
    // carried and a later switch must still find it.
    for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++)
        EXPECT_FALSE(zvBitsAny(arrayBits(i), a->bitId)) << i;
    EXPECT_FALSE(zvBitsAny(stateBits->client.enableClientState, a->bitId));
    EXPECT_TRUE(zvBitsAny(stateBits->client.clientPointer, a->bitId));
    EXPECT_TRUE(zvBitsAny(stateBits->client.dirty, a->bitId));
    EXPECT_TRUE(zvBitsAny(stateBits->client.unpack, a->bitId));

    rec.clear();
    // The group's dirty bit is still set, so the diff does run again. It sends nothing because the
    // arrays and enables have been brought up to date.
    clientDiff(a, c);
    EXPECT_TRUE(rec.texts().empty());
}

TEST_F(ClientTest, DiffRestoresTheBoundArrayBufferAndTheActiveUnit)
{
    zvStateSetCurrent(b);
    // b was created without sharing, so this buffer belongs to b alone and a can't refer to it.
    ZVBufferObject *buf = bindNewArrayBuffer();  // stays bound in b
    zvStateVertexPointer(2, GL_FLOAT, 0, P(0));
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    zvStateNormalPointer(GL_FLOAT, 0, P(0x80));
    // The binding at the end differs from the normal array's buffer, so the diff has to bind 0 for
    // that array and then put buf back. The unit change on the next line has to be sent too,
    // though no texture array differs.
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, buf->id);
    zvStateClientActiveTextureARB(GL_TEXTURE4_ARB);
    rec.clear();
    clientDiff(a, b);
    const std::string bind = "BindBufferARB(0x8892," + std::to_string(buf->hwid) + ")";
    // The diff takes the binding to be b's already.
    const std::vector<std::string> expected = {
        "VertexPointer(2,0x1406,8,0x0)",
        "BindBufferARB(0x8892,0)",
        "NormalPointer(0x1406,12,0x80)",
        bind,
        "ClientActiveTextureARB(0x84c4)",
    };
    EXPECT_EQ(expected, rec.texts());
    EXPECT_EQ(4, a->client.clientActiveUnit);
    // b's objects are not a's: a keeps a buffer of its own.
    EXPECT_EQ(a->bufferobject.defaultObject, a->client.array.vertexArray.buffer);
    // a has taken over the offset 0 and the other pointer values, but its array refers to its own
    // default object and not to b's buffer.
    EXPECT_EQ(B(0), a->client.array.vertexArray.pointer);
    EXPECT_EQ(a->bufferobject.defaultObject, a->client.array.normalArray.buffer);
    rec.clear();
    clientDiff(a, b);
    EXPECT_TRUE(rec.texts().empty());
}

TEST_F(ClientTest, SwitchLeavesFromAndMarksEveryone)
{
    // b's own changes reached the real GL while b was current; they marked a.
    setUpTarget(b);
    // Taken after the set-up, to show that the switch, unlike the diff, does not write the sent
    // values into the context being left.
    const ZVClientState before = b->client;
    rec.clear();
    clientSwitch(b, a);
    std::vector<std::string> texts = rec.texts();
    // The arrays and enables as in the diff, then the pixel store: unpack
    // before pack.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ("VertexPointer(4,0x1406,0,0x0)", texts.front());
    // The pixel store calls are the last two. Only the values that differ between the contexts are
    // sent: the unpack alignment and the pack byte swapping.
    std::vector<std::string> pixel(texts.end() - 2, texts.end());
    EXPECT_EQ((std::vector<std::string>{"PixelStorei(0xcf5,4)", "PixelStorei(0xd00,0)"}), pixel);
    EXPECT_EQ(0, std::memcmp(&before, &b->client, sizeof before));

    ZVClientBits *bits = &stateBits->client;
    // The arrays that setUpTarget changed: vertex, colour, texture unit 2 (7 + 2) and attribute 3
    // (15 + 3). Having sent a's values, the switch marks the other contexts, since the real GL no
    // longer matches what they expect.
    for (int index : {0, 1, 9, 18})
        EXPECT_TRUE(allBut(arrayBits(index), a->id)) << index;
    EXPECT_FALSE(zvBitsAny(arrayBits(6), a->bitId));  // visited, nothing sent
    EXPECT_TRUE(zvBitsAny(arrayBits(6), b->bitId));
    EXPECT_TRUE(allBut(bits->enableClientState, a->id));
    EXPECT_TRUE(allBut(bits->pack, a->id));
    EXPECT_TRUE(allBut(bits->unpack, a->id));
    EXPECT_TRUE(allBut(bits->dirty, a->id));
    // The pointer value is the exception: a's own bit stays set there too, as it does after a
    // diff.
    EXPECT_TRUE(allSet(bits->clientPointer));

    // Back to b: b's values go out again; a second switch sends nothing.
    rec.clear();
    // This works because the first switch marked b again and left b's values untouched, so both
    // the reason to send and the data are still there.
    clientSwitch(a, b);
    texts = rec.texts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ("VertexPointer(3,0x1406,12,0x100)", texts.front());
    pixel.assign(texts.end() - 2, texts.end());
    EXPECT_EQ((std::vector<std::string>{"PixelStorei(0xcf5,1)", "PixelStorei(0xd00,1)"}), pixel);
    rec.clear();
    clientSwitch(a, b);
    EXPECT_TRUE(rec.texts().empty());
}

// Limits above what the block holds walk no further than unit 7 and
// attribute 15.
TEST_F(ClientTest, WalksStopAtTheLastUnitAndAttribute)
{
    // Both contexts get limits far above the 8 units and 16 attributes that the block holds. A
    // walk bounded by the limit alone would leave the texture arrays and run on into the
    // attributes and beyond.
    for (ZVContext *c : {a, b}) {
        c->limits.maxTextureUnits = 32;
        c->limits.maxVertexProgramAttribs = 64;
    }
    zvStateSetCurrent(b);
    zvStateClientActiveTextureARB(GL_TEXTURE7_ARB);
    zvStateTexCoordPointer(4, GL_FLOAT, 0, P(0x700));
    zvStateEnableClientState(GL_TEXTURE_COORD_ARRAY);
    zvStateVertexAttribPointerARB(15, 4, GL_FLOAT, GL_FALSE, 0, P(0xf00));
    zvStateEnableVertexAttribArrayARB(15);
    // The last unit and the last attribute are still looked at, and both are in client memory, so
    // the answer has to be false.
    EXPECT_FALSE(zvStateUseServerArrays());
    // Puts the real GL back to a's values and marks b again. What it sends is of no interest here
    // and is dropped before the switch under test.
    clientSwitch(b, a);
    rec.clear();
    clientSwitch(a, b);
    const std::vector<std::string> expected = {
        "ClientActiveTextureARB(0x84c7)",
        "TexCoordPointer(4,0x1406,16,0x700)",
        "VertexAttribPointerARB(15,4,0x1406,0,16,0xf00)",
        "ClientActiveTextureARB(0x84c7)",
        "EnableClientState(0x8078)",
        "EnableVertexAttribArrayARB(15)",
    };
    EXPECT_EQ(expected, rec.texts());
    rec.clear();
    // The switch left a's values alone and marked a, so a diff from a to b still finds the same
    // differences and has to send the same calls.
    clientDiff(a, b);
    EXPECT_EQ(expected, rec.texts());
}

TEST_F(ClientTest, BitsAreSeparateBlocks)
{
    ZVClientBits *bits = &stateBits->client;
    // Collects the 7 fixed, 8 texture and 16 attribute values. They are compared in pairs because
    // two arrays sharing a block would mark each other, and clearing one would lose the other's
    // change.
    std::vector<uint32_t *> all = {bits->vertexArray, bits->normalArray, bits->colorArray, bits->indexArray,
                                   bits->edgeFlagArray, bits->secondaryColorArray, bits->fogCoordArray};
    for (uint32_t *t : bits->texCoordArrays)
        all.push_back(t);
    for (uint32_t *t : bits->attribArrays)
        all.push_back(t);
    for (size_t i = 0; i < all.size(); i++) {
        ASSERT_NE(nullptr, all[i]);
        for (size_t j = i + 1; j < all.size(); j++)
            EXPECT_NE(all[i], all[j]);
    }
    // Destroying sets the pointers to null, checked on the first and the last. The group is then
    // initialised again, so TearDown finds it in its normal state.
    zvStateClientDestroyBits(bits);
    EXPECT_EQ(nullptr, bits->vertexArray);
    EXPECT_EQ(nullptr, bits->attribArrays[15]);
    zvStateClientInitBits(bits);
    EXPECT_NE(nullptr, bits->attribArrays[15]);
}
