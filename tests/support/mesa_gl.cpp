// Headless Mesa contexts for tests, the dispatch table filled from them and
// the counting wrapper. See mesa_gl.h.
#include "mesa_gl.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

// The GL functions the harness calls itself, fetched once by name.
#define MESA_GL_FUNCS(X)                                                  \
    X(decltype(&glGetString), GetString)                                  \
    X(PFNGLGETSTRINGIPROC, GetStringi)                                    \
    X(decltype(&glGetIntegerv), GetIntegerv)                              \
    X(decltype(&glGetError), GetError)                                    \
    X(decltype(&glFinish), Finish)                                        \
    X(decltype(&glViewport), Viewport)                                    \
    X(decltype(&glReadPixels), ReadPixels)                                \
    X(decltype(&glPixelStorei), PixelStorei)                              \
    X(decltype(&glReadBuffer), ReadBuffer)                                \
    X(decltype(&glDrawBuffer), DrawBuffer)                                \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                    \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                          \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                    \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                          \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)            \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)          \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                        \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                  \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                        \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)

// One pointer member per entry of MESA_GL_FUNCS. loadFuncs expands the same list, so a function
// added there gets both its member and its lookup: the entry Finish becomes gl.Finish, loaded from
// "glFinish".
struct MesaGLFuncs {
#define MESA_GL_MEMBER(type, name) type name = nullptr;
    MESA_GL_FUNCS(MESA_GL_MEMBER)
#undef MESA_GL_MEMBER
};

namespace {

// The process-wide surfaceless display, shared by every MesaGL. It is
// initialised by the first MesaGL and kept until the process ends: a second
// eglInitialize costs more than the display holds, and terminating it
// unloads the driver, whose remaining static blocks then look like leaks
// from an unknown module.
struct Display {
    // Held by acquireDisplay while it opens the display and fills the pointers. After that first
    // attempt, dpy, error and gl are not written again.
    std::mutex lock;
    EGLDisplay dpy = EGL_NO_DISPLAY;
    std::string error;
    MesaGLFuncs gl;
};

// A function-local static is built on first use, so a MesaGL constructed during static
// initialisation finds it ready.
Display &display() {
    static Display d;
    return d;
}

// The MesaGL last made current on this thread through this class. It is per thread because EGL's
// current context is too; the destructor reads it to give the thread back to the context that was
// current before.
thread_local MesaGL *t_current = nullptr;

// Goes on after a miss and reports failure at the end. The stringised name is glued to "gl", so
// the list holds names without that prefix.
bool loadFuncs(MesaGLFuncs &gl) {
    bool all = true;
#define MESA_GL_LOAD(type, name)                                            \
    gl.name = reinterpret_cast<type>(eglGetProcAddress("gl" #name));        \
    all = all && gl.name != nullptr;
    MESA_GL_FUNCS(MESA_GL_LOAD)
#undef MESA_GL_LOAD
    return all;
}

// Must run straight after the failing call: eglGetError reports the most recent EGL call on the
// thread and resets the code. A result reads like "eglInitialize failed (EGL error 0x3001)".
std::string eglErrorText(const char *what) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04x)", what,
                  static_cast<unsigned>(eglGetError()));
    return buf;
}

EGLDisplay openDisplay(std::string &error) {
    // Both variables must be set before eglInitialize loads the driver, which reads them from the
    // environment. Zero threads makes llvmpipe rasterise in the calling thread, and the second
    // turns off the shader cache on disk. The last argument 0 keeps a value the user has already
    // set.
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "eglGetPlatformDisplayEXT is not available";
        return EGL_NO_DISPLAY;
    }
    // The surfaceless platform needs no window system, so the tests can run on a machine without a
    // display server.
    EGLDisplay dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA,
                                        EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY) {
        error = eglErrorText("eglGetPlatformDisplayEXT(surfaceless)");
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(dpy, &major, &minor)) {
        error = eglErrorText("eglInitialize");
        return EGL_NO_DISPLAY;
    }
    return dpy;
}

// The initialised display, or EGL_NO_DISPLAY with `error` set. A failure
// is kept: later calls report the same error without trying again.
EGLDisplay acquireDisplay(std::string &error) {
    Display &d = display();
    std::lock_guard<std::mutex> guard(d.lock);
    // No display together with an empty error means that nothing has been tried yet. Any failure
    // sets the error, which keeps this branch closed from then on.
    if (d.dpy == EGL_NO_DISPLAY && d.error.empty()) {
        d.dpy = openDisplay(d.error);
        if (d.dpy != EGL_NO_DISPLAY && !loadFuncs(d.gl)) {
            d.error = "a GL function of the harness is missing";
            // eglInitialize has succeeded here, but dpy goes back to EGL_NO_DISPLAY so that
            // callers, who test only the handle, see the failure.
            d.dpy = EGL_NO_DISPLAY;
        }
    }
    error = d.error;
    return d.dpy;
}

