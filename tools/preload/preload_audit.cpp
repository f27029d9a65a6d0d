// The audit of the round-trip mode (ARRAYSPU_ROUNDTRIP=audit): before each
// round trip the tracker's hardware query reads Mesa's state into an audit
// context that shares the program context's objects, and the members it
// read are compared with the program's tracked context. A member that
// differs is printed the first time, with its group, its name, the tracked
// value, Mesa's value and the number of the program's calls the mode had
// seen by then.
//
// The rows are the members the hardware query reads. Before the query each
// plain row's value is copied from the tracked context into the audit
// context, so that a value Mesa does not answer compares equal; the texture
// bindings, which the query reads by binding objects, are compared by name.
// Rows that the tracker's record does not hold for the framebuffer bound
// (the draw and read buffers of a framebuffer object, which GL keeps with
// the object) are not compared.
#include "preload.h"

#include "zv_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

enum class Kind : uint8_t {
    Boolean,   // GLboolean values
    Word,      // GLenum, GLint or GLuint values
    Mask,      // a stencil mask: GL answers it within the stencil buffer's 8 bits
    Ref,       // a stencil reference: GL answers it clamped to the stencil buffer's range
    UShort,    // GLushort values
    Float,     // GLfloat values
    Double,    // GLdouble values
    Matrix,    // a ZVMatrixStack: its top's 16 floats
    Texture,   // a ZVTextureObject pointer: the bound object's name
};

struct Row {
    const char *group;
    const char *member;
    size_t offset;  // in the record the row's base gives
    Kind kind;
    uint8_t count;
    GLenum pname = 0;  // the query's, for the rows of the context record
};

