// The program group: assembly-language vertex and fragment programs. Text
// is kept and forwarded byte for byte, never parsed, so the resource
// counters of a program stay 0.
#include "state/zv_diff_members.h"

#include <algorithm>
#include <type_traits>

// Handed to the ZV_CHECK and ZV_CHECK_TEXT calls below as the name of the source they stand in.
#define ZV_SOURCE_FILE "state_tracker/state_program"

namespace {

// The Begin/End test of the entry points: records the error and says
// whether the call must stop.
bool insideBeginEnd(const ZVContext *g, const char *message)
{
    if (!g->current.insideBeginEnd)
        return false;
    // The message goes through "%s" instead of being the format itself, so a percent sign in it
    // would be printed and not read as a conversion.
    ZV_STATE_ERROR(GL_INVALID_OPERATION, "%s", message);
    return true;
}

// The limits as bounds of the arrays that hold what they count.
GLuint vertexEnvLimit(const ZVContext *g)
{
    // The clamp runs on the signed value before the cast. A limit of -1 becomes 0 and refuses
    // every index, where casting first would give 4294967295; a limit above the array size is cut
    // to the array size.
    return static_cast<GLuint>(std::clamp(g->limits.maxVertexProgramEnvParams, 0, ZV_MAX_PROGRAM_ENV_PARAMS));
}

GLuint fragmentEnvLimit(const ZVContext *g)
{
    return static_cast<GLuint>(std::clamp(g->limits.maxFragmentProgramEnvParams, 0, ZV_MAX_PROGRAM_ENV_PARAMS));
}

GLuint vertexLocalLimit(const ZVContext *g)
{
    return static_cast<GLuint>(
        std::clamp(g->limits.maxVertexProgramLocalParams, 0, ZV_MAX_PROGRAM_LOCAL_PARAMS));
}

GLuint fragmentLocalLimit(const ZVContext *g)
{
    return static_cast<GLuint>(
        std::clamp(g->limits.maxFragmentProgramLocalParams, 0, ZV_MAX_PROGRAM_LOCAL_PARAMS));
}

// Tracking entries: one per four environment parameters, as many as the
// table holds.
GLuint trackedLimit(const ZVContext *g)
{
    // With an environment limit of 96 the first operand is 24, so entries 0 to 23 are in use if
    // the table holds that many. The division drops a remainder: a limit of 98 also gives 24,
    // because an entry needs four whole vectors.
    return std::min<GLuint>(vertexEnvLimit(g) / 4, ZV_MAX_TRACKED_MATRICES);
}

// Takes the values one by one, so callers holding doubles can narrow them to float in the argument
// list.
void set4(GLfloat *dst, GLfloat x, GLfloat y, GLfloat z, GLfloat w)
{
    dst[0] = x, dst[1] = y, dst[2] = z, dst[3] = w;
}

void copy4(GLfloat *dst, const GLfloat *src)
{
    for (int i = 0; i < 4; i++)
        dst[i] = src[i];
}

// The widening is exact, since a double represents each float value, so a double getter answers
// the same number as its float twin.
void widen4(GLdouble *dst, const GLfloat *src)
{
    for (int i = 0; i < 4; i++)
        dst[i] = src[i];
}

// Gives null for a name without a program. The records belong to the table; the pointer is good
// until the name is deleted or the context is destroyed.
ZVProgram *findProgram(const ZVContext *g, GLuint id)
{
    return static_cast<ZVProgram *>(zvHashtableSearch(g->program.programTable, id));
}

void freeNamedParams(ZVNamedParam *p)
{
    while (p) {
        // The successor is read before the entry is freed, because the link lives inside the block
        // being released.
        ZVNamedParam *next = p->next;
        zvFree(p->name);
        zvFree(p);
        p = next;
    }
}

// Takes a void pointer so that it can serve as the hash table's free callback as well as being
// called directly for a context's own defaults. It releases the text and the named parameters
// before the record that points to them. It must not be given a shared default, which was never
// allocated.
void freeProgram(void *data)
{
    ZVProgram *prog = static_cast<ZVProgram *>(data);
    if (!prog)
        return;
    zvFree(prog->programText);
    freeNamedParams(prog->namedParams);
    zvFree(prog);
}

// The record comes from a zeroing allocation, so its text is null, its length and counters are 0,
// its parameters are 0, its change bits are clear and its syntax flag starts as NV. It is not
// entered in the table here; getOrCreate does that for named programs, and writable installs it as
// a default.
ZVProgram *newProgram(GLenum target, GLuint id)
{
    ZVProgram *prog = static_cast<ZVProgram *>(zvCalloc(sizeof(ZVProgram)));
    if (!prog)
        return nullptr;
    prog->target = target;
    prog->id = id;
    prog->format = GL_PROGRAM_FORMAT_ASCII_ARB;
    prog->resident = GL_TRUE;
    return prog;
}

// The default programs of a context that has not changed them: records
// shared by every such context and never written. A context makes its own
// default program of a kind at the first call that would change it (a text,
// a local parameter, a bind of name 0 in the other syntax, a diff copying
// into it); until then its default and current pointers name these.
constexpr ZVProgram sharedDefault(GLenum target)
{
    // Value-initialised, so the name is 0, there is no text, the parameters are zero and the
    // syntax flag is false. The fields set afterwards match those newProgram sets, so a context
    // that swaps the shared record for its own sees the same values.
    ZVProgram prog{};
    prog.target = target;
    prog.format = GL_PROGRAM_FORMAT_ASCII_ARB;
    prog.resident = GL_TRUE;
    return prog;
}

constexpr ZVProgram kSharedVertexDefault = sharedDefault(GL_VERTEX_PROGRAM_ARB);
constexpr ZVProgram kSharedFragmentDefault = sharedDefault(GL_FRAGMENT_PROGRAM_ARB);

// Compares addresses, not contents: a context's own default may hold the same values and still
// counts as its own, which may be written and must be freed.
bool isShared(const ZVProgram *prog)
{
    return prog == &kSharedVertexDefault || prog == &kSharedFragmentDefault;
}

// The program to write into: prog itself, or for a shared default the
// context's own default of that kind, made now and put in its place as the
// default and, when it is current, as the current program. Null when it
// cannot be made.
ZVProgram *writable(ZVContext *g, ZVProgram *prog)
{
    // Null is passed through, so callers can combine this call with their own null check. A named
    // program or an own default comes back unchanged, which makes repeated calls cheap and
    // harmless.
    if (!prog || !isShared(prog))
        return prog;
    ZVProgramState *p = &g->program;
    // Decided by address and not by target, so the kind of default replaced is the kind the
    // pointer came from.
    const bool vertex = prog == &kSharedVertexDefault;
    ZVProgram *own = newProgram(prog->target, 0);
    if (!own)
        return nullptr;
    (vertex ? p->vertexDefault : p->fragmentDefault) = own;
    // A reference to the pointer itself, so the assignment below changes the context's state. If
    // the current pointer kept naming the shared record, later writes would go into the new
    // default while reads of the current program still saw the old one. Callers must likewise go
    // on with the returned pointer and not with the one they passed in.
    ZVProgram *&current = vertex ? p->currentVertexProgram : p->currentFragmentProgram;
    if (current == prog)
        current = own;
    return own;
}

// The program of a name, made on first use; name 0 is never in the table.
ZVProgram *getOrCreate(ZVContext *g, GLenum target, GLuint id)
{
    // An existing program is returned whatever its target is; the target argument matters only for
    // a new one. Callers therefore compare targets themselves, bindProgram after this call and the
    // NV load before it.
    if (ZVProgram *prog = id ? findProgram(g, id) : nullptr)
        return prog;
    ZVProgram *prog = newProgram(target, id);
    // The program is entered in the table only once it exists, so a failed allocation leaves the
    // name unused and the caller sees null.
    if (prog && id)
        zvHashtableAdd(g->program.programTable, id, prog);
    return prog;
}

// The length is compared before the bytes, so a name of 2 bytes does not match a longer one that
// begins with them, and no terminating zero is needed. Callers must have refused a negative
// length, since the cast would turn it into a huge count.
ZVNamedParam *findNamed(const ZVProgram *prog, GLsizei len, const GLubyte *name)
{
    for (ZVNamedParam *p = prog->namedParams; p; p = p->next)
        if (p->nameLength == len && zvMemcmp(p->name, name, static_cast<size_t>(len)) == 0)
            return p;
    return nullptr;
}

// The entry of a name, pushed at the head of the list when new; null when
// it cannot be made.
ZVNamedParam *findOrAddNamed(ZVProgram *prog, GLsizei len, const GLubyte *name)
{
    if (len < 0)
        return nullptr;
    // A name already in the list keeps its entry, so setting it again overwrites the value and the
    // list holds one entry per name.
    if (ZVNamedParam *p = findNamed(prog, len, name))
        return p;
    ZVNamedParam *p = static_cast<ZVNamedParam *>(zvCalloc(sizeof(ZVNamedParam)));
    GLubyte *copy = static_cast<GLubyte *>(zvAlloc(static_cast<size_t>(len)));
    // Both allocations are tested together before the list is touched. If either fails, both are
    // released and the program's list stays as it was.
    if (!p || !copy) {
        zvFree(p);
        zvFree(copy);
        return nullptr;
    }
    // The name is copied because the caller's buffer need not outlive the call. The copy has no
    // terminating zero; its length is kept beside it and is sent along with it.
    zvMemcpy(copy, name, static_cast<size_t>(len));
    p->name = copy;
    p->nameLength = len;
    p->next = prog->namedParams;
    prog->namedParams = p;
    return p;
}

// Program text: the header must be whole within the text's length.
bool hasHeader(const GLubyte *text, GLsizei len, const char *const *headers, size_t count)
{
    // The length test comes first, so a text shorter than a header is never compared past its end:
    // "!!VP1.0" is 7 bytes, so a text of 5 bytes fails without a read. Callers must refuse a
    // negative length beforehand, because the cast to size_t would make it pass the test.
    for (size_t i = 0; i < count; i++) {
        const size_t n = zvStrlen(headers[i]);
        if (static_cast<size_t>(len) >= n && zvMemcmp(text, headers[i], n) == 0)
            return true;
    }
    return false;
}

// Headers the NV load accepts. The match is on the leading bytes alone; whatever follows is
// forwarded unexamined, and the header is not compared with the target of the load.
const char *const kNVHeaders[] = {"!!FP1.0", "!!FCP1.0", "!!VP1.0", "!!VP1.1", "!!VP2.0", "!!VSP1.0"};
// Headers the ARB call accepts. As with the NV list, one list serves both the vertex and the
// fragment target.
const char *const kARBHeaders[] = {"!!ARBvp1.0", "!!ARBfp1.0"};

// Replaces a program's text with a copy of len bytes; false when the copy
// cannot be made. A zero byte follows the copy, outside its length: an
// implementation that measures the forwarded text with strlen (as Mesa's
// ProgramStringARB does) stops there instead of reading past the block.
bool storeText(ZVContext *g, ZVProgram *prog, GLsizei len, const GLubyte *text)
{
    // The length is widened before 1 is added, so the sum is not computed in the signed type,
    // where the largest length would overflow.
    GLubyte *copy = static_cast<GLubyte *>(zvAlloc(static_cast<size_t>(len) + 1));
    if (!copy)
        return false;
    zvMemcpy(copy, text, static_cast<size_t>(len));
    copy[len] = 0;
    // The old text is released only after the copy has succeeded, so a failed allocation leaves
    // the program with its previous text and length. The same order also keeps the source readable
    // should it be the program's own old text.
    zvFree(prog->programText);
    prog->programText = copy;
    prog->textLength = len;
    // Marks the text as changed on the program and the group as changed on the context's behalf.
    // The diff looks at the text bit of the target's current program, so the text of a program
    // that is not current waits there until it is bound.
    zvStateMark(prog->textBit, stateBits->program.dirty, g);
    return true;
}

// The bind of either syntax.
void bindProgram(GLenum target, GLuint id, GLenum vertexTarget, GLenum fragmentTarget, GLboolean arb)
{
    // Declares g as the current context and leaves the function when there is none, so the entry
    // points below can use g without testing it.
    ZV_GET_CURRENT_OR_RETURN(g);
    if (insideBeginEnd(g, "glBindProgram called in Begin/End"))
        return;
    ZVProgramState *p = &g->program;
    ZVProgram *prog;
    if (id != 0) {
        prog = getOrCreate(g, target, id);
    } else if (target == vertexTarget) {
        // Name 0 has no table entry and means the context's default of the kind, which may still
        // be the shared record.
        prog = p->vertexDefault;
    } else if (target == fragmentTarget) {
        prog = p->fragmentDefault;
    } else {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glBindProgram(bad target)");
        return;
    }
    if (!prog) {
        ZV_STATE_ERROR(GL_OUT_OF_MEMORY, "glBindProgram");
        return;
    }
    // Catches a name that already belongs to the other kind: if name 5 was made as a vertex
    // program, binding it to a fragment target ends here with the previous binding untouched,
    // because nothing has been assigned yet.
    if (prog->target != target) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glBindProgram target mismatch");
        return;
    }
    // The syntax flag is written only when it changes, so that a bind of
    // name 0 in the syntax of the shared default leaves it shared.
    if (prog->arbSyntax != arb) {
        if (!(prog = writable(g, prog))) {
            ZV_STATE_ERROR(GL_OUT_OF_MEMORY, "glBindProgram");
            return;
        }
        prog->arbSyntax = arb;
    }
    // The name and the pointer are changed together, since the diff reads both: it compares the
    // bound name with the target program's id and works on the record through the pointer. The
    // bind is marked even when the same program is bound again; the diff then finds the names
    // equal and sends nothing.
    if (target == vertexTarget) {
        p->vertexBinding = id;
        p->currentVertexProgram = prog;
        zvStateMark(stateBits->program.vertexBindBit, stateBits->program.dirty, g);
    } else if (target == fragmentTarget) {
        p->fragmentBinding = id;
        p->currentFragmentProgram = prog;
        zvStateMark(stateBits->program.fragmentBindBit, stateBits->program.dirty, g);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Lifecycle.

void zvStateProgramInit(ZVContext *ctx)
{
    // The context's limits must be set before this runs, because they decide how many tracking
    // entries and vertex environment parameters are initialised.
    ZVProgramState *p = &ctx->program;
    p->programTable = zvAllocHashtable();
    // The const is cast away only so that the state can hold one pointer type for both shared and
    // own programs. The objects stay constant, so code that is about to change a default must go
    // through writable first.
    p->vertexDefault = const_cast<ZVProgram *>(&kSharedVertexDefault);
    p->fragmentDefault = const_cast<ZVProgram *>(&kSharedFragmentDefault);
    p->currentVertexProgram = p->vertexDefault;
    p->currentFragmentProgram = p->fragmentDefault;
    p->vertexBinding = 0;
    p->fragmentBinding = 0;
    for (GLuint i = 0; i < trackedLimit(ctx); i++) {
        // No matrix is tracked at the start. The transform still gets a valid value, so that a
        // query or a sent tracking call has a pair of legal enums.
        p->trackedMatrix[i] = GL_NONE;
        p->trackedTransform[i] = GL_IDENTITY_NV;
    }
    for (GLuint i = 0; i < vertexEnvLimit(ctx); i++)
        set4(p->vertexEnvParams[i], 0, 0, 0, 0);
    // Clears the whole fragment array, not just the part below the context's limit.
    for (GLuint i = 0; i < ZV_MAX_PROGRAM_ENV_PARAMS; i++)
        set4(p->fragmentEnvParams[i], 0, 0, 0, 0);
    p->vertexProgramEnabled = GL_FALSE;
    p->fragmentProgramNVEnabled = GL_FALSE;
    p->fragmentProgramARBEnabled = GL_FALSE;
    p->vertexProgramPointSizeEnabled = GL_FALSE;
    p->vertexProgramTwoSideEnabled = GL_FALSE;
    p->resyncPending = GL_FALSE;
    // Adds this context's bit to the group's dirty word, so the group counts as changed for the
    // new context.
    zvBitsOr(stateBits->program.dirty, ctx->bitId);
}

void zvStateProgramDestroy(ZVContext *ctx)
{
    ZVProgramState *p = &ctx->program;
    // Named programs are freed through the table. The defaults are never in it, so they are
    // handled separately below and nothing is freed twice.
    if (p->programTable)
        zvFreeHashtable(p->programTable, freeProgram);
    p->programTable = nullptr;
    // A default that was never replaced is the shared constant, which other contexts may still
    // point to, so only an own default is released. A null default passes through freeProgram
    // without effect, so a second call on the same context frees nothing again.
    for (ZVProgram *prog : {p->vertexDefault, p->fragmentDefault})
        if (!isShared(prog))
            freeProgram(prog);
    p->vertexDefault = p->fragmentDefault = nullptr;
    // The current pointers owned nothing: they named a table entry or a default, and both kinds
    // are gone by now.
    p->currentVertexProgram = p->currentFragmentProgram = nullptr;
}

// ---------------------------------------------------------------------------
// Objects.

void ZVAPIENTRY zvStateGenProgramsNV(GLsizei n, GLuint *ids)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    // Names and programs are separate: this call makes no program record of its own. A record
    // appears when a name is first bound or loaded, in getOrCreate.
    zvStateGenNames(g->program.programTable, n, ids);
}

void ZVAPIENTRY zvStateGenProgramsARB(GLsizei n, GLuint *ids)
{
    zvStateGenProgramsNV(n, ids);
}

// Handles the names one by one, taking a program out of the current slots before its record is
// freed. A repeated name finds no program the second time and so matches neither current pointer.
void ZVAPIENTRY zvStateDeleteProgramsARB(GLsizei n, const GLuint *ids)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (insideBeginEnd(g, "glDeleteProgramsNV called in Begin/End"))
        return;
    if (n < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glDeleteProgramsNV(n)");
        return;
    }
    ZVProgramState *p = &g->program;
    for (GLsizei i = 0; i < n; i++) {
        // Name 0 stands for the defaults, which a program cannot delete; it is skipped without an
        // error.
        if (ids[i] == 0)
            continue;
        // A bound program deleted leaves name 0 bound, as in GL.
        ZVProgram *prog = findProgram(g, ids[i]);
        // The current pointer must move to the default before the delete below, which frees the
        // record; otherwise it would point to released memory. Binding and bind bit change with
        // it, so the next diff sends the bind of name 0. A name without a program gives null,
        // which equals neither pointer of a live context.
        if (prog == p->currentVertexProgram) {
            p->currentVertexProgram = p->vertexDefault;
            p->vertexBinding = 0;
            zvStateMark(stateBits->program.vertexBindBit, stateBits->program.dirty, g);
        } else if (prog == p->currentFragmentProgram) {
            p->currentFragmentProgram = p->fragmentDefault;
            p->fragmentBinding = 0;
            zvStateMark(stateBits->program.fragmentBindBit, stateBits->program.dirty, g);
        }
        zvHashtableDelete(p->programTable, ids[i], freeProgram);
    }
}

