// Client state: pixel pack and unpack, the 31 vertex arrays with their
// buffer objects, the locked-array range, the client active texture unit and
// the client attribute stack.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

struct ZVContext;
struct ZVBufferObject;
struct ZVCurrentPointerTable;

// Number of vertex arrays; also the bound of the array index below.
#define ZVSTATECLIENT_MAX_VERTEXARRAYS 31
// The bytes of bit values each array has (zvStateClientInitBits).
#define ZVSTATECLIENT_ARRAY_BITS_BYTES 4096
// Texture-coordinate arrays (one per texture unit) and generic attribute
// arrays held by the vertex-array block. Walks over units or attributes
// never pass these, whatever the context's limits say.
#define ZVSTATECLIENT_MAX_TEXCOORD_ARRAYS 8
#define ZVSTATECLIENT_MAX_ATTRIB_ARRAYS 16
// Levels of the client attribute stack, all of which can be pushed (the
// context's maxClientAttribStackDepth, never more).
#define ZVSTATECLIENT_STACK_LEVELS 16
// The buffer bindings a client attribute stack level saves: the array and
// element-array bindings (vertex-array group), the pixel pack and unpack
// bindings (pixel-store group), in this order.
#define ZVSTATECLIENT_SAVED_BINDINGS 4

struct ZVClientPointer {
    // As passed by the application: an address, or an offset into buffer's
    // contents when buffer has a non-zero id. Pointer-sized either way.
    const GLubyte *pointer;
    GLint size;
    GLenum type;
    GLint stride;  // never 0 after a pointer call
    GLboolean enabled;
    GLboolean normalized;
    GLint elementSize;
    ZVBufferObject *buffer;  // holds one reference
    GLboolean locked;
    const GLubyte *previousPointer;
    GLint previousStride;
};

struct ZVPixelPackState {
    GLint rowLength;
    GLint skipRows;
    GLint skipPixels;
    GLint alignment;
    GLint imageHeight;
    GLint skipImages;
    GLboolean swapBytes;
    GLboolean lsbFirst;
};

// The vertex-array block, saved and restored whole by the client attribute
// stack. The 31 arrays follow one another in this storage order.
struct ZVVertexArrays {
    ZVClientPointer vertexArray;
    ZVClientPointer normalArray;
    ZVClientPointer colorArray;
    ZVClientPointer indexArray;
    ZVClientPointer texCoordArrays[ZVSTATECLIENT_MAX_TEXCOORD_ARRAYS];
    ZVClientPointer edgeFlagArray;
    ZVClientPointer secondaryColorArray;
    ZVClientPointer fogCoordArray;
    ZVClientPointer attribArrays[ZVSTATECLIENT_MAX_ATTRIB_ARRAYS];
    GLint lockedFirst;
    GLint lockedCount;
    GLboolean locked;
    GLboolean lockedPad;  // always 0
};

static_assert(offsetof(ZVVertexArrays, vertexArray) == 0);
static_assert(offsetof(ZVVertexArrays, attribArrays[ZVSTATECLIENT_MAX_ATTRIB_ARRAYS - 1]) ==
                  (ZVSTATECLIENT_MAX_VERTEXARRAYS - 1) * sizeof(ZVClientPointer),
              "the 31 arrays are contiguous");

// One array record is ten words at 32 bits (the array stage and the other
// stages reach its fields by position); pointer-sized words at 64.
#if UINTPTR_MAX == 0xffffffffu
static_assert(offsetof(ZVClientPointer, size) == 4 && offsetof(ZVClientPointer, enabled) == 16);
static_assert(offsetof(ZVClientPointer, normalized) == 17 && offsetof(ZVClientPointer, elementSize) == 20);
static_assert(offsetof(ZVClientPointer, buffer) == 24 && offsetof(ZVClientPointer, locked) == 28);
static_assert(offsetof(ZVClientPointer, previousPointer) == 32 && offsetof(ZVClientPointer, previousStride) == 36);
static_assert(sizeof(ZVClientPointer) == 40);
#else
static_assert(offsetof(ZVClientPointer, buffer) == 32 && offsetof(ZVClientPointer, previousPointer) == 48);
static_assert(sizeof(ZVClientPointer) == 64);
#endif

