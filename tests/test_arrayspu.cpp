// The array stage on a recording next stage: the mirrored context table,
// the forwarded calls and the conversion of array drawing.
#include "loader_emulation.h"
#include "log_capture.h"
#include "recording_table.h"

#include "../array/arrayspu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using zvtest::Recorder;
using Texts = std::vector<std::string>;

namespace {

// Loads the array stage on top of a recording table. Tests call through `gl`, the stage's own
// table, and read from `rec` what the stage passed on, so a missing entry in sent() means the
// stage kept the call to itself.
class ArraySPUTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table has to be filled before the load, which receives its address and links the
        // stage to it.
        next = Recorder::table();
        ASSERT_TRUE(loadStage(&stage, SPULoad, &next));
        gl = &array_spu.self;
        // The hook runs before the return value is read, so the value it sets belongs to the very
        // call that triggered it: the first CreateContext returns 100, the next 101. Without it
        // each creation would return 0.
        rec.setHook(ZV_SLOT_CreateContext,
                    [this](const zvtest::RecordedCall &) { rec.setReturn(ZV_SLOT_CreateContext, nextId++); });
        // Stands in for a real name generator by writing through the recorded output pointer.
        // Names count up from 5, so a request for two yields 5 and 6, and a later request
        // continues at 7.
        rec.setHook(ZV_SLOT_GenBuffersARB, [this](const zvtest::RecordedCall &c) {
            auto *out = reinterpret_cast<GLuint *>(c.args[1].asPointer());
            for (int64_t i = 0; i < c.args[0].asInt(); i++)
                out[i] = nextBuffer++;
        });
        // Drops what the load itself may have logged; the hooks set above survive, since clear()
        // empties just the log and the counts.
        rec.clear();
    }
    void TearDown() override
    {
        zvStateDestroy();
    }

    // The calls that reached the next stage since the last clear.
    Texts sent() const { return rec.texts(); }

    Recorder rec;
    ZVDispatchTable next{};
    LoadedStage stage;
    ZVDispatchTable *gl = nullptr;
    GLint nextId = 100;
    GLuint nextBuffer = 5;
};

}  // namespace

TEST_F(ArraySPUTest, NamedFunctionTableHasTheStagesEntryPoints)
{
    // The count together with the first, an inner and the last name catches an entry that was
    // added, dropped or moved across one of these positions.
    ASSERT_EQ(44u, stage.namedFunctions.size());
    EXPECT_EQ("ArrayElement", stage.namedFunctions[0]);
    EXPECT_EQ("InterleavedArrays", stage.namedFunctions[37]);
    EXPECT_EQ("OrvxDetachThread", stage.namedFunctions[43]);
    EXPECT_EQ(44, stage.ownSlots);
    EXPECT_EQ(gl->DrawArrays, &arrayspu_DrawArrays);
    EXPECT_EQ(gl->Begin, next.Begin);  // not the stage's: leads on to the next
}

// Follows entries of the mirrored table through creation, destruction and reuse. The ids callers
// see are those the next stage returned, while the position in the table is the stage's own
// affair.
TEST_F(ArraySPUTest, ContextTableReusesFreedEntries)
{
    GLint c1 = gl->CreateContext(nullptr, VISUAL_RGB, 0);
    GLint c2 = gl->CreateContext(nullptr, VISUAL_RGB, 0);
    EXPECT_EQ(100, c1);
    EXPECT_EQ(101, c2);
    EXPECT_EQ(2, array_spu.numContexts);
    // Remembered now so that the later checks can tell that entry 1 was left untouched while entry
    // 0 was freed and filled again.
    ZVContext *second = array_spu.context[1].stateContext;
    gl->DestroyContext(c1);
    EXPECT_EQ(nullptr, array_spu.context[0].stateContext);
    // This creation gets id 102 but lands in the freed entry 0, which is why numContexts is still
    // 2 afterwards instead of 3.
    GLint c3 = gl->CreateContext(nullptr, VISUAL_RGB, 0);
    EXPECT_EQ(c3, array_spu.context[0].childContextId);
    EXPECT_EQ(2, array_spu.numContexts);
    // The stage reads array data out of buffer objects itself, so its contexts must keep a copy of
    // the contents.
    EXPECT_TRUE(array_spu.context[0].stateContext->bufferobject.keepData);
    // Every mirrored context has its own shared record.
    EXPECT_NE(array_spu.context[0].stateContext->shared, second->shared);

    gl->MakeCurrent(1, 2, c2);
    EXPECT_EQ(second, zvStateGetCurrent());
    // Id 0 makes the default context current rather than none, so later state calls still have a
    // context to record into.
    gl->MakeCurrent(1, 2, 0);
    EXPECT_EQ(defaultContext, zvStateGetCurrent());
    EXPECT_EQ((Texts{"CreateContext(0x0,1,0)", "CreateContext(0x0,1,0)", "DestroyContext(100)",
                     "CreateContext(0x0,1,0)", "MakeCurrent(1,2,101)", "MakeCurrent(1,2,0)"}),
              sent());
}

// An id the stage does not know is reported and changes nothing in the tracker, yet the call still
// travels on to the next stage. Both MakeCurrent and DestroyContext behave this way, one warning
// for each.
TEST_F(ArraySPUTest, UnknownContextIdsWarn)
{
    ZVLogCapture log;
    gl->MakeCurrent(0, 0, 77);
    // The text quotes the condition that failed. No context was created here, so no slot lies
    // below numContexts.
    EXPECT_TRUE(log.warned("slot < array_spu.numContexts, file array/arrayspu"));
    EXPECT_EQ(defaultContext, zvStateGetCurrent());
    gl->DestroyContext(77);
    EXPECT_EQ(2u, log.warnings().size());
    EXPECT_EQ((Texts{"MakeCurrent(0,0,77)", "DestroyContext(77)"}), sent());
}

