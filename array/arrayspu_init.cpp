// The plug-in entry: what the loader learns from SPULoad, and the stage's
// start-up once the chain is built.
#include "arrayspu.h"

// Fills the stage's one shared record: start-up copies the neighbouring dispatch tables into it,
// then creates a default context and makes it current. The stage's own table arrives separately,
// through arrayspu_SelfDispatch.
ArraySPU array_spu;
ZVmutex arrayMutex;

static ZVPluginFunctions arrayFunctions = {0, 0, arrayspu_functions};

ZVPluginFunctions *arrayspu_Init(int id, SPU *child, SPU *self)
{
    zvInitMutex(&arrayMutex);
    array_spu.id = id;
    array_spu.hasChild = 0;
    // Without a child, the child table is left untouched, so hasChild tells whether it was filled.
    if (child) {
        zvSPUInitDispatchTable(&array_spu.child);
        zvSPUCopyDispatchTable(&array_spu.child, &child->dispatch_table);
        array_spu.hasChild = 1;
    }
    zvSPUInitDispatchTable(&array_spu.super);
    if (self && self->superSPU)
        zvSPUCopyDispatchTable(&array_spu.super, &self->superSPU->dispatch_table);
    arrayspuSetupConfig();

    zvStateInit();
    array_spu.defaultCtx = zvStateCreateContext(nullptr, 0, nullptr);
    if (array_spu.defaultCtx)
        array_spu.defaultCtx->bufferobject.keepData = GL_TRUE;
    zvStateSetCurrent(array_spu.defaultCtx);

    // The default context is held apart in defaultCtx and is not counted here.
    array_spu.numContexts = 0;
    zvMemZero(array_spu.context, sizeof(array_spu.context));
    return &arrayFunctions;
}

// Init does not touch array_spu.self; it is filled here.
void arrayspu_SelfDispatch(ZVDispatchTable *table)
{
    zvSPUInitDispatchTable(&array_spu.self);
    zvSPUCopyDispatchTable(&array_spu.self, table);
}

int arrayspu_Cleanup(void)
{
    return 1;
}

// Only hands out pointers; set-up waits until *init is called. The names are string literals, so
// callers must not write through them.
int SPULoad(char **name, char **superName, ZVSPUInitFunc *init, ZVSPUSelfDispatchFunc *self,
            ZVSPUCleanupFunc *cleanup, ZVPluginOption **options, int *flags)
{
    *name = const_cast<char *>("array");
    *superName = const_cast<char *>("passthrough");
    *init = arrayspu_Init;
    *self = arrayspu_SelfDispatch;
    *cleanup = arrayspu_Cleanup;
    *options = arraySPUOptions;
    *flags = 0;
    return 1;
}
