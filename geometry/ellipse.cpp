/*
 * Makes ellipses and circles as closed curves through twelve knots. Each shape owns a template
 * centred on the origin, built in its constructor; placing the shape maps the template's knots to
 * new ones, which replace the outline. Because the template itself is not altered, repeated
 * placing does not add up rounding errors. CIRCLE also computes an equal-sided corner for
 * dragging.
 */
#include "geometry/ellipse.h"

#include <cmath>
#include <vector>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/float_point_array.h"
#include "kernels/float_guard.h"

namespace {

// The 12 template knots, the angle accumulated by repeated addition.
FLOAT_POINT_ARRAY *makeTemplate(float half_width, float half_height, const char *where)
{
    FLOAT_POINT points[12];
    float t = 0.0f;
    for (int k = 0; k < 12; ++k) {
        // With half sizes 100 and 50 the first knots are (100, 0) and about (86.6, 25), going
        // round in steps of 30 degrees. The caller owns the array returned.
        points[k] = FLOAT_POINT(half_width * std::cos(t), half_height * std::sin(t));
        t += 0.5235988f;
    }
    return checkedNew<FLOAT_POINT_ARRAY>(where, points, 12, FLOAT_POINT_ARRAY::newArgs());
}

// Gives the curve the placed knots as a closed outline.
template <class SHAPE, class MAP>
void placeFrom(SHAPE &shape, const FLOAT_POINT_ARRAY *source, MAP map, const char *where)
{
    // Without a template the shape keeps its present outline.
    if (source == nullptr) return;
    const int32_t n = source->viewMemberCount();
    std::vector<FLOAT_POINT> placed(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) placed[size_t(i)] = map(source->viewPoint(i));
    FLOAT_POINT_ARRAY *knots = checkedNew<FLOAT_POINT_ARRAY>(where, placed.data(), n, FLOAT_POINT_ARRAY::newArgs());
    if (knots == nullptr) return;
    shape.setVertices(TRUE, knots);
    // The array stays owned by this function, also when setVertices reports an error; the box is
    // recomputed only if no error is pending.
    delete knots;
    if (!errorPending()) shape.compBBox();
}

// A new shape shows its template as a closed outline.
void showTemplate(CONSTRAINED_CUR &shape, FLOAT_POINT_ARRAY *shape_template)
{
    if (shape_template != nullptr && !errorPending()) shape.setVertices(TRUE, shape_template);
    if (!errorPending()) shape.compBBox();
}

} // namespace

ELLIPSE::ELLIPSE() : CONSTRAINED_CUR(CONSTRAINED_CUR::newArgs())
{
    CALL_GUARD guard;
    if (errorPending()) return;
    setCentredFlag(TRUE);
    _createTemplate();
    showTemplate(*this, shapeTemplate);
}

ELLIPSE::~ELLIPSE()
{
    delete shapeTemplate;
    shapeTemplate = nullptr;
}

void ELLIPSE::_createTemplate()
{
    // Frees an earlier template first, so the method can be called again without a leak.
    delete shapeTemplate;
    shapeTemplate = makeTemplate(100.0f, 50.0f, "ELLIPSE::_createTemplate(  )");
}

void ELLIPSE::setCenterAndSize(const LONG_POINT &center, int32_t width, int32_t height)
{
    CALL_GUARD guard;
    const float cx = float(center.x), cy = float(center.y);
    // The template is 200 wide and 100 high, hence the different factors: a width of 300 gives f =
    // 1.5 and a half width of 150.
    const float f = 0.005f * float(width), g = 0.01f * float(height);
    placeFrom(*this, shapeTemplate, [&](const FLOAT_POINT &k) {
        const float sx = cx + k.x, sy = cy + k.y;
        // Scales about the centre, which comes to cx + f * k.x: for cx = 10, f = 1.5 and k.x = 100
        // this is 10 - 15 + 165 = 160.
        return FLOAT_POINT(cx - f * cx + f * sx, cy - g * cy + g * sy);
    }, "ELLIPSE::setCenterAndSize( const LONG_POINT&, int, int )");
}

CIRCLE::CIRCLE() : CONSTRAINED_CUR(CONSTRAINED_CUR::newArgs())
{
    CALL_GUARD guard;
    if (errorPending()) return;
    setProportionalFlag(TRUE);
    setCentredFlag(TRUE);
    _createTemplate();
    showTemplate(*this, shapeTemplate);
}

CIRCLE::~CIRCLE()
{
    delete shapeTemplate;
    shapeTemplate = nullptr;
}

void CIRCLE::_createTemplate()
{
    delete shapeTemplate;
    shapeTemplate = makeTemplate(100.0f, 100.0f, "CIRCLE::_createTemplate(  )");
}

void CIRCLE::setCenterAndRadius(const LONG_POINT &center, int32_t radius)
{
    CALL_GUARD guard;
    const float cx = float(center.x), cy = float(center.y);
    // The template's radius is 100, so a radius of 40 gives a factor of 0.4.
    const float f = 0.01f * float(radius);
    placeFrom(*this, shapeTemplate, [&](const FLOAT_POINT &k) {
        const float px = f * k.x, py = f * k.y;
        return FLOAT_POINT(cx + px, cy + py);
    }, "CIRCLE::setCenterAndRadius( const LONG_POINT&, int )");
}

void CIRCLE::constrainCorner(const FLOAT_POINT &dragged, FLOAT_POINT &constrained)
{
    const FLOAT_POINT &a = anchor;
    constraintOffset = FLOAT_POINT(a.x - dragged.x, a.y - dragged.y);
    // The distance to the anchor becomes the offset on both axes, which keeps the box square. An
    // anchor at (0, 0) and a drag to (3, 4) give 5, raised to 6, so the corner is (6, 6).
    int32_t r = truncToInt32(std::hypot(double(constraintOffset.x), double(constraintOffset.y)));
    // A zero distance stays zero, and the largest integer is not raised because it would overflow.
    if (r != 0 && r < INT32_MAX) r += 1;
    constrained = FLOAT_POINT(float(double(a.x) + r), float(double(a.y) + r));
}
