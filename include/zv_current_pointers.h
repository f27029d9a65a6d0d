// The table of current-attribute pointers shared with the stage that handles
// the per-vertex calls. That stage owns the table and, for every attribute and
// every data format of the calls that set it, stores in one slot where the
// call last put its data (null when nothing was recorded). Recovery reads the
// latest values back through the table and writes the pointer it took into
// the attribute's used-pointer slot.
//
// A slot is pointer-sized. Pointers are held and compared as unsigned
// addresses; the two mask slots at the end hold their masks in the same
// pointer-sized slots. Data at a pointer is the call's components packed one
// after another (x, y, z, w), each of its type's natural width.
//
// Slot map:
//   0           colour index: used pointer
//   1-5         colour index: 1 GLubyte, GLshort, GLint, GLfloat, GLdouble
//   6-21        generic attribute i: used pointer (6 + i)
//   22-917      generic attribute i in format v: 22 + 16v + i
//   918         fog coordinate: used pointer
//   919, 920    fog coordinate: 1 GLfloat, 1 GLdouble
//   921         edge flag: used pointer
//   922         edge flag: one byte
//   923         normal: used pointer
//   924-928     normal: 3 GLbyte, GLshort, GLint (normalised), GLfloat, GLdouble
//   929         primary colour: used pointer
//   930-945     primary colour: 3 and 4 of GLbyte, GLubyte, GLshort, GLushort,
//               GLint, GLuint (normalised), then GLfloat, GLdouble
//   946         secondary colour: used pointer
//   947-954     secondary colour: 3 of GLbyte, GLubyte, GLshort, GLushort,
//               GLint, GLuint (normalised), GLfloat, GLdouble
//   955-962     texture unit u: used pointer (955 + u)
//   963-1090    texture unit u in format v: 963 + 8v + u
//   1091-1097   not read by the state tracker
//   1098        mask of generic attributes written
//   1099        mask of generic attributes to recover by the masked recovery
#pragma once

#include "zv_common.h"

#include <array>
#include <cstdint>

#define ZV_CURRENT_POINTER_SLOTS 1100

struct ZVCurrentPointerTable {
    uintptr_t slot[ZV_CURRENT_POINTER_SLOTS];
};

static_assert(sizeof(uintptr_t) == sizeof(void *));
static_assert(sizeof(ZVCurrentPointerTable) == ZV_CURRENT_POINTER_SLOTS * sizeof(void *),
              "the table is 1100 pointer-sized slots");
#if UINTPTR_MAX == 0xffffffffu
static_assert(sizeof(ZVCurrentPointerTable) == 4400, "1100 words of 32 bits");
static_assert(offsetof(ZVCurrentPointerTable, slot[1098]) == 4392);
#else
static_assert(sizeof(ZVCurrentPointerTable) == 8800, "1100 words of 64 bits");
#endif

// Component types of the stored call data.
enum ZVComponentType : uint8_t {
    ZV_COMP_BYTE,
    ZV_COMP_UBYTE,
    ZV_COMP_SHORT,
    ZV_COMP_USHORT,
    ZV_COMP_INT,
    ZV_COMP_UINT,
    ZV_COMP_FLOAT,
    ZV_COMP_DOUBLE,
};

inline constexpr uint8_t zvComponentWidth[] = {1, 1, 2, 2, 4, 4, 4, 8};

// One data format: component type, number of components, and whether the
// integer components are normalised (divided by the type's largest value).
struct ZVPointerFormat {
    uint8_t type;
    uint8_t count;
    bool normalized;
    constexpr bool operator==(const ZVPointerFormat &) const = default;
};

// The attributes of the table. A kind has one or more members (16 generic
// attributes, 8 texture units, one otherwise); format v of member n lives at
// firstSlot + members * v + n, its used pointer at usedSlot + n.
enum ZVPointerKind : uint8_t {
    ZV_CP_INDEX,
    ZV_CP_ATTRIB,
    ZV_CP_FOG,
    ZV_CP_EDGEFLAG,
    ZV_CP_NORMAL,
    ZV_CP_COLOR,
    ZV_CP_SECONDARY,
    ZV_CP_TEXCOORD,
    ZV_CP_KIND_COUNT,
};

