// The lighting group: validation of every setter and getter, the stored
// eye-space positions and directions, colour-material recovery, and the
// diff and switch call sequences.
#include "bit_checks.h"
#include "copy_list.h"
#include "recorded_pair_test.h"
#include "log_capture.h"
#include "recording_table.h"
#include "scoped_env.h"
#include "zv_state.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using zvtest::Recorder;

namespace {

using Texts = std::vector<std::string>;

// The whole lighting state of a context and the group's bits, as bytes.
struct LightingSnapshot {
    // One flat byte string holding four blocks in a fixed order, so two snapshots can be compared
    // in one step and a difference anywhere in the group shows up.
    std::vector<unsigned char> bytes;

    // Copies raw memory instead of comparing field by field, which makes the comparison stricter
    // than float equality: a NaN equals itself when its bits are unchanged, and a change from 0 to
    // -0 counts as a change. A field later added to one of these structs is covered without
    // touching this function.
    static LightingSnapshot of(const ZVContext *c)
    {
        LightingSnapshot s;
        auto add = [&](const void *p, size_t n) {
            const auto *b = static_cast<const unsigned char *>(p);
            s.bytes.insert(s.bytes.end(), b, b + n);
        };
        add(&c->lighting, sizeof c->lighting);
        // The light records and their bits are appended on their own, ZV_MAX_LIGHTS of each, so
        // that a write inside one light is noticed and not just a change in the group struct that
        // refers to them.
        add(c->lighting.light, sizeof(ZVLight) * ZV_MAX_LIGHTS);
        add(&stateBits->lighting, sizeof stateBits->lighting);
        add(stateBits->lighting.light, sizeof(ZVLightBits) * ZV_MAX_LIGHTS);
        return s;
    }
    bool operator==(const LightingSnapshot &) const = default;
};

// Fixture for the lighting tests. It leaves context a current, so a setter called at the start of
// a test acts on a and marks the other contexts. Tests that need a difference to send make b
// current first, set values there and then diff or switch from a to b, reading the resulting calls
// from rec.
class LightingTest : public RecordedPairTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the context made current on the next line is
        // inherited from it.
        RecordedPairTest::SetUp();
        zvStateSetCurrent(a);
    }

    // Runs a call that must be rejected with `error` and the text `message`,
    // and checks that it changed no lighting state and no bit.
    void expectRejected(const char *what, GLenum error, const char *message, const std::function<void()> &call)
    {
        // The context is looked up on each call, so the helper follows whichever one the test has
        // made current.
        ZVContext *g = zvStateGetCurrent();
        ScopedEnv debug("ZV_DEBUG", "1");
        ZVLogCapture log;
        // Taken right before the call, so that state set up earlier in the test, such as a changed
        // light limit or the begin/end flag, cannot be mistaken for an effect of the rejected
        // call.
        LightingSnapshot before = LightingSnapshot::of(g);
        call();
        EXPECT_EQ(error, g->error) << what;
        // The error is cleared by hand so that it does not leak into the next row or into a later
        // check that zvStateGetError() returns GL_NO_ERROR.
        g->error = GL_NO_ERROR;
        // The message only has to match what was logged; on failure the first warning is printed,
        // and the empty test keeps that from indexing into a vector with no entries.
        EXPECT_TRUE(log.warned(message)) << what << ": " << (log.warnings().empty() ? "" : log.warnings()[0]);
        EXPECT_TRUE(before == LightingSnapshot::of(g)) << what << " changed the lighting state";
    }

};

}  // namespace

TEST_F(LightingTest, DefaultsAndTheirBits)
{
    const ZVLightingState &l = a->lighting;
    EXPECT_EQ(GLenum(GL_SMOOTH), l.shadeModel);
    EXPECT_EQ(GLenum(GL_AMBIENT_AND_DIFFUSE), l.colorMaterialMode);
    EXPECT_EQ(GLenum(GL_FRONT_AND_BACK), l.colorMaterialFace);
    EXPECT_EQ(GLenum(GL_SINGLE_COLOR_EXT), l.lightModelColorControlEXT);
    // Checks the back face and the last index, so a default written to the front face alone would
    // be caught.
    EXPECT_EQ(0.8f, l.diffuse[ZV_MATERIAL_BACK][2]);
    EXPECT_EQ(1, l.indexes[ZV_MATERIAL_BACK][2]);
    ASSERT_NE(nullptr, l.light);
    // Light 0 differs from the others: its diffuse colour starts out white, while lights 1 and up
    // start black with alpha 1.
    EXPECT_EQ(1.0f, l.light[0].diffuse[0]);
    EXPECT_EQ(0.0f, l.light[1].diffuse[0]);
    EXPECT_EQ(1.0f, l.light[1].diffuse[3]);
    EXPECT_EQ(180.0f, l.light[7].spotCutoff);
    EXPECT_EQ(-1.0f, l.light[7].spotDirection[2]);

    // A new context's own bit is set in every member, every light's too.
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    // The bit is what makes a later diff or switch look at a member at all. A mask skipped when a
    // context is created would leave that member unsent, which is why the masks are listed one by
    // one.
    const ZVLightingBits &lb = stateBits->lighting;
    for (const uint32_t *m : {lb.dirty, lb.shadeModel, lb.colorMaterial, lb.lightModel, lb.material, lb.enable})
        EXPECT_TRUE(zvBitsTest(m, c->id));
    for (int i = 0; i < ZV_MAX_LIGHTS; i++) {
        const ZVLightBits &b = lb.light[i];
        for (const uint32_t *m : {b.dirty, b.enable, b.ambient, b.diffuse, b.specular, b.position, b.attenuation, b.spot})
            EXPECT_TRUE(zvBitsTest(m, c->id)) << i;
    }
}

