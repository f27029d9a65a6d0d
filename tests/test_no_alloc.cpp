// The conversion of array drawing allocates nothing, per draw or per vertex:
// every allocation of the process is counted around many draws of every
// kind.
#include "copy_list.h"
#include "loader_emulation.h"
#include "recording_table.h"
#include "zv_util.h"

#include "../array/arrayspu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

// The sanitizers bring allocators of their own, which a counting malloc
// here would bypass.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZV_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZV_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef ZV_COUNT_ALLOCATIONS
#define ZV_COUNT_ALLOCATIONS 1
#endif

namespace {

std::atomic<bool> countingAllocations{false};
std::atomic<long> allocations{0};

[[maybe_unused]] inline void noteAllocation()
{
    if (countingAllocations.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
}

// Counts every allocation made while it lives.
class AllocationCount {
public:
    AllocationCount()
    {
        allocations = 0;
        countingAllocations = true;
    }
    ~AllocationCount() { countingAllocations = false; }
    long value() const { return allocations.load(); }
};

}  // namespace

#if ZV_COUNT_ALLOCATIONS
// The process's allocator entry points, counted and handed to the C
// library's own: the library under test, the C++ runtime (operator new
// allocates through malloc) and the test itself all come through here. They
// must stand in the executable's dynamic symbol table, where the runtime's
// calls find them, whatever visibility the build gives by default.
#define ZV_REPLACED __attribute__((visibility("default")))
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);

ZV_REPLACED void *malloc(size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc(size);
}

ZV_REPLACED void *calloc(size_t count, size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc(count, size);
}

ZV_REPLACED void *realloc(void *block, size_t size) noexcept
{
    noteAllocation();
    return __libc_realloc(block, size);
}
}
#define ZV_SKIP_WITHOUT_COUNTING() (void)0
#else
#define ZV_SKIP_WITHOUT_COUNTING() GTEST_SKIP() << "allocations are not counted under a sanitizer"
#endif

TEST(AllocationCount, SeesTheLibraryAndTheRuntime)
{
    ZV_SKIP_WITHOUT_COUNTING();
    AllocationCount count;
    void *block = zvAlloc(32);
    zvFree(block);
    // A direct call of the global operator, which the compiler may not
    // elide as it may a new-expression paired with its delete.
    void *object = ::operator new(sizeof(int));
    ::operator delete(object);
    EXPECT_EQ(2, count.value());
}

