// The exact turns and mirrors the geometric-effect tests hold flips and
// rotations to: each carries the pixel whose middle is m to the source
// pixel whose middle is c + S (m - c), c the middle of the box (its far
// edges the ends of its last pixel), so that every pixel of the box takes
// a whole pixel.
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/bbox.h"

struct WHOLE_PIXEL_MAP {
    const char *name;
    bool flip;   // a flip effect, else a rotation
    float angle; // the effect's angle, radians
    int s[4];    // source offset = (s0 dx + s1 dy, s2 dx + s3 dy)
    // Whether rows stay rows and columns columns, so that any box maps
    // onto itself; the others do so only for a square box.
    bool keepsAxes() const { return s[1] == 0 && s[2] == 0; }
};

constexpr float WHOLE_PIXEL_QUARTER = 1.57079633f;

inline constexpr WHOLE_PIXEL_MAP WHOLE_PIXEL_MAPS[] = {
    {"flip top to bottom", true, 0.0f, {1, 0, 0, -1}},
    {"flip left to right", true, WHOLE_PIXEL_QUARTER, {-1, 0, 0, 1}},
    {"flip about a diagonal", true, WHOLE_PIXEL_QUARTER / 2.0f, {0, -1, -1, 0}},
    {"flip about the other diagonal", true, -WHOLE_PIXEL_QUARTER / 2.0f, {0, 1, 1, 0}},
    {"half turn", false, 3.14159265f, {-1, 0, 0, -1}},
    {"quarter turn", false, WHOLE_PIXEL_QUARTER, {0, -1, 1, 0}},
    {"quarter turn back", false, -WHOLE_PIXEL_QUARTER, {0, 1, -1, 0}},
};

// The source pixel of (x, y) in the box under the map.
inline void wholePixelSource(const WHOLE_PIXEL_MAP &m, const BBOX &box, int32_t x, int32_t y, int32_t *sx,
                             int32_t *sy)
{
    // Twice the middle, so that every offset stays whole.
    const int32_t cx2 = box.left + box.right + 1, cy2 = box.top + box.bottom + 1;
    const int32_t dx2 = 2 * x + 1 - cx2, dy2 = 2 * y + 1 - cy2;
    const auto half = [](int32_t v) { return int32_t(std::floor(v / 2.0)); };
    *sx = half(cx2 + m.s[0] * dx2 + m.s[1] * dy2 - 1);
    *sy = half(cy2 + m.s[2] * dx2 + m.s[3] * dy2 - 1);
}
