// The pixel group: pixel transfer, zoom, pixel maps and bitmap.
#include "state/zv_diff_members.h"

#include <array>
#include <type_traits>
#include <utility>

#define ZV_SOURCE_FILE "state_tracker/state_pixel"

namespace {

using S = ZVPixelState;
using PixelMapEntries = GLint[ZV_MAX_PIXEL_MAP_TABLE];
using PixelMapValues = GLfloat[ZV_MAX_PIXEL_MAP_TABLE];

// ---------------------------------------------------------------------------
// The pixel-transfer names, in the order the diff compares them: a switch,
// an integer, or a float (a component of an RGBA record or a scalar).
struct TransferName {
    GLenum pname;
    GLboolean S::*flag;
    GLint S::*integer;
    GLfloat (S::*rgba)[4];
    int component;
    GLfloat S::*scalar;
};

constexpr TransferName kTransfer[] = {
    {GL_MAP_COLOR, &S::mapColor, nullptr, nullptr, 0, nullptr},
    {GL_MAP_STENCIL, &S::mapStencil, nullptr, nullptr, 0, nullptr},
    {GL_INDEX_OFFSET, nullptr, &S::indexOffset, nullptr, 0, nullptr},
    {GL_INDEX_SHIFT, nullptr, &S::indexShift, nullptr, 0, nullptr},
    {GL_RED_SCALE, nullptr, nullptr, &S::scale, 0, nullptr},
    {GL_GREEN_SCALE, nullptr, nullptr, &S::scale, 1, nullptr},
    {GL_BLUE_SCALE, nullptr, nullptr, &S::scale, 2, nullptr},
    {GL_ALPHA_SCALE, nullptr, nullptr, &S::scale, 3, nullptr},
    {GL_RED_BIAS, nullptr, nullptr, &S::bias, 0, nullptr},
    {GL_GREEN_BIAS, nullptr, nullptr, &S::bias, 1, nullptr},
    {GL_BLUE_BIAS, nullptr, nullptr, &S::bias, 2, nullptr},
    {GL_ALPHA_BIAS, nullptr, nullptr, &S::bias, 3, nullptr},
    {GL_DEPTH_SCALE, nullptr, nullptr, nullptr, 0, &S::depthScale},
    {GL_DEPTH_BIAS, nullptr, nullptr, nullptr, 0, &S::depthBias},
};

constexpr size_t kTransferCount = std::size(kTransfer);

// Every name lies in GL_MAP_COLOR to GL_DEPTH_BIAS: found by its offset.
constexpr auto transferPname = [](const TransferName &t) { return t.pname; };
constexpr auto kTransferIndex =
    zvPnameIndexOf<GL_DEPTH_BIAS - GL_MAP_COLOR + 1>(kTransfer, GL_MAP_COLOR, transferPname);

// The float a float name stores into.
template <class P>
auto &transferFloat(P &p, const TransferName &t)
{
    return t.rgba ? (p.*t.rgba)[t.component] : p.*t.scalar;
}

// ---------------------------------------------------------------------------
// The ten maps in the order the diff sends them: an index map holds
// integers, a colour map floats in [0, 1].
struct PixelMapSlot {
    GLenum map;
    PixelMapEntries S::*ints;
    PixelMapValues S::*floats;
    GLint S::*size;
};

constexpr PixelMapSlot kMaps[] = {
    {GL_PIXEL_MAP_S_TO_S, &S::mapStoS, nullptr, &S::mapStoSsize},
    {GL_PIXEL_MAP_I_TO_I, &S::mapItoI, nullptr, &S::mapItoIsize},
    {GL_PIXEL_MAP_I_TO_R, nullptr, &S::mapItoR, &S::mapItoRsize},
    {GL_PIXEL_MAP_I_TO_G, nullptr, &S::mapItoG, &S::mapItoGsize},
    {GL_PIXEL_MAP_I_TO_B, nullptr, &S::mapItoB, &S::mapItoBsize},
    {GL_PIXEL_MAP_I_TO_A, nullptr, &S::mapItoA, &S::mapItoAsize},
    {GL_PIXEL_MAP_R_TO_R, nullptr, &S::mapRtoR, &S::mapRtoRsize},
    {GL_PIXEL_MAP_G_TO_G, nullptr, &S::mapGtoG, &S::mapGtoGsize},
    {GL_PIXEL_MAP_B_TO_B, nullptr, &S::mapBtoB, &S::mapBtoBsize},
    {GL_PIXEL_MAP_A_TO_A, nullptr, &S::mapAtoA, &S::mapAtoAsize},
};

const PixelMapSlot *findMap(GLenum map)
{
    for (const PixelMapSlot &m : kMaps)
        if (m.map == map)
            return &m;
    return nullptr;
}

// The map's entries as PixelMapfv takes them.
void mapAsFloats(const S &p, const PixelMapSlot &m, GLfloat *out)
{
    for (int i = 0; i < ZV_MAX_PIXEL_MAP_TABLE; i++)
        out[i] = m.ints ? static_cast<GLfloat>((p.*m.ints)[i]) : (p.*m.floats)[i];
}

bool mapDiffers(const S &a, const S &b, const PixelMapSlot &m)
{
    if (a.*m.size != b.*m.size)
        return true;
    return m.ints ? zvValuesDiffer(a.*m.ints, b.*m.ints) : zvValuesDiffer(a.*m.floats, b.*m.floats);
}

void mapCopy(S &a, const S &b, const PixelMapSlot &m)
{
    a.*m.size = b.*m.size;
    if (m.ints)
        zvValuesCopy(a.*m.ints, b.*m.ints);
    else
        zvValuesCopy(a.*m.floats, b.*m.floats);
}

// Whether a query may write `bytes` at the offset `values` into the bound
// pixel-pack buffer's kept contents; records the error when it may not.
bool packFits(ZVContext *g, const void *values, size_t bytes, const char *fn)
{
    ZVBufferObject *obj = g->bufferobject.boundPixelPack;
    uintptr_t offset = reinterpret_cast<uintptr_t>(values);
    if (obj->mappedPointer) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "%s(PBO is mapped)", fn);
        return false;
    }
    if (obj->size < 0 || offset > static_cast<uint64_t>(obj->size) ||
        bytes > static_cast<uint64_t>(obj->size) - offset) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "%s(out of bounds PBO access)", fn);
        return false;
    }
    if (bytes > 0 && (!g->bufferobject.keepData || !obj->data)) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "%s(pack buffer keeps no contents)", fn);
        return false;
    }
    return true;
}

