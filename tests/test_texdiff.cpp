// The texture group's diff and switch on the recording table: the calls per
// unit in order, the bindings and the object diff, the eye planes under an
// identity modelview, the level definitions, and the dirty-image test.
#include "two_contexts.h"

#include "bit_checks.h"

#include <cstring>

namespace {

using Calls = std::vector<std::string>;

class TexDiffTest : public TwoContextsTest {
protected:
    void diff(ZVContext *from, ZVContext *to)
    {
        rec.clear();
        zvStateTextureDiff(&stateBits->texture, from->bitId, from, to);
    }
    void doSwitch(ZVContext *from, ZVContext *to)
    {
        rec.clear();
        zvStateTextureSwitch(&stateBits->texture, to->bitId, from, to);
    }
    ZVTextureObject *object(ZVContext *c, GLuint name)
    {
        return static_cast<ZVTextureObject *>(zvHashtableSearch(c->shared->textureTable, name));
    }
    // The enable of a 2D target on the active unit, as the generic Enable
    // sets it.
    void enable2D(ZVContext *c, GLboolean value)
    {
        const GLuint u = c->texture.activeUnit;
        c->texture.unit[u].enable2D = value;
        zvStateMark(stateBits->texture.enableBit[u], stateBits->texture.dirty, c);
    }
};

}  // namespace

TEST_F(TexDiffTest, DiffSendsTheUnitsMembersThatDiffer)
{
    zvStateActiveTextureARB(GL_TEXTURE1_ARB);
    enable2D(a, GL_TRUE);
    zvStateTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    zvStateTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    zvStateTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 0.5f);
    const GLfloat plane[4] = {0, 0, 2, 0};
    zvStateTexGenfv(GL_R, GL_OBJECT_PLANE, plane);
    zvStateBindTexture(GL_TEXTURE_2D, 5);
    object(a, 5)->hwid = 50;

    diff(b, a);
    EXPECT_EQ((Calls{"ActiveTextureARB(0x84c1)", "Enable(0xde1)", "TexGenfv(0x2002,0x2501,0,0,2,0)",
                     "TexGeni(0x2000,0x2500,9217)", "TexGeni(0x2001,0x2500,9216)", "TexGeni(0x2002,0x2500,9216)",
                     "TexGeni(0x2003,0x2500,9216)", "TexEnvi(0x2300,0x2200,7681)", "TexEnvf(0x8500,0x8501,0.5)",
                     "BindTexture(0xde1,50)"}),
              calls());
    // The from-context now binds its own record and unit 1 is active there.
    EXPECT_EQ(object(a, 5), b->texture.unit[1].bound2D);
    EXPECT_EQ(1u, b->texture.activeUnit);
    EXPECT_EQ(GLenum(GL_REPLACE), b->texture.unit[1].envMode);
    diff(b, a);
    EXPECT_EQ(Calls{}, calls());
    EXPECT_FALSE(zvBitsAny(stateBits->texture.dirty, b->bitId));
}

TEST_F(TexDiffTest, DiffSendsAChangedObjectOnceBound)
{
    enable2D(a, GL_TRUE);
    zvStateBindTexture(GL_TEXTURE_2D, 3);
    ZVTextureObject *t = object(a, 3);
    t->hwid = 30;
    zvStateTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    b->extensions.EXT_texture_filter_anisotropic = GL_FALSE;
    b->extensions.ARB_shadow_ambient = GL_FALSE;
    diff(b, a);
    EXPECT_EQ((Calls{"Enable(0xde1)", "BindTexture(0xde1,30)", "BindTexture(0xde1,30)",
                     "TexParameteri(0xde1,0x813c,0)", "TexParameteri(0xde1,0x813d,1000)",
                     "TexParameteri(0xde1,0x2801,9729)", "TexParameteri(0xde1,0x2800,9729)",
                     "TexParameteri(0xde1,0x2802,10497)", "TexParameteri(0xde1,0x2803,10497)",
                     "TexParameteri(0xde1,0x8072,10497)", "TexParameterf(0xde1,0x8066,1)",
                     "TexParameterfv(0xde1,0x1004,0,0,0,0)", "TexParameteri(0xde1,0x884b,6409)",
                     "TexParameteri(0xde1,0x884c,0)", "TexParameteri(0xde1,0x884d,515)",
                     "TexParameteri(0xde1,0x8191,0)"}),
              calls());
    EXPECT_FALSE(zvBitsAny(t->objDirty, b->bitId));
    EXPECT_FALSE(zvBitsAny(t->paramDirty[0], b->bitId));
}