GLboolean ZVAPIENTRY zvStateIsProgramARB(GLuint id)
{
    ZV_GET_CURRENT_OR_RETURN(g, GL_FALSE);
    if (insideBeginEnd(g, "glIsProgram called in Begin/End"))
        return GL_FALSE;
    // Name 0 is answered with an error and not merely with false; an unused nonzero name gives
    // false and no error.
    if (id == 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glIsProgram(id==0)");
        return GL_FALSE;
    }
    return findProgram(g, id) ? GL_TRUE : GL_FALSE;
}

void ZVAPIENTRY zvStateBindProgramNV(GLenum target, GLuint id)
{
    // GL_VERTEX_PROGRAM_NV and GL_VERTEX_PROGRAM_ARB are the same value, so vertex programs bound
    // by either call share names and target. The two fragment targets differ, so a fragment
    // program made under one is refused under the other.
    bindProgram(target, id, GL_VERTEX_PROGRAM_NV, GL_FRAGMENT_PROGRAM_NV, GL_FALSE);
}

void ZVAPIENTRY zvStateBindProgramARB(GLenum target, GLuint id)
{
    bindProgram(target, id, GL_VERTEX_PROGRAM_ARB, GL_FRAGMENT_PROGRAM_ARB, GL_TRUE);
}

