// Loads the array stage as a framework's loader does (SPULoad, init with the
// next stage, the stage's table over the inherited one, self-dispatch),
// creates a state-tracker context, sets a line width and reads it back.
#include "zv_state.h"

#include <cstdio>
#include <cstring>

static int slotByName(const char *name)
{
    static const char *const names[] = {
#define NAME(ret, n, params) #n,
        ZV_DISPATCH_LIST(NAME)
#undef NAME
    };
    for (int i = 0; i < ZV_SLOT_COUNT; i++)
        if (std::strcmp(names[i], name) == 0)
            return i;
    return -1;
}

int main()
{
    char *name = nullptr, *superName = nullptr;
    ZVSPUInitFunc init = nullptr;
    ZVSPUSelfDispatchFunc selfDispatch = nullptr;
    ZVSPUCleanupFunc cleanup = nullptr;
    ZVPluginOption *options = nullptr;
    int flags = -1;
    if (SPULoad(&name, &superName, &init, &selfDispatch, &cleanup, &options, &flags) != 1)
        return 1;
    std::printf("stage \"%s\", inherits \"%s\"\n", name, superName);

    static SPU next{}, super{}, self{};  // a next stage that implements nothing
    self.superSPU = &super;
    ZVPluginFunctions *functions = init(0, &next, &self);
    if (!functions)
        return 1;
    auto **slots = zvDispatchSlots(&self.dispatch_table);
    int own = 0;
    for (ZVNamedFunction *f = functions->named_functions; f && f->name; f++) {
        int slot = slotByName(f->name);
        if (slot < 0)
            return 1;
        slots[slot] = f->fn;
        own++;
    }
    selfDispatch(&self.dispatch_table);
    std::printf("named functions: %d\n", own);

    ZVContext *ctx = zvStateCreateContext(nullptr, VISUAL_RGB | VISUAL_DEPTH, nullptr);
    if (!ctx)
        return 1;
    zvStateMakeCurrent(ctx);
    zvStateLineWidth(2.5f);
    zvStateLineWidth(-1.0f);  // rejected
    GLenum error = zvStateGetError();
    std::printf("line width %.1f, error 0x%x\n", ctx->line.width, error);
    bool ok = ctx->line.width == 2.5f && error == GL_INVALID_VALUE;
    zvStateMakeCurrent(nullptr);
    zvStateDestroyContext(ctx);
    cleanup();
    std::printf("%s\n", ok ? "consumer: ok" : "consumer: FAILED");
    return ok ? 0 : 1;
}
