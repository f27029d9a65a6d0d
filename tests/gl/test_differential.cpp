// The differential run: short random sequences of the calls that both the
// state tracker and a GL implementation validate by the same GL rules
// (the calls of the table below, group by group) go to a fresh tracker
// context and to Mesa, and after every call the two error latches are
// compared. A call that one side rejects and the other accepts,
// or that both reject with different errors, is a finding: the run lists
// the findings with a count and an example, and does not fail on them (the
// two sides may differ on purpose). A sequence ends at its first finding,
// because after it the two states differ.
#include "log_capture.h"
#include "mesa_gl.h"
#include "zv_state.h"

#include "../../fuzz/fuzz_values.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using zvfuzz::kFloats;
using zvfuzz::kFramebufferEnums;
using zvfuzz::kSizes;
using zvfuzz::kValues;

// Enums a call's first enum argument is drawn from most of the time.
constexpr uint32_t kTypes[] = {GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_INT, GL_UNSIGNED_INT,
                               GL_FLOAT, GL_DOUBLE, GL_HALF_FLOAT, GL_2_BYTES, GL_BYTE - 1, GL_DOUBLE + 1};
// The last two entries are there to be refused or to differ: 0 is no buffer target, and
// GL_UNIFORM_BUFFER belongs to a later extension than the four ARB targets. reset() unmaps and
// unbinds just those four on Mesa.
constexpr uint32_t kTargets[] = {GL_ARRAY_BUFFER_ARB, GL_ELEMENT_ARRAY_BUFFER_ARB, GL_PIXEL_PACK_BUFFER_ARB,
                                 GL_PIXEL_UNPACK_BUFFER_ARB, GL_UNIFORM_BUFFER, 0};
// The two "+ 1" entries fall in the gaps between the stream, static and dynamic groups, so a check
// written as one range from the first usage to the last would accept them where GL refuses them.
constexpr uint32_t kUsages[] = {GL_STREAM_DRAW_ARB, GL_STREAM_READ_ARB, GL_STREAM_COPY_ARB, GL_STREAM_COPY_ARB + 1,
                                GL_STATIC_DRAW_ARB, GL_STATIC_READ_ARB, GL_STATIC_COPY_ARB, GL_STATIC_COPY_ARB + 1,
                                GL_DYNAMIC_DRAW_ARB, GL_DYNAMIC_READ_ARB, GL_DYNAMIC_COPY_ARB, 0};
// GL_STATIC_DRAW_ARB is a usage, not an access mode. It stands here so that MapBufferARB is also
// tried with an enum that is legal elsewhere in the same group of calls.
constexpr uint32_t kAccess[] = {GL_READ_ONLY_ARB, GL_WRITE_ONLY_ARB, GL_READ_WRITE_ARB, GL_STATIC_DRAW_ARB};
constexpr uint32_t kBufferPnames[] = {GL_BUFFER_SIZE_ARB, GL_BUFFER_USAGE_ARB, GL_BUFFER_ACCESS_ARB,
                                      GL_BUFFER_MAPPED_ARB, GL_BUFFER_MAP_POINTER_ARB, GL_BUFFER_ACCESS_FLAGS};
// GL_LIGHTING is a server capability and no client array, so EnableClientState must refuse it.
// reset() walks this same list to disable the arrays on Mesa, and the error that entry causes
// there is dropped by its GetError loop.
constexpr uint32_t kArrays[] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_INDEX_ARRAY,
                                GL_TEXTURE_COORD_ARRAY, GL_EDGE_FLAG_ARRAY, GL_FOG_COORDINATE_ARRAY_EXT,
                                GL_SECONDARY_COLOR_ARRAY_EXT, GL_VERTEX_ATTRIB_ARRAY0_NV, GL_LIGHTING};
constexpr uint32_t kPointerNames[] = {GL_VERTEX_ARRAY_POINTER, GL_NORMAL_ARRAY_POINTER, GL_COLOR_ARRAY_POINTER,
                                      GL_INDEX_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_POINTER,
                                      GL_EDGE_FLAG_ARRAY_POINTER, GL_FOG_COORDINATE_ARRAY_POINTER_EXT,
                                      GL_SECONDARY_COLOR_ARRAY_POINTER_EXT, GL_FEEDBACK_BUFFER_POINTER,
                                      GL_SELECTION_BUFFER_POINTER, GL_ATTRIB_ARRAY_POINTER_NV, 0x1234};
constexpr uint32_t kPixelNames[] = {GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST, GL_UNPACK_ROW_LENGTH,
                                    GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT,
                                    GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES, GL_PACK_SWAP_BYTES,
                                    GL_PACK_LSB_FIRST, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                                    GL_PACK_SKIP_PIXELS, GL_PACK_ALIGNMENT, GL_PACK_IMAGE_HEIGHT,
                                    GL_PACK_SKIP_IMAGES, GL_UNPACK_ROW_LENGTH + 1};
// Texture units around the edges: the first, the last of the eight that reset() restores, the
// ninth, and the 32nd and 33rd, with one value below GL_TEXTURE0_ARB. If Mesa's unit count is ever
// above eight, a child process still starts each sequence from the parent's untouched state.
constexpr uint32_t kUnits[] = {GL_TEXTURE0_ARB, GL_TEXTURE0_ARB + 1, GL_TEXTURE0_ARB + 7, GL_TEXTURE0_ARB + 8,
                               GL_TEXTURE0_ARB + 31, GL_TEXTURE0_ARB + 32, GL_TEXTURE0_ARB - 1};
// The fourteen interleaved formats are consecutive enums. GL_V2F - 1 and GL_T4F_C4F_N3F_V4F + 1
// lie just outside them, to try both ends of a range check.
constexpr uint32_t kFormats[] = {GL_V2F,          GL_V3F,          GL_C4UB_V2F,        GL_C4UB_V3F,
                                 GL_C3F_V3F,      GL_N3F_V3F,      GL_C4F_N3F_V3F,     GL_T2F_V3F,
                                 GL_T4F_V4F,      GL_T2F_C4UB_V3F, GL_T2F_C3F_V3F,     GL_T2F_N3F_V3F,
                                 GL_T2F_C4F_N3F_V3F, GL_T4F_C4F_N3F_V4F, GL_V2F - 1, GL_T4F_C4F_N3F_V4F + 1};
constexpr uint32_t kMasks[] = {GL_CLIENT_PIXEL_STORE_BIT, GL_CLIENT_VERTEX_ARRAY_BIT, GL_CLIENT_ALL_ATTRIB_BITS, 0};
// The primitive modes run from 0 to GL_POLYGON, which is 9, so GL_POLYGON + 1 and 16 are both
// beyond the last one.
constexpr uint32_t kModes[] = {GL_POINTS, GL_LINES, GL_TRIANGLES, GL_POLYGON, GL_POLYGON + 1, 16};
constexpr uint32_t kFogNames[] = {GL_FOG_INDEX, GL_FOG_DENSITY, GL_FOG_START, GL_FOG_END, GL_FOG_MODE, GL_FOG_COLOR,
                                  GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_DISTANCE_MODE_NV, GL_FOG_HINT, 0x1234};
constexpr uint32_t kFogValues[] = {GL_EXP, GL_EXP2, GL_LINEAR, GL_LINE, GL_FOG_COORDINATE_EXT, GL_FRAGMENT_DEPTH_EXT,
                                   GL_EYE_RADIAL_NV, GL_EYE_PLANE, GL_EYE_PLANE_ABSOLUTE_NV, 0, 1};
constexpr uint32_t kHintNames[] = {GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT,
                                   GL_POLYGON_SMOOTH_HINT, GL_FOG_HINT, GL_CLIP_VOLUME_CLIPPING_HINT_EXT,
                                   GL_TEXTURE_COMPRESSION_HINT_ARB, GL_GENERATE_MIPMAP_HINT_SGIS, GL_FOG, 0x1234};
constexpr uint32_t kHintModes[] = {GL_DONT_CARE, GL_FASTEST, GL_NICEST, GL_NICEST + 1, 0};
constexpr uint32_t kListModes[] = {GL_COMPILE, GL_COMPILE_AND_EXECUTE, GL_COMPILE_AND_EXECUTE + 1, 0};
// Doubles as the filler hint for calls that take no enum, and as a source of indices and counts.
// Most callers cast the value to GLint, so 0xFFFFFFFFu arrives as -1 and 0x80000000u as the most
// negative integer; this is how negative sizes and strides come about.
constexpr uint32_t kSmall[] = {0, 1, 2, 3, 4, 5, 8, 15, 16, 17, 31, 32, 0xFFFFFFFFu, 0x80000000u};
// GL_MODELVIEW + 3 is one past GL_TEXTURE and names no matrix. GL_MATRIX0_ARB + 8 is one past the
// eight program matrices whose stacks reset() empties.
constexpr uint32_t kMatrixModes[] = {GL_MODELVIEW,      GL_PROJECTION,     GL_TEXTURE,     GL_COLOR,
                                     GL_MATRIX0_ARB,    GL_MATRIX0_ARB + 3, GL_MATRIX0_NV, GL_MODELVIEW + 3,
                                     GL_MATRIX0_ARB + 8};
// Planes on both sides of the common limits of six and eight, and one value below plane 0.
constexpr uint32_t kClipPlanes[] = {GL_CLIP_PLANE0,     GL_CLIP_PLANE0 + 1, GL_CLIP_PLANE0 + 5,
                                    GL_CLIP_PLANE0 + 7, GL_CLIP_PLANE0 + 8, GL_CLIP_PLANE0 - 1};
// GL requires at least eight lights, so the first three are legal everywhere; GL_LIGHT0 + 8 is the
// ninth and GL_LIGHT0 - 1 lies below the range.
constexpr uint32_t kLights[] = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT7, GL_LIGHT0 + 8, GL_LIGHT0 - 1};
constexpr uint32_t kLightPnames[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_POSITION, GL_SPOT_DIRECTION,
                                     GL_SPOT_EXPONENT, GL_SPOT_CUTOFF, GL_CONSTANT_ATTENUATION,
                                     GL_LINEAR_ATTENUATION, GL_QUADRATIC_ATTENUATION, GL_EMISSION};
// Faces and windings share one list because several calls draw from it: CullFace and the material
// calls want the faces, FrontFace wants GL_CW or GL_CCW, and what is legal for the one is the
// wrong enum for the other.
constexpr uint32_t kFaces[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK, 0, GL_LEFT, GL_FRONT_LEFT, GL_CW, GL_CCW};
constexpr uint32_t kMaterialPnames[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION, GL_SHININESS,
                                        GL_AMBIENT_AND_DIFFUSE, GL_COLOR_INDEXES, GL_POSITION};
constexpr uint32_t kModelPnames[] = {GL_LIGHT_MODEL_AMBIENT, GL_LIGHT_MODEL_LOCAL_VIEWER, GL_LIGHT_MODEL_TWO_SIDE,
                                     GL_LIGHT_MODEL_COLOR_CONTROL, GL_LIGHT_MODEL_AMBIENT + 4};
constexpr uint32_t kShadeModes[] = {GL_FLAT, GL_SMOOTH, GL_FILL};
constexpr uint32_t kModelValues[] = {GL_SINGLE_COLOR, GL_SEPARATE_SPECULAR_COLOR, 0, 1, 90, 128, 129, 180};
constexpr uint32_t kPolygonModes[] = {GL_POINT, GL_LINE, GL_FILL, GL_FILL + 1, GL_FRONT, 0};
constexpr uint32_t kPointNames[] = {GL_POINT_SIZE_MIN_ARB, GL_POINT_SIZE_MAX_ARB, GL_POINT_FADE_THRESHOLD_SIZE_ARB,
                                    GL_POINT_DISTANCE_ATTENUATION_ARB, GL_POINT_SPRITE_COORD_ORIGIN, GL_POINT_SIZE,
                                    0};
constexpr uint32_t kOrigins[] = {GL_LOWER_LEFT, GL_UPPER_LEFT, GL_LOWER_LEFT + 2, 0};
// The eight comparison functions are consecutive, and the last two entries lie just outside them,
// one on each side.
constexpr uint32_t kCompareFuncs[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_GREATER, GL_ALWAYS, GL_NEVER - 1,
                                      GL_ALWAYS + 1};
// Also indexed directly by BlendFuncSeparateEXT for its alpha factors. The two "+ 1" entries
// follow the end of the older factors and the end of the constant-colour factors, which are two
// separate ranges of enums.
constexpr uint32_t kBlendFactors[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
                                      GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                                      GL_SRC_ALPHA_SATURATE, GL_SRC_ALPHA_SATURATE + 1, GL_CONSTANT_COLOR,
                                      GL_ONE_MINUS_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA + 1};
constexpr uint32_t kEquations[] = {GL_FUNC_ADD, GL_MIN, GL_MAX, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
                                   GL_LOGIC_OP, GL_FUNC_ADD - 1, 0x1234};
constexpr uint32_t kLogicOps[] = {GL_CLEAR, GL_XOR, GL_SET, GL_CLEAR - 1, GL_SET + 1};
constexpr uint32_t kStencilOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP,
                                    GL_DECR_WRAP, GL_DECR_WRAP + 1, GL_EQUAL};
constexpr uint32_t kTransferNames[] = {GL_MAP_COLOR,  GL_MAP_STENCIL, GL_INDEX_SHIFT, GL_INDEX_OFFSET,
                                       GL_RED_SCALE,  GL_ALPHA_BIAS,  GL_DEPTH_SCALE, GL_DEPTH_BIAS,
                                       GL_ZOOM_X,     GL_MAP_COLOR - 1, GL_DEPTH_BIAS + 1};
constexpr uint32_t kPixelMaps[] = {GL_PIXEL_MAP_I_TO_I, GL_PIXEL_MAP_S_TO_S, GL_PIXEL_MAP_I_TO_R,
                                   GL_PIXEL_MAP_I_TO_A, GL_PIXEL_MAP_R_TO_R, GL_PIXEL_MAP_A_TO_A,
                                   GL_PIXEL_MAP_I_TO_I - 1, GL_PIXEL_MAP_A_TO_A + 1};
