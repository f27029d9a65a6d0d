// The point group: point size, parameters, sprites and coordinate replacement.
#include "state/zv_diff_members.h"

// Keeps each context's point state and brings the real GL in line with it when a diff or a switch
// moves from one context to another. The setters validate a value, store it in the current
// context's record and mark bits in the shared stateBits; they make no diff_api call themselves.
// The diff and switch entry points share one routine, which walks a table of members for the
// scalar state and then handles the per-unit coordinate replacement by hand. Both halves rely on
// the marks, so a store that skips its mark can go unsent.
#define ZV_SOURCE_FILE "state_tracker/state_point"

void zvStatePointInit(ZVContext *ctx)
{
    ZVPointState *p = &ctx->point;
    // The bits live in stateBits, outside the context; each context takes part through its own
    // bitId, so init ORs its bit in and leaves the others' bits alone.
    ZVPointBits *pb = &stateBits->point;
    p->pointSmooth = GL_FALSE;
    p->size = 1.0f;
    p->minSize = 0.0f;
    p->maxSize = 64.0f;
    p->fadeThresholdSize = 1.0f;
    p->distanceAttenuation[0] = 1.0f;
    p->distanceAttenuation[1] = 0.0f;
    p->distanceAttenuation[2] = 0.0f;
    p->pointSprite = GL_FALSE;
    for (GLboolean &replace : p->coordReplacement)
        replace = GL_FALSE;
    p->spriteCoordOrigin = static_cast<GLfloat>(GL_UPPER_LEFT);
    // The defaults are written straight into the record, so every member is marked here along with
    // the group's dirty bits. A new member needs a place in this list too.
    for (uint32_t *member : {pb->enableSmooth, pb->size, pb->minSize, pb->maxSize, pb->fadeThresholdSize,
                             pb->distanceAttenuation, pb->enableSprite, pb->spriteCoordOrigin, pb->dirty})
        zvBitsOr(member, ctx->bitId);
    for (ZVbitvalue &unit : pb->coordReplacement)
        zvBitsOr(unit, ctx->bitId);
}

void ZVAPIENTRY zvStatePointSize(GLfloat size)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glPointSize called in begin/end");
    zvStateRunFlush(g);
    // Zero is refused here, while the size parameters in the table accept it. The flush has
    // already run by then, so a refused size still flushes but leaves record and marks untouched.
    if (size <= 0.0f) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glPointSize called with size <= 0.0: %f", (double)size);
        return;
    }
    zvStateStore(g->point.size, size, stateBits->point.size, stateBits->point.dirty, g);
}

// ---------------------------------------------------------------------------
// Point parameters: one table serves the four forms. A pname is known, takes
// `count` values, may need GL_ARB_point_parameters, and checks its first
// value one way or another.

