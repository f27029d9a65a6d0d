// The polygon group switched and diffed into Mesa, checked with Mesa's own
// answers and call counts, the stipple sent past a bound unpack buffer, and
// a scene drawn after a switch against the same scene set up on Mesa.
#include "mesa_group_test.h"
#include "scene.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

struct PolygonValues {
    bool enables[6];  // smooth, offset fill, line, point, stipple, cull
    GLfloat factor, units;
    GLenum cullMode, frontFace, frontMode, backMode;
    GLubyte stippleSeed;
};

const PolygonValues kA = {{true, false, true, false, true, false}, 1.5f, -2, GL_FRONT, GL_CW, GL_LINE, GL_POINT, 3};
const PolygonValues kB = {{false, true, false, true, false, true}, -1, 4, GL_FRONT_AND_BACK, GL_CCW, GL_POINT,
                          GL_LINE, 11};

void patternOf(GLubyte seed, GLubyte out[128])
{
    for (int i = 0; i < 128; i++)
        out[i] = static_cast<GLubyte>(seed * (i + 1) ^ (i << 3));
}

// A checkerboard of 4 x 4 squares.
void checkerboard(GLubyte out[128])
{
    for (int row = 0; row < 32; row++)
        for (int byte = 0; byte < 4; byte++)
            out[row * 4 + byte] = (row / 4) % 2 ? 0xF0 : 0x0F;
}

class PolygonGL : public MesaGroupTest {
protected:
    static ZVContext *contextWith(const PolygonValues &v)
    {
        ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
        zvStateSetCurrent(c);
        ZVPolygonState &p = c->polygon;
        GLboolean *flags[6] = {&p.polygonSmooth,      &p.polygonOffsetFill, &p.polygonOffsetLine,
                               &p.polygonOffsetPoint, &p.polygonStipple,    &p.cullFace};
        for (int i = 0; i < 6; i++)
            *flags[i] = v.enables[i];
        zvStatePolygonOffset(v.factor, v.units);
        zvStateCullFace(v.cullMode);
        zvStateFrontFace(v.frontFace);
        zvStatePolygonMode(GL_FRONT, v.frontMode);
        zvStatePolygonMode(GL_BACK, v.backMode);
        GLubyte pattern[128];
        patternOf(v.stippleSeed, pattern);
        zvStatePolygonStipple(pattern);
        markAll();
        return c;
    }
    // The values reached the tracker only: every member stays marked for
    // every context.
    static void markAll()
    {
        ZVPolygonBits *pb = &stateBits->polygon;
        for (uint32_t *m : {pb->enable, pb->offset, pb->mode, pb->stipple, pb->dirty})
            zvBitsFill(m);
    }

    void expectMesaHolds(const ZVContext *c)
    {
        const ZVPolygonState &p = c->polygon;
        const GLenum caps[6] = {GL_POLYGON_SMOOTH,       GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE,
                                GL_POLYGON_OFFSET_POINT, GL_POLYGON_STIPPLE,     GL_CULL_FACE};
        const GLboolean flags[6] = {p.polygonSmooth,      p.polygonOffsetFill, p.polygonOffsetLine,
                                    p.polygonOffsetPoint, p.polygonStipple,    p.cullFace};
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(flags[i] != 0, enabled(caps[i])) << std::hex << caps[i];
        EXPECT_EQ(p.offsetFactor, real(GL_POLYGON_OFFSET_FACTOR));
        EXPECT_EQ(p.offsetUnits, real(GL_POLYGON_OFFSET_UNITS));
        EXPECT_EQ(GLint(p.cullFaceMode), integer(GL_CULL_FACE_MODE));
        EXPECT_EQ(GLint(p.frontFace), integer(GL_FRONT_FACE));
        GLint modes[2] = {};
        getIntegerv(GL_POLYGON_MODE, modes);
        EXPECT_EQ(GLint(p.frontMode), modes[0]);
        EXPECT_EQ(GLint(p.backMode), modes[1]);
        GLubyte stipple[128] = {};
        mesa.GetPolygonStipple(stipple);
        EXPECT_EQ(0, std::memcmp(p.stipple, stipple, 128));
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    }

