// Framebuffer and renderbuffer objects: validation, attachments and status,
// deletion across sharing contexts, and the switch's call sequences.
#include "two_contexts.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <functional>

namespace {

// Exercises the framebuffer and renderbuffer calls of the state tracker on two sharing contexts, a
// and b, and checks errors, object records, bindings and the GL calls that a context switch
// issues. The fixture reserves three names of each kind and plants one texture record per target
// in a's shared table, so attach calls have something to name. A state call acts on the current
// context, so tests pick that context first and then look records up by name, where null means
// that no record exists. Switch tests clear the recorder just before the switch, so that the log
// they compare holds nothing older.
class FramebufferTest : public TwoContextsTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first: the calls below act on the current context, and
        // addTexture reaches the table through a.
        TwoContextsTest::SetUp();
        // Generating only reserves the names. A record appears at the first bind, or for a
        // renderbuffer also at the first attach, so fb and rb return null until then.
        zvStateGenFramebuffersEXT(3, fbNames);
        zvStateGenRenderbuffersEXT(3, rbNames);
        // One texture for each target, so that each attach call can be given a name whose record
        // matches its textarget, and others can be given one that does not.
        addTexture(kTex2D, GL_TEXTURE_2D);
        addTexture(kTexRect, GL_TEXTURE_RECTANGLE_NV);
        addTexture(kTexCube, GL_TEXTURE_CUBE_MAP_ARB);
        addTexture(kTex3D, GL_TEXTURE_3D);
        addTexture(kTex1D, GL_TEXTURE_1D);
        (void)error();
    }

    // A texture record in the shared table, as the texture group keeps them.
    void addTexture(GLuint name, GLenum target)
    {
        auto *t = static_cast<ZVTextureObject *>(zvCalloc(sizeof(ZVTextureObject)));
        t->target = target;
        t->id = name;
        // Kept apart from the name so that a call sent with the hwid can be told from one sent
        // with the name: texture 42 must go out as 142 in the resync test.
        t->hwid = name + 100;
        t->refCount = 1;  // the table's reference
        // The table holds the record from here on, which is the one reference counted above; the
        // resync test removes a record again with the texture delete callback.
        zvHashtableAdd(a->shared->textureTable, name, t);
    }
    ZVTextureObject *texture(GLuint name)
    {
        return static_cast<ZVTextureObject *>(zvHashtableSearch(a->shared->textureTable, name));
    }
    ZVFramebufferObject *fb(GLuint name)
    {
        // The pointer is the record itself, not a copy, so tests can compare it with the pointers
        // in a context's bindings. Once the name is deleted this returns null, even if a binding
        // still holds the object.
        return static_cast<ZVFramebufferObject *>(zvHashtableSearch(a->shared->fbTable, name));
    }
    ZVRenderbufferObject *rb(GLuint name)
    {
        // Reads a's table, which b shares, so it also finds renderbuffers that b created.
        return static_cast<ZVRenderbufferObject *>(zvHashtableSearch(a->shared->rbTable, name));
    }
    // The calls of this group (and the draw and read buffer) in the log.
    std::vector<std::string> framebufferCalls() const
    {
        std::vector<std::string> out;
        // Two patterns are needed because the match is case-sensitive: "buffer" finds
        // BindFramebufferEXT and RenderbufferStorageEXT, while DrawBuffer(0x405) and
        // ReadBuffer(0x404) are found only by "Buffer(". Calls of other state that a switch may
        // send are dropped.
        for (const std::string &t : calls())
            if (t.find("buffer") != std::string::npos || t.find("Buffer(") != std::string::npos)
                out.push_back(t);
        return out;
    }
    GLint attachmentParameter(GLenum target, GLenum attachment, GLenum pname)
    {
        // Starts at -1 so that a query that writes nothing cannot pass for 0, which is the type
        // reported for an empty attachment point.
        GLint v = -1;
        zvStateGetFramebufferAttachmentParameterivEXT(target, attachment, pname, &v);
        return v;
    }

    // These names go straight into the table without being generated. Their hwids are 140 to 144,
    // clear of the numbers from 200 that the resync test hands out.
    static constexpr GLuint kTex2D = 40, kTexRect = 41, kTexCube = 42, kTex3D = 43, kTex1D = 44;
    GLuint fbNames[3] = {};
    GLuint rbNames[3] = {};
};

// One refused call: what labels the failure trace, and text is the complete end of the expected
// warning, without its newline.
struct Rejected {
    const char *what;
    std::function<void()> call;
    GLenum error;
    const char *text;
};

}  // namespace

