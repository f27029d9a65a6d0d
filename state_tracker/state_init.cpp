// Context records, the dirty-bit record, the per-thread current context with
// its reference counting, and the shared-object records.
#include "zv_state.h"

#include <iterator>
#include <mutex>
#include <new>

#define ZV_SOURCE_FILE "state_tracker/state_init"

// Indexed by context id, with null marking a free slot. Slot 0 belongs to the default context, so
// the search for a free id starts at 1.
ZVContext *g_pAvailableContexts[ZV_MAX_CONTEXTS];
int g_cContexts;
ZVContext *defaultContext;
ZVStateBits *stateBits;
// Holds the same pointer as zvCurrentContextTLS. The key is there for its destructor,
// threadExitRelease, which drops the reference of a thread that ends with a context still current.
ZVtsd currentContextKey;
ZV_CURRENT_TLS ZVContext *zvCurrentContextTLS;
ZVDispatchTable diff_api;
// A plain pointer that holds no reference of its own. zvStateFreeShared clears it when the last
// counted holder of the record goes.
ZVSharedState *globalShared;

// Guards the context table and its count. A context is freed by whichever
// thread lets go of it last, which may be a thread ending while another one
// creates contexts, so the table is updated under this lock.
static ZVmutex contextTableLock = ZV_MUTEX_INITIALIZER;

// Number of leading words in each bit value that are in use, where word w covers ids 32*w to
// 32*w+31. It stands at the full width while no dirty-bit record exists and drops to 1 when
// zvStateInit makes one.
std::atomic<int> zvStateLiveWords = ZV_MAX_BITARRAY;

// Every bit value of the dirty-bit record, as runs of values: the groups'
// sub-records (but their pointers) and the arrays the pointers lead to.
namespace {
// A stretch of count consecutive bit values, each ZV_MAX_BITARRAY words long, starting at first.
struct BitRun {
    uint32_t *first;
    size_t count;
};

// Turns a sub-record's size into a count of bit values. The assertion stops the build if a member
// of another type, such as a pointer, is added, because a fill would then overwrite it.
template <class B>
constexpr size_t valuesIn()
{
    static_assert(sizeof(B) % sizeof(ZVbitvalue) == 0, "a sub-record of bit values alone");
    return sizeof(B) / sizeof(ZVbitvalue);
}

// Calls f once for each run. A new group, or a new array reached through a pointer, must be added
// here, or zvStateBitsCoverId will leave its new words unfilled.
template <class F>
void forEachBitRun(ZVStateBits *b, F f)
{
    auto run = [&](void *first, size_t count) { f(BitRun{static_cast<uint32_t *>(first), count}); };
    run(&b->attrib, valuesIn<ZVAttribBits>());
    run(&b->buffer, valuesIn<ZVBufferBits>());
    run(&b->bufferobject, valuesIn<ZVBufferObjectBits>());
    // Stops short of vertexArray, where the pointers begin. The loop below steps from that member
    // as if it were an array, so the array pointers must stay next to each other in ZVClientBits,
    // with vertexArray first.
    run(&b->client, offsetof(ZVClientBits, vertexArray) / sizeof(ZVbitvalue));
    for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++)
        if ((&b->client.vertexArray)[i])
            run((&b->client.vertexArray)[i], ZVSTATECLIENT_ARRAY_BITS_BYTES / sizeof(ZVbitvalue));
    run(&b->current, valuesIn<ZVCurrentBits>());
    run(&b->evaluator, valuesIn<ZVEvaluatorBits>());
    run(&b->fog, valuesIn<ZVFogBits>());
    run(&b->hint, valuesIn<ZVHintBits>());
    run(&b->lighting, offsetof(ZVLightingBits, light) / sizeof(ZVbitvalue));
    if (b->lighting.light)
        run(b->lighting.light, ZV_MAX_LIGHTS * valuesIn<ZVLightBits>());
    run(&b->line, valuesIn<ZVLineBits>());
    run(&b->lists, valuesIn<ZVListsBits>());
    run(&b->multisample, valuesIn<ZVMultisampleBits>());
    run(&b->occlusion, valuesIn<ZVOcclusionBits>());
    run(&b->pixel, valuesIn<ZVPixelBits>());
    run(&b->point, valuesIn<ZVPointBits>());
    run(&b->polygon, valuesIn<ZVPolygonBits>());
    run(&b->program, valuesIn<ZVProgramBits>());
    run(&b->regcombiner, valuesIn<ZVRegCombinerBits>());
    run(&b->stencil, valuesIn<ZVStencilBits>());
    run(&b->texture, valuesIn<ZVTextureBits>());
    // The transform group is split in two so that whatever lies between dirty and matrixMode is
    // left out. Everything from matrixMode to the end of the record must be bit values.
    run(&b->transform.dirty, 1);
    run(&b->transform.matrixMode,
        (sizeof(ZVTransformBits) - offsetof(ZVTransformBits, matrixMode)) / sizeof(ZVbitvalue));
    run(&b->viewport, valuesIn<ZVViewportBits>());
}
}  // namespace

