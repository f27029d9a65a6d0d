// The lighting group: lights, light model, materials and colour material.
#include "state/zv_diff_members.h"

#include <cmath>
#include <cstring>
#include <limits>

#define ZV_SOURCE_FILE "state_tracker/state_lighting"

namespace {

// ---------------------------------------------------------------------------
// Values of one pname: how many values it takes, whether they are colours
// (integer forms scale them by 2^-31 on the way in and by 2^31 on the way
// out), and the range a value must lie in. The range rejects only a value
// that compares below `low` or above `high`, so a NaN passes; `alsoAccepted`
// is one value accepted outside it.

constexpr GLfloat kNoBound = std::numeric_limits<GLfloat>::infinity();
constexpr GLfloat kNoValue = std::numeric_limits<GLfloat>::quiet_NaN();
// The largest spot exponent and shininess GL takes.
constexpr GLfloat kMaxExponent = 128.0f;

struct PnameRule {
    GLenum pname;
    int count;
    bool color;
    GLfloat low = -kNoBound;
    GLfloat high = kNoBound;
    GLfloat alsoAccepted = kNoValue;
    const char *rangeMessage = nullptr;  // "%f" of the rejected value
};

bool rangeAccepts(const PnameRule &r, GLfloat v)
{
    return !(v < r.low || v > r.high) || v == r.alsoAccepted;
}

constexpr auto rulePname = [](const auto &e) { return e.rule.pname; };

// Integer arguments of an iv form as the fv form takes them.
void intsToFloats(const PnameRule &r, const GLint *in, GLfloat *out)
{
    for (int k = 0; k < r.count; k++)
        out[k] = r.color ? static_cast<GLfloat>(in[k] / 2147483648.0) : static_cast<GLfloat>(in[k]);
}

// Results of the getters: floats as stored, integers truncated (colours
// scaled by 2^31 first) and saturated, a NaN as 0.
void putResults(const GLfloat *v, int count, bool, GLfloat *out)
{
    for (int k = 0; k < count; k++)
        out[k] = v[k];
}

void putResults(const GLfloat *v, int count, bool color, GLint *out)
{
    for (int k = 0; k < count; k++)
        out[k] = zvFloatToInt<GLint>(color ? v[k] * 2147483648.0 : static_cast<double>(v[k]));
}

void putResults(const GLint *v, int count, bool, GLfloat *out)
{
    for (int k = 0; k < count; k++)
        out[k] = static_cast<GLfloat>(v[k]);
}

void putResults(const GLint *v, int count, bool, GLint *out)
{
    for (int k = 0; k < count; k++)
        out[k] = v[k];
}

template <class T, class R>
T *fieldAt(R *record, size_t offset)
{
    using Byte = std::conditional_t<std::is_const_v<R>, const unsigned char, unsigned char>;
    return reinterpret_cast<T *>(reinterpret_cast<Byte *>(record) + offset);
}

void copyValues(GLfloat *dst, const GLfloat *src, int count)
{
    if (count == 4) {  // colours and positions, in one move
        std::memcpy(dst, src, 4 * sizeof(GLfloat));
        return;
    }
    for (int k = 0; k < count; k++)
        dst[k] = src[k];
}

// The matrix that positions and directions are set under: the top of the
// modelview stack (the identity if the stack could not be allocated).
const ZVmatrix &modelview(const ZVContext *g)
{
    static constexpr ZVmatrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const ZVmatrix *m = g->transform.modelViewStack.top;
    return m ? *m : identity;
}

// The light record of a light number from the application, or null when the
// number is beyond the context's limit or the record's array.
ZVLight *lightOf(ZVContext *g, GLenum light)
{
    const GLuint i = light - GL_LIGHT0;
    const GLint limit = g->limits.maxLights;
    if (!g->lighting.light || limit <= 0 || i >= static_cast<GLuint>(limit) || i >= ZV_MAX_LIGHTS)
        return nullptr;
    return &g->lighting.light[i];
}

// ---------------------------------------------------------------------------
// Lights.

void storePosition(ZVContext *g, ZVLight *l, const GLfloat *v)
{
    copyValues(l->objectPosition, v, 4);
    copyValues(l->position, v, 4);
    zvStateTransformXformPointMatrixf(&modelview(g), l->position);
}

// A direction follows the upper-left 3x3 of the modelview matrix, as GL
// transforms it; the fourth value keeps the plane offset against the
// light's position.
void storeSpotDirection(ZVContext *g, ZVLight *l, const GLfloat *v)
{
    GLfloat *d = l->spotDirection;
    copyValues(d, v, 3);
    d[3] = 0.0f;
    const GLfloat *p = l->objectPosition;
    if (p[3] != 0.0f)
        d[3] = -(p[0] * v[0] + p[1] * v[1] + p[2] * v[2]) / p[3];
    GLfloat e[16];
    zvMatrixGetFloats(e, &modelview(g));
    for (int k = 0; k < 3; k++)
        d[k] = e[k] * v[0] + e[4 + k] * v[1] + e[8 + k] * v[2];
}

struct LightPname {
    PnameRule rule;
    size_t field;  // the values GL returns, in ZVLight
    ZVbitvalue ZVLightBits::*member;
    void (*store)(ZVContext *g, ZVLight *l, const GLfloat *v);  // null: copied into `field`
};

#define ZV_LIGHT_FIELD(f) offsetof(ZVLight, f)

constexpr LightPname kLightPnames[] = {
    {{GL_AMBIENT, 4, true}, ZV_LIGHT_FIELD(ambient), &ZVLightBits::ambient, nullptr},
    {{GL_DIFFUSE, 4, true}, ZV_LIGHT_FIELD(diffuse), &ZVLightBits::diffuse, nullptr},
    {{GL_SPECULAR, 4, true}, ZV_LIGHT_FIELD(specular), &ZVLightBits::specular, nullptr},
    {{GL_POSITION, 4, false}, ZV_LIGHT_FIELD(position), &ZVLightBits::position, storePosition},
    {{GL_SPOT_DIRECTION, 3, false}, ZV_LIGHT_FIELD(spotDirection), &ZVLightBits::spot, storeSpotDirection},
    {{GL_SPOT_EXPONENT, 1, false, 0.0f, kMaxExponent, kNoValue, "glLight: spot exponent out of range: %f"},
     ZV_LIGHT_FIELD(spotExponent), &ZVLightBits::spot, nullptr},
    {{GL_SPOT_CUTOFF, 1, false, 0.0f, 90.0f, 180.0f, "glLight: spot cutoff out of range: %f"},
     ZV_LIGHT_FIELD(spotCutoff), &ZVLightBits::spot, nullptr},
    {{GL_CONSTANT_ATTENUATION, 1, false, 0.0f, kNoBound, kNoValue, "glLight: constant Attenuation negative: %f"},
     ZV_LIGHT_FIELD(constantAttenuation), &ZVLightBits::attenuation, nullptr},
    {{GL_LINEAR_ATTENUATION, 1, false, 0.0f, kNoBound, kNoValue, "glLight: linear Attenuation negative: %f"},
     ZV_LIGHT_FIELD(linearAttenuation), &ZVLightBits::attenuation, nullptr},
    {{GL_QUADRATIC_ATTENUATION, 1, false, 0.0f, kNoBound, kNoValue, "glLight: quadratic Attenuation negative: %f"},
     ZV_LIGHT_FIELD(quadraticAttenuation), &ZVLightBits::attenuation, nullptr},
};

#undef ZV_LIGHT_FIELD

// GL_AMBIENT to GL_QUADRATIC_ATTENUATION, by their offset.
constexpr auto kLightIndex =
    zvPnameIndexOf<GL_QUADRATIC_ATTENUATION - GL_AMBIENT + 1>(kLightPnames, GL_AMBIENT, rulePname);

const LightPname *findPname(const LightPname (&table)[std::size(kLightPnames)], GLenum pname)
{
    return zvFindPname(table, kLightIndex, pname, rulePname);
}

// ---------------------------------------------------------------------------
// Materials: front and back slots of `count` values each follow one another.

struct MaterialPname {
    PnameRule rule;
    size_t field;       // front slot, in ZVLightingState
    size_t alsoField;   // a second property set with it, or 0
    bool indexes;       // stored as integers
    bool settableOnly;  // no getter answers it
};

#define ZV_MATERIAL_FIELD(f) offsetof(ZVLightingState, f)

constexpr MaterialPname kMaterialPnames[] = {
    {{GL_AMBIENT, 4, true}, ZV_MATERIAL_FIELD(ambient), 0, false, false},
    {{GL_DIFFUSE, 4, true}, ZV_MATERIAL_FIELD(diffuse), 0, false, false},
    {{GL_SPECULAR, 4, true}, ZV_MATERIAL_FIELD(specular), 0, false, false},
    {{GL_EMISSION, 4, true}, ZV_MATERIAL_FIELD(emission), 0, false, false},
    {{GL_AMBIENT_AND_DIFFUSE, 4, true}, ZV_MATERIAL_FIELD(ambient), ZV_MATERIAL_FIELD(diffuse), false, true},
    {{GL_SHININESS, 1, false, 0.0f, kMaxExponent, kNoValue, "glMaterialfv: param out of range: %f"},
     ZV_MATERIAL_FIELD(shininess), 0, false, false},
    {{GL_COLOR_INDEXES, 3, false}, ZV_MATERIAL_FIELD(indexes), 0, true, false},
};

#undef ZV_MATERIAL_FIELD

// GL_EMISSION to GL_COLOR_INDEXES by their offset; the three colours before
// them by the search, which meets them first.
constexpr auto kMaterialIndex =
    zvPnameIndexOf<GL_COLOR_INDEXES - GL_EMISSION + 1>(kMaterialPnames, GL_EMISSION, rulePname);

const MaterialPname *findPname(const MaterialPname (&table)[std::size(kMaterialPnames)], GLenum pname)
{
    return zvFindPname(table, kMaterialIndex, pname, rulePname);
}

static_assert(sizeof(GLfloat) == sizeof(GLint), "material slots are counted in values of four bytes");

// The material slots a face selects (bit 0 front, bit 1 back), 0 for none.
unsigned materialFaces(GLenum face)
{
    switch (face) {
    case GL_FRONT: return 1u;
    case GL_BACK: return 2u;
    case GL_FRONT_AND_BACK: return 3u;
    default: return 0u;
    }
}

// The values of the faces `faces` selects: the front slot and the back slot
// follow one another, and each value goes to the first selected slot and
// to the last (the same one when a single face is selected). Answers
// whether a stored value changed.
inline bool storeMaterial(ZVLightingState *l, const MaterialPname &e, size_t field, unsigned faces, const GLfloat *v)
{
    const int count = e.rule.count, first = faces == 2u ? count : 0, last = faces == 1u ? 0 : count;
    bool changed = false;
    if (e.indexes) {
        GLint *dst = fieldAt<GLint>(l, field);
        for (int k = 0; k < count; k++) {
            const GLint value = zvFloatToInt<GLint>(v[k]);
            changed |= zvStateStoreChanged(dst[first + k], value);
            changed |= zvStateStoreChanged(dst[last + k], value);
        }
    } else {
        GLfloat *dst = fieldAt<GLfloat>(l, field);
        for (int k = 0; k < count; k++) {
            changed |= zvStateStoreChanged(dst[first + k], v[k]);
            changed |= zvStateStoreChanged(dst[last + k], v[k]);
        }
    }
    return changed;
}

// Colour material: the properties `mode` names on the faces `face` names
// take `color`. True when one of them changed.
bool followColor(ZVLightingState *l, GLenum face, GLenum mode, const GLfloat *color)
{
    const MaterialPname *e = findPname(kMaterialPnames, mode);
    const unsigned faces = materialFaces(face);
    if (!e || e->indexes || e->rule.count != 4 || !faces)
        return false;
    bool changed = false;
    for (int slot = 0; slot < 2; slot++) {
        if (!(faces & (1u << slot)))
            continue;
        for (size_t field : {e->field, e->alsoField}) {
            if (!field)
                continue;
            GLfloat *v = fieldAt<GLfloat>(l, field + static_cast<size_t>(slot * 4) * sizeof(GLfloat));
            for (int k = 0; k < 4; k++) {
                changed = changed || zvStateFloatsDiffer(v[k], color[k]);
                v[k] = color[k];
            }
        }
    }
    return changed;
}

// ---------------------------------------------------------------------------
// Light model.

// What a light-model store did.
enum class Stored { Rejected, Same, Changed };

Stored storedOf(bool changed) { return changed ? Stored::Changed : Stored::Same; }

Stored storeLocalViewer(ZVLightingState *l, const GLfloat *v)
{
    return storedOf(zvStateStoreChanged(l->lightModelLocalViewer, GLboolean(v[0] != 0.0f)));
}

Stored storeTwoSide(ZVLightingState *l, const GLfloat *v)
{
    return storedOf(zvStateStoreChanged(l->lightModelTwoSide, GLboolean(v[0] != 0.0f)));
}

Stored storeModelAmbient(ZVLightingState *l, const GLfloat *v)
{
    const bool changed = !zvStateSameWords(l->lightModelAmbient, v, 4);
    copyValues(l->lightModelAmbient, v, 4);
    return storedOf(changed);
}

Stored storeColorControl(ZVLightingState *l, const GLfloat *v)
{
    if (v[0] != static_cast<GLfloat>(GL_SEPARATE_SPECULAR_COLOR_EXT) &&
        v[0] != static_cast<GLfloat>(GL_SINGLE_COLOR_EXT)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "LightModel: Invalid param for LIGHT_MODEL_COLOR_CONTROL: 0x%x",
                       zvFloatToEnum(v[0]));
        return Stored::Rejected;
    }
    return storedOf(zvStateStoreChanged(l->lightModelColorControlEXT, zvFloatToEnum(v[0])));
}

