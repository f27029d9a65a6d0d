// Client state: pixel pack and unpack, the vertex arrays and their buffer
// references, the locked range, the client attribute stack, the pointer
// queries, and the client group's diff and switch.
#include "zv_state.h"

#include <algorithm>

// Entry points check their arguments, write the current context's ZVClientState and set bits in
// the shared stateBits. The walk in clientDiffOrSwitch later reads those bits, compares two
// contexts and sends the real GL what differs through diff_api. Two tables steer this: kArrayKinds
// describes the arrays in storage order, and kPixelFields the pixel store rows. An array holds a
// counted reference to its buffer, so code that copies, overwrites or drops a block of arrays has
// to keep the counts in step. The per-array bits must be allocated with zvStateClientInitBits
// before a pointer call can mark them, and buffer object state must be set up before
// zvStateClientInit reads it.
#define ZV_SOURCE_FILE "state_tracker/state_client"

namespace {

bool hasSecondaryColor(const ZVContext *g) { return g->extensions.EXT_secondary_color; }

// Units and generic attributes in use, never beyond what the block holds.
int textureUnitsOf(const ZVContext *g)
{
    GLint n = g->limits.maxTextureUnits;
    return n < 0 ? 0 : n > ZVSTATECLIENT_MAX_TEXCOORD_ARRAYS ? ZVSTATECLIENT_MAX_TEXCOORD_ARRAYS : n;
}

int vertexAttribsOf(const ZVContext *g)
{
    GLint n = g->limits.maxVertexProgramAttribs;
    return n < 0 ? 0 : n > ZVSTATECLIENT_MAX_ATTRIB_ARRAYS ? ZVSTATECLIENT_MAX_ATTRIB_ARRAYS : n;
}

// The per-array bit value of a storage position.
uint32_t *&slotBits(ZVClientBits *bits, int slot)
{
    // Treats the bit pointers of ZVClientBits, from vertexArray on, as one array indexed by slot.
    // This holds only while those members lie next to each other in the same order as the
    // ZVCLIENT_SLOT values. The result is a reference so that zvStateClientInitBits can assign the
    // pointer itself.
    return *reinterpret_cast<uint32_t **>(reinterpret_cast<char *>(&bits->vertexArray) +
                                          static_cast<size_t>(slot) * sizeof(uint32_t *));
}

ZVClientPointer *slotOf(ZVContext *g, int slot) { return zvClientArraySlot(&g->client.array, slot); }

const GLubyte *offsetPointer(const GLvoid *p, GLint offset)
{
    // Adds on integers because p may be a byte offset into a bound buffer and not an address. A
    // format without normals passes -1 here and gets p - 1, which setInterleaved then drops
    // because the array is not present.
    return reinterpret_cast<const GLubyte *>(reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>(offset));
}

// ---------------------------------------------------------------------------
// Buffer references held by the arrays.

GLuint bufferHwid(const ZVBufferObject *buffer) { return buffer ? buffer->hwid : 0; }

// Each array (live or saved) holds its buffer by reference: the last holder
// of a buffer that its name table has let go of frees it.
void releaseBuffer(ZVBufferObject *buffer)
{
    // The release is itself the checked expression, so the reference is given back only if the
    // macro evaluates its condition, and it must do so exactly once.
    ZV_CHECK_TEXT(zvObjectRelease(buffer, zvBufferObjectFree) != ZV_OBJECT_MISCOUNTED,
                  "cp->buffer->refCount && cp->buffer->refCount < UINT32_MAX/2", ZV_SOURCE_FILE);
}

void setArrayBuffer(ZVClientPointer *cp, ZVBufferObject *buffer)
{
    // Setting the buffer that is already held must leave its count alone, as the array keeps its
    // one reference.
    if (cp->buffer == buffer)
        return;
    // The new buffer is retained and stored before the old one is let go. Releasing may free the
    // old record, and by then the array no longer points at it.
    ZVBufferObject *old = cp->buffer;
    zvObjectRetain(buffer);
    cp->buffer = buffer;
    releaseBuffer(old);
}

// Completes a plain struct copy of a block: the copy duplicates the buffer pointers without
// counting them, so the new holder adds its references here.
void retainBlock(ZVVertexArrays *arrays)
{
    for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++)
        zvObjectRetain(zvClientArraySlot(arrays, i)->buffer);
}

// Leaves the block with null buffers, so it holds no references afterwards and can be overwritten
// by a plain copy, as zvStatePopClientAttrib does.
void releaseBlock(ZVVertexArrays *arrays)
{
    for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++) {
        ZVClientPointer *cp = zvClientArraySlot(arrays, i);
        releaseBuffer(cp->buffer);
        cp->buffer = nullptr;
    }
}

// ---------------------------------------------------------------------------
// The kinds of arrays, in storage order: where they sit, their client-state
// and pointer-query enums, the fields the diff compares and the call that
// sends them.

enum : unsigned { CMP_SIZE = 1, CMP_TYPE = 2, CMP_NORMALIZED = 4 };

// One row covers all members of a kind; member m sits at firstSlot + m. The diff, the enable walk,
// the pointer query and zvStateUseServerArrays all go through these rows.
struct ArrayKind {
    int firstSlot;
    int members;  // 8 texture units, 16 generic attributes, else 1
    GLenum cap;   // generic attributes: the cap of attribute 0
    // Zero for generic attributes, which have their own query. The loop in zvStateGetPointerv
    // stops before that row, so a pname of 0 cannot match it.
    GLenum pointerName;
    // A mask of CMP_ values. Stride, pointer and buffer are compared whatever the mask says, which
    // is why edge flags can have 0 here.
    unsigned compared;
    // The GL takes the array's buffer from the array buffer binding at the time of this call, so
    // the caller binds the right buffer first. For texture coordinates it also selects the client
    // unit first; only the generic attribute row uses the member number.
    void (*send)(const ZVClientPointer &cp, GLuint member);
};

// Row numbers in kArrayKinds, so they have to change with the table. Loops that run to KIND_ATTRIB
// cover the kinds named by a conventional array enum and leave the generic attributes, the last
// row, to separate handling.
enum { KIND_TEXCOORD = 4, KIND_ATTRIB = 8, KIND_COUNT = 9 };

// The lambdas look up diff_api when they are called, so this constant table does not depend on
// when the dispatch table is filled.
const ArrayKind kArrayKinds[KIND_COUNT] = {
    {ZVCLIENT_SLOT_VERTEX, 1, GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_POINTER, CMP_SIZE | CMP_TYPE,
     [](const ZVClientPointer &cp, GLuint) { diff_api.VertexPointer(cp.size, cp.type, cp.stride, cp.pointer); }},
    {ZVCLIENT_SLOT_NORMAL, 1, GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_POINTER, CMP_TYPE,
     [](const ZVClientPointer &cp, GLuint) { diff_api.NormalPointer(cp.type, cp.stride, cp.pointer); }},
    {ZVCLIENT_SLOT_COLOR, 1, GL_COLOR_ARRAY, GL_COLOR_ARRAY_POINTER, CMP_SIZE | CMP_TYPE,
     [](const ZVClientPointer &cp, GLuint) { diff_api.ColorPointer(cp.size, cp.type, cp.stride, cp.pointer); }},
    {ZVCLIENT_SLOT_INDEX, 1, GL_INDEX_ARRAY, GL_INDEX_ARRAY_POINTER, CMP_TYPE,
     [](const ZVClientPointer &cp, GLuint) { diff_api.IndexPointer(cp.type, cp.stride, cp.pointer); }},
    {ZVCLIENT_SLOT_TEXCOORD0, ZVSTATECLIENT_MAX_TEXCOORD_ARRAYS, GL_TEXTURE_COORD_ARRAY,
     GL_TEXTURE_COORD_ARRAY_POINTER, CMP_SIZE | CMP_TYPE,
     [](const ZVClientPointer &cp, GLuint) { diff_api.TexCoordPointer(cp.size, cp.type, cp.stride, cp.pointer); }},
    {ZVCLIENT_SLOT_EDGEFLAG, 1, GL_EDGE_FLAG_ARRAY, GL_EDGE_FLAG_ARRAY_POINTER, 0,
     [](const ZVClientPointer &cp, GLuint) { diff_api.EdgeFlagPointer(cp.stride, cp.pointer); }},
    {ZVCLIENT_SLOT_SECONDARY_COLOR, 1, GL_SECONDARY_COLOR_ARRAY_EXT, GL_SECONDARY_COLOR_ARRAY_POINTER_EXT,
     CMP_SIZE | CMP_TYPE,
     [](const ZVClientPointer &cp, GLuint) {
         diff_api.SecondaryColorPointerEXT(cp.size, cp.type, cp.stride, cp.pointer);
     }},
    {ZVCLIENT_SLOT_FOGCOORD, 1, GL_FOG_COORDINATE_ARRAY_EXT, GL_FOG_COORDINATE_ARRAY_POINTER_EXT, CMP_TYPE,
     [](const ZVClientPointer &cp, GLuint) { diff_api.FogCoordPointerEXT(cp.type, cp.stride, cp.pointer); }},
    {ZVCLIENT_SLOT_ATTRIB0, ZVSTATECLIENT_MAX_ATTRIB_ARRAYS, GL_VERTEX_ATTRIB_ARRAY0_NV, 0,
     CMP_SIZE | CMP_TYPE | CMP_NORMALIZED,
     [](const ZVClientPointer &cp, GLuint k) {
         diff_api.VertexAttribPointerARB(k, cp.size, cp.type, cp.normalized, cp.stride, cp.pointer);
     }},
};

