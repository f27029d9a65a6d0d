// What the benchmarks share: a dispatch table of empty functions, the Mesa
// context and its filled table, and a loaded array stage.
#pragma once

#include "loader_emulation.h"
#include "mesa_gl.h"
#include "zv_dispatch.h"

#include <benchmark/benchmark.h>

// A table whose every slot is an empty function of its own, returning zero
// where the entry point returns a value. Filled once.
const ZVDispatchTable &emptyTable();
// The extensions answer of an empty table that stands for Mesa: the buffer
// objects, so that both targets of a switch receive the same calls.
const GLubyte *ZVAPIENTRY benchBufferObjectExtensions(GLenum);
// Points every null slot of `table` at the empty function of that slot.
void fillMissing(ZVDispatchTable *table);

// The process's Mesa context, opened on first use and made current on the
// calling thread; null (after SkipWithError on `state`) when it cannot be
// opened.
MesaGL *benchMesa(benchmark::State &state);
// Mesa's entry points with the slots Mesa does not offer (the framework's
// own, such as CreateContext) set to empty functions.
const ZVDispatchTable &mesaTable();

// The array stage loaded above `next` for the span of one benchmark run;
// its own default context is current. The destructor tears the state
// tracker down and frees the copy lists the load collected.
class StageRun {
public:
    explicit StageRun(const ZVDispatchTable &next);
    ~StageRun();
    StageRun(const StageRun &) = delete;
    StageRun &operator=(const StageRun &) = delete;

    bool ok() const { return ok_; }
    // The stage's complete table, as the stage above it would call it.
    ZVDispatchTable *gl();

private:
    ZVDispatchTable next_;
    LoadedStage stage_;
    bool ok_ = false;
};
