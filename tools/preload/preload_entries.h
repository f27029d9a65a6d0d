// The functions the preload library exports in place of the system's: the
// GL entry points that go to the array stage, and the window-system calls
// that keep the stage's contexts in step with the application's.
#pragma once

// Call forms, one per distinct signature:
//     PRELOAD_FORM_<Form>  return type, (parameters), (arguments),
//                          (arguments passed to the stage's slot)
// The stage's slot takes the same arguments as the GL function except for
// the vertex-array extension's pointer calls, whose element count it drops.
#define PRELOAD_FORM_ArrayElement void, (GLint i), (i), (i)
#define PRELOAD_FORM_DrawArrays void, (GLenum mode, GLint first, GLsizei count), (mode, first, count), \
    (mode, first, count)
#define PRELOAD_FORM_DrawElements void, (GLenum mode, GLsizei count, GLenum type, const GLvoid *indices), \
    (mode, count, type, indices), (mode, count, type, indices)
#define PRELOAD_FORM_DrawRangeElements void,                                                             \
    (GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const GLvoid *indices),          \
    (mode, start, end, count, type, indices), (mode, start, end, count, type, indices)
#define PRELOAD_FORM_MultiDrawArrays void,                                                               \
    (GLenum mode, const GLint *first, const GLsizei *count, GLsizei primcount),                          \
    (mode, first, count, primcount), (mode, first, count, primcount)
#define PRELOAD_FORM_MultiDrawElements void,                                                             \
    (GLenum mode, const GLsizei *count, GLenum type, const void *const *indices, GLsizei primcount),     \
    (mode, count, type, indices, primcount), (mode, count, type, indices, primcount)
#define PRELOAD_FORM_SizedPointer void, (GLint size, GLenum type, GLsizei stride, const GLvoid *ptr), \
    (size, type, stride, ptr), (size, type, stride, ptr)
#define PRELOAD_FORM_SizedPointerEXT void,                                                              \
    (GLint size, GLenum type, GLsizei stride, GLsizei count, const GLvoid *ptr),                        \
    (size, type, stride, count, ptr), (size, type, stride, ptr)
#define PRELOAD_FORM_TypedPointer void, (GLenum type, GLsizei stride, const GLvoid *ptr), (type, stride, ptr), \
    (type, stride, ptr)
#define PRELOAD_FORM_TypedPointerEXT void, (GLenum type, GLsizei stride, GLsizei count, const GLvoid *ptr), \
    (type, stride, count, ptr), (type, stride, ptr)
#define PRELOAD_FORM_EdgeFlagPointer void, (GLsizei stride, const GLvoid *ptr), (stride, ptr), (stride, ptr)
#define PRELOAD_FORM_EdgeFlagPointerEXT void, (GLsizei stride, GLsizei count, const GLboolean *ptr), \
    (stride, count, ptr), (stride, ptr)
#define PRELOAD_FORM_VertexAttribPointerNV void,                                                        \
    (GLuint index, GLint fsize, GLenum type, GLsizei stride, const void *pointer),                      \
    (index, fsize, type, stride, pointer), (index, fsize, type, stride, pointer)
#define PRELOAD_FORM_VertexAttribPointer void,                                                          \
    (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void *pointer), \
    (index, size, type, normalized, stride, pointer), (index, size, type, normalized, stride, pointer)
#define PRELOAD_FORM_GetPointerv void, (GLenum pname, GLvoid **params), (pname, params), (pname, params)
#define PRELOAD_FORM_Enum void, (GLenum cap), (cap), (cap)
#define PRELOAD_FORM_Uint void, (GLuint value), (value), (value)
#define PRELOAD_FORM_Bitfield void, (GLbitfield mask), (mask), (mask)
#define PRELOAD_FORM_Void void, (void), (), ()
#define PRELOAD_FORM_GenBuffers void, (GLsizei n, GLuint *buffers), (n, buffers), (n, buffers)
#define PRELOAD_FORM_DeleteBuffers void, (GLsizei n, const GLuint *buffers), (n, buffers), (n, buffers)
#define PRELOAD_FORM_BindBuffer void, (GLenum target, GLuint buffer), (target, buffer), (target, buffer)
#define PRELOAD_FORM_IsBuffer GLboolean, (GLuint buffer), (buffer), (buffer)
#define PRELOAD_FORM_BufferData void, (GLenum target, GLsizeiptrARB size, const void *data, GLenum usage), \
    (target, size, data, usage), (target, size, data, usage)