// Every id is checked before anything is written: the result array is
// written only when all name programs and some program is not resident.
GLboolean ZVAPIENTRY zvStateAreProgramsResidentNV(GLsizei n, const GLuint *ids, GLboolean *residences)
{
    ZV_GET_CURRENT_OR_RETURN(g, GL_FALSE);
    if (n < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glAreProgramsResidentNV(n)");
        return GL_FALSE;
    }
    bool allResident = true;
    for (GLsizei i = 0; i < n; i++) {
        // Name 0 is turned into null without a search, so it is refused in the same way as an
        // unknown name.
        const ZVProgram *prog = ids[i] ? findProgram(g, ids[i]) : nullptr;
        if (!prog) {
            ZV_STATE_ERROR(GL_INVALID_VALUE, "glAreProgramsResidentNV(id)");
            return GL_FALSE;
        }
        allResident = allResident && prog->resident;
    }
    // When everything is resident the answer is true and the array is left alone, so a caller must
    // look at it only after a false answer without an error. A count of 0 also ends here.
    if (allResident)
        return GL_TRUE;
    // The first loop has shown that each name has a program, so the search result can be
    // dereferenced without a test.
    for (GLsizei i = 0; i < n; i++)
        residences[i] = findProgram(g, ids[i])->resident;
    return GL_FALSE;
}

void ZVAPIENTRY zvStateRequestResidentProgramsNV(GLsizei n, const GLuint *ids)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (insideBeginEnd(g, "glRequestResidentProgramsNV called in Begin/End"))
        return;
    if (n < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glRequestResidentProgramsNV(n<0)");
        return;
    }
    // Unknown names are passed over without an error. New programs start out resident already, and
    // no change bit is set, because the diff does not send residency.
    for (GLsizei i = 0; i < n; i++)
        if (ZVProgram *prog = findProgram(g, ids[i]))
            prog->resident = GL_TRUE;
}

void ZVAPIENTRY zvStateExecuteProgramNV(GLenum target, GLuint id, const GLfloat *params)
{
    (void)target, (void)id, (void)params;
}

// ---------------------------------------------------------------------------
// Text.

void ZVAPIENTRY zvStateLoadProgramNV(GLenum target, GLuint id, GLsizei len, const GLubyte *text)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (insideBeginEnd(g, "glLoadProgramNV called in Begin/End"))
        return;
    if (id == 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glLoadProgramNV(id==0)");
        return;
    }
    // The text is checked before a new program is made for it, so that a
    // refused load leaves no program behind.
    ZVProgram *prog = findProgram(g, id);
    // A program that exists must be of the same kind, since a load replaces the text but never the
    // target. Checked before the text, so this error wins when both are wrong.
    if (prog && prog->target != target) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glLoadProgramNV(target)");
        return;
    }
    // The negative length is refused first, because hasHeader casts the length to an unsigned
    // type.
    if (len < 0 || !hasHeader(text, len, kNVHeaders, std::size(kNVHeaders))) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glLoadProgramNV");
        // The length is passed as the precision because the text need not end in a zero byte. It
        // is raised to 0 because printf treats a negative precision as if none were given and
        // would then read on to the next zero byte.
        zvDebug("program = (%.*s)\n", std::max(len, 0), reinterpret_cast<const char *>(text));
        return;
    }
    if (!prog)
        prog = getOrCreate(g, target, id);
    // The short-circuit matters: storeText is reached only with a program in hand. Both kinds of
    // failure are an allocation that did not succeed, so they share one error.
    if (!prog || !storeText(g, prog, len, text)) {
        ZV_STATE_ERROR(GL_OUT_OF_MEMORY, "glLoadProgramNV");
        return;
    }
    // Set only after the text is stored, so the flag changes together with the text. The full
    // resend uses it to choose between the NV load and the ARB string call.
    prog->arbSyntax = GL_FALSE;
}

void ZVAPIENTRY zvStateProgramStringARB(GLenum target, GLenum format, GLsizei len, const GLvoid *text)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (insideBeginEnd(g, "glProgramStringARB called in Begin/End"))
        return;
    if (format != GL_PROGRAM_FORMAT_ASCII_ARB) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glProgramStringARB(format)");
        return;
    }
    ZVProgram *prog;
    // The target counts only if the context reports the matching extension; a known target without
    // its extension gets the same error as an unknown one.
    if (target == GL_FRAGMENT_PROGRAM_ARB && g->extensions.ARB_fragment_program) {
        prog = g->program.currentFragmentProgram;
    } else if (target == GL_VERTEX_PROGRAM_ARB && g->extensions.ARB_vertex_program) {
        prog = g->program.currentVertexProgram;
    } else {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glProgramStringARB(target)");
        return;
    }
    if (!ZV_CHECK(prog, ZV_SOURCE_FILE))
        return;
    const GLubyte *bytes = static_cast<const GLubyte *>(text);
    // Done before writable is called, so a refused text does not make a context give up the shared
    // default.
    if (len < 0 || !hasHeader(bytes, len, kARBHeaders, std::size(kARBHeaders))) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glProgramStringARB");
        return;
    }
    // The program is replaced by the writable one before the text goes in. With name 0 bound this
    // can be the call that gives the context its own default, and from then on it is prog that
    // must be used, not the pointer read above.
    if (!(prog = writable(g, prog)) || !storeText(g, prog, len, bytes)) {
        ZV_STATE_ERROR(GL_OUT_OF_MEMORY, "glProgramStringARB");
        return;
    }
    prog->format = GL_PROGRAM_FORMAT_ASCII_ARB;
    prog->arbSyntax = GL_TRUE;
}

void ZVAPIENTRY zvStateGetProgramStringNV(GLuint id, GLenum pname, GLubyte *out)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (pname != GL_PROGRAM_STRING_NV) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetProgramStringNV(pname)");
        return;
    }
    if (insideBeginEnd(g, "glGetProgramStringNV called in Begin/End"))
        return;
    const ZVProgram *prog = id ? findProgram(g, id) : nullptr;
    if (!prog) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glGetProgramStringNV(bad id)");
        return;
    }
    // Copies exactly the stored length and no terminating zero, so the caller sizes the buffer
    // from the program length query. A program without text has length 0 and leaves the buffer
    // untouched.
    if (prog->textLength > 0)
        zvMemcpy(out, prog->programText, static_cast<size_t>(prog->textLength));
}

void ZVAPIENTRY zvStateGetProgramStringARB(GLenum target, GLenum pname, GLvoid *out)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    // The ARB call names a target where the NV one names a program, so it reads whatever is
    // current, a default included. Reading never makes a shared default an own one.
    const ZVProgram *prog;
    if (target == GL_VERTEX_PROGRAM_ARB) {
        prog = g->program.currentVertexProgram;
    } else if (target == GL_FRAGMENT_PROGRAM_ARB) {
        prog = g->program.currentFragmentProgram;
    } else {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetProgramStringNV(target)");
        return;
    }
    if (pname != GL_PROGRAM_STRING_ARB) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetProgramStringNV(pname)");
        return;
    }
    if (insideBeginEnd(g, "glGetProgramStringNV called in Begin/End") || !ZV_CHECK(prog, ZV_SOURCE_FILE))
        return;
    if (prog->textLength > 0)
        zvMemcpy(out, prog->programText, static_cast<size_t>(prog->textLength));
}

// ---------------------------------------------------------------------------
// Queries.

void ZVAPIENTRY zvStateGetProgramivNV(GLuint id, GLenum pname, GLint *out)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (insideBeginEnd(g, "glGetProgramivNV called in Begin/End"))
        return;
    // The NV query needs a real program: name 0 and unknown names are both refused, so the
    // defaults cannot be queried this way.
    const ZVProgram *prog = id ? findProgram(g, id) : nullptr;
    if (!prog) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glGetProgramivNV(bad id)");
        return;
    }
    switch (pname) {
    case GL_PROGRAM_LENGTH_NV:
        *out = prog->textLength;
        return;
    case GL_PROGRAM_TARGET_NV:
        *out = static_cast<GLint>(prog->target);
        return;
    case GL_PROGRAM_RESIDENT_NV:
        *out = prog->resident;
        return;
    default:
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetProgramivNV(pname)");
    }
}

