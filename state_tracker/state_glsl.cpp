// The GLSL group: shader and program objects per context, attachments with
// their reference counts, link snapshots, the uniform and attribute caches
// read from the embedding code's packed bytes, and the re-creation of every
// object in the real GL at a switch.
#include "zv_state.h"

#define ZV_SOURCE_FILE "state_tracker/state_glsl"

namespace {

ZVGLSLShader *shaderIn(const ZVContext *ctx, GLuint id)
{
    return static_cast<ZVGLSLShader *>(zvHashtableSearch(ctx->glsl.shaders, id));
}

ZVGLSLProgram *programIn(const ZVContext *ctx, GLuint id)
{
    return static_cast<ZVGLSLProgram *>(zvHashtableSearch(ctx->glsl.programs, id));
}

// The program of the current context, or null after the "Unknown program"
// message.
ZVGLSLProgram *knownProgram(GLuint id)
{
    ZVGLSLProgram *p = zvStateGetProgramObj(id);
    if (!p)
        zvWarning("Unknown program %d", id);
    return p;
}

ZVGLSLShader *knownShader(GLuint id)
{
    ZVGLSLShader *s = zvStateGetShaderObj(id);
    if (!s)
        zvWarning("Unknown shader %d", id);
    return s;
}

void freeShader(ZVGLSLShader *s)
{
    zvFree(s->source);
    s->source = nullptr;
    zvFree(s);
}

void freeShaderCB(void *data) { freeShader(static_cast<ZVGLSLShader *>(data)); }

// The release rule: one holder lets go of the shader; the last holder of a
// deleted shader frees it. The context's table entry goes only when it maps
// to this very record (a re-created id maps to the new one).
void releaseShader(ZVContext *ctx, ZVGLSLShader *s)
{
    if (!ZV_CHECK_TEXT(s->refCount > 0, "pShader->refCount>0", ZV_SOURCE_FILE))
        return;
    if (--s->refCount == 0 && s->deleted) {
        if (shaderIn(ctx, s->id) == s)
            zvHashtableDelete(ctx->glsl.shaders, s->id, nullptr);
        freeShader(s);
    }
}

struct ContextArg {
    ZVContext *ctx;
};

void releaseShaderCB(unsigned long, void *data, void *arg)
{
    releaseShader(static_cast<ContextArg *>(arg)->ctx, static_cast<ZVGLSLShader *>(data));
}

}  // namespace

namespace {

// The context a walk callback works on: the one given, else the current one.
ZVContext *walkContext(void *arg)
{
    return arg ? static_cast<ZVContext *>(arg) : GetCurrentContext();
}

}  // namespace

// A snapshot copy lets go of the shader of its id in the context (arg).
void zvStateFakeDecRefCountCB(unsigned long, void *data, void *arg)
{
    ZVContext *ctx = walkContext(arg);
    if (!ZV_CHECK_TEXT(ctx && data, "pCtx && pShader", ZV_SOURCE_FILE))
        return;
    ZVGLSLShader *real = shaderIn(ctx, static_cast<ZVGLSLShader *>(data)->id);
    if (!real) {
        zvWarning("zvStateFakeDecRefCountCB: NULL pRealShader");
        return;
    }
    releaseShader(ctx, real);
}

namespace {

// Releases a link snapshot's references, then frees its copies and table.
void freeSnapshotShaders(ZVContext *ctx, ZVGLSLProgramState *state)
{
    if (!state->attachedShaders)
        return;
    zvHashtableWalk(state->attachedShaders, zvStateFakeDecRefCountCB, ctx);
    zvFreeHashtable(state->attachedShaders, freeShaderCB);
    state->attachedShaders = nullptr;
}

void freeAttribs(ZVGLSLAttrib **attribs, GLuint *count)
{
    if (*attribs)
        for (GLuint i = 0; i < *count; i++)
            zvFree((*attribs)[i].name);
    zvFree(*attribs);
    *attribs = nullptr;
    *count = 0;
}

void freeUniforms(ZVGLSLProgram *p)
{
    if (p->uniformCache)
        for (GLuint i = 0; i < p->uniformCount; i++) {
            zvFree(p->uniformCache[i].name);
            zvFree(p->uniformCache[i].data);
        }
    zvFree(p->uniformCache);
    p->uniformCache = nullptr;
    p->uniformCount = 0;
}

void freeProgram(ZVContext *ctx, ZVGLSLProgram *p)
{
    ContextArg arg{ctx};
    zvHashtableWalk(p->workingState.attachedShaders, releaseShaderCB, &arg);
    zvFreeHashtable(p->workingState.attachedShaders, nullptr);
    p->workingState.attachedShaders = nullptr;
    freeSnapshotShaders(ctx, &p->activeState);
    freeAttribs(&p->workingState.boundAttribs, &p->workingState.boundAttribCount);
    freeAttribs(&p->activeState.boundAttribs, &p->activeState.boundAttribCount);
    freeAttribs(&p->attribCache, &p->attribCount);
    freeUniforms(p);
    zvFree(p);
}

void deleteProgramIn(ZVContext *ctx, ZVGLSLProgram *p)
{
    if (ctx->glsl.activeProgram == p)
        ctx->glsl.activeProgram = nullptr;
    if (programIn(ctx, p->id) == p)
        zvHashtableDelete(ctx->glsl.programs, p->id, nullptr);
    freeProgram(ctx, p);
}

struct Retire {
    ZVGLSLShader *old;
    uint32_t copies;
};

void retireCB(unsigned long, void *data, void *arg)
{
    auto *r = static_cast<Retire *>(arg);
    auto *p = static_cast<ZVGLSLProgram *>(data);
    if (zvHashtableSearch(p->workingState.attachedShaders, r->old->id) == r->old) {
        zvHashtableDelete(p->workingState.attachedShaders, r->old->id, nullptr);
        if (r->old->refCount > 0)
            r->old->refCount--;
    }
    r->copies += zvHashtableSearch(p->activeState.attachedShaders, r->old->id) != nullptr;
}

// A shader created under an id that still has a record: the real GL gives
// out a name again only once its object is gone, so the old record goes
// whole. Programs let go of it, and the references of link-snapshot copies,
// which name their shader by id, move to the new record.
void retireShader(ZVContext *ctx, ZVGLSLShader *old, ZVGLSLShader *replacement)
{
    zvHashtableDelete(ctx->glsl.shaders, old->id, nullptr);
    Retire r{old, 0};
    zvHashtableWalk(ctx->glsl.programs, retireCB, &r);
    replacement->refCount = r.copies;
    freeShader(old);
}

}  // namespace