namespace {

// NonNegative lets 0.0 through and refuses anything below it; Origin accepts just the two corner
// enums; None takes any value, as the attenuation coefficients do.
enum class PointCheck { None, NonNegative, Origin };

// One row drives validation, storage and marking for a pname. The field must be a GLfloat, or an
// array of at least count of them, because setPointParameter writes through a GLfloat pointer.
struct PointParam {
    GLenum pname;
    int count;
    bool needsExtension;
    PointCheck check;
    size_t field;  // the first value's offset in ZVPointState
    ZVbitvalue ZVPointBits::*bit;
};

// No count may exceed 3 without other changes: the fv form declares three values and the iv form
// converts into an array of three.
constexpr PointParam kPointParams[] = {
    {GL_POINT_SIZE_MIN_ARB, 1, true, PointCheck::NonNegative, offsetof(ZVPointState, minSize), &ZVPointBits::minSize},
    {GL_POINT_SIZE_MAX_ARB, 1, true, PointCheck::NonNegative, offsetof(ZVPointState, maxSize), &ZVPointBits::maxSize},
    {GL_POINT_FADE_THRESHOLD_SIZE_ARB, 1, true, PointCheck::NonNegative, offsetof(ZVPointState, fadeThresholdSize),
     &ZVPointBits::fadeThresholdSize},
    {GL_POINT_DISTANCE_ATTENUATION_ARB, 3, true, PointCheck::None, offsetof(ZVPointState, distanceAttenuation),
     &ZVPointBits::distanceAttenuation},
    {GL_POINT_SPRITE_COORD_ORIGIN, 1, false, PointCheck::Origin, offsetof(ZVPointState, spriteCoordOrigin),
     &ZVPointBits::spriteCoordOrigin},
};

// The extension's four pnames by their offset; the origin by the search.
constexpr auto pointPname = [](const PointParam &p) { return p.pname; };
// The four extension pnames are consecutive, so the index has 0x8129 - 0x8126 + 1 = 4 slots.
constexpr auto kPointIndex = zvPnameIndexOf<GL_POINT_DISTANCE_ATTENUATION_ARB - GL_POINT_SIZE_MIN_ARB + 1>(
    kPointParams, GL_POINT_SIZE_MIN_ARB, pointPname);

const PointParam *pointParam(GLenum pname) { return zvFindPname(kPointParams, kPointIndex, pname, pointPname); }

// The body of every form: `available` is how many values the caller has
// behind params, and `caller` names the form for a pname that takes more.
// `beginEnd` is the form's text for a call between Begin and End.
void setPointParameter(ZVContext *g, GLenum pname, const GLfloat *params, int available, const char *caller,
                       const char *beginEnd = "glPointParameterfvARB called in begin/end")
{
    ZV_BEGIN_END_CHECK(g, beginEnd);
    zvStateRunFlush(g);
    const PointParam *p = pointParam(pname);
    // A known pname whose extension is absent gets the same error as an unknown one. The null test
    // must come first, since the rest reads the row.
    if (!p || (p->needsExtension && !g->extensions.ARB_point_parameters)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glPointParameterfvARB invalid enum: %f", (double)pname);
        return;
    }
    // This stops the scalar forms from reading past their single value: the attenuation takes 3
    // and they offer 1. The vector forms never fail it.
    if (p->count > available) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "%s invalid enum: %f", caller, (double)pname);
        return;
    }
    if (p->check == PointCheck::NonNegative && params[0] < 0.0f) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glPointParameterfvARB invalid value: %f", (double)params[0]);
        return;
    }
    if (p->check == PointCheck::Origin) {
        // The origin travels and is stored as a float. That loses nothing, as floats hold integers
        // exactly up to 2^24 and GL_UPPER_LEFT is 36002.
        const GLenum origin = zvFloatToEnum(params[0]);
        if (origin != GL_LOWER_LEFT && origin != GL_UPPER_LEFT) {
            ZV_STATE_ERROR(GL_INVALID_VALUE, "glPointParameterfvARB invalid GL_POINT_SPRITE_COORD_ORIGIN value: %f",
                           (double)params[0]);
            return;
        }
    }
    GLfloat *field = reinterpret_cast<GLfloat *>(reinterpret_cast<unsigned char *>(&g->point) + p->field);
    const bool same = p->count == 1 ? zvStateSameValue(field[0], params[0])
                                    : zvStateSameWords(field, params, size_t(p->count));
    // The comparison must precede the copy below, which overwrites the old values.
    if (zvStateUnchanged(same, stateBits->point.*(p->bit), g))
        return;
    for (int i = 0; i < p->count; i++)
        field[i] = params[i];
    zvStateMark(stateBits->point.*(p->bit), stateBits->point.dirty, g);
}

}  // namespace

void ZVAPIENTRY zvStatePointParameterfvARB(GLenum pname, const GLfloat *params)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    setPointParameter(g, pname, params, 3, "glPointParameterfvARB");
}

void ZVAPIENTRY zvStatePointParameterfARB(GLenum pname, GLfloat param)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    setPointParameter(g, pname, &param, 1, "glPointParameterfARB", "glPointParameterfARB called in begin/end");
}

void ZVAPIENTRY zvStatePointParameteri(GLenum pname, GLint param)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    const GLfloat value = static_cast<GLfloat>(param);
    setPointParameter(g, pname, &value, 1, "glPointParameteri");
}

void ZVAPIENTRY zvStatePointParameteriv(GLenum pname, const GLint *params)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    // The row is looked up before the shared body runs, because the count decides how many
    // integers may be read from params. An unknown pname reads one and is then refused by
    // setPointParameter.
    const PointParam *p = pointParam(pname);
    const int count = p ? p->count : 1;
    GLfloat values[3];
    for (int i = 0; i < count; i++)
        values[i] = static_cast<GLfloat>(params[i]);
    setPointParameter(g, pname, values, count, "glPointParameteriv");
}

// ---------------------------------------------------------------------------
// Diff and switch.

using PtS = ZVPointState;

// Field and pname are template arguments, so each instance has the plain signature an item's send
// function needs. It suits scalars only; the attenuation is an array and has its own lambda.
template <auto F, GLenum Pname>
void sendPointParameter(const PtS &to, const ZVDiffPass &)
{
    diff_api.PointParameterfARB(Pname, to.*F);
}

