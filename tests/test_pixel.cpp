// The pixel group: transfer names, map storage and queries, bitmap, and the
// diff and switch on the recording table.
#include "copy_list.h"
#include "recorded_pair_test.h"
#include "recording_table.h"
#include "zv_state.h"

#include "bit_checks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using zvtest::Recorder;

namespace {

// Checks the pixel state in two stages. Calls on the current context change its record and mark
// the other contexts in the dirty bits; a diff or a switch between a and b then turns differing
// fields into calls, which a recording table catches. The fixture copies the entries of each sent
// PixelMapfv into sentMaps, because the recorded call holds just a pointer to them. A test makes a
// context current before it issues calls, and reads the error latch after each refusal, outside
// Begin and End.
class PixelTest : public RecordedPairTest {
protected:
    void SetUp() override
    {
        RecordedPairTest::SetUp();
        // PixelMapfv is recorded with the entries it sends.
        rec.setHook(ZV_SLOT_PixelMapfv, [this](const zvtest::RecordedCall &c) {
            // The arguments are map, size and entries. They are copied while the call runs, since
            // the memory behind the pointer may have changed by the time a test looks.
            const auto *v = reinterpret_cast<const GLfloat *>(c.args[2].asPointer());
            sentMaps.emplace_back(v, v + c.args[1].asInt());
        });
    }

    // A comparison of bytes, stricter than one by fields: entries beyond a map's size count too,
    // and a NaN equals itself when its bits match.
    bool pixelRecordsEqual() const { return std::memcmp(&a->pixel, &b->pixel, sizeof(ZVPixelState)) == 0; }

    // One vector for each PixelMapfv sent, in sending order.
    std::vector<std::vector<GLfloat>> sentMaps;
};

// One call and the field it must reach. The field is read as a double because that holds each
// GLint and each GLfloat exactly, so the comparisons need no tolerance.
struct TransferCase {
    GLenum pname;
    GLfloat param;
    // what the record then holds, read back as a double
    double (*read)(const ZVPixelState &p);
    double expected;
};

}  // namespace

TEST_F(PixelTest, TransferNamesStoreTheirField)
{
    // Flags become 1 for anything but zero, NaN included. Shift and offset drop the fraction
    // towards zero, -1.7 to -1 and 3.9 to 3, and stop at the integer limits for 1e20 and -1e20.
    // The order of the rows matters: the second GL_MAP_COLOR row finds 1 already stored and so
    // tests the case that marks nothing.
    const TransferCase cases[] = {
        {GL_MAP_COLOR, 5.0f, [](const ZVPixelState &p) { return double(p.mapColor); }, 1},
        {GL_MAP_COLOR, NAN, [](const ZVPixelState &p) { return double(p.mapColor); }, 1},
        {GL_MAP_STENCIL, 0.25f, [](const ZVPixelState &p) { return double(p.mapStencil); }, 1},
        {GL_MAP_STENCIL, 0.0f, [](const ZVPixelState &p) { return double(p.mapStencil); }, 0},
        {GL_INDEX_SHIFT, -1.7f, [](const ZVPixelState &p) { return double(p.indexShift); }, -1},
        {GL_INDEX_SHIFT, 1e20f, [](const ZVPixelState &p) { return double(p.indexShift); }, INT_MAX},
        {GL_INDEX_OFFSET, 3.9f, [](const ZVPixelState &p) { return double(p.indexOffset); }, 3},
        {GL_INDEX_OFFSET, -1e20f, [](const ZVPixelState &p) { return double(p.indexOffset); }, INT_MIN},
        {GL_RED_SCALE, 2.5f, [](const ZVPixelState &p) { return double(p.scale[0]); }, 2.5},
        {GL_GREEN_SCALE, -3.0f, [](const ZVPixelState &p) { return double(p.scale[1]); }, -3},
        {GL_BLUE_SCALE, 4.0f, [](const ZVPixelState &p) { return double(p.scale[2]); }, 4},
        {GL_ALPHA_SCALE, 5.0f, [](const ZVPixelState &p) { return double(p.scale[3]); }, 5},
        {GL_DEPTH_SCALE, 6.0f, [](const ZVPixelState &p) { return double(p.depthScale); }, 6},
        {GL_RED_BIAS, 7.0f, [](const ZVPixelState &p) { return double(p.bias[0]); }, 7},
        {GL_GREEN_BIAS, 8.0f, [](const ZVPixelState &p) { return double(p.bias[1]); }, 8},
        {GL_BLUE_BIAS, 9.0f, [](const ZVPixelState &p) { return double(p.bias[2]); }, 9},
        {GL_ALPHA_BIAS, -10.0f, [](const ZVPixelState &p) { return double(p.bias[3]); }, -10},
        {GL_DEPTH_BIAS, 11.0f, [](const ZVPixelState &p) { return double(p.depthBias); }, 11},
    };
    zvStateSetCurrent(a);
    for (const TransferCase &c : cases) {
        zvBitsClearDirty(stateBits->pixel.transfer, a->bitId);  // nothing but the call sets b's bit
        // A value stored already, which the real GL holds too, marks nothing.
        const bool held = c.read(a->pixel) == c.expected;
        // The old value has to be compared before this call, as afterwards the field equals the
        // expected value in any case.
        zvStatePixelTransferf(c.pname, c.param);
        EXPECT_EQ(c.expected, c.read(a->pixel)) << std::hex << c.pname;
        if (held)
            EXPECT_FALSE(zvBitsAny(stateBits->pixel.transfer, b->bitId)) << std::hex << c.pname;
        else
            EXPECT_TRUE(zvtestAllBut(stateBits->pixel.transfer, a->id)) << std::hex << c.pname;
        EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    }
    // The integer form reaches the same fields; the 0 clears the colour flag that the table left
    // set.
    zvStatePixelTransferi(GL_INDEX_SHIFT, 12);
    zvStatePixelTransferi(GL_MAP_COLOR, 0);
    EXPECT_EQ(12, a->pixel.indexShift);
    EXPECT_FALSE(a->pixel.mapColor);
}

