// Calls answered as Mesa answers them: each case runs the same calls on the
// tracker's entry points and on Mesa, then compares the error the last call
// left on each side and what each side answers to a few queries afterwards
// (level and object parameters, environment, coordinate generation, buffer
// parameters, names in use). The calls before the last are accepted by
// both sides.
#include "mesa_group_test.h"

#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One call on Mesa (gl set) or on the tracker (gl null).
#define BOTH(Name, ...) (gl ? (void)gl->Name(__VA_ARGS__) : (void)zvState##Name(__VA_ARGS__))

// Each value selects one query entry point in answers(). The two Is values differ from the rest in
// that their answer comes back as the return value, not through a pointer.
enum class Ask { Level, Param, Env, Gen, Buffer, IsFramebuffer, IsRenderbuffer };

// Aggregate filled by brace lists in kCases. The Is queries ignore pname, which their cases give
// as 0.
struct Query {
    Ask ask;
    GLenum target;  // the coord for Gen, the name for the Is queries
    GLenum pname;
    // Read by Ask::Level alone; the default 0 lets a query leave it out when it asks about the
    // base level.
    GLint level = 0;
};

// One row of the table. The functions are plain pointers, so the lambdas in the table cannot
// capture; what they need comes through gl, where null selects the tracker. The parameter has to
// be called gl because BOTH reads that name from the scope around it. setup must leave no error
// behind, while call may.
struct AnswerCase {
    const char *name;
    void (*setup)(const ZVDispatchTable *gl);
    void (*call)(const ZVDispatchTable *gl);
    std::vector<Query> queries;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const AnswerCase &c, std::ostream *os) { *os << c.name; }

// Stands in for a set-up that is not needed, since run() calls setup without testing for null.
void nothing(const ZVDispatchTable *) {}

