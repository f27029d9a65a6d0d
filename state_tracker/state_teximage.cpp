// Texture images: the calls that define, update, copy or read a level. No
// texel is kept: each call is checked as GL checks it, the level's
// description is recorded (sizes, border, formats, byte count,
// compression), generated mipmap levels are described, and the level is
// marked so that the texture diff defines it again.
#include "zv_state.h"

#include <climits>

// Turns each texture image call into a record of the level, or into an error if the arguments fail
// their checks. A definition runs the pending flush, passes imageCheck, works out a byte count,
// finds its object and level, then goes through storeLevel, mipmapStep and markLevel in that
// order. An update takes only the last two steps, because the recorded size and formats stay true
// when texels change. The mipmap step depends on the object's baseLevel and generateMipmap, which
// the texture parameter calls set. The reads look up the recorded level first and then call the
// real GL through diff_api.
#define ZV_SOURCE_FILE "state_tracker/state_teximage"

namespace {

bool isCubeFace(GLenum target)
{
    // The six face enums are consecutive, so two comparisons cover them. GL_TEXTURE_CUBE_MAP_ARB
    // itself lies outside the range: it names the whole object for binding and parameters, and is
    // not a target that an image can be defined on.
    return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB;
}

bool isProxy(GLenum target)
{
    switch (target) {
    case GL_PROXY_TEXTURE_1D:
    case GL_PROXY_TEXTURE_2D:
    case GL_PROXY_TEXTURE_3D:
    case GL_PROXY_TEXTURE_RECTANGLE_NV:
    case GL_PROXY_TEXTURE_CUBE_MAP_ARB: return true;
    default: return false;
    }
}

bool isRect(GLenum target) { return target == GL_TEXTURE_RECTANGLE_NV || target == GL_PROXY_TEXTURE_RECTANGLE_NV; }
bool isCube(GLenum target) { return isCubeFace(target) || target == GL_PROXY_TEXTURE_CUBE_MAP_ARB; }

// Gives the highest level number a target takes, inclusive: with maxLevel 11, level 11 passes and
// level 12 fails the callers' level > limit test. A target of no known kind also gets 0, so this
// function does not detect a bad target. The definition and update checks therefore test the
// target before they ask for the limit.
GLint levelLimit(const ZVContext *g, GLenum target)
{
    const ZVTextureState &t = g->texture;
    switch (target) {
    case GL_TEXTURE_1D:
    case GL_TEXTURE_2D:
    case GL_PROXY_TEXTURE_1D:
    case GL_PROXY_TEXTURE_2D: return t.maxLevel;
    case GL_TEXTURE_3D:
    case GL_PROXY_TEXTURE_3D: return t.max3DLevel;
    default: return isCube(target) ? t.maxCubeMapLevel : 0;  // a rectangle has one level
    }
}

// A legal size n for the limit m (a size less twice the border, taken in 64
// bits so that no argument overflows).
bool legalSize(const ZVContext *g, int64_t n, GLint m)
{
    // Zero passes, as an empty image is legal, while a size smaller than its border is refused:
    // width 1 with border 1 arrives as -1. n & (n - 1) clears the lowest set bit, so it is 0 only
    // for zero and for powers of two. 64 & 63 gives 0, but 100 & 99 gives 96, so 100 needs the
    // non-power-of-two extension.
    if (n < 0 || n > m)
        return false;
    return g->extensions.ARB_texture_non_power_of_two || (n & (n - 1)) == 0;
}

// The dimension count a target takes, 0 for none.
int dimsOf(const ZVContext *g, GLenum target)
{
    switch (target) {
    case GL_TEXTURE_1D:
    case GL_PROXY_TEXTURE_1D: return 1;
    case GL_TEXTURE_2D:
    case GL_PROXY_TEXTURE_2D: return 2;
    case GL_TEXTURE_3D:
    case GL_PROXY_TEXTURE_3D: return 3;
    default:
        // The minus sign marks a target that is recognised but whose extension is absent.
        // imageCheck can then tell three cases apart: 2 is usable, -2 is known but unavailable,
        // and 0 is no image target at all.
        if (isRect(target))
            return g->extensions.NV_texture_rectangle ? 2 : -2;
        if (isCube(target))
            return g->extensions.ARB_texture_cube_map ? 2 : -2;
        return 0;
    }
}

// Records an error unless the check is silent (proxy requests after the
// target step, and the named-image form).
#define CHECK_FAIL(silent, err, ...)              \
    do {                                          \
        if (!(silent))                            \
            ZV_STATE_ERROR((err), __VA_ARGS__);   \
        return false;                             \
    } while (0)

// The definition check of a d-dimensional call.
bool imageCheck(const ZVContext *g, unsigned d, GLenum target, GLint level, GLsizei width, GLsizei height,
                GLsizei depth, GLint border, bool silent = false)
{
    // Begin/End comes before every other test, and ahead of the line that silences proxies, so a
    // proxy request made at the wrong time still records its error.
    if (g->current.insideBeginEnd)
        CHECK_FAIL(silent, GL_INVALID_OPERATION, "glTexImage%uD called in Begin/End", d);
    const int dims = dimsOf(g, target);
    if (target == GL_TEXTURE_1D || target == GL_PROXY_TEXTURE_1D || target == GL_TEXTURE_2D ||
        target == GL_PROXY_TEXTURE_2D || target == GL_TEXTURE_3D || target == GL_PROXY_TEXTURE_3D) {
        // The target must belong to the entry point that was called: glTexImage2D on GL_TEXTURE_3D
        // compares dims 3 with d 2 and is refused.
        if (dims != static_cast<int>(d))
            CHECK_FAIL(silent, GL_INVALID_ENUM, "glTexImage(invalid target=0x%x)", target);
    } else if (dims == 2 || dims == -2) {
        // Rectangles and cube faces are defined by the two-dimensional call only. The test on dims
        // catches the missing extension, the test on d catches a one- or three-dimensional call.
        if (dims != 2 || d != 2)
            CHECK_FAIL(silent, GL_INVALID_ENUM, "glTexImage2D(invalid target=0x%x)", target);
    } else {
        CHECK_FAIL(silent, GL_INVALID_ENUM, "glTexImage%uD(invalid target=0x%x)", d, target);
    }
    // From here on a proxy request fails without an error, since asking whether a size would be
    // accepted is its purpose; the caller then resets the proxy object to show the refusal.
    // Setting this any earlier would also hide the errors for a wrong target.
    silent = silent || isProxy(target);
    if (level < 0 || level > levelLimit(g, target))
        CHECK_FAIL(silent, GL_INVALID_VALUE, "glTexImage%uD(level=%d)", d, level);
    if (border != 0 && border != 1)
        CHECK_FAIL(silent, GL_INVALID_VALUE, "glTexImage%uD(border=%d)", d, border);
    // The general test above lets border 1 through, but a rectangle texture has no border. This
    // also allows the rectangle size test below to ignore b2.
    if (isRect(target) && border == 1)
        CHECK_FAIL(silent, GL_INVALID_VALUE, "glTexImage2D(border=%d)", border);
    const ZVLimitsState &l = g->limits;
    // Sizes include the border on both sides, so width 66 with border 1 is tested as 64. The
    // 64-bit type makes each subtraction below 64 bits wide: width -2147483648 less 2 stays
    // negative and is refused, where 32 bits could not hold the result.
    const int64_t b2 = 2 * border;
    if (isRect(target)) {
        // Rectangles are free of the power-of-two rule whatever the extensions, so this is a plain
        // range test and does not go through legalSize.
        const GLint m = l.maxRectangleTextureSize;
        if (width < 0 || width > m || height < 0 || height > m)
            CHECK_FAIL(silent, GL_INVALID_VALUE, "glTexImage2D(width=%d, height=%d)", width, height);
    } else if (isCube(target)) {
        const GLint m = l.maxCubeMapTextureSize;
        // Cube faces must be square as well as legal in each direction.
        if (!legalSize(g, width - b2, m) || !legalSize(g, height - b2, m) || width != height)
            CHECK_FAIL(silent, GL_INVALID_VALUE, "glTexImage2D(width=%d, height=%d)", width, height);
    } else if (d == 1) {
        if (!legalSize(g, width - b2, l.maxTextureSize))
            CHECK_FAIL(silent, GL_INVALID_VALUE, "glTexImage1D(width=%d)", width);
    } else if (d == 2) {
        if (!legalSize(g, width - b2, l.maxTextureSize) || !legalSize(g, height - b2, l.maxTextureSize))
            CHECK_FAIL(silent, GL_INVALID_VALUE, "glTexImage2D(width=%d, height=%d)", width, height);
    } else {
        const GLint m = l.max3DTextureSize;
        if (!legalSize(g, width - b2, m) || !legalSize(g, height - b2, m) || !legalSize(g, depth - b2, m))
            CHECK_FAIL(silent, GL_INVALID_VALUE, "glTexImage3D(width=%d, height=%d, depth=%d)", width, height,
                       depth);
    }
    return true;
}

// The update check of a d-dimensional call: the object and level to update,
// or false.
bool subImageCheck(ZVContext *g, unsigned d, GLenum target, GLint level, GLint xoffset, GLint yoffset,
                   GLint zoffset, GLsizei width, GLsizei height, GLsizei depth, ZVTextureObject **obj,
                   ZVTextureLevel **img)
{
    if (g->current.insideBeginEnd)
        CHECK_FAIL(false, GL_INVALID_OPERATION, "glTexSubImage%uD called in Begin/End", d);
    // Proxy targets are in none of the three lists, because a proxy has no texels to update. This
    // must pass before levelLimit is asked, which answers 0 for a target it does not know.
    const bool ok = d == 1   ? target == GL_TEXTURE_1D
                    : d == 2 ? target == GL_TEXTURE_2D || isCubeFace(target) || target == GL_TEXTURE_RECTANGLE_NV
                             : target == GL_TEXTURE_3D;
    if (!ok)
        CHECK_FAIL(false, GL_INVALID_ENUM, "glTexSubImage%uD(target=0x%x)", d, target);
    if (level < 0 || level > levelLimit(g, target))
        CHECK_FAIL(false, GL_INVALID_VALUE, "glTexSubImage%uD(level=%d)", d, level);
    if (width < 0 || height < 0 || depth < 0)
        CHECK_FAIL(false, GL_INVALID_VALUE, "glTexSubImage%uD(width=%d, height=%d, depth=%d)", d, width, height,
                   depth);
    *obj = nullptr;
    *img = nullptr;
    // Both results were cleared just above, so a lookup that finds nothing leaves null behind and
    // is reported as a bad target or level.
    zvTextureLookup(g, target, level, obj, img, false);
    if (!*obj || !*img)
        CHECK_FAIL(false, GL_INVALID_VALUE, "glTexSubImage%uD(target or level)", d);
    // l serves the bounds tests only. The call at the end fills *obj and *img again, and those are
    // the pointers the caller must use.
    const ZVTextureLevel *l = *img;
    // An offset may reach into the border, down to -border. The sum is widened first: xoffset
    // 2147483647 plus width 1 does not fit in 32 bits, while in 64 bits it is 2147483648 and
    // exceeds the level's width. The y and z tests run only when the call has that dimension.
    if (xoffset < -l->border || static_cast<int64_t>(xoffset) + width > l->width)
        CHECK_FAIL(false, GL_INVALID_VALUE, "glTexSubImage%uD(xoffset=%d + width=%d > %d)", d, xoffset, width,
                   l->width);
    if (d >= 2 && (yoffset < -l->border || static_cast<int64_t>(yoffset) + height > l->height))
        CHECK_FAIL(false, GL_INVALID_VALUE, "glTexSubImage%uD(yoffset=%d + height=%d > %d)", d, yoffset, height,
                   l->height);
    if (d == 3 && (zoffset < -l->border || static_cast<int64_t>(zoffset) + depth > l->depth))
        CHECK_FAIL(false, GL_INVALID_VALUE, "glTexSubImage%uD(zoffset=%d and/or depth=%d)", d, zoffset, depth);
    // The update writes its level: the face is made now.
    zvStateGetTextureObjectAndImage(g, target, level, obj, img);
    return true;
}

#undef CHECK_FAIL

// A rejected proxy request leaves the proxy object of the target named as at
// context creation.
void proxyReset(ZVContext *g, GLenum target)
{
    // An ordinary target returns at once, so the definitions can call this after every failed
    // imageCheck without asking what kind of target they had. The lookup uses level 0 and asks for
    // no image, because the whole object is reset and not the level that was requested.
    if (!isProxy(target))
        return;
    ZVTextureObject *proxy = nullptr;
    zvStateGetTextureObjectAndImage(g, target, 0, &proxy, nullptr);
    if (proxy)
        zvTextureResetObject(proxy, g);
}

// The object and level a definition writes; the assertion warnings when
// one is missing.
bool definitionTarget(ZVContext *g, GLenum target, GLint level, ZVTextureObject **obj, ZVTextureLevel **img)
{
    zvStateGetTextureObjectAndImage(g, target, level, obj, img);
    // The two results are taken separately before they are combined, so a call that lacks both
    // pointers gives both warnings. Joining the checks with && would stop after the first.
    const bool haveObject = ZV_CHECK_TEXT(*obj, "tobj", ZV_SOURCE_FILE);
    const bool haveLevel = ZV_CHECK_TEXT(*img, "tl", ZV_SOURCE_FILE);
    return haveObject && haveLevel;
}

// The face a level record belongs to.
int faceOf(const ZVTextureObject *t, const ZVTextureLevel *l)
{
    // Finds the face by address: each face that exists is an array of ZV_MAX_MIPMAP_LEVELS
    // records, and l must lie inside one of them. Faces not yet made are null and are skipped.
    // Cube maps need this so that a base level on one face fills the levels of that same face.
    for (int f = 0; f < ZV_MAX_TEXTURE_FACES; f++)
        if (t->level[f] && l >= t->level[f] && l < t->level[f] + ZV_MAX_MIPMAP_LEVELS)
            return f;
    return 0;
}

// The descriptions of the levels generated above the base level.
void generateMipmaps(ZVTextureObject *t, ZVTextureLevel *base)
{
    ZVTextureLevel *face = t->level[faceOf(t, base)];
    // Each step halves the sizes, rounding down and stopping at 1. With baseLevel 0, a 16 by 4
    // base gives 8 by 2, 4 by 1, 2 by 1 and 1 by 1 at levels 1 to 4, where the loop ends.
    GLint w = base->width, h = base->height, d = base->depth;
    // maxMipLevel is the application's number, tested only for being negative when it was set. The
    // clamp to the last array index is what keeps face[i] inside the face.
    const GLint last = std::min<GLint>(t->maxMipLevel, ZV_MAX_MIPMAP_LEVELS - 1);
    for (GLint i = t->baseLevel + 1; i <= last; i++) {
        if (w > 1)
            w /= 2;
        if (h > 1)
            h /= 2;
        if (d > 1)
            d /= 2;
        ZVTextureLevel *l = &face[i];
        l->width = w;
        l->height = h;
        l->depth = d;
        l->internalFormat = base->internalFormat;
        l->format = base->format;
        l->type = base->type;
        l->compressed = base->compressed;
        l->componentSizes = base->componentSizes;
        // The chain is complete once every dimension is 1. Records above this level are left as
        // they were.
        if (w == 1 && h == 1 && d == 1)
            break;
    }
    // The flag goes on the base level alone. mipmapStep clears it again when a later call writes
    // that level with generation turned off.
    base->autoMipmap = GL_TRUE;
}

// Mipmap step of every definition and update: generated levels from the
// base level, else the level's flag cleared.
void mipmapStep(ZVTextureObject *t, ZVTextureLevel *l, GLint level)
{
    // generateMipmaps copies its sizes and formats from l, so a definition must have filled the
    // record with storeLevel before it comes here.
    if (level == t->baseLevel && t->generateMipmap)
        generateMipmaps(t, l);
    else
        l->autoMipmap = GL_FALSE;
}

// Sets the flags along the whole path: the object, its images, the one level, and the texture
// group in the shared state bits. Only the level passed in is flagged, not the ones
// generateMipmaps described from it. The callers do this last, when the record is complete.
void markLevel(const ZVContext *g, ZVTextureObject *t, ZVTextureLevel *l)
{
    zvBitsDirty(t->objDirty, g->negBitId);
    zvBitsDirty(t->imageDirty, g->negBitId);
    zvBitsDirty(l->levelDirty, g->negBitId);
    zvStateMarkOne(stateBits->texture.dirty, g);
}

// A byte count the level can hold: the utility's size saturates, and any
// size past the record's signed count is refused.
bool byteCountFits(uint64_t bytes, unsigned d)
{
    // The comparison is made on the 64-bit value, before the callers cast it to GLint: 2147483647
    // is accepted and 2147483648 is refused.
    if (bytes > static_cast<uint64_t>(INT_MAX)) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glTexImage%uD(image too large)", d);
        return false;
    }
    return true;
}

