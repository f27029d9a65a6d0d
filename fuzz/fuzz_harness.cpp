// The fuzzing harness: decoding, the world of one input, the checks after
// every call, and the entry points that libFuzzer and the corpus replay
// call.
#include "fuzz_harness.h"

#include "copy_list.h"
#include "fuzz_values.h"
#include "recording_table.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace zvfuzz {

namespace {

alignas(16) unsigned char gArena[kArenaSize];
World *gWorld = nullptr;

// ---------------------------------------------------------------------------
// What the library logged during one call.

// Assertion texts that only broken bookkeeping can produce: a reference
// count gone below its holders, a context freed that is not in the table.
constexpr const char *kFaultAssertions[] = {
    "Assertion failed: cRefs >= 0,",
    "Assertion failed: cRefs > 1 ||",
    "Assertion failed: g_pAvailableContexts[ctx->id] == ctx,",
    "Assertion failed: false,",
    "Assertion failed: cp->buffer->refCount &&",
    "Assertion failed: pShader->refCount>0,",
    "Assertion failed: pRealShader,",
    "zvStateFakeDecRefCountCB: NULL pRealShader",
};

struct ErrorName {
    const char *name;
    GLenum code;
};

constexpr ErrorName kErrorNames[] = {
    {"GL_NO_ERROR", GL_NO_ERROR},           {"GL_INVALID_ENUM", GL_INVALID_ENUM},
    {"GL_INVALID_VALUE", GL_INVALID_VALUE}, {"GL_INVALID_OPERATION", GL_INVALID_OPERATION},
    {"GL_STACK_OVERFLOW", GL_STACK_OVERFLOW}, {"GL_STACK_UNDERFLOW", GL_STACK_UNDERFLOW},
    {"GL_OUT_OF_MEMORY", GL_OUT_OF_MEMORY}, {"GL_TABLE_TOO_LARGE", GL_TABLE_TOO_LARGE},
};

constexpr GLenum kUnknownError = 0xFFFFFFFFu;

struct CallLog {
    int glErrors = 0;
    GLenum firstError = kUnknownError;
    char firstMessage[256] = {};
    char fault[256] = {};
};

CallLog gLog;

// "OpenGL error in <file>, line <n>: <name>: <message>": the error's code,
// or kUnknownError for a name the table lacks.
GLenum parseErrorName(const char *message)
{
    const char *line = std::strstr(message, ", line ");
    const char *colon = line ? std::strchr(line, ':') : nullptr;
    if (!colon || colon[1] != ' ')
        return kUnknownError;
    const char *name = colon + 2;
    for (const ErrorName &e : kErrorNames) {
        size_t n = std::strlen(e.name);
        if (std::strncmp(name, e.name, n) == 0 && name[n] == ':')
            return e.code;
    }
    return kUnknownError;
}

void logHook(int level, const char *message, void *)
{
    if (level != ZV_LOG_WARNING)
        return;
    if (std::strncmp(message, "OpenGL error in ", 16) == 0) {
        if (gLog.glErrors++ == 0) {
            gLog.firstError = parseErrorName(message);
            std::snprintf(gLog.firstMessage, sizeof gLog.firstMessage, "%s", message);
        }
        return;
    }
    if (gLog.fault[0])
        return;
    for (const char *text : kFaultAssertions)
        if (std::strstr(message, text))
            std::snprintf(gLog.fault, sizeof gLog.fault, "%s", message);
}

// ---------------------------------------------------------------------------
// Statistics of the process.

struct KindStats {
    uint64_t calls = 0;
    uint64_t rejected = 0;
};

struct Stats {
    uint64_t inputs = 0;
    uint64_t calls = 0;
    uint64_t skipped = 0;
    uint64_t invariantChecks = 0;
    uint64_t fullChecks = 0;  // of those, the ones that compared every part
    KindStats kinds[4096];
};

Stats gStats;

const char *gCallName = "";
// ZV_FUZZ_TRACE set: every call is printed as it runs (for triage).
bool gTrace = false;
uint64_t gCallIndex = 0;

[[noreturn]] void fault(const char *format, ...) __attribute__((format(printf, 1, 2)));

void fault(const char *format, ...)
{
    std::fprintf(stderr, "zv_fuzz: FAULT in call %llu (%s): ", static_cast<unsigned long long>(gCallIndex),
                 gCallName);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    if (gLog.glErrors)
        std::fprintf(stderr, "zv_fuzz: the call recorded: %s", gLog.firstMessage);
    std::fflush(stderr);
    std::abort();
}

// ---------------------------------------------------------------------------
// Where a byte offset lies, for the messages.

struct Member {
    const char *name;
    size_t offset;
};

#define ZV_FUZZ_MEMBER(record, m) Member{#m, offsetof(record, m)},
#define ZV_CONTEXT_MEMBER(m) ZV_FUZZ_MEMBER(ZVContext, m)

constexpr Member kContextMembers[] = {
    ZV_CONTEXT_MEMBER(attrib) ZV_CONTEXT_MEMBER(buffer) ZV_CONTEXT_MEMBER(bufferobject)
    ZV_CONTEXT_MEMBER(client) ZV_CONTEXT_MEMBER(current) ZV_CONTEXT_MEMBER(evaluator)
    ZV_CONTEXT_MEMBER(extensions) ZV_CONTEXT_MEMBER(fog) ZV_CONTEXT_MEMBER(hint) ZV_CONTEXT_MEMBER(lighting)
    ZV_CONTEXT_MEMBER(limits) ZV_CONTEXT_MEMBER(line) ZV_CONTEXT_MEMBER(lists) ZV_CONTEXT_MEMBER(multisample)
    ZV_CONTEXT_MEMBER(occlusion) ZV_CONTEXT_MEMBER(pixel) ZV_CONTEXT_MEMBER(point) ZV_CONTEXT_MEMBER(polygon)
    ZV_CONTEXT_MEMBER(program) ZV_CONTEXT_MEMBER(regcombiner) ZV_CONTEXT_MEMBER(stencil)
    ZV_CONTEXT_MEMBER(texture) ZV_CONTEXT_MEMBER(transform) ZV_CONTEXT_MEMBER(viewport)
    ZV_CONTEXT_MEMBER(framebufferobject) ZV_CONTEXT_MEMBER(glsl)
};


#undef ZV_CONTEXT_MEMBER
#undef ZV_FUZZ_MEMBER

template <size_t N>
const Member &memberAt(const Member (&members)[N], size_t offset)
{
    size_t found = 0;
    for (size_t i = 0; i < N; i++)
        if (members[i].offset <= offset)
            found = i;
    return members[found];
}

// ---------------------------------------------------------------------------
// The state a rejected call must leave alone, as raw bytes: the records are
// allocated zero-filled and copied whole, so their padding stays zero and a
// record compares with memcmp. The state is cut into parts, each owned by
// one group; a call copies before it runs only the parts its kind can
// reach (kScopes), and a periodic full check copies them all.

constexpr size_t kGroupsBegin = offsetof(ZVContext, attrib);
constexpr size_t kGroupsSize = sizeof(ZVContext) - kGroupsBegin;

// A growing byte buffer that never shrinks (no allocation once warm).
class Bytes {
public:
    void clear() { size_ = 0; }
    size_t size() const { return size_; }
    const unsigned char *data() const { return data_.get(); }
    unsigned char *end() { return data_.get() + size_; }
    void add(const void *p, size_t n)
    {
        if (!p || !n)
            return;
        reserve(n);
        std::memcpy(data_.get() + size_, p, n);
        size_ += n;
    }
    template <class T>
    void value(const T &v)
    {
        add(&v, sizeof v);
    }
    // Whether the names from..last of a table are in use, one byte each.
    void namesUsed(ZVHashTable *table, GLuint from, GLuint last)
    {
        for (GLuint key = from; key != last + 1; key++)
            value(zvHashtableIsKeyUsed(table, key));
    }

private:
    void reserve(size_t n)
    {
        if (size_ + n <= cap_)
            return;
        size_t cap = cap_ ? cap_ : 4096;
        while (cap < size_ + n)
            cap *= 2;
        std::unique_ptr<unsigned char[]> grown(new unsigned char[cap]);
        if (size_)
            std::memcpy(grown.get(), data_.get(), size_);
        data_ = std::move(grown);
        cap_ = cap;
    }
    std::unique_ptr<unsigned char[]> data_;
    size_t size_ = 0;
    size_t cap_ = 0;
};

template <size_t Offset, size_t Size>
void recordPart(const ZVContext *c, Bytes &b)
{
    b.add(reinterpret_cast<const unsigned char *>(c) + Offset, Size);
}

template <size_t Offset, size_t Size>
void bitsPart(const ZVContext *, Bytes &b)
{
    b.add(reinterpret_cast<const unsigned char *>(stateBits) + Offset, Size);
}

// The transform group's selector of the current stack's member is no bit:
// it follows the current context, which a stage call without one makes the
// default context.
void transformBitsPart(const ZVContext *, Bytes &b)
{
    ZVTransformBits bits = stateBits->transform;
    bits.currentMatrix = nullptr;
    b.value(bits);
}

// The client bits with the bit values of every array.
void clientBitsPart(const ZVContext *, Bytes &b)
{
    b.value(stateBits->client);
    uint32_t *const *per = &stateBits->client.vertexArray;
    for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++)
        b.add(per[i], sizeof(ZVbitvalue));
}

