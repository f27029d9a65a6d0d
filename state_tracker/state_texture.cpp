// Texture objects and units: name generation and registration for the
// shared tables, the texture records of the shared table with their
// lifetime, each context's default and proxy objects, the units and their
// bindings, and the name and hwid mapping.
#include "state/zv_object.h"
#include "zv_state.h"

#include <algorithm>
#include <array>

// Keeps the texture objects of contexts that may share one table of named textures. A name can be
// reserved first; its record is made when a bind or a similar call needs it, and the first bind
// gives it its target. A record's life rests on a reference count held by the table and by unit
// slots, while usedBy separately notes which contexts use it. Default and proxy objects live
// inside the context, so only their level data is freed. Binding and deletion flush pending work,
// refuse to run inside Begin/End, change the slots and then mark dirty bits for the context
// switch.
#define ZV_SOURCE_FILE "state_tracker/state_texture"

// Reserves n consecutive keys and writes them out without making any texture record. If the table
// answers first = 5 for n = 3, names receives 5, 6, 7. After an error, names is left untouched.
void zvStateGenNames(ZVHashTable *table, GLsizei n, GLuint *names)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateRunFlush(g);
    if (g->current.insideBeginEnd) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "zvStateGenNames called in Begin/End");
        return;
    }
    if (n < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "Negative n passed to zvStateGenNames: %d", n);
        return;
    }
    // Zero names is a valid request, and it must leave before the allocation, whose zero result is
    // read as out of memory.
    if (n == 0)
        return;
    GLuint first = zvHashtableAllocKeys(table, n);
    if (!first) {
        ZV_STATE_ERROR(GL_OUT_OF_MEMORY, "glGenTextures");
        return;
    }
    for (GLsizei i = 0; i < n; i++)
        names[i] = first + static_cast<GLuint>(i);
}

// Takes names the caller has already chosen, unlike zvStateGenNames, which picks them. A zero is
// skipped with a warning and the names after it are still registered. No record is made here.
void zvStateRegNames(ZVHashTable *table, GLsizei n, GLuint *names)
{
    for (GLsizei i = 0; i < n; i++) {
        if (!names[i]) {
            zvWarning("RegNames: requested to register a null name");
            continue;
        }
        GLboolean isNewKey = zvHashtableAllocRegisterKey(table, names[i]);
        ZV_CHECK(isNewKey, ZV_SOURCE_FILE);
    }
}

// ---------------------------------------------------------------------------
// Component sizes of the internal formats.

namespace {

// The rows share one layout, which can be read by comparing them: entries 0 to 2 are red, green
// and blue, 3 is alpha, 4 luminance, 5 intensity and 6 colour index. Entry 7 is zero in all of
// them.
constexpr GLubyte kLuminanceSizes[8] = {0, 0, 0, 0, 8, 0, 0, 0};
constexpr GLubyte kLuminanceAlphaSizes[8] = {0, 0, 0, 8, 8, 0, 0, 0};
constexpr GLubyte kRGBSizes[8] = {8, 8, 8, 0, 0, 0, 0, 0};
constexpr GLubyte kRGBASizes[8] = {8, 8, 8, 8, 0, 0, 0, 0};
constexpr GLubyte kAlphaSizes[8] = {0, 0, 0, 8, 0, 0, 0, 0};
constexpr GLubyte kIntensitySizes[8] = {0, 0, 0, 0, 0, 8, 0, 0};
constexpr GLubyte kR3G3B2Sizes[8] = {3, 3, 2, 0, 0, 0, 0, 0};
constexpr GLubyte kIndexSizes[8] = {0, 0, 0, 0, 0, 0, 8, 0};

// Both ends of the range are inclusive. The sizes pointer refers to one of the static rows above,
// so a result may be kept for the life of the program and must not be freed.
struct FormatRange {
    GLint first, last;
    const GLubyte *sizes;
};

// Ranges work because the sized enums of a family are consecutive. A sized format reports the row
// of its family and not its own bit counts: GL_RGBA4 lies between GL_RGBA2 and GL_RGBA16 and so
// gives 8, 8, 8, 8. The bare numbers 1 to 4 are the old component counts that GL accepts as
// internal formats.
constexpr FormatRange kFormatSizes[] = {
    {1, 1, kLuminanceSizes},
    {GL_LUMINANCE, GL_LUMINANCE, kLuminanceSizes},
    {GL_LUMINANCE4, GL_LUMINANCE16, kLuminanceSizes},
    {GL_COMPRESSED_LUMINANCE_ARB, GL_COMPRESSED_LUMINANCE_ARB, kLuminanceSizes},
    {GL_SLUMINANCE_EXT, GL_SLUMINANCE8_EXT, kLuminanceSizes},
    {GL_COMPRESSED_SLUMINANCE_EXT, GL_COMPRESSED_SLUMINANCE_EXT, kLuminanceSizes},
    {2, 2, kLuminanceAlphaSizes},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, kLuminanceAlphaSizes},
    {GL_LUMINANCE4_ALPHA4, GL_LUMINANCE16_ALPHA16, kLuminanceAlphaSizes},
    {GL_COMPRESSED_LUMINANCE_ALPHA_ARB, GL_COMPRESSED_LUMINANCE_ALPHA_ARB, kLuminanceAlphaSizes},
    {GL_SLUMINANCE_ALPHA_EXT, GL_SLUMINANCE8_ALPHA8_EXT, kLuminanceAlphaSizes},
    {GL_COMPRESSED_SLUMINANCE_ALPHA_EXT, GL_COMPRESSED_SLUMINANCE_ALPHA_EXT, kLuminanceAlphaSizes},
    {3, 3, kRGBSizes},
    {GL_RGB, GL_RGB, kRGBSizes},
    {GL_RGB4, GL_RGB16, kRGBSizes},
    {GL_COMPRESSED_RGB_ARB, GL_COMPRESSED_RGB_ARB, kRGBSizes},
    {GL_SRGB_EXT, GL_SRGB8_EXT, kRGBSizes},
    {GL_COMPRESSED_SRGB_EXT, GL_COMPRESSED_SRGB_EXT, kRGBSizes},
    {4, 4, kRGBASizes},
    {GL_RGBA, GL_RGBA, kRGBASizes},
    {GL_RGBA2, GL_RGBA16, kRGBASizes},
    {GL_COMPRESSED_RGBA_ARB, GL_COMPRESSED_RGBA_ARB, kRGBASizes},
    {GL_SRGB_ALPHA_EXT, GL_SRGB8_ALPHA8_EXT, kRGBASizes},
    {GL_COMPRESSED_SRGB_ALPHA_EXT, GL_COMPRESSED_SRGB_ALPHA_EXT, kRGBASizes},
    {GL_ALPHA, GL_ALPHA, kAlphaSizes},
    {GL_ALPHA4, GL_ALPHA16, kAlphaSizes},
    {GL_COMPRESSED_ALPHA_ARB, GL_COMPRESSED_ALPHA_ARB, kAlphaSizes},
    {GL_INTENSITY, GL_INTENSITY16, kIntensitySizes},
    {GL_COMPRESSED_INTENSITY_ARB, GL_COMPRESSED_INTENSITY_ARB, kIntensitySizes},
    {GL_R3_G3_B2, GL_R3_G3_B2, kR3G3B2Sizes},
    {GL_COLOR_INDEX, GL_COLOR_INDEX, kIndexSizes},
    {GL_COLOR_INDEX1_EXT, GL_COLOR_INDEX16_EXT, kIndexSizes},
};

}  // namespace

