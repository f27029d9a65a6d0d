// Framebuffer image capture and restore: the calls each direction sends on
// the recording table, the older images at switch and destruction.
#include "copy_list.h"
#include "log_capture.h"
#include "recording_table.h"
#include "zv_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using zvtest::Recorder;

namespace {

// Formats an enum the way the recorder prints one, in lower case without padding. The longest
// result is "0x" plus 8 digits and the terminator, which fits the buffer.
std::string hex(GLenum e)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", e);
    return buf;
}

// Builds the text expected for a recorded call, with commas and no spaces: ReadBuffer and 0x404
// give "ReadBuffer(0x404)". Arguments must already be formatted as the recorder would print them.
std::string call(const char *name, std::initializer_list<std::string> args)
{
    std::string s = std::string(name) + "(";
    bool first = true;
    for (const std::string &a : args) {
        s += (first ? "" : ",") + a;
        first = false;
    }
    return s + ")";
}

// Listed in the order in which the calls are expected, since the tests compare whole sequences.
// The unpack list below and the values in pixelStore follow the same order, so the three must be
// changed together.
const GLenum kPack[8] = {GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH,
                         GL_PACK_IMAGE_HEIGHT, GL_PACK_SKIP_IMAGES, GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST};
const GLenum kUnpack[8] = {GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH,
                           GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES, GL_UNPACK_SWAP_BYTES,
                           GL_UNPACK_LSB_FIRST};

// Expected PixelStorei calls for one set of values. The pack and the unpack state share a type, so
// the name list alone decides the direction.
std::vector<std::string> pixelStore(const GLenum (&names)[8], const ZVPixelPackState &s)
{
    const int values[8] = {s.skipRows, s.skipPixels, s.alignment, s.rowLength, s.imageHeight, s.skipImages,
                           s.swapBytes ? 1 : 0, s.lsbFirst ? 1 : 0};
    std::vector<std::string> out;
    for (int i = 0; i < 8; i++)
        out.push_back(call("PixelStorei", {hex(names[i]), std::to_string(values[i])}));
    return out;
}

// The values set while pixels are moved: zero throughout except for the alignment. GL accepts 1,
// 2, 4 or 8 there, and 1 means rows without padding.
std::vector<std::string> neutralStore(const GLenum (&names)[8])
{
    ZVPixelPackState neutral{};
    neutral.alignment = 1;
    return pixelStore(names, neutral);
}

void append(std::vector<std::string> &to, const std::vector<std::string> &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// A descriptor with room for a few elements, built on the stack.
struct Image {
    // The elements lie directly behind the descriptor, so one aligned block holds both. The zero
    // fill gives an empty image with version 0 and no framebuffer of its own.
    alignas(ZVFBImage) unsigned char bytes[zvFBImageBytes(4)] = {};
    ZVFBImage *get() { return reinterpret_cast<ZVFBImage *>(bytes); }
    ZVFBImageElement &add(GLenum format, GLenum type = GL_UNSIGNED_BYTE)
    {
        // Takes the next slot and raises the count in one step. Nothing checks the limit, so a
        // test may add at most the 4 elements the block has room for.
        ZVFBImageElement &e = zvFBImageElements(get())[get()->count++];
        // Position, buffer, framebuffer and data stay zero unless the test sets them through the
        // returned reference.
        e = ZVFBImageElement{};
        e.width = 2;
        e.height = 2;
        e.format = format;
        e.type = type;
        return e;
    }
};

class FBImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvStateInit();
        table = Recorder::table();
        // Capture, restore and switch send their calls through this table, so it is registered
        // before a test runs any of them.
        zvStateDiffAPI(&table);
        ctx = zvStateCreateContext(nullptr, 0, nullptr);
        zvStateSetCurrent(ctx);
        // Drops whatever the setup itself sent, so that tests can count calls from zero.
        rec.clear();
    }
    void TearDown() override
    {
        zvStateDestroy();
        zvtestFreeCopies(&table);
    }

    size_t countOf(const std::string &text) const
    {
        // Counts whole call texts, arguments included. Use rec.count with a slot where the
        // arguments do not matter.
        auto t = rec.texts();
        return static_cast<size_t>(std::count(t.begin(), t.end(), text));
    }

    Recorder rec;
    ZVDispatchTable table{};
    ZVContext *ctx = nullptr;
};

}  // namespace