// Makes sure the record's live words reach the given id, marking the added words dirty for all the
// ids they cover. With one live word, id 40 needs 40 / 32 + 1 = 2, so word 1 of each value is set
// to ones; id 20 needs 1 and changes nothing.
void zvStateBitsCoverId(int id)
{
    const int words = id / 32 + 1;
    if (!stateBits || words <= zvStateLiveWords)
        return;
    forEachBitRun(stateBits, [&](BitRun r) {
        // Value v starts v * ZV_MAX_BITARRAY words into the run. Words that are already live are
        // skipped, since they hold the real dirty state of existing contexts.
        for (size_t v = 0; v < r.count; v++)
            for (int w = zvStateLiveWords; w < words; w++)
                r.first[v * ZV_MAX_BITARRAY + size_t(w)] = ~0u;
    });
    // Raised only after the fill, so code that reads the new count finds the added words already
    // set.
    zvStateLiveWords = words;
}

static bool currentContextKeyReady;
static GLboolean diffOnMakeCurrent = GL_TRUE;

// The object kinds of a shared record, in the order in which a context
// leaving the record is released from them. A kind is added in one line.
static const ZVSharedKind *const sharedKinds[] = {
    &zvTextureSharedKind,
    &zvBufferSharedKind,
    &zvFramebufferSharedKind,
    &zvRenderbufferSharedKind,
};

// ---------------------------------------------------------------------------
// Reference counting and the thread's current context.

static void releaseContext(ZVContext *ctx)
{
    // zvAtomicAdd gives the count after the change, so 0 here means this caller dropped the last
    // reference.
    int32_t refs = zvAtomicAdd(&ctx->tlsRefCount, -1);
    ZV_CHECK_TEXT(refs >= 0, "cRefs >= 0", ZV_SOURCE_FILE);
    // The state is set before the destructor runs, so a retain and release of the same context
    // during its teardown, which brings the count back to 0, does not start a second teardown.
    if (refs == 0 && ctx->enmTlsRefState != ORVXTLSREFDATA_STATE_DESTROYING) {
        ctx->enmTlsRefState = ORVXTLSREFDATA_STATE_DESTROYING;
        ctx->tlsRefDestructor(ctx);
    }
}

// The context must already be held by someone, normally through its creation reference, so the
// count after the increment is at least 2. A result of 1 is accepted only during teardown.
static void retainContext(ZVContext *ctx, const char *text)
{
    int32_t refs = zvAtomicAdd(&ctx->tlsRefCount, 1);
    ZV_CHECK_TEXT(refs > 1 || ctx->enmTlsRefState == ORVXTLSREFDATA_STATE_DESTROYING, text, ZV_SOURCE_FILE);
}

static const char kRetainText[] =
    "cRefs > 1 || ((ZVContext*)(ctx))->enmTlsRefState == ORVXTLSREFDATA_STATE_DESTROYING";

// Moves the thread's reference from the old context to ctx. Returning early when they are equal
// matters: releasing first could otherwise free the very context about to be retained.
static void setCurrentContext(ZVContext *ctx)
{
    ZVContext *old = GetCurrentContext();
    if (old == ctx)
        return;
    // Both copies of the pointer change before the old context is released, because that release
    // may run contextDestructor and free it.
    zvSetTSD(&currentContextKey, ctx);
    zvCurrentContextTLS = ctx;
    if (old)
        releaseContext(old);
    if (ctx)
        retainContext(ctx, kRetainText);
}

