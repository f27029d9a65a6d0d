// The texture group's diff and switch: objects, levels and units.
//
// A unit's members are described for the member walker over a small view
// of one unit of each context; the bindings, which select objects of the
// from-context's own table and may diff an object, are walked by hand in
// the same way (visited when marked, refilled after a switch's call,
// cleared for the target).
#include "state/zv_diff_members.h"

#include <iterator>

#define ZV_SOURCE_FILE "state_tracker/state_texdiff"

namespace {

// One walk: the walker's pass first, so that the send functions find the
// rest from the pass they are given.
struct TexturePass {
    ZVDiffPass pass;
    ZVTextureBits *bits;
    GLint unit;   // the unit selected on the real GL
    GLenum mode;  // the matrix mode of the real GL (switch)
};
static_assert(std::is_standard_layout_v<TexturePass> && offsetof(TexturePass, pass) == 0);

// The object diffs with the context whose pixel store and unpack buffer the
// real GL holds (held), which the levels are sent past.
void objectDiff(ZVContext *c, const ZVContext *held, const uint32_t *targetBits, const uint32_t *nonTargetBits,
                ZVTextureObject *t, GLboolean force);
void diffAllObjects(ZVContext *c, const ZVContext *held, const uint32_t *targetBits, GLboolean force);

TexturePass &texturePass(const ZVDiffPass &pass)
{
    return *reinterpret_cast<TexturePass *>(const_cast<ZVDiffPass *>(&pass));
}

void selectUnit(TexturePass &p, GLuint u)
{
    if (p.unit != static_cast<GLint>(u)) {
        diff_api.ActiveTextureARB(GL_TEXTURE0_ARB + u);
        p.unit = static_cast<GLint>(u);
    }
    if (!p.pass.isSwitch)
        p.pass.fromCtx->texture.activeUnit = u;
}

// One unit of a context: the view the member walker compares. `peer` is
// the other context's unit (the to-view's peer is the from-unit), for the
// sends that go coordinate by coordinate; `ext` are the from-context's
// extension flags, which decide what the real GL has.
struct UnitView {
    ZVTextureUnit *unit;
    const ZVTextureUnit *peer;
    const ZVExtensionState *ext;
};

void selectViewUnit(const ZVDiffPass &pass) { selectUnit(texturePass(pass), static_cast<GLuint>(pass.index)); }

template <auto F>
bool unitDiffers(const UnitView &a, const UnitView &b)
{
    return zvValuesDiffer(a.unit->*F, b.unit->*F);
}

template <auto F>
void unitCopy(UnitView &a, const UnitView &b)
{
    zvValuesCopy(a.unit->*F, b.unit->*F);
}

// Enables.
template <auto F, GLenum Cap>
void sendEnable(const UnitView &to, const ZVDiffPass &pass)
{
    selectViewUnit(pass);
    zvStateDiffSetEnable(Cap, to.unit->*F);
}

template <auto F, GLenum Cap, GLboolean ZVExtensionState::*Ext>
bool enableDiffers(const UnitView &a, const UnitView &b)
{
    if constexpr (Ext != nullptr)
        if (!(a.ext->*Ext))
            return false;
    return unitDiffers<F>(a, b);
}

template <auto F, GLenum Cap, GLboolean ZVExtensionState::*Ext = nullptr>
constexpr ZVDiffItem<UnitView> enableItem()
{
    return {&enableDiffers<F, Cap, Ext>, &sendEnable<F, Cap>, &unitCopy<F>};
}

void sendTexGenEnables(const UnitView &to, const ZVDiffPass &pass)
{
    selectViewUnit(pass);
    for (int c = 0; c < 4; c++)
        zvStateDiffSetEnable(GL_TEXTURE_GEN_S + static_cast<GLenum>(c), to.unit->texGenEnable[c]);
}

using U = ZVTextureUnit;
using E = ZVExtensionState;
const ZVDiffItem<UnitView> kEnableItems[] = {
    enableItem<&U::enable1D, GL_TEXTURE_1D>(),
    enableItem<&U::enable2D, GL_TEXTURE_2D>(),
    enableItem<&U::enable3D, GL_TEXTURE_3D>(),
    enableItem<&U::enableCubeMap, GL_TEXTURE_CUBE_MAP_ARB, &E::ARB_texture_cube_map>(),
    enableItem<&U::enableRect, GL_TEXTURE_RECTANGLE_NV, &E::NV_texture_rectangle>(),
    {&unitDiffers<&U::texGenEnable>, &sendTexGenEnables, &unitCopy<&U::texGenEnable>},
};

// Coordinate generation: the object plane per coordinate, the eye planes
// under an identity modelview (without a push when the modelview stack is
// full), the four modes together.
template <int C>
bool objectPlaneDiffers(const UnitView &a, const UnitView &b)
{
    return zvValuesDiffer(a.unit->objectPlane[C], b.unit->objectPlane[C]);
}
template <int C>
void sendObjectPlane(const UnitView &to, const ZVDiffPass &pass)
{
    selectViewUnit(pass);
    diff_api.TexGenfv(GL_S + C, GL_OBJECT_PLANE, to.unit->objectPlane[C]);
}
template <int C>
void copyObjectPlane(UnitView &a, const UnitView &b)
{
    zvValuesCopy(a.unit->objectPlane[C], b.unit->objectPlane[C]);
}
template <int C>
constexpr ZVDiffItem<UnitView> objectPlaneItem()
{
    return {&objectPlaneDiffers<C>, &sendObjectPlane<C>, &copyObjectPlane<C>};
}
const ZVDiffItem<UnitView> kObjectPlaneItems[] = {objectPlaneItem<0>(), objectPlaneItem<1>(), objectPlaneItem<2>(),
                                                 objectPlaneItem<3>()};

void sendEyePlanes(const UnitView &to, const ZVDiffPass &pass)
{
    selectViewUnit(pass);
    if (pass.isSwitch) {
        GLenum &mode = texturePass(pass).mode;
        if (mode != GL_MODELVIEW)
            diff_api.MatrixMode(GL_MODELVIEW);
        mode = GL_MODELVIEW;
    } else if (pass.fromCtx->transform.matrixMode != GL_MODELVIEW) {
        diff_api.MatrixMode(GL_MODELVIEW);
        pass.fromCtx->transform.matrixMode = GL_MODELVIEW;
    }
    // The transform group ran first: the real GL holds the target's stack.
    const ZVMatrixStack *held = &pass.toCtx->transform.modelViewStack;
    const bool room = zvStateEyeSpaceRoom(&pass.fromCtx->transform.modelViewStack, held);
    zvStateEyeSpaceBegin(room);
    for (int c = 0; c < 4; c++)
        if (zvValuesDiffer(to.unit->eyePlane[c], to.peer->eyePlane[c]))
            diff_api.TexGenfv(GL_S + static_cast<GLenum>(c), GL_EYE_PLANE, to.unit->eyePlane[c]);
    zvStateEyeSpaceEnd(room, held);
}
const ZVDiffItem<UnitView> kEyePlaneItems[] = {
    {&unitDiffers<&U::eyePlane>, &sendEyePlanes, &unitCopy<&U::eyePlane>}};

void sendGenModes(const UnitView &to, const ZVDiffPass &pass)
{
    selectViewUnit(pass);
    for (int c = 0; c < 4; c++)
        diff_api.TexGeni(GL_S + static_cast<GLenum>(c), GL_TEXTURE_GEN_MODE, static_cast<GLint>(to.unit->genMode[c]));
}
const ZVDiffItem<UnitView> kGenModeItems[] = {{&unitDiffers<&U::genMode>, &sendGenModes, &unitCopy<&U::genMode>}};

// The environment, one item per pname in sending order.
template <auto F, GLenum Pname>
void sendEnvEnum(const UnitView &to, const ZVDiffPass &pass)
{
    selectViewUnit(pass);
    diff_api.TexEnvi(GL_TEXTURE_ENV, Pname, static_cast<GLint>(to.unit->*F));
}
template <auto F, int I, GLenum Pname>
void sendEnvIndexed(const UnitView &to, const ZVDiffPass &pass)
{
    selectViewUnit(pass);
    diff_api.TexEnvi(GL_TEXTURE_ENV, Pname, static_cast<GLint>((to.unit->*F)[I]));
}
template <auto F, int I>
bool indexedDiffers(const UnitView &a, const UnitView &b)
{
    return (a.unit->*F)[I] != (b.unit->*F)[I];
}
template <auto F, int I>
void indexedCopy(UnitView &a, const UnitView &b)
{
    (a.unit->*F)[I] = (b.unit->*F)[I];
}
template <auto F, GLenum Pname>
void sendEnvFloat(const UnitView &to, const ZVDiffPass &pass)
{
    selectViewUnit(pass);
    diff_api.TexEnvf(GL_TEXTURE_ENV, Pname, to.unit->*F);
}
void sendEnvColor(const UnitView &to, const ZVDiffPass &pass)
{
    selectViewUnit(pass);
    diff_api.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, to.unit->envColor);
}
void sendLodBias(const UnitView &to, const ZVDiffPass &pass)
{
    selectViewUnit(pass);
    diff_api.TexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, to.unit->lodBias);
}