void lightingBitsPart(const ZVContext *, Bytes &b)
{
    b.value(stateBits->lighting);
    b.add(stateBits->lighting.light, sizeof(ZVLightBits) * ZV_MAX_LIGHTS);
}

// The transform group's stacks (their live levels) and clip arrays, which
// its record reaches through pointers.
void transformHeapPart(const ZVContext *c, Bytes &b)
{
    const ZVTransformState *t = &c->transform;
    auto stack = [&b](const ZVMatrixStack &s) {
        if (s.stack && s.depth < s.maxDepth)
            b.add(s.stack, sizeof(ZVmatrix) * (s.depth + 1));
    };
    stack(t->modelViewStack);
    stack(t->projectionStack);
    stack(t->colorStack);
    for (const ZVMatrixStack &s : t->textureStack)
        stack(s);
    for (const ZVMatrixStack &s : t->programStack)
        stack(s);
    b.add(t->clipPlane, sizeof(GLdouble) * 4 * ZV_MAX_CLIP_PLANES);
    b.add(t->clipEnable, ZV_MAX_CLIP_PLANES);
}

void lightsPart(const ZVContext *c, Bytes &b) { b.add(c->lighting.light, sizeof(ZVLight) * ZV_MAX_LIGHTS); }

void evaluatorPointsPart(const ZVContext *c, Bytes &b)
{
    const ZVEvaluatorState &e = c->evaluator;
    for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++) {
        const auto comps = static_cast<size_t>(zvStateEvaluatorComponents(k));
        b.add(e.eval1D[k].coeff, comps * static_cast<size_t>(e.eval1D[k].order) * sizeof(GLfloat));
        b.add(e.eval2D[k].coeff,
              comps * static_cast<size_t>(e.eval2D[k].uorder * e.eval2D[k].vorder) * sizeof(GLfloat));
    }
}

// Every entry of an object table: its key, its record and what `More`
// adds of what the record reaches through pointers.
template <class T, void (*More)(Bytes &, const T *) = nullptr>
void tableEntries(ZVHashTable *table, Bytes &b)
{
    zvHashtableWalk(table,
                    [](unsigned long key, void *data, void *arg) {
                        auto &out = *static_cast<Bytes *>(arg);
                        const auto *obj = static_cast<const T *>(data);
                        out.value(key);
                        out.value(*obj);
                        if constexpr (More != nullptr)
                            More(out, obj);
                    },
                    &b);
}

// The level arrays of a texture object.
void textureLevels(Bytes &b, const ZVTextureObject *t)
{
    for (const ZVTextureLevel *face : t->level)
        b.add(face, sizeof(ZVTextureLevel) * ZV_MAX_MIPMAP_LEVELS);
}

// The levels of a context's default and proxy textures.
void defaultLevelsPart(const ZVContext *c, Bytes &b)
{
    const ZVTextureState &t = c->texture;
    for (const ZVTextureObject *o : {&t.default1D, &t.default2D, &t.default3D, &t.defaultCubeMap, &t.defaultRect,
                                     &t.proxy1D, &t.proxy2D, &t.proxy3D, &t.proxyCubeMap, &t.proxyRect})
        textureLevels(b, o);
}

// The texture objects of the shared record with their levels, and which of
// the low texture names are in use.
void sharedTexturesPart(const ZVContext *c, Bytes &b)
{
    tableEntries<ZVTextureObject, textureLevels>(c->shared->textureTable, b);
    b.namesUsed(c->shared->textureTable, 1, 64);
}

// A program's text and named parameters.
void programText(Bytes &b, const ZVProgram *prog)
{
    if (prog->textLength > 0)
        b.add(prog->programText, static_cast<size_t>(prog->textLength));
    for (const ZVNamedParam *p = prog->namedParams; p; p = p->next) {
        b.value(*p);
        if (p->nameLength > 0)
            b.add(p->name, static_cast<size_t>(p->nameLength));
    }
}

// The program group's programs: the defaults and the named ones.
void programsPart(const ZVContext *c, Bytes &b)
{
    for (const ZVProgram *prog : {c->program.vertexDefault, c->program.fragmentDefault})
        if (prog) {
            b.value(*prog);
            programText(b, prog);
        }
    if (c->program.programTable)
        tableEntries<ZVProgram, programText>(c->program.programTable, b);
}

// The occlusion group's query objects and the low query names in use.
void queriesPart(const ZVContext *c, Bytes &b)
{
    if (!c->occlusion.queries)
        return;
    tableEntries<ZVQueryObject>(c->occlusion.queries, b);
    b.namesUsed(c->occlusion.queries, 0, 96);
}

// The first KiB of a buffer's kept copy.
void keptCopy(Bytes &b, const ZVBufferObject *obj)
{
    if (obj->size > 0)
        b.add(obj->data, static_cast<size_t>(obj->size < 1024 ? obj->size : 1024));
}

// The shared record's buffer objects and the low buffer names in use.
void sharedBuffersPart(const ZVContext *c, Bytes &b)
{
    tableEntries<ZVBufferObject, keptCopy>(c->shared->bufferTable, b);
    b.namesUsed(c->shared->bufferTable, 1, 96);
}

// The low and the largest display-list names in use.
void listNamesPart(const ZVContext *c, Bytes &b)
{
    b.namesUsed(c->shared->dlistTable, 1, 96);
    b.namesUsed(c->shared->dlistTable, 0xFFFFFFFCu, 0xFFFFFFFFu);
}

void sharedRecordPart(const ZVContext *c, Bytes &b) { b.value(*c->shared); }