#define ROW(group, member, kind, count, pname) \
    Row { group, #member, offsetof(ZVContext, member), Kind::kind, count, pname }

// The members of the context record itself.
const Row kContextRows[] = {
    ROW("buffer", buffer.depthTest, Boolean, 1, GL_DEPTH_TEST),
    ROW("buffer", buffer.blend, Boolean, 1, GL_BLEND),
    ROW("buffer", buffer.alphaTest, Boolean, 1, GL_ALPHA_TEST),
    ROW("buffer", buffer.logicOp, Boolean, 1, GL_COLOR_LOGIC_OP),
    ROW("buffer", buffer.dither, Boolean, 1, GL_DITHER),
    ROW("buffer", buffer.alphaTestFunc, Word, 1, GL_ALPHA_TEST_FUNC),
    ROW("buffer", buffer.alphaTestRef, Float, 1, GL_ALPHA_TEST_REF),
    ROW("buffer", buffer.depthFunc, Word, 1, GL_DEPTH_FUNC),
    ROW("buffer", buffer.blendSrcRGB, Word, 1, GL_BLEND_SRC_RGB),
    ROW("buffer", buffer.blendDstRGB, Word, 1, GL_BLEND_DST_RGB),
    ROW("buffer", buffer.blendSrcA, Word, 1, GL_BLEND_SRC_ALPHA),
    ROW("buffer", buffer.blendDstA, Word, 1, GL_BLEND_DST_ALPHA),
    ROW("buffer", buffer.logicOpMode, Word, 1, GL_LOGIC_OP_MODE),
    ROW("buffer", buffer.drawBuffer, Word, 1, GL_DRAW_BUFFER),
    ROW("buffer", buffer.readBuffer, Word, 1, GL_READ_BUFFER),
    ROW("buffer", buffer.indexWriteMask, Word, 1, GL_INDEX_WRITEMASK),
    ROW("buffer", buffer.colorWriteMask, Boolean, 4, GL_COLOR_WRITEMASK),
    ROW("buffer", buffer.colorClearValue, Float, 4, GL_COLOR_CLEAR_VALUE),
    ROW("buffer", buffer.indexClearValue, Float, 1, GL_INDEX_CLEAR_VALUE),
    ROW("buffer", buffer.depthClearValue, Float, 1, GL_DEPTH_CLEAR_VALUE),
    ROW("buffer", buffer.accumClearValue, Float, 4, GL_ACCUM_CLEAR_VALUE),
    ROW("buffer", buffer.depthMask, Boolean, 1, GL_DEPTH_WRITEMASK),
    ROW("buffer", buffer.blendColor, Float, 4, GL_BLEND_COLOR),
    ROW("buffer", buffer.blendEquation, Word, 1, GL_BLEND_EQUATION),
    ROW("stencil", stencil.stencilTest, Boolean, 1, GL_STENCIL_TEST),
    ROW("stencil", stencil.stencilTwoSideEXT, Boolean, 1, GL_STENCIL_TEST_TWO_SIDE_EXT),
    ROW("stencil", stencil.activeStencilFace, Word, 1, GL_ACTIVE_STENCIL_FACE_EXT),
    ROW("stencil", stencil.buffers[0].func, Word, 1, GL_STENCIL_FUNC),
    ROW("stencil", stencil.buffers[0].mask, Mask, 1, GL_STENCIL_VALUE_MASK),
    ROW("stencil", stencil.buffers[0].ref, Ref, 1, GL_STENCIL_REF),
    ROW("stencil", stencil.buffers[0].fail, Word, 3, GL_STENCIL_FAIL),
    ROW("stencil", stencil.buffers[1].func, Word, 1, GL_STENCIL_BACK_FUNC),
    ROW("stencil", stencil.buffers[1].mask, Mask, 1, GL_STENCIL_BACK_VALUE_MASK),
    ROW("stencil", stencil.buffers[1].ref, Ref, 1, GL_STENCIL_BACK_REF),
    ROW("stencil", stencil.buffers[1].fail, Word, 3, GL_STENCIL_BACK_FAIL),
    ROW("stencil", stencil.clearValue, Word, 1, GL_STENCIL_CLEAR_VALUE),
    ROW("stencil", stencil.writeMask, Mask, 1, GL_STENCIL_WRITEMASK),
    ROW("lighting", lighting.lighting, Boolean, 1, GL_LIGHTING),
    ROW("lighting", lighting.colorMaterial, Boolean, 1, GL_COLOR_MATERIAL),
    ROW("lighting", lighting.colorSumEXT, Boolean, 1, GL_COLOR_SUM),
    ROW("lighting", lighting.shadeModel, Word, 1, GL_SHADE_MODEL),
    ROW("lighting", lighting.colorMaterialMode, Word, 1, GL_COLOR_MATERIAL_PARAMETER),
    ROW("lighting", lighting.colorMaterialFace, Word, 1, GL_COLOR_MATERIAL_FACE),
    ROW("lighting", lighting.lightModelAmbient, Float, 4, GL_LIGHT_MODEL_AMBIENT),
    ROW("lighting", lighting.lightModelLocalViewer, Boolean, 1, GL_LIGHT_MODEL_LOCAL_VIEWER),
    ROW("lighting", lighting.lightModelTwoSide, Boolean, 1, GL_LIGHT_MODEL_TWO_SIDE),
    ROW("lighting", lighting.lightModelColorControlEXT, Word, 1, GL_LIGHT_MODEL_COLOR_CONTROL),
    ROW("lighting", lighting.ambient, Float, 8, 0),
    ROW("lighting", lighting.diffuse, Float, 8, 0),
    ROW("lighting", lighting.specular, Float, 8, 0),
    ROW("lighting", lighting.emission, Float, 8, 0),
    ROW("lighting", lighting.shininess, Float, 2, 0),
    ROW("transform", transform.normalize, Boolean, 1, GL_NORMALIZE),
    ROW("transform", transform.rescaleNormals, Boolean, 1, GL_RESCALE_NORMAL),
    ROW("transform", transform.rasterPositionUnclipped, Boolean, 1, GL_RASTER_POSITION_UNCLIPPED_IBM),
    ROW("transform", transform.modelViewStack, Matrix, 1, GL_MODELVIEW_MATRIX),
    ROW("transform", transform.projectionStack, Matrix, 1, GL_PROJECTION_MATRIX),
    ROW("transform", transform.colorStack, Matrix, 1, GL_COLOR_MATRIX),
    ROW("transform", transform.matrixMode, Word, 1, GL_MATRIX_MODE),
    ROW("viewport", viewport.scissorTest, Boolean, 1, GL_SCISSOR_TEST),
    ROW("viewport", viewport.scissorX, Word, 4, GL_SCISSOR_BOX),
    ROW("viewport", viewport.viewportX, Word, 4, GL_VIEWPORT),
    ROW("viewport", viewport.depthNear, Double, 2, GL_DEPTH_RANGE),
    ROW("evaluator", evaluator.autoNormal, Boolean, 1, GL_AUTO_NORMAL),
    ROW("evaluator", evaluator.enable1D, Boolean, ZV_EVALUATOR_TARGETS, 0),
    ROW("evaluator", evaluator.enable2D, Boolean, ZV_EVALUATOR_TARGETS, 0),
    ROW("evaluator", evaluator.grid1D.un, Word, 1, GL_MAP1_GRID_SEGMENTS),
    ROW("evaluator", evaluator.grid1D.u1, Float, 2, GL_MAP1_GRID_DOMAIN),
    ROW("evaluator", evaluator.grid2D.un, Word, 2, GL_MAP2_GRID_SEGMENTS),
    ROW("evaluator", evaluator.grid2D.u1, Float, 4, GL_MAP2_GRID_DOMAIN),
    ROW("fog", fog.enable, Boolean, 1, GL_FOG),
    ROW("fog", fog.color, Float, 4, GL_FOG_COLOR),
    ROW("fog", fog.index, Word, 1, GL_FOG_INDEX),
    ROW("fog", fog.density, Float, 1, GL_FOG_DENSITY),
    ROW("fog", fog.start, Float, 1, GL_FOG_START),
    ROW("fog", fog.end, Float, 1, GL_FOG_END),
    ROW("fog", fog.mode, Word, 1, GL_FOG_MODE),
    ROW("fog", fog.fogDistanceMode, Word, 1, GL_FOG_DISTANCE_MODE_NV),
    ROW("fog", fog.fogCoordinateSource, Word, 1, GL_FOG_COORDINATE_SOURCE),
    ROW("hint", hint.perspectiveCorrection, Word, 1, GL_PERSPECTIVE_CORRECTION_HINT),
    ROW("hint", hint.pointSmooth, Word, 1, GL_POINT_SMOOTH_HINT),
    ROW("hint", hint.lineSmooth, Word, 1, GL_LINE_SMOOTH_HINT),
    ROW("hint", hint.polygonSmooth, Word, 1, GL_POLYGON_SMOOTH_HINT),
    ROW("hint", hint.fog, Word, 1, GL_FOG_HINT),
    ROW("hint", hint.clipVolumeClipping, Word, 1, GL_CLIP_VOLUME_CLIPPING_HINT_EXT),
    ROW("hint", hint.textureCompression, Word, 1, GL_TEXTURE_COMPRESSION_HINT),
    ROW("hint", hint.generateMipmap, Word, 1, GL_GENERATE_MIPMAP_HINT),
    ROW("line", line.lineSmooth, Boolean, 1, GL_LINE_SMOOTH),
    ROW("line", line.lineStipple, Boolean, 1, GL_LINE_STIPPLE),
    ROW("line", line.width, Float, 1, GL_LINE_WIDTH),
    ROW("line", line.repeat, Word, 1, GL_LINE_STIPPLE_REPEAT),
    ROW("line", line.pattern, UShort, 1, GL_LINE_STIPPLE_PATTERN),
    ROW("multisample", multisample.enabled, Boolean, 1, GL_MULTISAMPLE),
    ROW("multisample", multisample.sampleAlphaToCoverage, Boolean, 1, GL_SAMPLE_ALPHA_TO_COVERAGE),
    ROW("multisample", multisample.sampleAlphaToOne, Boolean, 1, GL_SAMPLE_ALPHA_TO_ONE),
    ROW("multisample", multisample.sampleCoverage, Boolean, 1, GL_SAMPLE_COVERAGE),
    ROW("multisample", multisample.sampleCoverageValue, Float, 1, GL_SAMPLE_COVERAGE_VALUE),
    ROW("multisample", multisample.sampleCoverageInvert, Boolean, 1, GL_SAMPLE_COVERAGE_INVERT),
    ROW("point", point.pointSmooth, Boolean, 1, GL_POINT_SMOOTH),
    ROW("point", point.size, Float, 1, GL_POINT_SIZE),
    ROW("point", point.minSize, Float, 1, GL_POINT_SIZE_MIN),
    ROW("point", point.maxSize, Float, 1, GL_POINT_SIZE_MAX),
    ROW("point", point.fadeThresholdSize, Float, 1, GL_POINT_FADE_THRESHOLD_SIZE),
    ROW("point", point.distanceAttenuation, Float, 3, GL_POINT_DISTANCE_ATTENUATION),
    ROW("point", point.pointSprite, Boolean, 1, GL_POINT_SPRITE),
    ROW("polygon", polygon.polygonSmooth, Boolean, 1, GL_POLYGON_SMOOTH),
    ROW("polygon", polygon.polygonOffsetFill, Boolean, 1, GL_POLYGON_OFFSET_FILL),
    ROW("polygon", polygon.polygonOffsetLine, Boolean, 1, GL_POLYGON_OFFSET_LINE),
    ROW("polygon", polygon.polygonOffsetPoint, Boolean, 1, GL_POLYGON_OFFSET_POINT),
    ROW("polygon", polygon.polygonStipple, Boolean, 1, GL_POLYGON_STIPPLE),
    ROW("polygon", polygon.cullFace, Boolean, 1, GL_CULL_FACE),
    ROW("polygon", polygon.offsetFactor, Float, 1, GL_POLYGON_OFFSET_FACTOR),
    ROW("polygon", polygon.offsetUnits, Float, 1, GL_POLYGON_OFFSET_UNITS),
    ROW("polygon", polygon.frontFace, Word, 1, GL_FRONT_FACE),
    ROW("polygon", polygon.cullFaceMode, Word, 1, GL_CULL_FACE_MODE),
    ROW("polygon", polygon.frontMode, Word, 2, GL_POLYGON_MODE),
    ROW("polygon", polygon.stipple, Word, 32, 0),
};
#undef ROW

// The members of each texture unit (offsets in ZVTextureUnit), with the
// unit's texture matrix and point-sprite replacement beside them.
#define UNIT_ROW(member, kind, count) \
    Row { "texture", #member, offsetof(ZVTextureUnit, member), Kind::kind, count }
const Row kUnitRows[] = {
    UNIT_ROW(bound1D, Texture, 1),
    UNIT_ROW(bound2D, Texture, 1),
    UNIT_ROW(bound3D, Texture, 1),
    UNIT_ROW(boundCubeMap, Texture, 1),
    UNIT_ROW(boundRect, Texture, 1),
    UNIT_ROW(enable1D, Boolean, 1),
    UNIT_ROW(enable2D, Boolean, 1),
    UNIT_ROW(enable3D, Boolean, 1),
    UNIT_ROW(enableCubeMap, Boolean, 1),
    UNIT_ROW(enableRect, Boolean, 1),
    UNIT_ROW(envMode, Word, 1),
    UNIT_ROW(envColor, Float, 4),
    UNIT_ROW(combineModeRGB, Word, 1),
    UNIT_ROW(combineModeAlpha, Word, 1),
    UNIT_ROW(combineSourceRGB, Word, 3),
    UNIT_ROW(combineSourceAlpha, Word, 3),
    UNIT_ROW(combineOperandRGB, Word, 3),
    UNIT_ROW(combineOperandAlpha, Word, 3),
    UNIT_ROW(rgbScale, Float, 1),
    UNIT_ROW(alphaScale, Float, 1),
    UNIT_ROW(texGenEnable, Boolean, 4),
    UNIT_ROW(objectPlane, Float, 16),
    UNIT_ROW(eyePlane, Float, 16),
    UNIT_ROW(genMode, Word, 4),
};
#undef UNIT_ROW

// The members of each light (offsets in ZVLight).
#define LIGHT_ROW(member, count) Row { "lighting", #member, offsetof(ZVLight, member), Kind::Float, count }
const Row kLightRows[] = {
    LIGHT_ROW(ambient, 4),   LIGHT_ROW(diffuse, 4),          LIGHT_ROW(specular, 4),
    LIGHT_ROW(position, 4),  LIGHT_ROW(constantAttenuation, 1), LIGHT_ROW(linearAttenuation, 1),
    LIGHT_ROW(quadraticAttenuation, 1), LIGHT_ROW(spotDirection, 3), LIGHT_ROW(spotExponent, 1),
    LIGHT_ROW(spotCutoff, 1),
};
#undef LIGHT_ROW
const Row kLightEnable{"lighting", "enable", offsetof(ZVLight, enable), Kind::Boolean, 1};

// A clip plane's equation and enable, through the record's pointers.
const Row kClipPlane{"transform", "transform.clipPlane", 0, Kind::Double, 4};
const Row kClipEnable{"transform", "transform.clipEnable", 0, Kind::Boolean, 1};

// The order and domain of each evaluator map (offsets in ZVEvaluator1D and
// ZVEvaluator2D); the control points are not compared.
const Row kMap1Rows[] = {
    {"evaluator", "evaluator.eval1D.order", offsetof(ZVEvaluator1D, order), Kind::Word, 1},
    {"evaluator", "evaluator.eval1D.domain", offsetof(ZVEvaluator1D, u1), Kind::Float, 2},
};
const Row kMap2Rows[] = {
    {"evaluator", "evaluator.eval2D.order", offsetof(ZVEvaluator2D, uorder), Kind::Word, 2},
    {"evaluator", "evaluator.eval2D.domain", offsetof(ZVEvaluator2D, u1), Kind::Float, 4},
};

// Calls f(row, map index, tracked map, audit map) for each map row of each
// evaluator target, both dimensions.
template <class F>
void eachMapRow(ZVContext *ctx, ZVContext *audit, F f)
{
    auto bytesOf = [](auto &record) { return reinterpret_cast<char *>(&record); };
    for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++) {
        for (const Row &r : kMap1Rows)
            f(r, k, bytesOf(ctx->evaluator.eval1D[k]), bytesOf(audit->evaluator.eval1D[k]));
        for (const Row &r : kMap2Rows)
            f(r, k, bytesOf(ctx->evaluator.eval2D[k]), bytesOf(audit->evaluator.eval2D[k]));
    }
}

size_t rowBytes(const Row &r)
{
    switch (r.kind) {
    case Kind::Boolean: return r.count * sizeof(GLboolean);
    case Kind::Word:
    case Kind::Mask:
    case Kind::Ref: return r.count * sizeof(GLuint);
    case Kind::UShort: return r.count * sizeof(GLushort);
    case Kind::Float: return r.count * sizeof(GLfloat);
    case Kind::Double: return r.count * sizeof(GLdouble);
    case Kind::Matrix:
    case Kind::Texture: return 0;
    }
    return 0;
}

// Values computed by the tracker (matrices, eye-space planes and light
// positions) and by Mesa round differently in the last bits.
bool floatsDiffer(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) != std::isnan(b);
    return std::fabs(a - b) > 1e-5 * std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
}