// A binding of a disabled target is not sent, but stays due until the
// target is enabled.
TEST_F(TexDiffTest, DisabledTargetsBindingWaitsForItsEnable)
{
    b->extensions.ARB_fragment_program = GL_FALSE;
    b->extensions.NV_fragment_program = GL_FALSE;
    zvStateBindTexture(GL_TEXTURE_2D, 3);
    object(a, 3)->hwid = 30;
    diff(b, a);
    EXPECT_EQ(Calls{}, calls());
    EXPECT_EQ(&b->texture.default2D, b->texture.unit[0].bound2D);
    EXPECT_TRUE(zvBitsAny(stateBits->texture.bindingBit[0], b->bitId));
    enable2D(a, GL_TRUE);
    diff(b, a);
    EXPECT_EQ((Calls{"Enable(0xde1)", "BindTexture(0xde1,30)"}), calls());
    EXPECT_FALSE(zvBitsAny(stateBits->texture.bindingBit[0], b->bitId));
    // A disabled slot that already holds the target's object lets its bit go.
    enable2D(a, GL_FALSE);
    zvStateBindTexture(GL_TEXTURE_2D, 3);
    diff(b, a);
    EXPECT_EQ(Calls{"Disable(0xde1)"}, calls());
    EXPECT_FALSE(zvBitsAny(stateBits->texture.bindingBit[0], b->bitId));
}

TEST_F(TexDiffTest, DiffBindsTheFromContextsOwnObject)
{
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);  // its own table
    zvStateDiffContext(c, c);
    zvStateBindTexture(GL_TEXTURE_2D, 9);
    zvStateBindTexture(GL_TEXTURE_3D, 0);
    object(a, 9)->hwid = 90;
    zvStateTextureDiff(&stateBits->texture, c->bitId, c, a);
    ZVTextureObject *own = c->texture.unit[0].bound2D;
    ASSERT_NE(nullptr, own);
    EXPECT_NE(object(a, 9), own);
    EXPECT_EQ(object(c, 9), own);
    EXPECT_EQ(GLenum(GL_TEXTURE_2D), own->target);
    EXPECT_EQ(90u, own->hwid) << "the name the real GL now holds";
    EXPECT_TRUE(zvBitsTest(own->usedBy, c->id));
    EXPECT_EQ(2u, own->refCount);  // its table and the binding
    EXPECT_EQ(&c->texture.default3D, c->texture.unit[0].bound3D);
    zvStateDestroyContext(c);
}

