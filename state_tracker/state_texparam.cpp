// Texture object parameters, the units' environment and coordinate
// generation, and their queries. Each family is one table of pnames: the
// setter's check and store, the getter's read, the value count, which
// extension the pname needs and whether the integer forms take it.
#include "zv_state.h"

#include <algorithm>
#include <span>

// Sets and answers texture object parameters, unit environment and coordinate generation. The
// scalar and integer forms convert their arguments and call one vector setter per family, which
// runs the flush, makes the checks, stores the value and marks what changed. Parameters and
// environment find a rule by pname and call its set or get function, while coordinate generation
// switches on pname. Parameters belong to the object bound on the active unit, the other two to
// the unit itself. Apart from the level queries, which read one integer from the level record, a
// query gathers its values as floats and putValues converts them to the caller's type.
#define ZV_SOURCE_FILE "state_tracker/state_texparam"

namespace {

using HasExtension = bool (*)(const ZVExtensionState &);

// The prologue of the vector setters: a pending flush, then Begin/End.
bool prologue(ZVContext *g, const char *text)
{
    // The flush comes before the Begin/End test, so it runs even for a call that is then refused.
    zvStateRunFlush(g);
    if (g->current.insideBeginEnd) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "%s", text);
        return false;
    }
    return true;
}

// Results of the queries: float forms as stored, integer forms truncated
// and saturated (colours scaled by 2^31 first).
void putValues(const GLfloat *v, int count, bool, GLfloat *out) { std::copy(v, v + count, out); }
// The unnamed bool is ignored here. It keeps the signatures alike, so that the query templates can
// call putValues for any result type.
void putValues(const GLfloat *v, int count, bool, GLdouble *out) { std::copy(v, v + count, out); }
void putValues(const GLfloat *v, int count, bool color, GLint *out)
{
    // The product is a double, which holds it exactly. A colour of 0.5 becomes 1073741824, and 1.0
    // becomes 2147483648, one more than a GLint holds, so it saturates to 2147483647.
    for (int k = 0; k < count; k++)
        out[k] = zvFloatToInt<GLint>(color ? v[k] * 2147483648.0 : static_cast<double>(v[k]));
}

// Integer arguments as the vector form takes them.
void intsToFloats(const GLint *in, int count, bool color, GLfloat *out)
{
    // The inverse of the scaling in putValues: 1073741824 becomes 0.5 and -2147483648 becomes
    // -1.0. The division is done in double and rounded to float once, at the end.
    for (int k = 0; k < count; k++)
        out[k] = color ? static_cast<GLfloat>(in[k] / 2147483648.0) : static_cast<GLfloat>(in[k]);
}

// GL enums are far below 2^24, so a float holds them exactly and they survive the trip through the
// float-based tables.
GLfloat enumValue(GLenum e) { return static_cast<GLfloat>(e); }

bool inList(GLenum e, std::initializer_list<GLenum> list)
{
    return std::find(list.begin(), list.end(), e) != list.end();
}

// ---------------------------------------------------------------------------
// Texture object parameters.

struct ParamRule {
    GLenum pname;
    // How many floats set reads and get writes. It may not exceed 4, the size of the buffers in
    // the integer setter and the queries.
    int count;
    // Only the query consults this. The set functions test their extensions themselves, since
    // several of them ignore the call where the query reports an error.
    HasExtension has;  // null: always present
    bool intForm;      // TexParameteriv takes it
    bool color;        // integer forms scale it by 2^-31 / 2^31
    // Checks and stores; false once it has recorded an error.
    bool (*set)(const ZVContext *g, ZVTextureObject *t, const GLfloat *p);
    void (*get)(const ZVTextureObject *t, GLfloat *out);
};

// F is a pointer to a member, fixed at compile time. Each use is therefore an ordinary function
// whose address can stand in a table row, and a plain field needs no function of its own.
template <auto F>
bool setFloat(const ZVContext *, ZVTextureObject *t, const GLfloat *p)
{
    t->*F = p[0];
    return true;
}
template <auto F>
void getFloat(const ZVTextureObject *t, GLfloat *out)
{
    out[0] = static_cast<GLfloat>(t->*F);
}
template <auto F>
void getEnum(const ZVTextureObject *t, GLfloat *out)
{
    out[0] = enumValue(t->*F);
}

bool setBorder(const ZVContext *, ZVTextureObject *t, const GLfloat *p)
{
    std::copy(p, p + 4, t->borderColor);
    return true;
}
void getBorder(const ZVTextureObject *t, GLfloat *out) { std::copy(t->borderColor, t->borderColor + 4, out); }

bool setMagFilter(const ZVContext *, ZVTextureObject *t, const GLfloat *p)
{
    // The value is tested before anything is stored, so a refused call leaves the previous filter
    // in place. The other setters with a list of legal values work the same way.
    const GLenum e = zvFloatToEnum(p[0]);
    if (!inList(e, {GL_NEAREST, GL_LINEAR})) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "TexParamterfv: GL_TEXTURE_MAG_FILTER invalid param: %d", int(e));
        return false;
    }
    t->magFilter = e;
    return true;
}

bool setMinFilter(const ZVContext *, ZVTextureObject *t, const GLfloat *p)
{
    const GLenum e = zvFloatToEnum(p[0]);
    // A rectangle texture has no mipmaps to filter between.
    const bool rect = t->target == GL_TEXTURE_RECTANGLE_NV;
    // The two plain filters are legal for every target; the four mipmap filters are tried only
    // when the texture is not a rectangle.
    if (!inList(e, {GL_NEAREST, GL_LINEAR}) &&
        (rect || !inList(e, {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR,
                             GL_LINEAR_MIPMAP_LINEAR}))) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "TexParamterfv: GL_TEXTURE_MIN_FILTER invalid param: %d", int(e));
        return false;
    }
    t->minFilter = e;
    return true;
}