// ---------------------------------------------------------------------------
// Init, destroy and the lookups.

void zvStateGLSLInit(ZVContext *ctx)
{
    ctx->glsl.shaders = zvAllocHashtable();
    ctx->glsl.programs = zvAllocHashtable();
    ctx->glsl.activeProgram = nullptr;
    ctx->glsl.resyncPending = GL_FALSE;
    ctx->glsl.programInUse = 0;
    if (!ctx->glsl.shaders || !ctx->glsl.programs)
        zvWarning("zvStateGLSLInit: Out of memory!");
}

namespace {

void freeProgramCB(unsigned long, void *data, void *arg)
{
    freeProgram(static_cast<ContextArg *>(arg)->ctx, static_cast<ZVGLSLProgram *>(data));
}

}  // namespace

// The context's own tables are named throughout, so the calling thread's
// current context stays as it is.
void zvStateGLSLDestroy(ZVContext *ctx)
{
    ZV_CHECK_TEXT(GetCurrentContext() != ctx, "g != ctx", ZV_SOURCE_FILE);
    ZVGLSLState *s = &ctx->glsl;
    s->activeProgram = nullptr;
    ContextArg arg{ctx};
    // Each program leaves the table before it is freed, so that the shader
    // releases it makes see a consistent context.
    zvHashtableWalk(s->programs, [](unsigned long key, void *data, void *a) {
        ZVContext *c = static_cast<ContextArg *>(a)->ctx;
        zvHashtableDelete(c->glsl.programs, static_cast<GLuint>(key), nullptr);
        freeProgramCB(key, data, a);
    }, &arg);
    zvFreeHashtable(s->programs, nullptr);
    s->programs = nullptr;
    zvFreeHashtable(s->shaders, freeShaderCB);
    s->shaders = nullptr;
}

namespace {

// The object under id in the current context's table; none without one.
template <class T>
T *currentObject(ZVHashTable *ZVGLSLState::*table, GLuint id, const char *caller)
{
    ZVContext *g = GetCurrentContext();
    if (!g) {
        zvWarning("%s called without current ctx", caller);
        return nullptr;
    }
    return static_cast<T *>(zvHashtableSearch(g->glsl.*table, id));
}

}  // namespace

ZVGLSLShader *zvStateGetShaderObj(GLuint id)
{
    return currentObject<ZVGLSLShader>(&ZVGLSLState::shaders, id, "zvStateGetShaderObj");
}

ZVGLSLProgram *zvStateGetProgramObj(GLuint id)
{
    return currentObject<ZVGLSLProgram>(&ZVGLSLState::programs, id, "zvStateGetProgramObj");
}

// ---------------------------------------------------------------------------
// Shaders and programs.

GLuint ZVAPIENTRY zvStateCreateShader(GLuint id, GLenum type)
{
    ZV_GET_CURRENT_OR_RETURN(g, 0);
    ZVGLSLShader *old = shaderIn(g, id);
    ZV_CHECK_TEXT(!old, "!zvStateGetShaderObj(stateId)", ZV_SOURCE_FILE);
    auto *s = static_cast<ZVGLSLShader *>(zvCalloc(sizeof(ZVGLSLShader)));
    if (!s) {
        zvWarning("zvStateCreateShader: Out of memory!");
        return 0;
    }
    s->id = id;
    s->hwid = id;
    s->type = type;
    if (old)
        retireShader(g, old, s);
    zvHashtableAdd(g->glsl.shaders, id, s);
    return id;
}

