// A curve's interior: the curve is flattened into a polygon copy (points
// about one unit apart, loop by loop), whose scan conversion fills it.  The
// copy is made once per interior pass and dropped with the pass or when the
// curve's box changes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/float_point_array.h"
#include "geometry/polycur.h"
#include "geometry/unstored_polystr.h"

namespace {

// Appends the points of a curved segment after its start, its end
// included.  Called with the concrete line (a page of glyphs flattens
// hundreds of thousands of segments; finding the kind per segment cost more
// than sampling it).
template <class CURVE> void sampleCurve(CURVE &curve, const FLOAT_POINT &end, std::vector<FLOAT_POINT> &out)
{
    FLOAT_BBOX box;
    curve.viewBBox(box);
    const double reach = box.isEmpty() ? 0.0 : double(box.right - box.left) + double(box.bottom - box.top);
    const double wanted = std::isfinite(reach) ? std::ceil(reach) : 1.0;
    const int32_t steps = int32_t(std::clamp(wanted, 1.0, 4096.0));
    for (int32_t k = 1; k < steps; ++k) {
        double x, y;
        curve.viewPointAt(double(k) / steps, &x, &y);
        out.push_back(FLOAT_POINT(float(x), float(y)));
    }
    out.push_back(FLOAT_POINT(end.x, end.y));
}

// A straight (or invisible) segment: its end only.
void sampleStraight(const FLOAT_POINT &end, std::vector<FLOAT_POINT> &out) { out.push_back(FLOAT_POINT(end.x, end.y)); }

} // namespace

void POLYCUR::flattenedOutline(std::vector<FLOAT_POINT> &points, std::vector<uint32_t> &loop_sizes)
{
    points.clear();
    loop_sizes.clear();
    const int32_t n = viewKnotCount();
    // The arrays are looked up once: each lookup checks the slot's kind.
    const FLOAT_POINT_ARRAY *knots = viewKnotArray();
    if (knots == nullptr || n == 0) return;
    FLOAT_POINT_ARRAY *in = inControls(), *out = outControls();
    CURLINE curline;
    BEZIER_LINE bezline;
    auto closeLoop = [&](size_t loop_start) {
        // The polygon closes itself: a last point on the first is dropped.
        if (points.size() - loop_start > 1 && points.back().x == points[loop_start].x &&
            points.back().y == points[loop_start].y)
            points.pop_back();
        if (points.size() > loop_start) loop_sizes.push_back(uint32_t(points.size() - loop_start));
    };
    if (viewCurveFlag() && in != nullptr && out != nullptr && in->viewMemberCount() >= n && out->viewMemberCount() >= n) {
        size_t loop_start = 0;
        for (const BEZIER_SEGMENT &seg : bezierSegments()) {
            if (seg.startsLoop) {
                if (!points.empty()) closeLoop(loop_start);
                loop_start = points.size();
                points.push_back(knots->viewPoint(seg.i));
            }
            const FLOAT_POINT to = knots->viewPoint(seg.next);
            bezline.set(out->viewPoint(seg.i), knots->viewPoint(seg.i), to, in->viewPoint(seg.next));
            sampleCurve(bezline, to, points);
        }
        if (!points.empty()) closeLoop(loop_start);
        return;
    }
    std::vector<SEG_WINDOW> segments;
    walkSegments(1.0f, segments);
    if (segments.empty()) return;
    points.push_back(segments.front().p1);
    for (const SEG_WINDOW &w : segments) {
        switch (segmentKind(w.seg, false)) {
        case SEG_INVISIBLE:
        case SEG_STRAIGHT:
            sampleStraight(w.p2, points);
            break;
        case SEG_BEZLINE:
            bezline.set(w.p0, w.p1, w.p2, w.p3);
            sampleCurve(bezline, w.p2, points);
            break;
        case SEG_SMOOTH:
            curline.set(w.p0, w.p1, w.p2, w.p3);
            sampleCurve(curline, w.p2, points);
            break;
        }
    }
    closeLoop(0);
}

void POLYCUR::initForLoadInterior(int32_t reduce_fact)
{
    CALL_GUARD guard;
    if (interiorCopy != nullptr) {
        static const std::vector<FLOAT_POINT> none;
        static const std::vector<uint32_t> no_sizes;
        initForLoadInteriorFrom(reduce_fact, none, no_sizes);
        return;
    }
    std::vector<FLOAT_POINT> points;
    std::vector<uint32_t> sizes;
    flattenedOutline(points, sizes);
    initForLoadInteriorFrom(reduce_fact, points, sizes);
}

void POLYCUR::initForLoadInteriorFrom(int32_t reduce_fact, const std::vector<FLOAT_POINT> &points,
                                      const std::vector<uint32_t> &sizes)
{
    CALL_GUARD guard;
    GEOM_COMP::initForLoadInterior(reduce_fact);
    if (interiorCopy == nullptr) {
        if (points.empty()) return;
        UNSTORED_POLYSTR *copy = checkedNew<UNSTORED_POLYSTR>("POLYCUR::initForLoadInterior( int )", TRUE,
                                                              points.data(), int32_t(points.size()));
        if (copy == nullptr) return;
        if (sizes.size() > 1) copy->setNumPtsOfLoops(uint32_t(sizes.size()), sizes.data());
        copy->copyAttributes(this);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete copy;
            return;
        }
        interiorCopy = copy;
    }
    if (!windows[INTERIOR_WINDOW].isEmpty()) interiorCopy->setInteriorBBox(windows[INTERIOR_WINDOW]);
    interiorCopy->initForLoadInterior(reduce_fact);
}

void POLYCUR::setInteriorBBox(const BBOX &box)
{
    GEOM_COMP::setInteriorBBox(box);
    if (interiorCopy != nullptr) interiorCopy->setInteriorBBox(box);
}

void POLYCUR::loadInterior(Otype type, char *buffer, const BBOX &box, const int &reduce_fact)
{
    if (interiorCopy != nullptr) interiorCopy->loadInterior(type, buffer, box, reduce_fact);
}

void POLYCUR::loadInterior(PIX_VEC_LIST *list, Boolean *is_complete_ptr)
{
    if (interiorCopy == nullptr) {
        *is_complete_ptr = TRUE;
        return;
    }
    interiorCopy->loadInterior(list, is_complete_ptr);
}

void POLYCUR::endLoadInterior()
{
    CALL_GUARD guard;
    GEOM_COMP::endLoadInterior();
    if (interiorCopy == nullptr) return;
    interiorCopy->endLoadInterior();
    NESTED_LEVEL cleanup;
    delete interiorCopy;
    interiorCopy = nullptr;
}