TEST_F(FBImageTest, EmptyCaptureRestoresTheContextsPackStateAndBuffer)
{
    zvStatePixelStorei(GL_PACK_ALIGNMENT, 8);
    zvStatePixelStorei(GL_PACK_ROW_LENGTH, 5);
    zvStatePixelStorei(GL_PACK_LSB_FIRST, 1);
    zvStateReadBuffer(GL_FRONT);
    rec.clear();
    Image img;
    EXPECT_EQ(0, zvStateAcquireFBImage(ctx, img.get()));
    // The full sequence is 8 neutral pack values, the read framebuffer, the read buffer and the
    // context's 8 pack values again. An image without elements still leaves the context's own
    // selection in place.
    std::vector<std::string> want = neutralStore(kPack);
    want.push_back(call("BindFramebufferEXT", {hex(GL_READ_FRAMEBUFFER_EXT), "0"}));
    want.push_back(call("ReadBuffer", {hex(GL_FRONT)}));
    append(want, pixelStore(kPack, ctx->client.pack));
    EXPECT_EQ(want, rec.texts());
}

TEST_F(FBImageTest, EmptyRestoreResendsTheRasterPositionAndFinishes)
{
    // Written straight into the context, so these values reach the recorder only if the restore
    // sends them.
    ctx->current.rasterAttrib[ZV_ATTRIB_POS][0] = 3;
    ctx->current.rasterAttrib[ZV_ATTRIB_POS][1] = 4;
    ctx->current.rasterAttrib[ZV_ATTRIB_POS][2] = 0.5f;
    ctx->buffer.blend = GL_TRUE;
    ctx->stencil.stencilTest = GL_TRUE;
    zvStatePixelStorei(GL_UNPACK_SKIP_ROWS, 2);
    rec.clear();
    Image img;
    zvStateApplyFBImage(ctx, img.get());
    std::vector<std::string> want = neutralStore(kUnpack);
    // The six tests are switched off whether or not the context has them on. Only the two enabled
    // above come back later, as the Enable calls further down show.
    for (GLenum cap : {GL_ALPHA_TEST, GL_SCISSOR_TEST, GL_BLEND, GL_COLOR_LOGIC_OP, GL_DEPTH_TEST, GL_STENCIL_TEST})
        want.push_back(call("Disable", {hex(cap)}));
    // Drawing an element moves the raster position, so the context's own one is sent again even
    // when no element was drawn.
    want.push_back("WindowPos3fvARB(3,4,0.5)");
    want.push_back(call("BindFramebufferEXT", {hex(GL_DRAW_FRAMEBUFFER_EXT), "0"}));
    want.push_back(call("DrawBuffer", {hex(GL_BACK)}));
    want.push_back(call("Enable", {hex(GL_BLEND)}));
    want.push_back(call("Enable", {hex(GL_STENCIL_TEST)}));
    append(want, pixelStore(kUnpack, ctx->client.unpack));
    // Finish must be the last call, after the unpack values are back.
    want.push_back("Finish()");
    EXPECT_EQ(want, rec.texts());
}