void ZVAPIENTRY zvStateCompileShader(GLuint id)
{
    if (ZVGLSLShader *s = knownShader(id))
        s->compiled = GL_TRUE;
}

// A program found under the shader's id is an embedding fault: it is
// reported and left in place, neither lost from the table nor freed.
void ZVAPIENTRY zvStateDeleteShader(GLuint id)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZVGLSLShader *s = knownShader(id);
    if (!s)
        return;
    s->deleted = GL_TRUE;
    if (s->refCount == 0) {
        zvHashtableDelete(g->glsl.shaders, id, nullptr);
        freeShader(s);
        if (programIn(g, id))
            zvError("Unexpected Program id %u", id);
    }
}

GLuint ZVAPIENTRY zvStateCreateProgram(GLuint id)
{
    ZV_GET_CURRENT_OR_RETURN(g, 0);
    if (programIn(g, id)) {
        zvWarning("Program object %d already exists!", id);
        zvStateDeleteProgram(id);
        ZV_CHECK_TEXT(!programIn(g, id), "!zvStateGetProgramObj(stateId)", ZV_SOURCE_FILE);
    }
    auto *p = static_cast<ZVGLSLProgram *>(zvCalloc(sizeof(ZVGLSLProgram)));
    if (!p) {
        zvWarning("zvStateCreateProgram: Out of memory!");
        return 0;
    }
    p->workingState.attachedShaders = zvAllocHashtable();
    if (!p->workingState.attachedShaders) {
        zvFree(p);
        zvWarning("zvStateCreateProgram: Out of memory!");
        return 0;
    }
    p->id = id;
    p->hwid = id;
    zvHashtableAdd(g->glsl.programs, id, p);
    return id;
}

void ZVAPIENTRY zvStateDeleteProgram(GLuint id)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (ZVGLSLProgram *p = knownProgram(id))
        deleteProgramIn(g, p);
}

void ZVAPIENTRY zvStateDeleteObjectARB(GLuint id)
{
    if (zvStateGetProgramHWID(id))
        zvStateDeleteProgram(id);
    else
        zvStateDeleteShader(id);
}

void ZVAPIENTRY zvStateAttachShader(GLuint program, GLuint shader)
{
    ZVGLSLProgram *p = knownProgram(program);
    if (!p || zvHashtableSearch(p->workingState.attachedShaders, shader))
        return;
    ZVGLSLShader *s = knownShader(shader);
    if (!s)
        return;
    s->refCount++;
    zvHashtableAdd(p->workingState.attachedShaders, shader, s);
}

// A shader detached to no holder follows the release rule: it goes only
// when it was deleted, so a detached shader can be attached again.
void ZVAPIENTRY zvStateDetachShader(GLuint program, GLuint shader)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZVGLSLProgram *p = knownProgram(program);
    if (!p)
        return;
    auto *s = static_cast<ZVGLSLShader *>(zvHashtableSearch(p->workingState.attachedShaders, shader));
    if (!s) {
        zvWarning("Shader %d isn't attached to program %d", shader, program);
        return;
    }
    zvHashtableDelete(p->workingState.attachedShaders, shader, nullptr);
    releaseShader(g, s);
}

// The real GL runs what it is given, but keeps what it ran when given a
// program that was never linked.
void ZVAPIENTRY zvStateUseProgram(GLuint program)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (program == 0) {
        g->glsl.activeProgram = nullptr;
        g->glsl.programInUse = 0;
        return;
    }
    if (ZVGLSLProgram *p = knownProgram(program)) {
        g->glsl.activeProgram = p;
        if (p->linked)
            g->glsl.programInUse = p->hwid;
    }
}

void ZVAPIENTRY zvStateValidateProgram(GLuint program)
{
    if (ZVGLSLProgram *p = knownProgram(program))
        p->validated = GL_TRUE;
}

// One shader of the working state into the link snapshot (arg, a program
// state): a private copy with the source text as the real GL has it. The copy
// shares nothing with the shader, and the shader gains its reference only
// once the copy is in.
void zvStateCopyShaderCB(unsigned long key, void *data, void *arg)
{
    auto *real = static_cast<ZVGLSLShader *>(data);
    if (!ZV_CHECK_TEXT(real, "pRealShader", ZV_SOURCE_FILE) || !ZV_CHECK_TEXT(arg, "pState", ZV_SOURCE_FILE))
        return;
    auto *copy = static_cast<ZVGLSLShader *>(zvAlloc(sizeof(ZVGLSLShader)));
    if (!copy) {
        zvWarning("zvStateCopyShaderCB: Out of memory!");
        return;
    }
    *copy = *real;
    copy->source = nullptr;
    if (zvStateDiffAPISet()) {
        GLint length = 0;
        diff_api.GetShaderiv(copy->hwid, GL_SHADER_SOURCE_LENGTH, &length);
        if (length > 0) {
            copy->source = static_cast<GLchar *>(zvCalloc(static_cast<size_t>(length)));
            if (copy->source) {
                diff_api.GetShaderSource(copy->hwid, length, nullptr, copy->source);
                copy->source[length - 1] = '\0';
            }
        }
    }
    zvHashtableAdd(static_cast<ZVGLSLProgramState *>(arg)->attachedShaders, static_cast<GLuint>(key), copy);
    real->refCount++;
}

