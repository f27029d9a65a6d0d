// The preload library's exported GL functions and the three ways a program
// finds a function: by symbol (the exports below come before the system's
// libraries), by glXGetProcAddress / eglGetProcAddress, and by dlsym (which
// this library defines too). All three hand out the preload's functions for
// the names it exports, and the system's for every other name.
#include "preload.h"
#include "preload_entries.h"

#include <dlfcn.h>

#include <type_traits>


// ---------------------------------------------------------------------------
// Mesa's function behind each exported GL name, fetched on first use: the
// call a thread makes when its context does not run through the stage.

namespace {

constexpr const char *kOwnNames[PRELOAD_OWN_COUNT] = {
#define PRELOAD_GL_NAME(glName, ...) #glName,
    PRELOAD_GL_ENTRIES(PRELOAD_GL_NAME) PRELOAD_ADAPTED_ENTRIES(PRELOAD_GL_NAME)
        PRELOAD_ROUNDTRIP_ENTRIES(PRELOAD_GL_NAME) PRELOAD_WS_ENTRIES(PRELOAD_GL_NAME)
#undef PRELOAD_GL_NAME
};

std::atomic<void *> g_mesaEntries[PRELOAD_OWN_GL_COUNT];

// The draws that go to Mesa instead of the stage: those GL rejects (a
// negative count, an unknown index type, a range that ends before it
// starts: Mesa records the error and draws nothing, where the stage would
// log the fault and carry on), and those of primitive modes past GL_POLYGON
// (adjacency, patches), which only Mesa can draw, or reject.
bool badMode(GLenum mode)
{
    return mode > GL_POLYGON;
}
bool badIndexType(GLenum type)
{
    return type != GL_UNSIGNED_BYTE && type != GL_UNSIGNED_SHORT && type != GL_UNSIGNED_INT;
}
bool anyNegative(const GLsizei *counts, GLsizei n)
{
    for (GLsizei i = 0; i < n; i++)
        if (counts[i] < 0)
            return true;
    return false;
}
bool forMesaDrawArrays(GLenum mode, GLint, GLsizei count)
{
    return badMode(mode) || count < 0;
}
bool forMesaDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid *)
{
    return badMode(mode) || count < 0 || badIndexType(type);
}
bool forMesaDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const GLvoid *)
{
    return end < start || forMesaDrawElements(mode, count, type, nullptr);
}
bool forMesaMultiDrawArrays(GLenum mode, const GLint *, const GLsizei *count, GLsizei primcount)
{
    return badMode(mode) || primcount < 0 || anyNegative(count, primcount);
}
bool forMesaMultiDrawElements(GLenum mode, const GLsizei *count, GLenum type, const void *const *, GLsizei primcount)
{
    return badMode(mode) || primcount < 0 || badIndexType(type) || anyNegative(count, primcount);
}

// Whether a draw is indexed, by its form.
constexpr bool kIndexedDrawArrays = false;
constexpr bool kIndexedMultiDrawArrays = false;
constexpr bool kIndexedDrawElements = true;
constexpr bool kIndexedDrawRangeElements = true;
constexpr bool kIndexedMultiDrawElements = true;

// The generic attribute index of a pointer call (its first argument), for
// the forms that have one.
template <typename T, typename... Rest>
GLuint firstIndex(T first, Rest...)
{
    if constexpr (std::is_integral_v<T>)
        return static_cast<GLuint>(first);
    else
        return 0;
}

// A buffer call with its target first: Mesa alone takes it when the target
// is the element array and a vertex array object (which holds that binding)
// is bound; what it writes there then is Mesa's alone. A buffer bound for
// pixel packing is one Mesa writes into.
template <int slot, typename... Rest>
bool bufferForMesa(GLenum target, Rest... rest)
{
    if (slot == ZV_SLOT_BindBufferARB && target == GL_PIXEL_PACK_BUFFER)
        preloadMesaWritesBuffer(firstIndex(rest...));
    PreloadDrawState *d = preloadDrawState();
    if (!d || !d->vaoBound || target != GL_ELEMENT_ARRAY_BUFFER)
        return false;
    if (slot != ZV_SLOT_BindBufferARB) {
        GLint bound = 0;
        reinterpret_cast<decltype(&glGetIntegerv)>(preloadMesaProc("glGetIntegerv"))(
            GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
        preloadMesaWritesBuffer(static_cast<GLuint>(bound));
    }
    return true;
}

bool vaoBound()
{
    PreloadDrawState *d = preloadDrawState();
    return d && d->vaoBound;
}

}  // namespace

