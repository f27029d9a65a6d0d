// The array stage: its global record, the context table and the entry
// points of its named-function table.
#pragma once

#include "zv_spu.h"
#include "zv_state.h"

#define ARRAY_SPU_MAX_CONTEXTS 512

struct ArrayContextInfo {
    ZVContext *stateContext;
    GLint childContextId;
};

struct ArraySPU {
    int id;
    int hasChild;
    ZVContext *defaultCtx;
    ZVDispatchTable self;
    ZVDispatchTable child;
    ZVDispatchTable super;
    int numContexts;
    ArrayContextInfo context[ARRAY_SPU_MAX_CONTEXTS];
};

extern ArraySPU array_spu;
extern ZVmutex arrayMutex;
extern ZVNamedFunction arrayspu_functions[];
extern ZVPluginOption arraySPUOptions[];

ZVPluginFunctions *arrayspu_Init(int id, SPU *child, SPU *self);
void arrayspu_SelfDispatch(ZVDispatchTable *table);
int arrayspu_Cleanup(void);
void arrayspuSetupConfig(void);
