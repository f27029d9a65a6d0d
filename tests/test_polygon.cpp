// The polygon group's setters, the stipple read-back, and its diff and switch.
#include "two_contexts.h"

#include "bit_checks.h"

#include <cstring>

namespace {

class PolygonTest : public TwoContextsTest {
protected:
    // A buffer of `bytes` bytes bound to target in the current context.
    GLuint boundBuffer(GLenum target, GLsizeiptr bytes)
    {
        GLuint name = 0;
        zvStateGenBuffersARB(1, &name);
        zvStateBindBufferARB(target, name);
        const std::vector<GLubyte> zeros(static_cast<size_t>(bytes), 0);
        zvStateBufferDataARB(target, bytes, zeros.data(), GL_STREAM_READ_ARB);
        return name;
    }
    // The recorded calls by name, buffer bindings with their arguments.
    std::vector<std::string> stippleCalls() const
    {
        std::vector<std::string> names;
        for (const auto &c : rec.calls())
            names.push_back(c.name == "BindBufferARB" ? c.text() : c.name);
        return names;
    }
    ZVBufferObject *buffer(GLuint name)
    {
        return static_cast<ZVBufferObject *>(zvHashtableSearch(a->shared->bufferTable, name));
    }
};

GLubyte pattern[128];

}  // namespace