struct LightModelPname {
    PnameRule rule;
    Stored (*store)(ZVLightingState *l, const GLfloat *v);  // Rejected: the error recorded
};

constexpr LightModelPname kLightModelPnames[] = {
    {{GL_LIGHT_MODEL_LOCAL_VIEWER, 1, false}, storeLocalViewer},
    {{GL_LIGHT_MODEL_TWO_SIDE, 1, false}, storeTwoSide},
    {{GL_LIGHT_MODEL_AMBIENT, 4, true}, storeModelAmbient},
    {{GL_LIGHT_MODEL_COLOR_CONTROL_EXT, 1, false}, storeColorControl},
};

// The core pnames, GL_LIGHT_MODEL_LOCAL_VIEWER to GL_LIGHT_MODEL_AMBIENT.
constexpr auto kLightModelIndex = zvPnameIndexOf<GL_LIGHT_MODEL_AMBIENT - GL_LIGHT_MODEL_LOCAL_VIEWER + 1>(
    kLightModelPnames, GL_LIGHT_MODEL_LOCAL_VIEWER, rulePname);

const LightModelPname *findPname(const LightModelPname (&table)[std::size(kLightModelPnames)], GLenum pname)
{
    return zvFindPname(table, kLightModelIndex, pname, rulePname);
}