TEST_F(PixelTest, RejectedTransferAndZoomChangeNothing)
{
    zvStateSetCurrent(a);
    // Full copies of the record and of its dirty bits: a rejected call may change neither.
    ZVPixelState before = a->pixel;
    ZVPixelBits bits = stateBits->pixel;
    // The last two names lie just outside the range of transfer names. The zoom names lie inside
    // it, between GL_RED_BIAS and GL_GREEN_SCALE, so a check of the range alone would let them
    // through.
    for (GLenum pname : {GLenum(GL_ZOOM_X), GLenum(GL_ZOOM_Y), GLenum(GL_MAP_COLOR - 1), GLenum(GL_DEPTH_BIAS + 1)}) {
        zvStatePixelTransferf(pname, 2.0f);
        EXPECT_EQ(GLenum(GL_INVALID_VALUE), zvStateGetError());
        zvStatePixelTransferi(pname, 2);
        EXPECT_EQ(GLenum(GL_INVALID_VALUE), zvStateGetError());
    }
    // The latch cannot be read between Begin and End: one call at a time.
    GLfloat one = 1.0f;
    // Each entry takes the pointer, though only the map call needs it, so that all three fit one
    // function type.
    void (*const insideCalls[])(GLfloat *) = {
        [](GLfloat *) { zvStatePixelTransferf(GL_RED_SCALE, 2.0f); },
        [](GLfloat *) { zvStatePixelZoom(2.0f, 3.0f); },
        [](GLfloat *v) { zvStatePixelMapfv(GL_PIXEL_MAP_R_TO_R, 1, v); },
    };
    for (auto call : insideCalls) {
        a->current.insideBeginEnd = GL_TRUE;
        call(&one);
        a->current.insideBeginEnd = GL_FALSE;
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError());
    }
    EXPECT_EQ(0, std::memcmp(&before, &a->pixel, sizeof before));
    EXPECT_EQ(0, std::memcmp(&bits, &stateBits->pixel, sizeof bits));

    // Zoom has no range check: negative factors and NaN are stored as given. The NaN needs isnan,
    // since it compares unequal even to itself.
    zvStatePixelZoom(-2.0f, NAN);
    EXPECT_EQ(-2.0f, a->pixel.xZoom);
    EXPECT_TRUE(std::isnan(a->pixel.yZoom));
    EXPECT_TRUE(zvtestAllBut(stateBits->pixel.zoom, a->id));
}

