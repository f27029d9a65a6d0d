// Framebuffer and renderbuffer objects switched into Mesa: bindings, draw
// and read buffers, completeness and attachments compared with Mesa's own
// answers; the re-creation of every object under new names; and a scene
// rendered into a framebuffer object after a switch against the same scene
// set on Mesa directly.
#include "fragment_ops_gl.h"
#include "scene.h"

#include <set>
#include <vector>

namespace {

constexpr int kSize = 64;

// Renders into a pbuffer, so that framebuffer 0 and its buffers are real.
class FramebufferGL : public FragmentOpsGL {
protected:
    FramebufferGL() : FragmentOpsGL(true) {}

    void SetUp() override
    {
        FragmentOpsGL::SetUp();
        if (HasFatalFailure())
            return;
        mesa.ReadBuffer(GL_BACK);  // the pbuffer starts reading the front
        ASSERT_NE(nullptr, mesa.BindFramebufferEXT) << "GL_EXT_framebuffer_object";
        tracker.BindFramebufferEXT = zvStateBindFramebufferEXT;
        tracker.BindRenderbufferEXT = zvStateBindRenderbufferEXT;
        tracker.RenderbufferStorageEXT = zvStateRenderbufferStorageEXT;
        tracker.FramebufferRenderbufferEXT = zvStateFramebufferRenderbufferEXT;
        tracker.FramebufferTexture2DEXT = zvStateFramebufferTexture2DEXT;
    }

