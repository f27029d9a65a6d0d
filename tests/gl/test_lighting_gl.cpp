// The lighting group switched and diffed into Mesa: every light, the light
// model, both faces of the material and colour material compared with
// Mesa's own answers, the calls a switch sends, and a lit scene rendered
// after a switch against the same scene set directly on Mesa.
#include "copy_list.h"
#include "mesa_diff_test.h"
#include "mesa_gl.h"
#include "scene.h"
#include "zv_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

using Vec4 = std::array<GLfloat, 4>;

// Everything a test sets in a context: distinct for each seed.
struct LightValues {
    bool enable;
    Vec4 ambient, diffuse, specular, position, spotDirection;
    GLfloat spotExponent, spotCutoff, constant, linear, quadratic;
};

struct LightingValues {
    bool lighting, colorSum, twoSide, localViewer, separateSpecular, flat;
    bool colorMaterial;
    GLenum colorMaterialFace, colorMaterialMode;
    Vec4 color;  // the current colour that colour material tracks
    Vec4 modelAmbient;
    Vec4 ambient[2], diffuse[2], specular[2], emission[2];
    GLfloat shininess[2];
    ZVmatrix modelview;  // positions and directions are given under it
    LightValues light[ZV_MAX_LIGHTS];
};

Vec4 vec(GLfloat a, GLfloat b, GLfloat c, GLfloat d) { return {a, b, c, d}; }

LightingValues makeValues(int seed)
{
    LightingValues v{};
    const bool odd = seed % 2 != 0;
    const GLfloat s = 0.05f * static_cast<GLfloat>(seed);
    v.lighting = odd;
    v.colorSum = !odd;
    v.twoSide = odd;
    v.localViewer = !odd;
    v.separateSpecular = odd;
    v.flat = !odd;
    v.colorMaterial = !odd;
    v.colorMaterialFace = odd ? GL_FRONT : GL_BACK;
    v.colorMaterialMode = odd ? GL_DIFFUSE : GL_SPECULAR;
    v.color = vec(0.3f + s, 0.6f - s, 0.9f - s, 1.0f);
    v.modelAmbient = vec(0.1f + s, 0.15f, 0.2f - s, 1.0f);
    for (int f = 0; f < 2; f++) {
        const GLfloat t = s + 0.02f * static_cast<GLfloat>(f);
        v.ambient[f] = vec(0.2f + t, 0.1f, 0.3f - t, 1.0f);
        v.diffuse[f] = vec(0.7f - t, 0.5f + t, 0.2f, 0.9f - t);
        v.specular[f] = vec(0.4f + t, 0.4f, 0.6f - t, 1.0f);
        v.emission[f] = vec(0.05f + t, 0.0f, 0.02f + t, 1.0f);
        v.shininess[f] = 10.0f + 7.0f * static_cast<GLfloat>(seed) + static_cast<GLfloat>(f);
    }
    zvMatrixInit(&v.modelview);
    zvMatrixTranslate(&v.modelview, 0.5f * static_cast<GLfloat>(seed), -0.25f, 0.75f);
    zvMatrixRotate(&v.modelview, 20.0f * static_cast<GLfloat>(seed), 0.3f, 1.0f, 0.2f);
    for (int i = 0; i < ZV_MAX_LIGHTS; i++) {
        LightValues &l = v.light[i];
        const GLfloat u = s + 0.01f * static_cast<GLfloat>(i);
        l.enable = (i + seed) % 2 == 0;
        l.ambient = vec(0.05f + u, 0.02f, 0.04f, 1.0f);
        l.diffuse = vec(0.5f + u, 0.4f - u, 0.3f, 1.0f);
        l.specular = vec(0.2f, 0.3f + u, 0.4f, 1.0f);
        // Point lights and directional ones.
        l.position = vec(0.5f - u, 1.0f + u, 2.0f, i % 3 == 0 ? 0.0f : 1.0f);
        l.spotDirection = vec(-0.2f + u, -0.5f, -1.0f, 0.0f);
        l.spotExponent = 2.0f + static_cast<GLfloat>(i + seed);
        l.spotCutoff = i % 4 == 3 && odd ? 180.0f : 30.0f + 3.0f * static_cast<GLfloat>(i) + static_cast<GLfloat>(seed);
        l.constant = 1.0f + u;
        l.linear = 0.1f * u;
        l.quadratic = 0.01f + 0.01f * u;
    }
    return v;
}