// Defines a level with no texel data, so only its size, format and border matter. Sizes are passed
// on unchecked: negative and oversized values have to reach the implementation under test.
void image2D(const ZVDispatchTable *gl, GLenum target, GLint level, GLsizei w, GLsizei h, GLint border = 0,
             GLenum internalFormat = GL_RGBA8)
{
    BOTH(TexImage2D, target, level, GLint(internalFormat), w, h, border, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

// 32768 is a power of two, so a refusal comes from the size limit and not from a power-of-two
// rule.
constexpr GLsizei kTooLarge = 1 << 15;  // above Mesa's limits and the tracker's

const AnswerCase kCases[] = {
    // A refused proxy request resets the proxy of the target it names.
    {"RefusedCubeProxy",
     [](const ZVDispatchTable *gl) {
         // The two proxies get different widths, 64 and 32, so the width queries show which of
         // them the refused request touched.
         image2D(gl, GL_PROXY_TEXTURE_CUBE_MAP_ARB, 0, 64, 64);
         image2D(gl, GL_PROXY_TEXTURE_2D, 0, 32, 32);
     },
     [](const ZVDispatchTable *gl) { image2D(gl, GL_PROXY_TEXTURE_CUBE_MAP_ARB, 0, kTooLarge, kTooLarge); },
     {{Ask::Level, GL_PROXY_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WIDTH}, {Ask::Level, GL_PROXY_TEXTURE_2D, GL_TEXTURE_WIDTH}}},
    {"RefusedRectangleProxy",
     [](const ZVDispatchTable *gl) {
         // Only the width grows in the refused call; the height stays 8, as accepted here.
         image2D(gl, GL_PROXY_TEXTURE_RECTANGLE_NV, 0, 16, 8);
         image2D(gl, GL_PROXY_TEXTURE_2D, 0, 32, 32);
     },
     [](const ZVDispatchTable *gl) { image2D(gl, GL_PROXY_TEXTURE_RECTANGLE_NV, 0, kTooLarge, 8); },
     {{Ask::Level, GL_PROXY_TEXTURE_RECTANGLE_NV, GL_TEXTURE_WIDTH},
      {Ask::Level, GL_PROXY_TEXTURE_2D, GL_TEXTURE_WIDTH}}},
    {"Refused2DProxyKeepsTheCubeProxy",
     [](const ZVDispatchTable *gl) {
         // The reverse of the first case: the refused request names the 2D proxy, and the cube
         // proxy's 64 shows whether it was disturbed.
         image2D(gl, GL_PROXY_TEXTURE_CUBE_MAP_ARB, 0, 64, 64);
         image2D(gl, GL_PROXY_TEXTURE_2D, 0, 32, 32);
     },
     [](const ZVDispatchTable *gl) { image2D(gl, GL_PROXY_TEXTURE_2D, 0, kTooLarge, 4); },
     {{Ask::Level, GL_PROXY_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WIDTH},
      {Ask::Level, GL_PROXY_TEXTURE_2D, GL_TEXTURE_WIDTH}}},
    // The dot3 combine modes with the combine and dot3 extensions.
    {"Dot3CombineMode",
     [](const ZVDispatchTable *gl) { BOTH(TexEnvi, GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB); },
     [](const ZVDispatchTable *gl) { BOTH(TexEnvi, GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_DOT3_RGBA_ARB); },
     {{Ask::Env, GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB}}},
    {"CombineModeBesideDot3",
     [](const ZVDispatchTable *gl) { BOTH(TexEnvi, GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_DOT3_RGB_ARB); },
     [](const ZVDispatchTable *gl) { BOTH(TexEnvi, GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_SUBTRACT_ARB); },
     {{Ask::Env, GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB}}},
    // Generation modes per coordinate.
    {"SphereMapForR", nothing, [](const ZVDispatchTable *gl) { BOTH(TexGeni, GL_R, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP); },
     {{Ask::Gen, GL_R, GL_TEXTURE_GEN_MODE}}},
    {"SphereMapForQ", nothing, [](const ZVDispatchTable *gl) { BOTH(TexGeni, GL_Q, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP); },
     {{Ask::Gen, GL_Q, GL_TEXTURE_GEN_MODE}}},
    {"ReflectionMapForQ", nothing,
     [](const ZVDispatchTable *gl) { BOTH(TexGeni, GL_Q, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB); },
     {{Ask::Gen, GL_Q, GL_TEXTURE_GEN_MODE}}},
    {"NormalMapForQ", nothing,
     [](const ZVDispatchTable *gl) { BOTH(TexGeni, GL_Q, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP_ARB); },
     {{Ask::Gen, GL_Q, GL_TEXTURE_GEN_MODE}}},
    {"NormalMapForR", nothing,
     [](const ZVDispatchTable *gl) { BOTH(TexGeni, GL_R, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP_ARB); },
     {{Ask::Gen, GL_R, GL_TEXTURE_GEN_MODE}}},
    // A new size at the base level leaves the other levels as defined.
    {"BaseLevelOfAnotherSize", [](const ZVDispatchTable *gl) { image2D(gl, GL_TEXTURE_2D, 1, 32, 32, 0, GL_RGB8); },
     [](const ZVDispatchTable *gl) { image2D(gl, GL_TEXTURE_2D, 0, 128, 128, 0, GL_RGB8); },
     {{Ask::Level, GL_TEXTURE_2D, GL_TEXTURE_INTERNAL_FORMAT, 1},
      {Ask::Level, GL_TEXTURE_2D, GL_TEXTURE_WIDTH, 1},
      {Ask::Level, GL_TEXTURE_2D, GL_TEXTURE_WIDTH, 0}}},
    {"SmallestWidthWithABorder", nothing,
     [](const ZVDispatchTable *gl) { image2D(gl, GL_TEXTURE_2D, 0, INT_MIN, 2, 1); },
     {{Ask::Level, GL_TEXTURE_2D, GL_TEXTURE_WIDTH}}},
    // Calls GL refuses.
    {"CopyIntoAProxy", nothing,
     [](const ZVDispatchTable *gl) { BOTH(CopyTexImage2D, GL_PROXY_TEXTURE_2D, 0, GL_RGBA8, 0, 0, 4, 4, 0); },
     {{Ask::Level, GL_PROXY_TEXTURE_2D, GL_TEXTURE_WIDTH}}},
    {"ParameterOfAProxy", nothing,
     [](const ZVDispatchTable *gl) { BOTH(TexParameteri, GL_PROXY_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST); },
     {{Ask::Param, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER}}},
    {"ParameterOfACubeFace", nothing,
     [](const ZVDispatchTable *gl) {
         // A face names an image, not a texture object, so the query afterwards goes to the cube
         // map as a whole.
         BOTH(TexParameteri, GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
     },
     {{Ask::Param, GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER}}},
    {"ParameterQueryOfAProxy", nothing,
     [](const ZVDispatchTable *gl) {
         // Receives whatever the call writes but is never compared; with an empty query list the
         // case rests on the error alone.
         GLint v[4] = {};
         BOTH(GetTexParameteriv, GL_PROXY_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, v);
     },
     {}},
    {"ParameterQueryOfACubeFace", nothing,
     [](const ZVDispatchTable *gl) {
         GLfloat v[4] = {};
         BOTH(GetTexParameterfv, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB, GL_TEXTURE_WRAP_S, v);
     },
     {}},
    {"SubImageOfNegativeWidth", [](const ZVDispatchTable *gl) { image2D(gl, GL_TEXTURE_2D, 0, 8, 8); },
     [](const ZVDispatchTable *gl) {
         // Real storage of 256 bytes, more than the 64 a 4 by 4 RGBA block takes, so the negative
         // width is the only thing wrong with the call.
         static const GLubyte texels[64 * 4] = {};
         BOTH(TexSubImage2D, GL_TEXTURE_2D, 0, 0, 0, -4, 4, GL_RGBA, GL_UNSIGNED_BYTE, texels);
     },
     {{Ask::Level, GL_TEXTURE_2D, GL_TEXTURE_WIDTH}}},
    {"PrioritizeNegativeCount", nothing,
     [](const ZVDispatchTable *gl) {
         // The arrays are valid for one entry, which leaves the count of -1 as the sole ground for
         // refusal.
         const GLuint names[1] = {3};
         const GLclampf priorities[1] = {0.5f};
         BOTH(PrioritizeTextures, -1, names, priorities);
     },
     {}},
    {"CompressedImageOfNegativeSize", nothing,
     [](const ZVDispatchTable *gl) {
         // A 4 by 4 DXT1 image is one block of 8 bytes, so everything but the size of -100 fits
         // the data.
         static const GLubyte block[8] = {};
         BOTH(CompressedTexImage2DARB, GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 4, 4, 0, -100, block);
     },
     {{Ask::Level, GL_TEXTURE_2D, GL_TEXTURE_WIDTH}, {Ask::Level, GL_TEXTURE_2D, GL_TEXTURE_COMPRESSED_ARB}}},
    {"RectangleAboveLevelZero", nothing,
     [](const ZVDispatchTable *gl) { image2D(gl, GL_TEXTURE_RECTANGLE_NV, 5, 4, 4); },
     {{Ask::Level, GL_TEXTURE_RECTANGLE_NV, GL_TEXTURE_WIDTH}}},
    {"CopyIntoARectangleAboveLevelZero", nothing,
     [](const ZVDispatchTable *gl) { BOTH(CopyTexImage2D, GL_TEXTURE_RECTANGLE_NV, 1, GL_RGBA8, 0, 0, 4, 4, 0); },
     {{Ask::Level, GL_TEXTURE_RECTANGLE_NV, GL_TEXTURE_WIDTH}}},
    // Binding a name never generated creates its object.
    {"BufferOfAnUngeneratedName", [](const ZVDispatchTable *gl) { BOTH(BindBufferARB, GL_ARRAY_BUFFER_ARB, 7); },
     [](const ZVDispatchTable *gl) { BOTH(BufferDataARB, GL_ARRAY_BUFFER_ARB, 1024, nullptr, GL_STATIC_DRAW_ARB); },
     {{Ask::Buffer, GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB}, {Ask::Buffer, GL_ARRAY_BUFFER_ARB, GL_BUFFER_USAGE_ARB}}},
    {"FramebufferOfAnUngeneratedName", nothing,
     [](const ZVDispatchTable *gl) { BOTH(BindFramebufferEXT, GL_FRAMEBUFFER_EXT, 9); },
     {{Ask::IsFramebuffer, 9, 0}}},
    {"RenderbufferOfAnUngeneratedName", nothing,
     [](const ZVDispatchTable *gl) { BOTH(BindRenderbufferEXT, GL_RENDERBUFFER_EXT, 11); },
     {{Ask::IsRenderbuffer, 11, 0}}},
    // A stipple read from an unpack buffer too short for it, or mapped.
    {"StippleFromATooShortUnpackBuffer",
     [](const ZVDispatchTable *gl) {
         BOTH(BindBufferARB, GL_PIXEL_UNPACK_BUFFER_ARB, 5);
         // A stipple is 32 rows of 32 bits, 128 bytes in all, so 64 bytes hold half of it. With a
         // buffer bound, the null passed to PolygonStipple is offset 0 in that buffer.
         BOTH(BufferDataARB, GL_PIXEL_UNPACK_BUFFER_ARB, 64, nullptr, GL_STATIC_DRAW_ARB);
     },
     [](const ZVDispatchTable *gl) { BOTH(PolygonStipple, nullptr); },
     {{Ask::Buffer, GL_PIXEL_UNPACK_BUFFER_ARB, GL_BUFFER_SIZE_ARB}}},
    {"StippleFromAMappedUnpackBuffer",
     [](const ZVDispatchTable *gl) {
         BOTH(BindBufferARB, GL_PIXEL_UNPACK_BUFFER_ARB, 5);
         // 256 bytes exceed the 128 a stipple needs, so the mapping is what sets this case apart
         // from the one before.
         BOTH(BufferDataARB, GL_PIXEL_UNPACK_BUFFER_ARB, 256, nullptr, GL_STATIC_DRAW_ARB);
         // The buffer stays mapped through the call and the query of GL_BUFFER_MAPPED_ARB.
         BOTH(MapBufferARB, GL_PIXEL_UNPACK_BUFFER_ARB, GL_READ_ONLY_ARB);
     },
     [](const ZVDispatchTable *gl) { BOTH(PolygonStipple, nullptr); },
     {{Ask::Buffer, GL_PIXEL_UNPACK_BUFFER_ARB, GL_BUFFER_MAPPED_ARB}}},
};

class AnswersGL : public MesaGroupTest, public ::testing::WithParamInterface<AnswerCase> {
protected:
    // Reading the error also clears it, and run() relies on this to tell the errors of set-up,
    // call and queries apart. BOTH discards results, hence the explicit choice here.
    static GLenum errorOf(const ZVDispatchTable *gl) { return gl ? gl->GetError() : zvStateGetError(); }

    // Gives one integer per query, in the order of the list, so two sides can be compared element
    // by element.
    static std::vector<GLint> answers(const ZVDispatchTable *gl, const std::vector<Query> &queries)
    {
        std::vector<GLint> out;
        for (const Query &q : queries) {
            // A query that writes nothing leaves -1 behind. Four elements leave room for
            // parameters that are vectors, though only the first is kept.
            GLint v[4] = {-1, -1, -1, -1};
            switch (q.ask) {
            case Ask::Level: BOTH(GetTexLevelParameteriv, q.target, q.level, q.pname, v); break;
            case Ask::Param: BOTH(GetTexParameteriv, q.target, q.pname, v); break;
            case Ask::Env: BOTH(GetTexEnviv, q.target, q.pname, v); break;
            case Ask::Gen: BOTH(GetTexGeniv, q.target, q.pname, v); break;
            case Ask::Buffer: BOTH(GetBufferParameterivARB, q.target, q.pname, v); break;
            case Ask::IsFramebuffer:
                v[0] = gl ? gl->IsFramebufferEXT(q.target) : zvStateIsFramebufferEXT(q.target);
                break;
            case Ask::IsRenderbuffer:
                v[0] = gl ? gl->IsRenderbufferEXT(q.target) : zvStateIsRenderbufferEXT(q.target);
                break;
            }
            out.push_back(v[0]);
        }
        return out;
    }

    struct Side {
        GLenum error;
        std::vector<GLint> answers;
    };

    // Plays one case on one side. The checks are EXPECT and not ASSERT because a fatal assertion
    // cannot be used in a function that returns a value.
    static Side run(const AnswerCase &c, const ZVDispatchTable *gl)
    {
        c.setup(gl);
        // Besides checking the set-up, this empties the error state, so the next reading belongs
        // to the call under test.
        EXPECT_EQ(GLenum(GL_NO_ERROR), errorOf(gl)) << (gl ? "Mesa" : "tracker") << " refused the set-up";
        c.call(gl);
        // Braces evaluate their elements from left to right, so the call's error is taken before
        // the queries run. Written with parentheses as function arguments, the order would be open
        // and a query's error could be mistaken for the call's.
        Side s{errorOf(gl), answers(gl, c.queries)};
        // Without this check, a query refused by both sides would leave -1 on each and pass as
        // agreement.
        EXPECT_EQ(GLenum(GL_NO_ERROR), errorOf(gl)) << (gl ? "Mesa" : "tracker") << " refused a query";
        return s;
    }
};

}  // namespace

TEST_P(AnswersGL, TrackerAnswersAsMesa)
{
    const AnswerCase &c = GetParam();
    const Side tracker = run(c, nullptr);
    const Side own = run(c, &mesa);
    // Error and answers are checked separately and without stopping, so a failing case reports
    // both differences. Mesa's results are the expected values; the table holds none.
    EXPECT_EQ(own.error, tracker.error);
    EXPECT_EQ(own.answers, tracker.answers);
}

// The case name becomes the end of the test's name, so names in kCases must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Calls, AnswersGL, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AnswerCase> &info) { return std::string(info.param.name); });
