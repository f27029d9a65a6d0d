// The one table of fuzzed calls. Each group adds its entry points here:
// an entry point whose arguments are plain values (numbers, enums, input
// pointers, output pointers) needs one line, TRACKER(group, Name) for the
// state tracker's zvState<Name> or STAGE(Name) for the array stage's table
// slot; the arguments are decoded by type. Calls whose arguments belong
// together (a count and its array, a size and its data, a context) have a
// small function below. New entries go at the end of the table: a
// selector keeps its meaning, and with it every input in the corpus.
#include "fuzz_harness.h"

#include "fuzz_values.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>

namespace zvfuzz {

namespace {

// ---------------------------------------------------------------------------
// Arguments by parameter type: 32-bit integers and enums from the value pools, booleans and patterns as
// raw bits, sizes and offsets from their pool, input pointers into the
// arena (vectors the call reads have room for four values), results into
// the world's output area.
template <class T>
T arg(Input &in, World &w)
{
    // The tests are exact type matches, and C++ typedefs are not distinct types, so GLenum and
    // GLbitfield parameters take the GLuint branch and GLsizei takes the GLint one. A parameter
    // spelled with a new name therefore needs no branch of its own as long as its underlying type
    // is handled here.
    if constexpr (std::is_same_v<T, GLint>)
        return in.integer();
    else if constexpr (std::is_same_v<T, GLuint>)
        return in.value();
    else if constexpr (std::is_same_v<T, GLboolean>)
        return in.u8();
    else if constexpr (std::is_same_v<T, GLushort>)
        return in.u16();
    else if constexpr (std::is_same_v<T, GLfloat> || std::is_same_v<T, GLdouble>)
        return in.real();
    else if constexpr (std::is_same_v<T, long>)  // GLsizeiptr, GLintptr
        return static_cast<long>(in.size64());
    else if constexpr (std::is_same_v<T, const GLvoid *>)
        return in.pointer();
    else if constexpr (std::is_same_v<T, const GLfloat *>) {
        // Four floats is the most a vector call decoded here may read. dataPointer gives null when
        // the arena cannot hold that many bytes at the chosen place, and the start of the arena
        // then stands in, so a float vector argument is not null on this path.
        const void *p = in.dataPointer(4 * sizeof(GLfloat));
        return static_cast<const GLfloat *>(p ? p : arena());
    } else {
        // Whatever reaches this branch has to be a pointer to something writable, because it is
        // about to be treated as a result. A parameter such as const GLint * stops the build here,
        // which is why Fogiv, Lightiv and their like have hand-written functions instead of a
        // TRACKER line.
        static_assert(std::is_pointer_v<T> && !std::is_const_v<std::remove_pointer_t<T>>,
                      "a parameter type without a decoder");
        // Result pointers all receive the same address, so when a call has two of them the later
        // write lands on the earlier one. That does no harm as long as nobody reads the results
        // back as separate values. A result pointer decoded here is not null; calls that should
        // see a null one need their own function.
        return reinterpret_cast<T>(w.out);
    }
}

// The decoding policy that Invoke uses unless told otherwise. Wrapping arg in a struct with a
// static template member lets it be passed as one type parameter, so the texture group can replace
// the decoding without a second copy of the call machinery.
struct PlainArgs {
    template <class T>
    static T get(Input &in, World &w)
    {
        return arg<T>(in, w);
    }
};

// Declared without a body on purpose of use: only the function-pointer specialisation below is
// defined, so an instantiation with anything else fails to compile instead of calling something
// with wrongly decoded arguments.
template <class F, class Args = PlainArgs>
struct Invoke;

// Matching on the function pointer type recovers the parameter list A..., which is what allows a
// table row to be a bare name. Changing an entry point's signature changes how many input bytes
// its row consumes, without any edit in this table.
template <class R, class... A, class Args>
struct Invoke<R (*)(A...), Args> {
    // Arguments are decoded into a tuple first and the call is made afterwards. Writing the
    // decoders straight into the call's argument list would leave their order to the compiler, and
    // the same input could then mean different calls in different builds.
    static void with(R (*fn)(A...), Input &in, World &w)
    {
        // Braced initialisation reads the arguments left to right.
        std::tuple<A...> args{Args::template get<A>(in, w)...};
        // The return value is dropped, so a row made this way exercises the entry point for its
        // effect on state and for errors, not for its answer. With an empty parameter list the
        // tuple is empty, no input is read and the function is simply called.
        std::apply(fn, args);
    }
};

// The function is a template argument, not a run-time one, so each entry point gets its own
// instantiation with the uniform (Input &, World &) signature that a CallKind row stores.
template <auto Fn>
void tracker(Input &in, World &w)
{
    Invoke<decltype(Fn)>::with(Fn, in, w);
}

// The slot is read from the stage's table at the moment of the call, so the row follows whatever
// the table holds then. Proc and Slot must belong to the same entry point, because the cast hides
// any mismatch; the STAGE macro builds both from one name for that reason.
template <class Proc, int Slot>
void stage(Input &in, World &w)
{
    Invoke<Proc>::with(reinterpret_cast<Proc>(zvDispatchSlots(&array_spu.self)[Slot]), in, w);
}

// ---------------------------------------------------------------------------
// Contexts and sharing.

void createContext(Input &in, World &w, bool preset)
{
    // All arguments are taken from the input before the limit is tested. A frame then uses up the
    // same bytes whether or not there is room for another context, and the calls after it keep
    // their meaning.
    GLint visual = in.integer();
    ZVContext *share = chooseContext(in, true);
    // Without a preset the id is -1 and no input is read for it, so CreateContext and
    // CreateContextEx differ in the number of bytes they consume although both end in
    // zvStateCreateContextEx.
    GLint id = preset ? in.integer() : -1;
    if (w.contexts.size() >= kMaxContexts)
        return;
    // A refused creation returns null and is not stored. The list therefore holds no null entries,
    // and destroyContextCall relies on that when it uses an entry without testing it.
    if (ZVContext *c = zvStateCreateContextEx(nullptr, visual, share, id))
        w.contexts.push_back(c);
}

void createContextCall(Input &in, World &w) { createContext(in, w, false); }
void createContextExCall(Input &in, World &w) { createContext(in, w, true); }

void destroyContextCall(Input &in, World &w)
{
    unsigned s = in.u8();
    // One selector value out of 256 is set aside for the default context, which is not in the
    // world's list. The other values wrap around the list: with three contexts, 7 picks index 1
    // and 254 picks index 2.
    if (s == 0xFF) {
        zvStateDestroyContext(defaultContext);  // refused by the library
        return;
    }
    if (w.contexts.empty())
        return;
    size_t i = s % w.contexts.size();
    ZVContext *c = w.contexts[i];
    // A context current on another thread (or on none) goes without a
    // switch here: nothing of any context may move, the destroyed one
    // included while that thread still holds it.
    static GroupsWatch watch;
    // This has to be settled before the destroy. Afterwards c may no longer be used as a context,
    // and the current context may itself have changed, so a comparison made then would answer a
    // different question.
    const bool elsewhere = c != GetCurrentContext();
    if (elsewhere)
        watch.take();
    zvStateDestroyContext(c);
    // The entry goes right after the context does, so that a later destroy cannot pick the same
    // pointer again. The entries behind it move down by one, which means a given selector may name
    // another context from here on.
    w.contexts.erase(w.contexts.begin() + static_cast<long>(i));
    if (elsewhere)
        watch.check("destroying a context not current on this thread");
}

void makeCurrentCall(Input &in, World &) { zvStateMakeCurrent(chooseContext(in, true)); }
void setCurrentCall(Input &in, World &) { zvStateSetCurrent(chooseContext(in, true)); }
void contextIsSharedCall(Input &in, World &) { zvStateContextIsShared(chooseContext(in, true)); }
void setSharedContextCall(Input &in, World &) { zvStateSetSharedContext(chooseContext(in, true)); }

void shareListsCall(Input &in, World &)
{
    // Both choices are made before either is tested, so the input is consumed alike in all cases.
    // Nothing keeps the two apart: a context may be asked to share lists with itself.
    ZVContext *a = chooseContext(in, false);
    ZVContext *b = chooseContext(in, false);
    if (a && b)
        zvStateShareLists(a, b);
}

void globalSharedAcquireCall(Input &, World &w)
{
    // Each entry in the list stands for one acquisition that still has to be given back. Acquiring
    // twice while the same record is global stores the same pointer twice, and both entries count.
    if (ZVSharedState *s = zvStateGlobalSharedAcquire())
        w.acquired.push_back(s);
}

// Gives back the last acquisition: through the global release when the
// record is still the global one, else directly.
void globalSharedReleaseCall(Input &, World &w)
{
    if (w.acquired.empty())
        return;
    // The entry is removed before the release, so the list holds no pointer to a record that the
    // release may free. Taking from the back makes the last acquisition the first one returned.
    ZVSharedState *s = w.acquired.back();
    w.acquired.pop_back();
    // The global release takes no argument and so can only act on the record that is global now.
    // If another record has taken that place since the acquisition, the reference must go back to
    // the older record by its pointer.
    if (s == globalShared)
        zvStateGlobalSharedRelease();
    else
        zvStateFreeShared(nullptr, s);
}

// ---------------------------------------------------------------------------
// Errors, limits and the host's settings.

void errorCall(Input &in, World &)
{
    // The number serves twice, as the reported line and as the argument of the one %d. The format
    // string itself is fixed and does not come from the input, so the number of conversions always
    // matches the arguments.
    int line = in.integer();
    GLenum error = in.value();
    zvStateError(line, "fuzz", error, "fuzzed error %d", line);
}

// Text from the input, terminated.
const GLubyte *inputText(Input &in, char *buffer, size_t size)
{
    // The remainder keeps the length below the buffer size, so the terminator written after the
    // loop fits. With a 128-byte buffer a length byte of 127 fills it to the last place, 128 gives
    // an empty text and 200 gives 72 characters. A zero among the bytes ends the text sooner.
    size_t n = in.u8() % size;
    for (size_t i = 0; i < n; i++)
        buffer[i] = static_cast<char>(in.u8());
    buffer[n] = '\0';
    return reinterpret_cast<const GLubyte *>(buffer);
}

const GLubyte *extensionText(Input &in, char *buffer, size_t size)
{
    // Only the last of the four cases writes to the caller's buffer; the others return strings
    // with static lifetime. The caller cannot tell which it got, so it has to keep the buffer
    // alive for as long as it uses the result.
    switch (in.u8() % 4) {
    case 0: return reinterpret_cast<const GLubyte *>(zvFrameworkExtensions);
    case 1: return reinterpret_cast<const GLubyte *>("GL_ARB_multitexture GL_EXT_fog_coord");
    case 2: return reinterpret_cast<const GLubyte *>("");
    default: return inputText(in, buffer, size);
    }
}

void setExtensionStringCall(Input &in, World &)
{
    ZVContext *c = chooseContext(in, false);
    char text[128];
    // The text is decoded before the context is tested, since its length depends on the input:
    // skipping it for a missing context would leave its bytes to be read as the next call.
    const GLubyte *list = extensionText(in, text, sizeof text);
    if (c)
        zvStateSetExtensionString(c, list);
}

void mergeExtensionsCall(Input &in, World &)
{
    // Each list has a buffer of its own because the merge sees up to three texts at once; one
    // shared buffer would make the lists that came from the input identical.
    char texts[3][128];
    const GLubyte *lists[3];
    // The remainder gives 0 to 3, which matches the three places in lists. A count of 0 asks for a
    // merge of no lists at all.
    GLuint count = in.u8() % 4;
    for (GLuint i = 0; i < count; i++)
        lists[i] = extensionText(in, texts[i], sizeof texts[i]);
    // The merged string belongs to the caller, so it is freed on the spot. It must go through
    // zvFree, the counterpart of the library's own allocation.
    zvFree(zvStateMergeExtensions(count, lists));
}

// What a hardware query would set: the limits the walks over units and
// attributes follow.
void setLimitsCall(Input &in, World &)
{
    ZVContext *c = chooseContext(in, false);
    GLint units = in.integer();
    GLint attribs = in.integer();
    if (!c)
        return;
    // The limits are stored as decoded, with no clamping and no dirty mark, just as a host writing
    // the fields directly would leave them. Code that walks units or attributes by these limits
    // has to cope with whatever value it finds.
    c->limits.maxTextureUnits = units;
    c->limits.maxVertexProgramAttribs = attribs;
}

void keepDataCall(Input &in, World &)
{
    ZVContext *c = chooseContext(in, false);
    // The mask reduces the byte to 0 or 1, so the field receives a proper GL_FALSE or GL_TRUE.
    // Changing it in the middle of a run lets buffers defined with a kept copy and buffers without
    // one exist side by side.
    GLboolean keep = in.u8() & 1;
    if (c)
        c->bufferobject.keepData = keep;
}

// A host that lost the real GL's objects asks its shared record for a resync.
template <GLboolean ZVSharedState::*Flag>
void resyncCall(Input &in, World &)
{
    // The flag is a pointer to a member given as a template argument, so one body serves the
    // buffer, framebuffer and texture flags of the shared record. The request is only ever raised
    // here; clearing it is left to the code that answers it.
    ZVContext *c = chooseContext(in, false);
    if (c && c->shared)
        c->shared->*Flag = GL_TRUE;
}

// What the generic Enable and Disable of another module do to the
// capability booleans this library tracks: store, and mark as any setter.
void capabilityCall(Input &in, World &)
{
    ZVContext *c = chooseContext(in, false);
    unsigned bits = in.u8();
    if (!c)
        return;
    // Bit 0 drives smoothing and bit 1 stippling; the shift binds tighter than the mask, so a byte
    // of 2 means smoothing off and stippling on. The values are stored first and the group is
    // marked after, even when nothing changed, as the mark alone tells a later diff to look.
    c->line.lineSmooth = bits & 1;
    c->line.lineStipple = bits >> 1 & 1;
    zvStateMark(stateBits->line.enable, stateBits->line.dirty, c);
}

int gFlushes;
// The argument is ignored. That is what allows flushArgCall to install any pointer value as the
// argument while this callback is in place, since it is never followed here.
void countFlush(void *) { gFlushes++; }

// An odd byte installs the counting callback and an even one takes the callback away, so the
// library is driven both with and without a flush function.
void flushFuncCall(Input &in, World &) { zvStateFlushFunc(in.u8() & 1 ? countFlush : nullptr); }
void flushArgCall(Input &in, World &) { zvStateFlushArg(const_cast<void *>(in.pointer())); }

// ---------------------------------------------------------------------------
// Current attributes and the per-vertex stage's pointer table.

void setCurrentPointersCall(Input &in, World &w)
{
    ZVContext *c = chooseContext(in, false);
    // One byte value in 256 detaches the table, and the others attach the world's one table. As
    // there is a single table, several contexts can end up pointing at the same slots.
    bool none = in.u8() == 0;
    if (c)
        zvStateSetCurrentPointers(c, none ? nullptr : &w.pointers);
}

void resetCurrentPointersCall(Input &, World &w) { zvStateResetCurrentPointers(&w.pointers); }

void recoverNewCall(Input &in, World &w)
{
    // The recovery is given the world's table whether or not that table is the one attached to
    // this context, so the two calls can be combined in any order.
    ZVContext *c = chooseContext(in, false);
    if (c)
        zvStateCurrentRecoverNew(c, &w.pointers);
}

// What the per-vertex stage stores: a slot points at call data in the
// arena (or is cleared); the two mask words take any bits.
void pointerSlotCall(Input &in, World &w)
{
    // The slot number decides what may be stored. Slots below the first unused one are followed as
    // pointers, so they get null or an arena address with a whole element behind it; the rest are
    // plain bits. Putting raw bits in a pointer slot would crash the library through no fault of
    // its own. All three values are read in either case.
    unsigned slot = in.u16() % ZV_CURRENT_POINTER_SLOTS;
    const void *data = in.dataPointer(kMaxElementBytes);
    uint32_t bits = in.u32();
    if (slot >= ZV_CP_SLOT_UNUSED_FIRST)
        w.pointers.slot[slot] = bits;
    else
        w.pointers.slot[slot] = reinterpret_cast<uintptr_t>(data);
}

// ---------------------------------------------------------------------------
// Client state.

void clientPointerByIndexCall(Input &in, World &)
{
    int index = in.integer();
    // A missing context turns into a null array, so the lookup is also driven without any client
    // state behind it. The result may be null as well, and the flag is then not looked at.
    ZVContext *c = chooseContext(in, true);
    ZVClientPointer *cp = zvStateGetClientPointerByIndex(index, c ? &c->client.array : nullptr);
    if (cp && cp->enabled > 1)
        std::abort();  // a flag is 0 or 1
}

void needDummyZeroCall(Input &in, World &w)
{
    ZVContext *c = chooseContext(in, false);
    bool table = in.u8() != 0;
    // The result goes to a local array of four floats, not to the world's output area, and it is
    // dropped when the function returns.
    GLfloat out[4];
    if (c)
        zvStateNeedDummyZeroVertexArray(c, table ? &w.pointers : nullptr, out);
}

void arenaWriteCall(Input &in, World &)
{
    // The offset wraps into the arena and the loop stops at its end. Bytes that would fall outside
    // are not read from the input either: a write of 5 bytes starting 2 before the end stores 2
    // and consumes 2.
    size_t offset = in.u16() % kArenaSize;
    size_t n = in.u8();
    for (size_t i = 0; i < n && offset + i < kArenaSize; i++)
        arena()[offset + i] = in.u8();
}

// ---------------------------------------------------------------------------
// Buffer objects. Names are read from the input; data pointers have the
// bytes the call may read or write.

void readNames(Input &in, GLuint *names, GLsizei n)
{
    // Three quarters of the first bytes (below 0xC0) lead to a name from 0 to 23, taken from a
    // second byte. Such a small range makes generated, bound and deleted names meet often, and it
    // includes 0. The remaining quarter takes a wider value, for names that were never handed out.
    for (GLsizei i = 0; i < n; i++)
        names[i] = in.u8() < 0xC0 ? in.u8() % 24 : in.value();
}

template <void (*Fn)(GLsizei, GLuint *)>
void namesOut(Input &in, World &w)
{
    // The count may be negative and is passed on unchanged, so that the entry point's own check of
    // it is reached. The names come back in the output area, and later calls find them again
    // through the small name range, not through this result.
    GLsizei n = in.nameCount();
    Fn(n, reinterpret_cast<GLuint *>(w.out));
}

// The function is an ordinary argument here, unlike in namesOut, because the array stage's entry
// points are members of a table filled at run time and cannot be template arguments.
template <class Proc>
void namesIn(Proc fn, Input &in)
{
    GLsizei n = in.nameCount();
    // The array has kMaxNames places and readNames fills as many as the count says, so nameCount
    // must not exceed kMaxNames. A negative count reads no names but still reaches the call as it
    // is.
    GLuint names[kMaxNames];
    readNames(in, names, n > 0 ? n : 0);
    fn(n, names);
}

void regBuffersCall(Input &in, World &) { namesIn(zvStateRegBuffers, in); }
void deleteBuffersCall(Input &in, World &) { namesIn(zvStateDeleteBuffersARB, in); }
void stageDeleteBuffersCall(Input &in, World &) { namesIn(array_spu.self.DeleteBuffersARB, in); }
void stageGenBuffersCall(Input &in, World &w)
{
    // namesOut cannot be used for this one: it needs a function known at compile time, while the
    // stage's GenBuffersARB is read from its table at each call.
    GLsizei n = in.nameCount();
    array_spu.self.GenBuffersARB(n, reinterpret_cast<GLuint *>(w.out));
}

template <class Proc>
void bufferData(Proc fn, Input &in)
{
    GLenum target = in.value();
    GLsizeiptrARB size = in.size64();
    // The pointer depends on the size just read: when the arena cannot supply that many bytes it
    // is null, which BufferData accepts as a request for storage without contents. Large sizes are
    // thus tried without a read outside the arena.
    const void *data = in.dataPointer(size);
    GLenum usage = in.value();
    fn(target, size, data, usage);
}

// Sub-data in either direction: the data pointer has `size` bytes when the
// arena holds them, else it is null (an accepted call then reads nothing
// from it: the range lies inside a buffer whose copy does not exist).
template <class Proc>
void bufferSubData(Proc fn, Input &in, World &w, bool out)
{
    GLenum target = in.value();
    GLintptrARB offset = in.size64();
    GLsizeiptrARB size = in.size64();
    const void *data = in.dataPointer(size);
    // For a read-back the arena pointer only answers whether the size is within what the arena can
    // supply; the bytes themselves go to the output area. That area must therefore be as large as
    // the largest size dataPointer will grant.
    if (out)
        data = data ? w.out : nullptr;
    // One body serves both directions, so the pointer loses its const here. For the writing
    // direction the conversion back to a const pointer in the call itself is implicit.
    fn(target, offset, size, const_cast<void *>(data));
}

void bufferDataCall(Input &in, World &) { bufferData(zvStateBufferDataARB, in); }
void bufferSubDataCall(Input &in, World &w) { bufferSubData(zvStateBufferSubDataARB, in, w, false); }
void getBufferSubDataCall(Input &in, World &w) { bufferSubData(zvStateGetBufferSubDataARB, in, w, true); }
void stageBufferDataCall(Input &in, World &) { bufferData(array_spu.self.BufferDataARB, in); }
void stageBufferSubDataCall(Input &in, World &w) { bufferSubData(array_spu.self.BufferSubDataARB, in, w, false); }
void stageGetBufferSubDataCall(Input &in, World &w)
{
    bufferSubData(array_spu.self.GetBufferSubDataARB, in, w, true);
}

void isBufferBoundForCtxCall(Input &in, World &)
{
    ZVContext *c = chooseContext(in, false);
    GLenum target = in.value();
    if (c)
        zvStateIsBufferBoundForCtx(c, target);
}

void boundBufferObjectCall(Input &in, World &)
{
    ZVContext *c = chooseContext(in, false);
    GLenum target = in.value();
    if (c)
        zvStateGetBoundBufferObject(target, &c->bufferobject);
}

// ---------------------------------------------------------------------------
// The array stage's contexts.

GLint chooseStageId(Input &in, World &w)
{
    // The low two bits choose the kind of id: none, the one destroyed last, an arbitrary number,
    // or a live one. The remaining bits pick among the live ids: 11 is kind 3 with 11 / 4 = 2,
    // which is entry 2 of three ids and entry 0 of two. With no live id the answer is 0.
    unsigned s = in.u8();
    switch (s % 4) {
    case 0: return 0;
    case 1: return w.retiredStageId;
    case 2: return static_cast<GLint>(in.value());
    default: return w.stageIds.empty() ? 0 : w.stageIds[s / 4 % w.stageIds.size()];
    }
}

void stageCreateContextCall(Input &in, World &w)
{
    GLint visual = in.integer();
    // The share id may be zero, retired or made up, so the stage's lookup of an unknown share
    // context is exercised as well as real sharing.
    GLint share = chooseStageId(in, w);
    if (w.stageIds.size() >= kMaxContexts)
        return;
    // An id of 0 reports a failed creation and is not stored. Zero consequently never counts as
    // one of the stage's live contexts, though chooseStageId still offers it on purpose.
    if (GLint id = array_spu.self.CreateContext(nullptr, visual, share))
        w.stageIds.push_back(id);
}

void stageMakeCurrentCall(Input &in, World &w)
{
    // The window is read in a statement of its own. Two reads inside one argument list have no
    // fixed order, and the same bytes could then mean a different window and context under another
    // compiler.
    GLint window = in.integer();
    array_spu.self.MakeCurrent(window, 0, chooseStageId(in, w));
}

void stageDestroyContextCall(Input &in, World &w)
{
    GLint id = chooseStageId(in, w);
    array_spu.self.DestroyContext(id);
    auto it = std::find(w.stageIds.begin(), w.stageIds.end(), id);
    // The destroy is issued for any id, known or not, but only a live one is taken off the list
    // and remembered as retired. That keeps retiredStageId an id that really existed, which is the
    // interesting case for a stale use.
    if (id != 0 && it != w.stageIds.end()) {
        w.stageIds.erase(it);
        w.retiredStageId = id;
    }
}

// ---------------------------------------------------------------------------
// Array drawing. Counts are held to kMaxDrawCount; a draw whose client
// arrays or client indices would be read outside the arena is not issued.

GLsizei drawCount(Input &in)
{
    // Only the upper side is limited. Zero and negative counts pass through, so that the draw
    // calls' own handling of them is reached.
    GLsizei n = in.integer();
    return n > kMaxDrawCount ? kMaxDrawCount : n;
}

size_t indexBytes(GLenum type)
{
    // A size of 0 marks a type that is not an index type. Callers test for it before they multiply
    // by it or copy that many bytes.
    return type == GL_UNSIGNED_BYTE ? 1 : type == GL_UNSIGNED_SHORT ? 2 : type == GL_UNSIGNED_INT ? 4 : 0;
}

// Where DrawElements reads its indices, as the stage decides it. False when
// it reads none (bad type, empty draw, or a range outside the element
// buffer, which draws nothing).
bool indexSource(const ZVContext *ctx, GLsizei count, GLenum type, const void *indices, const GLubyte **source)
{
    size_t isize = indexBytes(type);
    if (!isize || count <= 0)
        return false;
    // A bound element buffer with a name other than 0 turns the indices argument into a byte
    // offset into that buffer; without one it is a client address. The same value can thus be
    // harmless in one case and out of range in the other, so the binding must be looked at before
    // the pointer.
    const ZVBufferObject *e = ctx->bufferobject.boundElementArray;
    if (e && e->id) {
        uint64_t end = 0;
        // Nothing is added to the offset before zvSpanEnd has worked out where the range ends,
        // because the offset can be any number. A buffer without a kept copy also answers false.
        // In every false case *source is left as the caller set it.
        if (!e->data || !zvSpanEnd(reinterpret_cast<uintptr_t>(indices), static_cast<uint64_t>(count), isize, 0, &end) ||
            end > static_cast<uint64_t>(e->size))
            return false;
        *source = static_cast<const GLubyte *>(e->data) + reinterpret_cast<uintptr_t>(indices);
        return true;
    }
    *source = static_cast<const GLubyte *>(indices);
    return true;
}

bool insideArena(const void *p, size_t bytes)
{
    auto a = reinterpret_cast<uintptr_t>(arena());
    auto q = reinterpret_cast<uintptr_t>(p);
    // The room left is found by subtracting, which is valid once q is known to lie within the
    // arena, so a huge byte count cannot wrap around. Four bytes before the end, 4 bytes pass and
    // 5 fail; exactly at the end only a length of 0 passes.
    return q >= a && q <= a + kArenaSize && bytes <= a + kArenaSize - q;
}

// Whether a DrawElements may be issued: its indices are readable and the
// client arrays hold every element they name.
bool elementsDrawable(GLsizei count, GLenum type, const void *indices)
{
    const ZVContext *ctx = stageContext();
    const GLubyte *p = nullptr;
    // When no index is read, no client element is read through one either, so the draw can be
    // issued. This is how bad types and empty or negative counts get through to the stage.
    if (!indexSource(ctx, count, type, indices, &p))
        return true;
    size_t isize = indexBytes(type);
    const ZVBufferObject *e = ctx->bufferobject.boundElementArray;
    // Indices from a buffer object were already held to that buffer's size by indexSource, so the
    // arena test applies to client addresses alone. It has to pass before the loop below reads the
    // indices.
    if (!(e && e->id) && !insideArena(p, static_cast<size_t>(count) * isize))
        return false;
    // An index of 2^31 or more names element `index` read as unsigned, or
    // as GLint when the stage calls back into ArrayElement: both must be
    // inside.
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (GLsizei i = 0; i < count; i++) {
        // The value starts at zero because the copy fills only the low one, two or four bytes.
        // Copying also avoids reading through a misaligned pointer, as indices may start at any
        // byte.
        GLuint v = 0;
        std::memcpy(&v, p + static_cast<size_t>(i) * isize, isize);  // little endian
        // The signed reading feeds the lower bound and the unsigned one the upper. An index of
        // 0xFFFFFFFF gives lo = -1 and hi = 4294967295, while a byte index of 200 gives 200 for
        // both. The 64-bit type holds either without loss.
        lo = std::min(lo, static_cast<int64_t>(static_cast<GLint>(v)));
        hi = std::max(hi, static_cast<int64_t>(v));
    }
    return clientArraysInside(ctx, lo, hi);
}

void arrayElementCall(Input &in, World &)
{
    GLint index = in.integer();
    // A single element is a range whose two ends are equal. When the arrays would be read outside
    // the arena, the call is dropped and the index is still consumed.
    if (clientArraysInside(stageContext(), index, index))
        array_spu.self.ArrayElement(index);
}

void drawArraysCall(Input &in, World &)
{
    GLenum mode = in.value();
    GLint first = in.integer();
    GLsizei count = drawCount(in);
    // The last element is first + count - 1, worked out in 64 bits: 10 and 5 give 14, and the
    // largest GLint with a count of 3 gives 2147483649 where 32 bits would overflow. A count of 0
    // makes the last element one less than the first, that is, an empty range.
    if (clientArraysInside(stageContext(), first, static_cast<int64_t>(first) + count - 1))
        array_spu.self.DrawArrays(mode, first, count);
}

void drawElementsCall(Input &in, World &)
{
    GLenum mode = in.value();
    GLsizei count = drawCount(in);
    GLenum type = in.value();
    // The value may be an address or a small offset; elementsDrawable decides which by the current
    // element buffer, so the draw must follow the test with no change of binding in between.
    const void *indices = in.pointer();
    if (elementsDrawable(count, type, indices))
        array_spu.self.DrawElements(mode, count, type, indices);
}

void drawRangeElementsCall(Input &in, World &)
{
    GLenum mode = in.value();
    // The start and end given to the call are free and need not match the indices. The guard goes
    // by the indices actually stored, so a range that lies about them is still issued when the
    // elements themselves are readable.
    GLuint start = in.value();
    GLuint end = in.value();
    GLsizei count = drawCount(in);
    GLenum type = in.value();
    const void *indices = in.pointer();
    if (elementsDrawable(count, type, indices))
        array_spu.self.DrawRangeElements(mode, start, end, count, type, indices);
}

GLsizei primitiveCount(Input &in)
{
    // The cap protects the callers' local arrays, which have kMaxPrimitives places. A negative
    // count runs their loops zero times and is handed to the call as it stands.
    GLsizei n = in.integer();
    return n > kMaxPrimitives ? kMaxPrimitives : n;
}

void multiDrawArraysCall(Input &in, World &)
{
    GLenum mode = in.value();
    GLsizei primcount = primitiveCount(in);
    GLint firsts[kMaxPrimitives];
    GLsizei counts[kMaxPrimitives];
    bool drawable = true;
    for (GLsizei i = 0; i < primcount; i++) {
        firsts[i] = in.integer();
        counts[i] = drawCount(in);
        // Once one draw is found unreadable the test is skipped for the others, but the loop goes
        // on reading their values. The whole call is dropped in the end, with the same number of
        // bytes consumed as if it had been made.
        drawable = drawable &&
                   clientArraysInside(stageContext(), firsts[i], static_cast<int64_t>(firsts[i]) + counts[i] - 1);
    }
    if (drawable)
        array_spu.self.MultiDrawArraysEXT(mode, firsts, counts, primcount);
}

void multiDrawElementsCall(Input &in, World &)
{
    GLenum mode = in.value();
    GLenum type = in.value();
    GLsizei primcount = primitiveCount(in);
    GLsizei counts[kMaxPrimitives];
    const GLvoid *indices[kMaxPrimitives];
    bool drawable = true;
    for (GLsizei i = 0; i < primcount; i++) {
        counts[i] = drawCount(in);
        indices[i] = in.pointer();
        // Each primitive has its own index pointer but shares the type and the element buffer. One
        // unreadable primitive is enough to hold back the whole call, since the stage offers no
        // way to leave it out.
        drawable = drawable && elementsDrawable(counts[i], type, indices[i]);
    }
    if (drawable)
        array_spu.self.MultiDrawElementsEXT(mode, counts, type, indices, primcount);
}

// ---------------------------------------------------------------------------
// Fog: the integer vector (room for the colour's four values).

void fogivCall(Input &in, World &)
{
    GLenum pname = in.value();
    // If the arena has no room for four integers at the chosen place, its start is used, so the
    // call always has a readable vector whichever parameter name was decoded.
    const void *p = in.dataPointer(4 * sizeof(GLint));
    zvStateFogiv(pname, static_cast<const GLint *>(p ? p : arena()));
}

// ---------------------------------------------------------------------------
// -- program: texts and names from small sets (exact-size copies, so that a
// read past the length given shows under the sanitizers), counted vectors.
const char *const kProgramTexts[] = {
    "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n",
    "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n",
    "!!ARBvp1.1", "!!VP1.0 END", "!!FP1.0 END", "!!FCP1.0", "!!VSP1.0", "!!VP2.0", "!!ARB", "!!V", "",
};

// A text of the set cut to a length the input chooses (within the text).
struct ProgramText {
    // The block holds the text without a terminator, so its end is known only through the length.
    // It is owned here and must stay alive until the program call has returned.
    std::unique_ptr<GLubyte[]> bytes;
    // Never more than the text in the block, but it may be less, and it may be negative; the two
    // program calls pass it on without a further test.
    GLsizei length;
};

ProgramText programText(Input &in)
{
    const char *text = kProgramTexts[in.u8() % std::size(kProgramTexts)];
    const size_t full = std::strlen(text);
    const unsigned cut = in.u8();
    // Half of the cut bytes keep the whole text. The others shorten it to at most 15 characters:
    // for the five-character "!!ARB", 0x83 gives 3 and 0x8F gives min(5, 15) = 5. Short cuts fall
    // in the header, where the kind of program is decided.
    const size_t n = cut < 0x80 ? full : std::min<size_t>(full, cut % 16);
    // At least one byte is allocated, even for the empty text, so the pointer handed to the call
    // always has an object behind it while the length says 0.
    ProgramText t{std::make_unique<GLubyte[]>(n ? n : 1), GLsizei(n)};
    std::memcpy(t.bytes.get(), text, n);
    if (in.u8() == 0xFF)
        t.length = in.integer();  // a negative or wild length (refused before any read)
    // Only lengths beyond the block are pulled back, because those would be read. Negative ones
    // stay as they are.
    if (t.length > GLsizei(n))
        t.length = GLsizei(n);
    return t;
}

void loadProgramNVCall(Input &in, World &)
{
    const GLenum target = in.value();
    // Ids run from 0 to 11, so that loads, binds and deletes often meet on the same program.
    const GLuint id = in.u8() % 12;
    ProgramText t = programText(in);
    zvStateLoadProgramNV(target, id, t.length, t.bytes.get());
}

void programStringARBCall(Input &in, World &)
{
    const GLenum target = in.value();
    const GLenum format = in.value();
    ProgramText t = programText(in);
    zvStateProgramStringARB(target, format, t.length, t.bytes.get());
}

template <class T>
const T *vector4(Input &in)
{
    // The room follows the element type: 16 bytes for GLfloat and 32 for GLdouble. Both the
    // numbered and the named parameter calls take their values through here.
    const void *p = in.dataPointer(4 * sizeof(T));
    return static_cast<const T *>(p ? p : arena());
}

template <class T, void (*Fn)(GLenum, GLuint, const T *)>
void parameterVectorCall(Input &in, World &)
{
    const GLenum target = in.value();
    const GLuint index = in.value();
    Fn(target, index, vector4<T>(in));
}

template <class T, void (*Fn)(GLenum, GLuint, GLsizei, const T *)>
void parametersCall(Input &in, World &)
{
    const GLenum target = in.value();
    const GLuint index = in.value();
    const GLsizei num = in.integer();
    // Each parameter has four components, so num = 3 with GLfloat asks for 48 bytes. A zero or
    // negative num still asks for one parameter, 16 bytes, and the factor stops at 256. The
    // multiplication is done in 64 bits, and num itself goes to the call unclamped.
    const int64_t room = 4 * int64_t(sizeof(T)) * std::clamp<int64_t>(num, 1, 256);
    const void *p = in.dataPointer(room);
    Fn(target, index, num, static_cast<const T *>(p ? p : arena()));
}

// Two of the names share a beginning, \"tin\" and \"tint\". A lookup that compared only the
// shorter length would take one for the other.
const char *const kParameterNames[] = {"tint", "tin", "colour", "c"};

template <class T, void (*Fn)(GLuint, GLsizei, const GLubyte *, const T *)>
void namedParameterCall(Input &in, World &)
{
    const GLuint id = in.u8() % 12;
    const char *name = kParameterNames[in.u8() % std::size(kParameterNames)];
    // Normally the true length is used; one byte value in 256 replaces it by an arbitrary number.
    // The call below cuts that down to the name's length, so it can be too short or negative but
    // does not reach past the copy.
    const GLsizei len = in.u8() == 0xFF ? in.integer() : GLsizei(std::strlen(name));
    // The copy has exactly the name's characters and no terminator, so a lookup that treats it as
    // a C string runs off the block where the sanitizers can see it.
    auto copy = std::make_unique<GLubyte[]>(std::strlen(name));
    std::memcpy(copy.get(), name, std::strlen(name));
    Fn(id, std::min<GLsizei>(len, GLsizei(std::strlen(name))), copy.get(), vector4<T>(in));
}

template <class T, void (*Fn)(GLuint, GLsizei, const GLubyte *, T *)>
void getNamedParameterCall(Input &in, World &w)
{
    const GLuint id = in.u8() % 12;
    const char *name = kParameterNames[in.u8() % std::size(kParameterNames)];
    // The query always gives the name's true length, in contrast to the setter above, and the four
    // values come back in the output area.
    Fn(id, GLsizei(std::strlen(name)), reinterpret_cast<const GLubyte *>(name), reinterpret_cast<T *>(w.out));
}

void areProgramsResidentCall(Input &in, World &w)
{
    GLsizei n = in.nameCount();
    GLuint names[kMaxNames];
    readNames(in, names, n > 0 ? n : 0);
    // The names come from a local array and the answers, one GLboolean for each name, go to the
    // output area. With a negative count the array is left unfilled, and the entry point is
    // expected to stop at the count.
    zvStateAreProgramsResidentNV(n, names, reinterpret_cast<GLboolean *>(w.out));
}

void deleteProgramsCall(Input &in, World &) { namesIn(zvStateDeleteProgramsARB, in); }
void requestResidentCall(Input &in, World &) { namesIn(zvStateRequestResidentProgramsNV, in); }
void deleteQueriesCall(Input &in, World &) { namesIn(zvStateDeleteQueriesARB, in); }

// What the framework's enable entry points and the embedding code do to
// the program group.
void programEnablesCall(Input &in, World &)
{
    ZVContext *c = chooseContext(in, false);
    const unsigned bits = in.u8();
    if (!c)
        return;
    ZVProgramState *p = &c->program;
    // Bits 0 to 5 map to the six fields in the order written here; 0x21 means vertex programs on,
    // a resync pending and the rest off. The resync flag can be cleared this way too, unlike in
    // resyncCall.
    p->vertexProgramEnabled = bits & 1;
    p->vertexProgramTwoSideEnabled = bits >> 1 & 1;
    p->vertexProgramPointSizeEnabled = bits >> 2 & 1;
    p->fragmentProgramNVEnabled = bits >> 3 & 1;
    p->fragmentProgramARBEnabled = bits >> 4 & 1;
    p->resyncPending = bits >> 5 & 1;
    // The vertex and fragment enables are tracked by separate bits, so both are marked. With one
    // of them left out, a diff could pass over a change that was made to that half.
    zvStateMark(stateBits->program.vertexEnableBit, stateBits->program.dirty, c);
    zvStateMark(stateBits->program.fragmentEnableBit, stateBits->program.dirty, c);
}

// Diff and switch against the recording table.

void diffAPICall(Input &, World &w) { zvStateDiffAPI(&w.diffTable); }

// A diff or a switch issues its calls through the diff dispatch table: the
// host calls them once it has installed one.
template <void (*Fn)(ZVContext *, ZVContext *)>
void diffCall(Input &in, World &)
{
    // The two contexts are chosen independently and may turn out to be the same one, so a diff or
    // switch from a context to itself is among the cases tried.
    ZVContext *from = chooseContext(in, false);
    ZVContext *to = chooseContext(in, false);
    if (from && to && zvStateDiffAPISet())
        Fn(from, to);
}

// Never run: the harness runs the wrapped call itself.
void otherThreadCall(Input &, World &) {}

// ---------------------------------------------------------------------------
// Pixel maps, evaluator maps and combiner colours: arrays as long as the call
// reads, in the arena; offsets while a buffer object takes their place.

bool boundForStage(GLenum target)
{
    // With no context current nothing can be bound, so the answer is no and the callers fall back
    // to real memory.
    ZVContext *c = GetCurrentContext();
    return c && zvStateIsBufferBoundForCtx(c, target);
}

// Map entries: with an unpack buffer bound an offset, else room for a whole
// map in the arena (or null).
template <class T>
const T *mapSource(Input &in)
{
    // The same argument means two things: with an unpack buffer bound it is an offset that is
    // never followed as an address, so any value will do. Without one, room for the largest map is
    // asked for whatever size was decoded, so an accepted size stays inside it.
    if (boundForStage(GL_PIXEL_UNPACK_BUFFER_ARB))
        return static_cast<const T *>(in.pointer());
    return static_cast<const T *>(in.dataPointer(ZV_MAX_PIXEL_MAP_TABLE * sizeof(T)));
}

template <class T, void (*Fn)(GLenum, GLint, const T *)>
void pixelMapCall(Input &in, World &)
{
    GLenum map = in.value();
    GLint size = in.integer();
    Fn(map, size, mapSource<T>(in));
}

// Query results: with a pack buffer bound a small offset, else the output
// area.
template <class T, void (*Fn)(GLenum, T *)>
void getPixelMapCall(Input &in, World &w)
{
    GLenum map = in.value();
    // The offset is read even when it is not going to be used, so the binding does not change how
    // many bytes the frame consumes.
    uintptr_t offset = in.u16();
    Fn(map, boundForStage(GL_PIXEL_PACK_BUFFER_ARB) ? reinterpret_cast<T *>(offset) : reinterpret_cast<T *>(w.out));
}

void bitmapCall(Input &in, World &)
{
    GLsizei width = in.integer();
    GLsizei height = in.integer();
    // Declarators separated by commas are evaluated from left to right, which fixes the order of
    // the four reads. The same four reads inside the call's argument list would have no fixed
    // order.
    GLfloat xorig = in.real(), yorig = in.real(), xmove = in.real(), ymove = in.real();
    zvStateBitmap(width, height, xorig, yorig, xmove, ymove, static_cast<const GLubyte *>(in.pointer()));
}

// The control points a Map call reads: up to the furthest element of the
// points it copies, with four components at most. Null when that does not
// fit in the arena (the call then reads nothing or is not issued).
template <class T>
const T *controlPoints(Input &in, int64_t uorder, int64_t ustride, int64_t vorder, int64_t vstride, bool *issue)
{
    // These are the conditions under which control points are actually read. When any of them
    // fails, the size of the array does not matter, and the call is issued anyway so that its
    // error checks run.
    const bool reads = uorder >= 1 && uorder <= ZV_MAX_EVAL_ORDER && vorder >= 1 && vorder <= ZV_MAX_EVAL_ORDER &&
                       ustride >= 1 && vstride >= 1;
    // Only bounded orders read: then the products stay far inside 64 bits.
    const int64_t last = reads ? (uorder - 1) * ustride + (vorder - 1) * vstride + 4 : 0;
    // The furthest point starts (uorder - 1) * ustride + (vorder - 1) * vstride elements in and
    // has four components at most. Order 4 with stride 3 and a neutral v gives 9 + 4 = 13
    // elements, or 52 bytes of GLfloat. If the array does not fit, one further byte decides
    // whether the null is passed to the call.
    const void *p = in.dataPointer(reads ? last * static_cast<int64_t>(sizeof(T)) : 16);
    *issue = p || !reads || in.u8() % 4 == 0;  // a null array, now and then
    return static_cast<const T *>(p);
}

template <class T, class D, void (*Fn)(GLenum, D, D, GLint, GLint, const T *)>
void map1Call(Input &in, World &)
{
    GLenum target = in.value();
    D u1 = in.real(), u2 = in.real();
    GLint stride = in.integer(), order = in.integer();
    bool issue = false;
    // A one-dimensional map is treated as two-dimensional with order 1 and stride 1 in v, which
    // adds (1 - 1) * 1 = 0 to the extent. Note the swapped order: this helper takes the order
    // before the stride, the GL call the stride before the order.
    const T *points = controlPoints<T>(in, order, stride, 1, 1, &issue);
    if (issue)
        Fn(target, u1, u2, stride, order, points);
}

template <class T, class D, void (*Fn)(GLenum, D, D, GLint, GLint, D, D, GLint, GLint, const T *)>
void map2Call(Input &in, World &)
{
    GLenum target = in.value();
    D u1 = in.real(), u2 = in.real();
    GLint ustride = in.integer(), uorder = in.integer();
    D v1 = in.real(), v2 = in.real();
    GLint vstride = in.integer(), vorder = in.integer();
    bool issue = false;
    // Both directions count here: u of order 3 and stride 8 with v of order 2 and stride 4 reaches
    // 16 + 4 + 4 = 24 elements. The points are chosen last, once all four numbers are known.
    const T *points = controlPoints<T>(in, uorder, ustride, vorder, vstride, &issue);
    if (issue)
        Fn(target, u1, u2, ustride, uorder, v1, v2, vstride, vorder, points);
}

void mapGrid1dCall(Input &in, World &)
{
    GLint un = in.integer();
    GLdouble u1 = in.real(), u2 = in.real();
    zvStateMapGrid1d(un, u1, u2);
}

void mapGrid2dCall(Input &in, World &)
{
    GLint un = in.integer();
    GLdouble u1 = in.real(), u2 = in.real();
    GLint vn = in.integer();
    GLdouble v1 = in.real(), v2 = in.real();
    zvStateMapGrid2d(un, u1, u2, vn, v1, v2);
}

void combinerParameterivCall(Input &in, World &)
{
    GLenum pname = in.value();
    const void *p = in.dataPointer(4 * sizeof(GLint));
    zvStateCombinerParameterivNV(pname, static_cast<const GLint *>(p ? p : arena()));
}

// ---------------------------------------------------------------------------
// Framebuffer and renderbuffer objects: enums from their pool, names mostly
// small, textures as the texture group's records would be.

GLenum fbEnum(Input &in)
{
    // The first byte is an index into the pool when it is small enough; otherwise a general value
    // is read after it. Growing the pool shifts this boundary, and inputs that used to take the
    // general path would then be decoded differently.
    unsigned s = in.u8();
    return s < std::size(kFramebufferEnums) ? kFramebufferEnums[s] : in.value();
}

// The same weighting as in readNames: mostly 0 to 23, now and then a wide value, so that names
// meet between the bind, attach and delete calls.
GLuint fbName(Input &in) { return in.u8() < 0xC0 ? in.u8() % 24 : in.value(); }

void bindFramebufferCall(Input &in, World &)
{
    // The target has its own statement so that it is read before the name. The functions below
    // follow the same rule: at most one read is left inside an argument list.
    GLenum target = fbEnum(in);
    zvStateBindFramebufferEXT(target, fbName(in));
}
void bindRenderbufferCall(Input &in, World &)
{
    GLenum target = fbEnum(in);
    zvStateBindRenderbufferEXT(target, fbName(in));
}
void isFramebufferCall(Input &in, World &) { zvStateIsFramebufferEXT(fbName(in)); }
void isRenderbufferCall(Input &in, World &) { zvStateIsRenderbufferEXT(fbName(in)); }
void regFramebuffersCall(Input &in, World &) { namesIn(zvStateRegFramebuffers, in); }
void regRenderbuffersCall(Input &in, World &) { namesIn(zvStateRegRenderbuffers, in); }
void deleteFramebuffersCall(Input &in, World &) { namesIn(zvStateDeleteFramebuffersEXT, in); }
void deleteRenderbuffersCall(Input &in, World &) { namesIn(zvStateDeleteRenderbuffersEXT, in); }

void renderbufferStorageCall(Input &in, World &)
{
    GLenum target = fbEnum(in);
    GLenum format = fbEnum(in);
    GLsizei w = in.integer();
    zvStateRenderbufferStorageEXT(target, format, w, in.integer());
}

void getRenderbufferParameterCall(Input &in, World &w)
{
    GLenum target = fbEnum(in);
    zvStateGetRenderbufferParameterivEXT(target, fbEnum(in), reinterpret_cast<GLint *>(w.out));
}

template <int Dims>
void framebufferTextureCall(Input &in, World &)
{
    GLenum target = fbEnum(in);
    GLenum attachment = fbEnum(in);
    GLenum textarget = fbEnum(in);
    GLuint texture = fbName(in);
    // Three quarters of the levels lie between 0 and 15, where a real mipmap level would be; the
    // others may be anything, negative values included.
    GLint level = in.u8() < 0xC0 ? in.u8() % 16 : in.integer();
    // Dims is known at compile time, so each instantiation contains a single call. The
    // three-dimensional form reads one integer more than the others, for the slice, and that read
    // is the last.
    if constexpr (Dims == 1)
        zvStateFramebufferTexture1DEXT(target, attachment, textarget, texture, level);
    else if constexpr (Dims == 2)
        zvStateFramebufferTexture2DEXT(target, attachment, textarget, texture, level);
    else
        zvStateFramebufferTexture3DEXT(target, attachment, textarget, texture, level, in.integer());
}

void framebufferRenderbufferCall(Input &in, World &)
{
    GLenum target = fbEnum(in);
    GLenum attachment = fbEnum(in);
    GLenum rbTarget = fbEnum(in);
    zvStateFramebufferRenderbufferEXT(target, attachment, rbTarget, fbName(in));
}

void getAttachmentParameterCall(Input &in, World &w)
{
    GLenum target = fbEnum(in);
    GLenum attachment = fbEnum(in);
    zvStateGetFramebufferAttachmentParameterivEXT(target, attachment, fbEnum(in), reinterpret_cast<GLint *>(w.out));
}

void checkFramebufferStatusCall(Input &in, World &) { zvStateCheckFramebufferStatusEXT(fbEnum(in)); }
void setFramebufferStatusCall(Input &in, World &)
{
    GLenum target = fbEnum(in);
    zvStateSetFramebufferStatus(target, fbEnum(in));
}

// A texture record in a context's shared table, of a target from the pool.
void textureRecordCall(Input &in, World &)
{
    ZVContext *c = chooseContext(in, false);
    GLuint name = fbName(in);
    GLenum target = fbEnum(in);
    // A record the embedding code makes for a real texture has its target:
    // a switch's resync sends it as such.
    if (target != GL_TEXTURE_1D && target != GL_TEXTURE_3D && target != GL_TEXTURE_CUBE_MAP_ARB &&
        target != GL_TEXTURE_RECTANGLE_NV)
        target = GL_TEXTURE_2D;
    // Name 0 is not a table entry, and a name already present keeps its record: adding a second
    // one would lose the first together with the references counted on it.
    if (!c || !name || zvHashtableSearch(c->shared->textureTable, name))
        return;
    auto *t = static_cast<ZVTextureObject *>(zvCalloc(sizeof(ZVTextureObject)));
    if (!t)
        return;
    t->target = target;
    t->id = name;
    t->hwid = name;
    // The count starts at one for the table entry made below. A record added with a count of 0
    // would be released too early as soon as an attachment came and went.
    t->refCount = 1;  // the table's reference
    zvHashtableAdd(c->shared->textureTable, name, t);
}

void disableHWCall(Input &in, World &)
{
    ZVContext *c = chooseContext(in, false);
    GLuint d = fbName(in);
    GLuint r = fbName(in);
    if (c && zvStateDiffAPISet())
        zvStateFramebufferObjectDisableHW(c, d, r);
}

void reenableHWCall(Input &in, World &)
{
    // The context being left may be missing, and the call is then made with null for it; the one
    // being entered is required.
    ZVContext *from = chooseContext(in, true);
    ZVContext *to = chooseContext(in, false);
    GLuint d = fbName(in);
    GLuint r = fbName(in);
    if (to && zvStateDiffAPISet())
        zvStateFramebufferObjectReenableHW(from, to, d, r);
}

// ---------------------------------------------------------------------------
// GLSL objects: names from a small pool, the cache bytes (well formed,
// truncated, corrupted or raw) in a block of exactly their size, and what
// the embedding code writes into the records (texts, uniform values).

constexpr const char *kGLSLNames[] = {"pos", "col", "tint", "", "a", "m[0]", "gl_Vertex"};

// One of the names is the empty string, but the result is never null. Program and shader code can
// therefore be given a name of length 0 without any special case here.
const char *glslName(Input &in) { return kGLSLNames[in.u8() % std::size(kGLSLNames)]; }

void bindAttribLocationCall(Input &in, World &)
{
    GLuint program = in.value();
    GLuint index = in.value();
    zvStateBindAttribLocation(program, index, glslName(in));
}

template <GLint (*Fn)(GLuint, const GLchar *)>
void glslLocationCall(Input &in, World &)
{
    GLuint program = in.value();
    Fn(program, glslName(in));
}

template <void (*Fn)(GLuint, GLsizei, const GLvoid *)>
void glslCacheCall(Input &in, World &)
{
    GLuint program = in.value();
    const unsigned mode = in.u8();
    std::vector<unsigned char> bytes;
    // Appends a 32-bit number with its lowest byte first, one byte at a time, so the blob is the
    // same on any machine and no entry needs to be aligned.
    auto word = [&bytes](uint32_t v) {
        for (int k = 0; k < 4; k++)
            bytes.push_back(static_cast<unsigned char>(v >> (8 * k)));
    };
    // The low bit chooses between a structured blob and up to 47 raw bytes. The structured form is
    // a count, then for each entry a location, a name length and the name without terminator: one
    // entry named \"pos\" takes 4 + 4 + 4 + 3 = 15 bytes. Bits 2 and 4 of the mode replace the
    // count or the name lengths by arbitrary numbers.
    if (mode & 1) {
        const unsigned count = in.u8() % 6;
        word(mode & 2 ? in.u32() : count);
        for (unsigned i = 0; i < count; i++) {
            const char *name = glslName(in);
            word(static_cast<uint32_t>(in.integer()));
            word(mode & 4 ? in.u32() : static_cast<uint32_t>(std::strlen(name)));
            bytes.insert(bytes.end(), name, name + std::strlen(name));
        }
        // Damages one byte of an otherwise well-formed blob. In an assignment the right side is
        // evaluated first, so the new value is read from the input before the position.
        if (mode & 8 && !bytes.empty())
            bytes[in.u8() % bytes.size()] = in.u8();
    } else {
        for (unsigned n = in.u8() % 48; n > 0; n--)
            bytes.push_back(in.u8());
    }
    GLsizei size = static_cast<GLsizei>(bytes.size());
    // Truncates to any length from 0 to the full one, since the divisor is one more than the size.
    // The cut can fall inside a number or a name.
    if (mode & 16)
        size = in.u8() % (bytes.size() + 1);
    // This comes after the truncation and overrides it: the size becomes 0 to -255, and the copy
    // made below is then empty.
    if (mode & 32)
        size = -static_cast<GLsizei>(in.u8());
    // Exactly `size` bytes behind the pointer, so that a read past them is
    // caught; a negative size passes no readable bytes at all.
    std::vector<unsigned char> exact(bytes.begin(), bytes.begin() + (size > 0 ? size : 0));
    // An empty copy is passed as an explicit null, because data() of an empty vector may or may
    // not be null, and the call should see the same thing on every run.
    Fn(program, size, exact.empty() ? nullptr : exact.data());
}

constexpr GLenum kUniformTypes[] = {GL_FLOAT, GL_FLOAT_VEC4, GL_INT, GL_BOOL_VEC3, GL_SAMPLER_2D,
                                    GL_FLOAT_MAT2, GL_FLOAT_MAT3x4, GL_FLOAT_MAT4, 0x1234};

// The embedding code gives a cached uniform its type and a value.
void glslUniformValueCall(Input &in, World &)
{
    ZVGLSLProgram *p = zvStateGetProgramObj(in.value());
    const unsigned i = in.u8();
    const GLenum type = kUniformTypes[in.u8() % std::size(kUniformTypes)];
    // The record keeps uniformCount entries, so the index is tested against that and a larger one
    // is dropped. All three values have been read by then.
    if (!p || i >= p->uniformCount)
        return;
    ZVGLSLUniform &u = p->uniformCache[i];
    u.type = type;
    zvFree(u.data);
    // The record owns its value, which is why the old block is freed just before. Sixteen floats
    // hold the largest type in the list, a 4 by 4 matrix, so code that reads the value by its type
    // stays inside the block. A failed allocation leaves a null value in place.
    u.data = zvCalloc(16 * sizeof(GLfloat));
}

// The embedding code gives a shader a text.
void glslShaderSourceCall(Input &in, World &)
{
    ZVGLSLShader *s = zvStateGetShaderObj(in.value());
    const char *text = glslName(in);
    if (!s)
        return;
    zvFree(s->source);
    // The shader owns its text: the previous one is released and a fresh copy made, so the
    // constant names are never handed to code that will free them.
    s->source = zvStrdup(text);
}

// A switch to a context, which asks for its objects to be re-created now
// and then.
void glslSwitchCall(Input &in, World &)
{
    ZVContext *from = chooseContext(in, false);
    ZVContext *to = chooseContext(in, false);
    const bool resync = in.u8() & 1;
    if (!from || !to || !zvStateDiffAPISet())
        return;
    // The flag is only raised, not cleared, when the bit is off. A resync asked for earlier by
    // glslResyncCall therefore still takes effect at this switch.
    if (resync)
        to->glsl.resyncPending = GL_TRUE;
    zvStateGLSLSwitch(from, to);
}

void glslResyncCall(Input &in, World &)
{
    if (ZVContext *c = chooseContext(in, false))
        c->glsl.resyncPending = GL_TRUE;
}

// The GLSL walk callbacks called by the embedding code with a null walk
// argument, on which they work on the current context. Turning the entries
// off skips their selectors.
constexpr bool kNullWalkArgument = true;
// Turned off, the rows stay in the table with F_OFF set instead of being removed, so the positions
// of the other rows do not depend on this constant.
constexpr unsigned kNullWalkFlags = kNullWalkArgument ? 0u : F_OFF;

// The fake release of a link snapshot's copy whose shader outlives it: the
// shader counts one reference less, which the call gives back, so that a
// release that missed the shader leaves a count the checks refuse.
void fakeReleaseNullCall(Input &in, World &)
{
    ZVGLSLProgram *p = zvStateGetProgramObj(in.value());
    const GLuint id = in.value();
    if (!p || !p->activeState.attachedShaders)
        return;
    // The link snapshot keeps its copies under the same ids as the live shaders, so one id finds
    // both. The shader may have been deleted for good since the link, in which case real is null
    // and nothing is done.
    auto *copy = static_cast<ZVGLSLShader *>(zvHashtableSearch(p->activeState.attachedShaders, id));
    ZVGLSLShader *real = copy ? zvStateGetShaderObj(id) : nullptr;
    // A shader already marked deleted goes away with its last reference. If the count were 1, the
    // release would end its life and the increment below would touch freed memory; with 2 it drops
    // to 1 and comes back to 2.
    if (!real || (real->deleted && real->refCount < 2))
        return;
    zvStateFakeDecRefCountCB(id, copy, nullptr);
    real->refCount++;
}

void copyShaderNullCall(Input &in, World &)
{
    // The walk callback normally receives the id, the record and a walk argument. Here the id is
    // taken from the record itself so that the two always agree, as they would in a table walk.
    if (ZVGLSLShader *real = zvStateGetShaderObj(in.value()))
        zvStateCopyShaderCB(real->id, real, nullptr);
}

// The re-creation of one program of the current context, as a resync does.
void createProgramNullCall(Input &in, World &)
{
    ZVGLSLProgram *p = zvStateGetProgramObj(in.value());
    if (p && zvStateDiffAPISet())
        zvStateGLSLCreateProgramCB(p->id, p, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Texture calls: their integer and enum arguments come from the texture
// pool first, their vectors from the arena.

uint32_t textureValue(Input &in)
{
    // One byte looks up the texture pool and, past its end, a general value is read. Texture calls
    // have long lists of enums, and drawing them at random from the wide pool would seldom form a
    // valid combination.
    unsigned s = in.u8();
    return s < std::size(kTextureValues) ? kTextureValues[s] : in.value();
}

template <class T>
T textureArg(Input &in, World &w)
{
    // Integers come first because signed and unsigned parameters share one pool; the cast only
    // changes the type. Floats, booleans, sizes, untyped pixel pointers and results fall through
    // to arg.
    if constexpr (std::is_same_v<T, GLint> || std::is_same_v<T, GLuint>)
        return static_cast<T>(textureValue(in));
    else if constexpr (std::is_pointer_v<T> && std::is_const_v<std::remove_pointer_t<T>> &&
                       !std::is_void_v<std::remove_pointer_t<T>>) {
        // Room for four doubles, 32 bytes, covers a vector of four of any element type used here,
        // so the element type need not be known. This branch also accepts const GLint *, which arg
        // refuses.
        const void *p = in.dataPointer(4 * sizeof(GLdouble));
        return static_cast<T>(p ? p : arena());
    } else
        return arg<T>(in, w);
}

// The policy that makes Invoke decode through textureArg. It is used by textureCall alone, and
// hence by the rows written with the TEXTURE macro.
struct TextureArgs {
    template <class T>
    static T get(Input &in, World &w)
    {
        return textureArg<T>(in, w);
    }
};

template <auto Fn>
void textureCall(Input &in, World &w)
{
    Invoke<decltype(Fn), TextureArgs>::with(Fn, in, w);
}

// A count and its names.
template <auto Fn>
void textureNamesCall(Input &in, World &)
{
    const GLsizei n = in.nameCount();
    GLuint names[kMaxNames];
    // The whole array is filled whatever the count, so the bytes consumed do not depend on it and
    // no place is left unset. Names stay between 0 and 39, which lets deletes hit textures that
    // were bound earlier.
    for (GLuint &name : names)
        name = in.u8() % 40;
    Fn(n, names);
}

void genTexturesCall(Input &in, World &w)
{
    const GLsizei n = in.nameCount();
    zvStateGenTextures(n, reinterpret_cast<GLuint *>(w.out));
}

void prioritizeTexturesCall(Input &in, World &)
{
    const GLsizei n = in.nameCount();
    GLuint names[kMaxNames];
    GLclampf priorities[kMaxNames];
    // Names and priorities alternate in the input and are read for all places, not just the first
    // n. A negative n still goes to the call unchanged.
    for (int i = 0; i < kMaxNames; i++) {
        names[i] = in.u8() % 40;
        priorities[i] = in.real();
    }
    zvStatePrioritizeTextures(n, names, priorities);
}

void areTexturesResidentCall(Input &in, World &w)
{
    const GLsizei n = in.nameCount();
    GLuint names[kMaxNames] = {};
    zvStateAreTexturesResident(n, names, reinterpret_cast<GLboolean *>(w.out));
}

// The two-dimensional definition: the named-image form (types 0 and 1)
// reads a terminated name, so its pointer is null or arena text.
void texImage2DCall(Input &in, World &)
{
    const GLenum target = textureValue(in);
    const GLint level = static_cast<GLint>(textureValue(in));
    const GLint internalFormat = static_cast<GLint>(textureValue(in));
    const GLsizei width = static_cast<GLsizei>(textureValue(in));
    const GLsizei height = static_cast<GLsizei>(textureValue(in));
    const GLint border = static_cast<GLint>(textureValue(in));
    const GLenum format = textureValue(in);
    const unsigned t = in.u8();
    // Types 0 and 1 are picked on purpose by two byte values, but textureValue may produce them as
    // well. The branch below must therefore test the type that resulted and not t.
    const GLenum type = t < 2 ? t : textureValue(in);
    const void *pixels = nullptr;
    if (type < 2) {
        if (in.u8() & 1) {
            // Zeros are planted at a chosen place and at byte 255, so the name read from the start
            // of the arena ends within 256 bytes. This changes the arena itself, and later calls
            // that read from there see the zeros.
            arena()[in.u8()] = 0;
            arena()[255] = 0;
            pixels = arena();
        }
    } else {
        // Pixel data for the ordinary types may be any pointer from the input, including ones with
        // nothing readable behind them, so the tracker is expected not to read pixels itself.
        pixels = in.pointer();
    }
    zvStateTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

void setTextureUsedCall(Input &in, World &)
{
    // The name is read ahead of the call because the flag is read inside it; with both in the
    // argument list their order would be open.
    const GLuint name = in.u8() % 40;
    zvStateSetTextureUsed(name, in.u8() & 1);
}

void checkDirtyImagesCall(Input &in, World &)
{
    ZVContext *from = chooseContext(in, true);
    ZVContext *to = chooseContext(in, true);
    const GLenum target = textureValue(in);
    // The unit is not limited to the existing ones, so the call's own treatment of a unit out of
    // range is part of what is tried. Either context may be missing too.
    const int unit = static_cast<int>(in.integer());
    zvStateTextureCheckDirtyImages(from, to, target, unit);
}

void diffAllTexturesCall(Input &in, World &)
{
    ZVContext *c = chooseContext(in, false);
    ZVContext *target = chooseContext(in, false);
    const GLboolean force = in.u8() & 1;
    // Of the second context only its bit id is used: the walk sends the objects of c as they stand
    // for the context with that id.
    if (c && target)
        zvStateDiffAllTextureObjects(c, target->bitId, force);
}

// The generic enables of a unit's targets and coordinates.
void textureCapabilityCall(Input &in, World &)
{
    ZVContext *c = chooseContext(in, false);
    const unsigned bits = in.u16();
    const unsigned unit = in.u8() % ZV_MAX_TEXTURE_UNITS;
    if (!c)
        return;
    ZVTextureUnit &u = c->texture.unit[unit];
    // The position in this list is the bit number: bits 0 to 4 are the targets, 5 to 8 the
    // generated coordinates, so 0x22 turns on enable2D and texGenEnable[0]. Nine flags do not fit
    // in a byte, hence the 16-bit read above. New flags belong at the end.
    GLboolean *flags[] = {&u.enable1D, &u.enable2D, &u.enable3D, &u.enableCubeMap, &u.enableRect,
                          &u.texGenEnable[0], &u.texGenEnable[1], &u.texGenEnable[2], &u.texGenEnable[3]};
    for (size_t k = 0; k < std::size(flags); k++)
        *flags[k] = bits >> k & 1;
    // One bit covers all nine flags of a unit, so a single mark after the loop is enough. Marking
    // another unit's bit would hide the change from a later diff.
    zvStateMark(stateBits->texture.enableBit[unit], stateBits->texture.dirty, c);
}

void regTexturesCall(Input &in, World &)
{
    GLuint names[kMaxNames];
    // Negative counts are raised to 0 here, in contrast to the delete call: registering names is
    // done by embedding code and not by an application whose mistakes must be reported.
    const GLsizei n = std::max<GLsizei>(0, in.nameCount());
    for (GLuint &name : names)
        name = in.u8() % 40;
    zvStateRegTextures(n, names);
}

// The hardware name of a texture, as the embedding component assigns it.
void textureHwidCall(Input &in, World &)
{
    ZVContext *c = chooseContext(in, false);
    const GLuint name = in.u8() % 40;
    const GLuint hwid = in.u8();
    if (!c || !c->shared)
        return;
    // Only an existing record gets a hardware name. The number is one byte, so several textures
    // may end up with the same one, or with 0, and the lookup from hardware name to id is tried
    // with such cases too.
    if (auto *t = static_cast<ZVTextureObject *>(zvHashtableSearch(c->shared->textureTable, name)))
        t->hwid = hwid;
}

// -- attrib
// A push mask: every bit, one bit, or raw bits (so that rows mix freely and
// unnamed bits come along).
void pushAttribCall(Input &in, World &)
{
    const uint8_t kind = in.u8();
    GLbitfield mask = in.u32();
    // A kind of 0 modulo 4 saves everything and 1 saves a single bit: a raw mask of 37 gives bit
    // 5, or 0x20. The other two kinds use the mask as read. The mask is consumed in all cases,
    // including the first, where its value is dropped.
    if (kind % 4 == 0)
        mask = GL_ALL_ATTRIB_BITS;
    else if (kind % 4 == 1)
        mask = 1u << (mask % 32);
    zvStatePushAttrib(mask);
}

// The name is both the text in the row and the tail of the function's name, so the two cannot
// drift apart. The flags are 0; a row that needs some has to be written out as a CallKind, as
// ShareContext and GetError are.
#define TRACKER(group, Name) CallKind{#Name, group, &tracker<&zvState##Name>, 0}
// The name is given as a string because it need not be an entry point. The preprocessor splits at
// commas outside parentheses, so a template with two arguments, or a lambda whose body has a bare
// comma, must be wrapped in parentheses when passed as fn.
#define CUSTOM(group, name, fn, flags) CallKind{name, group, fn, flags}
// The \"array.\" prefix keeps a stage call apart from the tracker call of the same name, for
// instance in the list of exceptions at the end, where BufferDataARB appears in both forms.
#define STAGE(Name) CallKind{"array." #Name, "array", &stage<ZVProc_##Name, ZV_SLOT_##Name>, F_STAGE}
#define STAGE_CUSTOM(Name, fn) CallKind{"array." #Name, "array", fn, F_STAGE}

// ---------------------------------------------------------------------------
// Framebuffer images and the hardware query, against the recording table.

// A descriptor of up to four elements on the stack; the pixels are the
// world's output area (the recording table reads and writes none).
template <auto Fn>
void fbImageCall(Input &in, World &w)
{
    static constexpr GLenum kFormats[] = {GL_RGBA, GL_DEPTH_COMPONENT, GL_STENCIL_INDEX, GL_DEPTH_STENCIL_EXT};
    static constexpr unsigned kVersions[] = {0, 47, 48, 49};
    ZVContext *ctx = chooseContext(in, false);
    // The descriptor has a variable tail, so it is built in raw bytes sized for four elements and
    // aligned for its header. The zero fill matters: fields not set below, and elements beyond the
    // count, read as zero.
    alignas(ZVFBImage) unsigned char bytes[zvFBImageBytes(4)] = {};
    auto *image = reinterpret_cast<ZVFBImage *>(bytes);
    image->fbo = in.u8() & 7;
    image->version = kVersions[in.u8() % std::size(kVersions)];
    // The count runs from 0 to 4 and must not exceed the four elements the buffer was sized for.
    // Raising one means raising the other.
    image->count = in.u8() % 5;
    for (unsigned i = 0; i < image->count; i++) {
        ZVFBImageElement &e = zvFBImageElements(image)[i];
        e.fbo = in.u8() & 7;
        e.buffer = in.value();
        e.x = in.integer();
        e.y = in.integer();
        e.width = in.integer();
        e.height = in.integer();
        const uint8_t f = in.u8();
        // Of the 256 values the first 16 choose one of the four named formats, by remainder; the
        // others read a general value instead.
        e.format = f < 4 * std::size(kFormats) ? kFormats[f % std::size(kFormats)] : in.value();
        e.type = in.value();
        e.data = w.out;
    }
    // The guard stands after the whole descriptor has been decoded, so an input reads the same
    // whether or not a diff table has been installed.
    if (ctx && zvStateDiffAPISet())
        Fn(ctx, image);
}

// What a module above does with the older images: it sets a front and a
// back image on a context (releasing what was there first); the next
// switch to the context draws the front one and frees both.
void legacyImagesCall(Input &in, World &)
{
    ZVContext *ctx = chooseContext(in, false);
    if (!ctx)
        return;
    // The fields own their images. Releasing them first keeps a second call from overwriting, and
    // so leaking, the images of the first.
    zvStateFreeFBImageLegacy(ctx);
    const uint8_t which = in.u8();
    for (int i = 0; i < 2; i++) {
        if (!(which & (1 << i)))
            continue;
        // Space for one element is allocated even when the count will be 0, because the format of
        // element 0 is written either way. Ownership passes to the context with the assignment at
        // the end of the loop.
        auto *image = static_cast<ZVFBImage *>(zvCalloc(zvFBImageBytes(1)));
        if (!image)
            continue;
        image->version = 48;
        // Bits 0 and 1 of the byte choose which images exist and bit 2 whether they have an
        // element: 5 makes a front image with one element and no back image, 3 makes both with
        // none.
        image->count = which & 4 ? 1 : 0;
        zvFBImageElements(image)[0].format = GL_RGBA;
        (i == 0 ? ctx->buffer.frontImage : ctx->buffer.backImage) = image;
    }
}

void freeLegacyImagesCall(Input &in, World &)
{
    if (ZVContext *ctx = chooseContext(in, false))
        zvStateFreeFBImageLegacy(ctx);
}

void latchErrorsCall(Input &in, World &)
{
    ZVContext *ctx = chooseContext(in, false);
    if (ctx && zvStateDiffAPISet())
        zvStateLatchHWErrors(ctx);
}

void drainErrorsCall(Input &, World &)
{
    if (zvStateDiffAPISet())
        zvStateDrainHWErrors();
}

// A row belongs to a group by its group string and not by where it stands: glsl, program and host
// rows occur in several places. Anything that works on a whole group has to compare that string
// over the full table.
const CallKind kCalls[] = {
    // Part of no group: contexts, sharing, errors, limits, the host.
    CUSTOM("context", "CreateContext", createContextCall, 0),
    CUSTOM("context", "CreateContextEx", createContextExCall, 0),
    CUSTOM("context", "DestroyContext", destroyContextCall, 0),
    CUSTOM("context", "MakeCurrent", makeCurrentCall, 0),
    CUSTOM("context", "SetCurrent", setCurrentCall, 0),
    TRACKER("context", CleanupCurrent),
    TRACKER("context", EnableDiffOnMakeCurrent),
    TRACKER("context", OrvxAttachThread),
    TRACKER("context", OrvxDetachThread),
    TRACKER("context", UpdateColorBits),
    TRACKER("context", ZevraParameteriZV),
    TRACKER("context", ZevraParameterfZV),
    TRACKER("context", ZevraParametervZV),
    TRACKER("context", GetZevraParametervZV),
    TRACKER("context", ReadPixels),
    CallKind{"ShareContext", "share", &tracker<&zvStateShareContext>, F_SHARING},
    CUSTOM("share", "ShareLists", shareListsCall, F_SHARING),
    CUSTOM("share", "ContextIsShared", contextIsSharedCall, F_SHARING),
    CUSTOM("share", "SetSharedContext", setSharedContextCall, F_SHARING),
    CUSTOM("share", "GlobalSharedAcquire", globalSharedAcquireCall, F_SHARING),
    CUSTOM("share", "GlobalSharedRelease", globalSharedReleaseCall, F_SHARING),
    CallKind{"GetError", "error", &tracker<&zvStateGetError>, F_READS_LATCH},
    CUSTOM("error", "Error", errorCall, 0),
    CUSTOM("limits", "SetExtensionString", setExtensionStringCall, 0),
    CUSTOM("limits", "MergeExtensions", mergeExtensionsCall, 0),
    TRACKER("limits", ComputeVersion),
    CUSTOM("host", "host.Limits", setLimitsCall, 0),
    CUSTOM("host", "host.KeepData", keepDataCall, 0),
    CUSTOM("host", "host.BufferResync", resyncCall<&ZVSharedState::bufferResyncNeeded>, 0),
    CUSTOM("host", "host.ArenaWrite", arenaWriteCall, 0),
    CUSTOM("diff", "FlushFunc", flushFuncCall, 0),
    CUSTOM("diff", "FlushArg", flushArgCall, 0),
    CUSTOM("diff", "DiffAPI", diffAPICall, 0),
    CUSTOM("diff", "DiffContext", &diffCall<zvStateDiffContext>, 0),
    CUSTOM("diff", "SwitchContext", &diffCall<zvStateSwitchContext>, 0),

    // The line group.
    TRACKER("line", LineWidth),
    TRACKER("line", LineStipple),

    // Current attributes and Begin/End.
    TRACKER("current", Begin),
    TRACKER("current", End),
    TRACKER("current", Color3f),
    TRACKER("current", Color4f),
    TRACKER("current", Color3fv),
    TRACKER("current", Color4fv),
    CUSTOM("current", "SetCurrentPointers", setCurrentPointersCall, 0),
    CUSTOM("current", "ResetCurrentPointers", resetCurrentPointersCall, 0),
    TRACKER("current", CurrentRecover),
    CUSTOM("current", "CurrentRecoverNew", recoverNewCall, 0),
    CUSTOM("current", "host.PointerSlot", pointerSlotCall, 0),

    // Client arrays and pixel store.
    TRACKER("client", PixelStorei),
    TRACKER("client", PixelStoref),
    TRACKER("client", EnableClientState),
    TRACKER("client", DisableClientState),
    TRACKER("client", ClientActiveTextureARB),
    TRACKER("client", EnableVertexAttribArrayARB),
    TRACKER("client", DisableVertexAttribArrayARB),
    TRACKER("client", VertexPointer),
    TRACKER("client", ColorPointer),
    TRACKER("client", SecondaryColorPointerEXT),
    TRACKER("client", IndexPointer),
    TRACKER("client", NormalPointer),
    TRACKER("client", TexCoordPointer),
    TRACKER("client", EdgeFlagPointer),
    TRACKER("client", FogCoordPointerEXT),
    TRACKER("client", VertexAttribPointerARB),
    TRACKER("client", VertexAttribPointerNV),
    TRACKER("client", InterleavedArrays),
    TRACKER("client", GetPointerv),
    TRACKER("client", GetVertexAttribPointervNV),
    TRACKER("client", GetVertexAttribPointervARB),
    TRACKER("client", PushClientAttrib),
    TRACKER("client", PopClientAttrib),
    TRACKER("client", LockArraysEXT),
    TRACKER("client", UnlockArraysEXT),
    TRACKER("client", VertexArrayRangeNV),
    TRACKER("client", FlushVertexArrayRangeNV),
    CUSTOM("client", "GetClientPointerByIndex", clientPointerByIndexCall, 0),
    TRACKER("client", UseServerArrays),
    TRACKER("client", UseServerArrayElements),
    CUSTOM("client", "NeedDummyZeroVertexArray", needDummyZeroCall, 0),

    // Buffer objects.
    CUSTOM("bufferobject", "GenBuffersARB", &namesOut<zvStateGenBuffersARB>, 0),
    CUSTOM("bufferobject", "RegBuffers", regBuffersCall, 0),
    CUSTOM("bufferobject", "DeleteBuffersARB", deleteBuffersCall, 0),
    TRACKER("bufferobject", BindBufferARB),
    TRACKER("bufferobject", IsBufferARB),
    CUSTOM("bufferobject", "BufferDataARB", bufferDataCall, 0),
    CUSTOM("bufferobject", "BufferSubDataARB", bufferSubDataCall, 0),
    CUSTOM("bufferobject", "GetBufferSubDataARB", getBufferSubDataCall, 0),
    TRACKER("bufferobject", MapBufferARB),
    TRACKER("bufferobject", UnmapBufferARB),
    TRACKER("bufferobject", GetBufferParameterivARB),
    TRACKER("bufferobject", GetBufferPointervARB),
    TRACKER("bufferobject", IsBufferBound),
    CUSTOM("bufferobject", "IsBufferBoundForCtx", isBufferBoundForCtxCall, 0),
    CUSTOM("bufferobject", "GetBoundBufferObject", boundBufferObjectCall, 0),
    TRACKER("bufferobject", GetBufferHWID),
    TRACKER("bufferobject", BufferHWIDtoID),

    // The array stage's named functions, in their table's order.
    STAGE_CUSTOM(ArrayElement, arrayElementCall),
    STAGE_CUSTOM(DrawArrays, drawArraysCall),
    STAGE_CUSTOM(DrawElements, drawElementsCall),
    STAGE_CUSTOM(DrawRangeElements, drawRangeElementsCall),
    STAGE(ColorPointer),
    STAGE(SecondaryColorPointerEXT),
    STAGE(VertexPointer),
    STAGE(TexCoordPointer),
    STAGE(NormalPointer),
    STAGE(IndexPointer),
    STAGE(EdgeFlagPointer),
    STAGE(VertexAttribPointerNV),
    STAGE(FogCoordPointerEXT),
    STAGE(GetPointerv),
    STAGE(EnableClientState),
    STAGE(DisableClientState),
    STAGE(ClientActiveTextureARB),
    STAGE_CUSTOM(MultiDrawArraysEXT, multiDrawArraysCall),
    STAGE_CUSTOM(MultiDrawElementsEXT, multiDrawElementsCall),
    STAGE(Enable),
    STAGE(Disable),
    STAGE(PushClientAttrib),
    STAGE(PopClientAttrib),
    STAGE(VertexAttribPointerARB),
    STAGE(EnableVertexAttribArrayARB),
    STAGE(DisableVertexAttribArrayARB),
    STAGE_CUSTOM(GenBuffersARB, stageGenBuffersCall),
    STAGE_CUSTOM(DeleteBuffersARB, stageDeleteBuffersCall),
    STAGE(BindBufferARB),
    STAGE(IsBufferARB),
    STAGE_CUSTOM(BufferDataARB, stageBufferDataCall),
    STAGE_CUSTOM(BufferSubDataARB, stageBufferSubDataCall),
    STAGE_CUSTOM(GetBufferSubDataARB, stageGetBufferSubDataCall),
    STAGE(MapBufferARB),
    STAGE(UnmapBufferARB),
    STAGE(GetBufferParameterivARB),
    STAGE(GetBufferPointervARB),
    STAGE(InterleavedArrays),
    STAGE_CUSTOM(CreateContext, stageCreateContextCall),
    STAGE_CUSTOM(MakeCurrent, stageMakeCurrentCall),
    STAGE_CUSTOM(DestroyContext, stageDestroyContextCall),
    STAGE(UseProgram),
    STAGE(OrvxAttachThread),
    STAGE(OrvxDetachThread),

    CUSTOM("host", "host.Capability", capabilityCall, 0),

    // Each group's entry points below its own marker, in the order the groups
    // joined the table.
    // -- transform
    CallKind{"MatrixMode", "transform",
             [](Input &in, World &) {
                 // The list mixes valid modes with neighbours just outside the valid ranges, such
                 // as one past the last ARB matrix and one before the first NV matrix, where a
                 // range test that is off by one would show.
                 static const GLenum modes[] = {GL_MODELVIEW,     GL_PROJECTION,    GL_TEXTURE,       GL_COLOR,
                                                GL_MATRIX0_NV,    GL_MATRIX7_NV,    GL_MATRIX0_ARB,   GL_MATRIX5_ARB,
                                                GL_MATRIX7_ARB + 1, GL_MODELVIEW + 3, GL_MATRIX0_NV - 1};
                 unsigned s = in.u8();
                 // Eleven modes times 16 makes 176, so bytes below that choose from the list by
                 // remainder, each mode equally often: 20 gives entry 9, GL_MODELVIEW + 3. From
                 // 176 upwards a general value is read.
                 zvStateMatrixMode(s < std::size(modes) * 16 ? modes[s % std::size(modes)] : in.value());
             },
             0},
    TRACKER("transform", LoadIdentity),
    TRACKER("transform", PushMatrix),
    TRACKER("transform", PopMatrix),
    CallKind{"LoadMatrix", "transform",
             [](Input &in, World &) {
                 // Unlike the vector calls this has no fallback to the start of the arena: when a
                 // whole matrix does not fit, the null goes to the call.
                 zvStateLoadMatrix(static_cast<const ZVmatrix *>(in.dataPointer(sizeof(ZVmatrix))));
             },
             0},
#define ZV_FUZZ_MATRIX(Name, T)                                                                   \
    CallKind{#Name, "transform",                                                                  \
             [](Input &in, World &) { zvState##Name(static_cast<const T *>(in.dataPointer(16 * sizeof(T)))); }, 0}
    ZV_FUZZ_MATRIX(LoadMatrixf, GLfloat),
    ZV_FUZZ_MATRIX(LoadMatrixd, GLdouble),
    ZV_FUZZ_MATRIX(LoadTransposeMatrixfARB, GLfloat),
    ZV_FUZZ_MATRIX(LoadTransposeMatrixdARB, GLdouble),
    ZV_FUZZ_MATRIX(MultMatrixf, GLfloat),
    ZV_FUZZ_MATRIX(MultMatrixd, GLdouble),
    ZV_FUZZ_MATRIX(MultTransposeMatrixfARB, GLfloat),
    ZV_FUZZ_MATRIX(MultTransposeMatrixdARB, GLdouble),
#undef ZV_FUZZ_MATRIX
    TRACKER("transform", Translatef),
    TRACKER("transform", Rotatef),
    TRACKER("transform", Scalef),
    TRACKER("transform", Translated),
    TRACKER("transform", Rotated),
    TRACKER("transform", Scaled),
    TRACKER("transform", Frustum),
    TRACKER("transform", Ortho),
    CallKind{"ClipPlane", "transform",
             [](Input &in, World &) {
                 unsigned s = in.u8();
                 // The remainder minus one spans -1 to 10, so 0 names the value just below the
                 // first plane, 1 the first plane and 11 the eleventh. Values on both sides of the
                 // accepted range are thus common.
                 GLenum plane = s < 192 ? GL_CLIP_PLANE0 + s % 12 - 1 : in.value();
                 zvStateClipPlane(plane, static_cast<const GLdouble *>(in.dataPointer(4 * sizeof(GLdouble))));
             },
             0},
    CallKind{"GetClipPlane", "transform",
             [](Input &in, World &w) {
                 unsigned s = in.u8();
                 GLenum plane = s < 192 ? GL_CLIP_PLANE0 + s % 12 - 1 : in.value();
                 // One byte value in 256 asks for the result through a null pointer, a case the
                 // generic decoding of result pointers does not produce.
                 zvStateGetClipPlane(plane, in.u8() == 0 ? nullptr : reinterpret_cast<GLdouble *>(w.out));
             },
             0},
    // What the texture group does when the active unit changes (units past
    // a smaller limit's stacks included, never past the eight units of the
    // texture record), and the generic enables of the group's booleans.
    CallKind{"host.ActiveUnit", "transform",
             [](Input &in, World &) {
                 ZVContext *c = chooseContext(in, false);
                 GLuint unit = in.u8() % ZV_MAX_TEXTURE_UNITS;
                 if (!c)
                     return;
                 c->texture.activeUnit = unit;
                 // The selection is given nothing but the context, so the new unit has to be
                 // stored before it runs. Otherwise the current stack would still be that of the
                 // previous unit.
                 zvStateTransformSelectCurrentStack(c);
             },
             0},
    CallKind{"host.TransformCapability", "transform",
             [](Input &in, World &) {
                 ZVContext *c = chooseContext(in, false);
                 unsigned bits = in.u16();
                 if (!c)
                     return;
                 ZVTransformState *t = &c->transform;
                 // One number supplies both the plane, by remainder, and the four flags from bits
                 // 3 to 6. Only one clip plane changes in a call, while the three other booleans
                 // are all rewritten each time.
                 t->clipEnable[bits % ZV_MAX_CLIP_PLANES] = bits >> 3 & 1;
                 t->normalize = bits >> 4 & 1;
                 t->rescaleNormals = bits >> 5 & 1;
                 t->rasterPositionUnclipped = bits >> 6 & 1;
                 zvStateMark(stateBits->transform.enable, stateBits->transform.dirty, c);
             },
             0},
    // -- lighting
    TRACKER("lighting", ShadeModel),
    TRACKER("lighting", ColorMaterial),
    TRACKER("lighting", LightModelf),
    TRACKER("lighting", LightModeli),
    TRACKER("lighting", LightModelfv),
    CUSTOM("lighting", "LightModeliv",
           [](Input &in, World &) {
               GLenum pname = in.value();
               // The generic decoder has no case for an integer vector, so the four values are
               // fetched here, with the start of the arena in reserve. Lightiv and Materialiv
               // below do the same after reading their extra enum.
               const void *p = in.dataPointer(4 * sizeof(GLint));
               zvStateLightModeliv(pname, static_cast<const GLint *>(p ? p : arena()));
           },
           0),
    TRACKER("lighting", Lightf),
    TRACKER("lighting", Lighti),
    TRACKER("lighting", Lightfv),
    CUSTOM("lighting", "Lightiv",
           [](Input &in, World &) {
               GLenum light = in.value();
               GLenum pname = in.value();
               const void *p = in.dataPointer(4 * sizeof(GLint));
               zvStateLightiv(light, pname, static_cast<const GLint *>(p ? p : arena()));
           },
           0),
    TRACKER("lighting", Materialf),
    TRACKER("lighting", Materiali),
    TRACKER("lighting", Materialfv),
    CUSTOM("lighting", "Materialiv",
           [](Input &in, World &) {
               GLenum face = in.value();
               GLenum pname = in.value();
               const void *p = in.dataPointer(4 * sizeof(GLint));
               zvStateMaterialiv(face, pname, static_cast<const GLint *>(p ? p : arena()));
           },
           0),
    TRACKER("lighting", GetLightfv),
    TRACKER("lighting", GetLightiv),
    TRACKER("lighting", GetMaterialfv),
    TRACKER("lighting", GetMaterialiv),
    TRACKER("lighting", ColorMaterialRecover),
    // -- viewport
    TRACKER("viewport", Viewport),
    CUSTOM("viewport", "DepthRange", +[](Input &in, World &) {
        const GLclampd znear = in.real();
        const GLclampd zfar = in.real();
        zvStateDepthRange(znear, zfar);
    }, 0),
    TRACKER("viewport", Scissor),
    CUSTOM("viewport", "ViewportApply", +[](Input &in, World &w) {
        // Works on the chosen context's viewport record, which need not be that of the current
        // context, and changes no state; the computed values go to the output area.
        if (const ZVContext *c = chooseContext(in, false))
            zvStateViewportApply(&c->viewport, reinterpret_cast<GLfloat *>(w.out));
    }, 0),
    CUSTOM("viewport", "host.ScissorTest", +[](Input &in, World &) {
        ZVContext *c = chooseContext(in, false);
        const GLboolean on = in.u8() & 1;
        if (!c)
            return;
        c->viewport.scissorTest = on;
        zvStateMark(stateBits->viewport.enable, stateBits->viewport.dirty, c);
    }, 0),
    // -- polygon and point
    TRACKER("polygon", CullFace),
    TRACKER("polygon", FrontFace),
    TRACKER("polygon", PolygonMode),
    TRACKER("polygon", PolygonOffset),
    // With an unpack (pack) buffer bound the pointer is an offset and may
    // be anything; otherwise it has the pattern's 128 bytes behind it.
    CUSTOM("polygon", "PolygonStipple", +[](Input &in, World &) {
        // The binding is asked of the current context just before the call, because it decides how
        // the pointer will be understood. Asking any earlier, with a bind in between, could send
        // an offset as an address.
        const bool offset = zvStateIsBufferBound(GL_PIXEL_UNPACK_BUFFER_ARB);
        zvStatePolygonStipple(static_cast<const GLubyte *>(offset ? in.pointer() : in.dataPointer(128)));
    }, 0),
    CUSTOM("polygon", "GetPolygonStipple", +[](Input &in, World &w) {
        const bool offset = zvStateIsBufferBound(GL_PIXEL_PACK_BUFFER_ARB);
        zvStateGetPolygonStipple(offset ? static_cast<GLubyte *>(const_cast<void *>(in.pointer())) : w.out);
    }, 0),
    CUSTOM("polygon", "host.PolygonCapability", (+[](Input &in, World &) {
        ZVContext *c = chooseContext(in, false);
        const unsigned bits = in.u8();
        if (!c)
            return;
        // Bit 0 is the first flag and bit 5 the last, so 0x21 turns on smoothing and face culling
        // and turns the other four off. The commas in this list are the reason the whole lambda
        // stands in parentheses.
        GLboolean *flags[] = {&c->polygon.polygonSmooth, &c->polygon.polygonOffsetFill,
                              &c->polygon.polygonOffsetLine, &c->polygon.polygonOffsetPoint,
                              &c->polygon.polygonStipple, &c->polygon.cullFace};
        for (size_t i = 0; i < std::size(flags); i++)
            *flags[i] = bits >> i & 1;
        zvStateMark(stateBits->polygon.enable, stateBits->polygon.dirty, c);
    }), 0),
    TRACKER("point", PointSize),
    TRACKER("point", PointParameterfARB),
    TRACKER("point", PointParameterfvARB),
    TRACKER("point", PointParameteri),
    CUSTOM("point", "PointParameteriv", +[](Input &in, World &) {
        const GLenum pname = in.value();
        // Three integers are enough, because the longest point parameter, the distance
        // attenuation, has three coefficients.
        const void *p = in.dataPointer(3 * sizeof(GLint));
        zvStatePointParameteriv(pname, static_cast<const GLint *>(p ? p : arena()));
    }, 0),
    // The generic enables, and the texture environment's coordinate
    // replacement of one unit.
    CUSTOM("point", "host.PointCapability", +[](Input &in, World &) {
        ZVContext *c = chooseContext(in, false);
        const unsigned bits = in.u8();
        const unsigned unit = in.u8() % ZV_MAX_TEXTURE_UNITS;
        if (!c)
            return;
        c->point.pointSmooth = bits & 1;
        c->point.pointSprite = bits >> 1 & 1;
        zvStateMark(stateBits->point.enableSmooth, stateBits->point.dirty, c);
        zvStateMark(stateBits->point.enableSprite, stateBits->point.dirty, c);
        c->point.coordReplacement[unit] = bits >> 2 & 1;
        // Coordinate replacement is tracked for each unit by a bit of its own, apart from the two
        // enables, so the mark must use the same unit as the store above it.
        zvStateMark(stateBits->point.coordReplacement[unit], stateBits->point.dirty, c);
    }, 0),
    // -- fog, hint and multisample
    TRACKER("fog", Fogf),
    TRACKER("fog", Fogi),
    TRACKER("fog", Fogfv),
    CUSTOM("fog", "Fogiv", fogivCall, 0),
    TRACKER("hint", Hint),
    TRACKER("multisample", SampleCoverageARB),
    // -- buffer and stencil
    TRACKER("buffer", AlphaFunc),
    TRACKER("buffer", DepthFunc),
    TRACKER("buffer", BlendFunc),
    TRACKER("buffer", BlendFuncSeparateEXT),
    TRACKER("buffer", BlendColorEXT),
    TRACKER("buffer", BlendEquationEXT),
    TRACKER("buffer", LogicOp),
    TRACKER("buffer", DrawBuffer),
    TRACKER("buffer", ReadBuffer),
    TRACKER("buffer", IndexMask),
    TRACKER("buffer", ColorMask),
    TRACKER("buffer", ClearColor),
    TRACKER("buffer", ClearIndex),
    CUSTOM("buffer", "ClearDepth", [](Input &in, World &) { zvStateClearDepth(in.real()); }, 0),
    TRACKER("buffer", ClearAccum),
    TRACKER("buffer", DepthMask),
    TRACKER("stencil", StencilFunc),
    TRACKER("stencil", StencilFuncSeparate),
    TRACKER("stencil", StencilOp),
    TRACKER("stencil", StencilOpSeparate),
    TRACKER("stencil", ClearStencil),
    TRACKER("stencil", StencilMask),
    TRACKER("stencil", ActiveStencilFaceEXT),
    // -- pixel
    TRACKER("pixel", PixelTransferf),
    TRACKER("pixel", PixelTransferi),
    TRACKER("pixel", PixelZoom),
    CUSTOM("pixel", "PixelMapfv", (pixelMapCall<GLfloat, zvStatePixelMapfv>), 0),
    CUSTOM("pixel", "PixelMapuiv", (pixelMapCall<GLuint, zvStatePixelMapuiv>), 0),
    CUSTOM("pixel", "PixelMapusv", (pixelMapCall<GLushort, zvStatePixelMapusv>), 0),
    CUSTOM("pixel", "GetPixelMapfv", (getPixelMapCall<GLfloat, zvStateGetPixelMapfv>), 0),
    CUSTOM("pixel", "GetPixelMapuiv", (getPixelMapCall<GLuint, zvStateGetPixelMapuiv>), 0),
    CUSTOM("pixel", "GetPixelMapusv", (getPixelMapCall<GLushort, zvStateGetPixelMapusv>), 0),
    CUSTOM("pixel", "Bitmap", bitmapCall, 0),
    // -- evaluator
    CUSTOM("evaluator", "Map1f", (map1Call<GLfloat, GLfloat, zvStateMap1f>), 0),
    CUSTOM("evaluator", "Map1d", (map1Call<GLdouble, GLdouble, zvStateMap1d>), 0),
    CUSTOM("evaluator", "Map2f", (map2Call<GLfloat, GLfloat, zvStateMap2f>), 0),
    CUSTOM("evaluator", "Map2d", (map2Call<GLdouble, GLdouble, zvStateMap2d>), 0),
    TRACKER("evaluator", MapGrid1f),
    CUSTOM("evaluator", "MapGrid1d", mapGrid1dCall, 0),
    TRACKER("evaluator", MapGrid2f),
    CUSTOM("evaluator", "MapGrid2d", mapGrid2dCall, 0),
    TRACKER("evaluator", GetMapfv),
    TRACKER("evaluator", GetMapdv),
    TRACKER("evaluator", GetMapiv),
    // -- regcombiner
    TRACKER("regcombiner", CombinerParameterfvNV),
    CUSTOM("regcombiner", "CombinerParameterivNV", combinerParameterivCall, 0),
    TRACKER("regcombiner", CombinerParameterfNV),
    TRACKER("regcombiner", CombinerParameteriNV),
    TRACKER("regcombiner", CombinerInputNV),
    TRACKER("regcombiner", CombinerOutputNV),
    TRACKER("regcombiner", FinalCombinerInputNV),
    TRACKER("regcombiner", CombinerStageParameterfvNV),
    TRACKER("regcombiner", GetCombinerStageParameterfvNV),
    TRACKER("regcombiner", GetCombinerInputParameterivNV),
    TRACKER("regcombiner", GetCombinerInputParameterfvNV),
    TRACKER("regcombiner", GetCombinerOutputParameterfvNV),
    TRACKER("regcombiner", GetCombinerOutputParameterivNV),
    TRACKER("regcombiner", GetFinalCombinerInputParameterfvNV),
    TRACKER("regcombiner", GetFinalCombinerInputParameterivNV),
    // -- texture
#define TEXTURE(Name) CallKind{#Name, "texture", &textureCall<&zvState##Name>, 0}
    CUSTOM("texture", "GenTextures", genTexturesCall, 0),
    CUSTOM("texture", "DeleteTextures", textureNamesCall<zvStateDeleteTextures>, 0),
    CUSTOM("texture", "RegTextures", regTexturesCall, 0),
    TEXTURE(BindTexture),
    TEXTURE(IsTexture),
    CUSTOM("texture", "PrioritizeTextures", prioritizeTexturesCall, 0),
    CUSTOM("texture", "AreTexturesResident", areTexturesResidentCall, 0),
    TEXTURE(ActiveTextureARB),
    CUSTOM("texture", "SetTextureUsed", setTextureUsedCall, 0),
    TEXTURE(GetTextureHWID),
    TEXTURE(TextureHWIDtoID),
    CUSTOM("texture", "host.TextureHWID", textureHwidCall, 0),
    TEXTURE(TexParameterf),
    TEXTURE(TexParameteri),
    TEXTURE(TexParameterfv),
    TEXTURE(TexParameteriv),
    TEXTURE(TexEnvf),
    TEXTURE(TexEnvi),
    TEXTURE(TexEnvfv),
    TEXTURE(TexEnviv),
    TEXTURE(TexGend),
    TEXTURE(TexGenf),
    TEXTURE(TexGeni),
    TEXTURE(TexGendv),
    TEXTURE(TexGenfv),
    TEXTURE(TexGeniv),
    TEXTURE(GetTexParameterfv),
    TEXTURE(GetTexParameteriv),
    TEXTURE(GetTexLevelParameterfv),
    TEXTURE(GetTexLevelParameteriv),
    TEXTURE(GetTexEnvfv),
    TEXTURE(GetTexEnviv),
    TEXTURE(GetTexGendv),
    TEXTURE(GetTexGenfv),
    TEXTURE(GetTexGeniv),
    TEXTURE(TexImage1D),
    CUSTOM("texture", "TexImage2D", texImage2DCall, 0),
    TEXTURE(TexImage3D),
    TEXTURE(TexImage3DEXT),
    TEXTURE(TexSubImage1D),
    TEXTURE(TexSubImage2D),
    TEXTURE(TexSubImage3D),
    TEXTURE(CopyTexImage2D),
    TEXTURE(CompressedTexImage1DARB),
    TEXTURE(CompressedTexImage2DARB),
    TEXTURE(CompressedTexImage3DARB),
    TEXTURE(CompressedTexSubImage1DARB),
    TEXTURE(CompressedTexSubImage2DARB),
    TEXTURE(CompressedTexSubImage3DARB),
    TEXTURE(GetTexImage),
    TEXTURE(GetCompressedTexImageARB),
    CUSTOM("texture", "TextureCheckDirtyImages", checkDirtyImagesCall, 0),
    CUSTOM("texture", "DiffAllTextureObjects", diffAllTexturesCall, 0),
    // The generic enables of a unit's targets and coordinates.
    CUSTOM("texture", "host.TextureCapability", textureCapabilityCall, 0),
#undef TEXTURE
    // -- lists and occlusion
    TRACKER("lists", NewList),
    TRACKER("lists", EndList),
    TRACKER("lists", GenLists),
    TRACKER("lists", DeleteLists),
    TRACKER("lists", IsList),
    TRACKER("lists", ListBase),
    // -- program
    // -- glsl
    TRACKER("glsl", CreateShader),
    TRACKER("glsl", CompileShader),
    TRACKER("glsl", DeleteShader),
    TRACKER("glsl", CreateProgram),
    TRACKER("glsl", DeleteProgram),
    TRACKER("glsl", DeleteObjectARB),
    TRACKER("glsl", AttachShader),
    TRACKER("glsl", DetachShader),
    TRACKER("glsl", UseProgram),
    TRACKER("glsl", ValidateProgram),
    TRACKER("glsl", LinkProgram),
    CUSTOM("glsl", "BindAttribLocation", bindAttribLocationCall, 0),
    CUSTOM("glsl", "GLSLProgramCacheUniforms", glslCacheCall<zvStateGLSLProgramCacheUniforms>, 0),
    CUSTOM("glsl", "GLSLProgramCacheAttribs", glslCacheCall<zvStateGLSLProgramCacheAttribs>, 0),
    TRACKER("glsl", IsProgramUniformsCached),
    TRACKER("glsl", IsProgramAttribsCached),
    CUSTOM("glsl", "GetUniformLocation", glslLocationCall<zvStateGetUniformLocation>, 0),
    CUSTOM("glsl", "GetAttribLocation", glslLocationCall<zvStateGetAttribLocation>, 0),
    TRACKER("glsl", GetUniformSize),
    TRACKER("glsl", IsIntUniform),
    TRACKER("glsl", GetShaderHWID),
    TRACKER("glsl", GetProgramHWID),
    TRACKER("glsl", GLSLShaderHWIDtoID),
    TRACKER("glsl", GLSLProgramHWIDtoID),
    CUSTOM("glsl", "host.GLSLUniformValue", glslUniformValueCall, 0),
    CUSTOM("glsl", "host.GLSLShaderSource", glslShaderSourceCall, 0),
    CUSTOM("glsl", "GLSLSwitch", glslSwitchCall, 0),
    CUSTOM("glsl", "host.GLSLResync", glslResyncCall, 0),
    // -- attrib
    CUSTOM("attrib", "PushAttrib", pushAttribCall, 0),
    TRACKER("attrib", PopAttrib),

    // Last in the table, so that it moves no group's selectors: sharing and
    // object lifetime. The call that follows in the frame runs on a second
    // thread (the harness decodes it), so that contexts are current there,
    // drawn with there, destroyed from here and let go of there, between the
    // sharing calls and draws of this thread.
    CUSTOM("host", "host.OnOtherThread", otherThreadCall, F_OTHER_THREAD),
    // -- fbimage and hwquery
    CUSTOM("fbimage", "AcquireFBImage", &fbImageCall<zvStateAcquireFBImage>, 0),
    CUSTOM("fbimage", "ApplyFBImage", &fbImageCall<zvStateApplyFBImage>, 0),
    CUSTOM("fbimage", "LegacyFBImages", legacyImagesCall, 0),
    CUSTOM("fbimage", "FreeFBImageLegacy", freeLegacyImagesCall, 0),
    TRACKER("hwquery", QueryHWState),
    CUSTOM("hwquery", "LatchHWErrors", latchErrorsCall, 0),
    CUSTOM("hwquery", "DrainHWErrors", drainErrorsCall, 0),
    // -- framebuffer, after the entries that landed before it, so that their selectors keep their meaning
    CUSTOM("framebuffer", "GenFramebuffersEXT", &namesOut<zvStateGenFramebuffersEXT>, 0),
    CUSTOM("framebuffer", "GenRenderbuffersEXT", &namesOut<zvStateGenRenderbuffersEXT>, 0),
    CUSTOM("framebuffer", "RegFramebuffers", regFramebuffersCall, 0),
    CUSTOM("framebuffer", "RegRenderbuffers", regRenderbuffersCall, 0),
    CUSTOM("framebuffer", "BindFramebufferEXT", bindFramebufferCall, 0),
    CUSTOM("framebuffer", "BindRenderbufferEXT", bindRenderbufferCall, 0),
    CUSTOM("framebuffer", "DeleteFramebuffersEXT", deleteFramebuffersCall, 0),
    CUSTOM("framebuffer", "DeleteRenderbuffersEXT", deleteRenderbuffersCall, 0),
    CUSTOM("framebuffer", "IsFramebufferEXT", isFramebufferCall, 0),
    CUSTOM("framebuffer", "IsRenderbufferEXT", isRenderbufferCall, 0),
    CUSTOM("framebuffer", "RenderbufferStorageEXT", renderbufferStorageCall, 0),
    CUSTOM("framebuffer", "GetRenderbufferParameterivEXT", getRenderbufferParameterCall, 0),
    CUSTOM("framebuffer", "FramebufferTexture1DEXT", framebufferTextureCall<1>, 0),
    CUSTOM("framebuffer", "FramebufferTexture2DEXT", framebufferTextureCall<2>, 0),
    CUSTOM("framebuffer", "FramebufferTexture3DEXT", framebufferTextureCall<3>, 0),
    CUSTOM("framebuffer", "FramebufferRenderbufferEXT", framebufferRenderbufferCall, 0),
    CUSTOM("framebuffer", "GetFramebufferAttachmentParameterivEXT", getAttachmentParameterCall, 0),
    CUSTOM("framebuffer", "CheckFramebufferStatusEXT", checkFramebufferStatusCall, 0),
    CUSTOM("framebuffer", "SetFramebufferStatus", setFramebufferStatusCall, 0),
    TRACKER("framebuffer", GenerateMipmapEXT),
    TRACKER("framebuffer", GetFramebufferHWID),
    TRACKER("framebuffer", GetRenderbufferHWID),
    TRACKER("framebuffer", FBOHWIDtoID),
    TRACKER("framebuffer", RBOHWIDtoID),
    CUSTOM("framebuffer", "FramebufferObjectDisableHW", disableHWCall, 0),
    CUSTOM("framebuffer", "FramebufferObjectReenableHW", reenableHWCall, 0),
    CUSTOM("host", "host.TextureRecord", textureRecordCall, 0),
    CUSTOM("host", "host.FramebufferResync", resyncCall<&ZVSharedState::fboResyncNeeded>, 0),
    // -- program and occlusion, after the entries that landed before them, so that their selectors keep
    // their meaning
    CUSTOM("program", "GenProgramsNV", &namesOut<zvStateGenProgramsNV>, 0),
    CUSTOM("program", "GenProgramsARB", &namesOut<zvStateGenProgramsARB>, 0),
    CUSTOM("program", "DeleteProgramsARB", deleteProgramsCall, 0),
    TRACKER("program", IsProgramARB),
    TRACKER("program", BindProgramNV),
    TRACKER("program", BindProgramARB),
    CUSTOM("program", "AreProgramsResidentNV", areProgramsResidentCall, 0),
    CUSTOM("program", "RequestResidentProgramsNV", requestResidentCall, 0),
    CUSTOM("program", "LoadProgramNV", loadProgramNVCall, 0),
    CUSTOM("program", "ProgramStringARB", programStringARBCall, 0),
    TRACKER("program", GetProgramStringNV),
    TRACKER("program", GetProgramStringARB),
    TRACKER("program", GetProgramivNV),
    TRACKER("program", GetProgramivARB),
    TRACKER("program", ProgramParameter4fNV),
    TRACKER("program", ProgramParameter4dNV),
    CUSTOM("program", "ProgramParameter4fvNV", (parameterVectorCall<GLfloat, zvStateProgramParameter4fvNV>), 0),
    CUSTOM("program", "ProgramParameter4dvNV", (parameterVectorCall<GLdouble, zvStateProgramParameter4dvNV>), 0),
    CUSTOM("program", "ProgramParameters4fvNV", (parametersCall<GLfloat, zvStateProgramParameters4fvNV>), 0),
    CUSTOM("program", "ProgramParameters4dvNV", (parametersCall<GLdouble, zvStateProgramParameters4dvNV>), 0),
    TRACKER("program", GetProgramParameterfvNV),
    TRACKER("program", GetProgramParameterdvNV),
    TRACKER("program", ProgramEnvParameter4fARB),
    TRACKER("program", ProgramEnvParameter4dARB),
    CUSTOM("program", "ProgramEnvParameter4fvARB",
           (parameterVectorCall<GLfloat, zvStateProgramEnvParameter4fvARB>), 0),
    CUSTOM("program", "ProgramEnvParameter4dvARB",
           (parameterVectorCall<GLdouble, zvStateProgramEnvParameter4dvARB>), 0),
    TRACKER("program", GetProgramEnvParameterfvARB),
    TRACKER("program", GetProgramEnvParameterdvARB),
    TRACKER("program", ProgramLocalParameter4fARB),
    TRACKER("program", ProgramLocalParameter4dARB),
    CUSTOM("program", "ProgramLocalParameter4fvARB",
           (parameterVectorCall<GLfloat, zvStateProgramLocalParameter4fvARB>), 0),
    CUSTOM("program", "ProgramLocalParameter4dvARB",
           (parameterVectorCall<GLdouble, zvStateProgramLocalParameter4dvARB>), 0),
    TRACKER("program", GetProgramLocalParameterfvARB),
    TRACKER("program", GetProgramLocalParameterdvARB),
    CUSTOM("program", "ProgramNamedParameter4fvNV",
           (namedParameterCall<GLfloat, zvStateProgramNamedParameter4fvNV>), 0),
    CUSTOM("program", "ProgramNamedParameter4dvNV",
           (namedParameterCall<GLdouble, zvStateProgramNamedParameter4dvNV>), 0),
    CUSTOM("program", "GetProgramNamedParameterfvNV",
           (getNamedParameterCall<GLfloat, zvStateGetProgramNamedParameterfvNV>), 0),
    CUSTOM("program", "GetProgramNamedParameterdvNV",
           (getNamedParameterCall<GLdouble, zvStateGetProgramNamedParameterdvNV>), 0),
    TRACKER("program", ExecuteProgramNV),
    TRACKER("program", TrackMatrixNV),
    TRACKER("program", GetTrackMatrixivNV),
    TRACKER("program", GetVertexAttribfvNV),
    TRACKER("program", GetVertexAttribivNV),
    TRACKER("program", GetVertexAttribdvNV),
    TRACKER("program", GetVertexAttribfvARB),
    TRACKER("program", GetVertexAttribivARB),
    TRACKER("program", GetVertexAttribdvARB),
    CUSTOM("program", "host.ProgramEnables", programEnablesCall, 0),
    CUSTOM("program", "DiffAllPrograms",
           [](Input &in, World &) {
               // The context is chosen in the initialiser and tested together with the diff table,
               // because the walk sends its programs through that table.
               if (ZVContext *c = chooseContext(in, false); c && zvStateDiffAPISet())
                   zvStateDiffAllPrograms(c);
           },
           0),
    // -- occlusion
    CUSTOM("occlusion", "GenQueriesARB", &namesOut<zvStateGenQueriesARB>, 0),
    CUSTOM("occlusion", "DeleteQueriesARB", deleteQueriesCall, 0),
    TRACKER("occlusion", IsQueryARB),
    TRACKER("occlusion", BeginQueryARB),
    TRACKER("occlusion", EndQueryARB),
    TRACKER("occlusion", GetQueryivARB),
    TRACKER("occlusion", GetQueryObjectivARB),
    TRACKER("occlusion", GetQueryObjectuivARB),
    // -- resync flags and the GLSL callbacks' null walk argument
    CUSTOM("host", "host.TextureResync", resyncCall<&ZVSharedState::texResyncNeeded>, 0),
    CUSTOM("glsl", "host.GLSLFakeReleaseNullArg", fakeReleaseNullCall, kNullWalkFlags),
    CUSTOM("glsl", "host.GLSLCopyShaderNullArg", copyShaderNullCall, kNullWalkFlags),
    CUSTOM("glsl", "host.GLSLCreateProgramNullArg", createProgramNullCall, kNullWalkFlags),
};

#undef STAGE_CUSTOM
#undef STAGE
#undef CUSTOM
#undef TRACKER

// Taken from the table itself, so a row added at the end becomes selectable without another edit.
const size_t kCallCount = std::size(kCalls);

// The calls that change state by design although they record an error.
const InvariantException kInvariantExceptions[] = {
    {"BufferDataARB", GL_OUT_OF_MEMORY, SNAP_SHARED,
     "the buffer's size and usage are stored (and its old copy freed) before the new copy fails to allocate"},
    {"array.BufferDataARB", GL_OUT_OF_MEMORY, SNAP_SHARED, "the same, through the array stage"},
    {"BindTexture", GL_INVALID_ENUM, SNAP_SHARED,
     "a first bind of a name creates its record and keeps the target it was given, valid or not"},
    {"BindTexture", GL_INVALID_OPERATION, SNAP_SHARED,
     "a bind to another dimension still records the context among the object's users"},
    {"DiffAllTextureObjects", GL_INVALID_OPERATION, SNAP_SHARED,
     "the walk reports an object whose target has no levels to define after sending the objects before it"},
};

const size_t kInvariantExceptionCount = std::size(kInvariantExceptions);

}  // namespace zvfuzz