// The enables live in the record; the generic Enable of another module
// sets them, here set by hand with their bits.
void setFlag(ZVContext *c, GLboolean *flag, bool value, uint32_t *member, uint32_t *dirty)
{
    *flag = value;
    zvStateMark(member, dirty, c);
    zvBitsDirty(stateBits->lighting.dirty, c->negBitId);
}

// Applies the values to the tracker's context `c` (current) and, when
// `direct` is set, sends the same calls straight to that GL.
void applyValues(ZVContext *c, const LightingValues &v, const ZVDispatchTable *direct)
{
    auto enable = [&](GLenum cap, bool on) {
        if (direct)
            (on ? direct->Enable : direct->Disable)(cap);
    };
    ZVLightingBits &lb = stateBits->lighting;
    if (c) {
        setFlag(c, &c->lighting.lighting, v.lighting, lb.enable, lb.dirty);
        setFlag(c, &c->lighting.colorSumEXT, v.colorSum, lb.enable, lb.dirty);
    }
    enable(GL_LIGHTING, v.lighting);
    enable(GL_COLOR_SUM_EXT, v.colorSum);

#define ZV_BOTH(Name, ...)                 \
    do {                                   \
        if (c)                             \
            zvState##Name(__VA_ARGS__);    \
        if (direct)                        \
            direct->Name(__VA_ARGS__);     \
    } while (0)

    ZV_BOTH(ShadeModel, v.flat ? GL_FLAT : GL_SMOOTH);
    ZV_BOTH(LightModelfv, GL_LIGHT_MODEL_AMBIENT, v.modelAmbient.data());
    ZV_BOTH(LightModeli, GL_LIGHT_MODEL_TWO_SIDE, v.twoSide);
    ZV_BOTH(LightModelf, GL_LIGHT_MODEL_LOCAL_VIEWER, v.localViewer ? 1.0f : 0.0f);
    ZV_BOTH(LightModeli, GL_LIGHT_MODEL_COLOR_CONTROL, v.separateSpecular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
    for (int f = 0; f < 2; f++) {
        const GLenum face = f ? GL_BACK : GL_FRONT;
        ZV_BOTH(Materialfv, face, GL_AMBIENT, v.ambient[f].data());
        ZV_BOTH(Materialfv, face, GL_DIFFUSE, v.diffuse[f].data());
        ZV_BOTH(Materialfv, face, GL_SPECULAR, v.specular[f].data());
        ZV_BOTH(Materialfv, face, GL_EMISSION, v.emission[f].data());
        ZV_BOTH(Materialf, face, GL_SHININESS, v.shininess[f]);
    }
    GLfloat m[16];
    zvMatrixGetFloats(m, &v.modelview);
    if (c)
        *c->transform.modelViewStack.top = v.modelview;
    if (direct) {
        direct->MatrixMode(GL_MODELVIEW);
        direct->LoadMatrixf(m);
    }
    for (int i = 0; i < ZV_MAX_LIGHTS; i++) {
        const LightValues &l = v.light[i];
        const GLenum n = GL_LIGHT0 + static_cast<GLenum>(i);
        if (c)
            setFlag(c, &c->lighting.light[i].enable, l.enable, lb.light[i].enable, lb.light[i].dirty);
        enable(n, l.enable);
        ZV_BOTH(Lightfv, n, GL_AMBIENT, l.ambient.data());
        ZV_BOTH(Lightfv, n, GL_DIFFUSE, l.diffuse.data());
        ZV_BOTH(Lightfv, n, GL_SPECULAR, l.specular.data());
        ZV_BOTH(Lightfv, n, GL_POSITION, l.position.data());
        ZV_BOTH(Lightfv, n, GL_SPOT_DIRECTION, l.spotDirection.data());
        ZV_BOTH(Lightf, n, GL_SPOT_EXPONENT, l.spotExponent);
        ZV_BOTH(Lighti, n, GL_SPOT_CUTOFF, static_cast<GLint>(l.spotCutoff));
        ZV_BOTH(Lightf, n, GL_CONSTANT_ATTENUATION, l.constant);
        ZV_BOTH(Lightf, n, GL_LINEAR_ATTENUATION, l.linear);
        ZV_BOTH(Lightf, n, GL_QUADRATIC_ATTENUATION, l.quadratic);
    }
    if (c)
        zvMatrixInit(c->transform.modelViewStack.top);
    if (direct)
        direct->LoadIdentity();

    // Colour material last: the tracked material takes the current colour
    // (Mesa stores it when a colour arrives while tracking is on).
    ZV_BOTH(ColorMaterial, v.colorMaterialFace, v.colorMaterialMode);
    if (c)
        setFlag(c, &c->lighting.colorMaterial, v.colorMaterial, lb.enable, lb.dirty);
    enable(GL_COLOR_MATERIAL, v.colorMaterial);
    ZV_BOTH(Color4fv, v.color.data());
    if (c)
        zvStateColorMaterialRecover();
#undef ZV_BOTH
}

class LightingGL : public MesaDiffTest {
protected:

    void expectValues(const GLfloat *want, const GLfloat *got, int n, const std::string &what)
    {
        for (int k = 0; k < n; k++)
            EXPECT_EQ(want[k], got[k]) << what << " [" << k << "]";
    }

    // What Mesa holds equals the context's lighting record, member by member.
    void expectMesaHolds(const ZVContext *c)
    {
        const ZVLightingState &l = c->lighting;
        const ZVDispatchTable &m = mesa;
        GLfloat f[4];
        GLint i = 0;
        for (int n = 0; n < ZV_MAX_LIGHTS; n++) {
            const ZVLight &lt = l.light[n];
            const GLenum light = GL_LIGHT0 + static_cast<GLenum>(n);
            const std::string name = "light " + std::to_string(n);
            EXPECT_EQ(lt.enable != 0, m.IsEnabled(light) != 0) << name;
            struct Query {
                GLenum pname;
                const GLfloat *values;
                int count;
            };
            const Query queries[] = {
                {GL_AMBIENT, lt.ambient, 4},
                {GL_DIFFUSE, lt.diffuse, 4},
                {GL_SPECULAR, lt.specular, 4},
                {GL_POSITION, lt.position, 4},
                {GL_SPOT_DIRECTION, lt.spotDirection, 3},
                {GL_SPOT_EXPONENT, &lt.spotExponent, 1},
                {GL_SPOT_CUTOFF, &lt.spotCutoff, 1},
                {GL_CONSTANT_ATTENUATION, &lt.constantAttenuation, 1},
                {GL_LINEAR_ATTENUATION, &lt.linearAttenuation, 1},
                {GL_QUADRATIC_ATTENUATION, &lt.quadraticAttenuation, 1},
            };
            for (const Query &q : queries) {
                m.GetLightfv(light, q.pname, f);
                expectValues(q.values, f, q.count, name + " pname " + std::to_string(q.pname));
            }
        }
        for (int s = 0; s < 2; s++) {
            const GLenum face = s ? GL_BACK : GL_FRONT;
            const std::string name = s ? "back " : "front ";
            m.GetMaterialfv(face, GL_AMBIENT, f);
            expectValues(l.ambient[s], f, 4, name + "ambient");
            m.GetMaterialfv(face, GL_DIFFUSE, f);
            expectValues(l.diffuse[s], f, 4, name + "diffuse");
            m.GetMaterialfv(face, GL_SPECULAR, f);
            expectValues(l.specular[s], f, 4, name + "specular");
            m.GetMaterialfv(face, GL_EMISSION, f);
            expectValues(l.emission[s], f, 4, name + "emission");
            m.GetMaterialfv(face, GL_SHININESS, f);
            expectValues(&l.shininess[s], f, 1, name + "shininess");
        }
        m.GetFloatv(GL_LIGHT_MODEL_AMBIENT, f);
        expectValues(l.lightModelAmbient, f, 4, "light model ambient");
        m.GetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &i);
        EXPECT_EQ(l.lightModelLocalViewer != 0, i != 0);
        m.GetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &i);
        EXPECT_EQ(l.lightModelTwoSide != 0, i != 0);
        m.GetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL, &i);
        EXPECT_EQ(static_cast<GLint>(l.lightModelColorControlEXT), i);
        m.GetIntegerv(GL_SHADE_MODEL, &i);
        EXPECT_EQ(static_cast<GLint>(l.shadeModel), i);
        m.GetIntegerv(GL_COLOR_MATERIAL_FACE, &i);
        EXPECT_EQ(static_cast<GLint>(l.colorMaterialFace), i);
        m.GetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &i);
        EXPECT_EQ(static_cast<GLint>(l.colorMaterialMode), i);
        EXPECT_EQ(l.lighting != 0, m.IsEnabled(GL_LIGHTING) != 0);
        EXPECT_EQ(l.colorMaterial != 0, m.IsEnabled(GL_COLOR_MATERIAL) != 0);
        EXPECT_EQ(l.colorSumEXT != 0, m.IsEnabled(GL_COLOR_SUM_EXT) != 0);
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    }

    // The bracket's calls and all others of a switch.
    std::string callList() const
    {
        std::string out;
        for (int slot = 0; slot < ZV_SLOT_COUNT; slot++)
            if (counting.count(slot))
                out += std::string(zvDispatchSlotName(slot)) + "=" + std::to_string(counting.count(slot)) + " ";
        return out;
    }

    // Calls of the slots the lighting group uses, the bracket's included.
    unsigned long lightingCalls() const
    {
        unsigned long n = bracketCalls();
        for (int slot : {ZV_SLOT_Enable, ZV_SLOT_Disable, ZV_SLOT_ColorMaterial, ZV_SLOT_ShadeModel,
                         ZV_SLOT_LightModelfv, ZV_SLOT_LightModeli, ZV_SLOT_Materialfv, ZV_SLOT_Materialf,
                         ZV_SLOT_Lightfv, ZV_SLOT_Lightf})
            n += counting.count(slot);
        return n;
    }

    unsigned long bracketCalls() const
    {
        return counting.count(ZV_SLOT_MatrixMode) + counting.count(ZV_SLOT_PushMatrix) +
               counting.count(ZV_SLOT_PopMatrix) + counting.count(ZV_SLOT_LoadIdentity) +
               counting.count(ZV_SLOT_LoadMatrixf);
    }

};

