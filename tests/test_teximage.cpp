// Texture images: the definition and update checks, the level descriptions
// each call leaves, proxies, the base-level release, generated mipmap
// levels, the named-image form and the image reads.
#include "two_contexts.h"

#include "bit_checks.h"

#include <climits>
#include <cstring>

namespace {

// Runs the image calls on context a and checks the GL error, the logged text and the level
// descriptions reached through tex, the 2D texture 1 that SetUp binds. The dirty masks hold bits
// for contexts: a change made by a marks the others and not a itself. A test that wants to see a
// new mark, or the lack of one, therefore has to zero the mask first. error() hands back the first
// error since it was last read and clears it, so the place of each error() call among the image
// calls is part of the test.
class TexImageTest : public TwoContextsTest {
protected:
    void SetUp() override
    {
        TwoContextsTest::SetUp();
        // With this extension off, a side such as 3 is refused for 2D, 3D and cube-map images. The
        // size tests rely on that, and the one test that needs such sizes turns the flag on
        // itself.
        a->extensions.ARB_texture_non_power_of_two = GL_FALSE;
        // The binding has to come before the lookup, because it makes the object that
        // zvStateTextureGet then finds under name 1. It makes no level: tex->level[0] is still
        // null after SetUp.
        zvStateBindTexture(GL_TEXTURE_2D, 1);
        tex = zvStateTextureGet(GL_TEXTURE_2D, 1);
    }
    // Needs a face that already exists. tex->level[face] stays null until a definition makes it,
    // so calling this on a fresh texture would index a null pointer. Note the order: the level
    // comes first here, the face first in the array.
    ZVTextureLevel &level(int l, int face = 0) { return tex->level[face][l]; }
    ZVTextureObject *tex = nullptr;
};

}  // namespace

