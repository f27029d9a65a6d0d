// The array stage in front of Mesa. Every scene is drawn twice into the
// same Mesa context: once through the stage, which turns the vertex arrays
// into immediate-mode calls, and once with Mesa's own vertex arrays, set up
// with the same calls directly on Mesa. The two images must agree.
#include "copy_list.h"
#include "loader_emulation.h"
#include "mesa_gl.h"
#include "scene.h"

#include "../../array/arrayspu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 32;
constexpr int kUnits = 8;

// ---------------------------------------------------------------------------
// Scenes.

enum Kind : uint8_t { VERTEX, COLOR, NORMAL, SECONDARY, FOG, TEXCOORD, EDGE, ATTRIB };

// The client-state cap of each kind; generic attributes have none.
constexpr GLenum kArrayCap[] = {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY, GL_SECONDARY_COLOR_ARRAY_EXT,
                                GL_FOG_COORDINATE_ARRAY_EXT, GL_TEXTURE_COORD_ARRAY, GL_EDGE_FLAG_ARRAY, 0};

struct SceneArray {
    Kind kind;
    GLint size;
    GLenum type;
    GLuint unit = 0;      // texture unit or generic attribute index
    bool client = false;  // stays a client array when the others go into a buffer
};

enum class Layout {
    Separate,     // one tightly packed client array each, stride 0
    Interleaved,  // one client block of records with a gap after each
    Buffer,       // the records in an array buffer, from a non-zero offset
};

enum class Draw { Arrays, Elements, RangeElements, MultiArrays, MultiElements };

struct Scene {
    std::string name;
    std::vector<SceneArray> arrays;
    // Largest per-channel difference allowed: non-zero only where an array
    // holds normalised integers that Mesa's array path and its
    // immediate-mode calls convert to float differently (see the cases).
    int tolerance = 0;
    Layout layout = Layout::Separate;
    Draw draw = Draw::Arrays;
    GLenum indexType = GL_UNSIGNED_SHORT;
    bool indicesInBuffer = false;
    GLenum mode = GL_TRIANGLES;
    // Generic attribute the vertex program passes on as the colour; 0 runs
    // without a program.
    GLuint programColor = 0;
};

SceneArray V(GLint size, GLenum type) { return {VERTEX, size, type}; }
SceneArray C(GLint size, GLenum type) { return {COLOR, size, type}; }
SceneArray N(GLenum type) { return {NORMAL, 3, type}; }
SceneArray S(GLenum type) { return {SECONDARY, 3, type}; }
SceneArray F(GLenum type) { return {FOG, 1, type}; }
SceneArray T(GLuint unit, GLint size, GLenum type) { return {TEXCOORD, size, type, unit}; }
SceneArray E() { return {EDGE, 1, GL_UNSIGNED_BYTE}; }
SceneArray A(GLuint index, GLint size, GLenum type) { return {ATTRIB, size, type, index}; }
SceneArray clientArray(SceneArray a)
{
    a.client = true;
    return a;
}

const SceneArray V3F = V(3, GL_FLOAT);
const SceneArray C4F = C(4, GL_FLOAT);

struct TypeInfo {
    GLenum type;
    const char *name;
    size_t bytes;
    double scale;  // of a normalised value; 0 for floating-point types
    // Tolerance of colour and secondary-colour arrays of the type: Mesa's
    // array path and its Color/SecondaryColor calls round byte, unsigned
    // byte, short and unsigned int components differently by one unit.
    int colourTolerance;
};

constexpr TypeInfo kTypes[] = {
    {GL_BYTE, "byte", 1, 127.0, 1},
    {GL_UNSIGNED_BYTE, "ubyte", 1, 255.0, 1},
    {GL_SHORT, "short", 2, 32767.0, 1},
    {GL_UNSIGNED_SHORT, "ushort", 2, 65535.0, 0},
    {GL_INT, "int", 4, 2147483647.0, 0},
    {GL_UNSIGNED_INT, "uint", 4, 4294967295.0, 1},
    {GL_FLOAT, "float", 4, 0, 0},
    {GL_DOUBLE, "double", 8, 0, 0},
};

const TypeInfo &typeInfo(GLenum type)
{
    for (const TypeInfo &t : kTypes)
        if (t.type == type)
            return t;
    ADD_FAILURE() << "no type 0x" << std::hex << type;
    return kTypes[0];
}