// Calls of a switch between two contexts that differ in every member: the
// group's own members (five), then eleven per light.
constexpr unsigned long kEveryMemberCalls = 1 + 3 + 1 + 4 + 10 + ZV_MAX_LIGHTS * 11;
// The identity modelview around positions and directions: Push, LoadIdentity
// and Pop; the contexts' matrix mode is the modelview, so no mode is selected.
constexpr unsigned long kBracketCalls = 3;

}  // namespace

TEST_F(LightingGL, DiffMakesMesaAndTheMirrorEqualTo)
{
    ZVContext *mirror = mirrorContext();  // what Mesa holds
    ZVContext *a = mirrorContext();
    ZVContext *b = mirrorContext();
    expectMesaHolds(mirror);

    // The current colour stays white: the diff leaves colours to the
    // per-vertex stage, and the tracked material takes white.
    zvStateSetCurrent(a);
    LightingValues va = makeValues(1);
    va.color = vec(1, 1, 1, 1);
    applyValues(a, va, nullptr);
    zvStateDiffContext(mirror, a);
    expectMesaHolds(a);
    counting.reset();
    zvStateDiffContext(mirror, a);
    EXPECT_EQ(0u, counting.total());

    zvStateSetCurrent(b);
    LightingValues vb = makeValues(2);
    vb.color = vec(1, 1, 1, 1);
    applyValues(b, vb, nullptr);
    counting.reset();
    zvStateDiffContext(mirror, b);
    expectMesaHolds(b);
    EXPECT_EQ(kBracketCalls, bracketCalls());
    EXPECT_EQ(kEveryMemberCalls + kBracketCalls, lightingCalls()) << callList();
    expectMesaHolds(mirror);  // the mirror took every value it sent
}

