// The pixel group switched and diffed into Mesa: transfer, zoom and maps read
// back with Mesa's own queries, and a DrawPixels under the maps rendered
// after a switch against the same draw with the state set on Mesa directly.
#include "copy_list.h"
#include "mesa_diff_test.h"
#include "mesa_gl.h"
#include "scene.h"
#include "zv_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using GetFloatv = void (*)(GLenum, GLfloat *);
using GetIntegerv = void (*)(GLenum, GLint *);
using GetBooleanv = void (*)(GLenum, GLboolean *);
using GetPixelMapfv = void (*)(GLenum, GLfloat *);

struct MapQuery {
    GLenum map;
    GLenum sizeName;
    GLint ZVPixelState::*size;
};

constexpr MapQuery kMapQueries[] = {
    {GL_PIXEL_MAP_I_TO_I, GL_PIXEL_MAP_I_TO_I_SIZE, &ZVPixelState::mapItoIsize},
    {GL_PIXEL_MAP_S_TO_S, GL_PIXEL_MAP_S_TO_S_SIZE, &ZVPixelState::mapStoSsize},
    {GL_PIXEL_MAP_I_TO_R, GL_PIXEL_MAP_I_TO_R_SIZE, &ZVPixelState::mapItoRsize},
    {GL_PIXEL_MAP_I_TO_G, GL_PIXEL_MAP_I_TO_G_SIZE, &ZVPixelState::mapItoGsize},
    {GL_PIXEL_MAP_I_TO_B, GL_PIXEL_MAP_I_TO_B_SIZE, &ZVPixelState::mapItoBsize},
    {GL_PIXEL_MAP_I_TO_A, GL_PIXEL_MAP_I_TO_A_SIZE, &ZVPixelState::mapItoAsize},
    {GL_PIXEL_MAP_R_TO_R, GL_PIXEL_MAP_R_TO_R_SIZE, &ZVPixelState::mapRtoRsize},
    {GL_PIXEL_MAP_G_TO_G, GL_PIXEL_MAP_G_TO_G_SIZE, &ZVPixelState::mapGtoGsize},
    {GL_PIXEL_MAP_B_TO_B, GL_PIXEL_MAP_B_TO_B_SIZE, &ZVPixelState::mapBtoBsize},
    {GL_PIXEL_MAP_A_TO_A, GL_PIXEL_MAP_A_TO_A_SIZE, &ZVPixelState::mapAtoAsize},
};

constexpr GLenum kTransferFloats[] = {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE,
                                      GL_RED_BIAS,  GL_GREEN_BIAS,  GL_BLUE_BIAS,  GL_ALPHA_BIAS,
                                      GL_DEPTH_SCALE, GL_DEPTH_BIAS, GL_ZOOM_X,    GL_ZOOM_Y};

// The context's value of each float name above.
std::vector<GLfloat> transferFloatsOf(const ZVPixelState &p)
{
    return {p.scale[0], p.scale[1], p.scale[2], p.scale[3], p.bias[0],   p.bias[1],
            p.bias[2],  p.bias[3],  p.depthScale, p.depthBias, p.xZoom, p.yZoom};
}

class PixelGL : public MesaDiffTest {
protected:
    void SetUp() override
    {
        MesaDiffTest::SetUp();
        if (HasFatalFailure())
            return;
        getFloatv = reinterpret_cast<GetFloatv>(MesaGL::proc("glGetFloatv"));
        getIntegerv = reinterpret_cast<GetIntegerv>(MesaGL::proc("glGetIntegerv"));
        getBooleanv = reinterpret_cast<GetBooleanv>(MesaGL::proc("glGetBooleanv"));
        getPixelMapfv = reinterpret_cast<GetPixelMapfv>(MesaGL::proc("glGetPixelMapfv"));
    }

