// The attribute stack: push and pop per mask bit, what each bit restores and
// marks, the stack limits, partial restores and the attribute switch.
#include "copy_list.h"
#include "recording_table.h"
#include "zv_state.h"

#include "bit_checks.h"
#include "log_capture.h"
#include "scoped_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using zvtest::Recorder;

namespace {

// The groups' state as bytes, one piece per group, with what the records
// reach through pointers (lights, clip planes, control points) and what the
// getters answer. Pointers themselves are left out: a pop hands saved
// control points back as their own arrays.
using Pieces = std::map<std::string, std::string>;

// Appends the object's raw memory, padding and pointer members included. Two snapshots therefore
// compare equal when the record was restored bit for bit in place, and a swapped pointer counts as
// a difference.
template <class T>
void addBytes(std::string &s, const T &value)
{
    s.append(reinterpret_cast<const char *>(&value), sizeof value);
}

// A null array adds nothing, so a set of control points that is missing on one side shows up as a
// shorter string.
void addFloats(std::string &s, const GLfloat *v, size_t n)
{
    if (v)
        s.append(reinterpret_cast<const char *>(v), n * sizeof(GLfloat));
}

// Builds the evaluator bytes from the control points themselves plus the record with its pointers
// cleared. The float count is components times order: a GL_MAP1_VERTEX_3 map of order 4 gives 3 *
// 4 = 12 floats, a GL_MAP2_VERTEX_3 map of orders 2 and 3 gives 3 * 2 * 3 = 18.
std::string evaluatorPiece(const ZVContext *g)
{
    // This is a shallow copy: its coeff pointers still lead to the context's arrays. Setting them
    // to null below changes the copy alone, and nothing is freed here.
    ZVEvaluatorState e = g->evaluator;
    std::string s;
    for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++) {
        const GLint comps = zvStateEvaluatorComponents(k);
        addFloats(s, e.eval1D[k].coeff, static_cast<size_t>(comps * e.eval1D[k].order));
        addFloats(s, e.eval2D[k].coeff, static_cast<size_t>(comps * e.eval2D[k].uorder * e.eval2D[k].vorder));
        // The contents are already in the string, so the address is dropped. Otherwise an equal
        // map held in another array would count as a change.
        e.eval1D[k].coeff = nullptr;
        e.eval2D[k].coeff = nullptr;
    }
    addBytes(s, e);
    return s;
}

// What the group getters answer for the current context.
std::string getterPiece(ZVContext *g)
{
    std::string s;
    GLfloat v[64];
    for (int i = 0; i < g->limits.maxLights; i++)
        for (GLenum p : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_POSITION, GL_SPOT_DIRECTION, GL_SPOT_EXPONENT,
                         GL_SPOT_CUTOFF, GL_CONSTANT_ATTENUATION, GL_LINEAR_ATTENUATION, GL_QUADRATIC_ATTENUATION}) {
            // The getters write between one and four values, yet four floats are appended each
            // time. Zeroing first keeps leftovers of the previous query out: a spot exponent of 3
            // is stored as 3, 0, 0, 0.
            std::memset(v, 0, sizeof v);
            zvStateGetLightfv(GL_LIGHT0 + static_cast<GLenum>(i), p, v);
            addFloats(s, v, 4);
        }
    // The faces are asked one by one, so a restore that reached just one of them is noticed.
    for (GLenum face : {GL_FRONT, GL_BACK})
        for (GLenum p : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION, GL_SHININESS, GL_COLOR_INDEXES}) {
            std::memset(v, 0, sizeof v);
            zvStateGetMaterialfv(face, p, v);
            addFloats(s, v, 4);
        }
    for (GLenum first : {GL_MAP1_COLOR_4, GL_MAP2_COLOR_4})
        for (GLenum k = 0; k < ZV_EVALUATOR_TARGETS; k++)
            for (GLenum q : {GL_ORDER, GL_DOMAIN}) {
                // A 1D map answers GL_ORDER with one value and a 2D map with two; the domain takes
                // two or four. The control points are not asked for, because evaluatorPiece reads
                // them directly.
                std::memset(v, 0, sizeof v);
                zvStateGetMapfv(first + k, q, v);
                addFloats(s, v, 4);
            }
    for (int i = 0; i < g->limits.maxClipPlanes; i++) {
        GLdouble eq[4] = {};
        zvStateGetClipPlane(GL_CLIP_PLANE0 + static_cast<GLenum>(i), eq);
        addBytes(s, eq);
    }
    // A stipple is 32 by 32 bits, which makes 128 bytes.
    GLubyte stipple[128] = {};
    zvStateGetPolygonStipple(stipple);
    addBytes(s, stipple);
    for (GLenum p : {GL_FOG_COLOR, GL_FOG_INDEX, GL_FOG_DENSITY, GL_FOG_START, GL_FOG_END, GL_FOG_MODE}) {
        std::memset(v, 0, sizeof v);
        zvStateFogGetfv(g, p, v);
        addFloats(s, v, 4);
    }
    for (GLenum t : {GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT, GL_POLYGON_SMOOTH_HINT,
                     GL_FOG_HINT, GL_CLIP_VOLUME_CLIPPING_HINT_EXT, GL_TEXTURE_COMPRESSION_HINT_ARB,
                     GL_GENERATE_MIPMAP_HINT_SGIS}) {
        GLenum mode = 0;
        zvStateHintGet(g, t, &mode);
        addBytes(s, mode);
    }
    // An error would mean that a getter refused its arguments and the bytes above are just zeros.
    // EXPECT is used because the ASSERT macros need a function that returns void.
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    return s;
}