// What the definitions store, after their own checks.
struct Definition {
    // The definitions fill this struct by position in a braced list, so reordering or inserting a
    // member changes what each of those lists means.
    GLsizei width, height, depth;
    GLint internalFormat, border;
    // Both are 0 for the compressed calls, which take no client format or type.
    GLenum format, type;
    // Already known to be non-negative and to fit: it has passed byteCountFits, or is an imageSize
    // tested for being negative.
    GLint byteCount;
    bool compressed;
    // False keeps the componentSizes pointer the level already had, instead of looking one up for
    // the new internal format.
    bool setDescriptor;
};

void storeLevel(ZVTextureLevel *l, const Definition &d)
{
    l->width = d.width;
    l->height = d.height;
    l->depth = d.depth;
    l->internalFormat = d.internalFormat;
    l->border = d.border;
    l->format = d.format;
    l->type = d.type;
    l->byteCount = d.byteCount;
    l->compressed = d.compressed;
    if (d.setDescriptor)
        l->componentSizes = zvTextureComponentSizes(d.internalFormat, l->componentSizes);
}

GLint perPixel(GLint byteCount, GLsizei w, GLsizei h)
{
    // An empty image has no pixels to divide by and gets 0. The product is taken in 64 bits
    // because 65536 by 65536 is 4294967296, which 32 bits cannot hold. For a 4 by 4 image of 64
    // bytes the result is 4.
    return w == 0 || h == 0 ? 0 : static_cast<GLint>(byteCount / (static_cast<int64_t>(w) * h));
}

}  // namespace

