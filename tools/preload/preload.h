// The preload library's internal interface: the real system libraries
// behind its exported functions, the loaded array stage, and the state of
// the calling thread's context.
//
// The chain it builds is the framework's loader and head stage in
// miniature: the application's GL calls reach the array stage, whose next
// stage is Mesa (reached through the system's libEGL.so.1 / libGL.so.1),
// and the stage inherits from a passthrough stage that hands every call to
// Mesa.
#pragma once

#include "zv_current_pointers.h"
#include "zv_dispatch.h"

#include <EGL/egl.h>

#include <atomic>
#include <type_traits>

#define PRELOAD_EXPORT extern "C" __attribute__((visibility("default")))

// ---- The real system libraries (preload_symbols.cpp) ----------------------

// The next definition of dlsym after this library (the C library's).
void *preloadRealDlsym(void *handle, const char *name);
// A function of the system's libEGL.so.1 or libGL.so.1, opened on first
// use; null when the library or the function is missing.
void *preloadRealEGL(const char *name);
void *preloadRealGLX(const char *name);
// Mesa's function for a GL name ("glDrawArrays"), through the real
// eglGetProcAddress when the process has libEGL.so.1 loaded, else the real
// glXGetProcAddressARB; null when there is none.
void *preloadMesaProc(const char *glName);
// The preload's own function for an exported name, or null.
void *preloadOwnSymbol(const char *name);
// Mesa's function of the same name as an exported GL function (an index of
// PreloadOwnEntry), fetched once; null when Mesa has none.
void *preloadMesaEntry(int entry);

template <typename Fn>
Fn preloadRealEGLFn(const char *name)
{
    return reinterpret_cast<Fn>(preloadRealEGL(name));
}
template <typename Fn>
Fn preloadRealGLXFn(const char *name)
{
    return reinterpret_cast<Fn>(preloadRealGLX(name));
}

// ---- The stage (preload_chain.cpp) -----------------------------------------

// Loads the stage and builds the chain on first call: SPULoad, init with the
// Mesa table as the next stage and the passthrough stage as the inherited
// one, then the stage's own table handed to its self-dispatch function.
// Null (after one message on standard error) when the stage cannot be
// loaded; later calls give the same answer without trying again.
ZVDispatchTable *preloadStage();
// The stage's table once preloadStage succeeded.
extern ZVDispatchTable *g_preloadStageTable;

// The id the next stage's CreateContext hands back: the preload sets it
// just before it calls the stage's CreateContext.
extern thread_local GLint t_preloadPendingId;

// What the summary line reports.
struct PreloadCounters {
    std::atomic<unsigned long long> drawsConverted{0};  // Begin calls from the stage
    std::atomic<unsigned long long> drawsAsIs{0};       // draw calls handed to Mesa as they are
    std::atomic<unsigned long long> verticesSent{0};    // vertex calls from the stage
    std::atomic<unsigned long long> contextsSeen{0};    // contexts made current
    std::atomic<unsigned long long> contextsStaged{0};  // of those, mirrored by the stage
    std::atomic<unsigned long long> roundTrips{0};      // round trips made (ARRAYSPU_ROUNDTRIP)
    std::atomic<unsigned long long> roundTripCalls{0};  // GL calls they sent
    std::atomic<unsigned long long> roundTripContextsLeft{0};  // contexts that left the mode
    std::atomic<unsigned long long> roundTripErrors{0};        // GL errors the round trips' calls raised
};
extern PreloadCounters g_preloadCounters;

// ---- Contexts (preload_context.cpp) ----------------------------------------

// Whether the calling thread's current context runs through the stage.
extern thread_local bool t_preloadStaged;

// Records a context the application created, with the context it shares
// objects with (null for none).
void preloadContextCreated(void *context, void *share);
// After the application's make-current succeeded: `context` (null for none)
// is now current on the calling thread.
void preloadContextCurrent(void *context);
// After the application destroyed a context.
void preloadContextDestroyed(void *context);

// ---- Which draws the stage converts (preload_draws.cpp) ---------------------

// What the preload knows of a staged context beyond the stage's own state.
struct PreloadDrawState {
    bool vaoBound;            // a vertex array object other than 0 is bound
    bool primitiveRestart;    // GL_PRIMITIVE_RESTART(_FIXED_INDEX) enabled
    uint32_t divergedArrays;  // arrays (storage positions) whose last pointer call the tracker refused
};
// The calling thread's current context's, or null when it has none.
PreloadDrawState *preloadDrawState();

