// The texture group switched and diffed into Mesa: bindings per unit,
// object parameters, environment and coordinate generation compared with
// Mesa's own answers; a second identical switch or diff sends nothing.
#include "mesa_group_test.h"

#include "scene.h"

#include <cstring>
#include <set>
#include <utility>

namespace {

class TextureGL : public MesaGroupTest {
protected:
    using GetTexParameteriv = void (*)(GLenum, GLenum, GLint *);
    using GetTexParameterfv = void (*)(GLenum, GLenum, GLfloat *);
    using GetTexEnviv = void (*)(GLenum, GLenum, GLint *);
    using GetTexEnvfv = void (*)(GLenum, GLenum, GLfloat *);
    using GetTexGeniv = void (*)(GLenum, GLenum, GLint *);
    using GetTexGenfv = void (*)(GLenum, GLenum, GLfloat *);

    void SetUp() override
    {
        MesaGroupTest::SetUp();
        getTexParameteriv = reinterpret_cast<GetTexParameteriv>(MesaGL::proc("glGetTexParameteriv"));
        getTexParameterfv = reinterpret_cast<GetTexParameterfv>(MesaGL::proc("glGetTexParameterfv"));
        getTexEnviv = reinterpret_cast<GetTexEnviv>(MesaGL::proc("glGetTexEnviv"));
        getTexEnvfv = reinterpret_cast<GetTexEnvfv>(MesaGL::proc("glGetTexEnvfv"));
        getTexGeniv = reinterpret_cast<GetTexGeniv>(MesaGL::proc("glGetTexGeniv"));
        getTexGenfv = reinterpret_cast<GetTexGenfv>(MesaGL::proc("glGetTexGenfv"));
        mesa.GenTextures(4, hw);
        for (GLuint h : hw) {
            mesa.BindTexture(GL_TEXTURE_2D, h);
            const GLubyte texel[4] = {200, 100, 50, 255};
            mesa.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        }
        mesa.BindTexture(GL_TEXTURE_2D, 0);
    }

    // A context of the shared record, narrowed to the texture extensions
    // Mesa offers.
    ZVContext *newContext(ZVContext *share)
    {
        ZVContext *c = zvStateCreateContext(nullptr, 0, share);
        ZVExtensionState &x = c->extensions;
        x.ARB_shadow_ambient = gl.hasExtension("GL_ARB_shadow_ambient");
        x.EXT_texture_filter_anisotropic = gl.hasExtension("GL_EXT_texture_filter_anisotropic");
        x.SGIS_generate_mipmap = gl.hasExtension("GL_SGIS_generate_mipmap");
        x.NV_texture_rectangle = gl.hasExtension("GL_NV_texture_rectangle");
        return c;
    }