TEST_F(FBImageTest, ElementsAreReadAndDrawnIntoTheirFramebufferAndBuffer)
{
    // Room for 2 by 2 pixels of 4 bytes, the size that the element describes.
    GLubyte pixels[16];
    Image img;
    ZVFBImageElement &e = img.add(GL_RGBA);
    e.fbo = 9;
    e.buffer = GL_COLOR_ATTACHMENT0_EXT;
    e.x = 1;
    e.y = 2;
    e.data = pixels;
    ZVLogCapture log;
    zvStateAcquireFBImage(ctx, img.get());
    auto texts = rec.texts();
    // The sum counts 8 neutral pack values, 3 calls for the element, 2 closing calls that select
    // framebuffer and buffer, and 8 pack values going back. The element's calls therefore sit at
    // indices 8 to 10.
    ASSERT_EQ(8u + 3u + 2u + 8u, texts.size());
    EXPECT_EQ(call("BindFramebufferEXT", {hex(GL_READ_FRAMEBUFFER_EXT), "9"}), texts[8]);
    EXPECT_EQ(call("ReadBuffer", {hex(GL_COLOR_ATTACHMENT0_EXT)}), texts[9]);
    // Compares the start alone, since the text ends with the address of the pixels. The arguments
    // are x, y, width, height, format and type.
    EXPECT_EQ(0u, texts[10].find("ReadPixels(1,2,2,2,0x1908,0x1401,0x"));

    // The address is printed once after its "0x".
    char address[32];
    std::snprintf(address, sizeof address, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pixels)));
    // The log line lists buffer, width, height, format, type and address, separated by semicolons,
    // with the enums in decimal.
    const std::string want = std::string("Acquired ") + std::to_string(GL_COLOR_ATTACHMENT0_EXT) + ";2;2;" +
                             std::to_string(GL_RGBA) + ";" + std::to_string(GL_UNSIGNED_BYTE) + ";" + address +
                             " fb image";
    EXPECT_TRUE(log.contains(ZV_LOG_DEBUG, want)) << want;

    rec.clear();
    e.buffer = 0;  // keeps the draw buffer selection
    zvStateApplyFBImage(ctx, img.get());
    // The element still goes into its own framebuffer 9. A buffer of 0 suppresses just the
    // element's DrawBuffer call, which leaves the closing one as the only one recorded.
    EXPECT_EQ(1u, countOf(call("BindFramebufferEXT", {hex(GL_DRAW_FRAMEBUFFER_EXT), "9"})));
    EXPECT_EQ(1u, countOf("WindowPos2iARB(1,2)"));
    EXPECT_EQ(1u, rec.count(ZV_SLOT_DrawPixels));
    EXPECT_EQ(1u, rec.count(ZV_SLOT_DrawBuffer));  // the closing one only
    EXPECT_TRUE(log.contains(ZV_LOG_DEBUG, "Applied 0;2;2;"));
}

TEST_F(FBImageTest, VersionBelow48RestoresColourOnly)
{
    Image img;
    img.add(GL_DEPTH_COMPONENT, GL_FLOAT);
    img.add(GL_RGBA);
    img.add(GL_STENCIL_INDEX);
    img.add(GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT);
    // Depth, stencil and combined elements are drawn from version 48 on. With the four elements
    // above, 47 gives one DrawPixels, for the GL_RGBA element, and 48 gives four.
    for (unsigned version : {47u, 48u}) {
        img.get()->version = version;
        rec.clear();
        zvStateApplyFBImage(ctx, img.get());
        EXPECT_EQ(version < 48 ? 1u : 4u, rec.count(ZV_SLOT_DrawPixels)) << version;
    }
    // Capture reads every element whatever the version.
    rec.clear();
    img.get()->version = 0;
    zvStateAcquireFBImage(ctx, img.get());
    EXPECT_EQ(4u, rec.count(ZV_SLOT_ReadPixels));
}