// Entry counts for PixelMapfv. GL wants a power of two for the maps that are looked up by colour
// index or stencil value, so 3 is refused there and accepted for a map such as R to R; 0 and the
// value that becomes -1 are too small for both kinds.
constexpr uint32_t kMapSizes[] = {0, 1, 2, 3, 4, 8, 256, 257, 0xFFFFFFFFu};
// The nine one-dimensional targets are consecutive, so the list adds the values just outside them.
// It ends with a two-dimensional target, which Map1f must refuse although GL knows the enum.
constexpr uint32_t kMap1Targets[] = {GL_MAP1_COLOR_4,  GL_MAP1_INDEX,    GL_MAP1_NORMAL,         GL_MAP1_TEXTURE_COORD_2,
                                     GL_MAP1_VERTEX_3, GL_MAP1_VERTEX_4, GL_MAP1_COLOR_4 - 1,    GL_MAP1_VERTEX_4 + 1,
                                     GL_MAP2_VERTEX_3};
constexpr uint32_t kMap2Targets[] = {GL_MAP2_COLOR_4,  GL_MAP2_INDEX,    GL_MAP2_TEXTURE_COORD_1, GL_MAP2_TEXTURE_COORD_4,
                                     GL_MAP2_VERTEX_3, GL_MAP2_VERTEX_4, GL_MAP2_COLOR_4 - 1,     GL_MAP2_VERTEX_4 + 1,
                                     GL_MAP1_VERTEX_3};
constexpr uint32_t kMapQueries[] = {GL_COEFF, GL_ORDER, GL_DOMAIN, GL_COEFF - 1, GL_DOMAIN + 1};
// Texture targets, pnames and values.
constexpr uint32_t kTexTargets[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP_ARB,
                                    GL_TEXTURE_RECTANGLE_NV, GL_PROXY_TEXTURE_2D, GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB,
                                    GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB, GL_BLEND, 0};
// Names whose values have different types on purpose: filters and wrap modes take enums, the
// levels take integers, GL_TEXTURE_MIN_LOD and GL_TEXTURE_PRIORITY take floats. GL_BLEND is no
// texture parameter.
constexpr uint32_t kTexParamPnames[] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                                        GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R, GL_TEXTURE_BASE_LEVEL,
                                        GL_TEXTURE_MAX_LEVEL, GL_TEXTURE_MIN_LOD, GL_TEXTURE_PRIORITY,
                                        GL_TEXTURE_COMPARE_MODE_ARB, GL_TEXTURE_COMPARE_FUNC_ARB,
                                        GL_DEPTH_TEXTURE_MODE_ARB, GL_GENERATE_MIPMAP_SGIS, GL_BLEND};
constexpr uint32_t kTexEnvPnames[] = {GL_TEXTURE_ENV_MODE, GL_COMBINE_RGB_ARB, GL_COMBINE_ALPHA_ARB,
                                      GL_SOURCE0_RGB_ARB, GL_SOURCE2_ALPHA_ARB, GL_OPERAND1_RGB_ARB,
                                      GL_OPERAND0_ALPHA_ARB, GL_RGB_SCALE_ARB, GL_ALPHA_SCALE, GL_BLEND};
constexpr uint32_t kTexEnvTargets[] = {GL_TEXTURE_ENV, GL_TEXTURE_FILTER_CONTROL_EXT, GL_POINT_SPRITE_ARB,
                                       GL_TEXTURE_2D};
constexpr uint32_t kTexGenPnames[] = {GL_TEXTURE_GEN_MODE, GL_OBJECT_PLANE, GL_EYE_PLANE, GL_BLEND};
constexpr uint32_t kTexCoords[] = {GL_S, GL_T, GL_R, GL_Q, GL_Q + 1, GL_S - 1};
// Values for the texture parameter, environment and generator calls, picked by a count modulo the
// list's 33 entries. The usual counts reach only some of them (12 gives GL_ADD_SIGNED_ARB, 16
// gives GL_TEXTURE0_ARB + 3); the rest come from the rarer draws. A value is seldom legal for the
// name it meets, which is what makes the two sides check it.
constexpr uint32_t kTexValues[] = {GL_NEAREST, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_CLAMP, GL_REPEAT,
                                   GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER_ARB, GL_MIRRORED_REPEAT_ARB,
                                   GL_MODULATE, GL_DECAL, GL_REPLACE, GL_COMBINE_ARB, GL_ADD_SIGNED_ARB,
                                   GL_DOT3_RGB_ARB, GL_TEXTURE, GL_PREVIOUS_ARB, GL_TEXTURE0_ARB + 3,
                                   GL_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_OBJECT_LINEAR, GL_SPHERE_MAP,
                                   GL_REFLECTION_MAP_ARB, GL_COMPARE_R_TO_TEXTURE_ARB, GL_LEQUAL, GL_LESS,
                                   GL_LUMINANCE, 0, 1, 2, 4, 3, 0xFFFFFFFFu, 1234};
constexpr uint32_t kTexLevelPnames[] = {GL_TEXTURE_WIDTH, GL_TEXTURE_HEIGHT, GL_TEXTURE_BORDER,
                                        GL_TEXTURE_INTERNAL_FORMAT, GL_TEXTURE_RED_SIZE, GL_TEXTURE_PRIORITY};
// Image sizes: legal, not a power of two, with a border, and negative.
constexpr int kTexSizes[] = {0, 1, 2, 3, 4, 8, 16, 18, 66, -1};
// Serves both as the pixel format and, in TexImage2D, as the internal format. GL_BGRA is legal
// only in the first role and GL_RGBA8 only in the second, so swapping the two checks would show.
constexpr uint32_t kTexFormats[] = {GL_RGBA, GL_RGB, GL_LUMINANCE, GL_ALPHA, GL_BGRA, GL_RGBA8, 0x1234};
constexpr uint32_t kCompressedFormats[] = {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
                                          GL_COMPRESSED_RGBA_ARB, GL_RGBA, 0x1234};

// -- attrib
constexpr uint32_t kAttribMasks[] = {GL_ALL_ATTRIB_BITS, GL_CURRENT_BIT | GL_LIGHTING_BIT, GL_ENABLE_BIT,
                                     GL_EVAL_BIT | GL_TRANSFORM_BIT, GL_MULTISAMPLE_BIT, GL_TEXTURE_BIT, 0};
// Counts, sizes and strides that most calls accept.
constexpr uint32_t kUsual[] = {0, 1, 2, 3, 4, 8, 12, 16};

// A list of preferred values for one argument. It holds a pointer and no copy, so the list must
// outlive it; the lists in this table are constants of namespace scope.
struct Hint {
    const uint32_t *values;
    size_t count;
};
// Takes an array by reference so that its length is deduced; a plain pointer does not compile, and
// a list can therefore not get a wrong count. An array always has at least one element, which
// draw() needs because it takes a remainder by the count.
template <size_t N>
constexpr Hint hint(const uint32_t (&v)[N])
{
    return {v, N};
}

// What data pointers read from and queries write to: more than any buffer
// of the run holds.
constexpr size_t kScratch = 128 * 1024;
// Zero-filled input for both sides. Queries write to `results` instead, so that what one side
// answers does not become the input of the other side or of a later call. Neither block is freed;
// they last as long as the process.
unsigned char *const scratch = new unsigned char[kScratch]();
unsigned char *const results = new unsigned char[kScratch]();

// One call's arguments, the same for both sides.
struct Args {
    uint32_t e;     // the call's main enum (from its hint most of the time)
    uint32_t e2;    // a second enum (usage, access, pname)
    uint32_t v[3];  // counts, sizes, strides, indices
    int64_t offset, size;
    int64_t dataSize;  // BufferData: at most 64 KiB, or negative
    float f;
    const void *p;     // an array pointer or offset
    GLuint name;       // a buffer name
    GLsizei n;         // a name count (at most 8, or negative)
    GLuint names[8];
    GLushort pattern;
    GLfloat fv[4];  // the values of a vector call
    GLint iv[4];
    GLuint fb, rb;  // a framebuffer and a renderbuffer name
};

// The text of a finding's example. The counts print as signed, so 0xFFFFFFFF shows as -1, the way
// most calls receive it. Vector values, name lists, the stipple pattern and the framebuffer names
// are not printed; those of a sequence can be had again by running its number.
std::string argsText(const Args &a)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "e=0x%x e2=0x%x v=(%d,%d,%d) offset=%" PRId64 " size=%" PRId64 " data=%" PRId64
                  " f=%g p=%p name=%u n=%d",
                  a.e, a.e2, static_cast<int>(a.v[0]), static_cast<int>(a.v[1]), static_cast<int>(a.v[2]), a.offset,
                  a.size, a.dataSize, static_cast<double>(a.f), a.p, a.name, static_cast<int>(a.n));
    return text;
}

// The calls: `gl` null sends to the state tracker, else to that table.
#define BOTH(Name, ...) (gl ? (void)gl->Name(__VA_ARGS__) : (void)zvState##Name(__VA_ARGS__))

// The pixel-unpack buffer unbound and the unpack skips and row lengths at 0,
// on one side: the image calls then read from the start of their pointer.
void unpackFromScratch(const ZVDispatchTable *gl)
{
    // These calls change the side's own state, and the caller makes them on both sides, so the two
    // stay alike. Unbinding comes first because with an unpack buffer bound a pointer is read as
    // an offset into that buffer.
    BOTH(BindBufferARB, GL_PIXEL_UNPACK_BUFFER_ARB, 0);
    for (GLenum pname : {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_IMAGE_HEIGHT,
                         GL_UNPACK_SKIP_IMAGES})
        BOTH(PixelStorei, pname, 0);
}

// One row of the table. `name` must be the name in the dispatch table, since SetUp looks it up
// there, and together with `group` it forms the key of a finding and of a line in the listing of
// kept disagreements.
struct DiffCall {
    const char *name;
    const char *group;  // the group of the fuzzer's call table
    Hint e;
    Hint e2;
    void (*run)(const Args &a, const ZVDispatchTable *gl);
};

// -- program and occlusion
constexpr uint32_t kProgramTargets[] = {GL_VERTEX_PROGRAM_ARB, GL_FRAGMENT_PROGRAM_ARB, GL_FRAGMENT_PROGRAM_NV,
                                        GL_TEXTURE_2D, 0};
// The legal format stands twice so that two of three draws from this list get past the format
// check and reach the program text.
constexpr uint32_t kProgramFormats[] = {GL_PROGRAM_FORMAT_ASCII_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, 0};
constexpr uint32_t kProgramPnames[] = {
    GL_PROGRAM_LENGTH_ARB, GL_PROGRAM_BINDING_ARB, GL_PROGRAM_FORMAT_ARB, GL_PROGRAM_INSTRUCTIONS_ARB,
    GL_MAX_PROGRAM_INSTRUCTIONS_ARB, GL_PROGRAM_NATIVE_TEMPORARIES_ARB, GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB,
    GL_MAX_PROGRAM_ENV_PARAMETERS_ARB, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, GL_PROGRAM_ALU_INSTRUCTIONS_ARB,
    GL_MAX_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB, GL_PROGRAM_STRING_ARB, 0x1234};
// Mostly pairs of neighbours, such as 95 and 96 or 255 and 256: a limit that falls between the two
// is then tried from both sides. The last value tests a bound that is computed by adding to the
// index.
constexpr uint32_t kParameterIndices[] = {0, 1, 23, 24, 95, 96, 255, 256, 0xFFFFFFFFu};
// The one legal target stands twice, to have half the draws from this list start or end a real
// query.
constexpr uint32_t kQueryTargets[] = {GL_SAMPLES_PASSED_ARB, GL_SAMPLES_PASSED_ARB, GL_TEXTURE_2D, 0};
constexpr uint32_t kQueryPnames[] = {GL_CURRENT_QUERY_ARB, GL_QUERY_COUNTER_BITS_ARB, GL_QUERY_RESULT_ARB,
                                     GL_QUERY_RESULT_AVAILABLE_ARB, 0x1234};
constexpr uint32_t kAttribPnames[] = {GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, GL_VERTEX_ATTRIB_ARRAY_SIZE_ARB,
                                      GL_VERTEX_ATTRIB_ARRAY_STRIDE_ARB, GL_VERTEX_ATTRIB_ARRAY_TYPE_ARB,
                                      GL_VERTEX_ATTRIB_ARRAY_NORMALIZED_ARB, GL_CURRENT_VERTEX_ATTRIB_ARB, 0x1234};
// Program texts Mesa compiles, one it rejects, and headers either side may refuse.
const char *const kProgramTexts[] = {
    "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n",
    "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n",
    "!!ARBvp1.0\nMOV result.position, nothing;\nEND\n",
    "!!ARBvp1.1\nEND\n",
    "!!ARB",
};

