// A small GL program for checking the preload library: it draws three bands
// into a 48x16 framebuffer object of a headless EGL context, each band with
// GL functions found another way, and prints what it found and drew.
//
//   left    client arrays, DrawArrays; functions called by symbol
//   middle  buffer objects, DrawElements; functions from eglGetProcAddress
//   right   client arrays, MultiDrawArrays of two triangles; functions
//           from dlsym on libGL.so.1
//
// Output, one item per line:
//   lookup <way> <library of glDrawArrays found that way>
//   current <r> <g> <b> <a>    the current colour after the left band's draw
//   negative-count 0x<glGetError after a DrawArrays of count -1>
//   mesa-buffer ok|stale       whether Mesa's own copy of the index buffer,
//                              filled through glMapBuffer, holds the indices
//   pixels <left> <middle> <right>     (RRGGBBAA at each band's centre)
//   error 0x<glGetError at the end>
// The middle band's index buffer is written through glMapBuffer, and the
// right band's vertex array is enabled with glEnable(GL_VERTEX_ARRAY).
// With --core it makes a 3.2 core-profile context current instead, draws
// nothing and prints "core"; with --two it draws in two contexts (see
// twoContexts), with --shared in two sharing ones (sharedContexts), with
// --state under the state of many groups (fixedFunctionState), with
// --deleted-shared it draws from a buffer another context deleted
// (deletedSharedBuffer), with --client-stack through the client attribute
// stack (clientStack), with --stipple under polygon stipples given under
// other unpack states (stipples), with --errors its own GL errors around
// draws (programErrors), with --units a texture on the second unit and
// current attributes (textureUnits), with --glsl a GLSL program and then
// fixed function (glslThenFixed), with --list state set by a display list
// (listState).
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 16;

int fail(const char *what)
{
    std::fprintf(stderr, "probe: %s failed (EGL error 0x%04x)\n", what, static_cast<unsigned>(eglGetError()));
    return 1;
}

template <typename Fn>
Fn eglProc(const char *name)
{
    return reinterpret_cast<Fn>(eglGetProcAddress(name));
}

const char *libraryOf(const void *fn)
{
    Dl_info info{};
    if (!fn || !dladdr(fn, &info) || !info.dli_fname)
        return "(none)";
    return info.dli_fname;
}

// A band of two triangles from x0 to x1 in normalised coordinates.
void band(float x0, float x1, float *xy)
{
    const float v[12] = {x0, -1, x1, -1, x1, 1, x0, -1, x1, 1, x0, 1};
    std::memcpy(xy, v, sizeof v);
}

void drawBySymbol()
{
    static float xy[12];
    static GLubyte rgba[6][4];
    band(-1.0f, -1.0f / 3, xy);
    for (auto &c : rgba) {
        c[0] = 255;
        c[1] = 0;
        c[2] = 0;
        c[3] = 255;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, rgba);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisableClientState(GL_COLOR_ARRAY);
    GLfloat c[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, c);
    std::printf("current %g %g %g %g\n", c[0], c[1], c[2], c[3]);
    glDrawArrays(GL_TRIANGLES, 0, -1);
    std::printf("negative-count 0x%x\n", glGetError());
}