// Runs each bad call through expectRejected, then tries the accepted edges on light 3, which the
// rows do not use.
TEST_F(LightingTest, LightValidation)
{
    const GLfloat four[4] = {1, 2, 3, 4};
    const GLint ints[4] = {1, 2, 3, 4};
    struct Row {
        const char *what;
        GLenum error;
        const char *message;
        std::function<void()> call;
    };
    // The ranges tested are 0 to 90 or exactly 180 for the cutoff, 0 to 128 for the exponent, and
    // no negative attenuation. The fractional values matter: 90.5, 128.5 and -0.5 would all become
    // legal if they were truncated to integers before the check. The value 180, legal as a cutoff,
    // is refused as an exponent, so the two ranges cannot be swapped unnoticed.
    const Row rows[] = {
        {"light 8", GL_INVALID_ENUM, "glLight: invalid light specified: 0x4008",
         [&] { zvStateLightfv(GL_LIGHT0 + 8, GL_AMBIENT, four); }},
        {"below GL_LIGHT0", GL_INVALID_ENUM, "glLight: invalid light specified: 0x3fff",
         [&] { zvStateLightf(GL_LIGHT0 - 1, GL_SPOT_EXPONENT, 1); }},
        {"light before pname", GL_INVALID_ENUM, "invalid light specified",
         [&] { zvStateLightfv(GL_LIGHT0 + 9, 0x1234, four); }},
        {"bad pname", GL_INVALID_ENUM, "glLight: invalid pname: 0x1234", [&] { zvStateLightfv(GL_LIGHT1, 0x1234, four); }},
        {"bad pname, iv", GL_INVALID_ENUM, "glLight: invalid pname: 0x1234", [&] { zvStateLightiv(GL_LIGHT1, 0x1234, ints); }},
        {"cutoff 90.5", GL_INVALID_VALUE, "glLight: spot cutoff out of range: 90.5",
         [&] { zvStateLightf(GL_LIGHT2, GL_SPOT_CUTOFF, 90.5f); }},
        {"cutoff 179", GL_INVALID_VALUE, "spot cutoff out of range: 179", [&] { zvStateLighti(GL_LIGHT2, GL_SPOT_CUTOFF, 179); }},
        {"cutoff -1", GL_INVALID_VALUE, "spot cutoff out of range", [&] { zvStateLightf(GL_LIGHT2, GL_SPOT_CUTOFF, -1); }},
        {"exponent 128.5", GL_INVALID_VALUE, "glLight: spot exponent out of range: 128.5",
         [&] { zvStateLightf(GL_LIGHT2, GL_SPOT_EXPONENT, 128.5f); }},
        {"exponent 180", GL_INVALID_VALUE, "spot exponent out of range: 180",
         [&] { zvStateLighti(GL_LIGHT2, GL_SPOT_EXPONENT, 180); }},
        {"exponent -0.5", GL_INVALID_VALUE, "spot exponent out of range: -0.5",
         [&] { zvStateLightf(GL_LIGHT2, GL_SPOT_EXPONENT, -0.5f); }},
        {"constant", GL_INVALID_VALUE, "glLight: constant Attenuation negative: -1",
         [&] { zvStateLightf(GL_LIGHT2, GL_CONSTANT_ATTENUATION, -1); }},
        {"linear", GL_INVALID_VALUE, "glLight: linear Attenuation negative",
         [&] { zvStateLighti(GL_LIGHT2, GL_LINEAR_ATTENUATION, -3); }},
        {"quadratic", GL_INVALID_VALUE, "glLight: quadratic Attenuation negative",
         [&] { zvStateLightf(GL_LIGHT2, GL_QUADRATIC_ATTENUATION, -0.25f); }},
        // Scalar forms cannot carry the values of a vector pname.
        {"Lightf position", GL_INVALID_ENUM, "glLight: invalid pname: 0x1203",
         [&] { zvStateLightf(GL_LIGHT2, GL_POSITION, 1); }},
        {"Lighti ambient", GL_INVALID_ENUM, "glLight: invalid pname: 0x1200", [&] { zvStateLighti(GL_LIGHT2, GL_AMBIENT, 1); }},
        {"Lightf direction", GL_INVALID_ENUM, "glLight: invalid pname: 0x1204",
         [&] { zvStateLightf(GL_LIGHT2, GL_SPOT_DIRECTION, 1); }},
    };
    for (const Row &r : rows)
        expectRejected(r.what, r.error, r.message, r.call);

    // Inside Begin/End; the iv form reaches the same check.
    a->current.insideBeginEnd = GL_TRUE;
    // The flag is written straight into the context, because the state tracker consults this
    // field. It must be cleared again below, or the accepted calls that follow would fail with
    // GL_INVALID_OPERATION.
    expectRejected("in begin/end", GL_INVALID_OPERATION, "glLightfv called in begin/end",
                   [&] { zvStateLightfv(GL_LIGHT0, GL_AMBIENT, four); });
    expectRejected("iv in begin/end", GL_INVALID_OPERATION, "glLightfv called in begin/end",
                   [&] { zvStateLightiv(GL_LIGHT0, GL_POSITION, ints); });
    a->current.insideBeginEnd = GL_FALSE;

    // Accepted edges; a NaN passes the range checks.
    zvStateLightf(GL_LIGHT3, GL_SPOT_CUTOFF, 90);
    EXPECT_EQ(90.0f, a->lighting.light[3].spotCutoff);
    // 180 is a single legal value beyond the continuous range; the row with 179 above shows that
    // the gap between 90 and 180 is closed.
    zvStateLightf(GL_LIGHT3, GL_SPOT_CUTOFF, 180);
    zvStateLightf(GL_LIGHT3, GL_SPOT_EXPONENT, 128);
    // A NaN compares false with any number, so a test of the form "value < 0" does not catch it.
    // The stored result therefore has to be checked with isnan, since a NaN does not equal itself
    // either.
    zvStateLightf(GL_LIGHT3, GL_LINEAR_ATTENUATION, NAN);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(180.0f, a->lighting.light[3].spotCutoff);
    EXPECT_EQ(128.0f, a->lighting.light[3].spotExponent);
    EXPECT_TRUE(std::isnan(a->lighting.light[3].linearAttenuation));
}

// A light number is held to the context's limit and to the eight records.
TEST_F(LightingTest, LightNumberAgainstLimitAndArray)
{
    // Two bounds apply at once and the smaller one wins. With a limit of 4, GL_LIGHT4 (0x4004) is
    // the first light refused; with a limit of 1000, the eight records still stop GL_LIGHT0 + 8
    // (0x4008), which would otherwise index past the array.
    const GLfloat v[4] = {0.5f, 0.5f, 0.5f, 1};
    a->limits.maxLights = 4;
    expectRejected("beyond the limit", GL_INVALID_ENUM, "invalid light specified: 0x4004",
                   [&] { zvStateLightfv(GL_LIGHT4, GL_AMBIENT, v); });
    GLfloat out[4] = {};
    expectRejected("get beyond the limit", GL_INVALID_ENUM, "glGetLight: invalid light specified: 0x4004",
                   [&] { zvStateGetLightfv(GL_LIGHT4, GL_AMBIENT, out); });
    a->limits.maxLights = 1000;
    expectRejected("beyond the array", GL_INVALID_ENUM, "invalid light specified: 0x4008",
                   [&] { zvStateLightfv(GL_LIGHT0 + 8, GL_AMBIENT, v); });
    expectRejected("get beyond the array", GL_INVALID_ENUM, "invalid light specified: 0x4008",
                   [&] { zvStateGetLightiv(GL_LIGHT0 + 8, GL_AMBIENT, reinterpret_cast<GLint *>(out)); });
    // A negative limit must refuse even light 0. If -1 were compared as an unsigned number it
    // would be a huge limit and light 0 would pass.
    a->limits.maxLights = -1;
    expectRejected("negative limit", GL_INVALID_ENUM, "invalid light specified: 0x4000",
                   [&] { zvStateLightfv(GL_LIGHT0, GL_AMBIENT, v); });
    // With the limit back at 8, the last light is accepted, which shows that the refusals above
    // came from the limit and not from the light number alone.
    a->limits.maxLights = 8;
    zvStateLightfv(GL_LIGHT7, GL_AMBIENT, v);
    EXPECT_EQ(0.5f, a->lighting.light[7].ambient[0]);
}

// Checks for each property that the setter stores the value, marks the one bit mask belonging to
// that property in light 5, and marks the dirty masks of the light and of the group above it. A
// diff or switch walks down from the group to the light to the member, so all three levels are
// needed.
TEST_F(LightingTest, LightStoresAndMarksItsMembers)
{
    struct Case {
        GLenum pname;
        GLfloat value;
        // A pointer to member names the mask a property belongs to, so one loop can serve
        // properties that share a mask, such as exponent and cutoff under spot.
        ZVbitvalue ZVLightBits::*member;
    };
    const Case cases[] = {
        {GL_SPOT_EXPONENT, 2, &ZVLightBits::spot},
        {GL_SPOT_CUTOFF, 45, &ZVLightBits::spot},
        {GL_CONSTANT_ATTENUATION, 2, &ZVLightBits::attenuation},
        {GL_QUADRATIC_ATTENUATION, 3, &ZVLightBits::attenuation},
    };
    for (const Case &c : cases) {
        // Runs for all eight lights and again for each case. Without it the cutoff case would find
        // the spot mask already marked by the exponent case and would pass without the setter
        // doing anything.
        for (int i = 0; i < ZV_MAX_LIGHTS; i++)
            zvBitsClearDirty(stateBits->lighting.light[i].*c.member, a->bitId);  // only a's bits remain
        zvStateLightf(GL_LIGHT5, c.pname, c.value);
        const ZVLightBits &lb = stateBits->lighting.light[5];
        EXPECT_TRUE(zvtestAllBut(lb.*c.member, a->id));
        EXPECT_TRUE(zvtestAllBut(lb.dirty, a->id));
        EXPECT_TRUE(zvtestAllBut(stateBits->lighting.dirty, a->id));
        // Light 4 is the direct neighbour of light 5 and its mask was cleared above, so a bit for
        // b here could only come from a setter using a wrong light index.
        EXPECT_FALSE(zvBitsTest(stateBits->lighting.light[4].*c.member, b->id)) << "another light was marked";
        GLfloat out = 0;
        zvStateGetLightfv(GL_LIGHT5, c.pname, &out);
        EXPECT_EQ(c.value, out);
    }
}

