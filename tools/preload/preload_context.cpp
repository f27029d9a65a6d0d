// The application's contexts and the stage's. The window system's context
// calls are wrapped: each wrapper calls the real function first and, when it
// succeeded, tells the stage (CreateContext, MakeCurrent, DestroyContext on
// the stage's table). The stage's next stage does nothing in those calls,
// so the real eglMakeCurrent / glXMakeCurrent runs once, from the wrapper.
//
// A context joins the stage the first time it is made current: then the
// preload asks the context itself what it is. A desktop GL context of the
// compatibility profile (or of a version without profiles) is mirrored by
// the stage; an OpenGL ES context, a core-profile or forward-compatible one
// has no immediate mode to convert into and stays with Mesa, as does every
// context when the stage cannot be loaded.
//
// A context destroyed while it is current somewhere stays usable until it is
// released, as EGL and GLX have it; the stage's context goes at that point.
#include "preload.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

enum class Route : uint8_t {
    Unprobed,  // not yet made current
    Staged,    // mirrored by the stage
    Direct,    // its calls go to Mesa
};

struct ContextRecord {
    void *native;  // the EGLContext or GLXContext; null when the record is free
    void *share;   // the context it shares objects with, or null
    GLint id;      // the stage's id, when staged
    Route route;
    int currentOn;   // threads it is current on
    bool destroyed;  // destroyed by the application, still current somewhere
    PreloadDrawState draw;
    PreloadRoundTripState roundTrip;
};

// Contexts beyond the table's size are not tracked and go to Mesa.
constexpr int kMaxContexts = 1024;

std::mutex g_lock;  // guards the records and the stage's context calls
ContextRecord g_records[kMaxContexts];
GLint g_nextId = 1;

thread_local ContextRecord *t_current = nullptr;

ContextRecord *findRecord(void *native)
{
    for (ContextRecord &r : g_records)
        if (r.native == native)
            return &r;
    return nullptr;
}

ContextRecord *addRecord(void *native, void *share)
{
    ContextRecord *r = findRecord(nullptr);
    if (r)
        *r = ContextRecord{native, share, 0, Route::Unprobed, 0, false, {}, {}};
    return r;
}

template <typename Fn>
Fn mesa(const char *name)
{
    return reinterpret_cast<Fn>(preloadMesaProc(name));
}

bool hasExtension(const char *name)
{
    auto getIntegerv = mesa<decltype(&glGetIntegerv)>("glGetIntegerv");
    auto getStringi = mesa<PFNGLGETSTRINGIPROC>("glGetStringi");
    if (!getIntegerv || !getStringi)
        return false;
    GLint count = 0;
    getIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; i++) {
        const GLubyte *ext = getStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (ext && std::strcmp(reinterpret_cast<const char *>(ext), name) == 0)
            return true;
    }
    return false;
}

// What the context current on this thread is, read from the context.
Route probeCurrent()
{
    auto getString = mesa<decltype(&glGetString)>("glGetString");
    auto getIntegerv = mesa<decltype(&glGetIntegerv)>("glGetIntegerv");
    if (!getString || !getIntegerv)
        return Route::Direct;
    const char *version = reinterpret_cast<const char *>(getString(GL_VERSION));
    int major = 0, minor = 0;
    if (!version || std::strncmp(version, "OpenGL ES", 9) == 0 || std::sscanf(version, "%d.%d", &major, &minor) != 2)
        return Route::Direct;
    if (major > 3 || (major == 3 && minor >= 2)) {
        GLint mask = 0;
        getIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        return (mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) ? Route::Staged : Route::Direct;
    }
    if (major == 3) {
        GLint flags = 0;
        getIntegerv(GL_CONTEXT_FLAGS, &flags);
        if (flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT)
            return Route::Direct;
        if (minor == 1 && !hasExtension("GL_ARB_compatibility"))
            return Route::Direct;
    }
    return Route::Staged;
}

// Decides the route of a context made current for the first time on this
// thread and, for a staged one, creates the stage's context.
void join(ContextRecord *r)
{
    g_preloadCounters.contextsSeen.fetch_add(1, std::memory_order_relaxed);
    r->route = probeCurrent();
    if (r->route != Route::Staged)
        return;
    ZVDispatchTable *stage = preloadStage();
    if (!stage) {
        r->route = Route::Direct;
        return;
    }
    ContextRecord *share = r->share ? findRecord(r->share) : nullptr;
    t_preloadPendingId = g_nextId++;
    r->id = stage->CreateContext(nullptr, 0, share && share->route == Route::Staged ? share->id : 0);
    if (r->id == 0) {
        // The stage refused it (its table is full).
        r->route = Route::Direct;
        return;
    }
    g_preloadCounters.contextsStaged.fetch_add(1, std::memory_order_relaxed);
}

// The application's context is gone and current nowhere: so goes the
// stage's.
void retire(ContextRecord *r)
{
    preloadRoundTripRetire(&r->roundTrip);
    if (r->route == Route::Staged && g_preloadStageTable)
        g_preloadStageTable->DestroyContext(r->id);
    *r = ContextRecord{};
}

}  // namespace

void preloadContextCreated(void *context, void *share)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (ContextRecord *r = findRecord(context)) {
        // The window system gave the handle out again: the context it named
        // went by a call the preload did not see.
        if (r->currentOn == 0)
            retire(r);
        else
            return;
    }
    addRecord(context, share);
}