void drawByGetProcAddress()
{
    auto genBuffers = eglProc<PFNGLGENBUFFERSPROC>("glGenBuffers");
    auto bindBuffer = eglProc<PFNGLBINDBUFFERPROC>("glBindBuffer");
    auto bufferData = eglProc<PFNGLBUFFERDATAPROC>("glBufferData");
    auto vertexPointer = eglProc<decltype(&glVertexPointer)>("glVertexPointer");
    auto colorPointer = eglProc<decltype(&glColorPointer)>("glColorPointer");
    auto enableClientState = eglProc<decltype(&glEnableClientState)>("glEnableClientState");
    auto disableClientState = eglProc<decltype(&glDisableClientState)>("glDisableClientState");
    auto drawElements = eglProc<decltype(&glDrawElements)>("glDrawElements");
    auto mapBuffer = eglProc<PFNGLMAPBUFFERPROC>("glMapBuffer");
    auto unmapBuffer = eglProc<PFNGLUNMAPBUFFERPROC>("glUnmapBuffer");
    auto getNamedBufferSubData = eglProc<PFNGLGETNAMEDBUFFERSUBDATAPROC>("glGetNamedBufferSubData");

    // Four corners, then four colours, in one buffer; six indices in another.
    struct {
        float xy[8];
        float rgb[12];
    } vertices = {{-1.0f / 3, -1, 1.0f / 3, -1, 1.0f / 3, 1, -1.0f / 3, 1}, {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}};
    const GLushort indices[6] = {0, 1, 2, 0, 2, 3};
    GLuint buffers[2];
    genBuffers(2, buffers);
    bindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    bufferData(GL_ARRAY_BUFFER, sizeof vertices, &vertices, GL_STATIC_DRAW);
    bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    bufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, nullptr, GL_STATIC_DRAW);
    if (void *p = mapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY))
        std::memcpy(p, indices, sizeof indices);
    unmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
    enableClientState(GL_COLOR_ARRAY);
    vertexPointer(2, GL_FLOAT, 0, nullptr);
    colorPointer(3, GL_FLOAT, 0, reinterpret_cast<const void *>(sizeof vertices.xy));
    drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<const void *>(0));
    disableClientState(GL_COLOR_ARRAY);
    bindBuffer(GL_ARRAY_BUFFER, 0);
    bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Read back past every GL function the preload exports.
    GLushort held[6] = {};
    getNamedBufferSubData(buffers[1], 0, sizeof held, held);
    std::printf("mesa-buffer %s\n", std::memcmp(held, indices, sizeof held) == 0 ? "ok" : "stale");
}

void drawByDlsym(void *libGL)
{
    auto vertexPointer = reinterpret_cast<decltype(&glVertexPointer)>(dlsym(libGL, "glVertexPointer"));
    auto color3f = reinterpret_cast<decltype(&glColor3f)>(dlsym(libGL, "glColor3f"));
    auto enable = reinterpret_cast<decltype(&glEnable)>(dlsym(libGL, "glEnable"));
    auto multiDrawArrays = reinterpret_cast<PFNGLMULTIDRAWARRAYSPROC>(dlsym(libGL, "glMultiDrawArrays"));
    static float xy[12];
    band(1.0f / 3, 1.0f, xy);
    const GLint first[2] = {0, 3};
    const GLsizei count[2] = {3, 3};
    glDisableClientState(GL_VERTEX_ARRAY);
    enable(GL_VERTEX_ARRAY);
    vertexPointer(2, GL_FLOAT, 0, xy);
    color3f(0, 0, 1);
    multiDrawArrays(GL_TRIANGLES, first, count, 2);
}

bool makeFramebuffer()
{
    auto genRenderbuffers = eglProc<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
    auto bindRenderbuffer = eglProc<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
    auto renderbufferStorage = eglProc<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
    auto genFramebuffers = eglProc<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    auto bindFramebuffer = eglProc<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    auto framebufferRenderbuffer = eglProc<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
    auto checkStatus = eglProc<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus");
    GLuint rb = 0, fb = 0;
    genRenderbuffers(1, &rb);
    bindRenderbuffer(GL_RENDERBUFFER, rb);
    renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    genFramebuffers(1, &fb);
    bindFramebuffer(GL_FRAMEBUFFER, fb);
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    return checkStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

unsigned pixel(int x, int y)
{
    GLubyte p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return unsigned(p[0]) << 24 | unsigned(p[1]) << 16 | unsigned(p[2]) << 8 | p[3];
}

// The buffer-object functions, from eglGetProcAddress.
struct BufferCalls {
    PFNGLGENBUFFERSPROC genBuffers = eglProc<PFNGLGENBUFFERSPROC>("glGenBuffers");
    PFNGLBINDBUFFERPROC bindBuffer = eglProc<PFNGLBINDBUFFERPROC>("glBindBuffer");
    PFNGLBUFFERDATAPROC bufferData = eglProc<PFNGLBUFFERDATAPROC>("glBufferData");
    PFNGLMAPBUFFERPROC mapBuffer = eglProc<PFNGLMAPBUFFERPROC>("glMapBuffer");
    PFNGLUNMAPBUFFERPROC unmapBuffer = eglProc<PFNGLUNMAPBUFFERPROC>("glUnmapBuffer");
    PFNGLDELETEBUFFERSPROC deleteBuffers = eglProc<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers");
};

// A new buffer holding the left band's vertices, left bound as the array
// buffer.
GLuint leftBandBuffer(const BufferCalls &gl)
{
    float left[12];
    band(-1.0f, -1.0f / 3, left);
    GLuint buffer = 0;
    gl.genBuffers(1, &buffer);
    gl.bindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.bufferData(GL_ARRAY_BUFFER, sizeof left, left, GL_STATIC_DRAW);
    return buffer;
}

// Two contexts, b sharing a's objects, with a made current.
bool sharingPair(EGLDisplay dpy, EGLConfig config, EGLContext *a, EGLContext *b)
{
    *a = eglCreateContext(dpy, config, EGL_NO_CONTEXT, nullptr);
    *b = eglCreateContext(dpy, config, *a, nullptr);
    return *a != EGL_NO_CONTEXT && *b != EGL_NO_CONTEXT && eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, *a);
}

