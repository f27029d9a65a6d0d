// The state tracker's context record, the process-wide dirty-bit record and
// the shared-object record, with the context-wide entry points.
#pragma once

#include "zv_common.h"
#include "zv_dispatch.h"
#include "zv_spu.h"
#include "zv_util.h"

#include "state/zv_attrib.h"
#include "state/zv_bits.h"
#include "state/zv_buffer.h"
#include "state/zv_bufferobject.h"
#include "state/zv_client.h"
#include "state/zv_current.h"
#include "state/zv_evaluator.h"
#include "state/zv_fbimage.h"
#include "state/zv_fog.h"
#include "state/zv_framebuffer.h"
#include "state/zv_glsl.h"
#include "state/zv_hint.h"
#include "state/zv_hwquery.h"
#include "state/zv_lighting.h"
#include "state/zv_limits.h"
#include "state/zv_line.h"
#include "state/zv_lists.h"
#include "state/zv_multisample.h"
#include "state/zv_occlusion.h"
#include "state/zv_pixel.h"
#include "state/zv_point.h"
#include "state/zv_polygon.h"
#include "state/zv_program.h"
#include "state/zv_regcombiner.h"
#include "state/zv_stencil.h"
#include "state/zv_texture.h"
#include "state/zv_transform.h"
#include "state/zv_viewport.h"

#include <atomic>
#include <cstring>
#include <type_traits>

// Visual bits, the second argument of context creation.
enum {
    VISUAL_RGB = 0x1,
    VISUAL_ALPHA = 0x2,
    VISUAL_DEPTH = 0x4,
    VISUAL_STENCIL = 0x8,
    VISUAL_ACCUM = 0x10,
    VISUAL_DOUBLE = 0x20,
    VISUAL_STEREO = 0x40,
    VISUAL_MULTISAMPLE = 0x80,
    VISUAL_OVERLAY = 0x100,
};

// Reference states of a context.
enum {
    ORVXTLSREFDATA_STATE_LIVE = 1,
    ORVXTLSREFDATA_STATE_RETIRED = 2,
    ORVXTLSREFDATA_STATE_DESTROYING = 3,
};

struct ZVSharedState {
    ZVHashTable *textureTable;
    ZVHashTable *dlistTable;
    ZVHashTable *bufferTable;
    ZVHashTable *fbTable;
    ZVHashTable *rbTable;
    int32_t refCount;  // changed only atomically (zvAtomicAdd)
    GLint id;
    GLint unused;
    GLboolean texResyncNeeded;
    GLboolean bufferResyncNeeded;
    GLboolean fboResyncNeeded;
};

struct ZVContext {
    GLint id;
    int32_t tlsRefCount;  // changed only atomically (zvAtomicAdd)
    int32_t enmTlsRefState;
    void (*tlsRefDestructor)(ZVContext *ctx);
    ZVbitvalue bitId;
    ZVbitvalue negBitId;
    ZVSharedState *shared;
    GLenum renderMode;
    GLenum error;
    void (*flushFunc)(void *arg);
    void *flushArg;

    ZVAttribState attrib;
    ZVBufferState buffer;
    ZVBufferObjectState bufferobject;
    ZVClientState client;
    ZVCurrentState current;
    ZVEvaluatorState evaluator;
    ZVExtensionState extensions;
    ZVFogState fog;
    ZVHintState hint;
    ZVLightingState lighting;
    ZVLimitsState limits;
    ZVLineState line;
    ZVListsState lists;
    ZVMultisampleState multisample;
    ZVOcclusionState occlusion;
    ZVPixelState pixel;
    ZVPointState point;
    ZVPolygonState polygon;
    ZVProgramState program;
    ZVRegCombinerState regcombiner;
    ZVStencilState stencil;
    ZVTextureState texture;
    ZVTransformState transform;
    ZVViewportState viewport;
    ZVFramebufferObjectState framebufferobject;
    ZVGLSLState glsl;
};