static const ZVDiffItem<PtS> pointSmoothItems[] = {zvEnableItem<&PtS::pointSmooth, GL_POINT_SMOOTH>()};
static const ZVDiffItem<PtS> pointSizeItems[] = {
    zvValueItem<&PtS::size>([](const PtS &to, const ZVDiffPass &) { diff_api.PointSize(to.size); }),
};
static const ZVDiffItem<PtS> pointMinItems[] = {
    zvValueItem<&PtS::minSize>(sendPointParameter<&PtS::minSize, GL_POINT_SIZE_MIN_ARB>),
};
static const ZVDiffItem<PtS> pointMaxItems[] = {
    zvValueItem<&PtS::maxSize>(sendPointParameter<&PtS::maxSize, GL_POINT_SIZE_MAX_ARB>),
};
static const ZVDiffItem<PtS> pointFadeItems[] = {
    zvValueItem<&PtS::fadeThresholdSize>(
        sendPointParameter<&PtS::fadeThresholdSize, GL_POINT_FADE_THRESHOLD_SIZE_ARB>),
};
static const ZVDiffItem<PtS> pointOriginItems[] = {
    zvValueItem<&PtS::spriteCoordOrigin>(sendPointParameter<&PtS::spriteCoordOrigin, GL_POINT_SPRITE_COORD_ORIGIN>),
};
static const ZVDiffItem<PtS> pointAttenuationItems[] = {
    zvValueItem<&PtS::distanceAttenuation>([](const PtS &to, const ZVDiffPass &) {
        diff_api.PointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION_ARB, to.distanceAttenuation);
    }),
};
static const ZVDiffItem<PtS> pointSpriteItems[] = {zvEnableItem<&PtS::pointSprite, GL_POINT_SPRITE>()};
// Coordinate replacement has no row here because its bits are an array with one entry per unit,
// not a single member.
static const ZVDiffMember<PtS, ZVPointBits> pointMembers[] = {
    {&ZVPointBits::enableSmooth, pointSmoothItems},
    {&ZVPointBits::size, pointSizeItems},
    {&ZVPointBits::minSize, pointMinItems},
    {&ZVPointBits::maxSize, pointMaxItems},
    {&ZVPointBits::fadeThresholdSize, pointFadeItems},
    {&ZVPointBits::spriteCoordOrigin, pointOriginItems},
    {&ZVPointBits::distanceAttenuation, pointAttenuationItems},
    {&ZVPointBits::enableSprite, pointSpriteItems},
};

// Coordinate replacement, one member per texture unit; units from the
// target's unit limit on are never sent (their values cannot change). The diff sends every marked unit; the switch a marked unit
// whose value differs from the source's (the setter stores exactly what the
// real GL got, so the source's value is the real GL's). A unit is selected
// before its value when it is not the one selected last (none at the
// start); once a unit was sent, the target's active unit is selected again,
// and the diff's source follows it.
static void coordReplacementMembers(ZVPointBits *bits, PtS &from, const PtS &to, const ZVDiffPass &pass)
{
    const GLint limit = pass.toCtx->limits.maxTextureUnits;
    int selected = -1;
    for (int u = 0; u < ZV_MAX_TEXTURE_UNITS; u++) {
        uint32_t *memberBits = bits->coordReplacement[u];
        // An unmarked unit is passed over entirely, its bits included.
        if (!zvBitsAny(memberBits, pass.targetBits))
            continue;
        const bool value = to.coordReplacement[u] != 0;
        // With a limit of 8, a marked unit 2 holding the same value in both contexts is sent by a
        // diff but not by a switch; a marked unit 8 is sent by neither. When source and target are
        // the same context, nothing is sent.
        const bool sent = &from != &to && u < limit && (!pass.isSwitch || value != (from.coordReplacement[u] != 0));
        if (sent) {
            // For units 1 and 3 with unit 0 active, the calls select 1, set, select 3, set, then
            // select 0 again below. TexEnv acts on the selected unit, so the order matters.
            if (selected != u)
                diff_api.ActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(u));
            selected = u;
            const GLint param = value ? GL_TRUE : GL_FALSE;
            diff_api.TexEnviv(GL_POINT_SPRITE, GL_COORD_REPLACE, &param);
            // A switch leaves the source's record alone and refills the bits; a diff copies the
            // value into the source, so that record keeps matching the real GL.
            if (pass.isSwitch)
                zvStateSwitchRefill(memberBits, bits->dirty);
            else
                from.coordReplacement[u] = to.coordReplacement[u];
        }
        // Reached for every marked unit, even one that was not sent.
        zvBitsClearDirty(memberBits, pass.nonTargetBits);
    }
    // Nothing was sent, so the active unit was never moved and needs no restoring.
    if (selected < 0)
        return;
    const GLuint active = pass.toCtx->texture.activeUnit;
    if (static_cast<GLuint>(selected) != active)
        diff_api.ActiveTextureARB(GL_TEXTURE0_ARB + active);
    if (!pass.isSwitch)
        pass.fromCtx->texture.activeUnit = active;
}

static void pointDiffOrSwitch(bool isSwitch, ZVPointBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                              ZVContext *toCtx)
{
    ZVDiffPass pass;
    zvDiffPassInit(&pass, isSwitch, targetBits, fromCtx, toCtx);
    zvDiffMembers<PtS, ZVPointBits>(pointMembers, *bits, bits->dirty, fromCtx->point, toCtx->point, pass);
    coordReplacementMembers(bits, fromCtx->point, toCtx->point, pass);
    // This comes last because the coordinate pass can still touch bits->dirty through its refill
    // during a switch.
    zvBitsClearDirty(bits->dirty, pass.nonTargetBits);
}

void zvStatePointDiff(ZVPointBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    pointDiffOrSwitch(false, bits, targetBits, fromCtx, toCtx);
}

void zvStatePointSwitch(ZVPointBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    pointDiffOrSwitch(true, bits, targetBits, fromCtx, toCtx);
}
