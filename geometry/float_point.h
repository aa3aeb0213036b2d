// Float point of the shapes: a 16-bit tag word and a float x and y.
//
// Arithmetic makes new points, which carry tag 0 like every point the
// library computes; `+=` moves a point and keeps its tag.
#pragma once

#include <cstdint>

#include "foundation/long_point.h"

struct FLOAT_POINT {
    int16_t tag = 0;
    float x = 0.0f;
    float y = 0.0f;

    FLOAT_POINT() = default;
    FLOAT_POINT(float px, float py) : tag(0), x(px), y(py) {}
    // Converts an integer point; the tag is kept.
    explicit FLOAT_POINT(const LONG_POINT &p) : tag(p.tag), x(float(p.x)), y(float(p.y)) {}

    void set(float px, float py) { x = px; y = py; }
    bool operator==(const FLOAT_POINT &o) const = default;

    FLOAT_POINT operator+(const FLOAT_POINT &o) const { return FLOAT_POINT(x + o.x, y + o.y); }
    FLOAT_POINT operator-(const FLOAT_POINT &o) const { return FLOAT_POINT(x - o.x, y - o.y); }
    FLOAT_POINT operator*(float f) const { return FLOAT_POINT(x * f, y * f); }
    FLOAT_POINT &operator+=(const FLOAT_POINT &o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
};

// A point of a loop's outline: the point and the kind code the loop code
// gives it.
struct OUTLINE_POINT {
    FLOAT_POINT point;
    int32_t kind = 0;
};
