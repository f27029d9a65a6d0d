// The real-GL instrument itself: the headless Mesa context, the dispatch
// table filled from it and the counting wrapper.
#include "mesa_gl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Colours compare as 0xRRGGBBAA, red in the top byte and alpha in the lowest, so opaque red is ff
// 00 00 ff.
constexpr uint32_t kRed = 0xff0000ffu;
constexpr uint32_t kGreen = 0x00ff00ffu;
constexpr uint32_t kBlue = 0x0000ffffu;

// Each test gets its own context and a table filled from it. Several tests draw through `mesa`
// without calling makeCurrent, so they rely on `gl` being current once SetUp is done.
class MesaHarness : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here ends SetUp and keeps the test body from running, so no test calls
        // through an empty table.
        ASSERT_TRUE(gl.ok()) << gl.error();
        gl.fillDispatch(&mesa);
    }

    // A triangle covering the whole framebuffer, in immediate mode.
    static void drawCoveringTriangle(ZVDispatchTable *t, float r, float g, float b) {
        t->Begin(GL_TRIANGLES);
        t->Color3f(r, g, b);
        // The long edge runs along x + y = 2 and touches the corner (1, 1), so the whole clip
        // square from -1 to 1 is inside. This holds only while the matrices are still the default
        // identity.
        t->Vertex2f(-1.0f, -1.0f);
        t->Vertex2f(3.0f, -1.0f);
        t->Vertex2f(-1.0f, 3.0f);
        t->End();
    }

    static void clearTo(ZVDispatchTable *t, float r, float g, float b) {
        // Alpha is fixed at 1 so that a cleared pixel ends in ff like the colour constants.
        t->ClearColor(r, g, b, 1.0f);
        t->Clear(GL_COLOR_BUFFER_BIT);
    }

    MesaGL gl;
    ZVDispatchTable mesa{};
};

TEST_F(MesaHarness, OpensAFourFiveCompatibilityContext) {
    std::string version = gl.glString(GL_VERSION);
    EXPECT_NE(version.find("4.5"), std::string::npos) << version;
    EXPECT_NE(version.find("Compatibility"), std::string::npos) << version;
    // The version is major times ten plus minor, so 4.5 gives 45.
    EXPECT_EQ(gl.version(), 45);
    EXPECT_TRUE(gl.compatibilityProfile());
    EXPECT_TRUE(gl.hasExtension("GL_ARB_vertex_buffer_object"));
    EXPECT_FALSE(gl.hasExtension("GL_NV_register_combiners"));
    EXPECT_EQ(gl.width(), 64);
    EXPECT_EQ(gl.height(), 64);
    EXPECT_NE(gl.framebuffer(), 0u);
}

TEST_F(MesaHarness, FillsRealFunctionsAndLeavesTheRestNull) {
    struct Case {
        int slot;
        bool filled;
    };
    const Case cases[] = {
        // Core GL.
        {ZV_SLOT_Begin, true}, {ZV_SLOT_Color3fv, true}, {ZV_SLOT_LineWidth, true},
        {ZV_SLOT_UseProgram, true}, {ZV_SLOT_UniformMatrix4x3fv, true},
        // Advertised extensions.
        {ZV_SLOT_BindBufferARB, true}, {ZV_SLOT_VertexAttrib4fvARB, true},
        {ZV_SLOT_MultiTexCoord2fvARB, true}, {ZV_SLOT_SecondaryColor3fvEXT, true},
        {ZV_SLOT_BindFramebufferEXT, true}, {ZV_SLOT_WindowPos2dARB, true},
        {ZV_SLOT_ActiveStencilFaceEXT, true},
        // Extensions llvmpipe does not advertise, though it advertises other
        // extensions of the same vendor.
        {ZV_SLOT_CombinerParameterfvNV, false}, {ZV_SLOT_VertexAttribPointerNV, false},
        {ZV_SLOT_GenFencesNV, false}, {ZV_SLOT_PointParameteriNV, false},
        {ZV_SLOT_VariantfvEXT, false}, {ZV_SLOT_VariantArrayObjectATI, false},
        // The framework's own entry points.
        {ZV_SLOT_CreateContext, false}, {ZV_SLOT_MakeCurrent, false},
        {ZV_SLOT_DestroyContext, false}, {ZV_SLOT_SwapBuffers, false},
        {ZV_SLOT_WindowCreate, false}, {ZV_SLOT_WindowSize, false},
        {ZV_SLOT_OrvxAttachThread, false}, {ZV_SLOT_OrvxDetachThread, false},
        {ZV_SLOT_BarrierCreateZV, false}, {ZV_SLOT_ZevraParameteriZV, false},
    };
    // Views the table as an array of untyped function pointers indexed by slot number, so one loop
    // can check entries of different signatures.
    void (**slots)(void) = zvDispatchSlots(&mesa);
    for (const Case &c : cases)
        EXPECT_EQ(slots[c.slot] != nullptr, c.filled) << zvDispatchSlotName(c.slot);
}