// Copies a plain row from the tracked base into the audit base.
void seed(const Row &r, const char *tracked, char *audit)
{
    if (r.kind == Kind::Matrix) {
        const auto *from = reinterpret_cast<const ZVMatrixStack *>(tracked + r.offset);
        auto *to = reinterpret_cast<ZVMatrixStack *>(audit + r.offset);
        if (from->top && to->top)
            *to->top = *from->top;
    } else {
        std::memcpy(audit + r.offset, tracked + r.offset, rowBytes(r));
    }
}

// The values of a row as text, and whether the two bases differ in it.
std::string text(const Row &r, const char *base)
{
    std::string out;
    char item[48];
    const char *p = base + r.offset;
    auto add = [&](const char *s) {
        if (!out.empty())
            out += ' ';
        out += s;
    };
    switch (r.kind) {
    case Kind::Matrix: {
        const ZVmatrix *top = reinterpret_cast<const ZVMatrixStack *>(p)->top;
        const GLfloat *m = top ? &top->m00 : nullptr;
        for (int i = 0; m && i < 16; i++)
            std::snprintf(item, sizeof item, "%g", m[i]), add(item);
        return out;
    }
    case Kind::Texture: {
        const ZVTextureObject *t = *reinterpret_cast<ZVTextureObject *const *>(p);
        std::snprintf(item, sizeof item, "%u", t ? t->id : 0u);
        return item;
    }
    default: break;
    }
    for (int i = 0; i < r.count; i++) {
        switch (r.kind) {
        case Kind::Boolean: std::snprintf(item, sizeof item, "%u", reinterpret_cast<const GLboolean *>(p)[i]); break;
        case Kind::Word:
        case Kind::Ref:
        case Kind::Mask: std::snprintf(item, sizeof item, "0x%x", reinterpret_cast<const GLuint *>(p)[i]); break;
        case Kind::UShort: std::snprintf(item, sizeof item, "0x%x", reinterpret_cast<const GLushort *>(p)[i]); break;
        case Kind::Float: std::snprintf(item, sizeof item, "%g", reinterpret_cast<const GLfloat *>(p)[i]); break;
        case Kind::Double: std::snprintf(item, sizeof item, "%g", reinterpret_cast<const GLdouble *>(p)[i]); break;
        default: break;
        }
        add(item);
    }
    return out;
}