TEST_F(ArraySPUTest, CreationIsRefusedWhenTheStateTrackerIsFull)
{
    ZVLogCapture log;
    // The state tracker's default context and the stage's own take two ids.
    for (int i = 0; i < ZV_MAX_CONTEXTS - 2; i++)
        ASSERT_NE(0, gl->CreateContext(nullptr, 0, 0));
    rec.clear();
    // The next stage is asked first and does create a context. When the tracker then has no room,
    // the stage destroys that context again and answers 0, so nothing is left behind below. The id
    // 610 follows from 510 earlier successes, 100 to 609.
    EXPECT_EQ(0, gl->CreateContext(nullptr, 0, 0));
    EXPECT_EQ((Texts{"CreateContext(0x0,0,0)", "DestroyContext(610)"}), sent());
    EXPECT_EQ(ZV_MAX_CONTEXTS - 2, array_spu.numContexts);
}

// One flag in the tracker is driven by two routes: enabling or disabling the vertex program
// capability, and UseProgram with a non-zero or zero program. The last call wins, and an unrelated
// capability such as lighting leaves the flag alone.
TEST_F(ArraySPUTest, VertexProgramFlag)
{
    ZVContext *ctx = zvStateGetCurrent();
    gl->Enable(GL_VERTEX_PROGRAM_NV);
    gl->Disable(GL_LIGHTING);
    EXPECT_TRUE(ctx->program.vertexProgramEnabled);
    gl->UseProgram(0);
    EXPECT_FALSE(ctx->program.vertexProgramEnabled);
    gl->UseProgram(3);
    EXPECT_TRUE(ctx->program.vertexProgramEnabled);
    // The ARB and NV names share the value 0x8620, so this clears the flag although the capability
    // was enabled under the other name.
    gl->Disable(GL_VERTEX_PROGRAM_ARB);
    EXPECT_FALSE(ctx->program.vertexProgramEnabled);
    EXPECT_EQ((Texts{"Enable(0x8620)", "Disable(0xb50)", "UseProgram(0)", "UseProgram(3)", "Disable(0x8620)"}),
              sent());
}

// Client state has to be recorded here because the stage later reads the arrays itself, but the
// next stage still receives the same calls.
TEST_F(ArraySPUTest, ForwardingRecordsThenPassesOn)
{
    static const GLfloat verts[9] = {};
    gl->VertexPointer(3, GL_FLOAT, 0, verts);
    gl->EnableClientState(GL_VERTEX_ARRAY);
    gl->ClientActiveTextureARB(GL_TEXTURE1_ARB);
    ZVContext *ctx = zvStateGetCurrent();
    EXPECT_EQ(reinterpret_cast<const GLubyte *>(verts), ctx->client.array.vertexArray.pointer);
    EXPECT_TRUE(ctx->client.array.vertexArray.enabled);
    // The tracker stores the unit as an index, GL_TEXTURE1_ARB minus GL_TEXTURE0_ARB, not as the
    // enum that was passed.
    EXPECT_EQ(1, ctx->client.clientActiveUnit);

    GLvoid *p = nullptr;
    gl->GetPointerv(GL_VERTEX_ARRAY_POINTER, &p);  // answered by the state tracker alone
    EXPECT_EQ(verts, p);
    auto texts = sent();
    ASSERT_EQ(3u, texts.size());
    // The address differs from run to run, so the comparison stops right after its "0x" prefix.
    EXPECT_EQ(0u, texts[0].find("VertexPointer(3,0x1406,0,0x"));
    EXPECT_EQ("EnableClientState(0x8074)", texts[1]);
    EXPECT_EQ("ClientActiveTextureARB(0x84c1)", texts[2]);
}

// Separates what the next stage decides, the names and the answer of IsBufferARB, from what the
// tracker decides, the contents and the mapping.
TEST_F(ArraySPUTest, BufferNamesComeFromTheNextStage)
{
    GLuint names[2] = {};
    gl->GenBuffersARB(2, names);
    EXPECT_EQ(5u, names[0]);
    EXPECT_EQ(6u, names[1]);
    gl->BindBufferARB(GL_ARRAY_BUFFER_ARB, 6);
    ZVContext *ctx = zvStateGetCurrent();
    ASSERT_NE(nullptr, ctx->bufferobject.boundArray);
    EXPECT_EQ(6u, ctx->bufferobject.boundArray->id);

    static const GLubyte bytes[4] = {1, 2, 3, 4};
    gl->BufferDataARB(GL_ARRAY_BUFFER_ARB, 4, bytes, GL_STATIC_DRAW_ARB);
    ASSERT_NE(nullptr, ctx->bufferobject.boundArray->data);  // kept: the stage reads it
    void *map = gl->MapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_ONLY_ARB);
    // The mapping is the tracker's own copy. The recording table would have returned null, as no
    // return value was set for MapBufferARB.
    EXPECT_EQ(ctx->bufferobject.boundArray->data, map);
    // GL_TRUE cannot come from the recorder either, whose unset return values are 0; the second
    // unmap fails because the first one ended the mapping.
    EXPECT_EQ(GL_TRUE, gl->UnmapBufferARB(GL_ARRAY_BUFFER_ARB));
    EXPECT_EQ(GL_FALSE, gl->UnmapBufferARB(GL_ARRAY_BUFFER_ARB));  // not mapped: the tracker says so
    rec.setReturn(ZV_SLOT_IsBufferARB, GLboolean(GL_TRUE));
    // Name 99 was not generated by anyone, so GL_TRUE shows that the tracker's view is not
    // consulted for the result.
    EXPECT_EQ(GL_TRUE, gl->IsBufferARB(99));  // the next stage's answer
}

