// Implementation limits of a context, the extension flags derived from its
// extension text, the merge of extension lists, the version cap and the
// limits print.
#include "zv_state.h"

#include <cstdio>
#include <cstring>

// Fills a context's limit record with fixed defaults and a heap copy of the framework's extension
// text, then turns that text into one flag per known name. The record owns its text: init
// allocates it, zvStateSetExtensionString swaps it and destroy frees it. The flags are a cache of
// the text, so a change of text has to be followed by zvStateExtensionsInit, which also rewrites
// one limit. The merge works on strings alone, and the print walks a table of field offsets.
#define ZV_SOURCE_FILE "state_tracker/state_limits"

namespace {

// Counts spaces, so the result is the number of names only if each name has exactly one space
// after it: "A B " gives 2 and "A B" gives 1.
constexpr size_t countNames(const char *list)
{
    size_t n = 0;
    for (; *list; ++list)
        n += *list == ' ';
    return n;
}

// sizeof includes the terminating zero, so index sizeof - 2 is the last real character.
// zvStateMergeExtensions relies on that space when it is given no lists and appends the own names
// directly behind this text.
static_assert(countNames(zvFrameworkExtensions) == 77 &&
                  zvFrameworkExtensions[sizeof zvFrameworkExtensions - 2] == ' ',
              "77 names, each followed by one space");
static_assert(countNames(zvFrameworkOwnExtensions) == 14 &&
                  zvFrameworkOwnExtensions[sizeof zvFrameworkOwnExtensions - 2] == ' ',
              "14 names, each followed by one space");

// Every default but the extension text, which each context owns a copy of.
constexpr ZVLimitsState kDefaultLimits = {
    .maxTextureUnits = 8,
    .maxTextureSize = 8192,
    .max3DTextureSize = 512,
    .maxCubeMapTextureSize = 4096,
    .maxLights = 8,
    .maxClipPlanes = 8,
    .maxProjectionStackDepth = 32,
    .maxModelviewStackDepth = 32,
    .maxTextureStackDepth = 10,
    .maxColorStackDepth = 2,
    .maxAttribStackDepth = 16,
    .maxClientAttribStackDepth = 16,
    .maxNameStackDepth = 64,
    .maxElementsIndices = 16384,
    .maxElementsVertices = 16384,
    .maxEvalOrder = 8,
    .maxListNesting = 64,
    .maxPixelMapTable = 256,
    .maxViewportDims = {16384, 16384},
    .subpixelBits = 8,
    .aliasedPointSizeRange = {1.0f, 64.0f},
    .smoothPointSizeRange = {1.0f, 64.0f},
    .pointSizeGranularity = 0.5f,
    .aliasedLineWidthRange = {1.0f, 64.0f},
    .smoothLineWidthRange = {1.0f, 64.0f},
    .lineWidthGranularity = 0.5f,
    .maxTextureAnisotropy = 8.0f,
    .maxGeneralCombiners = 8,
    .maxRectangleTextureSize = 4096,
    .maxFragmentProgramInstructions = 72,
    .maxFragmentProgramLocalParams = 24,
    .maxFragmentProgramEnvParams = 256,
    .maxFragmentProgramTemps = 16,
    .maxFragmentProgramAttribs = 10,
    .maxFragmentProgramAddressRegs = 1,
    .maxFragmentProgramAluInstructions = 48,
    .maxFragmentProgramTexInstructions = 24,
    .maxFragmentProgramTexIndirections = 4,
    .maxVertexProgramInstructions = 128,
    .maxVertexProgramLocalParams = 96,
    .maxVertexProgramEnvParams = 256,
    .maxVertexProgramTemps = 12,
    .maxVertexProgramAttribs = 16,
    .maxVertexProgramAddressRegs = 1,
    .extensions = nullptr,
    .redBits = 0, .greenBits = 0, .blueBits = 0, .alphaBits = 0,
    .depthBits = 0, .stencilBits = 0, .indexBits = 0,
    .accumRedBits = 0, .accumGreenBits = 0, .accumBlueBits = 0, .accumAlphaBits = 0,
    .rgbaMode = GL_TRUE,
    .doubleBuffer = GL_FALSE, .stereo = GL_FALSE,
    .sampleBuffers = 0, .samples = 0, .level = 0,
};

// The flags an extension name sets (the derived ones have no name).
struct ExtensionFlag {
    GLboolean ZVExtensionState::*flag;
    const char *name;
    // Second name that sets the same flag; a null one is never found, because hasExtension answers
    // false for it.
    const char *alias;
};

constexpr ExtensionFlag kExtensionFlags[] = {
#define ZV_EXTENSION_ENTRY(field, name, alias) {&ZVExtensionState::field, name, alias},
    ZV_EXTENSION_FLAGS(ZV_EXTENSION_ENTRY)
#undef ZV_EXTENSION_ENTRY
};

// Whether name occurs in text followed by a space or the end of the text.
bool hasExtension(const char *text, const char *name)
{
    if (!text || !name)
        return false;
    size_t length = std::strlen(name);
    // A hit inside a longer name does not end the search: looking for GL_EXT_texture in
    // "GL_EXT_texture3D GL_EXT_texture " first stops before the 3, fails the test, and goes on
    // from the next character to the second name.
    for (const char *p = std::strstr(text, name); p; p = std::strstr(p + 1, name))
        if (p[length] == ' ' || p[length] == '\0')
            return true;
    return false;
}

// One line of the limits print: the query's name, how its value is shown and
// where it sits in the record.
enum PrintKind { PRINT_INT, PRINT_INT_PAIR, PRINT_FLOAT, PRINT_FLOAT_RANGE, PRINT_TEXT };

// The kind must agree with the field's real type, since the offset carries no type and the
// compiler cannot check the pair.
struct PrintLine {
    const char *name;
    PrintKind kind;
    size_t offset;
};

#define ZV_LIMIT(name, kind, field) {name, kind, offsetof(ZVLimitsState, field)}

constexpr PrintLine kPrintLines[] = {
    ZV_LIMIT("GL_MAX_TEXTURE_UNITS", PRINT_INT, maxTextureUnits),
    ZV_LIMIT("GL_MAX_TEXTURE_SIZE", PRINT_INT, maxTextureSize),
    ZV_LIMIT("GL_MAX_3D_TEXTURE_SIZE", PRINT_INT, max3DTextureSize),
    ZV_LIMIT("GL_MAX_CUBE_MAP_TEXTURE_SIZE", PRINT_INT, maxCubeMapTextureSize),
    ZV_LIMIT("GL_MAX_TEXTURE_ANISOTROPY", PRINT_FLOAT, maxTextureAnisotropy),
    ZV_LIMIT("GL_MAX_LIGHTS", PRINT_INT, maxLights),
    ZV_LIMIT("GL_MAX_CLIP_PLANES", PRINT_INT, maxClipPlanes),
    ZV_LIMIT("GL_MAX_ATTRIB_STACK_DEPTH", PRINT_INT, maxClientAttribStackDepth),
    ZV_LIMIT("GL_MAX_PROJECTION_STACK_DEPTH", PRINT_INT, maxProjectionStackDepth),
    ZV_LIMIT("GL_MAX_MODELVIEW_STACK_DEPTH", PRINT_INT, maxModelviewStackDepth),
    ZV_LIMIT("GL_MAX_TEXTURE_STACK_DEPTH", PRINT_INT, maxTextureStackDepth),
    ZV_LIMIT("GL_MAX_COLOR_STACK_DEPTH", PRINT_INT, maxColorStackDepth),
    ZV_LIMIT("GL_MAX_ATTRIB_STACK_DEPTH", PRINT_INT, maxAttribStackDepth),
    ZV_LIMIT("GL_MAX_ATTRIB_STACK_DEPTH", PRINT_INT, maxClientAttribStackDepth),
    ZV_LIMIT("GL_MAX_NAME_STACK_DEPTH", PRINT_INT, maxNameStackDepth),
    ZV_LIMIT("GL_MAX_ELEMENTS_INDICES", PRINT_INT, maxElementsIndices),
    ZV_LIMIT("GL_MAX_ELEMENTS_VERTICES", PRINT_INT, maxElementsVertices),
    ZV_LIMIT("GL_MAX_EVAL_ORDER", PRINT_INT, maxEvalOrder),
    ZV_LIMIT("GL_MAX_LIST_NESTING", PRINT_INT, maxListNesting),
    ZV_LIMIT("GL_MAX_PIXEL_MAP_TABLE", PRINT_INT, maxPixelMapTable),
    ZV_LIMIT("GL_MAX_VIEWPORT_DIMS", PRINT_INT_PAIR, maxViewportDims),
    ZV_LIMIT("GL_SUBPIXEL_BITS", PRINT_INT, subpixelBits),
    ZV_LIMIT("GL_ALIASED_POINT_SIZE_RANGE", PRINT_FLOAT_RANGE, aliasedPointSizeRange),
    ZV_LIMIT("GL_SMOOTH_POINT_SIZE_RANGE", PRINT_FLOAT_RANGE, smoothPointSizeRange),
    ZV_LIMIT("GL_POINT_SIZE_GRANULARITY", PRINT_FLOAT, pointSizeGranularity),
    ZV_LIMIT("GL_ALIASED_LINE_WIDTH_RANGE", PRINT_FLOAT_RANGE, aliasedLineWidthRange),
    ZV_LIMIT("GL_SMOOTH_LINE_WIDTH_RANGE", PRINT_FLOAT_RANGE, smoothLineWidthRange),
    ZV_LIMIT("GL_LINE_WIDTH_GRANULARITY", PRINT_FLOAT, lineWidthGranularity),
    ZV_LIMIT("GL_MAX_GENERAL_COMBINERS_NV", PRINT_INT, maxGeneralCombiners),
    ZV_LIMIT("GL_EXTENSIONS", PRINT_TEXT, extensions),
};

#undef ZV_LIMIT

// Reads a T out of the record by byte offset. memcpy avoids reading through a typed pointer made
// from a raw address. index steps in whole elements: with a 4-byte GLint, index 1 reads the second
// viewport dimension, 4 bytes after the first.
template <class T>
T fieldAt(const ZVLimitsState *limits, size_t offset, size_t index = 0)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const char *>(limits) + offset + index * sizeof(T), sizeof(T));
    return value;
}

