// The current group: defaults and marks of a new context, Begin/End
// bookkeeping, the colour entry points, recovery through hand-built pointer
// tables, and the group's diff and switch on a recording dispatch table.
#include "bit_checks.h"
#include "log_capture.h"
#include "recording_table.h"
#include "zv_state.h"

#include "scoped_env.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using Vec4 = std::array<GLfloat, 4>;

// Copies into an array so that one EXPECT_EQ compares four components with ==. Under that
// comparison a NaN is never equal to itself.
Vec4 vec(const GLfloat *v) { return {v[0], v[1], v[2], v[3]}; }

// Writes straight into a context's state and so sets no marks. A test that wants a diff or switch
// to visit the member has to mark it itself.
void setVec(GLfloat *dst, Vec4 v)
{
    for (int k = 0; k < 4; k++)
        dst[k] = v[k];
}

// Every bit but the context's own.
bool othersOnly(const uint32_t *bits, const ZVContext *ctx) { return zvtestAllBut(bits, ctx->id); }

// Fixture with two RGB contexts besides the default one: a, which is current, and b, the usual
// target of a diff or switch. Tests store attribute data in the arena, enter its addresses in the
// pointer table and let recovery turn them into state of a context.
class CurrentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvStateInit();
        // The ids follow the order of creation: the default context has 0, a gets 1 and b gets 2,
        // so all three share the first mark word.
        a = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
        b = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
        ASSERT_TRUE(a && b);
        // SetCurrent and not MakeCurrent, because it issues no GL calls and so needs no dispatch
        // table here.
        zvStateSetCurrent(a);
        std::memset(arena, 0, sizeof arena);
    }
    void TearDown() override
    {
        zvStateDestroy();
    }

    ZVCurrentBits &bits() { return stateBits->current; }

    // Stores values in the arena at `offset` and returns their address:
    // a larger offset is a higher address.
    template <class T, size_t N>
    uintptr_t put(size_t offset, const T (&values)[N])
    {
        EXPECT_LE(offset + sizeof values, sizeof arena);
        std::memcpy(arena + offset, values, sizeof values);
        return reinterpret_cast<uintptr_t>(arena + offset);
    }

    // Recovery on context a through `table`.
    void recover()
    {
        // zvStateCurrentRecover takes no context and works on the current one, so a has to be
        // current as well as own the table. The table stays attached afterwards.
        zvStateSetCurrentPointers(a, &table);
        zvStateCurrentRecover();
    }

    // A member and not a local of SetUp: it is built before SetUp and destroyed after TearDown, so
    // it spans the tracker's whole life in the test.
    ScopedEnv debugEnv{"ZV_DEBUG", "1"};
    ZVContext *a = nullptr;
    ZVContext *b = nullptr;
    ZVCurrentPointerTable table{};
    // One array for all stored values, because recovery compares addresses and the order of two
    // offsets in one array is well defined.
    alignas(8) unsigned char arena[512];
};

// ---------------------------------------------------------------------------

TEST_F(CurrentTest, NewContextDefaultsAndMarks)
{
    const ZVCurrentState &c = a->current;
    for (int i = 0; i < ZV_MAX_VERTEX_ATTRIBS; i++) {
        // The general start value. Normal and primary colour are the two attributes that differ
        // from it, and the raster and prior arrays start equal to the current ones.
        Vec4 expected = {0, 0, 0, 1};
        if (i == ZV_ATTRIB_NORMAL)
            expected = {0, 0, 1, 1};
        if (i == ZV_ATTRIB_COLOR0)
            expected = {1, 1, 1, 1};
        EXPECT_EQ(expected, vec(c.vertexAttrib[i])) << i;
        EXPECT_EQ(expected, vec(c.vertexAttribPrior[i])) << i;
        EXPECT_EQ(expected, vec(c.rasterAttrib[i])) << i;
        EXPECT_EQ(expected, vec(c.rasterAttribPrior[i])) << i;
    }
    EXPECT_EQ(nullptr, c.currentPointers);
    EXPECT_TRUE(c.rasterPosValid);
    EXPECT_TRUE(c.edgeFlag);
    EXPECT_TRUE(c.edgeFlagPrior);
    EXPECT_EQ(1.0f, c.colorIndex);
    EXPECT_EQ(1.0f, c.colorIndexPrior);
    EXPECT_EQ(0u, c.attribsWrittenMask);
    EXPECT_FALSE(c.insideBeginEnd);
    EXPECT_EQ(16u, c.mode);
    EXPECT_EQ(0, c.beginCount);

    // Each context marks itself in every member of the group.
    for (const ZVContext *ctx : {defaultContext, a, b}) {
        // A context's own bit set in a member means that the member still has to be visited for
        // it, so a new context begins with everything outstanding.
        EXPECT_TRUE(zvBitsTest(bits().dirty, ctx->id));
        for (int i = 0; i < ZV_MAX_VERTEX_ATTRIBS; i++)
            EXPECT_TRUE(zvBitsTest(bits().vertexAttrib[i], ctx->id)) << i;
        EXPECT_TRUE(zvBitsTest(bits().edgeFlag, ctx->id));
        EXPECT_TRUE(zvBitsTest(bits().colorIndex, ctx->id));
        EXPECT_TRUE(zvBitsTest(bits().rasterPos, ctx->id));
    }
    // No context has id 3, and its bit is clear: creation marks the new context's own bit and does
    // not fill whole words.
    EXPECT_FALSE(zvBitsTest(bits().dirty, 3));
}

// ---------------------------------------------------------------------------
// Begin/End.