// Takes each kind of definition once, plain 1D, 2D and 3D and compressed 2D, and works out by hand
// what the level must hold. All pass null pixels, so the byte counts come from size and format and
// not from data.
TEST_F(TexImageTest, DefinitionsRecordTheLevelAndMarkIt)
{
    zvStateTexImage2D(GL_TEXTURE_2D, 2, GL_RGB8, 16, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // A reference and not a copy, so the checks read the record itself. Level 2 is defined with no
    // level 0 before it, which is accepted.
    const ZVTextureLevel &l = level(2);
    EXPECT_EQ(16, l.width);
    EXPECT_EQ(8, l.height);
    EXPECT_EQ(1, l.depth);
    EXPECT_EQ(GL_RGB8, l.internalFormat);
    // 16 * 8 texels of GL_RGB in unsigned bytes, 3 bytes each, make 384.
    EXPECT_EQ(384, l.byteCount);
    EXPECT_EQ(3, l.bytesPerPixel);
    // componentSizes runs red, green, blue, alpha; GL_RGB8 has 8 bits of red and no alpha.
    EXPECT_EQ(0, l.componentSizes[3]);
    EXPECT_EQ(8, l.componentSizes[0]);
    // One definition has to mark all four masks: the level, the object's images, the object, and
    // the texture group. A diff that tests the outer ones first would miss the level if one of
    // them were left out.
    for (const uint32_t *m : std::initializer_list<const uint32_t *>{l.levelDirty, tex->imageDirty, tex->objDirty, stateBits->texture.dirty})
        EXPECT_TRUE(zvtestAllBut(m, a->id));
    GLint w = 0;
    zvStateGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(16, w);

    // Bindings are kept per target, so binding a 1D and later a 3D texture leaves texture 1 on the
    // 2D target, and level() still reads the right object further down.
    zvStateBindTexture(GL_TEXTURE_1D, 2);
    zvStateTexImage1D(GL_TEXTURE_1D, 0, GL_ALPHA8, 32, 0, GL_ALPHA, GL_UNSIGNED_BYTE, nullptr);
    const ZVTextureLevel &one = zvStateTextureGet(GL_TEXTURE_1D, 2)->level[0][0];
    // 32 texels of one alpha byte each. The height that a 1D call does not pass is recorded as 1,
    // not 0.
    EXPECT_EQ(32, one.byteCount);
    EXPECT_EQ(1, one.bytesPerPixel);
    EXPECT_EQ(1, one.height);
    EXPECT_EQ(8, one.componentSizes[3]);

    zvStateBindTexture(GL_TEXTURE_3D, 3);
    zvStateTexImage3D(GL_TEXTURE_3D, 1, GL_RGBA, 4, 4, 2, 0, GL_RGBA, GL_FLOAT, nullptr);
    const ZVTextureLevel &three = zvStateTextureGet(GL_TEXTURE_3D, 3)->level[0][1];
    // 4 * 4 * 2 texels of four 4-byte floats: 32 * 16 = 512. The array index is face 0, level 1.
    EXPECT_EQ(512, three.byteCount);
    EXPECT_EQ(2, three.depth);

    // DXT5 stores each 4x4 block in 16 bytes, so 8x4 is two blocks and 32 bytes. The count is the
    // caller's imageSize here, and format stays 0 because the compressed call passes none.
    zvStateCompressedTexImage2DARB(GL_TEXTURE_2D, 3, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 8, 4, 0, 32, nullptr);
    EXPECT_TRUE(level(3).compressed);
    EXPECT_EQ(32, level(3).byteCount);
    EXPECT_EQ(0u, level(3).format);
    GLint compressed = 0;
    zvStateGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_COMPRESSED_ARB, &compressed);
    EXPECT_EQ(1, compressed);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

// Walks a table of 2D definitions, then adds the cases that need another entry point or another
// extension flag. The order matters near the end, where the checks on level 4 count on face 0
// having been made by the rows that succeed.
TEST_F(TexImageTest, SizesBordersTargetsAndLevels)
{
    // A null text marks a row that should succeed, for which only the error is checked. The text
    // need only be a part of the logged line.
    struct Case {
        GLenum target;
        GLint level;
        GLsizei w, h;
        GLint border;
        GLenum error;
        const char *text;
    };
    // The border counts on both sides: 66 with border 1 leaves 66 - 2 = 64, a power of two, and
    // passes. A zero width passes too. Cube faces must be square, and a rectangle takes any size,
    // such as 3x5, but no border and no level above 0.
    const Case cases[] = {
        {GL_TEXTURE_2D, 0, 3, 4, 0, GL_INVALID_VALUE, "glTexImage2D(width=3, height=4)"},
        {GL_TEXTURE_2D, 0, 0, 4, 0, GL_NO_ERROR, nullptr},
        {GL_TEXTURE_2D, 0, 66, 66, 1, GL_NO_ERROR, nullptr},
        {GL_TEXTURE_2D, 0, 64, 64, 2, GL_INVALID_VALUE, "glTexImage2D(border=2)"},
        {GL_TEXTURE_2D, 14, 1, 1, 0, GL_INVALID_VALUE, "glTexImage2D(level=14)"},
        {GL_TEXTURE_2D, -1, 1, 1, 0, GL_INVALID_VALUE, "glTexImage2D(level=-1)"},
        {GL_TEXTURE_1D, 0, 1, 1, 0, GL_INVALID_ENUM, "glTexImage(invalid target=0xde0)"},
        {GL_TEXTURE_CUBE_MAP_ARB, 0, 1, 1, 0, GL_INVALID_ENUM, "glTexImage2D(invalid target=0x8513)"},
        {GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB, 0, 64, 32, 0, GL_INVALID_VALUE, "glTexImage2D(width=64, height=32)"},
        {GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB, 0, 64, 64, 0, GL_NO_ERROR, nullptr},
        {GL_TEXTURE_RECTANGLE_NV, 0, 3, 5, 0, GL_NO_ERROR, nullptr},
        {GL_TEXTURE_RECTANGLE_NV, 0, 4, 4, 1, GL_INVALID_VALUE, "glTexImage2D(border=1)"},
        {GL_TEXTURE_RECTANGLE_NV, 1, 4, 4, 0, GL_INVALID_VALUE, "glTexImage2D(level=1)"},
        // Sizes less the border that a 32-bit difference would take past INT_MIN.
        {GL_TEXTURE_2D, 0, INT_MIN, 2, 1, GL_INVALID_VALUE, "glTexImage2D(width=-2147483648, height=2)"},
        {GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB, 0, INT_MIN, INT_MIN, 1, GL_INVALID_VALUE, "glTexImage2D(width="},
    };
    // Gives the cube-face rows a named object to define; a face target acts on whatever is bound
    // to the cube map target.
    zvStateBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 5);
    for (const Case &c : cases) {
        // Cleared for each row, because the last row looks only for the start of a line that the
        // row before it also logs.
        log.clear();
        zvStateTexImage2D(c.target, c.level, GL_RGBA, c.w, c.h, c.border, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        EXPECT_EQ(c.error, error()) << std::hex << c.target << " " << std::dec << c.w;
        if (c.text) {
            EXPECT_TRUE(logged(c.text)) << c.text;
        }
    }
    // No error() stands between this call and the 3D one, so both failures happen before the error
    // is read. The depth of 3 fails the power-of-two rule with an invalid value, but the invalid
    // enum recorded first is kept.
    zvStateTexImage1D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_TRUE(logged("glTexImage(invalid target=0xde1)"));
    zvStateTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA, 4, 4, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_TRUE(logged("glTexImage3D(width=4, height=4, depth=3)"));
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());  // the first of the two
    // A negative imageSize has to be refused before anything is stored: width stays 0 and
    // compressed stays false on level 4.
    zvStateCompressedTexImage2DARB(GL_TEXTURE_2D, 4, GL_COMPRESSED_RGBA_ARB, 4, 4, 0, -100, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_TRUE(logged("glCompressedTexImage2D(imageSize=-100)"));
    EXPECT_EQ(0, level(4).width);
    EXPECT_FALSE(level(4).compressed);
    // The same kind of size that failed in the first row, now 3x5, passes once the extension is
    // on.
    a->extensions.ARB_texture_non_power_of_two = GL_TRUE;
    zvStateTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 3, 5, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // A size whose byte count the level cannot hold.
    zvStateTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA, 512, 512, 512, 0, GL_RGBA, GL_FLOAT, nullptr);
    // 512 * 512 * 512 is 2^27 texels, times 16 bytes is 2^31, one more than INT_MAX. Each side
    // alone is a fine power of two, so only the product can catch this.
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_TRUE(logged("glTexImage3D(image too large)"));
    // Setting the flag by hand puts the context inside Begin/End without a real glBegin. It is
    // cleared before error() is read, since glGetError is itself not allowed between the two.
    a->current.insideBeginEnd = GL_TRUE;
    zvStateTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    a->current.insideBeginEnd = GL_FALSE;
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_TRUE(logged("glTexImage2D called in Begin/End"));
}