// Generic attributes must be the last slots and end exactly where the block ends; an array added
// behind them would be missed by the walks over the kinds.
static_assert(ZVCLIENT_SLOT_ATTRIB0 + ZVSTATECLIENT_MAX_ATTRIB_ARRAYS == ZVSTATECLIENT_MAX_VERTEXARRAYS);

// Members of a kind walked for a context: texture units and generic
// attributes up to the context's limits.
int membersOf(int kind, const ZVContext *g)
{
    // A context with 4 texture units walks 4 of the stored texture slots, and the rest are neither
    // compared nor sent. The other kinds have a fixed count from the table.
    if (kind == KIND_TEXCOORD)
        return textureUnitsOf(g);
    if (kind == KIND_ATTRIB)
        return vertexAttribsOf(g);
    return kArrayKinds[kind].members;
}

// Storage position of a client-state enum for g, or -1 when it names no
// array. The texture enum means the client active unit.
int capSlot(const ZVContext *g, GLenum cap)
{
    // The attribute enums are consecutive, so GL_VERTEX_ATTRIB_ARRAY0_NV + 3 gives
    // ZVCLIENT_SLOT_ATTRIB0 + 3. The bound is the storage size, which keeps the slot inside the
    // block. The table search below can then leave the attribute row out.
    if (cap >= GL_VERTEX_ATTRIB_ARRAY0_NV && cap < GL_VERTEX_ATTRIB_ARRAY0_NV + ZVSTATECLIENT_MAX_ATTRIB_ARRAYS)
        return ZVCLIENT_SLOT_ATTRIB0 + static_cast<int>(cap - GL_VERTEX_ATTRIB_ARRAY0_NV);
    for (int k = 0; k < KIND_ATTRIB; k++)
        if (kArrayKinds[k].cap == cap)
            return kArrayKinds[k].firstSlot + (k == KIND_TEXCOORD ? g->client.clientActiveUnit : 0);
    return -1;
}

// ---------------------------------------------------------------------------
// Pointer calls: their checks and storing the array.

constexpr uint16_t typeBit(GLenum type) { return static_cast<uint16_t>(1u << (type - GL_BYTE)); }

// Bit 0 stands for GL_BYTE (0x1400), so GL_FLOAT (0x1406) is bit 6 and GL_DOUBLE (0x140A) is bit
// 10. Bits 7 to 9, the GL_2_BYTES to GL_4_BYTES enums, stay clear and those types are refused. The
// whole mask is 0x47F.
constexpr uint16_t kByteToFloatOrDouble = typeBit(GL_BYTE) | typeBit(GL_UNSIGNED_BYTE) | typeBit(GL_SHORT) |
                                          typeBit(GL_UNSIGNED_SHORT) | typeBit(GL_INT) |
                                          typeBit(GL_UNSIGNED_INT) | typeBit(GL_FLOAT) | typeBit(GL_DOUBLE);
constexpr uint16_t kShortIntFloatDouble =
    typeBit(GL_SHORT) | typeBit(GL_INT) | typeBit(GL_FLOAT) | typeBit(GL_DOUBLE);

// Bit s is set for each size s that is allowed, both ends included: sizeBits(2, 4) is 4 + 8 + 16 =
// 0x1C.
constexpr uint16_t sizeBits(int lo, int hi)
{
    uint16_t bits = 0;
    for (int s = lo; s <= hi; s++)
        bits |= static_cast<uint16_t>(1u << s);
    return bits;
}

// One pointer call: the array it sets (texture coordinates: of the client
// active unit; generic attributes: of the index passed), its checks, and the
// size and type it stores when it takes none. A zero `sizes` or `types`
// means that the call has no size or type argument.
struct PointerCall {
    const char *name;
    int slot;
    uint16_t sizes;
    uint16_t types;
    // When not 0, replaces whatever size the caller passed. It also feeds the element size: a
    // float normal is 3 * 4 = 12 bytes.
    GLint fixedSize;
    // Set for edge flags, whose call has no type argument; 0 elsewhere, and then the caller's type
    // is checked and stored.
    GLenum fixedType;
};

// These values index kPointerCalls, so both lists must keep the same order.
enum PointerCallId {
    CALL_VERTEX,
    CALL_COLOR,
    CALL_SECONDARY_COLOR,
    CALL_INDEX,
    CALL_NORMAL,
    CALL_TEXCOORD,
    CALL_EDGEFLAG,
    CALL_FOGCOORD,
    CALL_ATTRIB,
};

const PointerCall kPointerCalls[] = {
    {"glVertexPointer", ZVCLIENT_SLOT_VERTEX, sizeBits(2, 4), kShortIntFloatDouble, 0, 0},
    {"glColorPointer", ZVCLIENT_SLOT_COLOR, sizeBits(3, 4), kByteToFloatOrDouble, 0, 0},
    {"glSecondaryColorPointerEXT", ZVCLIENT_SLOT_SECONDARY_COLOR, sizeBits(3, 4), kByteToFloatOrDouble, 0, 0},
    {"glIndexPointer", ZVCLIENT_SLOT_INDEX, 0,
     typeBit(GL_UNSIGNED_BYTE) | typeBit(GL_SHORT) | typeBit(GL_INT) | typeBit(GL_FLOAT) | typeBit(GL_DOUBLE), 1,
     0},
    {"glNormalPointer", ZVCLIENT_SLOT_NORMAL, 0,
     typeBit(GL_BYTE) | typeBit(GL_SHORT) | typeBit(GL_INT) | typeBit(GL_FLOAT) | typeBit(GL_DOUBLE), 3, 0},
    {"glTexCoordPointer", ZVCLIENT_SLOT_TEXCOORD0, sizeBits(1, 4), kShortIntFloatDouble, 0, 0},
    {"glEdgeFlagPointer", ZVCLIENT_SLOT_EDGEFLAG, 0, 0, 1, GL_UNSIGNED_BYTE},
    {"glFogCoordPointerEXT", ZVCLIENT_SLOT_FOGCOORD, 0, kByteToFloatOrDouble, 1, 0},
    {"glVertexAttribPointerARB", ZVCLIENT_SLOT_ATTRIB0, sizeBits(1, 4), kByteToFloatOrDouble, 0, 0},
};

bool typeAllowed(uint16_t types, GLenum type)
{
    // The lower bound is tested before the unsigned subtraction can wrap, and the limit of 16
    // keeps the shift inside the 16-bit mask.
    return type >= GL_BYTE && type - GL_BYTE < 16 && (types >> (type - GL_BYTE)) & 1u;
}

// Stores a pointer call's values in the array at a storage position and
// marks it.
void setPointer(ZVContext *g, int slot, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                const GLvoid *p)
{
    ZVClientPointer *cp = slotOf(g, slot);
    // A new pointer ends the lock for this array alone. zvStateUseServerArrays accepts a locked
    // array even in client memory, so a lock left standing would make it accept the new pointer
    // too.
    if (cp->locked)
        cp->locked = GL_FALSE;
    // The old pointer and stride have to be saved before the lines below overwrite them.
    cp->previousPointer = cp->pointer;
    cp->normalized = normalized;
    cp->previousStride = cp->stride;
    cp->pointer = static_cast<const GLubyte *>(p);
    cp->size = size;
    cp->type = type;
    cp->elementSize = size * zvClientTypeBytes(type);
    // A stride of 0 means tightly packed in GL, and the real distance is stored instead: size 3
    // with GL_FLOAT gives an element of 12 bytes and a stride of 12. Later users, such as the
    // division in zvStateNeedDummyZeroVertexArray, can then take the stride as it is.
    cp->stride = stride ? stride : cp->elementSize;
    // The array takes the buffer bound at this moment and keeps it; binding another array buffer
    // later does not move arrays already set.
    setArrayBuffer(cp, g->bufferobject.boundArray);

    ZVClientBits *bits = &stateBits->client;
    // Two levels are marked. The diff tests clientPointer first and the slot's own bits second, so
    // if either mark were left out the change would be skipped.
    zvStateMark(bits->clientPointer, bits->dirty, g);
    zvStateMarkOne(slotBits(bits, slot), g);
}