// A linear search in which the first matching range wins. A format outside the table, such as
// GL_DEPTH_COMPONENT, gives back `old`, so the caller decides what an unknown format means. The
// calls that set up fresh levels pass 1, which matches the first row, so their null is never
// returned.
const GLubyte *zvTextureComponentSizes(GLint internalFormat, const GLubyte *old)
{
    for (const FormatRange &r : kFormatSizes)
        if (internalFormat >= r.first && internalFormat <= r.last)
            return r.sizes;
    return old;
}

// ---------------------------------------------------------------------------
// Texture records.

namespace {

// Member pointers tie a target to its places in a unit and in the texture state, so that one loop
// over the slots serves binding, creation and teardown alike.
struct SlotInfo {
    GLenum target;
    ZVTextureObject *ZVTextureUnit::*bound;
    ZVTextureObject ZVTextureState::*defaultObject;
    ZVTextureObject ZVTextureState::*proxyObject;
};

// A row's position is its slot number. The order must agree with the ZV_TEXTURE_SLOT_ constants,
// because zvStateBindTextureOnUnit compares a found position with the cube map and rectangle ones.
constexpr SlotInfo kSlots[ZV_TEXTURE_SLOT_COUNT] = {
    {GL_TEXTURE_1D, &ZVTextureUnit::bound1D, &ZVTextureState::default1D, &ZVTextureState::proxy1D},
    {GL_TEXTURE_2D, &ZVTextureUnit::bound2D, &ZVTextureState::default2D, &ZVTextureState::proxy2D},
    {GL_TEXTURE_3D, &ZVTextureUnit::bound3D, &ZVTextureState::default3D, &ZVTextureState::proxy3D},
    {GL_TEXTURE_CUBE_MAP_ARB, &ZVTextureUnit::boundCubeMap, &ZVTextureState::defaultCubeMap,
     &ZVTextureState::proxyCubeMap},
    {GL_TEXTURE_RECTANGLE_NV, &ZVTextureUnit::boundRect, &ZVTextureState::defaultRect, &ZVTextureState::proxyRect},
};

// Gives -1 for anything that is not a bindable target, proxy targets and single cube faces
// included. Callers must test for it before they index kSlots.
int slotOfTarget(GLenum target)
{
    for (int s = 0; s < ZV_TEXTURE_SLOT_COUNT; s++)
        if (kSlots[s].target == target)
            return s;
    return -1;
}

// The highest level below a size limit: the right shifts that bring it to
// zero, minus one, kept inside the level records.
GLint levelOfLimit(GLint limit)
{
    GLint shifts = 0;
    // A limit of 2048 takes 12 shifts to reach zero and gives level 11; 1000 takes 10 and gives
    // level 9. A zero or negative limit takes none and gives -1, which means no level at all.
    for (GLuint v = limit > 0 ? static_cast<GLuint>(limit) : 0; v; v >>= 1)
        shifts++;
    return std::min(shifts - 1, ZV_MAX_MIPMAP_LEVELS - 1);
}

// The level descriptions of a face as at creation (level data freed).
void resetFace(ZVTextureLevel *face, const ZVContext *ctx)
{
    const GLint maxLevel = ctx->texture.maxLevel;
    for (GLint l = 0; l < ZV_MAX_MIPMAP_LEVELS; l++) {
        // The pointer has to be freed before the next line overwrites the whole description. This
        // is also why a new face must arrive zero-filled: a stray pointer would be freed here.
        zvFree(face[l].pixels);
        face[l] = ZVTextureLevel{};
        // Levels above the context's largest stay all zero, with no format and no component sizes.
        if (l > maxLevel)
            continue;
        face[l].internalFormat = 1;
        face[l].format = GL_RGBA;
        face[l].type = GL_UNSIGNED_BYTE;
        face[l].componentSizes = zvTextureComponentSizes(1, nullptr);
    }
}

// Gives a record its initial state in place (its faces, where made):
// parameters, level descriptions (level data freed), and the context's bits.
// A rectangle texture has no mipmaps and no repeating wraps: it starts with
// a linear minification filter and its coordinates clamped to the edge.
void rectangleDefaults(ZVTextureObject *t)
{
    // A record made by name still has target 0 when it is reset, so this does nothing then.
    // zvTextureSetTarget runs it again once the target is known.
    if (t->target != GL_TEXTURE_RECTANGLE_NV)
        return;
    t->minFilter = GL_LINEAR;
    t->wrapS = t->wrapT = t->wrapR = GL_CLAMP_TO_EDGE;
}

// Leaves target, id, hwid and the reference count alone, so the bindings and the table entry that
// point at the record stay valid across a reset.
void resetObject(ZVTextureObject *t, const ZVContext *ctx)
{
    t->borderColor[0] = t->borderColor[1] = t->borderColor[2] = t->borderColor[3] = 0.0f;
    t->minFilter = GL_NEAREST_MIPMAP_LINEAR;
    t->magFilter = GL_LINEAR;
    t->wrapS = t->wrapT = t->wrapR = GL_REPEAT;
    t->priority = 1.0f;
    t->minLod = -1000.0f;
    t->maxLod = 1000.0f;
    t->baseLevel = 0;
    t->maxMipLevel = 1000;
    t->maxAnisotropy = 1.0f;
    t->depthMode = GL_LUMINANCE;
    t->compareMode = GL_NONE;
    t->compareFunc = GL_LEQUAL;
    t->compareFailValue = 0.0f;
    t->generateMipmap = GL_FALSE;
    // Has to follow the general values above, since it replaces the minification filter and the
    // three wraps.
    rectangleDefaults(t);
    ZV_CHECK_TEXT(ctx->texture.maxLevel, "t->maxLevel", ZV_SOURCE_FILE);
    // The largest level is used as an index into the level records, so it must stay below their
    // number.
    ZV_CHECK_TEXT(ctx->texture.maxLevel < ZV_MAX_MIPMAP_LEVELS, "t->maxLevel < ZV_MAX_MIPMAP_LEVELS",
                  ZV_SOURCE_FILE);
    for (ZVTextureLevel *face : t->level)
        if (face)
            resetFace(face, ctx);
    // The bits are added to those already set, so marks that other contexts left on the record
    // survive the reset.
    zvBitsOr(t->objDirty, ctx->bitId);
    zvBitsOr(t->imageDirty, ctx->bitId);
    for (ZVbitvalue &p : t->paramDirty)
        zvBitsOr(p, ctx->bitId);
    // Earlier users are forgotten first; after the next step ctx is the one context noted as using
    // the record.
    for (uint32_t &w : t->usedBy)
        w = 0;
    zvBitsSet(t->usedBy, ctx->id);
}

// Gives a zero-filled record its initial state. Its faces are made at
// their first use (most objects use one face, many none).
void initObject(ZVTextureObject *t, const ZVContext *ctx, GLenum target, GLuint name)
{
    // The target must be in place before resetObject, which reads it to choose the rectangle
    // defaults. The record must be zero-filled because the reset also follows any face pointer
    // that is not null.
    t->target = target;
    t->id = name;
    t->hwid = 0;
    resetObject(t, ctx);
}

// An embedded object (a default or a proxy) of a context: its context owns
// it, so it is never freed through the lifetime rule.
void initEmbedded(ZVTextureObject *t, const ZVContext *ctx, GLenum target)
{
    *t = ZVTextureObject{};
    initObject(t, ctx, target, 0);
    // This hold stands for the context itself. Bindings add to it and take away their own share,
    // so balanced releases never bring the count to zero.
    t->refCount = 1;
}

// A new named record with no holder yet; null when an allocation fails.
ZVTextureObject *newObject(const ZVContext *ctx, GLuint name)
{
    // Zeroed memory matters here: it leaves the faces null and the reference count at zero. The
    // target passed below is 0, which marks a texture that has not been bound yet.
    auto *t = static_cast<ZVTextureObject *>(zvCalloc(sizeof(ZVTextureObject)));
    if (t)
        initObject(t, ctx, 0, name);
    return t;
}

// A new named record in ctx's shared table, owned by the table; nothing is
// added when an allocation fails.
ZVTextureObject *createObject(ZVContext *ctx, GLuint name)
{
    ZVTextureObject *t = newObject(ctx, name);
    if (!t)
        return nullptr;
    // This one hold belongs to the table and is given up through zvStateDeleteTextureCallback.
    // Callers search for the name first and come here only when it has no record.
    t->refCount = 1;
    zvHashtableAdd(ctx->shared->textureTable, name, t);
    return t;
}

void destroyTexture(ZVTextureObject *t) { zvStateDeleteTextureObject(t); }

ZVTextureObject *findObject(const ZVContext *ctx, GLuint name)
{
    return static_cast<ZVTextureObject *>(zvHashtableSearch(ctx->shared->textureTable, name));
}

}  // namespace