TEST_F(FBImageTest, DepthStencilElementPreparesAndRestoresBoth)
{
    // None of these five values is neutral, so each must be reset before the pixels are read and
    // sent again afterwards.
    zvStatePixelTransferf(GL_DEPTH_SCALE, 2.0f);
    zvStatePixelTransferf(GL_DEPTH_BIAS, 0.25f);
    zvStatePixelTransferi(GL_MAP_STENCIL, 1);
    zvStatePixelTransferi(GL_INDEX_SHIFT, 3);
    zvStatePixelTransferi(GL_INDEX_OFFSET, 4);
    Image img;
    img.get()->version = 48;
    img.add(GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT);
    // Depth and stencil tests are off in this context, so both have to be enabled for the element.
    // The bind comes last, and no ReadBuffer follows because the element's buffer is 0.
    const std::vector<std::string> prepare = {
        call("Enable", {hex(GL_DEPTH_TEST)}),
        call("PixelTransferf", {hex(GL_DEPTH_SCALE), "1"}),
        call("PixelTransferf", {hex(GL_DEPTH_BIAS), "0"}),
        call("Enable", {hex(GL_STENCIL_TEST)}),
        call("PixelTransferi", {hex(GL_MAP_STENCIL), "0"}),
        call("PixelTransferi", {hex(GL_INDEX_OFFSET), "0"}),
        call("PixelTransferi", {hex(GL_INDEX_SHIFT), "0"}),
        call("BindFramebufferEXT", {hex(GL_READ_FRAMEBUFFER_EXT), "0"}),
    };
    // Depth is put back completely before stencil. In each half the transfer values come first and
    // the test is switched off last.
    const std::vector<std::string> restore = {
        call("PixelTransferf", {hex(GL_DEPTH_SCALE), "2"}),
        call("PixelTransferf", {hex(GL_DEPTH_BIAS), "0.25"}),
        call("Disable", {hex(GL_DEPTH_TEST)}),
        call("PixelTransferi", {hex(GL_MAP_STENCIL), "1"}),
        call("PixelTransferi", {hex(GL_INDEX_OFFSET), "4"}),
        call("PixelTransferi", {hex(GL_INDEX_SHIFT), "3"}),
        call("Disable", {hex(GL_STENCIL_TEST)}),
    };
    rec.clear();
    zvStateAcquireFBImage(ctx, img.get());
    auto texts = rec.texts();
    // Guards the iterator arithmetic below, which would run past the end if calls were missing.
    ASSERT_GE(texts.size(), 8u + prepare.size() + 1 + restore.size());
    EXPECT_EQ(prepare, std::vector<std::string>(texts.begin() + 8, texts.begin() + 8 + prepare.size()));
    // Skips the 8 pack values, the 8 preparing calls and the one ReadPixels, so the restoring
    // calls start at index 17.
    const auto after = texts.begin() + 8 + prepare.size() + 1;
    EXPECT_EQ(restore, std::vector<std::string>(after, after + restore.size()));
}

// What a draw runs into besides the pixel transfer is put out of the way
// around each element of the kinds it concerns, and back afterwards:
// masks, the depth function, the zoom. The capture sends none of it, and
// the colour transfer only around colour elements.
TEST_F(FBImageTest, DrawStateIsNeutralisedAroundEachElementOfItsKind)
{
    // Each value differs from its neutral one, so that every group of state has something to send
    // both before and after the draw.
    zvStateColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
    zvStateDepthMask(GL_FALSE);
    zvStateStencilMask(0xF0);
    zvStatePixelZoom(0.5f, 2.0f);
    zvStatePixelTransferf(GL_RED_SCALE, 0.5f);
    zvStatePixelTransferi(GL_MAP_COLOR, 1);
    Image img;
    img.get()->version = 48;
    img.add(GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT);
    img.add(GL_RGBA);
    rec.clear();
    zvStateApplyFBImage(ctx, img.get());
    std::vector<std::string> got;
    // Keeps the calls that concern drawing state and leaves out binds, enables and pixel store.
    // The prefix "PixelTransfer" covers both the float and the integer form.
    for (const std::string &t : rec.texts())
        for (const char *name : {"ColorMask", "DepthMask", "DepthFunc", "StencilMask", "PixelZoom", "PixelTransfer",
                                 "DrawPixels"})
            if (t.rfind(name, 0) == 0)
                got.push_back(t.substr(0, t.find('(') + 1) == "DrawPixels(" ? "DrawPixels" : t);
    // Two rounds, one for each element. The depth-stencil element neutralises depth mask, depth
    // function (0x207 is GL_ALWAYS), stencil mask and zoom; the colour element handles colour
    // transfer, colour mask and zoom. Everything is back before the next element begins, which is
    // why the zoom appears twice. The context's own stencil mask 0xF0 shows up as 240.
    const std::vector<std::string> want = {
        "DepthMask(1)", "DepthFunc(0x207)", "StencilMask(4294967295)", "PixelZoom(1,1)",
        "DrawPixels",
        "DepthMask(0)", "DepthFunc(0x201)", "StencilMask(240)", "PixelZoom(0.5,2)",
        call("PixelTransferf", {hex(GL_RED_SCALE), "1"}), call("PixelTransferi", {hex(GL_MAP_COLOR), "0"}),
        "ColorMask(1,1,1,1)", "PixelZoom(1,1)",
        "DrawPixels",
        "ColorMask(0,1,1,1)", "PixelZoom(0.5,2)",
        call("PixelTransferf", {hex(GL_RED_SCALE), "0.5"}), call("PixelTransferi", {hex(GL_MAP_COLOR), "1"}),
    };
    EXPECT_EQ(want, got);

    rec.clear();
    zvStateAcquireFBImage(ctx, img.get());
    EXPECT_EQ(0u, rec.count(ZV_SLOT_ColorMask) + rec.count(ZV_SLOT_DepthMask) + rec.count(ZV_SLOT_DepthFunc) +
                      rec.count(ZV_SLOT_StencilMask) + rec.count(ZV_SLOT_PixelZoom));
    // One call makes the scale neutral and one puts it back. The depth-stencil element adds none,
    // since its transfer values are already neutral.
    EXPECT_EQ(2u, rec.count(ZV_SLOT_PixelTransferf));  // the red scale around the colour element
    EXPECT_EQ(2u, rec.count(ZV_SLOT_PixelTransferi));  // and MAP_COLOR
}