// Clears the thread's current context and drops its reference.
static void dropCurrentContext()
{
    ZVContext *old = GetCurrentContext();
    if (old) {
        zvSetTSD(&currentContextKey, nullptr);
        zvCurrentContextTLS = nullptr;
        releaseContext(old);
    }
}

// A thread that ends with a current context lets go of it.
static void threadExitRelease(void *value)
{
    // Cleared first, since the release below may free the context the pointer leads to.
    zvCurrentContextTLS = nullptr;
    releaseContext(static_cast<ZVContext *>(value));
}

// ---------------------------------------------------------------------------
// Shared-object records.

ZVSharedState *zvStateAllocShared(void)
{
    auto *s = static_cast<ZVSharedState *>(zvCalloc(sizeof(ZVSharedState)));
    if (!s)
        return nullptr;
    s->textureTable = zvAllocHashtable();
    s->dlistTable = zvAllocHashtable();
    s->bufferTable = zvAllocHashtable();
    s->fbTable = zvAllocHashtable();
    s->rbTable = zvAllocHashtable();
    s->refCount = 1;
    return s;
}

// Finds the kind by comparing pointers to members, and gives null for a table that no kind covers.
static const ZVSharedKind *kindOfTable(ZVHashTable *ZVSharedState::*table)
{
    for (const ZVSharedKind *k : sharedKinds)
        if (k->table == table)
            return k;
    return nullptr;
}

namespace {
struct ReleaseWalk {
    ZVContext *ctx;
    ZVHashTable *table;
    const ZVSharedKind *kind;
};
}  // namespace

// Takes the context's bit out of one object's user set and deletes the object if no user is left.
// An object used by contexts 1 and 3 survives the release of 3, because bit 1 is still found. The
// deletion removes the entry being visited, so zvHashtableWalk has to cope with that.
static void releaseObjectWalk(unsigned long key, void *data, void *arg)
{
    auto *w = static_cast<ReleaseWalk *>(arg);
    uint32_t *usedBy = w->kind->usedBy(data);
    zvBitsClear(usedBy, w->ctx->id);
    if (zvBitsFindAny(usedBy) >= 0)
        return;
    // A kind may supply this hook to keep an object in the table even though no context uses it
    // any more.
    if (w->kind->keepOnRelease && w->kind->keepOnRelease(data))
        return;
    zvHashtableDelete(w->table, static_cast<GLuint>(key), w->kind->deleteFunc);
}

// Drops one reference. The last one frees the tables and the record; otherwise ctx is only taken
// out of the objects' user sets. A null ctx means the reference was not held by a context, so
// there are no user bits to clear.
void zvStateFreeShared(ZVContext *ctx, ZVSharedState *shared)
{
    if (!shared)
        return;
    if (zvAtomicAdd(&shared->refCount, -1) <= 0) {
        if (shared == globalShared)
            globalShared = nullptr;
        static ZVHashTable *ZVSharedState::*const order[] = {
            &ZVSharedState::textureTable, &ZVSharedState::dlistTable, &ZVSharedState::bufferTable,
            &ZVSharedState::fbTable, &ZVSharedState::rbTable,
        };
        for (auto table : order) {
            const ZVSharedKind *k = kindOfTable(table);
            // Display-list entries are released with plain zvFree; the other tables use the delete
            // function of their kind.
            ZVHashDeleteFunc del = table == &ZVSharedState::dlistTable ? zvFree : (k ? k->deleteFunc : nullptr);
            zvFreeHashtable(shared->*table, del);
        }
        zvFree(shared);
        return;
    }
    if (!ctx)
        return;
    for (const ZVSharedKind *k : sharedKinds) {
        ReleaseWalk w{ctx, shared->*(k->table), k};
        zvHashtableWalk(w.table, releaseObjectWalk, &w);
    }
}

// Moves ctx from its shared record to newShared (which gains no reference
// here), releasing it from the old record's objects. Its bindings, arrays
// and saved client-stack levels stay as they are: an object they hold that
// the old record drops lives on detached until they let go of it.
static void leaveShared(ZVContext *ctx, ZVSharedState *newShared)
{
    ZVSharedState *old = ctx->shared;
    // Switched before the release, so delete functions that run during it find the context already
    // on its new record.
    ctx->shared = newShared;
    zvStateFreeShared(ctx, old);
}