    // Sets c's texture state from a seed through the tracker's entry points,
    // so that two seeds differ in every member: textures on units 0 and 1,
    // their parameters, each unit's environment and coordinate generation.
    void apply(ZVContext *c, int seed)
    {
        zvStateSetCurrent(c);
        const GLenum wraps[] = {GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT_ARB, GL_REPEAT};
        const GLenum modes[] = {GL_REPLACE, GL_DECAL, GL_ADD};
        const GLenum gens[] = {GL_OBJECT_LINEAR, GL_SPHERE_MAP, GL_EYE_LINEAR};
        zvStateMatrixMode(GL_MODELVIEW);
        zvStateTranslatef(0.0f, float(seed), 0.0f);
        for (GLuint u = 0; u < 2; u++) {
            zvStateActiveTextureARB(GL_TEXTURE0_ARB + u);
            const GLuint name = 1 + u + 2 * GLuint(seed % 2);
            zvStateBindTexture(GL_TEXTURE_2D, name);
            zvStateTextureGet(GL_TEXTURE_2D, name)->hwid = hw[name - 1];
            c->texture.unit[u].enable2D = GLboolean((seed + u) % 2);
            c->texture.unit[u].texGenEnable[0] = GLboolean((seed + u + 1) % 2);
            zvStateMark(stateBits->texture.enableBit[u], stateBits->texture.dirty, c);
            zvStateTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, seed % 2 ? GL_NEAREST : GL_LINEAR);
            zvStateTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(wraps[(seed + u) % 3]));
            const GLfloat border[4] = {0.25f * float(seed % 4), 0.5f, 0.0f, 1.0f};
            zvStateTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
            zvStateTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(modes[(seed + u) % 3]));
            const GLfloat color[4] = {0.1f * float(seed + 1), 0.2f, 0.3f * float(u), 1.0f};
            zvStateTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
            zvStateTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GLint(gens[(seed + u) % 3]));
            const GLfloat plane[4] = {1.0f, float(seed), float(u), 2.0f};
            zvStateTexGenfv(GL_S, GL_OBJECT_PLANE, plane);
            zvStateTexGenfv(GL_T, GL_EYE_PLANE, plane);
        }
        zvStateActiveTextureARB(GL_TEXTURE0_ARB + GLenum(seed % 2));
        // The records are set while Mesa holds another context's state, so
        // what reaches Mesa is what the switches into the first context send
        // (and refill): its matrix mode differs from a fresh context's.
        zvStateMatrixMode(seed % 2 ? GL_MODELVIEW : GL_TEXTURE);
        ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    }

    // What Mesa holds equals c's records on units 0 and 1, and Mesa is left
    // on c's active unit.
    void expectMesaHolds(const ZVContext *c)
    {
        for (GLuint u = 0; u < 2; u++) {
            SCOPED_TRACE(u);
            mesa.ActiveTextureARB(GL_TEXTURE0_ARB + u);
            const ZVTextureUnit &t = c->texture.unit[u];
            EXPECT_EQ(GLint(t.bound2D->hwid), integer(GL_TEXTURE_BINDING_2D));
            EXPECT_EQ(t.enable2D != 0, enabled(GL_TEXTURE_2D));
            EXPECT_EQ(t.texGenEnable[0] != 0, enabled(GL_TEXTURE_GEN_S));
            GLint iv[4] = {};
            GLfloat fv[4] = {};
            getTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, iv);
            EXPECT_EQ(GLint(t.bound2D->minFilter), iv[0]);
            getTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, iv);
            EXPECT_EQ(GLint(t.bound2D->wrapS), iv[0]);
            getTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, fv);
            EXPECT_EQ(0, std::memcmp(t.bound2D->borderColor, fv, sizeof fv));
            getTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, iv);
            EXPECT_EQ(GLint(t.envMode), iv[0]);
            getTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, fv);
            EXPECT_EQ(0, std::memcmp(t.envColor, fv, sizeof fv));
            getTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, iv);
            EXPECT_EQ(GLint(t.genMode[0]), iv[0]);
            getTexGenfv(GL_S, GL_OBJECT_PLANE, fv);
            EXPECT_EQ(0, std::memcmp(t.objectPlane[0], fv, sizeof fv));
            getTexGenfv(GL_T, GL_EYE_PLANE, fv);
            for (int k = 0; k < 4; k++)
                EXPECT_NEAR(t.eyePlane[1][k], fv[k], 1e-6f) << k;
        }
        mesa.ActiveTextureARB(GL_TEXTURE0_ARB + c->texture.activeUnit);
        EXPECT_EQ(GLint(GL_TEXTURE0_ARB + c->texture.activeUnit), integer(GL_ACTIVE_TEXTURE_ARB));
        EXPECT_EQ(GLint(c->transform.matrixMode), integer(GL_MATRIX_MODE));
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    }

    // Mesa takes c's state by a switch from the default context.
    void startOn(ZVContext *c)
    {
        zvStateSetCurrent(nullptr);
        zvStateMakeCurrent(c);
    }

    // c binds `name` (Mesa's hw[index]) to GL_TEXTURE_2D on unit 0, its
    // target enabled or not, the calls reaching the tracker alone.
    void bind2D(ZVContext *c, GLuint name, int index, bool enable)
    {
        zvStateSetCurrent(c);
        zvStateBindTexture(GL_TEXTURE_2D, name);
        zvStateTextureGet(GL_TEXTURE_2D, name)->hwid = hw[index];
        c->texture.unit[0].enable2D = enable;
        zvStateMark(stateBits->texture.enableBit[0], stateBits->texture.dirty, c);
    }

    GetTexParameteriv getTexParameteriv = nullptr;
    GetTexParameterfv getTexParameterfv = nullptr;
    GetTexEnviv getTexEnviv = nullptr;
    GetTexEnvfv getTexEnvfv = nullptr;
    GetTexGeniv getTexGeniv = nullptr;
    GetTexGenfv getTexGenfv = nullptr;
    GLuint hw[4] = {};
};

}  // namespace

TEST_F(TextureGL, SwitchBringsMesaToEachContext)
{
    ZVContext *a = newContext(nullptr);
    ZVContext *b = newContext(a);
    apply(a, 0);
    apply(b, 1);
    // The objects' parameters reach Mesa through the resync of the shared
    // objects, which the switch runs once when asked.
    a->shared->texResyncNeeded = GL_TRUE;
    startOn(a);
    expectMesaHolds(a);
    EXPECT_FALSE(a->shared->texResyncNeeded);
    counting.reset();
    zvStateMakeCurrent(b);
    expectMesaHolds(b);
    // Both units' names differ; the objects are not sent again.
    EXPECT_EQ(2u, counting.count(ZV_SLOT_BindTexture));
    EXPECT_EQ(0u, counting.count(ZV_SLOT_TexParameteri));
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    counting.reset();
    zvStateSwitchContext(b, a);
    EXPECT_EQ(0u, counting.total());
}

