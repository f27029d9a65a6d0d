// The seed corpus, written as programs of named calls and encoded the way
// the harness decodes them. `zv_fuzz_replay --make-seeds DIR` writes them;
// the files in fuzz/corpus/seed-* come from here.
#include "fuzz_seeds.h"

#include "fuzz_harness.h"
#include "fuzz_values.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zvfuzz {

namespace {

// One call's frame: its arguments in decoding order.
class Frame {
public:
    // The encoders return the frame itself, so one chain lists a call's arguments in the order the
    // decoder reads them. Values wider than a byte are cut to their low 8 bits here, and no error
    // is raised.
    Frame &u8(unsigned v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // Low byte first: 0x1234 becomes 0x34, 0x12. u32 and u64 are built from this one, so they come
    // out little-endian too, whatever the byte order of the host that writes the seeds.
    Frame &u16(unsigned v) { return u8(v & 0xFF).u8(v >> 8 & 0xFF); }
    Frame &u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Frame &u64(uint64_t v) { return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32)); }

    // A value found in the pool costs one byte, its index. Others cost five: the escape 0xFF and
    // the raw bits. The index is a single byte, so the pool must stay below 255 entries, or an
    // index would read as the escape. With duplicates in the pool the first match is used.
    Frame &value(uint32_t v)
    {
        for (size_t i = 0; i < std::size(kValues); i++)
            if (kValues[i] == v)
                return u8(static_cast<unsigned>(i));
        return u8(0xFF).u32(v);
    }
    Frame &integer(int32_t v) { return value(static_cast<uint32_t>(v)); }
    // Three forms: a pool index, the tag 199 with 16 bits for 0 to 65535, or 0xFF with all 64
    // bits. If 36 is not in the pool it becomes 199, 36, 0. The pool must stay below 200 entries
    // so that no index equals the tag 199. Negative sizes outside the pool take the 64-bit form.
    Frame &size64(int64_t v)
    {
        for (size_t i = 0; i < std::size(kSizes); i++)
            if (kSizes[i] == v)
                return u8(static_cast<unsigned>(i));
        if (v >= 0 && v < 65536)
            return u8(199).u16(static_cast<unsigned>(v));
        return u8(0xFF).u64(static_cast<uint64_t>(v));
    }
    Frame &real(float v)
    {
        // Zero and minus zero compare equal, so the sign bit is compared as well; otherwise -0.0
        // could be written as the index of 0.0. A NaN equals nothing and therefore goes out as raw
        // bits, which keep its payload.
        for (size_t i = 0; i < std::size(kFloats); i++)
            if (kFloats[i] == v && std::signbit(kFloats[i]) == std::signbit(v))
                return u8(static_cast<unsigned>(i));
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return u8(0xFF).u32(bits);
    }
    // A null for an argument read by Input::pointer is this one byte. A null for one read by
    // Input::dataPointer is noData, which is three bytes long; mixing the two up shifts every
    // argument after it.
    Frame &null() { return u8(0); }
    Frame &noContext() { return u8(0xFF); }
    // The leading byte tells the kinds of pointer apart: 1 for an arena address, 4 for a plain
    // offset into a buffer object. The 16-bit offset reaches every byte of the 64 KiB arena.
    Frame &arenaAt(unsigned offset) { return u8(1).u16(offset); }
    Frame &offset(unsigned v) { return u8(4).u16(v); }
    Frame &data(unsigned offset) { return u8(1).u16(offset); }
    // The two offset bytes are written although the pointer is null, so this has the same length
    // as data() and the arguments behind it stay in place.
    Frame &noData() { return u8(0).u16(0); }
    // The choice counts through the order given at chooseContext: 0 is the tracker's default, 1
    // the stage's default, and the contexts a program creates start at 2. Destroying one moves the
    // later ones down by one.
    Frame &context(unsigned choice) { return u8(choice); }
    // A framebuffer-call enum from its pool, and a small object name.
    Frame &fbEnum(uint32_t v)
    {
        // The escape is nested: a miss writes 0xFF and then a whole value() encoding, which may
        // itself be a pool index. An enum of this pool takes one byte, one of the general pool
        // two, and others six.
        for (size_t i = 0; i < std::size(kFramebufferEnums); i++)
            if (kFramebufferEnums[i] == v)
                return u8(static_cast<unsigned>(i));
        return u8(0xFF).value(v);
    }
    Frame &name(unsigned n) { return u8(0).u8(n); }

    std::vector<uint8_t> bytes;
};

// The selector is the entry's position in kCalls, so moving entries in that table changes the
// meaning of seed files already written. An unknown name aborts, so a renamed call stops the seed
// writer instead of yielding a seed that runs something else.
int selectorOf(const char *name)
{
    for (size_t i = 0; i < kCallCount; i++)
        if (std::strcmp(kCalls[i].name, name) == 0)
            return static_cast<int>(i);
    std::fprintf(stderr, "seeds: no call named %s\n", name);
    std::abort();
}

// A selector as the harness reads it: one byte below 0xF0, else two.
void putSelector(std::vector<uint8_t> &out, int selector)
{
    if (selector < 0xF0) {
        out.push_back(static_cast<uint8_t>(selector));
    } else {
        // The first byte carries the high part of the rest, the second the low part. Selector 300
        // leaves 60 and gives 0xF0, 60; selector 600 leaves 360 and gives 0xF1, 104. The first
        // byte reaches 0xFF at most, so selectors up to 4335 can be written.
        int rest = selector - 0xF0;
        out.push_back(static_cast<uint8_t>(0xF0 + rest / 256));
        out.push_back(static_cast<uint8_t>(rest % 256));
    }
}

// Builds an input as a run of records: selector, one length byte, frame. One frame is open at a
// time; it is written out only when the next call starts or bytes() is asked for, because its
// length is not known before its arguments are complete.
class Program {
public:
    // The returned reference is to the one frame member. It is meant for the chain on the spot: if
    // it is kept past the next call(), further arguments land in that later call's frame.
    Frame &call(const char *name)
    {
        flush();
        selector_ = selectorOf(name);
        return frame_;
    }
    // The call run on the other thread: its selector starts the wrapper's frame.
    Frame &elsewhere(const char *name)
    {
        // The inner call gets no length byte of its own. Its selector and arguments together are
        // the wrapper's frame, so with a one-byte selector and context(2) the frame is two bytes
        // long.
        Frame &f = call("host.OnOtherThread");
        putSelector(f.bytes, selectorOf(name));
        return f;
    }
    std::vector<uint8_t> bytes()
    {
        // The last call is still open at this point, so without this flush it would be missing
        // from the seed.
        flush();
        return out_;
    }

private:
    void flush()
    {
        // Nothing is open before the first call and after a flush. This makes a second flush
        // harmless and keeps an empty program empty.
        if (selector_ < 0)
            return;
        putSelector(out_, selector_);
        // The length is a single byte, so a frame must not exceed 255 bytes; a longer one would
        // have its length cut and the rest of the program would be read out of step. The longest
        // memory write here, three vertices, takes 39.
        out_.push_back(static_cast<uint8_t>(frame_.bytes.size()));
        out_.insert(out_.end(), frame_.bytes.begin(), frame_.bytes.end());
        frame_ = Frame{};
        selector_ = -1;
    }

    std::vector<uint8_t> out_;
    Frame frame_;
    int selector_ = -1;
};

// Floats (x, y, z) of three vertices, and 16-bit indices, into the arena.
void writeVertices(Program &p, unsigned offset)
{
    // The byte after the offset is the number of bytes that follow: 9 floats of 4 bytes make 36.
    // It must be changed together with the vertex list.
    Frame &f = p.call("host.ArenaWrite").u16(offset).u8(36);
    const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (float x : v) {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        // The bytes go out lowest first, so 1.0f, 0x3F800000, is stored as 00 00 80 3F, the way a
        // little-endian host reads a float from the arena.
        for (int k = 0; k < 4; k++)
            f.u8(bits >> (8 * k) & 0xFF);
    }
}

void writeIndices(Program &p, unsigned offset)
{
    // Three 16-bit indices are 6 bytes. u16 writes them low byte first, ready to be read as
    // GL_UNSIGNED_SHORT.
    p.call("host.ArenaWrite").u16(offset).u8(6).u16(0).u16(1).u16(2);
}

