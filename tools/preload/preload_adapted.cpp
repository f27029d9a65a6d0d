// The exported GL functions whose way to the stage depends on their
// arguments or on Mesa's answer.
#include "preload.h"
#include "preload_entries.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

template <typename Fn>
Fn mesa(const char *glName)
{
    void *p = preloadMesaProc(glName);
    return p ? reinterpret_cast<Fn>(p) : &PreloadNoop<Fn>::call;
}

// ---------------------------------------------------------------------------
// Enable and Disable. Mesa's compatibility profile also takes the client
// arrays as capabilities of glEnable and glDisable (as the vertex-array
// extension had it), and programs use that; the stage learns of array
// enables only through EnableClientState and DisableClientState, so those
// capabilities go to the stage that way, with the same effect in Mesa.

bool clientArrayCap(GLenum cap)
{
    switch (cap) {
    case GL_VERTEX_ARRAY:
    case GL_NORMAL_ARRAY:
    case GL_COLOR_ARRAY:
    case GL_INDEX_ARRAY:
    case GL_TEXTURE_COORD_ARRAY:
    case GL_EDGE_FLAG_ARRAY:
    case GL_FOG_COORD_ARRAY:
    case GL_SECONDARY_COLOR_ARRAY:
        return true;
    default:
        return false;
    }
}

bool primitiveRestartCap(GLenum cap)
{
    return cap == GL_PRIMITIVE_RESTART || cap == GL_PRIMITIVE_RESTART_FIXED_INDEX || cap == GL_PRIMITIVE_RESTART_NV;
}

void enable(int entry, bool on, GLenum cap)
{
    if (!t_preloadStaged)
        return preloadMesaEntryFn<decltype(&glEnable)>(entry)(cap);
    ZVDispatchTable *stage = g_preloadStageTable;
    PreloadDrawState *d = preloadDrawState();
    if (clientArrayCap(cap) && !(d && d->vaoBound))
        return on ? stage->EnableClientState(cap) : stage->DisableClientState(cap);
    on ? stage->Enable(cap) : stage->Disable(cap);
    preloadCapChanged(cap);
    preloadRoundTripCap(cap, on);
}

// ---------------------------------------------------------------------------
// Vertex array objects. They go to Mesa; while one is bound the client
// arrays are its own, which the stage does not hold, so its draws and its
// client-state calls go to Mesa alone.

void vertexArrayChanged()
{
    PreloadDrawState *d = preloadDrawState();
    if (!t_preloadStaged || !d)
        return;
    GLint bound = 0;
    mesa<decltype(&glGetIntegerv)>("glGetIntegerv")(GL_VERTEX_ARRAY_BINDING, &bound);
    d->vaoBound = bound != 0;
    if (d->vaoBound)
        preloadRoundTripLeave("a vertex array object");
}

void bindVertexArray(int entry, GLuint array)
{
    preloadMesaEntryFn<PFNGLBINDVERTEXARRAYPROC>(entry)(array);
    vertexArrayChanged();
}

void deleteVertexArrays(int entry, GLsizei n, const GLuint *arrays)
{
    preloadMesaEntryFn<PFNGLDELETEVERTEXARRAYSPROC>(entry)(n, arrays);
    vertexArrayChanged();
}

// ---------------------------------------------------------------------------
// Mapping a buffer. The stage serves a map from its kept copy of the
// buffer's contents and never passes the map on, while its unmap does reach
// Mesa. So Mesa maps the buffer first (it validates the call, records any
// error and keeps its own state of the mapping); when it succeeds the stage
// maps its copy and the application gets the stage's pointer, as the stage
// has it. At unmap the application's writes go into Mesa's mapping before
// the stage unmaps both.
//
// A buffer mapped in Mesa alone (glMapBufferRange is no entry point of the
// stage, or the stage could not serve the map) is unmapped in Mesa, and the
// mapped range then written into the stage's copy, so that the stage draws
// what the application wrote.

void *mapBuffer(int entry, GLenum target, GLenum access)
{
    auto mesaMap = preloadMesaEntryFn<decltype(&glMapBuffer)>(entry);
    void *mapped = mesaMap(target, access);
    PreloadDrawState *d = preloadDrawState();
    if (!t_preloadStaged || !mapped || (d && d->vaoBound && target == GL_ELEMENT_ARRAY_BUFFER))
        return mapped;
    ZVDispatchTable *stage = g_preloadStageTable;
    void *kept = stage->MapBufferARB(target, access);
    if (!kept)
        return mapped;
    // Mesa's contents are the buffer's: what Mesa wrote into it (a pixel
    // pack, a query result) is read back through the stage's copy.
    if (access != GL_WRITE_ONLY) {
        GLint keptSize = 0, mesaSize = 0;
        stage->GetBufferParameterivARB(target, GL_BUFFER_SIZE, &keptSize);
        mesa<PFNGLGETBUFFERPARAMETERIVPROC>("glGetBufferParameteriv")(target, GL_BUFFER_SIZE, &mesaSize);
        std::memcpy(kept, mapped, static_cast<size_t>(std::max(0, std::min(keptSize, mesaSize))));
    }
    return kept;
}