TEST_F(TextureGL, DiffMakesTheMirrorEqualTheTarget)
{
    ZVContext *mirror = newContext(nullptr);
    ZVContext *b = newContext(mirror);
    startOn(mirror);
    apply(b, 1);
    zvStateDiffContext(mirror, b);
    expectMesaHolds(b);
    for (GLuint u = 0; u < 2; u++) {
        const ZVTextureUnit &m = mirror->texture.unit[u];
        const ZVTextureUnit &t = b->texture.unit[u];
        EXPECT_EQ(t.bound2D, m.bound2D);
        EXPECT_EQ(0, std::memcmp(&m.enable1D, &t.enable1D, offsetof(ZVTextureUnit, savedObjects) -
                                                              offsetof(ZVTextureUnit, enable1D)));
    }
    EXPECT_EQ(b->texture.activeUnit, mirror->texture.activeUnit);
    counting.reset();
    zvStateDiffContext(mirror, b);
    EXPECT_EQ(0u, counting.total());
}

// A level whose texels the tracker holds goes to Mesa under the default
// unpack state, past the unpack buffer that the mirror (the program) has
// bound and whatever pixel store it set; afterwards Mesa has the mirror's
// unpack state and buffer again.
TEST_F(TextureGL, LevelTexelsGoOutUnderTheDefaultUnpackState)
{
    ZVContext *mirror = newContext(nullptr);
    ZVContext *b = newContext(mirror);
    zvStateSetCurrent(nullptr);
    zvStateMakeCurrent(mirror);
    const std::pair<GLenum, GLint> store[] = {{GL_UNPACK_LSB_FIRST, 1}, {GL_UNPACK_SWAP_BYTES, 1},
                                              {GL_UNPACK_ROW_LENGTH, 7}, {GL_UNPACK_SKIP_PIXELS, 1},
                                              {GL_UNPACK_SKIP_ROWS, 1},  {GL_UNPACK_ALIGNMENT, 8}};
    GLuint unpack = 0;
    zvStateGenBuffersARB(1, &unpack);
    const GLubyte zeros[64] = {};
    zvStateBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, unpack);
    zvStateBufferDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, sizeof zeros, zeros, GL_STATIC_DRAW_ARB);
    mesa.BindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, unpack);
    mesa.BufferDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, sizeof zeros, zeros, GL_STATIC_DRAW_ARB);
    for (const auto &[pname, value] : store) {
        zvStatePixelStorei(pname, value);
        mesa.PixelStorei(pname, value);
    }
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());

    zvStateSetCurrent(b);
    zvStateBindTexture(GL_TEXTURE_2D, 7);
    ZVTextureObject *t = zvStateTextureGet(GL_TEXTURE_2D, 7);
    t->hwid = hw[3];
    b->texture.unit[0].enable2D = GL_TRUE;
    zvStateMark(stateBits->texture.enableBit[0], stateBits->texture.dirty, b);
    zvStateTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16, 4, 2, 0, GL_RGBA, GL_UNSIGNED_SHORT, nullptr);
    zvStateTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    GLushort texels[32];
    for (int i = 0; i < 32; i++)
        texels[i] = static_cast<GLushort>(0x0102 * (i + 1));
    t->level[0][0].pixels = static_cast<GLubyte *>(zvAlloc(sizeof texels));
    std::memcpy(t->level[0][0].pixels, texels, sizeof texels);
    ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());

    zvStateDiffContext(mirror, b);
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    using GetTexImage = void (*)(GLenum, GLint, GLenum, GLenum, GLvoid *);
    auto getTexImage = reinterpret_cast<GetTexImage>(MesaGL::proc("glGetTexImage"));
    ASSERT_EQ(GLint(hw[3]), integer(GL_TEXTURE_BINDING_2D));
    GLushort got[32] = {};
    getTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_SHORT, got);
    EXPECT_EQ(0, std::memcmp(texels, got, sizeof got));
    for (const auto &[pname, value] : store)
        EXPECT_EQ(value, integer(pname)) << std::hex << pname;
    EXPECT_EQ(GLint(unpack), integer(GL_PIXEL_UNPACK_BUFFER_BINDING));
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}