TEST_F(LightingTest, IntegerFormsScaleColoursOnly)
{
    // 1073741824 is 2^30, half of the integer range of 2^31, so it maps to exactly 0.5 and back to
    // the same integer. This is why the round trip may be compared byte for byte.
    const GLint diffuse[4] = {1073741824, 0, 0, -1073741824};
    zvStateLightiv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    const GLfloat *d = a->lighting.light[0].diffuse;
    EXPECT_EQ(0.5f, d[0]);
    EXPECT_EQ(0.0f, d[1]);
    EXPECT_EQ(-0.5f, d[3]);
    GLint back[4] = {};
    zvStateGetLightiv(GL_LIGHT0, GL_DIFFUSE, back);
    EXPECT_EQ(0, std::memcmp(diffuse, back, sizeof back));

    // A position is converted by plain value: -2 stays -2.0 instead of becoming a tiny fraction.
    // The modelview is still the identity here, so the stored eye position equals the one passed
    // in.
    const GLint position[4] = {1, -2, 3, 1};
    zvStateLightiv(GL_LIGHT1, GL_POSITION, position);
    EXPECT_EQ(-2.0f, a->lighting.light[1].position[1]);
    zvStateLighti(GL_LIGHT1, GL_SPOT_CUTOFF, 30);
    zvStateGetLightiv(GL_LIGHT1, GL_SPOT_CUTOFF, back);
    EXPECT_EQ(30, back[0]);

    // Integer results saturate; a NaN gives 0; other floats truncate.
    const GLfloat bright[4] = {2.0f, -3.0f, NAN, 0.25f};
    // The setter stores colours outside 0 to 1 unclamped, so the clamping happens in the integer
    // getter: 2.0 would scale to 2^32 and -3.0 to a value below INT_MIN. 0.25 scales to 2^29,
    // which is 536870912.
    zvStateLightfv(GL_LIGHT2, GL_SPECULAR, bright);
    zvStateGetLightiv(GL_LIGHT2, GL_SPECULAR, back);
    EXPECT_EQ(INT_MAX, back[0]);
    EXPECT_EQ(INT_MIN, back[1]);
    EXPECT_EQ(0, back[2]);
    EXPECT_EQ(536870912, back[3]);
    // The exponent is not a colour, so 7.9 comes back as 7 without scaling.
    zvStateLightf(GL_LIGHT2, GL_SPOT_EXPONENT, 7.9f);
    zvStateGetLightiv(GL_LIGHT2, GL_SPOT_EXPONENT, back);
    EXPECT_EQ(7, back[0]);

    // The ends of the integer range map to -1 and 1. Index values further down are neither colours
    // nor scaled: 5 is stored as 5.
    const GLint ambient[4] = {INT_MIN, INT_MAX, 0, 0};
    zvStateLightModeliv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_EQ(-1.0f, a->lighting.lightModelAmbient[0]);
    EXPECT_EQ(1.0f, a->lighting.lightModelAmbient[1]);
    const GLint indexes[3] = {4, 5, 6};
    zvStateMaterialiv(GL_FRONT, GL_COLOR_INDEXES, indexes);
    EXPECT_EQ(5, a->lighting.indexes[ZV_MATERIAL_FRONT][1]);
    zvStateMateriali(GL_BACK, GL_SHININESS, 20);
    EXPECT_EQ(20.0f, a->lighting.shininess[ZV_MATERIAL_BACK]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
}

// Checks the refusals first, then that accepted values reach just the faces and properties named
// by the call.
TEST_F(LightingTest, MaterialValidationAndFaces)
{
    const GLfloat c[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const GLint ints[4] = {};
    struct Row {
        const char *what;
        GLenum error;
        const char *message;
        std::function<void()> call;
    };
    // Two rows fix the order and precision of the checks. A shininess of 200 with a bad face
    // reports GL_INVALID_VALUE, so the range is tested before the face. 128.5 and -0.5 would pass
    // if they were truncated first. The scalar forms refuse ambient and the indexes, because one
    // number cannot fill a vector property, and they report under the name glMaterialfv.
    const Row rows[] = {
        {"bad pname", GL_INVALID_ENUM, "glMaterialfv: bad pname: 0x1234", [&] { zvStateMaterialfv(GL_FRONT, 0x1234, c); }},
        {"bad pname iv", GL_INVALID_ENUM, "glMaterialiv: bad pname: 0x1234", [&] { zvStateMaterialiv(GL_FRONT, 0x1234, ints); }},
        {"bad face", GL_INVALID_ENUM, "glMaterialfv: bad face: 0x1234", [&] { zvStateMaterialfv(0x1234, GL_AMBIENT, c); }},
        {"shininess 128.5", GL_INVALID_VALUE, "glMaterialfv: param out of range: 128.5",
         [&] { zvStateMaterialf(GL_FRONT, GL_SHININESS, 128.5f); }},
        {"shininess 129", GL_INVALID_VALUE, "param out of range: 129", [&] { zvStateMateriali(GL_FRONT, GL_SHININESS, 129); }},
        {"shininess -0.5", GL_INVALID_VALUE, "param out of range: -0.5", [&] { zvStateMaterialf(GL_BACK, GL_SHININESS, -0.5f); }},
        {"range before face", GL_INVALID_VALUE, "param out of range: 200",
         [&] { zvStateMaterialf(0x1234, GL_SHININESS, 200); }},
        {"Materialf ambient", GL_INVALID_ENUM, "glMaterialfv: bad pname: 0x1200",
         [&] { zvStateMaterialf(GL_FRONT, GL_AMBIENT, 1); }},
        {"Materiali indexes", GL_INVALID_ENUM, "glMaterialfv: bad pname: 0x1603",
         [&] { zvStateMateriali(GL_FRONT, GL_COLOR_INDEXES, 1); }},
    };
    for (const Row &r : rows)
        expectRejected(r.what, r.error, r.message, r.call);

    zvStateMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 128);
    EXPECT_EQ(128.0f, a->lighting.shininess[ZV_MATERIAL_FRONT]);
    EXPECT_EQ(128.0f, a->lighting.shininess[ZV_MATERIAL_BACK]);

    // Ambient and diffuse at once, back face only.
    zvStateMaterialfv(GL_BACK, GL_AMBIENT_AND_DIFFUSE, c);
    EXPECT_EQ(0.3f, a->lighting.ambient[ZV_MATERIAL_BACK][2]);
    EXPECT_EQ(0.4f, a->lighting.diffuse[ZV_MATERIAL_BACK][3]);
    // The front face must still hold its defaults, 0.2 for ambient and 0.8 for diffuse, because
    // only GL_BACK was named.
    EXPECT_EQ(0.2f, a->lighting.ambient[ZV_MATERIAL_FRONT][2]);
    EXPECT_EQ(0.8f, a->lighting.diffuse[ZV_MATERIAL_FRONT][0]);
    EXPECT_TRUE(zvtestAllBut(stateBits->lighting.material, a->id));

    // Colour indexes truncate toward zero.
    const GLfloat indexes[3] = {1.9f, -2.7f, 3.0f};
    // -2.7 tells truncation from rounding down: truncation gives -2, a floor would give -3. The
    // back face keeps its default of 1 in the second place.
    zvStateMaterialfv(GL_FRONT, GL_COLOR_INDEXES, indexes);
    EXPECT_EQ(1, a->lighting.indexes[ZV_MATERIAL_FRONT][0]);
    EXPECT_EQ(-2, a->lighting.indexes[ZV_MATERIAL_FRONT][1]);
    EXPECT_EQ(1, a->lighting.indexes[ZV_MATERIAL_BACK][1]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
}

// Lives outside the tests because the callback is a plain function and cannot capture a local
// variable. As it is shared by several tests, each one sets it to 0 before installing the
// callback.
static int flushes;
static void countFlush(void *) { flushes++; }

// Material is legal between Begin and End and keeps the flush for later.
TEST_F(LightingTest, MaterialInsideBeginEndAndTheFlush)
{
    const GLfloat c[4] = {0.5f, 0.25f, 0, 1};
    flushes = 0;
    zvStateFlushFunc(countFlush);
    // The flush stays installed through the call inside Begin/End, so the count is still 0 after
    // it. The same call outside then runs it, which proves that it was kept and not dropped.
    a->current.insideBeginEnd = GL_TRUE;
    zvStateMaterialfv(GL_FRONT, GL_EMISSION, c);
    EXPECT_EQ(GLenum(GL_NO_ERROR), a->error);
    EXPECT_EQ(0.25f, a->lighting.emission[ZV_MATERIAL_FRONT][1]);
    EXPECT_EQ(0, flushes);
    a->current.insideBeginEnd = GL_FALSE;
    zvStateMaterialfv(GL_FRONT, GL_EMISSION, c);
    EXPECT_EQ(1, flushes);

    // The other setters run the flush once, before validating.
    for (auto call : std::vector<std::function<void()>>{
             [] { zvStateShadeModel(0x1234); }, [] { zvStateColorMaterial(GL_FRONT, GL_FRONT); },
             [] { zvStateLightModeli(0x1234, 0); }, [] { zvStateLighti(GL_LIGHT0 + 99, GL_SPOT_CUTOFF, 0); }}) {
        // Each of these calls is invalid, so a count of 1 shows that the flush runs even when the
        // call is then refused. The second call adds nothing because a flush is used up when it
        // runs; it has to be installed anew for each setter.
        flushes = 0;
        zvStateFlushFunc(countFlush);
        call();
        call();
        EXPECT_EQ(1, flushes);
        EXPECT_NE(GLenum(GL_NO_ERROR), zvStateGetError());
    }
}

TEST_F(LightingTest, ShadeModelColorMaterialAndLightModel)
{
    struct Row {
        const char *what;
        GLenum error;
        const char *message;
        std::function<void()> call;
    };
    const GLfloat four[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const GLint ints[4] = {};
    // The scalar light-model forms refuse the ambient colour because it needs four values. Both
    // LightModelf and LightModeli report that refusal under the name LightModelfv.
    const Row rows[] = {
        {"shade mode", GL_INVALID_ENUM, "ShadeModel: Bogus mode 0x1b02", [] { zvStateShadeModel(GL_FILL); }},
        {"colour material face", GL_INVALID_ENUM, "ColorMaterial: Bogus face &d",
         [] { zvStateColorMaterial(GL_AMBIENT, GL_AMBIENT); }},
        {"colour material mode", GL_INVALID_ENUM, "ColorMaterial: Bogus mode &d",
         [] { zvStateColorMaterial(GL_FRONT, GL_SHININESS); }},
        {"model pname", GL_INVALID_ENUM, "LightModelfv: Invalid pname: 0x1234", [&] { zvStateLightModelfv(0x1234, four); }},
        {"model pname iv", GL_INVALID_ENUM, "LightModeliv: Invalid pname: 0x1234", [&] { zvStateLightModeliv(0x1234, ints); }},
        {"colour control", GL_INVALID_ENUM, "LightModel: Invalid param for LIGHT_MODEL_COLOR_CONTROL: 0x1234",
         [] { zvStateLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL_EXT, 0x1234); }},
        {"LightModelf ambient", GL_INVALID_ENUM, "LightModelfv: Invalid pname: 0xb53",
         [] { zvStateLightModelf(GL_LIGHT_MODEL_AMBIENT, 1); }},
        {"LightModeli ambient", GL_INVALID_ENUM, "LightModelfv: Invalid pname: 0xb53",
         [] { zvStateLightModeli(GL_LIGHT_MODEL_AMBIENT, 1); }},
    };
    for (const Row &r : rows)
        expectRejected(r.what, r.error, r.message, r.call);
    a->current.insideBeginEnd = GL_TRUE;
    expectRejected("shade in begin/end", GL_INVALID_OPERATION, "ShadeModel called in begin/end",
                   [] { zvStateShadeModel(GL_FLAT); });
    expectRejected("colour material in begin/end", GL_INVALID_OPERATION, "ColorMaterial called in begin/end",
                   [] { zvStateColorMaterial(GL_FRONT, GL_DIFFUSE); });
    expectRejected("model in begin/end", GL_INVALID_OPERATION, "LightModelfv called in begin/end",
                   [] { zvStateLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1); });
    // Cleared before the accepted calls, which would otherwise be refused like the three above.
    a->current.insideBeginEnd = GL_FALSE;

    zvStateShadeModel(GL_FLAT);
    zvStateColorMaterial(GL_BACK, GL_SPECULAR);
    // 0.5 must count as true; converting it to an integer first would give 0 and turn two-sided
    // lighting off. The 3 passed for the local viewer likewise has to be stored as GL_TRUE and not
    // as 3.
    zvStateLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0.5f);
    zvStateLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 3);
    // An enum travels through the float form here. 33274 is small enough for a float to hold
    // exactly, so it comes back as the same enum.
    zvStateLightModelf(GL_LIGHT_MODEL_COLOR_CONTROL_EXT, static_cast<GLfloat>(GL_SEPARATE_SPECULAR_COLOR_EXT));
    zvStateLightModelfv(GL_LIGHT_MODEL_AMBIENT, four);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    const ZVLightingState &l = a->lighting;
    EXPECT_EQ(GLenum(GL_FLAT), l.shadeModel);
    EXPECT_EQ(GLenum(GL_BACK), l.colorMaterialFace);
    EXPECT_EQ(GLenum(GL_SPECULAR), l.colorMaterialMode);
    EXPECT_EQ(GL_TRUE, l.lightModelTwoSide);
    EXPECT_EQ(GL_TRUE, l.lightModelLocalViewer);
    EXPECT_EQ(GLenum(GL_SEPARATE_SPECULAR_COLOR_EXT), l.lightModelColorControlEXT);
    EXPECT_EQ(0.4f, l.lightModelAmbient[3]);
    for (const uint32_t *m : {stateBits->lighting.shadeModel, stateBits->lighting.colorMaterial,
                              stateBits->lighting.lightModel, stateBits->lighting.dirty})
        EXPECT_TRUE(zvtestAllBut(m, a->id));
}

