// The hardware query on Mesa: state set on Mesa directly, read back into a
// context and compared member by member with Mesa's own answers; then the
// same state set through the tracker on a second context, and a switch
// from the queried context into it sends nothing, since the queried
// context already holds what Mesa holds.
#include "mesa_group_test.h"

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

using GetBooleanv = void (*)(GLenum, GLboolean *);
using GetLightfv = void (*)(GLenum, GLenum, GLfloat *);
using GetMaterialfv = void (*)(GLenum, GLenum, GLfloat *);
using GetClipPlane = void (*)(GLenum, GLdouble *);
using GetMapiv = void (*)(GLenum, GLenum, GLint *);
using GetMapfv = void (*)(GLenum, GLenum, GLfloat *);
using GetTexEnviv = void (*)(GLenum, GLenum, GLint *);
using GetTexEnvfv = void (*)(GLenum, GLenum, GLfloat *);
using GetTexGeniv = void (*)(GLenum, GLenum, GLint *);
using GetTexGenfv = void (*)(GLenum, GLenum, GLfloat *);
using ActiveTexture = void (*)(GLenum);
using GetPolygonStipple = void (*)(GLubyte *);

// The capabilities the state below turns on, as the framework's enable
// entry points set them on the current context's record.
struct Capability {
    // GL enum that setCapability matches against its argument.
    GLenum cap;
    // Gives the address of the flag inside the context passed in, so one constant table serves
    // both contexts of a test.
    GLboolean *(*field)(ZVContext *c);
    // Gives the dirty words of the member. They are fetched through stateBits at the time of the
    // call, not when the table is built, so the table can be initialised before stateBits points
    // anywhere.
    uint32_t *(*member)();
    // Gives the dirty words of the whole group, which zvStateMark takes along with those of the
    // member.
    uint32_t *(*dirty)();
};

// The lambdas capture nothing, which lets them convert to the plain function pointers of
// Capability. The field and member arguments are pasted in as text, so an indexed expression such
// as enable2D[0] works as well as a simple name.
#define ZV_CAP(cap, group, field, member) \
    Capability { cap, [](ZVContext *c) { return &c->group.field; }, [] { return (uint32_t *)stateBits->group.member; }, \
                 [] { return (uint32_t *)stateBits->group.dirty; } }

// Capabilities of one group mostly share that group's enable word: depth test, blend, alpha test
// and dither all mark buffer.enable. The evaluator maps and the point sprite have words of their
// own. Map flags are indexed by distance from the first map enum, so GL_MAP1_VERTEX_3 (0x0D97)
// less GL_MAP1_COLOR_4 (0x0D90) is entry 7, and GL_MAP2_COLOR_4 is entry 0 of the 2D maps.
const Capability kCapabilities[] = {
    ZV_CAP(GL_DEPTH_TEST, buffer, depthTest, enable),
    ZV_CAP(GL_BLEND, buffer, blend, enable),
    ZV_CAP(GL_ALPHA_TEST, buffer, alphaTest, enable),
    ZV_CAP(GL_DITHER, buffer, dither, enable),
    ZV_CAP(GL_STENCIL_TEST, stencil, stencilTest, enable),
    ZV_CAP(GL_LIGHTING, lighting, lighting, enable),
    ZV_CAP(GL_NORMALIZE, transform, normalize, enable),
    ZV_CAP(GL_SCISSOR_TEST, viewport, scissorTest, enable),
    ZV_CAP(GL_AUTO_NORMAL, evaluator, autoNormal, enable),
    ZV_CAP(GL_MAP1_VERTEX_3, evaluator, enable1D[GL_MAP1_VERTEX_3 - GL_MAP1_COLOR_4],
           enable1D[GL_MAP1_VERTEX_3 - GL_MAP1_COLOR_4]),
    ZV_CAP(GL_MAP2_COLOR_4, evaluator, enable2D[0], enable2D[0]),
    ZV_CAP(GL_FOG, fog, enable, enable),
    ZV_CAP(GL_LINE_STIPPLE, line, lineStipple, enable),
    ZV_CAP(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB, multisample, sampleAlphaToCoverage, enable),
    ZV_CAP(GL_POINT_SPRITE_ARB, point, pointSprite, enableSprite),
    ZV_CAP(GL_CULL_FACE, polygon, cullFace, enable),
    ZV_CAP(GL_POLYGON_OFFSET_FILL, polygon, polygonOffsetFill, enable),
    ZV_CAP(GL_POLYGON_STIPPLE, polygon, polygonStipple, enable),
};
#undef ZV_CAP

// Texture capabilities belong to the active unit.
GLboolean *unitCapability(ZVTextureUnit *u, GLenum cap)
{
    // A null result is not an error here: it tells setCapability that the capability is not kept
    // per texture unit and has to be looked up in kCapabilities.
    switch (cap) {
    case GL_TEXTURE_1D: return &u->enable1D;
    case GL_TEXTURE_2D: return &u->enable2D;
    case GL_TEXTURE_3D: return &u->enable3D;
    case GL_TEXTURE_CUBE_MAP_ARB: return &u->enableCubeMap;
    case GL_TEXTURE_RECTANGLE_NV: return &u->enableRect;
    case GL_TEXTURE_GEN_S:
    case GL_TEXTURE_GEN_T:
    case GL_TEXTURE_GEN_R:
    // The four enums are consecutive in S, T, R, Q order, so the difference is the coordinate's
    // index: GL_TEXTURE_GEN_Q less GL_TEXTURE_GEN_S is 3.
    case GL_TEXTURE_GEN_Q: return &u->texGenEnable[cap - GL_TEXTURE_GEN_S];
    default: return nullptr;
    }
}

// Writes the flag into the current context's record and marks it dirty; no GL call is made here.
// The active unit's flags are tried first, then the table, and a capability found in neither fails
// the test instead of being dropped silently.
void setCapability(GLenum cap, bool on)
{
    ZVContext *g = zvStateGetCurrent();
    // Read on each call, so that an enable after ActiveTextureARB lands on the newly active unit.
    const GLuint unit = g->texture.activeUnit;
    if (GLboolean *field = unitCapability(&g->texture.unit[unit], cap)) {
        *field = on;
        // One dirty entry covers a unit's texture targets and its coordinate generation flags
        // together, unlike the flags themselves, which are separate fields.
        zvStateMark(stateBits->texture.enableBit[unit], stateBits->texture.dirty, g);
        return;
    }
    // A linear search is enough for a table this short. The first match wins, so a capability
    // should appear in it once.
    for (const Capability &c : kCapabilities)
        if (c.cap == cap) {
            *c.field(g) = on;
            zvStateMark(c.member(), c.dirty(), g);
            return;
        }
    // Non-fatal, so the remaining state is still set and one run reports every capability that
    // lacks an entry.
    ADD_FAILURE() << "no capability 0x" << std::hex << cap;
}

