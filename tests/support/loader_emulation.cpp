#include "loader_emulation.h"

#include "copy_list.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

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

// The platform's dynamic loading: a library's handle (null on failure, with
// the reason in *why) and one of its symbols.
#ifdef _WIN32
static void *openLibrary(const char *path, std::string *why)
{
    HMODULE module = LoadLibraryA(path);
    if (!module)
        *why = std::string("cannot load ") + path + " (error " + std::to_string(GetLastError()) + ")";
    return module;
}

static void (*librarySymbol(void *handle, const char *name))(void)
{
    return reinterpret_cast<void (*)(void)>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
#else
static void *openLibrary(const char *path, std::string *why)
{
    void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        *why = dlerror();
    return handle;
}

static void (*librarySymbol(void *handle, const char *name))(void)
{
    return reinterpret_cast<void (*)(void)>(dlsym(handle, name));
}
#endif

ZVSPULoadFunc openPlugin(const char *path, void **handle)
{
    std::string why;
    *handle = openLibrary(path, &why);
    if (!*handle) {
        std::fprintf(stderr, "loader: %s\n", why.c_str());
        return nullptr;
    }
    auto fn = reinterpret_cast<ZVSPULoadFunc>(librarySymbol(*handle, "SPULoad"));
    if (!fn)
        std::fprintf(stderr, "loader: %s has no SPULoad\n", path);
    return fn;
}

#ifndef _WIN32
std::string defaultPluginPath(const char *builtPath, const char *fromBinDir)
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string path(exe, static_cast<size_t>(n));
        path.erase(path.rfind('/') + 1);
        path += fromBinDir;
        if (access(path.c_str(), R_OK) == 0)
            return path;
    }
    return builtPath;
}
#endif