struct ZVClientState {
    ZVPixelPackState pack;
    ZVPixelPackState unpack;
    ZVVertexArrays array;
    GLint clientActiveUnit;
    GLint pushDepth;
    GLbitfield savedMasks[ZVSTATECLIENT_STACK_LEVELS];
    GLint pixelStackDepth;
    ZVPixelPackState savedPack[ZVSTATECLIENT_STACK_LEVELS];
    ZVPixelPackState savedUnpack[ZVSTATECLIENT_STACK_LEVELS];
    GLint arrayStackDepth;
    ZVVertexArrays savedArrays[ZVSTATECLIENT_STACK_LEVELS];
    // Per pushed level (as savedMasks), the names bound to the four targets
    // at the push; a pop binds the names of its groups again, as GL does.
    GLuint savedBindings[ZVSTATECLIENT_STACK_LEVELS][ZVSTATECLIENT_SAVED_BINDINGS];
};

// The client group of the dirty-bit record. The 31 per-array members point
// at separately allocated bit values (zvStateClientInitBits), in the storage
// order of ZVVertexArrays.
struct ZVClientBits {
    ZVbitvalue dirty;
    ZVbitvalue pack;
    ZVbitvalue unpack;
    ZVbitvalue enableClientState;
    ZVbitvalue clientPointer;
    uint32_t *vertexArray;
    uint32_t *normalArray;
    uint32_t *colorArray;
    uint32_t *indexArray;
    uint32_t *texCoordArrays[ZVSTATECLIENT_MAX_TEXCOORD_ARRAYS];
    uint32_t *edgeFlagArray;
    uint32_t *secondaryColorArray;
    uint32_t *fogCoordArray;
    uint32_t *attribArrays[ZVSTATECLIENT_MAX_ATTRIB_ARRAYS];
};

static_assert(offsetof(ZVClientBits, attribArrays[ZVSTATECLIENT_MAX_ATTRIB_ARRAYS - 1]) ==
                  offsetof(ZVClientBits, vertexArray) + (ZVSTATECLIENT_MAX_VERTEXARRAYS - 1) * sizeof(uint32_t *),
              "the 31 per-array bit pointers are contiguous");

// Bytes of one component of an array type; 0 for a type no array takes.
inline GLint zvClientTypeBytes(GLenum type)
{
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
        return 2;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
        return 4;
    case GL_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Walking the arrays.
//
// Storage position: where an array sits in ZVVertexArrays (0 vertex, 1 normal,
// 2 colour, 3 colour index, 4-11 texture units 0-7, 12 edge flag, 13
// secondary colour, 14 fog coordinate, 15-30 generic attributes 0-15).
// Array index: the numbering of zvStateGetClientPointerByIndex and the lock
// functions (0 vertex, 1 colour, 2 fog coordinate, 3 secondary colour, 4 edge
// flag, 5 colour index, 6 normal, 7-14 texture units 0-7, 15-30 generic
// attributes 0-15).

enum {
    ZVCLIENT_SLOT_VERTEX = 0,
    ZVCLIENT_SLOT_NORMAL = 1,
    ZVCLIENT_SLOT_COLOR = 2,
    ZVCLIENT_SLOT_INDEX = 3,
    ZVCLIENT_SLOT_TEXCOORD0 = 4,
    ZVCLIENT_SLOT_EDGEFLAG = 12,
    ZVCLIENT_SLOT_SECONDARY_COLOR = 13,
    ZVCLIENT_SLOT_FOGCOORD = 14,
    ZVCLIENT_SLOT_ATTRIB0 = 15,
};

// The array at a storage position (0..30).
inline ZVClientPointer *zvClientArraySlot(ZVVertexArrays *arrays, int slot)
{
    return reinterpret_cast<ZVClientPointer *>(reinterpret_cast<char *>(arrays) +
                                               static_cast<size_t>(slot) * sizeof(ZVClientPointer));
}

// Storage position of an array index (0..30), or -1 outside.
inline int zvClientIndexSlot(int index)
{
    constexpr signed char slots[ZVSTATECLIENT_MAX_VERTEXARRAYS] = {
        ZVCLIENT_SLOT_VERTEX, ZVCLIENT_SLOT_COLOR, ZVCLIENT_SLOT_FOGCOORD, ZVCLIENT_SLOT_SECONDARY_COLOR,
        ZVCLIENT_SLOT_EDGEFLAG, ZVCLIENT_SLOT_INDEX, ZVCLIENT_SLOT_NORMAL,
        4, 5, 6, 7, 8, 9, 10, 11,
        15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
    };
    return index >= 0 && index < ZVSTATECLIENT_MAX_VERTEXARRAYS ? slots[index] : -1;
}

// The array of an array index (0..30) in a vertex-array block; null outside.
inline ZVClientPointer *zvClientArraysAt(ZVVertexArrays *arrays, int index)
{
    int slot = zvClientIndexSlot(index);
    return slot < 0 ? nullptr : zvClientArraySlot(arrays, slot);
}

// The array of an array index (0..30) of a context's live client state.
inline ZVClientPointer *zvClientArray(ZVClientState *client, int index)
{
    return zvClientArraysAt(&client->array, index);
}

// A vertex-array block saved on the client attribute stack: levels
// 0..arrayStackDepth-1 hold one; null for any other level.
inline ZVVertexArrays *zvClientSavedArrays(ZVClientState *client, int level)
{
    return level >= 0 && level < client->arrayStackDepth && level < ZVSTATECLIENT_STACK_LEVELS
               ? &client->savedArrays[level]
               : nullptr;
}

// Calls fn(ZVClientPointer *) for every array of the live block, then for
// every array of each saved block (level 0 upwards). Each of them holds one
// buffer reference.
template <class Fn>
void zvClientForEachArray(ZVClientState *client, Fn fn)
{
    for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++)
        fn(zvClientArraySlot(&client->array, i));
    for (int level = 0; ZVVertexArrays *saved = zvClientSavedArrays(client, level); level++)
        for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++)
            fn(zvClientArraySlot(saved, i));
}

