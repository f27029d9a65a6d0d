// Hash tables keyed by GL names. Values live in an unordered map; the names
// in use are kept as a sorted set of disjoint, non-adjacent closed ranges,
// so that a run of free names is found by walking ranges, not names.
#include "zv_util.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

// Maps GL names to caller-owned pointers and hands out free names. Two records share the table:
// one holds the stored pointers, the other the names taken, with or without a pointer. Adding a
// key updates both, while the two allocating calls only reserve names, so a reserved name looks up
// as null and is skipped by a walk until a pointer is added. Deletion clears both records before
// the removed pointers reach the callback. Nothing here locks, so threads that share a table must
// take turns.
struct ZVHashTable {
    std::unordered_map<GLuint, void *> values;
    std::map<GLuint, GLuint> used;  // first key -> last key of each used range
};

namespace {

// Kept in 64 bits so that sums such as key + count can pass the largest name and be compared with
// it instead of wrapping to small names.
constexpr uint64_t kMaxKey = std::numeric_limits<GLuint>::max();

bool keyUsed(const ZVHashTable *table, GLuint key)
{
    // The ranges are disjoint, so only the last one starting at or before key can contain it.
    auto it = table->used.upper_bound(key);
    if (it == table->used.begin())
        return false;
    return std::prev(it)->second >= key;
}

// Adds [first, last] to the used set, merging touching ranges.
void markUsed(ZVHashTable *table, GLuint first, GLuint last)
{
    auto &used = table->used;
    // With {1-3, 5-6} in use, adding 4 first joins 1-3 to give 1-4, then takes in 5-6 because 5 <=
    // 4 + 1, leaving the single range 1-6. The 64-bit ends keep the + 1 from wrapping at the
    // largest name.
    uint64_t lo = first, hi = last;
    auto it = used.upper_bound(first);
    if (it != used.begin()) {
        auto prev = std::prev(it);
        if (uint64_t(prev->second) + 1 >= lo) {
            lo = prev->first;
            hi = std::max<uint64_t>(hi, prev->second);
            it = used.erase(prev);
        }
    }
    while (it != used.end() && uint64_t(it->first) <= hi + 1) {
        hi = std::max<uint64_t>(hi, it->second);
        it = used.erase(it);
    }
    used.emplace(GLuint(lo), GLuint(hi));
}

// Removes [first, last] from the used set, splitting ranges that straddle it.
void markFree(ZVHashTable *table, GLuint first, GLuint last)
{
    auto &used = table->used;
    auto it = used.upper_bound(first);
    if (it != used.begin()) {
        auto prev = std::prev(it);
        if (prev->second >= first) {
            GLuint lo = prev->first, hi = prev->second;
            used.erase(prev);
            // Freeing 4-6 out of 1-10 leaves 1-3 and 7-10. The two tests also keep first - 1 and
            // last + 1 from wrapping at either end of the name space.
            if (lo < first)
                used.emplace(lo, first - 1);
            if (hi > last) {
                used.emplace(last + 1, hi);
                return;
            }
        }
    }
    // What remains are ranges starting inside [first, last]; one that reaches beyond last keeps
    // its tail, and nothing after it can overlap.
    it = used.lower_bound(first);
    while (it != used.end() && it->first <= last) {
        GLuint hi = it->second;
        it = used.erase(it);
        if (hi > last) {
            used.emplace(last + 1, hi);
            return;
        }
    }
}

void passToCallback(const std::vector<void *> &removed, ZVHashDeleteFunc deleteFunc)
{
    if (!deleteFunc)
        return;
    for (void *data : removed)
        if (data)
            deleteFunc(data);
}

} // namespace

ZVHashTable *zvAllocHashtable(void)
{
    zvMemCountBytes(sizeof(ZVHashTable));
    return new (std::nothrow) ZVHashTable();
}

void zvFreeHashtable(ZVHashTable *table, ZVHashDeleteFunc deleteFunc)
{
    if (!table)
        return;
    // The table stays valid (and empty) while the callbacks run.
    std::vector<void *> removed;
    removed.reserve(table->values.size());
    for (auto &entry : table->values)
        removed.push_back(entry.second);
    table->values.clear();
    table->used.clear();
    passToCallback(removed, deleteFunc);
    delete table;
}

