// Reading the real GL implementation's state back into the current context.
//
// A piece of state is read when its bit member shares a bit with the
// context's negBitId: some other context is marked out of date for it, which
// is what every setter of this context leaves behind. A group is entered only
// when its `dirty` member flags. No bit is changed.
//
// Each value buffer handed to the implementation starts as the tracked
// value and is stored back afterwards, so an implementation that does not
// answer leaves the field as it was.
//
// Every group that is read has one read function in kGroupReads, in the
// order of the reads; most describe their members as rows of one table.
#include "zv_state.h"

#include <cstring>

#define ZV_SOURCE_FILE "state_tracker/state_hwquery"

namespace {

// The two warning counters: the per-error warning of the drain and the
// closing warning of the query. Each text appears at most five times.
int drainWarnings;
int syncWarnings;
// The warning texts spell out "out of 5" as a literal, so a change of this limit has to be made in
// both format strings as well.
constexpr int kMaxWarnings = 5;

// Passed through every group reader so that one object carries the context, its complement id and
// the two framebuffer object names. A name of 0 means that no object stands for that window
// buffer, and readWindowBuffer tests for this before it compares names.
struct Query {
    ZVContext *c;
    const uint32_t *neg;
    GLuint frontFbo;
    GLuint backFbo;

    bool flags(const uint32_t *member) const { return zvBitsAny(member, neg); }
};

// ---------------------------------------------------------------------------
// Rows: one member, one query, one field.

// TexEnv and TexGen reads take the row's target (GL_TEXTURE_ENV or a coordinate).
enum class Ask : uint8_t { Enabled, Booleans, Integers, Floats, TexEnvInts, TexEnvFloats, TexGenInts, TexGenFloats, Custom };
// How the tracked field is stored, independent of how the value is asked for: the depth range is
// asked as floats and kept as doubles, and the line stipple pattern is asked as an integer and
// kept in 16 bits.
enum class Into : uint8_t { Boolean, Enum, Int, Float, Double, UShort };

// Offsets instead of pointers let one constant table serve whichever context is current: readRows
// adds them to the base addresses of the bit record and the state record. Both bases must be of
// the struct types named in the row's macro, because the offsets carry no type.
struct Row {
    size_t member;  // byte offset of the bit member in the group's bit record
    Ask ask;
    GLenum pname;
    uint8_t count;
    Into into;
    size_t field;  // byte offset of the first field in the group's record
    // Set on rows whose ask is Custom and null on the others. It receives the query alone, so it
    // has to find its own record through q.c.
    void (*custom)(Query &q);
    GLenum target = 0;  // of the TexEnv and TexGen reads
};

// Size of the stack buffers in readRow and its helpers. A row's count must not exceed it, and the
// implementation must not answer a row's pname with more values than this, since it writes
// straight into the buffer.
constexpr int kMaxRowValues = 4;

// The ask and into arguments are bare enumerator names, qualified here. The member and field
// arguments go to offsetof, so they may also be array elements or nested fields, such as
// texGenEnable[0] or grid1D.un.
#define ZV_ROW(Bits, member, State, ask, pname, count, into, field) \
    Row { offsetof(Bits, member), Ask::ask, (pname), (count), Into::into, offsetof(State, field), nullptr }
#define ZV_TARGET_ROW(Bits, member, State, ask, target, pname, count, into, field)                               \
    Row { offsetof(Bits, member), Ask::ask, (pname), (count), Into::into, offsetof(State, field), nullptr, (target) }
// The zero pname, count and field are fillers. readRows still forms an address from the field
// offset, but the Custom case of readRow does not use it.
#define ZV_CUSTOM_ROW(Bits, member, fn) \
    Row { offsetof(Bits, member), Ask::Custom, 0, 0, Into::Int, 0, (fn) }

// Widens one tracked value for use in a GLint buffer. Enum fields go through GLint so that their
// 32 bits survive: a write mask of 0xffffffff loads as -1, and storeInteger turns -1 back into
// 0xffffffff.
int64_t loadInteger(const char *p, Into into, int i)
{
    switch (into) {
    case Into::Boolean: return reinterpret_cast<const GLboolean *>(p)[i];
    case Into::Enum: return static_cast<GLint>(reinterpret_cast<const GLenum *>(p)[i]);
    case Into::Int: return reinterpret_cast<const GLint *>(p)[i];
    case Into::UShort: return reinterpret_cast<const GLushort *>(p)[i];
    case Into::Float: return static_cast<int64_t>(reinterpret_cast<const GLfloat *>(p)[i]);
    case Into::Double: return static_cast<int64_t>(reinterpret_cast<const GLdouble *>(p)[i]);
    }
    // Reached only with a value outside the enumeration. The switch has no default label, which
    // lets a compiler warn when a new Into value has no case.
    return 0;
}

// The inverse of loadInteger, narrowing to the width of the field. A Boolean keeps the low byte,
// so 1 stays 1 while 0x100 would become 0. A UShort keeps the low 16 bits, so a stipple pattern
// answered as 65535 is stored as 0xffff.
void storeInteger(char *p, Into into, int i, GLint v)
{
    switch (into) {
    case Into::Boolean: reinterpret_cast<GLboolean *>(p)[i] = static_cast<GLboolean>(v & 0xff); break;
    case Into::Enum: reinterpret_cast<GLenum *>(p)[i] = static_cast<GLenum>(v); break;
    case Into::Int: reinterpret_cast<GLint *>(p)[i] = v; break;
    case Into::UShort: reinterpret_cast<GLushort *>(p)[i] = static_cast<GLushort>(v & 0xffff); break;
    case Into::Float: reinterpret_cast<GLfloat *>(p)[i] = static_cast<GLfloat>(v); break;
    case Into::Double: reinterpret_cast<GLdouble *>(p)[i] = v; break;
    }
}

// Float and Double fields are handled here and not passed to loadInteger, which would cut the
// fraction off: a fog density of 0.5 would be loaded as 0.
GLfloat loadFloat(const char *p, Into into, int i)
{
    if (into == Into::Float)
        return reinterpret_cast<const GLfloat *>(p)[i];
    if (into == Into::Double)
        return static_cast<GLfloat>(reinterpret_cast<const GLdouble *>(p)[i]);
    return static_cast<GLfloat>(loadInteger(p, into, i));
}

// Mirrors loadFloat: the two floating types are stored directly so that the fraction is kept, and
// other fields go through the integer path with its narrowing.
void storeFloat(char *p, Into into, int i, GLfloat v)
{
    if (into == Into::Float)
        reinterpret_cast<GLfloat *>(p)[i] = v;
    else if (into == Into::Double)
        reinterpret_cast<GLdouble *>(p)[i] = v;
    else
        storeInteger(p, into, i, static_cast<GLint>(v));
}

// Loads the field into a GLint buffer, lets the callback overwrite it, and stores the buffer back.
// An unanswered query is harmless because load and store undo each other: a pattern of 0xAAAA goes
// in as 43690 and comes out as 0xAAAA.
template <typename Get>
void readIntegers(const Row &r, char *field, Get get)
{
    GLint v[kMaxRowValues];
    for (int i = 0; i < r.count; i++)
        v[i] = static_cast<GLint>(loadInteger(field, r.into, i));
    get(v);
    for (int i = 0; i < r.count; i++)
        storeInteger(field, r.into, i, v[i]);
}

// The float counterpart of readIntegers. A Double field passes through GLfloat on the way, so the
// depth range is stored with float precision.
template <typename Get>
void readFloats(const Row &r, char *field, Get get)
{
    GLfloat v[kMaxRowValues];
    for (int i = 0; i < r.count; i++)
        v[i] = loadFloat(field, r.into, i);
    get(v);
    for (int i = 0; i < r.count; i++)
        storeFloat(field, r.into, i, v[i]);
}

// Carries out one row whose member has already been found flagged. Texture enables, TexEnv and
// TexGen answers belong to the implementation's active unit, so readTexture selects the unit
// before it calls this.
void readRow(Query &q, const Row &r, char *field)
{
    switch (r.ask) {
    // There is no buffer to start from the tracked value here: the return value of IsEnabled
    // replaces the field on each read. For a capability the implementation rejects, GL returns
    // GL_FALSE and records an error, which the closing drain removes.
    case Ask::Enabled:
        storeInteger(field, r.into, 0, diff_api.IsEnabled(r.pname));
        break;
    // Needs its own buffer type, since GetBooleanv writes one byte per value. With a GLint buffer
    // the four bytes of the colour write mask would all land in the first element.
    case Ask::Booleans: {
        GLboolean v[kMaxRowValues];
        for (int i = 0; i < r.count; i++)
            v[i] = static_cast<GLboolean>(loadInteger(field, r.into, i) & 0xff);
        diff_api.GetBooleanv(r.pname, v);
        for (int i = 0; i < r.count; i++)
            storeInteger(field, r.into, i, v[i]);
        break;
    }
    case Ask::Integers:
        readIntegers(r, field, [&r](GLint *v) { diff_api.GetIntegerv(r.pname, v); });
        break;
    case Ask::Floats:
        readFloats(r, field, [&r](GLfloat *v) { diff_api.GetFloatv(r.pname, v); });
        break;
    case Ask::TexEnvInts:
        readIntegers(r, field, [&r](GLint *v) { diff_api.GetTexEnviv(r.target, r.pname, v); });
        break;
    case Ask::TexEnvFloats:
        readFloats(r, field, [&r](GLfloat *v) { diff_api.GetTexEnvfv(r.target, r.pname, v); });
        break;
    case Ask::TexGenInts:
        readIntegers(r, field, [&r](GLint *v) { diff_api.GetTexGeniv(r.target, r.pname, v); });
        break;
    case Ask::TexGenFloats:
        readFloats(r, field, [&r](GLfloat *v) { diff_api.GetTexGenfv(r.target, r.pname, v); });
        break;
    // The field pointer is ignored. Such a function reads through calls or into places that one
    // pname and one field cannot describe.
    case Ask::Custom:
        r.custom(q);
        break;
    }
}

// Tests and reads the rows from top to bottom. Rows may share a member, and since no bit is
// cleared by a read, each of them sees the same answer: one flagged enable member reads all the
// enables listed under it. When two flagged rows fill the same field, the lower one decides.
template <size_t N>
void readRows(Query &q, const Row (&rows)[N], const void *bits, void *state)
{
    for (const Row &r : rows) {
        static_assert(N > 0);
        const auto *member = reinterpret_cast<const uint32_t *>(static_cast<const char *>(bits) + r.member);
        if (q.flags(member))
            readRow(q, r, static_cast<char *>(state) + r.field);
    }
}

// Selects texture unit `unit` on the implementation when *hw differs.
void selectUnit(GLuint *hw, GLuint unit)
{
    // The caller keeps hw as a local record of the unit the implementation is on; the context's
    // activeUnit is not touched. It must start at the unit that is really active, otherwise the
    // comparison could skip a switch that is needed.
    if (*hw != unit) {
        diff_api.ActiveTextureARB(GL_TEXTURE0_ARB + unit);
        *hw = unit;
    }
}

// Closes a walk made with selectUnit. If the walk ended on the context's own unit, or selected
// none, no call is made.
void restoreUnit(const Query &q, GLuint hw)
{
    if (hw != q.c->texture.activeUnit)
        diff_api.ActiveTextureARB(GL_TEXTURE0_ARB + q.c->texture.activeUnit);
}

// Texture units the query walks: the limit, within the records' arrays.
GLuint unitCount(const ZVContext *c, GLuint arrayUnits)
{
    // The limit is signed and is clamped before the cast, because -1 would turn into a huge
    // unsigned number and select the whole array. With arrays of 8 units, a limit of 4 gives 4, a
    // limit of 32 gives 8 and a negative one gives 0.
    GLint limit = c->limits.maxTextureUnits;
    if (limit < 0)
        limit = 0;
    return static_cast<GLuint>(limit) < arrayUnits ? static_cast<GLuint>(limit) : arrayUnits;
}

// ---------------------------------------------------------------------------
// Colour buffer.

// A buffer of GL_COLOR_ATTACHMENT0 on the framebuffer object that stands for
// the window's back or front buffer is recorded as that buffer. With another
// framebuffer object bound the buffer is that object's: it goes where
// DrawBuffer and ReadBuffer record it, the object the context has bound
// (nowhere when it has none), and the window-system buffer stays as it was.
void readWindowBuffer(Query &q, GLenum bufferPname, GLenum bindingPname, const char *nullBinding, GLenum *field,
                      GLenum *objectField)
{
    // Starting from the tracked value means that an unanswered query carries the old buffer
    // through the tests below.
    GLint value = static_cast<GLint>(*field);
    diff_api.GetIntegerv(bufferPname, &value);
    // Stays 0 when the binding query is not answered, as on an implementation without framebuffer
    // objects. The value then ends up in the window-system field.
    GLint binding = 0;
    diff_api.GetIntegerv(bindingPname, &binding);
    const auto bound = static_cast<GLuint>(binding);
    // Translation is needed only if at least one object stands in for a window buffer. With
    // backFbo 5 bound, an answer of GL_COLOR_ATTACHMENT0 is recorded as GL_BACK. An answer of
    // GL_NONE on the same object skips this block and is stored in *field unchanged.
    if (static_cast<GLenum>(value) == GL_COLOR_ATTACHMENT0_EXT && (q.frontFbo || q.backFbo)) {
        // A colour attachment is not a buffer of the default framebuffer, so this pair of answers
        // does not fit together. It is reported but does not end the read: neither name below
        // matches 0, and the value is stored as it came.
        if (binding == 0)
            zvWarning("%s", nullBinding);
        // The back buffer is tested first, so GL_BACK is recorded if both names are the same
        // object.
        if (q.backFbo && bound == q.backFbo) {
            *field = GL_BACK;
            return;
        }
        if (q.frontFbo && bound == q.frontFbo) {
            *field = GL_FRONT;
            return;
        }
    }
    if (bound != 0 && bound != q.backFbo && bound != q.frontFbo) {
        if (objectField)
            *objectField = static_cast<GLenum>(value);
        return;
    }
    *field = static_cast<GLenum>(value);
}

void readDrawBuffer(Query &q)
{
    ZVFramebufferObject *fb = q.c->framebufferobject.drawFB;
    readWindowBuffer(q, GL_DRAW_BUFFER, GL_DRAW_FRAMEBUFFER_BINDING_EXT,
                     "HW state synch: GL_DRAW_FRAMEBUFFER_BINDING is NULL", &q.c->buffer.drawBuffer,
                     fb ? &fb->drawBuffer : nullptr);
}

void readReadBuffer(Query &q)
{
    ZVFramebufferObject *fb = q.c->framebufferobject.readFB;
    readWindowBuffer(q, GL_READ_BUFFER, GL_READ_FRAMEBUFFER_BINDING_EXT,
                     "HW state synch: GL_READ_FRAMEBUFFER_BINDING is NULL", &q.c->buffer.readBuffer,
                     fb ? &fb->readBuffer : nullptr);
}

#define BUF(member, ask, pname, count, into, field) \
    ZV_ROW(ZVBufferBits, member, ZVBufferState, ask, pname, count, into, field)
// The RGB blend factors are listed under two members: blendFunc asks with the combined names and
// blendFuncSeparate with the separate ones. The alpha factors are read under blendFuncSeparate
// alone. The index write mask uses Enum because that stores an unsigned 32-bit word with its bits
// unchanged.
const Row kBufferRows[] = {
    BUF(enable, Enabled, GL_DEPTH_TEST, 1, Boolean, depthTest),
    BUF(enable, Enabled, GL_BLEND, 1, Boolean, blend),
    BUF(enable, Enabled, GL_ALPHA_TEST, 1, Boolean, alphaTest),
    BUF(enable, Enabled, GL_COLOR_LOGIC_OP, 1, Boolean, logicOp),
    BUF(enable, Enabled, GL_INDEX_LOGIC_OP, 1, Boolean, indexLogicOp),
    BUF(enable, Enabled, GL_DITHER, 1, Boolean, dither),
    BUF(alphaFunc, Integers, GL_ALPHA_TEST_FUNC, 1, Enum, alphaTestFunc),
    BUF(alphaFunc, Floats, GL_ALPHA_TEST_REF, 1, Float, alphaTestRef),
    BUF(depthFunc, Integers, GL_DEPTH_FUNC, 1, Enum, depthFunc),
    BUF(blendFunc, Integers, GL_BLEND_SRC, 1, Enum, blendSrcRGB),
    BUF(blendFunc, Integers, GL_BLEND_DST, 1, Enum, blendDstRGB),
    BUF(logicOp, Integers, GL_LOGIC_OP_MODE, 1, Enum, logicOpMode),
    ZV_CUSTOM_ROW(ZVBufferBits, drawBuffer, readDrawBuffer),
    ZV_CUSTOM_ROW(ZVBufferBits, readBuffer, readReadBuffer),
    BUF(indexMask, Integers, GL_INDEX_WRITEMASK, 1, Enum, indexWriteMask),
    BUF(colorWriteMask, Booleans, GL_COLOR_WRITEMASK, 4, Boolean, colorWriteMask),
    BUF(clearColor, Floats, GL_COLOR_CLEAR_VALUE, 4, Float, colorClearValue),
    BUF(clearIndex, Floats, GL_INDEX_CLEAR_VALUE, 1, Float, indexClearValue),
    BUF(clearDepth, Floats, GL_DEPTH_CLEAR_VALUE, 1, Float, depthClearValue),
    BUF(clearAccum, Floats, GL_ACCUM_CLEAR_VALUE, 4, Float, accumClearValue),
    BUF(depthMask, Booleans, GL_DEPTH_WRITEMASK, 1, Boolean, depthMask),
    BUF(blendColor, Floats, GL_BLEND_COLOR_EXT, 4, Float, blendColor),
    BUF(blendEquation, Integers, GL_BLEND_EQUATION_EXT, 1, Enum, blendEquation),
    BUF(blendFuncSeparate, Integers, GL_BLEND_SRC_RGB_EXT, 1, Enum, blendSrcRGB),
    BUF(blendFuncSeparate, Integers, GL_BLEND_DST_RGB_EXT, 1, Enum, blendDstRGB),
    BUF(blendFuncSeparate, Integers, GL_BLEND_SRC_ALPHA_EXT, 1, Enum, blendSrcA),
    BUF(blendFuncSeparate, Integers, GL_BLEND_DST_ALPHA_EXT, 1, Enum, blendDstA),
};
#undef BUF

// Reads the whole colour buffer group. The GL_READ_BUFFER setting alone is the work of
// readReadBuffer, which this reaches through its row.
void readBuffer(Query &q) { readRows(q, kBufferRows, &stateBits->buffer, &q.c->buffer); }

// ---------------------------------------------------------------------------
// Stencil.

#define STN(member, ask, pname, count, into, field) \
    ZV_ROW(ZVStencilBits, member, ZVStencilState, ask, pname, count, into, field)
// Read before the per-face state, because readStencil takes the active face from the record right
// after these rows.
const Row kStencilRows[] = {
    STN(enable, Enabled, GL_STENCIL_TEST, 1, Boolean, stencilTest),
    STN(enableTwoSideEXT, Enabled, GL_STENCIL_TEST_TWO_SIDE_EXT, 1, Boolean, stencilTwoSideEXT),
    STN(activeStencilFace, Integers, GL_ACTIVE_STENCIL_FACE_EXT, 1, Enum, activeStencilFace),
};
// Separate from kStencilRows because these are read after the faces' functions and operations,
// before readStencil selects the back face again.
const Row kStencilClearRows[] = {
    STN(clearValue, Integers, GL_STENCIL_CLEAR_VALUE, 1, Int, clearValue),
    STN(writeMask, Integers, GL_STENCIL_WRITEMASK, 1, Enum, writeMask),
};
#undef STN

// The three queries of a face's function or operations, front or back,
// with the three fields they fill.
struct StencilTriple {
    // Entry i is the query for the field at field[i], so both arrays must list their members in
    // the same order.
    GLenum pname[3];
    // Points to three offsets within ZVStencilBufferState, shared by the front and the back
    // triple. The face is chosen by the record the offsets are applied to.
    const size_t *field;
};

// Same order as the func, ref and value mask queries in kFrontFunc and kBackFunc. Reordering one
// side alone would store, for instance, the reference value in the mask.
const size_t kFuncFields[3] = {offsetof(ZVStencilBufferState, func), offsetof(ZVStencilBufferState, ref),
                               offsetof(ZVStencilBufferState, mask)};
// Same order as the stencil fail, depth fail and depth pass queries in kFrontOp and kBackOp.
const size_t kOpFields[3] = {offsetof(ZVStencilBufferState, fail), offsetof(ZVStencilBufferState, passDepthFail),
                             offsetof(ZVStencilBufferState, passDepthPass)};
const StencilTriple kFrontFunc = {{GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK}, kFuncFields};
const StencilTriple kBackFunc = {{GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK}, kFuncFields};
const StencilTriple kFrontOp = {{GL_STENCIL_FAIL, GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS}, kOpFields};
const StencilTriple kBackOp = {
    {GL_STENCIL_BACK_FAIL, GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_PASS}, kOpFields};

// The three fields of a triple are 32-bit words (GLenum, GLint or GLuint).
void readTriple(const StencilTriple &t, ZVStencilBufferState *face)
{
    // memcpy moves the raw 32 bits whatever the field's declared type is, so a mask of 0xffffffff
    // passes through the GLint as -1 and returns unchanged.
    for (int i = 0; i < 3; i++) {
        auto *word = reinterpret_cast<char *>(face) + t.field[i];
        GLint v;
        std::memcpy(&v, word, sizeof v);
        diff_api.GetIntegerv(t.pname[i], &v);
        std::memcpy(word, &v, sizeof v);
    }
}

// Copies the three fields of the triple and nothing else, so sharing a function between the faces
// leaves the back face's operations alone.
void copyTriple(const StencilTriple &t, const ZVStencilBufferState &from, ZVStencilBufferState *to)
{
    for (int i = 0; i < 3; i++) {
        const size_t f = t.field[i];
        std::memcpy(reinterpret_cast<char *>(to) + f, reinterpret_cast<const char *>(&from) + f, sizeof(GLint));
    }
}

// Reads of one kind (function or operations) for the back face, the front
// face and both faces, in this order.
struct StencilFaces {
    ZVStencilState *s;
    // The face the implementation is taken to have selected. It starts as the tracked active face
    // and is updated by front().
    GLenum face;
    // Tells readStencil that the implementation was moved off the back face and has to be put
    // back.
    bool switched;