template <auto F, GLenum Pname>
constexpr ZVDiffItem<UnitView> envEnumItem()
{
    return {&unitDiffers<F>, &sendEnvEnum<F, Pname>, &unitCopy<F>};
}
template <auto F, int I, GLenum Pname>
constexpr ZVDiffItem<UnitView> envIndexedItem()
{
    return {&indexedDiffers<F, I>, &sendEnvIndexed<F, I, Pname>, &indexedCopy<F, I>};
}
template <auto F, GLenum Pname>
constexpr ZVDiffItem<UnitView> envFloatItem()
{
    return {&unitDiffers<F>, &sendEnvFloat<F, Pname>, &unitCopy<F>};
}

const ZVDiffItem<UnitView> kEnvItems[] = {
    envEnumItem<&U::envMode, GL_TEXTURE_ENV_MODE>(),
    {&unitDiffers<&U::envColor>, &sendEnvColor, &unitCopy<&U::envColor>},
    envEnumItem<&U::combineModeRGB, GL_COMBINE_RGB_ARB>(),
    envEnumItem<&U::combineModeAlpha, GL_COMBINE_ALPHA_ARB>(),
    envIndexedItem<&U::combineSourceRGB, 0, GL_SOURCE0_RGB_ARB>(),
    envIndexedItem<&U::combineSourceRGB, 1, GL_SOURCE1_RGB_ARB>(),
    envIndexedItem<&U::combineSourceRGB, 2, GL_SOURCE2_RGB_ARB>(),
    envIndexedItem<&U::combineSourceAlpha, 0, GL_SOURCE0_ALPHA_ARB>(),
    envIndexedItem<&U::combineSourceAlpha, 1, GL_SOURCE1_ALPHA_ARB>(),
    envIndexedItem<&U::combineSourceAlpha, 2, GL_SOURCE2_ALPHA_ARB>(),
    envIndexedItem<&U::combineOperandRGB, 0, GL_OPERAND0_RGB_ARB>(),
    envIndexedItem<&U::combineOperandRGB, 1, GL_OPERAND1_RGB_ARB>(),
    envIndexedItem<&U::combineOperandRGB, 2, GL_OPERAND2_RGB_ARB>(),
    envIndexedItem<&U::combineOperandAlpha, 0, GL_OPERAND0_ALPHA_ARB>(),
    envIndexedItem<&U::combineOperandAlpha, 1, GL_OPERAND1_ALPHA_ARB>(),
    envIndexedItem<&U::combineOperandAlpha, 2, GL_OPERAND2_ALPHA_ARB>(),
    envFloatItem<&U::rgbScale, GL_RGB_SCALE_ARB>(),
    envFloatItem<&U::alphaScale, GL_ALPHA_SCALE>(),
    {&unitDiffers<&U::lodBias>, &sendLodBias, &unitCopy<&U::lodBias>},
};

