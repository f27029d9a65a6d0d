// Byte sizes of tightly packed pixel images, from a format table and a type
// table. Packed types hold a whole pixel in one element.
#include "zv_util.h"

#include <algorithm>
#include <cstdint>

namespace {

// Computes how many bytes an image takes with no padding between rows. Both public functions go
// through packedSize, which looks up the format and type, works out the bytes of one row, then
// multiplies by height and depth. Results too large for an unsigned int come back as its maximum
// rather than wrapping. A return of 0 covers an unknown format or type, a negative dimension and
// an empty image alike; only the unknown case logs a warning.
struct FormatInfo {
    GLenum format;
    unsigned components;
};

constexpr FormatInfo kFormats[] = {
    {GL_COLOR_INDEX, 1},
    {GL_STENCIL_INDEX, 1},
    {GL_DEPTH_COMPONENT, 1},
    {GL_RED, 1},
    {GL_GREEN, 1},
    {GL_BLUE, 1},
    {GL_ALPHA, 1},
    {GL_LUMINANCE, 1},
    {GL_INTENSITY, 1},
    {GL_LUMINANCE_ALPHA, 2},
    {GL_RG, 2},
    {GL_DEPTH_STENCIL, 2},
    {GL_RGB, 3},
    {GL_BGR, 3},
    {GL_RGBA, 4},
    {GL_BGRA, 4},
    {GL_ABGR_EXT, 4},
    {GL_RED_INTEGER, 1},
    {GL_GREEN_INTEGER, 1},
    {GL_BLUE_INTEGER, 1},
    {GL_ALPHA_INTEGER, 1},
    {GL_LUMINANCE_INTEGER_EXT, 1},
    {GL_LUMINANCE_ALPHA_INTEGER_EXT, 2},
    {GL_RG_INTEGER, 2},
    {GL_RGB_INTEGER, 3},
    {GL_BGR_INTEGER, 3},
    {GL_RGBA_INTEGER, 4},
    {GL_BGRA_INTEGER, 4},
};

struct TypeInfo {
    GLenum type;
    unsigned bytes;  // per component, or per pixel when packed
    bool packed;
};

// GL_BITMAP is absent because its pixels are smaller than a byte; packedSize handles it
// separately.
constexpr TypeInfo kTypes[] = {
    {GL_UNSIGNED_BYTE, 1, false},
    {GL_BYTE, 1, false},
    {GL_UNSIGNED_SHORT, 2, false},
    {GL_SHORT, 2, false},
    {GL_HALF_FLOAT, 2, false},
    {GL_UNSIGNED_INT, 4, false},
    {GL_INT, 4, false},
    {GL_FLOAT, 4, false},
    {GL_UNSIGNED_BYTE_3_3_2, 1, true},
    {GL_UNSIGNED_BYTE_2_3_3_REV, 1, true},
    {GL_UNSIGNED_SHORT_5_6_5, 2, true},
    {GL_UNSIGNED_SHORT_5_6_5_REV, 2, true},
    {GL_UNSIGNED_SHORT_4_4_4_4, 2, true},
    {GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, true},
    {GL_UNSIGNED_SHORT_5_5_5_1, 2, true},
    {GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, true},
    {GL_UNSIGNED_SHORT_8_8_MESA, 2, true},
    {GL_UNSIGNED_SHORT_8_8_REV_MESA, 2, true},
    {GL_UNSIGNED_INT_8_8_8_8, 4, true},
    {GL_UNSIGNED_INT_8_8_8_8_REV, 4, true},
    {GL_UNSIGNED_INT_10_10_10_2, 4, true},
    {GL_UNSIGNED_INT_2_10_10_10_REV, 4, true},
    {GL_UNSIGNED_INT_24_8, 4, true},
    {GL_UNSIGNED_INT_10F_11F_11F_REV, 4, true},
    {GL_UNSIGNED_INT_5_9_9_9_REV, 4, true},
    {GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 8, true},
};

constexpr uint64_t kLimit = std::numeric_limits<unsigned int>::max();

// a * b, saturated at kLimit (both factors at most kLimit).
uint64_t mulSat(uint64_t a, uint64_t b)
{
    // Dividing first avoids overflow, and testing a first avoids division by zero. For 65536 *
    // 65536, kLimit / a is 65535, which b exceeds, so the result is kLimit.
    if (a && b > kLimit / a)
        return kLimit;
    return std::min(a * b, kLimit);
}

unsigned int packedSize(GLenum format, GLenum type, GLsizei width, GLsizei height,
                        GLsizei depth)
{
    const FormatInfo *f = nullptr;
    for (const FormatInfo &entry : kFormats)
        if (entry.format == format)
            f = &entry;
    const TypeInfo *t = nullptr;
    for (const TypeInfo &entry : kTypes)
        if (entry.type == type)
            t = &entry;
    // GL_BITMAP passes with t still null, so the row computation must test for it before reading
    // t.
    if (!f || (!t && type != GL_BITMAP)) {
        zvWarning("zvImageSize: unknown format/type 0x%x/0x%x", format, type);
        return 0;
    }
    if (width < 0 || height < 0 || depth < 0)
        return 0;
    uint64_t row;
    // Bitmap rows round up to whole bytes: a width of 10 gives 17 / 8 = 2. Packed types ignore the
    // component count, so 10 pixels of GL_UNSIGNED_SHORT_5_6_5 take 20 bytes, while 10 of GL_RGB
    // with GL_UNSIGNED_BYTE take 30.
    if (type == GL_BITMAP)
        row = (uint64_t(width) + 7) / 8;
    else if (t->packed)
        row = uint64_t(width) * t->bytes;
    else
        row = uint64_t(width) * f->components * t->bytes;
    // A row can exceed 32 bits, for example at huge widths with 16-byte pixels, so it is clamped
    // first to meet mulSat's bound on its factors.
    return unsigned(mulSat(mulSat(std::min(row, kLimit), uint64_t(height)), uint64_t(depth)));
}

} // namespace

unsigned int zvImageSize(GLenum format, GLenum type, GLsizei width, GLsizei height)
{
    return packedSize(format, type, width, height, 1);
}

// Counts a single level of depth slices; with a depth of 1 it equals zvImageSize.
unsigned int zvTextureSize(GLenum format, GLenum type, GLsizei width, GLsizei height,
                           GLsizei depth)
{
    return packedSize(format, type, width, height, depth);
}