// The stencil buffer's bits at the audit.
thread_local GLint g_stencilBits = 8;

bool differs(const Row &r, const char *a, const char *b)
{
    const char *pa = a + r.offset, *pb = b + r.offset;
    switch (r.kind) {
    case Kind::Matrix: {
        const ZVmatrix *ta = reinterpret_cast<const ZVMatrixStack *>(pa)->top;
        const ZVmatrix *tb = reinterpret_cast<const ZVMatrixStack *>(pb)->top;
        for (int i = 0; ta && tb && i < 16; i++)
            if (floatsDiffer((&ta->m00)[i], (&tb->m00)[i]))
                return true;
        return false;
    }
    case Kind::Texture: {
        const ZVTextureObject *ta = *reinterpret_cast<ZVTextureObject *const *>(pa);
        const ZVTextureObject *tb = *reinterpret_cast<ZVTextureObject *const *>(pb);
        return (ta ? ta->id : 0) != (tb ? tb->id : 0);
    }
    case Kind::Float:
        for (int i = 0; i < r.count; i++)
            if (floatsDiffer(reinterpret_cast<const GLfloat *>(pa)[i], reinterpret_cast<const GLfloat *>(pb)[i]))
                return true;
        return false;
    case Kind::Double:
        for (int i = 0; i < r.count; i++)
            if (floatsDiffer(reinterpret_cast<const GLdouble *>(pa)[i], reinterpret_cast<const GLdouble *>(pb)[i]))
                return true;
        return false;
    case Kind::Mask: return ((*reinterpret_cast<const GLuint *>(pa) ^ *reinterpret_cast<const GLuint *>(pb)) & 0xff) != 0;
    case Kind::Ref: {
        const GLint top = (1 << std::clamp(g_stencilBits, 0, 30)) - 1;
        return std::clamp(*reinterpret_cast<const GLint *>(pa), 0, top) != *reinterpret_cast<const GLint *>(pb);
    }
    default: return std::memcmp(pa, pb, rowBytes(r)) != 0;
    }
}