TEST_F(LightingTest, MaterialGetters)
{
    // The three kinds of value are covered in one vector: 0.5 and -0.25 scale to 2^30 and -2^29,
    // while 2.0 is out of range and saturates in the integer getter but is returned unchanged by
    // the float one.
    const GLfloat c[4] = {0.5f, -0.25f, 2.0f, 1.0f};
    zvStateMaterialfv(GL_BACK, GL_SPECULAR, c);
    GLfloat f[4] = {};
    GLint i[4] = {};
    zvStateGetMaterialfv(GL_BACK, GL_SPECULAR, f);
    EXPECT_EQ(0, std::memcmp(c, f, sizeof f));
    zvStateGetMaterialiv(GL_BACK, GL_SPECULAR, i);
    EXPECT_EQ(1073741824, i[0]);
    EXPECT_EQ(-536870912, i[1]);
    EXPECT_EQ(INT_MAX, i[2]);
    // The defaults of the indexes are 0, 1 and 1. They come back as these plain numbers from both
    // getters, without the colour scaling.
    zvStateGetMaterialfv(GL_FRONT, GL_COLOR_INDEXES, f);
    EXPECT_EQ(1.0f, f[2]);
    zvStateGetMaterialiv(GL_FRONT, GL_COLOR_INDEXES, i);
    EXPECT_EQ(0, i[0]);
    EXPECT_EQ(1, i[1]);
    zvStateMaterialf(GL_FRONT, GL_SHININESS, 12.75f);
    zvStateGetMaterialiv(GL_FRONT, GL_SHININESS, i);
    EXPECT_EQ(12, i[0]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());

    // A getter returns one set of values, so it refuses GL_FRONT_AND_BACK and, below,
    // GL_AMBIENT_AND_DIFFUSE, although the setter accepts both.
    expectRejected("both faces", GL_INVALID_ENUM, "glGetMaterialfv: bad face: 0x408",
                   [&] { zvStateGetMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, f); });
    // Face and pname are both bad, and the message names the pname, which fixes the order of the
    // two checks.
    expectRejected("pname before face", GL_INVALID_ENUM, "glGetMaterialiv: bad pname: 0x1234",
                   [&] { zvStateGetMaterialiv(0x4321, 0x1234, i); });
    expectRejected("ambient and diffuse", GL_INVALID_ENUM, "glGetMaterialfv: bad pname: 0x1602",
                   [&] { zvStateGetMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, f); });
    expectRejected("get light pname", GL_INVALID_ENUM, "glGetLight: invalid pname: 0x1234",
                   [&] { zvStateGetLightfv(GL_LIGHT0, 0x1234, f); });
    // Each getter reports under its own name, the integer ones included. This differs from
    // zvStateLightiv, whose begin/end error names glLightfv.
    a->current.insideBeginEnd = GL_TRUE;
    expectRejected("material fv in begin/end", GL_INVALID_OPERATION, "glGetMaterialfv called in begin/end",
                   [&] { zvStateGetMaterialfv(GL_FRONT, GL_AMBIENT, f); });
    expectRejected("material iv in begin/end", GL_INVALID_OPERATION, "glGetMaterialiv called in begin/end",
                   [&] { zvStateGetMaterialiv(GL_FRONT, GL_AMBIENT, i); });
    expectRejected("light fv in begin/end", GL_INVALID_OPERATION, "glGetLightfv called in begin/end",
                   [&] { zvStateGetLightfv(GL_LIGHT0, GL_AMBIENT, f); });
    expectRejected("light iv in begin/end", GL_INVALID_OPERATION, "glGetLightiv called in begin/end",
                   [&] { zvStateGetLightiv(GL_LIGHT0, GL_AMBIENT, i); });
    a->current.insideBeginEnd = GL_FALSE;
}

