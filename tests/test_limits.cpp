// Unit tests of a context's limits and extension flags: the defaults, the
// extension-name match, replacing the extension text, merging lists, the
// version cap and the limits print.
#include "zv_state.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sets extension texts on a freshly initialised context and checks what the library derives from
// them: flag bytes, two vertex program limits and the stored copy of the text. The tests read
// flags back by byte offset into ctx->extensions, so they depend on the layout of that record.
// Other tests merge extension lists, cap a version number and compare the limits printout in full.
// The fixture initialises the state before each of its tests and destroys it after, so no text or
// flag carries over between tests; the version tests need no context and run without it.
struct StateLimitsTest : ::testing::Test {
    ZVContext *ctx = nullptr;

    void SetUp() override
    {
        zvStateInit();
        ctx = zvStateGetCurrent();
        ASSERT_NE(ctx, nullptr);
    }
    void TearDown() override { zvStateDestroy(); }

    // Reads by raw offset so that bytes can be checked by number as well as by field. Nothing
    // checks n against the size of the record, and inserting a field shifts each literal offset
    // used below it.
    GLubyte flagByte(size_t n) const { return reinterpret_cast<const GLubyte *>(&ctx->extensions)[n]; }
    void setText(const char *text) { zvStateSetExtensionString(ctx, reinterpret_cast<const GLubyte *>(text)); }
    std::string extensionText() const { return reinterpret_cast<const char *>(ctx->limits.extensions); }
};

// Splits at whitespace into a set, so repeated names collapse and the size counts distinct names.
std::set<std::string> words(const std::string &text)
{
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.insert(w);
    return out;
}

// Either string may be null: an entry without a name is skipped by the default-list test, and one
// without an alias is matched by name alone.
struct FlagName {
    size_t byte;
    const char *name;
    const char *alias;
};

// The flag table, with byte numbers taken from the record itself.
const FlagName kFlags[] = {
#define ZV_TEST_FLAG(field, name, alias) {offsetof(ZVExtensionState, field), name, alias},
    ZV_EXTENSION_FLAGS(ZV_TEST_FLAG)
#undef ZV_TEST_FLAG
};

TEST_F(StateLimitsTest, DefaultListSetsExactlyTheFlagsItNames)
{
    EXPECT_EQ(extensionText(), zvFrameworkExtensions);
    // The pointers must differ because the context holds its own copy, which can be replaced
    // without touching the shared constant.
    EXPECT_NE(reinterpret_cast<const char *>(ctx->limits.extensions), zvFrameworkExtensions);

    const std::set<std::string> offered = words(zvFrameworkExtensions);
    EXPECT_EQ(offered.size(), 77u);
    for (const FlagName &f : kFlags) {
        if (!f.name)
            continue;
        SCOPED_TRACE(f.name);
        // Either spelling in the list is enough to set the flag. Whole words are compared here,
        // independently of the library's own matching.
        bool expected = offered.count(f.name) || (f.alias && offered.count(f.alias));
        EXPECT_EQ(flagByte(f.byte), expected ? GL_TRUE : GL_FALSE);
    }
    for (size_t off : {2, 33, 51})
        EXPECT_EQ(flagByte(off), GL_FALSE) << "byte " << off;
    // These bytes are derived: the cases of the next test show 53 following a vertex program
    // extension, 54 a fragment program one, and 55 set when either of them is.
    for (size_t on : {53, 54, 55})
        EXPECT_EQ(flagByte(on), GL_TRUE) << "byte " << on;
    EXPECT_EQ(ctx->limits.maxVertexProgramEnvParams, 256);
    EXPECT_EQ(ctx->limits.maxVertexProgramLocalParams, 96);
    EXPECT_EQ(ctx->limits.maxTextureUnits, 8);
    EXPECT_EQ(ctx->limits.rgbaMode, GL_TRUE);
}