using Member = ZVDiffIndexedMember<UnitView, ZVTextureBits, ZV_MAX_TEXTURE_UNITS>;
using B = ZVTextureBits;

// The members before the bindings (switch) and after them (diff).
const Member kEnableMember[] = {{&B::enableBit, kEnableItems}};
const Member kGenMembers[] = {
    {&B::objectPlaneBit, kObjectPlaneItems},
    {&B::eyePlaneBit, kEyePlaneItems},
    {&B::genModeBit, kGenModeItems},
    {&B::envBit, kEnvItems},
};

const GLboolean ZVExtensionState::*const kSlotExtension[ZV_TEXTURE_SLOT_COUNT] = {
    nullptr, nullptr, nullptr, &ZVExtensionState::ARB_texture_cube_map, &ZVExtensionState::NV_texture_rectangle};

GLboolean ZVTextureUnit::*const kSlotEnable[ZV_TEXTURE_SLOT_COUNT] = {
    &ZVTextureUnit::enable1D, &ZVTextureUnit::enable2D, &ZVTextureUnit::enable3D, &ZVTextureUnit::enableCubeMap,
    &ZVTextureUnit::enableRect};

bool slotPresent(const ZVContext *ctx, int slot)
{
    return !kSlotExtension[slot] || ctx->extensions.*kSlotExtension[slot];
}

