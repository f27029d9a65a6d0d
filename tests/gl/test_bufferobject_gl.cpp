// Buffer objects diffed and switched into Mesa, checked with Mesa's own
// answers: bindings, stored contents and sizes, and the arrays that the full
// re-upload specifies again.
#include "mesa_gl.h"
#include "zv_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class BufferObjectGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok()) << gl.error();
        ASSERT_TRUE(gl.makeCurrent());
        gl.fillDispatch(&mesa);
        ASSERT_TRUE(mesa.BindBufferARB && mesa.GetBufferSubDataARB && mesa.GetString);
        counting.wrap(&mesa);
        zvStateInit();
        zvBufferObjectResetSupportProbe();
        zvSPUInitDispatchTable(counting.table());
        zvStateDiffAPI(counting.table());
    }
    void TearDown() override
    {
        zvStateDestroy();
        zvBufferObjectResetSupportProbe();
        ZVDispatchTable *t = counting.table();
        while (ZVCopyListNode *node = t->copies) {  // the diff table's entry
            t->copies = node->next;
            zvFree(node);
        }
        // Leave Mesa's buffer namespace empty for the next test.
        GLuint names[16];
        for (GLuint i = 0; i < 16; i++)
            names[i] = i + 1;
        mesa.DeleteBuffersARB(16, names);
    }

    GLint mesaInt(GLenum pname)
    {
        GLint v = -1;
        mesa.GetIntegerv(pname, &v);
        return v;
    }

    // Mesa's binding of each target and the contents of the buffer bound
    // there equal the context's record.
    void expectMesaHolds(ZVContext *c)
    {
        struct Target {
            GLenum target;
            GLenum binding;
        };
        const Target targets[] = {
            {GL_ARRAY_BUFFER_ARB, GL_ARRAY_BUFFER_BINDING_ARB},
            {GL_ELEMENT_ARRAY_BUFFER_ARB, GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB},
            {GL_PIXEL_PACK_BUFFER_ARB, GL_PIXEL_PACK_BUFFER_BINDING_ARB},
            {GL_PIXEL_UNPACK_BUFFER_ARB, GL_PIXEL_UNPACK_BUFFER_BINDING_ARB},
        };
        for (const Target &t : targets) {
            const ZVBufferObject *obj = zvStateGetBoundBufferObject(t.target, &c->bufferobject);
            ASSERT_NE(nullptr, obj);
            EXPECT_EQ(GLint(obj->hwid), mesaInt(t.binding)) << std::hex << t.target;
            if (!obj->id)
                continue;
            GLint size = -1, usage = 0;
            mesa.GetBufferParameterivARB(t.target, GL_BUFFER_SIZE_ARB, &size);
            mesa.GetBufferParameterivARB(t.target, GL_BUFFER_USAGE_ARB, &usage);
            EXPECT_EQ(obj->size, size);
            EXPECT_EQ(GLint(obj->usage), usage);
            std::vector<uint8_t> back(static_cast<size_t>(obj->size), 0xEE);
            mesa.GetBufferSubDataARB(t.target, 0, obj->size, back.data());
            ASSERT_NE(nullptr, obj->data);
            EXPECT_EQ(0, std::memcmp(back.data(), obj->data, back.size())) << std::hex << t.target;
        }
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    }

    // The buffer-object step of the context switch.
    static void switchBuffers(ZVContext *from, ZVContext *to)
    {
        if (zvBitsAny(stateBits->bufferobject.dirty, to->bitId))
            zvStateBufferObjectSwitch(&stateBits->bufferobject, to->bitId, from, to);
    }

    static std::vector<uint8_t> pattern(size_t n, uint8_t seed)
    {
        std::vector<uint8_t> v(n);
        for (size_t i = 0; i < n; i++)
            v[i] = static_cast<uint8_t>(seed + 7 * i);
        return v;
    }

    MesaGL gl;
    ZVDispatchTable mesa{};
    CountingTable counting;
};

}  // namespace