// ---------------------------------------------------------------------------
// Definitions.

void ZVAPIENTRY zvStateTexImage1D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLint border,
                                 GLenum format, GLenum type, const GLvoid *pixels)
{
    (void)pixels;
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateRunFlush(g);
    // The unused height and depth go in as 1. The one-dimensional branch of the check ignores
    // them, and storeLevel below records the same values, so size queries on the level answer 1.
    if (!imageCheck(g, 1, target, level, width, 1, 1, border)) {
        proxyReset(g, target);
        return;
    }
    const bool proxy = isProxy(target);
    // A proxy is recorded with a byte count of 0, as it never holds texels. That also means
    // byteCountFits cannot record an error for it.
    const uint64_t bytes = proxy ? 0 : zvImageSize(format, type, width, 1);
    if (!byteCountFits(bytes, 1))
        return;
    ZVTextureObject *t;
    ZVTextureLevel *l;
    if (!definitionTarget(g, target, level, &t, &l))
        return;
    storeLevel(l, {width, 1, 1, internalFormat, border, format, type, static_cast<GLint>(bytes), false, true});
    // Works from the stored byteCount, so it has to follow storeLevel.
    l->bytesPerPixel = perPixel(l->byteCount, width, 1);
    mipmapStep(t, l, level);
    markLevel(g, t, l);
}