// The colour must precede its vertex, because a vertex call takes the attributes that are current
// at that moment. A stride of 0 means packed elements, so colour i starts at byte 4*i and vertex i
// at byte 12*i.
TEST_F(ArraySPUTest, DrawArraysSendsColourThenVertexPerElement)
{
    static const GLfloat verts[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    static const GLubyte colors[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    gl->VertexPointer(3, GL_FLOAT, 0, verts);
    gl->ColorPointer(4, GL_UNSIGNED_BYTE, 0, colors);
    gl->EnableClientState(GL_VERTEX_ARRAY);
    gl->EnableClientState(GL_COLOR_ARRAY);
    rec.clear();
    gl->DrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ((Texts{"Begin(0x4)", "Color4ubv(255,0,0,255)", "Vertex3fv(0,0,0)", "Color4ubv(0,255,0,255)",
                     "Vertex3fv(1,0,0)", "Color4ubv(0,0,255,255)", "Vertex3fv(0,1,0)", "End()"}),
              sent());

    // The same through ArrayElement inside the caller's own Begin/End.
    rec.clear();
    // ArrayElement adds no Begin or End of its own; otherwise it would nest inside the caller's
    // pair.
    gl->ArrayElement(2);
    EXPECT_EQ((Texts{"Color4ubv(0,0,255,255)", "Vertex3fv(0,1,0)"}), sent());
}

// The common layouts (every call takes the element's address, after a unit
// or attribute index or alone; floats, colours also as unsigned bytes) go
// through loops of their own: a draw sends exactly what ArrayElement sends
// for each of its elements, with strides, a first element above 0 and
// indices of every type in any order, up to five arrays.
TEST_F(ArraySPUTest, CommonLayoutsSendWhatArrayElementSends)
{
    // Each array holds 8 elements, enough for the highest index used below, 7. The arrays start
    // from different values, such as 100 for unit 1 and 1000 for the vertex, so a swapped array or
    // a wrong element shows up in the recorded text.
    static GLfloat tex[2][24], normal[24], vertex[32], color[32], attrib[2][24];
    static GLubyte colorBytes[32];
    static GLboolean edge[8];
    for (int i = 0; i < 24; i++) {
        tex[0][i] = GLfloat(i);
        tex[1][i] = GLfloat(100 + i);
        normal[i] = GLfloat(-i);
        attrib[0][i] = GLfloat(500 + i);
        attrib[1][i] = GLfloat(600 + i);
    }
    for (int i = 0; i < 32; i++) {
        vertex[i] = GLfloat(1000 + i);
        color[i] = GLfloat(3 * i);
        // Reaches 217 at i = 31, so no byte wraps around and the values stay distinct.
        colorBytes[i] = GLubyte(7 * i);
    }
    for (int i = 0; i < 8; i++)
        edge[i] = GLboolean(i % 3 == 0);
    // Three floats take 12 bytes, so the fourth float of each element is padding. Element 5 starts
    // at byte 80, float 20, and must be sent as 1020, 1021, 1022; a reader that ignored the stride
    // would send 1015 onwards.
    gl->VertexPointer(3, GL_FLOAT, 16, vertex);  // a stride above the size
    gl->NormalPointer(GL_FLOAT, 0, normal);
    gl->EdgeFlagPointer(0, edge);
    for (GLenum u : {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB}) {
        // TexCoordPointer and the texture coordinate enable act on the client active unit, so the
        // unit has to be selected before either is used.
        gl->ClientActiveTextureARB(u);
        gl->TexCoordPointer(3, GL_FLOAT, 0, tex[u - GL_TEXTURE0_ARB]);
    }
    gl->ClientActiveTextureARB(GL_TEXTURE0_ARB);
    gl->VertexAttribPointerARB(0, 3, GL_FLOAT, GL_FALSE, 0, attrib[0]);
    gl->VertexAttribPointerARB(1, 3, GL_FLOAT, GL_FALSE, 0, attrib[1]);

    enum : unsigned { VERTEX = 1, NORMAL = 2, TEX0 = 4, TEX1 = 8, COLOR = 16, EDGE = 32, ATTRIB0 = 64, ATTRIB1 = 128 };
    struct Layout {
        unsigned arrays;
        GLenum colorType;
        bool program;  // attributes under a vertex program
    };
    // The unit 1 texture coordinates come without unit 0's, so that calls
    // with and without an argument alternate; under a program attribute 1
    // goes first and attribute 0 last, in place of the vertex.
    const Layout layouts[] = {
        {VERTEX, GL_FLOAT, false},
        {NORMAL | VERTEX, GL_FLOAT, false},
        {TEX1 | NORMAL | VERTEX, GL_FLOAT, false},
        {TEX1 | COLOR | NORMAL | VERTEX, GL_FLOAT, false},
        {TEX0 | TEX1 | COLOR | NORMAL | VERTEX, GL_FLOAT, false},
        {COLOR | VERTEX, GL_UNSIGNED_BYTE, false},
        {TEX0 | TEX1 | COLOR | NORMAL | VERTEX, GL_UNSIGNED_BYTE, false},
        {EDGE | NORMAL | VERTEX, GL_FLOAT, false},
        {EDGE | COLOR | VERTEX, GL_UNSIGNED_BYTE, false},
        {TEX0 | TEX1, GL_FLOAT, false},
        {ATTRIB1 | COLOR | NORMAL | ATTRIB0, GL_UNSIGNED_BYTE, true},
        {ATTRIB1 | TEX0 | ATTRIB0, GL_FLOAT, true},
    };
    auto set = [&](GLenum array, bool on) { on ? gl->EnableClientState(array) : gl->DisableClientState(array); };
    // The order is neither rising nor falling and the highest index is not the last, so code that
    // takes the first or last entry as the range would be caught. The three lists hold equal
    // values and can share one expected result.
    const GLubyte indexBytes[] = {5, 0, 7, 2};
    const GLushort indexShorts[] = {5, 0, 7, 2};
    const GLuint indexInts[] = {5, 0, 7, 2};
    const struct {
        GLenum type;
        const void *indices;
    } indexLists[] = {
        {GL_UNSIGNED_BYTE, indexBytes}, {GL_UNSIGNED_SHORT, indexShorts}, {GL_UNSIGNED_INT, indexInts}};
    // State carries over from one layout to the next, so every array in use here is switched on or
    // off explicitly, and so is the vertex program.
    for (const Layout &l : layouts) {
        SCOPED_TRACE(testing::Message() << "arrays 0x" << std::hex << l.arrays << " colour 0x" << l.colorType);
        set(GL_VERTEX_ARRAY, l.arrays & VERTEX);
        set(GL_NORMAL_ARRAY, l.arrays & NORMAL);
        set(GL_COLOR_ARRAY, l.arrays & COLOR);
        set(GL_EDGE_FLAG_ARRAY, l.arrays & EDGE);
        for (GLenum u : {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB}) {
            gl->ClientActiveTextureARB(u);
            set(GL_TEXTURE_COORD_ARRAY, l.arrays & (u == GL_TEXTURE0_ARB ? TEX0 : TEX1));
        }
        gl->ClientActiveTextureARB(GL_TEXTURE0_ARB);
        for (GLuint k : {0u, 1u})
            (l.arrays & (k ? ATTRIB1 : ATTRIB0)) ? gl->EnableVertexAttribArrayARB(k)
                                                 : gl->DisableVertexAttribArrayARB(k);
        l.program ? gl->Enable(GL_VERTEX_PROGRAM_NV) : gl->Disable(GL_VERTEX_PROGRAM_NV);
        if (l.colorType == GL_FLOAT)
            gl->ColorPointer(4, GL_FLOAT, 0, color);
        else
            gl->ColorPointer(4, GL_UNSIGNED_BYTE, 0, colorBytes);

        // What ArrayElement sends for each of the elements, in Begin/End.
        auto elements = [&](std::initializer_list<GLint> ks) {
            // Builds the expected text from the single-element path. The log is cleared before
            // each element so that its calls are gathered once, and again at the end so that the
            // draw which follows starts from an empty log.
            Texts want{"Begin(0x4)"};
            for (GLint k : ks) {
                rec.clear();
                gl->ArrayElement(k);
                for (const std::string &t : sent())
                    want.push_back(t);
            }
            want.push_back("End()");
            rec.clear();
            return want;
        };
        const Texts consecutive = elements({3, 4, 5});
        // Starting at 3 shows that the first element is added to the address of each array, and
        // not just to the loop counter.
        gl->DrawArrays(GL_TRIANGLES, 3, 3);
        EXPECT_EQ(consecutive, sent());
        const size_t arrays = static_cast<size_t>(__builtin_popcount(l.arrays));
        // Guards against both paths agreeing on too little: each enabled array owes one call per
        // element, plus Begin and End. Five arrays give 2 + 3 * 5 = 17 calls.
        EXPECT_EQ(2 + 3 * arrays, consecutive.size());
        const Texts indexed = elements({5, 0, 7, 2});
        for (const auto &list : indexLists) {
            SCOPED_TRACE(list.type);
            gl->DrawElements(GL_TRIANGLES, 4, list.type, list.indices);
            EXPECT_EQ(indexed, sent());
            rec.clear();
        }
    }
}

// Enables one array of nearly every kind, with varied types, to pin down the sending order and the
// call picked for each type and size. The vertex comes last because it completes the element.
TEST_F(ArraySPUTest, EveryArrayInItsOrder)
{
    static const GLboolean edge[] = {GL_FALSE};
    static const GLshort tex0[] = {1, 2};
    static const GLdouble tex3[] = {0.5, 0.25, 0.125};
    static const GLint index[] = {7};
    static const GLbyte normal[] = {0, 127, -128};
    static const GLushort secondary[] = {65535, 0, 1};
    static const GLdouble fog[] = {0.75};
    static const GLint vertex[] = {4, 5, 6, 7};
    gl->EdgeFlagPointer(0, edge);
    gl->ClientActiveTextureARB(GL_TEXTURE0_ARB);
    gl->TexCoordPointer(2, GL_SHORT, 0, tex0);
    // Units 1 and 2 stay without an array, so the stage has to step over the gap and still name
    // unit 3 in the call.
    gl->ClientActiveTextureARB(GL_TEXTURE3_ARB);
    gl->TexCoordPointer(3, GL_DOUBLE, 0, tex3);
    gl->IndexPointer(GL_INT, 0, index);
    gl->NormalPointer(GL_BYTE, 0, normal);
    gl->SecondaryColorPointerEXT(3, GL_UNSIGNED_SHORT, 0, secondary);
    gl->FogCoordPointerEXT(GL_DOUBLE, 0, fog);
    gl->VertexPointer(4, GL_INT, 0, vertex);
    // Unit 3 is still the client active unit, so the texture coordinate enable in this list
    // applies to it; unit 0 gets its own enable afterwards.
    for (GLenum a : {GL_EDGE_FLAG_ARRAY, GL_INDEX_ARRAY, GL_NORMAL_ARRAY, GL_SECONDARY_COLOR_ARRAY_EXT,
                     GL_FOG_COORDINATE_ARRAY_EXT, GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY})
        gl->EnableClientState(a);
    gl->ClientActiveTextureARB(GL_TEXTURE0_ARB);
    gl->EnableClientState(GL_TEXTURE_COORD_ARRAY);
    rec.clear();
    gl->ArrayElement(0);
    EXPECT_EQ((Texts{"EdgeFlagv(0)", "MultiTexCoord2svARB(0x84c0,1,2)", "MultiTexCoord3dvARB(0x84c3,0.5,0.25,0.125)",
                     "Indexiv(7)", "Normal3bv(0,127,-128)", "SecondaryColor3usvEXT(65535,0,1)", "FogCoordfEXT(0.75)",
                     "Vertex4iv(4,5,6,7)"}),
              sent());
}

// The fog coordinate is a plain value: every accepted type goes as one
// float, converted by its type without normalisation.
TEST_F(ArraySPUTest, FogCoordinatesOfEveryTypeGoAsOneFloat)
{
    struct Case {
        GLenum type;
        std::vector<unsigned char> bytes;  // element 1 of the array
        const char *sent;
    };
    // Copies the raw bytes of a value, which lets cases of different types sit in one table and be
    // placed in memory just as an application's array would hold them.
    auto bytesOf = [](auto v) {
        std::vector<unsigned char> b(sizeof v);
        std::memcpy(b.data(), &v, sizeof v);
        return b;
    };
    // The values expose a wrong signedness: 200 read as a signed byte would give -56, and 60000
    // read as a signed short would give -5536. All of them are exact as a float, so the text can
    // be compared literally.
    const Case cases[] = {
        {GL_BYTE, bytesOf(GLbyte(-5)), "FogCoordfEXT(-5)"},
        {GL_UNSIGNED_BYTE, bytesOf(GLubyte(200)), "FogCoordfEXT(200)"},
        {GL_SHORT, bytesOf(GLshort(-300)), "FogCoordfEXT(-300)"},
        {GL_UNSIGNED_SHORT, bytesOf(GLushort(60000)), "FogCoordfEXT(60000)"},
        {GL_INT, bytesOf(GLint(-70000)), "FogCoordfEXT(-70000)"},
        {GL_UNSIGNED_INT, bytesOf(GLuint(90000)), "FogCoordfEXT(90000)"},
        {GL_FLOAT, bytesOf(GLfloat(0.75f)), "FogCoordfEXT(0.75)"},
        {GL_DOUBLE, bytesOf(GLdouble(-0.5)), "FogCoordfEXT(-0.5)"},
    };
    static const GLfloat verts[] = {0, 0, 1, 1};
    gl->VertexPointer(2, GL_FLOAT, 0, verts);
    gl->EnableClientState(GL_VERTEX_ARRAY);
    gl->EnableClientState(GL_FOG_COORDINATE_ARRAY_EXT);
    for (const Case &c : cases) {
        // Element 0 is garbage; the stride is the element size.
        std::vector<unsigned char> array(c.bytes.size(), 0xA5);
        array.insert(array.end(), c.bytes.begin(), c.bytes.end());
        // With stride 0 the stage has to derive the step from the type: element 1 lies 1 byte in
        // for GL_BYTE and 8 bytes in for GL_DOUBLE. A wrong step would pick up the 0xA5 filler.
        gl->FogCoordPointerEXT(c.type, 0, array.data());
        rec.clear();
        gl->ArrayElement(1);
        EXPECT_EQ((Texts{c.sent, "Vertex2fv(1,1)"}), sent()) << std::hex << c.type;
    }
}

// Covers which of two competing arrays is sent. The vertex array holds 9, 9, 9, so its values in
// the log would show that attribute 0 failed to take its place.
TEST_F(ArraySPUTest, GenericAttributesUnderAVertexProgram)
{
    static const GLfloat pos[] = {1, 2, 3};
    static const GLint ints[] = {-3, 9};
    static const GLubyte colors[] = {10, 20, 30, 40};
    static const GLfloat verts[] = {9, 9, 9};
    gl->VertexAttribPointerARB(0, 3, GL_FLOAT, GL_FALSE, 0, pos);
    gl->VertexAttribPointerARB(6, 2, GL_INT, GL_FALSE, 0, ints);
    gl->VertexAttribPointerARB(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    gl->ColorPointer(4, GL_UNSIGNED_BYTE, 0, colors);
    gl->VertexPointer(3, GL_FLOAT, 0, verts);
    gl->EnableVertexAttribArrayARB(0);
    gl->EnableVertexAttribArrayARB(6);
    gl->EnableClientState(GL_COLOR_ARRAY);
    gl->EnableClientState(GL_VERTEX_ARRAY);

    // Without a vertex program only attribute 0 replaces the vertex.
    rec.clear();
    gl->ArrayElement(0);
    EXPECT_EQ((Texts{"Color4ubv(10,20,30,40)", "VertexAttrib3fvARB(0,1,2,3)"}), sent());

    // With one, enabled attributes go first, attribute 3 hides the colour,
    // integers go as floats and attribute 0 still stands for the vertex.
    // Attribute 3 holds unsigned bytes, which no generic call takes.
    gl->Enable(GL_VERTEX_PROGRAM_ARB);
    // Attribute 3 displaces the colour array even though it cannot be sent itself, so this element
    // carries no colour at all and the warning is the one trace of it.
    gl->EnableVertexAttribArrayARB(3);
    rec.clear();
    ZVLogCapture log;
    gl->ArrayElement(0);
    EXPECT_EQ((Texts{"VertexAttrib2fARB(6,-3,9)", "VertexAttrib3fvARB(0,1,2,3)"}), sent());
    EXPECT_TRUE(log.warned("Bad datatype for vertex attribute [3] array: 0x1401"));
}

// Looks at arrays the stage has no call for. They are left out of the element while the rest of
// the draw, including Begin and End, goes ahead.
TEST_F(ArraySPUTest, UnsendableSizesAndTypes)
{
    static const GLfloat data[8] = {};
    static const GLubyte bytes[8] = {};
    gl->ColorPointer(4, GL_FLOAT, 0, data);
    gl->VertexPointer(2, GL_FLOAT, 0, data);
    gl->EnableClientState(GL_COLOR_ARRAY);
    gl->EnableClientState(GL_VERTEX_ARRAY);
    // Sizes the pointer calls refuse, set by another module.
    ZVContext *ctx = zvStateGetCurrent();
    // Written straight into the tracker's state, since the pointer calls would reject these sizes.
    // There is no two-component colour call and no one-component vertex call, so neither array
    // sends anything.
    ctx->client.array.colorArray.size = 2;
    ctx->client.array.vertexArray.size = 1;
    rec.clear();
    gl->DrawArrays(GL_POINTS, 0, 2);
    EXPECT_EQ((Texts{"Begin(0x0)", "End()"}), sent());

    // A vertex array of bytes warns once per element.
    ctx->client.array.vertexArray.size = 2;
    ctx->client.array.vertexArray.type = GL_UNSIGNED_BYTE;
    ctx->client.array.vertexArray.pointer = bytes;
    ZVLogCapture log;
    gl->DrawArrays(GL_POINTS, 0, 3);
    EXPECT_EQ(3u, log.count(ZV_LOG_WARNING, "Bad datatype for vertex array: 0x1401"));
}

// With an element buffer bound, the index pointer is a byte offset into the buffer and the stage
// reads its kept copy.
TEST_F(ArraySPUTest, DrawElementsReadsIndicesFromTheElementBuffer)
{
    static const GLfloat verts[] = {0, 0, 1, 1, 2, 2};
    gl->VertexPointer(2, GL_FLOAT, 0, verts);
    gl->EnableClientState(GL_VERTEX_ARRAY);
    GLuint buf = 0;
    gl->GenBuffersARB(1, &buf);
    gl->BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, buf);
    GLushort indices[6] = {9, 9, 9, 9, 2, 0};
    gl->BufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, sizeof indices, indices, GL_STATIC_DRAW_ARB);
    rec.clear();
    // Offset 8 skips four 2-byte indices, so the draw uses the last two, 2 and 0. The leading 9s
    // lie outside the vertex array and must not be reached.
    gl->DrawElements(GL_LINES, 2, GL_UNSIGNED_SHORT, reinterpret_cast<const GLvoid *>(8));
    EXPECT_EQ((Texts{"Begin(0x1)", "Vertex2fv(2,2)", "Vertex2fv(0,0)", "End()"}), sent());

    // Indices past the buffer's end draw nothing.
    rec.clear();
    ZVLogCapture log;
    // Three indices from offset 8 would end at byte 14 of a 12-byte buffer. The draw is dropped
    // before Begin, unlike one with an unreadable vertex array, which still sends Begin and End.
    gl->DrawElements(GL_LINES, 3, GL_UNSIGNED_SHORT, reinterpret_cast<const GLvoid *>(8));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(1u, log.warnings().size());

    // DrawRangeElements checks its range and draws the same.
    rec.clear();
    gl->DrawRangeElements(GL_LINES, 0, 2, 2, GL_UNSIGNED_SHORT, reinterpret_cast<const GLvoid *>(8));
    EXPECT_EQ(4u, sent().size());
    // A start above the end is reported in the log, whatever the indices hold.
    gl->DrawRangeElements(GL_LINES, 3, 2, 2, GL_UNSIGNED_SHORT, reinterpret_cast<const GLvoid *>(8));
    EXPECT_TRUE(log.errored("array_spu.self.arrayspu_DrawRangeElements start>end (3>2)"));
}

// No element buffer is bound, so the pointer is a plain client address. The same two indices in
// three widths must give the same calls; reading with the wrong width would join or split them.
TEST_F(ArraySPUTest, ClientIndicesOfEveryType)
{
    static const GLfloat verts[] = {0, 0, 1, 1, 2, 2, 3, 3};
    gl->VertexPointer(2, GL_FLOAT, 0, verts);
    gl->EnableClientState(GL_VERTEX_ARRAY);
    static const GLubyte ub[] = {3, 1};
    static const GLushort us[] = {3, 1};
    static const GLuint ui[] = {3, 1};
    const Texts expect = {"Begin(0x0)", "Vertex2fv(3,3)", "Vertex2fv(1,1)", "End()"};
    for (auto [type, p] : {std::pair<GLenum, const void *>{GL_UNSIGNED_BYTE, ub}, {GL_UNSIGNED_SHORT, us},
                           {GL_UNSIGNED_INT, ui}}) {
        rec.clear();
        gl->DrawElements(GL_POINTS, 2, type, p);
        EXPECT_EQ(expect, sent()) << type;
    }
}

TEST_F(ArraySPUTest, BufferBackedArraysReadTheKeptContents)
{
    GLuint buf = 0;
    gl->GenBuffersARB(1, &buf);
    gl->BindBufferARB(GL_ARRAY_BUFFER_ARB, buf);
    // Six floats make 24 bytes. The array starts at offset 8, leaving two readable elements, (5,6)
    // and (7,8); element 2 would need bytes 24 to 31. The leading -1 pair shows up if the offset
    // is ignored.
    const GLfloat data[] = {-1, -1, 5, 6, 7, 8};
    gl->BufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof data, data, GL_STATIC_DRAW_ARB);
    gl->VertexPointer(2, GL_FLOAT, 0, reinterpret_cast<const GLvoid *>(8));
    gl->EnableClientState(GL_VERTEX_ARRAY);
    rec.clear();
    gl->DrawArrays(GL_POINTS, 0, 2);
    EXPECT_EQ((Texts{"Begin(0x0)", "Vertex2fv(5,6)", "Vertex2fv(7,8)", "End()"}), sent());
    // The indices of a draw name its range, the highest not the last.
    static const GLubyte inside[] = {1, 0, 1};
    rec.clear();
    gl->DrawElements(GL_POINTS, 3, GL_UNSIGNED_BYTE, inside);
    EXPECT_EQ((Texts{"Begin(0x0)", "Vertex2fv(7,8)", "Vertex2fv(5,6)", "Vertex2fv(7,8)", "End()"}), sent());

    // One element past the contents: the array sends nothing in that draw,
    // with one warning.
    rec.clear();
    ZVLogCapture log;
    gl->DrawArrays(GL_POINTS, 0, 3);
    EXPECT_EQ((Texts{"Begin(0x0)", "End()"}), sent());
    EXPECT_EQ(1u, log.warnings().size());
    // Index 2 sits in the middle, so the range check has to look at all indices. Elements 0 and 1
    // would be readable, but the array is left out of the entire draw rather than for that element
    // alone.
    static const GLubyte past[] = {0, 2, 1};
    rec.clear();
    gl->DrawElements(GL_POINTS, 3, GL_UNSIGNED_BYTE, past);
    EXPECT_EQ((Texts{"Begin(0x0)", "End()"}), sent());
    EXPECT_EQ(2u, log.warnings().size());
    rec.clear();
    // Element -1 would fall on the -1 pair at byte 0, inside the buffer, and is still refused: an
    // element before the array's own start is out of range.
    gl->ArrayElement(-1);
    EXPECT_TRUE(sent().empty());

    // A buffer that keeps no copy cannot be read at all: one filled only by
    // a context that keeps none has none.
    ZVContext *ctx = zvStateGetCurrent();
    // Cleared before BufferDataARB, which then stores no copy of the contents. The vertex array
    // later finds nothing to read, and the draw sends an empty Begin/End.
    ctx->bufferobject.keepData = GL_FALSE;
    GLuint bare = 0;
    gl->GenBuffersARB(1, &bare);
    gl->BindBufferARB(GL_ARRAY_BUFFER_ARB, bare);
    gl->BufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof data, data, GL_STATIC_DRAW_ARB);
    gl->VertexPointer(2, GL_FLOAT, 0, reinterpret_cast<const GLvoid *>(8));
    EXPECT_EQ(nullptr, ctx->bufferobject.boundArray->data);
    rec.clear();
    gl->DrawArrays(GL_POINTS, 0, 1);
    EXPECT_EQ((Texts{"Begin(0x0)", "End()"}), sent());

    // Unbound again, the pointer is a client address.
    static const GLfloat client[] = {3, 4};
    // The binding in force when VertexPointer is called decides how its pointer is read, so the
    // unbind has to come first.
    gl->BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gl->VertexPointer(2, GL_FLOAT, 0, client);
    rec.clear();
    gl->ArrayElement(0);
    EXPECT_EQ((Texts{"Vertex2fv(3,4)"}), sent());
}