    // Names come from Mesa and are registered with the tracker, so that a
    // record's hardware name is Mesa's.
    GLuint newFramebuffer()
    {
        GLuint n = 0;
        mesa.GenFramebuffersEXT(1, &n);
        zvStateRegFramebuffers(1, &n);
        return n;
    }
    GLuint newRenderbuffer(GLenum format)
    {
        GLuint n = 0;
        mesa.GenRenderbuffersEXT(1, &n);
        zvStateRegRenderbuffers(1, &n);
        both([&](const ZVDispatchTable &t) {
            t.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, n);
            t.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, format, kSize, kSize);
        });
        return n;
    }
    // A 2D RGBA8 texture on Mesa and its record in the shared texture table.
    GLuint newTexture(ZVContext *ctx)
    {
        GLuint n = 0;
        mesa.GenTextures(1, &n);
        mesa.BindTexture(GL_TEXTURE_2D, n);
        mesa.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        mesa.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        mesa.BindTexture(GL_TEXTURE_2D, 0);
        auto *t = static_cast<ZVTextureObject *>(zvCalloc(sizeof(ZVTextureObject)));
        t->target = GL_TEXTURE_2D;
        t->id = t->hwid = n;
        t->refCount = 1;  // the table's reference
        zvHashtableAdd(ctx->shared->textureTable, n, t);
        return n;
    }

    template <class Fn>
    void both(Fn fn)
    {
        fn(tracker);
        fn(mesa);
    }

    // The tracker's status of the target becomes Mesa's answer.
    void recordStatus(GLenum target) { zvStateSetFramebufferStatus(target, mesa.CheckFramebufferStatusEXT(target)); }

    // What Mesa holds equals ctx's bindings, buffers, recorded status and
    // the attachments of its framebuffers.
    void expectMesaHolds(ZVContext *ctx)
    {
        const ZVFramebufferObjectState &s = ctx->framebufferobject;
        auto name = [](const auto *obj) { return obj ? GLint(obj->hwid) : 0; };
        EXPECT_EQ(name(s.drawFB), integer(GL_DRAW_FRAMEBUFFER_BINDING_EXT));
        EXPECT_EQ(name(s.readFB), integer(GL_READ_FRAMEBUFFER_BINDING_EXT));
        EXPECT_EQ(name(s.boundRenderbuffer), integer(GL_RENDERBUFFER_BINDING_EXT));
        EXPECT_EQ(GLint(s.drawFB ? s.drawFB->drawBuffer : ctx->buffer.drawBuffer), integer(GL_DRAW_BUFFER));
        EXPECT_EQ(GLint(s.readFB ? s.readFB->readBuffer : ctx->buffer.readBuffer), integer(GL_READ_BUFFER));
        EXPECT_EQ(zvStateCheckFramebufferStatusEXT(GL_DRAW_FRAMEBUFFER_EXT),
                  s.drawFB ? mesa.CheckFramebufferStatusEXT(GL_DRAW_FRAMEBUFFER_EXT) : GL_FRAMEBUFFER_UNDEFINED);
        EXPECT_EQ(zvStateCheckFramebufferStatusEXT(GL_READ_FRAMEBUFFER_EXT),
                  s.readFB ? mesa.CheckFramebufferStatusEXT(GL_READ_FRAMEBUFFER_EXT) : GL_FRAMEBUFFER_UNDEFINED);
        for (GLenum target : {GL_DRAW_FRAMEBUFFER_EXT, GL_READ_FRAMEBUFFER_EXT}) {
            if (!(target == GL_DRAW_FRAMEBUFFER_EXT ? s.drawFB : s.readFB))
                continue;
            for (GLenum attachment : {GLenum(GL_COLOR_ATTACHMENT0_EXT), GLenum(GL_COLOR_ATTACHMENT1_EXT),
                                      GLenum(GL_DEPTH_ATTACHMENT_EXT)}) {
                SCOPED_TRACE(attachment);
                GLint ours = -1, theirs = -1;
                zvStateGetFramebufferAttachmentParameterivEXT(target, attachment,
                                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &ours);
                mesa.GetFramebufferAttachmentParameterivEXT(target, attachment,
                                                            GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &theirs);
                EXPECT_EQ(ours, theirs);
                const GLint type = ours;
                if (type == 0)
                    continue;
                zvStateGetFramebufferAttachmentParameterivEXT(target, attachment,
                                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &ours);
                mesa.GetFramebufferAttachmentParameterivEXT(target, attachment,
                                                            GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &theirs);
                const GLuint id = GLuint(ours);
                const GLuint hw = type == GL_RENDERBUFFER_EXT ? zvStateGetRenderbufferHWID(id)
                                                              : zvFramebufferTextureLookup(ctx, id)->hwid;
                EXPECT_EQ(GLint(hw), theirs);
            }
        }
        expectWindowBuffers(ctx);
        EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    }

    // The window-system framebuffer's own draw and read buffer on Mesa
    // equal ctx's, whatever ctx has bound.
    void expectWindowBuffers(const ZVContext *ctx)
    {
        const ZVFramebufferObjectState &s = ctx->framebufferobject;
        mesa.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        EXPECT_EQ(GLint(ctx->buffer.drawBuffer), integer(GL_DRAW_BUFFER));
        EXPECT_EQ(GLint(ctx->buffer.readBuffer), integer(GL_READ_BUFFER));
        mesa.BindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, s.drawFB ? s.drawFB->hwid : 0);
        mesa.BindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, s.readFB ? s.readFB->hwid : 0);
    }

    unsigned long framebufferCalls() const
    {
        return calls({ZV_SLOT_BindFramebufferEXT, ZV_SLOT_BindRenderbufferEXT, ZV_SLOT_DrawBuffer,
                      ZV_SLOT_ReadBuffer, ZV_SLOT_GenFramebuffersEXT, ZV_SLOT_GenRenderbuffersEXT,
                      ZV_SLOT_FramebufferRenderbufferEXT, ZV_SLOT_FramebufferTexture2DEXT,
                      ZV_SLOT_RenderbufferStorageEXT});
    }

    // Three sharing contexts: a renders into `colour` (a renderbuffer
    // framebuffer with depth), b draws into `textured` (a texture and a
    // renderbuffer) and reads from `colour`, c keeps the window-system
    // framebuffer. Returns them in that order.
    struct Three {
        ZVContext *a, *b, *c;
        GLuint colour, textured, colourRb, depthRb, tex;
    };
    Three makeThree()
    {
        Three t{};
        t.a = zvStateCreateContext(nullptr, 0, nullptr);
        t.b = zvStateCreateContext(nullptr, 0, t.a);
        t.c = zvStateCreateContext(nullptr, 0, t.a);
        zvStateMakeCurrent(t.a);
        t.colourRb = newRenderbuffer(GL_RGBA8);
        t.depthRb = newRenderbuffer(GL_DEPTH_COMPONENT24);
        t.tex = newTexture(t.a);
        t.colour = newFramebuffer();
        t.textured = newFramebuffer();
        both([&](const ZVDispatchTable &d) {
            d.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, t.textured);
            d.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, t.tex, 0);
            d.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_RENDERBUFFER_EXT,
                                         t.colourRb);
            d.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, t.colour);
            d.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                         t.colourRb);
            d.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                         t.depthRb);
            d.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, t.colourRb);
        });
        recordStatus(GL_FRAMEBUFFER_EXT);
        EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE_EXT), zvStateCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT));
        expectMesaHolds(t.a);

        zvStateMakeCurrent(t.b);
        both([&](const ZVDispatchTable &d) {
            d.BindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, t.textured);
            d.BindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, t.colour);
            d.DrawBuffer(GL_COLOR_ATTACHMENT1_EXT);
            d.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, t.depthRb);
        });
        recordStatus(GL_DRAW_FRAMEBUFFER_EXT);
        expectMesaHolds(t.b);
        return t;
    }
};

}  // namespace

