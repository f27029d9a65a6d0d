// A dispatch table whose every slot records the call: slot, name, the
// arguments by value and, for vector entry points (Color4ubv,
// MultiTexCoord2fvARB, VertexAttrib4svARB, Indexsv, EdgeFlagv ...), the
// values behind the pointer.  Tests check exact call sequences with it.
//
// The thunks are plain function pointers, so the log is process-wide: one
// Recorder should be live at a time (tests run serially).  Recording is
// thread-safe.
#pragma once

#include "zv_dispatch.h"

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace zvtest {

// One argument of a call, by value.
struct ArgValue {
    enum Kind { Signed, Unsigned, Enum, Float, Double, Pointer };
    Kind kind = Signed;
    std::int64_t i = 0;  // Signed
    std::uint64_t u = 0; // Unsigned, Enum (GLenum and GLbitfield parameters), Pointer
    double d = 0;        // Float, Double

    template <typename T>
    static ArgValue of(T v) {
        ArgValue a;
        if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
            a.kind = Pointer;
            a.u = reinterpret_cast<std::uintptr_t>(v);
        } else if constexpr (std::is_same_v<T, float>) {
            a.kind = Float;
            a.d = v;
        } else if constexpr (std::is_floating_point_v<T>) {
            a.kind = Double;
            a.d = static_cast<double>(v);
        } else if constexpr (std::is_signed_v<T>) {
            a.kind = Signed;
            a.i = v;
        } else {
            a.kind = Unsigned;
            a.u = v;
        }
        return a;
    }

    std::int64_t asInt() const;
    double asDouble() const;
    std::uintptr_t asPointer() const { return static_cast<std::uintptr_t>(u); }
    bool operator==(const ArgValue &) const = default;
};

struct RecordedCall {
    int slot = -1;
    std::string name;
    std::vector<ArgValue> args;
    // Vector entry points: the type of the values behind the last argument
    // (GL_BYTE ... GL_DOUBLE, GL_BOOL for EdgeFlagv) and the values; 0 and
    // empty for every other call and for a null pointer.
    GLenum valueType = 0;
    std::vector<double> values;

    // Compact form: "Begin(0x4)", "Color4ubv(255,0,0,255)",
    // "MultiTexCoord2fvARB(0x84c1,0.5,1)".  Enums and bit fields in hex,
    // pointers as 0x<address>, the values of a vector call in place of its
    // pointer.
    std::string text() const;
};

class Recorder {
public:
    // Runs after the call was logged, outside the recorder's lock, before
    // the slot's return value is read (so it may call setReturn).
    using Hook = std::function<void(const RecordedCall &)>;

    Recorder();  // an empty log, no hooks, all return values 0
    ~Recorder(); // drops hooks and return values
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    // Points all 706 slots at recording thunks; the copy bookkeeping of the
    // table is left alone.
    static void fill(ZVDispatchTable *t);
    // A table with every slot recording and empty bookkeeping.
    static ZVDispatchTable table();

    std::vector<RecordedCall> calls() const;
    std::vector<std::string> texts() const; // text() of every logged call
    void clear();                           // empties the log and the counts

    void setReturnValue(int slot, ArgValue v);
    template <typename T>
    void setReturn(int slot, T v) { setReturnValue(slot, ArgValue::of(v)); }
    void setHook(int slot, Hook hook);

    // In counting mode calls are only counted: nothing is logged and no
    // hook runs (return values still apply).
    void setCountingOnly(bool on);
    std::uint64_t count(int slot) const;
    std::uint64_t totalCount() const;
};

} // namespace zvtest
