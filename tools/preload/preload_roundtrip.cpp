// The round-trip mode (ARRAYSPU_ROUNDTRIP=1): the program's state-setting
// calls of the groups listed in roundtrip-calls.txt go to the state tracker
// as well as to Mesa, and before every draw the preload switches Mesa from
// the program's context to a scratch context of default state and back
// again, through the state tracker's switch with Mesa as its dispatch table.
// If the tracker holds the program's state exactly, the program renders as
// it does without the mode; a state it misses, mis-validates or sends wrongly
// shows in the images.
//
// Names: the program's object names are Mesa's (the stage registers the
// buffer names Mesa generates), and the scratch context shares the program
// context's objects, so switching away and back rebinds them.
//
// A context leaves the mode (its draws make no more round trips) when Mesa
// changes tracked state behind the tracker's back: a display list that was
// compiled with tracked calls is called, or the attribute stack is popped.
#include "preload.h"
#include "preload_entries.h"

#include "zv_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <vector>

namespace {

bool g_enabled = false;

// The state tracker's functions the mode needs, from the stage.
struct TrackerApi {
    ZVContext *(*createContext)(const ZVLimitsState *, GLint, ZVContext *);
    void (*destroyContext)(ZVContext *);
    void (*switchContext)(ZVContext *, ZVContext *);
    void (*diffAPI)(ZVDispatchTable *);
    GLboolean (*enableDiffOnMakeCurrent)(GLboolean);
} g_tracker{};

// The tracker's function of each round-trip entry (zvState<Name>), or null.
void *g_trackerFns[PRELOAD_OWN_COUNT];

// The diff dispatch table: Mesa's functions, each counted.
ZVDispatchTable g_counting{};

template <int Slot, typename Fn>
struct Counting;
template <int Slot, typename R, typename... A>
struct Counting<Slot, R(ZVAPIENTRY *)(A...)> {
    static R ZVAPIENTRY call(A... a)
    {
        g_preloadCounters.roundTripCalls.fetch_add(1, std::memory_order_relaxed);
        return reinterpret_cast<R(ZVAPIENTRY *)(A...)>(zvDispatchSlots(preloadMesaTable())[Slot])(a...);
    }
};

void fillCounting()
{
#define PRELOAD_COUNTING(ret, name, params) g_counting.name = &Counting<ZV_SLOT_##name, ZVProc_##name>::call;
    ZV_DISPATCH_LIST(PRELOAD_COUNTING)
#undef PRELOAD_COUNTING
}

// Display lists compiled with tracked calls in them (by name; names are
// shared between the contexts that share lists, so one set serves).
std::mutex g_listsLock;
std::vector<GLuint> g_trackedLists;

bool anyTrackedList()
{
    std::lock_guard<std::mutex> guard(g_listsLock);
    return !g_trackedLists.empty();
}

void noteTrackedList(GLuint list)
{
    std::lock_guard<std::mutex> guard(g_listsLock);
    if (std::find(g_trackedLists.begin(), g_trackedLists.end(), list) == g_trackedLists.end())
        g_trackedLists.push_back(list);
}

bool isTrackedList(GLuint list)
{
    std::lock_guard<std::mutex> guard(g_listsLock);
    return std::find(g_trackedLists.begin(), g_trackedLists.end(), list) != g_trackedLists.end();
}

PreloadRoundTripState *state()
{
    return g_enabled && t_preloadStaged ? preloadRoundTripState() : nullptr;
}

void leave(PreloadRoundTripState *s)
{
    if (!s->left) {
        s->left = true;
        g_preloadCounters.roundTripContextsLeft.fetch_add(1, std::memory_order_relaxed);
    }
}

// What a call does to the mode besides its tracker counterpart.
void before(int slot, PreloadRoundTripState *s)
{
    if (slot == ZV_SLOT_PopAttrib)
        leave(s);
}

}  // namespace