    unsigned long callsBesidesTheStipple() const
    {
        return callsOf({ZV_SLOT_Enable, ZV_SLOT_Disable, ZV_SLOT_PolygonOffset, ZV_SLOT_CullFace, ZV_SLOT_FrontFace,
                        ZV_SLOT_PolygonMode});
    }
};

}  // namespace

// A switch sends the stipple only where the patterns differ.
TEST_F(PolygonGL, SwitchBringsMesaToEachContext)
{
    ZVContext *a = contextWith(kA);
    ZVContext *b = contextWith(kB);
    zvStateSetCurrent(nullptr);
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    counting.reset();
    zvStateMakeCurrent(b);
    expectMesaHolds(b);
    // Six enables, the offset, four modes.
    EXPECT_EQ(11u, callsBesidesTheStipple());
    EXPECT_EQ(1u, counting.count(ZV_SLOT_PolygonStipple));
    counting.reset();
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    EXPECT_EQ(11u, callsBesidesTheStipple());

    counting.reset();
    zvStateSwitchContext(b, a);
    EXPECT_EQ(0u, counting.total());

    // A context that differs from a in the back mode alone: that call only,
    // the same stipple not again.
    PolygonValues one = kA;
    one.backMode = GL_FILL;
    ZVContext *c = contextWith(one);
    zvStateSetCurrent(a);
    counting.reset();
    zvStateMakeCurrent(c);
    EXPECT_EQ(1u, callsBesidesTheStipple());
    EXPECT_EQ(1u, counting.count(ZV_SLOT_PolygonMode));
    EXPECT_EQ(0u, counting.count(ZV_SLOT_PolygonStipple));
    expectMesaHolds(c);
}

TEST_F(PolygonGL, DiffMakesTheMirrorEqualTheTarget)
{
    ZVContext *mirror = contextWith(kA);
    zvStateMakeCurrent(mirror);
    ZVContext *b = contextWith(kB);
    zvStateDiffContext(mirror, b);
    expectMesaHolds(b);
    EXPECT_EQ(0, std::memcmp(&mirror->polygon, &b->polygon, sizeof b->polygon));
    counting.reset();
    zvStateDiffContext(mirror, b);
    EXPECT_EQ(0u, counting.total());
}

// A target with an unpack buffer bound: the switch binds it on Mesa, and the
// stipple still comes from the record's words, not from the buffer.
TEST_F(PolygonGL, StippleIsNotReadFromABoundUnpackBuffer)
{
    ZVContext *a = contextWith(kA);
    ZVContext *b = contextWith(kB);
    zvStateSetCurrent(nullptr);
    zvStateMakeCurrent(a);
    zvStateSetCurrent(b);
    GLuint name = 0;
    zvStateGenBuffersARB(1, &name);
    zvStateBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, name);
    const GLubyte zeros[256] = {};
    zvStateBufferDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, sizeof zeros, zeros, GL_STATIC_DRAW_ARB);
    zvBitsFill(stateBits->bufferobject.unpackBindingBit);
    zvBitsFill(stateBits->bufferobject.dirty);
    zvBitsFill(b->bufferobject.boundPixelUnpack->dataDirty);
    markAll();
    zvStateSetCurrent(a);

    zvStateMakeCurrent(b);
    EXPECT_EQ(GLint(name), integer(GL_PIXEL_UNPACK_BUFFER_BINDING));
    mesa.BindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, 0);
    expectMesaHolds(b);
    mesa.BindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, name);

    // Back to a: the buffer switch unbinds first, the bracket binds a's 0.
    markAll();
    zvStateMakeCurrent(a);
    EXPECT_EQ(0, integer(GL_PIXEL_UNPACK_BUFFER_BINDING));
    expectMesaHolds(a);
}