void ZVAPIENTRY zvStateTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                                 GLint border, GLenum format, GLenum type, const GLvoid *pixels)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    // With type 0 or 1, pixels is read as a zero-terminated string and not as texels. GL's own
    // type enums start at GL_BYTE, far above 1, so an ordinary call cannot be taken for this form.
    const bool named = type == 0 || type == 1;
    zvStateRunFlush(g);
    // The named form reports no error: a bad target or level, a missing
    // name or a missing object or level leaves it without effect.
    if (named) {
        // Zeros are passed for the size and the border, so only the Begin/End, target and level
        // tests can reject this form, and silently. The null test matters because the string's
        // length is taken below.
        if (!pixels || !imageCheck(g, 2, target, level, 0, 0, 1, 0, true))
            return;
    } else if (!imageCheck(g, 2, target, level, width, height, 1, border)) {
        proxyReset(g, target);
        return;
    }
    const bool proxy = isProxy(target);
    uint64_t bytes = 0;
    if (named)
        bytes = zvStrlen(static_cast<const char *>(pixels)) + 1 +
                static_cast<uint64_t>(zvImageSize(format, GL_UNSIGNED_BYTE, width, height));
    else if (!proxy)
        bytes = zvImageSize(format, type, width, height);
    if (!byteCountFits(bytes, 2))
        return;
    ZVTextureObject *t;
    ZVTextureLevel *l;
    if (named) {
        // Goes straight to the lookup, because definitionTarget would give a warning for a missing
        // object or level.
        zvStateGetTextureObjectAndImage(g, target, level, &t, &l);
        if (!t || !l)
            return;
    } else if (!definitionTarget(g, target, level, &t, &l)) {
        return;
    }
    // The old size is compared here because storeLevel is about to overwrite it. Only a base level
    // that changes size releases the object's images.
    if (level == t->baseLevel && (l->width != width || l->height != height))
        zvTextureReleaseImages(t);
    storeLevel(l, {width, height, 1, internalFormat, border, format, type, static_cast<GLint>(bytes), false, true});
    // The quotient would be wrong for the named form, whose byteCount also includes the string, so
    // a fixed 3 is stored.
    l->bytesPerPixel = named ? 3 : perPixel(l->byteCount, width, height);
    if (width == 0 || height == 0)
        l->bytesPerPixel = 0;
    mipmapStep(t, l, level);
    markLevel(g, t, l);
}