    // The front-face queries answer for the front face only.
    void front()
    {
        // Issues one switch at most: face is GL_FRONT afterwards, so later calls, including those
        // for the operations, do nothing.
        if (face == GL_BACK) {
            diff_api.ActiveStencilFaceEXT(GL_FRONT);
            face = GL_FRONT;
            switched = true;
        }
    }

    // Called once for functions and once for operations, with the member and triples of that kind.
    // The refs entries hold separate bits for changes made to the back face, the front face and
    // both together, and more than one of them may flag.
    void read(const Query &q, ZVbitvalue ZVStencilBufferRefBits::*member, const StencilTriple &back,
              const StencilTriple &frontTriple)
    {
        const ZVStencilBufferRefBits *refs = stateBits->stencil.bufferRefs;
        ZVStencilBufferState *buffers = s->buffers;
        bool backRead = false;
        bool frontRead = false;
        if (q.flags(refs[ZV_STENCIL_REF_BACK].*member)) {
            // Selected for the back queries too, so that all reads of this function run with the
            // front face active.
            front();
            readTriple(back, &buffers[ZV_STENCIL_BACK]);
            backRead = true;
        }
        if (q.flags(refs[ZV_STENCIL_REF_FRONT].*member)) {
            front();
            readTriple(frontTriple, &buffers[ZV_STENCIL_FRONT]);
            frontRead = true;
        }
        // Skipped once both faces have been read by themselves, as there is nothing left to learn.
        // If only the back was read, this still fetches the front.
        if (!(backRead && frontRead) && q.flags(refs[ZV_STENCIL_REF_BOTH].*member)) {
            front();
            readTriple(frontTriple, &buffers[ZV_STENCIL_FRONT]);
            // With only the shared entry flagged, the front answer is copied to the back. If the
            // back was read by its own queries, the copy would overwrite that answer with front
            // values, so it is left out.
            if (!backRead)
                copyTriple(frontTriple, buffers[ZV_STENCIL_FRONT], &buffers[ZV_STENCIL_BACK]);
        }
    }
};

void readStencil(Query &q)
{
    ZVStencilState *s = &q.c->stencil;
    readRows(q, kStencilRows, &stateBits->stencil, s);
    // Built after kStencilRows has been read, so it starts from the active face just read back, if
    // that member flagged, and from the tracked face otherwise.
    StencilFaces faces{s, s->activeStencilFace, false};
    faces.read(q, &ZVStencilBufferRefBits::func, kBackFunc, kFrontFunc);
    faces.read(q, &ZVStencilBufferRefBits::op, kBackOp, kFrontOp);
    readRows(q, kStencilClearRows, &stateBits->stencil, s);
    // switched is set only when the starting face was GL_BACK, so that is the face to restore.
    if (faces.switched)
        diff_api.ActiveStencilFaceEXT(GL_BACK);
}

// ---------------------------------------------------------------------------
// Texture units.

// The rows of one unit: members are the unit's entries of the per-unit bit
// arrays (unit 0's offset, stepped by one bit value per unit), fields are in
// the unit's record. A row with an extension flag is read only when the
// context has that extension.
struct UnitRow {
    // The offsets are those of unit 0's bit entries and of any one unit record. readTexture moves
    // both bases to the unit it is working on.
    Row row;
    // Null means that the row is asked on every context.
    GLboolean ZVExtensionState::*ext;
    // When set, readTexture calls readBinding and does not pass the row to readRow. This matters
    // because a binding row is marked Custom with a null function, which readRow would call.
    ZVTextureObject *ZVTextureUnit::*bound = nullptr;  // of a binding row
};

#define TEX(member, ask, pname, into, field) \
    UnitRow { ZV_ROW(ZVTextureBits, member[0], ZVTextureUnit, ask, pname, 1, into, field), nullptr }
#define TEX_EXT(member, ask, pname, into, field, ext) \
    UnitRow { ZV_ROW(ZVTextureBits, member[0], ZVTextureUnit, ask, pname, 1, into, field), &ZVExtensionState::ext }
// Reuses the row's slots for a binding: target is what a new texture is bound to, and pname is the
// query for the current name. The field offset is filled in but not used; the object pointer is
// reached through bound.
#define TEX_BIND(target, pname, bound, ext)                                                              \
    UnitRow { ZV_TARGET_ROW(ZVTextureBits, bindingBit[0], ZVTextureUnit, Custom, target, pname, 1, Int, bound), \
              ext, &ZVTextureUnit::bound }
#define TEX_AT(member, ask, target, pname, count, into, field) \
    UnitRow { ZV_TARGET_ROW(ZVTextureBits, member[0], ZVTextureUnit, ask, target, pname, count, into, field), nullptr }
// Expands to four rows, one per coordinate, with S, T, R and Q going to field[0] to field[3]. An
// answer for GL_R on the eye plane therefore lands in eyePlane[2].
#define TEX_GEN(member, ask, pname, count, into, field)                                          \
    TEX_AT(member, ask, GL_S, pname, count, into, field[0]), TEX_AT(member, ask, GL_T, pname, count, into, field[1]), \
        TEX_AT(member, ask, GL_R, pname, count, into, field[2]),                                  \
        TEX_AT(member, ask, GL_Q, pname, count, into, field[3])
#define TEX_ENV(ask, pname, count, into, field) TEX_AT(envBit, ask, GL_TEXTURE_ENV, pname, count, into, field)
// The environment rows all hang on envBit, so a change to one parameter of a unit's environment
// reads the whole set again. The point sprite coordinate replacement is also TexEnv state, but it
// belongs to the point group and is read in readPoint.
const UnitRow kUnitRows[] = {
    TEX(enableBit, Enabled, GL_TEXTURE_1D, Boolean, enable1D),
    TEX(enableBit, Enabled, GL_TEXTURE_2D, Boolean, enable2D),
    TEX(enableBit, Enabled, GL_TEXTURE_3D, Boolean, enable3D),
    TEX_EXT(enableBit, Enabled, GL_TEXTURE_CUBE_MAP_ARB, Boolean, enableCubeMap, ARB_texture_cube_map),
    TEX_EXT(enableBit, Enabled, GL_TEXTURE_RECTANGLE_NV, Boolean, enableRect, NV_texture_rectangle),
    TEX(enableBit, Enabled, GL_TEXTURE_GEN_S, Boolean, texGenEnable[0]),
    TEX(enableBit, Enabled, GL_TEXTURE_GEN_T, Boolean, texGenEnable[1]),
    TEX(enableBit, Enabled, GL_TEXTURE_GEN_R, Boolean, texGenEnable[2]),
    TEX(enableBit, Enabled, GL_TEXTURE_GEN_Q, Boolean, texGenEnable[3]),
    TEX_BIND(GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D, bound1D, nullptr),
    TEX_BIND(GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D, bound2D, nullptr),
    TEX_BIND(GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D, bound3D, nullptr),
    TEX_BIND(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_BINDING_CUBE_MAP_ARB, boundCubeMap,
             &ZVExtensionState::ARB_texture_cube_map),
    TEX_BIND(GL_TEXTURE_RECTANGLE_NV, GL_TEXTURE_BINDING_RECTANGLE_NV, boundRect,
             &ZVExtensionState::NV_texture_rectangle),
    TEX_GEN(objectPlaneBit, TexGenFloats, GL_OBJECT_PLANE, 4, Float, objectPlane),
    TEX_GEN(eyePlaneBit, TexGenFloats, GL_EYE_PLANE, 4, Float, eyePlane),
    TEX_GEN(genModeBit, TexGenInts, GL_TEXTURE_GEN_MODE, 1, Enum, genMode),
    TEX_ENV(TexEnvInts, GL_TEXTURE_ENV_MODE, 1, Enum, envMode),
    TEX_ENV(TexEnvFloats, GL_TEXTURE_ENV_COLOR, 4, Float, envColor),
    TEX_ENV(TexEnvInts, GL_COMBINE_RGB_ARB, 1, Enum, combineModeRGB),
    TEX_ENV(TexEnvInts, GL_COMBINE_ALPHA_ARB, 1, Enum, combineModeAlpha),
    TEX_ENV(TexEnvInts, GL_SOURCE0_RGB_ARB, 1, Enum, combineSourceRGB[0]),
    TEX_ENV(TexEnvInts, GL_SOURCE1_RGB_ARB, 1, Enum, combineSourceRGB[1]),
    TEX_ENV(TexEnvInts, GL_SOURCE2_RGB_ARB, 1, Enum, combineSourceRGB[2]),
    TEX_ENV(TexEnvInts, GL_SOURCE0_ALPHA_ARB, 1, Enum, combineSourceAlpha[0]),
    TEX_ENV(TexEnvInts, GL_SOURCE1_ALPHA_ARB, 1, Enum, combineSourceAlpha[1]),
    TEX_ENV(TexEnvInts, GL_SOURCE2_ALPHA_ARB, 1, Enum, combineSourceAlpha[2]),
    TEX_ENV(TexEnvInts, GL_OPERAND0_RGB_ARB, 1, Enum, combineOperandRGB[0]),
    TEX_ENV(TexEnvInts, GL_OPERAND1_RGB_ARB, 1, Enum, combineOperandRGB[1]),
    TEX_ENV(TexEnvInts, GL_OPERAND2_RGB_ARB, 1, Enum, combineOperandRGB[2]),
    TEX_ENV(TexEnvInts, GL_OPERAND0_ALPHA_ARB, 1, Enum, combineOperandAlpha[0]),
    TEX_ENV(TexEnvInts, GL_OPERAND1_ALPHA_ARB, 1, Enum, combineOperandAlpha[1]),
    TEX_ENV(TexEnvInts, GL_OPERAND2_ALPHA_ARB, 1, Enum, combineOperandAlpha[2]),
    TEX_ENV(TexEnvFloats, GL_RGB_SCALE_ARB, 1, Float, rgbScale),
    TEX_ENV(TexEnvFloats, GL_ALPHA_SCALE, 1, Float, alphaScale),
};
#undef TEX_ENV
#undef TEX_GEN
#undef TEX_AT
#undef TEX_BIND
#undef TEX_EXT
#undef TEX

// The per-unit bit arrays are indexed by unit, so one unit's members lie one
// bit value further on than the previous unit's.
static_assert(offsetof(ZVTextureBits, enableBit[1]) == offsetof(ZVTextureBits, enableBit[0]) + sizeof(ZVbitvalue));

// A binding the implementation holds on unit u, as the implementation's
// name: a different one binds the tracker's object of that name there.
void readBinding(Query &q, GLuint u, const UnitRow &r)
{
    // Needs unit u to be selected already, because the binding query answers for the active unit.
    // No bound object counts as name 0, GL's default texture.
    ZVTextureObject *bound = q.c->texture.unit[u].*r.bound;
    const GLuint hwid = bound ? zvStateGetTextureObjHWID(bound) : 0;
    GLint value = static_cast<GLint>(hwid);
    diff_api.GetIntegerv(r.row.pname, &value);
    // Both sides are the implementation's names. If the tracked object has name 7 there and the
    // answer is 7, nothing is bound. An answer of 12 is first translated to the tracker's id,
    // which is what the bind function takes.
    if (static_cast<GLuint>(value) != hwid)
        zvStateBindTextureOnUnit(q.c, u, r.row.target, zvStateTextureHWIDtoID(static_cast<GLuint>(value)));
}

// Each flagged read first brings the implementation to the unit.
void readTexture(Query &q)
{
    ZVTextureState &t = q.c->texture;
    // Assumes that the implementation is on the context's active unit on entry. The other readers
    // that change units return to it, which keeps this true between groups.
    GLuint hw = t.activeUnit;
    const GLuint units = unitCount(q.c, ZV_MAX_TEXTURE_UNITS);
    for (GLuint u = 0; u < units; u++) {
        // Shifting the base by u bit values makes unit 0's offsets reach entry u of whichever
        // per-unit array a row names. For u = 2, the offset of enableBit[0] then lands on
        // enableBit[2].
        const char *bits = reinterpret_cast<const char *>(&stateBits->texture) + u * sizeof(ZVbitvalue);
        char *unit = reinterpret_cast<char *>(&t.unit[u]);
        for (const UnitRow &r : kUnitRows) {
            // Tested before the bits, so a texture target the context does not support is not
            // asked about and raises no GL error.
            if (r.ext && !(q.c->extensions.*r.ext))
                continue;
            if (!q.flags(reinterpret_cast<const uint32_t *>(bits + r.row.member)))
                continue;
            // Comes after the flag test, so a unit with nothing to read costs no unit switch.
            selectUnit(&hw, u);
            if (r.bound)
                readBinding(q, u, r);
            else
                readRow(q, r.row, unit + r.row.field);
        }
    }
    restoreUnit(q, hw);
}

// ---------------------------------------------------------------------------
// Lighting.

#define LGT(member, ask, pname, count, into, field) \
    ZV_ROW(ZVLightingBits, member, ZVLightingState, ask, pname, count, into, field)
// Material and light parameters are not rows: GL answers them through GetMaterialfv and
// GetLightfv, which take a face or a light besides the pname.
const Row kLightingRows[] = {
    LGT(enable, Enabled, GL_LIGHTING, 1, Boolean, lighting),
    LGT(enable, Enabled, GL_COLOR_MATERIAL, 1, Boolean, colorMaterial),
    LGT(enable, Enabled, GL_COLOR_SUM_EXT, 1, Boolean, colorSumEXT),
    LGT(shadeModel, Integers, GL_SHADE_MODEL, 1, Enum, shadeModel),
    LGT(colorMaterial, Integers, GL_COLOR_MATERIAL_PARAMETER, 1, Enum, colorMaterialMode),
    LGT(colorMaterial, Integers, GL_COLOR_MATERIAL_FACE, 1, Enum, colorMaterialFace),
    LGT(lightModel, Floats, GL_LIGHT_MODEL_AMBIENT, 4, Float, lightModelAmbient),
    LGT(lightModel, Booleans, GL_LIGHT_MODEL_LOCAL_VIEWER, 1, Boolean, lightModelLocalViewer),
    LGT(lightModel, Booleans, GL_LIGHT_MODEL_TWO_SIDE, 1, Boolean, lightModelTwoSide),
    LGT(lightModel, Integers, GL_LIGHT_MODEL_COLOR_CONTROL_EXT, 1, Enum, lightModelColorControlEXT),
};
#undef LGT

// Material colours and shininess, each for the front face then the back.
struct MaterialRead {
    GLenum pname;
    // Number of floats in the answer, at most 4, the size of the buffer in readMaterial.
    int count;
    // Returns the address of the first float of the given face, 0 for front and 1 for back. It
    // hides that shininess is one float per face while the colours are four.
    GLfloat *(*face)(ZVLightingState &l, int face);
};

const MaterialRead kMaterialReads[] = {
    {GL_AMBIENT, 4, [](ZVLightingState &l, int f) { return l.ambient[f]; }},
    {GL_DIFFUSE, 4, [](ZVLightingState &l, int f) { return l.diffuse[f]; }},
    {GL_SPECULAR, 4, [](ZVLightingState &l, int f) { return l.specular[f]; }},
    {GL_EMISSION, 4, [](ZVLightingState &l, int f) { return l.emission[f]; }},
    {GL_SHININESS, 1, [](ZVLightingState &l, int f) { return &l.shininess[f]; }},
};

// One member covers the whole material, so when it flags, both faces of every parameter are read.
void readMaterial(ZVLightingState &l)
{
    static constexpr GLenum kFaces[2] = {GL_FRONT, GL_BACK};
    for (const MaterialRead &m : kMaterialReads)
        for (int f = 0; f < 2; f++) {
            GLfloat v[4];
            GLfloat *field = m.face(l, f);
            // Only count floats are seeded and copied back. For shininess the other three elements
            // stay unset and are not used.
            std::memcpy(v, field, sizeof(GLfloat) * m.count);
            diff_api.GetMaterialfv(kFaces[f], m.pname, v);
            std::memcpy(field, v, sizeof(GLfloat) * m.count);
        }
}

// One light parameter: its member, query and first float field.
struct LightRead {
    // May be shared: the three attenuation factors hang on one member, and the three spot
    // parameters on another.
    ZVbitvalue ZVLightBits::*member;
    GLenum pname;
    int count;
    size_t field;
};

// GL returns the position and spot direction in eye coordinates, so the fields hold eye-space
// values after a read, not the ones passed to glLight. The spot direction has three components,
// the position four.
const LightRead kLightReads[] = {
    {&ZVLightBits::ambient, GL_AMBIENT, 4, offsetof(ZVLight, ambient)},
    {&ZVLightBits::diffuse, GL_DIFFUSE, 4, offsetof(ZVLight, diffuse)},
    {&ZVLightBits::specular, GL_SPECULAR, 4, offsetof(ZVLight, specular)},
    {&ZVLightBits::position, GL_POSITION, 4, offsetof(ZVLight, position)},
    {&ZVLightBits::attenuation, GL_CONSTANT_ATTENUATION, 1, offsetof(ZVLight, constantAttenuation)},
    {&ZVLightBits::attenuation, GL_LINEAR_ATTENUATION, 1, offsetof(ZVLight, linearAttenuation)},
    {&ZVLightBits::attenuation, GL_QUADRATIC_ATTENUATION, 1, offsetof(ZVLight, quadraticAttenuation)},
    {&ZVLightBits::spot, GL_SPOT_DIRECTION, 3, offsetof(ZVLight, spotDirection)},
    {&ZVLightBits::spot, GL_SPOT_EXPONENT, 1, offsetof(ZVLight, spotExponent)},
    {&ZVLightBits::spot, GL_SPOT_CUTOFF, 1, offsetof(ZVLight, spotCutoff)},
};

// name is both the capability for IsEnabled and the light for GetLightfv, since GL uses GL_LIGHT0
// + i for the two.
void readLight(const Query &q, const ZVLightBits &bits, ZVLight *light, GLenum name)
{
    if (q.flags(bits.enable))
        light->enable = diff_api.IsEnabled(name);
    for (const LightRead &r : kLightReads) {
        if (!q.flags(bits.*r.member))
            continue;
        GLfloat v[4];
        auto *field = reinterpret_cast<char *>(light) + r.field;
        std::memcpy(v, field, sizeof(GLfloat) * r.count);
        diff_api.GetLightfv(name, r.pname, v);
        std::memcpy(field, v, sizeof(GLfloat) * r.count);
    }
}

void readLighting(Query &q)
{
    ZVLightingState &l = q.c->lighting;
    const ZVLightingBits &lb = stateBits->lighting;
    readRows(q, kLightingRows, &lb, &l);
    if (q.flags(lb.material))
        readMaterial(l);
    // The light arrays are reached through pointers that may be null. The rows and the material do
    // not need them and have been read by this point.
    if (!l.light || !lb.light)
        return;
    // A light's own dirty entry is tested first, so an unchanged light costs one test and not one
    // per parameter.
    for (int i = 0; i < ZV_MAX_LIGHTS; i++)
        if (q.flags(lb.light[i].dirty))
            readLight(q, lb.light[i], &l.light[i], GL_LIGHT0 + i);
}

// ---------------------------------------------------------------------------
// Transform.

// A matrix read back replaces the tracked top only when it differs from it
// byte for byte.
void readMatrix(ZVTransformState &t, GLenum pname, ZVmatrix *top)
{
    // A stack without a top matrix has nowhere to put the answer.
    if (!top)
        return;
    GLfloat value[16];
    GLfloat tracked[16];
    // Both sides are compared as 16 floats. value is also the query buffer, so the tracked copy is
    // taken before the call; an unanswered query then compares equal and changes nothing.
    zvMatrixGetFloats(value, top);
    zvMemcpy(tracked, value, sizeof value);
    diff_api.GetFloatv(pname, value);
    // Leaving an equal matrix alone also keeps cachedTransformValid, so a read that finds no
    // change does not discard the cached transform. The test is on bytes, so 0.0 and -0.0 count as
    // different.
    if (zvMemcmp(value, tracked, sizeof value) != 0) {
        zvMatrixInitFromFloats(top, value);
        t.cachedTransformValid = GL_FALSE;
    }
}

void readClipPlanes(Query &q)
{
    ZVTransformState &t = q.c->transform;
    if (!t.clipPlane)
        return;
    // One member covers all the planes. GetClipPlane writes its four doubles directly into the
    // tracked plane, so a plane that is not answered keeps its value without a separate buffer.
    for (int i = 0; i < ZV_MAX_CLIP_PLANES; i++)
        diff_api.GetClipPlane(GL_CLIP_PLANE0 + i, t.clipPlane[i]);
}

// The matrix mode does not have to be changed for this: GL_MODELVIEW_MATRIX names its stack
// itself. The same holds for the projection and colour matrices.
void readModelview(Query &q)
{
    readMatrix(q.c->transform, GL_MODELVIEW_MATRIX, q.c->transform.modelViewStack.top);
}

void readProjection(Query &q)
{
    readMatrix(q.c->transform, GL_PROJECTION_MATRIX, q.c->transform.projectionStack.top);
}

void readColorMatrix(Query &q)
{
    readMatrix(q.c->transform, GL_COLOR_MATRIX, q.c->transform.colorStack.top);
}

// One member covers the texture matrices of all units, so each unit within the limit is visited.
// GL_TEXTURE_MATRIX answers for the active unit, hence the switch before each read.
void readTextureMatrices(Query &q)
{
    ZVTransformState &t = q.c->transform;
    const GLuint units = unitCount(q.c, ZV_MAX_TEXTURE_MATRIX_UNITS);
    for (GLuint u = 0; u < units; u++) {
        diff_api.ActiveTextureARB(GL_TEXTURE0_ARB + u);
        readMatrix(t, GL_TEXTURE_MATRIX, t.textureStack[u].top);
    }
    // Issued even when the loop ran zero times or ended on the right unit, as no record of the
    // selected unit is kept here.
    diff_api.ActiveTextureARB(GL_TEXTURE0_ARB + q.c->texture.activeUnit);
}

// The matrix mode read back also selects the stack that belongs to it.
void readMatrixMode(Query &q)
{
    ZVTransformState &t = q.c->transform;
    GLint mode = static_cast<GLint>(t.matrixMode);
    diff_api.GetIntegerv(GL_MATRIX_MODE, &mode);
    t.matrixMode = static_cast<GLenum>(mode);
    // Must follow the store of matrixMode: the function is given only the context, so the new mode
    // has to be in place there.
    zvStateTransformSelectCurrentStack(q.c);
}

#define TRF(member, ask, pname, count, into, field) \
    ZV_ROW(ZVTransformBits, member, ZVTransformState, ask, pname, count, into, field)
const Row kTransformRows[] = {
    TRF(enable, Enabled, GL_NORMALIZE, 1, Boolean, normalize),
    TRF(enable, Enabled, GL_RESCALE_NORMAL, 1, Boolean, rescaleNormals),
    TRF(enable, Enabled, GL_RASTER_POSITION_UNCLIPPED_IBM, 1, Boolean, rasterPositionUnclipped),
    ZV_CUSTOM_ROW(ZVTransformBits, clipPlane, readClipPlanes),
    ZV_CUSTOM_ROW(ZVTransformBits, modelviewMatrix, readModelview),
    ZV_CUSTOM_ROW(ZVTransformBits, projectionMatrix, readProjection),
    ZV_CUSTOM_ROW(ZVTransformBits, textureMatrix, readTextureMatrices),
    ZV_CUSTOM_ROW(ZVTransformBits, colorMatrix, readColorMatrix),
    ZV_CUSTOM_ROW(ZVTransformBits, matrixMode, readMatrixMode),
};
#undef TRF

void readTransform(Query &q) { readRows(q, kTransformRows, &stateBits->transform, &q.c->transform); }

// ---------------------------------------------------------------------------
// Viewport.

#define VPT(member, ask, pname, count, into, field) \
    ZV_ROW(ZVViewportBits, member, ZVViewportState, ask, pname, count, into, field)
// The rows with a count above 1 name the first of several adjacent fields, which readRow fills
// like an array.
const Row kViewportRows[] = {
    VPT(enable, Enabled, GL_SCISSOR_TEST, 1, Boolean, scissorTest),
    VPT(scissor, Integers, GL_SCISSOR_BOX, 4, Int, scissorX),
    VPT(viewport, Integers, GL_VIEWPORT, 4, Int, viewportX),
    VPT(depth, Floats, GL_DEPTH_RANGE, 2, Double, depthNear),
};
#undef VPT
// GL answers GL_SCISSOR_BOX as x, y, width and height, and the row writes four GLints from
// scissorX on. A field inserted between them or a changed type would send the height elsewhere, so
// the layout is checked when compiling.
static_assert(offsetof(ZVViewportState, scissorH) == offsetof(ZVViewportState, scissorX) + 3 * sizeof(GLint));
static_assert(offsetof(ZVViewportState, viewportH) == offsetof(ZVViewportState, viewportX) + 3 * sizeof(GLint));
// The two answers arrive as floats but are stored with a step of one GLdouble, so the far value
// must lie exactly one double after the near one.
static_assert(offsetof(ZVViewportState, depthFar) == offsetof(ZVViewportState, depthNear) + sizeof(GLdouble));

void readViewport(Query &q) { readRows(q, kViewportRows, &stateBits->viewport, &q.c->viewport); }

// ---------------------------------------------------------------------------
// Evaluators.

// A map's control points as the implementation holds them: its orders are
// read first, and points are read only for orders the record can hold (the
// orders Map1f and Map2f accept, whatever the context's GL_MAX_EVAL_ORDER
// says), into an array of exactly that size. False when the map index must
// be left alone.
bool readPoints(GLenum target, int k, const GLint *orders, int dims, const char *what,
                const GLfloat *tracked, size_t trackedCount, GLfloat **points)
{
    *points = nullptr;
    // Starts as the floats per control point and is multiplied by each order. A two-dimensional
    // map of orders 3 and 4 with 3 components needs 3 * 3 * 4 = 36 floats.
    size_t count = static_cast<size_t>(zvStateEvaluatorComponents(k));
    for (int i = 0; i < dims; i++) {
        // Without a positive order there are no points. Returning true with *points null makes the
        // caller store the orders and drop its old points.
        if (orders[i] <= 0)
            return true;
        // Checked before the order enters the product, so the bound also limits the size of the
        // allocation. False is returned before the caller has stored anything.
        if (orders[i] > ZV_MAX_EVAL_ORDER) {
            zvWarning("zvStateQueryHWState: order %d out of range, at %s[%i]", orders[i], what, k);
            return false;
        }
        count *= static_cast<size_t>(orders[i]);
    }
    *points = static_cast<GLfloat *>(zvAlloc(count * sizeof(GLfloat)));
    // Nothing has been handed over at this point, so the caller has nothing to free. When true is
    // returned, the array belongs to the caller.
    if (!*points) {
        zvWarning("zvStateQueryHWState: out of memory, at %s[%i]", what, k);
        return false;
    }
    // Like every query buffer, the array starts as the tracked points (or
    // zeros when their number changed).
    if (tracked && trackedCount == count)
        zvMemcpy(*points, tracked, count * sizeof(GLfloat));
    else
        zvMemset(*points, 0, count * sizeof(GLfloat));
    diff_api.GetMapfv(target, GL_COEFF, *points);
    return true;
}

// Takes ownership of points, which may be null for a map without any, and frees the array it
// replaces. It has to run after readPoints, which copies from the old array.
void replacePoints(GLfloat **coeff, GLfloat *points)
{
    if (*coeff)
        zvFree(*coeff);
    *coeff = points;
}

bool readMap1(int k, ZVEvaluator1D *m)
{
    const GLenum target = GL_MAP1_COLOR_4 + k;
    // Order and domain are read into locals, so a failure in readPoints leaves the record with its
    // old order, domain and points, which still belong together.
    GLint order = m->order;
    GLfloat domain[2] = {m->u1, m->u2};
    diff_api.GetMapiv(target, GL_ORDER, &order);
    diff_api.GetMapfv(target, GL_DOMAIN, domain);
    GLfloat *points;
    // The number of floats behind m->coeff, worked out before m->order is replaced: an order of 4
    // with 3 components gives 12. readPoints copies the tracked points only when this equals the
    // new count.
    const size_t tracked = m->order > 0 ? static_cast<size_t>(m->order) * zvStateEvaluatorComponents(k) : 0;
    if (!readPoints(target, k, &order, 1, "eval1D", m->coeff, tracked, &points))
        return false;
    m->order = order;
    m->u1 = domain[0];
    m->u2 = domain[1];
    replacePoints(&m->coeff, points);
    // The reciprocal of the domain's width, 0.5 for a domain from 0 to 2. An empty domain would
    // divide by zero, so du then keeps its previous value.
    if (m->u1 != m->u2)
        m->du = 1.0f / (m->u2 - m->u1);
    return true;
}

bool readMap2(int k, ZVEvaluator2D *m)
{
    const GLenum target = GL_MAP2_COLOR_4 + k;
    // GL answers the order of a two-dimensional map as u then v, and the domain as u1, u2, v1, v2.
    // The locals and the stores further down use the same order.
    GLint orders[2] = {m->uorder, m->vorder};
    GLfloat domain[4] = {m->u1, m->u2, m->v1, m->v2};
    diff_api.GetMapiv(target, GL_ORDER, orders);
    diff_api.GetMapfv(target, GL_DOMAIN, domain);
    GLfloat *points;
    // Both orders are tested before the casts, because a negative order cast to size_t would give
    // a huge count.
    const size_t tracked = m->uorder > 0 && m->vorder > 0 ? static_cast<size_t>(m->uorder) *
                                                                static_cast<size_t>(m->vorder) *
                                                                zvStateEvaluatorComponents(k)
                                                          : 0;
    if (!readPoints(target, k, orders, 2, "eval2D", m->coeff, tracked, &points))
        return false;
    m->uorder = orders[0];
    m->vorder = orders[1];
    m->u1 = domain[0];
    m->u2 = domain[1];
    m->v1 = domain[2];
    m->v2 = domain[3];
    replacePoints(&m->coeff, points);
    // The two directions are guarded separately, so an empty u domain does not stop dv from being
    // updated.
    if (m->u1 != m->u2)
        m->du = 1.0f / (m->u2 - m->u1);
    if (m->v1 != m->v2)
        m->dv = 1.0f / (m->v2 - m->v1);
    return true;
}

#define EVL(member, ask, pname, count, into, field) \
    ZV_ROW(ZVEvaluatorBits, member, ZVEvaluatorState, ask, pname, count, into, field)
// The field names reach into the nested grid records. Each domain is read as one run of floats
// beginning at u1.
const Row kGridRows[] = {
    EVL(grid1D, Integers, GL_MAP1_GRID_SEGMENTS, 1, Int, grid1D.un),
    EVL(grid1D, Floats, GL_MAP1_GRID_DOMAIN, 2, Float, grid1D.u1),
    EVL(grid2D, Integers, GL_MAP2_GRID_SEGMENTS, 2, Int, grid2D.un),
    EVL(grid2D, Floats, GL_MAP2_GRID_DOMAIN, 4, Float, grid2D.u1),
};
#undef EVL
// The segment counts for u and v come from one query of two integers, so vn must directly follow
// un. The next check does the same for the four floats of the domain.
static_assert(offsetof(ZVEvaluatorGrid2D, vn) == offsetof(ZVEvaluatorGrid2D, un) + sizeof(GLint));
static_assert(offsetof(ZVEvaluatorGrid2D, v2) == offsetof(ZVEvaluatorGrid2D, u1) + 3 * sizeof(GLfloat));

void readEvaluator(Query &q)
{
    ZVEvaluatorState &e = q.c->evaluator;
    const ZVEvaluatorBits &eb = stateBits->evaluator;
    if (q.flags(eb.enable))
        e.autoNormal = diff_api.IsEnabled(GL_AUTO_NORMAL);
    // The enables are read before the maps of the same index, because the map reads below depend
    // on them: a map that is disabled is not read back and keeps its tracked points.
    for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++) {
        if (q.flags(eb.enable1D[k]))
            e.enable1D[k] = diff_api.IsEnabled(GL_MAP1_COLOR_4 + k);
        if (q.flags(eb.enable2D[k]))
            e.enable2D[k] = diff_api.IsEnabled(GL_MAP2_COLOR_4 + k);
        // A one-dimensional map that could not be read also skips the two-dimensional map of the
        // same index. If the map is disabled or does not flag, readMap1 is not called and the loop
        // goes on to the two-dimensional one.
        if (e.enable1D[k] && q.flags(eb.eval1D[k]) && !readMap1(k, &e.eval1D[k]))
            continue;
        if (e.enable2D[k] && q.flags(eb.eval2D[k]))
            readMap2(k, &e.eval2D[k]);
    }
    readRows(q, kGridRows, &eb, &e);
}