static_assert(std::atomic_ref<int32_t>::is_always_lock_free, "reference counts are lock-free words");
static_assert(offsetof(ZVContext, id) == 0);
static_assert(offsetof(ZVContext, tlsRefCount) == 4);
static_assert(offsetof(ZVContext, enmTlsRefState) == 8);
#if UINTPTR_MAX == 0xffffffffu
// 32-bit words: the destructor is word 3, the bit values words 4 to 35.
static_assert(offsetof(ZVContext, tlsRefDestructor) == 12);
static_assert(offsetof(ZVContext, bitId) == 16);
static_assert(offsetof(ZVContext, negBitId) == 80);
static_assert(offsetof(ZVContext, shared) == 144);
static_assert(offsetof(ZVContext, renderMode) == 148);
static_assert(offsetof(ZVContext, error) == 152);
static_assert(offsetof(ZVContext, flushFunc) == 156);
static_assert(offsetof(ZVContext, flushArg) == 160);
#else
static_assert(offsetof(ZVContext, tlsRefDestructor) == 16);
static_assert(offsetof(ZVContext, bitId) == 24);
static_assert(offsetof(ZVContext, negBitId) == 88);
static_assert(offsetof(ZVContext, shared) == 152);
static_assert(offsetof(ZVContext, renderMode) == 160);
static_assert(offsetof(ZVContext, error) == 164);
static_assert(offsetof(ZVContext, flushFunc) == 168);
static_assert(offsetof(ZVContext, flushArg) == 176);
#endif

struct ZVStateBits {
    ZVAttribBits attrib;
    ZVBufferBits buffer;
    ZVBufferObjectBits bufferobject;
    ZVClientBits client;
    ZVCurrentBits current;
    ZVEvaluatorBits evaluator;
    ZVFogBits fog;
    ZVHintBits hint;
    ZVLightingBits lighting;
    ZVLineBits line;
    ZVListsBits lists;
    ZVMultisampleBits multisample;
    ZVOcclusionBits occlusion;
    ZVPixelBits pixel;
    ZVPointBits point;
    ZVPolygonBits polygon;
    ZVProgramBits program;
    ZVRegCombinerBits regcombiner;
    ZVStencilBits stencil;
    ZVTextureBits texture;
    ZVTransformBits transform;
    ZVViewportBits viewport;
};

// An object kind of the shared record: where its table is, how the table
// lets go of an object (for a kind whose objects are held by reference,
// state/zv_object.h, the detach that frees it with its last holder), where
// its usedBy bit value is and whether it survives its last user.
struct ZVSharedKind {
    ZVHashTable *ZVSharedState::*table;
    void (*deleteFunc)(void *object);
    uint32_t *(*usedBy)(void *object);
    bool (*keepOnRelease)(void *object);
};

// Process-wide state of the state tracker (hidden from other modules).
extern ZVContext *g_pAvailableContexts[ZV_MAX_CONTEXTS];
extern int g_cContexts;
extern ZVContext *defaultContext;
extern ZVStateBits *stateBits;
extern ZVtsd currentContextKey;
extern ZVDispatchTable diff_api;
extern ZVSharedState *globalShared;

// Atomically adds delta to a reference count and returns the new value.
inline int32_t zvAtomicAdd(int32_t *count, int32_t delta)
{
    return std::atomic_ref<int32_t>(*count).fetch_add(delta, std::memory_order_acq_rel) + delta;
}

inline int32_t zvAtomicLoad(const int32_t *count)
{
    return std::atomic_ref<int32_t>(*const_cast<int32_t *>(count)).load(std::memory_order_acquire);
}

// The calling thread's current context, kept in the thread key (whose
// destructor lets go of it at thread exit) and mirrored in a thread-local
// pointer that every entry point reads with one load.
#if defined(_MSC_VER)
#define ZV_CURRENT_TLS __declspec(thread)
#elif defined(_WIN32)
#define ZV_CURRENT_TLS __thread
#else
#define ZV_CURRENT_TLS __attribute__((tls_model("initial-exec"))) __thread
#endif
extern ZV_CURRENT_TLS ZVContext *zvCurrentContextTLS;

