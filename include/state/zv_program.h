// The program group: the assembly-language vertex and fragment programs of
// a context (text, local and named parameters), the current program of each
// kind, the environment parameters, the matrix-tracking table and the
// program enable flags.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

#include <cstddef>

// Tracks assembly-language vertex and fragment programs per context: a table maps names to program
// records, and two pointers select the current one of each kind. Local and named parameters live
// in the program record and stay with the program, while environment parameters and matrix
// tracking live in the context's state and outlast a change of binding. Calls reach a program
// either by its id or through a target, which means the current program of that kind. Bit values
// sit both in the group's bit record and inside each program and named parameter, so a change to a
// program's contents is marked on the program itself.
struct ZVContext;
struct ZVHashTable;

// Sizes the storage of every program record, of either kind; a fragment program uses only the
// first 24 rows.
#define ZV_MAX_PROGRAM_LOCAL_PARAMS 96
#define ZV_MAX_PROGRAM_ENV_PARAMS 256
// Local parameters a fragment program takes (and diff and switch send).
#define ZV_MAX_FRAGMENT_LOCAL_PARAMS 24
// Entries of the matrix-tracking table: addresses 0 to 92.
#define ZV_MAX_TRACKED_MATRICES 24
// Tracking members of the bit record: one per group of four of the largest
// environment-parameter range.
#define ZV_MAX_TRACK_MATRIX_BITS 64

// A node of the singly linked list that starts at ZVProgram::namedParams. Since the name has no
// terminator, a match must compare nameLength as well as the bytes: "ab" and "abc" agree over the
// first two bytes and differ only in length.
struct ZVNamedParam {
    GLubyte *name;  // nameLength characters, not terminated
    GLsizei nameLength;
    GLfloat value[4];
    ZVbitvalue dirty;
    ZVNamedParam *next;
};

struct ZVProgram {
    GLenum target;
    GLuint id;
    GLboolean arbSyntax;
    GLubyte *programText;  // as received, not terminated
    // The only bound on programText, so string functions that look for a terminator must not be
    // used on it.
    GLint textLength;
    GLboolean resident;
    GLenum format;
    ZVNamedParam *namedParams;
    GLfloat localParams[ZV_MAX_PROGRAM_LOCAL_PARAMS][4];
    GLint instructionCount;
    GLint temporaryCount;
    GLint parameterCount;
    GLint attributeCount;
    GLint addressRegCount;
    GLint aluInstructionCount;
    GLint texInstructionCount;
    GLint texIndirectionCount;
    ZVbitvalue namedParamsBit;
    // One bit value per row of localParams, beside localParamsBit for the rows as a whole. Code
    // that changes a row must keep the two in step, or a test of the whole would pass over the
    // row.
    ZVbitvalue localParamBit[ZV_MAX_PROGRAM_LOCAL_PARAMS];
    ZVbitvalue localParamsBit;
    ZVbitvalue textBit;
};

struct ZVProgramState {
    // With name 0 bound this is the default program, which may be the read-only record other
    // contexts share. Code about to write through the pointer must first give the context its own
    // default and move this pointer to it, or the change would reach those contexts too.
    ZVProgram *currentVertexProgram;  // never null
    ZVProgram *currentFragmentProgram;  // never null
    // The programs of name 0: a read-only record shared by the contexts
    // that have not changed theirs, else the context's own (made at the
    // first change).
    ZVProgram *vertexDefault;
    ZVProgram *fragmentDefault;
    // One entry per group of four environment parameters, so the index is the address divided by
    // four: address 8 is entry 2, and address 92 is entry 23, the last.
    GLenum trackedMatrix[ZV_MAX_TRACKED_MATRICES];
    GLenum trackedTransform[ZV_MAX_TRACKED_MATRICES];
    GLfloat fragmentEnvParams[ZV_MAX_PROGRAM_ENV_PARAMS][4];
    GLfloat vertexEnvParams[ZV_MAX_PROGRAM_ENV_PARAMS][4];
    // Because the table owns its records, the current-program pointers only borrow those of
    // nonzero names. Deleting a program must move a current pointer off it before the record is
    // freed.
    ZVHashTable *programTable;  // GLuint -> ZVProgram, owning its values
    // The name that goes with currentVertexProgram; a bind must change both together, as must
    // fragmentBinding and its pointer.
    GLuint vertexBinding;
    GLuint fragmentBinding;
    GLboolean vertexProgramEnabled;
    GLboolean fragmentProgramNVEnabled;
    GLboolean fragmentProgramARBEnabled;
    GLboolean vertexProgramPointSizeEnabled;
    GLboolean vertexProgramTwoSideEnabled;
    // Kept per context, so a request waits until a switch has this context as its target.
    GLboolean resyncPending;
};