// These two wrappers carry the GL calling convention and signature, so that they can be stored in
// the Enable and Disable entries of a ZVDispatchTable.
void ZVAPIENTRY trackerEnable(GLenum cap) { setCapability(cap, true); }
void ZVAPIENTRY trackerDisable(GLenum cap) { setCapability(cap, false); }

// Coordinate replacement of the active unit, which the texture environment
// entry points of the framework set.
void ZVAPIENTRY trackerTexEnvi(GLenum target, GLenum pname, GLint value)
{
    ZVContext *g = zvStateGetCurrent();
    // A failed assertion returns from this function only; setState carries on with its next call.
    // The two checks keep any other TexEnvi use from being recorded as coordinate replacement.
    ASSERT_EQ(GLenum(GL_POINT_SPRITE_ARB), target);
    ASSERT_EQ(GLenum(GL_COORD_REPLACE_ARB), pname);
    // Kept in the point group although it is set per texture unit. setState calls this with unit 0
    // active, which is why expectMesaAnswers looks at entry 0.
    g->point.coordReplacement[g->texture.activeUnit] = value != 0;
    zvStateMark(stateBits->point.coordReplacement[g->texture.activeUnit], stateBits->point.dirty, g);
}

// A texture name bound on unit 1 on Mesa and in the tracker alike.
constexpr GLuint kTexture3D = 5;

// Two control points of three floats, (0, 0, 0) and (1, 2, 3), matching the stride 3 and order 2
// passed to Map1f.
const GLfloat kMap1Points[] = {0, 0, 0, 1, 2, 3};
// Two by two control points of four floats. Map2f is given a u stride of 4 and a v stride of 8, so
// the point at u 1, v 0 is floats 4 to 7, (0, 1, 0, 1), and the point at u 0, v 1 is floats 8 to
// 11, (0, 0, 1, 1).
const GLfloat kMap2Points[] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1};