void zvTextureResetObject(ZVTextureObject *tobj, const ZVContext *ctx) { resetObject(tobj, ctx); }

// Choosing the rectangle target also replaces the filter and wraps the record already holds, so
// parameters set before the first bind do not survive for those members.
void zvTextureSetTarget(ZVTextureObject *tobj, GLenum target)
{
    tobj->target = target;
    rectangleDefaults(tobj);
}

void zvTextureRelease(ZVTextureObject *tobj)
{
    if (zvObjectRelease(tobj, destroyTexture) == ZV_OBJECT_MISCOUNTED)
        zvWarning("texture %u: a holder was never counted", tobj->id);
}

// The slot must hold null or a counted object, because its old value is released.
void zvTexturePoint(ZVTextureObject **slot, ZVTextureObject *obj)
{
    ZVTextureObject *old = *slot;
    // The new object is retained before the old one is released. When a slot is pointed at the
    // object it already holds, a count of 1 goes to 2 and back to 1; in the other order it would
    // reach zero and the object could be freed while still bound.
    zvObjectRetain(obj);
    *slot = obj;
    zvTextureRelease(old);
}

GLuint zvTextureUnitCount(const ZVContext *ctx)
{
    const GLint n = ctx->limits.maxTextureUnits;
    // The sign is tested before the cast, since a limit of -1 would otherwise turn into a huge
    // unsigned count. The upper bound keeps loops inside the unit array.
    return n <= 0 ? 0 : std::min<GLuint>(static_cast<GLuint>(n), ZV_MAX_TEXTURE_UNITS);
}