// The framebuffer and renderbuffer records of the shared record, and which
// of the low names of their tables are in use.
void framebuffersPart(const ZVContext *c, Bytes &b)
{
    tableEntries<ZVFramebufferObject>(c->shared->fbTable, b);
    tableEntries<ZVRenderbufferObject>(c->shared->rbTable, b);
    b.namesUsed(c->shared->fbTable, 1, 32);
    b.namesUsed(c->shared->rbTable, 1, 32);
}

void defaultBufferPart(const ZVContext *c, Bytes &b)
{
    if (c->bufferobject.defaultObject)
        b.value(*c->bufferobject.defaultObject);
}

// The GLSL objects of a context: shader records with their texts, program
// records with their snapshots, bindings and caches.
void glslShader(Bytes &b, const ZVGLSLShader *s)
{
    b.value(s->id);
    b.value(s->hwid);
    b.value(s->type);
    b.value(s->compiled);
    b.value(s->deleted);
    b.value(s->refCount);
    if (s->source)
        b.add(s->source, std::strlen(s->source));
}

void glslAttribs(Bytes &b, const ZVGLSLAttrib *a, GLuint n)
{
    for (GLuint i = 0; a && i < n; i++) {
        b.value(a[i].index);
        b.add(a[i].name, std::strlen(a[i].name));
    }
}

void glslPart(const ZVContext *c, Bytes &b)
{
    zvHashtableWalk(c->glsl.shaders,
                    [](unsigned long key, void *data, void *arg) {
                        auto &out = *static_cast<Bytes *>(arg);
                        out.value(key);
                        glslShader(out, static_cast<const ZVGLSLShader *>(data));
                    },
                    &b);
    zvHashtableWalk(c->glsl.programs, [](unsigned long key, void *data, void *arg) {
        auto &out = *static_cast<Bytes *>(arg);
        const auto *p = static_cast<const ZVGLSLProgram *>(data);
        out.value(key);
        out.add(p, offsetof(ZVGLSLProgram, activeState));
        out.value(p->uniformCount);
        out.value(p->attribCount);
        out.add(&p->uniformCacheFilled, 2 * sizeof(GLboolean));
        for (const ZVGLSLProgramState *st : {&p->activeState, &p->workingState}) {
            out.value(st->attachedShaders);
            zvHashtableWalk(st->attachedShaders,
                            [](unsigned long k, void *s, void *a) {
                                auto &o = *static_cast<Bytes *>(a);
                                o.value(k);
                                glslShader(o, static_cast<const ZVGLSLShader *>(s));
                            },
                            &out);
            glslAttribs(out, st->boundAttribs, st->boundAttribCount);
        }
        glslAttribs(out, p->attribCache, p->attribCount);
        for (GLuint i = 0; p->uniformCache && i < p->uniformCount; i++) {
            const ZVGLSLUniform &u = p->uniformCache[i];
            out.value(u.type);
            out.value(u.location);
            out.add(u.name, std::strlen(u.name));
        }
    }, &b);
}

// What the attribute stack holds through pointers: the arrays kept in its
// entry slots and the saved control points.
void attribHeapPart(const ZVContext *c, Bytes &b)
{
    const ZVAttribState &a = c->attrib;
    for (int i = 0; i < ZV_ATTRIB_STACK_DEPTH; i++) {
        b.add(a.enableStack.entries[i].clip, ZV_MAX_CLIP_PLANES);
        b.add(a.enableStack.entries[i].light, ZV_MAX_LIGHTS);
        b.add(a.lightingStack.entries[i].light, sizeof(ZVLight) * ZV_MAX_LIGHTS);
        b.add(a.transformStack.entries[i].clipPlane, sizeof(GLdouble) * 4 * ZV_MAX_CLIP_PLANES);
        b.add(a.transformStack.entries[i].clipEnable, ZV_MAX_CLIP_PLANES);
        const ZVAttribEvalEntry &e = a.evalStack.entries[i];
        for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++) {
            const auto comps = static_cast<size_t>(zvStateEvaluatorComponents(k));
            b.add(e.eval1D[k].coeff, comps * static_cast<size_t>(e.eval1D[k].order) * sizeof(GLfloat));
            b.add(e.eval2D[k].coeff,
                  comps * static_cast<size_t>(e.eval2D[k].uorder * e.eval2D[k].vorder) * sizeof(GLfloat));
        }
    }
}

// One part of the state: the group that owns it (the name a scope lists),
// which exception class skips it, and what a fault calls it.
struct Part {
    const char *group;
    unsigned snap;  // SnapshotPart
    const char *what;
    void (*take)(const ZVContext *c, Bytes &b);
};

#define ZV_FUZZ_RECORD(m)                                                                       \
    Part{#m, SNAP_GROUPS, "the context's `" #m "` group",                                       \
         &recordPart<offsetof(ZVContext, m), sizeof(static_cast<ZVContext *>(nullptr)->m)>},
#define ZV_FUZZ_BITS(m)                                                                         \
    Part{#m, SNAP_BITS, "the `" #m "` dirty bits",                                              \
         &bitsPart<offsetof(ZVStateBits, m), sizeof(static_cast<ZVStateBits *>(nullptr)->m)>},

constexpr Part kParts[] = {
    ZV_FUZZ_RECORD(attrib) ZV_FUZZ_RECORD(buffer) ZV_FUZZ_RECORD(bufferobject) ZV_FUZZ_RECORD(client)
    ZV_FUZZ_RECORD(current) ZV_FUZZ_RECORD(evaluator) ZV_FUZZ_RECORD(extensions) ZV_FUZZ_RECORD(fog)
    ZV_FUZZ_RECORD(hint) ZV_FUZZ_RECORD(lighting) ZV_FUZZ_RECORD(limits) ZV_FUZZ_RECORD(line)
    ZV_FUZZ_RECORD(lists) ZV_FUZZ_RECORD(multisample) ZV_FUZZ_RECORD(occlusion) ZV_FUZZ_RECORD(pixel)
    ZV_FUZZ_RECORD(point) ZV_FUZZ_RECORD(polygon) ZV_FUZZ_RECORD(program) ZV_FUZZ_RECORD(regcombiner)
    ZV_FUZZ_RECORD(stencil) ZV_FUZZ_RECORD(texture) ZV_FUZZ_RECORD(transform) ZV_FUZZ_RECORD(viewport)
    ZV_FUZZ_RECORD(framebufferobject) ZV_FUZZ_RECORD(glsl)
    ZV_FUZZ_BITS(attrib) ZV_FUZZ_BITS(buffer) ZV_FUZZ_BITS(bufferobject) ZV_FUZZ_BITS(current)
    ZV_FUZZ_BITS(evaluator) ZV_FUZZ_BITS(fog) ZV_FUZZ_BITS(hint) ZV_FUZZ_BITS(line) ZV_FUZZ_BITS(lists)
    ZV_FUZZ_BITS(multisample) ZV_FUZZ_BITS(occlusion) ZV_FUZZ_BITS(pixel) ZV_FUZZ_BITS(point)
    ZV_FUZZ_BITS(polygon) ZV_FUZZ_BITS(program) ZV_FUZZ_BITS(regcombiner) ZV_FUZZ_BITS(stencil)
    ZV_FUZZ_BITS(texture) ZV_FUZZ_BITS(viewport)
    Part{"client", SNAP_BITS, "the `client` dirty bits or a client array's", clientBitsPart},
    Part{"lighting", SNAP_BITS, "the `lighting` dirty bits or a light's", lightingBitsPart},
    Part{"transform", SNAP_BITS, "the `transform` dirty bits", transformBitsPart},
    Part{"transform", SNAP_GROUPS, "the transform group's stacks or clip planes", transformHeapPart},
    Part{"lighting", SNAP_GROUPS, "one of the context's lights", lightsPart},
    Part{"evaluator", SNAP_GROUPS, "the evaluator control points", evaluatorPointsPart},
    Part{"texture", SNAP_GROUPS, "a level of the context's default or proxy textures", defaultLevelsPart},
    Part{"texture", SNAP_SHARED, "the shared record's texture objects or texture names", sharedTexturesPart},
    Part{"program", SNAP_GROUPS, "a program or the program names in use", programsPart},
    Part{"occlusion", SNAP_GROUPS, "a query object or the query names in use", queriesPart},
    Part{"glsl", SNAP_GROUPS, "the context's GLSL objects", glslPart},
    Part{"attrib", SNAP_GROUPS, "what the attribute stack saved", attribHeapPart},
    Part{"bufferobject", SNAP_SHARED, "the shared record's buffer objects or buffer names", sharedBuffersPart},
    Part{"bufferobject", SNAP_DEFAULT_BUFFER, "the context's default buffer object", defaultBufferPart},
    Part{"lists", SNAP_SHARED, "the display-list names in use", listNamesPart},
    Part{"framebufferobject", SNAP_SHARED, "a framebuffer or renderbuffer object or the names in use",
         framebuffersPart},
    Part{"shared", SNAP_SHARED, "the shared record", sharedRecordPart},
};