// State of every group the query reads, set through a table: Mesa's own or
// the tracker's setters.
void setState(const ZVDispatchTable &t)
{
    // The same calls run against both tables, so a value added here needs an entry in trackerTable
    // and, to be checked, a line in expectMesaAnswers. The reference value, like many of the
    // floats below, is a binary fraction, which survives conversions exactly.
    t.AlphaFunc(GL_GREATER, 0.5f);
    t.DepthFunc(GL_LEQUAL);
    t.BlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    t.BlendColorEXT(0.25f, 0.5f, 0.75f, 1.0f);
    t.BlendEquationEXT(GL_FUNC_SUBTRACT);
    t.LogicOp(GL_XOR);
    t.ColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
    t.ClearColor(0.5f, 0.25f, 0.125f, 1.0f);
    t.ClearDepth(0.5);
    t.ClearAccum(0.25f, 0.5f, 0.0f, 1.0f);
    t.DepthMask(GL_FALSE);
    for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_ALPHA_TEST})
        t.Enable(cap);
    // Dithering is on by default in GL, so turning it off is what makes a missed read show up.
    t.Disable(GL_DITHER);

    // Front and back get different functions, references, masks and operations, so that swapping
    // the two faces anywhere on the way is caught.
    t.StencilFuncSeparate(GL_FRONT, GL_LESS, 3, 0x0F);
    t.StencilFuncSeparate(GL_BACK, GL_GREATER, 5, 0x07);
    t.StencilOpSeparate(GL_FRONT, GL_KEEP, GL_INCR, GL_REPLACE);
    t.StencilOpSeparate(GL_BACK, GL_DECR, GL_INVERT, GL_ZERO);
    t.ClearStencil(7);
    t.StencilMask(0x3F);
    t.Enable(GL_STENCIL_TEST);

    // Texture units 0 and 1, before the modelview matrix moves (the eye
    // planes are taken through it).
    const GLfloat objectPlane[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    // GL multiplies an eye plane by the inverse of the modelview matrix current at the call. With
    // an identity matrix the stored plane equals the one given.
    const GLfloat eyePlane[4] = {0.5f, -1.0f, 0.0f, 2.0f};
    const GLfloat envColor[4] = {0.25f, 0.5f, 0.75f, 0.125f};
    // The vector forms of TexEnv take a pointer, hence these named constants for single values.
    const GLint combine = GL_COMBINE_ARB;
    const GLint interpolate = GL_INTERPOLATE_ARB;
    const GLint source1 = GL_PREVIOUS_ARB;
    const GLint operand2 = GL_ONE_MINUS_SRC_ALPHA;
    const GLfloat rgbScale = 2.0f;
    // The texture calls from here to the switch to unit 1 act on the active unit, which must be 0
    // on entry: nothing above selects it.
    t.Enable(GL_TEXTURE_2D);
    t.Enable(GL_TEXTURE_GEN_S);
    t.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    t.TexGenfv(GL_S, GL_EYE_PLANE, eyePlane);
    t.TexGenfv(GL_T, GL_OBJECT_PLANE, objectPlane);
    t.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColor);
    // Unit 1 gets different state from unit 0, so a query that read the same unit twice would fail
    // the comparison.
    t.ActiveTextureARB(GL_TEXTURE1_ARB);
    t.BindTexture(GL_TEXTURE_3D, kTexture3D);
    // GL keeps the enables of the targets as independent flags, even though just one target is
    // sampled. Having several on at once checks that each flag is read by itself.
    for (GLenum cap : {GL_TEXTURE_1D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_RECTANGLE_NV,
                       GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_Q})
        t.Enable(cap);
    t.TexGeni(GL_Q, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    t.TexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
    t.TexGenfv(GL_Q, GL_OBJECT_PLANE, objectPlane);
    t.TexGenfv(GL_R, GL_EYE_PLANE, eyePlane);
    t.TexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &combine);
    t.TexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, &interpolate);
    t.TexEnviv(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_ARB, &source1);
    t.TexEnviv(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, &operand2);
    // GL accepts 1, 2 or 4 for the two scales; another value would raise GL_INVALID_VALUE and fail
    // the error checks of the test.
    t.TexEnvfv(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, &rgbScale);
    t.TexEnvfv(GL_TEXTURE_ENV, GL_ALPHA_SCALE, &rgbScale);
    // Back to unit 0 before the point sprite call further down, which sets coordinate replacement
    // on the active unit. The test also expects Mesa to be on unit 0 after the query.
    t.ActiveTextureARB(GL_TEXTURE0_ARB);

    const GLfloat ambient[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    const GLfloat diffuse[4] = {0.5f, 0.25f, 0.0f, 1.0f};
    // A w of 0 makes this a directional light. Positions and spot directions are transformed by
    // the modelview matrix at the call, so the light is set before Translatef moves that matrix.
    const GLfloat position[4] = {1.0f, 2.0f, 3.0f, 0.0f};
    const GLfloat direction[3] = {0.0f, -1.0f, 0.0f};
    t.ShadeModel(GL_FLAT);
    // Sets the face and parameter alone. GL_COLOR_MATERIAL itself stays off, since with it on the
    // material would follow the current colour and overwrite values set below.
    t.ColorMaterial(GL_BACK, GL_SPECULAR);
    t.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    t.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    t.LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    t.LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL_EXT, GL_SEPARATE_SPECULAR_COLOR_EXT);
    t.Materialfv(GL_FRONT, GL_AMBIENT, ambient);
    t.Materialfv(GL_BACK, GL_DIFFUSE, diffuse);
    t.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, 20.0f);
    t.Lightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    t.Lightfv(GL_LIGHT1, GL_POSITION, position);
    t.Lightfv(GL_LIGHT1, GL_SPOT_DIRECTION, direction);
    // GL takes a cutoff from 0 to 90 degrees, or exactly 180.
    t.Lightf(GL_LIGHT1, GL_SPOT_CUTOFF, 45.0f);
    t.Lightf(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, 0.5f);
    t.Enable(GL_LIGHTING);

    const GLdouble plane[4] = {1.0, 0.0, -1.0, 0.5};
    // Clip planes go through the inverse modelview matrix too, so this also has to come before
    // Translatef for the stored plane to equal the given one.
    t.ClipPlane(GL_CLIP_PLANE2, plane);
    t.MatrixMode(GL_PROJECTION);
    t.Ortho(-2, 2, -1, 1, 0.5, 10);
    // The mode must return to modelview: Translatef has to act on that stack, and
    // expectMesaAnswers expects it to be the current one.
    t.MatrixMode(GL_MODELVIEW);
    t.Translatef(1.0f, 2.0f, 3.0f);
    t.Enable(GL_NORMALIZE);

    t.Viewport(1, 2, 30, 40);
    t.Scissor(3, 4, 20, 10);
    t.DepthRange(0.25, 0.75);
    t.Enable(GL_SCISSOR_TEST);

    // The domain runs from 0 to 2, not 0 to 1, so that the derived step du, one over its length,
    // is 0.5 and differs from the default of 1.
    t.Map1f(GL_MAP1_VERTEX_3, 0.0f, 2.0f, 3, 2, kMap1Points);
    // Here the v domain, 1 to 3, is the one with length 2, which makes the expected dv 0.5.
    t.Map2f(GL_MAP2_COLOR_4, 0.0f, 1.0f, 4, 2, 1.0f, 3.0f, 8, 2, kMap2Points);
    t.MapGrid1f(10, 0.0f, 0.5f);
    t.MapGrid2f(4, 0.0f, 1.0f, 6, 0.25f, 0.75f);
    for (GLenum cap : {GL_AUTO_NORMAL, GL_MAP1_VERTEX_3, GL_MAP2_COLOR_4})
        t.Enable(cap);

    const GLfloat fogColor[4] = {0.25f, 0.25f, 0.5f, 1.0f};
    t.Fogi(GL_FOG_MODE, GL_LINEAR);
    t.Fogf(GL_FOG_DENSITY, 0.5f);
    t.Fogf(GL_FOG_START, 2.0f);
    t.Fogf(GL_FOG_END, 20.0f);
    t.Fogfv(GL_FOG_COLOR, fogColor);
    t.Fogi(GL_FOG_INDEX, 3);
    t.Fogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
    t.Enable(GL_FOG);

    t.Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    t.Hint(GL_FOG_HINT, GL_FASTEST);
    t.Hint(GL_GENERATE_MIPMAP_HINT_SGIS, GL_NICEST);

    t.LineWidth(3.0f);
    t.LineStipple(2, 0xF0F0);
    t.Enable(GL_LINE_STIPPLE);

    t.SampleCoverageARB(0.5f, GL_TRUE);
    t.Enable(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB);

    const GLfloat attenuation[3] = {1.0f, 0.5f, 0.25f};
    t.PointSize(4.0f);
    t.PointParameterfARB(GL_POINT_SIZE_MIN_ARB, 2.0f);
    t.PointParameterfARB(GL_POINT_SIZE_MAX_ARB, 10.0f);
    t.PointParameterfARB(GL_POINT_FADE_THRESHOLD_SIZE_ARB, 3.0f);
    t.PointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION_ARB, attenuation);
    // Through the tracker's table this reaches trackerTexEnvi; on Mesa it is the real entry point.
    t.TexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_TRUE);
    t.Enable(GL_POINT_SPRITE_ARB);

    GLubyte stipple[128];
    // The bytes wrap modulo 256: index 7 gives 270, stored as 14. Because 37 is odd, the 128
    // values are all different, so a shifted or reordered pattern cannot compare equal.
    for (int i = 0; i < 128; i++)
        stipple[i] = static_cast<GLubyte>(i * 37 + 11);
    t.PolygonOffset(1.5f, 2.0f);
    t.CullFace(GL_FRONT);
    t.FrontFace(GL_CW);
    // Only the front face is changed, so the two values read back for GL_POLYGON_MODE differ and
    // their order is checked.
    t.PolygonMode(GL_FRONT, GL_LINE);
    t.PolygonStipple(stipple);
    for (GLenum cap : {GL_CULL_FACE, GL_POLYGON_OFFSET_FILL, GL_POLYGON_STIPPLE})
        t.Enable(cap);
}