// Takes the snapshot the tests compare. The context must be current for the sake of getterPiece.
// The keys used here are the names that the rows list in their groups, so renaming a key means
// changing the rows too.
Pieces pieces(ZVContext *g)
{
    Pieces p;
    addBytes(p["buffer"], g->buffer);
    addBytes(p["current"], g->current);
    p["evaluator"] = evaluatorPiece(g);
    addBytes(p["fog"], g->fog);
    addBytes(p["hint"], g->hint);
    // The pointer to the light array is part of these bytes, so a pop must write into the
    // context's own array; replacing that array would be reported even if the lights were equal.
    addBytes(p["lighting"], g->lighting);
    // The position as the application gave it is not saved.
    for (int i = 0; g->lighting.light && i < ZV_MAX_LIGHTS; i++) {
        // The light is copied first, so clearing the object position does not disturb the context
        // under test.
        ZVLight light = g->lighting.light[i];
        std::memset(light.objectPosition, 0, sizeof light.objectPosition);
        addBytes(p["lights"], light);
    }
    addBytes(p["line"], g->line);
    addBytes(p["lists"], g->lists);
    addBytes(p["pixel"], g->pixel);
    addBytes(p["point"], g->point);
    addBytes(p["polygon"], g->polygon);
    addBytes(p["stencil"], g->stencil);
    addBytes(p["texture"], g->texture);
    addBytes(p["transform"], g->transform);
    for (int i = 0; i < ZV_MAX_CLIP_PLANES; i++) {
        // The planes lie behind pointers, so the record's own bytes above do not cover their
        // values.
        addBytes(p["transform"], g->transform.clipPlane[i]);
        addBytes(p["transform"], g->transform.clipEnable[i]);
    }
    // Whether a viewport or scissor box was ever set stays set.
    ZVViewportState viewport = g->viewport;
    // With these flags left in, the viewport and scissor rows could not compare equal after their
    // pops, although the boxes themselves are restored.
    viewport.viewportSet = viewport.scissorSet = GL_FALSE;
    addBytes(p["viewport"], viewport);
    p["getters"] = getterPiece(g);
    return p;
}

// Returns names instead of a yes or no, so a failed comparison with an empty list prints the
// groups at fault. Both arguments should come from pieces(): a key missing from y makes at()
// throw.
std::vector<std::string> differing(const Pieces &x, const Pieces &y)
{
    std::vector<std::string> names;
    for (const auto &[name, bytes] : x)
        if (y.at(name) != bytes)
            names.push_back(name);
    return names;
}

// ---------------------------------------------------------------------------
// One row per mask bit: a change of every field the bit saves, and the bit
// members its pop marks.

using Marks = std::vector<uint32_t *>;

// Inverting works whatever the starting value is. Writing the field directly also bypasses the
// setters, so no state bit is marked by it. Flipping the same field twice brings back the old
// value.
void flip(GLboolean &b) { b = !b; }

void changeAccum(ZVContext *) { zvStateClearAccum(0.1f, 0.2f, 0.3f, 0.4f); }

// Enables are flipped in the record, the rest goes through the setters. The row test asserts that
// none of these calls recorded an error, so a value that the setters refuse fails there.
void changeColorBuffer(ZVContext *g)
{
    ZVBufferState &b = g->buffer;
    for (GLboolean *e : {&b.blend, &b.alphaTest, &b.logicOp, &b.indexLogicOp, &b.dither})
        flip(*e);
    zvStateAlphaFunc(GL_GREATER, 0.5f);
    zvStateBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR, GL_ZERO);
    zvStateBlendColorEXT(0.1f, 0.2f, 0.3f, 0.4f);
    zvStateBlendEquationEXT(GL_FUNC_SUBTRACT_EXT);
    zvStateLogicOp(GL_XOR);
    zvStateDrawBuffer(GL_FRONT);
    zvStateIndexMask(0x55);
    zvStateColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
    zvStateClearColor(0.5f, 0.6f, 0.7f, 0.8f);
    zvStateClearIndex(3.0f);
}

void changeCurrent(ZVContext *g)
{
    ZVCurrentState &c = g->current;
    for (int i = 0; i < ZV_MAX_VERTEX_ATTRIBS; i++)
        for (int j = 0; j < 4; j++) {
            // The numbers tell slots and arrays apart: attribute 2, component 1 gets 9.5 as a
            // current value and 9.25 as a raster value. A restore that mixed up indexes or the two
            // arrays could not go unnoticed.
            c.vertexAttrib[i][j] = static_cast<GLfloat>(i * 4 + j) + 0.5f;
            c.rasterAttrib[i][j] = static_cast<GLfloat>(i * 4 + j) + 0.25f;
        }
    flip(c.rasterPosValid);
    flip(c.edgeFlag);
    c.colorIndex = 7.0f;
}

void changeDepth(ZVContext *g)
{
    flip(g->buffer.depthTest);
    zvStateDepthFunc(GL_GEQUAL);
    zvStateClearDepth(0.25);
    zvStateDepthMask(GL_FALSE);
}

// Flips the enables scattered over the groups without touching other values. A new enable saved by
// GL_ENABLE_BIT belongs in this list, and its mark in enableRowMarks. The colour sum flag is
// absent because the pop does not restore it.
void changeEnables(ZVContext *g)
{
    ZVBufferState &b = g->buffer;
    ZVEvaluatorState &e = g->evaluator;
    ZVTransformState &t = g->transform;
    ZVLightingState &l = g->lighting;
    ZVPolygonState &p = g->polygon;
    ZVPointState &pt = g->point;
    for (GLboolean *f : {&b.alphaTest, &e.autoNormal, &b.blend, &l.colorMaterial, &p.cullFace, &b.depthTest, &b.dither,
                         &g->fog.enable, &l.lighting, &g->line.lineSmooth, &g->line.lineStipple, &b.logicOp,
                         &b.indexLogicOp, &t.normalize, &pt.pointSmooth, &pt.pointSprite, &p.polygonOffsetLine,
                         &p.polygonOffsetFill, &p.polygonOffsetPoint, &p.polygonSmooth, &p.polygonStipple,
                         &t.rescaleNormals, &g->viewport.scissorTest, &g->stencil.stencilTest})
        flip(*f);
    // Clip planes and lights go up to the context's limits here, whereas the marks are expected up
    // to ZV_MAX_LIGHTS.
    for (int i = 0; i < g->limits.maxClipPlanes; i++)
        flip(t.clipEnable[i]);
    for (int i = 0; i < g->limits.maxLights; i++)
        flip(l.light[i].enable);
    for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++) {
        flip(e.enable1D[k]);
        flip(e.enable2D[k]);
    }
    for (GLboolean &r : pt.coordReplacement)
        flip(r);
}

void changeEval(ZVContext *g)
{
    // One table feeds all four maps. The largest read is the GL_MAP2_VERTEX_3 map: with strides 3
    // and 6 and orders 2 and 3 its last float is at index 3 + 12 + 2 = 17, well inside the 48.
    static const GLfloat points[4 * 4 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                              17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
                                              31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
                                              45, 46, 47, 48};
    // The orders and domains differ from map to map, so a restore into the wrong target changes
    // the result.
    zvStateMap1f(GL_MAP1_VERTEX_3, 0.5f, 2.0f, 3, 4, points);
    zvStateMap1f(GL_MAP1_COLOR_4, -1.0f, 1.0f, 4, 3, points);
    zvStateMap2f(GL_MAP2_VERTEX_3, 0.0f, 2.0f, 3, 2, 1.0f, 3.0f, 6, 3, points);
    zvStateMap2f(GL_MAP2_TEXTURE_COORD_1, 0.0f, 1.0f, 1, 4, 0.0f, 1.0f, 4, 2, points);
    zvStateMapGrid1f(7, 0.25f, 0.75f);
    zvStateMapGrid2f(5, 0.0f, 0.5f, 6, 0.5f, 1.0f);
    ZVEvaluatorState &e = g->evaluator;
    flip(e.autoNormal);
    for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++) {
        flip(e.enable1D[k]);
        flip(e.enable2D[k]);
    }
}

