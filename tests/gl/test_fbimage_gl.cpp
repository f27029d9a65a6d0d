// Framebuffer images on Mesa: colour, depth, stencil and depth-stencil
// rectangles captured and drawn back pixel for pixel, under pixel-store,
// pixel-transfer and per-fragment state that would otherwise change them;
// and after either direction Mesa's state is again the context's.
#include "mesa_group_test.h"

#include <cstdlib>
#include <ostream>
#include <vector>

namespace {

using GetBooleanv = void (*)(GLenum, GLboolean *);

// Captured's vectors are sized from this with no row padding. Under a pack alignment of 4 that
// holds because a stencil row is 64 bytes; a side of 66 would be padded to 68 bytes a row and run
// past the vector. The side must also be even, as drawPattern halves it.
constexpr int kSize = 64;

// Mesa's state that the two directions move out of the way and put back.
struct Touched {
    // In the order of kPackNames, as `unpack` is in that of kUnpackNames; packValues writes the
    // same order from the context.
    GLint pack[8];
    GLint unpack[8];
    GLint packBuffer, unpackBuffer;
    GLint readFramebuffer, drawFramebuffer;
    GLint readBuffer, drawBuffer;
    // In the order of kTests.
    bool enables[6];
    GLfloat depthScale, depthBias;
    GLint mapStencil, indexShift, indexOffset;
    // Window x, y and z; the w that Mesa also answers is not kept.
    GLfloat rasterPos[3];
    GLfloat colorTransfer[8];  // the four scales, then the four biases
    GLint mapColor;
    GLfloat zoom[2];
    bool colorMask[4];
    bool depthMask;
    GLint depthFunc;
    GLint stencilWriteMask;
    // Memberwise and exact, floats included. A field added to the struct has to be filled by both
    // mesaTouched and contextTouched: left out of both it is zero on each side and compares equal
    // whatever Mesa holds.
    bool operator==(const Touched &) const = default;
};

// GoogleTest finds this by argument-dependent lookup when an EXPECT_EQ of two Touched fails, so it
// has to stay in the struct's namespace. Each std::hex is followed by std::dec, since the stream
// keeps its base and later integers would otherwise print in hexadecimal.
void PrintTo(const Touched &t, std::ostream *os)
{
    *os << "pack";
    for (GLint v : t.pack)
        *os << ' ' << v;
    *os << " unpack";
    for (GLint v : t.unpack)
        *os << ' ' << v;
    *os << " buffers " << t.packBuffer << ' ' << t.unpackBuffer << " framebuffers " << t.readFramebuffer << ' '
        << t.drawFramebuffer << " read/draw 0x" << std::hex << t.readBuffer << " 0x" << t.drawBuffer << std::dec
        << " enables";
    for (bool e : t.enables)
        *os << ' ' << e;
    *os << " depth transfer " << t.depthScale << ' ' << t.depthBias << " stencil transfer " << t.mapStencil << ' '
        << t.indexShift << ' ' << t.indexOffset << " raster " << t.rasterPos[0] << ' ' << t.rasterPos[1] << ' '
        << t.rasterPos[2] << " colour transfer";
    for (GLfloat v : t.colorTransfer)
        *os << ' ' << v;
    *os << " map colour " << t.mapColor << " zoom " << t.zoom[0] << ' ' << t.zoom[1] << " colour mask";
    for (bool m : t.colorMask)
        *os << ' ' << m;
    *os << " depth mask " << t.depthMask << " depth func 0x" << std::hex << t.depthFunc << " stencil mask 0x"
        << t.stencilWriteMask << std::dec;
}

// The order is relied on by index: readNeutral gives the first four 1 and the rest 0, and
// contextTouched stores scale i at i and bias i at 4 + i.
constexpr GLenum kColorTransfer[8] = {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE,
                                      GL_RED_BIAS,  GL_GREEN_BIAS,  GL_BLUE_BIAS,  GL_ALPHA_BIAS};

// Must keep the order of packValues, since the two arrays are compared element by element;
// readNeutral also walks it to reset the pack store.
constexpr GLenum kPackNames[8] = {GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH,
                                  GL_PACK_IMAGE_HEIGHT, GL_PACK_SKIP_IMAGES, GL_PACK_SWAP_BYTES,
                                  GL_PACK_LSB_FIRST};
constexpr GLenum kUnpackNames[8] = {GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT,
                                    GL_UNPACK_ROW_LENGTH, GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES,
                                    GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST};
// Same order as `flags` in contextTouched; reordering one without the other compares unrelated
// tests.
constexpr GLenum kTests[6] = {GL_ALPHA_TEST, GL_SCISSOR_TEST, GL_BLEND, GL_COLOR_LOGIC_OP, GL_DEPTH_TEST,
                              GL_STENCIL_TEST};

// Writes eight values to `out`, in the order of kPackNames and kUnpackNames; one function serves
// both directions because the context keeps them in the same type.
void packValues(const ZVPixelPackState &s, GLint *out)
{
    // The two flags become 1 or 0, which is how an integer query answers a boolean.
    const GLint v[8] = {s.skipRows, s.skipPixels, s.alignment, s.rowLength, s.imageHeight, s.skipImages,
                        s.swapBytes ? 1 : 0, s.lsbFirst ? 1 : 0};
    for (int i = 0; i < 8; i++)
        out[i] = v[i];
}

// The four rectangles of one capture, each with its own memory.
struct Captured {
    // Four bytes a pixel, for GL_RGBA with GL_UNSIGNED_BYTE.
    std::vector<GLubyte> color = std::vector<GLubyte>(kSize * kSize * 4);
    std::vector<GLuint> depth = std::vector<GLuint>(kSize * kSize);
    std::vector<GLubyte> stencil = std::vector<GLubyte>(kSize * kSize);
    // Packed as GL_UNSIGNED_INT_24_8: depth in the upper 24 bits, stencil in the low 8.
    std::vector<GLuint> depthStencil = std::vector<GLuint>(kSize * kSize);
};

// Raw storage for one image header with its four elements behind it. A byte array alone could
// start at any address, hence the alignas; the zero initialiser means that fields describe does
// not set are zero.
struct Descriptor {
    alignas(ZVFBImage) unsigned char bytes[zvFBImageBytes(4)] = {};
    ZVFBImage *get() { return reinterpret_cast<ZVFBImage *>(bytes); }
};

// Fixture that leaves each test with a current tracker context and a framebuffer holding the
// four-quadrant pattern, Mesa still at its defaults. Tests read a reference first, then disturb
// the state, because readDirect depends on those defaults.
class FBImageGL : public MesaGroupTest {
protected:
    void SetUp() override
    {
        MesaGroupTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so without this check
        // the lines below would run on a GL that was not set up.
        if (HasFatalFailure())
            return;
        ctx = zvStateCreateContext(nullptr, VISUAL_RGB | VISUAL_ALPHA | VISUAL_DEPTH | VISUAL_STENCIL, nullptr);
        // The tracker's entry points, such as zvStatePixelStorei, take no context argument, so one
        // has to be current before a test calls them.
        zvStateSetCurrent(ctx);
        fbo = gl.framebuffer();
        drawPattern();
    }