// Each rejected call records its error and message and leaves the objects,
// their status and the bindings as they were.
TEST_F(FramebufferTest, RejectedCallsRecordTheirErrorAndChangeNothing)
{
    const GLuint f = fbNames[0], r = rbNames[0];
    zvStateBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f);
    zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, r);
    // Leaves depth holding a renderbuffer and colour 0 empty. Two of the query cases depend on
    // this: one asks for the name of an empty point, the other for the texture level of a
    // renderbuffer.
    zvStateFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, r);
    // Set after the attach, which resets the status. A refused call that wrongly invalidated the
    // framebuffer would then show up as a changed record.
    zvStateSetFramebufferStatus(GL_FRAMEBUFFER_EXT, GL_FRAMEBUFFER_COMPLETE_EXT);
    // An error left over from the set-up would be taken for that of the first case, so stop here
    // if there is one.
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    GLint out = 0;
    // Constants with constant initialisers can be named inside a lambda without capturing them,
    // which is why many of the cases have an empty capture list.
    const GLenum C0 = GL_COLOR_ATTACHMENT0_EXT, FB = GL_FRAMEBUFFER_EXT;
    // The level cases sit one past the limit: log2 of 8192 is 13, so 14 is refused; 4096 gives 12,
    // so 13 is refused; 512 gives 9, so 10 is refused. Depth 512 has layers 0 to 511, so zoffset
    // 512 is refused, and -1 gets the same message.
    const Rejected cases[] = {
        {"bind: target", [f] { zvStateBindFramebufferEXT(GL_RENDERBUFFER_EXT, f); }, GL_INVALID_ENUM,
         "invalid target"},
        {"bind rb: target", [r] { zvStateBindRenderbufferEXT(GL_FRAMEBUFFER_EXT, r); }, GL_INVALID_ENUM,
         "invalid target"},
        {"storage: target", [] { zvStateRenderbufferStorageEXT(FB, GL_RGBA8, 4, 4); }, GL_INVALID_ENUM,
         "invalid target"},
        {"rb query: component size", [&] { zvStateGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT,
                                                                                GL_RENDERBUFFER_RED_SIZE_EXT, &out); },
         GL_INVALID_OPERATION, "unimplemented"},
        {"rb query: stencil size", [&] { zvStateGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT,
                                                                             GL_RENDERBUFFER_STENCIL_SIZE_EXT, &out); },
         GL_INVALID_OPERATION, "unimplemented"},
        {"rb query: pname", [&] { zvStateGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_TEXTURE_2D, &out); },
         GL_INVALID_ENUM, "invalid pname"},
        {"texture: target", [] { zvStateFramebufferTexture2DEXT(GL_TEXTURE_2D, C0, GL_TEXTURE_2D, kTex2D, 0); },
         GL_INVALID_ENUM, "invalid target"},
        {"texture: attachment", [] { zvStateFramebufferTexture2DEXT(FB, C0 + 16, GL_TEXTURE_2D, kTex2D, 0); },
         GL_INVALID_ENUM, "invalid attachment"},
        {"texture: textarget", [] { zvStateFramebufferTexture2DEXT(FB, C0, GL_TEXTURE_CUBE_MAP_ARB, kTexCube, 0); },
         GL_INVALID_OPERATION, "invalid textarget"},
        {"texture: no object", [] { zvStateFramebufferTexture2DEXT(FB, C0, GL_TEXTURE_2D, 77, 0); },
         GL_INVALID_OPERATION, "invalid textarget/texture combo"},
        {"rectangle level 1", [] { zvStateFramebufferTexture2DEXT(FB, C0, GL_TEXTURE_RECTANGLE_NV, kTexRect, 1); },
         GL_INVALID_VALUE, "non zero mipmap level"},
        {"negative level", [] { zvStateFramebufferTexture2DEXT(FB, C0, GL_TEXTURE_2D, kTex2D, -1); },
         GL_INVALID_VALUE, "level<0"},
        {"2D level past log2 8192", [] { zvStateFramebufferTexture2DEXT(FB, C0, GL_TEXTURE_2D, kTex2D, 14); },
         GL_INVALID_VALUE, "level too big"},
        {"3D level past log2 512",
         [] { zvStateFramebufferTexture3DEXT(FB, C0, GL_TEXTURE_3D, kTex3D, 10, 0); }, GL_INVALID_VALUE,
         "level too big"},
        {"cube level past log2 4096",
         [] { zvStateFramebufferTexture2DEXT(FB, C0, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB, kTexCube, 13); },
         GL_INVALID_VALUE, "level too big"},
        {"1D call with a 2D target", [] { zvStateFramebufferTexture1DEXT(FB, C0, GL_TEXTURE_2D, kTex2D, 0); },
         GL_INVALID_OPERATION, "textarget"},
        {"2D call with a 3D target", [] { zvStateFramebufferTexture2DEXT(FB, C0, GL_TEXTURE_3D, kTex3D, 0); },
         GL_INVALID_OPERATION, "textarget"},
        {"2D call with a 1D target", [] { zvStateFramebufferTexture2DEXT(FB, C0, GL_TEXTURE_1D, kTex1D, 0); },
         GL_INVALID_OPERATION, "textarget"},
        {"3D zoffset at the size", [] { zvStateFramebufferTexture3DEXT(FB, C0, GL_TEXTURE_3D, kTex3D, 0, 512); },
         GL_INVALID_VALUE, "zoffset too big"},
        {"3D negative zoffset", [] { zvStateFramebufferTexture3DEXT(FB, C0, GL_TEXTURE_3D, kTex3D, 0, -1); },
         GL_INVALID_VALUE, "zoffset too big"},
        {"3D call with a 2D target", [] { zvStateFramebufferTexture3DEXT(FB, C0, GL_TEXTURE_2D, kTex2D, 0, 0); },
         GL_INVALID_OPERATION, "textarget"},
        {"renderbuffer: target", [r] { zvStateFramebufferRenderbufferEXT(0, C0, GL_RENDERBUFFER_EXT, r); },
         GL_INVALID_ENUM, "invalid target"},
        {"renderbuffer: attachment",
         [r] { zvStateFramebufferRenderbufferEXT(FB, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER_EXT, r); },
         GL_INVALID_ENUM, "invalid attachment"},
        {"renderbuffer: unused name", [] { zvStateFramebufferRenderbufferEXT(FB, C0, GL_RENDERBUFFER_EXT, 99); },
         GL_INVALID_OPERATION, "rb doesn't exist"},
        {"query: name of nothing",
         [&] { zvStateGetFramebufferAttachmentParameterivEXT(FB, C0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT,
                                                              &out); },
         GL_INVALID_ENUM, "can't query object name when it's not bound"},
        {"query: level of a renderbuffer",
         [&] { zvStateGetFramebufferAttachmentParameterivEXT(FB, GL_DEPTH_ATTACHMENT_EXT,
                                                              GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL_EXT, &out); },
         GL_INVALID_ENUM, "not a texture"},
        {"query: pname", [&] { zvStateGetFramebufferAttachmentParameterivEXT(FB, C0, GL_TEXTURE_2D, &out); },
         GL_INVALID_ENUM, "invalid pname"},
        {"delete fb: n<0", [] { zvStateDeleteFramebuffersEXT(-1, nullptr); }, GL_INVALID_OPERATION, "n<0"},
        {"delete rb: n<0", [] { zvStateDeleteRenderbuffersEXT(-1, nullptr); }, GL_INVALID_OPERATION, "n<0"},
    };
    ZVFramebufferObject *obj = fb(f);
    for (const Rejected &c : cases) {
        SCOPED_TRACE(c.what);
        // Snapshots are taken anew for each case, so a change made by one call is reported under
        // that case and not again under the ones after it.
        const ZVFramebufferObject fbBefore = *obj;
        const ZVRenderbufferObject rbBefore = *rb(r);
        const ZVFramebufferObjectState bindings = a->framebufferobject;
        // Lives for one pass of the loop, so the count of warnings below belongs to this call
        // alone.
        ZVLogCapture capture;
        c.call();
        EXPECT_EQ(c.error, error());
        // Fatal on failure because the next check reads element 0.
        ASSERT_EQ(1u, capture.warnings().size());
        // The leading ": " and the trailing newline pin the whole message. With "textarget"
        // expected, a warning that ends in ": invalid textarget" does not match, so the two
        // refusals stay distinct.
        EXPECT_NE(std::string::npos, capture.warnings()[0].find(std::string(": ") + c.text + "\n"))
            << capture.warnings()[0];
        // Comparing the whole record catches a change in any field: attachments, status, buffers
        // or the contexts marked as users.
        EXPECT_EQ(0, std::memcmp(&fbBefore, obj, sizeof fbBefore));
        EXPECT_EQ(0, std::memcmp(&rbBefore, rb(r), sizeof rbBefore));
        EXPECT_EQ(0, std::memcmp(&bindings, &a->framebufferobject, sizeof bindings));
        // 99 is the unused name given to the renderbuffer attach. Refusing it must not leave a
        // record behind in either table.
        EXPECT_EQ(nullptr, zvHashtableSearch(a->shared->fbTable, 99));
        EXPECT_EQ(nullptr, zvHashtableSearch(a->shared->rbTable, 99));
        // An accepted attach marks the texture as used by the context, so a refused one that got
        // that far would leave a's bit set.
        EXPECT_FALSE(zvBitsTest(texture(kTex2D)->usedBy, a->id));
    }
}