namespace {

using zvtest::Recorder;

constexpr int kVertices = 12;

class NoAllocation : public ::testing::Test {
protected:
    void SetUp() override
    {
        next = Recorder::table();
        ASSERT_TRUE(loadStage(&stage, SPULoad, &next));
        gl = &array_spu.self;
        rec.setHook(ZV_SLOT_GenBuffersARB, [](const zvtest::RecordedCall &c) {
            auto *out = reinterpret_cast<GLuint *>(c.args[1].asPointer());
            for (int64_t i = 0; i < c.args[0].asInt(); i++)
                out[i] = static_cast<GLuint>(10 + i);
        });

        // Client-memory positions and normals, colours from a buffer object,
        // texture coordinates on unit 1 and edge flags.
        for (int i = 0; i < kVertices; i++) {
            for (int c = 0; c < 3; c++) {
                vertex[3 * i + c] = static_cast<GLfloat>(i + c);
                normal[3 * i + c] = c == 2 ? 1.0f : 0.0f;
            }
            for (int c = 0; c < 4; c++)
                color[4 * i + c] = static_cast<GLubyte>(16 * i + c);
            texCoord[2 * i] = static_cast<GLfloat>(i);
            texCoord[2 * i + 1] = 0.5f;
            edge[i] = i & 1;
        }
        gl->GenBuffersARB(2, buffers);
        gl->BindBufferARB(GL_ARRAY_BUFFER_ARB, buffers[0]);
        gl->BufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof color, color, GL_STATIC_DRAW_ARB);
        gl->ColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
        gl->BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gl->VertexPointer(3, GL_FLOAT, 0, vertex);
        gl->NormalPointer(GL_FLOAT, 0, normal);
        gl->EdgeFlagPointer(0, edge);
        gl->ClientActiveTextureARB(GL_TEXTURE1_ARB);
        gl->TexCoordPointer(2, GL_FLOAT, 0, texCoord);
        for (GLenum a : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY, GL_EDGE_FLAG_ARRAY, GL_TEXTURE_COORD_ARRAY})
            gl->EnableClientState(a);
        for (int i = 0; i < kVertices; i++) {
            indices8[i] = static_cast<GLubyte>(kVertices - 1 - i);
            indices16[i] = static_cast<GLushort>(kVertices - 1 - i);
            indices32[i] = static_cast<GLuint>(kVertices - 1 - i);
        }
        gl->BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, buffers[1]);
        gl->BufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, sizeof indices16, indices16, GL_STATIC_DRAW_ARB);
        gl->BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        rec.setCountingOnly(true);
    }
    void TearDown() override
    {
        rec.setCountingOnly(false);
        zvStateDestroy();
        for (ZVDispatchTable *t : {&stage.child.dispatch_table, &stage.super.dispatch_table,
                                   &stage.self.dispatch_table, &array_spu.self, &array_spu.child, &array_spu.super})
            zvtestFreeCopies(t);
    }

    // Every kind of draw on client-memory indices: 87 vertices.
    void drawFromClientMemory()
    {
        static const GLint firsts[2] = {0, 6};
        static const GLsizei counts[2] = {6, 6};
        const GLvoid *halves[2] = {indices16, indices16 + 6};
        gl->DrawArrays(GL_TRIANGLES, 0, kVertices);
        gl->DrawElements(GL_TRIANGLES, kVertices, GL_UNSIGNED_BYTE, indices8);
        gl->DrawElements(GL_TRIANGLES, kVertices, GL_UNSIGNED_SHORT, indices16);
        gl->DrawElements(GL_TRIANGLES, kVertices, GL_UNSIGNED_INT, indices32);
        gl->DrawRangeElements(GL_TRIANGLES, 0, kVertices - 1, kVertices, GL_UNSIGNED_SHORT, indices16);
        gl->MultiDrawArraysEXT(GL_TRIANGLES, firsts, counts, 2);
        gl->MultiDrawElementsEXT(GL_TRIANGLES, counts, GL_UNSIGNED_SHORT, halves, 2);
        gl->Begin(GL_TRIANGLES);
        for (GLint i = 0; i < 3; i++)
            gl->ArrayElement(i);
        gl->End();
    }
    static constexpr int kClientMemoryVertices = 7 * kVertices + 3;

    // Indices from the element buffer's kept contents: 24 vertices.
    void drawFromElementBuffer()
    {
        static const GLsizei counts[2] = {6, 6};
        const GLvoid *halves[2] = {nullptr, reinterpret_cast<const GLvoid *>(6 * sizeof(GLushort))};
        gl->DrawElements(GL_TRIANGLES, kVertices, GL_UNSIGNED_SHORT, nullptr);
        gl->MultiDrawElementsEXT(GL_TRIANGLES, counts, GL_UNSIGNED_SHORT, halves, 2);
    }
    static constexpr int kElementBufferVertices = 2 * kVertices;

    // Allocations made by `rounds` calls of draw, after one uncounted call
    // (so that nothing a first use sets up is counted); the recorder's
    // counts then hold the counted rounds alone.
    template <typename Draw>
    long allocationsOver(Draw draw, int rounds)
    {
        draw();
        rec.clear();
        AllocationCount count;
        for (int r = 0; r < rounds; r++)
            draw();
        return count.value();
    }

    Recorder rec;
    ZVDispatchTable next{};
    LoadedStage stage;
    ZVDispatchTable *gl = nullptr;
    GLuint buffers[2] = {};
    GLfloat vertex[3 * kVertices] = {}, normal[3 * kVertices] = {}, texCoord[2 * kVertices] = {};
    GLubyte color[4 * kVertices] = {};
    GLboolean edge[kVertices] = {};
    GLubyte indices8[kVertices] = {};
    GLushort indices16[kVertices] = {};
    GLuint indices32[kVertices] = {};
};

}  // namespace

