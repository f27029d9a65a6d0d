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
// compiled with tracked calls is called, or when it selects a texture unit other than the first, whose stacks the
// tracker would not follow.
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
// ARRAYSPU_ROUNDTRIP=trace: every call a round trip sends is printed.
bool g_trace = false;
// ARRAYSPU_ROUNDTRIP=audit: before each round trip Mesa's state is read back
// and compared with the tracked context (preload_audit.cpp).
bool g_audit = false;
PreloadAuditApi g_auditApi{};
// The program's calls the mode has seen.
std::atomic<unsigned long long> g_programCalls{0};

// The state tracker's functions the mode needs, from the stage.
struct TrackerApi {
    ZVContext *(*createContext)(const ZVLimitsState *, GLint, ZVContext *);
    void (*destroyContext)(ZVContext *);
    void (*switchContext)(ZVContext *, ZVContext *);
    void (*diffAPI)(ZVDispatchTable *);
    GLboolean (*enableDiffOnMakeCurrent)(GLboolean);
    void (*setCurrentPointers)(ZVContext *, ZVCurrentPointerTable *);
    void (*resetCurrentPointers)(ZVCurrentPointerTable *);
    void (*currentRecover)(void);
    void (*colorMaterialRecover)(void);
    GLuint (*programHWID)(GLuint);
    void (*useProgram)(GLuint);
} g_tracker{};

// The tracker's function of each round-trip entry (zvState<Name>), or null.
void *g_trackerFns[PRELOAD_OWN_COUNT];

// Why a call of a leave line takes its context out of the mode.
const char *g_leaveWhy[PRELOAD_OWN_COUNT];
// Why a display list holding a call takes its context out of the mode.
const char *g_unreadableWhy[PRELOAD_OWN_COUNT];

// The diff dispatch table: Mesa's functions, each counted.
ZVDispatchTable g_counting{};

template <typename T>
void traceArg(T v)
{
    if constexpr (std::is_pointer_v<T>)
        std::fprintf(stderr, " %p", static_cast<const void *>(v));
    else if constexpr (std::is_floating_point_v<T>)
        std::fprintf(stderr, " %g", static_cast<double>(v));
    else
        std::fprintf(stderr, " 0x%llx", static_cast<unsigned long long>(v));
}

// Under ARRAYSPU_ROUNDTRIP=trace: one line per call, "what" and its slot
// with the arguments.
template <typename... A>
void traceCall(const char *what, int slot, A... a)
{
    if (!g_trace)
        return;
    std::fprintf(stderr, "arrayspu-preload: %s %s", what, zvDispatchSlotName(slot));
    (traceArg(a), ...);
    std::fprintf(stderr, "\n");
}

// ---------------------------------------------------------------------------
// Errors. A round trip's calls must leave Mesa's error state as the program
// left it: the error Mesa holds for the program when a trip begins is kept
// aside and handed to the program's next glGetError, and every error one of
// the trip's calls raises is taken at once, counted, and printed the first
// time that call raises it.

GLenum mesaGetError()
{
    return preloadMesaTable()->GetError();
}

struct TripError {
    int slot;
    GLenum error;
};
std::mutex g_errorsLock;
std::vector<TripError> g_tripErrors;

// The first error of each call is printed with the call's arguments and the
// number of calls the round trips had sent by then.
template <typename... A>
void tripRaised(int slot, GLenum error, A... a)
{
    g_preloadCounters.roundTripErrors.fetch_add(1, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> guard(g_errorsLock);
        for (const TripError &e : g_tripErrors)
            if (e.slot == slot && e.error == error)
                return;
        g_tripErrors.push_back({slot, error});
    }
    std::fprintf(stderr, "arrayspu-preload: a round trip raised GL error 0x%x with %s", error, zvDispatchSlotName(slot));
    (traceArg(a), ...);
    std::fprintf(stderr, " (round-trip call %llu)\n", g_preloadCounters.roundTripCalls.load());
}

// The program's glGetError: the error kept aside at a round trip comes
// first; Mesa's, raised later, would not have been recorded by a GL that
// already held one, and goes.
GLenum programGetError(PreloadRoundTripState *s)
{
    const GLenum mesa = mesaGetError();
    if (s->pendingError == GL_NO_ERROR)
        return mesa;
    const GLenum kept = s->pendingError;
    s->pendingError = GL_NO_ERROR;
    return kept;
}


// The calls the round trips sent, by the group that sends them.
constexpr const char *kGroupNames[] = {
#define PRELOAD_GROUP_NAME(name) name,
    PRELOAD_GROUP_NAMES(PRELOAD_GROUP_NAME)
#undef PRELOAD_GROUP_NAME
};
std::atomic<unsigned long long> g_groupCalls[std::size(kGroupNames)];

