// The evaluator group: one- and two-dimensional maps, grids, auto-normal.
#include "state/zv_diff_members.h"

// Keeps each context's evaluator maps, grids and auto-normal flag, and brings the real GL from one
// context's values to another's. The Map and MapGrid entry points validate their arguments, store
// packed float copies in the current context and mark dirty bits; the GetMap queries read the same
// record back. The diff and switch entry points share one walk, which compares two contexts member
// by member, sends differences through diff_api and copies the sent values into the source record.
// Every map owns its control point array, so a point count must be worked out from the orders that
// belong to that array. Init must come before the other calls on a context, because it overwrites
// the array pointers without freeing them.
#define ZV_SOURCE_FILE "state_tracker/state_evaluators"

namespace {

using S = ZVEvaluatorState;
using B = ZVEvaluatorBits;

// Values per control point, indexed by the target's offset from GL_MAP1_COLOR_4 or
// GL_MAP2_COLOR_4. Both enum runs list their targets in the same order, so one table serves both
// dimensions; offset 7, a three-component vertex, gives 3.
constexpr GLint kComponents[ZV_EVALUATOR_TARGETS] = {4, 1, 3, 1, 2, 3, 4, 3, 4};

// The default control point of each target; its first components values.
constexpr GLfloat kDefaultPoint[ZV_EVALUATOR_TARGETS][4] = {
    {1, 1, 1, 1}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 1},
    {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
};

// The target index of a 1D (first GL_MAP1_COLOR_4) or 2D target, or -1.
int targetIndex(GLenum target, GLenum first)
{
    // The subtraction is unsigned, so a target below first wraps round to a huge value and the
    // single comparison rejects both ends of the range.
    GLuint k = target - first;
    return k < ZV_EVALUATOR_TARGETS ? static_cast<int>(k) : -1;
}

// Number of floats in the map's array, not of control points: order 4 with 3 components gives 12.
// A null array counts as 0 whatever the order says, which keeps the copy loops and comparisons off
// it.
GLint pointCount1D(const ZVEvaluator1D &e, int k) { return e.coeff ? kComponents[k] * e.order : 0; }
GLint pointCount2D(const ZVEvaluator2D &e, int k) { return e.coeff ? kComponents[k] * e.uorder * e.vorder : 0; }

// One count covers both arrays, so the caller must have found the orders equal first. The
// comparison is of bytes: 0.0 and -0.0 differ, while NaNs with the same bits are equal.
bool pointsDiffer(const GLfloat *a, const GLfloat *b, GLint count)
{
    return count > 0 && std::memcmp(a, b, static_cast<size_t>(count) * sizeof(GLfloat)) != 0;
}

// Makes *dst a copy of count values of src; the array is replaced by one of
// count values unless it already holds that many. False (and *dst left
// alone) when that array cannot be allocated.
bool copyPoints(GLfloat **dst, GLint dstCount, const GLfloat *src, GLint count)
{
    // An equal count is enough to reuse the array, even for another shape: with 3 components, 2 by
    // 3 and 3 by 2 points both take 18 floats. A count of 0 still allocates one float, so a null
    // result can only mean failure.
    if (dstCount != count) {
        auto *fresh = static_cast<GLfloat *>(zvAlloc(static_cast<size_t>(count > 0 ? count : 1) * sizeof(GLfloat)));
        if (!fresh)
            return false;
        // The old array goes only after the new one exists, which is what leaves *dst usable on
        // failure.
        zvFree(*dst);
        *dst = fresh;
    }
    // With no values to copy, src may be null and must not reach memcpy.
    if (count > 0)
        std::memcpy(*dst, src, static_cast<size_t>(count) * sizeof(GLfloat));
    return true;
}

// A new array of one default control point, or null.
GLfloat *defaultPoints(int k)
{
    auto *p = static_cast<GLfloat *>(zvAlloc(static_cast<size_t>(kComponents[k]) * sizeof(GLfloat)));
    if (p)
        std::memcpy(p, kDefaultPoint[k], static_cast<size_t>(kComponents[k]) * sizeof(GLfloat));
    return p;
}

}  // namespace

// Range-checked access to the component table for other code; an index outside the table gives 0
// instead of reading past it.
GLint zvStateEvaluatorComponents(int k)
{
    return k >= 0 && k < ZV_EVALUATOR_TARGETS ? kComponents[k] : 0;
}