// ---------------------------------------------------------------------------
// Images a diff or switch sends from the tracker's memory (the polygon
// stipple, texture levels, pixel maps) go out under the default unpack state
// (alignment 1, no byte swap, no LSB first, no row length, skips or image
// height, no unpack buffer), whatever the program left set; afterwards the
// real GL has the unpack state it held before again.
//
// The unpack fields an image's decoding reads, one bit per field in the
// order row length, skip rows, skip pixels, alignment, image height, skip
// images, swap bytes, LSB first. Only those that the real GL holds at other
// than their defaults are sent, and the alignment only when the image's rows
// (rowBytes, 0 for not known) are not already aligned to it. The unpack
// buffer is always left unbound around the image.
enum : unsigned {
    ZV_UNPACK_READS_BUFFER_ONLY = 0,  // values read as they are (pixel maps), or no data at all
    ZV_UNPACK_READS_BITMAP = 0x8F,    // row length, skips, alignment, LSB first
    ZV_UNPACK_READS_IMAGE = 0xFF,     // every field
};

struct ZVPixelStoreBracket {
    ZVPixelPackState held;  // what the real GL holds
    GLuint heldBuffer;      // the real GL's pixel buffer of the side, 0 for none
    unsigned changed;       // the fields set to their defaults
    bool pack;              // the pack side (read-backs), else the unpack side
};

ZVPixelStoreBracket zvUnpackDefaultsBegin(const ZVPixelPackState &held, GLuint heldBuffer, unsigned reads,
                                          GLint rowBytes);
void zvUnpackDefaultsEnd(const ZVPixelStoreBracket &bracket);

// The same on the pack side, for an image the tracker keeps read back from
// the real GL (the same field bits); and the pack state the real GL holds,
// asked of it field by field.
ZVPixelStoreBracket zvPackDefaultsBegin(const ZVPixelPackState &held, GLuint heldBuffer, unsigned reads,
                                        GLint rowBytes);
void zvPackDefaultsEnd(const ZVPixelStoreBracket &bracket);
ZVPixelPackState zvPackStateHeld();

// ---------------------------------------------------------------------------
// Entry points.

ZV_EXPORT void ZVAPIENTRY zvStatePixelStorei(GLenum pname, GLint param);
ZV_EXPORT void ZVAPIENTRY zvStatePixelStoref(GLenum pname, GLfloat param);
ZV_EXPORT void ZVAPIENTRY zvStateEnableClientState(GLenum array);
ZV_EXPORT void ZVAPIENTRY zvStateDisableClientState(GLenum array);
ZV_EXPORT void ZVAPIENTRY zvStateClientActiveTextureARB(GLenum texture);
ZV_EXPORT void ZVAPIENTRY zvStateEnableVertexAttribArrayARB(GLuint index);
ZV_EXPORT void ZVAPIENTRY zvStateDisableVertexAttribArrayARB(GLuint index);