// The slot must lie between 0 and ZV_TEXTURE_SLOT_COUNT - 1. The -1 of a failed target search is
// not caught here.
ZVTextureObject **zvTextureUnitSlot(ZVTextureUnit *unit, int slot) { return &(unit->*(kSlots[slot].bound)); }

GLenum zvTextureSlotTarget(int slot) { return kSlots[slot].target; }

// Makes a record that no table owns: its count is still zero and it is marked detached. Its life
// then depends on the slots that are pointed at it.
ZVTextureObject *zvTextureCreateUnlisted(ZVContext *ctx, GLuint name)
{
    ZVTextureObject *t = newObject(ctx, name);
    if (t)
        t->detached = GL_TRUE;
    return t;
}

// Null means that an allocation failed, not that the name is unknown. Setting the usedBy bit on a
// record that already existed is what lets a later deletion find this context and unbind it.
ZVTextureObject *zvTextureLookupOrCreate(ZVContext *ctx, GLuint name)
{
    ZVTextureObject *t = findObject(ctx, name);
    if (!t)
        t = createObject(ctx, name);
    if (t)
        zvBitsSet(t->usedBy, ctx->id);
    return t;
}

// Frees the data of every level of every face. A released level keeps its
// whole description, its byte count too (a compressed level is defined again
// with it); data freed for good takes the byte count along.
static void freeLevelData(ZVTextureObject *tobj, bool released)
{
    for (ZVTextureLevel *face : tobj->level) {
        if (!face)
            continue;
        for (int l = 0; l < ZV_MAX_MIPMAP_LEVELS; l++) {
            zvFree(face[l].pixels);
            // Clearing the pointer makes a second pass harmless, for example when images are
            // released first and the whole record is deleted later.
            face[l].pixels = nullptr;
            if (!released)
                face[l].byteCount = 0;
        }
    }
}

void zvTextureReleaseImages(ZVTextureObject *tobj) { freeLevelData(tobj, true); }

// Empties a record without freeing the record itself, which suits the default and proxy objects
// embedded in a context. Level data goes before the faces, because the faces hold the pointers to
// it.
void zvStateDeleteTextureObjectData(ZVTextureObject *tobj)
{
    if (!ZV_CHECK(tobj, ZV_SOURCE_FILE))
        return;
    freeLevelData(tobj, false);
    for (ZVTextureLevel *&face : tobj->level) {
        zvFree(face);
        face = nullptr;
    }
}

// For records with an allocation of their own. An embedded object must not come here, as its
// address lies inside a context and cannot be freed separately.
void zvStateDeleteTextureObject(ZVTextureObject *tobj)
{
    if (!tobj)
        return;
    zvStateDeleteTextureObjectData(tobj);
    zvFree(tobj);
}

// The shared table lets go of a record: it lives on while a binding holds it.
void zvStateDeleteTextureCallback(void *texture)
{
    zvObjectDetach(static_cast<ZVTextureObject *>(texture), destroyTexture);
}

// The table that holds a texture is its own context's, so releasing one
// context's use never deletes an unrelated texture of the same name in
// another shared record.
void zvStateReleaseTexture(ZVContext *ctx, ZVTextureObject *texture)
{
    if (!ZV_CHECK(ctx && texture, ZV_SOURCE_FILE))
        return;
    zvBitsClear(texture->usedBy, ctx->id);
    // A context that still has its bit set keeps the texture in the table, so the name goes away
    // only with its last user.
    if (zvBitsFindAny(texture->usedBy) >= 0)
        return;
    if (!globalShared) {
        zvWarning("no global shared");
        return;
    }
    if (texture->keepOnRelease)
        return;
    ZVHashTable *table = ctx->shared->textureTable;
    // The pointer is compared as well as the name: the table may hold no entry for this name or a
    // different record under it, and neither case may be deleted.
    if (zvHashtableSearch(table, texture->id) == texture)
        zvHashtableDelete(table, texture->id, zvStateDeleteTextureCallback);
}

static uint32_t *textureUsedBy(void *obj)
{
    return static_cast<ZVTextureObject *>(obj)->usedBy;
}

static bool textureKeptOnRelease(void *obj)
{
    return static_cast<ZVTextureObject *>(obj)->keepOnRelease != 0;
}