GLboolean unmapBuffer(int entry, GLenum target)
{
    auto mesaUnmap = preloadMesaEntryFn<decltype(&glUnmapBuffer)>(entry);
    PreloadDrawState *d = preloadDrawState();
    if (!t_preloadStaged || (d && d->vaoBound && target == GL_ELEMENT_ARRAY_BUFFER)) {
        if (t_preloadStaged) {
            GLint bound = 0;
            mesa<decltype(&glGetIntegerv)>("glGetIntegerv")(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
            preloadMesaWritesBuffer(static_cast<GLuint>(bound));
        }
        return mesaUnmap(target);
    }
    ZVDispatchTable *stage = g_preloadStageTable;
    auto getPointerv = mesa<PFNGLGETBUFFERPOINTERVPROC>("glGetBufferPointerv");
    auto getParameteriv = mesa<PFNGLGETBUFFERPARAMETERIVPROC>("glGetBufferParameteriv");

    void *kept = nullptr;
    stage->GetBufferPointervARB(target, GL_BUFFER_MAP_POINTER, &kept);
    void *mapped = nullptr;
    getPointerv(target, GL_BUFFER_MAP_POINTER, &mapped);
    GLint access = GL_READ_ONLY;
    if (mapped)
        getParameteriv(target, GL_BUFFER_ACCESS, &access);
    const bool written = mapped && access != GL_READ_ONLY;

    if (kept) {
        if (written) {
            GLint keptSize = 0, mesaSize = 0;
            stage->GetBufferParameterivARB(target, GL_BUFFER_SIZE, &keptSize);
            getParameteriv(target, GL_BUFFER_SIZE, &mesaSize);
            std::memcpy(mapped, kept, static_cast<size_t>(std::max(0, std::min(keptSize, mesaSize))));
        }
        // The stage unmaps its copy, then Mesa's mapping.
        return stage->UnmapBufferARB(target);
    }
    if (!mapped)
        return stage->UnmapBufferARB(target);  // nothing mapped: Mesa records the error

    GLint64 offset = 0, length = 0;
    if (written) {
        auto getParameteri64v = mesa<PFNGLGETBUFFERPARAMETERI64VPROC>("glGetBufferParameteri64v");
        getParameteri64v(target, GL_BUFFER_MAP_OFFSET, &offset);
        getParameteri64v(target, GL_BUFFER_MAP_LENGTH, &length);
    }
    std::vector<GLubyte> contents;
    if (length > 0)
        contents.assign(static_cast<const GLubyte *>(mapped), static_cast<const GLubyte *>(mapped) + length);
    GLboolean ok = mesaUnmap(target);
    if (!contents.empty())
        stage->BufferSubDataARB(target, static_cast<GLintptrARB>(offset), static_cast<GLsizeiptrARB>(length),
                                contents.data());
    return ok;
}

}  // namespace

// Indexed draws with primitive restart on (by glEnable, or by
// glEnableClientState for the NV form) go to Mesa as they are.
void preloadCapChanged(GLenum cap)
{
    PreloadDrawState *d = preloadDrawState();
    if (!primitiveRestartCap(cap) || !d)
        return;
    auto isEnabled = mesa<decltype(&glIsEnabled)>("glIsEnabled");
    d->primitiveRestart = isEnabled(GL_PRIMITIVE_RESTART) || isEnabled(GL_PRIMITIVE_RESTART_FIXED_INDEX) ||
                          isEnabled(GL_PRIMITIVE_RESTART_NV);
}

PRELOAD_EXPORT void GLAPIENTRY glEnable(GLenum cap)
{
    enable(PRELOAD_OWN_glEnable, true, cap);
}

PRELOAD_EXPORT void GLAPIENTRY glDisable(GLenum cap)
{
    enable(PRELOAD_OWN_glDisable, false, cap);
}

PRELOAD_EXPORT void GLAPIENTRY glBindVertexArray(GLuint array)
{
    bindVertexArray(PRELOAD_OWN_glBindVertexArray, array);
}

