// The shared pieces of the benchmarks.
#include "bench_support.h"

#include "copy_list.h"
#include "zv_state.h"

#include "../array/arrayspu.h"

#include <malloc.h>
#include <type_traits>

namespace {

// One empty function per slot: the slot number keeps every instance
// distinct, so no two slots share a body.
template <typename F>
struct EmptyEntry;

template <typename R, typename... A>
struct EmptyEntry<R(ZVAPIENTRY *)(A...)> {
    template <int Slot>
    __attribute__((noinline)) static R ZVAPIENTRY call(A...)
    {
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
};

ZVDispatchTable makeEmptyTable()
{
    ZVDispatchTable t{};
#define ZVB_EMPTY_SLOT(ret, name, params) t.name = &EmptyEntry<ZVProc_##name>::call<ZV_SLOT_##name>;
    ZV_DISPATCH_LIST(ZVB_EMPTY_SLOT)
#undef ZVB_EMPTY_SLOT
    return t;
}

}  // namespace

const ZVDispatchTable &emptyTable()
{
    static const ZVDispatchTable table = makeEmptyTable();
    return table;
}

const GLubyte *ZVAPIENTRY benchBufferObjectExtensions(GLenum)
{
    return reinterpret_cast<const GLubyte *>("GL_ARB_vertex_buffer_object GL_ARB_pixel_buffer_object");
}

void fillMissing(ZVDispatchTable *table)
{
    void (**slots)(void) = zvDispatchSlots(table);
    void (*const *empty)(void) = zvDispatchSlots(&emptyTable());
    for (int i = 0; i < ZV_SLOT_COUNT; i++)
        if (!slots[i])
            slots[i] = empty[i];
}

namespace {

// Opened once and kept until the process ends. Mesa allocates and frees
// large vertex buffers at every flush; above glibc's mmap threshold each of
// them is fresh pages from the kernel, whose faults and zeroing would swamp
// the calls under test with noise from the rest of the machine. The
// allocations stay in the heap instead.
MesaGL &mesaContext()
{
    static MesaGL *gl = [] {
        mallopt(M_MMAP_THRESHOLD, 256 << 20);
        mallopt(M_TRIM_THRESHOLD, 512 << 20);
        return new MesaGL();
    }();
    return *gl;
}

}  // namespace

MesaGL *benchMesa(benchmark::State &state)
{
    MesaGL &gl = mesaContext();
    if (!gl.ok()) {
        state.SkipWithError(("no Mesa context: " + gl.error()).c_str());
        return nullptr;
    }
    if (!gl.makeCurrent()) {
        state.SkipWithError("cannot make the Mesa context current");
        return nullptr;
    }
    return &gl;
}

const ZVDispatchTable &mesaTable()
{
    static const ZVDispatchTable table = [] {
        ZVDispatchTable t{};
        if (mesaContext().ok())
            mesaContext().fillDispatch(&t);
        fillMissing(&t);
        return t;
    }();
    return table;
}

StageRun::StageRun(const ZVDispatchTable &next) : next_(next)
{
    next_.copies = nullptr;
    next_.copySource = nullptr;
    ok_ = loadStage(&stage_, SPULoad, &next_);
}

StageRun::~StageRun()
{
    zvStateDestroy();
    for (ZVDispatchTable *t : {&next_, &stage_.child.dispatch_table, &stage_.super.dispatch_table,
                               &stage_.self.dispatch_table, &array_spu.self, &array_spu.child, &array_spu.super})
        zvtestFreeCopies(t);
}

ZVDispatchTable *StageRun::gl()
{
    return &array_spu.self;
}