// The initialisers are positional, so they must follow the member order of ZVSharedKind.
const ZVSharedKind zvTextureSharedKind = {
    &ZVSharedState::textureTable, zvStateDeleteTextureCallback, textureUsedBy, textureKeptOnRelease,
};

// ---------------------------------------------------------------------------
// Group lifecycle.

static void initUnit(ZVTextureUnit *u, ZVTextureState *t)
{
    for (int s = 0; s < ZV_TEXTURE_SLOT_COUNT; s++) {
        // The slot has no valid old value yet, so it is nulled before zvTexturePoint reads it.
        // Running this on a unit with live bindings would lose their holds.
        u->*(kSlots[s].bound) = nullptr;
        zvTexturePoint(&(u->*(kSlots[s].bound)), &(t->*(kSlots[s].defaultObject)));
    }
    u->enable1D = u->enable2D = u->enable3D = u->enableCubeMap = u->enableRect = GL_FALSE;
    u->lodBias = 0.0f;
    u->envMode = GL_MODULATE;
    for (GLfloat &c : u->envColor)
        c = 0.0f;
    u->combineModeRGB = u->combineModeAlpha = GL_MODULATE;
    static constexpr GLenum sources[3] = {GL_TEXTURE, GL_PREVIOUS_ARB, GL_CONSTANT_ARB};
    for (int i = 0; i < 3; i++) {
        u->combineSourceRGB[i] = u->combineSourceAlpha[i] = sources[i];
        // The third RGB operand alone starts as source alpha, so by default the constant source
        // acts as a blend factor for interpolation.
        u->combineOperandRGB[i] = i == 2 ? GL_SRC_ALPHA : GL_SRC_COLOR;
        u->combineOperandAlpha[i] = GL_SRC_ALPHA;
    }
    u->rgbScale = u->alphaScale = 1.0f;
    for (int c = 0; c < 4; c++) {
        u->texGenEnable[c] = GL_FALSE;
        u->genMode[c] = GL_EYE_LINEAR;
        for (int k = 0; k < 4; k++)
            u->objectPlane[c][k] = u->eyePlane[c][k] = (c == k && c < 2) ? 1.0f : 0.0f;
    }
}

// Needs the context's limits, id and bitId filled in beforehand: the limits fix the largest
// levels, and the other two go into the bits of each new object.
void zvStateTextureInit(ZVContext *ctx)
{
    ZVTextureState *t = &ctx->texture;
    const ZVLimitsState &l = ctx->limits;
    t->maxLevel = levelOfLimit(l.maxTextureSize);
    t->max3DLevel = levelOfLimit(l.max3DTextureSize);
    t->maxCubeMapLevel = levelOfLimit(l.maxCubeMapTextureSize);
    t->maxRectLevel = levelOfLimit(l.maxRectangleTextureSize);
    for (const SlotInfo &s : kSlots) {
        // These objects come before the units. initEmbedded wipes the record and sets its count to
        // 1, so running it after initUnit would erase the holds of the bindings.
        initEmbedded(&(t->*(s.defaultObject)), ctx, s.target);
        initEmbedded(&(t->*(s.proxyObject)), ctx, s.target);
    }
    t->activeUnit = 0;
    // Units beyond the context's limit are set up too, since zvStateTextureDestroy releases the
    // slots of the whole array.
    for (ZVTextureUnit &u : t->unit)
        initUnit(&u, t);
    if (!stateBits)
        return;
    ZVTextureBits *tb = &stateBits->texture;
    // Marking stops at the context's own unit count, unlike the setup above. With no shared bits
    // there is nothing to mark, and the objects are still complete.
    for (GLuint u = 0; u < zvTextureUnitCount(ctx); u++) {
        for (ZVbitvalue *member : {tb->enableBit, tb->bindingBit, tb->objectPlaneBit, tb->eyePlaneBit,
                                   tb->genModeBit, tb->envBit})
            zvBitsOr(member[u], ctx->bitId);
    }
    zvBitsOr(tb->dirty, ctx->bitId);
}

void zvStateTextureDestroy(ZVContext *ctx)
{
    ZVTextureState *t = &ctx->texture;
    for (ZVTextureUnit &u : t->unit)
        for (const SlotInfo &s : kSlots) {
            // Bindings go first, while the default objects are still whole. A named texture loses
            // just this context's holds and lives on if the table or another context has it.
            zvTextureRelease(u.*(s.bound));
            u.*(s.bound) = nullptr;
        }
    for (const SlotInfo &s : kSlots) {
        zvStateDeleteTextureObjectData(&(t->*(s.defaultObject)));
        zvStateDeleteTextureObjectData(&(t->*(s.proxyObject)));
    }
}

// ---------------------------------------------------------------------------
// Names, binding and deletion.

// The prologue of the setters: a pending flush, then the Begin/End test.
static bool setterPrologue(ZVContext *g, const char *text)
{
    // The flush comes before the test, so pending work is carried out even when the call is then
    // refused.
    zvStateRunFlush(g);
    if (g->current.insideBeginEnd) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "%s", text);
        return false;
    }
    return true;
}

static void markBinding(const ZVContext *g, GLuint unit)
{
    if (stateBits)
        zvStateMark(stateBits->texture.bindingBit[unit], stateBits->texture.dirty, g);
}

void ZVAPIENTRY zvStateGenTextures(GLsizei n, GLuint *textures)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateGenNames(g->shared->textureTable, n, textures);
}

void ZVAPIENTRY zvStateRegTextures(GLsizei n, GLuint *textures)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateRegNames(g->shared->textureTable, n, textures);
}