void printLine(const ZVLimitsState *limits, const PrintLine &line)
{
    switch (line.kind) {
    case PRINT_INT:
        std::fprintf(stderr, "%s = %d\n", line.name, fieldAt<GLint>(limits, line.offset));
        break;
    case PRINT_INT_PAIR:
        std::fprintf(stderr, "%s = %d %d\n", line.name, fieldAt<GLint>(limits, line.offset),
                     fieldAt<GLint>(limits, line.offset, 1));
        break;
    case PRINT_FLOAT:
        std::fprintf(stderr, "%s = %f\n", line.name, double(fieldAt<GLfloat>(limits, line.offset)));
        break;
    case PRINT_FLOAT_RANGE:
        std::fprintf(stderr, "%s = %f .. %f\n", line.name, double(fieldAt<GLfloat>(limits, line.offset)),
                     double(fieldAt<GLfloat>(limits, line.offset, 1)));
        break;
    // The record holds a pointer, so fieldAt fetches the pointer and %s follows it; the text must
    // still exist when the print runs.
    case PRINT_TEXT:
        std::fprintf(stderr, "%s = %s\n", line.name,
                     reinterpret_cast<const char *>(fieldAt<const GLubyte *>(limits, line.offset)));
        break;
    }
}

const char *text(const GLubyte *s) { return reinterpret_cast<const char *>(s); }

}  // namespace