// ---------------------------------------------------------------------------
// Positions and directions in eye coordinates.

namespace {

// Compares the first n values, not necessarily four; both arrays must hold at least n. The
// tolerance of 1e-5 absorbs the rounding that comes from building rotations with sines and
// cosines.
void expectNear4(const GLfloat *want, const GLfloat *got, int n, const char *what)
{
    for (int k = 0; k < n; k++)
        EXPECT_NEAR(want[k], got[k], 1e-5f) << what << " [" << k << "]";
}

}  // namespace

TEST_F(LightingTest, PositionFollowsTheModelview)
{
    ZVmatrix *mv = a->transform.modelViewStack.top;
    // Each call multiplies on the right, so the rotation issued last is applied to a point first
    // and the translation after it. Swapping the two lines would change the expected numbers
    // below.
    zvMatrixTranslate(mv, 10, 20, 30);
    zvMatrixRotate(mv, 90, 0, 0, 1);  // (x, y, z) -> (-y, x, z), then translated

    const GLfloat point[4] = {1, 2, 3, 1};
    zvStateLightfv(GL_LIGHT1, GL_POSITION, point);
    const ZVLight &l = a->lighting.light[1];
    // The point (1, 2, 3) rotates to (-2, 1, 3) and the translation by (10, 20, 30) then gives (8,
    // 21, 33).
    const GLfloat eye[4] = {10 - 2, 20 + 1, 30 + 3, 1};
    expectNear4(eye, l.position, 4, "point");
    // The position as the caller gave it is kept beside the eye-space one, and the getter returns
    // the eye-space one.
    expectNear4(point, l.objectPosition, 4, "object position");
    GLfloat got[4] = {};
    zvStateGetLightfv(GL_LIGHT1, GL_POSITION, got);
    expectNear4(eye, got, 4, "GetLightfv");

    // A directional light ignores the translation; w scales it.
    const GLfloat direction[4] = {1, 0, 0, 0};
    zvStateLightfv(GL_LIGHT2, GL_POSITION, direction);
    const GLfloat eyeDirection[4] = {0, 1, 0, 0};
    expectNear4(eyeDirection, a->lighting.light[2].position, 4, "direction");
    const GLfloat half[4] = {0, 1, 0, 2};
    zvStateLightfv(GL_LIGHT3, GL_POSITION, half);
    // The translation is multiplied by w = 2 to (20, 40, 60), and the rotated point (-1, 0, 0) is
    // added, which gives (19, 40, 60). The result is stored with w = 2 and is not divided through.
    const GLfloat eyeHalf[4] = {20 - 1, 40, 60, 2};
    expectNear4(eyeHalf, a->lighting.light[3].position, 4, "w = 2");

    // Changing the modelview afterwards does not move the light.
    zvMatrixTranslate(mv, 5, 5, 5);
    expectNear4(eye, a->lighting.light[1].position, 4, "later modelview");
}

// Checks how the direction is carried into eye space and the extra fourth component kept with it,
// which is derived from the light's position and the direction as -(p . d) / w.
TEST_F(LightingTest, SpotDirectionTakesTheUpperLeft3x3)
{
    ZVmatrix *mv = a->transform.modelViewStack.top;
    zvMatrixTranslate(mv, 7, 8, 9);
    zvMatrixScale(mv, 2, 1, 1);  // not orthogonal: the inverse-transpose would halve x

    const GLfloat d[3] = {1, 1, 0};
    zvStateLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, d);
    const ZVLight &l = a->lighting.light[0];
    // Only x is scaled, so (1, 1, 0) becomes (2, 1, 0). The translation by (7, 8, 9) leaves no
    // trace and the result is not normalised.
    const GLfloat eye[3] = {2, 1, 0};
    expectNear4(eye, l.spotDirection, 3, "scaled");
    // Light 0 still has its default position (0, 0, 1, 0). The formula would divide by w = 0, so
    // the component has to be 0 instead of an infinity or a NaN.
    EXPECT_EQ(0.0f, l.spotDirection[3]) << "w of the position is 0";
    // Filled with 9 so that a getter writing a fourth value, the internal component, would be
    // noticed.
    GLfloat got[4] = {9, 9, 9, 9};
    zvStateGetLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, got);
    expectNear4(eye, got, 3, "GetLightfv");
    EXPECT_EQ(9.0f, got[3]) << "three values returned";

    // Rotation about y by 90 degrees: (x, y, z) -> (z, y, -x).
    zvMatrixInit(mv);
    zvMatrixRotate(mv, 90, 0, 1, 0);
    const GLfloat local[4] = {1, 2, 3, 2};
    zvStateLightfv(GL_LIGHT4, GL_POSITION, local);
    const GLfloat d2[3] = {0, 0, -1};
    // The direction is set after the position because its fourth component needs the position. In
    // eye space the position is (3, 2, -1, 2) and the direction (-1, 0, 0), so p . d is -3 and
    // -(-3) / 2 gives 1.5.
    zvStateLightfv(GL_LIGHT4, GL_SPOT_DIRECTION, d2);
    const GLfloat eye2[3] = {-1, 0, 0};
    expectNear4(eye2, a->lighting.light[4].spotDirection, 3, "rotated");
    EXPECT_NEAR(1.5f, a->lighting.light[4].spotDirection[3], 1e-6f) << "-(p . d) / w";
}