// Every slot of ctx's units that holds tobj gets ctx's default object of
// the slot.
static void unbindFrom(ZVContext *ctx, ZVTextureObject *tobj)
{
    for (GLuint u = 0; u < zvTextureUnitCount(ctx); u++)
        for (const SlotInfo &s : kSlots) {
            ZVTextureObject **slot = &(ctx->texture.unit[u].*(s.bound));
            if (*slot == tobj)
                zvTexturePoint(slot, &(ctx->texture.*(s.defaultObject)));
        }
}

// The current context's draw and then read framebuffer let go of every
// attachment of the texture named id.
static void detachFromFramebuffers(ZVContext *g, GLuint id)
{
    const struct {
        GLenum target;
        ZVFramebufferObject *fb;
    } bound[] = {{GL_DRAW_FRAMEBUFFER_EXT, g->framebufferobject.drawFB},
                 {GL_READ_FRAMEBUFFER_EXT, g->framebufferobject.readFB}};
    for (const auto &b : bound) {
        if (!b.fb)
            continue;
        auto detach = [&](const ZVAttachmentPoint &ap, GLenum attachment) {
            // Attaching name 0 is how GL detaches. The 1D form serves textures of all kinds,
            // because the texture target does not matter when the name is 0.
            if (ap.type == GL_TEXTURE && ap.name == id)
                zvStateFramebufferTexture1DEXT(b.target, attachment, 0, 0, 0);
        };
        // The colour attachment enums are consecutive, so index 2 becomes GL_COLOR_ATTACHMENT0_EXT
        // + 2.
        for (int i = 0; i < ZV_MAX_COLOR_ATTACHMENTS; i++)
            detach(b.fb->color[i], GL_COLOR_ATTACHMENT0_EXT + static_cast<GLenum>(i));
        detach(b.fb->depth, GL_DEPTH_ATTACHMENT_EXT);
        detach(b.fb->stencil, GL_STENCIL_ATTACHMENT_EXT);
    }
}

// Unbinding from the current context: its units, and its framebuffers'
// attachments of the texture.
static void unbindFromCurrent(ZVContext *g, ZVTextureObject *tobj)
{
    unbindFrom(g, tobj);
    detachFromFramebuffers(g, tobj->id);
}

// Zero and unknown names raise no error. For a known name the order matters: the table's hold is
// dropped last, because the steps before it still read the record after its bindings have been
// released.
void ZVAPIENTRY zvStateDeleteTextures(GLsizei n, const GLuint *textures)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (!setterPrologue(g, "glDeleteTextures called in Begin/End"))
        return;
    if (n < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "Negative n passed to glDeleteTextures: %d", n);
        return;
    }
    ZVHashTable *table = g->shared->textureTable;
    for (GLsizei i = 0; i < n; i++) {
        const GLuint name = textures[i];
        if (!name)
            continue;
        ZVTextureObject *tobj = findObject(g, name);
        if (!tobj) {
            // A name without a record may still be a reserved key. Deleting it gives the key back,
            // and the callback is null because there is no object to let go.
            zvHashtableDelete(table, name, nullptr);
            continue;
        }
        unbindFromCurrent(g, tobj);
        // Every other context that bound it, the default context included.
        zvBitsClear(tobj->usedBy, g->id);
        // Each round clears the bit it found, so the loop ends even when the slot for that context
        // id is empty.
        for (int id; (id = zvBitsFindAny(tobj->usedBy)) >= 0;) {
            if (ZVContext *ctx = g_pAvailableContexts[id])
                unbindFrom(ctx, tobj);
            zvBitsClear(tobj->usedBy, id);
        }
        zvHashtableDelete(table, name, zvStateDeleteTextureCallback);
    }
    markBinding(g, g->texture.activeUnit);
}

void ZVAPIENTRY zvStateBindTexture(GLenum target, GLuint texture)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (!setterPrologue(g, "glBindTexture called in Begin/End"))
        return;
    zvStateBindTextureOnUnit(g, g->texture.activeUnit, target, texture);
}

// Does neither the flush nor the Begin/End test, and takes `unit` as already in range. Callers see
// to those themselves, as zvStateBindTexture does with the active unit.
void zvStateBindTextureOnUnit(ZVContext *g, GLuint unit, GLenum target, GLuint texture)
{
    ZVTextureState *t = &g->texture;
    ZVTextureObject *obj = nullptr;
    int slot = -1;
    if (!texture) {
        slot = slotOfTarget(target);
        // Without its extension, a cube map or rectangle target is treated like an unknown one and
        // ends in the same invalid enum error.
        if ((slot == ZV_TEXTURE_SLOT_CUBE_MAP && !g->extensions.ARB_texture_cube_map) ||
            (slot == ZV_TEXTURE_SLOT_RECT && !g->extensions.NV_texture_rectangle))
            slot = -1;
        if (slot < 0) {
            ZV_STATE_ERROR(GL_INVALID_ENUM, "Invalid target passed to glBindTexture: %d", int(target));
            return;
        }
        obj = &(t->*(kSlots[slot].defaultObject));
    } else {
        obj = zvTextureLookupOrCreate(g, texture);
        if (!obj) {
            ZV_STATE_ERROR(GL_OUT_OF_MEMORY, "glBindTexture");
            return;
        }
        // Target 0 means never bound: the first bind decides what kind of texture this is.
        if (obj->target == 0) {
            zvTextureSetTarget(obj, target);
        } else if (obj->target != target &&
                   !((obj->target == GL_TEXTURE_2D && target == GL_TEXTURE_RECTANGLE_NV) ||
                     (obj->target == GL_TEXTURE_RECTANGLE_NV && target == GL_TEXTURE_2D))) {
            zvWarning("You called glBindTexture with a target of 0x%x, but the texture you wanted was target 0x%x "
                      "[1D: %x 2D: %x 3D: %x cube: %x]",
                      target, obj->target, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP_ARB);
            ZV_STATE_ERROR(GL_INVALID_OPERATION, "Attempt to bind a texture of different dimensions");
            return;
        }
        slot = slotOfTarget(target);
        if (slot < 0) {
            ZV_STATE_ERROR(GL_INVALID_ENUM, "Invalid target passed to glBindTexture: %d", int(target));
            return;
        }
    }
    zvTexturePoint(&(t->unit[unit].*(kSlots[slot].bound)), obj);
    markBinding(g, unit);
}