ZVTextureObject ZVTextureState::*const kSlotDefault[ZV_TEXTURE_SLOT_COUNT] = {
    &ZVTextureState::default1D, &ZVTextureState::default2D, &ZVTextureState::default3D,
    &ZVTextureState::defaultCubeMap, &ZVTextureState::defaultRect};

// The from-context's slot already stands for the to-context's object o:
// the default of the slot for name 0, else a record of o's name under o's
// real name.
bool holdsObject(const ZVContext *from, int slot, const ZVTextureObject *held, const ZVTextureObject *o)
{
    if (!o->id)
        return held == &(from->texture.*kSlotDefault[slot]);
    return held && held->id == o->id && held->hwid == o->hwid;
}

// The from-context's own object for the to-context's object o, under the
// real name the diff binds: its default of the slot for name 0, else its
// table's record of the name. A record the from-context lacks is made as a
// bind makes it; when its record of the name stands for another real
// object, the slot takes a record of the name outside its table instead,
// so that the from-context still knows what the real GL holds and binding
// its own record back is sent.
ZVTextureObject *ownObject(ZVContext *from, int slot, ZVTextureObject *o)
{
    if (!o->id)
        return &(from->texture.*kSlotDefault[slot]);
    const auto *listed = static_cast<const ZVTextureObject *>(zvHashtableSearch(from->shared->textureTable, o->id));
    ZVTextureObject *own = !listed || listed->hwid == o->hwid ? zvTextureLookupOrCreate(from, o->id)
                                                              : zvTextureCreateUnlisted(from, o->id);
    if (own && own != listed)
        own->hwid = o->hwid;
    if (own && own->target == 0)
        zvTextureSetTarget(own, o->target);
    return own;
}

// The from-context's slot already holds what it would bind for o, and o
// has nothing left to send: a slot the diff skips may then let its bit go.
bool slotSettled(const ZVContext *from, int slot, const ZVTextureObject *held, const ZVTextureObject *o,
                 const uint32_t *targetBits)
{
    return !zvBitsAny(o->objDirty, targetBits) && holdsObject(from, slot, held, o);
}

// The bindings of unit u, diff form.
void diffBindings(TexturePass &p, GLuint u)
{
    ZVContext *from = p.pass.fromCtx;
    ZVContext *to = p.pass.toCtx;
    uint32_t *member = p.bits->bindingBit[u];
    if (!zvBitsAny(member, p.pass.targetBits))
        return;
    const bool programs = from->extensions.ARB_fragment_program || from->extensions.NV_fragment_program;
    ZVTextureUnit *fu = &from->texture.unit[u];
    ZVTextureUnit *tu = &to->texture.unit[u];
    // A binding of a disabled target is not sent, but stays due: enabling
    // the target later must bring it.
    bool due = false;
    for (int s = 0; s < ZV_TEXTURE_SLOT_COUNT; s++) {
        ZVTextureObject *o = *zvTextureUnitSlot(tu, s);
        if (!slotPresent(from, s) || !o)
            continue;
        ZVTextureObject **slot = zvTextureUnitSlot(fu, s);
        if (!(tu->*kSlotEnable[s] || programs)) {
            due = due || !slotSettled(from, s, *slot, o, p.pass.targetBits);
            continue;
        }
        ZVTextureObject *own = holdsObject(from, s, *slot, o) ? nullptr : ownObject(from, s, o);
        if (own) {
            selectUnit(p, u);
            diff_api.BindTexture(o->target, o->hwid);
            zvTexturePoint(slot, own);
        }
        if (zvBitsAny(o->objDirty, p.pass.targetBits)) {
            selectUnit(p, u);
            zvStateTextureObjectDiff(from, p.pass.targetBits, p.pass.nonTargetBits, o, GL_FALSE);
        }
        zvBitsClearDirty(o->objDirty, p.pass.nonTargetBits);
    }
    if (!due)
        zvBitsClearDirty(member, p.pass.nonTargetBits);
}