void preloadRoundTripLoad(void *stageLibrary)
{
    const char *env = std::getenv("ARRAYSPU_ROUNDTRIP");
    if (!env || !*env || std::strcmp(env, "0") == 0)
        return;
    auto sym = [stageLibrary](const char *name) { return preloadRealDlsym(stageLibrary, name); };
    g_tracker.createContext = reinterpret_cast<decltype(g_tracker.createContext)>(sym("zvStateCreateContext"));
    g_tracker.destroyContext = reinterpret_cast<decltype(g_tracker.destroyContext)>(sym("zvStateDestroyContext"));
    g_tracker.switchContext = reinterpret_cast<decltype(g_tracker.switchContext)>(sym("zvStateSwitchContext"));
    g_tracker.diffAPI = reinterpret_cast<decltype(g_tracker.diffAPI)>(sym("zvStateDiffAPI"));
    g_tracker.enableDiffOnMakeCurrent =
        reinterpret_cast<decltype(g_tracker.enableDiffOnMakeCurrent)>(sym("zvStateEnableDiffOnMakeCurrent"));
    if (!g_tracker.createContext || !g_tracker.destroyContext || !g_tracker.switchContext || !g_tracker.diffAPI ||
        !g_tracker.enableDiffOnMakeCurrent) {
        std::fprintf(stderr, "arrayspu-preload: the stage lacks the state tracker's switch; no round trips\n");
        return;
    }
#define PRELOAD_TRACKER_FN(glName, Name, ret, params, args, tracked, trip) \
    g_trackerFns[PRELOAD_OWN_##glName] = tracked ? sym("zvState" #Name) : nullptr;
    PRELOAD_ROUNDTRIP_ENTRIES(PRELOAD_TRACKER_FN)
#undef PRELOAD_TRACKER_FN
    fillCounting();
    // The real contexts are switched by the window system: making a context
    // current must not switch Mesa's state as well.
    g_tracker.enableDiffOnMakeCurrent(GL_FALSE);
    g_tracker.diffAPI(&g_counting);
    g_enabled = true;
}

bool preloadRoundTripEnabled()
{
    return g_enabled;
}

void preloadRoundTrip()
{
    PreloadRoundTripState *s = state();
    if (!s || s->left)
        return;
    ZVContext *ctx = g_preloadTrackerCurrent ? g_preloadTrackerCurrent() : nullptr;
    if (!ctx || ctx->current.insideBeginEnd || s->compileMode == GL_COMPILE)
        return;
    if (!s->scratch) {
        s->scratch = g_tracker.createContext(nullptr, 0, ctx);
        if (!s->scratch) {
            leave(s);
            return;
        }
    }
    g_tracker.switchContext(ctx, s->scratch);
    g_tracker.switchContext(s->scratch, ctx);
    g_preloadCounters.roundTrips.fetch_add(1, std::memory_order_relaxed);
}

void preloadRoundTripRetire(PreloadRoundTripState *s)
{
    if (s->scratch && g_tracker.destroyContext)
        g_tracker.destroyContext(s->scratch);
    s->scratch = nullptr;
}

// ---------------------------------------------------------------------------
// The exported calls: Mesa's function, then the tracker's (unless a list is
// being compiled only), with a round trip first for the calls that draw.

namespace {

template <int Own, int Slot, bool Trip, typename Fn>
struct RoundTripCall;
template <int Own, int Slot, bool Trip, typename R, typename... A>
struct RoundTripCall<Own, Slot, Trip, R(ZVAPIENTRY *)(A...)> {
    static R call(A... a)
    {
        auto mesa = preloadMesaEntryFn<R(ZVAPIENTRY *)(A...)>(Own);
        PreloadRoundTripState *s = state();
        if (!s)
            return mesa(a...);
        if constexpr (Trip)
            preloadRoundTrip();
        before(Slot, s);
        if constexpr (Slot == ZV_SLOT_NewList) {
            const auto args = std::make_tuple(a...);
            s->compilingList = static_cast<GLuint>(std::get<0>(args));
            s->compileMode = static_cast<GLenum>(std::get<1>(args));
        } else if constexpr (Slot == ZV_SLOT_EndList) {
            s->compilingList = 0;
            s->compileMode = 0;
        } else if constexpr (Slot == ZV_SLOT_CallList) {
            if (isTrackedList(static_cast<GLuint>(std::get<0>(std::make_tuple(a...)))))
                leave(s);
        } else if constexpr (Slot == ZV_SLOT_CallLists) {
            if (anyTrackedList())
                leave(s);
        }
        void *tracker = g_trackerFns[Own];
        if (tracker && s->compileMode != 0 && Slot != ZV_SLOT_NewList)
            noteTrackedList(s->compilingList);
        if constexpr (std::is_void_v<R>) {
            mesa(a...);
            if (tracker && s->compileMode != GL_COMPILE)
                reinterpret_cast<R(ZVAPIENTRY *)(A...)>(tracker)(a...);
        } else {
            R r = mesa(a...);
            if (tracker && s->compileMode != GL_COMPILE)
                reinterpret_cast<R(ZVAPIENTRY *)(A...)>(tracker)(a...);
            return r;
        }
    }
};

}  // namespace

#define PRELOAD_DEFINE_ROUNDTRIP(glName, Name, ret, params, args, tracked, trip)                              \
    PRELOAD_EXPORT ret GLAPIENTRY glName params                                                              \
    {                                                                                                        \
        return RoundTripCall<PRELOAD_OWN_##glName, ZV_SLOT_##Name, trip, ZVProc_##Name>::call args;          \
    }
PRELOAD_ROUNDTRIP_ENTRIES(PRELOAD_DEFINE_ROUNDTRIP)
#undef PRELOAD_DEFINE_ROUNDTRIP