struct ZVPointerAttrib {
    uint16_t usedSlot;
    uint16_t firstSlot;
    uint8_t members;
    uint8_t formatCount;
    const ZVPointerFormat *formats;
};

namespace zvcp {

// Formats of one type after another, each type with components 1 to 4
// (`sizes` 4) or with the single component count `count` (`sizes` 1).
template <size_t Types, size_t Sizes>
constexpr std::array<ZVPointerFormat, Types * Sizes> byType(const ZVComponentType (&types)[Types],
                                                            bool normalized, uint8_t count = 0)
{
    std::array<ZVPointerFormat, Types * Sizes> out{};
    for (size_t t = 0; t < Types; t++)
        for (size_t s = 0; s < Sizes; s++)
            out[t * Sizes + s] = {types[t], static_cast<uint8_t>(Sizes == 1 ? count : s + 1), normalized};
    return out;
}

template <size_t A, size_t B>
constexpr std::array<ZVPointerFormat, A + B> join(const std::array<ZVPointerFormat, A> &a,
                                                  const std::array<ZVPointerFormat, B> &b)
{
    std::array<ZVPointerFormat, A + B> out{};
    for (size_t i = 0; i < A; i++)
        out[i] = a[i];
    for (size_t i = 0; i < B; i++)
        out[A + i] = b[i];
    return out;
}

inline constexpr ZVComponentType kIndexTypes[] = {ZV_COMP_UBYTE, ZV_COMP_SHORT, ZV_COMP_INT, ZV_COMP_FLOAT,
                                                  ZV_COMP_DOUBLE};
inline constexpr ZVComponentType kAttribPlainTypes[] = {ZV_COMP_SHORT, ZV_COMP_FLOAT,  ZV_COMP_DOUBLE,
                                                        ZV_COMP_BYTE,  ZV_COMP_INT,    ZV_COMP_UBYTE,
                                                        ZV_COMP_UINT,  ZV_COMP_USHORT};
inline constexpr ZVComponentType kAttribNormTypes[] = {ZV_COMP_UBYTE, ZV_COMP_USHORT, ZV_COMP_UINT,
                                                       ZV_COMP_BYTE,  ZV_COMP_SHORT,  ZV_COMP_INT};
inline constexpr ZVComponentType kFogTypes[] = {ZV_COMP_FLOAT, ZV_COMP_DOUBLE};
inline constexpr ZVComponentType kEdgeTypes[] = {ZV_COMP_UBYTE};
inline constexpr ZVComponentType kNormalNormTypes[] = {ZV_COMP_BYTE, ZV_COMP_SHORT, ZV_COMP_INT};
inline constexpr ZVComponentType kFloatTypes[] = {ZV_COMP_FLOAT, ZV_COMP_DOUBLE};
inline constexpr ZVComponentType kColorNormTypes[] = {ZV_COMP_BYTE, ZV_COMP_UBYTE, ZV_COMP_SHORT,
                                                      ZV_COMP_USHORT, ZV_COMP_INT, ZV_COMP_UINT};
inline constexpr ZVComponentType kTexTypes[] = {ZV_COMP_SHORT, ZV_COMP_INT, ZV_COMP_FLOAT, ZV_COMP_DOUBLE};

// Colour formats: 3 and 4 components of each type.
template <size_t Types>
constexpr std::array<ZVPointerFormat, Types * 2> threeAndFour(const ZVComponentType (&types)[Types],
                                                              bool normalized)
{
    std::array<ZVPointerFormat, Types * 2> out{};
    for (size_t t = 0; t < Types; t++) {
        out[2 * t] = {types[t], 3, normalized};
        out[2 * t + 1] = {types[t], 4, normalized};
    }
    return out;
}

inline constexpr auto kIndexFormats = byType<5, 1>(kIndexTypes, false, 1);
inline constexpr auto kAttribFormats = join(byType<8, 4>(kAttribPlainTypes, false),
                                            byType<6, 4>(kAttribNormTypes, true));
inline constexpr auto kFogFormats = byType<2, 1>(kFogTypes, false, 1);
inline constexpr auto kEdgeFormats = byType<1, 1>(kEdgeTypes, false, 1);
inline constexpr auto kNormalFormats = join(byType<3, 1>(kNormalNormTypes, true, 3),
                                            byType<2, 1>(kFloatTypes, false, 3));
inline constexpr auto kColorFormats = join(threeAndFour(kColorNormTypes, true), threeAndFour(kFloatTypes, false));
inline constexpr auto kSecondaryFormats = join(byType<6, 1>(kColorNormTypes, true, 3),
                                               byType<2, 1>(kFloatTypes, false, 3));
inline constexpr auto kTexFormats = byType<4, 4>(kTexTypes, false);

}  // namespace zvcp

