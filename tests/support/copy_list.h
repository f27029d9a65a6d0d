// Frees the copy-list nodes a test's dispatch table collected (each table
// copied from it, such as the state tracker's diff table, adds one).
#pragma once

#include "zv_dispatch.h"
#include "zv_util.h"

inline void zvtestFreeCopies(ZVDispatchTable *table)
{
    while (ZVCopyListNode *node = table->copies) {
        table->copies = node->next;
        zvFree(node);
    }
}
