/*
 * Provides dispatch tables whose slots log the calls they receive and answer with values the test
 * has set. Every slot gets a thunk of its own, which packs its arguments into tagged values and
 * hands them to one shared function that counts, logs, runs the slot's hook and picks the return
 * value. Which arguments are enums and how many numbers lie behind the last pointer is worked out
 * once, from the slot names and the stringified parameter lists. The log, hooks, return values and
 * counters are process-wide, so a new Recorder wipes what an earlier one gathered, and a filled
 * table does not depend on the Recorder object that filled it.
 */
#include "recording_table.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <tuple>

namespace zvtest {
namespace {

// What the recorder knows of a slot beyond its name.
struct SlotInfo {
    std::uint32_t enumArgs = 0; // bit n: parameter n is a GLenum or GLbitfield
    int vectorCount = 0;        // values behind the last pointer, 0 for none
    // GL type of those values, 0 while the shape is unknown. record() reads through the pointer
    // only if this agrees with the type in the thunk's signature.
    GLenum vectorType = 0;
    // Calls whose count depends on the pname before the pointer (Lightfv).
    int (*countByPname)(GLenum pname) = nullptr;
};

// Fogfv and Fogiv: four values for the colour, one for the rest.
int fogValueCount(GLenum pname) {
    return pname == GL_FOG_COLOR ? 4 : 1;
}

// Lightfv, Materialfv, LightModelfv and their iv forms: colours and
// positions four values, a spot direction and colour indexes three, the
// rest one.
int lightingValueCount(GLenum pname) {
    switch (pname) {
    case GL_SPOT_DIRECTION:
    case GL_COLOR_INDEXES: return 3;
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
    case GL_POSITION:
    case GL_LIGHT_MODEL_AMBIENT: return 4;
    default: return 1;
    }
}

// Texture parameters, environment and coordinate generation: four values
// for the colours and planes.
int textureValueCount(GLenum pname) {
    switch (pname) {
    case GL_TEXTURE_BORDER_COLOR:
    case GL_TEXTURE_ENV_COLOR:
    case GL_OBJECT_PLANE:
    case GL_EYE_PLANE: return 4;
    default: return 1;
    }
}

// Expanded from the list that also fills the table, so a slot number indexes its own parameter
// text. Stringifying keeps the type names as the list spells them, which enumParams relies on:
// once compiled, GLenum is just an unsigned integer.
constexpr const char *kParamTexts[] = {
#define ZV_PARAM_TEXT(ret, name, params) #params,
    ZV_DISPATCH_LIST(ZV_PARAM_TEXT)
#undef ZV_PARAM_TEXT
};
static_assert(std::size(kParamTexts) == ZV_SLOT_COUNT);

// Cuts the list at its commas and sets bit n for each parameter n passed as an enum or bit field.
// "(GLenum target, const GLfloat *v)" gives mask 1: parameter 0 matches, parameter 1 does not.
// "(void)" gives 0.
std::uint32_t enumParams(std::string_view params) {
    // params is the stringified list: "(GLenum target, const GLfloat *v)".
    params.remove_prefix(1);
    params.remove_suffix(1);
    std::uint32_t mask = 0;
    for (int n = 0; !params.empty(); ++n) {
        size_t comma = params.find(',');
        std::string_view p = params.substr(0, comma);
        while (!p.empty() && p.front() == ' ')
            p.remove_prefix(1);
        // The space after the type name makes the whole word match, and a '*' rules out pointers
        // to enums, whose argument is an address.
        if ((p.starts_with("GLenum ") || p.starts_with("GLbitfield ")) && p.find('*') == p.npos)
            mask |= 1u << n;
        params = comma == params.npos ? std::string_view() : params.substr(comma + 1);
    }
    return mask;
}

// Writes *rest only on a match, so a caller's preset value survives a failed test; vectorShape
// counts on that for names without a suffix.
bool endsWith(std::string_view s, std::string_view tail, std::string_view *rest) {
    if (!s.ends_with(tail))
        return false;
    *rest = s.substr(0, s.size() - tail.size());
    return true;
}

// Vector entry points by name: <count>[N]<type>v with an optional ARB, EXT
// or NV suffix (Color4ubv, VertexAttrib4NsvARB, SecondaryColor3usvEXT), and
// the single-value Index<type>v, FogCoord<type>vEXT and EdgeFlagv.  Calls
// with a count parameter (Uniform4fv, VertexAttribs4fvNV) read an unknown
// number of values and are left out.
void vectorShape(std::string_view name, std::string_view params, SlotInfo *info) {
    if (params.find("GLsizei") != params.npos)
        return;
    // Arrays of a fixed size that the name does not tell.
    static constexpr struct {
        std::string_view name;
        int count;
        GLenum type;
    } kFixed[] = {{"LoadMatrixf", 16, GL_FLOAT}, {"LoadMatrixd", 16, GL_DOUBLE}, {"ClipPlane", 4, GL_DOUBLE}};
    // These names carry no "v" ending, so the type codes below would never match them.
    for (const auto &f : kFixed)
        if (name == f.name) {
            info->vectorCount = f.count;
            info->vectorType = f.type;
            return;
        }
    std::string_view base = name;
    // Drops at most one suffix: "VertexAttrib4NsvARB" becomes "VertexAttrib4Nsv", while
    // "Color4ubv" stays whole.
    for (std::string_view suffix : {"ARB", "EXT", "NV"})
        if (endsWith(name, suffix, &base))
            break;
    for (std::string_view lighting : {"Light", "Material", "LightModel"}) {
        std::string_view code = base.starts_with(lighting) ? base.substr(lighting.size()) : std::string_view();
        // The remainder must be exactly the type code. "LightModelfv" tried against "Light" leaves
        // "Modelfv", fails, and is caught later by "LightModel".
        if (code == "fv" || code == "iv") {
            info->countByPname = lightingValueCount;
            info->vectorType = code == "fv" ? GL_FLOAT : GL_INT;
            return;
        }
    }
    if (base == "Fogfv" || base == "Fogiv") {
        info->countByPname = fogValueCount;
        info->vectorType = base == "Fogfv" ? GL_FLOAT : GL_INT;
        return;
    }
    // Just the fv forms are listed. "TexParameteriv" runs on to the type codes, where its head
    // ends in no digit, so it keeps no shape and its pointer is logged as an address.
    if (base == "TexParameterfv" || base == "TexEnvfv" || base == "TexGenfv") {
        info->countByPname = textureValueCount;
        info->vectorType = GL_FLOAT;
        return;
    }
    // Has no type code before the "v". GL_BOOL marks the value as a GLboolean, which record()
    // matches to an unsigned byte pointer.
    if (base == "EdgeFlagv") {
        info->vectorCount = 1;
        info->vectorType = GL_BOOL;
        return;
    }
    static constexpr struct {
        std::string_view code;
        GLenum type;
    } kTypes[] = {{"ubv", GL_UNSIGNED_BYTE}, {"usv", GL_UNSIGNED_SHORT}, {"uiv", GL_UNSIGNED_INT},
                  {"bv", GL_BYTE},           {"sv", GL_SHORT},           {"iv", GL_INT},
                  {"fv", GL_FLOAT},          {"dv", GL_DOUBLE}};
    // The first match wins, so the unsigned codes must stand before the signed ones. With "bv"
    // tried first, "Color4ubv" would leave the head "Color4u", which ends in no digit, and lose
    // its shape.
    for (const auto &t : kTypes) {
        std::string_view head;
        if (!endsWith(base, t.code, &head))
            continue;
        if (head == "Index" || head == "FogCoord") {
            info->vectorCount = 1;
        } else {
            // The N of the normalised forms sits between count and type: "VertexAttrib4Nsv" has
            // the head "VertexAttrib4N", then "VertexAttrib4", which gives 4 shorts.
            if (head.ends_with('N'))
                head.remove_suffix(1);
            // Without a digit from 1 to 4 the count is unknown, and the info is left untouched so
            // that nothing is read through the pointer.
            if (head.empty() || head.back() < '1' || head.back() > '4')
                return;
            info->vectorCount = head.back() - '0';
        }
        info->vectorType = t.type;
        return;
    }
}

// Vector entry points whose names do not tell the count: the values the
// calls of the tests pass (TexEnviv: the first value, as GL_COORD_REPLACE
// takes one).
void namedVectorShape(std::string_view name, SlotInfo *info) {
    static constexpr struct {
        std::string_view name;
        int count;
        GLenum type;
    } kNamed[] = {{"PointParameterfvARB", 3, GL_FLOAT}, {"TexEnviv", 1, GL_INT}};
    // Runs after vectorShape, which finds the type code in these names but no digit before it and
    // so leaves them without a shape.
    for (const auto &n : kNamed)
        if (name == n.name) {
            info->vectorCount = n.count;
            info->vectorType = n.type;
        }
}

const std::array<SlotInfo, ZV_SLOT_COUNT> &slotInfo() {
    // Built on the first call and constant from then on, which lets record() read it without
    // taking the lock.
    static const std::array<SlotInfo, ZV_SLOT_COUNT> table = [] {
        std::array<SlotInfo, ZV_SLOT_COUNT> t{};
        for (int slot = 0; slot < ZV_SLOT_COUNT; ++slot) {
            t[slot].enumArgs = enumParams(kParamTexts[slot]);
            vectorShape(zvDispatchSlotName(slot), kParamTexts[slot], &t[slot]);
            namedVectorShape(zvDispatchSlotName(slot), &t[slot]);
        }
        return t;
    }();
    return table;
}

// The recorder's lock: std::mutex, or a spin lock on the Win32-thread-model
// runtime of the Windows cross-build, which has none.
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
class Mutex {
public:
    void lock() {
        // Acquire here pairs with the release in unlock(), so a new holder sees what the previous
        // one wrote. The lock is not recursive: taking it twice on one thread spins forever.
        while (flag.test_and_set(std::memory_order_acquire)) {
        }
    }
    void unlock() { flag.clear(std::memory_order_release); }

private:
    std::atomic_flag flag = ATOMIC_FLAG_INIT;
};
#else
using Mutex = std::mutex;
#endif

// The mutex guards the log, the hooks and the return values. The counters and the mode flag are
// atomics, so they can be read without it.
struct State {
    Mutex mutex;
    std::vector<RecordedCall> log;
    std::array<Recorder::Hook, ZV_SLOT_COUNT> hooks;
    std::array<ArgValue, ZV_SLOT_COUNT> returns{};
    std::array<std::atomic<std::uint64_t>, ZV_SLOT_COUNT> counts{};
    std::atomic<bool> countingOnly{false};
};

// Thunks are plain functions with no object to point to, so they reach the recorder's data through
// this single instance.
State &state() {
    static State s;
    return s;
}

template <typename T>
constexpr GLenum elementType() {
    // The GL number types are aliases of these fundamental types. GLboolean is unsigned char and
    // comes out as GL_UNSIGNED_BYTE; void and char give 0, so untyped data and strings are not
    // read as numbers.
    if constexpr (std::is_same_v<T, signed char>) return GL_BYTE;
    else if constexpr (std::is_same_v<T, unsigned char>) return GL_UNSIGNED_BYTE;
    else if constexpr (std::is_same_v<T, short>) return GL_SHORT;
    else if constexpr (std::is_same_v<T, unsigned short>) return GL_UNSIGNED_SHORT;
    else if constexpr (std::is_same_v<T, int>) return GL_INT;
    else if constexpr (std::is_same_v<T, unsigned>) return GL_UNSIGNED_INT;
    else if constexpr (std::is_same_v<T, float>) return GL_FLOAT;
    else if constexpr (std::is_same_v<T, double>) return GL_DOUBLE;
    else return 0;
}

// GL type of what the last parameter points to, when it is a pointer to
// constant numbers; 0 otherwise.
template <typename... A>
constexpr GLenum lastPointee() {
    if constexpr (sizeof...(A) == 0) {
        return 0;
    } else {
        using Last = std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>;
        // Demanding const leaves out output pointers, whose target the callee is meant to write.
        // (GLenum, const GLfloat *) yields GL_FLOAT; a last parameter of GLfloat * yields 0.
        if constexpr (std::is_pointer_v<Last> && std::is_const_v<std::remove_pointer_t<Last>>)
            return elementType<std::remove_cv_t<std::remove_pointer_t<Last>>>();
        else
            return 0;
    }
}

template <typename T>
void readValues(const void *p, int n, std::vector<double> *out) {
    // A double holds each of the element types used here exactly, so one vector type serves them
    // all without loss. The pointer must lead to at least n elements.
    const T *v = static_cast<const T *>(p);
    for (int k = 0; k < n; ++k)
        out->push_back(static_cast<double>(v[k]));
}

void readVector(const SlotInfo &info, int count, const void *p, RecordedCall *call) {
    // A nonzero valueType tells text() to print the values in place of the pointer, so the default
    // branch below sets it back to 0 when nothing was read.
    call->valueType = info.vectorType;
    switch (info.vectorType) {
    case GL_BYTE: readValues<GLbyte>(p, count, &call->values); break;
    case GL_BOOL:
    case GL_UNSIGNED_BYTE: readValues<GLubyte>(p, count, &call->values); break;
    case GL_SHORT: readValues<GLshort>(p, count, &call->values); break;
    case GL_UNSIGNED_SHORT: readValues<GLushort>(p, count, &call->values); break;
    case GL_INT: readValues<GLint>(p, count, &call->values); break;
    case GL_UNSIGNED_INT: readValues<GLuint>(p, count, &call->values); break;
    case GL_FLOAT: readValues<GLfloat>(p, count, &call->values); break;
    case GL_DOUBLE: readValues<GLdouble>(p, count, &call->values); break;
    default: call->valueType = 0; break;
    }
}

// The body every thunk shares. pointee: GL type behind the last argument.
ArgValue record(int slot, const ArgValue *args, size_t n, GLenum pointee) {
    State &s = state();
    // Counted before the mode is looked at, so the counters are right in both modes.
    s.counts[slot].fetch_add(1, std::memory_order_relaxed);
    // Counting mode skips the log, the argument work and the hook, but still gives the set return
    // value, which needs the lock.
    if (s.countingOnly.load(std::memory_order_relaxed)) {
        std::lock_guard<Mutex> lock(s.mutex);
        return s.returns[slot];
    }

    const SlotInfo &info = slotInfo()[slot];
    RecordedCall call;
    call.slot = slot;
    call.name = zvDispatchSlotName(slot);
    call.args.assign(args, args + n);
    // An enum reaches the thunk as an ordinary unsigned number; the mask from the parameter text
    // restores the difference, and text() then prints it in hex.
    for (size_t k = 0; k < n; ++k)
        if ((info.enumArgs >> k & 1) && call.args[k].kind == ArgValue::Unsigned)
            call.args[k].kind = ArgValue::Enum;
    const bool sameType = pointee == info.vectorType ||
                          (info.vectorType == GL_BOOL && pointee == GL_UNSIGNED_BYTE);
    // The pname is the argument just before the pointer. For Lightfv(GL_LIGHT0, GL_SPOT_DIRECTION,
    // v), n is 3, args[1] is the pname and the count is 3.
    const int count = info.countByPname && n >= 2 ? info.countByPname(static_cast<GLenum>(call.args[n - 2].u))
                                                  : info.vectorCount;
    // The values are copied during the call, while the caller's array is sure to exist. A null
    // pointer is skipped and logged as 0x0. For a slot of unknown shape both types may be 0 and
    // agree, and the count of 0 stops the read.
    if (count > 0 && n > 0 && sameType && call.args[n - 1].u != 0)
        readVector(info, count, reinterpret_cast<const void *>(call.args[n - 1].asPointer()), &call);

    Recorder::Hook hook;
    {
        std::lock_guard<Mutex> lock(s.mutex);
        s.log.push_back(call);
        hook = s.hooks[slot];
    }
    // Runs on a copy and outside the lock, so a hook may make recorded calls or use the Recorder
    // without blocking itself. The call is already in the log by then.
    if (hook)
        hook(call);
    // Read after the hook, so a return value the hook sets for this slot applies to this very
    // call.
    std::lock_guard<Mutex> lock(s.mutex);
    return s.returns[slot];
}

template <typename R>
R returnAs(const ArgValue &v) {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_pointer_v<R>) {
        // Pointers are taken straight from the unsigned member, without the conversion by kind
        // that the number branches use.
        return reinterpret_cast<R>(static_cast<std::uintptr_t>(v.u));
    } else if constexpr (std::is_floating_point_v<R>) {
        return static_cast<R>(v.asDouble());
    } else {
        return static_cast<R>(v.asInt());
    }
}

// The slot number is a template argument, so two slots with the same signature still get separate
// functions; that is how a bare function pointer knows which slot was called.
template <int Slot, typename F>
struct Thunk;

// The slots' own calling convention (GL's: stdcall on 32-bit Windows).
template <int Slot, typename R, typename... A>
struct Thunk<Slot, R (ZVAPIENTRY *)(A...)> {
    static R ZVAPIENTRY call(A... a) {
        const std::array<ArgValue, sizeof...(A)> args{ArgValue::of(a)...};
        // The pointee type is settled here, where the parameter types are still known; record()
        // sees just the tagged values.
        return returnAs<R>(record(Slot, args.data(), args.size(), lastPointee<A...>()));
    }
};

template <typename T>
void appendNumber(std::string *out, T v) {
    char buf[64];
    // to_chars ignores the locale and writes the shortest text that reads back as the same value.
    // It adds no terminator, so the end comes from res.ptr.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out->append(buf, res.ptr);
}

void appendHex(std::string *out, std::uint64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%" PRIx64, v);
    out->append(buf);
}

void appendValue(std::string *out, GLenum type, double v) {
    // Narrowed back to float before printing: 0.1f held as a double would otherwise appear as
    // 0.10000000149011612 instead of 0.1.
    if (type == GL_FLOAT)
        appendNumber(out, static_cast<float>(v));
    else if (type == GL_DOUBLE)
        appendNumber(out, v);
    else
        appendNumber(out, static_cast<std::int64_t>(v));
}

} // namespace