// A context made current with the framebuffer object and the viewport set
// up; EGL_NO_CONTEXT (after the message) when that fails.
EGLContext startDrawing(EGLDisplay dpy, EGLConfig config)
{
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, nullptr);
    if (ctx == EGL_NO_CONTEXT || !eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
        fail("eglMakeCurrent");
        return EGL_NO_CONTEXT;
    }
    if (!makeFramebuffer()) {
        fail("framebuffer set-up");
        return EGL_NO_CONTEXT;
    }
    glViewport(0, 0, kWidth, kHeight);
    return ctx;
}

// The end of a mode: "error <the error left>", then the contexts released
// and destroyed in the order given.
int finish(EGLDisplay dpy, std::initializer_list<EGLContext> contexts)
{
    std::printf("error 0x%x\n", glGetError());
    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    for (EGLContext c : contexts)
        eglDestroyContext(dpy, c);
    eglTerminate(dpy);
    return 0;
}

}  // namespace

// Two contexts, each with its own arrays: A's set up first, B's drawn in
// between, then A's drawn. A is destroyed while current and then released.
// Prints "two <A left> <A middle> <B left> <B middle>".
int twoContexts(EGLDisplay dpy, EGLConfig config)
{
    EGLContext a = eglCreateContext(dpy, config, EGL_NO_CONTEXT, nullptr);
    EGLContext b = eglCreateContext(dpy, config, EGL_NO_CONTEXT, nullptr);
    if (a == EGL_NO_CONTEXT || b == EGL_NO_CONTEXT)
        return fail("eglCreateContext");
    static float left[12], middle[12];
    band(-1.0f, -1.0f / 3, left);
    band(-1.0f / 3, 1.0f / 3, middle);
    auto begin = [dpy](EGLContext c, const float *xy, float r, float g) {
        eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, c);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, xy);
        glColor3f(r, g, 0);
    };
    auto draw = [dpy](EGLContext c) {
        eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, c);
        if (!makeFramebuffer())
            return false;
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        return true;
    };
    begin(a, left, 1, 0);
    begin(b, middle, 0, 1);
    if (!draw(b))
        return fail("framebuffer set-up");
    unsigned bLeft = pixel(kWidth / 6, kHeight / 2), bMiddle = pixel(kWidth / 2, kHeight / 2);
    if (!draw(a))
        return fail("framebuffer set-up");
    unsigned aLeft = pixel(kWidth / 6, kHeight / 2), aMiddle = pixel(kWidth / 2, kHeight / 2);
    std::printf("two %08x %08x %08x %08x\n", aLeft, aMiddle, bLeft, bMiddle);
    eglDestroyContext(dpy, a);
    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, b);
    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(dpy, b);
    eglTerminate(dpy);
    return 0;
}

