// The fog group: colour, index, density, start, end, mode, the enable, the
// distance mode and the coordinate source.
//
// One parameter table serves the four setters, the two queries and the
// diff: a row is a pname with the number of values it takes, its checks, how
// its values are stored and read back, its bit member and its diff item.
#include "state/zv_diff_members.h"

#include <array>
#include <span>
#include <utility>

#define ZV_SOURCE_FILE "state_tracker/state_fog"

namespace {

struct FogParam {
    GLenum pname;
    int count;  // values the pname takes
    ZVbitvalue ZVFogBits::*bit;
    // Accepted only with this extension (null: always); without it the
    // pname is GL_INVALID_VALUE with `noExtension`, which shows the
    // truncated first value or, when `noExtensionShowsPname`, the pname.
    GLboolean ZVExtensionState::*extension;
    const char *noExtension;
    bool noExtensionShowsPname;
    // The enums the first value may name (empty: any value), compared
    // after truncation or, when `exact`, as floats; else GL_INVALID_ENUM
    // with `badEnum` and the truncated value.
    std::span<const GLenum> accepted;
    bool exact;
    const char *badEnum;
    // Stores the values; answers whether the stored value changed.
    bool (*store)(ZVFogState &f, const GLfloat *v);
    void (*load)(const ZVFogState &f, GLdouble *v);
    ZVDiffItem<ZVFogState> item;
};

template <auto F>
bool storeValue(ZVFogState &f, const GLfloat *v)
{
    using T = std::remove_reference_t<decltype(f.*F)>;
    if constexpr (std::is_floating_point_v<T>)
        return zvStateStoreChanged(f.*F, v[0]);
    else
        return zvStateStoreChanged(f.*F, static_cast<T>(zvFloatToInt<GLint>(v[0])));
}

template <auto F>
void loadValue(const ZVFogState &f, GLdouble *v)
{
    v[0] = static_cast<GLdouble>(f.*F);
}

// A negative density is stored as 0.
bool storeDensity(ZVFogState &f, const GLfloat *v)
{
    return zvStateStoreChanged(f.density, v[0] < 0.0f ? 0.0f : v[0]);
}

bool storeColor(ZVFogState &f, const GLfloat *v)
{
    const bool changed = !zvStateSameWords(f.color, v, 4);
    std::memcpy(f.color, v, sizeof f.color);
    return changed;
}

void loadColor(const ZVFogState &f, GLdouble *v)
{
    for (int i = 0; i < 4; i++)
        v[i] = f.color[i];
}

template <auto F, GLenum Pname>
void sendFloat(const ZVFogState &to, const ZVDiffPass &)
{
    diff_api.Fogf(Pname, to.*F);
}

template <auto F, GLenum Pname>
void sendInteger(const ZVFogState &to, const ZVDiffPass &)
{
    diff_api.Fogi(Pname, static_cast<GLint>(to.*F));
}

void sendColor(const ZVFogState &to, const ZVDiffPass &)
{
    diff_api.Fogfv(GL_FOG_COLOR, to.color);
}

constexpr GLenum kModes[] = {GL_EXP, GL_EXP2, GL_LINEAR};
constexpr GLenum kCoordinateSources[] = {GL_FOG_COORDINATE_EXT, GL_FRAGMENT_DEPTH_EXT};
constexpr GLenum kDistanceModes[] = {GL_EYE_RADIAL_NV, GL_EYE_PLANE, GL_EYE_PLANE_ABSOLUTE_NV};

// In the order of the diff, after the enable.
constexpr FogParam kFogParams[] = {
    {GL_FOG_COLOR, 4, &ZVFogBits::color, nullptr, nullptr, false, {}, false, nullptr, storeColor, loadColor,
     zvValueItem<&ZVFogState::color>(sendColor)},
    {GL_FOG_INDEX, 1, &ZVFogBits::index, nullptr, nullptr, false, {}, false, nullptr,
     storeValue<&ZVFogState::index>, loadValue<&ZVFogState::index>,
     zvValueItem<&ZVFogState::index>(sendInteger<&ZVFogState::index, GL_FOG_INDEX>)},
    {GL_FOG_DENSITY, 1, &ZVFogBits::density, nullptr, nullptr, false, {}, false, nullptr, storeDensity,
     loadValue<&ZVFogState::density>,
     zvValueItem<&ZVFogState::density>(sendFloat<&ZVFogState::density, GL_FOG_DENSITY>)},
    {GL_FOG_START, 1, &ZVFogBits::start, nullptr, nullptr, false, {}, false, nullptr,
     storeValue<&ZVFogState::start>, loadValue<&ZVFogState::start>,
     zvValueItem<&ZVFogState::start>(sendFloat<&ZVFogState::start, GL_FOG_START>)},
    {GL_FOG_END, 1, &ZVFogBits::end, nullptr, nullptr, false, {}, false, nullptr, storeValue<&ZVFogState::end>,
     loadValue<&ZVFogState::end>, zvValueItem<&ZVFogState::end>(sendFloat<&ZVFogState::end, GL_FOG_END>)},
    {GL_FOG_MODE, 1, &ZVFogBits::mode, nullptr, nullptr, false, kModes, false, "Invalid param for glFog: %d",
     storeValue<&ZVFogState::mode>, loadValue<&ZVFogState::mode>,
     zvValueItem<&ZVFogState::mode>(sendInteger<&ZVFogState::mode, GL_FOG_MODE>)},
    {GL_FOG_DISTANCE_MODE_NV, 1, &ZVFogBits::fogDistanceMode, &ZVExtensionState::NV_fog_distance,
     "Invalid glFog Param: %d", true, kDistanceModes, true,
     "Fogfv: GL_FOG_DISTANCE_MODE_NV called with illegal parameter: 0x%x", storeValue<&ZVFogState::fogDistanceMode>,
     loadValue<&ZVFogState::fogDistanceMode>,
     zvValueItem<&ZVFogState::fogDistanceMode>(
         sendInteger<&ZVFogState::fogDistanceMode, GL_FOG_DISTANCE_MODE_NV>)},
    {GL_FOG_COORDINATE_SOURCE_EXT, 1, &ZVFogBits::fogCoordinateSource, &ZVExtensionState::EXT_fog_coord,
     "Invalid glFog Param: 0x%x", false, kCoordinateSources, false,
     "Fogfv: GL_FOG_COORDINATE_SOURCE_EXT called with illegal parameter: 0x%x",
     storeValue<&ZVFogState::fogCoordinateSource>, loadValue<&ZVFogState::fogCoordinateSource>,
     zvValueItem<&ZVFogState::fogCoordinateSource>(
         sendInteger<&ZVFogState::fogCoordinateSource, GL_FOG_COORDINATE_SOURCE_EXT>)},
};

constexpr auto fogPname = [](const FogParam &p) { return p.pname; };
// The core pnames, GL_FOG_INDEX to GL_FOG_COLOR, by their offset.
constexpr auto kFogIndex = zvPnameIndexOf<GL_FOG_COLOR - GL_FOG_INDEX + 1>(kFogParams, GL_FOG_INDEX, fogPname);

const FogParam *findFogParam(GLenum pname) { return zvFindPname(kFogParams, kFogIndex, pname, fogPname); }

// The checks of a known pname on the first value; records the error.
[[gnu::always_inline]] inline bool fogParamAccepted(const ZVContext *g, const FogParam &p, const GLfloat *params)
{
    if (p.accepted.empty() && !p.extension)
        return true;
    const GLint value = zvFloatToInt<GLint>(params[0]);
    if (p.extension && !(g->extensions.*p.extension)) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, p.noExtension, p.noExtensionShowsPname ? static_cast<GLint>(p.pname) : value);
        return false;
    }
    if (p.accepted.empty())
        return true;
    for (GLenum e : p.accepted)
        if (p.exact ? params[0] == static_cast<GLfloat>(e) : value == static_cast<GLint>(e))
            return true;
    ZV_STATE_ERROR(GL_INVALID_ENUM, p.badEnum, value);
    return false;
}