// A sequence picks rows by a random number modulo the length of this table. Adding or removing a
// row therefore changes the calls of nearly every sequence, and with them the counts and examples
// that the run prints. A row may make several GL calls, but the error latch is read once after it,
// so it shows the first error among them.
const DiffCall kDiffCalls[] = {
    {"VertexPointer", "client", hint(kTypes), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(VertexPointer, GLint(a.v[0]), a.e, GLsizei(a.v[1]), a.p); }},
    {"ColorPointer", "client", hint(kTypes), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(ColorPointer, GLint(a.v[0]), a.e, GLsizei(a.v[1]), a.p); }},
    {"SecondaryColorPointerEXT", "client", hint(kTypes), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(SecondaryColorPointerEXT, GLint(a.v[0]), a.e, GLsizei(a.v[1]), a.p);
     }},
    {"IndexPointer", "client", hint(kTypes), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(IndexPointer, a.e, GLsizei(a.v[1]), a.p); }},
    {"NormalPointer", "client", hint(kTypes), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(NormalPointer, a.e, GLsizei(a.v[1]), a.p); }},
    {"TexCoordPointer", "client", hint(kTypes), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(TexCoordPointer, GLint(a.v[0]), a.e, GLsizei(a.v[1]), a.p); }},
    {"EdgeFlagPointer", "client", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(EdgeFlagPointer, GLsizei(a.v[1]), a.p); }},
    {"FogCoordPointerEXT", "client", hint(kTypes), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(FogCoordPointerEXT, a.e, GLsizei(a.v[1]), a.p); }},
    {"VertexAttribPointerARB", "client", hint(kTypes), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // The usual values of v[2] include 16, which is one past the sixteen attributes that
         // reset() clears, so the index check is tried often.
         BOTH(VertexAttribPointerARB, a.v[2], GLint(a.v[0]), a.e, GLboolean(a.e2 & 1), GLsizei(a.v[1]), a.p);
     }},
    {"EnableClientState", "client", hint(kArrays), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(EnableClientState, a.e); }},
    {"DisableClientState", "client", hint(kArrays), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(DisableClientState, a.e); }},
    {"ClientActiveTextureARB", "client", hint(kUnits), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(ClientActiveTextureARB, a.e); }},
    {"EnableVertexAttribArrayARB", "client", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(EnableVertexAttribArrayARB, a.e); }},
    {"DisableVertexAttribArrayARB", "client", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(DisableVertexAttribArrayARB, a.e); }},
    {"InterleavedArrays", "client", hint(kFormats), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(InterleavedArrays, a.e, GLsizei(a.v[1]), a.p); }},
    {"GetPointerv", "client", hint(kPointerNames), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // The answer goes into the shared result block, whose content nothing looks at: the run
         // compares error latches and not the values returned.
         BOTH(GetPointerv, a.e, reinterpret_cast<GLvoid **>(results));
     }},
    {"GetVertexAttribPointervARB", "client", hint(kSmall), hint(kPointerNames),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetVertexAttribPointervARB, a.e, a.e2, reinterpret_cast<GLvoid **>(results));
     }},
    {"PushClientAttrib", "client", hint(kMasks), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(PushClientAttrib, a.e); }},
    {"PopClientAttrib", "client", hint(kSmall), hint(kSmall),
     [](const Args &, const ZVDispatchTable *gl) { BOTH(PopClientAttrib); }},
    {"PixelStorei", "client", hint(kPixelNames), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(PixelStorei, a.e, GLint(a.v[0])); }},
    {"PixelStoref", "client", hint(kPixelNames), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(PixelStoref, a.e, a.f); }},
    {"BindBufferARB", "bufferobject", hint(kTargets), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(BindBufferARB, a.e, a.name); }},
    {"BufferDataARB", "bufferobject", hint(kTargets), hint(kUsages),
     [](const Args &a, const ZVDispatchTable *gl) {
         // An odd v[2] passes data, an even one passes null, which GL allows and which leaves the
         // new store undefined. dataSize is at most 65536 and the scratch block holds 131072
         // bytes, so an accepted call reads inside it.
         BOTH(BufferDataARB, a.e, a.dataSize, a.v[2] & 1 ? scratch : nullptr, a.e2);
     }},
    {"BufferSubDataARB", "bufferobject", hint(kTargets), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(BufferSubDataARB, a.e, a.offset, a.size, scratch); }},
    {"GetBufferSubDataARB", "bufferobject", hint(kTargets), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(GetBufferSubDataARB, a.e, a.offset, a.size, results); }},
    {"MapBufferARB", "bufferobject", hint(kTargets), hint(kAccess),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(MapBufferARB, a.e, a.e2); }},
    {"UnmapBufferARB", "bufferobject", hint(kTargets), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(UnmapBufferARB, a.e); }},
    {"GetBufferParameterivARB", "bufferobject", hint(kTargets), hint(kBufferPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetBufferParameterivARB, a.e, a.e2, reinterpret_cast<GLint *>(results));
     }},
    {"GetBufferPointervARB", "bufferobject", hint(kTargets), hint(kBufferPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetBufferPointervARB, a.e, a.e2, reinterpret_cast<GLvoid **>(results));
     }},
    {"DeleteBuffersARB", "bufferobject", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(DeleteBuffersARB, a.n, a.names); }},
    {"GenBuffersARB", "bufferobject", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // Only counts of 0 or less: generated names would differ.
         BOTH(GenBuffersARB, a.n > 0 ? -a.n : a.n, reinterpret_cast<GLuint *>(results));
     }},
    {"LineWidth", "line", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(LineWidth, a.f); }},
    {"LineStipple", "line", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(LineStipple, GLint(a.v[0]), a.pattern); }},
    {"MatrixMode", "transform", hint(kMatrixModes), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(MatrixMode, a.e); }},
    {"LoadIdentity", "transform", hint(kSmall), hint(kSmall), [](const Args &, const ZVDispatchTable *gl) { BOTH(LoadIdentity); }},
    {"PushMatrix", "transform", hint(kSmall), hint(kSmall), [](const Args &, const ZVDispatchTable *gl) { BOTH(PushMatrix); }},
    {"PopMatrix", "transform", hint(kSmall), hint(kSmall), [](const Args &, const ZVDispatchTable *gl) { BOTH(PopMatrix); }},
    {"LoadMatrixf", "transform", hint(kSmall), hint(kSmall),
     [](const Args &, const ZVDispatchTable *gl) { BOTH(LoadMatrixf, reinterpret_cast<const GLfloat *>(scratch)); }},
    {"MultTransposeMatrixdARB", "transform", hint(kSmall), hint(kSmall),
     [](const Args &, const ZVDispatchTable *gl) {
         BOTH(MultTransposeMatrixdARB, reinterpret_cast<const GLdouble *>(scratch));
     }},
    {"Translatef", "transform", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(Translatef, a.f, GLfloat(a.v[0]), 1.0f); }},
    {"Rotated", "transform", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(Rotated, a.f, GLdouble(a.v[0]), 0.0, 1.0); }},
    {"Scalef", "transform", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(Scalef, a.f, 1.0f, GLfloat(a.v[1])); }},
    {"Frustum", "transform", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // The cast to GLint comes before the one to GLdouble, so 0xFFFFFFFF becomes -1.0 and not
         // 4294967295.0. Frustum refuses a near or far value of 0 or less, an equal pair, and a
         // right side equal to the left one, which happens here when f is -1.
         BOTH(Frustum, -1.0, GLdouble(a.f), -1.0, 1.0, GLdouble(GLint(a.v[0])), GLdouble(GLint(a.v[1])));
     }},
    {"Ortho", "transform", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // Ortho shares Frustum's arguments but takes negative planes as they are; it refuses
         // empty ranges only, for example v[0] and v[1] both 1.
         BOTH(Ortho, -1.0, GLdouble(a.f), -1.0, 1.0, GLdouble(GLint(a.v[0])), GLdouble(GLint(a.v[1])));
     }},
    {"ClipPlane", "transform", hint(kClipPlanes), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(ClipPlane, a.e, reinterpret_cast<const GLdouble *>(scratch)); }},
    {"GetClipPlane", "transform", hint(kClipPlanes), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(GetClipPlane, a.e, reinterpret_cast<GLdouble *>(results)); }},
    {"Viewport", "viewport", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // The cast turns large values into negative ones, and a negative width or height is the
         // only argument error Viewport has; the corner may be negative.
         BOTH(Viewport, GLint(a.v[0]), GLint(a.v[1]), GLsizei(a.v[2]), GLsizei(a.e2));
     }},
    {"DepthRange", "viewport", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(DepthRange, GLclampd(a.f), GLclampd(a.v[0])); }},
    {"Scissor", "viewport", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(Scissor, GLint(a.v[0]), GLint(a.v[1]), GLsizei(a.v[2]), GLsizei(a.e2));
     }},
    {"CullFace", "polygon", hint(kFaces), hint(kSmall), [](const Args &a, const ZVDispatchTable *gl) { BOTH(CullFace, a.e); }},
    {"FrontFace", "polygon", hint(kFaces), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(FrontFace, a.e); }},
    {"PolygonMode", "polygon", hint(kFaces), hint(kPolygonModes),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(PolygonMode, a.e, a.e2); }},
    {"PolygonOffset", "polygon", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(PolygonOffset, a.f, GLfloat(a.v[0])); }},
    // With a pixel buffer bound the pointer is an offset into it.
    {"PolygonStipple", "polygon", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // The tracker is asked in both runs, also in the one on Mesa, so both sides get the same
         // pointer. This relies on the two having the same buffer bound, which holds because a
         // sequence stops once one side accepts what the other refuses.
         const bool offset = zvStateIsBufferBound(GL_PIXEL_UNPACK_BUFFER_ARB);
         BOTH(PolygonStipple, static_cast<const GLubyte *>(offset ? a.p : scratch));
     }},
    {"GetPolygonStipple", "polygon", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // The pack side of the same choice. Without a pack buffer the pattern is written to
         // `results`; with one, the pointer is an offset and the bound buffer decides whether the
         // 128 bytes of a stipple fit.
         const bool offset = zvStateIsBufferBound(GL_PIXEL_PACK_BUFFER_ARB);
         BOTH(GetPolygonStipple, offset ? static_cast<GLubyte *>(const_cast<void *>(a.p)) : results);
     }},
    {"PointSize", "point", hint(kSmall), hint(kSmall), [](const Args &a, const ZVDispatchTable *gl) { BOTH(PointSize, a.f); }},
    {"PointParameterfARB", "point", hint(kPointNames), hint(kOrigins),
     [](const Args &a, const ZVDispatchTable *gl) {
         // An odd v[0] passes an enum as a float, which GL_POINT_SPRITE_COORD_ORIGIN needs; an
         // even one passes a plain number for the sizes. Enums of this size are exact in a float.
         BOTH(PointParameterfARB, a.e, a.v[0] % 2 ? GLfloat(a.e2) : a.f);
     }},
    {"PointParameterfvARB", "point", hint(kPointNames), hint(kOrigins),
     [](const Args &a, const ZVDispatchTable *gl) {
         // Three floats, because GL_POINT_DISTANCE_ATTENUATION_ARB reads three; the other names
         // read just the first.
         const GLfloat v[3] = {a.v[0] % 2 ? GLfloat(a.e2) : a.f, a.f, 1.0f};
         BOTH(PointParameterfvARB, a.e, v);
     }},
    {"Fogf", "fog", hint(kFogNames), hint(kFogValues),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(Fogf, a.e, a.v[0] & 1 ? float(a.e2) : a.f); }},
    {"Fogi", "fog", hint(kFogNames), hint(kFogValues),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(Fogi, a.e, GLint(a.e2)); }},
    {"Fogfv", "fog", hint(kFogNames), hint(kFogValues),
     [](const Args &a, const ZVDispatchTable *gl) {
         // Four values because GL_FOG_COLOR reads four. For the other names only the first counts:
         // the enum for the fog mode or the coordinate source when v[0] is odd, else a plain
         // number for density, start or end.
         const GLfloat v[4] = {a.v[0] & 1 ? float(a.e2) : a.f, a.f, 0.5f, 1.0f};
         BOTH(Fogfv, a.e, v);
     }},
    {"Fogiv", "fog", hint(kFogNames), hint(kFogValues),
     [](const Args &a, const ZVDispatchTable *gl) {
         const GLint v[4] = {GLint(a.e2), GLint(a.v[1]), GLint(a.v[2]), 0};
         BOTH(Fogiv, a.e, v);
     }},
    {"Hint", "hint", hint(kHintNames), hint(kHintModes),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(Hint, a.e, a.e2); }},
    {"SampleCoverageARB", "multisample", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(SampleCoverageARB, a.f, GLboolean(a.e2 & 1)); }},
    // A list is closed at once: between NewList and EndList Mesa would
    // compile the calls that follow instead of running them.
    {"NewList", "lists", hint(kListModes), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // A refused NewList leaves no list open, and the EndList after it raises an error of its
         // own. That does not disturb the comparison, because the latch keeps the first error
         // until it is read.
         BOTH(NewList, a.v[0], a.e);
         BOTH(EndList);
     }},
    {"EndList", "lists", hint(kSmall), hint(kSmall), [](const Args &, const ZVDispatchTable *gl) { BOTH(EndList); }},
    {"GenLists", "lists", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // Only negative ranges: generated names would differ.
         BOTH(GenLists, -(a.n & 7) - 1);
     }},
    {"DeleteLists", "lists", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(DeleteLists, a.v[0], GLsizei(a.v[1])); }},
    {"IsList", "lists", hint(kSmall), hint(kSmall), [](const Args &a, const ZVDispatchTable *gl) { BOTH(IsList, a.v[0]); }},
    {"ListBase", "lists", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(ListBase, a.v[0]); }},
    // Colour buffer and stencil; further enums of a call are picked from
    // their list by the counts. Draw and read buffer stay out: the harness
    // renders into a framebuffer object that the tracker does not know.
    {"AlphaFunc", "buffer", hint(kCompareFuncs), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(AlphaFunc, a.e, a.f); }},
    {"DepthFunc", "buffer", hint(kCompareFuncs), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(DepthFunc, a.e); }},
    {"BlendFunc", "buffer", hint(kBlendFactors), hint(kBlendFactors),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(BlendFunc, a.e, a.e2); }},
    {"BlendFuncSeparateEXT", "buffer", hint(kBlendFactors), hint(kBlendFactors),
     [](const Args &a, const ZVDispatchTable *gl) {
         // The third and fourth factors come from the same list, with v taken modulo its 13
         // entries: v = 12 gives the last entry, which no GL accepts, and v = 16 wraps to entry 3,
         // GL_ONE_MINUS_SRC_COLOR.
         BOTH(BlendFuncSeparateEXT, a.e, a.e2, kBlendFactors[a.v[0] % std::size(kBlendFactors)],
              kBlendFactors[a.v[1] % std::size(kBlendFactors)]);
     }},
    {"BlendColorEXT", "buffer", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(BlendColorEXT, a.f, a.f, 0.5f, a.f); }},
    {"BlendEquationEXT", "buffer", hint(kEquations), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(BlendEquationEXT, a.e); }},
    {"LogicOp", "buffer", hint(kLogicOps), hint(kSmall), [](const Args &a, const ZVDispatchTable *gl) { BOTH(LogicOp, a.e); }},
    {"IndexMask", "buffer", hint(kSmall), hint(kSmall), [](const Args &a, const ZVDispatchTable *gl) { BOTH(IndexMask, a.e); }},
    {"ColorMask", "buffer", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // GL has no bad argument for ColorMask, so this row can show a difference only when the
         // call is made between Begin and End.
         BOTH(ColorMask, GLboolean(a.e & 1), GLboolean(a.e2 & 1), GLboolean(a.v[0] & 1), GLboolean(a.v[1] & 1));
     }},
    {"ClearColor", "buffer", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(ClearColor, a.f, 0.25f, a.f, 1.0f); }},
    {"ClearIndex", "buffer", hint(kSmall), hint(kSmall), [](const Args &a, const ZVDispatchTable *gl) { BOTH(ClearIndex, a.f); }},
    {"ClearDepth", "buffer", hint(kSmall), hint(kSmall), [](const Args &a, const ZVDispatchTable *gl) { BOTH(ClearDepth, a.f); }},
    {"ClearAccum", "buffer", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(ClearAccum, a.f, -a.f, 0.5f, a.f); }},
    {"DepthMask", "buffer", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(DepthMask, GLboolean(a.e & 1)); }},
    {"StencilFunc", "stencil", hint(kCompareFuncs), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(StencilFunc, a.e, GLint(a.v[0]), a.e2); }},
    {"StencilFuncSeparate", "stencil", hint(kFaces), hint(kCompareFuncs),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(StencilFuncSeparate, a.e, a.e2, GLint(a.v[0]), a.v[1]);
     }},
    {"StencilOp", "stencil", hint(kStencilOps), hint(kStencilOps),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(StencilOp, a.e, a.e2, kStencilOps[a.v[0] % std::size(kStencilOps)]);
     }},
    {"StencilOpSeparate", "stencil", hint(kFaces), hint(kStencilOps),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(StencilOpSeparate, a.e, a.e2, kStencilOps[a.v[0] % std::size(kStencilOps)],
              kStencilOps[a.v[1] % std::size(kStencilOps)]);
     }},
    {"ClearStencil", "stencil", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(ClearStencil, GLint(a.v[0])); }},
    {"StencilMask", "stencil", hint(kSmall), hint(kSmall), [](const Args &a, const ZVDispatchTable *gl) { BOTH(StencilMask, a.e); }},
    {"ActiveStencilFaceEXT", "stencil", hint(kFaces), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(ActiveStencilFaceEXT, a.e); }},
    {"PixelTransferf", "pixel", hint(kTransferNames), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(PixelTransferf, a.e, a.f); }},
    {"PixelTransferi", "pixel", hint(kTransferNames), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(PixelTransferi, a.e, GLint(a.v[0])); }},
    {"PixelZoom", "pixel", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(PixelZoom, a.f, -a.f); }},
    // The entries come from client memory (an unpack buffer bound takes the
    // pointer as an offset, out of its range).
    {"PixelMapfv", "pixel", hint(kPixelMaps), hint(kMapSizes),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(PixelMapfv, a.e, GLsizei(a.e2), reinterpret_cast<const GLfloat *>(scratch));
     }},
    {"GetPixelMapfv", "pixel", hint(kPixelMaps), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(GetPixelMapfv, a.e, reinterpret_cast<GLfloat *>(results)); }},
    {"Bitmap", "pixel", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // The width runs from -1 to 2 and the height from 0 to 3, so the bitmap reads a few bytes
         // of scratch at most, and a quarter of the values of v[0] modulo 4 give the negative
         // width that GL refuses.
         BOTH(Bitmap, GLsizei(a.v[0] % 4) - 1, GLsizei(a.v[1] % 4), 0.0f, 0.0f, a.f, 1.0f, scratch);
     }},
    // Strides held below 64 keep the points read inside the scratch memory.
    {"Map1f", "evaluator", hint(kMap1Targets), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // The cast to GLint before the minimum keeps 0xFFFFFFFF at -1, a stride GL refuses;
         // compared as unsigned it would become 64. The domain starts at 0, so f = 0 makes it
         // empty, which is an error as well. A v[2] that is a multiple of 5, 0 among them, passes
         // a null pointer.
         BOTH(Map1f, a.e, 0.0f, a.f, std::min<GLint>(GLint(a.v[0]), 64), GLint(a.v[1]),
              a.v[2] % 5 ? reinterpret_cast<const GLfloat *>(scratch) : nullptr);
     }},
    {"Map2f", "evaluator", hint(kMap2Targets), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // The second order is e2 modulo 32, so it stays between 0 and 31, while the first one
         // comes straight from v[1] and can be far out of range. The u domain is fixed and legal;
         // the v domain is empty when f is 2.
         BOTH(Map2f, a.e, 0.0f, 1.0f, std::min<GLint>(GLint(a.v[0]), 64), GLint(a.v[1]), a.f, 2.0f,
              std::min<GLint>(GLint(a.v[2]), 64), GLint(a.e2 % 32), reinterpret_cast<const GLfloat *>(scratch));
     }},
    {"MapGrid1f", "evaluator", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(MapGrid1f, GLint(a.v[0]), a.f, 1.0f); }},
    {"MapGrid2f", "evaluator", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(MapGrid2f, GLint(a.v[0]), a.f, 1.0f, GLint(a.v[1]), 1.0f, a.f);
     }},
    {"GetMapfv", "evaluator", hint(kMap1Targets), hint(kMapQueries),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(GetMapfv, a.e, a.e2, reinterpret_cast<GLfloat *>(results)); }},
    // Begin is closed at once: a latch cannot be read between Begin and End.
    {"Begin", "current", hint(kModes), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // When Begin is refused, End has nothing to close and fails too, but the error of Begin
         // was latched first and is the one compared.
         BOTH(Begin, a.e);
         BOTH(End);
     }},
    {"End", "current", hint(kSmall), hint(kSmall), [](const Args &, const ZVDispatchTable *gl) { BOTH(End); }},
    {"ShadeModel", "lighting", hint(kShadeModes), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(ShadeModel, a.e); }},
    {"ColorMaterial", "lighting", hint(kFaces), hint(kMaterialPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(ColorMaterial, a.e, a.e2); }},
    {"LightModelf", "lighting", hint(kModelPnames), hint(kModelValues),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(LightModelf, a.e, a.f); }},
    {"LightModeli", "lighting", hint(kModelPnames), hint(kModelValues),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(LightModeli, a.e, GLint(a.e2)); }},
    {"LightModelfv", "lighting", hint(kModelPnames), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(LightModelfv, a.e, a.fv); }},
    {"LightModeliv", "lighting", hint(kModelPnames), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(LightModeliv, a.e, a.iv); }},
    {"Lightf", "lighting", hint(kLights), hint(kLightPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(Lightf, a.e, a.e2, a.f); }},
    {"Lighti", "lighting", hint(kLights), hint(kLightPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(Lighti, a.e, a.e2, a.iv[0]); }},
    {"Lightfv", "lighting", hint(kLights), hint(kLightPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(Lightfv, a.e, a.e2, a.fv); }},
    {"Lightiv", "lighting", hint(kLights), hint(kLightPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(Lightiv, a.e, a.e2, a.iv); }},
    {"Materialf", "lighting", hint(kFaces), hint(kMaterialPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(Materialf, a.e, a.e2, a.f); }},
    {"Materiali", "lighting", hint(kFaces), hint(kMaterialPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(Materiali, a.e, a.e2, a.iv[0]); }},
    {"Materialfv", "lighting", hint(kFaces), hint(kMaterialPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(Materialfv, a.e, a.e2, a.fv); }},
    {"Materialiv", "lighting", hint(kFaces), hint(kMaterialPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(Materialiv, a.e, a.e2, a.iv); }},
    {"GetLightfv", "lighting", hint(kLights), hint(kLightPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetLightfv, a.e, a.e2, reinterpret_cast<GLfloat *>(results));
     }},
    {"GetLightiv", "lighting", hint(kLights), hint(kLightPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(GetLightiv, a.e, a.e2, reinterpret_cast<GLint *>(results)); }},
    {"GetMaterialfv", "lighting", hint(kFaces), hint(kMaterialPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetMaterialfv, a.e, a.e2, reinterpret_cast<GLfloat *>(results));
     }},
    {"GetMaterialiv", "lighting", hint(kFaces), hint(kMaterialPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetMaterialiv, a.e, a.e2, reinterpret_cast<GLint *>(results));
     }},
    // -- texture
    {"BindTexture", "texture", hint(kTexTargets), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(BindTexture, a.e, a.v[0] % 6); }},
    {"ActiveTextureARB", "texture", hint(kUnits), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(ActiveTextureARB, a.e); }},
    {"TexParameteri", "texture", hint(kTexTargets), hint(kTexParamPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         // The value is picked from the texture list by v[0] instead of being drawn freely, so
         // that the legal enums for filters, wrap modes and compare functions turn up often enough
         // to be accepted.
         BOTH(TexParameteri, a.e, a.e2, GLint(kTexValues[a.v[0] % std::size(kTexValues)]));
     }},
    {"TexParameterf", "texture", hint(kTexTargets), hint(kTexParamPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(TexParameterf, a.e, a.e2, a.f); }},
    {"TexParameterfv", "texture", hint(kTexTargets), hint(kTexParamPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(TexParameterfv, a.e, a.e2, a.fv); }},
    {"TexParameteriv", "texture", hint(kTexTargets), hint(kTexParamPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(TexParameteriv, a.e, a.e2, a.iv); }},
    {"TexEnvi", "texture", hint(kTexEnvTargets), hint(kTexEnvPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(TexEnvi, a.e, a.e2, GLint(kTexValues[a.v[0] % std::size(kTexValues)]));
     }},
    {"TexEnvf", "texture", hint(kTexEnvTargets), hint(kTexEnvPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(TexEnvf, a.e, a.e2, a.f); }},
    {"TexEnvfv", "texture", hint(kTexEnvTargets), hint(kTexEnvPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(TexEnvfv, a.e, a.e2, a.fv); }},
    {"TexGeni", "texture", hint(kTexCoords), hint(kTexGenPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(TexGeni, a.e, a.e2, GLint(kTexValues[a.v[0] % std::size(kTexValues)]));
     }},
    {"TexGenfv", "texture", hint(kTexCoords), hint(kTexGenPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(TexGenfv, a.e, a.e2, a.fv); }},
    {"GetTexParameteriv", "texture", hint(kTexTargets), hint(kTexParamPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetTexParameteriv, a.e, a.e2, reinterpret_cast<GLint *>(results));
     }},
    {"GetTexEnvfv", "texture", hint(kTexEnvTargets), hint(kTexEnvPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetTexEnvfv, a.e, a.e2, reinterpret_cast<GLfloat *>(results));
     }},
    {"GetTexGeniv", "texture", hint(kTexCoords), hint(kTexGenPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetTexGeniv, a.e, a.e2, reinterpret_cast<GLint *>(results));
     }},
    {"GetTexLevelParameteriv", "texture", hint(kTexTargets), hint(kTexLevelPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         // The level is v[0] modulo 16, less one, so it runs from -1 to 14: v = 1 gives level 0,
         // while v = 0 and v = 16 both give -1, which is illegal. The image calls below build
         // their level in the same way.
         BOTH(GetTexLevelParameteriv, a.e, GLint(a.v[0] % 16) - 1, a.e2, reinterpret_cast<GLint *>(results));
     }},
    // The image calls read client memory from the start of the scratch
    // area only (unpackFromScratch); definitions without data read nothing.
    {"TexImage1D", "texture", hint(kTexTargets), hint(kTexFormats),
     [](const Args &a, const ZVDispatchTable *gl) {
         unpackFromScratch(gl);
         // The size is taken from kTexSizes by v[1] modulo its ten entries (v = 8 gives 66, v = 12
         // gives 2) and the border is 0, 1 or 2, where 2 is illegal. With null pixels the image is
         // only defined.
         BOTH(TexImage1D, a.e, GLint(a.v[0] % 16) - 1, GL_RGBA, kTexSizes[a.v[1] % std::size(kTexSizes)],
              GLint(a.name % 3), a.e2, GL_UNSIGNED_BYTE, nullptr);
     }},
    {"TexImage2D", "texture", hint(kTexTargets), hint(kTexFormats),
     [](const Args &a, const ZVDispatchTable *gl) {
         unpackFromScratch(gl);
         // The internal format comes from the name count: n & 7 turns -1 into 7, and 7 modulo the
         // seven formats is 0, GL_RGBA; n = 6 gives the unknown 0x1234. Odd patterns upload from
         // scratch, and the largest image, 66 by 66 with four bytes a pixel, takes 17,424 bytes.
         BOTH(TexImage2D, a.e, GLint(a.v[0] % 16) - 1, GLint(kTexFormats[(a.n & 7) % std::size(kTexFormats)]),
              kTexSizes[a.v[1] % std::size(kTexSizes)], kTexSizes[a.v[2] % std::size(kTexSizes)], GLint(a.name % 3),
              a.e2, GL_UNSIGNED_BYTE, a.pattern & 1 ? scratch : nullptr);
     }},
    {"TexImage3D", "texture", hint(kTexTargets), hint(kTexFormats),
     [](const Args &a, const ZVDispatchTable *gl) {
         unpackFromScratch(gl);
         // The depth is 0, 1 or 2, which keeps the volume that both sides may allocate small, and
         // the pixels are null.
         BOTH(TexImage3D, a.e, GLint(a.v[0] % 16) - 1, GL_RGBA, kTexSizes[a.v[1] % std::size(kTexSizes)],
              kTexSizes[a.v[2] % std::size(kTexSizes)], GLsizei(a.pattern % 3), GLint(a.name % 3), a.e2,
              GL_UNSIGNED_BYTE, nullptr);
     }},
    {"TexSubImage1D", "texture", hint(kTexTargets), hint(kTexFormats),
     [](const Args &a, const ZVDispatchTable *gl) {
         unpackFromScratch(gl);
         // The offset runs from -2 to 17 against sizes of at most 66, so the region may start
         // before the image, fit in it, or run over its end. It also often meets a level that was
         // not defined before.
         BOTH(TexSubImage1D, a.e, GLint(a.v[0] % 4), GLint(a.v[1] % 20) - 2,
              kTexSizes[a.v[2] % std::size(kTexSizes)], a.e2, GL_UNSIGNED_BYTE, scratch);
     }},
    {"TexSubImage2D", "texture", hint(kTexTargets), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         unpackFromScratch(gl);
         BOTH(TexSubImage2D, a.e, GLint(a.v[0] % 4), GLint(a.v[1] % 20) - 2, 0,
              kTexSizes[a.v[2] % std::size(kTexSizes)], 1, GL_RGBA, GL_UNSIGNED_BYTE, scratch);
     }},
    {"TexSubImage3D", "texture", hint(kTexTargets), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         unpackFromScratch(gl);
         // The depth offset is -1, 0 or 1 and the region is one row and one slice high, so x and
         // the depth offset are what can leave the image.
         BOTH(TexSubImage3D, a.e, GLint(a.v[0] % 4), GLint(a.v[1] % 20) - 2, 0, GLint(a.pattern % 3) - 1,
              kTexSizes[a.v[2] % std::size(kTexSizes)], 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, scratch);
     }},
    {"CopyTexImage2D", "texture", hint(kTexTargets), hint(kTexFormats),
     [](const Args &a, const ZVDispatchTable *gl) {
         // The source is the framebuffer and not client memory, so the unpack state has no part in
         // this call and is left as it is.
         BOTH(CopyTexImage2D, a.e, GLint(a.v[0] % 16) - 1, a.e2, 0, 0, kTexSizes[a.v[1] % std::size(kTexSizes)],
              kTexSizes[a.v[2] % std::size(kTexSizes)], GLint(a.name % 3));
     }},
    // The image size is the right one for the block format now and then,
    // and never more than the scratch area holds.
    {"CompressedTexImage2DARB", "texture", hint(kTexTargets), hint(kCompressedFormats),
     [](const Args &a, const ZVDispatchTable *gl) {
         unpackFromScratch(gl);
         // Either size may be -1. The division below then gives (-1 + 3) / 4 = 0 blocks, so the
         // computed image size is 0 and not negative.
         const GLsizei w = kTexSizes[a.v[1] % std::size(kTexSizes)], h = kTexSizes[a.v[2] % std::size(kTexSizes)];
         // DXT1 stores a block of 4 by 4 pixels in 8 bytes, the other formats of the list are
         // counted with 16. An image 18 wide and 4 high in DXT1 has 5 by 1 blocks, so 40 bytes.
         const GLsizei blocks = ((w + 3) / 4) * ((h + 3) / 4) * (a.e2 == GL_COMPRESSED_RGB_S3TC_DXT1_EXT ? 8 : 16);
         // Odd patterns give the matching size, so that the call can pass the size check; the
         // others give a drawn size, which may be negative and is cut off at the length of the
         // scratch block.
         const GLsizei size = a.pattern % 2 ? blocks : GLsizei(std::min<int64_t>(a.size, kScratch));
         BOTH(CompressedTexImage2DARB, a.e, GLint(a.v[0] % 16) - 1, a.e2, w, h, GLint(a.name % 3), size, scratch);
     }},
    {"GenTextures", "texture", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // Only counts of 0 or less: generated names would differ.
         BOTH(GenTextures, a.n > 0 ? -a.n : a.n, reinterpret_cast<GLuint *>(results));
     }},
    {"DeleteTextures", "texture", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // The drawn names are buffer names of any value. Taken modulo 6 they fall into 0 to 5,
         // the range BindTexture uses, so deletions meet textures that were bound earlier in the
         // sequence.
         GLuint ids[8];
         for (int i = 0; i < 8; i++)
             ids[i] = a.names[i] % 6;
         BOTH(DeleteTextures, a.n, ids);
     }},
    {"IsTexture", "texture", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(IsTexture, a.v[0] % 6); }},
    {"PrioritizeTextures", "texture", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         GLuint ids[8];
         for (int i = 0; i < 8; i++)
             ids[i] = a.names[i] % 6;
         // Eight entries to match the largest count of names, 8. Some lie outside 0 to 1, which GL
         // clamps and does not refuse.
         const GLclampf priorities[8] = {a.f, 0.5f, a.fv[0], a.fv[1], 1.0f, 0.0f, a.fv[2], a.fv[3]};
         BOTH(PrioritizeTextures, a.n, ids, priorities);
     }},
    {"AreTexturesResident", "texture", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         GLuint ids[8];
         for (int i = 0; i < 8; i++)
             ids[i] = a.names[i] % 6;
         BOTH(AreTexturesResident, a.n, ids, reinterpret_cast<GLboolean *>(results));
     }},
    {"TexGend", "texture", hint(kTexCoords), hint(kTexGenPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(TexGend, a.e, a.e2, GLdouble(kTexValues[a.v[0] % std::size(kTexValues)]));
     }},
    {"TexEnviv", "texture", hint(kTexEnvTargets), hint(kTexEnvPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(TexEnviv, a.e, a.e2, a.iv); }},
    {"GetTexParameterfv", "texture", hint(kTexTargets), hint(kTexParamPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetTexParameterfv, a.e, a.e2, reinterpret_cast<GLfloat *>(results));
     }},
    {"GetTexEnviv", "texture", hint(kTexEnvTargets), hint(kTexEnvPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetTexEnviv, a.e, a.e2, reinterpret_cast<GLint *>(results));
     }},
    {"GetTexImage", "texture", hint(kTexTargets), hint(kTexFormats),
     [](const Args &a, const ZVDispatchTable *gl) {
         // The pack counterpart of unpackFromScratch: with no pack buffer, no row length and no
         // skips, the image is written from the start of `results`, and the images this table can
         // define fit into that block.
         BOTH(BindBufferARB, GL_PIXEL_PACK_BUFFER_ARB, 0);
         for (GLenum pname : {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_PACK_IMAGE_HEIGHT,
                              GL_PACK_SKIP_IMAGES})
             BOTH(PixelStorei, pname, 0);
         if (gl)
             gl->GetTexImage(a.e, GLint(a.v[0] % 16) - 1, a.e2, GL_UNSIGNED_BYTE, results);
         else
             zvStateGetTexImage(a.e, GLint(a.v[0] % 16) - 1, a.e2, GL_UNSIGNED_BYTE, results);
     }},
    // -- program and occlusion
    {"GenProgramsARB", "program", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(GenProgramsARB, a.n, reinterpret_cast<GLuint *>(results)); }},
    {"DeleteProgramsARB", "program", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // Program names are kept to 0 to 7 in this group, so that generating, binding, deleting
         // and asking meet the same few names. reset() frees names 1 to 16 on Mesa, which covers
         // that range.
         GLuint ids[8];
         for (int i = 0; i < 8; i++)
             ids[i] = a.names[i] % 8;
         BOTH(DeleteProgramsARB, a.n, ids);
     }},
    {"IsProgramARB", "program", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(IsProgramARB, a.v[0] % 8); }},
    {"BindProgramARB", "program", hint(kProgramTargets), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(BindProgramARB, a.e, a.v[0] % 8); }},
    {"ProgramStringARB", "program", hint(kProgramTargets), hint(kProgramFormats),
     [](const Args &a, const ZVDispatchTable *gl) {
         // The text is chosen by v[1] and need not suit the target: a fragment program given to
         // the vertex target is one of the cases to be refused.
         const char *text = kProgramTexts[a.v[1] % std::size(kProgramTexts)];
         // Mesa reads a negative length as a huge one: lengths stay at 0 and above.
         const GLsizei len = a.v[2] % 5 ? GLsizei(std::strlen(text)) : GLsizei(a.v[2] % 12);
         // The minimum keeps the length within the text. v[2] = 0 gives an empty program, v[2] =
         // 15 gives 3 characters and so a cut header, and a v[2] that is no multiple of 5 gives
         // the whole text.
         BOTH(ProgramStringARB, a.e, a.e2, std::min(len, GLsizei(std::strlen(text))), text);
     }},
    {"GetProgramivARB", "program", hint(kProgramTargets), hint(kProgramPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetProgramivARB, a.e, a.e2, reinterpret_cast<GLint *>(results));
     }},
    {"GetProgramStringARB", "program", hint(kProgramTargets), hint(kProgramPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(GetProgramStringARB, a.e, a.e2, results); }},
    {"ProgramEnvParameter4fvARB", "program", hint(kProgramTargets), hint(kParameterIndices),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(ProgramEnvParameter4fvARB, a.e, a.e2, a.fv); }},
    {"GetProgramEnvParameterfvARB", "program", hint(kProgramTargets), hint(kParameterIndices),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetProgramEnvParameterfvARB, a.e, a.e2, reinterpret_cast<GLfloat *>(results));
     }},
    // Mesa's bound on a local index wraps round at the largest index (it
    // faults there): that one index is left out.
    {"ProgramLocalParameter4fvARB", "program", hint(kProgramTargets), hint(kParameterIndices),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(ProgramLocalParameter4fvARB, a.e, std::min(a.e2, 0xFFFFFFFEu), a.fv);
     }},
    {"GetProgramLocalParameterfvARB", "program", hint(kProgramTargets), hint(kParameterIndices),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetProgramLocalParameterfvARB, a.e, std::min(a.e2, 0xFFFFFFFEu), reinterpret_cast<GLfloat *>(results));
     }},
    {"GetVertexAttribfvARB", "program", hint(kSmall), hint(kAttribPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetVertexAttribfvARB, a.e, a.e2, reinterpret_cast<GLfloat *>(results));
     }},
    {"GenQueriesARB", "occlusion", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(GenQueriesARB, a.n, reinterpret_cast<GLuint *>(results)); }},
    {"DeleteQueriesARB", "occlusion", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         // As for programs, query names are kept to 0 to 7, so that a deletion can meet the query
         // that is active at the time.
         GLuint ids[8];
         for (int i = 0; i < 8; i++)
             ids[i] = a.names[i] % 8;
         BOTH(DeleteQueriesARB, a.n, ids);
     }},
    {"IsQueryARB", "occlusion", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(IsQueryARB, a.v[0] % 8); }},
    {"BeginQueryARB", "occlusion", hint(kQueryTargets), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(BeginQueryARB, a.e, a.v[0] % 8); }},
    {"EndQueryARB", "occlusion", hint(kQueryTargets), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(EndQueryARB, a.e); }},
    {"GetQueryivARB", "occlusion", hint(kQueryTargets), hint(kQueryPnames),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(GetQueryivARB, a.e, a.e2, reinterpret_cast<GLint *>(results)); }},
    {"GetQueryObjectivARB", "occlusion", hint(kSmall), hint(kQueryPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetQueryObjectivARB, a.v[0] % 8, a.e2, reinterpret_cast<GLint *>(results));
     }},
    {"GetQueryObjectuivARB", "occlusion", hint(kSmall), hint(kQueryPnames),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetQueryObjectuivARB, a.v[0] % 8, a.e2, reinterpret_cast<GLuint *>(results));
     }},
    // -- framebuffer: targets, attachments and queries from one pool; the
    // names Mesa generated and the tracker registered, 0 or an unused one.
    // Textures are 0 (a detach) or a name neither side knows.
    {"BindFramebufferEXT", "framebuffer", hint(kFramebufferEnums), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(BindFramebufferEXT, a.e, a.fb); }},
    {"BindRenderbufferEXT", "framebuffer", hint(kFramebufferEnums), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(BindRenderbufferEXT, a.e, a.rb); }},
    {"DeleteFramebuffersEXT", "framebuffer", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(DeleteFramebuffersEXT, a.n > 0 ? 1 : a.n, &a.fb); }},
    {"DeleteRenderbuffersEXT", "framebuffer", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(DeleteRenderbuffersEXT, a.n > 0 ? 1 : a.n, &a.rb); }},
    {"GenFramebuffersEXT", "framebuffer", hint(kSmall), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GenFramebuffersEXT, a.n > 0 ? -a.n : a.n, reinterpret_cast<GLuint *>(results));
     }},
    {"RenderbufferStorageEXT", "framebuffer", hint(kFramebufferEnums), hint(kFramebufferEnums),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(RenderbufferStorageEXT, a.e, a.e2, GLsizei(a.v[0]), GLsizei(a.v[1]));
     }},
    {"GetRenderbufferParameterivEXT", "framebuffer", hint(kFramebufferEnums), hint(kFramebufferEnums),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetRenderbufferParameterivEXT, a.e, a.e2, reinterpret_cast<GLint *>(results));
     }},
    {"FramebufferTexture2DEXT", "framebuffer", hint(kFramebufferEnums), hint(kFramebufferEnums),
     [](const Args &a, const ZVDispatchTable *gl) {
         // The texture target is picked from the pool by v[0], and the level is v[1] as it comes.
         // An even v[2] attaches the unknown texture 77, an odd one detaches.
         BOTH(FramebufferTexture2DEXT, a.e, a.e2, kFramebufferEnums[a.v[0] % std::size(kFramebufferEnums)],
              a.v[2] % 2 ? 0u : 77u, GLint(a.v[1]));
     }},
    {"FramebufferRenderbufferEXT", "framebuffer", hint(kFramebufferEnums), hint(kFramebufferEnums),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(FramebufferRenderbufferEXT, a.e, a.e2, GL_RENDERBUFFER_EXT, a.rb);
     }},
    {"GetFramebufferAttachmentParameterivEXT", "framebuffer", hint(kFramebufferEnums), hint(kFramebufferEnums),
     [](const Args &a, const ZVDispatchTable *gl) {
         BOTH(GetFramebufferAttachmentParameterivEXT, a.e, a.e2,
              kFramebufferEnums[a.v[0] % std::size(kFramebufferEnums)], reinterpret_cast<GLint *>(results));
     }},
    // -- attrib
    {"PushAttrib", "attrib", hint(kAttribMasks), hint(kSmall),
     [](const Args &a, const ZVDispatchTable *gl) { BOTH(PushAttrib, a.e); }},
    {"PopAttrib", "attrib", hint(kSmall), hint(kSmall), [](const Args &, const ZVDispatchTable *gl) { BOTH(PopAttrib); }},
};