// Two contexts that share objects: a vertex buffer filled in A draws in B.
// A pixel-pack buffer that Mesa fills (ReadPixels) is read back through a
// mapping; a half-float vertex array, which the stage cannot convert, is
// drawn by Mesa as it is. A buffer name never generated is bound and
// filled with 1024 bytes, as compatibility GL allows. Prints "shared <B
// left>", "pack <pixel read back>", "half <B middle>" and "ungenerated <the
// size GL answers for that buffer>".
int sharedContexts(EGLDisplay dpy, EGLConfig config)
{
    const BufferCalls gl;
    EGLContext a, b;
    if (!sharingPair(dpy, config, &a, &b))
        return fail("eglCreateContext");
    const GLuint buffer = leftBandBuffer(gl);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);

    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, b);
    if (!makeFramebuffer())
        return fail("framebuffer set-up");
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    gl.bindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
    glColor3f(1, 0, 0);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);

    // Half floats: 1/3 apart, the middle band.
    static const GLushort half[12] = {0xb555, 0xbc00, 0x3555, 0xbc00, 0x3555, 0x3c00,
                                      0xb555, 0xbc00, 0x3555, 0x3c00, 0xb555, 0x3c00};
    glVertexPointer(2, GL_HALF_FLOAT, 0, half);
    glColor3f(0, 1, 0);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glFinish();
    std::printf("shared %08x\n", pixel(kWidth / 6, kHeight / 2));
    std::printf("half %08x\n", pixel(kWidth / 2, kHeight / 2));

    GLuint pack = 0;
    gl.genBuffers(1, &pack);
    gl.bindBuffer(GL_PIXEL_PACK_BUFFER, pack);
    gl.bufferData(GL_PIXEL_PACK_BUFFER, 4, nullptr, GL_STREAM_READ);
    glReadPixels(kWidth / 6, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    unsigned packed = 0;
    if (const auto *p = static_cast<const GLubyte *>(gl.mapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY)))
        packed = unsigned(p[0]) << 24 | unsigned(p[1]) << 16 | unsigned(p[2]) << 8 | p[3];
    gl.unmapBuffer(GL_PIXEL_PACK_BUFFER);
    gl.bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    std::printf("pack %08x\n", packed);
    auto getBufferParameteriv = eglProc<PFNGLGETBUFFERPARAMETERIVPROC>("glGetBufferParameteriv");
    gl.bindBuffer(GL_ARRAY_BUFFER, 7);
    gl.bufferData(GL_ARRAY_BUFFER, 1024, nullptr, GL_STATIC_DRAW);
    GLint size = -1;
    getBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    std::printf("ungenerated %d\n", size);
    return finish(dpy, {b, a});
}

// Fixed-function state of many groups, then three bands drawn under it:
// lit through a light and a material (left), fogged and blended over a
// stencilled clear (middle), and a point-sized, polygon-offset band clipped
// by a scissor (right). Prints "refused <the error of a call Mesa refuses>"
// and "state <left> <middle> <right>".
int fixedFunctionState(EGLDisplay dpy, EGLConfig config)
{
    EGLContext ctx = startDrawing(dpy, config);
    if (ctx == EGL_NO_CONTEXT)
        return 1;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(1, 0.5f, 1);
    glClearColor(0.1f, 0.2f, 0.3f, 1);
    glClearStencil(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    static const float normals[18] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    glNormalPointer(GL_FLOAT, 0, normals);

    float left[12], middle[12], right[12];
    band(-1.0f, -1.0f / 3, left);
    band(-1.0f / 3, 1.0f / 3, middle);
    band(1.0f / 3, 1.0f, right);

    static const float lightDiffuse[4] = {0.75f, 0.5f, 0.25f, 1};
    static const float lightPos[4] = {0, 0, 1, 0};
    static const float material[4] = {1, 1, 0.5f, 1};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, lightPos);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material);
    glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glShadeModel(GL_FLAT);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glVertexPointer(2, GL_FLOAT, 0, left);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisable(GL_LIGHTING);

    static const float fogColor[4] = {0, 1, 0, 1};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, fogColor);
    glFogf(GL_FOG_START, -1);
    glFogf(GL_FOG_END, 3);
    glHint(GL_FOG_HINT, GL_NICEST);
    glEnable(GL_FOG);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Mesa has no GL_EXT_blend_logic_op: the program sees the refusal here,
    // and no later call may raise it again.
    glBlendEquation(GL_LOGIC_OP);
    std::printf("refused 0x%x\n", glGetError());
    glEnable(GL_BLEND);
    glStencilFunc(GL_EQUAL, 1, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glEnable(GL_STENCIL_TEST);
    glColor4f(1, 0, 0, 0.5f);
    glVertexPointer(2, GL_FLOAT, 0, middle);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);

    glPolygonOffset(1, 1);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPointSize(4);
    glLineWidth(2);
    glScissor(kWidth * 2 / 3, 0, kWidth / 3, kHeight);
    glEnable(GL_SCISSOR_TEST);
    glDepthRange(0.25, 0.75);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
    glColor4f(0.5f, 1, 0.75f, 1);
    glVertexPointer(2, GL_FLOAT, 0, right);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glFinish();
    std::printf("state %08x %08x %08x\n", pixel(kWidth / 6, kHeight / 2), pixel(kWidth / 2, kHeight / 2),
                pixel(kWidth * 5 / 6, kHeight / 2));
    return finish(dpy, {ctx});
}

