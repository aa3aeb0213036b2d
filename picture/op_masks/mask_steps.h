// Steps the pixel mask's files share: box arithmetic held to the 32-bit
// range, and the deletion of the stores and shapes a mask owns.  Internal
// to mask.cpp and mask_transform.cpp.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "pixels/pix_store.h"

namespace mask_steps {

// The largest load buffer a mask hands out; a larger request is a box no
// display asks for.
constexpr int64_t MAX_LOAD_BUFFER = int64_t(1) << 31;

inline int64_t boxWidth(const BBOX &b) { return int64_t(b.right) - b.left + 1; }
inline int64_t boxHeight(const BBOX &b) { return int64_t(b.bottom) - b.top + 1; }

// A coordinate moved, held to the 32-bit range (a damaged file may place
// an outline at its very end).
inline int32_t movedCoordinate(int32_t v, int32_t d)
{
    return int32_t(std::clamp<int64_t>(int64_t(v) + d, INT32_MIN, INT32_MAX));
}

inline BBOX movedBy(const BBOX &b, int32_t dx, int32_t dy)
{
    return BBOX(movedCoordinate(b.top, dy), movedCoordinate(b.left, dx), movedCoordinate(b.right, dx),
                movedCoordinate(b.bottom, dy));
}

// The box in coordinates whose origin is (x, y), held to the 32-bit range.
inline BBOX relativeTo(const BBOX &b, int32_t x, int32_t y)
{
    auto less = [](int32_t v, int32_t d) { return int32_t(std::clamp<int64_t>(int64_t(v) - d, INT32_MIN, INT32_MAX)); };
    return BBOX(less(b.top, y), less(b.left, x), less(b.right, x), less(b.bottom, y));
}

inline bool within(const BBOX &inner, const BBOX &outer)
{
    return inner.top >= outer.top && inner.left >= outer.left && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}


// Closes and deletes a store the mask made or owned.
inline void deleteStore(PIX_STORE *store)
{
    if (store == nullptr)
        return;
    NESTED_LEVEL cleanup;
    store->freeStorage();
    delete store;
}

inline void deleteShape(GEOM_COMP *shape)
{
    if (shape == nullptr)
        return;
    NESTED_LEVEL cleanup;
    delete shape;
}

// The outline's integer box, top left first.
inline BBOX outlineBox(GEOM_COMP *outline)
{
    BBOX box;
    outline->viewBBox(box);
    return box;
}

// A coordinate difference as a whole pixel offset; NaN and values past
// the 32-bit range are clamped.
inline int32_t truncatedPoint(float value)
{
    if (!(value == value))
        return 0;
    return int32_t(std::clamp(double(std::trunc(value)), double(INT32_MIN), double(INT32_MAX)));
}

// The matrix row by row, when it maps the plane onto itself: finite and
// invertible.  Anything else maps a mask nowhere and is refused before
// anything moves.
inline bool mappingMatrix(const float matrix[3][3], float m[9])
{
    for (int i = 0; i < 9; ++i)
        m[i] = matrix[i / 3][i % 3];
    const double det = double(m[0]) * (double(m[4]) * m[8] - double(m[5]) * m[7]) -
                       double(m[1]) * (double(m[3]) * m[8] - double(m[5]) * m[6]) +
                       double(m[2]) * (double(m[3]) * m[7] - double(m[4]) * m[6]);
    bool usable = std::isfinite(det) && det != 0.0;
    for (int i = 0; i < 9; ++i)
        usable = usable && std::isfinite(m[i]);
    return usable;
}

// Block routines take 16-bit signed counts.
constexpr int32_t MAX_BLOCK_RUN = 32767;

} // namespace mask_steps