// The state tracker's current context and error latch, from the stage.
struct ZVContext;
extern ZVContext *(*g_preloadTrackerCurrent)(void);
extern GLenum(ZVAPIENTRY *g_preloadTrackerGetError)(void);
// A state-tracker context mirrors Mesa's current context: it takes the
// extension text Mesa reports, so that the two refuse the same calls.
void preloadTrackerMirrorExtensions(ZVContext *ctx);

// Around a pointer call that went to the stage: the state tracker's verdict
// on it marks or clears the arrays it names.
void preloadArrayCallStart();
void preloadArrayCallDone(int slot, GLuint index);
// A generic attribute array set by a call the stage does not take (integer
// and double attributes): draws with it go to Mesa.
void preloadArrayForMesa(GLuint index);
// A buffer whose contents Mesa writes itself (pixel-pack target, or filled
// inside a vertex array object): arrays in it are not converted.
void preloadMesaWritesBuffer(GLuint name);
// After a capability changed in Mesa: keeps the primitive-restart state.
void preloadCapChanged(GLenum cap);
// Whether the stage converts the draw the current context is about to make.
bool preloadDrawFaithful(bool indexed);

// ---- The round-trip mode (preload_roundtrip.cpp) ----------------------------

// Per staged context.
struct PreloadRoundTripState {
    ZVContext *scratch;     // the default-state context it switches to and back from
    ZVContext *audit;       // the context the audit reads Mesa's state into
    GLuint compilingList;   // the display list being compiled, or 0
    GLenum compileMode;     // GL_COMPILE, GL_COMPILE_AND_EXECUTE or 0
    GLenum pendingError;    // the program's own error Mesa held when a round trip began, until the
                            // program reads it
    bool left;              // no more round trips for this context
    GLboolean vertexProgramEnabled;   // GL_VERTEX_PROGRAM_ARB as the program set it
    bool readBackAtEnd;     // a display list ran inside Begin/End: read back after End
    ZVCurrentPointerTable *pointers;  // where the program's attribute calls last put their data
    unsigned char *attribData;        // that data, one call after another
    size_t attribDataUsed;
};
// The calling thread's current context's, or null.
PreloadRoundTripState *preloadRoundTripState();
// Reads ARRAYSPU_ROUNDTRIP and, when set, takes the tracker's functions
// from the loaded stage and installs Mesa as the diff dispatch table.
void preloadRoundTripLoad(void *stageLibrary);
bool preloadRoundTripEnabled();
// Switches Mesa to the scratch context and back, when the mode is on.
void preloadRoundTrip();
// The current context leaves the round-trip mode: Mesa holds state of it
// (client arrays the tracker refused, a vertex array object's) that the
// tracker does not; `why` names that state in the summary line.
void preloadRoundTripLeave(const char *why);
// The line before the summary: the calls the round trips sent, by group
// (empty when the mode is off).
void preloadRoundTripGroups(char *out, size_t size);
// The summary line's round-trip part (empty when the mode is off).
void preloadRoundTripSummary(char *out, size_t size);
// Before UseProgram reaches the stage: a program the tracker does not hold
// takes the context out of the mode.
void preloadRoundTripUseProgram(GLuint program);
// Enable or Disable of cap went to Mesa: the capability boolean follows.
void preloadRoundTripCap(GLenum cap, bool on);
// The context is going: so goes its scratch context.
void preloadRoundTripRetire(PreloadRoundTripState *s);
// The audit (preload_audit.cpp): the tracker's functions it uses.
struct PreloadAuditApi {
    void (*setCurrent)(ZVContext *);
    GLboolean (*enableDiffOnMakeCurrent)(GLboolean);
    void (*queryHWState)(GLuint, GLuint);
};
// Reads Mesa's state with the hardware query into `audit` and compares each
// member it read with ctx's; `calls` is the number of the program's calls
// seen so far. Prints each differing member once.
void preloadAudit(ZVContext *ctx, ZVContext *audit, const PreloadAuditApi &api, unsigned long long calls);
// While a hardware query runs (the audit's, or the read-back after a
// display list): a query Mesa refuses names state it does not have, whose
// member the query leaves as it was and the audit leaves out.
extern thread_local bool t_preloadQuerying;
void preloadAuditRefused(GLenum pname);
// Around a hardware query: Mesa's pack state at its defaults, and back to
// the program's.
void preloadDefaultPacking();
void preloadProgramPacking();
// ", N members audited, D differing".
void preloadAuditSummary(char *out, size_t size);
// Mesa's own functions, one per slot.
const ZVDispatchTable *preloadMesaTable();