// Two sharing contexts: A's vertex array is set from a buffer, A unbinds
// it, B deletes it, and A draws: A's array keeps the buffer alive. Prints
// "deleted <A left>".
int deletedSharedBuffer(EGLDisplay dpy, EGLConfig config)
{
    const BufferCalls gl;
    EGLContext a, b;
    if (!sharingPair(dpy, config, &a, &b))
        return fail("eglCreateContext");
    if (!makeFramebuffer())
        return fail("framebuffer set-up");
    const GLuint buffer = leftBandBuffer(gl);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);

    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, b);
    gl.deleteBuffers(1, &buffer);

    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, a);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 0, 0);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glFinish();
    std::printf("deleted %08x\n", pixel(kWidth / 6, kHeight / 2));
    return finish(dpy, {b, a});
}

// The client attribute stack. First a pop restores the array-buffer
// binding: a client array is pushed, a buffer bound, the level popped, the
// array drawn (left band), then a client pointer set and drawn (middle
// band); prints "restored <left> <middle>". Then 20 nested pushes, each
// followed by a new pointer to a one-pixel column, and 20 rounds of a draw
// and a pop; prints "nested <mask of the lit columns>" and "stack <errors
// of the pushes> <errors of the pops>" (o overflow, u underflow, - none).
int clientStack(EGLDisplay dpy, EGLConfig config)
{
    const BufferCalls gl;
    EGLContext ctx = startDrawing(dpy, config);
    if (ctx == EGL_NO_CONTEXT)
        return 1;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);

    static float left[12], middle[12];
    band(-1.0f, -1.0f / 3, left);
    band(-1.0f / 3, 1.0f / 3, middle);
    static float junk[4096];
    GLuint buffer = 0;
    gl.genBuffers(1, &buffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, left);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    gl.bindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.bufferData(GL_ARRAY_BUFFER, sizeof junk, junk, GL_STATIC_DRAW);
    glPopClientAttrib();
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glVertexPointer(2, GL_FLOAT, 0, middle);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glFinish();
    std::printf("restored %08x %08x\n", pixel(kWidth / 6, kHeight / 2), pixel(kWidth / 2, kHeight / 2));

    // Column i covers x = 2i in pixel coordinates.
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, kWidth, 0, kHeight, -1, 1);
    constexpr int kRounds = 20;
    static float columns[kRounds + 1][12];
    for (int i = 0; i <= kRounds; i++) {
        const float x0 = 2.0f * static_cast<float>(i), x1 = x0 + 1;
        const float v[12] = {x0, 0, x1, 0, x1, kHeight, x0, 0, x1, kHeight, x0, kHeight};
        std::memcpy(columns[i], v, sizeof v);
    }
    auto errorLetter = [] {
        const GLenum e = glGetError();
        return e == GL_STACK_OVERFLOW ? 'o' : e == GL_STACK_UNDERFLOW ? 'u' : e == GL_NO_ERROR ? '-' : '?';
    };
    char pushes[kRounds + 1] = {}, pops[kRounds + 1] = {};
    glVertexPointer(2, GL_FLOAT, 0, columns[0]);
    for (int i = 1; i <= kRounds; i++) {
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        pushes[i - 1] = errorLetter();
        glVertexPointer(2, GL_FLOAT, 0, columns[i]);
    }
    for (int i = 0; i < kRounds; i++) {
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glPopClientAttrib();
        pops[i] = errorLetter();
    }
    glFinish();
    unsigned long mask = 0;
    for (int i = 0; i <= kRounds; i++)
        if (pixel(2 * i, kHeight / 2) != 0x000000ffu)
            mask |= 1ul << i;
    std::printf("nested %06lx\n", mask);
    std::printf("stack %s %s\n", pushes, pops);
    return finish(dpy, {ctx});
}