// Leaves out GL_FOG_DISTANCE_MODE_NV: the pop keeps its new value, so changing it here would make
// the comparison after the pop fail.
void changeFog(ZVContext *g)
{
    const GLfloat color[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    zvStateFogfv(GL_FOG_COLOR, color);
    zvStateFogi(GL_FOG_INDEX, 4);
    zvStateFogf(GL_FOG_DENSITY, 0.5f);
    zvStateFogf(GL_FOG_START, 2.0f);
    zvStateFogf(GL_FOG_END, 9.0f);
    zvStateFogi(GL_FOG_MODE, GL_LINEAR);
    flip(g->fog.enable);
}

// The same eight targets are read back by getterPiece and have their marks in the hint row; keep
// the three lists in step.
void changeHints(ZVContext *)
{
    for (GLenum t : {GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT, GL_POLYGON_SMOOTH_HINT,
                     GL_FOG_HINT, GL_CLIP_VOLUME_CLIPPING_HINT_EXT, GL_TEXTURE_COMPRESSION_HINT_ARB,
                     GL_GENERATE_MIPMAP_HINT_SGIS})
        zvStateHint(t, GL_NICEST);
}

void changeLighting(ZVContext *g)
{
    ZVLightingState &l = g->lighting;
    flip(l.lighting);
    flip(l.colorMaterial);
    zvStateShadeModel(GL_FLAT);
    zvStateColorMaterial(GL_BACK, GL_SPECULAR);
    // One array serves several parameters: as a position it is homogeneous with w = 0.6, and as a
    // spot direction its first three values are used.
    const GLfloat c[4] = {0.3f, 0.4f, 0.5f, 0.6f};
    for (GLenum p : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION})
        zvStateMaterialfv(GL_FRONT_AND_BACK, p, c);
    zvStateMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 12.0f);
    const GLfloat indexes[3] = {2, 3, 4};
    zvStateMaterialfv(GL_FRONT_AND_BACK, GL_COLOR_INDEXES, indexes);
    zvStateLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
    zvStateLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    zvStateLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    zvStateLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL_EXT, GL_SEPARATE_SPECULAR_COLOR_EXT);
    for (int i = 0; i < g->limits.maxLights; i++) {
        const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
        flip(l.light[i].enable);
        for (GLenum p : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_POSITION, GL_SPOT_DIRECTION})
            zvStateLightfv(light, p, c);
        // The values must stay in the ranges GL allows, such as 0 to 90 degrees for the cutoff, or
        // the setter records an error and the row test stops.
        zvStateLightf(light, GL_SPOT_EXPONENT, 3.0f);
        zvStateLightf(light, GL_SPOT_CUTOFF, 45.0f);
        zvStateLightf(light, GL_CONSTANT_ATTENUATION, 2.0f);
        zvStateLightf(light, GL_LINEAR_ATTENUATION, 0.5f);
        zvStateLightf(light, GL_QUADRATIC_ATTENUATION, 0.25f);
    }
}

void changeLine(ZVContext *g)
{
    flip(g->line.lineSmooth);
    flip(g->line.lineStipple);
    zvStateLineWidth(3.0f);
    zvStateLineStipple(4, 0x0F0F);
}

void changeList(ZVContext *) { zvStateListBase(42); }

// The depth scale and bias are left out because the pop does not bring them back;
// UnsavedFieldsKeepTheirNewValues covers them.
void changePixelMode(ZVContext *)
{
    zvStatePixelTransferi(GL_MAP_COLOR, 1);
    zvStatePixelTransferi(GL_MAP_STENCIL, 1);
    zvStatePixelTransferi(GL_INDEX_SHIFT, 3);
    zvStatePixelTransferi(GL_INDEX_OFFSET, 5);
    // The value is raised before each call, so the parameters run from 0.75 for GL_RED_SCALE to
    // 2.5 for GL_ALPHA_BIAS and no two are alike.
    GLfloat v = 0.5f;
    for (GLenum p : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE, GL_RED_BIAS, GL_GREEN_BIAS,
                     GL_BLUE_BIAS, GL_ALPHA_BIAS})
        zvStatePixelTransferf(p, v += 0.25f);
    zvStatePixelZoom(2.0f, -3.0f);
    // The read buffer is kept in the buffer record, which is why this row names two groups and
    // expects marks in both.
    zvStateReadBuffer(GL_FRONT);
}

// The minimum size stays out of this function, since the pop leaves it at its new value.
void changePoint(ZVContext *g)
{
    flip(g->point.pointSmooth);
    flip(g->point.pointSprite);
    for (GLboolean &r : g->point.coordReplacement)
        flip(r);
    zvStatePointSize(5.0f);
}

// Covers the stipple enable but not the pattern, which has a mask bit of its own and is changed by
// changeStipple.
void changePolygon(ZVContext *g)
{
    ZVPolygonState &p = g->polygon;
    for (GLboolean *f : {&p.cullFace, &p.polygonSmooth, &p.polygonStipple, &p.polygonOffsetFill,
                         &p.polygonOffsetLine, &p.polygonOffsetPoint})
        flip(*f);
    zvStateCullFace(GL_FRONT);
    zvStateFrontFace(GL_CW);
    zvStatePolygonMode(GL_FRONT, GL_LINE);
    zvStatePolygonMode(GL_BACK, GL_POINT);
    zvStatePolygonOffset(1.5f, 2.5f);
}

void changeStipple(ZVContext *)
{
    GLubyte mask[128];
    // The cast wraps at 256: byte 37 is 260 - 256 = 4. As 7 and 256 share no factor, the 128 bytes
    // are all different, so a shifted or reordered pattern is detected.
    for (int i = 0; i < 128; i++)
        mask[i] = static_cast<GLubyte>(i * 7 + 1);
    zvStatePolygonStipple(mask);
}

