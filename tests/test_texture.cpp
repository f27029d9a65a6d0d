// Texture objects and units: names, binding across targets, deletion across
// contexts, the lifetime of a record its table let go of, the active unit,
// and the name and hwid mapping.
#include "two_contexts.h"

#include "bit_checks.h"

#include <cstring>

namespace {

class TextureTest : public TwoContextsTest {
protected:
    static ZVTextureUnit &unit(ZVContext *c, int u) { return c->texture.unit[u]; }
    static ZVTextureObject *find(ZVContext *c, GLuint name)
    {
        return static_cast<ZVTextureObject *>(zvHashtableSearch(c->shared->textureTable, name));
    }
};

}  // namespace

TEST_F(TextureTest, ContextStartsOnItsDefaultObjects)
{
    const ZVTextureState &t = a->texture;
    EXPECT_EQ(13, t.maxLevel);  // 8192
    EXPECT_EQ(9, t.max3DLevel);
    EXPECT_EQ(12, t.maxCubeMapLevel);
    EXPECT_EQ(12, t.maxRectLevel);
    for (int u = 0; u < ZV_MAX_TEXTURE_UNITS; u++) {
        EXPECT_EQ(&a->texture.default2D, unit(a, u).bound2D);
        EXPECT_EQ(&a->texture.defaultRect, unit(a, u).boundRect);
        EXPECT_EQ(GLenum(GL_MODULATE), unit(a, u).envMode);
        EXPECT_EQ(GLenum(GL_SRC_ALPHA), unit(a, u).combineOperandRGB[2]);
        EXPECT_EQ(1.0f, unit(a, u).objectPlane[1][1]);
        EXPECT_EQ(0.0f, unit(a, u).eyePlane[2][2]);
    }
    const ZVTextureObject &d = t.defaultCubeMap;
    EXPECT_EQ(GLenum(GL_TEXTURE_CUBE_MAP_ARB), d.target);
    EXPECT_EQ(GLenum(GL_NEAREST_MIPMAP_LINEAR), d.minFilter);
    EXPECT_EQ(-1000.0f, d.minLod);
    EXPECT_EQ(1000, d.maxMipLevel);
    // The faces are made at their first use, with the initial descriptions.
    ZVTextureObject &cube = a->texture.defaultCubeMap;
    for (int f = 0; f < ZV_MAX_TEXTURE_FACES; f++) {
        EXPECT_EQ(nullptr, d.level[f]);
        const ZVTextureLevel *levels = zvTextureFace(&cube, f, a);
        ASSERT_NE(nullptr, levels);
        EXPECT_EQ(levels, d.level[f]);
        EXPECT_EQ(1, levels[13].internalFormat);
        EXPECT_EQ(0, levels[14].internalFormat);  // past maxLevel
        EXPECT_EQ(8, levels[0].componentSizes[4]);
    }
}

TEST_F(TextureTest, BindCreatesTheRecordAndFixesItsTarget)
{
    GLuint names[2] = {};
    zvStateGenTextures(2, names);
    EXPECT_FALSE(zvStateIsTexture(names[0]));
    zvStateBindTexture(GL_TEXTURE_2D, names[0]);
    EXPECT_TRUE(zvStateIsTexture(names[0]));
    ZVTextureObject *t = find(a, names[0]);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(t, unit(a, 0).bound2D);
    EXPECT_EQ(GLenum(GL_TEXTURE_2D), t->target);
    EXPECT_TRUE(zvBitsTest(t->usedBy, a->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->texture.bindingBit[0], a->id));

    // A name never generated is bound as well; 2D and rectangle bind alike.
    zvStateBindTexture(GL_TEXTURE_RECTANGLE_NV, names[0]);
    EXPECT_EQ(t, unit(a, 0).boundRect);
    zvStateBindTexture(GL_TEXTURE_2D, 77);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_TRUE(zvStateIsTexture(77));

    zvStateBindTexture(GL_TEXTURE_1D, names[0]);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_TRUE(logged("Attempt to bind a texture of different dimensions"));
    EXPECT_TRUE(logged("You called glBindTexture with a target of 0xde0, but the texture you wanted was target 0xde1"));
    EXPECT_EQ(&a->texture.default1D, unit(a, 0).bound1D);

    // A first bind with a bad target keeps that target in the new record.
    zvStateBindTexture(GL_PROXY_TEXTURE_2D, 40);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    EXPECT_EQ(GLenum(GL_PROXY_TEXTURE_2D), find(a, 40)->target);
    zvStateBindTexture(GL_TEXTURE_2D, 40);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
}

