// The members of a group's diff and switch, described once per shape.
//
// A group lists its members in the order of its bit record. A member is one
// bit value of the group's bits and one or more items; an item compares some
// fields of the two group records, sends them through the diff dispatch
// table, and copies them (diff form) or refills the member's bits (switch
// form). The walker visits a member when its bit value holds a target bit,
// sends every item that differs, and clears the member for the target bits
// afterwards; the group's `dirty` is cleared by the group at the end.
//
// Shapes:
//   zvEnableItem<&State::flag, GL_CAP>()     Enable or Disable of one cap
//   zvValueItem<&State::a, &State::b>(send)  one call when any field differs
//   zvAlwaysItem<&State::a>(send)            sent whenever the member is
//                                            visited (unless both records
//                                            are the same), then copied
// Two members over the same fields (two bits that guard one call) mark the
// second with sharesPrevious.
// Indexed records (eight lights, six clip planes) are the same description
// walked once per index: the pass carries the index for the send functions.
#pragma once

#include "zv_state.h"

#include <cstring>
#include <span>
#include <type_traits>

// What one walk knows besides the two records: the contexts, the target
// bits and their complement, the form, and the index of an indexed record.
struct ZVDiffPass {
    ZVContext *fromCtx;
    ZVContext *toCtx;
    const uint32_t *targetBits;
    ZVbitvalue nonTargetBits;
    bool isSwitch;
    int index;
    // A context's own bit value holds its bits in one word: the walk then
    // tests and clears that word alone (targetOneWord), else whole values.
    bool targetOneWord;
    int targetWord;
    uint32_t targetMask;
};

inline void zvDiffPassInit(ZVDiffPass *p, bool isSwitch, const uint32_t *targetBits, ZVContext *from,
                           ZVContext *to)
{
    p->fromCtx = from;
    p->toCtx = to;
    p->targetBits = targetBits;
    zvBitsComplement(p->nonTargetBits, targetBits);
    p->isSwitch = isSwitch;
    p->index = 0;
    p->targetOneWord = zvBitsOneWord(targetBits, &p->targetWord, &p->targetMask);
}

// any(bits, target bits) and CLEARDIRTY(bits, non-target bits) of a pass.
inline bool zvDiffPassHolds(const ZVDiffPass &p, const uint32_t *bits)
{
    return p.targetOneWord ? (bits[p.targetWord] & p.targetMask) != 0 : zvBitsAny(bits, p.targetBits);
}

inline void zvDiffPassClear(const ZVDiffPass &p, uint32_t *bits)
{
    if (p.targetOneWord)
        bits[p.targetWord] &= ~p.targetMask;
    else
        zvBitsClearDirty(bits, p.nonTargetBits);
}

template <class S>
struct ZVDiffItem {
    bool (*differs)(const S &from, const S &to);
    void (*send)(const S &to, const ZVDiffPass &pass);
    void (*copy)(S &from, const S &to);
};

template <class S, class B>
struct ZVDiffMember {
    ZVbitvalue B::*bit;
    std::span<const ZVDiffItem<S>> items;
    // Diff form only: the member is left for a later diff (neither compared
    // nor cleared) while this says no.
    bool (*diffWhen)(const S &to, const ZVDiffPass &pass) = nullptr;
    // The member compares and sends the same fields as the member before
    // it: when that one was walked, this one is only cleared (so that a
    // switch, which copies nothing, does not send the same call twice).
    bool sharesPrevious = false;
};

// ---------------------------------------------------------------------------
// Field comparison and copy: floats and doubles compare unordered as different, arrays
// element by element, records of plain values byte by byte.

template <class T>
bool zvValuesDiffer(const T &a, const T &b)
{
    if constexpr (std::is_array_v<T>) {
        for (size_t i = 0; i < std::extent_v<T>; i++)
            if (zvValuesDiffer(a[i], b[i]))
                return true;
        return false;
    } else if constexpr (std::is_same_v<T, GLfloat>) {
        return zvStateFloatsDiffer(a, b);
    } else if constexpr (std::is_floating_point_v<T>) {
        return !(a == b);  // doubles (the depth range) at their own precision
    } else if constexpr (std::is_class_v<T>) {
        static_assert(std::is_trivially_copyable_v<T>, "records compared byte by byte hold plain values");
        return std::memcmp(&a, &b, sizeof(T)) != 0;
    } else {
        return a != b;
    }
}

template <class T>
void zvValuesCopy(T &a, const T &b)
{
    if constexpr (std::is_array_v<T>) {
        for (size_t i = 0; i < std::extent_v<T>; i++)
            zvValuesCopy(a[i], b[i]);
    } else {
        a = b;
    }
}

template <auto F>
struct ZVFieldOf;
template <class S, class T, T S::*F>
struct ZVFieldOf<F> {
    using State = S;
};

template <auto F, auto... More>
struct ZVFirstField {
    using State = typename ZVFieldOf<F>::State;
};

// The group record that the fields of a pack belong to.
template <auto... F>
using ZVStateOf = typename ZVFirstField<F...>::State;

template <auto... F>
bool zvFieldsDiffer(const ZVStateOf<F...> &a, const ZVStateOf<F...> &b)
{
    return (zvValuesDiffer(a.*F, b.*F) || ...);
}

template <auto... F>
void zvFieldsCopy(ZVStateOf<F...> &a, const ZVStateOf<F...> &b)
{
    (zvValuesCopy(a.*F, b.*F), ...);
}

template <class S>
bool zvRecordsDistinct(const S &a, const S &b)
{
    return &a != &b;
}