// Between Begin and End every state call is refused; the queries of status
// and the do-nothing mipmap call have no test.
TEST_F(FramebufferTest, BeginEndRefusesTheCalls)
{
    GLint out = 0;
    GLuint n = 0;
    // Most of these would succeed outside Begin and End. The two Is queries must answer false
    // although the names are generated, which would otherwise make them true.
    const std::function<void()> calls[] = {
        [&] { zvStateBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbNames[0]); },
        [&] { zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rbNames[0]); },
        [&] { zvStateDeleteFramebuffersEXT(1, fbNames); },
        [&] { zvStateDeleteRenderbuffersEXT(1, rbNames); },
        [&] { zvStateRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA, 1, 1); },
        [&] { zvStateGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT, &out); },
        [&] { zvStateFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0); },
        [&] { zvStateFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, 0, 0); },
        [&] { zvStateGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                                            GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &out); },
        [&] { EXPECT_FALSE(zvStateIsFramebufferEXT(fbNames[0])); },
        [&] { EXPECT_FALSE(zvStateIsRenderbufferEXT(rbNames[0])); },
    };
    // Set directly in the context, and left set until the status and mipmap checks below are done,
    // because those two must work while it is on.
    a->current.insideBeginEnd = GL_TRUE;
    for (size_t i = 0; i < std::size(calls); i++) {
        SCOPED_TRACE(i);
        ZVLogCapture capture;
        calls[i]();
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), a->error);  // read as is: GetError itself is refused here
        // Reset by hand so that the next pass proves its own call recorded an error, rather than
        // seeing the one from this pass.
        a->error = GL_NO_ERROR;
        EXPECT_TRUE(capture.warned(": called in begin/end\n"));
    }
    // The bind was refused before it could create a record or a binding.
    EXPECT_EQ(nullptr, fb(fbNames[0]));
    EXPECT_EQ(nullptr, a->framebufferobject.boundRenderbuffer);
    // Still between Begin and End. The query answers undefined because no framebuffer is bound,
    // and the error check two lines on shows that neither it nor the mipmap call recorded one.
    EXPECT_EQ(GLenum(ZV_FRAMEBUFFER_STATUS_UNDEFINED), zvStateCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT));
    zvStateGenerateMipmapEXT(GL_TEXTURE_2D);
    EXPECT_EQ(GLenum(GL_NO_ERROR), a->error);
    a->current.insideBeginEnd = GL_FALSE;
    // n starts at 0, which is not a valid object name, so a non-zero value shows that the call
    // works again once the flag is off.
    zvStateGenFramebuffersEXT(1, &n);
    EXPECT_NE(0u, n);
}

// Takes two framebuffers through the read, draw and generic targets, then does the same for
// renderbuffers, hwid lookups and names that were not generated. The steps build on each other's
// bindings, so moving one changes what the later ones see.
TEST_F(FramebufferTest, BindingsFollowTheirTargets)
{
    const GLuint f = fbNames[0], g2 = fbNames[1];
    EXPECT_TRUE(zvStateIsFramebufferEXT(f));  // generated, no record yet
    EXPECT_FALSE(zvStateIsFramebufferEXT(0));
    EXPECT_FALSE(zvStateIsFramebufferEXT(90));
    GLuint reg = 90;
    // Registering puts a chosen name into use without creating an object: 90 answered false just
    // above and answers true after this.
    zvStateRegFramebuffers(1, &reg);
    EXPECT_TRUE(zvStateIsFramebufferEXT(90));

    zvStateBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f);
    ZVFramebufferObject *obj = fb(f);
    ASSERT_NE(nullptr, obj);
    // The generic target sets both bindings to the same object.
    EXPECT_EQ(obj, a->framebufferobject.readFB);
    EXPECT_EQ(obj, a->framebufferobject.drawFB);
    // A new object's hwid equals its name; it changes only when a resync, or a test, assigns
    // another.
    EXPECT_EQ(f, obj->hwid);
    // An object starts with colour attachment 0 for both buffers, unlike the window-system draw
    // buffer, which is GL_BACK below.
    EXPECT_EQ(GLenum(GL_COLOR_ATTACHMENT0_EXT), obj->drawBuffer);
    EXPECT_EQ(GLenum(GL_COLOR_ATTACHMENT0_EXT), obj->readBuffer);
    // The last of the colour points is checked to show that the default face reaches the end of
    // the array. Textures that are not cube maps report this face too.
    EXPECT_EQ(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB), obj->color[15].face);
    EXPECT_TRUE(zvBitsTest(obj->usedBy, a->id));
    EXPECT_EQ(3u, zvObjectCount(obj));  // the table, read and draw

    // Clears the read binding alone, so its reference goes and the count drops from 3 to 2: the
    // table and the draw binding.
    zvStateBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
    EXPECT_EQ(nullptr, a->framebufferobject.readFB);
    EXPECT_EQ(obj, a->framebufferobject.drawFB);
    EXPECT_EQ(2u, zvObjectCount(obj));
    // Name 0 is the window-system framebuffer, which has no object to attach to, so the read
    // target is refused while the draw target would still work.
    zvStateFramebufferTexture2DEXT(GL_READ_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, kTex2D, 0);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_TRUE(logged("zero fbo bound"));
    // The generic target is the draw framebuffer's.
    zvStateFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, kTex2D, 0);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(kTex2D, obj->color[0].name);

    // Read and draw now point at different objects, which lets the buffer calls below show which
    // one each of them changes.
    zvStateBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, g2);
    EXPECT_EQ(fb(g2), a->framebufferobject.readFB);
    EXPECT_EQ(obj, a->framebufferobject.drawFB);

    // The draw and read buffer calls address the bound objects.
    zvStateDrawBuffer(GL_COLOR_ATTACHMENT3_EXT);
    zvStateReadBuffer(GL_COLOR_ATTACHMENT5_EXT);
    EXPECT_EQ(GLenum(GL_COLOR_ATTACHMENT3_EXT), obj->drawBuffer);
    EXPECT_EQ(GLenum(GL_COLOR_ATTACHMENT5_EXT), fb(g2)->readBuffer);
    // With an object bound the call goes to the object, so the context's own window-system value
    // is untouched.
    EXPECT_EQ(GLenum(GL_BACK), a->buffer.drawBuffer);
    // GL_BACK names a window-system buffer and is refused while a framebuffer object is bound for
    // drawing.
    zvStateDrawBuffer(GL_BACK);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());

    // Renderbuffers: created at the first bind, unbound by 0.
    zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rbNames[1]);
    ZVRenderbufferObject *r = rb(rbNames[1]);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(r, a->framebufferobject.boundRenderbuffer);
    // The format a renderbuffer reports before any storage call.
    EXPECT_EQ(GLenum(GL_RGBA), r->internalFormat);
    EXPECT_TRUE(zvStateIsRenderbufferEXT(rbNames[1]));
    zvStateRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, 30, -5);  // stored as given
    GLint w = 0, h = 0, fmt = 0;
    zvStateGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT, &w);
    zvStateGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_HEIGHT_EXT, &h);
    zvStateGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_INTERNAL_FORMAT_EXT, &fmt);
    // The sizes come back unaltered, including -5: the storage call records width and height
    // without a range check.
    EXPECT_EQ(30, w);
    EXPECT_EQ(-5, h);
    EXPECT_EQ(GL_DEPTH_COMPONENT24, fmt);
    zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    EXPECT_EQ(nullptr, a->framebufferobject.boundRenderbuffer);
    // With no renderbuffer bound there is no record to write the storage into, so the call is
    // refused.
    zvStateRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA, 1, 1);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_TRUE(logged("no bound renderbuffer"));
    // Reading the error cleared it, so a second read finds none.
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());

    EXPECT_EQ(f, zvStateGetFramebufferHWID(f));
    // A name with no record gives 0.
    EXPECT_EQ(0u, zvStateGetFramebufferHWID(77));
    // Gives the object an hwid unlike its name, so the reverse lookup has something to prove: 500
    // leads back to f, while 501 belongs to no record and is returned as it came.
    obj->hwid = 500;
    EXPECT_EQ(f, zvStateFBOHWIDtoID(500));
    EXPECT_EQ(501u, zvStateFBOHWIDtoID(501));
    r->hwid = 600;
    EXPECT_EQ(600u, zvStateGetRenderbufferHWID(rbNames[1]));
    EXPECT_EQ(rbNames[1], zvStateRBOHWIDtoID(600));

    // Names never generated bind too: the bind takes them into use.
    zvStateBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 95);
    zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 96);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    ASSERT_NE(nullptr, fb(95));
    ASSERT_NE(nullptr, rb(96));
    EXPECT_EQ(fb(95), a->framebufferobject.drawFB);
    EXPECT_EQ(rb(96), a->framebufferobject.boundRenderbuffer);
    // The hwid starts as the name here too, just as for a generated name.
    EXPECT_EQ(95u, fb(95)->hwid);
    EXPECT_TRUE(zvStateIsFramebufferEXT(95));
    EXPECT_TRUE(zvStateIsRenderbufferEXT(96));
}