// A context standing for what Mesa holds follows the tracker context with
// the diff; afterwards Mesa and both records agree and a second diff is empty.
TEST_F(BufferObjectGL, DiffUploadsBindingsAndContents)
{
    ZVContext *b = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *mirror = zvStateCreateContext(nullptr, 0, b);
    zvStateSetCurrent(b);
    GLuint names[2] = {};
    zvStateGenBuffersARB(2, names);
    const std::vector<uint8_t> one = pattern(64, 3), two = pattern(24, 100);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, names[0]);
    zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, 64, one.data(), GL_STATIC_DRAW_ARB);
    const uint8_t patch[4] = {1, 2, 3, 4};
    zvStateBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 60, 4, patch);  // ends exactly at the size
    zvStateBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, names[1]);
    zvStateBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 24, two.data(), GL_DYNAMIC_DRAW_ARB);
    zvStateBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, names[0]);

    zvStateBufferObjectDiff(&stateBits->bufferobject, mirror->bitId, mirror, b);
    expectMesaHolds(b);
    for (GLenum t : {GL_ARRAY_BUFFER_ARB, GL_ELEMENT_ARRAY_BUFFER_ARB, GL_PIXEL_UNPACK_BUFFER_ARB})
        EXPECT_EQ(zvStateGetBoundBufferObject(t, &b->bufferobject),
                  zvStateGetBoundBufferObject(t, &mirror->bufferobject));
    counting.reset();
    zvStateBufferObjectDiff(&stateBits->bufferobject, mirror->bitId, mirror, b);
    EXPECT_EQ(0u, counting.total());

    // A write map changes the contents; the next diff sends them whole.
    auto *p = static_cast<uint8_t *>(zvStateMapBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB));
    ASSERT_NE(nullptr, p);
    p[0] = 0x55;
    EXPECT_TRUE(zvStateUnmapBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB));
    zvStateBufferObjectDiff(&stateBits->bufferobject, mirror->bitId, mirror, b);
    EXPECT_EQ(1u, counting.count(ZV_SLOT_BufferDataARB));
    expectMesaHolds(b);
}

// Switching between two contexts of one share group, each of which changed
// Mesa directly while it was current (as the chain below passes the calls).
TEST_F(BufferObjectGL, SwitchBetweenContextsThatShareBuffers)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    ZVContext *b = zvStateCreateContext(nullptr, 0, a);
    const std::vector<uint8_t> one = pattern(32, 9), two = pattern(16, 40);

    // a is current on Mesa.
    switchBuffers(defaultContext, a);
    zvStateSetCurrent(a);
    GLuint names[2] = {};
    zvStateGenBuffersARB(2, names);
    for (ZVDispatchTable *t : {static_cast<ZVDispatchTable *>(nullptr), &mesa}) {
        auto bind = t ? t->BindBufferARB : zvStateBindBufferARB;
        auto data = t ? t->BufferDataARB : zvStateBufferDataARB;
        bind(GL_ARRAY_BUFFER_ARB, names[0]);
        data(GL_ARRAY_BUFFER_ARB, 32, one.data(), GL_STREAM_DRAW_ARB);
        bind(GL_PIXEL_PACK_BUFFER_ARB, names[1]);
        data(GL_PIXEL_PACK_BUFFER_ARB, 16, two.data(), GL_STATIC_READ_ARB);
    }
    expectMesaHolds(a);

    // b gets its own bindings (its defaults) on the way in.
    switchBuffers(a, b);
    zvStateSetCurrent(b);
    expectMesaHolds(b);
    const uint8_t patch[2] = {0xAB, 0xCD};
    for (ZVDispatchTable *t : {static_cast<ZVDispatchTable *>(nullptr), &mesa}) {
        auto bind = t ? t->BindBufferARB : zvStateBindBufferARB;
        auto subData = t ? t->BufferSubDataARB : zvStateBufferSubDataARB;
        bind(GL_ELEMENT_ARRAY_BUFFER_ARB, names[0]);
        subData(GL_ELEMENT_ARRAY_BUFFER_ARB, 30, 2, patch);
    }
    expectMesaHolds(b);

    switchBuffers(b, a);
    expectMesaHolds(a);
    EXPECT_EQ(zvStateGetBoundBufferObject(GL_ARRAY_BUFFER_ARB, &a->bufferobject),
              b->bufferobject.boundElementArray);  // from stays as it was
    switchBuffers(a, b);
    expectMesaHolds(b);
    switchBuffers(b, a);
    expectMesaHolds(a);
}