void changeScissor(ZVContext *g)
{
    flip(g->viewport.scissorTest);
    zvStateScissor(3, 4, 50, 60);
}

void changeStencil(ZVContext *g)
{
    flip(g->stencil.stencilTest);
    zvStateClearStencil(9);
    zvStateStencilMask(0x0F);
    zvStateStencilFuncSeparate(GL_FRONT, GL_LESS, 3, 0x7);
    zvStateStencilFuncSeparate(GL_BACK, GL_GREATER, 4, 0x3);
    zvStateStencilOpSeparate(GL_FRONT, GL_INCR, GL_DECR, GL_INVERT);
    zvStateStencilOpSeparate(GL_BACK, GL_REPLACE, GL_ZERO, GL_INCR);
    // This record is written directly, with a function, reference and fail operation unlike those
    // given to the front and back faces above, so a restore that confuses the records is seen.
    ZVStencilBufferState &twoSide = g->stencil.buffers[ZV_STENCIL_TWO_SIDE_BACK];
    twoSide.func = GL_NOTEQUAL;
    twoSide.ref = 6;
    twoSide.fail = GL_ZERO;
}

void changeTransform(ZVContext *g)
{
    zvStateMatrixMode(GL_PROJECTION);
    for (int i = 0; i < g->limits.maxClipPlanes; i++) {
        // The first coefficient tells the planes apart: plane 2 gets 3, 2, 3, 4.
        const GLdouble eq[4] = {1.0 + i, 2.0, 3.0, 4.0};
        zvStateClipPlane(GL_CLIP_PLANE0 + static_cast<GLenum>(i), eq);
        flip(g->transform.clipEnable[i]);
    }
    flip(g->transform.normalize);
    flip(g->transform.rescaleNormals);
}

void changeViewport(ZVContext *)
{
    zvStateViewport(5, 6, 70, 80);
    zvStateDepthRange(0.25, 0.75);
}

// Ties a mask bit to the change made after its push and to what its pop must restore and mark.
// Supporting a further bit in the row test means adding a row, and its stack to depths().
struct Row {
    GLbitfield bit;
    const char *name;
    // Each name must be a key of pieces(). The test requires a change in the groups listed; after
    // the pop it compares all pieces, listed or not.
    std::vector<const char *> groups;  // the pieces the change reaches
    // Expects g to be the current context, since many of the setters it calls take no context
    // argument.
    void (*change)(ZVContext *g);
    // A function and not a stored list, because the table is built during static initialisation
    // while stateBits is read for the running test, after SetUp has called zvStateInit.
    Marks (*marks)();
};

// Adds the group's dirty member, which the accum, color buffer and depth rows share, so that those
// rows list just their own members.
Marks bufferMarks(std::initializer_list<uint32_t *> members)
{
    Marks m(members);
    m.push_back(stateBits->buffer.dirty);
    return m;
}

// Collects the enable and dirty marks of the groups that hold an enable. The clip planes add no
// member of their own: the list has transform.enable for them.
Marks enableRowMarks()
{
    ZVStateBits *s = stateBits;
    Marks m = {s->buffer.enable, s->buffer.dirty, s->evaluator.enable, s->evaluator.dirty, s->transform.enable,
               s->transform.dirty, s->lighting.enable, s->lighting.dirty, s->fog.enable, s->fog.dirty,
               s->line.enable, s->line.dirty, s->polygon.enable, s->polygon.dirty, s->viewport.enable,
               s->viewport.dirty, s->stencil.enable, s->stencil.dirty, s->point.enableSmooth,
               s->point.enableSprite, s->point.dirty};
    // Runs over the whole array and not just the lights the context offers, so the pop is expected
    // to mark the unused slots too.
    for (int i = 0; i < ZV_MAX_LIGHTS; i++) {
        m.push_back(s->lighting.light[i].enable);
        m.push_back(s->lighting.light[i].dirty);
    }
    for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++) {
        m.push_back(s->evaluator.enable1D[k]);
        m.push_back(s->evaluator.enable2D[k]);
    }
    for (ZVbitvalue &u : s->point.coordReplacement)
        m.push_back(u);
    return m;
}