void ZVAPIENTRY zvStateTexImage3D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                                 GLsizei depth, GLint border, GLenum format, GLenum type, const GLvoid *pixels)
{
    (void)pixels;
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateRunFlush(g);
    if (!imageCheck(g, 3, target, level, width, height, depth, border)) {
        proxyReset(g, target);
        return;
    }
    const uint64_t bytes = isProxy(target) ? 0 : zvTextureSize(format, type, width, height, depth);
    if (!byteCountFits(bytes, 3))
        return;
    ZVTextureObject *t;
    ZVTextureLevel *l;
    if (!definitionTarget(g, target, level, &t, &l))
        return;
    storeLevel(l, {width, height, depth, internalFormat, border, format, type, static_cast<GLint>(bytes), false,
                   false});
    mipmapStep(t, l, level);
    markLevel(g, t, l);
}

void ZVAPIENTRY zvStateTexImage3DEXT(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                    GLsizei height, GLsizei depth, GLint border, GLenum format, GLenum type,
                                    const GLvoid *pixels)
{
    zvStateTexImage3D(target, level, static_cast<GLint>(internalFormat), width, height, depth, border, format, type,
                      pixels);
}

namespace {

void compressedImage(unsigned d, GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height,
                     GLsizei depth, GLint border, GLsizei imageSize)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateRunFlush(g);
    if (!imageCheck(g, d, target, level, width, height, depth, border)) {
        proxyReset(g, target);
        return;
    }
    // This test follows imageCheck, so a proxy request that fails there stays silent, while a
    // negative imageSize is reported for proxies too.
    if (imageSize < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glCompressedTexImage%uD(imageSize=%d)", d, imageSize);
        return;
    }
    ZVTextureObject *t;
    ZVTextureLevel *l;
    if (!definitionTarget(g, target, level, &t, &l))
        return;
    const GLint bytes = isProxy(target) ? 0 : imageSize;
    // The compressed flag stored here decides which read works later: zvStateGetTexImage refuses
    // such a level and zvStateGetCompressedTexImageARB requires it. The byte count is the caller's
    // own imageSize, since it is not derived from the dimensions.
    storeLevel(l, {width, height, depth, static_cast<GLint>(internalFormat), border, 0, 0, bytes, true, true});
    l->bytesPerPixel = 0;
    mipmapStep(t, l, level);
    markLevel(g, t, l);
}

}  // namespace

