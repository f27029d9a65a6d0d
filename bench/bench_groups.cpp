// Every group's setters against Mesa's own calls for the same state, and the
// switch between two contexts per group, with the library called as a
// framework calls it: through function pointers taken from the loaded
// libarrayspu.so, beside Mesa's functions from eglGetProcAddress. Each side
// alternates two values, so neither finds the value already set.
//
// Also: a switch with nothing differing, with every case of one group and
// of every group differing, a realistic pair of contexts (a 3D scene and a
// 2D overlay), the diff per group, make-current with the diff table
// installed against Mesa's own eglMakeCurrent, a setter and a switch among
// 511 live contexts, and the cost and bytes of a context's creation, group
// by group.
//
// The calls a switch sends are counted per slot and each slot is mapped to
// the group that sends it; the values that differ come from the set-up
// tables (each row says how many values it makes differ), never from the
// switch itself.
#include "bench_support.h"

#include "copy_list.h"
#include "zv_state.h"

#include <EGL/egl.h>
#include <dlfcn.h>
#include <malloc.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The loaded library.

struct Library {
    void *handle = nullptr;
    void (*init)(void) = nullptr;
    void (*destroy)(void) = nullptr;
    ZVContext *(*create)(const ZVLimitsState *, GLint, ZVContext *) = nullptr;
    void (*makeCurrent)(ZVContext *) = nullptr;
    void (*setCurrent)(ZVContext *) = nullptr;
    GLenum (*getError)(void) = nullptr;
    void (*diffAPI)(ZVDispatchTable *) = nullptr;
    void (*switchContext)(ZVContext *, ZVContext *) = nullptr;
    void (*diffContext)(ZVContext *, ZVContext *) = nullptr;

    void *sym(const std::string &name) const { return handle ? dlsym(handle, name.c_str()) : nullptr; }
};

