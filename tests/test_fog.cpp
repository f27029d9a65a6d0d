// The fog, hint and multisample groups: setters with their validation
// tables, the queries, and the diff and switch call sequences.
#include "copy_list.h"
#include "recorded_pair_test.h"
#include "log_capture.h"
#include "recording_table.h"
#include "scoped_env.h"
#include "zv_state.h"

#include "bit_checks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

using zvtest::Recorder;

namespace {

// Checks the fog, hint and multisample state setters, their queries, and the calls that a diff or
// a switch between two contexts sends out. The validation tests feed tables of cases to one
// runner, which makes each call on context `a` and checks the error, the log text and the marked
// bits. State carries over from case to case, so the checks after a table read what its last
// accepted calls left behind. The diff and switch tests change one context, which marks the other,
// then compare the recorded calls as text; there the order of steps matters, because each diff or
// switch alters the bits that the next one reads.
class FogTest : public RecordedPairTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, since the next line already uses `a`. Tests that need marks
        // on `a` make `b` current themselves.
        RecordedPairTest::SetUp();
        zvStateSetCurrent(a);
    }

    // One call of a validation table: the error it records (with a part of
    // its text) and, for an accepted call, the member it marks.
    struct Case {
        // Shown by SCOPED_TRACE, so a failure inside the shared runner names its case.
        const char *what;
        std::function<void()> call;
        GLenum error;
        const char *text;  // part of the error text; null for none
        uint32_t *member;  // accepted: the member marked; rejected: null
    };

    // A rejected call changes neither the context's groups nor any bit.
    void runCases(const std::vector<Case> &cases)
    {
        ScopedEnv debug{"ZV_DEBUG", "1"};
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            // The copy covers the whole context, but only the three groups are compared below. A
            // case may therefore toggle `current.insideBeginEnd` without upsetting the check.
            ZVContext before = *a;
            // The group words start full in each case, whatever the case before left in them.
            zvBitsFill(stateBits->fog.dirty);
            zvBitsFill(stateBits->hint.dirty);
            zvBitsFill(stateBits->multisample.dirty);
            // Taken after the fills; an earlier copy would make the fills themselves look like
            // changes caused by the call.
            const ZVStateBits bitsBefore = *stateBits;
            ZVLogCapture log;
            c.call();
            // Reading the error also resets it, which the tables rely on: "integer colour" expects
            // GL_NO_ERROR straight after "bad mode" has raised GL_INVALID_ENUM.
            EXPECT_EQ(c.error, zvStateGetError());
            // A null text asserts nothing about the log, not even that it is empty. On a mismatch
            // the first captured warning is printed, if there is one.
            if (c.text) {
                EXPECT_TRUE(log.warned(c.text)) << (log.warnings().empty() ? "" : log.warnings()[0]);
            }
            if (c.error != GL_NO_ERROR) {
                // Comparing bytes covers all members of a group, so a new member needs no new line
                // here.
                EXPECT_EQ(0, std::memcmp(&before.fog, &a->fog, sizeof a->fog));
                EXPECT_EQ(0, std::memcmp(&before.hint, &a->hint, sizeof a->hint));
                EXPECT_EQ(0, std::memcmp(&before.multisample, &a->multisample, sizeof a->multisample));
                // This compares the bits of all groups, not just these three, so a stray mark
                // anywhere fails the case.
                EXPECT_EQ(0, std::memcmp(&bitsBefore, stateBits, sizeof bitsBefore));
            } else if (c.member) {
                // An accepted call marks the member for the other contexts and not for the current
                // one, `a`. The helper takes the context's id, whereas zvBitsAny takes its bitId.
                EXPECT_TRUE(zvtestAllBut(c.member, a->id));
            }
        }
    }

};

}  // namespace