void zvStateEvaluatorInit(ZVContext *ctx)
{
    // The fields are overwritten without a look at their old contents, so a context that already
    // owns control points must go through zvStateEvaluatorDestroy first.
    S *e = &ctx->evaluator;
    B *eb = &stateBits->evaluator;
    e->autoNormal = GL_FALSE;
    zvBitsOr(eb->enable, ctx->bitId);
    for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++) {
        ZVEvaluator1D &m = e->eval1D[k];
        m.u1 = 0.0f;
        m.u2 = 1.0f;
        m.du = 0.0f;
        m.coeff = defaultPoints(k);
        // If the default point could not be allocated, the map gets order 0 along with its null
        // array, so the two stay consistent and the map reads as empty.
        m.order = m.coeff ? 1 : 0;
        zvBitsOr(eb->eval1D[k], ctx->bitId);
    }
    for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++) {
        ZVEvaluator2D &m = e->eval2D[k];
        m.u1 = m.v1 = 0.0f;
        m.u2 = m.v2 = 1.0f;
        m.du = m.dv = 0.0f;
        m.coeff = defaultPoints(k);
        m.uorder = m.vorder = m.coeff ? 1 : 0;
        zvBitsOr(eb->eval2D[k], ctx->bitId);
    }
    // One segment over the domain 0 to 1, in the field order un, u1, u2; the 2D grid lists both
    // segment counts before its bounds.
    e->grid1D = {1, 0.0f, 1.0f};
    e->grid2D = {1, 1, 0.0f, 1.0f, 0.0f, 1.0f};
    zvBitsOr(eb->grid1D, ctx->bitId);
    zvBitsOr(eb->grid2D, ctx->bitId);
    // The group's own dirty value is marked as well as the members', because the drivers test that
    // value to decide whether to visit the group at all.
    zvBitsOr(eb->dirty, ctx->bitId);
}

void zvStateEvaluatorDestroy(ZVContext *ctx)
{
    S *e = &ctx->evaluator;
    for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++) {
        zvFree(e->eval1D[k].coeff);
        // A nulled pointer makes the point count 0, although the order fields keep their old
        // values.
        e->eval1D[k].coeff = nullptr;
        zvFree(e->eval2D[k].coeff);
        e->eval2D[k].coeff = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Map1 and Map2: the double forms convert the domain to float first and each
// control point while copying.

template <class T>
static void map1(GLenum target, GLfloat u1, GLfloat u2, GLint stride, GLint order, const T *points)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "Map1d called in begin/end");
    // The flush comes before the argument checks, so it also happens for a call that is then
    // rejected.
    zvStateRunFlush(g);
    // Equal bounds would make the division for du below a division by zero. The double form
    // arrives already narrowed, so two doubles that round to the same float are rejected too.
    // Reversed bounds pass and give a negative du.
    if (u1 == u2) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glMap1d(u1==u2)");
        return;
    }
    if (order < 1 || order > ZV_MAX_EVAL_ORDER) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glMap1d(bad uorder)");
        return;
    }
    if (!points) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glMap1d(null points)");
        return;
    }
    const int k = targetIndex(target, GL_MAP1_COLOR_4);
    if (k < 0) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "glMap1d(bad target)");
        return;
    }
    const GLint comps = kComponents[k];
    // The stride counts values of T, not bytes, and has to cover at least one whole point. The
    // test needs the component count, so it can only follow the target check.
    if (stride < comps) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glMap1d(bad ustride");
        return;
    }
    if (g->texture.activeUnit != 0) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glMap1d(current texture unit must be zero)");
        return;
    }
    // The new array is allocated and filled before the stored map is touched, so running out of
    // memory leaves the previous map whole.
    auto *coeff = static_cast<GLfloat *>(zvAlloc(static_cast<size_t>(comps * order) * sizeof(GLfloat)));
    if (!coeff) {
        ZV_STATE_ERROR(GL_OUT_OF_MEMORY, "glMap1d(out of memory)");
        return;
    }
    // Packs the points tightly, dropping the gaps the caller's stride leaves. With 3 components
    // and stride 5, the second point is read from points[5] to points[7] and stored in coeff[3] to
    // coeff[5]. The index is widened before the multiplication so that a large stride cannot
    // overflow an int.
    for (GLint i = 0; i < order; i++)
        for (GLint c = 0; c < comps; c++)
            coeff[i * comps + c] = static_cast<GLfloat>(points[static_cast<ptrdiff_t>(i) * stride + c]);
    ZVEvaluator1D &e = g->evaluator.eval1D[k];
    e.u1 = u1;
    e.u2 = u2;
    e.order = order;
    // Reciprocal of the domain's width, kept with the bounds: a domain from 0 to 4 gives 0.25.
    e.du = 1.0f / (u2 - u1);
    zvFree(e.coeff);
    e.coeff = coeff;
    // There is no comparison with the old map, so defining identical points again still marks it.
    zvStateMark(stateBits->evaluator.eval1D[k], stateBits->evaluator.dirty, g);
}