namespace {

using PixelStore = std::vector<std::pair<GLenum, GLint>>;

// How a program gives its stipple: the unpack state it is set under, what
// the program changes of the unpack state afterwards, and where the pattern
// is (memory, or an unpack buffer at offset 16).
struct UnpackedStipple {
    const char *what;
    PixelStore during;
    PixelStore after;
    bool fromBuffer;
};

const UnpackedStipple kUnpackedStipples[] = {
    {"set under the defaults, LSB first, a row length and skips after",
     {},
     {{GL_UNPACK_LSB_FIRST, 1}, {GL_UNPACK_ROW_LENGTH, 64}, {GL_UNPACK_SKIP_PIXELS, 3}, {GL_UNPACK_ALIGNMENT, 8}},
     false},
    {"set under LSB first, a row length, skips and alignment 8",
     {{GL_UNPACK_LSB_FIRST, 1}, {GL_UNPACK_ROW_LENGTH, 50}, {GL_UNPACK_SKIP_ROWS, 2}, {GL_UNPACK_SKIP_PIXELS, 5},
      {GL_UNPACK_ALIGNMENT, 8}},
     {},
     false},
    {"from an unpack buffer at offset 16, under LSB first and a row length",
     {{GL_UNPACK_LSB_FIRST, 1}, {GL_UNPACK_ROW_LENGTH, 40}},
     {{GL_UNPACK_SWAP_BYTES, 1}},
     true},
};

const GLenum kUnpackNames[] = {GL_UNPACK_ROW_LENGTH,   GL_UNPACK_SKIP_ROWS,   GL_UNPACK_SKIP_PIXELS,
                               GL_UNPACK_ALIGNMENT,    GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES,
                               GL_UNPACK_SWAP_BYTES,   GL_UNPACK_LSB_FIRST};

}  // namespace

// A switch into a program's context sends its stipple under the default
// unpack state, whatever the program left set, and the pattern is the one
// Mesa decoded from the program's call; afterwards Mesa has the program's
// unpack state and buffer.
TEST_F(PolygonGL, StippleSwitchedInEqualsMesasOwnWhateverTheUnpackState)
{
    GLubyte image[512];
    for (int i = 0; i < 512; i++)
        image[i] = static_cast<GLubyte>(i * 37 + 11);
    const GLubyte *at = reinterpret_cast<const GLubyte *>(16);
    for (const UnpackedStipple &u : kUnpackedStipples) {
        SCOPED_TRACE(u.what);
        GLubyte expected[128] = {};
        {
            MesaGL direct;
            ASSERT_TRUE(direct.ok()) << direct.error();
            GLuint buffer = 0;
            if (u.fromBuffer) {
                mesa.GenBuffersARB(1, &buffer);
                mesa.BindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, buffer);
                mesa.BufferDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, sizeof image, image, GL_STATIC_DRAW_ARB);
            }
            for (const auto &[pname, value] : u.during)
                mesa.PixelStorei(pname, value);
            mesa.PolygonStipple(u.fromBuffer ? at + 0 : image);
            mesa.GetPolygonStipple(expected);
            ASSERT_EQ(GLenum(GL_NO_ERROR), direct.glError());
        }
        ASSERT_TRUE(gl.makeCurrent());

        ZVContext *scratch = zvStateCreateContext(nullptr, 0, nullptr);
        zvStateSetCurrent(nullptr);
        zvStateMakeCurrent(scratch);
        ZVContext *program = zvStateCreateContext(nullptr, 0, nullptr);
        zvStateSetCurrent(program);
        if (u.fromBuffer) {
            GLuint name = 0;
            zvStateGenBuffersARB(1, &name);
            zvStateBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, name);
            zvStateBufferDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, sizeof image, image, GL_STATIC_DRAW_ARB);
        }
        for (const auto &[pname, value] : u.during)
            zvStatePixelStorei(pname, value);
        zvStatePolygonStipple(u.fromBuffer ? at : image);
        for (const auto &[pname, value] : u.after)
            zvStatePixelStorei(pname, value);
        EXPECT_EQ(0, std::memcmp(expected, program->polygon.stipple, 128));
        // It all reached the tracker only.
        markAll();
        ZVBufferObjectBits &bb = stateBits->bufferobject;
        for (uint32_t *m : {stateBits->client.unpack, stateBits->client.dirty, bb.unpackBindingBit, bb.dirty})
            zvBitsFill(m);
        if (u.fromBuffer)
            zvBitsFill(program->bufferobject.boundPixelUnpack->dataDirty);

        // Into the program's context, out to the scratch one and back, as a
        // round trip does.
        zvStateSetCurrent(scratch);
        for (ZVContext *c : {program, scratch, program}) {
            zvStateMakeCurrent(c);
            GLubyte got[128] = {};
            mesa.GetPolygonStipple(got);
            EXPECT_EQ(0, std::memcmp(c->polygon.stipple, got, 128));
            const ZVPixelPackState &s = c->client.unpack;
            const GLint values[8] = {s.rowLength, s.skipRows,    s.skipPixels, s.alignment,
                                     s.imageHeight, s.skipImages, s.swapBytes,  s.lsbFirst};
            for (int i = 0; i < 8; i++)
                EXPECT_EQ(values[i], integer(kUnpackNames[i])) << std::hex << kUnpackNames[i];
            const ZVBufferObject *unpack = c->bufferobject.boundPixelUnpack;
            EXPECT_EQ(GLint(unpack ? unpack->hwid : 0), integer(GL_PIXEL_UNPACK_BUFFER_BINDING));
            EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
        }
        zvStateMakeCurrent(scratch);
        zvStateDestroyContext(program);
        zvStateSetCurrent(nullptr);
        zvStateDestroyContext(scratch);
    }
}