// The values an fv form reads; a scalar form supplies one.
constexpr int kVector = 4;
constexpr int kScalar = 1;

// An iv form: the integers converted as the pname's rule says, then the fv
// form's work; an unknown pname records `message` and nothing else.
template <class Entry, size_t N, class Set>
void fromInts(const Entry (&table)[N], GLenum pname, const GLint *params, const char *message, Set set)
{
    const Entry *e = findPname(table, pname);
    if (!e) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, message, pname);
        return;
    }
    GLfloat v[kVector] = {};
    intsToFloats(e->rule, params, v);
    set(v);
}

// ---------------------------------------------------------------------------
// Marking.

void markLight(const ZVContext *g, int i, ZVbitvalue ZVLightBits::*member)
{
    ZVLightingBits *lb = &stateBits->lighting;
    if (lb->light)
        zvStateMark(lb->light[i].*member, lb->light[i].dirty, g);
    zvStateMarkOne(lb->dirty, g);
}

// ---------------------------------------------------------------------------
// The setters' shared bodies; `supplied` is the number of values behind
// params.

void lightSet(GLenum light, GLenum pname, const GLfloat *params, int supplied)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glLightfv called in begin/end");
    zvStateRunFlush(g);
    ZVLight *l = lightOf(g, light);
    if (!l) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glLight: invalid light specified: 0x%x", light);
        return;
    }
    const LightPname *e = findPname(kLightPnames, pname);
    if (!e || e->rule.count > supplied) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glLight: invalid pname: 0x%x", pname);
        return;
    }
    if (e->rule.rangeMessage && !rangeAccepts(e->rule, params[0])) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, e->rule.rangeMessage, static_cast<double>(params[0]));
        return;
    }
    const int i = static_cast<int>(light - GL_LIGHT0);
    if (e->store) {
        e->store(g, l, params);
    } else {
        // Values copied as given: the same ones, which the real GL holds
        // too, need no marks.
        GLfloat *field = fieldAt<GLfloat>(l, e->field);
        const ZVLightingBits *lb = &stateBits->lighting;
        // (the colours' count of 4 given as a constant, so that their compare
        // is unrolled)
        const bool same = e->rule.count == 4 ? zvStateSameWords(field, params, 4)
                                             : zvStateSameWords(field, params, size_t(e->rule.count));
        if (lb->light && zvStateUnchanged(same, lb->light[i].*(e->member), g))
            return;
        copyValues(field, params, e->rule.count);
    }
    markLight(g, i, e->member);
}