// Floating values are cut toward zero, so 2.7 gives 2. Enums and pointers share the unsigned
// branch.
std::int64_t ArgValue::asInt() const {
    switch (kind) {
    case Signed: return i;
    case Float:
    case Double: return static_cast<std::int64_t>(d);
    default: return static_cast<std::int64_t>(u);
    }
}

double ArgValue::asDouble() const {
    switch (kind) {
    case Signed: return static_cast<double>(i);
    case Float:
    case Double: return d;
    default: return static_cast<double>(u);
    }
}

// Gives the slot name and the arguments without spaces. Lightfv with GL_LIGHT0, GL_POSITION and
// the floats 1, 2, 3, 4 becomes "Lightfv(0x4000,0x1203,1,2,3,4)": the enums in hex, the pointer
// replaced by its values.
std::string RecordedCall::text() const {
    std::string out = name + "(";
    for (size_t k = 0; k < args.size(); ++k) {
        if (k)
            out += ',';
        const ArgValue &a = args[k];
        if (k + 1 == args.size() && valueType != 0) {
            for (size_t j = 0; j < values.size(); ++j) {
                if (j)
                    out += ',';
                appendValue(&out, valueType, values[j]);
            }
            continue;
        }
        switch (a.kind) {
        case ArgValue::Signed: appendNumber(&out, a.i); break;
        case ArgValue::Unsigned: appendNumber(&out, a.u); break;
        case ArgValue::Float: appendNumber(&out, static_cast<float>(a.d)); break;
        case ArgValue::Double: appendNumber(&out, a.d); break;
        case ArgValue::Enum:
        case ArgValue::Pointer: appendHex(&out, a.u); break;
        }
    }
    return out + ")";
}

