// The GLSL group: the shader and program objects of one context, their
// attachments and attribute bindings, the snapshot taken at each link, the
// caches of active uniforms and attributes that the embedding code fills
// from a packed byte format, and their re-creation in a real GL
// implementation at a context switch.
//
// The objects live in the context itself, not in the shared record. Ids are
// chosen by the caller (the create calls take them); shaders and programs
// share one namespace. No entry point records a GL error: problems are
// logged and the call returns.
#pragma once

#include "zv_common.h"

struct ZVContext;
struct ZVHashTable;

struct ZVGLSLShader {
    GLuint id;
    GLuint hwid;  // the name in the real GL; id until a resync re-creates it
    GLenum type;
    GLchar *source;  // owned; filled in link snapshots or by the embedding code
    GLboolean compiled;
    GLboolean deleted;
    uint32_t refCount;  // program attachments plus link-snapshot copies
};

// A binding (name, index) or an attribute-cache entry (name, location).
struct ZVGLSLAttrib {
    GLchar *name;  // owned
    GLint index;
};

// A uniform-cache entry; type and data are supplied by the embedding code.
// The data of an array holds all its elements back to back, as the
// Uniform*v call of the type takes them.
struct ZVGLSLUniform {
    GLchar *name;  // owned
    GLenum type;
    GLvoid *data;  // owned, or null
    GLint location;
};

struct ZVGLSLProgramState {
    // shader id -> shader. In a program's working state the values are the
    // context's own shader records; in its link snapshot they are private
    // copies owned by the snapshot.
    ZVHashTable *attachedShaders;
    ZVGLSLAttrib *boundAttribs;
    GLuint boundAttribCount;
};

struct ZVGLSLProgram {
    GLuint id;
    GLuint hwid;
    GLboolean validated;
    GLboolean linked;
    ZVGLSLProgramState activeState;   // taken at the last link; null table before it
    ZVGLSLProgramState workingState;  // attachments and bindings as they are now
    ZVGLSLUniform *uniformCache;
    GLuint uniformCount;
    ZVGLSLAttrib *attribCache;
    GLuint attribCount;
    GLboolean uniformCacheFilled;
    GLboolean attribCacheFilled;
};

struct ZVGLSLState {
    ZVHashTable *shaders;   // id -> ZVGLSLShader
    ZVHashTable *programs;  // id -> ZVGLSLProgram
    ZVGLSLProgram *activeProgram;
    // Set by the embedding code: re-create every object in the real GL at
    // the next switch to this context. Cleared by that switch.
    GLboolean resyncPending;
    // The name of the program the real GL runs as far as this context
    // knows: what its UseProgram selected (a deleted program stays in use
    // until another is selected), or what the last switch into or out of it
    // selected.
    GLuint programInUse;
};

// In bytes at each width: 32-bit words at 32 bits, pointer-aligned at 64.
#if UINTPTR_MAX == 0xffffffffu
static_assert(offsetof(ZVGLSLShader, source) == 12);
static_assert(offsetof(ZVGLSLShader, refCount) == 20);
static_assert(offsetof(ZVGLSLProgramState, boundAttribCount) == 8);
static_assert(offsetof(ZVGLSLProgram, activeState) == 12);
static_assert(offsetof(ZVGLSLProgram, workingState) == 24);
static_assert(offsetof(ZVGLSLProgram, uniformCache) == 36);
static_assert(offsetof(ZVGLSLProgram, attribCache) == 44);
static_assert(offsetof(ZVGLSLProgram, uniformCacheFilled) == 52);
static_assert(offsetof(ZVGLSLUniform, location) == 12);
static_assert(offsetof(ZVGLSLState, resyncPending) == 12);
static_assert(offsetof(ZVGLSLState, programInUse) == 16);
#else
static_assert(offsetof(ZVGLSLShader, source) == 16);
static_assert(offsetof(ZVGLSLShader, refCount) == 28);
static_assert(offsetof(ZVGLSLProgramState, boundAttribCount) == 16);
static_assert(offsetof(ZVGLSLProgram, activeState) == 16);
static_assert(offsetof(ZVGLSLProgram, workingState) == 40);
static_assert(offsetof(ZVGLSLProgram, uniformCache) == 64);
static_assert(offsetof(ZVGLSLProgram, attribCache) == 80);
static_assert(offsetof(ZVGLSLProgram, uniformCacheFilled) == 92);
static_assert(offsetof(ZVGLSLUniform, location) == 24);
static_assert(offsetof(ZVGLSLState, resyncPending) == 24);
static_assert(offsetof(ZVGLSLState, programInUse) == 28);
#endif

