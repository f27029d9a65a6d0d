// The attribute stack against Mesa's own: a context pushed, changed and
// popped in the tracker, then diffed into Mesa, leaves Mesa with the same
// answers as Mesa's own PushAttrib / PopAttrib over the same change.
#include "mesa_group_test.h"

#include <map>
#include <string>
#include <vector>

namespace {

using GetLightfv = void (*)(GLenum, GLenum, GLfloat *);
using GetMapfv = void (*)(GLenum, GLenum, GLfloat *);
using GetClipPlane = void (*)(GLenum, GLdouble *);
using GetPolygonStipple = void (*)(GLubyte *);
using PushAttrib = void (*)(GLbitfield);
using PopAttrib = void (*)();

// Toggling, instead of writing a fixed value, makes an enable differ from whatever setStart or
// context creation left in it, so a pop that fails to restore it shows.
void flip(GLboolean &b) { b = !b; }

// The starting state: something other than the defaults in every group, so
// that a restore has something to bring back.
void setStart(ZVContext *g)
{
    // The zvState calls name no context and act on the current one, while the enables are written
    // straight into g. The caller must therefore have made g current first, or the state would be
    // split between two contexts. The fractions used here and in setChange are sums of powers of
    // two, which a float holds exactly, so widening them to double changes nothing.
    zvStateClearAccum(0.5f, 0.25f, 0.125f, 1.0f);
    g->buffer.blend = GL_TRUE;
    g->buffer.dither = GL_FALSE;
    zvStateAlphaFunc(GL_LESS, 0.25f);
    zvStateBlendFuncSeparateEXT(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
    zvStateBlendColorEXT(0.5f, 0.5f, 0.25f, 0.75f);
    zvStateLogicOp(GL_AND);
    zvStateColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
    zvStateClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    zvStateColor4f(0.5f, 0.25f, 0.75f, 1.0f);
    g->buffer.depthTest = GL_TRUE;
    zvStateDepthFunc(GL_LEQUAL);
    zvStateClearDepth(0.75);
    const GLfloat points[4 * 3] = {0, 0, 0, 1, 1, 1, 2, 0, 1, 3, 1, 0};
    // Stride 3 and order 4: four control points of three floats each, the 12 values of the array.
    zvStateMap1f(GL_MAP1_VERTEX_3, 0.0f, 1.0f, 3, 4, points);
    zvStateMapGrid1f(4, 0.0f, 1.0f);
    // The enables are indexed by distance from GL_MAP1_COLOR_4, the lowest of the 1D map enums:
    // 0x0D97 - 0x0D90 gives slot 7 for GL_MAP1_VERTEX_3.
    g->evaluator.enable1D[GL_MAP1_VERTEX_3 - GL_MAP1_COLOR_4] = GL_TRUE;
    zvStateFogf(GL_FOG_DENSITY, 0.5f);
    zvStateFogi(GL_FOG_MODE, GL_EXP2);
    g->fog.enable = GL_TRUE;
    zvStateHint(GL_FOG_HINT, GL_FASTEST);
    zvStateHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    g->lighting.lighting = GL_TRUE;
    g->lighting.light[1].enable = GL_TRUE;
    const GLfloat diffuse[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    zvStateLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    zvStateMaterialfv(GL_FRONT, GL_AMBIENT, diffuse);
    zvStateShadeModel(GL_FLAT);
    zvStateLineWidth(2.0f);
    zvStateLineStipple(2, 0x3333);
    g->line.lineStipple = GL_TRUE;
    zvStateListBase(3);
    zvStatePixelTransferf(GL_RED_SCALE, 2.0f);
    zvStatePixelTransferi(GL_INDEX_SHIFT, 1);
    zvStatePixelZoom(2.0f, 1.0f);
    zvStatePointSize(3.0f);
    g->point.pointSmooth = GL_TRUE;
    zvStateCullFace(GL_FRONT);
    g->polygon.cullFace = GL_TRUE;
    zvStatePolygonMode(GL_FRONT, GL_LINE);
    zvStatePolygonOffset(1.0f, 2.0f);
    // A stipple is 32 rows of 32 bits, 128 bytes. Byte i holds i here and 255 - i in setChange,
    // and as the two sum to an odd number no byte is the same in both.
    GLubyte mask[128];
    for (int i = 0; i < 128; i++)
        mask[i] = static_cast<GLubyte>(i);
    zvStatePolygonStipple(mask);
    zvStateScissor(1, 2, 30, 40);
    g->viewport.scissorTest = GL_TRUE;
    zvStateStencilFunc(GL_LESS, 2, 0xF);
    zvStateStencilOp(GL_KEEP, GL_INCR, GL_DECR);
    zvStateClearStencil(1);
    zvStateStencilMask(0xF0);
    g->stencil.stencilTest = GL_TRUE;
    const GLdouble plane[4] = {1, 0, 0, 0.5};
    zvStateClipPlane(GL_CLIP_PLANE2, plane);
    g->transform.clipEnable[2] = GL_TRUE;
    g->transform.normalize = GL_TRUE;
    zvStateMatrixMode(GL_PROJECTION);
    zvStateViewport(2, 3, 40, 50);
    zvStateDepthRange(0.125, 0.875);
}

// The change between push and pop: every group again.
void setChange(ZVContext *g)
{
    // Expects setStart to have run on the same, still current, context, since the flips below are
    // relative to what it left. Some values set there are left alone on purpose of the comparison
    // alone: dither, the line smooth hint and normalize hold the same value before and after the
    // change.
    zvStateClearAccum(0.0f, 1.0f, 0.0f, 0.5f);
    // Blend was switched on by setStart and goes off here. The alpha test and the logic op were
    // not touched there, so these two flip from the value a new context has.
    flip(g->buffer.blend);
    flip(g->buffer.alphaTest);
    flip(g->buffer.logicOp);
    zvStateAlphaFunc(GL_GEQUAL, 0.75f);
    zvStateBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    zvStateBlendColorEXT(0.125f, 0.25f, 0.5f, 1.0f);
    zvStateBlendEquationEXT(GL_FUNC_REVERSE_SUBTRACT_EXT);
    zvStateLogicOp(GL_OR);
    // Each of the four components is the opposite of the starting mask, so a pop that restores
    // just some of them is noticed.
    zvStateColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
    zvStateClearColor(1.0f, 0.0f, 0.5f, 0.25f);
    zvStateColor4f(0.125f, 1.0f, 0.5f, 0.25f);
    flip(g->buffer.depthTest);
    zvStateDepthFunc(GL_GREATER);
    zvStateClearDepth(0.25);
    zvStateDepthMask(GL_FALSE);
    const GLfloat points[2 * 3] = {5, 5, 5, 6, 6, 6};
    // Order, domain and points all differ from the starting map: order 2 instead of 4, domain -1
    // to 2 instead of 0 to 1. The list of points compared later even changes length, from 12
    // values to 6.
    zvStateMap1f(GL_MAP1_VERTEX_3, -1.0f, 2.0f, 3, 2, points);
    zvStateMapGrid1f(9, 0.5f, 0.75f);
    // The map and the line stipple stay enabled: a diff leaves a disabled
    // map's points and a disabled stipple's pattern for later.
    flip(g->evaluator.enable1D[GL_MAP1_COLOR_4 - GL_MAP1_COLOR_4]);
    flip(g->evaluator.autoNormal);
    zvStateFogf(GL_FOG_DENSITY, 0.75f);
    zvStateFogf(GL_FOG_START, 2.0f);
    zvStateFogi(GL_FOG_MODE, GL_LINEAR);
    flip(g->fog.enable);
    zvStateHint(GL_FOG_HINT, GL_NICEST);
    zvStateHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    flip(g->lighting.lighting);
    flip(g->lighting.light[1].enable);
    // Light 3 is not set up in setStart, so this covers an enable that goes from its creation
    // value to the opposite, next to light 1, which was on and goes off.
    flip(g->lighting.light[3].enable);
    const GLfloat c[4] = {0.75f, 0.5f, 0.25f, 1.0f};
    zvStateLightfv(GL_LIGHT1, GL_DIFFUSE, c);
    zvStateLightf(GL_LIGHT1, GL_SPOT_CUTOFF, 30.0f);
    zvStateMaterialfv(GL_FRONT, GL_AMBIENT, c);
    zvStateLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    zvStateShadeModel(GL_SMOOTH);
    zvStateLineWidth(4.0f);
    zvStateLineStipple(3, 0x0F0F);
    flip(g->line.lineSmooth);
    zvStateListBase(9);
    zvStatePixelTransferf(GL_RED_SCALE, 0.5f);
    zvStatePixelTransferf(GL_GREEN_BIAS, 0.25f);
    zvStatePixelTransferi(GL_INDEX_SHIFT, 4);
    zvStatePixelTransferf(GL_DEPTH_SCALE, 2.0f);
    zvStatePixelZoom(1.0f, 3.0f);
    zvStatePointSize(6.0f);
    flip(g->point.pointSmooth);
    zvStateCullFace(GL_BACK);
    zvStateFrontFace(GL_CW);
    flip(g->polygon.cullFace);
    flip(g->polygon.polygonOffsetFill);
    // setStart changed the front face and this changes the back one, so the two values of the
    // polygon mode query are moved by different steps.
    zvStatePolygonMode(GL_BACK, GL_POINT);
    zvStatePolygonOffset(3.0f, 4.0f);
    GLubyte mask[128];
    for (int i = 0; i < 128; i++)
        mask[i] = static_cast<GLubyte>(255 - i);
    zvStatePolygonStipple(mask);
    zvStateScissor(5, 6, 7, 8);
    flip(g->viewport.scissorTest);
    zvStateStencilFunc(GL_GEQUAL, 5, 0x3);
    zvStateStencilOp(GL_REPLACE, GL_KEEP, GL_INVERT);
    zvStateClearStencil(3);
    // The low eight bits are the exact inverse of the starting 0xF0.
    zvStateStencilMask(0x0F);
    flip(g->stencil.stencilTest);
    const GLdouble plane[4] = {0, 1, 0, -0.25};
    zvStateClipPlane(GL_CLIP_PLANE2, plane);
    flip(g->transform.clipEnable[2]);
    flip(g->transform.clipEnable[4]);
    flip(g->transform.rescaleNormals);
    zvStateMatrixMode(GL_MODELVIEW);
    zvStateViewport(7, 8, 20, 30);
    zvStateDepthRange(0.5, 0.625);
}

// One run of the parameterised test: the mask handed to both pushes, and the text that becomes the
// test's suffix and labels its failures.
struct BitCase {
    GLbitfield bit;
    const char *name;
};

// Mostly one group per run, so that a pop which restores too much fails as surely as one which
// restores too little. The last case pushes the groups together, which also means that a mask can
// match several bits of a known difference at once.
const BitCase kBits[] = {
    {GL_ACCUM_BUFFER_BIT, "accum"},     {GL_COLOR_BUFFER_BIT, "colorBuffer"},   {GL_CURRENT_BIT, "current"},
    {GL_DEPTH_BUFFER_BIT, "depth"},     {GL_ENABLE_BIT, "enable"},              {GL_EVAL_BIT, "eval"},
    {GL_FOG_BIT, "fog"},                {GL_HINT_BIT, "hint"},                  {GL_LIGHTING_BIT, "lighting"},
    {GL_LINE_BIT, "line"},              {GL_LIST_BIT, "list"},                  {GL_PIXEL_MODE_BIT, "pixelMode"},
    {GL_POINT_BIT, "point"},            {GL_POLYGON_BIT, "polygon"},            {GL_POLYGON_STIPPLE_BIT, "stipple"},
    {GL_SCISSOR_BIT, "scissor"},        {GL_STENCIL_BUFFER_BIT, "stencil"},     {GL_TRANSFORM_BIT, "transform"},
    {GL_VIEWPORT_BIT, "viewport"},      {GL_ALL_ATTRIB_BITS, "all"},
};

// Answers where the tracker's pop and Mesa's differ: the tracker's value is
// then the one Mesa gave at the starting state (fromStart) or after the
// change (kept).
struct KnownDifference {
    // Must be spelled exactly as the key in mesaAnswers. A name that matches no key has no effect,
    // and the answer is then held to Mesa's own pop.
    const char *name;
    GLbitfield when;     // any of these bits pushed
    GLbitfield unless;   // ... and none of these
    // True expects the value from before the push, as if the tracker restored it; false expects
    // the changed value, as if the tracker left it alone.
    bool fromStart;
};

// With GL_ENABLE_BIT alone, "light1 enable" is expected at its starting value. With
// GL_ALL_ATTRIB_BITS the lighting bit is in the mask too, so the unless column cancels the entry
// and Mesa's own answer counts again.
const KnownDifference kKnownDifferences[] = {
    // The eval row saves each map's domain, order and control points too.
    {"map1 domain", GL_EVAL_BIT, 0, true},
    {"map1 order", GL_EVAL_BIT, 0, true},
    {"map1 points", GL_EVAL_BIT, 0, true},
    // The pixel-mode row leaves the depth scale and bias out.
    {"depth scale", GL_PIXEL_MODE_BIT, 0, false},
    // Mesa's pop of the enable group alone leaves the light enables as they
    // were changed (its lighting group restores them).
    {"light1 enable", GL_ENABLE_BIT, GL_LIGHTING_BIT, true},
    {"light3 enable", GL_ENABLE_BIT, GL_LIGHTING_BIT, true},
};

// Returns the first entry that fits both the answer's name and the pushed mask. A null result is
// the normal case: the tracker must then agree with Mesa's own pop.
const KnownDifference *knownDifference(const std::string &name, GLbitfield mask)
{
    for (const KnownDifference &k : kKnownDifferences)
        if (name == k.name && (mask & k.when) && !(mask & k.unless))
            return &k;
    return nullptr;
}

// Adds to the Mesa fixture what the comparison needs: a snapshot of Mesa's state by name, and a
// way to make the next diff look at whole groups instead of recently marked members.
class AttribGL : public MesaGroupTest, public ::testing::WithParamInterface<BitCase> {
protected:
    // Everything the rows save that Mesa answers, by name.
    std::map<std::string, std::vector<double>> mesaAnswers()
    {
        // Keyed by name so that snapshots taken at different moments can be matched entry by
        // entry. Names must be unique, because a second entry of the same name would overwrite the
        // first.
        std::map<std::string, std::vector<double>> out;
        // count is how many of the returned values are kept. It may not exceed 4, the size of the
        // buffer the loop below reads into.
        static const struct {
            GLenum pname;
            int count;
            const char *name;
        } kQueries[] = {
            {GL_ACCUM_CLEAR_VALUE, 4, "accum clear"},
            {GL_BLEND, 1, "blend"},
            {GL_ALPHA_TEST, 1, "alpha test"},
            {GL_COLOR_LOGIC_OP, 1, "logic op"},
            {GL_DITHER, 1, "dither"},
            {GL_ALPHA_TEST_FUNC, 1, "alpha func"},
            {GL_ALPHA_TEST_REF, 1, "alpha ref"},
            {GL_BLEND_SRC_RGB, 1, "blend src rgb"},
            {GL_BLEND_DST_RGB, 1, "blend dst rgb"},
            {GL_BLEND_SRC_ALPHA, 1, "blend src a"},
            {GL_BLEND_DST_ALPHA, 1, "blend dst a"},
            {GL_BLEND_COLOR, 4, "blend color"},
            {GL_BLEND_EQUATION, 1, "blend equation"},
            {GL_LOGIC_OP_MODE, 1, "logic op mode"},
            {GL_COLOR_WRITEMASK, 4, "color mask"},
            {GL_COLOR_CLEAR_VALUE, 4, "clear color"},
            {GL_CURRENT_COLOR, 4, "current color"},
            {GL_DEPTH_TEST, 1, "depth test"},
            {GL_DEPTH_FUNC, 1, "depth func"},
            {GL_DEPTH_CLEAR_VALUE, 1, "clear depth"},
            {GL_DEPTH_WRITEMASK, 1, "depth mask"},
            {GL_MAP1_VERTEX_3, 1, "map1 vertex3 enable"},
            {GL_MAP1_COLOR_4, 1, "map1 color4 enable"},
            {GL_AUTO_NORMAL, 1, "auto normal"},
            {GL_MAP1_GRID_DOMAIN, 2, "grid1 domain"},
            {GL_MAP1_GRID_SEGMENTS, 1, "grid1 segments"},
            {GL_FOG, 1, "fog enable"},
            {GL_FOG_DENSITY, 1, "fog density"},
            {GL_FOG_START, 1, "fog start"},
            {GL_FOG_MODE, 1, "fog mode"},
            {GL_FOG_HINT, 1, "fog hint"},
            {GL_PERSPECTIVE_CORRECTION_HINT, 1, "perspective hint"},
            {GL_LINE_SMOOTH_HINT, 1, "line smooth hint"},
            {GL_LIGHTING, 1, "lighting"},
            {GL_LIGHT1, 1, "light1 enable"},
            {GL_LIGHT3, 1, "light3 enable"},
            {GL_LIGHT_MODEL_TWO_SIDE, 1, "two side"},
            {GL_SHADE_MODEL, 1, "shade model"},
            {GL_LINE_WIDTH, 1, "line width"},
            {GL_LINE_STIPPLE_PATTERN, 1, "stipple pattern"},
            {GL_LINE_STIPPLE_REPEAT, 1, "stipple repeat"},
            {GL_LINE_STIPPLE, 1, "line stipple"},
            {GL_LINE_SMOOTH, 1, "line smooth"},
            {GL_LIST_BASE, 1, "list base"},
            {GL_RED_SCALE, 1, "red scale"},
            {GL_GREEN_BIAS, 1, "green bias"},
            {GL_INDEX_SHIFT, 1, "index shift"},
            {GL_DEPTH_SCALE, 1, "depth scale"},
            {GL_ZOOM_X, 1, "zoom x"},
            {GL_ZOOM_Y, 1, "zoom y"},
            {GL_POINT_SIZE, 1, "point size"},
            {GL_POINT_SMOOTH, 1, "point smooth"},
            {GL_CULL_FACE, 1, "cull face"},
            {GL_CULL_FACE_MODE, 1, "cull face mode"},
            {GL_FRONT_FACE, 1, "front face"},
            {GL_POLYGON_MODE, 2, "polygon mode"},
            {GL_POLYGON_OFFSET_FILL, 1, "offset fill"},
            {GL_POLYGON_OFFSET_FACTOR, 1, "offset factor"},
            {GL_POLYGON_OFFSET_UNITS, 1, "offset units"},
            {GL_SCISSOR_TEST, 1, "scissor test"},
            {GL_SCISSOR_BOX, 4, "scissor box"},
            {GL_STENCIL_TEST, 1, "stencil test"},
            {GL_STENCIL_FUNC, 1, "stencil func"},
            {GL_STENCIL_REF, 1, "stencil ref"},
            {GL_STENCIL_VALUE_MASK, 1, "stencil value mask"},
            {GL_STENCIL_FAIL, 1, "stencil fail"},
            {GL_STENCIL_PASS_DEPTH_FAIL, 1, "stencil zfail"},
            {GL_STENCIL_PASS_DEPTH_PASS, 1, "stencil zpass"},
            {GL_STENCIL_CLEAR_VALUE, 1, "stencil clear"},
            {GL_STENCIL_WRITEMASK, 1, "stencil writemask"},
            {GL_CLIP_PLANE2, 1, "clip plane 2 enable"},
            {GL_CLIP_PLANE4, 1, "clip plane 4 enable"},
            {GL_NORMALIZE, 1, "normalize"},
            {GL_RESCALE_NORMAL, 1, "rescale normal"},
            {GL_MATRIX_MODE, 1, "matrix mode"},
            {GL_VIEWPORT, 4, "viewport"},
            {GL_DEPTH_RANGE, 2, "depth range"},
        };
        // Booleans, enums, integers and floats are all asked for as doubles, so that one vector
        // type can hold and compare them.
        for (const auto &q : kQueries) {
            GLdouble v[4] = {};
            getDoublev(q.pname, v);
            out[q.name].assign(v, v + q.count);
        }
        // Widens n floats to doubles and stores them under the name. The shared buffer f is reused
        // between queries, so n must be the number of values the query just wrote, or leftovers of
        // an earlier one would be compared.
        auto floats = [&](const char *name, const GLfloat *v, int n) { out[name].assign(v, v + n); };
        GLfloat f[16] = {};
        reinterpret_cast<GetLightfv>(MesaGL::proc("glGetLightfv"))(GL_LIGHT1, GL_DIFFUSE, f);
        floats("light1 diffuse", f, 4);
        reinterpret_cast<GetLightfv>(MesaGL::proc("glGetLightfv"))(GL_LIGHT1, GL_SPOT_CUTOFF, f);
        floats("light1 cutoff", f, 1);
        // glGetMaterialfv takes the same parameter types as glGetLightfv, so the same pointer type
        // serves for both.
        reinterpret_cast<GetLightfv>(MesaGL::proc("glGetMaterialfv"))(GL_FRONT, GL_AMBIENT, f);
        floats("front ambient", f, 4);
        auto getMap = reinterpret_cast<GetMapfv>(MesaGL::proc("glGetMapfv"));
        // The order has to be read first, because it decides how many control points the
        // coefficient query returns.
        getMap(GL_MAP1_VERTEX_3, GL_ORDER, f);
        const int order = static_cast<int>(f[0]);
        floats("map1 order", f, 1);
        getMap(GL_MAP1_VERTEX_3, GL_DOMAIN, f);
        floats("map1 domain", f, 2);
        // Three floats per control point: the starting map of order 4 needs 12, the changed map of
        // order 2 needs 6. An order outside 1 to 39 is counted as 1.
        std::vector<GLfloat> coeff(static_cast<size_t>(3 * (order > 0 && order < 40 ? order : 1)));
        getMap(GL_MAP1_VERTEX_3, GL_COEFF, coeff.data());
        floats("map1 points", coeff.data(), static_cast<int>(coeff.size()));
        GLdouble eq[4] = {};
        reinterpret_cast<GetClipPlane>(MesaGL::proc("glGetClipPlane"))(GL_CLIP_PLANE2, eq);
        out["clip plane 2"].assign(eq, eq + 4);
        GLubyte stipple[128] = {};
        reinterpret_cast<GetPolygonStipple>(MesaGL::proc("glGetPolygonStipple"))(stipple);
        out["polygon stipple"].assign(stipple, stipple + 128);
        // Covers the queries above as a group, so a name Mesa does not accept fails the test
        // instead of comparing zeros with zeros. It is an EXPECT because an ASSERT cannot be used
        // in a function that returns a value.
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
        return out;
    }

    // Marks every member of the groups the rows save, so that a diff
    // compares all of them.
    static void markEverything()
    {
        // Walks a record as a plain array of ZVbitvalue and fills each element. This holds just
        // for memory made up of ZVbitvalue members, which is why the lighting and transform
        // records are handled in pieces below.
        auto fill = [](void *record, size_t bytes) {
            auto *v = static_cast<ZVbitvalue *>(record);
            for (size_t i = 0; i < bytes / sizeof(ZVbitvalue); i++)
                zvBitsFill(v[i]);
        };
        // The marks live in the shared stateBits and not in a context, so one call serves
        // whichever pair of contexts is diffed next.
        ZVStateBits *s = stateBits;
        fill(&s->buffer, sizeof s->buffer);
        fill(&s->current, sizeof s->current);
        fill(&s->evaluator, sizeof s->evaluator);
        fill(&s->fog, sizeof s->fog);
        fill(&s->hint, sizeof s->hint);
        fill(&s->line, sizeof s->line);
        fill(&s->lists, sizeof s->lists);
        fill(&s->pixel, sizeof s->pixel);
        fill(&s->point, sizeof s->point);
        fill(&s->polygon, sizeof s->polygon);
        fill(&s->stencil, sizeof s->stencil);
        fill(&s->viewport, sizeof s->viewport);
        // The walk stops at the offset of light; the per-light records are filled by the next
        // call, ZV_MAX_LIGHTS of them.
        fill(&s->lighting, offsetof(ZVLightingBits, light));
        fill(s->lighting.light, sizeof(ZVLightBits) * ZV_MAX_LIGHTS);
        // The transform record is marked in two steps: its dirty member by itself, then the
        // stretch from matrixMode to the end of the record. Anything else placed before matrixMode
        // is not marked, so a new member there needs its own line.
        zvBitsFill(s->transform.dirty);
        fill(&s->transform.matrixMode, sizeof(ZVTransformBits) - offsetof(ZVTransformBits, matrixMode));
    }

    // A draw: Mesa's push and pop read state that it derives at a draw.
    void drawPoint()
    {
        // Where the point lands does not matter, as no pixels are read back. Begin and End must be
        // closed before the caller goes on, because GL does not allow an attribute push between
        // them.
        mesa.Begin(GL_POINTS);
        mesa.Vertex3f(0.0f, 0.0f, 0.0f);
        mesa.End();
    }

    static void prepare(ZVContext *c)
    {
        // setStart and setChange use the blend colour, the separate blend function and the reverse
        // subtract equation. The flags are set before either runs, and in all four contexts, so
        // that the two sides of a diff have the same extensions.
        c->extensions.EXT_blend_color = c->extensions.EXT_blend_func_separate = GL_TRUE;
        c->extensions.EXT_blend_subtract = GL_TRUE;
    }
};

}  // namespace

// m mirrors Mesa; start holds the starting state, changed the starting state
// with the change; popped was pushed at the starting state, changed, popped.
TEST_P(AttribGL, PoppedContextEqualsMesasOwnPop)
{
    const BitCase bc = GetParam();
    ZVContext *m = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *start = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *changed = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *popped = zvStateCreateContext(nullptr, 0, nullptr);
    for (ZVContext *c : {m, start, changed, popped})
        prepare(c);
    // Each context is made current before it is filled, since the zvState calls find their target
    // that way.
    zvStateSetCurrent(start);
    setStart(start);
    zvStateSetCurrent(changed);
    setStart(changed);
    setChange(changed);
    zvStateSetCurrent(popped);
    setStart(popped);
    // The push sits between the start and the change, so the stack entry holds starting values.
    // popped stays current from here to the end of the test, which is what the later
    // zvStatePopAttrib relies on.
    zvStatePushAttrib(bc.bit);
    setChange(popped);
    ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());

    // The tracker's pop: Mesa holds the changed state, then the diff sends
    // what the pop restored and marked.
    markEverything();
    // Brings Mesa, and m with it, to the changed state. changed and popped hold the same values at
    // this moment, so Mesa now looks as popped does just before its pop.
    zvStateDiffContext(m, changed);
    // markEverything is deliberately not called between this pop and the diff after it. The diff
    // depends on the marks the pop sets itself, so a member restored in the context but not marked
    // would keep its changed value in Mesa and fail the comparison.
    zvStatePopAttrib();
    ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    zvStateDiffContext(m, popped);
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    const auto tracker = mesaAnswers();

    // Mesa's own: back to the starting state, push in Mesa, the change, pop
    // in Mesa.
    markEverything();
    // Mesa still holds the popped state, which may differ from start in any group, hence the full
    // marking before this diff.
    zvStateDiffContext(m, start);
    drawPoint();
    const auto atStart = mesaAnswers();
    // This push goes to Mesa alone. m is not told, and need not be, since a push changes no
    // current values and m still describes Mesa correctly for the next diff.
    reinterpret_cast<PushAttrib>(MesaGL::proc("glPushAttrib"))(bc.bit);
    markEverything();
    zvStateDiffContext(m, changed);
    drawPoint();
    const auto atChange = mesaAnswers();
    // From here on m no longer mirrors Mesa: it records the changed state while Mesa has gone back
    // for the pushed groups. No further diff from m may follow in this test.
    reinterpret_cast<PopAttrib>(MesaGL::proc("glPopAttrib"))();
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    const auto own = mesaAnswers();

    for (const auto &[name, values] : own) {
        const KnownDifference *k = knownDifference(name, bc.bit);
        // Picks the reference for one answer. For "map1 order" under GL_EVAL_BIT it is the
        // starting 4, for "depth scale" under GL_PIXEL_MODE_BIT the changed 2.0, and without a
        // known difference it is what Mesa's own pop gave.
        const auto &expected = !k ? values : k->fromStart ? atStart.at(name) : atChange.at(name);
        // An EXPECT, so one run lists each answer that differs and not just the first. Looking
        // names up with at works because mesaAnswers fills in the same keys on each call.
        EXPECT_EQ(expected, tracker.at(name)) << bc.name << ": " << name;
    }
    zvStateSetCurrent(nullptr);
}

// The case names become the last part of the test names, so they must be unique and hold nothing
// but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Bits, AttribGL, ::testing::ValuesIn(kBits),
                         [](const ::testing::TestParamInfo<BitCase> &info) { return std::string(info.param.name); });

