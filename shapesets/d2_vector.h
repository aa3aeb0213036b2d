// A plane vector: a FLOAT_POINT whose x and y are the components, with the
// Euclidean length kept beside them.  Every constructor and setter
// recomputes the length; nothing else writes it.  Constructors give tag 0,
// setters and assignment leave the tag alone.
#pragma once

// The Bezier curve header holds CONTROL_PT and PARAMETER.
#include "geometry/bezier_curve.h"
#include "geometry/float_point.h"

class D2_VECTOR : public FLOAT_POINT {
public:
    float length = 0.0f;

    D2_VECTOR() = default;
    D2_VECTOR(float vx, float vy) : FLOAT_POINT(vx, vy) { recomputeLength(); }
    explicit D2_VECTOR(const FLOAT_POINT &p) : FLOAT_POINT(p.x, p.y) { recomputeLength(); }
    D2_VECTOR(const FLOAT_POINT &from, const FLOAT_POINT &to) : FLOAT_POINT(to.x - from.x, to.y - from.y)
    {
        recomputeLength();
    }
    D2_VECTOR(const CONTROL_PT &from, const CONTROL_PT &to) : FLOAT_POINT(to.x - from.x, to.y - from.y)
    {
        recomputeLength();
    }
    D2_VECTOR(const D2_VECTOR &other) : FLOAT_POINT(other.x, other.y) { recomputeLength(); }

    void set(float vx, float vy)
    {
        x = vx;
        y = vy;
        recomputeLength();
    }
    void set(const FLOAT_POINT &from, const FLOAT_POINT &to) { set(to.x - from.x, to.y - from.y); }
    void set(const CONTROL_PT &from, const CONTROL_PT &to) { set(to.x - from.x, to.y - from.y); }
    D2_VECTOR &operator=(const FLOAT_POINT &p)
    {
        set(p.x, p.y);
        return *this;
    }
    D2_VECTOR &operator=(const D2_VECTOR &v)
    {
        set(v.x, v.y);
        return *this;
    }
    D2_VECTOR &setFromControlPt(const CONTROL_PT &c)
    {
        set(c.x, c.y);
        return *this;
    }

    // (x / length, y / length); the zero vector when the length is below
    // 0.00001.
    D2_VECTOR viewUnit() const;
    // (y, -x).
    D2_VECTOR viewNormal() const { return D2_VECTOR(y, -x); }
    D2_VECTOR operator*(float k) const { return D2_VECTOR(k * x, k * y); }
    // The angle between two unit vectors; the dot product is clamped into
    // [-1, 1] first, since rounding can carry it just past either end.
    double unitAngle(const D2_VECTOR &other) const;
    // The angle turned from this vector to other, in [0, 2 pi); -pi when
    // either vector has zero length.
    double angleTo(const D2_VECTOR &other) const;
    // x * other.y - y * other.x.
    double cross(const D2_VECTOR &other) const { return double(x) * other.y - double(y) * other.x; }
    double dot(const D2_VECTOR &other) const { return double(x) * other.x + double(y) * other.y; }

private:
    void recomputeLength();
};
