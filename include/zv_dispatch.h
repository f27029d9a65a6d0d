// The dispatch table shared with the framework's loader and every other
// stage: 706 function-pointer slots in the order of ZV_DISPATCH_LIST, then
// the copy bookkeeping.  The layout is part of the binary interface.
#pragma once

#include "zv_common.h"
#include "zv_dispatch_list.h"

struct ZVDispatchTable;

// One node of a table's copy list: a table that was filled from this one.
struct ZVCopyListNode {
    struct ZVDispatchTable *copy;
    ZVCopyListNode *next;
};

struct ZVDispatchTable {
#define ZV_DISPATCH_MEMBER(ret, name, params) ret(ZVAPIENTRY *name) params;
    ZV_DISPATCH_LIST(ZV_DISPATCH_MEMBER)
#undef ZV_DISPATCH_MEMBER
    ZVCopyListNode *copies;      // tables filled from this one
    ZVDispatchTable *copySource; // first table of the chain this was filled from
    void *reserved[2];
};

// Slot numbers, ZV_SLOT_<Name>.
enum ZVSlot : int {
#define ZV_DISPATCH_SLOT(ret, name, params) ZV_SLOT_##name,
    ZV_DISPATCH_LIST(ZV_DISPATCH_SLOT)
#undef ZV_DISPATCH_SLOT
    ZV_SLOT_COUNT
};

// The function type of every slot, ZVProc_<Name>.
#define ZV_DISPATCH_PROC(ret, name, params) using ZVProc_##name = decltype(ZVDispatchTable::name);
ZV_DISPATCH_LIST(ZV_DISPATCH_PROC)
#undef ZV_DISPATCH_PROC

// Name of a slot, or null outside 0..ZV_SLOT_COUNT-1.
const char *zvDispatchSlotName(int slot);
// Slot of an entry-point name (without "gl"), or -1 when there is none.
int zvDispatchSlotByName(const char *name);

// The slots seen as one array of ZV_SLOT_COUNT generic function pointers.
// Every slot is a pointer-sized member and the slots are contiguous from
// the start of the table (checked below), so copying or filling a table
// slot by slot can go through this array.
inline void (**zvDispatchSlots(ZVDispatchTable *t))(void) {
    return reinterpret_cast<void (**)(void)>(t);
}
inline void (*const *zvDispatchSlots(const ZVDispatchTable *t))(void) {
    return reinterpret_cast<void (*const *)(void)>(t);
}

// ---- Layout checks ---------------------------------------------------------

static_assert(ZV_SLOT_COUNT == 706);

