/*
 * Checks a dispatch table whose entries log their calls in a Recorder instead of drawing. A test
 * calls through the table, then reads back slots, typed arguments, call texts, or the values found
 * behind vector pointers. Return values and hooks are set on the recorder per slot and decide what
 * the caller gets back. The table is obtained without naming a recorder, so a Recorder must be
 * alive while calls are made. Later tests cover a fresh recorder after an old one, the counting
 * mode, and calls from several threads.
 */
#include "recording_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using zvtest::ArgValue;
using zvtest::Recorder;

class RecordingTable : public ::testing::Test {
protected:
    // rec must exist before calls go through t: table() is static and takes no recorder, yet the
    // calls made through t turn up in rec.
    Recorder rec;
    ZVDispatchTable t = Recorder::table();
};

TEST_F(RecordingTable, RecordsSlotNameAndArgumentsByValue) {
    static const GLushort indices[] = {0, 1, 2};
    t.Begin(GL_TRIANGLES);
    t.AlphaFunc(GL_GREATER, 0.25f);
    t.Vertex3d(1.5, -2, 1e-3);
    t.DrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, indices);
    // A size that needs the whole width of GLsizeiptr.
    constexpr GLsizeiptrARB big = std::numeric_limits<GLsizeiptrARB>::max();
    t.BufferDataARB(GL_ARRAY_BUFFER_ARB, big, nullptr, GL_STATIC_DRAW_ARB);
    t.PushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    t.ArrayElement(-7);
    t.End();

    auto calls = rec.calls();
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0].slot, ZV_SLOT_Begin);
    EXPECT_EQ(calls[0].name, "Begin");
    // The literal 125 pins the slot number of DrawElements, so reordering the slots fails here
    // even if the ZV_SLOT names move along with them.
    EXPECT_EQ(calls[3].slot, 125);
    ASSERT_EQ(calls[3].args.size(), 4u);
    EXPECT_EQ(calls[3].args[0].kind, ArgValue::Enum);
    EXPECT_EQ(calls[3].args[0].u, GLuint(GL_TRIANGLES));
    EXPECT_EQ(calls[3].args[1].kind, ArgValue::Signed);
    EXPECT_EQ(calls[3].args[1].i, 3);
    EXPECT_EQ(calls[3].args[3].kind, ArgValue::Pointer);
    // Only the address of the index array is kept. Its contents are not captured, which is why
    // values is empty on the next line.
    EXPECT_EQ(calls[3].args[3].asPointer(), reinterpret_cast<std::uintptr_t>(indices));
    EXPECT_TRUE(calls[3].values.empty()); // not a vector entry point
    EXPECT_EQ(calls[4].args[1].i, std::int64_t(big));
    EXPECT_EQ(calls[1].args[1].kind, ArgValue::Float);
    EXPECT_EQ(calls[2].args[2].kind, ArgValue::Double);
    EXPECT_EQ(calls[2].args[2].d, 1e-3);

    auto texts = rec.texts();
    // The address differs from run to run. Cutting at the last comma also drops the closing
    // bracket, so the expected text ends in 0x1403 with no bracket.
    texts[3] = texts[3].substr(0, texts[3].rfind(',')); // drop the address
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Begin(0x4)", "AlphaFunc(0x204,0.25)", "Vertex3d(1.5,-2,0.001)",
                         "DrawElements(0x4,3,0x1403", "BufferDataARB(0x8892," + std::to_string(big) + ",0x0,0x88e4)",
                         "PushClientAttrib(0x2)", "ArrayElement(-7)", "End()"}));
}