bool isFloatType(GLenum type) { return type == GL_FLOAT || type == GL_DOUBLE; }

// Stores f as one component of `type`: normalised integers scaled from
// [-1, 1], other integers as they are (the scenes give them whole values).
void store(GLenum type, bool normalised, double f, uint8_t *dst)
{
    const TypeInfo &t = typeInfo(type);
    double v = normalised && t.scale != 0 ? std::round(f * t.scale) : f;
    auto put = [dst](auto x) { std::memcpy(dst, &x, sizeof x); };
    switch (type) {
    case GL_BYTE: put(GLbyte(v)); break;
    case GL_UNSIGNED_BYTE: put(GLubyte(v)); break;
    case GL_SHORT: put(GLshort(v)); break;
    case GL_UNSIGNED_SHORT: put(GLushort(v)); break;
    case GL_INT: put(GLint(v)); break;
    case GL_UNSIGNED_INT: put(GLuint(v)); break;
    case GL_FLOAT: put(GLfloat(v)); break;
    default: put(GLdouble(v)); break;
    }
}

// The geometry: a 4x4 grid of points and 18 counter-clockwise triangles
// over it. Arrays draws give every triangle corner a vertex of its own,
// element draws index the 16 grid points.
constexpr float kGridX[4] = {-8, -3, 2, 8};
constexpr float kGridY[4] = {-8, -2, 3, 8};
constexpr int kTriangleVertices = 54;

std::vector<GLuint> triangleIndices()
{
    std::vector<GLuint> idx;
    for (GLuint j = 0; j < 3; j++)
        for (GLuint i = 0; i < 3; i++) {
            GLuint a = j * 4 + i, b = a + 1, c = a + 5, d = a + 4;
            idx.insert(idx.end(), {a, b, c, a, c, d});
        }
    return idx;
}

bool drawsElements(const Scene &s)
{
    return s.draw == Draw::Elements || s.draw == Draw::RangeElements || s.draw == Draw::MultiElements;
}

int vertexCount(const Scene &s) { return drawsElements(s) ? 16 : kTriangleVertices; }

// Component c of vertex v's position in an array of `size` components:
// grid x and y, a whole z in [-4, 4], and w of 1 or 2 with x, y, z scaled
// by it.
double position(const Scene &s, int size, int v, int c)
{
    static const std::vector<GLuint> idx = triangleIndices();
    int p = drawsElements(s) ? v : int(idx[size_t(v)]);
    double w = size == 4 ? 1 + v % 2 : 1;
    double xyz[3] = {kGridX[p % 4], kGridY[p / 4], double((v * 7) % 9 - 4)};
    return c == 3 ? w : xyz[c] * w;
}

// The value of component c of vertex v of an array.
double value(const Scene &s, const SceneArray &a, int v, int c)
{
    switch (a.kind) {
    case VERTEX: return position(s, a.size, v, c);
    case COLOR:
    case SECONDARY: return double((v * 37 + c * 71 + a.kind * 13) % 101) / 100.0;
    case NORMAL: return c == 2 ? 0.3 + double((v * 17) % 8) / 10.0 : double((v * 53 + c * 29) % 201 - 100) / 100.0;
    case FOG: return double((v * 41) % 101) / 100.0;
    case EDGE: return v % 4 != 1;
    case TEXCOORD: {
        double q = a.size == 4 ? 1 + v % 2 : 1;
        if (c == 3)
            return q;
        int k = (v * 5 + c * 3 + int(a.unit)) % 16;
        return (isFloatType(a.type) ? k * 0.25 : k % 4) * q;
    }
    case ATTRIB:
        if (a.unit == 0)
            return position(s, a.size, v, c);
        return isFloatType(a.type) ? ((v * 3 + c * 5) % 17) * 0.5 : (v * 3 + c * 5) % 9;
    }
    return 0;
}

bool normalised(Kind k) { return k == COLOR || k == SECONDARY || k == NORMAL; }

size_t elementBytes(const SceneArray &a) { return size_t(a.size) * typeInfo(a.type).bytes; }

size_t alignUp(size_t n, size_t a) { return (n + a - 1) / a * a; }

constexpr size_t kBufferOffset = 24;
constexpr size_t kRecordGap = 8;