TEST_F(FogTest, Defaults)
{
    const GLfloat black[4] = {0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(black, a->fog.color, sizeof black));
    EXPECT_EQ(0, a->fog.index);
    EXPECT_EQ(1.0f, a->fog.density);
    EXPECT_EQ(0.0f, a->fog.start);
    EXPECT_EQ(1.0f, a->fog.end);
    EXPECT_EQ(GLenum(GL_EXP), a->fog.mode);
    EXPECT_FALSE(a->fog.enable);
    EXPECT_EQ(GLenum(GL_EYE_PLANE_ABSOLUTE_NV), a->fog.fogDistanceMode);
    EXPECT_EQ(GLenum(GL_FRAGMENT_DEPTH_EXT), a->fog.fogCoordinateSource);
    for (GLenum h : {a->hint.perspectiveCorrection, a->hint.pointSmooth, a->hint.lineSmooth, a->hint.polygonSmooth,
                     a->hint.fog, a->hint.clipVolumeClipping, a->hint.textureCompression, a->hint.generateMipmap})
        EXPECT_EQ(GLenum(GL_DONT_CARE), h);
    EXPECT_FALSE(a->multisample.enabled);
    EXPECT_EQ(1.0f, a->multisample.sampleCoverageValue);
    EXPECT_FALSE(a->multisample.sampleCoverageInvert);

    // The visual's multisample bit turns multisampling on.
    ZVContext *ms = zvStateCreateContext(nullptr, VISUAL_RGB | VISUAL_MULTISAMPLE, nullptr);
    EXPECT_TRUE(ms->multisample.enabled);
    EXPECT_EQ(1, ms->limits.sampleBuffers);
    // Creating a multisample context must not alter one that already exists.
    EXPECT_FALSE(a->multisample.enabled);
    zvStateDestroyContext(ms);
}