// The three queries: the checks, then the map's entries written through
// `convertInt` (index maps) or `convertFloat` (colour maps), as many as the
// map's size. With a pixel-pack buffer bound `values` is an offset into it:
// the entries go into its kept contents as by BufferSubData.
template <class T, class FromInt, class FromFloat>
void writeMap(GLenum map, T *values, const char *fn, const char *beginEndText, const char *mapText,
              FromInt convertInt, FromFloat convertFloat)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (g->current.insideBeginEnd) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "%s", beginEndText);
        return;
    }
    const PixelMapSlot *m = findMap(map);
    if (!m) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "%s", mapText);
        return;
    }
    const S &p = g->pixel;
    const GLint size = p.*m->size;
    const size_t bytes = static_cast<size_t>(size) * sizeof(T);
    const bool packed = zvStateIsBufferBoundForCtx(g, GL_PIXEL_PACK_BUFFER_ARB);
    if (packed && !packFits(g, values, bytes, fn))
        return;
    T local[ZV_MAX_PIXEL_MAP_TABLE];
    T *out = packed ? local : values;
    if (!out || bytes == 0)
        return;
    for (GLint i = 0; i < size; i++)
        out[i] = m->ints ? convertInt((p.*m->ints)[i]) : convertFloat((p.*m->floats)[i]);
    if (packed)
        zvStateBufferSubDataARB(GL_PIXEL_PACK_BUFFER_ARB, static_cast<GLintptrARB>(reinterpret_cast<uintptr_t>(values)),
                                static_cast<GLsizeiptrARB>(bytes), local);
}

}  // namespace

