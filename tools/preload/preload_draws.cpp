// Which draws the stage converts and which go to Mesa as they are.
//
// Mesa receives every client-state call, so its own arrays are always
// complete and a draw handed to it unchanged is always drawn right. The
// stage converts a draw only when the state it keeps says the conversion
// sends what Mesa would draw. A draw goes to Mesa as it is when
//   - an enabled array's last pointer call was refused by the state tracker
//     (array formats of later GL versions: half floats, BGRA colours, packed
//     2_10_10_10, integer attributes), so the stage holds an older pointer;
//   - a vertex array object is bound, or primitive restart is on for an
//     indexed draw;
//   - no array provides positions (neither the vertex array nor generic
//     attribute 0);
//   - an enabled array has a type, size or normalisation the conversion does
//     not send;
//   - an array or the element buffer lives in a buffer that Mesa writes
//     itself (one ever bound as a pixel-pack buffer, or filled while a vertex
//     array object held it), whose contents the stage's copy does not have.
#include "preload.h"

#include "zv_state.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex g_writtenLock;
std::vector<GLuint> g_mesaWritten;  // buffer names whose contents Mesa writes

bool typeSIFD(GLenum type)
{
    return type == GL_SHORT || type == GL_INT || type == GL_FLOAT || type == GL_DOUBLE;
}

bool typeAny8(GLenum type)
{
    return (type >= GL_BYTE && type <= GL_FLOAT) || type == GL_DOUBLE;
}

bool mesaWrites(const ZVBufferObject *buffer)
{
    if (!buffer || buffer->id == 0)
        return false;
    std::lock_guard<std::mutex> guard(g_writtenLock);
    return std::find(g_mesaWritten.begin(), g_mesaWritten.end(), buffer->id) != g_mesaWritten.end();
}

// Whether the conversion sends an enabled array as GL reads it.
bool arraySendable(int slot, const ZVClientPointer &a, bool vp)
{
    if (mesaWrites(a.buffer))
        return false;
    if (slot >= ZVCLIENT_SLOT_ATTRIB0) {
        const int k = slot - ZVCLIENT_SLOT_ATTRIB0;
        if (k > 0 && !vp)
            return true;  // not read without a vertex program
        return typeSIFD(a.type) && !a.normalized && a.size >= 1 && a.size <= 4;
    }
    switch (slot) {
    case ZVCLIENT_SLOT_VERTEX: return typeSIFD(a.type) && a.size >= 2 && a.size <= 4;
    case ZVCLIENT_SLOT_NORMAL:
        return a.type == GL_BYTE || a.type == GL_SHORT || a.type == GL_INT || a.type == GL_FLOAT ||
               a.type == GL_DOUBLE;
    case ZVCLIENT_SLOT_COLOR: return typeAny8(a.type) && (a.size == 3 || a.size == 4);
    case ZVCLIENT_SLOT_INDEX: return typeSIFD(a.type);
    case ZVCLIENT_SLOT_EDGEFLAG: return true;
    case ZVCLIENT_SLOT_SECONDARY_COLOR: return typeAny8(a.type) && a.size == 3;
    case ZVCLIENT_SLOT_FOGCOORD: return a.type == GL_FLOAT || a.type == GL_DOUBLE;
    default: return typeSIFD(a.type) && a.size >= 1 && a.size <= 4;  // texture coordinates
    }
}

}  // namespace

ZVContext *(*g_preloadTrackerCurrent)(void) = nullptr;
GLenum(ZVAPIENTRY *g_preloadTrackerGetError)(void) = nullptr;

void preloadMesaWritesBuffer(GLuint name)
{
    if (name == 0)
        return;
    std::lock_guard<std::mutex> guard(g_writtenLock);
    if (std::find(g_mesaWritten.begin(), g_mesaWritten.end(), name) == g_mesaWritten.end())
        g_mesaWritten.push_back(name);
}

void preloadArrayCallStart()
{
    if (g_preloadTrackerGetError)
        g_preloadTrackerGetError();
}