// While a context is current its calls reach Mesa too; making another
// context current switches Mesa over.
TEST_F(LightingGL, SwitchBringsMesaToEachContext)
{
    ZVContext *a = mirrorContext();
    ZVContext *b = mirrorContext();
    zvStateMakeCurrent(a);
    applyValues(a, makeValues(3), &mesa);
    expectMesaHolds(a);

    zvStateMakeCurrent(b);  // b's defaults go out for all a changed
    expectMesaHolds(b);
    applyValues(b, makeValues(4), &mesa);
    expectMesaHolds(b);

    counting.reset();
    zvStateMakeCurrent(a);
    expectMesaHolds(a);
    // Every member differs: its calls, one bracket for the positions and
    // directions, and the current colour of the current group.
    EXPECT_EQ(kBracketCalls, bracketCalls());
    EXPECT_EQ(1u, counting.count(ZV_SLOT_Color4fv));
    EXPECT_EQ(kEveryMemberCalls + kBracketCalls, lightingCalls()) << callList();

    counting.reset();
    zvStateMakeCurrent(b);
    expectMesaHolds(b);
    EXPECT_EQ(kEveryMemberCalls + kBracketCalls, lightingCalls()) << callList();

    // The same switch again finds b up to date.
    counting.reset();
    zvStateSwitchContext(a, b);
    zvStateMakeCurrent(b);
    EXPECT_EQ(0u, counting.total());
    expectMesaHolds(b);
}