constexpr int groupOf(int slot)
{
    constexpr int kSlotGroup[] = {
#define PRELOAD_SLOT_GROUP(Name, group) group,
        PRELOAD_SLOT_GROUPS(PRELOAD_SLOT_GROUP)
#undef PRELOAD_SLOT_GROUP
    };
    return slot >= 0 && slot < static_cast<int>(std::size(kSlotGroup)) ? kSlotGroup[slot]
                                                                       : static_cast<int>(std::size(kGroupNames)) - 1;
}

template <int Slot, typename Fn>
struct Counting;
template <int Slot, typename R, typename... A>
struct Counting<Slot, R(ZVAPIENTRY *)(A...)> {
    static R ZVAPIENTRY call(A... a)
    {
        g_preloadCounters.roundTripCalls.fetch_add(1, std::memory_order_relaxed);
        if (!t_preloadQuerying)
            g_groupCalls[groupOf(Slot)].fetch_add(1, std::memory_order_relaxed);
        traceCall("round trip sends", Slot, a...);
        auto mesa = reinterpret_cast<R(ZVAPIENTRY *)(A...)>(zvDispatchSlots(preloadMesaTable())[Slot]);
        if constexpr (Slot == ZV_SLOT_GetError) {
            return mesa(a...);
        } else if constexpr (std::is_void_v<R>) {
            mesa(a...);
            checked(a...);
        } else {
            R r = mesa(a...);
            checked(a...);
            return r;
        }
    }
    static void checked(A... a)
    {
        for (GLenum e = mesaGetError(); e != GL_NO_ERROR; e = mesaGetError()) {
            if constexpr (Slot == ZV_SLOT_GetBooleanv || Slot == ZV_SLOT_GetIntegerv || Slot == ZV_SLOT_GetFloatv ||
                          Slot == ZV_SLOT_IsEnabled)
                if (t_preloadQuerying) {
                    preloadAuditRefused(static_cast<GLenum>(std::get<0>(std::make_tuple(a...))));
                    continue;
                }
            tripRaised(Slot, e, a...);
        }
    }
};

void fillCounting()
{
#define PRELOAD_COUNTING(ret, name, params) g_counting.name = &Counting<ZV_SLOT_##name, ZVProc_##name>::call;
    ZV_DISPATCH_LIST(PRELOAD_COUNTING)
#undef PRELOAD_COUNTING
}

// Display lists compiled with tracked calls in them (by name; names are
// shared between the contexts that share lists, so one set serves), each
// with the first call it holds whose state the hardware query does not read
// back (null when the query reads all of it).
struct TrackedList {
    GLuint list;
    const char *unreadable;
};
std::mutex g_listsLock;
std::vector<TrackedList> g_trackedLists;

// The calls of the readback: line of roundtrip-calls.txt.
bool g_readable[PRELOAD_OWN_COUNT];
// The calls of its atonce: line, which GL runs at once also while a list is
// being compiled.
bool g_atOnce[PRELOAD_OWN_COUNT];

void noteTrackedList(GLuint list, const char *unreadable = nullptr)
{
    std::lock_guard<std::mutex> guard(g_listsLock);
    for (TrackedList &t : g_trackedLists)
        if (t.list == list) {
            if (!t.unreadable)
                t.unreadable = unreadable;
            return;
        }
    g_trackedLists.push_back({list, unreadable});
}

// Whether the list holds tracked calls; *unreadable the first whose state
// the query does not read back. Any list of CallLists (-1) counts.
bool trackedList(GLint list, const char **unreadable)
{
    std::lock_guard<std::mutex> guard(g_listsLock);
    bool tracked = false;
    *unreadable = nullptr;
    for (const TrackedList &t : g_trackedLists)
        if (list < 0 || t.list == static_cast<GLuint>(list)) {
            tracked = true;
            if (t.unreadable && !*unreadable)
                *unreadable = t.unreadable;
        }
    return tracked;
}

PreloadRoundTripState *state()
{
    return g_enabled && t_preloadStaged ? preloadRoundTripState() : nullptr;
}

// Why contexts left the mode, each reason with the number of contexts that
// left for it, in the order first seen.
struct LeaveReason {
    const char *why;
    unsigned long long contexts;
};
std::mutex g_reasonsLock;
std::vector<LeaveReason> g_leaveReasons;

void leave(PreloadRoundTripState *s, const char *why)
{
    if (s->left)
        return;
    s->left = true;
    g_preloadCounters.roundTripContextsLeft.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> guard(g_reasonsLock);
    for (LeaveReason &r : g_leaveReasons)
        if (std::strcmp(r.why, why) == 0) {
            r.contexts++;
            return;
        }
    g_leaveReasons.push_back({why, 1});
}

// ---------------------------------------------------------------------------
// Current attributes. The preload plays the tracker's per-vertex stage: each
// attribute call's data goes, one call after another, into the context's
// data block, and the call's slot of the pointer table points at it, so the
// latest call of an attribute has the highest address. The tracker recovers
// the values before a round trip and before an attribute push or pop (which
// save and restore them), and then the table and the block start afresh.

constexpr size_t kAttribDataSize = 64 * 1024;