// ---------------------------------------------------------------------------
// Fog, hints, line, multisample.

#define FOG(member, ask, pname, count, into, field) \
    ZV_ROW(ZVFogBits, member, ZVFogState, ask, pname, count, into, field)
const Row kFogRows[] = {
    FOG(enable, Enabled, GL_FOG, 1, Boolean, enable),
    FOG(color, Floats, GL_FOG_COLOR, 4, Float, color),
    FOG(index, Integers, GL_FOG_INDEX, 1, Int, index),
    FOG(density, Floats, GL_FOG_DENSITY, 1, Float, density),
    FOG(start, Floats, GL_FOG_START, 1, Float, start),
    FOG(end, Floats, GL_FOG_END, 1, Float, end),
    FOG(mode, Integers, GL_FOG_MODE, 1, Enum, mode),
    FOG(fogDistanceMode, Integers, GL_FOG_DISTANCE_MODE_NV, 1, Enum, fogDistanceMode),
    FOG(fogCoordinateSource, Integers, GL_FOG_COORDINATE_SOURCE_EXT, 1, Enum, fogCoordinateSource),
};
#undef FOG

void readFog(Query &q) { readRows(q, kFogRows, &stateBits->fog, &q.c->fog); }

// The one name stands for both the bit member and the state field, so a hint must be spelled the
// same in ZVHintBits and ZVHintState.
#define HNT(member, pname) ZV_ROW(ZVHintBits, member, ZVHintState, Integers, pname, 1, Enum, member)
const Row kHintRows[] = {
    HNT(perspectiveCorrection, GL_PERSPECTIVE_CORRECTION_HINT),
    HNT(pointSmooth, GL_POINT_SMOOTH_HINT),
    HNT(lineSmooth, GL_LINE_SMOOTH_HINT),
    HNT(polygonSmooth, GL_POLYGON_SMOOTH_HINT),
    HNT(fog, GL_FOG_HINT),
    HNT(clipVolumeClipping, GL_CLIP_VOLUME_CLIPPING_HINT_EXT),
    HNT(textureCompression, GL_TEXTURE_COMPRESSION_HINT_ARB),
    HNT(generateMipmap, GL_GENERATE_MIPMAP_HINT_SGIS),
};
#undef HNT

