// Lifetime of the objects in a shared record: a context keeps its bindings,
// client arrays and saved client-stack levels when it leaves its record; an
// object the record drops while something still holds it lives on, detached
// from every name table, until its last holder lets go. Checked through the
// array stage, which draws from what the context holds.
#include "loader_emulation.h"
#include "recording_table.h"
#include "zv_state.h"

#include "../array/arrayspu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using zvtest::Recorder;
using Texts = std::vector<std::string>;

namespace {

const GLfloat kVertices[6] = {1, 2, 3, 4, 5, 6};
constexpr GLuint kName = 5;

// The array stage on a recording next stage, and three state-tracker
// contexts: a and c share a record, g has one of its own.
class LifetimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        next = Recorder::table();
        ASSERT_TRUE(loadStage(&stage, SPULoad, &next));
        gl = &array_spu.self;
        a = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
        c = zvStateCreateContext(nullptr, VISUAL_RGB, a);
        g = zvStateCreateContext(nullptr, VISUAL_RGB, nullptr);
        ASSERT_TRUE(a && c && g);
    }
    void TearDown() override { zvStateDestroy(); }

    // a binds buffer 5 to the array and element targets, fills it, points its
    // vertex array at offset 0 and saves its arrays on the client stack; c
    // binds the buffer too, so that it stays in the record after a leaves.
    ZVBufferObject *holdBufferInA()
    {
        zvStateSetCurrent(a);
        GLuint name = kName;
        zvStateRegBuffers(1, &name);
        zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, kName);
        zvStateBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, kName);
        zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof kVertices, kVertices, GL_STATIC_DRAW_ARB);
        zvStateVertexPointer(3, GL_FLOAT, 0, nullptr);
        zvStateEnableClientState(GL_VERTEX_ARRAY);
        zvStatePushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        zvStateSetCurrent(c);
        zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, kName);
        zvStateSetCurrent(a);
        return a->bufferobject.boundArray;
    }

    // What a's ArrayElement(1) sends.
    Texts drawInA()
    {
        zvStateSetCurrent(a);
        rec.clear();
        gl->ArrayElement(1);
        return rec.texts();
    }

    // Every reference of a still points at obj.
    void expectAHolds(const ZVBufferObject *obj)
    {
        EXPECT_EQ(obj, a->bufferobject.boundArray);
        EXPECT_EQ(obj, a->bufferobject.boundElementArray);
        EXPECT_EQ(obj, a->client.array.vertexArray.buffer);
        EXPECT_EQ(obj, a->client.savedArrays[0].vertexArray.buffer);
    }

    // The record of `name` in ctx's shared table.
    static ZVBufferObject *listed(const ZVContext *ctx, GLuint name)
    {
        return static_cast<ZVBufferObject *>(zvHashtableSearch(ctx->shared->bufferTable, name));
    }

    Recorder rec;
    ZVDispatchTable next{};
    LoadedStage stage;
    ZVDispatchTable *gl = nullptr;
    ZVContext *a = nullptr;
    ZVContext *c = nullptr;
    ZVContext *g = nullptr;
};

// The ways a context leaves its shared record.
struct Departure {
    const char *name;
    std::function<void(ZVContext *a, ZVContext *c, ZVContext *g)> leave;
};

const Departure kDepartures[] = {
    {"ShareContext onto another global record",
     [](ZVContext *a, ZVContext *, ZVContext *g) {
         zvStateSetCurrent(g);
         zvStateShareContext(GL_TRUE);
         zvStateSetCurrent(a);
         zvStateShareContext(GL_TRUE);
     }},
    {"ShareLists", [](ZVContext *a, ZVContext *, ZVContext *g) { zvStateShareLists(a, g); }},
    {"ShareContext(false) from the global record",
     [](ZVContext *a, ZVContext *, ZVContext *) {
         zvStateSetCurrent(a);
         zvStateShareContext(GL_TRUE);  // a's record, which c shares, becomes the global one
         zvStateShareContext(GL_FALSE);
     }},
};

}  // namespace

TEST_F(LifetimeTest, LeavingTheRecordKeepsBindingsArraysAndSavedLevels)
{
    for (const Departure &d : kDepartures) {
        SCOPED_TRACE(d.name);
        TearDown();
        SetUp();
        ZVBufferObject *obj = holdBufferInA();
        ZVSharedState *old = a->shared;
        ASSERT_EQ(Texts{"Vertex3fv(4,5,6)"}, drawInA());

        d.leave(a, c, g);
        ASSERT_NE(old, a->shared);
        expectAHolds(obj);
        EXPECT_EQ(reinterpret_cast<const GLubyte *>(0), a->client.array.vertexArray.pointer);
        EXPECT_EQ(Texts{"Vertex3fv(4,5,6)"}, drawInA());
        // c still uses the buffer: it stays in the old record under its name.
        EXPECT_EQ(obj, listed(c, kName));
        EXPECT_FALSE(obj->detached);
        // The holders: a's two bindings, its array and its saved level, c's
        // binding, and the name table.
        EXPECT_EQ(6u, obj->refCount);
    }
}

