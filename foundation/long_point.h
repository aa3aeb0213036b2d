// Integer point: a 16-bit tag word and a 32-bit x and y.
#pragma once

#include <cstdint>

struct LONG_POINT {
    int16_t tag = 0;
    int32_t x = 0;
    int32_t y = 0;

    LONG_POINT() = default;
    LONG_POINT(int32_t px, int32_t py) : tag(0), x(px), y(py) {}

    // Sets x and y; the tag keeps its value.
    void set(int32_t px, int32_t py) { x = px; y = py; }
    bool operator==(const LONG_POINT &o) const = default;
};