// A scene's vertex data, placed by its layout.
struct VertexData {
    std::vector<uint8_t> client;  // client arrays
    std::vector<uint8_t> buffer;  // the array buffer's contents
    std::vector<size_t> offset;   // per array: element 0 in client or buffer
    std::vector<GLsizei> stride;  // per array, as given to the pointer call
    std::vector<bool> inBuffer;
};

VertexData buildVertexData(const Scene &s)
{
    const size_t n = s.arrays.size();
    const int count = vertexCount(s);
    VertexData d;
    d.offset.resize(n);
    d.stride.resize(n);
    d.inBuffer.resize(n);
    std::vector<size_t> step(n);

    // Interleaved fields first, each aligned to its component size.
    std::vector<bool> interleaved(n);
    size_t record = 0;
    for (size_t i = 0; i < n; i++) {
        const SceneArray &a = s.arrays[i];
        interleaved[i] = s.layout != Layout::Separate && !(s.layout == Layout::Buffer && a.client);
        if (!interleaved[i])
            continue;
        record = alignUp(record, typeInfo(a.type).bytes);
        d.offset[i] = record;
        record += elementBytes(a);
    }
    record = alignUp(record, 8) + kRecordGap;
    size_t clientSize = 0;
    if (record > kRecordGap) {
        size_t base = s.layout == Layout::Buffer ? kBufferOffset : 0;
        (s.layout == Layout::Buffer ? d.buffer : d.client).resize(base + size_t(count) * record, 0xA5);
        if (s.layout != Layout::Buffer)
            clientSize = d.client.size();
        for (size_t i = 0; i < n; i++)
            if (interleaved[i]) {
                d.offset[i] += base;
                d.stride[i] = GLsizei(record);
                step[i] = record;
                d.inBuffer[i] = s.layout == Layout::Buffer;
            }
    }
    for (size_t i = 0; i < n; i++)
        if (!interleaved[i]) {
            d.offset[i] = alignUp(clientSize, 8);
            step[i] = elementBytes(s.arrays[i]);
            clientSize = d.offset[i] + step[i] * size_t(count);
        }
    d.client.resize(clientSize, 0xA5);

    for (size_t i = 0; i < n; i++) {
        const SceneArray &a = s.arrays[i];
        uint8_t *base = (d.inBuffer[i] ? d.buffer : d.client).data() + d.offset[i];
        for (int v = 0; v < count; v++)
            for (int c = 0; c < a.size; c++)
                store(a.type, normalised(a.kind), value(s, a, v, c),
                      base + size_t(v) * step[i] + size_t(c) * typeInfo(a.type).bytes);
    }
    return d;
}

// The indices of element draws, as bytes of the scene's index type.
struct IndexData {
    std::vector<uint8_t> bytes;  // client indices, or the element buffer's contents
    size_t start = 0;            // where the indices begin in `bytes`
    size_t indexBytes = 0;
};

constexpr size_t kIndexOffset = 12;

IndexData buildIndexData(const Scene &s)
{
    IndexData ix;
    ix.indexBytes = typeInfo(s.indexType).bytes;
    // In a buffer the indices follow some bytes that are no valid indices.
    ix.start = s.indicesInBuffer ? kIndexOffset : 0;
    ix.bytes.assign(ix.start, 0xFF);
    for (GLuint i : triangleIndices()) {
        uint8_t b[4];
        store(s.indexType, false, i, b);
        ix.bytes.insert(ix.bytes.end(), b, b + ix.indexBytes);
    }
    return ix;
}

// The pieces of the multi-draws: a first (vertex or index) and a count.
constexpr GLint kMultiFirst[3] = {0, 21, 36};
constexpr GLsizei kMultiCount[3] = {15, 9, 18};

// Passes on attribute 0 as the position and attribute K, scaled by 1/8,
// as the colour.
constexpr const char *kProgram =
    "!!ARBvp1.0\n"
    "ATTRIB pos = vertex.attrib[0];\n"
    "ATTRIB col = vertex.attrib[%u];\n"
    "PARAM mvp[4] = { state.matrix.mvp };\n"
    "PARAM scale = { 0.125, 0.125, 0.125, 0.125 };\n"
    "DP4 result.position.x, mvp[0], pos;\n"
    "DP4 result.position.y, mvp[1], pos;\n"
    "DP4 result.position.z, mvp[2], pos;\n"
    "DP4 result.position.w, mvp[3], pos;\n"
    "MUL result.color, col, scale;\n"
    "END\n";