    // What Mesa holds equals the context's pixel record.
    void expectMesaHolds(const ZVContext *c)
    {
        const ZVPixelState &p = c->pixel;
        GLboolean mapColor = 0, mapStencil = 0;
        GLint shift = 0, offset = 0;
        getBooleanv(GL_MAP_COLOR, &mapColor);
        getBooleanv(GL_MAP_STENCIL, &mapStencil);
        getIntegerv(GL_INDEX_SHIFT, &shift);
        getIntegerv(GL_INDEX_OFFSET, &offset);
        EXPECT_EQ(p.mapColor != 0, mapColor != 0);
        EXPECT_EQ(p.mapStencil != 0, mapStencil != 0);
        EXPECT_EQ(p.indexShift, shift);
        EXPECT_EQ(p.indexOffset, offset);
        std::vector<GLfloat> floats;
        for (GLenum name : kTransferFloats) {
            GLfloat v = 0;
            getFloatv(name, &v);
            floats.push_back(v);
        }
        EXPECT_EQ(transferFloatsOf(p), floats);
        for (const MapQuery &q : kMapQueries) {
            GLint size = -1;
            getIntegerv(q.sizeName, &size);
            GLfloat mine[ZV_MAX_PIXEL_MAP_TABLE];
            GLfloat theirs[ZV_MAX_PIXEL_MAP_TABLE];
            zvStateSetCurrent(const_cast<ZVContext *>(c));
            zvStateGetPixelMapfv(q.map, mine);
            getPixelMapfv(q.map, theirs);
            EXPECT_EQ(p.*q.size, size) << std::hex << q.map;
            ASSERT_LE(0, size);
            EXPECT_EQ(std::vector<GLfloat>(mine, mine + size), std::vector<GLfloat>(theirs, theirs + size))
                << std::hex << q.map;
        }
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    }

    // Distinct pixel state, through the tracker into the current context
    // and, as the stage below would pass the calls on, into Mesa.
    void setDistinct(float k)
    {
        const ZVDispatchTable &m = mesa;
#define ZV_BOTH(Name, ...) (zvState##Name(__VA_ARGS__), m.Name(__VA_ARGS__))
        const GLfloat ramp[4] = {0.0f, 0.1f * k, 0.2f * k, 0.3f * k};
        const GLfloat index[2] = {k, 2 * k};
        ZV_BOTH(PixelTransferi, GL_MAP_COLOR, 1);
        ZV_BOTH(PixelTransferi, GL_INDEX_SHIFT, int(k));
        ZV_BOTH(PixelTransferi, GL_INDEX_OFFSET, -int(k) - 1);
        ZV_BOTH(PixelTransferf, GL_RED_SCALE, 0.5f * k);
        ZV_BOTH(PixelTransferf, GL_ALPHA_BIAS, 0.25f * k);
        ZV_BOTH(PixelTransferf, GL_DEPTH_SCALE, 2.0f + k);
        ZV_BOTH(PixelZoom, k, 1.0f + k);
        ZV_BOTH(PixelMapfv, GL_PIXEL_MAP_R_TO_R, 4, ramp);
        ZV_BOTH(PixelMapfv, GL_PIXEL_MAP_I_TO_B, 2, ramp);
        ZV_BOTH(PixelMapfv, GL_PIXEL_MAP_I_TO_I, 2, index);
        ZV_BOTH(PixelMapfv, GL_PIXEL_MAP_S_TO_S, 1, index + 1);
#undef ZV_BOTH
    }

    // An unpack buffer of the same name bound and filled in the current
    // context and in Mesa.
    GLuint bindUnpackBuffer(GLsizeiptr size, const void *contents)
    {
        GLuint name = 0;
        mesa.GenBuffersARB(1, &name);
        zvStateRegBuffers(1, &name);
        zvStateBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, name);
        mesa.BindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, name);
        zvStateBufferDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, size, contents, GL_STATIC_DRAW_ARB);
        mesa.BufferDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, size, contents, GL_STATIC_DRAW_ARB);
        return name;
    }

    GetFloatv getFloatv = nullptr;
    GetIntegerv getIntegerv = nullptr;
    GetBooleanv getBooleanv = nullptr;
    GetPixelMapfv getPixelMapfv = nullptr;
};

}  // namespace