#define PRELOAD_FORM_BufferSubData void,                                                                \
    (GLenum target, GLintptrARB offset, GLsizeiptrARB size, const void *data),                          \
    (target, offset, size, data), (target, offset, size, data)
#define PRELOAD_FORM_GetBufferSubData void,                                                             \
    (GLenum target, GLintptrARB offset, GLsizeiptrARB size, void *data),                                \
    (target, offset, size, data), (target, offset, size, data)
#define PRELOAD_FORM_GetBufferParameteriv void, (GLenum target, GLenum pname, GLint *params), \
    (target, pname, params), (target, pname, params)
#define PRELOAD_FORM_GetBufferPointerv void, (GLenum target, GLenum pname, void **params), \
    (target, pname, params), (target, pname, params)
#define PRELOAD_FORM_InterleavedArrays void, (GLenum format, GLsizei stride, const GLvoid *pointer), \
    (format, stride, pointer), (format, stride, pointer)

// The exported GL functions: X(GL name, the stage's slot, call form, route).
// Every entry point of the stage's named-function table that an application
// can call appears under its own name and under the core and extension
// names of the same function. The route says what else happens:
//   Stage   the stage alone (it hands the call on to Mesa itself);
//   Draw    the stage converts the draw; a draw that GL rejects goes to Mesa
//           instead, which records the error and draws nothing;
//   Element ArrayElement: the stage when it would convert a draw (primitive
//           restart counting as on), else Mesa.
//   Shadow  Mesa's function first, then the stage's: for the entry points the
//           stage keeps to itself, so that Mesa's state and its errors stay
//           those of the application's calls (the result is the stage's).
//   Array   a pointer call: the stage (which hands it on to Mesa), and the
//           state tracker's verdict on it decides whether draws with that
//           array are converted (preload_draws.cpp); ArrayShadow the same
//           for a call the stage keeps to itself.
//   Client  client state that a vertex array object holds: to the stage, but
//           to Mesa alone while an object is bound (ClientShadow: Shadow,
//           but Mesa alone while an object is bound). ClientCap: Client, for
//           the client capabilities, which include primitive restart.
//   Buffer  a buffer call with a target: to the stage, but to Mesa alone for
//           the element-array target while a vertex array object is bound.
//   Mesa    Mesa alone: a query whose answer Mesa holds (what it wrote into
//           a pixel-pack buffer is not in the stage's copy).
//   Program UseProgram: the stage, after the round-trip mode has seen the
//           program.
#define PRELOAD_GL_ENTRIES(X) \
    X(glArrayElement, ArrayElement, ArrayElement, Element) \
    X(glArrayElementEXT, ArrayElement, ArrayElement, Element) \
    X(glDrawArrays, DrawArrays, DrawArrays, Draw) \
    X(glDrawArraysEXT, DrawArrays, DrawArrays, Draw) \
    X(glDrawElements, DrawElements, DrawElements, Draw) \
    X(glDrawRangeElements, DrawRangeElements, DrawRangeElements, Draw) \
    X(glDrawRangeElementsEXT, DrawRangeElements, DrawRangeElements, Draw) \
    X(glMultiDrawArrays, MultiDrawArraysEXT, MultiDrawArrays, Draw) \
    X(glMultiDrawArraysEXT, MultiDrawArraysEXT, MultiDrawArrays, Draw) \
    X(glMultiDrawElements, MultiDrawElementsEXT, MultiDrawElements, Draw) \
    X(glMultiDrawElementsEXT, MultiDrawElementsEXT, MultiDrawElements, Draw) \
    X(glColorPointer, ColorPointer, SizedPointer, Array) \
    X(glColorPointerEXT, ColorPointer, SizedPointerEXT, Array) \
    X(glSecondaryColorPointer, SecondaryColorPointerEXT, SizedPointer, Array) \
    X(glSecondaryColorPointerEXT, SecondaryColorPointerEXT, SizedPointer, Array) \
    X(glVertexPointer, VertexPointer, SizedPointer, Array) \
    X(glVertexPointerEXT, VertexPointer, SizedPointerEXT, Array) \
    X(glTexCoordPointer, TexCoordPointer, SizedPointer, Array) \
    X(glTexCoordPointerEXT, TexCoordPointer, SizedPointerEXT, Array) \
    X(glNormalPointer, NormalPointer, TypedPointer, Array) \
    X(glNormalPointerEXT, NormalPointer, TypedPointerEXT, Array) \
    X(glIndexPointer, IndexPointer, TypedPointer, Array) \
    X(glIndexPointerEXT, IndexPointer, TypedPointerEXT, Array) \
    X(glFogCoordPointer, FogCoordPointerEXT, TypedPointer, Array) \
    X(glFogCoordPointerEXT, FogCoordPointerEXT, TypedPointer, Array) \
    X(glEdgeFlagPointer, EdgeFlagPointer, EdgeFlagPointer, Array) \
    X(glEdgeFlagPointerEXT, EdgeFlagPointer, EdgeFlagPointerEXT, Array) \
    X(glVertexAttribPointerNV, VertexAttribPointerNV, VertexAttribPointerNV, Array) \
    X(glVertexAttribPointer, VertexAttribPointerARB, VertexAttribPointer, Array) \
    X(glVertexAttribPointerARB, VertexAttribPointerARB, VertexAttribPointer, Array) \
    X(glGetPointerv, GetPointerv, GetPointerv, ClientShadow) \
    X(glGetPointervEXT, GetPointerv, GetPointerv, ClientShadow) \
    X(glEnableClientState, EnableClientState, Enum, ClientCap) \
    X(glDisableClientState, DisableClientState, Enum, ClientCap) \
    X(glClientActiveTexture, ClientActiveTextureARB, Enum, Stage) \
    X(glClientActiveTextureARB, ClientActiveTextureARB, Enum, Stage) \
    X(glPushClientAttrib, PushClientAttrib, Bitfield, Client) \
    X(glPopClientAttrib, PopClientAttrib, Void, Client) \
    X(glEnableVertexAttribArray, EnableVertexAttribArrayARB, Uint, ClientShadow) \
    X(glEnableVertexAttribArrayARB, EnableVertexAttribArrayARB, Uint, ClientShadow) \
    X(glDisableVertexAttribArray, DisableVertexAttribArrayARB, Uint, ClientShadow) \
    X(glDisableVertexAttribArrayARB, DisableVertexAttribArrayARB, Uint, ClientShadow) \
    X(glGenBuffers, GenBuffersARB, GenBuffers, Stage) \
    X(glGenBuffersARB, GenBuffersARB, GenBuffers, Stage) \
    X(glDeleteBuffers, DeleteBuffersARB, DeleteBuffers, Stage) \
    X(glDeleteBuffersARB, DeleteBuffersARB, DeleteBuffers, Stage) \
    X(glBindBuffer, BindBufferARB, BindBuffer, Buffer) \
    X(glBindBufferARB, BindBufferARB, BindBuffer, Buffer) \
    X(glIsBuffer, IsBufferARB, IsBuffer, Stage) \
    X(glIsBufferARB, IsBufferARB, IsBuffer, Stage) \
    X(glBufferData, BufferDataARB, BufferData, Buffer) \
    X(glBufferDataARB, BufferDataARB, BufferData, Buffer) \
    X(glBufferSubData, BufferSubDataARB, BufferSubData, Buffer) \
    X(glBufferSubDataARB, BufferSubDataARB, BufferSubData, Buffer) \
    X(glGetBufferSubData, GetBufferSubDataARB, GetBufferSubData, Mesa) \
    X(glGetBufferSubDataARB, GetBufferSubDataARB, GetBufferSubData, Mesa) \
    X(glGetBufferParameteriv, GetBufferParameterivARB, GetBufferParameteriv, Shadow) \
    X(glGetBufferParameterivARB, GetBufferParameterivARB, GetBufferParameteriv, Shadow) \
    X(glGetBufferPointerv, GetBufferPointervARB, GetBufferPointerv, Shadow) \
    X(glGetBufferPointervARB, GetBufferPointervARB, GetBufferPointerv, Shadow) \
    X(glInterleavedArrays, InterleavedArrays, InterleavedArrays, ArrayShadow) \
    X(glUseProgram, UseProgram, Uint, Program) \
    X(glUseProgramObjectARB, UseProgram, Uint, Program)