// A pointer call on the current context: the flush, the call's own checks
// (the extension, the attribute index), then size, type and stride, in
// this order; on success the array is set.
void pointerCall(PointerCallId id, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const GLvoid *p,
                 GLuint attribIndex = 0)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateRunFlush(g);
    const PointerCall &call = kPointerCalls[id];
    int slot = call.slot;
    if (id == CALL_SECONDARY_COLOR && !hasSecondaryColor(g)) {
        zvError("glSecondaryColorPointerEXT called but EXT_secondary_color is disabled.");
        return;
    }
    if (id == CALL_ATTRIB) {
        // Bounded by the storage, which keeps the slot computed below inside the block. The
        // comparison is unsigned, so a negative index passed by the application arrives as a huge
        // value and is refused as well.
        if (attribIndex >= ZVSTATECLIENT_MAX_ATTRIB_ARRAYS) {
            ZV_STATE_ERROR(GL_INVALID_VALUE, "glVertexAttribPointerARB: invalid index: %d",
                           static_cast<int>(attribIndex));
            return;
        }
        slot += static_cast<int>(attribIndex);
    }
    if (id == CALL_TEXCOORD)
        slot += g->client.clientActiveUnit;
    // Has to come before the checks and the store, since calls without a size argument arrive here
    // with 0. glIndexPointer, for example, goes on with size 1.
    if (call.fixedSize)
        size = call.fixedSize;
    if (call.fixedType)
        type = call.fixedType;

    // The range test comes first so that the shift stays within the mask. For glColorPointer the
    // mask is 0x18: size 2 gives 0x18 >> 2 = 6, whose low bit is 0, and the call fails with
    // GL_INVALID_VALUE.
    if (call.sizes && (size < 0 || size > 15 || !((call.sizes >> size) & 1u))) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "%s: invalid size: %d", call.name, size);
        return;
    }
    if (call.types && !typeAllowed(call.types, type)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "%s: invalid type: 0x%x", call.name, type);
        return;
    }
    if (stride < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "%s: stride was negative: %d", call.name, stride);
        return;
    }
    // All checks are behind this point, so a call that fails leaves the array and its bits as they
    // were.
    setPointer(g, slot, size, type, normalized, stride, p);
}

// ---------------------------------------------------------------------------
// Pixel store: the fields in diff order with their pnames and checks.

enum PixelCheck { CHECK_NON_NEGATIVE, CHECK_ALIGNMENT, CHECK_BOOLEAN };

// Exactly one of intField and boolField is set in a row, and pixelFieldValue picks by testing
// intField for null. The same row serves both sides because pack and unpack share one struct type.
struct PixelField {
    GLenum packName;
    GLenum unpackName;
    GLint ZVPixelPackState::*intField;
    GLboolean ZVPixelPackState::*boolField;
    PixelCheck check;
    // Used directly as the format of the error text. It expects a double for its %f, hence the
    // casts in pixelStore; boolean rows have none because they accept any value.
    const char *badValue;
};

// The row number is also a bit number: the reads mask given to defaultsBegin and the changed mask
// in its bracket use bit i for row i. Reordering the rows therefore changes what the callers'
// masks mean.
constexpr PixelField kPixelFields[] = {
    {GL_PACK_ROW_LENGTH, GL_UNPACK_ROW_LENGTH, &ZVPixelPackState::rowLength, nullptr, CHECK_NON_NEGATIVE,
     "Negative Row Length: %f"},
    {GL_PACK_SKIP_ROWS, GL_UNPACK_SKIP_ROWS, &ZVPixelPackState::skipRows, nullptr, CHECK_NON_NEGATIVE,
     "Negative Row Skip: %f"},
    {GL_PACK_SKIP_PIXELS, GL_UNPACK_SKIP_PIXELS, &ZVPixelPackState::skipPixels, nullptr, CHECK_NON_NEGATIVE,
     "Negative Skip Pixels: %f"},
    {GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT, &ZVPixelPackState::alignment, nullptr, CHECK_ALIGNMENT,
     "Invalid Alignment: %f"},
    {GL_PACK_IMAGE_HEIGHT, GL_UNPACK_IMAGE_HEIGHT, &ZVPixelPackState::imageHeight, nullptr, CHECK_NON_NEGATIVE,
     "Negative Image Height: %f"},
    {GL_PACK_SKIP_IMAGES, GL_UNPACK_SKIP_IMAGES, &ZVPixelPackState::skipImages, nullptr, CHECK_NON_NEGATIVE,
     "Negative Skip Images: %f"},
    {GL_PACK_SWAP_BYTES, GL_UNPACK_SWAP_BYTES, nullptr, &ZVPixelPackState::swapBytes, CHECK_BOOLEAN, nullptr},
    {GL_PACK_LSB_FIRST, GL_UNPACK_LSB_FIRST, nullptr, &ZVPixelPackState::lsbFirst, CHECK_BOOLEAN, nullptr},
};

// The names from swap bytes to alignment, on each side, by their offset;
// the image names by the search.
constexpr GLuint kPixelRun = GL_UNPACK_ALIGNMENT - GL_UNPACK_SWAP_BYTES + 1;
// One run length serves both index tables, so the names from swap bytes to alignment must span the
// same distance on both sides, six names each.
static_assert(GL_PACK_ALIGNMENT - GL_PACK_SWAP_BYTES + 1 == kPixelRun, "both sides' runs match");
constexpr auto unpackPname = [](const PixelField &f) { return f.unpackName; };
constexpr auto packPname = [](const PixelField &f) { return f.packName; };
constexpr auto kUnpackIndex = zvPnameIndexOf<kPixelRun>(kPixelFields, GL_UNPACK_SWAP_BYTES, unpackPname);
constexpr auto kPackIndex = zvPnameIndexOf<kPixelRun>(kPixelFields, GL_PACK_SWAP_BYTES, packPname);

// The row of a pixel-store name, or null; `pack` says which side it names.
const PixelField *pixelField(GLenum pname, bool *pack)
{
    *pack = false;
    // An unsigned subtraction tests both ends at once, because a smaller name wraps to a huge
    // value. GL_UNPACK_ALIGNMENT gives 5, which is below 6 and inside the run; GL_PACK_SWAP_BYTES
    // gives 16 and falls through to the next test.
    if (pname - GL_UNPACK_SWAP_BYTES < kPixelRun)
        return zvFindPname(kPixelFields, kUnpackIndex, pname, unpackPname);
    if (pname - GL_PACK_SWAP_BYTES < kPixelRun) {
        *pack = true;
        return zvFindPname(kPixelFields, kPackIndex, pname, packPname);
    }
    // Reached by the image height and skip images names and by unknown ones. The side is set anew
    // for each row, so it is right for the row that is returned.
    for (const PixelField &f : kPixelFields) {
        *pack = pname == f.packName;
        if (*pack || pname == f.unpackName)
            return &f;
    }
    *pack = false;
    return nullptr;
}

GLint pixelFieldValue(const PixelField &f, const ZVPixelPackState &s)
{
    // Widens the booleans to GLint, so that comparing and sending need no second path for them.
    return f.intField ? s.*f.intField : s.*f.boolField;
}

// The default pixel store an image from the tracker's memory is sent under
// (and one the tracker keeps is read back under).
constexpr ZVPixelPackState kDefaultUnpack = {0, 0, 0, 1, 0, 0, GL_FALSE, GL_FALSE};

// Bit i of fields selects row i, so the value 9 (bits 0 and 3) sends the row length and the
// alignment.
void sendStoreFields(unsigned fields, const ZVPixelPackState &s, bool pack)
{
    for (unsigned i = 0; i < std::size(kPixelFields); i++)
        if (fields & (1u << i))
            diff_api.PixelStorei(pack ? kPixelFields[i].packName : kPixelFields[i].unpackName,
                                 pixelFieldValue(kPixelFields[i], s));
}

// ---------------------------------------------------------------------------
// Interleaved formats, GL_V2F to GL_T4F_C4F_N3F_V4F in enum order.

struct InterleavedFormat {
    GLint texSize;  // 0: no texture coordinates
    GLint colorSize;  // 0: no colour
    GLenum colorType;
    // In bytes from the start of a vertex. It is 0 both for colour at the front and for no colour;
    // colorSize tells the two apart.
    GLint colorOffset;
    // Needs -1 for none because 0 is a real offset: GL_N3F_V3F starts with its normal.
    GLint normalOffset;  // -1: no normal
    // The position is the last part of a vertex in all these formats, so this offset plus the size
    // of the position is the packed stride.
    GLint vertexOffset;
    GLint vertexSize;
};