// A hash of the whole picture.
unsigned picture()
{
    static GLubyte rgba[kWidth * kHeight * 4];
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    unsigned h = 2166136261u;
    for (GLubyte b : rgba)
        h = (h ^ b) * 16777619u;
    return h;
}

// Polygon stipples under other unpack states than the defaults: a pattern
// given under the defaults and drawn after the program set LSB first, a
// row length and skipped pixels; then one from an unpack buffer at offset
// 16 under them. Prints "stipple <first picture> <second picture>".
int stipples(EGLDisplay dpy, EGLConfig config)
{
    EGLContext ctx = startDrawing(dpy, config);
    if (ctx == EGL_NO_CONTEXT)
        return 1;
    const BufferCalls gl;
    static GLubyte image[512];
    for (int i = 0; i < 512; i++)
        image[i] = static_cast<GLubyte>(i * 37 + 11);
    static float all[12];
    band(-1.0f, 1.0f, all);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, all);
    glEnable(GL_POLYGON_STIPPLE);
    glClearColor(0, 0, 0, 1);
    glColor3f(1, 1, 1);

    glPolygonStipple(image);
    glPixelStorei(GL_UNPACK_LSB_FIRST, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 40);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 3);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    const unsigned first = picture();

    GLuint buffer = 0;
    gl.genBuffers(1, &buffer);
    gl.bindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    gl.bufferData(GL_PIXEL_UNPACK_BUFFER, sizeof image, image, GL_STATIC_DRAW);
    glPolygonStipple(reinterpret_cast<const GLubyte *>(16));
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    std::printf("stipple %08x %08x\n", first, picture());
    return finish(dpy, {ctx});
}

// One context with the framebuffer object, current while `draw` runs.
int oneContext(EGLDisplay dpy, EGLConfig config, void (*draw)())
{
    EGLContext ctx = startDrawing(dpy, config);
    if (ctx == EGL_NO_CONTEXT)
        return 1;
    draw();
    return finish(dpy, {ctx});
}

// The program's own errors around draws: one raised before a draw is read
// after it; a material GL refuses leaves no error behind at later draws;
// pushed attribute levels stay the program's. Prints "errors <after the
// enum error and a draw> <after the refused material> <at the next draw>
// <at the draw inside the pushed level>" and "pushed <pixel>".
void programErrors()
{
    float xy[12];
    band(-1, 1, xy);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy);
    glEnable(0x1234);  // GL_INVALID_ENUM
    glDrawArrays(GL_TRIANGLES, 0, 6);
    const GLenum own = glGetError();
    glMaterialf(GL_FRONT, GL_SHININESS, 129);  // GL_INVALID_VALUE
    const GLenum refused = glGetError();
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    const GLenum later = glGetError();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glColor4f(0, 1, 0, 1);
    glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    const GLenum pushed = glGetError();
    glPopAttrib();
    glFinish();
    std::printf("errors 0x%x 0x%x 0x%x 0x%x\n", own, refused, later, pushed);
    std::printf("pushed %08x\n", pixel(kWidth / 2, kHeight / 2));
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    std::printf("popped %d%d%d%d\n", mask[0], mask[1], mask[2], mask[3]);
}

