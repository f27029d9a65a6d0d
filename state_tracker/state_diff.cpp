// The diff dispatch table, the pending-flush hook, and the two drivers that
// bring a real GL implementation from one context's state to another's,
// group by group, guided by the dirty bits.
#include "zv_state.h"

#include <cstddef>

#define ZV_SOURCE_FILE "state_tracker/state_diff"

void zvStateDiffAPI(ZVDispatchTable *api)
{
    if (!zvStateDiffAPISet())
        zvSPUInitDispatchTable(&diff_api);
    zvSPUCopyDispatchTable(&diff_api, api);
    zvStateFramebufferForgetHeld();
}

void zvStateFlushFunc(void (*func)(void *arg))
{
    ZV_GET_CURRENT_OR_RETURN(g);
    g->flushFunc = func;
}

void zvStateFlushArg(void *arg)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    g->flushArg = arg;
}

namespace {

// One step of a driver: where the group's dirty value lies in the bit
// record, the group's diff or switch, and an optional condition on the two
// contexts.
struct GroupStep {
    size_t dirtyOffset;  // kAlwaysRuns: a step without dirty bits of its own
    void (*run)(const uint32_t *targetBits, ZVContext *from, ZVContext *to);
    bool (*when)(const ZVContext *from, const ZVContext *to);
};

constexpr size_t kAlwaysRuns = ~size_t(0);

template <auto Member, auto Fn>
void groupRun(const uint32_t *targetBits, ZVContext *from, ZVContext *to)
{
    Fn(&(stateBits->*Member), targetBits, from, to);
}

#define ZV_GROUP_DIRTY(member) (offsetof(ZVStateBits, member) + offsetof(decltype(ZVStateBits::member), dirty))
#define ZV_GROUP(member, fn) \
    GroupStep { ZV_GROUP_DIRTY(member), &groupRun<&ZVStateBits::member, fn>, nullptr }
#define ZV_GROUP_WHEN(member, fn, when) \
    GroupStep { ZV_GROUP_DIRTY(member), &groupRun<&ZVStateBits::member, fn>, when }

// A step without dirty bits of its own: it runs at every switch.
template <auto Fn>
void alwaysRun(const uint32_t *, ZVContext *from, ZVContext *to)
{
    Fn(from, to);
}

#define ZV_ALWAYS(fn) GroupStep { kAlwaysRuns, &alwaysRun<fn>, nullptr }

bool toHasRegisterCombiners(const ZVContext *, const ZVContext *to)
{
    return to->extensions.NV_register_combiners;
}

bool fromHasMultisample(const ZVContext *from, const ZVContext *)
{
    return from->extensions.ARB_multisample;
}

// Group order of the diff form.
const GroupStep diffSteps[] = {
    ZV_GROUP(transform, zvStateTransformDiff),
    ZV_GROUP(pixel, zvStatePixelDiff),
    ZV_GROUP(viewport, zvStateViewportDiff),
    ZV_GROUP(fog, zvStateFogDiff),
    ZV_GROUP(texture, zvStateTextureDiff),
    ZV_GROUP(lists, zvStateListsDiff),
    ZV_GROUP(buffer, zvStateBufferDiff),
    ZV_GROUP(bufferobject, zvStateBufferObjectDiff),
    ZV_GROUP(client, zvStateClientDiff),
    ZV_GROUP(hint, zvStateHintDiff),
    ZV_GROUP(lighting, zvStateLightingDiff),
    ZV_GROUP(line, zvStateLineDiff),
    ZV_GROUP(occlusion, zvStateOcclusionDiff),
    ZV_GROUP(point, zvStatePointDiff),
    ZV_GROUP(polygon, zvStatePolygonDiff),
    ZV_GROUP(program, zvStateProgramDiff),
    ZV_GROUP(stencil, zvStateStencilDiff),
    ZV_GROUP(evaluator, zvStateEvaluatorDiff),
    ZV_GROUP_WHEN(regcombiner, zvStateRegCombinerDiff, toHasRegisterCombiners),
    ZV_GROUP_WHEN(multisample, zvStateMultisampleDiff, fromHasMultisample),
    ZV_GROUP(current, zvStateCurrentDiff),
};

// Group order of the switch form.
const GroupStep switchSteps[] = {
    ZV_GROUP(attrib, zvStateAttribSwitch),
    ZV_GROUP(transform, zvStateTransformSwitch),
    ZV_GROUP(pixel, zvStatePixelSwitch),
    ZV_GROUP(viewport, zvStateViewportSwitch),
    ZV_GROUP(fog, zvStateFogSwitch),
    ZV_GROUP(texture, zvStateTextureSwitch),
    ZV_ALWAYS(zvStateTextureResyncSwitch),
    ZV_GROUP(lists, zvStateListsSwitch),
    // The framebuffer bindings come before the colour-buffer group's draw
    // and read buffers, which belong to the framebuffer bound.
    ZV_ALWAYS(zvStateFramebufferObjectSwitch),
    ZV_GROUP(buffer, zvStateBufferSwitch),
    ZV_GROUP(bufferobject, zvStateBufferObjectSwitch),
    ZV_GROUP(client, zvStateClientSwitch),
    ZV_GROUP(lighting, zvStateLightingSwitch),
    ZV_GROUP(occlusion, zvStateOcclusionSwitch),
    ZV_GROUP(line, zvStateLineSwitch),
    ZV_GROUP(point, zvStatePointSwitch),
    ZV_GROUP(polygon, zvStatePolygonSwitch),
    ZV_GROUP(program, zvStateProgramSwitch),
    ZV_ALWAYS(zvStateProgramResync),
    ZV_GROUP(stencil, zvStateStencilSwitch),
    ZV_GROUP(evaluator, zvStateEvaluatorSwitch),
    ZV_GROUP_WHEN(regcombiner, zvStateRegCombinerSwitch, toHasRegisterCombiners),
    ZV_GROUP(multisample, zvStateMultisampleSwitch),
    ZV_GROUP(hint, zvStateHintSwitch),
    ZV_ALWAYS(zvStateGLSLSwitch),
    ZV_GROUP(current, zvStateCurrentSwitch),
};

// A context's own bit value holds one bit: the walk over the groups tests
// that bit's word alone, and the whole value only for target bits that
// span several words. The tests come first, without branches, into a mask
// of the steps to run; then only those steps are visited.
static_assert(std::size(diffSteps) <= 64 && std::size(switchSteps) <= 64, "one bit per step");

void runSteps(const GroupStep *steps, size_t count, const uint32_t *targetBits, ZVContext *from, ZVContext *to)
{
    const char *bits = reinterpret_cast<const char *>(stateBits);
    int word;
    uint32_t mask;
    const bool oneWord = zvBitsOneWord(targetBits, &word, &mask);
    uint64_t pending = 0;
    for (size_t i = 0; i < count; i++) {
        const size_t offset = steps[i].dirtyOffset;
        bool run = true;
        if (offset != kAlwaysRuns) {
            const uint32_t *dirty = reinterpret_cast<const uint32_t *>(bits + offset);
            run = oneWord ? (dirty[word] & mask) != 0 : zvBitsAny(dirty, targetBits);
        }
        pending |= uint64_t(run) << i;
    }
    while (pending) {
        const GroupStep &s = steps[__builtin_ctzll(pending)];
        pending &= pending - 1;
        if (!s.when || s.when(from, to))
            s.run(targetBits, from, to);
    }
}

// The materials colour material sets take both contexts' current colours
// before the groups are read: the enable may have come from elsewhere (the
// attribute stack, the generic enable) since the colour was set.
void followColorMaterial(ZVContext *from, ZVContext *to)
{
    zvStateColorMaterialFollow(from, true);
    zvStateColorMaterialFollow(to, true);
}

}  // namespace

void zvStateDiffContext(ZVContext *from, ZVContext *to)
{
    if (!ZV_CHECK(stateBits && from && to, ZV_SOURCE_FILE))
        return;
    if (!zvStateDiffAPISet()) {
        zvWarning("zvStateDiffContext: no diff dispatch table, nothing sent");
        return;
    }
    followColorMaterial(from, to);
    runSteps(diffSteps, std::size(diffSteps), from->bitId, from, to);
}

void zvStateSwitchContext(ZVContext *from, ZVContext *to)
{
    if (!ZV_CHECK(stateBits && from && to, ZV_SOURCE_FILE))
        return;
    if (!zvStateDiffAPISet()) {
        zvWarning("zvStateSwitchContext: no diff dispatch table, nothing sent");
        return;
    }
    followColorMaterial(from, to);
    runSteps(switchSteps, std::size(switchSteps), to->bitId, from, to);
    // The older save path's front image is drawn once, then both go.
    if (to->buffer.frontImage) {
        zvStateApplyFBImage(to, to->buffer.frontImage);
        zvStateFreeFBImageLegacy(to);
    }
}
