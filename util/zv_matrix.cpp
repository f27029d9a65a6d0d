// 4x4 matrix arithmetic in GL's column-major order. The record is handled
// as 16 floats, element (row r, column c) at index c * 4 + r.
#include "zv_util.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <utility>

namespace {

// Builds and combines transforms for the GL matrix calls. The arithmetic copies the float records
// into double elements, works there and rounds to float when storing the result. Rotation, scale,
// frustum and ortho each build a matrix and multiply it onto the right of the current one, so the
// newest transform acts on a vertex first. Since inputs are copied before the output is written, a
// result may overwrite one of its operands.
struct Elements {
    double e[16];
    double &at(int row, int col) { return e[col * 4 + row]; }
    double at(int row, int col) const { return e[col * 4 + row]; }
};

Elements load(const ZVmatrix *m)
{
    // Copying the bytes avoids relying on the record's member names, but it must hold at least 16
    // floats in a row.
    GLfloat f[16];
    std::memcpy(f, m, sizeof f);
    Elements out;
    for (int i = 0; i < 16; ++i)
        out.e[i] = f[i];
    return out;
}

void store(ZVmatrix *m, const Elements &in)
{
    GLfloat f[16];
    for (int i = 0; i < 16; ++i)
        f[i] = static_cast<GLfloat>(in.e[i]);
    std::memcpy(m, f, sizeof f);
}

Elements identity()
{
    Elements out{};
    for (int i = 0; i < 4; ++i)
        out.at(i, i) = 1.0;
    return out;
}

Elements product(const Elements &a, const Elements &b)
{
    // Built in a separate object, because writing into a or b would change elements that later
    // sums still need.
    Elements out{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a.at(row, k) * b.at(k, col);
            out.at(row, col) = sum;
        }
    return out;
}

// m = m * t, as the GL transform calls do.
void multiplyRight(ZVmatrix *m, const Elements &t)
{
    store(m, product(load(m), t));
}

// Fills the upper 3x3 of an identity (given row-major) and applies it.
void applyLinear(ZVmatrix *m, const double (&rows)[3][3])
{
    Elements t = identity();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            t.at(row, col) = rows[row][col];
    multiplyRight(m, t);
}

} // namespace

void zvMatrixInit(ZVmatrix *m)
{
    store(m, identity());
}

void zvMatrixInitFromDoubles(ZVmatrix *m, const GLdouble *values)
{
    Elements in;
    for (int i = 0; i < 16; ++i)
        in.e[i] = values[i];
    store(m, in);
}

// Copies the whole record, so values needs room for sizeof(ZVmatrix) bytes.
void zvMatrixGetFloats(GLfloat *values, const ZVmatrix *m)
{
    std::memcpy(values, m, sizeof(ZVmatrix));
}

void zvMatrixMultiply(ZVmatrix *p, const ZVmatrix *a, const ZVmatrix *b)
{
    store(p, product(load(a), load(b)));
}

void zvMatrixRotate(ZVmatrix *m, GLfloat angleDegrees, GLfloat x, GLfloat y, GLfloat z)
{
    // Squares of floats cannot overflow a double, so a very long axis still gets a finite length.
    double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    // The negated test also catches a NaN length, which a plain comparison with zero would let
    // through.
    if (!(length > 0.0) || !std::isfinite(length))
        return;  // no axis: no rotation
    double ax = x / length, ay = y / length, az = z / length;
    double radians = double(angleDegrees) * (std::numbers::pi / 180.0);
    double c = std::cos(radians), s = std::sin(radians), t = 1.0 - c;
    // Axis-angle rotation about the unit axis. For 90 degrees about z, c is about 0 and s is 1, so
    // the rows are close to (0, -1, 0), (1, 0, 0), (0, 0, 1) and the x axis turns into the y axis.
    const double rows[3][3] = {
        {ax * ax * t + c, ax * ay * t - az * s, ax * az * t + ay * s},
        {ay * ax * t + az * s, ay * ay * t + c, ay * az * t - ax * s},
        {az * ax * t - ay * s, az * ay * t + ax * s, az * az * t + c},
    };
    applyLinear(m, rows);
}

void zvMatrixScale(ZVmatrix *m, GLfloat x, GLfloat y, GLfloat z)
{
    const double rows[3][3] = {{x, 0, 0}, {0, y, 0}, {0, 0, z}};
    applyLinear(m, rows);
}