TEST_F(FBImageTest, EnabledDepthTestIsLeftAloneByCaptureAndReenabledByRestore)
{
    ctx->buffer.depthTest = GL_TRUE;
    Image img;
    img.get()->version = 48;
    img.add(GL_DEPTH_COMPONENT, GL_FLOAT);
    zvStateAcquireFBImage(ctx, img.get());
    // The test is already on, so the capture has nothing to enable and therefore nothing to switch
    // off afterwards.
    EXPECT_EQ(0u, countOf(call("Enable", {hex(GL_DEPTH_TEST)})));
    EXPECT_EQ(0u, countOf(call("Disable", {hex(GL_DEPTH_TEST)})));
    EXPECT_EQ(0u, rec.count(ZV_SLOT_PixelTransferf));  // scale 1 and bias 0 need none

    rec.clear();
    zvStateApplyFBImage(ctx, img.get());
    const std::string enable = call("Enable", {hex(GL_DEPTH_TEST)});
    const std::string disable = call("Disable", {hex(GL_DEPTH_TEST)});
    std::vector<std::string> depthCalls;
    for (const std::string &t : rec.texts())
        if (t == enable || t == disable)
            depthCalls.push_back(t);
    // The first pair is the general switch-off at the start and the enable for the depth element.
    // The second is the switch-off after that element and the context's own setting coming back at
    // the end.
    EXPECT_EQ((std::vector<std::string>{disable, enable, disable, enable}), depthCalls);
}