// Every map through the float setter and back through the three queries.
TEST_F(PixelTest, MapsStoreAndAnswerPerTarget)
{
    zvStateSetCurrent(a);
    const GLenum indexMaps[] = {GL_PIXEL_MAP_I_TO_I, GL_PIXEL_MAP_S_TO_S};
    const GLenum colorMaps[] = {GL_PIXEL_MAP_I_TO_R, GL_PIXEL_MAP_I_TO_G, GL_PIXEL_MAP_I_TO_B,
                                GL_PIXEL_MAP_I_TO_A, GL_PIXEL_MAP_R_TO_R, GL_PIXEL_MAP_G_TO_G,
                                GL_PIXEL_MAP_B_TO_B, GL_PIXEL_MAP_A_TO_A};
    for (GLenum map : indexMaps) {
        // Index entries are stored as integers: 3.9 gives 3, -3.9 gives -3, and 1e20 stops at
        // INT_MAX. The unsigned queries reinterpret them, so -3 reads as 0xFFFFFFFD, and the short
        // form keeps the low 16 bits, 70000 becoming 4464. The fifth slot, preset to 9, shows that
        // a query writes exactly as many entries as the map has.
        const GLfloat in[] = {3.9f, -3.9f, 70000.0f, 1e20f};
        zvStatePixelMapfv(map, 4, in);
        GLfloat f[5] = {9, 9, 9, 9, 9};
        GLuint ui[5] = {9, 9, 9, 9, 9};
        GLushort us[5] = {9, 9, 9, 9, 9};
        zvStateGetPixelMapfv(map, f);
        zvStateGetPixelMapuiv(map, ui);
        zvStateGetPixelMapusv(map, us);
        EXPECT_EQ((std::vector<GLfloat>{3, -3, 70000, 2147483647.0f, 9}), std::vector<GLfloat>(f, f + 5));
        EXPECT_EQ((std::vector<GLuint>{3, 0xFFFFFFFDu, 70000, 0x7FFFFFFFu, 9}), std::vector<GLuint>(ui, ui + 5));
        EXPECT_EQ((std::vector<GLushort>{3, 0xFFFD, 70000 & 0xFFFF, 0xFFFF, 9}), std::vector<GLushort>(us, us + 5));
    }
    for (GLenum map : colorMaps) {
        // Colour entries are clamped to 0..1 when stored, so -0.5 gives 0 and 2.0 gives 1. The
        // queries scale them to the full integer range: as a short, 0.5 is 32767.5 cut to 32767
        // and 0.25 is 16383.75 cut to 16383, while the 32-bit form answers 0.5 with 2147483648,
        // half of 2 to the 32nd.
        const GLfloat in[] = {-0.5f, 0.5f, 2.0f, 0.25f};
        zvStatePixelMapfv(map, 4, in);
        GLfloat f[5] = {9, 9, 9, 9, 9};
        GLuint ui[5] = {9, 9, 9, 9, 9};
        GLushort us[5] = {9, 9, 9, 9, 9};
        zvStateGetPixelMapfv(map, f);
        zvStateGetPixelMapuiv(map, ui);
        zvStateGetPixelMapusv(map, us);
        EXPECT_EQ((std::vector<GLfloat>{0, 0.5f, 1, 0.25f, 9}), std::vector<GLfloat>(f, f + 5));
        EXPECT_EQ((std::vector<GLuint>{0, 2147483648u, 4294967295u, 1073741824u, 9}),
                  std::vector<GLuint>(ui, ui + 5));
        EXPECT_EQ((std::vector<GLushort>{0, 32767, 65535, 16383, 9}), std::vector<GLushort>(us, us + 5));
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(4, a->pixel.mapItoIsize);
    EXPECT_EQ(4, a->pixel.mapAtoAsize);

    // A NaN is stored as it is; the integer queries take it as 0.
    GLfloat nan = NAN;
    zvStatePixelMapfv(GL_PIXEL_MAP_G_TO_G, 1, &nan);
    EXPECT_TRUE(std::isnan(a->pixel.mapGtoG[0]));
    // Preset to 9 so that the 0 must come from the query.
    GLuint ui = 9;
    zvStateGetPixelMapuiv(GL_PIXEL_MAP_G_TO_G, &ui);
    EXPECT_EQ(0u, ui);
}

TEST_F(PixelTest, MapSizesAndTargetsAreChecked)
{
    zvStateSetCurrent(a);
    // One entry more than the 256 a map can hold.
    std::vector<GLfloat> big(257, 0.5f);
    ZVPixelState before = a->pixel;
    zvStatePixelMapfv(GL_PIXEL_MAP_R_TO_R, 257, big.data());
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), zvStateGetError());
    zvStatePixelMapfv(GL_PIXEL_MAP_R_TO_R, -1, big.data());
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), zvStateGetError());
    // A bad size is an error even with a null pointer; a null pointer with a valid size, further
    // down, is silently ignored. The size check therefore has to come first.
    zvStatePixelMapuiv(GL_PIXEL_MAP_R_TO_R, -1, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), zvStateGetError());
    // The map names run without gaps from GL_PIXEL_MAP_I_TO_I (3184) to GL_PIXEL_MAP_A_TO_A
    // (3193); this call and the one with A_TO_A + 1 probe the neighbours on both sides.
    zvStatePixelMapfv(GL_PIXEL_MAP_I_TO_I - 1, 1, big.data());
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), zvStateGetError());
    zvStatePixelMapusv(GL_PIXEL_MAP_A_TO_A + 1, 1, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), zvStateGetError());
    // Client memory that is not there: nothing to read, nothing changes.
    zvStatePixelMapfv(GL_PIXEL_MAP_R_TO_R, 3, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(0, std::memcmp(&before, &a->pixel, sizeof before));

    GLfloat out[4] = {};
    zvStateGetPixelMapfv(GL_PIXEL_MAP_I_TO_I - 1, out);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), zvStateGetError());
    a->current.insideBeginEnd = GL_TRUE;
    // The Begin/End check must come before any write, as there is no memory behind this pointer.
    zvStateGetPixelMapusv(GL_PIXEL_MAP_I_TO_I, nullptr);
    a->current.insideBeginEnd = GL_FALSE;
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError());

    // The largest size passes, and its last entry, index 255, is stored too.
    zvStatePixelMapfv(GL_PIXEL_MAP_R_TO_R, 256, big.data());
    EXPECT_EQ(256, a->pixel.mapRtoRsize);
    EXPECT_EQ(0.5f, a->pixel.mapRtoR[255]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
}