// The setters' shared body, given the pname's row (null: unknown). A scalar
// form (given `scalarMessage`) takes one value: a pname that takes several
// is refused before anything reads past it, with or without a current
// context; between Begin and End the Begin/End error comes first, without
// reading the value.
[[gnu::always_inline]] inline void fogSet(const FogParam *p, GLenum pname, const GLfloat *params,
                                         const char *scalarMessage)
{
    ZVContext *g = GetCurrentContext();
    if (scalarMessage && p && p->count != 1 && !(g && g->current.insideBeginEnd)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, scalarMessage, pname);
        return;
    }
    if (!g)
        return;
    ZV_BEGIN_END_CHECK(g, "glFogfv called in Begin/End");
    zvStateRunFlush(g);
    if (!p) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "Invalid glFog Param: %d", static_cast<GLint>(pname));
        return;
    }
    if (!fogParamAccepted(g, *p, params))
        return;
    uint32_t *member = stateBits->fog.*p->bit;
    if (zvStateUnchanged(!p->store(g->fog, params), member, g))
        return;  // the same value, which the real GL holds too: nothing to mark
    zvStateMark(member, stateBits->fog.dirty, g);
}

}  // namespace

void zvStateFogInit(ZVContext *ctx)
{
    ZVFogState *f = &ctx->fog;
    ZVFogBits *fb = &stateBits->fog;
    for (GLfloat &c : f->color)
        c = 0.0f;
    f->index = 0;
    f->density = 1.0f;
    f->start = 0.0f;
    f->end = 1.0f;
    f->mode = GL_EXP;
    f->enable = GL_FALSE;
    f->fogDistanceMode = GL_EYE_PLANE_ABSOLUTE_NV;
    f->fogCoordinateSource = GL_FRAGMENT_DEPTH_EXT;
    for (const FogParam &p : kFogParams)
        zvBitsOr(fb->*p.bit, ctx->bitId);
    zvBitsOr(fb->enable, ctx->bitId);
    zvBitsOr(fb->dirty, ctx->bitId);
}