// Builds the table that lets setState write into the tracker. The setters act on the current
// context, so the context to fill must be made current before the table is used.
ZVDispatchTable trackerTable()
{
    // Entries not assigned below stay null. A new call in setState without its line here would
    // jump through a null pointer when the tracker's turn comes.
    ZVDispatchTable t{};
    t.AlphaFunc = zvStateAlphaFunc;
    t.DepthFunc = zvStateDepthFunc;
    t.BlendFuncSeparateEXT = zvStateBlendFuncSeparateEXT;
    t.BlendColorEXT = zvStateBlendColorEXT;
    t.BlendEquationEXT = zvStateBlendEquationEXT;
    t.LogicOp = zvStateLogicOp;
    t.ColorMask = zvStateColorMask;
    t.ClearColor = zvStateClearColor;
    t.ClearDepth = zvStateClearDepth;
    t.ClearAccum = zvStateClearAccum;
    t.DepthMask = zvStateDepthMask;
    // The two wrappers above fill these entries, since capabilities are written straight into the
    // record here.
    t.Enable = trackerEnable;
    t.Disable = trackerDisable;
    t.StencilFuncSeparate = zvStateStencilFuncSeparate;
    t.StencilOpSeparate = zvStateStencilOpSeparate;
    t.ClearStencil = zvStateClearStencil;
    t.StencilMask = zvStateStencilMask;
    t.ShadeModel = zvStateShadeModel;
    t.ColorMaterial = zvStateColorMaterial;
    t.LightModelfv = zvStateLightModelfv;
    t.LightModeli = zvStateLightModeli;
    t.Materialfv = zvStateMaterialfv;
    t.Materialf = zvStateMaterialf;
    t.Lightfv = zvStateLightfv;
    t.Lightf = zvStateLightf;
    t.ClipPlane = zvStateClipPlane;
    t.MatrixMode = zvStateMatrixMode;
    t.Ortho = zvStateOrtho;
    t.Translatef = zvStateTranslatef;
    t.Viewport = zvStateViewport;
    t.Scissor = zvStateScissor;
    t.DepthRange = zvStateDepthRange;
    t.Map1f = zvStateMap1f;
    t.Map2f = zvStateMap2f;
    t.MapGrid1f = zvStateMapGrid1f;
    t.MapGrid2f = zvStateMapGrid2f;
    t.Fogi = zvStateFogi;
    t.Fogf = zvStateFogf;
    t.Fogfv = zvStateFogfv;
    t.Hint = zvStateHint;
    t.LineWidth = zvStateLineWidth;
    t.LineStipple = zvStateLineStipple;
    t.SampleCoverageARB = zvStateSampleCoverageARB;
    t.PointSize = zvStatePointSize;
    t.PointParameterfARB = zvStatePointParameterfARB;
    t.PointParameterfvARB = zvStatePointParameterfvARB;
    t.TexEnvi = trackerTexEnvi;
    t.TexEnviv = zvStateTexEnviv;
    t.TexEnvfv = zvStateTexEnvfv;
    t.BindTexture = zvStateBindTexture;
    t.TexGeni = zvStateTexGeni;
    t.TexGenfv = zvStateTexGenfv;
    t.ActiveTextureARB = zvStateActiveTextureARB;
    t.PolygonOffset = zvStatePolygonOffset;
    t.CullFace = zvStateCullFace;
    t.FrontFace = zvStateFrontFace;
    t.PolygonMode = zvStatePolygonMode;
    t.PolygonStipple = zvStatePolygonStipple;
    return t;
}

// Every member of the groups the query reads flagged for every context.
void flagEverything()
{
    // Byte-wise, so that the pointers put back below are not reordered
    // before the fill (words written as uint32_t do not alias them).
    auto fill = [](void *record, size_t bytes) { std::memset(record, 0xff, bytes); };
    // A set bit stands for one context, so filling the records with ones flags the members
    // whichever context is current.
    ZVStateBits *s = stateBits;
    fill(&s->buffer, sizeof s->buffer);
    fill(&s->stencil, sizeof s->stencil);
    fill(&s->viewport, sizeof s->viewport);
    fill(&s->evaluator, sizeof s->evaluator);
    fill(&s->fog, sizeof s->fog);
    fill(&s->hint, sizeof s->hint);
    fill(&s->line, sizeof s->line);
    fill(&s->multisample, sizeof s->multisample);
    fill(&s->point, sizeof s->point);
    fill(&s->polygon, sizeof s->polygon);
    fill(&s->texture, sizeof s->texture);
    // The light records are reached through a pointer stored inside the lighting record. It is
    // saved before the fill, which would turn it into an address of all ones, and put back before
    // anything follows it.
    ZVLightBits *lights = s->lighting.light;
    fill(&s->lighting, sizeof s->lighting);
    s->lighting.light = lights;
    // The lights lie outside the lighting record, so filling that record does not reach them; they
    // need a fill of their own.
    fill(lights, sizeof(ZVLightBits) * ZV_MAX_LIGHTS);
    // The same save and restore as for the lights: currentMatrix is a pointer among the dirty
    // words and must survive the fill.
    uint32_t *currentMatrix = s->transform.currentMatrix;
    fill(&s->transform, sizeof s->transform);
    s->transform.currentMatrix = currentMatrix;
}

// Reads Mesa's state in forms that compare directly with the members of a context: vectors of
// floats or integers, and plain truth values. The two expect methods only read Mesa, apart from
// moving its active texture unit, which is put back to 0.
class HWQueryGL : public MesaGroupTest {
protected:
    template <typename F>
    F fn(const char *name)
    {
        // The cast is unchecked, so F has to match the signature of the named function exactly.
        return reinterpret_cast<F>(MesaGL::proc(name));
    }

    std::vector<GLfloat> floats(GLenum pname, int n)
    {
        // GL writes as many values as the parameter has and takes no buffer size. Sixteen leaves
        // room for a whole matrix, the largest answer asked for here; the vector is then cut to
        // the n values wanted.
        std::vector<GLfloat> v(16);
        getFloatv(pname, v.data());
        v.resize(n);
        return v;
    }
    std::vector<GLint> ints(GLenum pname, int n)
    {
        std::vector<GLint> v(16);
        getIntegerv(pname, v.data());
        v.resize(n);
        return v;
    }
    bool boolean(GLenum pname)
    {
        // Room for four, as GL may write a vector; the first value is the answer.
        GLboolean v[4] = {};
        fn<GetBooleanv>("glGetBooleanv")(pname, v);
        return v[0] != 0;
    }
    template <typename T>
    static std::vector<GLfloat> asFloats(const T *p, int n)
    {
        // Converts element by element to GLfloat, so that both sides of a comparison have the same
        // type. Exactly n elements are read from p, which must have that many.
        return std::vector<GLfloat>(p, p + n);
    }

    // Needs Mesa to hold the expected state and the default pack state when it is called, since
    // the stipple is read back into plain memory.
    void expectMesaAnswers(const ZVContext *c);
    // Compares whichever unit is active on Mesa, so the caller has to select the unit that u
    // belongs to first.
    void expectMesaUnit(const ZVTextureUnit &u);
};