void readHint(Query &q) { readRows(q, kHintRows, &stateBits->hint, &q.c->hint); }

#define LIN(member, ask, pname, count, into, field) \
    ZV_ROW(ZVLineBits, member, ZVLineState, ask, pname, count, into, field)
// glLineStipple sets repeat and pattern together, and both hang on the stipple member. The pattern
// is a 16-bit field, hence UShort: storing it as Int would overwrite the two bytes after it.
const Row kLineRows[] = {
    LIN(enable, Enabled, GL_LINE_SMOOTH, 1, Boolean, lineSmooth),
    LIN(enable, Enabled, GL_LINE_STIPPLE, 1, Boolean, lineStipple),
    LIN(width, Floats, GL_LINE_WIDTH, 1, Float, width),
    LIN(stipple, Integers, GL_LINE_STIPPLE_REPEAT, 1, Int, repeat),
    LIN(stipple, Integers, GL_LINE_STIPPLE_PATTERN, 1, UShort, pattern),
};
#undef LIN

void readLine(Query &q) { readRows(q, kLineRows, &stateBits->line, &q.c->line); }

#define MSM(member, ask, pname, count, into, field) \
    ZV_ROW(ZVMultisampleBits, member, ZVMultisampleState, ask, pname, count, into, field)
// The invert flag is listed under sampleCoverageValue and not under enable because
// glSampleCoverage sets it together with the value.
const Row kMultisampleRows[] = {
    MSM(enable, Enabled, GL_MULTISAMPLE_ARB, 1, Boolean, enabled),
    MSM(enable, Enabled, GL_SAMPLE_ALPHA_TO_COVERAGE_ARB, 1, Boolean, sampleAlphaToCoverage),
    MSM(enable, Enabled, GL_SAMPLE_ALPHA_TO_ONE_ARB, 1, Boolean, sampleAlphaToOne),
    MSM(enable, Enabled, GL_SAMPLE_COVERAGE_ARB, 1, Boolean, sampleCoverage),
    MSM(sampleCoverageValue, Floats, GL_SAMPLE_COVERAGE_VALUE_ARB, 1, Float, sampleCoverageValue),
    MSM(sampleCoverageValue, Booleans, GL_SAMPLE_COVERAGE_INVERT_ARB, 1, Boolean, sampleCoverageInvert),
};
#undef MSM

