// The client group switched and diffed into Mesa: arrays in client memory
// and in buffer objects, texture units, generic attributes, enables and the
// pixel store, read back with Mesa's own queries.
#include "mesa_gl.h"
#include "zv_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using GetIntegerv = void (*)(GLenum, GLint *);
using GetPointerv = void (*)(GLenum, GLvoid **);
using IsEnabled = GLboolean (*)(GLenum);
using GetVertexAttribiv = void (*)(GLuint, GLenum, GLint *);
using GetVertexAttribPointerv = void (*)(GLuint, GLenum, GLvoid **);
using ClientActiveTexture = void (*)(GLenum);
using InterleavedArrays = void (*)(GLenum, GLsizei, const GLvoid *);

// Client memory the arrays point into.
alignas(16) unsigned char clientMemory[4096];
// Turns a byte offset into an address inside clientMemory. Used while no array buffer is bound, so
// the value is a real pointer.
const GLvoid *mem(size_t offset) { return clientMemory + offset; }
// Packs a byte offset into a pointer argument. With an array buffer bound, GL reads the pointer of
// an array call as an offset into that buffer, so off(16) means byte 16 and is not dereferenced.
const GLvoid *off(uintptr_t offset) { return reinterpret_cast<const GLvoid *>(offset); }

// One fixed-function array as the real GL reports it. Queries a kind does
// not have are left at -1.
struct ArrayQuery {
    const char *name;
    int index;  // array index of the tracked array (texture: of unit 0)
    GLenum cap;
    GLenum pointer;
    // Zero stands for a kind without a size query, as with normals, and makes expectArray skip
    // that comparison. The type field works the same way for edge flags.
    GLenum size;
    GLenum type;
    GLenum stride;
    GLenum binding;
};

const ArrayQuery kArrayQueries[] = {
    {"vertex", 0, GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE,
     GL_VERTEX_ARRAY_STRIDE, GL_VERTEX_ARRAY_BUFFER_BINDING},
    {"normal", 6, GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_POINTER, 0, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE,
     GL_NORMAL_ARRAY_BUFFER_BINDING},
    {"colour", 1, GL_COLOR_ARRAY, GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE,
     GL_COLOR_ARRAY_STRIDE, GL_COLOR_ARRAY_BUFFER_BINDING},
    {"index", 5, GL_INDEX_ARRAY, GL_INDEX_ARRAY_POINTER, 0, GL_INDEX_ARRAY_TYPE, GL_INDEX_ARRAY_STRIDE,
     GL_INDEX_ARRAY_BUFFER_BINDING},
    {"edge flag", 4, GL_EDGE_FLAG_ARRAY, GL_EDGE_FLAG_ARRAY_POINTER, 0, 0, GL_EDGE_FLAG_ARRAY_STRIDE,
     GL_EDGE_FLAG_ARRAY_BUFFER_BINDING},
    {"secondary colour", 3, GL_SECONDARY_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY_POINTER,
     GL_SECONDARY_COLOR_ARRAY_SIZE, GL_SECONDARY_COLOR_ARRAY_TYPE, GL_SECONDARY_COLOR_ARRAY_STRIDE,
     GL_SECONDARY_COLOR_ARRAY_BUFFER_BINDING},
    {"fog coordinate", 2, GL_FOG_COORD_ARRAY, GL_FOG_COORD_ARRAY_POINTER, 0, GL_FOG_COORD_ARRAY_TYPE,
     GL_FOG_COORD_ARRAY_STRIDE, GL_FOG_COORD_ARRAY_BUFFER_BINDING},
    {"texture", 7, GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_SIZE,
     GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING},
};

// Position of the texture row in kArrayQueries. That row has to be handled apart from the others
// because its answers depend on the active client texture unit.
constexpr int kTextureQuery = 7;

// The order is a contract: eight unpack names, then eight pack names, with the same sequence of
// fields in both halves. pixelStoreValue and the pixel values in setUpArrays are matched to it by
// position alone.
const GLenum kPixelStoreNames[] = {
    GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,   GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT,
    GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES, GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST,
    GL_PACK_ROW_LENGTH,   GL_PACK_SKIP_ROWS,     GL_PACK_SKIP_PIXELS,   GL_PACK_ALIGNMENT,
    GL_PACK_IMAGE_HEIGHT, GL_PACK_SKIP_IMAGES,   GL_PACK_SWAP_BYTES,    GL_PACK_LSB_FIRST,
};