#define ZV_DISPATCH_CHECK_SLOT(ret, name, params)                                  \
    static_assert(sizeof(ZVDispatchTable::name) == sizeof(void (*)(void)));        \
    static_assert(offsetof(ZVDispatchTable, name) == ZV_SLOT_##name * sizeof(void *));
ZV_DISPATCH_LIST(ZV_DISPATCH_CHECK_SLOT)
#undef ZV_DISPATCH_CHECK_SLOT

static_assert(offsetof(ZVDispatchTable, copies) == 706 * sizeof(void *));
static_assert(offsetof(ZVDispatchTable, copySource) == 707 * sizeof(void *));
static_assert(offsetof(ZVDispatchTable, reserved) == 708 * sizeof(void *));
static_assert(sizeof(ZVDispatchTable) == 710 * sizeof(void *));
static_assert(sizeof(ZVCopyListNode) == 2 * sizeof(void *));

// In bytes, at each width: 32-bit words on the 32-bit platforms (the
// loader's own), 64-bit words elsewhere.
#if UINTPTR_MAX == 0xffffffffu
static_assert(sizeof(void (*)(void)) == 4 && sizeof(void *) == 4);
static_assert(offsetof(ZVDispatchTable, AlphaFunc) == 12);
static_assert(offsetof(ZVDispatchTable, OrvxAttachThread) == 2352);
static_assert(offsetof(ZVDispatchTable, copies) == 2824);
static_assert(offsetof(ZVDispatchTable, copySource) == 2828);
static_assert(offsetof(ZVDispatchTable, reserved) == 2832);
static_assert(sizeof(ZVDispatchTable) == 2840);
static_assert(sizeof(ZVCopyListNode) == 8);
#else
static_assert(offsetof(ZVDispatchTable, copies) == 5648);
static_assert(sizeof(ZVDispatchTable) == 5680);
static_assert(sizeof(ZVCopyListNode) == 16);
#endif

// Slots that other stages rely on: they must keep these positions.
#define ZV_PIN(name, slot)                \
    static_assert(ZV_SLOT_##name == slot); \
    static_assert(offsetof(ZVDispatchTable, name) == (slot) * sizeof(void *));
ZV_PIN(AlphaFunc, 3)
ZV_PIN(ArrayElement, 6)
ZV_PIN(Begin, 11)
ZV_PIN(BindBufferARB, 14)
ZV_PIN(BufferDataARB, 28)
ZV_PIN(BufferSubDataARB, 29)
ZV_PIN(ClientActiveTextureARB, 42)
ZV_PIN(Color3bv, 45)
ZV_PIN(Color3dv, 47)
ZV_PIN(Color3fv, 49)
ZV_PIN(Color3iv, 51)
ZV_PIN(Color3sv, 53)
ZV_PIN(Color3ubv, 55)
ZV_PIN(Color3uiv, 57)
ZV_PIN(Color3usv, 59)
ZV_PIN(Color4bv, 61)
ZV_PIN(Color4dv, 63)
ZV_PIN(Color4fv, 65)
ZV_PIN(Color4iv, 67)
ZV_PIN(Color4sv, 69)
ZV_PIN(Color4ubv, 71)
ZV_PIN(Color4uiv, 73)
ZV_PIN(Color4usv, 75)
ZV_PIN(ColorPointer, 78)
ZV_PIN(CreateContext, 99)
ZV_PIN(DeleteBuffersARB, 103)
ZV_PIN(DestroyContext, 117)
ZV_PIN(Disable, 119)
ZV_PIN(DisableClientState, 120)
ZV_PIN(DrawArrays, 122)
ZV_PIN(DrawElements, 125)
ZV_PIN(EdgeFlagPointer, 129)
ZV_PIN(EdgeFlagv, 130)
ZV_PIN(Enable, 131)
ZV_PIN(EnableClientState, 132)
ZV_PIN(End, 134)
ZV_PIN(FogCoordPointerEXT, 156)
ZV_PIN(FogCoordfEXT, 159)
ZV_PIN(GenBuffersARB, 171)
ZV_PIN(IndexPointer, 270)
ZV_PIN(Indexdv, 272)
ZV_PIN(Indexfv, 274)
ZV_PIN(Indexiv, 276)
ZV_PIN(Indexsv, 278)
ZV_PIN(IsBufferARB, 283)
ZV_PIN(MakeCurrent, 315)
ZV_PIN(MultiTexCoord1dvARB, 337)
ZV_PIN(MultiTexCoord1fvARB, 339)
ZV_PIN(MultiTexCoord1ivARB, 341)
ZV_PIN(MultiTexCoord1svARB, 343)
ZV_PIN(MultiTexCoord2dvARB, 345)
ZV_PIN(MultiTexCoord2fvARB, 347)
ZV_PIN(MultiTexCoord2ivARB, 349)
ZV_PIN(MultiTexCoord2svARB, 351)
ZV_PIN(MultiTexCoord3dvARB, 353)
ZV_PIN(MultiTexCoord3fvARB, 355)
ZV_PIN(MultiTexCoord3ivARB, 357)
ZV_PIN(MultiTexCoord3svARB, 359)
ZV_PIN(MultiTexCoord4dvARB, 361)
ZV_PIN(MultiTexCoord4fvARB, 363)
ZV_PIN(MultiTexCoord4ivARB, 365)
ZV_PIN(MultiTexCoord4svARB, 367)
ZV_PIN(Normal3bv, 370)
ZV_PIN(Normal3dv, 372)
ZV_PIN(Normal3fv, 374)
ZV_PIN(Normal3iv, 376)
ZV_PIN(Normal3sv, 378)
ZV_PIN(NormalPointer, 379)
ZV_PIN(PopClientAttrib, 399)
ZV_PIN(PushClientAttrib, 423)
ZV_PIN(SecondaryColor3bvEXT, 470)
ZV_PIN(SecondaryColor3dvEXT, 472)
ZV_PIN(SecondaryColor3fvEXT, 474)
ZV_PIN(SecondaryColor3ivEXT, 476)
ZV_PIN(SecondaryColor3svEXT, 478)
ZV_PIN(SecondaryColor3ubvEXT, 480)
ZV_PIN(SecondaryColor3uivEXT, 482)
ZV_PIN(SecondaryColor3usvEXT, 484)
ZV_PIN(SecondaryColorPointerEXT, 485)
ZV_PIN(TexCoordPointer, 535)
ZV_PIN(UnmapBufferARB, 586)
ZV_PIN(UseProgram, 587)
ZV_PIN(OrvxAttachThread, 588)
ZV_PIN(OrvxDetachThread, 595)
ZV_PIN(Vertex2dv, 605)
ZV_PIN(Vertex2fv, 607)
ZV_PIN(Vertex2iv, 609)
ZV_PIN(Vertex2sv, 611)
ZV_PIN(Vertex3dv, 613)
ZV_PIN(Vertex3fv, 615)
ZV_PIN(Vertex3iv, 617)
ZV_PIN(Vertex3sv, 619)
ZV_PIN(Vertex4dv, 621)
ZV_PIN(Vertex4fv, 623)
ZV_PIN(Vertex4iv, 625)
ZV_PIN(Vertex4sv, 627)
ZV_PIN(VertexAttrib1dvARB, 630)
ZV_PIN(VertexAttrib1fARB, 631)
ZV_PIN(VertexAttrib1fvARB, 632)
ZV_PIN(VertexAttrib1svARB, 634)
ZV_PIN(VertexAttrib2dvARB, 636)
ZV_PIN(VertexAttrib2fARB, 637)
ZV_PIN(VertexAttrib2fvARB, 638)
ZV_PIN(VertexAttrib2svARB, 640)
ZV_PIN(VertexAttrib3dvARB, 642)
ZV_PIN(VertexAttrib3fARB, 643)
ZV_PIN(VertexAttrib3fvARB, 644)
ZV_PIN(VertexAttrib3svARB, 646)
ZV_PIN(VertexAttrib4dvARB, 656)
ZV_PIN(VertexAttrib4fARB, 657)
ZV_PIN(VertexAttrib4fvARB, 658)
ZV_PIN(VertexAttrib4svARB, 661)
ZV_PIN(VertexAttribPointerARB, 665)
ZV_PIN(VertexAttribPointerNV, 666)
ZV_PIN(VertexPointer, 680)
#undef ZV_PIN