void readMultisample(Query &q) { readRows(q, kMultisampleRows, &stateBits->multisample, &q.c->multisample); }

// ---------------------------------------------------------------------------
// Point.

#define PNT(member, ask, pname, count, into, field) \
    ZV_ROW(ZVPointBits, member, ZVPointState, ask, pname, count, into, field)
// Smoothing and sprites have a member each, unlike the groups where one enable member covers
// several capabilities. The per-unit coordinate replacement is not a row because it needs a unit
// switch; readPoint handles it.
const Row kPointRows[] = {
    PNT(enableSmooth, Enabled, GL_POINT_SMOOTH, 1, Boolean, pointSmooth),
    PNT(size, Floats, GL_POINT_SIZE, 1, Float, size),
    PNT(minSize, Floats, GL_POINT_SIZE_MIN_ARB, 1, Float, minSize),
    PNT(maxSize, Floats, GL_POINT_SIZE_MAX_ARB, 1, Float, maxSize),
    PNT(fadeThresholdSize, Floats, GL_POINT_FADE_THRESHOLD_SIZE_ARB, 1, Float, fadeThresholdSize),
    PNT(distanceAttenuation, Floats, GL_POINT_DISTANCE_ATTENUATION_ARB, 3, Float, distanceAttenuation),
    PNT(enableSprite, Enabled, GL_POINT_SPRITE_ARB, 1, Boolean, pointSprite),
};
#undef PNT