std::vector<uint8_t> clientDraws()
{
    Program p;
    // The positions take bytes 0 to 35 and the indices bytes 2048 to 2053. The arrays set up below
    // start at offsets between and beyond them, so the written vertices and indices stay as they
    // are.
    writeVertices(p, 0);
    writeIndices(p, 2048);
    p.call("array.VertexPointer").integer(3).value(GL_FLOAT).integer(0).arenaAt(0);
    p.call("array.EnableClientState").value(GL_VERTEX_ARRAY);
    p.call("array.ColorPointer").integer(4).value(GL_UNSIGNED_BYTE).integer(0).arenaAt(1024);
    p.call("array.EnableClientState").value(GL_COLOR_ARRAY);
    p.call("array.TexCoordPointer").integer(2).value(GL_SHORT).integer(0).arenaAt(4096);
    p.call("array.EnableClientState").value(GL_TEXTURE_COORD_ARRAY);
    p.call("array.DrawArrays").value(GL_TRIANGLES).integer(0).integer(3);
    p.call("array.ArrayElement").integer(1);
    p.call("array.DrawElements").value(GL_TRIANGLES).integer(3).value(GL_UNSIGNED_SHORT).arenaAt(2048);
    p.call("array.DrawRangeElements").value(GL_TRIANGLES).value(2).value(0).integer(3).value(GL_UNSIGNED_SHORT)
        .arenaAt(2048);
    p.call("array.MultiDrawArraysEXT").value(GL_POINTS).integer(2).integer(0).integer(3).integer(1).integer(2);
    // With vertex programs enabled the generic attributes take part in the next draw. Attribute 0
    // points at the same vertices as the position array; attribute 3 adds integers, which need a
    // conversion of their own.
    p.call("array.Enable").value(GL_VERTEX_PROGRAM_NV);
    p.call("array.VertexAttribPointerARB").value(0).integer(3).value(GL_FLOAT).u8(0).integer(0).arenaAt(0);
    p.call("array.EnableVertexAttribArrayARB").value(0);
    p.call("array.VertexAttribPointerARB").value(3).integer(4).value(GL_INT).u8(0).integer(0).arenaAt(512);
    p.call("array.EnableVertexAttribArrayARB").value(3);
    p.call("array.DrawArrays").value(GL_LINES).integer(0).integer(2);
    // This one call sets and enables texture coordinate, colour, normal and position arrays. An
    // element is 2 + 4 + 3 + 3 = 12 floats, 48 bytes, so the four points drawn next read 192 bytes
    // from offset 8192, well inside the arena.
    p.call("array.InterleavedArrays").value(GL_T2F_C4F_N3F_V3F).integer(0).arenaAt(8192);
    p.call("array.DrawArrays").value(GL_POINTS).integer(0).integer(4);
    // Mode 11 lies past GL_POLYGON, which is 9, and first and count are negative as well. Several
    // arguments are bad in one call, while the harness lets a failing call record a single error.
    p.call("array.DrawArrays").value(11).integer(-1).integer(-3);
    return p.bytes();
}

// Every other array kind, each type once, drawn from client memory.
std::vector<uint8_t> everyArray()
{
    Program p;
    // Four doubles are the largest element, 32 bytes, so the four points drawn below read 128
    // bytes of it. The arrays start 256 bytes apart, which keeps them from overlapping in these
    // draws.
    p.call("array.VertexPointer").integer(4).value(GL_DOUBLE).integer(0).arenaAt(0);
    p.call("array.EnableClientState").value(GL_VERTEX_ARRAY);
    p.call("array.EdgeFlagPointer").integer(0).arenaAt(256);
    p.call("array.EnableClientState").value(GL_EDGE_FLAG_ARRAY);
    p.call("array.IndexPointer").value(GL_INT).integer(0).arenaAt(512);
    p.call("array.EnableClientState").value(GL_INDEX_ARRAY);
    p.call("array.SecondaryColorPointerEXT").integer(3).value(GL_UNSIGNED_INT).integer(0).arenaAt(768);
    p.call("array.EnableClientState").value(GL_SECONDARY_COLOR_ARRAY_EXT);
    p.call("array.FogCoordPointerEXT").value(GL_DOUBLE).integer(0).arenaAt(1024);
    p.call("array.EnableClientState").value(GL_FOG_COORDINATE_ARRAY_EXT);
    p.call("array.NormalPointer").value(GL_BYTE).integer(0).arenaAt(1280);
    p.call("array.EnableClientState").value(GL_NORMAL_ARRAY);
    p.call("array.ColorPointer").integer(3).value(GL_UNSIGNED_INT).integer(0).arenaAt(1536);
    p.call("array.EnableClientState").value(GL_COLOR_ARRAY);
    // Both the pointer call and the enable that follow act on the selected client unit, so this
    // gives unit 1 an array and leaves unit 0 without one.
    p.call("array.ClientActiveTextureARB").value(GL_TEXTURE0_ARB + 1);
    p.call("array.TexCoordPointer").integer(3).value(GL_INT).integer(0).arenaAt(1792);
    p.call("array.EnableClientState").value(GL_TEXTURE_COORD_ARRAY);
    p.call("array.DrawArrays").value(GL_POINTS).integer(0).integer(4);
    // The array is still enabled, so changing its type is enough for the next DrawArrays to take
    // the float path in place of the double one.
    p.call("array.FogCoordPointerEXT").value(GL_FLOAT).integer(0).arenaAt(1024);
    p.call("array.VertexPointer").integer(2).value(GL_UNSIGNED_BYTE).integer(0).arenaAt(0);
    p.call("array.Enable").value(GL_VERTEX_PROGRAM_NV);
    p.call("array.VertexAttribPointerNV").value(1).integer(2).value(GL_SHORT).integer(0).arenaAt(2048);
    // The NV form is enabled by an enum counted up from GL_VERTEX_ATTRIB_ARRAY0_NV, the ARB form
    // below by the plain index through its own entry point. Both ways are used, on different
    // attributes.
    p.call("array.EnableClientState").value(GL_VERTEX_ATTRIB_ARRAY0_NV + 1);
    p.call("array.VertexAttribPointerARB").value(2).integer(3).value(GL_DOUBLE).u8(1).integer(0).arenaAt(2304);
    p.call("array.EnableVertexAttribArrayARB").value(2);
    p.call("array.VertexAttribPointerARB").value(9).integer(1).value(GL_INT).u8(0).integer(0).arenaAt(2560);
    p.call("array.EnableVertexAttribArrayARB").value(9);
    p.call("array.VertexAttribPointerARB").value(5).integer(2).value(GL_INT).u8(0).integer(0).arenaAt(2816);
    p.call("array.EnableVertexAttribArrayARB").value(5);
    p.call("array.VertexAttribPointerARB").value(4).integer(3).value(GL_UNSIGNED_BYTE).u8(1).integer(0)
        .arenaAt(3072);
    p.call("array.EnableVertexAttribArrayARB").value(4);
    p.call("array.DrawArrays").value(GL_POINTS).integer(0).integer(4);
    // A byte index names element 255 at most. With packed elements of up to 32 bytes that is 256 *
    // 32 = 8192 bytes behind an array's start, so whatever bytes lie at offset 4000, the draw
    // reads inside the arena.
    p.call("array.MultiDrawElementsEXT").value(GL_POINTS).value(GL_UNSIGNED_BYTE).integer(1).integer(3)
        .arenaAt(4000);
    p.call("host.Capability").context(1).u8(3);
    return p.bytes();
}

