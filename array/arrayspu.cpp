// The array stage's entry points: the mirrored context calls, the forwarded
// client-state and buffer calls, and the conversion of array drawing into
// immediate-mode calls on the stage's own table.
#include "arrayspu.h"

#include <algorithm>
#include <array>
#include <utility>

#define ZV_SOURCE_FILE "array/arrayspu"

// ---------------------------------------------------------------------------
// The current state-tracker context. A thread that reaches the stage with
// none gets the state tracker's default context first.

static ZVContext *currentContext()
{
    ZVContext *ctx = zvStateGetCurrent();
    if (!ctx) {
        zvStateSetCurrent(nullptr);
        ctx = zvStateGetCurrent();
    }
    return ctx;
}

// ---------------------------------------------------------------------------
// Per-vertex emission. Each enabled array becomes one step: the entry point
// it calls (taken from the self table), how that entry point is called, and
// where the array's elements are. A draw resolves its steps once and then
// sends every element with them; the calls and their order are those of
// ArrayElement, element by element.

namespace {

enum StepKind : uint8_t {
    // One pointer argument, by component type.
    STEP_V_B, STEP_V_UB, STEP_V_S, STEP_V_US, STEP_V_I, STEP_V_UI, STEP_V_F, STEP_V_D,
    // Texture unit, then a pointer.
    STEP_TEX_S, STEP_TEX_I, STEP_TEX_F, STEP_TEX_D,
    // Generic attribute index, then a pointer.
    STEP_ATTRIB_S, STEP_ATTRIB_F, STEP_ATTRIB_D,
    // Generic attribute from 32-bit integers, sent as floats.
    STEP_ATTRIB_I1, STEP_ATTRIB_I2, STEP_ATTRIB_I3, STEP_ATTRIB_I4,
    // The fog coordinate, read by its type (B, UB, S, US, I, UI, F, D) and
    // sent as one float, without normalisation.
    STEP_FOG_B, STEP_FOG_UB, STEP_FOG_S, STEP_FOG_US, STEP_FOG_I, STEP_FOG_UI, STEP_FOG_F, STEP_FOG_D,
    // An array of a type no call takes: a warning per element.
    STEP_BAD_VERTEX,
    STEP_BAD_ATTRIB,
};

struct Step {
    StepKind kind;
    GLuint arg;  // texture unit enum or attribute index
    void (*fn)(void);
    const GLubyte *base;  // address of element 0
    intptr_t stride;
    const ZVClientPointer *array;
};

// At most: edge flag, 15 attributes, 8 units, index, colour, normal,
// secondary colour, fog, and the vertex or attribute 0.
constexpr int kMaxSteps = 1 + 15 + 8 + 6 + 1;

struct Plan {
    int count = 0;
    Step steps[kMaxSteps];
};

size_t typeBytes(GLenum type)
{
    return static_cast<size_t>(zvClientTypeBytes(type));
}

// Index of the eight component types in the order B, UB, S, US, I, UI, F, D;
// -1 for any other type.
int typeIndex8(GLenum type)
{
    switch (type) {
    case GL_BYTE: return 0;
    case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT: return 2;
    case GL_UNSIGNED_SHORT: return 3;
    case GL_INT: return 4;
    case GL_UNSIGNED_INT: return 5;
    case GL_FLOAT: return 6;
    case GL_DOUBLE: return 7;
    default: return -1;
    }
}

// Index of S, I, F, D; -1 otherwise.
int typeIndex4(GLenum type)
{
    switch (type) {
    case GL_SHORT: return 0;
    case GL_INT: return 1;
    case GL_FLOAT: return 2;
    case GL_DOUBLE: return 3;
    default: return -1;
    }
}

constexpr StepKind kVectorKinds[8] = {STEP_V_B, STEP_V_UB, STEP_V_S, STEP_V_US,
                                      STEP_V_I, STEP_V_UI, STEP_V_F, STEP_V_D};
constexpr StepKind kSIFDKinds[4] = {STEP_V_S, STEP_V_I, STEP_V_F, STEP_V_D};

#define SLOTS4(prefix, n, suffix) \
    { ZV_SLOT_##prefix##n##s##v##suffix, ZV_SLOT_##prefix##n##i##v##suffix, ZV_SLOT_##prefix##n##f##v##suffix, \
      ZV_SLOT_##prefix##n##d##v##suffix }
#define SLOTS8(prefix, suffix)                                                                    \
    { ZV_SLOT_##prefix##bv##suffix, ZV_SLOT_##prefix##ubv##suffix, ZV_SLOT_##prefix##sv##suffix, \
      ZV_SLOT_##prefix##usv##suffix, ZV_SLOT_##prefix##iv##suffix, ZV_SLOT_##prefix##uiv##suffix, \
      ZV_SLOT_##prefix##fv##suffix, ZV_SLOT_##prefix##dv##suffix }

// Entry points by size (row) and type (column).
constexpr int kTexCoordSlots[4][4] = {SLOTS4(MultiTexCoord, 1, ARB), SLOTS4(MultiTexCoord, 2, ARB),
                                      SLOTS4(MultiTexCoord, 3, ARB), SLOTS4(MultiTexCoord, 4, ARB)};
constexpr int kVertexSlots[3][4] = {SLOTS4(Vertex, 2, ), SLOTS4(Vertex, 3, ), SLOTS4(Vertex, 4, )};
constexpr int kIndexSlots[4] = {ZV_SLOT_Indexsv, ZV_SLOT_Indexiv, ZV_SLOT_Indexfv, ZV_SLOT_Indexdv};
constexpr int kColorSlots[2][8] = {SLOTS8(Color3, ), SLOTS8(Color4, )};
constexpr int kSecondaryColorSlots[8] = SLOTS8(SecondaryColor3, EXT);
constexpr int kNormalSlots[5] = {ZV_SLOT_Normal3bv, ZV_SLOT_Normal3sv, ZV_SLOT_Normal3iv, ZV_SLOT_Normal3fv,
                                 ZV_SLOT_Normal3dv};
// Generic attributes: S, F, D by pointer, I by value, for sizes 1 to 4.
constexpr int kAttribSlots[4][4] = {
    {ZV_SLOT_VertexAttrib1svARB, ZV_SLOT_VertexAttrib1fARB, ZV_SLOT_VertexAttrib1fvARB, ZV_SLOT_VertexAttrib1dvARB},
    {ZV_SLOT_VertexAttrib2svARB, ZV_SLOT_VertexAttrib2fARB, ZV_SLOT_VertexAttrib2fvARB, ZV_SLOT_VertexAttrib2dvARB},
    {ZV_SLOT_VertexAttrib3svARB, ZV_SLOT_VertexAttrib3fARB, ZV_SLOT_VertexAttrib3fvARB, ZV_SLOT_VertexAttrib3dvARB},
    {ZV_SLOT_VertexAttrib4svARB, ZV_SLOT_VertexAttrib4fARB, ZV_SLOT_VertexAttrib4fvARB, ZV_SLOT_VertexAttrib4dvARB},
};

#undef SLOTS4
#undef SLOTS8

inline void (*selfSlot(int slot))(void)
{
    return zvDispatchSlots(&array_spu.self)[slot];
}

// The element range a draw reads, for the bounds of buffer-backed arrays.
// An indexed draw finds it from its indices when the first such array asks
// for it: a draw whose arrays are all in client memory does not scan them.
struct Range {
    int64_t first;
    int64_t last;  // inclusive; last < first for an empty draw
    void (*find)(Range *) = nullptr;
    const GLubyte *indices = nullptr;
    GLsizei count = 0;

    const Range &known()
    {
        if (find) {
            find(this);
            find = nullptr;
        }
        return *this;
    }
};

// Adds one step for an array. A buffer-backed array reads the buffer's kept
// contents; one that lies outside them, or whose buffer keeps none, sends
// nothing in this draw.
[[gnu::always_inline]] inline void addStep(Plan *plan, const ZVClientPointer *a, StepKind kind, GLuint arg, int slot,
                                           size_t readBytes, Range &draw, bool *warned)
{
    const GLubyte *base = a->pointer;
    const ZVBufferObject *buf = a->buffer;
    if (buf && buf->id) {
        const Range &range = draw.known();
        bool inside = buf->data != nullptr && range.first >= 0;
        if (inside && range.last >= range.first) {
            const uint64_t offset = reinterpret_cast<uintptr_t>(a->pointer);
            uint64_t lo = 0, hi = 0;
            inside = a->stride >= 0 &&
                     zvSpanEnd(offset, static_cast<uint64_t>(range.first), static_cast<uint64_t>(a->stride), 0,
                               &lo) &&
                     zvSpanEnd(offset, static_cast<uint64_t>(range.last), static_cast<uint64_t>(a->stride),
                               readBytes, &hi) &&
                     lo <= hi && hi <= static_cast<uint64_t>(buf->size);
        }
        if (!inside) {
            if (!*warned)
                zvWarning("array_spu: array data outside buffer %u (size %lld) skipped", buf->id,
                          static_cast<long long>(buf->size));
            *warned = true;
            return;
        }
        base = static_cast<const GLubyte *>(buf->data) + reinterpret_cast<uintptr_t>(a->pointer);
    }
    Step &s = plan->steps[plan->count++];
    s.kind = kind;
    s.arg = arg;
    s.fn = slot >= 0 ? selfSlot(slot) : nullptr;
    s.base = base;
    s.stride = a->stride;
    s.array = a;
}

void addAttribStep(Plan *plan, const ZVClientPointer *a, GLuint k, Range &range, bool *warned)
{
    int t = typeIndex4(a->type);
    if (t < 0) {
        addStep(plan, a, STEP_BAD_ATTRIB, k, -1, 0, range, warned);
        return;
    }
    if (a->size < 1 || a->size > 4)
        return;
    static constexpr StepKind kinds[4] = {STEP_ATTRIB_S, STEP_ATTRIB_I1, STEP_ATTRIB_F, STEP_ATTRIB_D};
    StepKind kind = kinds[t];
    if (kind == STEP_ATTRIB_I1)
        kind = static_cast<StepKind>(STEP_ATTRIB_I1 + a->size - 1);
    addStep(plan, a, kind, k, kAttribSlots[a->size - 1][t], a->size * typeBytes(a->type), range, warned);
}

// The steps of one element, in the order of ArrayElement.
void buildPlan(ZVContext *ctx, Plan *plan, Range &range)
{
    ZVVertexArrays *c = &ctx->client.array;
    bool vp = ctx->program.vertexProgramEnabled != 0;
    bool warned = false;
    plan->count = 0;

    if (c->edgeFlagArray.enabled)
        addStep(plan, &c->edgeFlagArray, STEP_V_UB, 0, ZV_SLOT_EdgeFlagv, 1, range, &warned);
    if (vp)
        for (GLuint k = 1; k < ZVSTATECLIENT_MAX_ATTRIB_ARRAYS; k++)
            if (c->attribArrays[k].enabled)
                addAttribStep(plan, &c->attribArrays[k], k, range, &warned);
    for (int u = 0; u < ctx->limits.maxTextureUnits && u < ZVSTATECLIENT_MAX_TEXCOORD_ARRAYS; u++) {
        const ZVClientPointer *a = &c->texCoordArrays[u];
        if (!a->enabled || (vp && c->attribArrays[8 + u].enabled))
            continue;
        int t = typeIndex4(a->type);
        if (t < 0 || a->size < 1 || a->size > 4)
            continue;
        addStep(plan, a, static_cast<StepKind>(STEP_TEX_S + t), GL_TEXTURE0_ARB + u, kTexCoordSlots[a->size - 1][t],
                a->size * typeBytes(a->type), range, &warned);
    }
    if (c->indexArray.enabled) {
        int t = typeIndex4(c->indexArray.type);
        if (t >= 0)
            addStep(plan, &c->indexArray, kSIFDKinds[t], 0, kIndexSlots[t], typeBytes(c->indexArray.type), range,
                    &warned);
    }
    if (c->colorArray.enabled && !(vp && c->attribArrays[3].enabled)) {
        int t = typeIndex8(c->colorArray.type);
        int size = c->colorArray.size;
        if (t >= 0 && (size == 3 || size == 4))
            addStep(plan, &c->colorArray, kVectorKinds[t], 0, kColorSlots[size - 3][t],
                    size * typeBytes(c->colorArray.type), range, &warned);
    }
    if (c->normalArray.enabled && !(vp && c->attribArrays[2].enabled)) {
        static constexpr int order[8] = {0, -1, 1, -1, 2, -1, 3, 4};  // B, S, I, F, D
        int t = typeIndex8(c->normalArray.type);
        if (t >= 0 && order[t] >= 0)
            addStep(plan, &c->normalArray, kVectorKinds[t], 0, kNormalSlots[order[t]],
                    3 * typeBytes(c->normalArray.type), range, &warned);
    }
    if (c->secondaryColorArray.enabled && !(vp && c->attribArrays[4].enabled)) {
        int t = typeIndex8(c->secondaryColorArray.type);
        if (t >= 0)
            addStep(plan, &c->secondaryColorArray, kVectorKinds[t], 0, kSecondaryColorSlots[t],
                    3 * typeBytes(c->secondaryColorArray.type), range, &warned);
    }
    if (c->fogCoordArray.enabled && !(vp && c->attribArrays[5].enabled)) {
        GLenum type = c->fogCoordArray.type;
        int t = typeIndex8(type);
        if (t >= 0)
            addStep(plan, &c->fogCoordArray, static_cast<StepKind>(STEP_FOG_B + t), 0, ZV_SLOT_FogCoordfEXT,
                    typeBytes(type), range, &warned);
    }
    if (c->attribArrays[0].enabled) {
        addAttribStep(plan, &c->attribArrays[0], 0, range, &warned);
    } else if (c->vertexArray.enabled) {
        const ZVClientPointer *a = &c->vertexArray;
        int t = typeIndex4(a->type);
        if (t < 0)
            addStep(plan, a, STEP_BAD_VERTEX, 0, -1, 0, range, &warned);
        else if (a->size >= 2 && a->size <= 4)
            addStep(plan, a, kSIFDKinds[t], 0, kVertexSlots[a->size - 2][t], a->size * typeBytes(a->type), range,
                    &warned);
    }
}

template <typename T>
inline void callV(void (*fn)(void), const GLubyte *p)
{
    reinterpret_cast<void(ZVAPIENTRY *)(const T *)>(fn)(reinterpret_cast<const T *>(p));
}
template <typename T>
inline void callTex(void (*fn)(void), GLenum unit, const GLubyte *p)
{
    reinterpret_cast<void(ZVAPIENTRY *)(GLenum, const T *)>(fn)(unit, reinterpret_cast<const T *>(p));
}
template <typename T>
inline void callAttrib(void (*fn)(void), GLuint k, const GLubyte *p)
{
    reinterpret_cast<void(ZVAPIENTRY *)(GLuint, const T *)>(fn)(k, reinterpret_cast<const T *>(p));
}
template <typename T>
inline T load(const GLubyte *p)
{
    T v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

// FogCoordfEXT with the element converted to a float.
template <typename T>
inline void callFog(void (*fn)(void), const GLubyte *p)
{
    reinterpret_cast<void(ZVAPIENTRY *)(GLfloat)>(fn)(static_cast<GLfloat>(load<T>(p)));
}

[[gnu::noinline, gnu::cold]] void warnBadType(const Step &s)
{
    if (s.kind == STEP_BAD_VERTEX)
        zvWarning("Bad datatype for vertex array: 0x%x\n", s.array->type);
    else
        zvWarning("Bad datatype for vertex attribute [%d] array: 0x%x\n", static_cast<int>(s.arg), s.array->type);
}

// Sends element k of one step. The index is 64-bit: DrawArrays counts
// elements from `first` past the GLint range without overflowing.
[[gnu::always_inline]] inline void emitStep(const Step &s, int64_t k)
{
    {
        const GLubyte *p = s.base + static_cast<intptr_t>(k) * s.stride;
        // The usual arrays (float vertices, normals and texture coordinates,
        // unsigned-byte colours) take a direct branch; the rest the switch.
        if (__builtin_expect(s.kind == STEP_V_F, 1)) {
            callV<GLfloat>(s.fn, p);
            return;
        }
        if (s.kind == STEP_V_UB) {
            callV<GLubyte>(s.fn, p);
            return;
        }
        if (s.kind == STEP_TEX_F) {
            callTex<GLfloat>(s.fn, s.arg, p);
            return;
        }
        switch (s.kind) {
        case STEP_V_B: callV<GLbyte>(s.fn, p); break;
        case STEP_V_UB: callV<GLubyte>(s.fn, p); break;
        case STEP_V_S: callV<GLshort>(s.fn, p); break;
        case STEP_V_US: callV<GLushort>(s.fn, p); break;
        case STEP_V_I: callV<GLint>(s.fn, p); break;
        case STEP_V_UI: callV<GLuint>(s.fn, p); break;
        case STEP_V_F: callV<GLfloat>(s.fn, p); break;
        case STEP_V_D: callV<GLdouble>(s.fn, p); break;
        case STEP_TEX_S: callTex<GLshort>(s.fn, s.arg, p); break;
        case STEP_TEX_I: callTex<GLint>(s.fn, s.arg, p); break;
        case STEP_TEX_F: callTex<GLfloat>(s.fn, s.arg, p); break;
        case STEP_TEX_D: callTex<GLdouble>(s.fn, s.arg, p); break;
        case STEP_ATTRIB_S: callAttrib<GLshort>(s.fn, s.arg, p); break;
        case STEP_ATTRIB_F: callAttrib<GLfloat>(s.fn, s.arg, p); break;
        case STEP_ATTRIB_D: callAttrib<GLdouble>(s.fn, s.arg, p); break;
        case STEP_ATTRIB_I1:
            reinterpret_cast<void(ZVAPIENTRY *)(GLuint, GLfloat)>(s.fn)(s.arg, (GLfloat)load<GLint>(p));
            break;
        case STEP_ATTRIB_I2:
            reinterpret_cast<void(ZVAPIENTRY *)(GLuint, GLfloat, GLfloat)>(s.fn)(s.arg, (GLfloat)load<GLint>(p),
                                                                                  (GLfloat)load<GLint>(p + 4));
            break;
        case STEP_ATTRIB_I3:
            reinterpret_cast<void(ZVAPIENTRY *)(GLuint, GLfloat, GLfloat, GLfloat)>(s.fn)(
                s.arg, (GLfloat)load<GLint>(p), (GLfloat)load<GLint>(p + 4), (GLfloat)load<GLint>(p + 8));
            break;
        case STEP_ATTRIB_I4:
            reinterpret_cast<void(ZVAPIENTRY *)(GLuint, GLfloat, GLfloat, GLfloat, GLfloat)>(s.fn)(
                s.arg, (GLfloat)load<GLint>(p), (GLfloat)load<GLint>(p + 4), (GLfloat)load<GLint>(p + 8),
                (GLfloat)load<GLint>(p + 12));
            break;
        case STEP_FOG_B: callFog<GLbyte>(s.fn, p); break;
        case STEP_FOG_UB: callFog<GLubyte>(s.fn, p); break;
        case STEP_FOG_S: callFog<GLshort>(s.fn, p); break;
        case STEP_FOG_US: callFog<GLushort>(s.fn, p); break;
        case STEP_FOG_I: callFog<GLint>(s.fn, p); break;
        case STEP_FOG_UI: callFog<GLuint>(s.fn, p); break;
        case STEP_FOG_F: callFog<GLfloat>(s.fn, p); break;
        case STEP_FOG_D: callFog<GLdouble>(s.fn, p); break;
        case STEP_BAD_VERTEX:
        case STEP_BAD_ATTRIB:
            warnBadType(s);
            break;
        }
    }
}

inline void emitElement(const Plan &plan, int64_t k)
{
    for (int i = 0; i < plan.count; i++)
        emitStep(plan.steps[i], k);
}

// Sends count elements, element i being index(i). For the usual numbers of
// arrays the loop over the steps is unrolled, so that every array has a call
// site of its own; the calls and their order stay those of emitElement.
template <int N, class Index>
void emitElementsN(const Plan &plan, GLsizei count, Index index)
{
    Step steps[N];
    for (int j = 0; j < N; j++)
        steps[j] = plan.steps[j];
    for (GLsizei i = 0; i < count; i++) {
        int64_t k = index(i);
#pragma GCC unroll 8
        for (int j = 0; j < N; j++)
            emitStep(steps[j], k);
    }
}

// Element i of a draw: `first + i` for DrawArrays, the i-th index for the
// indexed draws.
struct ConsecutiveIndex {
    static constexpr bool kConsecutive = true;
    int64_t first;
    int64_t operator()(GLsizei i) const { return first + i; }
};

// The common layouts: every array's call takes the element's address, alone
// (vertex, normal, colour and the like) or after a unit or attribute index;
// the arrays hold floats, the colour may hold unsigned bytes (and the edge
// flag is one). Such a draw
// needs no per-step decision: a loop of its own for each list of call forms
// sends exactly the calls of emitElement, each through its own function
// type.
enum PointerCall : uint8_t {
    CALL_F,      // f(const GLfloat *)
    CALL_UB,     // f(const GLubyte *)
    CALL_ARG_F,  // f(GLuint unit or index, const GLfloat *)
};

constexpr int kMaxPointerSteps = 5;

template <class Index, PointerCall... K>
void emitPointerSteps(const Plan &plan, GLsizei count, Index index)
{
    constexpr int N = sizeof...(K);
    // The entry points are kept in locals, registers where they fit; the
    // addresses, strides and arguments are read from the plan at each call
    // (the calls may change memory, so they are memory operands, not values
    // spilled and reloaded), as a hand-written loop reads its arrays.
    const Step *s = plan.steps;
    void (*fn[N])(void);
    for (int j = 0; j < N; j++)
        fn[j] = s[j].fn;
    // Consecutive elements: each address steps by its stride.
    const GLubyte *next[N];
    if constexpr (Index::kConsecutive) {
        const intptr_t first = static_cast<intptr_t>(index(0));
        for (int j = 0; j < N; j++)
            next[j] = s[j].base + first * s[j].stride;
    }
    auto vertex = [&](GLsizei i) {
        intptr_t k = 0;
        if constexpr (!Index::kConsecutive)
            k = static_cast<intptr_t>(index(i));
        [&]<int... J>(std::integer_sequence<int, J...>) {
            (
                [&] {
                    const GLubyte *p;
                    if constexpr (Index::kConsecutive) {
                        p = next[J];
                        next[J] += s[J].stride;
                    } else {
                        p = s[J].base + k * s[J].stride;
                    }
                    if constexpr (K == CALL_ARG_F)
                        callTex<GLfloat>(fn[J], s[J].arg, p);
                    else if constexpr (K == CALL_UB)
                        callV<GLubyte>(fn[J], p);
                    else
                        callV<GLfloat>(fn[J], p);
                }(),
                ...);
        }(std::make_integer_sequence<int, N>());
    };
    GLsizei i = 0;
    // With one or two steps the loop's own branch weighs: two elements a
    // round.
    if constexpr (N <= 2)
        for (; i + 1 < count; i += 2) {
            vertex(i);
            vertex(i + 1);
        }
    for (; i < count; i++)
        vertex(i);
}

// ArrayElement's order puts the steps of a common layout in three runs:
// calls with an argument (attributes, then texture units), plain calls
// (index, colour, normal, secondary colour, vertex) and at most one more
// call with an argument (attribute 0 in place of the vertex). The edge
// flag, first of all, is a plain call: with it the first run is empty. A
// pattern names the steps, the length of each run and whether the first
// plain step reads unsigned bytes (the edge flag, or a colour of unsigned
// bytes).
struct PointerPattern {
    int steps, withArg, trailing;
    bool bytes;
    constexpr int plain() const { return steps - withArg - trailing; }
};

constexpr int kPatternCodes = kMaxPointerSteps * (kMaxPointerSteps + 1) * 2 * 2;

constexpr PointerPattern patternOf(int code)
{
    return {code / ((kMaxPointerSteps + 1) * 4) + 1, code / 4 % (kMaxPointerSteps + 1), code / 2 % 2, code % 2 != 0};
}

constexpr int codeOf(const PointerPattern &p)
{
    return ((p.steps - 1) * (kMaxPointerSteps + 1) + p.withArg) * 4 + p.trailing * 2 + int(p.bytes);
}

constexpr PointerCall callAt(const PointerPattern &p, int j)
{
    if (j < p.withArg || j >= p.withArg + p.plain())
        return CALL_ARG_F;
    return j == p.withArg && p.bytes ? CALL_UB : CALL_F;
}

template <class Index>
using PointerLoop = void (*)(const Plan &, GLsizei, Index);

template <class Index, int Code, int... J>
constexpr PointerLoop<Index> pointerLoopOf(std::integer_sequence<int, J...>)
{
    return &emitPointerSteps<Index, callAt(patternOf(Code), J)...>;
}

// The loop of a pattern code; null for a code that names no pattern (a
// trailing call or unsigned bytes need a plain step).
template <class Index, int Code>
constexpr PointerLoop<Index> pointerLoop()
{
    constexpr PointerPattern p = patternOf(Code);
    if constexpr (p.plain() < 0 || ((p.bytes || p.trailing) && p.plain() == 0))
        return nullptr;
    else
        return pointerLoopOf<Index, Code>(std::make_integer_sequence<int, p.steps>());
}

template <class Index, int... Code>
constexpr std::array<PointerLoop<Index>, sizeof...(Code)> pointerLoops(std::integer_sequence<int, Code...>)
{
    return {pointerLoop<Index, Code>()...};
}

template <class Index>
constexpr auto kPointerLoops = pointerLoops<Index>(std::make_integer_sequence<int, kPatternCodes>());

// The pattern of a plan's steps; false when they form none.
bool pointerPattern(const Plan &plan, PointerPattern *out)
{
    const int n = plan.count;
    if (n < 1 || n > kMaxPointerSteps)
        return false;
    auto withArg = [&](int j) { return plan.steps[j].kind == STEP_TEX_F || plan.steps[j].kind == STEP_ATTRIB_F; };
    int j = 0;
    while (j < n && withArg(j))
        j++;
    const int lead = j;
    const bool bytes = j < n && plan.steps[j].kind == STEP_V_UB;
    if (bytes)
        j++;
    while (j < n && plan.steps[j].kind == STEP_V_F)
        j++;
    const int trailing = n - j;
    if (trailing > 1 || (trailing == 1 && !withArg(j)))
        return false;
    *out = PointerPattern{n, lead, trailing, bytes};
    return true;
}

template <class Index>
bool emitPointerElements(const Plan &plan, GLsizei count, Index index)
{
    PointerPattern p;
    if (!pointerPattern(plan, &p))
        return false;
    kPointerLoops<Index>[codeOf(p)](plan, count, index);
    return true;
}

template <class Index>
void emitElements(const Plan &plan, GLsizei count, Index index)
{
    if (emitPointerElements(plan, count, index))
        return;
    switch (plan.count) {
    case 0: return;
    case 1: emitElementsN<1>(plan, count, index); return;
    case 2: emitElementsN<2>(plan, count, index); return;
    case 3: emitElementsN<3>(plan, count, index); return;
    case 4: emitElementsN<4>(plan, count, index); return;
    case 5: emitElementsN<5>(plan, count, index); return;
    case 6: emitElementsN<6>(plan, count, index); return;
    default:
        for (GLsizei i = 0; i < count; i++)
            emitElement(plan, index(i));
    }
}

// Whether the self table's ArrayElement is this stage's own: then a draw
// sends its elements directly with one plan instead of calling back in.
bool ownArrayElement()
{
    return array_spu.self.ArrayElement == &arrayspu_ArrayElement;
}

}  // namespace

void ZVAPIENTRY arrayspu_ArrayElement(GLint index)
{
    ZVContext *ctx = currentContext();
    Plan plan;
    Range range{index, index};
    buildPlan(ctx, &plan, range);
    emitElement(plan, index);
}

void ZVAPIENTRY arrayspu_DrawArrays(GLenum mode, GLint first, GLsizei count)
{
    if (count < 0)
        zvError("array_spu.self.DrawArrays passed negative count: %d", count);
    if (mode > GL_POLYGON)
        zvError("array_spu.self.DrawArrays called with invalid mode: %d", mode);
    array_spu.self.Begin(mode);
    if (count > 0) {
        if (ownArrayElement()) {
            Plan plan;
            Range range{first, static_cast<int64_t>(first) + count - 1};
            buildPlan(currentContext(), &plan, range);
            emitElements(plan, count, ConsecutiveIndex{first});
        } else {
            // An index past the GLint range wraps around instead of
            // overflowing.
            for (GLsizei i = 0; i < count; i++)
                array_spu.self.ArrayElement(static_cast<GLint>(static_cast<GLuint>(first) + static_cast<GLuint>(i)));
        }
    }
    array_spu.self.End();
}

namespace {

size_t indexBytes(GLenum type)
{
    return type == GL_UNSIGNED_BYTE ? 1 : type == GL_UNSIGNED_SHORT ? 2 : type == GL_UNSIGNED_INT ? 4 : 0;
}

template <typename T>
struct IndexReader {
    static constexpr bool kConsecutive = false;
    const GLubyte *indices;
    int64_t operator()(GLsizei i) const { return load<T>(indices + sizeof(T) * static_cast<size_t>(i)); }
};

// The lowest and highest index of an indexed draw.
template <typename T>
void findIndexRange(Range *range)
{
    IndexReader<T> index{range->indices};
    int64_t lo = index(0), hi = lo;
    for (GLsizei i = 1; i < range->count; i++) {
        int64_t v = index(i);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    range->first = lo;
    range->last = hi;
}

// Sends the elements that the indices name, each array read from one plan.
template <typename T>
void drawIndexed(ZVContext *ctx, const GLubyte *p, GLsizei count)
{
    Plan plan;
    Range range{0, 0, &findIndexRange<T>, p, count};
    buildPlan(ctx, &plan, range);
    emitElements(plan, count, IndexReader<T>{p});
}

template <typename T>
void callIndexed(const GLubyte *p, GLsizei count)
{
    IndexReader<T> index{p};
    for (GLsizei i = 0; i < count; i++)
        array_spu.self.ArrayElement(static_cast<GLint>(index(i)));
}

}  // namespace

void ZVAPIENTRY arrayspu_DrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid *indices)
{
    ZVContext *ctx = currentContext();
    const ZVBufferObject *elements = ctx->bufferobject.boundElementArray;
    if (count < 0)
        zvError("array_spu.self.DrawElements passed negative count: %d", count);
    if (mode > GL_POLYGON)
        zvError("array_spu.self.DrawElements called with invalid mode: %d", mode);
    size_t isize = indexBytes(type);
    if (!isize)
        zvError("array_spu.self.DrawElements called with invalid type: %d", type);

    const GLubyte *p = static_cast<const GLubyte *>(indices);
    if (elements && elements->id && isize && count > 0) {
        // Indices come from the element buffer's kept contents; a range
        // outside them draws nothing.
        uint64_t end = 0;
        if (!elements->data ||
            !zvSpanEnd(reinterpret_cast<uintptr_t>(indices), static_cast<uint64_t>(count), isize, 0, &end) ||
            end > static_cast<uint64_t>(elements->size)) {
            zvWarning("array_spu: indices outside element buffer %u (size %lld), nothing drawn", elements->id,
                      static_cast<long long>(elements->size));
            return;
        }
        p = static_cast<const GLubyte *>(elements->data) + reinterpret_cast<uintptr_t>(indices);
    } else if (elements && elements->data && isize && count > 0) {
        // Only a draw that reads indices offsets them: an unused offset may
        // be any value and must not be added to the contents' address.
        p = static_cast<const GLubyte *>(elements->data) + reinterpret_cast<uintptr_t>(indices);
    }

    array_spu.self.Begin(mode);
    if (!isize) {
        zvError("this can't happen: array_spu.self.DrawElements");
    } else if (count > 0) {
        bool own = ownArrayElement();
        switch (type) {
        case GL_UNSIGNED_BYTE: own ? drawIndexed<GLubyte>(ctx, p, count) : callIndexed<GLubyte>(p, count); break;
        case GL_UNSIGNED_SHORT: own ? drawIndexed<GLushort>(ctx, p, count) : callIndexed<GLushort>(p, count); break;
        default: own ? drawIndexed<GLuint>(ctx, p, count) : callIndexed<GLuint>(p, count); break;
        }
    }
    array_spu.self.End();
}

void ZVAPIENTRY arrayspu_DrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                           const GLvoid *indices)
{
    if (start > end)
        zvError("array_spu.self.arrayspu_DrawRangeElements start>end (%d>%d)", start, end);
    arrayspu_DrawElements(mode, count, type, indices);
}

void ZVAPIENTRY arrayspu_MultiDrawArraysEXT(GLenum mode, const GLint *first, const GLsizei *count,
                                            GLsizei primcount)
{
    if (primcount < 0)
        zvError("array_spu.self.MultiDrawArraysEXT passed negative count: %d", primcount);
    if (mode > GL_POLYGON)
        zvError("array_spu.self.MultiDrawArraysEXT called with invalid mode: %d", mode);
    for (GLsizei i = 0; i < primcount; i++)
        array_spu.self.DrawArrays(mode, first[i], count[i]);
}

void ZVAPIENTRY arrayspu_MultiDrawElementsEXT(GLenum mode, const GLsizei *count, GLenum type,
                                              const GLvoid *const *indices, GLsizei primcount)
{
    if (primcount < 0)
        zvError("array_spu.self.MultiDrawElementsEXT passed negative count: %d", primcount);
    if (mode > GL_POLYGON)
        zvError("array_spu.self.MultiDrawElementsEXT called with invalid mode: %d", mode);
    if (!indexBytes(type))
        zvError("array_spu.self.MultiDrawElementsEXT called with invalid type: %d", type);
    for (GLsizei i = 0; i < primcount; i++)
        array_spu.self.DrawElements(mode, count[i], type, indices[i]);
}

// ---------------------------------------------------------------------------
// Mirrored contexts. The next stage is always called first; the table is
// searched and changed under arrayMutex.

GLint ZVAPIENTRY arrayspu_CreateContext(const char *dpyName, GLint visual, GLint shareCtx)
{
    zvLockMutex(&arrayMutex);
    GLint id = array_spu.child.CreateContext(dpyName, visual, shareCtx);

    int slot = 0;
    while (slot < array_spu.numContexts && array_spu.context[slot].stateContext)
        slot++;
    // A context that shares objects with a mirrored one shares its objects
    // in the state tracker too, so that a buffer filled in one draws in the
    // other.
    ZVContext *share = nullptr;
    for (int i = 0; shareCtx && i < array_spu.numContexts; i++)
        if (array_spu.context[i].stateContext && array_spu.context[i].childContextId == shareCtx)
            share = array_spu.context[i].stateContext;
    ZVContext *ctx = slot < ARRAY_SPU_MAX_CONTEXTS ? zvStateCreateContext(nullptr, visual, share) : nullptr;
    if (!ctx) {
        // A full table or a state tracker out of contexts refuses the
        // creation: the next stage's context goes again.
        zvWarning("array_spu: cannot mirror context %d, creation refused", id);
        array_spu.child.DestroyContext(id);
        zvUnlockMutex(&arrayMutex);
        return 0;
    }
    if (slot == array_spu.numContexts)
        array_spu.numContexts++;
    array_spu.context[slot].stateContext = ctx;
    array_spu.context[slot].childContextId = id;
    ctx->bufferobject.keepData = GL_TRUE;
    zvUnlockMutex(&arrayMutex);
    return id;
}

static int findSlot(GLint ctxId)
{
    int slot = 0;
    while (slot < array_spu.numContexts && array_spu.context[slot].childContextId != ctxId)
        slot++;
    ZV_CHECK(slot < array_spu.numContexts, ZV_SOURCE_FILE);
    return slot < array_spu.numContexts ? slot : -1;
}

void ZVAPIENTRY arrayspu_MakeCurrent(GLint window, GLint nativeWindow, GLint ctxId)
{
    zvLockMutex(&arrayMutex);
    array_spu.child.MakeCurrent(window, nativeWindow, ctxId);
    if (ctxId == 0) {
        zvStateMakeCurrent(nullptr);
    } else {
        int slot = findSlot(ctxId);
        zvStateMakeCurrent(slot >= 0 ? array_spu.context[slot].stateContext : nullptr);
    }
    zvUnlockMutex(&arrayMutex);
}

void ZVAPIENTRY arrayspu_DestroyContext(GLint ctxId)
{
    zvLockMutex(&arrayMutex);
    array_spu.child.DestroyContext(ctxId);
    if (ctxId != 0) {
        int slot = findSlot(ctxId);
        if (slot >= 0) {
            zvStateDestroyContext(array_spu.context[slot].stateContext);
            array_spu.context[slot].stateContext = nullptr;
            array_spu.context[slot].childContextId = 0;
        }
    }
    zvUnlockMutex(&arrayMutex);
}

// ---------------------------------------------------------------------------
// Forwarded entry points: the state tracker records the call in the current
// context, then the next stage gets the same call.

namespace {

template <typename F>
struct Forward;

template <typename R, typename... A>
struct Forward<R(ZVAPIENTRY *)(A...)> {
    using Fn = R(ZVAPIENTRY *)(A...);
    static Fn child(int slot) { return reinterpret_cast<Fn>(zvDispatchSlots(&array_spu.child)[slot]); }

    // Recorded, then passed on; the next stage's result.
    template <int Slot, auto State, bool NeedsContext = true>
    static R ZVAPIENTRY both(A... a)
    {
        if (NeedsContext)
            currentContext();
        State(a...);
        return child(Slot)(a...);
    }
    // Recorded only; the state tracker's result.
    template <auto State>
    static R ZVAPIENTRY stateOnly(A... a)
    {
        currentContext();
        return State(a...);
    }
};

}  // namespace

#define ZV_FWD(Name) Forward<ZVProc_##Name>

#define ARRAY_BOTH(Name) \
    { #Name, reinterpret_cast<void (*)(void)>(&ZV_FWD(Name)::both<ZV_SLOT_##Name, zvState##Name>) }
// Thread attach and detach manage the current context themselves.
#define ARRAY_THREAD(Name) \
    { #Name, reinterpret_cast<void (*)(void)>(&ZV_FWD(Name)::both<ZV_SLOT_##Name, zvState##Name, false>) }
#define ARRAY_STATE(Name) \
    { #Name, reinterpret_cast<void (*)(void)>(&ZV_FWD(Name)::stateOnly<zvState##Name>) }
#define ARRAY_OWN(Name) \
    { #Name, reinterpret_cast<void (*)(void)>(static_cast<ZVProc_##Name>(&arrayspu_##Name)) }

// Buffer names come from the next stage; the state tracker registers them
// so that a later bind creates its record.
static void ZVAPIENTRY arrayspu_GenBuffersARB(GLsizei n, GLuint *buffers)
{
    array_spu.child.GenBuffersARB(n, buffers);
    currentContext();
    if (n > 0)
        zvStateRegBuffers(n, buffers);
}

static GLboolean ZVAPIENTRY arrayspu_IsBufferARB(GLuint buffer)
{
    return array_spu.child.IsBufferARB(buffer);
}

// The next stage never saw the map, so the result is the state tracker's.
static GLboolean ZVAPIENTRY arrayspu_UnmapBufferARB(GLenum target)
{
    currentContext();
    GLboolean result = zvStateUnmapBufferARB(target);
    array_spu.child.UnmapBufferARB(target);
    return result;
}

// The one enable the stage keeps itself: the vertex-program flag. Setting
// it marks no dirty bit.
static void ZVAPIENTRY arrayspu_Enable(GLenum cap)
{
    if (cap == GL_VERTEX_PROGRAM_NV)
        currentContext()->program.vertexProgramEnabled = GL_TRUE;
    array_spu.child.Enable(cap);
}

static void ZVAPIENTRY arrayspu_Disable(GLenum cap)
{
    if (cap == GL_VERTEX_PROGRAM_NV)
        currentContext()->program.vertexProgramEnabled = GL_FALSE;
    array_spu.child.Disable(cap);
}

static void ZVAPIENTRY arrayspu_UseProgram(GLuint program)
{
    currentContext()->program.vertexProgramEnabled = program != 0;
    array_spu.child.UseProgram(program);
}

ZVNamedFunction arrayspu_functions[] = {
    ARRAY_OWN(ArrayElement),
    ARRAY_OWN(DrawArrays),
    ARRAY_OWN(DrawElements),
    ARRAY_OWN(DrawRangeElements),
    ARRAY_BOTH(ColorPointer),
    ARRAY_BOTH(SecondaryColorPointerEXT),
    ARRAY_BOTH(VertexPointer),
    ARRAY_BOTH(TexCoordPointer),
    ARRAY_BOTH(NormalPointer),
    ARRAY_BOTH(IndexPointer),
    ARRAY_BOTH(EdgeFlagPointer),
    ARRAY_BOTH(VertexAttribPointerNV),
    ARRAY_BOTH(FogCoordPointerEXT),
    ARRAY_STATE(GetPointerv),
    ARRAY_BOTH(EnableClientState),
    ARRAY_BOTH(DisableClientState),
    ARRAY_BOTH(ClientActiveTextureARB),
    ARRAY_OWN(MultiDrawArraysEXT),
    ARRAY_OWN(MultiDrawElementsEXT),
    ARRAY_OWN(Enable),
    ARRAY_OWN(Disable),
    ARRAY_BOTH(PushClientAttrib),
    ARRAY_BOTH(PopClientAttrib),
    ARRAY_BOTH(VertexAttribPointerARB),
    ARRAY_STATE(EnableVertexAttribArrayARB),
    ARRAY_STATE(DisableVertexAttribArrayARB),
    ARRAY_OWN(GenBuffersARB),
    ARRAY_BOTH(DeleteBuffersARB),
    ARRAY_BOTH(BindBufferARB),
    ARRAY_OWN(IsBufferARB),
    ARRAY_BOTH(BufferDataARB),
    ARRAY_BOTH(BufferSubDataARB),
    ARRAY_STATE(GetBufferSubDataARB),
    ARRAY_STATE(MapBufferARB),
    ARRAY_OWN(UnmapBufferARB),
    ARRAY_STATE(GetBufferParameterivARB),
    ARRAY_STATE(GetBufferPointervARB),
    ARRAY_STATE(InterleavedArrays),
    ARRAY_OWN(CreateContext),
    ARRAY_OWN(MakeCurrent),
    ARRAY_OWN(DestroyContext),
    ARRAY_OWN(UseProgram),
    ARRAY_THREAD(OrvxAttachThread),
    ARRAY_THREAD(OrvxDetachThread),
    {nullptr, nullptr},
};

static_assert(sizeof(arrayspu_functions) / sizeof(arrayspu_functions[0]) == 45, "44 entry points and the end");