// Gives the tracked value for kPixelStoreNames[i]. The half picks the record and i % 8 the field:
// i = 11 takes c.pack and entry 3, the alignment, which pairs with GL_PACK_ALIGNMENT.
GLint pixelStoreValue(const ZVClientState &c, int i)
{
    const ZVPixelPackState &s = i < 8 ? c.unpack : c.pack;
    const GLint values[] = {s.rowLength, s.skipRows, s.skipPixels, s.alignment,
                            s.imageHeight, s.skipImages, s.swapBytes, s.lsbFirst};
    return values[i % 8];
}

// Fixture with one real Mesa context and two tracked contexts, a and b. Tests change tracked state
// through the zvState setters, carry it to Mesa with clientSwitch or clientDiff, and compare with
// expectMesaHolds. Calls the tracker sends through diff_api are counted, so a test can also assert
// that nothing was sent.
class ClientGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok()) << gl.error();
        // The context has to be current before anything below is called, because GL entry points
        // act on whichever context is current.
        ASSERT_TRUE(gl.makeCurrent());
        gl.fillDispatch(&mesa);
        for (const char *name : {"SecondaryColorPointerEXT", "FogCoordPointerEXT", "VertexAttribPointerARB",
                                 "ClientActiveTextureARB", "BindBufferARB", "EnableVertexAttribArrayARB"})
            ASSERT_TRUE(gl.offers(name)) << name;
        counting.wrap(&mesa);
        zvStateInit();
        // Copies the table as ZV_SLOT_COUNT consecutive pointers, so the tracker's diffs and
        // switches go through the counting entries on their way to Mesa.
        std::memcpy(&diff_api, counting.table(), ZV_SLOT_COUNT * sizeof(void *));
        getIntegerv = reinterpret_cast<GetIntegerv>(MesaGL::proc("glGetIntegerv"));
        getPointerv = reinterpret_cast<GetPointerv>(MesaGL::proc("glGetPointerv"));
        isEnabled = reinterpret_cast<IsEnabled>(MesaGL::proc("glIsEnabled"));
        getVertexAttribiv = reinterpret_cast<GetVertexAttribiv>(MesaGL::proc("glGetVertexAttribiv"));
        getVertexAttribPointerv =
            reinterpret_cast<GetVertexAttribPointerv>(MesaGL::proc("glGetVertexAttribPointerv"));
        clientActiveTexture = reinterpret_cast<ClientActiveTexture>(MesaGL::proc("glClientActiveTexture"));
        // The null last argument means that a and b share no objects; DiffMakesFromEqualTo passes
        // a context there to get sharing.
        a = zvStateCreateContext(nullptr, 0, nullptr);
        b = zvStateCreateContext(nullptr, 0, nullptr);
    }
    void TearDown() override
    {
        zvStateDestroy();
        mesa.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    }

    // The buffer-object group runs before the client group in a switch; it
    // leaves the real array-buffer binding at the target's.
    void bindTargetBuffer(const ZVContext *to)
    {
        const ZVBufferObject *bound = to->bufferobject.boundArray;
        // Goes through mesa and not diff_api, which keeps this bind out of the counts. The tests
        // that expect a total of zero after a repeated switch or diff depend on that.
        mesa.BindBufferARB(GL_ARRAY_BUFFER_ARB, bound ? bound->hwid : 0);
    }
    void clientSwitch(ZVContext *from, ZVContext *to)
    {
        bindTargetBuffer(to);
        // The dirty bit tested is the target's: it says whether something changed since that
        // context was last brought up to date. With no bit set the group is skipped entirely.
        if (zvBitsAny(stateBits->client.dirty, to->bitId))
            zvStateClientSwitch(&stateBits->client, to->bitId, from, to);
    }
    void clientDiff(ZVContext *from, ZVContext *to)
    {
        bindTargetBuffer(to);
        // A diff tests the bit of from, unlike a switch, because from is the record of what Mesa
        // holds and is itself updated to match the target.
        if (zvBitsAny(stateBits->client.dirty, from->bitId))
            zvStateClientDiff(&stateBits->client, from->bitId, from, to);
    }

    void expectArray(const ArrayQuery &q, const ZVClientPointer &cp)
    {
        SCOPED_TRACE(q.name);
        GLvoid *pointer = nullptr;
        getPointerv(q.pointer, &pointer);
        EXPECT_EQ(static_cast<const void *>(cp.pointer), pointer);
        EXPECT_EQ(cp.enabled != 0, isEnabled(q.cap) != 0);
        GLint v = -1;
        if (q.size) {
            getIntegerv(q.size, &v);
            EXPECT_EQ(cp.size, v);
        }
        if (q.type) {
            getIntegerv(q.type, &v);
            EXPECT_EQ(static_cast<GLint>(cp.type), v);
        }
        getIntegerv(q.stride, &v);
        EXPECT_EQ(cp.stride, v);
        getIntegerv(q.binding, &v);
        // An array without a buffer must report binding 0, so a null buffer is compared as 0.
        EXPECT_EQ(static_cast<GLint>(cp.buffer ? cp.buffer->hwid : 0), v);
    }

    // What Mesa holds equals the context's client record (the pixel store
    // too, unless `pixelStore` is false).
    void expectMesaHolds(ZVContext *c, bool pixelStore = true)
    {
        ZVClientState *cs = &c->client;
        for (const ArrayQuery &q : kArrayQueries)
            if (&q != &kArrayQueries[kTextureQuery])
                expectArray(q, *zvClientArray(cs, q.index));
        for (int u = 0; u < ZVSTATECLIENT_MAX_TEXCOORD_ARRAYS; u++) {
            SCOPED_TRACE(testing::Message() << "unit " << u);
            clientActiveTexture(GL_TEXTURE0 + u);
            expectArray(kArrayQueries[kTextureQuery], cs->array.texCoordArrays[u]);
        }
        // The loop above leaves Mesa on the last unit it visited, so the selector is put back to
        // the unit the context has active.
        clientActiveTexture(GL_TEXTURE0 + cs->clientActiveUnit);
        GLint v = -1;
        getIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &v);
        EXPECT_EQ(static_cast<GLint>(GL_TEXTURE0 + cs->clientActiveUnit), v);

        // Starts at 1, so generic attribute 0 is not compared here.
        for (GLuint k = 1; k < ZVSTATECLIENT_MAX_ATTRIB_ARRAYS; k++) {
            SCOPED_TRACE(testing::Message() << "attribute " << k);
            const ZVClientPointer &cp = cs->array.attribArrays[k];
            GLvoid *pointer = nullptr;
            getVertexAttribPointerv(k, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
            EXPECT_EQ(static_cast<const void *>(cp.pointer), pointer);
            // Paired by position with the names below, so both lists must be changed together.
            const GLint expected[] = {cp.size, static_cast<GLint>(cp.type), cp.stride, cp.normalized, cp.enabled,
                                      static_cast<GLint>(cp.buffer ? cp.buffer->hwid : 0)};
            const GLenum names[] = {GL_VERTEX_ATTRIB_ARRAY_SIZE,       GL_VERTEX_ATTRIB_ARRAY_TYPE,
                                    GL_VERTEX_ATTRIB_ARRAY_STRIDE,     GL_VERTEX_ATTRIB_ARRAY_NORMALIZED,
                                    GL_VERTEX_ATTRIB_ARRAY_ENABLED,    GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING};
            for (size_t i = 0; i < std::size(names); i++) {
                // Reset before each query so that a query that writes nothing shows up as -1 and
                // not as the previous answer.
                v = -1;
                getVertexAttribiv(k, names[i], &v);
                EXPECT_EQ(expected[i], v) << names[i];
            }
        }

        getIntegerv(GL_ARRAY_BUFFER_BINDING, &v);
        EXPECT_EQ(static_cast<GLint>(c->bufferobject.boundArray->hwid), v);
        // The flag sits in the loop condition, so passing false skips every pixel store query.
        for (size_t i = 0; pixelStore && i < std::size(kPixelStoreNames); i++) {
            getIntegerv(kPixelStoreNames[i], &v);
            EXPECT_EQ(pixelStoreValue(*cs, static_cast<int>(i)), v) << kPixelStoreNames[i];
        }
        // GL keeps an error until it is read, so this catches a rejected query above as well as a
        // rejected call from the switch or diff before it.
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());
    }

    // c's client state: every kind of array, in client memory and in a
    // buffer object, texture unit 3 with unit 1 left active, two generic
    // attributes, enables and the pixel store. The array buffer stays bound.
    static void setUpArrays(ZVContext *c)
    {
        // The setters below take no context argument and act on the current one, so c must be made
        // current first.
        zvStateSetCurrent(c);
        GLuint name = 0;
        zvStateGenBuffersARB(1, &name);
        // The arrays set before the buffer is bound take addresses in client memory. Moving one of
        // them below the bind would turn its address into a buffer offset.
        zvStateVertexPointer(3, GL_FLOAT, 0, mem(0));
        // Texture coordinate calls apply to the active client unit, so the pointer and the enable
        // must both come before the change to unit 1.
        zvStateClientActiveTextureARB(GL_TEXTURE3_ARB);
        zvStateTexCoordPointer(2, GL_SHORT, 20, mem(64));
        zvStateEnableClientState(GL_TEXTURE_COORD_ARRAY);
        zvStateClientActiveTextureARB(GL_TEXTURE1_ARB);
        zvStateSecondaryColorPointerEXT(3, GL_UNSIGNED_BYTE, 0, mem(128));
        zvStateFogCoordPointerEXT(GL_DOUBLE, 0, mem(256));
        zvStateEdgeFlagPointer(0, mem(512));
        zvStateIndexPointer(GL_INT, 0, mem(768));
        zvStateVertexAttribPointerARB(5, 2, GL_UNSIGNED_SHORT, GL_TRUE, 0, mem(1024));
        // From here on the pointer arguments are offsets into this buffer, for colour, normal and
        // attribute 9.
        zvStateBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
        zvStateColorPointer(4, GL_UNSIGNED_BYTE, 0, off(16));
        zvStateNormalPointer(GL_SHORT, 12, off(4));
        zvStateVertexAttribPointerARB(9, 3, GL_FLOAT, GL_FALSE, 32, off(48));
        for (GLenum cap : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY, GL_SECONDARY_COLOR_ARRAY_EXT,
                           GL_FOG_COORDINATE_ARRAY_EXT, GL_EDGE_FLAG_ARRAY, GL_INDEX_ARRAY})
            zvStateEnableClientState(cap);
        zvStateEnableVertexAttribArrayARB(5);
        zvStateEnableVertexAttribArrayARB(9);
        // One value per entry of kPixelStoreNames, in its order. The fourth value, 2, is the
        // unpack alignment and the twelfth, 8, the pack alignment; both differ from the default of
        // 4, so a value that was not sent is noticed.
        const GLint pixel[] = {17, 2, 3, 2, 5, 1, 1, 1, 7, 4, 6, 8, 9, 2, 1, 0};
        for (size_t i = 0; i < std::size(kPixelStoreNames); i++)
            zvStatePixelStorei(kPixelStoreNames[i], pixel[i]);
        // Fails here if the tracker rejected one of the calls above, before the comparison with
        // Mesa can be misleading.
        ASSERT_EQ(GLenum(GL_NO_ERROR), zvStateGetError());
    }

    MesaGL gl;
    ZVDispatchTable mesa{};
    CountingTable counting;
    GetIntegerv getIntegerv = nullptr;
    GetPointerv getPointerv = nullptr;
    IsEnabled isEnabled = nullptr;
    GetVertexAttribiv getVertexAttribiv = nullptr;
    GetVertexAttribPointerv getVertexAttribPointerv = nullptr;
    ClientActiveTexture clientActiveTexture = nullptr;
    ZVContext *a = nullptr;
    ZVContext *b = nullptr;
};

}  // namespace