template <class T>
static void map2(GLenum target, GLfloat u1, GLfloat u2, GLint ustride, GLint uorder, GLfloat v1, GLfloat v2,
                 GLint vstride, GLint vorder, const T *points)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "glMap2d()");
    zvStateRunFlush(g);
    const int k = targetIndex(target, GL_MAP2_COLOR_4);
    // All the conditions in the table below are evaluated before the first is reported, so a bad
    // target needs a harmless count here; indexing kComponents with -1 would read outside it.
    const GLint comps = k < 0 ? 0 : kComponents[k];
    // The checks in order, each with the same text.
    const struct {
        bool failed;
        GLenum error;
    } checks[] = {
        {u1 == u2, GL_INVALID_VALUE},
        {v1 == v2, GL_INVALID_VALUE},
        {uorder < 1 || uorder > ZV_MAX_EVAL_ORDER, GL_INVALID_VALUE},
        {vorder < 1 || vorder > ZV_MAX_EVAL_ORDER, GL_INVALID_VALUE},
        {!points, GL_INVALID_VALUE},
        {k < 0, GL_INVALID_ENUM},
        {ustride < comps, GL_INVALID_VALUE},
        {vstride < comps, GL_INVALID_VALUE},
    };
    // The first failed row decides the error: a bad target together with u1 == u2 reports
    // GL_INVALID_VALUE, not GL_INVALID_ENUM.
    for (const auto &c : checks) {
        if (c.failed) {
            ZV_STATE_ERROR(c.error, "glMap2d()");
            return;
        }
    }
    auto *coeff = static_cast<GLfloat *>(zvAlloc(static_cast<size_t>(comps * uorder * vorder) * sizeof(GLfloat)));
    if (!coeff) {
        ZV_STATE_ERROR(GL_OUT_OF_MEMORY, "glMap2d(out of memory)");
        return;
    }
    // Stored with v running fastest, whatever strides the caller used. With 3 components and
    // vorder 4, point (1, 2) starts at (1 * 4 + 2) * 3 = 18. eval2DSend derives its strides from
    // this layout, so the two must change together.
    for (GLint i = 0; i < uorder; i++)
        for (GLint j = 0; j < vorder; j++)
            for (GLint c = 0; c < comps; c++)
                coeff[(i * vorder + j) * comps + c] = static_cast<GLfloat>(
                    points[static_cast<ptrdiff_t>(i) * ustride + static_cast<ptrdiff_t>(j) * vstride + c]);
    ZVEvaluator2D &e = g->evaluator.eval2D[k];
    e.u1 = u1;
    e.u2 = u2;
    e.v1 = v1;
    e.v2 = v2;
    e.uorder = uorder;
    e.vorder = vorder;
    e.du = 1.0f / (u2 - u1);
    e.dv = 1.0f / (v2 - v1);
    zvFree(e.coeff);
    e.coeff = coeff;
    zvStateMark(stateBits->evaluator.eval2D[k], stateBits->evaluator.dirty, g);
}

void ZVAPIENTRY zvStateMap1f(GLenum target, GLfloat u1, GLfloat u2, GLint stride, GLint order, const GLfloat *points)
{
    map1(target, u1, u2, stride, order, points);
}

void ZVAPIENTRY zvStateMap1d(GLenum target, GLdouble u1, GLdouble u2, GLint stride, GLint order,
                             const GLdouble *points)
{
    map1(target, static_cast<GLfloat>(u1), static_cast<GLfloat>(u2), stride, order, points);
}