void materialSet(GLenum face, GLenum pname, const GLfloat *params, int supplied)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    // Legal between Begin and End; the flush waits until after End.
    if (!g->current.insideBeginEnd)
        zvStateRunFlush(g);
    const MaterialPname *e = findPname(kMaterialPnames, pname);
    if (!e || e->rule.count > supplied) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glMaterialfv: bad pname: 0x%x", pname);
        return;
    }
    if (e->rule.rangeMessage && !rangeAccepts(e->rule, params[0])) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, e->rule.rangeMessage, static_cast<double>(params[0]));
        return;
    }
    const unsigned faces = materialFaces(face);
    if (!faces) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glMaterialfv: bad face: 0x%x", face);
        return;
    }
    ZVLightingState *l = &g->lighting;
    bool changed = storeMaterial(l, *e, e->field, faces, params);
    if (e->alsoField)
        changed |= storeMaterial(l, *e, e->alsoField, faces, params);
    // The values the faces held already, which the real GL holds too, need
    // no marks (with colour material on, the current colour takes its
    // properties again as always).
    if (!l->colorMaterial && zvStateUnchanged(!changed, stateBits->lighting.material, g))
        return;
    // GL leaves the properties colour material sets alone: they keep the
    // current colour.
    if (l->colorMaterial)
        zvStateColorMaterialFollow(g, false);
    zvStateMark(stateBits->lighting.material, stateBits->lighting.dirty, g);
}

void lightModelSet(GLenum pname, const GLfloat *params, int supplied)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "LightModelfv called in begin/end");
    zvStateRunFlush(g);
    const LightModelPname *e = findPname(kLightModelPnames, pname);
    if (!e || e->rule.count > supplied) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "LightModelfv: Invalid pname: 0x%x", pname);
        return;
    }
    const Stored stored = e->store(&g->lighting, params);
    if (stored == Stored::Rejected ||
        zvStateUnchanged(stored == Stored::Same, stateBits->lighting.lightModel, g))
        return;
    zvStateMark(stateBits->lighting.lightModel, stateBits->lighting.dirty, g);
}

// ---------------------------------------------------------------------------
// The getters' shared bodies.

template <class Out>
void getLight(GLenum light, GLenum pname, Out *params, const char *beginEndMessage)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, beginEndMessage);
    const ZVLight *l = lightOf(g, light);
    if (!l) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetLight: invalid light specified: 0x%x", light);
        return;
    }
    const LightPname *e = findPname(kLightPnames, pname);
    if (!e) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetLight: invalid pname: 0x%x", pname);
        return;
    }
    putResults(fieldAt<const GLfloat>(l, e->field), e->rule.count, e->rule.color, params);
}

struct GetMaterialTexts {
    const char *beginEnd;
    const char *pname;
    const char *face;
};

template <class Out>
void getMaterial(GLenum face, GLenum pname, Out *params, const GetMaterialTexts &texts)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, texts.beginEnd);
    const MaterialPname *e = findPname(kMaterialPnames, pname);
    if (!e || e->settableOnly) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, texts.pname, pname);
        return;
    }
    int slot;
    if (face == GL_FRONT) {
        slot = ZV_MATERIAL_FRONT;
    } else if (face == GL_BACK) {
        slot = ZV_MATERIAL_BACK;
    } else {
        ZV_STATE_ERROR(GL_INVALID_ENUM, texts.face, face);
        return;
    }
    const size_t at = e->field + static_cast<size_t>(slot * e->rule.count) * sizeof(GLfloat);
    if (e->indexes)
        putResults(fieldAt<const GLint>(&g->lighting, at), e->rule.count, false, params);
    else
        putResults(fieldAt<const GLfloat>(&g->lighting, at), e->rule.count, e->rule.color, params);
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation and destruction.

