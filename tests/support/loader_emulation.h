// A loader in miniature: builds the chain {array stage -> next stage} with
// the passthrough stage the array stage inherits from, as the framework's
// loader does, from a plug-in's SPULoad.
#pragma once

#include "zv_spu.h"

#include <string>
#include <vector>

struct LoadedStage {
    LoadedStage() = default;
    LoadedStage(const LoadedStage &) = delete;
    LoadedStage &operator=(const LoadedStage &) = delete;
    // Frees the copy-list nodes the stage hung on the loader's tables.
    ~LoadedStage();

    std::string name;
    std::string superName;
    ZVSPUInitFunc init = nullptr;
    ZVSPUSelfDispatchFunc selfDispatch = nullptr;
    ZVSPUCleanupFunc cleanup = nullptr;
    ZVPluginOption *options = nullptr;
    int flags = -1;
    ZVPluginFunctions *functions = nullptr;

    // The loader's records: the next stage, the inherited passthrough stage
    // (which hands every call to the next stage) and the stage itself.
    SPU child{};
    SPU super{};
    SPU self{};

    // The named functions the stage reported, in its order.
    std::vector<std::string> namedFunctions;
    // Slots the stage's table took from its named functions.
    int ownSlots = 0;
};

// Loads a stage: SPULoad, init with the next stage's table, then the stage's
// own table (its named functions over the inherited stage's) handed to its
// self-dispatch function. next may be null (a chain without a next stage).
// Returns false when SPULoad fails or a named function has no slot.
bool loadStage(LoadedStage *stage, ZVSPULoadFunc spuLoad, const ZVDispatchTable *next, int id = 0);

// The plug-in a tool loads by default: once installed, the one in the
// library folder beside its own binary folder (`fromBinDir` is that
// library's path relative to the binary folder); else the one it was built
// with.
std::string defaultPluginPath(const char *builtPath, const char *fromBinDir);

// SPULoad from a shared object opened with dlopen; null (with a message on
// stderr) when it cannot be loaded.
ZVSPULoadFunc openPlugin(const char *path, void **handle);