ZV_EXPORT void ZVAPIENTRY zvStateVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *p);
ZV_EXPORT void ZVAPIENTRY zvStateColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *p);
ZV_EXPORT void ZVAPIENTRY zvStateSecondaryColorPointerEXT(GLint size, GLenum type, GLsizei stride,
                                                         const GLvoid *p);
ZV_EXPORT void ZVAPIENTRY zvStateIndexPointer(GLenum type, GLsizei stride, const GLvoid *p);
ZV_EXPORT void ZVAPIENTRY zvStateNormalPointer(GLenum type, GLsizei stride, const GLvoid *p);
ZV_EXPORT void ZVAPIENTRY zvStateTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *p);
ZV_EXPORT void ZVAPIENTRY zvStateEdgeFlagPointer(GLsizei stride, const GLvoid *p);
ZV_EXPORT void ZVAPIENTRY zvStateFogCoordPointerEXT(GLenum type, GLsizei stride, const GLvoid *p);
ZV_EXPORT void ZVAPIENTRY zvStateVertexAttribPointerARB(GLuint index, GLint size, GLenum type,
                                                       GLboolean normalized, GLsizei stride, const GLvoid *p);
ZV_EXPORT void ZVAPIENTRY zvStateVertexAttribPointerNV(GLuint index, GLint size, GLenum type, GLsizei stride,
                                                      const GLvoid *p);
ZV_EXPORT void ZVAPIENTRY zvStateInterleavedArrays(GLenum format, GLsizei stride, const GLvoid *p);

ZV_EXPORT void ZVAPIENTRY zvStateGetPointerv(GLenum pname, GLvoid **params);
ZV_EXPORT void ZVAPIENTRY zvStateGetVertexAttribPointervNV(GLuint index, GLenum pname, GLvoid **pointer);
ZV_EXPORT void ZVAPIENTRY zvStateGetVertexAttribPointervARB(GLuint index, GLenum pname, GLvoid **pointer);

ZV_EXPORT void ZVAPIENTRY zvStatePushClientAttrib(GLbitfield mask);
ZV_EXPORT void ZVAPIENTRY zvStatePopClientAttrib(void);

ZV_EXPORT void ZVAPIENTRY zvStateLockArraysEXT(GLint first, GLint count);
ZV_EXPORT void ZVAPIENTRY zvStateUnlockArraysEXT(void);
ZV_EXPORT void ZVAPIENTRY zvStateVertexArrayRangeNV(GLsizei length, const GLvoid *pointer);
ZV_EXPORT void ZVAPIENTRY zvStateFlushVertexArrayRangeNV(void);

// The array of an array index (0..30) in a vertex-array block; an index
// outside (or no block) warns and gives null.
ZV_EXPORT ZVClientPointer *zvStateGetClientPointerByIndex(int index, ZVVertexArrays *array);

// Whether the current context's arrays can all be drawn from server-side
// buffers, and whether its element indices live in a buffer object.
ZV_EXPORT GLboolean zvStateUseServerArrays(void);
ZV_EXPORT GLboolean zvStateUseServerArrayElements(void);
// 0 when no dummy generic attribute 0 array is needed; -1 when an enabled
// generic array is in client memory; else the largest element count of the
// enabled generic arrays. With a non-zero result, the current generic
// attribute 0 goes to out (four floats).
ZV_EXPORT int zvStateNeedDummyZeroVertexArray(ZVContext *ctx, ZVCurrentPointerTable *current, GLfloat *out);

ZV_EXPORT void zvStateClientInit(ZVContext *ctx);
ZV_EXPORT void zvStateClientDestroy(ZVContext *ctx);
ZV_EXPORT void zvStateClientInitBits(ZVClientBits *bits);
ZV_EXPORT void zvStateClientDestroyBits(ZVClientBits *bits);
ZV_EXPORT void zvStateClientDiff(ZVClientBits *bits, const uint32_t *targetBits, ZVContext *from, ZVContext *to);
ZV_EXPORT void zvStateClientSwitch(ZVClientBits *bits, const uint32_t *targetBits, ZVContext *from, ZVContext *to);