void zvStateLightingInitBits(ZVLightingBits *bits)
{
    bits->light = static_cast<ZVLightBits *>(zvCalloc(sizeof(ZVLightBits) * ZV_MAX_LIGHTS));
}

void zvStateLightingDestroyBits(ZVLightingBits *bits)
{
    zvFree(bits->light);
    bits->light = nullptr;
}

void zvStateLightingInit(ZVContext *ctx)
{
    static constexpr GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    static constexpr GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    static constexpr GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    static constexpr GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr GLfloat position[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    static constexpr GLfloat direction[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    static constexpr GLint indexes[3] = {0, 1, 1};

    ZVLightingState *l = &ctx->lighting;
    ZVLightingBits *lb = &stateBits->lighting;
    l->lighting = GL_FALSE;
    l->colorMaterial = GL_FALSE;
    l->shadeModel = GL_SMOOTH;
    l->colorMaterialMode = GL_AMBIENT_AND_DIFFUSE;
    l->colorMaterialFace = GL_FRONT_AND_BACK;
    for (int f = 0; f < 2; f++) {
        copyValues(l->ambient[f], ambient, 4);
        copyValues(l->diffuse[f], diffuse, 4);
        copyValues(l->specular[f], black, 4);
        copyValues(l->emission[f], black, 4);
        l->shininess[f] = 0.0f;
        for (int k = 0; k < 3; k++)
            l->indexes[f][k] = indexes[k];
    }
    copyValues(l->lightModelAmbient, ambient, 4);
    l->lightModelLocalViewer = GL_FALSE;
    l->lightModelTwoSide = GL_FALSE;
    l->lightModelColorControlEXT = GL_SINGLE_COLOR_EXT;
    l->colorSumEXT = GL_FALSE;

    // Without its light array a context has no lights: every light number
    // is then out of range, and the diff leaves the lights alone.
    l->light = static_cast<ZVLight *>(zvCalloc(sizeof(ZVLight) * ZV_MAX_LIGHTS));
    if (!l->light)
        zvWarning("out of memory for the lights of context %d", ctx->id);
    for (int i = 0; l->light && i < ZV_MAX_LIGHTS; i++) {
        ZVLight *lt = &l->light[i];
        lt->enable = GL_FALSE;
        copyValues(lt->ambient, black, 4);
        copyValues(lt->diffuse, i == 0 ? white : black, 4);
        copyValues(lt->specular, i == 0 ? white : black, 4);
        copyValues(lt->position, position, 4);
        copyValues(lt->objectPosition, position, 4);
        lt->constantAttenuation = 1.0f;
        lt->linearAttenuation = 0.0f;
        lt->quadraticAttenuation = 0.0f;
        copyValues(lt->spotDirection, direction, 4);
        lt->spotExponent = 0.0f;
        lt->spotCutoff = 180.0f;
    }

    for (uint32_t *member : {lb->shadeModel, lb->colorMaterial, lb->lightModel, lb->material, lb->enable})
        zvBitsOr(member, ctx->bitId);
    for (int i = 0; lb->light && i < ZV_MAX_LIGHTS; i++) {
        ZVLightBits *b = &lb->light[i];
        for (uint32_t *member : {b->dirty, b->enable, b->ambient, b->diffuse, b->specular, b->position,
                                 b->attenuation, b->spot})
            zvBitsOr(member, ctx->bitId);
    }
    zvBitsOr(lb->dirty, ctx->bitId);
}

void zvStateLightingDestroy(ZVContext *ctx)
{
    zvFree(ctx->lighting.light);
    ctx->lighting.light = nullptr;
}

// ---------------------------------------------------------------------------
// Setters.

void ZVAPIENTRY zvStateShadeModel(GLenum mode)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "ShadeModel called in begin/end");
    zvStateRunFlush(g);
    if (mode != GL_SMOOTH && mode != GL_FLAT) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "ShadeModel: Bogus mode 0x%x", mode);
        return;
    }
    zvStateStore(g->lighting.shadeModel, mode, stateBits->lighting.shadeModel, stateBits->lighting.dirty, g);
}

void ZVAPIENTRY zvStateColorMaterial(GLenum face, GLenum mode)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "ColorMaterial called in begin/end");
    zvStateRunFlush(g);
    if (!materialFaces(face)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "ColorMaterial: Bogus face &d");
        return;
    }
    if (mode != GL_AMBIENT && mode != GL_DIFFUSE && mode != GL_SPECULAR && mode != GL_EMISSION &&
        mode != GL_AMBIENT_AND_DIFFUSE) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "ColorMaterial: Bogus mode &d");
        return;
    }
    ZVLightingState *l = &g->lighting;
    if (!zvStateUnchanged(l->colorMaterialFace == face && l->colorMaterialMode == mode,
                          stateBits->lighting.colorMaterial, g)) {
        l->colorMaterialFace = face;
        l->colorMaterialMode = mode;
        zvStateMark(stateBits->lighting.colorMaterial, stateBits->lighting.dirty, g);
    }
    zvStateColorMaterialFollow(g, false);
}

void ZVAPIENTRY zvStateLightModelfv(GLenum pname, const GLfloat *params)
{
    lightModelSet(pname, params, kVector);
}

void ZVAPIENTRY zvStateLightModelf(GLenum pname, GLfloat param)
{
    lightModelSet(pname, &param, kScalar);
}