bool uses(const Scene &s, Kind k)
{
    for (const SceneArray &a : s.arrays)
        if (a.kind == k)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// The fixture: Mesa behind a counting table as the next stage, the stage
// loaded in front of it with one context created and made current through
// it, and a texture per unit.

using MultiDrawArrays = void (*)(GLenum, const GLint *, const GLsizei *, GLsizei);
using MultiDrawElements = void (*)(GLenum, const GLsizei *, GLenum, const void *const *, GLsizei);

class ArrayStageGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok()) << gl.error();
        gl.fillDispatch(&mesa);
        zvtest::supplyContextCalls(&mesa, &gl);
        counting.wrap(&mesa);
        ASSERT_TRUE(loadStage(&stage, SPULoad, counting.table()));
        stageGL = &array_spu.self;
        GLint ctx = stageGL->CreateContext(nullptr, VISUAL_RGB | VISUAL_ALPHA | VISUAL_DEPTH, 0);
        ASSERT_NE(0, ctx);
        stageGL->MakeCurrent(0, 0, ctx);
        ASSERT_NE(nullptr, zvStateGetCurrent());
        ASSERT_NE(array_spu.defaultCtx, zvStateGetCurrent());
        multiDrawArrays = reinterpret_cast<MultiDrawArrays>(MesaGL::proc("glMultiDrawArrays"));
        multiDrawElements = reinterpret_cast<MultiDrawElements>(MesaGL::proc("glMultiDrawElements"));
        makeTextures();
        ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    }
    void TearDown() override
    {
        mesa.DeleteTextures(kUnits, textures);
        zvStateDestroy();
        for (ZVDispatchTable *t : {&mesa, counting.table(), &stage.child.dispatch_table, &stage.super.dispatch_table,
                                   &stage.self.dispatch_table, &array_spu.self, &array_spu.child, &array_spu.super})
            zvtestFreeCopies(t);
    }

    // A 4x4 RGBA texture per unit, each with a pattern of its own.
    void makeTextures()
    {
        mesa.GenTextures(kUnits, textures);
        for (int u = 0; u < kUnits; u++) {
            GLubyte texels[4 * 4 * 4];
            for (int i = 0; i < 16; i++)
                for (int c = 0; c < 4; c++)
                    texels[i * 4 + c] = GLubyte(((i * 7 + c * 5 + u * 3) % 8) * 32 + 31);
            mesa.BindTexture(GL_TEXTURE_2D, textures[u]);
            mesa.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            mesa.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            mesa.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            mesa.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            mesa.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        }
        mesa.BindTexture(GL_TEXTURE_2D, 0);
    }

    // The fixed-function state a scene's arrays need to show, set through
    // the pass's table.
    void enableState(const ZVDispatchTable &t, const Scene &s, GLuint *program)
    {
        if (uses(s, NORMAL)) {
            static const GLfloat dir[4] = {0.3f, 0.4f, 1.0f, 0.0f};
            static const GLfloat diffuse[4] = {1.0f, 0.9f, 0.8f, 1.0f};
            static const GLfloat white[4] = {1, 1, 1, 1};
            static const GLfloat specular[4] = {0.6f, 0.6f, 0.6f, 1.0f};
            t.Enable(GL_LIGHTING);
            t.Enable(GL_LIGHT0);
            t.Lightfv(GL_LIGHT0, GL_POSITION, dir);
            t.Lightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
            t.Lightfv(GL_LIGHT0, GL_SPECULAR, white);
            t.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
            t.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, 20.0f);
            if (uses(s, COLOR)) {
                t.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
                t.Enable(GL_COLOR_MATERIAL);
            }
        }
        if (uses(s, SECONDARY)) {
            t.Enable(GL_COLOR_SUM_EXT);
            t.Color3f(0.25f, 0.2f, 0.15f);
        }
        if (uses(s, FOG)) {
            static const GLfloat fogColor[4] = {0.2f, 0.6f, 0.9f, 1.0f};
            t.Enable(GL_FOG);
            t.Fogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
            t.Fogi(GL_FOG_MODE, GL_LINEAR);
            t.Fogf(GL_FOG_START, 0.0f);
            t.Fogf(GL_FOG_END, 1.0f);
            t.Fogfv(GL_FOG_COLOR, fogColor);
        }
        for (const SceneArray &a : s.arrays)
            if (a.kind == TEXCOORD) {
                t.ActiveTextureARB(GL_TEXTURE0_ARB + a.unit);
                t.Enable(GL_TEXTURE_2D);
                t.BindTexture(GL_TEXTURE_2D, textures[a.unit]);
                t.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            }
        t.ActiveTextureARB(GL_TEXTURE0_ARB);
        if (uses(s, EDGE))
            t.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        if (s.programColor) {
            char text[1024];
            int len = std::snprintf(text, sizeof text, kProgram, s.programColor);
            t.GenProgramsARB(1, program);
            t.BindProgramARB(GL_VERTEX_PROGRAM_ARB, *program);
            t.ProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, len, text);
            GLint errorAt = 0;
            t.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorAt);
            EXPECT_EQ(-1, errorAt);
            t.Enable(GL_VERTEX_PROGRAM_ARB);
        }
    }

    // Pointer and enable calls of one array through the pass's table.
    static void setArray(const ZVDispatchTable &t, const SceneArray &a, GLsizei stride, const void *p)
    {
        if (a.kind == TEXCOORD)
            t.ClientActiveTextureARB(GL_TEXTURE0_ARB + a.unit);
        switch (a.kind) {
        case VERTEX: t.VertexPointer(a.size, a.type, stride, p); break;
        case COLOR: t.ColorPointer(a.size, a.type, stride, p); break;
        case NORMAL: t.NormalPointer(a.type, stride, p); break;
        case SECONDARY: t.SecondaryColorPointerEXT(a.size, a.type, stride, p); break;
        case FOG: t.FogCoordPointerEXT(a.type, stride, p); break;
        case TEXCOORD: t.TexCoordPointer(a.size, a.type, stride, p); break;
        case EDGE: t.EdgeFlagPointer(stride, p); break;
        case ATTRIB:
            t.VertexAttribPointerARB(a.unit, a.size, a.type, GL_FALSE, stride, p);
            t.EnableVertexAttribArrayARB(a.unit);
            return;
        }
        t.EnableClientState(kArrayCap[a.kind]);
        if (a.kind == TEXCOORD)
            t.ClientActiveTextureARB(GL_TEXTURE0_ARB);
    }

    static void disableArrays(const ZVDispatchTable &t)
    {
        for (GLenum cap : kArrayCap)
            if (cap && cap != GL_TEXTURE_COORD_ARRAY)
                t.DisableClientState(cap);
        for (int u = kUnits - 1; u >= 0; u--) {
            t.ClientActiveTextureARB(GL_TEXTURE0_ARB + u);
            t.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        for (GLuint k = 0; k < 16; k++)
            t.DisableVertexAttribArrayARB(k);
        t.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        t.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    }

    // The scene's draw call(s); Mesa's own pass uses the core multi-draws.
    void draw(const ZVDispatchTable &t, bool throughStage, const Scene &s, const IndexData &ix, GLuint elementBuffer)
    {
        const GLvoid *indices = ix.bytes.data();
        if (drawsElements(s) && s.indicesInBuffer) {
            t.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, elementBuffer);
            t.BufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptrARB(ix.bytes.size()), ix.bytes.data(),
                            GL_STATIC_DRAW_ARB);
            indices = nullptr;
        }
        auto at = [&](size_t i) {
            return static_cast<const GLvoid *>(static_cast<const uint8_t *>(indices) + ix.start + i * ix.indexBytes);
        };
        switch (s.draw) {
        case Draw::Arrays:
            t.DrawArrays(s.mode, 0, kTriangleVertices);
            break;
        case Draw::Elements:
            t.DrawElements(s.mode, kTriangleVertices, s.indexType, at(0));
            break;
        case Draw::RangeElements:
            t.DrawRangeElements(s.mode, 0, 15, kTriangleVertices, s.indexType, at(0));
            break;
        case Draw::MultiArrays:
            (throughStage ? t.MultiDrawArraysEXT : multiDrawArrays)(s.mode, kMultiFirst, kMultiCount, 3);
            break;
        case Draw::MultiElements: {
            const GLvoid *pieces[3] = {at(size_t(kMultiFirst[0])), at(size_t(kMultiFirst[1])),
                                       at(size_t(kMultiFirst[2]))};
            (throughStage ? t.MultiDrawElementsEXT : multiDrawElements)(s.mode, kMultiCount, s.indexType, pieces, 3);
            break;
        }
        }
    }

    // One pass of a scene through `t`; the image it leaves.
    std::vector<uint8_t> render(const ZVDispatchTable &t, bool throughStage, const Scene &s, const VertexData &d,
                                const IndexData &ix)
    {
        mesa.PushAttrib(GL_ALL_ATTRIB_BITS);
        zvtest::resetCurrentAttributes(mesa, kUnits);
        mesa.ClearColor(0, 0, 0, 0);
        mesa.Clear(GL_COLOR_BUFFER_BIT);

        t.MatrixMode(GL_PROJECTION);
        t.LoadIdentity();
        t.Ortho(-8, 8, -8, 8, -8, 8);
        t.MatrixMode(GL_MODELVIEW);
        t.LoadIdentity();
        GLuint program = 0;
        enableState(t, s, &program);

        GLuint buffers[2] = {};
        t.GenBuffersARB(2, buffers);
        if (!d.buffer.empty()) {
            t.BindBufferARB(GL_ARRAY_BUFFER_ARB, buffers[0]);
            t.BufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(d.buffer.size()), d.buffer.data(), GL_STATIC_DRAW_ARB);
        }
        for (size_t i = 0; i < s.arrays.size(); i++)
            if (d.inBuffer[i])
                setArray(t, s.arrays[i], d.stride[i], reinterpret_cast<const GLvoid *>(d.offset[i]));
        t.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        for (size_t i = 0; i < s.arrays.size(); i++)
            if (!d.inBuffer[i])
                setArray(t, s.arrays[i], d.stride[i], d.client.data() + d.offset[i]);

        draw(t, throughStage, s, ix, buffers[1]);

        disableArrays(t);
        t.DeleteBuffersARB(2, buffers);
        if (program) {
            t.Disable(GL_VERTEX_PROGRAM_ARB);
            t.BindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
            t.DeleteProgramsARB(1, &program);
        }
        mesa.PopAttrib();
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError()) << (throughStage ? "through the stage" : "Mesa's arrays");
        return gl.readPixels();
    }

    // Draws the scene both ways and compares the images.
    void expectSameImage(const Scene &s)
    {
        SCOPED_TRACE(s.name);
        VertexData d = buildVertexData(s);
        IndexData ix = buildIndexData(s);

        counting.reset();
        std::vector<uint8_t> viaStage = render(*stageGL, true, s, d, ix);
        // The stage sent immediate mode only: no array draw reached Mesa.
        for (int slot : {ZV_SLOT_ArrayElement, ZV_SLOT_DrawArrays, ZV_SLOT_DrawElements, ZV_SLOT_DrawRangeElements,
                         ZV_SLOT_MultiDrawArraysEXT, ZV_SLOT_MultiDrawElementsEXT})
            EXPECT_EQ(0u, counting.count(slot)) << zvDispatchSlotName(slot);
        EXPECT_LT(0u, counting.count(ZV_SLOT_Begin));
        EXPECT_EQ(counting.count(ZV_SLOT_Begin), counting.count(ZV_SLOT_End));

        std::vector<uint8_t> viaMesa = render(mesa, false, s, d, ix);
        const int least = s.mode == GL_POINTS ? 8 : kSize * kSize / 16;
        EXPECT_LT(least, zvtest::pixelsUnlike(viaMesa, 0)) << "the scene draws next to nothing";
        zvtest::ImageDiff diff = zvtest::compareImages(viaStage, viaMesa, kSize, s.tolerance);
        EXPECT_EQ(0, diff.differing) << "largest channel difference " << diff.maxDelta << ", first at ("
                                     << diff.firstX << ", " << diff.firstY << ")";
    }

    MesaGL gl{MesaGLOptions{kSize, kSize}};
    ZVDispatchTable mesa{};
    CountingTable counting;
    LoadedStage stage;
    ZVDispatchTable *stageGL = nullptr;
    GLuint textures[kUnits] = {};
    MultiDrawArrays multiDrawArrays = nullptr;
    MultiDrawElements multiDrawElements = nullptr;
};