TEST_F(ClientGL, MesaStartsAtTheTrackersDefaults)
{
    // No switch or diff has run yet, so this passes only if a new tracked context starts with the
    // values Mesa itself starts with.
    expectMesaHolds(a);
}

// Mesa holds a's state. b's own setters marked every context but b, so the
// switch to a visits them and a later switch back to b sends b's values.
TEST_F(ClientGL, SwitchBringsMesaToEachContext)
{
    setUpArrays(b);
    clientSwitch(b, a);
    expectMesaHolds(a);

    counting.reset();
    clientSwitch(a, b);
    expectMesaHolds(b);
    // Only attributes 5 and 9 were given pointers in b, so exactly two calls are due; resending
    // unchanged attributes would raise the count.
    EXPECT_EQ(2u, counting.count(ZV_SLOT_VertexAttribPointerARB));
    EXPECT_EQ(1u, counting.count(ZV_SLOT_ColorPointer));

    counting.reset();
    clientSwitch(b, a);
    expectMesaHolds(a);
    counting.reset();
    // The previous switch cleared a's dirty bits and no setter ran since, so this one must send
    // nothing.
    clientSwitch(b, a);
    EXPECT_EQ(0u, counting.total());
}

TEST_F(ClientGL, DiffMakesFromEqualTo)
{
    setUpArrays(b);
    // The new context has default client state, which is what Mesa still holds because b's setup
    // has not been sent. Sharing lets the mirror refer to b's buffer object after the diff.
    ZVContext *mirror = zvStateCreateContext(nullptr, 0, b);  // what Mesa holds, sharing b's objects
    clientDiff(mirror, b);
    expectMesaHolds(b, false);
    // The diff does not carry the pixel store: Mesa keeps the mirror's.
    GLint v = -1;
    getIntegerv(GL_UNPACK_ALIGNMENT, &v);
    // b asked for an unpack alignment of 2, so 4 shows that neither Mesa nor the mirror received
    // it.
    EXPECT_EQ(4, v);
    EXPECT_EQ(4, mirror->client.unpack.alignment);
    for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++) {
        SCOPED_TRACE(i);
        const ZVClientPointer *m = zvClientArray(&mirror->client, i);
        const ZVClientPointer *t = zvClientArray(&b->client, i);
        EXPECT_EQ(t->pointer, m->pointer);
        EXPECT_EQ(t->stride, m->stride);
        EXPECT_EQ(t->enabled, m->enabled);
        // Each context has its own default buffer object, so the mirror's is translated to b's
        // before comparing. Named buffers are shared and must be the same object.
        EXPECT_EQ(t->buffer, m->buffer == mirror->bufferobject.defaultObject ? b->bufferobject.defaultObject
                                                                             : m->buffer);
    }
    EXPECT_EQ(b->client.clientActiveUnit, mirror->client.clientActiveUnit);
    counting.reset();
    // The first diff made the mirror equal to b and cleared its bits, so a second finds nothing to
    // send.
    clientDiff(mirror, b);
    EXPECT_EQ(0u, counting.total());
}