void ZVAPIENTRY zvStateCompressedTexImage1DARB(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                              GLint border, GLsizei imageSize, const GLvoid *data)
{
    (void)data;
    compressedImage(1, target, level, internalFormat, width, 1, 1, border, imageSize);
}

void ZVAPIENTRY zvStateCompressedTexImage2DARB(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                              GLsizei height, GLint border, GLsizei imageSize, const GLvoid *data)
{
    (void)data;
    compressedImage(2, target, level, internalFormat, width, height, 1, border, imageSize);
}

void ZVAPIENTRY zvStateCompressedTexImage3DARB(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                              GLsizei height, GLsizei depth, GLint border, GLsizei imageSize,
                                              const GLvoid *data)
{
    (void)data;
    compressedImage(3, target, level, internalFormat, width, height, depth, border, imageSize);
}

// The copy takes the checks of a two-dimensional definition, on a texture
// (a proxy holds no image to copy into); what it copies lives in the real
// GL, so the level is not marked.
void ZVAPIENTRY zvStateCopyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y,
                                     GLsizei width, GLsizei height, GLint border)
{
    (void)x, (void)y;
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateRunFlush(g);
    // imageCheck accepts proxies, so they have to be turned away before it. Inside Begin/End this
    // test is passed over, and imageCheck then reports GL_INVALID_OPERATION instead of a bad
    // target.
    if (isProxy(target) && !g->current.insideBeginEnd) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glCopyTexImage2D(target=0x%x)", target);
        return;
    }
    if (!imageCheck(g, 2, target, level, width, height, 1, border))
        return;
    // The copy has no client format, so the level is described as RGBA bytes: 64 by 64 counts
    // 16384 bytes, and perPixel then yields 4.
    const uint64_t bytes = zvImageSize(GL_RGBA, GL_UNSIGNED_BYTE, width, height);
    if (!byteCountFits(bytes, 2))
        return;
    ZVTextureObject *t;
    ZVTextureLevel *l;
    if (!definitionTarget(g, target, level, &t, &l))
        return;
    // Runs for any level and any size, where glTexImage2D does it only for a resized base level.
    zvTextureReleaseImages(t);
    storeLevel(l, {width, height, 1, static_cast<GLint>(internalFormat), border, GL_RGBA, GL_UNSIGNED_BYTE,
                   static_cast<GLint>(bytes), false, true});
    l->bytesPerPixel = perPixel(l->byteCount, width, height);
    mipmapStep(t, l, level);
}