namespace {

// One row of the ARB program query: a counter of the program, or a limit
// of the target (fragment and vertex), a pname and its native twin.
struct ProgramIvRow {
    GLenum pname;
    GLenum nativePname;  // 0 when the row has none
    // Set in the rows that describe the program; null in the limit rows. The query tests this
    // member to tell the two sorts of row apart, so a limit row must leave it null.
    GLint ZVProgram::*counter;
    // Used when counter is null; a limit row must then fill both limit members, since the target
    // alone decides which one is read.
    GLint ZVLimitsState::*fragmentLimit;
    GLint ZVLimitsState::*vertexLimit;
    // True for rows that a vertex target must be refused. Their limit rows repeat the fragment
    // member in the vertex column, though that column is not reached for them.
    bool fragmentOnly;
};

// A native pname is answered from the same member as its plain twin, so the two always agree. To
// add a query, add a row: either a counter with null limits, or a null counter with both limits.
constexpr ProgramIvRow kProgramIvRows[] = {
    {GL_PROGRAM_LENGTH_ARB, 0, &ZVProgram::textLength, nullptr, nullptr, false},
    {GL_PROGRAM_INSTRUCTIONS_ARB, GL_PROGRAM_NATIVE_INSTRUCTIONS_ARB, &ZVProgram::instructionCount, nullptr,
     nullptr, false},
    {GL_PROGRAM_TEMPORARIES_ARB, GL_PROGRAM_NATIVE_TEMPORARIES_ARB, &ZVProgram::temporaryCount, nullptr, nullptr,
     false},
    {GL_PROGRAM_PARAMETERS_ARB, GL_PROGRAM_NATIVE_PARAMETERS_ARB, &ZVProgram::parameterCount, nullptr, nullptr,
     false},
    {GL_PROGRAM_ATTRIBS_ARB, GL_PROGRAM_NATIVE_ATTRIBS_ARB, &ZVProgram::attributeCount, nullptr, nullptr, false},
    {GL_PROGRAM_ADDRESS_REGISTERS_ARB, GL_PROGRAM_NATIVE_ADDRESS_REGISTERS_ARB, &ZVProgram::addressRegCount,
     nullptr, nullptr, false},
    {GL_MAX_PROGRAM_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB, nullptr,
     &ZVLimitsState::maxFragmentProgramInstructions, &ZVLimitsState::maxVertexProgramInstructions, false},
    {GL_MAX_PROGRAM_TEMPORARIES_ARB, GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB, nullptr,
     &ZVLimitsState::maxFragmentProgramTemps, &ZVLimitsState::maxVertexProgramTemps, false},
    {GL_MAX_PROGRAM_PARAMETERS_ARB, GL_MAX_PROGRAM_NATIVE_PARAMETERS_ARB, nullptr,
     &ZVLimitsState::maxFragmentProgramLocalParams, &ZVLimitsState::maxVertexProgramLocalParams, false},
    {GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB, 0, nullptr, &ZVLimitsState::maxFragmentProgramLocalParams,
     &ZVLimitsState::maxVertexProgramLocalParams, false},
    {GL_MAX_PROGRAM_ATTRIBS_ARB, GL_MAX_PROGRAM_NATIVE_ATTRIBS_ARB, nullptr,
     &ZVLimitsState::maxFragmentProgramAttribs, &ZVLimitsState::maxVertexProgramAttribs, false},
    {GL_MAX_PROGRAM_ADDRESS_REGISTERS_ARB, GL_MAX_PROGRAM_NATIVE_ADDRESS_REGISTERS_ARB, nullptr,
     &ZVLimitsState::maxFragmentProgramAddressRegs, &ZVLimitsState::maxVertexProgramAddressRegs, false},
    {GL_MAX_PROGRAM_ENV_PARAMETERS_ARB, 0, nullptr, &ZVLimitsState::maxFragmentProgramEnvParams,
     &ZVLimitsState::maxVertexProgramEnvParams, false},
    {GL_PROGRAM_ALU_INSTRUCTIONS_ARB, GL_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB, &ZVProgram::aluInstructionCount,
     nullptr, nullptr, true},
    {GL_PROGRAM_TEX_INSTRUCTIONS_ARB, GL_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB, &ZVProgram::texInstructionCount,
     nullptr, nullptr, true},
    {GL_PROGRAM_TEX_INDIRECTIONS_ARB, GL_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB, &ZVProgram::texIndirectionCount,
     nullptr, nullptr, true},
    {GL_MAX_PROGRAM_ALU_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB, nullptr,
     &ZVLimitsState::maxFragmentProgramAluInstructions, &ZVLimitsState::maxFragmentProgramAluInstructions, true},
    {GL_MAX_PROGRAM_TEX_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB, nullptr,
     &ZVLimitsState::maxFragmentProgramTexInstructions, &ZVLimitsState::maxFragmentProgramTexInstructions, true},
    {GL_MAX_PROGRAM_TEX_INDIRECTIONS_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB, nullptr,
     &ZVLimitsState::maxFragmentProgramTexIndirections, &ZVLimitsState::maxFragmentProgramTexIndirections, true},
};

const ProgramIvRow *findIvRow(GLenum pname)
{
    // The test for a nonzero native pname keeps a query of pname 0 from matching the rows that
    // have no twin, such as the length row, and being answered instead of refused.
    for (const ProgramIvRow &row : kProgramIvRows)
        if (row.pname == pname || (row.nativePname && row.nativePname == pname))
            return &row;
    return nullptr;
}

}  // namespace

void ZVAPIENTRY zvStateGetProgramivARB(GLenum target, GLenum pname, GLint *out)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (insideBeginEnd(g, "glGetProgramivARB called in Begin/End"))
        return;
    const ZVProgram *prog;
    if (target == GL_VERTEX_PROGRAM_ARB) {
        prog = g->program.currentVertexProgram;
    } else if (target == GL_FRAGMENT_PROGRAM_ARB) {
        prog = g->program.currentFragmentProgram;
    } else {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetProgramivARB(target)");
        return;
    }
    if (!ZV_CHECK(prog, ZV_SOURCE_FILE))
        return;
    const bool fragment = target == GL_FRAGMENT_PROGRAM_ARB;
    switch (pname) {
    // Read from the program record, so with a default current the answer is 0. These three cases
    // are taken here because they are neither counters nor limits and do not fit the table.
    case GL_PROGRAM_BINDING_ARB:
        *out = static_cast<GLint>(prog->id);
        return;
    case GL_PROGRAM_FORMAT_ARB:
        *out = static_cast<GLint>(prog->format);
        return;
    // A fixed answer: with the text never parsed there is no count that could be compared with a
    // native limit.
    case GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB:
        *out = 1;
        return;
    default:
        break;
    }
    // The pname is looked up before the target is weighed against it, so an unknown pname and a
    // fragment-only pname on a vertex target both give an invalid enum, with different messages.
    const ProgramIvRow *row = findIvRow(pname);
    if (!row) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "zvStateGetProgramivARB(pname)");
        return;
    }
    // A fragment-only row needs both the fragment target and the ARB fragment program extension.
    if (row->fragmentOnly && !(fragment && g->extensions.ARB_fragment_program)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "zvStateGetProgramivARB(target or pname)");
        return;
    }
    // The member pointers are applied here to the current program or to this context's limits; the
    // table itself holds no values and is shared by all contexts.
    if (row->counter)
        *out = prog->*(row->counter);
    else
        *out = g->limits.*(fragment ? row->fragmentLimit : row->vertexLimit);
}

// The double and vector forms of a parameter setter of a target and an
// index: they convert and pass on to the 4f form, which makes every check.
#define ZV_PARAMETER_FORMS(Name, Suffix)                                                                   \
    void ZVAPIENTRY zvState##Name##4d##Suffix(GLenum target, GLuint index, GLdouble x, GLdouble y, GLdouble z, \
                                              GLdouble w)                                                  \
    {                                                                                                      \
        zvState##Name##4f##Suffix(target, index, GLfloat(x), GLfloat(y), GLfloat(z), GLfloat(w));          \
    }                                                                                                      \
    void ZVAPIENTRY zvState##Name##4fv##Suffix(GLenum target, GLuint index, const GLfloat *v)              \
    {                                                                                                      \
        zvState##Name##4f##Suffix(target, index, v[0], v[1], v[2], v[3]);                                  \
    }                                                                                                      \
    void ZVAPIENTRY zvState##Name##4dv##Suffix(GLenum target, GLuint index, const GLdouble *v)             \
    {                                                                                                      \
        zvState##Name##4f##Suffix(target, index, GLfloat(v[0]), GLfloat(v[1]), GLfloat(v[2]), GLfloat(v[3])); \
    }

// ---------------------------------------------------------------------------
// Environment parameters, also the NV program parameters.

namespace {

// Marks environment parameters first..first+count-1 of one kind.
void markEnv(ZVContext *g, bool fragment, GLuint first, GLuint count)
{
    // Change bits are kept on two levels: one member per parameter and one for the whole kind. The
    // diff opens the per-parameter loop only when the member of the kind is flagged, so marking a
    // parameter without the kind would leave the change unsent.
    ZVProgramBits *b = &stateBits->program;
    ZVbitvalue *each = fragment ? b->fragmentEnvParameter : b->vertexEnvParameter;
    // The run must already have been checked against the environment limit; the loop does no check
    // of its own.
    for (GLuint i = first; i < first + count; i++)
        zvBitsDirty(each[i], g->negBitId);
    zvStateMark(fragment ? b->fragmentEnvParameters : b->vertexEnvParameters, b->dirty, g);
}

}  // namespace

void ZVAPIENTRY zvStateProgramParameter4fNV(GLenum target, GLuint index, GLfloat x, GLfloat y, GLfloat z,
                                           GLfloat w)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (insideBeginEnd(g, "glProgramParameterNV called in Begin/End"))
        return;
    // NV program parameters and ARB vertex environment parameters are the same storage, so a value
    // set here is also read by the ARB getter, and the other way round.
    if (target != GL_VERTEX_PROGRAM_NV) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glProgramParameterNV(target)");
        return;
    }
    // The index is unsigned, so this one comparison also refuses what a caller passed as a
    // negative number.
    if (index >= vertexEnvLimit(g)) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glProgramParameterNV(index=%d)", static_cast<int>(index));
        return;
    }
    set4(g->program.vertexEnvParams[index], x, y, z, w);
    markEnv(g, false, index, 1);
}

// Makes the 4d, 4fv and 4dv entry points of this setter. Double arguments are narrowed to float,
// since the state keeps floats only.
ZV_PARAMETER_FORMS(ProgramParameter, NV)

namespace {

// The many-vector form of both element types: the run must lie wholly
// below the limit (a negative count included in what is refused).
template <class T>
void programParameters(GLenum target, GLuint index, GLsizei num, const T *v)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (insideBeginEnd(g, "glProgramParameters4dvNV called in Begin/End"))
        return;
    if (target != GL_VERTEX_PROGRAM_NV) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glProgramParameterNV(target)");
        return;
    }
    const GLuint limit = vertexEnvLimit(g);
    // The free room is computed by subtraction, because index + num could wrap around. With a
    // limit of 96, index 90 and count 6 pass since 96 - 90 is 6, and count 7 is refused. The test
    // of index against limit must come before the subtraction, which would otherwise wrap itself.
    // Index 96 with count 0 passes and changes nothing.
    if (num < 0 || index > limit || static_cast<GLuint>(num) > limit - index) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glProgramParameters4dvNV(index+num)");
        return;
    }
    const GLuint count = static_cast<GLuint>(num);
    // Nothing is written before the whole run has been accepted, so a refused call never leaves
    // part of its vectors behind.
    for (GLuint i = 0; i < count; i++) {
        const T *src = v + 4 * i;
        set4(g->program.vertexEnvParams[index + i], GLfloat(src[0]), GLfloat(src[1]), GLfloat(src[2]),
             GLfloat(src[3]));
    }
    // An empty run changed no parameter, so it sets no bit and the diff has nothing to look at.
    if (count)
        markEnv(g, false, index, count);
}

// The NV parameter getter's messages per result type.
struct ParameterMessages {
    const char *beginEnd;
    const char *target;
    const char *pname;
    const char *index;
};