TEST_F(FogTest, FogValidationTable)
{
    ZVFogBits &fb = stateBits->fog;
    // 1073741824 is 2^30, half of the 2^31 scale, so it is stored as 0.5; INT_MIN is stored as -1.
    const GLint halfRed[4] = {1073741824, 0, 0, INT_MIN};
    // -3 and 7 lie outside 0 to 1, so any clamping would show in the stored colour.
    const GLfloat color[4] = {0.25f, -3.0f, 7.0f, 1.0f};
    // The order of rows matters, as nothing is reset between them: the float colour follows the
    // integer one and is the one checked afterwards. In the row compared as a float, 9474.5 would
    // truncate to the valid GL_EYE_PLANE (0x2502), yet it is refused, and the message shows the
    // truncated value.
    std::vector<Case> cases = {
        {"negative density is stored as 0", [] { zvStateFogf(GL_FOG_DENSITY, -2.0f); }, GL_NO_ERROR, nullptr,
         fb.density},
        {"float mode", [] { zvStateFogf(GL_FOG_MODE, float(GL_LINEAR)); }, GL_NO_ERROR, nullptr, fb.mode},
        {"bad mode", [] { zvStateFogi(GL_FOG_MODE, GL_LINE); }, GL_INVALID_ENUM, "Invalid param for glFog: 6913",
         nullptr},
        {"integer colour", [&] { zvStateFogiv(GL_FOG_COLOR, halfRed); }, GL_NO_ERROR, nullptr, fb.color},
        {"colour not clamped", [&] { zvStateFogfv(GL_FOG_COLOR, color); }, GL_NO_ERROR, nullptr, fb.color},
        {"index truncated", [] { zvStateFogf(GL_FOG_INDEX, 3.7f); }, GL_NO_ERROR, nullptr, fb.index},
        {"start", [] { zvStateFogi(GL_FOG_START, -4); }, GL_NO_ERROR, nullptr, fb.start},
        {"end", [] { zvStateFogf(GL_FOG_END, 40.0f); }, GL_NO_ERROR, nullptr, fb.end},
        {"Fogf with the colour", [] { zvStateFogf(GL_FOG_COLOR, 1.0f); }, GL_INVALID_ENUM, "takes several values",
         nullptr},
        {"Fogi with the colour", [] { zvStateFogi(GL_FOG_COLOR, 1); }, GL_INVALID_ENUM, "takes several values",
         nullptr},
        {"unknown pname, fv", [] { zvStateFogfv(0x1234, nullptr); }, GL_INVALID_VALUE, "Invalid glFog Param: 4660",
         nullptr},
        {"unknown pname, iv", [] { zvStateFogiv(GL_FOG_HINT, nullptr); }, GL_INVALID_VALUE,
         "Invalid glFog Param: 3156", nullptr},
        {"coordinate source", [] { zvStateFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT); }, GL_NO_ERROR,
         nullptr, fb.fogCoordinateSource},
        {"bad coordinate source", [] { zvStateFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_EXP); }, GL_INVALID_ENUM,
         "GL_FOG_COORDINATE_SOURCE_EXT called with illegal parameter: 0x800", nullptr},
        {"distance mode", [] { zvStateFogf(GL_FOG_DISTANCE_MODE_NV, float(GL_EYE_RADIAL_NV)); }, GL_NO_ERROR, nullptr,
         fb.fogDistanceMode},
        {"distance mode compared as a float",
         [] { zvStateFogf(GL_FOG_DISTANCE_MODE_NV, float(GL_EYE_PLANE) + 0.5f); }, GL_INVALID_ENUM,
         "GL_FOG_DISTANCE_MODE_NV called with illegal parameter: 0x2502", nullptr},
        {"in Begin/End",
         [&] {
             // The flag is set by hand and must be cleared again inside the call, or the setters
             // in later rows would fail with GL_INVALID_OPERATION.
             a->current.insideBeginEnd = GL_TRUE;
             zvStateFogf(GL_FOG_START, 2.0f);
             a->current.insideBeginEnd = GL_FALSE;
         },
         GL_INVALID_OPERATION, "glFogfv called in Begin/End", nullptr},
        {"the colour through Fogi in Begin/End",
         [&] {
             // Outside Begin/End this same call gives GL_INVALID_ENUM; inside, the Begin/End error
             // takes its place.
             a->current.insideBeginEnd = GL_TRUE;
             zvStateFogi(GL_FOG_COLOR, 0);
             a->current.insideBeginEnd = GL_FALSE;
         },
         GL_INVALID_OPERATION, "glFogfv called in Begin/End", nullptr},
    };
    runCases(cases);
    // -2 was stored as 0, while a negative start or colour is kept as given.
    EXPECT_EQ(0.0f, a->fog.density);
    // Still the value of the "float mode" row, because the bad mode after it was refused.
    EXPECT_EQ(GLenum(GL_LINEAR), a->fog.mode);
    EXPECT_EQ(0.25f, a->fog.color[0]);
    EXPECT_EQ(-3.0f, a->fog.color[1]);
    EXPECT_EQ(7.0f, a->fog.color[2]);
    // 3.7 loses its fraction and is not rounded to 4.
    EXPECT_EQ(3, a->fog.index);
    // The refused call inside Begin/End tried to store 2, so -4 also shows that it had no effect.
    EXPECT_EQ(-4.0f, a->fog.start);
    EXPECT_EQ(40.0f, a->fog.end);
    EXPECT_EQ(GLenum(GL_FOG_COORDINATE_EXT), a->fog.fogCoordinateSource);
    EXPECT_EQ(GLenum(GL_EYE_RADIAL_NV), a->fog.fogDistanceMode);

    // The table's float colour overwrote the integer one, so it is set again to check the
    // converted values.
    zvStateFogiv(GL_FOG_COLOR, halfRed);
    EXPECT_EQ(0.5f, a->fog.color[0]);
    EXPECT_EQ(-1.0f, a->fog.color[3]);

    // Without their extensions the two parameters are unknown.
    a->extensions.EXT_fog_coord = GL_FALSE;
    a->extensions.NV_fog_distance = GL_FALSE;
    // An absent extension gives GL_INVALID_VALUE, as for an unknown name, while a bad value for a
    // known name gives GL_INVALID_ENUM. The coordinate source passed here was accepted in the
    // first table, so only the flag explains the refusal.
    runCases({
        {"coordinate source without its extension",
         [] { zvStateFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT); }, GL_INVALID_VALUE,
         "Invalid glFog Param: 0x8451", nullptr},
        {"distance mode without its extension", [] { zvStateFogi(GL_FOG_DISTANCE_MODE_NV, GL_EYE_PLANE); },
         GL_INVALID_VALUE, "Invalid glFog Param: 34138", nullptr},
    });
}