// The order matters to PartialRestoreStopsAtAnEmptyGroupStack, where color buffer and fog come
// before hint and line comes after it. Rows may overlap: blend, for example, belongs both to the
// color buffer bit and to the enable bit.
const Row kRows[] = {
    {GL_ACCUM_BUFFER_BIT, "accum", {"buffer"}, changeAccum,
     [] { return bufferMarks({stateBits->buffer.clearAccum}); }},
    {GL_COLOR_BUFFER_BIT, "color buffer", {"buffer"}, changeColorBuffer,
     [] {
         ZVBufferBits &b = stateBits->buffer;
         return bufferMarks({b.enable, b.alphaFunc, b.blendFunc, b.blendFuncSeparate, b.blendColor, b.blendEquation,
                             b.drawBuffer, b.logicOp, b.indexLogicOp, b.clearColor, b.clearIndex, b.colorWriteMask,
                             b.indexMask});
     }},
    {GL_CURRENT_BIT, "current", {"current"}, changeCurrent,
     [] {
         // The raster attributes and the valid flag are covered by the single rasterPos mark,
         // while each vertex attribute has a mark of its own.
         ZVCurrentBits &c = stateBits->current;
         Marks m = {c.dirty, c.edgeFlag, c.colorIndex, c.rasterPos};
         for (ZVbitvalue &a : c.vertexAttrib)
             m.push_back(a);
         return m;
     }},
    {GL_DEPTH_BUFFER_BIT, "depth", {"buffer"}, changeDepth,
     [] {
         // The depth test shares buffer.enable with the blend, alpha test and logic op switches,
         // so popping the depth bit marks that member as well.
         ZVBufferBits &b = stateBits->buffer;
         return bufferMarks({b.enable, b.depthFunc, b.clearDepth, b.depthMask});
     }},
    {GL_ENABLE_BIT, "enable", {"buffer", "evaluator", "fog", "lighting", "lights", "line", "point", "polygon",
                               "stencil", "transform", "viewport"},
     changeEnables, enableRowMarks},
    {GL_EVAL_BIT, "eval", {"evaluator", "getters"}, changeEval,
     [] {
         ZVEvaluatorBits &e = stateBits->evaluator;
         Marks m = {e.grid1D, e.grid2D, e.enable, e.dirty};
         for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++)
             for (uint32_t *b : {e.eval1D[k], e.eval2D[k], e.enable1D[k], e.enable2D[k]})
                 m.push_back(b);
         return m;
     }},
    {GL_FOG_BIT, "fog", {"fog", "getters"}, changeFog,
     [] {
         ZVFogBits &f = stateBits->fog;
         return Marks{f.color, f.index, f.density, f.start, f.end, f.mode, f.enable, f.dirty};
     }},
    {GL_HINT_BIT, "hint", {"hint", "getters"}, changeHints,
     [] {
         ZVHintBits &h = stateBits->hint;
         return Marks{h.perspectiveCorrection, h.pointSmooth, h.lineSmooth, h.polygonSmooth, h.fog,
                      h.clipVolumeClipping, h.textureCompression, h.generateMipmap, h.dirty};
     }},
    {GL_LIGHTING_BIT, "lighting", {"lighting", "lights", "getters"}, changeLighting,
     [] {
         ZVLightingBits &l = stateBits->lighting;
         Marks m = {l.shadeModel, l.colorMaterial, l.lightModel, l.material, l.enable, l.dirty};
         for (int i = 0; i < ZV_MAX_LIGHTS; i++) {
             // The three attenuation factors share one mark, and so do the spot direction,
             // exponent and cutoff.
             ZVLightBits &b = l.light[i];
             for (uint32_t *x : {b.dirty, b.enable, b.ambient, b.diffuse, b.specular, b.position, b.attenuation,
                                 b.spot})
                 m.push_back(x);
         }
         return m;
     }},
    {GL_LINE_BIT, "line", {"line"}, changeLine,
     [] {
         ZVLineBits &l = stateBits->line;
         return Marks{l.enable, l.width, l.stipple, l.dirty};
     }},
    {GL_LIST_BIT, "list", {"lists"}, changeList,
     [] { return Marks{stateBits->lists.listBase, stateBits->lists.dirty}; }},
    {GL_PIXEL_MODE_BIT, "pixel mode", {"pixel", "buffer"}, changePixelMode,
     [] {
         ZVStateBits *s = stateBits;
         return Marks{s->pixel.transfer, s->pixel.zoom, s->pixel.dirty, s->buffer.readBuffer, s->buffer.dirty};
     }},
    {GL_POINT_BIT, "point", {"point"}, changePoint,
     [] {
         ZVPointBits &p = stateBits->point;
         Marks m = {p.enableSmooth, p.size, p.enableSprite, p.dirty};
         for (ZVbitvalue &u : p.coordReplacement)
             m.push_back(u);
         return m;
     }},
    {GL_POLYGON_BIT, "polygon", {"polygon"}, changePolygon,
     [] {
         // The stipple mark is expected here too, although changePolygon does not touch the
         // pattern.
         ZVPolygonBits &p = stateBits->polygon;
         return Marks{p.enable, p.offset, p.mode, p.stipple, p.dirty};
     }},
    {GL_POLYGON_STIPPLE_BIT, "polygon stipple", {"polygon", "getters"}, changeStipple,
     [] { return Marks{stateBits->polygon.stipple, stateBits->polygon.dirty}; }},
    {GL_SCISSOR_BIT, "scissor", {"viewport"}, changeScissor,
     [] { return Marks{stateBits->viewport.enable, stateBits->viewport.scissor, stateBits->viewport.dirty}; }},
    {GL_STENCIL_BUFFER_BIT, "stencil", {"stencil"}, changeStencil,
     [] {
         ZVStencilBits &s = stateBits->stencil;
         Marks m = {s.enable, s.clearValue, s.writeMask, s.dirty};
         for (ZVStencilBufferRefBits &r : s.bufferRefs) {
             m.push_back(r.func);
             m.push_back(r.op);
         }
         return m;
     }},
    {GL_TRANSFORM_BIT, "transform", {"transform", "getters"}, changeTransform,
     [] {
         ZVTransformBits &t = stateBits->transform;
         return Marks{t.matrixMode, t.clipPlane, t.enable, t.dirty};
     }},
    {GL_VIEWPORT_BIT, "viewport", {"viewport"}, changeViewport,
     [] { return Marks{stateBits->viewport.viewport, stateBits->viewport.depth, stateBits->viewport.dirty}; }},
};

// Counts exact matches. The recorded names carry no gl prefix, so a caller passes "Lightfv" and
// not "glLightfv".
size_t callsNamed(const Recorder &rec, const std::string &name)
{
    size_t n = 0;
    for (const zvtest::RecordedCall &c : rec.calls())
        n += c.name == name;
    return n;
}

// Gives each test two fresh contexts over a recording dispatch table: a is current and gets pushed
// and popped, b serves as the mirror or the target of a switch.
class AttribTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvStateInit();
        table = Recorder::table();
        zvStateDiffAPI(&table);
        a = zvStateCreateContext(nullptr, 0, nullptr);
        b = zvStateCreateContext(nullptr, 0, nullptr);
        for (ZVContext *c : {a, b}) {
            // The rows assert that no setter records an error, so the extensions behind their EXT,
            // ARB and SGIS values are turned on before any test runs.
            ZVExtensionState &x = c->extensions;
            x.EXT_blend_color = x.EXT_blend_func_separate = x.EXT_blend_subtract = x.EXT_clip_volume_hint =
                x.ARB_texture_compression = x.SGIS_generate_mipmap = x.EXT_separate_specular_color = GL_TRUE;
        }
        zvStateMakeCurrent(a);
        // Drops the calls made while setting up, so that the tests count from an empty record.
        rec.clear();
    }
    void TearDown() override
    {
        zvStateDestroy();
        zvtestFreeCopies(&table);
    }

    // The depth of every row's stack, in row order.
    static std::vector<uint32_t> depths(const ZVAttribState &s)
    {
        // textureStack is read although kRows has no row for it. A stack missing here would escape
        // the checks for empty or unchanged depths.
        return {s.accumBufferStack.depth, s.colorBufferStack.depth, s.currentStack.depth, s.depthBufferStack.depth,
                s.enableStack.depth,      s.evalStack.depth,        s.fogStack.depth,     s.hintStack.depth,
                s.lightingStack.depth,    s.lineStack.depth,        s.listStack.depth,    s.pixelModeStack.depth,
                s.pointStack.depth,       s.polygonStack.depth,     s.polygonStippleStack.depth,
                s.scissorStack.depth,     s.stencilStack.depth,     s.textureStack.depth, s.transformStack.depth,
                s.viewportStack.depth};
    }

    // A member initialiser runs before SetUp, so the variable is in place when zvStateInit is
    // called. Being declared first, it is also destroyed last.
    ScopedEnv debugEnv{"ZV_DEBUG", "1"};
    Recorder rec;
    ZVDispatchTable table{};
    ZVContext *a = nullptr;
    ZVContext *b = nullptr;
};

}  // namespace