// Makes every check of the two NV getters and hands back a pointer into the context's own array,
// not a copy. The getters copy from it at once, either as floats or widened; null means that the
// caller must leave its result alone.
const GLfloat *programParameter(GLenum target, GLuint index, GLenum pname, const ParameterMessages &m)
{
    ZV_GET_CURRENT_OR_RETURN(g, nullptr);
    if (insideBeginEnd(g, m.beginEnd))
        return nullptr;
    if (target != GL_VERTEX_PROGRAM_NV) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "%s", m.target);
        return nullptr;
    }
    if (pname != GL_PROGRAM_PARAMETER_NV) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "%s", m.pname);
        return nullptr;
    }
    if (index >= vertexEnvLimit(g)) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "%s", m.index);
        return nullptr;
    }
    return g->program.vertexEnvParams[index];
}

}  // namespace

void ZVAPIENTRY zvStateProgramParameters4fvNV(GLenum target, GLuint index, GLsizei num, const GLfloat *v)
{
    programParameters(target, index, num, v);
}

void ZVAPIENTRY zvStateProgramParameters4dvNV(GLenum target, GLuint index, GLsizei num, const GLdouble *v)
{
    programParameters(target, index, num, v);
}

void ZVAPIENTRY zvStateGetProgramParameterfvNV(GLenum target, GLuint index, GLenum pname, GLfloat *out)
{
    // The messages are passed in because one checker serves both result types and each reports its
    // errors under its own name.
    if (const GLfloat *v = programParameter(target, index, pname,
                                            {"glGetProgramParameterfvNV called in Begin/End",
                                             "glGetProgramParameterfvNV(target)", "glGetProgramParameterfvNV(pname)",
                                             "glGetProgramParameterfvNV(index)"}))
        copy4(out, v);
}

void ZVAPIENTRY zvStateGetProgramParameterdvNV(GLenum target, GLuint index, GLenum pname, GLdouble *out)
{
    if (const GLfloat *v = programParameter(target, index, pname,
                                            {"glGetProgramParameterdvNV called in Begin/End",
                                             "glGetProgramParameterdvNV(target)", "glGetProgramParameterdvNV(pname)",
                                             "glGetProgramParameterdvNV(index)"}))
        widen4(out, v);
}

namespace {

// The environment parameters of a target with their bound, or null for a
// target without them.
GLfloat (*envParamsOf(ZVContext *g, GLenum target, GLuint *limit, bool *fragment))[4]
{
    // For a target that has no environment parameters neither limit nor fragment is written, so
    // callers must set them beforehand or not read them after null.
    if (target == GL_VERTEX_PROGRAM_ARB) {
        *limit = vertexEnvLimit(g);
        *fragment = false;
        return g->program.vertexEnvParams;
    }
    // Both fragment targets reach one array, so an environment parameter set under one of them is
    // seen under the other.
    if (target == GL_FRAGMENT_PROGRAM_ARB || target == GL_FRAGMENT_PROGRAM_NV) {
        *limit = fragmentEnvLimit(g);
        *fragment = true;
        return g->program.fragmentEnvParams;
    }
    return nullptr;
}

// The environment parameter a call names, or null after reporting a target
// without them or an index past the target's bound.
GLfloat *envSlot(ZVContext *g, GLenum target, GLuint index, const char *targetError, const char *indexError,
                 bool *fragment)
{
    // Starts at 0 and is filled in by envParamsOf for a known target. The target is judged before
    // the index, because the bound depends on it.
    GLuint limit = 0;
    GLfloat(*params)[4] = envParamsOf(g, target, &limit, fragment);
    if (!params) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "%s", targetError);
        return nullptr;
    }
    if (index >= limit) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "%s", indexError);
        return nullptr;
    }
    return params[index];
}

}  // namespace

void ZVAPIENTRY zvStateProgramEnvParameter4fARB(GLenum target, GLuint index, GLfloat x, GLfloat y, GLfloat z,
                                               GLfloat w)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (insideBeginEnd(g, "glProgramEnvParameterARB called in Begin/End"))
        return;
    // Filled in by envSlot and needed again by markEnv, which must mark the bits of the kind whose
    // array was written.
    bool fragment = false;
    GLfloat *slot = envSlot(g, target, index, "glProgramEnvParameterARB(target)", "glProgramEnvParameterARB(index)",
                            &fragment);
    if (!slot)
        return;
    set4(slot, x, y, z, w);
    markEnv(g, fragment, index, 1);
}

// Makes the 4d, 4fv and 4dv forms of the environment setter.
ZV_PARAMETER_FORMS(ProgramEnvParameter, ARB)

namespace {

// Shares the target and index checks with the setter through envSlot, so both accept the same
// range. The kind it reports is not needed for a read.
const GLfloat *envParameter(GLenum target, GLuint index)
{
    ZV_GET_CURRENT_OR_RETURN(g, nullptr);
    if (insideBeginEnd(g, "glGetProgramEnvParameterARB called in Begin/End"))
        return nullptr;
    bool fragment = false;
    return envSlot(g, target, index, "glGetProgramEnvParameterARB(target)", "glGetProgramEnvParameterARB(index)",
                   &fragment);
}

}  // namespace

// The double getters widen what the float getter answers; after an error
// they leave the result as it was.
void ZVAPIENTRY zvStateGetProgramEnvParameterfvARB(GLenum target, GLuint index, GLfloat *out)
{
    if (const GLfloat *v = envParameter(target, index))
        copy4(out, v);
}

void ZVAPIENTRY zvStateGetProgramEnvParameterdvARB(GLenum target, GLuint index, GLdouble *out)
{
    if (const GLfloat *v = envParameter(target, index))
        widen4(out, v);
}

// ---------------------------------------------------------------------------
// Local parameters of the current program.

namespace {

// The current program of a target with its bound, or null for a target
// without local parameters.
ZVProgram *localProgramOf(ZVContext *g, GLenum target, GLuint *limit)
{
    // The limit is set for both known kinds even if the program pointer should be null. The setter
    // relies on this: a limit still at 0 means a bad target, whereas a null program is a separate
    // failure that is caught later.
    if (target == GL_VERTEX_PROGRAM_ARB) {
        *limit = ZV_MAX_PROGRAM_LOCAL_PARAMS;
        return g->program.currentVertexProgram;
    }
    if (target == GL_FRAGMENT_PROGRAM_ARB || target == GL_FRAGMENT_PROGRAM_NV) {
        *limit = ZV_MAX_FRAGMENT_LOCAL_PARAMS;
        return g->program.currentFragmentProgram;
    }
    return nullptr;
}

}  // namespace

void ZVAPIENTRY zvStateProgramLocalParameter4fARB(GLenum target, GLuint index, GLfloat x, GLfloat y, GLfloat z,
                                                 GLfloat w)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (insideBeginEnd(g, "glProgramLocalParameterARB called in Begin/End"))
        return;
    GLuint limit = 0;
    ZVProgram *prog = localProgramOf(g, target, &limit);
    // Tests the limit and not the pointer, so that a bad target is told apart from a missing
    // program.
    if (limit == 0) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glProgramLocalParameterARB(target)");
        return;
    }
    if (index >= limit) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glProgramLocalParameterARB(index)");
        return;
    }
    // Comes after the target and index checks, so a refused call does not replace a shared
    // default. Null here can mean that the own default could not be made.
    prog = writable(g, prog);
    if (!ZV_CHECK(prog, ZV_SOURCE_FILE))
        return;
    set4(prog->localParams[index], x, y, z, w);
    // Three levels are marked: this parameter, the program's set of local parameters and the
    // group. The diff tests the program's bit before it looks at single parameters, so leaving out
    // one level would hide the change. The bits live in the program, not in the context, and so
    // stay with it while another program is bound.
    zvBitsDirty(prog->localParamBit[index], g->negBitId);
    zvStateMark(prog->localParamsBit, stateBits->program.dirty, g);
}

// Makes the 4d, 4fv and 4dv forms of the local setter.
ZV_PARAMETER_FORMS(ProgramLocalParameter, ARB)

namespace {

const GLfloat *localParameter(GLenum target, GLuint index)
{
    ZV_GET_CURRENT_OR_RETURN(g, nullptr);
    if (insideBeginEnd(g, "glGetProgramLocalParameterARB called in Begin/End"))
        return nullptr;
    const ZVProgram *prog;
    GLuint limit;
    if (target == GL_VERTEX_PROGRAM_ARB) {
        // Reads the current program as it is: a shared default answers zeros, and there is no need
        // to make an own copy for a query.
        prog = g->program.currentVertexProgram;
        limit = vertexLocalLimit(g);
    } else if (target == GL_FRAGMENT_PROGRAM_ARB || target == GL_FRAGMENT_PROGRAM_NV) {
        prog = g->program.currentFragmentProgram;
        limit = fragmentLocalLimit(g);
    } else {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetProgramLocalParameterARB(target)");
        return nullptr;
    }
    if (index >= limit) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glGetProgramLocalParameterARB(index)");
        return nullptr;
    }
    // Guards the array itself. The limits used above are already clamped to this size, so the
    // check holds unless one of those helpers is changed.
    if (!ZV_CHECK_TEXT(index < ZV_MAX_PROGRAM_LOCAL_PARAMS, "index < ZV_MAX_PROGRAM_LOCAL_PARAMS", ZV_SOURCE_FILE))
        return nullptr;
    if (!prog) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glGetProgramLocalParameterARB(no program)");
        return nullptr;
    }
    // Points into the program record, so the caller must copy before anything can delete the
    // program; both getters below do so at once.
    return prog->localParams[index];
}

}  // namespace

void ZVAPIENTRY zvStateGetProgramLocalParameterfvARB(GLenum target, GLuint index, GLfloat *out)
{
    if (const GLfloat *v = localParameter(target, index))
        copy4(out, v);
}

void ZVAPIENTRY zvStateGetProgramLocalParameterdvARB(GLenum target, GLuint index, GLdouble *out)
{
    if (const GLfloat *v = localParameter(target, index))
        widen4(out, v);
}

// ---------------------------------------------------------------------------
// Named parameters of NV fragment programs.