static_assert(offsetof(ZVProgramState, currentVertexProgram) == 0);
// The four program pointers lead: four words at 32 bits, 32 bytes at 64.
static_assert(offsetof(ZVProgramState, trackedMatrix) == 4 * sizeof(void *));
// The two tracking arrays take 2 * 4 * 24 = 192 bytes, which puts the environment parameters at
// offset 208 with 32-bit pointers and 224 with 64-bit ones.
static_assert(offsetof(ZVProgramState, fragmentEnvParams) == 4 * sizeof(void *) + 2 * 4 * ZV_MAX_TRACKED_MATRICES);
// Each environment array is 256 rows of 16 bytes, 4096 in all, and the table pointer follows with
// no padding.
static_assert(offsetof(ZVProgramState, programTable) ==
              offsetof(ZVProgramState, vertexEnvParams) + 16 * ZV_MAX_PROGRAM_ENV_PARAMS);
#if UINTPTR_MAX == 0xffffffffu
static_assert(offsetof(ZVProgram, programText) == 12);
static_assert(offsetof(ZVProgram, localParams) == 32);
#else
// The wider pointers bring padding: arbSyntax at 8 is followed by seven unused bytes, and format
// at 32 by four, before namedParams at 40.
static_assert(offsetof(ZVProgram, programText) == 16);
static_assert(offsetof(ZVProgram, localParams) == 48);
#endif

struct ZVProgramBits {
    ZVbitvalue dirty;
    // Two enable bits serve the five enable flags of the state, so a set bit tells the kind of
    // program and not which flag changed.
    ZVbitvalue vertexEnableBit;
    ZVbitvalue fragmentEnableBit;
    ZVbitvalue vertexBindBit;
    ZVbitvalue fragmentBindBit;
    ZVbitvalue vertexEnvParameter[ZV_MAX_PROGRAM_ENV_PARAMS];
    ZVbitvalue fragmentEnvParameter[ZV_MAX_PROGRAM_ENV_PARAMS];
    ZVbitvalue vertexEnvParameters;
    ZVbitvalue fragmentEnvParameters;
    // Sized by 256 / 4 = 64 groups, more than the 24 entries of the tracking table, so an index
    // valid here may lie beyond trackedMatrix.
    ZVbitvalue trackMatrix[ZV_MAX_TRACK_MATRIX_BITS];
};

// Objects.
ZV_EXPORT void ZVAPIENTRY zvStateGenProgramsNV(GLsizei n, GLuint *ids);
ZV_EXPORT void ZVAPIENTRY zvStateGenProgramsARB(GLsizei n, GLuint *ids);
ZV_EXPORT void ZVAPIENTRY zvStateDeleteProgramsARB(GLsizei n, const GLuint *ids);
ZV_EXPORT GLboolean ZVAPIENTRY zvStateIsProgramARB(GLuint id);
ZV_EXPORT void ZVAPIENTRY zvStateBindProgramNV(GLenum target, GLuint id);
ZV_EXPORT void ZVAPIENTRY zvStateBindProgramARB(GLenum target, GLuint id);
ZV_EXPORT GLboolean ZVAPIENTRY zvStateAreProgramsResidentNV(GLsizei n, const GLuint *ids, GLboolean *residences);
ZV_EXPORT void ZVAPIENTRY zvStateRequestResidentProgramsNV(GLsizei n, const GLuint *ids);
ZV_EXPORT void ZVAPIENTRY zvStateExecuteProgramNV(GLenum target, GLuint id, const GLfloat *params);