namespace {

// Polygon and viewport state of the scene: culled front faces (clockwise),
// filled back faces, a checkerboard stipple, a negative offset, a viewport
// inset by four pixels, and large attenuated points.
struct SceneState {
    GLubyte stipple[128];
    SceneState() { checkerboard(stipple); }
};

void drawScene(const ZVDispatchTable &m)
{
    m.ClearColor(0, 0, 0, 1);
    m.ClearDepth(1);
    m.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m.Enable(GL_DEPTH_TEST);
    m.DepthFunc(GL_LESS);
    // A green quad at depth 0 without offset, then a red one at the same
    // depth with it: the offset decides which one shows.
    m.Disable(GL_POLYGON_OFFSET_FILL);
    m.Color3f(0, 1, 0);
    m.Begin(GL_QUADS);
    m.Vertex3f(-0.8f, -0.8f, 0);
    m.Vertex3f(0.2f, -0.8f, 0);
    m.Vertex3f(0.2f, 0.2f, 0);
    m.Vertex3f(-0.8f, 0.2f, 0);
    m.End();
    m.Enable(GL_POLYGON_OFFSET_FILL);
    m.Color3f(1, 0, 0);
    m.Begin(GL_QUADS);
    m.Vertex3f(-0.4f, -0.4f, 0);
    m.Vertex3f(0.6f, -0.4f, 0);
    m.Vertex3f(0.6f, 0.6f, 0);
    m.Vertex3f(-0.4f, 0.6f, 0);
    m.End();
    // Clockwise: culled.
    m.Color3f(0, 0, 1);
    m.Begin(GL_TRIANGLES);
    m.Vertex3f(-1, 1, -0.5f);
    m.Vertex3f(1, 1, -0.5f);
    m.Vertex3f(1, -1, -0.5f);
    m.End();
    m.Color3f(1, 1, 0);
    m.Begin(GL_POINTS);
    m.Vertex3f(-0.6f, 0.8f, -0.9f);
    m.Vertex3f(0.8f, -0.8f, -0.9f);
    m.End();
    m.Disable(GL_DEPTH_TEST);
    m.Finish();
}

// The same state set directly on Mesa.
void setSceneDirectly(const ZVDispatchTable &m, const SceneState &s)
{
    m.Enable(GL_CULL_FACE);
    m.CullFace(GL_FRONT);
    m.FrontFace(GL_CW);
    m.PolygonMode(GL_FRONT, GL_LINE);
    m.PolygonMode(GL_BACK, GL_FILL);
    m.Enable(GL_POLYGON_STIPPLE);
    m.PolygonStipple(s.stipple);
    m.PolygonOffset(0, -8);
    m.Viewport(4, 4, 56, 56);
    m.PointSize(4);
    const GLfloat att[3] = {0.25f, 0, 0};
    m.PointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION_ARB, att);
    m.PointParameterfARB(GL_POINT_SIZE_MAX_ARB, 6);
}

