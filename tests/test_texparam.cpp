// Texture parameters, environment and coordinate generation: the pname
// tables of the setters and getters, their conversions, the marking, and the
// calls each table refuses.
#include "two_contexts.h"

#include "bit_checks.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// Sets parameters on context a, then checks the stored field, the dirty masks and what the getters
// return. Object parameters land in tex, environment and generation state in the active unit, and
// point-sprite replacement in the point group. Integer and float forms share the same float-based
// fields for colours and planes, so most numbers here test a conversion in one direction or the
// other. SetUp clears the marks left by its own binding, and the refusal test compares whole
// structs byte by byte to prove that a rejected call wrote nothing.
class TexParamTest : public TwoContextsTest {
protected:
    void SetUp() override
    {
        TwoContextsTest::SetUp();
        zvStateBindTexture(GL_TEXTURE_2D, 1);
        // Looks the object up in the shared table under the name just bound. The binding must come
        // first, since it is what enters the object there.
        tex = static_cast<ZVTextureObject *>(zvHashtableSearch(a->shared->textureTable, 1));
        // Binding has already marked these masks. Left as they are, the marking checks would pass
        // even if a setter marked nothing. p is a reference to a whole mask, so sizeof gives the
        // size of the mask and not of a pointer.
        for (ZVbitvalue &p : tex->paramDirty)
            std::memset(p, 0, sizeof p);
        std::memset(tex->objDirty, 0, sizeof tex->objDirty);
        std::memset(stateBits->texture.dirty, 0, sizeof(ZVbitvalue));
        (void)error();
    }
    // Returns a reference into the context, so a check made after a call sees the new values. It
    // names unit 0 whatever unit is active.
    ZVTextureUnit &unit0() { return a->texture.unit[0]; }
    ZVTextureObject *tex = nullptr;
};

}  // namespace