// Named slots.
enum ZVCurrentPointerSlot : uint16_t {
    ZV_CP_SLOT_INDEX_USED = 0,
    ZV_CP_SLOT_INDEX_1UB = 1,
    ZV_CP_SLOT_INDEX_1S = 2,
    ZV_CP_SLOT_INDEX_1I = 3,
    ZV_CP_SLOT_INDEX_1F = 4,
    ZV_CP_SLOT_INDEX_1D = 5,
    ZV_CP_SLOT_ATTRIB_USED = 6,     // + attribute
    ZV_CP_SLOT_ATTRIB_FIRST = 22,   // + 16 * format + attribute
    ZV_CP_SLOT_FOG_USED = 918,
    ZV_CP_SLOT_FOG_1F = 919,
    ZV_CP_SLOT_FOG_1D = 920,
    ZV_CP_SLOT_EDGEFLAG_USED = 921,
    ZV_CP_SLOT_EDGEFLAG = 922,
    ZV_CP_SLOT_NORMAL_USED = 923,
    ZV_CP_SLOT_NORMAL_3B = 924,
    ZV_CP_SLOT_NORMAL_3S = 925,
    ZV_CP_SLOT_NORMAL_3I = 926,
    ZV_CP_SLOT_NORMAL_3F = 927,
    ZV_CP_SLOT_NORMAL_3D = 928,
    ZV_CP_SLOT_COLOR_USED = 929,
    ZV_CP_SLOT_COLOR_3B = 930,
    ZV_CP_SLOT_COLOR_4B = 931,
    ZV_CP_SLOT_COLOR_3UB = 932,
    ZV_CP_SLOT_COLOR_4UB = 933,
    ZV_CP_SLOT_COLOR_3S = 934,
    ZV_CP_SLOT_COLOR_4S = 935,
    ZV_CP_SLOT_COLOR_3US = 936,
    ZV_CP_SLOT_COLOR_4US = 937,
    ZV_CP_SLOT_COLOR_3I = 938,
    ZV_CP_SLOT_COLOR_4I = 939,
    ZV_CP_SLOT_COLOR_3UI = 940,
    ZV_CP_SLOT_COLOR_4UI = 941,
    ZV_CP_SLOT_COLOR_3F = 942,
    ZV_CP_SLOT_COLOR_4F = 943,
    ZV_CP_SLOT_COLOR_3D = 944,
    ZV_CP_SLOT_COLOR_4D = 945,
    ZV_CP_SLOT_SECONDARY_USED = 946,
    ZV_CP_SLOT_SECONDARY_3B = 947,
    ZV_CP_SLOT_SECONDARY_3UB = 948,
    ZV_CP_SLOT_SECONDARY_3S = 949,
    ZV_CP_SLOT_SECONDARY_3US = 950,
    ZV_CP_SLOT_SECONDARY_3I = 951,
    ZV_CP_SLOT_SECONDARY_3UI = 952,
    ZV_CP_SLOT_SECONDARY_3F = 953,
    ZV_CP_SLOT_SECONDARY_3D = 954,
    ZV_CP_SLOT_TEX_USED = 955,      // + unit
    ZV_CP_SLOT_TEX_FIRST = 963,     // + 8 * format + unit
    ZV_CP_SLOT_UNUSED_FIRST = 1091,
    ZV_CP_SLOT_WRITTEN_MASK = 1098,
    ZV_CP_SLOT_RECOVER_MASK = 1099,
};