// Text.
ZV_EXPORT void ZVAPIENTRY zvStateLoadProgramNV(GLenum target, GLuint id, GLsizei len, const GLubyte *text);
// Takes no id, unlike zvStateLoadProgramNV: the text goes to the program currently bound to the
// target, so the bind has to come first.
ZV_EXPORT void ZVAPIENTRY zvStateProgramStringARB(GLenum target, GLenum format, GLsizei len, const GLvoid *text);
ZV_EXPORT void ZVAPIENTRY zvStateGetProgramStringNV(GLuint id, GLenum pname, GLubyte *out);
ZV_EXPORT void ZVAPIENTRY zvStateGetProgramStringARB(GLenum target, GLenum pname, GLvoid *out);

// Queries.
ZV_EXPORT void ZVAPIENTRY zvStateGetProgramivNV(GLuint id, GLenum pname, GLint *out);
ZV_EXPORT void ZVAPIENTRY zvStateGetProgramivARB(GLenum target, GLenum pname, GLint *out);

// NV program parameters.
ZV_EXPORT void ZVAPIENTRY zvStateProgramParameter4fNV(GLenum target, GLuint index, GLfloat x, GLfloat y, GLfloat z,
                                                     GLfloat w);
// Parameters are stored as floats, so the double forms lose precision: 0.1 is kept as about
// 0.10000000149.
ZV_EXPORT void ZVAPIENTRY zvStateProgramParameter4dNV(GLenum target, GLuint index, GLdouble x, GLdouble y,
                                                     GLdouble z, GLdouble w);
ZV_EXPORT void ZVAPIENTRY zvStateProgramParameter4fvNV(GLenum target, GLuint index, const GLfloat *v);
ZV_EXPORT void ZVAPIENTRY zvStateProgramParameter4dvNV(GLenum target, GLuint index, const GLdouble *v);
// Sets num consecutive rows from index and reads 4 * num values from v. The last row is index +
// num - 1, so with index 254 at most two rows fit in the 256.
ZV_EXPORT void ZVAPIENTRY zvStateProgramParameters4fvNV(GLenum target, GLuint index, GLsizei num, const GLfloat *v);
ZV_EXPORT void ZVAPIENTRY zvStateProgramParameters4dvNV(GLenum target, GLuint index, GLsizei num, const GLdouble *v);
ZV_EXPORT void ZVAPIENTRY zvStateGetProgramParameterfvNV(GLenum target, GLuint index, GLenum pname, GLfloat *out);
ZV_EXPORT void ZVAPIENTRY zvStateGetProgramParameterdvNV(GLenum target, GLuint index, GLenum pname, GLdouble *out);

// Environment parameters.
ZV_EXPORT void ZVAPIENTRY zvStateProgramEnvParameter4fARB(GLenum target, GLuint index, GLfloat x, GLfloat y,
                                                         GLfloat z, GLfloat w);
ZV_EXPORT void ZVAPIENTRY zvStateProgramEnvParameter4dARB(GLenum target, GLuint index, GLdouble x, GLdouble y,
                                                         GLdouble z, GLdouble w);
ZV_EXPORT void ZVAPIENTRY zvStateProgramEnvParameter4fvARB(GLenum target, GLuint index, const GLfloat *v);
ZV_EXPORT void ZVAPIENTRY zvStateProgramEnvParameter4dvARB(GLenum target, GLuint index, const GLdouble *v);
ZV_EXPORT void ZVAPIENTRY zvStateGetProgramEnvParameterfvARB(GLenum target, GLuint index, GLfloat *out);
ZV_EXPORT void ZVAPIENTRY zvStateGetProgramEnvParameterdvARB(GLenum target, GLuint index, GLdouble *out);

// Local parameters.
ZV_EXPORT void ZVAPIENTRY zvStateProgramLocalParameter4fARB(GLenum target, GLuint index, GLfloat x, GLfloat y,
                                                           GLfloat z, GLfloat w);
ZV_EXPORT void ZVAPIENTRY zvStateProgramLocalParameter4dARB(GLenum target, GLuint index, GLdouble x, GLdouble y,
                                                           GLdouble z, GLdouble w);