void zvStatePixelInit(ZVContext *ctx)
{
    S *p = &ctx->pixel;
    ZVPixelBits *pb = &stateBits->pixel;
    p->mapColor = GL_FALSE;
    p->mapStencil = GL_FALSE;
    p->indexShift = 0;
    p->indexOffset = 0;
    for (int i = 0; i < 4; i++) {
        p->scale[i] = 1.0f;
        p->bias[i] = 0.0f;
    }
    p->depthScale = 1.0f;
    p->depthBias = 0.0f;
    p->xZoom = 1.0f;
    p->yZoom = 1.0f;
    for (const PixelMapSlot &m : kMaps) {
        if (m.ints)
            (p->*m.ints)[0] = 0;
        else
            (p->*m.floats)[0] = 0.0f;
        p->*m.size = 1;
    }
    zvBitsOr(pb->transfer, ctx->bitId);
    zvBitsOr(pb->zoom, ctx->bitId);
    zvBitsOr(pb->maps, ctx->bitId);
    zvBitsOr(pb->dirty, ctx->bitId);
}

namespace {

void pixelTransfer(GLenum pname, GLfloat param)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "PixelTransfer{if} called in Begin/End");
    zvStateRunFlush(g);
    const TransferName *t = zvFindPname(kTransfer, kTransferIndex, pname, transferPname);
    if (!t) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "Unknown glPixelTransfer pname: %d", pname);
        return;
    }
    S &p = g->pixel;
    bool changed;
    if (t->flag)
        changed = zvStateStoreChanged(p.*t->flag, GLboolean(param != 0.0f));
    else if (t->integer)
        changed = zvStateStoreChanged(p.*t->integer, zvFloatToInt<GLint>(param));
    else
        changed = zvStateStoreChanged(transferFloat(p, *t), param);
    if (zvStateUnchanged(!changed, stateBits->pixel.transfer, g))
        return;
    zvStateMark(stateBits->pixel.transfer, stateBits->pixel.dirty, g);
}

}  // namespace

void ZVAPIENTRY zvStatePixelTransferf(GLenum pname, GLfloat param)
{
    pixelTransfer(pname, param);
}

void ZVAPIENTRY zvStatePixelTransferi(GLenum pname, GLint param)
{
    pixelTransfer(pname, static_cast<GLfloat>(param));
}

void ZVAPIENTRY zvStatePixelZoom(GLfloat xfactor, GLfloat yfactor)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "PixelZoom called in Begin/End");
    zvStateRunFlush(g);
    if (zvStateUnchanged(zvStateSameValue(g->pixel.xZoom, xfactor) && zvStateSameValue(g->pixel.yZoom, yfactor),
                         stateBits->pixel.zoom, g))
        return;
    g->pixel.xZoom = xfactor;
    g->pixel.yZoom = yfactor;
    zvStateMark(stateBits->pixel.zoom, stateBits->pixel.dirty, g);
}

namespace {

// An entry as a float: PixelMapfv's as given, PixelMapuiv's and
// PixelMapusv's index entries as integers and colour entries scaled to
// [0, 1].
template <class T>
GLfloat entryAsFloat(T v, bool index, double colorScale)
{
    if constexpr (std::is_same_v<T, GLfloat>)
        return v;
    else
        return static_cast<GLfloat>(index ? static_cast<double>(v) : v * colorScale);
}

// The three setters. The entries come from client memory or, with an unpack
// buffer bound, from its kept contents at the offset `values`, mapsize
// elements of the call's type read as they are. A mapped buffer, or one too
// short for them, is refused as the real GL refuses it, changing nothing; a
// buffer that keeps no contents gives the size alone.
template <class T>
void pixelMap(GLenum map, GLint mapsize, const T *values, double colorScale)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    const bool unpackBound = zvStateIsBufferBoundForCtx(g, GL_PIXEL_UNPACK_BUFFER_ARB);
    ZV_BEGIN_END_CHECK(g, "PixelMap called in Begin/End");
    zvStateRunFlush(g);
    if (mapsize < 1 || mapsize > ZV_MAX_PIXEL_MAP_TABLE) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "PixelMap(mapsize)");
        return;
    }
    const PixelMapSlot *m = findMap(map);
    if (!m) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "PixelMap(map)");
        return;
    }
    // The maps from an index to a stencil index or a colour (S_TO_S,
    // I_TO_R .. I_TO_A, one run of enums) take a power-of-two size, as the
    // real GL demands; I_TO_I takes any size there.
    const bool indexed = map >= GL_PIXEL_MAP_S_TO_S && map <= GL_PIXEL_MAP_I_TO_A;
    if (indexed && (mapsize & (mapsize - 1)) != 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "PixelMap(mapsize)");
        return;
    }
    const GLubyte *entries = reinterpret_cast<const GLubyte *>(values);
    if (unpackBound) {
        switch (zvUnpackBufferBytes(g, values, static_cast<size_t>(mapsize) * sizeof(T), &entries)) {
        case ZVUnpackRead::Bytes: break;
        case ZVUnpackRead::Unknown: entries = nullptr; break;
        case ZVUnpackRead::Refused:
            ZV_STATE_ERROR(GL_INVALID_OPERATION, "PixelMap(unpack buffer mapped or too short)");
            return;
        }
    } else if (!values) {
        // Client memory at a null pointer holds no entries: nothing changes.
        return;
    }
    S &p = g->pixel;
    p.*m->size = mapsize;
    const bool index = map == GL_PIXEL_MAP_I_TO_I || map == GL_PIXEL_MAP_S_TO_S;
    for (GLint i = 0; entries && i < mapsize; i++) {
        T raw;
        zvMemcpy(&raw, entries + static_cast<size_t>(i) * sizeof(T), sizeof raw);
        const GLfloat v = entryAsFloat(raw, index, colorScale);
        if (m->ints)
            (p.*m->ints)[i] = zvFloatToInt<GLint>(v);
        else
            (p.*m->floats)[i] = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    }
    zvStateMark(stateBits->pixel.maps, stateBits->pixel.dirty, g);
}

}  // namespace