TEST_F(RecordingTable, RecordsTheValuesBehindVectorPointers) {
    const GLubyte ub[4] = {255, 0, 128, 255};
    const GLbyte b[3] = {-128, 0, 127};
    const GLshort s[4] = {-1, 2, -3, 4};
    const GLushort us[3] = {65535, 1, 2};
    // 4000000000 is above the largest GLint, so reading the data as signed would show up as a
    // negative number in the text.
    const GLuint ui[4] = {4000000000u, 1, 2, 3};
    const GLint i[2] = {-5, 6};
    const GLfloat f[4] = {0.5f, 0.1f, -2, 3};
    const GLdouble d[4] = {0.1, 2, 3, 4};
    const GLboolean flag = GL_FALSE;

    // The lambdas capture nothing, so they convert to plain function pointers, and the void
    // pointer lets one table hold data of every element type. Each call casts it back to its real
    // type.
    struct Case {
        void (*call)(const ZVDispatchTable &, const void *);
        const void *data;
        const char *text;
        GLenum type;
    };
    // Some arrays are longer than the call needs: s holds four shorts, but Vertex2sv must yield
    // -1,2 and Indexsv just -1. This shows that the number of values follows the entry point.
    // Leading arguments such as the index 7 or the texture unit come before the values in the
    // text.
    const Case cases[] = {
        {[](const ZVDispatchTable &t, const void *p) { t.Color4ubv(static_cast<const GLubyte *>(p)); },
         ub, "Color4ubv(255,0,128,255)", GL_UNSIGNED_BYTE},
        {[](const ZVDispatchTable &t, const void *p) { t.Normal3bv(static_cast<const GLbyte *>(p)); },
         b, "Normal3bv(-128,0,127)", GL_BYTE},
        {[](const ZVDispatchTable &t, const void *p) { t.Vertex2sv(static_cast<const GLshort *>(p)); },
         s, "Vertex2sv(-1,2)", GL_SHORT},
        {[](const ZVDispatchTable &t, const void *p) {
             t.SecondaryColor3usvEXT(static_cast<const GLushort *>(p));
         },
         us, "SecondaryColor3usvEXT(65535,1,2)", GL_UNSIGNED_SHORT},
        {[](const ZVDispatchTable &t, const void *p) { t.Color4uiv(static_cast<const GLuint *>(p)); },
         ui, "Color4uiv(4000000000,1,2,3)", GL_UNSIGNED_INT},
        {[](const ZVDispatchTable &t, const void *p) {
             t.MultiTexCoord2ivARB(GL_TEXTURE1_ARB, static_cast<const GLint *>(p));
         },
         i, "MultiTexCoord2ivARB(0x84c1,-5,6)", GL_INT},
        {[](const ZVDispatchTable &t, const void *p) {
             t.MultiTexCoord3fvARB(GL_TEXTURE0_ARB, static_cast<const GLfloat *>(p));
         },
         f, "MultiTexCoord3fvARB(0x84c0,0.5,0.1,-2)", GL_FLOAT},
        {[](const ZVDispatchTable &t, const void *p) {
             t.VertexAttrib4svARB(7, static_cast<const GLshort *>(p));
         },
         s, "VertexAttrib4svARB(7,-1,2,-3,4)", GL_SHORT},
        {[](const ZVDispatchTable &t, const void *p) {
             t.VertexAttrib4NubvARB(1, static_cast<const GLubyte *>(p));
         },
         ub, "VertexAttrib4NubvARB(1,255,0,128,255)", GL_UNSIGNED_BYTE},
        {[](const ZVDispatchTable &t, const void *p) {
             t.VertexAttrib1dvARB(0, static_cast<const GLdouble *>(p));
         },
         d, "VertexAttrib1dvARB(0,0.1)", GL_DOUBLE},
        {[](const ZVDispatchTable &t, const void *p) { t.Indexsv(static_cast<const GLshort *>(p)); },
         s, "Indexsv(-1)", GL_SHORT},
        {[](const ZVDispatchTable &t, const void *p) {
             t.FogCoorddvEXT(static_cast<const GLdouble *>(p));
         },
         d, "FogCoorddvEXT(0.1)", GL_DOUBLE},
        {[](const ZVDispatchTable &t, const void *p) { t.EdgeFlagv(static_cast<const GLboolean *>(p)); },
         &flag, "EdgeFlagv(0)", GL_BOOL},
        {[](const ZVDispatchTable &t, const void *p) { t.Vertex4dv(static_cast<const GLdouble *>(p)); },
         d, "Vertex4dv(0.1,2,3,4)", GL_DOUBLE},
    };
    for (const Case &c : cases) {
        rec.clear();
        c.call(t, c.data);
        auto calls = rec.calls();
        ASSERT_EQ(calls.size(), 1u) << c.text;
        EXPECT_EQ(calls[0].text(), c.text);
        EXPECT_EQ(calls[0].valueType, c.type) << c.text;
        // The pointer itself stays recorded as the last argument, although the text shows the
        // values in its place.
        EXPECT_EQ(calls[0].args.back().asPointer(), reinterpret_cast<std::uintptr_t>(c.data)) << c.text;
    }
    rec.clear();
    t.Color4fv(f);
    // Values are widened to double without rounding, so the second one equals double(0.1f) and not
    // 0.1, even though the text form prints 0.1.
    EXPECT_EQ(rec.calls()[0].values, (std::vector<double>{0.5, double(0.1f), -2, 3}));
}

TEST_F(RecordingTable, ReadsNothingItCannotSize) {
    // A count argument of 0 means the pointer need not be readable at all.
    t.Uniform4fv(3, 0, nullptr);
    // Address 16 is not null but can't be read, so a recorder that ignored the zero count and
    // tested just for null would crash here.
    t.VertexAttribs4fvNV(1, 0, reinterpret_cast<const GLfloat *>(16));
    t.Color3fv(nullptr);
    t.Materialfv(GL_FRONT, GL_AMBIENT, nullptr);
    for (const auto &c : rec.calls()) {
        EXPECT_EQ(c.valueType, 0u) << c.name;
        EXPECT_TRUE(c.values.empty()) << c.name;
    }
    EXPECT_EQ(rec.texts()[2], "Color3fv(0x0)");
}