void ZVAPIENTRY zvStateLinkProgram(GLuint program)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZVGLSLProgram *p = knownProgram(program);
    if (!p)
        return;
    p->linked = GL_TRUE;
    freeSnapshotShaders(g, &p->activeState);
    freeAttribs(&p->activeState.boundAttribs, &p->activeState.boundAttribCount);

    p->activeState.attachedShaders = zvAllocHashtable();
    if (!p->activeState.attachedShaders) {
        zvWarning("zvStateLinkProgram: Out of memory!");
        return;
    }
    zvHashtableWalk(p->workingState.attachedShaders, zvStateCopyShaderCB, &p->activeState);

    const GLuint count = p->workingState.boundAttribCount;
    if (p->workingState.boundAttribs && count) {
        auto *copy = static_cast<ZVGLSLAttrib *>(zvCalloc(sizeof(ZVGLSLAttrib) * count));
        if (!copy) {
            zvWarning("zvStateLinkProgram: Out of memory!");
        } else {
            for (GLuint i = 0; i < count; i++) {
                copy[i].index = p->workingState.boundAttribs[i].index;
                copy[i].name = zvStrdup(p->workingState.boundAttribs[i].name);
            }
            p->activeState.boundAttribs = copy;
            p->activeState.boundAttribCount = count;
        }
    }

    // Both caches describe the program as it was linked before: the
    // embedding code fills them again.
    freeAttribs(&p->attribCache, &p->attribCount);
    p->attribCacheFilled = GL_FALSE;
    freeUniforms(p);
    p->uniformCacheFilled = GL_FALSE;
}

void ZVAPIENTRY zvStateBindAttribLocation(GLuint program, GLuint index, const GLchar *name)
{
    ZVGLSLProgram *p = knownProgram(program);
    if (!p)
        return;
    if (index >= 16) {
        zvWarning("zvStateBindAttribLocation: Index too big %d", index);
        return;
    }
    ZVGLSLProgramState *w = &p->workingState;
    for (GLuint i = 0; i < w->boundAttribCount; i++)
        if (zvStrcmp(w->boundAttribs[i].name, name) == 0) {
            w->boundAttribs[i].index = static_cast<GLint>(index);
            return;
        }
    auto *grown = static_cast<ZVGLSLAttrib *>(zvAlloc(sizeof(ZVGLSLAttrib) * (w->boundAttribCount + 1)));
    GLchar *copy = grown ? zvStrdup(name ? name : "") : nullptr;
    if (!copy) {
        zvFree(grown);
        zvWarning("zvStateBindAttribLocation: Out of memory!");
        return;
    }
    if (w->boundAttribCount)
        zvMemcpy(grown, w->boundAttribs, sizeof(ZVGLSLAttrib) * w->boundAttribCount);
    grown[w->boundAttribCount] = {copy, static_cast<GLint>(index)};
    zvFree(w->boundAttribs);
    w->boundAttribs = grown;
    w->boundAttribCount++;
}

// ---------------------------------------------------------------------------
// The caches. The packed format: a 32-bit entry count, then per entry a
// 32-bit value (location), a 32-bit name length n and n name bytes without
// a terminator; machine byte order, nothing between fields.
//
// The bytes come from outside: every count and length is held to the bytes
// that remain before it is used. At a format error the entries read whole
// are kept (the count says how many) and the cache stays unsynced.