// Adds a reference for the caller, to be given back through zvStateGlobalSharedRelease.
ZVSharedState *zvStateGlobalSharedAcquire(void)
{
    if (!globalShared) {
        zvWarning("No Global Shared State!");
        return nullptr;
    }
    zvAtomicAdd(&globalShared->refCount, 1);
    return globalShared;
}

void zvStateGlobalSharedRelease(void)
{
    if (globalShared)
        zvStateFreeShared(nullptr, globalShared);
}

// Moves the current context onto the global record or off it. If there is no global record when
// sharing is turned on, the context's own record becomes global with its count unchanged.
void zvStateShareContext(GLboolean value)
{
    ZVContext *pCtx = GetCurrentContext();
    if (!ZV_CHECK(pCtx && pCtx->shared, ZV_SOURCE_FILE))
        return;
    if (value) {
        if (pCtx->shared == globalShared)
            return;
        zvDebug("Context(%i) shared", pCtx->id);
        if (globalShared) {
            // Counted here because leaveShared stores the pointer without adding a reference.
            zvAtomicAdd(&globalShared->refCount, 1);
            leaveShared(pCtx, globalShared);
        } else {
            globalShared = pCtx->shared;
        }
    } else if (pCtx->shared == globalShared) {
        zvDebug("Context(%i) unshared", pCtx->id);
        // With a count of 1 the context is the sole holder, so it keeps the record and its
        // objects, and the record merely stops being global. With a count of 2 the context gets a
        // fresh empty record and the global one drops to 1.
        if (zvAtomicLoad(&globalShared->refCount) == 1) {
            globalShared = nullptr;
        } else {
            ZVSharedState *own = zvStateAllocShared();
            if (!own)
                return;  // keeps the context on the global record
            own->id = pCtx->id;
            leaveShared(pCtx, own);
        }
    }
}

void zvStateShareLists(ZVContext *ctx1, ZVContext *ctx2)
{
    bool ok = ZV_CHECK_TEXT(ctx1 && ctx1->shared, "pContext1->shared", ZV_SOURCE_FILE);
    // The check stands before "&& ok" so that it also runs, and reports, when the first one has
    // failed.
    ok = ZV_CHECK_TEXT(ctx2 && ctx2->shared, "pContext2->shared", ZV_SOURCE_FILE) && ok;
    // Leaving early on an equal record is essential: going on would restore the count but clear
    // ctx1's user bits on objects it still shares, and could delete some of them.
    if (!ok || ctx1->shared == ctx2->shared)
        return;
    zvAtomicAdd(&ctx2->shared->refCount, 1);
    leaveShared(ctx1, ctx2->shared);
}

GLboolean zvStateContextIsShared(ZVContext *ctx)
{
    return ctx && ctx->shared == globalShared;
}

// Only the pointer moves; no count changes. The previous global record lives on for as long as its
// own holders keep it.
void zvStateSetSharedContext(ZVContext *ctx)
{
    if (!ZV_CHECK(ctx, ZV_SOURCE_FILE))
        return;
    if (globalShared)
        zvWarning("zvStateSetSharedContext: shared is being changed from %p to %p", (void *)globalShared,
                  (void *)ctx->shared);
    globalShared = ctx->shared;
}

// ---------------------------------------------------------------------------
// Context creation and destruction.

static void contextDestructor(ZVContext *ctx)
{
    std::unique_lock<ZVmutex> table(contextTableLock);
    if (!ZV_CHECK_TEXT(g_pAvailableContexts[ctx->id] == ctx, "g_pAvailableContexts[ctx->id] == ctx",
                       ZV_SOURCE_FILE)) {
        zvWarning("freeing context %p, id(%d) not being in the context list", (void *)ctx, ctx->id);
    } else {
        g_pAvailableContexts[ctx->id] = nullptr;
        g_cContexts--;
        ZV_CHECK_TEXT(g_cContexts < ZV_MAX_CONTEXTS, "g_cContexts < RT_ELEMENTS(g_pAvailableContexts)",
                      ZV_SOURCE_FILE);
    }
    // The lock covers the table update alone; the teardown of the groups runs without it.
    table.unlock();
    zvStateClientDestroy(ctx);
    zvStateLimitsDestroy(&ctx->limits);
    zvStateBufferObjectDestroy(ctx);
    zvStateEvaluatorDestroy(ctx);
    zvStateListsDestroy(ctx);
    zvStateLightingDestroy(ctx);
    zvStateOcclusionDestroy(ctx);
    zvStateProgramDestroy(ctx);
    zvStateTextureDestroy(ctx);
    zvStateTransformDestroy(ctx);
    zvStateAttribDestroy(ctx);
    zvStateFreeShared(ctx, ctx->shared);
    zvStateFramebufferObjectDestroy(ctx);
    zvStateGLSLDestroy(ctx);
    zvStateFreeFBImageLegacy(ctx);
    zvFree(ctx);
}