template <auto F>
bool setWrap(const ZVContext *g, ZVTextureObject *t, const GLfloat *p)
{
    static constexpr const char *names[] = {"WRAP_S", "WRAP_T", "WRAP_R"};
    const GLenum e = zvFloatToEnum(p[0]);
    const ZVExtensionState &x = g->extensions;
    // A rectangle texture's coordinates neither repeat nor mirror.
    const bool other = t->target != GL_TEXTURE_RECTANGLE_NV;
    // Each mode carries its own conditions: the two clamps are always accepted, border clamping
    // needs its extension, and the repeating and mirroring modes also need a target other than a
    // rectangle.
    const bool ok = inList(e, {GL_CLAMP, GL_CLAMP_TO_EDGE}) || (e == GL_REPEAT && other) ||
                    (e == GL_CLAMP_TO_BORDER_ARB && x.ARB_texture_border_clamp) ||
                    (e == GL_MIRRORED_REPEAT_ARB && x.ARB_texture_mirrored_repeat && other) ||
                    ((e == GL_MIRROR_CLAMP_ATI || e == GL_MIRROR_CLAMP_TO_EDGE_ATI) && x.ATI_texture_mirror_once &&
                     other);
    if (!ok) {
        // F is known at compile time, so comparing it with the members picks the matching name for
        // the message: 0 for S, 1 for T and 2 for R.
        const int which = F == &ZVTextureObject::wrapS ? 0 : F == &ZVTextureObject::wrapT ? 1 : 2;
        ZV_STATE_ERROR(GL_INVALID_ENUM, "TexParameterfv: GL_TEXTURE_%s invalid param: 0x%x", names[which], e);
        return false;
    }
    t->*F = e;
    return true;
}

template <auto F>
bool setLevel(const ZVContext *, ZVTextureObject *t, const GLfloat *p)
{
    // Only negative values are refused. There is no upper limit here, so generateMipmaps clamps
    // maxMipLevel itself, and a baseLevel beyond the legal levels simply never matches the level
    // of an image call.
    const GLint e = zvFloatToInt<GLint>(p[0]);
    if (e < 0) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "TexParameterfv: %s invalid param: 0x%x",
                       F == &ZVTextureObject::baseLevel ? "GL_TEXTURE_BASE_LEVEL" : "GL_TEXTURE_MAX_LEVEL",
                       static_cast<unsigned>(e));
        return false;
    }
    t->*F = e;
    return true;
}

// The extension-dependent parameters: ignored, without an error, when the
// extension is missing.
bool setCompareFail(const ZVContext *g, ZVTextureObject *t, const GLfloat *p)
{
    // Returns true even when the value was ignored, because false means that an error has been
    // recorded. The caller then marks the object as changed all the same.
    if (g->extensions.ARB_shadow_ambient)
        t->compareFailValue = p[0];
    return true;
}

bool setGenerateMipmap(const ZVContext *g, ZVTextureObject *t, const GLfloat *p)
{
    // Any nonzero value turns generation on. Only the flag changes here: levels are described the
    // next time the base level is defined or updated.
    if (g->extensions.SGIS_generate_mipmap)
        t->generateMipmap = p[0] != 0.0f;
    return true;
}
void getGenerateMipmap(const ZVTextureObject *t, GLfloat *out) { out[0] = t->generateMipmap ? 1.0f : 0.0f; }

bool setAnisotropy(const ZVContext *g, ZVTextureObject *t, const GLfloat *p)
{
    if (!g->extensions.EXT_texture_filter_anisotropic)
        return true;
    // Too small is an error, too large is clamped: with a limit of 16, 0.5 is refused and 32 is
    // stored as 16.
    if (p[0] < 1.0f) {
        ZV_STATE_ERROR(GL_INVALID_VALUE,
                       "TexParameterfv: GL_TEXTURE_MAX_ANISOTROPY_EXT called with parameter less than 1: %f",
                       double(p[0]));
        return false;
    }
    t->maxAnisotropy = p[0] > g->limits.maxTextureAnisotropy ? g->limits.maxTextureAnisotropy : p[0];
    return true;
}

using O = ZVTextureObject;

bool hasShadowAmbient(const ZVExtensionState &x) { return x.ARB_shadow_ambient; }
bool hasGenerateMipmap(const ZVExtensionState &x) { return x.SGIS_generate_mipmap; }
bool hasAnisotropy(const ZVExtensionState &x) { return x.EXT_texture_filter_anisotropic; }
bool hasDepthTexture(const ZVExtensionState &x) { return x.ARB_depth_texture; }
bool hasShadow(const ZVExtensionState &x) { return x.ARB_shadow; }
bool hasShadowFuncs(const ZVExtensionState &x) { return x.ARB_shadow || x.EXT_shadow_funcs; }

// A parameter of an extension that takes one of a few values, compared as
// floats: ignored without the extension.
template <auto F, auto Has, GLenum A, GLenum B, GLenum C>
bool setExtensionChoice(const ZVContext *g, ZVTextureObject *t, const GLfloat *p)
{
    if (!Has(g->extensions))
        return true;
    // The comparison is made on the float and not on the converted enum, so a value between two
    // enums is refused: GL_LUMINANCE is 6409, and 6409.5 matches nothing. A parameter with only
    // two legal values repeats one of them for C.
    if (!(p[0] == enumValue(A) || p[0] == enumValue(B) || p[0] == enumValue(C))) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "TexParameterfv: %s called with invalid parameter: 0x%x",
                       F == &ZVTextureObject::depthMode ? "GL_DEPTH_TEXTURE_MODE_ARB" : "GL_TEXTURE_COMPARE_MODE_ARB",
                       static_cast<unsigned>(zvFloatToEnum(p[0])));
        return false;
    }
    t->*F = zvFloatToEnum(p[0]);
    return true;
}

bool setCompareFunc(const ZVContext *g, ZVTextureObject *t, const GLfloat *p)
{
    const GLenum e = zvFloatToEnum(p[0]);
    if (g->extensions.ARB_shadow) {
        if (inList(e, {GL_LEQUAL, GL_GEQUAL}))
            t->compareFunc = e;
    } else if (g->extensions.EXT_shadow_funcs) {
        if (inList(e, {GL_LEQUAL, GL_GEQUAL, GL_LESS, GL_GREATER, GL_ALWAYS, GL_NEVER}))
            t->compareFunc = e;
    } else {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "TexParameterfv: GL_TEXTURE_COMPARE_FUNC_ARB called with invalid parameter: 0x%x",
                       e);
        return false;
    }
    return true;
}