// The unit Mesa has active against one unit's record.
void HWQueryGL::expectMesaUnit(const ZVTextureUnit &u)
{
    EXPECT_EQ(enabled(GL_TEXTURE_1D), u.enable1D != 0);
    EXPECT_EQ(enabled(GL_TEXTURE_2D), u.enable2D != 0);
    EXPECT_EQ(enabled(GL_TEXTURE_3D), u.enable3D != 0);
    EXPECT_EQ(enabled(GL_TEXTURE_CUBE_MAP_ARB), u.enableCubeMap != 0);
    EXPECT_EQ(enabled(GL_TEXTURE_RECTANGLE_NV), u.enableRect != 0);
    // The objects bound from the implementation's names are named like them
    // (none of them has been created on the implementation by the tracker).
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_3D), GLint(u.bound3D ? u.bound3D->id : 0));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), GLint(u.bound2D ? u.bound2D->id : 0));
    const GetTexGeniv genIv = fn<GetTexGeniv>("glGetTexGeniv");
    const GetTexGenfv genFv = fn<GetTexGenfv>("glGetTexGenfv");
    // In the order of the records' arrays, so that index i means the same coordinate here, in
    // texGenEnable, in genMode and in both plane arrays.
    const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
    for (int i = 0; i < 4; i++) {
        // Adds the coordinate's index to a failure message; the lines below are the same for the
        // four coordinates.
        SCOPED_TRACE(i);
        EXPECT_EQ(enabled(GL_TEXTURE_GEN_S + i), u.texGenEnable[i] != 0);
        GLint mode = 0;
        genIv(coords[i], GL_TEXTURE_GEN_MODE, &mode);
        EXPECT_EQ(mode, GLint(u.genMode[i]));
        std::vector<GLfloat> plane(4);
        genFv(coords[i], GL_OBJECT_PLANE, plane.data());
        EXPECT_EQ(plane, asFloats(u.objectPlane[i], 4));
        genFv(coords[i], GL_EYE_PLANE, plane.data());
        // Exact equality is possible because the planes were set under an identity modelview
        // matrix.
        EXPECT_EQ(plane, asFloats(u.eyePlane[i], 4));
    }
    const GetTexEnviv envIv = fn<GetTexEnviv>("glGetTexEnviv");
    const GetTexEnvfv envFv = fn<GetTexEnvfv>("glGetTexEnvfv");
    auto envInt = [&](GLenum pname) {
        GLint v = 0;
        envIv(GL_TEXTURE_ENV, pname, &v);
        // Converted to the unsigned type of the record's members, so that the comparisons below do
        // not mix signedness.
        return GLenum(v);
    };
    auto envFloat = [&](GLenum pname) {
        GLfloat v = 0;
        envFv(GL_TEXTURE_ENV, pname, &v);
        return v;
    };
    EXPECT_EQ(envInt(GL_TEXTURE_ENV_MODE), u.envMode);
    std::vector<GLfloat> color(4);
    envFv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color.data());
    EXPECT_EQ(color, asFloats(u.envColor, 4));
    EXPECT_EQ(envInt(GL_COMBINE_RGB_ARB), u.combineModeRGB);
    EXPECT_EQ(envInt(GL_COMBINE_ALPHA_ARB), u.combineModeAlpha);
    // The enums for the three arguments are consecutive, so adding i to the first names the
    // others, as with GL_SOURCE0_RGB_ARB + 1 for the second source.
    for (GLenum i = 0; i < 3; i++) {
        EXPECT_EQ(envInt(GL_SOURCE0_RGB_ARB + i), u.combineSourceRGB[i]);
        EXPECT_EQ(envInt(GL_SOURCE0_ALPHA_ARB + i), u.combineSourceAlpha[i]);
        EXPECT_EQ(envInt(GL_OPERAND0_RGB_ARB + i), u.combineOperandRGB[i]);
        EXPECT_EQ(envInt(GL_OPERAND0_ALPHA_ARB + i), u.combineOperandAlpha[i]);
    }
    EXPECT_EQ(envFloat(GL_RGB_SCALE_ARB), u.rgbScale);
    EXPECT_EQ(envFloat(GL_ALPHA_SCALE), u.alphaScale);
}