// The share argument is an id of the next stage and has to be translated into the matching tracker
// context. An id without a match gives a context with a shared record of its own.
TEST_F(ArraySPUTest, AContextSharingWithAMirroredOneDrawsItsBuffers)
{
    const GLint a = gl->CreateContext(nullptr, VISUAL_RGB, 0);
    const GLint b = gl->CreateContext(nullptr, VISUAL_RGB, a);     // shares a's objects
    const GLint c = gl->CreateContext(nullptr, VISUAL_RGB, 4242);  // no mirrored context of that id
    gl->MakeCurrent(0, 0, a);
    ZVContext *ctxA = zvStateGetCurrent();
    GLuint buf = 0;
    gl->GenBuffersARB(1, &buf);
    gl->BindBufferARB(GL_ARRAY_BUFFER_ARB, buf);
    const GLfloat data[] = {5, 6, 7, 8};
    gl->BufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof data, data, GL_STATIC_DRAW_ARB);

    gl->MakeCurrent(0, 0, b);
    EXPECT_EQ(ctxA->shared, zvStateGetCurrent()->shared);
    gl->BindBufferARB(GL_ARRAY_BUFFER_ARB, buf);
    // Buffers are shared but array state belongs to a context, so b needs its own pointer and
    // enable. Offset 8 leads to the third float, hence (7,8).
    gl->VertexPointer(2, GL_FLOAT, 0, reinterpret_cast<const GLvoid *>(8));
    gl->EnableClientState(GL_VERTEX_ARRAY);
    rec.clear();
    gl->ArrayElement(0);
    EXPECT_EQ((Texts{"Vertex2fv(7,8)"}), sent());

    gl->MakeCurrent(0, 0, c);
    EXPECT_NE(ctxA->shared, zvStateGetCurrent()->shared);
    gl->MakeCurrent(0, 0, 0);
}