// DrawArrays whose elements run past the GLint range: the element index
// must not overflow (every array lies in a buffer, so nothing is read).
std::vector<uint8_t> regressDrawArraysIndexOverflow()
{
    Program p;
    p.call("array.GenBuffersARB").integer(1);
    // A seed is a fixed run of bytes, so no later argument can use what a call returned. The
    // programs therefore write the names they expect: 1 for the first generated object, 2 for the
    // second.
    p.call("array.BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(1);
    // 64 bytes hold eight elements of two floats, so the elements drawn below lie far outside the
    // store. The stage bounds arrays in buffers itself; in client memory such a draw would not be
    // issued.
    p.call("array.BufferDataARB").value(GL_ARRAY_BUFFER_ARB).size64(64).data(0).value(GL_STATIC_DRAW_ARB);
    p.call("array.VertexPointer").integer(2).value(GL_FLOAT).integer(0).offset(0);
    p.call("array.EnableClientState").value(GL_VERTEX_ARRAY);
    // The elements would be 0x7FFFFFFE, 0x7FFFFFFF and 0x80000000; the third no longer fits a
    // GLint. The next call does the same in one step less: 0x7FFFFFFF, then 0x80000000.
    p.call("array.DrawArrays").value(GL_POINTS).integer(0x7FFFFFFE).integer(3);
    p.call("array.MultiDrawArraysEXT").value(GL_POINTS).integer(1).integer(0x7FFFFFFF).integer(2);
    return p.bytes();
}

std::vector<uint8_t> bufferDraws()
{
    Program p;
    writeVertices(p, 0);
    writeIndices(p, 64);
    p.call("array.GenBuffersARB").integer(2);
    p.call("array.BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(1);
    p.call("array.BufferDataARB").value(GL_ARRAY_BUFFER_ARB).size64(256).data(0).value(GL_STATIC_DRAW_ARB);
    p.call("array.VertexPointer").integer(3).value(GL_FLOAT).integer(12).offset(0);
    // 56 bytes are left behind offset 200. Three packed normals take 36 of them and end at 236, so
    // the triangle drawn below finds its normals inside the store.
    p.call("array.NormalPointer").value(GL_FLOAT).integer(0).offset(200);
    p.call("array.EnableClientState").value(GL_VERTEX_ARRAY);
    p.call("array.EnableClientState").value(GL_NORMAL_ARRAY);
    p.call("array.BindBufferARB").value(GL_ELEMENT_ARRAY_BUFFER_ARB).value(2);
    p.call("array.BufferDataARB").value(GL_ELEMENT_ARRAY_BUFFER_ARB).size64(12).data(64).value(GL_STATIC_DRAW_ARB);
    p.call("array.DrawElements").value(GL_TRIANGLES).integer(3).value(GL_UNSIGNED_SHORT).offset(0);
    // Three 16-bit indices from offset 8 would end at byte 14, but the element buffer holds 12:
    // the first two indices lie inside and the third does not. The draw before it, from offset 0,
    // fits.
    p.call("array.DrawElements").value(GL_TRIANGLES).integer(3).value(GL_UNSIGNED_SHORT).offset(8);
    p.call("array.DrawArrays").value(GL_TRIANGLES).integer(0x7FFFFFFE).integer(3);
    p.call("array.BufferSubDataARB").value(GL_ARRAY_BUFFER_ARB).size64(4).size64(8).data(16);
    p.call("array.MapBufferARB").value(GL_ARRAY_BUFFER_ARB).value(GL_WRITE_ONLY_ARB);
    // The buffer is still mapped here, and GL refuses to update a mapped buffer. The map and unmap
    // calls must stay around this line for that case to be met.
    p.call("array.BufferSubDataARB").value(GL_ARRAY_BUFFER_ARB).size64(0).size64(4).data(16);
    p.call("array.UnmapBufferARB").value(GL_ARRAY_BUFFER_ARB);
    p.call("array.GetBufferSubDataARB").value(GL_ARRAY_BUFFER_ARB).size64(0).size64(256).data(0);
    p.call("array.GetBufferParameterivARB").value(GL_ARRAY_BUFFER_ARB).value(GL_BUFFER_SIZE_ARB);
    // The push saves arrays and bindings that refer to buffer 1. The buffer is then deleted, drawn
    // from and brought back into view by the pop, so a reference held only by a saved level has to
    // stay valid.
    p.call("array.PushClientAttrib").value(GL_CLIENT_ALL_ATTRIB_BITS);
    p.call("array.DeleteBuffersARB").integer(1).u8(0).u8(1);
    p.call("array.DrawArrays").value(GL_TRIANGLES).integer(0).integer(3);
    p.call("array.PopClientAttrib");
    // No host can allocate 2^62 bytes, so this request for storage has to fail. The draw after it
    // needs three 32-bit indices, 12 bytes, exactly the store the buffer was given before.
    p.call("array.BufferDataARB").value(GL_ELEMENT_ARRAY_BUFFER_ARB).size64(int64_t(1) << 62).noData()
        .value(GL_STREAM_DRAW_ARB);
    p.call("array.DrawElements").value(GL_TRIANGLES).integer(3).value(GL_UNSIGNED_INT).offset(0);
    return p.bytes();
}

std::vector<uint8_t> rejectedCalls()
{
    Program p;
    // These calls go to the tracker directly, not through the array stage. The program's first
    // GetError comes only near its end, so later rejections meet an error that is already latched
    // and must leave it as it is.
    p.call("VertexPointer").integer(5).value(GL_FLOAT).integer(0).arenaAt(0);
    p.call("VertexPointer").integer(3).value(GL_UNSIGNED_BYTE).integer(0).arenaAt(0);
    p.call("ColorPointer").integer(4).value(GL_FLOAT).integer(-1).arenaAt(0);
    p.call("VertexAttribPointerARB").value(16).integer(4).value(GL_FLOAT).u8(0).integer(0).arenaAt(0);
    p.call("EnableClientState").value(0x1234);
    p.call("ClientActiveTextureARB").value(GL_TEXTURE0_ARB + 8);
    p.call("PixelStorei").value(GL_PACK_ALIGNMENT).integer(3);
    p.call("PixelStoref").value(GL_UNPACK_ROW_LENGTH).real(-1.0f);
    p.call("PixelStorei").value(0x9999).integer(1);
    // GL_V2F is the lowest of the interleaved formats, so one less is just outside the range. The
    // next call has a good format and a bad stride, so that each check is reached on its own.
    p.call("InterleavedArrays").value(GL_V2F - 1).integer(0).arenaAt(0);
    p.call("InterleavedArrays").value(GL_V2F).integer(-4).arenaAt(0);
    p.call("GetPointerv").value(0x1234);
    p.call("BindBufferARB").value(GL_UNIFORM_BUFFER).value(1);
    p.call("BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(77);
    p.call("BufferDataARB").value(GL_ARRAY_BUFFER_ARB).size64(16).noData().value(GL_STATIC_DRAW_ARB);
    p.call("GenBuffersARB").integer(-1);
    p.call("GenBuffersARB").integer(3);
    // From here on a generated object is bound, so the calls below are turned down for their
    // sizes, enums and ranges and not for lack of a buffer.
    p.call("BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(1);
    p.call("BufferDataARB").value(GL_ARRAY_BUFFER_ARB).size64(-1).noData().value(GL_STATIC_DRAW_ARB);
    // The usage enums come in groups of three with a gap between the groups. One past
    // GL_STATIC_COPY_ARB falls into the gap before GL_DYNAMIC_DRAW_ARB, which a plain check of
    // lowest and highest would let through.
    p.call("BufferDataARB").value(GL_ARRAY_BUFFER_ARB).size64(16).noData().value(GL_STATIC_COPY_ARB + 1);
    p.call("BufferDataARB").value(GL_ARRAY_BUFFER_ARB).size64(int64_t(1) << 40).noData().value(GL_STATIC_DRAW_ARB);
    p.call("BufferDataARB").value(GL_ARRAY_BUFFER_ARB).size64(64).data(0).value(GL_STATIC_DRAW_ARB);
    // The store has 64 bytes and this range ends at 60 + 8 = 68. The calls after it try a negative
    // offset, and an offset and size whose sum does not fit 64 bits, so a bounds check that simply
    // adds them would overflow.
    p.call("BufferSubDataARB").value(GL_ARRAY_BUFFER_ARB).size64(60).size64(8).data(0);
    p.call("BufferSubDataARB").value(GL_ARRAY_BUFFER_ARB).size64(-8).size64(8).data(0);
    p.call("GetBufferSubDataARB").value(GL_ARRAY_BUFFER_ARB).size64(INT64_MAX).size64(INT64_MAX).data(0);
    p.call("MapBufferARB").value(GL_ARRAY_BUFFER_ARB).value(GL_STATIC_DRAW_ARB);
    // The map before it asked for a usage enum as its access and is refused, so there is no
    // mapping to undo here.
    p.call("UnmapBufferARB").value(GL_ARRAY_BUFFER_ARB);
    p.call("GetBufferParameterivARB").value(GL_ARRAY_BUFFER_ARB).value(0x1234);
    p.call("GetBufferPointervARB").value(GL_ARRAY_BUFFER_ARB).value(GL_BUFFER_SIZE_ARB);
    p.call("DeleteBuffersARB").integer(-1);
    p.call("LineWidth").real(0.0f);
    p.call("LineWidth").real(-std::numeric_limits<float>::infinity());
    p.call("Begin").value(11);
    p.call("End");
    p.call("PopClientAttrib");
    // Sixteen is the smallest client attribute stack depth GL allows. The levels are not popped
    // again in this program, so the push inside Begin further down meets the filled stack as well.
    for (int i = 0; i < 16; i++)
        p.call("PushClientAttrib").value(GL_CLIENT_VERTEX_ARRAY_BIT);
    // Opens a primitive that stays open until the End below. The calls between are repeated from
    // outside Begin/End with mostly good arguments, so that being inside is what they are judged
    // by.
    p.call("Begin").value(GL_POINTS);
    p.call("Begin").value(GL_LINES);
    p.call("VertexPointer").integer(3).value(GL_FLOAT).integer(0).arenaAt(0);
    p.call("BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(0);
    p.call("PixelStorei").value(GL_PACK_ALIGNMENT).integer(4);
    p.call("InterleavedArrays").value(GL_V2F).integer(0).arenaAt(0);
    p.call("PushClientAttrib").value(GL_CLIENT_VERTEX_ARRAY_BIT);
    p.call("LineWidth").real(2.0f);
    p.call("GetError");
    p.call("End");
    p.call("GetError");
    p.call("Error").integer(1).value(0);
    p.call("Error").integer(2).value(0x0506);
    p.call("GetVertexAttribPointervNV").value(16).value(GL_ATTRIB_ARRAY_POINTER_NV);
    p.call("GetVertexAttribPointervARB").value(1).value(GL_VERTEX_ARRAY_POINTER);
    return p.bytes();
}

std::vector<uint8_t> contextsAndSharing()
{
    Program p;
    p.call("CreateContext").integer(0x3).context(0);
    p.call("CreateContext").integer(0x1FF).context(2);
    p.call("CreateContextEx").integer(0).noContext().integer(511);
    p.call("CreateContextEx").integer(0).noContext().integer(511);
    p.call("CreateContextEx").integer(0).noContext().integer(512);
    p.call("MakeCurrent").context(2);
    // Buffer 1 ends up in the binding, in the vertex array and in the saved level before the
    // context changes its shared record. Sharing has to leave all three as they are.
    p.call("GenBuffersARB").integer(2);
    p.call("BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(1);
    p.call("BufferDataARB").value(GL_ARRAY_BUFFER_ARB).size64(32).data(0).value(GL_DYNAMIC_DRAW_ARB);
    p.call("VertexPointer").integer(2).value(GL_SHORT).integer(0).offset(4);
    p.call("PushClientAttrib").value(GL_CLIENT_VERTEX_ARRAY_BIT);
    p.call("ShareContext").u8(1);
    p.call("MakeCurrent").context(3);
    // The same name is bound before and after ShareContext. Names belong to the shared record, so
    // the two calls may look up 1 in different records.
    p.call("BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(1);
    p.call("ShareContext").u8(1);
    p.call("BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(1);
    p.call("GlobalSharedAcquire");
    p.call("ShareLists").context(4).context(2);
    p.call("DeleteBuffersARB").integer(1).u8(0).u8(1);
    p.call("ShareContext").u8(0);
    p.call("SetSharedContext").context(2);
    p.call("GlobalSharedRelease");
    // This byte counts only the contexts the program created, from 0, not the candidates of
    // context(): 1 is candidate 3, the one current on this thread.
    p.call("DestroyContext").u8(1);
    p.call("CleanupCurrent");
    p.call("DestroyContext").u8(0);
    // The current context was destroyed and no other was made current, so the tracker's entry
    // point runs without one. The stage's entry point on the next line falls back on its default
    // context.
    p.call("VertexPointer").integer(3).value(GL_FLOAT).integer(0).arenaAt(0);
    p.call("array.VertexPointer").integer(3).value(GL_FLOAT).integer(0).arenaAt(0);
    p.call("OrvxDetachThread");
    p.call("array.DrawArrays").value(GL_POINTS).integer(0).integer(1);
    p.call("DestroyContext").u8(0xFF);
    return p.bytes();
}

// Matrix modes, each kind of stack to its ends, clip planes and enables in
// two contexts, then diff and switch between them.
std::vector<uint8_t> transformCalls()
{
    Program p;
    // The programs that diff or switch contexts open with this call, before they create their own
    // contexts.
    p.call("DiffAPI");
    p.call("CreateContext").integer(1).noContext();
    p.call("CreateContext").integer(1).noContext();
    p.call("MakeCurrent").context(2);
    const unsigned modes[] = {0, 1, 2, 3, 6, 8};  // entries of the entry's own mode table
    for (unsigned m : modes) {
        p.call("MatrixMode").u8(m);
        p.call("Translatef").real(1.0f).real(2.0f).real(0.5f);
        // A stack starts with one entry, so 33 pushes ask for 34. That passes the 32 entries GL
        // requires at least for the modelview stack, and the much shorter stacks fill up long
        // before.
        for (int i = 0; i < 33; i++)
            p.call("PushMatrix");
        p.call("Rotatef").real(10.0f).real(0.0f).real(0.0f).real(1.0f);
        for (int i = 0; i < 3; i++)
            p.call("PopMatrix");
    }
    p.call("MatrixMode").u8(0);
    p.call("ClipPlane").u8(3).data(64);
    p.call("ClipPlane").u8(11).data(64);
    p.call("GetClipPlane").u8(3).u8(1);
    p.call("host.TransformCapability").context(2).u16(0x1A);
    p.call("host.ActiveUnit").context(2).u8(3);
    p.call("MatrixMode").u8(2);
    p.call("Scalef").real(2.0f).real(2.0f).real(2.0f);
    p.call("LoadMatrixf").data(128);
    p.call("MultTransposeMatrixdARB").data(256);
    p.call("Frustum").real(-1.0f).real(1.0f).real(-1.0f).real(1.0f).real(1.0f).real(10.0f);
    p.call("host.ActiveUnit").context(2).u8(9);
    p.call("MatrixMode").u8(2);
    p.call("MakeCurrent").context(3);
    p.call("MatrixMode").u8(1);
    p.call("Ortho").real(0.0f).real(2.0f).real(0.0f).real(2.0f).real(-1.0f).real(1.0f);
    // One entry and 31 pushes make 32, just the modelview depth GL guarantees. With two stacks
    // filled this way, the switch and the diff below meet saved matrices and not only the top
    // ones.
    for (int i = 0; i < 31; i++)
        p.call("PushMatrix");
    p.call("MatrixMode").u8(0);
    for (int i = 0; i < 31; i++)
        p.call("PushMatrix");
    p.call("ClipPlane").u8(1).data(0);
    p.call("SwitchContext").context(3).context(2);
    p.call("DiffContext").context(2).context(3);
    p.call("MakeCurrent").context(2);
    p.call("host.Limits").context(2).integer(2).integer(16);
    p.call("host.ActiveUnit").context(2).u8(5);
    p.call("MakeCurrent").context(3);
    p.call("DestroyContext").context(2);
    return p.bytes();
}

// Fog, hints, sample coverage and display lists in two contexts, accepted
// and rejected calls, then diffs and switches between them.
std::vector<uint8_t> fogAndLists()
{
    Program p;
    p.call("DiffAPI");
    p.call("CreateContext").integer(1).noContext();
    p.call("CreateContext").integer(0x80).context(2);
    p.call("MakeCurrent").context(2);
    // A fog density must not be negative, so this is refused. The next call passes an enum as a
    // float, which is exact for numbers of this size, and GL_FOG_COLOR is then refused because the
    // scalar form takes no vector parameters.
    p.call("Fogf").value(GL_FOG_DENSITY).real(-1.0f);
    p.call("Fogf").value(GL_FOG_MODE).real(float(GL_LINEAR));
    p.call("Fogf").value(GL_FOG_COLOR).real(1.0f);
    p.call("Fogi").value(GL_FOG_MODE).integer(GL_EXP);
    p.call("Fogi").value(GL_FOG_COORDINATE_SOURCE_EXT).integer(GL_FOG_COORDINATE_EXT);
    p.call("Fogi").value(GL_FOG_DISTANCE_MODE_NV).integer(GL_EYE_RADIAL_NV);
    // 2^31 - 1 has no exact float; it rounds up to 2^31. A fog index that passes through a float
    // therefore cannot be converted back to GLint without a range check.
    p.call("Fogi").value(GL_FOG_INDEX).integer(0x7FFFFFFF);
    p.call("Fogfv").value(GL_FOG_COLOR).arenaAt(0);
    p.call("Fogfv").value(0x1234).arenaAt(0);
    p.call("Fogiv").value(GL_FOG_COLOR).data(0);
    p.call("Fogiv").value(GL_FOG_END).data(4);
    p.call("Hint").value(GL_FOG_HINT).value(GL_NICEST);
    p.call("Hint").value(GL_CLIP_VOLUME_CLIPPING_HINT_EXT).value(GL_NICEST);
    p.call("Hint").value(0x1234).value(0);
    p.call("SampleCoverageARB").real(0.5f).u8(1);
    p.call("NewList").value(5).value(GL_COMPILE);
    // List 5 is still open, so this nested NewList is refused. The first EndList closes list 5 and
    // the second finds nothing open.
    p.call("NewList").value(6).value(GL_COMPILE);
    p.call("EndList");
    p.call("EndList");
    p.call("GenLists").integer(3);
    p.call("GenLists").integer(-1);
    p.call("NewList").value(0xFFFFFFFEu).value(GL_COMPILE_AND_EXECUTE);
    p.call("EndList");
    // Ten names from 0xFFFFFFFE run past the end of the 32-bit range: after 0xFFFFFFFF the count
    // would wrap to 0 and on to small names. The list made just before sits at the start of the
    // range.
    p.call("DeleteLists").value(0xFFFFFFFEu).integer(10);
    p.call("DeleteLists").value(1).integer(-1);
    p.call("IsList").value(2);
    p.call("ListBase").value(10);
    p.call("MakeCurrent").context(3);
    p.call("Fogf").value(GL_FOG_START).real(2.0f);
    p.call("Hint").value(GL_GENERATE_MIPMAP_HINT_SGIS).value(GL_NICEST);
    p.call("DiffContext").context(2).context(3);
    p.call("SwitchContext").context(3).context(2);
    p.call("MakeCurrent").context(2);
    return p.bytes();
}

std::vector<uint8_t> diffAndSwitch()
{
    Program p;
    p.call("DiffAPI");
    p.call("CreateContext").integer(1).noContext();
    p.call("CreateContext").integer(1).context(2);
    p.call("MakeCurrent").context(2);
    p.call("LineWidth").real(2.0f);
    p.call("LineStipple").integer(3).u16(0xF0F0);
    p.call("Color4f").real(0.5f).real(1.0f).real(0.0f).real(1.0f);
    p.call("PixelStorei").value(GL_UNPACK_ALIGNMENT).integer(1);
    p.call("GenBuffersARB").integer(1);
    p.call("BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(1);
    p.call("BufferDataARB").value(GL_ARRAY_BUFFER_ARB).size64(64).data(0).value(GL_STATIC_DRAW_ARB);
    // The position array reads from the buffer object, while the texture coordinates set on unit 3
    // below stay in client memory, so the diff has to handle both kinds in one context.
    p.call("VertexPointer").integer(3).value(GL_FLOAT).integer(0).offset(0);
    p.call("EnableClientState").value(GL_VERTEX_ARRAY);
    p.call("ClientActiveTextureARB").value(GL_TEXTURE0_ARB + 3);
    p.call("TexCoordPointer").integer(2).value(GL_FLOAT).integer(0).arenaAt(0);
    p.call("MakeCurrent").context(3);
    // The second context was created sharing with the first, so name 1 is the same object here and
    // is now held by both.
    p.call("BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(1);
    p.call("DiffContext").context(2).context(3);
    p.call("SwitchContext").context(3).context(2);
    // Makes the tracker's default context current first, so that the resync of context 2 works on
    // a context that is not current.
    p.call("MakeCurrent").context(0);
    p.call("host.BufferResync").context(2);
    p.call("MakeCurrent").context(2);
    p.call("EnableDiffOnMakeCurrent").u8(0);
    p.call("MakeCurrent").context(3);
    p.call("FlushFunc").u8(1);
    p.call("LineWidth").real(0.0f);
    p.call("UpdateColorBits");
    p.call("host.Limits").context(3).integer(32).integer(32);
    p.call("SwitchContext").context(2).context(3);
    p.call("DiffContext").context(3).context(2);
    // Byte 1 is the second created context, candidate 3, which was made current above and is
    // destroyed while it still is.
    p.call("DestroyContext").u8(1);
    return p.bytes();
}

std::vector<uint8_t> stageContexts()
{
    Program p;
    // These contexts are created through the stage. The harness keeps their ids apart from the
    // contexts it creates directly, and DestroyContext without the prefix does not reach them.
    p.call("array.CreateContext").integer(1).u8(0);
    p.call("array.CreateContext").integer(3).u8(0);
    p.call("array.MakeCurrent").integer(1).u8(3);
    p.call("array.VertexPointer").integer(3).value(GL_FLOAT).integer(0).arenaAt(0);
    p.call("array.EnableClientState").value(GL_VERTEX_ARRAY);
    p.call("array.DrawArrays").value(GL_POINTS).integer(0).integer(2);
    p.call("array.MakeCurrent").integer(1).u8(7);
    p.call("array.DestroyContext").u8(3);
    p.call("array.MakeCurrent").integer(1).u8(1);
    p.call("array.DestroyContext").u8(1);
    p.call("array.MakeCurrent").integer(1).u8(2).value(12345);
    p.call("array.CreateContext").integer(0).u8(0);
    p.call("array.UseProgram").value(3);
    p.call("array.OrvxDetachThread");
    // A stage call placed between detaching the thread and attaching it again, so it runs on a
    // thread the stage has been told to let go.
    p.call("array.Disable").value(GL_VERTEX_PROGRAM_NV);
    p.call("array.OrvxAttachThread");
    p.call("array.MakeCurrent").integer(1).u8(0);
    return p.bytes();
}

std::vector<uint8_t> currentRecovery()
{
    Program p;
    // Sixteen bytes: the signed colour bytes 127, 0, -127, 127 at offset 0, then 1, 2, 3, 4, then
    // the floats 1.0 and 2.0 at offsets 8 and 12. The pointer slots set below refer to these
    // offsets.
    p.call("host.ArenaWrite").u16(0).u8(16).u8(127).u8(0).u8(0x81).u8(127).u8(1).u8(2).u8(3).u8(4).u8(0).u8(0)
        .u8(0x80).u8(0x3F).u8(0).u8(0).u8(0).u8(0x40);
    p.call("SetCurrentPointers").context(0).u8(1);
    p.call("host.PointerSlot").u16(ZV_CP_SLOT_COLOR_4B).data(0).u32(0);
    p.call("host.PointerSlot").u16(ZV_CP_SLOT_NORMAL_3F).data(8).u32(0);
    p.call("host.PointerSlot").u16(zvCurrentPointerSlot(ZV_CP_ATTRIB, 7, 1)).data(0).u32(0);
    // A mask slot carries a number and no address, so the pointer is null and the bits go in the
    // last argument. The slots that do carry an address have 0 there.
    p.call("host.PointerSlot").u16(ZV_CP_SLOT_WRITTEN_MASK).noData().u32(0xFFFF);
    p.call("CurrentRecover");
    p.call("host.PointerSlot").u16(ZV_CP_SLOT_RECOVER_MASK).noData().u32(0x0003);
    p.call("host.PointerSlot").u16(zvCurrentPointerSlot(ZV_CP_ATTRIB, 3, 0)).data(8).u32(0);
    p.call("array.VertexAttribPointerARB").value(1).integer(4).value(GL_FLOAT).u8(0).integer(0).offset(0);
    p.call("array.EnableVertexAttribArrayARB").value(1);
    p.call("NeedDummyZeroVertexArray").context(0).u8(1);
    p.call("CurrentRecoverNew").context(0);
    // Takes the pointer table set above out of use before the plain colour calls, so that these
    // set the colour without it.
    p.call("ResetCurrentPointers");
    p.call("Color3f").real(0.5f).real(0.5f).real(0.5f);
    p.call("Color4fv").data(0);
    p.call("GetClientPointerByIndex").integer(31).context(0);
    p.call("GetClientPointerByIndex").integer(14).context(0);
    p.call("LockArraysEXT").integer(0).integer(3);
    p.call("UseServerArrays");
    p.call("UnlockArraysEXT");
    p.call("SetExtensionString").context(0).u8(2);
    p.call("SecondaryColorPointerEXT").integer(3).value(GL_FLOAT).integer(0).arenaAt(0);
    p.call("EnableClientState").value(GL_SECONDARY_COLOR_ARRAY_EXT);
    p.call("ClientActiveTextureARB").value(GL_TEXTURE0_ARB);
    p.call("MergeExtensions").u8(2).u8(0).u8(1);
    return p.bytes();
}

// Sharing and unsharing between draws from buffer objects: a context
// leaves its record (ShareContext, ShareLists) holding a buffer, the record
// drops the buffer, and the context, destroyed while current on the other
// thread, goes on drawing there; that thread still holds it at the end.
std::vector<uint8_t> sharingBetweenDraws()
{
    Program p;
    writeVertices(p, 0);
    p.call("CreateContext").integer(0).noContext();  // x: candidate 2
    p.call("CreateContext").integer(0).context(2);   // c shares x's record: 3
    p.call("CreateContext").integer(0).noContext();  // g: 4
    p.call("MakeCurrent").context(4);
    p.call("ShareContext").u8(1);  // g's record is the global one
    p.call("MakeCurrent").context(2);
    p.call("GenBuffersARB").integer(1);
    p.call("BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(1);
    // 36 bytes are exactly the three vertices of 12 bytes, so the draws of elements 0 to 2 below
    // use the whole store and no more.
    p.call("BufferDataARB").value(GL_ARRAY_BUFFER_ARB).size64(36).data(0).value(GL_STATIC_DRAW_ARB);
    p.call("VertexPointer").integer(3).value(GL_FLOAT).integer(0).offset(0);
    p.call("EnableClientState").value(GL_VERTEX_ARRAY);
    p.call("PushClientAttrib").value(GL_CLIENT_VERTEX_ARRAY_BIT);
    p.call("array.ArrayElement").integer(1);
    p.call("MakeCurrent").context(3);
    p.call("BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(1);
    p.call("MakeCurrent").context(2);
    // x holds the buffer through its binding, its array and its saved level, and now leaves the
    // record that lists it. The draw that follows has to find the buffer through x's own
    // references.
    p.call("ShareContext").u8(1);
    p.call("array.DrawArrays").value(GL_POINTS).integer(0).integer(3);
    p.call("ShareLists").context(2).context(3);  // back with c, its bit gone
    p.call("array.ArrayElement").integer(2);
    p.call("MakeCurrent").context(3);
    p.call("DeleteBuffersARB").integer(1).u8(0).u8(1);  // x holds it on, detached
    p.call("MakeCurrent").context(2);
    p.call("array.DrawArrays").value(GL_POINTS).integer(0).integer(3);
    p.elsewhere("MakeCurrent").context(2);
    // Moves this thread off x, so that at the destroy below x is current on the other thread
    // alone.
    p.call("MakeCurrent").context(4);
    p.call("DestroyContext").u8(0);  // x, current on the other thread
    p.elsewhere("array.DrawArrays").value(GL_POINTS).integer(0).integer(3);
    // The saved level was pushed while x was alive and is restored after x was destroyed. It also
    // refers to the detached buffer, so both must last until the other thread lets go of x.
    p.elsewhere("PopClientAttrib");
    p.elsewhere("array.ArrayElement").integer(1);
    // With x gone from the list, c has moved to the front, so byte 0 now means c. Its turn comes
    // while the other thread still draws from the buffer both had held.
    p.call("DestroyContext").u8(0);  // c
    p.elsewhere("array.DrawArrays").value(GL_TRIANGLES).integer(0).integer(3);
    p.call("ShareContext").u8(0);
    // Only now does the other thread let go of x, and with it go the last references to the
    // deleted buffer.
    p.elsewhere("CleanupCurrent");
    // g was candidate 4 when it was created. With x and c destroyed it has moved down to 2, and to
    // byte 0 for the destroy on the next line.
    p.elsewhere("MakeCurrent").context(2);  // g, held there at the end
    p.call("DestroyContext").u8(0);
    return p.bytes();
}

// Pixel, evaluator and register-combiner state in two contexts, diffed and
// switched, with rejected calls among them.
std::vector<uint8_t> pixelEvaluatorCombiner()
{
    Program p;
    p.call("DiffAPI");
    p.call("CreateContext").integer(1).noContext();
    p.call("CreateContext").integer(1).noContext();
    p.call("MakeCurrent").context(2);
    p.call("PixelTransferf").value(GL_RED_SCALE).real(2.0f);
    p.call("PixelTransferi").value(GL_INDEX_SHIFT).integer(3);
    // GL_ZOOM_X is a state name but no pixel transfer parameter, so this is refused; PixelZoom on
    // the next line is the way to set it.
    p.call("PixelTransferf").value(GL_ZOOM_X).real(2.0f);
    p.call("PixelZoom").real(2.0f).real(0.5f);
    p.call("PixelMapfv").value(GL_PIXEL_MAP_I_TO_R).integer(4).data(0);
    p.call("PixelMapuiv").value(GL_PIXEL_MAP_I_TO_I).integer(2).data(64);
    p.call("PixelMapusv").value(GL_PIXEL_MAP_R_TO_R).integer(257).data(0);
    p.call("GetPixelMapfv").value(GL_PIXEL_MAP_I_TO_R).u16(0);
    p.call("GetPixelMapusv").value(GL_PIXEL_MAP_I_TO_I).u16(0);
    p.call("Bitmap").integer(8).integer(8).real(0.0f).real(0.0f).real(1.0f).real(2.0f).null();
    // Stride 3 and order 4 describe four control points of three floats, 12 floats read from the
    // start of the arena.
    p.call("Map1f").value(GL_MAP1_VERTEX_3).real(0.0f).real(1.0f).integer(3).integer(4).data(0);
    p.call("Map1d").value(GL_MAP1_COLOR_4).real(0.0f).real(2.0f).integer(4).integer(2).data(0);
    // A point has four floats and a row two points, so rows lie 2 * 4 = 8 floats apart, which is
    // the first stride. Three rows make 24 floats without gaps.
    p.call("Map2f").value(GL_MAP2_VERTEX_4).real(0.0f).real(1.0f).integer(8).integer(3).real(0.0f).real(1.0f)
        .integer(4).integer(2).data(0);
    p.call("Map2d").value(GL_MAP2_NORMAL).real(0.0f).real(1.0f).integer(3).integer(31).real(0.0f).real(1.0f)
        .integer(3).integer(2).data(0);
    p.call("MapGrid1f").integer(4).real(0.0f).real(1.0f);
    // The second grid count is 0, and GL wants at least one partition in each direction; the first
    // count is good.
    p.call("MapGrid2d").integer(4).real(0.0f).real(1.0f).integer(0).real(0.0f).real(1.0f);
    p.call("GetMapfv").value(GL_MAP2_VERTEX_4).value(GL_COEFF);
    p.call("GetMapiv").value(GL_MAP1_VERTEX_3).value(GL_DOMAIN);
    p.call("CombinerParameteriNV").value(GL_NUM_GENERAL_COMBINERS_NV).integer(2);
    p.call("CombinerParameterfvNV").value(GL_CONSTANT_COLOR0_NV).data(0);
    p.call("CombinerParameterivNV").value(GL_CONSTANT_COLOR1_NV).data(0);
    p.call("CombinerParameterfNV").value(GL_CONSTANT_COLOR1_NV).real(1.0f);
    p.call("CombinerInputNV").value(GL_COMBINER0_NV + 1).value(GL_RGB).value(GL_VARIABLE_B_NV)
        .value(GL_TEXTURE0_ARB).value(GL_UNSIGNED_IDENTITY_NV).value(GL_RGB);
    p.call("CombinerOutputNV").value(GL_COMBINER0_NV).value(GL_RGB).value(GL_SPARE1_NV).value(GL_DISCARD_NV)
        .value(GL_DISCARD_NV).value(GL_NONE).value(GL_NONE).u8(1).u8(0).u8(0);
    p.call("FinalCombinerInputNV").value(GL_VARIABLE_G_NV).value(GL_SPARE0_NV).value(GL_UNSIGNED_IDENTITY_NV)
        .value(GL_RGB);
    p.call("CombinerStageParameterfvNV").value(GL_COMBINER0_NV + 7).value(GL_CONSTANT_COLOR0_NV).data(0);
    p.call("GetCombinerInputParameterivNV").value(GL_COMBINER0_NV).value(GL_BLUE).value(GL_VARIABLE_A_NV)
        .value(GL_COMBINER_MAPPING_NV);
    p.call("DiffContext").context(3).context(2);
    p.call("MakeCurrent").context(3);
    p.call("SwitchContext").context(3).context(2);
    p.call("GenBuffersARB").integer(1);
    p.call("BindBufferARB").value(GL_PIXEL_PACK_BUFFER_ARB).value(1);
    p.call("BufferDataARB").value(GL_PIXEL_PACK_BUFFER_ARB).size64(16).data(0).value(GL_STATIC_DRAW_ARB);
    // This map was not set here, so it has its initial size of one entry, 4 bytes as a float. From
    // offset 12 it ends at 16, the end of the pack buffer; from 13 it would end at 17 and is
    // misaligned too.
    p.call("GetPixelMapfv").value(GL_PIXEL_MAP_A_TO_A).u16(12);
    p.call("GetPixelMapfv").value(GL_PIXEL_MAP_A_TO_A).u16(13);
    p.call("BindBufferARB").value(GL_PIXEL_UNPACK_BUFFER_ARB).value(1);
    // Eight floats are 32 bytes and would end at 4 + 32 = 36, past the 16 bytes of the unpack
    // buffer.
    p.call("PixelMapfv").value(GL_PIXEL_MAP_G_TO_G).integer(8).offset(4);
    p.call("SwitchContext").context(3).context(2);
    return p.bytes();
}

// Programs of both syntaxes with their parameters and tracked matrices in
// two contexts, enabled, diffed and switched; a query begun and ended.
std::vector<uint8_t> programsAndQueries()
{
    Program p;
    p.call("DiffAPI");
    p.call("CreateContext").integer(1).noContext();
    p.call("CreateContext").integer(1).noContext();
    p.call("MakeCurrent").context(2);
    p.call("BindProgramARB").value(GL_VERTEX_PROGRAM_ARB).value(5);
    p.call("ProgramStringARB").value(GL_VERTEX_PROGRAM_ARB).value(GL_PROGRAM_FORMAT_ASCII_ARB).u8(0).u8(0).u8(0);
    p.call("ProgramEnvParameter4fARB").value(GL_VERTEX_PROGRAM_ARB).value(3).real(1.0f).real(2.0f).real(0.5f)
        .real(1.0f);
    // Local parameter 95 is the last of the 96 that vertex programs have at least; 23 below is the
    // last of the 24 for fragment programs. An index check or a copy that is off by one shows at
    // these ends.
    p.call("ProgramLocalParameter4fvARB").value(GL_VERTEX_PROGRAM_ARB).value(95).data(0);
    p.call("BindProgramARB").value(GL_FRAGMENT_PROGRAM_ARB).value(6);
    p.call("ProgramStringARB").value(GL_FRAGMENT_PROGRAM_ARB).value(GL_PROGRAM_FORMAT_ASCII_ARB).u8(1).u8(0).u8(0);
    p.call("ProgramLocalParameter4fvARB").value(GL_FRAGMENT_PROGRAM_ARB).value(23).data(16);
    p.call("host.ProgramEnables").context(2).u8(0x11);
    p.call("GenQueriesARB").integer(2);
    p.call("BeginQueryARB").value(GL_SAMPLES_PASSED_ARB).value(1);
    p.call("MakeCurrent").context(3);
    p.call("LoadProgramNV").value(GL_VERTEX_PROGRAM_NV).u8(7).u8(3).u8(0).u8(0);
    p.call("BindProgramNV").value(GL_VERTEX_PROGRAM_NV).value(7);
    // Two parameters from 94 fill 94 and 95, the last pair of the 96 in the NV register file.
    p.call("ProgramParameters4fvNV").value(GL_VERTEX_PROGRAM_NV).value(94).integer(2).data(0);
    p.call("TrackMatrixNV").value(GL_VERTEX_PROGRAM_NV).value(4).value(GL_MODELVIEW).value(GL_INVERSE_TRANSPOSE_NV);
    p.call("LoadProgramNV").value(GL_FRAGMENT_PROGRAM_NV).u8(8).u8(4).u8(0).u8(0);
    p.call("BindProgramNV").value(GL_FRAGMENT_PROGRAM_NV).value(8);
    p.call("ProgramNamedParameter4fvNV").u8(8).u8(0).u8(0).data(0);
    p.call("ProgramEnvParameter4fARB").value(GL_FRAGMENT_PROGRAM_NV).value(255).real(0.5f).real(0.5f).real(0.0f)
        .real(1.0f);
    p.call("host.ProgramEnables").context(3).u8(0x2F);
    p.call("DiffContext").context(2).context(3);
    p.call("SwitchContext").context(3).context(2);
    p.call("MakeCurrent").context(2);
    // The query was begun in this context and stayed open while the other one was current and
    // while both were diffed and switched, so ending it depends on that state having been kept.
    p.call("EndQueryARB").value(GL_SAMPLES_PASSED_ARB);
    p.call("GetQueryObjectuivARB").value(1).value(GL_QUERY_RESULT_ARB);
    p.call("SwitchContext").context(2).context(3);
    p.call("DiffAllPrograms").context(3);
    p.call("DeleteProgramsARB").integer(2).u8(0).u8(5).u8(0).u8(7);
    p.call("DeleteQueriesARB").integer(1).u8(0).u8(1);
    return p.bytes();
}

// Framebuffers with renderbuffer and texture attachments in two sharing
// contexts, switched, deleted while bound in both, re-created.
std::vector<uint8_t> framebufferObjects()
{
    Program p;
    p.call("DiffAPI");
    p.call("CreateContext").integer(1).noContext();
    p.call("CreateContext").integer(1).context(2);
    p.call("MakeCurrent").context(2);
    p.call("GenFramebuffersEXT").integer(2);
    p.call("GenRenderbuffersEXT").integer(2);
    // Gives texture 5 a record, so that the attachment below names a texture the tracker knows.
    p.call("host.TextureRecord").context(2).name(5).fbEnum(GL_TEXTURE_2D);
    p.call("BindFramebufferEXT").fbEnum(GL_FRAMEBUFFER_EXT).name(1);
    p.call("BindRenderbufferEXT").fbEnum(GL_RENDERBUFFER_EXT).name(1);
    p.call("RenderbufferStorageEXT").fbEnum(GL_RENDERBUFFER_EXT).fbEnum(GL_RGBA8).integer(16).integer(16);
    p.call("FramebufferRenderbufferEXT").fbEnum(GL_FRAMEBUFFER_EXT).fbEnum(GL_COLOR_ATTACHMENT0_EXT)
        .fbEnum(GL_RENDERBUFFER_EXT).name(1);
    p.call("FramebufferTexture2DEXT").fbEnum(GL_FRAMEBUFFER_EXT).fbEnum(GL_COLOR_ATTACHMENT1_EXT)
        .fbEnum(GL_TEXTURE_2D).name(5).name(0);
    // The one-dimensional entry point with a two-dimensional target: the target does not match the
    // call, whatever the texture and level are.
    p.call("FramebufferTexture1DEXT").fbEnum(GL_FRAMEBUFFER_EXT).fbEnum(GL_COLOR_ATTACHMENT1_EXT)
        .fbEnum(GL_TEXTURE_2D).name(5).name(1);
    p.call("SetFramebufferStatus").fbEnum(GL_FRAMEBUFFER_EXT).fbEnum(GL_FRAMEBUFFER_COMPLETE_EXT);
    p.call("MakeCurrent").context(3);
    p.call("BindFramebufferEXT").fbEnum(GL_DRAW_FRAMEBUFFER_EXT).name(1);
    // Draw and read bindings now differ, 1 and 2. The depth attachment below is addressed through
    // the read target and so goes to framebuffer 2.
    p.call("BindFramebufferEXT").fbEnum(GL_READ_FRAMEBUFFER_EXT).name(2);
    p.call("BindRenderbufferEXT").fbEnum(GL_RENDERBUFFER_EXT).name(1);
    p.call("FramebufferRenderbufferEXT").fbEnum(GL_READ_FRAMEBUFFER_EXT).fbEnum(GL_DEPTH_ATTACHMENT_EXT)
        .fbEnum(GL_RENDERBUFFER_EXT).name(2);
    p.call("SwitchContext").context(3).context(2);
    p.call("MakeCurrent").context(2);
    // Deleted from context 2 while context 3, which shares the names, still has this renderbuffer
    // and framebuffer 1 bound. GL undoes bindings only in the context that deletes, so 3 is left
    // holding deleted objects.
    p.call("DeleteRenderbuffersEXT").integer(1).name(1);
    p.call("DeleteFramebuffersEXT").integer(1).name(1);
    p.call("host.FramebufferResync").context(3);
    p.call("MakeCurrent").context(3);
    p.call("GetFramebufferAttachmentParameterivEXT").fbEnum(GL_READ_FRAMEBUFFER_EXT)
        .fbEnum(GL_DEPTH_ATTACHMENT_EXT).fbEnum(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT);
    p.call("FramebufferObjectDisableHW").context(3).name(0).name(7);
    p.call("FramebufferObjectReenableHW").context(2).context(3).name(0).name(7);
    p.call("ShareLists").context(3).context(0);
    p.call("SwitchContext").context(2).context(3);
    p.call("DestroyContext").u8(1);
    return p.bytes();
}

// Framebuffer images captured and restored under pixel-transfer state and
// pixel buffers, older images drawn at a switch, and the hardware query
// with the error latch and drain.
std::vector<uint8_t> fbImageAndQuery()
{
    Program p;
    p.call("DiffAPI");
    p.call("CreateContext").integer(1).noContext();
    p.call("CreateContext").integer(0xF).context(2);
    p.call("MakeCurrent").context(2);
    p.call("PixelTransferf").value(GL_DEPTH_SCALE).real(2.0f);
    p.call("PixelTransferi").value(GL_INDEX_SHIFT).integer(3);
    p.call("GenBuffersARB").integer(1);
    // The pack buffer is bound but gets no storage in this program, so the image calls run with a
    // pack binding that has no room for pixels.
    p.call("BindBufferARB").value(GL_PIXEL_PACK_BUFFER_ARB).value(1);
    p.call("Map1f").value(GL_MAP1_VERTEX_3).real(0.0f).real(1.0f).integer(3).integer(4).data(0);
    // The third byte equals the number of image blocks behind it, three here and two in the next
    // call. Each block is a flag byte, a buffer enum, four integers, a format byte and a type, so
    // a block cannot be added without raising that byte.
    p.call("AcquireFBImage").context(2).u8(0).u8(2).u8(3)
        .u8(1).value(GL_COLOR_ATTACHMENT0_EXT).integer(0).integer(0).integer(4).integer(4).u8(0).value(GL_UNSIGNED_BYTE)
        .u8(0).value(0).integer(0).integer(0).integer(4).integer(4).u8(3).value(GL_UNSIGNED_INT)
        .u8(0).value(0).integer(1).integer(2).integer(2).integer(2).u8(2).value(GL_UNSIGNED_BYTE);
    p.call("ApplyFBImage").context(2).u8(5).u8(1).u8(2)
        .u8(0).value(0).integer(0).integer(0).integer(4).integer(4).u8(1).value(GL_FLOAT)
        .u8(0).value(GL_BACK).integer(0).integer(0).integer(4).integer(4).u8(0).value(GL_UNSIGNED_BYTE);
    p.call("LegacyFBImages").context(2).u8(7);
    p.call("SwitchContext").context(3).context(2);
    p.call("LegacyFBImages").context(3).u8(3);
    p.call("LineWidth").real(2.0f);
    p.call("QueryHWState").value(0).value(1);
    p.call("LatchHWErrors").context(2);
    p.call("DrainHWErrors");
    p.call("FreeFBImageLegacy").context(2);
    p.call("DestroyContext").context(3);
    return p.bytes();
}

// Shaders and programs with attachments, bindings, links, both caches
// (whole, cut short, corrupted), values from the embedding code, and
// switches that re-create everything.
std::vector<uint8_t> glslObjects()
{
    Program p;
    p.call("DiffAPI");
    p.call("CreateContext").integer(1).noContext();
    p.call("MakeCurrent").context(2);
    p.call("CreateShader").value(1).value(GL_VERTEX_SHADER);
    p.call("CreateShader").value(2).value(GL_FRAGMENT_SHADER);
    p.call("CompileShader").value(1);
    p.call("host.GLSLShaderSource").value(1).u8(0);
    p.call("CreateProgram").value(10);
    p.call("AttachShader").value(10).value(1);
    p.call("AttachShader").value(10).value(2);
    // Shader 2 is attached already, and GL refuses to attach a shader twice to the same program.
    p.call("AttachShader").value(10).value(2);
    p.call("BindAttribLocation").value(10).value(3).u8(1);
    // GL guarantees sixteen attributes, 0 to 15, so 16 is the first index past that guarantee.
    p.call("BindAttribLocation").value(10).value(16).u8(0);
    p.call("ValidateProgram").value(10);
    p.call("LinkProgram").value(10);
    // Two uniforms, whole; then the attribute bytes cut short.
    p.call("GLSLProgramCacheUniforms").value(10).u8(1).u8(2).u8(2).integer(0).u8(5).integer(3);
    p.call("GLSLProgramCacheAttribs").value(10).u8(1 | 16).u8(2).u8(0).integer(0).u8(1).integer(5).u8(13);
    p.call("host.GLSLUniformValue").value(10).u8(0).u8(1);
    p.call("host.GLSLUniformValue").value(10).u8(1).u8(7);
    p.call("GetUniformLocation").value(10).u8(2);
    p.call("GetAttribLocation").value(10).u8(0);
    p.call("UseProgram").value(10);
    // Shader 1 is still attached, so GL only marks it for deletion. The detach on the next line
    // removes the last use and lets it go; the order of the two calls makes this case.
    p.call("DeleteShader").value(1);
    p.call("DetachShader").value(10).value(1);
    p.call("CreateShader").value(2).value(GL_FRAGMENT_SHADER);
    p.call("host.GLSLResync").context(2);
    p.call("MakeCurrent").context(0);
    p.call("MakeCurrent").context(2);
    p.call("GLSLSwitch").context(0).context(2).u8(1);
    // A count beyond the data, and a corrupted name length.
    p.call("GLSLProgramCacheUniforms").value(10).u8(1 | 2).u8(1).u32(0xFFFFFFFFu).u8(3).integer(1);
    p.call("GLSLProgramCacheUniforms").value(10).u8(1 | 4 | 8).u8(1).u8(4).integer(2).u32(0x7FFFFFFFu).u8(4).u8(0xFF);
    p.call("GLSLProgramCacheAttribs").value(10).u8(32).u8(0).u8(7);
    p.call("LinkProgram").value(10);
    p.call("CreateProgram").value(10);
    // Program 10 was made the one in use above, and shader 2 is still attached to it. Both
    // deletions therefore meet objects that something still refers to.
    p.call("DeleteObjectARB").value(10);
    p.call("DeleteObjectARB").value(2);
    return p.bytes();
}

// -- attrib
// Pushes of every kind of mask around changes of several groups, a push and
// a pop inside Begin/End, the stack filled past its limit, pops past empty,
// and switches with pushes outstanding.
std::vector<uint8_t> attribStack()
{
    Program p;
    p.call("DiffAPI");
    p.call("CreateContext").integer(1).noContext();
    p.call("CreateContext").integer(1).noContext();
    p.call("MakeCurrent").context(2);
    p.call("Map1f").value(GL_MAP1_VERTEX_3).real(0.0f).real(1.0f).integer(3).integer(4).data(0);
    p.call("PushAttrib").u8(0).u32(0);
    p.call("LineWidth").real(2.0f);
    // The map had four control points when the push above was made and now has two. A level that
    // saves it must keep its own 12 floats, as the live ones are replaced by 6.
    p.call("Map1f").value(GL_MAP1_VERTEX_3).real(0.0f).real(1.0f).integer(3).integer(2).data(0);
    p.call("PushAttrib").u8(1).u32(GL_EVAL_BIT);
    p.call("Fogf").value(GL_FOG_DENSITY).real(0.5f);
    p.call("PushAttrib").u8(2).u32(GL_LIGHTING_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT);
    p.call("MatrixMode").u8(1);
    p.call("SwitchContext").context(2).context(3);
    p.call("PopAttrib");
    // Three pushes and two pops leave the first level on the stack. The loops below count on it.
    p.call("PopAttrib");
    p.call("Begin").value(GL_POINTS);
    p.call("PushAttrib").u8(0).u32(0);
    p.call("PopAttrib");
    p.call("End");
    // One level is left from above, so with a depth of 16, the least GL allows, the last of these
    // pushes is one too many. The mask slides a window of 16 bits upward, from 0x0000FFFF to
    // 0x7FFF8000, so each level saves another mix of groups.
    for (int i = 0; i < 16; i++)
        p.call("PushAttrib").u8(2).u32(0xFFFFu << i);
    p.call("DiffContext").context(3).context(2);
    // At that depth 16 levels can be popped, and the seventeenth pop finds the stack empty.
    for (int i = 0; i < 17; i++)
        p.call("PopAttrib");
    p.call("PushAttrib").u8(0).u32(0);
    p.call("MakeCurrent").context(3);
    return p.bytes();
}

// Every call of one group once, in table order, with an empty frame (its
// arguments read as zeros): a run reaches every kind with its first inputs
// and mutates from there. An entry appended to the table joins its group's
// seed when the seeds are written again.
std::vector<uint8_t> groupKinds(const char *group)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < kCallCount; i++) {
        // The whole table is searched, so the entries of a group need not stand together. An entry
        // that is switched off is written as well; the harness skips its selector.
        if (std::strcmp(kCalls[i].group, group) != 0)
            continue;
        putSelector(out, static_cast<int>(i));
        // The length byte 0 ends the record, so an entry takes two bytes, or three when its
        // selector is 0xF0 or above.
        out.push_back(0);
    }
    return out;
}

bool writeSeed(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    // The write is tried only if the file was opened. A short write counts as failure too; the
    // file is then closed but stays on disk incomplete. Binary mode matters because the seed may
    // contain any byte, including line ends.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fprintf(stderr, "seeds: cannot write %s\n", path.c_str());
        if (f)
            std::fclose(f);
        return false;
    }
    std::fclose(f);
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
    return true;
}

// Holds a function and not the bytes, so a program is built only when its seed is written. The
// name becomes the file name; after a rename the file of the old name stays in the directory.
struct Seed {
    const char *name;
    std::vector<uint8_t> (*build)();
};

constexpr Seed kSeeds[] = {
    {"seed-client-draws", clientDraws},       {"seed-buffer-draws", bufferDraws},
    {"seed-rejected-calls", rejectedCalls},   {"seed-contexts-sharing", contextsAndSharing},
    {"seed-diff-switch", diffAndSwitch},      {"seed-stage-contexts", stageContexts},
    {"seed-current-recovery", currentRecovery}, {"seed-every-array", everyArray},
    {"seed-transform", transformCalls},
    {"seed-fog-lists", fogAndLists},
    {"regress-drawarrays-index-overflow", regressDrawArraysIndexOverflow},
    {"seed-sharing-between-draws", sharingBetweenDraws},
    {"seed-pixel-evaluator-combiner", pixelEvaluatorCombiner},
    {"seed-programs-queries", programsAndQueries},
    {"seed-framebuffer-objects", framebufferObjects},
    {"seed-fbimage-hwquery", fbImageAndQuery},
    {"seed-glsl", glslObjects},
    {"seed-attrib", attribStack},
};

}  // namespace

// Returns 0 when every seed was written and 1 at the first failure, leaving the files written so
// far. The directory must exist already, as opening a file does not create it.
int writeSeeds(const char *dir)
{
    for (const Seed &s : kSeeds)
        if (!writeSeed(std::string(dir) + "/" + s.name, s.build()))
            return 1;
    // One seed per group of the table: seed-kinds-<group>.
    for (size_t i = 0; i < kCallCount; i++) {
        bool first = true;
        // An entry is the first of its group if no earlier one has the same group name; the loop
        // stops at the first match. For the groups a, b, a the third entry matches the first, so a
        // gets one file. The group name becomes part of a file name and must be usable as such.
        for (size_t j = 0; j < i && first; j++)
            first = std::strcmp(kCalls[j].group, kCalls[i].group) != 0;
        if (first && !writeSeed(std::string(dir) + "/seed-kinds-" + kCalls[i].group, groupKinds(kCalls[i].group)))
            return 1;
    }
    return 0;
}

}  // namespace zvfuzz