// One row per pname, searched from the top, so each pname may appear only once. Adding a parameter
// means adding a row; the setters, the scalar forms and the queries all pick it up from here.
const ParamRule kParams[] = {
    {GL_TEXTURE_MIN_LOD, 1, nullptr, true, false, setFloat<&O::minLod>, getFloat<&O::minLod>},
    {GL_TEXTURE_MAX_LOD, 1, nullptr, true, false, setFloat<&O::maxLod>, getFloat<&O::maxLod>},
    {GL_TEXTURE_BORDER_COLOR, 4, nullptr, true, true, setBorder, getBorder},
    {GL_TEXTURE_PRIORITY, 1, nullptr, true, false, setFloat<&O::priority>, getFloat<&O::priority>},
    {GL_TEXTURE_MAG_FILTER, 1, nullptr, true, false, setMagFilter, getEnum<&O::magFilter>},
    {GL_TEXTURE_MIN_FILTER, 1, nullptr, true, false, setMinFilter, getEnum<&O::minFilter>},
    {GL_TEXTURE_WRAP_S, 1, nullptr, true, false, setWrap<&O::wrapS>, getEnum<&O::wrapS>},
    {GL_TEXTURE_WRAP_T, 1, nullptr, true, false, setWrap<&O::wrapT>, getEnum<&O::wrapT>},
    {GL_TEXTURE_WRAP_R, 1, nullptr, true, false, setWrap<&O::wrapR>, getEnum<&O::wrapR>},
    {GL_TEXTURE_BASE_LEVEL, 1, nullptr, true, false, setLevel<&O::baseLevel>, getFloat<&O::baseLevel>},
    {GL_TEXTURE_MAX_LEVEL, 1, nullptr, true, false, setLevel<&O::maxMipLevel>, getFloat<&O::maxMipLevel>},
    {GL_TEXTURE_COMPARE_FAIL_VALUE_ARB, 1, hasShadowAmbient, false, false, setCompareFail,
     getFloat<&O::compareFailValue>},
    {GL_GENERATE_MIPMAP_SGIS, 1, hasGenerateMipmap, true, false, setGenerateMipmap, getGenerateMipmap},
    {GL_TEXTURE_MAX_ANISOTROPY_EXT, 1, hasAnisotropy, true, false, setAnisotropy, getFloat<&O::maxAnisotropy>},
    {GL_DEPTH_TEXTURE_MODE_ARB, 1, hasDepthTexture, true, false, setExtensionChoice<&O::depthMode, hasDepthTexture, GL_LUMINANCE, GL_INTENSITY, GL_ALPHA>, getEnum<&O::depthMode>},
    {GL_TEXTURE_COMPARE_MODE_ARB, 1, hasShadow, true, false, setExtensionChoice<&O::compareMode, hasShadow, GL_NONE, GL_COMPARE_R_TO_TEXTURE_ARB, GL_NONE>,
     getEnum<&O::compareMode>},
    {GL_TEXTURE_COMPARE_FUNC_ARB, 1, hasShadowFuncs, true, false, setCompareFunc, getEnum<&O::compareFunc>},
};

template <class Rule>
const Rule *findRule(std::span<const Rule> rules, GLenum pname)
{
    // A linear search, with null for an unknown pname. The callers name the rule type explicitly
    // because it cannot be deduced when an array has to be converted to a span.
    for (const Rule &r : rules)
        if (r.pname == pname)
            return &r;
    return nullptr;
}

const ParamRule *paramRule(GLenum pname) { return findRule<ParamRule>(kParams, pname); }

// The object a parameter call names: the active unit's bound object of one
// of the five binding targets. Proxies and cube-map faces name none.
ZVTextureObject *parameterObject(ZVContext *g, GLenum target)
{
    switch (target) {
    case GL_TEXTURE_1D:
    case GL_TEXTURE_2D:
    case GL_TEXTURE_3D:
    case GL_TEXTURE_CUBE_MAP_ARB:
    case GL_TEXTURE_RECTANGLE_NV: break;
    default: return nullptr;
    }
    ZVTextureObject *t = nullptr;
    zvStateGetTextureObjectAndImage(g, target, 0, &t, nullptr);
    return t;
}

// The scalar forms take one value: a pname of several values is refused.
bool takesOneValue(int count, const char *fn, GLenum pname)
{
    // The scalar forms pass the address of a single variable to the vector setter, which would
    // read past it for a pname of four values. A count of 0, used for an unknown pname in
    // coordinate generation, is let through so that the vector setter can report it.
    if (count > 1) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "%s: pname 0x%x takes %d values", fn, pname, count);
        return false;
    }
    return true;
}

}  // namespace

void ZVAPIENTRY zvStateTexParameterfv(GLenum target, GLenum pname, const GLfloat *params)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (!prologue(g, "glTexParameterfv called in Begin/End"))
        return;
    ZVTextureObject *t = parameterObject(g, target);
    if (!t) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "TexParamterfv(invalid target=0x%x)", target);
        return;
    }
    // The target is tested before the pname, so a call with both wrong reports the target.
    const ParamRule *r = paramRule(pname);
    if (!r) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "TexParamterfv: Invalid pname: %d", int(pname));
        return;
    }
    // A false result means that the error is already recorded and nothing was stored, so nothing
    // may be marked.
    if (!r->set(g, t, params))
        return;
    zvBitsDirty(t->objDirty, g->negBitId);
    // The parameter flags are kept per unit, and an object can be bound on several units at once,
    // so they are set for every unit and not just the active one.
    for (GLuint u = 0; u < zvTextureUnitCount(g); u++)
        zvBitsDirty(t->paramDirty[u], g->negBitId);
    zvStateMarkOne(stateBits->texture.dirty, g);
}

void ZVAPIENTRY zvStateTexParameteriv(GLenum target, GLenum pname, const GLint *params)
{
    const ParamRule *r = paramRule(pname);
    // The rule is needed before the conversion, since it tells how many integers to read and
    // whether to scale them. An unknown pname is therefore reported here, ahead of the Begin/End
    // and target tests of the float form.
    if (!r || !r->intForm) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "TexParamteriv: Invalid pname: %d", int(pname));
        return;
    }
    GLfloat f[4] = {};
    intsToFloats(params, r->count, r->color, f);
    zvStateTexParameterfv(target, pname, f);
}