// Sets one parameter of each kind, then reads several back, since the way out has rounding and
// range cases that the way in does not.
TEST_F(TexParamTest, ParametersStoreConvertAndMark)
{
    zvStateTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Enum values may come through the float form and must be stored as the same enum.
    zvStateTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, float(GL_MIRRORED_REPEAT_ARB));
    // Integer colours are scaled from the full int range to -1..1: INT_MAX gives 1, INT_MIN gives
    // -1, and 2^30, half the range, gives 0.5.
    const GLint border[4] = {INT_MAX, 0, INT_MIN, 1 << 30};
    zvStateTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    // 100 is above the context's limit of 8 and is lowered without an error. Values below 1 are
    // refused instead, as the refusal table shows.
    zvStateTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 100.0f);
    zvStateTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 2);
    zvStateTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_PRIORITY, 7.0f);  // unclamped
    // Any value other than 0 counts as true, so 5 is a legal flag.
    zvStateTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, 5);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(GLenum(GL_LINEAR), tex->minFilter);
    EXPECT_EQ(GLenum(GL_MIRRORED_REPEAT_ARB), tex->wrapT);
    EXPECT_EQ(1.0f, tex->borderColor[0]);
    EXPECT_EQ(-1.0f, tex->borderColor[2]);
    EXPECT_EQ(0.5f, tex->borderColor[3]);
    EXPECT_EQ(8.0f, tex->maxAnisotropy);  // lowered to the limit
    EXPECT_EQ(2, tex->baseLevel);
    EXPECT_EQ(7.0f, tex->priority);
    EXPECT_TRUE(tex->generateMipmap);
    EXPECT_TRUE(zvtestAllBut(tex->objDirty, a->id));
    // The object keeps one mask for each texture unit. The calls were made with unit 0 active, yet
    // the masks of all units must be marked, because the same object can be bound on others.
    for (int u = 0; u < ZV_MAX_TEXTURE_UNITS; u++)
        EXPECT_TRUE(zvtestAllBut(tex->paramDirty[u], a->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->texture.dirty, a->id));

    // A compare function the extension does not take is ignored, yet marks.
    std::memset(tex->objDirty, 0, sizeof tex->objDirty);
    zvStateTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_ARB, GL_LESS);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // GL_LESS is not stored and the starting GL_LEQUAL stays, with no error raised.
    EXPECT_EQ(GLenum(GL_LEQUAL), tex->compareFunc);
    EXPECT_TRUE(zvtestAllBut(tex->objDirty, a->id));

    GLint iv[4] = {};
    GLfloat fv[4] = {};
    zvStateGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, iv);
    // The stored 1.0 scales back to 2^31, one more than an int holds.
    EXPECT_EQ(INT_MAX, iv[0]);  // 2^31 saturates
    EXPECT_EQ(INT_MIN, iv[2]);
    EXPECT_EQ(1 << 30, iv[3]);
    // Level-of-detail limits are converted by value and not scaled. 1e20 is stored as it is, and
    // only the integer read has to hold it to INT_MAX, as a plain cast of such a float is
    // undefined in C++.
    zvStateTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, 1e20f);
    zvStateGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, iv);
    EXPECT_EQ(INT_MAX, iv[0]);
    zvStateGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, fv);
    EXPECT_EQ(float(GL_MIRRORED_REPEAT_ARB), fv[0]);
    // This value can be read in integer form, though the integer setter refuses it in the table
    // further down.
    zvStateGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FAIL_VALUE_ARB, iv);
    EXPECT_EQ(0, iv[0]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

// Works on unit 2 so that a setter that wrote to unit 0 or marked its mask would be caught.
TEST_F(TexParamTest, EnvironmentStoresClampsAndMarks)
{
    zvStateActiveTextureARB(GL_TEXTURE2_ARB);
    const GLfloat color[4] = {1.5f, -0.5f, 0.25f, 2.0f};
    // Environment colours are clamped to 0..1 on the way in: 1.5 and 2 become 1, -0.5 becomes 0,
    // and 0.25 is kept. The border colour above has no such lower limit at 0.
    zvStateTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
    ZVTextureUnit &u = a->texture.unit[2];
    EXPECT_EQ((std::vector<GLfloat>{1, 0, 0.25f, 1}), std::vector<GLfloat>(u.envColor, u.envColor + 4));
    EXPECT_TRUE(zvtestAllBut(stateBits->texture.envBit[2], a->id));
    const GLint icolor[4] = {INT_MAX, 0, 0, 0};
    zvStateTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, icolor);
    EXPECT_EQ(1.0f, u.envColor[0]);

    zvStateTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    // With the combine and the dot3 flags both sets of modes are taken.
    zvStateTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_DOT3_RGBA_EXT);
    EXPECT_EQ(GLenum(GL_DOT3_RGBA_EXT), u.combineModeRGB);
    // Replaces the dot3 mode that was just checked, so the later check of the combine mode sees
    // this value.
    zvStateTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_INTERPOLATE_ARB);
    // Unit 7 is the last texture a source may name here; GL_TEXTURE0_ARB + 8 is in the refusal
    // table.
    zvStateTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, GL_TEXTURE0_ARB + 7);
    zvStateTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA_ARB, GL_ONE_MINUS_SRC_ALPHA);
    zvStateTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, 4.0f);
    zvStateTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, -1.5f);
    // Goes through the TexEnv call but is stored with the point state, under the index of the
    // active unit, and marks that group's mask. That is why the two checks below look at point and
    // not at the unit.
    zvStateTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, 1);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(GLenum(GL_COMBINE_ARB), u.envMode);
    EXPECT_EQ(GLenum(GL_INTERPOLATE_ARB), u.combineModeRGB);
    EXPECT_EQ(GLenum(GL_TEXTURE7_ARB), u.combineSourceRGB[2]);
    EXPECT_EQ(GLenum(GL_ONE_MINUS_SRC_ALPHA), u.combineOperandAlpha[1]);
    EXPECT_EQ(4.0f, u.rgbScale);
    EXPECT_EQ(-1.5f, u.lodBias);
    EXPECT_TRUE(a->point.coordReplacement[2]);
    EXPECT_TRUE(zvtestAllBut(stateBits->point.coordReplacement[2], a->id));

    GLint iv[4] = {};
    GLfloat fv[4] = {};
    zvStateGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, iv);
    EXPECT_EQ(GLint(GL_TEXTURE7_ARB), iv[0]);
    zvStateGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, iv);
    // 1.0 reads back as INT_MAX, by the same scaling and saturation as the border colour.
    EXPECT_EQ(INT_MAX, iv[0]);
    zvStateGetTexEnvfv(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, fv);
    EXPECT_EQ(-1.5f, fv[0]);
    zvStateGetTexEnviv(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, iv);
    EXPECT_EQ(1, iv[0]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

// Coordinates index the arrays in the order S, T, R, Q, so R is 2, Q is 3 and T is 1 in the checks
// below.
TEST_F(TexParamTest, CoordinateGeneration)
{
    zvStateTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
    const GLfloat plane[4] = {1, 2, 3, 4};
    zvStateTexGenfv(GL_Q, GL_OBJECT_PLANE, plane);
    // The translation has to stand before the eye plane is set, because the plane is transformed
    // at that moment with the modelview then in force.
    zvStateTranslatef(0, 0, -5);
    // Plane integers are taken by value: 1 becomes 1.0, without the scaling used for colours.
    const GLint eye[4] = {0, 0, 1, 0};
    zvStateTexGeniv(GL_T, GL_EYE_PLANE, eye);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    ZVTextureUnit &u = unit0();
    EXPECT_EQ(GLenum(GL_REFLECTION_MAP_ARB), u.genMode[2]);
    // Object planes are stored just as given.
    EXPECT_EQ((std::vector<GLfloat>{1, 2, 3, 4}), std::vector<GLfloat>(u.objectPlane[3], u.objectPlane[3] + 4));
    // The eye plane is taken into eye space by the inverse of the modelview.
    EXPECT_EQ((std::vector<GLfloat>{0, 0, 1, 5}), std::vector<GLfloat>(u.eyePlane[1], u.eyePlane[1] + 4));
    for (const uint32_t *m : {stateBits->texture.genModeBit[0], stateBits->texture.objectPlaneBit[0],
                              stateBits->texture.eyePlaneBit[0]})
        EXPECT_TRUE(zvtestAllBut(m, a->id));

    GLdouble dv[4] = {};
    GLint iv[4] = {};
    zvStateGetTexGendv(GL_T, GL_EYE_PLANE, dv);
    // The getter returns the stored, transformed plane, not the numbers the caller passed.
    EXPECT_EQ(5.0, dv[3]);
    zvStateGetTexGeniv(GL_R, GL_TEXTURE_GEN_MODE, iv);
    EXPECT_EQ(GLint(GL_REFLECTION_MAP_ARB), iv[0]);
    // The pname is tested before the coord.
    zvStateGetTexGenfv(GL_BLEND, GL_BLEND, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    // Both arguments are GL_BLEND, so the text shows which test spoke first. The null pointer is
    // never written to, as the refusal comes before that.
    EXPECT_TRUE(logged("glGetTexGenfv called with bogus pname: 3042"));
}

// Level reads are checked against a description written by hand, so no image definition is
// involved.
TEST_F(TexParamTest, LevelQueries)
{
    // -7 is no legal width, so it shows whether a refused read wrote to the caller's buffer.
    GLint iv[2] = {-7, -7};
    // zvTextureFace makes the face if it is not there yet, and the index then picks level 3.
    zvTextureFace(tex, 0, a)[3].width = 64;
    zvStateGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, iv);
    EXPECT_EQ(64, iv[0]);
    GLfloat fv = 0;
    zvStateGetTexLevelParameterfv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &fv);
    EXPECT_EQ(0.0f, fv);
    zvStateGetTexLevelParameterfv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &fv);
    EXPECT_EQ(1.0f, fv);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // Tries one step outside each end of the range. maxLevel itself is a valid level, so the first
    // bad one is maxLevel + 1.
    for (GLint level : {-1, a->texture.maxLevel + 1}) {
        iv[0] = -7;
        zvStateGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, iv);
        EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
        EXPECT_EQ(-7, iv[0]);
    }
    // A cube map has six images per level, so the read has to name a face and not the whole map.
    zvStateGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_ARB, 0, GL_TEXTURE_WIDTH, iv);
    EXPECT_TRUE(logged("GetTexLevelParameteriv: invalid target: 0x8513"));
    zvStateGetTexLevelParameterfv(GL_TEXTURE_2D, 0, GL_TEXTURE_PRIORITY, &fv);
    EXPECT_TRUE(logged("GetTexLevelParameterfv: invalid pname: 0x8066"));
}