// The bindings of unit u, switch form: the real names that differ.
void switchBindings(TexturePass &p, GLuint u)
{
    uint32_t *member = p.bits->bindingBit[u];
    if (!zvBitsAny(member, p.pass.targetBits))
        return;
    ZVTextureUnit *fu = &p.pass.fromCtx->texture.unit[u];
    ZVTextureUnit *tu = &p.pass.toCtx->texture.unit[u];
    for (int s = 0; s < ZV_TEXTURE_SLOT_COUNT; s++) {
        const ZVTextureObject *f = *zvTextureUnitSlot(fu, s);
        const ZVTextureObject *t = *zvTextureUnitSlot(tu, s);
        if (!slotPresent(p.pass.fromCtx, s) || !t || (f && f->hwid == t->hwid))
            continue;
        selectUnit(p, u);
        diff_api.BindTexture(zvTextureSlotTarget(s), t->hwid);
        zvStateSwitchRefill(member, p.bits->dirty);
    }
    zvBitsClearDirty(member, p.pass.nonTargetBits);
}

void walkUnit(TexturePass &p, std::span<const Member> members, GLuint u)
{
    ZVContext *from = p.pass.fromCtx;
    ZVContext *to = p.pass.toCtx;
    UnitView fv{&from->texture.unit[u], &to->texture.unit[u], &from->extensions};
    UnitView tv{&to->texture.unit[u], &from->texture.unit[u], &from->extensions};
    p.pass.index = static_cast<int>(u);
    zvDiffIndexedMembers<UnitView, ZVTextureBits, ZV_MAX_TEXTURE_UNITS>(members, *p.bits, p.bits->dirty, fv, tv,
                                                                         p.pass);
    p.pass.index = 0;
}

// The diff dispatch table's slots a call outside a diff or switch needs.
bool diffTableHas(std::initializer_list<const void *> slots)
{
    if (!zvStateDiffAPISet()) {
        zvWarning("texture: the diff dispatch table is not set up");
        return false;
    }
    for (const void *s : slots)
        if (!s) {
            zvWarning("texture: the diff dispatch table lacks an entry point");
            return false;
        }
    return true;
}

}  // namespace

void zvStateTextureDiff(ZVTextureBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    TexturePass p;
    zvDiffPassInit(&p.pass, false, targetBits, fromCtx, toCtx);
    p.bits = bits;
    p.unit = static_cast<GLint>(fromCtx->texture.activeUnit);
    // Read before the walk: the from-context may be the to-context.
    const GLuint targetUnit = toCtx->texture.activeUnit;
    const GLenum targetMode = toCtx->transform.matrixMode;
    const GLuint units = zvTextureUnitCount(fromCtx);
    for (GLuint u = 0; u < units; u++) {
        walkUnit(p, kEnableMember, u);
        walkUnit(p, kGenMembers, u);
        diffBindings(p, u);
    }
    ZVTextureState *f = &fromCtx->texture;
    if (f->activeUnit != targetUnit) {
        diff_api.ActiveTextureARB(GL_TEXTURE0_ARB + targetUnit);
        f->activeUnit = targetUnit;
    }
    if (fromCtx->transform.matrixMode != targetMode) {
        diff_api.MatrixMode(targetMode);
        fromCtx->transform.matrixMode = targetMode;
    }
    // The from-context's current stack follows its unit and mode.
    zvStateTransformSelectCurrentStack(fromCtx);
    zvBitsClearDirty(bits->dirty, p.pass.nonTargetBits);
}

void zvStateTextureSwitch(ZVTextureBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    TexturePass p;
    zvDiffPassInit(&p.pass, true, targetBits, fromCtx, toCtx);
    p.bits = bits;
    // The real GL holds the from-context's unit (a switch that selects
    // another one for its own calls puts it back) and, the transform group
    // being switched already, the to-context's matrix mode.
    p.unit = static_cast<GLint>(fromCtx->texture.activeUnit);
    p.mode = toCtx->transform.matrixMode;
    const GLuint units = zvTextureUnitCount(fromCtx);
    for (GLuint u = 0; u < units; u++) {
        walkUnit(p, kEnableMember, u);
        switchBindings(p, u);
        walkUnit(p, kGenMembers, u);
    }
    // The real GL ends on the target's unit and matrix mode. A unit other
    // than the from-context's is a change every other context compares
    // again.
    if (p.unit != static_cast<GLint>(toCtx->texture.activeUnit)) {
        diff_api.ActiveTextureARB(GL_TEXTURE0_ARB + toCtx->texture.activeUnit);
        if (fromCtx->texture.activeUnit != toCtx->texture.activeUnit)
            zvBitsFill(bits->dirty);
    }
    if (p.mode != toCtx->transform.matrixMode)
        diff_api.MatrixMode(toCtx->transform.matrixMode);
    // As every group's switch, this one is done for the target: a second
    // identical switch finds nothing to do.
    zvBitsClearDirty(bits->dirty, p.pass.nonTargetBits);
}