#undef ZV_FUZZ_BITS
#undef ZV_FUZZ_RECORD

constexpr size_t kPartCount = std::size(kParts);
static_assert(kPartCount <= 64, "a part mask is 64 bits");
constexpr uint64_t kAllParts = kPartCount == 64 ? ~0ull : (1ull << kPartCount) - 1;

// The parts the calls of a group can reach, by the groups that own them
// ("*": all of them). The shared record, with the resync flags every
// group's host entries set, is compared for every call. A group the table
// lacks is compared whole; kKindScopes overrides a group's scope for single
// calls.
struct Scope {
    const char *name;   // a call group, or a call's name in kKindScopes
    const char *parts;  // the owning groups, separated by spaces
};

constexpr Scope kScopes[] = {
    {"array", "client bufferobject current glsl"},
    {"buffer", "buffer"},
    {"bufferobject", "bufferobject client"},
    {"client", "client bufferobject"},
    {"current", "current"},
    {"evaluator", "evaluator"},
    {"fog", "fog"},
    {"framebuffer", "framebufferobject texture"},
    {"glsl", "glsl"},
    {"hint", "hint"},
    {"lighting", "lighting"},
    {"line", "line"},
    {"lists", "lists"},
    {"multisample", "multisample"},
    {"occlusion", "occlusion"},
    {"pixel", "pixel"},
    {"point", "point"},
    {"polygon", "polygon"},
    {"program", "program"},
    {"regcombiner", "regcombiner"},
    {"stencil", "stencil"},
    {"texture", "texture transform"},
    {"transform", "transform"},
    {"viewport", "viewport"},
    // Everything else: contexts, sharing, diff and switch, errors, limits,
    // images, the hardware query, the attribute stack and the host's calls.
};

constexpr Scope kKindScopes[] = {
    {"array.Enable", "*"},        {"array.Disable", "*"},           {"array.CreateContext", "*"},
    {"array.MakeCurrent", "*"},   {"array.DestroyContext", "*"},    {"array.OrvxAttachThread", "*"},
    {"array.OrvxDetachThread", "*"}, {"array.UseProgram", "glsl program"},
};

uint64_t partsOf(const char *list)
{
    uint64_t mask = 0;
    for (size_t i = 0; i < kPartCount; i++) {
        const size_t n = std::strlen(kParts[i].group);
        for (const char *p = list; *p;) {
            const char *end = std::strchr(p, ' ');
            const size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
            if ((len == 1 && *p == '*') || (len == n && std::strncmp(p, kParts[i].group, n) == 0))
                mask |= 1ull << i;
            p += len + (end ? 1 : 0);
        }
        if (std::strcmp(kParts[i].group, "shared") == 0)
            mask |= 1ull << i;
    }
    return mask;
}

template <size_t N>
const char *scopeOf(const Scope (&scopes)[N], const char *name)
{
    for (const Scope &s : scopes)
        if (std::strcmp(s.name, name) == 0)
            return s.parts;
    return nullptr;
}

// The parts a call kind compares.
uint64_t kindParts(const CallKind &k)
{
    const char *scope = scopeOf(kKindScopes, k.name);
    if (!scope)
        scope = scopeOf(kScopes, k.group);
    return partsOf(scope ? scope : "*");
}

struct Globals {
    ZVContext *current;
    ZVSharedState *global;
    int contexts;
    bool operator==(const Globals &) const = default;
};

Globals globalsNow() { return {GetCurrentContext(), globalShared, g_cContexts}; }

// Where each part lies in a copy.
struct Copy {
    Bytes bytes;
    size_t begin[kPartCount];
    size_t size[kPartCount];

    void take(const ZVContext *c, uint64_t parts)
    {
        bytes.clear();
        for (size_t i = 0; i < kPartCount; i++) {
            if (!(parts >> i & 1))
                continue;
            begin[i] = bytes.size();
            kParts[i].take(c, bytes);
            size[i] = bytes.size() - begin[i];
        }
    }
};

struct Snapshot {
    ZVContext *ctx = nullptr;
    uint64_t parts = 0;
    Copy before;
    Globals globals{};

    void take(ZVContext *c, uint64_t which)
    {
        ctx = c;
        parts = which;
        before.take(c, which);
        globals = globalsNow();
    }

    // Compares the parts taken, but those of the classes in `skipped`, with
    // the state now; faults on the first difference.
    void compare(unsigned skipped) const
    {
        static Copy now;
        now.take(ctx, parts);
        for (size_t i = 0; i < kPartCount; i++) {
            if (!(parts >> i & 1) || (kParts[i].snap & skipped))
                continue;
            const unsigned char *a = before.bytes.data() + before.begin[i];
            const unsigned char *b = now.bytes.data() + now.begin[i];
            const size_t n = std::min(before.size[i], now.size[i]);
            if (before.size[i] == now.size[i] && std::memcmp(a, b, n) == 0)
                continue;
            size_t at = 0;
            while (at < n && a[at] == b[at])
                at++;
            fault("a rejected call changed %s (byte %zu of it)", kParts[i].what, at);
        }
        if (!(skipped & SNAP_GLOBALS) && !(globals == globalsNow()))
            fault("a rejected call changed the current context, the global shared record or the context count");
    }
};

Snapshot gSnapshot;

unsigned exceptionFor(const char *call, GLenum error)
{
    for (size_t i = 0; i < kInvariantExceptionCount; i++) {
        const InvariantException &e = kInvariantExceptions[i];
        if (e.error == error && std::strcmp(e.call, call) == 0)
            return e.skipped;
    }
    return 0;
}

// Whether the context that had `id` before a call is still that context.
bool stillLive(const ZVContext *ctx, int id)
{
    return id >= 0 && id < ZV_MAX_CONTEXTS && g_pAvailableContexts[id] == ctx;
}

// ---------------------------------------------------------------------------
// Structure of the whole state after every call.

// A buffer object held by live contexts, with its holders counted.
struct RefCount {
    const ZVBufferObject *obj;
    uint32_t refs;
    int listed;  // name tables of live records that list it
};

