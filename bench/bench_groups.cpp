// Every group's setters against Mesa's own calls for the same state, and the
// switch between two contexts per group, with the library called as a
// framework calls it: through function pointers taken from the loaded
// libarrayspu.so, beside Mesa's functions from eglGetProcAddress. Each side
// alternates two values, so neither finds the value already set.
//
// Also: a switch with nothing differing, one with every case of every
// group differing, a setter and a switch among 511 live contexts, and the
// cost and bytes of a context's creation, group by group.
#include "bench_support.h"

#include "copy_list.h"
#include "zv_state.h"

#include <EGL/egl.h>
#include <dlfcn.h>

#include <cstdio>
#include <string>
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
        return l;
    }();
    return lib;
}

bool libraryReady(benchmark::State &state)
{
    const Library &l = library();
    if (!l.init || !l.destroy || !l.create || !l.makeCurrent || !l.setCurrent || !l.getError || !l.diffAPI ||
        !l.switchContext) {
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
};

template <typename... A>
using Fn = void(GLAPIENTRY *)(A...);

const GLfloat kColors[2][4] = {{0.25f, 0.5f, 0.75f, 1}, {1, 0.75f, 0.5f, 0.25f}};
const GLfloat kMatrices[2][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                                  {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1}};

#define ZVB_TYPES(...) __VA_ARGS__
#define ZVB_CALL(types, ...)                                        \
    [](void *f, uint64_t i) {                                       \
        const bool o = i & 1;                                       \
        reinterpret_cast<Fn<ZVB_TYPES types>>(f)(__VA_ARGS__);      \
    }

const SetterCase kSetters[] = {
    {"line", "LineWidth", "LineWidth", ZVB_CALL((GLfloat), o ? 2.0f : 3.0f)},
    {"line", "LineStipple", "LineStipple", ZVB_CALL((GLint, GLushort), o ? 2 : 3, 0xF0F0)},
    {"transform", "MatrixMode", "MatrixMode", ZVB_CALL((GLenum), o ? GL_PROJECTION : GL_MODELVIEW)},
    {"transform", "Translatef", "Translatef", ZVB_CALL((GLfloat, GLfloat, GLfloat), o ? 1.0f : -1.0f, 0, 0)},
    {"transform", "LoadMatrixf", "LoadMatrixf", ZVB_CALL((const GLfloat *), kMatrices[o])},
    {"lighting", "Lightfv", "Lightfv", ZVB_CALL((GLenum, GLenum, const GLfloat *), GL_LIGHT0, GL_DIFFUSE, kColors[o])},
    {"lighting", "Materialf", "Materialf",
     ZVB_CALL((GLenum, GLenum, GLfloat), GL_FRONT_AND_BACK, GL_SHININESS, o ? 10.0f : 20.0f)},
    {"lighting", "ShadeModel", "ShadeModel", ZVB_CALL((GLenum), o ? GL_FLAT : GL_SMOOTH)},
    {"viewport", "Viewport", "Viewport", ZVB_CALL((GLint, GLint, GLsizei, GLsizei), 0, 0, o ? 64 : 65, 64)},
    {"viewport", "Scissor", "Scissor", ZVB_CALL((GLint, GLint, GLsizei, GLsizei), 0, 0, o ? 32 : 33, 32)},
    {"viewport", "DepthRange", "DepthRange", ZVB_CALL((GLclampd, GLclampd), 0.0, o ? 1.0 : 0.5)},
    {"polygon", "CullFace", "CullFace", ZVB_CALL((GLenum), o ? GL_FRONT : GL_BACK)},
    {"polygon", "PolygonOffset", "PolygonOffset", ZVB_CALL((GLfloat, GLfloat), o ? 1.0f : 2.0f, 1.0f)},
    {"polygon", "PolygonMode", "PolygonMode", ZVB_CALL((GLenum, GLenum), GL_FRONT_AND_BACK, o ? GL_LINE : GL_FILL)},
    {"point", "PointSize", "PointSize", ZVB_CALL((GLfloat), o ? 2.0f : 3.0f)},
    {"point", "PointParameterf", "PointParameterfARB",
     ZVB_CALL((GLenum, GLfloat), GL_POINT_SIZE_MIN, o ? 1.0f : 2.0f)},
    {"fog", "Fogf", "Fogf", ZVB_CALL((GLenum, GLfloat), GL_FOG_DENSITY, o ? 0.5f : 0.25f)},
    {"fog", "Fogfv", "Fogfv", ZVB_CALL((GLenum, const GLfloat *), GL_FOG_COLOR, kColors[o])},
    {"hint", "Hint", "Hint", ZVB_CALL((GLenum, GLenum), GL_FOG_HINT, o ? GL_NICEST : GL_FASTEST)},
    {"multisample", "SampleCoverage", "SampleCoverageARB",
     ZVB_CALL((GLclampf, GLboolean), o ? 0.5f : 0.25f, GL_FALSE)},
    {"buffer", "BlendFunc", "BlendFunc", ZVB_CALL((GLenum, GLenum), o ? GL_SRC_ALPHA : GL_ONE, GL_ONE_MINUS_SRC_ALPHA)},
    {"buffer", "DepthFunc", "DepthFunc", ZVB_CALL((GLenum), o ? GL_LEQUAL : GL_LESS)},
    {"buffer", "ClearColor", "ClearColor", ZVB_CALL((GLclampf, GLclampf, GLclampf, GLclampf), o ? 1.0f : 0.0f, 0, 0, 1)},
    {"buffer", "ColorMask", "ColorMask",
     ZVB_CALL((GLboolean, GLboolean, GLboolean, GLboolean), GLboolean(o), GL_TRUE, GL_TRUE, GL_TRUE)},
    {"buffer", "AlphaFunc", "AlphaFunc", ZVB_CALL((GLenum, GLclampf), GL_GREATER, o ? 0.5f : 0.25f)},
    {"stencil", "StencilFunc", "StencilFunc", ZVB_CALL((GLenum, GLint, GLuint), GL_EQUAL, o ? 1 : 2, 0xffu)},
    {"stencil", "StencilOp", "StencilOp", ZVB_CALL((GLenum, GLenum, GLenum), GL_KEEP, GL_KEEP, o ? GL_INCR : GL_DECR)},
    {"stencil", "StencilMask", "StencilMask", ZVB_CALL((GLuint), o ? 0xffu : 0x0fu)},
    {"pixel", "PixelTransferf", "PixelTransferf", ZVB_CALL((GLenum, GLfloat), GL_RED_SCALE, o ? 2.0f : 1.0f)},
    {"pixel", "PixelZoom", "PixelZoom", ZVB_CALL((GLfloat, GLfloat), o ? 2.0f : 1.0f, 1.0f)},
    {"evaluator", "MapGrid1f", "MapGrid1f", ZVB_CALL((GLint, GLfloat, GLfloat), o ? 4 : 8, 0.0f, 1.0f)},
    {"lists", "ListBase", "ListBase", ZVB_CALL((GLuint), o ? 1u : 2u)},
    {"client", "PixelStorei", "PixelStorei", ZVB_CALL((GLenum, GLint), GL_UNPACK_ALIGNMENT, o ? 1 : 4)},
};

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

void setterTracker(benchmark::State &state, const SetterCase &c, int extraContexts)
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
        c.call(fn, i++);
    if (library().getError() != GL_NO_ERROR)
        state.SkipWithError("the tracker rejected a call");
}