#undef BOTH

// The names become part of a finding's key, and the listing of kept disagreements is matched by
// that text. Changing a name here makes the listing's lines with that error count as not listed.
const char *errorName(GLenum e)
{
    switch (e) {
    case GL_NO_ERROR: return "none";
    case GL_INVALID_ENUM: return "INVALID_ENUM";
    case GL_INVALID_VALUE: return "INVALID_VALUE";
    case GL_INVALID_OPERATION: return "INVALID_OPERATION";
    case GL_STACK_OVERFLOW: return "STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW: return "STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY: return "OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION_EXT: return "INVALID_FRAMEBUFFER_OPERATION";
    default: return "other";
    }
}

// One kind of disagreement: how often it was seen, and the arguments of the first time. The maps
// that hold these are keyed by group, call and the two errors.
struct Finding {
    int count = 0;
    std::string example;
};

// The fixture owns a Mesa context and one tracker context at a time. reset() brings both to the
// same start, runSequence() draws calls and hands them to compare(), and record() files what
// differs. In a forked child record() writes to a pipe instead, and runIsolated() in the parent
// reads those lines back into the same maps.
class Differential : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok()) << gl.error();
        ASSERT_TRUE(gl.makeCurrent());
        gl.fillDispatch(&mesa);
        // Each row is checked before the first call, so that a name missing from the dispatch
        // table, or an entry point Mesa does not have, fails the test here with its name and not
        // later by a call through a null pointer.
        for (const DiffCall &c : kDiffCalls) {
            int slot = zvDispatchSlotByName(c.name);
            ASSERT_GE(slot, 0) << c.name;
            ASSERT_NE(nullptr, zvDispatchSlots(&mesa)[slot]) << "Mesa lacks " << c.name;
        }
        // Comes after the checks on Mesa. No tracker context exists yet; reset() or resetGLSL()
        // creates the first one, so a test must call one of them before it compares anything.
        zvStateInit();
    }
    void TearDown() override { zvStateDestroy(); }

    uint32_t draw(const Hint &h)
    {
        // Seven draws in ten take a value from the hint, two an interesting one from the shared
        // pool, and one any 32-bit number. The first kind gets calls past the enum check to the
        // later checks, the others keep the enum check itself tested.
        unsigned r = rng() % 10;
        if (r < 7)
            return h.values[rng() % h.count];
        if (r < 9)
            return kValues[rng() % std::size(kValues)];
        return static_cast<uint32_t>(rng());
    }

    Args makeArgs(const DiffCall &c)
    {
        // All values come from the one generator, in this fixed order. An extra draw anywhere here
        // shifts what every later call of a sequence gets.
        Args a{};
        a.e = draw(c.e);
        a.e2 = draw(c.e2);
        for (uint32_t &v : a.v) {
            // Six in eight values are ones that most calls accept, one comes from the small list
            // with its negative values, and one from the shared pool.
            unsigned r = rng() % 8;
            v = r < 6 ? kUsual[rng() % std::size(kUsual)]
                      : r < 7 ? kSmall[rng() % std::size(kSmall)] : kValues[rng() % std::size(kValues)];
        }
        // Two in three offsets and sizes are below 80, near the size of the stores that dataSize
        // gives most of the time, so that ranges inside a buffer and just past its end are both
        // common.
        a.offset = rng() % 3 ? static_cast<int64_t>(rng() % 80) : kSizes[rng() % std::size(kSizes)];
        a.size = rng() % 3 ? static_cast<int64_t>(rng() % 80) : kSizes[rng() % std::size(kSizes)];
        // Draws again until the value is small enough. A negative size passes the loop on purpose,
        // since BufferData has to refuse it.
        do
            a.dataSize = rng() % 3 ? static_cast<int64_t>(rng() % 80) : kSizes[rng() % std::size(kSizes)];
        while (a.dataSize > 65536);  // larger stores would be real allocations on both sides
        // Half the floats come from the shared pool; the others are whole numbers from -2 to 6,
        // which give plain legal widths and sizes as well as 0 and negative ones.
        a.f = rng() % 2 ? kFloats[rng() % std::size(kFloats)] : static_cast<float>(rng() % 9) - 2.0f;
        // A null pointer, an address in the scratch block, or a small number that serves as an
        // offset when a buffer is bound. The array calls store the pointer, and no row of the
        // table draws from arrays.
        switch (rng() % 3) {
        case 0: a.p = nullptr; break;
        case 1: a.p = scratch + rng() % 4096; break;
        default: a.p = reinterpret_cast<const void *>(static_cast<uintptr_t>(rng() % 256)); break;
        }
        // One in eight is 77, a name nobody generated; of the rest one in five is 0, and the
        // others are the four names that both sides know.
        a.name = rng() % 8 == 0 ? 77 : (rng() % 5 == 0 ? 0 : names[rng() % std::size(names)]);
        // From -1 to 8: the negative count is there to be refused, and 8 is the full length of the
        // name array.
        a.n = static_cast<GLsizei>(rng() % 10) - 1;
        for (GLuint &n : a.names)
            n = rng() % 6 == 0 ? 0 : names[rng() % std::size(names)];
        a.fb = rng() % 8 == 0 ? 77 : (rng() % 5 == 0 ? 0 : fbNames[rng() % std::size(fbNames)]);
        a.rb = rng() % 8 == 0 ? 77 : (rng() % 5 == 0 ? 0 : rbNames[rng() % std::size(rbNames)]);
        a.pattern = static_cast<GLushort>(rng());
        for (int k = 0; k < 4; k++) {
            a.fv[k] = rng() % 2 ? kFloats[rng() % std::size(kFloats)] : static_cast<float>(rng() % 200) - 10.0f;
            a.iv[k] = rng() % 2 ? static_cast<GLint>(kValues[rng() % std::size(kValues)])
                                : static_cast<GLint>(rng() % 200) - 10;
        }
        return a;
    }

    // Both sides back to the start: a fresh tracker context that knows the
    // buffer names Mesa generated, and Mesa's client, buffer and line state
    // at its defaults.
    void reset()
    {
        // Many of the calls below fail when there is nothing to undo, such as popping an empty
        // stack or deleting what is gone. That is expected: the errors are thrown away by the
        // GetError loop further down, before the new names are made.
        const ZVDispatchTable &m = mesa;
        m.End();  // in case a Begin only Mesa accepted is still open
        m.EndList();
        // Popping comes before the settings below, because a pop brings saved state back and would
        // undo them. Twenty pops exceed the 17 pushes that the depth test makes at most.
        for (int i = 0; i < 20; i++)
            m.PopAttrib();
        for (GLenum target : {GL_ARRAY_BUFFER_ARB, GL_ELEMENT_ARRAY_BUFFER_ARB, GL_PIXEL_PACK_BUFFER_ARB,
                              GL_PIXEL_UNPACK_BUFFER_ARB}) {
            // UnmapBuffer works on the buffer bound to the target, so it must come before the
            // binding is cleared.
            m.UnmapBufferARB(target);
            m.BindBufferARB(target, 0);
        }
        // 77 is included because Mesa may have created it: with this extension, binding an unused
        // name makes a buffer of that name. Before the first reset the four names are 0, which
        // DeleteBuffers ignores.
        GLuint all[] = {names[0], names[1], names[2], names[3], 77};
        m.DeleteBuffersARB(5, all);
        for (int i = 0; i < 20; i++)
            m.PopClientAttrib();
        // GL starts with both alignments at 4 and the other pixel store values at 0.
        for (GLenum pname : kPixelNames)
            m.PixelStorei(pname, pname == GL_PACK_ALIGNMENT || pname == GL_UNPACK_ALIGNMENT ? 4 : 0);
        // Counts down so that the loop ends with unit 0 active, as in a new context; the texture
        // matrix loop below counts down for the same reason.
        for (int u = 7; u >= 0; u--) {
            m.ClientActiveTextureARB(GL_TEXTURE0_ARB + u);
            m.DisableClientState(GL_TEXTURE_COORD_ARRAY);
            m.TexCoordPointer(4, GL_FLOAT, 0, nullptr);
        }
        for (GLenum array : kArrays)
            m.DisableClientState(array);
        for (GLuint k = 0; k < 16; k++) {
            m.DisableVertexAttribArrayARB(k);
            m.VertexAttribPointerARB(k, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
        }
        m.VertexPointer(4, GL_FLOAT, 0, nullptr);
        m.ColorPointer(4, GL_FLOAT, 0, nullptr);
        m.LineWidth(1.0f);
        m.LineStipple(1, 0xFFFF);
        // Every matrix stack back to one identity, the planes to zero.
        auto resetStack = [&m](GLenum mode, int depth) {
            m.MatrixMode(mode);
            for (int i = 0; i < depth; i++)
                m.PopMatrix();
            m.LoadIdentity();
        };
        for (int u = 7; u >= 0; u--) {
            m.ActiveTextureARB(GL_TEXTURE0_ARB + u);
            resetStack(GL_TEXTURE, 10);
        }
        for (GLenum i = 0; i < 8; i++)
            resetStack(GL_MATRIX0_ARB + i, 4);
        resetStack(GL_PROJECTION, 32);
        // The model-view stack comes last, which also leaves the matrix mode at GL_MODELVIEW, the
        // default.
        resetStack(GL_MODELVIEW, 32);
        static const GLdouble zeros[4] = {};
        for (GLenum i = 0; i < 8; i++)
            m.ClipPlane(GL_CLIP_PLANE0 + i, zeros);
        m.AlphaFunc(GL_ALWAYS, 0.0f);
        m.DepthFunc(GL_LESS);
        m.BlendFunc(GL_ONE, GL_ZERO);
        m.BlendColorEXT(0, 0, 0, 0);
        m.BlendEquationEXT(GL_FUNC_ADD);
        m.LogicOp(GL_COPY);
        m.IndexMask(0xFFFFFFFFu);
        m.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m.ClearColor(0, 0, 0, 0);
        m.ClearIndex(0);
        m.ClearDepth(1.0);
        m.ClearAccum(0, 0, 0, 0);
        m.DepthMask(GL_TRUE);
        // Back first, then front, so that the front face is the active stencil face at the end, as
        // a new context has it.
        for (GLenum face : {GL_BACK, GL_FRONT}) {
            m.ActiveStencilFaceEXT(face);
            m.StencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
            m.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            m.StencilMask(0xFFFFFFFFu);
        }
        m.ClearStencil(0);
        // Pixel transfer, zoom and maps, evaluator maps and grids as a new
        // context has them.
        for (GLenum pname : {GL_RED_SCALE, GL_DEPTH_SCALE})
            m.PixelTransferf(pname, 1.0f);
        // Together with the two scales above, these are the legal names of kTransferNames; the
        // bias values, flags and index values start at 0 and the scales at 1.
        for (GLenum pname : {GL_MAP_COLOR, GL_MAP_STENCIL, GL_INDEX_SHIFT, GL_INDEX_OFFSET, GL_ALPHA_BIAS, GL_DEPTH_BIAS})
            m.PixelTransferf(pname, 0.0f);
        m.PixelZoom(1.0f, 1.0f);
        const GLfloat zero[4] = {0, 0, 0, 1};
        // The ten pixel maps are consecutive enums. A new context has one entry of 0 in each, so
        // just the first value of the array is read.
        for (GLenum map = GL_PIXEL_MAP_I_TO_I; map <= GL_PIXEL_MAP_A_TO_A; map++)
            m.PixelMapfv(map, 1, zero);
        // The single control point of each evaluator map, in the order of the enums: colour,
        // index, normal, texture coordinates with one to four components, then vertices with three
        // and four. Entry 2, for example, is the normal (0, 0, 1).
        static const GLfloat defaults[9][4] = {{1, 1, 1, 1}, {1}, {0, 0, 1}, {0}, {0, 0}, {0, 0, 0},
                                               {0, 0, 0, 1}, {0, 0, 0}, {0, 0, 0, 1}};
        for (int k = 0; k < 9; k++) {
            // Order 1 means one control point. The stride of 4 matches the rows of the array and
            // is at least as large as the component count of each target. The two-dimensional
            // targets have the same nine kinds in the same order, so one index serves both.
            m.Map1f(GL_MAP1_COLOR_4 + k, 0.0f, 1.0f, 4, 1, defaults[k]);
            m.Map2f(GL_MAP2_COLOR_4 + k, 0.0f, 1.0f, 4, 1, 0.0f, 1.0f, 4, 1, defaults[k]);
        }
        m.MapGrid1f(1, 0.0f, 1.0f);
        m.MapGrid2f(1, 0.0f, 1.0f, 1, 0.0f, 1.0f);
        // No program bound, no query active, the low program and query names free.
        m.EndQueryARB(GL_SAMPLES_PASSED_ARB);
        m.BindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
        m.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
        // Names 1 to 16 cover what the rows of the table use, 1 to 7, and low names that the Gen
        // calls of earlier runs may have handed out.
        const GLuint lowNames[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        m.DeleteProgramsARB(16, lowNames);
        m.DeleteQueriesARB(16, lowNames);
        // Framebuffer objects: Mesa's window-system framebuffer bound (the
        // tracker's contexts start there), the names made anew.
        m.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        m.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        m.DeleteFramebuffersEXT(4, fbNames);
        m.DeleteRenderbuffersEXT(4, rbNames);
        // GetError returns and clears one error, so the loop runs until the latch is empty.
        // Without it the first compare() would read an error that this cleaning caused.
        while (m.GetError() != GL_NO_ERROR) {
        }
        // The names are made on Mesa first and registered with the tracker below, so that one
        // number means an existing object on both sides. They can differ from one reset to the
        // next; callers must read them after reset().
        m.GenBuffersARB(4, names);
        m.GenFramebuffersEXT(4, fbNames);
        m.GenRenderbuffersEXT(4, rbNames);

        // The context of the previous round is given up whole, so the tracker needs no list of
        // defaults as Mesa does above.
        if (ctx)
            zvStateDestroyContext(ctx);
        ctx = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
        // The context mirrors Mesa: its extension flags are Mesa's.
        zvStateSetExtensionString(ctx, reinterpret_cast<const GLubyte *>(gl.extensionText().c_str()));
        zvStateMakeCurrent(ctx);
        zvStateRegBuffers(4, names);
        zvStateRegFramebuffers(4, fbNames);
        zvStateRegRenderbuffers(4, rbNames);
    }

    // Runs one call on both sides and records a disagreement. False when
    // one side accepted the call and the other did not: the two states now
    // differ.
    bool compare(size_t index, const Args &a, bool inBeginEnd)
    {
        const DiffCall &c = kDiffCalls[index];
        // The marks tell the parent how far the call got: T before the tracker runs, M before Mesa
        // runs, D when both are done. If the process dies, the last mark names the side.
        mark('T', index);
        if (inBeginEnd)
            zvStateBegin(GL_POINTS);
        // The tracker runs first, and some rows ask it for its buffer binding in both runs, so it
        // must be at the same point as Mesa will be when Mesa's turn comes.
        c.run(a, nullptr);
        if (inBeginEnd)
            zvStateEnd();  // the first error latched wins on both sides
        // Reading the error also clears the latch, so the next call starts clean. It is read after
        // End because GetError itself is not allowed between Begin and End.
        const GLenum t = zvStateGetError();
        mark('M', index);
        if (inBeginEnd)
            mesa.Begin(GL_POINTS);
        c.run(a, &mesa);
        if (inBeginEnd)
            mesa.End();
        const GLenum m = mesa.GetError();
        mark('D', index);
        // Equal codes count as agreement, whether both accepted the call or both refused it with
        // the same error.
        if (t == m)
            return true;
        // Both rejected, with other errors: the checks run in another order.
        const bool accepted = t == GL_NO_ERROR || m == GL_NO_ERROR;
        // The key has the form "group, tab, call: tracker X, Mesa Y", for example "LineWidth:
        // tracker none, Mesa INVALID_VALUE" in the group "line". keptLine() and the listing take
        // this text apart at the tab and the colon.
        record(accepted, c.group,
               std::string(inBeginEnd ? "(in Begin/End) " : "") + c.name + ": tracker " + errorName(t) + ", Mesa " +
                   errorName(m),
               argsText(a));
        // When both refused, neither state should have changed, so the finding is noted and the
        // sequence may go on.
        return !accepted;
    }

    // A disagreement: into the lists here, or, in a sequence's process,
    // onto the pipe to the parent.
    void record(bool accepted, const std::string &group, const std::string &key, const std::string &example)
    {
        // In a child the maps are copies that vanish with the process, so the finding goes out as
        // one line: F, then 1 or 0 for the kind, then group, key and example with tabs between
        // them. None of the three may contain a tab or a line end.
        if (reportFd >= 0) {
            send("F " + std::to_string(accepted) + " " + group + "\t" + key + "\t" + example + "\n");
            return;
        }
        // The entry is created on first sight with a count of 0; that first time also sets the
        // example, and later ones only count.
        Finding &f = (accepted ? findings : otherErrors)[group + "\t" + key];
        if (f.count++ == 0)
            f.example = example;
    }

    void send(const std::string &line) const
    {
        if (reportFd < 0)
            return;
        // write() may take only part of the data, so the loop goes on from where it stopped. On an
        // error it gives up quietly; the parent then misses the closing line and treats the
        // sequence as one that did not end.
        for (size_t done = 0; done < line.size();) {
            const ssize_t n = write(reportFd, line.data() + done, line.size() - done);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }

    // Which side of which call runs now, for a crash to be told apart.
    void mark(char side, size_t index) const
    {
        if (reportFd >= 0)
            send(std::string(1, side) + " " + std::to_string(index) + "\n");
    }

    // One random sequence, the same for a given number whatever ran before.
    int runSequence(int number)
    {
        // Seeding by number makes each sequence independent of the others, so the number printed
        // with a crash is enough to run the same calls again from a reset state.
        rng.seed(kSeed + static_cast<unsigned>(number));
        int calls = 0;
        for (int k = 0; k < kLength; k++) {
            // The order of the draws is part of the sequence: the row, then the choice of Begin
            // and End, then the arguments.
            size_t index = rng() % std::size(kDiffCalls);
            // Now and then the call is made between Begin and End.
            bool inBeginEnd = rng() % 8 == 0;
            Args a = makeArgs(kDiffCalls[index]);
            calls++;
            if (!compare(index, a, inBeginEnd))
                break;
        }
        return calls;
    }

    // Runs sequence `number` in a child process, from both sides' state
    // here, and takes in what it reports. A child that ends without
    // reporting its end crashed (or hung, and was ended after a minute):
    // the side it was running is named. Returns the calls it made.
    int runIsolated(int number)
    {
        int fds[2];
        // Without a pipe the sequence is skipped and adds no calls to the total.
        if (pipe(fds) != 0)
            return 0;
        // Text still waiting in the output buffer would be copied into the child and might appear
        // twice.
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            // The child reads nothing, so it closes that end. From here on reportFd is set, which
            // switches record(), send() and mark() to the pipe.
            close(fds[0]);
            reportFd = fds[1];
            const int calls = runSequence(number);
            send("E " + std::to_string(calls) + "\n");
            // Leaves without destructors, exit handlers or the test framework's own reporting,
            // which belong to the parent.
            _exit(0);
        }
        // The parent must close its copy of the writing end: the read below reports the end of the
        // data only when no process has that end open, so with it open a finished child would look
        // like one that hangs.
        close(fds[1]);
        int calls = 0;
        bool ended = false, hung = false;
        char side = 0;
        size_t index = 0;
        std::string pending;
        char chunk[4096];
        for (;;) {
            // The minute is counted from the last data received and not from the start of the
            // sequence; each mark the child sends starts it afresh. A failing poll is handled like
            // a timeout.
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 60000) <= 0) {
                hung = true;
                kill(pid, SIGKILL);
                break;
            }
            // Zero means that the child has closed its end, either by finishing or by dying; which
            // of the two it was is decided by whether an E line came.
            const ssize_t n = read(fds[0], chunk, sizeof chunk);
            if (n <= 0)
                break;
            pending.append(chunk, static_cast<size_t>(n));
            // A chunk may end in the middle of a line, so complete lines are taken off the front
            // and the rest waits. From "T 12" with a line end followed by "M 1", the first is
            // handled and "M 1" stays until its line end arrives.
            for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
                const std::string line = pending.substr(0, eol);
                if (line[0] == 'T' || line[0] == 'M' || line[0] == 'D') {
                    // Only the latest mark is kept; it names the row and the side that were
                    // running if nothing follows.
                    side = line[0];
                    index = std::stoul(line.substr(2));
                } else if (line[0] == 'E') {
                    ended = true;
                    calls = std::stoi(line.substr(2));
                } else if (line[0] == 'F') {
                    // The first four characters are "F", a blank, the kind and a blank. What lies
                    // between them and the second tab is "group, tab, key", the same map key that
                    // record() builds in the parent, so both ways of recording share their
                    // entries.
                    const size_t tab1 = line.find('\t', 4), tab2 = line.find('\t', tab1 + 1);
                    Finding &f = (line[2] == '1' ? findings : otherErrors)[line.substr(4, tab2 - 4)];
                    if (f.count++ == 0)
                        f.example = line.substr(tab2 + 1);
                }
            }
        }
        close(fds[0]);
        int status = 0;
        // Collects the child so that it does not stay behind as a zombie; the status is what the
        // crash example is made of.
        waitpid(pid, &status, 0);
        if (!ended) {
            const DiffCall &c = kDiffCalls[index];
            // After D, or before the first mark, neither side was running a call, so the harness
            // itself is named.
            const char *who = side == 'M' ? "Mesa" : side == 'T' ? "the tracker" : "the harness";
            Finding &f = crashes[std::string(c.group) + "\t" + c.name + ": " + (hung ? "hung in " : "crashed in ") +
                                 who];
            if (f.count++ == 0)
                f.example = "sequence " + std::to_string(number) + ", " +
                            (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                 : "exit " + std::to_string(WEXITSTATUS(status)));
            // A crash in Mesa is listed but does not count here, because the test fails when this
            // number is not 0. One in the harness counts with the tracker's, as the harness code
            // between two calls belongs to this side.
            if (side == 'T' || side == 'D' || side == 0)
                trackerCrashes++;
        }
        return calls;
    }

    // The listing of the disagreements that are kept (fuzz/differential-kept.txt):
    // "group | call and errors | why", one a line.
    static std::string listingPath()
    {
        // The source path given to the compiler leads to the listing: "/src/tests/gl/x.cpp" gives
        // "/src/fuzz/differential-kept.txt". If that path lacks "tests/gl/", the listing is looked
        // for one directory above the working directory.
        std::string path = __FILE__;
        const size_t at = path.rfind("tests/gl/");
        return (at == std::string::npos ? std::string("../") : path.substr(0, at)) + "fuzz/differential-kept.txt";
    }

    static std::map<std::string, std::string> readListing(const std::string &path)
    {
        std::map<std::string, std::string> kept;
        FILE *f = std::fopen(path.c_str(), "r");
        // A missing listing is no error; it is read as empty, and each disagreement is then
        // printed as not listed.
        if (!f)
            return kept;
        char line[1024];
        while (std::fgets(line, sizeof line, f)) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            // With no separator in the line, bar1 is npos and bar1 + 3 wraps to 2; the second
            // search finds none either, so bar2 is npos and the line is skipped.
            const size_t bar1 = text.find(" | "), bar2 = text.find(" | ", bar1 + 3);
            if (text.empty() || text[0] == '#' || bar2 == std::string::npos)
                continue;
            // Puts the first two columns together with a tab, as the findings' keys have it, and
            // keeps the rest as the reason, even if it contains further separators. If a key
            // stands twice, the later line wins.
            kept[text.substr(0, bar1) + "\t" + text.substr(bar1 + 3, bar2 - bar1 - 3)] = text.substr(bar2 + 3);
        }
        std::fclose(f);
        return kept;
    }

    // The listing's line for a disagreement: its own, or the group's line
    // for every call with these two errors ("*" for the call's name).
    static std::map<std::string, std::string>::const_iterator keptLine(const std::map<std::string, std::string> &kept,
                                                                       const std::string &key)
    {
        // An exact line goes before the group's general one, so a single call can have a reason of
        // its own.
        auto line = kept.find(key);
        if (line != kept.end())
            return line;
        const std::string prefix = "(in Begin/End) ";
        const size_t tab = key.find('\t');
        // Position of the call's name. If the key says that the call was made in Begin/End, the
        // name starts after that remark, and the remark stays in the general key: "(in Begin/End)
        // Lightf: ..." looks for "(in Begin/End) *: ...".
        size_t name = tab + 1;
        if (key.compare(name, prefix.size(), prefix) == 0)
            name += prefix.size();
        const size_t colon = key.find(':', name);
        // The part from the colon on holds the two errors, so "*" stands for any call of the group
        // with just this pair. The iterator points into `kept`, which must outlive it.
        return colon == std::string::npos ? kept.end() : kept.find(key.substr(0, name) + "*" + key.substr(colon));
    }

    // Prints the disagreements group by group with the reason each is kept,
    // or "NOT LISTED"; returns how many kinds are not listed.
    int printByGroup(const std::map<std::string, std::string> &kept) const
    {
        // Holds pointers to the findings and no copies; they stay valid because the maps are not
        // changed while this prints.
        std::map<std::string, std::vector<std::pair<std::string, const Finding *>>> groups;
        for (const auto *list : {&findings, &otherErrors, &crashes})
            for (const auto &[key, f] : *list)
                groups[key.substr(0, key.find('\t'))].push_back({key, &f});
        int unlisted = 0;
        // Adds the groups without a finding, so that they are printed with 0 kinds and can be told
        // from groups that were not compared.
        for (const DiffCall &c : kDiffCalls)
            groups.try_emplace(c.group);
        for (const auto &[group, list] : groups) {
            std::printf("[ differential ] %s: %zu kinds of disagreement\n", group.c_str(), list.size());
            for (const auto &[key, f] : list) {
                const auto reason = keptLine(kept, key);
                // Counts kinds and not occurrences: a disagreement seen a hundred times adds 1.
                unlisted += reason == kept.end();
                std::printf("[ differential ] %6d  %s\n[ differential ]         e.g. %s\n[ differential ]         %s%s\n",
                            f->count, key.substr(key.find('\t') + 1).c_str(), f->example.c_str(),
                            reason == kept.end() ? "NOT LISTED" : "kept: ",
                            reason == kept.end() ? "" : reason->second.c_str());
            }
        }
        return unlisted;
    }

    // Writes the listing anew at `path`: the lines already there (another
    // test of the same run wrote them) and every disagreement seen here,
    // with the reason the old listing gives it.
    void writeListing(const std::string &path, const std::map<std::string, std::string> &kept) const
    {
        // Must be read before the file is opened for writing, which empties it.
        std::map<std::string, std::string> lines = readListing(path);
        FILE *f = std::fopen(path.c_str(), "w");
        if (!f)
            return;
        std::fprintf(f, "%s", kListingHeader);
        for (const auto *list : {&findings, &otherErrors, &crashes})
            for (const auto &[key, finding] : *list) {
                // A match by "*" is stored under the general key, so several calls that it covers
                // fall together into one line. Lines of the old listing that matched nothing in
                // this run are not carried over, unless they already stood at `path`.
                const auto reason = keptLine(kept, key);
                if (reason == kept.end())
                    lines[key] = "(reason to be written)";
                else
                    lines[reason->first] = reason->second;
            }
        // The map is sorted by key, so the file has a fixed order and two versions of it can be
        // compared line by line.
        for (const auto &[key, reason] : lines)
            std::fprintf(f, "%s | %s | %s\n", key.substr(0, key.find('\t')).c_str(),
                         key.substr(key.find('\t') + 1).c_str(), reason.c_str());
        std::fclose(f);
    }

    // Returns the sum of the counts, that is, how often the two sides disagreed, and not the
    // number of kinds printed.
    static int print(const char *title, const std::map<std::string, Finding> &list)
    {
        int total = 0;
        std::printf("[ differential ] %s:\n", title);
        for (const auto &[key, f] : list) {
            std::printf("[ differential ] %6d  %s\n[ differential ]         e.g. %s\n", f.count, key.c_str(),
                        f.example.c_str());
            total += f.count;
        }
        return total;
    }

    // A fixed seed, so that each run makes the same calls as long as the table and the value lists
    // do not change.
    static constexpr unsigned kSeed = 20240611;
    // Short on purpose: a sequence stops when the states part, and a new one starts again from
    // equal states.
    static constexpr int kLength = 8;
    static constexpr const char *kListingHeader =
        "# The disagreements on the error between the state tracker and Mesa that the\n"
        "# differential run (tests/gl/test_differential.cpp) finds and that are kept,\n"
        "# one a line: group | call and the two errors | why the tracker does what it\n"
        "# does. The run prints each disagreement with its reason, or NOT LISTED.\n"
        "# Written anew, with the reasons of the lines that remain, by\n"
        "#   rm -f /tmp/kept && ZV_DIFFERENTIAL_LISTING=/tmp/kept \\\n"
        "#       build/tests/zv_gl_tests --gtest_filter='Differential.*' && mv /tmp/kept fuzz/differential-kept.txt\n"
        "# (new lines say \"(reason to be written)\").\n"
        "#\n"
        "# Groups of the fuzzer's call table the run does not compare: regcombiner\n"
        "# (Mesa has no NV register combiners) and the NV program calls (no NV vertex\n"
        "# or fragment programs in Mesa); contexts, sharing, diff and switch,\n"
        "# framebuffer images, the hardware query, limits, errors, the host's calls\n"
        "# and the array stage record no GL error that a real GL answers alike. The\n"
        "# GLSL calls are compared by GLSLDifferential.TrackerLogsWhereMesaRefuses.\n";

    // Below 0 in the parent; in a child it is the writing end of the pipe, and its sign alone
    // decides whether findings go to the maps or to the pipe.
    int reportFd = -1;
    int trackerCrashes = 0;
    std::map<std::string, Finding> crashes;
    // A pbuffer surface: framebuffer 0, where the tracker's contexts start,
    // is complete on Mesa too, so Begin draws instead of failing.
    MesaGL gl{MesaGLOptions{.pbuffer = true}};
    // Mesa's entry points, filled once in SetUp; its address, given as `gl`, is what sends a row
    // of the table to Mesa.
    ZVDispatchTable mesa{};
    // The tracker context in use, made by the latest reset and destroyed by the next one.
    ZVContext *ctx = nullptr;
    GLuint names[4] = {};
    GLuint fbNames[4] = {};
    GLuint rbNames[4] = {};
    std::mt19937 rng{kSeed};
    // Holds the calls that one side accepted and the other refused. The map after it holds those
    // that both refused, with different errors, and neither makes a test fail by itself.
    std::map<std::string, Finding> findings;
    std::map<std::string, Finding> otherErrors;
};

}  // namespace