TEST_F(AttribTest, InitLeavesEveryStackEmpty)
{
    EXPECT_EQ(0u, a->attrib.pushDepth);
    for (uint32_t d : depths(a->attrib))
        EXPECT_EQ(0u, d);
    // The clip and light arrays of the enable entries do not exist until a push needs them.
    for (const ZVAttribEnableEntry &e : a->attrib.enableStack.entries)
        EXPECT_TRUE(!e.clip && !e.light);
}

// Each bit alone: the change reaches its groups, the pop brings every one of
// them back (records, pointed-to arrays and getter answers alike), touches
// no other group, and marks the listed members for every context but a.
TEST_F(AttribTest, EachBitRestoresItsGroupsAndMarksThem)
{
    // All rows run on the same context, one after another. This works because each pop must leave
    // the state as the row found it; a failure in one row can therefore upset those after it.
    for (const Row &r : kRows) {
        SCOPED_TRACE(r.name);
        const Pieces before = pieces(a);
        zvStatePushAttrib(r.bit);
        ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
        EXPECT_EQ(r.bit, a->attrib.savedMasks[0]);
        r.change(a);
        ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
        // This guards against an empty test: if the change did nothing, the comparison after the
        // pop would succeed without proving a restore.
        const std::vector<std::string> changed = differing(before, pieces(a));
        for (const char *group : r.groups)
            EXPECT_NE(changed.end(), std::find(changed.begin(), changed.end(), group)) << group << " unchanged";

        const Marks marks = r.marks();
        // The setters called by the change mark members themselves. Clearing now, after the change
        // and before the pop, makes sure that the marks checked below come from the pop. Each
        // pointer leads to a whole ZVbitvalue, hence the size.
        for (uint32_t *m : marks)
            std::memset(m, 0, sizeof(ZVbitvalue));
        zvStatePopAttrib();
        EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
        EXPECT_EQ(std::vector<std::string>{}, differing(before, pieces(a)));
        for (size_t i = 0; i < marks.size(); i++)
            EXPECT_TRUE(zvtestAllBut(marks[i], a->id)) << "mark " << i;
        EXPECT_TRUE(zvtestAllBut(stateBits->attrib.dirty, a->id));
        EXPECT_EQ(0u, a->attrib.pushDepth);
        for (uint32_t d : depths(a->attrib))
            EXPECT_EQ(0u, d);
    }
}

// All bits at once, nested over a second push of a few: each pop restores
// its own level.
TEST_F(AttribTest, AllBitsNestedRestoreLevelByLevel)
{
    const Pieces level0 = pieces(a);
    zvStatePushAttrib(GL_ALL_ATTRIB_BITS);
    for (const Row &r : kRows)
        if (r.bit != GL_CURRENT_BIT)
            r.change(a);
    const Pieces level1 = pieces(a);
    const GLfloat level1Width = a->line.width;
    zvStatePushAttrib(GL_LIGHTING_BIT | GL_EVAL_BIT | GL_TRANSFORM_BIT);
    EXPECT_EQ(2u, a->attrib.pushDepth);
    changeLighting(a);
    changeEval(a);
    zvStateMatrixMode(GL_TEXTURE);
    // Changes a group outside the second mask, to show that the inner pop leaves it alone.
    zvStateLineWidth(7.0f);
    zvStatePopAttrib();
    // The second push saved no line state: the width keeps its new value.
    EXPECT_EQ(7.0f, a->line.width);
    // Puts the width back by hand, so that the comparison with level1 is left with what the inner
    // pop had to restore.
    zvStateLineWidth(level1Width);
    EXPECT_EQ(std::vector<std::string>{}, differing(level1, pieces(a)));
    EXPECT_EQ(GLenum(GL_PROJECTION), a->transform.matrixMode);
    // The mode and the pointer to the selected stack must agree after a pop, or later matrix calls
    // would work on the wrong stack.
    EXPECT_EQ(&a->transform.projectionStack, a->transform.currentStack);
    zvStatePopAttrib();
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(std::vector<std::string>{}, differing(level0, pieces(a)));
}

// What the rows leave out keeps the value set after the push.
TEST_F(AttribTest, UnsavedFieldsKeepTheirNewValues)
{
    zvStatePushAttrib(GL_ALL_ATTRIB_BITS);
    zvStatePixelTransferf(GL_DEPTH_SCALE, 3.0f);
    zvStatePixelTransferf(GL_DEPTH_BIAS, 0.5f);
    const GLfloat pos[4] = {1, 2, 3, 1};
    zvStateLightfv(GL_LIGHT0, GL_POSITION, pos);
    // Taken after the call, so it holds both forms of the new position. After the pop the object
    // position must still match it, while the position derived from it must not.
    const ZVLight afterSet = a->lighting.light[0];
    a->lighting.colorSumEXT = GL_TRUE;
    zvStateFogi(GL_FOG_DISTANCE_MODE_NV, GL_EYE_RADIAL_NV);
    const GLenum distance = a->fog.fogDistanceMode;
    a->stencil.stencilTwoSideEXT = GL_TRUE;
    a->stencil.activeStencilFace = GL_BACK;
    a->transform.rasterPositionUnclipped = GL_TRUE;
    a->point.minSize = 2.0f;
    zvStatePopAttrib();
    EXPECT_EQ(3.0f, a->pixel.depthScale);
    EXPECT_EQ(0.5f, a->pixel.depthBias);
    EXPECT_EQ(0, std::memcmp(afterSet.objectPosition, a->lighting.light[0].objectPosition, sizeof pos));
    EXPECT_NE(0, std::memcmp(afterSet.position, a->lighting.light[0].position, sizeof pos));
    EXPECT_TRUE(a->lighting.colorSumEXT);
    EXPECT_EQ(distance, a->fog.fogDistanceMode);
    EXPECT_TRUE(a->stencil.stencilTwoSideEXT);
    EXPECT_EQ(GLenum(GL_BACK), a->stencil.activeStencilFace);
    EXPECT_TRUE(a->transform.rasterPositionUnclipped);
    EXPECT_EQ(2.0f, a->point.minSize);
}

