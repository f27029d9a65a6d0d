// The evaluator group: one- and two-dimensional maps, grids, auto-normal.
#pragma once

#include "state/zv_bits.h"
#include "zv_common.h"

// Keeps a context's evaluator state as one record, with a matching record of dirty bits for
// diffing and switching contexts. The Map, MapGrid and GetMap entry points take no context
// argument, while init, destroy, diff and switch are handed theirs. One target index k selects the
// same slot in the maps, the enables and their bits.
struct ZVContext;

// Map targets of each dimension: GL_MAP1_COLOR_4 ... GL_MAP1_VERTEX_4 and
// GL_MAP2_COLOR_4 ... GL_MAP2_VERTEX_4, index k = target - the first.
#define ZV_EVALUATOR_TARGETS 9
#define ZV_MAX_EVAL_ORDER 30

struct ZVEvaluator1D {
    GLfloat u1, u2;
    GLfloat du;
    GLint order;
    // Plain assignment of this record copies the address, leaving two owners of one block, and a
    // bytewise compare sees addresses, not coefficients. Three components at order 4 need 12
    // floats.
    GLfloat *coeff;  // owned: components x order floats
};

struct ZVEvaluator2D {
    GLfloat u1, u2, v1, v2;
    GLfloat du, dv;
    GLint uorder, vorder;
    // With v fastest, control point (i, j) starts at (i * vorder + j) * components: for three
    // components and vorder 4, point (2, 1) starts at float 27.
    GLfloat *coeff;  // owned: components x uorder x vorder floats, v fastest
};

struct ZVEvaluatorGrid1D {
    GLint un;
    GLfloat u1, u2;
};

struct ZVEvaluatorGrid2D {
    GLint un, vn;
    GLfloat u1, u2, v1, v2;
};

// The 1D and 2D maps of one k have separate enables and storage, but each dimension has a single
// grid shared by its nine targets.
struct ZVEvaluatorState {
    GLboolean enable1D[ZV_EVALUATOR_TARGETS];
    GLboolean enable2D[ZV_EVALUATOR_TARGETS];
    GLboolean autoNormal;
    ZVEvaluator1D eval1D[ZV_EVALUATOR_TARGETS];
    ZVEvaluator2D eval2D[ZV_EVALUATOR_TARGETS];
    ZVEvaluatorGrid1D grid1D;
    ZVEvaluatorGrid2D grid2D;
};

struct ZVEvaluatorBits {
    ZVbitvalue eval1D[ZV_EVALUATOR_TARGETS];
    ZVbitvalue eval2D[ZV_EVALUATOR_TARGETS];
    ZVbitvalue enable;
    // One bit value per target, beside the single `enable` above.
    ZVbitvalue enable1D[ZV_EVALUATOR_TARGETS];
    ZVbitvalue enable2D[ZV_EVALUATOR_TARGETS];
    ZVbitvalue grid1D;
    ZVbitvalue grid2D;
    ZVbitvalue dirty;
};

// Components of a control point of target index k (both dimensions).
GLint zvStateEvaluatorComponents(int k);

ZV_EXPORT void zvStateEvaluatorInit(ZVContext *ctx);
ZV_EXPORT void zvStateEvaluatorDestroy(ZVContext *ctx);
ZV_EXPORT void ZVAPIENTRY zvStateMap1f(GLenum target, GLfloat u1, GLfloat u2, GLint stride, GLint order,
                                       const GLfloat *points);
ZV_EXPORT void ZVAPIENTRY zvStateMap1d(GLenum target, GLdouble u1, GLdouble u2, GLint stride, GLint order,
                                       const GLdouble *points);
// Strides count floats, not bytes: a tightly packed 4 x 4 map of three components, v fastest, has
// vstride 3 and ustride 12.
ZV_EXPORT void ZVAPIENTRY zvStateMap2f(GLenum target, GLfloat u1, GLfloat u2, GLint ustride, GLint uorder, GLfloat v1,
                                       GLfloat v2, GLint vstride, GLint vorder, const GLfloat *points);
ZV_EXPORT void ZVAPIENTRY zvStateMap2d(GLenum target, GLdouble u1, GLdouble u2, GLint ustride, GLint uorder,
                                       GLdouble v1, GLdouble v2, GLint vstride, GLint vorder, const GLdouble *points);
ZV_EXPORT void ZVAPIENTRY zvStateMapGrid1f(GLint un, GLfloat u1, GLfloat u2);
ZV_EXPORT void ZVAPIENTRY zvStateMapGrid1d(GLint un, GLdouble u1, GLdouble u2);
ZV_EXPORT void ZVAPIENTRY zvStateMapGrid2f(GLint un, GLfloat u1, GLfloat u2, GLint vn, GLfloat v1, GLfloat v2);
ZV_EXPORT void ZVAPIENTRY zvStateMapGrid2d(GLint un, GLdouble u1, GLdouble u2, GLint vn, GLdouble v1, GLdouble v2);
// No buffer size is passed, so `values` must have room for the whole answer; GL_COEFF returns
// every coefficient of the map.
ZV_EXPORT void ZVAPIENTRY zvStateGetMapfv(GLenum target, GLenum query, GLfloat *values);
ZV_EXPORT void ZVAPIENTRY zvStateGetMapdv(GLenum target, GLenum query, GLdouble *values);
ZV_EXPORT void ZVAPIENTRY zvStateGetMapiv(GLenum target, GLenum query, GLint *values);
ZV_EXPORT void zvStateEvaluatorDiff(ZVEvaluatorBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
ZV_EXPORT void zvStateEvaluatorSwitch(ZVEvaluatorBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx);