// The calling thread's current context, or null.
inline ZVContext *GetCurrentContext() { return zvCurrentContextTLS; }

// Runs a pending flush once, clearing it first.
inline void zvStateRunFlush(ZVContext *g)
{
    if (g->flushFunc) {
        void (*f)(void *) = g->flushFunc;
        g->flushFunc = nullptr;
        f(g->flushArg);
    }
}

// The diff dispatch table counts as set up once its AlphaFunc slot is set.
inline bool zvStateDiffAPISet() { return diff_api.AlphaFunc != nullptr; }

// The words of a bit value that hold live contexts' bits: while every live
// id is below 32, a mark writes word 0 alone. The words above are set to all
// ones before a context whose bit lies in them is created
// (zvStateBitsCoverId), so that it starts out of date in every member. A
// thread marking while another creates a context reads the count as it was
// or as it is after the cover: both mark correctly.
extern std::atomic<int> zvStateLiveWords;

inline int zvStateLiveWordCount() { return zvStateLiveWords.load(std::memory_order_relaxed); }

// Marks one bit value of the dirty-bit record for every context but g.
inline void zvStateMarkOne(uint32_t *bits, const ZVContext *g)
{
    if (zvStateLiveWordCount() == 1)
        bits[0] = g->negBitId[0];
    else
        zvBitsDirty(bits, g->negBitId);
}

// Marks a member and the group's dirty value for every context but g, with
// one reading of the live words (a store through a bit value may alias it).
inline void zvStateMark(uint32_t *member, uint32_t *dirty, const ZVContext *g)
{
    if (zvStateLiveWordCount() == 1) {
        const uint32_t word = g->negBitId[0];
        member[0] = word;
        dirty[0] = word;
    } else {
        zvBitsDirty(member, g->negBitId);
        zvBitsDirty(dirty, g->negBitId);
    }
}

// Whether the real GL holds context g's value of a member: g's own bit of
// it is clear. Every path that leaves the real GL with another value sets
// that bit: a context starts with its own bits set, a switch that sends a
// member refills the member for every context, and a setter marks it for
// every context but its own only once the real GL has its value. A setter
// given the value g already holds changes nothing anywhere while this holds,
// and leaves the marks as they are.
inline bool zvStateHeld(const uint32_t *member, const ZVContext *g)
{
    const unsigned id = unsigned(g->id);
    return !((member[id / 32] >> (id % 32)) & 1u);
}

// Whether n values of four bytes are the same to the bit, in whole words
// (no call for the compare of a colour or a matrix).
inline bool zvStateSameWords(const void *a, const void *b, size_t n)
{
    const unsigned char *x = static_cast<const unsigned char *>(a), *y = static_cast<const unsigned char *>(b);
    uint32_t acc = 0;
    for (size_t i = 0; i < n; i++) {
        uint32_t u, v;
        std::memcpy(&u, x + 4 * i, 4);
        std::memcpy(&v, y + 4 * i, 4);
        acc |= u ^ v;
    }
    return acc == 0;
}

// Whether a stored value and a setter's value are the same to the bit (a
// zero of the other sign or another NaN is another value).
template <class T>
inline bool zvStateSameValue(const T &stored, const T &value)
{
    static_assert(std::is_trivially_copyable_v<T>, "values compared byte by byte hold plain data");
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        return stored == value;
    } else if constexpr (sizeof(T) == 4 || sizeof(T) == 8) {  // floats and doubles, in one word
        using Word = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
        Word a, b;
        std::memcpy(&a, &stored, sizeof a);
        std::memcpy(&b, &value, sizeof b);
        return a == b;
    } else {
        static_assert(sizeof(T) % 4 == 0, "records of four-byte values");
        return zvStateSameWords(&stored, &value, sizeof(T) / 4);
    }
}