// Usable only after acquireDisplay has succeeded; before that the members are null. The calls
// themselves also need a current context on the thread.
const MesaGLFuncs &gl() { return display().gl; }

EGLConfig chooseConfig(EGLDisplay dpy, bool pbuffer) {
    // Surfaceless contexts need no surface bit; ask for pbuffer support
    // first and take any config with the right sizes when there is none.
    for (EGLint surfaceType : {EGLint(EGL_PBUFFER_BIT), EGLint(0)}) {
        // EGL_SURFACE_TYPE is given even when it is 0, because leaving it out would ask for window
        // support, EGL's default. The colour, depth and stencil sizes are minimums.
        const EGLint attribs[] = {
            EGL_SURFACE_TYPE, surfaceType,
            EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
            EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
            EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8,
            EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // eglChooseConfig also succeeds when nothing matches, so the count has to be checked as
        // well.
        if (eglChooseConfig(dpy, attribs, &config, 1, &count) && count > 0)
            return config;
        // A caller who wants a pbuffer cannot use a config without that bit, so the second, looser
        // try is skipped.
        if (pbuffer)
            break;
    }
    return nullptr;
}

}  // namespace

MesaGL::MesaGL() : MesaGL(MesaGLOptions{}) {}

// A failed open does not throw: ok_ is false and error_ holds the reason. Handles created before
// the failure stay in the members, and the destructor releases them.
MesaGL::MesaGL(const MesaGLOptions &options) {
    ok_ = open(options);
}

// Works in a fixed order: display, API, config, context, optional pbuffer, make current, then the
// queries and the framebuffer, which all need the current context. Each failing step sets error_
// and returns at once, leaving the cleanup to the destructor.
bool MesaGL::open(const MesaGLOptions &options) {
    width_ = options.width;
    height_ = options.height;
    if (width_ <= 0 || height_ <= 0) {
        error_ = "framebuffer size must be positive";
        return false;
    }
    EGLDisplay dpy = acquireDisplay(error_);
    if (dpy == EGL_NO_DISPLAY)
        return false;
    // The bound API is per-thread state and decides what kind of context eglCreateContext makes;
    // EGL starts out with OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error_ = eglErrorText("eglBindAPI(EGL_OPENGL_API)");
        return false;
    }
    config_ = chooseConfig(dpy, options.pbuffer);
    if (!config_) {
        error_ = "no RGBA8/depth24/stencil8 EGL config";
        return false;
    }
    EGLContext share = options.share ? options.share->context_ : EGL_NO_CONTEXT;
    const EGLint compat45[] = {
        EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
        EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    context_ = eglCreateContext(dpy, config_, share, compat45);
    // A driver that refuses 4.5 compatibility gets a second chance with default attributes. The
    // version and profile are therefore read back from the context below instead of being assumed.
    if (context_ == EGL_NO_CONTEXT)
        context_ = eglCreateContext(dpy, config_, share, nullptr);
    if (context_ == EGL_NO_CONTEXT) {
        error_ = eglErrorText("eglCreateContext");
        return false;
    }
    if (options.pbuffer) {
        const EGLint attribs[] = {EGL_WIDTH, width_, EGL_HEIGHT, height_, EGL_NONE};
        surface_ = eglCreatePbufferSurface(dpy, config_, attribs);
        if (surface_ == EGL_NO_SURFACE) {
            error_ = eglErrorText("eglCreatePbufferSurface");
            return false;
        }
    }
    // Without a pbuffer the context becomes current with no surface, and drawing goes to the
    // framebuffer object made further down.
    if (!eglMakeCurrent(dpy, surface_, surface_, context_)) {
        error_ = eglErrorText("eglMakeCurrent");
        return false;
    }
    t_current = this;

    const char *ver = reinterpret_cast<const char *>(gl().GetString(GL_VERSION));
    int major = 0, minor = 0;
    if (!ver || std::sscanf(ver, "%d.%d", &major, &minor) != 2) {
        error_ = "GL_VERSION is unreadable";
        return false;
    }
    // Packs the version into one number for comparisons: a string starting with "4.5" gives 45,
    // and "2.1" gives 21.
    version_ = major * 10 + minor;
    GLint mask = 0;
    // The profile mask exists from GL 3.2 on. An older context is not asked, which avoids a GL
    // error, and counts as compatibility.
    if (version_ >= 32)
        gl().GetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    compat_ = version_ < 32 || (mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) != 0;
    GLint count = 0;
    // Count stays 0 if the context refuses this query, which leaves the extension list empty.
    // Names are fetched by index because a core profile has no single extension string.
    gl().GetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const GLubyte *name = gl().GetStringi(GL_EXTENSIONS, GLuint(i));
        if (name)
            extensions_.emplace_back(reinterpret_cast<const char *>(name));
    }
    // hasExtension does a binary search, so the list must be sorted before anything asks it;
    // readPixels is one of the callers.
    std::sort(extensions_.begin(), extensions_.end());

    if (!options.pbuffer && !createFramebuffer())
        return false;
    bindFramebuffer();
    // Takes an error flag the setup may have raised, so that a test's first glError does not
    // report it.
    gl().GetError();
    return true;
}

