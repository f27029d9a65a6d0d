// The plug-in interface between the loader and a stage: the loader's stage
// record, the named-function table, the option records, and the exported
// dispatch-table utilities.
#pragma once

#include "zv_common.h"
#include "zv_dispatch.h"

// One entry of a stage's named-function table; the table ends with {0, 0}.
struct ZVNamedFunction {
    const char *name;
    void (*fn)(void);
};

// What a stage's init function returns.
struct ZVPluginFunctions {
    int reserved0;
    int reserved1;
    ZVNamedFunction *named_functions;
};

#define ZV_ENUM 4

// One option of a stage; a record whose name is null ends the list.
struct ZVPluginOption {
    const char *name;
    intptr_t type;
    intptr_t numValues;
    const char *defaultValue;
    const char *choices;
    const char *min;
    const char *max;
    void (*setter)(void *stagePrivate, const char *value);
};

// The loader's record of a loaded stage. This library reads only the stage
// it inherits from and the stage's own, embedded dispatch table.
struct SPU {
    void *loaderWords0[4];
    SPU *superSPU;
    void *loaderWords5[7];
    ZVDispatchTable dispatch_table;
};

typedef ZVPluginFunctions *(*ZVSPUInitFunc)(int id, SPU *child, SPU *self);
typedef void (*ZVSPUSelfDispatchFunc)(ZVDispatchTable *table);
typedef int (*ZVSPUCleanupFunc)(void);
typedef int (*ZVSPULoadFunc)(char **name, char **superName, ZVSPUInitFunc *init, ZVSPUSelfDispatchFunc *self,
                             ZVSPUCleanupFunc *cleanup, ZVPluginOption **options, int *flags);

ZV_EXPORT int SPULoad(char **name, char **superName, ZVSPUInitFunc *init, ZVSPUSelfDispatchFunc *self,
                      ZVSPUCleanupFunc *cleanup, ZVPluginOption **options, int *flags);

static_assert(sizeof(ZVNamedFunction) == 2 * sizeof(void *));
static_assert(sizeof(ZVPluginFunctions) == 2 * sizeof(int) + sizeof(void *));
static_assert(offsetof(ZVPluginFunctions, named_functions) == 8);
static_assert(sizeof(ZVPluginOption) == 8 * sizeof(void *));
static_assert(offsetof(ZVPluginOption, defaultValue) == 3 * sizeof(void *));
static_assert(offsetof(ZVPluginOption, choices) == 4 * sizeof(void *));
static_assert(offsetof(ZVPluginOption, setter) == 7 * sizeof(void *));
static_assert(offsetof(SPU, superSPU) == 4 * sizeof(void *));
static_assert(offsetof(SPU, dispatch_table) == 12 * sizeof(void *));

// In bytes, at each width.
#if UINTPTR_MAX == 0xffffffffu
static_assert(sizeof(ZVNamedFunction) == 8);
static_assert(sizeof(ZVPluginFunctions) == 12);
static_assert(sizeof(ZVPluginOption) == 32);
static_assert(offsetof(ZVPluginOption, type) == 4 && offsetof(ZVPluginOption, setter) == 28);
static_assert(offsetof(SPU, superSPU) == 16);     // the fifth word
static_assert(offsetof(SPU, dispatch_table) == 48); // from the thirteenth word on
static_assert(sizeof(SPU) == 48 + 2840);
#else
static_assert(sizeof(ZVPluginFunctions) == 16);
static_assert(sizeof(ZVPluginOption) == 64);
static_assert(offsetof(SPU, superSPU) == 32);
static_assert(offsetof(SPU, dispatch_table) == 96);
#endif

ZV_EXPORT void zvSPUInitDispatchTable(ZVDispatchTable *table);
ZV_EXPORT void zvSPUCopyDispatchTable(ZVDispatchTable *dst, ZVDispatchTable *src);
ZV_EXPORT void zvSPUSetDefaultParams(void *stagePrivate, ZVPluginOption *options);
ZV_EXPORT int zvSPUGetEnumIndex(ZVPluginOption *options, const char *optName, const char *value);