// Rules that random sequences rarely reach: the depth of the client
// attribute stack, and calls on a buffer while it is mapped.
TEST_F(Differential, StackDepthAndMappedBuffers)
{
    // Finds a row by its name, so that the tests do not depend on the order of the table. An
    // unknown name marks the test as failed and yields row 0, so the test still runs on.
    auto index = [](const char *name) {
        for (size_t i = 0; i < std::size(kDiffCalls); i++)
            if (std::string(kDiffCalls[i].name) == name)
                return i;
        ADD_FAILURE() << name;
        return size_t(0);
    };
    reset();
    Args a{};
    a.e = GL_CLIENT_ALL_ATTRIB_BITS;
    int pushes = 0;
    // The loop ends at the first disagreement or after 17 calls. A push that both sides refuse
    // with the same overflow counts as agreed, so with stacks 16 deep on both sides the 17th push
    // is refused twice and the count still reaches 17.
    while (pushes < 17 && compare(index("PushClientAttrib"), a, false))
        pushes++;
    std::printf("[ differential ] %d pushes agreed\n", pushes);
    // Starts over, because the client attribute stacks are full now.
    reset();
    a.e = GL_ALL_ATTRIB_BITS;
    pushes = 0;
    while (pushes < 17 && compare(index("PushAttrib"), a, false))
        pushes++;
    std::printf("[ differential ] %d attribute pushes agreed\n", pushes);

    // Each call on a freshly mapped buffer; Unmap twice.
    for (const char *call : {"BufferSubDataARB", "GetBufferSubDataARB", "BufferDataARB", "MapBufferARB",
                             "UnmapBufferARB"}) {
        // A fresh start for each call, since the one before may have left the buffer mapped,
        // unmapped or with a new store.
        reset();
        a = Args{};
        a.e = GL_ARRAY_BUFFER_ARB;
        // Read after reset(), which generates new names.
        a.name = names[0];
        a.dataSize = 64;
        a.e2 = GL_STATIC_DRAW_ARB;
        // compare() reports agreement, not success, so this line means that both sides took the
        // same view of the binding and the store. The store has 64 bytes and no data, as v[2] is
        // 0.
        bool setUp = compare(index("BindBufferARB"), a, false) && compare(index("BufferDataARB"), a, false);
        // e2 is the usage for BufferDataARB and the access mode for MapBufferARB, so it has to
        // change between the two calls.
        a.e2 = GL_READ_WRITE_ARB;
        setUp = setUp && compare(index("MapBufferARB"), a, false);
        ASSERT_TRUE(setUp);
        a.e2 = std::string(call) == "MapBufferARB" ? GL_READ_ONLY_ARB : GL_STATIC_DRAW_ARB;
        // 16 bytes from offset 0 lie inside the store of 64, so a refusal of the two SubData calls
        // can come from the mapping alone and not from the range.
        a.size = 16;
        // The second unmapping meets a buffer that is no longer mapped, which GL refuses with
        // INVALID_OPERATION. It is tried only if the first one agreed.
        if (compare(index(call), a, false) && std::string(call) == "UnmapBufferARB")
            compare(index(call), a, false);
    }
    const std::map<std::string, std::string> kept = readListing(listingPath());
    printByGroup(kept);
    if (const char *path = std::getenv("ZV_DIFFERENTIAL_LISTING"))
        writeListing(path, kept);
}