TEST_F(PixelTest, IntegerMapFormsConvert)
{
    zvStateSetCurrent(a);
    // Colour maps scale integers so that the type's maximum becomes 1.0: 65535 gives 1.0, and
    // 2147483648 as a 32-bit value gives 0.5. Index maps take the number itself, so 7 stays 7.
    const GLushort full = 65535, seven = 7;
    zvStatePixelMapusv(GL_PIXEL_MAP_R_TO_R, 1, &full);
    zvStatePixelMapusv(GL_PIXEL_MAP_S_TO_S, 1, &seven);
    const GLuint half = 2147483648u, large = 4000000000u;
    zvStatePixelMapuiv(GL_PIXEL_MAP_I_TO_A, 1, &half);
    zvStatePixelMapuiv(GL_PIXEL_MAP_I_TO_I, 1, &large);
    EXPECT_EQ(1.0f, a->pixel.mapRtoR[0]);
    EXPECT_EQ(7, a->pixel.mapStoS[0]);
    EXPECT_EQ(0.5f, a->pixel.mapItoA[0]);
    EXPECT_EQ(INT_MAX, a->pixel.mapItoI[0]);  // unsigned beyond the integer range saturates
}

// Registers the name, binds it and gives it zeroed contents of the given size, all on the current
// context, which must be set first. The buffer is left bound, and callers rely on that: from then
// on their pointer arguments count as offsets.
static GLuint makeBuffer(GLenum target, GLuint name, GLsizeiptr size)
{
    zvStateRegBuffers(1, &name);
    zvStateBindBufferARB(target, name);
    std::vector<GLubyte> zeros(static_cast<size_t>(size), 0);
    zvStateBufferDataARB(target, size, zeros.data(), GL_STATIC_DRAW_ARB);
    EXPECT_TRUE(zvStateIsBufferBound(target));
    return name;
}