// zvStateHeld for a setter whose values are all the ones stored.
inline bool zvStateUnchanged(bool same, const uint32_t *member, const ZVContext *g)
{
    return same && zvStateHeld(member, g);
}

// Writes a value into a field; answers whether the field held another.
template <class T>
inline bool zvStateStoreChanged(T &field, T value)
{
    const bool changed = !zvStateSameValue(field, value);
    field = value;
    return changed;
}

// A setter's store of one field: the value written and the member marked,
// unless the context holds the value already (zvStateHeld).
template <class T>
inline void zvStateStore(T &field, T value, uint32_t *member, uint32_t *dirty, const ZVContext *g)
{
    if (zvStateUnchanged(zvStateSameValue(field, value), member, g))
        return;
    field = value;
    zvStateMark(member, dirty, g);
}

// A pname table's rows reached directly for the run of enums [first,
// first + Span) where a group's pnames lie: each slot holds its row's index
// plus one (0: no row), made at compile time so that the first row of a
// pname wins, as a search in table order finds it. `key` reads a row's pname.
template <size_t Span>
struct ZVPnameIndex {
    GLenum first;
    uint8_t slot[Span];
};

template <size_t Span, class Entry, size_t N, class Key>
constexpr ZVPnameIndex<Span> zvPnameIndexOf(const Entry (&table)[N], GLenum first, Key key)
{
    static_assert(N < 255, "a slot holds a row's index plus one in a byte");
    ZVPnameIndex<Span> index{first, {}};
    for (size_t i = N; i-- > 0;)
        if (key(table[i]) - first < Span)
            index.slot[key(table[i]) - first] = static_cast<uint8_t>(i + 1);
    return index;
}

// The row of `pname`, or null: by the index inside its run, by the search
// in table order beyond it.
template <size_t Span, class Entry, size_t N, class Key>
inline const Entry *zvFindPname(const Entry (&table)[N], const ZVPnameIndex<Span> &index, GLenum pname, Key key)
{
    if (pname - index.first < Span) {
        const unsigned s = index.slot[pname - index.first];
        return s ? &table[s - 1] : nullptr;
    }
    for (const Entry &e : table)
        if (key(e) == pname)
            return &e;
    return nullptr;
}

// Makes the words up to the one of `id` live (see zvStateLiveWords).
void zvStateBitsCoverId(int id);

// The groups' initialisers in the order a context runs them, and the bytes
// each allocated at the latest context creation.
struct ZVGroupInit {
    const char *name;
    void (*init)(ZVContext *ctx);
};
int zvStateGroupInitCount(void);
const char *zvStateGroupInitName(int index);
size_t zvStateGroupInitBytes(int index);

// Context record, lifecycle and current context.
ZV_EXPORT void zvStateInit(void);
ZV_EXPORT void zvStateDestroy(void);
ZV_EXPORT ZVContext *zvStateCreateContext(const ZVLimitsState *limits, GLint visualBits, ZVContext *shareCtx);
ZV_EXPORT ZVContext *zvStateCreateContextEx(const ZVLimitsState *limits, GLint visualBits, ZVContext *shareCtx,
                                            GLint presetId);
ZV_EXPORT void zvStateDestroyContext(ZVContext *ctx);
ZV_EXPORT void zvStateMakeCurrent(ZVContext *ctx);
ZV_EXPORT void zvStateSetCurrent(ZVContext *ctx);
ZV_EXPORT void zvStateCleanupCurrent(void);
ZV_EXPORT ZVContext *zvStateGetCurrent(void);
ZV_EXPORT GLboolean zvStateEnableDiffOnMakeCurrent(GLboolean flag);
GLboolean zvDiffOnMakeCurrentSet(void);  // whether make-current switches (hidden)
ZV_EXPORT void zvStateOrvxAttachThread(void);
ZV_EXPORT void zvStateOrvxDetachThread(void);
ZV_EXPORT void zvStateUpdateColorBits(void);
ZV_EXPORT void ZVAPIENTRY zvStateZevraParameteriZV(GLenum target, GLint value);
ZV_EXPORT void ZVAPIENTRY zvStateZevraParameterfZV(GLenum target, GLfloat value);
ZV_EXPORT void ZVAPIENTRY zvStateZevraParametervZV(GLenum target, GLenum type, GLsizei count, const GLvoid *values);
ZV_EXPORT void ZVAPIENTRY zvStateGetZevraParametervZV(GLenum target, GLuint index, GLenum type, GLsizei count,
                                                     GLvoid *values);
