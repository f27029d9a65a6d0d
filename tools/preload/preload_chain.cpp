// The chain the preload builds: the array stage, loaded from libarrayspu.so
// through its SPULoad, with Mesa as its next stage and a passthrough stage
// as the one it inherits from; and the one-line summary at exit.
#include "preload.h"

#include "zv_spu.h"

#include <dlfcn.h>
#include <limits.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

ZVDispatchTable *g_preloadStageTable = nullptr;
thread_local GLint t_preloadPendingId = 0;
PreloadCounters g_preloadCounters;

namespace {

// The state tracker's extension-text setter, from the stage.
void (*g_trackerSetExtensions)(ZVContext *ctx, const GLubyte *text) = nullptr;

// ---------------------------------------------------------------------------
// The next stage: Mesa's functions, one per slot, with counting in front of
// the calls that the stage's conversion makes (Begin, and every call that
// provokes a vertex), Begin and End bracketed (below), and the framework's
// context calls answered here. The stage reaches these slots only from its
// conversion: the application's own immediate-mode calls go to Mesa
// directly.

// The framework's own entry points have no GL function.
bool frameworkSlot(const char *name)
{
    static constexpr const char *kNames[] = {
        "CreateContext", "DestroyContext", "MakeCurrent", "SwapBuffers", "WindowCreate",
        "WindowDestroy", "WindowPosition", "WindowShow", "WindowSize",
    };
    for (const char *n : kNames)
        if (std::strcmp(name, n) == 0)
            return true;
    size_t len = std::strlen(name);
    return std::strncmp(name, "Orvx", 4) == 0 || (len > 2 && std::strcmp(name + len - 2, "ZV") == 0);
}

// The entry points through which the stage sends a vertex; the generic
// attribute ones do so for attribute 0 only.
#define PRELOAD_VERTEX_SLOTS(X)                                                                          \
    X(Vertex2dv) X(Vertex2fv) X(Vertex2iv) X(Vertex2sv) X(Vertex3dv) X(Vertex3fv) X(Vertex3iv) X(Vertex3sv) \
    X(Vertex4dv) X(Vertex4fv) X(Vertex4iv) X(Vertex4sv)
#define PRELOAD_ATTRIB_SLOTS(X)                                                                        \
    X(VertexAttrib1dvARB) X(VertexAttrib1fARB) X(VertexAttrib1fvARB) X(VertexAttrib1svARB)             \
    X(VertexAttrib2dvARB) X(VertexAttrib2fARB) X(VertexAttrib2fvARB) X(VertexAttrib2svARB)             \
    X(VertexAttrib3dvARB) X(VertexAttrib3fARB) X(VertexAttrib3fvARB) X(VertexAttrib3svARB)             \
    X(VertexAttrib4dvARB) X(VertexAttrib4fARB) X(VertexAttrib4fvARB) X(VertexAttrib4svARB)

ZVDispatchTable g_mesa{};  // Mesa's own functions

// Each primitive the stage sends is bracketed by PushAttrib(GL_CURRENT_BIT)
// and PopAttrib: GL leaves the current colour, normal, texture coordinates
// and the like as they were after a vertex-array draw, and programs rely on
// that, while the immediate-mode calls that the stage turns a draw into set
// them. In a display list the bracket is compiled with the primitive and
// does the same when the list runs. When the application's attribute stack
// is full the primitive goes without it.
thread_local bool t_bracketed = false;

GLint maxAttribStackDepth()
{
    GLint depth = 0;
    g_mesa.GetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &depth);
    return depth;
}

void ZVAPIENTRY nextBegin(GLenum mode)
{
    g_preloadCounters.drawsConverted.fetch_add(1, std::memory_order_relaxed);
    static const GLint maxDepth = maxAttribStackDepth();
    GLint depth = maxDepth;
    g_mesa.GetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    t_bracketed = depth < maxDepth;
    if (t_bracketed)
        g_mesa.PushAttrib(GL_CURRENT_BIT);
    g_mesa.Begin(mode);
}

void ZVAPIENTRY nextEnd()
{
    g_mesa.End();
    if (t_bracketed)
        g_mesa.PopAttrib();
    t_bracketed = false;
}

template <typename T, typename... Rest>
T firstArgument(T first, Rest...)
{
    return first;
}