TEST_F(TexDiffTest, EyePlanesGoOutUnderAnIdentityModelview)
{
    zvStateSetCurrent(b);
    zvStateMatrixMode(GL_PROJECTION);
    zvStateSetCurrent(a);
    const GLfloat plane[4] = {1, 0, 0, 3};
    zvStateTexGenfv(GL_T, GL_EYE_PLANE, plane);
    diff(b, a);
    EXPECT_EQ((Calls{"MatrixMode(0x1700)", "PushMatrix()", "LoadIdentity()", "TexGenfv(0x2001,0x2502,1,0,0,3)",
                     "PopMatrix()"}),
              calls());
    EXPECT_EQ(GLenum(GL_MODELVIEW), b->transform.matrixMode);
    EXPECT_EQ(&b->transform.modelViewStack, b->transform.currentStack);

    // The switch names the modelview before the bracket when the real GL is
    // in another mode, and ends on the target's unit and matrix mode; both
    // contexts are on unit 0 in the modelview here, so neither is sent.
    zvStateTexGenfv(GL_T, GL_EYE_PLANE, plane);
    zvStateSetCurrent(b);
    const GLfloat other[4] = {0, 1, 0, 0};
    zvStateTexGenfv(GL_T, GL_EYE_PLANE, other);
    doSwitch(b, a);
    EXPECT_EQ((Calls{"PushMatrix()", "LoadIdentity()", "TexGenfv(0x2001,0x2502,1,0,0,3)", "PopMatrix()"}), calls());
    // Into a context in another matrix mode (which the transform group's
    // switch selected before): the modelview for the bracket, then the
    // target's mode again.
    zvStateSetCurrent(a);
    zvStateMatrixMode(GL_PROJECTION);
    zvStateSetCurrent(b);
    zvStateMatrixMode(GL_MODELVIEW);
    const GLfloat third[4] = {0, 0, 1, 0};
    zvStateTexGenfv(GL_T, GL_EYE_PLANE, third);
    doSwitch(b, a);
    EXPECT_EQ((Calls{"MatrixMode(0x1700)", "PushMatrix()", "LoadIdentity()", "TexGenfv(0x2001,0x2502,1,0,0,3)",
                     "PopMatrix()", "MatrixMode(0x1701)"}),
              calls());
}

TEST_F(TexDiffTest, SwitchSendsDifferingNamesThenTheTargetsUnitAndMode)
{
    zvStateActiveTextureARB(GL_TEXTURE1_ARB);
    enable2D(a, GL_TRUE);
    zvStateBindTexture(GL_TEXTURE_2D, 5);
    object(a, 5)->hwid = 50;
    zvStateTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    zvStateTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 0.5f);
    doSwitch(a, b);
    // The real GL is on a's unit 1 already; the matrix modes are alike.
    EXPECT_EQ((Calls{"Disable(0xde1)", "BindTexture(0xde1,0)", "TexEnvi(0x2300,0x2200,8448)",
                     "TexEnvf(0x8500,0x8501,0)", "ActiveTextureARB(0x84c0)"}),
              calls());
    // Nothing of the records changed; the members were refilled.
    EXPECT_EQ(object(a, 5), a->texture.unit[1].bound2D);
    EXPECT_TRUE(zvBitsTest(stateBits->texture.envBit[1], a->id));
    EXPECT_FALSE(zvBitsTest(stateBits->texture.envBit[1], b->id));
    // The switch is done for b: a second identical switch is not called.
    EXPECT_FALSE(zvBitsAny(stateBits->texture.dirty, b->bitId));
}

TEST_F(TexDiffTest, ObjectDiffDefinesDueLevels)
{
    zvStateBindTexture(GL_TEXTURE_2D, 7);
    ZVTextureObject *t = object(a, 7);
    ZVbitvalue none{};
    ZVbitvalue all;
    zvBitsFill(all);
    // No real name: no call at all.
    zvStateTextureObjectDiff(a, all, none, t, GL_TRUE);
    EXPECT_EQ(Calls{}, calls());

    t->hwid = 70;
    std::memset(t->paramDirty[0], 0, sizeof(ZVbitvalue));
    zvBitsFill(t->imageDirty);
    ZVTextureLevel *l = zvTextureFace(t, 0, a);
    l[0].width = 4;
    l[0].height = 2;
    l[0].internalFormat = GL_RGBA8;
    l[0].autoMipmap = GL_TRUE;
    zvBitsFill(l[0].levelDirty);
    zvBitsFill(l[1].levelDirty);  // width 0: not defined, but cleared
    l[2].width = 8;
    l[2].height = 8;
    l[2].compressed = GL_TRUE;
    l[2].byteCount = 32;
    l[2].internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    zvBitsFill(l[2].levelDirty);
    ZVbitvalue nonB;
    zvBitsComplement(nonB, b->bitId);
    zvStateTextureObjectDiff(b, b->bitId, nonB, t, GL_FALSE);
    // Levels without texels read no pixel store: none is sent.
    EXPECT_EQ((Calls{"BindTexture(0xde1,70)", "TexParameteri(0xde1,0x8191,1)",
                     "TexImage2D(0xde1,0,32856,4,2,0,0x1908,0x1401,0x0)",
                     "CompressedTexImage2DARB(0xde1,2,0x83f1,8,8,0,32,0x0)"}),
              calls());
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(zvBitsAny(l[i].levelDirty, b->bitId)) << i;
    EXPECT_TRUE(zvBitsAny(t->imageDirty, b->bitId));  // tested, never cleared here

    // Cube maps walk their six faces.
    zvStateBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 8);
    ZVTextureObject *cube = object(a, 8);
    cube->hwid = 80;
    ZVTextureLevel *face5 = zvTextureFace(cube, 5, a);
    face5[1].width = face5[1].height = 2;
    rec.clear();
    zvStateTextureObjectDiff(a, all, none, cube, GL_TRUE);
    const Calls got = calls();
    EXPECT_EQ("TexImage2D(0x851a,1,1,2,2,0,0x1908,0x1401,0x0)", got.back());
}