TEST_F(NoAllocation, DrawsAllocateNothing)
{
    ZV_SKIP_WITHOUT_COUNTING();
    constexpr int kRounds = 50;
    EXPECT_EQ(0, allocationsOver([this] { drawFromClientMemory(); }, kRounds));
    // The draws really ran, every array with them.
    for (int slot : {ZV_SLOT_Vertex3fv, ZV_SLOT_Color4ubv, ZV_SLOT_MultiTexCoord2fvARB, ZV_SLOT_EdgeFlagv})
        EXPECT_EQ(uint64_t(kRounds * kClientMemoryVertices), rec.count(slot)) << zvDispatchSlotName(slot);

    gl->BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, buffers[1]);
    EXPECT_EQ(0, allocationsOver([this] { drawFromElementBuffer(); }, kRounds));
    EXPECT_EQ(uint64_t(kRounds * kElementBufferVertices), rec.count(ZV_SLOT_Vertex3fv));
    EXPECT_EQ(uint64_t(kRounds * kElementBufferVertices), rec.count(ZV_SLOT_Normal3fv));
}

// The transform group's setters, and switches and diffs that send its stacks,
// planes and enables, allocate nothing either.
TEST(NoAllocationTransform, SettersSwitchesAndDiffs)
{
    ZV_SKIP_WITHOUT_COUNTING();
    zvStateInit();
    Recorder rec;
    ZVDispatchTable table = Recorder::table();
    zvStateDiffAPI(&table);
    rec.setCountingOnly(true);
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    static const GLfloat m[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 4, 5, 6, 1};
    static const GLdouble plane[4] = {1, 2, 3, 4};
    auto round = [&](GLfloat k) {
        zvStateMakeCurrent(a);
        zvStateMatrixMode(GL_PROJECTION);
        zvStateFrustum(-1, 1, -1, 1, 1, 10 + k);
        zvStateMatrixMode(GL_MODELVIEW);
        zvStatePushMatrix();
        zvStateMultTransposeMatrixfARB(m);
        zvStateRotated(k, 0, 0, 1);
        zvStateClipPlane(GL_CLIP_PLANE0 + 3, plane);
        zvStateMakeCurrent(b);
        zvStateMatrixMode(GL_TEXTURE);
        zvStateLoadMatrixf(m);
        zvStateTranslatef(k, 0, 0);
        zvStateMakeCurrent(a);
        zvStatePopMatrix();
        zvStateDiffContext(b, a);
    };
    round(0);
    {
        AllocationCount count;
        for (int r = 1; r <= 20; r++)
            round(GLfloat(r));
        EXPECT_EQ(0, count.value());
    }
    EXPECT_GT(rec.count(ZV_SLOT_LoadMatrixf), 20u);
    EXPECT_GT(rec.count(ZV_SLOT_ClipPlane), 0u);
    rec.setCountingOnly(false);
    zvStateDestroy();
    zvtestFreeCopies(&table);
}

// The lighting setters, getters and a switch between two contexts that
// differ in every light allocate nothing.
TEST(NoAllocationLighting, SettersAndSwitch)
{
    ZV_SKIP_WITHOUT_COUNTING();
    zvStateInit();
    ZVDispatchTable table = Recorder::table();
    zvStateDiffAPI(&table);
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    Recorder rec;
    rec.setCountingOnly(true);
    long counted;
    {
        AllocationCount count;
        for (int r = 0; r < 20; r++) {
            for (ZVContext *c : {a, b}) {
                zvStateSetCurrent(c);
                const GLfloat v[4] = {0.1f * r, 0.2f, c == a ? 0.3f : 0.4f, 1};
                for (GLenum light = GL_LIGHT0; light < GL_LIGHT0 + 8; light++) {
                    zvStateLightfv(light, GL_DIFFUSE, v);
                    zvStateLightfv(light, GL_POSITION, v);
                    zvStateLightfv(light, GL_SPOT_DIRECTION, v);
                    zvStateLightf(light, GL_SPOT_CUTOFF, c == a ? 10.0f : 20.0f);
                    zvStateLightf(light, GL_POSITION, 1.0f);  // rejected
                }
                zvStateMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, v);
                zvStateLightModelfv(GL_LIGHT_MODEL_AMBIENT, v);
                zvStateShadeModel(c == a ? GL_FLAT : GL_SMOOTH);
                GLfloat out[4];
                zvStateGetLightfv(GL_LIGHT3, GL_POSITION, out);
                zvStateGetMaterialfv(GL_BACK, GL_DIFFUSE, out);
            }
            zvStateSwitchContext(a, b);
            zvStateSwitchContext(b, a);
            zvStateDiffContext(a, b);
        }
        counted = count.value();
    }
    EXPECT_EQ(0, counted);
    EXPECT_LT(0u, rec.count(ZV_SLOT_Lightfv));
    rec.setCountingOnly(false);
    zvStateDestroy();
    zvtestFreeCopies(&table);
}

