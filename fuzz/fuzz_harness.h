// The fuzzing harness: an input is decoded into a sequence of state-tracker
// and array-stage calls with arbitrary arguments, run across several
// contexts. After every call the harness checks that
//   - a call that records a GL error records exactly one, keeps an error
//     already latched, and leaves every group record of its context, the
//     dirty-bit record and the shared objects byte for byte as they were
//     (but the latch), apart from the few documented exceptions;
//   - no reference held by a live context dangles: every buffer object it
//     holds is listed by a live record or detached, and counts exactly its
//     holders; the context table, the shared records' counts and the array
//     stage's table agree;
//   - sharing calls, and destroying a context that another thread still
//     has current, move no binding, array or saved level of any context;
//   - no assertion warning that stands for broken bookkeeping was logged.
// After the input, once the other thread has let go of its context too,
// no context is left. A violation prints what differs and aborts, so that
// the fuzzer keeps the input and the corpus replay fails.
//
// Calls run on the main thread, or, wrapped by "host.OnOtherThread", on a
// second thread while the main one waits: a context can be current there,
// drawn with there and destroyed from here.
//
// The calls live in one table (fuzz_calls.cpp); each group adds its entry
// points there.
#pragma once

#include "loader_emulation.h"
#include "zv_state.h"

#include "../array/arrayspu.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zvfuzz {

// Client memory that array pointers, indices and the current-pointer table
// point into; reads of a draw are kept inside it (see DrawGuard).
inline constexpr size_t kArenaSize = 64 * 1024;
// The most bytes a single attribute call reads from an element (4 doubles).
inline constexpr size_t kMaxElementBytes = 32;
// Limits that keep one input quick; the library's own limits are tested
// elsewhere (the leak and context tests fill the table).
inline constexpr size_t kMaxContexts = 12;
inline constexpr int kMaxNames = 64;
inline constexpr int kMaxDrawCount = 4096;
inline constexpr int kMaxPrimitives = 8;
inline constexpr int kMaxCallsPerInput = 1024;

// Reads the input front to back; an exhausted input reads as zeros.
class Input {
public:
    Input(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
    bool empty() const { return p_ >= end_; }

    uint8_t u8() { return empty() ? 0 : *p_++; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
    uint32_t u32() { return static_cast<uint32_t>(u16()) | (static_cast<uint32_t>(u16()) << 16); }
    uint64_t u64() { return static_cast<uint64_t>(u32()) | (static_cast<uint64_t>(u32()) << 32); }

    // A 32-bit argument: a pool value (fuzz_values.h) or raw bits.
    uint32_t value();
    int32_t integer() { return static_cast<int32_t>(value()); }
    // A GLsizeiptr / GLintptr argument.
    int64_t size64();
    float real();
    // Null, an address in the arena, a small number (an offset into a
    // buffer object), or wild bits.
    const void *pointer();
    // An arena address with at least `bytes` readable bytes behind it,
    // aligned to 8; null when the arena is smaller or the input says so.
    const void *dataPointer(int64_t bytes);
    // A count for an entry point that reads or writes that many names:
    // negative values pass, positive ones are held to kMaxNames.
    GLsizei nameCount();

private:
    const uint8_t *p_;
    const uint8_t *end_;
};

// The second thread: runs one job at a time while the caller waits, and
// keeps its current context from one job to the next. It starts at its
// first job; finish() lets it end (its end lets go of its context).
class OtherThread {
public:
    ~OtherThread() { finish(); }
    void run(const std::function<void()> &job);
    void finish();

private:
    void loop();
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable wake_;
    const std::function<void()> *job_ = nullptr;
    bool quit_ = false;
};

// Everything one input works on. One world exists at a time (the stage's
// next-stage functions reach it through `world()`).
struct World {
    LoadedStage stage;
    ZVDispatchTable next{};      // the array stage's next stage
    ZVDispatchTable diffTable{};  // installed as the diff dispatch table on request
    std::vector<ZVContext *> contexts;  // created directly; the harness destroys only these
    std::vector<GLint> stageIds;         // created through the stage
    GLint retiredStageId = 0;            // the last one destroyed
    std::vector<ZVSharedState *> acquired;  // global shared records held
    GLint nextChildId = 100;
    GLuint nextChildBuffer = 1;
    ZVCurrentPointerTable pointers{};
    OtherThread other;
    alignas(16) unsigned char out[kArenaSize];  // where queries write
};

World &world();
unsigned char *arena();

// A context chosen by the input among the live ones, in this order: the
// tracker's default, the stage's default, the harness's own and the stage's
// mirrored contexts; or null for the byte 0xFF when allowNull.
ZVContext *chooseContext(Input &in, bool allowNull);

// Whether an array draw of the element range [lo, hi] (signed, as the
// stage computes element addresses) reads only inside the arena for every
// enabled array of ctx that lives in client memory. The stage bounds
// buffer-backed arrays itself; client memory is the application's to get
// right, so a draw that would read outside the arena is not issued.
bool clientArraysInside(const ZVContext *ctx, int64_t lo, int64_t hi);
// The context the array stage draws from on this thread.
ZVContext *stageContext();

enum CallFlags : unsigned {
    F_STAGE = 1u << 0,         // goes through the array stage (default context when none is current)
    F_READS_LATCH = 1u << 1,   // reads and clears the error latch
    F_SHARING = 1u << 2,       // leaves every context's group records as they were
    F_OTHER_THREAD = 1u << 3,  // runs the call its frame starts with on the other thread
    F_OFF = 1u << 4,           // switched off: its selector is skipped, and it counts among no kinds
};

// Copies of the group records of the live contexts, compared later: a
// context still live whose records differ faults with `what`. The check of
// the F_SHARING calls, and of a destroy of a context current elsewhere.
class GroupsWatch {
public:
    void take();
    void check(const char *what) const;

private:
    struct Copy {
        const ZVContext *ctx;
        int id;
        std::vector<unsigned char> groups;
    };
    // The copies of the last take are the first count_; the others keep
    // their storage for the next take.
    std::vector<Copy> copies_;
    size_t count_ = 0;
};

struct CallKind {
    const char *name;
    const char *group;
    void (*run)(Input &in, World &w);
    unsigned flags;
};

// The table of calls (fuzz_calls.cpp).
extern const CallKind kCalls[];
extern const size_t kCallCount;

// A call that changes state by design although it records an error; the
// named parts of the comparison are skipped for that error.
enum SnapshotPart : unsigned {
    SNAP_GROUPS = 1u << 0,      // the context's group records
    SNAP_BITS = 1u << 1,        // the dirty-bit record
    SNAP_SHARED = 1u << 2,      // the shared record and its buffer objects
    SNAP_DEFAULT_BUFFER = 1u << 3,  // the context's default buffer object
    SNAP_GLOBALS = 1u << 4,     // current context, global shared record, context count
};

struct InvariantException {
    const char *call;  // a kCalls name
    GLenum error;
    unsigned skipped;  // SnapshotPart bits
    const char *why;
};

extern const InvariantException kInvariantExceptions[];
extern const size_t kInvariantExceptionCount;

// Runs one input; the body of LLVMFuzzerTestOneInput.
void runInput(const uint8_t *data, size_t size);
// Prints what the run reached (call kinds, rejections, checks) to stderr.
void printStats();

}  // namespace zvfuzz