// Only sets fields, so an absent bit leaves the value given by zvStateLimitsInit. RGB with ALPHA
// and DEPTH gives 8 bits for each of the four channels and 24 for depth. Without RGB the context
// gets 8 index bits, and ALPHA then affects the accumulation buffer alone.
static void applyVisualBits(ZVLimitsState *limits, GLint visualBits, ZVContext *ctx)
{
    if (visualBits & VISUAL_RGB) {
        limits->redBits = limits->greenBits = limits->blueBits = 8;
        if (visualBits & VISUAL_ALPHA)
            limits->alphaBits = 8;
    } else {
        limits->indexBits = 8;
    }
    if (visualBits & VISUAL_DEPTH)
        limits->depthBits = 24;
    if (visualBits & VISUAL_STENCIL)
        limits->stencilBits = 8;
    if (visualBits & VISUAL_ACCUM) {
        limits->accumRedBits = limits->accumGreenBits = limits->accumBlueBits = 16;
        if (visualBits & VISUAL_ALPHA)
            limits->accumAlphaBits = 16;
    }
    if (visualBits & VISUAL_DOUBLE)
        limits->doubleBuffer = GL_TRUE;
    if (visualBits & VISUAL_STEREO)
        limits->stereo = GL_TRUE;
    if (visualBits & VISUAL_MULTISAMPLE) {
        limits->sampleBuffers = 1;
        limits->samples = 4;
        ctx->multisample.enabled = GL_TRUE;
    }
    if (visualBits & VISUAL_OVERLAY)
        limits->level = 1;
}

// The groups' initial state, in the order a context gets it; what each
// group allocates at the latest creation is kept for the memory figures.
#define ZV_GROUP_INIT(Name, name) {#name, &zvState##Name##Init},
static const ZVGroupInit groupInits[] = {
    ZV_GROUP_INIT(BufferObject, bufferObject)
    ZV_GROUP_INIT(Client, client)
    ZV_GROUP_INIT(Buffer, buffer)
    ZV_GROUP_INIT(Current, current)
    ZV_GROUP_INIT(Evaluator, evaluator)
    ZV_GROUP_INIT(Fog, fog)
    ZV_GROUP_INIT(Hint, hint)
    ZV_GROUP_INIT(Lighting, lighting)
    ZV_GROUP_INIT(Line, line)
    ZV_GROUP_INIT(Lists, lists)
    ZV_GROUP_INIT(Multisample, multisample)
    ZV_GROUP_INIT(Occlusion, occlusion)
    ZV_GROUP_INIT(Pixel, pixel)
    ZV_GROUP_INIT(Polygon, polygon)
    ZV_GROUP_INIT(Point, point)
    ZV_GROUP_INIT(Program, program)
    ZV_GROUP_INIT(RegCombiner, regCombiner)
    ZV_GROUP_INIT(Stencil, stencil)
    ZV_GROUP_INIT(Texture, texture)
    ZV_GROUP_INIT(Transform, transform)
    ZV_GROUP_INIT(Viewport, viewport)
    ZV_GROUP_INIT(FramebufferObject, framebufferObject)
    ZV_GROUP_INIT(GLSL, glsl)
};
#undef ZV_GROUP_INIT
// Runs parallel to groupInits: entry i is the growth in allocated bytes measured around
// groupInits[i].init, overwritten by each creation.
static size_t groupInitBytes[std::size(groupInits)];

int zvStateGroupInitCount(void)
{
    return int(std::size(groupInits));
}