namespace {

struct CacheKind {
    const char *call;      // the message prefix
    const char *what;      // "uniform" / "attrib"
    const char *plural;    // "uniforms" / "attribs" in the count line
    const char *listName;  // "uniform" / "attribs" in the entry line
    size_t entryBytes;
    void (*discard)(ZVGLSLProgram *p);
    GLboolean ZVGLSLProgram::*filled;
    GLuint ZVGLSLProgram::*count;
    void *(*array)(ZVGLSLProgram *p);
    void (*setArray)(ZVGLSLProgram *p, void *entries);
    void (*fill)(void *entries, GLuint i, GLint value, GLchar *name);
};

const CacheKind kUniformCache = {
    "zvStateGLSLProgramCacheUniforms", "uniform", "active uniforms", "uniform", sizeof(ZVGLSLUniform),
    freeUniforms, &ZVGLSLProgram::uniformCacheFilled, &ZVGLSLProgram::uniformCount,
    [](ZVGLSLProgram *p) -> void * { return p->uniformCache; },
    [](ZVGLSLProgram *p, void *e) { p->uniformCache = static_cast<ZVGLSLUniform *>(e); },
    [](void *e, GLuint i, GLint value, GLchar *name) {
        ZVGLSLUniform &u = static_cast<ZVGLSLUniform *>(e)[i];
        u.data = nullptr;
        u.location = value;
        u.name = name;
    },
};

const CacheKind kAttribCache = {
    "zvStateGLSLProgramCacheAttribs", "attrib", "active attribs", "attribs", sizeof(ZVGLSLAttrib),
    [](ZVGLSLProgram *p) { freeAttribs(&p->attribCache, &p->attribCount); },
    &ZVGLSLProgram::attribCacheFilled, &ZVGLSLProgram::attribCount,
    [](ZVGLSLProgram *p) -> void * { return p->attribCache; },
    [](ZVGLSLProgram *p, void *e) { p->attribCache = static_cast<ZVGLSLAttrib *>(e); },
    [](void *e, GLuint i, GLint value, GLchar *name) {
        ZVGLSLAttrib &a = static_cast<ZVGLSLAttrib *>(e)[i];
        a.index = value;
        a.name = name;
    },
};

uint32_t readWord(const unsigned char *p)
{
    uint32_t v;
    zvMemcpy(&v, p, sizeof v);
    return v;
}

void fillCache(const CacheKind &k, GLuint program, GLsizei cbData, const GLvoid *pData)
{
    ZVGLSLProgram *p = knownProgram(program);
    if (!p)
        return;
    if (p->*k.filled)
        zvWarning("%s: this shouldn't happen!", k.call);
    k.discard(p);
    p->*k.filled = GL_FALSE;
    if (cbData < 4 || !pData) {
        zvWarning("%s: data too short", k.call);
        return;
    }
    const auto *bytes = static_cast<const unsigned char *>(pData);
    const size_t size = static_cast<size_t>(cbData);
    const uint32_t announced = readWord(bytes);
    zvDebug("%s: %i %s", k.call, static_cast<int>(announced), k.plural);
    // Every entry takes at least 8 bytes: no more can be in the data.
    const size_t room = (size - 4) / 8;
    const size_t entries = announced < room ? announced : room;
    if (entries) {
        void *array = zvCalloc(k.entryBytes * entries);
        if (!array) {
            zvWarning("%s: no memory", k.call);
            return;
        }
        k.setArray(p, array);
    }
    size_t cbRead = 4;
    for (uint32_t i = 0; i < announced; i++) {
        if (i >= entries || size - cbRead < 8) {  // no room for another entry
            zvWarning("%s: out of data reading %s %i", k.call, k.what, static_cast<int>(i));
            return;
        }
        const GLint value = static_cast<GLint>(readWord(bytes + cbRead));
        const uint32_t length = readWord(bytes + cbRead + 4);
        cbRead += 8;
        if (length > size - cbRead) {
            zvWarning("%s: out of data reading %s's name %i", k.call, k.what, static_cast<int>(i));
            return;
        }
        GLchar *name = zvStrndup(reinterpret_cast<const char *>(bytes + cbRead), length);
        if (!name) {
            zvWarning("%s: no memory", k.call);
            return;
        }
        cbRead += length;
        k.fill(k.array(p), i, value, name);
        p->*k.count = i + 1;
        zvDebug("%s: %s[%i]=%d, %s", k.call, k.listName, static_cast<int>(i), value, name);
    }
    p->*k.filled = GL_TRUE;
    ZV_CHECK_TEXT(cbRead == size, "cbRead==cbData", ZV_SOURCE_FILE);
}

}  // namespace

void zvStateGLSLProgramCacheUniforms(GLuint program, GLsizei cbData, const GLvoid *pData)
{
    fillCache(kUniformCache, program, cbData, pData);
}

void zvStateGLSLProgramCacheAttribs(GLuint program, GLsizei cbData, const GLvoid *pData)
{
    fillCache(kAttribCache, program, cbData, pData);
}

GLboolean zvStateIsProgramUniformsCached(GLuint program)
{
    ZVGLSLProgram *p = knownProgram(program);
    return p ? p->uniformCacheFilled : GL_FALSE;
}

GLboolean zvStateIsProgramAttribsCached(GLuint program)
{
    ZVGLSLProgram *p = knownProgram(program);
    return p ? p->attribCacheFilled : GL_FALSE;
}

namespace {

// The value of the first cache entry named `name`, -1 when there is none or
// the cache is not synced.
template <class Entry>
GLint cachedLocation(GLuint program, const GLchar *name, Entry *ZVGLSLProgram::*cache, GLuint ZVGLSLProgram::*count,
                     GLboolean ZVGLSLProgram::*filled, GLint Entry::*value, const char *uncached)
{
    ZVGLSLProgram *p = knownProgram(program);
    if (!p)
        return -1;
    if (!(p->*filled)) {
        zvWarning("%s", uncached);
        return -1;
    }
    for (GLuint i = 0; i < p->*count; i++)
        if (zvStrcmp((p->*cache)[i].name, name) == 0)
            return (p->*cache)[i].*value;
    return -1;
}

}  // namespace