// A texture on the second unit, with that unit's texture matrix, sampled at
// the current texture coordinates of the unit and modulated by the current
// colour, given in two formats for the two bands. Prints "units <left>
// <right>".
void textureUnits()
{
    auto activeTexture = eglProc<PFNGLACTIVETEXTUREPROC>("glActiveTexture");
    auto multiTexCoord = eglProc<PFNGLMULTITEXCOORD2FARBPROC>("glMultiTexCoord2f");
    static const GLubyte texels[4 * 4] = {255, 255, 255, 255, 0, 255, 255, 255,
                                          255, 0, 255, 255,   255, 255, 0, 255};
    activeTexture(GL_TEXTURE1);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_TEXTURE);
    glTranslatef(0.5f, 0, 0);  // texel (1, 0) at the coordinates (0.25, 0.25)
    glMatrixMode(GL_MODELVIEW);
    multiTexCoord(GL_TEXTURE1, 0.25f, 0.25f);
    activeTexture(GL_TEXTURE0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    float left[12], right[12];
    band(-1, 0, left);
    band(0, 1, right);
    glEnableClientState(GL_VERTEX_ARRAY);
    glColor4ub(255, 128, 0, 255);
    glVertexPointer(2, GL_FLOAT, 0, left);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glColor3d(0.5, 1, 1);
    glVertexPointer(2, GL_FLOAT, 0, right);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glFinish();
    std::printf("units %08x %08x\n", pixel(kWidth / 4, kHeight / 2), pixel(kWidth * 3 / 4, kHeight / 2));
}

// A band drawn with a GLSL program, then one with fixed function after
// UseProgram(0). Prints "glsl <left> <right>".
void glslThenFixed()
{
    auto createShader = eglProc<PFNGLCREATESHADERPROC>("glCreateShader");
    auto shaderSource = eglProc<PFNGLSHADERSOURCEPROC>("glShaderSource");
    auto compileShader = eglProc<PFNGLCOMPILESHADERPROC>("glCompileShader");
    auto createProgram = eglProc<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
    auto attachShader = eglProc<PFNGLATTACHSHADERPROC>("glAttachShader");
    auto linkProgram = eglProc<PFNGLLINKPROGRAMPROC>("glLinkProgram");
    auto useProgram = eglProc<PFNGLUSEPROGRAMPROC>("glUseProgram");
    auto getUniformLocation = eglProc<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation");
    auto uniform4f = eglProc<PFNGLUNIFORM4FPROC>("glUniform4f");
    const char *vs = "void main() { gl_Position = gl_Vertex; }";
    const char *fs = "uniform vec4 colour; void main() { gl_FragColor = colour; }";
    GLuint program = createProgram();
    for (auto [type, text] : {std::pair{GLenum(GL_VERTEX_SHADER), vs}, std::pair{GLenum(GL_FRAGMENT_SHADER), fs}}) {
        GLuint shader = createShader(type);
        shaderSource(shader, 1, &text, nullptr);
        compileShader(shader);
        attachShader(program, shader);
    }
    linkProgram(program);
    useProgram(program);
    uniform4f(getUniformLocation(program, "colour"), 0, 1, 0, 1);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    float left[12], right[12];
    band(-1, 0, left);
    band(0, 1, right);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, left);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    useProgram(0);
    glColor4f(1, 0, 0, 1);
    glVertexPointer(2, GL_FLOAT, 0, right);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glFinish();
    std::printf("glsl %08x %08x\n", pixel(kWidth / 4, kHeight / 2), pixel(kWidth * 3 / 4, kHeight / 2));
}

// State set by a display list: the current colour, a colour mask (over the
// one set before) and a scale, then a band drawn over a blue clear; last,
// a list holding a texture parameter. Prints "list <inside> <outside>".
void listState()
{
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glColor4f(0, 1, 0, 1);
    glColorMask(GL_TRUE, GL_TRUE, GL_FALSE, GL_TRUE);
    glMatrixMode(GL_MODELVIEW);
    glScalef(0.5f, 1, 1);
    glEndList();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glCallList(list);
    float xy[12];
    band(-1, 1, xy);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glFinish();
    std::printf("list %08x %08x\n", pixel(kWidth / 2, kHeight / 2), pixel(1, kHeight / 2));
    // A list holding a texture parameter, which the query does not read.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glNewList(list, GL_COMPILE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glEndList();
    glCallList(list);
}

