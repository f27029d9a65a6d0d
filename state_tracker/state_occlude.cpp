// The occlusion group: occlusion queries. The GL implementation further
// down the stream counts the samples; here the calls are validated and the
// queries answerable without it are answered.
#include "zv_state.h"

#define ZV_SOURCE_FILE "state_tracker/state_occlude"

// Every entry point runs the pending flush first, then the Begin/End test;
// answers whether the call must stop.
static bool occlusionPrologue(ZVContext *g, const char *beginEndMessage)
{
    zvStateRunFlush(g);
    if (!g->current.insideBeginEnd)
        return false;
    ZV_STATE_ERROR(GL_INVALID_OPERATION, "%s", beginEndMessage);
    return true;
}

static ZVQueryObject *findQuery(const ZVContext *g, GLuint id)
{
    return static_cast<ZVQueryObject *>(zvHashtableSearch(g->occlusion.queries, id));
}

static const char kQueryObjectBeginEnd[] = "glGetGetQueryObjectuivARB called in begin/end";

void zvStateOcclusionInit(ZVContext *ctx)
{
    ctx->occlusion.queries = zvAllocHashtable();
    ctx->occlusion.currentQueryObject = 0;
}

void zvStateOcclusionDestroy(ZVContext *ctx)
{
    zvFreeHashtable(ctx->occlusion.queries, zvFree);
    ctx->occlusion.queries = nullptr;
}

void ZVAPIENTRY zvStateGenQueriesARB(GLsizei n, GLuint *ids)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (occlusionPrologue(g, "glGenQueriesARB called in Begin/End"))
        return;
    if (n < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glGenQueriesARB(n < 0)");
        return;
    }
    if (n == 0)  // nothing to name: not a failed allocation
        return;
    GLuint start = zvHashtableAllocKeys(g->occlusion.queries, n);
    if (!start) {
        ZV_STATE_ERROR(GL_OUT_OF_MEMORY, "glGenQueriesARB");
        return;
    }
    for (GLsizei i = 0; i < n; i++)
        ids[i] = start + static_cast<GLuint>(i);
}

// Deleting the active query ends it here as well: the name no longer
// stays current for a query that is gone. A generated name that was never
// used is released too, and may be given out again.
void ZVAPIENTRY zvStateDeleteQueriesARB(GLsizei n, const GLuint *ids)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (occlusionPrologue(g, "glDeleteQueriesARB called in Begin/End"))
        return;
    if (n < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glDeleteQueriesARB(n < 0)");
        return;
    }
    for (GLsizei i = 0; i < n; i++) {
        if (ids[i] == 0 || !zvHashtableIsKeyUsed(g->occlusion.queries, ids[i]))
            continue;
        if (ids[i] == g->occlusion.currentQueryObject)
            g->occlusion.currentQueryObject = 0;
        zvHashtableDelete(g->occlusion.queries, ids[i], zvFree);
    }
}

GLboolean ZVAPIENTRY zvStateIsQueryARB(GLuint id)
{
    ZV_GET_CURRENT_OR_RETURN(g, GL_FALSE);
    if (occlusionPrologue(g, "glIsQueryARB called in begin/end"))
        return GL_FALSE;
    return id != 0 && zvHashtableIsKeyUsed(g->occlusion.queries, id);
}

// Name 0 names no query: it is refused rather than given an object that
// both exists and counts as inactive.
void ZVAPIENTRY zvStateBeginQueryARB(GLenum target, GLuint id)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (occlusionPrologue(g, kQueryObjectBeginEnd))
        return;
    if (target != GL_SAMPLES_PASSED_ARB) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glBeginQueryARB(target)");
        return;
    }
    if (g->occlusion.currentQueryObject) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glBeginQueryARB(target)");
        return;
    }
    if (id == 0) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glBeginQueryARB");
        return;
    }
    ZVQueryObject *q = findQuery(g, id);
    if (!q) {
        q = static_cast<ZVQueryObject *>(zvAlloc(sizeof(ZVQueryObject)));
        if (!q) {
            ZV_STATE_ERROR(GL_OUT_OF_MEMORY, "glBeginQueryARB");
            return;
        }
        q->target = GL_SAMPLES_PASSED_ARB;
        q->id = id;
        q->sampleCount = 0;
        q->active = GL_FALSE;
        zvHashtableAdd(g->occlusion.queries, id, q);
    } else if (q->active) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glBeginQueryARB");
        return;
    }
    q->active = GL_TRUE;
    q->sampleCount = 0;
    g->occlusion.currentQueryObject = id;
}

