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

void enable(int entry, bool on, GLenum cap)
{
    if (!t_preloadStaged)
        return preloadMesaEntryFn<decltype(&glEnable)>(entry)(cap);
    ZVDispatchTable *stage = g_preloadStageTable;
    if (clientArrayCap(cap))
        return on ? stage->EnableClientState(cap) : stage->DisableClientState(cap);
    on ? stage->Enable(cap) : stage->Disable(cap);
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
    if (!t_preloadStaged || !mapped)
        return mapped;
    void *kept = g_preloadStageTable->MapBufferARB(target, access);
    return kept ? kept : mapped;
}

GLboolean unmapBuffer(int entry, GLenum target)
{
    auto mesaUnmap = preloadMesaEntryFn<decltype(&glUnmapBuffer)>(entry);
    if (!t_preloadStaged)
        return mesaUnmap(target);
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

PRELOAD_EXPORT void GLAPIENTRY glEnable(GLenum cap)
{
    enable(PRELOAD_OWN_glEnable, true, cap);
}

PRELOAD_EXPORT void GLAPIENTRY glDisable(GLenum cap)
{
    enable(PRELOAD_OWN_glDisable, false, cap);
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