// Two contexts equal but for one member: a switch sends that member's call
// and nothing else (a position or direction brings the bracket with it).
TEST_F(LightingGL, OneDifferingMemberSendsItsCallAlone)
{
    ZVContext *a = mirrorContext();
    ZVContext *b = mirrorContext();
    const LightingValues v = makeValues(5);
    zvStateMakeCurrent(b);
    applyValues(b, v, &mesa);
    zvStateMakeCurrent(a);
    applyValues(a, v, &mesa);
    counting.reset();
    zvStateMakeCurrent(b);
    EXPECT_EQ(0u, lightingCalls()) << callList();

    // A change made while `from` is current reaches Mesa too; the switch
    // then sends `to`'s value of that member alone.
    struct Change {
        const char *what;
        void (*set)(const ZVDispatchTable &m);
        int slot;
        unsigned long bracket;
    };
    const Change changes[] = {
        {"light 5 diffuse",
         [](const ZVDispatchTable &m) {
             const GLfloat c[4] = {0.9f, 0.1f, 0.1f, 1};
             zvStateLightfv(GL_LIGHT5, GL_DIFFUSE, c);
             m.Lightfv(GL_LIGHT5, GL_DIFFUSE, c);
         },
         ZV_SLOT_Lightfv, 0},
        {"light 2 position",
         [](const ZVDispatchTable &m) {
             const GLfloat p[4] = {3, 2, 1, 1};
             zvStateLightfv(GL_LIGHT2, GL_POSITION, p);
             m.Lightfv(GL_LIGHT2, GL_POSITION, p);
         },
         ZV_SLOT_Lightfv, kBracketCalls},
        {"light 0 spot direction",
         [](const ZVDispatchTable &m) {
             const GLfloat d[3] = {0, -1, 0};
             zvStateLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, d);
             m.Lightfv(GL_LIGHT0, GL_SPOT_DIRECTION, d);
         },
         ZV_SLOT_Lightfv, kBracketCalls},
        {"light 7 cutoff",
         [](const ZVDispatchTable &m) {
             zvStateLightf(GL_LIGHT7, GL_SPOT_CUTOFF, 12);
             m.Lightf(GL_LIGHT7, GL_SPOT_CUTOFF, 12);
         },
         ZV_SLOT_Lightf, 0},
        {"back shininess",
         [](const ZVDispatchTable &m) {
             zvStateMaterialf(GL_BACK, GL_SHININESS, 99);
             m.Materialf(GL_BACK, GL_SHININESS, 99);
         },
         ZV_SLOT_Materialf, 0},
        {"two side",
         [](const ZVDispatchTable &m) {
             zvStateLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
             m.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
         },
         ZV_SLOT_LightModeli, 0},
        {"shade model",
         [](const ZVDispatchTable &m) {
             zvStateShadeModel(GL_FLAT);
             m.ShadeModel(GL_FLAT);
         },
         ZV_SLOT_ShadeModel, 0},
    };
    ZVContext *from = b, *to = a;
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        c.set(mesa);
        counting.reset();
        zvStateMakeCurrent(to);
        EXPECT_EQ(1u, counting.count(c.slot));
        EXPECT_EQ(c.bracket, bracketCalls());
        EXPECT_EQ(1u + c.bracket, lightingCalls()) << callList();
        expectMesaHolds(to);
        // The same change in `to`: the two are equal again, and a switch
        // either way finds nothing to send.
        c.set(mesa);
        counting.reset();
        zvStateMakeCurrent(from);
        zvStateMakeCurrent(to);
        zvStateMakeCurrent(from);
        EXPECT_EQ(0u, lightingCalls()) << callList();
        expectMesaHolds(from);
    }
}