// An index out of range gives null, and zvStateGroupInitBytes gives 0 for one.
const char *zvStateGroupInitName(int index)
{
    return index >= 0 && index < zvStateGroupInitCount() ? groupInits[index].name : nullptr;
}

size_t zvStateGroupInitBytes(int index)
{
    return index >= 0 && index < zvStateGroupInitCount() ? groupInitBytes[index] : 0;
}

// Context creation from the slot on: allocation, identity, sharing and the
// groups' initial state. Returns null (with the slot free) on failure.
static ZVContext *createContextInSlot(int id, GLint visualBits, ZVContext *shareCtx)
{
    if (g_pAvailableContexts[id]) {
        zvWarning("trying to create context with used id");
        return nullptr;
    }
    auto *ctx = static_cast<ZVContext *>(zvCalloc(sizeof(ZVContext)));
    if (!ctx) {
        zvWarning("failed to allocate context");
        return nullptr;
    }
    // Done before any group is initialised, so the record's live words already cover this id when
    // the context's state is set up.
    zvStateBitsCoverId(id);
    ctx->id = id;
    // The creation reference, separate from those held by threads that have the context current.
    // It is given up by zvStateDestroyContext, zvStateDestroy or a repeated zvStateInit.
    ctx->tlsRefCount = 1;
    ctx->enmTlsRefState = ORVXTLSREFDATA_STATE_LIVE;
    ctx->tlsRefDestructor = contextDestructor;
    ctx->flushFunc = nullptr;
    // bitId has just this context's bit set and negBitId has all the others: for id 40, bit 40
    // alone and everything but bit 40.
    zvBitsSet(ctx->bitId, id);
    zvBitsComplement(ctx->negBitId, ctx->bitId);

    if (shareCtx) {
        if (!ZV_CHECK_TEXT(shareCtx->shared, "shareCtx->shared", ZV_SOURCE_FILE)) {
            zvFree(ctx);
            return nullptr;
        }
        // The new context joins the record of shareCtx and adds its own reference, so either of
        // the two can go first.
        ctx->shared = shareCtx->shared;
        zvAtomicAdd(&ctx->shared->refCount, 1);
    } else {
        ctx->shared = zvStateAllocShared();
        if (!ctx->shared) {
            zvWarning("failed to allocate context");
            zvFree(ctx);
            return nullptr;
        }
        ctx->shared->id = id;
    }

    // The slot is filled after the last step that can fail, so the error paths above have only ctx
    // itself to free.
    g_pAvailableContexts[id] = ctx;
    g_cContexts++;
    ZV_CHECK_TEXT(g_cContexts < ZV_MAX_CONTEXTS, "g_cContexts < RT_ELEMENTS(g_pAvailableContexts)",
                  ZV_SOURCE_FILE);

    zvStateLimitsInit(&ctx->limits);
    zvStateExtensionsInit(&ctx->limits, &ctx->extensions);
    for (size_t i = 0; i < std::size(groupInits); i++) {
        const size_t before = zvMemBytesAllocated();
        groupInits[i].init(ctx);
        groupInitBytes[i] = zvMemBytesAllocated() - before;
    }
    zvStateAttribInit(&ctx->attrib);

    ctx->renderMode = GL_RENDER;
    // Comes after the limits and the groups have their initial values, because it writes over
    // parts of ctx->limits and ctx->multisample.
    applyVisualBits(&ctx->limits, visualBits, ctx);
    return ctx;
}

// Needs zvStateInit to have made the default context. A positive presetId asks for exactly that id
// and fails if it is taken or out of range; zero or a negative value picks the lowest free id from
// 1 up. The limits argument is ignored.
ZVContext *zvStateCreateContextEx(const ZVLimitsState *limits, GLint visualBits, ZVContext *shareCtx,
                                  GLint presetId)
{
    (void)limits;
    if (!ZV_CHECK(defaultContext, ZV_SOURCE_FILE))
        return nullptr;
    // Held through the whole creation, so two threads cannot choose the same free slot.
    std::lock_guard<ZVmutex> table(contextTableLock);
    int id;
    if (presetId > 0) {
        if (presetId >= ZV_MAX_CONTEXTS) {
            zvWarning("requesting to create context with out-of-range id %d", presetId);
            return nullptr;
        }
        if (g_pAvailableContexts[presetId]) {
            zvWarning("requesting to create context with already allocated id");
            return nullptr;
        }
        id = presetId;
    } else {
        id = -1;
        for (int i = 1; i < ZV_MAX_CONTEXTS; i++) {
            if (!g_pAvailableContexts[i]) {
                id = i;
                break;
            }
        }
        if (id < 0) {
            zvError("Out of available contexts in zvStateCreateContexts (max %d)", ZV_MAX_CONTEXTS);
            return nullptr;
        }
    }
    return createContextInSlot(id, visualBits, shareCtx);
}