void preloadContextCurrent(void *context)
{
    std::lock_guard<std::mutex> guard(g_lock);
    ContextRecord *previous = t_current;
    ContextRecord *next = nullptr;
    if (context) {
        next = findRecord(context);
        if (!next)
            next = addRecord(context, nullptr);  // made by a call the preload did not see
    }
    if (next == previous)
        return;
    bool joined = false;
    if (next) {
        if (next->route == Route::Unprobed) {
            join(next);
            joined = true;
        }
        next->currentOn++;
    }
    t_current = next;
    t_preloadStaged = next && next->route == Route::Staged;
    if (g_preloadStageTable)
        g_preloadStageTable->MakeCurrent(0, 0, t_preloadStaged ? next->id : 0);
    // The stage's new context mirrors this one: Mesa's extensions are its own.
    if (joined && t_preloadStaged && g_preloadTrackerCurrent)
        preloadTrackerMirrorExtensions(g_preloadTrackerCurrent());
    if (previous) {
        previous->currentOn--;
        if (previous->destroyed && previous->currentOn == 0)
            retire(previous);
    }
}

void preloadContextDestroyed(void *context)
{
    std::lock_guard<std::mutex> guard(g_lock);
    ContextRecord *r = context ? findRecord(context) : nullptr;
    if (!r)
        return;
    if (r->currentOn > 0)
        r->destroyed = true;
    else
        retire(r);
}

thread_local bool t_preloadStaged = false;

PreloadDrawState *preloadDrawState()
{
    return t_current ? &t_current->draw : nullptr;
}

PreloadRoundTripState *preloadRoundTripState()
{
    return t_current ? &t_current->roundTrip : nullptr;
}

// ---------------------------------------------------------------------------
// The wrappers: the real function first, then the registry when it
// succeeded.

namespace {

// The real function of the same name in the system's libEGL.so.1 or
// libGL.so.1, looked up once.
#define PRELOAD_REAL_EGL(name) static const auto real = preloadRealEGLFn<decltype(&name)>(#name)
#define PRELOAD_REAL_GLX(name) static const auto real = preloadRealGLXFn<decltype(&name)>(#name)

template <typename R, typename... A>
R created(R (*real)(A...), void *share, A... a)
{
    R context = real ? real(a...) : R{};
    if (context)
        preloadContextCreated(context, share);
    return context;
}

template <typename R, typename... A>
R madeCurrent(R (*real)(A...), void *context, A... a)
{
    R ok = real ? real(a...) : R{};
    if (ok)
        preloadContextCurrent(context);
    return ok;
}

}  // namespace

PRELOAD_EXPORT EGLContext EGLAPIENTRY eglCreateContext(EGLDisplay dpy, EGLConfig config, EGLContext share,
                                                       const EGLint *attribs)
{
    PRELOAD_REAL_EGL(eglCreateContext);
    return created(real, share, dpy, config, share, attribs);
}

PRELOAD_EXPORT EGLBoolean EGLAPIENTRY eglMakeCurrent(EGLDisplay dpy, EGLSurface draw, EGLSurface read,
                                                     EGLContext context)
{
    PRELOAD_REAL_EGL(eglMakeCurrent);
    return madeCurrent(real, context, dpy, draw, read, context);
}

PRELOAD_EXPORT EGLBoolean EGLAPIENTRY eglReleaseThread(void)
{
    PRELOAD_REAL_EGL(eglReleaseThread);
    return madeCurrent(real, nullptr);
}

PRELOAD_EXPORT EGLBoolean EGLAPIENTRY eglDestroyContext(EGLDisplay dpy, EGLContext context)
{
    PRELOAD_REAL_EGL(eglDestroyContext);
    EGLBoolean ok = real ? real(dpy, context) : EGL_FALSE;
    if (ok)
        preloadContextDestroyed(context);
    return ok;
}

PRELOAD_EXPORT void *glXCreateContext(void *dpy, void *visual, void *shareList, int direct)
{
    PRELOAD_REAL_GLX(glXCreateContext);
    return created(real, shareList, dpy, visual, shareList, direct);
}

PRELOAD_EXPORT void *glXCreateNewContext(void *dpy, void *config, int renderType, void *shareList, int direct)
{
    PRELOAD_REAL_GLX(glXCreateNewContext);
    return created(real, shareList, dpy, config, renderType, shareList, direct);
}

PRELOAD_EXPORT void *glXCreateContextAttribsARB(void *dpy, void *config, void *shareContext, int direct,
                                                const int *attribs)
{
    PRELOAD_REAL_GLX(glXCreateContextAttribsARB);
    return created(real, shareContext, dpy, config, shareContext, direct, attribs);
}

PRELOAD_EXPORT int glXMakeCurrent(void *dpy, unsigned long drawable, void *context)
{
    PRELOAD_REAL_GLX(glXMakeCurrent);
    return madeCurrent(real, context, dpy, drawable, context);
}

PRELOAD_EXPORT int glXMakeContextCurrent(void *dpy, unsigned long draw, unsigned long read, void *context)
{
    PRELOAD_REAL_GLX(glXMakeContextCurrent);
    return madeCurrent(real, context, dpy, draw, read, context);
}

PRELOAD_EXPORT int glXMakeCurrentReadSGI(void *dpy, unsigned long draw, unsigned long read, void *context)
{
    PRELOAD_REAL_GLX(glXMakeCurrentReadSGI);
    return madeCurrent(real, context, dpy, draw, read, context);
}

PRELOAD_EXPORT void glXDestroyContext(void *dpy, void *context)
{
    PRELOAD_REAL_GLX(glXDestroyContext);
    if (!real)
        return;
    real(dpy, context);
    preloadContextDestroyed(context);
}