std::string typeName(GLenum type) { return typeInfo(type).name; }

constexpr GLenum kSIFD[] = {GL_SHORT, GL_INT, GL_FLOAT, GL_DOUBLE};

}  // namespace

TEST_F(ArrayStageGL, VertexArraysOfEverySizeAndType)
{
    for (GLint size : {2, 3, 4})
        for (GLenum type : kSIFD)
            expectSameImage({.name = "vertex " + std::to_string(size) + " " + typeName(type),
                             .arrays = {V(size, type), C4F}});
}

TEST_F(ArrayStageGL, ColourArraysOfEveryType)
{
    for (GLint size : {3, 4})
        for (const TypeInfo &t : kTypes)
            expectSameImage({.name = "colour " + std::to_string(size) + " " + t.name,
                             .arrays = {V3F, C(size, t.type)},
                             .tolerance = t.colourTolerance});
}

TEST_F(ArrayStageGL, NormalArraysUnderLighting)
{
    // Mesa's Normal3bv maps a byte b to (2b + 1) / 255, its byte normal
    // arrays to b / 127; lit with a specular term the difference shows as
    // up to three units per channel. Short normals differ by one unit.
    const struct {
        GLenum type;
        int tolerance;
    } cases[] = {{GL_BYTE, 3}, {GL_SHORT, 1}, {GL_INT, 0}, {GL_FLOAT, 0}, {GL_DOUBLE, 0}};
    for (auto [type, tolerance] : cases)
        expectSameImage({.name = "normal " + typeName(type), .arrays = {V3F, N(type)}, .tolerance = tolerance});
    // The colour array feeding the material.
    expectSameImage({.name = "normal with colour material", .arrays = {V3F, C4F, N(GL_FLOAT)}});
}