void ZVAPIENTRY zvStateFogfv(GLenum pname, const GLfloat *params)
{
    fogSet(findFogParam(pname), pname, params, nullptr);
}

void ZVAPIENTRY zvStateFogiv(GLenum pname, const GLint *params)
{
    const FogParam *p = findFogParam(pname);
    if (!p) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "Invalid glFog Param: %d", static_cast<GLint>(pname));
        return;
    }
    GLfloat values[4] = {};
    if (p->count == 4) {
        for (int i = 0; i < 4; i++)
            values[i] = static_cast<GLfloat>(params[i] * (1.0 / 2147483648.0));
    } else {
        values[0] = static_cast<GLfloat>(params[0]);
    }
    fogSet(p, pname, values, nullptr);
}

void ZVAPIENTRY zvStateFogf(GLenum pname, GLfloat param)
{
    fogSet(findFogParam(pname), pname, &param, "glFogf: pname 0x%x takes several values");
}

void ZVAPIENTRY zvStateFogi(GLenum pname, GLint param)
{
    const GLfloat value = static_cast<GLfloat>(param);
    fogSet(findFogParam(pname), pname, &value, "glFogi: pname 0x%x takes several values");
}

// ---------------------------------------------------------------------------
// Queries.

GLboolean zvStateFogGetfv(const ZVContext *ctx, GLenum pname, GLfloat *params)
{
    const FogParam *p = findFogParam(pname);
    if (!p)
        return GL_FALSE;
    GLdouble v[4];
    p->load(ctx->fog, v);
    for (int i = 0; i < p->count; i++)
        params[i] = static_cast<GLfloat>(v[i]);
    return GL_TRUE;
}

GLboolean zvStateFogGetiv(const ZVContext *ctx, GLenum pname, GLint *params)
{
    const FogParam *p = findFogParam(pname);
    if (!p)
        return GL_FALSE;
    GLdouble v[4];
    p->load(ctx->fog, v);
    const GLdouble scale = p->count == 4 ? 2147483648.0 : 1.0;
    for (int i = 0; i < p->count; i++)
        params[i] = zvFloatToInt<GLint>(v[i] * scale);
    return GL_TRUE;
}

// ---------------------------------------------------------------------------
// Diff and switch: the enable, then every parameter in table order.

namespace {

constexpr ZVDiffItem<ZVFogState> fogEnableItems[] = {
    zvEnableItem<&ZVFogState::enable, GL_FOG>(),
};

template <size_t... I>
constexpr std::array<ZVDiffMember<ZVFogState, ZVFogBits>, 1 + sizeof...(I)> fogMembersOf(std::index_sequence<I...>)
{
    return {{{&ZVFogBits::enable, fogEnableItems}, {kFogParams[I].bit, {&kFogParams[I].item, 1}}...}};
}

constexpr auto fogMembers = fogMembersOf(std::make_index_sequence<std::size(kFogParams)>());

}  // namespace

void zvStateFogDiff(ZVFogBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    zvDiffGroup<ZVFogState, ZVFogBits>(fogMembers, &ZVContext::fog, bits, false, targetBits, fromCtx, toCtx);
}

void zvStateFogSwitch(ZVFogBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    zvDiffGroup<ZVFogState, ZVFogBits>(fogMembers, &ZVContext::fog, bits, true, targetBits, fromCtx, toCtx);
}