TEST_F(TextureTest, NameZeroNeedsTheTargetsExtension)
{
    a->extensions.ARB_texture_cube_map = GL_FALSE;
    a->extensions.NV_texture_rectangle = GL_FALSE;
    zvStateBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 0);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    EXPECT_TRUE(logged("Invalid target passed to glBindTexture: 34067"));
    zvStateBindTexture(GL_TEXTURE_RECTANGLE_NV, 0);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    zvStateBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 3);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(3u, unit(a, 0).boundCubeMap->id);
    zvStateBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(&a->texture.default2D, unit(a, 0).bound2D);
}

TEST_F(TextureTest, RejectedCallsChangeNothing)
{
    a->current.insideBeginEnd = GL_TRUE;
    zvStateBindTexture(GL_TEXTURE_2D, 5);
    zvStateActiveTextureARB(GL_TEXTURE1_ARB);
    a->current.insideBeginEnd = GL_FALSE;
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_TRUE(logged("glActiveTextureARB called in Begin/End"));
    EXPECT_FALSE(zvStateIsTexture(5));
    EXPECT_EQ(0u, a->texture.activeUnit);

    zvStateDeleteTextures(-1, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_TRUE(logged("Negative n passed to glDeleteTextures: -1"));

    zvStateActiveTextureARB(GL_TEXTURE0_ARB + 8);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_TRUE(logged("Bad texture unit passed to zvStateActiveTexture: 33992 (max is 8)"));
    EXPECT_EQ(0u, a->texture.activeUnit);
    a->extensions.ARB_multitexture = GL_FALSE;
    zvStateActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_TRUE(logged("glActiveTextureARB not available"));
    EXPECT_EQ(0u, a->texture.activeUnit);
}

TEST_F(TextureTest, ActiveUnitSelectsTheSlotAndTheTextureMatrixStack)
{
    zvStateMatrixMode(GL_TEXTURE);
    zvStateActiveTextureARB(GL_TEXTURE3_ARB);
    EXPECT_EQ(3u, a->texture.activeUnit);
    EXPECT_EQ(&a->transform.textureStack[3], a->transform.currentStack);
    zvStateBindTexture(GL_TEXTURE_3D, 9);
    EXPECT_EQ(9u, unit(a, 3).bound3D->id);
    EXPECT_EQ(&a->texture.default3D, unit(a, 0).bound3D);
    EXPECT_TRUE(zvtestAllBut(stateBits->texture.bindingBit[3], a->id));
}

TEST_F(TextureTest, DeleteUnbindsEveryContextThatBoundIt)
{
    zvStateBindTexture(GL_TEXTURE_2D, 6);
    zvStateActiveTextureARB(GL_TEXTURE2_ARB);
    zvStateBindTexture(GL_TEXTURE_2D, 6);
    zvStateSetCurrent(b);
    zvStateActiveTextureARB(GL_TEXTURE5_ARB);
    zvStateBindTexture(GL_TEXTURE_2D, 6);
    ZVTextureObject *t = find(a, 6);
    EXPECT_EQ(4u, t->refCount);  // the table and three bindings
    zvStateSetCurrent(a);
    const GLuint names[] = {0, 6, 1234};
    zvStateDeleteTextures(3, names);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_FALSE(zvStateIsTexture(6));
    EXPECT_EQ(&a->texture.default2D, unit(a, 0).bound2D);
    EXPECT_EQ(&a->texture.default2D, unit(a, 2).bound2D);
    EXPECT_EQ(&b->texture.default2D, unit(b, 5).bound2D);
    // The names are free again.
    GLuint n[6] = {};
    zvStateGenTextures(6, n);
    EXPECT_EQ(1u, n[0]);
}

TEST_F(TextureTest, DeleteReachesTheDefaultContext)
{
    ZVContext *c = zvStateCreateContext(nullptr, 0, defaultContext);
    zvStateSetCurrent(defaultContext);
    zvStateBindTexture(GL_TEXTURE_1D, 12);
    zvStateSetCurrent(c);
    zvStateBindTexture(GL_TEXTURE_1D, 12);
    const GLuint name = 12;
    zvStateDeleteTextures(1, &name);
    EXPECT_EQ(&defaultContext->texture.default1D, unit(defaultContext, 0).bound1D);
    EXPECT_EQ(&c->texture.default1D, unit(c, 0).bound1D);
    zvStateSetCurrent(a);
    zvStateDestroyContext(c);
}

TEST_F(TextureTest, RecordLetGoByItsTableLivesWhileBound)
{
    // a leaves the record it shares with b for one of its own: the texture
    // only a used leaves the old table, and a's binding keeps it whole.
    ZVContext *other = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateBindTexture(GL_TEXTURE_2D, 21);
    ZVTextureObject *t = unit(a, 0).bound2D;
    ZVSharedState *old = a->shared;
    zvStateShareLists(a, other);
    EXPECT_EQ(nullptr, zvHashtableSearch(old->textureTable, 21));
    EXPECT_EQ(t, unit(a, 0).bound2D);
    EXPECT_TRUE(t->detached);
    EXPECT_EQ(1u, t->refCount);
    EXPECT_EQ(21u, t->id);
    // Binding the name again finds the new record's own object; the
    // detached one is freed with its last binding.
    zvStateBindTexture(GL_TEXTURE_2D, 21);
    EXPECT_NE(t, unit(a, 0).bound2D);
    EXPECT_EQ(find(other, 21), unit(a, 0).bound2D);
    zvStateDestroyContext(other);
}

TEST_F(TextureTest, SetTextureUsedAndPrioritize)
{
    zvStateSetTextureUsed(0, GL_TRUE);
    EXPECT_TRUE(logged("zvStateSetTextureUsed: null texture name specified!"));
    zvStateSetTextureUsed(31, GL_FALSE);
    EXPECT_TRUE(logged("zvStateSetTextureUsed: failed to fined a HW name for texture(31)!"));
    zvStateSetTextureUsed(31, GL_TRUE);
    ASSERT_TRUE(zvStateIsTexture(31));
    EXPECT_EQ(0u, find(a, 31)->target);

    zvStateBindTexture(GL_TEXTURE_2D, 31);
    zvStateSetTextureUsed(31, GL_FALSE);
    EXPECT_EQ(&a->texture.default2D, unit(a, 0).bound2D);
    EXPECT_FALSE(zvBitsTest(find(a, 31)->usedBy, a->id));

    const GLuint names[] = {0, 32, 33};
    const GLclampf prio[] = {0.1f, 0.2f, 0.3f};
    zvStatePrioritizeTextures(3, names, prio);
    EXPECT_TRUE(zvStateIsTexture(32) && zvStateIsTexture(33));
    EXPECT_EQ(1.0f, find(a, 32)->priority);
    const GLuint more[] = {34};
    zvStatePrioritizeTextures(-1, more, prio);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_TRUE(logged("glPrioritizeTextures(n < 0)"));
    EXPECT_FALSE(zvStateIsTexture(34));
    GLboolean res[3] = {GL_FALSE, GL_FALSE, GL_FALSE};
    EXPECT_TRUE(zvStateAreTexturesResident(3, names, res));
    EXPECT_FALSE(res[1]);
}

TEST_F(TextureTest, NamesAndHardwareNames)
{
    zvStateBindTexture(GL_TEXTURE_2D, 4);
    zvStateBindTexture(GL_TEXTURE_2D, 8);
    find(a, 4)->hwid = 40;
    find(a, 8)->hwid = 80;
    EXPECT_EQ(40u, zvStateGetTextureHWID(4));
    EXPECT_EQ(0u, zvStateGetTextureHWID(5));
    EXPECT_EQ(80u, zvStateGetTextureObjHWID(find(a, 8)));
    EXPECT_EQ(0u, zvStateGetTextureObjHWID(nullptr));
    EXPECT_TRUE(logged("tobj"));
    EXPECT_EQ(8u, zvStateTextureHWIDtoID(80));
    EXPECT_EQ(5u, zvStateTextureHWIDtoID(5));
    EXPECT_EQ(find(a, 4), zvStateTextureGet(GL_TEXTURE_2D, 4));
    EXPECT_EQ(&a->texture.defaultCubeMap, zvStateTextureGet(GL_TEXTURE_CUBE_MAP_ARB, 0));
    EXPECT_EQ(nullptr, zvStateTextureGet(GL_PROXY_TEXTURE_2D, 0));
}

TEST_F(TextureTest, ObjectAndImageOfATarget)
{
    ZVTextureObject *o = nullptr;
    ZVTextureLevel *l = nullptr;
    zvStateBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 2);
    zvStateGetTextureObjectAndImage(a, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB, 3, &o, &l);
    EXPECT_EQ(find(a, 2), o);
    EXPECT_EQ(&o->level[3][3], l);
    zvStateGetTextureObjectAndImage(a, GL_TEXTURE_CUBE_MAP_ARB, 0, &o, &l);
    EXPECT_EQ(find(a, 2), o);
    EXPECT_EQ(nullptr, l);
    zvStateGetTextureObjectAndImage(a, GL_PROXY_TEXTURE_3D, 1, &o, &l);
    EXPECT_EQ(&a->texture.proxy3D.level[0][1], l);
    zvStateGetTextureObjectAndImage(a, GL_TEXTURE_2D, ZV_MAX_MIPMAP_LEVELS, &o, &l);
    EXPECT_EQ(nullptr, l);
    zvStateGetTextureObjectAndImage(a, GL_BLEND, 0, &o, &l);
    EXPECT_EQ(nullptr, o);
    EXPECT_TRUE(logged("unexpected texTarget 0xbe2"));
}