TEST_F(FramebufferGL, SwitchBringsMesaToEachContextsBindings)
{
    Three t = makeThree();
    for (ZVContext *ctx : {t.c, t.a, t.b, t.c, t.b, t.a, t.c}) {
        SCOPED_TRACE(ctx == t.a ? "to a" : ctx == t.b ? "to b" : "to c");
        zvStateMakeCurrent(ctx);
        expectMesaHolds(ctx);
    }

    // A context with b's bindings: the switch from b sends no framebuffer call.
    ZVContext *d = zvStateCreateContext(nullptr, 0, t.a);
    zvStateMakeCurrent(t.b);
    zvStateSetCurrent(d);
    zvStateBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, t.textured);
    zvStateBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, t.colour);
    zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, t.depthRb);
    zvStateSetCurrent(t.b);
    counting.reset();
    zvStateMakeCurrent(d);
    EXPECT_EQ(0u, framebufferCalls());
    expectMesaHolds(d);

    // From a to b: the draw binding and the renderbuffer differ (both read
    // from `colour`); each object keeps its own draw buffer. The same switch
    // again finds Mesa holding b's bindings and sends nothing at all.
    zvStateMakeCurrent(t.a);
    counting.reset();
    zvStateSwitchContext(t.a, t.b);
    zvStateSetCurrent(t.b);
    expectMesaHolds(t.b);
    EXPECT_EQ(1u, counting.count(ZV_SLOT_BindFramebufferEXT));
    EXPECT_EQ(2u, framebufferCalls());
    counting.reset();
    zvStateSwitchContext(t.a, t.b);
    expectMesaHolds(t.b);
    EXPECT_EQ(0u, counting.total());
}

// Deleting a framebuffer and a renderbuffer that both contexts bind: the
// tracker and Mesa agree on every binding afterwards, in either context.
TEST_F(FramebufferGL, DeletionWhileBoundInTwoContexts)
{
    Three t = makeThree();
    // b reads from `colour` and binds `depthRb`, a binds `colour`: the
    // bindings go with the objects, in the tracker as in Mesa.
    mesa.DeleteFramebuffersEXT(1, &t.colour);
    mesa.DeleteRenderbuffersEXT(1, &t.depthRb);
    zvStateDeleteFramebuffersEXT(1, &t.colour);
    zvStateDeleteRenderbuffersEXT(1, &t.depthRb);
    EXPECT_EQ(nullptr, t.b->framebufferobject.readFB);
    EXPECT_EQ(nullptr, t.b->framebufferobject.boundRenderbuffer);
    EXPECT_NE(nullptr, t.b->framebufferobject.drawFB);
    EXPECT_EQ(0, integer(GL_READ_FRAMEBUFFER_BINDING_EXT));
    EXPECT_EQ(0, integer(GL_RENDERBUFFER_BINDING_EXT));
    zvStateMakeCurrent(t.a);
    expectMesaHolds(t.a);
    EXPECT_EQ(nullptr, t.a->framebufferobject.drawFB);
    zvStateMakeCurrent(t.b);
    expectMesaHolds(t.b);
}