// With an unpack buffer bound the entries are read from its kept contents at
// the offset, as elements of the call's type; a mapped buffer or one too
// short is refused as GL refuses it and nothing changes; a buffer that keeps
// no contents gives the size alone.
TEST_F(PixelTest, UnpackBufferEntriesAreReadAtTheOffset)
{
    zvStateSetCurrent(a);
    // Stored from client memory before any buffer is bound, so B_TO_B has an earlier entry that
    // the read from the buffer must replace.
    const GLfloat quarter = 0.25f;
    zvStatePixelMapfv(GL_PIXEL_MAP_B_TO_B, 1, &quarter);
    const GLuint name = makeBuffer(GL_PIXEL_UNPACK_BUFFER_ARB, 5, 64);
    const GLfloat floats[3] = {0.5f, 2.0f, -1.0f};
    const GLuint uints[2] = {9, 4000000000u};
    const GLushort ushorts[4] = {1, 2, 3, 65535};
    // The three arrays lie apart in the 64 bytes: floats at 6 to 17, uints at 20 to 27, ushorts at
    // 32 to 39. An entry taken from a wrong offset or with a wrong element size would give other
    // values.
    zvStateBufferSubDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, 6, sizeof floats, floats);  // not aligned to a float
    zvStateBufferSubDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, 20, sizeof uints, uints);
    zvStateBufferSubDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, 32, sizeof ushorts, ushorts);
    zvStatePixelMapfv(GL_PIXEL_MAP_B_TO_B, 3, reinterpret_cast<const GLfloat *>(6));
    zvStatePixelMapuiv(GL_PIXEL_MAP_I_TO_I, 2, reinterpret_cast<const GLuint *>(20));
    // The same two uints as in the call before, now for a colour map: 4000000000 is scaled to
    // about 0.93, where the index map stopped it at INT_MAX.
    zvStatePixelMapuiv(GL_PIXEL_MAP_I_TO_A, 2, reinterpret_cast<const GLuint *>(20));
    zvStatePixelMapusv(GL_PIXEL_MAP_S_TO_S, 4, reinterpret_cast<const GLushort *>(32));
    zvStatePixelMapusv(GL_PIXEL_MAP_R_TO_R, 4, reinterpret_cast<const GLushort *>(32));
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(3, a->pixel.mapBtoBsize);
    EXPECT_EQ(0.5f, a->pixel.mapBtoB[0]);
    EXPECT_EQ(1.0f, a->pixel.mapBtoB[1]);  // colour entries clamp
    EXPECT_EQ(0.0f, a->pixel.mapBtoB[2]);
    EXPECT_EQ(2, a->pixel.mapItoIsize);
    EXPECT_EQ(9, a->pixel.mapItoI[0]);
    EXPECT_EQ(INT_MAX, a->pixel.mapItoI[1]);
    EXPECT_NEAR(4000000000.0 / 4294967296.0, a->pixel.mapItoA[1], 1e-6);
    EXPECT_EQ(4, a->pixel.mapStoSsize);
    EXPECT_EQ(65535, a->pixel.mapStoS[3]);
    EXPECT_EQ(1.0f, a->pixel.mapRtoR[3]);
    EXPECT_NEAR(2.0 / 65535.0, a->pixel.mapRtoR[1], 1e-7);

    // Refused: past the end (by one element), mapped.
    const ZVPixelState before = a->pixel;
    // Two floats from byte 57 end at 65, one byte past the 64; from 56, as tried below, they end
    // exactly at the limit.
    zvStatePixelMapfv(GL_PIXEL_MAP_B_TO_B, 2, reinterpret_cast<const GLfloat *>(57));
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError());
    // Here the offset itself is beyond the end, so an unsigned "size minus offset" would wrap
    // round to a huge remainder.
    zvStatePixelMapusv(GL_PIXEL_MAP_S_TO_S, 1, reinterpret_cast<const GLushort *>(65));
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError());
    zvStateMapBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, GL_READ_ONLY_ARB);
    // The null pointer means offset 0 while a buffer is bound. One entry would fit there, so the
    // refusal comes from the mapping alone.
    zvStatePixelMapfv(GL_PIXEL_MAP_B_TO_B, 1, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError());
    zvStateUnmapBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB);
    EXPECT_EQ(0, std::memcmp(&before, &a->pixel, sizeof before));
    zvStatePixelMapfv(GL_PIXEL_MAP_B_TO_B, 2, reinterpret_cast<const GLfloat *>(56));  // the last two fit
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());

    // No contents kept: the size alone.
    ZVBufferObject *buffer = static_cast<ZVBufferObject *>(zvHashtableSearch(a->shared->bufferTable, name));
    // The contents are released by hand and the pointer cleared, so that nothing uses or frees the
    // block again; the buffer stays bound.
    zvFree(buffer->data);
    buffer->data = nullptr;
    zvStatePixelMapfv(GL_PIXEL_MAP_B_TO_B, 4, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(4, a->pixel.mapBtoBsize);
}

// Sizes GL refuses: below 1 for every map, and for the maps from an index to
// a stencil index or a colour a size that is not a power of two, in every form and also with an
// unpack buffer bound. Nothing changes; the sizes GL takes pass.
TEST_F(PixelTest, MapSizesGLRefusesChangeNothing)
{
    zvStateSetCurrent(a);
    std::vector<GLfloat> values(256, 0.5f);
    const std::vector<GLuint> uints(256, 7);
    const std::vector<GLushort> ushorts(256, 7);
    // These five maps are looked up by an index and need a power of two as size. The direct ones,
    // I_TO_I among them, take any size from 1 to 256.
    const GLenum indexed[] = {GL_PIXEL_MAP_S_TO_S, GL_PIXEL_MAP_I_TO_R, GL_PIXEL_MAP_I_TO_G,
                              GL_PIXEL_MAP_I_TO_B, GL_PIXEL_MAP_I_TO_A};
    const GLenum direct[] = {GL_PIXEL_MAP_I_TO_I, GL_PIXEL_MAP_R_TO_R, GL_PIXEL_MAP_G_TO_G, GL_PIXEL_MAP_B_TO_B,
                             GL_PIXEL_MAP_A_TO_A};
    // The three call forms behind one signature. The lambdas hold references to the vectors above,
    // which must outlive them.
    struct Form {
        const char *name;
        std::function<void(GLenum, GLint)> call;
    } forms[] = {
        {"fv", [&](GLenum m, GLint n) { zvStatePixelMapfv(m, n, values.data()); }},
        {"uiv", [&](GLenum m, GLint n) { zvStatePixelMapuiv(m, n, uints.data()); }},
        {"usv", [&](GLenum m, GLint n) { zvStatePixelMapusv(m, n, ushorts.data()); }},
    };
    const ZVPixelState before = a->pixel;
    // Runs one size through all three forms and compares with the single snapshot taken above.
    // Every use must therefore come before the accepted sizes further down, which do change the
    // record.
    auto refused = [&](GLenum map, GLint size) {
        for (const Form &f : forms) {
            SCOPED_TRACE(testing::Message() << f.name << " map 0x" << std::hex << map << std::dec << " size " << size);
            f.call(map, size);
            EXPECT_EQ(GLenum(GL_INVALID_VALUE), zvStateGetError());
            EXPECT_EQ(0, std::memcmp(&before, &a->pixel, sizeof before));
        }
    };
    // 0 and -4 are below 1, the others are not powers of two, 255 being just under the limit. 0
    // needs a bound of its own, since the usual test n & (n - 1) lets it pass.
    for (GLenum map : indexed)
        for (GLint size : {0, -4, 3, 5, 6, 12, 255})
            refused(map, size);
    for (GLenum map : direct)
        refused(map, 0);
    // With this buffer bound the vectors' addresses would count as offsets. The error must still
    // be GL_INVALID_VALUE, so the size is checked before the buffer is looked at.
    makeBuffer(GL_PIXEL_UNPACK_BUFFER_ARB, 5, 1024);
    refused(GL_PIXEL_MAP_I_TO_R, 3);
    refused(GL_PIXEL_MAP_R_TO_R, 0);
    // Needed before the calls below, whose pointers are client memory again.
    zvStateBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, 0);

    for (GLenum map : indexed)
        for (GLint size : {1, 2, 64, 256}) {
            zvStatePixelMapfv(map, size, values.data());
            EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
        }
    // Sizes 3 and 255 are refused for the indexed maps but valid for these two.
    for (GLint size : {1, 3, 255}) {
        zvStatePixelMapfv(GL_PIXEL_MAP_G_TO_G, size, values.data());
        zvStatePixelMapfv(GL_PIXEL_MAP_I_TO_I, size, values.data());
        EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
        EXPECT_EQ(size, a->pixel.mapGtoGsize);
        EXPECT_EQ(size, a->pixel.mapItoIsize);
    }
}