TEST_F(TextureTest, EnableAttributesSaveTheUnitsEnables)
{
    ZVTextureUnit &u = unit(a, 3);
    u.enable2D = GL_TRUE;
    u.texGenEnable[3] = GL_TRUE;
    zvStatePushAttrib(GL_ENABLE_BIT);
    u.enable2D = GL_FALSE;
    u.enableCubeMap = GL_TRUE;
    u.texGenEnable[3] = GL_FALSE;
    std::memset(stateBits->texture.enableBit[3], 0, sizeof(ZVbitvalue));
    zvStatePopAttrib();
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_TRUE(u.enable2D);
    EXPECT_FALSE(u.enableCubeMap);
    EXPECT_TRUE(u.texGenEnable[3]);
    EXPECT_TRUE(zvtestAllBut(stateBits->texture.enableBit[3], a->id));
}

TEST_F(TextureTest, TextureAttributesRestoreUnitsObjectsAndParameters)
{
    zvStateActiveTextureARB(GL_TEXTURE2_ARB);
    zvStateBindTexture(GL_TEXTURE_2D, 4);
    zvStateBindTexture(GL_TEXTURE_1D, 6);
    zvStateTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    zvStateTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    zvStatePushAttrib(GL_TEXTURE_BIT);
    zvStateTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    zvStateTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    zvStateTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    zvStateBindTexture(GL_TEXTURE_2D, 5);
    const GLuint gone = 6;
    zvStateDeleteTextures(1, &gone);
    zvStateActiveTextureARB(GL_TEXTURE0_ARB);
    std::memset(stateBits->texture.envBit[2], 0, sizeof(ZVbitvalue));
    zvStatePopAttrib();
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(2u, a->texture.activeUnit);
    ZVTextureUnit &u = unit(a, 2);
    EXPECT_EQ(GLenum(GL_DECAL), u.envMode);
    EXPECT_EQ(GLenum(GL_EYE_LINEAR), u.genMode[0]);
    ASSERT_EQ(find(a, 4), u.bound2D);
    EXPECT_EQ(GLenum(GL_LINEAR), u.bound2D->minFilter);
    EXPECT_TRUE(zvtestAllBut(u.bound2D->objDirty, a->id));
    // A saved name that is gone leaves the target's default object bound.
    EXPECT_EQ(&a->texture.default1D, u.bound1D);
    EXPECT_TRUE(zvtestAllBut(stateBits->texture.envBit[2], a->id));
    EXPECT_EQ(2u, find(a, 4)->refCount);  // the table and the binding
}