// ---------------------------------------------------------------------------
// A lit scene: a grid of triangles with varying normals and colours, half of
// them facing away, drawn after a switch and drawn with the same state set
// straight on another Mesa context.

namespace {

void drawScene(const ZVDispatchTable &m)
{
    m.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    m.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m.MatrixMode(GL_PROJECTION);
    m.LoadIdentity();
    m.MatrixMode(GL_MODELVIEW);
    m.LoadIdentity();
    constexpr int kCells = 12;
    auto vertex = [&](int i, int j) {
        const GLfloat x = -1.0f + 2.0f * static_cast<GLfloat>(i) / kCells;
        const GLfloat y = -1.0f + 2.0f * static_cast<GLfloat>(j) / kCells;
        m.Color4f(0.5f + 0.5f * x, 0.5f - 0.5f * y, 0.25f + 0.25f * x * y, 1.0f);
        m.Normal3f(0.6f * x, 0.6f * y, 1.0f - 0.3f * (x * x + y * y));
        m.Vertex3f(x, y, -0.5f * x * y);
    };
    m.Begin(GL_TRIANGLES);
    for (int i = 0; i < kCells; i++)
        for (int j = 0; j < kCells; j++) {
            // Left half counter-clockwise (front), right half clockwise.
            const bool front = i < kCells / 2;
            vertex(i, j);
            front ? vertex(i + 1, j) : vertex(i, j + 1);
            front ? vertex(i, j + 1) : vertex(i + 1, j);
            vertex(i + 1, j);
            front ? vertex(i + 1, j + 1) : vertex(i, j + 1);
            front ? vertex(i, j + 1) : vertex(i + 1, j + 1);
        }
    m.End();
    m.Finish();
}

}  // namespace

TEST_F(LightingGL, LitSceneAfterASwitchEqualsTheSceneSetOnMesa)
{
    for (int variant = 0; variant < 2; variant++) {
        SCOPED_TRACE(variant ? "colour material on" : "colour material off");
        LightingValues scene = makeValues(7 + variant);
        scene.lighting = true;
        scene.twoSide = true;

        ZVContext *a = mirrorContext();
        ZVContext *b = mirrorContext();
        ASSERT_TRUE(gl.makeCurrent());
        // b takes the scene while current, a something else; then Mesa is
        // brought back to b by a switch.
        zvStateMakeCurrent(b);
        applyValues(b, scene, &mesa);
        zvStateMakeCurrent(a);
        applyValues(a, makeValues(2 + variant), &mesa);
        zvStateMakeCurrent(b);
        expectMesaHolds(b);
        drawScene(mesa);
        const std::vector<uint8_t> viaSwitch = gl.readPixels();

        MesaGL direct;
        ASSERT_TRUE(direct.ok()) << direct.error();
        ASSERT_TRUE(direct.makeCurrent());
        applyValues(nullptr, scene, &mesa);
        drawScene(mesa);
        const std::vector<uint8_t> viaMesa = direct.readPixels();

        zvtest::ImageDiff d = zvtest::compareImages(viaSwitch, viaMesa, gl.width(), 0);
        EXPECT_EQ(0, d.differing) << "first at " << d.firstX << "," << d.firstY << ", largest " << d.maxDelta;
        // The picture is a lit one: many colours, not one.
        EXPECT_GT(zvtest::pixelsUnlike(viaMesa, 0x000000FFu), gl.width() * gl.height() / 2);
        const size_t centre = (static_cast<size_t>(gl.height() / 2) * gl.width() + gl.width() / 2) * 4;
        const uint32_t centreColor = uint32_t(viaMesa[centre]) << 24 | uint32_t(viaMesa[centre + 1]) << 16 |
                                     uint32_t(viaMesa[centre + 2]) << 8 | viaMesa[centre + 3];
        EXPECT_GT(zvtest::pixelsUnlike(viaMesa, centreColor), 100);

        ASSERT_TRUE(gl.makeCurrent());
    }
}