ZVContext *zvStateCreateContext(const ZVLimitsState *limits, GLint visualBits, ZVContext *shareCtx)
{
    return zvStateCreateContextEx(limits, visualBits, shareCtx, -1);
}

// Gives up the creation reference. If other threads have the context current, it lives on in the
// retired state until the last of them lets go. A context current on the calling thread alone has
// a count of 2: the switch to the default context takes it to 1, and the release at the end to 0.
void zvStateDestroyContext(ZVContext *ctx)
{
    if (!ctx)
        return;
    if (ctx == defaultContext) {
        zvWarning("zvStateDestroyContext: the default context cannot be destroyed");
        return;
    }
    if (ctx->enmTlsRefState != ORVXTLSREFDATA_STATE_LIVE)
        return;  // already destroyed; other threads still hold it
    if (ctx == GetCurrentContext()) {
        if (!ZV_CHECK(defaultContext, ZV_SOURCE_FILE))
            return;
        // The difference is sent while ctx is still whole and current, before the thread's
        // reference to it is dropped.
        if (zvStateDiffAPISet())
            zvStateSwitchContext(ctx, defaultContext);
        setCurrentContext(defaultContext);
        zvStateTransformSelectCurrentStack(defaultContext);
    }
    // A full barrier: the retired state is visible before the count is read.
    std::atomic_ref<int32_t>(ctx->enmTlsRefState).store(ORVXTLSREFDATA_STATE_RETIRED, std::memory_order_seq_cst);
    // Another thread still holds the context, perhaps for a long time. Moving it to a record of
    // its own keeps it from holding on to the global record and its objects meanwhile. If no
    // record can be allocated, it stays where it is.
    if (zvAtomicLoad(&ctx->tlsRefCount) > 1 && ctx->shared == globalShared) {
        ZVSharedState *own = zvStateAllocShared();
        if (own) {
            own->id = ctx->id;
            leaveShared(ctx, own);
        }
    }
    releaseContext(ctx);
}

// ---------------------------------------------------------------------------
// Start-up and shut-down.

void zvStateInit(void)
{
    if (stateBits) {
        zvWarning("State tracker is being re-initialized..\n");
    } else {
        stateBits = static_cast<ZVStateBits *>(zvCalloc(sizeof(ZVStateBits)));
        zvStateClientInitBits(&stateBits->client);
        zvStateLightingInitBits(&stateBits->lighting);
        // Fresh bit values: no word is live yet but the default context's.
        zvStateLiveWords = 1;
    }
    for (auto &slot : g_pAvailableContexts)
        slot = nullptr;
    g_cContexts = 0;
    // The key can outlast zvStateDestroy when a context is still current on another thread, so it
    // is created only if it is not there already.
    if (!currentContextKeyReady) {
        zvInitTSDF(&currentContextKey, threadExitRelease);
        currentContextKeyReady = true;
    }
    if (defaultContext) {
        dropCurrentContext();
        releaseContext(defaultContext);
        defaultContext = nullptr;
    }
    zvMemZero(&diff_api, sizeof(diff_api));
    globalShared = nullptr;
    ZV_CHECK_TEXT(g_pAvailableContexts[0] == nullptr, "g_pAvailableContexts[0] == NULL", ZV_SOURCE_FILE);

    // Called directly because zvStateCreateContextEx requires a default context and does not hand
    // out id 0.
    defaultContext = createContextInSlot(0, VISUAL_RGB, nullptr);
    ZV_CHECK_TEXT(g_pAvailableContexts[0] == defaultContext, "g_pAvailableContexts[0] == defaultContext",
                  ZV_SOURCE_FILE);
    ZV_CHECK_TEXT(g_cContexts == 1, "g_cContexts == 1", ZV_SOURCE_FILE);
    // The default context now has two references, one from its creation and one from this thread.
    if (defaultContext)
        setCurrentContext(defaultContext);
}

