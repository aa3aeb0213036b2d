// Flattening of a cubic Bezier curve into straight pieces, and the point
// path and rubber band made of their corners.
//
// Flatness is measured in display pixels: the control points are scaled by
// the rubber-band factor for the test, while the pieces are made from the
// unscaled points.  A curve whose handles stand close to its chord becomes
// one, two or three chords; any other curve is split in halves and each
// half flattened the same way.

#include <cmath>
#include <new>

#include "foundation/error_slots.h"
#include "geometry/bezier_curve.h"
#include "geometry/line.h"
#include "geometry/point_array.h"

namespace {

const char WHERE_GENERATE[] = "BEZIER_CURVE:: generatePolyStr( LOOP* * io_loop_ptr,const float& rband_scale_factor)const";
const char WHERE_POINT_PATH[] = "BEZIER_CURVE::loadPointPath( POINT_ARRAY *pt_array_ptr, Boolean *is_complete_ptr, "
                                "const float& rband_scale_factor, const BBOX& rband_bbox )";
const char WHERE_RUBBER_BAND[] = "BEZIER_CURVE::loadRubberBand( POINT_ARRAY *pt_array_ptr, Boolean *is_complete_ptr, "
                                 "const float& rband_scale_factor, const BBOX& rband_bbox )";

// Halving a curve shrinks its handles' distance from the chord about
// fourfold, so a curve of M pixels ends in about sqrt(M) pieces: depth 16
// is reached only by curves beyond 10^10 pixels, and there the piece is
// taken as straight rather than splitting on into billions of pieces.
constexpr int MAX_SPLIT_DEPTH = 16;

float flattenDistance(const FLOAT_POINT &a, const FLOAT_POINT &b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

bool nearlySame(const FLOAT_POINT &a, const FLOAT_POINT &b)
{
    return std::fabs(a.x - b.x) < 0.001f && std::fabs(a.y - b.y) < 0.001f;
}

// Collects the pieces of a flattening for the point path and rubber band.
class PIECE_COLLECTOR : public STRAIGHT_PIECE_SINK {
public:
    explicit PIECE_COLLECTOR(std::vector<BEZIER_CURVE::PIECE> *into, const char *where) : pieces(into), where(where) {}
    void addStraightPiece(const FLOAT_POINT &start, const FLOAT_POINT &end, uint8_t curve_mark) override
    {
        try {
            pieces->push_back(BEZIER_CURVE::PIECE{start, end, curve_mark});
        } catch (const std::bad_alloc &) {
            reportOutOfMemory(where);
        }
    }

private:
    std::vector<BEZIER_CURVE::PIECE> *pieces;
    const char *where;
};

} // namespace

void BEZIER_CURVE::generatePolyStr(STRAIGHT_PIECE_SINK &sink, const float &rband_scale_factor) const
{
    CALL_GUARD guard;
    // Not-a-number points would fail every flatness test and split forever.
    if (!isFinite() || !std::isfinite(rband_scale_factor)) {
        reportInvalidInvocation(WHERE_GENERATE);
        return;
    }
    flatten(sink, rband_scale_factor, 0);
}

void BEZIER_CURVE::flatten(STRAIGHT_PIECE_SINK &sink, float f, int depth) const
{
    FLOAT_POINT p[4], q[4];
    viewControlPts(p);
    for (int i = 0; i < 4; ++i)
        q[i] = f == 1.0f ? p[i] : p[i] * f;
    // A factor can carry finite points beyond the float range.
    for (const FLOAT_POINT &scaled : q) {
        if (!std::isfinite(scaled.x) || !std::isfinite(scaled.y)) {
            reportInvalidInvocation(WHERE_GENERATE);
            return;
        }
    }

    float a = q[0].y - q[3].y;
    float b = q[3].x - q[0].x;
    float c = -(q[0].x * a) - q[0].y * b;
    float n = std::sqrt(a * a + b * b);
    float d1, d2;
    if (n < -0.001f || n > 0.001f) {
        d1 = std::fabs(a * q[1].x + b * q[1].y + c) / n;
        d2 = std::fabs(a * q[2].x + b * q[2].y + c) / n;
    } else {
        d1 = flattenDistance(q[1], q[0]);
        d2 = flattenDistance(q[2], q[3]);
    }
    float m = d1 > d2 ? d1 : d2;
    float length = flattenDistance(q[3], q[0]);
    if (length == 0.0f)
        length = 1.0f;

    FLOAT_POINT mid = (p[1] + p[2]) * 0.5f;
    if (m <= 0.02f * length || m <= 1.0f || depth >= MAX_SPLIT_DEPTH) {
        bool flat = m <= 0.5f || length <= 2.0f || (m >= 1.0f && std::fabs(m) <= 0.05f * length);
        sink.addStraightPiece(p[0], p[3], flat ? 0 : 1);
    } else if (m <= 0.1f * length || m <= 3.0f) {
        sink.addStraightPiece(p[0], mid, 1);
        if (!errorPending())
            sink.addStraightPiece(mid, p[3], 1);
    } else if (m <= 0.4f * length || m <= 4.0f) {
        FLOAT_POINT corner_a = (p[0] + mid) * 0.5f;
        FLOAT_POINT corner_b = (mid + p[3]) * 0.5f;
        const FLOAT_POINT ends[4] = {p[0], corner_a, corner_b, p[3]};
        for (int i = 0; i < 3 && !errorPending(); ++i)
            if (!nearlySame(ends[i], ends[i + 1]))
                sink.addStraightPiece(ends[i], ends[i + 1], 1);
    } else {
        FLOAT_POINT left[4], right[4];
        _viewTwoSubSegments(0.5f, left, right);
        BEZIER_CURVE left_curve(left, BEZIER_FROM_CUBIC);
        BEZIER_CURVE right_curve(right, BEZIER_FROM_CUBIC);
        left_curve.flatten(sink, f, depth + 1);
        if (!errorPending())
            right_curve.flatten(sink, f, depth + 1);
    }
}

std::vector<BEZIER_CURVE::PIECE> *BEZIER_CURVE::makePolyline(float factor, const char *where) const
{
    CALL_GUARD guard;
    std::vector<PIECE> *pieces = new (std::nothrow) std::vector<PIECE>();
    if (pieces == nullptr) {
        reportOutOfMemory(where);
        return nullptr;
    }
    PIECE_COLLECTOR collector(pieces, where);
    generatePolyStr(collector, factor);
    if (errorPending()) {
        delete pieces;
        return nullptr;
    }
    return pieces;
}

int32_t BEZIER_CURVE::appendCorners(const std::vector<PIECE> &pieces, size_t from, float factor, POINT_ARRAY *array)
{
    for (size_t i = from; i < pieces.size(); ++i) {
        const FLOAT_POINT &s = pieces[i].start;
        Boolean ok = FALSE;
        array->append(LONG_POINT(lineTrunc(factor * s.x), lineTrunc(factor * s.y)), ok);
        if (!ok)
            return int32_t(i);
    }
    return -1;
}

// The pass keeps its pieces until P3 is out: an array that is full after
// the last start point reports an incomplete pass, and the next call hands
// out P3.
void BEZIER_CURVE::loadPointPath(POINT_ARRAY *pt_array_ptr, Boolean *is_complete_ptr, const float &rband_scale_factor,
                                 const BBOX &)
{
    CALL_GUARD guard;
    *is_complete_ptr = TRUE;
    float f = rband_scale_factor;
    if (pathPieces == nullptr) {
        pathPieces = makePolyline(f, WHERE_POINT_PATH);
        pathNext = 0;
        if (pathPieces == nullptr)
            return;
    }
    if (pathPieces->empty()) {
        delete pathPieces;
        pathPieces = nullptr;
        return;
    }
    int32_t refused = appendCorners(*pathPieces, pathNext, f, pt_array_ptr);
    if (refused >= 0) {
        pathNext = size_t(refused);
        *is_complete_ptr = FALSE;
        return;
    }
    const FLOAT_POINT &last = pathPieces->back().end;
    Boolean ok = FALSE;
    pt_array_ptr->append(LONG_POINT(lineTrunc(f * last.x), lineTrunc(f * last.y)), ok);
    if (!ok) {
        pathNext = pathPieces->size();
        *is_complete_ptr = FALSE;
        return;
    }
    delete pathPieces;
    pathPieces = nullptr;
    pathNext = 0;
}

void BEZIER_CURVE::loadRubberBand(POINT_ARRAY *pt_array_ptr, Boolean *is_complete_ptr, const float &rband_scale_factor,
                                  const BBOX &)
{
    CALL_GUARD guard;
    *is_complete_ptr = TRUE;
    float f = rband_scale_factor;
    if (polyLoop != nullptr && polyScale != f)
        dropPolyLoop();
    if (polyLoop == nullptr) {
        polyLoop = makePolyline(f, WHERE_RUBBER_BAND);
        if (polyLoop == nullptr)
            return;
        polyScale = f;
        rubberNext = 0;
    }
    int32_t refused = appendCorners(*polyLoop, rubberNext, f, pt_array_ptr);
    rubberNext = refused >= 0 ? size_t(refused) : 0;
    if (refused >= 0)
        *is_complete_ptr = FALSE;
}

void BEZIER_CURVE::dropPolyLoop()
{
    delete polyLoop;
    polyLoop = nullptr;
    polyScale = 0.0f;
    rubberNext = 0;
}