void ZVAPIENTRY zvStateTexParameterf(GLenum target, GLenum pname, GLfloat param)
{
    const ParamRule *r = paramRule(pname);
    // An unknown pname has no rule and falls through, so that zvStateTexParameterfv reports it
    // after its own earlier tests. GL_TEXTURE_BORDER_COLOR, with four values, is the one refused
    // here.
    if (r && !takesOneValue(r->count, "glTexParameterf", pname))
        return;
    zvStateTexParameterfv(target, pname, &param);
}

void ZVAPIENTRY zvStateTexParameteri(GLenum target, GLenum pname, GLint param)
{
    const ParamRule *r = paramRule(pname);
    if (r && !takesOneValue(r->count, "glTexParameteri", pname))
        return;
    // A plain conversion is enough: the only pname that scales its integers takes four values and
    // was refused above.
    const GLfloat f = static_cast<GLfloat>(param);
    zvStateTexParameterfv(target, pname, &f);
}

namespace {

// These are format strings, except beginEnd and resident. A replacement must accept the same
// single argument, which is the target or the pname.
struct GetParamTexts {
    const char *beginEnd, *target, *pname, *anisotropy, *resident;
};
constexpr GetParamTexts kGetParamfv = {"glGetTexParameterfv called in begin/end",
                                       "glGetTexParameterfv: invalid target: 0x%x",
                                       "glGetTexParameterfv: invalid pname: %d",
                                       "glGetTexParameterfv: invalid pname: 0x%x",
                                       "glGetTexParameterfv GL_TEXTURE_RESIDENT is unimplemented"};
constexpr GetParamTexts kGetParamiv = {"glGetTexParameter called in begin/end",
                                       "glGetTexParameteriv: invalid target: 0x%x",
                                       "glGetTexParameter: invalid pname: %d", "glGetTexParameter: invalid pname: 0x%x",
                                       "glGetTexParameteriv GL_TEXTURE_RESIDENT is unimplemented"};

template <class T>
void getTexParameter(GLenum target, GLenum pname, T *params, const GetParamTexts &x)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, x.beginEnd);
    const ZVTextureObject *t = parameterObject(g, target);
    if (!t) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, x.target, target);
        return;
    }
    // This pname has no row in the table, so it is caught here before the search would report it
    // as invalid. The caller's params are left unwritten.
    if (pname == GL_TEXTURE_RESIDENT) {
        zvWarning("%s", x.resident);
        return;
    }
    const ParamRule *r = paramRule(pname);
    if (!r) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, x.pname, int(pname));
        return;
    }
    // A query without the extension is an error, whereas setting most of these parameters without
    // it is quietly ignored.
    if (r->has && !r->has(g->extensions)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, pname == GL_TEXTURE_MAX_ANISOTROPY_EXT ? x.anisotropy
                                                                              : "glGetTexParameter: invalid pname: 0x%x",
                       pname);
        return;
    }
    // get fills only the first count entries, and putValues reads no more than those.
    GLfloat v[4];
    r->get(t, v);
    putValues(v, r->count, r->color, params);
}

}  // namespace

void ZVAPIENTRY zvStateGetTexParameterfv(GLenum target, GLenum pname, GLfloat *params)
{
    getTexParameter(target, pname, params, kGetParamfv);
}

void ZVAPIENTRY zvStateGetTexParameteriv(GLenum target, GLenum pname, GLint *params)
{
    getTexParameter(target, pname, params, kGetParamiv);
}

// ---------------------------------------------------------------------------
// Level queries.

namespace {

struct LevelRule {
    GLenum pname;
    // Level values are all integers, so they skip the float buffer and keep their full precision
    // until the cast to the caller's type.
    GLint (*get)(const ZVTextureLevel *l);
};

template <auto F>
GLint levelField(const ZVTextureLevel *l)
{
    return static_cast<GLint>(l->*F);
}
template <int I>
GLint componentSize(const ZVTextureLevel *l)
{
    // The pointer is null while no descriptor has been set, and the sizes then read as 0. The
    // index follows the table below: red, green, blue, alpha, luminance, intensity.
    return l->componentSizes ? l->componentSizes[I] : 0;
}

using L = ZVTextureLevel;
const LevelRule kLevelParams[] = {
    {GL_TEXTURE_WIDTH, levelField<&L::width>},
    {GL_TEXTURE_HEIGHT, levelField<&L::height>},
    {GL_TEXTURE_DEPTH, levelField<&L::depth>},
    {GL_TEXTURE_INTERNAL_FORMAT, levelField<&L::internalFormat>},
    {GL_TEXTURE_BORDER, levelField<&L::border>},
    {GL_TEXTURE_RED_SIZE, componentSize<0>},
    {GL_TEXTURE_GREEN_SIZE, componentSize<1>},
    {GL_TEXTURE_BLUE_SIZE, componentSize<2>},
    {GL_TEXTURE_ALPHA_SIZE, componentSize<3>},
    {GL_TEXTURE_LUMINANCE_SIZE, componentSize<4>},
    {GL_TEXTURE_INTENSITY_SIZE, componentSize<5>},
    {GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, levelField<&L::byteCount>},
    {GL_TEXTURE_COMPRESSED_ARB, levelField<&L::compressed>},
};

struct GetLevelTexts {
    const char *beginEnd, *level, *target, *pname;
};

template <class T>
void getTexLevelParameter(GLenum target, GLint level, GLenum pname, T *params, const GetLevelTexts &x)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, x.beginEnd);
    // This tests against the general limit whatever the target. A level that is legal here but
    // absent for the target is caught by the lookup, which leaves l null, and is reported as
    // GL_INVALID_ENUM.
    if (level < 0 || level > g->texture.maxLevel) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, x.level, level);
        return;
    }
    ZVTextureLevel *l = nullptr;
    zvTextureLookup(g, target, level, nullptr, &l, false);
    if (!l) {
        // Both target and level are passed although one of the two texts prints only the target.
        // Surplus arguments to a printf-style format are ignored.
        ZV_STATE_ERROR(GL_INVALID_ENUM, x.target, target, level);
        return;
    }
    const LevelRule *r = findRule<LevelRule>(kLevelParams, pname);
    if (!r) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, x.pname, pname);
        return;
    }
    *params = static_cast<T>(r->get(l));
}

}  // namespace