namespace {

struct BufferPopCase {
    const char *name;
    GLbitfield bit;
};

// In GL the draw buffer belongs to the colour group and the read buffer to the pixel mode group.
// The single-bit cases thus check that one selection comes back while the other keeps its change;
// the last checks both.
const BufferPopCase kBufferPops[] = {
    {"colour", GL_COLOR_BUFFER_BIT},
    {"pixel_mode", GL_PIXEL_MODE_BIT},
    {"both", GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT},
};

class AttribBufferGL : public MesaGroupTest, public ::testing::WithParamInterface<BufferPopCase> {};
// Needs no parameter, and a separate class because googletest does not let TEST_P and TEST_F share
// a suite.
class AttribBindingsGL : public MesaGroupTest {};

}  // namespace

// With a framebuffer object bound, DrawBuffer and ReadBuffer record into
// the object: the pop restores them there, as Mesa's own pop does.
TEST_P(AttribBufferGL, PopWithAFramebufferObjectRestoresItsBuffers)
{
    const GLbitfield bit = GetParam().bit;
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(c);
    GLuint fb = 0;
    zvStateGenFramebuffersEXT(1, &fb);
    zvStateBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
    // The tracker and Mesa each have their own object, with names that need not agree. No diff is
    // used in this test: each side gets the same calls directly, and the results are compared at
    // the end.
    mesa.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, gl.framebuffer());
    auto both = [&](GLenum draw, GLenum read) {
        zvStateDrawBuffer(draw);
        zvStateReadBuffer(read);
        mesa.DrawBuffer(draw);
        mesa.ReadBuffer(read);
    };
    both(GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT0_EXT);
    // These are the context's own fields, read while the object is bound. The later selection and
    // the pop must go to the object and leave them alone.
    const GLenum windowDraw = c->buffer.drawBuffer, windowRead = c->buffer.readBuffer;
    zvStatePushAttrib(bit);
    reinterpret_cast<PushAttrib>(MesaGL::proc("glPushAttrib"))(bit);
    // Draw and read get different attachments, so a pop that mixes up the two shows. With the
    // colour bit alone, draw should go back to attachment 0 and read should stay at attachment 2.
    both(GL_COLOR_ATTACHMENT1_EXT, GL_COLOR_ATTACHMENT2_EXT);
    zvStatePopAttrib();
    reinterpret_cast<PopAttrib>(MesaGL::proc("glPopAttrib"))();
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    // GL_FRAMEBUFFER_EXT binds for drawing and reading at once, so the draw binding leads to the
    // object that holds both selections.
    const ZVFramebufferObject *obj = c->framebufferobject.drawFB;
    ASSERT_NE(nullptr, obj);
    EXPECT_EQ(integer(GL_DRAW_BUFFER), GLint(obj->drawBuffer));
    EXPECT_EQ(integer(GL_READ_BUFFER), GLint(obj->readBuffer));
    EXPECT_EQ(windowDraw, c->buffer.drawBuffer);  // the window's fields stay as they were
    EXPECT_EQ(windowRead, c->buffer.readBuffer);
    zvStateSetCurrent(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Bits, AttribBufferGL, ::testing::ValuesIn(kBufferPops),
                         [](const ::testing::TestParamInfo<BufferPopCase> &info) {
                             return std::string(info.param.name);
                         });