template <auto F, GLenum Cap>
void zvEnableSend(const ZVStateOf<F> &to, const ZVDiffPass &)
{
    zvStateDiffSetEnable(Cap, to.*F);
}

template <auto F, GLenum Cap>
constexpr ZVDiffItem<ZVStateOf<F>> zvEnableItem()
{
    return {&zvFieldsDiffer<F>, &zvEnableSend<F, Cap>, &zvFieldsCopy<F>};
}

template <auto... F>
constexpr ZVDiffItem<ZVStateOf<F...>> zvValueItem(void (*send)(const ZVStateOf<F...> &, const ZVDiffPass &))
{
    return {&zvFieldsDiffer<F...>, send, &zvFieldsCopy<F...>};
}

template <auto... F>
constexpr ZVDiffItem<ZVStateOf<F...>> zvAlwaysItem(void (*send)(const ZVStateOf<F...> &, const ZVDiffPass &))
{
    return {&zvRecordsDistinct<ZVStateOf<F...>>, send, &zvFieldsCopy<F...>};
}

// ---------------------------------------------------------------------------
// The walk.

// One member's visit, given its bit value: skipped unless the value holds
// a target bit (or, in the diff form, while diffWhen says no); otherwise
// every item that differs is sent, then copied (diff) or the member,
// `groupDirty` and `outerDirty` refilled (switch), and the member is
// cleared for the target bits. A `covered` member (one whose call the
// previous member's visit already made) is only cleared. Answers whether
// the member was visited.
template <class S>
bool zvDiffMemberVisit(uint32_t *memberBits, std::span<const ZVDiffItem<S>> items,
                       bool (*diffWhen)(const S &to, const ZVDiffPass &pass), uint32_t *groupDirty, S &from,
                       const S &to, const ZVDiffPass &pass, uint32_t *outerDirty = nullptr, bool covered = false)
{
    if (!zvDiffPassHolds(pass, memberBits))
        return false;
    if (!pass.isSwitch && diffWhen && !diffWhen(to, pass))
        return false;
    for (const ZVDiffItem<S> &item : items) {
        if (covered)
            break;
        if (item.differs && !item.differs(from, to))
            continue;
        item.send(to, pass);
        if (pass.isSwitch) {
            zvStateSwitchRefill(memberBits, groupDirty);
            if (outerDirty)
                zvBitsFill(outerDirty);
        } else if (item.copy)
            item.copy(from, to);
    }
    zvDiffPassClear(pass, memberBits);
    return true;
}

// Visits the members in order against one pair of records and one bit
// record; `groupDirty` (and `outerDirty`, the group's own when the records
// are indexed ones) is refilled with a member after a switch's call.
template <class S, class B>
void zvDiffMembers(std::span<const ZVDiffMember<S, B>> members, B &bits, uint32_t *groupDirty, S &from,
                   const S &to, const ZVDiffPass &pass, uint32_t *outerDirty = nullptr)
{
    bool previousVisited = false;
    for (const ZVDiffMember<S, B> &m : members) {
        const bool covered = m.sharesPrevious && previousVisited;
        previousVisited =
            zvDiffMemberVisit(bits.*(m.bit), m.items, m.diffWhen, groupDirty, from, to, pass, outerDirty, covered);
    }
}

// Members whose bit values are arrays of the bit record, one per index
// (nine evaluator targets, eight combiner stages): the walk at pass.index
// takes that index's bit value. S is then usually a small view of the
// index's fields in the group record (references into it), built by the
// group for each index.
template <class S, class B, size_t N>
struct ZVDiffIndexedMember {
    ZVbitvalue (B::*bit)[N];
    std::span<const ZVDiffItem<S>> items;
    bool (*diffWhen)(const S &to, const ZVDiffPass &pass) = nullptr;
};

template <class S, class B, size_t N>
void zvDiffIndexedMembers(std::span<const ZVDiffIndexedMember<S, B, N>> members, B &bits, uint32_t *groupDirty,
                          S &from, const S &to, const ZVDiffPass &pass)
{
    for (const ZVDiffIndexedMember<S, B, N> &m : members)
        zvDiffMemberVisit((bits.*(m.bit))[pass.index], m.items, m.diffWhen, groupDirty, from, to, pass);
}

// An indexed record (a light, a clip plane): `count` pairs of records, each
// with its own bit record whose `dirty` says whether the index is visited at
// all. Each visited index is walked with the pass carrying its index; a
// switch's call refills the member, the index's `dirty` and the group's;
// the index's `dirty` is cleared for the target bits after its walk.
template <class S, class B>
void zvDiffIndexed(std::span<const ZVDiffMember<S, B>> members, B *bits, uint32_t *groupDirty, S *from,
                   const S *to, int count, ZVDiffPass &pass)
{
    for (int i = 0; i < count; i++) {
        if (!zvDiffPassHolds(pass, bits[i].dirty))
            continue;
        pass.index = i;
        zvDiffMembers(members, bits[i], bits[i].dirty, from[i], to[i], pass, groupDirty);
        zvDiffPassClear(pass, bits[i].dirty);
    }
    pass.index = 0;
}

// A whole group whose members are all described: the walk over the group's
// record of the two contexts, then the group's `dirty` cleared.
template <class S, class B>
void zvDiffGroup(std::span<const ZVDiffMember<S, B>> members, S ZVContext::*group, B *bits, bool isSwitch,
                 const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    ZVDiffPass pass;
    zvDiffPassInit(&pass, isSwitch, targetBits, fromCtx, toCtx);
    zvDiffMembers(members, *bits, bits->dirty, fromCtx->*group, toCtx->*group, pass);
    zvDiffPassClear(pass, bits->dirty);
}