// Which attachment calls send a framebuffer back to "ask again".
TEST_F(FramebufferTest, AttachmentsAndTheRecordedStatus)
{
    const GLuint f = fbNames[0], r = rbNames[0];
    const GLenum FB = GL_FRAMEBUFFER_EXT, C0 = GL_COLOR_ATTACHMENT0_EXT, COMPLETE = GL_FRAMEBUFFER_COMPLETE_EXT;
    const GLenum UNDEFINED = ZV_FRAMEBUFFER_STATUS_UNDEFINED;
    EXPECT_EQ(UNDEFINED, zvStateCheckFramebufferStatusEXT(FB));  // nothing bound
    // With nothing bound, the setter hands its value back without an error. Nothing is kept from
    // it: the framebuffer bound next still starts as undefined.
    EXPECT_EQ(COMPLETE, zvStateSetFramebufferStatus(FB, COMPLETE));
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    zvStateBindFramebufferEXT(FB, f);
    EXPECT_EQ(UNDEFINED, zvStateCheckFramebufferStatusEXT(FB));
    // One attach or detach, and whether a recorded complete status survives it. When it does not,
    // the status returns to undefined.
    struct Step {
        const char *what;
        std::function<void()> call;
        bool keepsStatus;
    };
    // Order matters, since each step starts from the attachments the previous ones left. Repeating
    // level 2 keeps the status only because level 2 is already there, and level 3 then loses it.
    // Note that detaching a texture keeps the status, whereas detaching a renderbuffer resets it.
    const Step steps[] = {
        {"texture level 2", [] { zvStateFramebufferTexture2DEXT(FB, C0, GL_TEXTURE_2D, kTex2D, 2); }, false},
        {"same texture and level", [] { zvStateFramebufferTexture2DEXT(FB, C0, GL_TEXTURE_2D, kTex2D, 2); }, true},
        {"another level", [] { zvStateFramebufferTexture2DEXT(FB, C0, GL_TEXTURE_2D, kTex2D, 3); }, false},
        {"texture detach", [] { zvStateFramebufferTexture2DEXT(FB, C0, 0, 0, 0); }, true},
        {"renderbuffer", [r] { zvStateFramebufferRenderbufferEXT(FB, C0 + 1, GL_RENDERBUFFER_EXT, r); }, false},
        {"same renderbuffer", [r] { zvStateFramebufferRenderbufferEXT(FB, C0 + 1, GL_RENDERBUFFER_EXT, r); }, true},
        {"renderbuffer detach", [] { zvStateFramebufferRenderbufferEXT(FB, C0 + 1, GL_RENDERBUFFER_EXT, 0); },
         false},
        {"rejected call", [] { zvStateFramebufferTexture1DEXT(FB, C0, GL_TEXTURE_2D, kTex2D, 0); }, true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        // Puts complete back before each step, so that a status lost in an earlier step cannot
        // hide the effect of this one. It is set through the draw target and read through the read
        // target, which works because both hold f.
        zvStateSetFramebufferStatus(GL_DRAW_FRAMEBUFFER_EXT, COMPLETE);
        s.call();
        EXPECT_EQ(s.keepsStatus ? COMPLETE : UNDEFINED, zvStateCheckFramebufferStatusEXT(GL_READ_FRAMEBUFFER_EXT));
    }
    (void)error();
    // Both points end the steps detached, and an empty point reports type 0.
    EXPECT_EQ(0, attachmentParameter(FB, C0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT));
    EXPECT_EQ(0, attachmentParameter(FB, C0 + 1, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT));
    // Attaching a generated renderbuffer name creates its record.
    zvStateFramebufferRenderbufferEXT(FB, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, rbNames[2]);
    ASSERT_NE(nullptr, rb(rbNames[2]));
    // Attaching marks the context as a user of the renderbuffer, even though it was not bound.
    EXPECT_TRUE(zvBitsTest(rb(rbNames[2])->usedBy, a->id));

    // What each texture call stores, read back through the query.
    struct Stored {
        std::function<void()> call;
        GLenum attachment;
        GLint name, level, face, zoffset;
    };
    // Only the cube map entry stores a face of its own; the others report the positive X default.
    // The 3D entry uses the largest values accepted for size 512: level 9, which is log2 512, and
    // zoffset 511, the last layer. Colour 15 and depth show that the points beyond the first few
    // are reached.
    const Stored stored[] = {
        {[] { zvStateFramebufferTexture1DEXT(FB, C0 + 2, GL_TEXTURE_1D, kTex1D, 4); }, C0 + 2, kTex1D, 4,
         GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB, 0},
        {[] { zvStateFramebufferTexture2DEXT(FB, C0 + 15, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB, kTexCube, 1); },
         C0 + 15, kTexCube, 1, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB, 0},
        {[] { zvStateFramebufferTexture2DEXT(FB, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_RECTANGLE_NV, kTexRect, 0); },
         GL_DEPTH_ATTACHMENT_EXT, kTexRect, 0, GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB, 0},
        {[] { zvStateFramebufferTexture3DEXT(FB, C0 + 3, GL_TEXTURE_3D, kTex3D, 9, 511); }, C0 + 3, kTex3D, 9,
         GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB, 511},
    };
    for (const Stored &s : stored) {
        SCOPED_TRACE(s.attachment);
        s.call();
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
        EXPECT_EQ(GL_TEXTURE, attachmentParameter(FB, s.attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT));
        EXPECT_EQ(s.name, attachmentParameter(FB, s.attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT));
        EXPECT_EQ(s.level, attachmentParameter(FB, s.attachment, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL_EXT));
        EXPECT_EQ(s.face, attachmentParameter(FB, s.attachment, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE_EXT));
        EXPECT_EQ(s.zoffset,
                  attachmentParameter(FB, s.attachment, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_3D_ZOFFSET_EXT));
        // The counterpart of the refused calls: an accepted attach sets this context's bit in the
        // texture record.
        EXPECT_TRUE(zvBitsTest(texture(static_cast<GLuint>(s.name))->usedBy, a->id));
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

// Different read and draw framebuffers: the generic target attaches to the
// draw framebuffer and answers for it, as GL does; the read framebuffer is
// reached by its own target.
TEST_F(FramebufferTest, GenericTargetIsTheDrawFramebuffer)
{
    const GLuint r = rbNames[0];
    // Two different objects, so that an attachment landing in the wrong one can be seen.
    zvStateBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, fbNames[0]);
    zvStateBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, fbNames[1]);
    zvStateFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_RENDERBUFFER_EXT, r);
    EXPECT_EQ(GLenum(GL_RENDERBUFFER_EXT), fb(fbNames[1])->color[1].type);
    EXPECT_EQ(r, fb(fbNames[1])->color[1].name);
    // The same point of the read framebuffer stays empty, which shows that the generic target did
    // not write to both.
    EXPECT_EQ(0u, fb(fbNames[0])->color[1].type);
    EXPECT_EQ(GL_RENDERBUFFER_EXT, attachmentParameter(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT,
                                                       GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT));
    EXPECT_EQ(0, attachmentParameter(GL_READ_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT,
                                     GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT));
    // The reverse direction: colour 2 is filled through the read target, and the generic query
    // must then find it empty.
    zvStateFramebufferTexture2DEXT(GL_READ_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT2_EXT, GL_TEXTURE_2D, kTex2D, 0);
    EXPECT_EQ(GLint(kTex2D), attachmentParameter(GL_READ_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT2_EXT,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT));
    EXPECT_EQ(0, attachmentParameter(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT2_EXT,
                                     GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT));
    // Detaching through the draw target is visible through the generic one, because both reach the
    // same object.
    zvStateFramebufferRenderbufferEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_RENDERBUFFER_EXT, 0);
    EXPECT_EQ(0, attachmentParameter(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT,
                                     GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT));
    // Only the read framebuffer's status is set. The draw framebuffer, which the generic target
    // reports, stays undefined.
    zvStateSetFramebufferStatus(GL_READ_FRAMEBUFFER_EXT, GL_FRAMEBUFFER_COMPLETE_EXT);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE_EXT), fb(fbNames[0])->status);
    EXPECT_EQ(GLenum(ZV_FRAMEBUFFER_STATUS_UNDEFINED), zvStateCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT));
    // A value that is not a framebuffer target also yields undefined, and the check below shows
    // that no error is recorded for it.
    EXPECT_EQ(GLenum(ZV_FRAMEBUFFER_STATUS_UNDEFINED), zvStateCheckFramebufferStatusEXT(GL_TEXTURE_2D));
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