// The viewport, polygon and point setters, and switches between two
// contexts that differ in every member of those groups.
TEST_F(NoAllocation, ViewportPolygonAndPointAllocateNothing)
{
    ZV_SKIP_WITHOUT_COUNTING();
    ZVDispatchTable diffTable = Recorder::table();
    zvStateDiffAPI(&diffTable);
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    static GLubyte pattern[128];
    static GLubyte readBack[128];
    auto setAndSwitch = [&] {
        for (ZVContext *c : {a, b}) {
            const GLint k = c == a ? 1 : 2;
            zvStateSetCurrent(c);
            zvStateViewport(k, k, 10 * k, 10 * k);
            zvStateDepthRange(0.1 * k, 0.3 * k);
            zvStateScissor(k, k, k, k);
            zvStateCullFace(c == a ? GL_FRONT : GL_BACK);
            zvStateFrontFace(c == a ? GL_CW : GL_CCW);
            zvStatePolygonMode(GL_FRONT_AND_BACK, c == a ? GL_LINE : GL_POINT);
            zvStatePolygonOffset(GLfloat(k), GLfloat(-k));
            pattern[0] = static_cast<GLubyte>(k);
            zvStatePolygonStipple(pattern);
            zvStateGetPolygonStipple(readBack);
            zvStatePointSize(GLfloat(k));
            zvStatePointParameterfARB(GL_POINT_SIZE_MIN_ARB, GLfloat(k));
            const GLint att[3] = {k, 0, k};
            zvStatePointParameteriv(GL_POINT_DISTANCE_ATTENUATION_ARB, att);
            c->point.coordReplacement[k] = GL_TRUE;
            zvStateMark(stateBits->point.coordReplacement[k], stateBits->point.dirty, c);
        }
        zvStateSwitchContext(a, b);
        zvStateSwitchContext(b, a);
        zvStateDiffContext(a, b);
    };
    EXPECT_EQ(0, allocationsOver(setAndSwitch, 20));
    // b set its values last: the switch back to a carries the stipple.
    EXPECT_EQ(uint64_t(20), rec.count(ZV_SLOT_PolygonStipple));
    EXPECT_EQ(uint64_t(20), rec.count(ZV_SLOT_TexEnviv));
    zvtestFreeCopies(&diffTable);
}

// The fog, hint, multisample and list-base setters and their switches.
TEST_F(NoAllocation, FogHintMultisampleAndListBaseAllocateNothing)
{
    ZV_SKIP_WITHOUT_COUNTING();
    ZVDispatchTable diffTable = Recorder::table();
    zvStateDiffAPI(&diffTable);
    ZVContext *a = zvStateGetCurrent();
    ZVContext *b = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
    int round = 0;
    auto setAndSwitch = [&] {
        const GLfloat color[4] = {0.5f, 0.25f, 0.125f, float(round & 1)};
        const GLint index[1] = {round};
        zvStateFogfv(GL_FOG_COLOR, color);
        zvStateFogiv(GL_FOG_INDEX, index);
        zvStateFogf(GL_FOG_DENSITY, float(round));
        zvStateFogi(GL_FOG_MODE, round & 1 ? GL_LINEAR : GL_EXP2);
        zvStateFogf(GL_FOG_COLOR, 1.0f);  // refused
        zvStateHint(GL_FOG_HINT, round & 1 ? GL_NICEST : GL_FASTEST);
        zvStateSampleCoverageARB(0.5f, GLboolean(round & 1));
        zvStateListBase(GLuint(round));
        zvStateNewList(3, GL_COMPILE);
        zvStateEndList();
        zvStateIsList(3);
        zvStateGetError();
        zvStateSwitchContext(a, b);
        zvStateSwitchContext(b, a);
        round++;
    };
    // A texture's levels are made at its first definition: each of the two
    // textures is defined once before the count.
    setAndSwitch();
    EXPECT_EQ(0, allocationsOver(setAndSwitch, 20));
    EXPECT_EQ(20u, rec.count(ZV_SLOT_Fogfv) / 2);
    zvStateDestroyContext(b);
    zvtestFreeCopies(&diffTable);
}