TEST_F(RecordingTable, ReturnValuesAndHooks) {
    EXPECT_EQ(t.CreateContext(":0", 3, 0), 0); // default
    rec.setReturn(ZV_SLOT_CreateContext, 41);
    // The casts give each value the return type of its entry point; GL_TRUE and GL_INVALID_ENUM
    // are plain integer macros without them.
    rec.setReturn(ZV_SLOT_IsBufferARB, GLboolean(GL_TRUE));
    rec.setReturn(ZV_SLOT_GetError, GLenum(GL_INVALID_ENUM));
    static char mapped[16];
    rec.setReturn(ZV_SLOT_MapBufferARB, static_cast<void *>(mapped));
    EXPECT_EQ(t.CreateContext(":0", 3, 0), 41);
    EXPECT_EQ(t.IsBufferARB(5), GL_TRUE);
    EXPECT_EQ(t.GetError(), GLenum(GL_INVALID_ENUM));
    EXPECT_EQ(t.MapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_ONLY_ARB), mapped);

    // A hook sees the recorded call and may write results and set the
    // value this very call returns.
    GLuint next = 100;
    // The hook writes through the caller's pointer: three names become 100, 101 and 102, leaving
    // next at 103 for the CreateContext hook. Since next is captured by reference, hooked calls
    // must stay within this test body.
    rec.setHook(ZV_SLOT_GenBuffersARB, [&](const zvtest::RecordedCall &c) {
        auto *out = reinterpret_cast<GLuint *>(c.args[1].asPointer());
        for (int k = 0; k < c.args[0].i; ++k)
            out[k] = next++;
    });
    // The return value must be read after the hook has run, or the first call would give the
    // earlier 41 instead of 103. The hook also calls back into rec, so the recorder has to allow
    // that while a call is in progress.
    rec.setHook(ZV_SLOT_CreateContext, [&](const zvtest::RecordedCall &) {
        rec.setReturn(ZV_SLOT_CreateContext, static_cast<GLint>(next++));
    });
    GLuint names[3] = {};
    t.GenBuffersARB(3, names);
    EXPECT_EQ(names[0], 100u);
    EXPECT_EQ(names[2], 102u);
    EXPECT_EQ(t.CreateContext(nullptr, 0, 0), 103);
    EXPECT_EQ(t.CreateContext(nullptr, 0, 0), 104);
    EXPECT_EQ(rec.calls().back().text(), "CreateContext(0x0,0,0)");
}

// The inner block destroys the first recorder before the second is built. If its hook survived,
// the Flush below would run FAIL; if its return value did, GetError would give GL_OUT_OF_MEMORY
// instead of 0.
TEST(RecorderState, ANewRecorderStartsAfresh) {
    {
        Recorder rec;
        rec.setReturn(ZV_SLOT_GetError, GLenum(GL_OUT_OF_MEMORY));
        rec.setHook(ZV_SLOT_Flush, [](const zvtest::RecordedCall &) { FAIL(); });
        EXPECT_EQ(Recorder::table().GetError(), GLenum(GL_OUT_OF_MEMORY));
    }
    Recorder rec;
    ZVDispatchTable t = Recorder::table();
    EXPECT_EQ(t.GetError(), 0u);
    t.Flush();
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{"GetError()", "Flush()"}));
    EXPECT_EQ(t.copies, nullptr);
    EXPECT_EQ(t.copySource, nullptr);
}

// Counting mode keeps totals and still serves set return values, but stores no calls: 1000
// vertices and one query give 1001.
TEST_F(RecordingTable, CountingModeAndThreads) {
    rec.setCountingOnly(true);
    rec.setReturn(ZV_SLOT_IsBufferARB, GLboolean(GL_TRUE));
    for (int k = 0; k < 1000; ++k)
        t.Vertex2f(0, 0);
    EXPECT_EQ(t.IsBufferARB(1), GL_TRUE);
    EXPECT_EQ(rec.count(ZV_SLOT_Vertex2f), 1000u);
    EXPECT_EQ(rec.totalCount(), 1001u);
    EXPECT_TRUE(rec.calls().empty());

    rec.setCountingOnly(false);
    // Leaving counting mode does not by itself promise zero totals, so they are cleared before the
    // threads add 4 times 250 calls.
    rec.clear();
    EXPECT_EQ(rec.totalCount(), 0u);
    std::vector<std::thread> threads;
    // n is captured by value because the loop variable changes while the threads run. The results
    // are read only after all joins, so a total below 1000 means a lost update.
    for (int n = 0; n < 4; ++n)
        threads.emplace_back([this, n] {
            for (int k = 0; k < 250; ++k)
                t.ArrayElement(n);
        });
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(rec.count(ZV_SLOT_ArrayElement), 1000u);
    EXPECT_EQ(rec.calls().size(), 1000u);
}

} // namespace