void HWQueryGL::expectMesaAnswers(const ZVContext *c)
{
    // Fetched from Mesa by name, so the tracker does not learn of the unit changes made here.
    const ActiveTexture activeTexture = fn<ActiveTexture>("glActiveTextureARB");
    // Units 0 and 1 are the two that setState changes.
    for (GLuint unit = 0; unit < 2; unit++) {
        SCOPED_TRACE(testing::Message() << "texture unit " << unit);
        activeTexture(GL_TEXTURE0_ARB + unit);
        expectMesaUnit(c->texture.unit[unit]);
    }
    // Needed twice over: the coordinate replacement query further down reads the active unit and
    // is compared with entry 0, and the context under test has unit 0 active, which the later
    // switch relies on.
    activeTexture(GL_TEXTURE0_ARB);

    const ZVBufferState &b = c->buffer;
    EXPECT_EQ(enabled(GL_DEPTH_TEST), b.depthTest != 0);
    EXPECT_EQ(enabled(GL_BLEND), b.blend != 0);
    EXPECT_EQ(enabled(GL_ALPHA_TEST), b.alphaTest != 0);
    EXPECT_EQ(enabled(GL_DITHER), b.dither != 0);
    EXPECT_EQ(integer(GL_ALPHA_TEST_FUNC), GLint(b.alphaTestFunc));
    EXPECT_EQ(real(GL_ALPHA_TEST_REF), b.alphaTestRef);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GLint(b.depthFunc));
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB_EXT), GLint(b.blendSrcRGB));
    EXPECT_EQ(integer(GL_BLEND_DST_RGB_EXT), GLint(b.blendDstRGB));
    EXPECT_EQ(integer(GL_BLEND_SRC_ALPHA_EXT), GLint(b.blendSrcA));
    EXPECT_EQ(integer(GL_BLEND_DST_ALPHA_EXT), GLint(b.blendDstA));
    EXPECT_EQ(integer(GL_LOGIC_OP_MODE), GLint(b.logicOpMode));
    EXPECT_EQ(floats(GL_COLOR_CLEAR_VALUE, 4), asFloats(b.colorClearValue, 4));
    EXPECT_EQ(real(GL_DEPTH_CLEAR_VALUE), b.depthClearValue);
    EXPECT_EQ(floats(GL_ACCUM_CLEAR_VALUE, 4), asFloats(b.accumClearValue, 4));
    EXPECT_EQ(floats(GL_BLEND_COLOR_EXT, 4), asFloats(b.blendColor, 4));
    EXPECT_EQ(integer(GL_BLEND_EQUATION_EXT), GLint(b.blendEquation));
    EXPECT_EQ(boolean(GL_DEPTH_WRITEMASK), b.depthMask != 0);
    GLboolean mask[4];
    fn<GetBooleanv>("glGetBooleanv")(GL_COLOR_WRITEMASK, mask);
    // Compares the four bytes in red, green, blue, alpha order, so the record has to hold the same
    // byte values as Mesa, not merely nonzero ones. The state set has green off and the rest on.
    EXPECT_EQ(0, std::memcmp(mask, b.colorWriteMask, 4));
    EXPECT_EQ(GLenum(GL_BACK), b.drawBuffer);  // the back-buffer framebuffer's first attachment
    EXPECT_EQ(GLenum(GL_BACK), b.readBuffer);

    const ZVStencilState &s = c->stencil;
    EXPECT_EQ(enabled(GL_STENCIL_TEST), s.stencilTest != 0);
    // The plain stencil enums answer for the front face, the GL_STENCIL_BACK ones for the back.
    // Different operations are sampled on each: the front's depth-fail operation is GL_INCR, the
    // back's fail operation GL_DECR and its depth-pass operation GL_ZERO.
    EXPECT_EQ(integer(GL_STENCIL_FUNC), GLint(s.buffers[ZV_STENCIL_FRONT].func));
    EXPECT_EQ(integer(GL_STENCIL_REF), s.buffers[ZV_STENCIL_FRONT].ref);
    EXPECT_EQ(integer(GL_STENCIL_VALUE_MASK), GLint(s.buffers[ZV_STENCIL_FRONT].mask));
    EXPECT_EQ(integer(GL_STENCIL_PASS_DEPTH_FAIL), GLint(s.buffers[ZV_STENCIL_FRONT].passDepthFail));
    EXPECT_EQ(integer(GL_STENCIL_BACK_FUNC), GLint(s.buffers[ZV_STENCIL_BACK].func));
    EXPECT_EQ(integer(GL_STENCIL_BACK_REF), s.buffers[ZV_STENCIL_BACK].ref);
    EXPECT_EQ(integer(GL_STENCIL_BACK_FAIL), GLint(s.buffers[ZV_STENCIL_BACK].fail));
    EXPECT_EQ(integer(GL_STENCIL_BACK_PASS_DEPTH_PASS), GLint(s.buffers[ZV_STENCIL_BACK].passDepthPass));
    EXPECT_EQ(integer(GL_STENCIL_CLEAR_VALUE), s.clearValue);
    EXPECT_EQ(integer(GL_STENCIL_WRITEMASK), GLint(s.writeMask));

    const ZVLightingState &l = c->lighting;
    EXPECT_EQ(enabled(GL_LIGHTING), l.lighting != 0);
    EXPECT_EQ(integer(GL_SHADE_MODEL), GLint(l.shadeModel));
    EXPECT_EQ(integer(GL_COLOR_MATERIAL_FACE), GLint(l.colorMaterialFace));
    EXPECT_EQ(integer(GL_COLOR_MATERIAL_PARAMETER), GLint(l.colorMaterialMode));
    EXPECT_EQ(floats(GL_LIGHT_MODEL_AMBIENT, 4), asFloats(l.lightModelAmbient, 4));
    EXPECT_EQ(boolean(GL_LIGHT_MODEL_TWO_SIDE), l.lightModelTwoSide != 0);
    EXPECT_EQ(boolean(GL_LIGHT_MODEL_LOCAL_VIEWER), l.lightModelLocalViewer != 0);
    EXPECT_EQ(integer(GL_LIGHT_MODEL_COLOR_CONTROL_EXT), GLint(l.lightModelColorControlEXT));
    GLfloat v[4];
    fn<GetMaterialfv>("glGetMaterialfv")(GL_FRONT, GL_AMBIENT, v);
    // Index 0 of the material arrays is the front face and index 1 the back.
    EXPECT_EQ(asFloats(v, 4), asFloats(l.ambient[0], 4));
    fn<GetMaterialfv>("glGetMaterialfv")(GL_BACK, GL_DIFFUSE, v);
    EXPECT_EQ(asFloats(v, 4), asFloats(l.diffuse[1], 4));
    fn<GetMaterialfv>("glGetMaterialfv")(GL_BACK, GL_SHININESS, v);
    // Shininess was set for both faces at once, so the back face must hold 20 as well.
    EXPECT_EQ(v[0], l.shininess[1]);
    const ZVLight &light = l.light[1];
    // Each row gives the parameter, the field and the number of floats to compare. The first row
    // spells out std::tuple so that the list's element type can be deduced; single floats are
    // passed by address to fit the same pointer type.
    for (auto [pname, field, n] : {std::tuple{GL_DIFFUSE, light.diffuse, 4}, {GL_POSITION, light.position, 4},
                                   {GL_SPOT_DIRECTION, light.spotDirection, 3}, {GL_SPOT_CUTOFF, &light.spotCutoff, 1},
                                   {GL_QUADRATIC_ATTENUATION, &light.quadraticAttenuation, 1}}) {
        fn<GetLightfv>("glGetLightfv")(GL_LIGHT1, pname, v);
        // Compares the first n values only, since a shorter answer leaves older ones behind in v.
        EXPECT_EQ(asFloats(v, n), asFloats(field, n)) << std::hex << pname;
    }

    const ZVTransformState &t = c->transform;
    EXPECT_EQ(enabled(GL_NORMALIZE), t.normalize != 0);
    EXPECT_EQ(integer(GL_MATRIX_MODE), GLint(t.matrixMode));
    // The context must point at its own modelview stack, not merely hold the right mode, because
    // later matrix calls follow this pointer.
    EXPECT_EQ(&t.modelViewStack, t.currentStack);
    GLfloat m[16];
    // Turns the stack's top matrix into sixteen floats, in the layout that Mesa returns, so the
    // two can be compared directly.
    zvMatrixGetFloats(m, t.modelViewStack.top);
    EXPECT_EQ(floats(GL_MODELVIEW_MATRIX, 16), asFloats(m, 16));
    zvMatrixGetFloats(m, t.projectionStack.top);
    EXPECT_EQ(floats(GL_PROJECTION_MATRIX, 16), asFloats(m, 16));
    GLdouble plane[4];
    fn<GetClipPlane>("glGetClipPlane")(GL_CLIP_PLANE2, plane);
    // A comparison of bytes is stricter than one of values: 0.0 and -0.0 would count as different.
    EXPECT_EQ(0, std::memcmp(plane, t.clipPlane[2], sizeof plane));

    const ZVViewportState &vp = c->viewport;
    EXPECT_EQ(enabled(GL_SCISSOR_TEST), vp.scissorTest != 0);
    EXPECT_EQ(ints(GL_VIEWPORT, 4), (std::vector<GLint>{vp.viewportX, vp.viewportY, vp.viewportW, vp.viewportH}));
    EXPECT_EQ(ints(GL_SCISSOR_BOX, 4), (std::vector<GLint>{vp.scissorX, vp.scissorY, vp.scissorW, vp.scissorH}));
    std::vector<GLdouble> range(2);
    getDoublev(GL_DEPTH_RANGE, range.data());
    // Both sides are narrowed to float, so that a difference in how precisely the range is stored
    // does not matter; 0.25 and 0.75 are exact either way.
    EXPECT_EQ(GLfloat(range[0]), GLfloat(vp.depthNear));
    EXPECT_EQ(GLfloat(range[1]), GLfloat(vp.depthFar));

    const ZVEvaluatorState &e = c->evaluator;
    EXPECT_EQ(enabled(GL_AUTO_NORMAL), e.autoNormal != 0);
    // Works out to 7, the same index that the entry in kCapabilities uses.
    const int k1 = GL_MAP1_VERTEX_3 - GL_MAP1_COLOR_4;
    EXPECT_TRUE(e.enable1D[k1]);
    EXPECT_TRUE(e.enable2D[0]);
    GLint order[2];
    fn<GetMapiv>("glGetMapiv")(GL_MAP1_VERTEX_3, GL_ORDER, order);
    EXPECT_EQ(order[0], e.eval1D[k1].order);
    // Guards the reads through the pointer just below. A failure ends this function, but the test
    // that called it goes on.
    ASSERT_NE(nullptr, e.eval1D[k1].coeff);
    EXPECT_EQ(asFloats(kMap1Points, 6), asFloats(e.eval1D[k1].coeff, 6));
    EXPECT_EQ(2.0f, e.eval1D[k1].u2);
    // One over the domain's length: 1 / (2 - 0).
    EXPECT_EQ(0.5f, e.eval1D[k1].du);
    fn<GetMapiv>("glGetMapiv")(GL_MAP2_COLOR_4, GL_ORDER, order);
    // For a two-dimensional map GL returns the u order first and the v order second.
    EXPECT_EQ(order[0], e.eval2D[0].uorder);
    EXPECT_EQ(order[1], e.eval2D[0].vorder);
    ASSERT_NE(nullptr, e.eval2D[0].coeff);
    // Two by two points of four floats make sixteen.
    GLfloat points[16];
    fn<GetMapfv>("glGetMapfv")(GL_MAP2_COLOR_4, GL_COEFF, points);
    // Compared with Mesa's answer and not with kMap2Points, because GL returns the points with v
    // varying fastest. The second point returned is (0, 0, 1, 1), which is the third in the source
    // array.
    EXPECT_EQ(asFloats(points, 16), asFloats(e.eval2D[0].coeff, 16));
    // One over the v domain's length: 1 / (3 - 1).
    EXPECT_EQ(0.5f, e.eval2D[0].dv);
    EXPECT_EQ(integer(GL_MAP1_GRID_SEGMENTS), e.grid1D.un);
    EXPECT_EQ(floats(GL_MAP1_GRID_DOMAIN, 2), (std::vector<GLfloat>{e.grid1D.u1, e.grid1D.u2}));
    EXPECT_EQ(ints(GL_MAP2_GRID_SEGMENTS, 2), (std::vector<GLint>{e.grid2D.un, e.grid2D.vn}));
    // GL returns the domain as u1, u2, v1, v2, here 0, 1, 0.25 and 0.75.
    EXPECT_EQ(floats(GL_MAP2_GRID_DOMAIN, 4), (std::vector<GLfloat>{e.grid2D.u1, e.grid2D.u2, e.grid2D.v1, e.grid2D.v2}));

    const ZVFogState &f = c->fog;
    EXPECT_EQ(enabled(GL_FOG), f.enable != 0);
    EXPECT_EQ(integer(GL_FOG_MODE), GLint(f.mode));
    EXPECT_EQ(real(GL_FOG_DENSITY), f.density);
    EXPECT_EQ(real(GL_FOG_START), f.start);
    EXPECT_EQ(real(GL_FOG_END), f.end);
    EXPECT_EQ(integer(GL_FOG_INDEX), f.index);
    EXPECT_EQ(floats(GL_FOG_COLOR, 4), asFloats(f.color, 4));
    EXPECT_EQ(integer(GL_FOG_COORDINATE_SOURCE_EXT), GLint(f.fogCoordinateSource));

    EXPECT_EQ(integer(GL_PERSPECTIVE_CORRECTION_HINT), GLint(c->hint.perspectiveCorrection));
    EXPECT_EQ(integer(GL_FOG_HINT), GLint(c->hint.fog));
    EXPECT_EQ(integer(GL_GENERATE_MIPMAP_HINT_SGIS), GLint(c->hint.generateMipmap));
    // Not touched by setState, so this checks that the default is read back too.
    EXPECT_EQ(integer(GL_LINE_SMOOTH_HINT), GLint(c->hint.lineSmooth));

    EXPECT_EQ(enabled(GL_LINE_STIPPLE), c->line.lineStipple != 0);
    EXPECT_EQ(real(GL_LINE_WIDTH), c->line.width);
    EXPECT_EQ(integer(GL_LINE_STIPPLE_REPEAT), c->line.repeat);
    EXPECT_EQ(integer(GL_LINE_STIPPLE_PATTERN), GLint(c->line.pattern));

    EXPECT_EQ(enabled(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB), c->multisample.sampleAlphaToCoverage != 0);
    EXPECT_EQ(enabled(GL_MULTISAMPLE_ARB), c->multisample.enabled != 0);
    EXPECT_EQ(real(GL_SAMPLE_COVERAGE_VALUE_ARB), c->multisample.sampleCoverageValue);
    EXPECT_EQ(boolean(GL_SAMPLE_COVERAGE_INVERT_ARB), c->multisample.sampleCoverageInvert != 0);

    const ZVPointState &p = c->point;
    EXPECT_EQ(enabled(GL_POINT_SPRITE_ARB), p.pointSprite != 0);
    EXPECT_EQ(real(GL_POINT_SIZE), p.size);
    EXPECT_EQ(real(GL_POINT_SIZE_MIN_ARB), p.minSize);
    EXPECT_EQ(real(GL_POINT_SIZE_MAX_ARB), p.maxSize);
    EXPECT_EQ(real(GL_POINT_FADE_THRESHOLD_SIZE_ARB), p.fadeThresholdSize);
    EXPECT_EQ(floats(GL_POINT_DISTANCE_ATTENUATION_ARB, 3), asFloats(p.distanceAttenuation, 3));
    GLint replace = 0;
    fn<GetTexEnviv>("glGetTexEnviv")(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, &replace);
    // Answers for the active unit, which was set back to 0 at the top.
    EXPECT_EQ(replace != 0, p.coordReplacement[0] != 0);

    const ZVPolygonState &pg = c->polygon;
    EXPECT_EQ(enabled(GL_CULL_FACE), pg.cullFace != 0);
    EXPECT_EQ(enabled(GL_POLYGON_OFFSET_FILL), pg.polygonOffsetFill != 0);
    EXPECT_EQ(enabled(GL_POLYGON_STIPPLE), pg.polygonStipple != 0);
    EXPECT_EQ(real(GL_POLYGON_OFFSET_FACTOR), pg.offsetFactor);
    EXPECT_EQ(real(GL_POLYGON_OFFSET_UNITS), pg.offsetUnits);
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GLint(pg.cullFaceMode));
    EXPECT_EQ(integer(GL_FRONT_FACE), GLint(pg.frontFace));
    // Front first, then back: GL_LINE as set and GL_FILL by default.
    EXPECT_EQ(ints(GL_POLYGON_MODE, 2), (std::vector<GLint>{GLint(pg.frontMode), GLint(pg.backMode)}));
    GLubyte stipple[128];
    fn<GetPolygonStipple>("glGetPolygonStipple")(stipple);
    // The pattern is 32 by 32 bits, so 128 bytes.
    EXPECT_EQ(0, std::memcmp(stipple, pg.stipple, sizeof stipple));
}

}  // namespace