// Offsets follow from the parts in front. In GL_T2F_C4UB_V3F two floats take bytes 0 to 7, four
// colour bytes 8 to 11, and the position starts at 12, for a packed vertex of 12 + 3 * 4 = 24
// bytes.
const InterleavedFormat kInterleavedFormats[] = {
    {0, 0, 0, 0, -1, 0, 2},                          // GL_V2F
    {0, 0, 0, 0, -1, 0, 3},                          // GL_V3F
    {0, 4, GL_UNSIGNED_BYTE, 0, -1, 4, 2},           // GL_C4UB_V2F
    {0, 4, GL_UNSIGNED_BYTE, 0, -1, 4, 3},           // GL_C4UB_V3F
    {0, 3, GL_FLOAT, 0, -1, 12, 3},                  // GL_C3F_V3F
    {0, 0, 0, 0, 0, 12, 3},                          // GL_N3F_V3F
    {0, 4, GL_FLOAT, 0, 16, 28, 3},                  // GL_C4F_N3F_V3F
    {2, 0, 0, 0, -1, 8, 3},                          // GL_T2F_V3F
    {4, 0, 0, 0, -1, 16, 4},                         // GL_T4F_V4F
    {2, 4, GL_UNSIGNED_BYTE, 8, -1, 12, 3},          // GL_T2F_C4UB_V3F
    {2, 3, GL_FLOAT, 8, -1, 20, 3},                  // GL_T2F_C3F_V3F
    {2, 0, 0, 0, 8, 20, 3},                          // GL_T2F_N3F_V3F
    {2, 4, GL_FLOAT, 8, 24, 36, 3},                  // GL_T2F_C4F_N3F_V3F
    {4, 4, GL_FLOAT, 16, 32, 44, 4},                 // GL_T4F_C4F_N3F_V4F
};

// The table is indexed by format - GL_V2F, so it needs one row for each enum value in the range.
// The next line pins two rows in the middle, which a matching total alone would not do.
static_assert(GL_T4F_C4F_N3F_V4F - GL_V2F + 1 == std::size(kInterleavedFormats));
static_assert(GL_T2F_C4UB_V3F - GL_V2F == 9 && GL_N3F_V3F - GL_V2F == 5);

// One array of an interleaved format: enabled when the format has it, with
// the shared stride, unlocked. An array the format has is set as a pointer
// call sets it: pointer, size, type, the bound array buffer, and its bit.
void setInterleaved(ZVContext *g, int slot, bool present, GLsizei stride, const GLubyte *pointer, GLint size,
                    GLenum type)
{
    ZVClientPointer *cp = slotOf(g, slot);
    // Written in both cases, so an array that the format lacks is switched off. Its pointer, size,
    // type and buffer stay as they were.
    cp->enabled = present;
    cp->stride = stride;
    cp->locked = GL_FALSE;
    if (!present)
        return;
    cp->pointer = pointer;
    cp->size = size;
    cp->type = type;
    cp->elementSize = size * zvClientTypeBytes(type);
    setArrayBuffer(cp, g->bufferobject.boundArray);
    // Marks the slot alone; zvStateInterleavedArrays has already marked the group's dirty bits,
    // clientPointer and enableClientState once for all four arrays.
    zvStateMarkOne(slotBits(&stateBits->client, slot), g);
}

// ---------------------------------------------------------------------------
// Diff and switch.

bool pointersDiffer(unsigned compared, const ZVClientPointer &a, const ZVClientPointer &b)
{
    // Buffers are compared by their real GL name and not by record. A null buffer and one whose
    // name is 0 count as equal, and so do two contexts' separate records for the same real buffer.
    return ((compared & CMP_SIZE) && a.size != b.size) || ((compared & CMP_TYPE) && a.type != b.type) ||
           ((compared & CMP_NORMALIZED) && a.normalized != b.normalized) || a.stride != b.stride ||
           a.pointer != b.pointer || bufferHwid(a.buffer) != bufferHwid(b.buffer);
}

// The buffer record a diff's from-context takes for an array whose buffer
// the real GL now holds. Records are only ever shared within a shared-object
// record: a default object (name 0) becomes from's own, a named object of
// the same shared record is taken with a reference (from joins its users, so
// that deleting the object repairs from as well), and an object of another
// shared record is not taken at all; its name then differs from from's
// buffer and the array is compared again at the next diff.
ZVBufferObject *mirrorBuffer(ZVContext *from, const ZVContext *to, ZVBufferObject *buffer)
{
    if (!buffer || !buffer->id)
        return from->bufferobject.defaultObject;
    if (from->shared != to->shared)
        return nullptr;
    zvBitsSet(buffer->usedBy, from->id);
    return buffer;
}

void copyPointer(unsigned compared, ZVClientPointer *dst, const ZVClientPointer &src, ZVContext *from,
                 const ZVContext *to)
{
    if (compared & CMP_SIZE)
        dst->size = src.size;
    if (compared & CMP_TYPE)
        dst->type = src.type;
    if (compared & CMP_NORMALIZED)
        dst->normalized = src.normalized;
    dst->stride = src.stride;
    dst->pointer = src.pointer;
    // With a null answer dst keeps the buffer it had, while the other fields are already updated.
    if (ZVBufferObject *buffer = mirrorBuffer(from, to, src.buffer))
        setArrayBuffer(dst, buffer);
}

void sendPixelStore(ZVClientBits *bits, const uint32_t *targetBits, const uint32_t *nonTargetBits,
                    uint32_t *member, const ZVPixelPackState &from, const ZVPixelPackState &to, bool pack)
{
    // The target has no mark on this side, so its values need no comparing.
    if (!zvBitsAny(member, targetBits))
        return;
    for (const PixelField &f : kPixelFields) {
        GLint value = pixelFieldValue(f, to);
        if (pixelFieldValue(f, from) != value) {
            diff_api.PixelStorei(pack ? f.packName : f.unpackName, value);
            // The real GL now holds the target's value, so the other contexts may differ from it
            // and have to be compared at their next switch. The target's own bits go at the end;
            // clearing them before this fill would set them again.
            zvBitsFill(member);
            zvBitsFill(bits->dirty);
        }
    }
    zvBitsClearDirty(member, nonTargetBits);
}

