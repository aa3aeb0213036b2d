/*
 * Finds real roots by closed formulas. solvePolynomial picks the highest degree whose coefficient
 * is not negligible and calls the cubic or quadratic solver, or handles the lower degrees itself.
 * Each solver clears the valid flags first, and a root that is not finite loses its flag.
 */
#include "geometry/poly_roots.h"

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;

void markFinite(double *roots, Boolean *valid, int n)
{
    for (int i = 0; i < n; ++i)
        if (valid[i] && !std::isfinite(roots[i]))
            valid[i] = FALSE;
}

} // namespace

void solveQuadratic(double u, double v, double w, double roots[2], Boolean valid[2])
{
    double discriminant = v * v - 4.0 * u * w;
    valid[0] = valid[1] = FALSE;
    // The negated comparison also sends a NaN discriminant out without roots.
    if (!(discriminant >= 0.0))
        return;
    double s = std::sqrt(discriminant);
    roots[0] = (s - v) / (2.0 * u);
    roots[1] = (-v - s) / (2.0 * u);
    valid[0] = valid[1] = TRUE;
    markFinite(roots, valid, 2);
}

void solveCubic(double a3, double a2, double a1, double a0, double roots[3], Boolean valid[3])
{
    valid[0] = valid[1] = valid[2] = FALSE;
    if (a0 == 0.0) {
        roots[0] = 0.0;
        valid[0] = TRUE;
        solveQuadratic(a3, a2, a1, roots + 1, valid + 1);
        return;
    }
    double p = a2 / a3, q = a1 / a3, r = a0 / a3;
    double Q = p * p - 3.0 * q;
    double R = 2.0 * p * p * p - 9.0 * p * q + 27.0 * r;
    // D equals (R / 54)^2 - (Q / 9)^3; below zero there are three real roots. For t^3 - 6t^2 + 11t
    // - 6, Q is 3, R is 0 and D about -0.037, so theta is PI / 2 and the roots come out as 1, 3,
    // 2.
    double D = R * R * 0.0003429355281207133 - Q * Q * Q * 0.0013717421124828531;
    if (D < 0.0 || std::fabs(D) < ROOT_EPSILON) {
        double theta;
        if (std::fabs(D) < ROOT_EPSILON)
            theta = R >= 0.0 ? 0.0 : PI;
        else {
            // Rounding can carry the cosine just beyond [-1, 1].
            double c = (R / 54.0) / std::sqrt(Q * Q * Q / 729.0);
            theta = std::acos(c > 1.0 ? 1.0 : c < -1.0 ? -1.0 : c);
        }
        // Near a triple root Q can come out a rounding below 0.
        double m = -(2.0 / 3.0) * std::sqrt(Q > 0.0 ? Q : 0.0);
        roots[0] = m * std::cos(theta / 3.0) - p / 3.0;
        roots[1] = m * std::cos((theta + 2.0 * PI) / 3.0) - p / 3.0;
        roots[2] = m * std::cos((theta - 2.0 * PI) / 3.0) - p / 3.0;
        valid[0] = valid[1] = valid[2] = TRUE;
    } else {
        // s takes the sign opposite to R, so that the two terms under the cube root add up and do
        // not cancel.
        double g = R > 0.0 ? 1.0 : -1.0;
        double s = -g * std::cbrt(std::fabs(R) / 54.0 + std::sqrt(D));
        double u = s == 0.0 ? 0.0 : Q / (9.0 * s);
        roots[0] = s + u - p / 3.0;
        valid[0] = TRUE;
    }
    markFinite(roots, valid, 3);
}

void solvePolynomial(double a3, double a2, double a1, double a0, double roots[3], Boolean valid[3])
{
    valid[0] = valid[1] = valid[2] = FALSE;
    if (std::fabs(a3) >= ROOT_EPSILON) {
        solveCubic(a3, a2, a1, a0, roots, valid);
        return;
    }
    if (std::fabs(a2) >= ROOT_EPSILON) {
        solveQuadratic(a2, a1, a0, roots, valid);
        return;
    }
    if (std::fabs(a1) >= ROOT_EPSILON) {
        roots[0] = -a0 / a1;
        valid[0] = TRUE;
    } else {
        // Constant: every t solves 0 = 0 (t = 0 stands for them), no t
        // solves a non-zero constant.
        roots[0] = 0.0;
        valid[0] = std::fabs(a0) < ROOT_EPSILON ? TRUE : FALSE;
    }
    markFinite(roots, valid, 3);
}