// The saturating index and the integer queries: colours scale by 2^31,
// float values beyond the integer range give its ends.
TEST_F(FogTest, QueriesServeFromTheSameTable)
{
    // The index is an integer member, so this setter saturates. The fog end below stays a float at
    // -1e30 and is limited only when queried as an integer.
    zvStateFogf(GL_FOG_INDEX, 1e30f);
    EXPECT_EQ(INT_MAX, a->fog.index);
    const GLfloat color[4] = {1.0f, -1.0f, 0.5f, 4.0f};
    zvStateFogfv(GL_FOG_COLOR, color);
    zvStateFogf(GL_FOG_END, -1e30f);

    GLint iv[4] = {};
    // 1.0 scales to 2^31, one more than INT_MAX, and saturates; -1.0 gives exactly INT_MIN; 0.5
    // gives 2^30; 4.0 saturates as well.
    ASSERT_TRUE(zvStateFogGetiv(a, GL_FOG_COLOR, iv));
    EXPECT_EQ(INT_MAX, iv[0]);
    EXPECT_EQ(INT_MIN, iv[1]);
    EXPECT_EQ(1 << 30, iv[2]);
    EXPECT_EQ(INT_MAX, iv[3]);
    ASSERT_TRUE(zvStateFogGetiv(a, GL_FOG_END, iv));
    EXPECT_EQ(INT_MIN, iv[0]);
    // An enum is returned as its plain value, without the colour scaling; the mode was not set in
    // this test, so it is the default.
    ASSERT_TRUE(zvStateFogGetiv(a, GL_FOG_MODE, iv));
    EXPECT_EQ(GL_EXP, iv[0]);
    GLfloat fv[4] = {};
    ASSERT_TRUE(zvStateFogGetfv(a, GL_FOG_COLOR, fv));
    // The float query returns the colour as set, including the 4.0 that the integer query had to
    // limit.
    EXPECT_EQ(0, std::memcmp(color, fv, sizeof fv));
    ASSERT_TRUE(zvStateFogGetfv(a, GL_FOG_DENSITY, fv));
    EXPECT_EQ(1.0f, fv[0]);
    // A false result means the name is not served by this group: GL_FOG_HINT belongs to the hints,
    // and the enable GL_FOG is not answered here either.
    EXPECT_FALSE(zvStateFogGetfv(a, GL_FOG_HINT, fv));
    EXPECT_FALSE(zvStateFogGetiv(a, GL_FOG, iv));

    GLenum mode = 0;
    zvStateHint(GL_FOG_HINT, GL_NICEST);
    ASSERT_TRUE(zvStateHintGet(a, GL_FOG_HINT, &mode));
    EXPECT_EQ(GLenum(GL_NICEST), mode);
    a->extensions.SGIS_generate_mipmap = GL_FALSE;
    // Queries depend on the extension flag just as the setter does.
    EXPECT_FALSE(zvStateHintGet(a, GL_GENERATE_MIPMAP_HINT_SGIS, &mode));
    EXPECT_FALSE(zvStateHintGet(a, GL_FOG, &mode));

    zvStateSampleCoverageARB(0.25f, GL_TRUE);
    ASSERT_TRUE(zvStateMultisampleGetfv(a, GL_SAMPLE_COVERAGE_VALUE_ARB, fv));
    EXPECT_EQ(0.25f, fv[0]);
    ASSERT_TRUE(zvStateMultisampleGetfv(a, GL_SAMPLE_COVERAGE_INVERT_ARB, fv));
    // The invert flag comes back from the float query as 1.0 for GL_TRUE.
    EXPECT_EQ(1.0f, fv[0]);
    EXPECT_FALSE(zvStateMultisampleGetfv(a, GL_MULTISAMPLE_ARB, fv));
}