// Every group stack of the attribute stack holds one entry per outstanding
// push that names its bit, and no more than its array.
void checkAttribStack(const ZVContext *c)
{
    const ZVAttribState &a = c->attrib;
    const struct {
        GLbitfield bit;
        uint32_t depth;
    } stacks[] = {
        {GL_ACCUM_BUFFER_BIT, a.accumBufferStack.depth}, {GL_COLOR_BUFFER_BIT, a.colorBufferStack.depth},
        {GL_CURRENT_BIT, a.currentStack.depth},          {GL_DEPTH_BUFFER_BIT, a.depthBufferStack.depth},
        {GL_ENABLE_BIT, a.enableStack.depth},            {GL_EVAL_BIT, a.evalStack.depth},
        {GL_FOG_BIT, a.fogStack.depth},                  {GL_HINT_BIT, a.hintStack.depth},
        {GL_LIGHTING_BIT, a.lightingStack.depth},        {GL_LINE_BIT, a.lineStack.depth},
        {GL_LIST_BIT, a.listStack.depth},                {GL_PIXEL_MODE_BIT, a.pixelModeStack.depth},
        {GL_POINT_BIT, a.pointStack.depth},              {GL_POLYGON_BIT, a.polygonStack.depth},
        {GL_POLYGON_STIPPLE_BIT, a.polygonStippleStack.depth}, {GL_SCISSOR_BIT, a.scissorStack.depth},
        {GL_STENCIL_BUFFER_BIT, a.stencilStack.depth},   {GL_TEXTURE_BIT, a.textureStack.depth},
        {GL_TRANSFORM_BIT, a.transformStack.depth},      {GL_VIEWPORT_BIT, a.viewportStack.depth},
    };
    if (a.pushDepth >= ZV_ATTRIB_STACK_DEPTH)
        fault("context %d's attribute stack holds %u pushes", c->id, a.pushDepth);
    for (const auto &s : stacks) {
        uint32_t named = 0;
        for (uint32_t i = 0; i < a.pushDepth; i++)
            named += (a.savedMasks[i] & s.bit) != 0;
        if (s.depth != named)
            fault("context %d's attribute stack for bit 0x%x holds %u entries, %u pushes name it", c->id, s.bit,
                  s.depth, named);
    }
}

// The buffer references of a live context (its four bindings, client arrays
// and saved client-stack levels): none is null or another context's default
// object, and the default object counts exactly its holders and its
// context. A named object may be one of another record, or detached: it is
// checked once every holder is counted (checkBufferObjects).
void checkReferences(ZVContext *c, std::vector<RefCount> *named)
{
    ZVBufferObjectState *b = &c->bufferobject;
    uint32_t ownRefs = 0;
    auto visit = [&](const ZVBufferObject *obj, const char *what) {
        if (!obj)
            return;
        if (obj == b->defaultObject) {
            ownRefs++;
            return;
        }
        if (obj->id == 0)
            fault("context %d holds another context's default buffer object (%s)", c->id, what);
        for (RefCount &r : *named)
            if (r.obj == obj) {
                r.refs++;
                return;
            }
        named->push_back({obj, 1, 0});
    };
    if (b->defaultObject)
        for (ZVBufferObject *binding : {b->boundArray, b->boundElementArray, b->boundPixelPack, b->boundPixelUnpack})
            if (!binding)
                fault("context %d has a null buffer binding", c->id);
    visit(b->boundArray, "array binding");
    visit(b->boundElementArray, "element binding");
    visit(b->boundPixelPack, "pack binding");
    visit(b->boundPixelUnpack, "unpack binding");
    zvClientForEachArray(&c->client, [&](ZVClientPointer *cp) { visit(cp->buffer, "client array"); });
    if (b->defaultObject && (b->defaultObject->refCount != ownRefs + 1 || b->defaultObject->detached))
        fault("context %d's default buffer object counts %u references, %u are held", c->id,
              b->defaultObject->refCount, ownRefs + 1);

    const ZVClientState &cl = c->client;
    if (cl.pushDepth < 0 || cl.pushDepth > ZVSTATECLIENT_STACK_LEVELS || cl.pixelStackDepth < 0 ||
        cl.pixelStackDepth > cl.pushDepth || cl.arrayStackDepth < 0 || cl.arrayStackDepth > cl.pushDepth)
        fault("context %d's client attribute stack is inconsistent (%d levels, %d pixel, %d array)", c->id,
              cl.pushDepth, cl.pixelStackDepth, cl.arrayStackDepth);
    if (cl.clientActiveUnit < 0 || cl.clientActiveUnit >= ZVSTATECLIENT_MAX_TEXCOORD_ARRAYS)
        fault("context %d's client active unit %d is outside the arrays", c->id, cl.clientActiveUnit);
    checkAttribStack(c);
}

// The GLSL objects of a context: each shader counts exactly its holders
// (the working attachments that point at it, and the snapshot copies of its
// id); every shader a program holds is the one its id names; the active
// program is one of the context's.
struct GLSLHolders {
    const ZVGLSLShader *shader;
    uint32_t holders;
};

struct GLSLWalk {
    ZVContext *ctx;
    std::vector<GLSLHolders> *holders;
    bool activeFound;
};

void countGLSLHolder(GLSLWalk *w, const ZVGLSLShader *s)
{
    for (GLSLHolders &h : *w->holders)
        if (h.shader == s) {
            h.holders++;
            return;
        }
    w->holders->push_back({s, 1});
}

void checkGLSL(ZVContext *c)
{
    static std::vector<GLSLHolders> holders;
    holders.clear();
    GLSLWalk w{c, &holders, c->glsl.activeProgram == nullptr};
    zvHashtableWalk(c->glsl.programs, [](unsigned long key, void *data, void *arg) {
        auto *w = static_cast<GLSLWalk *>(arg);
        auto *p = static_cast<ZVGLSLProgram *>(data);
        if (p->id != key)
            fault("context %d lists program %u under %lu", w->ctx->id, p->id, key);
        w->activeFound = w->activeFound || p == w->ctx->glsl.activeProgram;
        zvHashtableWalk(p->workingState.attachedShaders, [](unsigned long, void *s, void *a) {
            auto *w = static_cast<GLSLWalk *>(a);
            auto *shader = static_cast<ZVGLSLShader *>(s);
            if (zvHashtableSearch(w->ctx->glsl.shaders, shader->id) != shader)
                fault("context %d: a program holds a shader %u that its id does not name", w->ctx->id,
                      shader->id);
            countGLSLHolder(w, shader);
        }, w);
        zvHashtableWalk(p->activeState.attachedShaders, [](unsigned long, void *s, void *a) {
            auto *w = static_cast<GLSLWalk *>(a);
            auto *copy = static_cast<ZVGLSLShader *>(s);
            auto *real = static_cast<ZVGLSLShader *>(zvHashtableSearch(w->ctx->glsl.shaders, copy->id));
            if (!real)
                fault("context %d: a link snapshot holds shader %u, which is gone", w->ctx->id, copy->id);
            countGLSLHolder(w, real);
        }, w);
    }, &w);
    if (!w.activeFound)
        fault("context %d's active program is not one of its programs", c->id);
    zvHashtableWalk(c->glsl.shaders, [](unsigned long key, void *data, void *arg) {
        auto *w = static_cast<GLSLWalk *>(arg);
        auto *s = static_cast<ZVGLSLShader *>(data);
        if (s->id != key)
            fault("context %d lists shader %u under %lu", w->ctx->id, s->id, key);
        uint32_t held = 0;
        for (const GLSLHolders &h : *w->holders)
            if (h.shader == s)
                held = h.holders;
        if (held != s->refCount)
            fault("context %d: shader %u counts %u references, %u are held", w->ctx->id, s->id, s->refCount, held);
        if (s->deleted && held == 0)
            fault("context %d: shader %u is deleted and unreferenced but not freed", w->ctx->id, s->id);
    }, &w);
}