void ZVAPIENTRY zvStateGetTexLevelParameterfv(GLenum target, GLint level, GLenum pname, GLfloat *params)
{
    static constexpr GetLevelTexts texts = {"glGetTexLevelParameterfv called in begin/end",
                                            "glGetTexLevelParameterfv: Invalid level: %d",
                                            "GetTexLevelParameterfv: invalid target: 0x%x or level %d",
                                            "GetTexLevelParameterfv: invalid pname: 0x%x"};
    getTexLevelParameter(target, level, pname, params, texts);
}

void ZVAPIENTRY zvStateGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint *params)
{
    static constexpr GetLevelTexts texts = {"glGetTexLevelParameteriv called in begin/end",
                                            "glGetTexLevelParameteriv: Invalid level: %d",
                                            "GetTexLevelParameteriv: invalid target: 0x%x",
                                            "GetTexLevelParameteriv: invalid pname: 0x%x"};
    getTexLevelParameter(target, level, pname, params, texts);
}

// ---------------------------------------------------------------------------
// The environment.

namespace {

// A rule for GL_TEXTURE_ENV: one pname or a run of three (sources and
// operands), whose entry index is pname - first.
struct EnvRule {
    // The range is inclusive and the ranges of different rows must not overlap. For a single pname
    // both ends are the same and the index passed to set and get is 0.
    GLenum first, last;
    // Values per pname, not per run: each of the three sources is set by a call of its own.
    int count;
    // Read by the query alone; the set functions for these pnames test the extensions themselves.
    bool combine;  // needs the env-combine flag (queries)
    bool color;
    bool (*set)(const ZVContext *g, ZVTextureUnit *u, int i, const GLfloat *p);
    void (*get)(const ZVTextureUnit *u, int i, GLfloat *out);
};

bool envCombine(const ZVContext *g)
{
    return g->extensions.ARB_texture_env_combine;
}

// Returns false so that a set function can record the error and leave in one statement.
bool envFail(GLenum err, const char *text)
{
    ZV_STATE_ERROR(err, "%s", text);
    return false;
}

bool setEnvMode(const ZVContext *, ZVTextureUnit *u, int, const GLfloat *p)
{
    const GLenum e = zvFloatToEnum(p[0]);
    if (!inList(e, {GL_MODULATE, GL_DECAL, GL_BLEND, GL_ADD, GL_REPLACE, GL_COMBINE_ARB})) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glTexEnvfv: invalid param: %f", double(p[0]));
        return false;
    }
    u->envMode = e;
    return true;
}
void getEnvMode(const ZVTextureUnit *u, int, GLfloat *out) { out[0] = enumValue(u->envMode); }

bool setEnvColor(const ZVContext *, ZVTextureUnit *u, int, const GLfloat *p)
{
    // The colour is clamped as it is stored, so a query returns the clamped value: 1.5 reads back
    // as 1.0.
    for (int k = 0; k < 4; k++)
        u->envColor[k] = std::clamp(p[k], 0.0f, 1.0f);
    return true;
}
void getEnvColor(const ZVTextureUnit *u, int, GLfloat *out) { std::copy(u->envColor, u->envColor + 4, out); }

bool combineModeOf(GLenum e)
{
    return inList(e, {GL_REPLACE, GL_MODULATE, GL_ADD, GL_ADD_SIGNED_ARB, GL_INTERPOLATE_ARB, GL_SUBTRACT_ARB});
}

bool setCombineRGB(const ZVContext *g, ZVTextureUnit *u, int, const GLfloat *p)
{
    const GLenum e = zvFloatToEnum(p[0]);
    // Two extensions contribute separately: the ordinary combine modes need env-combine, the
    // dot-product modes need dot3, and either can be present without the other.
    const bool ok = (envCombine(g) && combineModeOf(e)) ||
                    (g->extensions.ARB_texture_env_dot3 &&
                     inList(e, {GL_DOT3_RGB_ARB, GL_DOT3_RGBA_ARB, GL_DOT3_RGB_EXT, GL_DOT3_RGBA_EXT}));
    if (!ok) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glTexEnvfv(param=0x%x", e);
        return false;
    }
    u->combineModeRGB = e;
    return true;
}

bool setCombineAlpha(const ZVContext *g, ZVTextureUnit *u, int, const GLfloat *p)
{
    const GLenum e = zvFloatToEnum(p[0]);
    // The dot-product modes are missing from the alpha list, because they exist as RGB modes only.
    if (!envCombine(g) || !combineModeOf(e))
        return envFail(GL_INVALID_ENUM, "glTexEnvfv");
    u->combineModeAlpha = e;
    return true;
}

template <auto F>
void getUnitEnum(const ZVTextureUnit *u, int, GLfloat *out)
{
    out[0] = enumValue(u->*F);
}

template <auto F>
bool setSource(const ZVContext *g, ZVTextureUnit *u, int i, const GLfloat *p)
{
    const GLenum e = zvFloatToEnum(p[0]);
    // The crossbar extension also lets a unit read another unit's texture, named by its unit enum.
    // The upper bound is exclusive: with 4 units, GL_TEXTURE0_ARB + 3 is accepted and
    // GL_TEXTURE0_ARB + 4 is refused.
    const bool ok = (envCombine(g) && inList(e, {GL_TEXTURE, GL_CONSTANT_ARB, GL_PRIMARY_COLOR_ARB, GL_PREVIOUS_ARB})) ||
                    (g->extensions.ARB_texture_env_crossbar && e >= GL_TEXTURE0_ARB &&
                     e < GL_TEXTURE0_ARB + zvTextureUnitCount(g));
    if (!ok)
        return envFail(GL_INVALID_ENUM, "glTexEnvfv");
    (u->*F)[i] = e;
    return true;
}

bool setOperandRGB(const ZVContext *g, ZVTextureUnit *u, int i, const GLfloat *p)
{
    const GLenum e = zvFloatToEnum(p[0]);
    if (!envCombine(g) ||
        !inList(e, {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}))
        return envFail(GL_INVALID_ENUM, "glTexEnvfv");
    // i is 0 to 2, as envRule matched the pname to a run of three before this was called.
    u->combineOperandRGB[i] = e;
    return true;
}