GLboolean ZVAPIENTRY zvStateIsTexture(GLuint texture)
{
    ZV_GET_CURRENT_OR_RETURN(g, GL_FALSE);
    return findObject(g, texture) != nullptr;
}

// Reports all textures as resident. The array is left unwritten, which GL permits when the answer
// is true.
GLboolean ZVAPIENTRY zvStateAreTexturesResident(GLsizei n, const GLuint *textures, GLboolean *residences)
{
    (void)n, (void)textures, (void)residences;
    return GL_TRUE;
}

// The priorities are not stored. What the call does is make a record for each nonzero name that
// has none; if one allocation fails, the records made before it remain.
void ZVAPIENTRY zvStatePrioritizeTextures(GLsizei n, const GLuint *textures, const GLclampf *priorities)
{
    (void)priorities;
    ZV_GET_CURRENT_OR_RETURN(g);
    if (n < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glPrioritizeTextures(n < 0)");
        return;
    }
    for (GLsizei i = 0; i < n; i++) {
        if (!textures[i] || findObject(g, textures[i]))
            continue;
        if (!createObject(g, textures[i])) {
            ZV_STATE_ERROR(GL_OUT_OF_MEMORY, "glPrioritizeTextures");
            return;
        }
    }
}

void ZVAPIENTRY zvStateActiveTextureARB(GLenum texture)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (!g->extensions.ARB_multitexture) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glActiveTextureARB not available");
        return;
    }
    if (!setterPrologue(g, "glActiveTextureARB called in Begin/End"))
        return;
    const GLuint count = zvTextureUnitCount(g);
    // With a count of 4, GL_TEXTURE0_ARB to GL_TEXTURE0_ARB + 3 pass. The lower test keeps the
    // unsigned subtraction below from wrapping around.
    if (texture < GL_TEXTURE0_ARB || texture >= GL_TEXTURE0_ARB + count) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "Bad texture unit passed to zvStateActiveTexture: %d (max is %d)",
                       int(texture), int(count));
        return;
    }
    g->texture.activeUnit = texture - GL_TEXTURE0_ARB;
    zvStateMarkOne(stateBits->texture.dirty, g);
    // In texture matrix mode the current matrix stack belongs to the active unit. Selecting the
    // mode again moves to the new unit's stack, so activeUnit must already be set.
    if (g->transform.matrixMode == GL_TEXTURE)
        zvStateMatrixMode(GL_TEXTURE);
}

// ---------------------------------------------------------------------------
// Lookups.

ZVTextureLevel *zvTextureFace(ZVTextureObject *t, int face, const ZVContext *ctx)
{
    // A reference to the record's own pointer, so a face made here stays with the record. A failed
    // allocation leaves it null and the next call tries again.
    ZVTextureLevel *&levels = t->level[face];
    if (!levels) {
        levels = static_cast<ZVTextureLevel *>(zvCalloc(sizeof(ZVTextureLevel) * ZV_MAX_MIPMAP_LEVELS));
        if (levels)
            resetFace(levels, ctx);
        else
            zvWarning("failed to allocate the levels of a texture");
    }
    return levels;
}

// A nonzero name is looked up whatever the target says. Name 0 gives the context's default object
// for the target, not the texture bound to it at the moment.
ZVTextureObject *zvStateTextureGet(GLenum target, GLuint name)
{
    ZV_GET_CURRENT_OR_RETURN(g, nullptr);
    if (name)
        return findObject(g, name);
    const int slot = slotOfTarget(target);
    return slot < 0 ? nullptr : &(g->texture.*(kSlots[slot].defaultObject));
}

// The level descriptions of a face not made yet, as zvTextureFace makes
// them for a context whose largest level is `maxLevel`: read-only rows that
// a lookup hands out without making the face.
static const ZVTextureLevel *freshFace(GLint maxLevel)
{
    using Face = std::array<ZVTextureLevel, ZV_MAX_MIPMAP_LEVELS>;
    // Built once, at the first call, and then shared by all contexts. Entry m describes levels 0
    // to m: for m = 2, levels 0, 1 and 2 have formats and the rest stay zero.
    static const std::array<Face, ZV_MAX_MIPMAP_LEVELS> faces = [] {
        std::array<Face, ZV_MAX_MIPMAP_LEVELS> f{};
        for (GLint m = 0; m < ZV_MAX_MIPMAP_LEVELS; m++)
            for (GLint l = 0; l <= m; l++) {
                f[m][l].internalFormat = 1;
                f[m][l].format = GL_RGBA;
                f[m][l].type = GL_UNSIGNED_BYTE;
                f[m][l].componentSizes = zvTextureComponentSizes(1, nullptr);
            }
        return f;
    }();
    // The clamp keeps a largest level of -1, from a zero size limit, inside the array.
    return faces[std::clamp(maxLevel, 0, ZV_MAX_MIPMAP_LEVELS - 1)].data();
}