// The pixel, evaluator and register-combiner setters (but Map1 and Map2,
// which copy the control points by design) and a switch between contexts
// that differ in all three groups.
TEST(NoAllocationGroups, PixelEvaluatorCombinerSettersAndSwitch)
{
    ZV_SKIP_WITHOUT_COUNTING();
    zvStateInit();
    ZVDispatchTable table = Recorder::table();
    zvStateDiffAPI(&table);
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    for (ZVContext *c : {a, b})
        c->extensions.NV_register_combiners = GL_TRUE;
    const GLfloat ramp[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    const GLfloat points[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    zvStateSetCurrent(b);
    zvStateMap1f(GL_MAP1_VERTEX_4, 0, 1, 4, 2, points);
    zvStateMap2f(GL_MAP2_INDEX, 0, 1, 1, 2, 0, 1, 2, 4, points);
    Recorder rec;
    rec.setCountingOnly(true);
    AllocationCount count;
    zvStateSetCurrent(a);
    zvStatePixelTransferf(GL_RED_SCALE, 2.0f);
    zvStatePixelTransferi(GL_INDEX_OFFSET, 3);
    zvStatePixelZoom(2.0f, 3.0f);
    zvStatePixelMapfv(GL_PIXEL_MAP_I_TO_R, 4, ramp);
    const GLushort us[2] = {1, 2};
    zvStatePixelMapusv(GL_PIXEL_MAP_S_TO_S, 2, us);
    GLfloat out[256];
    zvStateGetPixelMapfv(GL_PIXEL_MAP_I_TO_R, out);
    zvStateMapGrid2f(4, 0, 1, 4, 0, 1);
    zvStateGetMapfv(GL_MAP2_INDEX, GL_COEFF, out);
    zvStateCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, ramp);
    zvStateCombinerInputNV(GL_COMBINER0_NV + 2, GL_RGB, GL_VARIABLE_C_NV, GL_SPARE1_NV, GL_UNSIGNED_IDENTITY_NV,
                           GL_RGB);
    zvStateCombinerStageParameterfvNV(GL_COMBINER0_NV + 5, GL_CONSTANT_COLOR1_NV, ramp);
    for (int i = 0; i < 3; i++) {
        zvStateSwitchContext(a, b);
        zvStateSwitchContext(b, a);
    }
    EXPECT_EQ(0, count.value());
    EXPECT_LT(20u, rec.totalCount());  // the switches sent the differences
    rec.setCountingOnly(false);
    zvStateDestroy();
    zvtestFreeCopies(&table);
}

// The texture setters on existing objects (binds of records already made,
// parameters, environment, coordinate generation, image descriptions,
// proxies) and the diff and switch between two contexts that differ in them.
TEST_F(NoAllocation, TextureSettersDiffAndSwitchAllocateNothing)
{
    ZV_SKIP_WITHOUT_COUNTING();
    ZVDispatchTable diffTable = Recorder::table();
    zvStateDiffAPI(&diffTable);
    ZVContext *a = zvStateGetCurrent();
    ZVContext *b = zvStateCreateContext(nullptr, VISUAL_RGB, a);
    ZVContext *mirror = zvStateCreateContext(nullptr, VISUAL_RGB, a);
    for (GLuint name : {1u, 2u}) {
        zvStateBindTexture(GL_TEXTURE_2D, name);
        zvStateTextureGet(GL_TEXTURE_2D, name)->hwid = 10 + name;
    }
    a->texture.unit[1].enable2D = GL_TRUE;
    int round = 0;
    auto setAndSwitch = [&] {
        const GLfloat plane[4] = {1.0f, float(round), 0.0f, 1.0f};
        zvStateActiveTextureARB(GL_TEXTURE0_ARB + GLenum(round & 1));
        zvStateBindTexture(GL_TEXTURE_2D, 1 + GLuint(round & 1));
        zvStateTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, round & 1 ? GL_LINEAR : GL_NEAREST);
        zvStateTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, plane);
        zvStateTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, round & 1 ? GL_DECAL : GL_ADD);
        zvStateTexGenfv(GL_S, GL_EYE_PLANE, plane);
        zvStateTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        zvStateTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8 << (round & 1), 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        zvStateTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        zvStateTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGBA8, 3, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);  // refused
        zvStateTexGenf(GL_S, GL_OBJECT_PLANE, 1.0f);                                                     // refused
        GLint v[4];
        zvStateGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, v);
        zvStateGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, v);
        zvStateGetError();
        zvStateSwitchContext(a, b);
        zvStateSwitchContext(b, a);
        zvStateDiffContext(mirror, a);
        round++;
    };
    // A texture's levels are made at its first definition: each of the two
    // textures is defined once before the count.
    setAndSwitch();
    EXPECT_EQ(0, allocationsOver(setAndSwitch, 20));
    EXPECT_LT(0u, rec.count(ZV_SLOT_TexImage2D));
    EXPECT_LT(0u, rec.count(ZV_SLOT_BindTexture));
    zvStateDestroyContext(mirror);
    zvStateDestroyContext(b);
    zvtestFreeCopies(&diffTable);
}

