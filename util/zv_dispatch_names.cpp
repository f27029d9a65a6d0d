// Names of the dispatch slots and the lookup from a name to its slot, both
// expanded from ZV_DISPATCH_LIST.
#include "zv_dispatch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

constexpr std::array<std::string_view, ZV_SLOT_COUNT> kSlotNames = {
#define ZV_SLOT_NAME(ret, name, params) #name,
    ZV_DISPATCH_LIST(ZV_SLOT_NAME)
#undef ZV_SLOT_NAME
};

constexpr bool placedOutOfOrder(int slot) {
    return slot == ZV_SLOT_OrvxAttachThread || slot == ZV_SLOT_OrvxDetachThread;
}

// The slots ascend in byte order of their names, the two thread entry points
// apart.
constexpr bool slotsInByteOrder() {
    std::string_view prev;
    for (int slot = 0; slot < ZV_SLOT_COUNT; ++slot) {
        if (placedOutOfOrder(slot))
            continue;
        if (!prev.empty() && !(prev < kSlotNames[slot]))
            return false;
        prev = kSlotNames[slot];
    }
    return true;
}
static_assert(slotsInByteOrder());

// Slot numbers sorted by name, for the binary search of the lookup.
constexpr std::array<short, ZV_SLOT_COUNT> kSlotsByName = [] {
    std::array<short, ZV_SLOT_COUNT> slots{};
    for (int i = 0; i < ZV_SLOT_COUNT; ++i)
        slots[i] = static_cast<short>(i);
    std::sort(slots.begin(), slots.end(),
              [](short a, short b) { return kSlotNames[a] < kSlotNames[b]; });
    return slots;
}();

} // namespace

const char *zvDispatchSlotName(int slot) {
    if (slot < 0 || slot >= ZV_SLOT_COUNT)
        return nullptr;
    // Each view was made from a string literal, so it ends in a null.
    return kSlotNames[slot].data();
}

int zvDispatchSlotByName(const char *name) {
    if (!name)
        return -1;
    const std::string_view key(name, std::strlen(name));
    auto it = std::lower_bound(kSlotsByName.begin(), kSlotsByName.end(), key,
                               [](short slot, std::string_view k) { return kSlotNames[slot] < k; });
    if (it == kSlotsByName.end() || kSlotNames[*it] != key)
        return -1;
    return *it;
}