TEST_F(CurrentTest, BeginAndEndErrors)
{
    ZVLogCapture log;
    ZVCurrentState &c = a->current;
    // A non-zero value, so that the clearing done by Begin can be seen.
    c.attribsWrittenMask = 0x5;
    ZVbitvalue dirtyBefore;
    // Compared again at the end of the test: Begin and End, accepted or refused, leave the group's
    // marks as they were.
    std::memcpy(dirtyBefore, bits().dirty, sizeof dirtyBefore);

    zvStateBegin(GL_TRIANGLES);
    EXPECT_TRUE(c.insideBeginEnd);
    EXPECT_EQ(GLenum(GL_TRIANGLES), c.mode);
    EXPECT_EQ(1, c.beginCount);
    EXPECT_EQ(0u, c.attribsWrittenMask);
    EXPECT_EQ(GLenum(GL_NO_ERROR), a->error);

    // An invalid mode is refused first, even inside Begin/End.
    zvStateBegin(10);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), a->error);
    EXPECT_TRUE(log.warned("Begin called with invalid mode: 10"));
    // The error is cleared by hand between the steps so that each expectation sees the error of
    // its own call.
    a->error = GL_NO_ERROR;

    zvStateBegin(GL_POLYGON);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), a->error);
    EXPECT_TRUE(log.warned("glBegin called inside Begin/End"));
    // A refused Begin leaves the open primitive as it was: neither the mode nor the count changes.
    EXPECT_EQ(GLenum(GL_TRIANGLES), c.mode);
    EXPECT_EQ(1, c.beginCount);
    a->error = GL_NO_ERROR;

    zvStateEnd();
    EXPECT_FALSE(c.insideBeginEnd);
    EXPECT_EQ(GLenum(GL_NO_ERROR), a->error);

    zvStateEnd();
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), a->error);
    EXPECT_TRUE(log.warned("glEnd called outside Begin/End"));
    EXPECT_FALSE(c.insideBeginEnd);

    zvStateBegin(GL_POLYGON);
    EXPECT_EQ(GLenum(GL_POLYGON), c.mode);
    // Four Begin calls were made, two of them refused, so the count stands at 2.
    EXPECT_EQ(2, c.beginCount);
    EXPECT_EQ(0, std::memcmp(dirtyBefore, bits().dirty, sizeof(ZVbitvalue)));
}

int flushCalls;
void countFlush(void *) { flushCalls++; }

TEST_F(CurrentTest, BeginAndEndRunNoFlushColorDoes)
{
    flushCalls = 0;
    // Registers the callback on the current context, which is a.
    zvStateFlushFunc(countFlush);
    zvStateBegin(GL_POINTS);
    zvStateEnd();
    EXPECT_EQ(0, flushCalls);
    zvStateColor3f(0.25f, 0.5f, 0.75f);
    EXPECT_EQ(1, flushCalls);
    // The callback fires once: the colour call clears it from the context, so it has to be
    // registered again before another change can trigger it.
    EXPECT_EQ(nullptr, a->flushFunc);
}