// Bad arguments are logged as errors, but the surrounding Begin and End are still sent, even with
// the invalid mode 12, which appears as 0xc.
TEST_F(ArraySPUTest, BadCountsModesAndTypesAreReported)
{
    ZVLogCapture log;
    gl->DrawArrays(GL_TRIANGLES, 0, -1);
    gl->DrawArrays(12, 0, 0);
    // The null index pointer must not be read. An invalid type is reported twice, once by the
    // argument check and once where the index type is picked.
    gl->DrawElements(GL_POINTS, 1, GL_FLOAT, nullptr);
    EXPECT_EQ((Texts{"Begin(0x4)", "End()", "Begin(0xc)", "End()", "Begin(0x0)", "End()"}), sent());
    EXPECT_TRUE(log.errored("array_spu.self.DrawArrays passed negative count: -1"));
    EXPECT_TRUE(log.errored("array_spu.self.DrawArrays called with invalid mode: 12"));
    EXPECT_TRUE(log.errored("array_spu.self.DrawElements called with invalid type: 5126"));
    EXPECT_TRUE(log.errored("this can't happen: array_spu.self.DrawElements"));
    // The reports go to the log alone; no GL error is latched in the tracker.
    EXPECT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
}

// A multi-draw is split into separate draws, each with its own Begin and End, since joining them
// would connect primitives that belong apart.
TEST_F(ArraySPUTest, MultiDrawsGoThroughTheSelfTable)
{
    static const GLfloat verts[] = {0, 0, 1, 1, 2, 2};
    gl->VertexPointer(2, GL_FLOAT, 0, verts);
    gl->EnableClientState(GL_VERTEX_ARRAY);
    const GLint firsts[] = {0, 2};
    const GLsizei counts[] = {1, 1};
    rec.clear();
    gl->MultiDrawArraysEXT(GL_POINTS, firsts, counts, 2);
    EXPECT_EQ((Texts{"Begin(0x0)", "Vertex2fv(0,0)", "End()", "Begin(0x0)", "Vertex2fv(2,2)", "End()"}), sent());

    static const GLubyte i0[] = {1};
    static const GLubyte i1[] = {0};
    const GLvoid *lists[] = {i0, i1};
    rec.clear();
    gl->MultiDrawElementsEXT(GL_POINTS, counts, GL_UNSIGNED_BYTE, lists, 2);
    EXPECT_EQ((Texts{"Begin(0x0)", "Vertex2fv(1,1)", "End()", "Begin(0x0)", "Vertex2fv(0,0)", "End()"}), sent());

    ZVLogCapture log;
    gl->MultiDrawArraysEXT(GL_POINTS, firsts, counts, -1);
    // Index types have to be unsigned, so GL_SHORT is refused, and it is reported even though the
    // count of 0 leaves nothing to draw.
    gl->MultiDrawElementsEXT(GL_POINTS, counts, GL_SHORT, lists, 0);
    EXPECT_TRUE(log.errored("array_spu.self.MultiDrawArraysEXT passed negative count: -1"));
    EXPECT_TRUE(log.errored("array_spu.self.MultiDrawElementsEXT called with invalid type: 5122"));
}