TEST_F(PolygonTest, SettersStoreAndMark)
{
    zvStateCullFace(GL_FRONT_AND_BACK);
    zvStateFrontFace(GL_CW);
    zvStatePolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    EXPECT_EQ(GLenum(GL_FRONT_AND_BACK), a->polygon.cullFaceMode);
    EXPECT_EQ(GLenum(GL_CW), a->polygon.frontFace);
    EXPECT_EQ(GLenum(GL_LINE), a->polygon.frontMode);
    EXPECT_EQ(GLenum(GL_LINE), a->polygon.backMode);
    zvStatePolygonMode(GL_BACK, GL_POINT);
    EXPECT_EQ(GLenum(GL_LINE), a->polygon.frontMode);
    EXPECT_EQ(GLenum(GL_POINT), a->polygon.backMode);
    EXPECT_TRUE(zvtestAllBut(stateBits->polygon.mode, a->id));
    EXPECT_FALSE(zvBitsAny(stateBits->polygon.offset, b->bitId));

    zvStatePolygonOffset(1.5f, -2.0f);
    EXPECT_EQ(1.5f, a->polygon.offsetFactor);
    EXPECT_EQ(-2.0f, a->polygon.offsetUnits);
    EXPECT_TRUE(zvtestAllBut(stateBits->polygon.offset, a->id));

    for (int i = 0; i < 128; i++)
        pattern[i] = static_cast<GLubyte>(i * 7);
    zvStatePolygonStipple(pattern);
    EXPECT_EQ(0, std::memcmp(pattern, a->polygon.stipple, 128));
    EXPECT_TRUE(zvtestAllBut(stateBits->polygon.stipple, a->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->polygon.dirty, a->id));

    GLubyte back[128] = {};
    zvStateGetPolygonStipple(back);
    EXPECT_EQ(0, std::memcmp(pattern, back, 128));
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

// Rejected calls change neither the record nor a bit; the mode is checked
// before the face.
TEST_F(PolygonTest, RejectedCallsChangeNothing)
{
    struct Case {
        bool inBeginEnd;
        void (*call)();
        GLenum error;
        const char *text;
    };
    static GLubyte out[128];
    const Case cases[] = {
        {false, [] { zvStateCullFace(GL_LEFT); }, GL_INVALID_ENUM, "glCullFace called with bogus mode: 0x406"},
        {false, [] { zvStateFrontFace(GL_FRONT); }, GL_INVALID_ENUM, "glFrontFace called with bogus mode: 0x404"},
        {false, [] { zvStatePolygonMode(GL_LEFT, GL_FILL + 1); }, GL_INVALID_ENUM,
         "glPolygonMode called with bogus mode: 0x1b03"},
        {false, [] { zvStatePolygonMode(GL_LEFT, GL_LINE); }, GL_INVALID_ENUM,
         "glPolygonMode called with bogus face: 0x406"},
        {true, [] { zvStateCullFace(GL_FRONT); }, GL_INVALID_OPERATION, "glCullFace called in begin/end"},
        {true, [] { zvStateFrontFace(GL_CW); }, GL_INVALID_OPERATION, "glFrontFace called in begin/end"},
        {true, [] { zvStatePolygonMode(GL_FRONT, GL_LINE); }, GL_INVALID_OPERATION,
         "glPolygonMode called in begin/end"},
        {true, [] { zvStatePolygonOffset(1, 1); }, GL_INVALID_OPERATION, "glPolygonOffset called in begin/end"},
        {true, [] { zvStatePolygonStipple(pattern); }, GL_INVALID_OPERATION, "glPolygonStipple called in begin/end"},
        {true, [] { zvStateGetPolygonStipple(out); }, GL_INVALID_OPERATION,
         "glGetPolygonStipple called in begin/end"},
    };
    const ZVPolygonState before = a->polygon;
    const ZVStateBits bitsBefore = *stateBits;
    for (const Case &c : cases) {
        a->current.insideBeginEnd = c.inBeginEnd;
        c.call();
        a->current.insideBeginEnd = GL_FALSE;
        EXPECT_EQ(c.error, error()) << c.text;
        EXPECT_EQ(1u, log.count(ZV_LOG_WARNING, c.text)) << c.text;
        log.clear();
    }
    EXPECT_EQ(0, out[0]);

    // A null pattern with no unpack buffer: a debug line, no error, no change.
    zvStatePolygonStipple(nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_TRUE(log.contains(ZV_LOG_DEBUG, "Void pointer passed to PolygonStipple"));
    EXPECT_EQ(0, std::memcmp(&before, &a->polygon, sizeof before));
    EXPECT_EQ(0, std::memcmp(&bitsBefore, stateBits, sizeof bitsBefore));
}

// The pattern is read under the unpack state into rows of four bytes, the
// leftmost pixel in the high bit: from memory, or from an unpack buffer's
// kept contents at the offset passed.
TEST_F(PolygonTest, StippleIsReadUnderTheUnpackState)
{
    GLubyte image[32 * 8 + 8] = {};
    for (int row = 0; row < 32; row++)
        image[8 + row * 8 + 1] = static_cast<GLubyte>(row + 1);  // LSB first, row length 64, a row skipped, 8 pixels
    zvStatePixelStorei(GL_UNPACK_LSB_FIRST, 1);
    zvStatePixelStorei(GL_UNPACK_ROW_LENGTH, 64);
    zvStatePixelStorei(GL_UNPACK_SKIP_ROWS, 1);
    zvStatePixelStorei(GL_UNPACK_SKIP_PIXELS, 8);
    zvStatePolygonStipple(image);
    auto reversed = [](unsigned v) {
        unsigned r = 0;
        for (int i = 0; i < 8; i++)
            r |= ((v >> i) & 1u) << (7 - i);
        return r;
    };
    const auto *rows = reinterpret_cast<const GLubyte *>(a->polygon.stipple);
    for (int row = 0; row < 32; row++) {
        EXPECT_EQ(reversed(static_cast<unsigned>(row + 1)), rows[row * 4]) << row;
        EXPECT_EQ(0, rows[row * 4 + 1] | rows[row * 4 + 2] | rows[row * 4 + 3]) << row;
    }
    // Pixels that start inside a byte, rows of 40 pixels.
    zvStatePixelStorei(GL_UNPACK_LSB_FIRST, 0);
    zvStatePixelStorei(GL_UNPACK_ROW_LENGTH, 40);
    zvStatePixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    zvStatePixelStorei(GL_UNPACK_SKIP_PIXELS, 4);
    zvStatePixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLubyte shifted[32 * 5] = {};
    for (int row = 0; row < 32; row++) {
        shifted[row * 5] = 0x0A;      // pixels 0-3 of the row: 1010
        shifted[row * 5 + 4] = 0xC0;  // pixels 28-31: 1100
    }
    zvStatePolygonStipple(shifted);
    EXPECT_EQ(0xA0, rows[0]);
    EXPECT_EQ(0x0C, rows[3]);
    EXPECT_EQ(0xA0, rows[31 * 4]);

    // From an unpack buffer: its contents at offset 16.
    zvStatePixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    zvStatePixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    zvStatePixelStorei(GL_UNPACK_ALIGNMENT, 4);
    GLuint name = boundBuffer(GL_PIXEL_UNPACK_BUFFER_ARB, 256);
    std::vector<GLubyte> contents(256);
    for (size_t i = 0; i < contents.size(); i++)
        contents[i] = static_cast<GLubyte>(i);
    zvStateBufferSubDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, 0, 256, contents.data());
    zvMemZero(stateBits->polygon.stipple, sizeof(ZVbitvalue));
    zvStatePolygonStipple(reinterpret_cast<const GLubyte *>(16));
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(0, std::memcmp(contents.data() + 16, a->polygon.stipple, 128));
    EXPECT_FALSE(a->polygon.stippleUnknown);
    EXPECT_TRUE(zvtestAllBut(stateBits->polygon.stipple, a->id));

    // Past the buffer's end, or mapped: refused with GL_INVALID_OPERATION
    // as the real GL refuses it; the pattern stays and nothing is marked.
    // Contents not kept: the pattern is not known.
    const ZVPolygonState before = a->polygon;
    zvStatePolygonStipple(nullptr);  // an offset of 0 is fine
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    zvMemZero(stateBits->polygon.stipple, sizeof(ZVbitvalue));
    zvStatePolygonStipple(reinterpret_cast<const GLubyte *>(129));
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_FALSE(zvBitsAny(stateBits->polygon.stipple, b->bitId));
    EXPECT_EQ(0, std::memcmp(contents.data(), a->polygon.stipple, 128));
    zvStatePolygonStipple(reinterpret_cast<const GLubyte *>(16));
    zvStateMapBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, GL_READ_ONLY_ARB);
    zvStatePolygonStipple(nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    zvStateUnmapBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB);
    EXPECT_EQ(0, std::memcmp(&before, &a->polygon, sizeof before));
    zvFree(buffer(name)->data);
    buffer(name)->data = nullptr;
    zvStatePolygonStipple(nullptr);
    EXPECT_TRUE(a->polygon.stippleUnknown);
    zvStateBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, 0);
    zvStatePolygonStipple(pattern);
    EXPECT_FALSE(a->polygon.stippleUnknown);
}