// A saved name that names an object of another target at the pop counts as
// gone: the slot gets its default object, and no object takes the saved
// parameters.
TEST_F(TextureTest, TextureAttributesSkipANameRecreatedForAnotherTarget)
{
    for (GLenum other : {GL_TEXTURE_3D, GL_TEXTURE_1D}) {
        SCOPED_TRACE(other);
        zvStateBindTexture(GL_TEXTURE_2D, 5);
        zvStateTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        zvStatePushAttrib(GL_TEXTURE_BIT);
        const GLuint name = 5;
        zvStateDeleteTextures(1, &name);
        zvStateBindTexture(other, 5);
        zvStateTexParameteri(other, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        zvStatePopAttrib();
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
        ZVTextureObject *live = find(a, 5);
        ASSERT_NE(nullptr, live);
        EXPECT_EQ(other, live->target);
        EXPECT_EQ(GLenum(GL_LINEAR), live->minFilter);
        EXPECT_EQ(&a->texture.default2D, unit(a, 0).bound2D);
        EXPECT_EQ(GLenum(GL_NEAREST_MIPMAP_LINEAR), a->texture.default2D.minFilter);
        EXPECT_EQ(&a->texture.default3D, unit(a, 0).bound3D);
        EXPECT_EQ(&a->texture.default1D, unit(a, 0).bound1D);
        zvStateDeleteTextures(1, &name);
    }
}

TEST_F(TextureTest, DeleteDetachesTheCurrentFramebuffersAttachments)
{
    zvStateBindTexture(GL_TEXTURE_2D, 9);
    GLuint fbName = 0;
    zvStateGenFramebuffersEXT(1, &fbName);
    zvStateBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbName);
    zvStateFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT2_EXT, GL_TEXTURE_2D, 9, 0);
    zvStateFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, 9, 0);
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    ZVFramebufferObject *fb = a->framebufferobject.drawFB;
    ASSERT_NE(nullptr, fb);
    ASSERT_EQ(GLenum(GL_TEXTURE), fb->color[2].type);
    const GLuint name = 9;
    zvStateDeleteTextures(1, &name);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(0u, fb->color[2].type);
    EXPECT_EQ(0u, fb->depth.type);
}