// With the resync flag, the switch makes every object anew in Mesa: new
// names, storage, attachments; the framebuffers are complete and render.
TEST_F(FramebufferGL, ResyncRecreatesTheObjectsInMesa)
{
    Three t = makeThree();
    zvStateMakeCurrent(t.c);
    const GLuint oldColour = zvStateGetFramebufferHWID(t.colour);
    t.a->shared->fboResyncNeeded = GL_TRUE;
    zvStateMakeCurrent(t.a);
    EXPECT_FALSE(t.a->shared->fboResyncNeeded);
    const GLuint colourHw = zvStateGetFramebufferHWID(t.colour);
    const GLuint texturedHw = zvStateGetFramebufferHWID(t.textured);
    const GLuint rbHw = zvStateGetRenderbufferHWID(t.colourRb);
    EXPECT_NE(oldColour, colourHw);
    EXPECT_NE(t.colourRb, rbHw);
    EXPECT_EQ(t.colour, zvStateFBOHWIDtoID(colourHw));
    EXPECT_EQ(GLint(colourHw), integer(GL_DRAW_FRAMEBUFFER_BINDING_EXT));
    EXPECT_EQ(GLint(rbHw), integer(GL_RENDERBUFFER_BINDING_EXT));
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE_EXT), mesa.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT));
    GLint w = 0;
    mesa.GetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT, &w);
    EXPECT_EQ(kSize, w);
    expectMesaHolds(t.a);
    mesa.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, texturedHw);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE_EXT), mesa.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT));
    // Each object's own buffers came along: b draws into attachment 1.
    EXPECT_EQ(GL_COLOR_ATTACHMENT1_EXT, integer(GL_DRAW_BUFFER));
    EXPECT_EQ(GL_COLOR_ATTACHMENT0_EXT, integer(GL_READ_BUFFER));
    GLint name = 0;
    mesa.GetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                                GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
    EXPECT_EQ(GLint(t.tex), name);
    mesa.GetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT,
                                                GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
    EXPECT_EQ(GLint(rbHw), name);
    mesa.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, colourHw);
    mesa.ClearColor(0, 1, 0, 1);
    mesa.Clear(GL_COLOR_BUFFER_BIT);
    GLubyte px[4] = {};
    mesa.ReadPixels(3, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ((std::vector<GLubyte>{0, 255, 0, 255}), std::vector<GLubyte>(px, px + 4));
    mesa.ClearColor(0, 0, 0, 0);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}

// The scene: clear, then overlapping triangles at several depths and
// alphas through the depth test and blending.
static void drawScene(const ZVDispatchTable &t)
{
    t.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const SceneTriangle tris[] = {
        {{1, 0, 0, 0.6f}, 0.0f, {-0.9f, 0.5f, -0.9f}, {-0.9f, -0.9f, 0.6f}},
        {{0, 1, 0, 0.5f}, -0.3f, {-0.4f, 0.9f, 0.9f}, {-0.6f, -0.6f, 0.9f}},
        {{0, 0, 1, 0.8f}, 0.4f, {-0.9f, 0.9f, 0.0f}, {0.2f, 0.2f, 0.95f}},
        {{1, 1, 0, 0.7f}, -0.1f, {-0.5f, 0.5f, 0.0f}, {-0.2f, -0.2f, 0.7f}},
    };
    drawTriangles(t, tris);
}

static void applyScene(const ZVDispatchTable &t)
{
    t.ClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    t.ClearDepth(0.9);
    t.DepthFunc(GL_LEQUAL);
    t.BlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
}