inline constexpr ZVPointerAttrib zvCurrentPointerAttribs[ZV_CP_KIND_COUNT] = {
    {ZV_CP_SLOT_INDEX_USED, ZV_CP_SLOT_INDEX_1UB, 1, zvcp::kIndexFormats.size(), zvcp::kIndexFormats.data()},
    {ZV_CP_SLOT_ATTRIB_USED, ZV_CP_SLOT_ATTRIB_FIRST, 16, zvcp::kAttribFormats.size(), zvcp::kAttribFormats.data()},
    {ZV_CP_SLOT_FOG_USED, ZV_CP_SLOT_FOG_1F, 1, zvcp::kFogFormats.size(), zvcp::kFogFormats.data()},
    {ZV_CP_SLOT_EDGEFLAG_USED, ZV_CP_SLOT_EDGEFLAG, 1, zvcp::kEdgeFormats.size(), zvcp::kEdgeFormats.data()},
    {ZV_CP_SLOT_NORMAL_USED, ZV_CP_SLOT_NORMAL_3B, 1, zvcp::kNormalFormats.size(), zvcp::kNormalFormats.data()},
    {ZV_CP_SLOT_COLOR_USED, ZV_CP_SLOT_COLOR_3B, 1, zvcp::kColorFormats.size(), zvcp::kColorFormats.data()},
    {ZV_CP_SLOT_SECONDARY_USED, ZV_CP_SLOT_SECONDARY_3B, 1, zvcp::kSecondaryFormats.size(),
     zvcp::kSecondaryFormats.data()},
    {ZV_CP_SLOT_TEX_USED, ZV_CP_SLOT_TEX_FIRST, 8, zvcp::kTexFormats.size(), zvcp::kTexFormats.data()},
};

// The slot of format `format` of member `member` of an attribute kind.
constexpr int zvCurrentPointerSlot(ZVPointerKind kind, int format, int member = 0)
{
    const ZVPointerAttrib &a = zvCurrentPointerAttribs[kind];
    return a.firstSlot + a.members * format + member;
}

// The used-pointer slot of member `member` of an attribute kind.
constexpr int zvCurrentUsedSlot(ZVPointerKind kind, int member = 0)
{
    return zvCurrentPointerAttribs[kind].usedSlot + member;
}

// The format index of a kind that matches type, count and normalisation, or
// -1 when the kind has no such format.
constexpr int zvCurrentPointerFormat(ZVPointerKind kind, ZVComponentType type, int count, bool normalized)
{
    const ZVPointerAttrib &a = zvCurrentPointerAttribs[kind];
    for (int v = 0; v < a.formatCount; v++)
        if (a.formats[v] == ZVPointerFormat{type, static_cast<uint8_t>(count), normalized})
            return v;
    return -1;
}

namespace zvcp {

// Every slot below the unused run belongs to exactly one used pointer or one
// format of one member, and no kind lists a format twice.
constexpr bool layoutCoversEachSlotOnce()
{
    for (int k = 0; k < ZV_CP_KIND_COUNT; k++) {
        const ZVPointerAttrib &a = zvCurrentPointerAttribs[k];
        for (int v = 0; v < a.formatCount; v++) {
            const ZVPointerFormat &f = a.formats[v];
            if (zvCurrentPointerFormat(static_cast<ZVPointerKind>(k), static_cast<ZVComponentType>(f.type), f.count,
                                       f.normalized) != v)
                return false;
        }
    }
    int owners[ZV_CP_SLOT_UNUSED_FIRST] = {};
    for (int k = 0; k < ZV_CP_KIND_COUNT; k++) {
        const ZVPointerAttrib &a = zvCurrentPointerAttribs[k];
        for (int m = 0; m < a.members; m++) {
            int used = zvCurrentUsedSlot(static_cast<ZVPointerKind>(k), m);
            if (used >= ZV_CP_SLOT_UNUSED_FIRST)
                return false;
            owners[used]++;
            for (int v = 0; v < a.formatCount; v++) {
                int s = zvCurrentPointerSlot(static_cast<ZVPointerKind>(k), v, m);
                if (s >= ZV_CP_SLOT_UNUSED_FIRST)
                    return false;
                owners[s]++;
            }
        }
    }
    for (int owner : owners)
        if (owner != 1)
            return false;
    return true;
}

}  // namespace zvcp