TEST_F(ArrayStageGL, SecondaryColourArraysOfEveryType)
{
    for (const TypeInfo &t : kTypes)
        expectSameImage({.name = std::string("secondary colour ") + t.name,
                         .arrays = {V3F, S(t.type)},
                         .tolerance = t.colourTolerance});
}

TEST_F(ArrayStageGL, FogCoordinateArrays)
{
    for (GLenum type : {GL_FLOAT, GL_DOUBLE})
        expectSameImage({.name = "fog coordinate " + typeName(type), .arrays = {V3F, C4F, F(type)}});
}

TEST_F(ArrayStageGL, TextureCoordinatesOnSeveralUnits)
{
    // One scene per size with the four types on four units; over the four
    // scenes every unit is used.
    for (GLuint size : {1u, 2u, 3u, 4u}) {
        Scene s{.name = "texcoords of size " + std::to_string(size), .arrays = {V3F, C4F}};
        for (GLuint t = 0; t < 4; t++)
            s.arrays.push_back(T((size - 1 + 2 * t) % kUnits, GLint(size), kSIFD[t]));
        expectSameImage(s);
    }
}

TEST_F(ArrayStageGL, EdgeFlagsInLineMode)
{
    expectSameImage({.name = "edge flags, arrays", .arrays = {V3F, C4F, E()}});
    expectSameImage({.name = "edge flags, elements", .arrays = {V3F, C4F, E()}, .draw = Draw::Elements});
}