    // Quadrants of different colour, depth and stencil, cleared on Mesa.
    void drawPattern()
    {
        // glClear obeys the scissor, which is how each clear stays in its quadrant. It obeys the
        // write masks too, so those must be open when this is called.
        mesa.Enable(GL_SCISSOR_TEST);
        const GLfloat colors[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.25f}, {1, 1, 1, 0}};
        const GLdouble depths[4] = {0.125, 0.25, 0.5, 0.75};
        for (int i = 0; i < 4; i++) {
            // Column is i % 2 and row is i / 2: for i = 3 the box starts at (32, 32) and is 32 by
            // 32.
            mesa.Scissor((i % 2) * kSize / 2, (i / 2) * kSize / 2, kSize / 2, kSize / 2);
            mesa.ClearColor(colors[i][0], colors[i][1], colors[i][2], colors[i][3]);
            mesa.ClearDepth(depths[i]);
            // 10, 20, 30 and 40, all different from the 0x55 (85) that overwrite leaves, so an
            // unrestored stencil cannot pass for a restored one.
            mesa.ClearStencil(10 * (i + 1));
            mesa.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        }
        // Back to GL's initial clear values, with the test off and the box over the whole image,
        // so that the pattern leaves no clear state for later steps to inherit.
        mesa.Disable(GL_SCISSOR_TEST);
        mesa.ClearColor(0, 0, 0, 0);
        mesa.ClearDepth(1);
        mesa.ClearStencil(0);
        mesa.Scissor(0, 0, kSize, kSize);
    }