ZV_EXPORT void ZVAPIENTRY zvStateReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                                           GLenum type, GLvoid *pixels);

// Shared objects and sharing.
ZV_EXPORT void zvStateFreeShared(ZVContext *ctx, ZVSharedState *shared);
ZV_EXPORT ZVSharedState *zvStateGlobalSharedAcquire(void);
ZV_EXPORT void zvStateGlobalSharedRelease(void);
ZV_EXPORT void zvStateShareContext(GLboolean value);
ZV_EXPORT void zvStateShareLists(ZVContext *ctx1, ZVContext *ctx2);
ZV_EXPORT GLboolean zvStateContextIsShared(ZVContext *ctx);
ZV_EXPORT void zvStateSetSharedContext(ZVContext *ctx);
ZV_EXPORT void zvStateGenNames(ZVHashTable *table, GLsizei n, GLuint *names);
ZV_EXPORT void zvStateRegNames(ZVHashTable *table, GLsizei n, GLuint *names);
ZVSharedState *zvStateAllocShared(void);

// Errors.
ZV_EXPORT void zvStateError(int line, const char *file, GLenum error, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
ZV_EXPORT GLenum ZVAPIENTRY zvStateGetError(void);

// Diff and switch.
ZV_EXPORT void zvStateDiffAPI(ZVDispatchTable *api);
ZV_EXPORT void zvStateFlushFunc(void (*func)(void *arg));
ZV_EXPORT void zvStateFlushArg(void *arg);
ZV_EXPORT void zvStateDiffContext(ZVContext *from, ZVContext *to);
ZV_EXPORT void zvStateSwitchContext(ZVContext *from, ZVContext *to);

// Records an error at the caller's source location.
#define ZV_STATE_ERROR(err, ...) zvStateError(__LINE__, ZV_SOURCE_FILE, (err), __VA_ARGS__)

// Both setter preambles return from the entry point when it must stop.
// Begin/End test: records GL_INVALID_OPERATION with the entry point's text.
#define ZV_BEGIN_END_CHECK(g, msg)                                   \
    do {                                                             \
        if ((g)->current.insideBeginEnd) {                           \
            ZV_STATE_ERROR(GL_INVALID_OPERATION, "%s", (msg));       \
            return;                                                  \
        }                                                            \
    } while (0)

// Takes the calling thread's current context into g; on a thread with no
// current context the entry point does nothing and returns the given value.
#define ZV_GET_CURRENT_OR_RETURN(g, ...)        \
    ZVContext *g = GetCurrentContext();         \
    if (!g)                                     \
    return __VA_ARGS__

// The {Disable, Enable} pair of the diff dispatch table, chosen by flag != 0
// so that a stray stored value cannot reach outside the pair.
inline void zvStateDiffSetEnable(GLenum cap, GLboolean flag)
{
    const ZVProc_Disable pair[2] = {diff_api.Disable, diff_api.Enable};
    pair[flag != 0](cap);
}

// Float comparison of the diff: an unordered comparison counts as different.
inline bool zvStateFloatsDiffer(GLfloat a, GLfloat b) { return !(a == b); }

// After a GL call of a switch: every context, the one switched to included,
// compares this member again at its next diff or switch.
inline void zvStateSwitchRefill(uint32_t *member, uint32_t *dirty)
{
    zvBitsFill(member);
    zvBitsFill(dirty);
}