// With a pack buffer bound, the queries write into its kept contents at the
// offset, and only when the entries fit.
TEST_F(PixelTest, PackBufferTakesTheEntriesAtTheOffset)
{
    zvStateSetCurrent(a);
    // Two entries take 8 bytes as floats or uints and 4 as ushorts; the offsets below are chosen
    // against the buffer's 16 bytes.
    const GLfloat in[] = {0.5f, 1.0f};
    zvStatePixelMapfv(GL_PIXEL_MAP_R_TO_R, 2, in);
    makeBuffer(GL_PIXEL_PACK_BUFFER_ARB, 6, 16);
    // The test looks at the kept contents through the binding; the assertion stops it before it
    // would copy from a null pointer.
    ZVBufferObject *obj = a->bufferobject.boundPixelPack;
    ASSERT_NE(nullptr, obj->data);

    // Clears the marks that filling the buffer may have left, so that the check below sees just
    // those set by the query.
    zvMemZero(obj->dataDirty, sizeof(ZVbitvalue));
    zvStateGetPixelMapfv(GL_PIXEL_MAP_R_TO_R, reinterpret_cast<GLfloat *>(8));
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    GLfloat got[4];
    // The entries land at bytes 8 to 15. The first two floats are still the zeros from makeBuffer,
    // so nothing was written ahead of the offset.
    std::memcpy(got, obj->data, sizeof got);
    EXPECT_EQ((std::vector<GLfloat>{0, 0, 0.5f, 1.0f}), std::vector<GLfloat>(got, got + 4));
    EXPECT_TRUE(zvtestAllBut(obj->dataDirty, a->id));  // the contents changed as by BufferSubData

    zvStateGetPixelMapuiv(GL_PIXEL_MAP_R_TO_R, reinterpret_cast<GLuint *>(12));  // 8 bytes at 12 of 16
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError());
    // The offset is 2 below the top of the address range: adding the 4 bytes wraps round to 2,
    // which a plain "offset + bytes <= 16" would accept. The call must be refused all the same.
    zvStateGetPixelMapusv(GL_PIXEL_MAP_R_TO_R, reinterpret_cast<GLushort *>(~uintptr_t(0) - 1));
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError());
    zvStateGetPixelMapusv(GL_PIXEL_MAP_R_TO_R, reinterpret_cast<GLushort *>(12));  // 4 bytes fit
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    GLushort us[2];
    std::memcpy(us, static_cast<GLubyte *>(obj->data) + 12, sizeof us);
    EXPECT_EQ(32767, us[0]);
    EXPECT_EQ(65535, us[1]);

    // A mapped buffer refuses the write even at offset 0, where the entries would fit.
    zvStateMapBufferARB(GL_PIXEL_PACK_BUFFER_ARB, GL_READ_WRITE_ARB);
    zvStateGetPixelMapfv(GL_PIXEL_MAP_R_TO_R, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError());
    zvStateUnmapBufferARB(GL_PIXEL_PACK_BUFFER_ARB);

    // Contents that are not kept cannot take the entries: the call fails.
    const std::vector<GLubyte> kept(static_cast<GLubyte *>(obj->data), static_cast<GLubyte *>(obj->data) + 16);
    // The block itself is still there, so the refusal has to follow from this flag, and the 16
    // bytes must stay as they were.
    a->bufferobject.keepData = GL_FALSE;
    zvStateGetPixelMapfv(GL_PIXEL_MAP_R_TO_R, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError());
    EXPECT_EQ(0, std::memcmp(kept.data(), obj->data, kept.size()));
    a->bufferobject.keepData = GL_TRUE;
}