// Framebuffer and renderbuffer holders: every object a binding holds counts
// its bindings, plus one while a table lists it; one no table lists is
// detached.
void checkFramebufferHolders()
{
    struct Held {
        const void *obj;
        uint32_t refs;
        uint32_t bindings;
        bool detached;
    };
    static std::vector<Held> held;
    held.clear();
    auto add = [](const auto *obj) {
        if (!obj)
            return;
        for (Held &h : held)
            if (h.obj == obj) {
                h.bindings++;
                return;
            }
        held.push_back({obj, zvObjectCount(obj), 1, obj->detached != 0});
    };
    for (const ZVContext *c : g_pAvailableContexts) {
        if (!c)
            continue;
        add(c->framebufferobject.readFB);
        add(c->framebufferobject.drawFB);
        add(c->framebufferobject.boundRenderbuffer);
    }
    for (const Held &h : held)
        if (h.refs != h.bindings + (h.detached ? 0 : 1))
            fault("a framebuffer or renderbuffer object counts %u references, %u bindings hold it%s", h.refs,
                  h.bindings, h.detached ? " (detached)" : " and its table");
}

// A mapped buffer's mapping is its kept copy, which nothing frees before
// the unmap.
void checkMapping(const ZVBufferObject *obj)
{
    if (obj->mappedPointer && obj->mappedPointer != obj->data)
        fault("buffer %u is mapped at %p, its copy is at %p", obj->id, obj->mappedPointer, obj->data);
    if (obj->resyncDeferred && !obj->mappedPointer)
        fault("buffer %u keeps a resync's decision but is not mapped", obj->id);
}

struct ListWalk {
    std::vector<RefCount> *named;
};

void listBuffer(unsigned long key, void *data, void *arg)
{
    auto *named = static_cast<ListWalk *>(arg)->named;
    const auto *obj = static_cast<const ZVBufferObject *>(data);
    if (obj->id != key || obj->detached)
        fault("the name table lists buffer %u under %lu%s", obj->id, key, obj->detached ? ", detached" : "");
    for (RefCount &r : *named)
        if (r.obj == obj) {
            r.listed++;
            return;
        }
    named->push_back({obj, 0, 1});
}

// Every buffer object is owned by exactly one live name table and counts its
// holders plus that table, or is detached, listed nowhere, and counts exactly
// its holders: a held object that is neither dangles.
void checkBufferObjects(const std::vector<const ZVSharedState *> &records, std::vector<RefCount> *named)
{
    ListWalk walk{named};
    for (const ZVSharedState *s : records)
        zvHashtableWalk(s->bufferTable, listBuffer, &walk);
    for (const RefCount &r : *named) {
        checkMapping(r.obj);
        if (r.listed > 1)
            fault("buffer %u is listed by %d name tables", r.obj->id, r.listed);
        if (!r.listed && !r.obj->detached)
            fault("buffer %u is held (%u references) but neither listed by a live record nor detached", r.obj->id,
                  r.refs);
        const uint32_t expected = r.refs + (r.listed ? 1 : 0);
        if (r.obj->refCount != expected)
            fault("buffer %u%s counts %u references, %u hold it", r.obj->id, r.obj->detached ? " (detached)" : "",
                  r.obj->refCount, expected);
    }
}

struct SharedCount {
    const ZVSharedState *shared;
    int holders;
};

void countHolder(std::vector<SharedCount> *counts, const ZVSharedState *s)
{
    for (SharedCount &c : *counts)
        if (c.shared == s) {
            c.holders++;
            return;
        }
    counts->push_back({s, 1});
}

void checkWorld(const World &w)
{
    static std::vector<RefCount> named;
    static std::vector<SharedCount> shared;
    named.clear();
    shared.clear();
    int live = 0;
    for (int id = 0; id < ZV_MAX_CONTEXTS; id++) {
        ZVContext *c = g_pAvailableContexts[id];
        if (!c)
            continue;
        live++;
        if (c->id != id || !zvBitsTest(c->bitId, id))
            fault("the context in slot %d has id %d", id, c->id);
        if (!c->shared)
            fault("context %d has no shared record", id);
        countHolder(&shared, c->shared);
        checkReferences(c, &named);
        checkGLSL(c);
    }
    if (live != g_cContexts)
        fault("%d contexts in the table, the count says %d", live, g_cContexts);
    checkFramebufferHolders();

    // Shared records: one reference per context on it and per acquisition.
    for (const ZVSharedState *a : w.acquired)
        countHolder(&shared, a);
    static std::vector<const ZVSharedState *> records;
    records.clear();
    for (const SharedCount &c : shared)
        records.push_back(c.shared);
    checkBufferObjects(records, &named);
    bool globalSeen = globalShared == nullptr;
    for (const SharedCount &c : shared) {
        globalSeen = globalSeen || c.shared == globalShared;
        if (zvAtomicLoad(&c.shared->refCount) != c.holders)
            fault("a shared record counts %d references, %d hold it", zvAtomicLoad(&c.shared->refCount), c.holders);
    }
    if (!globalSeen)
        fault("the global shared record is held by no context");

    if (array_spu.numContexts < 0 || array_spu.numContexts > ARRAY_SPU_MAX_CONTEXTS)
        fault("the array stage's table counts %d entries", array_spu.numContexts);
    for (int i = 0; i < array_spu.numContexts; i++) {
        const ZVContext *c = array_spu.context[i].stateContext;
        if (c && !stillLive(c, c->id))
            fault("the array stage's entry %d holds a context that is gone", i);
    }
}

// ---------------------------------------------------------------------------
// The array stage's next stage: context ids and buffer names of its own;
// every other call is counted by the recording table.

GLint ZVAPIENTRY nextCreateContext(const char *, GLint, GLint) { return world().nextChildId++; }
void ZVAPIENTRY nextDestroyContext(GLint) {}
void ZVAPIENTRY nextMakeCurrent(GLint, GLint, GLint) {}
GLboolean ZVAPIENTRY nextIsBuffer(GLuint) { return GL_FALSE; }
void ZVAPIENTRY nextGenBuffers(GLsizei n, GLuint *buffers)
{
    for (GLsizei i = 0; i < n; i++)
        buffers[i] = world().nextChildBuffer++;
}

zvtest::Recorder &recorder()
{
    static zvtest::Recorder *r = [] {
        auto *rec = new zvtest::Recorder;
        rec->setCountingOnly(true);
        static const char kExtensions[] = "GL_ARB_vertex_buffer_object GL_ARB_pixel_buffer_object";
        rec->setReturn(ZV_SLOT_GetString, reinterpret_cast<const GLubyte *>(kExtensions));
        return rec;
    }();
    return *r;
}

void setUp(World &w)
{
    std::memset(gArena, 0, sizeof gArena);
    recorder();
    zvtest::Recorder::fill(&w.next);
    w.next.CreateContext = nextCreateContext;
    w.next.DestroyContext = nextDestroyContext;
    w.next.MakeCurrent = nextMakeCurrent;
    w.next.IsBufferARB = nextIsBuffer;
    w.next.GenBuffersARB = nextGenBuffers;
    zvtest::Recorder::fill(&w.diffTable);
    zvBufferObjectResetSupportProbe();
    if (!loadStage(&w.stage, SPULoad, &w.next)) {
        std::fprintf(stderr, "zv_fuzz: the array stage does not load\n");
        std::abort();
    }
}

