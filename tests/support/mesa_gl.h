// The real-GL instrument for tests: a headless Mesa (llvmpipe) context opened
// through EGL's surfaceless platform, a dispatch table filled from it, and a
// counting wrapper around any dispatch table.
//
// Context. Each MesaGL owns one EGL context on the process-wide surfaceless
// display (initialised by the first MesaGL and kept until the process ends).
// It asks for OpenGL 4.5 in the compatibility profile and falls back to a
// context without version attributes; Mesa 22.3's llvmpipe gives
// "4.5 (Compatibility Profile) Mesa 22.3.6" for the first request. By default
// the context is made current without a surface and renders into a
// framebuffer object of its own (RGBA8 colour + depth24/stencil8
// renderbuffers, bound for draw and read, viewport set to its size). With
// `pbuffer` set it renders into a pbuffer surface instead, so that
// framebuffer 0 and the GL_BACK/GL_FRONT draw buffers are the real thing
// (with the framebuffer object, a diff that binds framebuffer 0 or sets
// DrawBuffer(GL_BACK) leaves Mesa with an undefined or rejected target).
// The constructor leaves the new context current on the calling thread. A
// context is current on one thread at a time: release it (releaseCurrent)
// before making it current on another thread.
//
// Environment. Unless the caller already set them, the first MesaGL sets
// LP_NUM_THREADS=0 (llvmpipe rasterises on the calling thread: results are
// deterministic and no rasteriser threads outlive a test) and
// MESA_SHADER_CACHE_DISABLE=true (no shader cache files under $HOME) before
// eglInitialize.
//
// Function pointers from Mesa do not belong to one context: they dispatch to
// the thread's current context, so one filled table serves every MesaGL.
#pragma once

#include "zv_dispatch.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdint>
#include <string>
#include <vector>

struct MesaGLOptions {
    int width = 64;
    int height = 64;
    // Share objects with this context's share group (may be null).
    const class MesaGL *share = nullptr;
    // Render into a pbuffer surface instead of an own framebuffer object.
    bool pbuffer = false;
};

class MesaGL {
public:
    MesaGL();
    explicit MesaGL(const MesaGLOptions &options);
    ~MesaGL();
    MesaGL(const MesaGL &) = delete;
    MesaGL &operator=(const MesaGL &) = delete;

    // True when the context exists and was made current once; on failure
    // error() tells why.
    bool ok() const { return ok_; }
    const std::string &error() const { return error_; }

    // Makes this context current on the calling thread (with its surface or
    // without one) and binds its framebuffer object for draw and read.
    bool makeCurrent();
    // Rebinds the own framebuffer object for draw and read (after a test
    // bound another one) and resets the viewport; pbuffer: binds 0.
    void bindFramebuffer();
    static void releaseCurrent();

    int width() const { return width_; }
    int height() const { return height_; }
    unsigned framebuffer() const { return fbo_; }
    EGLContext eglContext() const { return context_; }

    // Raw GL function by its GL name ("glLineWidth"). Mesa answers with a
    // stub for any name; whether the function exists is for fillDispatch.
    static void *proc(const char *glName);

    // Queries on this context (made current first).
    std::string glString(GLenum name);
    // GL version as major * 10 + minor (45 for 4.5).
    int version() const { return version_; }
    bool compatibilityProfile() const { return compat_; }
    const std::vector<std::string> &extensions() const { return extensions_; }
    bool hasExtension(const char *name) const;
    // The extensions as one text of names, each followed by a space: what a
    // tracker context that mirrors this context takes as its extension text.
    std::string extensionText() const;
    GLenum glError();
    void finish();

    // Reads the colour buffer as RGBA8, rows bottom to top. The pack state,
    // pack buffer and read framebuffer are saved, set to plain values for
    // the read and restored; pixel-transfer state applies as set.
    std::vector<uint8_t> readPixels();
    std::vector<uint8_t> readPixels(int x, int y, int w, int h);
    // One pixel as 0xRRGGBBAA.
    uint32_t pixel(int x, int y);

    // Fills every slot of `table` that this context really offers; see
    // mesa_gl.cpp for the rule. Slots it leaves out are set to null. The
    // copy bookkeeping words are not touched.
    void fillDispatch(ZVDispatchTable *table) const;
    // Whether fillDispatch fills the slot named `name` (no "gl" prefix).
    bool offers(const char *name) const;
    // The extensions, space-separated alternatives, one of which a suffixed
    // slot name needs ("GL_ARB_vertex_program GL_ARB_vertex_shader"), or
    // "GL_<SUFFIX>_*" for a suffixed name the harness has no entry for.
    // Empty for core and framework names.
    static std::string requiredExtensions(const char *name);

private:
    bool open(const MesaGLOptions &options);
    bool createFramebuffer();

    std::string error_;
    bool ok_ = false;
    int width_ = 0;
    int height_ = 0;
    EGLConfig config_ = nullptr;
    EGLContext context_ = EGL_NO_CONTEXT;
    EGLSurface surface_ = EGL_NO_SURFACE;
    unsigned fbo_ = 0;
    unsigned colorRb_ = 0;
    unsigned depthRb_ = 0;
    int version_ = 0;
    bool compat_ = false;
    std::vector<std::string> extensions_;
};

// A dispatch table whose slots count each call and forward it to the same
// slot of an inner table, read afresh at every call. Slots that are null in
// the inner table when it is wrapped stay null here. A small fixed number of
// counting tables may exist at once (the thunks are generated per pool
// entry); the constructor aborts when the pool is exhausted.
class CountingTable {
public:
    static constexpr int kPoolSize = 4;

    explicit CountingTable(ZVDispatchTable *inner = nullptr);
    ~CountingTable();
    CountingTable(const CountingTable &) = delete;
    CountingTable &operator=(const CountingTable &) = delete;

    // Points the thunks at `inner` and refills the slots from its non-null
    // slots. The counts are kept.
    void wrap(ZVDispatchTable *inner);
    ZVDispatchTable *inner() const;
    // The table to install (zvStateDiffAPI, a loader chain, ...).
    ZVDispatchTable *table() { return &table_; }

    unsigned long count(int slot) const;
    unsigned long total() const;
    void reset();

private:
    int index_;
    ZVDispatchTable table_{};
};