std::atomic<unsigned long long> g_audited{0};
std::atomic<unsigned long long> g_differing{0};

// Members already reported, by group, member and index.
std::mutex g_reportedLock;
std::vector<std::string> g_reported;

void compare(const Row &r, int index, const char *tracked, const char *audit, unsigned long long calls)
{
    g_audited.fetch_add(1, std::memory_order_relaxed);
    if (!differs(r, tracked, audit))
        return;
    g_differing.fetch_add(1, std::memory_order_relaxed);
    std::string name = r.member;
    if (index >= 0)
        name += "[" + std::to_string(index) + "]";
    {
        std::lock_guard<std::mutex> guard(g_reportedLock);
        const std::string key = std::string(r.group) + " " + name;
        for (const std::string &k : g_reported)
            if (k == key)
                return;
        g_reported.push_back(key);
    }
    std::fprintf(stderr, "arrayspu-preload: audit: %s %s: tracked %s, GL %s (call %llu)\n", r.group, name.c_str(),
                 text(r, tracked).c_str(), text(r, audit).c_str(), calls);
}

// The queries Mesa refused (state it does not have): their members are not
// audited.
std::mutex g_unreadableLock;
std::vector<GLenum> g_unreadable;

bool unreadable(GLenum pname)
{
    std::lock_guard<std::mutex> guard(g_unreadableLock);
    return std::find(g_unreadable.begin(), g_unreadable.end(), pname) != g_unreadable.end();
}