// The diff (from is updated as it goes) and the switch (from is left alone,
// every member changed is marked for all contexts) share one walk.
void clientDiffOrSwitch(ZVClientBits *bits, const uint32_t *targetBits, ZVContext *from, ZVContext *to, bool diff)
{
    ZVbitvalue nonTargetBits;
    zvBitsComplement(nonTargetBits, targetBits);
    ZVClientState *fc = &from->client;
    ZVClientState *tc = &to->client;
    // The walk takes it that the real GL already has the target's array buffer bound when it
    // starts, so the buffer bindings must be brought up to date before this group.
    const GLuint boundHwid = bufferHwid(to->bufferobject.boundArray);
    GLuint hw = boundHwid;
    // Tracks the unit the real GL has selected, starting from the outgoing context's. The check
    // after both walks uses it to see whether the target's unit must be selected again.
    GLint unit = fc->clientActiveUnit;

    auto selectUnit = [&unit](int u) {
        diff_api.ClientActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(u));
        unit = u;
    };
    // Needed by the switch alone, where from keeps its own values and the other contexts must
    // learn that the real GL has moved. In a diff, from is updated instead and follows the real GL
    // itself.
    auto issued = [&](uint32_t *member, bool pointerCall) {
        if (diff)
            return;
        zvBitsFill(member);
        if (pointerCall)
            zvBitsFill(bits->clientPointer);
        zvBitsFill(bits->dirty);
    };

    if (zvBitsAny(bits->clientPointer, targetBits)) {
        for (int k = 0; k < KIND_COUNT; k++) {
            const ArrayKind &kind = kArrayKinds[k];
            // The target's limits decide how many members are walked, so units and attributes it
            // does not have are not sent.
            for (int m = 0, n = membersOf(k, to); m < n; m++) {
                const int slot = kind.firstSlot + m;
                uint32_t *member = slotBits(bits, slot);
                if (!zvBitsAny(member, targetBits))
                    continue;
                ZVClientPointer *f = zvClientArraySlot(&fc->array, slot);
                const ZVClientPointer &t = *zvClientArraySlot(&tc->array, slot);
                if (pointersDiffer(kind.compared, *f, t)) {
                    GLuint h = bufferHwid(t.buffer);
                    // Binds only when the buffer differs from the one bound last, since the
                    // pointer call picks up the current binding. With 0 bound and three changed
                    // arrays in buffers 5, 5 and 7, the walk binds 5, then 7, and finally 0 again.
                    if (h != hw) {
                        diff_api.BindBufferARB(GL_ARRAY_BUFFER_ARB, h);
                        hw = h;
                    }
                    if (k == KIND_TEXCOORD)
                        selectUnit(m);
                    kind.send(t, static_cast<GLuint>(m));
                    if (diff)
                        copyPointer(kind.compared, f, t, from, to);
                    issued(member, true);
                }
                // Runs after issued(), which may have just set all bits of this member. It also
                // runs when nothing differed, as the target has then been compared.
                zvBitsClearDirty(member, nonTargetBits);
            }
        }
        // Borrowing the binding for the pointer calls must not show afterwards, so the target's
        // own array buffer is put back.
        if (hw != boundHwid)
            diff_api.BindBufferARB(GL_ARRAY_BUFFER_ARB, boundHwid);
    }

    if (zvBitsAny(bits->enableClientState, targetBits)) {
        // Indexed by the enabled flag, with disable at 0 and enable at 1. The test against 0 keeps
        // the index in range for any nonzero flag.
        const ZVProc_DisableClientState clientState[2] = {diff_api.DisableClientState, diff_api.EnableClientState};
        const ZVProc_DisableVertexAttribArrayARB attribArray[2] = {diff_api.DisableVertexAttribArrayARB,
                                                                   diff_api.EnableVertexAttribArrayARB};
        for (int k = 0; k < KIND_COUNT; k++) {
            const ArrayKind &kind = kArrayKinds[k];
            for (int m = 0, n = membersOf(k, to); m < n; m++) {
                ZVClientPointer *f = zvClientArraySlot(&fc->array, kind.firstSlot + m);
                const ZVClientPointer &t = *zvClientArraySlot(&tc->array, kind.firstSlot + m);
                // Enables have one set of bits for the whole group, with none per array, so each
                // member within the target's limits is compared.
                if (f->enabled == t.enabled)
                    continue;
                if (k == KIND_ATTRIB) {
                    attribArray[t.enabled != 0](static_cast<GLuint>(m));
                } else {
                    if (k == KIND_TEXCOORD)
                        selectUnit(m);
                    clientState[t.enabled != 0](kind.cap);
                }
                if (diff)
                    f->enabled = t.enabled;
                issued(bits->enableClientState, false);
            }
        }
        // Waits until the loop is done, because issued() may fill these bits again at any member.
        zvBitsClearDirty(bits->enableClientState, nonTargetBits);
    }

    // The walks above leave the unit of the last texture array they touched. If the target's unit
    // is 0 and units 0 and 1 were sent, the real GL is at 1 and is brought back to 0 here.
    if (tc->clientActiveUnit != unit) {
        diff_api.ClientActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(tc->clientActiveUnit));
        if (!diff)
            zvBitsFill(bits->dirty);
    }
    if (diff) {
        // The real GL now has the target's client active unit.
        fc->clientActiveUnit = tc->clientActiveUnit;
        return;
    }

    // Only a switch gets this far; a diff leaves the pixel store and the group's dirty bits alone.
    sendPixelStore(bits, targetBits, nonTargetBits, bits->unpack, fc->unpack, tc->unpack, false);
    sendPixelStore(bits, targetBits, nonTargetBits, bits->pack, fc->pack, tc->pack, true);
    // Comes last, since the walks and both pixel store calls may fill the dirty bits again.
    zvBitsClearDirty(bits->dirty, nonTargetBits);
}

void setClientState(GLenum array, GLboolean enable)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateRunFlush(g);
    if (array == GL_SECONDARY_COLOR_ARRAY_EXT && !hasSecondaryColor(g)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "Invalid Enum passed to Enable/Disable Client State: "
                                        "SECONDARY_COLOR_ARRAY_EXT - EXT_secondary_color is not enabled.");
        return;
    }
    // GL_TEXTURE_COORD_ARRAY resolves to the client active unit at the time of the call, so
    // selecting another unit later does not move the enable.
    int slot = capSlot(g, array);
    if (slot < 0) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "Invalid Enum passed to Enable/Disable Client State: 0x%x", array);
        return;
    }
    slotOf(g, slot)->enabled = enable;
    ZVClientBits *bits = &stateBits->client;
    // No slot bits are marked here: the enable walk does not look at them and compares all members
    // instead.
    zvStateMark(bits->enableClientState, bits->dirty, g);
}

void setVertexAttribArray(GLuint index, GLboolean enable, const char *message)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    // The context's limit applies, already clamped to the storage and to at least 0, so the cast
    // is sound. With a limit of 0 all indices are refused.
    if (index >= static_cast<GLuint>(vertexAttribsOf(g))) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "%s", message);
        return;
    }
    g->client.array.attribArrays[index].enabled = enable;
    ZVClientBits *bits = &stateBits->client;
    zvStateMark(bits->enableClientState, bits->dirty, g);
}

}  // namespace

// ---------------------------------------------------------------------------
// Pixel store.

namespace {

void pixelStore(GLenum pname, GLint param)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "PixelStore{if} called in Begin/End");
    zvStateRunFlush(g);
    bool pack;
    const PixelField *f = pixelField(pname, &pack);
    if (!f) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "Unknown glPixelStore Pname: %d", pname);
        return;
    }
    ZVClientState *c = &g->client;
    ZVClientBits *bits = &stateBits->client;
    ZVPixelPackState &s = pack ? c->pack : c->unpack;
    bool changed = false;
    switch (f->check) {
    case CHECK_BOOLEAN:
        // Any nonzero value is stored as 1, so 2 after 1 counts as no change.
        changed = zvStateStoreChanged(s.*f->boolField, GLboolean(param != 0));
        break;
    case CHECK_ALIGNMENT:
        // GL allows just these four alignments; a refused value leaves the stored one in place.
        if (param != 1 && param != 2 && param != 4 && param != 8) {
            ZV_STATE_ERROR(GL_INVALID_VALUE, f->badValue, static_cast<double>(param));
            return;
        }
        changed = zvStateStoreChanged(s.*f->intField, param);
        break;
    case CHECK_NON_NEGATIVE:
        if (param < 0) {
            ZV_STATE_ERROR(GL_INVALID_VALUE, f->badValue, static_cast<double>(param));
            return;
        }
        changed = zvStateStoreChanged(s.*f->intField, param);
        break;
    }
    uint32_t *member = pack ? bits->pack : bits->unpack;
    if (zvStateUnchanged(!changed, member, g))
        return;
    zvStateMark(member, bits->dirty, g);
}

}  // namespace

void ZVAPIENTRY zvStatePixelStorei(GLenum pname, GLint param)
{
    pixelStore(pname, param);
}

void ZVAPIENTRY zvStatePixelStoref(GLenum pname, GLfloat param)
{
    // Booleans are tested as floats before any conversion: 0.25 means true, but turned into an
    // integer it would become 0 and so false.
    switch (pname) {
    case GL_UNPACK_SWAP_BYTES:
    case GL_UNPACK_LSB_FIRST:
    case GL_PACK_SWAP_BYTES:
    case GL_PACK_LSB_FIRST:
        pixelStore(pname, param != 0.0f);
        break;
    default:
        pixelStore(pname, zvFloatToInt<GLint>(param));
        break;
    }
}

// ---------------------------------------------------------------------------
// Images sent, and read back, under the default pixel store.

namespace {

// Moves the real GL to the default store for one image and returns what the matching end call
// needs to undo it. The tracked state is not touched, so a begin without its end would leave the
// real GL differing from it.
ZVPixelStoreBracket defaultsBegin(bool pack, const ZVPixelPackState &held, GLuint heldBuffer, unsigned reads,
                                  GLint rowBytes)
{
    ZVPixelStoreBracket bracket{held, heldBuffer, 0, pack};
    for (unsigned i = 0; i < std::size(kPixelFields); i++) {
        const PixelField &f = kPixelFields[i];
        const GLint value = pixelFieldValue(f, held);
        // Skips the rows that the caller says the transfer does not read and those already at the
        // default, which keeps the number of GL calls down.
        if (!(reads & (1u << i)) || value == pixelFieldValue(f, kDefaultUnpack))
            continue;
        // An alignment that divides the row size adds no padding and acts like 1. Rows of 12 bytes
        // under alignment 4 need no change; rows of 10 bytes leave a remainder of 2, and alignment
        // 1 is sent. A rowBytes of 0 or less skips this shortcut.
        if (f.intField == &ZVPixelPackState::alignment && rowBytes > 0 && value > 0 && rowBytes % value == 0)
            continue;
        bracket.changed |= 1u << i;
    }
    sendStoreFields(bracket.changed, kDefaultUnpack, pack);
    // While a pixel buffer is bound, GL reads the image pointer as an offset into it, so the
    // buffer has to be unbound for images in the tracker's memory. When nothing was unbound, the
    // bracket's buffer is zeroed and the end call binds nothing.
    if (heldBuffer && diff_api.BindBufferARB)
        diff_api.BindBufferARB(pack ? GL_PIXEL_PACK_BUFFER_ARB : GL_PIXEL_UNPACK_BUFFER_ARB, 0);
    else
        bracket.heldBuffer = 0;
    return bracket;
}

void defaultsEnd(const ZVPixelStoreBracket &bracket)
{
    if (bracket.heldBuffer)
        diff_api.BindBufferARB(bracket.pack ? GL_PIXEL_PACK_BUFFER_ARB : GL_PIXEL_UNPACK_BUFFER_ARB,
                               bracket.heldBuffer);
    // Sends back the held values for exactly the rows that the begin call changed.
    sendStoreFields(bracket.changed, bracket.held, bracket.pack);
}

}  // namespace