void ZVAPIENTRY zvStatePixelMapfv(GLenum map, GLint mapsize, const GLfloat *values)
{
    pixelMap(map, mapsize, values, 1.0);
}

void ZVAPIENTRY zvStatePixelMapuiv(GLenum map, GLint mapsize, const GLuint *values)
{
    pixelMap(map, mapsize, values, 1.0 / 4294967296.0);
}

void ZVAPIENTRY zvStatePixelMapusv(GLenum map, GLint mapsize, const GLushort *values)
{
    pixelMap(map, mapsize, values, 1.0 / 65535.0);
}

void ZVAPIENTRY zvStateGetPixelMapfv(GLenum map, GLfloat *values)
{
    writeMap(
        map, values, "GetPixelMapfv", "GetPixelMapfv called in Begin/End", "GetPixelMap(map)",
        [](GLint v) { return static_cast<GLfloat>(v); }, [](GLfloat v) { return v; });
}

void ZVAPIENTRY zvStateGetPixelMapuiv(GLenum map, GLuint *values)
{
    writeMap(
        map, values, "GetPixelMapuiv", "GetPixelMapuiv called in Begin/End", "GetPixelMapuiv(map)",
        [](GLint v) { return static_cast<GLuint>(v); },
        [](GLfloat v) { return zvFloatToInt<GLuint>(static_cast<double>(v) * 4294967296.0); });
}

void ZVAPIENTRY zvStateGetPixelMapusv(GLenum map, GLushort *values)
{
    writeMap(
        map, values, "GetPixelMapusv", "GetPixelMapusv called in Begin/End", "GetPixelMapusv(map)",
        [](GLint v) { return static_cast<GLushort>(v & 0xFFFF); },
        [](GLfloat v) { return zvFloatToInt<GLushort>(static_cast<double>(v) * 65535.0); });
}

void ZVAPIENTRY zvStateBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove,
                              GLfloat ymove, const GLubyte *bitmap)
{
    (void)xorig, (void)yorig, (void)bitmap;
    ZV_GET_CURRENT_OR_RETURN(g);
    if (g->lists.compileMode == GL_COMPILE)
        return;
    ZV_BEGIN_END_CHECK(g, "Bitmap called in begin/end");
    if (width < 0 || height < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "Bitmap called with neg dims: %dx%d", width, height);
        return;
    }
    ZVCurrentState *c = &g->current;
    if (!c->rasterPosValid)
        return;
    for (GLfloat (*raster)[4] : {c->rasterAttrib, c->rasterAttribPrior}) {
        raster[ZV_ATTRIB_POS][0] += xmove;
        raster[ZV_ATTRIB_POS][1] += ymove;
    }
    zvStateMark(stateBits->current.rasterPos, stateBits->current.dirty, g);
}