GLint ZVAPIENTRY zvStateGetUniformLocation(GLuint program, const GLchar *name)
{
    return cachedLocation(program, name, &ZVGLSLProgram::uniformCache, &ZVGLSLProgram::uniformCount,
                          &ZVGLSLProgram::uniformCacheFilled, &ZVGLSLUniform::location,
                          "zvStateGetUniformLocation called for uncached uniforms");
}

GLint ZVAPIENTRY zvStateGetAttribLocation(GLuint program, const GLchar *name)
{
    return cachedLocation(program, name, &ZVGLSLProgram::attribCache, &ZVGLSLProgram::attribCount,
                          &ZVGLSLProgram::attribCacheFilled, &ZVGLSLAttrib::index,
                          "zvStateGetAttribLocation called for uncached attribs");
}

// ---------------------------------------------------------------------------
// Uniform types: values to reserve, integer or float, and the call that
// sets one uniform of the type at re-creation.

namespace {

using FloatVector = void(ZVAPIENTRY *)(GLint, GLsizei, const GLfloat *);
using IntVector = void(ZVAPIENTRY *)(GLint, GLsizei, const GLint *);
using Matrix = void(ZVAPIENTRY *)(GLint, GLsizei, GLboolean, const GLfloat *);

struct UniformType {
    GLenum type;
    GLint size;
    FloatVector ZVDispatchTable::*floats;
    IntVector ZVDispatchTable::*ints;
    Matrix ZVDispatchTable::*matrix;
};

constexpr UniformType kUniformTypes[] = {
    {GL_FLOAT, 1, &ZVDispatchTable::Uniform1fv, nullptr, nullptr},
    {GL_FLOAT_VEC2, 2, &ZVDispatchTable::Uniform2fv, nullptr, nullptr},
    {GL_FLOAT_VEC3, 3, &ZVDispatchTable::Uniform3fv, nullptr, nullptr},
    {GL_FLOAT_VEC4, 4, &ZVDispatchTable::Uniform4fv, nullptr, nullptr},
    {GL_INT, 1, nullptr, &ZVDispatchTable::Uniform1iv, nullptr},
    {GL_BOOL, 1, nullptr, &ZVDispatchTable::Uniform1iv, nullptr},
    {GL_INT_VEC2, 2, nullptr, &ZVDispatchTable::Uniform2iv, nullptr},
    {GL_BOOL_VEC2, 2, nullptr, &ZVDispatchTable::Uniform2iv, nullptr},
    {GL_INT_VEC3, 3, nullptr, &ZVDispatchTable::Uniform3iv, nullptr},
    {GL_BOOL_VEC3, 3, nullptr, &ZVDispatchTable::Uniform3iv, nullptr},
    {GL_INT_VEC4, 4, nullptr, &ZVDispatchTable::Uniform4iv, nullptr},
    {GL_BOOL_VEC4, 4, nullptr, &ZVDispatchTable::Uniform4iv, nullptr},
    // Matrices reserve four values per column whatever the row count.
    {GL_FLOAT_MAT2, 8, nullptr, nullptr, &ZVDispatchTable::UniformMatrix2fv},
    {GL_FLOAT_MAT2x3, 8, nullptr, nullptr, &ZVDispatchTable::UniformMatrix2x3fv},
    {GL_FLOAT_MAT2x4, 8, nullptr, nullptr, &ZVDispatchTable::UniformMatrix2x4fv},
    {GL_FLOAT_MAT3, 12, nullptr, nullptr, &ZVDispatchTable::UniformMatrix3fv},
    {GL_FLOAT_MAT3x2, 12, nullptr, nullptr, &ZVDispatchTable::UniformMatrix3x2fv},
    {GL_FLOAT_MAT3x4, 12, nullptr, nullptr, &ZVDispatchTable::UniformMatrix3x4fv},
    {GL_FLOAT_MAT4, 16, nullptr, nullptr, &ZVDispatchTable::UniformMatrix4fv},
    {GL_FLOAT_MAT4x2, 16, nullptr, nullptr, &ZVDispatchTable::UniformMatrix4x2fv},
    {GL_FLOAT_MAT4x3, 16, nullptr, nullptr, &ZVDispatchTable::UniformMatrix4x3fv},
};

// Every sampler kind is set as one integer, the texture unit: the runs of
// sampler enums.
constexpr GLenum kSamplerRuns[][2] = {
    {GL_SAMPLER_1D, GL_SAMPLER_2D_RECT_SHADOW},
    {GL_SAMPLER_1D_ARRAY, GL_SAMPLER_CUBE_SHADOW},
    {GL_INT_SAMPLER_1D, GL_UNSIGNED_INT_SAMPLER_BUFFER},
    {GL_SAMPLER_CUBE_MAP_ARRAY, GL_UNSIGNED_INT_SAMPLER_CUBE_MAP_ARRAY},
    {GL_SAMPLER_2D_MULTISAMPLE, GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE_ARRAY},
};

constexpr UniformType kSampler = {GL_SAMPLER_1D, 1, nullptr, &ZVDispatchTable::Uniform1iv, nullptr};

const UniformType *uniformType(GLenum type)
{
    for (const UniformType &t : kUniformTypes)
        if (t.type == type)
            return &t;
    for (const auto &run : kSamplerRuns)
        if (type >= run[0] && type <= run[1])
            return &kSampler;
    return nullptr;
}

}  // namespace