ZVPixelStoreBracket zvUnpackDefaultsBegin(const ZVPixelPackState &held, GLuint heldBuffer, unsigned reads,
                                          GLint rowBytes)
{
    return defaultsBegin(false, held, heldBuffer, reads, rowBytes);
}

void zvUnpackDefaultsEnd(const ZVPixelStoreBracket &bracket) { defaultsEnd(bracket); }

ZVPixelStoreBracket zvPackDefaultsBegin(const ZVPixelPackState &held, GLuint heldBuffer, unsigned reads,
                                        GLint rowBytes)
{
    return defaultsBegin(true, held, heldBuffer, reads, rowBytes);
}

void zvPackDefaultsEnd(const ZVPixelStoreBracket &bracket) { defaultsEnd(bracket); }

ZVPixelPackState zvPackStateHeld()
{
    ZVPixelPackState s = kDefaultUnpack;
    for (const PixelField &f : kPixelFields) {
        // Starts from the default, so a query that writes nothing leaves the default in place.
        GLint value = pixelFieldValue(f, s);
        diff_api.GetIntegerv(f.packName, &value);
        if (f.intField)
            s.*f.intField = value;
        else
            s.*f.boolField = value != 0;
    }
    return s;
}

// ---------------------------------------------------------------------------
// Enables and the client active unit.

void ZVAPIENTRY zvStateEnableClientState(GLenum array) { setClientState(array, GL_TRUE); }
void ZVAPIENTRY zvStateDisableClientState(GLenum array) { setClientState(array, GL_FALSE); }

void ZVAPIENTRY zvStateEnableVertexAttribArrayARB(GLuint index)
{
    setVertexAttribArray(index, GL_TRUE, "glEnableVertexAttribArrayARB(index)");
}

void ZVAPIENTRY zvStateDisableVertexAttribArrayARB(GLuint index)
{
    setVertexAttribArray(index, GL_FALSE, "glDisableVertexAttribArrayARB(index)");
}

void ZVAPIENTRY zvStateClientActiveTextureARB(GLenum texture)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateRunFlush(g);
    if (!g->extensions.ARB_multitexture) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glClientActiveTextureARB not available");
        return;
    }
    ZV_BEGIN_END_CHECK(g, "glClientActiveTextureARB called in Begin/End");
    const int units = textureUnitsOf(g);
    // The upper bound is exclusive: with 4 units GL_TEXTURE0_ARB + 3 is the last one accepted, and
    // with 0 units none is. Slot arithmetic elsewhere adds the stored unit without checking it
    // again, so it must stay in this range.
    if (texture < GL_TEXTURE0_ARB || texture >= GL_TEXTURE0_ARB + static_cast<GLenum>(units)) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "zvStateClientActiveTexture: unit = %d (max is %d)",
                       static_cast<int>(texture - GL_TEXTURE0_ARB), units);
        return;
    }
    g->client.clientActiveUnit = static_cast<GLint>(texture - GL_TEXTURE0_ARB);
    // The unit has no bits of its own. clientDiffOrSwitch compares it on each run, so marking the
    // group is enough.
    zvStateMarkOne(stateBits->client.dirty, g);
}

// ---------------------------------------------------------------------------
// Pointer calls.

void ZVAPIENTRY zvStateVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *p)
{
    pointerCall(CALL_VERTEX, size, type, GL_FALSE, stride, p);
}

void ZVAPIENTRY zvStateColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *p)
{
    // The normalized flag is recorded for conventional arrays too, but it is compared and sent for
    // generic attributes alone.
    pointerCall(CALL_COLOR, size, type, GL_TRUE, stride, p);
}

void ZVAPIENTRY zvStateSecondaryColorPointerEXT(GLint size, GLenum type, GLsizei stride, const GLvoid *p)
{
    pointerCall(CALL_SECONDARY_COLOR, size, type, GL_TRUE, stride, p);
}

void ZVAPIENTRY zvStateIndexPointer(GLenum type, GLsizei stride, const GLvoid *p)
{
    pointerCall(CALL_INDEX, 0, type, GL_TRUE, stride, p);
}

void ZVAPIENTRY zvStateNormalPointer(GLenum type, GLsizei stride, const GLvoid *p)
{
    pointerCall(CALL_NORMAL, 0, type, GL_TRUE, stride, p);
}

void ZVAPIENTRY zvStateTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *p)
{
    pointerCall(CALL_TEXCOORD, size, type, GL_FALSE, stride, p);
}

void ZVAPIENTRY zvStateEdgeFlagPointer(GLsizei stride, const GLvoid *p)
{
    pointerCall(CALL_EDGEFLAG, 0, 0, GL_FALSE, stride, p);
}

void ZVAPIENTRY zvStateFogCoordPointerEXT(GLenum type, GLsizei stride, const GLvoid *p)
{
    pointerCall(CALL_FOGCOORD, 0, type, GL_FALSE, stride, p);
}

void ZVAPIENTRY zvStateVertexAttribPointerARB(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                              GLsizei stride, const GLvoid *p)
{
    pointerCall(CALL_ATTRIB, size, type, normalized, stride, p, index);
}

void ZVAPIENTRY zvStateVertexAttribPointerNV(GLuint index, GLint size, GLenum type, GLsizei stride,
                                             const GLvoid *p)
{
    // Accepts fewer types than the ARB call, and the call has no normalized argument, so GL_FALSE
    // is passed on. Index, size and stride are left to the ARB path to check.
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_SHORT:
    case GL_FLOAT:
    case GL_DOUBLE:
        zvStateVertexAttribPointerARB(index, size, type, GL_FALSE, stride, p);
        break;
    default:
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glVertexAttribPointerNV: invalid type: 0x%x", type);
        break;
    }
}

void ZVAPIENTRY zvStateInterleavedArrays(GLenum format, GLsizei stride, const GLvoid *p)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glInterleavedArrays called in begin/end");
    zvStateRunFlush(g);
    if (stride < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glInterleavedArrays: stride < 0: %d", stride);
        return;
    }
    if (format < GL_V2F || format > GL_T4F_C4F_N3F_V4F) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glInterleavedArrays: Unrecognized format: %d", format);
        return;
    }
    const InterleavedFormat &f = kInterleavedFormats[format - GL_V2F];
    ZVClientBits *bits = &stateBits->client;
    // Marks only after the checks have passed. The group's dirty bits are set along with
    // clientPointer, so the next line needs to add just the enable bits.
    zvStateMark(bits->clientPointer, bits->dirty, g);
    zvStateMarkOne(bits->enableClientState, g);

    const GLint vertexElement = 4 * f.vertexSize;
    // A stride of 0 means packed vertices: GL_T2F_C4F_N3F_V3F has its position at 36 and gets 36 +
    // 4 * 3 = 48. It is worked out here once because all four arrays share it.
    if (stride == 0)
        stride = f.vertexOffset + vertexElement;
    setInterleaved(g, ZVCLIENT_SLOT_VERTEX, true, stride, offsetPointer(p, f.vertexOffset), f.vertexSize,
                   GL_FLOAT);
    setInterleaved(g, ZVCLIENT_SLOT_NORMAL, f.normalOffset >= 0, stride, offsetPointer(p, f.normalOffset), 3,
                   GL_FLOAT);
    setInterleaved(g, ZVCLIENT_SLOT_COLOR, f.colorSize != 0, stride, offsetPointer(p, f.colorOffset), f.colorSize,
                   f.colorType);
    // Texture coordinates come first in the formats that have them, so p is used without an
    // offset. Only the client active unit is set; the arrays of other units stay as they are.
    setInterleaved(g, ZVCLIENT_SLOT_TEXCOORD0 + g->client.clientActiveUnit, f.texSize != 0, stride,
                   static_cast<const GLubyte *>(p), f.texSize, GL_FLOAT);
}

