// The diff dispatch table, the pending-flush hook, and the two drivers that
// bring a real GL implementation from one context's state to another's,
// group by group, guided by the dirty bits.
#include "zv_state.h"

#define ZV_SOURCE_FILE "state_tracker/state_diff"

void zvStateDiffAPI(ZVDispatchTable *api)
{
    if (!zvStateDiffAPISet())
        zvSPUInitDispatchTable(&diff_api);
    zvSPUCopyDispatchTable(&diff_api, api);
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

// One step of a driver: the group's dirty value, its diff or switch, and an
// optional condition on the two contexts.
struct GroupStep {
    const uint32_t *(*dirty)();
    void (*run)(const uint32_t *targetBits, ZVContext *from, ZVContext *to);
    bool (*when)(const ZVContext *from, const ZVContext *to);
};

template <auto Member>
const uint32_t *groupDirty()
{
    return (stateBits->*Member).dirty;
}

template <auto Member, auto Fn>
void groupRun(const uint32_t *targetBits, ZVContext *from, ZVContext *to)
{
    Fn(&(stateBits->*Member), targetBits, from, to);
}

#define ZV_GROUP(member, fn) \
    GroupStep { &groupDirty<&ZVStateBits::member>, &groupRun<&ZVStateBits::member, fn>, nullptr }

// Group order of the diff form.
const GroupStep diffSteps[] = {
    ZV_GROUP(bufferobject, zvStateBufferObjectDiff),
    ZV_GROUP(client, zvStateClientDiff),
    ZV_GROUP(line, zvStateLineDiff),
    ZV_GROUP(current, zvStateCurrentDiff),
};

// Group order of the switch form.
const GroupStep switchSteps[] = {
    ZV_GROUP(bufferobject, zvStateBufferObjectSwitch),
    ZV_GROUP(client, zvStateClientSwitch),
    ZV_GROUP(line, zvStateLineSwitch),
    ZV_GROUP(current, zvStateCurrentSwitch),
};

void runSteps(const GroupStep *steps, size_t count, const uint32_t *targetBits, ZVContext *from, ZVContext *to)
{
    for (size_t i = 0; i < count; i++) {
        const GroupStep &s = steps[i];
        if (zvBitsAny(s.dirty(), targetBits) && (!s.when || s.when(from, to)))
            s.run(targetBits, from, to);
    }
}

}  // namespace

void zvStateDiffContext(ZVContext *from, ZVContext *to)
{
    if (!ZV_CHECK(stateBits && from && to, ZV_SOURCE_FILE))
        return;
    runSteps(diffSteps, std::size(diffSteps), from->bitId, from, to);
}

void zvStateSwitchContext(ZVContext *from, ZVContext *to)
{
    if (!ZV_CHECK(stateBits && from && to, ZV_SOURCE_FILE))
        return;
    runSteps(switchSteps, std::size(switchSteps), to->bitId, from, to);
}