// With a pack buffer bound, the pattern goes into the buffer's kept contents
// at the offset, when all 128 bytes fit; the offset is never an address.
TEST_F(PolygonTest, GetStippleWritesIntoThePackBufferWhenItFits)
{
    for (int i = 0; i < 128; i++)
        pattern[i] = static_cast<GLubyte>(255 - i);
    zvStatePolygonStipple(pattern);
    GLuint name = boundBuffer(GL_PIXEL_PACK_BUFFER_ARB, 200);
    ZVBufferObject *obj = buffer(name);
    ASSERT_NE(nullptr, obj);
    ASSERT_NE(nullptr, obj->data);
    zvMemZero(obj->dataDirty, sizeof(ZVbitvalue));

    zvStateGetPolygonStipple(reinterpret_cast<GLubyte *>(72));  // 72 + 128 = 200: fits exactly
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(0, std::memcmp(pattern, static_cast<GLubyte *>(obj->data) + 72, 128));
    EXPECT_EQ(0, static_cast<GLubyte *>(obj->data)[71]);
    EXPECT_TRUE(zvtestAllBut(obj->dataDirty, a->id));  // the contents changed as by BufferSubData

    std::vector<GLubyte> kept(static_cast<GLubyte *>(obj->data), static_cast<GLubyte *>(obj->data) + 200);
    for (uintptr_t offset : {uintptr_t(73), uintptr_t(200), UINTPTR_MAX / 2, ~uintptr_t(0) - 64, ~uintptr_t(0)}) {
        zvStateGetPolygonStipple(reinterpret_cast<GLubyte *>(offset));
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << offset;
    }
    EXPECT_TRUE(logged("glGetPolygonStipple(offset outside the pack buffer)"));

    zvStateMapBufferARB(GL_PIXEL_PACK_BUFFER_ARB, GL_READ_WRITE_ARB);
    zvStateGetPolygonStipple(nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    zvStateUnmapBufferARB(GL_PIXEL_PACK_BUFFER_ARB);

    // A buffer whose contents are not kept.
    zvMemZero(pattern, sizeof pattern);
    a->bufferobject.keepData = GL_FALSE;
    zvStateGetPolygonStipple(nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_TRUE(logged("glGetPolygonStipple(pack buffer keeps no contents)"));
    EXPECT_EQ(0, std::memcmp(kept.data(), obj->data, 200));

    // A buffer without any storage yet.
    a->bufferobject.keepData = GL_TRUE;
    boundBuffer(GL_PIXEL_PACK_BUFFER_ARB, 0);
    zvStateGetPolygonStipple(nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
}

TEST_F(PolygonTest, DiffSendsTheMembersInOrder)
{
    zvStateSetCurrent(b);
    ZVPolygonState &p = b->polygon;
    p.polygonSmooth = p.polygonOffsetFill = p.polygonOffsetLine = GL_TRUE;
    p.polygonOffsetPoint = p.polygonStipple = p.cullFace = GL_TRUE;
    zvStateMark(stateBits->polygon.enable, stateBits->polygon.dirty, b);
    zvStatePolygonOffset(2, 3);
    zvStatePolygonMode(GL_FRONT, GL_POINT);
    zvStatePolygonMode(GL_BACK, GL_LINE);
    zvStateCullFace(GL_FRONT);
    zvStateFrontFace(GL_CW);
    zvStatePolygonStipple(pattern);

    zvStateDiffContext(a, b);
    std::vector<std::string> got = calls();
    ASSERT_EQ(12u, got.size());
    EXPECT_EQ((std::vector<std::string>{"Enable(0xb41)", "Enable(0x8037)", "Enable(0x2a02)", "Enable(0x2a01)",
                                        "Enable(0xb42)", "Enable(0xb44)", "PolygonOffset(2,3)", "FrontFace(0x900)",
                                        "CullFace(0x404)", "PolygonMode(0x405,0x1b01)", "PolygonMode(0x404,0x1b00)"}),
              std::vector<std::string>(got.begin(), got.end() - 1));
    const zvtest::RecordedCall last = rec.calls().back();
    EXPECT_EQ("PolygonStipple", last.name);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b->polygon.stipple), last.args[0].asPointer());
    EXPECT_EQ(0, std::memcmp(&a->polygon, &b->polygon, sizeof a->polygon));
    rec.clear();
    zvStateDiffContext(a, b);
    EXPECT_TRUE(calls().empty());
}

// The stipple is compared whenever both patterns are known: a switch
// between contexts with the same pattern sends none, marked or not. While
// one of them is not known it goes out whenever its member is marked
// (never onto the same context).
TEST_F(PolygonTest, StippleIsComparedWhileBothPatternsAreKnown)
{
    zvStatePolygonStipple(reinterpret_cast<const GLubyte *>(a->polygon.stipple));  // the same pattern; marks b
    zvStateSwitchContext(a, b);
    zvStateSwitchContext(b, a);
    EXPECT_TRUE(calls().empty()) << ::testing::PrintToString(calls());
    for (int i = 0; i < 128; i++)
        pattern[i] = static_cast<GLubyte>(i * 3);
    zvStatePolygonStipple(pattern);
    zvStateSwitchContext(a, b);
    ASSERT_EQ(1u, rec.calls().size());
    EXPECT_EQ("PolygonStipple", rec.calls()[0].name);
    EXPECT_TRUE(zvtestAllBut(stateBits->polygon.stipple, b->id));

    rec.clear();
    b->polygon.stippleUnknown = GL_TRUE;
    zvStateMark(stateBits->polygon.stipple, stateBits->polygon.dirty, b);
    zvStateDiffContext(a, b);
    zvStateDiffContext(b, b);
    ASSERT_EQ(1u, rec.calls().size());
    EXPECT_EQ("PolygonStipple", rec.calls()[0].name);
    EXPECT_TRUE(a->polygon.stippleUnknown);  // the diff copies what it sent
    rec.clear();
    zvStateDiffContext(a, b);
    EXPECT_TRUE(calls().empty());
}

// PolygonStipple goes out under the default unpack state: a bound unpack
// buffer (the target's, which the buffer group bound before) is unbound
// around it, and of the pixel store only what a bitmap of four-byte rows
// reads and the real GL holds at other than its default; all of it goes back
// afterwards. A diff sends no pixel store, so the source's is what the real
// GL holds; after a switch, the target's.
TEST_F(PolygonTest, StippleIsSentUnderTheDefaultUnpackState)
{
    zvStateSetCurrent(b);
    GLuint name = boundBuffer(GL_PIXEL_UNPACK_BUFFER_ARB, 128);
    zvStatePolygonStipple(reinterpret_cast<const GLubyte *>(0));
    zvStateDiffContext(a, b);
    std::vector<std::string> names = stippleCalls();
    const std::string bindName = "BindBufferARB(0x88ec," + std::to_string(name) + ")";
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{"BindBufferARB(0x88ec,0)", "PolygonStipple", bindName}),
              std::vector<std::string>(names.end() - 3, names.end()));
    EXPECT_EQ(name, a->bufferobject.boundPixelUnpack->id);

    // Alignments 1, 2 and 4 read four-byte rows alike; 8 does not.
    zvStateBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, 0);
    zvStateDiffContext(a, b);
    zvStatePixelStorei(GL_UNPACK_ALIGNMENT, 8);
    zvStatePixelStorei(GL_UNPACK_LSB_FIRST, 1);
    zvStatePixelStorei(GL_UNPACK_SWAP_BYTES, 1);
    zvStatePixelStorei(GL_UNPACK_SKIP_ROWS, 2);
    for (int i = 0; i < 128; i++)
        pattern[i] = static_cast<GLubyte>(i);
    zvStateSetCurrent(a);
    zvStatePolygonStipple(pattern);
    rec.clear();
    zvStateSwitchContext(a, b);
    const std::vector<std::string> bracketed = {
        "PixelStorei(0xcf3,0)", "PixelStorei(0xcf5,1)", "PixelStorei(0xcf1,0)", "PolygonStipple",
        "PixelStorei(0xcf3,2)", "PixelStorei(0xcf5,8)", "PixelStorei(0xcf1,1)"};
    names.clear();
    for (const auto &c : rec.calls())
        names.push_back(c.name == "PolygonStipple" ? c.name : c.text());
    ASSERT_GE(names.size(), bracketed.size());
    EXPECT_EQ(bracketed, std::vector<std::string>(names.end() - 7, names.end()));

    // Onto a context whose pixel store is the default: no bracket.
    b->polygon.stipple[0] ^= 1u;
    zvStateMark(stateBits->polygon.stipple, stateBits->polygon.dirty, b);
    rec.clear();
    zvStateSwitchContext(b, a);
    names.clear();
    for (const auto &c : rec.calls())
        if (c.name == "PolygonStipple" || c.name == "PixelStorei" || c.name == "BindBufferARB")
            names.push_back(c.name);
    EXPECT_EQ((std::vector<std::string>{"PixelStorei", "PixelStorei", "PixelStorei", "PixelStorei",
                                        "PolygonStipple"}),
              names);
}