// ---------------------------------------------------------------------------
// Pointer queries.

void ZVAPIENTRY zvStateGetPointerv(GLenum pname, GLvoid **params)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "GetPointerv called in begin/end");
    if (pname == GL_SECONDARY_COLOR_ARRAY_POINTER_EXT && !hasSecondaryColor(g)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "Invalid Enum passed to glGetPointerv: SECONDARY_COLOR_ARRAY_EXT - "
                                        "EXT_secondary_color is not enabled.");
        return;
    }
    for (int k = 0; k < KIND_ATTRIB; k++) {
        if (kArrayKinds[k].pointerName != pname)
            continue;
        int slot = kArrayKinds[k].firstSlot + (k == KIND_TEXCOORD ? g->client.clientActiveUnit : 0);
        *params = const_cast<GLubyte *>(slotOf(g, slot)->pointer);
        return;
    }
    // Valid names for glGetPointerv that do not belong to the vertex arrays: no error is raised,
    // and params is not written.
    if (pname == GL_FEEDBACK_BUFFER_POINTER || pname == GL_SELECTION_BUFFER_POINTER)
        return;
    ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetPointerv: invalid pname: %d", pname);
}

void ZVAPIENTRY zvStateGetVertexAttribPointervNV(GLuint index, GLenum pname, GLvoid **pointer)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glGetVertexAttribPointervNV called in Begin/End");
    // Checked against the storage and not the context's limit, so an attribute above the limit can
    // still be queried.
    if (index >= ZVSTATECLIENT_MAX_ATTRIB_ARRAYS) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glGetVertexAttribPointervNV(index)");
        return;
    }
    if (pname != GL_ATTRIB_ARRAY_POINTER_NV) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetVertexAttribPointervNV(pname)");
        return;
    }
    *pointer = const_cast<GLubyte *>(g->client.array.attribArrays[index].pointer);
}

void ZVAPIENTRY zvStateGetVertexAttribPointervARB(GLuint index, GLenum pname, GLvoid **pointer)
{
    zvStateGetVertexAttribPointervNV(index, pname, pointer);
}

ZVClientPointer *zvStateGetClientPointerByIndex(int index, ZVVertexArrays *array)
{
    if (!ZV_CHECK_TEXT(array && index >= 0 && index < ZVSTATECLIENT_MAX_VERTEXARRAYS,
                       "array && index>=0 && index<ZVSTATECLIENT_MAX_VERTEXARRAYS", ZV_SOURCE_FILE))
        return nullptr;
    return zvClientArraysAt(array, index);
}

// ---------------------------------------------------------------------------
// The client attribute stack.

namespace {

// The buffer bindings a level saves, with the group that restores each.
struct SavedBinding {
    GLbitfield group;
    GLenum target;
    // A pointer to member, so that push and pop can share one loop over the four bindings of any
    // context.
    ZVBufferObject *ZVBufferObjectState::*binding;
};

// The row number is also the column in savedBindings. Push writes and pop reads by it, so both
// depend on this order.
const SavedBinding kSavedBindings[ZVSTATECLIENT_SAVED_BINDINGS] = {
    {GL_CLIENT_VERTEX_ARRAY_BIT, GL_ARRAY_BUFFER_ARB, &ZVBufferObjectState::boundArray},
    {GL_CLIENT_VERTEX_ARRAY_BIT, GL_ELEMENT_ARRAY_BUFFER_ARB, &ZVBufferObjectState::boundElementArray},
    {GL_CLIENT_PIXEL_STORE_BIT, GL_PIXEL_PACK_BUFFER_ARB, &ZVBufferObjectState::boundPixelPack},
    {GL_CLIENT_PIXEL_STORE_BIT, GL_PIXEL_UNPACK_BUFFER_ARB, &ZVBufferObjectState::boundPixelUnpack},
};

// A pop binds the saved names of its groups again, as a bind of each name
// would, where the binding has moved to another object since the push. A
// name deleted meanwhile is taken up again: the bind makes a new, empty
// buffer of it.
void restoreBindings(ZVContext *g, GLbitfield mask, const GLuint *names)
{
    for (int k = 0; k < ZVSTATECLIENT_SAVED_BINDINGS; k++) {
        const SavedBinding &s = kSavedBindings[k];
        if (!(mask & s.group))
            continue;
        GLuint name = names[k];
        const ZVBufferObject *bound = g->bufferobject.*s.binding;
        ZVHashTable *table = g->shared->bufferTable;
        // Looks up what the saved name stands for now. Comparing records and not names catches a
        // name that was deleted and made again since the push: the number is the same but the
        // object is another, and it is bound again.
        const void *named = name ? zvHashtableSearch(table, name) : g->bufferobject.defaultObject;
        if (named && bound == named)
            continue;
        // The name must be registered before the bind below, because it may have been deleted
        // since the push.
        if (name && !zvHashtableIsKeyUsed(table, name))
            zvStateRegBuffers(1, &name);
        zvStateBindBufferARB(s.target, name);
    }
}

}  // namespace

void ZVAPIENTRY zvStatePushClientAttrib(GLbitfield mask)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZVClientState *c = &g->client;
    ZV_BEGIN_END_CHECK(g, "glPushClientAttrib called in Begin/End");
    // Takes the smaller of the context's limit and the storage. The pixel and array stacks grow by
    // at most one level per push, so this one check bounds them as well.
    if (c->pushDepth >= std::min<GLint>(g->limits.maxClientAttribStackDepth, ZVSTATECLIENT_STACK_LEVELS)) {
        ZV_STATE_ERROR(GL_STACK_OVERFLOW, "glPushClientAttrib called with a full stack!");
        return;
    }
    zvStateRunFlush(g);
    // All four names are saved whatever the mask; the pop picks by group. They are saved as names
    // without a reference, so a push alone does not keep these buffers alive.
    for (int k = 0; k < ZVSTATECLIENT_SAVED_BINDINGS; k++) {
        const ZVBufferObject *bound = g->bufferobject.*kSavedBindings[k].binding;
        c->savedBindings[c->pushDepth][k] = bound ? bound->id : 0;
    }
    // Each stack has its own depth, since the other two grow only when their group is in the mask.
    // After one push for pixel store and one for vertex arrays, pushDepth is 2 and the others are
    // 1 each; the saved mask tells the pop which of them to unwind.
    c->savedMasks[c->pushDepth++] = mask;
    if (mask & GL_CLIENT_PIXEL_STORE_BIT) {
        c->savedPack[c->pixelStackDepth] = c->pack;
        c->savedUnpack[c->pixelStackDepth] = c->unpack;
        c->pixelStackDepth++;
    }
    if (mask & GL_CLIENT_VERTEX_ARRAY_BIT) {
        ZVVertexArrays *saved = &c->savedArrays[c->arrayStackDepth++];
        *saved = c->array;
        // The copy above duplicated the buffer pointers, so the saved block needs references of
        // its own. Without them, changing a live array could free a buffer that the pop brings
        // back.
        retainBlock(saved);
    }
}

void ZVAPIENTRY zvStatePopClientAttrib(void)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZVClientState *c = &g->client;
    ZVClientBits *bits = &stateBits->client;
    ZV_BEGIN_END_CHECK(g, "glPopClientAttrib called in Begin/End");
    if (c->pushDepth <= 0) {
        ZV_STATE_ERROR(GL_STACK_UNDERFLOW, "glPopClientAttrib called with an empty stack!");
        return;
    }
    zvStateRunFlush(g);
    // The mask comes from the matching push, so levels are undone exactly as they were saved.
    const GLbitfield mask = c->savedMasks[--c->pushDepth];
    if (mask & GL_CLIENT_PIXEL_STORE_BIT) {
        if (c->pixelStackDepth <= 0) {
            zvError("bug in glPopClientAttrib (pixel store)");
            return;
        }
        c->pixelStackDepth--;
        c->pack = c->savedPack[c->pixelStackDepth];
        c->unpack = c->savedUnpack[c->pixelStackDepth];
        zvBitsDirty(bits->pack, g->negBitId);
        zvBitsDirty(bits->unpack, g->negBitId);
    }
    if (mask & GL_CLIENT_VERTEX_ARRAY_BIT) {
        if (c->arrayStackDepth <= 0) {
            zvError("bug in glPopClientAttrib (vertex array)");
            return;
        }
        // The saved block's references pass to the restored arrays.
        releaseBlock(&c->array);
        // A plain move without retaining. The slot above the new depth still has the old pointers
        // but no longer owns references, and the next push overwrites it without releasing
        // anything.
        c->array = c->savedArrays[--c->arrayStackDepth];
        zvBitsDirty(bits->clientPointer, g->negBitId);
        zvBitsDirty(bits->enableClientState, g->negBitId);
        // The whole block was replaced, and nothing here tells which arrays differ, so all slots
        // are marked and the diff sorts them out.
        for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++)
            zvBitsDirty(slotBits(bits, i), g->negBitId);
    }
    zvBitsDirty(bits->dirty, g->negBitId);
    // pushDepth has already been lowered and so indexes the level being popped. The mask limits
    // the bindings to the groups that were pushed.
    restoreBindings(g, mask, c->savedBindings[c->pushDepth]);
}