// Shut-down with the other thread still holding its current context: its
// end frees it, and then nothing may be left.
void tearDown(World &w)
{
    for (ZVSharedState *s : w.acquired)
        zvStateFreeShared(nullptr, s);
    w.acquired.clear();
    zvStateDestroy();
    w.other.finish();
    if (g_cContexts != 0)
        fault("%d contexts are left after the shut-down and the other thread's end", g_cContexts);
    zvtestFreeCopies(&w.diffTable);
    zvtestFreeCopies(&w.next);
}

GroupsWatch gSharingWatch;

// The parts each call kind compares (kindParts), filled once.
uint64_t gKindParts[4096];

// Runs one call and checks what it did; `full` compares every part of the
// state, not only those the call's kind can reach.
void runCall(const CallKind &k, size_t index, Input &args, World &w, bool full)
{
    gCallName = k.name;
    ZVContext *g = GetCurrentContext();
    if (!g && (k.flags & F_STAGE))
        g = defaultContext;
    const int gid = g ? g->id : -1;
    if (g) {
        gSnapshot.take(g, full ? kAllParts : gKindParts[index]);
        // A stage call on a thread without a current context makes the
        // default one current before it records anything.
        gSnapshot.globals.current = g;
    }
    const GLenum before = g ? g->error : GL_NO_ERROR;
    gLog = CallLog{};
    if (k.flags & F_SHARING)
        gSharingWatch.take();

    k.run(args, w);

    if (k.flags & F_SHARING)
        gSharingWatch.check("a sharing call");

    gStats.calls++;
    gStats.kinds[index].calls++;
    if (gLog.fault[0])
        fault("the library reported broken bookkeeping: %s", gLog.fault);
    if (gLog.glErrors > 1)
        fault("one call recorded %d GL errors", gLog.glErrors);
    const bool alive = g && stillLive(g, gid);
    const GLenum after = alive ? g->error : GL_NO_ERROR;
    const bool recorded = gLog.glErrors > 0 || (before == GL_NO_ERROR && after != GL_NO_ERROR);
    if (recorded) {
        gStats.kinds[index].rejected++;
        if (alive) {
            gStats.invariantChecks++;
            gStats.fullChecks += full;
            gSnapshot.compare(exceptionFor(k.name, gLog.firstError));
        }
    }
    if (alive && !(k.flags & F_READS_LATCH)) {
        if (before != GL_NO_ERROR && after != before)
            fault("the latched error 0x%x became 0x%x", before, after);
        if (before == GL_NO_ERROR && gLog.glErrors && gLog.firstError != kUnknownError &&
            gLog.firstError != GL_NO_ERROR && after != gLog.firstError)
            fault("the call recorded 0x%x but the latch holds 0x%x", gLog.firstError, after);
        if (before == GL_NO_ERROR && after != GL_NO_ERROR && !gLog.glErrors)
            fault("the latch took 0x%x without an error being recorded", after);
    }
    checkWorld(w);
}

constexpr int kFullCheckEvery = 16;

// The selector of a call: one byte below 0xF0, else two bytes, so that the
// table can grow past 240 entries while every input keeps its meaning as
// long as new calls are appended.
size_t readSelector(Input &in)
{
    unsigned b = in.u8();
    if (b < 0xF0)
        return b;
    return 0xF0 + (b - 0xF0) * 256u + in.u8();
}

void initOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Every recorded GL error is logged, so that the harness sees each one.
    setenv("ZV_DEBUG", "1", 1);
    zvSetLogHook(logHook, nullptr, false);
    gTrace = std::getenv("ZV_FUZZ_TRACE") != nullptr;
    if (kCallCount > sizeof gStats.kinds / sizeof gStats.kinds[0]) {
        std::fprintf(stderr, "zv_fuzz: %zu calls, the statistics hold fewer\n", kCallCount);
        std::abort();
    }
    for (size_t i = 0; i < kCallCount; i++)
        gKindParts[i] = kindParts(kCalls[i]);
    std::atexit(printStats);
}

}  // namespace

// ---------------------------------------------------------------------------
// Decoding.

uint32_t Input::value()
{
    unsigned s = u8();
    return s < std::size(kValues) ? kValues[s] : u32();
}

int64_t Input::size64()
{
    unsigned s = u8();
    if (s < std::size(kSizes))
        return kSizes[s];
    if (s < 200)
        return u16();
    return static_cast<int64_t>(u64());
}

float Input::real()
{
    unsigned s = u8();
    if (s < std::size(kFloats))
        return kFloats[s];
    if (s < 160)
        return static_cast<float>(static_cast<int>(s) - 80) * 0.25f;
    uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

const void *Input::pointer()
{
    switch (u8() % 8) {
    case 0:
        return nullptr;
    case 1:
    case 2:
    case 3:
        return gArena + u16() % kArenaSize;
    case 4:
    case 5:
        return reinterpret_cast<const void *>(static_cast<uintptr_t>(u16()));
    case 6:
        return reinterpret_cast<const void *>(static_cast<uintptr_t>(u32()));
    default:
        return reinterpret_cast<const void *>(static_cast<uintptr_t>(u64()));
    }
}

const void *Input::dataPointer(int64_t bytes)
{
    unsigned s = u8();
    unsigned offset = u16();
    if (s == 0 || bytes < 0 || static_cast<uint64_t>(bytes) > kArenaSize)
        return nullptr;
    size_t room = kArenaSize - static_cast<size_t>(bytes);
    return gArena + ((offset % (room + 1)) & ~size_t(7));
}

GLsizei Input::nameCount()
{
    GLsizei n = integer();
    return n > kMaxNames ? kMaxNames : n;
}

// ---------------------------------------------------------------------------
// The other thread and the group watch.

void OtherThread::run(const std::function<void()> &job)
{
    std::unique_lock<std::mutex> guard(lock_);
    if (!thread_.joinable())
        thread_ = std::thread([this] { loop(); });
    job_ = &job;
    wake_.notify_all();
    wake_.wait(guard, [this] { return job_ == nullptr; });
}

void OtherThread::finish()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!thread_.joinable())
            return;
        quit_ = true;
        wake_.notify_all();
    }
    thread_.join();
    thread_ = std::thread();
    quit_ = false;
}

void OtherThread::loop()
{
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return job_ != nullptr || quit_; });
        if (job_) {
            (*job_)();
            job_ = nullptr;
            wake_.notify_all();
            continue;
        }
        return;  // quit, with no job pending
    }
}

void GroupsWatch::take()
{
    count_ = 0;
    for (int id = 0; id < ZV_MAX_CONTEXTS; id++) {
        const ZVContext *c = g_pAvailableContexts[id];
        if (!c)
            continue;
        if (count_ == copies_.size())
            copies_.emplace_back();
        Copy &copy = copies_[count_++];
        const auto *groups = reinterpret_cast<const unsigned char *>(c) + kGroupsBegin;
        copy.ctx = c;
        copy.id = id;
        copy.groups.assign(groups, groups + kGroupsSize);
    }
}

void GroupsWatch::check(const char *what) const
{
    for (size_t i = 0; i < count_; i++) {
        const Copy &copy = copies_[i];
        if (!stillLive(copy.ctx, copy.id))
            continue;
        const auto *now = reinterpret_cast<const unsigned char *>(copy.ctx) + kGroupsBegin;
        if (std::memcmp(copy.groups.data(), now, kGroupsSize) == 0)
            continue;
        size_t at = 0;
        while (copy.groups[at] == now[at])
            at++;
        const Member &m = memberAt(kContextMembers, kGroupsBegin + at);
        fault("%s changed context %d's `%s` group (byte %zu of it): a binding moved", what, copy.id, m.name,
              kGroupsBegin + at - m.offset);
    }
}