// A resync of the shared objects is asked for outside the dirty bits: it
// is honoured at every switch, whatever the group's members say.
// It runs before the client group brings the target's pixel store and the
// buffer-object group its unpack buffer: the real GL still holds the
// source's, which the levels are sent past.
void zvStateTextureResyncSwitch(ZVContext *fromCtx, ZVContext *toCtx)
{
    ZVSharedState *shared = toCtx->shared;
    if (!shared || !shared->texResyncNeeded)
        return;
    shared->texResyncNeeded = GL_FALSE;
    diffAllObjects(toCtx, fromCtx, toCtx->bitId, GL_TRUE);
}

// ---------------------------------------------------------------------------
// Objects.

namespace {

void sendParameters(const ZVContext *c, const ZVTextureObject *t)
{
    const GLenum target = t->target;
    const ZVExtensionState &x = c->extensions;
    diff_api.TexParameteri(target, GL_TEXTURE_BASE_LEVEL, t->baseLevel);
    diff_api.TexParameteri(target, GL_TEXTURE_MAX_LEVEL, t->maxMipLevel);
    diff_api.TexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(t->minFilter));
    diff_api.TexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(t->magFilter));
    diff_api.TexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(t->wrapS));
    diff_api.TexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(t->wrapT));
    diff_api.TexParameteri(target, GL_TEXTURE_WRAP_R, static_cast<GLint>(t->wrapR));
    diff_api.TexParameterf(target, GL_TEXTURE_PRIORITY, t->priority);
    diff_api.TexParameterfv(target, GL_TEXTURE_BORDER_COLOR, t->borderColor);
    if (x.EXT_texture_filter_anisotropic)
        diff_api.TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, t->maxAnisotropy);
    if (x.ARB_depth_texture)
        diff_api.TexParameteri(target, GL_DEPTH_TEXTURE_MODE_ARB, static_cast<GLint>(t->depthMode));
    if (x.ARB_shadow) {
        diff_api.TexParameteri(target, GL_TEXTURE_COMPARE_MODE_ARB, static_cast<GLint>(t->compareMode));
        diff_api.TexParameteri(target, GL_TEXTURE_COMPARE_FUNC_ARB, static_cast<GLint>(t->compareFunc));
    }
    if (x.ARB_shadow_ambient)
        diff_api.TexParameterf(target, GL_TEXTURE_COMPARE_FAIL_VALUE_ARB, t->compareFailValue);
    if (x.SGIS_generate_mipmap)
        diff_api.TexParameteri(target, GL_GENERATE_MIPMAP_SGIS, t->generateMipmap);
}

void sendLevelImage(GLenum imageTarget, int dims, GLint level, const ZVTextureLevel *l)
{
    if (l->compressed) {
        if (dims == 1)
            diff_api.CompressedTexImage1DARB(imageTarget, level, static_cast<GLenum>(l->internalFormat), l->width,
                                             l->border, l->byteCount, l->pixels);
        else if (dims == 2)
            diff_api.CompressedTexImage2DARB(imageTarget, level, static_cast<GLenum>(l->internalFormat), l->width,
                                             l->height, l->border, l->byteCount, l->pixels);
        else
            diff_api.CompressedTexImage3DARB(imageTarget, level, static_cast<GLenum>(l->internalFormat), l->width,
                                             l->height, l->depth, l->border, l->byteCount, l->pixels);
        return;
    }
    if (dims == 1)
        diff_api.TexImage1D(imageTarget, level, l->internalFormat, l->width, l->border, l->format, l->type,
                            l->pixels);
    else if (dims == 2)
        diff_api.TexImage2D(imageTarget, level, l->internalFormat, l->width, l->height, l->border, l->format,
                            l->type, l->pixels);
    else
        diff_api.TexImage3D(imageTarget, level, l->internalFormat, l->width, l->height, l->depth, l->border,
                            l->format, l->type, l->pixels);
}

