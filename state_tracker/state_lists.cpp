// The lists group: display-list names in the shared table, the list being
// compiled with its mode, and the list base. List contents live in the GL
// implementation further down the stream; only the names are kept here.
#include "state/zv_diff_members.h"

#define ZV_SOURCE_FILE "state_tracker/state_lists"

// The Begin/End test of the entry points with a result: records the error
// and says whether the call must stop.
static bool insideBeginEnd(const ZVContext *g, const char *message)
{
    if (!g->current.insideBeginEnd)
        return false;
    ZV_STATE_ERROR(GL_INVALID_OPERATION, "%s", message);
    return true;
}

void zvStateListsInit(ZVContext *ctx)
{
    ctx->lists.listBase = 0;
    ctx->lists.compilingList = 0;
    ctx->lists.compileMode = 0;
    zvBitsOr(stateBits->lists.listBase, ctx->bitId);
    zvBitsOr(stateBits->lists.dirty, ctx->bitId);
}

void zvStateListsDestroy(ZVContext *ctx)
{
    (void)ctx;
}

void ZVAPIENTRY zvStateNewList(GLuint list, GLenum mode)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glNewList called in Begin/End");
    if (list == 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glNewList(list=0)");
        return;
    }
    if (g->lists.compilingList) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glNewList called inside display list");
        return;
    }
    if (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glNewList invalid mode");
        return;
    }
    zvStateRunFlush(g);
    ZVHashTable *names = g->shared->dlistTable;
    if (!zvHashtableIsKeyUsed(names, list))
        zvHashtableAdd(names, list, nullptr);
    g->lists.compileMode = mode;
    g->lists.compilingList = list;
}

void ZVAPIENTRY zvStateEndList(void)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glEndList called in Begin/End");
    if (!g->lists.compilingList) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glEndList called outside display list");
        return;
    }
    g->lists.compilingList = 0;
    g->lists.compileMode = 0;
}

GLuint ZVAPIENTRY zvStateGenLists(GLsizei range)
{
    ZV_GET_CURRENT_OR_RETURN(g, 0);
    if (insideBeginEnd(g, "glGenLists called in Begin/End"))
        return 0;
    if (range < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "Negative range passed to glGenLists: %d", range);
        return 0;
    }
    GLuint start = zvHashtableAllocKeys(g->shared->dlistTable, range);
    ZV_CHECK_TEXT(start > 0, "start > 0", ZV_SOURCE_FILE);
    return start;
}

// The block ends at the largest name: the table's block deletion clamps
// list + range - 1 there rather than wrapping round to the low names.
void ZVAPIENTRY zvStateDeleteLists(GLuint list, GLsizei range)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glDeleteLists called in Begin/End");
    if (range < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "Negative range passed to glDeleteLists: %d", range);
        return;
    }
    zvHashtableDeleteBlock(g->shared->dlistTable, list, range, zvFree);
}

GLboolean ZVAPIENTRY zvStateIsList(GLuint list)
{
    ZV_GET_CURRENT_OR_RETURN(g, GL_FALSE);
    if (insideBeginEnd(g, "GenLists called in Begin/End"))
        return GL_FALSE;
    if (list == 0)
        return GL_FALSE;
    return zvHashtableIsKeyUsed(g->shared->dlistTable, list);
}

void ZVAPIENTRY zvStateListBase(GLuint base)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "ListBase called in Begin/End");
    zvStateStore(g->lists.listBase, base, stateBits->lists.listBase, stateBits->lists.dirty, g);
}

// Diff and switch: the list base. The compiling list and its mode belong to
// the GL stream, not to the context's state, and are never sent.
namespace {

constexpr ZVDiffItem<ZVListsState> listBaseItems[] = {
    zvValueItem<&ZVListsState::listBase>(
        [](const ZVListsState &to, const ZVDiffPass &) { diff_api.ListBase(to.listBase); }),
};

constexpr ZVDiffMember<ZVListsState, ZVListsBits> listsMembers[] = {
    {&ZVListsBits::listBase, listBaseItems},
};

}  // namespace

void zvStateListsDiff(ZVListsBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    zvDiffGroup<ZVListsState, ZVListsBits>(listsMembers, &ZVContext::lists, bits, false, targetBits, fromCtx, toCtx);
}

void zvStateListsSwitch(ZVListsBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    zvDiffGroup<ZVListsState, ZVListsBits>(listsMembers, &ZVContext::lists, bits, true, targetBits, fromCtx, toCtx);
}