TEST_F(PixelTest, BitmapMovesAValidRasterPosition)
{
    zvStateSetCurrent(a);
    const GLubyte data[8] = {};
    ZVCurrentState &c = a->current;
    c.rasterPosValid = GL_TRUE;
    // Both copies of the raster position get the same start value, because Bitmap has to move
    // both: 5 + 10 gives 15 and 5 - 2 gives 3.
    c.rasterAttrib[ZV_ATTRIB_POS][0] = c.rasterAttribPrior[ZV_ATTRIB_POS][0] = 5;
    c.rasterAttrib[ZV_ATTRIB_POS][1] = c.rasterAttribPrior[ZV_ATTRIB_POS][1] = 5;
    zvStateBitmap(8, 8, 0, 0, 10, -2, data);
    EXPECT_EQ(15, c.rasterAttrib[ZV_ATTRIB_POS][0]);
    EXPECT_EQ(3, c.rasterAttrib[ZV_ATTRIB_POS][1]);
    EXPECT_EQ(15, c.rasterAttribPrior[ZV_ATTRIB_POS][0]);
    EXPECT_EQ(3, c.rasterAttribPrior[ZV_ATTRIB_POS][1]);
    EXPECT_TRUE(zvtestAllBut(stateBits->current.rasterPos, a->id));

    // Taken after the valid move; none of the calls below may move the position again.
    ZVCurrentState before = c;
    // In GL_COMPILE mode the call belongs to the list and is not carried out, so even the width of
    // -1 raises no error. With GL_COMPILE_AND_EXECUTE it is also carried out, and the same width
    // is refused.
    a->lists.compileMode = GL_COMPILE;
    zvStateBitmap(-1, 8, 0, 0, 10, -2, data);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    a->lists.compileMode = GL_COMPILE_AND_EXECUTE;
    zvStateBitmap(-1, 8, 0, 0, 10, -2, data);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), zvStateGetError());
    c.insideBeginEnd = GL_TRUE;
    zvStateBitmap(1, 1, 0, 0, 10, -2, data);
    c.insideBeginEnd = GL_FALSE;
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError());
    c.rasterPosValid = GL_FALSE;
    // The test cleared the flag in the record itself, so the snapshot must follow or the final
    // comparison would fail. Bitmap with an invalid position is no error and moves nothing.
    before.rasterPosValid = GL_FALSE;
    zvStateBitmap(1, 1, 0, 0, 10, -2, data);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(0, std::memcmp(&before, &c, sizeof before));
}

TEST_F(PixelTest, DiffSendsTheDifferingTransferNamesInOrder)
{
    // Only b is changed; a keeps the initial values, so the diff from a to b has exactly these six
    // settings to send.
    zvStateSetCurrent(b);
    zvStatePixelTransferf(GL_DEPTH_BIAS, 0.5f);
    zvStatePixelTransferf(GL_INDEX_SHIFT, 2.0f);
    zvStatePixelTransferf(GL_MAP_STENCIL, 1.0f);
    zvStatePixelTransferf(GL_GREEN_SCALE, 3.0f);
    zvStatePixelTransferf(GL_INDEX_OFFSET, -4.0f);
    zvStatePixelZoom(2.0f, 1.0f);
    // The sending order is the diff's own, not that of the calls above nor that of the names: the
    // offset (0xd13) goes out before the shift (0xd12). Flags, shift and offset use the integer
    // form although they were set as floats.
    zvStateDiffContext(a, b);
    EXPECT_EQ((std::vector<std::string>{"PixelTransferi(0xd11,1)", "PixelTransferi(0xd13,-4)",
                                        "PixelTransferi(0xd12,2)", "PixelTransferf(0xd18,3)",
                                        "PixelTransferf(0xd1f,0.5)", "PixelZoom(2,1)"}),
              rec.texts());
    // The diff copies what it sent into a's record and clears a's dirty bit, which is why the
    // second diff finds nothing to do.
    EXPECT_TRUE(pixelRecordsEqual());
    EXPECT_FALSE(zvBitsAny(stateBits->pixel.dirty, a->bitId));
    rec.clear();
    zvStateDiffContext(a, b);
    EXPECT_TRUE(rec.texts().empty());
}