TEST_F(FBImageTest, PixelBuffersAreUnboundOnlyWhenTheyHaveAName)
{
    Image img;
    GLuint names[8];
    zvStateGenBuffersARB(8, names);
    // The bindings below use the literal names 6 and 7, so the test stops here if the names are
    // not handed out as 1 to 8.
    ASSERT_EQ(6u, names[5]);
    zvStateBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 6);
    zvStateBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, 7);
    rec.clear();
    zvStateAcquireFBImage(ctx, img.get());
    // The context's buffer is unbound first and bound again at the end. While a pack buffer is
    // bound, GL takes the pointer given to ReadPixels as an offset into that buffer, so the pixels
    // would not reach the element's memory.
    EXPECT_EQ((std::vector<std::string>{call("BindBufferARB", {hex(GL_PIXEL_PACK_BUFFER_ARB), "0"}),
                                        call("BindBufferARB", {hex(GL_PIXEL_PACK_BUFFER_ARB), "6"})}),
              [&] {
                  std::vector<std::string> binds;
                  for (const std::string &t : rec.texts())
                      if (t.rfind("BindBufferARB", 0) == 0)
                          binds.push_back(t);
                  return binds;
              }());
    rec.clear();
    zvStateApplyFBImage(ctx, img.get());
    EXPECT_EQ(1u, countOf(call("BindBufferARB", {hex(GL_PIXEL_UNPACK_BUFFER_ARB), "0"})));
    EXPECT_EQ(1u, countOf(call("BindBufferARB", {hex(GL_PIXEL_UNPACK_BUFFER_ARB), "7"})));

    // The buffer object is still bound in the context but has no hardware name. The capture then
    // sends neither the unbind nor the bind.
    ctx->bufferobject.boundPixelPack->hwid = 0;
    rec.clear();
    zvStateAcquireFBImage(ctx, img.get());
    EXPECT_EQ(0u, rec.count(ZV_SLOT_BindBufferARB));
    // Gives the object its name back before TearDown destroys the state.
    ctx->bufferobject.boundPixelPack->hwid = 6;
}

TEST_F(FBImageTest, ImageFramebufferIsLeftBoundWithItsFirstAttachment)
{
    Image img;
    img.get()->fbo = 5;
    zvStateAcquireFBImage(ctx, img.get());
    auto texts = rec.texts();
    // An image without elements sends 8 + 1 + 1 + 8 calls. The image's framebuffer 5 takes the
    // place of 0, and its first colour attachment that of the context's read buffer.
    ASSERT_EQ(18u, texts.size());
    EXPECT_EQ(call("BindFramebufferEXT", {hex(GL_READ_FRAMEBUFFER_EXT), "5"}), texts[8]);
    EXPECT_EQ(call("ReadBuffer", {hex(GL_COLOR_ATTACHMENT0_EXT)}), texts[9]);
    rec.clear();
    zvStateApplyFBImage(ctx, img.get());
    EXPECT_EQ(1u, countOf(call("BindFramebufferEXT", {hex(GL_DRAW_FRAMEBUFFER_EXT), "5"})));
    EXPECT_EQ(1u, countOf(call("DrawBuffer", {hex(GL_COLOR_ATTACHMENT0_EXT)})));
}

// The context's own framebuffer objects win over the image's: a capture
// reads from its read framebuffer's buffer, a restore draws into its draw
// framebuffer's; one whose hardware name is 0 is bound as 0 with a warning.
TEST_F(FBImageTest, ContextFramebuffersAreLeftBoundWithTheirBuffers)
{
    GLuint names[2];
    zvStateGenFramebuffersEXT(2, names);
    zvStateBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, names[0]);
    zvStateBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, names[1]);
    // Read and draw use different framebuffers and different attachments, so mixing up the two
    // directions would show.
    zvStateReadBuffer(GL_COLOR_ATTACHMENT2_EXT);
    zvStateDrawBuffer(GL_COLOR_ATTACHMENT3_EXT);
    // Makes the draw framebuffer the one without a hardware name, while the read framebuffer keeps
    // its own. One test thus covers both cases.
    ctx->framebufferobject.drawFB->hwid = 0;
    Image img;
    // A framebuffer for the image as well, which must not appear in the calls expected below.
    img.get()->fbo = 5;
    rec.clear();
    zvStateAcquireFBImage(ctx, img.get());
    EXPECT_EQ(1u, countOf(call("BindFramebufferEXT", {hex(GL_READ_FRAMEBUFFER_EXT), std::to_string(names[0])})));
    EXPECT_EQ(1u, countOf(call("ReadBuffer", {hex(GL_COLOR_ATTACHMENT2_EXT)})));
    rec.clear();
    ZVLogCapture log;
    zvStateApplyFBImage(ctx, img.get());
    EXPECT_EQ(1u, countOf(call("BindFramebufferEXT", {hex(GL_DRAW_FRAMEBUFFER_EXT), "0"})));
    EXPECT_EQ(1u, countOf(call("DrawBuffer", {hex(GL_COLOR_ATTACHMENT3_EXT)})));
    EXPECT_TRUE(log.warned("to->framebufferobject.drawFB->hwid"));
}