// The program parameter setters and getters, binds of existing programs,
// named parameters already made, matrix tracking, the query calls on an
// existing query, and switches between contexts whose programs differ,
// with a diff between them. (A pending resend of every program walks the
// program table, whose walk takes a snapshot of the names.) Loading text and making
// programs and named parameters allocate by design and happen first; so does
// a context's first change to its default programs, which the diff leaves
// current in the context it updates.
TEST(NoAllocationPrograms, ParameterSettersAndSwitches)
{
    ZV_SKIP_WITHOUT_COUNTING();
    zvStateInit();
    ZVDispatchTable table = Recorder::table();
    zvStateDiffAPI(&table);
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    static const char vp[] = "!!ARBvp1.0\nEND\n";
    static const GLubyte fp[] = "!!FP1.0\nEND";
    static const GLubyte tint[] = "tint";
    for (ZVContext *c : {a, b}) {
        zvStateSetCurrent(c);
        zvStateProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, 0, 0, 0, 0);
        zvStateProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, 0, 0, 0, 0);
        zvStateBindProgramARB(GL_VERTEX_PROGRAM_ARB, c == a ? 5 : 6);
        zvStateProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(sizeof vp - 1), vp);
        zvStateLoadProgramNV(GL_FRAGMENT_PROGRAM_NV, 7, GLsizei(sizeof fp - 1), fp);
        zvStateBindProgramNV(GL_FRAGMENT_PROGRAM_NV, 7);
        zvStateProgramNamedParameter4fNV(7, 4, tint, 0, 0, 0, 0);
        zvStateBeginQueryARB(GL_SAMPLES_PASSED_ARB, 3);
        zvStateEndQueryARB(GL_SAMPLES_PASSED_ARB);
        c->program.vertexProgramEnabled = GL_TRUE;
        c->program.fragmentProgramNVEnabled = c == a;
        zvStateMark(stateBits->program.vertexEnableBit, stateBits->program.dirty, c);
        zvStateMark(stateBits->program.fragmentEnableBit, stateBits->program.dirty, c);
    }
    Recorder rec;
    rec.setCountingOnly(true);
    AllocationCount count;
    const GLfloat v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const GLdouble d[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    GLfloat out[4];
    GLdouble dout[4];
    GLint iout[4];
    GLuint uout = 0;
    for (int round = 0; round < 3; round++) {
        ZVContext *c = round & 1 ? b : a;
        zvStateSetCurrent(c);
        zvStateProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 1, float(round), 0, 0, 1);
        zvStateProgramEnvParameter4dvARB(GL_FRAGMENT_PROGRAM_ARB, 2, d);
        zvStateProgramParameter4fvNV(GL_VERTEX_PROGRAM_NV, 3, v);
        zvStateProgramParameters4dvNV(GL_VERTEX_PROGRAM_NV, 10, 2, d);
        zvStateProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, 4, v);
        zvStateProgramLocalParameter4dARB(GL_FRAGMENT_PROGRAM_NV, 1, 1, 2, 3, float(round));
        zvStateProgramNamedParameter4dvNV(7, 4, tint, d);
        zvStateTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 4 * round, GL_MODELVIEW, GL_INVERSE_NV);
        zvStateProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 4096, 0, 0, 0, 0);  // refused
        zvStateBindProgramARB(GL_VERTEX_PROGRAM_ARB, c == a ? 5 : 6);
        zvStateGetProgramEnvParameterdvARB(GL_VERTEX_PROGRAM_ARB, 1, dout);
        zvStateGetProgramLocalParameterfvARB(GL_VERTEX_PROGRAM_ARB, 4, out);
        zvStateGetProgramNamedParameterfvNV(7, 4, tint, out);
        zvStateGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_LENGTH_ARB, iout);
        zvStateGetTrackMatrixivNV(GL_VERTEX_PROGRAM_NV, 0, GL_TRACK_MATRIX_NV, iout);
        zvStateBeginQueryARB(GL_SAMPLES_PASSED_ARB, 3);
        zvStateEndQueryARB(GL_SAMPLES_PASSED_ARB);
        zvStateGetQueryObjectuivARB(3, GL_QUERY_RESULT_ARB, &uout);
        zvStateGetError();
        zvStateSwitchContext(a, b);
        zvStateSwitchContext(b, a);
        zvStateDiffContext(b, a);  // the diff sends the named parameters
    }
    EXPECT_EQ(0, count.value());
    EXPECT_LT(20u, rec.count(ZV_SLOT_ProgramEnvParameter4fvARB) + rec.count(ZV_SLOT_ProgramParameter4fvNV));
    EXPECT_LT(0u, rec.count(ZV_SLOT_ProgramNamedParameter4fvNV));
    rec.setCountingOnly(false);
    zvStateDestroy();
    zvtestFreeCopies(&table);
}