// The resync of the shared objects runs before the client and buffer-object
// groups: Mesa still has the source's pixel store and unpack buffer, which
// the levels are sent past, and afterwards the target's are brought in.
TEST_F(TextureGL, ResyncSendsLevelsPastTheSourcesUnpackState)
{
    ZVContext *a = newContext(nullptr);
    ZVContext *b = newContext(a);
    zvStateSetCurrent(a);
    const std::pair<GLenum, GLint> store[] = {{GL_UNPACK_LSB_FIRST, 1}, {GL_UNPACK_SWAP_BYTES, 1},
                                              {GL_UNPACK_ROW_LENGTH, 7}, {GL_UNPACK_SKIP_PIXELS, 1},
                                              {GL_UNPACK_SKIP_ROWS, 1},  {GL_UNPACK_ALIGNMENT, 8}};
    for (const auto &[pname, value] : store) {
        zvStatePixelStorei(pname, value);
        mesa.PixelStorei(pname, value);
    }
    GLuint unpack = 0;
    zvStateGenBuffersARB(1, &unpack);
    const GLubyte zeros[64] = {};
    mesa.BindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, unpack);
    mesa.BufferDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, sizeof zeros, zeros, GL_STATIC_DRAW_ARB);
    zvStateBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, unpack);
    zvStateBufferDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, sizeof zeros, zeros, GL_STATIC_DRAW_ARB);
    zvStateBindTexture(GL_TEXTURE_2D, 7);
    ZVTextureObject *t = zvStateTextureGet(GL_TEXTURE_2D, 7);
    t->hwid = hw[3];
    zvStateTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16, 4, 2, 0, GL_RGBA, GL_UNSIGNED_SHORT, nullptr);
    zvStateTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    GLushort texels[32];
    for (int i = 0; i < 32; i++)
        texels[i] = static_cast<GLushort>(0x0102 * (i + 1));
    t->level[0][0].pixels = static_cast<GLubyte *>(zvAlloc(sizeof texels));
    std::memcpy(t->level[0][0].pixels, texels, sizeof texels);
    a->shared->texResyncNeeded = GL_TRUE;
    zvStateMakeCurrent(b);
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    using GetTexImage = void (*)(GLenum, GLint, GLenum, GLenum, GLvoid *);
    auto getTexImage = reinterpret_cast<GetTexImage>(MesaGL::proc("glGetTexImage"));
    mesa.ActiveTextureARB(GL_TEXTURE0_ARB);
    mesa.BindTexture(GL_TEXTURE_2D, hw[3]);
    GLushort got[32] = {};
    getTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_SHORT, got);
    EXPECT_EQ(0, std::memcmp(texels, got, sizeof got));
    for (const auto &[pname, value] : store)
        EXPECT_EQ(pname == GL_UNPACK_ALIGNMENT ? 4 : 0, integer(pname)) << std::hex << pname;
    EXPECT_EQ(0, integer(GL_PIXEL_UNPACK_BUFFER_BINDING));
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}

// Levels defined through the tracker reach Mesa with the diff: the sizes,
// border and internal format Mesa reports per level equal the records.
TEST_F(TextureGL, DiffDefinesTheLevels)
{
    using GetLevel = void (*)(GLenum, GLint, GLenum, GLint *);
    auto getLevel = reinterpret_cast<GetLevel>(MesaGL::proc("glGetTexLevelParameteriv"));
    ZVContext *mirror = newContext(nullptr);
    ZVContext *b = newContext(mirror);
    startOn(mirror);
    zvStateSetCurrent(b);
    zvStateActiveTextureARB(GL_TEXTURE1_ARB);
    zvStateBindTexture(GL_TEXTURE_2D, 7);
    zvStateTextureGet(GL_TEXTURE_2D, 7)->hwid = hw[3];
    b->texture.unit[1].enable2D = GL_TRUE;
    zvStateMark(stateBits->texture.enableBit[1], stateBits->texture.dirty, b);
    zvStateTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    zvStateTexImage2D(GL_TEXTURE_2D, 1, GL_RGB8, 4, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    zvStateTexImage2D(GL_TEXTURE_2D, 2, GL_LUMINANCE8, 2, 1, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
    zvStateTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 2);
    ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    zvStateDiffContext(mirror, b);
    mesa.ActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_EQ(GLint(hw[3]), integer(GL_TEXTURE_BINDING_2D));
    for (GLint level = 0; level <= 2; level++) {
        SCOPED_TRACE(level);
        for (GLenum pname : {GL_TEXTURE_WIDTH, GL_TEXTURE_HEIGHT, GL_TEXTURE_BORDER, GL_TEXTURE_INTERNAL_FORMAT}) {
            GLint ours = -1, theirs = -2;
            zvStateGetTexLevelParameteriv(GL_TEXTURE_2D, level, pname, &ours);
            getLevel(GL_TEXTURE_2D, level, pname, &theirs);
            EXPECT_EQ(ours, theirs) << std::hex << pname;
        }
    }
    GLint maxLevel = 0;
    getTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    EXPECT_EQ(2, maxLevel);
    // The diff leaves Mesa's unpack state as it found it (the mirror's).
    EXPECT_EQ(4, integer(GL_UNPACK_ALIGNMENT));
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    counting.reset();
    zvStateDiffContext(mirror, b);
    EXPECT_EQ(0u, counting.total());
}

namespace {

// The rendered scene: two units, both texturing by generated coordinates,
// the second adding its texture to the first's modulated colour.
void applyTextureScene(const ZVDispatchTable &t, const GLuint names[2])
{
    const GLfloat objS[4] = {0.5f, 0.0f, 0.0f, 0.5f};
    const GLfloat objT[4] = {0.0f, 0.5f, 0.0f, 0.5f};
    const GLfloat eyeS[4] = {1.0f, 0.25f, 0.0f, 0.0f};
    const GLfloat eyeT[4] = {0.0f, 1.0f, 0.5f, 0.25f};
    t.ActiveTextureARB(GL_TEXTURE0_ARB);
    t.BindTexture(GL_TEXTURE_2D, names[0]);
    t.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    t.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    t.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    t.TexGenfv(GL_S, GL_OBJECT_PLANE, objS);
    t.TexGenfv(GL_T, GL_OBJECT_PLANE, objT);
    t.ActiveTextureARB(GL_TEXTURE1_ARB);
    t.BindTexture(GL_TEXTURE_2D, names[1]);
    t.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    t.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_ADD);
    t.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB);
    t.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_TEXTURE);
    t.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_ONE_MINUS_SRC_COLOR);
    t.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    t.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    // The eye planes are set under a rotated modelview.
    t.MatrixMode(GL_MODELVIEW);
    t.Rotatef(30.0f, 0.0f, 0.0f, 1.0f);
    t.TexGenfv(GL_S, GL_EYE_PLANE, eyeS);
    t.TexGenfv(GL_T, GL_EYE_PLANE, eyeT);
    t.LoadIdentity();
    t.ActiveTextureARB(GL_TEXTURE0_ARB);
}