// A changed light position is restored in eye coordinates, and the diff
// into b's mirror sends it again.
TEST_F(AttribTest, LightPositionIsSentAgainAfterThePop)
{
    // Brings b level with a first, so that the later diffs send nothing but what the test changes.
    zvStateDiffContext(b, a);
    zvStatePushAttrib(GL_LIGHTING_BIT);
    const GLfloat pos[4] = {4, 5, 6, 1};
    zvStateLightfv(GL_LIGHT0, GL_POSITION, pos);
    // Now b holds the new position. Without this step it would still hold the old one and the diff
    // after the pop would have nothing to send.
    zvStateDiffContext(b, a);
    zvStatePopAttrib();
    rec.clear();
    zvStateDiffContext(b, a);
    // Exactly one call is expected: the light's other parameters are the same in b and must not be
    // sent again.
    EXPECT_EQ(1u, callsNamed(rec, "Lightfv"));
    EXPECT_EQ(0, std::memcmp(b->lighting.light[0].position, a->lighting.light[0].position, sizeof pos));
}

TEST_F(AttribTest, PushLimitAndEmptyPop)
{
    ZVLogCapture log;
    for (int i = 0; i < 15; i++) {
        // The low bits of i add other groups to the line bit: i = 3 gives mask 7, which is
        // current, point and line. After 15 pushes the line stack is at 15, while the current,
        // point and polygon stacks are at 7 each.
        zvStatePushAttrib(GL_LINE_BIT | static_cast<GLbitfield>(i));
        ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError()) << i;
    }
    const std::vector<uint32_t> full = depths(a->attrib);
    const ZVLineState line = a->line;
    // Asks for all groups, most of which still have room, to show that a full mask stack refuses
    // the push as a whole.
    zvStatePushAttrib(GL_ALL_ATTRIB_BITS);
    EXPECT_EQ(GLenum(GL_STACK_OVERFLOW), zvStateGetError());
    EXPECT_EQ(1u, log.count(ZV_LOG_WARNING, "glPushAttrib called with a full stack!"));
    EXPECT_EQ(15u, a->attrib.pushDepth);
    EXPECT_EQ(full, depths(a->attrib));
    // Counts down because the masks come off in reverse order; index i is the top entry when it is
    // checked.
    for (int i = 14; i >= 0; i--) {
        EXPECT_EQ(GL_LINE_BIT | static_cast<GLbitfield>(i), a->attrib.savedMasks[i]);
        zvStatePopAttrib();
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(0, std::memcmp(&line, &a->line, sizeof line));
    // A pop that fails on an empty stack must not mark the attribute group, so its bits are
    // compared before and after.
    const ZVAttribBits bits = stateBits->attrib;
    zvStatePopAttrib();
    EXPECT_EQ(GLenum(GL_STACK_UNDERFLOW), zvStateGetError());
    EXPECT_EQ(1u, log.count(ZV_LOG_WARNING, "glPopAttrib called with an empty stack!"));
    EXPECT_EQ(0, std::memcmp(&bits, &stateBits->attrib, sizeof bits));
    EXPECT_EQ(0u, a->attrib.pushDepth);
}

// A saved matrix mode whose extension was turned off after the push: the pop
// restores the rest of the transform attributes, leaves the mode it cannot
// select and records no error; with the extension on, the mode comes back.
TEST_F(AttribTest, PopLeavesASavedMatrixModeThatNoLongerFits)
{
    a->extensions.ARB_vertex_program = GL_TRUE;
    // This mode is accepted while ARB_vertex_program is on, so the extension is switched on first
    // and off again after the push.
    zvStateMatrixMode(GL_MATRIX5_ARB);
    zvStatePushAttrib(GL_TRANSFORM_BIT);
    zvStateMatrixMode(GL_PROJECTION);
    a->transform.normalize = GL_TRUE;
    a->extensions.ARB_vertex_program = GL_FALSE;
    zvStatePopAttrib();
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(GLenum(GL_PROJECTION), a->transform.matrixMode);
    EXPECT_EQ(&a->transform.projectionStack, a->transform.currentStack);
    // The flag was set after the push, so finding it cleared proves that the rest of the row was
    // restored despite the mode that was passed over.
    EXPECT_FALSE(a->transform.normalize);
    EXPECT_EQ(0u, a->attrib.pushDepth);

    a->extensions.ARB_vertex_program = GL_TRUE;
    zvStateMatrixMode(GL_MATRIX5_ARB);
    zvStatePushAttrib(GL_TRANSFORM_BIT);
    zvStateMatrixMode(GL_MODELVIEW);
    zvStatePopAttrib();
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    EXPECT_EQ(GLenum(GL_MATRIX5_ARB), a->transform.matrixMode);
    // GL_MATRIX5_ARB selects entry 5 of the program stacks; the pop has to repoint currentStack as
    // well as the mode.
    EXPECT_EQ(&a->transform.programStack[5], a->transform.currentStack);
}

// A group stack that is full while the mask stack is not refuses the push
// before anything is written.
TEST_F(AttribTest, PushIsBoundedByEveryGroupStack)
{
    // A depth of ZV_ATTRIB_STACK_DEPTH - 1 counts as full. It is set by hand, since ordinary
    // pushes would raise the mask stack along with it.
    a->attrib.fogStack.depth = ZV_ATTRIB_STACK_DEPTH - 1;
    zvStatePushAttrib(GL_LINE_BIT | GL_FOG_BIT);
    EXPECT_EQ(GLenum(GL_STACK_OVERFLOW), zvStateGetError());
    EXPECT_EQ(0u, a->attrib.pushDepth);
    // The line stack had room, so its zero depth shows that the limits of the requested groups are
    // checked before any entry is saved.
    EXPECT_EQ(0u, a->attrib.lineStack.depth);
    zvStatePushAttrib(GL_LINE_BIT);
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    // No push filled the entries below the depth set above, so it returns to 0 before anything can
    // treat them as saved state.
    a->attrib.fogStack.depth = 0;
}

TEST_F(AttribTest, InsideBeginEndNothingHappens)
{
    ZVLogCapture log;
    // With one push outstanding, the refused pop cannot be mistaken for a pop on an empty stack.
    zvStatePushAttrib(GL_LINE_BIT);
    // The unary plus turns both lambdas into plain function pointers, giving the braced list a
    // single type.
    for (void (*call)() : {+[] { zvStatePushAttrib(GL_LINE_BIT); }, +[] { zvStatePopAttrib(); }}) {
        zvStateBegin(GL_POINTS);
        call();
        // The primitive is ended before the error is read, because glGetError is itself not
        // allowed between glBegin and glEnd.
        zvStateEnd();
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), zvStateGetError());
    }
    EXPECT_EQ(1u, log.count(ZV_LOG_WARNING, "glPushAttrib called in Begin/End"));
    EXPECT_EQ(1u, log.count(ZV_LOG_WARNING, "glPopAttrib called in Begin/End"));
    EXPECT_EQ(1u, a->attrib.pushDepth);
    EXPECT_EQ(1u, a->attrib.lineStack.depth);
}