void ZVAPIENTRY zvStateProgramNamedParameter4fNV(GLuint id, GLsizei len, const GLubyte *name, GLfloat x, GLfloat y,
                                                GLfloat z, GLfloat w)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (insideBeginEnd(g, "glProgramNamedParameterfNV called in Begin/End"))
        return;
    // Named parameters are addressed by program name and not through the binding, so the program
    // need not be current. Name 0 finds nothing in the table and is refused, which keeps the
    // defaults out of this path.
    ZVProgram *prog = findProgram(g, id);
    if (!prog) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glProgramNamedParameterNV(bad id %d)", static_cast<int>(id));
        return;
    }
    if (prog->target != GL_FRAGMENT_PROGRAM_NV) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glProgramNamedParameterNV(target)");
        return;
    }
    ZVNamedParam *p = findOrAddNamed(prog, len, name);
    if (!p)
        return;
    // The value is written whether the entry was found or just made. The name is not checked
    // against the program text, since the text is never parsed.
    set4(p->value, x, y, z, w);
    // Each entry carries its own change bits. They are filled here, so whichever context the next
    // diff serves finds the entry flagged; the program's summary bit below is what leads the diff
    // to the list.
    zvBitsFill(p->dirty);
    zvStateMark(prog->namedParamsBit, stateBits->program.dirty, g);
}

void ZVAPIENTRY zvStateProgramNamedParameter4dNV(GLuint id, GLsizei len, const GLubyte *name, GLdouble x,
                                                GLdouble y, GLdouble z, GLdouble w)
{
    // This form and the two after it are written out because the calls take a program name and a
    // string, which the macro for target and index setters does not cover.
    zvStateProgramNamedParameter4fNV(id, len, name, GLfloat(x), GLfloat(y), GLfloat(z), GLfloat(w));
}

void ZVAPIENTRY zvStateProgramNamedParameter4fvNV(GLuint id, GLsizei len, const GLubyte *name, const GLfloat *v)
{
    zvStateProgramNamedParameter4fNV(id, len, name, v[0], v[1], v[2], v[3]);
}

void ZVAPIENTRY zvStateProgramNamedParameter4dvNV(GLuint id, GLsizei len, const GLubyte *name, const GLdouble *v)
{
    zvStateProgramNamedParameter4fNV(id, len, name, GLfloat(v[0]), GLfloat(v[1]), GLfloat(v[2]), GLfloat(v[3]));
}

namespace {

const GLfloat *namedParameter(GLuint id, GLsizei len, const GLubyte *name)
{
    ZV_GET_CURRENT_OR_RETURN(g, nullptr);
    if (insideBeginEnd(g, "glGetProgramNamedParameterfNV called in Begin/End"))
        return nullptr;
    const ZVProgram *prog = findProgram(g, id);
    if (!prog) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glGetProgramNamedParameterNV(bad id)");
        return nullptr;
    }
    if (prog->target != GL_FRAGMENT_PROGRAM_NV) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glGetProgramNamedParameterNV(target)");
        return nullptr;
    }
    // Unlike the setter, a query never adds an entry: a name that was never set is an error. The
    // length is tested first because findNamed casts it to an unsigned type.
    const ZVNamedParam *p = len >= 0 ? findNamed(prog, len, name) : nullptr;
    if (!p) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glGetProgramNamedParameterNV(name)");
        return nullptr;
    }
    return p->value;
}

}  // namespace

void ZVAPIENTRY zvStateGetProgramNamedParameterfvNV(GLuint id, GLsizei len, const GLubyte *name, GLfloat *out)
{
    if (const GLfloat *v = namedParameter(id, len, name))
        copy4(out, v);
}

void ZVAPIENTRY zvStateGetProgramNamedParameterdvNV(GLuint id, GLsizei len, const GLubyte *name, GLdouble *out)
{
    if (const GLfloat *v = namedParameter(id, len, name))
        widen4(out, v);
}

// ---------------------------------------------------------------------------
// Matrix tracking.

namespace {

bool trackableMatrix(GLenum m)
{
    switch (m) {
    // GL_NONE is accepted as a matrix: it is how a program turns tracking off for an address.
    case GL_NONE:
    case GL_MODELVIEW:
    case GL_PROJECTION:
    case GL_TEXTURE:
    case GL_COLOR:
    case GL_MODELVIEW_PROJECTION_NV:
        return true;
    default:
        // Besides the named matrices, the eight texture units 0 to 7 and the eight matrices 0 to 7
        // can be tracked. Both ranges include their ends.
        return (m >= GL_TEXTURE0_ARB && m <= GL_TEXTURE7_ARB) || (m >= GL_MATRIX0_NV && m <= GL_MATRIX7_NV);
    }
}

bool trackTransform(GLenum t)
{
    return t == GL_IDENTITY_NV || t == GL_INVERSE_NV || t == GL_TRANSPOSE_NV || t == GL_INVERSE_TRANSPOSE_NV;
}

// A tracking address: a multiple of four whose entry the table holds.
bool trackAddress(const ZVContext *g, GLuint address)
{
    // Address 20 is entry 5; address 22 is refused, because a matrix takes four vectors in a row
    // and must start at a multiple of four. Callers divide by 4 only after this test.
    return address % 4 == 0 && address / 4 < trackedLimit(g);
}

}  // namespace

void ZVAPIENTRY zvStateTrackMatrixNV(GLenum target, GLuint address, GLenum matrix, GLenum transform)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (insideBeginEnd(g, "glGetTrackMatrixivNV called in Begin/End"))
        return;
    if (target != GL_VERTEX_PROGRAM_NV) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glTrackMatrixNV(target = %x)", target);
        return;
    }
    if (!trackAddress(g, address)) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glTrackMatrixNV(address)");
        return;
    }
    if (!trackableMatrix(matrix)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glTrackMatrixNV(matrix = %x)", matrix);
        return;
    }
    if (!trackTransform(transform)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glTrackMatrixNV(transform = %x)", transform);
        return;
    }
    // All four arguments have been checked by now, so matrix and transform change together or not
    // at all. The diff also compares and sends them as a pair.
    g->program.trackedMatrix[address / 4] = matrix;
    g->program.trackedTransform[address / 4] = transform;
    zvStateMark(stateBits->program.trackMatrix[address / 4], stateBits->program.dirty, g);
}

void ZVAPIENTRY zvStateGetTrackMatrixivNV(GLenum target, GLuint address, GLenum pname, GLint *out)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    if (insideBeginEnd(g, "glGetTrackMatrixivNV called in Begin/End"))
        return;
    if (target != GL_VERTEX_PROGRAM_NV) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetTrackMatrixivNV(target)");
        return;
    }
    // The same address test as in the setter, so an address can be queried exactly when it can be
    // set.
    if (!trackAddress(g, address)) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glGetTrackMatrixivNV(address)");
        return;
    }
    if (pname == GL_TRACK_MATRIX_NV)
        *out = static_cast<GLint>(g->program.trackedMatrix[address / 4]);
    else if (pname == GL_TRACK_MATRIX_TRANSFORM_NV)
        *out = static_cast<GLint>(g->program.trackedTransform[address / 4]);
    else
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glGetTrackMatrixivNV(pname)");
}

// ---------------------------------------------------------------------------
// Generic attribute queries.

namespace {

// Messages of one syntax. Three strings suffice, as the float, integer and double getters of a
// syntax all report through them.
struct AttribMessages {
    const char *beginEnd;
    const char *index;
    const char *pname;
};

const AttribMessages kAttribNV = {"glGetVertexAttribfvNV called in Begin/End", "glGetVertexAttribfvNV(index)",
                                  "glGetVertexAttribfvNV"};
const AttribMessages kAttribARB = {"glGetVertexAttribfvARB called in Begin/End", "glGetVertexAttribfvARB(index)",
                                   "glGetVertexAttribfvARB"};

// Writes the answer into out (four values for the current attribute, one
// otherwise) and gives how many it wrote, 0 after an error.
int vertexAttrib(GLuint index, GLenum pname, GLfloat *out, bool arb)
{
    const AttribMessages &m = arb ? kAttribARB : kAttribNV;
    ZV_GET_CURRENT_OR_RETURN(g, 0);
    if (insideBeginEnd(g, m.beginEnd))
        return 0;
    if (index >= ZVSTATECLIENT_MAX_ATTRIB_ARRAYS) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "%s", m.index);
        return 0;
    }
    // The array settings come from the client state, while the current value below comes from the
    // server-side current state; this query brings the two together.
    const ZVClientPointer &a = g->client.array.attribArrays[index];
    switch (pname) {
    // The size, stride, type and current-value pnames have the same numbers in both syntaxes, so
    // the NV names serve the ARB calls too.
    case GL_ATTRIB_ARRAY_SIZE_NV:
        out[0] = GLfloat(a.size);
        return 1;
    case GL_ATTRIB_ARRAY_STRIDE_NV:
        out[0] = GLfloat(a.stride);
        return 1;
    case GL_ATTRIB_ARRAY_TYPE_NV:
        // Passing an enum through a float loses nothing here: GL_FLOAT, for example, is 5126, and
        // a float holds whole numbers exactly up to 16777216.
        out[0] = GLfloat(a.type);
        return 1;
    case GL_CURRENT_ATTRIB_NV:
        // Must run before the copy, because the copy reads g->current directly and should see what
        // this call leaves there.
        zvStateCurrentRecover();
        copy4(out, g->current.vertexAttrib[index]);
        return 4;
    case GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB:
        // These two pnames exist only in the ARB syntax. An NV call leaves the switch here and
        // ends in the invalid enum error below.
        if (!arb)
            break;
        out[0] = GLfloat(a.enabled);
        return 1;
    case GL_VERTEX_ATTRIB_ARRAY_NORMALIZED_ARB:
        if (!arb)
            break;
        out[0] = GLfloat(a.normalized);
        return 1;
    default:
        break;
    }
    ZV_STATE_ERROR(GL_INVALID_ENUM, "%s", m.pname);
    return 0;
}

template <class T>
void vertexAttribAs(GLuint index, GLenum pname, T *out, bool arb)
{
    // The answer goes through a local float buffer of four, the largest count vertexAttrib gives,
    // so one function can serve all result types.
    GLfloat v[4] = {0, 0, 0, 0};
    const int n = vertexAttrib(index, pname, v, arb);
    // Only as many values as were answered are written: four for the current attribute, one for an
    // array setting, and none after an error. A caller that asks for a single value needs room for
    // just that one.
    for (int i = 0; i < n; i++) {
        // Integer results go through zvFloatToInt, which makes the conversion; the other types are
        // plain casts. The branch is chosen at compile time.
        if constexpr (std::is_integral_v<T>)
            out[i] = zvFloatToInt<T>(v[i]);
        else
            out[i] = static_cast<T>(v[i]);
    }
}

}  // namespace