void ZVAPIENTRY zvStateLightModeli(GLenum pname, GLint param)
{
    const GLfloat v = static_cast<GLfloat>(param);
    lightModelSet(pname, &v, kScalar);
}

void ZVAPIENTRY zvStateLightModeliv(GLenum pname, const GLint *params)
{
    fromInts(kLightModelPnames, pname, params, "LightModeliv: Invalid pname: 0x%x",
             [&](const GLfloat *v) { lightModelSet(pname, v, kVector); });
}

void ZVAPIENTRY zvStateLightfv(GLenum light, GLenum pname, const GLfloat *params)
{
    lightSet(light, pname, params, kVector);
}

void ZVAPIENTRY zvStateLightf(GLenum light, GLenum pname, GLfloat param)
{
    lightSet(light, pname, &param, kScalar);
}

void ZVAPIENTRY zvStateLighti(GLenum light, GLenum pname, GLint param)
{
    const GLfloat v = static_cast<GLfloat>(param);
    lightSet(light, pname, &v, kScalar);
}

void ZVAPIENTRY zvStateLightiv(GLenum light, GLenum pname, const GLint *params)
{
    fromInts(kLightPnames, pname, params, "glLight: invalid pname: 0x%x",
             [&](const GLfloat *v) { lightSet(light, pname, v, kVector); });
}

void ZVAPIENTRY zvStateMaterialfv(GLenum face, GLenum pname, const GLfloat *params)
{
    materialSet(face, pname, params, kVector);
}

void ZVAPIENTRY zvStateMaterialf(GLenum face, GLenum pname, GLfloat param)
{
    materialSet(face, pname, &param, kScalar);
}

void ZVAPIENTRY zvStateMateriali(GLenum face, GLenum pname, GLint param)
{
    const GLfloat v = static_cast<GLfloat>(param);
    materialSet(face, pname, &v, kScalar);
}

void ZVAPIENTRY zvStateMaterialiv(GLenum face, GLenum pname, const GLint *params)
{
    fromInts(kMaterialPnames, pname, params, "glMaterialiv: bad pname: 0x%x",
             [&](const GLfloat *v) { materialSet(face, pname, v, kVector); });
}

// ---------------------------------------------------------------------------
// Getters: no flush, nothing changed.

void ZVAPIENTRY zvStateGetLightfv(GLenum light, GLenum pname, GLfloat *params)
{
    getLight(light, pname, params, "glGetLightfv called in begin/end");
}

void ZVAPIENTRY zvStateGetLightiv(GLenum light, GLenum pname, GLint *params)
{
    getLight(light, pname, params, "glGetLightiv called in begin/end");
}

void ZVAPIENTRY zvStateGetMaterialfv(GLenum face, GLenum pname, GLfloat *params)
{
    getMaterial(face, pname, params,
                {"glGetMaterialfv called in begin/end", "glGetMaterialfv: bad pname: 0x%x",
                 "glGetMaterialfv: bad face: 0x%x"});
}

void ZVAPIENTRY zvStateGetMaterialiv(GLenum face, GLenum pname, GLint *params)
{
    getMaterial(face, pname, params,
                {"glGetMaterialiv called in begin/end", "glGetMaterialiv: bad pname: 0x%x",
                 "glGetMaterialiv: bad face: 0x%x"});
}

// ---------------------------------------------------------------------------
// Colour material: the tracked material takes the current colour.

void zvStateColorMaterialRecover(void)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (!g->lighting.colorMaterial)
        return;
    g->flushFunc = nullptr;
    GLfloat color[4];
    copyValues(color, g->current.vertexAttrib[ZV_ATTRIB_COLOR0], 4);
    zvStateMaterialfv(g->lighting.colorMaterialFace, g->lighting.colorMaterialMode, color);
}

void zvStateColorMaterialFollow(ZVContext *ctx, bool beforeDiff)
{
    ZVLightingState *l = &ctx->lighting;
    if (!l->colorMaterial ||
        !followColor(l, l->colorMaterialFace, l->colorMaterialMode, ctx->current.vertexAttrib[ZV_ATTRIB_COLOR0]))
        return;
    if (beforeDiff)
        zvStateSwitchRefill(stateBits->lighting.material, stateBits->lighting.dirty);
    else
        zvStateMark(stateBits->lighting.material, stateBits->lighting.dirty, ctx);
}

// ---------------------------------------------------------------------------
// Diff and switch: the group's members in order, then the eight lights, one
// description walked once per light. Positions and spot directions are kept
// in eye coordinates, so they go to the real GL under an identity modelview:
// the first of them that is sent loads it, and it is undone after the last
// light. When the real modelview stack has no room for a push, the identity
// is loaded in place and the target's modelview loaded back afterwards.