bool setOperandAlpha(const ZVContext *g, ZVTextureUnit *u, int i, const GLfloat *p)
{
    const GLenum e = zvFloatToEnum(p[0]);
    // An alpha operand can only come from alpha, so the two colour operands allowed for RGB are
    // refused.
    if (!envCombine(g) || !inList(e, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA})) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glTexEnvfv(param=0x%x)", e);
        return false;
    }
    u->combineOperandAlpha[i] = e;
    return true;
}

template <auto F>
void getIndexed(const ZVTextureUnit *u, int i, GLfloat *out)
{
    out[0] = enumValue((u->*F)[i]);
}

template <auto F>
bool setScale(const ZVContext *g, ZVTextureUnit *u, int, const GLfloat *p)
{
    // Only the exact values 1, 2 and 4 are legal scales, so 3 or 2.5 is refused and not rounded.
    if (!envCombine(g) || !(p[0] == 1.0f || p[0] == 2.0f || p[0] == 4.0f))
        return envFail(GL_INVALID_VALUE, "glTexEnvfv");
    u->*F = p[0];
    return true;
}
template <auto F>
void getUnitFloat(const ZVTextureUnit *u, int, GLfloat *out)
{
    out[0] = u->*F;
}

using U = ZVTextureUnit;
// The source and operand rows each cover three consecutive enums. GL_SOURCE2_RGB_ARB falls in the
// row that starts at GL_SOURCE0_RGB_ARB and reaches combineSourceRGB[2].
const EnvRule kEnv[] = {
    {GL_TEXTURE_ENV_MODE, GL_TEXTURE_ENV_MODE, 1, false, false, setEnvMode, getEnvMode},
    {GL_TEXTURE_ENV_COLOR, GL_TEXTURE_ENV_COLOR, 4, false, true, setEnvColor, getEnvColor},
    {GL_COMBINE_RGB_ARB, GL_COMBINE_RGB_ARB, 1, true, false, setCombineRGB, getUnitEnum<&U::combineModeRGB>},
    {GL_COMBINE_ALPHA_ARB, GL_COMBINE_ALPHA_ARB, 1, true, false, setCombineAlpha, getUnitEnum<&U::combineModeAlpha>},
    {GL_SOURCE0_RGB_ARB, GL_SOURCE2_RGB_ARB, 1, true, false, setSource<&U::combineSourceRGB>,
     getIndexed<&U::combineSourceRGB>},
    {GL_SOURCE0_ALPHA_ARB, GL_SOURCE2_ALPHA_ARB, 1, true, false, setSource<&U::combineSourceAlpha>,
     getIndexed<&U::combineSourceAlpha>},
    {GL_OPERAND0_RGB_ARB, GL_OPERAND2_RGB_ARB, 1, true, false, setOperandRGB, getIndexed<&U::combineOperandRGB>},
    {GL_OPERAND0_ALPHA_ARB, GL_OPERAND2_ALPHA_ARB, 1, true, false, setOperandAlpha,
     getIndexed<&U::combineOperandAlpha>},
    {GL_RGB_SCALE_ARB, GL_RGB_SCALE_ARB, 1, true, false, setScale<&U::rgbScale>, getUnitFloat<&U::rgbScale>},
    {GL_ALPHA_SCALE, GL_ALPHA_SCALE, 1, true, false, setScale<&U::alphaScale>, getUnitFloat<&U::alphaScale>},
};

const EnvRule *envRule(GLenum pname)
{
    // The rows hold ranges, so findRule, which compares a single pname, cannot be used here.
    for (const EnvRule &r : kEnv)
        if (pname >= r.first && pname <= r.last)
            return &r;
    return nullptr;
}

// The pnames of the integer form besides the environment's own.
bool envIntPname(GLenum pname)
{
    // The two extra pnames belong to the filter-control and point-sprite targets and have no row
    // in kEnv. Without them here the integer forms could not set either one. Whether the pname
    // fits the target is left to zvStateTexEnvfv.
    return envRule(pname) || pname == GL_TEXTURE_LOD_BIAS_EXT || pname == GL_COORD_REPLACE_ARB;
}

int envCount(GLenum pname)
{
    const EnvRule *r = envRule(pname);
    // A pname without a rule counts as one value. That is right for the LOD bias and coordinate
    // replacement, and it lets an unknown pname go on to the vector form, which reports it.
    return r ? r->count : 1;
}

void markEnv(const ZVContext *g)
{
    // Marks the active unit's bit, so it must run while the unit that was written is still the
    // active one.
    zvStateMark(stateBits->texture.envBit[g->texture.activeUnit], stateBits->texture.dirty, g);
}

}  // namespace

void ZVAPIENTRY zvStateTexEnvfv(GLenum target, GLenum pname, const GLfloat *params)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (!prologue(g, "glTexEnvfv called in begin/end"))
        return;
    const GLuint unit = g->texture.activeUnit;
    ZVTextureUnit *u = &g->texture.unit[unit];
    // The two extension targets are dealt with first, since each has exactly one pname and neither
    // is in the table. The extension is tested together with the pname, so either fault gives the
    // same error.
    if (target == GL_TEXTURE_FILTER_CONTROL_EXT) {
        if (pname != GL_TEXTURE_LOD_BIAS_EXT || !g->extensions.EXT_texture_lod_bias) {
            ZV_STATE_ERROR(GL_INVALID_ENUM, "glTexEnv");
            return;
        }
        u->lodBias = params[0];
        markEnv(g);
        return;
    }
    if (target == GL_POINT_SPRITE_ARB) {
        if (pname != GL_COORD_REPLACE_ARB || !g->extensions.ARB_point_sprite) {
            ZV_STATE_ERROR(GL_INVALID_ENUM, "glTexEnv");
            return;
        }
        // Coordinate replacement is set through the texture environment but stored with the point
        // state, for each unit. It is therefore the point flags that are marked here and not the
        // texture ones.
        g->point.coordReplacement[unit] = params[0] != 0.0f;
        zvStateMark(stateBits->point.coordReplacement[unit], stateBits->point.dirty, g);
        return;
    }
    if (target != GL_TEXTURE_ENV) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glTexEnvfv: target != GL_TEXTURE_ENV: %d", int(target));
        return;
    }
    const EnvRule *r = envRule(pname);
    if (!r) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glTexEnvfv: invalid pname: %d", int(pname));
        return;
    }
    // The difference from the first pname of the row is the entry index: 2 for
    // GL_OPERAND2_RGB_ARB, 0 for any pname on its own. The unit is marked only if the value was
    // accepted.
    if (r->set(g, u, static_cast<int>(pname - r->first), params))
        markEnv(g);
}