// Every sequence runs in a process of its own, forked from the state that
// reset() gives both sides: a crash ends only its sequence and is reported
// with the side that was running, and no sequence sees what another left.
TEST_F(Differential, TrackerAndMesaRejectTheSameCalls)
{
    constexpr int kSequences = 6000;
    // Done once in the parent. The children work on their own copies of both states, so this start
    // stays unchanged for the whole loop.
    reset();
    int calls = 0;
    for (int s = 0; s < kSequences; s++)
        calls += runIsolated(s);

    std::printf("[ differential ] %d calls in %d sequences (first example of each kind), by group:\n", calls,
                kSequences);
    const std::map<std::string, std::string> kept = readListing(listingPath());
    const int unlisted = printByGroup(kept);
    int total = 0, order = 0;
    for (const auto &[key, f] : findings)
        total += f.count;
    for (const auto &[key, f] : otherErrors)
        order += f.count;
    std::printf("[ differential ] %zu kinds, %d disagreements; %zu kinds, %d different errors; %zu kinds of crash; "
                "%d kinds not listed in %s\n",
                findings.size(), total, otherErrors.size(), order, crashes.size(), unlisted, listingPath().c_str());
    // Read after the old listing was loaded, so that new lines can take over its reasons. The
    // other test of this fixture adds its lines to the same file.
    if (const char *path = std::getenv("ZV_DIFFERENTIAL_LISTING"))
        writeListing(path, kept);
    RecordProperty("disagreements", total);
    // The run reports; it fails only if the two sides never agreed at all,
    // or if the tracker's side crashed.
    EXPECT_LT(total + order, calls);
    EXPECT_EQ(0, trackerCrashes) << "the tracker crashed in a sequence (see the list above)";
}

