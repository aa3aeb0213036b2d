// Real roots of polynomials of degree up to three, coefficients highest
// degree first.  Each root comes with a valid flag; a root that is not a
// finite number is never valid.
#pragma once

#include "foundation/types.h"

// Single-precision epsilon, the tolerance of the root finders and of the
// curve parameters that use them.
constexpr double ROOT_EPSILON = 1.1920929e-7;

// u t^2 + v t + w = 0 (u not 0): two roots, both valid when the
// discriminant is not negative, (s - v) / 2u first.
void solveQuadratic(double u, double v, double w, double roots[2], Boolean valid[2]);
// a3 t^3 + a2 t^2 + a1 t + a0 = 0 by the cubic formula: three roots in the
// order of the trigonometric solution, or one.  a0 exactly 0 gives root 0
// first, then the quadratic's.
void solveCubic(double a3, double a2, double a1, double a0, double roots[3], Boolean valid[3]);
// Any degree up to three: the cubic when |a3| >= eps, else the quadratic
// (roots 1 and 2), else the linear root.  A polynomial that is constant
// within eps has root 0 when that constant is 0 within eps, else none.
void solvePolynomial(double a3, double a2, double a1, double a0, double roots[3], Boolean valid[3]);