// A switch after the tracker's InterleavedArrays leaves Mesa where Mesa's own
// InterleavedArrays does.
TEST_F(ClientGL, InterleavedArraysMatchMesasOwn)
{
    auto interleaved = reinterpret_cast<InterleavedArrays>(MesaGL::proc("glInterleavedArrays"));
    struct Case {
        GLenum format;
        GLsizei stride;
    };
    // Stride 0 asks for tightly packed vertices; the 40 checks an explicit stride, since a packed
    // GL_C4UB_V3F vertex takes only 4 + 12 = 16 bytes.
    const Case cases[] = {{GL_T2F_C4F_N3F_V3F, 0}, {GL_C4UB_V3F, 40}, {GL_T4F_V4F, 0}, {GL_N3F_V3F, 0}};
    MesaGL reference;
    ASSERT_TRUE(reference.ok()) << reference.error();
    // Makes gl current again, whatever creating the second context left current, so that the
    // switches below reach it.
    ASSERT_TRUE(gl.makeCurrent());

    // Vertex, normal, colour, texture unit 2: enables, and for the enabled
    // ones pointer, size, type, stride.
    auto readBack = [&]() {
        std::vector<intptr_t> out;
        clientActiveTexture(GL_TEXTURE2);
        for (int q : {0, 1, 2, kTextureQuery}) {
            const ArrayQuery &aq = kArrayQueries[q];
            bool enabled = isEnabled(aq.cap);
            out.push_back(enabled);
            // A disabled array adds only its enable flag, so leftover pointers in arrays that are
            // off do not count as differences.
            if (!enabled)
                continue;
            GLvoid *pointer = nullptr;
            getPointerv(aq.pointer, &pointer);
            out.push_back(reinterpret_cast<intptr_t>(pointer));
            for (GLenum pname : {aq.size, aq.type, aq.stride}) {
                GLint v = -1;
                // A kind without the query still adds -1, as the normal array does for its size,
                // so entries keep their places in both lists.
                if (pname)
                    getIntegerv(pname, &v);
                out.push_back(v);
            }
        }
        return out;
    };

    // While a is current, its calls reach Mesa too. A switch to b must then
    // undo what the interleaved call left, and the switch back redo it.
    zvStateSetCurrent(a);
    zvStateClientActiveTextureARB(GL_TEXTURE2_ARB);
    // Gives Mesa the unit just recorded for a, so that Mesa's own interleaved call later writes to
    // unit 2 as well.
    clientActiveTexture(GL_TEXTURE2);
    clientSwitch(a, b);
    clientSwitch(b, a);  // both up to date: no member is marked any more
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        zvStateSetCurrent(a);
        zvStateInterleavedArrays(c.format, c.stride, mem(32));
        // Makes the same call directly in Mesa, so Mesa and a agree before the switch to b has to
        // undo it.
        interleaved(c.format, c.stride, mem(32));
        clientSwitch(a, b);
        expectMesaHolds(b);
        clientSwitch(b, a);
        const std::vector<intptr_t> tracked = readBack();
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glError());

        // The reference context is kept across the cases and gets the same sequence of calls, so
        // what earlier formats left behind builds up alike on both sides.
        ASSERT_TRUE(reference.makeCurrent());
        clientActiveTexture(GL_TEXTURE2);
        interleaved(c.format, c.stride, mem(32));
        const std::vector<intptr_t> own = readBack();
        // Must come before the next round, whose switches and queries are meant for gl and not for
        // the reference context.
        ASSERT_TRUE(gl.makeCurrent());
        EXPECT_EQ(own, tracked);
    }
}