// Other values of the same members.
void applyOtherScene(const ZVDispatchTable &t, const GLuint names[2])
{
    const GLfloat plane[4] = {3.0f, 1.0f, 0.0f, 0.0f};
    for (GLuint u = 0; u < 2; u++) {
        t.ActiveTextureARB(GL_TEXTURE0_ARB + u);
        t.BindTexture(GL_TEXTURE_2D, names[1 - u]);
        t.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        t.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        t.TexGenfv(GL_S, GL_OBJECT_PLANE, plane);
        t.TexGenfv(GL_T, GL_EYE_PLANE, plane);
    }
    t.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_SUBTRACT_ARB);
    t.MatrixMode(GL_PROJECTION);
}

// Two small textures of distinct texels, made on the current Mesa context.
void makeSceneTextures(const ZVDispatchTable &t, GLuint names[2])
{
    t.GenTextures(2, names);
    const GLubyte checker[16] = {255, 40, 40, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 40, 40, 255};
    const GLubyte ramp[16] = {0, 0, 200, 255, 0, 120, 0, 255, 60, 60, 60, 255, 0, 0, 0, 255};
    const GLubyte *texels[2] = {checker, ramp};
    for (int i = 0; i < 2; i++) {
        t.BindTexture(GL_TEXTURE_2D, names[i]);
        t.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        t.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        t.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels[i]);
    }
    t.BindTexture(GL_TEXTURE_2D, 0);
}

const GLenum kSceneEnables[] = {GL_TEXTURE_2D, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T};

void enableScene(const ZVDispatchTable &t, bool on)
{
    for (GLuint u = 0; u < 2; u++) {
        t.ActiveTextureARB(GL_TEXTURE0_ARB + u);
        for (GLenum cap : kSceneEnables)
            (on ? t.Enable : t.Disable)(cap);
    }
    t.ActiveTextureARB(GL_TEXTURE0_ARB);
}

void drawTextureScene(const ZVDispatchTable &t)
{
    t.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    t.Clear(GL_COLOR_BUFFER_BIT);
    t.Color4f(0.9f, 0.8f, 0.7f, 1.0f);
    t.Begin(GL_QUADS);
    t.Vertex2f(-0.9f, -0.9f);
    t.Vertex2f(0.9f, -0.9f);
    t.Vertex2f(0.9f, 0.9f);
    t.Vertex2f(-0.9f, 0.9f);
    t.End();
    t.Finish();
}

}  // namespace