void ZVAPIENTRY zvStateTexEnviv(GLenum target, GLenum pname, const GLint *params)
{
    // Tested before any integer is read, so an unknown pname is reported ahead of the Begin/End
    // and target tests.
    if (!envIntPname(pname)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glTexEnvfv: invalid pname: %d", int(pname));
        return;
    }
    GLfloat f[4] = {};
    // Only the environment colour is scaled to the range of a colour; enums, scales and the LOD
    // bias keep their integer value.
    intsToFloats(params, envCount(pname), pname == GL_TEXTURE_ENV_COLOR, f);
    zvStateTexEnvfv(target, pname, f);
}

void ZVAPIENTRY zvStateTexEnvf(GLenum target, GLenum pname, GLfloat param)
{
    // Refuses GL_TEXTURE_ENV_COLOR, whose four values cannot come from one scalar.
    if (!takesOneValue(envCount(pname), "glTexEnvf", pname))
        return;
    zvStateTexEnvfv(target, pname, &param);
}

void ZVAPIENTRY zvStateTexEnvi(GLenum target, GLenum pname, GLint param)
{
    if (!takesOneValue(envCount(pname), "glTexEnvi", pname))
        return;
    const GLfloat f = static_cast<GLfloat>(param);
    zvStateTexEnvfv(target, pname, &f);
}

namespace {

struct GetEnvTexts {
    const char *beginEnd, *target, *combine, *pname;
};

template <class T>
void getTexEnv(GLenum target, GLenum pname, T *params, const GetEnvTexts &x)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, x.beginEnd);
    const GLuint unit = g->texture.activeUnit;
    const ZVTextureUnit *u = &g->texture.unit[unit];
    GLfloat v[4];
    // Mirrors the setter: these targets are answered ahead of the table. lod selects both the
    // pname and extension test and the place the value is read from.
    if (target == GL_TEXTURE_FILTER_CONTROL_EXT || target == GL_POINT_SPRITE_ARB) {
        const bool lod = target == GL_TEXTURE_FILTER_CONTROL_EXT;
        if (lod ? (pname != GL_TEXTURE_LOD_BIAS_EXT || !g->extensions.EXT_texture_lod_bias)
                : (pname != GL_COORD_REPLACE_ARB || !g->extensions.ARB_point_sprite)) {
            ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetTexEnv");
            return;
        }
        v[0] = lod ? u->lodBias : (g->point.coordReplacement[unit] ? 1.0f : 0.0f);
        putValues(v, 1, false, params);
        return;
    }
    if (target != GL_TEXTURE_ENV) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, x.target, int(target));
        return;
    }
    const EnvRule *r = envRule(pname);
    if (!r) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, x.pname, int(pname));
        return;
    }
    // The setters make this test inside each set function. The get functions have no context to
    // ask, so the query makes it here for the whole row.
    if (r->combine && !envCombine(g)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "%s", x.combine);
        return;
    }
    r->get(u, static_cast<int>(pname - r->first), v);
    putValues(v, r->count, r->color, params);
}

}  // namespace

void ZVAPIENTRY zvStateGetTexEnvfv(GLenum target, GLenum pname, GLfloat *params)
{
    static constexpr GetEnvTexts texts = {"glGetTexEnvfv called in begin/end", "glGetTexEnvfv: target != GL_TEXTURE_ENV: %d",
                                          "glGetTexEnvfv(pname)", "glGetTexEnvfv: invalid pname: %d"};
    getTexEnv(target, pname, params, texts);
}

void ZVAPIENTRY zvStateGetTexEnviv(GLenum target, GLenum pname, GLint *params)
{
    static constexpr GetEnvTexts texts = {"glGetTexEnviv called in begin/end", "glGetTexEnviv: target != GL_TEXTURE_ENV: %d",
                                          "glGetTexEnviv(pname)", "glGetTexEnviv: invalid pname: %d"};
    getTexEnv(target, pname, params, texts);
}

// ---------------------------------------------------------------------------
// Coordinate generation.

namespace {

int genValueCount(GLenum pname)
{
    // 0 doubles as the mark of an unknown pname. The converting setters and the query test for it,
    // while the scalar forms let it pass on to zvStateTexGendv.
    switch (pname) {
    case GL_TEXTURE_GEN_MODE: return 1;
    case GL_OBJECT_PLANE:
    case GL_EYE_PLANE: return 4;
    default: return 0;
    }
}

// The modes a coordinate can take: sphere maps for S and T only, the
// reflection and normal maps (with the cube-map flag) for S, T and R.
bool genModeAllowed(const ZVContext *g, int coord, GLenum mode)
{
    switch (mode) {
    case GL_OBJECT_LINEAR:
    case GL_EYE_LINEAR: return true;
    // coord runs from 0 to 3 for S, T, R and Q, so coord < 2 means S or T and coord < 3 leaves out
    // only Q.
    case GL_SPHERE_MAP: return coord < 2;
    case GL_REFLECTION_MAP_ARB:
    case GL_NORMAL_MAP_ARB: return coord < 3 && g->extensions.ARB_texture_cube_map;
    default: return false;
    }
}

template <class T>
void texGenConverted(GLenum coord, GLenum pname, const T *params)
{
    // The count has to be known before params is read, so an unknown pname is reported here, ahead
    // of the Begin/End and coordinate tests.
    const int count = genValueCount(pname);
    if (!count) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glTexGen called with bogus pname: %d", int(pname));
        return;
    }
    GLdouble d[4] = {};
    // Both floats and 32-bit integers convert to double exactly, so one double version can serve
    // every form without changing a value.
    for (int k = 0; k < count; k++)
        d[k] = static_cast<GLdouble>(params[k]);
    zvStateTexGendv(coord, pname, d);
}