// Coordinate replacement of each unit, read through a GLint: the tracked
// flag is a single byte.
void readPoint(Query &q)
{
    ZVPointState &p = q.c->point;
    const ZVPointBits &pb = stateBits->point;
    readRows(q, kPointRows, &pb, &p);
    // Begins a unit walk of its own, like the one in readTexture, and closes it with restoreUnit.
    GLuint hw = q.c->texture.activeUnit;
    const GLuint units = unitCount(q.c, ZV_MAX_TEXTURE_UNITS);
    for (GLuint u = 0; u < units; u++) {
        if (!q.flags(pb.coordReplacement[u]))
            continue;
        selectUnit(&hw, u);
        GLint replace = p.coordReplacement[u];
        diff_api.GetTexEnviv(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, &replace);
        p.coordReplacement[u] = static_cast<GLboolean>(replace & 0xff);
    }
    restoreUnit(q, hw);
}

// ---------------------------------------------------------------------------
// Polygon.

// The stipple read back replaces the tracked one only when it differs; it
// is read under the default pack state and into memory, past whatever pack
// state and buffer the real GL holds, which it holds again afterwards. The
// pattern read is the real GL's: it is known from then on.
void readPolygonStipple(Query &q)
{
    ZVPolygonState &p = q.c->polygon;
    GLubyte mask[sizeof p.stipple];
    // A stipple is 32 by 32 bits, and 32 * 32 / 8 = 128 bytes, which is what GetPolygonStipple
    // writes under default packing. The check also fails if p.stipple becomes a pointer, where
    // sizeof would give the pointer's size.
    static_assert(sizeof mask == 128);
    zvMemcpy(mask, p.stipple, sizeof mask);
    // Stays 0, no buffer, without the extension. The binding is asked for only with it, as the
    // query would otherwise raise an error.
    GLint packBuffer = 0;
    if (q.c->extensions.ARB_pixel_buffer_object)
        diff_api.GetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING_ARB, &packBuffer);
    // With a pixel pack buffer bound, GL would take the mask pointer as an offset into that
    // buffer, and other pack settings would change the layout of the rows. The bracket has to be
    // ended with the value returned here, so no return may be added between the two calls.
    const ZVPixelStoreBracket bracket =
        zvPackDefaultsBegin(zvPackStateHeld(), static_cast<GLuint>(packBuffer), ZV_UNPACK_READS_BITMAP, 4);
    diff_api.GetPolygonStipple(mask);
    zvPackDefaultsEnd(bracket);
    if (zvMemcmp(mask, p.stipple, sizeof mask) != 0)
        zvMemcpy(p.stipple, mask, sizeof mask);
    p.stippleUnknown = GL_FALSE;
}