void preloadArrayCallDone(int slot, GLuint index)
{
    PreloadDrawState *d = preloadDrawState();
    ZVContext *ctx = g_preloadTrackerCurrent ? g_preloadTrackerCurrent() : nullptr;
    if (!d || !ctx || !g_preloadTrackerGetError)
        return;
    uint32_t mask = 0;
    switch (slot) {
    case ZV_SLOT_VertexPointer: mask = 1u << ZVCLIENT_SLOT_VERTEX; break;
    case ZV_SLOT_NormalPointer: mask = 1u << ZVCLIENT_SLOT_NORMAL; break;
    case ZV_SLOT_ColorPointer: mask = 1u << ZVCLIENT_SLOT_COLOR; break;
    case ZV_SLOT_IndexPointer: mask = 1u << ZVCLIENT_SLOT_INDEX; break;
    case ZV_SLOT_EdgeFlagPointer: mask = 1u << ZVCLIENT_SLOT_EDGEFLAG; break;
    case ZV_SLOT_SecondaryColorPointerEXT: mask = 1u << ZVCLIENT_SLOT_SECONDARY_COLOR; break;
    case ZV_SLOT_FogCoordPointerEXT: mask = 1u << ZVCLIENT_SLOT_FOGCOORD; break;
    case ZV_SLOT_TexCoordPointer: {
        const GLint unit = ctx->client.clientActiveUnit;
        if (unit >= 0 && unit < ZVSTATECLIENT_MAX_TEXCOORD_ARRAYS)
            mask = 1u << (ZVCLIENT_SLOT_TEXCOORD0 + unit);
        break;
    }
    case ZV_SLOT_VertexAttribPointerARB:
    case ZV_SLOT_VertexAttribPointerNV:
        if (index < ZVSTATECLIENT_MAX_ATTRIB_ARRAYS)
            mask = 1u << (ZVCLIENT_SLOT_ATTRIB0 + index);
        break;
    case ZV_SLOT_InterleavedArrays: {
        const GLint unit = ctx->client.clientActiveUnit;
        mask = (1u << ZVCLIENT_SLOT_VERTEX) | (1u << ZVCLIENT_SLOT_NORMAL) | (1u << ZVCLIENT_SLOT_COLOR);
        if (unit >= 0 && unit < ZVSTATECLIENT_MAX_TEXCOORD_ARRAYS)
            mask |= 1u << (ZVCLIENT_SLOT_TEXCOORD0 + unit);
        break;
    }
    default: break;
    }
    if (g_preloadTrackerGetError() != GL_NO_ERROR) {
        d->divergedArrays |= mask;
        if (mask)
            preloadRoundTripLeave("an array call the tracker refused");
    } else
        d->divergedArrays &= ~mask;
}

void preloadArrayForMesa(GLuint index)
{
    PreloadDrawState *d = preloadDrawState();
    if (d && index < ZVSTATECLIENT_MAX_ATTRIB_ARRAYS) {
        d->divergedArrays |= 1u << (ZVCLIENT_SLOT_ATTRIB0 + index);
        preloadRoundTripLeave("an integer or double attribute array");
    }
}

bool preloadDrawFaithful(bool indexed)
{
    PreloadDrawState *d = preloadDrawState();
    ZVContext *ctx = g_preloadTrackerCurrent ? g_preloadTrackerCurrent() : nullptr;
    if (!d || !ctx)
        return false;
    if (d->vaoBound || (indexed && d->primitiveRestart))
        return false;
    if (indexed && mesaWrites(ctx->bufferobject.boundElementArray))
        return false;
    ZVVertexArrays *arrays = &ctx->client.array;
    if (!arrays->vertexArray.enabled && !arrays->attribArrays[0].enabled)
        return false;
    const bool vp = ctx->program.vertexProgramEnabled != 0;
    for (int slot = 0; slot < ZVSTATECLIENT_MAX_VERTEXARRAYS; slot++) {
        const ZVClientPointer &a = *zvClientArraySlot(arrays, slot);
        if (!a.enabled)
            continue;
        if ((d->divergedArrays >> slot) & 1u)
            return false;
        if (!arraySendable(slot, a, vp))
            return false;
    }
    return true;
}