// ---------------------------------------------------------------------------
// Colour material: the tracked material takes the colour the per-vertex
// stage last recorded, once recovery has brought it in.

TEST_F(LightingTest, ColorMaterialRecovery)
{
    // Zero-initialised so that the one slot filled in below is the only one with a colour to
    // recover. The slot holds an address and not the values, so the colour array has to stay alive
    // until the recovery has read it.
    ZVCurrentPointerTable t{};
    const GLfloat color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    t.slot[ZV_CP_SLOT_COLOR_4F] = reinterpret_cast<uintptr_t>(color);
    zvStateSetCurrentPointers(a, &t);
    zvStateCurrentRecover();
    ASSERT_EQ(0.75f, a->current.vertexAttrib[ZV_ATTRIB_COLOR0][2]);

    // Disabled: nothing happens, the flush is kept.
    flushes = 0;
    zvStateFlushFunc(countFlush);
    // Sets the tracked face and property ahead of the snapshot, so that this change is not counted
    // against the recovery. As it uses up the flush, the callback is installed again before the
    // recovery is tried.
    zvStateColorMaterial(GL_BACK, GL_EMISSION);  // runs the flush
    zvStateFlushFunc(countFlush);
    LightingSnapshot before = LightingSnapshot::of(a);
    zvStateColorMaterialRecover();
    EXPECT_TRUE(before == LightingSnapshot::of(a));
    EXPECT_NE(nullptr, a->flushFunc);

    // Enabled: the flush is dropped, not run, and the back emission tracks.
    a->lighting.colorMaterial = GL_TRUE;
    flushes = 0;
    // Clears the marks left by earlier calls, so the check of the mask below proves that the
    // recovery itself marked the material.
    zvBitsClearDirty(stateBits->lighting.material, a->bitId);
    zvStateColorMaterialRecover();
    EXPECT_EQ(0, flushes);
    EXPECT_EQ(nullptr, a->flushFunc);
    expectNear4(color, a->lighting.emission[ZV_MATERIAL_BACK], 4, "back emission");
    // The front face keeps its default emission, because only GL_BACK is tracked.
    const GLfloat black[4] = {0, 0, 0, 1};
    expectNear4(black, a->lighting.emission[ZV_MATERIAL_FRONT], 4, "front emission");
    EXPECT_TRUE(zvtestAllBut(stateBits->lighting.material, a->id));

    // Ambient and diffuse of both faces at once.
    zvStateColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    // The recovery does not need a new colour: it copies the one already current into whatever
    // face and property are tracked at this moment.
    zvStateColorMaterialRecover();
    for (int f = 0; f < 2; f++) {
        expectNear4(color, a->lighting.ambient[f], 4, "ambient");
        expectNear4(color, a->lighting.diffuse[f], 4, "diffuse");
    }
    // Between Begin and End the material setter still takes it.
    zvStateColorMaterial(GL_FRONT, GL_SPECULAR);
    // Recovery goes through even here because a material, unlike the other lighting setters, may
    // change between Begin and End.
    a->current.insideBeginEnd = GL_TRUE;
    zvStateColorMaterialRecover();
    a->current.insideBeginEnd = GL_FALSE;
    expectNear4(color, a->lighting.specular[ZV_MATERIAL_FRONT], 4, "specular");
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
}

// While colour material is on, the properties it names keep the current
// colour: set with the colour, with a new face and mode, against a material
// call, and before a switch reads them when the enable came from elsewhere.
TEST_F(LightingTest, MaterialsFollowTheColourWhileColourMaterialIsOn)
{
    // Distinct colours are used in each step, so a property holding the wrong one shows which step
    // failed to update it or updated it by mistake.
    const GLfloat red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
    const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    ZVLightingState &l = a->lighting;

    // Off: the colour leaves the material alone and marks no material.
    zvStateColor4fv(red);
    expectNear4(diffuse, l.diffuse[ZV_MATERIAL_FRONT], 4, "off");
    EXPECT_FALSE(zvBitsTest(stateBits->lighting.material, b->id));

    // The tracked face and mode are still the defaults, both faces with ambient and diffuse, which
    // is why the loop below expects the colour in all four places.
    l.colorMaterial = GL_TRUE;
    zvStateColor4fv(green);
    for (int f = 0; f < 2; f++) {
        expectNear4(green, l.ambient[f], 4, "ambient");
        expectNear4(green, l.diffuse[f], 4, "diffuse");
    }
    EXPECT_TRUE(zvtestAllBut(stateBits->lighting.material, a->id));

    // A material call for a tracked property keeps the colour; the others
    // take their values.
    zvStateMaterialfv(GL_FRONT, GL_DIFFUSE, blue);
    // Same call, face and colour as the line before, but for a property that is not tracked. Only
    // this one may turn blue.
    zvStateMaterialfv(GL_FRONT, GL_SPECULAR, blue);
    expectNear4(green, l.diffuse[ZV_MATERIAL_FRONT], 4, "tracked diffuse");
    expectNear4(blue, l.specular[ZV_MATERIAL_FRONT], 4, "specular");

    // A new face and mode take the colour at once; the old ones keep theirs.
    zvStateColorMaterial(GL_BACK, GL_SPECULAR);
    expectNear4(green, l.specular[ZV_MATERIAL_BACK], 4, "back specular");
    zvStateColor4fv(red);
    expectNear4(red, l.specular[ZV_MATERIAL_BACK], 4, "back specular, red");
    // Back diffuse stopped being tracked when the mode changed to GL_SPECULAR, so it stays green
    // while the tracked specular turns red.
    expectNear4(green, l.diffuse[ZV_MATERIAL_BACK], 4, "back diffuse");
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());

    // b's enable set behind the setters' back (the generic enable): the
    // switch gives b's material its colour and sends it.
    zvStateSetCurrent(b);
    // Writing the field directly bypasses the code that would bring the colour into the material
    // at once. The switch therefore has to do it before it compares materials, or it would send
    // b's old defaults.
    b->lighting.colorMaterial = GL_TRUE;
    zvStateMark(stateBits->lighting.enable, stateBits->lighting.dirty, b);
    // Drops what was recorded so far, so the counts below cover the switch alone.
    rec.clear();
    zvStateSwitchContext(a, b);
    const GLfloat white[4] = {1, 1, 1, 1};
    // The default ambient is 0.2, so finding white here shows that the recovery ran on b. White is
    // b's own current colour, not the red that is current in a.
    expectNear4(white, b->lighting.ambient[ZV_MATERIAL_FRONT], 4, "b's ambient");
    // Sent once because a ended up with GL_BACK and GL_SPECULAR, while b still has the default
    // face and mode.
    EXPECT_EQ(1u, rec.count(ZV_SLOT_ColorMaterial));
    // Ambient and diffuse of both faces (a's green, b's white) and a's
    // specular of both faces.
    EXPECT_EQ(6u, rec.count(ZV_SLOT_Materialfv));
}