TEST_F(FogTest, HintAndSampleCoverageValidation)
{
    ZVHintBits &hb = stateBits->hint;
    // In "mode checked first" both arguments are bad, so the text "glHint(mode)" proves which test
    // comes first.
    runCases({
        {"fog hint", [] { zvStateHint(GL_FOG_HINT, GL_NICEST); }, GL_NO_ERROR, nullptr, hb.fog},
        {"every core target", [] {
             // Four calls share one case. The runner checks the bits of the last target only; the
             // error, read once afterwards, covers all four.
             for (GLenum t : {GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT,
                              GL_POLYGON_SMOOTH_HINT})
                 zvStateHint(t, GL_FASTEST);
         }, GL_NO_ERROR, nullptr, hb.polygonSmooth},
        {"clip volume", [] { zvStateHint(GL_CLIP_VOLUME_CLIPPING_HINT_EXT, GL_FASTEST); }, GL_NO_ERROR, nullptr,
         hb.clipVolumeClipping},
        {"mode checked first", [] { zvStateHint(0x1234, 0); }, GL_INVALID_ENUM, "glHint(mode)", nullptr},
        {"bad target", [] { zvStateHint(GL_FOG, GL_NICEST); }, GL_INVALID_ENUM, "glHint(target)", nullptr},
        {"hint in Begin/End",
         [&] {
             a->current.insideBeginEnd = GL_TRUE;
             zvStateHint(GL_FOG_HINT, GL_FASTEST);
             a->current.insideBeginEnd = GL_FALSE;
         },
         GL_INVALID_OPERATION, "glHint called in Begin/End", nullptr},
        {"sample coverage not clamped", [] { zvStateSampleCoverageARB(2.5f, GL_TRUE); }, GL_NO_ERROR, nullptr,
         stateBits->multisample.sampleCoverageValue},
        {"sample coverage in Begin/End",
         [&] {
             a->current.insideBeginEnd = GL_TRUE;
             zvStateSampleCoverageARB(0.5f, GL_FALSE);
             a->current.insideBeginEnd = GL_FALSE;
         },
         GL_INVALID_OPERATION, "glStateSampleCoverageARB called in begin/end", nullptr},
    });
    // The refused GL_FASTEST inside Begin/End left GL_NICEST in place, and the refused 0.5 with
    // GL_FALSE likewise left 2.5 and the inversion.
    EXPECT_EQ(GLenum(GL_NICEST), a->hint.fog);
    EXPECT_EQ(GLenum(GL_FASTEST), a->hint.perspectiveCorrection);
    EXPECT_EQ(GLenum(GL_FASTEST), a->hint.lineSmooth);
    EXPECT_EQ(GLenum(GL_FASTEST), a->hint.clipVolumeClipping);
    EXPECT_EQ(2.5f, a->multisample.sampleCoverageValue);
    EXPECT_TRUE(a->multisample.sampleCoverageInvert);

    // The extension targets without their extensions.
    a->extensions.SGIS_generate_mipmap = GL_FALSE;
    a->extensions.EXT_clip_volume_hint = GL_FALSE;
    a->extensions.ARB_texture_compression = GL_FALSE;
    // GL_NICEST is a valid mode and the clip volume target was accepted above, so the cleared
    // flags alone cause these target errors.
    runCases({
        {"mipmap hint", [] { zvStateHint(GL_GENERATE_MIPMAP_HINT_SGIS, GL_NICEST); }, GL_INVALID_ENUM,
         "glHint(target)", nullptr},
        {"clip volume hint", [] { zvStateHint(GL_CLIP_VOLUME_CLIPPING_HINT_EXT, GL_NICEST); }, GL_INVALID_ENUM,
         "glHint(target)", nullptr},
        {"compression hint", [] { zvStateHint(GL_TEXTURE_COMPRESSION_HINT_ARB, GL_NICEST); }, GL_INVALID_ENUM,
         "glHint(target)", nullptr},
    });
}

// Kept at file scope because countFlush ignores its argument and has no other place to count.
static int flushes;
static void countFlush(void *) { flushes++; }

// The flush runs after the Begin/End test and before validation; the scalar
// forms refuse the colour before anything else.
TEST_F(FogTest, FlushOrder)
{
    struct Step {
        std::function<void()> call;
        int flushes;
    };
    // A bad mode or target still flushes once, as validation comes later. The scalar colour and
    // the call inside Begin/End are turned away before the flush, so they expect 0.
    const Step steps[] = {
        {[] { zvStateFogi(GL_FOG_MODE, GL_LINE); }, 1},
        {[] { zvStateFogf(GL_FOG_COLOR, 0.0f); }, 0},
        {[] { zvStateHint(0x1234, GL_NICEST); }, 1},
        {[] { zvStateSampleCoverageARB(0.5f, GL_FALSE); }, 1},
        {[&] {
             a->current.insideBeginEnd = GL_TRUE;
             zvStateHint(GL_FOG_HINT, GL_NICEST);
             a->current.insideBeginEnd = GL_FALSE;
         },
         0},
    };
    for (const Step &s : steps) {
        flushes = 0;
        zvStateFlushFunc(countFlush);
        s.call();
        EXPECT_EQ(s.flushes, flushes);
        zvStateFlushFunc(nullptr);
        // Four of the five steps raise an error. It is dropped here so that none stays pending;
        // the validation tables check the codes.
        zvStateGetError();
    }
}