void ZVAPIENTRY zvStateGetVertexAttribfvNV(GLuint index, GLenum pname, GLfloat *out)
{
    vertexAttribAs(index, pname, out, false);
}

void ZVAPIENTRY zvStateGetVertexAttribivNV(GLuint index, GLenum pname, GLint *out)
{
    vertexAttribAs(index, pname, out, false);
}

void ZVAPIENTRY zvStateGetVertexAttribdvNV(GLuint index, GLenum pname, GLdouble *out)
{
    vertexAttribAs(index, pname, out, false);
}

void ZVAPIENTRY zvStateGetVertexAttribfvARB(GLuint index, GLenum pname, GLfloat *out)
{
    vertexAttribAs(index, pname, out, true);
}

void ZVAPIENTRY zvStateGetVertexAttribivARB(GLuint index, GLenum pname, GLint *out)
{
    vertexAttribAs(index, pname, out, true);
}

void ZVAPIENTRY zvStateGetVertexAttribdvARB(GLuint index, GLenum pname, GLdouble *out)
{
    vertexAttribAs(index, pname, out, true);
}

// ---------------------------------------------------------------------------
// Diff and switch. "from" is the program state the implementation reflects,
// "to" the target's. Each member walked is cleared for the target bits
// (diff) or assigned the complement of the target bits (switch), whether a
// call went out or not. A program kind that the target has disabled is not
// walked and keeps its bits until it is enabled.

namespace {

// After a diff "from" has taken over the value, so only the target's bits need to go and the marks
// for other contexts stay. After a switch the implementation holds the target's value, which may
// differ from that of any other context, so the member is flagged for all of them.
void settle(uint32_t *member, const ZVDiffPass &pass)
{
    if (pass.isSwitch)
        zvBitsDirty(member, pass.nonTargetBits);
    else
        zvBitsClearDirty(member, pass.nonTargetBits);
}

bool flagged(const uint32_t *member, const ZVDiffPass &pass)
{
    return zvBitsAny(member, pass.targetBits);
}

// The enables: a flag, its capability, the member that guards it.
struct ProgramEnable {
    GLboolean ZVProgramState::*flag;
    GLenum cap;
};

constexpr ProgramEnable kVertexEnables[] = {
    {&ZVProgramState::vertexProgramEnabled, GL_VERTEX_PROGRAM_ARB},
    {&ZVProgramState::vertexProgramTwoSideEnabled, GL_VERTEX_PROGRAM_TWO_SIDE_ARB},
    {&ZVProgramState::vertexProgramPointSizeEnabled, GL_VERTEX_PROGRAM_POINT_SIZE_ARB},
};

constexpr ProgramEnable kFragmentEnables[] = {
    {&ZVProgramState::fragmentProgramNVEnabled, GL_FRAGMENT_PROGRAM_NV},
    {&ZVProgramState::fragmentProgramARBEnabled, GL_FRAGMENT_PROGRAM_ARB},
};

void diffEnables(std::span<const ProgramEnable> enables, uint32_t *member, ZVProgramState *from,
                 const ZVProgramState *to, const ZVDiffPass &pass)
{
    // One member guards the whole set of enables, so a change to one flag leads to a comparison of
    // each, and a call goes out just for those that differ.
    if (!flagged(member, pass))
        return;
    for (const ProgramEnable &e : enables) {
        if (from->*e.flag == to->*e.flag)
            continue;
        zvStateDiffSetEnable(e.cap, to->*e.flag);
        // A diff records in "from" what the implementation now holds. A switch leaves "from"
        // alone, because there it is the outgoing context's own state, which must still be intact
        // when that context comes back. The same rule holds for the other copies below.
        if (!pass.isSwitch)
            from->*e.flag = to->*e.flag;
    }
    settle(member, pass);
}

void diffTracking(ZVProgramBits *b, ZVProgramState *from, const ZVContext *toCtx, const ZVDiffPass &pass)
{
    const ZVProgramState *to = &toCtx->program;
    // Runs up to the target's limit, since the values sent are the target's.
    for (GLuint i = 0; i < trackedLimit(toCtx); i++) {
        if (!flagged(b->trackMatrix[i], pass))
            continue;
        if (from->trackedMatrix[i] != to->trackedMatrix[i] || from->trackedTransform[i] != to->trackedTransform[i]) {
            // The table index becomes an address again: entry 5 is sent as address 20, the reverse
            // of the division in the setter.
            diff_api.TrackMatrixNV(GL_VERTEX_PROGRAM_NV, 4 * i, to->trackedMatrix[i], to->trackedTransform[i]);
            if (!pass.isSwitch) {
                from->trackedMatrix[i] = to->trackedMatrix[i];
                from->trackedTransform[i] = to->trackedTransform[i];
            }
        }
        settle(b->trackMatrix[i], pass);
    }
}

// How one program kind reaches the implementation: its target, the
// syntax of its bind, text and environment calls, the target of its local
// parameters, whether it has named parameters, and where its state is.
struct ProgramKind {
    // The target of the bind, text and environment calls.
    GLenum target;
    bool arb;
    // Kept apart from the target because a switch can pair the NV fragment target with ARB local
    // parameters.
    GLenum localTarget;
    bool named;
    // The members from here to envBits are pointers to members, so diffKind can apply one
    // description to both the "from" and the "to" state and run the same code for vertex and
    // fragment programs.
    ZVProgram *ZVProgramState::*current;
    // The default program of the kind, which stands in when "from" has no program of the bound
    // name.
    ZVProgram *ZVProgramState::*fallback;
    GLuint ZVProgramState::*binding;
    ZVbitvalue ZVProgramBits::*bindBit;
    GLfloat (ZVProgramState::*env)[ZV_MAX_PROGRAM_ENV_PARAMS][4];
    ZVbitvalue (ZVProgramBits::*envBit)[ZV_MAX_PROGRAM_ENV_PARAMS];
    ZVbitvalue ZVProgramBits::*envBits;
    // How many environment parameters to walk. It must not exceed ZV_MAX_PROGRAM_ENV_PARAMS, the
    // size of both arrays; the limit helpers see to that.
    GLuint envCount;
    GLuint localCount;
};

// Binds by name alone. The vertex target can go to either function, because its NV and ARB values
// are equal.
void sendBind(bool arb, GLenum target, GLuint id)
{
    (arb ? diff_api.BindProgramARB : diff_api.BindProgramNV)(target, id);
}

// The ARB call carries no program name and replaces the text of whatever is bound, so the right
// bind must have gone out before. The NV call names its program.
void sendText(bool arb, GLenum target, const ZVProgram *prog)
{
    if (arb)
        diff_api.ProgramStringARB(target, prog->format, prog->textLength, prog->programText);
    else
        diff_api.LoadProgramNV(target, prog->id, prog->textLength, prog->programText);
}

void sendEnv(bool arb, GLenum target, GLuint index, const GLfloat *v)
{
    (arb ? diff_api.ProgramEnvParameter4fvARB : diff_api.ProgramParameter4fvNV)(target, index, v);
}

// The implementation's program of the kind, as from's own record: from's
// program of the same name and target, else from's default. Another
// context's program is never kept, so that its deletion leaves no pointer.
ZVProgram *ownProgram(ZVContext *ctx, const ProgramKind &k, const ZVProgram *like)
{
    // The target is compared as well as the name, because two contexts may use one number for
    // programs of different kinds.
    ZVProgram *prog = like->id ? findProgram(ctx, like->id) : nullptr;
    if (prog && prog->target == like->target)
        return prog;
    return ctx->program.*k.fallback;
}

// The bind compares and copies the bound name: "from" keeps the name the
// implementation has bound even when it has no program of that name, so
// that binding back to its own program is sent. What the diff copies of
// the program's parameters goes into from's record only when that record
// is the program of the bound name (from's own, made first when it is the
// shared default).
void diffKind(const ProgramKind &k, ZVProgramBits *b, ZVContext *fromCtx, ZVContext *toCtx, const ZVDiffPass &pass)
{
    ZVProgramState *from = &fromCtx->program;
    const ZVProgramState *to = &toCtx->program;
    ZVProgram *toProg = to->*k.current;

    // Bind comes first: the ARB text and the local parameter calls act on the bound program and
    // would otherwise change the wrong one.
    if (flagged(b->*k.bindBit, pass)) {
        // Names are compared, not pointers, because each context has its own records. If "from"
        // has 3 bound and the target's program is 7, a bind of 7 goes out; if both are 7, nothing
        // is sent, but the bit is still settled.
        if (from->*k.binding != toProg->id) {
            sendBind(k.arb, k.target, toProg->id);
            if (!pass.isSwitch) {
                from->*k.binding = toProg->id;
                from->*k.current = ownProgram(fromCtx, k, toProg);
            }
        }
        settle(b->*k.bindBit, pass);
    }
    // Decides whether "from" has a record that stands for the bound program. If name 7 is bound
    // but "from" has no program 7, its current pointer is the default with id 0, and fromProg is
    // null so that the default does not collect another program's parameters.
    ZVProgram *fromProg = (from->*k.current)->id == from->*k.binding ? from->*k.current : nullptr;

    // The text is sent on the bit alone, without a comparison. In a shared default the change bits
    // are all zero, so it is never flagged here or below and settle never writes into the
    // constant.
    if (flagged(toProg->textBit, pass)) {
        sendText(k.arb, k.target, toProg);
        settle(toProg->textBit, pass);
    }

    // Environment parameters belong to the context and not to the program, so their bits are in
    // the group's members while those of the text and the local parameters are in the program.
    if (flagged(b->*k.envBits, pass)) {
        for (GLuint i = 0; i < k.envCount; i++) {
            uint32_t *member = (b->*k.envBit)[i];
            if (!flagged(member, pass))
                continue;
            // Sent without comparing the values: a flagged parameter goes out even if "from"
            // happens to hold the same numbers.
            sendEnv(k.arb, k.target, i, (to->*k.env)[i]);
            if (!pass.isSwitch)
                copy4((from->*k.env)[i], (to->*k.env)[i]);
            settle(member, pass);
        }
        settle(b->*k.envBits, pass);
    }

    // Follows the text, since a named parameter is resolved against the names in the loaded
    // program.
    if (k.named && flagged(toProg->namedParamsBit, pass)) {
        for (ZVNamedParam *p = toProg->namedParams; p; p = p->next) {
            if (!flagged(p->dirty, pass))
                continue;
            diff_api.ProgramNamedParameter4fvNV(toProg->id, p->nameLength, p->name, p->value);
            // A null fromProg passes through writable as null, so nothing is copied. A shared
            // default is replaced on the first pass, and fromProg then names the own record for
            // the rest of the walk. If an entry cannot be made in "from", the call to the
            // implementation has still gone out and only the copy is missing.
            if (!pass.isSwitch && (fromProg = writable(fromCtx, fromProg)))
                if (ZVNamedParam *mine = findOrAddNamed(fromProg, p->nameLength, p->name))
                    copy4(mine->value, p->value);
            settle(p->dirty, pass);
        }
        settle(toProg->namedParamsBit, pass);
    }

    // The bound program must already be the target's, because this call names a target and an
    // index but no program.
    if (flagged(toProg->localParamsBit, pass)) {
        for (GLuint i = 0; i < k.localCount; i++) {
            if (!flagged(toProg->localParamBit[i], pass))
                continue;
            diff_api.ProgramLocalParameter4fvARB(k.localTarget, i, toProg->localParams[i]);
            if (!pass.isSwitch && (fromProg = writable(fromCtx, fromProg)))
                copy4(fromProg->localParams[i], toProg->localParams[i]);
            settle(toProg->localParamBit[i], pass);
        }
        settle(toProg->localParamsBit, pass);
    }
}

void programDiff(ZVProgramBits *b, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx, bool isSwitch)
{
    // The pass bundles the target bits, their complement and the mode, so that the helpers below
    // need only one argument for them.
    ZVDiffPass pass;
    zvDiffPassInit(&pass, isSwitch, targetBits, fromCtx, toCtx);
    ZVProgramState *from = &fromCtx->program;
    const ZVProgramState *to = &toCtx->program;
    // The code below dereferences the current program of both contexts, so a context whose program
    // state is not initialised, or is already destroyed, ends the diff here with its bits left as
    // they are.
    if (!ZV_CHECK_TEXT(from->currentVertexProgram, "from->currentVertexProgram", ZV_SOURCE_FILE) ||
        !ZV_CHECK_TEXT(to->currentVertexProgram, "to->currentVertexProgram", ZV_SOURCE_FILE) ||
        !ZV_CHECK_TEXT(from->currentFragmentProgram, "from->currentFragmentProgram", ZV_SOURCE_FILE) ||
        !ZV_CHECK_TEXT(to->currentFragmentProgram, "to->currentFragmentProgram", ZV_SOURCE_FILE))
        return;

    // The enables of both kinds are handled whether or not a kind is on, so that switching a kind
    // off also reaches the implementation. The rest depends on the target's flags.
    diffEnables(kVertexEnables, b->vertexEnableBit, from, to, pass);
    diffEnables(kFragmentEnables, b->fragmentEnableBit, from, to, pass);

    if (to->vertexProgramEnabled) {
        diffTracking(b, from, toCtx, pass);
        // The syntax of a vertex program is taken from the program's own flag, because one enable
        // serves both syntaxes. The description is built for each pass, since it depends on the
        // target's current program and limits.
        const ProgramKind vertex = {GL_VERTEX_PROGRAM_ARB,
                                    to->currentVertexProgram->arbSyntax != 0,
                                    GL_VERTEX_PROGRAM_ARB,
                                    false,
                                    &ZVProgramState::currentVertexProgram,
                                    &ZVProgramState::vertexDefault,
                                    &ZVProgramState::vertexBinding,
                                    &ZVProgramBits::vertexBindBit,
                                    &ZVProgramState::vertexEnvParams,
                                    &ZVProgramBits::vertexEnvParameter,
                                    &ZVProgramBits::vertexEnvParameters,
                                    vertexEnvLimit(toCtx),
                                    vertexLocalLimit(toCtx)};
        diffKind(vertex, b, fromCtx, toCtx, pass);
    }

    if (to->fragmentProgramNVEnabled || to->fragmentProgramARBEnabled) {
        // When both fragment enables are on, the NV one decides. For fragments the syntax follows
        // the enable and not the program's flag, and only the NV kind has named parameters.
        const bool nv = to->fragmentProgramNVEnabled;
        // A switch gives an ARB program's local parameters the ARB target.
        const GLenum localTarget = nv && !(isSwitch && to->currentFragmentProgram->arbSyntax)
                                       ? GL_FRAGMENT_PROGRAM_NV
                                       : GL_FRAGMENT_PROGRAM_ARB;
        const ProgramKind fragment = {nv ? GLenum(GL_FRAGMENT_PROGRAM_NV) : GLenum(GL_FRAGMENT_PROGRAM_ARB),
                                      !nv,
                                      localTarget,
                                      nv,
                                      &ZVProgramState::currentFragmentProgram,
                                      &ZVProgramState::fragmentDefault,
                                      &ZVProgramState::fragmentBinding,
                                      &ZVProgramBits::fragmentBindBit,
                                      &ZVProgramState::fragmentEnvParams,
                                      &ZVProgramBits::fragmentEnvParameter,
                                      &ZVProgramBits::fragmentEnvParameters,
                                      fragmentEnvLimit(toCtx),
                                      ZV_MAX_FRAGMENT_LOCAL_PARAMS};
        diffKind(fragment, b, fromCtx, toCtx, pass);
    }

    // The group's bit is settled last, after its members. It is settled even when a disabled kind
    // was skipped; that kind's own bits remain and are found when a later change brings the diff
    // back to the group.
    settle(b->dirty, pass);
}

// Wraps the context so that it can pass through the table walk's untyped argument with its const
// kept.
struct ResendArg {
    const ZVContext *ctx;
};

// One program bound and given its text by the syntax it was given it in
// (the default programs take text only through the ARB call); an ARB
// program then gets the parameters. A program never given text gets the
// bind alone: there is nothing to send, and a null text is no text to the
// implementation.
void resend(const ZVContext *ctx, const ZVProgram *prog, bool arb)
{
    const ZVProgramState *p = &ctx->program;
    // Bound in its own syntax first, because the ARB text and parameter calls below act on the
    // bound program.
    sendBind(arb, prog->target, prog->id);
    if (!prog->programText)
        return;
    // A program loaded through the NV call gets its text here and no parameters.
    if (!arb) {
        diff_api.LoadProgramNV(prog->target, prog->id, prog->textLength, prog->programText);
        return;
    }
    diff_api.ProgramStringARB(prog->target, prog->format, prog->textLength, prog->programText);
    if (prog->target == GL_VERTEX_PROGRAM_ARB) {
        // Environment parameters belong to the context, so each ARB program with text sends the
        // same set again; repeating them does not change the result.
        for (GLuint i = 0; i < vertexEnvLimit(ctx); i++)
            diff_api.ProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, i, p->vertexEnvParams[i]);
        for (GLuint i = 0; i < vertexLocalLimit(ctx); i++)
            diff_api.ProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, i, prog->localParams[i]);
    } else if (prog->target == GL_FRAGMENT_PROGRAM_ARB) {
        for (GLuint i = 0; i < fragmentEnvLimit(ctx); i++)
            diff_api.ProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, i, p->fragmentEnvParams[i]);
        for (GLuint i = 0; i < ZV_MAX_FRAGMENT_LOCAL_PARAMS; i++)
            diff_api.ProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, i, prog->localParams[i]);
    } else {
        zvError("Unexpected program target");
    }
}