// ---------------------------------------------------------------------------
// Diff and switch on the recording table.

namespace {

// The target's matrix mode is the modelview: the bracket selects no mode.
const char *const kBracketOpen[] = {"PushMatrix()", "LoadIdentity()"};
const char *const kBracketClose[] = {"PopMatrix()"};

// Builds the expected calls for values that are already in eye space. GL transforms a light
// position by the modelview when it is set, so sending a stored one under any modelview but the
// identity would transform it twice.
Texts bracketed(std::initializer_list<const char *> calls)
{
    Texts t(std::begin(kBracketOpen), std::end(kBracketOpen));
    t.insert(t.end(), calls.begin(), calls.end());
    t.insert(t.end(), std::begin(kBracketClose), std::end(kBracketClose));
    return t;
}

}  // namespace

// Follows one changed value through a diff: b's translation by 1 turns x = 1 into 2 when it is
// set, the diff sends (2, 2, 3, 1) under the identity, copies it into a and clears a's bits. With
// the bits gone, the second diff has nothing to visit.
TEST_F(LightingTest, DiffSendsOneLightsPositionUnderTheBracket)
{
    zvStateSetCurrent(b);
    zvMatrixTranslate(b->transform.modelViewStack.top, 1, 0, 0);
    const GLfloat p[4] = {1, 2, 3, 1};
    zvStateLightfv(GL_LIGHT3, GL_POSITION, p);
    zvStateDiffContext(a, b);
    EXPECT_EQ(bracketed({"Lightfv(0x4003,0x1203,2,2,3,1)"}), rec.texts());
    EXPECT_EQ(2.0f, a->lighting.light[3].position[0]);
    EXPECT_FALSE(zvBitsAny(stateBits->lighting.light[3].dirty, a->bitId));
    EXPECT_FALSE(zvBitsAny(stateBits->lighting.light[3].position, a->bitId));
    EXPECT_FALSE(zvBitsAny(stateBits->lighting.dirty, a->bitId));

    rec.clear();
    zvStateDiffContext(a, b);
    EXPECT_TRUE(rec.texts().empty());
}

// Changes something in each part of the group and then checks the exact call sequence. The order
// comes from the diff and not from the setters: the cutoff is set before the direction here but is
// sent after it.
TEST_F(LightingTest, DiffOfEveryMemberInOrder)
{
    zvStateSetCurrent(b);
    const GLfloat c[4] = {0.5f, 0.25f, 0.125f, 1};
    zvStateColorMaterial(GL_FRONT, GL_DIFFUSE);
    b->lighting.lighting = GL_TRUE;
    b->lighting.colorSumEXT = GL_TRUE;
    // Fields written directly, without a setter, have to be marked by hand, or the diff would pass
    // over them.
    zvStateMark(stateBits->lighting.enable, stateBits->lighting.dirty, b);
    zvStateShadeModel(GL_FLAT);
    zvStateLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
    zvStateLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    zvStateLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    zvStateLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL_EXT, GL_SEPARATE_SPECULAR_COLOR_EXT);
    zvStateMaterialfv(GL_BACK, GL_AMBIENT, c);
    zvStateMaterialfv(GL_FRONT, GL_EMISSION, c);
    zvStateMaterialf(GL_BACK, GL_SHININESS, 5);
    const GLint idx[3] = {7, 8, 9};
    zvStateMaterialiv(GL_FRONT_AND_BACK, GL_COLOR_INDEXES, idx);  // never sent
    b->lighting.light[6].enable = GL_TRUE;
    zvStateMark(stateBits->lighting.light[6].enable, stateBits->lighting.light[6].dirty, b);
    zvStateLightfv(GL_LIGHT6, GL_SPECULAR, c);
    zvStateLightf(GL_LIGHT6, GL_LINEAR_ATTENUATION, 2);
    const GLfloat p[4] = {0, 0, 2, 1};
    zvStateLightfv(GL_LIGHT6, GL_POSITION, p);
    zvStateLightf(GL_LIGHT6, GL_SPOT_CUTOFF, 45);
    const GLfloat d[3] = {0, 1, 0};
    zvStateLightfv(GL_LIGHT6, GL_SPOT_DIRECTION, d);
    zvStateLightf(GL_LIGHT7, GL_SPOT_EXPONENT, 3);  // outside the bracket's reach

    zvStateDiffContext(a, b);
    // Only the faces that differ are sent, such as back ambient (0x405) without front. The bracket
    // opens at the first eye-space value and closes after the last light, so light 7's exponent is
    // sent between the push and the pop although it does not depend on the modelview.
    const Texts want = {
        "ColorMaterial(0x404,0x1201)",
        "Enable(0xb50)",
        "Enable(0x8458)",
        "ShadeModel(0x1d00)",
        "LightModelfv(0xb53,0.5,0.25,0.125,1)",
        "LightModeli(0xb51,1)",
        "LightModeli(0xb52,1)",
        "LightModeli(0x81f8,33274)",
        "Materialfv(0x405,0x1200,0.5,0.25,0.125,1)",
        "Materialfv(0x404,0x1600,0.5,0.25,0.125,1)",
        "Materialf(0x405,0x1601,5)",
        "Enable(0x4006)",
        "Lightfv(0x4006,0x1202,0.5,0.25,0.125,1)",
        "Lightf(0x4006,0x1208,2)",
        "PushMatrix()",
        "LoadIdentity()",
        "Lightfv(0x4006,0x1203,0,0,2,1)",
        "Lightfv(0x4006,0x1204,0,1,0)",
        "Lightf(0x4006,0x1206,45)",
        "Lightf(0x4007,0x1205,3)",
        "PopMatrix()",
    };
    EXPECT_EQ(want, rec.texts());
    // The mirror now holds the target's values, indexes aside.
    EXPECT_EQ(GLenum(GL_FLAT), a->lighting.shadeModel);
    // A diff writes what it sends into its first argument, so a now agrees with b in these fields.
    // What is never sent has to stay as it was.
    const ZVLight &mirror = a->lighting.light[6], &target = b->lighting.light[6];
    EXPECT_EQ(0, std::memcmp(mirror.position, target.position, sizeof target.position));
    EXPECT_EQ(0, std::memcmp(mirror.spotDirection, target.spotDirection, sizeof target.spotDirection));
    // The default object position has z = 1 and b's has z = 2, so a result of 0 means that a kept
    // its own.
    EXPECT_EQ(0.0f, mirror.objectPosition[2] - 1.0f) << "objectPosition is not sent, so not copied";
    EXPECT_EQ(0, a->lighting.indexes[ZV_MATERIAL_FRONT][0]);

    // A second diff must be silent. If a value had been sent but not copied, or its bit not
    // cleared, it could show up again here.
    rec.clear();
    zvStateDiffContext(a, b);
    EXPECT_TRUE(rec.texts().empty());
}

TEST_F(LightingTest, IndexesAloneSendNothing)
{
    // The values 3, 4, 5 differ from the defaults 0, 1, 1, so the silence below is not due to
    // equal values; it holds for both the diff and the switch.
    zvStateSetCurrent(b);
    const GLfloat idx[3] = {3, 4, 5};
    zvStateMaterialfv(GL_FRONT, GL_COLOR_INDEXES, idx);
    zvStateDiffContext(a, b);
    zvStateSwitchContext(a, b);
    EXPECT_TRUE(rec.texts().empty());
}