namespace {

using S = ZVLightingState;

struct LightingPass : ZVDiffPass {
    mutable bool eyeSpace;  // the identity modelview is loaded
    // What the real GL holds as the walk goes: the from-context's record in
    // the diff form, a copy of it in the switch form; and its current colour.
    S *held;
    const GLfloat *heldColor;
};

// The real GL holds the mirror's stack (diff) or has been given the
// target's (switch, after the transform group): either being full rules the
// push out.
bool roomForPush(const ZVDiffPass &p)
{
    return zvStateEyeSpaceRoom(&p.fromCtx->transform.modelViewStack, &p.toCtx->transform.modelViewStack);
}

// The transform group ran first: the real GL has the target's matrix mode.
bool modelviewSelected(const ZVDiffPass &p)
{
    return p.toCtx->transform.matrixMode == GL_MODELVIEW;
}

void enterEyeSpace(const ZVDiffPass &pass)
{
    const auto &p = static_cast<const LightingPass &>(pass);
    if (p.eyeSpace)
        return;
    p.eyeSpace = true;
    if (!modelviewSelected(p))
        diff_api.MatrixMode(GL_MODELVIEW);
    zvStateEyeSpaceBegin(roomForPush(p));
}

void leaveEyeSpace(const LightingPass &p)
{
    if (!p.eyeSpace)
        return;
    zvStateEyeSpaceEnd(roomForPush(p), &p.toCtx->transform.modelViewStack);
    if (!modelviewSelected(p))
        diff_api.MatrixMode(p.toCtx->transform.matrixMode);
    p.eyeSpace = false;
}

// Lightfv for a vector field, Lightf for a scalar one.
template <auto F, GLenum P>
void lightSend(const ZVLight &to, const ZVDiffPass &p)
{
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(p.index);
    if constexpr (std::is_array_v<std::remove_reference_t<decltype(to.*F)>>)
        diff_api.Lightfv(light, P, to.*F);
    else
        diff_api.Lightf(light, P, to.*F);
}

template <auto F, GLenum P>
void eyeSpaceLightSend(const ZVLight &to, const ZVDiffPass &p)
{
    enterEyeSpace(p);
    lightSend<F, P>(to, p);
}

template <auto F, GLenum P>
constexpr ZVDiffItem<ZVLight> lightItem()
{
    return zvValueItem<F>(&lightSend<F, P>);
}

void lightEnableSend(const ZVLight &to, const ZVDiffPass &p)
{
    zvStateDiffSetEnable(GL_LIGHT0 + static_cast<GLenum>(p.index), to.enable);
}

// The direction is compared on its three values and copied with the
// working fourth.
bool directionDiffers(const ZVLight &a, const ZVLight &b)
{
    for (int k = 0; k < 3; k++)
        if (zvStateFloatsDiffer(a.spotDirection[k], b.spotDirection[k]))
            return true;
    return false;
}

const ZVDiffItem<ZVLight> lightEnableItems[] = {zvValueItem<&ZVLight::enable>(&lightEnableSend)};
const ZVDiffItem<ZVLight> lightAmbientItems[] = {lightItem<&ZVLight::ambient, GL_AMBIENT>()};
const ZVDiffItem<ZVLight> lightDiffuseItems[] = {lightItem<&ZVLight::diffuse, GL_DIFFUSE>()};
const ZVDiffItem<ZVLight> lightSpecularItems[] = {lightItem<&ZVLight::specular, GL_SPECULAR>()};
const ZVDiffItem<ZVLight> lightAttenuationItems[] = {
    lightItem<&ZVLight::constantAttenuation, GL_CONSTANT_ATTENUATION>(),
    lightItem<&ZVLight::linearAttenuation, GL_LINEAR_ATTENUATION>(),
    lightItem<&ZVLight::quadraticAttenuation, GL_QUADRATIC_ATTENUATION>(),
};
const ZVDiffItem<ZVLight> lightPositionItems[] = {
    zvValueItem<&ZVLight::position>(&eyeSpaceLightSend<&ZVLight::position, GL_POSITION>),
};
const ZVDiffItem<ZVLight> lightSpotItems[] = {
    {&directionDiffers, &eyeSpaceLightSend<&ZVLight::spotDirection, GL_SPOT_DIRECTION>,
     &zvFieldsCopy<&ZVLight::spotDirection>},
    lightItem<&ZVLight::spotExponent, GL_SPOT_EXPONENT>(),
    lightItem<&ZVLight::spotCutoff, GL_SPOT_CUTOFF>(),
};
const ZVDiffMember<ZVLight, ZVLightBits> lightMembers[] = {
    {&ZVLightBits::enable, lightEnableItems},
    {&ZVLightBits::ambient, lightAmbientItems},
    {&ZVLightBits::diffuse, lightDiffuseItems},
    {&ZVLightBits::specular, lightSpecularItems},
    {&ZVLightBits::attenuation, lightAttenuationItems},
    {&ZVLightBits::position, lightPositionItems},
    {&ZVLightBits::spot, lightSpotItems},
};

// One face of a two-sided material property: Materialfv for a colour,
// Materialf for the shininess.
constexpr GLenum kFaceNames[2] = {GL_FRONT, GL_BACK};

template <auto F, int Face>
bool faceDiffers(const S &a, const S &b)
{
    return zvValuesDiffer((a.*F)[Face], (b.*F)[Face]);
}

template <auto F, int Face>
void faceCopy(S &a, const S &b)
{
    zvValuesCopy((a.*F)[Face], (b.*F)[Face]);
}

template <auto F, int Face, GLenum P>
void materialSend(const S &to, const ZVDiffPass &)
{
    if constexpr (std::is_array_v<std::remove_reference_t<decltype((to.*F)[Face])>>)
        diff_api.Materialfv(kFaceNames[Face], P, (to.*F)[Face]);
    else
        diff_api.Materialf(kFaceNames[Face], P, (to.*F)[Face]);
}

template <auto F, int Face, GLenum P>
constexpr ZVDiffItem<S> materialItem()
{
    return {&faceDiffers<F, Face>, &materialSend<F, Face, P>, &faceCopy<F, Face>};
}

template <auto F, GLenum P>
void modelFlagSend(const S &to, const ZVDiffPass &)
{
    diff_api.LightModeli(P, to.*F ? 1 : 0);
}

// With colour material on, GL sets the properties a new face and mode name
// from its current colour at once: the material member is then visited
// against what the real GL holds now.
void colorMaterialSend(const S &to, const ZVDiffPass &pass)
{
    diff_api.ColorMaterial(to.colorMaterialFace, to.colorMaterialMode);
    const auto &p = static_cast<const LightingPass &>(pass);
    if (p.held->colorMaterial && followColor(p.held, to.colorMaterialFace, to.colorMaterialMode, p.heldColor))
        zvBitsOr(stateBits->lighting.material, pass.targetBits);
}

const ZVDiffItem<S> colorMaterialItems[] = {
    zvValueItem<&S::colorMaterialFace, &S::colorMaterialMode>(&colorMaterialSend),
};
const ZVDiffItem<S> enableItems[] = {
    zvEnableItem<&S::lighting, GL_LIGHTING>(),
    zvEnableItem<&S::colorMaterial, GL_COLOR_MATERIAL>(),
    zvEnableItem<&S::colorSumEXT, GL_COLOR_SUM_EXT>(),
};
const ZVDiffItem<S> shadeModelItems[] = {
    zvValueItem<&S::shadeModel>([](const S &to, const ZVDiffPass &) { diff_api.ShadeModel(to.shadeModel); }),
};
const ZVDiffItem<S> lightModelItems[] = {
    zvValueItem<&S::lightModelAmbient>(
        [](const S &to, const ZVDiffPass &) { diff_api.LightModelfv(GL_LIGHT_MODEL_AMBIENT, to.lightModelAmbient); }),
    zvValueItem<&S::lightModelLocalViewer>(&modelFlagSend<&S::lightModelLocalViewer, GL_LIGHT_MODEL_LOCAL_VIEWER>),
    zvValueItem<&S::lightModelTwoSide>(&modelFlagSend<&S::lightModelTwoSide, GL_LIGHT_MODEL_TWO_SIDE>),
    zvValueItem<&S::lightModelColorControlEXT>([](const S &to, const ZVDiffPass &) {
        diff_api.LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL_EXT, static_cast<GLint>(to.lightModelColorControlEXT));
    }),
};
// The colour indexes are neither compared nor sent.
const ZVDiffItem<S> materialItems[] = {
    materialItem<&S::ambient, ZV_MATERIAL_FRONT, GL_AMBIENT>(),
    materialItem<&S::ambient, ZV_MATERIAL_BACK, GL_AMBIENT>(),
    materialItem<&S::diffuse, ZV_MATERIAL_FRONT, GL_DIFFUSE>(),
    materialItem<&S::diffuse, ZV_MATERIAL_BACK, GL_DIFFUSE>(),
    materialItem<&S::specular, ZV_MATERIAL_FRONT, GL_SPECULAR>(),
    materialItem<&S::specular, ZV_MATERIAL_BACK, GL_SPECULAR>(),
    materialItem<&S::emission, ZV_MATERIAL_FRONT, GL_EMISSION>(),
    materialItem<&S::emission, ZV_MATERIAL_BACK, GL_EMISSION>(),
    materialItem<&S::shininess, ZV_MATERIAL_FRONT, GL_SHININESS>(),
    materialItem<&S::shininess, ZV_MATERIAL_BACK, GL_SHININESS>(),
};
const ZVDiffMember<S, ZVLightingBits> lightingMembers[] = {
    {&ZVLightingBits::colorMaterial, colorMaterialItems},
    {&ZVLightingBits::enable, enableItems},
    {&ZVLightingBits::shadeModel, shadeModelItems},
    {&ZVLightingBits::lightModel, lightModelItems},
    {&ZVLightingBits::material, materialItems},
};