void ZVAPIENTRY zvStateMap2f(GLenum target, GLfloat u1, GLfloat u2, GLint ustride, GLint uorder, GLfloat v1,
                             GLfloat v2, GLint vstride, GLint vorder, const GLfloat *points)
{
    map2(target, u1, u2, ustride, uorder, v1, v2, vstride, vorder, points);
}

void ZVAPIENTRY zvStateMap2d(GLenum target, GLdouble u1, GLdouble u2, GLint ustride, GLint uorder, GLdouble v1,
                             GLdouble v2, GLint vstride, GLint vorder, const GLdouble *points)
{
    map2(target, static_cast<GLfloat>(u1), static_cast<GLfloat>(u2), ustride, uorder, static_cast<GLfloat>(v1),
         static_cast<GLfloat>(v2), vstride, vorder, points);
}

// ---------------------------------------------------------------------------
// Grids.

void ZVAPIENTRY zvStateMapGrid1f(GLint un, GLfloat u1, GLfloat u2)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "Map1d called in begin/end");
    zvStateRunFlush(g);
    if (un <= 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glMapGrid1f(bad un)");
        return;
    }
    ZVEvaluatorGrid1D &grid = g->evaluator.grid1D;
    const bool same = grid.un == un && zvStateSameValue(grid.u1, u1) && zvStateSameValue(grid.u2, u2);
    // When this holds, the call ends before the store and marks nothing dirty.
    if (zvStateUnchanged(same, stateBits->evaluator.grid1D, g))
        return;
    grid = {un, u1, u2};
    zvStateMark(stateBits->evaluator.grid1D, stateBits->evaluator.dirty, g);
}

void ZVAPIENTRY zvStateMapGrid1d(GLint un, GLdouble u1, GLdouble u2)
{
    // Narrowing happens before the comparison with the stored grid, so doubles that differ only
    // beyond float precision count as the same value.
    zvStateMapGrid1f(un, static_cast<GLfloat>(u1), static_cast<GLfloat>(u2));
}

void ZVAPIENTRY zvStateMapGrid2f(GLint un, GLfloat u1, GLfloat u2, GLint vn, GLfloat v1, GLfloat v2)
{
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "Map1d called in begin/end");
    zvStateRunFlush(g);
    // Segment counts are checked in turn, so if both are bad the error text names un.
    if (un <= 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glMapGrid2f(bad un)");
        return;
    }
    if (vn <= 0) {
        ZV_STATE_ERROR(GL_INVALID_VALUE, "glMapGrid2f(bad vn)");
        return;
    }
    ZVEvaluatorGrid2D &grid = g->evaluator.grid2D;
    const bool same = grid.un == un && grid.vn == vn && zvStateSameValue(grid.u1, u1) &&
                      zvStateSameValue(grid.u2, u2) && zvStateSameValue(grid.v1, v1) && zvStateSameValue(grid.v2, v2);
    if (zvStateUnchanged(same, stateBits->evaluator.grid2D, g))
        return;
    grid = {un, vn, u1, u2, v1, v2};
    zvStateMark(stateBits->evaluator.grid2D, stateBits->evaluator.dirty, g);
}

void ZVAPIENTRY zvStateMapGrid2d(GLint un, GLdouble u1, GLdouble u2, GLint vn, GLdouble v1, GLdouble v2)
{
    zvStateMapGrid2f(un, static_cast<GLfloat>(u1), static_cast<GLfloat>(u2), vn, static_cast<GLfloat>(v1),
                     static_cast<GLfloat>(v2));
}

// ---------------------------------------------------------------------------
// Queries: `value` converts a control value or a domain bound, `order` an
// order.