TEST_F(ArrayStageGL, GenericAttributesUnderAVertexProgram)
{
    for (GLenum type : kSIFD) {
        const std::string name = typeName(type);
        expectSameImage(
            {.name = "attributes 0 and 6, " + name, .arrays = {A(0, 4, type), A(6, 3, type)}, .programColor = 6});
        // Attribute 3 stands in for the colour array, which is enabled too.
        expectSameImage({.name = "attributes 0 and 3, " + name,
                         .arrays = {A(0, 2, type), C(4, GL_UNSIGNED_BYTE), A(3, 4, type)},
                         .programColor = 3});
    }
    // The vertex array is enabled too, but attribute 0 is the position.
    expectSameImage({.name = "attribute 0 and the vertex array",
                     .arrays = {A(0, 3, GL_FLOAT), V(2, GL_SHORT), A(6, 4, GL_FLOAT)},
                     .programColor = 6});
}

TEST_F(ArrayStageGL, GenericAttributesOfOneAndTwoComponents)
{
    for (GLenum type : kSIFD) {
        expectSameImage({.name = "attribute 6 of size 1, " + typeName(type),
                         .arrays = {A(0, 3, GL_FLOAT), A(6, 1, type)},
                         .programColor = 6});
        expectSameImage({.name = "attribute 6 of size 2, " + typeName(type),
                         .arrays = {A(0, 3, GL_DOUBLE), A(6, 2, type)},
                         .programColor = 6});
    }
}