// A framebuffer bound in the current context, in the sharing context b and
// in the default context: deleting it unbinds it everywhere, with a warning
// per binding taken from another context, and frees it.
TEST_F(FramebufferTest, DeletingAFramebufferBoundInSharingContexts)
{
    const GLuint f = fbNames[0];
    zvStateSetCurrent(b);
    zvStateBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, f);
    // Moves the default context into a's shared record. This has to come before its bind, or f
    // would be looked up in the default context's own table.
    zvStateShareLists(defaultContext, a);
    zvStateSetCurrent(defaultContext);
    zvStateBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, f);
    zvStateSetCurrent(a);
    zvStateBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f);
    ZVFramebufferObject *obj = fb(f);
    // One reference from the table, one from b's draw binding, one from the default context's read
    // binding and two from a: 1 + 1 + 1 + 2 = 5.
    EXPECT_EQ(5u, zvObjectCount(obj));

    ZVLogCapture capture;
    // All five references go in this call, so obj must not be read after it.
    zvStateDeleteFramebuffersEXT(1, &f);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(nullptr, fb(f));
    EXPECT_FALSE(zvStateIsFramebufferEXT(f));
    for (ZVContext *c : {a, b, defaultContext}) {
        EXPECT_EQ(nullptr, c->framebufferobject.readFB);
        EXPECT_EQ(nullptr, c->framebufferobject.drawFB);
    }
    const std::vector<std::string> w = capture.warnings();
    // The two bindings of the current context are dropped without a message. The two others warn
    // once each: the read binding of context 0, which is the default context, and then the draw
    // binding of b.
    ASSERT_EQ(2u, w.size());
    EXPECT_NE(std::string::npos, w[0].find("deleting FBO being used as read buffer by another context 0"));
    EXPECT_NE(std::string::npos,
              w[1].find("deleting FBO being used as draw buffer by another context " + std::to_string(b->id)));
    // Names without a record and 0 are skipped.
    const GLuint others[] = {0, fbNames[1], 88};
    zvStateDeleteFramebuffersEXT(3, others);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // Skipping a name that has no record leaves it generated, so it is still in use.
    EXPECT_TRUE(zvStateIsFramebufferEXT(fbNames[1]));
}