template <int Slot, typename Fn>
struct Counted;
template <int Slot, typename R, typename... A>
struct Counted<Slot, R(ZVAPIENTRY *)(A...)> {
    static R mesa(A... a) { return reinterpret_cast<R(ZVAPIENTRY *)(A...)>(zvDispatchSlots(&g_mesa)[Slot])(a...); }
    static R ZVAPIENTRY vertex(A... a)
    {
        g_preloadCounters.verticesSent.fetch_add(1, std::memory_order_relaxed);
        return mesa(a...);
    }
    static R ZVAPIENTRY attrib(A... a)
    {
        if (firstArgument(a...) == 0)
            g_preloadCounters.verticesSent.fetch_add(1, std::memory_order_relaxed);
        return mesa(a...);
    }
};

// The next stage's context calls. The application's window system has
// already created, bound or destroyed the real context when the stage
// calls these (the preload calls the real function first and the stage
// after it), so only CreateContext has something to do: hand back the id
// the preload chose for the context.
GLint ZVAPIENTRY nextCreateContext(const char *, GLint, GLint)
{
    return t_preloadPendingId;
}

void fillMesa(ZVDispatchTable *t)
{
#define PRELOAD_NOOP(ret, name, params) t->name = &PreloadNoop<ZVProc_##name>::call;
    ZV_DISPATCH_LIST(PRELOAD_NOOP)
#undef PRELOAD_NOOP
    auto **slots = zvDispatchSlots(t);
    for (int slot = 0; slot < ZV_SLOT_COUNT; slot++) {
        const char *name = zvDispatchSlotName(slot);
        if (frameworkSlot(name))
            continue;
        std::string glName = std::string("gl") + name;
        if (void *p = preloadMesaProc(glName.c_str()))
            slots[slot] = reinterpret_cast<void (*)(void)>(p);
    }
}

void buildNext(ZVDispatchTable *next)
{
    fillMesa(&g_mesa);
    std::memcpy(zvDispatchSlots(next), zvDispatchSlots(&g_mesa), sizeof(void (*)(void)) * ZV_SLOT_COUNT);
    next->Begin = &nextBegin;
    next->End = &nextEnd;
#define PRELOAD_COUNT_VERTEX(name) next->name = &Counted<ZV_SLOT_##name, ZVProc_##name>::vertex;
#define PRELOAD_COUNT_ATTRIB(name) next->name = &Counted<ZV_SLOT_##name, ZVProc_##name>::attrib;
    PRELOAD_VERTEX_SLOTS(PRELOAD_COUNT_VERTEX)
    PRELOAD_ATTRIB_SLOTS(PRELOAD_COUNT_ATTRIB)
#undef PRELOAD_COUNT_VERTEX
#undef PRELOAD_COUNT_ATTRIB
    next->CreateContext = &nextCreateContext;
}

// ---------------------------------------------------------------------------
// Loading the stage.

// The loader's records: the next stage, the passthrough stage the array
// stage inherits from, and the array stage itself.
SPU g_next{};
SPU g_passthrough{};
SPU g_array{};

// Where libarrayspu.so is: $ARRAYSPU_PATH, else beside this library. Worked
// out when the library is loaded, before the program can change directory
// (a plain array, so that no constructor of its own runs after this one).
char g_stagePath[PATH_MAX + 32];

__attribute__((constructor)) void findStage()
{
    if (const char *env = std::getenv("ARRAYSPU_PATH"); env && *env) {
        std::snprintf(g_stagePath, sizeof g_stagePath, "%s", env);
        return;
    }
    std::snprintf(g_stagePath, sizeof g_stagePath, "libarrayspu.so");
    Dl_info info{};
    char self[PATH_MAX];
    if (dladdr(reinterpret_cast<void *>(&findStage), &info) && info.dli_fname && realpath(info.dli_fname, self)) {
        if (char *slash = std::strrchr(self, '/'))
            *slash = 0;
        std::snprintf(g_stagePath, sizeof g_stagePath, "%s/libarrayspu.so", self);
    }
}

void copySlots(ZVDispatchTable *dst, const ZVDispatchTable *src)
{
    std::memcpy(zvDispatchSlots(dst), zvDispatchSlots(src), sizeof(void (*)(void)) * ZV_SLOT_COUNT);
}