TEST_F(ArrayStageGL, AttributeZeroStandsForTheVertexWithoutAProgram)
{
    for (GLenum type : kSIFD)
        expectSameImage({.name = "attribute 0 " + typeName(type), .arrays = {A(0, 3, type), C4F}});
}

TEST_F(ArrayStageGL, ArraysInBufferObjectsAtOffsetsAndStrides)
{
    const Scene scenes[] = {
        {.name = "interleaved client records", .arrays = {V3F, C4F, T(0, 2, GL_FLOAT)}, .layout = Layout::Interleaved},
        {.name = "buffer: vertex, ubyte colour, texcoord",
         .arrays = {V3F, C(4, GL_UNSIGNED_BYTE), T(0, 2, GL_FLOAT)},
         .tolerance = 1,  // unsigned byte colours
         .layout = Layout::Buffer},
        {.name = "buffer: double vertex, short normal, float colour",
         .arrays = {V(3, GL_DOUBLE), N(GL_SHORT), C(3, GL_FLOAT)},
         .tolerance = 1,  // short normals
         .layout = Layout::Buffer},
        {.name = "buffer: short vertex, secondary colour, fog",
         .arrays = {V(4, GL_SHORT), S(GL_UNSIGNED_SHORT), F(GL_FLOAT)},
         .layout = Layout::Buffer},
    };
    for (const Scene &s : scenes)
        expectSameImage(s);
}

TEST_F(ArrayStageGL, BufferObjectsWithClientArraysAttributesAndIndices)
{
    const Scene scenes[] = {
        {.name = "buffer and client arrays mixed",
         .arrays = {V3F, clientArray(C4F), T(1, 2, GL_SHORT), clientArray(T(2, 3, GL_DOUBLE))},
         .layout = Layout::Buffer},
        {.name = "buffer: generic attributes",
         .arrays = {A(0, 3, GL_FLOAT), A(6, 4, GL_SHORT)},
         .layout = Layout::Buffer,
         .programColor = 6},
        {.name = "buffer: edge flags", .arrays = {V(2, GL_INT), C4F, E()}, .layout = Layout::Buffer},
        {.name = "buffer: arrays and indices",
         .arrays = {V3F, C4F, N(GL_FLOAT)},
         .layout = Layout::Buffer,
         .draw = Draw::Elements,
         .indicesInBuffer = true},
    };
    for (const Scene &s : scenes)
        expectSameImage(s);
}

TEST_F(ArrayStageGL, IndexTypesFromClientMemoryAndElementBuffers)
{
    for (bool inBuffer : {false, true})
        for (GLenum type : {GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, GL_UNSIGNED_INT})
            expectSameImage({.name = std::string(inBuffer ? "element buffer " : "client indices ") + typeName(type),
                             .arrays = {V3F, C4F},
                             .draw = Draw::Elements,
                             .indexType = type,
                             .indicesInBuffer = inBuffer});
}

TEST_F(ArrayStageGL, RangeAndMultiDraws)
{
    for (bool inBuffer : {false, true}) {
        const std::string where = inBuffer ? ", element buffer" : ", client indices";
        expectSameImage({.name = "DrawRangeElements" + where,
                         .arrays = {V3F, C4F},
                         .draw = Draw::RangeElements,
                         .indexType = GL_UNSIGNED_INT,
                         .indicesInBuffer = inBuffer});
        expectSameImage({.name = "MultiDrawElementsEXT" + where,
                         .arrays = {V3F, C4F},
                         .draw = Draw::MultiElements,
                         .indexType = GL_UNSIGNED_SHORT,
                         .indicesInBuffer = inBuffer});
    }
    expectSameImage({.name = "MultiDrawArraysEXT", .arrays = {V3F, C4F}, .draw = Draw::MultiArrays});
}

TEST_F(ArrayStageGL, PrimitiveModes)
{
    for (GLenum mode : {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS})
        expectSameImage({.name = "mode " + std::to_string(mode), .arrays = {V3F, C4F}, .mode = mode});
}