// A renderbuffer bound and attached in two sharing contexts: the deletion
// unbinds it and detaches it from every framebuffer those contexts bind.
TEST_F(FramebufferTest, DeletingARenderbufferBoundInSharingContexts)
{
    const GLuint r = rbNames[0];
    zvStateBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbNames[0]);
    zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, r);
    zvStateFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, r);
    zvStateFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, r);
    // A different renderbuffer on the same framebuffer serves as the control: deleting r must
    // leave this point alone.
    zvStateFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, rbNames[1]);
    zvStateSetCurrent(b);
    zvStateBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, fbNames[1]);
    zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, r);
    zvStateFramebufferRenderbufferEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT7_EXT, GL_RENDERBUFFER_EXT, r);
    // Written straight into the records, so that the later return to undefined can only come from
    // the deletion.
    for (GLuint n : {fbNames[0], fbNames[1]})
        fb(n)->status = GL_FRAMEBUFFER_COMPLETE_EXT;

    ZVLogCapture capture;
    // b is current here, so a is the other context, the one the warning names.
    zvStateDeleteRenderbuffersEXT(1, &r);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(nullptr, rb(r));
    EXPECT_EQ(nullptr, a->framebufferobject.boundRenderbuffer);
    EXPECT_EQ(nullptr, b->framebufferobject.boundRenderbuffer);
    // r sits on two points of this framebuffer, and the deletion has to clear both rather than
    // stop at the first.
    EXPECT_EQ(0u, fb(fbNames[0])->color[0].type);
    EXPECT_EQ(0u, fb(fbNames[0])->depth.type);
    EXPECT_EQ(GLenum(GL_RENDERBUFFER_EXT), fb(fbNames[0])->stencil.type);  // another renderbuffer
    EXPECT_EQ(0u, fb(fbNames[1])->color[7].type);
    for (GLuint n : {fbNames[0], fbNames[1]})
        EXPECT_EQ(GLenum(ZV_FRAMEBUFFER_STATUS_UNDEFINED), fb(n)->status);
    // b's own binding goes silently; only the one taken from a is reported.
    ASSERT_EQ(1u, capture.warnings().size());
    EXPECT_NE(std::string::npos,
              capture.warnings()[0].find("deleting RBO being used by another context " + std::to_string(a->id)));
}

// A context that left the shared record keeps its binding: deleting the name
// there does not reach it, and the object lives on, detached, until the
// binding lets go.
TEST_F(FramebufferTest, ABindingOutlivesItsName)
{
    const GLuint f = fbNames[0];
    // c joins a's shared record, while lone gets a record of its own for c to move to.
    ZVContext *c = zvStateCreateContext(nullptr, 0, a);
    ZVContext *lone = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(c);
    zvStateBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f);
    zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rbNames[0]);
    zvStateSetCurrent(a);
    // Makes a a second user of f. That is why f stays in a's table when c leaves, while the
    // renderbuffer, which c alone used, does not.
    zvStateBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f);
    ZVFramebufferObject *obj = fb(f);
    zvStateShareLists(c, lone);  // c moves to lone's record
    EXPECT_EQ(obj, c->framebufferobject.drawFB);
    EXPECT_EQ(nullptr, rb(rbNames[0]));  // only c used it: the record let go
    // Fatal on failure because the flag is read through this pointer. The binding's reference
    // keeps the object alive after the table has dropped it.
    ASSERT_NE(nullptr, c->framebufferobject.boundRenderbuffer);
    EXPECT_TRUE(c->framebufferobject.boundRenderbuffer->detached);
    // a is current and c is no longer in its record, so the deletion clears a's bindings and
    // leaves c's in place.
    zvStateDeleteFramebuffersEXT(1, &f);
    EXPECT_EQ(nullptr, a->framebufferobject.drawFB);
    EXPECT_EQ(obj, c->framebufferobject.drawFB);
    EXPECT_TRUE(obj->detached);
    // The references left are c's read and draw bindings; the table's and a's two are gone.
    EXPECT_EQ(2u, zvObjectCount(obj));
    // Switching to c binds the object's name; destroying c frees it.
    rec.clear();
    zvStateSwitchContext(a, c);
    // A single call with the generic target is enough because c reads and draws the same object.
    // The names sent are the hwids, which still equal the generated names.
    EXPECT_EQ((std::vector<std::string>{"BindFramebufferEXT(0x8d40," + std::to_string(f) + ")",
                                        "BindRenderbufferEXT(0x8d41," + std::to_string(rbNames[0]) + ")"}),
              framebufferCalls());
    zvStateDestroyContext(c);
    zvStateDestroyContext(lone);
}