// Makes one RGBA8 colour buffer and one combined depth and stencil buffer, both of the requested
// size. The names go straight into the members, so the destructor can delete them even when the
// framebuffer turns out incomplete. The framebuffer stays bound on return.
bool MesaGL::createFramebuffer() {
    const MesaGLFuncs &f = gl();
    f.GenRenderbuffers(1, &colorRb_);
    f.BindRenderbuffer(GL_RENDERBUFFER, colorRb_);
    f.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    f.GenRenderbuffers(1, &depthRb_);
    f.BindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    f.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
    // Unbinds only the binding point; the renderbuffer keeps its name and storage and is attached
    // by name below.
    f.BindRenderbuffer(GL_RENDERBUFFER, 0);
    f.GenFramebuffers(1, &fbo_);
    f.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    f.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                              GL_RENDERBUFFER, colorRb_);
    f.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT,
                              GL_RENDERBUFFER, depthRb_);
    GLenum status = f.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "framebuffer incomplete (0x%04x)", status);
        error_ = buf;
        return false;
    }
    // Draw and read buffer selections belong to the bound framebuffer object, so they are set
    // while fbo_ is bound.
    f.DrawBuffer(GL_COLOR_ATTACHMENT0);
    f.ReadBuffer(GL_COLOR_ATTACHMENT0);
    return true;
}

// GL objects go first, as deleting them needs their own context current. The context is then
// released, since EGL postpones destroying one that is still current, and the pbuffer goes last.
MesaGL::~MesaGL() {
    EGLDisplay dpy = display().dpy;
    if (dpy == EGL_NO_DISPLAY)
        return;
    if (context_ != EGL_NO_CONTEXT) {
        // Read before makeCurrent below, which points t_current at this object.
        MesaGL *previous = t_current;
        if ((fbo_ || colorRb_ || depthRb_) && makeCurrent()) {
            // A setup that stopped halfway may leave some of these names 0, which GL ignores on
            // deletion.
            gl().DeleteFramebuffers(1, &fbo_);
            gl().DeleteRenderbuffers(1, &colorRb_);
            gl().DeleteRenderbuffers(1, &depthRb_);
        }
        if (t_current == this || eglGetCurrentContext() == context_) {
            eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            t_current = nullptr;
        }
        eglDestroyContext(dpy, context_);
        // Puts back the context that was current on this thread, so destroying a second MesaGL
        // inside a test leaves the first one usable without another call.
        if (previous && previous != this)
            previous->makeCurrent();
    }
    if (surface_ != EGL_NO_SURFACE)
        eglDestroySurface(dpy, surface_);
}

// Most methods that call GL go through here first, so using a MesaGL may switch the thread's
// context, and the switch stays after the method returns.
bool MesaGL::makeCurrent() {
    if (context_ == EGL_NO_CONTEXT)
        return false;
    // Asks EGL rather than t_current, so a switch made by a direct EGL call is noticed. When the
    // context is already current, the call and the flush it may cause are left out.
    if (eglGetCurrentContext() != context_ &&
        !eglMakeCurrent(display().dpy, surface_, surface_, context_))
        return false;
    t_current = this;
    return true;
}