template <class T, class Value, class Order>
static void getMap(GLenum target, GLenum query, T *values, const char *fn, Value value, Order order)
{
    // Shared body of the three queries; the two converters carry the differences in result type.
    // Nothing bounds the writes to values: the caller must provide components times order values
    // for GL_COEFF, for a 2D map times both orders.
    ZV_GET_CURRENT_OR_RETURN(g);
    ZV_BEGIN_END_CHECK(g, "Map1d called in begin/end");
    zvStateRunFlush(g);
    const S &e = g->evaluator;
    const int k1 = targetIndex(target, GL_MAP1_COLOR_4);
    const int k2 = targetIndex(target, GL_MAP2_COLOR_4);
    const bool known = query == GL_COEFF || query == GL_ORDER || query == GL_DOMAIN;
    // The 1D and 2D target ranges do not overlap, so at most one index is valid. An unknown query
    // and an unknown target share this one error, and values is left untouched.
    if (!known || (k1 < 0 && k2 < 0)) {
        ZV_STATE_ERROR(GL_INVALID_ENUM, "%s: invalid target: %d", fn, target);
        return;
    }
    if (k1 >= 0) {
        const ZVEvaluator1D &m = e.eval1D[k1];
        if (query == GL_COEFF) {
            // A map without an array has a count of 0, so nothing is written. An untouched
            // GL_MAP1_VERTEX_4 map yields its default point 0, 0, 0, 1.
            for (GLint i = 0, n = pointCount1D(m, k1); i < n; i++)
                values[i] = value(m.coeff[i]);
        } else if (query == GL_ORDER) {
            values[0] = order(m.order);
        } else {
            values[0] = value(m.u1);
            values[1] = value(m.u2);
        }
        return;
    }
    const ZVEvaluator2D &m = e.eval2D[k2];
    if (query == GL_COEFF) {
        for (GLint i = 0, n = pointCount2D(m, k2); i < n; i++)
            values[i] = value(m.coeff[i]);
    } else if (query == GL_ORDER) {
        values[0] = order(m.uorder);
        values[1] = order(m.vorder);
    } else {
        // Domain bounds go out as u1, u2, v1, v2, four values against two for a 1D map.
        values[0] = value(m.u1);
        values[1] = value(m.u2);
        values[2] = value(m.v1);
        values[3] = value(m.v2);
    }
}

void ZVAPIENTRY zvStateGetMapfv(GLenum target, GLenum query, GLfloat *values)
{
    getMap(
        target, query, values, "GetMapfv", [](GLfloat v) { return v; },
        [](GLint n) { return static_cast<GLfloat>(n); });
}

void ZVAPIENTRY zvStateGetMapdv(GLenum target, GLenum query, GLdouble *values)
{
    getMap(
        target, query, values, "GetMapdv", [](GLfloat v) { return static_cast<GLdouble>(v); },
        [](GLint n) { return static_cast<GLdouble>(n); });
}

void ZVAPIENTRY zvStateGetMapiv(GLenum target, GLenum query, GLint *values)
{
    // Control values and domain bounds pass through zvFloatToInt, while orders are integers
    // already and go out unchanged.
    getMap(
        target, query, values, "GetMapiv", [](GLfloat v) { return zvFloatToInt<GLint>(v); },
        [](GLint n) { return n; });
}

// ---------------------------------------------------------------------------
// Diff and switch. The members in the order the walk visits them: the
// auto-normal enable; per 1D target its enable, then its map (the diff only
// while the target context has the map enabled); the same per 2D target;
// the two grids. The switch brings the map enables over as the diff does.