void zvStateDestroy(void)
{
    if (stateBits) {
        zvStateClientDestroyBits(&stateBits->client);
        zvStateLightingDestroyBits(&stateBits->lighting);
        zvFree(stateBits);
        stateBits = nullptr;
        zvStateLiveWords = ZV_MAX_BITARRAY;
    }
    // The calling thread's reference goes first, so a context held by this thread alone is freed
    // when the loop drops its creation reference.
    dropCurrentContext();
    // Going down from the top leaves the default context in slot 0 until last. Retired contexts
    // are skipped, since zvStateDestroyContext has already dropped their creation reference. The
    // table lock is not held here, because contextDestructor takes it.
    for (int i = ZV_MAX_CONTEXTS - 1; i >= 0; i--) {
        ZVContext *ctx = g_pAvailableContexts[i];
        if (ctx && ctx->enmTlsRefState == ORVXTLSREFDATA_STATE_LIVE)
            releaseContext(ctx);
    }
    defaultContext = nullptr;
    // A context still current on another thread is freed when that thread
    // lets go of it (cleanup, detach or its end), which needs the key: it
    // stays, for the next zvStateInit too, while such a context lives.
    std::lock_guard<ZVmutex> table(contextTableLock);
    if (g_cContexts > 0)
        return;
    zvFreeTSD(&currentContextKey);
    currentContextKeyReady = false;
}

// ---------------------------------------------------------------------------
// The current context.

void zvStateMakeCurrent(ZVContext *ctx)
{
    ZVContext *old = GetCurrentContext();
    if (!ctx)
        ctx = defaultContext;
    if (old == ctx)
        return;
    if (!ZV_CHECK(ctx, ZV_SOURCE_FILE))
        return;
    // Must come before setCurrentContext, which may free the old context by dropping its last
    // reference.
    if (diffOnMakeCurrent && old && zvStateDiffAPISet())
        zvStateSwitchContext(old, ctx);
    setCurrentContext(ctx);
    zvStateTransformSelectCurrentStack(ctx);
}

void zvStateSetCurrent(ZVContext *ctx)
{
    if (!ctx)
        ctx = defaultContext;
    if (GetCurrentContext() == ctx)
        return;
    setCurrentContext(ctx);
    zvStateTransformSelectCurrentStack(ctx);
}

// Leaves the thread with no current context at all, not with the default one.
void zvStateCleanupCurrent(void)
{
    dropCurrentContext();
}

ZVContext *zvStateGetCurrent(void)
{
    return GetCurrentContext();
}

GLboolean zvDiffOnMakeCurrentSet(void)
{
    return diffOnMakeCurrent;
}

// Returns the previous setting so that a caller can put it back afterwards.
GLboolean zvStateEnableDiffOnMakeCurrent(GLboolean flag)
{
    GLboolean old = diffOnMakeCurrent;
    diffOnMakeCurrent = flag;
    return old;
}

// Nothing to prepare: a thread takes its reference when it makes a context current.
void zvStateOrvxAttachThread(void) {}

void zvStateOrvxDetachThread(void)
{
    dropCurrentContext();
}

// Fills both the group's dirty value and the value for the color attribute, marking the color as
// changed for all context ids and not just the current one.
void zvStateUpdateColorBits(void)
{
    if (!stateBits)
        return;
    zvBitsFill(stateBits->current.dirty);
    zvBitsFill(stateBits->current.vertexAttrib[ZV_ATTRIB_COLOR0]);
}

// Entry points that accept their arguments and do nothing.
void ZVAPIENTRY zvStateZevraParameteriZV(GLenum, GLint) {}
void ZVAPIENTRY zvStateZevraParameterfZV(GLenum, GLfloat) {}
void ZVAPIENTRY zvStateZevraParametervZV(GLenum, GLenum, GLsizei, const GLvoid *) {}
void ZVAPIENTRY zvStateGetZevraParametervZV(GLenum, GLuint, GLenum, GLsizei, GLvoid *) {}
void ZVAPIENTRY zvStateReadPixels(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid *) {}