// The ways the old record drops the buffer while a still holds it.
struct Drop {
    const char *name;
    std::function<void(ZVContext *c, ZVContext *g)> drop;
    uint32_t othersHolding;  // c's binding, when c keeps it
};

const Drop kDrops[] = {
    {"the name deleted",
     [](ZVContext *c, ZVContext *) {
         zvStateSetCurrent(c);
         zvStateDeleteBuffersARB(1, &kName);
     },
     0},
    {"the record freed with its last context", [](ZVContext *c, ZVContext *) { zvStateDestroyContext(c); }, 0},
    {"the record released by its last context's departure",
     [](ZVContext *c, ZVContext *g) { zvStateShareLists(c, g); }, 1},
};

TEST_F(LifetimeTest, ADroppedObjectLivesOnDetachedUntilItsLastHolderLetsGo)
{
    for (const Drop &d : kDrops) {
        SCOPED_TRACE(d.name);
        TearDown();
        SetUp();
        ZVBufferObject *obj = holdBufferInA();
        zvStateShareLists(a, g);
        d.drop(c, g);

        // No table lists it; a draws from it as before.
        EXPECT_TRUE(obj->detached);
        EXPECT_NE(obj, listed(a, kName));
        expectAHolds(obj);
        EXPECT_EQ(4u + d.othersHolding, obj->refCount);
        EXPECT_EQ(Texts{"Vertex3fv(4,5,6)"}, drawInA());
        GLint size = 0;
        zvStateGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
        EXPECT_EQ(GLint(sizeof kVertices), size);

        // a lets go one holder after the other; the pop hands the saved
        // level's reference back to the live array, which still draws.
        zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        zvStateBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        zvStateVertexPointer(3, GL_FLOAT, 0, kVertices);
        EXPECT_EQ(1u + d.othersHolding, obj->refCount);
        zvStatePopClientAttrib();
        EXPECT_EQ(obj, a->client.array.vertexArray.buffer);
        EXPECT_EQ(1u + d.othersHolding, obj->refCount);
        EXPECT_EQ(Texts{"Vertex3fv(4,5,6)"}, drawInA());
        // The pop bound the saved name again, which a's record now gives a
        // new, empty buffer of its own.
        EXPECT_EQ(kName, a->bufferobject.boundArray->id);
        EXPECT_NE(obj, a->bufferobject.boundArray);
        EXPECT_EQ(listed(a, kName), a->bufferobject.boundElementArray);
        // The last one frees it (the sanitizer builds check that it is gone
        // and that nothing read it afterwards).
        zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        zvStateVertexPointer(3, GL_FLOAT, 0, kVertices);
        EXPECT_EQ(Texts{"Vertex3fv(4,5,6)"}, drawInA());
    }
}

// A detached object reached through a context's bindings takes writes and
// mapping like any other; a delete of its old name elsewhere no longer
// reaches it.
TEST_F(LifetimeTest, ADetachedObjectStillTakesWritesAndMaps)
{
    ZVBufferObject *obj = holdBufferInA();
    zvStateShareLists(a, g);
    zvStateDestroyContext(c);
    ASSERT_TRUE(obj->detached);

    const GLfloat changed[3] = {7, 8, 9};
    zvStateBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 12, sizeof changed, changed);
    EXPECT_EQ(Texts{"Vertex3fv(7,8,9)"}, drawInA());
    auto *mapped = static_cast<GLfloat *>(zvStateMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB));
    ASSERT_NE(nullptr, mapped);
    mapped[4] = 10;
    EXPECT_TRUE(zvStateUnmapBufferARB(GL_ARRAY_BUFFER_ARB));
    EXPECT_EQ(Texts{"Vertex3fv(7,10,9)"}, drawInA());

    // Name 5 in a's new record is a different buffer altogether.
    GLuint name = kName;
    zvStateRegBuffers(1, &name);
    zvStateBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, kName);
    ZVBufferObject *fresh = a->bufferobject.boundPixelPack;
    EXPECT_NE(obj, fresh);
    zvStateDeleteBuffersARB(1, &kName);
    EXPECT_EQ(a->bufferobject.defaultObject, a->bufferobject.boundPixelPack);
    expectAHolds(obj);
    EXPECT_EQ(Texts{"Vertex3fv(7,10,9)"}, drawInA());
}

// A context destroyed while it still holds detached objects gives them back.
TEST_F(LifetimeTest, DestroyingTheLastHolderFreesDetachedObjects)
{
    ZVBufferObject *obj = holdBufferInA();
    zvStateShareLists(a, g);
    zvStateSetCurrent(c);
    zvStateDeleteBuffersARB(1, &kName);
    ASSERT_TRUE(obj->detached);
    EXPECT_EQ(4u, obj->refCount);
    zvStateSetCurrent(g);
    const int id = a->id;
    // The sanitizer builds' leak checker sees the buffer and its copy gone.
    zvStateDestroyContext(a);
    EXPECT_EQ(nullptr, g_pAvailableContexts[id]);
}