// Local parameters belong to the current program of the target, so a later bind brings another
// program's values into use.
ZV_EXPORT void ZVAPIENTRY zvStateProgramLocalParameter4fvARB(GLenum target, GLuint index, const GLfloat *v);
ZV_EXPORT void ZVAPIENTRY zvStateProgramLocalParameter4dvARB(GLenum target, GLuint index, const GLdouble *v);
ZV_EXPORT void ZVAPIENTRY zvStateGetProgramLocalParameterfvARB(GLenum target, GLuint index, GLfloat *out);
ZV_EXPORT void ZVAPIENTRY zvStateGetProgramLocalParameterdvARB(GLenum target, GLuint index, GLdouble *out);

// Named parameters.
ZV_EXPORT void ZVAPIENTRY zvStateProgramNamedParameter4fNV(GLuint id, GLsizei len, const GLubyte *name, GLfloat x,
                                                          GLfloat y, GLfloat z, GLfloat w);
ZV_EXPORT void ZVAPIENTRY zvStateProgramNamedParameter4dNV(GLuint id, GLsizei len, const GLubyte *name, GLdouble x,
                                                          GLdouble y, GLdouble z, GLdouble w);
// Addresses the program by id, so it need not be bound; len gives the length of name, which needs
// no terminator.
ZV_EXPORT void ZVAPIENTRY zvStateProgramNamedParameter4fvNV(GLuint id, GLsizei len, const GLubyte *name,
                                                           const GLfloat *v);
ZV_EXPORT void ZVAPIENTRY zvStateProgramNamedParameter4dvNV(GLuint id, GLsizei len, const GLubyte *name,
                                                           const GLdouble *v);
ZV_EXPORT void ZVAPIENTRY zvStateGetProgramNamedParameterfvNV(GLuint id, GLsizei len, const GLubyte *name,
                                                             GLfloat *out);
ZV_EXPORT void ZVAPIENTRY zvStateGetProgramNamedParameterdvNV(GLuint id, GLsizei len, const GLubyte *name,
                                                             GLdouble *out);

// Matrix tracking.
ZV_EXPORT void ZVAPIENTRY zvStateTrackMatrixNV(GLenum target, GLuint address, GLenum matrix, GLenum transform);
ZV_EXPORT void ZVAPIENTRY zvStateGetTrackMatrixivNV(GLenum target, GLuint address, GLenum pname, GLint *out);

// Generic attribute queries (the array enables are the client group's).
ZV_EXPORT void ZVAPIENTRY zvStateGetVertexAttribfvNV(GLuint index, GLenum pname, GLfloat *out);
ZV_EXPORT void ZVAPIENTRY zvStateGetVertexAttribivNV(GLuint index, GLenum pname, GLint *out);
ZV_EXPORT void ZVAPIENTRY zvStateGetVertexAttribdvNV(GLuint index, GLenum pname, GLdouble *out);
ZV_EXPORT void ZVAPIENTRY zvStateGetVertexAttribfvARB(GLuint index, GLenum pname, GLfloat *out);
ZV_EXPORT void ZVAPIENTRY zvStateGetVertexAttribivARB(GLuint index, GLenum pname, GLint *out);
ZV_EXPORT void ZVAPIENTRY zvStateGetVertexAttribdvARB(GLuint index, GLenum pname, GLdouble *out);

// Lifecycle.
ZV_EXPORT void zvStateProgramInit(ZVContext *ctx);
// A default program still shared with other contexts is not this context's to free; its own copy
// and the table's programs are.
ZV_EXPORT void zvStateProgramDestroy(ZVContext *ctx);
ZV_EXPORT void zvStateProgramDiff(ZVProgramBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                                  ZVContext *toCtx);
ZV_EXPORT void zvStateProgramSwitch(ZVProgramBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                                    ZVContext *toCtx);
// Takes a single context and no bit record, unlike the diff above, which compares two contexts.
ZV_EXPORT void zvStateDiffAllPrograms(ZVContext *ctx);
// The switch's step that honours a pending resync of the target.
void zvStateProgramResync(ZVContext *fromCtx, ZVContext *toCtx);