    // Garbage over the whole framebuffer, whatever the enables and masks
    // (Mesa's own attribute stack keeps them meanwhile).
    void overwrite()
    {
        auto pushAttrib = reinterpret_cast<void (*)(GLbitfield)>(MesaGL::proc("glPushAttrib"));
        auto popAttrib = reinterpret_cast<void (*)()>(MesaGL::proc("glPopAttrib"));
        // These groups hold everything changed below: the masks and clear values belong to the
        // three buffer bits, the scissor test to the enable bit. State changed here outside them
        // would survive the pop and upset the later comparison with the context.
        pushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ENABLE_BIT);
        // After setInTheWay the scissor box is 4 by 4, and a clear under it would leave nearly all
        // of the pattern in place, making a failed restore look like a good one.
        mesa.Disable(GL_SCISSOR_TEST);
        // The masks limit a clear as well; with depth writes off, for instance, the old depth
        // would survive and the restore would prove nothing.
        mesa.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mesa.DepthMask(GL_TRUE);
        mesa.StencilMask(~0u);
        // No quadrant has this grey, this depth or this stencil value, so every pixel differs from
        // the pattern in all of its parts.
        mesa.ClearColor(0.5f, 0.5f, 0.5f, 0.5f);
        mesa.ClearDepth(1.0);
        mesa.ClearStencil(0x55);
        mesa.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        popAttrib();
    }

    // Reads the four rectangles with Mesa at its defaults of pack store
    // and transfer (the caller keeps Mesa there around the call).
    Captured readDirect()
    {
        Captured c;
        // All four reads take the bound read framebuffer and start at the origin, with rows
        // tightly packed, matching the sizes in Captured.
        mesa.ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, c.color.data());
        mesa.ReadPixels(0, 0, kSize, kSize, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, c.depth.data());
        mesa.ReadPixels(0, 0, kSize, kSize, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, c.stencil.data());
        mesa.ReadPixels(0, 0, kSize, kSize, GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT, c.depthStencil.data());
        return c;
    }

    // A depth element draws the current raster colour into the colour
    // buffer as well (a stencil or depth-stencil one does not), so the
    // colour element follows it.
    void describe(Descriptor &d, Captured &c, unsigned version)
    {
        ZVFBImage *image = d.get();
        image->fbo = fbo;
        // The tests use 48, which restores every element, and 47, which restores the colour and
        // leaves depth and stencil alone.
        image->version = version;
        image->count = 4;
        // The order matters twice: colour has to follow depth, and depth-stencil is last so that a
        // test can drop it by lowering `count` to 3.
        struct {
            GLenum format, type;
            void *data;
        } parts[4] = {{GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, c.depth.data()},
                      {GL_RGBA, GL_UNSIGNED_BYTE, c.color.data()},
                      {GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, c.stencil.data()},
                      {GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT, c.depthStencil.data()}};
        for (int i = 0; i < 4; i++) {
            ZVFBImageElement &e = zvFBImageElements(image)[i];
            // Clears the fields not assigned below, so an element described twice keeps nothing
            // from before.
            e = ZVFBImageElement{};
            e.fbo = fbo;
            // Only the colour element names an attachment; depth, stencil and depth-stencil carry
            // 0.
            e.buffer = parts[i].format == GL_RGBA ? GL_COLOR_ATTACHMENT0_EXT : 0;
            e.width = kSize;
            e.height = kSize;
            e.format = parts[i].format;
            e.type = parts[i].type;
            // Points into the caller's vectors, which the capture fills and the restore reads. The
            // Captured must therefore outlive the descriptor's use and its vectors must not be
            // resized in between.
            e.data = parts[i].data;
        }
    }

    // Context state that a plain read or draw would run into, set on the
    // tracker and on Mesa alike.
    void setInTheWay()
    {
        // Values that visibly move data. With a row length of 80 and 3 pixels skipped, the last
        // colour row would end at 63 * 320 + 12 + 256 = 20428 bytes, while the colour vector holds
        // 16384, so the capture has to put the pack store aside before it reads.
        const struct {
            GLenum pname;
            GLint value;
        } store[] = {{GL_PACK_ALIGNMENT, 8}, {GL_PACK_SKIP_PIXELS, 3}, {GL_PACK_ROW_LENGTH, 80},
                     {GL_PACK_SWAP_BYTES, 1}, {GL_UNPACK_ALIGNMENT, 2}, {GL_UNPACK_SKIP_ROWS, 2},
                     {GL_UNPACK_ROW_LENGTH, 70}, {GL_UNPACK_LSB_FIRST, 1}};
        for (const auto &s : store) {
            zvStatePixelStorei(s.pname, s.value);
            mesa.PixelStorei(s.pname, s.value);
        }
        // Applied by a plain read, these would turn a depth of 0.125 into 0.125 * 0.5 + 0.25 =
        // 0.3125, and a stencil value of 10 into (10 << 1) + 3 = 23. The quadrant at 0.5 would
        // come out unchanged, so the other depths are what reveal it.
        zvStatePixelTransferf(GL_DEPTH_SCALE, 0.5f);
        zvStatePixelTransferf(GL_DEPTH_BIAS, 0.25f);
        zvStatePixelTransferi(GL_INDEX_SHIFT, 1);
        zvStatePixelTransferi(GL_INDEX_OFFSET, 3);
        mesa.PixelTransferf(GL_DEPTH_SCALE, 0.5f);
        mesa.PixelTransferf(GL_DEPTH_BIAS, 0.25f);
        mesa.PixelTransferi(GL_INDEX_SHIFT, 1);
        mesa.PixelTransferi(GL_INDEX_OFFSET, 3);
        // Blending that would halve every colour drawn, and a scissor that
        // would keep a corner only.
        zvStateBlendFunc(GL_ZERO, GL_SRC_ALPHA);
        mesa.BlendFunc(GL_ZERO, GL_SRC_ALPHA);
        zvStateScissor(0, 0, 4, 4);
        mesa.Scissor(0, 0, 4, 4);
        // The tracker's flags are written straight into the context, and the loop below gives Mesa
        // the same three enables; with one side missing, the comparison of contextTouched and
        // mesaTouched would fail.
        ctx->buffer.blend = GL_TRUE;
        ctx->viewport.scissorTest = GL_TRUE;
        ctx->stencil.stencilTest = GL_TRUE;
        for (GLenum cap : {GL_BLEND, GL_SCISSOR_TEST, GL_STENCIL_TEST})
            mesa.Enable(cap);
        // The raster position is kept in window coordinates, so Mesa gets it through glWindowPos,
        // which no matrix transforms; z stays 0.5 under the default depth range.
        ctx->current.rasterAttrib[ZV_ATTRIB_POS][0] = 5;
        ctx->current.rasterAttrib[ZV_ATTRIB_POS][1] = 6;
        ctx->current.rasterAttrib[ZV_ATTRIB_POS][2] = 0.5f;
        mesa.WindowPos3fARB(5, 6, 0.5f);
        // The context reads and draws the framebuffer the image leaves bound.
        mesa.ReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    }

    // Reads the state by querying Mesa itself rather than anything the tracker recorded, so that
    // equality with contextTouched shows what really reached Mesa. It only queries, and so can be
    // called between any two steps.
    Touched mesaTouched()
    {
        Touched t{};
        for (int i = 0; i < 8; i++) {
            t.pack[i] = integer(kPackNames[i]);
            t.unpack[i] = integer(kUnpackNames[i]);
        }
        t.packBuffer = integer(GL_PIXEL_PACK_BUFFER_BINDING_ARB);
        t.unpackBuffer = integer(GL_PIXEL_UNPACK_BUFFER_BINDING_ARB);
        t.readFramebuffer = integer(GL_READ_FRAMEBUFFER_BINDING_EXT);
        t.drawFramebuffer = integer(GL_DRAW_FRAMEBUFFER_BINDING_EXT);
        t.readBuffer = integer(GL_READ_BUFFER);
        t.drawBuffer = integer(GL_DRAW_BUFFER);
        for (int i = 0; i < 6; i++)
            t.enables[i] = enabled(kTests[i]);
        t.depthScale = real(GL_DEPTH_SCALE);
        t.depthBias = real(GL_DEPTH_BIAS);
        t.mapStencil = integer(GL_MAP_STENCIL);
        t.indexShift = integer(GL_INDEX_SHIFT);
        t.indexOffset = integer(GL_INDEX_OFFSET);
        // The query writes four floats, so the array needs room for w even though only three are
        // kept.
        GLfloat pos[4] = {};
        getFloatv(GL_CURRENT_RASTER_POSITION, pos);
        for (int i = 0; i < 3; i++)
            t.rasterPos[i] = pos[i];
        for (int i = 0; i < 8; i++)
            t.colorTransfer[i] = real(kColorTransfer[i]);
        t.mapColor = integer(GL_MAP_COLOR);
        t.zoom[0] = real(GL_ZOOM_X);
        t.zoom[1] = real(GL_ZOOM_Y);
        // One query answers all four channels, and each is reduced to a bool to match the
        // context's side.
        GLboolean mask[4] = {};
        reinterpret_cast<GetBooleanv>(MesaGL::proc("glGetBooleanv"))(GL_COLOR_WRITEMASK, mask);
        for (int i = 0; i < 4; i++)
            t.colorMask[i] = mask[i] != 0;
        t.depthMask = integer(GL_DEPTH_WRITEMASK) != 0;
        t.depthFunc = integer(GL_DEPTH_FUNC);
        t.stencilWriteMask = integer(GL_STENCIL_WRITEMASK);
        return t;
    }

    // What the context records of the same, with the image's framebuffer
    // and its first attachment standing in for the window's.
    Touched contextTouched()
    {
        // The two pixel buffer bindings are not assigned below and stay 0, so equality also
        // requires that Mesa has no pack or unpack buffer bound.
        Touched t{};
        packValues(ctx->client.pack, t.pack);
        packValues(ctx->client.unpack, t.unpack);
        t.readFramebuffer = t.drawFramebuffer = static_cast<GLint>(fbo);
        t.readBuffer = t.drawBuffer = GL_COLOR_ATTACHMENT0_EXT;
        // In the order of kTests.
        const GLboolean flags[6] = {ctx->buffer.alphaTest, ctx->viewport.scissorTest, ctx->buffer.blend,
                                    ctx->buffer.logicOp, ctx->buffer.depthTest, ctx->stencil.stencilTest};
        for (int i = 0; i < 6; i++)
            t.enables[i] = flags[i] != 0;
        t.depthScale = ctx->pixel.depthScale;
        t.depthBias = ctx->pixel.depthBias;
        t.mapStencil = ctx->pixel.mapStencil;
        t.indexShift = ctx->pixel.indexShift;
        t.indexOffset = ctx->pixel.indexOffset;
        for (int i = 0; i < 3; i++)
            t.rasterPos[i] = ctx->current.rasterAttrib[ZV_ATTRIB_POS][i];
        for (int i = 0; i < 4; i++) {
            t.colorTransfer[i] = ctx->pixel.scale[i];
            t.colorTransfer[4 + i] = ctx->pixel.bias[i];
            t.colorMask[i] = ctx->buffer.colorWriteMask[i] != 0;
        }
        t.mapColor = ctx->pixel.mapColor;
        t.zoom[0] = ctx->pixel.xZoom;
        t.zoom[1] = ctx->pixel.yZoom;
        t.depthMask = ctx->buffer.depthMask != 0;
        t.depthFunc = GLint(ctx->buffer.depthFunc);
        t.stencilWriteMask = GLint(ctx->stencil.writeMask & 0xFF);  // Mesa answers the stencil buffer's 8 bits
        return t;
    }

    // Mesa's pixel store and transfer at their defaults around a direct
    // read, through Mesa's own attribute stacks, and the context's again
    // afterwards.
    Captured readNeutral()
    {
        // Needed once a test has disturbed the state, where readDirect alone would read through
        // the context's transfer and pack settings. It puts those settings back, so the sequence
        // under test can go on afterwards.
        auto pushAttrib = reinterpret_cast<void (*)(GLbitfield)>(MesaGL::proc("glPushAttrib"));
        auto popAttrib = reinterpret_cast<void (*)()>(MesaGL::proc("glPopAttrib"));
        auto pushClient = reinterpret_cast<void (*)(GLbitfield)>(MesaGL::proc("glPushClientAttrib"));
        auto popClient = reinterpret_cast<void (*)()>(MesaGL::proc("glPopClientAttrib"));
        // Pixel transfer is server state and pixel store is client state, on two separate stacks,
        // so both pushes are needed and each has its own pop.
        pushAttrib(GL_PIXEL_MODE_BIT);
        pushClient(GL_CLIENT_PIXEL_STORE_BIT);
        // Only the pack side, as nothing is drawn here. GL's default alignment is 4 and its other
        // pack values are 0.
        for (GLenum name : kPackNames)
            mesa.PixelStorei(name, name == GL_PACK_ALIGNMENT ? 4 : 0);
        for (int i = 0; i < 8; i++)
            mesa.PixelTransferf(kColorTransfer[i], i < 4 ? 1.0f : 0.0f);
        mesa.PixelTransferi(GL_MAP_COLOR, 0);
        mesa.PixelTransferf(GL_DEPTH_SCALE, 1);
        mesa.PixelTransferf(GL_DEPTH_BIAS, 0);
        mesa.PixelTransferi(GL_INDEX_SHIFT, 0);
        mesa.PixelTransferi(GL_INDEX_OFFSET, 0);
        // Framebuffer bindings are not part of either stack, so this one remains after the pops; a
        // test that checks the bindings has to call mesaTouched before this.
        mesa.BindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, fbo);
        Captured c = readDirect();
        popClient();
        popAttrib();
        return c;
    }

    // Colour and stencil must match exactly, depth within one 24-bit step. With `depthAndStencil`
    // false only the colour is compared.
    static void expectSame(const Captured &want, const Captured &got, bool depthAndStencil)
    {
        EXPECT_EQ(want.color, got.color);
        if (!depthAndStencil)
            return;
        // Depth goes through float once on the way back: one step of 24 bits.
        int depthOff = 0, depthStencilOff = 0;
        // Mismatches are counted and checked once after the loop, so a bad restore gives one
        // number instead of up to 4096 messages.
        for (size_t i = 0; i < want.depth.size(); i++) {
            // The shift drops the low 8 bits, below the 24-bit precision, and leaves values that
            // fit an int with no overflow in the difference. 0x400000 against 0x3FFFFF passes;
            // against 0x3FFFFE it counts.
            depthOff += std::abs(int(want.depth[i] >> 8) - int(got.depth[i] >> 8)) > 1;
            // The packed depth gets the same tolerance, but the stencil in the low byte gets none.
            depthStencilOff += std::abs(int(want.depthStencil[i] >> 8) - int(got.depthStencil[i] >> 8)) > 1 ||
                               (want.depthStencil[i] & 0xff) != (got.depthStencil[i] & 0xff);
        }
        EXPECT_EQ(0, depthOff);
        EXPECT_EQ(0, depthStencilOff);
        EXPECT_EQ(want.stencil, got.stencil);
    }

    ZVContext *ctx = nullptr;
    // The framebuffer that is captured and restored, and the one contextTouched expects on both
    // bindings.
    GLuint fbo = 0;
};

}  // namespace