// ---------------------------------------------------------------------------
// -- glsl
// GLSL objects record no GL error in the tracker: every problem is logged
// instead, so here a call that logs counts as refused. Each sequence starts
// from two compiled shaders and a program that Mesa created; the tracker
// knows them under Mesa's names.
namespace {

// The object names are those Mesa gave. `index` is a vertex attribute index and `name` a variable
// name; a row uses the members its call takes.
struct GLSLArgs {
    GLuint program;
    GLuint shader;
    GLuint index;
    const char *name;
};

#define GLSL_BOTH(Name, ...) (gl ? (void)gl->Name(__VA_ARGS__) : (void)zvState##Name(__VA_ARGS__))

// Simpler than DiffCall: there are no groups and no hints, because makeGLSLArgs() draws the
// arguments in the same way for each row.
struct GLSLDiffCall {
    const char *name;
    void (*run)(const GLSLArgs &a, const ZVDispatchTable *gl);
};

// Sequences are built from these rows alone. Linking or locating something succeeds on Mesa only
// after compiling and attaching, which a random order reaches now and then within eight calls.
const GLSLDiffCall kGLSLCalls[] = {
    {"AttachShader", [](const GLSLArgs &a, const ZVDispatchTable *gl) { GLSL_BOTH(AttachShader, a.program, a.shader); }},
    {"DetachShader", [](const GLSLArgs &a, const ZVDispatchTable *gl) { GLSL_BOTH(DetachShader, a.program, a.shader); }},
    {"UseProgram", [](const GLSLArgs &a, const ZVDispatchTable *gl) { GLSL_BOTH(UseProgram, a.program); }},
    {"ValidateProgram", [](const GLSLArgs &a, const ZVDispatchTable *gl) { GLSL_BOTH(ValidateProgram, a.program); }},
    {"LinkProgram", [](const GLSLArgs &a, const ZVDispatchTable *gl) { GLSL_BOTH(LinkProgram, a.program); }},
    {"BindAttribLocation",
     [](const GLSLArgs &a, const ZVDispatchTable *gl) { GLSL_BOTH(BindAttribLocation, a.program, a.index, a.name); }},
    {"CompileShader", [](const GLSLArgs &a, const ZVDispatchTable *gl) { GLSL_BOTH(CompileShader, a.shader); }},
    {"DeleteShader", [](const GLSLArgs &a, const ZVDispatchTable *gl) { GLSL_BOTH(DeleteShader, a.shader); }},
    {"DeleteProgram", [](const GLSLArgs &a, const ZVDispatchTable *gl) { GLSL_BOTH(DeleteProgram, a.program); }},
    {"GetUniformLocation",
     [](const GLSLArgs &a, const ZVDispatchTable *gl) { GLSL_BOTH(GetUniformLocation, a.program, a.name); }},
    {"GetAttribLocation",
     [](const GLSLArgs &a, const ZVDispatchTable *gl) { GLSL_BOTH(GetAttribLocation, a.program, a.name); }},
};

#undef GLSL_BOTH

// The two sources declare `pos` and `tint`, names that makeGLSLArgs() draws from, so that a
// location query can find a real attribute or uniform.
const char kDiffVertex[] = "attribute vec4 pos; void main() { gl_Position = pos; }";
const char kDiffFragment[] = "uniform vec4 tint; void main() { gl_FragColor = tint; }";

// Uses the Mesa context, the generator and the tracker context of the base fixture, but resets
// only what GLSL calls touch and keeps its findings apart. The tracker's answer is read from its
// log and not from its error latch.
class GLSLDifferential : public Differential {
protected:
    // Fresh objects on both sides.
    void resetGLSL()
    {
        const ZVDispatchTable &m = mesa;
        // A program in use is only marked for deletion, so it is put out of use before the delete.
        // On the first round the three names are 0, which GL ignores here.
        m.UseProgram(0);
        m.DeleteProgram(program);
        m.DeleteShader(vertex);
        m.DeleteShader(fragment);
        vertex = m.CreateShader(GL_VERTEX_SHADER);
        fragment = m.CreateShader(GL_FRAGMENT_SHADER);
        const GLchar *v = kDiffVertex, *f = kDiffFragment;
        // The null lengths mean that the texts end at their terminator. The sources are set but
        // not compiled; compiling is left to the CompileShader row.
        m.ShaderSource(vertex, 1, &v, nullptr);
        m.ShaderSource(fragment, 1, &f, nullptr);
        program = m.CreateProgram();
        // Empties the latch of errors from deleting objects that a sequence had already deleted,
        // so that the first comparison starts from none.
        while (m.GetError() != GL_NO_ERROR) {
        }
        // The tracker's context is replaced after Mesa has made the new objects, because their
        // names are what is registered in it below.
        if (ctx)
            zvStateDestroyContext(ctx);
        ctx = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
        zvStateSetExtensionString(ctx, reinterpret_cast<const GLubyte *>(gl.extensionText().c_str()));
        zvStateMakeCurrent(ctx);
        zvStateCreateShader(vertex, GL_VERTEX_SHADER);
        zvStateCreateShader(fragment, GL_FRAGMENT_SHADER);
        zvStateCreateProgram(program);
    }