PRELOAD_EXPORT void GLAPIENTRY glBindVertexArrayAPPLE(GLuint array)
{
    bindVertexArray(PRELOAD_OWN_glBindVertexArrayAPPLE, array);
}

PRELOAD_EXPORT void GLAPIENTRY glDeleteVertexArrays(GLsizei n, const GLuint *arrays)
{
    deleteVertexArrays(PRELOAD_OWN_glDeleteVertexArrays, n, arrays);
}

PRELOAD_EXPORT void GLAPIENTRY glDeleteVertexArraysAPPLE(GLsizei n, const GLuint *arrays)
{
    deleteVertexArrays(PRELOAD_OWN_glDeleteVertexArraysAPPLE, n, arrays);
}

// A copy between buffers happens in Mesa alone: the destination's contents
// are then Mesa's, and draws from it go to Mesa as they are.
PRELOAD_EXPORT void GLAPIENTRY glCopyBufferSubData(GLenum readTarget, GLenum writeTarget, GLintptr readOffset,
                                                   GLintptr writeOffset, GLsizeiptr size)
{
    preloadMesaEntryFn<PFNGLCOPYBUFFERSUBDATAPROC>(PRELOAD_OWN_glCopyBufferSubData)(readTarget, writeTarget,
                                                                                  readOffset, writeOffset, size);
    if (!t_preloadStaged)
        return;
    static const GLenum bindings[][2] = {
        {GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING},
        {GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING},
        {GL_PIXEL_PACK_BUFFER, GL_PIXEL_PACK_BUFFER_BINDING},
        {GL_PIXEL_UNPACK_BUFFER, GL_PIXEL_UNPACK_BUFFER_BINDING},
        {GL_COPY_READ_BUFFER, GL_COPY_READ_BUFFER_BINDING},
        {GL_COPY_WRITE_BUFFER, GL_COPY_WRITE_BUFFER_BINDING},
    };
    for (const auto &b : bindings)
        if (b[0] == writeTarget) {
            GLint name = 0;
            mesa<decltype(&glGetIntegerv)>("glGetIntegerv")(b[1], &name);
            preloadMesaWritesBuffer(static_cast<GLuint>(name));
        }
}

// Integer and double generic attribute arrays have no counterpart in the
// stage: Mesa takes them, and draws that use them go to Mesa.
PRELOAD_EXPORT void GLAPIENTRY glVertexAttribIPointer(GLuint index, GLint size, GLenum type, GLsizei stride,
                                                      const void *pointer)
{
    preloadMesaEntryFn<PFNGLVERTEXATTRIBIPOINTERPROC>(PRELOAD_OWN_glVertexAttribIPointer)(index, size, type, stride,
                                                                                        pointer);
    preloadArrayForMesa(index);
}

PRELOAD_EXPORT void GLAPIENTRY glVertexAttribIPointerEXT(GLuint index, GLint size, GLenum type, GLsizei stride,
                                                         const void *pointer)
{
    preloadMesaEntryFn<PFNGLVERTEXATTRIBIPOINTERPROC>(PRELOAD_OWN_glVertexAttribIPointerEXT)(index, size, type,
                                                                                           stride, pointer);
    preloadArrayForMesa(index);
}

PRELOAD_EXPORT void GLAPIENTRY glVertexAttribLPointer(GLuint index, GLint size, GLenum type, GLsizei stride,
                                                      const void *pointer)
{
    preloadMesaEntryFn<PFNGLVERTEXATTRIBLPOINTERPROC>(PRELOAD_OWN_glVertexAttribLPointer)(index, size, type, stride,
                                                                                        pointer);
    preloadArrayForMesa(index);
}

PRELOAD_EXPORT void *GLAPIENTRY glMapBuffer(GLenum target, GLenum access)
{
    return mapBuffer(PRELOAD_OWN_glMapBuffer, target, access);
}

PRELOAD_EXPORT void *GLAPIENTRY glMapBufferARB(GLenum target, GLenum access)
{
    return mapBuffer(PRELOAD_OWN_glMapBufferARB, target, access);
}

PRELOAD_EXPORT GLboolean GLAPIENTRY glUnmapBuffer(GLenum target)
{
    return unmapBuffer(PRELOAD_OWN_glUnmapBuffer, target);
}

PRELOAD_EXPORT GLboolean GLAPIENTRY glUnmapBufferARB(GLenum target)
{
    return unmapBuffer(PRELOAD_OWN_glUnmapBufferARB, target);
}