namespace {

// The extents of a viewing volume; false for a degenerate one, which leaves
// the matrix alone.
struct Volume {
    double l, r, b, t, n, f;
    double width() const { return r - l; }
    double height() const { return t - b; }
    double depth() const { return f - n; }
    bool valid() const { return width() != 0.0 && height() != 0.0 && depth() != 0.0; }
};

} // namespace

void zvMatrixFrustum(ZVmatrix *m, GLfloat left, GLfloat right, GLfloat bottom,
                     GLfloat top, GLfloat zNear, GLfloat zFar)
{
    const Volume v{left, right, bottom, top, zNear, zFar};
    if (!v.valid())
        return;
    // Starts from zeros, not from an identity, because element (3, 3) must be 0: the resulting w
    // is -z alone.
    Elements t{};
    t.at(0, 0) = 2.0 * v.n / v.width();
    t.at(0, 2) = (v.r + v.l) / v.width();
    t.at(1, 1) = 2.0 * v.n / v.height();
    t.at(1, 2) = (v.t + v.b) / v.height();
    // With near 1 and far 3 this row is -2 and -3. A point at z = -1 gets -1 with w = 1, and one
    // at z = -3 gets 3 with w = 3, so after the division depth runs from -1 to 1.
    t.at(2, 2) = -(v.f + v.n) / v.depth();
    t.at(2, 3) = -2.0 * v.f * v.n / v.depth();
    t.at(3, 2) = -1.0;
    multiplyRight(m, t);
}

void zvMatrixOrtho(ZVmatrix *m, GLfloat left, GLfloat right, GLfloat bottom,
                   GLfloat top, GLfloat zNear, GLfloat zFar)
{
    const Volume v{left, right, bottom, top, zNear, zFar};
    if (!v.valid())
        return;
    Elements t = identity();
    // With left 0 and right 800 the scale is 0.0025 and the offset -1, taking x = 0 to -1 and x =
    // 800 to 1.
    t.at(0, 0) = 2.0 / v.width();
    t.at(0, 3) = -(v.r + v.l) / v.width();
    t.at(1, 1) = 2.0 / v.height();
    t.at(1, 3) = -(v.t + v.b) / v.height();
    t.at(2, 2) = -2.0 / v.depth();
    t.at(2, 3) = -(v.f + v.n) / v.depth();
    multiplyRight(m, t);
}

// Returns 1 with the transposed inverse in inv, or 0 with an identity there when m cannot be
// inverted.
int zvMatrixInvertTranspose(ZVmatrix *inv, const ZVmatrix *m)
{
    // Gauss-Jordan elimination with partial pivoting on [m | I].
    Elements a = load(m), b = identity();
    for (int col = 0; col < 4; ++col) {
        // The largest entry left in the column becomes the divisor, which limits rounding error
        // and avoids a zero on the diagonal when a lower row has a usable value.
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(a.at(row, col)) > std::fabs(a.at(pivot, col)))
                pivot = row;
        double p = a.at(pivot, col);
        if (p == 0.0 || !std::isfinite(p)) {
            zvMatrixInit(inv);
            return 0;
        }
        for (int k = 0; k < 4; ++k) {
            std::swap(a.at(col, k), a.at(pivot, k));
            std::swap(b.at(col, k), b.at(pivot, k));
        }
        for (int k = 0; k < 4; ++k) {
            a.at(col, k) /= p;
            b.at(col, k) /= p;
        }
        for (int row = 0; row < 4; ++row) {
            if (row == col)
                continue;
            // Saved first, since the inner loop overwrites this very element when k reaches col.
            double f = a.at(row, col);
            for (int k = 0; k < 4; ++k) {
                a.at(row, k) -= f * a.at(col, k);
                b.at(row, k) -= f * b.at(col, k);
            }
        }
    }
    // By now a is the identity and b the inverse. A translation by 5 in x has -5 at (0, 3) of its
    // inverse, which is stored at (3, 0).
    Elements transposed;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            transposed.at(row, col) = b.at(col, row);
    store(inv, transposed);
    return 1;
}

// Exact comparison by value: 0 equals -0, and a matrix holding a NaN is unequal even to itself.
int zvMatrixIsEqual(const ZVmatrix *a, const ZVmatrix *b)
{
    GLfloat fa[16], fb[16];
    std::memcpy(fa, a, sizeof fa);
    std::memcpy(fb, b, sizeof fb);
    for (int i = 0; i < 16; ++i)
        if (fa[i] != fb[i])
            return 0;
    return 1;
}