static_assert(zvcp::layoutCoversEachSlotOnce(), "slots 0 to 1090 each belong to one attribute word");

// First and last slots of every attribute.
static_assert(zvCurrentUsedSlot(ZV_CP_INDEX) == 0 && zvCurrentPointerSlot(ZV_CP_INDEX, 0) == 1 &&
              zvCurrentPointerSlot(ZV_CP_INDEX, 4) == 5);
static_assert(zvCurrentUsedSlot(ZV_CP_ATTRIB, 0) == 6 && zvCurrentUsedSlot(ZV_CP_ATTRIB, 15) == 21);
static_assert(zvCurrentPointerSlot(ZV_CP_ATTRIB, 0, 0) == 22 && zvCurrentPointerSlot(ZV_CP_ATTRIB, 55, 15) == 917);
static_assert(zvCurrentUsedSlot(ZV_CP_FOG) == 918 && zvCurrentPointerSlot(ZV_CP_FOG, 1) == 920);
static_assert(zvCurrentUsedSlot(ZV_CP_EDGEFLAG) == 921 && zvCurrentPointerSlot(ZV_CP_EDGEFLAG, 0) == 922);
static_assert(zvCurrentUsedSlot(ZV_CP_NORMAL) == 923 && zvCurrentPointerSlot(ZV_CP_NORMAL, 4) == 928);
static_assert(zvCurrentUsedSlot(ZV_CP_COLOR) == 929 && zvCurrentPointerSlot(ZV_CP_COLOR, 15) == 945);
static_assert(zvCurrentUsedSlot(ZV_CP_SECONDARY) == 946 && zvCurrentPointerSlot(ZV_CP_SECONDARY, 7) == 954);
static_assert(zvCurrentUsedSlot(ZV_CP_TEXCOORD, 0) == 955 && zvCurrentUsedSlot(ZV_CP_TEXCOORD, 7) == 962);
static_assert(zvCurrentPointerSlot(ZV_CP_TEXCOORD, 0, 0) == 963 && zvCurrentPointerSlot(ZV_CP_TEXCOORD, 15, 7) == 1090);

