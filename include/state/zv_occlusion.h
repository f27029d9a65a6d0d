// The occlusion group: occlusion-query objects of a context, the active
// query and a placeholder result. Samples are counted further down the
// stream; query objects belong to one context.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;
struct ZVHashTable;

struct ZVQueryObject {
    GLenum target;  // always GL_SAMPLES_PASSED_ARB
    GLuint id;
    GLuint sampleCount;
    GLboolean active;
};

struct ZVOcclusionState {
    ZVHashTable *queries;  // GLuint -> ZVQueryObject, owning its values
    GLuint currentQueryObject;
};

struct ZVOcclusionBits {
    ZVbitvalue dirty;
};

ZV_EXPORT void ZVAPIENTRY zvStateGenQueriesARB(GLsizei n, GLuint *ids);
ZV_EXPORT void ZVAPIENTRY zvStateDeleteQueriesARB(GLsizei n, const GLuint *ids);
ZV_EXPORT GLboolean ZVAPIENTRY zvStateIsQueryARB(GLuint id);
ZV_EXPORT void ZVAPIENTRY zvStateBeginQueryARB(GLenum target, GLuint id);
ZV_EXPORT void ZVAPIENTRY zvStateEndQueryARB(GLenum target);
ZV_EXPORT void ZVAPIENTRY zvStateGetQueryivARB(GLenum target, GLenum pname, GLint *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetQueryObjectivARB(GLuint id, GLenum pname, GLint *params);
ZV_EXPORT void ZVAPIENTRY zvStateGetQueryObjectuivARB(GLuint id, GLenum pname, GLuint *params);
ZV_EXPORT void zvStateOcclusionInit(ZVContext *ctx);
ZV_EXPORT void zvStateOcclusionDestroy(ZVContext *ctx);
ZV_EXPORT void zvStateOcclusionDiff(ZVOcclusionBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateOcclusionSwitch(ZVOcclusionBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