// Defines one level again, under the default unpack state (levels without
// texels read nothing but a bound unpack buffer); the real GL holds c's
// unpack state and buffer.
void sendLevel(const ZVContext *c, GLenum imageTarget, int dims, GLint level, const ZVTextureLevel *l)
{
    const ZVBufferObject *unpack = c->bufferobject.boundPixelUnpack;
    const bool texels = l->pixels && !l->compressed;
    const ZVPixelStoreBracket bracket = zvUnpackDefaultsBegin(
        c->client.unpack, unpack ? unpack->hwid : 0, texels ? ZV_UNPACK_READS_IMAGE : ZV_UNPACK_READS_BUFFER_ONLY,
        texels ? static_cast<GLint>(zvImageSize(l->format, l->type, l->width, 1)) : 0);
    sendLevelImage(imageTarget, dims, level, l);
    zvUnpackDefaultsEnd(bracket);
}

void objectDiff(ZVContext *c, const ZVContext *held, const uint32_t *targetBits, const uint32_t *nonTargetBits,
                ZVTextureObject *t, GLboolean force)
{
    const GLuint h = t->hwid;
    if (!h)
        return;
    diff_api.BindTexture(t->target, h);
    if (force || zvBitsAny(t->paramDirty[0], targetBits)) {
        sendParameters(c, t);
        if (!force)
            zvBitsClearDirty(t->paramDirty[0], nonTargetBits);
    }
    if (!force && !zvBitsAny(t->imageDirty, targetBits))
        return;
    const ZVTextureState &ts = c->texture;
    int dims = 2, faces = 1;
    GLint maxLevel = 0;
    switch (t->target) {
    case GL_TEXTURE_1D: dims = 1; maxLevel = ts.maxLevel; break;
    case GL_TEXTURE_2D: maxLevel = ts.maxLevel; break;
    case GL_TEXTURE_3D: dims = 3; maxLevel = ts.max3DLevel; break;
    case GL_TEXTURE_RECTANGLE_NV: maxLevel = ts.maxRectLevel; break;
    case GL_TEXTURE_CUBE_MAP_ARB: faces = 6; maxLevel = ts.maxCubeMapLevel; break;
    default:
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "Unimplemented something or other");
        return;
    }
    maxLevel = std::min(maxLevel, ZV_MAX_MIPMAP_LEVELS - 1);
    for (int f = 0; f < faces; f++) {
        ZVTextureLevel *levels = t->level[f];
        if (!levels)
            continue;
        const GLenum imageTarget =
            faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + static_cast<GLenum>(f) : t->target;
        for (GLint i = 0; i <= maxLevel; i++) {
            ZVTextureLevel *l = &levels[i];
            if (!force && !zvBitsAny(l->levelDirty, targetBits))
                continue;
            if (l->autoMipmap && t->target != GL_TEXTURE_RECTANGLE_NV)
                diff_api.TexParameteri(t->target, GL_GENERATE_MIPMAP_SGIS, 1);
            if (l->width && (dims == 1 || l->height))
                sendLevel(held, imageTarget, dims, i, l);
            if (force) {
                zvFree(l->pixels);
                l->pixels = nullptr;
            } else {
                zvBitsClearDirty(l->levelDirty, nonTargetBits);
            }
        }
    }
}

struct AllObjectsWalk {
    ZVContext *ctx;
    const ZVContext *held;
    const uint32_t *targetBits;
    const uint32_t *nonTargetBits;
    GLboolean force;
};

void diffObjectWalk(unsigned long, void *data, void *arg)
{
    auto *w = static_cast<AllObjectsWalk *>(arg);
    auto *t = static_cast<ZVTextureObject *>(data);
    if (!w->force && !zvBitsAny(t->objDirty, w->targetBits))
        return;
    objectDiff(w->ctx, w->held, w->targetBits, w->nonTargetBits, t, w->force);
    zvBitsClearDirty(t->objDirty, w->nonTargetBits);
}