void ZVAPIENTRY zvStateEndQueryARB(GLenum target)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (occlusionPrologue(g, kQueryObjectBeginEnd))
        return;
    if (target != GL_SAMPLES_PASSED_ARB) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glEndQueryARB(target)");
        return;
    }
    ZVQueryObject *q = g->occlusion.currentQueryObject ? findQuery(g, g->occlusion.currentQueryObject) : nullptr;
    if (!q || !q->active) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glEndQueryARB with glBeginQueryARB");
        return;
    }
    q->sampleCount = 0;
    q->active = GL_FALSE;
    g->occlusion.currentQueryObject = 0;
}

void ZVAPIENTRY zvStateGetQueryivARB(GLenum target, GLenum pname, GLint *params)
{
    (void)target;
    ZV_GET_CURRENT_OR_RETURN(g);
    if (occlusionPrologue(g, "glGetGetQueryivARB called in begin/end"))
        return;
    switch (pname) {
    case GL_QUERY_COUNTER_BITS_ARB:
        *params = 32;
        return;
    case GL_CURRENT_QUERY_ARB:
        *params = static_cast<GLint>(g->occlusion.currentQueryObject);
        return;
    default:
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetGetQueryivARB(pname)");
    }
}

// The object queries of both result types: the result (always available)
// of a query that is not active.
struct QueryObjectMessages {
    const char *beginEnd;
    const char *object;
    const char *pname;
};

static bool queryObjectResult(GLuint id, GLenum pname, GLuint *result, const QueryObjectMessages &m)
{
    ZV_GET_CURRENT_OR_RETURN(g, false);
    if (occlusionPrologue(g, m.beginEnd))
        return false;
    const ZVQueryObject *q = findQuery(g, id);
    if (!q || q->active) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "%s", m.object);
        return false;
    }
    switch (pname) {
    case GL_QUERY_RESULT_ARB:
        *result = q->sampleCount;
        return true;
    case GL_QUERY_RESULT_AVAILABLE_ARB:
        *result = 1;
        return true;
    default:
        ZV_STATE_ERROR(GL_INVALID_ENUM, "%s", m.pname);
        return false;
    }
}

void ZVAPIENTRY zvStateGetQueryObjectivARB(GLuint id, GLenum pname, GLint *params)
{
    GLuint value;
    if (queryObjectResult(id, pname, &value,
                          {"glGetGetQueryObjectivARB called in begin/end", "glGetQueryObjectivARB",
                           "glGetQueryObjectivARB(pname)"}))
        *params = static_cast<GLint>(value);
}

void ZVAPIENTRY zvStateGetQueryObjectuivARB(GLuint id, GLenum pname, GLuint *params)
{
    GLuint value;
    if (queryObjectResult(id, pname, &value,
                          {kQueryObjectBeginEnd, "glGetQueryObjectuivARB", "glGetQueryObjectuivARB(pname)"}))
        *params = value;
}

// Query objects are not carried across a context change: nothing is sent,
// and leaving a context with an active query is reported.
void zvStateOcclusionDiff(ZVOcclusionBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStateOcclusionSwitch(ZVOcclusionBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)toCtx;
    ZV_CHECK_TEXT(!fromCtx->occlusion.currentQueryObject, "!fromCtx->occlusion.currentQueryObject", ZV_SOURCE_FILE);
}