// Loads the stage; the message for standard error when it fails.
std::string loadStage()
{
    void *handle = dlopen(g_stagePath, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return dlerror();
    auto spuLoad = reinterpret_cast<ZVSPULoadFunc>(preloadRealDlsym(handle, "SPULoad"));
    if (!spuLoad)
        return std::string(g_stagePath) + " has no SPULoad";

    char *name = nullptr;
    char *superName = nullptr;
    ZVSPUInitFunc init = nullptr;
    ZVSPUSelfDispatchFunc selfDispatch = nullptr;
    ZVSPUCleanupFunc cleanup = nullptr;
    ZVPluginOption *options = nullptr;
    int flags = 0;
    if (spuLoad(&name, &superName, &init, &selfDispatch, &cleanup, &options, &flags) != 1 || !init ||
        !selfDispatch)
        return "SPULoad failed";
    if (!superName || std::strcmp(superName, "passthrough") != 0)
        return std::string("the stage inherits from \"") + (superName ? superName : "") +
               "\", not from the passthrough stage";

    buildNext(&g_next.dispatch_table);
    // The passthrough stage hands every call to the next stage.
    copySlots(&g_passthrough.dispatch_table, &g_next.dispatch_table);
    g_array.superSPU = &g_passthrough;

    ZVPluginFunctions *functions = init(0, &g_next, &g_array);
    if (!functions || !functions->named_functions)
        return "the stage's init failed";

    // The stage's table: its named functions over the inherited stage's.
    copySlots(&g_array.dispatch_table, &g_passthrough.dispatch_table);
    auto **slots = zvDispatchSlots(&g_array.dispatch_table);
    for (ZVNamedFunction *f = functions->named_functions; f->name; f++) {
        int slot = zvDispatchSlotByName(f->name);
        if (slot < 0)
            return std::string("the stage names an unknown entry point ") + f->name;
        slots[slot] = f->fn;
    }
    selfDispatch(&g_array.dispatch_table);
    g_preloadTrackerCurrent = reinterpret_cast<ZVContext *(*)(void)>(preloadRealDlsym(handle, "zvStateGetCurrent"));
    g_preloadTrackerGetError =
        reinterpret_cast<GLenum(ZVAPIENTRY *)(void)>(preloadRealDlsym(handle, "zvStateGetError"));
    g_trackerSetExtensions = reinterpret_cast<void (*)(ZVContext *, const GLubyte *)>(
        preloadRealDlsym(handle, "zvStateSetExtensionString"));
    g_preloadStageTable = &g_array.dispatch_table;
    preloadRoundTripLoad(handle);
    return {};
}

// ---------------------------------------------------------------------------
// The summary line.

__attribute__((destructor)) void printSummary()
{
    const char *env = std::getenv("ARRAYSPU_SUMMARY");
    if (!env || !*env || std::strcmp(env, "0") == 0)
        return;
    const PreloadCounters &c = g_preloadCounters;
    if (c.contextsSeen.load() == 0)
        return;
    char roundTrips[1024] = "";
    preloadRoundTripSummary(roundTrips, sizeof roundTrips);
    char groups[1024] = "";
    preloadRoundTripGroups(groups, sizeof groups);
    if (groups[0])
        std::fprintf(stderr, "arrayspu-preload: %s\n", groups);
    std::fprintf(stderr,
                 "arrayspu-preload: %llu draw calls converted, %llu drawn by Mesa as they are, %llu vertices sent "
                 "(%llu of %llu contexts staged)%s\n",
                 c.drawsConverted.load(), c.drawsAsIs.load(), c.verticesSent.load(), c.contextsStaged.load(),
                 c.contextsSeen.load(), roundTrips);
}

}  // namespace

void preloadTrackerMirrorExtensions(ZVContext *ctx)
{
    auto getString = reinterpret_cast<const GLubyte *(GLAPIENTRY *)(GLenum)>(preloadMesaProc("glGetString"));
    const GLubyte *text = getString ? getString(GL_EXTENSIONS) : nullptr;
    if (ctx && text && g_trackerSetExtensions)
        g_trackerSetExtensions(ctx, text);
}

const ZVDispatchTable *preloadMesaTable()
{
    return &g_mesa;
}

ZVDispatchTable *preloadStage()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::string error = loadStage();
        if (!error.empty())
            std::fprintf(stderr,
                         "arrayspu-preload: cannot load the array stage from %s: %s (set ARRAYSPU_PATH); "
                         "GL calls go to Mesa directly\n",
                         g_stagePath, error.c_str());
    });
    return g_preloadStageTable;
}