// Framebuffer objects: binding records that exist, attaching, storage,
// status and queries, and switches between different bindings.
TEST(NoAllocationFramebuffer, SettersQueriesAndSwitch)
{
    zvStateInit();
    ZVDispatchTable table = Recorder::table();
    zvStateDiffAPI(&table);
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, a);
    zvStateSetCurrent(a);
    GLuint fbs[2], rbs[2];
    zvStateGenFramebuffersEXT(2, fbs);
    zvStateGenRenderbuffersEXT(2, rbs);
    for (int i = 0; i < 2; i++) {  // the records are made at the first bind
        zvStateBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbs[i]);
        zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rbs[i]);
    }
    zvStateSetCurrent(b);
    zvStateBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, fbs[0]);
    Recorder rec;
    rec.setCountingOnly(true);
    AllocationCount count;
    zvStateSetCurrent(a);
    zvStateBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, fbs[0]);
    zvStateBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, fbs[1]);
    zvStateBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rbs[0]);
    zvStateRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, 64, 64);
    zvStateFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, rbs[0]);
    zvStateFramebufferRenderbufferEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, rbs[1]);
    zvStateFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_TEXTURE_2D, 0, 0);
    zvStateSetFramebufferStatus(GL_FRAMEBUFFER_EXT, GL_FRAMEBUFFER_COMPLETE_EXT);
    zvStateCheckFramebufferStatusEXT(GL_READ_FRAMEBUFFER_EXT);
    GLint v = 0;
    zvStateGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT, &v);
    zvStateGetFramebufferAttachmentParameterivEXT(GL_READ_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &v);
    zvStateDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    zvStateIsFramebufferEXT(fbs[1]);
    for (int i = 0; i < 3; i++) {
        zvStateSwitchContext(a, b);
        zvStateSwitchContext(b, a);
    }
    zvStateFramebufferObjectDisableHW(a, 0, 0);
    zvStateFramebufferObjectReenableHW(b, a, 0, 0);
    EXPECT_EQ(0, count.value());
    EXPECT_LT(20u, rec.totalCount());  // the switches sent the bindings
    rec.setCountingOnly(false);
    zvStateDestroy();
    zvtestFreeCopies(&table);
}

TEST(NoAllocationFBImage, CaptureRestoreAndQueryWithoutMaps)
{
    ZV_SKIP_WITHOUT_COUNTING();
    zvStateInit();
    ZVDispatchTable table = Recorder::table();
    zvStateDiffAPI(&table);
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(a);
    GLubyte pixels[64];
    alignas(ZVFBImage) unsigned char bytes[zvFBImageBytes(2)] = {};
    auto *image = reinterpret_cast<ZVFBImage *>(bytes);
    image->version = 48;
    image->count = 2;
    const GLenum formats[2] = {GL_RGBA, GL_DEPTH_STENCIL_EXT};
    for (int i = 0; i < 2; i++) {
        ZVFBImageElement &e = zvFBImageElements(image)[i];
        e.width = e.height = 2;
        e.format = formats[i];
        e.type = GL_UNSIGNED_BYTE;
        e.data = pixels;
    }
    Recorder rec;
    rec.setCountingOnly(true);
    AllocationCount count;
    zvStatePixelTransferf(GL_DEPTH_SCALE, 2.0f);
    zvStateLineWidth(2.0f);
    for (int i = 0; i < 3; i++) {
        zvStateAcquireFBImage(a, image);
        zvStateApplyFBImage(a, image);
        zvStateQueryHWState(0, 0);  // no evaluator map enabled: no control points to hold
    }
    EXPECT_EQ(0, count.value());
    EXPECT_LT(60u, rec.totalCount());
    rec.setCountingOnly(false);
    zvStateDestroy();
    zvtestFreeCopies(&table);
}

