// Float box of four values in the order top, left, right, bottom; the
// float twin of BBOX with the same empty value.
#pragma once

struct FLOAT_BBOX {
    float top = 0.0f;
    float left = 0.0f;
    float right = -1.0f;
    float bottom = -1.0f;

    FLOAT_BBOX() = default;
    FLOAT_BBOX(float t, float l, float r, float b) : top(t), left(l), right(r), bottom(b) {}

    bool isEmpty() const { return bottom < top || right < left; }
    bool operator==(const FLOAT_BBOX &o) const = default;
};
