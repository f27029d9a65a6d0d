// The cost of one state-setting call on the current context, beside the
// same call into Mesa, and of switching between two contexts.
#include "bench_support.h"

#include "copy_list.h"
#include "zv_state.h"

#include <cstdio>
#include <string>
#include <utility>

namespace {

// Two widths in turn, so that neither side can find the value already set.
inline GLfloat alternateWidth(uint64_t i)
{
    return (i & 1) ? 2.0f : 3.0f;
}

// zvStateLineWidth on the thread's current context: the thread-specific
// lookup, the Begin/End and flush tests, the store and the dirty marks.
void lineWidthTracker(benchmark::State &state)
{
    zvStateInit();
    ZVContext *ctx = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateMakeCurrent(ctx);
    uint64_t i = 0;
    for (auto _ : state)
        zvStateLineWidth(alternateWidth(i++));
    bool stored = ctx->line.width == alternateWidth(i - 1) && zvStateGetError() == GL_NO_ERROR;
    zvStateDestroy();
    if (!stored)
        state.SkipWithError("the width did not reach the context");
}

// Mesa's own glLineWidth on a live context.
void lineWidthMesa(benchmark::State &state)
{
    if (!benchMesa(state))
        return;
    const ZVDispatchTable &gl = mesaTable();
    ZVProc_LineWidth lineWidth = gl.LineWidth;
    uint64_t i = 0;
    for (auto _ : state)
        lineWidth(alternateWidth(i++));
    GLfloat width = 0;
    gl.GetFloatv(GL_LINE_WIDTH, &width);
    if (width != alternateWidth(i - 1) || gl.GetError() != GL_NO_ERROR)
        state.SkipWithError("Mesa did not take the width");
}

// What the two contexts of a switch hold.
enum class Pair {
    // The widths differ: every switch (A to B, then B to A) sends one
    // LineWidth, whose refill marks the member again for the way back.
    Differ,
    // Equal and up to date: the switch finds nothing dirty.
    Equal,
    // Equal, with the width marked again before each switch: the switch
    // visits the member, compares and sends nothing.
    EqualMarked,
};

void switchPairs(ZVContext **from, ZVContext **to, Pair pair, int switches)
{
    for (int s = 0; s < switches; s++) {
        if (pair == Pair::EqualMarked)
            zvStateMark(stateBits->line.width, stateBits->line.dirty, *from);
        zvStateSwitchContext(*from, *to);
        std::swap(*from, *to);
    }
}

// zvStateSwitchContext between two contexts, into `target` installed as the
// diff dispatch table. Before timing, a counting table over the same target
// checks that each switch sends what the pair promises.
void switchContexts(benchmark::State &state, bool mesa, Pair pair)
{
    if (mesa && !benchMesa(state))
        return;
    ZVDispatchTable target = mesa ? mesaTable() : emptyTable();
    target.copies = nullptr;
    target.copySource = nullptr;
    if (mesa)
        target.LineWidth(1.0f);  // what both contexts start with
    else
        target.GetString = &benchBufferObjectExtensions;
    zvStateInit();
    // The buffer-object group asks its target once per process; each run
    // asks its own.
    zvBufferObjectResetSupportProbe();
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(a);
    if (pair == Pair::Differ)
        zvStateLineWidth(2.0f);

    ZVContext *from = a, *to = b;
    std::string fault;
    {
        CountingTable counting(&target);
        zvStateDiffAPI(counting.table());
        switchPairs(&from, &to, pair, 2);  // past the initial marks
        counting.reset();
        switchPairs(&from, &to, pair, 2);
        const unsigned long expected = pair == Pair::Differ ? 2 : 0;
        if (counting.count(ZV_SLOT_LineWidth) != expected) {
            char text[160];
            snprintf(text, sizeof text, "two switches sent %lu LineWidth, expected %lu; all calls:",
                     counting.count(ZV_SLOT_LineWidth), expected);
            fault = text;
            for (int slot = 0; slot < ZV_SLOT_COUNT; slot++) {
                if (counting.count(slot)) {
                    snprintf(text, sizeof text, " %lu %s", counting.count(slot), zvDispatchSlotName(slot));
                    fault += text;
                }
            }
        }
        // The other groups' calls ride along: the buffer-object group
        // compares bindings by identity, and every context has a default
        // object of its own.
        state.counters["LineWidth/switch"] = static_cast<double>(counting.count(ZV_SLOT_LineWidth)) / 2;
        state.counters["calls/switch"] = static_cast<double>(counting.total()) / 2;
        zvStateDiffAPI(&target);
        zvtestFreeCopies(counting.table());
    }
    if (fault.empty())
        for (auto _ : state)
            switchPairs(&from, &to, pair, 1);
    if (fault.empty() && mesa) {
        GLfloat width = 0;
        target.GetFloatv(GL_LINE_WIDTH, &width);
        if (width != from->line.width || target.GetError() != GL_NO_ERROR)
            fault = "Mesa does not hold the width of the context switched to";
    }
    zvStateDestroy();
    zvBufferObjectResetSupportProbe();
    zvtestFreeCopies(&target);
    if (!fault.empty())
        state.SkipWithError(fault.c_str());
}

const bool registered = [] {
    benchmark::RegisterBenchmark("LineWidth/state_tracker", lineWidthTracker);
    benchmark::RegisterBenchmark("LineWidth/mesa", lineWidthMesa);
    struct {
        const char *name;
        Pair pair;
    } pairs[] = {{"width_differs", Pair::Differ}, {"equal", Pair::Equal}, {"equal_marked", Pair::EqualMarked}};
    for (const auto &p : pairs)
        for (bool mesa : {true, false})
            benchmark::RegisterBenchmark(
                ("Switch/" + std::string(p.name) + (mesa ? "/mesa" : "/empty_table")).c_str(),
                [mesa, pair = p.pair](benchmark::State &s) { switchContexts(s, mesa, pair); });
    return true;
}();

}  // namespace