template <class T>
void texGenScalar(GLenum coord, GLenum pname, T param, const char *fn)
{
    // A plane has four values and is refused here; zvStateTexGendv would otherwise read four
    // doubles from the address of one.
    if (!takesOneValue(genValueCount(pname), fn, pname))
        return;
    const GLdouble d = static_cast<GLdouble>(param);
    zvStateTexGendv(coord, pname, &d);
}

}  // namespace

void ZVAPIENTRY zvStateTexGendv(GLenum coord, GLenum pname, const GLdouble *params)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (!prologue(g, "glTexGen called in begin/end"))
        return;
    // GL_S to GL_Q are consecutive, so after this test coord - GL_S is an index from 0 to 3 for
    // the per-coordinate arrays.
    if (coord < GL_S || coord > GL_Q) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glTexGen called with bogus coord: %d", int(coord));
        return;
    }
    const int c = static_cast<int>(coord - GL_S);
    const GLuint unit = g->texture.activeUnit;
    ZVTextureUnit *u = &g->texture.unit[unit];
    ZVTextureBits *tb = &stateBits->texture;
    switch (pname) {
    case GL_TEXTURE_GEN_MODE: {
        const GLenum e = zvFloatToEnum(params[0]);
        if (!genModeAllowed(g, c, e)) {
            ZV_STATE_ERROR(GL_INVALID_ENUM, c < 2 ? "glTexGendv called with bad param: %lf" : "glTexGen called with bad param: %lf",
                           params[0]);
            return;
        }
        u->genMode[c] = e;
        zvStateMark(tb->genModeBit[unit], tb->dirty, g);
        return;
    }
    case GL_OBJECT_PLANE:
        // An object plane is stored as given, with only the loss from double to float, since it
        // applies to untransformed coordinates.
        for (int k = 0; k < 4; k++)
            u->objectPlane[c][k] = static_cast<GLfloat>(params[k]);
        zvStateMark(tb->objectPlaneBit[unit], tb->dirty, g);
        return;
    case GL_EYE_PLANE: {
        GLfloat p[4];
        for (int k = 0; k < 4; k++)
            p[k] = static_cast<GLfloat>(params[k]);
        // An eye plane is transformed by the inverse of the modelview matrix in force at this
        // call, so later matrix changes do not affect it. If the matrix moves points by -5 in z,
        // the plane (0, 0, 1, 0) is stored as (0, 0, 1, 5). The work is done on the copy p, and
        // the unit is written only with the finished result.
        ZVmatrix inv;
        zvMatrixInvertTranspose(&inv, g->transform.modelViewStack.top);
        zvStateTransformXformPointMatrixf(&inv, p);
        std::copy(p, p + 4, u->eyePlane[c]);
        zvStateMark(tb->eyePlaneBit[unit], tb->dirty, g);
        return;
    }
    default:
        ZV_STATE_ERROR(GL_INVALID_ENUM, c == 0 ? "glTexGendv called with bogus pname: %d" : "glTexGen called with bogus pname: %d",
                       int(pname));
        return;
    }
}

void ZVAPIENTRY zvStateTexGenfv(GLenum coord, GLenum pname, const GLfloat *params)
{
    texGenConverted(coord, pname, params);
}

void ZVAPIENTRY zvStateTexGeniv(GLenum coord, GLenum pname, const GLint *params)
{
    texGenConverted(coord, pname, params);
}

void ZVAPIENTRY zvStateTexGend(GLenum coord, GLenum pname, GLdouble param)
{
    texGenScalar(coord, pname, param, "glTexGend");
}

void ZVAPIENTRY zvStateTexGenf(GLenum coord, GLenum pname, GLfloat param)
{
    texGenScalar(coord, pname, param, "glTexGenf");
}

void ZVAPIENTRY zvStateTexGeni(GLenum coord, GLenum pname, GLint param)
{
    texGenScalar(coord, pname, param, "glTexGeni");
}

namespace {

struct GetGenTexts {
    const char *beginEnd, *coord, *pname;
};

template <class T>
void getTexGen(GLenum coord, GLenum pname, T *params, const GetGenTexts &x)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, x.beginEnd);
    // The pname is tested before the coordinate, the reverse of the order in zvStateTexGendv, so a
    // call with both wrong reports the pname.
    const int count = genValueCount(pname);
    if (!count) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, x.pname, int(pname));
        return;
    }
    if (coord < GL_S || coord > GL_Q) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, x.coord, int(coord));
        return;
    }
    const int c = static_cast<int>(coord - GL_S);
    const ZVTextureUnit *u = &g->texture.unit[g->texture.activeUnit];
    GLfloat v[4];
    // The mode fills one entry and a plane fills four, which matches count. An eye plane comes
    // back as it was stored, already transformed, and so may differ from what the application
    // passed in.
    if (pname == GL_TEXTURE_GEN_MODE)
        v[0] = enumValue(u->genMode[c]);
    else
        std::copy_n(pname == GL_OBJECT_PLANE ? u->objectPlane[c] : u->eyePlane[c], 4, v);
    // No scaling is asked for, as planes are not colours: the integer form truncates a plane value
    // of 2.7 to 2.
    putValues(v, count, false, params);
}

}  // namespace

void ZVAPIENTRY zvStateGetTexGendv(GLenum coord, GLenum pname, GLdouble *params)
{
    static constexpr GetGenTexts texts = {"glGetTexGen called in begin/end", "glGetTexGen called with bogus coord: %d",
                                          "glGetTexGen called with bogus pname: %d"};
    getTexGen(coord, pname, params, texts);
}

void ZVAPIENTRY zvStateGetTexGenfv(GLenum coord, GLenum pname, GLfloat *params)
{
    static constexpr GetGenTexts texts = {"glGetTexGenfv called in begin/end",
                                          "glGetTexGenfv called with bogus coord: %d",
                                          "glGetTexGenfv called with bogus pname: %d"};
    getTexGen(coord, pname, params, texts);
}

void ZVAPIENTRY zvStateGetTexGeniv(GLenum coord, GLenum pname, GLint *params)
{
    static constexpr GetGenTexts texts = {"glGetTexGeniv called in begin/end",
                                          "glGetTexGeniv called with bogus coord: %d",
                                          "glGetTexGen called with bogus pname: %d"};
    getTexGen(coord, pname, params, texts);
}