// A row the tracked record does not hold as GL answers it: the draw and read
// buffers of a framebuffer object, which GL keeps with the object, and the
// viewport and scissor boxes before their first call (GL's start at the
// window's size, the tracker's at its own).
bool comparable(const Row &r, const ZVContext *ctx)
{
    if (r.pname && unreadable(r.pname))
        return false;
    if (r.offset == offsetof(ZVContext, viewport.scissorX))
        return ctx->viewport.scissorSet;
    if (r.offset == offsetof(ZVContext, viewport.viewportX))
        return ctx->viewport.viewportSet;
    if (r.offset == offsetof(ZVContext, buffer.drawBuffer))
        return !ctx->framebufferobject.drawFB;
    if (r.offset == offsetof(ZVContext, buffer.readBuffer))
        return !ctx->framebufferobject.readFB;
    return true;
}

// The hardware query reads the polygon stipple into memory, which GL packs
// under the program's pack state: the audit and the read-back after display
// lists query under the default one, and the program's comes back after.
struct PackState {
    GLenum pname;
    GLint fallback;
    GLint value;
};

thread_local PackState g_packState[] = {
    {GL_PACK_SWAP_BYTES, 0, 0},  {GL_PACK_LSB_FIRST, 0, 0},   {GL_PACK_ROW_LENGTH, 0, 0},
    {GL_PACK_SKIP_ROWS, 0, 0},   {GL_PACK_SKIP_PIXELS, 0, 0}, {GL_PACK_ALIGNMENT, 4, 0},
    {GL_PACK_IMAGE_HEIGHT, 0, 0}, {GL_PACK_SKIP_IMAGES, 0, 0},
};

