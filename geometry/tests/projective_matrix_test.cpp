/*
 * Checks the 3x3 projective matrix functions: predicates, product, adjugate, point mapping and the
 * solver that fits a box onto four points. Matrices are nine floats in row order, with the offsets
 * in m[2] and m[5] and the perspective divisor taken from the bottom row. Most results are judged
 * by mapping points through the computed matrix, so matrixMapPoint underlies the product and
 * solver tests too. The solver reports a refusal through its return value and through the shared
 * error slots, which therefore have to be cleared between cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/error_slots.h"
#include "geometry/projective_matrix.h"

namespace {

// The error slots are global state, so they are cleared on both sides of a test; an error left by
// a refused matrix would otherwise reach the next one.
class ProjectiveMatrix : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

TEST_F(ProjectiveMatrix, Predicates)
{
    struct Case {
        const char *name;
        float m[9];
        bool identity;
        bool translation;
    };
    // Identity tolerates an element that is off by 0.0009 but not by 0.002, while an offset of
    // 0.0001 already counts as a translation, so both predicates can hold at once. The plain
    // identity is no translation. The NaN row matters because comparisons with NaN are false: a
    // check written as "difference above tolerance means no" would accept it.
    const Case cases[] = {
        {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, true, false},
        {"diagonal 1.0009", {1.0009f, 0, 0, 0, 1.0009f, 0, 0, 0, 1.0009f}, true, false},
        {"diagonal 1.002", {1.002f, 0, 0, 0, 1, 0, 0, 0, 1}, false, false},
        {"off-diagonal 0.0009", {1, 0.0009f, 0, 0, 1, 0, 0, 0, 1}, true, false},
        {"translation", {1, 0, 5, 0, 1, 0, 0, 0, 1}, false, true},
        {"vertical translation", {1, 0, 0, 0, 1, -2, 0, 0, 1}, false, true},
        {"translation with m8 0.999", {1, 0, 5, 0, 1, 0, 0, 0, 0.999f}, false, false},
        {"tiny translation", {1, 0, 0.0001f, 0, 1, 0, 0, 0, 1}, true, true},
        {"NaN", {NAN, 0, 0, 0, 1, 0, 0, 0, 1}, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(matrixIsIdentity(c.m) != 0, c.identity) << c.name;
        EXPECT_EQ(matrixIsTranslation(c.m) != 0, c.translation) << c.name;
    }
    float a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    float b[9];
    matrixCopy(b, a);
    EXPECT_TRUE(matrixIsEqual(a, b));
    b[8] += 0.0009f;
    EXPECT_TRUE(matrixIsEqual(a, b));
    // The increments add up: b[8] is now about 0.0029 above a[8], past the tolerance that 0.0009
    // stayed within.
    b[8] += 0.002f;
    EXPECT_FALSE(matrixIsEqual(a, b));
}

TEST_F(ProjectiveMatrix, ProductAppliesTheRightFactorFirst)
{
    float scale[9] = {2, 0, 0, 0, 2, 0, 0, 0, 1};
    float shift[9] = {1, 0, 10, 0, 1, 20, 0, 0, 1};
    float out[9];
    // (1, 1) is doubled to (2, 2) and then moved by (10, 20), giving (12, 22). The opposite order
    // below gives (11, 21) and then (22, 42).
    matrixMultiply(shift, scale, out);  // scale, then shift
    FLOAT_POINT p;
    matrixMapPoint(p, out, FLOAT_POINT(1, 1));
    EXPECT_EQ(p, FLOAT_POINT(12, 22));
    matrixMultiply(scale, shift, out);  // shift, then scale
    LONG_POINT lp(1, 1);
    // A nonzero tag on the source shows that mapping does not carry it into the result, whose tag
    // must be 0.
    lp.tag = 5;
    matrixMapLongPoint(p, out, lp);
    EXPECT_EQ(p, FLOAT_POINT(22, 42));
    EXPECT_EQ(p.tag, 0);
}

TEST_F(ProjectiveMatrix, AdjugateInvertsUpToAFactor)
{
    struct Case {
        float m[9];
        float expected[9];
    };
    // The output is the transposed cofactor matrix: in the last case the cofactor of row 0, column
    // 1 is 20 and lands in out[3], not out[1]. Twice the identity gives 4 on the diagonal, which
    // is the determinant 8 times the inverse's 1/2.
    const Case cases[] = {
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {{2, 0, 0, 0, 2, 0, 0, 0, 2}, {4, 0, 0, 0, 4, 0, 0, 0, 4}},
        {{1, 2, 3, 0, 1, 4, 5, 6, 0}, {-24, 18, 5, 20, -15, -4, -5, 4, 1}},  // det 1
    };
    for (const Case &c : cases) {
        float out[9];
        cofactors3x3(c.m, out);
        for (int i = 0; i < 9; ++i)
            EXPECT_FLOAT_EQ(out[i], c.expected[i]) << i;
    }
    // A perspective transform and its adjugate map a point back.
    float m[9] = {1.5f, 0.2f, 3, -0.1f, 0.9f, 4, 0.001f, 0.002f, 1};
    float inv[9];
    // No division by the determinant is needed, because a common factor of all nine elements
    // cancels in the perspective divide.
    cofactors3x3(m, inv);
    FLOAT_POINT there, back;
    matrixMapPoint(there, m, FLOAT_POINT(17, -9));
    matrixMapPoint(back, inv, there);
    EXPECT_NEAR(back.x, 17.0f, 1e-3f);
    EXPECT_NEAR(back.y, -9.0f, 1e-3f);
}

void expectMaps(const float *m, const FLOAT_POINT &from, const FLOAT_POINT &to, const char *name)
{
    FLOAT_POINT p;
    matrixMapPoint(p, m, from);
    EXPECT_NEAR(p.x, to.x, 1e-3f) << name;
    EXPECT_NEAR(p.y, to.y, 1e-3f) << name;
}

TEST_F(ProjectiveMatrix, BoxOntoQuadrilateral)
{
    const float box[4] = {10, 20, 60, 40};  // top, left, right, bottom
    struct Case {
        const char *name;
        FLOAT_POINT p[4];
        FLOAT_POINT expected[4];  // where the box corners land
    };
    // Corners go row by row, top left, top right, bottom left, bottom right, not around the
    // outline. The quadrilaterals below use the same order; swapping the last two points would
    // cross the sides.
    const FLOAT_POINT own[4] = {{20, 10}, {60, 10}, {20, 40}, {60, 40}};
    const Case cases[] = {
        {"own corners", {own[0], own[1], own[2], own[3]}, {own[0], own[1], own[2], own[3]}},
        {"parallelogram", {{0, 0}, {10, 2}, {3, 7}, {13, 9}}, {{0, 0}, {10, 2}, {3, 7}, {13, 9}}},
        {"trapezium", {{0, 0}, {100, 0}, {30, 50}, {70, 50}}, {{0, 0}, {100, 0}, {30, 50}, {70, 50}}},
        {"general", {{1, 2}, {90, -5}, {-7, 60}, {110, 80}}, {{1, 2}, {90, -5}, {-7, 60}, {110, 80}}},
        // p0 = p1: p1 moves half a pixel right before the solution.
        {"triangle", {{0, 0}, {0, 0}, {-20, 50}, {30, 50}}, {{0, 0}, {0.5f, 0}, {-20, 50}, {30, 50}}},
    };
    for (const Case &c : cases) {
        float m[9];
        // An assertion rather than an expectation, since m is uninitialised and has nothing to map
        // with if the solver refuses.
        ASSERT_TRUE(matrixBoxToQuad(c.p[0], c.p[1], c.p[2], c.p[3], box, m)) << c.name;
        expectMaps(m, own[0], c.expected[0], c.name);
        expectMaps(m, own[1], c.expected[1], c.name);
        expectMaps(m, own[2], c.expected[2], c.name);
        expectMaps(m, own[3], c.expected[3], c.name);
    }
    float m[9];
    matrixBoxToQuad(own[0], own[1], own[2], own[3], box, m);
    EXPECT_TRUE(matrixIsIdentity(m));
}

TEST_F(ProjectiveMatrix, DegenerateBoxOrQuadrilateralIsRefused)
{
    const float good_box[4] = {0, 0, 10, 10};
    const FLOAT_POINT square[4] = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};
    struct Case {
        const char *name;
        float box[4];
        FLOAT_POINT p[4];
    };
    // Boxes are top, left, right, bottom, so the first has left = right = 5 and the third is
    // inverted. In "corner on the opposite side" p3 is the midpoint of p1 and p2. One coinciding
    // pair is accepted as a triangle in the test above; two pairs are refused.
    const Case cases[] = {
        {"box without width", {0, 5, 5, 10}, {square[0], square[1], square[2], square[3]}},
        {"box without height", {3, 0, 10, 3}, {square[0], square[1], square[2], square[3]}},
        {"empty box", {10, 10, 0, 0}, {square[0], square[1], square[2], square[3]}},
        {"NaN box", {NAN, 0, 10, 10}, {square[0], square[1], square[2], square[3]}},
        {"all corners on a line", {0, 0, 10, 10}, {{0, 0}, {10, 0}, {20, 0}, {35, 0}}},
        {"flat parallelogram", {0, 0, 10, 10}, {{0, 0}, {10, 10}, {5, 5}, {15, 15}}},
        {"three corners on a line", {0, 0, 10, 10}, {{0, 0}, {10, 0}, {0, 10}, {20, 0}}},
        {"corner on the opposite side", {0, 0, 10, 10}, {{0, 0}, {10, 0}, {0, 10}, {5, 5}}},
        {"two pairs coincide", {0, 0, 10, 10}, {{0, 0}, {0, 0}, {7, 9}, {7, 9}}},
    };
    for (const Case &c : cases) {
        // Without this, the code left by the previous case would satisfy the check for a case that
        // reported nothing.
        resetErrorState();
        // The nines are a marker: a refused call must leave the caller's matrix alone, which is
        // sampled at m[0].
        float m[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_FALSE(matrixBoxToQuad(c.p[0], c.p[1], c.p[2], c.p[3], c.box, m)) << c.name;
        EXPECT_EQ(errorCode[0], ERR_INVALID_INVOCATION) << c.name;
        EXPECT_EQ(m[0], 9.0f) << c.name;
    }
    resetErrorState();
    float m[9];
    // The counterpart to the refusals: the same square with a sound box is accepted.
    EXPECT_TRUE(matrixBoxToQuad(square[0], square[1], square[2], square[3], good_box, m));
}

} // namespace

namespace {

// Points the perspective divide sends to infinity (divisor 0) or beyond the
// plane of any picture land at +-2^24, never at infinity or NaN; ordinary
// points map exactly.
TEST(MatrixMapPoint, PointsOnTheHorizonStayFinite)
{
    // w = x - 10: the line x = 10 is the horizon.
    const float m[9] = {1, 0, 0, 0, 1, 0, 1, 0, -10};
    const struct {
        float x, y;
        float mx, my;
    } cases[] = {
        {12, 4, 6, 2},                 // ordinary: (12, 4) / 2
        {10, 5, 16777216, 16777216},   // on the horizon, positive numerators
        {10, -5, 16777216, -16777216}, // on the horizon, a negative one
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        FLOAT_POINT out;
        // For (12, 4) the divisor is 12 - 10 = 2. For x = 10 it is 0, and each coordinate takes
        // the sign of its own numerator, so (10, -5) lands at +2^24 and -2^24.
        matrixMapPoint(out, m, FLOAT_POINT(c.x, c.y));
        EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.y));
        EXPECT_FLOAT_EQ(out.x, c.mx);
        EXPECT_FLOAT_EQ(out.y, c.my);
    }
    // Nothing to divide either: the origin of the horizon, not NaN.
    const float flat[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    FLOAT_POINT out;
    matrixMapPoint(out, flat, FLOAT_POINT(3, 4));
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
}

} // namespace
