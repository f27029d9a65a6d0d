// Loads the plug-in the way the framework's loader does and prints what it
// reports: its names, flags, options, named-function table and the default
// limits of a new state-tracker context.
#include "loader_emulation.h"
#include "zv_state.h"

#include <dlfcn.h>

#include <cstdio>

int main(int argc, char **argv)
{
    const std::string fallback = defaultPluginPath(ZV_PLUGIN_PATH, ZV_PLUGIN_FROM_BINDIR);
    const char *path = argc > 1 ? argv[1] : fallback.c_str();
    void *handle = nullptr;
    ZVSPULoadFunc load = openPlugin(path, &handle);
    if (!load)
        return 1;

    ZVDispatchTable next{};  // a next stage that implements nothing
    LoadedStage stage;
    if (!loadStage(&stage, load, &next)) {
        std::fprintf(stderr, "spuinfo: loading %s failed\n", path);
        return 1;
    }
    std::printf("plug-in:      %s\n", path);
    std::printf("name:         %s\n", stage.name.c_str());
    std::printf("inherits:     %s\n", stage.superName.c_str());
    std::printf("flags:        %d\n", stage.flags);
    int options = 0;
    for (ZVPluginOption *o = stage.options; o && o->name; o++)
        options++;
    std::printf("options:      %d\n", options);
    std::printf("entry points: %zu\n", stage.namedFunctions.size());
    for (size_t i = 0; i < stage.namedFunctions.size(); i++)
        std::printf("  %2zu %-30s slot %d\n", i, stage.namedFunctions[i].c_str(),
                    zvDispatchSlotByName(stage.namedFunctions[i].c_str()));

    auto getCurrent = reinterpret_cast<ZVContext *(*)(void)>(dlsym(handle, "zvStateGetCurrent"));
    auto printLimits = reinterpret_cast<void (*)(const ZVLimitsState *)>(dlsym(handle, "zvStateLimitsPrint"));
    if (getCurrent && printLimits && getCurrent()) {
        std::fflush(stdout);
        printLimits(&getCurrent()->limits);
    }
    return 0;
}
