// Name generation and registration for the object tables of a shared record.
#include "zv_state.h"

#define ZV_SOURCE_FILE "state_tracker/state_texture"

void zvStateGenNames(ZVHashTable *table, GLsizei n, GLuint *names)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    zvStateRunFlush(g);
    if (g->current.insideBeginEnd) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "zvStateGenNames called in Begin/End");
        return;
    }
    if (n < 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "Negative n passed to zvStateGenNames: %d", n);
        return;
    }
    if (n == 0)
        return;
    GLuint first = zvHashtableAllocKeys(table, n);
    if (!first) {
        ZV_STATE_ERROR(GL_OUT_OF_MEMORY, "glGenTextures");
        return;
    }
    for (GLsizei i = 0; i < n; i++)
        names[i] = first + static_cast<GLuint>(i);
}

void zvStateRegNames(ZVHashTable *table, GLsizei n, GLuint *names)
{
    for (GLsizei i = 0; i < n; i++) {
        if (!names[i]) {
            zvWarning("RegNames: requested to register a null name");
            continue;
        }
        GLboolean isNewKey = zvHashtableAllocRegisterKey(table, names[i]);
        ZV_CHECK(isNewKey, ZV_SOURCE_FILE);
    }
}
