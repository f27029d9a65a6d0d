/*
 * Checks the slot numbering of the dispatch table: names ascend by byte value apart from two
 * thread entry points, name and slot lookups invert each other, and unknown input gives -1 or
 * null. The last test writes through the slot array and reads the table's named fields back.
 */
#include "zv_dispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

bool placedThreadSlot(int slot) {
    return slot == ZV_SLOT_OrvxAttachThread || slot == ZV_SLOT_OrvxDetachThread;
}

TEST(DispatchList, SlotsAscendInByteOrderExceptTheThreadEntryPoints) {
    EXPECT_STREQ(zvDispatchSlotName(588), "OrvxAttachThread");
    EXPECT_STREQ(zvDispatchSlotName(595), "OrvxDetachThread");
    const char *prev = nullptr;
    for (int slot = 0; slot < ZV_SLOT_COUNT; ++slot) {
        // Skipping leaves prev alone, so the names on either side of a thread slot are still
        // compared with each other.
        if (placedThreadSlot(slot))
            continue;
        const char *name = zvDispatchSlotName(slot);
        ASSERT_NE(name, nullptr) << slot;
        if (prev) {
            // Strictly less, so a duplicate name fails as well as a misplaced one.
            EXPECT_LT(std::strcmp(prev, name), 0) << prev << " before " << name << " at " << slot;
        }
        prev = name;
    }
    // Upper case and digits sort before lower case.
    EXPECT_LT(zvDispatchSlotByName("Color4usv"), zvDispatchSlotByName("ColorMask"));
    EXPECT_LT(zvDispatchSlotByName("VertexAttrib4NbvARB"), zvDispatchSlotByName("VertexAttrib4bvARB"));
}

TEST(DispatchList, EveryNameMapsToItsSlotAndBack) {
    for (int slot = 0; slot < ZV_SLOT_COUNT; ++slot) {
        const char *name = zvDispatchSlotName(slot);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(zvDispatchSlotByName(name), slot) << name;
        // A copy of the name, not the table's own pointer, is looked up too.
        EXPECT_EQ(zvDispatchSlotByName(std::string(name).c_str()), slot) << name;
    }
    EXPECT_EQ(zvDispatchSlotByName("Accum"), 0);
    EXPECT_EQ(zvDispatchSlotByName("ZevraParametervZV"), ZV_SLOT_COUNT - 1);
    EXPECT_EQ(zvDispatchSlotByName("OrvxDetachThread"), 595);
}

TEST(DispatchList, UnknownNamesAndSlots) {
    // Near misses in length, case and prefix, plus both ends of the order: "A" sorts before slot
    // 0's "Accum", "zzz" after the last slot's "ZevraParametervZV".
    for (const char *name : {"", "glBegin", "begin", "Begi", "Beginx", "BEGIN", "Begin ",
                             "OrvxAttachThreadX", "Orvx", "A", "zzz", "VertexAttrib4fvNV"})
        EXPECT_EQ(zvDispatchSlotByName(name), -1) << '"' << name << '"';
    EXPECT_EQ(zvDispatchSlotByName(nullptr), -1);
    EXPECT_EQ(zvDispatchSlotName(-1), nullptr);
    EXPECT_EQ(zvDispatchSlotName(ZV_SLOT_COUNT), nullptr);
}

TEST(DispatchList, SlotArrayIsTheTable) {
    ZVDispatchTable t{};
    // Any non-null function address will do; fn is only stored and compared, never called.
    auto fn = reinterpret_cast<void (*)(void)>(&zvDispatchSlotName);
    zvDispatchSlots(&t)[ZV_SLOT_VertexPointer] = fn;
    EXPECT_EQ(reinterpret_cast<void (*)(void)>(t.VertexPointer), fn);
    EXPECT_EQ(t.copies, nullptr);
    zvDispatchSlots(&t)[ZV_SLOT_COUNT - 1] = fn;
    EXPECT_EQ(t.copies, nullptr); // the last slot is not the bookkeeping
}

} // namespace
