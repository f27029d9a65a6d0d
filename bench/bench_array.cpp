// Array drawing converted into immediate mode by the array stage, beside
// the same immediate-mode calls issued by hand: into a next stage of empty
// functions (the conversion's own cost) and end to end into Mesa, where
// Mesa's own ArrayElement loop is a second reference.
#include "bench_support.h"

#include "zv_state.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// One set of arrays: positions, colours (4 unsigned bytes), normals and two
// texture-coordinate sets, tightly packed, and a permutation of the
// vertices as indices of each type (8-bit ones permute the first 256
// vertices, repeated).
struct VertexData {
    std::vector<GLfloat> vertex, normal, tex0, tex1;
    std::vector<GLubyte> color;
    std::vector<GLubyte> indexBytes;
    std::vector<GLushort> indices;
    std::vector<GLuint> indexInts;

    explicit VertexData(GLsizei count)
        : vertex(3 * count), normal(3 * count), tex0(2 * count), tex1(2 * count), color(4 * count),
          indexBytes(count), indices(count), indexInts(count)
    {
        for (GLsizei i = 0; i < count; i++) {
            for (int c = 0; c < 3; c++) {
                vertex[3 * i + c] = static_cast<GLfloat>((i * 37 + c * 11) % 200) / 100.0f - 1.0f;
                normal[3 * i + c] = c == 2 ? 1.0f : 0.0f;
            }
            for (int c = 0; c < 2; c++) {
                tex0[2 * i + c] = static_cast<GLfloat>((i + c) % 17) / 16.0f;
                tex1[2 * i + c] = static_cast<GLfloat>((i + c) % 5) / 4.0f;
            }
            for (int c = 0; c < 4; c++)
                color[4 * i + c] = static_cast<GLubyte>(i * 13 + c * 64);
            // 7919 is prime and above every count used: a permutation.
            indices[i] = static_cast<GLushort>((static_cast<long>(i) * 7919) % count);
            indexInts[i] = indices[i];
            indexBytes[i] = static_cast<GLubyte>((static_cast<long>(i) * 7919) % std::min<GLsizei>(count, 256));
        }
    }
};