void setSceneInTracker(ZVContext *c, const SceneState &s)
{
    zvStateSetCurrent(c);
    c->polygon.cullFace = GL_TRUE;
    c->polygon.polygonStipple = GL_TRUE;
    zvStateCullFace(GL_FRONT);
    zvStateFrontFace(GL_CW);
    zvStatePolygonMode(GL_FRONT, GL_LINE);
    zvStatePolygonMode(GL_BACK, GL_FILL);
    zvStatePolygonStipple(s.stipple);
    zvStatePolygonOffset(0, -8);
    zvStateViewport(4, 4, 56, 56);
    zvStatePointSize(4);
    const GLfloat att[3] = {0.25f, 0, 0};
    zvStatePointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION_ARB, att);
    zvStatePointParameterfARB(GL_POINT_SIZE_MAX_ARB, 6);
    for (auto *group : {&stateBits->polygon.enable[0], &stateBits->polygon.offset[0], &stateBits->polygon.mode[0],
                        &stateBits->polygon.stipple[0], &stateBits->polygon.dirty[0]})
        zvBitsFill(group);
    zvBitsFill(stateBits->viewport.viewport);
    zvBitsFill(stateBits->viewport.dirty);
    for (uint32_t *m : {stateBits->point.size, stateBits->point.distanceAttenuation, stateBits->point.maxSize,
                        stateBits->point.dirty})
        zvBitsFill(m);
}

}  // namespace

TEST_F(PolygonGL, SceneAfterASwitchEqualsTheSceneSetOnMesa)
{
    const SceneState s;
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    setSceneInTracker(c, s);
    zvStateSetCurrent(nullptr);
    zvStateMakeCurrent(c);
    drawScene(mesa);
    const std::vector<uint8_t> switched = gl.readPixels();
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());

    MesaGL direct;
    ASSERT_TRUE(direct.ok()) << direct.error();
    setSceneDirectly(mesa, s);
    drawScene(mesa);
    const std::vector<uint8_t> expected = direct.readPixels();
    ASSERT_EQ(GLenum(GL_NO_ERROR), direct.glError());

    const zvtest::ImageDiff d = zvtest::compareImages(switched, expected, direct.width(), 0);
    EXPECT_EQ(0, d.differing) << "first at " << d.firstX << "," << d.firstY;
    // The scene shows what it exercises: red over green through the
    // stipple, yellow points, no blue (culled), black outside the viewport.
    const int all = direct.width() * direct.height();
    auto pixelsOf = [&](uint32_t rgba) { return all - zvtest::pixelsUnlike(expected, rgba); };
    EXPECT_GT(pixelsOf(0xFF0000FFu), 100);
    EXPECT_GT(pixelsOf(0x00FF00FFu), 50);
    EXPECT_GT(pixelsOf(0xFFFF00FFu), 2 * 16);
    EXPECT_EQ(0, pixelsOf(0x0000FFFFu));
    EXPECT_EQ(0x000000FFu, direct.pixel(1, 1));
}

// A pattern popped from the attribute stack carries whether it is known: a
// stipple given from an unpack buffer whose contents are not kept, pushed,
// replaced and popped, is Mesa's buffer pattern again, which the tracker
// does not know; a switch to a context with the tracker's stale bytes sends
// them all the same.
TEST_F(PolygonGL, PoppedStippleStaysUnknown)
{
    ZVContext *c = contextWith(kB);
    ZVContext *a = contextWith(kB);
    zvStateSetCurrent(nullptr);
    zvStateMakeCurrent(c);
    zvStateMakeCurrent(a);
    expectMesaHolds(a);

    // The program on a: each call to the tracker and to Mesa.
    GLubyte image[128], other[128];
    patternOf(5, image);
    patternOf(7, other);
    GLuint name = 0;
    mesa.GenBuffersARB(1, &name);
    mesa.BindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, name);
    mesa.BufferDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, sizeof image, image, GL_STATIC_DRAW_ARB);
    zvStateBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, name);
    zvStateBufferDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, sizeof image, image, GL_STATIC_DRAW_ARB);
    ZVBufferObject *kept = a->bufferobject.boundPixelUnpack;
    zvFree(kept->data);
    kept->data = nullptr;  // the contents are not kept
    mesa.PolygonStipple(nullptr);
    zvStatePolygonStipple(nullptr);
    ASSERT_TRUE(a->polygon.stippleUnknown);
    mesa.PushAttrib(GL_POLYGON_STIPPLE_BIT);
    zvStatePushAttrib(GL_POLYGON_STIPPLE_BIT);
    mesa.BindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, 0);
    zvStateBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, 0);
    mesa.PolygonStipple(other);
    zvStatePolygonStipple(other);
    mesa.PopAttrib();
    zvStatePopAttrib();
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_TRUE(a->polygon.stippleUnknown);

    zvStateMakeCurrent(c);
    expectMesaHolds(c);
}