// Overwrites the whole record without freeing text it may already hold, so it is for a new or
// destroyed record. The extension flags are not touched; they need zvStateExtensionsInit
// afterwards.
void zvStateLimitsInit(ZVLimitsState *limits)
{
    *limits = kDefaultLimits;
    limits->extensions = reinterpret_cast<GLubyte *>(zvStrdup(zvFrameworkExtensions));
}

void zvStateLimitsDestroy(ZVLimitsState *limits)
{
    zvFree(limits->extensions);
    limits->extensions = nullptr;
}

// Rebuilds all flags from the record's text; with a null text they all end up false and the
// environment parameter limit becomes 96.
void zvStateExtensionsInit(ZVLimitsState *limits, ZVExtensionState *extensions)
{
    const char *list = text(limits->extensions);
    // Flags without a name are skipped by the loop and would otherwise keep old values.
    zvMemZero(extensions, sizeof *extensions);
    for (const ExtensionFlag &e : kExtensionFlags)
        if (e.name)
            extensions->*e.flag = hasExtension(list, e.name) || hasExtension(list, e.alias);

    // Has to come after the loop that sets NV_vertex_program2. It replaces the default of 256, so
    // a text without that extension drops the limit to 96, and a later text that has it brings 256
    // back.
    limits->maxVertexProgramEnvParams = extensions->NV_vertex_program2 ? 256 : 96;

    // The combined flags are computed from flags the loop has set, and any_program from the two
    // before it, so this order must stay.
    extensions->any_vertex_program = extensions->NV_vertex_program || extensions->ARB_vertex_program;
    extensions->any_fragment_program = extensions->NV_fragment_program || extensions->ARB_fragment_program;
    extensions->any_program = extensions->any_vertex_program || extensions->any_fragment_program;
}