// The switch compares the bindings with those the real GL holds: the calls
// for what differs, nothing when equal or when the real GL already holds
// the target's. The objects keep their own draw and read buffers; the
// window-system ones go out with the window-system framebuffer bound.
TEST_F(FramebufferTest, SwitchSendsTheBindingsThatDiffer)
{
    // Writes an enum the way the recorder logs it, so that expected calls can be built as text.
    auto hex = [](GLenum e) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%x", e);
        return std::string(buf);
    };
    auto bind = [&](GLenum target, GLuint name) {
        return "BindFramebufferEXT(" + hex(target) + "," + std::to_string(name) + ")";
    };
    using Calls = std::vector<std::string>;
    const GLuint f0 = fbNames[0], f1 = fbNames[1];
    rec.clear();
    zvStateSwitchContext(a, b);
    zvStateSwitchContext(b, a);
    // Neither context has bound anything, so the whole log must be empty, not only the calls of
    // this group.
    EXPECT_TRUE(calls().empty());

    // b's calls do not reach the real GL, which holds a's bindings.
    zvStateSetCurrent(b);
    zvStateBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f0);
    zvStateDrawBuffer(GL_COLOR_ATTACHMENT2_EXT);
    rec.clear();
    zvStateSwitchContext(a, b);
    // Read and draw share f0, so one generic bind covers both. Attachment 2 as draw buffer is not
    // sent, because it belongs to the object and not to the context.
    EXPECT_EQ(Calls{bind(GL_FRAMEBUFFER_EXT, f0)}, calls());
    rec.clear();
    zvStateSwitchContext(a, b);  // the real GL holds b's bindings already
    EXPECT_EQ(Calls{}, calls());
    rec.clear();
    zvStateSwitchContext(b, a);  // back to the window-system framebuffer of a
    EXPECT_EQ(Calls{bind(GL_FRAMEBUFFER_EXT, 0)}, calls());

    // b was made current above and still is, so this bind changes b's read framebuffer even though
    // the last switch went to a.
    zvStateBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, f1);
    fb(f0)->hwid = 70;  // a name the real GL gave at a resync
    rec.clear();
    zvStateSwitchContext(a, b);
    // Draw and read now differ, so each target gets its own call. The draw call carries the hwid
    // 70 and not the name of f0.
    EXPECT_EQ((Calls{bind(GL_DRAW_FRAMEBUFFER_EXT, 70), bind(GL_READ_FRAMEBUFFER_EXT, f1)}), calls());

    // Only the renderbuffer differs.
    zvStateSetCurrent(a);
    // Gives a the same two framebuffers as b, so that the renderbuffer is the only difference
    // left.
    zvStateBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, f0);
    zvStateBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, f1);
    zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rbNames[0]);
    rec.clear();
    zvStateSwitchContext(a, b);
    // b has no renderbuffer bound, so the switch sends 0; the switch back sends a's name again.
    EXPECT_EQ(Calls{"BindRenderbufferEXT(0x8d41,0)"}, calls());
    rec.clear();
    zvStateSwitchContext(b, a);
    EXPECT_EQ(Calls{"BindRenderbufferEXT(0x8d41," + std::to_string(rbNames[0]) + ")"}, calls());

    // Only the draw binding differs; then a window-system draw buffer for a
    // target that draws into an object: the object is unbound around it.
    zvStateBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0);
    // Without this the renderbuffer would differ as well and add a second call to the log.
    zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    rec.clear();
    zvStateSwitchContext(a, b);
    EXPECT_EQ(Calls{bind(GL_DRAW_FRAMEBUFFER_EXT, 70)}, calls());
    zvStateSwitchContext(b, a);
    // a has no draw framebuffer now, so this sets its window-system draw buffer, while that of b
    // is still GL_BACK.
    zvStateDrawBuffer(GL_FRONT);
    rec.clear();
    zvStateSwitchContext(a, b);
    // DrawBuffer acts on whatever is bound, so sending 0x405, GL_BACK, with hwid 70 bound would
    // address the object instead. Hence the detour: bind 70, bind 0, send the buffer, bind 70
    // again.
    EXPECT_EQ((Calls{bind(GL_DRAW_FRAMEBUFFER_EXT, 70), bind(GL_DRAW_FRAMEBUFFER_EXT, 0), "DrawBuffer(0x405)",
                     bind(GL_DRAW_FRAMEBUFFER_EXT, 70)}),
              framebufferCalls());
}

// With the shared record's resync flag, the switch re-creates every object
// under new names, attaches every point it can find, and binds the target
// context's objects without comparing.
TEST_F(FramebufferTest, ResyncRecreatesEveryObject)
{
    // Three renderbuffers for three outcomes: sized has storage to restore, bare has a record but
    // no storage, and gone is deleted while the framebuffer still names it.
    const GLuint f = fbNames[0], sized = rbNames[0], bare = rbNames[1], gone = rbNames[2];
    zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, sized);
    zvStateRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, 16, 8);
    zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, gone);
    // Bound last, so bare is the renderbuffer a keeps bound; the switch back at the end of the
    // test expects it.
    zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, bare);
    zvStateBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f);
    const GLenum FB = GL_FRAMEBUFFER_EXT, C0 = GL_COLOR_ATTACHMENT0_EXT;
    zvStateFramebufferRenderbufferEXT(FB, C0, GL_RENDERBUFFER_EXT, sized);
    zvStateFramebufferTexture2DEXT(FB, C0 + 1, GL_TEXTURE_2D, kTex2D, 1);
    zvStateFramebufferTexture2DEXT(FB, C0 + 2, GL_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB, kTexCube, 0);
    zvStateFramebufferTexture3DEXT(FB, C0 + 3, GL_TEXTURE_3D, kTex3D, 2, 7);
    zvStateFramebufferTexture1DEXT(FB, C0 + 4, GL_TEXTURE_1D, kTex1D, 0);
    zvStateFramebufferTexture2DEXT(FB, C0 + 5, GL_TEXTURE_RECTANGLE_NV, kTexRect, 0);
    zvStateFramebufferRenderbufferEXT(FB, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, gone);
    zvStateFramebufferTexture2DEXT(FB, GL_STENCIL_ATTACHMENT_EXT, GL_TEXTURE_2D, kTex2D, 0);
    // These go into the framebuffer object. The resync must send them again, because a re-created
    // object starts with default buffers.
    zvStateDrawBuffer(C0 + 1);
    zvStateReadBuffer(C0 + 2);
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    // Stale names: a renderbuffer deleted while the framebuffer was not
    // bound, a texture whose record went.
    zvStateBindFramebufferEXT(FB, 0);
    // Deletion detaches only from framebuffers that are bound, so with f unbound its depth point
    // keeps the dead name.
    zvStateDeleteRenderbuffersEXT(1, &gone);
    // Removes the record directly, so colour 1 and stencil of f go on naming a texture that cannot
    // be found.
    zvHashtableDelete(a->shared->textureTable, kTex2D, zvStateDeleteTextureCallback);
    zvStateBindFramebufferEXT(FB, f);
    zvStateSetCurrent(b);
    // b differs from a in two ways: it binds sized instead of bare, and it has f for reading only.
    zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, sized);
    zvStateBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, f);

    GLuint next = 200;
    // Stands in for the driver by writing a name through the pointer in the second argument.
    // Counting from 200 gives each re-created object a name unlike its old one.
    auto gen = [&next](const zvtest::RecordedCall &c) { *reinterpret_cast<GLuint *>(c.args[1].asPointer()) = next++; };
    rec.setHook(ZV_SLOT_GenRenderbuffersEXT, gen);
    rec.setHook(ZV_SLOT_GenFramebuffersEXT, gen);
    a->shared->fboResyncNeeded = GL_TRUE;
    ZVLogCapture capture;
    rec.clear();
    zvStateSwitchContext(a, b);
    EXPECT_FALSE(a->shared->fboResyncNeeded);
    // The two renderbuffers may be visited in either order, hence the set. The framebuffer comes
    // after both and gets 202, since its attachments need their new names first.
    const GLuint sizedHw = rb(sized)->hwid, bareHw = rb(bare)->hwid, fHw = fb(f)->hwid;
    EXPECT_EQ(std::set<GLuint>({200, 201}), std::set<GLuint>({sizedHw, bareHw}));
    EXPECT_EQ(202u, fHw);
    auto n = [](GLuint v) { return std::to_string(v); };
    std::vector<std::string> want;
    // Follows the order in which names were handed out, so the expected log fits whichever
    // renderbuffer came first. Only sized is bound and given storage, as bare has none to restore.
    for (GLuint hw : {GLuint(200), GLuint(201)}) {
        // Stops where the pointer value begins, since that address differs from run to run. This
        // is why the comparison below matches beginnings only.
        want.push_back("GenRenderbuffersEXT(1,0x" );
        if (hw == sizedHw) {
            want.push_back("BindRenderbufferEXT(0x8d41," + n(hw) + ")");
            want.push_back("RenderbufferStorageEXT(0x8d41,0x8058,16,8)");
        }
    }
    want.push_back("GenFramebuffersEXT(1,0x");
    want.push_back("BindFramebufferEXT(0x8d40," + n(fHw) + ")");
    // Colour 1, depth and stencil are absent from the expected calls, as the objects they name
    // cannot be found. Textures go out with their hwid, so the cube map is 142, and renderbuffers
    // with the name just generated.
    want.push_back("FramebufferRenderbufferEXT(0x8d40,0x8ce0,0x8d41," + n(sizedHw) + ")");
    want.push_back("FramebufferTexture2DEXT(0x8d40,0x8ce2,0x8519," + n(kTexCube + 100) + ",0)");
    want.push_back("FramebufferTexture3DEXT(0x8d40,0x8ce3,0x806f," + n(kTex3D + 100) + ",2,7)");
    want.push_back("FramebufferTexture1DEXT(0x8d40,0x8ce4,0xde0," + n(kTex1D + 100) + ",0)");
    want.push_back("FramebufferTexture2DEXT(0x8d40,0x8ce5,0x84f5," + n(kTexRect + 100) + ",0)");
    want.push_back("DrawBuffer(0x8ce1)");  // the object's own buffers, while it is bound
    want.push_back("ReadBuffer(0x8ce2)");
    // b draws to the window system and reads from f: 0x8ca9 is the draw target and 0x8ca8 the read
    // target.
    want.push_back("BindFramebufferEXT(0x8ca9,0)");
    want.push_back("BindFramebufferEXT(0x8ca8," + n(fHw) + ")");
    want.push_back("BindRenderbufferEXT(0x8d41," + n(sizedHw) + ")");
    const std::vector<std::string> got = calls();
    // Fatal on failure because the loop below indexes got by the length of want.
    ASSERT_EQ(want.size(), got.size()) << ::testing::PrintToString(got);
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(0u, got[i].rfind(want[i], 0)) << got[i] << " / " << want[i];
    EXPECT_TRUE(capture.warned("Unknown renderbuffer id " + n(gone)));
    // Two warnings, because the missing texture was attached at two points, colour 1 and stencil.
    EXPECT_EQ(2u, capture.count(ZV_LOG_WARNING, "Unknown texture id " + n(kTex2D)));

    // The flag is spent, and the real GL holds b's bindings.
    rec.clear();
    zvStateSwitchContext(a, b);
    EXPECT_EQ(0u, framebufferCalls().size());
    rec.clear();
    zvStateSwitchContext(b, a);
    // Both contexts read from f, so only the draw binding and the renderbuffer change. Both calls
    // use the new names.
    EXPECT_EQ((std::vector<std::string>{"BindFramebufferEXT(0x8ca9," + n(fHw) + ")",
                                        "BindRenderbufferEXT(0x8d41," + n(bareHw) + ")"}),
              framebufferCalls());
}