// Starts from a blank state, whatever an earlier test left. Because that state is shared, a second
// Recorder made while one is in use clears the first one's log, hooks and counts.
Recorder::Recorder() {
    State &s = state();
    std::lock_guard<Mutex> lock(s.mutex);
    s.log.clear();
    s.hooks.fill(Hook());
    s.returns.fill(ArgValue());
    for (auto &c : s.counts)
        c.store(0);
    s.countingOnly = false;
}

// Hooks may refer to objects of the test that set them, so they go with the Recorder. The log and
// the counts stay until the next constructor or clear().
Recorder::~Recorder() {
    State &s = state();
    std::lock_guard<Mutex> lock(s.mutex);
    s.hooks.fill(Hook());
    s.returns.fill(ArgValue());
    s.countingOnly = false;
}

void Recorder::fill(ZVDispatchTable *t) {
    slotInfo(); // built once, before any thunk runs
// Assigns just the slots of the dispatch list; other fields of the table keep their contents.
#define ZV_RECORD_SLOT(ret, name, params) t->name = &Thunk<ZV_SLOT_##name, ZVProc_##name>::call;
    ZV_DISPATCH_LIST(ZV_RECORD_SLOT)
#undef ZV_RECORD_SLOT
}

ZVDispatchTable Recorder::table() {
    ZVDispatchTable t{};
    fill(&t);
    return t;
}