void zvStateSetExtensionString(ZVContext *ctx, const GLubyte *list)
{
    // Copy before freeing: the new text may be the context's own.
    GLubyte *copy = reinterpret_cast<GLubyte *>(zvStrdup(text(list)));
    zvFree(ctx->limits.extensions);
    ctx->limits.extensions = copy;
    // Without this the flags and the vertex program limit would still describe the old text.
    zvStateExtensionsInit(&ctx->limits, &ctx->extensions);
}

// Returns a new string that the caller has to free. The lists can only narrow the framework's
// names; the own names are added after the narrowing and so survive whatever the lists hold. With
// count 0 the result is all 77 names followed by the 14, 91 in total.
GLubyte *zvStateMergeExtensions(GLuint count, const GLubyte **lists)
{
    // A heap copy even before the first list, so that each round can free merged the same way.
    char *merged = zvStrdup(zvFrameworkExtensions);
    for (GLuint i = 0; i < count; ++i) {
        char *narrowed = zvStrIntersect(merged, text(lists[i]));
        zvFree(merged);
        merged = narrowed;
    }
    // An intersection ends without a space; one keeps its last name apart
    // from the first of the framework's own.
    size_t length = zvStrlen(merged);
    // The length test comes first because an empty intersection has no last character to read; the
    // result is then just the 14 own names.
    if (length > 0 && merged[length - 1] != ' ') {
        char *spaced = zvStrjoin(merged, " ");
        zvFree(merged);
        merged = spaced;
    }
    char *joined = zvStrjoin(merged, zvFrameworkOwnExtensions);
    zvFree(merged);
    return reinterpret_cast<GLubyte *>(joined);
}

// Only an upper cap: 3.0 becomes 2.1, while 1.5 comes back unchanged.
GLfloat zvStateComputeVersion(GLfloat version)
{
    const GLfloat maxVersion = zvStrToFloat("2.1");
    return version > maxVersion ? maxVersion : version;
}

void zvStateLimitsPrint(const ZVLimitsState *limits)
{
    std::fprintf(stderr, "----------- OpenGL limits ----------------\n");
    for (const PrintLine &line : kPrintLines)
        printLine(limits, line);
    std::fprintf(stderr, "------------------------------------------\n");
}