void recoverCurrent(PreloadRoundTripState *s)
{
    if (!s->pointers || s->attribDataUsed == 0)
        return;
    g_tracker.currentRecover();
    g_tracker.resetCurrentPointers(s->pointers);
    s->attribDataUsed = 0;
}

// Keeps `bytes` bytes of an attribute call's data for pointer-table slot
// `slot` of the current context.
void keepAttribute(PreloadRoundTripState *s, ZVContext *ctx, int slot, const void *data, size_t bytes)
{
    if (!s->pointers) {
        s->pointers = static_cast<ZVCurrentPointerTable *>(std::calloc(1, sizeof(ZVCurrentPointerTable)));
        s->attribData = static_cast<unsigned char *>(std::malloc(kAttribDataSize));
        if (!s->pointers || !s->attribData) {
            std::free(s->pointers);
            std::free(s->attribData);
            s->pointers = nullptr;
            s->attribData = nullptr;
            leave(s, "no memory for the current attributes");
            return;
        }
        g_tracker.setCurrentPointers(ctx, s->pointers);
    }
    if (s->attribDataUsed + bytes > kAttribDataSize)
        recoverCurrent(s);
    unsigned char *at = s->attribData + s->attribDataUsed;
    std::memcpy(at, data, bytes);
    s->attribDataUsed += bytes;
    s->pointers->slot[slot] = reinterpret_cast<uintptr_t>(at);
}

// The attribute calls: slot, component type and count, whether a texture
// unit comes first, whether the components come as a vector.
template <int Own>
struct CurrentCall {
    static constexpr int slot = -1;
};
#define PRELOAD_CURRENT_CALL(glName, slotOf, T, n, unitFirst, vector)    \
    template <>                                                          \
    struct CurrentCall<PRELOAD_OWN_##glName> {                           \
        static constexpr int slot = slotOf;                              \
        using Type = T;                                                  \
        static constexpr int count = n;                                  \
        static constexpr bool unit = unitFirst;                          \
        static constexpr bool vec = vector;                              \
    };
PRELOAD_CURRENT_ENTRIES(PRELOAD_CURRENT_CALL)
#undef PRELOAD_CURRENT_CALL

template <typename C, typename... A>
void components(typename C::Type *out, A... a)
{
    if constexpr (C::vec) {
        const auto *v = std::get<sizeof...(A) - 1>(std::make_tuple(a...));
        std::memcpy(out, v, sizeof(typename C::Type) * C::count);
    } else {
        int i = 0;
        ((out[i++] = static_cast<typename C::Type>(a)), ...);
    }
}

template <typename C, typename First, typename... A>
void componentsAfterUnit(typename C::Type *out, First, A... a)
{
    components<C>(out, a...);
}

template <typename C, typename... A>
void keepCall(PreloadRoundTripState *s, A... a)
{
    ZVContext *ctx = g_preloadTrackerCurrent ? g_preloadTrackerCurrent() : nullptr;
    if (!ctx)
        return;
    int slot = C::slot;
    typename C::Type values[4] = {};
    if constexpr (C::unit) {
        const GLenum target = static_cast<GLenum>(std::get<0>(std::make_tuple(a...)));
        if (target < GL_TEXTURE0 || target >= GL_TEXTURE0 + ZV_MAX_TEXTURE_UNITS)
            return;
        slot += static_cast<int>(target - GL_TEXTURE0);
        componentsAfterUnit<C>(values, a...);
    } else {
        components<C>(values, a...);
    }
    keepAttribute(s, ctx, slot, values, sizeof(typename C::Type) * C::count);
}