// The enabled arrays of 1, 3 and 5: vertex; then colour and normal; then
// texture units 0 and 1. Everything else is disabled first, since the GL
// below keeps what an earlier run enabled.
void setArrays(const ZVDispatchTable *gl, const VertexData &d, int arrays)
{
    gl->DisableClientState(GL_COLOR_ARRAY);
    gl->DisableClientState(GL_NORMAL_ARRAY);
    for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE0_ARB}) {
        gl->ClientActiveTextureARB(unit);
        gl->DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    gl->VertexPointer(3, GL_FLOAT, 0, d.vertex.data());
    gl->EnableClientState(GL_VERTEX_ARRAY);
    if (arrays >= 3) {
        gl->ColorPointer(4, GL_UNSIGNED_BYTE, 0, d.color.data());
        gl->EnableClientState(GL_COLOR_ARRAY);
        gl->NormalPointer(GL_FLOAT, 0, d.normal.data());
        gl->EnableClientState(GL_NORMAL_ARRAY);
    }
    if (arrays >= 5) {
        const std::vector<GLfloat> *sets[2] = {&d.tex0, &d.tex1};
        for (int u = 0; u < 2; u++) {
            gl->ClientActiveTextureARB(GL_TEXTURE0_ARB + u);
            gl->TexCoordPointer(2, GL_FLOAT, 0, sets[u]->data());
            gl->EnableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        gl->ClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
}

// The entry points a hand-written loop calls, resolved once.
struct ImmediateCalls {
    ZVProc_Begin begin;
    ZVProc_End end;
    ZVProc_MultiTexCoord2fvARB texCoord;
    ZVProc_Color4ubv color;
    ZVProc_Normal3fv normal;
    ZVProc_Vertex3fv vertex;

    explicit ImmediateCalls(const ZVDispatchTable &t)
        : begin(t.Begin), end(t.End), texCoord(t.MultiTexCoord2fvARB), color(t.Color4ubv), normal(t.Normal3fv),
          vertex(t.Vertex3fv)
    {
    }
};

// The indices of one type.
template <typename T>
const T *indexData(const VertexData &d)
{
    if constexpr (sizeof(T) == 1)
        return d.indexBytes.data();
    else if constexpr (sizeof(T) == 2)
        return d.indices.data();
    else
        return d.indexInts.data();
}

// The calls the stage makes for one draw, issued by hand in the stage's
// order (texture units, colour, normal, vertex), one address per array
// and vertex; Index is void for consecutive elements.
template <int Arrays, typename Index>
void drawByHand(const ImmediateCalls &calls, const VertexData &d, GLsizei count)
{
    constexpr bool Indexed = !std::is_void_v<Index>;
    const ImmediateCalls f = calls;  // kept in registers across the calls
    const GLfloat *v = d.vertex.data(), *n = d.normal.data(), *t0 = d.tex0.data(), *t1 = d.tex1.data();
    const GLubyte *c = d.color.data();
    const std::conditional_t<Indexed, Index, GLubyte> *idx = nullptr;
    if constexpr (Indexed)
        idx = indexData<Index>(d);
    f.begin(GL_TRIANGLES);
    for (GLsizei i = 0; i < count; i++) {
        const size_t k = Indexed ? idx[i] : static_cast<size_t>(i);
        if constexpr (Arrays >= 5) {
            f.texCoord(GL_TEXTURE0_ARB, t0 + 2 * k);
            f.texCoord(GL_TEXTURE1_ARB, t1 + 2 * k);
        }
        if constexpr (Arrays >= 3) {
            f.color(c + 4 * k);
            f.normal(n + 3 * k);
        }
        f.vertex(v + 3 * k);
    }
    f.end();
}

using HandDraw = void (*)(const ImmediateCalls &, const VertexData &, GLsizei);

template <int Arrays>
HandDraw handDrawOf(GLenum indexType)
{
    switch (indexType) {
    case GL_UNSIGNED_BYTE: return &drawByHand<Arrays, GLubyte>;
    case GL_UNSIGNED_SHORT: return &drawByHand<Arrays, GLushort>;
    case GL_UNSIGNED_INT: return &drawByHand<Arrays, GLuint>;
    default: return &drawByHand<Arrays, void>;
    }
}

// indexType 0: consecutive elements.
HandDraw handDraw(int arrays, GLenum indexType)
{
    switch (arrays) {
    case 1: return handDrawOf<1>(indexType);
    case 3: return handDrawOf<3>(indexType);
    default: return handDrawOf<5>(indexType);
    }
}

// Mesa's own conversion: its ArrayElement for every vertex in Begin/End.
void arrayElementLoop(const ZVDispatchTable &gl, const VertexData &d, GLsizei count, GLenum indexType)
{
    const bool indexed = indexType != 0;
    ZVProc_ArrayElement arrayElement = gl.ArrayElement;
    const GLushort *idx = d.indices.data();
    gl.Begin(GL_TRIANGLES);
    for (GLsizei i = 0; i < count; i++)
        arrayElement(indexed ? idx[i] : i);
    gl.End();
}

inline void stageDraw(const ZVDispatchTable *gl, const VertexData &d, GLsizei count, GLenum indexType)
{
    switch (indexType) {
    case GL_UNSIGNED_BYTE: gl->DrawElements(GL_TRIANGLES, count, indexType, d.indexBytes.data()); break;
    case GL_UNSIGNED_SHORT: gl->DrawElements(GL_TRIANGLES, count, indexType, d.indices.data()); break;
    case GL_UNSIGNED_INT: gl->DrawElements(GL_TRIANGLES, count, indexType, d.indexInts.data()); break;
    default: gl->DrawArrays(GL_TRIANGLES, 0, count); break;
    }
}

// Before timing: the stage and the hand loop send the same calls, slot by
// slot, into a counting table over the empty functions.
std::string compareCalls(const VertexData &d, int arrays, GLsizei count, GLenum indexType)
{
    ZVDispatchTable empty = emptyTable();
    CountingTable viaStage(&empty), byHand(&empty);
    {
        StageRun run(*viaStage.table());
        if (!run.ok())
            return "the stage did not load";
        setArrays(run.gl(), d, arrays);
        viaStage.reset();
        stageDraw(run.gl(), d, count, indexType);
    }
    handDraw(arrays, indexType)(ImmediateCalls(*byHand.table()), d, count);
    const unsigned long expected = 2 + static_cast<unsigned long>(arrays) * count;
    if (byHand.total() != expected)
        return "the hand loop sent " + std::to_string(byHand.total()) + " calls";
    for (int slot = 0; slot < ZV_SLOT_COUNT; slot++)
        if (viaStage.count(slot) != byHand.count(slot))
            return std::string("the stage sent ") + std::to_string(viaStage.count(slot)) + " " +
                   zvDispatchSlotName(slot) + ", the hand loop " + std::to_string(byHand.count(slot));
    return {};
}

enum class Path { Stage, ByHand, MesaArrayElement };

void setVertexCounters(benchmark::State &state, GLsizei count)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
    // Time per vertex (the inverse of the vertex rate), shown in ns.
    state.counters["time/vertex"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One draw of `count` vertices per iteration, with range(0) arrays enabled;
// DrawElements with indices of indexType, DrawArrays for 0.
void drawBench(benchmark::State &state, bool mesa, GLenum indexType, Path path)
{
    const int arrays = static_cast<int>(state.range(0));
    const GLsizei count = static_cast<GLsizei>(state.range(1));
    if (mesa && !benchMesa(state))
        return;
    const ZVDispatchTable &next = mesa ? mesaTable() : emptyTable();
    VertexData d(count);
    if (!mesa) {
        std::string fault = compareCalls(d, arrays, count, indexType);
        if (!fault.empty()) {
            state.SkipWithError(fault.c_str());
            return;
        }
    } else {
        // Everything culled: rasterisation does not weigh in.
        next.Enable(GL_CULL_FACE);
        next.CullFace(GL_FRONT_AND_BACK);
    }

    switch (path) {
    case Path::Stage: {
        StageRun run(next);
        if (!run.ok()) {
            state.SkipWithError("the stage did not load");
            return;
        }
        const ZVDispatchTable *gl = run.gl();
        setArrays(gl, d, arrays);
        for (auto _ : state)
            stageDraw(gl, d, count, indexType);
        break;
    }
    case Path::ByHand: {
        const ImmediateCalls calls(next);
        const HandDraw draw = handDraw(arrays, indexType);
        for (auto _ : state)
            draw(calls, d, count);
        break;
    }
    case Path::MesaArrayElement:
        setArrays(&next, d, arrays);
        for (auto _ : state)
            arrayElementLoop(next, d, count, indexType);
        break;
    }
    if (mesa) {
        next.Finish();
        if (GLenum error = next.GetError())
            state.SkipWithError(("Mesa reported GL error " + std::to_string(error)).c_str());
    }
    setVertexCounters(state, count);
}

const bool registered = [] {
    struct Way {
        const char *name;
        bool mesa;
        Path path;
    };
    const Way ways[] = {
        {"Convert/%s/stage", false, Path::Stage},
        {"Convert/%s/by_hand", false, Path::ByHand},
        {"Mesa/%s/stage", true, Path::Stage},
        {"Mesa/%s/mesa_array_element", true, Path::MesaArrayElement},
        {"Mesa/%s/by_hand", true, Path::ByHand},
    };
    // DrawElements has 16-bit indices; the other index types are figures of
    // the conversion alone.
    const struct {
        const char *name;
        GLenum indexType;
        bool withMesa;
    } draws[] = {
        {"DrawArrays", 0, true},
        {"DrawElements", GL_UNSIGNED_SHORT, true},
        {"DrawElementsUByte", GL_UNSIGNED_BYTE, false},
        {"DrawElementsUInt", GL_UNSIGNED_INT, false},
    };
    for (const auto &draw : draws) {
        for (const Way &w : ways) {
            if (w.mesa && !draw.withMesa)
                continue;
            char name[96];
            snprintf(name, sizeof name, w.name, draw.name);
            const bool mesa = w.mesa;
            const GLenum indexType = draw.indexType;
            const Path path = w.path;
            auto *b = benchmark::RegisterBenchmark(
                name, [mesa, indexType, path](benchmark::State &s) { drawBench(s, mesa, indexType, path); });
            b->ArgNames({"arrays", "vertices"});
            for (int arrays : {1, 3, 5})
                for (int vertices : mesa ? std::vector<int>{3000} : std::vector<int>{30, 3000})
                    b->Args({arrays, vertices});
        }
    }
    return true;
}();

}  // namespace
