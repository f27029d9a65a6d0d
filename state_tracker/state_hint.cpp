// The hint group: the eight rendering hints.
//
// One table serves the setter, the query and the diff: a row is a hint
// target with its field, the extension it needs, its bit member and its
// diff item.
#include "state/zv_diff_members.h"

#include <array>
#include <utility>

// Keeps the hint modes of a context and supplies the rows from which differences between two
// contexts are sent through diff_api. Init fills the fields and marks them for the context; the
// setter and the query both find their row through findHint, so they accept the same targets. The
// diff and switch entry points pass a member list built at compile time from the same rows to
// zvDiffGroup.
#define ZV_SOURCE_FILE "state_tracker/state_hint"

namespace {

struct HintTarget {
    GLenum target;
    GLenum ZVHintState::*field;
    GLboolean ZVExtensionState::*extension;  // null: always accepted
    ZVbitvalue ZVHintBits::*bit;
    ZVDiffItem<ZVHintState> item;
};

// Field and target are template arguments, so each instantiation is a plain function with nothing
// to capture and can sit in a constexpr table. The value sent is read from the context being moved
// to.
template <auto F, GLenum Target>
void sendHint(const ZVHintState &to, const ZVDiffPass &)
{
    diff_api.Hint(Target, to.*F);
}

template <auto F, GLenum Target>
constexpr ZVDiffItem<ZVHintState> hintItem()
{
    return zvValueItem<F>(sendHint<F, Target>);
}

// In the order of the diff.
constexpr HintTarget kHints[] = {
    {GL_LINE_SMOOTH_HINT, &ZVHintState::lineSmooth, nullptr, &ZVHintBits::lineSmooth,
     hintItem<&ZVHintState::lineSmooth, GL_LINE_SMOOTH_HINT>()},
    {GL_POINT_SMOOTH_HINT, &ZVHintState::pointSmooth, nullptr, &ZVHintBits::pointSmooth,
     hintItem<&ZVHintState::pointSmooth, GL_POINT_SMOOTH_HINT>()},
    {GL_POLYGON_SMOOTH_HINT, &ZVHintState::polygonSmooth, nullptr, &ZVHintBits::polygonSmooth,
     hintItem<&ZVHintState::polygonSmooth, GL_POLYGON_SMOOTH_HINT>()},
    {GL_PERSPECTIVE_CORRECTION_HINT, &ZVHintState::perspectiveCorrection, nullptr,
     &ZVHintBits::perspectiveCorrection,
     hintItem<&ZVHintState::perspectiveCorrection, GL_PERSPECTIVE_CORRECTION_HINT>()},
    {GL_FOG_HINT, &ZVHintState::fog, nullptr, &ZVHintBits::fog, hintItem<&ZVHintState::fog, GL_FOG_HINT>()},
    {GL_CLIP_VOLUME_CLIPPING_HINT_EXT, &ZVHintState::clipVolumeClipping, &ZVExtensionState::EXT_clip_volume_hint,
     &ZVHintBits::clipVolumeClipping,
     hintItem<&ZVHintState::clipVolumeClipping, GL_CLIP_VOLUME_CLIPPING_HINT_EXT>()},
    {GL_GENERATE_MIPMAP_HINT_SGIS, &ZVHintState::generateMipmap, &ZVExtensionState::SGIS_generate_mipmap,
     &ZVHintBits::generateMipmap, hintItem<&ZVHintState::generateMipmap, GL_GENERATE_MIPMAP_HINT_SGIS>()},
    {GL_TEXTURE_COMPRESSION_HINT_ARB, &ZVHintState::textureCompression, &ZVExtensionState::ARB_texture_compression,
     &ZVHintBits::textureCompression,
     hintItem<&ZVHintState::textureCompression, GL_TEXTURE_COMPRESSION_HINT_ARB>()},
};

// The row of a target the context accepts, or null.
const HintTarget *findHint(const ZVContext *g, GLenum target)
{
    // Targets are unique in the table, so the first match decides: a known target whose extension
    // is off gives null at once, just like an unknown one. The condition groups as (no extension
    // needed || extension on) ? row : null.
    for (const HintTarget &h : kHints)
        if (h.target == target)
            return !h.extension || g->extensions.*h.extension ? &h : nullptr;
    return nullptr;
}

// Expands the indices 0 to 7 into one member per row, each pairing the row's bit with a
// one-element range that points at the item inside kHints. The table must therefore keep static
// storage. A new row is picked up through std::size.
template <size_t... I>
constexpr std::array<ZVDiffMember<ZVHintState, ZVHintBits>, sizeof...(I)> hintMembersOf(std::index_sequence<I...>)
{
    return {{{kHints[I].bit, {&kHints[I].item, 1}}...}};
}

constexpr auto hintMembers = hintMembersOf(std::make_index_sequence<std::size(kHints)>());

}  // namespace

void zvStateHintInit(ZVContext *ctx)
{
    // Extensions are not consulted here, so a field behind a disabled extension also holds
    // GL_DONT_CARE.
    for (const HintTarget &h : kHints) {
        ctx->hint.*h.field = GL_DONT_CARE;
        zvBitsOr(stateBits->hint.*h.bit, ctx->bitId);
    }
    zvBitsOr(stateBits->hint.dirty, ctx->bitId);
}

void ZVAPIENTRY zvStateHint(GLenum target, GLenum mode)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glHint called in Begin/End");
    // Runs before the store, while the old mode is still in place, and also for calls that are
    // then rejected.
    zvStateRunFlush(g);
    // Mode is checked before target, so a call with both wrong reports the mode.
    if (mode != GL_DONT_CARE && mode != GL_FASTEST && mode != GL_NICEST) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glHint(mode)");
        return;
    }
    const HintTarget *h = findHint(g, target);
    if (!h) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glHint(target)");
        return;
    }
    zvStateStore(g->hint.*h->field, mode, stateBits->hint.*h->bit, stateBits->hint.dirty, g);
}

// Raises no GL error itself: on GL_FALSE the mode is left unwritten and the caller has to deal
// with the target.
GLboolean zvStateHintGet(const ZVContext *ctx, GLenum target, GLenum *mode)
{
    const HintTarget *h = findHint(ctx, target);
    if (!h)
        return GL_FALSE;
    *mode = ctx->hint.*h->field;
    return GL_TRUE;
}

void zvStateHintDiff(ZVHintBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    zvDiffGroup<ZVHintState, ZVHintBits>(hintMembers, &ZVContext::hint, bits, false, targetBits, fromCtx, toCtx);
}

// Differs from zvStateHintDiff only in passing true for the flag; members and order are the same.
void zvStateHintSwitch(ZVHintBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    zvDiffGroup<ZVHintState, ZVHintBits>(hintMembers, &ZVContext::hint, bits, true, targetBits, fromCtx, toCtx);
}
