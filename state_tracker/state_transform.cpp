// The transform group: matrix modes and stacks, clip planes, the cached
// transform.
#include "state/zv_diff_members.h"

#include <cstring>

#define ZV_SOURCE_FILE "state_tracker/state_transform"

// ---------------------------------------------------------------------------
// Stacks and points.

void zvStateInitMatrixStack(ZVMatrixStack *stack, int maxDepth)
{
    stack->maxDepth = static_cast<GLuint>(maxDepth);
    stack->depth = 0;
    stack->stack = static_cast<ZVmatrix *>(zvAlloc(sizeof(ZVmatrix) * static_cast<size_t>(maxDepth)));
    if (stack->stack)
        zvMatrixInit(stack->stack);
    stack->top = stack->stack;
}

static void matrixElements(const ZVmatrix *m, GLfloat e[16])
{
    std::memcpy(e, m, sizeof(GLfloat) * 16);
}

void zvStateTransformXformPointMatrixf(const ZVmatrix *m, GLfloat *p)
{
    GLfloat e[16];
    matrixElements(m, e);
    const GLfloat x = p[0], y = p[1], z = p[2], w = p[3];
    for (int k = 0; k < 4; k++)
        p[k] = e[k] * x + e[4 + k] * y + e[8 + k] * z + e[12 + k] * w;
}

void zvStateTransformXformPointMatrixd(const ZVmatrix *m, GLdouble *p)
{
    GLfloat e[16];
    matrixElements(m, e);
    const GLdouble x = p[0], y = p[1], z = p[2], w = p[3];
    for (int k = 0; k < 4; k++)
        p[k] = GLdouble(e[k]) * x + GLdouble(e[4 + k]) * y + GLdouble(e[8 + k]) * z + GLdouble(e[12 + k]) * w;
}

void zvStateTransformUpdateTransform(ZVTransformState *t)
{
    zvMatrixMultiply(&t->cachedTransform, t->projectionStack.top, t->modelViewStack.top);
    t->cachedTransformValid = GL_TRUE;
}

void zvStateTransformXformPoint(ZVTransformState *t, GLfloat *p)
{
    if (!t->cachedTransformValid)
        zvStateTransformUpdateTransform(t);
    zvStateTransformXformPointMatrixf(&t->cachedTransform, p);
}

// ---------------------------------------------------------------------------
// Creation and destruction.

static int textureStackCount(const ZVContext *ctx)
{
    int n = ctx->limits.maxTextureUnits;
    return n < 0 ? 0 : (n > ZV_MAX_TEXTURE_MATRIX_UNITS ? ZV_MAX_TEXTURE_MATRIX_UNITS : n);
}

void zvStateTransformInit(ZVContext *ctx)
{
    ZVTransformState *t = &ctx->transform;
    ZVTransformBits *tb = &stateBits->transform;
    t->matrixMode = GL_MODELVIEW;
    zvBitsOr(tb->matrixMode, ctx->bitId);
    zvStateInitMatrixStack(&t->modelViewStack, 32);
    zvStateInitMatrixStack(&t->projectionStack, 32);
    zvStateInitMatrixStack(&t->colorStack, 2);
    for (int i = 0; i < textureStackCount(ctx); i++)
        zvStateInitMatrixStack(&t->textureStack[i], 10);
    for (ZVMatrixStack &s : t->programStack)
        zvStateInitMatrixStack(&s, 4);
    t->currentStack = &t->modelViewStack;
    zvBitsOr(tb->modelviewMatrix, ctx->bitId);
    zvBitsOr(tb->projectionMatrix, ctx->bitId);
    zvBitsOr(tb->colorMatrix, ctx->bitId);
    zvBitsOr(tb->textureMatrix, ctx->bitId);
    zvBitsOr(tb->programMatrix, ctx->bitId);
    tb->currentMatrix = tb->modelviewMatrix;
    t->normalize = GL_FALSE;
    zvBitsOr(tb->enable, ctx->bitId);
    t->clipPlane = static_cast<GLdouble(*)[4]>(zvCalloc(sizeof(GLdouble) * 4 * ZV_MAX_CLIP_PLANES));
    t->clipEnable = static_cast<GLboolean *>(zvCalloc(ZV_MAX_CLIP_PLANES));
    zvBitsOr(tb->clipPlane, ctx->bitId);
    t->rescaleNormals = GL_FALSE;
    t->rasterPositionUnclipped = GL_FALSE;
    t->cachedTransformValid = GL_FALSE;
    zvBitsOr(tb->dirty, ctx->bitId);
}

void zvStateTransformDestroy(ZVContext *ctx)
{
    ZVTransformState *t = &ctx->transform;
    zvFree(t->modelViewStack.stack);
    zvFree(t->projectionStack.stack);
    zvFree(t->colorStack.stack);
    for (int i = 0; i < textureStackCount(ctx); i++)
        zvFree(t->textureStack[i].stack);
    for (ZVMatrixStack &s : t->programStack)
        zvFree(s.stack);
    zvFree(t->clipPlane);
    zvFree(t->clipEnable);
    zvMemZero(t, sizeof *t);
}

// ---------------------------------------------------------------------------
// Diff and switch.

void zvStateTransformDiff(ZVTransformBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}

void zvStateTransformSwitch(ZVTransformBits *bits, const uint32_t *targetBits, ZVContext *fromCtx,
                            ZVContext *toCtx)
{
    (void)bits, (void)targetBits, (void)fromCtx, (void)toCtx;
}