// ---------------------------------------------------------------------------
// Updates.

namespace {

void subImage(unsigned d, GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLsizei width,
              GLsizei height, GLsizei depth)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateRunFlush(g);
    ZVTextureObject *t;
    ZVTextureLevel *l;
    if (!subImageCheck(g, d, target, level, xoffset, yoffset, zoffset, width, height, depth, &t, &l))
        return;
    // An update of the base level with generation on describes the levels above it again; on
    // another level, or with generation off, it clears that level's flag.
    mipmapStep(t, l, level);
    markLevel(g, t, l);
}

}  // namespace

void ZVAPIENTRY zvStateTexSubImage1D(GLenum target, GLint level, GLint xoffset, GLsizei width, GLenum format,
                                    GLenum type, const GLvoid *pixels)
{
    (void)format, (void)type, (void)pixels;
    subImage(1, target, level, xoffset, 0, 0, width, 1, 1);
}

void ZVAPIENTRY zvStateTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                    GLsizei height, GLenum format, GLenum type, const GLvoid *pixels)
{
    (void)format, (void)type, (void)pixels;
    subImage(2, target, level, xoffset, yoffset, 0, width, height, 1);
}

void ZVAPIENTRY zvStateTexSubImage3D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset,
                                    GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type,
                                    const GLvoid *pixels)
{
    (void)format, (void)type, (void)pixels;
    subImage(3, target, level, xoffset, yoffset, zoffset, width, height, depth);
}