// After a display list with tracked calls ran: the hardware query reads
// the state back into the program's context, under the default pack state,
// the current attributes come from Mesa into the pointer table as the
// latest calls' data, and the list base from Mesa too. The program's own
// error is kept aside first.
void readBack(PreloadRoundTripState *s, ZVContext *ctx)
{
    for (GLenum e = mesaGetError(); e != GL_NO_ERROR; e = mesaGetError())
        if (s->pendingError == GL_NO_ERROR)
            s->pendingError = e;
    recoverCurrent(s);
    preloadDefaultPacking();
    g_tracker.enableDiffOnMakeCurrent(GL_TRUE);
    t_preloadQuerying = true;
    g_auditApi.queryHWState(0, 0);
    t_preloadQuerying = false;
    g_tracker.enableDiffOnMakeCurrent(GL_FALSE);
    preloadProgramPacking();
    const ZVDispatchTable *mesa = preloadMesaTable();
    struct Read {
        GLenum pname;
        int slot;
        int count;
    };
    static constexpr Read kCurrent[] = {
        {GL_CURRENT_COLOR, ZV_CP_SLOT_COLOR_3B + 13, 4},
        {GL_CURRENT_SECONDARY_COLOR, 947 + 6, 3},
        {GL_CURRENT_NORMAL, ZV_CP_SLOT_NORMAL_3F, 3},
        {GL_CURRENT_FOG_COORD, ZV_CP_SLOT_FOG_1F, 1},
        {GL_CURRENT_INDEX, ZV_CP_SLOT_INDEX_1F, 1},
    };
    for (const Read &r : kCurrent) {
        GLfloat v[4] = {};
        mesa->GetFloatv(r.pname, v);
        keepAttribute(s, ctx, r.slot, v, sizeof(GLfloat) * r.count);
    }
    GLboolean edge = GL_TRUE;
    mesa->GetBooleanv(GL_EDGE_FLAG, &edge);
    keepAttribute(s, ctx, ZV_CP_SLOT_EDGEFLAG, &edge, 1);
    const GLuint units = std::min<GLuint>(static_cast<GLuint>(ctx->limits.maxTextureUnits), ZV_MAX_TEXTURE_UNITS);
    for (GLuint u = 0; u < units; u++) {
        GLfloat v[4] = {};
        mesa->ActiveTextureARB(GL_TEXTURE0 + u);
        mesa->GetFloatv(GL_CURRENT_TEXTURE_COORDS, v);
        // Four floats: format 11 of the texture coordinates.
        keepAttribute(s, ctx, 963 + 8 * 11 + static_cast<int>(u), v, sizeof v);
    }
    mesa->ActiveTextureARB(GL_TEXTURE0 + ctx->texture.activeUnit);
    recoverCurrent(s);
    // The list base, which the query does not read, through the tracker's
    // own setter.
    GLint base = 0;
    mesa->GetIntegerv(GL_LIST_BASE, &base);
    if (auto listBase = reinterpret_cast<void(ZVAPIENTRY *)(GLuint)>(g_trackerFns[PRELOAD_OWN_glListBase]))
        listBase(static_cast<GLuint>(base));
}

// A call of a display list (list, or -1 for CallLists) has run in Mesa.
void listCalled(PreloadRoundTripState *s, GLint list)
{
    const char *unreadable = nullptr;
    if (!trackedList(list, &unreadable))
        return;
    if (s->compileMode != 0)
        noteTrackedList(s->compilingList, unreadable);
    if (s->compileMode == GL_COMPILE || s->left)
        return;
    if (unreadable) {
        leave(s, unreadable);
        return;
    }
    ZVContext *ctx = g_preloadTrackerCurrent ? g_preloadTrackerCurrent() : nullptr;
    if (!ctx || !g_auditApi.queryHWState)
        leave(s, "a display list compiled with tracked calls");
    else if (ctx->current.insideBeginEnd)
        s->readBackAtEnd = true;
    else
        readBack(s, ctx);
}

}  // namespace