void setterMesa(benchmark::State &state, const SetterCase &c)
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
        c.call(fn, i++);
    if (mesaTable().GetError() != GL_NO_ERROR)
        state.SkipWithError("Mesa rejected a call");
}

// ---------------------------------------------------------------------------
// Switches. Context A holds every chosen case at one value, B at the other;
// switching A to B and back, each switch should send one call per case.

const GLubyte *ZVAPIENTRY bufferObjectExtensions(GLenum)
{
    return reinterpret_cast<const GLubyte *>("GL_ARB_vertex_buffer_object GL_ARB_pixel_buffer_object");
}

void switchBench(benchmark::State &state, bool mesa, const std::vector<const SetterCase *> &cases, int extra)
{
    if (!libraryReady(state) || (mesa && !benchMesa(state)))
        return;
    const Library &l = library();
    ZVDispatchTable target = mesa ? mesaTable() : emptyTable();
    target.copies = nullptr;
    target.copySource = nullptr;
    if (!mesa)
        target.GetString = &bufferObjectExtensions;
    TrackerRun run(extra + 1);
    ZVContext *a = run.contexts.front();
    ZVContext *b = run.contexts.back();
    if (!a || !b || a == b) {
        state.SkipWithError("cannot create the contexts");
        zvtestFreeCopies(&target);
        return;
    }
    for (const SetterCase *c : cases) {
        void *fn = trackerFn(*c);
        if (!fn) {
            state.SkipWithError("a setter is missing");
            zvtestFreeCopies(&target);
            return;
        }
        l.setCurrent(a);
        c->call(fn, 1);
        l.setCurrent(b);
        c->call(fn, 0);
    }
    l.setCurrent(a);
    ZVContext *from = a, *to = b;
    auto switches = [&](int n) {
        for (int s = 0; s < n; s++) {
            l.switchContext(from, to);
            std::swap(from, to);
        }
    };
    {
        CountingTable counting(&target);
        l.diffAPI(counting.table());
        switches(4);  // past the marks of creation
        counting.reset();
        switches(2);
        const double calls = static_cast<double>(counting.total()) / 2;
        state.counters["calls/switch"] = calls;
        state.counters["differing"] = static_cast<double>(cases.size());
        state.counters["extra"] = calls - static_cast<double>(cases.size());
        l.diffAPI(&target);
        zvtestFreeCopies(counting.table());
    }
    for (auto _ : state)
        switches(1);
    zvtestFreeCopies(&target);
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

const bool registered = [] {
    for (const SetterCase &c : kSetters) {
        const std::string base = std::string("Setter/") + c.group + "/" + c.glName;
        benchmark::RegisterBenchmark((base + "/state_tracker").c_str(),
                                     [&c](benchmark::State &s) { setterTracker(s, c, 0); });
        benchmark::RegisterBenchmark((base + "/mesa").c_str(), [&c](benchmark::State &s) { setterMesa(s, c); });
    }
    benchmark::RegisterBenchmark("Setter/line/LineWidth/state_tracker_511_contexts",
                                 [](benchmark::State &s) { setterTracker(s, kSetters[0], 509); });

    // One member per group, the first case of each; then every case.
    std::vector<std::string> groups;
    for (const SetterCase &c : kSetters)
        if (groups.empty() || groups.back() != c.group)
            groups.push_back(c.group);
    for (const std::string &g : groups) {
        const SetterCase *first = nullptr;
        for (const SetterCase &c : kSetters)
            if (!first && g == c.group)
                first = &c;
        for (bool mesa : {false, true})
            benchmark::RegisterBenchmark(("SwitchOne/" + g + (mesa ? "/mesa" : "/empty_table")).c_str(),
                                         [first, mesa](benchmark::State &s) { switchBench(s, mesa, {first}, 0); });
    }
    std::vector<const SetterCase *> all;
    for (const SetterCase &c : kSetters)
        all.push_back(&c);
    for (bool mesa : {false, true}) {
        const char *side = mesa ? "/mesa" : "/empty_table";
        benchmark::RegisterBenchmark((std::string("SwitchNothing") + side).c_str(),
                                     [mesa](benchmark::State &s) { switchBench(s, mesa, {}, 0); });
        benchmark::RegisterBenchmark((std::string("SwitchNothing_511_contexts") + side).c_str(),
                                     [mesa](benchmark::State &s) { switchBench(s, mesa, {}, 508); });
        benchmark::RegisterBenchmark((std::string("SwitchEveryCase") + side).c_str(),
                                     [mesa, all](benchmark::State &s) { switchBench(s, mesa, all, 0); });
    }
    benchmark::RegisterBenchmark("Context/create_destroy", createDestroy);
    return true;
}();

}  // namespace