GLint zvStateGetUniformSize(GLenum type)
{
    if (const UniformType *t = uniformType(type))
        return t->size;
    zvWarning("zvStateGetUniformSize: unknown uniform type 0x%x", type);
    return 16;
}

GLboolean zvStateIsIntUniform(GLenum type)
{
    const UniformType *t = uniformType(type);
    return t && t->ints ? GL_TRUE : GL_FALSE;
}

// ---------------------------------------------------------------------------
// Id mapping.

GLuint zvStateGetShaderHWID(GLuint id)
{
    ZVGLSLShader *s = zvStateGetShaderObj(id);
    ZV_CHECK_TEXT(!s || s->hwid == id, "!pShader || pShader->hwid == id", ZV_SOURCE_FILE);
    return s ? s->hwid : 0;
}

GLuint zvStateGetProgramHWID(GLuint id)
{
    ZVGLSLProgram *p = zvStateGetProgramObj(id);
    ZV_CHECK_TEXT(!p || p->hwid == id, "!pProgram || pProgram->hwid == id", ZV_SOURCE_FILE);
    return p ? p->hwid : 0;
}

namespace {

struct HwidSearch {
    GLuint hwid;
    GLuint id;
};

template <class T>
void findHwidCB(unsigned long key, void *data, void *arg)
{
    auto *s = static_cast<HwidSearch *>(arg);
    if (static_cast<T *>(data)->hwid == s->hwid)
        s->id = static_cast<GLuint>(key);
}

}  // namespace

GLuint zvStateGLSLShaderHWIDtoID(GLuint hwid)
{
    ZV_GET_CURRENT_OR_RETURN(g, hwid);
    HwidSearch s{hwid, hwid};
    zvHashtableWalk(g->glsl.shaders, findHwidCB<ZVGLSLShader>, &s);
    return s.id;
}

GLuint zvStateGLSLProgramHWIDtoID(GLuint hwid)
{
    ZV_GET_CURRENT_OR_RETURN(g, hwid);
    HwidSearch s{hwid, hwid};
    zvHashtableWalk(g->glsl.programs, findHwidCB<ZVGLSLProgram>, &s);
    return s.id;
}

// ---------------------------------------------------------------------------
// Switch: re-creation of every object of the target when it asks for it,
// then the program selection.

namespace {

void sendSource(const ZVGLSLShader *s)
{
    if (!s->source)
        return;
    const GLchar *text = s->source;
    diff_api.ShaderSource(s->hwid, 1, &text, nullptr);
    if (s->compiled)
        diff_api.CompileShader(s->hwid);
}

void createShaderCB(unsigned long, void *data, void *)
{
    auto *s = static_cast<ZVGLSLShader *>(data);
    s->hwid = diff_api.CreateShader(s->type);
}

struct ProgramArg {
    ZVContext *ctx;
    ZVGLSLProgram *program;
};

// A snapshot copy takes the new name of its shader. A copy whose shader has
// gone has no name in the real GL and is left out.
void renameCopyCB(unsigned long, void *data, void *arg)
{
    auto *copy = static_cast<ZVGLSLShader *>(data);
    ZVGLSLShader *real = shaderIn(static_cast<ProgramArg *>(arg)->ctx, copy->id);
    if (ZV_CHECK_TEXT(real, "pRealShader", ZV_SOURCE_FILE))
        copy->hwid = real->hwid;
    else
        copy->hwid = 0;
}

void attachCopyCB(unsigned long, void *data, void *arg)
{
    auto *copy = static_cast<ZVGLSLShader *>(data);
    if (!copy->hwid)
        return;
    sendSource(copy);
    diff_api.AttachShader(static_cast<ProgramArg *>(arg)->program->hwid, copy->hwid);
}

void detachCopyCB(unsigned long, void *data, void *arg)
{
    auto *copy = static_cast<ZVGLSLShader *>(data);
    if (copy->hwid)
        diff_api.DetachShader(static_cast<ProgramArg *>(arg)->program->hwid, copy->hwid);
}

void attachWorkingCB(unsigned long, void *data, void *arg)
{
    auto *s = static_cast<ZVGLSLShader *>(data);
    sendSource(s);
    diff_api.AttachShader(static_cast<ProgramArg *>(arg)->program->hwid, s->hwid);
}

// The number of elements the re-created program gives the uniform of that
// name: the size of the active uniform so named, or of element 0 of an
// array named without its index; 1 when the program names none.
GLsizei uniformElements(GLuint program, const GLchar *name)
{
    GLint active = 0;
    diff_api.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
    const size_t length = zvStrlen(name);
    for (GLint i = 0; i < active; i++) {
        GLchar found[256] = {};
        GLsizei foundLength = 0;
        GLint size = 0;
        GLenum type = 0;
        diff_api.GetActiveUniform(program, static_cast<GLuint>(i), sizeof found, &foundLength, &size, &type, found);
        found[sizeof found - 1] = '\0';
        const bool same = zvStrcmp(found, name) == 0 ||
                          (zvStrncmp(found, name, length) == 0 && zvStrcmp(found + length, "[0]") == 0);
        if (same)
            return size > 0 ? size : 1;
    }
    return 1;
}

// One uniform's values, every element of an array, into the program in
// use. An entry whose type and data the embedding code never supplied is
// passed over.
void sendUniform(GLuint program, const ZVGLSLUniform &u)
{
    if (!u.data)
        return;
    const GLint location = diff_api.GetUniformLocation(program, u.name);
    const UniformType *t = uniformType(u.type);
    if (!t) {
        zvWarning("zvStateGLSLCreateProgramCB: unknown uniform type 0x%x", u.type);
        return;
    }
    const GLsizei count = uniformElements(program, u.name);
    if (t->floats)
        (diff_api.*(t->floats))(location, count, static_cast<const GLfloat *>(u.data));
    else if (t->ints)
        (diff_api.*(t->ints))(location, count, static_cast<const GLint *>(u.data));
    else
        (diff_api.*(t->matrix))(location, count, GL_FALSE, static_cast<const GLfloat *>(u.data));
}

}  // namespace