void preloadRoundTripLoad(void *stageLibrary)
{
    const char *env = std::getenv("ARRAYSPU_ROUNDTRIP");
    if (!env || !*env || std::strcmp(env, "0") == 0)
        return;
    g_trace = std::strcmp(env, "trace") == 0;
    g_audit = std::strcmp(env, "audit") == 0;
    auto sym = [stageLibrary](const char *name) { return preloadRealDlsym(stageLibrary, name); };
    g_tracker.createContext = reinterpret_cast<decltype(g_tracker.createContext)>(sym("zvStateCreateContext"));
    g_tracker.destroyContext = reinterpret_cast<decltype(g_tracker.destroyContext)>(sym("zvStateDestroyContext"));
    g_tracker.switchContext = reinterpret_cast<decltype(g_tracker.switchContext)>(sym("zvStateSwitchContext"));
    g_tracker.diffAPI = reinterpret_cast<decltype(g_tracker.diffAPI)>(sym("zvStateDiffAPI"));
    g_tracker.enableDiffOnMakeCurrent =
        reinterpret_cast<decltype(g_tracker.enableDiffOnMakeCurrent)>(sym("zvStateEnableDiffOnMakeCurrent"));
    g_tracker.setCurrentPointers =
        reinterpret_cast<decltype(g_tracker.setCurrentPointers)>(sym("zvStateSetCurrentPointers"));
    g_tracker.resetCurrentPointers =
        reinterpret_cast<decltype(g_tracker.resetCurrentPointers)>(sym("zvStateResetCurrentPointers"));
    g_tracker.currentRecover = reinterpret_cast<decltype(g_tracker.currentRecover)>(sym("zvStateCurrentRecover"));
    g_tracker.colorMaterialRecover =
        reinterpret_cast<decltype(g_tracker.colorMaterialRecover)>(sym("zvStateColorMaterialRecover"));
    g_tracker.programHWID = reinterpret_cast<decltype(g_tracker.programHWID)>(sym("zvStateGetProgramHWID"));
    g_tracker.useProgram = reinterpret_cast<decltype(g_tracker.useProgram)>(sym("zvStateUseProgram"));
    if (!g_tracker.createContext || !g_tracker.destroyContext || !g_tracker.switchContext || !g_tracker.diffAPI ||
        !g_tracker.enableDiffOnMakeCurrent || !g_tracker.setCurrentPointers || !g_tracker.resetCurrentPointers ||
        !g_tracker.currentRecover || !g_tracker.colorMaterialRecover || !g_tracker.programHWID ||
        !g_tracker.useProgram) {
        std::fprintf(stderr, "arrayspu-preload: the stage lacks the state tracker's switch; no round trips\n");
        return;
    }
#define PRELOAD_TRACKER_FN(glName, Name, ret, params, args, tracker, trip, leaves, why) \
    g_trackerFns[PRELOAD_OWN_##glName] = tracker ? sym(tracker) : nullptr;                \
    g_leaveWhy[PRELOAD_OWN_##glName] = why;                                                \
    g_unreadableWhy[PRELOAD_OWN_##glName] = "a display list holding gl" #Name;
    PRELOAD_ROUNDTRIP_ENTRIES(PRELOAD_TRACKER_FN)
#undef PRELOAD_TRACKER_FN
#define PRELOAD_READABLE(glName) g_readable[PRELOAD_OWN_##glName] = true;
    PRELOAD_READBACK_ENTRIES(PRELOAD_READABLE)
#undef PRELOAD_READABLE
#define PRELOAD_AT_ONCE(glName) g_atOnce[PRELOAD_OWN_##glName] = true;
    PRELOAD_ATONCE_ENTRIES(PRELOAD_AT_ONCE)
#undef PRELOAD_AT_ONCE
    g_auditApi.setCurrent = reinterpret_cast<decltype(g_auditApi.setCurrent)>(sym("zvStateSetCurrent"));
    g_auditApi.enableDiffOnMakeCurrent = g_tracker.enableDiffOnMakeCurrent;
    g_auditApi.queryHWState = reinterpret_cast<decltype(g_auditApi.queryHWState)>(sym("zvStateQueryHWState"));
    if (g_audit && (!g_auditApi.setCurrent || !g_auditApi.queryHWState)) {
        std::fprintf(stderr, "arrayspu-preload: the stage lacks the state tracker's hardware query; no audit\n");
        g_audit = false;
    }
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
    // While a list is being compiled Mesa would record the round trip's
    // calls into it.
    if (!ctx || ctx->current.insideBeginEnd || s->compileMode != 0)
        return;
    if (!s->scratch) {
        s->scratch = g_tracker.createContext(nullptr, 0, ctx);
        if (!s->scratch) {
            leave(s, "no scratch context (the tracker's context table is full)");
            return;
        }
        preloadTrackerMirrorExtensions(s->scratch);
    }
    recoverCurrent(s);
    // Colour material may have been turned on (a capability the preload sets
    // in the record) since the colour was set: the tracked material takes
    // the current colour, as Mesa's did at the enable.
    g_tracker.colorMaterialRecover();
    for (GLenum e = mesaGetError(); e != GL_NO_ERROR; e = mesaGetError())
        if (s->pendingError == GL_NO_ERROR)
            s->pendingError = e;
    if (g_audit) {
        if (!s->audit)
            s->audit = g_tracker.createContext(nullptr, 0, ctx);
        if (s->audit)
            preloadAudit(ctx, s->audit, g_auditApi, g_programCalls.load(std::memory_order_relaxed));
    }
    // Mesa's attribute stacks are the program's and the trip leaves them
    // alone, so pushed levels keep the context in the mode: the trip runs
    // as at depth 0, whose switch does not warn.
    // The same holds for an active occlusion query, which a switch neither
    // ends nor begins again: Mesa's query goes on counting across the trip.
    // The stage counts a GLSL program in use as an enabled vertex program;
    // the trip sends the capability as the program set it.
    const uint32_t pushDepth = ctx->attrib.pushDepth;
    const GLuint activeQuery = ctx->occlusion.currentQueryObject;
    const GLboolean vertexProgram = ctx->program.vertexProgramEnabled;
    ctx->attrib.pushDepth = 0;
    ctx->occlusion.currentQueryObject = 0;
    ctx->program.vertexProgramEnabled = s->vertexProgramEnabled;
    g_tracker.switchContext(ctx, s->scratch);
    g_tracker.switchContext(s->scratch, ctx);
    ctx->attrib.pushDepth = pushDepth;
    ctx->occlusion.currentQueryObject = activeQuery;
    ctx->program.vertexProgramEnabled = vertexProgram;
    g_preloadCounters.roundTrips.fetch_add(1, std::memory_order_relaxed);
}

void preloadRoundTripRetire(PreloadRoundTripState *s)
{
    for (ZVContext **c : {&s->scratch, &s->audit}) {
        if (*c && g_tracker.destroyContext)
            g_tracker.destroyContext(*c);
        *c = nullptr;
    }
    std::free(s->pointers);
    std::free(s->attribData);
    s->pointers = nullptr;
    s->attribData = nullptr;
}

// ---------------------------------------------------------------------------
// The capabilities. Enable and Disable belong to no group of the tracker:
// the mode sets the capability boolean of the current context's record for
// the groups that take part, the texture targets and coordinate
// generations on the active unit.

namespace {

struct CapField {
    GLenum cap;
    GLboolean *(*field)(ZVContext *c, GLenum cap);
};

#define PRELOAD_CAP(capName, expr) {capName, [](ZVContext *c, GLenum) -> GLboolean * { return &c->expr; }}


constexpr CapField kCaps[] = {
    PRELOAD_CAP(GL_DEPTH_TEST, buffer.depthTest),
    PRELOAD_CAP(GL_BLEND, buffer.blend),
    PRELOAD_CAP(GL_ALPHA_TEST, buffer.alphaTest),
    PRELOAD_CAP(GL_COLOR_LOGIC_OP, buffer.logicOp),
    PRELOAD_CAP(GL_INDEX_LOGIC_OP, buffer.indexLogicOp),
    PRELOAD_CAP(GL_DITHER, buffer.dither),
    PRELOAD_CAP(GL_STENCIL_TEST, stencil.stencilTest),
    PRELOAD_CAP(GL_STENCIL_TEST_TWO_SIDE_EXT, stencil.stencilTwoSideEXT),
    PRELOAD_CAP(GL_LIGHTING, lighting.lighting),
    PRELOAD_CAP(GL_COLOR_MATERIAL, lighting.colorMaterial),
    PRELOAD_CAP(GL_COLOR_SUM_EXT, lighting.colorSumEXT),
    PRELOAD_CAP(GL_NORMALIZE, transform.normalize),
    PRELOAD_CAP(GL_RESCALE_NORMAL, transform.rescaleNormals),
    PRELOAD_CAP(GL_RASTER_POSITION_UNCLIPPED_IBM, transform.rasterPositionUnclipped),
    PRELOAD_CAP(GL_SCISSOR_TEST, viewport.scissorTest),
    PRELOAD_CAP(GL_AUTO_NORMAL, evaluator.autoNormal),
    PRELOAD_CAP(GL_FOG, fog.enable),
    PRELOAD_CAP(GL_LINE_SMOOTH, line.lineSmooth),
    PRELOAD_CAP(GL_LINE_STIPPLE, line.lineStipple),
    PRELOAD_CAP(GL_MULTISAMPLE_ARB, multisample.enabled),
    PRELOAD_CAP(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB, multisample.sampleAlphaToCoverage),
    PRELOAD_CAP(GL_SAMPLE_ALPHA_TO_ONE_ARB, multisample.sampleAlphaToOne),
    PRELOAD_CAP(GL_SAMPLE_COVERAGE_ARB, multisample.sampleCoverage),
    PRELOAD_CAP(GL_POINT_SMOOTH, point.pointSmooth),
    PRELOAD_CAP(GL_POINT_SPRITE_ARB, point.pointSprite),
    PRELOAD_CAP(GL_POLYGON_SMOOTH, polygon.polygonSmooth),
    PRELOAD_CAP(GL_POLYGON_OFFSET_FILL, polygon.polygonOffsetFill),
    PRELOAD_CAP(GL_POLYGON_OFFSET_LINE, polygon.polygonOffsetLine),
    PRELOAD_CAP(GL_POLYGON_OFFSET_POINT, polygon.polygonOffsetPoint),
    PRELOAD_CAP(GL_POLYGON_STIPPLE, polygon.polygonStipple),
    PRELOAD_CAP(GL_CULL_FACE, polygon.cullFace),
    PRELOAD_CAP(GL_FRAGMENT_PROGRAM_ARB, program.fragmentProgramARBEnabled),
    PRELOAD_CAP(GL_FRAGMENT_PROGRAM_NV, program.fragmentProgramNVEnabled),
    PRELOAD_CAP(GL_VERTEX_PROGRAM_POINT_SIZE_ARB, program.vertexProgramPointSizeEnabled),
    PRELOAD_CAP(GL_VERTEX_PROGRAM_TWO_SIDE_ARB, program.vertexProgramTwoSideEnabled),
};
#undef PRELOAD_CAP

// The texture capabilities of the active unit: the five targets, then the
// four coordinate generations.
constexpr GLenum kTextureCaps[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP,
                                   GL_TEXTURE_RECTANGLE, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                                   GL_TEXTURE_GEN_Q};

GLboolean *textureCap(ZVContext *c, GLenum cap)
{
    ZVTextureUnit &u = c->texture.unit[c->texture.activeUnit % ZV_MAX_TEXTURE_UNITS];
    GLboolean *fields[] = {&u.enable1D,        &u.enable2D,        &u.enable3D,        &u.enableCubeMap,
                           &u.enableRect,      &u.texGenEnable[0], &u.texGenEnable[1], &u.texGenEnable[2],
                           &u.texGenEnable[3]};
    static_assert(std::size(fields) == std::size(kTextureCaps));
    for (size_t i = 0; i < std::size(kTextureCaps); i++)
        if (kTextureCaps[i] == cap)
            return fields[i];
    return nullptr;
}

GLboolean *capField(ZVContext *c, GLenum cap)
{
    for (const CapField &f : kCaps)
        if (f.cap == cap)
            return f.field(c, cap);
    if (GLboolean *t = textureCap(c, cap))
        return t;
    if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + ZV_MAX_LIGHTS)
        return c->lighting.light ? &c->lighting.light[cap - GL_LIGHT0].enable : nullptr;
    if (cap >= GL_CLIP_PLANE0 && cap < GL_CLIP_PLANE0 + ZV_MAX_CLIP_PLANES)
        return c->transform.clipEnable ? &c->transform.clipEnable[cap - GL_CLIP_PLANE0] : nullptr;
    if (cap >= GL_MAP1_COLOR_4 && cap < GL_MAP1_COLOR_4 + ZV_EVALUATOR_TARGETS)
        return &c->evaluator.enable1D[cap - GL_MAP1_COLOR_4];
    if (cap >= GL_MAP2_COLOR_4 && cap < GL_MAP2_COLOR_4 + ZV_EVALUATOR_TARGETS)
        return &c->evaluator.enable2D[cap - GL_MAP2_COLOR_4];
    return nullptr;
}

}  // namespace

void preloadRoundTripUseProgram(GLuint program)
{
    PreloadRoundTripState *s = state();
    if (!s)
        return;
    if (program != 0 && g_tracker.programHWID(program) == 0)
        leave(s, "a GLSL program the tracker does not hold");
    if (s->compileMode != 0)
        noteTrackedList(s->compilingList, "a display list holding UseProgram");
    if (s->compileMode != GL_COMPILE)
        g_tracker.useProgram(program);
}

void preloadRoundTripLeave(const char *why)
{
    if (PreloadRoundTripState *s = state())
        leave(s, why);
}

void preloadRoundTripGroups(char *out, size_t size)
{
    if (size)
        out[0] = 0;
    if (!g_enabled)
        return;
    int n = std::snprintf(out, size, "round-trip calls by group:");
    for (size_t g = 0; g < std::size(kGroupNames); g++)
        if (const unsigned long long calls = g_groupCalls[g].load(); calls && n >= 0 && static_cast<size_t>(n) < size)
            n += std::snprintf(out + n, size - n, " %s %llu", kGroupNames[g], calls);
}

void preloadRoundTripSummary(char *out, size_t size)
{
    if (!g_enabled || size == 0) {
        if (size)
            out[0] = 0;
        return;
    }
    const PreloadCounters &c = g_preloadCounters;
    int n = std::snprintf(out, size, ", %llu round trips sending %llu calls (%llu contexts left the mode",
                          c.roundTrips.load(), c.roundTripCalls.load(), c.roundTripContextsLeft.load());
    std::lock_guard<std::mutex> guard(g_reasonsLock);
    const char *sep = ": ";
    for (const LeaveReason &r : g_leaveReasons) {
        if (n < 0 || static_cast<size_t>(n) >= size)
            return;
        n += std::snprintf(out + n, size - n, "%s%llu for %s", sep, r.contexts, r.why);
        sep = "; ";
    }
    if (n >= 0 && static_cast<size_t>(n) < size)
        n += std::snprintf(out + n, size - n, "), %llu errors raised by round trips", c.roundTripErrors.load());
    if (g_audit && n >= 0 && static_cast<size_t>(n) < size)
        preloadAuditSummary(out + n, size - n);
}

void preloadRoundTripCap(GLenum cap, bool on)
{
    PreloadRoundTripState *s = state();
    ZVContext *ctx = s && g_preloadTrackerCurrent ? g_preloadTrackerCurrent() : nullptr;
    if (!ctx)
        return;
    if (cap == GL_VERTEX_PROGRAM_ARB) {
        if (s->compileMode != 0)
            noteTrackedList(s->compilingList, "a display list holding a program capability");
        if (s->compileMode != GL_COMPILE && !ctx->current.insideBeginEnd)
            s->vertexProgramEnabled = on ? GL_TRUE : GL_FALSE;
    }
    GLboolean *field = capField(ctx, cap);
    if (!field)
        return;
    // The query reads the capabilities of the groups it reads, not those of
    // the programs.
    const bool programCap = cap == GL_FRAGMENT_PROGRAM_ARB || cap == GL_FRAGMENT_PROGRAM_NV ||
                            cap == GL_VERTEX_PROGRAM_POINT_SIZE_ARB || cap == GL_VERTEX_PROGRAM_TWO_SIDE_ARB;
    if (s->compileMode != 0)
        noteTrackedList(s->compilingList, programCap ? "a display list holding a program capability" : nullptr);
    if (s->compileMode != GL_COMPILE && !ctx->current.insideBeginEnd)
        *field = on ? GL_TRUE : GL_FALSE;
}

// ---------------------------------------------------------------------------
// The exported calls: Mesa's function, then the tracker's (unless a list is
// being compiled only), with a round trip first for the calls that draw.

namespace {

template <int Own, int Slot, bool Trip, bool Leaves, typename Fn>
struct RoundTripCall;
template <int Own, int Slot, bool Trip, bool Leaves, typename R, typename... A>
struct RoundTripCall<Own, Slot, Trip, Leaves, R(ZVAPIENTRY *)(A...)> {
    static R call(A... a)
    {
        auto mesa = preloadMesaEntryFn<R(ZVAPIENTRY *)(A...)>(Own);
        PreloadRoundTripState *s = state();
        if (!s)
            return mesa(a...);
        g_programCalls.fetch_add(1, std::memory_order_relaxed);
        if constexpr (Trip)
            preloadRoundTrip();
        if constexpr (Slot == ZV_SLOT_GetError)
            return programGetError(s);
        if constexpr (Leaves)
            leave(s, g_leaveWhy[Own]);
        if constexpr (Slot == ZV_SLOT_NewList) {
            const auto args = std::make_tuple(a...);
            s->compilingList = static_cast<GLuint>(std::get<0>(args));
            s->compileMode = static_cast<GLenum>(std::get<1>(args));
        } else if constexpr (Slot == ZV_SLOT_EndList) {
            s->compilingList = 0;
            s->compileMode = 0;
        } else if constexpr (Slot == ZV_SLOT_CallList || Slot == ZV_SLOT_CallLists) {
            mesa(a...);
            listCalled(s, Slot == ZV_SLOT_CallList ? static_cast<GLint>(std::get<0>(std::make_tuple(a...))) : -1);
            return;
        } else if constexpr (Slot == ZV_SLOT_ActiveTextureARB) {
            // A unit beyond the tracker's: its later calls would reach
            // another unit of the tracker's.
            const GLenum unit = static_cast<GLenum>(std::get<0>(std::make_tuple(a...)));
            const ZVContext *ctx = g_preloadTrackerCurrent ? g_preloadTrackerCurrent() : nullptr;
            if (ctx && (unit < GL_TEXTURE0 || unit - GL_TEXTURE0 >= static_cast<GLuint>(ctx->limits.maxTextureUnits)))
                leave(s, "a texture unit beyond the tracker's");
        }
        if constexpr (Slot == ZV_SLOT_PushAttrib || Slot == ZV_SLOT_PopAttrib)
            if (s->compileMode != GL_COMPILE)
                recoverCurrent(s);
        void *tracker = g_trackerFns[Own];
        traceCall("the program calls", Slot, a...);
        if constexpr (CurrentCall<Own>::slot >= 0) {
            if (s->compileMode != 0)
                noteTrackedList(s->compilingList);
            if (s->compileMode != GL_COMPILE)
                keepCall<CurrentCall<Own>>(s, a...);
        }
        // A call GL runs at once is none of the list's, and reaches the
        // tracker while the list is compiled too.
        const bool atOnce = g_atOnce[Own];
        const bool runs = s->compileMode != GL_COMPILE || atOnce;
        if (tracker && s->compileMode != 0 && Slot != ZV_SLOT_NewList && !atOnce)
            noteTrackedList(s->compilingList, g_readable[Own] ? nullptr : g_unreadableWhy[Own]);
        if constexpr (Slot == ZV_SLOT_CreateShader || Slot == ZV_SLOT_CreateProgram) {
            // The tracker's create takes the id Mesa gave.
            const GLuint id = mesa(a...);
            if (tracker && id && runs)
                reinterpret_cast<GLuint(ZVAPIENTRY *)(GLuint, A...)>(tracker)(id, a...);
            return id;
        } else if constexpr (std::is_void_v<R>) {
            mesa(a...);
            if (tracker && runs)
                reinterpret_cast<R(ZVAPIENTRY *)(A...)>(tracker)(a...);
            if constexpr (Slot == ZV_SLOT_End)
                if (s->readBackAtEnd && s->compileMode != GL_COMPILE) {
                    s->readBackAtEnd = false;
                    if (ZVContext *ctx = g_preloadTrackerCurrent(); ctx && !ctx->current.insideBeginEnd)
                        readBack(s, ctx);
                }
        } else {
            R r = mesa(a...);
            if (tracker && runs)
                reinterpret_cast<R(ZVAPIENTRY *)(A...)>(tracker)(a...);
            return r;
        }
    }
};

}  // namespace

#define PRELOAD_DEFINE_ROUNDTRIP(glName, Name, ret, params, args, tracker, trip, leaves, why)                         \
    PRELOAD_EXPORT ret GLAPIENTRY glName params                                                              \
    {                                                                                                        \
        return RoundTripCall<PRELOAD_OWN_##glName, ZV_SLOT_##Name, trip, leaves, ZVProc_##Name>::call args;          \
    }
PRELOAD_ROUNDTRIP_ENTRIES(PRELOAD_DEFINE_ROUNDTRIP)
#undef PRELOAD_DEFINE_ROUNDTRIP