    GLSLArgs makeGLSLArgs()
    {
        // The last two are names that stand for no object. The array is rebuilt on every call
        // because the first three change with each reset.
        const GLuint ids[] = {program, vertex, fragment, 0, 4242};
        // Hides the fixture's array of buffer names inside this function; here they are variable
        // names.
        static const char *const names[] = {"pos", "tint", "gl_Vertex", "", "none"};
        // Values on both sides of 16, the usual number of vertex attributes, and the largest one,
        // which tests a bound computed by adding to the index.
        static const GLuint indices[] = {0, 1, 3, 15, 16, 17, 0xFFFFFFFFu};
        GLSLArgs a{};
        // Three in four calls get the real program, and the rest one of the five names, so a
        // shader is now and then passed where a program is expected.
        a.program = rng() % 4 ? program : ids[rng() % std::size(ids)];
        // ids[1] and ids[2] are the two shaders, taken three times in four; else it is one of the
        // five, the program among them, which is the wrong kind of object.
        a.shader = rng() % 4 ? ids[1 + rng() % 2] : ids[rng() % std::size(ids)];
        a.index = indices[rng() % std::size(indices)];
        a.name = names[rng() % std::size(names)];
        return a;
    }

    // False when one side refused what the other accepted.
    bool compareGLSL(const GLSLDiffCall &c, const GLSLArgs &a)
    {
        // The log is counted before and after the tracker's call, so older messages do not matter.
        // Mesa runs after the second count, so nothing that happens during its call is put down to
        // the tracker.
        const size_t before = log.total();
        c.run(a, nullptr);
        const bool trackerRefused = log.total() > before;
        c.run(a, &mesa);
        // Reading the error clears it for the next call. Just refusal against acceptance is
        // compared here, since a log message carries no GL error code to set against Mesa's.
        const GLenum m = mesa.GetError();
        if (trackerRefused == (m != GL_NO_ERROR))
            return true;
        // The key leaves out the arguments, so the same difference with other objects is counted
        // under one entry, and the first arguments become its example.
        std::string key = std::string("glsl.") + c.name + ": tracker " + (trackerRefused ? "logged" : "silent") +
                          ", Mesa " + errorName(m);
        Finding &f = glslFindings[key];
        if (f.count++ == 0) {
            char text[160];
            std::snprintf(text, sizeof text, "program=%s shader=%s index=%u name=\"%s\"",
                          idName(a.program).c_str(), idName(a.shader).c_str(), a.index, a.name);
            f.example = text;
        }
        return false;
    }

    // Mesa's numbers say little in a report and may differ between runs, so the three live objects
    // are named by their role; another name is printed as its number.
    std::string idName(GLuint id) const
    {
        if (id == program)
            return "the program";
        if (id == vertex)
            return "the vertex shader";
        if (id == fragment)
            return "the fragment shader";
        return std::to_string(id);
    }

    ZVLogCapture log;
    GLuint vertex = 0, fragment = 0, program = 0;
    // Kept apart from the base maps because their keys have no group and no tab, which
    // printByGroup() and the listing rely on.
    std::map<std::string, Finding> glslFindings;
};

}  // namespace

TEST_F(GLSLDifferential, TrackerLogsWhereMesaRefuses)
{
    constexpr int kSequences = 4000;
    constexpr int kLength = 8;
    int calls = 0, agreed = 0;
    // These sequences run in this process and not in children. The generator is not seeded again
    // for each, so a sequence depends on the draws of those before it and cannot be repeated by
    // its number alone.
    for (int s = 0; s < kSequences; s++) {
        resetGLSL();
        for (int k = 0; k < kLength; k++) {
            const GLSLDiffCall &c = kGLSLCalls[rng() % std::size(kGLSLCalls)];
            GLSLArgs a = makeGLSLArgs();
            calls++;
            // Stops the sequence, as the two sides now hold different objects. The call that
            // disagreed is in `calls` but not in `agreed`.
            if (!compareGLSL(c, a))
                break;
            agreed++;
        }
    }
    std::printf("[ differential ] %d GLSL calls in %d sequences, %d agreed\n", calls, kSequences, agreed);
    int total = print("GLSL: logged by the tracker or refused by Mesa, not both", glslFindings);
    RecordProperty("glsl_disagreements", total);
    // As in the other run, single disagreements are only reported; the test fails when not one
    // call agreed.
    EXPECT_LT(total, calls);
}