// While a context is current, its calls reach Mesa too.
TEST_F(PixelGL, SwitchBringsMesaToEachContext)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(a);
    setDistinct(2.0f);
    zvStateMakeCurrent(b);
    expectMesaHolds(b);
    setDistinct(3.0f);
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    zvStateMakeCurrent(b);
    expectMesaHolds(b);

    counting.reset();
    zvStateSwitchContext(a, b);
    zvStateMakeCurrent(b);
    EXPECT_EQ(0u, counting.total());

    // Two contexts that differ in one map's size only: that map alone goes
    // out.
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *d = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(c);
    const GLfloat zeros[2] = {0.0f, 0.0f};
    zvStatePixelMapfv(GL_PIXEL_MAP_R_TO_R, 2, zeros);
    mesa.PixelMapfv(GL_PIXEL_MAP_R_TO_R, 2, zeros);
    counting.reset();
    zvStateMakeCurrent(d);
    EXPECT_EQ(1u, counting.count(ZV_SLOT_PixelMapfv));
    unsigned long pixelCalls = 0;
    for (int slot : {ZV_SLOT_PixelMapfv, ZV_SLOT_PixelTransferi, ZV_SLOT_PixelTransferf, ZV_SLOT_PixelZoom,
})
        pixelCalls += counting.count(slot);
    EXPECT_EQ(1u, pixelCalls);
    expectMesaHolds(d);
}

TEST_F(PixelGL, DiffMakesFromEqualTo)
{
    ZVContext *mirror = zvStateCreateContext(nullptr, 0, nullptr);  // what Mesa holds
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(b);  // the calls reach the tracker only
    zvStatePixelTransferi(GL_MAP_STENCIL, 1);
    zvStatePixelTransferf(GL_BLUE_SCALE, 0.125f);
    zvStatePixelZoom(0.5f, -1.0f);
    const GLfloat index[2] = {7.0f, 9.0f};
    zvStatePixelMapfv(GL_PIXEL_MAP_I_TO_I, 2, index);
    zvStatePixelMapfv(GL_PIXEL_MAP_I_TO_G, 2, index);  // clamped to 1

    zvStateDiffContext(mirror, b);
    expectMesaHolds(b);
    expectMesaHolds(mirror);  // the diff recorded what it sent
    counting.reset();
    zvStateDiffContext(mirror, b);
    EXPECT_EQ(0u, counting.total());
}

