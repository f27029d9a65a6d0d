// Dispatch-table utilities of the loader: initialisation, copying with the
// copy bookkeeping, and the option helpers.
#include "zv_spu.h"
#include "zv_util.h"

#define ZV_SOURCE_FILE "spu_loader/spuinit"

void zvSPUInitDispatchTable(ZVDispatchTable *table)
{
    table->copies = nullptr;
    table->copySource = nullptr;
    table->reserved[0] = nullptr;
    table->reserved[1] = nullptr;
}

// Unlinks and frees the first node of list whose copy is table.
static bool unlinkCopy(ZVCopyListNode **list, const ZVDispatchTable *table)
{
    for (ZVCopyListNode **link = list; *link; link = &(*link)->next) {
        if ((*link)->copy == table) {
            ZVCopyListNode *node = *link;
            *link = node->next;
            zvFree(node);
            return true;
        }
    }
    return false;
}

void zvSPUCopyDispatchTable(ZVDispatchTable *dst, ZVDispatchTable *src)
{
    auto **to = zvDispatchSlots(dst);
    auto **from = zvDispatchSlots(src);
    for (int i = 0; i < ZV_SLOT_COUNT; i++)
        to[i] = from[i];

    // A re-copy first takes the destination off the list of the chain's
    // first table. When it was last filled from an intermediate copy, its
    // node hangs on that copy's list instead, so a re-copy from the same
    // source finds it there.
    if (dst->copySource && !unlinkCopy(&dst->copySource->copies, dst) && src != dst->copySource)
        unlinkCopy(&src->copies, dst);
    dst->copySource = src->copySource ? src->copySource : src;

    auto *node = static_cast<ZVCopyListNode *>(zvAlloc(sizeof(ZVCopyListNode)));
    if (!node)
        return;
    node->copy = dst;
    node->next = src->copies;
    src->copies = node;
}

void zvSPUSetDefaultParams(void *stagePrivate, ZVPluginOption *options)
{
    if (!options)
        return;
    for (ZVPluginOption *opt = options; opt->name; opt++)
        opt->setter(stagePrivate, opt->defaultValue);
}

int zvSPUGetEnumIndex(ZVPluginOption *options, const char *optName, const char *value)
{
    if (!options)
        return -1;
    size_t n = zvStrlen(value);
    ZVPluginOption *opt = options;
    while (opt->name && zvStrcmp(opt->name, optName) != 0)
        opt++;
    if (!opt->name)
        return -1;
    ZV_CHECK_TEXT(opt->type == ZV_ENUM, "opt->type == ZV_ENUM", ZV_SOURCE_FILE);
    if (!opt->choices)
        return -1;

    char **pieces = zvStrSplit(opt->choices, ",");
    int found = -1;
    for (int i = 0; pieces && pieces[i]; i++) {
        const char *e = zvStrchr(pieces[i], '\'');
        if (!ZV_CHECK_TEXT(e, "e", ZV_SOURCE_FILE))
            continue;
        if (zvStrncmp(e + 1, value, n) == 0 && zvStrlen(e + 1) > n && e[n + 1] == '\'') {
            found = i;
            break;
        }
    }
    zvFreeStrings(pieces);
    return found;
}