// Each text is set on the context; the listed bytes must read as given.
TEST_F(StateLimitsTest, ExtensionMatchAndDerivedFlags)
{
    // A name counts when a space or the end of the text follows it. In "GL_ARB_shadow_ambient" the
    // text GL_ARB_shadow is followed by an underscore, so byte 8 stays clear while byte 9 is set.
    struct Case {
        const char *text;
        // Pairs of byte offset and expected state; bytes not listed are not checked.
        std::vector<std::pair<size_t, bool>> bytes;
        GLint envParams;
    };
    const Case cases[] = {
        {"GL_ARB_shadow_ambient", {{9, true}, {8, false}}, 96},
        {"GL_ARB_shadow_ambient GL_ARB_shadow", {{9, true}, {8, true}}, 96},
        // A partial match further on does not hide a full one, and the
        // character before a name is not looked at.
        {"GL_ARB_shadowX GL_ARB_shadow ", {{8, true}}, 96},
        {"XGL_ARB_shadow", {{8, true}}, 96},
        {"GL_ARB_shadow_", {{8, false}}, 96},
        {"GL_SGIS_texture_edge_clamp GL_EXT_texture_rectangle", {{36, true}, {46, true}, {10, false}}, 96},
        {"GL_NV_vertex_program2", {{49, true}, {47, false}, {53, false}, {55, false}}, 256},
        {"GL_NV_vertex_program", {{47, true}, {53, true}, {54, false}, {55, true}}, 96},
        {"GL_ARB_fragment_program", {{1, true}, {53, false}, {54, true}, {55, true}}, 96},
        {"GL_NV_fragment_program GL_ARB_vertex_program", {{42, true}, {22, true}, {53, true}, {54, true}}, 96},
        {"GLX_EXT_texture_from_pixmap GL_ARB_imaging", {{51, true}, {2, true}}, 96},
        {"", {{0, false}, {53, false}, {54, false}, {55, false}}, 96},
    };
    // The cases share one context, so each call must also undo the one before: "GL_ARB_shadow_"
    // has to clear the byte 8 that "XGL_ARB_shadow" set, and the parameter limit has to fall from
    // 256 back to 96 after the GL_NV_vertex_program2 case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        setText(c.text);
        EXPECT_EQ(extensionText(), c.text);
        for (auto [byte, on] : c.bytes)
            EXPECT_EQ(flagByte(byte), on ? GL_TRUE : GL_FALSE) << "byte " << byte;
        EXPECT_EQ(ctx->limits.maxVertexProgramEnvParams, c.envParams);
    }
}

TEST_F(StateLimitsTest, SetExtensionStringWithTheContextsOwnText)
{
    setText("GL_NV_vertex_program2 GL_EXT_secondary_color");
    // The argument is the very text being replaced. A setter that freed the old text before
    // copying the new one would read freed memory here.
    zvStateSetExtensionString(ctx, ctx->limits.extensions);
    EXPECT_EQ(extensionText(), "GL_NV_vertex_program2 GL_EXT_secondary_color");
    EXPECT_EQ(ctx->extensions.EXT_secondary_color, GL_TRUE);
    EXPECT_EQ(ctx->limits.maxVertexProgramEnvParams, 256);
}

TEST_F(StateLimitsTest, MergeExtensions)
{
    // Ends each expected result, even when no offered name survives the merge.
    const std::string own = zvFrameworkOwnExtensions;
    struct Case {
        std::vector<const char *> lists;
        std::string expected;
    };
    // With no lists the framework's whole text is used. Otherwise a name must be in every list:
    // GL_ARB_multitexture is in the first list of the third case but not in the second, so it
    // drops out. Each surviving name is followed by one space.
    const Case cases[] = {
        {{}, std::string(zvFrameworkExtensions) + own},
        // The framework's order is kept; names it does not offer drop out.
        {{"GL_EXT_texture3D GL_FOO_bar GL_ARB_multitexture"}, "GL_ARB_multitexture GL_EXT_texture3D " + own},
        {{"GL_EXT_texture3D GL_ARB_multitexture GL_NV_fog_distance", "GL_NV_fog_distance GL_EXT_texture3D"},
         "GL_EXT_texture3D GL_NV_fog_distance " + own},
        {{"GL_FOO_bar"}, own},
        {{""}, own},
    };
    for (const Case &c : cases) {
        std::vector<const GLubyte *> lists;
        for (const char *l : c.lists)
            lists.push_back(reinterpret_cast<const GLubyte *>(l));
        // An empty case passes a count of zero with a null array, which must be accepted.
        GLubyte *merged = zvStateMergeExtensions(GLuint(lists.size()), lists.empty() ? nullptr : lists.data());
        ASSERT_NE(merged, nullptr);
        EXPECT_EQ(reinterpret_cast<const char *>(merged), c.expected);
        // The merged text belongs to the caller and is released with zvFree.
        zvFree(merged);
    }
}

TEST(StateComputeVersion, CapsAtTwoPointOne)
{
    // The comparison is exact, so 3.0 and 2.2 must both give the very float 2.1f, and values up to
    // the cap must come back unchanged.
    const std::pair<GLfloat, GLfloat> cases[] = {{3.0f, 2.1f}, {1.5f, 1.5f}, {2.1f, 2.1f}, {2.2f, 2.1f}, {0.0f, 0.0f}};
    for (auto [in, out] : cases)
        EXPECT_EQ(zvStateComputeVersion(in), out) << in;
}