TEST_F(CurrentTest, ColorEntryPointsStoreAndMark)
{
    struct Case {
        const char *name;
        // A plain function pointer, which works because the lambdas below capture nothing. v4 is
        // static for the same reason: they can use it without a capture.
        void (*call)();
        Vec4 expected;
    };
    static const GLfloat v4[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const Case cases[] = {
        {"Color3f", [] { zvStateColor3f(0.5f, 0.5f, 0.5f); }, {0.5f, 0.5f, 0.5f, 1.0f}},
        {"Color3fv", [] { zvStateColor3fv(v4); }, {0.1f, 0.2f, 0.3f, 1.0f}},
        {"Color4f", [] { zvStateColor4f(0.9f, 0.8f, 0.7f, 0.6f); }, {0.9f, 0.8f, 0.7f, 0.6f}},
        {"Color4fv", [] { zvStateColor4fv(v4); }, {0.1f, 0.2f, 0.3f, 0.4f}},
    };
    for (const Case &k : cases) {
        // Sets a's own bit again before each call, since the previous call cleared it. Otherwise
        // the check for a cleared bit would pass without the entry point doing anything.
        zvBitsOr(bits().vertexAttrib[ZV_ATTRIB_COLOR0], a->bitId);
        k.call();
        EXPECT_EQ(k.expected, vec(a->current.vertexAttrib[ZV_ATTRIB_COLOR0])) << k.name;
        // The colour entry points write the current value alone. The prior value stays at the
        // white it started with.
        EXPECT_EQ((Vec4{1, 1, 1, 1}), vec(a->current.vertexAttribPrior[ZV_ATTRIB_COLOR0])) << k.name;
        EXPECT_TRUE(othersOnly(bits().vertexAttrib[ZV_ATTRIB_COLOR0], a)) << k.name;
        EXPECT_TRUE(othersOnly(bits().dirty, a)) << k.name;
    }

    // Colour is legal between Begin and End.
    zvStateBegin(GL_LINES);
    zvStateColor3f(0, 0, 1);
    EXPECT_EQ(GLenum(GL_NO_ERROR), a->error);
    EXPECT_EQ((Vec4{0, 0, 1, 1}), vec(a->current.vertexAttrib[ZV_ATTRIB_COLOR0]));
}

// ---------------------------------------------------------------------------
// Recovery.

TEST_F(CurrentTest, HighestPointerWinsPerAttribute)
{
    // Normalised signed bytes are divided by 127, so these give 1, 0, -1 and 1, which cannot be
    // confused with the floats below.
    static const GLbyte bytes[4] = {127, 0, -127, 127};
    static const GLfloat floats[4] = {0.25f, 0.5f, 0.75f, 0.125f};

    // Floats above the bytes.
    table.slot[ZV_CP_SLOT_COLOR_4B] = put(0, bytes);
    table.slot[ZV_CP_SLOT_COLOR_4F] = put(64, floats);
    recover();
    EXPECT_EQ((Vec4{0.25f, 0.5f, 0.75f, 0.125f}), vec(a->current.vertexAttrib[ZV_ATTRIB_COLOR0]));
    // Recovery records the address it chose in the attribute's used slot, so callers can tell
    // which pointer won.
    EXPECT_EQ(table.slot[ZV_CP_SLOT_COLOR_4F], table.slot[ZV_CP_SLOT_COLOR_USED]);

    // Bytes above the floats.
    table.slot[ZV_CP_SLOT_COLOR_4F] = put(0, floats);
    table.slot[ZV_CP_SLOT_COLOR_4B] = put(64, bytes);
    recover();
    EXPECT_EQ((Vec4{1, 0, -1, 1}), vec(a->current.vertexAttrib[ZV_ATTRIB_COLOR0]));
    EXPECT_EQ(table.slot[ZV_CP_SLOT_COLOR_4B], table.slot[ZV_CP_SLOT_COLOR_USED]);

    // On equal addresses the earlier slot wins: three floats, alpha from
    // the start value.
    table = {};
    // Both formats point at the same four floats. The 3F slot comes first and wins, so the fourth
    // float, 0.125, is not read and alpha is 1.
    uintptr_t p = put(0, floats);
    table.slot[ZV_CP_SLOT_COLOR_3F] = p;
    table.slot[ZV_CP_SLOT_COLOR_4F] = p;
    recover();
    EXPECT_EQ((Vec4{0.25f, 0.5f, 0.75f, 1.0f}), vec(a->current.vertexAttrib[ZV_ATTRIB_COLOR0]));

    // The search starts afresh for every texture unit: a high pointer of
    // unit 0 does not hide unit 1's lower one.
    table = {};
    static const GLshort s2[2] = {3, 4};
    static const GLdouble d1[1] = {-2.5};
    table.slot[zvCurrentPointerSlot(ZV_CP_TEXCOORD, 1, 0)] = put(128, s2);  // 2 GLshort, unit 0
    table.slot[zvCurrentPointerSlot(ZV_CP_TEXCOORD, 12, 1)] = put(0, d1);   // 1 GLdouble, unit 1
    // Unit 2 has no pointer in the table, so this value has to survive and the unit's used slot
    // has to read 0.
    setVec(a->current.vertexAttrib[ZV_ATTRIB_TEX0 + 2], {7, 7, 7, 7});
    recover();
    EXPECT_EQ((Vec4{3, 4, 0, 1}), vec(a->current.vertexAttrib[ZV_ATTRIB_TEX0]));
    // A one-component format fills the rest from the start value (0,0,0,1), so -2.5 becomes
    // (-2.5,0,0,1).
    EXPECT_EQ((Vec4{-2.5f, 0, 0, 1}), vec(a->current.vertexAttrib[ZV_ATTRIB_TEX0 + 1]));
    EXPECT_EQ((Vec4{7, 7, 7, 7}), vec(a->current.vertexAttrib[ZV_ATTRIB_TEX0 + 2]));
    EXPECT_EQ(0u, table.slot[zvCurrentUsedSlot(ZV_CP_TEXCOORD, 2)]);
}

TEST_F(CurrentTest, ConversionsAndStartValues)
{
    // One conversion per case: data goes behind the given slot, and before is placed in the
    // attribute first. It shows which components recovery overwrites and is also the value
    // expected in the prior array.
    struct Case {
        const char *name;
        int slot;
        std::vector<unsigned char> data;
        int attrib;
        Vec4 before;
        Vec4 expected;
    };
    // Appends the bytes of each value in the machine's own order and without padding, so the
    // argument types fix the layout. That is why the cases spell out casts such as GLshort(0).
    auto bytesOf = [](auto... values) {
        std::vector<unsigned char> out;
        auto add = [&](auto v) {
            const auto *p = reinterpret_cast<const unsigned char *>(&v);
            out.insert(out.end(), p, p + sizeof v);
        };
        (add(values), ...);
        return out;
    };
    // The arguments after the attribute kind are component type, component count and whether
    // integers are normalised. The result is a format number, which zvCurrentPointerSlot combines
    // with an attribute index or texture unit to give a table slot.
    const int attribUS4 = zvCurrentPointerFormat(ZV_CP_ATTRIB, ZV_COMP_USHORT, 4, true);
    const int attribUI1 = zvCurrentPointerFormat(ZV_CP_ATTRIB, ZV_COMP_UINT, 1, false);
    const int attribUI2N = zvCurrentPointerFormat(ZV_CP_ATTRIB, ZV_COMP_UINT, 2, true);
    const int attribD3 = zvCurrentPointerFormat(ZV_CP_ATTRIB, ZV_COMP_DOUBLE, 3, false);
    const int tex3I = zvCurrentPointerFormat(ZV_CP_TEXCOORD, ZV_COMP_INT, 3, false);
    // Four distinct values, none of them a start value, so a component that recovery leaves alone
    // can be told from one it resets. Fog shows this: (9,8,7,6) becomes (3.5,8,7,6).
    const Vec4 junk = {9, 8, 7, 6};
    // Normalised integers are divided by the largest value of their type: the byte 51 gives 51 /
    // 255 = 0.2 and 102 gives 0.4. With signed types the lowest value goes slightly past -1, as
    // -128 / 127 is about -1.008.
    const Case cases[] = {
        // Signed normalised values are not clamped.
        {"color 3B", ZV_CP_SLOT_COLOR_3B, bytesOf(GLbyte(-128), GLbyte(127), GLbyte(0)), ZV_ATTRIB_COLOR0, junk,
         {-128.0f / 127.0f, 1, 0, 1}},
        {"color 4UB", ZV_CP_SLOT_COLOR_4UB, bytesOf(GLubyte(255), GLubyte(0), GLubyte(51), GLubyte(102)),
         ZV_ATTRIB_COLOR0, junk, {1, 0, 0.2f, 0.4f}},
        {"color 3S", ZV_CP_SLOT_COLOR_3S, bytesOf(GLshort(32767), GLshort(-32767), GLshort(0)), ZV_ATTRIB_COLOR0,
         junk, {1, -1, 0, 1}},
        {"color 4US", ZV_CP_SLOT_COLOR_4US, bytesOf(GLushort(65535), GLushort(0), GLushort(0), GLushort(65535)),
         ZV_ATTRIB_COLOR0, junk, {1, 0, 0, 1}},
        {"color 3I", ZV_CP_SLOT_COLOR_3I, bytesOf(GLint(2147483647), GLint(-2147483647), GLint(0)),
         ZV_ATTRIB_COLOR0, junk, {1, -1, 0, 1}},
        {"color 4UI", ZV_CP_SLOT_COLOR_4UI, bytesOf(GLuint(4294967295u), GLuint(0), GLuint(0), GLuint(0)),
         ZV_ATTRIB_COLOR0, junk, {1, 0, 0, 0}},
        {"color 4D", ZV_CP_SLOT_COLOR_4D, bytesOf(0.5, 0.25, 2.0, -1.0), ZV_ATTRIB_COLOR0, junk,
         {0.5f, 0.25f, 2, -1}},
        // Secondary colour starts from (0,0,0,0).
        {"secondary 3F", ZV_CP_SLOT_SECONDARY_3F, bytesOf(0.5f, 0.5f, 0.5f), ZV_ATTRIB_COLOR1, junk,
         {0.5f, 0.5f, 0.5f, 0}},
        {"secondary 3UB", ZV_CP_SLOT_SECONDARY_3UB, bytesOf(GLubyte(255), GLubyte(0), GLubyte(255)),
         ZV_ATTRIB_COLOR1, junk, {1, 0, 1, 0}},
        {"normal 3B", ZV_CP_SLOT_NORMAL_3B, bytesOf(GLbyte(127), GLbyte(-127), GLbyte(0)), ZV_ATTRIB_NORMAL, junk,
         {1, -1, 0, 1}},
        {"normal 3D", ZV_CP_SLOT_NORMAL_3D, bytesOf(0.0, 0.0, -1.0), ZV_ATTRIB_NORMAL, junk, {0, 0, -1, 1}},
        // Fog sets only its first component.
        {"fog 1F", ZV_CP_SLOT_FOG_1F, bytesOf(3.5f), ZV_ATTRIB_FOG, junk, {3.5f, 8, 7, 6}},
        {"fog 1D", ZV_CP_SLOT_FOG_1D, bytesOf(-2.0), ZV_ATTRIB_FOG, junk, {-2, 8, 7, 6}},
        // Generic attributes: plain unsigned values convert exactly.
        {"attrib 6 UI1", zvCurrentPointerSlot(ZV_CP_ATTRIB, attribUI1, 6), bytesOf(GLuint(4000000000u)), 6, junk,
         {4000000000.0f, 0, 0, 1}},
        {"attrib 7 US4N", zvCurrentPointerSlot(ZV_CP_ATTRIB, attribUS4, 7),
         bytesOf(GLushort(65535), GLushort(0), GLushort(65535), GLushort(0)), 7, junk, {1, 0, 1, 0}},
        {"attrib 1 UI2N", zvCurrentPointerSlot(ZV_CP_ATTRIB, attribUI2N, 1),
         bytesOf(GLuint(4294967295u), GLuint(0)), 1, junk, {1, 0, 0, 1}},
        {"attrib 15 D3", zvCurrentPointerSlot(ZV_CP_ATTRIB, attribD3, 15), bytesOf(1.5, 2.5, 3.5), 15, junk,
         {1.5f, 2.5f, 3.5f, 1}},
        {"tex unit 7 I3", zvCurrentPointerSlot(ZV_CP_TEXCOORD, tex3I, 7), bytesOf(GLint(-5), GLint(6), GLint(7)),
         ZV_ATTRIB_TEX0 + 7, junk, {-5, 6, 7, 1}},
    };
    for (const Case &k : cases) {
        // Empties the table, so that the pointer of the previous case cannot take part in this
        // one.
        table = {};
        ASSERT_LE(k.data.size(), sizeof arena);
        // Odd offset: the stored data need not be aligned.
        std::memcpy(arena + 1, k.data.data(), k.data.size());
        table.slot[k.slot] = reinterpret_cast<uintptr_t>(arena + 1);
        setVec(a->current.vertexAttrib[k.attrib], k.before);
        recover();
        const Vec4 got = vec(a->current.vertexAttrib[k.attrib]);
        // Compares with a tolerance of a few units in the last place, because the normalising
        // division may round differently from the constant in the case.
        for (int c = 0; c < 4; c++)
            EXPECT_FLOAT_EQ(k.expected[c], got[c]) << k.name << " component " << c;
        // Recovery moves the old value into the prior array without any arithmetic, so exact
        // comparison is right here.
        EXPECT_EQ(k.before, vec(a->current.vertexAttribPrior[k.attrib])) << k.name;
    }
}

TEST_F(CurrentTest, ColorIndexAndEdgeFlag)
{
    static const GLshort index[1] = {-7};
    static const GLubyte edge[1] = {0};
    table.slot[ZV_CP_SLOT_INDEX_1S] = put(0, index);
    table.slot[ZV_CP_SLOT_EDGEFLAG] = put(16, edge);
    // Both words are cleared so that the marks found after the recovery were written by it. Ids 0
    // to 31, and so all contexts of this fixture, live in this word.
    bits().colorIndex[0] = 0;
    bits().edgeFlag[0] = 0;
    recover();
    // A colour index is converted to float as it is, without normalising: the short -7 becomes -7.
    EXPECT_EQ(-7.0f, a->current.colorIndex);
    // The prior value is what the context held before the recovery, here the start value 1. The
    // edge flag behaves the same way.
    EXPECT_EQ(1.0f, a->current.colorIndexPrior);
    EXPECT_FALSE(a->current.edgeFlag);
    EXPECT_TRUE(a->current.edgeFlagPrior);
    EXPECT_EQ(table.slot[ZV_CP_SLOT_INDEX_1S], table.slot[ZV_CP_SLOT_INDEX_USED]);
    EXPECT_EQ(table.slot[ZV_CP_SLOT_EDGEFLAG], table.slot[ZV_CP_SLOT_EDGEFLAG_USED]);
    EXPECT_TRUE(othersOnly(bits().colorIndex, a));
    EXPECT_TRUE(othersOnly(bits().edgeFlag, a));

    // The next recovery keeps the previous values as priors.
    recover();
    // The pointers are still in the table, so the same values are recovered again. The current
    // index stays -7, and that value has now moved into the prior.
    EXPECT_EQ(-7.0f, a->current.colorIndexPrior);
    EXPECT_FALSE(a->current.edgeFlagPrior);
}

TEST_F(CurrentTest, GenericAttributeAloneLeavesTheOthers)
{
    static const GLfloat v[4] = {1, 2, 3, 4};
    const int f4 = zvCurrentPointerFormat(ZV_CP_ATTRIB, ZV_COMP_FLOAT, 4, false);
    table.slot[zvCurrentPointerSlot(ZV_CP_ATTRIB, f4, 3)] = put(0, v);
    // Fills the used slots with a non-zero value, so that the zeros expected below must have been
    // written by the recovery.
    for (int i = 0; i < ZV_MAX_VERTEX_ATTRIBS; i++)
        table.slot[zvCurrentUsedSlot(ZV_CP_ATTRIB, i)] = 0xdead0;
    // Bit 3, matching the one attribute that has a pointer. The plain recovery copies this mask
    // into the context.
    table.slot[ZV_CP_SLOT_WRITTEN_MASK] = 0x8;
    ZVbitvalue before;
    std::memcpy(before, bits().vertexAttrib[4], sizeof before);

    recover();
    EXPECT_EQ((Vec4{1, 2, 3, 4}), vec(a->current.vertexAttrib[3]));
    EXPECT_EQ(0x8u, a->current.attribsWrittenMask);
    EXPECT_EQ(table.slot[zvCurrentPointerSlot(ZV_CP_ATTRIB, f4, 3)], table.slot[zvCurrentUsedSlot(ZV_CP_ATTRIB, 3)]);
    EXPECT_TRUE(othersOnly(bits().vertexAttrib[3], a));
    for (int i = 4; i < ZV_MAX_VERTEX_ATTRIBS; i++) {
        // Nothing was recovered for these attributes, so current and prior are equal, the used
        // slot reads 0 and the marks of attribute 4 keep their earlier contents.
        EXPECT_EQ(vec(a->current.vertexAttribPrior[i]), vec(a->current.vertexAttrib[i])) << i;
        EXPECT_EQ(0u, table.slot[zvCurrentUsedSlot(ZV_CP_ATTRIB, i)]) << i;
    }
    EXPECT_EQ(0, std::memcmp(before, bits().vertexAttrib[4], sizeof before));

    // A later step overwrites what the generic step wrote into the colour.
    static const GLubyte red[4] = {255, 0, 0, 255};
    // The generic pointer of attribute 3 is still set, and that index is also the primary colour.
    // Both steps write the same array entry, and the red of the colour step is what remains.
    table.slot[ZV_CP_SLOT_COLOR_4UB] = put(64, red);
    recover();
    EXPECT_EQ((Vec4{1, 0, 0, 1}), vec(a->current.vertexAttrib[ZV_ATTRIB_COLOR0]));
}

TEST_F(CurrentTest, AllNullTableChangesNoValue)
{
    ZVCurrentState &c = a->current;
    setVec(c.vertexAttrib[ZV_ATTRIB_COLOR0], {0.5f, 0.25f, 0.125f, 1});
    setVec(c.vertexAttrib[ZV_ATTRIB_TEX0 + 3], {1, 2, 3, 4});
    c.edgeFlag = GL_FALSE;
    c.colorIndex = 4.0f;
    // Clears the slots below the unused range, pointers and used slots alike. The used slots are
    // filled with a marker value next, to show that recovery resets them.
    for (int s = 0; s < ZV_CP_SLOT_UNUSED_FIRST; s++)
        table.slot[s] = 0;
    const int usedSlots[] = {ZV_CP_SLOT_INDEX_USED, ZV_CP_SLOT_FOG_USED, ZV_CP_SLOT_EDGEFLAG_USED,
                             ZV_CP_SLOT_NORMAL_USED, ZV_CP_SLOT_COLOR_USED, ZV_CP_SLOT_SECONDARY_USED};
    std::vector<int> used(std::begin(usedSlots), std::end(usedSlots));
    for (int i = 0; i < 16; i++)
        used.push_back(zvCurrentUsedSlot(ZV_CP_ATTRIB, i));
    for (int u = 0; u < 8; u++)
        used.push_back(zvCurrentUsedSlot(ZV_CP_TEXCOORD, u));
    for (int s : used)
        table.slot[s] = 0x1234;
    ZVCurrentState before = c;
    // A copy of the whole group's marks. Recovery without pointers must not mark anything, or each
    // later switch would revisit unchanged members.
    const ZVCurrentBits bitsBefore = bits();

    recover();
    for (int i = 0; i < ZV_MAX_VERTEX_ATTRIBS; i++) {
        EXPECT_EQ(vec(before.vertexAttrib[i]), vec(c.vertexAttrib[i])) << i;
        // The copy from current to prior takes place even if there is nothing to recover, so a
        // member's prior can change while its current value does not.
        EXPECT_EQ(vec(c.vertexAttrib[i]), vec(c.vertexAttribPrior[i])) << i;
    }
    EXPECT_FALSE(c.edgeFlag);
    EXPECT_FALSE(c.edgeFlagPrior);
    EXPECT_EQ(4.0f, c.colorIndex);
    EXPECT_EQ(4.0f, c.colorIndexPrior);
    for (int s : used)
        EXPECT_EQ(0u, table.slot[s]) << s;
    EXPECT_EQ(0, std::memcmp(&bitsBefore, &bits(), sizeof bitsBefore));
}

TEST_F(CurrentTest, RecoveryWithoutATableWarnsOnce)
{
    // The once-flag is process-wide: whether an earlier test warned already
    // is unknown, so only "at most once" and "no change" are certain.
    ZVLogCapture log;
    a->current.colorIndex = 3.0f;
    // Called directly and not through recover(), which would attach the fixture's table to a.
    zvStateCurrentRecover();
    zvStateCurrentRecover();
    EXPECT_LE(log.count(ZV_LOG_WARNING, "No pincher, please call zvStateSetCurrentPointers() in your SPU"), 1u);
    // Without a table the recovery gives up before its first step: even the copy into the priors,
    // which would have put 3 here, is left out.
    EXPECT_EQ(1.0f, a->current.colorIndexPrior);
    EXPECT_EQ(3.0f, a->current.colorIndex);
}

TEST_F(CurrentTest, MaskedRecoveryTakesOnlyTheMaskedAttributes)
{
    static const GLfloat v[4] = {5, 6, 7, 8};
    static const GLubyte red[4] = {255, 0, 0, 255};
    const int f4 = zvCurrentPointerFormat(ZV_CP_ATTRIB, ZV_COMP_FLOAT, 4, false);
    table.slot[zvCurrentPointerSlot(ZV_CP_ATTRIB, f4, 3)] = put(0, v);
    // Attribute 4 has a pointer just as attribute 3 does, but its bit is missing from the recover
    // mask below, so b keeps its start value there.
    table.slot[zvCurrentPointerSlot(ZV_CP_ATTRIB, f4, 4)] = put(16, v);
    // A conventional colour pointer for the same array entry as generic attribute 3. The result
    // (5,6,7,8) shows that the masked recovery does not let it overwrite the generic value.
    table.slot[ZV_CP_SLOT_COLOR_4UB] = put(64, red);
    table.slot[ZV_CP_SLOT_WRITTEN_MASK] = 0x30;
    table.slot[ZV_CP_SLOT_RECOVER_MASK] = 1u << 3;
    // A value in the unused range, to show that the clearing afterwards reaches those slots too.
    table.slot[ZV_CP_SLOT_UNUSED_FIRST] = 77;
    a->current.attribsWrittenMask = 0x2;

    // The masked recovery works on the context it is given, current or not.
    zvStateCurrentRecoverNew(b, &table);
    EXPECT_EQ((Vec4{5, 6, 7, 8}), vec(b->current.vertexAttrib[3]));
    EXPECT_EQ((Vec4{0, 0, 0, 1}), vec(b->current.vertexAttrib[4]));
    EXPECT_EQ((Vec4{1, 1, 1, 1}), vec(b->current.vertexAttribPrior[3]));
    // Unlike the plain recovery, this one does not copy the written mask: the table holds 0x30 and
    // b keeps 0.
    EXPECT_EQ(0u, b->current.attribsWrittenMask);
    EXPECT_TRUE(othersOnly(bits().vertexAttrib[3], b));
    EXPECT_TRUE(othersOnly(bits().dirty, b));
    EXPECT_EQ((Vec4{1, 1, 1, 1}), vec(a->current.vertexAttrib[3]));
    // The masked recovery uses the table up: pointers, used slots and the recover mask itself are
    // zero afterwards. The written mask alone survives.
    for (int s = 0; s < ZV_CURRENT_POINTER_SLOTS; s++) {
        if (s != ZV_CP_SLOT_WRITTEN_MASK) {
            EXPECT_EQ(0u, table.slot[s]) << s;
        }
    }
    EXPECT_EQ(0x30u, table.slot[ZV_CP_SLOT_WRITTEN_MASK]);

    // With an empty mask it recovers nothing and still clears the table.
    table.slot[ZV_CP_SLOT_COLOR_4UB] = put(64, red);
    // The first call also cleared the recover mask, so the mask is empty here and just the colour
    // pointer is set.
    zvStateCurrentRecoverNew(b, &table);
    EXPECT_EQ((Vec4{5, 6, 7, 8}), vec(b->current.vertexAttrib[3]));
    EXPECT_EQ(0u, table.slot[ZV_CP_SLOT_COLOR_4UB]);
}

TEST_F(CurrentTest, ResetKeepsOnlyTheWrittenMask)
{
    // Gives slot s the value s + 1, so that no slot starts at zero and the surviving one can be
    // identified by its value.
    for (int s = 0; s < ZV_CURRENT_POINTER_SLOTS; s++)
        table.slot[s] = static_cast<uintptr_t>(s) + 1;
    zvStateResetCurrentPointers(&table);
    // The expected 1099 is index + 1 again, which also pins the written mask to slot 1098. Code
    // that addresses the table by a fixed layout depends on that position.
    for (int s = 0; s < ZV_CURRENT_POINTER_SLOTS; s++)
        EXPECT_EQ(s == ZV_CP_SLOT_WRITTEN_MASK ? uintptr_t(1099) : uintptr_t(0), table.slot[s]) << s;
}

// ---------------------------------------------------------------------------
// Diff and switch on the recording table.

class CurrentDiffTest : public CurrentTest {
protected:
    void SetUp() override
    {
        // Has to come first: bits() goes through stateBits, which the base SetUp creates, and the
        // contexts mark themselves as they are made.
        CurrentTest::SetUp();
        // Points diff_api at the recording functions, so each GL call of a diff or switch ends up
        // in rec as text and can be compared in order.
        zvtest::Recorder::fill(&diff_api);
        // Both contexts start in sync; clear the marks of their creation.
        std::memset(&bits(), 0, sizeof(ZVCurrentBits));
    }

    // From a to b. The diff looks at the marks of the context it leaves, so it is given a's bit,
    // and it brings a's record in line with b's.
    void diff() { zvStateCurrentDiff(&bits(), a->bitId, a, b); }
    // Also from a to b, but a switch looks at the marks of the context it enters, so it is given
    // b's bit. It leaves a's record as it is.
    void switchAB() { zvStateCurrentSwitch(&bits(), b->bitId, a, b); }

    // Marks every member of the group for every context.
    void markAll() { std::memset(&bits(), 0xff, sizeof(ZVCurrentBits)); }

    // Gives b a value for every member, the prior values differing from
    // the current ones.
    void setUpTarget()
    {
        ZVCurrentState &t = b->current;
        setVec(t.rasterAttrib[0], {10, 20, 0.5f, 1});
        t.edgeFlagPrior = GL_FALSE;
        t.edgeFlag = GL_TRUE;
        t.colorIndexPrior = 2.0f;
        t.colorIndex = 3.0f;
        setVec(t.vertexAttribPrior[ZV_ATTRIB_COLOR0], {1, 0, 0, 1});
        setVec(t.vertexAttrib[ZV_ATTRIB_COLOR0], {0, 1, 0, 1});
        setVec(t.vertexAttribPrior[ZV_ATTRIB_COLOR1], {0, 0, 1, 0});
        setVec(t.vertexAttrib[ZV_ATTRIB_COLOR1], {0, 1, 1, 0});
        setVec(t.vertexAttribPrior[ZV_ATTRIB_FOG], {0.5f, 0, 0, 1});
        setVec(t.vertexAttrib[ZV_ATTRIB_FOG], {0.75f, 0, 0, 1});
        setVec(t.vertexAttribPrior[ZV_ATTRIB_NORMAL], {1, 0, 0, 1});
        setVec(t.vertexAttrib[ZV_ATTRIB_NORMAL], {0, 1, 0, 1});
        setVec(t.vertexAttribPrior[ZV_ATTRIB_TEX0 + 1], {0.25f, 0.5f, 0, 1});
        setVec(t.vertexAttrib[ZV_ATTRIB_TEX0 + 1], {0.5f, 0.25f, 0, 1});
    }

    zvtest::Recorder rec;
};

TEST_F(CurrentDiffTest, DiffSendsPriorValuesInOrderAndCopiesCurrentOnes)
{
    setUpTarget();
    markAll();
    // The number of texture units visited is taken from the context being left, so units 0 and 1
    // are walked. Unit 0 is equal in both contexts and sends nothing; 0x84c1 below is GL_TEXTURE1.
    a->limits.maxTextureUnits = 2;
    diff();
    const std::vector<std::string> expected = {
        "WindowPos3fvARB(10,20,0.5)",
        "EdgeFlag(0)",
        "Indexf(2)",
        "Color4fv(1,0,0,1)",
        "SecondaryColor3fvEXT(0,0,1)",
        "FogCoordfvEXT(0.5)",
        "Normal3fv(1,0,0)",
        "MultiTexCoord4fvARB(0x84c1,0.25,0.5,0,1)",
    };
    EXPECT_EQ(expected, rec.texts());

    const ZVCurrentState &f = a->current;
    EXPECT_EQ((Vec4{10, 20, 0.5f, 1}), vec(f.rasterAttrib[0]));
    // GL was sent the prior flag, 0, while a now holds b's current flag, true. After a diff, a's
    // record therefore describes b's current state and not the values just sent.
    EXPECT_TRUE(f.edgeFlag);
    EXPECT_EQ(3.0f, f.colorIndex);
    EXPECT_EQ((Vec4{0, 1, 0, 1}), vec(f.vertexAttrib[ZV_ATTRIB_COLOR0]));
    EXPECT_EQ((Vec4{0, 1, 1, 0}), vec(f.vertexAttrib[ZV_ATTRIB_COLOR1]));
    EXPECT_EQ((Vec4{0.75f, 0, 0, 1}), vec(f.vertexAttrib[ZV_ATTRIB_FOG]));
    EXPECT_EQ((Vec4{0, 1, 0, 1}), vec(f.vertexAttrib[ZV_ATTRIB_NORMAL]));
    EXPECT_EQ((Vec4{0.5f, 0.25f, 0, 1}), vec(f.vertexAttrib[ZV_ATTRIB_TEX0 + 1]));

    // Visited members lose a's bit; units beyond from's limit and the
    // generic slots outside the vertex-program step keep it.
    EXPECT_FALSE(zvBitsTest(bits().dirty, a->id));
    EXPECT_FALSE(zvBitsTest(bits().rasterPos, a->id));
    EXPECT_FALSE(zvBitsTest(bits().edgeFlag, a->id));
    EXPECT_FALSE(zvBitsTest(bits().colorIndex, a->id));
    EXPECT_FALSE(zvBitsTest(bits().vertexAttrib[ZV_ATTRIB_COLOR0], a->id));
    EXPECT_FALSE(zvBitsTest(bits().vertexAttrib[ZV_ATTRIB_TEX0 + 1], a->id));
    // Past the limit of two units nothing is visited, so the mark stays and the unit is still due
    // if a later diff reaches it.
    EXPECT_TRUE(zvBitsTest(bits().vertexAttrib[ZV_ATTRIB_TEX0 + 2], a->id));
    EXPECT_TRUE(zvBitsTest(bits().vertexAttrib[1], a->id));
    EXPECT_TRUE(zvBitsTest(bits().vertexAttrib[ZV_ATTRIB_POS], a->id));
    EXPECT_TRUE(zvBitsTest(bits().dirty, b->id));

    // The diff never writes the switch's marks.
    EXPECT_TRUE(zvBitsTest(bits().vertexAttrib[ZV_ATTRIB_COLOR0], b->id));
}

TEST_F(CurrentDiffTest, SwitchSendsCurrentValuesInItsOrderAndLeavesFromAlone)
{
    setUpTarget();
    markAll();
    a->limits.maxTextureUnits = 2;
    // A copy of the whole state, so that the comparison after the switch covers each member and
    // not just those in the expected calls.
    const ZVCurrentState fromBefore = a->current;
    switchAB();
    const std::vector<std::string> expected = {
        "WindowPos3fvARB(10,20,0.5)",
        "Indexf(3)",
        "Color4fv(0,1,0,1)",
        "SecondaryColor3fvEXT(0,1,1)",
        "FogCoordfvEXT(0.75)",
        "Normal3fv(0,1,0)",
        "MultiTexCoord4fvARB(0x84c1,0.5,0.25,0,1)",
    };
    // The edge flags are equal (both true), so no EdgeFlag call.
    EXPECT_EQ(expected, rec.texts());
    // A switch changes neither current nor prior values of the context it leaves, which may become
    // current again later and still needs them.
    EXPECT_EQ(0, std::memcmp(&fromBefore, &a->current, sizeof fromBefore));

    // A member that was sent is out of date for every context but b.
    EXPECT_TRUE(othersOnly(bits().vertexAttrib[ZV_ATTRIB_COLOR0], b));
    EXPECT_TRUE(othersOnly(bits().rasterPos, b));
    EXPECT_TRUE(othersOnly(bits().dirty, b));
    // The edge flag was visited but not sent, since both contexts hold true. Its mark for b is
    // cleared all the same.
    EXPECT_TRUE(othersOnly(bits().edgeFlag, b));

    // Edge flag comes after the colour index in the switch.
    rec.clear();
    // The first switch cleared b's bits, so without new marks the second one would visit nothing.
    // a is unchanged, so the other members differ and are sent again.
    markAll();
    b->current.edgeFlag = GL_FALSE;
    switchAB();
    // Fatal on failure, because the lines below index into the list.
    ASSERT_GE(rec.texts().size(), 3u);
    EXPECT_EQ("Indexf(3)", rec.texts()[1]);
    EXPECT_EQ("EdgeFlag(0)", rec.texts()[2]);
}

TEST_F(CurrentDiffTest, SecondDiffAfterColorChangeIssuesNothing)
{
    // With b current, the colour call changes b and marks the other contexts, a among them. That
    // leaves the colour as the one member the diff has to visit.
    zvStateSetCurrent(b);
    zvStateColor4f(0.5f, 0.25f, 0.75f, 1.0f);
    // Makes the prior differ from the current colour, which shows that the prior is sent and the
    // current one is copied into a.
    setVec(b->current.vertexAttribPrior[ZV_ATTRIB_COLOR0], {0.1f, 0.2f, 0.3f, 0.4f});
    diff();
    ASSERT_EQ(1u, rec.calls().size());
    EXPECT_EQ("Color4fv", rec.calls()[0].name);
    EXPECT_EQ((std::vector<double>{0.1f, 0.2f, 0.3f, 0.4f}), rec.calls()[0].values);
    EXPECT_EQ((Vec4{0.5f, 0.25f, 0.75f, 1.0f}), vec(a->current.vertexAttrib[ZV_ATTRIB_COLOR0]));

    rec.clear();
    // a's bit was cleared by the first diff, so the member is not even compared. Comparing it
    // would send another call, since b's prior colour still differs from what a now holds.
    diff();
    EXPECT_TRUE(rec.texts().empty());
}

TEST_F(CurrentDiffTest, NoMarksNoCalls)
{
    // Gives b values that differ from a's, so that a visit to any of these members would show up
    // as a call.
    setUpTarget();
    zvBitsFill(bits().dirty);  // the group dirty alone visits no member
    diff();
    switchAB();
    EXPECT_TRUE(rec.texts().empty());
}

TEST_F(CurrentDiffTest, RasterPositionValidity)
{
    setVec(b->current.rasterAttrib[0], {5, 6, 7, 1});
    b->current.rasterPosValid = GL_FALSE;

    markAll();
    // An invalid raster position sends nothing, and as this is a switch, a's own validity flag
    // stays true.
    switchAB();
    EXPECT_TRUE(rec.texts().empty());
    EXPECT_TRUE(a->current.rasterPosValid);

    // The diff copies the validity but sends nothing for an invalid position.
    markAll();
    diff();
    EXPECT_TRUE(rec.texts().empty());
    EXPECT_FALSE(a->current.rasterPosValid);
    // The position itself is not copied either while b's is invalid: a keeps (0,0,0,1) and not
    // (5,6,7,1).
    EXPECT_EQ((Vec4{0, 0, 0, 1}), vec(a->current.rasterAttrib[0]));

    // Only x, y and z are compared.
    b->current.rasterPosValid = GL_TRUE;
    // x, y and z equal a's values and w alone differs, 9 against 1, so no call is due. The
    // validity flag is still copied back to true.
    setVec(b->current.rasterAttrib[0], {0, 0, 0, 9});
    markAll();
    diff();
    EXPECT_TRUE(rec.texts().empty());
    EXPECT_TRUE(a->current.rasterPosValid);
}

TEST_F(CurrentDiffTest, FogComparesOnlyItsFirstComponent)
{
    setVec(b->current.vertexAttribPrior[ZV_ATTRIB_FOG], {0, 5, 5, 5});
    setVec(b->current.vertexAttrib[ZV_ATTRIB_FOG], {0, 6, 6, 6});
    markAll();
    diff();
    EXPECT_TRUE(rec.texts().empty());
    // The first components are both 0, so nothing is sent, yet all four components are copied into
    // a.
    EXPECT_EQ((Vec4{0, 6, 6, 6}), vec(a->current.vertexAttrib[ZV_ATTRIB_FOG]));
}

TEST_F(CurrentDiffTest, UnorderedValuesCountAsDifferent)
{
    const GLfloat nan = std::numeric_limits<GLfloat>::quiet_NaN();
    // Both contexts hold the same bits, so a bytewise comparison would find them equal. The switch
    // compares by value, where NaN differs from NaN, and so it sends the normal.
    setVec(a->current.vertexAttrib[ZV_ATTRIB_NORMAL], {nan, 0, 1, 1});
    setVec(b->current.vertexAttrib[ZV_ATTRIB_NORMAL], {nan, 0, 1, 1});
    markAll();
    switchAB();
    ASSERT_EQ(1u, rec.calls().size());
    EXPECT_EQ("Normal3fv", rec.calls()[0].name);
}

TEST_F(CurrentDiffTest, TextureUnitsFollowTheLimitUpToEight)
{
    // Unit u gets (u,0,0,1), so unit 0 equals the start value of a and units 1 to 7 differ from
    // it.
    for (int u = 0; u < 8; u++)
        setVec(b->current.vertexAttrib[ZV_ATTRIB_TEX0 + u], {float(u), 0, 0, 1});
    // What lies past the eighth unit differs between the two contexts, so a
    // walk beyond it would show as extra calls.
    for (int i = 0; i < 4; i++)
        setVec(b->current.vertexAttribPrior[i], {-1, -1, -1, -1});
    struct Case {
        int limit;
        // A limit of 3 walks units 0 to 2 and sends two calls. A limit of 8 sends seven, and 12
        // sends seven as well, because the walk stops at eight units.
        size_t calls;
    } cases[] = {{0, 0}, {1, 0}, {3, 2}, {8, 7}, {12, 7}};  // unit 0 holds the default
    for (const Case &k : cases) {
        rec.clear();
        // Each switch clears b's bits in what it visits, so they are set anew for every limit. The
        // switch leaves a alone, so the cases do not affect each other.
        markAll();
        a->limits.maxTextureUnits = k.limit;
        switchAB();
        EXPECT_EQ(k.calls, rec.calls().size()) << k.limit;
        for (const auto &call : rec.calls())
            EXPECT_EQ("MultiTexCoord4fvARB", call.name);
    }
}

TEST_F(CurrentDiffTest, GenericAttributesNeedAVertexProgramAndTheirMaskBit)
{
    // Prior and current differ in y for each attribute, 0 against 1. Even after a diff has copied
    // the current values into a, the priors still differ from them, so each case below has
    // something to send.
    for (int i = 1; i < ZV_MAX_VERTEX_ATTRIBS; i++) {
        setVec(b->current.vertexAttribPrior[i], {float(i), 0, 0, 1});
        setVec(b->current.vertexAttrib[i], {float(i), 1, 0, 1});
    }
    // Attributes 0, 1, 3 and 6 count as written. Index 3 is also the primary colour, which lets
    // the test see how the generic step and the colour step share one entry.
    b->current.attribsWrittenMask = (1u << 0) | (1u << 1) | (1u << 3) | (1u << 6);
    // No texture units, which keeps MultiTexCoord calls out of the recording.
    a->limits.maxTextureUnits = 0;

    struct Case {
        const char *name;
        bool enabled, arb, nv;
        bool generic;
    } cases[] = {
        {"disabled", false, true, true, false},
        {"no extension", true, false, false, false},
        {"ARB", true, true, false, true},
        {"NV", true, false, true, true},
    };
    for (const Case &k : cases) {
        // The settings are made on b: the context being entered decides whether generic attributes
        // are sent. Its vertex program must be enabled and at least one of the two extensions
        // present.
        b->program.vertexProgramEnabled = k.enabled;
        b->extensions.ARB_vertex_program = k.arb;
        b->extensions.NV_vertex_program = k.nv;
        // An earlier case may have copied b's value into a. Putting the start value back lets the
        // checks below tell whether this diff copied it.
        setVec(a->current.vertexAttrib[1], {0, 0, 0, 1});
        rec.clear();
        markAll();
        diff();
        std::vector<std::string> generic;
        bool colorSent = false;
        for (const std::string &t : rec.texts()) {
            if (t.starts_with("VertexAttrib4fvARB"))
                generic.push_back(t);
            colorSent |= t.starts_with("Color4fv");
        }
        // Exactly one of the two paths sends index 3: the generic step clears the mark that the
        // colour step would need, and without the generic step the colour goes out as usual.
        EXPECT_EQ(!k.generic, colorSent) << k.name;
        if (k.generic) {
            // Slot 0 is never sent; slot 3 goes as a generic attribute and
            // its colour step then finds nothing left to visit.
            EXPECT_EQ((std::vector<std::string>{"VertexAttrib4fvARB(1,1,0,0,1)", "VertexAttrib4fvARB(3,3,0,0,1)",
                                                "VertexAttrib4fvARB(6,6,0,0,1)"}),
                      generic)
                << k.name;
            EXPECT_EQ((Vec4{1, 1, 0, 1}), vec(a->current.vertexAttrib[1])) << k.name;
            EXPECT_FALSE(zvBitsTest(bits().vertexAttrib[1], a->id)) << k.name;
            // The mark survives because the attribute was passed over, so it is still due once its
            // mask bit is set.
            EXPECT_TRUE(zvBitsTest(bits().vertexAttrib[7], a->id)) << k.name;  // mask bit clear
        } else {
            EXPECT_TRUE(generic.empty()) << k.name;
            // Without the generic step attribute 1 is neither sent nor copied, and it keeps its
            // mark, so a later diff with a vertex program enabled still finds it.
            EXPECT_TRUE(zvBitsTest(bits().vertexAttrib[1], a->id)) << k.name;
            EXPECT_EQ((Vec4{0, 0, 0, 1}), vec(a->current.vertexAttrib[1])) << k.name;
        }
    }
}

}  // namespace
