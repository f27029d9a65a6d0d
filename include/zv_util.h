// The framework's utility layer: memory, strings, hash tables keyed by GL
// names, thread-specific data, mutexes, logging, matrices and image sizes.
// Everything here is internal to the library (hidden, C++ linkage).
#pragma once

#include "zv_common.h"

#ifndef _WIN32
#include <pthread.h>
#endif

#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

// ---------------------------------------------------------------------------
// Memory. Blocks come from the C heap; a request for 0 bytes still yields a
// distinct block, so null always means the allocation failed.

void *zvAlloc(size_t bytes);
void *zvCalloc(size_t bytes);  // zero-filled
// The bytes asked of zvAlloc and zvCalloc (and counted by zvMemCountBytes
// for blocks from elsewhere) since the process began.
size_t zvMemBytesAllocated(void);
void zvMemCountBytes(size_t bytes);
void zvFree(void *ptr);        // null is ignored; usable as a deletion callback

void zvMemcpy(void *dst, const void *src, size_t bytes);
void zvMemset(void *dst, int value, size_t bytes);
void zvMemZero(void *dst, size_t bytes);
int zvMemcmp(const void *a, const void *b, size_t bytes);  // 0 if equal

// ---------------------------------------------------------------------------
// Strings. A null string reads as the empty string. Every returned new
// string or array is freed with zvFree / zvFreeStrings.

size_t zvStrlen(const char *str);
int zvStrcmp(const char *a, const char *b);
int zvStrncmp(const char *a, const char *b, size_t n);
char *zvStrchr(const char *str, int c);            // null if absent
char *zvStrstr(const char *str, const char *pat);  // null if absent
char *zvStrdup(const char *str);                   // null in, null out
char *zvStrndup(const char *str, size_t n);        // at most n characters
char *zvStrjoin(const char *a, const char *b);     // a followed by b
// The space-separated words of a that also occur in b, in a's order, each
// once, separated by single spaces ("" when there are none).
char *zvStrIntersect(const char *a, const char *b);
// Pieces of str between occurrences of sep (empty pieces kept), as a
// null-terminated array. An empty sep gives the whole string as one piece.
char **zvStrSplit(const char *str, const char *sep);
void zvFreeStrings(char **strings);
// The decimal value at the start of the string (leading blanks and a '+'
// allowed), 0 when there is none. Independent of the process locale.
float zvStrToFloat(const char *str);

// ---------------------------------------------------------------------------
// Hash tables keyed by GL names. Besides the values, a table keeps the set
// of names in use: a name is in use once it was allocated, registered or
// added, and is free again once deleted. Name 0 is never allocated.

struct ZVHashTable;
typedef void (*ZVHashDeleteFunc)(void *data);
typedef void (*ZVHashWalkFunc)(unsigned long key, void *data, void *arg);

ZVHashTable *zvAllocHashtable(void);
// Passes every non-null value to deleteFunc (if given), then frees the table.
void zvFreeHashtable(ZVHashTable *table, ZVHashDeleteFunc deleteFunc);
// Stores data under key (replacing an earlier value) and marks the key used.
void zvHashtableAdd(ZVHashTable *table, GLuint key, void *data);
void *zvHashtableSearch(const ZVHashTable *table, GLuint key);  // null if none
// Remove the value(s) and free the key(s); a removed non-null value is passed
// to deleteFunc (if given) after it has left the table.
void zvHashtableDelete(ZVHashTable *table, GLuint key, ZVHashDeleteFunc deleteFunc);
void zvHashtableDeleteBlock(ZVHashTable *table, GLuint firstKey, GLsizei count,
                            ZVHashDeleteFunc deleteFunc);
// Calls walkFunc once for every entry present when the walk starts. The
// callback may add or delete entries: entries deleted before their turn are
// skipped, entries added during the walk are not visited.
void zvHashtableWalk(ZVHashTable *table, ZVHashWalkFunc walkFunc, void *arg);
// The first of count consecutive free keys (searching upwards from 1), all
// marked in use; 0 when there is no such run or count <= 0.
GLuint zvHashtableAllocKeys(ZVHashTable *table, GLsizei count);
// Marks key in use; GL_FALSE when it already was.
GLboolean zvHashtableAllocRegisterKey(ZVHashTable *table, GLuint key);
GLboolean zvHashtableIsKeyUsed(const ZVHashTable *table, GLuint key);