// Reads the colour buffer of the bound read framebuffer.
static std::vector<uint8_t> readBack(const ZVDispatchTable &t)
{
    std::vector<uint8_t> px(kSize * kSize * 4);
    t.ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

TEST_F(FramebufferGL, SceneInAFramebufferAfterASwitchEqualsTheSceneSetOnMesa)
{
    std::vector<uint8_t> reference;
    {
        MesaGLOptions o;
        o.pbuffer = true;
        MesaGL direct(o);
        ASSERT_TRUE(direct.ok()) << direct.error();
        GLuint fbo = 0, rbs[2] = {};
        mesa.GenFramebuffersEXT(1, &fbo);
        mesa.GenRenderbuffersEXT(2, rbs);
        mesa.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, rbs[0]);
        mesa.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, kSize, kSize);
        mesa.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, rbs[1]);
        mesa.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, kSize, kSize);
        mesa.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
        mesa.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, rbs[0]);
        mesa.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, rbs[1]);
        mesa.DrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
        mesa.ReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
        applyScene(mesa);
        mesa.Enable(GL_DEPTH_TEST);
        mesa.Enable(GL_BLEND);
        drawScene(mesa);
        ASSERT_EQ(GLenum(GL_NO_ERROR), direct.glError());
        reference = readBack(mesa);
    }
    ASSERT_TRUE(gl.makeCurrent());

    // b renders the scene into its framebuffer; a, current last, has the
    // window-system framebuffer and other values of the same members.
    Three t = makeThree();
    zvStateMakeCurrent(t.b);
    both([&](const ZVDispatchTable &d) {
        d.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, t.colour);
        d.DrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
        d.ReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    });
    for (GLboolean ZVBufferState::*f : {&ZVBufferState::depthTest, &ZVBufferState::blend})
        t.b->buffer.*f = GL_TRUE;
    zvStateMark(stateBits->buffer.enable, stateBits->buffer.dirty, t.b);
    mesa.Enable(GL_DEPTH_TEST);
    mesa.Enable(GL_BLEND);
    applyScene(tracker);
    applyScene(mesa);

    zvStateMakeCurrent(t.a);
    both([&](const ZVDispatchTable &d) {
        d.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        d.ClearColor(1, 1, 1, 1);
        d.DepthFunc(GL_GREATER);
        d.BlendFunc(GL_ONE, GL_ONE);
    });
    expectMesaHolds(t.a);

    zvStateMakeCurrent(t.b);
    expectMesaHolds(t.b);
    drawScene(mesa);
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    const std::vector<uint8_t> switched = readBack(mesa);
    const zvtest::ImageDiff diff = zvtest::compareImages(reference, switched, kSize, 0);
    EXPECT_EQ(0, diff.differing) << "first at " << diff.firstX << "," << diff.firstY << " delta " << diff.maxDelta;
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < switched.size(); i += 4)
        colours.insert(uint32_t(switched[i]) << 24 | switched[i + 1] << 16 | switched[i + 2] << 8 | switched[i + 3]);
    EXPECT_GE(colours.size(), 5u);
}

// Between a context drawing into a framebuffer object and one drawing into
// the window, whose window-system buffers differ: every switch leaves Mesa
// with the target's bindings and buffers, the window's included, and no
// error behind it.
TEST_F(FramebufferGL, SwitchBetweenAnObjectAndTheWindowLeavesNoError)
{
    Three t = makeThree();
    zvStateMakeCurrent(t.a);
    both([&](const ZVDispatchTable &d) {
        d.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        d.DrawBuffer(GL_FRONT);
        d.ReadBuffer(GL_FRONT);
        d.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, t.colour);
    });
    expectMesaHolds(t.a);
    for (ZVContext *ctx : {t.c, t.a, t.b, t.a, t.c, t.b, t.c}) {
        SCOPED_TRACE(ctx == t.a ? "to a" : ctx == t.b ? "to b" : "to c");
        zvStateMakeCurrent(ctx);
        expectMesaHolds(ctx);
    }
}

// With different draw and read framebuffers, an attachment on the generic
// target lands on the draw framebuffer, in the tracker as on Mesa, and the
// queries on the generic target answer for it.
TEST_F(FramebufferGL, GenericTargetAttachesToTheDrawFramebuffer)
{
    Three t = makeThree();  // b draws into `textured`, reads from `colour`
    const GLuint rb = newRenderbuffer(GL_RGBA8);
    zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, t.depthRb);
    mesa.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, t.depthRb);
    both([&](const ZVDispatchTable &d) {
        d.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_RENDERBUFFER_EXT, rb);
        d.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, t.depthRb);
    });
    recordStatus(GL_DRAW_FRAMEBUFFER_EXT);
    expectMesaHolds(t.b);
    for (GLenum pname : {GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT}) {
        GLint ours = -1, theirs = -2;
        zvStateGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT, pname, &ours);
        mesa.GetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT, pname, &theirs);
        EXPECT_EQ(theirs, ours) << std::hex << pname;
    }
    // A resync makes the objects again with the attachments Mesa had.
    zvStateMakeCurrent(t.c);
    t.a->shared->fboResyncNeeded = GL_TRUE;
    zvStateMakeCurrent(t.b);
    expectMesaHolds(t.b);
}