TEST_F(FBImageTest, SwitchAppliesTheFrontImageOnceAndFreesBoth)
{
    ZVContext *other = zvStateCreateContext(nullptr, 0, nullptr);
    // Allocated with zvCalloc because the tracker takes over the image and frees it; an image on
    // the stack, as in the other tests, would not do here.
    auto *front = static_cast<ZVFBImage *>(zvCalloc(zvFBImageBytes(1)));
    front->version = 48;
    front->count = 1;
    zvFBImageElements(front)[0].format = GL_RGBA;
    ctx->buffer.frontImage = front;
    // Has no elements. A single Finish below shows that just one of the two images was applied,
    // although both are released.
    ctx->buffer.backImage = static_cast<ZVFBImage *>(zvCalloc(zvFBImageBytes(0)));
    ctx->buffer.storedWidth = 64;
    ctx->buffer.storedHeight = 32;
    // The images belong to the context being switched to. They are drawn once, then both pointers
    // and the stored size are cleared.
    zvStateSwitchContext(other, ctx);
    EXPECT_EQ(1u, rec.count(ZV_SLOT_DrawPixels));
    EXPECT_EQ(1u, rec.count(ZV_SLOT_Finish));
    EXPECT_EQ(nullptr, ctx->buffer.frontImage);
    EXPECT_EQ(nullptr, ctx->buffer.backImage);
    EXPECT_EQ(0, ctx->buffer.storedWidth);
    EXPECT_EQ(0, ctx->buffer.storedHeight);
    rec.clear();
    // With the pointers cleared, the same switch has no image left to draw and no reason to
    // finish.
    zvStateSwitchContext(other, ctx);
    EXPECT_EQ(0u, rec.count(ZV_SLOT_DrawPixels));
    EXPECT_EQ(0u, rec.count(ZV_SLOT_Finish));

    // Images still held at destruction go with the context (the leak
    // checker of the sanitizer build watches this).
    other->buffer.frontImage = static_cast<ZVFBImage *>(zvCalloc(zvFBImageBytes(0)));
    other->buffer.backImage = static_cast<ZVFBImage *>(zvCalloc(zvFBImageBytes(0)));
    zvStateDestroyContext(other);
}

TEST_F(FBImageTest, FreeLegacyWithoutImagesClearsTheSizes)
{
    ctx->buffer.storedWidth = 10;
    ctx->buffer.storedHeight = 20;
    // Resets the stored size even when there is nothing to free, and sends no calls.
    zvStateFreeFBImageLegacy(ctx);
    EXPECT_EQ(0, ctx->buffer.storedWidth);
    EXPECT_EQ(0, ctx->buffer.storedHeight);
    EXPECT_TRUE(rec.texts().empty());
}

// Stands outside the fixture because SetUp there registers a table, and this case needs a tracker
// without one.
TEST(DiffWithoutTable, DiffAndSwitchWarnAndSendNothing)
{
    zvStateInit();
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(a);
    // Gives the two contexts a difference in line width that a working diff or switch would have
    // to send.
    zvStateLineWidth(3.0f);
    a->buffer.frontImage = static_cast<ZVFBImage *>(zvCalloc(zvFBImageBytes(0)));
    {
        ZVLogCapture log;
        zvStateDiffContext(b, a);
        zvStateSwitchContext(b, a);
        EXPECT_TRUE(log.warned("zvStateDiffContext: no diff dispatch table"));
        EXPECT_TRUE(log.warned("zvStateSwitchContext: no diff dispatch table"));
    }
    // The diff stops before it touches the source, so b keeps its default width of 1 instead of
    // taking over the 3 from a.
    EXPECT_EQ(1.0f, b->line.width);
    EXPECT_NE(nullptr, a->buffer.frontImage);  // kept for a switch that can draw it
    zvStateDestroy();
}