// Returns a copy, so the caller can walk it while further calls are being logged.
std::vector<RecordedCall> Recorder::calls() const {
    State &s = state();
    std::lock_guard<Mutex> lock(s.mutex);
    return s.log;
}

std::vector<std::string> Recorder::texts() const {
    std::vector<std::string> out;
    for (const RecordedCall &c : calls())
        out.push_back(c.text());
    return out;
}

// Hooks, return values and the counting mode stay in force. RecordedPairTest calls this at the end
// of its set-up, so that a test sees just its own calls.
void Recorder::clear() {
    State &s = state();
    std::lock_guard<Mutex> lock(s.mutex);
    s.log.clear();
    for (auto &c : s.counts)
        c.store(0);
}

void Recorder::setReturnValue(int slot, ArgValue v) {
    State &s = state();
    std::lock_guard<Mutex> lock(s.mutex);
    // at() throws std::out_of_range for a bad slot number, negative ones included. The value holds
    // for later calls until it is replaced or a Recorder is created or destroyed.
    s.returns.at(slot) = v;
}

void Recorder::setHook(int slot, Hook hook) {
    State &s = state();
    std::lock_guard<Mutex> lock(s.mutex);
    // Replaces the slot's former hook; an empty one switches it off, as record() tests the hook
    // before calling it.
    s.hooks.at(slot) = std::move(hook);
}

void Recorder::setCountingOnly(bool on) { state().countingOnly = on; }

std::uint64_t Recorder::count(int slot) const {
    return state().counts.at(slot).load(std::memory_order_relaxed);
}

std::uint64_t Recorder::totalCount() const {
    std::uint64_t total = 0;
    // Adds up separate relaxed loads, so the sum is an exact snapshot only while no other thread
    // is making calls.
    for (const auto &c : state().counts)
        total += c.load(std::memory_order_relaxed);
    return total;
}

} // namespace zvtest