TEST_F(ArraySPUTest, TextureUnitsStopAtTheLastArray)
{
    ZVContext *ctx = zvStateGetCurrent();
    // Set above the 8 units used below, so that the limit alone would let the stage look past the
    // last texture coordinate array. No vertex array is enabled, so the number of calls equals the
    // number of units visited.
    ctx->limits.maxTextureUnits = 16;
    static const GLfloat tc[] = {1};
    for (int u = 0; u < 8; u++) {
        gl->ClientActiveTextureARB(GL_TEXTURE0_ARB + u);
        gl->TexCoordPointer(1, GL_FLOAT, 0, tc);
        gl->EnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    rec.clear();
    gl->ArrayElement(0);
    EXPECT_EQ(8u, sent().size());
    // Now the limit is the smaller bound: units 2 to 7 are still enabled but are passed over.
    ctx->limits.maxTextureUnits = 2;
    rec.clear();
    gl->ArrayElement(0);
    EXPECT_EQ(2u, sent().size());
}

// The current context is kept per thread, so a new thread starts with none although the main
// thread has one. The first state call through the stage makes the default context current before
// recording into it.
TEST_F(ArraySPUTest, AThreadWithoutAContextGetsTheDefault)
{
    static const GLfloat verts[] = {1, 2};
    std::thread([&] {
        EXPECT_EQ(nullptr, zvStateGetCurrent());
        gl->VertexPointer(2, GL_FLOAT, 0, verts);
        EXPECT_EQ(defaultContext, zvStateGetCurrent());
        EXPECT_EQ(reinterpret_cast<const GLubyte *>(verts), defaultContext->client.array.vertexArray.pointer);
    }).join();
}