TEST_F(MesaHarness, EverySuffixedSlotNamesItsExtension) {
    // A suffixed slot without an entry of its own falls back to the whole
    // vendor family, which fills functions llvmpipe lacks.
    for (int i = 0; i < ZV_SLOT_COUNT; ++i) {
        // A '*' in the answer marks the family fallback. The lookup works on the name alone and
        // needs no context.
        std::string need = MesaGL::requiredExtensions(zvDispatchSlotName(i));
        EXPECT_EQ(need.find('*'), std::string::npos) << zvDispatchSlotName(i);
    }
}

TEST_F(MesaHarness, DrawsARedTriangleThroughTheFilledTable) {
    clearTo(&mesa, 0.0f, 0.0f, 1.0f);
    drawCoveringTriangle(&mesa, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(mesa.GetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(gl.pixel(32, 32), kRed);
    // The two opposite corners show that the triangle left none of the blue clear behind.
    EXPECT_EQ(gl.pixel(0, 0), kRed);
    EXPECT_EQ(gl.pixel(63, 63), kRed);
}

TEST_F(MesaHarness, CountingTableCountsAndForwards) {
    CountingTable counting(&mesa);
    ZVDispatchTable *t = counting.table();
    clearTo(t, 0.0f, 0.0f, 0.0f);
    drawCoveringTriangle(t, 1.0f, 0.0f, 0.0f);
    // This readback goes through `gl` and not through the counting table, so it adds nothing to
    // the counts below.
    EXPECT_EQ(gl.pixel(32, 32), kRed);

    EXPECT_EQ(counting.count(ZV_SLOT_Begin), 1u);
    EXPECT_EQ(counting.count(ZV_SLOT_Color3f), 1u);
    EXPECT_EQ(counting.count(ZV_SLOT_Vertex2f), 3u);
    EXPECT_EQ(counting.count(ZV_SLOT_End), 1u);
    EXPECT_EQ(counting.count(ZV_SLOT_Color3fv), 0u);
    // One Begin, one Color3f, three Vertex2f and one End make 6, and the clear adds 2. The
    // GetError below is counted too, so the total has to be checked before it.
    EXPECT_EQ(counting.total(), 8u);  // with ClearColor and Clear
    EXPECT_EQ(t->GetError(), GLenum(GL_NO_ERROR));  // returns through the thunk
    EXPECT_EQ(counting.count(ZV_SLOT_GetError), 1u);

    counting.reset();
    EXPECT_EQ(counting.total(), 0u);

    // Slots the inner table lacks are not offered.
    EXPECT_EQ(t->CombinerParameterfvNV, nullptr);
    EXPECT_EQ(t->CreateContext, nullptr);
    EXPECT_NE(t->LineWidth, nullptr);
}

TEST_F(MesaHarness, CountingThunkReadsTheInnerSlotAtEachCall) {
    // Static because a lambda can become a plain function pointer only if it captures nothing.
    // Statics outlive one run of the test, hence the reset of `calls` below.
    static int calls;
    static GLfloat lastWidth;
    calls = 0;
    ZVDispatchTable inner{};
    inner.LineWidth = [](GLfloat w) { ++calls, lastWidth = w; };
    CountingTable counting(&inner);
    counting.table()->LineWidth(2.5f);
    // Replaced after the wrapping. The first call adds 1 and the second 10, giving 11 and a width
    // of -3; a thunk that had kept the old pointer would give 2 and 3.
    inner.LineWidth = [](GLfloat w) { calls += 10, lastWidth = -w; };
    counting.table()->LineWidth(3.0f);
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(lastWidth, -3.0f);
    EXPECT_EQ(counting.count(ZV_SLOT_LineWidth), 2u);

    // Two counting tables at once keep their own counts and targets.
    CountingTable other(&mesa);
    other.table()->LineWidth(1.0f);
    EXPECT_EQ(other.count(ZV_SLOT_LineWidth), 1u);
    EXPECT_EQ(counting.count(ZV_SLOT_LineWidth), 2u);
    // Still 11, so the call through `other` went to Mesa and not to the lambda in `inner`.
    EXPECT_EQ(calls, 11);
}

TEST_F(MesaHarness, ContextsKeepTheirOwnFramebuffers) {
    MesaGLOptions small;
    small.width = 8;
    small.height = 4;
    // `second` is local to the test and is destroyed before the fixture's `gl`, so the shared
    // context outlives it.
    small.share = &gl;
    MesaGL second(small);
    ASSERT_TRUE(second.ok()) << second.error();

    // Drawing goes to whichever context is current, and the same `mesa` table serves both, so each
    // clear needs its own makeCurrent first.
    ASSERT_TRUE(gl.makeCurrent());
    clearTo(&mesa, 0.0f, 1.0f, 0.0f);
    GLuint buffer = 0;
    mesa.GenBuffersARB(1, &buffer);
    mesa.BindBufferARB(GL_ARRAY_BUFFER, buffer);

    ASSERT_TRUE(second.makeCurrent());
    clearTo(&mesa, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(second.readPixels().size(), 8u * 4u * 4u);
    // (7, 3) is the last pixel of the 8 by 4 framebuffer.
    EXPECT_EQ(second.pixel(7, 3), kBlue);
    // The buffer name is visible in the sharing context.
    EXPECT_TRUE(mesa.IsBufferARB(buffer));

    EXPECT_EQ(gl.pixel(63, 63), kGreen);  // makes `gl` current again
    EXPECT_EQ(second.pixel(0, 0), kBlue);
    // The pixel read above left `second` current. Deleting in `gl`, where the buffer is bound,
    // also resets that binding to 0.
    gl.makeCurrent();
    mesa.DeleteBuffersARB(1, &buffer);
}

TEST_F(MesaHarness, ReadPixelsKeepsTheCallersPackState) {
    clearTo(&mesa, 0.0f, 1.0f, 0.0f);
    // Values that would spoil a readback using them: with four-byte pixels, a row of 5 takes 20
    // bytes, padded to 24, and data starts 8 bytes in.
    mesa.PixelStorei(GL_PACK_ALIGNMENT, 8);
    mesa.PixelStorei(GL_PACK_ROW_LENGTH, 5);
    mesa.PixelStorei(GL_PACK_SKIP_PIXELS, 2);
    EXPECT_EQ(gl.pixel(10, 10), kGreen);
    GLint alignment = 0, rowLength = 0, skip = 0;
    mesa.GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    mesa.GetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    mesa.GetIntegerv(GL_PACK_SKIP_PIXELS, &skip);
    // The caller's values must survive the readback, so it cannot simply leave the pack state at
    // its defaults.
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(rowLength, 5);
    EXPECT_EQ(skip, 2);
    EXPECT_EQ(mesa.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MesaHarness, PbufferContextRendersToFramebufferZero) {
    MesaGLOptions options;
    options.pbuffer = true;
    options.width = 16;
    options.height = 16;
    MesaGL pb(options);
    ASSERT_TRUE(pb.ok()) << pb.error();
    EXPECT_EQ(pb.framebuffer(), 0u);
    GLint drawBuffer = 0;
    // The table filled from `gl` is used on `pb`, which is current after its construction. GL_BACK
    // can only be the draw buffer of the default framebuffer; a framebuffer object would report a
    // colour attachment.
    mesa.GetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    EXPECT_EQ(drawBuffer, GL_BACK);
    clearTo(&mesa, 0.0f, 0.0f, 0.0f);
    drawCoveringTriangle(&mesa, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(pb.pixel(15, 15), kRed);
    EXPECT_EQ(mesa.GetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