// Three steps that depend on their order: bring both contexts in step, set and query Mesa into one
// of them, then set the same state in the other and switch. The final count of zero shows that the
// query missed nothing the switch compares.
TEST_F(HWQueryGL, MesaStateReadBackThenASwitchIntoItSendsNothing)
{
    ZVContext *queried = zvStateCreateContext(nullptr, VISUAL_RGB | VISUAL_ALPHA | VISUAL_DEPTH | VISUAL_STENCIL,
                                              nullptr);
    ZVContext *set = zvStateCreateContext(nullptr, VISUAL_RGB | VISUAL_ALPHA | VISUAL_DEPTH | VISUAL_STENCIL,
                                          nullptr);
    // setState calls through this entry of Mesa's own table, so a null here has to stop the test
    // first.
    ASSERT_NE(nullptr, mesa.TexEnvi);
    // Groups the query does not read (buffer bindings) in step first.
    zvStateSwitchContext(queried, set);
    zvStateSwitchContext(queried, set);
    // Starts the count after the earlier switches, so that the next one is measured alone.
    counting.reset();
    zvStateSwitchContext(queried, set);
    // The baseline: if a switch between the untouched contexts still sent something, the zero
    // expected at the end could not be put down to the query.
    ASSERT_EQ(0u, counting.total());
    // Goes straight to Mesa, so at this point neither context knows of the new state.
    setState(mesa);
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());

    // The query takes no context argument and fills the current one.
    zvStateSetCurrent(queried);
    // Must come before the query, since Mesa was changed without any setter marking a member.
    flagEverything();
    counting.reset();
    zvStateQueryHWState(0, gl.framebuffer());
    // Shows that the query did ask Mesa and that the counter sees its calls, without which a count
    // of zero later on would prove little.
    EXPECT_GT(counting.count(ZV_SLOT_GetIntegerv), 0u);
    EXPECT_EQ(GLenum(GL_NO_ERROR), queried->error);
    // The query leaves Mesa on the unit the context has active.
    EXPECT_EQ(GLint(GL_TEXTURE0_ARB), integer(GL_ACTIVE_TEXTURE_ARB));
    // These check against fixed values. Comparing the context with Mesa alone would also succeed
    // if setState had never reached Mesa and both held defaults.
    EXPECT_EQ(GL_TRUE, queried->texture.unit[1].enableCubeMap);
    EXPECT_EQ(GLenum(GL_COMBINE_ARB), queried->texture.unit[1].envMode);
    // Stops the test before the dereference on the next line.
    ASSERT_NE(nullptr, queried->texture.unit[1].bound3D);
    EXPECT_EQ(kTexture3D, queried->texture.unit[1].bound3D->id);
    {
        SCOPED_TRACE("queried context");
        expectMesaAnswers(queried);
    }

    // The tracker's setters write to the current context, so this has to precede setState or they
    // would change the queried one.
    zvStateSetCurrent(set);
    const ZVDispatchTable tracker = trackerTable();
    setState(tracker);
    // The tracker keeps its own error, separate from the one Mesa reports, so both are checked in
    // this test.
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());

    // The switch compares every member the setters marked for the context
    // switched to; the queried context holds Mesa's values for all of them.
    counting.reset();
    // The first argument is the context being left, whose values are taken as what Mesa holds, and
    // the second the one being entered.
    zvStateSwitchContext(queried, set);
    EXPECT_EQ(0u, counting.total());
    // The total says only that something was sent; this names the entry points and so the group
    // whose member differs.
    for (int slot = 0; slot < ZV_SLOT_COUNT; slot++)
        if (counting.count(slot))
            ADD_FAILURE() << zvDispatchSlotName(slot) << " sent " << counting.count(slot) << " times";
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}