// GLSL objects: selection, the flags, a binding of a name already bound, an
// attachment already there, the location and type lookups, and switches
// that select programs (re-creation and links copy by design).
TEST(NoAllocationGLSL, SelectionLookupsAndSwitch)
{
    ZV_SKIP_WITHOUT_COUNTING();
    zvStateInit();
    ZVDispatchTable table = Recorder::table();
    zvStateDiffAPI(&table);
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(b);
    zvStateCreateProgram(20);
    zvStateLinkProgram(20);
    zvStateUseProgram(20);
    zvStateSetCurrent(a);
    zvStateCreateShader(1, GL_VERTEX_SHADER);
    zvStateCreateProgram(10);
    zvStateAttachShader(10, 1);
    zvStateBindAttribLocation(10, 3, "col");
    zvStateLinkProgram(10);
    const unsigned char cache[] = {1, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 'c', 'o', 'l'};
    zvStateGLSLProgramCacheUniforms(10, sizeof cache, cache);
    zvStateGLSLProgramCacheAttribs(10, sizeof cache, cache);
    Recorder rec;
    rec.setCountingOnly(true);
    AllocationCount count;
    GLint sum = 0;
    for (int round = 0; round < 20; round++) {
        zvStateUseProgram(round & 1 ? 10 : 0);
        zvStateCompileShader(1);
        zvStateValidateProgram(10);
        zvStateAttachShader(10, 1);
        zvStateBindAttribLocation(10, GLuint(round % 16), "col");
        sum += zvStateGetUniformLocation(10, "col") + zvStateGetAttribLocation(10, "col");
        sum += zvStateIsProgramUniformsCached(10) + zvStateIsProgramAttribsCached(10);
        sum += zvStateGetUniformSize(GL_FLOAT_MAT3) + zvStateIsIntUniform(GL_BOOL_VEC2);
        sum += GLint(zvStateGetShaderHWID(1) + zvStateGetProgramHWID(10));
        zvStateSwitchContext(a, b);
        zvStateSwitchContext(b, a);
    }
    EXPECT_EQ(0, count.value());
    EXPECT_EQ(20 * (7 + 7 + 2 + 12 + 1 + 11), sum);
    EXPECT_EQ(40u, rec.count(ZV_SLOT_UseProgram));
    rec.setCountingOnly(false);
    zvStateDestroy();
    zvtestFreeCopies(&table);
}

// The attribute stack: once a slot's kept arrays exist, pushes without the
// evaluator row (which copies control points by design) allocate nothing,
// nor does any pop (the evaluator's copies are handed back), nor a switch.
TEST(NoAllocationAttrib, PushesPopsAndSwitch)
{
    ZV_SKIP_WITHOUT_COUNTING();
    zvStateInit();
    ZVDispatchTable table = Recorder::table();
    zvStateDiffAPI(&table);
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(a);
    const GLbitfield mask = GL_ALL_ATTRIB_BITS & ~GLbitfield(GL_EVAL_BIT);
    zvStatePushAttrib(mask);
    zvStatePushAttrib(mask);
    zvStatePopAttrib();
    zvStatePopAttrib();
    zvStatePushAttrib(GL_EVAL_BIT);
    Recorder rec;
    rec.setCountingOnly(true);
    {
        AllocationCount count;
        for (int r = 0; r < 10; r++) {
            zvStatePushAttrib(mask);
            zvStateLineWidth(GLfloat(r + 2));
            zvStatePushAttrib(mask);
            zvStateLineWidth(GLfloat(r + 3));
            zvStatePopAttrib();
            zvStatePopAttrib();
        }
        zvStatePopAttrib();
        for (int i = 0; i < 3; i++) {
            zvStateSwitchContext(a, b);
            zvStateSwitchContext(b, a);
        }
        EXPECT_EQ(0, count.value());
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    rec.setCountingOnly(false);
    zvStateDestroy();
    zvtestFreeCopies(&table);
}
