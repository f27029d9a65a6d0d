/*
 * Builds a chain of stage records around one plug-in and hands the plug-in its finished table.
 * loadStage asks the SPULoad function for the entry points, fills the next stage's and the
 * passthrough tables, runs init, then lays the reported functions over a copy of the passthrough
 * table. The tables come before init because init receives the child and self records, and self
 * points to super. openPlugin finds SPULoad in a shared object, and defaultPluginPath picks the
 * object to open.
 */
#include "loader_emulation.h"

#include "copy_list.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include <cstdio>
#include <cstring>

// The loader copies slots plainly; the copy bookkeeping is the stage's own.
static void copySlots(ZVDispatchTable *dst, const ZVDispatchTable *src)
{
    std::memcpy(zvDispatchSlots(dst), zvDispatchSlots(const_cast<ZVDispatchTable *>(src)),
                sizeof(void (*)(void)) * ZV_SLOT_COUNT);
}

LoadedStage::~LoadedStage()
{
    zvtestFreeCopies(&child.dispatch_table);
    zvtestFreeCopies(&super.dispatch_table);
    zvtestFreeCopies(&self.dispatch_table);
}

bool loadStage(LoadedStage *stage, ZVSPULoadFunc spuLoad, const ZVDispatchTable *next, int id)
{
    char *name = nullptr;
    char *superName = nullptr;
    if (!spuLoad || spuLoad(&name, &superName, &stage->init, &stage->selfDispatch, &stage->cleanup,
                            &stage->options, &stage->flags) != 1)
        return false;
    stage->name = name ? name : "";
    stage->superName = superName ? superName : "";

    if (next)
        copySlots(&stage->child.dispatch_table, next);
    // The passthrough stage implements every entry point by calling the next
    // stage's.
    copySlots(&stage->super.dispatch_table, &stage->child.dispatch_table);
    stage->self.superSPU = &stage->super;

    stage->functions = stage->init(id, next ? &stage->child : nullptr, &stage->self);
    if (!stage->functions)
        return false;

    // Starting from the inherited slots lets an entry point the stage does not name still reach
    // the next stage.
    copySlots(&stage->self.dispatch_table, &stage->super.dispatch_table);
    auto **slots = zvDispatchSlots(&stage->self.dispatch_table);
    stage->ownSlots = 0;
    for (ZVNamedFunction *f = stage->functions->named_functions; f && f->name; f++) {
        stage->namedFunctions.push_back(f->name);
        int slot = zvDispatchSlotByName(f->name);
        if (slot < 0) {
            std::fprintf(stderr, "loader: no slot for %s\n", f->name);
            return false;
        }
        slots[slot] = f->fn;
        stage->ownSlots++;
    }
    stage->selfDispatch(&stage->self.dispatch_table);
    return true;
}

ZVSPULoadFunc openPlugin(const char *path, void **handle)
{
    *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!*handle) {
        std::fprintf(stderr, "loader: %s\n", dlerror());
        return nullptr;
    }
    auto fn = reinterpret_cast<ZVSPULoadFunc>(dlsym(*handle, "SPULoad"));
    if (!fn)
        std::fprintf(stderr, "loader: %s has no SPULoad\n", path);
    return fn;
}

std::string defaultPluginPath(const char *builtPath, const char *fromBinDir)
{
    char exe[PATH_MAX];
    // readlink writes no terminator, so n bounds the string. A failed call gives -1 and falls
    // through to builtPath.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string path(exe, static_cast<size_t>(n));
        // Keeps the folder and its slash: "/opt/bin/tool" becomes "/opt/bin/", ready for the
        // relative path.
        path.erase(path.rfind('/') + 1);
        path += fromBinDir;
        if (access(path.c_str(), R_OK) == 0)
            return path;
    }
    return builtPath;
}