// The maps: sizes count as well as the entries, integer maps go out as
// floats, and the diff leaves the source holding what it sent.
TEST_F(PixelTest, DiffSendsDifferingMapsAndRecordsThem)
{
    zvStateSetCurrent(b);
    const GLfloat ints[] = {3.0f, -2.0f};
    zvStatePixelMapfv(GL_PIXEL_MAP_I_TO_I, 2, ints);
    const GLfloat zeros[2] = {};
    zvStatePixelMapfv(GL_PIXEL_MAP_A_TO_A, 2, zeros);  // the entries are still 0: only the size differs
    zvStateDiffContext(a, b);
    std::vector<std::string> sent;
    // The text is put together from name, map and size, leaving out the third argument, a pointer
    // that has no fixed value. 3184 is I_TO_I and 3193 is A_TO_A.
    for (const zvtest::RecordedCall &c : rec.calls())
        sent.push_back(c.name + " " + std::to_string(c.args[0].u) + " " + std::to_string(c.args[1].i));
    EXPECT_EQ((std::vector<std::string>{"PixelMapfv 3184 2", "PixelMapfv 3193 2"}), sent);
    // An assertion, since the next lines index both elements.
    ASSERT_EQ(2u, sentMaps.size());
    EXPECT_EQ((std::vector<GLfloat>{3.0f, -2.0f}), sentMaps[0]);
    EXPECT_EQ((std::vector<GLfloat>{0.0f, 0.0f}), sentMaps[1]);
    EXPECT_TRUE(pixelRecordsEqual());
    rec.clear();
    zvStateDiffContext(a, b);
    EXPECT_TRUE(rec.texts().empty());
}

TEST_F(PixelTest, MapsGoOutWithTheUnpackBufferUnbound)
{
    zvStateSetCurrent(a);
    const GLfloat v = 0.75f;
    zvStatePixelMapfv(GL_PIXEL_MAP_R_TO_R, 1, &v);
    // Two maps differ, so the expected list shows one unbind before both and one rebind after
    // them, not a pair around each map.
    zvStatePixelMapfv(GL_PIXEL_MAP_G_TO_G, 1, &v);
    makeBuffer(GL_PIXEL_UNPACK_BUFFER_ARB, 9, 64);
    // Drops whatever the set-up recorded, leaving just the calls of the switch.
    rec.clear();
    // The pixel group goes before the buffer bindings: the real GL still has
    // buffer 9 bound for a.
    zvStateSwitchContext(a, b);
    // With buffer 9 still bound, GL would read the sent pointers as offsets into it, hence the
    // bind to 0 first. Maps are compared by name alone because their text would hold a pointer;
    // the binds keep their arguments, as 0 and 9 are the point here.
    std::vector<std::string> names;
    for (const zvtest::RecordedCall &c : rec.calls())
        names.push_back(c.name == "BindBufferARB" ? c.text() : c.name);
    // (The recording table offers no buffer objects: the buffer group
    // sends nothing after.)
    EXPECT_EQ((std::vector<std::string>{"BindBufferARB(0x88ec,0)", "PixelMapfv", "PixelMapfv",
                                        "BindBufferARB(0x88ec,9)"}),
              names);
}

TEST_F(PixelTest, SwitchLeavesFromAndMarksEveryone)
{
    // The changes are made on a this time, so the switch must send b's untouched values, 0 for the
    // bias and a single 0 entry for the map.
    zvStateSetCurrent(a);
    zvStatePixelTransferf(GL_RED_BIAS, 0.5f);
    const GLfloat v = 0.5f;
    zvStatePixelMapfv(GL_PIXEL_MAP_I_TO_R, 1, &v);
    zvStateSwitchContext(a, b);
    ASSERT_EQ(2u, rec.calls().size());
    EXPECT_EQ("PixelTransferf(0xd15,0)", rec.texts()[0]);
    EXPECT_EQ("PixelMapfv", rec.calls()[1].name);
    EXPECT_EQ((std::vector<std::vector<GLfloat>>{{0.0f}}), sentMaps);
    // Unlike the diff, the switch leaves the record it comes from alone: a's values are needed
    // again when a is switched back in.
    EXPECT_EQ(0.5f, a->pixel.bias[0]);
    EXPECT_EQ(0.5f, a->pixel.mapItoR[0]);
    // GL now holds b's values, so every other context, a included, is marked and will compare
    // these fields at its next switch.
    EXPECT_TRUE(zvtestAllBut(stateBits->pixel.transfer, b->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->pixel.maps, b->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->pixel.dirty, b->id));
    // Zoom was never set, so its own bits stay clear for b even though the group as a whole was
    // handled.
    EXPECT_FALSE(zvBitsAny(stateBits->pixel.zoom, b->bitId));
}