namespace {

// One target's fields of a group record.
template <class E>
struct TargetView {
    // The enable and the map sit in separate arrays of the record, and the view ties together the
    // entries for one target. Both are references, so a copy item that assigns through the view
    // changes the context's own record.
    GLboolean &enable;
    E &eval;
    int k;
};

using View1D = TargetView<ZVEvaluator1D>;
using View2D = TargetView<ZVEvaluator2D>;

template <class V>
bool targetEnableDiffers(const V &a, const V &b)
{
    return a.enable != b.enable;
}

template <class V, GLenum First>
void targetEnableSend(const V &to, const ZVDiffPass &pass)
{
    // The enum comes from pass.index, not from the view, so the walk has to set the index before
    // each target: index 7 with GL_MAP1_COLOR_4 gives GL_MAP1_VERTEX_3.
    zvStateDiffSetEnable(First + static_cast<GLenum>(pass.index), to.enable);
}

template <class V>
void targetEnableCopy(V &from, const V &to)
{
    from.enable = to.enable;
}

template <class V>
bool targetEnabled(const V &to, const ZVDiffPass &)
{
    return to.enable;
}

bool eval1DDiffers(const View1D &a, const View1D &b)
{
    const ZVEvaluator1D &x = a.eval, &y = b.eval;
    // The order is compared before the points, because only equal orders make the count taken from
    // y valid for x's array as well. du is left out, being no argument of Map1f.
    if (x.order != y.order || zvStateFloatsDiffer(x.u1, y.u1) || zvStateFloatsDiffer(x.u2, y.u2))
        return true;
    return pointsDiffer(x.coeff, y.coeff, pointCount1D(y, b.k));
}

void eval1DSend(const View1D &to, const ZVDiffPass &)
{
    const ZVEvaluator1D &e = to.eval;
    // The component count serves as the stride because stored points have no gaps. diff_api is
    // used unchecked here; both drivers return early while no dispatch table is set.
    diff_api.Map1f(GL_MAP1_COLOR_4 + static_cast<GLenum>(to.k), e.u1, e.u2, kComponents[to.k], e.order, e.coeff);
}

// The source takes the whole map: domain, du, order and its own copy of the
// control points, at the target's size.
void eval1DCopy(View1D &from, const View1D &to)
{
    ZVEvaluator1D &f = from.eval;
    const ZVEvaluator1D &t = to.eval;
    // The points go first, while f.order still describes the array f owns. On failure the old
    // domain and order stay in place and still match the old points; setting the order earlier
    // would give a wrong count for the existing array.
    if (!copyPoints(&f.coeff, pointCount1D(f, from.k), t.coeff, pointCount1D(t, to.k))) {
        zvWarning("evaluator diff: no memory for a copy of the control points");
        return;
    }
    f.u1 = t.u1;
    f.u2 = t.u2;
    f.du = t.du;
    f.order = t.order;
}

bool eval2DDiffers(const View2D &a, const View2D &b)
{
    const ZVEvaluator2D &x = a.eval, &y = b.eval;
    // Each order is compared on its own, since equal products do not mean equal maps: 2 by 3 and 3
    // by 2 hold as many points but lay them out differently.
    if (x.uorder != y.uorder || x.vorder != y.vorder)
        return true;
    for (GLfloat ZVEvaluator2D::*bound : {&ZVEvaluator2D::u1, &ZVEvaluator2D::u2, &ZVEvaluator2D::v1,
                                           &ZVEvaluator2D::v2})
        if (zvStateFloatsDiffer(x.*bound, y.*bound))
            return true;
    return pointsDiffer(x.coeff, y.coeff, pointCount2D(y, b.k));
}

void eval2DSend(const View2D &to, const ZVDiffPass &)
{
    const ZVEvaluator2D &e = to.eval;
    const GLint comps = kComponents[to.k];
    // Strides follow the stored layout: neighbours in v are comps floats apart, neighbours in u a
    // whole row. With 3 components and vorder 4, that is a ustride of 12 and a vstride of 3.
    diff_api.Map2f(GL_MAP2_COLOR_4 + static_cast<GLenum>(to.k), e.u1, e.u2, comps * e.vorder, e.uorder, e.v1, e.v2,
                   comps, e.vorder, e.coeff);
}

void eval2DCopy(View2D &from, const View2D &to)
{
    ZVEvaluator2D &f = from.eval;
    const ZVEvaluator2D &t = to.eval;
    // As in the 1D copy, both old orders are needed to size the array that from owns, so they are
    // replaced only after the points have been copied.
    if (!copyPoints(&f.coeff, pointCount2D(f, from.k), t.coeff, pointCount2D(t, to.k))) {
        zvWarning("evaluator diff: no memory for a copy of the control points");
        return;
    }
    f.u1 = t.u1;
    f.u2 = t.u2;
    f.v1 = t.v1;
    f.v2 = t.v2;
    f.du = t.du;
    f.dv = t.dv;
    f.uorder = t.uorder;
    f.vorder = t.vorder;
}

const ZVDiffItem<S> autoNormalItems[] = {zvEnableItem<&S::autoNormal, GL_AUTO_NORMAL>()};
const ZVDiffItem<S> grid1DItems[] = {zvValueItem<&S::grid1D>([](const S &to, const ZVDiffPass &) {
    // The stored floats widen to double exactly, so the double entry point receives the recorded
    // bounds unchanged.
    diff_api.MapGrid1d(to.grid1D.un, to.grid1D.u1, to.grid1D.u2);
})};
const ZVDiffItem<S> grid2DItems[] = {zvValueItem<&S::grid2D>([](const S &to, const ZVDiffPass &) {
    const ZVEvaluatorGrid2D &g = to.grid2D;
    diff_api.MapGrid2d(g.un, g.u1, g.u2, g.vn, g.v1, g.v2);
})};

// The members without a target index form two tables, because the per-target walks run between
// auto-normal and the grids.
const ZVDiffMember<S, B> headMembers[] = {{&B::enable, autoNormalItems}};
const ZVDiffMember<S, B> gridMembers[] = {{&B::grid1D, grid1DItems}, {&B::grid2D, grid2DItems}};

template <class V, GLenum First>
constexpr ZVDiffItem<V> enableItem()
{
    return {&targetEnableDiffers<V>, &targetEnableSend<V, First>, &targetEnableCopy<V>};
}

const ZVDiffItem<View1D> enable1DItems[] = {enableItem<View1D, GL_MAP1_COLOR_4>()};
const ZVDiffItem<View1D> eval1DItems[] = {{&eval1DDiffers, &eval1DSend, &eval1DCopy}};
const ZVDiffItem<View2D> enable2DItems[] = {enableItem<View2D, GL_MAP2_COLOR_4>()};
const ZVDiffItem<View2D> eval2DItems[] = {{&eval2DDiffers, &eval2DSend, &eval2DCopy}};

// The optional third entry is a condition on the target's view: enables have none, while maps name
// targetEnabled.
const ZVDiffIndexedMember<View1D, B, ZV_EVALUATOR_TARGETS> members1D[] = {
    {&B::enable1D, enable1DItems},
    {&B::eval1D, eval1DItems, &targetEnabled<View1D>},
};
const ZVDiffIndexedMember<View2D, B, ZV_EVALUATOR_TARGETS> members2D[] = {
    {&B::enable2D, enable2DItems},
    {&B::eval2D, eval2DItems, &targetEnabled<View2D>},
};

// The per-target walk of one dimension. The target's view refers into a
// record that the walk only reads.
template <class E>
void walkTargets(std::span<const ZVDiffIndexedMember<TargetView<E>, B, ZV_EVALUATOR_TARGETS>> members,
                 GLboolean (S::*enables)[ZV_EVALUATOR_TARGETS], E (S::*evals)[ZV_EVALUATOR_TARGETS], B *bits,
                 S &from, const S &to, ZVDiffPass &pass)
{
    // TargetView holds non-const references, so a view of the const record needs this cast. The
    // const on t below does not extend to the values it refers to; the compare, send and copy
    // functions must therefore never write through their target view.
    S &target = const_cast<S &>(to);
    for (int k = 0; k < ZV_EVALUATOR_TARGETS; k++) {
        pass.index = k;
        TargetView<E> f{(from.*enables)[k], (from.*evals)[k], k};
        const TargetView<E> t{(target.*enables)[k], (target.*evals)[k], k};
        zvDiffIndexedMembers(members, *bits, bits->dirty, f, t, pass);
    }
}

void walkEvaluators(bool isSwitch, B *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    ZVDiffPass pass;
    // The owner of targetBits depends on the driver: zvStateDiffContext passes the bit of from,
    // zvStateSwitchContext the bit of to.
    zvDiffPassInit(&pass, isSwitch, targetBits, fromCtx, toCtx);
    S &from = fromCtx->evaluator;
    const S &to = toCtx->evaluator;
    zvDiffMembers<S, B>(headMembers, *bits, bits->dirty, from, to, pass);
    walkTargets<ZVEvaluator1D>(members1D, &S::enable1D, &S::eval1D, bits, from, to, pass);
    walkTargets<ZVEvaluator2D>(members2D, &S::enable2D, &S::eval2D, bits, from, to, pass);
    // The target loops leave the index at the last target; it is reset so that the grid items do
    // not run with a stale one.
    pass.index = 0;
    zvDiffMembers<S, B>(gridMembers, *bits, bits->dirty, from, to, pass);
    // The group's dirty value is cleared only after all four walks, since each of them is handed
    // bits->dirty.
    zvBitsClearDirty(bits->dirty, pass.nonTargetBits);
}

}  // namespace

// Reached from the driver's step table when the group's dirty value matches the target bits; it
// differs from the switch form only in the flag given to the walk.
void zvStateEvaluatorDiff(ZVEvaluatorBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    walkEvaluators(false, bits, targetBits, fromCtx, toCtx);
}

void zvStateEvaluatorSwitch(ZVEvaluatorBits *bits, const uint32_t *targetBits, ZVContext *fromCtx, ZVContext *toCtx)
{
    walkEvaluators(true, bits, targetBits, fromCtx, toCtx);
}