// The walk's callback. The key is not used, as the record holds its own name. Each call leaves its
// program bound, so the walk must be followed by a rebind of the current programs.
void resendProgram(unsigned long, void *data, void *arg)
{
    const ZVProgram *prog = static_cast<const ZVProgram *>(data);
    resend(static_cast<ResendArg *>(arg)->ctx, prog, prog->arbSyntax != 0);
}

// A default program is bound back through the ARB call: its syntax flag
// says only how name 0 was last bound, if ever, and both calls bind it.
void rebind(const ZVProgram *prog)
{
    // Example: a default that has only ever been bound by the NV call, or never at all, has a
    // false flag but id 0, and so goes through the ARB call; program 7 with a false flag goes
    // through the NV call.
    sendBind(prog->arbSyntax || prog->id == 0, prog->target, prog->id);
}

}  // namespace

void zvStateProgramDiff(ZVProgramBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    // The diff form: "from" is updated to follow the implementation, and only the target's bits
    // are cleared.
    programDiff(bits, targetBits, fromCtx, toCtx, false);
}

void zvStateProgramSwitch(ZVProgramBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    // The ordinary switch comes first, then the pending resend, which sets the implementation's
    // programs and bindings from the target's records whatever the bits said.
    programDiff(bits, targetBits, fromCtx, toCtx, true);
    zvStateProgramResync(fromCtx, toCtx);
}

// The switch's step for a pending resync, which runs whether or not the
// group has anything flagged: the embedding code sets the request without
// marking a bit.
void zvStateProgramResync(ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)fromCtx;
    if (toCtx->program.resyncPending) {
        // The request is used up before the resend, so one request leads to one resend.
        toCtx->program.resyncPending = GL_FALSE;
        zvStateDiffAllPrograms(toCtx);
    }
}

void zvStateDiffAllPrograms(ZVContext *ctx)
{
    ResendArg arg = {ctx};
    // The order of the walk does not matter, since each program is bound before anything is sent
    // to it and the final bindings are made below.
    zvHashtableWalk(ctx->program.programTable, resendProgram, &arg);
    // The defaults are not in the table and need this separate pass. A shared default has no text
    // and is skipped, so only an own default that was given a text is sent, always by the ARB
    // call.
    for (const ZVProgram *prog : {ctx->program.vertexDefault, ctx->program.fragmentDefault})
        if (prog && prog->programText)
            resend(ctx, prog, true);
    // Comes last because the walk and the defaults have left arbitrary programs bound. Both
    // current pointers must be set, as they are between the group's init and destroy.
    rebind(ctx->program.currentVertexProgram);
    rebind(ctx->program.currentFragmentProgram);
}
