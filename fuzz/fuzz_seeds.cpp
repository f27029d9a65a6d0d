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
    Frame &u8(unsigned v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Frame &u16(unsigned v) { return u8(v & 0xFF).u8(v >> 8 & 0xFF); }
    Frame &u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Frame &u64(uint64_t v) { return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32)); }

    Frame &value(uint32_t v)
    {
        for (size_t i = 0; i < std::size(kValues); i++)
            if (kValues[i] == v)
                return u8(static_cast<unsigned>(i));
        return u8(0xFF).u32(v);
    }
    Frame &integer(int32_t v) { return value(static_cast<uint32_t>(v)); }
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
        for (size_t i = 0; i < std::size(kFloats); i++)
            if (kFloats[i] == v && std::signbit(kFloats[i]) == std::signbit(v))
                return u8(static_cast<unsigned>(i));
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return u8(0xFF).u32(bits);
    }
    Frame &null() { return u8(0); }
    Frame &noContext() { return u8(0xFF); }
    Frame &arenaAt(unsigned offset) { return u8(1).u16(offset); }
    Frame &offset(unsigned v) { return u8(4).u16(v); }
    Frame &data(unsigned offset) { return u8(1).u16(offset); }
    Frame &noData() { return u8(0).u16(0); }
    Frame &context(unsigned choice) { return u8(choice); }

    std::vector<uint8_t> bytes;
};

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
        int rest = selector - 0xF0;
        out.push_back(static_cast<uint8_t>(0xF0 + rest / 256));
        out.push_back(static_cast<uint8_t>(rest % 256));
    }
}