// DrawPixels through maps, scales, biases and zoom: once with the state set
// on Mesa directly, once with it switched in from the tracker.
TEST_F(PixelGL, DrawPixelsAfterASwitchMatchesTheDirectDraw)
{
    const ZVDispatchTable &m = mesa;
    auto windowPos = reinterpret_cast<void (*)(GLint, GLint)>(MesaGL::proc("glWindowPos2i"));
    std::vector<GLubyte> image(8 * 8 * 4);
    for (size_t i = 0; i < image.size(); i++)
        image[i] = static_cast<GLubyte>(i * 37 % 251);
    const GLfloat rampR[4] = {1.0f, 0.75f, 0.5f, 0.25f};
    const GLfloat rampG[2] = {0.2f, 0.9f};
    const GLfloat rampA[1] = {1.0f};

    auto draw = [&] {
        m.ClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        m.Clear(GL_COLOR_BUFFER_BIT);
        windowPos(3, 5);
        m.DrawPixels(8, 8, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    };
    // The defaults, so that the read-back is not transferred.
    auto resetMesa = [&] {
        m.PixelTransferi(GL_MAP_COLOR, 0);
        m.PixelTransferf(GL_GREEN_SCALE, 1.0f);
        m.PixelTransferf(GL_BLUE_BIAS, 0.0f);
        m.PixelZoom(1.0f, 1.0f);
        const GLfloat zero = 0.0f;
        for (GLenum map : {GL_PIXEL_MAP_R_TO_R, GL_PIXEL_MAP_G_TO_G, GL_PIXEL_MAP_A_TO_A})
            m.PixelMapfv(map, 1, &zero);
    };

    draw();
    const std::vector<uint8_t> plain = gl.readPixels();

    m.PixelTransferi(GL_MAP_COLOR, 1);
    m.PixelTransferf(GL_GREEN_SCALE, 0.5f);
    m.PixelTransferf(GL_BLUE_BIAS, 0.25f);
    m.PixelZoom(2.0f, 3.0f);
    m.PixelMapfv(GL_PIXEL_MAP_R_TO_R, 4, rampR);
    m.PixelMapfv(GL_PIXEL_MAP_G_TO_G, 2, rampG);
    m.PixelMapfv(GL_PIXEL_MAP_A_TO_A, 1, rampA);
    draw();
    resetMesa();
    const std::vector<uint8_t> direct = gl.readPixels();
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());

    // b takes the state as an application's calls would set it, through the
    // tracker and on into Mesa; a switch to a and back brings it again.
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(b);
#define ZV_BOTH(Name, ...) (zvState##Name(__VA_ARGS__), m.Name(__VA_ARGS__))
    ZV_BOTH(PixelTransferi, GL_MAP_COLOR, 1);
    ZV_BOTH(PixelTransferf, GL_GREEN_SCALE, 0.5f);
    ZV_BOTH(PixelTransferf, GL_BLUE_BIAS, 0.25f);
    ZV_BOTH(PixelZoom, 2.0f, 3.0f);
    ZV_BOTH(PixelMapfv, GL_PIXEL_MAP_R_TO_R, 4, rampR);
    ZV_BOTH(PixelMapfv, GL_PIXEL_MAP_G_TO_G, 2, rampG);
    ZV_BOTH(PixelMapfv, GL_PIXEL_MAP_A_TO_A, 1, rampA);
#undef ZV_BOTH
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    zvStateMakeCurrent(b);
    draw();
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    const std::vector<uint8_t> switched = gl.readPixels();

    zvtest::ImageDiff d = zvtest::compareImages(direct, switched, gl.width(), 0);
    EXPECT_EQ(0, d.differing) << "first at " << d.firstX << "," << d.firstY;
    EXPECT_LT(0, zvtest::compareImages(plain, direct, gl.width(), 0).differing);  // the state mattered
}

// A pixel-unpack buffer bound in the real GL for the source context does not
// take the maps' entries as an offset.
TEST_F(PixelGL, MapsReachMesaPastABoundUnpackBuffer)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(b);
    const GLfloat ramp[4] = {0.0f, 0.5f, 0.75f, 1.0f};
    zvStatePixelMapfv(GL_PIXEL_MAP_B_TO_B, 4, ramp);
    mesa.PixelMapfv(GL_PIXEL_MAP_B_TO_B, 4, ramp);

    zvStateMakeCurrent(a);
    std::vector<GLfloat> junk(64, 0.125f);
    const GLuint name = bindUnpackBuffer(256, junk.data());

    zvStateMakeCurrent(b);
    expectMesaHolds(b);
    GLint bound = -1;
    getIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING_ARB, &bound);
    EXPECT_EQ(0, bound);  // b has none bound
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    getIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING_ARB, &bound);
    EXPECT_EQ(GLint(name), bound);
}