thread_local GLint g_packBuffer = 0;

}  // namespace

void preloadDefaultPacking()
{
    const ZVDispatchTable *mesa = preloadMesaTable();
    for (PackState &p : g_packState) {
        mesa->GetIntegerv(p.pname, &p.value);
        if (p.value != p.fallback)
            mesa->PixelStorei(p.pname, p.fallback);
    }
    mesa->GetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &g_packBuffer);
    if (g_packBuffer)
        mesa->BindBufferARB(GL_PIXEL_PACK_BUFFER, 0);
}

void preloadProgramPacking()
{
    const ZVDispatchTable *mesa = preloadMesaTable();
    for (const PackState &p : g_packState)
        if (p.value != p.fallback)
            mesa->PixelStorei(p.pname, p.value);
    if (g_packBuffer)
        mesa->BindBufferARB(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(g_packBuffer));
}

thread_local bool t_preloadQuerying = false;

void preloadAudit(ZVContext *ctx, ZVContext *audit, const PreloadAuditApi &api, unsigned long long calls)
{
    const char *tracked = reinterpret_cast<const char *>(ctx);
    char *scratch = reinterpret_cast<char *>(audit);
    const int units = std::min<int>(ctx->limits.maxTextureUnits, ZV_MAX_TEXTURE_UNITS);
    for (const Row &r : kContextRows)
        seed(r, tracked, scratch);
    for (int u = 0; u < units; u++) {
        for (const Row &r : kUnitRows)
            if (r.kind != Kind::Texture)
                seed(r, reinterpret_cast<const char *>(&ctx->texture.unit[u]),
                     reinterpret_cast<char *>(&audit->texture.unit[u]));
        audit->point.coordReplacement[u] = ctx->point.coordReplacement[u];
        if (u < ZV_MAX_TEXTURE_MATRIX_UNITS && ctx->transform.textureStack[u].top &&
            audit->transform.textureStack[u].top)
            *audit->transform.textureStack[u].top = *ctx->transform.textureStack[u].top;
    }
    // The query selects units and faces from these and restores them.
    audit->texture.activeUnit = ctx->texture.activeUnit;
    if (ctx->lighting.light && audit->lighting.light)
        std::memcpy(audit->lighting.light, ctx->lighting.light, sizeof(ZVLight) * ZV_MAX_LIGHTS);
    const bool planes = ctx->transform.clipPlane && audit->transform.clipPlane && ctx->transform.clipEnable &&
                        audit->transform.clipEnable;
    if (planes) {
        std::memcpy(audit->transform.clipPlane, ctx->transform.clipPlane, sizeof(GLdouble) * 4 * ZV_MAX_CLIP_PLANES);
        std::memcpy(audit->transform.clipEnable, ctx->transform.clipEnable, sizeof(GLboolean) * ZV_MAX_CLIP_PLANES);
    }
    eachMapRow(ctx, audit, [](const Row &r, int, const char *t, char *a) { seed(r, t, a); });

    g_stencilBits = 8;
    preloadMesaTable()->GetIntegerv(GL_STENCIL_BITS, &g_stencilBits);
    api.setCurrent(audit);
    api.enableDiffOnMakeCurrent(GL_TRUE);
    preloadDefaultPacking();
    t_preloadQuerying = true;
    api.queryHWState(0, 0);
    t_preloadQuerying = false;
    preloadProgramPacking();
    api.enableDiffOnMakeCurrent(GL_FALSE);
    api.setCurrent(ctx);

    for (const Row &r : kContextRows)
        if (comparable(r, ctx))
            compare(r, -1, tracked, scratch, calls);
    for (int u = 0; u < units; u++) {
        for (const Row &r : kUnitRows)
            compare(r, u, reinterpret_cast<const char *>(&ctx->texture.unit[u]),
                    reinterpret_cast<const char *>(&audit->texture.unit[u]), calls);
        const Row sprite{"point", "coordReplacement", offsetof(ZVContext, point.coordReplacement) + u, Kind::Boolean, 1};
        compare(sprite, u, tracked, scratch, calls);
        if (u < ZV_MAX_TEXTURE_MATRIX_UNITS) {
            const Row matrix{"transform", "textureStack", 0, Kind::Matrix, 1};
            compare(matrix, u, reinterpret_cast<const char *>(&ctx->transform.textureStack[u]),
                    reinterpret_cast<const char *>(&audit->transform.textureStack[u]), calls);
        }
    }
    const int clipPlanes = std::min<int>(ctx->limits.maxClipPlanes, ZV_MAX_CLIP_PLANES);
    for (int i = 0; planes && i < clipPlanes; i++) {
        compare(kClipPlane, i, reinterpret_cast<const char *>(ctx->transform.clipPlane[i]),
                reinterpret_cast<const char *>(audit->transform.clipPlane[i]), calls);
        compare(kClipEnable, i, reinterpret_cast<const char *>(&ctx->transform.clipEnable[i]),
                reinterpret_cast<const char *>(&audit->transform.clipEnable[i]), calls);
    }
    eachMapRow(ctx, audit, [calls](const Row &r, int k, const char *t, char *a) { compare(r, k, t, a, calls); });
    if (ctx->lighting.light && audit->lighting.light)
        for (int i = 0; i < ZV_MAX_LIGHTS; i++) {
            const char *t = reinterpret_cast<const char *>(&ctx->lighting.light[i]);
            const char *a = reinterpret_cast<const char *>(&audit->lighting.light[i]);
            compare(kLightEnable, i, t, a, calls);
            for (const Row &r : kLightRows)
                compare(r, i, t, a, calls);
        }
}

void preloadAuditRefused(GLenum pname)
{
    std::lock_guard<std::mutex> guard(g_unreadableLock);
    if (std::find(g_unreadable.begin(), g_unreadable.end(), pname) == g_unreadable.end())
        g_unreadable.push_back(pname);
}

void preloadAuditSummary(char *out, size_t size)
{
    std::snprintf(out, size, ", %llu members audited, %llu differing", g_audited.load(), g_differing.load());
}