// The pop restores into the framebuffer bound at the pop, as Mesa's does; a
// saved window buffer does not go into a framebuffer object.
TEST_F(AttribBindingsGL, PopAcrossFramebufferBindingsFollowsMesa)
{
    auto push = reinterpret_cast<PushAttrib>(MesaGL::proc("glPushAttrib"));
    auto pop = reinterpret_cast<PopAttrib>(MesaGL::proc("glPopAttrib"));
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(c);
    // Index i stands for a matching pair: mine[i] in the tracker, theirs[i] in Mesa. Mesa's first
    // object is the fixture's, its second is generated below.
    GLuint mine[2] = {}, theirs[2] = {gl.framebuffer(), 0};
    zvStateGenFramebuffersEXT(2, mine);
    mesa.GenFramebuffersEXT(1, &theirs[1]);
    // Binds pair i on both sides; a negative index binds name 0, the window's framebuffer.
    auto bind = [&](int i) {
        zvStateBindFramebufferEXT(GL_FRAMEBUFFER_EXT, i < 0 ? 0 : mine[i]);
        mesa.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, i < 0 ? 0 : theirs[i]);
    };
    // A read value of 0 leaves the read buffer as it is on both sides. As GL_NONE is also 0, this
    // helper cannot be used to select no read buffer.
    auto select = [&](GLenum draw, GLenum read) {
        zvStateDrawBuffer(draw);
        mesa.DrawBuffer(draw);
        if (read) {
            zvStateReadBuffer(read);
            mesa.ReadBuffer(read);
        }
    };
    // Compares the tracker's bound object with Mesa's answers for the framebuffer bound there, so
    // pair i must be bound on both sides. The id check catches a pop that changed the tracker's
    // binding. A failing ASSERT leaves just this lambda, and the test goes on.
    auto expectSame = [&](int i, bool withRead) {
        SCOPED_TRACE(i);
        const ZVFramebufferObject *obj = c->framebufferobject.drawFB;
        ASSERT_NE(nullptr, obj);
        EXPECT_EQ(mine[i], obj->id);
        EXPECT_EQ(integer(GL_DRAW_BUFFER), GLint(obj->drawBuffer));
        if (withRead) {
            EXPECT_EQ(integer(GL_READ_BUFFER), GLint(obj->readBuffer));
        }
    };
    const GLbitfield bits = GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT;

    // First round, from object to object: attachment 0 is saved with object 0 bound, then object 1
    // is bound and set to attachment 3. The pop should put attachment 0 into object 1, and object
    // 0, bound again afterwards, should still have its own.
    bind(0);
    select(GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT0_EXT);
    zvStatePushAttrib(bits);
    push(bits);
    bind(1);
    select(GL_COLOR_ATTACHMENT3_EXT, GL_COLOR_ATTACHMENT3_EXT);
    zvStatePopAttrib();
    pop();
    expectSame(1, true);
    bind(0);
    expectSame(0, true);

    // Second round, from window to object: the push saves the window's buffers, and the pop
    // happens with object 0 bound and drawing to attachment 2. Just the draw buffer is selected
    // and compared here.
    bind(-1);
    zvStatePushAttrib(bits);
    push(bits);
    bind(0);
    select(GL_COLOR_ATTACHMENT2_EXT, 0);
    zvStatePopAttrib();
    pop();
    expectSame(0, false);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    zvStateSetCurrent(nullptr);
}