// Map sizes: the tracker refuses what Mesa refuses, and a switch afterwards
// brings Mesa the maps both took.
TEST_F(PixelGL, MapSizesAreRefusedAsMesaRefusesThem)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(a);
    const std::vector<GLfloat> values(ZV_MAX_PIXEL_MAP_TABLE, 1.0f);
    for (const MapQuery &q : kMapQueries)
        for (GLint size : {0, 1, 2, 3, 6, 8, 255, 256}) {
            SCOPED_TRACE(testing::Message() << std::hex << q.map << std::dec << " size " << size);
            zvStatePixelMapfv(q.map, size, values.data());
            mesa.PixelMapfv(q.map, size, values.data());
            EXPECT_EQ(gl.glError(), zvStateGetError());
        }
    expectMesaHolds(a);
    zvStateMakeCurrent(b);
    expectMesaHolds(b);
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
}

// Maps given from an unpack buffer: each form reads its own element type at
// the offset, as Mesa does; a buffer too short is refused with the error
// Mesa records and changes nothing; a switch away and back brings Mesa the
// maps read. (A mapped buffer, which GL refuses, this Mesa reads from all
// the same; the tracker's refusal is checked without it.)
TEST_F(PixelGL, MapsFromAnUnpackBufferAreReadAsMesaReadsThem)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(a);
    std::vector<GLubyte> contents(128);
    const GLfloat floats[4] = {0.25f, 2.0f, -1.0f, 0.75f};
    const GLuint uints[2] = {5, 3000000000u};
    const GLushort ushorts[4] = {7, 65535, 1000, 3};
    std::memcpy(contents.data() + 4, floats, sizeof floats);
    std::memcpy(contents.data() + 40, uints, sizeof uints);
    std::memcpy(contents.data() + 80, ushorts, sizeof ushorts);
    bindUnpackBuffer(128, contents.data());
    auto at = [](uintptr_t offset) { return reinterpret_cast<const void *>(offset); };
    auto fv = [&](GLenum map, GLint n, uintptr_t offset) {
        zvStatePixelMapfv(map, n, static_cast<const GLfloat *>(at(offset)));
        mesa.PixelMapfv(map, n, static_cast<const GLfloat *>(at(offset)));
    };
    auto uiv = [&](GLenum map, GLint n, uintptr_t offset) {
        zvStatePixelMapuiv(map, n, static_cast<const GLuint *>(at(offset)));
        mesa.PixelMapuiv(map, n, static_cast<const GLuint *>(at(offset)));
    };
    auto usv = [&](GLenum map, GLint n, uintptr_t offset) {
        zvStatePixelMapusv(map, n, static_cast<const GLushort *>(at(offset)));
        mesa.PixelMapusv(map, n, static_cast<const GLushort *>(at(offset)));
    };
    fv(GL_PIXEL_MAP_R_TO_R, 4, 4);
    fv(GL_PIXEL_MAP_I_TO_I, 3, 4);
    uiv(GL_PIXEL_MAP_I_TO_G, 2, 40);
    uiv(GL_PIXEL_MAP_S_TO_S, 1, 40);
    usv(GL_PIXEL_MAP_A_TO_A, 4, 80);
    usv(GL_PIXEL_MAP_I_TO_I, 4, 80);
    ASSERT_EQ(gl.glError(), zvStateGetError());
    EXPECT_EQ(1000, a->pixel.mapItoI[2]);
    expectMesaHolds(a);

    const struct {
        const char *what;
        std::function<void()> call;
    } refused[] = {
        {"floats past the end", [&] { fv(GL_PIXEL_MAP_G_TO_G, 2, 124); }},
        {"uints past the end", [&] { uiv(GL_PIXEL_MAP_I_TO_B, 1, 125); }},
        {"ushorts past the end", [&] { usv(GL_PIXEL_MAP_B_TO_B, 2, 126); }},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        r.call();
        const GLenum mine = zvStateGetError();
        EXPECT_EQ(gl.glError(), mine);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), mine);
        expectMesaHolds(a);
    }

    zvStateMakeCurrent(b);
    expectMesaHolds(b);
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
}