TEST_F(TextureGL, SceneAfterASwitchEqualsTheSceneSetOnMesa)
{
    std::vector<uint8_t> reference;
    {
        MesaGL direct;
        ASSERT_TRUE(direct.ok()) << direct.error();
        GLuint names[2];
        makeSceneTextures(mesa, names);
        applyTextureScene(mesa, names);
        enableScene(mesa, true);
        drawTextureScene(mesa);
        ASSERT_EQ(GLenum(GL_NO_ERROR), direct.glError());
        reference = direct.readPixels();
    }
    ASSERT_TRUE(gl.makeCurrent());

    // The tracker's own setters, under the names of Mesa's.
    ZVDispatchTable tracker{};
    tracker.ActiveTextureARB = zvStateActiveTextureARB;
    tracker.BindTexture = zvStateBindTexture;
    tracker.TexEnvi = zvStateTexEnvi;
    tracker.TexGeni = zvStateTexGeni;
    tracker.TexGenfv = zvStateTexGenfv;
    tracker.MatrixMode = zvStateMatrixMode;
    tracker.Rotatef = zvStateRotatef;
    tracker.LoadIdentity = zvStateLoadIdentity;
    GLuint names[2];
    makeSceneTextures(mesa, names);

    // b takes the scene while current (its calls reach Mesa too), a other
    // values of the same members; the switch back to b brings the scene.
    ZVContext *a = newContext(nullptr);
    ZVContext *b = newContext(a);
    zvStateMakeCurrent(b);
    applyTextureScene(tracker, names);
    applyTextureScene(mesa, names);
    for (GLuint n : names)
        zvStateTextureGet(GL_TEXTURE_2D, n)->hwid = n;
    for (GLuint u = 0; u < 2; u++) {
        ZVTextureUnit &unit = b->texture.unit[u];
        unit.enable2D = unit.texGenEnable[0] = unit.texGenEnable[1] = GL_TRUE;
        zvStateMark(stateBits->texture.enableBit[u], stateBits->texture.dirty, b);
    }
    enableScene(mesa, true);

    zvStateMakeCurrent(a);
    applyOtherScene(tracker, names);
    applyOtherScene(mesa, names);
    enableScene(mesa, false);
    ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());

    zvStateMakeCurrent(b);
    drawTextureScene(mesa);
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    const std::vector<uint8_t> switched = gl.readPixels();
    const zvtest::ImageDiff d = zvtest::compareImages(reference, switched, gl.width(), 0);
    EXPECT_EQ(0, d.differing) << "first at " << d.firstX << "," << d.firstY << " delta " << d.maxDelta;
    // Both textures show: more than a handful of colours.
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < switched.size(); i += 4)
        colours.insert(uint32_t(switched[i]) << 24 | switched[i + 1] << 16 | switched[i + 2] << 8 | switched[i + 3]);
    EXPECT_GE(colours.size(), 4u);
}

// An eye plane sent into a context whose modelview stack is full: there is
// no room for a push, so the identity is loaded in place and the target's
// top loaded again; Mesa keeps the target's depth and top, and no error.
// The switch meets the full stack on both sides (b to a, then a to b), the
// diff on the target's.
TEST_F(TextureGL, EyePlanesIntoAFullModelviewStack)
{
    ZVDispatchTable tracker{};
    tracker.PushMatrix = zvStatePushMatrix;
    tracker.Translatef = zvStateTranslatef;
    tracker.TexGenfv = zvStateTexGenfv;
    auto fill = [](const ZVDispatchTable &t) {
        for (int i = 0; i < 31; i++)
            t.PushMatrix();
        t.Translatef(5, 6, 7);
        const GLfloat plane[4] = {1, 2, 3, 4};
        t.TexGenfv(GL_S, GL_EYE_PLANE, plane);
    };
    auto expectMesaHoldsTheStack = [&](const ZVContext *c, GLint depth) {
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
        EXPECT_EQ(depth, integer(GL_MODELVIEW_STACK_DEPTH));
        GLfloat m[16] = {};
        getFloatv(GL_MODELVIEW_MATRIX, m);
        EXPECT_EQ(0, std::memcmp(c->transform.modelViewStack.top, m, sizeof m));
        GLfloat fv[4] = {};
        getTexGenfv(GL_S, GL_EYE_PLANE, fv);
        for (int k = 0; k < 4; k++)
            EXPECT_NEAR(c->texture.unit[0].eyePlane[0][k], fv[k], 1e-6f) << k;
    };
    ZVContext *a = newContext(nullptr);
    ZVContext *b = newContext(a);
    startOn(a);
    zvStateMakeCurrent(b);
    fill(tracker);
    fill(mesa);
    ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    {
        SCOPED_TRACE("switch from the full stack");
        zvStateMakeCurrent(a);
        expectMesaHoldsTheStack(a, 1);
    }
    {
        SCOPED_TRACE("switch into the full stack");
        zvStateMakeCurrent(b);
        expectMesaHoldsTheStack(b, 32);
        EXPECT_EQ(5.0f, b->transform.modelViewStack.top->m30);
    }
    {
        SCOPED_TRACE("diff into the full stack");
        ZVContext *mirror = newContext(nullptr);
        zvStateMakeCurrent(mirror);
        ASSERT_EQ(1, integer(GL_MODELVIEW_STACK_DEPTH));
        ZVContext *d = newContext(nullptr);
        zvStateSetCurrent(d);
        fill(tracker);
        zvStateDiffContext(mirror, d);
        expectMesaHoldsTheStack(d, 32);
    }
}