// ---------------------------------------------------------------------------
// Locked arrays.

void ZVAPIENTRY zvStateLockArraysEXT(GLint first, GLint count)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZVVertexArrays *a = &g->client.array;
    // Looks at all arrays before changing anything: a single enabled array in a named buffer makes
    // the whole call do nothing, and an earlier lock stays as it was.
    for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++) {
        const ZVClientPointer *cp = zvClientArraysAt(a, i);
        if (cp->enabled && cp->buffer && cp->buffer->id) {
            zvDebug("zvStateLockArraysEXT ignored because array %i have a bound VBO", i);
            return;
        }
    }
    a->lockedFirst = first;
    a->lockedCount = count;
    a->locked = GL_TRUE;
    for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++) {
        ZVClientPointer *cp = zvClientArraysAt(a, i);
        // Only arrays enabled now are locked. One enabled later is not covered until the next lock
        // call.
        cp->locked = cp->enabled;
    }
}

void ZVAPIENTRY zvStateUnlockArraysEXT(void)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZVVertexArrays *a = &g->client.array;
    if (!a->locked) {
        zvDebug("zvStateUnlockArraysEXT ignored because arrays aren't locked");
        return;
    }
    // The range in lockedFirst and lockedCount is left as it was; the locked flag says whether it
    // counts.
    a->locked = GL_FALSE;
    for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++)
        zvClientArraySlot(a, i)->locked = GL_FALSE;
}

void ZVAPIENTRY zvStateVertexArrayRangeNV(GLsizei, const GLvoid *)
{
    zvWarning("zvStateVertexArrayRangeNV not implemented");
}

void ZVAPIENTRY zvStateFlushVertexArrayRangeNV(void)
{
    zvWarning("zvStateFlushVertexArrayRangeNV not implemented");
}

// ---------------------------------------------------------------------------
// Questions of other modules.

GLboolean zvStateUseServerArrays(void)
{
    ZV_GET_CURRENT_OR_RETURN(g, GL_TRUE);
    for (int k = 0; k < KIND_COUNT; k++) {
        for (int m = 0, n = membersOf(k, g); m < n; m++) {
            const ZVClientPointer *cp = slotOf(g, kArrayKinds[k].firstSlot + m);
            // An array stands in the way when it is enabled, has a pointer, lies in no named
            // buffer and is not locked. One such array decides the answer; an enabled array with a
            // null pointer and no buffer does not.
            if (cp->enabled && cp->pointer && !(cp->buffer && cp->buffer->id) && !cp->locked)
                return GL_FALSE;
        }
    }
    return GL_TRUE;
}

GLboolean zvStateUseServerArrayElements(void)
{
    ZV_GET_CURRENT_OR_RETURN(g, GL_FALSE);
    const ZVBufferObject *elements = g->bufferobject.boundElementArray;
    return elements && elements->id ? GL_TRUE : GL_FALSE;
}

int zvStateNeedDummyZeroVertexArray(ZVContext *ctx, ZVCurrentPointerTable *current, GLfloat *out)
{
    ZVVertexArrays *a = &ctx->client.array;
    const int attribs = vertexAttribsOf(ctx);
    if (a->attribArrays[0].enabled || attribs <= 1)
        return 0;
    int result = 0;
    for (int k = 1; k < attribs; k++) {
        const ZVClientPointer *cp = &a->attribArrays[k];
        if (!cp->enabled)
            continue;
        // The length of client memory is unknown, so a single such array settles the result at -1
        // and the counts found before it are dropped.
        if (!cp->buffer || !cp->buffer->id) {
            result = -1;
            break;
        }
        // Guards the division below against a stride of 0.
        if (cp->stride <= 0)
            continue;
        // Counted in 64 bits (buffers may pass 4 GiB); the result saturates.
        const uint64_t count = static_cast<uint64_t>(cp->buffer->size) / static_cast<uint64_t>(cp->stride);
        const int clamped = count > INT32_MAX ? INT32_MAX : static_cast<int>(count);
        // Keeps the largest count: 4800 bytes at stride 48 give 100 vertices and 1200 bytes at
        // stride 24 give 50, so the result is 100.
        if (clamped > result)
            result = clamped;
    }
    if (result) {
        // The current values have to be recovered before the copy, which would otherwise take
        // whatever vertexAttrib[0] held until then.
        zvStateCurrentRecoverNew(ctx, current);
        zvMemcpy(out, ctx->current.vertexAttrib[0], 4 * sizeof(GLfloat));
    }
    return result;
}

// ---------------------------------------------------------------------------
// Lifecycle.

void zvStateClientInit(ZVContext *ctx)
{
    ZVClientState *c = &ctx->client;
    for (ZVPixelPackState *s : {&c->pack, &c->unpack}) {
        *s = ZVPixelPackState{};
        // GL starts with an alignment of 4, while a value-initialised struct would have 0, which
        // pixelStore itself refuses.
        s->alignment = 4;
    }
    c->clientActiveUnit = 0;
    c->pushDepth = 0;
    c->pixelStackDepth = 0;
    c->arrayStackDepth = 0;
    // Each array is overwritten without releasing its buffer, so the block must hold no references
    // on entry. Calling this on a context in use would lose their counts.
    for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++) {
        ZVClientPointer *cp = zvClientArraySlot(&c->array, i);
        *cp = ZVClientPointer{};
        cp->type = GL_FLOAT;
        // Secondary colour starts at 3, index, edge flag and fog coordinate at 0, and the others,
        // normals among them, at 4. The kinds starting at 0 are not compared by size, and their
        // pointer calls store a fixed size of 1.
        cp->size = i == ZVCLIENT_SLOT_SECONDARY_COLOR ? 3
                   : i == ZVCLIENT_SLOT_INDEX || i == ZVCLIENT_SLOT_EDGEFLAG || i == ZVCLIENT_SLOT_FOGCOORD
                       ? 0
                       : 4;
        // Counts a reference for each array to the buffer bound at this point, which
        // zvStateClientDestroy gives back.
        setArrayBuffer(cp, ctx->bufferobject.boundArray);
    }
    c->array.lockedFirst = 0;
    c->array.lockedCount = 0;
    c->array.locked = GL_FALSE;
    c->array.lockedPad = 0;

    if (!stateBits)
        return;
    ZVClientBits *bits = &stateBits->client;
    // Sets this context's own bits, so the first walk with it as the target compares everything.
    for (uint32_t *member : {bits->dirty, bits->pack, bits->unpack, bits->enableClientState, bits->clientPointer})
        zvBitsOr(member, ctx->bitId);
    for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++)
        if (slotBits(bits, i))
            zvBitsOr(slotBits(bits, i), ctx->bitId);
}

void zvStateClientDestroy(ZVContext *ctx)
{
    ZVClientState *c = &ctx->client;
    if (c->array.locked)
        for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++)
            zvClientArraySlot(&c->array, i)->locked = GL_FALSE;
    // Every array, live or saved on the stack, gives back its buffer reference.
    for (int level = 0; ZVVertexArrays *saved = zvClientSavedArrays(c, level); level++)
        releaseBlock(saved);
    releaseBlock(&c->array);
}

void zvStateClientInitBits(ZVClientBits *bits)
{
    // The values come zeroed, so no context is marked at first. Pointer calls write through these
    // pointers without a null test, so this must run before them.
    for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++)
        slotBits(bits, i) = static_cast<uint32_t *>(zvCalloc(ZVSTATECLIENT_ARRAY_BITS_BYTES));
}

void zvStateClientDestroyBits(ZVClientBits *bits)
{
    for (int i = 0; i < ZVSTATECLIENT_MAX_VERTEXARRAYS; i++) {
        zvFree(slotBits(bits, i));
        // A null pointer lets zvStateClientInit pass the slot over and keeps the freed memory from
        // being reached through the slot again.
        slotBits(bits, i) = nullptr;
    }
}

void zvStateClientDiff(ZVClientBits *bits, const uint32_t *targetBits, ZVContext *from, ZVContext *to)
{
    clientDiffOrSwitch(bits, targetBits, from, to, true);
}

void zvStateClientSwitch(ZVClientBits *bits, const uint32_t *targetBits, ZVContext *from, ZVContext *to)
{
    clientDiffOrSwitch(bits, targetBits, from, to, false);
}