// GL functions whose way to the stage depends on their arguments or on
// Mesa's answer (defined in preload_adapted.cpp).
#define PRELOAD_ADAPTED_ENTRIES(X) \
    X(glEnable)                    \
    X(glDisable)                   \
    X(glBindVertexArray)           \
    X(glBindVertexArrayAPPLE)      \
    X(glDeleteVertexArrays)        \
    X(glDeleteVertexArraysAPPLE)   \
    X(glCopyBufferSubData)         \
    X(glVertexAttribIPointer)      \
    X(glVertexAttribIPointerEXT)   \
    X(glVertexAttribLPointer)      \
    X(glMapBuffer)                 \
    X(glMapBufferARB)              \
    X(glUnmapBuffer)               \
    X(glUnmapBufferARB)

// The window-system functions the preload exports (defined in
// preload_context.cpp) and its lookup functions (preload_symbols.cpp).
#define PRELOAD_WS_ENTRIES(X)        \
    X(eglCreateContext)              \
    X(eglMakeCurrent)                \
    X(eglDestroyContext)             \
    X(eglReleaseThread)              \
    X(eglGetProcAddress)             \
    X(glXCreateContext)              \
    X(glXCreateNewContext)           \
    X(glXCreateContextAttribsARB)    \
    X(glXMakeCurrent)                \
    X(glXMakeContextCurrent)         \
    X(glXMakeCurrentReadSGI)         \
    X(glXDestroyContext)             \
    X(glXGetProcAddress)             \
    X(glXGetProcAddressARB)