#define PLY(member, ask, pname, count, into, field) \
    ZV_ROW(ZVPolygonBits, member, ZVPolygonState, ask, pname, count, into, field)
// The mode member covers three queries. GL_POLYGON_MODE answers with two values, front then back,
// written from frontMode on.
const Row kPolygonRows[] = {
    PLY(enable, Enabled, GL_POLYGON_SMOOTH, 1, Boolean, polygonSmooth),
    PLY(enable, Enabled, GL_POLYGON_OFFSET_FILL, 1, Boolean, polygonOffsetFill),
    PLY(enable, Enabled, GL_POLYGON_OFFSET_LINE, 1, Boolean, polygonOffsetLine),
    PLY(enable, Enabled, GL_POLYGON_OFFSET_POINT, 1, Boolean, polygonOffsetPoint),
    PLY(enable, Enabled, GL_POLYGON_STIPPLE, 1, Boolean, polygonStipple),
    PLY(enable, Enabled, GL_CULL_FACE, 1, Boolean, cullFace),
    PLY(offset, Floats, GL_POLYGON_OFFSET_FACTOR, 1, Float, offsetFactor),
    PLY(offset, Floats, GL_POLYGON_OFFSET_UNITS, 1, Float, offsetUnits),
    PLY(mode, Integers, GL_FRONT_FACE, 1, Enum, frontFace),
    PLY(mode, Integers, GL_CULL_FACE_MODE, 1, Enum, cullFaceMode),
    PLY(mode, Integers, GL_POLYGON_MODE, 2, Enum, frontMode),
    ZV_CUSTOM_ROW(ZVPolygonBits, stipple, readPolygonStipple),
};
#undef PLY
static_assert(offsetof(ZVPolygonState, backMode) == offsetof(ZVPolygonState, frontMode) + sizeof(GLenum));