// The level-of-detail bias of a unit is switched as the diff sends it.
TEST_F(TextureGL, SwitchSendsTheLodBias)
{
    ZVContext *a = newContext(nullptr);
    ZVContext *b = newContext(a);
    startOn(a);
    zvStateTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 2.0f);
    mesa.TexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 2.0f);
    ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    zvStateMakeCurrent(b);
    GLfloat bias = -1;
    getTexEnvfv(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, &bias);
    EXPECT_EQ(0.0f, bias);
    zvStateMakeCurrent(a);
    getTexEnvfv(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, &bias);
    EXPECT_EQ(2.0f, bias);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}

// A resync asked for after switches that left the group clean still
// brings the shared objects' parameters to Mesa.
TEST_F(TextureGL, ResyncAfterCleanSwitches)
{
    ZVContext *a = newContext(nullptr);
    ZVContext *b = newContext(a);
    startOn(a);
    zvStateBindTexture(GL_TEXTURE_2D, 3);
    ZVTextureObject *t = zvStateTextureGet(GL_TEXTURE_2D, 3);
    t->hwid = hw[2];
    mesa.BindTexture(GL_TEXTURE_2D, hw[2]);
    zvStateMakeCurrent(b);
    zvStateBindTexture(GL_TEXTURE_2D, 3);
    mesa.BindTexture(GL_TEXTURE_2D, hw[2]);
    zvStateMakeCurrent(a);
    zvStateMakeCurrent(b);
    ASSERT_FALSE(zvBitsAny(stateBits->texture.dirty, a->bitId));
    // The record says GL_NEAREST, which Mesa's object (GL_NEAREST_MIPMAP_LINEAR) lacks.
    t->minFilter = GL_NEAREST;
    a->shared->texResyncNeeded = GL_TRUE;
    counting.reset();
    zvStateMakeCurrent(a);
    EXPECT_FALSE(a->shared->texResyncNeeded);
    EXPECT_LT(0u, counting.count(ZV_SLOT_TexParameteri));
    mesa.BindTexture(GL_TEXTURE_2D, hw[2]);
    GLint minFilter = 0;
    getTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(GLint(GL_NEAREST), minFilter);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}

// A binding the diff skipped while its target was disabled reaches Mesa
// once the target is enabled.
TEST_F(TextureGL, BindingMadeWhileDisabledFollowsTheEnable)
{
    ZVContext *mirror = newContext(nullptr);
    ZVContext *b = newContext(mirror);
    startOn(mirror);
    bind2D(b, 2, 1, false);
    mirror->extensions.ARB_fragment_program = mirror->extensions.NV_fragment_program = GL_FALSE;
    zvStateDiffContext(mirror, b);
    EXPECT_EQ(0, integer(GL_TEXTURE_BINDING_2D));
    b->texture.unit[0].enable2D = GL_TRUE;
    zvStateMark(stateBits->texture.enableBit[0], stateBits->texture.dirty, b);
    zvStateDiffContext(mirror, b);
    EXPECT_TRUE(enabled(GL_TEXTURE_2D));
    EXPECT_EQ(GLint(hw[1]), integer(GL_TEXTURE_BINDING_2D));
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}

// The diff binds a name the mirror's table lacked: the mirror's record of
// it carries the name Mesa now holds, so that a switch from the mirror to a
// context on the default texture binds it back.
TEST_F(TextureGL, MirrorRecordsTheNameMesaHolds)
{
    ZVContext *mirror = newContext(nullptr);
    ZVContext *b = newContext(nullptr);  // its own table
    ZVContext *c = newContext(mirror);
    startOn(mirror);
    bind2D(b, 6, 0, true);
    zvStateDiffContext(mirror, b);
    ASSERT_EQ(GLint(hw[0]), integer(GL_TEXTURE_BINDING_2D));
    EXPECT_EQ(hw[0], mirror->texture.unit[0].bound2D->hwid);
    zvStateSetCurrent(mirror);
    zvStateSwitchContext(mirror, c);
    EXPECT_EQ(0, integer(GL_TEXTURE_BINDING_2D));
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}