// A context made in a record whose resync is pending leaves it pending; a
// new record starts without one.
TEST_F(FramebufferTest, CreatingAContextKeepsAPendingResync)
{
    a->shared->fboResyncNeeded = GL_TRUE;
    ZVContext *c = zvStateCreateContext(nullptr, 0, a);
    EXPECT_TRUE(a->shared->fboResyncNeeded);
    ZVContext *lone = zvStateCreateContext(nullptr, 0, nullptr);
    // lone was created without a context to share with, so it has a record of its own and the flag
    // in a's does not carry over.
    EXPECT_FALSE(lone->shared->fboResyncNeeded);
    rec.clear();
    // The switch to c does the pending work, and the flag clears in the record that a and c share.
    zvStateSwitchContext(a, c);
    EXPECT_FALSE(a->shared->fboResyncNeeded);
    zvStateDestroyContext(c);
    zvStateDestroyContext(lone);
}

// The disable step puts the real GL on framebuffer 0 with the window-system buffers, and the
// reenable step brings the tracked bindings back. The two numbers are the draw and read
// framebuffers to use where the context has no object bound.
TEST_F(FramebufferTest, DisableAndReenableAroundAMakeCurrent)
{
    zvStateBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, fbNames[0]);
    zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rbNames[0]);
    zvStateDrawBuffer(GL_COLOR_ATTACHMENT1_EXT);
    // Written directly so that the window-system read buffer differs from the draw buffer; the log
    // then shows 0x404 for reading and 0x405 for drawing.
    a->buffer.readBuffer = GL_FRONT;
    rec.clear();
    zvStateFramebufferObjectDisableHW(a, 0, 9);
    // Both targets go to 0: draw because an object is bound there, read because the number given
    // for it is 9 and not 0.
    EXPECT_EQ((std::vector<std::string>{"BindFramebufferEXT(0x8ca9,0)", "BindFramebufferEXT(0x8ca8,0)",
                                        "DrawBuffer(0x405)", "ReadBuffer(0x404)", "BindRenderbufferEXT(0x8d41,0)"}),
              calls());
    rec.clear();
    zvStateFramebufferObjectReenableHW(nullptr, a, 5, 9);
    const std::string f = std::to_string(fbNames[0]);
    // Draw has an object, so its name is sent and the 5 is not used. Read has none, so 9 is bound
    // instead, and its read buffer is 0x8ce0, colour attachment 0, rather than the window-system
    // GL_FRONT.
    EXPECT_EQ((std::vector<std::string>{"BindFramebufferEXT(0x8ca9," + f + ")", "BindFramebufferEXT(0x8ca8,9)",
                                        "DrawBuffer(0x8ce1)", "ReadBuffer(0x8ce0)",
                                        "BindRenderbufferEXT(0x8d41," + std::to_string(rbNames[0]) + ")"}),
              calls());
    rec.clear();
    // b has no objects bound and both numbers are 0, so there is nothing to undo or restore and
    // neither call sends anything.
    zvStateFramebufferObjectDisableHW(b, 0, 0);
    zvStateFramebufferObjectReenableHW(a, b, 0, 0);
    EXPECT_TRUE(calls().empty());
}