// Calls GL runs at once while a list is compiled, and does not compile: the
// vertex array enabled and pointed at the left band, the unpack alignment
// and an unpack buffer binding, all set between NewList and EndList in
// GL_COMPILE mode, are the context's from then on; the list holds a draw of
// the right band from the array as it was at that point. Prints "immediate
// <left> <right> <alignment> <unpack buffer> <array enabled>".
void compileImmediate()
{
    auto genBuffers = eglProc<PFNGLGENBUFFERSPROC>("glGenBuffers");
    auto bindBuffer = eglProc<PFNGLBINDBUFFERPROC>("glBindBuffer");
    static float left[12], right[12];
    band(-1, 0, left);
    band(0, 1, right);
    GLuint buffer = 0;
    genBuffers(1, &buffer);
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, right);
    glColor4f(0, 1, 0, 1);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glVertexPointer(2, GL_FLOAT, 0, left);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    bindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    glEndList();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 0, 0, 1);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glCallList(list);
    glFinish();
    GLint alignment = 0, unpack = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack);
    std::printf("immediate %08x %08x %d %d %d\n", pixel(kWidth / 4, kHeight / 2), pixel(kWidth * 3 / 4, kHeight / 2),
                alignment, unpack, int(glIsEnabled(GL_VERTEX_ARRAY)));
    bindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "";
    const bool core = std::strcmp(mode, "--core") == 0;
    auto getPlatformDisplay = eglProc<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
    if (!getPlatformDisplay)
        return fail("eglGetPlatformDisplayEXT lookup");
    EGLDisplay dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr))
        return fail("eglInitialize");
    if (!eglBindAPI(EGL_OPENGL_API))
        return fail("eglBindAPI");
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &configs) || configs < 1)
        return fail("eglChooseConfig");
    if (std::strcmp(mode, "--two") == 0)
        return twoContexts(dpy, config);
    if (std::strcmp(mode, "--shared") == 0)
        return sharedContexts(dpy, config);
    if (std::strcmp(mode, "--state") == 0)
        return fixedFunctionState(dpy, config);
    if (std::strcmp(mode, "--deleted-shared") == 0)
        return deletedSharedBuffer(dpy, config);
    if (std::strcmp(mode, "--client-stack") == 0)
        return clientStack(dpy, config);
    if (std::strcmp(mode, "--stipple") == 0)
        return stipples(dpy, config);
    if (std::strcmp(mode, "--errors") == 0)
        return oneContext(dpy, config, programErrors);
    if (std::strcmp(mode, "--units") == 0)
        return oneContext(dpy, config, textureUnits);
    if (std::strcmp(mode, "--glsl") == 0)
        return oneContext(dpy, config, glslThenFixed);
    if (std::strcmp(mode, "--list") == 0)
        return oneContext(dpy, config, listState);
    if (std::strcmp(mode, "--compile-immediate") == 0)
        return oneContext(dpy, config, compileImmediate);
    const EGLint coreAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 2,
                                  EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, core ? coreAttribs : nullptr);
    if (ctx == EGL_NO_CONTEXT)
        return fail("eglCreateContext");
    if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx))
        return fail("eglMakeCurrent");

    if (core) {
        std::printf("core\n");
    } else {
        void *libGL = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
        auto glxProc = reinterpret_cast<void (*(*)(const GLubyte *))(void)>(dlsym(libGL, "glXGetProcAddressARB"));
        std::printf("lookup symbol %s\n", libraryOf(reinterpret_cast<const void *>(&glDrawArrays)));
        std::printf("lookup eglGetProcAddress %s\n",
                    libraryOf(reinterpret_cast<const void *>(eglGetProcAddress("glDrawArrays"))));
        std::printf("lookup glXGetProcAddressARB %s\n",
                    libraryOf(glxProc ? reinterpret_cast<const void *>(
                                            glxProc(reinterpret_cast<const GLubyte *>("glDrawArrays")))
                                      : nullptr));
        std::printf("lookup dlsym %s\n", libraryOf(dlsym(libGL, "glDrawArrays")));

        if (!makeFramebuffer())
            return fail("framebuffer set-up");
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        drawBySymbol();
        drawByGetProcAddress();
        drawByDlsym(libGL);
        glFinish();
        std::printf("pixels %08x %08x %08x\n", pixel(kWidth / 6, kHeight / 2), pixel(kWidth / 2, kHeight / 2),
                    pixel(kWidth * 5 / 6, kHeight / 2));
        std::printf("error 0x%x\n", glGetError());
    }
    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(dpy, ctx);
    eglTerminate(dpy);
    return 0;
}