void zvStateGetTextureObjectAndImage(ZVContext *ctx, GLenum target, GLint level, ZVTextureObject **obj,
                                     ZVTextureLevel **img)
{
    zvTextureLookup(ctx, target, level, obj, img, true);
}

// Either output pointer may be null when the caller does not want it. With `make` false the image
// may come from the shared read-only rows, so it must not be written;
// zvStateGetTextureObjectAndImage passes true for that reason.
void zvTextureLookup(ZVContext *ctx, GLenum target, GLint level, ZVTextureObject **obj, ZVTextureLevel **img,
                     bool make)
{
    ZVTextureState *t = &ctx->texture;
    ZVTextureUnit *u = &t->unit[t->activeUnit];
    ZVTextureObject *o = nullptr;
    int face = 0;
    bool hasLevel = true;
    switch (target) {
    case GL_TEXTURE_1D: o = u->bound1D; break;
    case GL_TEXTURE_2D: o = u->bound2D; break;
    case GL_TEXTURE_3D: o = u->bound3D; break;
    case GL_PROXY_TEXTURE_1D: o = &t->proxy1D; break;
    case GL_PROXY_TEXTURE_2D: o = &t->proxy2D; break;
    case GL_PROXY_TEXTURE_3D: o = &t->proxy3D; break;
    case GL_TEXTURE_RECTANGLE_NV:
        o = ctx->extensions.NV_texture_rectangle ? u->boundRect : nullptr;
        break;
    case GL_PROXY_TEXTURE_RECTANGLE_NV:
        o = ctx->extensions.NV_texture_rectangle ? &t->proxyRect : nullptr;
        break;
    case GL_TEXTURE_CUBE_MAP_ARB:
        o = ctx->extensions.ARB_texture_cube_map ? u->boundCubeMap : nullptr;
        // The cube map target names the object but none of its six faces, so the caller gets the
        // object and a null image.
        hasLevel = false;
        break;
    case GL_PROXY_TEXTURE_CUBE_MAP_ARB: o = &t->proxyCubeMap; break;
    default:
        if (target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB) {
            o = u->boundCubeMap;
            // The face enums are consecutive: positive X gives 0, negative X gives 1, and negative
            // Z gives 5.
            face = static_cast<int>(target - GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB);
        } else {
            zvWarning("unexpected texTarget 0x%x", target);
            hasLevel = false;
        }
        break;
    }
    if (obj)
        *obj = o;
    if (img) {
        // A level outside the records gives none, whatever the caller checked.
        const bool inRange = level >= 0 && level < ZV_MAX_MIPMAP_LEVELS;
        ZVTextureLevel *levels = nullptr;
        // A face that exists is used even when `make` is false, so the caller sees its real
        // levels. The shared rows stand in just for a face not made yet.
        if (o && hasLevel && inRange)
            levels = make || o->level[face] ? zvTextureFace(o, face, ctx)
                                             : const_cast<ZVTextureLevel *>(freshFace(ctx->texture.maxLevel));
        *img = levels ? &levels[level] : nullptr;
    }
}

void zvStateSetTextureUsed(GLuint texture, GLboolean used)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (!texture) {
        zvWarning("zvStateSetTextureUsed: null texture name specified!");
        return;
    }
    ZVTextureObject *tobj = findObject(g, texture);
    if (!tobj) {
        // There is nothing to release for an unknown name, but marking one as used creates its
        // record.
        if (!used) {
            zvWarning("zvStateSetTextureUsed: failed to fined a HW name for texture(%d)!", int(texture));
            return;
        }
        tobj = createObject(g, texture);
        if (!tobj) {
            ZV_STATE_ERROR(GL_OUT_OF_MEMORY, "zvStateSetTextureUsed");
            return;
        }
    }
    if (used) {
        zvBitsSet(tobj->usedBy, g->id);
        return;
    }
    // Unbinding comes first because the release may remove the texture from the table and free it.
    // Nothing touches tobj after that call.
    unbindFromCurrent(g, tobj);
    zvStateReleaseTexture(g, tobj);
    markBinding(g, g->texture.activeUnit);
}

GLuint zvStateGetTextureHWID(GLuint id)
{
    ZV_GET_CURRENT_OR_RETURN(g, 0);
    const ZVTextureObject *tobj = findObject(g, id);
    return tobj ? tobj->hwid : 0;
}

GLuint zvStateGetTextureObjHWID(ZVTextureObject *tobj)
{
    if (!ZV_CHECK(tobj, ZV_SOURCE_FILE))
        return 0;
    return tobj->hwid;
}

namespace {
// Carries the wanted hwid into the walk and the answer out. A separate flag shows success, so no
// value of id has to mean "not found".
struct HwidSearch {
    GLuint hwid;
    GLuint id;
    bool found;
};

void hwidWalk(unsigned long, void *data, void *arg)
{
    auto *s = static_cast<HwidSearch *>(arg);
    const auto *tobj = static_cast<const ZVTextureObject *>(data);
    // The walk does not stop at a match, so if several records share a hwid, the one visited last
    // supplies the name.
    if (tobj->hwid == s->hwid) {
        s->id = tobj->id;
        s->found = true;
    }
}
}  // namespace

// A hwid that no record holds comes back unchanged, as it does when there is no current context,
// so the caller cannot tell a miss from a texture whose name equals its hwid.
GLuint zvStateTextureHWIDtoID(GLuint hwid)
{
    ZV_GET_CURRENT_OR_RETURN(g, hwid);
    HwidSearch s{hwid, 0, false};
    zvHashtableWalk(g->shared->textureTable, hwidWalk, &s);
    return s.found ? s.id : hwid;
}