// Releases whatever context is current on this thread, even one that belongs to another MesaGL.
void MesaGL::releaseCurrent() {
    if (display().dpy != EGL_NO_DISPLAY)
        eglMakeCurrent(display().dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    t_current = nullptr;
}

// In pbuffer mode no framebuffer object is made, and fbo_ 0 selects the pbuffer itself. The
// viewport is set as well, so this undoes a viewport left by a test.
void MesaGL::bindFramebuffer() {
    if (!makeCurrent())
        return;
    gl().BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl().Viewport(0, 0, width_, height_);
}

// Takes the full name with its "gl" prefix, unlike offers. A non-null result does not prove that
// the function exists, as Mesa returns stubs for unknown names.
void *MesaGL::proc(const char *glName) {
    return reinterpret_cast<void *>(eglGetProcAddress(glName));
}

// An empty string stands both for a context that cannot be made current and for a name GL does not
// know; in the second case GL also records an error.
std::string MesaGL::glString(GLenum name) {
    if (!makeCurrent())
        return {};
    const GLubyte *s = gl().GetString(name);
    return s ? reinterpret_cast<const char *>(s) : "";
}

// Joins the names in sorted order with a space after each one, the last included, like the classic
// GL_EXTENSIONS string.
std::string MesaGL::extensionText() const {
    std::string text;
    for (const std::string &name : extensions_)
        text += name + " ";
    return text;
}

// Matches the whole name, case included; a prefix does not count. It reads the list collected by
// open and needs no current context.
bool MesaGL::hasExtension(const char *name) const {
    return std::binary_search(extensions_.begin(), extensions_.end(),
                              std::string(name));
}

GLenum MesaGL::glError() {
    // An error code for a context that cannot be made current makes a test that expects
    // GL_NO_ERROR fail instead of passing unnoticed.
    return makeCurrent() ? gl().GetError() : GLenum(GL_INVALID_OPERATION);
}

void MesaGL::finish() {
    if (makeCurrent())
        gl().Finish();
}

std::vector<uint8_t> MesaGL::readPixels() { return readPixels(0, 0, width_, height_); }

std::vector<uint8_t> MesaGL::readPixels(int x, int y, int w, int h) {
    // Four bytes per pixel, rows packed without gaps, bottom row first. A negative size counts as
    // 0 and gives an empty result. If the context cannot be made current, the result has full size
    // and holds zeros.
    std::vector<uint8_t> out(size_t(std::max(w, 0)) * size_t(std::max(h, 0)) * 4);
    if (out.empty() || !makeCurrent())
        return out;
    const MesaGLFuncs &f = gl();
    // Pack state that would change where or how the pixels land.
    static constexpr GLenum kPack[] = {
        GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST, GL_PACK_ROW_LENGTH,
        GL_PACK_IMAGE_HEIGHT, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS,
        GL_PACK_SKIP_IMAGES, GL_PACK_ALIGNMENT, GL_PACK_INVERT_MESA};
    // GL_PACK_INVERT_MESA must stay last in kPack, because this drops the last entry when the
    // extension is absent: 8 of the 9 are then used. Querying it without the extension would raise
    // a GL error that the test would later see.
    const size_t packCount =
        std::size(kPack) - (hasExtension("GL_MESA_pack_invert") ? 0 : 1);
    GLint saved[std::size(kPack)];
    for (size_t i = 0; i < packCount; ++i) {
        f.GetIntegerv(kPack[i], &saved[i]);
        // Alignment has no 0, and 1 means no padding. An alignment of 8 left by a test would
        // stretch a row of 3 pixels from 12 to 16 bytes and write past the end of out.
        f.PixelStorei(kPack[i], kPack[i] == GL_PACK_ALIGNMENT ? 1 : 0);
    }
    GLint packBuffer = 0, readFbo = 0, readBuffer = 0;
    f.GetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    f.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    // With a pack buffer bound, GL would take out.data() as an offset into that buffer instead of
    // as a memory address.
    f.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    f.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    // The read buffer is stored per framebuffer, so it is read only once fbo_ is bound; earlier it
    // would be the value of the test's own framebuffer.
    f.GetIntegerv(GL_READ_BUFFER, &readBuffer);
    f.ReadBuffer(fbo_ ? GL_COLOR_ATTACHMENT0 : GL_BACK);

    f.ReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());

    // Comes before the rebinding, while fbo_ is still the read framebuffer. The other way round,
    // the saved value would land in the test's framebuffer.
    f.ReadBuffer(GLenum(readBuffer));
    f.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFbo));
    f.BindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer));
    for (size_t i = 0; i < packCount; ++i)
        f.PixelStorei(kPack[i], saved[i]);
    return out;
}