void readPolygon(Query &q) { readRows(q, kPolygonRows, &stateBits->polygon, &q.c->polygon); }

// ---------------------------------------------------------------------------
// The groups, in the order they are read: each is entered when its `dirty`
// member flags. Display lists, client arrays, current values, buffer objects,
// pixel transfer, register combiners and programs are not read back.

struct GroupRead {
    // A function and not a pointer to the bits, because stateBits is a pointer set at run time,
    // while this table is constant.
    const uint32_t *(*dirty)();
    void (*read)(Query &q);
};

// The groups have different bit record types, each with a dirty member. Taking the group as a
// template argument gives every one of them a function of the same signature, which can stand in
// one table.
template <auto Member>
const uint32_t *groupDirty()
{
    // Requires stateBits to be set, which zvStateQueryHWState checks before it walks the table.
    return (stateBits->*Member).dirty;
}

#define ZV_GROUP_READ(member, fn) GroupRead { &groupDirty<&ZVStateBits::member>, fn }

// A new group needs its read function and an entry here. A reader that switches texture units must
// return to the context's active unit, as the unit walks of other groups start from it.
const GroupRead kGroupReads[] = {
    ZV_GROUP_READ(buffer, readBuffer),
    ZV_GROUP_READ(stencil, readStencil),
    ZV_GROUP_READ(texture, readTexture),
    ZV_GROUP_READ(lighting, readLighting),
    ZV_GROUP_READ(transform, readTransform),
    ZV_GROUP_READ(viewport, readViewport),
    ZV_GROUP_READ(evaluator, readEvaluator),
    ZV_GROUP_READ(fog, readFog),
    ZV_GROUP_READ(hint, readHint),
    ZV_GROUP_READ(line, readLine),
    ZV_GROUP_READ(multisample, readMultisample),
    ZV_GROUP_READ(point, readPoint),
    ZV_GROUP_READ(polygon, readPolygon),
};

}  // namespace

// The counters are private to this translation unit, so this is how other code lets the warnings
// appear again after the limit was reached.
void zvHWQueryResetWarningCounts()
{
    drainWarnings = 0;
    syncWarnings = 0;
}

void zvStateLatchHWErrors(ZVContext *ctx)
{
    if (!ZV_CHECK(ctx && zvStateDiffAPISet(), ZV_SOURCE_FILE))
        return;
    // GL may hold more than one error flag, so the loop runs until none is left. The context keeps
    // its earliest error, as glGetError would: with none recorded, answers of 0x500 and then 0x502
    // leave 0x500.
    for (GLenum err = diff_api.GetError(); err != GL_NO_ERROR; err = diff_api.GetError())
        if (ctx->error == GL_NO_ERROR)
            ctx->error = err;
}

GLenum zvStateDrainHWErrors(void)
{
    if (!ZV_CHECK(zvStateDiffAPISet(), ZV_SOURCE_FILE))
        return GL_NO_ERROR;
    GLenum first = GL_NO_ERROR;
    // Unlike zvStateLatchHWErrors, this does not record the errors in a context. The caller gets
    // the first one and the rest appear only as warnings.
    for (GLenum err = diff_api.GetError(); err != GL_NO_ERROR; err = diff_api.GetError()) {
        if (first == GL_NO_ERROR)
            first = err;
        // The limit applies to the messages and not to the loop, so errors are still cleared after
        // the fifth warning. The counter is raised first, which makes the first message read 1 out
        // of 5.
        if (drainWarnings < kMaxWarnings) {
            drainWarnings++;
            zvWarning("cleaning gl error (0x%x), ignoring.. (%d out of 5) ..", err, drainWarnings);
        }
    }
    return first;
}

void zvStateQueryHWState(GLuint frontBufferFbo, GLuint backBufferFbo)
{
    ZV_GET_CURRENT_OR_RETURN(c);
    // Without the bit records there is nothing to test, and groupDirty would dereference a null
    // pointer.
    if (!stateBits)
        return;
    if (!zvStateDiffAPISet()) {
        zvWarning("zvStateQueryHWState: no diff dispatch table, nothing read");
        return;
    }
    ZV_CHECK_TEXT(zvDiffOnMakeCurrentSet(), "g_bOrvxEnableDiffOnMakeCurrent", ZV_SOURCE_FILE);
    // Must come before the reads. Errors already pending belong to the application and are kept in
    // the context; whatever the drain finds afterwards was raised by the queries. Without this
    // call the drain would discard the application's errors.
    zvStateLatchHWErrors(c);
    // The initialisers follow the order of the members, front before back. Both names have the
    // same type, so swapping them would compile and exchange GL_FRONT and GL_BACK in
    // readWindowBuffer.
    Query q{c, c->negBitId, frontBufferFbo, backBufferFbo};
    for (const GroupRead &g : kGroupReads)
        if (q.flags(g.dirty()))
            g.read(q);
    // Removes errors raised by the reads, for example from a pname the implementation does not
    // know, so that the application does not meet them in its next glGetError.
    const GLenum err = zvStateDrainHWErrors();
    // This counter is separate from the drain's. A single query may use up the drain's five
    // messages with several errors, but it adds at most one closing warning.
    if (err != GL_NO_ERROR && syncWarnings < kMaxWarnings) {
        syncWarnings++;
        zvWarning("%s %#x, ignoring.. (%d out of 5)", "error on hw sync", err, syncWarnings);
    }
}