World &world() { return *gWorld; }
unsigned char *arena() { return gArena; }

ZVContext *chooseContext(Input &in, bool allowNull)
{
    ZVContext *candidates[2 + 2 * ARRAY_SPU_MAX_CONTEXTS];
    size_t n = 0;
    // Every context the harness or the stage holds is live.
    auto add = [&](ZVContext *c) {
        if (c)
            candidates[n++] = c;
    };
    add(defaultContext);
    add(array_spu.defaultCtx);
    for (ZVContext *c : world().contexts)
        add(c);
    for (int i = 0; i < array_spu.numContexts && n < std::size(candidates); i++)
        add(array_spu.context[i].stateContext);
    unsigned s = in.u8();
    if ((allowNull && s == 0xFF) || n == 0)
        return nullptr;
    return candidates[s % n];
}

ZVContext *stageContext()
{
    ZVContext *c = GetCurrentContext();
    return c ? c : defaultContext;
}

bool clientArraysInside(const ZVContext *ctx, int64_t lo, int64_t hi)
{
    if (!ctx || lo > hi)
        return true;
    // Addresses and products in 64-bit signed arithmetic; a value that does
    // not fit lies outside the arena.
    const int64_t begin = static_cast<int64_t>(reinterpret_cast<uintptr_t>(gArena));
    const int64_t end = begin + static_cast<int64_t>(kArenaSize);
    auto at = [](int64_t base, int64_t index, int64_t stride, int64_t extra, int64_t *out) {
        int64_t v;
        return !__builtin_mul_overflow(index, stride, &v) && !__builtin_add_overflow(v, base, &v) &&
               !__builtin_add_overflow(v, extra, out);
    };
    for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++) {
        const ZVClientPointer *a = zvClientArraySlot(const_cast<ZVVertexArrays *>(&ctx->client.array), i);
        if (!a->enabled || (a->buffer && a->buffer->id))
            continue;
        const int64_t base = static_cast<int64_t>(reinterpret_cast<uintptr_t>(a->pointer));
        int64_t first = 0, last = 0;
        if (a->stride < 0 || !at(base, lo, a->stride, 0, &first) ||
            !at(base, hi, a->stride, static_cast<int64_t>(kMaxElementBytes), &last) || first < begin ||
            last > end)
            return false;
    }
    return true;
}

void runInput(const uint8_t *data, size_t size)
{
    initOnce();
    gStats.inputs++;
    gWorld = new World;
    World &w = *gWorld;
    setUp(w);
    Input in(data, size);
    for (int n = 0; !in.empty() && n < kMaxCallsPerInput; n++) {
        size_t index = readSelector(in);
        size_t length = in.u8();
        // The call's arguments come from its own frame.
        uint8_t frame[256];
        for (size_t i = 0; i < length; i++)
            frame[i] = in.u8();
        gCallIndex = static_cast<uint64_t>(n);
        if (index >= kCallCount || (kCalls[index].flags & F_OFF)) {
            gStats.skipped++;
            continue;
        }
        Input args(frame, length);
        // Every kFullCheckEvery-th call and the input's last one compare
        // the whole state, so that a rejected call that changes a part its
        // kind should not reach is still caught.
        const bool full = n % kFullCheckEvery == kFullCheckEvery - 1 || in.empty() || n + 1 == kMaxCallsPerInput;
        if (gTrace)
            std::fprintf(stderr, "zv_fuzz: call %d: %s, %zu argument bytes\n", n, kCalls[index].name, length);
        if (kCalls[index].flags & F_OTHER_THREAD) {
            // The frame holds the wrapped call: its selector, then its arguments.
            size_t inner = readSelector(args);
            gStats.kinds[index].calls++;
            if (inner >= kCallCount || (kCalls[inner].flags & (F_OTHER_THREAD | F_OFF))) {
                gStats.skipped++;
                continue;
            }
            if (gTrace)
                std::fprintf(stderr, "zv_fuzz:   on the other thread: %s\n", kCalls[inner].name);
            w.other.run([&] { runCall(kCalls[inner], inner, args, w, full); });
            continue;
        }
        runCall(kCalls[index], index, args, w, full);
    }
    gCallName = "teardown";
    tearDown(w);
    delete gWorld;
    gWorld = nullptr;
}

void printStats()
{
    size_t reached = 0, rejectedKinds = 0, kinds = 0;
    for (size_t i = 0; i < kCallCount; i++) {
        kinds += !(kCalls[i].flags & F_OFF);
        reached += gStats.kinds[i].calls > 0;
        rejectedKinds += gStats.kinds[i].rejected > 0;
    }
    std::fprintf(stderr,
                 "zv_fuzz: %llu inputs, %llu calls (%llu skipped selectors); call kinds reached: %zu of %zu; "
                 "kinds with a rejected call: %zu; invariant checks of rejected calls: %llu (%llu of the whole state)\n",
                 static_cast<unsigned long long>(gStats.inputs), static_cast<unsigned long long>(gStats.calls),
                 static_cast<unsigned long long>(gStats.skipped), reached, kinds, rejectedKinds,
                 static_cast<unsigned long long>(gStats.invariantChecks),
                 static_cast<unsigned long long>(gStats.fullChecks));
    // ZV_FUZZ_STATS_DIR set: the same, one line per call kind, in a file of
    // its own per process, which scripts/run-fuzz.sh sums over its workers.
    if (const char *dir = std::getenv("ZV_FUZZ_STATS_DIR")) {
        char path[4096];
        std::snprintf(path, sizeof path, "%s/stats.%ld", dir, static_cast<long>(getpid()));
        if (FILE *f = std::fopen(path, "w")) {
            std::fprintf(f, "totals %llu %llu %llu %llu %llu\n", static_cast<unsigned long long>(gStats.inputs),
                         static_cast<unsigned long long>(gStats.calls), static_cast<unsigned long long>(gStats.skipped),
                         static_cast<unsigned long long>(gStats.invariantChecks),
                         static_cast<unsigned long long>(gStats.fullChecks));
            for (size_t i = 0; i < kCallCount; i++)
                if (!(kCalls[i].flags & F_OFF))
                    std::fprintf(f, "kind %zu %llu %llu %s\n", i, static_cast<unsigned long long>(gStats.kinds[i].calls),
                             static_cast<unsigned long long>(gStats.kinds[i].rejected), kCalls[i].name);
            std::fclose(f);
        }
    }
    if (std::getenv("ZV_FUZZ_STATS")) {
        for (size_t i = 0; i < kCallCount; i++)
            std::fprintf(stderr, "zv_fuzz:   %-40s %10llu calls %10llu rejected\n", kCalls[i].name,
                         static_cast<unsigned long long>(gStats.kinds[i].calls),
                         static_cast<unsigned long long>(gStats.kinds[i].rejected));
    }
}

}  // namespace zvfuzz

extern "C" __attribute__((visibility("default"))) int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zvfuzz::runInput(data, size);
    return 0;
}

// Huge buffer sizes must come back as failed allocations (the library then
// records GL_OUT_OF_MEMORY) rather than end the run. Every context
// creation matches the extension names with strstr on a 2 KiB text; the
// checking wrapper would measure that text again for every name.
extern "C" __attribute__((visibility("default"))) const char *__asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=512:intercept_strstr=0";
}