void ZVAPIENTRY zvStateCompressedTexSubImage1DARB(GLenum target, GLint level, GLint xoffset, GLsizei width,
                                                 GLenum format, GLsizei imageSize, const GLvoid *data)
{
    (void)format, (void)imageSize, (void)data;
    subImage(1, target, level, xoffset, 0, 0, width, 1, 1);
}

void ZVAPIENTRY zvStateCompressedTexSubImage2DARB(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                                 GLsizei width, GLsizei height, GLenum format, GLsizei imageSize,
                                                 const GLvoid *data)
{
    (void)format, (void)imageSize, (void)data;
    subImage(2, target, level, xoffset, yoffset, 0, width, height, 1);
}

void ZVAPIENTRY zvStateCompressedTexSubImage3DARB(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                                 GLint zoffset, GLsizei width, GLsizei height, GLsizei depth,
                                                 GLenum format, GLsizei imageSize, const GLvoid *data)
{
    (void)format, (void)imageSize, (void)data;
    subImage(3, target, level, xoffset, yoffset, zoffset, width, height, depth);
}

// ---------------------------------------------------------------------------
// Reads, answered by the real GL.

namespace {

// The level a read names, after the level and target tests.
ZVTextureLevel *readLevel(ZVContext *g, GLenum target, GLint level, const char *text)
{
    ZVTextureLevel *l = nullptr;
    // A level out of range skips the lookup and leaves l null, so a bad level and a bad target end
    // in the same error.
    if (level >= 0 && level <= levelLimit(g, target))
        zvTextureLookup(g, target, level, nullptr, &l, false);
    if (!l)
        ZV_STATE_ERROR(GL_INVALID_ENUM, "%s", text);
    return l;
}

// Outside a diff or switch the diff table may not be set up, or lack the
// entry point.
bool diffSlotReady(const void *slot, const char *name)
{
    // Refuses with a warning and not a GL error, and the caller's buffer is left untouched. The
    // callers cast their entry point to a plain pointer so that one helper can test entries of
    // different signatures.
    if (!zvStateDiffAPISet() || !slot) {
        zvWarning("%s: no real GL to read from", name);
        return false;
    }
    return true;
}

}  // namespace

void ZVAPIENTRY zvStateGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, GLvoid *pixels)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glGetTexImage called in begin/end");
    const ZVTextureLevel *l = readLevel(g, target, level, "glGetTexImage(invalid target or level)");
    if (!l)
        return;
    // This only warns and records no GL error, unlike the reverse case in
    // zvStateGetCompressedTexImageARB.
    if (l->compressed) {
        zvWarning("glGetTexImage cannot decompress a compressed texture!");
        return;
    }
    // Relies on the enums from GL_RED to GL_LUMINANCE_ALPHA being consecutive. GL_DEPTH_COMPONENT
    // sits just below the range and GL_BGRA far above it, so both are refused.
    if (format < GL_RED || format > GL_LUMINANCE_ALPHA) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetTexImage called with bogus format: %d", int(format));
        return;
    }
    // GL_BYTE to GL_FLOAT covers the plain integer types and float; the packed pixel types have
    // higher values and are refused.
    if (type < GL_BYTE || type > GL_FLOAT) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetTexImage called with bogus type: %d", int(type));
        return;
    }
    if (diffSlotReady(reinterpret_cast<const void *>(diff_api.GetTexImage), "glGetTexImage"))
        diff_api.GetTexImage(target, level, format, type, pixels);
}

void ZVAPIENTRY zvStateGetCompressedTexImageARB(GLenum target, GLint level, GLvoid *img)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glGetCompressedTexImage called in begin/end");
    const ZVTextureLevel *l = readLevel(g, target, level, "glGetCompressedTexImage(invalid target or level)");
    if (!l)
        return;
    if (!l->compressed) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glGetCompressedTexImage(not a compressed texture)");
        return;
    }
    if (diffSlotReady(reinterpret_cast<const void *>(diff_api.GetCompressedTexImageARB), "glGetCompressedTexImage"))
        diff_api.GetCompressedTexImageARB(target, level, img);
}