TEST_F(TexDiffTest, AllObjectDiffRestoresUnitZero)
{
    zvStateBindTexture(GL_TEXTURE_2D, 4);
    object(a, 4)->hwid = 40;
    zvStateTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    zvStateActiveTextureARB(GL_TEXTURE2_ARB);
    a->extensions.SGIS_generate_mipmap = GL_FALSE;
    zvStateDiffAllTextureObjects(a, b->bitId, GL_FALSE);
    const Calls got = calls();
    ASSERT_GE(got.size(), 8u);
    EXPECT_EQ("ActiveTextureARB(0x84c0)", got.front());
    EXPECT_EQ("BindTexture(0xde1,40)", got[1]);
    const Calls tail(got.end() - 6, got.end());
    EXPECT_EQ((Calls{"BindTexture(0xde0,0)", "BindTexture(0xde1,40)", "BindTexture(0x806f,0)",
                     "BindTexture(0x8513,0)", "BindTexture(0x84f5,0)", "ActiveTextureARB(0x84c2)"}),
              tail);
    EXPECT_FALSE(zvBitsAny(object(a, 4)->objDirty, b->bitId));
}

TEST_F(TexDiffTest, CallsOutsideADiffNeedTheTable)
{
    zvStateDestroy();
    zvtestFreeCopies(&table);
    zvStateInit();
    zvStateDiffAllTextureObjects(GetCurrentContext(), GetCurrentContext()->bitId, GL_TRUE);
    EXPECT_TRUE(logged("texture: the diff dispatch table is not set up"));
    a = b = nullptr;
}

TEST_F(TexDiffTest, DirtyImages)
{
    zvStateBindTexture(GL_TEXTURE_2D, 6);
    ZVTextureObject *t = object(a, 6);
    // No level made yet: none is out of date.
    EXPECT_FALSE(zvStateTextureCheckDirtyImages(b, a, GL_TEXTURE_2D, 0));
    ZVTextureLevel *levels = zvTextureFace(t, 0, a);
    for (int i = 0; i < ZV_MAX_MIPMAP_LEVELS; i++)
        std::memset(levels[i].levelDirty, 0, sizeof(ZVbitvalue));
    EXPECT_FALSE(zvStateTextureCheckDirtyImages(b, a, GL_TEXTURE_2D, 0));
    zvBitsSet(levels[a->texture.maxLevel].levelDirty, b->id);
    EXPECT_TRUE(zvStateTextureCheckDirtyImages(b, a, GL_TEXTURE_2D, 0));
    EXPECT_FALSE(zvStateTextureCheckDirtyImages(b, a, GL_TEXTURE_2D, 8));
    EXPECT_FALSE(zvStateTextureCheckDirtyImages(b, a, GL_TEXTURE_2D, 1));
    EXPECT_FALSE(zvStateTextureCheckDirtyImages(b, a, GL_BLEND, 0));
    EXPECT_FALSE(zvStateTextureCheckDirtyImages(nullptr, a, GL_TEXTURE_2D, 0));
    EXPECT_TRUE(logged("from"));
}