const Library &library()
{
    static const Library lib = [] {
        Library l;
        l.handle = dlopen(ZV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        auto get = [&l](auto &fn, const char *name) { fn = reinterpret_cast<std::decay_t<decltype(fn)>>(l.sym(name)); };
        get(l.init, "zvStateInit");
        get(l.destroy, "zvStateDestroy");
        get(l.create, "zvStateCreateContext");
        get(l.makeCurrent, "zvStateMakeCurrent");
        get(l.setCurrent, "zvStateSetCurrent");
        get(l.getError, "zvStateGetError");
        get(l.diffAPI, "zvStateDiffAPI");
        get(l.switchContext, "zvStateSwitchContext");
        get(l.diffContext, "zvStateDiffContext");
        return l;
    }();
    return lib;
}

bool libraryReady(benchmark::State &state)
{
    const Library &l = library();
    if (!l.init || !l.destroy || !l.create || !l.makeCurrent || !l.setCurrent || !l.getError || !l.diffAPI ||
        !l.switchContext || !l.diffContext) {
        state.SkipWithError("cannot load " ZV_LIBRARY_PATH);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The setters: one call shape per case, with the value chosen by the
// iteration's parity. Both values are valid for the tracker and for Mesa.

using Call = void (*)(void *fn, uint64_t i);

struct SetterCase {
    const char *group;
    const char *glName;       // Mesa's, without "gl"
    const char *trackerName;  // the library's, without "zvState"
    Call call;
    // The values that differ between two contexts set to the row's two
    // values after the rows above it of the same group (0: the row sets
    // again what a row above set).
    int values = 1;
    const char *label = nullptr;  // the figure's name where glName repeats
};

template <typename... A>
using Fn = void(GLAPIENTRY *)(A...);

const GLfloat kColors[2][4] = {{0.25f, 0.5f, 0.75f, 1}, {1, 0.75f, 0.5f, 0.25f}};
// Neither is the identity, so that a matrix loaded into either stack
// differs from the other context's untouched one.
const GLfloat kMatrices[2][16] = {{3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1},
                                  {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1}};

#define ZVB_TYPES(...) __VA_ARGS__
#define ZVB_CALL(types, ...)                                        \
    [](void *f, uint64_t i) {                                       \
        const bool o = i & 1;                                       \
        (void)o;                                                    \
        reinterpret_cast<Fn<ZVB_TYPES types>>(f)(__VA_ARGS__);      \
    }

// Rows of a group stay together; the first row of each group is its
// one-member case.
const SetterCase kSetters[] = {
    {"line", "LineWidth", "LineWidth", ZVB_CALL((GLfloat), o ? 2.0f : 3.0f)},
    {"line", "LineStipple", "LineStipple", ZVB_CALL((GLint, GLushort), o ? 2 : 3, 0xF0F0)},
    {"transform", "MatrixMode", "MatrixMode", ZVB_CALL((GLenum), o ? GL_PROJECTION : GL_MODELVIEW)},
    // After the mode: one context's projection, the other's modelview.
    {"transform", "Translatef", "Translatef", ZVB_CALL((GLfloat, GLfloat, GLfloat), o ? 1.0f : -1.0f, 0, 0), 2},
    {"transform", "LoadMatrixf", "LoadMatrixf", ZVB_CALL((const GLfloat *), kMatrices[o]), 0},
    {"lighting", "Lightfv", "Lightfv", ZVB_CALL((GLenum, GLenum, const GLfloat *), GL_LIGHT0, GL_DIFFUSE, kColors[o])},
    {"lighting", "Materialf", "Materialf",
     ZVB_CALL((GLenum, GLenum, GLfloat), GL_FRONT_AND_BACK, GL_SHININESS, o ? 10.0f : 20.0f), 2},
    {"lighting", "ShadeModel", "ShadeModel", ZVB_CALL((GLenum), o ? GL_FLAT : GL_SMOOTH)},
    {"lighting", "LightModelfv", "LightModelfv", ZVB_CALL((GLenum, const GLfloat *), GL_LIGHT_MODEL_AMBIENT, kColors[o])},
    {"lighting", "ColorMaterial", "ColorMaterial", ZVB_CALL((GLenum, GLenum), GL_FRONT_AND_BACK, o ? GL_DIFFUSE : GL_AMBIENT)},
    {"viewport", "Viewport", "Viewport", ZVB_CALL((GLint, GLint, GLsizei, GLsizei), 0, 0, o ? 64 : 65, 64)},
    {"viewport", "Scissor", "Scissor", ZVB_CALL((GLint, GLint, GLsizei, GLsizei), 0, 0, o ? 32 : 33, 32)},
    {"viewport", "DepthRange", "DepthRange", ZVB_CALL((GLclampd, GLclampd), 0.0, o ? 1.0 : 0.5)},
    {"polygon", "CullFace", "CullFace", ZVB_CALL((GLenum), o ? GL_FRONT : GL_BACK)},
    {"polygon", "PolygonOffset", "PolygonOffset", ZVB_CALL((GLfloat, GLfloat), o ? 1.0f : 2.0f, 1.0f)},
    // Front and back modes.
    {"polygon", "PolygonMode", "PolygonMode", ZVB_CALL((GLenum, GLenum), GL_FRONT_AND_BACK, o ? GL_LINE : GL_FILL), 2},
    {"polygon", "FrontFace", "FrontFace", ZVB_CALL((GLenum), o ? GL_CW : GL_CCW)},
    {"point", "PointSize", "PointSize", ZVB_CALL((GLfloat), o ? 2.0f : 3.0f)},
    {"point", "PointParameterf", "PointParameterfARB",
     ZVB_CALL((GLenum, GLfloat), GL_POINT_SIZE_MIN, o ? 1.0f : 2.0f)},
    {"fog", "Fogf", "Fogf", ZVB_CALL((GLenum, GLfloat), GL_FOG_DENSITY, o ? 0.5f : 0.25f)},
    {"fog", "Fogfv", "Fogfv", ZVB_CALL((GLenum, const GLfloat *), GL_FOG_COLOR, kColors[o])},
    {"fog", "Fogi", "Fogi", ZVB_CALL((GLenum, GLint), GL_FOG_MODE, o ? GL_LINEAR : GL_EXP2)},
    {"fog", "Fogf", "Fogf", ZVB_CALL((GLenum, GLfloat), GL_FOG_START, o ? 1.0f : 2.0f), 1, "Fogf_start"},
    {"hint", "Hint", "Hint", ZVB_CALL((GLenum, GLenum), GL_FOG_HINT, o ? GL_NICEST : GL_FASTEST)},
    {"hint", "Hint", "Hint", ZVB_CALL((GLenum, GLenum), GL_PERSPECTIVE_CORRECTION_HINT, o ? GL_NICEST : GL_FASTEST),
     1, "Hint_perspective"},
    {"hint", "Hint", "Hint", ZVB_CALL((GLenum, GLenum), GL_LINE_SMOOTH_HINT, o ? GL_NICEST : GL_FASTEST), 1,
     "Hint_line_smooth"},
    {"multisample", "SampleCoverage", "SampleCoverageARB",
     ZVB_CALL((GLclampf, GLboolean), o ? 0.5f : 0.25f, GL_FALSE)},
    {"buffer", "BlendFunc", "BlendFunc", ZVB_CALL((GLenum, GLenum), o ? GL_SRC_ALPHA : GL_ONE, GL_ONE_MINUS_SRC_ALPHA)},
    {"buffer", "DepthFunc", "DepthFunc", ZVB_CALL((GLenum), o ? GL_LEQUAL : GL_LESS)},
    {"buffer", "ClearColor", "ClearColor", ZVB_CALL((GLclampf, GLclampf, GLclampf, GLclampf), o ? 1.0f : 0.0f, 0, 0, 1)},
    {"buffer", "ColorMask", "ColorMask",
     ZVB_CALL((GLboolean, GLboolean, GLboolean, GLboolean), GLboolean(o), GL_TRUE, GL_TRUE, GL_TRUE)},
    {"buffer", "AlphaFunc", "AlphaFunc", ZVB_CALL((GLenum, GLclampf), GL_GREATER, o ? 0.5f : 0.25f)},
    {"buffer", "DepthMask", "DepthMask", ZVB_CALL((GLboolean), GLboolean(o))},
    {"buffer", "ClearDepth", "ClearDepth", ZVB_CALL((GLclampd), o ? 0.5 : 0.25)},
    {"buffer", "LogicOp", "LogicOp", ZVB_CALL((GLenum), o ? GL_XOR : GL_AND)},
    {"buffer", "BlendColor", "BlendColorEXT", ZVB_CALL((GLclampf, GLclampf, GLclampf, GLclampf), o ? 1.0f : 0.5f, 0, 0, 1)},
    {"stencil", "StencilFunc", "StencilFunc", ZVB_CALL((GLenum, GLint, GLuint), GL_EQUAL, o ? 1 : 2, 0xffu)},
    {"stencil", "StencilOp", "StencilOp", ZVB_CALL((GLenum, GLenum, GLenum), GL_KEEP, GL_KEEP, o ? GL_INCR : GL_DECR)},
    {"stencil", "StencilMask", "StencilMask", ZVB_CALL((GLuint), o ? 0xffu : 0x0fu)},
    {"stencil", "ClearStencil", "ClearStencil", ZVB_CALL((GLint), o ? 1 : 2)},
    {"pixel", "PixelTransferf", "PixelTransferf", ZVB_CALL((GLenum, GLfloat), GL_RED_SCALE, o ? 2.0f : 1.0f)},
    {"pixel", "PixelZoom", "PixelZoom", ZVB_CALL((GLfloat, GLfloat), o ? 2.0f : 1.0f, 1.0f)},
    {"evaluator", "MapGrid1f", "MapGrid1f", ZVB_CALL((GLint, GLfloat, GLfloat), o ? 4 : 8, 0.0f, 1.0f)},
    {"evaluator", "MapGrid2f", "MapGrid2f",
     ZVB_CALL((GLint, GLfloat, GLfloat, GLint, GLfloat, GLfloat), o ? 4 : 8, 0.0f, 1.0f, 4, 0.0f, 1.0f)},
    {"lists", "ListBase", "ListBase", ZVB_CALL((GLuint), o ? 1u : 2u)},
    {"client", "PixelStorei", "PixelStorei", ZVB_CALL((GLenum, GLint), GL_UNPACK_ALIGNMENT, o ? 1 : 2)},
    {"client", "PixelStorei", "PixelStorei", ZVB_CALL((GLenum, GLint), GL_PACK_ALIGNMENT, o ? 1 : 2), 1,
     "PixelStorei_pack"},
    {"client", "PixelStorei", "PixelStorei", ZVB_CALL((GLenum, GLint), GL_UNPACK_ROW_LENGTH, o ? 16 : 32), 1,
     "PixelStorei_row_length"},
};

// ---------------------------------------------------------------------------
// A realistic pair: a lit, blended, depth-tested, fogged 3D scene and a 2D
// overlay (orthographic projection, flat shading, no depth writes, blending
// and an alpha test for text). Each row is called on the scene with the
// parity `scene` and on the overlay with `overlay` (-1: not called), and
// says how many values it leaves differing between the two.

struct PairStep {
    const char *group;
    const char *trackerName;
    Call call;
    int scene;
    int overlay;
    int values;
};

const GLfloat kPairProjection[2][16] = {
    // A perspective frustum (near 1, far 100) and an orthographic 0..64.
    {1.5f, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, -1.02f, -1, 0, 0, -2.02f, 0},
    {2.0f / 64, 0, 0, 0, 0, 2.0f / 64, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1}};
const GLfloat kPairView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, -10, 1};
const GLfloat kLightPosition[4] = {1, 4, 2, 0};
const GLfloat kSceneAmbient[4] = {0.1f, 0.1f, 0.15f, 1};
const GLfloat kFogColor[4] = {0.6f, 0.7f, 0.8f, 1};

const PairStep kPair[] = {
    {"viewport", "Viewport", ZVB_CALL((GLint, GLint, GLsizei, GLsizei), 0, 0, 64, 64), 1, 1, 0},
    {"transform", "MatrixMode", ZVB_CALL((GLenum), GL_PROJECTION), 1, 1, 0},
    {"transform", "LoadMatrixf", ZVB_CALL((const GLfloat *), kPairProjection[o]), 0, 1, 1},
    {"transform", "MatrixMode", ZVB_CALL((GLenum), GL_MODELVIEW), 1, 1, 0},
    {"transform", "LoadMatrixf", ZVB_CALL((const GLfloat *), kPairView), 0, -1, 1},
    {"lighting", "Lightfv", ZVB_CALL((GLenum, GLenum, const GLfloat *), GL_LIGHT0, GL_POSITION, kLightPosition), 0,
     -1, 1},
    {"lighting", "Lightfv", ZVB_CALL((GLenum, GLenum, const GLfloat *), GL_LIGHT0, GL_DIFFUSE, kColors[0]), 0, -1,
     1},
    {"lighting", "Materialfv", ZVB_CALL((GLenum, GLenum, const GLfloat *), GL_FRONT, GL_DIFFUSE, kColors[1]), 0, -1,
     1},
    {"lighting", "Materialf", ZVB_CALL((GLenum, GLenum, GLfloat), GL_FRONT, GL_SHININESS, 32.0f), 0, -1, 1},
    {"lighting", "LightModelfv", ZVB_CALL((GLenum, const GLfloat *), GL_LIGHT_MODEL_AMBIENT, kSceneAmbient), 0, -1,
     1},
    {"lighting", "ShadeModel", ZVB_CALL((GLenum), GL_FLAT), -1, 0, 1},
    {"buffer", "DepthFunc", ZVB_CALL((GLenum), GL_LEQUAL), 0, -1, 1},
    {"buffer", "DepthMask", ZVB_CALL((GLboolean), GL_FALSE), -1, 0, 1},
    {"buffer", "BlendFunc", ZVB_CALL((GLenum, GLenum), o ? GL_SRC_ALPHA : GL_ONE, GL_ONE_MINUS_SRC_ALPHA), 0, 1, 1},
    {"buffer", "AlphaFunc", ZVB_CALL((GLenum, GLclampf), GL_GREATER, 0.1f), -1, 0, 1},
    {"buffer", "ClearColor", ZVB_CALL((GLclampf, GLclampf, GLclampf, GLclampf), 0.6f, 0.7f, 0.8f, 1), 0, -1, 1},
    {"polygon", "CullFace", ZVB_CALL((GLenum), GL_BACK), 0, -1, 0},
    {"fog", "Fogi", ZVB_CALL((GLenum, GLint), GL_FOG_MODE, GL_LINEAR), 0, -1, 1},
    {"fog", "Fogf", ZVB_CALL((GLenum, GLfloat), GL_FOG_START, 10.0f), 0, -1, 1},
    {"fog", "Fogf", ZVB_CALL((GLenum, GLfloat), GL_FOG_END, 100.0f), 0, -1, 1},
    {"fog", "Fogfv", ZVB_CALL((GLenum, const GLfloat *), GL_FOG_COLOR, kFogColor), 0, -1, 1},
    {"hint", "Hint", ZVB_CALL((GLenum, GLenum), GL_FOG_HINT, GL_NICEST), 0, -1, 1},
    {"hint", "Hint", ZVB_CALL((GLenum, GLenum), GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST), 0, -1, 1},
    {"client", "PixelStorei", ZVB_CALL((GLenum, GLint), GL_UNPACK_ALIGNMENT, 1), -1, 0, 1},
};

// ---------------------------------------------------------------------------
// The group of each slot a switch sends: what the counting tables are
// summed by. A slot missing here is reported under its own name.

struct SlotGroup {
    const char *slot;
    const char *group;
};

const SlotGroup kSlotGroups[] = {
    {"LineWidth", "line"}, {"LineStipple", "line"},
    {"MatrixMode", "transform"}, {"LoadMatrixf", "transform"}, {"LoadMatrixd", "transform"},
    {"LoadIdentity", "transform"}, {"PushMatrix", "transform"}, {"PopMatrix", "transform"},
    {"ClipPlane", "transform"},
    {"Lightfv", "lighting"}, {"Lightf", "lighting"}, {"Materialfv", "lighting"}, {"Materialf", "lighting"},
    {"LightModelfv", "lighting"}, {"LightModeli", "lighting"}, {"ShadeModel", "lighting"},
    {"ColorMaterial", "lighting"},
    {"Viewport", "viewport"}, {"Scissor", "viewport"}, {"DepthRange", "viewport"},
    {"CullFace", "polygon"}, {"FrontFace", "polygon"}, {"PolygonOffset", "polygon"}, {"PolygonMode", "polygon"},
    {"PolygonStipple", "polygon"},
    {"PointSize", "point"}, {"PointParameterfARB", "point"}, {"PointParameterfvARB", "point"},
    {"Fogf", "fog"}, {"Fogfv", "fog"}, {"Fogi", "fog"}, {"Fogiv", "fog"},
    {"Hint", "hint"},
    {"SampleCoverageARB", "multisample"},
    {"BlendFunc", "buffer"}, {"DepthFunc", "buffer"}, {"ClearColor", "buffer"}, {"ColorMask", "buffer"},
    {"AlphaFunc", "buffer"}, {"DepthMask", "buffer"}, {"ClearDepth", "buffer"}, {"LogicOp", "buffer"},
    {"BlendColorEXT", "buffer"}, {"BlendEquationEXT", "buffer"}, {"ClearAccum", "buffer"},
    {"ClearIndex", "buffer"}, {"IndexMask", "buffer"}, {"DrawBuffer", "buffer"},
    {"StencilFunc", "stencil"}, {"StencilOp", "stencil"}, {"StencilMask", "stencil"}, {"ClearStencil", "stencil"},
    {"PixelTransferf", "pixel"}, {"PixelZoom", "pixel"}, {"PixelMapfv", "pixel"},
    {"MapGrid1f", "evaluator"}, {"MapGrid1d", "evaluator"}, {"MapGrid2f", "evaluator"}, {"MapGrid2d", "evaluator"},
    {"ListBase", "lists"},
    {"PixelStorei", "client"}, {"ClientActiveTextureARB", "client"},
    {"BindBufferARB", "bufferobject"},
    {"Enable", "enable"}, {"Disable", "enable"},
};

std::string slotGroup(int slot)
{
    const char *name = zvDispatchSlotName(slot);
    for (const SlotGroup &g : kSlotGroups)
        if (std::string(g.slot) == name)
            return g.group;
    return std::string("?") + name;
}

#undef ZVB_CALL
#undef ZVB_TYPES

void *trackerFn(const SetterCase &c)
{
    return library().sym(std::string("zvState") + c.trackerName);
}

// The tracker with `extra` more contexts than the one made current; with
// the default context, at most 511 more fit.
struct TrackerRun {
    std::vector<ZVContext *> contexts;
    explicit TrackerRun(int extra)
    {
        const Library &l = library();
        l.init();
        for (int k = 0; k <= extra; k++)
            contexts.push_back(l.create(nullptr, 0, nullptr));
        l.makeCurrent(contexts.front());
    }
    ~TrackerRun() { library().destroy(); }
};

// A setter's argument parity per iteration: alternating (neither side finds
// the value already set), or always the same (what an application sends
// every frame, where Mesa returns early).
uint64_t parity(uint64_t i, bool repeated) { return repeated ? 0 : i; }

void setterTracker(benchmark::State &state, const SetterCase &c, int extraContexts, bool repeated = false)
{
    if (!libraryReady(state))
        return;
    void *fn = trackerFn(c);
    if (!fn) {
        state.SkipWithError(("the library lacks zvState" + std::string(c.trackerName)).c_str());
        return;
    }
    TrackerRun run(extraContexts);
    if (!run.contexts.back()) {
        state.SkipWithError("cannot create the contexts");
        return;
    }
    uint64_t i = 0;
    for (auto _ : state)
        c.call(fn, parity(i++, repeated));
    if (library().getError() != GL_NO_ERROR)
        state.SkipWithError("the tracker rejected a call");
}

void setterMesa(benchmark::State &state, const SetterCase &c, bool repeated = false)
{
    if (!benchMesa(state))
        return;
    void *fn = reinterpret_cast<void *>(eglGetProcAddress((std::string("gl") + c.glName).c_str()));
    if (!fn) {
        state.SkipWithError("Mesa lacks the call");
        return;
    }
    uint64_t i = 0;
    for (auto _ : state)
        c.call(fn, parity(i++, repeated));
    if (mesaTable().GetError() != GL_NO_ERROR)
        state.SkipWithError("Mesa rejected a call");
}

// ---------------------------------------------------------------------------
// Switches. A set-up table gives each context its values: context A the
// parity `a`, B the parity `b` (-1: the row leaves that context alone).

struct SetupRow {
    const char *group;
    const char *trackerName;
    Call call;
    int a;
    int b;
    int values;
};

std::vector<SetupRow> setterRows(const std::vector<const SetterCase *> &cases)
{
    std::vector<SetupRow> rows;
    for (const SetterCase *c : cases)
        rows.push_back({c->group, c->trackerName, c->call, 1, 0, c->values});
    return rows;
}

std::vector<SetupRow> pairRows()
{
    std::vector<SetupRow> rows;
    for (const PairStep &p : kPair)
        rows.push_back({p.group, p.trackerName, p.call, p.scene, p.overlay, p.values});
    return rows;
}

// The target of a run: Mesa's table or the empty functions (answering the
// extensions query as Mesa does for buffer objects, so that both targets
// receive the same calls).
ZVDispatchTable targetTable(bool mesa)
{
    ZVDispatchTable target = mesa ? mesaTable() : emptyTable();
    target.copies = nullptr;
    target.copySource = nullptr;
    if (!mesa)
        target.GetString = &benchBufferObjectExtensions;
    return target;
}

// Two contexts of a tracker run set from the rows; false (after
// SkipWithError) when a context or a setter is missing.
bool setUp(benchmark::State &state, const TrackerRun &run, const std::vector<SetupRow> &rows)
{
    const Library &l = library();
    ZVContext *a = run.contexts.front();
    ZVContext *b = run.contexts.back();
    if (!a || !b || a == b) {
        state.SkipWithError("cannot create the contexts");
        return false;
    }
    for (const SetupRow &r : rows) {
        void *fn = library().sym(std::string("zvState") + r.trackerName);
        if (!fn) {
            state.SkipWithError(("the library lacks zvState" + std::string(r.trackerName)).c_str());
            return false;
        }
        for (auto [ctx, parity] : {std::pair{a, r.a}, std::pair{b, r.b}}) {
            if (parity < 0)
                continue;
            l.setCurrent(ctx);
            r.call(fn, uint64_t(parity));
        }
    }
    l.setCurrent(a);
    if (l.getError() != GL_NO_ERROR) {
        state.SkipWithError("the tracker rejected a set-up call");
        return false;
    }
    return true;
}

// Runs `op` (one switch, diff or make-current) `warmup` times, then twice
// into a counting table over `target`, and reports per operation the calls
// sent, the values that differ from the rows, the calls beyond them, and
// per group (slots mapped by kSlotGroups) the calls sent minus its values.
template <typename Op>
void countCalls(benchmark::State &state, ZVDispatchTable *target, const std::vector<SetupRow> &rows, int warmup,
                Op op)
{
    const Library &l = library();
    std::map<std::string, double> extra;
    double differing = 0;
    for (const SetupRow &r : rows) {
        extra[r.group] -= r.values;
        differing += r.values;
    }
    CountingTable counting(target);
    l.diffAPI(counting.table());
    for (int k = 0; k < warmup; k++)
        op();
    counting.reset();
    op();
    op();
    for (int slot = 0; slot < ZV_SLOT_COUNT; slot++)
        if (counting.count(slot))
            extra[slotGroup(slot)] += static_cast<double>(counting.count(slot)) / 2;
    const double calls = static_cast<double>(counting.total()) / 2;
    state.counters["calls/switch"] = calls;
    state.counters["differing"] = differing;
    state.counters["extra"] = calls - differing;
    for (const auto &[group, n] : extra)
        if (n != 0)
            state.counters["extra:" + group] = n;
    l.diffAPI(target);
    zvtestFreeCopies(counting.table());
}

void switchBench(benchmark::State &state, bool mesa, const std::vector<SetupRow> &rows, int extra)
{
    if (!libraryReady(state) || (mesa && !benchMesa(state)))
        return;
    const Library &l = library();
    ZVDispatchTable target = targetTable(mesa);
    TrackerRun run(extra + 1);
    if (setUp(state, run, rows)) {
        ZVContext *from = run.contexts.front(), *to = run.contexts.back();
        auto one = [&] {
            l.switchContext(from, to);
            std::swap(from, to);
        };
        countCalls(state, &target, rows, 4, one);  // past the marks of creation
        for (auto _ : state)
            one();
    }
    zvtestFreeCopies(&target);
}

// The diff form: context A stands for what the real GL holds, B is
// current; each iteration sets B's value of the row (the two values in
// turn, so that the setter marks it) and diffs A to B, which sends the
// value and copies it into A. The time is the setter's and the diff's.
void diffBench(benchmark::State &state, bool mesa, const SetterCase &c)
{
    if (!libraryReady(state) || (mesa && !benchMesa(state)))
        return;
    const Library &l = library();
    ZVDispatchTable target = targetTable(mesa);
    TrackerRun run(1);
    const std::vector<SetupRow> rows = setterRows({&c});
    void *fn = trackerFn(c);
    if (setUp(state, run, rows) && fn) {
        ZVContext *a = run.contexts.front(), *b = run.contexts.back();
        l.setCurrent(b);
        uint64_t i = 0;
        auto one = [&] {
            c.call(fn, i++);
            l.diffContext(a, b);
        };
        countCalls(state, &target, rows, 4, one);
        for (auto _ : state)
            one();
        l.setCurrent(a);
    }
    zvtestFreeCopies(&target);
}

// zvStateMakeCurrent between two contexts set from the rows, with Mesa's
// table installed as the diff table: each make-current switches Mesa.
void makeCurrentTracker(benchmark::State &state, const std::vector<SetupRow> &rows)
{
    if (!libraryReady(state) || !benchMesa(state))
        return;
    const Library &l = library();
    ZVDispatchTable target = targetTable(true);
    TrackerRun run(1);
    if (setUp(state, run, rows)) {
        l.makeCurrent(run.contexts.front());
        uint64_t i = 0;
        auto one = [&] { l.makeCurrent(run.contexts[(++i) & 1]); };
        countCalls(state, &target, rows, 4, one);
        for (auto _ : state)
            one();
    }
    zvtestFreeCopies(&target);
}

// A frame of the scene/overlay pair as a program draws it: the scene made
// current sets its state again (the values it holds already, as programs do
// every frame), then the overlay its own; each call goes to the tracker and
// to Mesa, as under the stage, and each make-current switches. The
// reference sends the same calls to Mesa alone, on one context.
std::vector<std::pair<void *, void *>> pairFunctions(benchmark::State &state)
{
    std::vector<std::pair<void *, void *>> fns;
    for (const PairStep &p : kPair) {
        void *tracker = library().sym(std::string("zvState") + p.trackerName);
        void *mesa = reinterpret_cast<void *>(eglGetProcAddress((std::string("gl") + p.trackerName).c_str()));
        if (!tracker || !mesa) {
            state.SkipWithError(("cannot find " + std::string(p.trackerName)).c_str());
            return {};
        }
        fns.emplace_back(tracker, mesa);
    }
    return fns;
}

void frameTracker(benchmark::State &state)
{
    if (!libraryReady(state) || !benchMesa(state))
        return;
    const std::vector<std::pair<void *, void *>> fns = pairFunctions(state);
    if (fns.empty())
        return;
    const Library &l = library();
    ZVDispatchTable target = targetTable(true);
    TrackerRun run(1);
    const std::vector<SetupRow> rows = pairRows();
    if (setUp(state, run, rows)) {
        l.diffAPI(&target);
        ZVContext *scene = run.contexts.front(), *overlay = run.contexts.back();
        auto draw = [&](ZVContext *ctx, bool isScene) {
            l.makeCurrent(ctx);
            for (size_t k = 0; k < rows.size(); k++) {
                const int parity = isScene ? rows[k].a : rows[k].b;
                if (parity < 0)
                    continue;
                rows[k].call(fns[k].first, uint64_t(parity));
                rows[k].call(fns[k].second, uint64_t(parity));
            }
        };
        for (auto _ : state) {
            draw(scene, true);
            draw(overlay, false);
        }
        if (l.getError() != GL_NO_ERROR || mesaTable().GetError() != GL_NO_ERROR)
            state.SkipWithError("a call was rejected");
    }
    zvtestFreeCopies(&target);
}

void frameMesa(benchmark::State &state)
{
    if (!benchMesa(state))
        return;
    const std::vector<std::pair<void *, void *>> fns = pairFunctions(state);
    if (fns.empty())
        return;
    for (auto _ : state)
        for (bool isScene : {true, false})
            for (size_t k = 0; k < std::size(kPair); k++) {
                const int parity = isScene ? kPair[k].scene : kPair[k].overlay;
                if (parity >= 0)
                    kPair[k].call(fns[k].second, uint64_t(parity));
            }
    if (mesaTable().GetError() != GL_NO_ERROR)
        state.SkipWithError("Mesa rejected a call");
}

// Mesa's own eglMakeCurrent between two of its contexts on one display.
void makeCurrentMesa(benchmark::State &state)
{
    MesaGL *first = benchMesa(state);
    if (!first)
        return;
    static MesaGL *second = new MesaGL();  // left current by its constructor
    if (!second->ok() || !first->makeCurrent()) {
        state.SkipWithError("cannot open a second Mesa context");
        return;
    }
    EGLDisplay display = eglGetCurrentDisplay();
    const EGLContext contexts[2] = {first->eglContext(), second->eglContext()};
    uint64_t i = 0;
    bool ok = true;
    for (auto _ : state)
        ok &= eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, contexts[(++i) & 1]) == EGL_TRUE;
    first->makeCurrent();
    if (!ok)
        state.SkipWithError("eglMakeCurrent failed");
}

// ---------------------------------------------------------------------------
// Creation and its bytes, group by group (the statically linked tracker,
// whose allocation counter the benchmark reads).

void createDestroy(benchmark::State &state)
{
    zvStateInit();
    const size_t before = zvMemBytesAllocated();
    ZVContext *probe = zvStateCreateContext(nullptr, 0, nullptr);
    const size_t bytes = zvMemBytesAllocated() - before;
    for (int g = 0; g < zvStateGroupInitCount(); g++)
        state.counters[zvStateGroupInitName(g)] = static_cast<double>(zvStateGroupInitBytes(g));
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["record"] = static_cast<double>(sizeof(ZVContext));
    zvStateDestroyContext(probe);
    for (auto _ : state)
        zvStateDestroyContext(zvStateCreateContext(nullptr, 0, nullptr));
    zvStateDestroy();
}

// The heap in use (the arena's and the mapped blocks') that fresh contexts
// add, per context, over 100 of them, beside the record's own size: in a
// process that called zvStateInit, and in one that loaded the stage and set
// Mesa as the diff table.
size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void heapPerContext(benchmark::State &state)
{
    constexpr int kContexts = 100;
    std::vector<ZVContext *> contexts;
    const size_t before = heapInUse();
    for (int k = 0; k < kContexts; k++)
        contexts.push_back(zvStateCreateContext(nullptr, 0, nullptr));
    const double perContext = double(heapInUse() - before) / kContexts;
    for (ZVContext *c : contexts)
        zvStateDestroyContext(c);
    for (auto _ : state)
        benchmark::DoNotOptimize(perContext);
    state.counters["heap"] = perContext;
    state.counters["record"] = static_cast<double>(sizeof(ZVContext));
    state.counters["over_record"] = perContext - static_cast<double>(sizeof(ZVContext));
}

void heapAfterInit(benchmark::State &state)
{
    zvStateInit();
    heapPerContext(state);
    zvStateDestroy();
}

void heapInStage(benchmark::State &state)
{
    if (!benchMesa(state))
        return;
    StageRun run(emptyTable());
    if (!run.ok()) {
        state.SkipWithError("cannot load the stage");
        return;
    }
    ZVDispatchTable target = mesaTable();
    target.copies = nullptr;
    target.copySource = nullptr;
    zvStateDiffAPI(&target);
    heapPerContext(state);
    zvtestFreeCopies(&target);
}

const bool registered = [] {
    for (const SetterCase &c : kSetters) {
        const std::string base = std::string("Setter/") + c.group + "/" + (c.label ? c.label : c.glName);
        benchmark::RegisterBenchmark((base + "/state_tracker").c_str(),
                                     [&c](benchmark::State &s) { setterTracker(s, c, 0); });
        benchmark::RegisterBenchmark((base + "/mesa").c_str(), [&c](benchmark::State &s) { setterMesa(s, c); });
        benchmark::RegisterBenchmark((base + "/repeated/state_tracker").c_str(),
                                     [&c](benchmark::State &s) { setterTracker(s, c, 0, true); });
        benchmark::RegisterBenchmark((base + "/repeated/mesa").c_str(),
                                     [&c](benchmark::State &s) { setterMesa(s, c, true); });
    }
    benchmark::RegisterBenchmark("Setter/line/LineWidth/state_tracker_511_contexts",
                                 [](benchmark::State &s) { setterTracker(s, kSetters[0], 509); });

    // Per group: the first case (one member differing) and every case.
    std::vector<std::string> groups;
    for (const SetterCase &c : kSetters)
        if (groups.empty() || groups.back() != c.group)
            groups.push_back(c.group);
    const char *const sides[] = {"/empty_table", "/mesa"};
    for (const std::string &g : groups) {
        std::vector<const SetterCase *> members;
        for (const SetterCase &c : kSetters)
            if (g == c.group)
                members.push_back(&c);
        const SetterCase *first = members.front();
        for (bool mesa : {false, true}) {
            const std::vector<SetupRow> one = setterRows({first}), every = setterRows(members);
            benchmark::RegisterBenchmark(("SwitchOne/" + g + sides[mesa]).c_str(),
                                         [one, mesa](benchmark::State &s) { switchBench(s, mesa, one, 0); });
            benchmark::RegisterBenchmark(("SwitchEvery/" + g + sides[mesa]).c_str(),
                                         [every, mesa](benchmark::State &s) { switchBench(s, mesa, every, 0); });
            benchmark::RegisterBenchmark(("DiffOne/" + g + sides[mesa]).c_str(),
                                         [first, mesa](benchmark::State &s) { diffBench(s, mesa, *first); });
        }
    }
    std::vector<const SetterCase *> all;
    for (const SetterCase &c : kSetters)
        all.push_back(&c);
    for (bool mesa : {false, true}) {
        const std::string side = sides[mesa];
        const std::vector<SetupRow> every = setterRows(all), pair = pairRows();
        benchmark::RegisterBenchmark(("SwitchNothing" + side).c_str(),
                                     [mesa](benchmark::State &s) { switchBench(s, mesa, {}, 0); });
        benchmark::RegisterBenchmark(("SwitchNothing_511_contexts" + side).c_str(),
                                     [mesa](benchmark::State &s) { switchBench(s, mesa, {}, 508); });
        benchmark::RegisterBenchmark(("SwitchEveryCase" + side).c_str(),
                                     [mesa, every](benchmark::State &s) { switchBench(s, mesa, every, 0); });
        benchmark::RegisterBenchmark(("SwitchPair/scene_overlay" + side).c_str(),
                                     [mesa, pair](benchmark::State &s) { switchBench(s, mesa, pair, 0); });
    }
    const std::vector<SetupRow> lineWidth = setterRows({&kSetters[0]});
    benchmark::RegisterBenchmark("MakeCurrent/one_member/state_tracker",
                                 [lineWidth](benchmark::State &s) { makeCurrentTracker(s, lineWidth); });
    benchmark::RegisterBenchmark("MakeCurrent/one_member/mesa", makeCurrentMesa);
    benchmark::RegisterBenchmark("MakeCurrent/scene_overlay/state_tracker",
                                 [](benchmark::State &s) { makeCurrentTracker(s, pairRows()); });
        benchmark::RegisterBenchmark("Frame/scene_overlay/state_tracker", frameTracker);
        benchmark::RegisterBenchmark("Frame/scene_overlay/mesa", frameMesa);
    benchmark::RegisterBenchmark("MakeCurrent/scene_overlay/mesa", makeCurrentMesa);
    benchmark::RegisterBenchmark("Context/create_destroy", createDestroy);
    benchmark::RegisterBenchmark("Context/heap/after_state_init", heapAfterInit)->Iterations(1);
    benchmark::RegisterBenchmark("Context/heap/stage_with_diff_table", heapInStage)->Iterations(1);
    return true;
}();

}  // namespace