// Runs a full round trip: reference, disturbed state, capture, garbage, restore. State is compared
// after each direction and before readNeutral, which binds the read framebuffer itself and could
// hide a wrong binding.
TEST_F(FBImageGL, CaptureAndRestoreAreExactAndLeaveTheContextsState)
{
    // Taken before setInTheWay, while Mesa is still at the defaults that readDirect needs.
    const Captured reference = readDirect();
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    setInTheWay();
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());

    Captured captured;
    Descriptor d;
    describe(d, captured, 48);
    EXPECT_EQ(0, zvStateAcquireFBImage(ctx, d.get()));
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    expectSame(reference, captured, true);
    EXPECT_EQ(contextTouched(), mesaTouched());

    // Without garbage in between, a restore that drew nothing would still find the pattern and
    // pass.
    overwrite();
    zvStateApplyFBImage(ctx, d.get());
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    EXPECT_EQ(contextTouched(), mesaTouched());
    expectSame(reference, readNeutral(), true);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}

// The image holds all four elements, yet at version 47 only the colour may come back; depth and
// stencil must keep what overwrite put there.
TEST_F(FBImageGL, VersionBelow48RestoresColourAndLeavesDepthAndStencil)
{
    const Captured reference = readDirect();
    setInTheWay();
    Captured captured;
    Descriptor d;
    describe(d, captured, 47);
    zvStateAcquireFBImage(ctx, d.get());
    overwrite();
    // The baseline for the parts that must not change. Both reads see untouched buffers, so the
    // depth can be compared exactly, with no tolerance.
    const Captured overwritten = readNeutral();
    zvStateApplyFBImage(ctx, d.get());
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    EXPECT_EQ(contextTouched(), mesaTouched());
    const Captured after = readNeutral();
    EXPECT_EQ(reference.color, after.color);
    EXPECT_EQ(overwritten.depth, after.depth);
    EXPECT_EQ(overwritten.stencil, after.stencil);
    // Rules out an empty pass: if overwrite had not changed the stencil, the check above would
    // hold even for a restored one.
    EXPECT_NE(reference.stencil, after.stencil);
}