// ---------------------------------------------------------------------------
// Diff and switch: the members in the order of the bit record, values from
// the target context.

namespace {

template <size_t K>
bool transferDiffers(const S &a, const S &b)
{
    constexpr const TransferName &t = kTransfer[K];
    if constexpr (t.flag != nullptr)
        return a.*t.flag != b.*t.flag;
    else if constexpr (t.integer != nullptr)
        return a.*t.integer != b.*t.integer;
    else
        return zvStateFloatsDiffer(transferFloat(a, t), transferFloat(b, t));
}

template <size_t K>
void transferSend(const S &to, const ZVDiffPass &)
{
    constexpr const TransferName &t = kTransfer[K];
    if constexpr (t.flag != nullptr)
        diff_api.PixelTransferi(t.pname, to.*t.flag);
    else if constexpr (t.integer != nullptr)
        diff_api.PixelTransferi(t.pname, to.*t.integer);
    else
        diff_api.PixelTransferf(t.pname, transferFloat(to, t));
}

template <size_t K>
void transferCopy(S &from, const S &to)
{
    constexpr const TransferName &t = kTransfer[K];
    if constexpr (t.flag != nullptr)
        from.*t.flag = to.*t.flag;
    else if constexpr (t.integer != nullptr)
        from.*t.integer = to.*t.integer;
    else
        transferFloat(from, t) = transferFloat(to, t);
}

template <size_t... K>
constexpr std::array<ZVDiffItem<S>, sizeof...(K)> transferItemsOf(std::index_sequence<K...>)
{
    return {{{&transferDiffers<K>, &transferSend<K>, &transferCopy<K>}...}};
}

const auto pixelTransferItems = transferItemsOf(std::make_index_sequence<kTransferCount>());

const ZVDiffItem<S> pixelZoomItems[] = {
    zvValueItem<&S::xZoom, &S::yZoom>([](const S &to, const ZVDiffPass &) { diff_api.PixelZoom(to.xZoom, to.yZoom); }),
};

// The maps are one item: every map whose size or entries differ goes out,
// all of them under the default unpack state. The real GL has the source
// context's unpack buffer bound (the pixel group runs before the buffer
// objects), which would take the entries as an offset into it.
bool mapsDiffer(const S &a, const S &b)
{
    for (const PixelMapSlot &m : kMaps)
        if (mapDiffers(a, b, m))
            return true;
    return false;
}

void mapsSend(const S &to, const ZVDiffPass &pass)
{
    const ZVBufferObject *unpack = pass.fromCtx->bufferobject.boundPixelUnpack;
    const ZVPixelStoreBracket bracket = zvUnpackDefaultsBegin(pass.fromCtx->client.unpack, unpack ? unpack->hwid : 0,
                                                          ZV_UNPACK_READS_BUFFER_ONLY, 0);
    const S &from = pass.fromCtx->pixel;
    GLfloat values[ZV_MAX_PIXEL_MAP_TABLE];
    for (const PixelMapSlot &m : kMaps) {
        if (!mapDiffers(from, to, m))
            continue;
        mapAsFloats(to, m, values);
        diff_api.PixelMapfv(m.map, to.*m.size, values);
    }
    zvUnpackDefaultsEnd(bracket);
}

void mapsCopy(S &from, const S &to)
{
    for (const PixelMapSlot &m : kMaps)
        mapCopy(from, to, m);
}

const ZVDiffItem<S> pixelMapItems[] = {{&mapsDiffer, &mapsSend, &mapsCopy}};

const ZVDiffMember<S, ZVPixelBits> pixelMembers[] = {
    {&ZVPixelBits::transfer, pixelTransferItems},
    {&ZVPixelBits::zoom, pixelZoomItems},
    {&ZVPixelBits::maps, pixelMapItems},
};

}  // namespace

void zvStatePixelDiff(ZVPixelBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    zvDiffGroup<S, ZVPixelBits>(pixelMembers, &ZVContext::pixel, bits, false, targetBits, fromCtx, toCtx);
}

void zvStatePixelSwitch(ZVPixelBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    zvDiffGroup<S, ZVPixelBits>(pixelMembers, &ZVContext::pixel, bits, true, targetBits, fromCtx, toCtx);
}
