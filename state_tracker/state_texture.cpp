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

// ---------------------------------------------------------------------------
// Texture objects in the shared record.

void zvStateDeleteTextureObjectData(ZVTextureObject *tobj)
{
    if (!ZV_CHECK(tobj, ZV_SOURCE_FILE))
        return;
    for (ZVTextureLevel *&face : tobj->level) {
        if (!face)
            continue;
        for (int l = 0; l < ZV_MAX_MIPMAP_LEVELS; l++) {
            zvFree(face[l].pixels);
            face[l].pixels = nullptr;
            face[l].byteCount = 0;
        }
        zvFree(face);
        face = nullptr;
    }
}

void zvStateDeleteTextureObject(ZVTextureObject *tobj)
{
    if (!tobj)
        return;
    zvStateDeleteTextureObjectData(tobj);
    zvFree(tobj);
}

void zvStateDeleteTextureCallback(void *texture)
{
    zvStateDeleteTextureObject(static_cast<ZVTextureObject *>(texture));
}

// The table that holds a texture is its own context's, so releasing one
// context's use never deletes an unrelated texture of the same name in
// another shared record.
void zvStateReleaseTexture(ZVContext *ctx, ZVTextureObject *texture)
{
    if (!ZV_CHECK(ctx && texture, ZV_SOURCE_FILE))
        return;
    zvBitsClear(texture->usedBy, ctx->id);
    if (zvBitsFindAny(texture->usedBy) >= 0)
        return;
    if (!globalShared) {
        zvWarning("no global shared");
        return;
    }
    if (texture->keepOnRelease)
        return;
    ZVHashTable *table = ctx->shared->textureTable;
    if (zvHashtableSearch(table, texture->id) == texture)
        zvHashtableDelete(table, texture->id, zvStateDeleteTextureCallback);
}

static uint32_t *textureUsedBy(void *obj)
{
    return static_cast<ZVTextureObject *>(obj)->usedBy;
}

static bool textureKeptOnRelease(void *obj)
{
    return static_cast<ZVTextureObject *>(obj)->keepOnRelease != 0;
}

const ZVSharedKind zvTextureSharedKind = {
    &ZVSharedState::textureTable, zvStateDeleteTextureCallback, textureUsedBy, textureKeptOnRelease,
};

void zvStateTextureInit(ZVContext *ctx)
{
    ctx->texture.activeUnit = 0;
}

void zvStateTextureDestroy(ZVContext *ctx)
{
    (void)ctx;
}