// Hangs a one-element colour image on the context and switches to it twice. The first switch must
// draw it and take it off the context; the second must draw nothing.
TEST_F(FBImageGL, SwitchDrawsTheOlderFrontImageOnce)
{
    const Captured reference = readDirect();
    // A writable copy, because the element's data pointer is not const; it has to live until the
    // switch has drawn from it.
    std::vector<GLubyte> color = reference.color;
    auto *front = static_cast<ZVFBImage *>(zvCalloc(zvFBImageBytes(1)));
    ASSERT_NE(nullptr, front);
    front->fbo = fbo;
    front->version = 48;
    front->count = 1;
    ZVFBImageElement &e = zvFBImageElements(front)[0];
    e.fbo = fbo;
    e.buffer = GL_COLOR_ATTACHMENT0_EXT;
    e.width = e.height = kSize;
    e.format = GL_RGBA;
    e.type = GL_UNSIGNED_BYTE;
    e.data = color.data();
    ctx->buffer.frontImage = front;
    // The context must name the attachment as its draw and read buffer, since the framebuffer used
    // here has no window buffers.
    ctx->buffer.drawBuffer = ctx->buffer.readBuffer = GL_COLOR_ATTACHMENT0_EXT;

    overwrite();
    zvStateSwitchContext(defaultContext, ctx);
    // Taking the image off the context is what keeps the second switch from drawing it again.
    EXPECT_EQ(nullptr, ctx->buffer.frontImage);
    EXPECT_EQ(reference.color, readNeutral().color);
    EXPECT_EQ(1u, counting.count(ZV_SLOT_DrawPixels));

    // The same switch once more over new garbage, with the count reset so that the first draw is
    // not included; the grey must remain.
    overwrite();
    counting.reset();
    zvStateSwitchContext(defaultContext, ctx);
    EXPECT_EQ(0u, counting.count(ZV_SLOT_DrawPixels));
    EXPECT_NE(reference.color, readNeutral().color);
}