// The calls of the round-trip mode (preload_roundtrip.cpp), generated from
// roundtrip-calls.txt: X(glName, Name, ret, (params), (args), tracker, trip).
// Declared here, as GL's headers leave some of the names undeclared.
#include "preload_roundtrip_list.h"
#define PRELOAD_DECLARE_ROUNDTRIP(glName, Name, ret, params, ...) extern "C" ret GLAPIENTRY glName params;
PRELOAD_ROUNDTRIP_ENTRIES(PRELOAD_DECLARE_ROUNDTRIP)
#undef PRELOAD_DECLARE_ROUNDTRIP

// The names the preload exports, in one index space: the GL functions, the
// adapted ones, the round-trip ones, then the window-system ones.
enum PreloadOwnEntry : int {
#define PRELOAD_GL_INDEX(glName, ...) PRELOAD_OWN_##glName,
    PRELOAD_GL_ENTRIES(PRELOAD_GL_INDEX) PRELOAD_ADAPTED_ENTRIES(PRELOAD_GL_INDEX)
        PRELOAD_ROUNDTRIP_ENTRIES(PRELOAD_GL_INDEX) PRELOAD_OWN_GL_COUNT,
    PRELOAD_OWN_WS_BEFORE = PRELOAD_OWN_GL_COUNT - 1,
    PRELOAD_WS_ENTRIES(PRELOAD_GL_INDEX) PRELOAD_OWN_COUNT
#undef PRELOAD_GL_INDEX
};