// Every fog member differs: the calls go out in the group's order, the
// diff makes `from` equal `to`, and nothing is left to send.
TEST_F(FogTest, FogDiffOrderAndCopy)
{
    // The setters must run on `b`, so that their marks fall on `a`, the context the diff starts
    // from.
    zvStateSetCurrent(b);
    const GLfloat color[4] = {0.5f, 0.25f, 1.0f, 0.0f};
    zvStateFogfv(GL_FOG_COLOR, color);
    zvStateFogi(GL_FOG_INDEX, 7);
    zvStateFogf(GL_FOG_DENSITY, 0.5f);
    zvStateFogf(GL_FOG_START, 2.0f);
    zvStateFogf(GL_FOG_END, 9.0f);
    zvStateFogi(GL_FOG_MODE, GL_LINEAR);
    zvStateFogi(GL_FOG_DISTANCE_MODE_NV, GL_EYE_RADIAL_NV);
    zvStateFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
    b->fog.enable = GL_TRUE;
    // Writing the field directly marks nothing, and the diff goes by the bits, so the enable is
    // marked by hand.
    zvStateMark(stateBits->fog.enable, stateBits->fog.dirty, b);

    zvStateDiffContext(a, b);
    // The order is not that of the setters: the enable was changed last and goes out first. Names
    // are printed in hex and values in decimal, so 9729 is GL_LINEAR and 34139 is
    // GL_EYE_RADIAL_NV.
    const std::vector<std::string> expected = {
        "Enable(0xb60)",        "Fogfv(0xb66,0.5,0.25,1,0)", "Fogi(0xb61,7)",      "Fogf(0xb62,0.5)",
        "Fogf(0xb63,2)",        "Fogf(0xb64,9)",             "Fogi(0xb65,9729)",   "Fogi(0x855a,34139)",
        "Fogi(0x8450,33873)",
    };
    EXPECT_EQ(expected, rec.texts());
    EXPECT_EQ(0, std::memcmp(&a->fog, &b->fog, sizeof a->fog));
    EXPECT_FALSE(zvBitsAny(stateBits->fog.dirty, a->bitId));
    rec.clear();
    // The first diff cleared the bits of `a` and made the values equal, so a repeat has nothing to
    // send.
    zvStateDiffContext(a, b);
    EXPECT_TRUE(rec.texts().empty());
}

TEST_F(FogTest, HintDiffOrder)
{
    zvStateSetCurrent(b);
    const GLenum targets[] = {GL_PERSPECTIVE_CORRECTION_HINT,  GL_POINT_SMOOTH_HINT,
                              GL_LINE_SMOOTH_HINT,             GL_POLYGON_SMOOTH_HINT,
                              GL_FOG_HINT,                     GL_CLIP_VOLUME_CLIPPING_HINT_EXT,
                              GL_TEXTURE_COMPRESSION_HINT_ARB, GL_GENERATE_MIPMAP_HINT_SGIS};
    for (GLenum t : targets)
        zvStateHint(t, GL_NICEST);  // marks a
    zvStateSwitchContext(b, a);
    // The calls carry the values of `a`, the context switched to, hence 0x1100 (GL_DONT_CARE) and
    // not the GL_NICEST set on `b`. Their order also differs from the order of setting: line
    // smooth (0xc52) comes first, perspective correction (0xc50) fourth.
    const std::vector<std::string> expected = {"Hint(0xc52,0x1100)", "Hint(0xc51,0x1100)", "Hint(0xc53,0x1100)",
                                               "Hint(0xc50,0x1100)", "Hint(0xc54,0x1100)", "Hint(0x80f0,0x1100)",
                                               "Hint(0x8192,0x1100)", "Hint(0x84ef,0x1100)"};
    EXPECT_EQ(expected, rec.texts());
    EXPECT_EQ(GLenum(GL_NICEST), b->hint.fog);  // a switch leaves `from` alone
    // After the switch `a` is up to date and the others are marked, `b` included. That is why the
    // switch back to `b` below sends all eight hints.
    EXPECT_TRUE(zvtestAllBut(stateBits->hint.fog, a->id));

    // The same switch again sends nothing; back to `b` sends every hint.
    rec.clear();
    // The hints of `a` and `b` still differ; nothing is sent because the bits of `a` are clear.
    zvStateSwitchContext(b, a);
    EXPECT_TRUE(rec.texts().empty());
    zvStateSwitchContext(a, b);
    EXPECT_EQ(8u, rec.texts().size());

    // One hint differs: exactly its call.
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *d = zvStateCreateContext(nullptr, 0, nullptr);
    // Diffing a context with itself settles its own pending bits without changing its values. The
    // recorder is cleared afterwards, so only the hint set below can appear.
    for (ZVContext *x : {c, d})
        zvStateDiffContext(x, x);
    rec.clear();
    zvStateSetCurrent(c);
    zvStateHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
    // The mark came from setting GL_FASTEST on `c`, but the call sends the value of `d`, still
    // GL_DONT_CARE.
    zvStateSwitchContext(c, d);
    EXPECT_EQ(std::vector<std::string>{"Hint(0xc53,0x1100)"}, rec.texts());
}