// Masks that name no row: the push is recorded and its pop restores nothing.
TEST_F(AttribTest, MasksWithoutRowsSaveNothing)
{
    for (GLbitfield mask : {GLbitfield(0), GLbitfield(GL_MULTISAMPLE_BIT)}) {
        zvStatePushAttrib(mask);
        EXPECT_EQ(1u, a->attrib.pushDepth);
        EXPECT_EQ(mask, a->attrib.savedMasks[0]);
        for (uint32_t d : depths(a->attrib))
            EXPECT_EQ(0u, d);
        // The change must survive the pop: the recorded mask names no saved group, so there is
        // nothing to put back.
        changeLine(a);
        const ZVLineState changed = a->line;
        zvStatePopAttrib();
        EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
        EXPECT_EQ(0, std::memcmp(&changed, &a->line, sizeof changed));
        EXPECT_EQ(0u, a->attrib.pushDepth);
    }
}

// A pop that reaches an empty group stack records that group's message and
// stops: the rows before it are restored, the rest are not.
TEST_F(AttribTest, PartialRestoreStopsAtAnEmptyGroupStack)
{
    const GLfloat fogColor0 = a->fog.color[0];
    zvStatePushAttrib(GL_COLOR_BUFFER_BIT | GL_FOG_BIT | GL_LINE_BIT);
    changeColorBuffer(a);
    changeFog(a);
    changeLine(a);
    // Taken after changeLine, so equality at the end means that the line state was not restored.
    const ZVLineState line = a->line;
    a->attrib.hintStack.depth = 0;
    // Adds a bit the push did not save. The pop then finds the hint stack empty after color buffer
    // and fog, and before it gets to line.
    a->attrib.savedMasks[0] |= GL_HINT_BIT;
    const ZVAttribBits bits = stateBits->attrib;
    ZVLogCapture log;
    zvStatePopAttrib();
    EXPECT_EQ(GLenum(GL_STACK_UNDERFLOW), zvStateGetError());
    EXPECT_EQ(1u, log.count(ZV_LOG_WARNING, "glPopAttrib called with an empty hint stack!"));
    // The mask level is consumed even though the pop failed part way, while the line entry it
    // never reached stays on its stack.
    EXPECT_EQ(0u, a->attrib.pushDepth);
    EXPECT_EQ(GLenum(GL_ALWAYS), a->buffer.alphaTestFunc);
    EXPECT_EQ(fogColor0, a->fog.color[0]);
    EXPECT_EQ(0, std::memcmp(&line, &a->line, sizeof line));
    EXPECT_EQ(1u, a->attrib.lineStack.depth);
    EXPECT_EQ(0, std::memcmp(&bits, &stateBits->attrib, sizeof bits));
}

// Saved control points belong to the entry at their own order: a smaller map
// set between push and pop gives way to them, a larger one too.
TEST_F(AttribTest, ControlPointsComeBackAtTheirOwnOrder)
{
    // Room for 30 points of four floats; the largest map below, of order 20, reads 80 of the 120.
    // Values not listed are zero.
    const GLfloat big[30 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    zvStateMap1f(GL_MAP1_VERTEX_4, 0.0f, 1.0f, 4, 3, big);
    zvStateMap2f(GL_MAP2_VERTEX_4, 0.0f, 1.0f, 4, 3, 0.0f, 1.0f, 12, 2, big);
    const std::string before = evaluatorPiece(a);
    // The saved maps hold 12 and 24 floats. Order 1 replaces them with 4 each and order 20 with 80
    // each, so a restore that kept the current array's size would be wrong in both directions.
    for (GLint order : {1, 20}) {
        zvStatePushAttrib(GL_EVAL_BIT);
        zvStateMap1f(GL_MAP1_VERTEX_4, 0.0f, 1.0f, 4, order, big);
        zvStateMap2f(GL_MAP2_VERTEX_4, 0.0f, 1.0f, 4, order, 0.0f, 1.0f, 4 * order, 1, big);
        zvStatePopAttrib();
        EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
        EXPECT_EQ(before, evaluatorPiece(a)) << order;
        for (const ZVAttribEvalEntry &e : a->attrib.evalStack.entries)
            for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++)
                EXPECT_TRUE(!e.eval1D[k].coeff && !e.eval2D[k].coeff);
    }
}

// A context destroyed with pushes outstanding frees what they hold (the
// sanitizer run reports anything left).
TEST_F(AttribTest, DestroyWithOutstandingPushesFreesTheCopies)
{
    ZVContext *c = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(c);
    for (int i = 0; i < 5; i++)
        zvStatePushAttrib(GL_ALL_ATTRIB_BITS);
    zvStatePopAttrib();
    // Entry 4 has already been popped but keeps its light array, so freeing just the entries below
    // the current depth would leak it. Entry 3 is still pushed and holds copies of the control
    // points.
    EXPECT_NE(nullptr, c->attrib.enableStack.entries[4].light);
    EXPECT_NE(nullptr, c->attrib.evalStack.entries[3].eval1D[0].coeff);
    // Makes a current first, so that the context being destroyed is not the current one.
    zvStateMakeCurrent(a);
    zvStateDestroyContext(c);
}

// The switch only warns, once per switch, while either context has a push
// outstanding; the other groups switch as usual.
TEST_F(AttribTest, SwitchWithOutstandingPushWarns)
{
    const char *text = "Trying to switch contexts when the attribute stacks weren't empty.  Currently, this is "
                       "not supported.";
    zvStatePushAttrib(GL_LINE_BIT);
    zvStateLineWidth(4.0f);
    {
        ZVLogCapture log;
        rec.clear();
        zvStateSwitchContext(a, b);
        EXPECT_EQ(1u, log.count(ZV_LOG_WARNING, text));
        // The widths differ, 4 in a and the default in b, so a single call shows that the line
        // group was still switched in spite of the warning.
        EXPECT_EQ(1u, callsNamed(rec, "LineWidth"));
    }
    // Balances the push, so that both contexts have empty stacks and neither the switch nor the
    // diff below has a reason to warn.
    zvStatePopAttrib();
    {
        ZVLogCapture log;
        zvStateSwitchContext(a, b);
        zvStateDiffContext(a, b);
        EXPECT_EQ(0u, log.count(ZV_LOG_WARNING, text));
    }
}