// ---------------------------------------------------------------------------
// Thread-specific data: one pointer per thread and key, null until set.
// POSIX thread keys (util/zv_thread_posix.cpp) or Win32 fiber-local storage
// (util/zv_thread_win32.cpp).

struct ZVtsd {
#ifdef _WIN32
    unsigned long key;  // the fiber-local storage index
#else
    pthread_key_t key;
#endif
    int initialized;
};

void zvInitTSD(ZVtsd *tsd);
// As zvInitTSD; destructor runs when a thread ends holding a non-null value.
void zvInitTSDF(ZVtsd *tsd, void (*destructor)(void *));
// Frees the key. Values other threads still hold are dropped without their
// destructor.
void zvFreeTSD(ZVtsd *tsd);
void *zvGetTSD(ZVtsd *tsd);
void zvSetTSD(ZVtsd *tsd, void *value);  // initialises the key on first use

// ---------------------------------------------------------------------------
// Mutexes (recursive: the owning thread may lock again). A mutex is ready
// after zvInitMutex or, for one with static storage, from its initialiser
// ZV_MUTEX_INITIALIZER. lock() and unlock() let std::lock_guard and
// std::unique_lock hold one.

struct ZVmutex {
#ifdef _WIN32
    void *lock_;          // a slim reader/writer lock, taken exclusively
    unsigned long owner;  // id of the holding thread, 0 when free
    int depth;            // times the holder has locked it
#define ZV_MUTEX_INITIALIZER {nullptr, 0, 0}
#else
    pthread_mutex_t mutex;
#define ZV_MUTEX_INITIALIZER {PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP}
#endif
    void lock();
    void unlock();
};

void zvInitMutex(ZVmutex *mutex);
void zvFreeMutex(ZVmutex *mutex);
void zvLockMutex(ZVmutex *mutex);
void zvUnlockMutex(ZVmutex *mutex);

inline void ZVmutex::lock()
{
    zvLockMutex(this);
}
inline void ZVmutex::unlock()
{
    zvUnlockMutex(this);
}

// ---------------------------------------------------------------------------
// Logging: one line per message on standard error, prefixed "ZV Warning: ",
// "ZV Debug: " or "ZV Error: ". Debug lines reach standard error only when
// ZV_DEBUG_LOG is set to a non-empty value (read once). zvError reports and
// returns.

void zvWarning(const char *format, ...) __attribute__((format(printf, 1, 2)));
void zvDebug(const char *format, ...) __attribute__((format(printf, 1, 2)));
void zvError(const char *format, ...) __attribute__((format(printf, 1, 2)));

enum ZVLogLevel { ZV_LOG_WARNING, ZV_LOG_DEBUG, ZV_LOG_ERROR };
// Receives every message (debug ones included, whatever ZV_DEBUG_LOG says)
// as formatted, without the prefix. It runs under the log lock: it must be
// quick and must not install another hook.
typedef void (*ZVLogHook)(int level, const char *message, void *arg);
// Installs hook (null removes it). With alsoPrint false, messages go only to
// the hook.
void zvSetLogHook(ZVLogHook hook, void *arg, bool alsoPrint = true);
void zvGetLogHook(ZVLogHook *hook, void **arg, bool *alsoPrint);

const char *zvGetenv(const char *name);  // the value, or null

// ---------------------------------------------------------------------------
// 4x4 matrices, column-major as GL: m00..m03 is the first column, and mCR
// is the element of column C, row R.

struct ZVmatrix {
    GLfloat m00, m01, m02, m03;
    GLfloat m10, m11, m12, m13;
    GLfloat m20, m21, m22, m23;
    GLfloat m30, m31, m32, m33;
};
static_assert(sizeof(ZVmatrix) == 64, "a matrix is 16 packed floats");