TEST_F(FogTest, MultisampleDiffAndSwitch)
{
    zvStateSetCurrent(b);
    zvStateSampleCoverageARB(0.25f, GL_TRUE);
    b->multisample.sampleAlphaToOne = GL_TRUE;
    // One `enable` word stands for all the multisample enables. The diff then compares their
    // values, so only alpha-to-one (0x809f) is sent.
    zvStateMark(stateBits->multisample.enable, stateBits->multisample.dirty, b);

    // Multisampling off in the target: the diff sends the enable only and
    // keeps sample coverage marked.
    zvStateDiffContext(a, b);
    EXPECT_EQ(std::vector<std::string>{"Enable(0x809f)"}, rec.texts());
    // The bit that stays set is what lets the next diff send the coverage, though the coverage is
    // not set again.
    EXPECT_TRUE(zvBitsAny(stateBits->multisample.sampleCoverageValue, a->bitId));
    EXPECT_EQ(1.0f, a->multisample.sampleCoverageValue);

    rec.clear();
    b->multisample.enabled = GL_TRUE;
    zvStateMark(stateBits->multisample.enable, stateBits->multisample.dirty, b);
    // With the enable now on, the coverage held back earlier follows it, and `a` ends up equal to
    // `b` in this group.
    zvStateDiffContext(a, b);
    EXPECT_EQ((std::vector<std::string>{"Enable(0x809d)", "SampleCoverageARB(0.25,1)"}), rec.texts());
    EXPECT_FALSE(zvBitsAny(stateBits->multisample.sampleCoverageValue, a->bitId));

    // The switch sends sample coverage whatever the enable says.
    rec.clear();
    zvStateSetCurrent(a);
    // Setting the coverage on `a` marks `b`, so the switch sends the values of `b`, not 0.75.
    zvStateSampleCoverageARB(0.75f, GL_FALSE);
    zvStateSwitchContext(a, b);  // b: enabled, 0.25 inverted
    EXPECT_EQ(std::vector<std::string>{"SampleCoverageARB(0.25,1)"}, rec.texts());
    rec.clear();
    zvStateSwitchContext(b, a);  // a: disabled
    // Only the coverage goes out, with the values of `a`; the diffs above already made the enables
    // equal.
    EXPECT_EQ(std::vector<std::string>{"SampleCoverageARB(0.75,0)"}, rec.texts());

    // Without GL_ARB_multisample in `from` the diff runs no multisample
    // member at all (the switch does not ask).
    rec.clear();
    a->extensions.ARB_multisample = GL_FALSE;
    // Filling the bits gives the diff something pending, so an empty recording shows that the
    // group was skipped and not that it was up to date.
    zvBitsFill(stateBits->multisample.enable);
    zvBitsFill(stateBits->multisample.dirty);
    zvStateDiffContext(a, b);
    EXPECT_TRUE(rec.texts().empty());
    // The skipped group keeps its bit for `a`, so the pending state is not lost.
    EXPECT_TRUE(zvBitsAny(stateBits->multisample.dirty, a->bitId));
    zvStateSwitchContext(a, b);  // the enables went to `a` with the diffs above
    // The enable bits are full here too, but the enable values match, so no Enable is sent. The
    // coverage goes out because the switch to `a` above left `b` marked.
    EXPECT_EQ(std::vector<std::string>{"SampleCoverageARB(0.25,1)"}, rec.texts());
}