ZV_EXPORT void zvStateGLSLInit(ZVContext *ctx);
ZV_EXPORT void zvStateGLSLDestroy(ZVContext *ctx);

ZV_EXPORT ZVGLSLShader *zvStateGetShaderObj(GLuint id);
ZV_EXPORT ZVGLSLProgram *zvStateGetProgramObj(GLuint id);

ZV_EXPORT GLuint ZVAPIENTRY zvStateCreateShader(GLuint id, GLenum type);
ZV_EXPORT void ZVAPIENTRY zvStateCompileShader(GLuint id);
ZV_EXPORT void ZVAPIENTRY zvStateDeleteShader(GLuint id);
ZV_EXPORT GLuint ZVAPIENTRY zvStateCreateProgram(GLuint id);
ZV_EXPORT void ZVAPIENTRY zvStateDeleteProgram(GLuint id);
ZV_EXPORT void ZVAPIENTRY zvStateDeleteObjectARB(GLuint id);
ZV_EXPORT void ZVAPIENTRY zvStateAttachShader(GLuint program, GLuint shader);
ZV_EXPORT void ZVAPIENTRY zvStateDetachShader(GLuint program, GLuint shader);
ZV_EXPORT void ZVAPIENTRY zvStateUseProgram(GLuint program);
ZV_EXPORT void ZVAPIENTRY zvStateValidateProgram(GLuint program);
ZV_EXPORT void ZVAPIENTRY zvStateLinkProgram(GLuint program);
ZV_EXPORT void ZVAPIENTRY zvStateBindAttribLocation(GLuint program, GLuint index, const GLchar *name);

ZV_EXPORT void zvStateGLSLProgramCacheUniforms(GLuint program, GLsizei cbData, const GLvoid *pData);
ZV_EXPORT void zvStateGLSLProgramCacheAttribs(GLuint program, GLsizei cbData, const GLvoid *pData);
ZV_EXPORT GLboolean zvStateIsProgramUniformsCached(GLuint program);
ZV_EXPORT GLboolean zvStateIsProgramAttribsCached(GLuint program);
ZV_EXPORT GLint ZVAPIENTRY zvStateGetUniformLocation(GLuint program, const GLchar *name);
ZV_EXPORT GLint ZVAPIENTRY zvStateGetAttribLocation(GLuint program, const GLchar *name);
ZV_EXPORT GLint zvStateGetUniformSize(GLenum type);
ZV_EXPORT GLboolean zvStateIsIntUniform(GLenum type);

ZV_EXPORT GLuint zvStateGetShaderHWID(GLuint id);
ZV_EXPORT GLuint zvStateGetProgramHWID(GLuint id);
ZV_EXPORT GLuint zvStateGLSLShaderHWIDtoID(GLuint hwid);
ZV_EXPORT GLuint zvStateGLSLProgramHWIDtoID(GLuint hwid);

ZV_EXPORT void zvStateGLSLSwitch(ZVContext *from, ZVContext *to);

// Hash-table walk callbacks over a context's objects (key, record, arg):
// a snapshot copy releasing its shader in the context given as arg; a working
// shader copied into the link snapshot given as arg (a ZVGLSLProgramState);
// a program of the context given as arg re-created in the real GL. A null
// context argument stands for the current context; the copy, given no
// snapshot, is not made.
ZV_EXPORT void zvStateFakeDecRefCountCB(unsigned long key, void *data, void *arg);
ZV_EXPORT void zvStateCopyShaderCB(unsigned long key, void *data, void *arg);
ZV_EXPORT void zvStateGLSLCreateProgramCB(unsigned long key, void *data, void *arg);