// ---- Typed stand-ins ---------------------------------------------------------

// A function of a given type that does nothing and returns a zero value:
// what a slot holds when Mesa has no function for it.
template <typename Fn>
struct PreloadNoop;
template <typename R, typename... A>
struct PreloadNoop<R(ZVAPIENTRY *)(A...)> {
    static R ZVAPIENTRY call(A...)
    {
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
};

template <typename Fn>
Fn preloadMesaEntryFn(int entry)
{
    void *p = preloadMesaEntry(entry);
    return p ? reinterpret_cast<Fn>(p) : &PreloadNoop<Fn>::call;
}

// ---- Adapted GL functions the preload exports (glEnable and glDisable are
// declared by GL/gl.h) ---------------------------------------------------------

PRELOAD_EXPORT void GLAPIENTRY glBindVertexArray(GLuint array);
PRELOAD_EXPORT void GLAPIENTRY glBindVertexArrayAPPLE(GLuint array);
PRELOAD_EXPORT void GLAPIENTRY glDeleteVertexArrays(GLsizei n, const GLuint *arrays);
PRELOAD_EXPORT void GLAPIENTRY glDeleteVertexArraysAPPLE(GLsizei n, const GLuint *arrays);
PRELOAD_EXPORT void GLAPIENTRY glCopyBufferSubData(GLenum readTarget, GLenum writeTarget, GLintptr readOffset,
                                                   GLintptr writeOffset, GLsizeiptr size);
PRELOAD_EXPORT void GLAPIENTRY glVertexAttribIPointer(GLuint index, GLint size, GLenum type, GLsizei stride,
                                                      const void *pointer);
PRELOAD_EXPORT void GLAPIENTRY glVertexAttribIPointerEXT(GLuint index, GLint size, GLenum type, GLsizei stride,
                                                         const void *pointer);
PRELOAD_EXPORT void GLAPIENTRY glVertexAttribLPointer(GLuint index, GLint size, GLenum type, GLsizei stride,
                                                      const void *pointer);
PRELOAD_EXPORT void *GLAPIENTRY glMapBuffer(GLenum target, GLenum access);
PRELOAD_EXPORT void *GLAPIENTRY glMapBufferARB(GLenum target, GLenum access);
PRELOAD_EXPORT GLboolean GLAPIENTRY glUnmapBuffer(GLenum target);
PRELOAD_EXPORT GLboolean GLAPIENTRY glUnmapBufferARB(GLenum target);

// ---- Window-system functions the preload exports ---------------------------
// The GLX ones are declared with the types they have in the system's ABI
// (Display *, XVisualInfo *, GLXFBConfig and GLXContext are pointers,
// GLXDrawable an unsigned long, Bool an int), so that no X11 header is
// needed.

typedef void (*PreloadProc)(void);
PRELOAD_EXPORT void *glXCreateContext(void *dpy, void *visual, void *shareList, int direct);
PRELOAD_EXPORT void *glXCreateNewContext(void *dpy, void *config, int renderType, void *shareList, int direct);
PRELOAD_EXPORT void *glXCreateContextAttribsARB(void *dpy, void *config, void *shareContext, int direct,
                                                const int *attribs);
PRELOAD_EXPORT int glXMakeCurrent(void *dpy, unsigned long drawable, void *context);
PRELOAD_EXPORT int glXMakeContextCurrent(void *dpy, unsigned long draw, unsigned long read, void *context);
PRELOAD_EXPORT int glXMakeCurrentReadSGI(void *dpy, unsigned long draw, unsigned long read, void *context);
PRELOAD_EXPORT void glXDestroyContext(void *dpy, void *context);
PRELOAD_EXPORT PreloadProc glXGetProcAddress(const GLubyte *name);
PRELOAD_EXPORT PreloadProc glXGetProcAddressARB(const GLubyte *name);
