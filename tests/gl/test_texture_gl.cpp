// The texture group switched and diffed into Mesa: bindings per unit,
// object parameters, environment and coordinate generation compared with
// Mesa's own answers; a second identical switch or diff sends nothing.
#include "mesa_group_test.h"

#include <cstring>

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
        zvStateMatrixMode(seed % 2 ? GL_TEXTURE : GL_MODELVIEW);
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
    zvStateSetCurrent(nullptr);
    zvStateMakeCurrent(a);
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
    zvStateSetCurrent(nullptr);
    zvStateMakeCurrent(mirror);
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