// Every refused call records its error and text and changes no record.
TEST_F(TexParamTest, RefusedCallsChangeNothing)
{
    // 2 is out of place as an enum in the calls below, and is used where the call should fail
    // before or apart from its value.
    const GLfloat big[4] = {2, 2, 2, 2};
    const GLfloat bogus[4] = {1234, 0, 0, 0};
    // The call is a closure that runs only in the loop further down, after the copies of the old
    // state have been taken.
    struct Case {
        const char *text;
        GLenum error;
        std::function<void()> call;
    };
    // The texts have to match the log letter for letter, spelling included. A scalar call is often
    // reported under the fv name, and one value may show up as 1234, 1234.0 or 0x4d2, depending on
    // the message.
    const Case cases[] = {
        {"TexParamterfv(invalid target=0x8577)", GL_INVALID_ENUM,
         [&] { zvStateTexParameterfv(GL_TEXTURE_CUBE_MAP_ARB + 100, GL_TEXTURE_MIN_LOD, big); }},
        // Proxies and cube-map faces name no object whose parameters change.
        {"TexParamterfv(invalid target=0x8064)", GL_INVALID_ENUM,
         [&] { zvStateTexParameteri(GL_PROXY_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST); }},
        {"TexParamterfv(invalid target=0x8515)", GL_INVALID_ENUM,
         [&] { zvStateTexParameteri(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST); }},
        {"glGetTexParameteriv: invalid target: 0x8064", GL_INVALID_ENUM,
         [&] {
             GLint v;
             zvStateGetTexParameteriv(GL_PROXY_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
         }},
        {"glGetTexParameterfv: invalid target: 0x851a", GL_INVALID_ENUM,
         [&] {
             GLfloat v;
             zvStateGetTexParameterfv(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB, GL_TEXTURE_WRAP_S, &v);
         }},
        {"TexParamterfv: GL_TEXTURE_MAG_FILTER invalid param: 1234", GL_INVALID_ENUM,
         [&] { zvStateTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, bogus); }},
        {"TexParameterfv: GL_TEXTURE_WRAP_R invalid param: 0x4d2", GL_INVALID_ENUM,
         [&] { zvStateTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, bogus); }},
        {"TexParameterfv: GL_TEXTURE_BASE_LEVEL invalid param: 0xffffffff", GL_INVALID_ENUM,
         [&] { zvStateTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, -1); }},
        {"GL_TEXTURE_MAX_ANISOTROPY_EXT called with parameter less than 1: 0.5", GL_INVALID_VALUE,
         [&] { zvStateTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 0.5f); }},
        {"GL_DEPTH_TEXTURE_MODE_ARB called with invalid parameter", GL_INVALID_VALUE,
         [&] { zvStateTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE_ARB, GL_RGB); }},
        {"TexParamteriv: Invalid pname: 32959", GL_INVALID_ENUM,
         [&] {
             // The float form is the way to set this value; the integer form does not know the
             // pname, even though the integer getter does.
             const GLint v = 1;
             zvStateTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FAIL_VALUE_ARB, &v);
         }},
        {"glTexParameterf: pname 0x1004 takes 4 values", GL_INVALID_ENUM,
         [&] { zvStateTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, 1.0f); }},
        {"TexParamterfv: Invalid pname: 3042", GL_INVALID_ENUM,
         [&] { zvStateTexParameterfv(GL_TEXTURE_2D, GL_BLEND, big); }},
        {"glTexEnvfv: invalid param: 1234.0", GL_INVALID_ENUM,
         [&] { zvStateTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, bogus); }},
        {"glTexEnvfv: target != GL_TEXTURE_ENV: 3553", GL_INVALID_ENUM,
         [&] { zvStateTexEnvfv(GL_TEXTURE_2D, GL_TEXTURE_ENV_MODE, big); }},
        {"glTexEnvfv(param=0x4d2", GL_INVALID_ENUM,
         [&] { zvStateTexEnvfv(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, bogus); }},
        {"glTexEnvfv", GL_INVALID_VALUE, [&] { zvStateTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 3.0f); }},
        {"glTexEnvfv(param=0x300)", GL_INVALID_ENUM,
         [&] { zvStateTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_ARB, GL_SRC_COLOR); }},
        {"glTexEnvfv", GL_INVALID_ENUM,
         [&] { zvStateTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_ARB, GL_TEXTURE0_ARB + 8); }},
        {"glTexEnv", GL_INVALID_ENUM,
         [&] { zvStateTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_ENV_MODE, 1.0f); }},
        {"glTexEnvi: pname 0x2201 takes 4 values", GL_INVALID_ENUM,
         [&] { zvStateTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, 1); }},
        {"glTexEnvfv: invalid pname: 3042", GL_INVALID_ENUM,
         [&] {
             const GLint v = 1;
             zvStateTexEnviv(GL_TEXTURE_ENV, GL_BLEND, &v);
         }},
        {"glTexGen called with bogus coord: 3042", GL_INVALID_ENUM,
         [&] { zvStateTexGeni(GL_BLEND, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP); }},
        {"glTexGendv called with bad param: 1234.0", GL_INVALID_ENUM,
         [&] { zvStateTexGeni(GL_T, GL_TEXTURE_GEN_MODE, 1234); }},
        {"glTexGen called with bad param: 1234.0", GL_INVALID_ENUM,
         [&] { zvStateTexGeni(GL_Q, GL_TEXTURE_GEN_MODE, 1234); }},
        // Sphere maps for S and T only, reflection and normal maps not for Q.
        {"glTexGen called with bad param: 9218.0", GL_INVALID_ENUM,
         [&] { zvStateTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP); }},
        {"glTexGen called with bad param: 9218.0", GL_INVALID_ENUM,
         [&] { zvStateTexGeni(GL_Q, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP); }},
        {"glTexGen called with bad param: 34066.0", GL_INVALID_ENUM,
         [&] { zvStateTexGeni(GL_Q, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB); }},
        {"glTexGen called with bad param: 34065.0", GL_INVALID_ENUM,
         [&] { zvStateTexGeni(GL_Q, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP_ARB); }},
        {"glTexGenf: pname 0x2501 takes 4 values", GL_INVALID_ENUM,
         [&] { zvStateTexGenf(GL_S, GL_OBJECT_PLANE, 1.0f); }},
        {"glTexGen called with bogus pname: 3042", GL_INVALID_ENUM,
         [&] { zvStateTexGenfv(GL_S, GL_BLEND, big); }},
        {"glGetTexParameter: invalid pname: 0x884c", GL_INVALID_ENUM,
         [&] {
             // The pname exists only while its extension is on. The flag is put back inside the
             // closure so that the rows that follow run with the usual set.
             a->extensions.ARB_shadow = GL_FALSE;
             GLint v;
             zvStateGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, &v);
             a->extensions.ARB_shadow = GL_TRUE;
         }},
        {"glGetTexEnviv(pname)", GL_INVALID_ENUM,
         [&] {
             a->extensions.ARB_texture_env_combine = GL_FALSE;
             GLint v;
             zvStateGetTexEnviv(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, &v);
             a->extensions.ARB_texture_env_combine = GL_TRUE;
         }},
    };
    // Plain struct copies: they hold the dirty masks as well as the values, so a refused call that
    // only set a mark would be found too. Pointers are compared as addresses, not by what they
    // point to.
    const ZVTextureUnit before = unit0();
    const ZVTextureObject saved = *tex;
    // Some rows name the cube map or one of its faces, and a wrong write would land in this object
    // and not in tex.
    const ZVTextureObject savedCube = *unit0().boundCubeMap;
    for (const Case &c : cases) {
        // Several rows look for nothing more than glTexEnvfv or glTexEnv, which a line left from
        // an earlier row would satisfy.
        log.clear();
        c.call();
        EXPECT_EQ(c.error, error()) << c.text;
        EXPECT_TRUE(logged(c.text)) << c.text;
        EXPECT_EQ(0, std::memcmp(&before, &unit0(), sizeof before)) << c.text;
        EXPECT_EQ(0, std::memcmp(&saved, tex, sizeof saved)) << c.text;
        EXPECT_EQ(0, std::memcmp(&savedCube, unit0().boundCubeMap, sizeof savedCube)) << c.text;
    }

    // The Begin/End test has to come before the arguments are looked at: the mode of 2 would
    // otherwise give an invalid enum, and the null pointer would be read.
    a->current.insideBeginEnd = GL_TRUE;
    zvStateTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, big);
    zvStateTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, big);
    zvStateTexGendv(GL_S, GL_TEXTURE_GEN_MODE, nullptr);
    a->current.insideBeginEnd = GL_FALSE;
    // Three calls failed but one read covers them, as the first error is the one kept and all
    // three are of the same kind.
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_TRUE(logged("glTexEnvfv called in begin/end"));
    EXPECT_TRUE(logged("glTexGen called in begin/end"));
    EXPECT_EQ(0, std::memcmp(&saved, tex, sizeof saved));
}