void lightingDiffOrSwitch(bool isSwitch, ZVLightingBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                          ZVContext *toCtx)
{
    LightingPass pass;
    zvDiffPassInit(&pass, isSwitch, targetBits, fromCtx, toCtx);
    pass.eyeSpace = false;
    S copy;
    if (isSwitch)
        copy = fromCtx->lighting;
    S &from = isSwitch ? copy : fromCtx->lighting;
    pass.held = &from;
    pass.heldColor = fromCtx->current.vertexAttrib[ZV_ATTRIB_COLOR0];
    const S &to = toCtx->lighting;
    zvDiffMembers<S, ZVLightingBits>(lightingMembers, *bits, bits->dirty, from, to, pass);
    // The walk covers all eight records, whatever the light limit says.
    if (bits->light && from.light && to.light)
        zvDiffIndexed<ZVLight, ZVLightBits>(lightMembers, bits->light, bits->dirty, from.light, to.light,
                                            ZV_MAX_LIGHTS, pass);
    leaveEyeSpace(pass);
    zvBitsClearDirty(bits->dirty, pass.nonTargetBits);
}

}  // namespace

void zvStateLightingDiff(ZVLightingBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    lightingDiffOrSwitch(false, bits, targetBits, fromCtx, toCtx);
}

void zvStateLightingSwitch(ZVLightingBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    lightingDiffOrSwitch(true, bits, targetBits, fromCtx, toCtx);
}