// The stipple is read back under the default pack state and into memory,
// whatever pack state and pack buffer Mesa holds, which Mesa holds again
// afterwards; the pattern read is known from then on.
TEST_F(HWQueryGL, StippleReadBackPastMesasPackState)
{
    ZVContext *queried = zvStateCreateContext(nullptr, VISUAL_RGB | VISUAL_ALPHA, nullptr);
    GLubyte pattern[128];
    // Again a pattern of 128 different bytes, as 29 is odd; index 9 gives 264, stored as 8.
    for (int i = 0; i < 128; i++)
        pattern[i] = static_cast<GLubyte>(i * 29 + 3);
    // Set before the pixel store values are changed, and directly on Mesa, so the context has no
    // record of it.
    mesa.PolygonStipple(pattern);
    // Values that would spoil a plain read. With a row length of 64 pixels a row of bits takes 8
    // bytes instead of 4, and two rows are skipped, so the last of the 32 rows would start at byte
    // 264, well past a 128-byte array.
    const std::pair<GLenum, GLint> store[] = {{GL_PACK_LSB_FIRST, 1}, {GL_PACK_SWAP_BYTES, 1},
                                              {GL_PACK_ROW_LENGTH, 64}, {GL_PACK_SKIP_PIXELS, 3},
                                              {GL_PACK_SKIP_ROWS, 2},   {GL_PACK_ALIGNMENT, 8}};
    for (const auto &[pname, value] : store)
        mesa.PixelStorei(pname, value);
    GLuint pack = 0;
    mesa.GenBuffersARB(1, &pack);
    // While a pack buffer is bound, GL takes the pointer given to a read as an offset into that
    // buffer, so the stipple would not arrive in memory at all.
    mesa.BindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, pack);
    // Real storage is given to the buffer, with room to spare for a stipple packed under the
    // values above; its contents do not matter.
    mesa.BufferDataARB(GL_PIXEL_PACK_BUFFER_ARB, 4096, nullptr, GL_STREAM_READ_ARB);
    ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());

    zvStateSetCurrent(queried);
    // Marks the record's pattern as not to be relied on, the condition that the query must clear
    // once it has read the real one.
    queried->polygon.stippleUnknown = GL_TRUE;
    // The member and its group are flagged together, the same pair that a setter passes to
    // zvStateMark.
    zvBitsFill(stateBits->polygon.stipple);
    zvBitsFill(stateBits->polygon.dirty);
    zvStateQueryHWState(0, gl.framebuffer());
    // Matches only if the read ignored the bit order, row length, skips and buffer set up above.
    EXPECT_EQ(0, std::memcmp(pattern, queried->polygon.stipple, sizeof pattern));
    EXPECT_FALSE(queried->polygon.stippleUnknown);
    // The values must be back on Mesa itself, where this asks for them, one by one.
    for (const auto &[pname, value] : store)
        EXPECT_EQ(value, integer(pname)) << std::hex << pname;
    // The buffer must be bound again as well, not just unbound for the read.
    EXPECT_EQ(GLint(pack), integer(GL_PIXEL_PACK_BUFFER_BINDING_ARB));
    // Catches an error raised by the query's read or by its restoring of the state, which the
    // comparisons alone could miss.
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}