// An existing pointer under the key is replaced and not passed to any callback. A null pointer
// still marks the key used, though a search cannot tell it from an absent one.
void zvHashtableAdd(ZVHashTable *table, GLuint key, void *data)
{
    if (!table)
        return;
    table->values[key] = data;
    markUsed(table, key, key);
}

void *zvHashtableSearch(const ZVHashTable *table, GLuint key)
{
    if (!table)
        return nullptr;
    auto it = table->values.find(key);
    return it == table->values.end() ? nullptr : it->second;
}

void zvHashtableDelete(ZVHashTable *table, GLuint key, ZVHashDeleteFunc deleteFunc)
{
    zvHashtableDeleteBlock(table, key, 1, deleteFunc);
}

void zvHashtableDeleteBlock(ZVHashTable *table, GLuint firstKey, GLsizei count,
                            ZVHashDeleteFunc deleteFunc)
{
    if (!table || count <= 0)
        return;
    // A block running past the largest name is cut off there: 4294967290 with a count of 10 ends
    // at 4294967295.
    GLuint lastKey = GLuint(std::min<uint64_t>(uint64_t(firstKey) + uint64_t(count) - 1, kMaxKey));
    std::vector<void *> removed;
    if (uint64_t(count) <= table->values.size()) {
        for (uint64_t key = firstKey; key <= lastKey; ++key) {
            auto it = table->values.find(GLuint(key));
            if (it != table->values.end()) {
                removed.push_back(it->second);
                table->values.erase(it);
            }
        }
    } else {
        // A wide range over a small table: scan the entries instead.
        for (auto it = table->values.begin(); it != table->values.end();) {
            if (it->first >= firstKey && it->first <= lastKey) {
                removed.push_back(it->second);
                it = table->values.erase(it);
            } else {
                ++it;
            }
        }
    }
    markFree(table, firstKey, lastKey);
    passToCallback(removed, deleteFunc);
}

void zvHashtableWalk(ZVHashTable *table, ZVHashWalkFunc walkFunc, void *arg)
{
    if (!table || !walkFunc)
        return;
    // Walk a snapshot of the keys so that the callback may change the table.
    std::vector<GLuint> keys;
    keys.reserve(table->values.size());
    for (auto &entry : table->values)
        keys.push_back(entry.first);
    for (GLuint key : keys) {
        // An earlier callback may have deleted this key or replaced its pointer, so it is looked
        // up afresh; keys added during the walk are not visited.
        auto it = table->values.find(key);
        if (it != table->values.end())
            walkFunc(key, it->second, arg);
    }
}

// First fit for count consecutive names, starting at 1 so that 0 can mean failure. With 1-3, 5-6
// and 9 in use, a request for 2 returns 7, and a request for 3 returns 10.
GLuint zvHashtableAllocKeys(ZVHashTable *table, GLsizei count)
{
    if (!table || count <= 0)
        return 0;
    const uint64_t need = uint64_t(count);
    uint64_t candidate = 1;
    for (auto &range : table->used) {
        if (range.second < candidate)
            continue;
        if (range.first > candidate && range.first - candidate >= need)
            break;
        // The gap before this range is missing or too small, so the next possible start lies just
        // after it.
        candidate = uint64_t(range.second) + 1;
    }
    // If the last range ends at the largest name, candidate is already one past it, which only the
    // 64-bit type can hold.
    if (candidate + need - 1 > kMaxKey)
        return 0;
    markUsed(table, GLuint(candidate), GLuint(candidate + need - 1));
    return GLuint(candidate);
}

// Claims one given name; GL_FALSE means it was already taken, or there is no table.
GLboolean zvHashtableAllocRegisterKey(ZVHashTable *table, GLuint key)
{
    if (!table || keyUsed(table, key))
        return GL_FALSE;
    markUsed(table, key, key);
    return GL_TRUE;
}

GLboolean zvHashtableIsKeyUsed(const ZVHashTable *table, GLuint key)
{
    return table && keyUsed(table, key) ? GL_TRUE : GL_FALSE;
}