// One program of the context (arg) re-created in the real GL: its link
// snapshot attached, bound, linked, selected and given its cached uniforms'
// values, then its working shaders attached. A program that was never
// linked cannot be selected: it gets no uniforms and keeps its values. The
// cache keeps its names and locations, so that lookups still answer; only
// the values sent are let go.
void zvStateGLSLCreateProgramCB(unsigned long, void *data, void *arg)
{
    auto *p = static_cast<ZVGLSLProgram *>(data);
    ZVContext *ctx = walkContext(arg);
    if (!ZV_CHECK_TEXT(ctx && p, "pCtx && pProgram", ZV_SOURCE_FILE))
        return;
    ProgramArg pa{ctx, p};
    p->hwid = diff_api.CreateProgram();
    if (p->linked) {
        ZV_CHECK_TEXT(p->activeState.attachedShaders, "pProgram->activeState.attachedShaders", ZV_SOURCE_FILE);
        zvHashtableWalk(p->activeState.attachedShaders, renameCopyCB, &pa);
        zvHashtableWalk(p->activeState.attachedShaders, attachCopyCB, &pa);
        for (GLuint i = 0; i < p->activeState.boundAttribCount; i++)
            diff_api.BindAttribLocation(p->hwid, static_cast<GLuint>(p->activeState.boundAttribs[i].index),
                                        p->activeState.boundAttribs[i].name);
        if (p->validated)
            diff_api.ValidateProgram(p->hwid);
        diff_api.LinkProgram(p->hwid);
        diff_api.UseProgram(p->hwid);
        ctx->glsl.programInUse = p->hwid;
        for (GLuint i = 0; p->uniformCache && i < p->uniformCount; i++) {
            sendUniform(p->hwid, p->uniformCache[i]);
            zvFree(p->uniformCache[i].data);
            p->uniformCache[i].data = nullptr;
        }
    }
    zvHashtableWalk(p->activeState.attachedShaders, detachCopyCB, &pa);
    zvHashtableWalk(p->workingState.attachedShaders, attachWorkingCB, &pa);
}

namespace {

void resendShaderCB(unsigned long, void *data, void *)
{
    auto *s = static_cast<ZVGLSLShader *>(data);
    if (s->source) {
        sendSource(s);
        zvFree(s->source);
        s->source = nullptr;
    }
    if (s->deleted)
        diff_api.DeleteShader(s->hwid);
}

}  // namespace

// The program selection goes out only when the program the real GL runs
// (as the context left knows it, or as the re-creation left it) is not the
// target's. The target's is its active program, or, when that was never
// linked (the real GL refused it), the one the real GL kept running.
// Afterwards both contexts know what the real GL runs.
void zvStateGLSLSwitch(ZVContext *from, ZVContext *to)
{
    ZVGLSLState *t = &to->glsl;
    const GLuint kept = t->programInUse;
    GLuint inUse = from->glsl.programInUse;
    if (t->resyncPending) {
        t->resyncPending = GL_FALSE;
        t->programInUse = inUse;  // the re-creation selects each program it gives values
        ContextArg arg{to};
        zvHashtableWalk(t->shaders, createShaderCB, &arg);
        zvHashtableWalk(t->programs, zvStateGLSLCreateProgramCB, to);
        zvHashtableWalk(t->shaders, resendShaderCB, &arg);
        inUse = t->programInUse;
    }
    const ZVGLSLProgram *active = t->activeProgram;
    const GLuint target = !active ? 0 : active->linked ? active->hwid : kept;
    if (inUse != target)
        diff_api.UseProgram(target);
    from->glsl.programInUse = target;
    t->programInUse = target;
}