// The mirror has a record of the name the diff binds, standing for another
// Mesa texture: the bind is still sent, and the mirror records the texture
// Mesa now holds, so that switching to a context on the mirror's own
// record binds that back; a second diff sends nothing.
TEST_F(TextureGL, MirrorsOtherRecordOfTheNameIsBoundBack)
{
    for (GLuint mirrorName : {6u, 0u}) {  // the mirror on its own record of the name, or on its default
        SCOPED_TRACE(mirrorName);
        mesa.BindTexture(GL_TEXTURE_2D, 0);  // as the default context has it
        ZVContext *mirror = newContext(nullptr);
        ZVContext *b = newContext(nullptr);  // its own table
        ZVContext *c = newContext(mirror);
        bind2D(mirror, 6, 1, true);
        if (!mirrorName)
            zvStateBindTexture(GL_TEXTURE_2D, 0);
        bind2D(c, 6, 1, true);  // marks the binding for the mirror too
        startOn(mirror);
        ASSERT_EQ(GLint(mirrorName ? hw[1] : 0), integer(GL_TEXTURE_BINDING_2D));
        bind2D(b, 6, 0, true);
        zvStateDiffContext(mirror, b);
        EXPECT_EQ(GLint(hw[0]), integer(GL_TEXTURE_BINDING_2D));
        EXPECT_EQ(hw[0], mirror->texture.unit[0].bound2D->hwid);
        EXPECT_EQ(6u, mirror->texture.unit[0].bound2D->id);
        zvStateSetCurrent(mirror);
        EXPECT_EQ(hw[1], zvStateTextureGet(GL_TEXTURE_2D, 6)->hwid) << "the mirror's own record is left as it was";
        counting.reset();
        zvStateDiffContext(mirror, b);
        EXPECT_EQ(0u, counting.count(ZV_SLOT_BindTexture));
        zvStateSwitchContext(mirror, c);
        EXPECT_EQ(GLint(hw[1]), integer(GL_TEXTURE_BINDING_2D));
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    }
}

// Rectangle textures start with the filter and wraps GL gives them, refuse
// the repeating wraps and the mipmap filters as GL does, and go through a
// resync without an error on Mesa.
TEST_F(TextureGL, RectangleTextureDefaultsAndRefusals)
{
    ASSERT_TRUE(gl.hasExtension("GL_NV_texture_rectangle") || gl.hasExtension("GL_ARB_texture_rectangle"));
    ZVContext *a = newContext(nullptr);
    ZVExtensionState &x = a->extensions;
    x.NV_texture_rectangle = GL_TRUE;
    x.ARB_texture_border_clamp = gl.hasExtension("GL_ARB_texture_border_clamp");
    x.ARB_texture_mirrored_repeat = gl.hasExtension("GL_ARB_texture_mirrored_repeat");
    x.ATI_texture_mirror_once = gl.hasExtension("GL_ATI_texture_mirror_once");
    startOn(a);
    GLuint real = 0;
    mesa.GenTextures(1, &real);
    const GLenum pnames[] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    auto expectSameParameters = [&] {
        for (GLenum pname : pnames) {
            GLint ours = -1, theirs = -2;
            zvStateGetTexParameteriv(GL_TEXTURE_RECTANGLE_NV, pname, &ours);
            getTexParameteriv(GL_TEXTURE_RECTANGLE_NV, pname, &theirs);
            EXPECT_EQ(theirs, ours) << std::hex << pname;
        }
    };
    for (GLuint name : {0u, 9u}) {
        SCOPED_TRACE(name);
        zvStateBindTexture(GL_TEXTURE_RECTANGLE_NV, name);
        mesa.BindTexture(GL_TEXTURE_RECTANGLE_NV, name ? real : 0);
        if (name)
            zvStateTextureGet(GL_TEXTURE_RECTANGLE_NV, name)->hwid = real;
        expectSameParameters();
    }
    struct Case {
        GLenum pname;
        GLenum value;
    };
    const Case cases[] = {
        {GL_TEXTURE_MIN_FILTER, GL_NEAREST},
        {GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST},
        {GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST},
        {GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR},
        {GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR},
        {GL_TEXTURE_MIN_FILTER, GL_LINEAR},
        {GL_TEXTURE_WRAP_S, GL_CLAMP},
        {GL_TEXTURE_WRAP_T, GL_REPEAT},
        {GL_TEXTURE_WRAP_R, GL_MIRRORED_REPEAT_ARB},
        {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER_ARB},
        {GL_TEXTURE_WRAP_T, GL_MIRROR_CLAMP_ATI},
        {GL_TEXTURE_WRAP_R, GL_MIRROR_CLAMP_TO_EDGE_ATI},
        {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.pname << " " << c.value);
        mesa.TexParameteri(GL_TEXTURE_RECTANGLE_NV, c.pname, GLint(c.value));
        const GLenum theirs = gl.glError();
        zvStateTexParameteri(GL_TEXTURE_RECTANGLE_NV, c.pname, GLint(c.value));
        EXPECT_EQ(theirs, zvStateGetError());
        expectSameParameters();
    }
    // A fresh record of another name, sent whole by the resync.
    zvStateBindTexture(GL_TEXTURE_RECTANGLE_NV, 10);
    GLuint other = 0;
    mesa.GenTextures(1, &other);
    zvStateTextureGet(GL_TEXTURE_RECTANGLE_NV, 10)->hwid = other;
    mesa.BindTexture(GL_TEXTURE_RECTANGLE_NV, other);
    ZVContext *b = newContext(a);
    b->extensions = a->extensions;
    a->shared->texResyncNeeded = GL_TRUE;
    zvStateMakeCurrent(b);
    EXPECT_FALSE(a->shared->texResyncNeeded);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    zvStateMakeCurrent(a);
    expectSameParameters();
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}