// After Mesa lost the buffers, the switch uploads every kept copy (making a
// name for a buffer that never had one), re-specifies the arrays that live in
// buffers and binds everything again.
TEST_F(BufferObjectGL, ResyncRebuildsBuffersAndArrays)
{
    ZVContext *a = zvStateCreateContext(nullptr, 0, nullptr);
    zvStateSetCurrent(a);
    GLuint names[2] = {};
    zvStateGenBuffersARB(2, names);
    const std::vector<uint8_t> one = pattern(48, 1), two = pattern(12, 77);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, names[1]);
    zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, 12, two.data(), GL_STATIC_DRAW_ARB);
    zvStateBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, names[1]);
    zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, names[0]);
    zvStateBufferDataARB(GL_ARRAY_BUFFER_ARB, 48, one.data(), GL_DYNAMIC_DRAW_ARB);
    zvStateVertexPointer(3, GL_FLOAT, 0, reinterpret_cast<const GLvoid *>(12));
    zvStateClientActiveTextureARB(GL_TEXTURE1_ARB);
    zvStateTexCoordPointer(2, GL_FLOAT, 24, reinterpret_cast<const GLvoid *>(4));
    zvStateVertexAttribPointerARB(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 8, reinterpret_cast<const GLvoid *>(16));
    ZVBufferObject *lost = static_cast<ZVBufferObject *>(zvHashtableSearch(a->shared->bufferTable, names[1]));
    ASSERT_NE(nullptr, lost);
    lost->hwid = 0;
    a->shared->bufferResyncNeeded = GL_TRUE;
    GLuint taken[2] = {};  // Mesa already knows the tracker's names
    mesa.GenBuffersARB(2, taken);
    ASSERT_EQ(names[1], taken[1]);

    zvStateBufferObjectSwitch(&stateBits->bufferobject, a->bitId, defaultContext, a);
    EXPECT_FALSE(a->shared->bufferResyncNeeded);
    ASSERT_NE(0u, lost->hwid);
    EXPECT_EQ(names[1], zvStateBufferHWIDtoID(lost->hwid));
    expectMesaHolds(a);

    GLint binding = -1;
    mesa.GetIntegerv(GL_VERTEX_ARRAY_BUFFER_BINDING_ARB, &binding);
    EXPECT_EQ(GLint(names[0]), binding);
    GLvoid *ptr = nullptr;
    mesa.GetPointerv(GL_VERTEX_ARRAY_POINTER, &ptr);
    EXPECT_EQ(reinterpret_cast<GLvoid *>(12), ptr);
    EXPECT_EQ(1, mesaInt(GL_CLIENT_ACTIVE_TEXTURE_ARB) - GL_TEXTURE0_ARB);
    mesa.GetIntegerv(GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING_ARB, &binding);
    EXPECT_EQ(GLint(names[0]), binding);
    EXPECT_EQ(24, mesaInt(GL_TEXTURE_COORD_ARRAY_STRIDE));
    mesa.GetVertexAttribivARB(3, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING_ARB, &binding);
    EXPECT_EQ(GLint(names[0]), binding);
    GLint normalized = -1;
    mesa.GetVertexAttribivARB(3, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED_ARB, &normalized);
    EXPECT_EQ(1, normalized);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
}