void zvMatrixInit(ZVmatrix *m);  // identity
inline void zvMatrixInitFromFloats(ZVmatrix *m, const GLfloat *values)
{
    static_assert(sizeof(ZVmatrix) == 16 * sizeof(GLfloat));
    std::memcpy(m, values, sizeof(ZVmatrix));
}
void zvMatrixInitFromDoubles(ZVmatrix *m, const GLdouble *values);
void zvMatrixGetFloats(GLfloat *values, const ZVmatrix *m);
// p = a * b; p may be a or b.
void zvMatrixMultiply(ZVmatrix *p, const ZVmatrix *a, const ZVmatrix *b);
// These multiply m on the right by the transform, as the GL calls do.
//
// The translation is formed in single precision, as the real GL forms it:
// the first three columns stay as they are (zeros keep their sign,
// non-finite elements stay where they are) and each element of the last
// column is the sum, left to right, of the three products and the element
// itself. Every step is rounded to single precision, also where the compiler
// evaluates in wider registers, so the result is the same on every target.
// Inline: the setter's cost is the four sums.
inline void zvMatrixTranslate(ZVmatrix *m, GLfloat x, GLfloat y, GLfloat z)
{
    // mCR is column C, row R.
    GLfloat s0 = m->m00 * x, s1 = m->m01 * x, s2 = m->m02 * x, s3 = m->m03 * x;
    s0 = s0 + m->m10 * y, s1 = s1 + m->m11 * y, s2 = s2 + m->m12 * y, s3 = s3 + m->m13 * y;
    s0 = s0 + m->m20 * z, s1 = s1 + m->m21 * z, s2 = s2 + m->m22 * z, s3 = s3 + m->m23 * z;
    s0 = s0 + m->m30, s1 = s1 + m->m31, s2 = s2 + m->m32, s3 = s3 + m->m33;
    m->m30 = s0, m->m31 = s1, m->m32 = s2, m->m33 = s3;
}
void zvMatrixRotate(ZVmatrix *m, GLfloat angleDegrees, GLfloat x, GLfloat y, GLfloat z);
void zvMatrixScale(ZVmatrix *m, GLfloat x, GLfloat y, GLfloat z);
void zvMatrixFrustum(ZVmatrix *m, GLfloat left, GLfloat right, GLfloat bottom,
                     GLfloat top, GLfloat zNear, GLfloat zFar);
void zvMatrixOrtho(ZVmatrix *m, GLfloat left, GLfloat right, GLfloat bottom,
                   GLfloat top, GLfloat zNear, GLfloat zFar);
// inv = transpose(inverse(m)); inv may be m. A singular m gives the identity
// and the result 0, else 1.
int zvMatrixInvertTranspose(ZVmatrix *inv, const ZVmatrix *m);
int zvMatrixIsEqual(const ZVmatrix *a, const ZVmatrix *b);  // 1 if equal

// ---------------------------------------------------------------------------
// Bytes of a tightly packed image; 0 (with a warning) for an unknown format
// or type, 0 for a negative size, saturated at the largest unsigned int.

unsigned int zvImageSize(GLenum format, GLenum type, GLsizei width, GLsizei height);
unsigned int zvTextureSize(GLenum format, GLenum type, GLsizei width, GLsizei height,
                           GLsizei depth);

// ---------------------------------------------------------------------------
// Saturating conversion of float arguments that stand for integers or
// enums: truncation toward zero, NaN gives 0, values beyond the target's
// range give its minimum or maximum.

template <class Int>
constexpr Int zvFloatToInt(double v)
{
    static_assert(std::is_integral_v<Int> && !std::is_same_v<Int, bool>);
    using Limits = std::numeric_limits<Int>;
    // 2^digits: one above the maximum, exactly representable as a double.
    constexpr double above = static_cast<double>(Limits::max() / 2 + 1) * 2.0;
    constexpr double lowest = static_cast<double>(Limits::min());
    if (v != v)
        return 0;
    if (v >= above)
        return Limits::max();
    if (v <= lowest)
        return Limits::min();
    return static_cast<Int>(v);
}

constexpr GLenum zvFloatToEnum(double v)
{
    return zvFloatToInt<GLenum>(v);
}

// ---------------------------------------------------------------------------
// The end of a span of memory, offset + index * stride + extra, computed
// exactly: false when the value does not fit in 64 bits (the span then
// reaches beyond any buffer), whatever the width of the platform's pointers.

inline bool zvSpanEnd(uint64_t offset, uint64_t index, uint64_t stride, uint64_t extra, uint64_t *end)
{
    uint64_t v;
    return !__builtin_mul_overflow(index, stride, &v) && !__builtin_add_overflow(v, offset, &v) &&
           !__builtin_add_overflow(v, extra, end);
}