void diffAllObjects(ZVContext *c, const ZVContext *held, const uint32_t *targetBits, GLboolean force)
{
    if (!diffTableHas({reinterpret_cast<const void *>(diff_api.ActiveTextureARB),
                       reinterpret_cast<const void *>(diff_api.BindTexture),
                       reinterpret_cast<const void *>(diff_api.TexParameteri)}))
        return;
    ZVbitvalue nonTargetBits;
    zvBitsComplement(nonTargetBits, targetBits);
    ZVTextureState *ts = &c->texture;
    const GLuint activeUnit = ts->activeUnit;
    GLuint bound[ZV_TEXTURE_SLOT_COUNT];
    for (int s = 0; s < ZV_TEXTURE_SLOT_COUNT; s++) {
        const ZVTextureObject *o = *zvTextureUnitSlot(&ts->unit[0], s);
        bound[s] = o ? o->hwid : 0;
    }
    diff_api.ActiveTextureARB(GL_TEXTURE0_ARB);
    AllObjectsWalk w{c, held, targetBits, nonTargetBits, force};
    zvHashtableWalk(c->shared->textureTable, diffObjectWalk, &w);
    ZVTextureObject *embedded[] = {&ts->default1D, &ts->proxy1D, &ts->default2D, &ts->proxy2D,
                                   &ts->default3D, &ts->proxy3D, &ts->defaultCubeMap, &ts->proxyCubeMap};
    for (ZVTextureObject *t : embedded)
        objectDiff(c, held, targetBits, nonTargetBits, t, GL_TRUE);
    if (c->extensions.NV_texture_rectangle) {
        objectDiff(c, held, targetBits, nonTargetBits, &ts->defaultRect, GL_TRUE);
        objectDiff(c, held, targetBits, nonTargetBits, &ts->proxyRect, GL_TRUE);
    }
    for (int s = 0; s < ZV_TEXTURE_SLOT_COUNT; s++)
        diff_api.BindTexture(zvTextureSlotTarget(s), bound[s]);
    diff_api.ActiveTextureARB(GL_TEXTURE0_ARB + activeUnit);
}

}  // namespace

// Called from outside a switch: the real GL holds c's pixel store.
void zvStateTextureObjectDiff(ZVContext *c, const uint32_t *targetBits, const uint32_t *nonTargetBits,
                              ZVTextureObject *t, GLboolean force)
{
    objectDiff(c, c, targetBits, nonTargetBits, t, force);
}

void zvStateDiffAllTextureObjects(ZVContext *c, const uint32_t *targetBits, GLboolean force)
{
    diffAllObjects(c, c, targetBits, force);
}

GLboolean zvStateTextureCheckDirtyImages(ZVContext *from, ZVContext *to, GLenum target, int unit)
{
    bool ok = ZV_CHECK(to, ZV_SOURCE_FILE);
    ok = ZV_CHECK(from, ZV_SOURCE_FILE) && ok;
    if (!ok)
        return GL_FALSE;
    if (unit < 0 || static_cast<GLuint>(unit) >= zvTextureUnitCount(to))
        return GL_FALSE;
    const ZVContext *current = GetCurrentContext();
    const ZVExtensionState &x = (current ? current : to)->extensions;
    ZVTextureUnit *u = &to->texture.unit[unit];
    const ZVTextureState &ts = to->texture;
    const ZVTextureObject *t = nullptr;
    int faces = 1;
    GLint maxLevel = 0;
    switch (target) {
    case GL_TEXTURE_1D: t = u->bound1D; maxLevel = ts.maxLevel; break;
    case GL_TEXTURE_2D: t = u->bound2D; maxLevel = ts.maxLevel; break;
    case GL_TEXTURE_3D: t = u->bound3D; maxLevel = ts.max3DLevel; break;
    case GL_TEXTURE_CUBE_MAP_ARB:
        if (!x.ARB_texture_cube_map)
            return GL_FALSE;
        t = u->boundCubeMap;
        faces = 6;
        maxLevel = ts.maxCubeMapLevel;
        break;
    case GL_TEXTURE_RECTANGLE_NV:
        if (!x.NV_texture_rectangle)
            return GL_FALSE;
        t = u->boundRect;
        break;
    default:
        zvError("Bad texture target in zvStateTextureCheckDirtyImages()");
        return GL_FALSE;
    }
    if (!t)
        return GL_FALSE;
    maxLevel = std::min(maxLevel, ZV_MAX_MIPMAP_LEVELS - 1);
    for (int f = 0; f < faces; f++)
        for (GLint i = 0; t->level[f] && i <= maxLevel; i++)
            if (zvBitsAny(t->level[f][i].levelDirty, from->bitId))
                return GL_TRUE;
    return GL_FALSE;
}