// Packs red into the top byte and alpha into the lowest: the bytes 255, 128, 0, 255 give
// 0xFF8000FF. The vector has four bytes even when the context cannot be made current, and the
// result is then 0.
uint32_t MesaGL::pixel(int x, int y) {
    std::vector<uint8_t> p = readPixels(x, y, 1, 1);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// ---------------------------------------------------------------------------
// Filling a dispatch table from Mesa.
//
// Mesa hands out a callable stub for any name, so whether a slot's function
// really exists is decided from its name, the GL version and the extension
// list:
// - The framework's own entry points have no GL function and stay null:
//   the context and window calls (kFrameworkNames), names ending in "ZV"
//   and names starting with "Orvx".
// - A name ending in a vendor suffix (ARB, EXT, NV, ATI, ...) is filled
//   when one of the extensions that define it is advertised. kExtensionFor
//   maps a suffix and a name prefix to those extensions (the longest
//   matching prefix wins); a suffixed name without an entry falls back to
//   any advertised extension GL_<SUFFIX>_*.
// - Any other name is core GL up to 2.1, filled in a compatibility context
//   (or a context older than 3.2) of version 2.1 or later.
// A slot whose address lookup fails stays null too.

namespace {

// Compared as whole names, so "WindowPosition" is held back while the GL function "WindowPos2f" is
// not.
constexpr const char *kFrameworkNames[] = {
    "CreateContext", "DestroyContext", "MakeCurrent", "SwapBuffers",
    "WindowCreate", "WindowDestroy", "WindowPosition", "WindowShow", "WindowSize",
};

// No entry ends in another one, so the order does not matter to vendorSuffix, which takes the
// first match. A new entry that ends in an existing one has to stand before it.
constexpr const char *kVendorSuffixes[] = {
    "ARB", "EXT", "NV", "ATI", "SGIS", "SGIX", "IBM", "MESA", "APPLE", "SUN",
    "SUNX", "HP", "INTEL", "INGR", "KHR", "OES", "AMD", "3DFX", "GREMEDY", "PGI",
    "WIN", "OML", "S3",
};

struct ExtensionRule {
    const char *suffix;
    const char *prefix;      // of the name without its suffix
    const char *extensions;  // alternatives, space-separated
};

// A row covers each name that starts with its prefix, so "MultiTexCoord" serves MultiTexCoord2fARB
// too. Rows may overlap in any order: BlendEquationSeparateEXT matches "BlendEquation" (13
// characters) and "BlendEquationSeparate" (21), and the longer one decides.
constexpr ExtensionRule kExtensionFor[] = {
    {"ARB", "ActiveTexture", "GL_ARB_multitexture"},
    {"ARB", "ClientActiveTexture", "GL_ARB_multitexture"},
    {"ARB", "MultiTexCoord", "GL_ARB_multitexture"},
    {"ARB", "BeginQuery", "GL_ARB_occlusion_query"},
    {"ARB", "EndQuery", "GL_ARB_occlusion_query"},
    {"ARB", "GenQueries", "GL_ARB_occlusion_query"},
    {"ARB", "DeleteQueries", "GL_ARB_occlusion_query"},
    {"ARB", "IsQuery", "GL_ARB_occlusion_query"},
    {"ARB", "GetQuery", "GL_ARB_occlusion_query"},
    {"ARB", "BindBuffer", "GL_ARB_vertex_buffer_object"},
    {"ARB", "BufferData", "GL_ARB_vertex_buffer_object"},
    {"ARB", "BufferSubData", "GL_ARB_vertex_buffer_object"},
    {"ARB", "DeleteBuffers", "GL_ARB_vertex_buffer_object"},
    {"ARB", "GenBuffers", "GL_ARB_vertex_buffer_object"},
    {"ARB", "GetBuffer", "GL_ARB_vertex_buffer_object"},
    {"ARB", "IsBuffer", "GL_ARB_vertex_buffer_object"},
    {"ARB", "MapBuffer", "GL_ARB_vertex_buffer_object"},
    {"ARB", "UnmapBuffer", "GL_ARB_vertex_buffer_object"},
    {"ARB", "BindProgram", "GL_ARB_vertex_program GL_ARB_fragment_program"},
    {"ARB", "DeletePrograms", "GL_ARB_vertex_program GL_ARB_fragment_program"},
    {"ARB", "GenPrograms", "GL_ARB_vertex_program GL_ARB_fragment_program"},
    {"ARB", "IsProgram", "GL_ARB_vertex_program GL_ARB_fragment_program"},
    {"ARB", "GetProgram", "GL_ARB_vertex_program GL_ARB_fragment_program"},
    {"ARB", "ProgramEnvParameter", "GL_ARB_vertex_program GL_ARB_fragment_program"},
    {"ARB", "ProgramLocalParameter", "GL_ARB_vertex_program GL_ARB_fragment_program"},
    {"ARB", "ProgramString", "GL_ARB_vertex_program GL_ARB_fragment_program"},
    {"ARB", "VertexAttrib", "GL_ARB_vertex_program GL_ARB_vertex_shader"},
    {"ARB", "EnableVertexAttribArray", "GL_ARB_vertex_program GL_ARB_vertex_shader"},
    {"ARB", "DisableVertexAttribArray", "GL_ARB_vertex_program GL_ARB_vertex_shader"},
    {"ARB", "GetVertexAttrib", "GL_ARB_vertex_program GL_ARB_vertex_shader"},
    {"ARB", "ClampColor", "GL_ARB_color_buffer_float"},
    {"ARB", "CompressedTex", "GL_ARB_texture_compression"},
    {"ARB", "GetCompressedTexImage", "GL_ARB_texture_compression"},
    {"ARB", "LoadTransposeMatrix", "GL_ARB_transpose_matrix"},
    {"ARB", "MultTransposeMatrix", "GL_ARB_transpose_matrix"},
    {"ARB", "PointParameter", "GL_ARB_point_parameters"},
    {"ARB", "SampleCoverage", "GL_ARB_multisample"},
    {"ARB", "UseProgramObject", "GL_ARB_shader_objects"},
    {"ARB", "ValidateProgram", "GL_ARB_shader_objects"},
    {"ARB", "WindowPos", "GL_ARB_window_pos"},
    {"EXT", "ActiveStencilFace", "GL_EXT_stencil_two_side"},
    {"EXT", "BindFramebuffer", "GL_EXT_framebuffer_object"},
    {"EXT", "BindRenderbuffer", "GL_EXT_framebuffer_object"},
    {"EXT", "CheckFramebufferStatus", "GL_EXT_framebuffer_object"},
    {"EXT", "DeleteFramebuffers", "GL_EXT_framebuffer_object"},
    {"EXT", "DeleteRenderbuffers", "GL_EXT_framebuffer_object"},
    {"EXT", "FramebufferRenderbuffer", "GL_EXT_framebuffer_object"},
    {"EXT", "FramebufferTexture", "GL_EXT_framebuffer_object"},
    {"EXT", "GenFramebuffers", "GL_EXT_framebuffer_object"},
    {"EXT", "GenRenderbuffers", "GL_EXT_framebuffer_object"},
    {"EXT", "GenerateMipmap", "GL_EXT_framebuffer_object"},
    {"EXT", "GetFramebufferAttachmentParameter", "GL_EXT_framebuffer_object"},
    {"EXT", "GetRenderbufferParameter", "GL_EXT_framebuffer_object"},
    {"EXT", "IsFramebuffer", "GL_EXT_framebuffer_object"},
    {"EXT", "IsRenderbuffer", "GL_EXT_framebuffer_object"},
    {"EXT", "RenderbufferStorage", "GL_EXT_framebuffer_object"},
    {"EXT", "BlitFramebuffer", "GL_EXT_framebuffer_blit"},
    {"EXT", "BlendColor", "GL_EXT_blend_color"},
    {"EXT", "BlendEquation", "GL_EXT_blend_minmax GL_EXT_blend_subtract"},
    {"EXT", "BlendEquationSeparate", "GL_EXT_blend_equation_separate"},
    {"EXT", "BlendFuncSeparate", "GL_EXT_blend_func_separate"},
    {"EXT", "ClearColorI", "GL_EXT_texture_integer"},
    {"EXT", "GetTexParameterI", "GL_EXT_texture_integer"},
    {"EXT", "TexParameterI", "GL_EXT_texture_integer"},
    {"EXT", "FogCoord", "GL_EXT_fog_coord"},
    {"EXT", "MultiDraw", "GL_EXT_multi_draw_arrays"},
    {"EXT", "SecondaryColor", "GL_EXT_secondary_color"},
    {"EXT", "Variant", "GL_EXT_vertex_shader"},
    {"ATI", "VariantArrayObject", "GL_ATI_vertex_array_object"},
    {"NV", "Combiner", "GL_NV_register_combiners"},
    {"NV", "FinalCombiner", "GL_NV_register_combiners"},
    {"NV", "GetCombiner", "GL_NV_register_combiners"},
    {"NV", "GetFinalCombiner", "GL_NV_register_combiners"},
    {"NV", "CombinerStageParameter", "GL_NV_register_combiners2"},
    {"NV", "GetCombinerStageParameter", "GL_NV_register_combiners2"},
    {"NV", "DeleteFences", "GL_NV_fence"},
    {"NV", "FinishFence", "GL_NV_fence"},
    {"NV", "GenFences", "GL_NV_fence"},
    {"NV", "GetFence", "GL_NV_fence"},
    {"NV", "IsFence", "GL_NV_fence"},
    {"NV", "SetFence", "GL_NV_fence"},
    {"NV", "TestFence", "GL_NV_fence"},
    {"NV", "FlushVertexArrayRange", "GL_NV_vertex_array_range"},
    {"NV", "VertexArrayRange", "GL_NV_vertex_array_range"},
    {"NV", "PointParameter", "GL_NV_point_sprite"},
    {"NV", "ProgramNamedParameter", "GL_NV_fragment_program"},
    {"NV", "GetProgramNamedParameter", "GL_NV_fragment_program"},
    {"NV", "AreProgramsResident", "GL_NV_vertex_program"},
    {"NV", "BindProgram", "GL_NV_vertex_program"},
    {"NV", "DeletePrograms", "GL_NV_vertex_program"},
    {"NV", "ExecuteProgram", "GL_NV_vertex_program"},
    {"NV", "GenPrograms", "GL_NV_vertex_program"},
    {"NV", "GetProgram", "GL_NV_vertex_program"},
    {"NV", "GetTrackMatrix", "GL_NV_vertex_program"},
    {"NV", "GetVertexAttrib", "GL_NV_vertex_program"},
    {"NV", "IsProgram", "GL_NV_vertex_program"},
    {"NV", "LoadProgram", "GL_NV_vertex_program"},
    {"NV", "ProgramParameter", "GL_NV_vertex_program"},
    {"NV", "RequestResidentPrograms", "GL_NV_vertex_program"},
    {"NV", "TrackMatrix", "GL_NV_vertex_program"},
    {"NV", "VertexAttrib", "GL_NV_vertex_program"},
};

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool endsWith(std::string_view s, std::string_view p) {
    // The size test comes first because the subtraction is unsigned and would wrap for a name
    // shorter than the suffix.
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

bool isFrameworkName(std::string_view name) {
    for (const char *f : kFrameworkNames)
        if (name == f)
            return true;
    return endsWith(name, "ZV") || startsWith(name, "Orvx");
}

std::string_view vendorSuffix(std::string_view name) {
    // The name must be longer than the suffix, so a bare "EXT" has none. The returned view points
    // into a string literal and stays valid after the name is gone.
    for (const char *s : kVendorSuffixes)
        if (name.size() > std::strlen(s) && endsWith(name, s))
            return s;
    return {};
}

const ExtensionRule *extensionRule(std::string_view name, std::string_view suffix) {
    // Needs a name that ends in the suffix, as vendorSuffix ensures: "GenBuffersARB" with "ARB"
    // leaves "GenBuffers" to compare with the prefixes.
    std::string_view base = name.substr(0, name.size() - suffix.size());
    const ExtensionRule *best = nullptr;
    for (const ExtensionRule &r : kExtensionFor)
        if (suffix == r.suffix && startsWith(base, r.prefix) &&
            (!best || std::strlen(r.prefix) > std::strlen(best->prefix)))
            best = &r;
    return best;
}

}  // namespace

// Gives one of three forms: empty for a framework, core or null name; the alternatives of the
// matching rule, such as "GL_NV_fence" for "GenFencesNV"; or a family such as "GL_MESA_*" when no
// rule matches. The trailing "_*" is what offers uses to recognise a family.
std::string MesaGL::requiredExtensions(const char *name) {
    std::string_view n = name ? name : "";
    if (isFrameworkName(n))
        return {};
    std::string_view suffix = vendorSuffix(n);
    if (suffix.empty())
        return {};
    if (const ExtensionRule *r = extensionRule(n, suffix))
        return r->extensions;
    return "GL_" + std::string(suffix) + "_*";
}

// Decides from open's results alone, without calling GL. The name comes without "gl"; null, empty
// and framework names are refused.
bool MesaGL::offers(const char *name) const {
    std::string_view n = name ? name : "";
    if (n.empty() || isFrameworkName(n))
        return false;
    std::string_view suffix = vendorSuffix(n);
    // In a 4.5 compatibility context version_ is 45 and every unsuffixed name passes; in a core
    // profile none does, as functions of the old fixed pipeline are missing there.
    if (suffix.empty())
        return version_ >= 21 && compat_;
    std::string alternatives = requiredExtensions(name);
    if (endsWith(alternatives, "_*")) {
        // Drops only the star and keeps the underscore: "GL_SUN_" must not match an extension that
        // starts with "GL_SUNX_".
        std::string family = alternatives.substr(0, alternatives.size() - 1);
        return std::any_of(extensions_.begin(), extensions_.end(),
                           [&](const std::string &e) { return startsWith(e, family); });
    }
    size_t start = 0;
    // One advertised alternative is enough. For "GL_ARB_vertex_program GL_ARB_fragment_program"
    // the first pass looks up characters 0 to 20 and the second starts at 22; after the last name
    // start lies beyond the end and the loop stops.
    while (start < alternatives.size()) {
        size_t end = alternatives.find(' ', start);
        if (end == std::string::npos)
            end = alternatives.size();
        if (hasExtension(alternatives.substr(start, end - start).c_str()))
            return true;
        start = end + 1;
    }
    return false;
}

// Rewrites every slot, so nothing from an earlier fill survives. It touches the slots only, not
// the table's list of copies.
void MesaGL::fillDispatch(ZVDispatchTable *table) const {
    void (**slots)(void) = zvDispatchSlots(table);
    for (int i = 0; i < ZV_SLOT_COUNT; ++i) {
        const char *name = zvDispatchSlotName(i);
        slots[i] = nullptr;
        if (offers(name))
            slots[i] = eglGetProcAddress(("gl" + std::string(name)).c_str());
    }
}

// ---------------------------------------------------------------------------
// The counting wrapper. Each pool entry has its own set of thunks, one per
// slot, generated from the slot list: a thunk counts the call and forwards
// it to the same slot of the entry's inner table.

namespace {

// State behind one live CountingTable. A thunk is a plain function pointer with no room for an
// object pointer, so it finds its state here by an entry number fixed at compile time. The members
// are atomic so that calls from several threads can be counted.
struct CountingEntry {
    std::atomic<bool> used{false};
    std::atomic<ZVDispatchTable *> inner{nullptr};
    std::atomic<unsigned long> counts[ZV_SLOT_COUNT] = {};
};

CountingEntry g_counting[CountingTable::kPoolSize];

template <typename F>
struct CountingThunk;

// Splits a slot's function pointer type into result and arguments, so that one template produces a
// thunk with exactly the slot's signature and calling convention.
template <typename R, typename... A>
struct CountingThunk<R(ZVAPIENTRY *)(A...)> {
    template <int Entry, int Slot, R(ZVAPIENTRY *ZVDispatchTable::*Member)(A...)>
    static R ZVAPIENTRY call(A... args) {
        CountingEntry &e = g_counting[Entry];
        // Relaxed order is enough, since the counter guards no other data.
        e.counts[Slot].fetch_add(1, std::memory_order_relaxed);
        // The inner slot is read on each call, so replacing a non-null function in the inner table
        // takes effect without a new wrap. A thunk copied elsewhere must not be called after its
        // CountingTable is destroyed, because inner is null by then.
        return (e.inner.load(std::memory_order_relaxed)->*Member)(args...);
    }
};

// A slot that is null inside stays null outside, so code that tests for a missing function gets
// the same answer as without the wrapper. A slot filled in the inner table later needs another
// wrap to appear.
template <int Entry>
void fillCounting(ZVDispatchTable *table, const ZVDispatchTable *inner) {
#define ZV_COUNTING_SLOT(ret, name, params)                                       \
    table->name = inner->name ? &CountingThunk<decltype(ZVDispatchTable::name)>:: \
                                    template call<Entry, ZV_SLOT_##name,          \
                                                  &ZVDispatchTable::name>         \
                              : nullptr;
    ZV_DISPATCH_LIST(ZV_COUNTING_SLOT)
#undef ZV_COUNTING_SLOT
}

// Turns the run-time entry number into the template argument the thunks need: element i of the
// array is fillCounting<i>. Each further pool entry therefore adds a complete set of thunks to the
// program.
template <int... Entries>
constexpr auto makeCountingFillers(std::integer_sequence<int, Entries...>) {
    using Filler = void (*)(ZVDispatchTable *, const ZVDispatchTable *);
    return std::array<Filler, sizeof...(Entries)>{&fillCounting<Entries>...};
}

constexpr auto kCountingFillers =
    makeCountingFillers(std::make_integer_sequence<int, CountingTable::kPoolSize>{});

}  // namespace

CountingTable::CountingTable(ZVDispatchTable *inner) : index_(-1) {
    for (int i = 0; i < kPoolSize && index_ < 0; ++i) {
        // Set afresh on each round, because a failed exchange overwrites it with the value found.
        // The exchange itself keeps two threads from claiming the same entry.
        bool expected = false;
        if (g_counting[i].used.compare_exchange_strong(expected, true))
            index_ = i;
    }
    if (index_ < 0) {
        std::fprintf(stderr, "CountingTable: more than %d at once\n", kPoolSize);
        std::abort();
    }
    // The entry may still hold the counts of an earlier owner.
    reset();
    wrap(inner);
}

CountingTable::~CountingTable() {
    // Inner is cleared before the entry is given up. In the opposite order a new owner could claim
    // it and then lose its own inner table to this store.
    g_counting[index_].inner.store(nullptr);
    g_counting[index_].used.store(false);
}

// Keeps a pointer to the inner table, which must outlive its use here. The counts carry over, so
// call reset to start from zero. With null, every slot of the outer table becomes null.
void CountingTable::wrap(ZVDispatchTable *inner) {
    g_counting[index_].inner.store(inner);
    ZVDispatchTable empty{};
    kCountingFillers[size_t(index_)](&table_, inner ? inner : &empty);
}

ZVDispatchTable *CountingTable::inner() const { return g_counting[index_].inner.load(); }

unsigned long CountingTable::count(int slot) const {
    // A slot number out of range counts as no calls, which includes the negative number that a
    // name lookup gives for an unknown name.
    if (slot < 0 || slot >= ZV_SLOT_COUNT)
        return 0;
    return g_counting[index_].counts[slot].load(std::memory_order_relaxed);
}

// Adds up every slot, so a test that expects 0 also catches calls it did not think of. The
// counters are read one after another, so calls running on other threads may be included only in
// part.
unsigned long CountingTable::total() const {
    unsigned long sum = 0;
    for (int i = 0; i < ZV_SLOT_COUNT; ++i)
        sum += count(i);
    return sum;
}

// Clears the counters only; the inner table and the thunks stay in place, so a test can reset
// between two steps and count just the second.
void CountingTable::reset() {
    for (auto &c : g_counting[index_].counts)
        c.store(0, std::memory_order_relaxed);
}