class Program {
public:
    Frame &call(const char *name)
    {
        flush();
        selector_ = selectorOf(name);
        return frame_;
    }
    // The call run on the other thread: its selector starts the wrapper's frame.
    Frame &elsewhere(const char *name)
    {
        Frame &f = call("host.OnOtherThread");
        putSelector(f.bytes, selectorOf(name));
        return f;
    }
    std::vector<uint8_t> bytes()
    {
        flush();
        return out_;
    }

private:
    void flush()
    {
        if (selector_ < 0)
            return;
        putSelector(out_, selector_);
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
    Frame &f = p.call("host.ArenaWrite").u16(offset).u8(36);
    const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (float x : v) {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        for (int k = 0; k < 4; k++)
            f.u8(bits >> (8 * k) & 0xFF);
    }
}

void writeIndices(Program &p, unsigned offset)
{
    p.call("host.ArenaWrite").u16(offset).u8(6).u16(0).u16(1).u16(2);
}

std::vector<uint8_t> clientDraws()
{
    Program p;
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
    p.call("array.Enable").value(GL_VERTEX_PROGRAM_NV);
    p.call("array.VertexAttribPointerARB").value(0).integer(3).value(GL_FLOAT).u8(0).integer(0).arenaAt(0);
    p.call("array.EnableVertexAttribArrayARB").value(0);
    p.call("array.VertexAttribPointerARB").value(3).integer(4).value(GL_INT).u8(0).integer(0).arenaAt(512);
    p.call("array.EnableVertexAttribArrayARB").value(3);
    p.call("array.DrawArrays").value(GL_LINES).integer(0).integer(2);
    p.call("array.InterleavedArrays").value(GL_T2F_C4F_N3F_V3F).integer(0).arenaAt(8192);
    p.call("array.DrawArrays").value(GL_POINTS).integer(0).integer(4);
    p.call("array.DrawArrays").value(11).integer(-1).integer(-3);
    return p.bytes();
}

// Every other array kind, each type once, drawn from client memory.
std::vector<uint8_t> everyArray()
{
    Program p;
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
    p.call("array.ClientActiveTextureARB").value(GL_TEXTURE0_ARB + 1);
    p.call("array.TexCoordPointer").integer(3).value(GL_INT).integer(0).arenaAt(1792);
    p.call("array.EnableClientState").value(GL_TEXTURE_COORD_ARRAY);
    p.call("array.DrawArrays").value(GL_POINTS).integer(0).integer(4);
    p.call("array.FogCoordPointerEXT").value(GL_FLOAT).integer(0).arenaAt(1024);
    p.call("array.VertexPointer").integer(2).value(GL_UNSIGNED_BYTE).integer(0).arenaAt(0);
    p.call("array.Enable").value(GL_VERTEX_PROGRAM_NV);
    p.call("array.VertexAttribPointerNV").value(1).integer(2).value(GL_SHORT).integer(0).arenaAt(2048);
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
    p.call("array.BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(1);
    p.call("array.BufferDataARB").value(GL_ARRAY_BUFFER_ARB).size64(64).data(0).value(GL_STATIC_DRAW_ARB);
    p.call("array.VertexPointer").integer(2).value(GL_FLOAT).integer(0).offset(0);
    p.call("array.EnableClientState").value(GL_VERTEX_ARRAY);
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
    p.call("array.NormalPointer").value(GL_FLOAT).integer(0).offset(200);
    p.call("array.EnableClientState").value(GL_VERTEX_ARRAY);
    p.call("array.EnableClientState").value(GL_NORMAL_ARRAY);
    p.call("array.BindBufferARB").value(GL_ELEMENT_ARRAY_BUFFER_ARB).value(2);
    p.call("array.BufferDataARB").value(GL_ELEMENT_ARRAY_BUFFER_ARB).size64(12).data(64).value(GL_STATIC_DRAW_ARB);
    p.call("array.DrawElements").value(GL_TRIANGLES).integer(3).value(GL_UNSIGNED_SHORT).offset(0);
    p.call("array.DrawElements").value(GL_TRIANGLES).integer(3).value(GL_UNSIGNED_SHORT).offset(8);
    p.call("array.DrawArrays").value(GL_TRIANGLES).integer(0x7FFFFFFE).integer(3);
    p.call("array.BufferSubDataARB").value(GL_ARRAY_BUFFER_ARB).size64(4).size64(8).data(16);
    p.call("array.MapBufferARB").value(GL_ARRAY_BUFFER_ARB).value(GL_WRITE_ONLY_ARB);
    p.call("array.BufferSubDataARB").value(GL_ARRAY_BUFFER_ARB).size64(0).size64(4).data(16);
    p.call("array.UnmapBufferARB").value(GL_ARRAY_BUFFER_ARB);
    p.call("array.GetBufferSubDataARB").value(GL_ARRAY_BUFFER_ARB).size64(0).size64(256).data(0);
    p.call("array.GetBufferParameterivARB").value(GL_ARRAY_BUFFER_ARB).value(GL_BUFFER_SIZE_ARB);
    p.call("array.PushClientAttrib").value(GL_CLIENT_ALL_ATTRIB_BITS);
    p.call("array.DeleteBuffersARB").integer(1).u8(0).u8(1);
    p.call("array.DrawArrays").value(GL_TRIANGLES).integer(0).integer(3);
    p.call("array.PopClientAttrib");
    p.call("array.BufferDataARB").value(GL_ELEMENT_ARRAY_BUFFER_ARB).size64(int64_t(1) << 62).noData()
        .value(GL_STREAM_DRAW_ARB);
    p.call("array.DrawElements").value(GL_TRIANGLES).integer(3).value(GL_UNSIGNED_INT).offset(0);
    return p.bytes();
}

std::vector<uint8_t> rejectedCalls()
{
    Program p;
    p.call("VertexPointer").integer(5).value(GL_FLOAT).integer(0).arenaAt(0);
    p.call("VertexPointer").integer(3).value(GL_UNSIGNED_BYTE).integer(0).arenaAt(0);
    p.call("ColorPointer").integer(4).value(GL_FLOAT).integer(-1).arenaAt(0);
    p.call("VertexAttribPointerARB").value(16).integer(4).value(GL_FLOAT).u8(0).integer(0).arenaAt(0);
    p.call("EnableClientState").value(0x1234);
    p.call("ClientActiveTextureARB").value(GL_TEXTURE0_ARB + 8);
    p.call("PixelStorei").value(GL_PACK_ALIGNMENT).integer(3);
    p.call("PixelStoref").value(GL_UNPACK_ROW_LENGTH).real(-1.0f);
    p.call("PixelStorei").value(0x9999).integer(1);
    p.call("InterleavedArrays").value(GL_V2F - 1).integer(0).arenaAt(0);
    p.call("InterleavedArrays").value(GL_V2F).integer(-4).arenaAt(0);
    p.call("GetPointerv").value(0x1234);
    p.call("BindBufferARB").value(GL_UNIFORM_BUFFER).value(1);
    p.call("BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(77);
    p.call("BufferDataARB").value(GL_ARRAY_BUFFER_ARB).size64(16).noData().value(GL_STATIC_DRAW_ARB);
    p.call("GenBuffersARB").integer(-1);
    p.call("GenBuffersARB").integer(3);
    p.call("BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(1);
    p.call("BufferDataARB").value(GL_ARRAY_BUFFER_ARB).size64(-1).noData().value(GL_STATIC_DRAW_ARB);
    p.call("BufferDataARB").value(GL_ARRAY_BUFFER_ARB).size64(16).noData().value(GL_STATIC_COPY_ARB + 1);
    p.call("BufferDataARB").value(GL_ARRAY_BUFFER_ARB).size64(int64_t(1) << 40).noData().value(GL_STATIC_DRAW_ARB);
    p.call("BufferDataARB").value(GL_ARRAY_BUFFER_ARB).size64(64).data(0).value(GL_STATIC_DRAW_ARB);
    p.call("BufferSubDataARB").value(GL_ARRAY_BUFFER_ARB).size64(60).size64(8).data(0);
    p.call("BufferSubDataARB").value(GL_ARRAY_BUFFER_ARB).size64(-8).size64(8).data(0);
    p.call("GetBufferSubDataARB").value(GL_ARRAY_BUFFER_ARB).size64(INT64_MAX).size64(INT64_MAX).data(0);
    p.call("MapBufferARB").value(GL_ARRAY_BUFFER_ARB).value(GL_STATIC_DRAW_ARB);
    p.call("UnmapBufferARB").value(GL_ARRAY_BUFFER_ARB);
    p.call("GetBufferParameterivARB").value(GL_ARRAY_BUFFER_ARB).value(0x1234);
    p.call("GetBufferPointervARB").value(GL_ARRAY_BUFFER_ARB).value(GL_BUFFER_SIZE_ARB);
    p.call("DeleteBuffersARB").integer(-1);
    p.call("LineWidth").real(0.0f);
    p.call("LineWidth").real(-std::numeric_limits<float>::infinity());
    p.call("Begin").value(11);
    p.call("End");
    p.call("PopClientAttrib");
    for (int i = 0; i < 16; i++)
        p.call("PushClientAttrib").value(GL_CLIENT_VERTEX_ARRAY_BIT);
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
    p.call("GenBuffersARB").integer(2);
    p.call("BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(1);
    p.call("BufferDataARB").value(GL_ARRAY_BUFFER_ARB).size64(32).data(0).value(GL_DYNAMIC_DRAW_ARB);
    p.call("VertexPointer").integer(2).value(GL_SHORT).integer(0).offset(4);
    p.call("PushClientAttrib").value(GL_CLIENT_VERTEX_ARRAY_BIT);
    p.call("ShareContext").u8(1);
    p.call("MakeCurrent").context(3);
    p.call("BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(1);
    p.call("ShareContext").u8(1);
    p.call("BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(1);
    p.call("GlobalSharedAcquire");
    p.call("ShareLists").context(4).context(2);
    p.call("DeleteBuffersARB").integer(1).u8(0).u8(1);
    p.call("ShareContext").u8(0);
    p.call("SetSharedContext").context(2);
    p.call("GlobalSharedRelease");
    p.call("DestroyContext").u8(1);
    p.call("CleanupCurrent");
    p.call("DestroyContext").u8(0);
    p.call("VertexPointer").integer(3).value(GL_FLOAT).integer(0).arenaAt(0);
    p.call("array.VertexPointer").integer(3).value(GL_FLOAT).integer(0).arenaAt(0);
    p.call("OrvxDetachThread");
    p.call("array.DrawArrays").value(GL_POINTS).integer(0).integer(1);
    p.call("DestroyContext").u8(0xFF);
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
    p.call("VertexPointer").integer(3).value(GL_FLOAT).integer(0).offset(0);
    p.call("EnableClientState").value(GL_VERTEX_ARRAY);
    p.call("ClientActiveTextureARB").value(GL_TEXTURE0_ARB + 3);
    p.call("TexCoordPointer").integer(2).value(GL_FLOAT).integer(0).arenaAt(0);
    p.call("MakeCurrent").context(3);
    p.call("BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(1);
    p.call("DiffContext").context(2).context(3);
    p.call("SwitchContext").context(3).context(2);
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
    p.call("DestroyContext").u8(1);
    return p.bytes();
}

std::vector<uint8_t> stageContexts()
{
    Program p;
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
    p.call("array.Disable").value(GL_VERTEX_PROGRAM_NV);
    p.call("array.OrvxAttachThread");
    p.call("array.MakeCurrent").integer(1).u8(0);
    return p.bytes();
}

std::vector<uint8_t> currentRecovery()
{
    Program p;
    p.call("host.ArenaWrite").u16(0).u8(16).u8(127).u8(0).u8(0x81).u8(127).u8(1).u8(2).u8(3).u8(4).u8(0).u8(0)
        .u8(0x80).u8(0x3F).u8(0).u8(0).u8(0).u8(0x40);
    p.call("SetCurrentPointers").context(0).u8(1);
    p.call("host.PointerSlot").u16(ZV_CP_SLOT_COLOR_4B).data(0).u32(0);
    p.call("host.PointerSlot").u16(ZV_CP_SLOT_NORMAL_3F).data(8).u32(0);
    p.call("host.PointerSlot").u16(zvCurrentPointerSlot(ZV_CP_ATTRIB, 7, 1)).data(0).u32(0);
    p.call("host.PointerSlot").u16(ZV_CP_SLOT_WRITTEN_MASK).noData().u32(0xFFFF);
    p.call("CurrentRecover");
    p.call("host.PointerSlot").u16(ZV_CP_SLOT_RECOVER_MASK).noData().u32(0x0003);
    p.call("host.PointerSlot").u16(zvCurrentPointerSlot(ZV_CP_ATTRIB, 3, 0)).data(8).u32(0);
    p.call("array.VertexAttribPointerARB").value(1).integer(4).value(GL_FLOAT).u8(0).integer(0).offset(0);
    p.call("array.EnableVertexAttribArrayARB").value(1);
    p.call("NeedDummyZeroVertexArray").context(0).u8(1);
    p.call("CurrentRecoverNew").context(0);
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
    p.call("BufferDataARB").value(GL_ARRAY_BUFFER_ARB).size64(36).data(0).value(GL_STATIC_DRAW_ARB);
    p.call("VertexPointer").integer(3).value(GL_FLOAT).integer(0).offset(0);
    p.call("EnableClientState").value(GL_VERTEX_ARRAY);
    p.call("PushClientAttrib").value(GL_CLIENT_VERTEX_ARRAY_BIT);
    p.call("array.ArrayElement").integer(1);
    p.call("MakeCurrent").context(3);
    p.call("BindBufferARB").value(GL_ARRAY_BUFFER_ARB).value(1);
    p.call("MakeCurrent").context(2);
    p.call("ShareContext").u8(1);
    p.call("array.DrawArrays").value(GL_POINTS).integer(0).integer(3);
    p.call("ShareLists").context(2).context(3);  // back with c, its bit gone
    p.call("array.ArrayElement").integer(2);
    p.call("MakeCurrent").context(3);
    p.call("DeleteBuffersARB").integer(1).u8(0).u8(1);  // x holds it on, detached
    p.call("MakeCurrent").context(2);
    p.call("array.DrawArrays").value(GL_POINTS).integer(0).integer(3);
    p.elsewhere("MakeCurrent").context(2);
    p.call("MakeCurrent").context(4);
    p.call("DestroyContext").u8(0);  // x, current on the other thread
    p.elsewhere("array.DrawArrays").value(GL_POINTS).integer(0).integer(3);
    p.elsewhere("PopClientAttrib");
    p.elsewhere("array.ArrayElement").integer(1);
    p.call("DestroyContext").u8(0);  // c
    p.elsewhere("array.DrawArrays").value(GL_TRIANGLES).integer(0).integer(3);
    p.call("ShareContext").u8(0);
    p.elsewhere("CleanupCurrent");
    p.elsewhere("MakeCurrent").context(2);  // g, held there at the end
    p.call("DestroyContext").u8(0);
    return p.bytes();
}

struct Seed {
    const char *name;
    std::vector<uint8_t> (*build)();
};

constexpr Seed kSeeds[] = {
    {"seed-client-draws", clientDraws},       {"seed-buffer-draws", bufferDraws},
    {"seed-rejected-calls", rejectedCalls},   {"seed-contexts-sharing", contextsAndSharing},
    {"seed-diff-switch", diffAndSwitch},      {"seed-stage-contexts", stageContexts},
    {"seed-current-recovery", currentRecovery}, {"seed-every-array", everyArray},
    {"regress-drawarrays-index-overflow", regressDrawArraysIndexOverflow},
    {"seed-sharing-between-draws", sharingBetweenDraws},
};

}  // namespace

int writeSeeds(const char *dir)
{
    for (const Seed &s : kSeeds) {
        std::string path = std::string(dir) + "/" + s.name;
        std::vector<uint8_t> bytes = s.build();
        FILE *f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            std::fprintf(stderr, "seeds: cannot write %s\n", path.c_str());
            if (f)
                std::fclose(f);
            return 1;
        }
        std::fclose(f);
        std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
    }
    return 0;
}

}  // namespace zvfuzz