// A proxy request asks whether an image would fit. A size that does not fit gives no GL error; the
// answer is read from the proxy's level, whose width falls to 0. The tests keep values in several
// proxies at once to show that a refusal touches only one.
TEST_F(TexImageTest, ProxiesAreSilentAndResetWhenRejected)
{
    ZVTextureObject &proxy = a->texture.proxy2D;
    zvStateTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGBA, 64, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(64, proxy.level[0][0].width);
    // The proxy keeps the size but has no image, so both byte fields stay 0, where a real 64x32
    // GL_RGBA level would count 8192.
    EXPECT_EQ(0, proxy.level[0][0].byteCount);
    EXPECT_EQ(0, proxy.level[0][0].bytesPerPixel);
    // Not a default value, so it works as a marker: it survives as long as the 2D proxy has not
    // been reset, and is gone after the 64x3 request below.
    proxy.minFilter = GL_LINEAR;
    zvStateTexImage2D(GL_PROXY_TEXTURE_3D, 0, GL_RGBA, 64, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());  // refused at the target step: no reset
    EXPECT_EQ(64, proxy.level[0][0].width);
    // A rejected request resets the proxy of the target named, and only it.
    ZVTextureObject &cube = a->texture.proxyCubeMap, &rect = a->texture.proxyRect;
    zvStateTexImage2D(GL_PROXY_TEXTURE_CUBE_MAP_ARB, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    zvStateTexImage2D(GL_PROXY_TEXTURE_RECTANGLE_NV, 0, GL_RGBA, 16, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(64, cube.level[0][0].width);
    EXPECT_EQ(16, rect.level[0][0].width);
    // 8192 is a power of two and square, so the size limit is what turns it down. No error is
    // raised, and the cube proxy's width drops from 64 to 0 while its target is kept.
    zvStateTexImage2D(GL_PROXY_TEXTURE_CUBE_MAP_ARB, 0, GL_RGBA, 8192, 8192, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(0, cube.level[0][0].width);
    EXPECT_EQ(GLenum(GL_TEXTURE_CUBE_MAP_ARB), cube.target);
    EXPECT_EQ(64, proxy.level[0][0].width);
    EXPECT_EQ(GLenum(GL_LINEAR), proxy.minFilter);
    EXPECT_EQ(16, rect.level[0][0].width);
    GLint w = -1;
    zvStateGetTexLevelParameteriv(GL_PROXY_TEXTURE_CUBE_MAP_ARB, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(0, w);
    zvStateTexImage2D(GL_PROXY_TEXTURE_RECTANGLE_NV, 0, GL_RGBA, 8192, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(0, rect.level[0][0].width);
    EXPECT_EQ(64, proxy.level[0][0].width);
    // The height of 3 is no power of two. The reset puts back the starting values: internalFormat
    // 1, minFilter GL_NEAREST_MIPMAP_LINEAR, and the target of this proxy.
    zvStateTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGBA, 64, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(0, proxy.level[0][0].width);
    EXPECT_EQ(1, proxy.level[0][0].internalFormat);
    EXPECT_EQ(GLenum(GL_NEAREST_MIPMAP_LINEAR), proxy.minFilter);
    EXPECT_EQ(GLenum(GL_TEXTURE_2D), proxy.target);
    zvStateCompressedTexImage2DARB(GL_PROXY_TEXTURE_CUBE_MAP_ARB, 0, GL_COMPRESSED_RGBA_ARB, 16, 16, 0, 64, nullptr);
    EXPECT_EQ(16, cube.level[0][0].width);
    // 16x8 is not square. The accepted 16x16 request just before it makes the reset visible, as
    // the width would otherwise be 0 already.
    zvStateCompressedTexImage2DARB(GL_PROXY_TEXTURE_CUBE_MAP_ARB, 0, GL_COMPRESSED_RGBA_ARB, 16, 8, 0, 64, nullptr);
    EXPECT_EQ(0, cube.level[0][0].width);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // Even a level far out of range is silent on a proxy, while the same fault on a real target
    // gives GL_INVALID_VALUE.
    zvStateTexImage1D(GL_PROXY_TEXTURE_1D, 40, GL_RGBA, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

// Covers two effects of a base-level definition on other levels: it drops their data, and with
// mipmap generation on it fills in their descriptions.
TEST_F(TexImageTest, BaseLevelRedefinitionAndGeneratedLevels)
{
    zvStateBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 6);
    ZVTextureObject *cube = zvStateTextureGet(GL_TEXTURE_CUBE_MAP_ARB, 6);
    // Negative Z is face 5 and positive X is face 0, the order in which the six face targets are
    // numbered.
    zvStateTexImage2D(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB, 0, GL_RGB, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    zvStateTexImage2D(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB, 3, GL_RGB, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GL_RGB, cube->level[5][3].internalFormat);
    // Another size at the base level releases the data of every level of
    // every face; each level keeps the description its definition made.
    cube->level[5][3].pixels = static_cast<GLubyte *>(zvAlloc(16));
    zvStateTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB, 0, GL_RGB, 16, 16, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    // The buffer hung on level 3 of face 5 is gone although the call named face 0, level 0. Only
    // pixels is dropped: 8 * 8 * 3 = 192 is still recorded as the byte count.
    EXPECT_EQ(nullptr, cube->level[5][3].pixels);
    EXPECT_EQ(GL_RGB, cube->level[5][3].internalFormat);
    EXPECT_EQ(GLenum(GL_RGB), cube->level[5][3].format);
    EXPECT_EQ(192, cube->level[5][3].byteCount);
    EXPECT_EQ(8, cube->level[5][3].width);
    EXPECT_EQ(GL_RGB, cube->level[0][0].internalFormat);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());

    // Generation has to be on before the base level is defined, because the definition is what
    // writes the smaller levels.
    zvStateTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
    zvStateTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 16, 4, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_TRUE(level(0).autoMipmap);
    // Each step halves both sides and stops at 1: 16x4 gives 8x2, 4x1, 2x1 and 1x1. Level 5 is
    // past the end of that chain and keeps width 0.
    const int sizes[][2] = {{8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (int i = 1; i <= 4; i++) {
        EXPECT_EQ(sizes[i - 1][0], level(i).width) << i;
        EXPECT_EQ(sizes[i - 1][1], level(i).height) << i;
        EXPECT_EQ(GL_LUMINANCE, level(i).internalFormat);
        // Generated levels carry a size and format but no byte count of their own.
        EXPECT_EQ(0, level(i).byteCount);
    }
    EXPECT_EQ(0, level(5).width);
    // The generated levels are not marked.
    EXPECT_FALSE(zvBitsAny(level(2).levelDirty, b->bitId));
    zvStateTexImage2D(GL_TEXTURE_2D, 1, GL_LUMINANCE, 8, 2, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
    // Defining level 1 directly leaves its autoMipmap off, although generation is still on for the
    // object.
    EXPECT_FALSE(level(1).autoMipmap);
}

// An update must fit inside the level as defined, 16x16 here. An accepted one marks the level; a
// refused one must leave the mask alone.
TEST_F(TexImageTest, Updates)
{
    zvStateTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The definition has just marked this mask, so it is zeroed to show that the next mark comes
    // from the update.
    std::memset(level(0).levelDirty, 0, sizeof(ZVbitvalue));
    // 4 + 12 = 16 reaches the edge exactly and is allowed; the next call, 1 + 16 = 17, is one
    // texel over.
    zvStateTexSubImage2D(GL_TEXTURE_2D, 0, 4, 0, 12, 16, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_TRUE(zvtestAllBut(level(0).levelDirty, a->id));
    zvStateTexSubImage2D(GL_TEXTURE_2D, 0, 1, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_TRUE(logged("glTexSubImage2D(xoffset=1 + width=16 > 16)"));
    // -1 + 16 = 15 is inside the limit, so a test of the sum alone would pass it. The negative
    // offset needs its own test.
    zvStateTexSubImage2D(GL_TEXTURE_2D, 0, 0, -1, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_TRUE(logged("glTexSubImage2D(yoffset=-1 + height=16 > 16)"));
    // 0x7fffffff + 16 does not fit in a 32-bit int and could wrap to a negative sum that looks
    // small enough. It still has to be refused.
    zvStateTexSubImage2D(GL_TEXTURE_2D, 0, 0x7fffffff, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    std::memset(level(0).levelDirty, 0, sizeof(ZVbitvalue));
    zvStateTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, -4, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_TRUE(logged("glTexSubImage2D(width=-4, height=4, depth=1)"));
    EXPECT_FALSE(zvBitsAny(level(0).levelDirty, b->bitId));
    zvStateTexSubImage1D(GL_TEXTURE_2D, 0, 0, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    EXPECT_TRUE(logged("glTexSubImage1D(target=0xde1)"));
    zvStateTexSubImage3D(GL_TEXTURE_3D, 10, 0, 0, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_TRUE(logged("glTexSubImage3D(level=10)"));
    // No 3D image was defined, so the level's width is 0 and even one texel at offset 0 is too
    // many: 0 + 1 > 0.
    zvStateTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_TRUE(logged("glTexSubImage3D(xoffset=0 + width=1 > 0)"));
    std::memset(level(0).levelDirty, 0, sizeof(ZVbitvalue));
    zvStateCompressedTexSubImage2DARB(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, 16, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_TRUE(zvtestAllBut(level(0).levelDirty, a->id));
}

TEST_F(TexImageTest, NamedImagesAndCopies)
{
    const char name[] = "image.rgb";
    // With this type argument the pixels pointer is taken as a zero-ended name. The byte count is
    // the name with its ending zero, 9 + 1 = 10, plus 4 * 2 * 3 = 24 for the image.
    zvStateTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 2, 0, GL_RGB, 0, name);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(10 + 24, level(0).byteCount);
    EXPECT_EQ(3, level(0).bytesPerPixel);
    // Bad targets and levels, and a missing name, are silently left.
    zvStateTexImage2D(GL_TEXTURE_1D, 0, GL_RGB, 4, 2, 0, GL_RGB, 1, name);
    zvStateTexImage2D(GL_TEXTURE_2D, 99, GL_RGB, 4, 2, 0, GL_RGB, 1, name);
    zvStateTexImage2D(GL_TEXTURE_2D, 1, GL_RGB, 4, 2, 0, GL_RGB, 1, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(0, level(1).width);

    level(0).pixels = static_cast<GLubyte *>(zvAlloc(16));
    zvStateCopyTexImage2D(GL_TEXTURE_2D, 2, GL_RGBA8, 0, 0, 8, 8, 0);
    // 8 * 8 * 4 = 256. The copy call passes no pixel format, so GL_RGBA is derived from the
    // internal format GL_RGBA8.
    EXPECT_EQ(256, level(2).byteCount);
    EXPECT_EQ(GLenum(GL_RGBA), level(2).format);
    EXPECT_EQ(nullptr, level(0).pixels);  // every level's data released first
    EXPECT_EQ(34, level(0).byteCount);
    zvStateCopyTexImage2D(GL_TEXTURE_2D, 40, GL_RGBA8, 0, 0, 8, 8, 0);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    zvStateCopyTexImage2D(GL_TEXTURE_3D, 0, GL_RGBA8, 0, 0, 8, 8, 0);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    // A proxy has no image to copy into; a rectangle has one level.
    zvStateCopyTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGBA8, 0, 0, 8, 8, 0);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    EXPECT_TRUE(logged("glCopyTexImage2D(target=0x8064)"));
    // The refused call may have left the proxy without a face, so the null test has to come before
    // the width is read.
    EXPECT_TRUE(!a->texture.proxy2D.level[0] || a->texture.proxy2D.level[0][0].width == 0);
    zvStateCopyTexImage2D(GL_TEXTURE_RECTANGLE_NV, 1, GL_RGBA8, 0, 0, 8, 8, 0);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
}

TEST_F(TexImageTest, ReadsGoToTheRealGL)
{
    zvStateTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLubyte out[16];
    zvStateGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, out);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    EXPECT_TRUE(logged("glGetTexImage called with bogus format: 32993"));
    // This error and the next are not read one by one; only their texts are checked, and a single
    // error() clears them before the good read.
    zvStateGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, out);
    EXPECT_TRUE(logged("glGetTexImage called with bogus type: 32821"));
    zvStateGetTexImage(GL_TEXTURE_2D, 14, GL_RGBA, GL_UNSIGNED_BYTE, out);
    EXPECT_TRUE(logged("glGetTexImage(invalid target or level)"));
    (void)error();
    rec.clear();
    zvStateGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    ASSERT_EQ(1u, calls().size());
    // Only the start of the recorded call is compared, because its last argument is the address of
    // out and differs from run to run.
    EXPECT_EQ(0u, calls()[0].find("GetTexImage(0xde1,0,0x1908,0x1401,"));
    // Level 0 was defined from plain texels, so there is no compressed image to hand back.
    zvStateGetCompressedTexImageARB(GL_TEXTURE_2D, 0, out);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());

    // A context with no real GL below: a warning and nothing else.
    table.GetTexImage = nullptr;
    // The changed table is passed in again so that the read meets the null entry.
    zvStateDiffAPI(&table);
    zvStateGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out);
    EXPECT_TRUE(logged("glGetTexImage: no real GL to read from"));
}

// Reads and refused updates of a face no definition made yet answer from the
// descriptions it would start with, and make nothing.
TEST_F(TexImageTest, ReadsAndRefusedUpdatesMakeNoFace)
{
    // Shows that the binding in SetUp made no face. Without this the later null check would prove
    // nothing.
    ASSERT_EQ(nullptr, tex->level[0]);
    GLint v = 0;
    zvStateGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_INTERNAL_FORMAT, &v);
    // 1 is the internal format that a level starts with, given here without any level having been
    // made.
    EXPECT_EQ(1, v);
    zvStateGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_ARRAY_BUFFER_ARB, &v);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    const GLubyte texel[4] = {};
    // An undefined level counts as 0 wide, so 1 + 1 > 0 refuses the update before a face is
    // needed.
    zvStateTexSubImage2D(GL_TEXTURE_2D, 0, 1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_EQ(nullptr, tex->level[0]);
    zvStateTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    ASSERT_NE(nullptr, tex->level[0]);
    EXPECT_EQ(4, level(0).width);
}