void *preloadMesaEntry(int entry)
{
    void *p = g_mesaEntries[entry].load(std::memory_order_acquire);
    if (!p) {
        p = preloadMesaProc(kOwnNames[entry]);
        if (p)
            g_mesaEntries[entry].store(p, std::memory_order_release);
    }
    return p;
}

// ---------------------------------------------------------------------------
// The exported GL functions. A thread whose current context runs through the
// stage takes the entry's route; any other thread calls Mesa's function of
// the same name.

#define PRELOAD_ROUTE_Stage(glName, Slot, Form, args, stageArgs) \
    return g_preloadStageTable->Slot stageArgs;
#define PRELOAD_ROUTE_Draw(glName, Slot, Form, args, stageArgs)                   \
    preloadRoundTrip();                                                            \
    if (forMesa##Form args)                                                        \
        return mesa args;                                                          \
    if (!preloadDrawFaithful(kIndexed##Form)) {                                    \
        g_preloadCounters.drawsAsIs.fetch_add(1, std::memory_order_relaxed);       \
        return mesa args;                                                          \
    }                                                                              \
    return g_preloadStageTable->Slot stageArgs;
#define PRELOAD_ROUTE_Element(glName, Slot, Form, args, stageArgs) \
    if (!preloadDrawFaithful(true))                                 \
        return mesa args;                                           \
    return g_preloadStageTable->Slot stageArgs;
#define PRELOAD_ROUTE_Shadow(glName, Slot, Form, args, stageArgs) \
    mesa args;                                                     \
    return g_preloadStageTable->Slot stageArgs;
#define PRELOAD_ROUTE_Array(glName, Slot, Form, args, stageArgs) \
    if (vaoBound())                                               \
        return mesa args;                                         \
    preloadArrayCallStart();                                      \
    g_preloadStageTable->Slot stageArgs;                          \
    preloadArrayCallDone(ZV_SLOT_##Slot, firstIndex args);
#define PRELOAD_ROUTE_ArrayShadow(glName, Slot, Form, args, stageArgs) \
    mesa args;                                                          \
    if (vaoBound())                                                     \
        return;                                                         \
    preloadArrayCallStart();                                            \
    g_preloadStageTable->Slot stageArgs;                                \
    preloadArrayCallDone(ZV_SLOT_##Slot, firstIndex args);
#define PRELOAD_ROUTE_Client(glName, Slot, Form, args, stageArgs) \
    if (vaoBound())                                                \
        return mesa args;                                          \
    return g_preloadStageTable->Slot stageArgs;
#define PRELOAD_ROUTE_ClientCap(glName, Slot, Form, args, stageArgs) \
    if (vaoBound())                                                   \
        mesa args;                                                    \
    else                                                              \
        g_preloadStageTable->Slot stageArgs;                          \
    preloadCapChanged args;
#define PRELOAD_ROUTE_ClientShadow(glName, Slot, Form, args, stageArgs) \
    mesa args;                                                           \
    if (vaoBound())                                                      \
        return;                                                          \
    return g_preloadStageTable->Slot stageArgs;
#define PRELOAD_ROUTE_Buffer(glName, Slot, Form, args, stageArgs) \
    if (bufferForMesa<ZV_SLOT_##Slot> args)                         \
        return mesa args;                                          \
    return g_preloadStageTable->Slot stageArgs;
#define PRELOAD_ROUTE_Mesa(glName, Slot, Form, args, stageArgs) return mesa args;
#define PRELOAD_ROUTE_Program(glName, Slot, Form, args, stageArgs) \
    preloadRoundTripUseProgram args;                                \
    return g_preloadStageTable->Slot stageArgs;

#define PRELOAD_DEFINE_GL(glName, Slot, Form, Route) PRELOAD_DEFINE_GL_(glName, Slot, Form, Route, PRELOAD_FORM_##Form)
#define PRELOAD_DEFINE_GL_(glName, Slot, Form, Route, ...) PRELOAD_DEFINE_GL__(glName, Slot, Form, Route, __VA_ARGS__)
#define PRELOAD_DEFINE_GL__(glName, Slot, Form, Route, ret, params, args, stageArgs) \
    PRELOAD_EXPORT ret GLAPIENTRY glName params                                      \
    {                                                                                \
        auto mesa = preloadMesaEntryFn<ret(GLAPIENTRY *) params>(PRELOAD_OWN_##glName); \
        if (!t_preloadStaged)                                                        \
            return mesa args;                                                        \
        PRELOAD_ROUTE_##Route(glName, Slot, Form, args, stageArgs)                   \
    }
PRELOAD_GL_ENTRIES(PRELOAD_DEFINE_GL)
#undef PRELOAD_DEFINE_GL
#undef PRELOAD_DEFINE_GL_
#undef PRELOAD_DEFINE_GL__
#undef PRELOAD_ROUTE_Stage
#undef PRELOAD_ROUTE_Program
#undef PRELOAD_ROUTE_Draw
#undef PRELOAD_ROUTE_Shadow
#undef PRELOAD_ROUTE_Element
#undef PRELOAD_ROUTE_Array
#undef PRELOAD_ROUTE_ArrayShadow
#undef PRELOAD_ROUTE_Client
#undef PRELOAD_ROUTE_ClientShadow
#undef PRELOAD_ROUTE_ClientCap
#undef PRELOAD_ROUTE_Buffer
#undef PRELOAD_ROUTE_Mesa

// ---------------------------------------------------------------------------
// Name lookup. dlsym may be called before this library's constructors have
// run, and from a sanitizer runtime before its own set-up is done: the path
// it takes reads only constant data, calls nothing but dlvsym and is not
// instrumented.

#define PRELOAD_UNINSTRUMENTED __attribute__((no_sanitize("address", "undefined", "thread")))

namespace {

PRELOAD_UNINSTRUMENTED bool sameName(const char *a, const char *b)
{
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

PRELOAD_UNINSTRUMENTED void *ownAddress(int entry)
{
    switch (entry) {
#define PRELOAD_ADDRESS(name, ...) \
    case PRELOAD_OWN_##name: return reinterpret_cast<void *>(&name);
        PRELOAD_GL_ENTRIES(PRELOAD_ADDRESS)
        PRELOAD_ADAPTED_ENTRIES(PRELOAD_ADDRESS)
        PRELOAD_ROUNDTRIP_ENTRIES(PRELOAD_ADDRESS)
        PRELOAD_WS_ENTRIES(PRELOAD_ADDRESS)
#undef PRELOAD_ADDRESS
    default: return nullptr;
    }
}

}  // namespace

PRELOAD_UNINSTRUMENTED void *preloadOwnSymbol(const char *name)
{
    // Every exported name starts with "gl" or "egl".
    if (!name || (name[0] != 'g' && name[0] != 'e'))
        return nullptr;
    for (int i = 0; i < PRELOAD_OWN_COUNT; i++)
        if (sameName(name, kOwnNames[i]))
            return ownAddress(i);
    return nullptr;
}

// ---------------------------------------------------------------------------
// dlsym. A lookup of one of the preload's names in an object that has the
// name gives the preload's function; every other lookup is the C library's.
// The C library's dlsym answers RTLD_NEXT relative to the object that called
// it, so the preload's dlsym must reach it as a tail jump, with the caller's
// return address still on the stack. On x86-64 that is a few instructions of
// assembly: ask preloadDlsymHook, return its answer when it has one, else
// jump to the real dlsym with the arguments untouched. Elsewhere a plain
// function makes the call; there an RTLD_NEXT lookup is answered relative to
// the preload library.

using DlsymFn = void *(*)(void *, const char *);

extern "C" {
__attribute__((visibility("hidden"))) DlsymFn g_preloadRealDlsym = nullptr;
}

namespace {

PRELOAD_UNINSTRUMENTED DlsymFn realDlsym()
{
    DlsymFn real = __atomic_load_n(&g_preloadRealDlsym, __ATOMIC_ACQUIRE);
    if (!real) {
        void *p = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
        if (!p)
            p = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
        if (!p)
            __builtin_trap();  // no dlsym to hand calls on to
        real = reinterpret_cast<DlsymFn>(p);
        __atomic_store_n(&g_preloadRealDlsym, real, __ATOMIC_RELEASE);
    }
    return real;
}

}  // namespace

// The preload's function when `name` is one of its names and the lookup
// finds the name, else null. Resolves the real dlsym first.
extern "C" __attribute__((visibility("hidden"))) PRELOAD_UNINSTRUMENTED void *preloadDlsymHook(void *handle,
                                                                                              const char *name)
{
    DlsymFn real = realDlsym();
    void *own = preloadOwnSymbol(name);
    return own && real(handle, name) ? own : nullptr;
}

#if defined(__x86_64__)
asm(R"(
    .text
    .globl dlsym
    .type dlsym, @function
    .p2align 4
dlsym:
    .cfi_startproc
    pushq %rdi
    .cfi_adjust_cfa_offset 8
    pushq %rsi
    .cfi_adjust_cfa_offset 8
    subq $8, %rsp
    .cfi_adjust_cfa_offset 8
    call preloadDlsymHook
    addq $8, %rsp
    .cfi_adjust_cfa_offset -8
    popq %rsi
    .cfi_adjust_cfa_offset -8
    popq %rdi
    .cfi_adjust_cfa_offset -8
    testq %rax, %rax
    jnz 1f
    jmpq *g_preloadRealDlsym(%rip)
1:
    ret
    .cfi_endproc
    .size dlsym, .-dlsym
)");
#else
PRELOAD_EXPORT void *dlsym(void *__restrict handle, const char *__restrict name) noexcept
{
    if (void *own = preloadDlsymHook(handle, name))
        return own;
    return g_preloadRealDlsym(handle, name);
}
#endif

void *preloadRealDlsym(void *handle, const char *name)
{
    return realDlsym()(handle, name);
}

// ---------------------------------------------------------------------------
// The system's window-system libraries and Mesa's GL functions.

namespace {

void *systemLibrary(const char *soname)
{
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

void *libEGL()
{
    static void *handle = systemLibrary("libEGL.so.1");
    return handle;
}

void *libGL()
{
    static void *handle = systemLibrary("libGL.so.1");
    return handle;
}

using GetProcFn = void *(*)(const char *);

// The GetProcAddress that leads to Mesa: EGL's when the process already has
// libEGL.so.1, else GLX's, else whichever library can be opened. With the
// system's GL vendor-neutral dispatch both give functions that dispatch to
// the calling thread's current context, whichever window system made it.
GetProcFn chooseGetProc()
{
    if (dlopen("libEGL.so.1", RTLD_NOW | RTLD_NOLOAD))
        if (void *p = preloadRealEGL("eglGetProcAddress"))
            return reinterpret_cast<GetProcFn>(p);
    if (void *p = preloadRealGLX("glXGetProcAddressARB"))
        return reinterpret_cast<GetProcFn>(p);
    return reinterpret_cast<GetProcFn>(preloadRealEGL("eglGetProcAddress"));
}

}  // namespace

void *preloadRealEGL(const char *name)
{
    void *handle = libEGL();
    return handle ? preloadRealDlsym(handle, name) : nullptr;
}

void *preloadRealGLX(const char *name)
{
    void *handle = libGL();
    void *p = handle ? preloadRealDlsym(handle, name) : nullptr;
    if (!p && handle) {
        // Extension functions such as glXCreateContextAttribsARB may have
        // no symbol of their own.
        static auto getProc = reinterpret_cast<GetProcFn>(preloadRealDlsym(handle, "glXGetProcAddressARB"));
        if (getProc)
            p = getProc(name);
    }
    return p;
}

void *preloadMesaProc(const char *glName)
{
    static GetProcFn getProc = chooseGetProc();
    return getProc ? getProc(glName) : nullptr;
}

// ---------------------------------------------------------------------------
// GetProcAddress.

PRELOAD_EXPORT __eglMustCastToProperFunctionPointerType EGLAPIENTRY eglGetProcAddress(const char *name)
{
    if (void *own = preloadOwnSymbol(name))
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(own);
    static auto real = preloadRealEGLFn<decltype(&eglGetProcAddress)>("eglGetProcAddress");
    return real ? real(name) : nullptr;
}

namespace {

PreloadProc glxGetProc(const GLubyte *name)
{
    if (void *own = preloadOwnSymbol(reinterpret_cast<const char *>(name)))
        return reinterpret_cast<PreloadProc>(own);
    static auto real = preloadRealGLXFn<PreloadProc (*)(const GLubyte *)>("glXGetProcAddressARB");
    return real ? real(name) : nullptr;
}

}  // namespace

PRELOAD_EXPORT PreloadProc glXGetProcAddress(const GLubyte *name)
{
    return glxGetProc(name);
}

PRELOAD_EXPORT PreloadProc glXGetProcAddressARB(const GLubyte *name)
{
    return glxGetProc(name);
}