// Shows how a switch differs from a diff: it sends the target's values but leaves the source's
// stored ones alone, and it marks the other contexts, since the real state has changed under them.
// That mark is what makes the way back to a send a's value again.
TEST_F(LightingTest, SwitchRefillsTheLightAndTheGroup)
{
    zvStateSetCurrent(a);
    const GLfloat c[4] = {0.5f, 0.5f, 0.5f, 1};
    zvStateLightfv(GL_LIGHT2, GL_DIFFUSE, c);  // marks b
    zvStateSwitchContext(a, b);
    // b never set this light, so what goes out is its default diffuse colour, black with alpha 1.
    EXPECT_EQ(Texts{"Lightfv(0x4002,0x1201,0,0,0,1)"}, rec.texts());
    EXPECT_EQ(0.5f, a->lighting.light[2].diffuse[0]) << "the switch leaves from alone";
    const ZVLightBits &lb = stateBits->lighting.light[2];
    EXPECT_TRUE(zvtestAllBut(lb.diffuse, b->id));
    EXPECT_TRUE(zvtestAllBut(lb.dirty, b->id));
    EXPECT_TRUE(zvtestAllBut(stateBits->lighting.dirty, b->id));

    // Back to a: its own value goes out again.
    rec.clear();
    zvStateSwitchContext(b, a);
    EXPECT_EQ(Texts{"Lightfv(0x4002,0x1201,0.5,0.5,0.5,1)"}, rec.texts());
    rec.clear();
    // The switch before this one used up a's bits, so repeating it finds nothing marked.
    zvStateSwitchContext(b, a);
    EXPECT_TRUE(rec.texts().empty());
}

TEST_F(LightingTest, BracketOnlyForEyeSpaceValues)
{
    // Exponent, cutoff and attenuation need no identity modelview.
    zvStateSetCurrent(b);
    zvStateLightf(GL_LIGHT1, GL_SPOT_EXPONENT, 4);
    zvStateLightf(GL_LIGHT1, GL_CONSTANT_ATTENUATION, 2);
    zvStateDiffContext(a, b);
    // The attenuation goes first although it was set last, and no matrix call appears, because
    // neither value depends on the modelview.
    EXPECT_EQ((Texts{"Lightf(0x4001,0x1207,2)", "Lightf(0x4001,0x1205,4)"}), rec.texts());

    // Set again to the same value: the member is visited, nothing differs,
    // nothing is sent, the bracket included.
    rec.clear();
    zvStateSetCurrent(a);
    // This is the default position, and under an identity modelview it transforms to itself. The
    // setter still marks b, so the switch has to compare the values and may open the bracket only
    // once it has found a difference.
    const GLfloat same[4] = {0, 0, 1, 0};
    zvStateLightfv(GL_LIGHT0, GL_POSITION, same);
    zvStateSwitchContext(a, b);
    EXPECT_TRUE(rec.texts().empty());

    // Positions of several lights share one bracket, which restores the
    // target's matrix mode.
    rec.clear();
    zvStateSetCurrent(b);
    const GLfloat p[4] = {1, 1, 1, 1};
    zvStateLightfv(GL_LIGHT0, GL_POSITION, p);
    zvStateLightfv(GL_LIGHT5, GL_POSITION, p);
    // With the projection selected, the bracket has to choose the modelview (0x1700) before it
    // pushes and go back to 0x1701 after the pop. Without the first step it would push and replace
    // the projection matrix instead.
    b->transform.matrixMode = GL_PROJECTION;
    zvStateDiffContext(a, b);
    const Texts want = {"MatrixMode(0x1700)", "PushMatrix()", "LoadIdentity()", "Lightfv(0x4000,0x1203,1,1,1,1)",
                        "Lightfv(0x4005,0x1203,1,1,1,1)", "PopMatrix()", "MatrixMode(0x1701)"};
    EXPECT_EQ(want, rec.texts());
}

// With the real modelview stack full there is no room for a push: the
// identity is loaded in place and the modelview top loaded back.
TEST_F(LightingTest, FullModelviewStackGoesWithoutPush)
{
    GLfloat loaded[16] = {};
    // The recorded argument is only a pointer, so the hook copies the sixteen floats while the
    // call is running, for comparison afterwards.
    rec.setHook(ZV_SLOT_LoadMatrixf, [&](const zvtest::RecordedCall &c) {
        std::memcpy(loaded, reinterpret_cast<const GLfloat *>(c.args[0].asPointer()), sizeof loaded);
    });
    // A full stack on either side must rule out the push, so both rounds expect the same three
    // calls.
    for (ZVContext *full : {a, b}) {
        SCOPED_TRACE(full == a ? "mirror full" : "target full");
        ZVMatrixStack &s = full->transform.modelViewStack;
        // Storage is reserved up to the last level before depth and top are moved there by hand.
        // The top is worked out afterwards from the stack pointer as it then stands, and its
        // matrix is initialised because nothing has been pushed into it.
        ASSERT_TRUE(zvStateMatrixStackReserve(&s, s.maxDepth - 1));
        s.depth = s.maxDepth - 1;
        s.top = s.stack + s.depth;
        zvMatrixInit(s.top);
        // Gives b a modelview that differs from the identity, so that loading back the wrong
        // matrix would be noticed. In the second round this is the top level just initialised
        // above.
        zvMatrixTranslate(b->transform.modelViewStack.top, 3, 0, 0);
        zvStateSetCurrent(b);
        // With w = 0 the translation has no effect on the position, so the matrix is changed
        // without disturbing the light value.
        const GLfloat p[4] = {0, 1, 0, 0};
        zvStateLightfv(GL_LIGHT4, GL_POSITION, p);
        rec.clear();
        zvStateDiffContext(a, b);
        Texts names;
        // Only the names are compared, since the matrix argument is an address; its contents are
        // checked through the copy made by the hook.
        for (const auto &c : rec.calls())
            names.push_back(c.name);
        EXPECT_EQ((Texts{"LoadIdentity", "Lightfv", "LoadMatrixf"}), names);
        GLfloat want[16];
        zvMatrixGetFloats(want, b->transform.modelViewStack.top);
        EXPECT_EQ(0, std::memcmp(want, loaded, sizeof want)) << "the target's modelview is loaded back";
        // Puts the stack back to its first level, both modelviews to the identity and light 4 to
        // its default, then diffs once more so that a and b agree. The second round would
        // otherwise start with leftovers of the first.
        s.depth = 0;
        s.top = s.stack;
        zvMatrixInit(b->transform.modelViewStack.top);
        zvMatrixInit(a->transform.modelViewStack.top);
        const GLfloat reset[4] = {0, 0, 1, 0};
        zvStateLightfv(GL_LIGHT4, GL_POSITION, reset);
        zvStateDiffContext(a, b);
    }
}

// Every light is one pass over the same description: light 7 alone.
TEST_F(LightingTest, LastLightAloneAndNoBitsNoCalls)
{
    // Run before anything is set, this shows that a fresh pair has nothing pending, so the calls
    // recorded below come from light 7 alone.
    zvStateDiffContext(a, b);
    zvStateSwitchContext(a, b);
    EXPECT_TRUE(rec.texts().empty());
    zvStateSetCurrent(b);
    b->lighting.light[7].enable = GL_TRUE;
    zvStateMark(stateBits->lighting.light[7].enable, stateBits->lighting.light[7].dirty, b);
    zvStateLightf(GL_LIGHT7, GL_QUADRATIC_ATTENUATION, 0.5f);
    zvStateDiffContext(a, b);
    // Light 7 is the last record, so a loop over the lights that stops one short would send
    // nothing here.
    EXPECT_EQ((Texts{"Enable(0x4007)", "Lightf(0x4007,0x1209,0.5)"}), rec.texts());
    for (int i = 0; i < ZV_MAX_LIGHTS; i++)
        EXPECT_FALSE(zvBitsAny(stateBits->lighting.light[i].dirty, a->bitId)) << i;
}