TEST(StateComputeVersion, IndependentOfCommaDecimalLocale)
{
    const char *saved = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because later setlocale calls may overwrite the string that the query
    // returned.
    std::string restore = saved ? saved : "C";
    const char *candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                                "ru_RU.UTF-8", "de_DE", "fr_FR"};
    const char *found = nullptr;
    // A locale that is not installed makes setlocale return null and changes nothing, but one that
    // is installed without a decimal comma stays set. The skip path below therefore restores the
    // locale too.
    for (const char *name : candidates)
        if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
            found = name;
            break;
        }
    if (!found) {
        std::setlocale(LC_ALL, restore.c_str());
        GTEST_SKIP() << "no comma-decimal locale installed";
    }
    // Under such a locale, C number parsing stops at a point, so "2.1" would read as 2. Both
    // results are taken before the locale is restored, and the checks come after it, so a failure
    // cannot leave the process in the wrong locale.
    GLfloat capped = zvStateComputeVersion(3.0f);
    GLfloat kept = zvStateComputeVersion(1.5f);
    std::setlocale(LC_ALL, restore.c_str());
    EXPECT_EQ(capped, 2.1f) << found;
    EXPECT_EQ(kept, 1.5f) << found;
}

TEST_F(StateLimitsTest, PrintWritesEveryLimitInOrder)
{
    // A shallow copy: the changes below leave the context alone, but the extensions pointer is
    // shared until it is redirected to static text. The copy must not be given to
    // zvStateLimitsDestroy.
    ZVLimitsState limits = ctx->limits;
    // Distinct values where lines share a label or a member feeds two lines.
    limits.maxAttribStackDepth = 17;
    limits.maxClientAttribStackDepth = 18;
    // Only the second element changes, so the expected "16384 4096" shows that both are printed,
    // in order.
    limits.maxViewportDims[1] = 4096;
    limits.smoothPointSizeRange[1] = 32.25f;
    limits.maxLights = 9;
    static const GLubyte text[] = "GL_ARB_multitexture ";
    limits.extensions = const_cast<GLubyte *>(text);

    testing::internal::CaptureStderr();
    zvStateLimitsPrint(&limits);
    const std::string printed = testing::internal::GetCapturedStderr();
    // One comparison of the whole output fixes labels, order and the six decimals of floats. The
    // extension text is printed as it stands, so its trailing space appears before the newline.
    EXPECT_EQ(printed,
              "----------- OpenGL limits ----------------\n"
              "GL_MAX_TEXTURE_UNITS = 8\n"
              "GL_MAX_TEXTURE_SIZE = 8192\n"
              "GL_MAX_3D_TEXTURE_SIZE = 512\n"
              "GL_MAX_CUBE_MAP_TEXTURE_SIZE = 4096\n"
              "GL_MAX_TEXTURE_ANISOTROPY = 8.000000\n"
              "GL_MAX_LIGHTS = 9\n"
              "GL_MAX_CLIP_PLANES = 8\n"
              "GL_MAX_ATTRIB_STACK_DEPTH = 18\n"
              "GL_MAX_PROJECTION_STACK_DEPTH = 32\n"
              "GL_MAX_MODELVIEW_STACK_DEPTH = 32\n"
              "GL_MAX_TEXTURE_STACK_DEPTH = 10\n"
              "GL_MAX_COLOR_STACK_DEPTH = 2\n"
              "GL_MAX_ATTRIB_STACK_DEPTH = 17\n"
              "GL_MAX_ATTRIB_STACK_DEPTH = 18\n"
              "GL_MAX_NAME_STACK_DEPTH = 64\n"
              "GL_MAX_ELEMENTS_INDICES = 16384\n"
              "GL_MAX_ELEMENTS_VERTICES = 16384\n"
              "GL_MAX_EVAL_ORDER = 8\n"
              "GL_MAX_LIST_NESTING = 64\n"
              "GL_MAX_PIXEL_MAP_TABLE = 256\n"
              "GL_MAX_VIEWPORT_DIMS = 16384 4096\n"
              "GL_SUBPIXEL_BITS = 8\n"
              "GL_ALIASED_POINT_SIZE_RANGE = 1.000000 .. 64.000000\n"
              "GL_SMOOTH_POINT_SIZE_RANGE = 1.000000 .. 32.250000\n"
              "GL_POINT_SIZE_GRANULARITY = 0.500000\n"
              "GL_ALIASED_LINE_WIDTH_RANGE = 1.000000 .. 64.000000\n"
              "GL_SMOOTH_LINE_WIDTH_RANGE = 1.000000 .. 64.000000\n"
              "GL_LINE_WIDTH_GRANULARITY = 0.500000\n"
              "GL_MAX_GENERAL_COMBINERS_NV = 8\n"
              "GL_EXTENSIONS = GL_ARB_multitexture \n"
              "------------------------------------------\n");
}

TEST_F(StateLimitsTest, DestroyFreesTheText)
{
    ZVLimitsState limits;
    // The record is uninitialised stack storage, so the init call must not read or free what the
    // members held before.
    zvStateLimitsInit(&limits);
    ASSERT_NE(limits.extensions, nullptr);
    zvStateLimitsDestroy(&limits);
    // The pointer is nulled as well as freed, so the record keeps no dangling text.
    EXPECT_EQ(limits.extensions, nullptr);
}

}  // namespace