// Every named format slot is the format it names.
#define ZV_CP_CHECK(slot, kind, type, count, norm)                                   \
    static_assert(zvCurrentPointerFormat(kind, type, count, norm) >= 0 &&            \
                      zvCurrentPointerSlot(kind, zvCurrentPointerFormat(kind, type, count, norm)) == (slot), \
                  #slot)
ZV_CP_CHECK(ZV_CP_SLOT_INDEX_1UB, ZV_CP_INDEX, ZV_COMP_UBYTE, 1, false);
ZV_CP_CHECK(ZV_CP_SLOT_INDEX_1S, ZV_CP_INDEX, ZV_COMP_SHORT, 1, false);
ZV_CP_CHECK(ZV_CP_SLOT_INDEX_1I, ZV_CP_INDEX, ZV_COMP_INT, 1, false);
ZV_CP_CHECK(ZV_CP_SLOT_INDEX_1F, ZV_CP_INDEX, ZV_COMP_FLOAT, 1, false);
ZV_CP_CHECK(ZV_CP_SLOT_INDEX_1D, ZV_CP_INDEX, ZV_COMP_DOUBLE, 1, false);
ZV_CP_CHECK(ZV_CP_SLOT_FOG_1F, ZV_CP_FOG, ZV_COMP_FLOAT, 1, false);
ZV_CP_CHECK(ZV_CP_SLOT_FOG_1D, ZV_CP_FOG, ZV_COMP_DOUBLE, 1, false);
ZV_CP_CHECK(ZV_CP_SLOT_EDGEFLAG, ZV_CP_EDGEFLAG, ZV_COMP_UBYTE, 1, false);
ZV_CP_CHECK(ZV_CP_SLOT_NORMAL_3B, ZV_CP_NORMAL, ZV_COMP_BYTE, 3, true);
ZV_CP_CHECK(ZV_CP_SLOT_NORMAL_3S, ZV_CP_NORMAL, ZV_COMP_SHORT, 3, true);
ZV_CP_CHECK(ZV_CP_SLOT_NORMAL_3I, ZV_CP_NORMAL, ZV_COMP_INT, 3, true);
ZV_CP_CHECK(ZV_CP_SLOT_NORMAL_3F, ZV_CP_NORMAL, ZV_COMP_FLOAT, 3, false);
ZV_CP_CHECK(ZV_CP_SLOT_NORMAL_3D, ZV_CP_NORMAL, ZV_COMP_DOUBLE, 3, false);
ZV_CP_CHECK(ZV_CP_SLOT_COLOR_3B, ZV_CP_COLOR, ZV_COMP_BYTE, 3, true);
ZV_CP_CHECK(ZV_CP_SLOT_COLOR_4B, ZV_CP_COLOR, ZV_COMP_BYTE, 4, true);
ZV_CP_CHECK(ZV_CP_SLOT_COLOR_3UB, ZV_CP_COLOR, ZV_COMP_UBYTE, 3, true);
ZV_CP_CHECK(ZV_CP_SLOT_COLOR_4UB, ZV_CP_COLOR, ZV_COMP_UBYTE, 4, true);
ZV_CP_CHECK(ZV_CP_SLOT_COLOR_3S, ZV_CP_COLOR, ZV_COMP_SHORT, 3, true);
ZV_CP_CHECK(ZV_CP_SLOT_COLOR_4S, ZV_CP_COLOR, ZV_COMP_SHORT, 4, true);
ZV_CP_CHECK(ZV_CP_SLOT_COLOR_3US, ZV_CP_COLOR, ZV_COMP_USHORT, 3, true);
ZV_CP_CHECK(ZV_CP_SLOT_COLOR_4US, ZV_CP_COLOR, ZV_COMP_USHORT, 4, true);
ZV_CP_CHECK(ZV_CP_SLOT_COLOR_3I, ZV_CP_COLOR, ZV_COMP_INT, 3, true);
ZV_CP_CHECK(ZV_CP_SLOT_COLOR_4I, ZV_CP_COLOR, ZV_COMP_INT, 4, true);
ZV_CP_CHECK(ZV_CP_SLOT_COLOR_3UI, ZV_CP_COLOR, ZV_COMP_UINT, 3, true);
ZV_CP_CHECK(ZV_CP_SLOT_COLOR_4UI, ZV_CP_COLOR, ZV_COMP_UINT, 4, true);
ZV_CP_CHECK(ZV_CP_SLOT_COLOR_3F, ZV_CP_COLOR, ZV_COMP_FLOAT, 3, false);
ZV_CP_CHECK(ZV_CP_SLOT_COLOR_4F, ZV_CP_COLOR, ZV_COMP_FLOAT, 4, false);
ZV_CP_CHECK(ZV_CP_SLOT_COLOR_3D, ZV_CP_COLOR, ZV_COMP_DOUBLE, 3, false);
ZV_CP_CHECK(ZV_CP_SLOT_COLOR_4D, ZV_CP_COLOR, ZV_COMP_DOUBLE, 4, false);
ZV_CP_CHECK(ZV_CP_SLOT_SECONDARY_3B, ZV_CP_SECONDARY, ZV_COMP_BYTE, 3, true);
ZV_CP_CHECK(ZV_CP_SLOT_SECONDARY_3UB, ZV_CP_SECONDARY, ZV_COMP_UBYTE, 3, true);
ZV_CP_CHECK(ZV_CP_SLOT_SECONDARY_3S, ZV_CP_SECONDARY, ZV_COMP_SHORT, 3, true);
ZV_CP_CHECK(ZV_CP_SLOT_SECONDARY_3US, ZV_CP_SECONDARY, ZV_COMP_USHORT, 3, true);
ZV_CP_CHECK(ZV_CP_SLOT_SECONDARY_3I, ZV_CP_SECONDARY, ZV_COMP_INT, 3, true);
ZV_CP_CHECK(ZV_CP_SLOT_SECONDARY_3UI, ZV_CP_SECONDARY, ZV_COMP_UINT, 3, true);
ZV_CP_CHECK(ZV_CP_SLOT_SECONDARY_3F, ZV_CP_SECONDARY, ZV_COMP_FLOAT, 3, false);
ZV_CP_CHECK(ZV_CP_SLOT_SECONDARY_3D, ZV_CP_SECONDARY, ZV_COMP_DOUBLE, 3, false);
// Generic attribute formats: four per type (1 to 4 components), plain
// GLshort, GLfloat, GLdouble, GLbyte, GLint, GLubyte, GLuint, GLushort, then
// normalised GLubyte, GLushort, GLuint, GLbyte, GLshort, GLint.
ZV_CP_CHECK(22 + 16 * 0, ZV_CP_ATTRIB, ZV_COMP_SHORT, 1, false);
ZV_CP_CHECK(22 + 16 * 7, ZV_CP_ATTRIB, ZV_COMP_FLOAT, 4, false);
ZV_CP_CHECK(22 + 16 * 8, ZV_CP_ATTRIB, ZV_COMP_DOUBLE, 1, false);
ZV_CP_CHECK(22 + 16 * 12, ZV_CP_ATTRIB, ZV_COMP_BYTE, 1, false);
ZV_CP_CHECK(22 + 16 * 16, ZV_CP_ATTRIB, ZV_COMP_INT, 1, false);
ZV_CP_CHECK(22 + 16 * 20, ZV_CP_ATTRIB, ZV_COMP_UBYTE, 1, false);
ZV_CP_CHECK(22 + 16 * 24, ZV_CP_ATTRIB, ZV_COMP_UINT, 1, false);
ZV_CP_CHECK(22 + 16 * 31, ZV_CP_ATTRIB, ZV_COMP_USHORT, 4, false);
ZV_CP_CHECK(22 + 16 * 32, ZV_CP_ATTRIB, ZV_COMP_UBYTE, 1, true);
ZV_CP_CHECK(22 + 16 * 36, ZV_CP_ATTRIB, ZV_COMP_USHORT, 1, true);
ZV_CP_CHECK(22 + 16 * 40, ZV_CP_ATTRIB, ZV_COMP_UINT, 1, true);
ZV_CP_CHECK(22 + 16 * 44, ZV_CP_ATTRIB, ZV_COMP_BYTE, 1, true);
ZV_CP_CHECK(22 + 16 * 48, ZV_CP_ATTRIB, ZV_COMP_SHORT, 1, true);
ZV_CP_CHECK(22 + 16 * 55, ZV_CP_ATTRIB, ZV_COMP_INT, 4, true);
// Texture coordinate formats: GLshort, GLint, GLfloat, GLdouble with 1 to 4
// components.
ZV_CP_CHECK(963 + 8 * 0, ZV_CP_TEXCOORD, ZV_COMP_SHORT, 1, false);
ZV_CP_CHECK(963 + 8 * 4, ZV_CP_TEXCOORD, ZV_COMP_INT, 1, false);
ZV_CP_CHECK(963 + 8 * 11, ZV_CP_TEXCOORD, ZV_COMP_FLOAT, 4, false);
ZV_CP_CHECK(963 + 8 * 15, ZV_CP_TEXCOORD, ZV_COMP_DOUBLE, 4, false);
#undef ZV_CP_CHECK