// Each piece of context state a plain read or draw would apply, set on the
// tracker and on Mesa alike: the capture and the restore move it out of the
// way, the image comes back pixel for pixel and Mesa ends with the context's
// value.
TEST_F(FBImageGL, PixelStateInTheWayOfReadAndDrawIsNeutralised)
{
    // Each setter takes `on` to set the disturbing value and false to return to GL's initial one.
    // The lambdas capture nothing and so convert to plain function pointers, which lets one setter
    // run on the tracker's table and on Mesa's.
    const struct {
        const char *name;
        void (*set)(const ZVDispatchTable &t, bool on);
    } cases[] = {
        {"red scale", [](const ZVDispatchTable &t, bool on) { t.PixelTransferf(GL_RED_SCALE, on ? 0.5f : 1.0f); }},
        {"green bias", [](const ZVDispatchTable &t, bool on) { t.PixelTransferf(GL_GREEN_BIAS, on ? 0.25f : 0.0f); }},
        {"map colour", [](const ZVDispatchTable &t, bool on) { t.PixelTransferi(GL_MAP_COLOR, on); }},
        {"zoom", [](const ZVDispatchTable &t, bool on) { t.PixelZoom(on ? 0.5f : 1.0f, on ? 0.5f : 1.0f); }},
        {"colour mask", [](const ZVDispatchTable &t, bool on) { t.ColorMask(!on, GL_TRUE, GL_TRUE, GL_TRUE); }},
        {"depth mask", [](const ZVDispatchTable &t, bool on) { t.DepthMask(!on); }},
        {"depth function", [](const ZVDispatchTable &t, bool on) { t.DepthFunc(on ? GL_NEVER : GL_LESS); }},
        {"stencil mask", [](const ZVDispatchTable &t, bool on) { t.StencilMask(on ? 0x0Fu : ~0u); }},
    };
    // Only the functions that the setters call are filled in; the rest are null, so a new case
    // needs its function added here.
    ZVDispatchTable tracker{};
    tracker.PixelTransferf = zvStatePixelTransferf;
    tracker.PixelTransferi = zvStatePixelTransferi;
    tracker.PixelZoom = zvStatePixelZoom;
    tracker.ColorMask = zvStateColorMask;
    tracker.DepthMask = zvStateDepthMask;
    tracker.DepthFunc = zvStateDepthFunc;
    tracker.StencilMask = zvStateStencilMask;
    const Captured reference = readDirect();
    // contextTouched always expects the first attachment as the read buffer, so Mesa is given it
    // explicitly.
    mesa.ReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.set(tracker, true);
        c.set(mesa, true);
        ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
        ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());

        Captured captured;
        Descriptor d;
        describe(d, captured, 48);
        zvStateAcquireFBImage(ctx, d.get());
        expectSame(reference, captured, true);
        EXPECT_EQ(contextTouched(), mesaTouched());
        overwrite();
        // The depth and the stencil come back through their own elements
        // alone: Mesa draws a depth-stencil element past the depth test.
        d.get()->count = 3;
        zvStateApplyFBImage(ctx, d.get());
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
        EXPECT_EQ(contextTouched(), mesaTouched());
        expectSame(reference, readNeutral(), true);

        // Both sides return to the initial value before the next case, so each case tests one
        // setting alone. It also has to precede drawPattern, whose clears would be limited by a
        // closed mask.
        c.set(tracker, false);
        c.set(mesa, false);
        // Redrawn rather than kept from the restore, whose depth may be one step off; otherwise
        // that error could add up over the cases and exceed the tolerance.
        drawPattern();
    }
}
